// Paths: the record, its walk with flattened curves, its conversions, the
// library's arc tangent and sines, and path building on outputs.
#include <cmath>
#include <numbers>
#include <string>

#include "disp_fixture.h"

namespace {

using Segment = std::array<double, 4>;

// `kind` picks how many entries of `v` are read: two for M and L, six for C, none for Z. A letter
// outside the four is skipped without a failure.
struct Op {
  char kind;  // M, L, C, Z
  std::vector<double> v;
};

// Indexes `op.v` unchecked, so an M or L with fewer than two values, or a C with fewer than six,
// reads out of bounds. A failed ASSERT leaves this helper alone, not the calling test, which then
// goes on with a partly built path.
void build(TVD_Path *path, const std::vector<Op> &ops) {
  for (const Op &op : ops) {
    switch (op.kind) {
      case 'M': ASSERT_EQ(zz_path_moveto(path, op.v[0], op.v[1]), 1); break;
      case 'L': ASSERT_EQ(zz_path_lineto(path, op.v[0], op.v[1]), 1); break;
      case 'C': ASSERT_EQ(zz_path_curveto(path, op.v[0], op.v[1], op.v[2], op.v[3], op.v[4], op.v[5]), 1); break;
      case 'Z': ASSERT_EQ(zz_path_close(path), 1); break;
    }
  }
}

struct Collector {
  std::vector<Segment> segments;
  size_t stopAfter = SIZE_MAX;
};

// Walk callback: a return of 1 continues and 0 stops. The segment is stored before the limit is
// tested, so the one that reaches `stopAfter` is kept too: with `stopAfter` 1 the collector ends
// up holding one segment, not none.
int16_t collect(double x0, double y0, double x1, double y1, void *data) {
  auto *c = static_cast<Collector *>(data);
  c->segments.push_back({x0, y0, x1, y1});
  return c->segments.size() >= c->stopAfter ? 0 : 1;
}

// GoogleTest makes a new fixture object for each test, so both records start out fresh through the
// member initialisers. A test may empty or refill them but must not free them, since TearDown
// does.
class PathTest : public ::testing::Test {
 protected:
  void TearDown() override {
    zz_path_free(path);
    zz_path_free(other);
  }
  TVD_Path *path = zz_path_create(nullptr);
  TVD_Path *other = zz_path_create(nullptr);
};

// The empty box is inside out, its minimum above its maximum, so that taking minimum and maximum
// with a first point sets all four sides. Zeros here would wrongly pull the origin into the box.
void expectEmpty(const TVD_Path *p) {
  EXPECT_EQ(p->count, 0);
  EXPECT_EQ(p->length, 0u);
  EXPECT_EQ(p->minx, 2147483647.0);
  EXPECT_EQ(p->miny, 2147483647.0);
  EXPECT_EQ(p->maxx, -2147483647.0);
  EXPECT_EQ(p->maxy, -2147483647.0);
}

TEST_F(PathTest, NewAndEmptiedRecordsAreEmpty) {
  ASSERT_NE(path, nullptr);
  expectEmpty(path);
  build(path, {{'M', {1, 2}}, {'L', {3, 4}}, {'C', {5, 6, 7, 8, 9, 10}}, {'Z', {}}});
  EXPECT_EQ(path->count, 4);
  // Moveto and lineto take 20 bytes each, two doubles and 4 bytes more; a curveto takes 52, six
  // doubles and the same 4; a closepath takes 2. The sum is 94.
  EXPECT_EQ(path->length, 20u + 20 + 52 + 2);
  EXPECT_EQ(zz_path_new(path), 1);
  expectEmpty(path);
  // Null is answered differently by the two calls: starting anew reports 1, freeing reports 0.
  EXPECT_EQ(zz_path_new(nullptr), 1);
  EXPECT_EQ(zz_path_free(nullptr), 0);
}

// A record started anew keeps its memory for the next path: what follows
// holds only the new elements and their box, however long the one before.
TEST_F(PathTest, ARecordStartedAnewHoldsOnlyItsNewElements) {
  // Fills the record with 2000 elements whose box reaches 5000 in x and -999 in y, so that
  // leftovers of either the elements or the box would show in the checks below.
  for (int i = 0; i < 1000; ++i) build(path, {{'L', {double(i), -double(i)}}, {'C', {1, 2, 3, 4, 5000, 6}}});
  ASSERT_EQ(path->count, 2000);
  zz_path_new(path);
  build(path, {{'M', {7, 8}}, {'L', {9, 10}}, {'Z', {}}});
  const std::vector<Element> expected = {
      {TVD_PATH_MOVETO, {7, 8}}, {TVD_PATH_LINETO, {9, 10}}, {TVD_PATH_CLOSEPATH, {}}};
  EXPECT_EQ(elementsOf(path), expected);
  EXPECT_EQ(path->length, 20u + 20 + 2);
  EXPECT_EQ(path->minx, 7);
  EXPECT_EQ(path->miny, 8);
  EXPECT_EQ(path->maxx, 9);
  EXPECT_EQ(path->maxy, 10);
  Collector got;
  zz_path_process(path, collect, &got, 1);
  // The closepath draws the line back from 9,10 to 7,8. The subpath is then closed already, so the
  // closing flag, the last argument, adds no third segment.
  EXPECT_EQ(got.segments, (std::vector<Segment>{{7, 8, 9, 10}, {9, 10, 7, 8}}));
}

TEST_F(PathTest, ElementsAreStoredAsGivenWithTheControlPolygonsBox) {
  // The box takes in the curve's control points, not the curve's true extent: -100 and 200 in x
  // and -300 and 50 in y come from the two handles. The leading lineto and the doubled closepath
  // are kept as given, without being repaired or merged.
  build(path, {{'L', {5, 5}}, {'Z', {}}, {'Z', {}}, {'M', {0, 0}}, {'C', {-100, 50, 200, -300, 10, 10}}});
  const std::vector<Element> expected = {{TVD_PATH_LINETO, {5, 5}},
                                         {TVD_PATH_CLOSEPATH, {}},
                                         {TVD_PATH_CLOSEPATH, {}},
                                         {TVD_PATH_MOVETO, {0, 0}},
                                         {TVD_PATH_CURVETO, {-100, 50, 200, -300, 10, 10}}};
  EXPECT_EQ(elementsOf(path), expected);
  EXPECT_EQ(path->minx, -100);
  EXPECT_EQ(path->miny, -300);
  EXPECT_EQ(path->maxx, 200);
  EXPECT_EQ(path->maxy, 50);
}

struct WalkCase {
  const char *name;
  std::vector<Op> ops;
  bool close;
  std::vector<Segment> expected;
};

// With closing on, an open subpath gets a segment back to its start, both at the next moveto and
// at the end. A closepath gives no segment when the current point is already the start, yet a
// lineto to the current point gives one of no length. After a closepath the walk goes on from the
// subpath's start, and a lineto following it without a moveto is not closed again. A curve ending
// very near its start is reduced to its chord however far its handles reach, and one ending
// exactly there gives nothing.
TEST_F(PathTest, WalksAsSegments) {
  const WalkCase cases[] = {
      {"closing open subpaths",
       {{'M', {0, 0}}, {'L', {10, 0}}, {'M', {20, 20}}, {'L', {30, 20}}},
       true,
       {{0, 0, 10, 0}, {10, 0, 0, 0}, {20, 20, 30, 20}, {30, 20, 20, 20}}},
      {"leaving them open",
       {{'M', {0, 0}}, {'L', {10, 0}}, {'M', {20, 20}}, {'L', {30, 20}}},
       false,
       {{0, 0, 10, 0}, {20, 20, 30, 20}}},
      {"a lineto to the current point", {{'M', {4, 4}}, {'L', {4, 4}}}, false, {{4, 4, 4, 4}}},
      {"a closepath at the start",
       {{'M', {4, 4}}, {'L', {8, 4}}, {'L', {4, 4}}, {'Z', {}}},
       true,
       {{4, 4, 8, 4}, {8, 4, 4, 4}}},
      {"a closepath elsewhere",
       {{'M', {0, 0}}, {'L', {8, 0}}, {'L', {8, 8}}, {'Z', {}}, {'L', {1, 1}}},
       true,
       {{0, 0, 8, 0}, {8, 0, 8, 8}, {8, 8, 0, 0}, {0, 0, 1, 1}}},
      {"no moveto first", {{'L', {3, 4}}}, false, {{0, 0, 3, 4}}},
      {"a curve with a tiny chord",
       {{'M', {0, 0}}, {'C', {500, 500, -500, 500, 0.01, 0.02}}},
       false,
       {{0, 0, 0.01, 0.02}}},
      {"a tiny curve back to its start", {{'M', {7, 7}}, {'C', {500, 500, -500, 500, 7, 7}}}, false, {}},
      {"a straight curve", {{'M', {0, 0}}, {'C', {10, 0, 20, 0, 30, 0}}}, false, {{0, 0, 30, 0}}},
  };
  for (const WalkCase &c : cases) {
    SCOPED_TRACE(c.name);
    // The same record serves all the cases, so it must be emptied first or the elements of earlier
    // cases would be walked again.
    zz_path_new(path);
    build(path, c.ops);
    Collector got;
    zz_path_process(path, collect, &got, c.close);
    EXPECT_EQ(got.segments, c.expected);
  }
}

TEST_F(PathTest, AWalkStopsWhenTheCallbackSaysSo) {
  // The first path would give three segments if the answer were ignored: two lines and the closing
  // one. The second stops inside a curve, so the 0 has to pass out of the subdivision and also
  // hold back the lineto after it.
  for (const std::vector<Op> &ops : std::vector<std::vector<Op>>{
           {{'M', {0, 0}}, {'L', {10, 0}}, {'L', {10, 10}}},
           {{'M', {0, 0}}, {'C', {0, 1000, 1000, 1000, 1000, 0}}, {'L', {0, 0}}},
       }) {
    zz_path_new(path);
    build(path, ops);
    Collector got;
    got.stopAfter = 1;
    zz_path_process(path, collect, &got, 1);
    EXPECT_EQ(got.segments.size(), 1u);
  }
}

// The flattened curve stays within a quarter unit of the true curve.
TEST_F(PathTest, CurvesFlattenToAQuarterUnit) {
  // Nearly a quarter circle of radius 10000 about 10000,0: at t = 1/2 the curve is at 2928.875,
  // 7071.125, about 10000.08 from that centre.
  const double p[8] = {0, 0, 0, 5523, 4477, 10000, 10000, 10000};
  build(path, {{'M', {p[0], p[1]}}, {'C', {p[2], p[3], p[4], p[5], p[6], p[7]}}});
  Collector got;
  zz_path_process(path, collect, &got, 0);
  // Guards against too coarse a split: eight equal chords of such an arc would each miss it by
  // about 48 units at their middle.
  ASSERT_GT(got.segments.size(), 8u);
  EXPECT_EQ(got.segments.front()[0], 0);
  EXPECT_EQ(got.segments.back()[2], 10000);
  EXPECT_EQ(got.segments.back()[3], 10000);
  // Distance from a point to the nearest flattened segment. The projection is clamped to 0..1 so
  // that the ends of a segment count, not the endless line through it.
  auto distance = [&](double x, double y) {
    double best = INFINITY;
    for (const Segment &s : got.segments) {
      const double dx = s[2] - s[0], dy = s[3] - s[1];
      // This is the squared length, so dividing the dot product by it gives the position along the
      // segment directly. A segment of no length takes position 0 instead of dividing by zero.
      const double len = dx * dx + dy * dy;
      const double t = len > 0 ? std::clamp(((x - s[0]) * dx + (y - s[1]) * dy) / len, 0.0, 1.0) : 0;
      best = std::min(best, std::hypot(x - (s[0] + t * dx), y - (s[1] + t * dy)));
    }
    return best;
  };
  // Samples the cubic itself at 1001 parameters and measures from the curve to the segments. The
  // ASSERT stops at the first sample that is too far off, which keeps a failure to one message.
  for (int i = 0; i <= 1000; ++i) {
    const double t = i / 1000.0, u = 1 - t;
    const double x = u * u * u * p[0] + 3 * u * u * t * p[2] + 3 * u * t * t * p[4] + t * t * t * p[6];
    const double y = u * u * u * p[1] + 3 * u * u * t * p[3] + 3 * u * t * t * p[5] + t * t * t * p[7];
    ASSERT_LE(distance(x, y), 0.25) << "t = " << t;
  }
}

// The segments of one small curve, worked out by hand from the flatness
// rule (control points within a quarter unit of the chord, projecting onto
// their own half of it) and the split at t = 1/2: a looser or tighter
// tolerance or another split gives other points or another count.
TEST_F(PathTest, ASmallCurveFlattensToTheSegmentsOfTheRule) {
  // The first split gives x = (0 + 3·1 + 3·5 + 6) / 8 = 3 and y = (0 + 3·3 + 3·3 - 1) / 8 = 2.125.
  // Both halves are split again, and the last quarter once more, so the joints lie at t = 1/4,
  // 1/2, 3/4 and 7/8. These values are exact binary fractions, which is why the comparison can be
  // exact.
  build(path, {{'M', {0, 0}}, {'C', {1, 3, 5, 3, 6, -1}}});
  Collector got;
  zz_path_process(path, collect, &got, 0);
  EXPECT_EQ(got.segments, (std::vector<Segment>{{0, 0, 1.21875, 1.671875},
                                                {1.21875, 1.671875, 3, 2.125},
                                                {3, 2.125, 4.78125, 1.265625},
                                                {4.78125, 1.265625, 5.49609375, 0.314453125},
                                                {5.49609375, 0.314453125, 6, -1}}));
}

// Equal, or both not a number.
bool sameSegments(const std::vector<Segment> &a, const std::vector<Segment> &b) {
  // Comparing the vectors with == would fail on the NaN cases, as NaN is unequal to itself. Lists
  // of different lengths compare as unequal here.
  return std::ranges::equal(a, b, [](const Segment &x, const Segment &y) {
    return std::ranges::equal(x, y, [](double p, double q) { return p == q || (std::isnan(p) && std::isnan(q)); });
  });
}

// Counts without storing, because the overflow case may give up to 2^20 segments, which would take
// 32 MiB as stored arrays.
int16_t count(double, double, double, double, void *data) {
  ++*static_cast<size_t *>(data);
  return 1;
}

// A curve whose coordinates are not finite, or whose flatness sums are not,
// is taken as flat: its chord is emitted and the walk goes on to its end.
TEST_F(PathTest, CurvesWithoutFiniteCoordinatesGiveTheirChord) {
  // The element after each curve shows that the walk carries on from the curve's end point, even
  // when that point is itself NaN or infinite.
  const struct {
    const char *name;
    std::vector<Op> ops;
    std::vector<Segment> expected;
  } cases[] = {
      {"a control point not a number",
       {{'M', {0, 0}}, {'C', {NAN, 0, 1, 1, 2, 2}}, {'L', {3, 3}}},
       {{0, 0, 2, 2}, {2, 2, 3, 3}}},
      {"infinite and huge control points",
       {{'M', {0, 0}}, {'C', {INFINITY, 0, 1e308, -1e308, 2, 2}}, {'L', {3, 3}}},
       {{0, 0, 2, 2}, {2, 2, 3, 3}}},
      {"an end point not a number",
       {{'M', {0, 0}}, {'C', {1, 1, 2, 2, NAN, NAN}}, {'L', {3, 3}}},
       {{0, 0, NAN, NAN}, {NAN, NAN, 3, 3}}},
      {"an infinite end point",
       {{'M', {0, 0}}, {'C', {1, 1, 2, 2, INFINITY, 0}}, {'Z', {}}},
       {{0, 0, INFINITY, 0}, {INFINITY, 0, 0, 0}}},
  };
  for (const auto &c : cases) {
    zz_path_new(path);
    build(path, c.ops);
    Collector got;
    zz_path_process(path, collect, &got, 0);
    EXPECT_TRUE(sameSegments(got.segments, c.expected)) << c.name;
  }
  // Finite but so large that the flatness sums overflow: subdividing stops
  // at its depth limit, 2^20 segments at most.
  zz_path_new(path);
  build(path, {{'M', {0, 0}}, {'C', {0, 1e150, 1e150, 1e150, 1e150, 0}}});
  size_t segments = 0;
  zz_path_process(path, count, &segments, 0);
  // More than one segment sets this apart from the cases above, which yield a bare chord: finite
  // coordinates are still subdivided.
  EXPECT_GT(segments, 1u);
  EXPECT_LE(segments, size_t{1} << 20);
}

TEST_F(PathTest, ConvertsToTheControlPolygon) {
  // A curve becomes three linetos, through both handles to its end, and a closepath becomes a
  // lineto to the subpath's start. The first closepath has no moveto before it, so it goes to 0,0.
  // The point already in `other` must be gone afterwards.
  build(path, {{'Z', {}}, {'M', {1, 2}}, {'C', {3, 4, 5, 6, 7, 8}}, {'L', {9, 9}}, {'Z', {}}});
  build(other, {{'M', {100, 100}}});
  EXPECT_EQ(zz_path_convert(path, other), 1);
  const std::vector<Element> expected = {
      {TVD_PATH_LINETO, {0, 0}}, {TVD_PATH_MOVETO, {1, 2}}, {TVD_PATH_LINETO, {3, 4}}, {TVD_PATH_LINETO, {5, 6}},
      {TVD_PATH_LINETO, {7, 8}}, {TVD_PATH_LINETO, {9, 9}}, {TVD_PATH_LINETO, {1, 2}}};
  EXPECT_EQ(elementsOf(other), expected);
}

// Copies the bytes out because values in this layout need not be aligned: the last lineto's
// coordinates lie at offsets 46 and 50, and reading them through an int32_t pointer would be
// undefined.
template <class T>
T at(const uint8_t *data, size_t offset) {
  T value;
  std::memcpy(&value, data + offset, sizeof value);
  return value;
}

TEST_F(PathTest, BuildsTheThirtyTwoBitLayout) {
  // Coordinates are cut toward zero, not rounded: 1.9 gives 1, -1.9 gives -1 and -0.5 gives 0.
  // Those beyond 32 bits, such as 3e10, stop at the nearest limit instead of wrapping.
  build(path, {{'M', {1.9, -1.9}}, {'C', {2.5, -2.5, 3e10, -3e10, 4, 5}}, {'Z', {}}, {'L', {-0.5, 0.5}}});
  ASSERT_EQ(buildoldpath(nullptr, path, other), 1);
  EXPECT_EQ(other->length, 12u + 28 + 2 + 12);
  EXPECT_EQ(other->count, 4);
  const auto *data = static_cast<const uint8_t *>(TV_MHLock(other->elements));
  EXPECT_EQ(at<uint16_t>(data, 0), TVD_PATH_MOVETO);
  EXPECT_EQ(at<int32_t>(data, 4), 1);
  EXPECT_EQ(at<int32_t>(data, 8), -1);
  EXPECT_EQ(at<uint16_t>(data, 12), TVD_PATH_CURVETO);
  const int32_t curve[6] = {2, -2, INT32_MAX, INT32_MIN, 4, 5};
  // The curve starts at 12, after the moveto, and its coordinates 4 bytes later at 16. It ends at
  // 12 + 28 = 40, where the 2-byte closepath follows, which puts the lineto at 42.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(at<int32_t>(data, 16 + 4 * i), curve[i]) << i;
  EXPECT_EQ(at<uint16_t>(data, 40), TVD_PATH_CLOSEPATH);
  EXPECT_EQ(at<uint16_t>(data, 42), TVD_PATH_LINETO);
  EXPECT_EQ(at<int32_t>(data, 46), 0);
  EXPECT_EQ(at<int32_t>(data, 50), 0);
  TV_MHUnlock(other->elements);
  EXPECT_EQ(buildoldpath(nullptr, nullptr, other), 0);
}

TEST(PathAngles, ArcTangentCoversFourQuadrants) {
  const double pi = std::numbers::pi;
  // The results run from -pi to pi. The zero cases matter most: x = 0 must give plus or minus pi/2
  // without a division, 0,0 gives 0, and 0,-1 gives pi rather than -pi.
  const struct {
    double y, x, expected;
  } cases[] = {
      {0, -1, pi},      {-0.5, -1, std::atan(0.5) - pi}, {0, 0, 0}, {1, 0, pi / 2}, {-1, 0, -pi / 2}, {1, 1, pi / 4},
      {-1, 1, -pi / 4}, {0.5, -1, pi - std::atan(0.5)}};
  for (const auto &c : cases) EXPECT_DOUBLE_EQ(TVD_atan2(c.y, c.x), c.expected) << c.y << ", " << c.x;
}

TEST(PathAngles, FixedPointSinesAndCosines) {
  // Angles are thousandths of a degree, and those outside one turn wrap: -90000 answers like
  // 270000. The scale is 2^bits - 1 with rounding, so 60000 at 8 bits gives 0.866 · 255 = 221 and
  // 0.5 · 255 = 128. At 16 bits the results follow 32767, the most an int16_t holds: 0.7071 ·
  // 32767 = 23170.
  const struct {
    int32_t angle;
    int16_t bits, sine, cosine;
  } cases[] = {
      {0, 14, 0, 16383},
      {90000, 14, 16383, 0},
      {180000, 14, 0, -16383},
      {270000, 14, -16383, 0},
      {-90000, 14, -16383, 0},
      {450000, 14, 16383, 0},
      {45000, 14, 11585, 11585},
      {45000, 16, 23170, 23170},
      {30000, 14, 8192, 14188},
      {30124, 14, 8222, 14188},
      {0, 0, 0, 0},
      {60000, 8, 221, 128},
  };
  for (const auto &c : cases) {
    // Starting at -1, a value no case expects, shows that an expected 0 was really written.
    int16_t s = -1, co = -1;
    getanglesincos(c.angle, &s, &co, c.bits);
    EXPECT_EQ(s, c.sine) << c.angle << " / " << c.bits;
    EXPECT_EQ(co, c.cosine) << c.angle << " / " << c.bits;
  }
  int16_t s = 0;
  // The cosine pointer may be null when just the sine is wanted.
  getanglesincos(90000, &s, nullptr, 14);
  EXPECT_EQ(s, 16383);
}

// ----------------------------------------------------- building on outputs

class OutputPathTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    output = TVD_OpenOutput(display, TVD_OUTPUT_SPECIAL, TAG_END);
    ASSERT_NE(output, nullptr);
  }
  // Both helpers return a list of elements by value, so a test has to call them again after
  // building more.
  std::vector<Element> document() { return elementsOf(output->documentpath); }
  std::vector<Element> device() { return elementsOf(output->devicepath); }
  TVD_Output *output = nullptr;
};

