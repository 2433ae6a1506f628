// Path walking and bounding boxes: the walker of 32-bit paths with its fixed
// curve steps, exact boxes with curve extremes, the device path's box turned
// into a direction in integers and in doubles, the farthest corner of a box,
// and the block walker.
#include <cmath>
#include <vector>

#include "raster_fixture.h"
#include "shape_text.h"

namespace {

// Paths in the 32-bit layout, element by element.
using OldPath = talvenor::test::Path32;

int32_t lengthOf(const OldPath &path) { return static_cast<int32_t>(path.size()); }

struct Call {
  int32_t x0, y0, x1, y1;
  uint16_t type;
  uint32_t offset;
  bool operator==(const Call &) const = default;
};

struct Calls {
  std::vector<Call> seen;
  size_t stopAfter = SIZE_MAX;
};

int16_t collect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, TVD_ProcessPathInfo *info) {
  auto *calls = reinterpret_cast<Calls *>(info->userdata);
  calls->seen.push_back({x0, y0, x1, y1, info->type, info->offset});
  return calls->seen.size() >= calls->stopAfter ? 0 : 1;
}

std::vector<Call> walk(const OldPath &path, const TM2D *transform = nullptr, size_t stopAfter = SIZE_MAX) {
  Calls calls{{}, stopAfter};
  TVD_ProcessPathF(path.data(), lengthOf(path), transform, collect, reinterpret_cast<uintptr_t>(&calls));
  return calls.seen;
}

// ----------------------------------------------------------------- the walk

// A zero-length line gives no call; the closepath calls back to the start
// with its own type and offset.
TEST(ProcessPathF, LinesAndClosesCallWithTheirElements) {
  const OldPath path = OldPath().move(0, 0).line(0, 0).line(10, 0).close();
  EXPECT_EQ(walk(path), (std::vector<Call>{{0, 0, 10, 0, 2, 24}, {10, 0, 0, 0, 6, 36}}));
}

// The squared legs of the control polygon choose the steps: below 13 none,
// then 4 up to 48, 8 up to 192, ..., 32 up to 12,288 and 64 from 12,289.
TEST(ProcessPathF, CurvesAreCutByTheSizeOfTheirControlPolygon) {
  struct Case {
    OldPath path;
    size_t calls;
  };
  const Case cases[] = {
      {OldPath().move(0, 0).curve(2, 2, 4, 2, 4, 2), 1},        // 8 + 4 + 0 = 12
      {OldPath().move(0, 0).curve(0, 1, 1, 4, 0, 5), 4},        // 1 + 10 + 2 = 13
      {OldPath().move(0, 0).curve(0, 1, 1, 4, 0, 10), 4},       // 48
      {OldPath().move(0, 0).curve(0, 3, 0, 5, 0, 11), 8},       // 49
      {OldPath().move(0, 0).curve(64, 0, 128, 0, 192, 0), 32},  // 12,288
      {OldPath().move(0, 0).curve(64, 0, 128, 0, 192, 1), 64},  // 12,289
  };
  for (const Case &c : cases) {
    const std::vector<Call> calls = walk(c.path);
    ASSERT_EQ(calls.size(), c.calls);
    for (const Call &call : calls) EXPECT_EQ(call.type, TVD_PATH_CURVETO);
  }
}

// Points at k/n of the parameter from the polynomial, truncated toward zero;
// a point equal to the one before gives no call.
TEST(ProcessPathF, CurvePointsAreTruncatedAndRepeatsPassedOver) {
  const OldPath path = OldPath().move(0, 0).curve(0, 1, 1, 4, 0, 5);
  EXPECT_EQ(walk(path),
            (std::vector<Call>{{0, 0, 0, 1, 3, 12}, {0, 1, 0, 2, 3, 12}, {0, 2, 0, 3, 3, 12}, {0, 3, 0, 5, 3, 12}}));
  const OldPath mirrored = OldPath().move(0, 0).curve(0, -1, -1, -4, 0, -5);
  EXPECT_EQ(
      walk(mirrored),
      (std::vector<Call>{{0, 0, 0, -1, 3, 12}, {0, -1, 0, -2, 3, 12}, {0, -2, 0, -3, 3, 12}, {0, -3, 0, -5, 3, 12}}));
}

