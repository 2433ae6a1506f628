// How text flows around objects (SetTextWrap, GetTextWrap and their undo)
// on boxes drawn by script, with an object of the logging kind behind them
// that reports when the text behind is marked; and the mask commands on the
// logging kind, whose answers the tests script.
#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "TalvenorOS_testing.h"
#include "common/common.h"
#include "common/global.h"
#include "objects/objects.h"
#include "tests/object_fixture.h"

namespace {

// What SetTextWrap changes: the mode and shape bits (0x3F) and the
// standoffs.
struct Wrap {
  uint32_t bits;
  COORD x, y;
  bool operator==(const Wrap &o) const { return std::tie(bits, x, y) == std::tie(o.bits, o.x, o.y); }
};

std::ostream &operator<<(std::ostream &out, const Wrap &w) {
  return out << "{bits 0x" << std::hex << w.bits << std::dec << " standoff " << w.x << " " << w.y << "}";
}

Wrap wrapOf(const Object *object) { return {object->flags & 0x3Fu, object->standoffx, object->standoffy}; }

void setWrap(Object *object, const Wrap &wrap) {
  object->flags = (object->flags & ~0x3Fu) | wrap.bits;
  object->standoffx = wrap.x;
  object->standoffy = wrap.y;
}

class Wrapping : public ObjectTest {
 protected:
  void SetUp() override {
    ObjectTest::SetUp();
    OS_TestFailAllocationsAfter(-1);
  }
  void TearDown() override {
    OS_TestFailAllocationsAfter(-1);
    ObjectTest::TearDown();
  }

  // The logging object first, then the box in front of it.
  void boxInFrontOfLog() {
    startWithLog();
    behind = logged(page1);
    ASSERT_NE(behind, nullptr);
    box = drawBox("1 1 2 2");
    ASSERT_NE(box, nullptr);
  }

  // Whether the text behind the box was marked since the log was cleared:
  // the object behind was asked to mark its wrapping frames.
  bool behindMarked() const {
    for (uint32_t event : loggedEvents())
      if (event == OBJEVENT_OBJECTCALLBACK) return true;
    return false;
  }

  // The records of the newest undo step, or -1 without one.
  int32_t newestRecords() const {
    const auto *step = static_cast<UndoCapture *>(TV_FirstNode(document->undolist));
    return step ? static_cast<int32_t>(TV_CountNodes(step->records)) : -1;
  }

  std::string newestStep() { return run("GetUndo") ? resultText() : "<none>"; }

