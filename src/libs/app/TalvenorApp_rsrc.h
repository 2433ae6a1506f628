/* TalvenorApp_rsrc.h: the framework's resources: types and constants.
 * Include TalvenorApp.h rather than this file. */
#ifndef TALVENOR_APP_RSRC_H
#define TALVENOR_APP_RSRC_H

#include "TalvenorApp_base.h"

/* A resource file (".rsc") is read once into an RsrcHandle: menu bars,
 * requester descriptions, string tables per language and icons. Every
 * record is the user part of a framework list node, allocated zero-filled;
 * a record owns its children and the blocks it points to. The destroy_
 * functions free a record that is no longer in a list. */

/* Language codes: four characters, the first in the top byte; a two-letter
 * language has two zero bytes below its letters. */
#define RSRC_LANG_ENUS 0x656E5553u /* "enUS", every handle's default language */
#define RSRC_LANG_ENGB 0x656E4742u
#define RSRC_LANG_DE 0x64650000u
#define RSRC_LANG_FR 0x46520000u
#define RSRC_LANG_ES 0x53500000u
#define RSRC_LANG_IT 0x49540000u
#define RSRC_LANG_PL 0x504C0000u
#define RSRC_LANG_SR 0x73720000u
#define RSRC_LANG_SL 0x736C0000u
#define RSRC_LANGTEXTSIZE 6 /* a language text ("en_US") and its zero */

/* Kinds of RSRC_GetRsrc. */
#define RSRC_KIND_ICON 1        /* struct RsrcIcon */
#define RSRC_KIND_MENUBAR 2     /* struct RsrcMenuBar */
#define RSRC_KIND_REQUESTER 3   /* struct RsrcRequester */
#define RSRC_KIND_STRINGTABLE 4 /* struct RsrcStringCache of the handle's language */

/* String tables with a meaning of their own. */
#define RSRC_TABLE_AUTO 100      /* the texts of menu and requester lines, numbered as met */
#define RSRC_TABLE_FRAMEWORK 101 /* the framework's messages (TalvenorApp.rsc) */
#define RSRC_TABLE_LANGUAGES 110 /* "language text,name" entries (TalvenorApp.rsc) */

/* Sizes. Every write into the fixed buffers is bounded: a longer word is
 * cut and the rest of it passed over. */
#define RSRC_PATHSIZE 256      /* path of a handle: 255 bytes and the zero; longer paths are refused */
#define RSRC_KEYSIZE 1024      /* key part of a word: 1,023 bytes */
#define RSRC_VALUESIZE 4096    /* value part of a word: 4,095 bytes */
#define RSRC_LOCALISESIZE 1024 /* native copy of a string: 1,023 bytes, cut after a whole character */
#define RSRC_ICONMAXSIDE 1024  /* widest and tallest icon image, in pixels */
#define RSRC_MAXNESTING 64     /* layout groups inside one another; deeper ones are passed over */
#define RSRC_NAMEMAX 255       /* language display names (table 110) */
#define RSRC_FRAMEWORKFILE "TalvenorApp.rsc"

/* What the framework's own file holds besides its string tables 101 and
 * 110: the requesters 100 (progress), 101 (choosing a plug-in) and 103
 * (screen resolution), the alert icons 112 (error), 113 (warning), 114
 * (note) and 115 (question), and the built-in pointer images as icons
 * RSRC_POINTERICONS + the pointer id (POINTER_), 16 by 16. */
#define RSRC_POINTERICONS 1000

/* Platform words of menu and icon lines. A line is used here when its mask
 * is 0 or holds RSRC_PLATFORM_HERE. */
#define RSRC_PLATFORM_WIN 0x1
#define RSRC_PLATFORM_GTK 0x2
#define RSRC_PLATFORM_MUI 0x4
#define RSRC_PLATFORM_OSX 0x8
#define RSRC_PLATFORM_HERE RSRC_PLATFORM_GTK

/* String contexts of table 100: kind * 16 + type. */
#define RSRC_CONTEXT_MENU 1
#define RSRC_CONTEXT_REQUESTER 2
#define RSRC_CONTEXT_LABEL 1
#define RSRC_CONTEXT_STRING 2
#define RSRC_CONTEXT_HINT 3

/* Menu nodes. */
#define RSRCMENU_TITLE 1
#define RSRCMENU_ITEM 2
#define RSRCMENU_SUBMENU 3 /* an item with a list of sub-items */
#define RSRCMENU_CHECK 0x1 /* flags */
#define RSRCMENU_RADIO 0x2
#define RSRCKEY_ALT 0x1 /* modifiers */
#define RSRCKEY_SHIFT 0x2
#define RSRCKEY_CONTROL 0x4
#define RSRCKEY_MENU 0x20

