// Bitmaps: their records and reduced copies, blocks and scratch files,
// pixel access, raster output of bitmaps and the callbacks that filters and
// printer drivers read them through.
#include "TalvenorDisp.h"
#include "TalvenorDisp_testing.h"
#include "disp_internal.h"

namespace {

// Tests say what a bitmap holds until bitmaps answer for themselves.
const TVD_TestNeighbours *standIns = nullptr;

}  // namespace

void TVD_TestSetNeighbours(const TVD_TestNeighbours *neighbours) { standIns = neighbours; }

// STAND-IN: bitmaps
int32_t initbitmaps(TVD_Display *) { return 1; }

// STAND-IN: bitmaps
void cleanupbitmaps(void) {}

// Tests may take the rows; otherwise nothing is written.
// STAND-IN: bitmaps
int16_t TVD_WriteBitmapRowA(TVD_Bitmap *bitmap, uint16_t x, uint16_t y, uint16_t count, const uint8_t *buffer) {
  if (standIns && standIns->writebitmaprow) return standIns->writebitmaprow(bitmap, x, y, count, buffer);
  return 0;
}

namespace talvenor::disp {

// STAND-IN: bitmaps
void readBitmapFormat(TVD_Bitmap *bitmap, TVD_Output &output) {
  if (standIns && standIns->bitmapformat)
    standIns->bitmapformat(bitmap, &output.colorspace, &output.alpha, &output.pixelwidth, &output.pixelheight);
}

// STAND-IN: bitmaps
void *rasterCallbackTable() { return nullptr; }

}  // namespace talvenor::disp
