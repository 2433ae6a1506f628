// Quick drawing on screen outputs: while the user drags, resizes or draws,
// outlines and rough fills go straight into the window through the screen
// output's draw context, in the window's current pen, without the tile
// raster and without anti-aliasing. A stroke's dash becomes the 16-bit line
// style of the window's draw calls, one bit a pixel.
#include <algorithm>
#include <array>
#include <limits>
#include <span>
#include <vector>

#include "TalvenorDisp.h"
#include "disp_internal.h"

namespace {

constexpr uint16_t kSolid = 0xFFFF;
constexpr int32_t kPatternBits = 16;
constexpr size_t kMaxDashes = 6;    // a line style holds no more of a dash list
constexpr uint32_t kPoint = 25400;  // dash lengths become whole points: pixels at 72 dpi
constexpr uint32_t kLongestDash = 32767;

// The draw context that quick drawing goes to; none on other kinds.
DrawHandle *quickDrawHandle(const TVD_Output &o) {
  return o.kind == TVD_OUTPUT_SCREEN ? static_cast<DrawHandle *>(o.drawcontext) : nullptr;
}

// A device coordinate rounded half away from zero, held to 32 bits.
int32_t roundedPixel(double v) { return TV_DoubleToCoord(v < 0 ? v - 0.5 : v + 0.5); }

// The draw calls take 16-bit coordinates: larger values are cut, not held.
int16_t narrow(int32_t v) { return static_cast<int16_t>(v); }

// The bytes of a stroke's dash data that may be read.
std::span<const uint8_t> dashData(const TVD_StrokeAttr &stroke) {
  const auto length = static_cast<size_t>(std::clamp<int32_t>(stroke.dashlength, 0, TVD_DASHDATA_SIZE));
  return {stroke.dash, length};
}

// Style 2: a leading number, then the pattern high byte first.
uint16_t bitsPattern(std::span<const uint8_t> data) {
  const uint8_t *cursor = data.data();
  auto remaining = static_cast<int32_t>(data.size());
  uint32_t skipped = 0;
  if (!TV_GetVNumL(&cursor, &remaining, &skipped) || remaining < 2) return kSolid;
  return static_cast<uint16_t>(cursor[0] << 8 | cursor[1]);
}

// Style 3: phase (not used), count, lengths in document units. Lengths cut
// short count as far as they were read.
uint16_t dashesPattern(std::span<const uint8_t> data) {
  const uint8_t *cursor = data.data();
  auto remaining = static_cast<int32_t>(data.size());
  uint32_t phase = 0, count = 0;
  if (!TV_GetVNumL(&cursor, &remaining, &phase) || !TV_GetVNumL(&cursor, &remaining, &count)) return kSolid;
  std::array<uint32_t, 2 * kMaxDashes> lengths{};
  size_t used = 0;
  for (uint32_t length = 0; used < std::min<size_t>(count, kMaxDashes) && TV_GetVNumL(&cursor, &remaining, &length);)
    lengths[used++] = std::clamp<uint32_t>(length / kPoint, 1, kLongestDash);
  if (used == 0) return kSolid;
  // An odd list is taken twice, so that its lengths alternate between
  // drawn and not drawn on the second pass.
  if (used % 2) {
    std::copy_n(lengths.begin(), used, lengths.begin() + used);
    used *= 2;
  }
  uint16_t pattern = 0;
  bool drawing = true;
  size_t at = 0;
  int64_t left = lengths[0];
  for (int32_t bit = kPatternBits - 1; bit >= 0; --bit) {
    if (left <= 0) {
      drawing = !drawing;
      at = (at + 1) % used;
      left = lengths[at];
    }
    if (drawing) pattern = static_cast<uint16_t>(pattern | 1u << bit);
    --left;
  }
  return pattern;
}

// The corners of a box through the output's transform, as the quadrilateral
// (left, top), (right, top), (right, bottom), (left, bottom).
TVD_Quad deviceQuad(const TVD_Output &o, const CBBox &box) {
  const COORD xs[4] = {box.left, box.right, box.right, box.left};
  const COORD ys[4] = {box.top, box.top, box.bottom, box.bottom};
  TVD_Quad quad{};
  for (int i = 0; i < 4; ++i) TV_ApplyTM2D(o.transform, &quad.corners[i].x, &quad.corners[i].y, xs[i], ys[i]);
  return quad;
}

bool staysAxisAligned(const TVD_Quad &q) {
  const TVD_QuadCorner *p = q.corners;
  return (p[0].x == p[3].x && p[0].y == p[1].y) || (p[0].x == p[1].x && p[0].y == p[3].y);
}

}  // namespace

