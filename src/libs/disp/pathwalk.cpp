// Path walking and bounding boxes: the walker and the exact box of paths in
// the 32-bit layout that the program's path objects and plug-ins hold, the
// box of an output's device path turned into a gradient's direction, and
// the farthest corner of a box that radial gradients reach.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "TalvenorDisp.h"
#include "disp_internal.h"

namespace {

using talvenor::disp::clamp32;
using talvenor::disp::elementSize;
using talvenor::disp::Locked;
using talvenor::disp::oldElementSize;
using talvenor::disp::pointAt;
using talvenor::disp::readAt;
using talvenor::disp::typeAt;

// The type word and the two spare bytes before an element's coordinates.
constexpr uint32_t kHead = 2 * sizeof(uint16_t);

struct IntPoint {
  int32_t x, y;
  bool operator==(const IntPoint &) const = default;
};

// ------------------------------------------------------- the 32-bit layout

// Visits the elements of a 32-bit path with their byte offsets and the
// address of their coordinates, until `visit` answers false or an element
// runs past the length.
template <class Visit>
void eachOldElement(const uint8_t *data, int32_t length, Visit visit) {
  if (!data || length < 1) return;
  const auto end = static_cast<uint32_t>(length);
  for (uint32_t at = 0; end - at >= sizeof(uint16_t);) {
    const uint16_t type = readAt<uint16_t>(data + at) & TVD_PATH_TYPEMASK;
    const uint32_t size = oldElementSize(type);
    if (size > end - at || !visit(type, at, data + at + kHead)) return;
    at += size;
  }
}

// The n-th point of an element, through the transform when there is one.
IntPoint oldPoint(const uint8_t *values, int n, const TM2D *transform) {
  IntPoint p{readAt<int32_t>(values + 8 * n), readAt<int32_t>(values + 8 * n + 4)};
  if (transform) TV_ApplyTM2D(transform, &p.x, &p.y, p.x, p.y);
  return p;
}

// Steps of a curve from the squared lengths of its control polygon's legs.
int32_t piecesOf(IntPoint p0, IntPoint p1, IntPoint p2, IntPoint p3) {
  auto square = [](IntPoint a, IntPoint b) {
    const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
    return dx * dx + dy * dy;
  };
  const double s = square(p0, p1) + square(p1, p2) + square(p2, p3);
  if (s < 13) return 1;
  if (s < 49) return 4;
  if (s < 193) return 8;
  if (s < 3072) return 16;
  if (s < 12289) return 32;
  return 64;
}

// TVD_ProcessPathF's walk: straight segments from the current point, each
// with the element that made it.
class ProcessWalk {
 public:
  ProcessWalk(const TM2D *transform, TVD_ProcessPathFunc segment, uintptr_t userdata)
      : transform_(transform), segment_(segment), userdata_(userdata) {}

  bool element(uint16_t type, uint32_t offset, const uint8_t *values) {
    type_ = type;
    offset_ = offset;
    switch (type) {
      case TVD_PATH_MOVETO: current_ = start_ = oldPoint(values, 0, transform_); break;
      case TVD_PATH_LINETO: lineTo(oldPoint(values, 0, transform_)); break;
      case TVD_PATH_CURVETO:
        curveTo(oldPoint(values, 0, transform_), oldPoint(values, 1, transform_), oldPoint(values, 2, transform_));
        break;
      case TVD_PATH_CLOSEPATH:
        // Also when it has no length: callers count the subpaths by it.
        call(current_, start_);
        current_ = start_;
        break;
    }
    return going_;
  }

 private:
  void call(IntPoint from, IntPoint to) {
    TVD_ProcessPathInfo info{userdata_, type_, offset_};
    going_ = segment_(from.x, from.y, to.x, to.y, &info) != 0;
  }

  void lineTo(IntPoint to) {
    if (!(to == current_)) call(current_, to);
    current_ = to;
  }

