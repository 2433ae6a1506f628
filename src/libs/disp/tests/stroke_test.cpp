// Strokes: the outlines of the stroker with its joins and caps, the
// line-end shapes and the shortening of paths under them, dashes, the quick
// stroke of direct raster drawing, and the filled outlines against cairo's
// strokes of the same polylines.
#include <cairo.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "TalvenorOS_testing.h"
#include "raster_fixture.h"
#include "raster_scene.h"

namespace {

struct Pt {
  double x, y;
};

// A point list of the test's own, made as the library makes one.
class List {
 public:
  explicit List(apphandle app) {
    list_.minx = list_.miny = TVD_PATH_EMPTYMIN;
    list_.maxx = list_.maxy = TVD_PATH_EMPTYMAX;
    list_.points = TV_MHAlloc(app, 0, 0);
  }
  ~List() { TV_MHFree(list_.points); }
  List(const List &) = delete;
  List &operator=(const List &) = delete;
  TVD_PointList *get() { return &list_; }
  std::vector<Pt> points() const {
    const auto *xy = static_cast<const double *>(list_.points->data);
    std::vector<Pt> out;
    for (uint32_t i = 0; i < list_.count; ++i) out.push_back({xy[2 * i], xy[2 * i + 1]});
    return out;
  }

 private:
  TVD_PointList list_{};
};

// A path as subpaths of points: each moveto opens one, a closepath ends it
// with the mark "closed".
struct Subpath {
  std::vector<Pt> points;
  bool closed = false;
};

std::vector<Subpath> subpathsOf(TVD_Path *path) {
  std::vector<Subpath> out;
  for (const Element &e : elementsOf(path)) {
    if (e.type == TVD_PATH_MOVETO || out.empty()) out.emplace_back();
    if (e.type == TVD_PATH_CLOSEPATH)
      out.back().closed = true;
    else
      for (size_t i = 0; i < e.values.size(); i += 2) out.back().points.push_back({e.values[i], e.values[i + 1]});
  }
  return out;
}

void expectPoints(const std::vector<Pt> &actual, const std::vector<Pt> &expected, double within = 1e-9) {
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < actual.size(); ++i) {
    EXPECT_NEAR(actual[i].x, expected[i].x, within) << "point " << i;
    EXPECT_NEAR(actual[i].y, expected[i].y, within) << "point " << i;
  }
}

bool hasPoint(const std::vector<Pt> &points, Pt p, double within = 1e-6) {
  return std::ranges::any_of(points, [&](Pt q) { return std::hypot(q.x - p.x, q.y - p.y) < within; });
}

// Stroke attributes; at 72 dots per inch and 100 % a point is a device unit.
constexpr int32_t kPoint = 25400;

TVD_StrokeAttr strokeOf(double width, uint16_t cap = TVD_CAP_BUTT, uint16_t join = TVD_JOIN_MITER,
                        int32_t limit = 11000) {
  TVD_StrokeAttr s{};
  s.weight = static_cast<int32_t>(std::lround(width * kPoint));
  s.miterlimit = limit;
  s.cap = cap;
  s.join = join;
  s.style = TVD_STROKE_SOLID;
  s.linestart = s.lineend = TVD_LINEEND_NONE;
  return s;
}

void setName(uint8_t (&data)[TVD_LINEENDDATA_SIZE], int32_t &length, const std::string &name) {
  length = static_cast<int32_t>(name.size());
  std::copy(name.begin(), name.end(), data);
}

// A dash list in document units (COORD): the phase, then the lengths.
void setDashValues(TVD_StrokeAttr &s, uint32_t phase, const std::vector<uint32_t> &lengths) {
  s.style = TVD_STROKE_DASHES;
  uint8_t data[2 * VNUM_MAXBYTES + TVD_DASHES * VNUM_MAXBYTES * 2];
  uint8_t *at = data;
  at += TV_MakeVNUM(at, phase);
  at += TV_MakeVNUM(at, static_cast<uint32_t>(lengths.size()));
  for (uint32_t l : lengths) at += TV_MakeVNUM(at, l);
  s.dashlength = static_cast<int32_t>(at - data);
  ASSERT_LT(s.dashlength, TVD_DASHDATA_SIZE);
  std::copy(data, at, s.dash);
}

// The same in device units at 72 dots per inch.
void setDashes(TVD_StrokeAttr &s, double phase, const std::vector<double> &lengths) {
  std::vector<uint32_t> values;
  for (double l : lengths) values.push_back(static_cast<uint32_t>(l * kPoint));
  setDashValues(s, static_cast<uint32_t>(phase * kPoint), values);
}

void setBits(TVD_StrokeAttr &s, uint16_t pattern) {
  s.style = TVD_STROKE_BITS;
  s.dash[0] = 16;
  s.dash[1] = static_cast<uint8_t>(pattern >> 8);
  s.dash[2] = static_cast<uint8_t>(pattern);
  s.dashlength = 3;
}

class StrokeTest : public RasterTest {
 protected:
  void SetUp() override {
    RasterTest::SetUp();
    output->xresolution = output->yresolution = 72;
    path = zz_path_create(display);
    outline = zz_path_create(display);
    ASSERT_NE(path, nullptr);
    ASSERT_NE(outline, nullptr);
  }
  void TearDown() override {
    zz_path_free(path);
    zz_path_free(outline);
    RasterTest::TearDown();
  }

  void polyline(std::initializer_list<Pt> points, bool closed = false) {
    bool first = true;
    for (Pt p : points) {
      first ? zz_path_moveto(path, p.x, p.y) : zz_path_lineto(path, p.x, p.y);
      first = false;
    }
    if (closed) zz_path_close(path);
  }
  std::vector<Subpath> stroke(TVD_StrokeAttr s) {
    EXPECT_EQ(zz_path_stroke(output, path, outline, &s), 1);
    return subpathsOf(outline);
  }

