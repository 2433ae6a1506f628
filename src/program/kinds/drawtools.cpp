
#include "windows/windows.h"
// The drawing tools: columns, lines, boxes, ellipses, polygons, grids,
// tables and text routing.

// STAND-IN: Object tools and object palettes
int32_t Rdraw_column(WinMsg *, void *) { return 0; }
// STAND-IN: Object tools and object palettes
int32_t Rdraw_line(WinMsg *, void *) { return 0; }
// STAND-IN: Object tools and object palettes
int32_t Rdraw_box(WinMsg *, void *) { return 0; }
// STAND-IN: Object tools and object palettes
int32_t Rdraw_ellipse(WinMsg *, void *) { return 0; }
// STAND-IN: Object tools and object palettes
int32_t Rdraw_polygon(WinMsg *, void *) { return 0; }
// STAND-IN: Object tools and object palettes
int32_t Rdraw_grid(WinMsg *, void *) { return 0; }
// STAND-IN: Object tools and object palettes
int32_t Rdraw_table(WinMsg *, void *) { return 0; }
// STAND-IN: Object tools and object palettes
int32_t Rroute_text(WinMsg *, void *) { return 0; }
// STAND-IN: Object tools and object palettes
void *Rentertool_route(DWindow *) { return nullptr; }