void get_dash_as_pattern(uintptr_t, const TVD_StrokeAttr *stroke, uint16_t *pattern) {
  if (!pattern) return;
  *pattern = kSolid;
  if (!stroke) return;
  if (stroke->style == TVD_STROKE_BITS)
    *pattern = bitsPattern(dashData(*stroke));
  else if (stroke->style == TVD_STROKE_DASHES)
    *pattern = dashesPattern(dashData(*stroke));
}

void fsf_screen(void *output, int32_t x1, int32_t first, int32_t x2, int32_t last) {
  if (!output) return;
  if (DrawHandle *draw = quickDrawHandle(*static_cast<TVD_Output *>(output)))
    TV_DrawFilledBoxXY(draw, narrow(x1), narrow(first), narrow(x2), narrow(last));
}

// A segment that starts where the last one ended goes on from there without
// a move, so that the line style runs on along the outline.
int16_t ppf_strokepath(double x0, double y0, double x1, double y1, void *walk) {
  auto *w = static_cast<TVD_QuickStroke *>(walk);
  if (!w || !w->output) return 1;
  DrawHandle *draw = quickDrawHandle(*w->output);
  if (!draw) return 1;
  const int32_t sx = roundedPixel(x0), sy = roundedPixel(y0), ex = roundedPixel(x1), ey = roundedPixel(y1);
  if (w->first || sx != w->lastx || sy != w->lasty) {
    TV_DrawMoveTo(draw, narrow(sx), narrow(sy));
    w->first = 0;
  }
  TV_DrawLineTo(draw, narrow(ex), narrow(ey));
  w->lastx = ex;
  w->lasty = ey;
  return 1;
}

// Spare records of earlier fills are reused for the shape, and given back.
int32_t TVD_SimpleFill(TVD_Output *output) {
  if (!output) return 0;
  if (!quickDrawHandle(*output)) return 1;
  TVD_Shape *shape = createshapefromfill(output, nullptr, 1);
  if (!shape) return 1;
  TVD_FillShape(shape, nullptr, fsf_screen, output);
  destroyshape(output, shape);
  return 1;
}

int32_t TVD_SimpleFillCBBox(TVD_Output *output, const CBBox *box) {
  if (!output) return 0;
  DrawHandle *draw = quickDrawHandle(*output);
  if (!draw || !box) return 1;
  TVD_Quad quad = deviceQuad(*output, *box);
  if (!staysAxisAligned(quad)) {
    fillbox(&quad, fsf_screen, output);
    return 1;
  }
  const TVD_QuadCorner &p0 = quad.corners[0], &p2 = quad.corners[2];
  TV_DrawFilledBoxXY(draw, narrow(std::min(p0.x, p2.x)), narrow(std::min(p0.y, p2.y)), narrow(std::max(p0.x, p2.x)),
                     narrow(std::max(p0.y, p2.y)));
  return 1;
}

namespace {

// The segments of a stroke in the draw calls' coordinates, rounded and cut
// as ppf_strokepath's; kept between strokes, so that a drag's thousand
// outlines a frame allocate nothing.
thread_local std::vector<DrawSegment> strokeSegments;

int16_t gatherSegment(double x0, double y0, double x1, double y1, void *) {
  strokeSegments.push_back(
      {narrow(roundedPixel(x0)), narrow(roundedPixel(y0)), narrow(roundedPixel(x1)), narrow(roundedPixel(y1))});
  return 1;
}

}  // namespace

// The whole stroke goes to the window in one call, which draws what
// ppf_strokepath's moves and lines would, segment by segment.
int32_t TVD_SimpleStroke(TVD_Output *output) {
  if (!output) return 0;
  DrawHandle *draw = quickDrawHandle(*output);
  if (!draw) return 1;
  uint16_t pattern = kSolid;
  get_dash_as_pattern(0, &output->gstate.textpaint.strokes[0], &pattern);
  TV_SetLineStyle(draw, pattern);
  strokeSegments.clear();
  zz_path_process(output->devicepath, gatherSegment, nullptr, 0);
  TV_DrawLineSegments(
      draw, strokeSegments.data(),
      static_cast<int32_t>(std::min<size_t>(strokeSegments.size(), std::numeric_limits<int32_t>::max())));
  return 1;
}
