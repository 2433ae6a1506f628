// The scanline rasteriser and direct raster drawing: byte rasters, paths
// turned into anti-aliased spans by the font engine's outline renderer, the
// span fillers that composite those spans with the output's pens, clips,
// patterns and gradients, and the boxes, quadrilaterals, ellipses, pixels,
// glyphs and icons drawn straight into rasters.
//
// Compositing is integer-only: a value s laid over a byte d with weight w
// (1 to 256) gives d + ((w * (s - d)) >> 8).
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <span>
#include <type_traits>

#include "TalvenorDisp.h"
#include "disp_internal.h"

static_assert(sizeof(zz_pen) == 10, "a pen is ten bytes");
static_assert(sizeof(TVD_Span) == sizeof(FT_Span) && offsetof(TVD_Span, x) == offsetof(FT_Span, x) &&
                  offsetof(TVD_Span, length) == offsetof(FT_Span, len) &&
                  offsetof(TVD_Span, coverage) == offsetof(FT_Span, coverage),
              "spans are handed on as the font engine reports them");
static_assert(std::is_same_v<FT_Pos, long> && sizeof(TVD_Display::outlinepoints[0]) == sizeof(FT_Vector),
              "the outline buffer holds the font engine's points");

namespace {

using talvenor::disp::clamp32;

// ================================================================ arithmetic

constexpr int32_t kOpaqueWeight = 255 * 256;

uint8_t blend(uint8_t d, uint8_t s, int32_t w) { return static_cast<uint8_t>(d + ((w * (s - d)) >> 8)); }

// A weight product below 256 leaves the byte, one of 255 x 256 or more
// copies the value.
uint8_t apply(uint8_t d, uint8_t s, int32_t t) {
  if (t < 256) return d;
  if (t >= kOpaqueWeight) return s;
  return blend(d, s, (t >> 8) + 1);
}

// The pattern colour: the foreground value where the pattern is 255, the
// background value where it is 0.
uint8_t mix(uint8_t p, uint8_t f, uint8_t b) {
  if (p == 255) return f;
  if (p == 0) return b;
  return blend(b, f, p + 1);
}

void raise(uint8_t &alpha, int32_t value) { alpha = static_cast<uint8_t>(std::max<int32_t>(alpha, value)); }

// ================================================================ rasters

uint16_t channelsOf(uint16_t kind) {
  switch (kind) {
    case TVD_RASTER_GREY:
    case TVD_RASTER_INDEX: return 1;
    case TVD_RASTER_RGB:
    case TVD_RASTER_BGR: return 3;
    case TVD_RASTER_CMYK: return 4;
    default: return 0;
  }
}

uint8_t *pixelAt(const zz_raster &r, int32_t x, int32_t y) {
  return r.data + static_cast<size_t>(y) * static_cast<size_t>(r.rowbytes) + static_cast<size_t>(x) * r.bytesperpixel;
}

// Clip, pattern and gradient rasters are read one byte a pixel.
uint8_t *byteAt(const zz_raster &r, int32_t x, int32_t y) {
  return r.data + static_cast<size_t>(y) * static_cast<size_t>(r.rowbytes) + static_cast<size_t>(x);
}

// A pen written into pixels as it stands: the alpha byte first, then the
// channels. Runs are written a block of pixels at a time.
class PenRun {
 public:
  PenRun(const zz_raster &r, const zz_pen &pen) : size_(r.bytesperpixel) {
    int n = 0;
    if (r.alpha) block_[n++] = pen.opacity[0];
    for (int i = 0; i < std::min<int>(r.channels, 4); ++i) block_[n++] = pen.value[i];
    bySize([&]<int Size>() {
      std::memcpy(block_ + Size, block_, Size);
      std::memcpy(block_ + 2 * Size, block_, 2 * Size);
      std::memcpy(block_ + 4 * Size, block_, 4 * Size);
      std::memcpy(block_ + 8 * Size, block_, 8 * Size);
    });
  }
  void write(uint8_t *at, int32_t count) const {
    if (count <= 0) return;
    if (size_ == 1) return static_cast<void>(std::memset(at, block_[0], static_cast<size_t>(count)));
    bySize([&]<int Size>() {
      for (; count >= kBlockPixels; count -= kBlockPixels, at += Size * kBlockPixels)
        std::memcpy(at, block_, Size * kBlockPixels);
      std::memcpy(at, block_, static_cast<size_t>(count) * Size);
    });
  }

