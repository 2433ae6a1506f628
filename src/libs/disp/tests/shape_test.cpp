// Span shapes: scan conversion of 32-bit paths, boxes and ellipses, the
// integer path walk, the scan fill of quadrilaterals, and the shapes of an
// output's current path with its spare records.
#include <limits>

#include "TalvenorOS_testing.h"
#include "disp_fixture.h"
#include "window_fixture.h"
#include "shape_text.h"

namespace shape_test {
namespace {

using namespace talvenor::test;

// The ends of the coordinate plane, used to show that widths, sums and clipping hold where 32-bit
// differences would overflow.
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

// Lets every allocation succeed again when the test ends, however it ends.
struct AllocationFailures {
  explicit AllocationFailures(int32_t after) { OS_TestFailAllocationsAfter(after); }
  ~AllocationFailures() { OS_TestFailAllocationsAfter(-1); }
};

// Finds the record whose row range holds the row and writes its spans without the row numbers: row
// 5 of "0..10 [0,10]" gives "[0,10]". A row without a record gives the empty string.
std::string spansOfRow(const TVD_Shape *shape, int32_t row) {
  for (const TVD_Scanline *r = shape->first; r; r = r->next)
    if (r->firstrow <= row && row <= r->lastrow) {
      std::string out;
      for (int32_t i = 0; i + 1 < r->spans.count; i += 2)
        out += (out.empty() ? "[" : " [") + std::to_string(r->spans.values[i]) + ',' +
               std::to_string(r->spans.values[i + 1]) + ']';
      return out;
    }
  return "";
}

// ---------------------------------------------------------- scan conversion

struct ConversionCase {
  const char *name;
  Path32 path;
  std::vector<int32_t> clip;  // empty: none
  // The text that describe gives: a line for each record with its first and last row, or a single
  // number when they are equal, then its spans with both ends included. A shape without records is
  // the empty string.
  const char *shape;
  Rect rect;
};

TEST(ShapeFromPath, ScanConversion) {
  const Rect none{0, 0, 0, 0};
  // An upright or sloped edge counts from the row below its upper end, so the triangle with its
  // apex on row 0 starts at row 1, while a horizontal edge fills its own row. The hole shows both:
  // its outline runs from 5 to 15, yet row 5 and row 15 are full because of its horizontal sides,
  // and rows 6 to 14 keep columns 5 and 15.
  const std::vector<ConversionCase> cases = {
      {"empty path", Path32(), {}, "", none},
      {"closed square",
       Path32().polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}}).close(),
       {},
       "0..10 [0,10]\n",
       {0, 0, 10, 10}},
      {"triangle without its top pixel",
       Path32().polygon({{5, 0}, {10, 10}, {0, 10}}).close(),
       {},
       "1 [5,5]\n2..3 [4,6]\n4..5 [3,7]\n6..7 [2,8]\n8..9 [1,9]\n10 [0,10]\n",
       {0, 1, 10, 10}},
      {"open wedge closed implicitly",
       Path32().polygon({{0, 0}, {10, 3}, {0, 6}}),
       {},
       "1 [0,4]\n2 [0,8]\n3 [0,10]\n4 [0,6]\n5 [0,2]\n6 [0,0]\n",
       {0, 1, 10, 6}},
      {"inside between two clipped edges",
       Path32().polygon({{-5, -5}, {20, -5}, {20, 20}, {-5, 20}}).close(),
       {0, 0, 9, 9},
       "0..9 [0,9]\n",
       {0, 0, 9, 9}},
      {"edges wholly outside the clip rows add nothing",
       Path32().polygon({{0, 20}, {10, 20}, {10, 30}}).close(),
       {0, 0, 9, 9},
       "",
       none},
      {"a horizontal edge joins the row's spans",
       Path32().polygon({{0, 0}, {4, 0}, {4, 3}, {8, 3}, {8, 6}, {0, 6}}).close(),
       {},
       "0..2 [0,4]\n3..6 [0,8]\n",
       {0, 0, 8, 6}},
      {"a horizontal line that only touches a row's single span stays apart",
       Path32().polygon({{0, 0}, {4, 0}, {4, 6}, {0, 6}}).close().polygon({{5, 3}, {9, 3}}).close(),
       {},
       "0..2 [0,4]\n3 [0,4] [5,9]\n4..6 [0,4]\n",
       {0, 0, 9, 6}},
      {"two subpaths, the inner one a hole",
       Path32()
           .polygon({{0, 0}, {20, 0}, {20, 20}, {0, 20}})
           .close()
           .polygon({{5, 5}, {15, 5}, {15, 15}, {5, 15}})
           .close(),
       {},
       "0..5 [0,20]\n6..14 [0,5] [15,20]\n15..20 [0,20]\n",
       {0, 0, 20, 20}},
      {"element types other than the four are passed over",
       Path32().move(0, 0).other(4).line(10, 0).other(7).line(10, 10).line(0, 10).close(),
       {},
       "0..10 [0,10]\n",
       {0, 0, 10, 10}},
  };
  for (const ConversionCase &c : cases) {
    SCOPED_TRACE(c.name);
    ShapePtr shape(
        TVD_CreateShapeFromPath(nullptr, c.path.data(), c.path.count(), c.clip.empty() ? nullptr : c.clip.data()));
    // A path that covers nothing still has to give a shape, one without records, so null is a
    // failure here even for the empty cases.
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(describe(shape.get()), c.shape);
    EXPECT_EQ(rectOf(shape.get()), c.rect);
  }
}

