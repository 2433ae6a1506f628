// SelectObject's rules and combinations, and the commands that list and
// read objects, on boxes of one page.
#include <algorithm>
#include <string>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "tests/object_fixture.h"

namespace {

// Each test starts with the same three boxes on one page, created in the order a, b, c, which is
// also their back-to-front order. Tests that care only about membership compare through
// selectedSet and set; tests that care about order compare selected() directly.
class Selecting : public ObjectTest {
 protected:
  void SetUp() override {
    ObjectTest::SetUp();
    // Back to front, in inches, stroked only: the outlines of a and b cross
    // at (1.5, 2); c stands apart.
    a = drawBox("1 1 2 2");
    b = drawBox("1.5 1.5 2.5 2.5");
    c = drawBox("4 4 5 5");
    // A fatal failure in SetUp keeps GoogleTest from running the test body, so the tests can use
    // the three pointers without checking them again.
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(c, nullptr);
  }

  std::vector<Object *> selectedSet() const {
    std::vector<Object *> objects = selected();
    std::sort(objects.begin(), objects.end());
    return objects;
  }
  // Sorts by address, exactly as selectedSet does. Both sides of a comparison must go through the
  // same ordering, or equal selections could compare as different.
  static std::vector<Object *> set(std::vector<Object *> objects) {
    std::sort(objects.begin(), objects.end());
    return objects;
  }

  // Narrows the id to the type that integers() and resultInt() are compared in.
  static int32_t id(const Object *object) { return static_cast<int32_t>(object->id); }

