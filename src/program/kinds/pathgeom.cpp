// Whole-path geometry: joining subpaths, smoothing runs of lines into
// curves, fitting one curve to points, flattening curves into lines,
// reversing and mapping a path, and reading back what a measuring output
// collected. Every rebuild is made in memory first and copied into the
// path's own handle after a whole-path undo record, so the handle objects
// hold never changes and a failure leaves the path as it was.
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "TalvenorDisp.h"
#include "common/common.h"
#include "kinds/kinds.h"
#include "objects/objects.h"

using namespace talvenor::vlm;

namespace {

struct Point {
  COORD x, y;
  bool operator==(const Point &) const = default;
};

// The flattener stops halving once a chord's square falls under this (a
// chord of about 0.0234 inch).
constexpr double kShortestChordSquared = 1828800000.0;
// Fits of fewer points are straight.
constexpr int32_t kFewestFitted = 5;

uint16_t typeOf(const uint8_t *at) { return pathElementType(at) & PATH_TYPEMASK; }
Point pointOf(const uint8_t *at, uint32_t index) { return {pathCoord(at, 2 * index), pathCoord(at, 2 * index + 1)}; }
bool isMarker(uint16_t type) { return type >= PATH_ABOVEPATH && type <= PATH_BELOWPATH; }

// Calls `visit` for every whole element of the path in order.
template <typename Visit>
void forElements(MHandle path, Visit visit) {
  const PathSpan span = pathSpan(path);
  for (const uint8_t *at = span.begin; wholePathElement(at, span.end); at = nextPathElement(at, span.end)) visit(at);
}

// ------------------------------------------------------------- smoothing

// Whether a control lies on the chord from s to e, within the units the
// fit's truncation can move it.
bool onChord(Point s, Point e, Point c) {
  constexpr double kSlack = 2;
  const double dx = double(e.x) - s.x, dy = double(e.y) - s.y, cx = double(c.x) - s.x, cy = double(c.y) - s.y;
  const double chordSquared = dx * dx + dy * dy, along = cx * dx + cy * dy;
  if (chordSquared == 0) return cx == 0 && cy == 0;
  const double across = cx * dy - cy * dx;
  return across * across <= kSlack * kSlack * chordSquared && along >= 0 && along <= chordSquared;
}

// A curve fitted to a run, emitted: straight fits as a lineto (none when
// the run ends where it starts), others as a curveto. A fit whose controls
// lie on its chord is straight too: collinear points fit one line.
void emitFit(PathBuilder &out, const std::vector<Point> &run) {
  std::vector<COORD> coords;
  coords.reserve(2 * run.size());
  for (const Point &p : run) coords.push_back(p.x), coords.push_back(p.y);
  COORD r[8] = {};
  if (!curvefit(coords.data(), static_cast<int32_t>(run.size()), &r[0], &r[1], &r[2], &r[3], &r[4], &r[5], &r[6],
                &r[7]))
    return;
  const Point s{r[0], r[1]}, c1{r[2], r[3]}, c2{r[4], r[5]}, e{r[6], r[7]};
  if ((c1 == s && c2 == e) || (onChord(s, e, c1) && onChord(s, e, c2))) {
    if (!(s == e)) out.add(PATH_LINETO, {e.x, e.y});
    return;
  }
  out.add(PATH_CURVETO, {c1.x, c1.y, c2.x, c2.y, e.x, e.y});
}

// The buffer smoothed into the result and emptied: it is cut into runs
// whose segments all head into one closed quadrant, each fitted alone;
// neighbouring runs share their end point.
void flush(PathBuilder &out, std::vector<Point> &buffer) {
  const size_t n = buffer.size();
  if (n >= 2) {
    uint16_t mask = getquad(buffer[0].x, buffer[0].y, buffer[1].x, buffer[1].y);
    size_t start = 0;
    for (size_t i = 1; i + 1 < n; ++i) {
      const uint16_t m = getquad(buffer[i].x, buffer[i].y, buffer[i + 1].x, buffer[i + 1].y);
      if (mask & m) {
        mask &= m;
        continue;
      }
      emitFit(out, {buffer.begin() + static_cast<ptrdiff_t>(start), buffer.begin() + static_cast<ptrdiff_t>(i) + 1});
      start = i, mask = m;
    }
    emitFit(out, {buffer.begin() + static_cast<ptrdiff_t>(start), buffer.end()});
  }
  buffer.clear();
}

}  // namespace

