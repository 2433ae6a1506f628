// Strokes on raster outputs. A stroked path becomes an outline path of
// straight segments that the rasteriser fills with the non-zero rule: the
// path is flattened subpath by subpath into point lists, each list is
// offset by half the line width on both sides with joins at its vertices
// and caps at its ends, the line-end shapes (arrowheads and the like) are
// written before the body, and dashed strokes are cut into their dashes
// first. The shortening of a path under its line-end shapes lives here too.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <new>
#include <numbers>
#include <span>
#include <vector>

#include "TalvenorDisp.h"
#include "disp_internal.h"

namespace {

using talvenor::disp::dot;
using talvenor::disp::elementSize;
using talvenor::disp::kMaxFlattenDepth;
using talvenor::disp::Locked;
using talvenor::disp::Point;
using talvenor::disp::pointAt;
using talvenor::disp::resetBox;
using talvenor::disp::typeAt;
using talvenor::disp::writeAt;

constexpr double kPi = std::numbers::pi;
constexpr double kCoordPerInch = TVD_COORD_PER_INCH;
constexpr double kScaleOne = TVD_SCALE_ONE;
// Curves, arcs and round caps keep a quarter of a device unit to their chords.
constexpr float kTolerance = 0.25f;
// Consecutive points closer than 10^-6 device units are one (squared).
constexpr double kSamePoint = 1e-12;
// The step of arcs and round caps: the angle whose chord on a circle of
// radius r stays within 0.25 of it is 2 * sqrt(2) * sqrt(0.25 / r).
constexpr double kArcStep = 2.8284271247461903;
constexpr size_t kPointBytes = 2 * sizeof(double);
// A point list's memory grows by at least this many points at a time.
constexpr uint32_t kListGrowth = 32;

bool isFinite(Point p) { return std::isfinite(p.x) && std::isfinite(p.y); }
bool distinct(Point a, Point b) { return dot(b - a, b - a) > kSamePoint; }
double lengthOf(Point v) { return std::sqrt(dot(v, v)); }

// Visits the elements of a path in order with their byte offsets, types
// that never occur in a path as their bare type word.
template <class Visit>
void eachElement(const uint8_t *data, uint32_t length, Visit visit) {
  for (uint32_t at = 0; at + sizeof(uint16_t) <= length;) {
    const uint16_t type = typeAt(data + at);
    const uint32_t size = std::max<uint32_t>(elementSize(type), TVD_PATH_CLOSESIZE);
    if (size > length - at) break;
    visit(type, at);
    at += size;
  }
}

// The points of the element at `at`.
const uint8_t *pointsAt(const uint8_t *data, uint32_t at) { return data + at + 2 * sizeof(uint16_t); }

// ============================================================ point lists

// The list's points; valid until the next append.
const Point *pointsOf(const TVD_PointList &list) {
  return list.points ? static_cast<const Point *>(list.points->data) : nullptr;
}

// Long outlines would otherwise move their memory at every point: it grows
// by half again, and the count says how much of it is in use. A point that
// is not a number, or infinite, is left out: it has no place in an outline.
bool appendPoint(TVD_PointList &list, Point p) {
  if (!isFinite(p)) return true;
  if (!list.points) return false;
  const size_t used = size_t(list.count) * kPointBytes;
  if (used + kPointBytes > list.points->size) {
    const size_t room = std::max<size_t>(list.count / 2, kListGrowth) * kPointBytes;
    if (!TV_MHRealloc(list.points, used + room)) return false;
  }
  talvenor::disp::widenBox(list, p);
  writeAt(static_cast<uint8_t *>(list.points->data) + used, p);
  ++list.count;
  return true;
}

// The memory is kept for the next subpath.
void emptyList(TVD_PointList &list) {
  list.closed = 0;
  list.count = 0;
  resetBox(list);
}

// A point list of the caller's scope; `made` is false when memory ran out.
class PointList {
 public:
  explicit PointList(apphandle app) : list_{} {
    resetBox(list_);
    list_.points = TV_MHAlloc(app, 0, 0);
  }
  ~PointList() { TV_MHFree(list_.points); }
  PointList(const PointList &) = delete;
  PointList &operator=(const PointList &) = delete;
  bool made() const { return list_.points != nullptr; }
  TVD_PointList &get() { return list_; }
  std::span<const Point> points() const { return {pointsOf(list_), list_.count}; }