  Object *behind = nullptr;
  Object *box = nullptr;
};

// ------------------------------------------------------------------- wrap

TEST_F(Wrapping, SetTextWrapChangesWhatItNamesAndUndoTakesItBack) {
  boxInFrontOfLog();
  const COORD in = kInch;
  struct Case {
    const char *line;  // after SetTextWrap OBJECTID id
    Wrap before, after;
    bool marked;      // the text behind marked by the change
    bool markedBack;  // and by its undo
  };
  const Case cases[] = {
      // Nothing changes: no record, nothing marked, a step all the same.
      {" WRAPLEFT STANDOFF 1 0.5", {0x1, in, in / 2}, {0x1, in, in / 2}, false, false},
      {" STANDOFF 3", {0x1, in, in}, {0x1, in, in}, false, false},
      {"", {0x12, in, in}, {0x12, in, in}, false, false},
      // The mode changes: the text behind is marked, and again when undo
      // changes it back, whatever the mode is then.
      {" WRAPLEFT", {0x0, 0, 0}, {0x1, 0, 0}, true, true},
      {" NOWRAP", {0x5, 0, 0}, {0x0, 0, 0}, true, true},
      {" WRAPLEFT WRAPAROUND", {0x0, 0, 0}, {0x4, 0, 0}, true, true},
      {" WRAPINSIDE WRAPJUMP WRAPRIGHT", {0x0, 0, 0}, {0x2, 0, 0}, true, true},
      // Shape or standoffs alone: marked only where the object wraps text.
      {" FENCE BOUNDINGBOX", {0x0, 0, 0}, {0x10, 0, 0}, false, false},
      {" SHAPE", {0x31, 0, 0}, {0x01, 0, 0}, true, true},
      {" STANDOFF 0.25 0.5", {0x3, 0, 0}, {0x3, in / 4, in / 2}, true, true},
      {" STANDOFF 0.25 0.5 FENCE WRAPJUMP", {0x10, in, in}, {0x23, in / 4, in / 2}, true, true},
  };
  for (const Case &c : cases) {
    const std::string line = "SetTextWrap OBJECTID " + idOf(box) + c.line;
    SCOPED_TRACE(line);
    setWrap(box, c.before);
    VLM_ClearUndo(document);
    log.count = 0;
    ASSERT_EQ(run(line), 1) << errorText();
    EXPECT_EQ(wrapOf(box), c.after);
    EXPECT_EQ(behindMarked(), c.marked);
    EXPECT_EQ(document->undocount, 1);
    EXPECT_EQ(newestStep(), "Text Wrap");
    EXPECT_EQ(newestRecords(), c.after == c.before ? 0 : 1);

    log.count = 0;
    ASSERT_EQ(run("Undo"), 1);
    EXPECT_EQ(wrapOf(box), c.before);
    EXPECT_EQ(behindMarked(), c.markedBack);
    ASSERT_EQ(run("Redo"), 1);
    EXPECT_EQ(wrapOf(box), c.after);
  }
}

TEST_F(Wrapping, SetTextWrapLeavesTheOtherBitsAndRefreshesTheMenus) {
  boxInFrontOfLog();
  box->flags |= OBFLAG_NOPRINT | OBFLAG_CONSTRAINED | 0x40u | 0x80u;
  const uint32_t others = box->flags & ~0x3Fu;
  gd->refreshflags = 0;
  ASSERT_EQ(run("SetTextWrap WRAPAROUND FENCE OBJECTID " + idOf(box)), 1) << errorText();
  EXPECT_EQ(box->flags & ~0x3Fu, others) << "only the mode and the shape";
  EXPECT_EQ(box->flags & 0x3Fu, 0x24u);
  EXPECT_EQ(gd->refreshflags & 0x1u, 0x1u);
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(box->flags, others);
}

TEST_F(Wrapping, GetTextWrapReadsTheLastTarget) {
  Object *first = drawBox("1 1 2 2");
  Object *second = drawBox("3 3 4 4");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  struct Case {
    uint32_t bits;
    const char *region, *wrap;
  };
  const Case cases[] = {
      {0x00, "SHAPE", "NOWRAP"},         {0x11, "BOUNDINGBOX", "WRAPLEFT"}, {0x22, "FENCE", "WRAPRIGHT"},
      {0x33, "BOUNDINGBOX", "WRAPJUMP"}, {0x04, "SHAPE", "WRAPAROUND"},     {0x05, "SHAPE", "WRAPINSIDE"},
      {0x06, "SHAPE", "NOWRAP"},         {0x0F, "SHAPE", "NOWRAP"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.bits);
    setWrap(first, {0x21, 2 * kInch, 2 * kInch});
    setWrap(second, {c.bits, kInch / 4, kInch / 2});
    ASSERT_EQ(run("GetTextWrap REGION r STANDOFF s WRAP w " + idList({first, second})), 1) << errorText();
    EXPECT_EQ(text(variable("r")), c.region);
    EXPECT_EQ(text(variable("w")), c.wrap);
    ASSERT_NE(entry("s", "X"), nullptr);
    ASSERT_NE(entry("s", "Y"), nullptr);
    EXPECT_FLOAT_EQ(entry("s", "X")->decimal, 0.25f);
    EXPECT_FLOAT_EQ(entry("s", "Y")->decimal, 0.5f);
  }

  ASSERT_EQ(run("GetTextWrap OBJECTID " + idOf(first) + " WRAP"), 1) << "a keyword without its name";
  EXPECT_EQ(variable("WRAP"), nullptr);
  EXPECT_EQ(vlmApp->resultkind, CMDRESULT_NONE) << "no command result";
}

TEST_F(Wrapping, WithoutTargetsNothingIsReadOrChanged) {
  Object *made = drawBox("1 1 2 2");
  ASSERT_NE(made, nullptr);
  VLM_ClearSelection(document);
  VLM_ClearUndo(document);
  struct Case {
    const char *line;
    uint32_t error;
  };
  const Case cases[] = {
      {"SetTextWrap WRAPLEFT", ERR_NOSELECTION},
      {"GetTextWrap WRAP w", ERR_NOSELECTION},
      {"MakeMask", ERR_NOSELECTION},
      {"ReleaseMask", ERR_NOSELECTION},
      {"ClearMask", ERR_NOSELECTION},
      {"GenerateMask", ERR_NOSELECTION},
      {"SetTextWrap WRAPLEFT OBJECTID 99999", ERR_NOOBJECT},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(run(c.line), 0);
    EXPECT_EQ(error(), c.error);
    EXPECT_EQ(variable("w"), nullptr);
  }
  EXPECT_EQ(made->flags & 0x3Fu, 0u);
  EXPECT_EQ(document->undocount, 0);
}

// Memory running out on the way leaves every box either changed and
// recorded or as it was: undo then gives back every setting. The step
// closes with what was recorded, and the command answers 0.
TEST_F(Wrapping, AnObjectWhoseRecordCannotBeMadeKeepsItsSettings) {
  std::vector<Object *> boxes = {drawBox("1 1 2 2"), drawBox("3 3 4 4"), drawBox("5 5 6 6")};
  for (Object *made : boxes) ASSERT_NE(made, nullptr);
  const std::string line = "SetTextWrap WRAPRIGHT STANDOFF 1 1 " + idList(boxes);
  const Wrap before{0x0, 0, 0}, after{0x2, kInch, kInch};
  bool partial = false, completed = false;
  for (int32_t allowed = 0; allowed < 200 && !completed; ++allowed) {
    SCOPED_TRACE(allowed);
    for (Object *made : boxes) setWrap(made, before);
    VLM_ClearUndo(document);
    OS_TestFailAllocationsAfter(allowed);
    const int32_t answer = run(line);
    OS_TestFailAllocationsAfter(-1);
    int32_t changed = 0;
    for (Object *made : boxes) {
      EXPECT_TRUE(wrapOf(made) == before || wrapOf(made) == after) << wrapOf(made);
      changed += wrapOf(made) == after;
    }
    if (answer) {
      EXPECT_EQ(changed, 3);
      completed = true;
    }
    if (changed) {
      ASSERT_EQ(document->undocount, 1);
      EXPECT_EQ(newestRecords(), changed);
      ASSERT_EQ(run("Undo"), 1);
      for (Object *made : boxes) EXPECT_EQ(wrapOf(made), before);
    }
    partial = partial || (!answer && changed > 0 && changed < 3);
  }
  EXPECT_TRUE(completed);
  EXPECT_TRUE(partial) << "some run stopped between two records";
}

// ------------------------------------------------------------------ masks

class Masking : public Wrapping {
 protected:
  void SetUp() override {
    Wrapping::SetUp();
    startWithLog();
    makeTargets();
  }

