// Shape set operations: union, intersection and difference with their rules
// for touching spans, growing and moving shapes, fills through a clip, the
// free intervals of a band, and boxes added through an output's transform.
#include <limits>

#include "TalvenorOS_testing.h"
#include "disp_fixture.h"
#include "window_fixture.h"
#include "shape_text.h"

namespace shapeop_test {
namespace {

using namespace talvenor::test;

// Checks shape functions by building shapes from their text form, making one call and comparing
// the text, and in places the rectangle, that comes out. Span ends and row ends are inclusive, so
// the expected strings fix, to the pixel, what happens where spans meet. Tables drive the larger
// tests, and a trace names the failing row. Out-of-memory tests build their operands first and put
// just the call under test inside an AllocationFailures scope. The later fixtures hold what
// several calls share: a memory handle for band queries, or a display, window and screen output,
// opened in that order and torn down in reverse.
constexpr int32_t kInfinite = 2147483647;

// Limits allocation failures to a block. The destructor passes -1 to end them, so code after the
// block, such as the checks and the freeing of shapes, runs with normal allocation.
struct AllocationFailures {
  explicit AllocationFailures(int32_t after) { OS_TestFailAllocationsAfter(after); }
  ~AllocationFailures() { OS_TestFailAllocationsAfter(-1); }
};

using Operation = int32_t (*)(TVD_Shape *, TVD_Shape *);

// One row of the table. The destination is written before the source, the reverse of the argument
// order of the functions in op.
struct OperationCase {
  const char *name;
  Operation op;
  const char *destination, *source;
  const char *result;
  // The rectangle afterwards, which need not be tight. Intersecting [0,10] with [9,20] leaves the
  // span [9,10] but columns 0 to 20, while the rows follow the records that remain. An
  // intersection left empty has four zeros; a difference left empty zeroes its rows but keeps its
  // columns.
  Rect rect;
};

TEST(ShapeOperations, UnionIntersectionDifference) {
  const Operation unite = TVD_OrShapeShape, intersect = TVD_AndShapeShape, subtract = TVD_NAndShapeShape;
  const Rect none{0, 0, 0, 0};
  // The three operations treat edge pixels differently. A union joins [0,4] and [5,9] if the row
  // has another span, but keeps them apart if each side has just one. An intersection drops an
  // overlap of one shared end pixel: [0,10] with [10,20] gives nothing, with [9,20] it gives
  // [9,10]. A difference keeps both end pixels of the source span, so [4,6] taken from [0,10]
  // removes pixel 5 alone and leaves [0,4] [6,10], and [4,5] removes nothing.
  const std::vector<OperationCase> cases = {
      {"two single spans that only touch stay two", unite, "0 [0,4]", "0 [5,9]", "0 [0,4] [5,9]\n", {0, 0, 9, 0}},
      {"a span touching one of two merges", unite, "0 [0,4] [20,30]", "0 [5,9]", "0 [0,9] [20,30]\n", {0, 0, 30, 0}},
      {"single spans sharing an end pixel merge", unite, "0 [0,5]", "0 [5,9]", "0 [0,9]\n", {0, 0, 9, 0}},
      {"rows below are appended, not merged",
       unite,
       "0..2 [0,10]",
       "3..5 [0,10]",
       "0..2 [0,10]\n3..5 [0,10]\n",
       {0, 0, 10, 5}},
      {"rows above go in front", unite, "3..5 [0,10]", "0..1 [2,4]", "0..1 [2,4]\n3..5 [0,10]\n", {0, 0, 10, 5}},
      {"overlapping boxes",
       unite,
       "0..3 [0,10]",
       "2..6 [5,20]",
       "0..1 [0,10]\n2..3 [0,20]\n4..6 [5,20]\n",
       {0, 0, 20, 6}},
      {"equal rows that overlap collapse", unite, "0..5 [0,10]", "3..8 [0,10]", "0..8 [0,10]\n", {0, 0, 10, 8}},
      {"into an empty shape", unite, "", "1..2 [3,4]", "1..2 [3,4]\n", {3, 1, 4, 2}},
      {"an empty source changes nothing", unite, "0 [0,4]", "", "0 [0,4]\n", {0, 0, 4, 0}},
      {"spans sharing only an end pixel have no intersection", intersect, "0 [0,10]", "0 [10,20]", "", none},
      {"the overlap keeps both rectangles' columns", intersect, "0 [0,10]", "0 [9,20]", "0 [9,10]\n", {0, 0, 20, 0}},
      {"a box with one pixel", intersect, "0..5 [0,10]", "3 [3,3]", "3 [3,3]\n", {0, 3, 10, 3}},
      {"a containing box changes nothing",
       intersect,
       "0 [0,2]; 1..5 [0,10]",
       "-5..20 [-5,20]",
       "0 [0,2]\n1..5 [0,10]\n",
       {0, 0, 10, 5}},
      {"rows left empty end the shape",
       intersect,
       "0..4 [0,10]",
       "0..2 [5,6]; 3..4 [20,30]",
       "0..2 [5,6]\n",
       {0, 0, 30, 2}},
      {"a containing one-span source changes nothing", intersect, "0 [5,5]", "0 [5,10]", "0 [5,5]\n", {5, 0, 5, 0}},
      {"a one-pixel destination span on a source start survives",
       intersect,
       "0 [5,5]",
       "0 [5,10] [20,21]",
       "0 [5,5]\n",
       {5, 0, 21, 0}},
      {"a one-pixel source span on a destination start does not", intersect, "0 [5,10]", "0 [5,5] [20,21]", "", none},
      {"disjoint columns", intersect, "0..4 [0,10]", "0..4 [11,20]", "", none},
      {"the ends of a source span stay", subtract, "0 [0,10]", "0 [4,6]", "0 [0,4] [6,10]\n", {0, 0, 10, 0}},
      {"a two-pixel source span removes nothing", subtract, "0 [0,10]", "0 [4,5]", "0 [0,10]\n", {0, 0, 10, 0}},
      {"a one-pixel source span removes nothing", subtract, "0 [0,10]", "0 [4,4]", "0 [0,10]\n", {0, 0, 10, 0}},
      {"two spans cut both ends", subtract, "0 [0,10]", "0 [-5,3] [7,20]", "0 [3,7]\n", {-5, 0, 20, 0}},
      {"a row covered wholly opens a gap",
       subtract,
       "0..4 [0,10]",
       "2 [-5,20]",
       "0..1 [0,10]\n3..4 [0,10]\n",
       {-5, 0, 20, 4}},
      {"nothing left", subtract, "0..4 [0,10]", "-5..20 [-5,20]", "", {-5, 0, 20, 0}},
      {"rows apart change nothing", subtract, "0..4 [0,10]", "5..9 [0,10]", "0..4 [0,10]\n", {0, 0, 10, 4}},
  };
  for (const OperationCase &c : cases) {
    SCOPED_TRACE(c.name);
    ShapePtr destination(shapeFromText(nullptr, c.destination)), source(shapeFromText(nullptr, c.source));
    const std::string sourceBefore = describe(source.get());
    // The source goes first and the shape to be changed second. Swapping them would still compile,
    // since both have the same type.
    EXPECT_EQ(c.op(source.get(), destination.get()), 1);
    EXPECT_EQ(describe(destination.get()), c.result);
    EXPECT_EQ(rectOf(destination.get()), c.rect);
    // The source is an input only: its records must read the same after the call, even where the
    // destination takes over whole rows from it.
    EXPECT_EQ(describe(source.get()), sourceBefore);
    // Comparing text and rectangle does not look at the spare and run counts of the records; this
    // check does.
    expectValid(destination.get());
  }
}

TEST(ShapeOperations, NullAndEmptyOperands) {
  ShapePtr shape(shapeFromText(nullptr, "0 [0,4]"));
  // A null source counts as an empty shape: union and difference leave the destination as it was
  // and still answer 1.
  EXPECT_EQ(TVD_OrShapeShape(nullptr, shape.get()), 1);
  EXPECT_EQ(TVD_NAndShapeShape(nullptr, shape.get()), 1);
  EXPECT_EQ(describe(shape.get()), "0 [0,4]\n");
  // A null destination is accepted too and answers 1.
  EXPECT_EQ(TVD_OrShapeShape(shape.get(), nullptr), 1);
  EXPECT_EQ(TVD_ExpandShape(nullptr, 1, 1, 1, 1), 1);
  // Intersecting with nothing leaves nothing, so here the null source empties the shape and zeroes
  // its rectangle. This comes last because it destroys the shape the earlier checks use.
  EXPECT_EQ(TVD_AndShapeShape(nullptr, shape.get()), 1);
  EXPECT_EQ(describe(shape.get()), "");
  EXPECT_EQ(rectOf(shape.get()), (Rect{0, 0, 0, 0}));
}

// The operand read is the shape changed: each rule applies to the shape's
// spans against themselves.
TEST(ShapeOperations, AShapeCombinedWithItself) {
  // Row 0 has two spans, so the touching [0,4] and [5,9] merge into [0,9] even though the shape is
  // joined only to itself.
  ShapePtr united(shapeFromText(nullptr, "0 [0,4] [5,9]; 1 [3,3]; 2..4 [1,2]"));
  TVD_OrShapeShape(united.get(), united.get());
  EXPECT_EQ(describe(united.get()), "0 [0,9]\n1 [3,3]\n2..4 [1,2]\n");
  // Row 1 vanishes because a one-pixel source span intersects to nothing, here even with its
  // equal.
  ShapePtr intersected(shapeFromText(nullptr, "0 [0,4] [6,8]; 1 [3,3]; 2..4 [1,2]"));
  TVD_AndShapeShape(intersected.get(), intersected.get());
  EXPECT_EQ(describe(intersected.get()), "0 [0,4] [6,8]\n2..4 [1,2]\n");
  ShapePtr subtracted(shapeFromText(nullptr, "0 [0,4] [6,8]; 1 [3,3]"));
  TVD_NAndShapeShape(subtracted.get(), subtracted.get());
  // A one-pixel span removes nothing, not even itself.
  EXPECT_EQ(describe(subtracted.get()), "1 [3,3]\n");
  // The columns stay 0 to 8 from the removed row 0, while the rows shrink to the one that is left.
  EXPECT_EQ(rectOf(subtracted.get()), (Rect{0, 1, 8, 1}));
}

// Every operation, with allocations failing at each point in turn, leaves a
// valid destination and the whole result once memory suffices.
TEST(ShapeOperations, RunningOutOfMemoryLeavesValidShapes) {
  const char *destination = "0..3 [0,10] [20,30]; 4 [0,4]; 6..9 [2,40]";
  const char *source = "1..2 [5,25]; 3..7 [8,12] [28,33]";
  // Each operation first runs with memory to spare to give the reference result, then on a fresh
  // destination for every failure point.
  for (Operation op : {TVD_OrShapeShape, TVD_AndShapeShape, TVD_NAndShapeShape}) {
    ShapePtr whole(shapeFromText(nullptr, destination)), s(shapeFromText(nullptr, source));
    op(s.get(), whole.get());
    bool completed = false;
    // Raises the failure point until the result equals the reference. The limit of 100 keeps an
    // operation that never gets there from looping forever; the check after the loop then fails.
    for (int32_t after = 0; after < 100 && !completed; ++after) {
      SCOPED_TRACE(after);
      ShapePtr d(shapeFromText(nullptr, destination));
      {
        AllocationFailures failures(after);
        op(s.get(), d.get());
      }
      // A failed call may leave a partial result, so the text is not compared here; the shape must
      // only keep its invariants.
      expectValid(d.get());
      completed = describe(d.get()) == describe(whole.get());
    }
    EXPECT_TRUE(completed);
  }
}

// The square covers rows and columns 0 to 10 and the box starts at 5, so 5 to 10 remains both
// ways. Rows that come out equal after the cut are joined into one record.
TEST(ShapeFromPathAndShape, ThePathsShapeCutByTheShape) {
  const Path32 square = Path32().polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}}).close();
  ShapePtr box(TVD_CreateShapeFromBox(nullptr, 5, 5, 20, 20));
  ShapePtr cut(TVD_CreateShapeFromPathAndShape(nullptr, square.data(), square.count(), nullptr, box.get()));
  EXPECT_EQ(describe(cut.get()), "5..10 [5,10]\n");
  // A containing box leaves the path's rows as they were made, one record each.
  const Path32 small = Path32().polygon({{0, 0}, {2, 0}, {2, 2}, {0, 2}}).close();
  ShapePtr big(TVD_CreateShapeFromBox(nullptr, -5, -5, 20, 20));
  ShapePtr kept(TVD_CreateShapeFromPathAndShape(nullptr, small.data(), small.count(), nullptr, big.get()));
  EXPECT_EQ(describe(kept.get()), "0 [0,2]\n1 [0,2]\n2 [0,2]\n");
}

