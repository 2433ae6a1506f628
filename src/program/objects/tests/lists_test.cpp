// Object lists and the selection, command targets and the lock question,
// links of objects in their parents, node lists with undo, boxes, clamps
// and the walks up the tree.
#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "tests/object_fixture.h"
#include "windows/windows.h"

namespace {

// Fixture for tests of object lists. Each test starts with three boxes on page 1, kept in drawing
// order from back to front. Drawing a box also selects it, so a test begins with c as the
// selection.
class Lists : public ObjectTest {
 protected:
  // Three boxes on page 1, back to front.
  void SetUp() override {
    ObjectTest::SetUp();
    a = drawBox("1 1 2 2");
    b = drawBox("3 1 4 2");
    c = drawBox("1 3 2 4");
    ASSERT_TRUE(a && b && c);
  }

  // The targets of a command line; empty when it failed.
  std::vector<Object *> targets(const std::string &line, uint32_t minimum = 0, uint32_t maximum = 0,
                                int16_t lockmode = LOCKMODE_NONE, int16_t order = 0) {
    // An error left by an earlier command would otherwise be read as the result of this line,
    // since callers look at error() right after the call.
    clearError();
    char **words = nullptr;
    const int32_t count = TV_CreateArg(vlmApp, line.c_str(), &words);
    Document *owner = nullptr;
    List *list = VLM_CloneModifiableSelection(&owner, count, words, lockmode, order, minimum, maximum);
    // The words are released before the list is read, so the list must not depend on them.
    TV_DestroyArg(vlmApp, count, words);
    std::vector<Object *> objects = targetsOf(list);
    if (list) {
      EXPECT_EQ(owner, document) << line;
    }
    // Reached with a null list too, when the line yielded no targets.
    VLM_FreeOBList(list);
    return objects;
  }

  // Checks the number but not the order. The assertion leaves just this helper when it fails, and
  // the calling test runs on.
  void selectAll() {
    VLM_SelectAllObjects(page1, page1);
    ASSERT_EQ(selected().size(), 3u);
  }