  TVD_Path *path = nullptr;
  TVD_Path *outline = nullptr;
};

// ================================================================ the stroker

TEST_F(StrokeTest, ALineOfWidthTwoGivesItsRectangleWithButtAndSquareCaps) {
  polyline({{0, 0}, {10, 0}});
  auto butt = stroke(strokeOf(2));
  ASSERT_EQ(butt.size(), 1u);
  expectPoints(butt[0].points, {{10, 1}, {10, -1}, {0, -1}, {0, 1}, {10, 1}});
  EXPECT_FALSE(butt[0].closed);
  auto square = stroke(strokeOf(2, TVD_CAP_SQUARE));
  ASSERT_EQ(square.size(), 1u);
  expectPoints(square[0].points, {{11, 1}, {11, -1}, {-1, -1}, {-1, 1}, {11, 1}});
  // The stroke's offset does not move it.
  TVD_StrokeAttr offset = strokeOf(2);
  offset.offset = 50 * kPoint;
  expectPoints(stroke(offset)[0].points, butt[0].points);
}

TEST_F(StrokeTest, NoStrokeIsThinnerThanHalfADeviceUnit) {
  polyline({{0, 0}, {10, 0}});
  for (double width : {0.0, 0.1}) {
    auto hairline = stroke(strokeOf(width));
    ASSERT_EQ(hairline.size(), 1u);
    expectPoints(hairline[0].points, {{10, 0.25}, {10, -0.25}, {0, -0.25}, {0, 0.25}, {10, 0.25}});
  }
  // The width follows the resolution and the output's scale.
  output->xresolution = 144;
  output->scalex = 500000;
  expectPoints(stroke(strokeOf(2))[0].points, {{10, 1}, {10, -1}, {0, -1}, {0, 1}, {10, 1}});
}

TEST_F(StrokeTest, ADotIsADiscWithRoundCapsAndNothingOtherwise) {
  for (bool alone : {true, false}) {
    zz_path_new(path);
    alone ? polyline({{5, 5}}) : polyline({{5, 5}, {5, 5.0000001}, {5, 5}});
    SCOPED_TRACE(alone ? "a lone moveto" : "coincident points");
    auto disc = stroke(strokeOf(10, TVD_CAP_ROUND));
    ASSERT_EQ(disc.size(), 1u);
    // Two half circles of six points each, the end cap on the +x side.
    ASSERT_EQ(disc[0].points.size(), 13u);
    for (Pt p : disc[0].points) EXPECT_NEAR(std::hypot(p.x - 5, p.y - 5), 5, 1e-5);
    // Five steps of 36 degrees a half circle: the end cap from (5, 10) to (5, 0).
    EXPECT_NEAR(disc[0].points[0].y, 10, 1e-12);
    EXPECT_NEAR(disc[0].points[1].x, 5 + 5 * std::sin(std::numbers::pi / 5), 1e-5);
    EXPECT_NEAR(disc[0].points[5].y, 0, 1e-12);
    EXPECT_LT(disc[0].points[8].x, 1);
    EXPECT_TRUE(stroke(strokeOf(10, TVD_CAP_BUTT)).empty());
    EXPECT_TRUE(stroke(strokeOf(10, TVD_CAP_SQUARE)).empty());
  }
}

TEST_F(StrokeTest, RoundCapsTakeMorePointsOnWiderLines) {
  struct Case {
    double width;
    size_t points;
  } cases[] = {{10, 6}, {1, 3}, {100, 17}};
  for (const Case &c : cases) {
    zz_path_new(path);
    polyline({{0, 0}, {100, 0}});
    auto out = stroke(strokeOf(c.width, TVD_CAP_ROUND));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].points.size(), 2 * c.points + 1) << "width " << c.width;
    // The middle point of a cap with an odd count lies at its tip.
    if (c.points % 2) {
      EXPECT_TRUE(hasPoint(out[0].points, {100 + c.width / 2, 0}, 1e-5));
    }
  }
}

struct JoinCase {
  const char *what;
  uint16_t join;
  int32_t limit;
  std::vector<Pt> outer;   // points the outer side has
  std::vector<Pt> absent;  // and does not have
};

// A right angle: from (0, 0) along x to (10, 0), then up to (10, 10); the
// outer corner lies at (11, -1), h x sqrt(2) from the vertex.
TEST_F(StrokeTest, JoinsOfARightAngle) {
  const JoinCase cases[] = {
      {"miter within a 10-degree limit", TVD_JOIN_MITER, 10000, {{11, -1}}, {{10, -1}, {11, 0}}},
      {"miter past a 100-degree limit", TVD_JOIN_MITER, 100000, {{10, -1}, {11, 0}}, {{11, -1}}},
      {"bevel", TVD_JOIN_BEVEL, 10000, {{10, -1}, {11, 0}}, {{11, -1}}},
      {"round", TVD_JOIN_ROUND, 10000, {{10, -1}, {11, 0}, {10 + std::sqrt(0.5), -std::sqrt(0.5)}}, {{11, -1}}},
  };
  for (const JoinCase &c : cases) {
    SCOPED_TRACE(c.what);
    zz_path_new(path);
    polyline({{0, 0}, {10, 0}, {10, 10}});
    auto out = stroke(strokeOf(2, TVD_CAP_BUTT, c.join, c.limit));
    ASSERT_EQ(out.size(), 1u);
    for (Pt p : c.outer) EXPECT_TRUE(hasPoint(out[0].points, p)) << p.x << ", " << p.y;
    for (Pt p : c.absent) EXPECT_FALSE(hasPoint(out[0].points, p)) << p.x << ", " << p.y;
    // The inner side meets at the offset lines' crossing.
    EXPECT_TRUE(hasPoint(out[0].points, {9, 1}));
  }
}

