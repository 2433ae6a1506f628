// Seeded pages of shapes that the rasteriser and cairo both draw, filled or
// stroked: the raster benchmark times them, and the display library's tests
// compare the coverage of the two.
#ifndef TALVENOR_BENCH_RASTER_SCENE_H
#define TALVENOR_BENCH_RASTER_SCENE_H

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <random>
#include <vector>

#include "TalvenorDisp.h"

namespace talvenor::bench {

// A straight segment ends at (x3, y3); a curve has (x1, y1), (x2, y2) as
// its control points.
struct Segment {
  bool curve;
  double x1, y1, x2, y2, x3, y3;
};

struct Contour {
  double x, y;
  std::vector<Segment> segments;
  bool open = false;  // left open: stroked polylines
};

using Shape = std::vector<Contour>;

// Where and how large a page's shapes are, in pixels.
struct PageSize {
  double width, height, dpi;
};

class SceneRandom {
 public:
  explicit SceneRandom(uint32_t seed) : engine_(seed) {}
  double between(double low, double high) { return std::uniform_real_distribution<double>(low, high)(engine_); }
  int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(engine_); }

 private:
  std::mt19937 engine_;
};

// Closed polygons of ten vertices around a centre, at angles in order and
// radii of a third to the whole of 0.1 to 0.5 inch: simple outlines, some
// with deep notches.
inline std::vector<Shape> seededPolygons(uint32_t seed, int count, PageSize page) {
  SceneRandom random(seed);
  std::vector<Shape> shapes;
  for (int i = 0; i < count; ++i) {
    const double radius = random.between(0.1, 0.5) * page.dpi;
    const double cx = random.between(0.0, page.width), cy = random.between(0.0, page.height);
    double angles[10];
    for (double &a : angles) a = random.between(0.0, 2 * std::numbers::pi);
    std::sort(std::begin(angles), std::end(angles));
    Contour c{};
    for (int v = 0; v < 10; ++v) {
      const double r = radius * random.between(0.33, 1.0);
      const double x = cx + r * std::cos(angles[v]), y = cy + r * std::sin(angles[v]);
      if (v == 0)
        c = {x, y, {}};
      else
        c.segments.push_back({false, 0, 0, 0, 0, x, y});
    }
    shapes.push_back({c});
  }
  return shapes;
}

// Star polygons {n/2} of five to nine points whose edges bow in or out as
// cubic curves: self-crossing curved outlines.
inline std::vector<Shape> seededStars(uint32_t seed, int count, PageSize page) {
  SceneRandom random(seed);
  std::vector<Shape> shapes;
  for (int i = 0; i < count; ++i) {
    const double radius = random.between(0.15, 0.6) * page.dpi;
    const double cx = random.between(0.0, page.width), cy = random.between(0.0, page.height);
    const double turn = random.between(0.0, 2 * std::numbers::pi);
    const int points = random.between(5, 9);
    auto vertex = [&](int k) {
      const double a = turn + 2 * std::numbers::pi * (k * 2 % points) / points;
      return std::pair{cx + radius * std::cos(a), cy + radius * std::sin(a)};
    };
    auto [x0, y0] = vertex(0);
    Contour c{x0, y0, {}};
    for (int k = 1; k <= points; ++k) {
      auto [ax, ay] = vertex(k - 1);
      auto [bx, by] = vertex(k);
      const double bow = random.between(-0.12, 0.12);
      const double nx = (by - ay) * bow, ny = (ax - bx) * bow;
      c.segments.push_back({true, ax + (bx - ax) / 3 + nx, ay + (by - ay) / 3 + ny, ax + (bx - ax) * 2 / 3 + nx,
                            ay + (by - ay) * 2 / 3 + ny, bx, by});
    }
    shapes.push_back({c});
  }
  return shapes;
}

// Open polylines of three to eight vertices, each step 0.05 to 0.4 inch
// long in any direction: lines that turn every way, sharply or not.
inline std::vector<Shape> seededPolylines(uint32_t seed, int count, PageSize page) {
  SceneRandom random(seed);
  std::vector<Shape> shapes;
  for (int i = 0; i < count; ++i) {
    Contour c{random.between(0.0, page.width), random.between(0.0, page.height), {}, true};
    double x = c.x, y = c.y;
    const int vertices = random.between(3, 8);
    for (int v = 1; v < vertices; ++v) {
      const double a = random.between(0.0, 2 * std::numbers::pi), step = random.between(0.05, 0.4) * page.dpi;
      x += step * std::cos(a);
      y += step * std::sin(a);
      c.segments.push_back({false, 0, 0, 0, 0, x, y});
    }
    shapes.push_back({c});
  }
  return shapes;
}