TEST(ProcessPathF, ACallbackAnsweringZeroEndsTheWalkInsideACurve) {
  const OldPath path = OldPath().move(0, 0).curve(64, 0, 128, 0, 192, 1).line(0, 0);
  EXPECT_EQ(walk(path, nullptr, 3).size(), 3u);
}

TEST(ProcessPathF, PointsGoThroughTheTransform) {
  TM2D *tm = TV_CreateTM2D(nullptr);
  ASSERT_NE(tm, nullptr);
  TV_ScaleTM2D(tm, 2, 1, 3, 1);
  TV_TranslateTM2D(tm, 5, 0);  // in the scaled frame
  EXPECT_EQ(walk(OldPath().move(1, 1).line(2, 1), tm), (std::vector<Call>{{12, 3, 14, 3, 2, 12}}));
  TV_FreeTM2D(tm);
}

// Bad input: nothing to walk, a close straight after the move (a call of no
// length), types that no path holds (passed over as two bytes), and an
// element cut short by the length (the walk ends before it).
TEST(ProcessPathF, OddPathsWalkSafely) {
  EXPECT_TRUE(walk(OldPath()).empty());
  EXPECT_EQ(walk(OldPath().move(3, 4).close()), (std::vector<Call>{{3, 4, 3, 4, 6, 12}}));
  EXPECT_EQ(walk(OldPath().move(0, 0).other(4).other(7).line(1, 0)), (std::vector<Call>{{0, 0, 1, 0, 2, 16}}));
  const OldPath cut = OldPath().move(0, 0).line(5, 0).line(9, 9);
  Calls calls;
  TVD_ProcessPathF(cut.data(), lengthOf(cut) - 1, nullptr, collect, reinterpret_cast<uintptr_t>(&calls));
  EXPECT_EQ(calls.seen, (std::vector<Call>{{0, 0, 5, 0, 2, 12}}));
  TVD_ProcessPathF(cut.data(), -5, nullptr, collect, reinterpret_cast<uintptr_t>(&calls));
  TVD_ProcessPathF(nullptr, 24, nullptr, collect, reinterpret_cast<uintptr_t>(&calls));
  TVD_ProcessPathF(cut.data(), lengthOf(cut), nullptr, nullptr, 0);
  EXPECT_EQ(calls.seen.size(), 1u);
}

// ----------------------------------------------------------- exact boxes

LBBox boxOf(const OldPath &path, const TM2D *transform = nullptr) {
  LBBox box{-1, -1, -1, -1};
  EXPECT_EQ(TVD_CalcPathLBBox(&box, path.data(), lengthOf(path), transform), 1);
  return box;
}

void expectBox(const LBBox &box, std::array<int32_t, 4> expected) {
  EXPECT_EQ((std::array<int32_t, 4>{box.left, box.top, box.right, box.bottom}), expected);
}

// The bottom is the curve's lowest point, 75 at the middle of the parameter,
// not its control points' 100.
TEST(PathBox, CurvesReachTheirExtremesNotTheirControlPoints) {
  expectBox(boxOf(OldPath().move(0, 0).curve(0, 100, 100, 100, 100, 0)), {0, 0, 100, 75});
  // Both axes widen; a curve whose control points lie in the box adds nothing.
  expectBox(boxOf(OldPath().move(0, 0).curve(-60, 0, -60, 90, 0, 90)), {-45, 0, 0, 90});
  expectBox(boxOf(OldPath().move(0, 0).line(100, 100).curve(10, 10, 20, 20, 30, 30)), {0, 0, 100, 100});
}

// Along x the curve below runs one way with no turning point: the quantity
// under the square root is negative, which leaves that axis as its points
// make it, while its y extreme still counts.
TEST(PathBox, AnAxisWithoutATurningPointIsNotWidened) {
  expectBox(boxOf(OldPath().move(0, 0).curve(100, 100, 110, 100, 210, 0)), {0, 0, 210, 75});
}

TEST(PathBox, MovesCountOnlyWhenALineOrCurveFollows) {
  expectBox(boxOf(OldPath().move(-50, -50).move(0, 0).line(10, 10).close().move(500, 500)), {0, 0, 10, 10});
}