  // Points at equal steps of the parameter, each from the polynomial's
  // coefficients, so that a curve is cut the same way wherever it lies.
  void curveTo(IntPoint p1, IntPoint p2, IntPoint p3) {
    const IntPoint p0 = current_;
    const int32_t n = piecesOf(p0, p1, p2, p3);
    const double cx = 3.0 * (double(p1.x) - p0.x), cy = 3.0 * (double(p1.y) - p0.y);
    const double bx = 3.0 * (double(p2.x) - p1.x) - cx, by = 3.0 * (double(p2.y) - p1.y) - cy;
    const double ax = double(p3.x) - p0.x - cx - bx, ay = double(p3.y) - p0.y - cy - by;
    auto at = [](int32_t origin, double a, double b, double c, double t) {
      return TV_DoubleToCoord(origin + std::trunc(((a * t + b) * t + c) * t));
    };
    for (int32_t k = 1; k < n && going_; ++k) {
      const double t = double(k) / n;
      const IntPoint q{at(p0.x, ax, bx, cx, t), at(p0.y, ay, by, cy, t)};
      if (!(q == current_)) {
        call(current_, q);
        current_ = q;
      }
    }
    if (going_ && !(p3 == current_)) call(current_, p3);
    current_ = p3;
  }

  const TM2D *transform_;
  TVD_ProcessPathFunc segment_;
  uintptr_t userdata_;
  uint16_t type_ = 0;
  uint32_t offset_ = 0;
  bool going_ = true;
  IntPoint current_{0, 0}, start_{0, 0};
};

// --------------------------------------------------------- boxes of curves

// A box that points widen, empty while its low ends lie above its high ones.
template <class T>
struct Range {
  T low, high;
  void add(T v) {
    low = std::min(low, v);
    high = std::max(high, v);
  }
  bool outside(T v) const { return v < low || v > high; }
};

template <class T, class P>
struct Box {
  Range<T> x, y;
  void add(P p) {
    x.add(p.x);
    y.add(p.y);
  }
  bool outside(P p) const { return x.outside(p.x) || y.outside(p.y); }
};

struct DoublePoint {
  double x, y;
};

// Integer boxes start as the 32-bit plane turned inside out, double ones
// just inside it.
using IntBox = Box<int64_t, IntPoint>;
using DoubleBox = Box<double, DoublePoint>;
constexpr IntBox kEmptyIntBox{{INT32_MAX, INT32_MIN}, {INT32_MAX, INT32_MIN}};
constexpr DoubleBox kEmptyDoubleBox{{2147483647.0, -2147483647.0}, {2147483647.0, -2147483647.0}};

// The parameter of an extreme in 256ths, rounded; -1 for none at all.
int64_t in256ths(double t) {
  const double d = std::floor(t * 256 + 0.5);
  return std::isfinite(d) && d > -1 && d < 512 ? static_cast<int64_t>(d) : -1;
}

// One axis of a cubic widened by its interior extreme, at most one, taken
// at a multiple of 1/256 of the parameter. Rounding can leave a double
// root's discriminant a hair below 0; any root taken from 0 instead is
// still a point of the curve, so the box never grows past the curve. The
// products are 64-bit, so that no coordinate of the 32-bit plane overflows.
void addAxisExtreme(Range<int64_t> &range, int64_t p0, int64_t p1, int64_t p2, int64_t p3) {
  const int64_t b = 3 * (p1 - p0), c = 3 * (p2 - p1) - b, a = (p3 - p0) - 3 * (p2 - p1);
  int64_t d = 128;
  if (a != 0) {
    const double e = 2.0 * double(c), f = 3.0 * double(a);
    const double discriminant = e * e - 4 * f * double(b);
    const double g = std::sqrt(discriminant > 0 ? discriminant : 0.0);
    d = in256ths((-e - g) / (2 * f));
    if (d <= 0 || d >= 256) d = in256ths((g - e) / (2 * f));
    if (d < 1 || d > 255) return;
  }
  range.add(p0 + (((b + ((d * (((a * d) >> 8) + c)) >> 8)) * d) >> 8));
}

void addcurvetobbox(IntBox &box, IntPoint p0, IntPoint p1, IntPoint p2, IntPoint p3) {
  addAxisExtreme(box.x, p0.x, p1.x, p2.x, p3.x);
  addAxisExtreme(box.y, p0.y, p1.y, p2.y, p3.y);
}

// The same in doubles: the first root inside (0, 1), else the other; a
// parameter that is not a number adds nothing.
void addAxisExtremeF(Range<double> &range, double p0, double p1, double p2, double p3) {
  const double j = 3 * (p1 - p0), i = 3 * (p2 - p1) - j, k = (p3 - p0) - j - i;
  double t = 0.5;
  if (k != 0) {
    const double root = std::sqrt(4 * i * i - 12 * k * j);
    t = (-2 * i - root) / (6 * k);
    if (t <= 0 || t >= 1) t = (root - 2 * i) / (6 * k);
  }
  if (t > 0 && t < 1) range.add(((k * t + i) * t + j) * t + p0);
}

void addcurvetobboxF(DoubleBox &box, DoublePoint p0, DoublePoint p1, DoublePoint p2, DoublePoint p3) {
  addAxisExtremeF(box.x, p0.x, p1.x, p2.x, p3.x);
  addAxisExtremeF(box.y, p0.y, p1.y, p2.y, p3.y);
}

// ------------------------------------------------------------ rotated boxes

// A 14-bit fixed-point product rounded to whole units, halves away from
// zero; negative values are rounded as their magnitude, so that a turned
// box is the mirror image of the box turned the other way.
int64_t round14(int64_t v) { return v >= 0 ? (v + 8192) >> 14 : -((8192 - v) >> 14); }

// Turns in the integer form: 14-bit sines and cosines of the library's table.
class IntTurn {
 public:
  explicit IntTurn(int32_t angle) { getanglesincos(angle, &sine_, &cosine_, 14); }
  IntPoint operator()(int64_t x, int64_t y) const {
    return {clamp32(round14(cosine_ * x - sine_ * y)), clamp32(round14(cosine_ * y + sine_ * x))};
  }

