// The point and cell commands on objects of the logging kind, whose
// part-selection event steps the point and cell indices of its entry:
// which targets each command hands to the kind and with what, its undo
// step, the selection it leaves, its bad input and a step that fails after
// the kind changed something.
#include <algorithm>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "TalvenorOS_testing.h"
#include "common/common.h"
#include "common/global.h"
#include "objects/objects.h"
#include "tests/object_fixture.h"

namespace {

// The plug-in reads the program's entries and parts by this layout.
static_assert(sizeof(ObjectLogListEntry) == sizeof(OBEntry));
// Equal sizes would still pass if two fields had traded places, so the offsets of the fields read
// across the plug-in boundary are compared as well. A mismatch stops the build instead of showing
// up as wrong indices at run time.
static_assert(offsetof(ObjectLogListEntry, object) == offsetof(OBEntry, object));
static_assert(offsetof(ObjectLogListEntry, parts) == offsetof(OBEntry, parts));
static_assert(sizeof(ObjectLogPart) == sizeof(OBPart));
static_assert(offsetof(ObjectLogPart, kind) == offsetof(OBPart, kind));
static_assert(offsetof(ObjectLogPart, cell) == offsetof(OBPart, cell));
static_assert(offsetof(ObjectLogPart, value) == offsetof(OBPart, value));
static_assert(OBJECTLOG_TAG_ENTRY == OBJTAG_Data && OBJECTLOG_TAG_MODE == OBJTAG_Mode);

// The first three carry the address of a coordinate pair, or 0 to remove a control point. The join
// tag carries a plain number, 0 for a corner and 1 for a smooth join, and so must stay out of
// kPointTags.
constexpr uint32_t kTagAnchor = 0x800001A1, kTagBefore = 0x800001A2, kTagAfter = 0x800001A3, kTagJoin = 0x800001A4;

using Point = std::pair<COORD, COORD>;
using Parts = std::vector<std::pair<uint16_t, intptr_t>>;  // {kind, point index or cell across * 100 + down}

// Flattens the part list of a selection entry into values that can be compared, in list order. A
// null entry gives an empty result, just as an entry without parts does, so a test that must tell
// the two apart has to look for the entry itself.
Parts partsOf(const OBEntry *entry) {
  Parts parts;
  for (void *node = TV_FirstNode(entry ? entry->parts : nullptr); node; node = TV_NextNode(node)) {
    const auto &part = *static_cast<OBPart *>(node);
    // Cell {1, 2} becomes 102 and cell {2, 1} becomes 201. The packing stays unambiguous only
    // while the second index is below 100.
    parts.emplace_back(part.kind, part.kind == OBPART_CELL ? part.cell[0] * 100 + part.cell[1] : part.value);
  }
  return parts;
}

// What the kind saw with one event, read while the event ran.
struct Seen {
  uint32_t event = 0;
  // Holds the raw data of each tag. Where that is an address it may be compared or tested for 0
  // later, but not followed, because what it points to need only last as long as the event; points
  // and parts are copied out for that reason.
  std::map<uint32_t, uintptr_t> tags;
  std::map<uint32_t, Point> points;  // the pair behind each point tag that was not 0
  Parts parts;                       // of the entry handed over
};

// The data of these tags is followed as the address of two COORDs whenever it is not 0. A tag with
// a plain number added here would make watch read from a bogus address.
constexpr uint32_t kPointTags[] = {OBJTAG_Point, kTagAnchor, kTagBefore, kTagAfter};

// Runs the commands against two logging objects on one page and records what the kind is sent. The
// log's hook calls watch, which appends a Seen to the fixture and then gives onEvent its turn; the
// tests read the record back through pointEvents. Clear seen before the command under test, since
// preparing a selection can send events too.
class PointCommands : public ObjectTest {
 protected:
  // The hook is in place before the objects are made, so events sent while they are created can
  // already be in seen when a test begins. A failed assertion here keeps the test body from
  // running with a null object.
  void SetUp() override {
    ObjectTest::SetUp();
    startWithLog();
    log.hook = &PointCommands::watch;
    log.hookdata = this;
    object = logged(page1);
    other = logged(page1, {400, 500, 600, 700});
    ASSERT_NE(object, nullptr);
    ASSERT_NE(other, nullptr);
  }

