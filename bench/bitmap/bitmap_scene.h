// A picture drawn scaled and turned on a raster output, and the same
// drawing by cairo with its nearest filter: the bitmap benchmark times
// both, and the display library's tests compare them.
#ifndef TALVENOR_BENCH_BITMAP_SCENE_H
#define TALVENOR_BENCH_BITMAP_SCENE_H

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "TalvenorDisp.h"

namespace talvenor::bench {

// A picture of smooth gradients with a little noise, R, G, B bytes a pixel,
// as photographs are: neighbouring pixels alike but seldom equal.
inline std::vector<uint8_t> photoLike(int width, int height, uint32_t seed) {
  std::vector<uint8_t> rgb(size_t(width) * height * 3);
  uint32_t state = seed * 2654435761u + 1;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      state = state * 1664525u + 1013904223u;
      const int noise = int(state >> 29) - 4;
      uint8_t *p = &rgb[(size_t(y) * width + x) * 3];
      p[0] = uint8_t(std::clamp(x * 255 / std::max(width - 1, 1) + noise, 0, 255));
      p[1] = uint8_t(std::clamp(y * 255 / std::max(height - 1, 1) + noise, 0, 255));
      p[2] = uint8_t(std::clamp(128 + int(100 * std::sin((x + y) / 37.0)) + noise, 0, 255));
    }
  return rgb;
}

// Where bitmap pixels land on the device: x' = a x + c y + tx,
// y' = b x + d y + ty, in device pixels.
struct Placement {
  double a, b, c, d, tx, ty;
};

// The placement the display library makes of a bitmap drawn with its
// top-left corner at the document point (x, y), at `scale` millionths of its
// size at `dpi`: the output's transform, scaled to the bitmap's pixels, and
// moved to where the corner's device pixel is.
inline Placement placementOf(const TM2D &t, int32_t x, int32_t y, int32_t scale, int32_t dpi) {
  const double s = double(scale) / 1000000 * (double(TVD_COORD_PER_INCH) / dpi);
  auto rounded = [](double v) { return std::floor(v + 0.5); };
  const double px = rounded(t.a * x + t.c * y + t.tx), py = rounded(t.b * x + t.d * y + t.ty);
  const double ox = rounded(t.tx), oy = rounded(t.ty);
  return {t.a * s, t.b * s, t.c * s, t.d * s, t.tx + px - ox, t.ty + py - oy};
}

// cairo's image of R, G, B bytes, in its own pixels.
struct CairoPicture {
  cairo_surface_t *surface = nullptr;
  explicit CairoPicture(const std::vector<uint8_t> &rgb, int width, int height) {
    surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    auto *data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const uint8_t *p = &rgb[(size_t(y) * width + x) * 3];
        const uint32_t pixel = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
        std::memcpy(data + size_t(y) * stride + size_t(x) * 4, &pixel, 4);
      }
    cairo_surface_mark_dirty(surface);
  }
  ~CairoPicture() { cairo_surface_destroy(surface); }
  CairoPicture(const CairoPicture &) = delete;
  CairoPicture &operator=(const CairoPicture &) = delete;
};

// The picture painted with cairo's nearest filter. Each device pixel takes
// the bitmap pixel nearest to where its top-left corner maps, as the
// display library samples it: cairo samples at the pixel's centre, so its
// device and bitmap coordinates are moved by half a pixel.
inline void cairoDraw(cairo_t *cr, const CairoPicture &picture, const Placement &m) {
  cairo_matrix_t toPicture;
  cairo_matrix_init(&toPicture, m.a, m.b, m.c, m.d, m.tx, m.ty);
  if (cairo_matrix_invert(&toPicture) != CAIRO_STATUS_SUCCESS) return;
  cairo_matrix_translate(&toPicture, -0.5, -0.5);
  toPicture.x0 += 0.5;
  toPicture.y0 += 0.5;
  cairo_pattern_t *pattern = cairo_pattern_create_for_surface(picture.surface);
  cairo_pattern_set_matrix(pattern, &toPicture);
  cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
  cairo_set_source(cr, pattern);
  cairo_paint(cr);
  cairo_pattern_destroy(pattern);
}

}  // namespace talvenor::bench

#endif