 private:
  static constexpr int kBlockPixels = 16;  // what the constructor's four doublings make
  // Runs `work` with the pixel size as a constant, so that every copy is a
  // few stores.
  template <class Work>
  void bySize(Work work) const {
    switch (size_) {
      case 1: return work.template operator()<1>();
      case 2: return work.template operator()<2>();
      case 3: return work.template operator()<3>();
      case 4: return work.template operator()<4>();
      case 5: return work.template operator()<5>();
    }
  }
  uint8_t block_[5 * kBlockPixels] = {};
  int size_;
};

// A box of pixels, both corners included.
struct Box {
  int64_t x0, y0, x1, y1;
  bool empty() const { return x1 < x0 || y1 < y0; }
};

Box clipBox(Box b, int32_t width, int32_t height) {
  return {std::max<int64_t>(b.x0, 0), std::max<int64_t>(b.y0, 0), std::min<int64_t>(b.x1, width - 1),
          std::min<int64_t>(b.y1, height - 1)};
}

// The first row is laid out from the pen, each other row copied from it in
// one go: a narrow box (the strip a scroll uncovers) then costs one copy a
// row rather than a run of pen blocks and its remainder.
void writeBox(zz_raster &r, Box b, const zz_pen &pen) {
  const auto count = static_cast<int32_t>(b.x1 - b.x0 + 1);
  uint8_t *first = pixelAt(r, static_cast<int32_t>(b.x0), static_cast<int32_t>(b.y0));
  PenRun(r, pen).write(first, count);
  const size_t bytes = static_cast<size_t>(count) * r.bytesperpixel;
  for (int64_t y = b.y0 + 1; y <= b.y1; ++y)
    std::memcpy(pixelAt(r, static_cast<int32_t>(b.x0), static_cast<int32_t>(y)), first, bytes);
}

// ================================================================ span fillers

// The rasters a filler reads or writes, each of them required, and the part
// of the rows that all of them cover.
constexpr unsigned kTile = 1, kClip = 2, kPattern = 4, kGradient = 8;

struct Layers {
  zz_raster *tile, *clip, *pattern, *gradient;
  int32_t width, height;
};

bool gather(const TVD_Output &o, unsigned needs, Layers &l) {
  l = {o.tileraster, o.clipraster, o.patternraster, o.gradientraster, INT32_MAX, INT32_MAX};
  const std::pair<unsigned, const zz_raster *> layers[] = {
      {kTile, l.tile}, {kClip, l.clip}, {kPattern, l.pattern}, {kGradient, l.gradient}};
  for (auto [layer, raster] : layers) {
    if (!(needs & layer)) continue;
    if (!raster || !raster->data) return false;
    l.width = std::min(l.width, raster->width);
    l.height = std::min(l.height, raster->height);
  }
  return !(needs & kGradient) || l.gradient->pens;
}

// Calls run(layers, x0, x1, coverage) for the part x0 .. x1 - 1 of each
// span that the rasters hold; spans of length 0 are passed over.
template <class Run>
void eachRun(void *output, unsigned needs, int32_t y, int32_t count, const TVD_Span *spans, Run run) {
  Layers l;
  if (!output || !spans || count <= 0 || !gather(*static_cast<const TVD_Output *>(output), needs, l)) return;
  if (y < 0 || y >= l.height) return;
  for (const TVD_Span &span : std::span(spans, static_cast<size_t>(count))) {
    const int32_t x0 = std::max<int32_t>(span.x, 0);
    const int32_t x1 = std::min<int32_t>(int32_t(span.x) + span.length, l.width);
    if (x0 < x1) run(l, x0, x1, span.coverage);
  }
}

const zz_pen &currentPen(void *output) { return static_cast<const TVD_Output *>(output)->pen; }
const zz_pen &backgroundPen(void *output) { return static_cast<const TVD_Output *>(output)->backpen; }

const zz_pen &gradientPen(const Layers &l, int32_t x, int32_t y) {
  return l.gradient->pens[*byteAt(*l.gradient, x, y)];
}

// A pen laid over one tile pixel at factor f (1 to 256) times each opacity.
void solidPixel(uint8_t *px, const zz_raster &t, const zz_pen &pen, int32_t f) {
  if (t.alpha) raise(*px++, (f * pen.opacity[0]) >> 8);
  for (int i = 0; i < t.channels; ++i) px[i] = apply(px[i], pen.value[i], f * pen.opacity[i]);
}

bool isOpaque(const zz_raster &t, const zz_pen &pen) {
  const int opacities = std::max<int>(t.channels, t.alpha ? 1 : 0);
  return std::all_of(pen.opacity, pen.opacity + std::min(opacities, 4), [](uint8_t o) { return o == 255; });
}

// The pattern colour laid over one tile pixel at coverage c; the pens'
// channel opacities do not take part.
void patternPixel(uint8_t *px, const zz_raster &t, const zz_pen &pen, const zz_pen &back, uint8_t p, int32_t c) {
  if (t.alpha) raise(*px++, ((c + 1) * pen.opacity[0]) >> 8);
  if (c == 0) return;
  for (int i = 0; i < t.channels; ++i) {
    const uint8_t s = mix(p, pen.value[i], back.value[i]);
    px[i] = c == 255 ? s : blend(px[i], s, c + 1);
  }
}

// The pattern colour at weight product t: the clipped pattern fill.
void patternPixelAt(uint8_t *px, const zz_raster &t, const zz_pen &pen, const zz_pen &back, uint8_t p, int32_t w) {
  if (t.alpha) raise(*px++, (pen.opacity[0] * ((w >> 8) + 1)) >> 8);
  for (int i = 0; i < t.channels; ++i) px[i] = apply(px[i], mix(p, pen.value[i], back.value[i]), w);
}

// A gradient pen laid over one tile pixel at weight e (0 to 255), mixed with
// the background pen through pattern byte p when `back` is given.
void gradientPixel(uint8_t *px, const zz_raster &t, const zz_pen &g, int32_t e, const zz_pen *back, uint8_t p) {
  if (t.alpha) raise(*px++, (e * (g.opacity[0] + 1)) >> 8);
  for (int i = 0; i < t.channels; ++i) {
    const uint8_t s = back ? mix(p, g.value[i], back->value[i]) : g.value[i];
    px[i] = apply(px[i], s, e * (g.opacity[i] + 1));
  }
}

// The coverage weighted by the clip byte.
int32_t clipped(int32_t c, uint8_t k) { return (c * (k + 1)) >> 8; }

// Whether all four of a pen's opacities are whole: then it covers every
// raster kind's bytes.
bool wholeOpacities(const zz_pen &pen) {
  uint32_t opacities;
  std::memcpy(&opacities, pen.opacity, sizeof opacities);
  return opacities == 0xFFFFFFFFu;
}

// The gradient members: the weight is the coverage, or the clipped coverage;
// the pattern mixes in when `pattern` is set. Without a pattern, a pixel of
// full weight takes a wholly opaque pen as it stands.
void gradientSpans(void *output, bool clip, bool pattern, int32_t y, int32_t count, const TVD_Span *spans) {
  const unsigned needs = kTile | kGradient | (clip ? kClip : 0) | (pattern ? kPattern : 0);
  eachRun(output, needs, y, count, spans, [&](const Layers &l, int32_t x0, int32_t x1, int32_t c) {
    const zz_pen *back = pattern ? &backgroundPen(output) : nullptr;
    const zz_raster &t = *l.tile;
    const uint8_t *indices = byteAt(*l.gradient, 0, y);
    const uint8_t *k = clip ? byteAt(*l.clip, 0, y) : nullptr;
    const uint8_t *cells = pattern ? byteAt(*l.pattern, 0, y) : nullptr;
    uint8_t *px = pixelAt(t, x0, y);
    for (int32_t x = x0; x < x1; ++x, px += t.bytesperpixel) {
      const int32_t e = k ? clipped(c, k[x]) : c;
      const zz_pen &g = l.gradient->pens[indices[x]];
      if (!cells && e == 255 && wholeOpacities(g)) {
        uint8_t *at = px;
        if (t.alpha) *at++ = g.opacity[0];
        switch (t.channels) {
          case 4: std::memcpy(at, g.value, 4); break;
          case 3: std::memcpy(at, g.value, 3); break;
          case 1: *at = g.value[0]; break;
        }
        continue;
      }
      gradientPixel(px, t, g, e, back, cells ? cells[x] : 0);
    }
  });
}

// ================================================================ outlines

// The font engine takes outlines whose points lie within 2^24 units of 1/64
// pixel of the origin and refuses any other whole. Paths that reach further
// are clipped to a box inside that range, far outside any raster.
constexpr double kGuard = 262000.0;
// Coordinates beyond the 32-bit range of 1/64 pixel are taken as its limits.
constexpr double kFarthest = 2147483647.0 / 64.0;
// The font engine counts points in a signed 16-bit number.
constexpr int32_t kMostPoints = 32767;
// Halvings of a curve that crosses the guard box; its last pieces lie
// hundreds of thousands of pixels from any raster and become straight.
constexpr int kMostHalvings = 16;

struct Point {
  double x, y;
};

Point midpoint(Point a, Point b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }

using talvenor::disp::readAt;

Point pointAt(const uint8_t *at) { return {readAt<double>(at), readAt<double>(at + sizeof(double))}; }

// Bytes of an element as the renderer walks a path: everything that is not
// a point, curve or close counts as a bare type word.
uint32_t stepOf(uint16_t type) { return std::max<uint32_t>(talvenor::disp::elementSize(type), TVD_PATH_CLOSESIZE); }

// The display context's outline buffer being filled: points with their
// tags, and the end of each contour.
class Outline {
 public:
  // Points are truncated where the whole tile has them: a screen strip
  // that renders part of its window gives its corner as the origin, so
  // that an edge just outside the part, negative here, is cut as in the
  // whole tile and the part's pixels meet the picture around it.
  Outline(TVD_Display &d, int32_t originx, int32_t originy)
      : d_(d),
        capacity_(std::min<int32_t>({d.outlinecapacity, TVD_OUTLINE_POINTS, kMostPoints})),
        originx_(originx),
        originy_(originy) {}