  // A test that stopped halfway may have left allocations failing, so they are restored before
  // anything else is torn down. The hook goes before the base class cleans up, so later events no
  // longer reach this fixture.
  void TearDown() override {
    OS_TestFailAllocationsAfter(-1);
    log.hook = nullptr;
    ObjectTest::TearDown();
  }

  // Static because the hook is a plain function pointer; the fixture comes back through the data
  // argument set in SetUp.
  static void watch(uint32_t event, const TagItem *tags, void *data) {
    auto &test = *static_cast<PointCommands *>(data);
    Seen seen;
    seen.event = event;
    const TagItem *cursor = tags;
    while (const TagItem *item = TV_NextTagItem(&cursor)) seen.tags[item->ti_Tag] = item->ti_Data;
    // A tag sent with data 0 appears in tags but not in points, so points.at on it throws. Tests
    // for a removed control point therefore look at tags.
    for (uint32_t tag : kPointTags)
      if (seen.tags.count(tag) && seen.tags[tag]) {
        const auto *xy = reinterpret_cast<const COORD *>(seen.tags[tag]);
        seen.points[tag] = {xy[0], xy[1]};
      }
    // Relies on the numeric order of the event constants. The create event lies inside the range
    // but its data is not read as an entry, so its parts stay empty. A missing data tag reads as 0
    // and gives no parts either.
    if (event >= OBJEVENT_SELECTPART && event <= OBJEVENT_SPLITPOINT && event != OBJEVENT_CREATEPOINT)
      seen.parts = partsOf(reinterpret_cast<const OBEntry *>(seen.tags[OBJTAG_Data]));
    // Recorded before onEvent runs, so whatever that callback does, such as taking the object out
    // of the selection, cannot alter what was seen.
    test.seen.push_back(seen);
    if (test.onEvent) test.onEvent(event, tags);
  }

  // The events of the point commands the kind saw (the command's frame
  // sends others, which are left out).
  std::vector<Seen> pointEvents() const {
    std::vector<Seen> events;
    for (const Seen &s : seen)
      if (s.event >= OBJEVENT_SELECTPART && s.event <= OBJEVENT_SPLITPOINT) events.push_back(s);
    return events;
  }

  // Runs a line after the object's point 2 was made its only selected part.
  int32_t runOnPoint(const std::string &line) {
    EXPECT_EQ(run("SelectPoint OBJECTID " + idOf(object) + " POINTINDEX 2"), 1);
    // The preparation's own undo steps, events and refresh flags are wiped here, so the values a
    // test reads afterwards come from the line alone. The selection of point 2 is what remains.
    VLM_ClearUndo(document);
    seen.clear();
    RefreshFlags = 0;
    return run(line);
  }

  // The line with %id replaced by the object's id.
  std::string withId(std::string line) const {
    // Only the first %id is replaced, and a line without one comes back unchanged.
    if (const size_t at = line.find("%id"); at != std::string::npos) line.replace(at, 3, idOf(object));
    return line;
  }

  // Empty both when the object is not selected and when it is selected without parts.
  Parts selectedParts(Object *o) const { return partsOf(VLM_FindObjectInOBList(document->selection, o)); }
  std::string lastStep() { return run("GetUndo") ? resultText() : "<none>"; }