// An upright rectangle is one record from its top row to its bottom one,
// whichever corner it starts at, whichever way it turns and whether it is
// closed or not; the same outline with a point more on a side, which the
// row-by-row conversion takes, gives the same shape.
TEST(ShapeFromPath, UprightRectanglesAreOneRecordWhicheverWayDrawn) {
  const std::vector<Rect> boxes = {{0, 0, 10, 10},         {-7, 3, 5, 4},      {0, 0, 2, 1},
                                   {100, -50, 2000, 3000}, {kMin, 0, kMax, 4}, {0, -3000, 2, 3000}};
  for (const Rect &b : boxes) {
    // The corners go round the rectangle in order, which lets a start and a step modulo 4 reach
    // every way of drawing it.
    const std::array<std::array<int32_t, 2>, 4> corners = {{{b[0], b[1]}, {b[2], b[1]}, {b[2], b[3]}, {b[0], b[3]}}};
    const std::string expected = std::to_string(b[1]) + ".." + std::to_string(b[3]) + " [" + std::to_string(b[0]) +
                                 ',' + std::to_string(b[2]) + "]\n";
    for (int start = 0; start < 4; ++start)
      for (int turn : {1, 3})
        for (bool closed : {true, false}) {
          SCOPED_TRACE(expected + " from corner " + std::to_string(start) + (turn == 1 ? " clockwise" : " back") +
                       (closed ? " closed" : " open"));
          // A step of 3 is one step back modulo 4: from corner 1 it visits 1, 0, 3 and 2.
          const auto corner = [&](int k) { return corners[static_cast<size_t>((start + k * turn) % 4)]; };
          Path32 path;
          path.move(corner(0)[0], corner(0)[1]);
          for (int k = 1; k < 4; ++k) path.line(corner(k)[0], corner(k)[1]);
          if (closed) path.close();
          ShapePtr shape(TVD_CreateShapeFromPath(nullptr, path.data(), path.count(), nullptr));
          ASSERT_NE(shape, nullptr);
          EXPECT_EQ(describe(shape.get()), expected);
          EXPECT_EQ(rectOf(shape.get()), b);
          // A point more halfway along the first side.
          const int64_t midx = (int64_t{corner(0)[0]} + corner(1)[0]) / 2;
          // Both sums are taken in 64 bits, since a side may lie at column kMax, where adding its
          // two ends overflows 32. The division may round, but the point stays on the side because
          // the ends agree in the other coordinate.
          const int64_t midy = (int64_t{corner(0)[1]} + corner(1)[1]) / 2;
          Path32 split;
          split.move(corner(0)[0], corner(0)[1]).line(static_cast<int32_t>(midx), static_cast<int32_t>(midy));
          for (int k = 1; k < 4; ++k) split.line(corner(k)[0], corner(k)[1]);
          if (closed) split.close();
          // The fifth point keeps the outline from being four plain edges, so this shape is built
          // row by row and must still come out as the same single record.
          ShapePtr rows(TVD_CreateShapeFromPath(nullptr, split.data(), split.count(), nullptr));
          EXPECT_EQ(describe(rows.get()), describe(shape.get()));
          EXPECT_EQ(rectOf(rows.get()), rectOf(shape.get()));
          expectValid(shape.get());
        }
  }
}

