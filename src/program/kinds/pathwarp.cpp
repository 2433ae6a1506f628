// Path warping: a path object's points bent into the band between two
// guide paths or spread over the inside of a closed shape, as the text
// objects set text between two paths and inside one. Guides and shapes are
// walked with the display library's flattening walk for every point, so a
// warp costs a walk per point mapped; with subdivision lines and curves
// are cut into pieces of about 4 points first, and the mapped pieces are
// smoothed back into curves.
#include <algorithm>
#include <cmath>
#include <new>
#include <utility>
#include <vector>

#include "TalvenorDisp.h"
#include "kinds/kinds.h"
#include "objects/objects.h"

using namespace talvenor::vlm;

namespace {

// Pieces of about 4 points: the length, in units, of one subdivision step.
constexpr double kWarpStep = 101600.0;

// Where a walk along one guide stands: the distance still to go (by
// length) or the x wanted (by x), and the point found.
struct GuideCursor {
  double distance = 0, x = 0, y = 0;
};

// One scan line through the shape: its crossings and the pieces of the
// shape's outline lying on it.
struct ScanLine {
  double line = 0;
  std::vector<COORD> crossings;
  std::vector<std::pair<COORD, COORD>> pieces;
  bool failed = false;
};

struct Extent {
  double left = 0, top = 0, width = 0, height = 0;
};

// The box of a walkable path without a transform; false for a box without
// width or height.
bool boxOf(const std::vector<uint8_t> &elements, Extent &box) {
  LBBox b{};
  if (elements.empty() || !TVD_CalcPathLBBox(&b, elements.data(), static_cast<int32_t>(elements.size()), nullptr))
    return false;
  box = {double(b.left), double(b.top), std::fabs(double(b.right) - b.left), std::fabs(double(b.bottom) - b.top)};
  return box.width > 0 && box.height > 0;
}

void walk(const std::vector<uint8_t> &elements, TVD_ProcessPathFunc segment, void *data) {
  TVD_ProcessPathF(elements.data(), static_cast<int32_t>(elements.size()), nullptr, segment,
                   reinterpret_cast<uintptr_t>(data));
}

// The box of one guide, which may be straight along either axis; false for
// a guide with no segment at all.
bool guideBox(const std::vector<uint8_t> &elements, Extent &box) {
  struct Ends {
    double l = 0, t = 0, r = 0, b = 0;
    bool any = false;
  } ends;
  walk(
      elements,
      [](int32_t x1, int32_t y1, int32_t x2, int32_t y2, TVD_ProcessPathInfo *info) -> int16_t {
        auto &e = *reinterpret_cast<Ends *>(info->userdata);
        if (!e.any) e.l = e.r = x1, e.t = e.b = y1, e.any = true;
        e.l = std::min({e.l, double(x1), double(x2)}), e.r = std::max({e.r, double(x1), double(x2)});
        e.t = std::min({e.t, double(y1), double(y2)}), e.b = std::max({e.b, double(y1), double(y2)});
        return 1;
      },
      &ends);
  if (!ends.any) return false;
  LBBox b{};
  if (TVD_CalcPathLBBox(&b, elements.data(), static_cast<int32_t>(elements.size()), nullptr)) {
    box = {double(b.left), double(b.top), std::fabs(double(b.right) - b.left), std::fabs(double(b.bottom) - b.top)};
    return true;
  }
  box = {ends.l, ends.t, ends.r - ends.l, ends.b - ends.t};
  return true;
}

// Everything one warp needs to map a point.
struct Warp {
  enum Mode { kByLength, kByX, kInside } mode = kByLength;
  Extent source, guides, shapeBox;
  double left = 0, top = 0, width = 0, height = 0;  // the target box
  double frameLeft = 0, frameTop = 0;
  std::vector<uint8_t> topGuide, bottomGuide, shape;
  double topLength = 0, bottomLength = 0;
  GuideCursor topCursor, bottomCursor;
  bool columns = false;
  ScanLine scan;

  // The point (x, y) of the path mapped into the target, back in the path's
  // own coordinates.
  std::pair<COORD, COORD> map(double x, double y) {
    double rx = 0, ry = 0;
    switch (mode) {
      case kByLength: byLength(x, y, rx, ry); break;
      case kByX: byX(x, y, rx, ry); break;
      case kInside: inside(x, y, rx, ry); break;
    }
    return {TV_DoubleToCoord(rx - frameLeft), TV_DoubleToCoord(ry - frameTop)};
  }