  // Three objects of the logging kind on page 1 of a new document.
  void makeTargets() {
    makeDocument();
    for (Object *&object : objects) {
      object = logged(page1);
      ASSERT_NE(object, nullptr);
    }
  }

  // The objects that were sent the event, in order.
  std::vector<Object *> sent(uint32_t event) const {
    std::vector<Object *> to;
    for (int32_t i = 0; i < log.count && i < OBJECTLOG_ENTRIES; ++i)
      if (log.entries[i].event == event)
        to.push_back(reinterpret_cast<Object *>(loggedTag(log.entries[i], OBJTAG_Object).value_or(0)));
    return to;
  }

  // Re-homing puts an object of the logging kind, which reports no bounds,
  // on the pasteboard.
  std::vector<bool> rehomed() const {
    std::vector<bool> moved;
    const std::vector<Object *> onPage = objectsOf(page1->objects);
    for (Object *object : objects) moved.push_back(std::find(onPage.begin(), onPage.end(), object) == onPage.end());
    return moved;
  }

  // Where the targets are: page 1's objects, the pasteboard's, and the
  // targets' flags, which re-homing sets.
  using Placed = std::tuple<std::vector<Object *>, std::vector<Object *>, std::vector<uint32_t>>;
  Placed placed() const {
    std::vector<uint32_t> flags;
    for (Object *object : objects) flags.push_back(object->flags);
    return {objectsOf(page1->objects), objectsOf(VLM_ParentLE(page1)->pasteboard), flags};
  }

