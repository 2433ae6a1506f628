// Groups: made, dissolved, edited and read by script, their events passed
// on to their members, their undo, and the host functions of plug-ins.
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "VellumetHost.h"
#include "common/common.h"
#include "common/global.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "shell/shell.h"
#include "tests/object_fixture.h"

namespace {

// Makes boxes by script, groups them and checks the page's object list, the members, the group's
// rectangle and the selection after commands, Undo and Redo. The helpers turn ids and records into
// vectors and references, so a test compares whole lists in back to front order. Some tests go
// past the scripts and send events to the group, or call the functions found in the host's module
// table. Object pointers are kept across Undo and Redo, which relies on the same records coming
// back.
class Groups : public ObjectTest {
 protected:
  // The words of an OBJECTIDLIST: the count, then the ids.
  static std::string idList(const std::vector<Object *> &objects) {
    std::string list = std::to_string(objects.size());
    for (Object *o : objects) list += " " + idOf(o);
    return list;
  }

  // A group made by script of the objects, or NULL.
  Object *group(const std::vector<Object *> &members, const std::string &words = "") {
    // The extra words follow the id list. The command leaves the new group's id as its result, and
    // null stands for a refused command.
    if (run("CreateGroup OBJECTIDLIST " + idList(members) + " " + words) != 1) return nullptr;
    return talvenor::vlm::objectOfId(std::to_string(resultInt()).c_str());
  }

  static std::vector<Object *> membersOf(Object *object) {
    return objectsOf(talvenor::vlm::group::groupOf(object).container.objects);
  }
  // Refers to the live rectangle, so a test that needs the old values has to copy them before the
  // next command.
  static const CBBox &boundsOf(Object *object) { return talvenor::vlm::group::groupOf(object).bounds; }
  static const Box &box(Object *object) { return *reinterpret_cast<Box *>(object); }

  // The edges are those of the box's own record, in page units and before its angles turn it.
  static void expectBox(Object *object, COORD x1, COORD y1, COORD x2, COORD y2) {
    EXPECT_EQ(box(object).x1, x1);
    EXPECT_EQ(box(object).y1, y1);
    EXPECT_EQ(box(object).x2, x2);
    EXPECT_EQ(box(object).y2, y2);
  }
};

// With both words given INFRONT wins, and without either the group goes to the front too. The list
// names the third box before the first, so an order taken from the list would show.
TEST_F(Groups, AGroupTakesItsMembersInOrderAndGoesToTheFrontUnlessOnlyInBackIsGiven) {
  struct Case {
    const char *words;
    bool atBack;
  };
  for (const Case &c : {Case{"", false}, Case{"INBACK", true}, Case{"INFRONT INBACK", false}}) {
    SCOPED_TRACE(c.words);
    // Gives the round a fresh document, as the checks compare the page's complete object list.
    makeDocument();
    std::vector<Object *> made = boxes({"1 1 2 2", "3 3 4 4", "5 5 6 6", "7 7 8 8"});
    Object *g = group({made[2], made[0]}, c.words);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->kind, KIND_GROUP);
    EXPECT_EQ(membersOf(g), (std::vector<Object *>{made[0], made[2]})) << "back to front, whatever the list's order";
    EXPECT_EQ(made[0]->node.parent, g);
    const std::vector<Object *> page = objectsOf(page1->objects);
    EXPECT_EQ(page,
              c.atBack ? (std::vector<Object *>{g, made[1], made[3]}) : (std::vector<Object *>{made[1], made[3], g}));
    EXPECT_EQ(selected(), std::vector<Object *>{g});
    // The first box starts at 1 inch and the third ends at 6, so the rectangle spans both.
    EXPECT_EQ(boundsOf(g).left, kInch);
    EXPECT_EQ(boundsOf(g).bottom, 6 * kInch);
  }
}