/* Requester flags. */
#define RSRCREQ_CENTER 0x0001
#define RSRCREQ_SIZE 0x0002
#define RSRCREQ_CLOSE 0x0004
#define RSRCREQ_MODIFIED 0x0008
#define RSRCREQ_NOTITLE 0x0020
#define RSRCREQ_PALETTESTYLE 0x0080
#define RSRCREQ_MINIDRAGBAR 0x0100
#define RSRCREQ_PALETTE 0x0200
#define RSRCREQ_SMALL 0x0400
#define RSRCREQ_TIGHT 0x0800
#define RSRCREQ_TIGHTEST 0x1000

/* Control kinds of requester descriptions. */
#define RSRCCTRL_BUTTON 1
#define RSRCCTRL_TOGGLE 2
#define RSRCCTRL_STRING 3
#define RSRCCTRL_CHECKBOX 4
#define RSRCCTRL_POPUP 6
#define RSRCCTRL_LISTVIEW 8
#define RSRCCTRL_THERM 9
#define RSRCCTRL_SLIDER 11
#define RSRCCTRL_ARROW 12
#define RSRCCTRL_MULTILINE 13
#define RSRCCTRL_TAB 17
#define RSRCCTRL_DISPLAY 18
#define RSRCCTRL_DRAWING 19
#define RSRCCTRL_FONTPOPUP 20
#define RSRCCTRL_FONTLIST 21
#define RSRCCTRL_FLYOUT 22
#define RSRCCTRL_MINIMENU 23
#define RSRCCTRL_GROUP 25
#define RSRCCTRL_HBOX 26
#define RSRCCTRL_VBOX 27
#define RSRCCTRL_GRID 28
#define RSRCCTRL_BGROUP 29
#define RSRCCTRL_HELP 30
#define RSRCCTRL_SPACE 31

/* Control flags. */
#define RSRCCTRLF_READONLY 0x0004
#define RSRCCTRLF_ISCANCEL 0x0008
#define RSRCCTRLF_ISOK 0x0010
#define RSRCCTRLF_LEAVEROOM 0x0100
#define RSRCCTRLF_SIZEX 0x0400
#define RSRCCTRLF_SIZEY 0x0800
#define RSRCCTRLF_MULTISELECT 0x2000 /* list views; ROUND on buttons */
#define RSRCCTRLF_ROUND 0x2000
#define RSRCCTRLF_SMALL 0x4000
#define RSRCCTRLF_IGNORECONTENTSIZE 0x8000 /* list views; NOBORDER on buttons */
#define RSRCCTRLF_NOBORDER 0x8000

/* Label positions, 1 to 15, in the order of their words LABEL_LEFT,
 * LABEL_RIGHT, LABEL_ABOVE, LABEL_ABOVELEFT, LABEL_ABOVERIGHT, LABEL_BELOW,
 * LABEL_BELOWLEFT, LABEL_BELOWRIGHT, LABEL_CENTER, LABEL_CENTERLEFT,
 * LABEL_CENTERRIGHT, LABEL_LEFTABOVE, LABEL_LEFTBELOW, LABEL_RIGHTABOVE,
 * LABEL_RIGHTBELOW. */
#define RSRCLABEL_LEFT 1
#define RSRCLABEL_ABOVELEFT 4
#define RSRCLABEL_CENTER 9
#define RSRCLABEL_LEFTABOVE 12

/* Group flags (data of HBOX, VBOX, GRID, BGROUP) and frames. */
#define RSRCGROUP_NOMARGIN 0x0001
#define RSRCGROUP_HIGHLIGHT 0x8000
#define RSRCFRAME_NONE 1
#define RSRCFRAME_RAISED 2
#define RSRCFRAME_RECESSED 3

/* Tags of TV_GetIconItemAttr. */
#define ICONITEMATTR_Width (TAG_USER + 1)
#define ICONITEMATTR_Height (TAG_USER + 2)
#define ICONITEMATTR_Pixels (TAG_USER + 3)

/* Tags of TV_GetLocaleAttr. */
#define LOCALEATTR_LocalName (TAG_USER + 1)
#define LOCALEATTR_NativeName (TAG_USER + 2)
#define LOCALEATTR_Code (TAG_USER + 3)

/* Tags of TV_GetStringTableAH. */
#define STRTABLE_Name (TAG_USER + 0x01)   /* base name of the resource file, no extension */
#define STRTABLE_Folder (TAG_USER + 0x28) /* special folder id or folder path */

/* Init tag of initapprsrc (the tag list of TV_AppInitA and TV_ModuleInitA):
 * a value whose low 16 bits are 0 means the record reads no resource file
 * of its own. */
#define RSRCINIT_OwnFile (TAG_USER + 0x45)