  Object *objects[3] = {};
};

TEST_F(Masking, EachCommandSendsItsEventAndReHomesTheTargets) {
  struct Case {
    const char *command;
    uint32_t event;
    uintptr_t answer;             // of every target
    int32_t answering;            // the target that answers 1 instead, or -1
    std::vector<int32_t> sentTo;  // the targets sent the event
    std::vector<bool> rehomed;
    const char *step;
    uint32_t refresh;  // of the bits 0x20A23
  };
  const Case cases[] = {
      {"MakeMask", OBJEVENT_MAKEMASK, 0, 1, {0, 1}, {true, false, false}, "Make Mask", 0x20223},
      {"MakeMask", OBJEVENT_MAKEMASK, 1, -1, {0}, {false, false, false}, "Make Mask", 0x20223},
      {"MakeMask", OBJEVENT_MAKEMASK, 2, -1, {0, 1, 2}, {true, true, true}, "Make Mask", 0x20223},
      {"ReleaseMask", OBJEVENT_RELEASEMASK, 1, -1, {0, 1, 2}, {true, true, true}, "Release Mask", 0x20A23},
      {"ClearMask", OBJEVENT_CLEARMASK, 0, -1, {0, 1, 2}, {true, true, true}, "Clear Mask", 0x20223},
      {"GenerateMask", OBJEVENT_GENERATEMASK, 1, -1, {0, 1, 2}, {true, true, true}, "Generate Mask", 0x20223},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.command) + " answered " + std::to_string(c.answer));
    makeTargets();
    log.answers[c.event] = c.answer;
    log.objectanswer = {c.answering >= 0 ? objects[c.answering] : nullptr, c.event, 1};
    log.count = 0;
    gd->refreshflags = 0;
    ASSERT_EQ(run(std::string(c.command) + " " + idList({objects[0], objects[1], objects[2]})), 1) << errorText();
    std::vector<Object *> expected;
    for (int32_t index : c.sentTo) expected.push_back(objects[index]);
    EXPECT_EQ(sent(c.event), expected);
    EXPECT_EQ(rehomed(), c.rehomed);
    for (int32_t i = 0; i < log.count && i < OBJECTLOG_ENTRIES; ++i) {
      if (log.entries[i].event != c.event) continue;
      EXPECT_NE(loggedTag(log.entries[i], OBJTAG_Capture).value_or(0), 0u) << "the step's capture";
      EXPECT_EQ(loggedTag(log.entries[i], OBJTAG_Data).has_value(), c.event == OBJEVENT_MAKEMASK) << "the targets";
    }
    EXPECT_EQ(gd->refreshflags & 0x20A23u, c.refresh);
    EXPECT_EQ(newestStep(), c.step);
    ASSERT_EQ(run("Undo"), 1);
    EXPECT_EQ(rehomed(), (std::vector<bool>{false, false, false})) << "undo puts them back";
    log.answers[c.event] = 1;
  }
}

// Memory running out on the way: whatever was re-homed is in the step, so
// that undo gives every target back its place; when every target moved
// before the step could be finished, the step is kept and the command
// answers 0. Nothing changed, no step.
TEST_F(Masking, AStepThatFailsAfterTheTargetsMovedIsKept) {
  bool kept = false, completed = false;
  for (int32_t allowed = 0; allowed < 400 && !completed; ++allowed) {
    SCOPED_TRACE(allowed);
    makeTargets();
    const Placed before = placed();
    OS_TestFailAllocationsAfter(allowed);
    const int32_t answer = run("ReleaseMask " + idList({objects[0], objects[1], objects[2]}));
    OS_TestFailAllocationsAfter(-1);
    completed = answer == 1;
    const bool everyMoved = rehomed() == std::vector<bool>{true, true, true};
    if (completed) {
      EXPECT_TRUE(everyMoved);
    }
    if (placed() == before) {
      EXPECT_EQ(document->undocount, 0) << "nothing changed: no step";
      continue;
    }
    ASSERT_EQ(document->undocount, 1) << "what changed can be undone";
    EXPECT_EQ(newestStep(), "Release Mask");
    ASSERT_EQ(run("Undo"), 1);
    EXPECT_EQ(placed(), before);
    kept = kept || (!answer && everyMoved);
  }
  EXPECT_TRUE(completed);
  EXPECT_TRUE(kept) << "some run failed after every target moved";
}

}  // namespace
