
#include "windows/windows.h"
// The drawing tools: columns, the pen, freehand, tables and text routing;
// the shape kinds' tools live with their kinds.

// STAND-IN: Object tools and object palettes
int32_t Rdraw_column(WinMsg *, void *) { return 0; }
// STAND-IN: Object tools and object palettes
int32_t Rdraw_pen(WinMsg *, void *) { return 0; }
// STAND-IN: Object tools and object palettes
int32_t Rdraw_freehand(WinMsg *, void *) { return 0; }
// STAND-IN: Object tools and object palettes
int32_t Rdraw_table(WinMsg *, void *) { return 0; }
// STAND-IN: Object tools and object palettes
int32_t Rroute_text(WinMsg *, void *) { return 0; }
// STAND-IN: Object tools and object palettes
void *Rentertool_pen(DWindow *) { return nullptr; }
// STAND-IN: Object tools and object palettes
void Rleavetool_pen(DWindow *, void *) {}
// STAND-IN: Object tools and object palettes
void Rleavetool_freehand(DWindow *, void *) {}
// STAND-IN: Object tools and object palettes
void *Rentertool_route(DWindow *) { return nullptr; }
