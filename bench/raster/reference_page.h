// The reference page of painting: 4 by 4 inches at 300 dots per inch with a
// solid fill, linear, radial and shape gradients, a patterned fill, a dashed
// stroke with arrowheads, nested clips and a radial mask. The display
// library paints it through an output's fill, stroke and clip calls; cairo
// paints the same page with the gradients' bands as flat shapes, laid down
// as the library's raster outputs lay them, so that comparing the two tests
// the geometry rather than the gradient arithmetic. The display library's
// tests compare them; the raster benchmark times them.
#ifndef TALVENOR_BENCH_RASTER_REFERENCE_PAGE_H
#define TALVENOR_BENCH_RASTER_REFERENCE_PAGE_H

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "raster_scene.h"

namespace talvenor::bench {

constexpr double kReferenceDpi = 300;
constexpr int kReferenceSize = 1200;    // pixels across and down
constexpr COORD kCoordPerPixel = 6096;  // document units of a pixel at 300 dpi

// Ink amounts, 0 to 10,000.
struct Ink {
  uint16_t c, m, y, k;
};

struct ReferenceItem {
  enum Kind { kFill, kStroke, kClip, kMask, kEndClip } kind;
  Shape shape;  // pixels of the page
  uint16_t style = TVD_FILL_SOLID;
  Ink first{}, second{};
  int32_t angle = 0;                // linear gradients, thousandths of a degree
  double offsetX = 0, offsetY = 0;  // the centre of radial gradients, from the middle
  double size = 0;                  // shape gradients
  std::array<uint8_t, 8> pattern{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  StrokeStyle stroke{};
  std::array<uint16_t, 2> blends{};  // masks: radial, from the middle out
};

inline Shape rectangle(double x0, double y0, double x1, double y1) {
  return {Contour{x0, y0, {{false, 0, 0, 0, 0, x1, y0}, {false, 0, 0, 0, 0, x1, y1}, {false, 0, 0, 0, 0, x0, y1}}}};
}

// Four quarter arcs whose control points lie on whole pixels, so that both
// renderers are given the same curves.
inline Shape circle(double cx, double cy, double r) {
  const double h = std::round(r * 0.5522847498);
  return {Contour{cx + r,
                  cy,
                  {{true, cx + r, cy + h, cx + h, cy + r, cx, cy + r},
                   {true, cx - h, cy + r, cx - r, cy + h, cx - r, cy},
                   {true, cx - r, cy - h, cx - h, cy - r, cx, cy - r},
                   {true, cx + h, cy - r, cx + r, cy - h, cx + r, cy}}}};
}

// A polygon of `corners` points alternating between two radii, on whole pixels.
inline Shape star(double cx, double cy, double outer, double inner, int corners) {
  Contour c{};
  for (int i = 0; i < 2 * corners; ++i) {
    const double a = std::numbers::pi * i / corners - std::numbers::pi / 2, r = i % 2 ? inner : outer;
    const double x = std::round(cx + r * std::cos(a)), y = std::round(cy + r * std::sin(a));
    if (i == 0)
      c = {x, y, {}};
    else
      c.segments.push_back({false, 0, 0, 0, 0, x, y});
  }
  return {c};
}

// The pattern lies in the first strip of a raster printer's page: its cells
// start again at the top of every strip.
inline std::vector<ReferenceItem> referencePage() {
  constexpr Ink kBlack{0, 0, 0, 10000}, kWhite{0, 0, 0, 0};
  std::vector<ReferenceItem> page;
  ReferenceItem pattern{ReferenceItem::kFill, rectangle(60, 60, 540, 300)};
  pattern.first = {10000, 6000, 0, 0};
  pattern.pattern = {0xF0, 0xF0, 0xF0, 0xF0, 0x0F, 0x0F, 0x0F, 0x0F};
  page.push_back(pattern);
  ReferenceItem linear{ReferenceItem::kFill, star(900, 180, 260, 225, 3),
                       TVD_FILL_LINEAR,      {0, 10000, 10000, 0},
                       {0, 0, 10000, 0},     30000};
  page.push_back(linear);
  ReferenceItem radial{ReferenceItem::kFill, circle(300, 480, 150), TVD_FILL_RADIAL, kWhite, {10000, 8000, 0, 3000}};
  radial.offsetX = 40;
  radial.offsetY = -40;
  page.push_back(radial);
  ReferenceItem shape{ReferenceItem::kFill, star(900, 480, 170, 70, 5), TVD_FILL_SHAPE, {8000, 0, 10000, 0}, kWhite};
  shape.size = 40;
  page.push_back(shape);
  ReferenceItem solid{ReferenceItem::kFill, rectangle(60, 680, 540, 860)};
  solid.first = {0, 4000, 10000, 0};
  page.push_back(solid);
  ReferenceItem dashed{ReferenceItem::kStroke,
                       {Contour{660, 700, {{false, 0, 0, 0, 0, 1140, 700}, {false, 0, 0, 0, 0, 900, 860}}, true}}};
  dashed.first = kBlack;
  dashed.stroke = {TVD_CAP_BUTT, TVD_JOIN_MITER, 4, 11000, {12, 6}, 0, true};
  page.push_back(dashed);
  page.push_back({ReferenceItem::kClip, circle(300, 1020, 150)});
  page.push_back({ReferenceItem::kClip, rectangle(200, 900, 560, 1140)});
  ReferenceItem clipped{ReferenceItem::kFill, rectangle(0, 860, 600, 1200)};
  clipped.first = {0, 8000, 0, 0};
  page.push_back(clipped);
  page.push_back({ReferenceItem::kEndClip, {}});
  page.push_back({ReferenceItem::kEndClip, {}});
  ReferenceItem mask{ReferenceItem::kMask, rectangle(660, 900, 1140, 1140)};
  mask.blends = {10000, 0};
  page.push_back(mask);
  ReferenceItem masked{ReferenceItem::kFill, rectangle(660, 900, 1140, 1140)};
  masked.first = {10000, 0, 3000, 2000};
  page.push_back(masked);
  page.push_back({ReferenceItem::kEndClip, {}});
  return page;
}

// ------------------------------------------------------ the display library

inline COORD toCoord(double pixels) { return static_cast<COORD>(std::lround(pixels * kCoordPerPixel)); }

inline void traceOnOutput(TVD_Output *o, const Shape &shape) {
  TVD_Newpath(o);
  traceShape(
      shape, [&](double x, double y) { TVD_Moveto(o, toCoord(x), toCoord(y)); },
      [&](double x, double y) { TVD_Lineto(o, toCoord(x), toCoord(y)); },
      [&](double x1, double y1, double x2, double y2, double x3, double y3) {
        TVD_Curveto(o, toCoord(x1), toCoord(y1), toCoord(x2), toCoord(y2), toCoord(x3), toCoord(y3));
      },
      [&] { TVD_Closepath(o); });
}

inline void setInk(TVD_ColorAttr &colour, Ink ink) {
  colour.c = ink.c;
  colour.m = ink.m;
  colour.y = ink.y;
  colour.k = ink.k;
}

// The item's fill in the output's text paint, which TVD_Fill paints with.
inline void setFill(TVD_Output *o, const ReferenceItem &item) {
  TVD_FillAttr &f = o->gstate.textpaint.fill;
  f.style = item.style;
  f.ramp = TVD_RAMP_LINEAR;
  f.angle = item.angle;
  f.relative = 0;
  f.geometry[0] = toCoord(item.style == TVD_FILL_SHAPE ? item.size : item.offsetX);
  f.geometry[1] = toCoord(item.offsetY);
  setInk(f.colors[0], item.first);
  setInk(f.colors[1], item.second);
  std::copy(item.pattern.begin(), item.pattern.end(), f.pattern);
}

// The page on an output inside its tile and strip: what a page drawing does
// for every strip of a raster printer.
inline void paintReferencePage(TVD_Output *o) {
  for (const ReferenceItem &item : referencePage()) {
    traceOnOutput(o, item.shape);
    switch (item.kind) {
      case ReferenceItem::kFill:
        setFill(o, item);
        TVD_Fill(o);
        break;
      case ReferenceItem::kStroke: {
        TVD_StrokeAttr &s = o->gstate.textpaint.strokes[0];
        const TVD_StrokeAttr made = strokeAttrOf(item.stroke);
        s.weight = made.weight;
        s.cap = made.cap;
        s.join = made.join;
        s.miterlimit = made.miterlimit;
        s.style = made.style;
        s.dashlength = made.dashlength;
        std::copy(std::begin(made.dash), std::end(made.dash), s.dash);
        s.linestart = made.linestart;
        s.lineend = made.lineend;
        setInk(s.fill.colors[0], item.first);
        TVD_Stroke(o);
        break;
      }
      case ReferenceItem::kClip: TVD_Clip(o, 1); break;
      case ReferenceItem::kMask:
        o->mask.type = TVD_MASK_RADIAL;
        o->mask.ramp = TVD_RAMP_LINEAR;
        o->mask.blends[0] = item.blends[0];
        o->mask.blends[1] = item.blends[1];
        TVD_Clip(o, 1);
        o->mask.type = TVD_MASK_NONE;
        break;
      case ReferenceItem::kEndClip: TVD_Clip(o, 0); break;
    }
  }
}

// ------------------------------------------------------------------- cairo

struct Rgb {
  uint8_t r, g, b;
  bool operator==(const Rgb &) const = default;
};

// What the library's gradients are made of, worked out again in doubles
// from the same rules: the path's box, the steps over a distance and the
// colours or levels of the steps, runs of equal ones as one.
struct Box {
  double left, top, right, bottom;
};

inline Box boxOf(const Shape &shape) {
  Box b{1e300, 1e300, -1e300, -1e300};
  auto add = [&](double x, double y) {
    b.left = std::min(b.left, x);
    b.top = std::min(b.top, y);
    b.right = std::max(b.right, x);
    b.bottom = std::max(b.bottom, y);
  };
  for (const Contour &c : shape) {
    add(c.x, c.y);
    for (const Segment &s : c.segments) {
      if (s.curve) {
        add(s.x1, s.y1);
        add(s.x2, s.y2);
      }
      add(s.x3, s.y3);
    }
  }
  return {std::trunc(b.left), std::trunc(b.top), std::trunc(b.right), std::trunc(b.bottom)};
}

inline int stepsOver(double distance) { return distance < 32 ? 8 : distance >= 1024 ? 255 : int(distance / 4); }

inline double farthestCorner(const Box &b, double x, double y) {
  double d = 0;
  for (auto [cx, cy] : {std::pair{b.left, b.top}, {b.right, b.top}, {b.right, b.bottom}, {b.left, b.bottom}})
    d = std::max(d, std::trunc(std::hypot(cx - x, cy - y)));
  return d;
}

template <class Value, class Make>
std::vector<Value> steps(int n, Make make) {
  std::vector<Value> out;
  for (int i = 0; i <= n; ++i) {
    const Value v = make(1000 * i / n);
    if (out.empty() || !(out.back() == v)) out.push_back(v);
  }
  return out;
}

// How the rings of radial gradients and masks are drawn: as circles, as a
// cairo program draws them, or row by row with the rows and widths the
// library's ellipses have, to compare pixel by pixel.
enum class Discs { kCircles, kRows };

class CairoReference {
 public:
  // The output gives the pens of inks (its tile raster's RGB bytes) and the
  // library's shortening, arrowheads and dashes of strokes.
  CairoReference(cairo_t *cr, TVD_Output *o, Discs discs)
      : cr_(cr), o_(o), discs_(discs), scratch_(zz_path_create(o->display)) {}
  ~CairoReference() {
    zz_path_free(scratch_);
    for (cairo_surface_t *cells : patterns_)
      if (cells) cairo_surface_destroy(cells);
  }
  CairoReference(const CairoReference &) = delete;
  CairoReference &operator=(const CairoReference &) = delete;