TEST(PathBox, PointsGoThroughTheTransform) {
  TM2D *tm = TV_CreateTM2D(nullptr);
  ASSERT_NE(tm, nullptr);
  TV_ScaleTM2D(tm, 2, 1, 2, 1);
  expectBox(boxOf(OldPath().move(0, 0).curve(0, 100, 100, 100, 100, 0), tm), {0, 0, 200, 150});
  TV_FreeTM2D(tm);
}

// No horizontal extent, no box: the caller's box stays as it was.
TEST(PathBox, PathsWithoutWidthGiveNoBox) {
  for (const OldPath &path : {OldPath(), OldPath().move(5, 0).line(5, 100), OldPath().move(1, 1).close()}) {
    LBBox box{7, 7, 7, 7};
    EXPECT_EQ(TVD_CalcPathLBBox(&box, path.data(), lengthOf(path), nullptr), 0);
    expectBox(box, {7, 7, 7, 7});
  }
  EXPECT_EQ(TVD_CalcPathLBBox(nullptr, nullptr, 10, nullptr), 0);
}

// Coordinates at the ends of the 32-bit plane stay on it: the box and the
// walk's points come out clamped, never wrapped.
TEST(PathBox, CurvesAtTheEdgeOfThePlaneStayOnIt) {
  const OldPath path =
      OldPath().move(-2000000000, 0).curve(-2000000000, 2000000000, 2000000000, 2000000000, 2000000000, 0);
  const LBBox box = boxOf(path);
  EXPECT_EQ(box.left, -2000000000);
  EXPECT_EQ(box.right, 2000000000);
  EXPECT_GT(box.bottom, 1000000000);
  for (const Call &call : walk(path)) {
    EXPECT_GE(call.y1, 0);
    EXPECT_LE(call.y1, box.bottom);
  }
}

// ----------------------------------------------------- turned device boxes

class TurnedBox : public RasterTest {
 protected:
  void SetUp() override {
    RasterTest::SetUp();
    output->xresolution = output->yresolution = 300;
  }
  TVD_Path *device() { return output->devicepath; }
  std::array<int32_t, 8> corners(int32_t (*calc)(TVD_Output *, int32_t, int32_t *), int32_t angle, int32_t &extent) {
    std::array<int32_t, 8> c{};
    extent = calc(output, angle, c.data());
    return c;
  }
};

// The device path's box, a unit wider on each side, from the low corner of
// the turned frame round; the extent is the widened width plus one.
TEST_F(TurnedBox, AtAngleZeroTheBoxIsTheWidenedBox) {
  zz_path_moveto(device(), 10.7, 5.2);
  zz_path_lineto(device(), 20.9, 8.9);
  for (auto calc : {calcpathbboxangle, calcpathbboxangleF}) {
    int32_t extent = 0;
    EXPECT_EQ(corners(calc, 0, extent), (std::array<int32_t, 8>{9, 4, 21, 4, 21, 9, 9, 9}));
    EXPECT_EQ(extent, 13);
  }
}

// The curve's extreme widens the turned box (here its bottom, 75 + 1); a
// quarter turn lays the extent along y.
TEST_F(TurnedBox, CurvesWidenByTheirExtremesInTheTurnedFrame) {
  zz_path_moveto(device(), 0, 0);
  zz_path_curveto(device(), 0, 100, 100, 100, 100, 0);
  int32_t extent = 0;
  EXPECT_EQ(corners(calcpathbboxangle, 0, extent), (std::array<int32_t, 8>{-1, -1, 101, -1, 101, 76, -1, 76}));
  EXPECT_EQ(extent, 103);
  EXPECT_EQ(corners(calcpathbboxangleF, 0, extent), (std::array<int32_t, 8>{-1, -1, 101, -1, 101, 76, -1, 76}));
  corners(calcpathbboxangle, 90000, extent);
  EXPECT_EQ(extent, 78);
}