 private:
  TVD_PointList list_;
};

// Halves the cubic until its pieces are flat and appends the end of each
// piece; the start point is the caller's. A curve that cannot be appended
// whole is cut short.
bool addCurve(TVD_PointList &list, Point p0, Point p1, Point p2, Point p3, double tolerance2, int depth) {
  for (;; ++depth) {
    if (depth >= kMaxFlattenDepth || talvenor::disp::isFlatCubic(p0, p1, p2, p3, tolerance2))
      return appendPoint(list, p3);
    const Point m = 0.125 * (p0 + 3 * p1 + 3 * p2 + p3);
    if (!addCurve(list, p0, 0.5 * (p0 + p1), 0.25 * (p0 + 2 * p1 + p2), m, tolerance2, depth + 1)) return false;
    const Point q1 = 0.25 * (p1 + 2 * p2 + p3), q2 = 0.5 * (p2 + p3);
    p0 = m;
    p1 = q1;
    p2 = q2;
  }
}

int32_t zz_pointlist_addcurve(TVD_PointList *list, double x0, double y0, double x1, double y1, double x2, double y2,
                              double x3, double y3, float tolerance) {
  if (!list) return 0;
  const float tolerance2 = tolerance * tolerance;
  return addCurve(*list, {x0, y0}, {x1, y1}, {x2, y2}, {x3, y3}, tolerance2, 0) ? 1 : 0;
}

// The arc around the centre from centre + v1 to centre + v2 with radius
// |r|, through decreasing angles for r > 0 and increasing ones otherwise.
int32_t zz_pointlist_addarc(TVD_PointList *list, double cx, double cy, double v1x, double v1y, double v2x, double v2y,
                            double r) {
  const double radius = std::fabs(r);
  const double step = kArcStep * std::sqrt(0.25 / radius);
  double a1 = TVD_atan2(v1y, v1x), a2 = TVD_atan2(v2y, v2x), sweep;
  if (r > 0) {
    if (a2 > a1) a1 += 2 * kPi;
    sweep = a1 - a2;
  } else {
    if (a1 > a2) a2 += 2 * kPi;
    sweep = a2 - a1;
  }
  const double n = std::ceil(sweep / step);
  if (!appendPoint(*list, {cx + v1x, cy + v1y})) return 0;
  for (int64_t k = 1; k < n; ++k) {
    const double phi = a1 + double(k) * (a2 - a1) / n;
    if (!appendPoint(*list, {cx + radius * std::cos(phi), cy + radius * std::sin(phi)})) return 0;
  }
  return appendPoint(*list, {cx + v2x, cy + v2y}) ? 1 : 0;
}

// ===================================================== widths and the walk

// The stroke's width in device units at the output's x resolution and the
// scale given: unbounded below, as the shortening takes it.
double deviceWidth(const TVD_Output &output, int32_t weight, int32_t scale) {
  const double resolution = static_cast<uint32_t>(output.xresolution);
  return resolution * weight / kCoordPerInch * scale / kScaleOne;
}

// What the stroker draws with: no line is thinner than half a device unit.
struct Widths {
  float w, h, m;
};

Widths widthsOf(const TVD_Output &output, const TVD_StrokeAttr &stroke) {
  const double wide = deviceWidth(output, stroke.weight, output.scalex);
  const float w = wide < 0.5 ? 0.5f : static_cast<float>(wide);
  // The miter ratio: miter length over half width at the smallest angle
  // that still gets a miter (thousandths of a degree).
  const float m = static_cast<float>(1.0 / std::sin(stroke.miterlimit * kPi / 360000.0));
  return {w, w * 0.5f, m};
}

// Flattens the path into the list one subpath at a time and hands each to
// `each`. Points before the first moveto make a subpath of their own, so
// that they are not joined to the first moveto by a line nobody drew.
template <class Each>
void eachSubpath(const TVD_Path &path, TVD_PointList &list, Each each) {
  if (!path.elements) return;
  Locked memory(path.elements);
  const uint8_t *data = memory.data();
  Point current{0, 0};
  bool begun = false;
  eachElement(data, path.length, [&](uint16_t type, uint32_t at) {
    const uint8_t *points = pointsAt(data, at);
    switch (type) {
      case TVD_PATH_MOVETO:
        if (begun) {
          each(list);
          emptyList(list);
        }
        current = pointAt(points);
        appendPoint(list, current);
        begun = true;
        break;
      case TVD_PATH_LINETO:
        current = pointAt(points);
        appendPoint(list, current);
        begun = true;
        break;
      case TVD_PATH_CURVETO: {
        const Point end = pointAt(points + 4 * sizeof(double));
        addCurve(list, current, pointAt(points), pointAt(points + 2 * sizeof(double)), end, kTolerance * kTolerance, 0);
        current = end;
        begun = true;
        break;
      }
      case TVD_PATH_CLOSEPATH:
        if (list.count > 0 && appendPoint(list, pointsOf(list)[0])) list.closed = 1;
        break;
    }
  });
  if (begun) each(list);
}

// ================================================================ outlines

// A contour being written into the outline: moveto its first point, lineto
// the others. Writing stops at the first append that fails.
class Contour {
 public:
  explicit Contour(TVD_Path *outline) : outline_(outline) {}
  bool add(Point p) {
    if (!ok_) return false;
    ok_ = started_ ? zz_path_lineto(outline_, p.x, p.y) != 0 : zz_path_moveto(outline_, p.x, p.y) != 0;
    if (!started_) first_ = p;
    started_ = true;
    return ok_;
  }
  bool add(std::span<const Point> points) {
    for (Point p : points) add(p);
    return ok_;
  }
  bool addBackwards(std::span<const Point> points) {
    for (size_t i = points.size(); i-- > 0;) add(points[i]);
    return ok_;
  }
  // Back to the first point, when there was one.
  bool close() { return !started_ || add(first_); }