TEST_F(OutputPathTest, BuildsDeviceAndDocumentPaths) {
  // At 72 units per inch one device unit is 25400 document units: 1828800 / 25400 = 72 and 50800 /
  // 25400 = 2. Setting the x resolution alone scales y as well.
  TVD_Output *dpi72 = TVD_OpenOutput(display, TVD_OUTPUT_SPECIAL, OUTATTR_XResolution, 72, TAG_END);
  ASSERT_NE(dpi72, nullptr);
  EXPECT_EQ(TVD_Moveto(dpi72, 1828800, 3657600), 1);
  EXPECT_EQ(TVD_Lineto(dpi72, 914400, -1828800), 1);
  EXPECT_EQ(TVD_Curveto(dpi72, 0, 0, 25400, 50800, 1828800, 0), 1);
  EXPECT_EQ(TVD_Closepath(dpi72), 1);
  const std::vector<Element> dev = {{TVD_PATH_MOVETO, {72, 144}},
                                    {TVD_PATH_LINETO, {36, -72}},
                                    {TVD_PATH_CURVETO, {0, 0, 1, 2, 72, 0}},
                                    {TVD_PATH_CLOSEPATH, {}}};
  const std::vector<Element> doc = {{TVD_PATH_MOVETO, {1828800, 3657600}},
                                    {TVD_PATH_LINETO, {914400, -1828800}},
                                    {TVD_PATH_CURVETO, {0, 0, 25400, 50800, 1828800, 0}},
                                    {TVD_PATH_CLOSEPATH, {}}};
  const std::vector<Element> gotDev = elementsOf(dpi72->devicepath);
  ASSERT_EQ(gotDev.size(), dev.size());
  // Device values come out of a scaling and are compared with a tolerance, while the document path
  // must hold the given numbers exactly. The size checks are ASSERTs because the indexing depends
  // on them.
  for (size_t i = 0; i < dev.size(); ++i) {
    EXPECT_EQ(gotDev[i].type, dev[i].type);
    ASSERT_EQ(gotDev[i].values.size(), dev[i].values.size());
    for (size_t j = 0; j < dev[i].values.size(); ++j) EXPECT_NEAR(gotDev[i].values[j], dev[i].values[j], 1e-9);
  }
  EXPECT_EQ(elementsOf(dpi72->documentpath), doc);
  EXPECT_EQ(dpi72->startx, 1828800);
  EXPECT_EQ(dpi72->starty, 3657600);
  EXPECT_EQ(dpi72->currentx, 1828800);  // a closepath leaves the last point current
  EXPECT_EQ(dpi72->currenty, 0);
  EXPECT_EQ(TVD_Newpath(dpi72), 1);
  EXPECT_TRUE(elementsOf(dpi72->devicepath).empty());
  EXPECT_TRUE(elementsOf(dpi72->documentpath).empty());
  // Starting a new path empties both records but leaves the output's start point as it was.
  EXPECT_EQ(dpi72->startx, 1828800);
}

