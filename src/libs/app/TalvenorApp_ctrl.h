/* TalvenorApp_ctrl.h: the framework's controls (the control record, kinds,
 * operations and attributes, layout spacing, grid tracks) and the rows of
 * texts, numbers and icons that pop-ups, list views and menus draw: types
 * and constants. Include TalvenorApp.h rather than this file. */
#ifndef TALVENOR_APP_CTRL_H
#define TALVENOR_APP_CTRL_H

#include "TalvenorApp_base.h"

struct WindowHandle;

/* The flags word of a control (CTRLATTR_Flags). */
#define CTRLFLAG_DISABLED 0x0001u
#define CTRLFLAG_HIDDEN 0x0002u
#define CTRLFLAG_READONLY 0x0004u
#define CTRLFLAG_ISCANCEL 0x0008u
#define CTRLFLAG_ISOK 0x0010u
#define CTRLFLAG_FLAG20 0x0020u
#define CTRLFLAG_FLAG40 0x0040u
#define CTRLFLAG_FLAG80 0x0080u
#define CTRLFLAG_LEAVEROOM 0x0100u
#define CTRLFLAG_FLAG200 0x0200u
#define CTRLFLAG_SIZEX 0x0400u
#define CTRLFLAG_SIZEY 0x0800u
#define CTRLFLAG_ICONLABEL 0x1000u /* the label is an icon, not owned text */
#define CTRLFLAG_CLASS2000 0x2000u /* round button; multiple selection */
#define CTRLFLAG_SMALL 0x4000u
#define CTRLFLAG_CLASS8000 0x8000u /* no border; ignore content size */

/* One control: the user bytes of a list node, so that controls sit in their
 * parents' child lists; a class's own data follows this common part. */
struct CtrlHandle {
  struct CtrlHandle *parent; /* the layout group or pane holding it; NULL for a root */
  apphandle app;
  struct WindowHandle *window; /* set when the tree is attached */
  uint16_t id;
  uint16_t kind;
  uint16_t flags;                                   /* CTRLFLAG_ */
  uint16_t labelpos;                                /* 0 to 15 */
  int16_t sizelevel;                                /* negative: small controls with the small system font */
  uint16_t shortcut;                                /* the lower-cased character after an underscore of the label */
  int16_t gridleft, gridtop, gridright, gridbottom; /* right and bottom exclusive */
  void *view;                                       /* the host view */
  void *labelview;                                  /* the host view of the label, or NULL */
  void *label;                                      /* owned UTF-8 text, or with CTRLFLAG_ICONLABEL an icon not owned */
  int32_t x, y, width, height;                      /* in the window's content, written by the layout */
  int32_t minwidth, minheight;
  int32_t fixedminwidth, fixedminheight;
  int32_t labelwidth, labelheight;
  struct List *children; /* layout groups and panes; NULL for others */
};

/* Control kinds (CTRLATTR_Kind), numbered as in requester descriptions. */
#define CTRLKIND_BUTTON 1
#define CTRLKIND_TOGGLE 2
#define CTRLKIND_STRING 3
#define CTRLKIND_CHECKBOX 4
#define CTRLKIND_POPUP 6
#define CTRLKIND_LISTVIEW 8
#define CTRLKIND_THERM 9
#define CTRLKIND_SLIDER 11
#define CTRLKIND_ARROW 12
#define CTRLKIND_MULTILINE 13
#define CTRLKIND_TAB 17
#define CTRLKIND_DISPLAY 18
#define CTRLKIND_DRAWING 19
#define CTRLKIND_FONTPOPUP 20
#define CTRLKIND_FONTLIST 21
#define CTRLKIND_FLYOUT 22
#define CTRLKIND_MINIMENU 23
#define CTRLKIND_PANE 24 /* a plain pane, made by code only */
#define CTRLKIND_GROUP 25
#define CTRLKIND_HBOX 26
#define CTRLKIND_VBOX 27
#define CTRLKIND_GRID 28
#define CTRLKIND_BGROUP 29
#define CTRLKIND_HELP 30
#define CTRLKIND_SPACE 31