void talvenor::vlm::smoothPoints(PathBuilder &out, std::vector<COORD> &points) {
  std::vector<Point> buffer;
  buffer.reserve(points.size() / 2);
  for (size_t i = 0; i + 1 < points.size(); i += 2) buffer.push_back({points[i], points[i + 1]});
  flush(out, buffer);
  points.clear();
}

namespace {

void smoothInto(MHandle path, PathBuilder &out) {
  std::vector<Point> buffer;
  Point last{0, 0};
  forElements(path, [&](const uint8_t *at) {
    const uint16_t type = typeOf(at);
    if (type == PATH_LINETO) {
      const Point p = pointOf(at, 0);
      if (!(p == last)) last = p, buffer.push_back(p);
      return;
    }
    flush(out, buffer);
    switch (type) {
      case PATH_MOVETO:
        last = pointOf(at, 0);
        out.add(PATH_MOVETO, {last.x, last.y});
        buffer.push_back(last);
        break;
      case PATH_CURVETO:
        last = pointOf(at, 2);
        out.add(PATH_CURVETO, {pathCoord(at, 0), pathCoord(at, 1), pathCoord(at, 2), pathCoord(at, 3), last.x, last.y});
        buffer.push_back(last);
        break;
      case PATH_CLOSEPATH: out.add(PATH_CLOSEPATH); break;
      case PATH_CLOSECURVE:
        out.add(PATH_CLOSECURVE, {pathCoord(at, 0), pathCoord(at, 1), pathCoord(at, 2), pathCoord(at, 3)});
        break;
      default:
        if (isMarker(type)) out.add(type);
        break;
    }
  });
  flush(out, buffer);
}

// ------------------------------------------------------------ flattening

struct DPoint {
  double x, y;
};

DPoint mid(DPoint a, DPoint b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }
double cross(DPoint a, DPoint b) { return a.x * b.y - a.y * b.x; }
double dot(DPoint a, DPoint b) { return a.x * b.x + a.y * b.y; }
DPoint minus(DPoint a, DPoint b) { return {a.x - b.x, a.y - b.y}; }

// Whether the controls lie within the tolerance of the chord and project
// neither behind its start, ahead of its end, nor past its middle from
// their own end.
bool flat(DPoint p0, DPoint p1, DPoint p2, DPoint p3, double chordSquared, float tolerance) {
  const float toleranceSquared = tolerance * tolerance;
  const double t = double(toleranceSquared) * chordSquared;
  const DPoint d = minus(p3, p0), a = minus(p1, p0), b = minus(p3, p2);
  const double ad = dot(a, d), bd = dot(b, d);
  return cross(a, d) * cross(a, d) <= t && cross(b, d) * cross(b, d) <= t && (ad >= 0 || ad * ad <= t) &&
         (bd >= 0 || bd * bd <= t) && 2 * ad <= chordSquared && 2 * bd <= chordSquared;
}

void flattenPiece(PathBuilder &out, DPoint p0, DPoint p1, DPoint p2, DPoint p3, float tolerance) {
  for (;;) {
    const DPoint d = minus(p3, p0);
    const double chordSquared = dot(d, d);
    if (chordSquared < kShortestChordSquared || flat(p0, p1, p2, p3, chordSquared, tolerance)) break;
    const DPoint l1 = mid(p0, p1), r2 = mid(p2, p3), between = mid(p1, p2);
    const DPoint l2 = mid(l1, between), r1 = mid(between, r2), m = mid(l2, r1);
    flattenPiece(out, p0, l1, l2, m, tolerance);
    p0 = m, p1 = r1, p2 = r2;
  }
  out.add(PATH_LINETO, {TV_DoubleToCoord(std::trunc(p3.x)), TV_DoubleToCoord(std::trunc(p3.y))});
}

void flattenInto(MHandle path, uint16_t tolerance, PathBuilder &out) {
  Point current{0, 0}, start{0, 0};
  auto curve = [&](Point c1, Point c2, Point end) {
    flattencurve(&out, current.x, current.y, c1.x, c1.y, c2.x, c2.y, end.x, end.y, tolerance);
    current = end;
  };
  forElements(path, [&](const uint8_t *at) {
    const uint16_t type = typeOf(at);
    switch (type) {
      case PATH_MOVETO:
        current = start = pointOf(at, 0);
        out.add(PATH_MOVETO, {current.x, current.y});
        break;
      case PATH_LINETO:
        if (pointOf(at, 0) == current) break;
        current = pointOf(at, 0);
        out.add(PATH_LINETO, {current.x, current.y});
        break;
      case PATH_CURVETO: curve(pointOf(at, 0), pointOf(at, 1), pointOf(at, 2)); break;
      case PATH_CLOSEPATH: out.add(PATH_CLOSEPATH); break;
      case PATH_CLOSECURVE:
        curve(pointOf(at, 0), pointOf(at, 1), start);
        out.add(PATH_CLOSEPATH);
        break;
      default:
        if (isMarker(type)) out.add(type);
        break;
    }
  });
}

// ------------------------------------------------------------- reversing

constexpr uint16_t kStart = 1, kClosed = 2, kControl = 4;

struct Mark {
  uint16_t flags;
  Point p;
};

// The records of the path from the back: each subpath backwards, the last
// subpath first, a curve's controls swapped.
bool reversedMarks(MHandle path, std::vector<Mark> &marks) {
  size_t count = 0;
  forElements(path, [&](const uint8_t *at) {
    const uint16_t type = typeOf(at);
    if (type == PATH_MOVETO || type == PATH_LINETO || type == PATH_CLOSEPATH) count += 1;
    if (type == PATH_CURVETO || type == PATH_CLOSECURVE) count += 3;
  });
  marks.resize(count);
  size_t next = count, startAt = SIZE_MAX;
  Point start{0, 0};
  auto put = [&](uint16_t flags, Point p) { marks[--next] = {flags, p}; };
  auto closeStart = [&] {
    if (startAt < count) marks[startAt].flags |= kClosed;
  };
  forElements(path, [&](const uint8_t *at) {
    switch (typeOf(at)) {
      case PATH_MOVETO:
        start = pointOf(at, 0);
        put(kStart, start);
        startAt = next;
        break;
      case PATH_LINETO: put(0, pointOf(at, 0)); break;
      case PATH_CURVETO:
        put(kControl, pointOf(at, 0));
        put(kControl, pointOf(at, 1));
        put(0, pointOf(at, 2));
        break;
      case PATH_CLOSEPATH:
        closeStart();
        put(0, start);
        break;
      case PATH_CLOSECURVE:
        closeStart();
        put(kControl, pointOf(at, 0));
        put(kControl, pointOf(at, 1));
        put(0, start);
        break;
      default: break;
    }
  });
  return true;
}

void readMarks(const std::vector<Mark> &marks, PathBuilder &out) {
  for (size_t i = 0; i < marks.size(); ++i) {
    const Mark &m = marks[i];
    if (i == 0 || (marks[i - 1].flags & kStart)) {
      out.add(PATH_MOVETO, {m.p.x, m.p.y});
    } else if ((m.flags & kControl) && i + 2 < marks.size()) {
      const Point c1 = m.p, c2 = marks[i + 1].p, end = marks[i + 2].p;
      if (marks[i + 2].flags & kClosed)
        out.add(PATH_CLOSECURVE, {c1.x, c1.y, c2.x, c2.y});
      else
        out.add(PATH_CURVETO, {c1.x, c1.y, c2.x, c2.y, end.x, end.y});
      i += 2;
    } else if (m.flags & kClosed) {
      out.add(PATH_CLOSEPATH);
    } else {
      out.add(PATH_LINETO, {m.p.x, m.p.y});
    }
  }
}

// A rebuild run with its memory failures caught: the path stays as it was
// and the answer is 0.
template <typename Build>
int32_t rebuild(MHandle path, UndoCapture *undo, Build build) {
  if (!path) return 0;
  try {
    PathBuilder out;
    if (!build(out)) return 0;
    return out.replace(path, undo);
  } catch (const std::bad_alloc &) {
    return 0;
  }
}

}  // namespace