  void add(Point p, uint8_t tag) { add(stored(p.x, originx_), stored(p.y, originy_), tag); }
  void add(FT_Pos x, FT_Pos y, uint8_t tag) {
    if (points_ >= capacity_) {
      full_ = true;
      return;
    }
    d_.outlinepoints[points_][0] = x;
    d_.outlinepoints[points_][1] = y;
    d_.outlinetags[points_] = tag;
    ++points_;
  }
  // The first point of the contour being built, as stored.
  void copyOf(int32_t index) {
    if (index < points_) add(d_.outlinepoints[index][0], d_.outlinepoints[index][1], FT_CURVE_TAG_ON);
  }
  // A contour without a point of its own is left out.
  void endContour() {
    const int32_t first = contours_ ? d_.outlinecontours[contours_ - 1] + 1 : 0;
    if (points_ > first) d_.outlinecontours[contours_++] = static_cast<int16_t>(points_ - 1);
  }
  void reset() {
    points_ = contours_ = 0;
    full_ = false;
  }
  int32_t points() const { return points_; }
  int32_t contours() const { return contours_; }
  bool full() const { return full_; }

 private:
  static FT_Pos stored(double v, int32_t origin) {
    return static_cast<FT_Pos>((v + origin) * 64) - FT_Pos{origin} * 64;
  }
  TVD_Display &d_;
  int32_t capacity_;
  int32_t originx_, originy_;
  int32_t points_ = 0, contours_ = 0;
  bool full_ = false;
};

// Stores a path's points as they come, truncated toward zero to 1/64 pixel.
// It stops at the first point outside the guard box or not a number.
class DirectSink {
 public:
  explicit DirectSink(Outline &outline) : out_(outline) {}
  void start(Point p) {
    first_ = out_.points();
    line(p);
  }
  void line(Point p) { store(p, FT_CURVE_TAG_ON); }
  void curve(Point c1, Point c2, Point p) {
    store(c1, FT_CURVE_TAG_CUBIC);
    store(c2, FT_CURVE_TAG_CUBIC);
    store(p, FT_CURVE_TAG_ON);
  }
  void close() { out_.copyOf(first_); }
  void end() { out_.endContour(); }
  bool going() const { return inRange_ && !out_.full(); }
  bool inRange() const { return inRange_; }

 private:
  void store(Point p, uint8_t tag) {
    if (!(std::fabs(p.x) <= kGuard && std::fabs(p.y) <= kGuard)) {
      inRange_ = false;
      return;
    }
    out_.add(p, tag);
  }
  Outline &out_;
  int32_t first_ = 0;
  bool inRange_ = true;
};

// One edge of the guard box as a stage of polygon clipping: each stage
// keeps what lies on its inner side and follows the edge where the contour
// leaves it, so that the winding of every point inside the box stays.
class GuardStage {
 public:
  GuardStage(int axis, double limit, GuardStage *next, Outline *out)
      : axis_(axis), limit_(limit), next_(next), out_(out) {}

  void vertex(Point p) {
    const bool in = inside(p);
    if (!any_) {
      any_ = true;
      first_ = p;
    } else if (in != wasIn_) {
      emit(crossing(last_, p));
    }
    if (in) emit(p);
    last_ = p;
    wasIn_ = in;
  }
  // A curve whose points all lie inside the box passes every stage whole.
  void curve(Point c1, Point c2, Point p) {
    if (next_)
      next_->curve(c1, c2, p);
    else {
      out_->add(c1, FT_CURVE_TAG_CUBIC);
      out_->add(c2, FT_CURVE_TAG_CUBIC);
      out_->add(p, FT_CURVE_TAG_ON);
    }
    last_ = p;
    wasIn_ = true;
  }
  void close() {
    if (any_ && inside(first_) != wasIn_) emit(crossing(last_, first_));
    any_ = false;
    if (next_)
      next_->close();
    else
      out_->endContour();
  }

 private:
  double coordinate(Point p) const { return axis_ ? p.y : p.x; }
  bool inside(Point p) const { return limit_ < 0 ? coordinate(p) >= limit_ : coordinate(p) <= limit_; }
  Point crossing(Point a, Point b) const {
    const double t = (limit_ - coordinate(a)) / (coordinate(b) - coordinate(a));
    return axis_ ? Point{a.x + t * (b.x - a.x), limit_} : Point{limit_, a.y + t * (b.y - a.y)};
  }
  void emit(Point p) {
    if (next_)
      next_->vertex(p);
    else
      out_->add(p, FT_CURVE_TAG_ON);
  }

  int axis_;
  double limit_;
  GuardStage *next_;
  Outline *out_;
  bool any_ = false, wasIn_ = false;
  Point first_{}, last_{};
};

// Stores a path clipped to the guard box. Curves inside the box stay curves;
// curves that cross it are halved until their pieces lie inside, or wholly
// beyond one edge, where a straight piece serves as well.
class ClippingSink {
 public:
  explicit ClippingSink(Outline &outline)
      : bottom_(1, kGuard, nullptr, &outline),
        top_(1, -kGuard, &bottom_, &outline),
        right_(0, kGuard, &top_, &outline),
        left_(0, -kGuard, &right_, &outline),
        out_(outline) {}

