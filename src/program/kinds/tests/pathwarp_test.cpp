// Path warping: a path object bent between two guides (by length and by
// x) or spread inside a shape, with and without subdivision, read back on
// the page; what it refuses and how it is undone.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "kinds/kinds.h"
#include "objects/objects.h"
#include "tests/object_fixture.h"

using namespace talvenor::vlm;

namespace {

struct Element {
  uint16_t type;
  std::vector<COORD> points;  // page coordinates
};

// A path of elements given as (type, coordinates) in unit coordinates.
std::vector<uint8_t> elementBytes(const std::vector<Element> &elements) {
  PathBuilder out;
  for (const Element &e : elements) {
    switch (e.points.size()) {
      case 0: out.add(e.type); break;
      case 2: out.add(e.type, {e.points[0], e.points[1]}); break;
      case 4: out.add(e.type, {e.points[0], e.points[1], e.points[2], e.points[3]}); break;
      default: out.add(e.type, {e.points[0], e.points[1], e.points[2], e.points[3], e.points[4], e.points[5]}); break;
    }
  }
  return out.bytes;
}

MHandle pathOf(const std::vector<Element> &elements) {
  MHandle path = VLM_CreatePath();
  const std::vector<uint8_t> bytes = elementBytes(elements);
  if (path && !VLM_AddPathData(path, bytes.data(), static_cast<uint32_t>(bytes.size()))) {
    VLM_FreePath(path);
    return nullptr;
  }
  return path;
}

class PathWarps : public ObjectTest {
 protected:
  // A path object whose points lie on the page where the elements say.
  Object *pathObject(const std::vector<Element> &elements) {
    if (!run("CreatePath 1 1 1 1")) return nullptr;
    Object *object = objectOfId(std::to_string(resultInt()).c_str());
    if (!object) return nullptr;
    auto &p = *reinterpret_cast<PathObj *>(object);
    MHandle source = pathOf(elements);
    const bool placed = source && VLM_CopyPathToPath(p.path, source);
    VLM_FreePath(source);
    p.frame = {0, 0, 0, 0};
    if (!placed || !fix_PATH(object, nullptr)) return nullptr;
    return object;
  }

  // The object's elements with their points on the page.
  static std::vector<Element> onPage(Object *object) {
    auto &p = *reinterpret_cast<PathObj *>(object);
    TM2D *map = pathContentMap(object, nullptr);
    std::vector<Element> all;
    const PathSpan span = pathSpan(p.path);
    for (const uint8_t *at = span.begin; map && wholePathElement(at, span.end); at = nextPathElement(at, span.end)) {
      Element e{static_cast<uint16_t>(pathElementType(at) & PATH_TYPEMASK), {}};
      const uint32_t pairs = e.type == PATH_CURVETO ? 3 : e.type == PATH_CLOSECURVE ? 2 : e.type <= PATH_LINETO ? 1 : 0;
      for (uint32_t i = 0; i < pairs; ++i) {
        COORD x = 0, y = 0;
        TV_ApplyTM2D(map, &x, &y, pathCoord(at, 2 * i), pathCoord(at, 2 * i + 1));
        e.points.push_back(x), e.points.push_back(y);
      }
      all.push_back(e);
    }
    if (map) TV_FreeTM2D(map);
    return all;
  }
};

std::string describe(const std::vector<Element> &elements) {
  std::string text;
  for (const Element &e : elements) {
    text += std::to_string(e.type) + "(";
    for (COORD c : e.points) text += std::to_string(c) + " ";
    text += ") ";
  }
  return text;
}

// Equal types, and points within `slack` units.
bool near(const std::vector<Element> &a, const std::vector<Element> &b, COORD slack) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].type != b[i].type || a[i].points.size() != b[i].points.size()) return false;
    for (size_t k = 0; k < a[i].points.size(); ++k)
      if (std::llabs(int64_t{a[i].points[k]} - b[i].points[k]) > slack) return false;
  }
  return true;
}

// A source path on the box (0, 0) to (1000000, 1000000).
const std::vector<Element> kSource = {{PATH_MOVETO, {0, 0}},
                                      {PATH_LINETO, {1000000, 250000}},
                                      {PATH_CURVETO, {750000, 500000, 500000, 750000, 250000, 1000000}},
                                      {PATH_CLOSEPATH, {}}};