/* Theme images are read and written by bitmap filters through a host
 * function table of the framework's (themeiconmodfunctbl), whose entries
 * have these ids and shapes. The object is the caller's bitmap, handed back
 * unchanged; rows are numbered from 0 at the top, columns from the left. */
#define HOSTFUNC_SetBitmapAttr 15   /* void (object, tags) */
#define HOSTFUNC_GetBitmapAttr 16   /* void (object, tags): each tag's data is a uint16_t * */
#define HOSTFUNC_NewBitmap 53       /* object or NULL (object, width, height, depth, tags) */
#define HOSTFUNC_FreeBitmap 54      /* void (object) */
#define HOSTFUNC_WriteBitmapRow 57  /* int32_t (object, column, row, count, const uint32_t *words ARGB) */
#define HOSTFUNC_ReadBitmapRow 58   /* int32_t (object, column, row, count, uint32_t *words ARGB) */
#define HOSTFUNC_ReadBitmapRowA 89  /* int32_t (object, column, row, count, uint8_t *bytes A R G B) */
#define HOSTFUNC_WriteBitmapRowA 90 /* int32_t (object, column, row, count, const uint8_t *bytes) */
typedef void (*TV_HostBitmapAttrFunc)(void *object, const struct TagItem *tags);
typedef void *(*TV_HostNewBitmapFunc)(void *object, uint32_t width, uint32_t height, uint32_t depth,
                                      const struct TagItem *tags);
typedef void (*TV_HostFreeBitmapFunc)(void *object);
typedef int32_t (*TV_HostBitmapRowFunc)(void *object, uint32_t column, uint32_t row, uint32_t count, void *data);

/* The table itself, ended by id 0. */
TVAPPAPI const struct ModuleFunction themeiconmodfunctbl[];

/* Bitmap attribute tags of those functions. */
#define BMATTR_ColorModel (TAG_USER + 0x79) /* BMCOLOR_RGB */
#define BMATTR_ResolutionX (TAG_USER + 0x7A)
#define BMATTR_ResolutionY (TAG_USER + 0x7B)
#define BMATTR_Width (TAG_USER + 0x7C)
#define BMATTR_Height (TAG_USER + 0x7D)
#define BMATTR_BitsPerPixel (TAG_USER + 0x7E)
#define BMATTR_BitsPerComponent (TAG_USER + 0xA4)
#define BMATTR_ColorSpace (TAG_USER + 0xA5) /* BMCOLOR_RGB */
#define BMATTR_KeepAlpha (TAG_USER + 0xDC)  /* 1 when the alpha bytes count */
#define BMATTR_Components (TAG_USER + 0xDD) /* per pixel */
#define BMCOLOR_RGB 3

/* One loaded resource file. */
struct RsrcHandle {
  apphandle app;             /* serves every allocation of the handle; may be NULL */
  uint32_t language;         /* of the overlay applied last; RSRC_LANG_ENUS before any */
  uint32_t defaultlanguage;  /* RSRC_LANG_ENUS: the file itself is parsed under it */
  struct List *requesters;   /* struct RsrcRequester */
  struct List *menubars;     /* struct RsrcMenuBar */
  struct List *stringtables; /* struct RsrcStringTable */
  struct List *stringcaches; /* struct RsrcStringCache, built by the look-up */
  struct List *icons;        /* struct RsrcIcon */
  char path[RSRC_PATHSIZE];
  char *text; /* the file being parsed, zero-ended; NULL outside parsing */
};

/* One MENU line. */
struct RsrcMenuBar {
  uint16_t id;
  struct List *nodes; /* struct RsrcMenuNode: titles, and items written before the first title */
};

/* One MTITLE, MITEM or MSUB line. */
struct RsrcMenuNode {
  uint16_t id;           /* 0 for a separator */
  uint16_t type;         /* RSRCMENU_TITLE, _ITEM, _SUBMENU */
  uint16_t label;        /* string id in table 100; 0 for a separator */
  uint16_t hint;         /* string id in table 100, or 0 */
  uint16_t flags;        /* RSRCMENU_CHECK, RSRCMENU_RADIO */
  uint16_t modifiers;    /* RSRCKEY_ */
  int16_t key;           /* the key character as a signed byte; 0 none */
  struct List *children; /* struct RsrcMenuNode, or NULL until the first child */
};

/* One STRINGTABLE line (table 100 is made by every parse). */
struct RsrcStringTable {
  uint16_t id;
  struct List *languages; /* struct RsrcStringLanguage */
};

struct RsrcStringLanguage {
  uint32_t language;
  uint32_t reserved;
  struct List *strings; /* struct RsrcString, ids unique */
};

struct RsrcString {
  uint16_t id;
  uint16_t context;    /* kind * 16 + type for the texts of table 100, else 0 */
  uint16_t numbers[4]; /* menu: bar, title, item, sub-item; requester: requester, control, list item, 0 */
  char *text;          /* UTF-8, escapes resolved */
  char *native;        /* in the application's character set, made by the look-up; or NULL */
};