  void byLength(double x, double y, double &rx, double &ry) {
    const double f = (x - source.left) / source.width;
    topCursor.distance = f * topLength;
    walk(topGuide, getpathdistort1func, &topCursor);
    bottomCursor.distance = f * bottomLength;
    walk(bottomGuide, getpathdistort1func, &bottomCursor);
    const double v = (y - source.top) / source.height;
    const double gx = topCursor.x + (bottomCursor.x - topCursor.x) * v;
    const double gy = topCursor.y + (bottomCursor.y - topCursor.y) * v;
    rx = left + std::trunc(width * (gx - guides.left) / guides.width);
    ry = top + std::trunc(height * (gy - guides.top) / guides.height);
  }

  void byX(double x, double y, double &rx, double &ry) {
    const double gx = guides.left + guides.width * (x - source.left) / source.width;
    topCursor.x = bottomCursor.x = gx;
    walk(topGuide, getpathdistort2func, &topCursor);
    walk(bottomGuide, getpathdistort2func, &bottomCursor);
    const double gy = topCursor.y + (bottomCursor.y - topCursor.y) * (y - source.top) / source.height;
    rx = left + std::trunc(width * (x - source.left) / source.width);
    ry = top + std::trunc(height * (gy - guides.top) / guides.height);
  }

  // The spans inside the shape along the scan line: its crossings paired in
  // ascending order, then the pieces lying on the line merged in.
  std::vector<std::pair<double, double>> spans() {
    std::vector<COORD> &c = scan.crossings;
    if (c.size() % 2) c.pop_back();
    std::sort(c.begin(), c.end());
    std::vector<std::pair<double, double>> spans;
    for (size_t i = 0; i + 1 < c.size(); i += 2) spans.emplace_back(c[i], c[i + 1]);
    for (auto [p0, p1] : scan.pieces) {
      // An edge drawn against the scan's direction is the same piece of the
      // line: taken as it stood, its span would have a negative length.
      if (p0 > p1) std::swap(p0, p1);
      size_t k = 0;
      for (; k < spans.size(); ++k) {
        if (spans[k].first > p1) {
          spans.insert(spans.begin() + static_cast<ptrdiff_t>(k), {double(p0), double(p1)});
          break;
        }
        if (spans[k].second >= p0) {
          spans[k] = {std::min<double>(spans[k].first, p0), std::max<double>(spans[k].second, p1)};
          while (k + 1 < spans.size() && spans[k + 1].first <= spans[k].second &&
                 spans[k + 1].second >= spans[k].first) {
            spans[k] = {std::min(spans[k].first, spans[k + 1].first), std::max(spans[k].second, spans[k + 1].second)};
            spans.erase(spans.begin() + static_cast<ptrdiff_t>(k) + 1);
          }
          break;
        }
      }
      if (k == spans.size()) spans.emplace_back(p0, p1);
    }
    return spans;
  }

  void inside(double x, double y, double &rx, double &ry) {
    scan.crossings.clear();
    scan.pieces.clear();
    scan.line = columns ? std::trunc(shapeBox.left + shapeBox.width * (x - source.left) / source.width)
                        : std::trunc(shapeBox.top + shapeBox.height * (y - source.top) / source.height);
    walk(shape, columns ? getpathwarpyfunc : getpathwarpxfunc, &scan);
    const std::vector<std::pair<double, double>> found = spans();
    double total = 0;
    for (const auto &[start, end] : found) total += end - start;
    // Across the scan the point is placed linearly; along it, it goes to
    // the same share of the inside's length, holes skipped.
    rx = left + std::trunc(width * (x - source.left) / source.width);
    ry = top + std::trunc(height * (y - source.top) / source.height);
    if (found.empty()) return;
    double &b = columns ? ry : rx;
    double d = columns ? total * (y - source.top) / source.height : total * (x - source.left) / source.width;
    for (const auto &[start, end] : found) {
      if (end - start >= d) {
        b = columns ? top + std::trunc(height * (start + d - shapeBox.top) / shapeBox.height)
                    : left + std::trunc(width * (start + d - shapeBox.left) / shapeBox.width);
        return;
      }
      d -= end - start;
    }
  }
};

// The new path, built element by element from the old one.
class Warper {
 public:
  Warper(Warp &warp, bool subdivide, double scaleX, double scaleY)
      : warp_(warp), subdivide_(subdivide), scaleX_(scaleX), scaleY_(scaleY) {}

  PathBuilder out;