TEST_F(PathWarps, EachWarpMapsThePointsAsItsCaseSays) {
  const CBBox target{2000000, 3000000, 4000000, 3500000};  // 2000000 wide, 500000 high
  // The linear box mapping of the source into the target.
  const auto boxMapped = [&](const std::vector<Element> &source) {
    std::vector<Element> out = source;
    for (Element &e : out)
      for (size_t k = 0; k < e.points.size(); k += 2)
        e.points[k] = target.left + e.points[k] * 2, e.points[k + 1] = target.top + e.points[k + 1] / 2;
    return out;
  };
  const std::vector<Element> horizontalTop = {{PATH_MOVETO, {100000, 200000}}, {PATH_LINETO, {600000, 200000}}};
  const std::vector<Element> horizontalBottom = {{PATH_MOVETO, {100000, 700000}}, {PATH_LINETO, {600000, 700000}}};
  // By x, the top guide has a gap from 300000 to 400000 (of the guide box
  // 0 to 1000000): a point mapped into it keeps the y found before.
  const std::vector<Element> gappedTop = {{PATH_MOVETO, {0, 0}},
                                          {PATH_LINETO, {300000, 0}},
                                          {PATH_MOVETO, {400000, 100000}},
                                          {PATH_LINETO, {1000000, 100000}}};
  const std::vector<Element> flatBottom = {{PATH_MOVETO, {0, 1000000}}, {PATH_LINETO, {1000000, 1000000}}};
  const std::vector<Element> steps = {{PATH_MOVETO, {0, 0}},              // top y 0
                                      {PATH_LINETO, {350000, 0}},         // in the gap: still 0
                                      {PATH_LINETO, {700000, 0}},         // top y 100000
                                      {PATH_LINETO, {350000, 0}},         // in the gap: still 100000
                                      {PATH_MOVETO, {1000000, 1000000}},  // on the bottom guide
                                      {PATH_LINETO, {999999, 1000000}}};
  // The target's x is linear; y is the band's top at the guide's y (the
  // guide box's top is 0 and it is 1000000 high, the target 500000).
  const std::vector<Element> stepsMapped = {{PATH_MOVETO, {2000000, 3000000}}, {PATH_LINETO, {2700000, 3000000}},
                                            {PATH_LINETO, {3400000, 3050000}}, {PATH_LINETO, {2700000, 3050000}},
                                            {PATH_MOVETO, {4000000, 3500000}}, {PATH_LINETO, {3999998, 3500000}}};
  // A ring: a square with a square hole in its middle.
  const std::vector<Element> ring = {{PATH_MOVETO, {0, 0}},
                                     {PATH_LINETO, {1000000, 0}},
                                     {PATH_LINETO, {1000000, 1000000}},
                                     {PATH_LINETO, {0, 1000000}},
                                     {PATH_CLOSEPATH, {}},
                                     {PATH_MOVETO, {400000, 400000}},
                                     {PATH_LINETO, {600000, 400000}},
                                     {PATH_LINETO, {600000, 600000}},
                                     {PATH_LINETO, {400000, 600000}},
                                     {PATH_CLOSEPATH, {}}};
  // Down the middle column at a quarter, a half and three quarters of the
  // height: the inside there is 0 to 400000 and 600000 to 1000000.
  // (The box of a path counts only points that segments reach: the
  // corners of the source box are the ends of short lines.)
  const std::vector<Element> column = {{PATH_MOVETO, {0, 0}},           {PATH_LINETO, {1, 0}},
                                       {PATH_MOVETO, {500000, 250000}}, {PATH_LINETO, {500000, 500000}},
                                       {PATH_LINETO, {500000, 750000}}, {PATH_MOVETO, {1000000, 1000000}},
                                       {PATH_LINETO, {999999, 1000000}}};
  const std::vector<Element> columnMapped = {
      {PATH_MOVETO, {2000000, 3000000}},          {PATH_LINETO, {2000002, 3000000}},
      {PATH_MOVETO, {3000000, 3000000 + 100000}}, {PATH_LINETO, {3000000, 3000000 + 200000}},
      {PATH_LINETO, {3000000, 3000000 + 400000}}, {PATH_MOVETO, {4000000, 3500000}},
      {PATH_LINETO, {3999998, 3500000}}};
  // Rows across the same ring: the same, the axes exchanged.
  std::vector<Element> row = column;
  for (Element &e : row)
    if (!e.points.empty()) std::swap(e.points[0], e.points[1]);
  const std::vector<Element> rowMapped = {{PATH_MOVETO, {2000000, 3000000}},
                                          {PATH_LINETO, {2000000, 3000000}},
                                          {PATH_MOVETO, {2000000 + 400000, 3250000}},
                                          {PATH_LINETO, {2000000 + 800000, 3250000}},
                                          {PATH_LINETO, {2000000 + 1600000, 3250000}},
                                          {PATH_MOVETO, {4000000, 3500000}},
                                          {PATH_LINETO, {4000000, 3499999}}};
  // A diamond whose columns run through its corners: each corner is met
  // twice, the spans have no length, and every point of such a column goes
  // to the first span's start (the top corner in the middle, the side
  // corners' height at the sides).
  const std::vector<Element> diamond = {{PATH_MOVETO, {500000, 0}},
                                        {PATH_LINETO, {1000000, 500000}},
                                        {PATH_LINETO, {500000, 1000000}},
                                        {PATH_LINETO, {0, 500000}},
                                        {PATH_CLOSEPATH, {}}};
  const std::vector<Element> throughCorners = {{PATH_MOVETO, {0, 0}},
                                               {PATH_LINETO, {1000000, 1000000}},
                                               {PATH_MOVETO, {500000, 600000}},
                                               {PATH_LINETO, {500000, 700000}}};
  const std::vector<Element> throughCornersMapped = {{PATH_MOVETO, {2000000, 3250000}},
                                                     {PATH_LINETO, {4000000, 3250000}},
                                                     {PATH_MOVETO, {3000000, 3000000}},
                                                     {PATH_LINETO, {3000000, 3000000}}};

  enum Warp { kByLength, kByX, kColumns, kRows };
  struct Case {
    const char *name;
    Warp warp;
    std::vector<Element> source, first, second;  // guides, or the shape in first
    std::vector<Element> expected;
    COORD slack;
  };
  const Case cases[] = {
      {"by length between horizontal guides", kByLength, kSource, horizontalTop, horizontalBottom, boxMapped(kSource),
       1},
      {"by x between horizontal guides", kByX, kSource, horizontalTop, horizontalBottom, boxMapped(kSource), 1},
      {"by x through a gap in a guide", kByX, steps, gappedTop, flatBottom, stepsMapped, 0},
      {"a column of a ring skips its hole", kColumns, column, ring, {}, columnMapped, 0},
      {"a row of a ring skips its hole", kRows, row, ring, {}, rowMapped, 0},
      {"a column through two corners", kColumns, throughCorners, diamond, {}, throughCornersMapped, 0},
  };
  for (const Case &c : cases) {
    Object *object = pathObject(c.source);
    ASSERT_NE(object, nullptr) << c.name;
    auto &p = *reinterpret_cast<PathObj *>(object);
    ASSERT_EQ(p.contentoffset[0], 0);
    ASSERT_EQ(p.contentscale[0], 1000) << "a fresh path is at 100 %";
    int32_t answer = 0;
    if (c.warp == kByLength || c.warp == kByX) {
      const std::vector<uint8_t> top = elementBytes(c.first), bottom = elementBytes(c.second);
      answer = VLM_PathBetweenPaths(object, &target, top.data(), static_cast<uint32_t>(top.size()), bottom.data(),
                                    static_cast<uint32_t>(bottom.size()), c.warp == kByLength, 0, nullptr);
    } else {
      MHandle shape = pathOf(c.first);
      answer = VLM_PathInPath(object, &target, shape, c.warp == kColumns, 0, nullptr);
      VLM_FreePath(shape);
    }
    ASSERT_EQ(answer, 1) << c.name;
    const std::vector<Element> got = onPage(object);
    EXPECT_TRUE(near(got, c.expected, c.slack))
        << c.name << "\n got:      " << describe(got) << "\n expected: " << describe(c.expected);
  }
}