// ------------------------------------------------------------------ growing

TEST(ExpandShape, GrowsAndShrinks) {
  struct Case {
    const char *shape;
    int32_t left, top, right, bottom;
    const char *result;
  };
  // Growing only sideways moves the outermost ends: 2 and 3 turn [0,10] [20,30] into [-2,10]
  // [20,33]. Once rows grow too, every span widens, giving [-2,13] [18,33]. An amount of kInfinite
  // fills the gaps on its way and puts the edge at 2147483632 or its negative, not at the integer
  // limit; spans already at the limits stay there. Negative amounts shrink, and spans or rows
  // whose ends would cross disappear: [0,2] by -2 on each side would be [2,0]. Grown records that
  // become neighbours, such as -1..3 and 4..7, stay separate.
  const std::vector<Case> cases = {
      {"0 [0,10] [20,30]", 2, 0, 3, 0, "0 [-2,10] [20,33]\n"},
      {"0 [0,10] [20,30]", 2, 1, 3, 1, "-1..1 [-2,13] [18,33]\n"},
      {"0 [0,10] [20,30]", kInfinite, 0, 0, 0, "0 [-2147483632,30]\n"},
      {"0 [0,10] [20,30]", 0, 0, kInfinite, 0, "0 [0,2147483632]\n"},
      {"0 [0,10] [20,30]", 2, 1, kInfinite, 1, "-1..1 [-2,2147483632]\n"},
      {"0..4 [0,10]", -1, 0, -1, 0, "0..4 [1,9]\n"},
      {"0..4 [0,10]", 0, -1, 0, -1, "1..3 [0,10]\n"},
      {"0..4 [0,10]", 0, -3, 0, -3, ""},
      {"0..4 [0,2] [6,9]", -1, 1, -1, 0, "-1..4 [1,1] [7,8]\n"},
      {"0..4 [0,2] [6,9]", -2, 1, -2, 0, ""},
      {"0..4 [0,10]", 0, 0, 0, 0, "0..4 [0,10]\n"},
      {"0 [-2147483648,2147483647]", 5, 0, 5, 0, "0 [-2147483648,2147483647]\n"},
      {"0..2 [0,4]; 5..6 [0,4]", 0, 1, 0, 1, "-1..3 [0,4]\n4..7 [0,4]\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.shape << " by " << c.left << ' ' << c.top << ' ' << c.right << ' '
                                    << c.bottom);
    ShapePtr shape(shapeFromText(nullptr, c.shape));
    EXPECT_EQ(TVD_ExpandShape(shape.get(), c.left, c.top, c.right, c.bottom), 1);
    EXPECT_EQ(describe(shape.get()), c.result);
  }
}

