// Path hit tests: a box around a click against the outline and the inside
// of the output's device path, in whole device units.
#include <utility>
#include <vector>

#include "raster_fixture.h"

namespace {

using Points = std::vector<std::pair<COORD, COORD>>;

// Document and device units are one on these outputs.
class HitTest : public RasterTest {
 protected:
  void SetUp() override {
    RasterTest::SetUp();
    TV_InitTM2D(output->transform);
    TV_InitTM2D(output->basetransform);
  }

  // A polygon through the points, closed unless asked not to be.
  void polygon(const Points &points, bool close = true) {
    TVD_Newpath(output);
    for (size_t i = 0; i < points.size(); ++i) (i ? TVD_Lineto : TVD_Moveto)(output, points[i].first, points[i].second);
    if (close) TVD_Closepath(output);
  }

  // Near and In for a box, each checked to answer as its twin does.
  std::pair<int32_t, int32_t> hits(CBBox box) {
    const int32_t near = TVD_PointNearPath(output, &box), in = TVD_PointInPath(output, &box);
    EXPECT_EQ(TVD_PathNearPath(output, &box), near);
    EXPECT_EQ(TVD_PathInPath(output, &box), in);
    return {near, in};
  }
};

const Points kSquare = {{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}};

// Deep inside a filled rectangle no edge is crossed and no segment lies in
// the box: not near, but inside, one crossing on each side; the walk closes
// a rectangle built without its closepath.
TEST_F(HitTest, ABoxInsideALargeRectangleIsInsideButNotNear) {
  for (bool closed : {true, false}) {
    polygon(kSquare, closed);
    EXPECT_EQ(hits({400, 400, 410, 410}), std::make_pair(0, 1)) << closed;
    EXPECT_EQ(hits({1400, 400, 1410, 410}), std::make_pair(0, 0)) << closed;
    // Across the outline both answer yes; corners may come in any order.
    EXPECT_EQ(hits({1010, 410, 990, 400}), std::make_pair(1, 1)) << closed;
  }
}

// A vertex on the centre's row counts once: of its two segments only the
// one whose upper end lies on the row is counted, so a point of a triangle
// stays inside and the top of a notch, touched by both segments from below,
// adds no crossing at all.
TEST_F(HitTest, AVertexOnTheCentresRowCountsOnce) {
  struct Case {
    const char *name;
    Points points;
  };
  const Case cases[] = {
      {"a triangle's left point", {{300, 0}, {100, 500}, {300, 1000}}},
      {"a triangle's left point, drawn the other way", {{300, 1000}, {100, 500}, {300, 0}}},
      {"the top of a notch", {{0, 0}, {400, 0}, {400, 1000}, {150, 1000}, {100, 500}, {50, 1000}, {0, 1000}}},
  };
  for (const Case &c : cases) {
    polygon(c.points);
    EXPECT_EQ(hits({195, 495, 205, 505}), std::make_pair(0, 1)) << c.name;
  }
}

// Short segments inside the box hit though they cross no edge; a segment
// through the box crosses its edges; a line along the centre's row across
// the whole box hits the inside test at once.
TEST_F(HitTest, SegmentsInsideOrAcrossTheBoxTouchIt) {
  polygon({{100, 100}, {102, 101}}, false);
  EXPECT_EQ(hits({95, 95, 110, 110}), std::make_pair(1, 1));
  polygon({{0, 0}, {300, 300}}, false);
  EXPECT_EQ(hits({140, 100, 150, 110}), std::make_pair(0, 0));
  EXPECT_EQ(hits({140, 140, 150, 150}), std::make_pair(1, 1));
  polygon({{0, 500}, {1000, 500}}, false);
  EXPECT_EQ(hits({495, 495, 505, 505}), std::make_pair(1, 1));
}

// A box of no size is a point: it touches only what passes through it.
TEST_F(HitTest, AZeroSizeBoxIsAPointTest) {
  polygon({{0, 0}, {100, 0}}, false);
  EXPECT_EQ(hits({50, 0, 50, 0}).first, 1);
  EXPECT_EQ(hits({50, 1, 50, 1}).first, 0);
}

// The box reaches the device through the transform the tile set up, not the
// one objects have changed since.
TEST_F(HitTest, TheBoxGoesThroughTheBaseTransform) {
  polygon(kSquare);
  TV_ScaleTM2D(output->transform, 1, 2, 1, 2);
  EXPECT_EQ(hits({1500, 1500, 1510, 1510}), std::make_pair(0, 0));
  TV_ScaleTM2D(output->basetransform, 1, 2, 1, 2);
  EXPECT_EQ(hits({1500, 1500, 1510, 1510}), std::make_pair(0, 1));
}

TEST_F(HitTest, NothingHitsAnEmptyPath) {
  TVD_Newpath(output);
  EXPECT_EQ(hits({-10, -10, 10, 10}), std::make_pair(0, 0));
  const CBBox box{0, 0, 1, 1};
  EXPECT_EQ(TVD_PointInPath(nullptr, &box), 0);
  EXPECT_EQ(TVD_PointNearPath(output, nullptr), 0);
}

}  // namespace