  void element(const uint8_t *at) {
    const uint16_t type = pathElementType(at) & PATH_TYPEMASK;
    const auto point = [at](uint32_t i) {
      return std::pair<double, double>{pathCoord(at, 2 * i), pathCoord(at, 2 * i + 1)};
    };
    if (type >= PATH_ABOVEPATH && type <= PATH_BELOWPATH) {
      out.add(type);
      return;
    }
    if (!subdivide_) {
      switch (type) {
        case PATH_MOVETO:
        case PATH_LINETO: {
          const auto p = mapped(point(0));
          out.add(type, {p.first, p.second});
          break;
        }
        case PATH_CURVETO: {
          const auto c1 = mapped(point(0)), c2 = mapped(point(1)), p = mapped(point(2));
          out.add(type, {c1.first, c1.second, c2.first, c2.second, p.first, p.second});
          break;
        }
        case PATH_CLOSECURVE: {
          const auto c1 = mapped(point(0)), c2 = mapped(point(1));
          out.add(type, {c1.first, c1.second, c2.first, c2.second});
          break;
        }
        case PATH_CLOSEPATH: out.add(type); break;
        default: break;
      }
      return;
    }
    switch (type) {
      case PATH_MOVETO: {
        current_ = start_ = point(0);
        const auto p = mapped(current_);
        out.add(PATH_MOVETO, {p.first, p.second});
        break;
      }
      case PATH_LINETO:
        line(point(0));
        current_ = point(0);
        smooth();
        break;
      case PATH_CURVETO:
        curve(point(0), point(1), point(2), true);
        current_ = point(2);
        smooth();
        break;
      case PATH_CLOSEPATH:
        line(start_);
        smooth();
        out.add(PATH_CLOSEPATH);
        break;
      case PATH_CLOSECURVE:
        // The closing element goes back to the start in a straight line.
        curve(point(0), point(1), start_, false);
        smooth();
        out.add(PATH_CLOSEPATH);
        break;
      default: break;
    }
  }

 private:
  using XYd = std::pair<double, double>;
  Warp &warp_;
  bool subdivide_;
  double scaleX_, scaleY_;
  XYd current_{0, 0}, start_{0, 0};
  std::vector<COORD> buffer_;

  std::pair<COORD, COORD> mapped(XYd p) { return warp_.map(p.first, p.second); }
  void add(XYd p) {
    const auto m = mapped(p);
    buffer_.push_back(m.first);
    buffer_.push_back(m.second);
  }
  void smooth() { smoothPoints(out, buffer_); }
  // Lengths after the linear box mapping.
  double length(XYd a, XYd b) const {
    return std::hypot((b.first - a.first) * scaleX_, (b.second - a.second) * scaleY_);
  }

  void line(XYd to) {
    add(current_);
    const auto n = static_cast<int64_t>(length(current_, to) / kWarpStep);
    for (int64_t k = 1; k < n; ++k)
      add({current_.first + std::trunc((to.first - current_.first) * double(k) / double(n)),
           current_.second + std::trunc((to.second - current_.second) * double(k) / double(n))});
    add(to);
  }

  void curve(XYd c1, XYd c2, XYd to, bool withEnd) {
    add(current_);
    const auto b = static_cast<int64_t>((length(current_, c1) + length(c1, c2) + length(c2, to)) / kWarpStep);
    if (b > 0) {
      const int32_t steps = b < 4 ? 4 : b < 8 ? 8 : b < 16 ? 16 : b < 32 ? 32 : 64;
      const XYd A{3 * (c1.first - current_.first), 3 * (c1.second - current_.second)};
      const XYd B{3 * (c2.first - c1.first) - A.first, 3 * (c2.second - c1.second) - A.second};
      const XYd C{to.first - current_.first - A.first - B.first, to.second - current_.second - A.second - B.second};
      for (int32_t k = 1; k < steps; ++k) {
        // The parameter in whole 256ths, as the steps are counted.
        const double t = double(k * (256 / steps)) / 256.0;
        add({current_.first + std::trunc(((C.first * t + B.first) * t + A.first) * t),
             current_.second + std::trunc(((C.second * t + B.second) * t + A.second) * t)});
      }
    }
    if (withEnd) add(to);
  }
};

// The warp of the object's path through `warp`: the source box read, the
// new path built and put in place, the frame refitted.
int32_t warpPath(Object *object, const CBBox *target, Warp &warp, bool subdivide, UndoCapture *capture) {
  if (!object || object->kind != KIND_PATH || !target) return 0;
  auto &p = *reinterpret_cast<PathObj *>(object);
  const PathSpan span = pathSpan(p.path);
  if (!span.begin) return 0;
  try {
    if (!boxOf(walkablePath(span.begin, span.end, nullptr), warp.source)) return 0;
    warp.left = target->left, warp.top = target->top;
    warp.width = double(target->right) - target->left, warp.height = double(target->bottom) - target->top;
    warp.frameLeft = p.frame.left, warp.frameTop = p.frame.top;
    Warper warper(warp, subdivide, warp.width / warp.source.width, warp.height / warp.source.height);
    for (const uint8_t *at = span.begin; wholePathElement(at, span.end); at = nextPathElement(at, span.end))
      warper.element(at);
    if (warp.scan.failed) return 0;
    if (!warper.out.replace(p.path, capture)) return 0;
  } catch (const std::bad_alloc &) {
    return 0;
  }
  fix_PATH(object, capture);
  return 1;
}

}  // namespace