 private:
  int16_t sine_ = 0, cosine_ = 0;
};

class DoubleTurn {
 public:
  explicit DoubleTurn(int32_t angle) { getanglesincosF(angle, &sine_, &cosine_); }
  DoublePoint operator()(double x, double y) const { return {cosine_ * x - sine_ * y, sine_ * x + cosine_ * y}; }

 private:
  double sine_ = 0, cosine_ = 1;
};

// The elements of a device path that give its box: the points of lines
// and curves, a moveto's only when a line or curve follows it, and each
// curve with the point it starts from. `point` receives the points as
// `convert` makes them, `curve` a curve's start, control points and end.
template <class P, class OnPoint, class OnCurve>
void eachBoxElement(const TVD_Path &path, P (*convert)(talvenor::disp::Point), OnPoint point, OnCurve curve) {
  if (!path.elements) return;
  Locked memory(path.elements);
  const uint8_t *data = memory.data();
  bool pendingMove = false;
  P current{}, start{};
  for (uint32_t at = 0; at + sizeof(uint16_t) <= path.length;) {
    const uint16_t type = typeAt(data + at);
    const uint32_t size = std::max<uint32_t>(elementSize(type), TVD_PATH_CLOSESIZE);
    if (size > path.length - at) break;
    const uint8_t *values = data + at + kHead;
    switch (type) {
      case TVD_PATH_MOVETO:
        current = start = convert(pointAt(values));
        pendingMove = true;
        break;
      case TVD_PATH_LINETO:
      case TVD_PATH_CURVETO: {
        if (pendingMove) point(current);
        pendingMove = false;
        const P end = convert(pointAt(values + (type == TVD_PATH_CURVETO ? 4 : 0) * sizeof(double)));
        point(end);
        if (type == TVD_PATH_CURVETO)
          curve(current, convert(pointAt(values)), convert(pointAt(values + 2 * sizeof(double))), end);
        current = end;
        break;
      }
      case TVD_PATH_CLOSEPATH: current = start; break;
    }
    at += size;
  }
}

// The box of a device path turned by a turn: its points first, then the
// extremes of each curve whose turned control points lie outside the box so
// far. False for a path without points.
template <class P, class B, class Turn, class AddCurve>
bool turnedBox(const TVD_Path &path, P (*convert)(talvenor::disp::Point), const Turn &turn, B &box, AddCurve addCurve) {
  bool any = false;
  auto turned = [&](P p) { return turn(p.x, p.y); };
  eachBoxElement<P>(
      path, convert,
      [&](P p) {
        box.add(turned(p));
        any = true;
      },
      [](P, P, P, P) {});
  if (!any) return false;
  eachBoxElement<P>(
      path, convert, [](P) {},
      [&](P p0, P p1, P p2, P p3) {
        const auto c1 = turned(p1), c2 = turned(p2);
        if (box.outside(c1) || box.outside(c2)) addCurve(box, turned(p0), c1, c2, turned(p3));
      });
  return true;
}

IntPoint truncated(talvenor::disp::Point p) { return {TV_DoubleToCoord(p.x), TV_DoubleToCoord(p.y)}; }
DoublePoint asDouble(talvenor::disp::Point p) { return {p.x, p.y}; }

void writeCorners(int32_t *corners, const IntPoint (&c)[4]) {
  for (int i = 0; i < 4; ++i) {
    corners[2 * i] = c[i].x;
    corners[2 * i + 1] = c[i].y;
  }
}

// A path without points has no box: zeros, and no extent.
int32_t noBox(int32_t *corners) {
  if (corners) std::fill(corners, corners + 8, 0);
  return 0;
}

// Whole units of a turned frame, integer or not: truncated toward zero
// into the 32-bit plane.
int32_t toCoord(int32_t v) { return v; }
int32_t toCoord(int64_t v) { return clamp32(v); }
int32_t toCoord(double v) { return TV_DoubleToCoord(v); }

// The device path's box in the frame turned by the angle, a unit wider each
// side, its corners turned back; the extent along the turned x axis.
template <class Turn, class B, class P, class AddCurve>
int32_t turnedCorners(TVD_Output *output, int32_t angle, int32_t *corners, B box, P (*convert)(talvenor::disp::Point),
                      AddCurve addCurve) {
  if (!output || !output->devicepath || !corners) return noBox(corners);
  if (!turnedBox(*output->devicepath, convert, Turn(angle), box, addCurve)) return noBox(corners);
  const auto x0 = box.x.low - 1, x1 = box.x.high + 1, y0 = box.y.low - 1, y1 = box.y.high + 1;
  const Turn back(clamp32(-int64_t(angle)));
  auto corner = [&](auto x, auto y) {
    const auto p = back(x, y);
    return IntPoint{toCoord(p.x), toCoord(p.y)};
  };
  writeCorners(corners, {corner(x0, y0), corner(x1, y0), corner(x1, y1), corner(x0, y1)});
  return toCoord(x1 - x0 + 1);
}

}  // namespace

