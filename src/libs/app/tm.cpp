// 2D transformation matrices: building object transforms from translations,
// rotations and scalings, and mapping points and distances both ways.
#include <algorithm>
#include <array>
#include <cmath>

#include "TalvenorApp.h"

namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;

// Integer results round half up, and saturate rather than overflow.
COORD rounded(double v) { return TV_DoubleToCoord(std::floor(v + 0.5)); }

void setIdentity(TM2D &m) {
  m.a = m.d = 1;
  m.b = m.c = m.tx = m.ty = 0;
}

// The six numbers in the order every array form of a matrix uses.
std::array<double, 6> coefficients(const TM2D &m) { return {m.a, m.b, m.c, m.d, m.tx, m.ty}; }

double determinant(const TM2D &m) { return m.a * m.d - m.b * m.c; }

// A point moved by a distance in the matrix's input coordinates lands this
// far from where it did.
void moveOrigin(TM2D &m, double dx, double dy) {
  m.tx += dx * m.a + dy * m.c;
  m.ty += dx * m.b + dy * m.d;
}

// Maps an output point back to the input point; a singular matrix gives the
// point itself.
void inverseMap(const TM2D &m, double x1, double y1, double &x, double &y) {
  double det = determinant(m);
  if (det == 0) {
    x = x1;
    y = y1;
    return;
  }
  x = (m.d * x1 - m.c * y1 - m.d * m.tx + m.c * m.ty) / det;
  y = (m.a * y1 - m.b * x1 - m.a * m.ty + m.b * m.tx) / det;
}

void store(COORD *out, double v) {
  if (out) *out = rounded(v);
}

void store(double *out, double v) {
  if (out) *out = v;
}

}  // namespace

TM2D *TV_CreateTM2D(apphandle app) {
  auto *matrix = static_cast<TM2D *>(TV_MAlloc(app, sizeof(TM2D)));
  if (!matrix) return nullptr;
  matrix->app = app;
  setIdentity(*matrix);
  return matrix;
}

TM2D *TV_InitTM2D(TM2D *matrix) {
  if (matrix) setIdentity(*matrix);
  return matrix;
}

void TV_FreeTM2D(TM2D *matrix) { TV_MFree(matrix); }

void TV_CopyTM2D(TM2D *destination, const TM2D *source) {
  if (destination && source) *destination = *source;
}

TM2D *TV_CloneTM2D(const TM2D *matrix) {
  if (!matrix) return nullptr;
  auto *clone = static_cast<TM2D *>(TV_MAlloc(matrix->app, sizeof(TM2D)));
  if (clone) *clone = *matrix;
  return clone;
}

void TV_GetTM2D(const TM2D *matrix, int32_t values[6], int32_t scale) {
  if (!matrix || !values) return;
  std::ranges::transform(coefficients(*matrix), values, [scale](double v) { return rounded(v * scale); });
}

void TV_GetTM2DF(const TM2D *matrix, double values[6]) {
  if (!matrix || !values) return;
  std::ranges::copy(coefficients(*matrix), values);
}

TM2D *TV_SetTM2DF(TM2D *matrix, const double values[6]) {
  if (!matrix) return nullptr;
  if (!values) return TV_InitTM2D(matrix);
  matrix->a = values[0];
  matrix->b = values[1];
  matrix->c = values[2];
  matrix->d = values[3];
  matrix->tx = values[4];
  matrix->ty = values[5];
  return matrix;
}

// M maps first, N after it: N's linear part takes in M's results.
void TV_ConcateTM2D(TM2D *matrix, const TM2D *then) {
  if (!matrix || !then) return;
  const TM2D m = *matrix, n = *then;
  matrix->a = n.a * m.a + n.c * m.b;
  matrix->b = n.b * m.a + n.d * m.b;
  matrix->c = n.a * m.c + n.c * m.d;
  matrix->d = n.b * m.c + n.d * m.d;
  matrix->tx = n.a * m.tx + n.c * m.ty + n.tx;
  matrix->ty = n.b * m.tx + n.d * m.ty + n.ty;
}

int32_t TV_InvertTM2D(TM2D *matrix) {
  if (!matrix) return 0;
  double det = determinant(*matrix);
  if (det == 0) return 0;
  const TM2D m = *matrix;
  matrix->a = m.d / det;
  matrix->b = -m.b / det;
  matrix->c = -m.c / det;
  matrix->d = m.a / det;
  matrix->tx = -(matrix->a * m.tx + matrix->c * m.ty);
  matrix->ty = -(matrix->b * m.tx + matrix->d * m.ty);
  return 1;
}

