/* common/global.h: the one global program record of a run, the records it
 * holds, the bits of its refresh-request word and the program's globals:
 * the application record, the current document and the current document
 * window. */
#ifndef VELLUMET_GLOBAL_H
#define VELLUMET_GLOBAL_H

#include <stdint.h>

#include "TalvenorDisp.h"
#include "common/common.h"

struct DWindow;
struct Document;
struct FormulaFunction;
struct ObjectKindRow;
struct TextAttributes;
struct TextCommandArrays;

extern "C" {

/* ------------------------------------------- the global program record */

/* Bits of the refresh-request word: whoever changes what the interface
 * shows sets them, and the shell performs and clears them. */
#define REFRESH_MENUS 0x1u
#define REFRESH_WINDOWBAR 0x2u
#define REFRESH_EDITPALETTE 0x20u
#define REFRESH_PAGEPALETTE 0x200u
#define REFRESH_DOCUMENTPALETTE 0x400u
#define REFRESH_LAYERPALETTE 0x800u
#define REFRESH_TEXTATTRIBUTES 0x10000u
#define REFRESH_FILLSTROKE 0x20000u
#define REFRESH_TAGSINUSE 0x4000000u /* the tags-in-use scan of the current document */

/* What an undone step may have changed: menus, window bar, toolbox, every
 * palette, text attributes, fill and stroke, style lists, languages. */
#define REFRESH_UNDONE 0x3F0FF3u

/* What a redone step changes: menus, edit palette, fill and stroke. */
#define REFRESH_REDONE 0x20021u

/* Sizes of the record's shared buffers. */
#define GD_UNICODEBUFFER 1024 /* UTF-16 units: 2,048 bytes for conversions */
#define GD_TEXTBUFFER 1024

/* Preference records: see prefs/prefs.h. */
#define GD_PATHSIZE 1024
#define GD_RECENTFILES 8
#define GD_TOOLBARITEMS 100

/* One item of the tool bar: a space, a menu command (its menu item id), a
 * stored script (its number and name) or a tool (its tool mode). */
#define TOOLBAR_SPACE 1
#define TOOLBAR_MENU 3
#define TOOLBAR_SCRIPT 4
#define TOOLBAR_TOOL 5
struct ToolbarItem {
  uint16_t kind; /* TOOLBAR_ */
  uint16_t id;
  char name[32];
};

/* The floating palettes that remember where they were; the edit palette
 * uses neither size nor width. */
enum PaletteId {
  PALETTE_EDIT,
  PALETTE_COLOR,
  PALETTE_STYLE,
  PALETTE_LAYER,
  PALETTE_SCRIPT,
  PALETTE_PAGE,
  PALETTE_DOCUMENT,
  PALETTE_COUNT
};
struct PaletteState {
  uint16_t open;
  uint16_t collapsed;
  int16_t x, y, width, height;
};

/* Print settings: the program's defaults in gd, and one copy in every
 * document. */
#define PRINT_RANGESIZE 64
#define PRINT_FULLSCALE 1000
#define PRINTRANGE_DOCUMENT 0
#define PRINTRANGE_CHAPTER 1
#define PRINTRANGE_PAGE 2
#define PRINTRANGE_RANGE 3
#define PRINTSCALE_ACTUAL 0
#define PRINTSCALE_CUSTOM 1
#define PRINTSCALE_FULLPAGE 2
#define PRINTSCALE_THUMBNAILS 3
#define PRINTIMPOSE_NORMAL 0
#define PRINTIMPOSE_SIGNATURE 1
#define PRINTIMPOSE_REPEATING 2
struct PrintSettings {
  uint16_t copies;
  char pagerange[PRINT_RANGESIZE];
  uint16_t rangekind; /* PRINTRANGE_ */
  uint16_t sides;     /* 0 both, 1 odd, 2 even */
  uint16_t scalemode; /* PRINTSCALE_ */
  uint16_t scale;     /* thousandths */
  uint16_t tiling;
  COORD tilingoverlap;
  uint16_t output; /* 0 grayscale, 1 colour, 2 separations, 3 process, 4 spot */
  uint16_t pictures, drawings, collate, reverseorder, printblank, printermarks, mirror, negative;
  uint16_t imposition; /* PRINTIMPOSE_ */
  uint16_t signaturefirst, signaturesecond;
  COORD signatureoffset;
  uint16_t repeatcolumns, repeatrows;
  COORD repeathgap, repeatvgap;
  uint16_t mailmerge;
  char *mergefile;                 /* owned (TV_CreateString), or NULL */
  int32_t firstrecord, lastrecord; /* 1-based; 0 open */
  uint8_t *mergefields;            /* as a loaded file held them, until applied; owned, or NULL */
  uint32_t mergefieldslength;
  COORD markoffset, marklength;
};

/* A document's PDF export settings; passwords are zero-ended texts of at
 * most PDF_PASSWORDSIZE - 1 bytes. */
#define PDF_PASSWORDSIZE 64
struct PDFSettings {
  uint16_t output;    /* 0 grayscale, 1 colour */
  uint16_t rangekind; /* PRINTRANGE_ */
  char pagerange[PRINT_RANGESIZE];
  uint16_t compression, picturecompression, encoding, fontembedding, encryption;
  char ownerpassword[PDF_PASSWORDSIZE];
  char userpassword[PDF_PASSWORDSIZE];
  uint16_t noprint, noedit, nocopy, noform;
  uint16_t fullpage;
  uint16_t bookmarkflags;                                 /* 1 bookmarks, 2 with the contents, 4 with the bookmarks */
  uint16_t quality;                                       /* per cent */
  uint16_t downsample, downsamplelimit, downsampletarget; /* switch, dpi, dpi */
};

/* One tool of the main toolbox. The list has room for GD_TOOLITEMS records,
 * and the items in use are followed by one of kind 0. */
#define GD_TOOLITEMS 40
#define TOOLITEM_END 0
#define TOOLITEM_SEPARATOR 1
#define TOOLITEM_TOOL 3
#define TOOLMODE_PLUGIN 0x8000 /* plus its position: the tool mode of a plug-in's tool */
struct MainToolItem {
  uint16_t kind;      /* TOOLITEM_ */
  int16_t toolid;     /* the tool mode it selects */
  uint16_t group;     /* flyout group; 0 none */
  uint16_t controlid; /* assigned when the toolbox is built */
  uint16_t flyoutindex;
  void *icon;              /* NULL: not shown */
  char moduletoolname[32]; /* a plug-in tool's module; empty for built-in tools */
  char toolmodename[32];   /* the word SETTOOLMODE takes */
  char hint[64];
};

/* What an extension plug-in installed under a name (Minstall). */
struct InstalledItem {
  uint32_t kind;
  uint16_t subkind;
  char name[34];
};

/* A script command an extension plug-in serves: the node is named by the
 * command and holds the module's internal name. */
struct ScriptHandler {
  char modulename[64];
};

/* A stored script: named command lines run from the Scripts menu, keys,
 * the tool bar and the script palette. */
#define SCRIPT_MENU 0x1000u
#define SCRIPT_KEY 0x2000u
struct ScriptRecord {
  uint16_t flags;     /* SCRIPT_; other bits kept as read */
  struct VStr64 name; /* unique among the scripts, without case */
  struct VStr256 annotation;
  uint32_t menuitem;   /* 53000 and up while in the Scripts menu */
  uint32_t key;        /* 0 or a function key 0x80000020 to 0x80000033 */
  uint16_t qualifiers; /* 1 option, 2 shift, 4 control */
  MHandle body;        /* 32-bit length, the text, at least one zero */
};

/* The find-and-replace state the find commands and their palette share for
 * the whole run: the last search and replacement (search strings, owned),
 * the switches (0 or 1), the direction the palette shows (the search always
 * runs forward), the scopes (0 the current text, 1 chapter, 2 document) and
 * the attribute patterns (made with the defaults on first use, owned). */
struct FindState {
  struct VStr *find, *replace;
  uint16_t wholewords, casesensitive, ignoreaccents, wildcards;
  uint16_t direction, scope, attributescope;
  struct TextAttributes *findattributes, *replaceattributes;
  /* The Find and Replace palette while it is open, and where it was and
   * whether it was collapsed when it last closed. */
  struct WindowHandle *palette;
  uint16_t collapsed;
  int16_t left, top;
};

/* The one global program record of a run: made by start-up, freed last.
 * Fields are added as their areas arrive; each starts at 0 or NULL unless
 * its area says otherwise. */
struct GlobalData {
  struct TVD_Display *display;
  struct TVD_Output *measuringoutput;       /* special output at the display's default resolution */
  struct TVD_Output *compositionoutput;     /* special output of 266 x 266 dpi */
  uint32_t formatstart, formatend;          /* time of day around the last container's composition */
  struct List *documents;                   /* every open document */
  uint16_t refreshmode;                     /* 0 on, 1 off, 2 wait, 3 continue */
  uint32_t refreshflags;                    /* RefreshFlags: REFRESH_ bits */
  struct List *clipboardmodules;            /* the special module "Clipboard" */
  uint16_t unicodebuffer[GD_UNICODEBUFFER]; /* conversion scratch, valid until its next user */
  char textbuffer[GD_TEXTBUFFER];           /* text scratch, valid until its next user */

  /* The program preferences (the preferences' area sets their defaults;
   * prefs/prefs.h says what each holds). */
  uint16_t prefcapture;      /* a preference capture is open */
  uint16_t palettesrestored; /* the palette lines were read: shut-down writes preferences */
  uint16_t barwidth, barheight;
  uint16_t prefspage; /* the page the preferences dialog showed last */

  /* general */
  uint16_t prefflags; /* PREF_ */
  int32_t undolevels;
  struct VStr64 jobname;
  int32_t jobnumber;
  uint16_t backupinterval, backupcount;
  char backuppath[GD_PATHSIZE];
  uint16_t cursoronrate, cursoroffrate;
  uint16_t usetopbar, showctrlkbe, autorememberwinpos, usesystemprinting;
  uint16_t smartflags; /* SMART_ */
  uint16_t loadingdefaults;
  uint16_t filefilter, usefileextensions;
  uint16_t recentchanged, recentcount;
  char *recentnames[GD_RECENTFILES];

  /* view defaults and measurements */
  uint32_t newwindowmodes; /* WINMODE_ */
  uint16_t viewscalemode, viewscale;
  uint32_t viewflags; /* VIEW_ */
  uint16_t scalemin, scalemax;
  uint8_t pagecolor[3], pagebordercolor[3], pageshadowcolor[3], pasteboardcolor[3];
  uint16_t gridsize;
  uint8_t gridcolor[3], pageguidecolor[3], rulerguidecolor[3], invisiblecolor[3], columnoutlinecolor[3];
  uint16_t hunit, vunit, runit, tunit; /* UNIT_: horizontal, vertical, relative, text */
  uint16_t measurefromspread;
  uint16_t reverseangle;

  /* editing and tool defaults */
  uint16_t liveupdate;
  uint16_t dragdelay; /* ticks before a drag shows outlines */
  uint16_t dblclickmode;
  struct VStr64 dblclickscript;
  uint16_t dblclickitem;
  uint16_t nudgescaleview;
  COORD nudgestep, nudgeminor, nudgealternate, nudgealternateminor;
  int32_t rotatestep, rotatealternate; /* thousandths of a degree */
  COORD duplicatex, duplicatey;
  uint16_t pasteincenter, autocolumnslike, leaveexternaldefaults, autocolumns, selectonpaste;
  uint16_t magnifystep, dragzoomcenter;
  COORD boxcornerx, boxcornery;
  uint16_t columnopaque;
  COORD columngutter;
  uint16_t createcolumnslinked, createcolumnsindividual; /* the Create Columns dialog's last choice */
  uint16_t griddivcolumns, griddivrows;
  int32_t arcstart, arcend;
  uint16_t polygonsides;
  int32_t polygonoffsetangle;
  uint16_t polygondeflection, polygonangledeflection;
  COORD movex, movey;
  uint16_t movesnap;
  uint16_t alignref, alignh, alignv;
  COORD alignx, aligny;
  uint16_t exportcolormodel, exportxresolution, exportyresolution, exportalpha;
  uint16_t converttopathoption;

  /* folders and external editors */
  char settingspath[GD_PATHSIZE], documentpath[GD_PATHSIZE], textpath[GD_PATHSIZE], graphicpath[GD_PATHSIZE],
      scriptpath[GD_PATHSIZE];
  uint16_t usescratch;
  char scratchpath[GD_PATHSIZE], pdfpath[GD_PATHSIZE], mailmergepath[GD_PATHSIZE], printpath[GD_PATHSIZE];
  char texteditor[GD_PATHSIZE], bitmapeditor[GD_PATHSIZE], drawingeditor[GD_PATHSIZE];

  /* print defaults */
  struct PrintSettings printdefaults;

  /* palettes, tool bar and window defaults */
  struct ToolBarRecord *toolbar; /* the framework tool bar, or NULL */
  uint16_t toolbarshown, toolbarstyle;
  int16_t toolbarx, toolbary;
  uint16_t toolbarcount;
  struct ToolbarItem toolbaritems[GD_TOOLBARITEMS];
  uint16_t toolboxopen, toolboxcollapsed;
  uint32_t toolboxlayout;
  int16_t toolboxx, toolboxy;
  struct PaletteState palettes[PALETTE_COUNT];
  int16_t navigatorwidth, navigatorheight;
  int16_t windowx, windowy, windowwidth, windowheight;

  /* Document windows: the ruler thickness in pixels (read when the first
   * window opens and whenever the program comes back on screen), the proof
   * mode the palettes follow. */
  uint16_t rulerwidth, rulerheight;
  int16_t proofmode;

  /* The object kinds: the built-in table and the rows extensions add. */
  uint16_t objectkindcount;
  struct ObjectKindRow *objectkinds;
  struct List *extensionmodules; /* the extension family, served object events */
  uint16_t pagepaletterebuild;   /* the page palette rebuilds its list at its next refresh */

  /* What extension plug-ins install: main toolbox items (with the
   * built-in ones), InstalledItem nodes, and ScriptHandler nodes (made on
   * first use). */
  uint16_t maintoolcount;
  struct MainToolItem maintoolitems[GD_TOOLITEMS];
  struct List *installeditems;
  struct List *scripthandlers;

  /* The stored scripts (ScriptRecord nodes) and whether one is running. */
  struct List *scripts;
  uint16_t scriptrunning;

  /* The colour libraries (ColorLibrary nodes) read at start-up, in the
   * order the application's and then the user's colour folder gave them. */
  struct List *colorlibraries;
  /* The page of the line and fill dialog shown last: 0 line, 1 fill, 2
   * screens, 3 trapping; kept from one opening to the next. */
  uint16_t linefillpanel;

  /* The functions cell formulas call. */
  uint16_t functioncount;
  const struct FormulaFunction *functiontable;

  /* The shell: the one-second timer with its countdowns (in ticks), the
   * plug-in families, the context menus, and the lists of the type-size,
   * type-width and view-scale pop-ups, each ended by an "other" entry. */
  struct TimerRequest *timer;
  uint16_t autosavecountdown, navigatorcountdown;
  struct List *filtermodules, *effectmodules, *enginemodules, *languagemodules;
  uint16_t noengines; /* 1: no engine of the formats' subtype is there */
  struct ContextMenu *textcontextmenu, *objectcontextmenu;
  struct List *typesizes, *typewidths, *viewscales;
  void *sizeother, *widthother, *scaleother;

  /* The text commands' dispatch arrays, the default text attributes and
   * the attributes the pick-up tool took (a command string). */
  struct TextCommandArrays *textarrays;
  struct TextAttributes *textdefaults;
  uint8_t *pickedattributes;
  uint32_t pickedlength;
  uint16_t pickedkind; /* 0 nothing, 64 text, 128 paint (+1 filled, +2 stroked) */

  /* The texts handed to plug-ins by the host's get functions, one kept
   * copy per kind (HostCopySlot). */
  struct VStr *hostcopies[11];
  /* The last search and its switches. */
  struct FindState find;

  /* The program's style lists of the palettes and menus, colour, object,
   * character and paragraph: of every tag, and of the tags in use (made
   * by the palettes; NULL until then). */
  struct List *stylelists[4];
  struct List *inusestylelists[4];

  /* Time of day around the last drawing of the About box's picture. */
  uint32_t picturestart, pictureend;
};

/* The program's globals: the application record, the global program record,
 * the current document and the current document window (none while there
 * is none). */
extern apphandle vlmApp;
extern struct GlobalData *gd;
extern struct Document *CurDocument;
extern struct DWindow *CurDWindow;

/* The refresh-request word. */
#define RefreshFlags (gd->refreshflags)

/* Refresh requests the preferences make. */
#define REFRESH_TOOLBOX 0x10u
#define REFRESH_TOOLBAR 0x4u
#define REFRESH_STYLELISTS 0x1C0000u
}  // extern "C"

#endif