  Object *object = nullptr;
  Object *other = nullptr;
  std::vector<Seen> seen;
  // Runs inside the event, after it was recorded, and may change the selection or make memory
  // fail. Tests that send further commands set it back to null first, so the callback does not act
  // on those as well.
  std::function<void(uint32_t, const TagItem *)> onEvent;
};

// ------------------------------------------------------- changing points

TEST_F(PointCommands, EachChangingCommandHandsTheEntryToTheKindInOneNamedStep) {
  struct Case {
    const char *line;
    uint32_t event;
    const char *step;
    uint32_t refresh;
    bool pageChanged;
    bool placed;  // re-homed by the command, which sends the kind more events
  };
  const Case cases[] = {
      {"CreatePoint NEAR 1 2", OBJEVENT_CREATEPOINT, "Create Point", 0x20A23, true, true},
      {"EditPoint SMOOTHJOIN", OBJEVENT_EDITPOINT, "Edit Point", 0x20A22, true, true},
      {"DeletePoint", OBJEVENT_DELETEPOINT, "Delete Point", 0x20A23, false, false},
      {"MovePoint", OBJEVENT_NUDGEPOINT, "Move", 0x20A22, true, true},
      {"NudgePoint LEFT", OBJEVENT_NUDGEPOINT, "Move", 0x20A22, true, true},
      {"SplitPoint", OBJEVENT_SPLITPOINT, "Split Point", 0, true, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    // Cleared for each case, since a mark left by an earlier command would satisfy the check
    // below.
    document->le.status &= ~NODE_CHANGED;
    ASSERT_EQ(runOnPoint(c.line), 1);
    const std::vector<Seen> events = pointEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].event, c.event);
    // This is the capture to which the kind can add its own undo record while the event runs, as
    // the failure tests further down do.
    EXPECT_NE(events[0].tags.at(OBJTAG_Capture), 0u) << "recorded in the step";
    if (c.event != OBJEVENT_CREATEPOINT) {
      EXPECT_EQ(events[0].parts, (Parts{{OBPART_POINT, 2}}));
    }
    EXPECT_EQ(document->undocount, 1);
    EXPECT_EQ(lastStep(), c.step);
    // The step itself asks for the menus (its name is in the Edit menu).
    EXPECT_EQ(RefreshFlags & ~REFRESH_MENUS, c.refresh & ~REFRESH_MENUS);
    if (c.pageChanged) {
      EXPECT_NE(document->le.status & NODE_CHANGED, 0u) << "its page marked changed";
    }
    // pointEvents has already shown exactly one point event, so a total of one means nothing else
    // reached the kind, and a larger total means the command sent events of other sorts.
    if (c.placed) {
      EXPECT_GT(seen.size(), 1u);
    } else {
      EXPECT_EQ(seen.size(), 1u) << "nothing damaged, moved or re-homed by the command itself";
    }
    EXPECT_EQ(selectedParts(object), (Parts{{OBPART_POINT, 2}})) << "the selection stays";
  }
}

// A selected object without a selected point is not an error. Moving, nudging, splitting and
// deleting skip it without an event, yet still answer 1 and leave a named step; creating and
// editing send their event regardless.
TEST_F(PointCommands, OnlyCreateAndEditReachTargetsWithoutASelectedPoint) {
  struct Case {
    const char *line;
    uint32_t event;  // 0: none sent
    const char *step;
  };
  const Case cases[] = {
      {"CreatePoint NEAR 1 1", OBJEVENT_CREATEPOINT, "Create Point"},
      {"EditPoint ANCHOR 1 1", OBJEVENT_EDITPOINT, "Edit Point"},
      {"MovePoint", 0, "Move"},
      {"NudgePoint RIGHT", 0, "Move"},
      {"SplitPoint", 0, "Split Point"},
      {"DeletePoint", 0, "Delete Point"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    // Selects the object as a whole, so its entry holds no point.
    VLM_SelectObject(object);
    VLM_ClearUndo(document);
    seen.clear();
    ASSERT_EQ(run(c.line), 1);
    const std::vector<Seen> events = pointEvents();
    if (c.event) {
      ASSERT_EQ(events.size(), 1u);
      EXPECT_EQ(events[0].event, c.event);
    } else {
      EXPECT_TRUE(events.empty()) << "passed over";
    }
    EXPECT_EQ(document->undocount, 1) << "a step all the same";
    EXPECT_EQ(lastStep(), c.step);
  }
}

// The main distance goes along the named axis and the minor one along the other: RIGHT with a
// minor of 1000 gives {228600, 1000}. LEFT UP puts both on each axis, -228600 - 1000 = -229600. An
// unknown word still sends the event, with a zero offset.
TEST_F(PointCommands, MovesAndNudgesHandTheirOffsetToTheKind) {
  struct Case {
    const char *line;
    COORD minor;  // the minor distance of both nudge pairs
    Point offset;
  };
  const Case cases[] = {
      {"MovePoint", 0, {457200, 457200}},
      {"MovePoint OFFSET 1 2", 0, {kInch, 2 * kInch}},
      {"MovePoint OFFSET 1", 0, {457200, 457200}},  // one value: the preference
      {"NudgePoint LEFT UP", 0, {-228600, -228600}},
      {"NudgePoint LEFT UP", 1000, {-229600, -229600}},
      {"NudgePoint RIGHT", 1000, {228600, 1000}},
      {"NudgePoint DOWN", 1000, {1000, 228600}},
      {"NudgePoint TAP RIGHT DOWN", 0, {22860, 22860}},
      {"NudgePoint LEFT RIGHT", 0, {-228600, 0}},      // the first of a pair wins
      {"NudgePoint SCALE 200 LEFT", 0, {-228600, 0}},  // no view scale
      {"NudgePoint LEFT FRAMEONLY", 0, {-228600, 0}},  // no frame or content mode
      {"NudgePoint SIDEWAYS", 0, {0, 0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line + std::string(" minor ") + std::to_string(c.minor));
    // Both pairs get the same minor distance, so the expected offset does not depend on which of
    // them a command uses.
    gd->nudgeminor = gd->nudgealternateminor = c.minor;
    ASSERT_EQ(runOnPoint(c.line), 1);
    const std::vector<Seen> events = pointEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].points.at(OBJTAG_Point), c.offset);
    // The tag must be absent altogether; being sent with 0 would fail too.
    EXPECT_EQ(events[0].tags.count(OBJTAG_Mode), 0u);
  }
}

