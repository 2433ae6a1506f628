// Undo and redo: steps, levels, groups, the selection records, and what a
// failing record leaves.
#include <string>
#include <vector>

#include "common/global.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "tests/object_fixture.h"

namespace {

// Tests undo and redo at two levels: with script commands on real boxes, and with probe records
// whose answers are chosen in advance. The probes show which records were run, which were merely
// released, and what was put on the other list.
class Undo : public ObjectTest {
 protected:
  // A record for the tests: it counts how often it is taken back and
  // released and answers as it was told; taken back successfully, it
  // leaves an inverse that answers 1.
  struct Probe {
    // The counters are reached through pointers because the record may be gone by the time a test
    // reads them; they belong to the fixture and outlive it.
    int32_t *taken;
    int32_t *released;
    int32_t answer;
  };
  // Called in two ways: to release the record, which only counts, or to take it back. The inverse
  // can be null, as for a preview. Otherwise a success adds a new probe with the same counters, so
  // a later redo raises the same count of records taken.
  static int32_t probe(void *data, int32_t mode, UndoCapture *inverse) {
    const Probe &p = *static_cast<Probe *>(data);
    if (mode == UNDO_RELEASE) {
      ++*p.released;
      return 1;
    }
    ++*p.taken;
    if (inverse && p.answer == 1) addProbe(inverse, p.taken, p.released, 1);
    return p.answer;
  }
  static void addProbe(UndoCapture *capture, int32_t *taken, int32_t *released, int32_t answer) {
    // The capture provides the room for the data and it is filled in afterwards. A failed ASSERT
    // ends just this helper, not the test that called it.
    auto *record = static_cast<Probe *>(VLM_AddToUndoCapture(capture, probe, sizeof(Probe)));
    ASSERT_NE(record, nullptr);
    *record = {taken, released, answer};
  }

  // Probes recorded oldest first with these answers, in one stored step.
  void storeStep(const char *name, std::initializer_list<int32_t> answers) {
    // While a group is open the capture returned is the group itself, so the probes are added to
    // it and no step of their own is stored.
    UndoCapture *capture = VLM_BeginUndoCapture(document, name);
    ASSERT_NE(capture, nullptr);
    for (int32_t answer : answers) addProbe(capture, &taken, &released, answer);
    VLM_EndUndoCapture(capture);
  }

  std::vector<Object *> onPage() const { return objectsOf(page1->objects); }