/* Operations of CTRL_DoControl and the class functions. */
#define CTRLOP_CREATE 1 /* argument: creation tags; answer: the control or NULL */
#define CTRLOP_DESTROY 2
#define CTRLOP_GET 3 /* argument: one CTRLATTR tag; answer: its value */
#define CTRLOP_SET 4 /* argument: tag list */
#define CTRLOP_ISCONTROL 6
#define CTRLOP_WANTFOCUS 20
#define CTRLOP_MINSIZE 25
#define CTRLOP_PLACE 26
#define CTRLOP_REPARENT 27 /* argument: window; no class acts on it */

/* The one argument of CTRL_DoControl and of every class function. For
 * creation the control is a header holding only the application and the
 * kind. */
struct CtrlMsg {
  struct CtrlHandle *control;
  uintptr_t result;   /* cleared by the dispatcher */
  uintptr_t argument; /* tag list, tag or window, by operation */
  uint16_t operation; /* CTRLOP_ */
};
typedef uintptr_t (*TV_CtrlFunc)(struct CtrlMsg *msg);

/* Control attributes. Flag tags (bool) set their bit for any nonzero value
 * and answer the bit itself, 0 when clear. Texts are UTF-8; lists are Lists
 * of nodes named by the item texts. */
#define CTRLATTR_Label (TAG_USER + 0x01)    /* text: the label beside the control, or the title of buttons and groups */
#define CTRLATTR_Width (TAG_USER + 0x02)    /* fixed minimum width, in the kind's unit */
#define CTRLATTR_Height (TAG_USER + 0x03)   /* fixed minimum height, in the kind's unit */
#define CTRLATTR_Left (TAG_USER + 0x04)     /* grid cell: first column */
#define CTRLATTR_Top (TAG_USER + 0x05)      /* grid cell: first row */
#define CTRLATTR_LabelPos (TAG_USER + 0x06) /* CTRLLABEL_ */
#define CTRLATTR_Disabled (TAG_USER + 0x0A)
#define CTRLATTR_Hidden (TAG_USER + 0x0B)
#define CTRLATTR_Flag20 (TAG_USER + 0x0C)
#define CTRLATTR_Current (TAG_USER + 0x11) /* current item, value or selection start */
#define CTRLATTR_Total (TAG_USER + 0x12)   /* item count, total or selection length */
#define CTRLATTR_ScrollPos (TAG_USER + 0x13)
#define CTRLATTR_ViewSize (TAG_USER + 0x14)
#define CTRLATTR_NumChars (TAG_USER + 0x15) /* text fields: the most bytes of text */
#define CTRLATTR_String (TAG_USER + 0x16)
#define CTRLATTR_Number (TAG_USER + 0x17)
#define CTRLATTR_Frame (TAG_USER + 0x18)   /* CTRLFRAME_ */
#define CTRLATTR_Justify (TAG_USER + 0x19) /* CTRLJUSTIFY_ */
#define CTRLATTR_Orientation (TAG_USER + 0x1A)
#define CTRLATTR_Style (TAG_USER + 0x1B)
#define CTRLATTR_Max (TAG_USER + 0x1C)
#define CTRLATTR_Min (TAG_USER + 0x1D)
#define CTRLATTR_List (TAG_USER + 0x1E)
#define CTRLATTR_Items (TAG_USER + 0x1F)
#define CTRLATTR_State (TAG_USER + 0x21) /* 0 off, 1 on (a mixed check box answers 2) */
#define CTRLATTR_Flags (TAG_USER + 0x25) /* the whole CTRLFLAG_ word */
#define CTRLATTR_ReadOnly (TAG_USER + 0x27)
#define CTRLATTR_IsCancel (TAG_USER + 0x2D)
#define CTRLATTR_IsOK (TAG_USER + 0x2E)
#define CTRLATTR_Flag80 (TAG_USER + 0x2F) /* set only */
#define CTRLATTR_ViewWidth (TAG_USER + 0x3D)
#define CTRLATTR_ViewHeight (TAG_USER + 0x3E)
#define CTRLATTR_ViewLeft (TAG_USER + 0x3F)
#define CTRLATTR_Id (TAG_USER + 0x40)         /* a drawing answers 0 */
#define CTRLATTR_Reserved41 (TAG_USER + 0x41) /* 0 in every creation list; nothing acts on it */
#define CTRLATTR_SizeLevel (TAG_USER + 0x42)  /* creation: negative gives small controls */
#define CTRLATTR_Flag40 (TAG_USER + 0x46)
#define CTRLATTR_Icon (TAG_USER + 0x47)       /* struct RsrcIcon *: shown instead of a text */
#define CTRLATTR_MixedState (TAG_USER + 0x4A) /* 0 off, 1 on, 2 mixed */
#define CTRLATTR_LeaveRoom (TAG_USER + 0x4F)
#define CTRLATTR_Flag200 (TAG_USER + 0x50)
#define CTRLATTR_Callback (TAG_USER + 0x51)
#define CTRLATTR_CallbackData (TAG_USER + 0x52)
#define CTRLATTR_Kind (TAG_USER + 0x53)         /* get: CTRLKIND_ */
#define CTRLATTR_Window (TAG_USER + 0x59)       /* sent when a tree is attached to a window */
#define CTRLATTR_Children (TAG_USER + 0x5B)     /* groups: the child List, owned from then on */
#define CTRLATTR_Right (TAG_USER + 0x5C)        /* grid cell: the column after the control */
#define CTRLATTR_Bottom (TAG_USER + 0x5D)       /* grid cell: the row after the control */
#define CTRLATTR_LabelIcon (TAG_USER + 0x5E)    /* struct RsrcIcon * instead of a label text */
#define CTRLATTR_SpacingStyle (TAG_USER + 0x5F) /* creation: 0 to 3 */
#define CTRLATTR_SizeX (TAG_USER + 0x60)
#define CTRLATTR_SizeY (TAG_USER + 0x61)
#define CTRLATTR_DrawHandle (TAG_USER + 0x62)
#define CTRLATTR_Hint (TAG_USER + 0x63)
#define CTRLATTR_SelectionArray (TAG_USER + 0x64)
#define CTRLATTR_MultiSelect (TAG_USER + 0x65)
#define CTRLATTR_SpacingTable (TAG_USER + 0x66) /* creation: const int16_t[CTRLSPACE_COUNT] */
#define CTRLATTR_StringArray (TAG_USER + 0x67)
#define CTRLATTR_Float (TAG_USER + 0x68)  /* float * */
#define CTRLATTR_Double (TAG_USER + 0x69) /* double * */