  Object *a = nullptr, *b = nullptr, *c = nullptr;
};

TEST_F(Lists, AnObjectIsInAListOnce) {
  List *list = VLM_CreateOBList();
  OBEntry *entry = VLM_AddObjectToOBList(list, a);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(VLM_AddObjectToOBList(list, a), nullptr) << "adding twice answers none";
  EXPECT_EQ(VLM_OBListCount(list), 1u);
  EXPECT_EQ(VLM_FindObjectInOBList(list, a), entry);
  EXPECT_EQ(VLM_FindObjectInOBList(list, b), nullptr);
  // Replacing keeps the entry and changes the object it stands for: the same entry is then found
  // under b and no longer under a.
  EXPECT_EQ(VLM_ReplaceObjectInOBList(list, entry, b), 1);
  EXPECT_EQ(VLM_FindObjectInOBList(list, a), nullptr);
  EXPECT_EQ(VLM_FindObjectInOBList(list, b), entry);
  OBEntry *other = VLM_AddObjectToOBList(list, c);
  ASSERT_NE(other, nullptr);
  // A refused replacement must leave both entries as they were, which the next three checks
  // confirm.
  EXPECT_EQ(VLM_ReplaceObjectInOBList(list, other, b), 0) << "b is listed already";
  EXPECT_EQ(other->object, c);
  EXPECT_EQ(VLM_FindObjectInOBList(list, c), other);
  EXPECT_EQ(VLM_FindObjectInOBList(list, b), entry);
  // Removal unlinks the entry and hands it to the caller, who has to free it.
  talvenor::vlm::freeEntry(VLM_RemoveObjectFromOBList(list, c));
  OBEntry *removed = VLM_RemoveObjectFromOBList(list, b);
  EXPECT_EQ(removed, entry);
  EXPECT_EQ(VLM_OBListCount(list), 0u);
  talvenor::vlm::freeEntry(removed);

  // A plain list of entries, without the record, is searched one by one.
  List *plain = TV_CreateList(vlmApp, TAG_END);
  ASSERT_NE(VLM_AddObjectToOBList(plain, c), nullptr);
  EXPECT_EQ(VLM_AddObjectToOBList(plain, c), nullptr);
  EXPECT_NE(VLM_FindObjectInOBList(plain, c), nullptr);
  EXPECT_EQ(VLM_OBListCount(plain), 1u);
  // The same call frees a plain list as well as one made by VLM_CreateOBList.
  VLM_FreeOBList(plain);
  VLM_FreeOBList(list);
}

// Compares the list with a std::set while objects are added and removed in bulk, so that lookup,
// count and membership must agree after every round.
TEST_F(Lists, MembershipHoldsThroughThousandsOfChanges) {
  std::vector<Object *> objects;
  for (int i = 0; i < 3000; ++i) objects.push_back(VLM_NewObject(page2, sizeof(Object), 1, nullptr));
  // The fixed seed makes a failure repeatable, and the shuffle keeps the order of adding apart
  // from the order of creation.
  std::mt19937 random(40);
  std::shuffle(objects.begin(), objects.end(), random);
  List *list = VLM_CreateOBList();
  std::set<Object *> expected;
  for (int round = 0; round < 4; ++round) {
    // Each round flips every second object, starting at its own number. Rounds 0 and 1 add 1500
    // each, giving 3000. Round 2 starts at index 2 and removes 1499, leaving 1501. Round 3 starts
    // at index 3 and removes another 1499, so objects 0 and 1 remain.
    for (size_t i = round; i < objects.size(); i += 2) {
      if (expected.count(objects[i])) {
        talvenor::vlm::freeEntry(VLM_RemoveObjectFromOBList(list, objects[i]));
        expected.erase(objects[i]);
      } else {
        ASSERT_NE(VLM_AddObjectToOBList(list, objects[i]), nullptr);
        expected.insert(objects[i]);
      }
    }
    ASSERT_EQ(VLM_OBListCount(list), expected.size());
    // Looks up members and non-members alike, so an entry wrongly kept is noticed as well as one
    // wrongly lost.
    for (Object *object : objects)
      ASSERT_EQ(VLM_FindObjectInOBList(list, object) != nullptr, expected.count(object) == 1);
  }
  VLM_FreeOBList(list);
}

TEST_F(Lists, PartsBelongToTheirEntries) {
  List *list = VLM_CreateOBList();
  // A part is a kind, a cell pair and a value. The point carries its index in the value, the cell
  // its position in the pair, and kind 7 is there to be refused.
  const OBPart point{OBPART_POINT, {0, 0}, 4}, cell{OBPART_CELL, {2, 3}, 0}, odd{7, {0, 0}, 1};
  ASSERT_NE(VLM_AddPartToOBList(list, a, &point), nullptr) << "the object comes with its first part";
  EXPECT_EQ(VLM_AddPartToOBList(list, a, &point), nullptr) << "the same part again";
  EXPECT_EQ(VLM_AddPartToOBList(list, a, &odd), nullptr) << "an unknown part kind";
  ASSERT_NE(VLM_AddPartToOBList(list, a, &cell), nullptr);
  OBEntry *entry = VLM_FindObjectInOBList(list, a);
  EXPECT_EQ(VLM_FirstPart(entry, OBPART_CELL)->cell[1], 3);
  // The walk stays within one kind: the entry also has a cell part by now, yet nothing follows its
  // single point.
  EXPECT_EQ(VLM_NextPart(VLM_FirstPart(entry, OBPART_POINT)), nullptr);
  // Cloning copies the parts along with the objects, so the cell is found in the clone as well.
  List *clone = VLM_CloneOBList(list);
  EXPECT_NE(VLM_PartInOBList(clone, a, &cell), nullptr);
  // Like a removed entry, a removed part passes to the caller, but it is freed as a plain node.
  TV_FreeNode(VLM_RemovePartFromOBList(list, a, &cell));
  EXPECT_EQ(VLM_PartInOBList(list, a, &cell), nullptr);
  VLM_FreeOBList(clone);
  VLM_FreeOBList(list);
}

TEST_F(Lists, TargetsComeFromIdsOrTheSelection) {
  const std::string A = idOf(a), B = idOf(b);
  selectAll();  // c was selected when drawn: the selection is c, a, b
  // One command line with its bounds, the targets expected in order, and the error, where 0 stands
  // for success. A bound of 0 sets no limit.
  struct Case {
    std::string line;
    uint32_t minimum, maximum;
    std::vector<Object *> expected;
    uint32_t error;
  };
  // A count larger than the ids that follow fails with 1010, as do an explicit count of 0 or -1
  // and a number of targets outside the bounds. An unknown id fails with 1009. An id of 0 is
  // skipped, a repeated id counts once, and ids keep the order of the line. OBJECTIDLIST without a
  // count falls back to the selection, as a line without ids does.
  const Case cases[] = {
      {"X OBJECTIDLIST 3 " + A + " " + B, 0, 0, {}, 1010},
      {"X OBJECTIDLIST 2 0 " + A, 0, 0, {a}, 0},
      {"X OBJECTIDLIST 2 " + B + " " + A, 0, 0, {b, a}, 0},
      {"X OBJECTIDLIST 2 " + A + " 777777", 0, 0, {}, 1009},
      {"X OBJECTIDLIST 2 " + A + " " + A, 0, 0, {a}, 0},
      {"X OBJECTIDLIST 1 " + A, 2, 0, {}, 1010},
      {"X OBJECTIDLIST 0", 0, 0, {}, 1010},
      {"X OBJECTIDLIST -1 " + A, 0, 0, {}, 1010},
      {"X OBJECTIDLIST", 0, 0, {c, a, b}, 0},
      {"X OBJECTID " + A, 2, 0, {}, 1010},
      {"X OBJECTID " + A, 1, 1, {a}, 0},
      {"X", 1, 1, {}, 1010},
      {"X", 0, 0, {c, a, b}, 0},
      {"X", 3, 3, {c, a, b}, 0},
  };
  for (const Case &t : cases) {
    EXPECT_EQ(targets(t.line, t.minimum, t.maximum), t.expected) << t.line;
    EXPECT_EQ(error(), t.error) << t.line;
  }
}

TEST_F(Lists, IdsOfAnotherDocumentAreNoTargets) {
  Document *other = VLM_TestCreateDocument(1, 0);
  ASSERT_NE(other, nullptr);
  Object *there = drawBox("1 1 2 2");
  ASSERT_NE(there, nullptr);
  // The box is drawn before the fixture's document is made current again, so its id is foreign to
  // the command. One foreign id fails the whole line, with the same error as an unknown id, and a
  // is not returned either.
  CurDocument = document;
  EXPECT_TRUE(targets("X OBJECTIDLIST 2 " + idOf(a) + " " + idOf(there)).empty());
  EXPECT_EQ(error(), 1009u);
}

TEST_F(Lists, ThePointOrCellNamedIsTheTargetsPart) {
  char **words = nullptr;
  const int32_t count = TV_CreateArg(vlmApp, ("X OBJECTID " + idOf(a) + " POINTINDEX 5").c_str(), &words);
  // The owner may be left out by passing null. POINTINDEX 5 arrives as a point part with value 5
  // on the entry of a.
  List *list = VLM_CloneModifiableSelection(nullptr, count, words, LOCKMODE_NONE, 0, 1, 1);
  TV_DestroyArg(vlmApp, count, words);
  ASSERT_NE(list, nullptr);
  const OBPart *part = VLM_FirstPart(VLM_FindObjectInOBList(list, a), OBPART_POINT);
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(part->value, 5);
  VLM_FreeOBList(list);
}

TEST_F(Lists, TheSelectionKeepsToOnePage) {
  EXPECT_EQ(selected(), std::vector<Object *>{c});
  // Drawing selects the new box alone, so c drops out of the selection.
  Object *other = drawBox("1 1 2 2 PAGE 2");
  EXPECT_EQ(selected(), std::vector<Object *>{other});
  VLM_AddObjectToSelection(a);
  EXPECT_EQ(selected(), std::vector<Object *>{a}) << "an object of another page empties the selection";
  VLM_AddObjectToSelection(b);
  EXPECT_EQ(selected(), (std::vector<Object *>{a, b}));
  VLM_RemoveObjectFromSelection(a);
  EXPECT_EQ(selected(), std::vector<Object *>{b});
  VLM_RemoveObjectFromSelection(a);
  EXPECT_EQ(selected(), std::vector<Object *>{b}) << "removing what is not there changes nothing";
}

TEST_F(Lists, SortingFollowsTheOrder) {
  // Created first, so it lies behind the other object. Both share the left edge 100, which leaves
  // the horizontal order to be settled by the tops, 500 here against 300.
  Object *left = VLM_NewObject(page1, sizeof(Object), 1, nullptr);
  Object *lower = VLM_NewObject(page1, sizeof(Object), 1, nullptr);
  left->displaybox = {100, 500, 200, 600};
  lower->displaybox = {100, 300, 150, 400};
  struct Case {
    int16_t order;
    std::vector<Object *> expected;
  };
  const Case cases[] = {
      {OBORDER_HORIZONTAL, {lower, left}},                                    // equal lefts: the smaller top first
      {OBORDER_VERTICAL, {lower, left}},     {OBORDER_DEPTH, {left, lower}},  // back to front
      {OBORDER_REVERSEDEPTH, {lower, left}}, {0, {lower, left}},              // other orders leave the list
  };
  for (const Case &t : cases) {
    List *list = VLM_CreateOBList();
    // Loaded against the depth order, so sorting back to front has to swap the two, while order 0
    // must return them just as they were added.
    VLM_AddObjectToOBList(list, lower);
    VLM_AddObjectToOBList(list, left);
    VLM_SortOBList(list, t.order);
    EXPECT_EQ(targetsOf(list), t.expected) << t.order;
    VLM_FreeOBList(list);
  }
  // Depth across parents goes by the parents; within each, back to front.
  Object *later = drawBox("1 1 2 2 PAGE 2");
  List *list = VLM_CreateOBList();
  for (Object *object : {c, later, a, b}) VLM_AddObjectToOBList(list, object);
  VLM_SortOBList(list, OBORDER_DEPTH);
  std::vector<Object *> sorted = targetsOf(list);
  // Objects of page 1 are picked out before comparing, so the test does not fix where the box of
  // page 2 lands among them.
  std::vector<Object *> onPage1;
  for (Object *object : sorted)
    if (object != later) onPage1.push_back(object);
  EXPECT_EQ(onPage1, (std::vector<Object *>{a, b, c}));
  VLM_FreeOBList(list);
}

// Shared between a test and the alert hook: the hook counts questions and records the button text,
// the test sets the answer. As used below, 0 refuses the command, 1 carries it out and keeps the
// lock, 2 carries it out and unlocks.
struct Asked {
  int32_t questions = 0;
  int32_t answer = 1;
  std::string buttons;
};

// Stands in for the user at the lock question. Null buttons become an empty text because a
// std::string must not be built from a null pointer.
int32_t answerLock(int32_t, const char *, const char *buttons, void *data) {
  auto *asked = static_cast<Asked *>(data);
  ++asked->questions;
  asked->buttons = buttons ? buttons : "";
  return asked->answer;
}

TEST_F(Lists, LockedTargetsAreAskedAbout) {
  Asked asked;
  // The hook gets the address of asked, so a later change of asked.answer applies from the next
  // question on.
  TV_TestSetAlertAnswer(answerLock, &asked);
  // Set directly on the flags. One locked object among the three selected is enough to bring up
  // the question.
  b->flags |= OBFLAG_LOCKED;
  selectAll();
  EXPECT_EQ(targets("X", 0, 0, LOCKMODE_NONE).size(), 3u);
  EXPECT_EQ(asked.questions, 0) << "a command that changes nothing does not ask";

  // Refusing gives up the whole command: no targets come back, not even the two unlocked ones.
  asked.answer = 0;
  EXPECT_TRUE(targets("X", 0, 0, LOCKMODE_CHANGE).empty());
  EXPECT_EQ(error(), 1011u);
  EXPECT_EQ(asked.buttons, talvenor::vlm::programText(STR_LOCKBUTTONS));
  asked.answer = 1;
  EXPECT_EQ(targets("X", 0, 0, LOCKMODE_DELETE).size(), 3u);
  EXPECT_EQ(asked.buttons, talvenor::vlm::programText(STR_LOCKBUTTONSDELETE));
  EXPECT_TRUE(b->flags & OBFLAG_LOCKED) << "changed anyway, still locked";

  // The count starts afresh so that the two commands inside the capture can be told apart from the
  // earlier ones.
  asked.questions = 0;
  ASSERT_EQ(run("BeginLockCapture"), 1);
  EXPECT_EQ(targets("X", 0, 0, LOCKMODE_CHANGE).size(), 3u);
  EXPECT_EQ(targets("X", 0, 0, LOCKMODE_CHANGE).size(), 3u);
  EXPECT_EQ(asked.questions, 1) << "under a lock capture the question is asked once";
  ASSERT_EQ(run("EndLockCapture"), 1);
  // The answer given inside the capture ends with it: this command asks again, which brings the
  // count to 2.
  asked.answer = 2;
  EXPECT_EQ(targets("X", 0, 0, LOCKMODE_CHANGE).size(), 3u);
  EXPECT_EQ(asked.questions, 2);
  EXPECT_FALSE(b->flags & OBFLAG_LOCKED) << "unlocked";
  // A lock capture needs a current document. The pointer is put back at once so that the fixture's
  // teardown finds it as before.
  CurDocument = nullptr;
  EXPECT_EQ(run("BeginLockCapture"), 0);
  CurDocument = document;
}

TEST_F(Lists, TheCommonRotationPointAndAngles) {
  a->centerx = b->centerx = 1000;
  a->centery = b->centery = 2000;
  List *list = VLM_CreateOBList();
  COORD point[2];
  // An empty list has no common point; the result is 0 and the point is still written, as zero.
  EXPECT_EQ(VLM_OBListRotatePoint(list, point), 0);
  EXPECT_EQ(point[0], 0);
  VLM_AddObjectToOBList(list, a);
  VLM_AddObjectToOBList(list, b);
  // The return value tells whether the point is fixed for all objects. With a fixed and b not, it
  // is 0 although both centres agree and that centre is reported.
  a->flags |= OBFLAG_FIXEDCENTER;
  EXPECT_EQ(VLM_OBListRotatePoint(list, point), 0) << "one of them follows its box";
  EXPECT_EQ(point[0], 1000);
  EXPECT_EQ(point[1], 2000);
  b->flags |= OBFLAG_FIXEDCENTER;
  EXPECT_EQ(VLM_OBListRotatePoint(list, point), 1);
  VLM_AddObjectToOBList(list, c);
  EXPECT_EQ(VLM_OBListRotatePoint(list, point), 0);
  // The boxes of a, b and c together span 1 to 4 both ways, so the middle is 2.5, or 4572000 in
  // coordinates. The differing centre of c outweighs the fixed ones.
  EXPECT_EQ(point[0], 1828800 * 5 / 2) << "the middle of the boxes";
  EXPECT_EQ(point[1], 1828800 * 5 / 2);

  a->angle1 = 10000, a->angle2 = 30000;
  b->angle1 = 10000, b->angle2 = 30000;
  c->angle1 = 40000, c->angle2 = 30000;
  // The start value 9 matches none of the expected answers, so an output left unwritten would
  // show. A value on which the objects differ is reported as -1.
  int32_t rotation = 9, slant = 9, twist = 9;
  VLM_OBListRotation(list, &rotation, &slant, &twist);
  EXPECT_EQ(rotation, -1);
  EXPECT_EQ(slant, -1);
  EXPECT_EQ(twist, -1);
  talvenor::vlm::freeEntry(VLM_RemoveObjectFromOBList(list, c));
  // Without c the other two agree, and their angles 10000 and 30000 give rotation 10000, slant 0
  // and twist 20000, the difference of the two.
  VLM_OBListRotation(list, &rotation, &slant, &twist);
  EXPECT_EQ(rotation, 10000);
  EXPECT_EQ(slant, 0);
  EXPECT_EQ(twist, 20000);
  VLM_FreeOBList(list);
}

// ------------------------------------------------------------------- links

class Links : public ObjectTest {
 protected:
  void SetUp() override {
    ObjectTest::SetUp();
    // The loop variable is a reference to the pointer, so the new boxes are stored in the array
    // itself. Each goes in front of the last, which makes the array order the page order.
    for (Object *&object : five) object = VLM_NewObject(page1, sizeof(Box), 1, nullptr);
  }
  std::vector<Object *> onPage() const { return objectsOf(page1->objects); }
  std::vector<Object *> all() const { return std::vector<Object *>(std::begin(five), std::end(five)); }
  UndoCapture *begin() { return VLM_BeginUndoCapture(document, "links"); }

