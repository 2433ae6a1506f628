// Painting on raster outputs: fills, strokes and clips rendered by the
// scanline rasteriser. A gradient first paints pen indices into the output's
// gradient raster (strips across the path, concentric ellipses or nested
// outline strokes), at most 256 pens whatever its size, and then lets the
// rasteriser composite those pens under the path in one pass. A clip is
// built the same way from the output's mask: one level, or a ramp of levels
// through the gradient raster, laid inside the clip in force.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <numbers>
#include <vector>

#include "TalvenorDisp.h"
#include "disp_internal.h"

namespace {

using talvenor::disp::clamp32;

// ------------------------------------------------------------ the geometry

enum class Kind { kLinear, kRadial, kShape };

// Where a gradient lies on the device: the path's box, the distances from
// its centre at which it ends (outer) and starts (inner), and for linear
// gradients the box turned into its direction.
struct Geometry {
  Kind kind;
  LBBox box;
  int32_t centre[2] = {};
  int32_t outer = 0, inner = 0;
  int32_t corners[8] = {};

  int64_t distance() const { return int64_t(outer) - inner; }
};

// What a fill style or mask type asks for, its geometry values in document
// units: the centre's offset of radial gradients, the size of shape ones.
Geometry geometryOf(TVD_Output &o, Kind kind, int32_t value1, int32_t value2, int32_t angle, uint8_t relative) {
  Geometry g{kind, talvenor::disp::deviceBox(o)};
  switch (kind) {
    case Kind::kShape: {
      talvenor::disp::radialCentre(o, g.box, 0, 0, g.centre);
      g.outer = calcmaxdistancefrompointtobbox(&o, g.centre[0], g.centre[1], &g.box);
      COORD size = 0;
      TV_DeltaApplyTM2D(o.transform, &size, nullptr, value1, 0);
      g.inner = clamp32(std::max<int64_t>(int64_t(g.outer) - size, 0));
      break;
    }
    case Kind::kRadial:
      talvenor::disp::radialCentre(o, g.box, value1, value2, g.centre);
      g.outer = calcmaxdistancefrompointtobbox(&o, g.centre[0], g.centre[1], &g.box);
      break;
    case Kind::kLinear:
      g.outer = calcpathbboxangle(&o, talvenor::disp::gradientAngle(o, angle, relative), g.corners);
      break;
  }
  return g;
}

Kind fillKind(uint16_t style) {
  switch (style) {
    case TVD_FILL_LINEAR: return Kind::kLinear;
    case TVD_FILL_SHAPE: return Kind::kShape;
    default: return Kind::kRadial;
  }
}

// Steps of a gradient over a distance in device units: a step about every
// four units, never fewer than 8 nor more than 255.
int32_t stepsOver(int64_t distance) {
  if (distance < 32) return 8;
  if (distance >= 1024) return 255;
  return static_cast<int32_t>(distance / 4);
}

// Ramps 3, 5, 7 and 9 run their partners backwards.
bool isReversed(uint16_t ramp) { return ramp == 3 || ramp == 5 || ramp == 7 || ramp == 9; }

// The blend weight of step i of n, thousandths of the way from the first
// colour (or level) to the second. Custom ramps blend linearly here.
int32_t rampWeight(int32_t i, int32_t n, uint16_t ramp) {
  int32_t v;
  switch (ramp) {
    case 4:
    case 5: v = static_cast<int32_t>(std::trunc(std::log10(9.0 * i / n + 1) * 1000)); break;
    case 6:
    case 7: v = static_cast<int32_t>(std::trunc(std::sin(std::numbers::pi * i / n) * 1000)); break;
    case 8:
    case 9: {
      const int32_t t = 2000 * i / n;
      v = t <= 1000 ? t : 2000 - t;
      break;
    }
    default: v = 1000 * i / n;
  }
  return isReversed(ramp) ? 1000 - v : v;
}

// ------------------------------------------------------ the gradient raster

// Kept between fills while the tile raster keeps its size; none without a
// tile raster or memory.
zz_raster *gradientRaster(TVD_Output &o) {
  const zz_raster *tile = o.tileraster;
  zz_raster *&slot = o.gradientraster;
  if (slot && (!tile || slot->width != tile->width || slot->height != tile->height)) {
    zz_raster_free(slot);
    slot = nullptr;
  }
  if (!slot && tile) slot = zz_raster_new(o.app, TVD_RASTER_INDEX, 0, tile->width, tile->height);
  return slot;
}

// What the gradient raster is painted with: a pen whose value is the index.
zz_pen indexPen(int32_t index) { return {TVD_RASTER_GREY, 0, {static_cast<uint8_t>(index)}, {255, 255, 255, 255}}; }

// The part of the gradient raster under the path's box, as a raster of its
// own whose pixel (0, 0) is the whole's (left, top): the rasteriser reads the
// gradient nowhere else, so nothing else need be painted. Empty when the box
// lies off the raster.
struct BoxView {
  zz_raster raster;
  int64_t left, top;
  bool empty;
};

BoxView viewOf(const zz_raster &r, const LBBox &box) {
  const int64_t left = std::max<int64_t>(box.left, 0), top = std::max<int64_t>(box.top, 0);
  const int64_t right = std::min<int64_t>(box.right, r.width - 1), bottom = std::min<int64_t>(box.bottom, r.height - 1);
  if (left > right || top > bottom) return {r, 0, 0, true};
  zz_raster view = r;
  view.data = r.data + top * r.rowbytes + left * r.bytesperpixel;
  view.width = static_cast<int32_t>(right - left + 1);
  view.height = static_cast<int32_t>(bottom - top + 1);
  return {view, left, top, false};
}

// Strips across a linear gradient, from the Q0-Q3 side of its turned box to
// the Q1-Q2 side, in pen indices 0 to count - 1.
void paintStrips(TVD_Output &o, BoxView &v, const int32_t *q, int32_t count) {
  const int64_t dx = int64_t(q[2]) - q[0], dy = int64_t(q[3]) - q[1];
  auto at = [&](int corner, int64_t ox, int64_t oy, int axis) {
    return clamp32(q[2 * corner + axis] + (axis ? oy - v.top : ox - v.left));
  };
  for (int32_t s = 0; s < count; ++s) {
    const int64_t x0 = s * dx / count, y0 = s * dy / count;
    const int64_t x1 = (s + 1) * dx / count, y1 = (s + 1) * dy / count;
    int32_t corners[8] = {at(0, x0, y0, 0), at(0, x0, y0, 1), at(0, x1, y1, 0), at(0, x1, y1, 1),
                          at(3, x1, y1, 0), at(3, x1, y1, 1), at(3, x0, y0, 0), at(3, x0, y0, 1)};
    const zz_pen pen = indexPen(s);
    zz_raster_quickbox(&o, &v.raster, corners, &pen);
  }
}

// One ring of a radial gradient: an ellipse around the gradient's centre
// whose y radius follows the pixels' aspect, with the rows and half-widths
// zz_raster_quickellipse gives it.
struct Ellipse {
  int64_t rx, ry;
  double ratio;  // rx^2 / ry^2