uint16_t getquad(COORD x1, COORD y1, COORD x2, COORD y2) {
  const int64_t dx = int64_t{x2} - x1, dy = int64_t{y2} - y1;
  return static_cast<uint16_t>((dx >= 0 && dy <= 0 ? 1 : 0) | (dx <= 0 && dy <= 0 ? 2 : 0) |
                               (dx <= 0 && dy >= 0 ? 4 : 0) | (dx >= 0 && dy >= 0 ? 8 : 0));
}

// A run whose sums leave a divisor at 0 (its inner points cluster at its
// ends, or its weights are proportional) is fitted straight, with its
// controls at a third and two thirds of its chord.
int32_t curvefit(const COORD *points, int32_t n, COORD *sx, COORD *sy, COORD *c1x, COORD *c1y, COORD *c2x, COORD *c2y,
                 COORD *ex, COORD *ey) {
  if (!points || n <= 0) {
    *sx = *sy = *c1x = *c1y = *c2x = *c2y = *ex = *ey = 0;
    return 0;
  }
  auto at = [&](int32_t i) { return Point{points[2 * i], points[2 * i + 1]}; };
  const Point first = at(0), last = at(n - 1);
  *sx = first.x, *sy = first.y, *ex = last.x, *ey = last.y;
  *c1x = first.x, *c1y = first.y, *c2x = last.x, *c2y = last.y;
  if (n < kFewestFitted) return 1;
  std::vector<COORD> lengths(static_cast<size_t>(n - 1));
  int64_t total = 0;
  for (int32_t k = 0; k + 1 < n; ++k) {
    total += TV_CalcDistanceCOORD(at(k).x, at(k).y, at(k + 1).x, at(k + 1).y);
    lengths[static_cast<size_t>(k)] = saturate(total);
  }
  const COORD whole = lengths.back();
  if (whole == 0) return 1;
  double s11 = 0, s12 = 0, s22 = 0, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  for (int32_t k = 0; k + 1 < n; ++k) {
    const double t = TV_RatioCOORD(1000, lengths[static_cast<size_t>(k)], whole) / 1000.0, u = 1 - t;
    const double b0 = u * u * u, b1 = 3 * t * u * u, b2 = 3 * t * t * u, b3 = t * t * t;
    const Point q = at(k + 1);
    const double rx = q.x - b0 * first.x - b3 * last.x, ry = q.y - b0 * first.y - b3 * last.y;
    s11 += b1 * b1, s12 += b1 * b2, s22 += b2 * b2;
    x1 += b1 * rx, x2 += b2 * rx, y1 += b1 * ry, y2 += b2 * ry;
  }
  const double c = s11 != 0 ? s12 / s11 : 0, d = s22 - s12 * c;
  if (s11 == 0 || d == 0 || !std::isfinite(c) || !std::isfinite(d)) {
    *c1x = saturate(first.x + (int64_t{last.x} - first.x) / 3);
    *c1y = saturate(first.y + (int64_t{last.y} - first.y) / 3);
    *c2x = saturate(first.x + 2 * (int64_t{last.x} - first.x) / 3);
    *c2y = saturate(first.y + 2 * (int64_t{last.y} - first.y) / 3);
    return 1;
  }
  *c2x = TV_DoubleToCoord(std::trunc((x2 - c * x1) / d));
  *c2y = TV_DoubleToCoord(std::trunc((y2 - c * y1) / d));
  *c1x = TV_DoubleToCoord(std::trunc((x1 - *c2x * s12) / s11));
  *c1y = TV_DoubleToCoord(std::trunc((y1 - *c2y * s12) / s11));
  return 1;
}