  void start(Point p) {
    started_ = false;
    line(p);
  }
  void line(Point p) {
    if (!usable(p)) return;
    if (!started_) first_ = p;
    started_ = true;
    left_.vertex(p);
    last_ = p;
  }
  void curve(Point c1, Point c2, Point p) {
    if (!usable(c1) || !usable(c2) || !usable(p)) return;
    piece(last_, c1, c2, p, kMostHalvings);
    last_ = p;
  }
  void close() { line(first_); }
  void end() { left_.close(); }
  bool going() const { return finite_ && !out_.full(); }
  bool finite() const { return finite_; }

 private:
  // Not a number refuses the path; beyond the 32-bit range is taken as its limit.
  bool usable(Point &p) {
    if (std::isnan(p.x) || std::isnan(p.y)) finite_ = false;
    p = {std::clamp(p.x, -kFarthest, kFarthest), std::clamp(p.y, -kFarthest, kFarthest)};
    return finite_;
  }
  static bool inGuard(Point p) { return std::fabs(p.x) <= kGuard && std::fabs(p.y) <= kGuard; }
  static bool beyondOneEdge(const Point (&q)[4]) {
    auto all = [&](auto test) { return std::all_of(std::begin(q), std::end(q), test); };
    return all([](Point p) { return p.x < -kGuard; }) || all([](Point p) { return p.x > kGuard; }) ||
           all([](Point p) { return p.y < -kGuard; }) || all([](Point p) { return p.y > kGuard; });
  }
  void piece(Point p0, Point c1, Point c2, Point p3, int halvings) {
    const Point q[4] = {p0, c1, c2, p3};
    if (std::all_of(std::begin(q), std::end(q), inGuard)) return left_.curve(c1, c2, p3);
    if (halvings == 0 || beyondOneEdge(q)) return left_.vertex(p3);
    const Point a = midpoint(p0, c1), b = midpoint(c1, c2), c = midpoint(c2, p3);
    const Point ab = midpoint(a, b), bc = midpoint(b, c), mid = midpoint(ab, bc);
    piece(p0, a, ab, mid, halvings - 1);
    piece(mid, bc, c, p3, halvings - 1);
  }

  GuardStage bottom_, top_, right_, left_;
  Outline &out_;
  Point first_{}, last_{};
  bool started_ = false, finite_ = true;
};

// Hands the elements of a path to a sink in order. A moveto ends the open
// contour, or opens the first: points before the first moveto belong to
// the first contour. Stops when the sink stops.
template <class Sink>
void walkPath(const uint8_t *data, uint32_t length, Sink &sink) {
  bool open = false;
  for (uint32_t at = 0; at + sizeof(uint16_t) <= length && sink.going();) {
    const uint16_t type = readAt<uint16_t>(data + at) & TVD_PATH_TYPEMASK;
    const uint32_t step = stepOf(type);
    if (step > length - at) break;
    const uint8_t *points = data + at + 2 * sizeof(uint16_t);
    switch (type) {
      case TVD_PATH_MOVETO:
        if (open) sink.end();
        open = true;
        sink.start(pointAt(points));
        break;
      case TVD_PATH_LINETO: sink.line(pointAt(points)); break;
      case TVD_PATH_CURVETO: sink.curve(pointAt(points), pointAt(points + 16), pointAt(points + 32)); break;
      case TVD_PATH_CLOSEPATH: sink.close(); break;
    }
    at += step;
  }
  if (open && sink.going()) sink.end();
}

enum class Built { kOutline, kTooManyPoints, kNotANumber };

// Fills the display context's outline buffer from a path: directly when
// every point lies in the font engine's range, else clipped to it.
Built buildOutline(const uint8_t *data, uint32_t length, Outline &outline) {
  DirectSink direct(outline);
  walkPath(data, length, direct);
  if (!direct.inRange()) {
    outline.reset();
    ClippingSink clipping(outline);
    walkPath(data, length, clipping);
    if (!clipping.finite()) return Built::kNotANumber;
  }
  return outline.full() ? Built::kTooManyPoints : Built::kOutline;
}

struct SpanCall {
  TVD_SpanFunc filler;
  void *userdata;
};

void forwardSpans(int y, int count, const FT_Span *spans, void *call) {
  const auto &c = *static_cast<const SpanCall *>(call);
  c.filler(y, count, reinterpret_cast<const TVD_Span *>(spans), c.userdata);
}

// The spans' first pixel is a signed 16-bit number: no raster column past
// its range can be reached.
constexpr int32_t kWidestSpanRow = 32767;

void render(TVD_Output &o, const Outline &outline, bool evenOdd, TVD_SpanFunc filler, void *userdata) {
  TVD_Display &d = *o.display;
  FT_Outline ft{};
  ft.n_contours = static_cast<decltype(ft.n_contours)>(outline.contours());
  ft.n_points = static_cast<decltype(ft.n_points)>(outline.points());
  ft.points = reinterpret_cast<FT_Vector *>(d.outlinepoints);
  ft.tags = reinterpret_cast<decltype(ft.tags)>(d.outlinetags);
  ft.contours = reinterpret_cast<decltype(ft.contours)>(d.outlinecontours);
  ft.flags = evenOdd ? FT_OUTLINE_EVEN_ODD_FILL : 0;
  SpanCall call{filler, userdata};
  FT_Raster_Params params{};
  params.source = &ft;
  params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT | FT_RASTER_FLAG_CLIP;
  params.gray_spans = forwardSpans;
  params.user = &call;
  params.clip_box = {0, 0, std::min(o.tileraster->width, kWidestSpanRow), o.tileraster->height};
  FT_Outline_Render(static_cast<FT_Library>(d.fontengine), &ft, &params);
}

// ================================================================ direct drawing

// Pixels of the tile raster composited through the clip raster: a pen or
// image value at amount a (0 to 255) weighs a x (k + 1), where k is the clip
// byte, or 255 without a clip.
class TileWriter {
 public:
  explicit TileWriter(TVD_Output &o) : tile_(o.tileraster), clip_(o.clipraster) {}
  bool usable() const { return tile_ && tile_->data && (!clip_ || clip_->data); }
  int32_t width() const { return clip_ ? std::min(tile_->width, clip_->width) : tile_->width; }
  int32_t height() const { return clip_ ? std::min(tile_->height, clip_->height) : tile_->height; }
  const zz_raster &tile() const { return *tile_; }
  uint8_t *pixel(int32_t x, int32_t y) const { return pixelAt(*tile_, x, y); }
  int32_t clipWeight(int32_t x, int32_t y) const { return clip_ ? *byteAt(*clip_, x, y) + 1 : 256; }