  Object *a = nullptr, *b = nullptr, *c = nullptr;
};

TEST_F(Selecting, RulesAndCombinationsChangeTheSelection) {
  // The defaults describe a command that succeeds, so only the failing rows spell out an answer of
  // 0 and an error code. In those rows before and after are equal, because a rejected command must
  // leave the selection alone.
  struct Case {
    std::vector<std::string> before;  // the selection made first, by these ids
    std::string line;
    std::vector<std::string> after;
    int32_t answer = 1;
    uint32_t error = 0;
  };
  const std::string A = idOf(a), B = idOf(b), C = idOf(c);
  // The points are chosen for boxes that have an outline but no fill. At (1.5, 2) the bottom edge
  // of a crosses the left edge of b, so both are hit; (4, 4.5) lies on the left edge of c. The
  // range ending at 2.1 still finds b, which reaches to 2.5, so an object need not lie wholly
  // inside.
  const Case cases[] = {
      {{C}, "SelectObject ABOVE", {A}},  // the front-most: the back-most of its parent
      {{A}, "SelectObject BELOW", {C}},  // the back-most: the front-most
      {{A}, "SelectObject ABOVE", {B}},
      {{A}, "SelectObject ABOVE ADD", {A, B}},
      {{}, "SelectObject ABOVE", {}},
      {{A, C}, "SelectObject NONE", {}},
      {{}, "SelectObject ALL", {A, B, C}},
      {{}, "SelectObject AT 1.5 2 FRONTMOST", {B}},
      {{}, "SelectObject AT 1.5 2 BACKMOST", {A}},
      {{C}, "SelectObject AT 1.5 2", {A, B}},
      {{C}, "SelectObject RANGE 0.9 0.9 2.6 ADD AT 4 4.5", {C}},  // three values: AT counts
      {{A}, "SelectObject OBJECTID " + A + " TOGGLE", {}},
      {{A}, "SelectObject OBJECTID " + C + " TOGGLE", {A, C}},
      {{}, "SelectObject OBJECTID " + C + " TOGGLE", {C}},
      {{A, B}, "SelectObject OBJECTID " + B + " AND", {B}},
      {{A}, "SelectObject OBJECTID " + C + " AND", {}},
      {{A, B}, "SelectObject OBJECTID " + A + " REMOVE", {B}},
      {{C}, "SelectObject LASSO MOVETO 0.9 0.9 LINETO 2.6 0.9 LINETO 2.6 2.6 LINETO 0.9 2.6 CLOSEPATH ADD", {A, B, C}},
      {{B, C}, "SelectObject RANGE 0.9 0.9 2.1 2.1", {A, B}},
      {{C}, "SelectObject", {C}, 0, 2},  // no rule
      {{C}, "SelectObject ADD FRONTMOST", {C}, 0, 2},
      {{C}, "SelectObject RANGE 1 1", {C}, 0, 2},  // without its four values
  };
  // Every row rebuilds its starting selection from nothing, so no row depends on what the one
  // before it left selected.
  for (const Case &test : cases) {
    ASSERT_EQ(run("SelectObject NONE"), 1);
    for (const std::string &chosen : test.before) ASSERT_EQ(run("SelectObject OBJECTID " + chosen + " ADD"), 1);
    EXPECT_EQ(run(test.line), test.answer) << test.line;
    EXPECT_EQ(error(), test.error) << test.line << ": a success leaves no error behind";
    std::vector<Object *> expected;
    for (const std::string &chosen : test.after) expected.push_back(talvenor::vlm::objectOfId(chosen.c_str()));
    EXPECT_EQ(selectedSet(), set(expected)) << test.line;
  }
}

TEST_F(Selecting, AboveAndBelowStayInTheParentOfTheSelectedObject) {
  // The number after OBJECTIDLIST is the count of ids that follow. The command's result is the id
  // of the new group, which is looked up here to get the object itself.
  ASSERT_EQ(run("CreateGroup OBJECTIDLIST 2 " + idOf(a) + " " + idOf(b)), 1);
  Object *group = talvenor::vlm::objectOfId(std::to_string(resultInt()).c_str());
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(a->node.parent, group);
  // The group sits in front of c, although a and b were behind it before. The page-level rows
  // below rely on this order.
  ASSERT_EQ(objectsOf(page1->objects), (std::vector<Object *>{c, group}));
  struct Case {
    Object *before;
    const char *line;
    Object *after;
  };
  const Case cases[] = {
      {b, "SelectObject ABOVE", a},  // the group's front-most: its back-most, not the page's
      {a, "SelectObject BELOW", b},
      {c, "SelectObject ABOVE", group},
      {group, "SelectObject ABOVE", c},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.line);
    // Selects through the function rather than a command, so the command under test is the only
    // one run in each round.
    VLM_SelectObject(test.before);
    ASSERT_EQ(selected(), std::vector<Object *>{test.before});
    EXPECT_EQ(run(test.line), 1);
    EXPECT_EQ(selected(), std::vector<Object *>{test.after});
  }
}

TEST_F(Selecting, AnAreaReplacesTheSelectionAndRefreshesTheLayers) {
  ASSERT_EQ(run("SelectObject ALL"), 1);
  ASSERT_EQ(run("SelectObject AT 1.5 2"), 1);
  // Compared unsorted: the objects an area finds are listed back to front, a before b.
  EXPECT_EQ(selected(), (std::vector<Object *>{a, b})) << "c went";
  // Requires all the bits of the mask to be set, while further bits may be set as well.
  EXPECT_EQ(gd->refreshflags & 0x30821u, 0x30821u);
}

// What stays selected keeps its place; what it was selected with beyond
// what the area found goes with the objects the area missed.
TEST_F(Selecting, AnAreaInPlaceOfASelectionKeepsItsOrderAndDropsOldParts) {
  struct Case {
    const char *line;
    std::vector<Object *> after;
  };
  const OBPart point{OBPART_POINT, {0, 0}, 1};
  // Each round starts with b, then c. The range finds a and b: b keeps its first place, c goes and
  // a is appended, giving b, a rather than the page's order a, b. With AND, a was not selected
  // before and c is not in the range, so only b is left.
  const Case cases[] = {
      {"SelectObject RANGE 0.9 0.9 2.6 2.6", {b, a}},
      {"SelectObject RANGE 0.9 0.9 2.6 2.6 AND", {b}},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.line);
    VLM_SelectObject(b);
    VLM_AddObjectToSelection(c);
    VLM_AddPartToSelection(b, &point);
    // Proves that the point was really selected, so that its absence after the command means
    // something.
    ASSERT_NE(VLM_PartInOBList(document->selection, b, &point), nullptr);
    EXPECT_EQ(run(test.line), 1);
    EXPECT_EQ(selected(), test.after);
    EXPECT_EQ(VLM_PartInOBList(document->selection, b, &point), nullptr);
  }
}