TEST_F(Groups, GroupingAcrossASpreadKeepsEveryObjectWhereItWas) {
  Page *page3 = VLM_FindPage(&document->le, 3);
  ASSERT_NE(page3, nullptr);
  const COORD width = page2->rect.right - page2->rect.left;
  // Page 3 is laid edge to edge with page 2, so that the two boxes lie side by side in the
  // spread's coordinates.
  page3->rect = {page2->rect.right, page2->rect.top, page2->rect.right + width, page2->rect.bottom};
  Object *left = drawBox("1 1 2 2 PAGE 2");
  Object *right = drawBox("9 1 10 2 PAGE 3");
  ASSERT_NE(left, nullptr);
  ASSERT_NE(right, nullptr);
  void *spread = page2->node.parent;
  ASSERT_EQ(static_cast<TreeNode *>(spread)->nodetype, NODETYPE_SPREAD);
  // The group is made on the current top page, so the spread has to be current before the command
  // runs.
  document->currentpage = page2;
  document->currenttoppage = spread;
  // Adds the offset between the object and the spread to the box's own corner. The sum can be
  // compared before and after grouping even though the object's parent changes from the spread to
  // the group.
  auto onSpread = [&](Object *object) {
    COORD x = 0, y = 0;
    VLM_GetObjectOffset(spread, object, &x, &y);
    return std::make_pair(x + box(object).x1, y + box(object).y1);
  };
  const auto leftBefore = onSpread(left), rightBefore = onSpread(right);
  // States what the test builds on: if the box were linked to page 3, the comparison would start
  // from another parent.
  ASSERT_EQ(right->node.parent, spread) << "objects on a spread's pages lie on the spread";
  Object *g = group({left, right});
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->node.parent, spread);
  EXPECT_EQ(onSpread(left), leftBefore);
  EXPECT_EQ(onSpread(right), rightBefore);
}

TEST_F(Groups, GroupingNeedsTwoObjectsAndACurrentPage) {
  std::vector<Object *> made = boxes({"1 1 2 2", "3 3 4 4"});
  EXPECT_EQ(run("CreateGroup OBJECTIDLIST " + idList({made[0]})), 0);
  EXPECT_EQ(error(), static_cast<uint32_t>(ERR_NOSELECTION));

  // The page pointer is put back before the checks, so a failing check does not leave the document
  // without a current page.
  void *top = document->currenttoppage;
  const uint16_t steps = document->undocount;
  document->currenttoppage = nullptr;
  EXPECT_EQ(run("Group OBJECTIDLIST " + idList(made)), 0);
  document->currenttoppage = top;
  EXPECT_EQ(error(), static_cast<uint32_t>(ERR_NOPAGE));
  EXPECT_EQ(errorText(), "No Page");
  // Failure has to come before any object is moved, so both the order on the page and the undo
  // count are compared.
  EXPECT_EQ(objectsOf(page1->objects), made) << "nothing changed";
  EXPECT_EQ(document->undocount, steps) << "no step was stored";
}

// One locked member is enough; the first box of the second group stays unlocked.
TEST_F(Groups, ALockedMemberLocksTheGroup) {
  std::vector<Object *> made = boxes({"1 1 2 2", "3 3 4 4"});
  Object *plain = group(made);
  ASSERT_NE(plain, nullptr);
  EXPECT_FALSE(plain->flags & OBFLAG_LOCKED);

  std::vector<Object *> more = boxes({"1 1 2 2", "3 3 4 4"});
  more[1]->flags |= OBFLAG_LOCKED;
  ASSERT_EQ(run("BeginLockCapture"), 1);
  // Without an answer the locked box would stand in the way of grouping, and the flag on the group
  // could not be tested.
  document->lockanswer = 1;  // the user releases it for this command
  Object *locked = group(more);
  ASSERT_NE(locked, nullptr);
  EXPECT_TRUE(locked->flags & OBFLAG_LOCKED);
}

TEST_F(Groups, DissolvingPutsTheMembersBackAtTheGroupsPlaceInOrderAndSelectsThem) {
  std::vector<Object *> made = boxes({"1 1 2 2", "3 3 4 4", "5 5 6 6", "7 7 8 8"});
  Object *g = group({made[1], made[2]}, "INBACK");
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(objectsOf(page1->objects), (std::vector<Object *>{g, made[0], made[3]}));
  // The list also names a plain box. It is passed over: the command still succeeds and the box is
  // not among the selected objects afterwards.
  ASSERT_EQ(run("UnGroup OBJECTIDLIST " + idList({g, made[0]})), 1);
  // The group was at the back, so its members now take the first two places, ahead of the boxes
  // that were in front of it.
  EXPECT_EQ(objectsOf(page1->objects), (std::vector<Object *>{made[1], made[2], made[0], made[3]}));
  EXPECT_EQ(selected(), (std::vector<Object *>{made[1], made[2]}));
  // The record of g can still be read, because the undo step brings this very record back below;
  // it is just no longer found by its id.
  EXPECT_EQ(talvenor::vlm::objectOfId(idOf(g).c_str()), nullptr) << "the group is gone";

  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(objectsOf(page1->objects), (std::vector<Object *>{g, made[0], made[3]}));
  EXPECT_EQ(membersOf(g), (std::vector<Object *>{made[1], made[2]}));
  ASSERT_EQ(run("Redo"), 1);
  EXPECT_EQ(objectsOf(page1->objects), (std::vector<Object *>{made[1], made[2], made[0], made[3]}));
}