void TV_TranslateTM2D(TM2D *matrix, COORD dx, COORD dy) {
  if (matrix && (dx || dy)) moveOrigin(*matrix, dx, dy);
}

// A zero denominator would fill the matrix with infinities; such a scaling
// is refused and the matrix left as it was.
void TV_ScaleTM2D(TM2D *matrix, int32_t xnum, int32_t xden, int32_t ynum, int32_t yden) {
  if (!matrix || xden == 0 || yden == 0) return;
  if (xnum == xden && ynum == yden) return;
  double sx = double(xnum) / xden, sy = double(ynum) / yden;
  matrix->a *= sx;
  matrix->b *= sx;
  matrix->c *= sy;
  matrix->d *= sy;
}

// Turns the x axis by the second angle and the y axis by the first, about the
// centre, before the matrix: equal angles rotate, different ones skew. The
// angles are degrees given as ratios (callers pass thousandths over 1000); a
// positive angle turns counter-clockwise on a page whose y grows downward.
// A zero denominator is refused, as in TV_ScaleTM2D.
void TV_RotateTM2D(TM2D *matrix, int32_t num1, int32_t den1, int32_t num2, int32_t den2, COORD cx, COORD cy) {
  if (!matrix || (num1 == 0 && num2 == 0) || den1 == 0 || den2 == 0) return;
  double theta1 = -(double(num1) / den1) * kRadiansPerDegree;
  double theta2 = -(double(num2) / den2) * kRadiansPerDegree;
  bool centred = cx != 0 || cy != 0;
  if (centred) moveOrigin(*matrix, cx, cy);
  const TM2D m = *matrix;
  double cos1 = std::cos(theta1), sin1 = std::sin(theta1);
  double cos2 = std::cos(theta2), sin2 = std::sin(theta2);
  matrix->a = cos2 * m.a + sin2 * m.c;
  matrix->b = cos2 * m.b + sin2 * m.d;
  matrix->c = cos1 * m.c - sin1 * m.a;
  matrix->d = cos1 * m.d - sin1 * m.b;
  if (centred) moveOrigin(*matrix, -double(cx), -double(cy));
}

int32_t TV_IsIdentityTM2D(const TM2D *matrix) {
  if (!matrix) return 0;
  return coefficients(*matrix) == std::array<double, 6>{1, 0, 0, 1, 0, 0};
}

int32_t TV_IsEqualTM2D(const TM2D *m, const TM2D *n) {
  if (!m || !n) return 0;
  return coefficients(*m) == coefficients(*n);
}

void TV_ApplyTM2D(const TM2D *matrix, COORD *x, COORD *y, COORD x0, COORD y0) {
  if (!matrix) return;
  store(x, matrix->a * x0 + matrix->c * y0 + matrix->tx);
  store(y, matrix->b * x0 + matrix->d * y0 + matrix->ty);
}

void TV_ApplyTM2DF(const TM2D *matrix, double *x, double *y, const double *x0, const double *y0) {
  if (!matrix || !x0 || !y0) return;
  double px = *x0, py = *y0;
  store(x, matrix->a * px + matrix->c * py + matrix->tx);
  store(y, matrix->b * px + matrix->d * py + matrix->ty);
}

void TV_DeltaApplyTM2D(const TM2D *matrix, COORD *dx, COORD *dy, COORD dx0, COORD dy0) {
  if (!matrix) return;
  store(dx, matrix->a * dx0 + matrix->c * dy0);
  store(dy, matrix->b * dx0 + matrix->d * dy0);
}

void TV_InverseApplyTM2D(const TM2D *matrix, COORD *x, COORD *y, COORD x1, COORD y1) {
  if (!matrix) return;
  double px, py;
  inverseMap(*matrix, x1, y1, px, py);
  store(x, px);
  store(y, py);
}

void TV_InverseApplyTM2DF(const TM2D *matrix, double *x, double *y, const double *x1, const double *y1) {
  if (!matrix || !x1 || !y1) return;
  double px, py;
  inverseMap(*matrix, *x1, *y1, px, py);
  store(x, px);
  store(y, py);
}

void TV_InverseDeltaApplyTM2D(const TM2D *matrix, COORD *dx, COORD *dy, COORD dx1, COORD dy1) {
  if (!matrix) return;
  const TM2D &m = *matrix;
  double det = determinant(m);
  if (det == 0) {
    store(dx, dx1);
    store(dy, dy1);
    return;
  }
  store(dx, (m.d * dx1 - m.c * dy1) / det);
  store(dy, (m.a * dy1 - m.b * dx1) / det);
}