TEST_F(Selecting, BadRulesChangeNothing) {
  ASSERT_EQ(run("SelectObject OBJECTID " + idOf(c)), 1);
  EXPECT_EQ(run("SelectObject"), 0);
  EXPECT_EQ(error(), 2u);
  EXPECT_EQ(run("SelectObject LASSO MOVETO 1"), 0) << "a lasso needs three words";
  EXPECT_EQ(error(), 2u);
  EXPECT_EQ(run("SelectObject OBJECTID 99999"), 0);
  EXPECT_EQ(error(), 1009u);
  // Checked once at the end, so c must have survived all three failures.
  EXPECT_EQ(selected(), std::vector<Object *>{c});
}

TEST_F(Selecting, GetObjectsListsThePagesTopLevelObjectsBackToFront) {
  ASSERT_EQ(run("GetObjects ids"), 1);
  EXPECT_EQ(resultInt(), 3);
  EXPECT_EQ(integers("ids"), (std::vector<int32_t>{id(a), id(b), id(c)}));

  ASSERT_EQ(run("CreateGroup OBJECTIDLIST 2 " + idOf(a) + " " + idOf(b)), 1);
  const int32_t group = resultInt();
  ASSERT_EQ(run("GetObjects ids"), 1);
  EXPECT_EQ(resultInt(), 2) << "members are not listed";
  // Grouping took a and b out of the page's own list, so the count falls from 3 to 2 and the group
  // follows c.
  EXPECT_EQ(integers("ids"), (std::vector<int32_t>{id(c), group}));

  EXPECT_EQ(run("GetObjects"), 1) << "no variable: nothing to answer";
  EXPECT_EQ(resultInt(), 0);
}

TEST_F(Selecting, GetObjectsOnASpreadListsItsPagesFirst) {
  ASSERT_EQ(run("MakePageSpread PAGE 1 TO 2"), 1);
  auto *spread = static_cast<Spread *>(VLM_TopParentPG(page1));
  ASSERT_EQ(spread->node.nodetype, NODETYPE_SPREAD);
  // The spread itself is the parent here, so this object is in spread->objects and in no page's
  // list. The kind is set by hand because the object is made directly and not by a drawing
  // command.
  Object *own = VLM_NewObject(spread, sizeof(Box), 1, nullptr);
  ASSERT_NE(own, nullptr);
  own->kind = KIND_BOX;
  Object *second = VLM_NewObject(page2, sizeof(Box), 1, nullptr);
  ASSERT_NE(second, nullptr);
  second->kind = KIND_BOX;
  ASSERT_EQ(run("GetObjects ids PAGE 1"), 1);
  std::vector<int32_t> expected;
  // Builds the expected list by walking the spread: each page's objects in the order of
  // spread->pages, then the spread's own. The five are a, b, c, second and own. As second comes
  // first, page2 stands ahead of page1 in that list.
  for (void *node = TV_FirstNode(spread->pages); node; node = TV_NextNode(node))
    for (Object *object : objectsOf(static_cast<Page *>(node)->objects)) expected.push_back(id(object));
  for (Object *object : objectsOf(spread->objects)) expected.push_back(id(object));
  EXPECT_EQ(integers("ids"), expected);
  EXPECT_EQ(expected.size(), 5u);
  EXPECT_EQ(expected.front(), id(second)) << "the page's object comes first";
  EXPECT_EQ(expected.back(), id(own));
}