  // The box and pixel pen: opacity o[i] at the clip's weight.
  void pen(int32_t x, int32_t y, const zz_pen &pen) const {
    const int32_t k1 = clipWeight(x, y);
    uint8_t *px = pixel(x, y);
    if (tile_->alpha) raise(*px++, (pen.opacity[0] * k1) >> 8);
    for (int i = 0; i < tile_->channels; ++i) px[i] = apply(px[i], pen.value[i], pen.opacity[i] * k1);
  }

 private:
  zz_raster *tile_, *clip_;
};

// Where an image placed with its top-left pixel at (x, y) meets the tile.
Box imageBox(const TileWriter &w, int32_t x, int32_t y, uint16_t width, uint16_t height) {
  return clipBox({x, y, int64_t(x) + width - 1, int64_t(y) + height - 1}, w.width(), w.height());
}

// The current pen through a glyph's coverage m (0 to 255).
void glyphPixel(uint8_t *px, const zz_raster &t, const zz_pen &pen, int32_t m) {
  if (t.alpha) raise(*px++, (m * (pen.opacity[0] + 1)) >> 8);
  for (int i = 0; i < t.channels; ++i) px[i] = apply(px[i], pen.value[i], m * (pen.opacity[i] + 1));
}

// Icons and templates: three colour bytes blended at amount a into a tile
// pixel of kind 2 or 4; an alpha byte, when the tile has one, takes the
// larger of the old and the new amount.
void colourPixel(const TileWriter &w, int32_t x, int32_t y, const uint8_t (&colour)[3], int32_t a) {
  const int32_t t = a * w.clipWeight(x, y);
  uint8_t *px = w.pixel(x, y);
  if (w.tile().alpha) raise(*px++, t >> 8);
  for (int i = 0; i < 3; ++i) px[i] = apply(px[i], colour[i], t);
}

bool takesColourImages(const zz_raster &tile) { return tile.kind == TVD_RASTER_RGB || tile.kind == TVD_RASTER_BGR; }

// Walks the visible pixels of an image of `pixelBytes` a pixel, calling
// draw(x, y, first byte of the image pixel). Rows shorter than the image
// are refused: they would be read past their end.
template <class Draw>
void eachImagePixel(TVD_Output *o, int32_t x, int32_t y, uint16_t width, uint16_t height, uint16_t rowbytes,
                    const uint8_t *image, int32_t pixelBytes, Draw draw) {
  if (!o || !image || rowbytes < int32_t(width) * pixelBytes) return;
  const TileWriter w(*o);
  if (!w.usable()) return;
  const Box b = imageBox(w, x, y, width, height);
  for (int64_t r = b.y0; r <= b.y1; ++r) {
    const uint8_t *row = image + static_cast<size_t>(r - y) * rowbytes;
    for (int64_t c = b.x0; c <= b.x1; ++c)
      draw(w, static_cast<int32_t>(c), static_cast<int32_t>(r), row + static_cast<size_t>(c - x) * pixelBytes);
  }
}

// Text is most of what raster outputs draw, glyph after glyph: without a
// clip each row of coverage goes straight into the tile, its pixels of no
// coverage passed over, as glyphPixel would composite them.
template <int Channels, bool Alpha>
void glyphRows(zz_raster &t, const Box &b, int32_t x, int32_t y, uint16_t rowbytes, const uint8_t *coverage,
               const zz_pen &pen) {
  constexpr int kBytes = Channels + (Alpha ? 1 : 0);
  int32_t weight[Channels];
  for (int i = 0; i < Channels; ++i) weight[i] = pen.opacity[i] + 1;
  const bool opaque = std::all_of(weight, weight + Channels, [](int32_t w) { return w == 256; });
  for (int64_t r = b.y0; r <= b.y1; ++r) {
    const uint8_t *m = coverage + static_cast<size_t>(r - y) * rowbytes + static_cast<size_t>(b.x0 - x);
    uint8_t *px = pixelAt(t, static_cast<int32_t>(b.x0), static_cast<int32_t>(r));
    for (int64_t c = b.x0; c <= b.x1; ++c, ++m, px += kBytes) {
      // Most of a glyph's box is bare: eight bare bytes are passed at once.
      for (uint64_t eight = 0; c + 8 <= b.x1 + 1 && (std::memcpy(&eight, m, 8), eight == 0);)
        c += 8, m += 8, px += 8 * kBytes;
      if (c > b.x1) break;
      if (!*m) continue;
      uint8_t *channel = px;
      if constexpr (Alpha) raise(*channel++, (*m * weight[0]) >> 8);
      if (opaque && *m == 255) {
        for (int i = 0; i < Channels; ++i) channel[i] = pen.value[i];
      } else if (opaque) {
        for (int i = 0; i < Channels; ++i) channel[i] = blend(channel[i], pen.value[i], *m + 1);
      } else {
        for (int i = 0; i < Channels; ++i) channel[i] = apply(channel[i], pen.value[i], *m * weight[i]);
      }
    }
  }
}

// A glyph drawn into a tile without a clip, for the channel counts of the
// tile kinds; false for a tile of another layout, which the general walk
// then draws.
bool unclippedGlyph(TVD_Output &o, int32_t x, int32_t y, uint16_t width, uint16_t height, uint16_t rowbytes,
                    const uint8_t *coverage) {
  zz_raster &t = *o.tileraster;
  const Box b = clipBox({x, y, int64_t(x) + width - 1, int64_t(y) + height - 1}, t.width, t.height);
  if (b.empty()) return true;
  const int bytes = t.channels + (t.alpha ? 1 : 0);
  if (t.bytesperpixel != bytes) return false;
  switch (t.channels * 2 + (t.alpha ? 1 : 0)) {
    case 2: glyphRows<1, false>(t, b, x, y, rowbytes, coverage, o.pen); return true;
    case 3: glyphRows<1, true>(t, b, x, y, rowbytes, coverage, o.pen); return true;
    case 6: glyphRows<3, false>(t, b, x, y, rowbytes, coverage, o.pen); return true;
    case 7: glyphRows<3, true>(t, b, x, y, rowbytes, coverage, o.pen); return true;
    case 8: glyphRows<4, false>(t, b, x, y, rowbytes, coverage, o.pen); return true;
    case 9: glyphRows<4, true>(t, b, x, y, rowbytes, coverage, o.pen); return true;
    default: return false;
  }
}

// One side of a quadrilateral walked row by row with the integer error term
// of a line drawer: from the top vertex to its turning corner, then from
// there to the bottom vertex.
struct Corner {
  int64_t x, y;
};

class EdgeWalker {
 public:
  EdgeWalker(Corner top, Corner turn, Corner bottom) : turn_(turn), bottom_(bottom) { start(top, turn); }
  int64_t x() const { return x_; }