TEST_F(PointCommands, CreatePointHandsTheNearPointAndEditPointOnlyWhatIsGiven) {
  ASSERT_EQ(runOnPoint("CreatePoint NEAR 1 2"), 1);
  ASSERT_EQ(pointEvents().size(), 1u);
  EXPECT_EQ(pointEvents()[0].points.at(OBJTAG_Point), Point(kInch, 2 * kInch));

  struct Case {
    const char *words;
    std::map<uint32_t, std::optional<Point>> given;  // nullopt: the tag is 0
    // An empty optional means the join tag is not sent at all, which differs from 0, the value for
    // a corner join.
    std::optional<uintptr_t> join;
  };
  const Case cases[] = {
      {"", {}, std::nullopt},
      {"ANCHOR 1 2", {{kTagAnchor, Point(kInch, 2 * kInch)}}, std::nullopt},
      {"ANCHOR 1", {}, std::nullopt},
      {"CONTROLBEFORE REMOVE", {{kTagBefore, std::nullopt}}, std::nullopt},
      {"CONTROLBEFORE 1", {}, std::nullopt},  // one value: ignored
      {"CONTROLBEFORE remove CONTROLAFTER 2 1",
       {{kTagBefore, std::nullopt}, {kTagAfter, Point(2 * kInch, kInch)}},
       std::nullopt},
      {"CONTROLAFTER REMOVE CORNERJOIN", {{kTagAfter, std::nullopt}}, 0},
      {"CORNERJOIN SMOOTHJOIN", {}, 1},  // SMOOTHJOIN is tested first
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.words);
    ASSERT_EQ(runOnPoint(std::string("EditPoint ") + c.words), 1);
    const std::vector<Seen> events = pointEvents();
    ASSERT_EQ(events.size(), 1u);
    const Seen &edit = events[0];
    EXPECT_EQ(edit.parts, (Parts{{OBPART_POINT, 2}}));
    // Each tag has three outcomes: not sent when its word is missing or incomplete, sent as 0 for
    // REMOVE, or sent with the address of a pair. Confusing the first two would remove control
    // points nobody asked to remove.
    for (uint32_t tag : {kTagAnchor, kTagBefore, kTagAfter}) {
      SCOPED_TRACE(tag);
      const auto expected = c.given.find(tag);
      if (expected == c.given.end()) {
        EXPECT_EQ(edit.tags.count(tag), 0u);
      } else if (!expected->second) {
        EXPECT_EQ(edit.tags.at(tag), 0u) << "removes the control point";
      } else {
        EXPECT_EQ(edit.points.at(tag), *expected->second);
      }
    }
    // Tests whether a value is present, not what it is: CORNERJOIN expects 0 and must still take
    // the first branch.
    if (c.join)
      EXPECT_EQ(edit.tags.at(kTagJoin), *c.join);
    else
      EXPECT_EQ(edit.tags.count(kTagJoin), 0u);
  }
}

TEST_F(PointCommands, EveryTargetIsHandledWithItsOwnEntry) {
  VLM_RefreshSelectionHandles(document);
  VLM_ClearSelection(document);
  const OBPart two{OBPART_POINT, {0, 0}, 2}, five{OBPART_POINT, {0, 0}, 5};
  // Point 5 is added to the second object before point 2, so the check below also shows that parts
  // reach the kind in the order they were selected, not sorted by index.
  VLM_AddPartToSelection(object, &two);
  VLM_AddPartToSelection(other, &five);
  VLM_AddPartToSelection(other, &two);
  seen.clear();
  ASSERT_EQ(run("EditPoint ANCHOR 0 0"), 1);
  const std::vector<Seen> events = pointEvents();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].parts, (Parts{{OBPART_POINT, 2}}));
  EXPECT_EQ(events[1].parts, (Parts{{OBPART_POINT, 5}, {OBPART_POINT, 2}}));
  // Equal addresses mean both targets were handed the same capture, so a single undo covers them.
  EXPECT_EQ(events[0].tags.at(OBJTAG_Capture), events[1].tags.at(OBJTAG_Capture)) << "one step";
}