 private:
  TVD_Path *outline_;
  Point first_{};
  bool started_ = false, ok_ = true;
};

// The points around the vertex P[j] between P[i] and P[k]: side A takes the
// points left of the path (minus the segments' offsets), side B those on its
// right. The outer side of a turn takes the join, the inner side the point
// where the two offset lines meet when it lies within both segments.
int32_t render_seg(TVD_PointList *sideA, TVD_PointList *sideB, float h, float m, const Point *p, uint32_t i, uint32_t j,
                   uint32_t k, uint16_t join) {
  TVD_PointList &a = *sideA, &b = *sideB;
  const Point at = p[j], d1 = at - p[i], d2 = p[k] - at;
  const Point o1 = (h / lengthOf(d1)) * Point{d1.y, -d1.x};
  const Point o2 = (h / lengthOf(d2)) * Point{d2.y, -d2.x};
  const Point mid = 0.5 * (o1 + o2);
  const double mm = dot(mid, mid);
  const double hh = h * h;
  const Point q = (hh / mm) * mid;
  const double x = d1.y * d2.x - d1.x * d2.y;
  // A miter longer than the limit allows is bevelled; so is a turn back on
  // the same line, which has no miter at all.
  if (join == TVD_JOIN_MITER && !(double(m) * m * mm >= hh)) join = TVD_JOIN_BEVEL;
  if (x * x < kSamePoint && dot(d1, d2) >= 0) return appendPoint(a, at - o1) && appendPoint(b, at + o1);
  // The side whose offsets are subtracted (A) is outer when x > 0.
  const double sign = x > 0 ? -1.0 : 1.0;
  TVD_PointList &outer = x > 0 ? a : b, &inner = x > 0 ? b : a;
  const Point s1 = sign * o1, s2 = sign * o2, sq = sign * q;
  bool ok = dot(d1 - sq, d1) > 0 && dot(d2 + sq, d2) > 0
                ? appendPoint(inner, at - sq)
                : appendPoint(inner, at - s1) && appendPoint(inner, at) && appendPoint(inner, at - s2);
  if (!ok) return 0;
  switch (join) {
    case TVD_JOIN_MITER: return appendPoint(outer, at + sq);
    case TVD_JOIN_ROUND: return zz_pointlist_addarc(&outer, at.x, at.y, s1.x, s1.y, s2.x, s2.y, -sign * h);
    case TVD_JOIN_BEVEL: return appendPoint(outer, at + s1) && appendPoint(outer, at + s2);
    default: return 1;
  }
}

// The cap at P[j], whose neighbour on the line is P[i]; `end` for the end of
// a line, whose left edge point goes first, else its start.
int32_t render_cap(TVD_PointList *list, const Point *p, float h, uint32_t i, uint32_t j, int16_t end,
                   const TVD_StrokeAttr *stroke) {
  const Point e = p[j];
  Point d = e - p[i];
  if (d.x == 0 && d.y == 0) d = {end ? 10000.0 : -10000.0, 0};
  const Point u = (h / lengthOf(d)) * d, v{-u.y, u.x};
  switch (stroke->cap) {
    case TVD_CAP_BUTT: return appendPoint(*list, e + v) && appendPoint(*list, e - v);
    case TVD_CAP_SQUARE: return appendPoint(*list, e + v + u) && appendPoint(*list, e - v + u);
    case TVD_CAP_ROUND: {
      const float ratio = 0.25f / h;
      const double n = std::ceil(kPi / (kArcStep * std::sqrt(double(ratio))));
      if (!appendPoint(*list, e + v)) return 0;
      for (int64_t k = 1; k < n; ++k) {
        const float theta = static_cast<float>(double(k) * kPi / n);
        const float c = static_cast<float>(std::cos(double(theta))), s = static_cast<float>(std::sin(double(theta)));
        if (!appendPoint(*list, e + double(c) * v + double(s) * u)) return 0;
      }
      return appendPoint(*list, e - v);
    }
    default: return 1;
  }
}

// Side lists that live for one stroke: every subpath empties them first.
struct Sides {
  explicit Sides(apphandle app) : a(app), b(app) {}
  bool made() const { return a.made() && b.made(); }
  PointList a, b;
};

// A lone point or a subpath whose points all coincide: a full disc of the
// line's width with round caps, nothing otherwise.
void strokeDot(Sides &sides, const Point *p, TVD_Path *outline, const TVD_StrokeAttr &stroke, float h) {
  if (stroke.cap != TVD_CAP_ROUND) return;
  if (!render_cap(&sides.a.get(), p, h, 0, 0, 1, &stroke) || !render_cap(&sides.b.get(), p, h, 0, 0, 0, &stroke))
    return;
  Contour contour(outline);
  contour.add(sides.a.points()) && contour.add(sides.b.points()) && contour.close();
}

// The outline of one subpath into the outline path; stops at the first
// append that fails, leaving what was written. The side lists serve every
// subpath of a stroke in turn.
void zz_subpath_stroke(Sides &sides, const TVD_PointList &list, TVD_Path *outline, const TVD_StrokeAttr &stroke,
                       Widths widths) {
  const uint32_t n = list.count;
  const Point *p = pointsOf(list);
  if (n == 0 || !p) return;
  TVD_PointList &a = sides.a.get(), &b = sides.b.get();
  emptyList(a);
  emptyList(b);
  const float h = widths.h;
  uint32_t first = 1;
  while (first < n && !distinct(p[0], p[first])) ++first;
  if (first == n) return strokeDot(sides, p, outline, stroke, h);
  uint32_t before = 0, at = first;
  for (;;) {
    uint32_t next = at + 1;
    while (next < n && !distinct(p[at], p[next])) ++next;
    if (next == n) break;
    if (!render_seg(&a, &b, h, widths.m, p, before, at, next, stroke.join)) return;
    before = at;
    at = next;
  }
  Contour contour(outline);
  // A closed subpath ends where it began: its last join turns into the
  // first segment. One whose closing point was not stored, or that went
  // on after its closepath, is stroked open.
  if (list.closed && !distinct(p[at], p[0])) {
    if (!render_seg(&a, &b, h, widths.m, p, before, at, first, stroke.join)) return;
    const auto outer = sides.a.points(), inner = sides.b.points();
    if (!outer.empty() && !(contour.add(outer.back()) && contour.add(outer))) return;
    Contour second(outline);
    if (!inner.empty()) second.add(inner.front()) && second.addBackwards(inner);
    return;
  }
  if (!render_cap(&a, p, h, before, at, 1, &stroke)) return;
  if (!contour.add(sides.a.points()) || !contour.addBackwards(sides.b.points())) return;
  emptyList(b);
  if (!render_cap(&b, p, h, first, 0, 0, &stroke)) return;
  contour.add(sides.b.points()) && contour.close();
}

// ========================================================= line-end shapes

// A line-end outline: straight steps and cubics in the shape's frame, a
// across the line and b along it beyond the end, in line widths.
struct Step {
  bool curve;
  Point c1, c2, to;
};

constexpr Step L(double a, double b) { return {false, {}, {}, {a, b}}; }
constexpr Step C(double a1, double b1, double a2, double b2, double a, double b) {
  return {true, {a1, b1}, {a2, b2}, {a, b}};
}

// The local point (a, b) for the end point e and the across vector n.
Point place(Point e, Point n, Point local) {
  return {e.x - local.x * n.x - local.y * n.y, e.y - local.x * n.y + local.y * n.x};
}

// Every outline starts at the edge point (0.5, 0) and ends at (-0.5, 0).
int32_t traceLineEnd(TVD_PointList *list, double x, double y, double nx, double ny, float tolerance,
                     std::initializer_list<Step> steps) {
  if (!list) return 1;
  const Point e{x, y}, n{nx, ny};
  const double tolerance2 = tolerance * tolerance;
  Point current = place(e, n, {0.5, 0});
  appendPoint(*list, current);
  for (const Step &s : steps) {
    const Point to = place(e, n, s.to);
    if (s.curve)
      addCurve(*list, current, place(e, n, s.c1), place(e, n, s.c2), to, tolerance2, 0);
    else
      appendPoint(*list, to);
    current = to;
  }
  return 1;
}

}  // namespace

