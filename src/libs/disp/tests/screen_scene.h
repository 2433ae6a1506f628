// What the screen tests draw into a screen output's tile and read back:
// the same scene in the window of the host without a display and in a GTK
// window under Xvfb.
#ifndef TALVENOR_DISP_TESTS_SCREEN_SCENE_H
#define TALVENOR_DISP_TESTS_SCREEN_SCENE_H

#include "TalvenorDisp.h"

// A grey ground, a red box (pixels 20 to 119 by 30 to 89) and a blue
// triangle, whose corners are given in points, one pixel each at 72 dpi.
inline void paintScreenScene(TVD_Output *o) {
  constexpr COORD kPoint = 25400;
  zz_pen pen{};
  get_pen_from_8bit_rgb(o, 230, 230, 230, &pen);
  zz_raster_clear(o->tileraster, &pen);
  get_pen_from_8bit_rgb(o, 200, 30, 30, &o->pen);
  zz_raster_fillbox(o, 20, 30, 119, 89, &o->pen);
  get_pen_from_8bit_rgb(o, 20, 40, 220, &o->pen);
  TVD_Newpath(o);
  TVD_Moveto(o, 150 * kPoint, 40 * kPoint);
  TVD_Lineto(o, 330 * kPoint, 120 * kPoint);
  TVD_Lineto(o, 180 * kPoint, 250 * kPoint);
  TVD_Closepath(o);
  zz_raster_renderpath(o, o->devicepath, 0, zz_fill, o);
}

// A pixel of an RGB tile raster as an opaque 32-bit ARGB value.
inline uint32_t tilePixel(const zz_raster *r, int32_t x, int32_t y) {
  const uint8_t *at = r->data + y * r->rowbytes + x * 3;
  return 0xFF000000u | uint32_t(at[0]) << 16 | uint32_t(at[1]) << 8 | at[2];
}

#endif