TEST_F(PathWarps, SubdivisionCutsLongPiecesAndClosesACurveStraight) {
  // The top guide rises to a peak at its middle; a line of 10 points along
  // the top gets its middle point mapped onto the peak and keeps it as a
  // corner, a line of 6 points gets no inner point.
  constexpr COORD kTen = 254000, kSix = 152400;
  const std::vector<Element> top = {{PATH_MOVETO, {0, 0}}, {PATH_LINETO, {kTen / 2, -50000}}, {PATH_LINETO, {kTen, 0}}};
  const std::vector<Element> bottom = {{PATH_MOVETO, {0, 100000}}, {PATH_LINETO, {kTen, 100000}}};
  const std::vector<Element> lines = {
      {PATH_MOVETO, {0, 0}}, {PATH_LINETO, {kTen, 0}}, {PATH_MOVETO, {0, 100000}}, {PATH_LINETO, {kSix, 100000}}};
  const CBBox target{0, -50000, kTen, 100000};  // the guide box: the box mapping keeps lengths across
  const std::vector<uint8_t> t = elementBytes(top), b = elementBytes(bottom);
  struct Case {
    int32_t subdivide;
    std::vector<Element> expected;
  };
  const Case cases[] = {
      {0, {{PATH_MOVETO, {0, 0}}, {PATH_LINETO, {kTen, 0}}, {PATH_MOVETO, {0, 100000}}, {PATH_LINETO, {kSix, 100000}}}},
      {1,
       {{PATH_MOVETO, {0, 0}},
        {PATH_LINETO, {kTen / 2, -50000}},
        {PATH_LINETO, {kTen, 0}},
        {PATH_MOVETO, {0, 100000}},
        {PATH_LINETO, {kSix, 100000}}}},
  };
  for (const Case &c : cases) {
    Object *object = pathObject(lines);
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(VLM_PathBetweenPaths(object, &target, t.data(), static_cast<uint32_t>(t.size()), b.data(),
                                   static_cast<uint32_t>(b.size()), 0, c.subdivide, nullptr),
              1);
    const std::vector<Element> got = onPage(object);
    EXPECT_TRUE(near(got, c.expected, 1))
        << "subdivide " << c.subdivide << "\n got:      " << describe(got) << "\n expected: " << describe(c.expected);
  }

  // A closing curve cut into steps ends at its last inner point and goes
  // back to the start in a straight closing line.
  // A short first line makes the source box the guides' box.
  const std::vector<Element> closed = {{PATH_MOVETO, {0, 300000}},
                                       {PATH_LINETO, {1, 300000}},
                                       {PATH_MOVETO, {0, 0}},
                                       {PATH_LINETO, {300000, 0}},
                                       {PATH_CLOSECURVE, {300000, 300000, 0, 300000}}};
  Object *object = pathObject(closed);
  ASSERT_NE(object, nullptr);
  const std::vector<Element> along = {{PATH_MOVETO, {0, 0}}, {PATH_LINETO, {300000, 0}}};
  const std::vector<Element> under = {{PATH_MOVETO, {0, 300000}}, {PATH_LINETO, {300000, 300000}}};
  const std::vector<uint8_t> a = elementBytes(along), u = elementBytes(under);
  const CBBox same{0, 0, 300000, 300000};
  ASSERT_EQ(VLM_PathBetweenPaths(object, &same, a.data(), static_cast<uint32_t>(a.size()), u.data(),
                                 static_cast<uint32_t>(u.size()), 1, 1, nullptr),
            1);
  const std::vector<Element> got = onPage(object);
  ASSERT_GE(got.size(), 3u) << describe(got);
  EXPECT_EQ(got.back().type, PATH_CLOSEPATH) << describe(got);
  for (const Element &e : got) EXPECT_NE(e.type, PATH_CLOSECURVE) << describe(got);
  // The control polygon is about 10 steps long: 16 steps, the last inner
  // point at t = 15/16 of the cubic from (300000, 0) back to (0, 0).
  const double t16 = 15.0 / 16, s = 1 - t16;
  const double ex = s * s * s * 300000 + 3 * s * s * t16 * 300000;
  const double ey = 3 * s * s * t16 * 300000 + 3 * s * t16 * t16 * 300000;
  const Element &last = got[got.size() - 2];
  ASSERT_GE(last.points.size(), 2u);
  EXPECT_NEAR(last.points[last.points.size() - 2], ex, 2) << describe(got);
  EXPECT_NEAR(last.points.back(), ey, 2) << describe(got);
}