  // What the walker does after rows from .. to: on the row of its segment's
  // end it starts the segment from the turning corner, on every other row
  // it moves one row along.
  void rows(int64_t from, int64_t to) {
    while (from <= to) {
      if (end_.y < from || end_.y > to) return advance(to - from + 1);
      advance(end_.y - from);
      from = end_.y + 1;
      start(turn_, bottom_);
    }
  }

 private:
  void start(Corner a, Corner b) {
    x_ = a.x;
    end_ = b;
    step_ = b.x < a.x ? -1 : 1;
    adx_ = b.x < a.x ? a.x - b.x : b.x - a.x;
    dy_ = b.y < a.y ? a.y - b.y : b.y - a.y;
    error_ = adx_ >> 1;
  }
  // n rows at once move x as far as n single rows would: the error sheds
  // dy while it exceeds dy. A level segment has no rows: its walker goes
  // straight to the segment's end rather than stepping forever.
  // The products of the rows and widths of rasters fit 64 bits; corners far
  // off any raster need 128.
  void advance(int64_t n) {
    if (n <= 0) return;
    if (n < kFits && adx_ < kFits && error_ < kFits && dy_ < kFits)
      advanceBy<int64_t>(n);
    else
      advanceBy<__int128>(n);
  }
  template <class Wide>
  void advanceBy(int64_t n) {
    Wide error = error_ + static_cast<Wide>(n) * adx_;
    if (error > dy_) {
      if (dy_ == 0) {
        x_ = end_.x;
        error = 0;
      } else {
        const Wide steps = (error - 1) / dy_;
        x_ = static_cast<int64_t>(std::clamp<Wide>(x_ + steps * step_, -kFar, kFar));
        error -= steps * dy_;
      }
    }
    error_ = static_cast<int64_t>(error);
  }

  // Walkers off past every raster stop here; their runs look the same.
  static constexpr int64_t kFar = int64_t(1) << 40;
  static constexpr int64_t kFits = int64_t(1) << 30;
  Corner turn_, bottom_, end_{};
  int64_t x_ = 0, step_ = 1, adx_ = 0, dy_ = 0, error_ = 0;
};

// The top corner (the first of the smallest y) first, the cyclic order kept.
void rotateToTop(int32_t *corners) {
  int top = 0;
  for (int i = 1; i < 4; ++i)
    if (corners[2 * i + 1] < corners[2 * top + 1]) top = i;
  std::rotate(corners, corners + 2 * top, corners + 8);
}

// A run of rows between the same left and right x.
struct RowRun {
  int64_t left, right, firstRow;
};

// The pen's bytes are laid out once for the whole quadrilateral.
void fillRun(zz_raster &r, const RowRun &run, int64_t lastRow, const PenRun &pen) {
  const Box b = clipBox({run.left, run.firstRow, run.right, lastRow}, r.width, r.height);
  if (b.empty()) return;
  for (int64_t y = b.y0; y <= b.y1; ++y)
    pen.write(pixelAt(r, static_cast<int32_t>(b.x0), static_cast<int32_t>(y)), static_cast<int32_t>(b.x1 - b.x0 + 1));
}

}  // namespace

// ==================================================================== rasters

zz_raster *zz_raster_new(apphandle app, uint16_t kind, int16_t alpha, int32_t width, int32_t height) {
  const uint16_t channels = channelsOf(kind);
  const uint16_t bytesPerPixel = channels + (alpha ? 1 : 0);
  const int64_t rowBytes = (int64_t(width) * bytesPerPixel + 3) & ~int64_t(3);
  if (width < 0 || height < 0 || rowBytes > INT32_MAX) {
    TV_dprintf(app, "zz_raster_new: no raster of %d x %d pixels\n", width, height);
    return nullptr;
  }
  auto *raster = static_cast<zz_raster *>(TV_MAlloc(app, sizeof(zz_raster)));
  if (!raster) return nullptr;
  *raster = {kind, bytesPerPixel, channels, alpha, width, height, static_cast<int32_t>(rowBytes), nullptr, nullptr};
  if (kind == TVD_RASTER_INDEX) raster->pens = static_cast<zz_pen *>(TV_MAlloc(app, sizeof(zz_pen) * TVD_RASTER_PENS));
  raster->data = static_cast<uint8_t *>(TV_MAlloc(app, static_cast<size_t>(rowBytes) * static_cast<size_t>(height)));
  if (!raster->data || (kind == TVD_RASTER_INDEX && !raster->pens)) {
    zz_raster_free(raster);
    return nullptr;
  }
  return raster;
}

int32_t zz_raster_free(zz_raster *raster) {
  if (!raster) return 0;
  TV_MFree(raster->data);
  TV_MFree(raster->pens);
  TV_MFree(raster);
  return 1;
}

zz_raster *zz_raster_clear(zz_raster *raster, const zz_pen *pen) {
  if (!raster || !raster->data || !pen || raster->width == 0) return raster;
  PenRun(*raster, *pen).write(raster->data, raster->width);
  const size_t used = static_cast<size_t>(raster->bytesperpixel) * static_cast<size_t>(raster->width);
  for (int32_t y = 1; y < raster->height; ++y) std::memcpy(pixelAt(*raster, 0, y), raster->data, used);
  return raster;
}

// ============================================================ path rendering

int32_t zz_raster_renderpath(TVD_Output *output, TVD_Path *path, int16_t evenodd, TVD_SpanFunc filler, void *userdata) {
  if (!output || !output->display || !output->display->fontengine || !output->tileraster || !path || !path->elements ||
      !filler)
    return 1;
  TVD_Display &d = *output->display;
  const bool screen = output->kind == TVD_OUTPUT_SCREEN;
  Outline outline(d, screen ? output->stripx : 0, screen ? output->stripy : 0);
  const auto *data = static_cast<const uint8_t *>(TV_MHLock(path->elements));
  const Built built = data ? buildOutline(data, path->length, outline) : Built::kOutline;
  TV_MHUnlock(path->elements);
  if (built == Built::kTooManyPoints)
    TV_dprintf(output->app, "zz_raster_renderpath: a path of more than %d points is not rendered\n", kMostPoints);
  else if (built == Built::kNotANumber)
    TV_dprintf(output->app, "zz_raster_renderpath: a path with a coordinate that is not a number is not rendered\n");
  else if (outline.contours() > 0)
    render(*output, outline, evenodd != 0, filler, userdata);
  return 1;
}

// ============================================================== span fillers