// Stands in for the user's answer and counts the calls through the data pointer, which has to
// point to an int.
int32_t countAlert(int32_t, const char *, const char *, void *data) {
  ++*static_cast<int *>(data);
  return 1;
}

// Drawings are not dissolved, yet the command returns 1. The count goes up just when ALERT is
// given and no group is among the targets.
TEST_F(Groups, DissolvingOnlyDrawingsWithAlertSaysSo) {
  int alerts = 0;
  TV_TestSetAlertAnswer(countAlert, &alerts);
  Object *drawing = Mnew_drawing(page1, kInch, kInch, 2 * kInch, 2 * kInch, nullptr);
  ASSERT_NE(drawing, nullptr);
  EXPECT_EQ(run("DissolveGroup ALERT OBJECTID " + idOf(drawing)), 1);
  EXPECT_EQ(alerts, 1);
  EXPECT_EQ(run("DissolveGroup OBJECTID " + idOf(drawing)), 1);
  EXPECT_EQ(alerts, 1) << "only with ALERT";

  std::vector<Object *> made = boxes({"1 1 2 2", "3 3 4 4"});
  Object *g = group(made);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(run("UnGroup ALERT OBJECTIDLIST " + idList({drawing, g})), 1);
  EXPECT_EQ(alerts, 1) << "a group among the targets";
}

TEST_F(Groups, GroupingIsUndoneAndRedone) {
  std::vector<Object *> made = boxes({"1 1 2 2", "3 3 4 4", "5 5 6 6"});
  Object *g = group({made[0], made[2]});
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(run("Undo"), 1);
  // The first and third box must return to their old places on either side of the second, not
  // simply to the front.
  EXPECT_EQ(objectsOf(page1->objects), made);
  EXPECT_EQ(talvenor::vlm::objectOfId(idOf(g).c_str()), nullptr);
  ASSERT_EQ(run("Redo"), 1);
  // Redo brings back the same group record instead of making a new one, so g stays usable.
  EXPECT_EQ(objectsOf(page1->objects), (std::vector<Object *>{made[1], g}));
  EXPECT_EQ(membersOf(g), (std::vector<Object *>{made[0], made[2]}));
  ASSERT_EQ(run("Undo"), 1);
}

// Undo gives back the selection the command found, Redo the one it left.
TEST_F(Groups, UndoAndRedoBringBackTheSelectionAroundGroupingAndDissolving) {
  std::vector<Object *> made = boxes({"1 1 2 2", "3 3 4 4", "5 5 6 6"});
  // Selects a box that is not grouped, so the selection found by the command differs from its
  // targets and Undo cannot pass by selecting the members.
  VLM_SelectObject(made[1]);
  Object *g = group({made[0], made[2]});
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(selected(), std::vector<Object *>{g});
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(selected(), std::vector<Object *>{made[1]});
  ASSERT_EQ(run("Redo"), 1);
  EXPECT_EQ(selected(), std::vector<Object *>{g});

  // Names no object and so works on the selection, which Redo has just set to the group.
  ASSERT_EQ(run("DissolveGroup"), 1);
  ASSERT_EQ(selected(), (std::vector<Object *>{made[0], made[2]}));
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(selected(), std::vector<Object *>{g});
  ASSERT_EQ(run("Redo"), 1);
  EXPECT_EQ(selected(), (std::vector<Object *>{made[0], made[2]}));
}