  void paint() {
    cairo_save(cr_);
    std::vector<const ReferenceItem *> begun;  // the clips and masks in force, innermost last
    for (const ReferenceItem &item : page_) {
      switch (item.kind) {
        case ReferenceItem::kFill: fill(item); break;
        case ReferenceItem::kStroke: stroke(item); break;
        case ReferenceItem::kClip:
          cairo_save(cr_);
          addToCairo(item.shape, cr_);
          cairo_clip(cr_);
          begun.push_back(&item);
          break;
        case ReferenceItem::kMask:
          cairo_save(cr_);
          clipToBox(boxOf(item.shape));
          cairo_push_group(cr_);
          begun.push_back(&item);
          break;
        case ReferenceItem::kEndClip:
          if (begun.empty()) break;
          if (begun.back()->kind == ReferenceItem::kMask) {
            cairo_pop_group_to_source(cr_);
            radialMask(*begun.back());
          }
          cairo_restore(cr_);
          begun.pop_back();
          break;
      }
    }
    cairo_restore(cr_);
  }

 private:
  Rgb rgb(Ink ink) const {
    zz_pen pen{};
    get_pen_from_uems_cmyk(o_, ink.c, ink.m, ink.y, ink.k, 10000, &pen);
    return {pen.value[0], pen.value[1], pen.value[2]};
  }
  void source(Rgb c) { cairo_set_source_rgb(cr_, c.r / 255.0, c.g / 255.0, c.b / 255.0); }
  std::vector<Rgb> colours(const ReferenceItem &item, int n) const {
    auto mix = [](uint16_t a, uint16_t b, int w) { return static_cast<uint16_t>(a + (b - a) * w / 1000); };
    return steps<Rgb>(n, [&](int w) {
      return rgb({mix(item.first.c, item.second.c, w), mix(item.first.m, item.second.m, w),
                  mix(item.first.y, item.second.y, w), mix(item.first.k, item.second.k, w)});
    });
  }

