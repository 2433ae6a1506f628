// What the drawing primitives share with the rest of the framework: painting
// pixels handed in by the caller, which the row drawing of the controls uses
// for icons.
#ifndef TALVENOR_APP_GFX_INTERNAL_H
#define TALVENOR_APP_GFX_INTERNAL_H

#include <cairo.h>
#include <stdint.h>

#include <functional>
#include <vector>

namespace talvenor::app::gfx {

// A source pixel (column, row) as premultiplied 0xAARRGGBB.
using PixelAt = std::function<uint32_t(int64_t column, int64_t row)>;

// `count` source pixels of one row from (column, row) on, written to `out`
// as premultiplied 0xAARRGGBB: one call a row, so that a large picture
// costs a loop the compiler sees rather than a call a pixel.
using RowAt = std::function<void(int64_t column, int64_t row, int64_t count, uint32_t *out)>;

// Paints width x height pixels with their top-left corner at (x, y) in the
// context's coordinates, with the context's operator. Only the part the
// clip lets show is copied, so the copy is never larger than the area drawn.
void PaintPixels(cairo_t *cr, int64_t x, int64_t y, int64_t width, int64_t height, const PixelAt &pixelAt);

// The same, a row at a time.
void PaintRows(cairo_t *cr, int64_t x, int64_t y, int64_t width, int64_t height, const RowAt &rowAt);

// `rows` rows of `count` source pixels each from (column, row) on, written
// to `out` as opaque 0xFFRRGGBB, each row `stride` bytes after the one
// before: one call a block of rows, so that a narrow strip costs no call a
// row.
using BlockAt =
    std::function<void(int64_t column, int64_t row, int64_t count, int64_t rows, uint32_t *out, int64_t stride)>;

// The same for opaque pixels (alpha 0xFF), one clip rectangle after
// another: where the context paints plainly onto an image surface each
// rectangle's rows are written straight into it in one call, with no
// picture in between; elsewhere each rectangle is painted as PaintRows
// paints, a row a call.
void PaintOpaqueBlocks(cairo_t *cr, int64_t x, int64_t y, int64_t width, int64_t height, const BlockAt &blockAt);

// A box of whole pixels in the context's coordinates, both corners
// included.
struct PixelBox {
  int64_t left, top, right, bottom;
};

// Fills the boxes in the context's source colour where the context paints
// plainly onto an image surface and the source is one opaque colour: the
// pixels a fill of the boxes with anti-aliasing off gives, written straight
// into the surface inside the clip. False, with nothing drawn, elsewhere.
bool FillOpaqueBoxes(cairo_t *cr, const std::vector<PixelBox> &boxes);

}  // namespace talvenor::app::gfx

#endif