TEST_F(PathWarps, BoxesWithoutExtentAndEmptyGuidesLeaveThePath) {
  const CBBox target{0, 0, 1000000, 1000000};
  const std::vector<Element> guide = {{PATH_MOVETO, {0, 0}}, {PATH_LINETO, {1000000, 0}}};
  const std::vector<Element> lower = {{PATH_MOVETO, {0, 1000000}}, {PATH_LINETO, {1000000, 1000000}}};
  const std::vector<Element> lone = {{PATH_MOVETO, {5, 5}}};
  const std::vector<Element> flat = {{PATH_MOVETO, {0, 0}}, {PATH_LINETO, {1000000, 0}}};
  const std::vector<Element> upright = {{PATH_MOVETO, {0, 0}}, {PATH_LINETO, {0, 1000000}}, {PATH_CLOSEPATH, {}}};
  struct Case {
    const char *name;
    std::vector<Element> source, top, bottom, shape;
  };
  const Case cases[] = {
      {"a source without height", flat, guide, lower, {}}, {"an empty top guide", kSource, lone, lower, {}},
      {"an empty bottom guide", kSource, guide, {}, {}},   {"guides on one line", kSource, guide, guide, {}},
      {"a shape without width", kSource, {}, {}, upright}, {"an empty shape", kSource, {}, {}, lone},
  };
  for (const Case &c : cases) {
    Object *object = pathObject(c.source);
    ASSERT_NE(object, nullptr) << c.name;
    const std::vector<Element> before = onPage(object);
    const uint16_t steps = document->undocount;
    int32_t answer = 0;
    if (!c.top.empty() || !c.bottom.empty() || c.shape.empty()) {
      const std::vector<uint8_t> t = elementBytes(c.top), b = elementBytes(c.bottom);
      for (int32_t bylength = 0; bylength < 2; ++bylength)
        answer |= VLM_PathBetweenPaths(object, &target, t.data(), static_cast<uint32_t>(t.size()), b.data(),
                                       static_cast<uint32_t>(b.size()), bylength, 1, nullptr);
    } else {
      MHandle shape = pathOf(c.shape);
      for (int16_t columns = 0; columns < 2; ++columns)
        answer |= VLM_PathInPath(object, &target, shape, columns, 1, nullptr);
      VLM_FreePath(shape);
    }
    EXPECT_EQ(answer, 0) << c.name;
    EXPECT_TRUE(near(onPage(object), before, 0)) << c.name;
    EXPECT_EQ(document->undocount, steps) << c.name;
  }
}