  void fill(const ReferenceItem &item) {
    if (item.style == TVD_FILL_SOLID) {
      bool patterned = std::any_of(item.pattern.begin(), item.pattern.end(), [](uint8_t row) { return row != 0xFF; });
      patterned ? patternFill(item) : solidFill(item.shape, rgb(item.first));
      return;
    }
    // The bands are drawn without smoothing, as the gradient raster holds
    // them, and then filled into the path, whose edge is smoothed.
    cairo_save(cr_);
    clipToBox(boxOf(item.shape));
    cairo_push_group(cr_);
    cairo_save(cr_);
    cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);
    if (item.style == TVD_FILL_LINEAR) linearBands(item);
    if (item.style == TVD_FILL_RADIAL) radialBands(item);
    if (item.style == TVD_FILL_SHAPE) shapeBands(item);
    cairo_restore(cr_);
    cairo_pop_group_to_source(cr_);
    addToCairo(item.shape, cr_);
    cairo_fill(cr_);
    cairo_restore(cr_);
  }

  // Groups and masks as large as the box a pixel wider: what cairo makes
  // for them is the size of the clip.
  void clipToBox(const Box &b) {
    cairo_rectangle(cr_, b.left - 1, b.top - 1, b.right - b.left + 3, b.bottom - b.top + 3);
    cairo_clip(cr_);
  }

