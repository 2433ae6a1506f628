// The scanline rasteriser and direct raster drawing.
#include "TalvenorDisp.h"
#include "disp_internal.h"

// No raster has a pen table yet: its record is one block.
// STAND-IN: rasteriser
void zz_raster_free(void *raster) { TV_MFree(raster); }
