// What the painting tests share: a bitmap output's tile to paint on, where
// a device pixel is a point, a PostScript page whose commands the test
// driver logs, and paths, colours and fills set up by hand.
#ifndef TALVENOR_DISP_TESTS_PAINT_FIXTURE_H
#define TALVENOR_DISP_TESTS_PAINT_FIXTURE_H

#include <utility>
#include <vector>

#include "output_fixture.h"
#include "raster_fixture.h"

constexpr COORD kPoint = 25400;  // a device pixel of the 72-dpi canvas

// Pixels of grey tiles, which hold brightness.
inline const std::vector<uint8_t> kBlack{0}, kWhite{255};
constexpr COORD kA4Width = 11906000, kA4Height = 16838000;

inline void setCMYK(TVD_ColorAttr &colour, uint16_t c, uint16_t m, uint16_t y, uint16_t k) {
  colour.c = c;
  colour.m = m;
  colour.y = y;
  colour.k = k;
}

inline TVD_FillAttr &fillOf(TVD_Output *o) { return o->gstate.textpaint.fill; }
inline TVD_StrokeAttr &strokeOf(TVD_Output *o) { return o->gstate.textpaint.strokes[0]; }

// A gradient fill from the first colour to the second.
inline void gradient(TVD_Output *o, uint16_t style, std::pair<uint16_t, uint16_t> greys, uint16_t ramp = 2) {
  TVD_FillAttr &f = fillOf(o);
  f.style = style;
  f.ramp = ramp;
  setCMYK(f.colors[0], 0, 0, 0, greys.first);
  setCMYK(f.colors[1], 0, 0, 0, greys.second);
}

// Outputs left open are closed with the display context.
class PaintingTest : public OutputTest {
 protected:
  // A bitmap output of width by height pixels at 72 dpi with its tile and
  // strip begun, white; NULL when it does not open.
  TVD_Output *openCanvas(uint16_t space, uint16_t width, uint16_t height, std::vector<TagItem> tileTags = {}) {
    // The colour spaces of outputs are numbered as the bitmaps' colour models.
    TVD_Bitmap *target = targetBitmap(space, 0, 0, width, height);
    TVD_Output *o = TVD_OpenOutput(display, TVD_OUTPUT_BITMAP, OUTATTR_Target, target, TAG_END);
    if (!o) return nullptr;
    tileTags.push_back({TAG_END, 0});
    if (!TVD_BeginTileOutputA(o, tileTags.data()) || !TVD_BeginStripOutput(o)) return nullptr;
    return o;
  }

  // A PostScript output on A4 with its tile (A4 too, unless given), strip and
  // page begun, logging every command from there on into `jobLog`; NULL
  // when it does not open.
  TVD_Output *openPostScriptPage(std::vector<TagItem> tileTags = {}) {
    answerPostScript();
    TVD_Output *o = TVD_OpenOutput(display, TVD_OUTPUT_PRINTER, TAG_END);
    if (!o) return nullptr;
    if (tileTags.empty()) tileTags = {{BRKTAG_Right, kA4Width}, {BRKTAG_Bottom, kA4Height}};
    tileTags.push_back({TAG_END, 0});
    if (!TVD_BeginTileOutputA(o, tileTags.data()) || !TVD_BeginStripOutput(o) || !TVD_BeginPageOutput(o, TAG_END))
      return nullptr;
    jobLog = logJob(postscript, "painting.log");
    return o;
  }

 public:
  // A closed polygon, or an open polyline, of points (document units).
  static void polygon(TVD_Output *o, const std::vector<std::pair<COORD, COORD>> &points, bool close = true) {
    TVD_Newpath(o);
    for (size_t i = 0; i < points.size(); ++i) (i ? TVD_Lineto : TVD_Moveto)(o, points[i].first, points[i].second);
    if (close && !points.empty()) TVD_Closepath(o);
  }

  // A closed rectangle, in canvas pixels.
  static void box(TVD_Output *o, COORD left, COORD top, COORD right, COORD bottom) {
    polygon(o, {{left * kPoint, top * kPoint},
                {right * kPoint, top * kPoint},
                {right * kPoint, bottom * kPoint},
                {left * kPoint, bottom * kPoint}});
  }

 protected:
  // The pen a colour of CMYK amounts makes on the output.
  static zz_pen penFor(TVD_Output *o, uint16_t c, uint16_t m, uint16_t y, uint16_t k) {
    zz_pen pen{};
    get_pen_from_uems_cmyk(o, c, m, y, k, 10000, &pen);
    return pen;
  }

  // The channel bytes of a pixel of the output's tile raster.
  static std::vector<uint8_t> at(TVD_Output *o, int32_t x, int32_t y) { return pixelOf(o->tileraster, x, y); }
  static std::vector<uint8_t> channels(const zz_pen &pen, const zz_raster *r) {
    return {pen.value, pen.value + r->channels};
  }

  std::filesystem::path jobLog;
};

#endif