// The factor for each direction is the new size over the old one; where the sizes are equal the
// members are moved and nothing else.
TEST_F(Groups, AGroupsPositionScalesItsMembersAboutTheLeftEdgeOrOnlyMovesThem) {
  std::vector<Object *> made = boxes({"0 0 1 1", "1 1 2 2"});
  Object *g = group(made);
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(run("EditGroup OBJECTID " + idOf(g) + " POSITION 0 0 4"), 1);
  expectBox(made[1], kInch, kInch, 2 * kInch, 2 * kInch);
  EXPECT_EQ(boundsOf(g).right, 2 * kInch) << "a POSITION of three values is no POSITION";

  // The width goes from 2 to 4 inches and the height stays 2, so horizontal distances from the
  // left edge double: the second box, 1 to 2, becomes 2 to 4.
  ASSERT_EQ(run("EditGroup OBJECTID " + idOf(g) + " POSITION 0 0 4 2"), 1);
  expectBox(made[0], 0, 0, 2 * kInch, kInch);
  expectBox(made[1], 2 * kInch, kInch, 4 * kInch, 2 * kInch);
  EXPECT_EQ(boundsOf(g).right, 4 * kInch) << "a frameless group's rectangle follows its members";

  // The size is again 4 by 2, so the factors are 1 and the members move by 1 inch right and 2
  // down.
  ASSERT_EQ(run("EditGroup OBJECTID " + idOf(g) + " POSITION 1 2 5 4"), 1);
  expectBox(made[0], kInch, 2 * kInch, 3 * kInch, 3 * kInch);
  expectBox(made[1], 3 * kInch, 3 * kInch, 5 * kInch, 4 * kInch);

  ASSERT_EQ(run("Undo"), 1);
  expectBox(made[1], 2 * kInch, kInch, 4 * kInch, 2 * kInch);
  EXPECT_EQ(boundsOf(g).left, 0);
  // The second Undo reaches the state before the scaling and must restore the members' coordinates
  // along with the group's rectangle.
  ASSERT_EQ(run("Undo"), 1);
  expectBox(made[0], 0, 0, kInch, kInch);
  expectBox(made[1], kInch, kInch, 2 * kInch, 2 * kInch);
  EXPECT_EQ(boundsOf(g).right, 2 * kInch);
}

// A new width moves the centre the group turns about, so a turned group would jump on the page if
// its rectangle were taken as written. The edge values may therefore differ from those in the
// line, and the test checks the size and the shown corner.
TEST_F(Groups, AdjustKeepsATurnedGroupsCornerWhereItWasShown) {
  std::vector<Object *> made = boxes({"0 0 1 1", "1 1 2 2"});
  Object *g = group(made, "FRAMED");
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(run("EditGroup OBJECTID " + idOf(g) + " ROTATE 90"), 1);
  // The corner opposite the moved one keeps its place on the page.
  auto shownCorner = [&](COORD x, COORD y) {
    TM2D *map = TV_CreateTM2D(vlmApp);
    // The angles are in thousandths of a degree. Angles and centre are read from the group at the
    // time of the call, so the same lambda serves before and after the edit.
    TV_RotateTM2D(map, g->angle1, 1000, g->angle2, 1000, g->centerx, g->centery);
    COORD at[2] = {};
    TV_ApplyTM2D(map, &at[0], &at[1], x, y);
    TV_FreeTM2D(map);
    return std::make_pair(at[0], at[1]);
  };
  const auto before = shownCorner(0, 0);
  ASSERT_EQ(run("EditGroup OBJECTID " + idOf(g) + " POSITION 0 0 4 2 ADJUST"), 1);
  const CBBox &b = boundsOf(g);
  EXPECT_EQ(b.right - b.left, 4 * kInch);
  const auto after = shownCorner(b.left, b.top);
  // Two units allow for rounding in the turn.
  EXPECT_NEAR(after.first, before.first, 2);
  EXPECT_NEAR(after.second, before.second, 2);
}