// Four upright edges that do not go round one rectangle are converted row
// by row: two sides of a square drawn as two closed strokes leave lines.
TEST(ShapeFromPath, FourUprightEdgesOfNoRectangleAreConvertedRowByRow) {
  // Each closed stroke runs out and back, so there are four upright edges, as many as a rectangle
  // has. Counting edges is therefore not enough to recognise one: the result must be the line on
  // row 0 and column 10 on the rows below it, not a filled box.
  const Path32 strokes = Path32().polygon({{0, 0}, {10, 0}}).close().polygon({{10, 0}, {10, 10}}).close();
  ShapePtr shape(TVD_CreateShapeFromPath(nullptr, strokes.data(), strokes.count(), nullptr));
  EXPECT_EQ(describe(shape.get()), "0 [0,10]\n1..10 [10,10]\n");
  expectValid(shape.get());
}

TEST(ShapeFromPath, SelfCrossingPathsFollowTheEvenOddRule) {
  // The outline crosses itself at (5,5). On row 4 the crossings 0, 4, 6 and 10 pair up as [0,4]
  // [6,10]; on row 5 the diagonals meet, and [0,5] and [5,10] share a column and become one span.
  const Path32 bowtie = Path32().polygon({{0, 0}, {10, 10}, {10, 0}, {0, 10}}).close();
  ShapePtr shape(TVD_CreateShapeFromPath(nullptr, bowtie.data(), bowtie.count(), nullptr));
  SCOPED_TRACE(describe(shape.get()));
  EXPECT_EQ(spansOfRow(shape.get(), 1), "[0,1] [9,10]");
  EXPECT_EQ(spansOfRow(shape.get(), 4), "[0,4] [6,10]");
  EXPECT_EQ(spansOfRow(shape.get(), 5), "[0,10]");
  EXPECT_EQ(spansOfRow(shape.get(), 10), "[0,0] [10,10]");
  expectValid(shape.get());
}

// A row that only horizontal edges reach takes their runs as they were
// collected: two that only touch stay two.
TEST(ShapeFromPath, ARowOfHorizontalEdgesAloneKeepsItsRuns) {
  // Every edge that is not horizontal has its upper end on row 3 and so adds no crossing there.
  // That leaves the two horizontal runs, which touch between columns 4 and 5 and are not joined.
  const Path32 path = Path32().polygon({{0, 3}, {4, 3}, {4, 6}, {5, 6}, {5, 3}, {9, 3}, {9, 6}}).close();
  ShapePtr shape(TVD_CreateShapeFromPath(nullptr, path.data(), path.count(), nullptr));
  EXPECT_EQ(spansOfRow(shape.get(), 3), "[0,4] [5,9]");
  expectValid(shape.get());
}