// The rectangle must move with the spans, including the special edge for kInfinite: the left
// becomes -2147483632 while the right is simply 30 + 4.
TEST(ExpandShape, TheRectangleFollows) {
  ShapePtr sideways(shapeFromText(nullptr, "0 [0,10] [20,30]"));
  TVD_ExpandShape(sideways.get(), kInfinite, 0, 4, 0);
  EXPECT_EQ(rectOf(sideways.get()), (Rect{-2147483632, 0, 34, 0}));
  ShapePtr grown(shapeFromText(nullptr, "0 [0,10] [20,30]"));
  TVD_ExpandShape(grown.get(), 2, 1, 3, 1);
  EXPECT_EQ(rectOf(grown.get()), (Rect{-2, -1, 33, 1}));
}

TEST(TranslateShape, MovesEveryValue) {
  ShapePtr shape(shapeFromText(nullptr, "0..2 [0,4] [6,8]"));
  TVD_TranslateShape(shape.get(), 3, -1);
  EXPECT_EQ(describe(shape.get()), "-1..1 [3,7] [9,11]\n");
  EXPECT_EQ(rectOf(shape.get()), (Rect{3, -1, 11, 1}));
  // Sums past the integer range stop at the largest value instead of wrapping to negative columns,
  // so all four ends land on 2147483647.
  TVD_TranslateShape(shape.get(), 2147483647, 0);
  EXPECT_EQ(describe(shape.get()), "-1..1 [2147483647,2147483647] [2147483647,2147483647]\n");
  TVD_TranslateShape(nullptr, 1, 1);
}