// clang-format off
float flatgetlen(float) { return 0; }
float roundgetlen(float width) { return width * 0.5f; }
float arrow1getlen(float width) { return width * 6.0f; }
float arrow2getlen(float width) { return width * 6.0f; }
float arrow3getlen(float width) { return width * 6.0f; }
float arrow4getlen(float width) { return width * 1.5f; }
float ballgetlen(float width) { return width * 4.0f; }
float boxgetlen(float width) { return width * 4.0f; }
float diamondgetlen(float width) { return width * 3.5f; }
float egggetlen(float width) { return width * 8.0f; }
float ellipsegetlen(float width) { return width * 8.0f; }
float feather1getlen(float width) { return width * 6.0f; }
float feather2getlen(float width) { return width * 6.0f; }
float spike1getlen(float width) { return width * 4.0f; }
float spike2getlen(float width) { return width * 4.0f; }

int32_t flatcapline(TVD_PointList *list, double x, double y, double nx, double ny, float, float t) {
  return traceLineEnd(list, x, y, nx, ny, t, {L(-0.5, 0)});
}
// A half disc whose cubics have their control points 0.3 from the ends.
int32_t roundcapline(TVD_PointList *list, double x, double y, double nx, double ny, float, float t) {
  return traceLineEnd(list, x, y, nx, ny, t, {C(0.5, 0.3, 0.3, 0.5, 0, 0.5), C(-0.3, 0.5, -0.5, 0.3, -0.5, 0)});
}
int32_t arrow1capline(TVD_PointList *list, double x, double y, double nx, double ny, float, float t) {
  return traceLineEnd(list, x, y, nx, ny, t, {L(2, 0), L(0, 6), L(-2, 0), L(-0.5, 0)});
}
int32_t arrow2capline(TVD_PointList *list, double x, double y, double nx, double ny, float, float t) {
  return traceLineEnd(list, x, y, nx, ny, t, {L(2, -1.5), L(0, 6), L(-2, -1.5), L(-0.5, 0)});
}
int32_t arrow3capline(TVD_PointList *list, double x, double y, double nx, double ny, float, float t) {
  return traceLineEnd(list, x, y, nx, ny, t,
                      {C(1, 0, 2, -1, 2, -1.5), L(0, 6), L(-2, -1.5), C(-2, -1, -1, 0, -0.5, 0)});
}
// An open chevron whose barb tips and apex are rounded.
int32_t arrow4capline(TVD_PointList *list, double x, double y, double nx, double ny, float, float t) {
  return traceLineEnd(list, x, y, nx, ny, t,
                      {L(4, -3.5), C(4.6, -4.1, 5.32, -3.38, 4.72, -2.78), L(1.22, 0.72),
                       C(0.62, 1.32, -0.62, 1.32, -1.22, 0.72), L(-4.72, -2.78),
                       C(-5.32, -3.38, -4.6, -4.1, -4, -3.5), L(-0.5, 0)});
}
int32_t ballcapline(TVD_PointList *list, double x, double y, double nx, double ny, float, float t) {
  return traceLineEnd(list, x, y, nx, ny, t,
                      {C(1.5, 0, 2, 0.5, 2, 2), C(2, 3.5, 1.5, 4, 0, 4), C(-1.5, 4, -2, 3.5, -2, 2),
                       C(-2, 0.5, -1.5, 0, -0.5, 0)});
}
int32_t boxcapline(TVD_PointList *list, double x, double y, double nx, double ny, float, float t) {
  return traceLineEnd(list, x, y, nx, ny, t, {L(2, 0), L(2, 4), L(-2, 4), L(-2, 0), L(-0.5, 0)});
}
int32_t diamondcapline(TVD_PointList *list, double x, double y, double nx, double ny, float, float t) {
  return traceLineEnd(list, x, y, nx, ny, t, {L(2, 1.5), L(0, 3.5), L(-2, 1.5), L(-0.5, 0)});
}
int32_t eggcapline(TVD_PointList *list, double x, double y, double nx, double ny, float, float t) {
  return traceLineEnd(list, x, y, nx, ny, t,
                      {C(1.5, 0, 2, 0.5, 2, 2), C(2, 7, 1.5, 8, 0, 8), C(-1.5, 8, -2, 7, -2, 2),
                       C(-2, 0.5, -1.5, 0, -0.5, 0)});
}
int32_t ellipsecapline(TVD_PointList *list, double x, double y, double nx, double ny, float, float t) {
  return traceLineEnd(list, x, y, nx, ny, t,
                      {C(1.5, 0, 2, 1, 2, 4), C(2, 7, 1.5, 8, 0, 8), C(-1.5, 8, -2, 7, -2, 4),
                       C(-2, 1, -1.5, 0, -0.5, 0)});
}
int32_t feather1capline(TVD_PointList *list, double x, double y, double nx, double ny, float, float t) {
  return traceLineEnd(list, x, y, nx, ny, t, {L(2, 2), L(2, 6), L(0, 4), L(-2, 6), L(-2, 2), L(-0.5, 0)});
}
int32_t feather2capline(TVD_PointList *list, double x, double y, double nx, double ny, float, float t) {
  return traceLineEnd(list, x, y, nx, ny, t,
                      {C(1.5, 0, 2, 0.5, 2, 2), L(2, 6), C(2, 4.5, 1.5, 4, 0, 4), C(-1.5, 4, -2, 4.5, -2, 6),
                       L(-2, 2), C(-2, 0.5, -1.5, 0, -0.5, 0)});
}
int32_t spike1capline(TVD_PointList *list, double x, double y, double nx, double ny, float, float t) {
  return traceLineEnd(list, x, y, nx, ny, t, {L(2, 0.5), L(0.5, 1), L(0, 4), L(-0.5, 1), L(-2, 0.5), L(-0.5, 0)});
}
int32_t spike2capline(TVD_PointList *list, double x, double y, double nx, double ny, float, float t) {
  return traceLineEnd(list, x, y, nx, ny, t, {L(2, 1), L(0, 4), L(-2, 1), L(-0.5, 0)});
}

