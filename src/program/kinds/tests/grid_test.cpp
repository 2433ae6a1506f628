// Grids: the mesh interpolated between opposite edges, division counts
// limited to 9,999, the commands with their undo, bounds and hit tests,
// and the host functions.
#include <cstring>
#include <string>
#include <vector>

#include "VellumetHost.h"
#include "common/common.h"
#include "common/global.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "tests/object_fixture.h"

namespace {

// Checks the grid kind through script commands, object events and direct calls, reading the
// results from the grid's record and from the paths it appends to an output. The path tests share
// one measuring output, which has to be emptied before a path is read from it. The corners run
// round the shape, P1 to P2 along the top and P3 to P4 back along the bottom, and the expected
// mesh lines are worked out from them by hand.
Grid &gridOf(Object *object) { return *reinterpret_cast<Grid *>(object); }

// One element of a document path: its type and where it ends.
struct Element {
  int type;
  double x, y;
  // Compares the doubles exactly, which works here because the mesh coordinates come out as whole
  // units.
  bool operator==(const Element &) const = default;
};

constexpr int M = TVD_PATH_MOVETO, L = TVD_PATH_LINETO, C = TVD_PATH_CLOSEPATH;

class Grids : public ObjectTest {
 protected:
  // Each element of the output's document path: its type and where it ends.
  static std::vector<Element> elementsOf(TVD_Output *output) {
    // Keeps the last pair of an element's coordinates. A close has none and is entered as 0, 0,
    // which is how the expected lists write it too.
    std::vector<Element> out;
    for (const auto &element : pathElements(output))
      out.push_back(element.xy.empty() ? Element{element.type, 0, 0}
                                       : Element{element.type, element.xy[element.xy.size() - 2], element.xy.back()});
    return out;
  }

  Object *drawGrid(const std::string &words) {
    if (!run("DrawGrid " + words)) return nullptr;
    return talvenor::vlm::objectOfId(std::to_string(resultInt()).c_str());
  }