TEST_F(StrokeTest, StraightOnAndTurningBack) {
  polyline({{0, 0}, {5, 0}, {10, 0}});
  auto straight = stroke(strokeOf(2));
  ASSERT_EQ(straight.size(), 1u);
  expectPoints(straight[0].points, {{5, 1}, {10, 1}, {10, -1}, {5, -1}, {0, -1}, {0, 1}, {5, 1}});
  // A path that doubles back gets a bevel, or a half circle with round
  // joins, around its far end, and nothing that is not a number.
  for (uint16_t join : {TVD_JOIN_MITER, TVD_JOIN_ROUND}) {
    zz_path_new(path);
    polyline({{0, 0}, {10, 0}, {0, 0}});
    auto back = stroke(strokeOf(2, TVD_CAP_BUTT, join));
    ASSERT_EQ(back.size(), 1u);
    for (Pt p : back[0].points) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
    // Three steps of 60 degrees round the far end.
    EXPECT_NEAR(outline->maxx, join == TVD_JOIN_ROUND ? 10 + std::cos(std::numbers::pi / 6) : 10, 1e-9);
    EXPECT_TRUE(hasPoint(back[0].points, {10, 1}));
    EXPECT_TRUE(hasPoint(back[0].points, {10, -1}));
  }
}

TEST_F(StrokeTest, AClosedSquareGivesTwoContoursWithoutClosepaths) {
  polyline({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true);
  auto out = stroke(strokeOf(2));
  ASSERT_EQ(out.size(), 2u);
  for (const Subpath &s : out) {
    EXPECT_FALSE(s.closed);
    ASSERT_FALSE(s.points.empty());
    EXPECT_NEAR(s.points.front().x, s.points.back().x, 1e-12);
    EXPECT_NEAR(s.points.front().y, s.points.back().y, 1e-12);
  }
  // The outer contour has every corner mitered, the first one included.
  for (Pt corner : {Pt{-1, -1}, Pt{11, -1}, Pt{11, 11}, Pt{-1, 11}})
    EXPECT_TRUE(hasPoint(out[0].points, corner) || hasPoint(out[1].points, corner));
  for (Pt corner : {Pt{1, 1}, Pt{9, 1}, Pt{9, 9}, Pt{1, 9}})
    EXPECT_TRUE(hasPoint(out[0].points, corner) || hasPoint(out[1].points, corner));
  EXPECT_EQ(out[0].points.size(), 5u);
  EXPECT_EQ(out[1].points.size(), 5u);
}

TEST_F(StrokeTest, TinyCurvesAndNumbersThatAreNotFiniteGiveNoStrayPoints) {
  // A curve whose chord is shorter than 0.032 units is its end point alone.
  zz_path_moveto(path, 0, 0);
  zz_path_curveto(path, 0, 100, 50, 100, 0.01, 0);
  stroke(strokeOf(2));
  EXPECT_LE(outline->maxy, 1.0 + 1e-9);
  EXPECT_GE(outline->miny, -1.0 - 1e-9);

  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  zz_path_new(path);
  zz_path_moveto(path, 0, 0);
  zz_path_lineto(path, nan, 5);
  zz_path_curveto(path, inf, 0, 5, nan, 10, 0);
  zz_path_lineto(path, 10, inf);
  zz_path_lineto(path, 20, 0);
  auto out = stroke(strokeOf(2, TVD_CAP_ROUND, TVD_JOIN_ROUND));
  ASSERT_EQ(out.size(), 1u);
  for (Pt p : out[0].points) ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
  EXPECT_NEAR(outline->maxx, 20 + std::cos(std::numbers::pi / 6), 1e-6);
}

TEST_F(StrokeTest, CapsAndJoinsOfUnknownKindsAddNothing) {
  polyline({{0, 0}, {10, 0}});
  EXPECT_TRUE(stroke(strokeOf(2, 0)).empty());
  EXPECT_TRUE(stroke(strokeOf(2, 7, 9)).empty());
  zz_path_new(path);
  polyline({{0, 0}, {10, 0}, {10, 10}});
  auto out = stroke(strokeOf(2, 0, 0));
  ASSERT_EQ(out.size(), 1u);
  // Only the inner side's point: the outer side takes none.
  EXPECT_EQ(out[0].points.size(), 2u);
}

TEST_F(StrokeTest, PointsBeforeTheFirstMovetoAreALineOfTheirOwn) {
  zz_path_lineto(path, 0, 0);
  zz_path_lineto(path, 10, 0);
  zz_path_moveto(path, 0, 20);
  zz_path_lineto(path, 10, 20);
  auto out = stroke(strokeOf(2));
  ASSERT_EQ(out.size(), 2u);
  EXPECT_LE(outline->maxy, 21);
  for (Pt p : out[0].points) EXPECT_LE(std::fabs(p.y), 1);
}

TEST_F(StrokeTest, ArgumentsThatAreMissingChangeNothing) {
  TVD_StrokeAttr s = strokeOf(2);
  polyline({{0, 0}, {10, 0}});
  EXPECT_EQ(zz_path_stroke(nullptr, path, outline, &s), 0);
  EXPECT_EQ(zz_path_stroke(output, path, nullptr, &s), 0);
  EXPECT_EQ(zz_path_stroke(output, path, outline, nullptr), 0);
  EXPECT_EQ(outline->count, 0);
  EXPECT_EQ(zz_path_stroke(output, nullptr, outline, &s), 1);
  EXPECT_EQ(outline->count, 0);
}

// The simple stroke: butt caps, miters up to ten degrees (a ratio of 11.47).
TEST_F(StrokeTest, TheSimpleStrokeMitersDownToTenDegrees) {
  // A turn of 165 degrees leaves an angle of 15 between the segments.
  const double a = 15 * std::numbers::pi / 180;
  polyline({{0, 0}, {100, 0}, {100 - 100 * std::cos(a), 100 * std::sin(a)}});
  ASSERT_EQ(zz_path_simplestroke(output, path, outline, 2 * kPoint), 1);
  EXPECT_NEAR(outline->maxx, 100 + 1 / std::tan(a / 2), 1e-6);
  zz_path_new(path);
  const double b = 8 * std::numbers::pi / 180;
  polyline({{0, 0}, {100, 0}, {100 - 100 * std::cos(b), 100 * std::sin(b)}});
  zz_path_simplestroke(output, path, outline, 2 * kPoint);
  EXPECT_LT(outline->maxx, 101.01);
}

// =========================================================== line-end shapes

TEST_F(StrokeTest, TheLineEndTableHasItsFifteenRowsInOrder) {
  const char *names[] = {"Flat",    "Round", "Arrow",   "Arrow2",   "Arrow3",   "Arrow4", "Ball",  "Box",
                         "Diamond", "Egg",   "Ellipse", "Feather1", "Feather2", "Spike1", "Spike2"};
  const float lengths[] = {0, 1, 12, 12, 12, 3, 8, 8, 7, 16, 16, 12, 12, 8, 8};
  for (int row = 0; row < TVD_LINEARROWS; ++row) {
    EXPECT_STREQ(_linearrowtable[row].name, names[row]);
    EXPECT_FLOAT_EQ(_linearrowtable[row].getlen(2), lengths[row]) << names[row];
  }
  EXPECT_EQ(_linearrowtable[TVD_LINEARROWS].name, nullptr);
  EXPECT_EQ(_linearrowtable[TVD_LINEARROWS].getlen, nullptr);
  EXPECT_FLOAT_EQ(arrow4getlen(2), 3);
  EXPECT_FLOAT_EQ(egggetlen(0.5f), 4);
  EXPECT_FLOAT_EQ(flatgetlen(123), 0);
}

TEST_F(StrokeTest, LineEndOutlinesRunFromEdgeToEdgeAndIgnoreTheWidth) {
  for (int row = 0; row < TVD_LINEARROWS; ++row) {
    SCOPED_TRACE(_linearrowtable[row].name);
    List a(app), b(app);
    EXPECT_EQ(_linearrowtable[row].capline(a.get(), 3, 4, 2, 0, 2, 0.25f), 1);
    EXPECT_EQ(_linearrowtable[row].capline(b.get(), 3, 4, 2, 0, 77, 0.25f), 1);
    const auto points = a.points();
    ASSERT_GE(points.size(), 2u);
    // (0.5, 0) and (-0.5, 0) with N = (2, 0) across: x - a N.x.
    EXPECT_NEAR(points.front().x, 2, 1e-12);
    EXPECT_NEAR(points.back().x, 4, 1e-12);
    EXPECT_NEAR(points.front().y, 4, 1e-12);
    expectPoints(b.points(), points, 0);
  }
  List flat(app);
  flatcapline(flat.get(), 0, 0, 1, 0, 1, 0.25f);
  EXPECT_EQ(flat.points().size(), 2u);
}

TEST_F(StrokeTest, AnArrowIsPlacedByTheEndPointAndTheVectorAcross) {
  List a(app);
  arrow1capline(a.get(), 0, 0, 1, 0, 1, 0.25f);
  expectPoints(a.points(), {{-0.5, 0}, {-2, 0}, {0, 6}, {2, 0}, {0.5, 0}});
  // E = (10, 20), width 3 along F = (0.6, 0.8): N = (2.4, -1.8).
  List b(app);
  arrow1capline(b.get(), 10, 20, 2.4, -1.8, 3, 0.25f);
  const auto points = b.points();
  ASSERT_EQ(points.size(), 5u);
  EXPECT_NEAR(points[2].x, 20.8, 1e-12);
  EXPECT_NEAR(points[2].y, 34.4, 1e-12);
  EXPECT_NEAR(points[0].x, 8.8, 1e-12);
  EXPECT_NEAR(points[0].y, 20.9, 1e-12);
  List c(app);
  EXPECT_EQ(addarrowpoint(c.get(), 10, 20, 2.4, -1.8, 0, 6), 1);
  expectPoints(c.points(), {points[2]});
}

TEST_F(StrokeTest, CurvedLineEndsAreFlattenedToTheTolerance) {
  // A ball 4 widths across reaching 4 widths beyond the end: the local
  // point (a, b) lies at (-10 a, 10 b).
  List ball(app);
  ballcapline(ball.get(), 0, 0, 10, 0, 10, 0.25f);
  const auto points = ball.points();
  EXPECT_GT(points.size(), 20u);
  for (Pt p : points) {
    EXPECT_LE(std::fabs(p.x), 20 + 1e-9);
    EXPECT_GE(p.y, -1e-9);
    EXPECT_LE(p.y, 40 + 1e-9);
  }
  EXPECT_TRUE(hasPoint(points, {0, 40}, 1e-9));
  EXPECT_TRUE(hasPoint(points, {-20, 20}, 1e-9));
  // addarrowcurve appends the curve without its start, to its end.
  List curve(app);
  EXPECT_EQ(addarrowcurve(curve.get(), 0, 0, 10, 0, 0.5, 0, 0.5, 3, -0.5, 3, -0.5, 0, 0.25f), 1);
  EXPECT_FALSE(hasPoint(curve.points(), {-5, 0}));
  expectPoints({curve.points().back()}, {{5, 0}});
}

class LineEndTest : public StrokeTest {
 protected:
  // Width 2 at 72 dots per inch: an arrowhead is 12 units long.
  TVD_StrokeAttr arrows(uint16_t start, uint16_t end) {
    TVD_StrokeAttr s = strokeOf(2);
    s.linestart = start;
    s.lineend = end;
    return s;
  }
  std::vector<Subpath> shortened(TVD_StrokeAttr s) {
    EXPECT_EQ(zz_path_shorten_for_arrow(output, path, &s), 1);
    return subpathsOf(path);
  }
};

TEST_F(LineEndTest, ALineIsShortenedUnderItsArrowheads) {
  polyline({{0, 0}, {100, 0}});
  expectPoints(shortened(arrows(TVD_LINEEND_NONE, TVD_LINEEND_ARROW))[0].points, {{0, 0}, {88, 0}});
  zz_path_new(path);
  polyline({{0, 0}, {100, 0}});
  expectPoints(shortened(arrows(TVD_LINEEND_ARROW, TVD_LINEEND_ARROW))[0].points, {{12, 0}, {88, 0}});
  // It stays shortened: a second time takes as much again.
  expectPoints(shortened(arrows(TVD_LINEEND_ARROW, TVD_LINEEND_ARROW))[0].points, {{24, 0}, {76, 0}});
  // Kind 2 at both ends leaves the path alone.
  expectPoints(shortened(arrows(TVD_LINEEND_NONE, TVD_LINEEND_NONE))[0].points, {{24, 0}, {76, 0}});
}

TEST_F(LineEndTest, ShortLinesKeepTheirEnds) {
  polyline({{0, 0}, {10, 0}});
  expectPoints(shortened(arrows(TVD_LINEEND_ARROW, TVD_LINEEND_NONE))[0].points, {{0, 0}, {10, 0}});
  // Once the start has moved, no point of the line lies farther than 12 from its end.
  zz_path_new(path);
  polyline({{0, 0}, {20, 0}});
  expectPoints(shortened(arrows(TVD_LINEEND_ARROW, TVD_LINEEND_ARROW))[0].points, {{12, 0}, {20, 0}});
}

TEST_F(LineEndTest, ClosedSubpathsAreNeitherShortenedNorDecorated) {
  polyline({{0, 0}, {100, 0}, {100, 100}}, true);
  const auto before = elementsOf(path);
  shortened(arrows(TVD_LINEEND_ARROW, TVD_LINEEND_ARROW));
  EXPECT_EQ(elementsOf(path), before);
  auto out = stroke(arrows(TVD_LINEEND_ARROW, TVD_LINEEND_ARROW));
  EXPECT_EQ(out.size(), 2u);  // the two contours of the closed body alone
}

TEST_F(LineEndTest, EverySubpathHasItsShapesButOnlyTheLastLosesItsEnd) {
  polyline({{0, 0}, {100, 0}});
  zz_path_moveto(path, 0, 50);
  zz_path_lineto(path, 100, 50);
  auto subpaths = shortened(arrows(TVD_LINEEND_ARROW, TVD_LINEEND_ARROW));
  ASSERT_EQ(subpaths.size(), 2u);
  expectPoints(subpaths[0].points, {{12, 0}, {100, 0}});
  expectPoints(subpaths[1].points, {{12, 50}, {88, 50}});
  auto out = stroke(arrows(TVD_LINEEND_ARROW, TVD_LINEEND_ARROW));
  // Two start shapes, two end shapes, each a closed subpath, then the bodies.
  ASSERT_EQ(out.size(), 6u);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(out[i].closed);
  // A start arrow points back along the line: its tip lies at the start less 12.
  EXPECT_TRUE(hasPoint(out[0].points, {0, 0}));
  EXPECT_TRUE(hasPoint(out[1].points, {0, 50}));
  EXPECT_TRUE(hasPoint(out[2].points, {112, 0}));
  EXPECT_TRUE(hasPoint(out[3].points, {100, 50}));
}

TEST_F(LineEndTest, NamesMatchRowsByTheirBeginningWithoutCase) {
  struct Case {
    const char *name;
    TVD_LineEndOutline shape;
  } cases[] = {{"arrow2", arrow2capline}, {"ARR", arrow1capline}, {"spike1", spike1capline},
               {"", flatcapline},         {"Zebra", flatcapline}, {"Arrow2x", flatcapline}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    zz_path_new(path);
    polyline({{0, 0}, {100, 0}});
    TVD_StrokeAttr s = arrows(TVD_LINEEND_NONE, TVD_LINEEND_NAMED);
    setName(s.lineenddata, s.lineendlength, c.name);
    auto out = stroke(s);
    ASSERT_EQ(out.size(), 2u);
    List expected(app);
    c.shape(expected.get(), 100, 0, 0, -2, 2, 0.25f);
    expectPoints(out[0].points, expected.points());
    EXPECT_TRUE(out[0].closed);
  }
  // A round end is row 1, an arrow row 2, any other kind row 0.
  TVD_StrokeAttr round = arrows(TVD_LINEEND_NONE, TVD_LINEEND_ROUND), other = arrows(TVD_LINEEND_NONE, 9);
  EXPECT_GT(stroke(round)[0].points.size(), 3u);
  EXPECT_EQ(stroke(other)[0].points.size(), 2u);
}

TEST_F(LineEndTest, CurvesAreShortenedThroughTheirControlPoints) {
  // A curve whose first control point lies on its start: after the start is
  // shortened the first control point is no longer there.
  zz_path_moveto(path, 0, 0);
  zz_path_curveto(path, 0, 0, 50, 0, 100, 0);
  auto out = shortened(arrows(TVD_LINEEND_ARROW, TVD_LINEEND_NONE));
  expectPoints(out[0].points, {{12, 0}, {50, 0}, {50, 0}, {100, 0}});
  // The end: the last point farther than 12 from (100, 0) is (50, 0), the
  // curve's own second control point; it ends 12 before.
  zz_path_new(path);
  zz_path_moveto(path, 0, 0);
  zz_path_curveto(path, 0, 0, 50, 0, 100, 0);
  out = shortened(arrows(TVD_LINEEND_NONE, TVD_LINEEND_ARROW));
  expectPoints(out[0].points, {{0, 0}, {0, 0}, {50, 0}, {88, 0}});
  // Elements between the point found and the last segment go.
  zz_path_new(path);
  polyline({{0, 0}, {50, 0}, {95, 0}, {98, 0}, {100, 0}});
  out = shortened(arrows(TVD_LINEEND_NONE, TVD_LINEEND_ARROW));
  expectPoints(out[0].points, {{0, 0}, {50, 0}, {88, 0}});
  EXPECT_EQ(path->count, 3);
  EXPECT_EQ(path->length, 3u * TVD_PATH_POINTSIZE);
}

TEST_F(LineEndTest, ElementsBeforeTheFirstMovetoAreNotShortened) {
  zz_path_lineto(path, 0, 0);
  zz_path_lineto(path, 100, 0);
  const auto before = elementsOf(path);
  shortened(arrows(TVD_LINEEND_ARROW, TVD_LINEEND_ARROW));
  EXPECT_EQ(elementsOf(path), before);
}

TEST_F(LineEndTest, VectorOutputsShortenAtTheTileScale) {
  output->renderclass = TVD_CLASS_VECTOR;
  output->tilescalex = 2000000;
  output->scalex = 1;
  polyline({{0, 0}, {100, 0}});
  expectPoints(shortened(arrows(TVD_LINEEND_NONE, TVD_LINEEND_ARROW))[0].points, {{0, 0}, {76, 0}});
}

// ===================================================================== dashes

TEST_F(StrokeTest, DashListsAreCutToWholeDeviceUnits) {
  TVD_StrokeAttr s = strokeOf(1);
  setDashes(s, 0, {1, 1});
  TVD_DashRecord dash;
  build_dash(output, &s, &dash);
  EXPECT_EQ(dash.count, 2u);
  EXPECT_FLOAT_EQ(dash.lengths[0], 1);
  EXPECT_FLOAT_EQ(dash.lengths[1], 1);
  output->xresolution = 300;
  build_dash(output, &s, &dash);
  EXPECT_FLOAT_EQ(dash.lengths[0], 4);
  EXPECT_FLOAT_EQ(dash.lengths[1], 4);
  // More than 32 lengths: the first 32. At 1,828,800 dpi a unit is 1.
  std::vector<uint32_t> many(40, 1);
  many[31] = 3;
  setDashValues(s, 0, many);
  output->xresolution = TVD_COORD_PER_INCH;
  build_dash(output, &s, &dash);
  EXPECT_EQ(dash.count, 32u);
  EXPECT_FLOAT_EQ(dash.lengths[31], 3);
  // Data cut short: lengths of 0.
  output->xresolution = 72;
  setDashes(s, 2, {5, 5, 5});
  s.dashlength -= 3;
  build_dash(output, &s, &dash);
  EXPECT_FLOAT_EQ(dash.phase, 2);
  EXPECT_EQ(dash.count, 3u);
  EXPECT_FLOAT_EQ(dash.lengths[1], 5);
  EXPECT_FLOAT_EQ(dash.lengths[2], 0);
}

TEST_F(StrokeTest, BitPatternsBecomeRunsThatBeginWithADash) {
  struct Case {
    uint16_t pattern;
    std::vector<float> lengths;
  } cases[] = {{0x0FF0, {0, 4, 8, 4}}, {0xF0F0, {4, 4, 4, 4}}, {0xFFFF, {}}, {0xFF0F, {12, 4}}, {0x0000, {0, 16}}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.pattern);
    TVD_StrokeAttr s = strokeOf(1);
    setBits(s, c.pattern);
    TVD_DashRecord dash;
    build_dash(output, &s, &dash);
    EXPECT_FLOAT_EQ(dash.phase, 0);
    ASSERT_EQ(dash.count, c.lengths.size());
    for (size_t i = 0; i < c.lengths.size(); ++i) EXPECT_FLOAT_EQ(dash.lengths[i], c.lengths[i]) << i;
  }
  // At 300 dots per inch a bit is 4.17 units: whole units, at least one a run.
  output->xresolution = 300;
  TVD_StrokeAttr s = strokeOf(1);
  setBits(s, 0x0FF0);
  TVD_DashRecord dash;
  build_dash(output, &s, &dash);
  EXPECT_FLOAT_EQ(dash.lengths[0], 0);
  EXPECT_FLOAT_EQ(dash.lengths[1], 17);
  EXPECT_FLOAT_EQ(dash.lengths[2], 33);
}