int16_t getpathlengthfunc(int32_t x1, int32_t y1, int32_t x2, int32_t y2, TVD_ProcessPathInfo *info) {
  *reinterpret_cast<double *>(info->userdata) += std::hypot(double(x2) - x1, double(y2) - y1);
  return 1;
}

int16_t getpathdistort1func(int32_t x1, int32_t y1, int32_t x2, int32_t y2, TVD_ProcessPathInfo *info) {
  auto &cursor = *reinterpret_cast<GuideCursor *>(info->userdata);
  const double m = std::hypot(double(x2) - x1, double(y2) - y1);
  if (cursor.distance <= m) {
    const double d = m > 0 ? cursor.distance / m : 0;
    cursor.x = x1 + (double(x2) - x1) * d, cursor.y = y1 + (double(y2) - y1) * d;
    return 0;
  }
  cursor.distance -= m;
  cursor.x = x2, cursor.y = y2;
  return 1;
}

int16_t getpathdistort2func(int32_t x1, int32_t y1, int32_t x2, int32_t y2, TVD_ProcessPathInfo *info) {
  auto &cursor = *reinterpret_cast<GuideCursor *>(info->userdata);
  const double gx = cursor.x;
  if (gx < std::min(x1, x2) || gx > std::max(x1, x2)) return 1;
  // A vertical piece at the wanted x has no one y there: its upper end.
  cursor.y = x1 == x2 ? std::min(y1, y2) : y1 + (double(y2) - y1) * (gx - x1) / (double(x2) - x1);
  return 0;
}

namespace {

// One segment against a scan line: `along` the coordinates along the line,
// `across` those across it.
int16_t scanSegment(ScanLine &scan, int32_t along1, int32_t across1, int32_t along2, int32_t across2) {
  try {
    if (across1 == across2 && across1 == scan.line) {
      scan.pieces.emplace_back(along1, along2);
    } else if (scan.line >= std::min(across1, across2) && scan.line <= std::max(across1, across2)) {
      scan.crossings.push_back(TV_DoubleToCoord(
          std::trunc(along1 + (scan.line - across1) * (double(along2) - along1) / (double(across2) - across1))));
    }
    return 1;
  } catch (const std::bad_alloc &) {
    scan.failed = true;
    return 0;
  }
}

}  // namespace

int16_t getpathwarpxfunc(int32_t x1, int32_t y1, int32_t x2, int32_t y2, TVD_ProcessPathInfo *info) {
  return scanSegment(*reinterpret_cast<ScanLine *>(info->userdata), x1, y1, x2, y2);
}

int16_t getpathwarpyfunc(int32_t x1, int32_t y1, int32_t x2, int32_t y2, TVD_ProcessPathInfo *info) {
  return scanSegment(*reinterpret_cast<ScanLine *>(info->userdata), y1, x1, y2, x2);
}

int32_t VLM_PathBetweenPaths(Object *object, const CBBox *target, const uint8_t *top, uint32_t toplength,
                             const uint8_t *bottom, uint32_t bottomlength, int32_t bylength, int32_t subdivide,
                             UndoCapture *capture) {
  if (!top || !bottom) return 0;
  Warp warp;
  try {
    warp.topGuide = walkablePath(top, top + toplength, nullptr);
    warp.bottomGuide = walkablePath(bottom, bottom + bottomlength, nullptr);
  } catch (const std::bad_alloc &) {
    return 0;
  }
  Extent a, b;
  if (!guideBox(warp.topGuide, a) || !guideBox(warp.bottomGuide, b)) return 0;
  const double l = std::min(a.left, b.left), t = std::min(a.top, b.top);
  warp.guides = {l, t, std::max(a.left + a.width, b.left + b.width) - l,
                 std::max(a.top + a.height, b.top + b.height) - t};
  if (warp.guides.width <= 0 || warp.guides.height <= 0) return 0;
  warp.mode = bylength ? Warp::kByLength : Warp::kByX;
  if (bylength) {
    walk(warp.topGuide, getpathlengthfunc, &warp.topLength);
    walk(warp.bottomGuide, getpathlengthfunc, &warp.bottomLength);
  }
  return warpPath(object, target, warp, subdivide != 0, capture);
}

int32_t VLM_PathInPath(Object *object, const CBBox *target, MHandle shape, int16_t columns, int32_t subdivide,
                       UndoCapture *capture) {
  const PathSpan span = pathSpan(shape);
  if (!span.begin) return 0;
  Warp warp;
  try {
    warp.shape = walkablePath(span.begin, span.end, nullptr);
  } catch (const std::bad_alloc &) {
    return 0;
  }
  if (!boxOf(warp.shape, warp.shapeBox)) return 0;
  warp.mode = Warp::kInside;
  warp.columns = columns != 0;
  return warpPath(object, target, warp, subdivide != 0, capture);
}