  Ellipse(const TVD_Output &o, int64_t xradius) {
    const auto xres = static_cast<uint64_t>(std::max(o.xresolution, 0));
    const auto yres = static_cast<uint64_t>(std::max(o.yresolution, 0));
    rx = std::clamp<int64_t>(xradius, 0, INT32_MAX);
    ry = std::min<int64_t>(xres ? int64_t(uint64_t(rx) * yres / xres) : rx, INT32_MAX);
    ratio = ry ? double(rx * rx) / double(ry * ry) : 0;
  }

  // The half-width on the row e rows from the centre; -1 for none.
  int64_t halfWidth(int64_t e) const {
    if (rx == 0 || ry == 0 || e < -ry || e > ry) return -1;
    const double square = double(rx * rx) - double(e * e) * ratio;
    return square > 0 ? static_cast<int64_t>(std::floor(std::sqrt(square) + 0.5)) : 0;
  }
};

// Pixels x0 to x1 of row y of an index raster, as far as the raster reaches.
void fillIndexRun(zz_raster &r, int64_t y, int64_t x0, int64_t x1, int32_t index) {
  x0 = std::max<int64_t>(x0, 0);
  x1 = std::min<int64_t>(x1, r.width - 1);
  if (x0 <= x1) std::memset(r.data + y * r.rowbytes + x0, index, static_cast<size_t>(x1 - x0 + 1));
}

// Rings from the inner distance (ring 0) out to the outer one (ring k),
// ring j in the pen index(j), each inner ring over the outer ones. The
// outermost ring reaches the farthest corner only to the pixel, so the box
// takes its pen first: no pixel of the path keeps an index an earlier
// gradient left there. Each row is written once, from the inside out: a
// pixel takes the innermost ring whose ellipse holds it, as it would were
// the ellipses drawn one over the other from the outermost in.
template <class Index>
void paintRings(TVD_Output &o, BoxView &v, const Geometry &g, int32_t k, Index index) {
  zz_raster &r = v.raster;
  const zz_pen outermost = indexPen(index(k));
  zz_quick_fill(&r, 0, 0, r.width - 1, r.height - 1, &outermost);
  std::vector<Ellipse> rings;
  rings.reserve(size_t(k) + 1);
  for (int32_t j = 0; j <= k; ++j) rings.emplace_back(o, g.inner + g.distance() * j / k);
  const int64_t cx = g.centre[0] - v.left, cy = g.centre[1] - v.top, reach = rings.back().ry;
  const int64_t first = std::max<int64_t>(cy - reach, 0), last = std::min<int64_t>(cy + reach, r.height - 1);
  for (int64_t y = first; y <= last; ++y) {
    int64_t inside = -1;  // the half-width the inner rings have taken
    for (int32_t j = 0; j <= k; ++j) {
      const int64_t h = rings[size_t(j)].halfWidth(y - cy);
      if (h <= inside) continue;
      if (inside < 0) {
        fillIndexRun(r, y, cx - h, cx + h, index(j));
      } else {
        fillIndexRun(r, y, cx - h, cx - inside - 1, index(j));
        fillIndexRun(r, y, cx + inside + 1, cx + h, index(j));
      }
      inside = h;
    }
  }
}

// A shape gradient: the box in pen 0, then the path stroked ever thinner in
// pens 1 to k, so that the last pens lie along the outline.
void paintStrokes(TVD_Output &o, zz_raster &r, const Geometry &g, int32_t size, int32_t k) {
  const zz_pen outside = indexPen(0);
  zz_quick_fill(&r, g.box.left, g.box.top, g.box.right, g.box.bottom, &outside);
  for (int32_t i = 1; i <= k; ++i) {
    const auto width = static_cast<int32_t>(std::trunc(float(k + 1 - i) * 2.0f * float(size) / float(k + 1)));
    if (width == 0) continue;
    const zz_pen pen = indexPen(i);
    zz_raster_quickstroke(&o, &r, o.devicepath, width, &pen);
  }
}

// ------------------------------------------------------------------- fills

// The span fillers by the rasters in force: clip raster, pattern raster.
TVD_SpanFunc solidFiller(const TVD_Output &o) {
  if (o.clipraster) return o.patternraster ? zz_fillpatternwithclip : zz_fillwithclip;
  return o.patternraster ? zz_fillpattern : zz_fill;
}

TVD_SpanFunc gradientFiller(const TVD_Output &o) {
  if (o.clipraster) return o.patternraster ? zz_fillfillpatternwithclip : zz_fillfillwithclip;
  return o.patternraster ? zz_fillfillpattern : zz_fillfill;
}

// Inks and opacity of a colour separated for the output's plate.
struct Inks {
  int32_t value[5];
};

Inks inksOf(TVD_Output &o, TVD_ColorAttr &colour) {
  uint16_t c = 0, m = 0, y = 0, k = 0, opacity = 0;
  get_uems_from_coloredit(&o, &colour, &c, &m, &y, &k, &opacity);
  return {{c, m, y, k, opacity}};
}

// The gradient's pens into the raster's pen table, runs of equal pens as
// one; the index of the last pen stored.
int32_t storeFillPens(TVD_Output &o, zz_raster &r, TVD_FillAttr &fill, int32_t n) {
  const Inks from = inksOf(o, fill.colors[0]), to = inksOf(o, fill.colors[1]);
  int32_t last = 0;
  for (int32_t i = 0; i <= n; ++i) {
    const int32_t w = rampWeight(i, n, fill.ramp);
    uint16_t v[5];
    for (int c = 0; c < 5; ++c) v[c] = static_cast<uint16_t>(from.value[c] + (to.value[c] - from.value[c]) * w / 1000);
    zz_pen pen{};
    get_pen_from_uems_cmyk(&o, v[0], v[1], v[2], v[3], v[4], &pen);
    if (i == 0)
      r.pens[0] = pen;
    else if (!compare_pens(&pen, &r.pens[last]))
      r.pens[++last] = pen;
  }
  return last;
}

// False when the gradient comes to one or two pens, or has no raster to be
// painted in: it is then drawn in its first colour.
bool fillGradient(TVD_Output &o, TVD_FillAttr &fill) {
  const Geometry g = geometryOf(o, fillKind(fill.style), fill.geometry[0], fill.geometry[1], fill.angle, fill.relative);
  const int32_t n = stepsOver(g.distance());
  zz_raster *r = gradientRaster(o);
  if (!r) return false;
  const int32_t k = storeFillPens(o, *r, fill, n);
  if (k <= 1) return false;
  set_patternbrush(&o, fill.pattern);
  BoxView v = viewOf(*r, g.box);
  if (v.empty) return true;
  switch (g.kind) {
    case Kind::kLinear: paintStrips(o, v, g.corners, k + 1); break;
    case Kind::kShape: paintStrokes(o, *r, g, fill.geometry[0], k); break;
    case Kind::kRadial: paintRings(o, v, g, k, [](int32_t j) { return j; }); break;
  }
  zz_raster_renderpath(&o, o.devicepath, 1, gradientFiller(o), &o);
  return true;
}

// ------------------------------------------------------------------- clips

// A blend amount (0 to 10,000) as a clip level (0 to 255).
uint8_t clipLevel(uint16_t amount) { return static_cast<uint8_t>(std::min<uint32_t>(amount, 10000) * 255 / 10000); }

// The path as a clip of one level.
void clipUniform(TVD_Output &o, uint8_t level, bool outer) {
  std::fill(std::begin(o.pen.opacity), std::end(o.pen.opacity), level);
  zz_raster_renderpath(&o, o.devicepath, 1, outer ? zz_clipwithclip : zz_clip, &o);
}

// The mask's levels as the opacities of the raster's pens, from a at the
// start of the ramp to b at its end, runs of equal levels as one; the index
// of the last stored.
int32_t storeMaskLevels(zz_raster &r, int32_t a, int32_t b, int32_t n, uint16_t ramp) {
  auto store = [&](int32_t index, int32_t level) {
    std::fill(std::begin(r.pens[index].opacity), std::end(r.pens[index].opacity), static_cast<uint8_t>(level));
  };
  store(0, isReversed(ramp) ? b : a);
  int32_t last = 0;
  for (int32_t i = 1; i <= n; ++i) {
    const int32_t level = a + rampWeight(i, n, ramp) * (b - a) / 1000;
    if (level != r.pens[last].opacity[0]) store(++last, level);
  }
  return last;
}

// A ramp of levels through the gradient raster. Linear masks start with the
// first level at their Q0-Q3 side; radial and shape masks have it in the
// middle, their pen 0 being the outermost ring. False when the gradient
// raster cannot be made: the mask is then not applied.
bool clipRamp(TVD_Output &o, uint8_t first, uint8_t second, bool outer) {
  const TVD_MaskState &m = o.mask;
  const Kind kind = m.type == TVD_MASK_LINEAR   ? Kind::kLinear
                    : m.type == TVD_MASK_RADIAL ? Kind::kRadial
                                                : Kind::kShape;
  const Geometry g = geometryOf(o, kind, m.geometry[0], m.geometry[1], m.angle, m.relative);
  const int32_t n = stepsOver(g.distance());
  zz_raster *r = gradientRaster(o);
  if (!r) return false;
  const bool linear = kind == Kind::kLinear;
  const int32_t k = storeMaskLevels(*r, linear ? first : second, linear ? second : first, n, m.ramp);
  if (k <= 1) {
    clipUniform(o, first, outer);
    return true;
  }
  BoxView v = viewOf(*r, g.box);
  if (v.empty) return true;
  if (linear)
    paintStrips(o, v, g.corners, k + 1);
  else
    paintRings(o, v, g, k, [k](int32_t j) { return k - j; });
  zz_raster_renderpath(&o, o.devicepath, 1, outer ? zz_fillclipwithclip : zz_fillclip, &o);
  return true;
}

// The clip's levels from the output's mask, rendered into the new clip
// raster through the outer clip, which lies in the pattern slot.
void shadeClip(TVD_Output &o, bool outer) {
  const TVD_MaskState &m = o.mask;
  const uint8_t first = clipLevel(m.blends[0]), second = clipLevel(m.blends[1]);
  switch (m.type) {
    case TVD_MASK_LINEAR:
    case TVD_MASK_RADIAL:
    case TVD_MASK_SHAPE:
      if (!clipRamp(o, first, second, outer)) clipUniform(o, 255, outer);
      break;
    case TVD_MASK_UNIFORM: clipUniform(o, first, outer); break;
    default: clipUniform(o, 255, outer);
  }
}

}  // namespace