// Angles are in thousandths of a degree, and `curves` leaves out the moveto that comes before
// them.
struct ArcCase {
  const char *name;
  bool clockwise;
  int32_t start, end;
  size_t curves;
  std::vector<double> first, last;  // the first point, the last curve's end
};

TEST_F(OutputPathTest, ArcsAreBuiltFromQuarterCurves) {
  // The fixed-point sine peaks at 16383/16384, so a radius of 16384 reaches 16383, and 8192
  // reaches 8191.5, cut to 8191. Growing angles run toward smaller y.
  const double cx = 100000, cy = 50000, rx = 16384, ry = 8192;
  const ArcCase cases[] = {
      {"full circle", false, 0, 360000, 4, {cx + 16383, cy}, {cx + 16383, cy}},
      {"three quarters", false, 90000, 0, 3, {cx, cy - 8191}, {cx + 16383, cy}},
      {"no sweep", false, 45000, 45000, 1, {cx + 11585, cy - 5792}, {cx + 11585, cy - 5792}},
      {"clockwise quarter", true, 0, 270000, 1, {cx + 16383, cy}, {cx, cy + 8191}},
      {"beyond a turn", false, 0, 450000, 1, {cx + 16383, cy}, {cx, cy - 8191}},
  };
  // The sweep decides the count: 90000 to 0 passes through 270 degrees and takes three curves,
  // equal angles still give one, and 450000 is brought back to 90000, whereas exactly 360000 stays
  // a full circle of four.
  for (const ArcCase &c : cases) {
    SCOPED_TRACE(c.name);
    TVD_Newpath(output);
    const auto arc = c.clockwise ? TVD_Arcnto : TVD_Arcto;
    EXPECT_EQ(arc(output, COORD(cx), COORD(cy), COORD(rx), COORD(ry), c.start, c.end), 1);
    const std::vector<Element> doc = document();
    ASSERT_EQ(doc.size(), c.curves + 1);
    EXPECT_EQ(doc[0], (Element{TVD_PATH_MOVETO, c.first}));
    for (size_t i = 1; i < doc.size(); ++i) EXPECT_EQ(doc[i].type, TVD_PATH_CURVETO);
    // A curveto holds six values, two handles and then the end point, so the end starts at index
    // 4.
    EXPECT_EQ(std::vector<double>(doc.back().values.begin() + 4, doc.back().values.end()), c.last);
    EXPECT_EQ(output->currentx, COORD(c.last[0]));
    EXPECT_EQ(output->currenty, COORD(c.last[1]));
  }
}