TEST(ShapeFromPath, CoordinatesAtTheLimitsGiveValidShapes) {
  const std::vector<int32_t> clip = {0, 0, 9, 9};
  // Width and height both exceed the signed 32-bit range, and the clip cuts the square down to ten
  // rows and ten columns.
  const Path32 huge = Path32().polygon({{kMin, kMin}, {kMax, kMin}, {kMax, kMax}, {kMin, kMax}}).close();
  ShapePtr clipped(TVD_CreateShapeFromPath(nullptr, huge.data(), huge.count(), clip.data()));
  EXPECT_EQ(describe(clipped.get()), "0..9 [0,9]\n");

  const Path32 wide = Path32().polygon({{kMin, 0}, {kMax, 0}, {kMax, 4}, {kMin, 4}}).close();
  ShapePtr flat(TVD_CreateShapeFromPath(nullptr, wide.data(), wide.count(), nullptr));
  EXPECT_EQ(describe(flat.get()), "0..4 [-2147483648,2147483647]\n");

  const Path32 slant = Path32().polygon({{kMin, 0}, {kMax, 3}, {kMin, 6}}).close();
  // The slanted edges are as wide as the whole plane. Row 3 holds their common corner at kMax, and
  // the closing edge lies at kMin, so that row spans everything.
  ShapePtr steep(TVD_CreateShapeFromPath(nullptr, slant.data(), slant.count(), nullptr));
  expectValid(steep.get());
  EXPECT_EQ(spansOfRow(steep.get(), 3), "[-2147483648,2147483647]");

  // Neighbouring control points lie a full plane's width apart, so the lengths and steps of the
  // curve are computed from extreme differences. Validity is what counts here, not particular
  // spans.
  const Path32 curve = Path32().move(kMax, 0).curve(kMin, 5, kMax, 10, kMin, 15).close();
  ShapePtr curved(TVD_CreateShapeFromPath(nullptr, curve.data(), curve.count(), clip.data()));
  expectValid(curved.get());
}

// Both a null path and a negative count are answered with a shape that has no records and a zero
// rectangle, so a caller can tell them from a failed allocation, which may give null.
TEST(ShapeFromPath, MissingOrNegativeElementsGiveTheEmptyShape) {
  ShapePtr missing(TVD_CreateShapeFromPath(nullptr, nullptr, 5, nullptr));
  ASSERT_NE(missing, nullptr);
  EXPECT_EQ(missing->first, nullptr);
  const Path32 square = Path32().polygon({{0, 0}, {10, 0}, {10, 10}}).close();
  ShapePtr negative(TVD_CreateShapeFromPath(nullptr, square.data(), -3, nullptr));
  EXPECT_EQ(negative->first, nullptr);
  EXPECT_EQ(rectOf(negative.get()), (Rect{0, 0, 0, 0}));
}

// Running out of memory loses rows or crossings but never leaves a record
// half linked or a row with an odd count of values.
TEST(ShapeFromPath, RunningOutOfMemoryLeavesValidShapes) {
  const Path32 path = Path32()
                          .polygon({{0, 0}, {30, 0}, {30, 4}, {40, 4}, {40, 30}, {0, 30}})
                          .close()
                          .polygon({{5, 5}, {25, 25}, {25, 5}, {5, 25}})
                          .close();
  // Built before any failure is set up, this is the result that the rounds below have to reach in
  // the end.
  ShapePtr whole(TVD_CreateShapeFromPath(nullptr, path.data(), path.count(), nullptr));
  bool completed = false;
  // Each round moves the first failure one step later, so every allocation of the conversion gets
  // its turn to fail. The loop ends once the result equals the undisturbed one.
  for (int32_t after = 0; after < 400 && !completed; ++after) {
    SCOPED_TRACE(after);
    ShapePtr shape;
    {
      // The guard's scope ends before the checks, which therefore run with allocations working
      // again; the shape is declared outside so that it outlives the guard.
      AllocationFailures failures(after);
      shape.reset(TVD_CreateShapeFromPath(nullptr, path.data(), path.count(), nullptr));
    }
    // Null is an accepted answer, as there may not have been memory for the shape itself.
    if (!shape) continue;
    expectValid(shape.get());
    completed = describe(shape.get()) == describe(whole.get());
  }
  // Should the path ever need more than 400 rounds, this fails instead of leaving the later
  // failure points untried.
  EXPECT_TRUE(completed);
}

// ------------------------------------------------------------ the path walk

using Segments = std::vector<std::array<int32_t, 4>>;

struct Recorder {
  Segments segments;
  size_t stopAfter = 0;  // 0: never stop
};

