// Printer marks and thumbnail frames: what a raster printer draws itself,
// having no page description of its own: crop marks, registration targets
// and a tint or colour bar around each tile, and each thumbnail's frame,
// shadow and label.
#include "TalvenorDisp.h"
#include "disp_internal.h"

namespace talvenor::disp {

// The strips go to the driver without marks.
// STAND-IN: printer marks
void drawPrinterMarks(TVD_Output &) {}

// Thumbnails are printed without a frame.
// STAND-IN: printer marks
void drawThumbnailFrame(TVD_Output &) {}

}  // namespace talvenor::disp