// A handle drag writes back the edges it does not move, to the line's
// decimals: with ADJUST an edge that reads as it was written stays where it
// was, to the unit; without ADJUST the line's value is taken as it reads.
TEST_F(Groups, AdjustKeepsTheEdgesTheLineRepeats) {
  for (const bool adjust : {true, false}) {
    SCOPED_TRACE(adjust ? "ADJUST" : "no ADJUST");
    std::vector<Object *> made = boxes({"1 1 2 2", "3 2 4 3"});
    Object *g = group(made);
    ASSERT_NE(g, nullptr);
    // A few units off the inch, well inside what the line writes.
    const COORD off[2] = {38, 19};
    ASSERT_EQ(VLM_ObjectEvent(g, OBJEVENT_NUDGE, OBJTAG_Data, off, TAG_END), 1u);
    // A copy, as the command below changes the rectangle itself.
    const CBBox before = boundsOf(g);
    ASSERT_EQ(before.left, kInch + 38);
    // The old right edge was 4 inches and 38 units, so 5 is a real change, while 1, 1 and 3 repeat
    // the other edges.
    ASSERT_EQ(run("EditGroup OBJECTID " + idOf(g) + " POSITION 1 1 5 3" + (adjust ? " ADJUST" : "")), 1);
    const CBBox &after = boundsOf(g);
    EXPECT_EQ(after.left, adjust ? before.left : kInch);
    EXPECT_EQ(after.top, adjust ? before.top : kInch);
    EXPECT_EQ(after.right, 5 * kInch) << "a moved edge is the line's";
    EXPECT_EQ(after.bottom, adjust ? before.bottom : 3 * kInch);
  }
}

// Where a point of an object's own frame shows: turned by its angles about
// its centre.
std::pair<COORD, COORD> shownAt(const Object *object, COORD x, COORD y) {
  TM2D *map = TV_CreateTM2D(vlmApp);
  // The denominators of 1000 make an angle of 30000 mean 30 degrees.
  TV_RotateTM2D(map, object->angle1, 1000, object->angle2, 1000, object->centerx, object->centery);
  COORD at[2] = {x, y};
  TV_ApplyTM2D(map, &at[0], &at[1], x, y);
  TV_FreeTM2D(map);
  return {at[0], at[1]};
}

// Members of unequal size put the middle of their display box away from
// the middle of the group's rectangle; when a turn moves the group's
// centre there, the rectangle still shows on its members: its top-left
// corner on the first box's, its bottom-right on the second's.
TEST_F(Groups, ATurnedGroupOfUnequalMembersKeepsItsRectangleOnThem) {
  // The turns cover both directions, a quarter turn, a centre away from the group, and a skew,
  // where the two angles differ.
  for (const char *turn : {"Rotate 30", "Rotate -45", "Rotate 90", "Rotate 30 ABOUT 0 0", "Skew 0 30"}) {
    SCOPED_TRACE(turn);
    std::vector<Object *> made = boxes({"1 1 2 2", "3 2 5 5"});
    Object *g = group(made);
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(run(std::string(turn) + " OBJECTID " + idOf(g)), 1);
    const CBBox &b = boundsOf(g);
    const auto first = shownAt(made[0], box(made[0]).x1, box(made[0]).y1);
    const auto second = shownAt(made[1], box(made[1]).x2, box(made[1]).y2);
    // The group's corners are turned about the group's centre and the boxes' corners about their
    // own, so they can be compared only as shown on the page.
    const auto topLeft = shownAt(g, b.left, b.top), bottomRight = shownAt(g, b.right, b.bottom);
    EXPECT_NEAR(topLeft.first, first.first, 2);
    EXPECT_NEAR(topLeft.second, first.second, 2);
    EXPECT_NEAR(bottomRight.first, second.first, 2);
    EXPECT_NEAR(bottomRight.second, second.second, 2);
  }
}

// The old width is 0, so there is no horizontal factor: the boxes stay at 1 inch although the line
// asks for 1 to 3. The height goes from 2 to 4, so the second box, 1 to 2, becomes 2 to 4.
TEST_F(Groups, AGroupWithoutWidthIsMovedAndScaledOnlyWhereItHasSize) {
  std::vector<Object *> made = boxes({"1 0 1 1", "1 1 1 2"});
  Object *g = group(made, "FRAMED POSITION 1 0 1 2 CONTENTSCALE 50 50");
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(run("EditGroup OBJECTID " + idOf(g) + " POSITION 1 0 3 4"), 1);
  expectBox(made[1], kInch, 2 * kInch, kInch, 4 * kInch);
  // Thousandths: the 50 given at the start is 500, and the vertical scale doubles with the height
  // to 1000.
  EXPECT_EQ(talvenor::vlm::group::groupOf(g).contentscale[0], 500) << "no width: the horizontal scale stays";
  EXPECT_EQ(talvenor::vlm::group::groupOf(g).contentscale[1], 1000);
}