namespace talvenor::disp {

// The clip levels go through the current pen's opacity; the pen is given
// back afterwards, so that what is drawn with it next is not shaded by them.
bool buildClipRaster(TVD_Output &output) {
  TVD_Output &o = output;
  zz_raster *const pattern = o.patternraster;
  zz_raster *const outer = o.clipraster;
  const zz_pen pen = o.pen;
  o.patternraster = outer;
  o.clipraster =
      o.tileraster ? zz_raster_new(o.app, TVD_RASTER_GREY, 0, o.tileraster->width, o.tileraster->height) : nullptr;
  if (o.clipraster) shadeClip(o, outer != nullptr);
  o.patternraster = pattern;
  o.pen = pen;
  return o.clipraster != nullptr;
}

}  // namespace talvenor::disp

int32_t raster_fillpath(TVD_Output *output, TVD_FillAttr *fill) {
  if (!output || !fill) return 1;
  TVD_Output &o = *output;
  if (fill->style != TVD_FILL_SOLID && fillGradient(o, *fill)) return 1;
  set_pen_from_coloredit(&o, &fill->colors[0], fill);
  zz_raster_renderpath(&o, o.devicepath, 1, solidFiller(o), &o);
  return 1;
}

int32_t raster_strokepath(TVD_Output *output, TVD_StrokeAttr *stroke) {
  if (!output || !stroke) return 1;
  TVD_Output &o = *output;
  TVD_Path *outline = zz_path_create(o.display);
  if (!outline) return 1;
  zz_path_shorten_for_arrow(&o, o.devicepath, stroke);
  zz_path_stroke(&o, o.devicepath, outline, stroke);
  set_pen_from_coloredit(&o, &stroke->fill.colors[0], &stroke->fill);
  zz_raster_renderpath(&o, outline, 0, solidFiller(o), &o);
  zz_path_free(outline);
  return 1;
}
