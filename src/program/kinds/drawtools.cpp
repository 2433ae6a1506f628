
#include "windows/windows.h"
// The drawing tools: tables; the shape and path kinds' tools live with
// their kinds, the column tools with the column and the route-text tool
// with the articles.

// STAND-IN: Object tools and object palettes
int32_t Rdraw_table(WinMsg *, void *) { return 0; }
