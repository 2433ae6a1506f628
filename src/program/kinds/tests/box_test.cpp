// Boxes: their corner shapes and outline, bounds and hit tests, painting
// on a raster, the box commands and the box host functions.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "VellumetHost.h"
#include "common/common.h"
#include "common/global.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "paint/paint.h"
#include "shell/shell.h"
#include "tests/object_fixture.h"

namespace {

constexpr COORD kU = kInch / 10;  // a tenth of an inch: several pixels on any output
// On the raster of the painting test one kPoint falls on one pixel, so an edge at 10 * kPoint is
// read back at column 10.
constexpr COORD kPoint = 25400;

// The cast relies on the Object being the first member of a Box. The kind is not checked, so the
// caller has to know that the object is a box.
Box &boxOf(Object *object) { return *reinterpret_cast<Box *>(object); }

using Points = std::vector<std::pair<double, double>>;

// Fixture for boxes made in two ways: newBox passes raw coordinates and tags to the host function,
// while drawBox goes through the script command and takes inches. Outlines and hit tests both work
// on gd->measuringoutput, so each outline has to begin with a new path.
class Boxes : public ObjectTest {
 protected:
  // The on-curve points of the output's document path: where each move, line
  // and curve ends.
  static Points endPoints(TVD_Output *output) {
    Points points;
    for (const auto &element : pathElements(output)) {
      // An element that closes the path carries no coordinates, and indexing from its end would
      // read before the array.
      if (element.xy.empty()) continue;
      // The last two numbers are the end point whatever the element: a curve's control points come
      // before them and are skipped.
      const std::pair<double, double> end{element.xy[element.xy.size() - 2], element.xy.back()};
      // A corner of radius 0 yields elements that end where they started. Dropping such neighbours
      // leaves a plain rectangle with exactly four points; a point met again later in the path
      // would still be kept.
      if (points.empty() || points.back() != end) points.push_back(end);
    }
    return points;
  }

  // A box made as plug-ins make it, its bounds computed with the page's map.
  Object *newBox(COORD x1, COORD y1, COORD x2, COORD y2, std::vector<TagItem> tags = {}) {
    // The vector was taken by value, so callers list their tags without a terminator and their own
    // list stays as it was.
    tags.push_back({TAG_END, 0});
    Object *box = Mnew_box(page1, x1, y1, x2, y2, tags.data());
    if (!box) return nullptr;
    TM2D *map = TV_CreateTM2D(vlmApp);
    // Mnew_box leaves the bounds marked stale. The loaded event computes them here because it is
    // given a map, which is needed just for the call and freed after it.
    VLM_ObjectEvent(box, OBJEVENT_LOADED, OBJTAG_TM2D, map, TAG_END);
    TV_FreeTM2D(map);
    return box;
  }

  Points outlineOf(Object *box) {
    TVD_Output *output = gd->measuringoutput;
    // The output is shared by the whole program, so without a new path the points of an earlier
    // outline would be counted with this one.
    TVD_Newpath(output);
    // EXPECT rather than ASSERT, because an ASSERT returns without a value and cannot stand in a
    // function that returns points.
    EXPECT_EQ(fillpath_box(box, output), 1);
    return endPoints(output);
  }

  // Whether the outline passes through a point given in units of kU; arcs
  // are placed with 14-bit sines, so within a few ten-thousandths of the
  // radius.
  static bool passes(const Points &points, int x, int y) {
    // In document units, less than a tenth of kPoint, and applied to x and y separately.
    const double tolerance = 2000;
    return std::any_of(points.begin(), points.end(), [&](const std::pair<double, double> &p) {
      return std::abs(p.first - double(x) * kU) < tolerance && std::abs(p.second - double(y) * kU) < tolerance;
    });
  }