int32_t talvenor::vlm::flattencurve(PathBuilder *out, double x0, double y0, double x1, double y1, double x2, double y2,
                                    double x3, double y3, uint16_t tolerance) {
  if (!out) return 0;
  flattenPiece(*out, {x0, y0}, {x1, y1}, {x2, y2}, {x3, y3}, float(tolerance));
  return 1;
}

int32_t VLM_MergeSubPaths(Object *object, MHandle path, UndoCapture *undo) {
  const PathSpan span = pathSpan(path);
  bool first = true;
  for (uint8_t *at = span.begin; wholePathElement(at, span.end);
       at = const_cast<uint8_t *>(nextPathElement(at, span.end))) {
    if (typeOf(at) != PATH_MOVETO) continue;
    if (first) {
      first = false;
      continue;
    }
    const auto offset = static_cast<uint32_t>(at - span.begin);
    if (!captureundo_pathreplace(object, path, offset, pathElementSize(PATH_MOVETO), undo)) return 0;
    const uint16_t lineto = PATH_LINETO;
    std::memcpy(at, &lineto, sizeof lineto);
  }
  return 1;
}

int32_t VLM_SmoothPath(MHandle path, UndoCapture *undo) {
  return rebuild(path, undo, [&](PathBuilder &out) {
    smoothInto(path, out);
    return true;
  });
}