// ------------------------------------------------------- selecting parts

TEST_F(PointCommands, SelectPointLeavesTheNamedOrSteppedPointsSelected) {
  const OBPart one{OBPART_POINT, {0, 0}, 1}, four{OBPART_POINT, {0, 0}, 4};
  struct Case {
    const char *line;  // the object's points 1 and 4 and the other object selected before
    bool otherStays;
    Parts parts;
    uintptr_t mode;  // of the stepping event; 0: only the naming one
  };
  const Case cases[] = {
      {"SelectPoint OBJECTID %id POINTINDEX 3", false, {{OBPART_POINT, 3}}, 0},
      {"SelectPoint OBJECTID %id", false, {}, 0},
      {"SelectPoint NEXT", true, {{OBPART_POINT, 2}, {OBPART_POINT, 5}}, 2},
      {"SelectPoint PREVIOUS", true, {{OBPART_POINT, 0}, {OBPART_POINT, 3}}, 1},
      {"SelectPoint PREVIOUS NEXT", true, {{OBPART_POINT, 2}, {OBPART_POINT, 5}}, 2},  // NEXT is tested first
      {"SelectPoint", true, {{OBPART_POINT, 1}, {OBPART_POINT, 4}}, 0},
  };
  for (const Case &c : cases) {
    const std::string line = withId(c.line);
    SCOPED_TRACE(line);
    // The expected parts hold only if this drops what the previous case left selected on the
    // object.
    VLM_SelectObject(other);
    VLM_AddPartToSelection(object, &one);
    VLM_AddPartToSelection(object, &four);
    VLM_ClearUndo(document);
    seen.clear();
    RefreshFlags = 0;
    ASSERT_EQ(run(line), 1);
    EXPECT_EQ(selectedParts(object), c.parts);
    EXPECT_EQ(VLM_FindObjectInOBList(document->selection, other) != nullptr, c.otherStays);
    EXPECT_EQ(document->undocount, 0) << "no undo step";
    EXPECT_NE(RefreshFlags & REFRESH_EDITPALETTE, 0u);
    // A command may send naming events with mode 0 besides the stepping one, so the expected mode
    // is searched for among all of them. The at call also requires each of these events to carry a
    // mode tag.
    std::vector<uintptr_t> modes;
    for (const Seen &s : pointEvents()) modes.push_back(s.tags.at(OBJTAG_Mode));
    if (c.mode)
      EXPECT_NE(std::find(modes.begin(), modes.end(), c.mode), modes.end());
    else
      for (uintptr_t mode : modes) EXPECT_EQ(mode, 0u) << "no step";
  }
}