  int32_t taken = 0;
  int32_t released = 0;
};

struct Levels {
  int32_t levels;
  uint16_t kept;
};

TEST_F(Undo, TheUndoLevelsBoundTheSteps) {
  // Five boxes are drawn for each row. A limit of 4 drops the oldest, 9 keeps just the five there
  // are, and a negative limit works like 0.
  const Levels cases[] = {{4, 4}, {2, 2}, {0, 0}, {-3, 0}, {9, 5}};
  for (const Levels &c : cases) {
    VLM_ClearUndo(document);
    gd->undolevels = c.levels;
    for (int i = 0; i < 5; ++i) ASSERT_NE(drawBox("1 1 2 2"), nullptr) << c.levels;
    EXPECT_EQ(document->undocount, c.kept) << c.levels;
    // The count is kept apart from the list, so both are checked; they have to change together.
    EXPECT_EQ(static_cast<uint16_t>(TV_CountNodes(document->undolist)), c.kept) << c.levels;
  }
  VLM_ClearUndo(document);
  gd->undolevels = 0;
  drawBox("1 1 2 2");
  EXPECT_EQ(run("Undo"), 0);
  EXPECT_EQ(error(), 1040u);
  EXPECT_EQ(errorText(), "Nothing to Undo");

  // Levels lowered below the steps kept take effect at the next step.
  VLM_ClearUndo(document);
  gd->undolevels = 4;
  for (int i = 0; i < 4; ++i) drawBox("1 1 2 2");
  // Lowering the limit removes nothing by itself. The undo leaves 3 steps; drawing makes a fourth,
  // and only then is the list cut to 1. The new step also empties the redo list.
  gd->undolevels = 1;
  EXPECT_EQ(document->undocount, 4);
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(document->redocount, 1);
  drawBox("1 1 2 2");
  EXPECT_EQ(document->undocount, 1);
  EXPECT_EQ(document->redocount, 0);
}

TEST_F(Undo, UndoAndRedoAnswerTheNamesOfTheirSteps) {
  Object *box = drawBox("1 1 2 2");
  ASSERT_EQ(run("EditBox POSITION 2 2 3 3"), 1);
  // Asking for a name leaves the step where it is, so the Undo below still has this one to take
  // back.
  ASSERT_EQ(run("GetUndo"), 1);
  EXPECT_EQ(resultText(), "Edit Object");
  EXPECT_EQ(run("GetRedo"), 0);
  EXPECT_EQ(error(), 1041u);

  ASSERT_EQ(run("Undo"), 1);
  ASSERT_EQ(run("GetRedo"), 1);
  EXPECT_EQ(resultText(), "Edit Object");
  ASSERT_EQ(run("GetUndo"), 1);
  EXPECT_EQ(resultText(), "Draw Box");
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_TRUE(onPage().empty());
  EXPECT_EQ(run("Undo"), 0);
  EXPECT_EQ(error(), 1040u);

  ASSERT_EQ(run("Redo"), 1);
  // Compared by pointer: redo has to put back the very object, not an equal one.
  EXPECT_EQ(onPage(), std::vector<Object *>{box}) << "the same object comes back";
  ASSERT_EQ(run("DrawBox 5 5 6 6"), 1);
  EXPECT_EQ(run("GetRedo"), 0) << "a new step empties the redo list";
  EXPECT_EQ(error(), 1041u);

  // A capture without a name or a record still becomes a step. GetUndo then succeeds with an empty
  // text, unlike the failure with 1041 that GetRedo gives for an empty list.
  VLM_EndUndoCapture(VLM_BeginUndoCapture(document, nullptr));
  ASSERT_EQ(run("GetUndo"), 1);
  EXPECT_EQ(resultText(), "") << "an unnamed step";

  // Without a current document the commands fail with 1000, not with the error for an empty list.
  // The pointer is global and is put back at the end.
  CurDocument = nullptr;
  EXPECT_EQ(run("GetUndo"), 0);
  EXPECT_EQ(error(), 1000u);
  EXPECT_EQ(run("Undo"), 0);
  EXPECT_EQ(error(), 1000u);
  CurDocument = document;
}

TEST_F(Undo, AGroupIsOneStep) {
  ASSERT_EQ(run("BeginUndoGroup NAME \"Two boxes\""), 1);
  Object *first = drawBox("1 1 2 2");
  Object *second = drawBox("3 3 4 4");
  EXPECT_EQ(document->undocount, 0) << "nothing is stored while the group is open";
  ASSERT_EQ(run("EndUndoGroup"), 1);
  EXPECT_EQ(document->undocount, 1);
  ASSERT_EQ(run("GetUndo"), 1);
  EXPECT_EQ(resultText(), "Two boxes");
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_TRUE(onPage().empty());
  ASSERT_EQ(run("Redo"), 1);
  EXPECT_EQ(onPage(), (std::vector<Object *>{first, second}));

  ASSERT_EQ(run("BeginUndoGroup"), 1);
  ASSERT_EQ(run("BeginUndoGroup"), 1);
  drawBox("1 1 2 2");
  // Begins are counted, so two need two ends. The inner end answers 0 because it stores nothing,
  // but it still counts: the next one closes the group.
  EXPECT_EQ(run("EndUndoGroup"), 0) << "an enclosing begin is still open";
  EXPECT_NE(document->opengroup, nullptr);
  EXPECT_EQ(run("EndUndoGroup"), 1);
  EXPECT_EQ(document->opengroup, nullptr);
  EXPECT_EQ(run("EndUndoGroup"), 0) << "no group open";
}

TEST_F(Undo, RedoInsideAnOpenGroupAddsToIt) {
  Object *box = drawBox("1 1 2 2");
  ASSERT_EQ(run("Undo"), 1);
  ASSERT_EQ(run("BeginUndoGroup"), 1);
  // The inverse of the redone step goes into the open group instead of becoming a step of its own,
  // which is why the count stays 0 until the group ends.
  ASSERT_EQ(run("Redo"), 1);
  EXPECT_EQ(onPage(), std::vector<Object *>{box});
  EXPECT_EQ(document->undocount, 0);
  EXPECT_NE(document->opengroup, nullptr) << "the group stays open";
  drawBox("3 3 4 4");
  ASSERT_EQ(run("EndUndoGroup"), 1);
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_TRUE(onPage().empty()) << "one undo takes back the redone box and the new one";
}

TEST_F(Undo, AbortingInsideAGroupReleasesIt) {
  ASSERT_EQ(run("BeginUndoGroup"), 1);
  storeStep("inner", {1});
  UndoCapture *capture = VLM_BeginUndoCapture(document, "failing");
  // Inside a group a command gets the group's own capture. Aborting it therefore gives up the
  // whole group, including records added by commands that had already succeeded.
  EXPECT_EQ(capture, document->opengroup);
  VLM_AbortUndoCapture(capture);
  EXPECT_EQ(document->opengroup, nullptr);
  EXPECT_EQ(released, 1) << "the earlier command's record went with the group";
  EXPECT_EQ(run("EndUndoGroup"), 0);
  EXPECT_EQ(document->undocount, 0);
}

TEST_F(Undo, AnUndoThatFailsKeepsWhatItTookBackForRedo) {
  storeStep("half", {1, 0, 1});  // taken back newest first: 1, then 0 stops
  ASSERT_EQ(document->undocount, 1);
  EXPECT_EQ(run("Undo"), 0);
  // The records run from the last to the first: the third succeeds and leaves its inverse, the
  // second answers 0 and ends the undo, the first is not reached. That makes 2 taken and 1
  // released.
  EXPECT_EQ(taken, 2);
  EXPECT_EQ(released, 1) << "the record not reached is released";
  EXPECT_EQ(document->undocount, 0);
  ASSERT_EQ(document->redocount, 1) << "the inverse made is a redo step";
  ASSERT_EQ(run("GetRedo"), 1);
  EXPECT_EQ(resultText(), "half");

  storeStep("none back", {0});
  EXPECT_EQ(document->redocount, 0) << "the new step emptied the redo list";
  EXPECT_EQ(run("Undo"), 0);
  // An inverse capture without records is not kept, or Redo would offer a step that does nothing.
  EXPECT_EQ(document->redocount, 0) << "nothing taken back, nothing to redo";
}

TEST_F(Undo, ARedoThatFailsKeepsWhatItRedid) {
  // Fills the redo list directly, without an undo before it, so that the answers of its records
  // can be chosen.
  UndoCapture *redo = VLM_BeginRedoCapture(document, "again");
  addProbe(redo, &taken, &released, 1);
  addProbe(redo, &taken, &released, 0);
  addProbe(redo, &taken, &released, 1);
  VLM_EndRedoCapture(redo);
  ASSERT_EQ(document->redocount, 1);
  EXPECT_EQ(run("Redo"), 0);
  EXPECT_EQ(taken, 2);
  EXPECT_EQ(released, 1);
  EXPECT_EQ(document->redocount, 0);
  ASSERT_EQ(document->undocount, 1) << "what was redone can be undone";
  const auto *step = static_cast<UndoCapture *>(TV_FirstNode(document->undolist));
  // Of the three records one succeeded, and its inverse is what the new undo step holds. The
  // failing record and the one released add nothing.
  EXPECT_EQ(TV_CountNodes(step->records), 1) << "the inverse of the record redone";

  // Inside a group the earlier commands' records stay in the group.
  VLM_ClearUndo(document);
  ASSERT_EQ(run("BeginUndoGroup"), 1);
  storeStep("earlier", {1});
  redo = VLM_BeginRedoCapture(document, "again");
  addProbe(redo, &taken, &released, 0);
  VLM_EndRedoCapture(redo);
  EXPECT_EQ(run("Redo"), 0);
  ASSERT_NE(document->opengroup, nullptr);
  // The redo has to close what it opened in the group even when it fails; otherwise the single
  // EndUndoGroup below would not end the group.
  EXPECT_EQ(document->opengroup->nesting, 0u);
  EXPECT_EQ(TV_CountNodes(document->opengroup->records), 1) << "the earlier command's record stays";
  EXPECT_EQ(run("EndUndoGroup"), 1);
}

TEST_F(Undo, ObjectCommandsRecordTheSelectionAroundThem) {
  Object *a = drawBox("1 1 2 2");
  Object *b = drawBox("3 3 4 4");
  ASSERT_EQ(selected(), std::vector<Object *>{b});
  UndoCapture *capture = VLM_BeginUndoCapture(document, "Select");
  // The selection is recorded once before the change and once after it. Undo needs the first to
  // return to b, redo the second to return to a, and the last undo shows that the pair still works
  // after a round trip.
  ASSERT_EQ(VLM_BeginObjectUndoCapture(capture, document, nullptr), 1);
  VLM_SelectObject(a);
  ASSERT_EQ(VLM_EndObjectUndoCapture(capture, document, nullptr), 1);
  VLM_EndUndoCapture(capture);
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(selected(), std::vector<Object *>{b});
  ASSERT_EQ(run("Redo"), 1);
  EXPECT_EQ(selected(), std::vector<Object *>{a});
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(selected(), std::vector<Object *>{b});
}

TEST_F(Undo, AnEditWhoseLastRecordFailsIsStillUndone) {
  Object *object = drawBox("1 1 2 2");
  auto &box = *static_cast<Box *>(static_cast<void *>(object));
  UndoCapture *capture = VLM_BeginObjectEdit(object);
  ASSERT_NE(capture, nullptr);
  box.x2 = 3 * 1828800;  // the change itself, without a record of its own
  // Taking the list away makes the closing record of VLM_EndObjectEdit fail, while the records
  // made when the edit began are kept aside here.
  List *records = capture->records;
  capture->records = nullptr;  // no record can be added from here on
  const uint16_t steps = document->undocount;
  EXPECT_EQ(VLM_EndObjectEdit(object, capture), 0);
  EXPECT_EQ(document->undocount, steps + 1) << "the step is kept, not abandoned";
  // The capture is still alive because it was kept as a step. Its list has to be back before Undo
  // runs, since it holds the records that restore the box.
  capture->records = records;
  ASSERT_EQ(run("GetUndo"), 1);
  EXPECT_EQ(resultText(), "Edit Object");
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(document->redocount, 1);
}

TEST_F(Undo, DoUndoTakesBackAPreview) {
  UndoCapture *preview = VLM_BeginUndoCapture(document, "preview");
  addProbe(preview, &taken, &released, 1);
  addProbe(preview, &taken, &released, 1);
  // With no inverse capture the probes have nowhere to leave an inverse, so the records are taken
  // back and nothing is left for redo.
  EXPECT_EQ(VLM_DoUndo(preview, nullptr), 1);
  EXPECT_EQ(taken, 2);
  EXPECT_EQ(released, 0);
  EXPECT_EQ(document->undocount, 0) << "a preview is no step";
}

}  // namespace