  void solidFill(const Shape &shape, Rgb c) {
    source(c);
    addToCairo(shape, cr_);
    cairo_fill(cr_);
  }

  // Cells of one point (a 72nd of an inch) from the raster's corner, the
  // first half a cell in, counted as the library's cell walk counts them:
  // pixel x is in the cell its walk reached after x steps of a point.
  static int cellAt(int pixel) {
    const int64_t size = int64_t(kReferenceDpi), start = size / 2;
    return static_cast<int>(std::max<int64_t>(0, (72 * (int64_t(pixel) - 1) + start - 1) / size) % 8);
  }

  // The pattern's cells over the page, made once for every painting of it.
  cairo_surface_t *cellsOf(const ReferenceItem &item) {
    cairo_surface_t *&cells = patterns_[size_t(&item - page_.data())];
    if (cells) return cells;
    const Rgb fg = rgb(item.first), bg{255, 255, 255};
    cells = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kReferenceSize, kReferenceSize);
    uint8_t *data = cairo_image_surface_get_data(cells);
    const int stride = cairo_image_surface_get_stride(cells);
    for (int y = 0; y < kReferenceSize; ++y)
      for (int x = 0; x < kReferenceSize; ++x) {
        const Rgb c = item.pattern[cellAt(y)] & (0x80 >> cellAt(x)) ? fg : bg;
        uint32_t px = 0xFF000000u | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
        std::memcpy(data + y * stride + 4 * x, &px, 4);
      }
    cairo_surface_mark_dirty(cells);
    return cells;
  }

  void patternFill(const ReferenceItem &item) {
    cairo_set_source_surface(cr_, cellsOf(item), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_NEAREST);
    addToCairo(item.shape, cr_);
    cairo_fill(cr_);
  }