const TVD_LineArrow _linearrowtable[TVD_LINEARROWS + 1] = {
    {"Flat", flatgetlen, flatcapline},
    {"Round", roundgetlen, roundcapline},
    {"Arrow", arrow1getlen, arrow1capline},
    {"Arrow2", arrow2getlen, arrow2capline},
    {"Arrow3", arrow3getlen, arrow3capline},
    {"Arrow4", arrow4getlen, arrow4capline},
    {"Ball", ballgetlen, ballcapline},
    {"Box", boxgetlen, boxcapline},
    {"Diamond", diamondgetlen, diamondcapline},
    {"Egg", egggetlen, eggcapline},
    {"Ellipse", ellipsegetlen, ellipsecapline},
    {"Feather1", feather1getlen, feather1capline},
    {"Feather2", feather2getlen, feather2capline},
    {"Spike1", spike1getlen, spike1capline},
    {"Spike2", spike2getlen, spike2capline},
    {nullptr, nullptr, nullptr},
};
// clang-format on

int32_t addarrowpoint(TVD_PointList *list, double x, double y, double nx, double ny, double a, double b) {
  return list && appendPoint(*list, place({x, y}, {nx, ny}, {a, b})) ? 1 : 0;
}

int32_t addarrowcurve(TVD_PointList *list, double x, double y, double nx, double ny, double a0, double b0, double a1,
                      double b1, double a2, double b2, double a3, double b3, float tolerance) {
  const Point e{x, y}, n{nx, ny};
  const Point p0 = place(e, n, {a0, b0}), p1 = place(e, n, {a1, b1}), p2 = place(e, n, {a2, b2}),
              p3 = place(e, n, {a3, b3});
  return zz_pointlist_addcurve(list, p0.x, p0.y, p1.x, p1.y, p2.x, p2.y, p3.x, p3.y, tolerance);
}

namespace {

// ============================================================ line ends

// The row a line start or line end draws with: a named shape matches a row
// whose name begins with the name, letter case aside, rows in table order.
const TVD_LineArrow &rowOf(uint16_t kind, int32_t length, const uint8_t *data) {
  switch (kind) {
    case TVD_LINEEND_NAMED: {
      char name[TVD_LINEENDDATA_SIZE + 1] = {};
      const auto count = static_cast<int32_t>(std::clamp<int32_t>(length, 0, TVD_LINEENDDATA_SIZE));
      std::memcpy(name, data, size_t(count));
      for (const TVD_LineArrow *row = _linearrowtable; row->name; ++row)
        if (TV_strnicmp(row->name, name, count) == 0) return *row;
      return _linearrowtable[0];
    }
    case TVD_LINEEND_ROUND: return _linearrowtable[1];
    case TVD_LINEEND_ARROW: return _linearrowtable[2];
    default: return _linearrowtable[0];
  }
}

const TVD_LineArrow &startRow(const TVD_StrokeAttr &s) {
  return rowOf(s.linestart, s.linestartlength, s.linestartdata);
}
const TVD_LineArrow &endRow(const TVD_StrokeAttr &s) { return rowOf(s.lineend, s.lineendlength, s.lineenddata); }

// The ends of an open subpath with at least one segment: each end point
// with the point it is seen from.
struct LineEnds {
  Point start, startFrom, end, endFrom;
};

// Elements before the first moveto belong to no subpath and get no shapes.
std::vector<LineEnds> openSubpathEnds(const TVD_Path &path) {
  std::vector<LineEnds> ends;
  if (!path.elements) return ends;
  Locked memory(path.elements);
  const uint8_t *data = memory.data();
  LineEnds current{};
  bool inSubpath = false, segment = false, open = false;
  auto finish = [&] {
    if (inSubpath && segment && open) ends.push_back(current);
  };
  Point last{0, 0};
  eachElement(data, path.length, [&](uint16_t type, uint32_t at) {
    const uint8_t *points = pointsAt(data, at);
    if (type == TVD_PATH_MOVETO) {
      finish();
      inSubpath = true;
      segment = open = false;
      last = current.start = pointAt(points);
    } else if (type == TVD_PATH_CLOSEPATH) {
      open = false;
      last = current.start;
    } else if (type == TVD_PATH_LINETO || type == TVD_PATH_CURVETO) {
      const Point first = pointAt(points);
      const Point end = type == TVD_PATH_CURVETO ? pointAt(points + 4 * sizeof(double)) : first;
      if (!segment) current.startFrom = first;
      current.endFrom = type == TVD_PATH_CURVETO ? pointAt(points + 2 * sizeof(double)) : last;
      current.end = last = end;
      segment = open = true;
    }
  });
  finish();
  return ends;
}

// One shape at the end point `e` seen from `from`, written as a closed
// subpath of the outline. An end with no direction gets no shape.
bool drawLineEnd(const TVD_LineArrow &row, Point e, Point from, float w, TVD_PointList &list, TVD_Path *outline) {
  const Point d = e - from;
  const double length = lengthOf(d);
  if (!(length > 0) || !std::isfinite(length)) return true;
  const Point f = (1 / length) * d, n = double(w) * Point{f.y, -f.x};
  emptyList(list);
  row.capline(&list, e.x, e.y, n.x, n.y, w, kTolerance);
  if (list.count < 2) return true;
  const Point *p = pointsOf(list);
  if (!zz_path_moveto(outline, p[0].x, p[0].y)) return false;
  for (uint32_t i = 1; i < list.count; ++i)
    if (!zz_path_lineto(outline, p[i].x, p[i].y)) return false;
  return zz_path_close(outline) != 0;
}

bool drawLineEnds(const TVD_Path &path, const TVD_StrokeAttr &stroke, float w, TVD_PointList &list, TVD_Path *outline) {
  const std::vector<LineEnds> ends = openSubpathEnds(path);
  if (stroke.linestart != TVD_LINEEND_NONE)
    for (const LineEnds &e : ends)
      if (!drawLineEnd(startRow(stroke), e.start, e.startFrom, w, list, outline)) return false;
  if (stroke.lineend != TVD_LINEEND_NONE)
    for (const LineEnds &e : ends)
      if (!drawLineEnd(endRow(stroke), e.end, e.endFrom, w, list, outline)) return false;
  return true;
}

// ============================================================ shortening

// Where a point of the path is: its element and which of its points.
struct PointRef {
  uint32_t element;
  int slot;  // 0 the point of a moveto or lineto, or a curve's first control point; 1, 2 its others
};

// No point found.
constexpr PointRef kNowhere{UINT32_MAX, 0};
bool operator!(PointRef r) { return r.element == kNowhere.element; }

struct Element {
  uint32_t at;  // byte offset
  uint16_t type;
  bool removed;
};

// The elements of a path laid out for editing in place.
class Elements {
 public:
  Elements(uint8_t *data, uint32_t length) : data_(data) {
    eachElement(data, length, [&](uint16_t type, uint32_t at) { list_.push_back({at, type, false}); });
  }
  size_t size() const { return list_.size(); }
  uint16_t type(size_t i) const { return list_[i].type; }
  bool removed(size_t i) const { return list_[i].removed; }
  void remove(size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) list_[i].removed = true;
  }
  int points(size_t i) const {
    return type(i) == TVD_PATH_CURVETO ? 3 : type(i) == TVD_PATH_MOVETO || type(i) == TVD_PATH_LINETO ? 1 : 0;
  }
  Point get(PointRef r) const { return pointAt(at(r)); }
  void set(PointRef r, Point p) {
    writeAt(at(r), p.x);
    writeAt(at(r) + sizeof(double), p.y);
  }
  bool isSegment(size_t i) const { return type(i) == TVD_PATH_LINETO || type(i) == TVD_PATH_CURVETO; }