// From cell {1, 1}, packed as 101, RIGHT leads to {2, 1} or 201, LEFT to {0, 1} or 1, UP to {1, 0}
// or 100 and DOWN to {1, 2} or 102. Point 7 is there to show that stepping cells leaves selected
// points alone.
TEST_F(PointCommands, SelectCellStepsTheCellsAndExtendKeepsTheOldOnes) {
  struct Case {
    const char *words;
    Parts parts;  // the object's parts afterwards; cell {1, 1} and point 7 selected before
    bool otherStays;
  };
  const Case cases[] = {
      {"RIGHT EXTEND", {{OBPART_POINT, 7}, {OBPART_CELL, 101}, {OBPART_CELL, 201}}, true},
      {"RIGHT", {{OBPART_POINT, 7}, {OBPART_CELL, 201}}, true},
      {"LEFT", {{OBPART_POINT, 7}, {OBPART_CELL, 1}}, true},
      {"UP", {{OBPART_POINT, 7}, {OBPART_CELL, 100}}, true},
      {"DOWN", {{OBPART_POINT, 7}, {OBPART_CELL, 102}}, true},
      {"NEXT", {{OBPART_POINT, 7}, {OBPART_CELL, 201}}, true},
      {"RIGHT PREVIOUS", {{OBPART_POINT, 7}, {OBPART_CELL, 1}}, true},  // PREVIOUS is tested before RIGHT
      {"DIAGONAL", {{OBPART_POINT, 7}, {OBPART_CELL, 101}}, true},
      // A target named by its id has only the cell CELLINDEX gives it; the
      // other object was selected and is no target.
      {"OBJECTID %id CELLINDEX 1 1 DOWN", {{OBPART_POINT, 7}, {OBPART_CELL, 102}}, false},
      {"OBJECTID %id CELLINDEX 1 1 DOWN EXTEND", {{OBPART_POINT, 7}, {OBPART_CELL, 101}, {OBPART_CELL, 102}}, true},
      {"OBJECTID %id RIGHT", {{OBPART_POINT, 7}}, false},
  };
  const OBPart cell{OBPART_CELL, {1, 1}, 0}, point{OBPART_POINT, {0, 0}, 7};
  for (const Case &c : cases) {
    const std::string line = withId(std::string("SelectCell ") + c.words);
    SCOPED_TRACE(line);
    VLM_SelectObject(other);
    VLM_AddPartToSelection(object, &cell);
    VLM_AddPartToSelection(object, &point);
    VLM_ClearUndo(document);
    ASSERT_EQ(run(line), 1);
    Parts parts = selectedParts(object);
    // The order within the list is not under test here. The expected lists are written in sorted
    // order, the point first and then the cells by packed number, and a new case must follow that.
    std::sort(parts.begin(), parts.end());
    EXPECT_EQ(parts, c.parts);
    EXPECT_EQ(VLM_FindObjectInOBList(document->selection, other) != nullptr, c.otherStays);
    EXPECT_EQ(document->undocount, 0);
  }
}

// ------------------------------------------------------------- bad input

TEST_F(PointCommands, BadInputChangesNothing) {
  struct Case {
    const char *line;
    bool selected;  // the object with point 2 stays selected first
    uint32_t error;
  };
  // A single coordinate after NEAR is an error, whereas EditPoint ignores an incomplete ANCHOR.
  // The two ways of naming objects also fail differently: a bad OBJECTID reports ERR_NOOBJECT, the
  // bad OBJECTIDLIST ERR_NOSELECTION.
  const Case cases[] = {
      {"CreatePoint", true, ERR_INVALIDPARAMETER},
      {"CreatePoint NEAR 1", true, ERR_INVALIDPARAMETER},
      {"MovePoint", false, ERR_NOSELECTION},
      {"SelectPoint NEXT", false, ERR_NOSELECTION},
      {"SelectCell RIGHT", false, ERR_NOSELECTION},
      {"DeletePoint OBJECTID 999999", true, ERR_NOOBJECT},
      {"SplitPoint OBJECTIDLIST 2 999999", true, ERR_NOSELECTION},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    // Selected anew for each case, because the cases that need an empty selection clear it.
    ASSERT_EQ(run("SelectPoint OBJECTID " + idOf(object) + " POINTINDEX 2"), 1);
    if (!c.selected) {
      VLM_RefreshSelectionHandles(document);
      VLM_ClearSelection(document);
    }
    VLM_ClearUndo(document);
    seen.clear();
    EXPECT_EQ(run(c.line), 0);
    EXPECT_EQ(error(), c.error);
    EXPECT_TRUE(pointEvents().empty());
    EXPECT_EQ(document->undocount, 0);
    if (c.selected) {
      EXPECT_EQ(selectedParts(object), (Parts{{OBPART_POINT, 2}}));
    }
  }
}

// The refused move must leave no trace: no event to the kind and no undo step. The lock does not
// hinder selecting, which runOnPoint already depends on when it picks point 2 of the locked
// object.
TEST_F(PointCommands, ACancelledLockQuestionStopsAChangeButNotASelection) {
  object->flags |= OBFLAG_LOCKED;
  ASSERT_EQ(run("BeginLockCapture"), 1);
  document->lockanswer = 0;  // the user cancels
  EXPECT_EQ(runOnPoint("MovePoint OBJECTID " + idOf(object)), 0);
  EXPECT_EQ(error(), static_cast<uint32_t>(ERR_OBJECTLOCKED));
  EXPECT_TRUE(pointEvents().empty());
  EXPECT_EQ(document->undocount, 0);
  EXPECT_EQ(run("SelectPoint OBJECTID " + idOf(object) + " POINTINDEX 4"), 1) << "selecting asks nothing";
  EXPECT_EQ(selectedParts(object), (Parts{{OBPART_POINT, 4}}));
  ASSERT_EQ(run("EndLockCapture"), 1);
}

