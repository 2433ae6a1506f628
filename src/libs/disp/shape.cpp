// Span shapes: scan conversion of paths, boxes and ellipses, and the set
// operations and queries on shapes.
#include "TalvenorDisp.h"
#include "disp_internal.h"

// Nothing makes scanline records yet, so no list has any to free.
// STAND-IN: span shapes
void destroyscanlines(void *) {}