TEST_F(OutputPathTest, QuarterCurveHandlesFollowTheTangent) {
  EXPECT_EQ(TVD_Arcto(output, 0, 0, 16384, 16384, 0, 90000), 1);
  // Each handle lies 9045 from its end point, about 0.552 of the radius, the usual cubic fit to a
  // quarter circle. The first leaves 16383,0 vertically, and the second meets 0,-16383
  // horizontally.
  const std::vector<Element> expected = {{TVD_PATH_MOVETO, {16383, 0}},
                                         {TVD_PATH_CURVETO, {16383, -9045, 9045, -16383, 0, -16383}}};
  EXPECT_EQ(document(), expected);
  // The same quarter clockwise runs the other way round.
  TVD_Newpath(output);
  EXPECT_EQ(TVD_Arcnto(output, 0, 0, 16384, 16384, 90000, 0), 1);
  const std::vector<Element> back = {{TVD_PATH_MOVETO, {0, -16383}},
                                     {TVD_PATH_CURVETO, {9045, -16383, 16383, -9045, 16383, 0}}};
  EXPECT_EQ(document(), back);
  // This output was opened without a resolution, and its device path holds the same numbers as the
  // document path.
  EXPECT_EQ(device(), back);
}

TEST_F(OutputPathTest, AnArcAfterAPointJoinsItWithALine) {
  TVD_Moveto(output, 5, 5);
  EXPECT_EQ(TVD_Arcto(output, 0, 0, 100, 100, 0, 90000), 1);
  const std::vector<Element> doc = document();
  ASSERT_EQ(doc.size(), 3u);
  // With a current point present, the arc's start is reached by a lineto instead of a moveto, so
  // the subpath still starts at 5,5. The 99 is 100 · 16383/16384 = 99.99 with its fraction cut.
  EXPECT_EQ(doc[1], (Element{TVD_PATH_LINETO, {99, 0}}));
  EXPECT_EQ(output->startx, 5);
}

// A null output is reported by a return of 0, against the 1 of a successful call, and this holds
// for the arc as well as the single-element builders.
TEST_F(OutputPathTest, NullOutputsBuildNothing) {
  EXPECT_EQ(TVD_Moveto(nullptr, 0, 0), 0);
  EXPECT_EQ(TVD_Lineto(nullptr, 0, 0), 0);
  EXPECT_EQ(TVD_Curveto(nullptr, 0, 0, 0, 0, 0, 0), 0);
  EXPECT_EQ(TVD_Closepath(nullptr), 0);
  EXPECT_EQ(TVD_Arcto(nullptr, 0, 0, 1, 1, 0, 1000), 0);
}

}  // namespace