/* Label positions (CTRLATTR_LabelPos); values above 15 behave as 0. */
#define CTRLLABEL_DEFAULT 0
#define CTRLLABEL_LEFT 1
#define CTRLLABEL_RIGHT 2
#define CTRLLABEL_ABOVE 3
#define CTRLLABEL_ABOVELEFT 4
#define CTRLLABEL_ABOVERIGHT 5
#define CTRLLABEL_BELOW 6
#define CTRLLABEL_BELOWLEFT 7
#define CTRLLABEL_BELOWRIGHT 8
#define CTRLLABEL_CENTER 9
#define CTRLLABEL_CENTERLEFT 10
#define CTRLLABEL_CENTERRIGHT 11
#define CTRLLABEL_LEFTABOVE 12
#define CTRLLABEL_LEFTBELOW 13
#define CTRLLABEL_RIGHTABOVE 14
#define CTRLLABEL_RIGHTBELOW 15

#define CTRLFRAME_NONE 1
#define CTRLFRAME_RAISED 2
#define CTRLFRAME_RECESSED 3
#define CTRLJUSTIFY_LEFT 1
#define CTRLJUSTIFY_RIGHT 2
#define CTRLJUSTIFY_CENTER 3
#define CTRLJUSTIFY_JUSTIFY 4
#define CTRLORIENT_HORIZONTAL 1
#define CTRLORIENT_VERTICAL 2