int16_t recordSegment(int32_t x0, int32_t y0, int32_t x1, int32_t y1, void *userdata) {
  auto &r = *static_cast<Recorder *>(userdata);
  r.segments.push_back({x0, y0, x1, y1});
  // Nonzero lets the walk go on. With stopAfter at 1 the first segment is recorded, 1 < 1 is
  // false, and the answer of zero ends it.
  return r.stopAfter == 0 || r.segments.size() < r.stopAfter;
}

// A negative count means the path's own number of elements. Passing a larger one tests that the
// walk finds the end by itself.
Segments walk(const Path32 &path, int16_t close, size_t stopAfter = 0, int32_t count = -1) {
  Recorder r;
  r.stopAfter = stopAfter;
  processpath(path.data(), count < 0 ? path.count() : count, recordSegment, &r, close);
  return r.segments;
}

TEST(ProcessPath, ClosesOpenSubpathsWhenAsked) {
  const Path32 twoLines = Path32().move(0, 0).line(5, 0).move(10, 10).line(15, 10);
  // An open subpath is closed when the next move arrives as well as at the end of the path, so the
  // line back to (0,0) comes before the second subpath's first segment.
  EXPECT_EQ(walk(twoLines, 1), (Segments{{0, 0, 5, 0}, {5, 0, 0, 0}, {10, 10, 15, 10}, {15, 10, 10, 10}}));
  EXPECT_EQ(walk(twoLines, 0), (Segments{{0, 0, 5, 0}, {10, 10, 15, 10}}));
  // A close element draws its line even when closing was not asked for. The repeated point (5,0)
  // and the second close have no length and give no segment.
  EXPECT_EQ(walk(Path32().move(0, 0).line(5, 0).line(5, 0).line(5, 5).close().close(), 0),
            (Segments{{0, 0, 5, 0}, {5, 0, 5, 5}, {5, 5, 0, 0}}));
}

// The squared lengths of the three legs are added and 13 is the first sum that is divided into
// steps. In the second case both control points lie on the end point, so the points at a quarter,
// a half and three quarters are about (1.16,1.73), (1.75,2.63) and (1.97,2.95). Cut to whole
// numbers these are (1,1), (1,2) and (1,2).
TEST(ProcessPath, CurvesTakeFixedStepsFromTheirControlPolygon) {
  // Legs of squared length 8 + 0 + 4: one straight segment.
  EXPECT_EQ(walk(Path32().move(0, 0).curve(2, 2, 2, 2, 4, 2), 0), (Segments{{0, 0, 4, 2}}));
  // Exactly 13: four steps, the repeated point (1, 2) giving no segment.
  EXPECT_EQ(walk(Path32().move(0, 0).curve(2, 3, 2, 3, 2, 3), 0), (Segments{{0, 0, 1, 1}, {1, 1, 1, 2}, {1, 2, 2, 3}}));
  // A long curve ends exactly at its end point after 64 steps at most.
  const Segments long_ = walk(Path32().move(0, 0).curve(0, 1000, 1000, 1000, 1000, 0), 0);
  EXPECT_LE(long_.size(), 64u);
  EXPECT_GT(long_.size(), 32u);
  EXPECT_EQ(long_.back()[2], 1000);
  EXPECT_EQ(long_.back()[3], 0);
}

TEST(ProcessPath, ACallbackAnsweringZeroEndsTheWalk) {
  EXPECT_EQ(walk(Path32().polygon({{0, 0}, {5, 0}, {5, 5}}), 1, 1).size(), 1u);
  // The zero comes in the middle of a curve, so neither its remaining steps, nor the line, nor the
  // closing segment may follow.
  EXPECT_EQ(walk(Path32().move(0, 0).curve(0, 100, 100, 100, 100, 0).line(0, 0), 1, 1).size(), 1u);
}

TEST(ProcessPath, AZeroTypeWordEndsThePath) {
  // The count passed below is far larger than the path, so the zero type word is what keeps the
  // walk from reading beyond the elements. The line to (100,100) behind it is not reached, yet the
  // open subpath is still closed.
  const Path32 marked = Path32().polygon({{0, 0}, {5, 0}, {5, 5}}).other(0).line(100, 100);
  EXPECT_EQ(walk(marked, 1, 0, 1000), (Segments{{0, 0, 5, 0}, {5, 0, 5, 5}, {5, 5, 0, 0}}));
}