  // Strips across the path's box turned into the gradient's direction, from
  // the side where the first colour lies: the turn in the library's 14-bit
  // sines and cosines, each strip's corners on whole pixels.
  void linearBands(const ReferenceItem &item) {
    int16_t sine = 0, cosine = 0;
    getanglesincos(item.angle, &sine, &cosine, 14);
    auto round14 = [](int64_t v) { return v >= 0 ? (v + 8192) >> 14 : -((8192 - v) >> 14); };
    auto turn = [&](int64_t x, int64_t y, int64_t s) {
      return std::pair{round14(cosine * x - s * y), round14(cosine * y + s * x)};
    };
    int64_t lowX = INT64_MAX, highX = INT64_MIN, lowY = INT64_MAX, highY = INT64_MIN;
    for (const Contour &contour : item.shape) {
      auto add = [&](double x, double y) {
        const auto [tx, ty] = turn(int64_t(x), int64_t(y), sine);
        lowX = std::min(lowX, tx), highX = std::max(highX, tx), lowY = std::min(lowY, ty), highY = std::max(highY, ty);
      };
      add(contour.x, contour.y);
      for (const Segment &seg : contour.segments) add(seg.x3, seg.y3);
    }
    const int64_t x0 = lowX - 1, x1 = highX + 1, y0 = lowY - 1, y1 = highY + 1;
    const auto [q0x, q0y] = turn(x0, y0, -sine);
    const auto [q1x, q1y] = turn(x1, y0, -sine);
    const auto [q3x, q3y] = turn(x0, y1, -sine);
    const std::vector<Rgb> bands = colours(item, stepsOver(double(x1 - x0 + 1)));
    const auto count = int64_t(bands.size());
    for (int64_t i = 0; i < count; ++i) {
      const int64_t ax = i * (q1x - q0x) / count, ay = i * (q1y - q0y) / count;
      const int64_t bx = (i + 1) * (q1x - q0x) / count, by = (i + 1) * (q1y - q0y) / count;
      source(bands[size_t(i)]);
      cairo_move_to(cr_, double(q0x + ax) + 0.5, double(q0y + ay) + 0.5);
      cairo_line_to(cr_, double(q0x + bx) + 0.5, double(q0y + by) + 0.5);
      cairo_line_to(cr_, double(q3x + bx) + 0.5, double(q3y + by) + 0.5);
      cairo_line_to(cr_, double(q3x + ax) + 0.5, double(q3y + ay) + 0.5);
      cairo_close_path(cr_);
      cairo_fill(cr_);
    }
  }

  // Discs from the farthest corner in, each in the step `use` is given for
  // it, the box first in the outermost one.
  template <class Use>
  void rings(const Box &box, double cx, double cy, double outer, double inner, int k, Use use) {
    use(k);
    cairo_rectangle(cr_, box.left, box.top, box.right - box.left + 1, box.bottom - box.top + 1);
    cairo_fill(cr_);
    for (int ring = k; ring >= 0; --ring) {
      const double r = inner + std::floor((outer - inner) * ring / k);
      if (r <= 0) continue;
      use(ring);
      disc(cx, cy, r);
      cairo_fill(cr_);
    }
  }

  // A disc around the pixel (cx, cy); in rows, each as wide as the circle
  // is at the row's middle, rounded.
  void disc(double cx, double cy, double r) {
    if (discs_ == Discs::kCircles) return cairo_arc(cr_, cx + 0.5, cy + 0.5, r + 0.5, 0, 2 * std::numbers::pi);
    for (double y = cy - r; y <= cy + r; ++y) {
      const double square = r * r - (y - cy) * (y - cy);
      const double h = square > 0 ? std::floor(std::sqrt(square) + 0.5) : 0;
      cairo_rectangle(cr_, cx - h, y, 2 * h + 1, 1);
    }
  }
  void radialBands(const ReferenceItem &item) {
    const Box b = boxOf(item.shape);
    const double cx = std::floor((b.left + b.right) / 2) + item.offsetX,
                 cy = std::floor((b.top + b.bottom) / 2) + item.offsetY;
    const double outer = farthestCorner(b, cx, cy);
    const std::vector<Rgb> bands = colours(item, stepsOver(outer));
    rings(b, cx, cy, outer, 0, int(bands.size()) - 1, [&](int ring) { source(bands[ring]); });
  }