// How a polyline is stroked: width in points, miter limit in thousandths
// of a degree, dashes in points (a dash first) or none, arrowheads at both
// ends or none.
struct StrokeStyle {
  uint16_t cap, join;
  double points;
  int32_t miterLimit;
  std::vector<double> dashes;
  double phase = 0;
  bool arrows = false;
};

// A width of 0.25 to 10 points and a miter limit of 2 to 90 degrees.
inline StrokeStyle seededStyle(uint32_t seed, uint16_t cap, uint16_t join) {
  SceneRandom random(seed);
  return {cap, join, random.between(0.25, 10.0), random.between(2000, 90000), {}};
}

constexpr double kCoordPerPoint = 25400;

inline TVD_StrokeAttr strokeAttrOf(const StrokeStyle &style) {
  TVD_StrokeAttr s{};
  s.weight = static_cast<int32_t>(std::lround(style.points * kCoordPerPoint));
  s.miterlimit = style.miterLimit;
  s.cap = style.cap;
  s.join = style.join;
  s.style = TVD_STROKE_SOLID;
  s.linestart = s.lineend = style.arrows ? TVD_LINEEND_ARROW : TVD_LINEEND_NONE;
  if (!style.dashes.empty()) {
    s.style = TVD_STROKE_DASHES;
    uint8_t *at = s.dash;
    at += TV_MakeVNUM(at, static_cast<uint32_t>(std::lround(style.phase * kCoordPerPoint)));
    at += TV_MakeVNUM(at, static_cast<uint32_t>(style.dashes.size()));
    for (double d : style.dashes) at += TV_MakeVNUM(at, static_cast<uint32_t>(std::lround(d * kCoordPerPoint)));
    s.dashlength = static_cast<int32_t>(at - s.dash);
  }
  return s;
}

// The stroke's width in pixels as the stroker takes it: never below half a pixel.
inline double deviceWidth(const StrokeStyle &style, double dpi) {
  return std::max(0.5, dpi * std::lround(style.points * kCoordPerPoint) / 1828800.0);
}

// Hands a shape's contours to a drawing interface: move, line, curve, close.
template <class Move, class Line, class Curve, class Close>
void traceShape(const Shape &shape, Move move, Line line, Curve curve, Close close) {
  for (const Contour &c : shape) {
    move(c.x, c.y);
    for (const Segment &s : c.segments) {
      if (s.curve)
        curve(s.x1, s.y1, s.x2, s.y2, s.x3, s.y3);
      else
        line(s.x3, s.y3);
    }
    if (!c.open) close();
  }
}

inline void addToPath(const Shape &shape, TVD_Path *path) {
  traceShape(
      shape, [&](double x, double y) { zz_path_moveto(path, x, y); },
      [&](double x, double y) { zz_path_lineto(path, x, y); }, [&](auto... xy) { zz_path_curveto(path, xy...); },
      [&] { zz_path_close(path); });
}

inline void addToCairo(const Shape &shape, cairo_t *cr) {
  traceShape(
      shape, [&](double x, double y) { cairo_move_to(cr, x, y); }, [&](double x, double y) { cairo_line_to(cr, x, y); },
      [&](auto... xy) { cairo_curve_to(cr, xy...); }, [&] { cairo_close_path(cr); });
}

// cairo's stroke of a shape in the style given, with dashes as the dash
// record gives them in device units (none without one).
inline void strokeWithCairo(const Shape &shape, const StrokeStyle &style, double dpi, const TVD_DashRecord *dash,
                            cairo_t *cr) {
  static constexpr cairo_line_cap_t caps[] = {CAIRO_LINE_CAP_BUTT, CAIRO_LINE_CAP_ROUND, CAIRO_LINE_CAP_SQUARE};
  static constexpr cairo_line_join_t joins[] = {CAIRO_LINE_JOIN_MITER, CAIRO_LINE_JOIN_ROUND, CAIRO_LINE_JOIN_BEVEL};
  cairo_set_line_width(cr, deviceWidth(style, dpi));
  cairo_set_line_cap(cr, caps[(style.cap - 1) % 3]);
  cairo_set_line_join(cr, joins[(style.join - 1) % 3]);
  // The ratio of miter length to line width at the smallest angle mitered.
  cairo_set_miter_limit(cr, 1 / std::sin(style.miterLimit * std::numbers::pi / 360000.0));
  if (dash && dash->count) {
    const std::vector<double> lengths(dash->lengths, dash->lengths + dash->count);
    cairo_set_dash(cr, lengths.data(), int(lengths.size()), dash->phase);
  } else {
    cairo_set_dash(cr, nullptr, 0, 0);
  }
  addToCairo(shape, cr);
  cairo_stroke(cr);
}