TEST_F(Groups, ANewGroupReadsItsContentValuesAndOtherKindsAreNoGroup) {
  std::vector<Object *> made = boxes({"1 1 2 2", "3 3 4 4"});
  Object *g = group(made, "CONTENTSKEW 10 20");
  ASSERT_NE(g, nullptr);
  // The name after a keyword is the variable that receives the value; those with several values
  // are read by entry.
  ASSERT_EQ(run("GetGroup OBJECTID " + idOf(g) + " CONTENTSCALE s FRAME f POSITION p CONTENTROTATION r"), 1);
  EXPECT_EQ(resultInt(), static_cast<int32_t>(g->id));
  EXPECT_EQ(text(entry("s", "H")), "100%");
  EXPECT_EQ(text(entry("s", "V")), "100%");
  EXPECT_EQ(text(variable("f")), "OFF");
  ASSERT_NE(entry("p", "LEFT"), nullptr);
  EXPECT_FLOAT_EQ(entry("p", "LEFT")->decimal, 1.0f);
  EXPECT_FLOAT_EQ(entry("p", "BOTTOM")->decimal, 4.0f);
  // Tests for a leading 20, the second value of CONTENTSKEW, and leaves open how the text goes on.
  EXPECT_EQ(text(entry("r", "TWIST")).rfind("20", 0), 0u) << text(entry("r", "TWIST"));

  EXPECT_EQ(run("GetGroup OBJECTID " + idOf(made[0])), 0);
  EXPECT_EQ(error(), static_cast<uint32_t>(ERR_NOGROUP));
  EXPECT_EQ(run("EditGroup OBJECTID " + idOf(made[0]) + " FRAMED"), 0);
}

TEST_F(Groups, AFramedGroupKeepsItsRectangleAndAFramelessOneFollowsItsMembers) {
  std::vector<Object *> made = boxes({"0 0 1 1", "1 1 4 2"});
  Object *g = group(made);
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(run("EditGroup OBJECTID " + idOf(g) + " FRAMED"), 1);
  const CBBox frame = boundsOf(g);
  // Angles in thousandths of a degree, so 90000 twice is a quarter turn.
  const int32_t quarter[2] = {90000, 90000};
  const COORD centre[2] = {g->centerx, g->centery};
  TM2D *map = TV_CreateTM2D(vlmApp);
  ASSERT_EQ(
      VLM_ObjectEvent(g, OBJEVENT_ROTATE, OBJTAG_Angles, quarter, OBJTAG_Center, centre, OBJTAG_TM2D, map, TAG_END),
      1u);
  EXPECT_EQ(boundsOf(g).left, frame.left);
  EXPECT_EQ(boundsOf(g).right, frame.right);
  // The frame is 4 inches wide and 2 high; turned by a quarter it shows 2 inches wide.
  EXPECT_EQ(g->displaybox.right - g->displaybox.left, frame.bottom - frame.top)
      << "the display box is the turned frame";

  ASSERT_EQ(run("EditGroup OBJECTID " + idOf(g) + " FRAMELESS"), 1);
  // Copied before the member moves, since the reference taken afterwards reads the same record.
  const CBBox before = boundsOf(g);
  const COORD away[2] = {kInch, kInch};
  // The event goes straight to the member and passes the group by, so the group has to be told to
  // work out its bounds anew.
  ASSERT_EQ(VLM_ObjectEvent(made[1], OBJEVENT_NUDGE, OBJTAG_Data, away, TAG_END), 1u);
  ASSERT_EQ(VLM_ObjectEvent(g, OBJEVENT_BOUND, OBJTAG_TM2D, map, TAG_END), 1u);
  const CBBox &after = boundsOf(g);
  EXPECT_NE(std::make_tuple(after.left, after.top, after.right, after.bottom),
            std::make_tuple(before.left, before.top, before.right, before.bottom))
      << "the members' move shows in the rectangle";
  TV_FreeTM2D(map);
}