  static std::vector<Element> strokeOf(Object *grid) {
    TVD_Output *output = gd->measuringoutput;
    // The output is shared, so elements left by an earlier path would otherwise be counted as the
    // grid's.
    TVD_Newpath(output);
    EXPECT_EQ(strokepath_grid(grid, output), 1);
    return elementsOf(output);
  }
};

// A count of n gives n - 1 inner lines, so 0 and 1 both give none. Lines down the grid come first,
// from the top edge to the bottom, then lines across, from the right edge to the left.
TEST_F(Grids, TheMeshIsInterpolatedBetweenOppositeEdges) {
  struct Case {
    const char *name;
    COORD corners[8];
    uint16_t across, down;
    std::vector<Element> lines;  // after the outline
  };
  // In the trapezoid of 4 the first line starts at 0 + 100 / 4 = 25 on the top edge and ends at 20
  // + 60 / 4 = 35 on the bottom one. In the truncated case half of -7 is -3.5, which becomes -3
  // and not -4.
  const Case cases[] = {
      {"4 x 3 rectangle",
       {0, 0, 400, 0, 400, 300, 0, 300},
       4,
       3,
       {{M, 100, 0},
        {L, 100, 300},
        {M, 200, 0},
        {L, 200, 300},
        {M, 300, 0},
        {L, 300, 300},
        {M, 400, 100},
        {L, 0, 100},
        {M, 400, 200},
        {L, 0, 200}}},
      {"trapezoid of 2", {0, 0, 100, 0, 80, 60, 20, 60}, 2, 1, {{M, 50, 0}, {L, 50, 60}}},
      {"trapezoid of 4",
       {0, 0, 100, 0, 80, 60, 20, 60},
       4,
       0,
       {{M, 25, 0}, {L, 35, 60}, {M, 50, 0}, {L, 50, 60}, {M, 75, 0}, {L, 65, 60}}},
      {"truncated toward zero", {0, 0, -7, 0, -7, 10, 0, 10}, 2, 1, {{M, -3, 0}, {L, -3, 10}}},
      {"no inner lines", {0, 0, 10, 0, 10, 10, 0, 10}, 1, 0, {}},
  };
  for (const Case &c : cases) {
    // The corners come by tag and decide the shape; the four coordinates in the call are zero and
    // do not show in the path.
    const TagItem tags[] = {{OBJATTR_GridCorners, reinterpret_cast<uintptr_t>(c.corners)}, {TAG_END, 0}};
    Object *grid = Mnew_grid(page1, 0, 0, 0, 0, c.across, c.down, tags);
    ASSERT_NE(grid, nullptr) << c.name;
    std::vector<Element> expected = {{M, double(c.corners[0]), double(c.corners[1])},
                                     {L, double(c.corners[2]), double(c.corners[3])},
                                     {L, double(c.corners[4]), double(c.corners[5])},
                                     {L, double(c.corners[6]), double(c.corners[7])},
                                     {C, 0, 0}};
    expected.insert(expected.end(), c.lines.begin(), c.lines.end());
    EXPECT_EQ(strokeOf(grid), expected) << c.name;
    TVD_Newpath(gd->measuringoutput);
    ASSERT_EQ(fillpath_grid(grid, gd->measuringoutput), 1);
    EXPECT_EQ(elementsOf(gd->measuringoutput).size(), 5u) << "the fill is the outline alone";
  }
}

TEST_F(Grids, DivisionCountsAreLimitedTo9999) {
  struct Case {
    const char *words;
    uint16_t across, down;
  };
  // A count of -1 ends at the upper limit, not at 0. A single count is no DIVISIONS at all: 7
  // alone leaves the default of 4 by 4.
  for (const Case &c : {Case{"DIVISIONS 12000 5", 9999, 5}, Case{"DIVISIONS -1 2", 9999, 2},
                        Case{"DIVISIONS 0 1", 0, 1}, Case{"DIVISIONS 7", 4, 4}, Case{"", 4, 4}}) {
    Object *grid = drawGrid(std::string("1 1 3 2 ") + c.words);
    ASSERT_NE(grid, nullptr) << c.words;
    EXPECT_EQ(gridOf(grid).divisions[0], c.across) << c.words;
    EXPECT_EQ(gridOf(grid).divisions[1], c.down) << c.words;
  }
  // Comes after the loop, whose last two cases rely on the defaults being 4 and 4.
  ASSERT_EQ(run("SetGridDefaults DIVISIONS 6 2"), 1);
  Object *grid = drawGrid("1 1 3 2");
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(gridOf(grid).divisions[0], 6);
  EXPECT_EQ(run("DrawGrid 1 1 3"), 0);
  EXPECT_EQ(error(), 2u);
}

TEST_F(Grids, EditGridAndUndoKeepTheMeshAndItsCounts) {
  Object *grid = drawGrid("1 1 3 2 DIVISIONS 2 2");
  ASSERT_NE(grid, nullptr);
  // A copy for comparison after Undo, while g below refers to the live record.
  const Grid before = gridOf(grid);
  const std::string id = " OBJECTID " + idOf(grid);
  // The left value 5 is greater than the right value 4. The edges are not sorted, so P1 lies one
  // inch to the right of P2, and GetGridObject reports 5 as LEFT.
  ASSERT_EQ(run("EditGrid POSITION 5 5 4 7 DIVISIONS 8 9" + id), 1);
  const Grid &g = gridOf(grid);
  EXPECT_EQ(g.corners[0][0] - g.corners[1][0], kInch) << "left above right mirrors";
  EXPECT_EQ(g.corners[2][1] - g.corners[1][1], 2 * kInch);
  EXPECT_EQ(g.divisions[0], 8);
  ASSERT_EQ(run("GetGridObject POSITION at POINTS p DIVISIONS d" + id), 1);
  EXPECT_FLOAT_EQ(entry("at", "LEFT")->decimal, 5.0f);
  EXPECT_FLOAT_EQ(entry("p", "X2")->decimal, 4.0f);
  EXPECT_FLOAT_EQ(entry("p", "Y4")->decimal, 7.0f);
  EXPECT_EQ(entry("d", "V")->integer, 9);
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(std::memcmp(g.corners, before.corners, sizeof before.corners), 0);
  EXPECT_EQ(g.divisions[0], 2) << "the counts come back with the geometry";
  EXPECT_EQ(g.divisions[1], 2);

  // POINTS wins over POSITION.
  ASSERT_EQ(run("EditGrid POSITION 5 5 6 6 POINTS 1 1 2 1 3 3 1 2" + id), 1);
  // POINTS puts P3 at 3 inches and P1 at 1, two inches apart; POSITION would have made it one.
  EXPECT_EQ(g.corners[2][0] - g.corners[0][0], 2 * kInch);
  EXPECT_EQ(grid->centerx, (int64_t(g.corners[0][0]) + g.corners[2][0]) >> 1);

  // A grid of no height cannot be mapped onto a box: nothing changes.
  ASSERT_EQ(run("EditGrid POINTS 1 1 2 1 3 1 1 1" + id), 1);
  const Grid flat = gridOf(grid);
  EXPECT_EQ(run("EditGrid POSITION 1 1 4 4" + id), 0);
  EXPECT_EQ(error(), 2u);
  // Compares the whole record, so a refused command may not leave even a flag or a count changed.
  EXPECT_EQ(std::memcmp(&gridOf(grid), &flat, sizeof flat), 0);
  EXPECT_EQ(run("GetGridObject OBJECTID " + idOf(drawBox("1 1 2 2"))), 0);
  EXPECT_EQ(error(), static_cast<uint32_t>(ERR_NOGRID));
}

TEST_F(Grids, BoundsAndHitsFollowTheCorners) {
  const COORD corners[8] = {0, 0, 100000, 0, 80000, 60000, 20000, 90000};
  const TagItem tags[] = {{OBJATTR_GridCorners, reinterpret_cast<uintptr_t>(corners)}, {TAG_END, 0}};
  Object *grid = Mnew_grid(page1, 0, 0, 0, 0, 2, 2, tags);
  ASSERT_NE(grid, nullptr);
  CBBox box;
  VLM_ClearCBBox(&box);
  ASSERT_EQ(VLM_ObjectEvent(grid, OBJEVENT_COORDBBOX, OBJTAG_Box, &box, TAG_END), 1u);
  EXPECT_EQ(box.bottom, 90000) << "as low as the lowest corner";
  // The middle of the extent from 0 to 90,000. Halfway between P1 and P3 would be 30,000.
  EXPECT_EQ(grid->centery, 45000);

  auto hit = [&](COORD x, COORD y, uint16_t mode) {
    // The probe is a square of 20 units about the point, small against cells tens of thousands of
    // units wide, so it meets a line just where the point is chosen on one.
    const CBBox probe{x - 10, y - 10, x + 10, y + 10};
    return VLM_ObjectEvent(grid, OBJEVENT_INRANGE, OBJTAG_Box, &probe, OBJTAG_Output, gd->measuringoutput, OBJTAG_Mode,
                           mode, TAG_END);
  };
  TM2D *map = TV_CreateTM2D(vlmApp);
  ASSERT_EQ(VLM_ObjectEvent(grid, OBJEVENT_BOUND, OBJTAG_TM2D, map, TAG_END), 1u);
  TV_FreeTM2D(map);
  EXPECT_EQ(hit(25000, 20000, 1), 1u) << "a click inside a cell";
  EXPECT_EQ(hit(25000, 20000, 0), 0u) << "a range inside a cell touching no line";
  // The middle line runs from 50,000 on the top edge to (20,000 + 80,000) / 2 = 50,000 on the
  // bottom one, so it is upright and passes through the probe.
  EXPECT_EQ(hit(50000, 20000, 0), 1u) << "a range on the middle line";
  EXPECT_EQ(VLM_ObjectEvent(grid, OBJEVENT_TOPATH, OBJTAG_Output, gd->measuringoutput, OBJTAG_Mode, 3, TAG_END), 1u)
      << "another mode appends nothing";

  uint16_t divisions[2] = {};
  COORD read[4] = {};
  const TagItem get[] = {{OBJATTR_GridDivisions, reinterpret_cast<uintptr_t>(divisions)},
                         {OBJATTR_CoordBox, reinterpret_cast<uintptr_t>(read)},
                         {TAG_END, 0}};
  EXPECT_EQ(Mget_gridattr(grid, get), 1);
  EXPECT_EQ(divisions[1], 2);
  // The box attribute gives P1 and P3; the bounding box would reach to P2 at 100,000.
  EXPECT_EQ(read[2], 80000) << "P3, not the bounding box";
  EXPECT_EQ(Mget_gridattr(drawBox("1 1 2 2"), get), 0);
}

}  // namespace