  // Moves the kept elements down over the removed ones; answers the bytes freed.
  uint32_t compact(uint32_t length, int32_t &count) {
    uint32_t to = 0;
    for (size_t i = 0; i < list_.size(); ++i) {
      const uint32_t end = i + 1 < list_.size() ? list_[i + 1].at : length;
      const uint32_t size = end - list_[i].at;
      if (list_[i].removed) {
        --count;
        continue;
      }
      if (to != list_[i].at) std::memmove(data_ + to, data_ + list_[i].at, size);
      to += size;
    }
    return length - to;
  }

 private:
  uint8_t *at(PointRef r) const { return data_ + list_[r.element].at + 2 * sizeof(uint16_t) + r.slot * kPointBytes; }
  uint8_t *data_;
  std::vector<Element> list_;
};

Point towards(Point from, Point to, double distance) {
  const Point d = to - from;
  return from + (distance / lengthOf(d)) * d;
}

bool fartherThan(Point a, Point b, double distance) { return dot(b - a, b - a) > distance * distance; }

// Each subpath starts at its first point farther than `length` from its
// start, at that distance along the way there; what lay before goes. A
// subpath closed after that point keeps its start.
void shortenStart(Elements &e, size_t m, size_t end, double length) {
  const Point start = e.get({uint32_t(m), 0});
  PointRef found = kNowhere;
  for (size_t i = m + 1; i < end; ++i) {
    if (e.type(i) == TVD_PATH_CLOSEPATH) found = kNowhere;
    for (int slot = 0; slot < e.points(i) && !found; ++slot)
      if (fartherThan(start, e.get({uint32_t(i), slot}), length)) found = PointRef{uint32_t(i), slot};
  }
  if (!found) return;
  const Point g = e.get(found);
  e.set({uint32_t(m), 0}, towards(start, g, length));
  if (e.type(found.element) == TVD_PATH_CURVETO)
    for (int slot = 0; slot < found.slot; ++slot) e.set({found.element, slot}, g);
  e.remove(m + 1, found.element);
}

// Elements before the first moveto belong to no subpath: nothing there moves.
void shortenStarts(Elements &e, double length) {
  size_t m = 0;
  while (m < e.size() && e.type(m) != TVD_PATH_MOVETO) ++m;
  while (m < e.size()) {
    size_t end = m + 1;
    while (end < e.size() && e.type(end) != TVD_PATH_MOVETO) ++end;
    shortenStart(e, m, end, length);
    m = end;
  }
}

// The last subpath, when it is open, ends at the last of its points farther
// than `length` from its end, at that distance from the end; the elements
// between that point and the last segment go.
void shortenEnd(Elements &e, double length) {
  size_t m = e.size();
  for (size_t i = e.size(); i-- > 0;)
    if (e.type(i) == TVD_PATH_MOVETO) {
      m = i;
      break;
    }
  if (m == e.size()) return;
  size_t last = m;
  bool closed = false;
  for (size_t i = m + 1; i < e.size(); ++i) {
    if (e.removed(i)) continue;
    if (e.isSegment(i)) {
      last = i;
      closed = false;
    } else if (e.type(i) == TVD_PATH_CLOSEPATH) {
      closed = true;
    }
  }
  if (last == m || closed) return;
  const PointRef endRef{uint32_t(last), e.points(last) - 1};
  const Point end = e.get(endRef);
  PointRef found = kNowhere;
  for (size_t i = m; i <= last; ++i)
    for (int slot = 0; slot < e.points(i) && !e.removed(i); ++slot)
      if (fartherThan(end, e.get({uint32_t(i), slot}), length)) found = PointRef{uint32_t(i), slot};
  if (!found) return;
  const Point g = e.get(found);
  e.set(endRef, towards(end, g, length));
  if (e.type(last) == TVD_PATH_CURVETO) {
    if (found.element != last) {
      e.set({uint32_t(last), 0}, g);
      e.set({uint32_t(last), 1}, g);
    } else if (found.slot == 0) {
      e.set({uint32_t(last), 1}, g);
    }
  }
  if (found.element != last && e.type(found.element) == TVD_PATH_CURVETO)
    for (int slot = found.slot + 1; slot < 3; ++slot) e.set({found.element, slot}, g);
  e.remove(found.element + 1, last);
}

// ================================================================= dashes

constexpr uint32_t kMaxResolution = TVD_COORD_PER_INCH;

// A dash-list length at the output's resolution: cut down to whole device
// units first, then scaled.
float dashLength(uint32_t value, uint32_t unit, int32_t scale) {
  return static_cast<float>(double(scale) * double(value / unit) / kScaleOne);
}