// The bulk of every fill: full coverage of an opaque pen copies the pen.
void zz_fill(int32_t y, int32_t count, const TVD_Span *spans, void *output) {
  const auto *o = static_cast<const TVD_Output *>(output);
  if (!o || !o->tileraster) return;
  const zz_raster &t = *o->tileraster;
  const PenRun copy(t, o->pen);
  const bool opaque = isOpaque(t, o->pen);
  eachRun(output, kTile, y, count, spans, [&](const Layers &, int32_t x0, int32_t x1, int32_t c) {
    uint8_t *px = pixelAt(t, x0, y);
    if (c == 255 && opaque) return copy.write(px, x1 - x0);
    for (; x0 < x1; ++x0, px += t.bytesperpixel) solidPixel(px, t, o->pen, c + 1);
  });
}

// Runs the clip shuts leave their pixels; runs it opens wholly, under full
// coverage, take an opaque pen as it stands.
void zz_fillwithclip(int32_t y, int32_t count, const TVD_Span *spans, void *output) {
  const auto *o = static_cast<const TVD_Output *>(output);
  if (!o || !o->tileraster) return;
  const PenRun copy(*o->tileraster, o->pen);
  const bool opaque = isOpaque(*o->tileraster, o->pen);
  eachRun(output, kTile | kClip, y, count, spans, [&](const Layers &l, int32_t x0, int32_t x1, int32_t c) {
    const uint8_t *k = byteAt(*l.clip, 0, y);
    for (int32_t x = x0; x < x1;) {
      int32_t end = x + 1;
      if (k[x] == 0 || (k[x] == 255 && c == 255 && opaque)) {
        while (end < x1 && k[end] == k[x]) ++end;
        if (k[x]) copy.write(pixelAt(*l.tile, x, y), end - x);
      } else {
        solidPixel(pixelAt(*l.tile, x, y), *l.tile, o->pen, clipped(c, k[x]) + 1);
      }
      x = end;
    }
  });
}

void zz_fillpattern(int32_t y, int32_t count, const TVD_Span *spans, void *output) {
  eachRun(output, kTile | kPattern, y, count, spans, [&](const Layers &l, int32_t x0, int32_t x1, int32_t c) {
    for (int32_t x = x0; x < x1; ++x)
      patternPixel(pixelAt(*l.tile, x, y), *l.tile, currentPen(output), backgroundPen(output),
                   *byteAt(*l.pattern, x, y), c);
  });
}

void zz_fillpatternwithclip(int32_t y, int32_t count, const TVD_Span *spans, void *output) {
  eachRun(output, kTile | kClip | kPattern, y, count, spans, [&](const Layers &l, int32_t x0, int32_t x1, int32_t c) {
    for (int32_t x = x0; x < x1; ++x)
      patternPixelAt(pixelAt(*l.tile, x, y), *l.tile, currentPen(output), backgroundPen(output),
                     *byteAt(*l.pattern, x, y), c * (*byteAt(*l.clip, x, y) + 1));
  });
}

void zz_fillfill(int32_t y, int32_t count, const TVD_Span *spans, void *output) {
  gradientSpans(output, false, false, y, count, spans);
}

void zz_fillfillwithclip(int32_t y, int32_t count, const TVD_Span *spans, void *output) {
  gradientSpans(output, true, false, y, count, spans);
}

void zz_fillfillpattern(int32_t y, int32_t count, const TVD_Span *spans, void *output) {
  gradientSpans(output, false, true, y, count, spans);
}

void zz_fillfillpatternwithclip(int32_t y, int32_t count, const TVD_Span *spans, void *output) {
  gradientSpans(output, true, true, y, count, spans);
}

// The clip builders write the clip raster; the clip in force before lies in
// the pattern slot while a clip is built.
void zz_clip(int32_t y, int32_t count, const TVD_Span *spans, void *output) {
  eachRun(output, kClip, y, count, spans, [&](const Layers &l, int32_t x0, int32_t x1, int32_t c) {
    std::memset(byteAt(*l.clip, x0, y), ((c + 1) * currentPen(output).opacity[0]) >> 8, static_cast<size_t>(x1 - x0));
  });
}

void zz_clipwithclip(int32_t y, int32_t count, const TVD_Span *spans, void *output) {
  eachRun(output, kClip | kPattern, y, count, spans, [&](const Layers &l, int32_t x0, int32_t x1, int32_t c) {
    const int32_t g = ((c + 1) * currentPen(output).opacity[0]) >> 8;
    for (int32_t x = x0; x < x1; ++x)
      *byteAt(*l.clip, x, y) = static_cast<uint8_t>((g * (*byteAt(*l.pattern, x, y) + 1)) >> 8);
  });
}

void zz_fillclip(int32_t y, int32_t count, const TVD_Span *spans, void *output) {
  eachRun(output, kClip | kGradient, y, count, spans, [&](const Layers &l, int32_t x0, int32_t x1, int32_t c) {
    for (int32_t x = x0; x < x1; ++x)
      *byteAt(*l.clip, x, y) = static_cast<uint8_t>((c * (gradientPen(l, x, y).opacity[0] + 1)) >> 8);
  });
}

void zz_fillclipwithclip(int32_t y, int32_t count, const TVD_Span *spans, void *output) {
  eachRun(output, kClip | kGradient | kPattern, y, count, spans,
          [&](const Layers &l, int32_t x0, int32_t x1, int32_t c) {
            for (int32_t x = x0; x < x1; ++x) {
              const int32_t e = clipped(c, *byteAt(*l.pattern, x, y));
              *byteAt(*l.clip, x, y) = static_cast<uint8_t>((e * (gradientPen(l, x, y).opacity[0] + 1)) >> 8);
            }
          });
}

// Without anti-aliasing: a pixel at least half covered takes the pen as it stands.
void zz_flatfill(int32_t y, int32_t count, const TVD_Span *spans, void *flatfill) {
  const auto *f = static_cast<const TVD_FlatFill *>(flatfill);
  if (!f || !f->raster || !f->raster->data || !f->pen || !spans || y < 0 || y >= f->raster->height) return;
  for (const TVD_Span &span : std::span(spans, static_cast<size_t>(std::max(count, 0))))
    if (span.coverage >= 128 && span.length > 0)
      zz_quick_fill(f->raster, span.x, y, int32_t(span.x) + span.length - 1, y, f->pen);
}

// ============================================================ direct drawing

void zz_quick_fill(zz_raster *raster, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const zz_pen *pen) {
  if (!raster || !raster->data || !pen) return;
  if (x0 >= raster->width || y0 >= raster->height || x1 < 0 || y1 < 0) return;
  const Box b = clipBox({x0, y0, x1, y1}, raster->width, raster->height);
  if (!b.empty()) writeBox(*raster, b, *pen);
}