// ================================================================== walks

void TVD_ProcessPathF(const void *elements, int32_t length, const TM2D *transform, TVD_ProcessPathFunc segment,
                      uintptr_t userdata) {
  if (!segment) return;
  ProcessWalk walk(transform, segment, userdata);
  eachOldElement(
      static_cast<const uint8_t *>(elements), length,
      [&](uint16_t type, uint32_t offset, const uint8_t *values) { return walk.element(type, offset, values); });
}

void processpathh(MHandle elements, int32_t count, TVD_IntSegmentFunc segment, void *userdata, int16_t close) {
  if (!elements || !segment) return;
  Locked memory(elements);
  // The walk reads no further than the block's whole elements.
  int32_t whole = 0;
  eachOldElement(memory.data(), clamp32(int64_t(std::min<size_t>(elements->size, INT32_MAX))),
                 [&](uint16_t type, uint32_t, const uint8_t *) { return type != 0 && ++whole < count; });
  processpath(memory.data(), std::min(count, whole), segment, userdata, close);
}

// ================================================================== boxes

int32_t TVD_CalcPathLBBox(LBBox *box, const void *elements, int32_t length, const TM2D *transform) {
  if (!box) return 0;
  const auto *data = static_cast<const uint8_t *>(elements);
  IntBox found = kEmptyIntBox;
  IntPoint pendingMove{}, current{}, start{};
  bool pending = false, curves = false;
  eachOldElement(data, length, [&](uint16_t type, uint32_t, const uint8_t *values) {
    switch (type) {
      case TVD_PATH_MOVETO:
        pendingMove = oldPoint(values, 0, transform);
        pending = true;
        break;
      case TVD_PATH_LINETO:
      case TVD_PATH_CURVETO:
        if (pending) found.add(pendingMove);
        pending = false;
        found.add(oldPoint(values, type == TVD_PATH_CURVETO ? 2 : 0, transform));
        curves = curves || type == TVD_PATH_CURVETO;
        break;
    }
    return true;
  });
  if (curves) {
    eachOldElement(data, length, [&](uint16_t type, uint32_t, const uint8_t *values) {
      if (type == TVD_PATH_MOVETO) current = start = oldPoint(values, 0, transform);
      if (type == TVD_PATH_LINETO) current = oldPoint(values, 0, transform);
      if (type == TVD_PATH_CLOSEPATH) current = start;
      if (type != TVD_PATH_CURVETO) return true;
      const IntPoint c1 = oldPoint(values, 0, transform), c2 = oldPoint(values, 1, transform);
      const IntPoint end = oldPoint(values, 2, transform);
      if (found.outside(c1) || found.outside(c2)) addcurvetobbox(found, current, c1, c2, end);
      current = end;
      return true;
    });
  }
  if (found.x.low >= found.x.high) return 0;
  *box = {clamp32(found.x.low), clamp32(found.y.low), clamp32(found.x.high), clamp32(found.y.high)};
  return 1;
}

