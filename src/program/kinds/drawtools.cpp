
#include "windows/windows.h"
// The drawing tools: columns, tables and text routing; the shape and path
// kinds' tools live with their kinds.

// STAND-IN: Object tools and object palettes
int32_t Rdraw_column(WinMsg *, void *) { return 0; }
// STAND-IN: Object tools and object palettes
int32_t Rdraw_table(WinMsg *, void *) { return 0; }
// STAND-IN: Object tools and object palettes
int32_t Rroute_text(WinMsg *, void *) { return 0; }
// STAND-IN: Object tools and object palettes
void *Rentertool_route(DWindow *) { return nullptr; }
