// Path hit tests: whether a small box around a click touches the outline of
// the output's device path, or has its centre inside the path. The path is
// walked as straight segments, each tested against the box in whole device
// units; the inside test counts the crossings of the centre's row on either
// side of the centre (even-odd).
#include <algorithm>
#include <cmath>

#include "TalvenorDisp.h"
#include "disp_internal.h"

namespace {

struct Corner {
  double x, y;
};

// One call's test: the hit box in device units, its edges, and for the
// inside test its centre and the crossings on either side of it.
struct HitTest {
  int32_t left, top, right, bottom;
  Corner edges[4][2];  // top, left, right, bottom: the order they are tried in
  int32_t cx, cy;
  uint32_t crossingsLeft = 0, crossingsRight = 0;
  bool hit = false;

  HitTest(const TVD_Output &o, const CBBox &box) {
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    TV_ApplyTM2D(o.basetransform, &x0, &y0, box.left, box.top);
    TV_ApplyTM2D(o.basetransform, &x1, &y1, box.right, box.bottom);
    left = std::min(x0, x1);
    right = std::max(x0, x1);
    top = std::min(y0, y1);
    bottom = std::max(y0, y1);
    const Corner lt{double(left), double(top)}, rt{double(right), double(top)};
    const Corner rb{double(right), double(bottom)}, lb{double(left), double(bottom)};
    edges[0][0] = lt, edges[0][1] = rt;
    edges[1][0] = lt, edges[1][1] = lb;
    edges[2][0] = rt, edges[2][1] = rb;
    edges[3][0] = lb, edges[3][1] = rb;
    cx = static_cast<int32_t>((int64_t(left) + right) >> 1);
    cy = static_cast<int32_t>((int64_t(top) + bottom) >> 1);
  }
};

// Whether segment P-Q meets edge E0-E1, both ends included, in exact
// arithmetic on whole units: the parameters along both lie in [0, 1].
bool crosses(Corner p, Corner q, Corner e0, Corner e1) {
  const double ax = p.x - q.x, ay = p.y - q.y;
  const double bx = e1.x - e0.x, by = e1.y - e0.y;
  const double cx = e0.x - p.x, cy = e0.y - p.y;
  const double d = ax * by - ay * bx;
  const double alpha = ay * cx - ax * cy;
  const double beta = bx * cy - cx * by;
  if (d > 0) return alpha >= 0 && alpha <= d && beta >= 0 && beta <= d;
  if (d < 0) return alpha <= 0 && alpha >= d && beta <= 0 && beta >= d;
  return d == 0 && alpha == 0 && beta == 0;
}

// The segment's ends and extent, each truncated toward zero.
struct Segment {
  Corner p, q;
  double minX, maxX, minY, maxY;

  Segment(double x0, double y0, double x1, double y1)
      : p{std::trunc(x0), std::trunc(y0)},
        q{std::trunc(x1), std::trunc(y1)},
        minX(std::trunc(std::min(x0, x1))),
        maxX(std::trunc(std::max(x0, x1))),
        minY(std::trunc(std::min(y0, y1))),
        maxY(std::trunc(std::max(y0, y1))) {}
};

// A segment hits when it lies in the box or crosses one of its edges.
bool touchesBox(const HitTest &t, const Segment &s) {
  if (s.maxY < t.top || s.minY > t.bottom || s.maxX < t.left || s.minX > t.right) return false;
  if (s.minX >= t.left && s.maxX <= t.right && s.minY >= t.top && s.maxY <= t.bottom) return true;
  for (const auto &edge : t.edges)
    if (crosses(s.p, s.q, edge[0], edge[1])) return true;
  return false;
}

// A hit ends the walk.
int16_t record(HitTest &t, bool hit) {
  if (hit) t.hit = true;
  return hit ? 0 : 1;
}

int16_t ppf_pointnearpath(double x0, double y0, double x1, double y1, void *test) {
  HitTest &t = *static_cast<HitTest *>(test);
  return record(t, touchesBox(t, Segment(x0, y0, x1, y1)));
}

// Where the segment crosses the centre's row, in single precision as the
// pickers of the program have always placed it.
double crossingX(double x0, double y0, double x1, double y1, int32_t cy) {
  const auto dx = static_cast<float>(x1 - x0), dy = static_cast<float>(double(cy) - y0);
  const auto run = static_cast<float>(y1 - y0);
  const float product = dx * dy;
  const float quotient = product / run;
  return std::trunc(static_cast<float>(x0) + quotient);
}

// A segment that reaches the centre's row is counted on the side it
// crosses; one whose upper end lies on the row is not, so that a vertex on
// the row counts once for its two segments.
int16_t ppf_pointinpath(double x0, double y0, double x1, double y1, void *test) {
  HitTest &t = *static_cast<HitTest *>(test);
  const Segment s(x0, y0, x1, y1);
  if (s.minY <= t.cy && t.cy <= s.maxY) {
    if (s.minY != s.maxY) {
      const double ix = crossingX(x0, y0, x1, y1, t.cy);
      if (ix >= t.left && ix <= t.right) return record(t, true);
      if (t.cy == s.minY) return 1;
      if (ix < t.cx) ++t.crossingsLeft;
      if (ix > t.cx) ++t.crossingsRight;
      return 1;
    }
    if (s.minX <= t.left && s.maxX >= t.right) return record(t, true);
  }
  return record(t, touchesBox(t, s));
}

int32_t nearTest(TVD_Output *output, const CBBox *box) {
  if (!output || !box || !output->basetransform) return 0;
  HitTest t(*output, *box);
  zz_path_process(output->devicepath, ppf_pointnearpath, &t, 0);
  return t.hit ? 1 : 0;
}

int32_t insideTest(TVD_Output *output, const CBBox *box) {
  if (!output || !box || !output->basetransform) return 0;
  HitTest t(*output, *box);
  zz_path_process(output->devicepath, ppf_pointinpath, &t, 1);
  if (t.hit) return 1;
  return t.crossingsLeft % 2 == 1 && t.crossingsRight != 0 ? 1 : 0;
}

}  // namespace

int32_t TVD_PointNearPath(TVD_Output *output, const CBBox *box) { return nearTest(output, box); }
int32_t TVD_PathNearPath(TVD_Output *output, const CBBox *box) { return nearTest(output, box); }
int32_t TVD_PointInPath(TVD_Output *output, const CBBox *box) { return insideTest(output, box); }
int32_t TVD_PathInPath(TVD_Output *output, const CBBox *box) { return insideTest(output, box); }
