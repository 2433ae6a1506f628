/* TalvenorDisp_fontselect.h: the font selection requester's work record.
 * Programs and plug-ins include TalvenorDisp.h rather than this file. */
#ifndef TALVENOR_DISP_FONTSELECT_H
#define TALVENOR_DISP_FONTSELECT_H

#include "TalvenorDisp_base.h"
#include "TalvenorDisp_fontmenu.h"

#define TVD_SELECTFONT_NAME_SIZE 256
#define TVD_SAMPLETEXT_BYTES 64 /* the sample line's characters as variable-length numbers */

/* The work record of one run of the font selection requester, its window's
 * user pointer. */
struct TVD_FontSelection {
  apphandle app;
  struct TVD_Display *display;
  struct WindowHandle *parent;
  struct WindowHandle *requester;
  void *reserved;           /* the caller's third argument, kept unused */
  const uint8_t *textattrs; /* the caller's text attributes, or NULL */
  int32_t textattrslength;
  struct List *views;        /* the items of the view pop-up; node user data the item id */
  int32_t viewposition;      /* the pop-up's current item */
  struct TVD_Output *sample; /* opened on the first drawing of the sample */
  uint32_t background;       /* 0xRRGGBB behind the sample */
  char name[TVD_SELECTFONT_NAME_SIZE];
  uint16_t mixed;
  uint16_t options; /* TVD_FONTLIST_ */
};

#endif