TEST_F(Selecting, GetObjectAnswersAsTheKindsGetCommand) {
  ASSERT_EQ(run("CreateGroup OBJECTIDLIST 2 " + idOf(a) + " " + idOf(b)), 1);
  const std::string group = std::to_string(resultInt());
  ASSERT_EQ(run("GetGroup OBJECTID " + group + " POSITION p FRAME f"), 1);
  // The answers of GetGroup are copied now, because GetObject below writes to the same variables p
  // and f.
  const int32_t answer = resultInt();
  ASSERT_NE(entry("p", "RIGHT"), nullptr);
  const float right = entry("p", "RIGHT")->decimal;
  const std::string frame = text(variable("f"));
  ASSERT_EQ(run("GetObject OBJECTID " + group + " POSITION p FRAME f"), 1);
  EXPECT_EQ(resultInt(), answer);
  ASSERT_NE(entry("p", "RIGHT"), nullptr);
  EXPECT_FLOAT_EQ(entry("p", "RIGHT")->decimal, right);
  EXPECT_EQ(text(variable("f")), frame);

  EXPECT_EQ(run("GetObject OBJECTID " + idOf(c) + " POSITION p"), 1);
  EXPECT_EQ(resultInt(), id(c)) << "a box answers as GetBox";

  ASSERT_EQ(run("SelectObject NONE"), 1);
  EXPECT_EQ(run("GetObject"), 0);
  EXPECT_EQ(error(), 1010u);
  // More than one target is refused both when a list names them and when they come from the
  // selection, where ALL picks c and the group.
  for (const std::string &several : {"OBJECTIDLIST 2 " + idOf(c) + " " + group, std::string()}) {
    ASSERT_EQ(run("SelectObject ALL"), 1);
    EXPECT_EQ(run("GetObject " + several + " POSITION p"), 0) << "several targets: " << several;
    EXPECT_EQ(error(), 1010u);
    // The successful call on c had filled p, so a null here shows that the old answer does not
    // outlast the failed call.
    EXPECT_EQ(variable("p"), nullptr);
  }
}

TEST_F(Selecting, GetSelectedObjectsAnswersIdsAndBoxes) {
  ASSERT_EQ(run("SelectObject NONE"), 1);
  ASSERT_EQ(run("GetSelectedObjects IDLIST ids BOUNDINGBOX box"), 1);
  EXPECT_EQ(resultInt(), 0);
  EXPECT_TRUE(integers("ids").empty());
  for (const char *side : {"LEFT", "TOP", "RIGHT", "BOTTOM"}) ASSERT_NE(entry("box", side), nullptr) << side;
  // The empty box: the largest left and top, the smallest right and
  // bottom, 2,147,483,647 units of 1/1,828,800 inch either way.
  constexpr float kEdge = 2147483647.0f / 1828800.0f;
  EXPECT_NEAR(entry("box", "LEFT")->decimal, kEdge, 0.01f);
  EXPECT_NEAR(entry("box", "TOP")->decimal, kEdge, 0.01f);
  EXPECT_NEAR(entry("box", "RIGHT")->decimal, -kEdge, 0.01f);
  EXPECT_NEAR(entry("box", "BOTTOM")->decimal, -kEdge, 0.01f);

  ASSERT_EQ(run("SelectObject AT 1.5 2"), 1);
  ASSERT_EQ(run("GetSelectedObjects IDLIST ids DIMENSIONS size"), 1);
  EXPECT_EQ(resultInt(), 2);
  EXPECT_EQ(integers("ids"), (std::vector<int32_t>{id(a), id(b)}));
  ASSERT_NE(entry("size", "LEFT"), nullptr);
  ASSERT_NE(entry("size", "BOTTOM"), nullptr);
  // The result spans both objects: the left side, 1, comes from a and the bottom, 2.5, from b.
  EXPECT_FLOAT_EQ(entry("size", "LEFT")->decimal, 1.0f);
  EXPECT_FLOAT_EQ(entry("size", "BOTTOM")->decimal, 2.5f);
}

}  // namespace
