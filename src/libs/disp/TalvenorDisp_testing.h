/* TalvenorDisp_testing.h: the seam through which tests stand in for the
 * bitmaps, which outputs ask for their format and write their tiles into,
 * and which are not built yet.
 * Not for programs. */
#ifndef TALVENOR_DISP_TESTING_H
#define TALVENOR_DISP_TESTING_H

#include "TalvenorDisp.h"

#ifdef __cplusplus
extern "C" {
#endif

struct TVD_TestNeighbours {
  /* A bitmap's colour model, alpha flag and size; 0 when it has none. */
  int32_t (*bitmapformat)(struct TVD_Bitmap *bitmap, uint16_t *colorspace, int16_t *alpha, uint16_t *width, uint16_t *height);
  /* A run of a row written, pixels in the bitmap's stored byte form; 0 when
   * nothing was written. */
  int16_t (*writebitmaprow)(struct TVD_Bitmap *bitmap, uint16_t x, uint16_t y, uint16_t count, const uint8_t *buffer);
};

/* Installs the stand-ins (NULL removes them); the table must outlive its use. */
TVTESTAPI void TVD_TestSetNeighbours(const struct TVD_TestNeighbours *neighbours);

#ifdef __cplusplus
}
#endif

#endif