class DashTest : public StrokeTest {
 protected:
  std::vector<Subpath> dashed(TVD_StrokeAttr s) {
    TVD_Path *dashes = zz_path_create(display);
    EXPECT_EQ(zz_path_dash(output, path, dashes, &s), 1);
    auto out = subpathsOf(dashes);
    zz_path_free(dashes);
    return out;
  }
  TVD_StrokeAttr dashesOf(double phase, std::vector<double> lengths) {
    TVD_StrokeAttr s = strokeOf(1);
    setDashes(s, phase, std::move(lengths));
    return s;
  }
};

TEST_F(DashTest, APhaseStartsTheLineInsideThePattern) {
  polyline({{0, 0}, {40, 0}});
  auto out = dashed(dashesOf(12, {10, 5}));
  ASSERT_EQ(out.size(), 3u);
  expectPoints(out[0].points, {{3, 0}, {13, 0}});
  expectPoints(out[1].points, {{18, 0}, {28, 0}});
  expectPoints(out[2].points, {{33, 0}, {40, 0}});
  for (const Subpath &s : out) EXPECT_FALSE(s.closed);
  // A phase of many periods lands in the same place.
  auto far = dashed(dashesOf(12 + 15 * 1000, {10, 5}));
  ASSERT_EQ(far.size(), 3u);
  expectPoints(far[0].points, out[0].points);
}