TEST_F(PathWarps, AWarpInAnEditIsUndoneWhole) {
  Object *object = pathObject(kSource);
  ASSERT_NE(object, nullptr);
  const std::vector<Element> before = onPage(object);
  const CBBox box = object->coordbox;
  MHandle shape =
      pathOf({{PATH_MOVETO, {0, 0}}, {PATH_CURVETO, {2000000, 0, 2000000, 2000000, 0, 2000000}}, {PATH_CLOSEPATH, {}}});
  ASSERT_NE(shape, nullptr);
  const CBBox target{5000000, 5000000, 7000000, 6000000};
  UndoCapture *capture = VLM_BeginObjectEdit(object);
  ASSERT_NE(capture, nullptr);
  ASSERT_EQ(VLM_PathInPath(object, &target, shape, 0, 1, capture), 1);
  VLM_FreePath(shape);
  ASSERT_EQ(VLM_EndObjectEdit(object, capture), 1);
  const std::vector<Element> warped = onPage(object);
  EXPECT_FALSE(near(warped, before, 0));
  EXPECT_GE(object->coordbox.left, target.left - 1) << "the frame follows the warped path";
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_TRUE(near(onPage(object), before, 0)) << describe(onPage(object));
  EXPECT_EQ(object->coordbox.left, box.left);
  EXPECT_EQ(object->coordbox.bottom, box.bottom);
  ASSERT_EQ(run("Redo"), 1);
  EXPECT_TRUE(near(onPage(object), warped, 0));
}

}  // namespace
