// 2D matrices: building transforms, mapping both ways, rounding as
// floor(v + 0.5) and saturating instead of overflowing.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "TalvenorApp.h"
#include "TalvenorOS_testing.h"

namespace {

// Gives each test a fresh identity matrix that belongs to a local application record, and helpers
// that set and compare all six values. A point is mapped as x' = a*x + c*y + tx and y' = b*x + d*y
// + ty, with the values in the order a, b, c, d, tx, ty.
class Matrix : public testing::Test {
 protected:
  void SetUp() override {
    m = TV_CreateTM2D(&app);
    ASSERT_NE(m, nullptr);
  }
  void TearDown() override {
    TV_FreeTM2D(m);
    // Runs even after a test stopped at a failed ASSERT, so allocations that were made to fail do
    // not fail in the tests after it.
    OS_TestFailAllocationsAfter(-1);
  }
  void set(double a, double b, double c, double d, double tx, double ty) {
    const double values[6] = {a, b, c, d, tx, ty};
    TV_SetTM2DF(m, values);
  }
  void expectValues(double a, double b, double c, double d, double tx, double ty) {
    double values[6];
    TV_GetTM2DF(m, values);
    const double expected[6] = {a, b, c, d, tx, ty};
    // The tolerance lets sines and cosines that are not exactly 0 or 1 pass; a rotation by 90
    // degrees needs it.
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(values[i], expected[i], 1e-12) << "value " << i;
  }
  std::pair<COORD, COORD> apply(COORD x, COORD y) {
    // An odd starting value shows up in the comparison if a result is left unwritten.
    COORD px = 12345, py = 12345;
    TV_ApplyTM2D(m, &px, &py, x, y);
    return {px, py};
  }
  AppRecord app{};
  TM2D *m = nullptr;
};

using Point = std::pair<COORD, COORD>;

TEST_F(Matrix, NewMatrixIsTheIdentityOfItsApplication) {
  EXPECT_EQ(m->app, &app);
  EXPECT_TRUE(TV_IsIdentityTM2D(m));
  EXPECT_EQ(apply(5, -7), Point(5, -7));
}

// The last row uses both axes: 2 * 4 + 10 = 18 and 3 * 5 - 10 = 5.
TEST_F(Matrix, ApplyRoundsHalfUp) {
  struct Case {
    double a, d, tx, ty;
    COORD x, y;
    Point expected;
  } cases[] = {
      {0.5, 1, 0, 0, 3, 0, {2, 0}},      // floor(1.5 + 0.5)
      {0.5, 1, 0, 0, -3, 0, {-1, 0}},    // floor(-1.5 + 0.5)
      {1, 1, 0.49, -0.5, 0, 0, {0, 0}},  // floor(-0.5 + 0.5) = 0
      {1, 1, -0.51, 0, 0, 0, {-1, 0}},  {2, 3, 10, -10, 4, 5, {18, 5}},
  };
  for (const Case &c : cases) {
    set(c.a, 0, 0, c.d, c.tx, c.ty);
    EXPECT_EQ(apply(c.x, c.y), c.expected) << c.a << " " << c.tx;
  }
}

// The limit is tested on the rounded double, before the conversion to an integer could overflow:
// 1e6 * 1000000 is 1e12 and becomes COORD_MAX. Infinity saturates in the same way, while a NaN
// gives 0. The last row reaches the maximum by rounding alone: floor(2147483646.6 + 0.5) is
// 2147483647.
TEST_F(Matrix, IntegerResultsSaturate) {
  struct Case {
    double a, tx;
    COORD x;
    COORD applied, translation;
  } cases[] = {
      {1e6, 0, 1000000, COORD_MAX, 0},
      {1e6, 0, -1000000, COORD_MIN, 0},
      {1, 3e9, 0, COORD_MAX, COORD_MAX},
      {1, -3e9, 0, COORD_MIN, COORD_MIN},
      {1, std::numeric_limits<double>::infinity(), 0, COORD_MAX, COORD_MAX},
      {1, std::numeric_limits<double>::quiet_NaN(), 0, 0, 0},
      {1, 2147483646.6, 0, COORD_MAX, COORD_MAX},
  };
  for (const Case &c : cases) {
    set(c.a, 0, 0, 1, c.tx, 0);
    EXPECT_EQ(apply(c.x, 0).first, c.applied) << c.a << " " << c.tx;
    int32_t values[6];
    TV_GetTM2D(m, values, 1);
    EXPECT_EQ(values[4], c.translation) << c.tx;
  }
}

// The third value is 0.2 * 2 = 0.4, which rounds to 0, and the translation of 1e10 saturates.
TEST_F(Matrix, GetScalesAndRounds) {
  set(1.25, -1.25, 0.2, 0, 1e10, -0.25);
  int32_t values[6];
  TV_GetTM2D(m, values, 2);
  const int32_t expected[6] = {3, -2, 0, 0, COORD_MAX, 0};  // floor(2.5 + 0.5), floor(-2.5 + 0.5), ...
  for (int i = 0; i < 6; ++i) EXPECT_EQ(values[i], expected[i]) << "value " << i;
}

// The matrix is made non-identity before each call, so a call that did nothing would be noticed.
// Both calls answer the matrix itself, and the owner in app survives them.
TEST_F(Matrix, SetWithoutValuesMakesTheIdentity) {
  set(2, 3, 4, 5, 6, 7);
  EXPECT_EQ(TV_SetTM2DF(m, nullptr), m);
  EXPECT_TRUE(TV_IsIdentityTM2D(m));
  set(2, 3, 4, 5, 6, 7);
  EXPECT_EQ(TV_InitTM2D(m), m);
  EXPECT_TRUE(TV_IsIdentityTM2D(m));
  EXPECT_EQ(m->app, &app);
}

// The new step is applied to the point first and the existing matrix afterwards, so a shift of 10
// passes through the scale of 2 and is stored as 20. With the opposite order it would stay 10.
TEST_F(Matrix, TranslationActsBeforeTheMatrix) {
  TV_ScaleTM2D(m, 2, 1, 1, 1);
  TV_TranslateTM2D(m, 10, 0);
  expectValues(2, 0, 0, 1, 20, 0);
  TV_TranslateTM2D(m, 0, 0);
  expectValues(2, 0, 0, 1, 20, 0);
}

// The arguments are two ratios, x first. Scaling also acts before the matrix: 1/2 halves a and b,
// the image of the x axis, and leaves the translation alone.
TEST_F(Matrix, ScalingByRatios) {
  set(4, 6, 8, 10, 1, 2);
  TV_ScaleTM2D(m, 1, 2, 3, 3);
  expectValues(2, 3, 8, 10, 1, 2);
  TV_ScaleTM2D(m, 1, 0, 1, 1);  // a zero denominator is refused
  TV_ScaleTM2D(m, 1, 1, 1, 0);
  expectValues(2, 3, 8, 10, 1, 2);

  TV_InitTM2D(m);
  TV_ScaleTM2D(m, 3, 1, -1, 2);
  expectValues(3, 0, 0, -0.5, 0, 0);
}

// Angles are ratios too: 90000 / 1000 is 90 degrees. The values 0, -1, 1, 0 send (1, 0) to (0,
// -1).
TEST_F(Matrix, RotationOfTheIdentity) {
  TV_RotateTM2D(m, 90000, 1000, 90000, 1000, 0, 0);
  expectValues(0, -1, 1, 0, 0, 0);
  EXPECT_EQ(apply(1, 0), Point(0, -1));
  EXPECT_EQ(apply(0, 1), Point(1, 0));
}

// The rotation acts before the existing matrix, so the fixed point is the centre in source
// coordinates. Its image is therefore taken through the matrix beforehand and compared with its
// image afterwards, not with the centre itself.
TEST_F(Matrix, RotationAboutACentreKeepsTheCentre) {
  struct Case {
    int32_t angle1, angle2;
    COORD cx, cy;
  } cases[] = {
      {90000, 90000, 100, 100},
      {33000, 33000, -250, 17},
      {10000, 45000, 100, 100},  // a skew also keeps its centre
      {0, 180000, 5000, -5000},
  };
  for (const Case &c : cases) {
    set(2, 0.5, -0.25, 3, 40, -60);
    Point before = apply(c.cx, c.cy);
    TV_RotateTM2D(m, c.angle1, 1000, c.angle2, 1000, c.cx, c.cy);
    EXPECT_EQ(apply(c.cx, c.cy), before) << c.angle1 << " " << c.angle2;
  }
}

// The second angle turns the x axis and the first one the y axis; equal angles make a plain
// rotation.
TEST_F(Matrix, DifferentAnglesTurnTheAxesApart) {
  TV_RotateTM2D(m, 0, 1000, 180000, 1000, 0, 0);  // the x axis reverses, y stays
  EXPECT_EQ(apply(10, 0), Point(-10, 0));
  EXPECT_EQ(apply(0, 10), Point(0, 10));
  TV_InitTM2D(m);
  TV_RotateTM2D(m, 0, 1000, 0, 1000, 7, 7);
  EXPECT_TRUE(TV_IsIdentityTM2D(m));
  TV_RotateTM2D(m, 90, 0, 90, 1, 0, 0);  // a zero denominator is refused
  EXPECT_TRUE(TV_IsIdentityTM2D(m));
}

// A matrix without an inverse is answered with 0 and keeps its values. The inverse mappings then
// hand their input back unchanged: not even the translation of 3, 4 is taken off, so 11, -12 stays
// 11, -12.
TEST_F(Matrix, InversionAndSingularMatrices) {
  set(2, 0, 0, 4, 0, 0);
  EXPECT_EQ(TV_InvertTM2D(m), 1);
  expectValues(0.5, 0, 0, 0.25, 0, 0);

  set(0, 0, 0, 0, 3, 4);
  EXPECT_EQ(TV_InvertTM2D(m), 0);
  expectValues(0, 0, 0, 0, 3, 4);
  COORD x = 0, y = 0;
  TV_InverseApplyTM2D(m, &x, &y, 11, -12);
  EXPECT_EQ(Point(x, y), Point(11, -12));
  TV_InverseDeltaApplyTM2D(m, &x, &y, 5, 6);
  EXPECT_EQ(Point(x, y), Point(5, 6));
  double fx = 0, fy = 0, ix = 1.5, iy = -2.5;
  TV_InverseApplyTM2DF(m, &fx, &fy, &ix, &iy);
  EXPECT_EQ(fx, 1.5);
  EXPECT_EQ(fy, -2.5);
}

// The matrix has whole coefficients, so the forward results are exact: (10, -20) goes to 20 + 20 +
// 100 = 140 and 10 - 60 - 50 = -100. The determinant is 7, so the way back does divide, and
// rounding has to restore the whole numbers.
TEST_F(Matrix, InverseMappingsUndoTheForwardOnes) {
  set(2, 1, -1, 3, 100, -50);
  struct Case {
    COORD x, y;
  } cases[] = {{0, 0}, {10, -20}, {-333, 777}, {123456, -654321}};
  for (const Case &c : cases) {
    COORD fx, fy, bx, by, dx, dy, ux, uy;
    TV_ApplyTM2D(m, &fx, &fy, c.x, c.y);
    TV_InverseApplyTM2D(m, &bx, &by, fx, fy);
    EXPECT_EQ(Point(bx, by), Point(c.x, c.y));
    TV_DeltaApplyTM2D(m, &dx, &dy, c.x, c.y);
    EXPECT_EQ(Point(dx, dy), Point(2 * c.x - c.y, c.x + 3 * c.y));  // no translation
    TV_InverseDeltaApplyTM2D(m, &ux, &uy, dx, dy);
    EXPECT_EQ(Point(ux, uy), Point(c.x, c.y));
  }
  TM2D *inverse = TV_CloneTM2D(m);
  ASSERT_NE(inverse, nullptr);
  ASSERT_EQ(TV_InvertTM2D(inverse), 1);
  // The result goes into the first argument, so the inverse followed by the matrix itself must
  // come out as the identity.
  TV_ConcateTM2D(inverse, m);
  for (double v : {inverse->a - 1, inverse->b, inverse->c, inverse->d - 1, inverse->tx, inverse->ty})
    EXPECT_NEAR(v, 0, 1e-12);
  TV_FreeTM2D(inverse);
}

TEST_F(Matrix, DoubleFormsDoNotRound) {
  set(0.5, 0, 0, 0.25, 0.1, 0);
  double x = 3, y = 3;
  // Both inputs have to be read before either result is stored: 0.5 * 3 + 0.1 = 1.6 and 0.25 * 3 =
  // 0.75.
  TV_ApplyTM2DF(m, &x, &y, &x, &y);  // in and out may be the same
  EXPECT_DOUBLE_EQ(x, 1.6);
  EXPECT_DOUBLE_EQ(y, 0.75);
  double bx = 0, by = 0;
  TV_InverseApplyTM2DF(m, &bx, &by, &x, &y);
  EXPECT_DOUBLE_EQ(bx, 3);
  EXPECT_DOUBLE_EQ(by, 3);
  TV_ApplyTM2DF(m, nullptr, &y, &x, &y);  // a NULL result is passed over
  EXPECT_DOUBLE_EQ(y, 0.1875);
  COORD only = 0;
  // 0.5 * 4 + 0.1 is 2.1, which the integer form rounds to 2.
  TV_ApplyTM2D(m, &only, nullptr, 4, 4);
  EXPECT_EQ(only, 2);
}

// The point 0, 0 is moved to 10 and then doubled to 20; scaling first would give 10.
TEST_F(Matrix, ConcatenationMapsByTheFirstThenTheSecond) {
  TM2D *scale = TV_CreateTM2D(&app);
  ASSERT_NE(scale, nullptr);
  TV_TranslateTM2D(m, 10, 0);
  TV_ScaleTM2D(scale, 2, 1, 2, 1);
  TV_ConcateTM2D(m, scale);
  EXPECT_EQ(apply(0, 0), Point(20, 0));
  EXPECT_EQ(apply(1, 1), Point(22, 2));

  // Source and target are the same matrix here, so the product must be worked out before anything
  // is stored.
  TV_ConcateTM2D(scale, scale);  // with itself
  EXPECT_EQ(scale->a, 4);
  EXPECT_EQ(scale->d, 4);
  TV_FreeTM2D(scale);
}

// The smallest possible step in one value is enough to make two matrices differ, so there is no
// tolerance as in expectValues.
TEST_F(Matrix, EqualityIsExact) {
  TM2D *other = TV_CloneTM2D(m);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->app, &app);
  set(1, 2, 3, 4, 5, 6);
  TV_CopyTM2D(other, m);
  EXPECT_TRUE(TV_IsEqualTM2D(m, other));
  other->tx = std::nextafter(other->tx, 10.0);
  EXPECT_FALSE(TV_IsEqualTM2D(m, other));
  EXPECT_FALSE(TV_IsIdentityTM2D(other));
  TV_FreeTM2D(other);
}

// Both calls that allocate answer null when no memory is left. Allocation is switched back on
// before the null arguments are tried, so those answers cannot come from a failed allocation.
TEST_F(Matrix, CreationFailsCleanlyWithoutMemory) {
  OS_TestFailAllocationsAfter(0);
  EXPECT_EQ(TV_CreateTM2D(&app), nullptr);
  EXPECT_EQ(TV_CloneTM2D(m), nullptr);
  OS_TestFailAllocationsAfter(-1);
  TV_FreeTM2D(nullptr);
  EXPECT_EQ(TV_CloneTM2D(nullptr), nullptr);
  EXPECT_EQ(TV_InitTM2D(nullptr), nullptr);
  EXPECT_EQ(TV_InvertTM2D(nullptr), 0);
}

}  // namespace