  // Whether a click at a point, in units of kU, hits the box.
  bool clicked(Object *box, double x, double y) {
    const auto px = static_cast<COORD>(x * kU), py = static_cast<COORD>(y * kU);
    // The click is a square of 20 units around the point, tiny beside kU, so a probe near a
    // corner's cut does not touch both sides of it.
    const CBBox probe{px - 10, py - 10, px + 10, py + 10};
    // Mode 1 is the click: it takes the inside even of an unfilled box, which lets the corner
    // tests probe areas without setting a fill.
    return VLM_ObjectEvent(box, OBJEVENT_INRANGE, OBJTAG_Box, &probe, OBJTAG_Output, gd->measuringoutput, OBJTAG_Mode,
                           1, TAG_END) != 0;
  }
};

// Each radius is limited against its own side: 80 across a width of 100 becomes 50, and 80 down a
// height of 40 becomes 20. Neighbouring arcs then meet at the middle of each side.
TEST_F(Boxes, RadiiPastHalfASideAreDrawnAsHalfOfIt) {
  // 100 x 40 with every corner rounded by 80: a capsule of radii 50 and 20.
  const COORD radius[2] = {80 * kU, 80 * kU};
  // With no corner index in the tags, the type and the radii go to all four corners.
  Object *box = newBox(0, 0, 100 * kU, 40 * kU,
                       {{OBJATTR_CornerType, 1}, {OBJATTR_CornerRadii, reinterpret_cast<uintptr_t>(radius)}});
  ASSERT_NE(box, nullptr);
  Points points = outlineOf(box);
  // The middles of the left, top, right and bottom sides, where the arcs of a capsule end.
  for (auto [x, y] : {std::pair{0, 20}, {50, 0}, {100, 20}, {50, 40}})
    EXPECT_TRUE(passes(points, x, y)) << x << ", " << y;
  // Taken as stored, the radii would end the top arcs at 0 + 80 = 80 and 100 - 80 = 20. The other
  // two probes are corner points, which rounding has cut away.
  for (auto [x, y] : {std::pair{0, 0}, {80, 0}, {20, 0}, {0, 40}}) EXPECT_FALSE(passes(points, x, y)) << x << ", " << y;
  EXPECT_EQ(boxOf(box).radii[1][0], 80 * kU) << "the stored radius is kept";

  // A small radius beside a large one is halved too: it is measured with
  // its neighbour's stored radius.
  Box &b = boxOf(box);
  // The outline is worked out from the fields at each call, so writing the radii straight into the
  // box is enough to change the next one.
  for (auto &r : b.radii) r[0] = r[1] = 0;
  b.radii[0][0] = 90 * kU;
  // 90 and 20 together exceed the width of 100, so both become 50. Were the 20 left alone, the
  // top-right arc would start at 100 - 20 = 80, which the last probe rules out.
  b.radii[1][0] = 20 * kU;
  points = outlineOf(box);
  EXPECT_TRUE(passes(points, 50, 0));
  EXPECT_FALSE(passes(points, 90, 0)) << "top-left ends half-way";
  EXPECT_FALSE(passes(points, 80, 0)) << "top-right starts half-way";

  // Radius 0 rounds to points: the outline of a plain rectangle.
  for (auto &r : b.radii) r[0] = r[1] = 0;
  // There are no arcs left, so the points are compared exactly and in order: from the top left
  // along the top, down the right side and back along the bottom.
  EXPECT_EQ(outlineOf(box), (Points{{0, 0}, {100 * kU, 0}, {100 * kU, 40 * kU}, {0, 40 * kU}}));
}

// The expected answers follow from the radii. For ROUND the ellipse is centred on (10, 5): probe
// (2, 1) gives 0.64 + 0.64 = 1.28 and lies outside, probe (5, 1) gives 0.25 + 0.64 = 0.89 and lies
// inside. For SCALLOP it is centred on the corner: (6, 3) gives 0.72 and is bitten off, (9, 4)
// gives 1.45 and stays.
TEST_F(Boxes, EachCornerShapeCutsTheCornerItsOwnWay) {
  // The top-left corner of a 100 x 40 box with radii 10 and 5; probes in
  // the corner's square tell the shapes apart.
  struct Case {
    uint8_t type;
    std::array<bool, 4> inside;  // (6, 3), (2, 1), (5, 1), (9, 4)
  };
  const Case cases[] = {
      {0, {true, true, true, true}},      // NORMAL
      {1, {true, false, true, true}},     // ROUND: the quarter ellipse bulges out past the chord
      {2, {false, false, false, true}},   // SCALLOP: a bite centred on the corner point
      {3, {true, false, false, true}},    // BEVEL: cut along the chord
      {4, {false, false, false, false}},  // INSET: the whole 10 x 5 notch
  };
  // For BEVEL the chord is x / 10 + y / 5 = 1: (6, 3) gives 1.2 and stays in the box, while (5, 1)
  // gives 0.7 and is cut off. That last probe is what tells BEVEL from ROUND.
  const std::pair<double, double> probes[4] = {{6, 3}, {2, 1}, {5, 1}, {9, 4}};
  for (const Case &c : cases) {
    const COORD radius[2] = {10 * kU, 5 * kU};
    // Boxes of earlier cases stay on the page at the same place. They do not disturb the probes,
    // since the event goes to this box and not to whatever lies under the point.
    Object *box = newBox(0, 0, 100 * kU, 40 * kU,
                         {{OBJATTR_CornerIndex, 0},
                          {OBJATTR_CornerType, c.type},
                          {OBJATTR_CornerRadii, reinterpret_cast<uintptr_t>(radius)}});
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(boxOf(box).corners[1], 0) << "the index chose one corner";
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(clicked(box, probes[i].first, probes[i].second), c.inside[i])
          << "type " << int(c.type) << " probe " << probes[i].first << ", " << probes[i].second;
    EXPECT_TRUE(clicked(box, 98, 38)) << "the square corner opposite";
  }
}

// The turn makes the bounds differ from the stored corners, so the test fails if the display box
// is taken from the untransformed coordinates. The stroke is added in full on each side, not by
// half.
TEST_F(Boxes, TheDisplayBoxGrowsByTheWholeStrokeWeight) {
  Object *box = drawBox("1 1 3 2 ROTATE 30");
  ASSERT_NE(box, nullptr);
  const COORD weight = VLM_GetStrokeWeight(box, 0);
  ASSERT_EQ(weight, 12700) << "the default stroke";
  TM2D *map = VLM_CreateObjectParentPageTM2D(box);
  CBBox corners;
  VLM_ClearCBBox(&corners);
  // The event returns the bounds of the turned corners without the stroke, in the space of the map
  // handed in, which gives an independent figure to compare the display box with.
  ASSERT_EQ(VLM_ObjectEvent(box, OBJEVENT_COORDBBOX, OBJTAG_Box, &corners, OBJTAG_TM2D, map, TAG_END), 1u);
  TV_FreeTM2D(map);
  EXPECT_EQ(box->displaybox.left, corners.left - weight);
  EXPECT_EQ(box->displaybox.top, corners.top - weight);
  EXPECT_EQ(box->displaybox.right, corners.right + weight);
  EXPECT_EQ(box->displaybox.bottom, corners.bottom + weight);

  // Without a map the event leaves the bounds alone; loaded with the
  // stale flag clear computes nothing.
  const CBBox before = box->displaybox;
  EXPECT_EQ(VLM_ObjectEvent(box, OBJEVENT_BOUND, TAG_END), 0u);
  // Emptied so that a computation would show: any bounds worked out for this box would put a
  // positive number in right.
  box->displaybox = {};
  EXPECT_EQ(VLM_ObjectEvent(box, OBJEVENT_LOADED, TAG_END), 1u);
  EXPECT_EQ(box->displaybox.right, 0);
  box->displaybox = before;
}

// The modes seen here are 0 for a range, 1 for a click and 2 for the outline alone. The fill
// changes the answer of mode 0 and leaves mode 2 as it was.
TEST_F(Boxes, ARangeTakesAnUnfilledBoxOnlyAtItsOutline) {
  Object *box = newBox(0, 0, 100 * kU, 40 * kU);
  ASSERT_NE(box, nullptr);
  // A square of 20 units at the centre of the box, 20 * kU from the nearest side and so well clear
  // of the outline.
  const CBBox middle{50 * kU - 10, 20 * kU - 10, 50 * kU + 10, 20 * kU + 10};
  auto hit = [&](uint16_t mode) {
    return VLM_ObjectEvent(box, OBJEVENT_INRANGE, OBJTAG_Box, &middle, OBJTAG_Output, gd->measuringoutput, OBJTAG_Mode,
                           mode, TAG_END);
  };
  EXPECT_EQ(hit(1), 1u) << "a click inside";
  EXPECT_EQ(hit(0), 0u) << "a range inside, away from the outline";
  EXPECT_EQ(hit(2), 0u) << "the outline alone";
  box->flags |= OBFLAG_FILLED;
  EXPECT_EQ(hit(0), 1u) << "a filled box is taken inside";
  EXPECT_EQ(hit(2), 0u);

  const CBBox far{200 * kU, 200 * kU, 201 * kU, 201 * kU};
  // The box is filled by now, so this miss comes from the distance and not from a lacking fill.
  EXPECT_EQ(VLM_ObjectEvent(box, OBJEVENT_INRANGE, OBJTAG_Box, &far, OBJTAG_Output, gd->measuringoutput, TAG_END), 0u);
  EXPECT_EQ(VLM_ObjectEvent(box, OBJEVENT_INRANGE, OBJTAG_Box, &middle, TAG_END), 0u) << "no output";
}

// A change that takes a capture must get its undo record before it touches the box; if the record
// fails, the event answers 0 and the box stays byte for byte the same.
TEST_F(Boxes, ANudgeWhoseRecordFailsMovesNothing) {
  Object *box = drawBox("1 1 2 2");
  ASSERT_NE(box, nullptr);
  // A copy of the whole structure, its Object part included, so the later memcmp also notices a
  // changed flag, bound, centre or list link.
  const Box before = boxOf(box);
  UndoCapture broken{};  // no record list: no record can be added
  COORD offset[2] = {1000, 2000};
  EXPECT_EQ(VLM_ObjectEvent(box, OBJEVENT_NUDGE, OBJTAG_Data, offset, OBJTAG_Capture, &broken, TAG_END), 0u);
  EXPECT_EQ(std::memcmp(&boxOf(box), &before, sizeof before), 0);
  TM2D *scale = TV_CreateTM2D(vlmApp);
  // Twice the width and the same height. The map made next is left as created, so the scaling is
  // about the origin.
  TV_ScaleTM2D(scale, 2, 1, 1, 1);
  TM2D *map = TV_CreateTM2D(vlmApp);
  EXPECT_EQ(
      VLM_ObjectEvent(box, OBJEVENT_SCALE, OBJTAG_ScaleTM2D, scale, OBJTAG_TM2D, map, OBJTAG_Capture, &broken, TAG_END),
      0u);
  EXPECT_EQ(std::memcmp(&boxOf(box), &before, sizeof before), 0);

  // Recorded, a nudge moves corners, bounds and centre, and undo takes it back.
  UndoCapture *capture = VLM_BeginUndoCapture(document, "Nudge");
  EXPECT_EQ(VLM_ObjectEvent(box, OBJEVENT_NUDGE, OBJTAG_Data, offset, OBJTAG_Capture, capture, TAG_END), 1u);
  // The capture has to be ended before Undo runs, for that is what closes the step.
  VLM_EndUndoCapture(capture);
  EXPECT_EQ(boxOf(box).x1, before.x1 + 1000);
  EXPECT_EQ(box->displaybox.bottom, before.object.displaybox.bottom + 2000);
  EXPECT_EQ(box->centery, before.object.centery + 2000);
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(std::memcmp(&boxOf(box), &before, sizeof before), 0);

  // Doubled in width about the origin, a box from 1 to 2 inches runs from 2 to 4.
  EXPECT_EQ(VLM_ObjectEvent(box, OBJEVENT_SCALE, OBJTAG_ScaleTM2D, scale, OBJTAG_TM2D, map, TAG_END), 1u);
  EXPECT_EQ(boxOf(box).x1, before.x1 * 2);
  EXPECT_EQ(boxOf(box).x2, before.x2 * 2);
  EXPECT_EQ(boxOf(box).y2, before.y2);
  // The box runs from 2 * x1 to 4 * x1 after the scaling, since x2 was twice x1, and its centre is
  // therefore 3 * x1.
  EXPECT_EQ(box->centerx, before.x1 * 3);
  TV_FreeTM2D(scale);
  TV_FreeTM2D(map);
}

// Three tones are compared with one another rather than with fixed values, so the test does not
// depend on the exact greys that the output produces.
TEST_F(Boxes, RefreshFillsTheInsideAndStrokesTheEdge) {
  Object *box = newBox(10 * kPoint, 10 * kPoint, 90 * kPoint, 50 * kPoint);
  ASSERT_NE(box, nullptr);
  // A new box is stroked but not filled; without the flag the inside would stay paper.
  box->flags |= OBFLAG_FILLED;
  FillStrokeEdit paint{};
  VLM_DefaultFillStrokeEdit(&paint);
  VLM_DefaultGrayColor(&paint.fill.colors[0]);
  // Four pixels wide, so the stroke covers the edge at column 10 and, however it lies on the edge,
  // reaches no further than column 94 on the right. Column 97 must be paper.
  paint.strokes[0].weight = 4 * kPoint;
  uint32_t length = 0;
  uint8_t *bytes = VLM_BuildFillStrokeAttr(&paint, &length);
  ASSERT_NE(bytes, nullptr);
  ASSERT_EQ(VLM_SetObjectFSD(box, bytes, length, nullptr), 1);
  TV_MFree(bytes);

  TVD_Bitmap *target = TVD_CreateBitmap(vlmApp, TVD_BITMAP_GREY, 100, 60, 8, TAG_END);
  ASSERT_NE(target, nullptr);
  TVD_Output *raster = TVD_OpenOutput(gd->display, TVD_OUTPUT_BITMAP, OUTATTR_Target, target, TAG_END);
  ASSERT_NE(raster, nullptr);
  ASSERT_EQ(TVD_BeginTileOutput(raster, TAG_END), 1);
  // The strip is opened inside the tile, and painting comes after both. The tile's raster is read
  // while they are open, before the output is closed.
  ASSERT_EQ(TVD_BeginStripOutput(raster), 1);
  EXPECT_EQ(VLM_ObjectEvent(box, OBJEVENT_REFRESH, OBJTAG_Output, raster, TAG_END), 1u);
  const zz_raster *r = raster->tileraster;
  ASSERT_NE(r, nullptr);
  auto pixel = [&](int32_t x, int32_t y) {
    // Rows are rowbytes apart, which may be more than the width times the pixel size. Whole pixels
    // are returned as bytes, so the comparison holds for any pixel size.
    const uint8_t *at = r->data + y * r->rowbytes + x * r->bytesperpixel;
    return std::vector<uint8_t>(at, at + r->bytesperpixel);
  };
  const std::vector<uint8_t> paper = pixel(3, 30), fill = pixel(50, 30), edge = pixel(10, 30);
  EXPECT_NE(fill, paper) << "the inside is filled";
  EXPECT_NE(edge, fill) << "the edge is stroked over the fill";
  EXPECT_NE(edge, paper);
  EXPECT_EQ(pixel(90, 50), edge) << "the opposite corner is stroked too";
  EXPECT_EQ(pixel(97, 30), paper) << "nothing beyond the stroke";
  // The output draws into the bitmap and is closed before the bitmap is freed.
  TVD_CloseOutput(raster);
  TVD_FreeBitmap(target);
}

// ---------------------------------------------------------------- commands

TEST_F(Boxes, DrawBoxReadsCornerWordsAndRadii) {
  // Two corner words are given on purpose: the order in which the command tests them decides, not
  // their order in the line.
  Object *round = drawBox("1 1 2 2 INSET ROUND CORNER 0.1");
  ASSERT_NE(round, nullptr);
  for (int i = 0; i < BOX_CORNERS; ++i) {
    EXPECT_EQ(boxOf(round).corners[i], 1) << "ROUND is tested before INSET";
    EXPECT_EQ(boxOf(round).radii[i][0], kU);
    EXPECT_EQ(boxOf(round).radii[i][1], kU);
  }
  // The second point lies above and to the left of the first. The command does not sort them, so
  // code that reads a box has to accept x1 > x2.
  Object *elliptic = drawBox("2 2 1 1 BEVEL ECORNER 0.2 0.1");
  ASSERT_NE(elliptic, nullptr);
  EXPECT_GT(boxOf(elliptic).x1, boxOf(elliptic).x2) << "corners are stored as given";
  EXPECT_EQ(boxOf(elliptic).corners[3], 3);
  EXPECT_EQ(boxOf(elliptic).radii[2][0], 2 * kU);
  EXPECT_EQ(boxOf(elliptic).radii[2][1], kU);
  // The negative radius is dropped and the new box keeps its radii of 0, although ROUND itself is
  // accepted.
  Object *negative = drawBox("1 1 2 2 ROUND CORNER -1");
  ASSERT_NE(negative, nullptr);
  EXPECT_EQ(boxOf(negative).radii[0][0], 0);
  EXPECT_EQ(boxOf(negative).radii[0][1], 0);

  // Counted just before the failing command, because the boxes drawn above are on the page
  // already.
  const size_t objects = objectsOf(page1->objects).size();
  EXPECT_EQ(run("DrawBox 1 1 2"), 0);
  EXPECT_EQ(error(), 2u);
  EXPECT_EQ(objectsOf(page1->objects).size(), objects) << "nothing was made";

  ASSERT_EQ(run("DrawBox 1i 1i 3i 2i PAGE 1"), 1);
  Object *drawn = talvenor::vlm::objectOfId(std::to_string(resultInt()).c_str());
  ASSERT_NE(drawn, nullptr);
  EXPECT_EQ(drawn->kind, KIND_BOX);
}

// An index from 0 to 3 limits the edit to one corner; any other index, like none at all, applies
// it to all four.
TEST_F(Boxes, EditBoxChangesTheCornersItNames) {
  Object *box = drawBox("1 1 3 2");
  ASSERT_NE(box, nullptr);
  const std::string id = " OBJECTID " + idOf(box);
  auto types = [&] {
    const Box &b = boxOf(box);
    return std::vector<int>(std::begin(b.corners), std::end(b.corners));
  };
  ASSERT_EQ(run("EditBox CORNERINDEX 2 SCALLOP" + id), 1);
  EXPECT_EQ(types(), (std::vector<int>{0, 0, 2, 0}));
  ASSERT_EQ(run("EditBox CORNERINDEX 7 BEVEL CORNER 0.1" + id), 1);
  EXPECT_EQ(types(), (std::vector<int>{3, 3, 3, 3}));
  EXPECT_EQ(boxOf(box).radii[3][1], kU);
  // No shape word is given, so the radii of corner 1 change and its BEVEL type stays.
  ASSERT_EQ(run("EditBox CORNERINDEX 1 ECORNER 0.2 0.3" + id), 1);
  EXPECT_EQ(boxOf(box).radii[1][0], 2 * kU);
  EXPECT_EQ(boxOf(box).radii[1][1], 3 * kU);
  EXPECT_EQ(boxOf(box).radii[0][0], kU);

  const Box before = boxOf(box);
  // The first radius is valid and the second is not; neither is taken, so a pair is applied whole
  // or not at all.
  EXPECT_EQ(run("EditBox ECORNER 1 -1" + id), 1) << "a negative radius is no error";
  EXPECT_EQ(std::memcmp(boxOf(box).radii, before.radii, sizeof before.radii), 0);

  // Undo restores corners and radii and what the common keywords set.
  ASSERT_EQ(run("EditBox ROTATE 10 ROUND CORNER 0.5" + id), 1);
  EXPECT_EQ(types(), (std::vector<int>{1, 1, 1, 1}));
  // Angles are kept in thousandths of a degree.
  EXPECT_EQ(box->angle1, 10000);
  // One Undo takes back the turn and the corners together: the common keywords and the box's own
  // share a single step.
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(types(), (std::vector<int>{3, 3, 3, 3}));
  EXPECT_EQ(std::memcmp(boxOf(box).radii, before.radii, sizeof before.radii), 0);
  EXPECT_EQ(box->angle1, 0);
}

// The box turns about its centre, so enlarging it from one corner shifts the centre and with it
// the place where that corner shows. ADJUST moves the stored box to make up for this.
TEST_F(Boxes, AdjustKeepsATurnedBoxsFirstCornerInPlace) {
  Object *box = drawBox("1 1 3 2 ROTATE 90");
  ASSERT_NE(box, nullptr);
  const std::string id = " OBJECTID " + idOf(box);
  // Where the first corner shows on the page, through the box's turn.
  auto shown = [&] {
    TM2D *map = VLM_CreateObjectParentTM2D(box);
    // The event adds the box's own turn to the map of its parent, giving a map from stored
    // coordinates to where they show.
    VLM_ObjectEvent(box, OBJEVENT_GETTM2D, OBJTAG_TM2D, map, TAG_END);
    COORD x = 0, y = 0;
    TV_ApplyTM2D(map, &x, &y, boxOf(box).x1, boxOf(box).y1);
    TV_FreeTM2D(map);
    return std::pair{x, y};
  };
  const auto before = shown();
  ASSERT_EQ(run("EditBox POSITION 1 1 5 4 ADJUST" + id), 1);
  // Two units of slack for rounding, as the corner passes through sines twice.
  EXPECT_NEAR(shown().first, before.first, 2);
  EXPECT_NEAR(shown().second, before.second, 2);
  EXPECT_EQ(TV_DiffCOORD(boxOf(box).x2, boxOf(box).x1), 4 * kInch) << "the size is the one given";
  // The sum is widened to 64 bits so that large coordinates cannot overflow it; the shift rounds
  // down, for negative sums too.
  EXPECT_EQ(box->centerx, (int64_t(boxOf(box).x1) + boxOf(box).x2) >> 1) << "the centre follows the moved box";

  // Puts the first box back exactly, so that the next edit starts from the same place. Its centre
  // goes from (2, 1.5) to (3, 2.5) inches and the turned corner moves by 2 inches, well over the
  // half inch asked for.
  ASSERT_EQ(run("EditBox POSITION 1 1 3 2" + id), 1);
  ASSERT_EQ(run("EditBox POSITION 1 1 5 4" + id), 1);
  EXPECT_GT(std::abs(shown().first - before.first) + std::abs(shown().second - before.second), kInch / 2)
      << "without ADJUST the corner turns about the new centre";
}

TEST_F(Boxes, GetBoxAnswersACorner) {
  Object *box = drawBox("1 1 3 2");
  ASSERT_NE(box, nullptr);
  const std::string id = " OBJECTID " + idOf(box);
  ASSERT_EQ(run("EditBox CORNERINDEX 0 INSET ECORNER 0.2 0.1" + id), 1);
  // Unlike EditBox, which applies an index out of range to every corner, reading has to settle on
  // one and takes the first.
  ASSERT_EQ(run("GetBox CORNERINDEX 9 CORNER corner" + id), 1);
  EXPECT_EQ(resultInt(), static_cast<int32_t>(box->id));
  ASSERT_NE(entry("corner", "TYPE"), nullptr);
  EXPECT_STREQ(entry("corner", "TYPE")->text, "INSET") << "an index out of range reads corner 0";
  EXPECT_FLOAT_EQ(entry("corner", "CORNERX")->decimal, 0.2f);
  EXPECT_FLOAT_EQ(entry("corner", "CORNERY")->decimal, 0.1f);
  ASSERT_EQ(run("GetBox CORNERINDEX 2 CORNER corner" + id), 1);
  EXPECT_STREQ(entry("corner", "TYPE")->text, "NORMAL");

  Object *other = drawBox("4 4 5 5");
  // A group has no corners to answer with, so its id serves to check that the kind is tested
  // before any variable is written.
  ASSERT_EQ(run("CreateGroup OBJECTIDLIST 2 " + idOf(box) + " " + idOf(other)), 1);
  Object *group = objectsOf(page1->objects).back();
  ASSERT_EQ(group->kind, KIND_GROUP);
  EXPECT_EQ(run("GetBox CORNER other OBJECTID " + idOf(group)), 0);
  EXPECT_EQ(error(), 1024u);
  EXPECT_EQ(errorText(), "No Box");
  EXPECT_EQ(variable("other"), nullptr) << "nothing was written";
}

struct Alert {
  int32_t type = 0;
  std::string message, buttons;
};

int32_t keepAlert(int32_t type, const char *message, const char *buttons, void *data) {
  *static_cast<Alert *>(data) = {type, message ? message : "", buttons ? buttons : ""};
  return 1;
}

TEST_F(Boxes, InformationIsANote) {
  Object *box = drawBox("1 1 2 2");
  ASSERT_NE(box, nullptr);
  Alert alert;
  TV_TestSetAlertAnswer(keepAlert, &alert);
  // EXPECT lets the test run on to remove the hook. A return here would leave the program holding
  // a pointer to a local that no longer exists.
  EXPECT_EQ(VLM_ObjectEvent(box, OBJEVENT_INFO, TAG_END), 1u);
  TV_TestSetAlertAnswer(nullptr, nullptr);
  EXPECT_EQ(alert.type, ALERT_NOTE);
  EXPECT_EQ(alert.message, talvenor::vlm::programText(STR_OBJECTINFO));
  EXPECT_EQ(alert.buttons, talvenor::vlm::programText(STR_OK));
}

// ------------------------------------------------------------ host functions

TEST_F(Boxes, HostFunctionsMakeAndReadBoxes) {
  using NewFunc = Object *(*)(void *, COORD, COORD, COORD, COORD, const TagItem *);
  // The table gives an untyped function, so this type has to match the real signature argument by
  // argument.
  auto make = reinterpret_cast<NewFunc>(TV_FindModuleFunc(modfunctbl, VLMHOST_NewBox));
  ASSERT_NE(make, nullptr) << "plug-ins find it by id";
  const COORD radii[2] = {300, 400};
  // The temporary tag list lives until the end of the whole expression, which covers the call.
  // Tags are read in order: each index governs the types and radii after it, up to the next index.
  Object *box = make(page1, 100, 200, 1100, 2200,
                     std::vector<TagItem>{{OBJATTR_CornerIndex, 3},
                                          {OBJATTR_CornerType, 9},
                                          {OBJATTR_CornerRadii, reinterpret_cast<uintptr_t>(radii)},
                                          {OBJATTR_CornerIndex, 1},
                                          {OBJATTR_CornerType, 4},
                                          {TAG_END, 0}}
                         .data());
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->kind, KIND_BOX);
  // No loaded event has been sent, so the bounds are still stale, while the centre below is
  // already set: (100 + 1100) / 2 = 600.
  EXPECT_EQ(box->flags & (OBFLAG_STROKED | OBFLAG_FILLED | OBFLAG_STALEBOUNDS), OBFLAG_STROKED | OBFLAG_STALEBOUNDS);
  EXPECT_EQ(box->centerx, 600);
  EXPECT_EQ(box->centery, 1200);
  EXPECT_EQ(objectsOf(page1->objects).back(), box) << "in front";
  EXPECT_EQ(boxOf(box).corners[3], 0) << "an unknown type is NORMAL";
  EXPECT_EQ(boxOf(box).corners[1], 4);
  EXPECT_EQ(boxOf(box).radii[3][1], 400);
  EXPECT_EQ(boxOf(box).radii[0][1], 0);