TEST_F(DashTest, AnOddCountSwapsDashesAndGapsEveryOtherCycle) {
  polyline({{0, 0}, {20, 0}});
  auto out = dashed(dashesOf(0, {5}));
  ASSERT_EQ(out.size(), 2u);
  expectPoints(out[0].points, {{10, 0}, {15, 0}});
  // The first dash, held until the end, is written last.
  expectPoints(out[1].points, {{0, 0}, {5, 0}});
}

TEST_F(DashTest, AClosedSubpathJoinsItsLastDashToItsFirst) {
  polyline({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true);
  auto wrapped = dashed(dashesOf(0, {15, 10}));
  ASSERT_EQ(wrapped.size(), 1u);
  expectPoints(wrapped[0].points, {{5, 10}, {0, 10}, {0, 0}, {10, 0}, {10, 5}});
  auto gap = dashed(dashesOf(0, {15, 5}));
  ASSERT_EQ(gap.size(), 2u);
  expectPoints(gap[0].points, {{10, 10}, {0, 10}, {0, 5}});
  expectPoints(gap[1].points, {{0, 0}, {10, 0}, {10, 5}});
  // Wholly inside the first dash: copied open, back to its first point.
  auto whole = dashed(dashesOf(0, {100, 10}));
  ASSERT_EQ(whole.size(), 1u);
  EXPECT_FALSE(whole[0].closed);
  expectPoints(whole[0].points, {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
}

TEST_F(DashTest, DashDataThatGivesNoDashDrawsSolid) {
  polyline({{0, 0}, {10, 0}, {10, 10}}, true);
  TVD_StrokeAttr all = strokeOf(1);
  setBits(all, 0xFFFF);
  TVD_StrokeAttr cases[] = {dashesOf(0, {0, 0}), dashesOf(3, {}), all, strokeOf(1)};
  cases[3].style = 7;
  for (TVD_StrokeAttr &s : cases) {
    auto out = dashed(s);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(out[0].closed);
    expectPoints(out[0].points, {{0, 0}, {10, 0}, {10, 10}, {0, 0}});
  }
  // Resolutions at which no length can be cut to whole units.
  for (int32_t resolution : {0, 2000000}) {
    output->xresolution = resolution;
    auto out = dashed(dashesOf(0, {1, 1}));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(out[0].closed);
  }
  // A dashed stroke of such data is the solid stroke.
  output->xresolution = 72;
  TVD_StrokeAttr solid = strokeOf(2), zero = strokeOf(2);
  setDashes(zero, 0, {0, 0});
  const auto expected = stroke(solid);
  const auto actual = stroke(zero);
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < actual.size(); ++i) expectPoints(actual[i].points, expected[i].points);
}

// The phase passes over a drawn entry of no length at the start; a gap that
// ends with the line leaves no dot there.
TEST_F(DashTest, ZeroLengthDashesAreDotsWithRoundCaps) {
  polyline({{0, 0}, {25, 0}});
  auto out = dashed(dashesOf(0, {0, 10}));
  ASSERT_EQ(out.size(), 2u);
  expectPoints(out[0].points, {{10, 0}, {10, 0}});
  expectPoints(out[1].points, {{20, 0}, {20, 0}});
  TVD_StrokeAttr s = dashesOf(0, {0, 10});
  s.weight = 2 * kPoint;
  s.cap = TVD_CAP_ROUND;
  auto dots = stroke(s);
  ASSERT_EQ(dots.size(), 2u);
  for (Pt p : dots[1].points) EXPECT_NEAR(std::hypot(p.x - 20, p.y), 1, 1e-6);
  s.cap = TVD_CAP_BUTT;
  EXPECT_TRUE(stroke(s).empty());
}

TEST_F(DashTest, DashedStrokesCapEveryDash) {
  polyline({{0, 0}, {40, 0}});
  TVD_StrokeAttr s = dashesOf(12, {10, 5});
  s.weight = 2 * kPoint;
  auto out = stroke(s);
  ASSERT_EQ(out.size(), 3u);
  expectPoints(out[0].points, {{13, 1}, {13, -1}, {3, -1}, {3, 1}, {13, 1}});
}

// Lets every allocation succeed again when the test ends, however it ends.
struct AllocationFailures {
  explicit AllocationFailures(int32_t after) { OS_TestFailAllocationsAfter(after); }
  ~AllocationFailures() { OS_TestFailAllocationsAfter(-1); }
};

// Memory that runs out anywhere leaves an outline of whole elements, or the
// stroke's failure when a line-end shape could not be written; the path
// stroked is never changed.
TEST_F(DashTest, RunningOutOfMemoryLeavesAWellFormedOutline) {
  polyline({{0, 0}, {40, 0}, {40, 30}, {0, 30}}, true);
  zz_path_moveto(path, 0, 50);
  zz_path_curveto(path, 20, 80, 40, 20, 60, 50);
  TVD_StrokeAttr s = dashesOf(3, {10, 5, 1, 5});
  s.weight = 2 * kPoint;
  s.cap = TVD_CAP_ROUND;
  s.join = TVD_JOIN_ROUND;
  s.linestart = s.lineend = TVD_LINEEND_ARROW;
  const auto before = elementsOf(path);
  ASSERT_EQ(zz_path_stroke(output, path, outline, &s), 1);
  const auto full = elementsOf(outline);
  EXPECT_EQ(elementsOf(path), before);
  bool whole = false;
  for (int32_t after = 0; after < 400 && !whole; ++after) {
    SCOPED_TRACE(after);
    int16_t result;
    {
      AllocationFailures failures(after);
      result = zz_path_stroke(output, path, outline, &s);
    }
    EXPECT_TRUE(result == 0 || result == 1);
    const auto got = elementsOf(outline);
    for (const Element &e : got)
      for (double v : e.values) ASSERT_TRUE(std::isfinite(v));
    EXPECT_LE(got.size(), full.size());
    whole = result == 1 && got == full;
  }
  EXPECT_TRUE(whole);
  EXPECT_EQ(elementsOf(path), before);
}

// ============================================================== quick stroke

TEST_F(StrokeTest, TheQuickStrokeWritesThePenWithoutAntiAliasing) {
  tile(TVD_RASTER_GREY, 0, 20, 20);
  zz_raster *raster = zz_raster_new(app, TVD_RASTER_GREY, 0, 20, 20);
  ASSERT_NE(raster, nullptr);
  const zz_pen pen = penOf(TVD_RASTER_GREY, {9}, 128);
  // One unit wide along row 10 from column 2, mitered at column 17, up to row 2.
  polyline({{2, 10.5}, {17.5, 10.5}, {17.5, 2}});
  zz_raster_quickstroke(output, raster, path, kPoint, &pen);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) {
      const bool inked = (y == 10 && x >= 2 && x <= 17) || (x == 17 && y >= 2 && y <= 10);
      EXPECT_EQ(raster->data[y * raster->rowbytes + x], inked ? 9 : 0) << x << ", " << y;
    }
  // The outline is drawn into the raster given, not the tile.
  EXPECT_EQ(pixelOf(output->tileraster, 5, 10)[0], 0);
  zz_raster_free(raster);
}

// ============================================================= against cairo

using talvenor::bench::compareCoverage;
using talvenor::bench::CoverageDifference;

struct CairoCase {
  uint16_t cap, join;
};

// Seeded polylines stroked here and filled by the rasteriser, beside
// cairo_stroke of the same polylines, within what the rasteriser keeps to
// cairo's fills: the mean of its polygons and the share of its self-crossing
// stars. An outline overlaps itself at every join, and where the overlap
// reaches its edge (a join that turns back) the rasteriser adds up both
// layers' coverage of a pixel, so no largest difference is held. Round caps
// and joins are polygons whose chords lie within a quarter unit of the
// circle, where cairo's keep within a tenth: twice the share and mean.
TEST_F(StrokeTest, StrokedPolylinesMatchCairosStrokes) {
  constexpr int kSize = 600;
  const talvenor::bench::PageSize page{kSize, kSize, 300};
  output->xresolution = 300;
  tile(TVD_RASTER_GREY, 0, kSize, kSize);
  output->pen = penOf(TVD_RASTER_GREY, {255});
  const auto lines = talvenor::bench::seededPolylines(31, 24, page);
  for (uint16_t cap : {TVD_CAP_BUTT, TVD_CAP_ROUND, TVD_CAP_SQUARE})
    for (uint16_t join : {TVD_JOIN_MITER, TVD_JOIN_ROUND, TVD_JOIN_BEVEL}) {
      SCOPED_TRACE(testing::Message() << "cap " << cap << ", join " << join);
      fillBytes(output->tileraster, 0);
      cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_A8, kSize, kSize);
      cairo_t *cr = cairo_create(surface);
      for (size_t i = 0; i < lines.size(); ++i) {
        const talvenor::bench::StrokeStyle style = talvenor::bench::seededStyle(lines.size() + i, cap, join);
        TVD_StrokeAttr s = talvenor::bench::strokeAttrOf(style);
        zz_path_new(path);
        talvenor::bench::addToPath(lines[i], path);
        zz_path_stroke(output, path, outline, &s);
        zz_raster_renderpath(output, outline, 0, zz_fill, output);
        talvenor::bench::strokeWithCairo(lines[i], style, page.dpi, nullptr, cr);
      }
      cairo_surface_flush(surface);
      const CoverageDifference d =
          compareCoverage(output->tileraster->data, output->tileraster->rowbytes, cairo_image_surface_get_data(surface),
                          cairo_image_surface_get_stride(surface), kSize, kSize);
      cairo_destroy(cr);
      cairo_surface_destroy(surface);
      const double allowance = cap == TVD_CAP_ROUND || join == TVD_JOIN_ROUND ? 2 : 1;
      EXPECT_GT(d.inked, kSize * kSize / 20);
      EXPECT_LT(d.meanPerInked, 0.5 * allowance);
      EXPECT_LE(d.shareOver32, 0.005 * allowance);
    }
}

}  // namespace