// ------------------------------------------------------------ boxes, ellipses

TEST(ShapeFromBox, CornersInAnyOrder) {
  // The corners are sorted on each axis separately: 10 and 2 become columns 2 to 10, 5 and 1
  // become rows 1 to 5, all included.
  ShapePtr box(TVD_CreateShapeFromBox(nullptr, 10, 5, 2, 1));
  EXPECT_EQ(describe(box.get()), "1..5 [2,10]\n");
  EXPECT_EQ(rectOf(box.get()), (Rect{2, 1, 10, 5}));
  EXPECT_EQ(isshapesimplebox(box.get()), 1);
}

TEST(ShapeFromEllipse, RowsAndRectangle) {
  struct Case {
    int32_t cx, cy, rx, ry;
    const char *shape;
    Rect rect;
  };
  // In the first case row 9 lies one row from the centre, and 3 * sqrt(1 - 1/4) is about 2.6,
  // which rounds to 3 and gives [7,13]. The rectangle is the centre plus and minus the radii, so
  // it reaches row 12 although the last record is row 11. A radius of zero or less gives the empty
  // shape.
  const std::vector<Case> cases = {
      {10, 10, 3, 2, "8 [10,10]\n9 [7,13]\n10 [7,13]\n11 [7,13]\n", {7, 8, 13, 12}},
      {10, 10, 0, 2, "", {0, 0, 0, 0}},
      {10, 10, 3, 0, "", {0, 0, 0, 0}},
      {10, 10, -3, 2, "", {0, 0, 0, 0}},
      // Squares above 32 bits.
      {0, 0, 50000, 1, "-1 [0,0]\n0 [-50000,50000]\n", {-50000, -1, 50000, 1}},
      // Rows and columns beyond the plane are left out.
      {kMax,
       kMax,
       2,
       2,
       "2147483645 [2147483647,2147483647]\n2147483646 [2147483645,2147483647]\n2147483647 [2147483645,2147483647]\n",
       {kMax - 2, kMax - 2, kMax, kMax}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.cx << ' ' << c.cy << ' ' << c.rx << ' ' << c.ry);
    ShapePtr shape(TVD_CreateShapeFromEllipse(nullptr, c.cx, c.cy, c.rx, c.ry));
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(describe(shape.get()), c.shape);
    EXPECT_EQ(rectOf(shape.get()), c.rect);
  }
}

// For these radii the top row's radicand rounds just below zero.
TEST(ShapeFromEllipse, TheTopRowIsTheCentrePixelWhateverTheRounding) {
  // The square root of a negative number is not a number and has no column to offer, so the row
  // must be treated as having no width for [0,0] to come out.
  ShapePtr shape(TVD_CreateShapeFromEllipse(nullptr, 0, 0, 119, 5));
  ASSERT_NE(shape->first, nullptr);
  EXPECT_EQ(shape->first->firstrow, -5);
  EXPECT_EQ(spansOfRow(shape.get(), -5), "[0,0]");
}

TEST(ShapeFromEllipse, RunningOutOfMemoryGivesNull) {
  for (int32_t after = 0; after < 12; ++after) {
    SCOPED_TRACE(after);
    ShapePtr shape;
    {
      AllocationFailures failures(after);
      shape.reset(TVD_CreateShapeFromEllipse(nullptr, 10, 10, 3, 2));
    }
    // Unlike the conversion of a path, an ellipse may not lose rows: what is not null has to be
    // complete.
    if (shape) {
      EXPECT_EQ(describe(shape.get()), "8 [10,10]\n9 [7,13]\n10 [7,13]\n11 [7,13]\n");
    }
  }
}