  // Read through a reference, corner by corner.
  ObjectRef reference{{VLMHOST_OBJECTREF, 0, nullptr}, box, nullptr};
  CBBox where{};
  // Starts at a value that is not expected back, so a type that is not written shows up.
  uint16_t type = 7;
  COORD pair[2] = {};
  const TagItem read[] = {{OBJATTR_CoordBox, reinterpret_cast<uintptr_t>(&where)},  {OBJATTR_CornerIndex, 1},
                          {OBJATTR_CornerType, reinterpret_cast<uintptr_t>(&type)}, {OBJATTR_CornerIndex, 3},
                          {OBJATTR_CornerRadii, reinterpret_cast<uintptr_t>(pair)}, {TAG_END, 0}};
  EXPECT_EQ(Mget_boxattr(&reference, read), 1);
  EXPECT_EQ(where.left, 100);
  EXPECT_EQ(where.bottom, 2200);
  EXPECT_EQ(type, 4);
  EXPECT_EQ(pair[0], 300);
  EXPECT_EQ(pair[1], 400);

  const CBBox moved{0, 0, 50, 60};
  const TagItem move[] = {{OBJATTR_CoordBox, reinterpret_cast<uintptr_t>(&moved)}, {TAG_END, 0}};
  EXPECT_EQ(Mset_boxattr(box, move), 1);
  EXPECT_EQ(box->centery, 30) << "the centre follows";
  // No tags at all is a valid request that changes nothing and succeeds.
  EXPECT_EQ(Mset_boxattr(box, nullptr), 1);

  Object *other = drawBox("4 4 5 5");
  ASSERT_EQ(run("CreateGroup OBJECTIDLIST 2 " + idOf(box) + " " + idOf(other)), 1);
  Object *group = objectsOf(page1->objects).back();
  EXPECT_EQ(Mget_boxattr(group, read), 0) << "not a box";
  EXPECT_EQ(Mset_boxattr(group, move), 0);
}

}  // namespace