/* Arrow styles (CTRLATTR_Style of ARROW) and the values their arrows report. */
#define CTRLARROW_UPDOWN 5
#define CTRLARROW_LEFTRIGHT 6
#define CTRLARROW_ANGLE 7
#define CTRLARROW_RUPDOWN 8
#define CTRLARROW_DECREMENT 18
#define CTRLARROW_INCREMENT 19

/* The value field of a slider's control events. */
#define SLIDER_SLIDING 0
#define SLIDER_FINISH 1

/* Control-event data of text fields. */
#define CTRLTEXT_CHANGED 1
#define CTRLTEXT_RETURN 2

/* A spacing table of layout groups: 13 values, by these indices. */
#define CTRLSPACE_WINLEFT 0
#define CTRLSPACE_WINTOP 1
#define CTRLSPACE_WINRIGHT 2
#define CTRLSPACE_WINBOTTOM 3
#define CTRLSPACE_LABELGAPX 4
#define CTRLSPACE_LABELGAPY 5
#define CTRLSPACE_SPACINGX 6
#define CTRLSPACE_SPACINGY 7
#define CTRLSPACE_MARGINX 8
#define CTRLSPACE_MARGINY 9
#define CTRLSPACE_BUTTONWIDTH 10
#define CTRLSPACE_BUTTONSPACING 11
#define CTRLSPACE_BUTTONALLOWANCE 12
#define CTRLSPACE_COUNT 13
#define CTRLSPACE_STYLES 4

/* The font list the font choosers show (CTRLATTR_List of FONTPOPUP and
 * FONTLIST): family nodes whose user bytes begin as FontListFamily, named
 * by their family (no name: a separator), with a List of face nodes whose
 * user bytes begin as FontListFace, named by their style; a family of one
 * font has no faces List. Font numbers are unique in the list, -1 none. */
struct FontListFamily {
  struct List *faces;
  int32_t number;
  void *entry; /* the display library's catalogue entry; the choosers do not read it */
};
struct FontListFace {
  uintptr_t reserved;
  int32_t number;
  void *entry;
};
/* The choice callback of the font choosers (CTRLATTR_Callback): nonzero
 * lets the choice of that font be reported. */
typedef int32_t (*TV_FontChoiceFunc)(void *data, int32_t number);

/* One column or row of a grid (buildgridarray). */
struct GridTrack {
  int32_t size;
  int32_t grow; /* 1 when the track may grow */
  int32_t weight;
};

/* A font name of getctrlfont and parsefontspec: 255 bytes and the zero. */
#define CTRL_FONTNAMESIZE 256

/* Flags of draw_name_rec. */
#define NAMEREC_CHECKMARK 0x1u /* the row shows a check mark */
#define NAMEREC_MENU 0x2u      /* menu style: a check-mark column and menu colours */
#define NAMEREC_NOFILL 0x4u    /* no background fill */

/* The fonts of draw_name_rec_text: a control's size level picks one. */
#define CTRLFONT_SYSTEM 0
#define CTRLFONT_SMALLSYSTEM 1

/* A rectangle of row drawing, in the context's coordinates. */
struct NameRect {
  double x, y, width, height;
};

/* An icon's image as get_imageref_from_icon makes it: red, green, blue and
 * alpha bytes, alpha not premultiplied, rows from the top. One block with
 * its pixels, released with TV_MFree. */
struct IconImage {
  uint16_t width, height;
  uint8_t *pixels;
};

#endif