  Object *five[5] = {};
  // A capture in which no record can be made.
  UndoCapture full{};
};

TEST_F(Links, AnUndoneRemovalReturnsToItsPlace) {
  // Covers the middle, the head and the tail, since an object at either end lacks a neighbour on
  // one side. Each round ends with an undo, so the next finds all five in place.
  for (int removed : {2, 0, 4}) {
    UndoCapture *capture = begin();
    ASSERT_EQ(VLM_RemoveObject(five[removed], capture), 1);
    VLM_EndUndoCapture(capture);
    std::vector<Object *> without = all();
    without.erase(without.begin() + removed);
    EXPECT_EQ(onPage(), without) << removed;
    ASSERT_EQ(run("Undo"), 1);
    EXPECT_EQ(onPage(), all()) << removed;
    ASSERT_EQ(run("Redo"), 1);
    EXPECT_EQ(onPage(), without) << removed;
    ASSERT_EQ(run("Undo"), 1);
  }
}

TEST_F(Links, AnUndoneInsertionLeavesAndARedoneOneComesBack) {
  // Unlike VLM_NewObject this gives the object no parent; it joins the page through
  // VLM_AddOBAfter. Placed after index 1 it lands at index 2.
  Object *object = VLM_CreateObject(sizeof(Box), nullptr);
  UndoCapture *capture = begin();
  ASSERT_EQ(VLM_AddOBAfter(page1, five[1], object, capture), 1);
  VLM_EndUndoCapture(capture);
  EXPECT_EQ(object->node.parent, page1);
  EXPECT_EQ(onPage()[2], object);
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(onPage(), all());
  ASSERT_EQ(run("Redo"), 1);
  EXPECT_EQ(onPage()[2], object);

  EXPECT_EQ(VLM_AddOBHead(five[0], object, nullptr), 0) << "a box holds no objects";
  EXPECT_EQ(VLM_GetChildOB(five[0]), nullptr);
  EXPECT_EQ(VLM_GetChildOB(page1), five[0]);
  EXPECT_EQ(VLM_GetChildPG(&document->le), page1);
  EXPECT_EQ(VLM_GetChildPG(page1), nullptr);
}

TEST_F(Links, NoChangeWithoutItsRecord) {
  // A capture that cannot take the record makes each of these calls fail before anything changes,
  // since a change without a record could not be undone.
  EXPECT_EQ(VLM_RemoveObject(five[2], &full), 0);
  EXPECT_EQ(VLM_RemoveOBHead(page1, &full), nullptr);
  EXPECT_EQ(VLM_SetOBFlags(five[1], OBFLAG_LOCKED, &full), 0);
  EXPECT_EQ(onPage(), all());
  EXPECT_EQ(five[1]->flags & OBFLAG_LOCKED, 0u);

  // Undoing a flags change whose inverse cannot be recorded still
  // restores the flags.
  UndoCapture *capture = begin();
  ASSERT_EQ(VLM_SetOBFlags(five[1], OBFLAG_LOCKED, capture), 1);
  EXPECT_EQ(VLM_DoUndo(capture, &full), 1);
  // The lock is gone and the stale bounds flag is what remains set.
  EXPECT_EQ(five[1]->flags, OBFLAG_STALEBOUNDS);

  capture = begin();
  EXPECT_EQ(VLM_RemoveOBHead(page1, capture), five[0]);
  VLM_EndUndoCapture(capture);
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(onPage(), all()) << "the backmost comes back at the head";
}

TEST_F(Links, NodeListsUndoByPosition) {
  List *list = TV_CreateList(vlmApp, TAG_END);
  std::vector<TreeNode *> nodes;
  UndoCapture *capture = begin();
  for (int i = 0; i < 3; ++i) {
    nodes.push_back(static_cast<TreeNode *>(TV_CreateNode(vlmApp, sizeof(TreeNode), TAG_END)));
    ASSERT_EQ(VLM_AddHNodeTail(page1, list, nodes.back(), capture), 1);
  }
  EXPECT_EQ(nodes[2]->parent, page1);
  // Undoing writes the inverse steps into a second capture. Playing that one back is the redo, and
  // it can fill a third in turn.
  UndoCapture *redo = VLM_BeginRedoCapture(document, "again");
  EXPECT_EQ(VLM_DoUndo(capture, redo), 1);
  EXPECT_TRUE(TV_IsListEmpty(list)) << "three tails undone in reverse";
  UndoCapture *undo = begin();
  EXPECT_EQ(VLM_DoUndo(redo, undo), 1);
  std::vector<void *> refilled;
  for (void *node = TV_FirstNode(list); node; node = TV_NextNode(node)) refilled.push_back(node);
  // The nodes return in their first order, the same nodes and not copies.
  EXPECT_EQ(refilled, (std::vector<void *>{nodes[0], nodes[1], nodes[2]}));

  // Removes the head, the case with no node before it to mark the place.
  UndoCapture *removal = begin();
  EXPECT_EQ(VLM_RemoveHNode(list, nodes[0], removal), 1);
  redo = VLM_BeginRedoCapture(document, "again");
  VLM_DoUndo(removal, redo);
  EXPECT_EQ(TV_FirstNode(list), nodes[0]) << "the first node is back at the head";
  // With null as the second capture the step is carried out and no inverse is kept. The list now
  // holds nodes 1 and 2.
  VLM_DoUndo(redo, nullptr);
  EXPECT_EQ(TV_FirstNode(list), nodes[1]) << "redone, it is removed again";

  EXPECT_EQ(VLM_AddHNodeHead(page1, list, nodes[0], &full), 0) << "no change without its record";
  EXPECT_EQ(VLM_RemoveHNodeTail(list, &full), nullptr);
  EXPECT_EQ(TV_FirstNode(list), nodes[1]);
  // The free node goes in before nodes[2], making the order 1, 0, 2. Success is answered with the
  // parent.
  EXPECT_EQ(VLM_AddHNodeBefore(page1, list, nodes[2], nodes[0], nullptr), page1);
  EXPECT_EQ(TV_NextNode(nodes[0]), nodes[2]);
  VLM_FreeUndo(undo);
  TV_FreeList(list);
}

// ---------------------------------------------------- boxes and parents

TEST_F(Links, BoxesGrowAndClampsHold) {
  CBBox box;
  VLM_ClearCBBox(&box);
  CBBox empty = box;
  // A cleared box is inverted, so the first point sets all four edges, here to 5 and 7.
  VLM_AddCPointCBBox(&box, 5, 7);
  EXPECT_EQ(box.left, 5);
  EXPECT_EQ(box.bottom, 7);
  VLM_AddCBBoxCBBox(&box, &empty);
  EXPECT_EQ(box.right, 5) << "an empty box adds nothing";
  const CBBox other{10, -3, 20, 4};
  // The union of {5, 7, 5, 7} and {10, -3, 20, 4} is {5, -3, 20, 7}. Intersecting it with the
  // second box below gives that box back.
  VLM_AddCBBoxCBBox(&box, &other);
  EXPECT_EQ(box.top, -3);
  EXPECT_EQ(box.right, 20);
  VLM_AndCBBoxCBBox(&box, &other);
  EXPECT_EQ(box.left, 10);
  EXPECT_EQ(box.bottom, 4);
  CBBox lbox;
  VLM_ClearLBBox(&lbox);
  // The right edge starts at the smallest value, so whatever is added moves it.
  EXPECT_EQ(lbox.right, INT32_MIN);

  // The lower limit mirrors the upper one, so even -32768, which fits 16 bits, is pulled to
  // -32767.
  EXPECT_EQ(BOUND_EMS(-40000), -32767);
  EXPECT_EQ(BOUND_EMS(-32768), -32767);
  EXPECT_EQ(BOUND_UEMS(70000), 65535);
  // The INC variants do not go down to zero: 12 becomes 100 here, and 0 becomes 1 or 6350 below.
  EXPECT_EQ(BOUND_UEMS_INC(12), 100);
  EXPECT_EQ(BOUND_SLUINT16(-5), 0);
  EXPECT_EQ(BOUND_SLUINT16_INC(0), 1);
  EXPECT_EQ(BOUND_VSCALE(50000), 30000);
  EXPECT_EQ(BOUND_VSCALE(3), 10);
  EXPECT_EQ(BOUND_UCOORD(-1), 0);
  EXPECT_EQ(BOUND_UCOORD_INC(0), 6350);
}

TEST_F(Links, WalksFindTheDocumentLayoutElementAndPages) {
  Page *page3 = VLM_FindPage(&document->le, 3);
  auto *spread = static_cast<Spread *>(page2->node.parent);
  ASSERT_EQ(spread->node.nodetype, NODETYPE_SPREAD);
  Object *onSpread = VLM_NewObject(spread, sizeof(Box), 1, nullptr);
  // The centre is 20 to the right of page 3's left edge. The parent is the spread itself, so the
  // page has to be found from the position.
  onSpread->displaybox = {page3->rect.left + 10, 10, page3->rect.left + 30, 30};
  EXPECT_EQ(VLM_TrueParentPG(onSpread), page3) << "its centre lies on the right page";
  onSpread->displaybox = {-100, -100, -50, -50};
  EXPECT_EQ(VLM_TrueParentPG(onSpread), page2) << "off both pages: the first";
  Object *onPage2 = VLM_NewObject(page2, sizeof(Box), 1, nullptr);
  EXPECT_EQ(VLM_TopParentPG(onPage2), spread) << "a page of a spread gives the spread";
  EXPECT_EQ(VLM_ParentPG(onPage2), page2);
  EXPECT_EQ(VLM_ParentLE(onPage2), &document->le);
  EXPECT_EQ(VLM_ParentDOC(onPage2), document);
  EXPECT_EQ(VLM_ParentDOC(nullptr), nullptr);

  auto *masterpage = static_cast<MasterPage *>(TV_FirstNode(document->le.masterpages));
  auto *mpg = static_cast<MPG *>(TV_FirstNode(masterpage->mpgs));
  Object *master = VLM_NewObject(mpg, sizeof(Box), 1, nullptr);
  EXPECT_EQ(VLM_TopParentPG(master), mpg);
  Object *loose = VLM_NewObject(&document->le, sizeof(Box), 1, nullptr);
  EXPECT_EQ(VLM_TopParentPG(loose), &document->le) << "pasteboard objects belong to their layout element";
  // A pasteboard object counts as being on the spread shown although page 1 is not its parent,
  // while an object of page 2 counts with its own spread only.
  EXPECT_EQ(VLM_ObjectOnSpread(page1, loose), 1);
  EXPECT_EQ(VLM_ObjectOnSpread(page1, onPage2), 0);
  EXPECT_EQ(VLM_ObjectOnSpread(spread, onPage2), 1);

  EXPECT_EQ(CurrentTopPGHandle(onPage2), nullptr) << "no window";
  DWindow *window = VLM_TestOpenDWindow(document, 800, 600, 1000);
  ASSERT_NE(window, nullptr);
  // The answer comes from the open window, so the same object that gave null before now gives the
  // window's top page.
  EXPECT_EQ(CurrentTopPGHandle(onPage2), window->toppage);
  VLM_TestCloseDWindow(window);
}

}  // namespace