/* A string table as seen in one language: the default-language strings,
 * each replaced by the overlay's string of the same id, sorted by id. The
 * entries point into the handle's strings. */
struct RsrcStringCache {
  uint16_t id;
  uint32_t language;
  uint16_t count;
  uint16_t localise; /* 1 while the native copies still have to be made */
  struct RsrcString **entries;
};

/* One REQUESTER line and its control lines. */
struct RsrcRequester {
  uint16_t id;
  uint16_t flags; /* RSRCREQ_ */
  uint16_t title; /* string id in table 100 */
  uint16_t hint;  /* string id in table 100, or 0 */
  uint16_t width;
  uint16_t height;
  struct RsrcControl *root; /* or NULL */
};

/* One control line. The data block holds 16-bit values by kind:
 *   HBOX VBOX GRID BGROUP   group flags
 *   GROUP                   frame
 *   TAB POPUP FLYOUT MINIMENU  none, or after a LIST the item ids and a 0
 *   STRING MULTILINE        maximum characters, initial text id, width, height
 *   DRAWING                 scroll bars (0, 1 horizontal, 2 vertical), frame, width, height
 *   DISPLAY                 width, height, alignment (1 left .. 4 justified), frame, text
 *   LISTVIEW                width, height, item ids, 0
 *   FONTLIST SPACE          width, height
 *   SLIDER                  orientation (1 horizontal, 2 vertical), minimum, maximum
 *   ARROW                   style (5 up-down, 6 left-right, 7 angle, 8 reversed up-down)
 *   HELP                    label mode (1 LABEL, 2 NOLABEL), help text id
 *   BUTTON TOGGLE           width
 * A label, a DISPLAY text or an item id is a string id of table 100 when
 * positive and minus an icon id when negative. */
struct RsrcControl {
  uint16_t id;
  uint16_t kind;                    /* RSRCCTRL_ */
  uint16_t flags;                   /* RSRCCTRLF_ */
  int16_t left, top, right, bottom; /* grid cell */
  int16_t label;
  uint16_t labelpos;     /* 1 to 15 */
  uint16_t hint;         /* string id in table 100, or 0 */
  uint16_t *data;        /* owned, or NULL */
  uint16_t datacount;    /* 16-bit values in data */
  struct List *children; /* struct RsrcControl for layout groups, or NULL */
};

/* One ICON line. */
struct RsrcIcon {
  uint16_t id;
  struct List *images; /* struct RsrcIconImage */
};

/* One image of an icon: R, G, B, A bytes per pixel, rows from the top,
 * alpha 255 opaque. The pixels follow the record in the same node. */
struct RsrcIconImage {
  uint16_t kind;  /* 1 */
  uint16_t depth; /* 1, 2, 4, 8, 12, 24, or 24 or 32 from a theme */
  uint16_t width, height;
  uint16_t xres, yres; /* 72 unless a theme image sets them */
  uint8_t *pixels;
};

/* The state of one parse pass over one file. */
struct RsrcParser {
  struct RsrcHandle *handle;
  uint32_t language;                         /* under which the texts are stored */
  struct RsrcStringLanguage *autostrings;    /* table 100 in that language */
  struct RsrcStringLanguage *stringlanguage; /* what STRINGITEM lines fill, or NULL */
  struct RsrcMenuBar *menubar;
  struct RsrcMenuNode *title, *item, *subitem;
  struct RsrcRequester *requester;
  struct RsrcControl *control; /* the most recent control line's control */
  struct RsrcIcon *icon;
  uint8_t *mask; /* pending icon mask, maskwidth x maskheight bytes of 0 or 255 */
  uint16_t maskwidth, maskheight;
  uint16_t contextkind, contexttype; /* STRING and CONTEXT lines */
  uint16_t contextnumbers[4];
  uint16_t nextstringid; /* next automatic id of table 100 */
  uint16_t nesting;      /* layout groups open */
  uint16_t groupend;     /* 1 when a LIST block ended its group with END */
  const char *linestart;
  const char *countedto; /* line numbers of the debug lines */
  uint32_t countedlines;
  struct RsrcStringIndex
      *stringindex; /* the ids each language holds, kept by parsersrcfile; NULL: the lists are searched */
  char key[RSRC_KEYSIZE];
  char value[RSRC_VALUESIZE];
};

/* The bitmap object a bitmap filter reads a theme image into or writes one
 * from, through themeiconmodfunctbl. */
struct ThemeIconBitmap {
  struct RsrcHandle *handle;
  uint16_t iconid;
  uint16_t keepalpha;          /* 1 when the image's alpha bytes count */
  struct RsrcIconImage *image; /* or NULL */
};

#endif