void dashList(const TVD_Output &output, const TVD_StrokeAttr &stroke, TVD_DashRecord &dash) {
  const auto resolution = static_cast<uint32_t>(output.xresolution);
  // No length can be cut to whole device units at these resolutions.
  if (resolution == 0 || resolution > kMaxResolution) return;
  const uint32_t unit = kMaxResolution / resolution;
  const uint8_t *cursor = stroke.dash;
  int32_t remaining = std::clamp<int32_t>(stroke.dashlength, 0, TVD_DASHDATA_SIZE - 1);
  uint32_t value = 0;
  if (!TV_GetVNumL(&cursor, &remaining, &value)) return;
  dash.phase = dashLength(value, unit, output.scalex);
  uint32_t count = 0;
  if (!TV_GetVNumL(&cursor, &remaining, &count)) return;
  dash.count = std::min<uint32_t>(count, TVD_DASHES);
  for (uint32_t i = 0; i < dash.count; ++i) {
    value = 0;
    TV_GetVNumL(&cursor, &remaining, &value);
    dash.lengths[i] = dashLength(value, unit, output.scalex);
  }
}

// A run of bits, 1/72 inch each, in whole device units and at least one
// for a run that has bits.
float bitRun(const TVD_Output &output, uint32_t bits) {
  if (bits == 0) return 0;
  const double units =
      std::floor((double(static_cast<uint32_t>(output.xresolution)) * output.scalex * bits + 36000000.0) / 72000000.0);
  return static_cast<float>(std::max(units, 1.0));
}

void bitPattern(const TVD_Output &output, const TVD_StrokeAttr &stroke, TVD_DashRecord &dash) {
  const uint8_t *cursor = stroke.dash;
  int32_t remaining = std::clamp<int32_t>(stroke.dashlength, 0, TVD_DASHDATA_SIZE - 1);
  if (!TV_SkipVNum(&cursor, &remaining) || remaining < 2) return;
  const uint32_t pattern = uint32_t(cursor[0]) << 8 | cursor[1];
  uint32_t runs[TVD_DASHES] = {}, count = 0, run = 0;
  bool set = true;
  for (int bit = 15; bit >= 0; --bit) {
    const bool on = (pattern >> bit & 1) != 0;
    if (on == set) {
      ++run;
      continue;
    }
    runs[count++] = run;
    run = 1;
    set = on;
  }
  if (!set)
    runs[count++] = run;
  else if (count > 0)
    runs[0] += run;
  dash.count = count;
  for (uint32_t i = 0; i < count; ++i) dash.lengths[i] = bitRun(output, runs[i]);
}

// Whether the walk can run on the record: finite lengths, none below 0, a
// pattern that has length at all.
bool isUsable(const TVD_DashRecord &dash) {
  if (dash.count == 0 || dash.count > TVD_DASHES || !std::isfinite(dash.phase)) return false;
  float total = 0;
  for (uint32_t i = 0; i < dash.count; ++i) {
    if (!std::isfinite(dash.lengths[i]) || dash.lengths[i] < 0) return false;
    total += dash.lengths[i];
  }
  return total > 0 && std::isfinite(total);
}

bool writePolyline(TVD_Path *path, std::span<const Point> points) {
  if (points.empty() || !zz_path_moveto(path, points[0].x, points[0].y)) return false;
  for (Point p : points.subspan(1))
    if (!zz_path_lineto(path, p.x, p.y)) return false;
  return true;
}

// Without dashes to cut, the subpath goes into the dash path whole, closed
// as it was, so that the stroke is drawn solid.
void copySubpath(const TVD_PointList &list, TVD_Path *out) {
  if (writePolyline(out, {pointsOf(list), list.count}) && list.closed) zz_path_close(out);
}

constexpr float kMostPeriods = 1e6f;

Point single(Point p) { return {double(float(p.x)), double(float(p.y))}; }

// Cuts a flattened subpath into dashes. Lengths, positions and the cut
// points are single precision.
class Dasher {
 public:
  Dasher(apphandle app, const TVD_DashRecord &dash, TVD_Path *out) : held_(app), dash_(dash), out_(out) {
    for (uint32_t i = 0; i < dash_.count; ++i) period_ += dash_.lengths[i];
    // An odd count swaps drawn and gap entries: the pattern repeats after two cycles.
    if (dash_.count % 2) period_ *= 2;
  }

  void run(const TVD_PointList &list) {
    const uint32_t n = list.count;
    const Point *p = pointsOf(list);
    if (n == 0 || !p || !held_.made()) return;
    std::vector<float> segments(n - 1);
    float total = 0;
    for (uint32_t k = 0; k + 1 < n; ++k) {
      const float dx = static_cast<float>(p[k + 1].x - p[k].x), dy = static_cast<float>(p[k + 1].y - p[k].y);
      segments[k] = std::sqrt(dx * dx + dy * dy);
      total += segments[k];
    }
    // Past this many periods a subpath gives more dashes than any outline
    // can be rendered with, and single precision no longer places them.
    if (!std::isfinite(total) || total / period_ > kMostPeriods) return copySubpath(list, out_);
    skipPhase();
    if (length() - used_ >= total) {
      if (drawing_) writePolyline(out_, {p, n});
      return;
    }
    first_ = drawing_ ? First::kCollecting : First::kNone;
    if (drawing_ && !appendPoint(held_.get(), p[0])) return;
    if (!walk(p, n, segments, list.closed != 0)) return;
    if (first_ != First::kNone) writePolyline(out_, held_.points());
  }

 private:
  enum class First { kNone, kCollecting, kHeld };

  float length() const { return dash_.lengths[entry_]; }
  void next() {
    drawing_ = !drawing_;
    entry_ = entry_ + 1 == dash_.count ? 0 : entry_ + 1;
    used_ = 0;
  }

  // A phase of many periods is taken modulo the period first, which leaves
  // the same place.
  void skipPhase() {
    float p = dash_.phase;
    if (p >= period_) p = std::fmod(p, period_);
    while (p >= length()) {
      p -= length();
      next();
    }
    used_ = p;
  }

  bool dashTo(Point c) {
    if (first_ == First::kCollecting) return appendPoint(held_.get(), c);
    return zz_path_lineto(out_, c.x, c.y) != 0;
  }