// A hit on a member counts as a hit on the group. The probe lies at the corner of the second box,
// so a group that asked just its first member would miss it.
TEST_F(Groups, EventsReachTheMembersAndACopyCopiesThem) {
  std::vector<Object *> made = boxes({"1 1 2 2", "3 3 4 4"});
  Object *g = group(made);
  ASSERT_NE(g, nullptr);
  const CBBox probe{3 * kInch, 3 * kInch, 3 * kInch + 10, 3 * kInch + 10};
  TVD_Output *output = gd->measuringoutput;
  EXPECT_EQ(VLM_ObjectEvent(g, OBJEVENT_INRANGE, OBJTAG_Box, &probe, OBJTAG_Output, output, TAG_END), 1u);
  const CBBox outside{10 * kInch, 10 * kInch, 11 * kInch, 11 * kInch};
  EXPECT_EQ(VLM_ObjectEvent(g, OBJEVENT_INRANGE, OBJTAG_Box, &outside, OBJTAG_Output, output, TAG_END), 0u);
  EXPECT_EQ(VLM_ObjectEvent(g, OBJEVENT_NUDGE, TAG_END), 0u) << "a needed tag is missing";

  // The event returns the new object as a number, hence the cast.
  auto *copy = reinterpret_cast<Object *>(VLM_ObjectEvent(g, OBJEVENT_DUPLICATE, OBJTAG_Parent, page2, TAG_END));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->kind, KIND_GROUP);
  const std::vector<Object *> copies = membersOf(copy);
  ASSERT_EQ(copies.size(), 2u);
  EXPECT_NE(copies[0], made[0]);
  // The copied members must hang on the copy; if they still pointed to the source, events and
  // offsets would go through the wrong group.
  EXPECT_EQ(copies[1]->node.parent, copy);
  EXPECT_EQ(box(copies[1]).x2, 4 * kInch);
  EXPECT_EQ(membersOf(g), made) << "the source keeps its members";
}

TEST_F(Groups, DeletingAGroupDeletesItsMembersAndUndoBringsThemBack) {
  std::vector<Object *> made = boxes({"1 1 2 2", "3 3 4 4"});
  Object *g = group(made);
  ASSERT_NE(g, nullptr);
  UndoCapture *capture = VLM_BeginUndoCapture(document, "Delete");
  ASSERT_NE(capture, nullptr);
  // The group is unlinked first and then told to delete itself. Both calls get the same capture,
  // so one Undo puts back the group and its members.
  ASSERT_EQ(VLM_RemoveObject(g, capture), 1);
  ASSERT_EQ(VLM_ObjectEvent(g, OBJEVENT_DELETE, OBJTAG_Capture, capture, TAG_END), 1u);
  VLM_EndUndoCapture(capture);
  EXPECT_TRUE(objectsOf(page1->objects).empty());
  EXPECT_EQ(talvenor::vlm::objectOfId(idOf(made[0]).c_str()), nullptr);
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(objectsOf(page1->objects), std::vector<Object *>{g});
  EXPECT_EQ(membersOf(g), made);

  // Without a capture everything goes at once.
  VLM_RemoveObject(g, nullptr);
  EXPECT_EQ(VLM_ObjectEvent(g, OBJEVENT_DELETE, TAG_END), 1u);
}

TEST_F(Groups, ContainersNestAtMost256Deep) {
  using NewFunc = Object *(*)(void *, COORD, COORD, COORD, COORD, const TagItem *);
  auto make = reinterpret_cast<NewFunc>(TV_FindModuleFunc(modfunctbl, VLMHOST_NewGroup));
  ASSERT_NE(make, nullptr);
  void *parent = page1;
  // The first group lies on the page and each further one inside the last, so the loop ends with
  // the 256th as parent.
  for (int depth = 1; depth <= 256; ++depth) {
    Object *inner = make(parent, 0, 0, 10, 10, nullptr);
    ASSERT_NE(inner, nullptr) << depth;
    parent = inner;
  }
  // Cleared so that the error read below comes from the refused call.
  clearError();
  EXPECT_EQ(make(parent, 0, 0, 10, 10, nullptr), nullptr);
  EXPECT_EQ(error(), static_cast<uint32_t>(ERR_INVALIDPARAMETER));
  EXPECT_NE(VLM_NewObject(parent, sizeof(Box), 1, nullptr), nullptr) << "a plain object still fits";

  // Linking the whole tower under another group would nest it 257 deep.
  Object *outer = make(page2, 0, 0, 10, 10, nullptr);
  ASSERT_NE(outer, nullptr);
  // Page 1 holds just the outermost group, so its first object is the whole tower.
  auto *tower = static_cast<Object *>(TV_FirstNode(page1->objects));
  // Removing it without a capture unlinks it and keeps the record, which can then be linked
  // elsewhere.
  ASSERT_EQ(VLM_RemoveObject(tower, nullptr), 1);
  clearError();
  EXPECT_EQ(VLM_AddOBTail(outer, tower, nullptr), 0);
  EXPECT_EQ(error(), static_cast<uint32_t>(ERR_INVALIDPARAMETER));
  // A refused link leaves the tower intact, and under a page it is again 256 deep and is taken.
  EXPECT_EQ(VLM_AddOBTail(page1, tower, nullptr), 1);
}