// ------------------------------------------------------------------ queries

TEST(FillShape, RunsThroughAClip) {
  struct Case {
    const char *name;
    const char *shape;
    std::vector<int32_t> clip;
    Runs runs;
  };
  // Each span of a record gives one run covering all the record's rows. With a clip of columns 5
  // to 13 and rows 1 to 2, the spans [0,4] [6,10] [12,20] give nothing, 6 to 10 and 12 to 13. The
  // clip's edges are inclusive, so a span ending exactly at its left column still yields a
  // one-pixel run.
  const std::vector<Case> cases = {
      {"no clip", "0..1 [0,4] [6,8]; 3 [1,2]", {}, {{0, 0, 4, 1}, {6, 0, 8, 1}, {1, 3, 2, 3}}},
      {"a clip inside a box", "0..20 [0,20]", {2, 5, 10, 6}, {{2, 5, 10, 6}}},
      {"a clip containing the shape", "0..1 [0,4] [6,8]", {-1, -1, 9, 9}, {{0, 0, 4, 1}, {6, 0, 8, 1}}},
      {"a clip apart", "0..1 [0,4]", {5, 0, 9, 9}, {}},
      {"outer spans are cut, inner ones kept",
       "0..3 [0,4] [6,10] [12,20]",
       {5, 1, 13, 2},
       {{6, 1, 10, 2}, {12, 1, 13, 2}}},
      {"a span touching the clip keeps one pixel", "0 [0,5]; 1 [9,12]", {5, 0, 9, 1}, {{5, 0, 5, 0}, {9, 1, 9, 1}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ShapePtr shape(shapeFromText(nullptr, c.shape));
    Runs runs;
    // An empty vector in the table stands for no clip and is passed as null.
    TVD_FillShape(shape.get(), c.clip.empty() ? nullptr : c.clip.data(), recordRun, &runs);
    EXPECT_EQ(runs, c.runs);
  }
  // A null shape makes no callback; one would write through the null userdata.
  TVD_FillShape(nullptr, nullptr, recordRun, nullptr);
}

// Owns the memory handle that TVD_GetShapeRect writes its answer into. It starts with no bytes,
// and answer() sizes it before each question.
class ShapeRectTest : public testing::Test {
 protected:
  void SetUp() override {
    handle = TV_MHAlloc(nullptr, 0, 0);
    ASSERT_NE(handle, nullptr);
  }
  void TearDown() override { TV_MHFree(handle); }

  // The handle holds four values of -7 before each question.
  std::vector<int32_t> answer(TVD_Shape *shape, int32_t top, int32_t bottom) {
    // Resets the size as well, since an earlier answer may have left the handle with a different
    // one.
    EXPECT_EQ(TV_MHRealloc(handle, 4 * sizeof(int32_t)), 1);
    auto *before = static_cast<int32_t *>(TV_MHLock(handle));
    std::fill(before, before + 4, -7);
    // Unlocked for the call, which may resize the handle, and locked again afterwards to get a
    // current pointer.
    TV_MHUnlock(handle);
    const int32_t count = TVD_GetShapeRect(shape, top, bottom, handle);
    const auto *v = static_cast<const int32_t *>(TV_MHLock(handle));
    // The count is of values, two per interval. On 0 the four markers are read back instead, which
    // shows that the call left the handle's contents alone.
    std::vector<int32_t> out(v, v + (count ? count : 4));
    TV_MHUnlock(handle);
    return out;
  }

  MHandle handle = nullptr;
};

TEST_F(ShapeRectTest, FreeIntervalsOfABand) {
  struct Case {
    const char *shape;
    int32_t top, bottom;
    std::vector<int32_t> free;  // untouched handle: -7 four times
  };
  const std::vector<int32_t> untouched(4, -7);
  // An interval is reported only if it is covered in every row of the band: [0,10] above [5,20]
  // gives 5 to 10. One uncovered row, whether in a gap, above or below the shape, is enough for no
  // answer, as are rows with no common columns.
  const std::vector<Case> cases = {
      {"0..2 [0,10]; 5..8 [0,10]", 0, 2, {0, 10}},
      {"0..2 [0,10]; 5..8 [0,10]", 1, 6, untouched},
      {"0..2 [0,10]; 5..8 [0,10]", 3, 6, untouched},
      {"0..2 [0,10]; 5..8 [0,10]", 1, 3, untouched},
      {"0..2 [0,10]; 5..8 [0,10]", -1, 2, untouched},
      {"0..2 [0,10]; 5..8 [0,10]", 6, 9, untouched},
      {"0..2 [0,20]; 3..4 [0,5] [8,20]; 5..9 [0,20]", 2, 5, {0, 5, 8, 20}},
      {"0..2 [0,10]; 3..4 [5,20]", 1, 3, {5, 10}},
      {"0 [0,4]; 1 [6,9]", 0, 1, untouched},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.shape << " band " << c.top << ' ' << c.bottom);
    ShapePtr shape(shapeFromText(nullptr, c.shape));
    EXPECT_EQ(answer(shape.get(), c.top, c.bottom), c.free);
  }
  EXPECT_EQ(answer(nullptr, 0, 0), untouched);
}

// The hole's end columns 5 and 8 stay in the frame, so rows 3 and 4 hold [0,5] [8,20]. The band 2
// to 5 also takes in a full row on each side, which does not narrow the result.
TEST_F(ShapeRectTest, TheBoxMinusABoxAnswersTwoIntervals) {
  ShapePtr frame(TVD_CreateShapeFromBox(nullptr, 0, 0, 20, 9)), hole(TVD_CreateShapeFromBox(nullptr, 5, 3, 8, 4));
  TVD_NAndShapeShape(hole.get(), frame.get());
  EXPECT_EQ(answer(frame.get(), 2, 5), (std::vector<int32_t>{0, 5, 8, 20}));
  EXPECT_EQ(TVD_GetShapeRect(frame.get(), 2, 5, handle), 4);
}

// ---------------------------------------------------------- boxes on outputs

class BoxOnOutputTest : public DisplayTest {
 protected:
  // The base fixture runs first because the window and the output are opened with its app and
  // display.
  void SetUp() override {
    DisplayTest::SetUp();
    WindowHandle *window = windows.open(app);
    ASSERT_NE(window, nullptr);
    screen = TVD_OpenOutput(display, TVD_OUTPUT_SCREEN, OUTATTR_Window, window, TAG_END);
    ASSERT_NE(screen, nullptr);
    transform(1, 1);
  }
  void TearDown() override {
    // The output goes before the window it was opened on, and both before the base fixture's
    // display.
    TVD_CloseOutput(screen);
    windows.close();
    DisplayTest::TearDown();
  }
  // Replaces the whole matrix of the open output but keeps its app handle. Only the two scale
  // factors vary, so -1 for the first maps x to -x.
  void transform(double a, double d) { *screen->transform = TM2D{screen->transform->app, a, 0, 0, d, 0, 0}; }

  TVD_Output *screen = nullptr;
  TestWindows windows;
};

// Exists so that a PDF output can be opened; it ignores its arguments and answers 1.
int16_t pdfCallback(TVD_Output *, void *, uint32_t, const TagItem *) { return 1; }

TEST_F(BoxOnOutputTest, OnlyScreenOutputsAddBoxes) {
  TVD_Output *pdf = TVD_OpenOutput(display, TVD_OUTPUT_PDF, OUTATTR_PDFCallback, pdfCallback, TAG_END);
  ASSERT_NE(pdf, nullptr);
  ShapePtr shape(shapeFromText(nullptr, "0 [0,4]"));
  const CBBox box{0, 0, 10, 5};
  // Refusal is answered with 0, and the shape must keep its old contents.
  EXPECT_EQ(TVD_OrCBBoxShape(pdf, &box, shape.get()), 0);
  EXPECT_EQ(describe(shape.get()), "0 [0,4]\n");
  TVD_CloseOutput(pdf);
}

TEST_F(BoxOnOutputTest, TheBoxIsScanFilledIntoTheShape) {
  const CBBox box{0, 0, 10, 5};
  ShapePtr empty(TVD_CreateEmptyShape(app));
  EXPECT_EQ(TVD_OrCBBoxShape(screen, &box, empty.get()), 1);
  // The top row holds just the corner pixel because the box goes through the scan filler. A shape
  // from TVD_CreateShapeFromBox has a full top row.
  EXPECT_EQ(describe(empty.get()), "0 [0,0]\n1..5 [0,10]\n");
  EXPECT_EQ(rectOf(empty.get()), (Rect{0, 0, 10, 5}));

  ShapePtr shape(shapeFromText(app, "3..8 [20,30]"));
  EXPECT_EQ(TVD_OrCBBoxShape(screen, &box, shape.get()), 1);
  // Rows are split where the two shapes begin and end: the box alone down to row 2, both spans in
  // rows 3 to 5, the old span alone from row 6.
  EXPECT_EQ(describe(shape.get()), "0 [0,0]\n1..2 [0,10]\n3..5 [0,10] [20,30]\n6..8 [20,30]\n");
  // The box's own records, copied into the shape, wait for later fills.
  EXPECT_NE(screen->scanlines, nullptr);
}

// A mirroring transform swaps the quadrilateral's sides; the spans still
// run from left to right.
TEST_F(BoxOnOutputTest, AMirroredBoxKeepsItsSpansInOrder) {
  // Column 10 maps to -10, so the box's right side becomes the left one and must be written first
  // in each span.
  transform(-1, 1);
  const CBBox box{0, 0, 10, 5};
  ShapePtr shape(TVD_CreateEmptyShape(app));
  EXPECT_EQ(TVD_OrCBBoxShape(screen, &box, shape.get()), 1);
  EXPECT_EQ(describe(shape.get()), "0 [0,0]\n1..5 [-10,0]\n");
}

// Stricter than the set operations under failure: with no allocation granted the call answers 0
// and the shape keeps its exact contents, not merely a valid form.
TEST_F(BoxOnOutputTest, RunningOutOfMemoryLeavesTheShapeAlone) {
  const CBBox box{0, 0, 10, 5};
  ShapePtr shape(shapeFromText(app, "3..8 [20,30]"));
  int32_t result;
  {
    AllocationFailures failures(0);
    result = TVD_OrCBBoxShape(screen, &box, shape.get());
  }
  EXPECT_EQ(result, 0);
  EXPECT_EQ(describe(shape.get()), "3..8 [20,30]\n");
}

}  // namespace
}  // namespace shapeop_test