int32_t VLM_FlattenPath(MHandle path, uint16_t tolerance, UndoCapture *undo) {
  return rebuild(path, undo, [&](PathBuilder &out) {
    flattenInto(path, tolerance, out);
    return true;
  });
}

int32_t VLM_ReversePath(MHandle path, UndoCapture *undo) {
  return rebuild(path, undo, [&](PathBuilder &out) {
    std::vector<Mark> marks;
    if (!reversedMarks(path, marks)) return false;
    readMarks(marks, out);
    return true;
  });
}

int32_t VLM_TransformPath(MHandle path, const TM2D *tm, UndoCapture *undo) {
  if (!path || !tm) return 0;
  if (!captureundo_path(path, undo)) return 0;
  const PathSpan span = pathSpan(path);
  for (uint8_t *at = span.begin; wholePathElement(at, span.end);
       at = const_cast<uint8_t *>(nextPathElement(at, span.end))) {
    const uint16_t type = typeOf(at);
    const uint32_t points = type == PATH_MOVETO || type == PATH_LINETO ? 1
                            : type == PATH_CURVETO                     ? 3
                            : type == PATH_CLOSECURVE                  ? 2
                                                                       : 0;
    for (uint32_t i = 0; i < points; ++i) {
      COORD x = 0, y = 0;
      TV_ApplyTM2D(tm, &x, &y, pathCoord(at, 2 * i), pathCoord(at, 2 * i + 1));
      setPathCoord(at, 2 * i, x);
      setPathCoord(at, 2 * i + 1, y);
    }
  }
  return 1;
}

// The output's collected path holds the elements of object paths, so it is
// read with the same walk; what is cut short at its end is passed over.
int32_t VLM_SpecialToPath(MHandle path, const TM2D *tm, TVD_Output *output) {
  if (!path || !tm || !output) return 0;
  const auto *begin = reinterpret_cast<const uint8_t *>(TVD_GetOutputAttrTag(output, OUTATTR_PathData));
  const auto length = static_cast<uint32_t>(TVD_GetOutputAttrTag(output, OUTATTR_PathLength));
  if (!begin && length) return 0;
  try {
    PathBuilder out;
    auto mapped = [&](const uint8_t *at, uint32_t index) {
      COORD x = 0, y = 0;
      TV_InverseApplyTM2D(tm, &x, &y, pathCoord(at, 2 * index), pathCoord(at, 2 * index + 1));
      return Point{x, y};
    };
    const uint8_t *end = begin ? begin + length : nullptr;
    for (const uint8_t *at = begin; wholePathElement(at, end); at = nextPathElement(at, end)) {
      const uint16_t type = typeOf(at);
      if (type == PATH_MOVETO || type == PATH_LINETO) {
        const Point p = mapped(at, 0);
        out.add(type, {p.x, p.y});
      } else if (type == PATH_CURVETO || type == PATH_CLOSECURVE) {
        const Point c1 = mapped(at, 0), c2 = mapped(at, 1);
        if (type == PATH_CLOSECURVE) {
          out.add(type, {c1.x, c1.y, c2.x, c2.y});
        } else {
          const Point p = mapped(at, 2);
          out.add(type, {c1.x, c1.y, c2.x, c2.y, p.x, p.y});
        }
      } else if (type == PATH_CLOSEPATH || isMarker(type)) {
        out.add(type);
      }
    }
    return VLM_AddPathData(path, out.bytes.data(), static_cast<uint32_t>(out.bytes.size()));
  } catch (const std::bad_alloc &) {
    return 0;
  }
}