  bool walk(const Point *p, uint32_t n, const std::vector<float> &segments, bool closed) {
    uint32_t k = 0;
    float t = 0;
    while (k + 1 < n) {
      const float a = segments[k] - t, e = length() - used_;
      if (a > e) {
        // A segment so long that the position no longer moves in single
        // precision would never end; its dashes stop there.
        if (t + e == t && e > 0) return false;
        t += e;
        const float f = t / segments[k];
        const Point c = single(p[k] + double(f) * (p[k + 1] - p[k]));
        if (drawing_) {
          if (!dashTo(c)) return false;
        } else {
          if (first_ == First::kCollecting) first_ = First::kHeld;
          if (!zz_path_moveto(out_, c.x, c.y)) return false;
        }
        next();
        continue;
      }
      used_ += a;
      ++k;
      t = 0;
      if (!drawing_) continue;
      if (!dashTo(p[k])) return false;
      // The last dash of a closed subpath runs on into the first.
      if (closed && k == n - 1 && first_ == First::kHeld) {
        if (!writeHeldAfterFirst()) return false;
        first_ = First::kNone;
      }
    }
    return true;
  }

  bool writeHeldAfterFirst() {
    for (Point q : held_.points().subspan(1))
      if (!zz_path_lineto(out_, q.x, q.y)) return false;
    return true;
  }

  PointList held_;
  const TVD_DashRecord &dash_;
  TVD_Path *out_;
  float period_ = 0;
  uint32_t entry_ = 0;
  bool drawing_ = true;
  float used_ = 0;
  First first_ = First::kNone;
};

}  // namespace

// ================================================================ strokes

int16_t zz_path_stroke(TVD_Output *output, TVD_Path *path, TVD_Path *outline, TVD_StrokeAttr *stroke) {
  if (!output || !outline || !stroke) return 0;
  try {
    zz_path_new(outline);
    const Widths widths = widthsOf(*output, *stroke);
    PointList list(output->app);
    Sides sides(output->app);
    if (!path || !list.made() || !sides.made()) return 1;
    if ((stroke->linestart != TVD_LINEEND_NONE || stroke->lineend != TVD_LINEEND_NONE) &&
        !drawLineEnds(*path, *stroke, widths.w, list.get(), outline))
      return 0;
    TVD_Path *body = path, *dashes = nullptr;
    if (stroke->style != TVD_STROKE_SOLID && (dashes = zz_path_create(output->display))) {
      zz_path_dash(output, path, dashes, stroke);
      body = dashes;
    }
    emptyList(list.get());
    eachSubpath(*body, list.get(), [&](TVD_PointList &l) { zz_subpath_stroke(sides, l, outline, *stroke, widths); });
    zz_path_free(dashes);
    return 1;
  } catch (const std::bad_alloc &) {
    return 0;
  }
}

int16_t zz_path_simplestroke(TVD_Output *output, TVD_Path *path, TVD_Path *outline, int32_t weight) {
  TVD_StrokeAttr stroke{};
  stroke.weight = weight;
  stroke.miterlimit = 10000;  // ten degrees
  stroke.cap = TVD_CAP_BUTT;
  stroke.join = TVD_JOIN_MITER;
  stroke.style = TVD_STROKE_SOLID;
  stroke.linestart = stroke.lineend = TVD_LINEEND_NONE;
  return zz_path_stroke(output, path, outline, &stroke);
}

// Vector outputs draw at the tile's scale; the path is theirs to stroke.
int32_t zz_path_shorten_for_arrow(TVD_Output *output, TVD_Path *path, TVD_StrokeAttr *stroke) {
  if (!output || !path || !path->elements || !stroke) return 1;
  const bool vector = output->renderclass == TVD_CLASS_VECTOR;
  const auto width =
      static_cast<float>(deviceWidth(*output, stroke->weight, vector ? output->tilescalex : output->scalex));
  const double startLength = startRow(*stroke).getlen(width), endLength = endRow(*stroke).getlen(width);
  // A negative weight has no length to take away.
  const bool atStart = stroke->linestart != TVD_LINEEND_NONE && startLength >= 0;
  const bool atEnd = stroke->lineend != TVD_LINEEND_NONE && endLength >= 0;
  if (!atStart && !atEnd) return 1;
  try {
    uint32_t freed = 0;
    {
      Locked memory(path->elements);
      Elements elements(memory.data(), path->length);
      if (atStart) shortenStarts(elements, startLength);
      if (atEnd) shortenEnd(elements, endLength);
      freed = elements.compact(path->length, path->count);
    }
    if (freed) {
      path->length -= freed;
      TV_MHShrink(path->elements, freed);
    }
  } catch (const std::bad_alloc &) {
  }
  return 1;
}

// ================================================================= dashes

void build_dash(TVD_Output *output, TVD_StrokeAttr *stroke, TVD_DashRecord *dash) {
  if (!dash) return;
  *dash = TVD_DashRecord{};
  if (!output || !stroke) return;
  if (stroke->style == TVD_STROKE_DASHES)
    dashList(*output, *stroke, *dash);
  else if (stroke->style == TVD_STROKE_BITS)
    bitPattern(*output, *stroke, *dash);
}

void zz_subpath_dash(apphandle app, TVD_PointList *list, TVD_Path *dashpath, TVD_DashRecord *dash) {
  if (!list || !dashpath || !dash) return;
  try {
    if (!isUsable(*dash)) return copySubpath(*list, dashpath);
    Dasher(app, *dash, dashpath).run(*list);
  } catch (const std::bad_alloc &) {
  }
}

int32_t zz_path_dash(TVD_Output *output, TVD_Path *path, TVD_Path *dashpath, TVD_StrokeAttr *stroke) {
  if (!dashpath) return 1;
  zz_path_new(dashpath);
  if (!output || !path || !stroke) return 1;
  TVD_DashRecord dash;
  build_dash(output, stroke, &dash);
  PointList list(output->app);
  if (!list.made()) return 1;
  eachSubpath(*path, list.get(), [&](TVD_PointList &l) { zz_subpath_dash(output->app, &l, dashpath, &dash); });
  return 1;
}