TEST_F(Groups, PlugInsMakeGroupsWhoseBoundsWaitForTheLoadedEvent) {
  using NewFunc = Object *(*)(void *, COORD, COORD, COORD, COORD, const TagItem *);
  auto make = reinterpret_cast<NewFunc>(TV_FindModuleFunc(modfunctbl, VLMHOST_NewGroup));
  ASSERT_NE(make, nullptr);
  const int16_t half[2] = {500, 400};
  const TagItem tags[] = {{OBJATTR_Framed, 1},
                          {OBJATTR_ContentScale, reinterpret_cast<uintptr_t>(half)},
                          {OBJATTR_Locked, 1},
                          {TAG_END, 0}};
  Object *g = make(page1, 100, 200, 300, 600, tags);
  ASSERT_NE(g, nullptr);
  // The members are not there yet when the group is made, so its bounds are marked as stale until
  // the loaded event.
  EXPECT_TRUE(g->flags & OBFLAG_STALEBOUNDS);
  EXPECT_TRUE(g->flags & OBFLAG_LOCKED) << "the common tags go on to the object's";
  EXPECT_EQ(g->centerx, 200);
  // The base height is that of the rectangle passed in, 600 - 200.
  EXPECT_EQ(talvenor::vlm::group::groupOf(g).baseheight, 400);
  Object *member = VLM_NewObject(g, sizeof(Box), 1, nullptr);
  ASSERT_NE(member, nullptr);
  // The kind is set by hand, since VLM_NewObject is told the size of the record but not that it is
  // a box.
  member->kind = KIND_BOX;

  TM2D *map = TV_CreateTM2D(vlmApp);
  ASSERT_EQ(VLM_ObjectEvent(g, OBJEVENT_LOADED, OBJTAG_TM2D, map, TAG_END), 1u);
  TV_FreeTM2D(map);
  EXPECT_FALSE(g->flags & OBFLAG_STALEBOUNDS);
  EXPECT_EQ(g->displaybox.right, 300) << "a framed group's display box is its frame";

  // The attributes can be asked through a reference node as well as from an object itself, as the
  // last check does.
  ObjectRef ref{};
  ref.node.nodetype = VLMHOST_OBJECTREF;
  ref.object = g;
  uint16_t framed = 0;
  int16_t scale[2] = {};
  CBBox bounds{};
  int16_t kind = 0;
  // The values are written through these pointers, so the variables must have the widths the
  // attributes use: 16 bits for the flag, the scales and the kind.
  const TagItem query[] = {{OBJATTR_Framed, reinterpret_cast<uintptr_t>(&framed)},
                           {OBJATTR_ContentScale, reinterpret_cast<uintptr_t>(scale)},
                           {OBJATTR_CoordBox, reinterpret_cast<uintptr_t>(&bounds)},
                           {OBJATTR_Kind, reinterpret_cast<uintptr_t>(&kind)},
                           {TAG_END, 0}};
  ASSERT_EQ(Mget_groupattr(&ref, query), 1);
  EXPECT_EQ(framed, 1);
  EXPECT_EQ(scale[1], 400);
  EXPECT_EQ(bounds.bottom, 600);
  EXPECT_EQ(kind, KIND_GROUP);
  EXPECT_EQ(Mget_groupattr(member, query), 0) << "a box is no group";
}

}  // namespace