// Rows are walked only where the raster has them: the walkers cross the
// rows above it in one step, and nothing below it can show.
void zz_raster_quickbox(TVD_Output *, zz_raster *raster, int32_t *corners, const zz_pen *pen) {
  if (!corners) return;
  rotateToTop(corners);
  if (!raster || !raster->data || !pen) return;
  const PenRun ink(*raster, *pen);
  const Corner c[4] = {
      {corners[0], corners[1]}, {corners[2], corners[3]}, {corners[4], corners[5]}, {corners[6], corners[7]}};
  const int64_t top = c[0].y;
  const int64_t bottom = std::max({c[1].y, c[2].y, c[3].y});
  const int64_t first = std::max<int64_t>(top, 0), last = std::min<int64_t>(bottom, raster->height - 1);
  if (first > last) return;
  EdgeWalker left(c[0], c[3], c[2]), right(c[0], c[1], c[2]);
  left.rows(top, first - 1);
  right.rows(top, first - 1);
  RowRun run{left.x(), right.x(), first};
  for (int64_t y = first; y <= last; ++y) {
    if (left.x() != run.left || right.x() != run.right) {
      fillRun(*raster, run, y - 1, ink);
      run = {left.x(), right.x(), y};
    }
    left.rows(y, y);
    right.rows(y, y);
  }
  fillRun(*raster, run, last, ink);
}

// The squares are 64-bit integers: radii of printer-sized gradients pass
// what 32 bits square.
void zz_raster_quickellipse(TVD_Output *, zz_raster *raster, int32_t cx, int32_t cy, int32_t rx, int32_t ry,
                            const zz_pen *pen) {
  if (!raster || !pen || rx == 0 || ry == 0) return;
  const int64_t rx2 = int64_t(rx) * rx, ry2 = int64_t(ry) * ry;
  const double ratio = double(rx2) / double(ry2);
  const int64_t first = std::max<int64_t>(int64_t(cy) - ry, 0),
                last = std::min<int64_t>(int64_t(cy) + ry, raster->height - 1);
  for (int64_t y = first; y <= last; ++y) {
    const int64_t e = y - cy;
    // At the top and bottom rows rounding can leave the square a hair below 0.
    const double square = double(rx2) - double(e * e) * ratio;
    const int64_t h = square > 0 ? static_cast<int64_t>(std::floor(std::sqrt(square) + 0.5)) : 0;
    zz_quick_fill(raster, clamp32(cx - h), static_cast<int32_t>(y), clamp32(cx + h), static_cast<int32_t>(y), pen);
  }
}

// Nothing is drawn when the outline's path cannot be made.
void zz_raster_quickstroke(TVD_Output *output, zz_raster *raster, TVD_Path *path, int32_t weight, const zz_pen *pen) {
  if (!output || !raster || !path || !pen) return;
  TVD_Path *outline = zz_path_create(output->display);
  if (!outline) return;
  zz_path_simplestroke(output, path, outline, weight);
  TVD_FlatFill flat{output->app, raster, pen};
  zz_raster_renderpath(output, outline, 0, zz_flatfill, &flat);
  zz_path_free(outline);
}

void zz_raster_fillbox(TVD_Output *output, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const zz_pen *pen) {
  if (!output || !pen) return;
  const TileWriter w(*output);
  if (!w.usable()) return;
  const Box b =
      clipBox({std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)}, w.width(), w.height());
  if (b.empty()) return;
  // An opaque pen with no clip writes its value as it stands: the box goes
  // in as runs, which is most of filling a window's pasteboard and pages.
  if (!output->clipraster && isOpaque(w.tile(), *pen)) return writeBox(*output->tileraster, b, *pen);
  for (int64_t y = b.y0; y <= b.y1; ++y)
    for (int64_t x = b.x0; x <= b.x1; ++x) w.pen(static_cast<int32_t>(x), static_cast<int32_t>(y), *pen);
}

void zz_raster_strokebox(TVD_Output *output, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const zz_pen *pen) {
  const int32_t inner0 = clamp32(int64_t(x0) + 1), inner1 = clamp32(int64_t(x1) - 1);
  zz_raster_fillbox(output, inner0, y0, inner1, y0, pen);
  zz_raster_fillbox(output, inner0, y1, inner1, y1, pen);
  zz_raster_fillbox(output, x0, y0, x0, y1, pen);
  zz_raster_fillbox(output, x1, y0, x1, y1, pen);
}

void zz_raster_plotpixel(TVD_Output *output, int32_t x, int32_t y, const zz_pen *pen) {
  if (!output || !pen) return;
  const TileWriter w(*output);
  if (w.usable() && x >= 0 && y >= 0 && x < w.width() && y < w.height()) w.pen(x, y, *pen);
}

void zz_raster_glyphfill(TVD_Output *output, int32_t x, int32_t y, uint16_t width, uint16_t height, uint16_t rowbytes,
                         const uint8_t *coverage) {
  if (output && coverage && rowbytes >= width && !output->clipraster && output->tileraster &&
      output->tileraster->data && unclippedGlyph(*output, x, y, width, height, rowbytes, coverage))
    return;
  eachImagePixel(output, x, y, width, height, rowbytes, coverage, 1,
                 [&](const TileWriter &w, int32_t c, int32_t r, const uint8_t *m) {
                   glyphPixel(w.pixel(c, r), w.tile(), output->pen, (*m * w.clipWeight(c, r)) >> 8);
                 });
}

void zz_raster_iconfill(TVD_Output *output, int32_t x, int32_t y, uint16_t width, uint16_t height, uint16_t rowbytes,
                        const uint8_t *image) {
  if (!output || !output->tileraster || !takesColourImages(*output->tileraster)) return;
  eachImagePixel(output, x, y, width, height, rowbytes, image, 4,
                 [](const TileWriter &w, int32_t c, int32_t r, const uint8_t *px) {
                   colourPixel(w, c, r, {px[0], px[1], px[2]}, px[3]);
                 });
}

void zz_raster_templatefill(TVD_Output *output, int32_t x, int32_t y, uint16_t width, uint16_t height,
                            uint16_t rowbytes, const uint8_t *image, uint32_t color) {
  if (!output || !output->tileraster || !takesColourImages(*output->tileraster)) return;
  const auto red = static_cast<uint8_t>(color >> 16), green = static_cast<uint8_t>(color >> 8);
  const auto blue = static_cast<uint8_t>(color);
  const uint8_t colour[3] = {output->tileraster->kind == TVD_RASTER_RGB ? red : blue, green,
                             output->tileraster->kind == TVD_RASTER_RGB ? blue : red};
  eachImagePixel(
      output, x, y, width, height, rowbytes, image, 4,
      [&](const TileWriter &w, int32_t c, int32_t r, const uint8_t *px) { colourPixel(w, c, r, colour, px[3]); });
}
