/* TalvenorApp_ctrl.h: the framework's controls, and the rows of texts,
 * numbers and icons that pop-ups, list views and menus draw: types and
 * constants. Include TalvenorApp.h rather than this file. */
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
  struct CtrlHandle *parent;   /* the layout group or pane holding it; NULL for a root */
  apphandle app;
  struct WindowHandle *window; /* set when the tree is attached */
  uint16_t id;
  uint16_t kind;
  uint16_t flags;              /* CTRLFLAG_ */
  uint16_t labelpos;           /* 0 to 15 */
  int16_t sizelevel;           /* negative: small controls with the small system font */
  uint16_t shortcut;           /* the lower-cased character after an underscore of the label */
  int16_t gridleft, gridtop, gridright, gridbottom; /* right and bottom exclusive */
  void *view;                  /* the host view */
  void *labelview;             /* the host view of the label, or NULL */
  void *label;                 /* owned UTF-8 text, or with CTRLFLAG_ICONLABEL an icon not owned */
  int32_t x, y, width, height; /* in the window's content, written by the layout */
  int32_t minwidth, minheight;
  int32_t fixedminwidth, fixedminheight;
  int32_t labelwidth, labelheight;
  struct List *children;       /* layout groups and panes; NULL for others */
};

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