// The integer and double forms agree to a unit or two at any angle, and the
// corners turned back enclose the path.
TEST_F(TurnedBox, BothFormsAgreeAtAnyAngle) {
  zz_path_moveto(device(), 100, 200);
  zz_path_lineto(device(), 400, 250);
  zz_path_curveto(device(), 500, 500, 200, 600, 150, 350);
  zz_path_close(device());
  for (int32_t angle : {0, 30000, 90000, 135000, 200000, 359000}) {
    int32_t extent = 0, extentF = 0;
    const std::array<int32_t, 8> a = corners(calcpathbboxangle, angle, extent);
    const std::array<int32_t, 8> b = corners(calcpathbboxangleF, angle, extentF);
    EXPECT_NEAR(extent, extentF, 2) << angle;
    for (size_t i = 0; i < 8; ++i) EXPECT_NEAR(a[i], b[i], 3) << angle << " value " << i;
  }
}

TEST_F(TurnedBox, AnEmptyPathHasNoBox) {
  for (auto calc : {calcpathbboxangle, calcpathbboxangleF}) {
    int32_t extent = -1;
    EXPECT_EQ(corners(calc, 45000, extent), (std::array<int32_t, 8>{}));
    EXPECT_EQ(extent, 0);
  }
  int32_t c[8];
  EXPECT_EQ(calcpathbboxangle(nullptr, 0, c), 0);
}

// Vertical differences count x resolution / y resolution times.
TEST_F(TurnedBox, TheFarthestCornerScalesVerticalDistances) {
  const LBBox box{0, 0, 30, 40};
  EXPECT_EQ(calcmaxdistancefrompointtobbox(output, 0, 0, &box), 50);
  output->yresolution = 150;
  EXPECT_EQ(calcmaxdistancefrompointtobbox(output, 0, 0, &box), 85);  // sqrt(30^2 + 80^2), truncated
  EXPECT_EQ(calcmaxdistancefrompointtobbox(output, 30, 40, &box), 85);
  output->yresolution = 0;
  EXPECT_EQ(calcmaxdistancefrompointtobbox(output, 0, 0, &box), 50);
  EXPECT_EQ(calcmaxdistancefrompointtobbox(output, 0, 0, nullptr), 0);
}

// The library's own angle constant, 3.14159265, shows in the ninth decimal.
TEST(AngleSineCosine, DoublesComeFromTheLibrarysConstant) {
  double sine = 0, cosine = 0;
  getanglesincosF(90000, &sine, &cosine);
  EXPECT_DOUBLE_EQ(sine, 1.0);
  EXPECT_NEAR(cosine, 1.7948966e-9, 1e-15);
  getanglesincosF(-30000, &sine, nullptr);
  EXPECT_NEAR(sine, -0.5, 1e-8);
}

// ------------------------------------------------------ the block walker

struct IntCalls {
  std::vector<std::array<int32_t, 4>> seen;
};

int16_t collectInt(int32_t x0, int32_t y0, int32_t x1, int32_t y1, void *calls) {
  static_cast<IntCalls *>(calls)->seen.push_back({x0, y0, x1, y1});
  return 1;
}

// An element count beyond the block's elements reads no further than the
// block (the sanitizer watches its end).
TEST(ProcessPathHandle, WalksTheBlocksElementsAndNoFurther) {
  const OldPath path = OldPath().move(0, 0).line(10, 0).line(10, 10);
  MHandle block = TV_MHAlloc(nullptr, path.size(), 0);
  ASSERT_NE(block, nullptr);
  std::memcpy(TV_MHLock(block), path.data(), path.size());
  TV_MHUnlock(block);
  IntCalls calls;
  processpathh(block, 50, collectInt, &calls, 1);
  EXPECT_EQ(calls.seen, (std::vector<std::array<int32_t, 4>>{{0, 0, 10, 0}, {10, 0, 10, 10}, {10, 10, 0, 0}}));
  calls.seen.clear();
  processpathh(block, 2, collectInt, &calls, 0);
  EXPECT_EQ(calls.seen.size(), 1u);
  EXPECT_EQ(block->locks, 0u);
  // No block or no callback: nothing is walked.
  calls.seen.clear();
  processpathh(nullptr, 3, collectInt, &calls, 1);
  processpathh(block, 3, nullptr, &calls, 1);
  EXPECT_TRUE(calls.seen.empty());
  EXPECT_EQ(block->locks, 0u);
  TV_MHFree(block);
}

}  // namespace