TEST(ShapeQueries, SimpleBoxAndRectangle) {
  ShapePtr empty(TVD_CreateEmptyShape(nullptr));
  // Two records with equal spans cover a box but are not a simple one, which needs a single record
  // with a single span.
  ShapePtr rows(shapeFromText(nullptr, "0 [0,4]; 1 [0,4]"));
  ShapePtr spans(shapeFromText(nullptr, "0..3 [0,4] [6,8]"));
  EXPECT_EQ(isshapesimplebox(empty.get()), 0);
  EXPECT_EQ(isshapesimplebox(rows.get()), 0);
  EXPECT_EQ(isshapesimplebox(spans.get()), 0);
  EXPECT_EQ(isshapesimplebox(nullptr), 0);
  int32_t rect[4];
  getshapebbox(spans.get(), rect);
  EXPECT_EQ((Rect{rect[0], rect[1], rect[2], rect[3]}), (Rect{0, 0, 8, 3}));
  TVD_FreeShape(nullptr);
}

// -------------------------------------------------------------- quad fill

TEST(FillBox, RunsOfQuadrilaterals) {
  struct Case {
    const char *name;
    TVD_Quad quad;
    Runs runs;
  };
  // A run is its left column, first row, right column and last row, and rows with equal spans
  // share one. In the diamond, row y of the upper half spans 5 - y to 5 + y. The lower half stays
  // one row behind: row 6 repeats the full width of row 5, and the last row is [4,6] instead of a
  // point.
  const std::vector<Case> cases = {
      {"axis-aligned: the top row holds the first corner only",
       {{{0, 0}, {10, 0}, {10, 5}, {0, 5}}},
       {{0, 0, 0, 0}, {0, 1, 10, 5}}},
      {"diamond",
       {{{5, 0}, {10, 5}, {5, 10}, {0, 5}}},
       {{5, 0, 5, 0},
        {4, 1, 6, 1},
        {3, 2, 7, 2},
        {2, 3, 8, 3},
        {1, 4, 9, 4},
        {0, 5, 10, 6},
        {1, 7, 9, 7},
        {2, 8, 8, 8},
        {3, 9, 7, 9},
        {4, 10, 6, 10}}},
      {"corners starting anywhere in the cycle",
       {{{10, 5}, {5, 10}, {0, 5}, {5, 0}}},
       {{5, 0, 5, 0},
        {4, 1, 6, 1},
        {3, 2, 7, 2},
        {2, 3, 8, 3},
        {1, 4, 9, 4},
        {0, 5, 10, 6},
        {1, 7, 9, 7},
        {2, 8, 8, 8},
        {3, 9, 7, 9},
        {4, 10, 6, 10}}},
      {"a box at the plane's limits",
       {{{kMin, kMin}, {kMax, kMin}, {kMax, kMax}, {kMin, kMax}}},
       {{kMin, kMin, kMin, kMin}, {kMin, kMin + 1, kMax, kMax}}},
      {"a horizontal edge met below its row does not step",
       {{{0, 0}, {10, 2}, {12, 2}, {2, 6}}},
       {{0, 0, 0, 0}, {0, 1, 7, 1}, {0, 2, 12, 2}, {1, 3, 10, 5}, {2, 6, 10, 6}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Runs runs;
    fillbox(&c.quad, recordRun, &runs);
    EXPECT_EQ(runs, c.runs);
  }
}

// ------------------------------------------------------ outputs' current path

class ShapeOutputTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    WindowHandle *window = windows.open(app);
    ASSERT_NE(window, nullptr);
    // The page size gives the output a tile of 20 by 20 pixels, the bounds that the clipping test
    // expects as 0 to 19.
    screen = TVD_OpenOutput(display, TVD_OUTPUT_SCREEN, OUTATTR_Window, window, OUTATTR_PageWidth, 20,
                            OUTATTR_PageHeight, 20, TAG_END);
    ASSERT_NE(screen, nullptr);
  }
  // The order reverses SetUp: the output goes before the window it draws into, and the display
  // after both.
  void TearDown() override {
    TVD_CloseOutput(screen);
    windows.close();
    DisplayTest::TearDown();
  }

  // Replaces the output's current path, so a test can call it again for its next figure. Both ends
  // belong to the filled shape: 2 to 4 covers three rows.
  void square(double from, double to) {
    TVD_Path *p = screen->devicepath;
    zz_path_new(p);
    zz_path_moveto(p, from, from);
    zz_path_lineto(p, to, from);
    zz_path_lineto(p, to, to);
    zz_path_lineto(p, from, to);
    zz_path_close(p);
  }

  TVD_Output *screen = nullptr;
  TestWindows windows;
};