  // The box in the first colour, then the path stroked ever thinner in the
  // later ones, without joins that spike.
  void shapeBands(const ReferenceItem &item) {
    const Box b = boxOf(item.shape);
    const double cx = std::floor((b.left + b.right) / 2), cy = std::floor((b.top + b.bottom) / 2);
    const double outer = farthestCorner(b, cx, cy), inner = std::max(0.0, outer - item.size);
    const std::vector<Rgb> bands = colours(item, stepsOver(outer - inner));
    const int k = int(bands.size()) - 1;
    source(bands[0]);
    cairo_rectangle(cr_, b.left, b.top, b.right - b.left + 1, b.bottom - b.top + 1);
    cairo_fill(cr_);
    cairo_set_line_cap(cr_, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr_, CAIRO_LINE_JOIN_MITER);
    cairo_set_miter_limit(cr_, 1 / std::sin(10000 * std::numbers::pi / 360000.0));
    const auto size = float(toCoord(item.size));
    for (int i = 1; i <= k; ++i) {
      const auto width = std::trunc(float(k + 1 - i) * 2.0f * size / float(k + 1));
      if (width == 0) continue;
      source(bands[i]);
      cairo_set_line_width(cr_, std::max(0.5, double(width) / kCoordPerPixel));
      addToCairo(item.shape, cr_);
      cairo_stroke(cr_);
    }
  }

  void stroke(const ReferenceItem &item) {
    source(rgb(item.first));
    strokeLikeTalvenor(cairoStrokeOf(o_, scratch_, item.shape, item.stroke), item.stroke, kReferenceDpi, cr_);
  }

  // The group drawn since the mask began, through levels from the first
  // blend amount in the middle to the second at the farthest corner, inside
  // the mask's path.
  void radialMask(const ReferenceItem &item) {
    const Box b = boxOf(item.shape);
    cairo_surface_t *levels =
        cairo_image_surface_create(CAIRO_FORMAT_A8, int(b.right - b.left) + 3, int(b.bottom - b.top) + 3);
    cairo_surface_set_device_offset(levels, 1 - b.left, 1 - b.top);
    cairo_t *m = cairo_create(levels);
    addToCairo(item.shape, m);
    cairo_clip(m);
    cairo_set_antialias(m, CAIRO_ANTIALIAS_NONE);
    const double cx = std::floor((b.left + b.right) / 2), cy = std::floor((b.top + b.bottom) / 2);
    const double outer = farthestCorner(b, cx, cy);
    const int level0 = item.blends[0] * 255 / 10000, level1 = item.blends[1] * 255 / 10000;
    const std::vector<int> values =
        steps<int>(stepsOver(outer), [&](int w) { return level1 + w * (level0 - level1) / 1000; });
    const int k = int(values.size()) - 1;
    // Each ring replaces the level under it, as the rings' pens do.
    cairo_set_operator(m, CAIRO_OPERATOR_SOURCE);
    std::swap(cr_, m);
    rings(b, cx, cy, outer, 0, k, [&](int ring) { cairo_set_source_rgba(cr_, 0, 0, 0, values[k - ring] / 255.0); });
    std::swap(cr_, m);
    cairo_destroy(m);
    cairo_surface_flush(levels);
    cairo_mask_surface(cr_, levels, 0, 0);
    cairo_surface_destroy(levels);
  }

  cairo_t *cr_;
  TVD_Output *o_;
  Discs discs_;
  TVD_Path *scratch_;
  const std::vector<ReferenceItem> page_ = referencePage();
  std::vector<cairo_surface_t *> patterns_ = std::vector<cairo_surface_t *>(page_.size());
};

// How two RGB pages differ, pixel by pixel: a pixel is inked where either is
// not white, and differs by its largest channel difference.
inline CoverageDifference compareRGB(const uint8_t *a, int strideA, int bytesA, const uint8_t *b, int strideB,
                                     int bytesB, const int (&channelsB)[3], int width, int height) {
  return compareBy(width, height, [&](int x, int y) {
    const uint8_t *pa = a + y * strideA + x * bytesA, *pb = b + y * strideB + x * bytesB;
    int diff = 0;
    bool inked = false;
    for (int c = 0; c < 3; ++c) {
      diff = std::max(diff, std::abs(int(pa[c]) - int(pb[channelsB[c]])));
      inked = inked || pa[c] != 255 || pb[channelsB[c]] != 255;
    }
    return inked ? diff : -1;
  });
}

}  // namespace talvenor::bench

#endif