TEST_F(PointCommands, UndoOfDeletePointGivesBackTheSelectionTheKindChanged) {
  // A kind that deletes the last point takes the object out of the
  // selection; undo puts the selection back as it was.
  onEvent = [this](uint32_t event, const TagItem *) {
    if (event == OBJEVENT_DELETEPOINT) VLM_RemoveObjectFromSelection(object);
  };
  ASSERT_EQ(runOnPoint("DeletePoint"), 1);
  // Cleared before Undo and Redo, so the callback cannot take the object out of the selection
  // again.
  onEvent = nullptr;
  // Shows that the object really left the selection; without this the check after Undo could pass
  // with nothing restored.
  EXPECT_EQ(VLM_FindObjectInOBList(document->selection, object), nullptr);
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(selectedParts(object), (Parts{{OBPART_POINT, 2}}));
  ASSERT_EQ(run("Redo"), 1);
  EXPECT_EQ(lastStep(), "Delete Point");
}

// --------------------------------------------------------------- failure

// What a kind records of its change: undoing it counts.
int undoneChanges = 0;
// Counts only calls that take the change back and answers 1 in any mode. It ignores its data and
// has no way to the fixture, so the counter lives outside the class and has to be reset for each
// case.
int32_t undo_pointchange(void *, int32_t mode, UndoCapture *) {
  if (mode == UNDO_TAKEBACK) ++undoneChanges;
  return 1;
}

TEST_F(PointCommands, AStepThatFailsAfterTheKindChangedIsStoredAndAnswersZero) {
  struct Case {
    const char *line;
    uint32_t event;
    const char *step;
  };
  const Case cases[] = {
      {"CreatePoint NEAR 1 1", OBJEVENT_CREATEPOINT, "Create Point"},
      {"EditPoint ANCHOR 1 1", OBJEVENT_EDITPOINT, "Edit Point"},
      {"DeletePoint", OBJEVENT_DELETEPOINT, "Delete Point"},
      {"MovePoint", OBJEVENT_NUDGEPOINT, "Move"},
      {"NudgePoint UP", OBJEVENT_NUDGEPOINT, "Move"},
      {"SplitPoint", OBJEVENT_SPLITPOINT, "Split Point"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    // The kind records its change, and from then on memory runs out: the
    // record of the targets after the change cannot be made.
    onEvent = [&c](uint32_t event, const TagItem *tags) {
      // The command may send the kind other events first; failing memory on one of those would
      // test a different moment.
      if (event != c.event) return;
      auto *capture = reinterpret_cast<UndoCapture *>(talvenor::vlm::tagData(tags, OBJTAG_Capture));
      ASSERT_NE(VLM_AddToUndoCapture(capture, undo_pointchange, 8), nullptr);
      // The record is added before this line because adding it needs memory itself. 0 makes
      // allocations fail from here on, and -1 restores them.
      OS_TestFailAllocationsAfter(0);
    };
    EXPECT_EQ(runOnPoint(c.line), 0);
    // Memory must work again before the checks below, which run further commands.
    OS_TestFailAllocationsAfter(-1);
    onEvent = nullptr;
    EXPECT_EQ(document->undocount, 1) << "the change can still be undone";
    EXPECT_EQ(lastStep(), c.step);
    undoneChanges = 0;
    ASSERT_EQ(run("Undo"), 1);
    // Exactly one: the kind's record survived the failed command and is taken back a single time.
    EXPECT_EQ(undoneChanges, 1);
  }
}

// The counterpart of the test above: with no change recorded there is nothing to take back, so the
// failed command must not leave an empty step in the undo list.
TEST_F(PointCommands, AStepThatFailsBeforeAnyChangeIsDropped) {
  // The kind records nothing; memory runs out as it is sent the event.
  onEvent = [](uint32_t event, const TagItem *) {
    if (event == OBJEVENT_NUDGEPOINT) OS_TestFailAllocationsAfter(0);
  };
  EXPECT_EQ(runOnPoint("MovePoint"), 0);
  OS_TestFailAllocationsAfter(-1);
  EXPECT_EQ(document->undocount, 0);
}

}  // namespace