TEST_F(ShapeOutputTest, TheCurrentPathIsClippedToTheTileAndMeasured) {
  square(-5, 30);
  int32_t extent[4] = {};
  ShapePtr shape(createshapefromfill(screen, extent, 1));
  EXPECT_EQ(describe(shape.get()), "0..19 [0,19]\n");
  // The extent is that of the path before clipping, so it keeps -5 and 30 although the shape ends
  // at the tile's edges.
  EXPECT_EQ((Rect{extent[0], extent[1], extent[2], extent[3]}), (Rect{-5, -5, 30, 30}));

  zz_path_new(screen->devicepath);
  ShapePtr empty(createshapefromfill(screen, extent, 1));
  EXPECT_EQ(empty->first, nullptr);
  // An empty path leaves the extent inside out, lowest values at kMax and highest at kMin, so it
  // must be recognised as empty before a width is computed from it.
  EXPECT_EQ((Rect{extent[0], extent[1], extent[2], extent[3]}), (Rect{kMax, kMax, kMin, kMin}));
}

TEST_F(ShapeOutputTest, WithoutCollapseEveryRowHasItsRecord) {
  square(2, 4);
  // The extent is optional and may be null.
  ShapePtr shape(createshapefromfill(screen, nullptr, 0));
  EXPECT_EQ(describe(shape.get()), "2 [2,4]\n3 [2,4]\n4 [2,4]\n");
}

// Screen fills give their records back to the output, and the next fill
// takes them before allocating; the output frees them when it closes.
TEST_F(ShapeOutputTest, FillsReuseTheOutputsSpareRecords) {
  square(2, 6);
  // Held as a plain pointer because destroyshape takes the shape back below; an owning pointer
  // would free it a second time.
  TVD_Shape *first = createshapefromfill(screen, nullptr, 0);
  std::vector<TVD_Scanline *> given;
  for (TVD_Scanline *r = first->first; r; r = r->next) given.push_back(r);
  ASSERT_EQ(given.size(), 5u);
  destroyshape(screen, first);
  // The records go to the spare list in their own order, the shape's first one at its head.
  ASSERT_EQ(screen->scanlines, given.front());

  square(10, 12);
  ShapePtr second(createshapefromfill(screen, nullptr, 0));
  EXPECT_EQ(describe(second.get()), "10 [10,12]\n11 [10,12]\n12 [10,12]\n");
  EXPECT_EQ(second->first, given[0]);
  // Three rows took the first three of the five spares, which leaves the fourth at the head.
  EXPECT_EQ(screen->scanlines, given[3]);
}

// The count read before the path was rebuilt may exceed its elements; the
// walk stops at the path's end, also where a longer path stood before.
TEST_F(ShapeOutputTest, ATooLargeElementCountStopsAtThePathsEnd) {
  square(0, 8);
  zz_path_lineto(screen->devicepath, 5, 5);
  zz_path_lineto(screen->devicepath, 6, 6);
  // Reading the path here, while it still has two lines more, makes the reads below follow a
  // longer path in the same output.
  TVD_GetOutputAttrTag(screen, OUTATTR_PathData);
  square(0, 8);
  const auto *data = reinterpret_cast<const void *>(TVD_GetOutputAttrTag(screen, OUTATTR_PathData));
  const auto count = static_cast<int32_t>(TVD_GetOutputAttrTag(screen, OUTATTR_PathCount));
  ShapePtr exact(TVD_CreateShapeFromPath(app, data, count, nullptr));
  ShapePtr over(TVD_CreateShapeFromPath(app, data, count + 1000, nullptr));
  EXPECT_EQ(describe(exact.get()), "0..8 [0,8]\n");
  EXPECT_EQ(describe(over.get()), describe(exact.get()));
}

}  // namespace
}  // namespace shape_test
