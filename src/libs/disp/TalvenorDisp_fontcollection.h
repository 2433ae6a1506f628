/* TalvenorDisp_fontcollection.h: font collections and the usage history of
 * fonts. Programs and plug-ins include TalvenorDisp.h rather than this file. */
#ifndef TALVENOR_DISP_FONTCOLLECTION_H
#define TALVENOR_DISP_FONTCOLLECTION_H

#include "TalvenorDisp_base.h"

#define TVD_FONTNAME_MAX 255 /* characters of a name in the collections and usage files */

/* A named collection of fonts: a node of the display's collection list,
 * named by the collection. Member nodes are named by full names (faces)
 * and family names (families); members compare with case. */
struct TVD_FontCollection {
  apphandle app;
  struct TVD_Display *display;
  struct List *faces;
  struct List *families;
};

/* The usage of a font across runs: a node of the display's usage list,
 * named by the font's full name. */
struct TVD_FontUsage {
  uint32_t time;  /* hour << 24 | minute << 16 | second << 8 */
  uint32_t date;  /* year << 16 | month << 8 | day */
  uint64_t count; /* uses, low word first in memory */
};

#endif