// What cairo is given for a stroke this system draws: the path as this
// system shortens it under its arrowheads, the arrowheads as polygons and
// the dashes in device units.
struct CairoStroke {
  Shape body;
  std::vector<Shape> heads;
  TVD_DashRecord dash{};
};

// An open polyline read back from a path of movetos and linetos.
inline Contour polylineOf(TVD_Path *path) {
  Contour c{0, 0, {}, true};
  const auto *data = static_cast<const uint8_t *>(path->elements->data);
  for (uint32_t at = 0; at + TVD_PATH_POINTSIZE <= path->length; at += TVD_PATH_POINTSIZE) {
    double xy[2];
    std::memcpy(xy, data + at + 4, sizeof xy);
    if (at == 0) {
      c.x = xy[0];
      c.y = xy[1];
    } else {
      c.segments.push_back({false, 0, 0, 0, 0, xy[0], xy[1]});
    }
  }
  return c;
}

// The arrowhead at (x, y) of a line of `width` pixels coming from (fromX, fromY).
inline Shape arrowheadAt(apphandle app, double x, double y, double fromX, double fromY, double width) {
  const double length = std::hypot(x - fromX, y - fromY);
  const double fx = (x - fromX) / length, fy = (y - fromY) / length;
  TVD_PointList list{};
  list.points = TV_MHAlloc(app, 0, 0);
  const auto w = float(width);
  arrow1capline(&list, x, y, double(w) * fy, -double(w) * fx, w, 0.25f);
  const auto *xy = static_cast<const double *>(list.points->data);
  Contour c{xy[0], xy[1], {}};
  for (uint32_t i = 1; i < list.count; ++i) c.segments.push_back({false, 0, 0, 0, 0, xy[2 * i], xy[2 * i + 1]});
  TV_MHFree(list.points);
  return {c};
}

// The stroke of a polyline (one open contour) on the output, `scratch` a
// path to work in.
inline CairoStroke cairoStrokeOf(TVD_Output *output, TVD_Path *scratch, const Shape &shape, const StrokeStyle &style) {
  TVD_StrokeAttr stroke = strokeAttrOf(style);
  CairoStroke out;
  build_dash(output, &stroke, &out.dash);
  zz_path_new(scratch);
  addToPath(shape, scratch);
  if (!style.arrows) {
    out.body = shape;
    return out;
  }
  zz_path_shorten_for_arrow(output, scratch, &stroke);
  out.body = {polylineOf(scratch)};
  const Contour &line = out.body.front();
  const Segment &last = line.segments.back();
  const double lastX = line.segments.size() > 1 ? line.segments[line.segments.size() - 2].x3 : line.x;
  const double lastY = line.segments.size() > 1 ? line.segments[line.segments.size() - 2].y3 : line.y;
  const double width = deviceWidth(style, output->xresolution);
  out.heads.push_back(
      arrowheadAt(output->app, line.x, line.y, line.segments.front().x3, line.segments.front().y3, width));
  out.heads.push_back(arrowheadAt(output->app, last.x3, last.y3, lastX, lastY, width));
  return out;
}

// A stroke drawn by cairo as this system draws it.
inline void strokeLikeTalvenor(const CairoStroke &stroke, const StrokeStyle &style, double dpi, cairo_t *cr) {
  strokeWithCairo(stroke.body, style, dpi, &stroke.dash, cr);
  for (const Shape &head : stroke.heads) {
    addToCairo(head, cr);
    cairo_fill(cr);
  }
}

// How two coverage images of one page differ. A pixel is inked when either
// image covers it.
struct CoverageDifference {
  int largest = 0;
  double meanPerInked = 0;
  double shareOver32 = 0;
  int64_t inked = 0;
};

// The difference of two pages from the difference of each pixel: `pixel`
// answers, for (x, y), -1 for a pixel neither inks, else how far apart the
// two are there.
template <class Pixel>
CoverageDifference compareBy(int width, int height, Pixel pixel) {
  CoverageDifference d;
  int64_t sum = 0, over32 = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const int diff = pixel(x, y);
      if (diff < 0) continue;
      ++d.inked;
      sum += diff;
      over32 += diff > 32;
      d.largest = std::max(d.largest, diff);
    }
  if (d.inked) {
    d.meanPerInked = double(sum) / double(d.inked);
    d.shareOver32 = double(over32) / double(d.inked);
  }
  return d;
}

inline CoverageDifference compareCoverage(const uint8_t *a, int strideA, const uint8_t *b, int strideB, int width,
                                          int height) {
  return compareBy(width, height, [&](int x, int y) {
    const int pa = a[y * strideA + x], pb = b[y * strideB + x];
    return !pa && !pb ? -1 : std::abs(pa - pb);
  });
}

}  // namespace talvenor::bench

#endif