int32_t calcpathbboxangle(TVD_Output *output, int32_t angle, int32_t *corners) {
  return turnedCorners<IntTurn>(output, angle, corners, kEmptyIntBox, truncated, addcurvetobbox);
}

int32_t calcpathbboxangleF(TVD_Output *output, int32_t angle, int32_t *corners) {
  return turnedCorners<DoubleTurn>(output, angle, corners, kEmptyDoubleBox, asDouble, addcurvetobboxF);
}

int32_t calcmaxdistancefrompointtobbox(TVD_Output *output, int32_t x, int32_t y, const LBBox *box) {
  if (!output || !box) return 0;
  const auto xres = static_cast<uint16_t>(output->xresolution), yres = static_cast<uint16_t>(output->yresolution);
  // Without both resolutions there is nothing to scale by.
  const double scale = xres && yres ? double(xres) / double(yres) : 1.0;
  const IntPoint corners[4] = {
      {box->left, box->top}, {box->right, box->top}, {box->right, box->bottom}, {box->left, box->bottom}};
  double farthest = 0;
  for (const IntPoint &c : corners) {
    const double dx = double(c.x) - x, dy = (double(c.y) - y) * scale;
    farthest = std::max(farthest, std::trunc(std::sqrt(dx * dx + dy * dy)));
  }
  return TV_DoubleToCoord(farthest);
}

void getanglesincosF(int32_t angle, double *sine, double *cosine) {
  // The library's angle constant, not the full-precision one: gradients
  // sent to drivers are placed with it.
  const double radians = double(angle) * 3.14159265 / 180000.0;
  if (sine) *sine = std::sin(radians);
  if (cosine) *cosine = std::cos(radians);
}
