// The active layer of a window and the eye-dropper pair: what is picked up
// from an object, what applying it changes, that Undo takes it back, and
// the errors of bad words.
#include <string>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "objects/objects.h"
#include "paint/paint.h"
#include "tests/fsd_fixture.h"
#include "tests/object_fixture.h"
#include "windows/windows.h"

namespace attributecmd_test {
namespace {

// Fixture with a document window already open when a test body starts; a fatal failure in SetUp
// keeps the body from running at all, so tests use window without checking it again.
class EyeDropper : public ObjectTest {
 protected:
  void SetUp() override {
    // The base comes first because the window is opened on the document it leaves in the inherited
    // member.
    ObjectTest::SetUp();
    window = VLM_TestOpenDWindow(document, 800, 600, 1000);
    ASSERT_NE(window, nullptr);
  }

  // A box drawn on page 1 (inches) with the paint and switches given.
  Object *paintedBox(const std::string &corners, const Stream &paint, uint32_t switches) {
    // Only the four corners belong in the argument, since the page is appended here: "1 1 3 2"
    // becomes "1 1 3 2 PAGE 1".
    Object *box = drawBox(corners + " PAGE 1");
    if (!box) return nullptr;
    // EXPECT is used because an ASSERT cannot stand in a function that returns a value. Callers
    // check the returned pointer themselves.
    EXPECT_EQ(VLM_SetObjectFSD(box, paint.data(), paint.size(), nullptr), 1);
    // Both bits are cleared before the wanted ones go in, so whatever drawBox set does not leak
    // into the test. Passing 0 leaves a box with neither fill nor stroke switched on.
    box->flags = (box->flags & ~(OBFLAG_FILLED | OBFLAG_STROKED)) | switches;
    return box;
  }

  // The leading space lets the result follow a command word directly: for an object with id 7,
  // "PickUpAttribute" + id(object) gives "PickUpAttribute OBJECTID 7".
  static std::string id(const Object *object) { return " OBJECTID " + std::to_string(object->id); }
  static uint32_t switches(const Object *object) { return object->flags & (OBFLAG_FILLED | OBFLAG_STROKED); }

  DWindow *window = nullptr;
};

// A fill of two colours and a stroke of a weight: two paints that differ
// in every item.
const Stream kRedFill = Stream().cmd(100, Stream().cmd(102, V(2).block().block()));
const Stream kHeavyStroke = Stream().cmd(101, V(1).block(Stream().cmd(106, V(1).v(101600))));

TEST_F(EyeDropper, ApplyingPaintCopiesItAndUndoGivesTheOldPaintBack) {
  Object *source = paintedBox("1 1 3 2", kRedFill, OBFLAG_FILLED);
  Object *target = paintedBox("4 4 6 6", kHeavyStroke, OBFLAG_STROKED);
  ASSERT_NE(source, nullptr);
  ASSERT_NE(target, nullptr);
  // Taken as a copy of the bytes, because the command replaces the target's paint and Undo is
  // later compared with this state.
  const std::vector<uint8_t> before = streamOf(target->fsd);
  const CBBox boundsBefore = target->displaybox;

  ASSERT_EQ(run("PickUpAttribute" + id(source)), 1) << errorText();
  EXPECT_EQ(gd->pickedkind, 128 + 1) << "paint, filled, not stroked";
  // Cleared after the pick-up, so that the bit tested below can only have been set by
  // ApplyAttribute.
  RefreshFlags = 0;
  ASSERT_EQ(run("ApplyAttribute" + id(target)), 1) << errorText();
  EXPECT_EQ(streamOf(target->fsd), kRedFill.bytes);
  EXPECT_EQ(switches(target), OBFLAG_FILLED);
  EXPECT_NE(RefreshFlags & REFRESH_FILLSTROKE, 0u);
  // The same coordbox.right is subtracted on both sides, so this comes down to the right edge of
  // displaybox now against the one saved before.
  EXPECT_LT(target->displaybox.right - target->coordbox.right, boundsBefore.right - target->coordbox.right)
      << "the bounds no longer reach out for the heavy stroke";

  // A single Undo has to bring back both the paint and the switches, so the command must record
  // them as one step.
  ASSERT_EQ(run("Undo"), 1) << errorText();
  EXPECT_EQ(streamOf(target->fsd), before) << "Undo restores the paint";
  EXPECT_EQ(switches(target), OBFLAG_STROKED) << "and the switches";
  ASSERT_EQ(run("Redo"), 1) << errorText();
  EXPECT_EQ(streamOf(target->fsd), kRedFill.bytes);
  EXPECT_EQ(switches(target), OBFLAG_FILLED);
  EXPECT_EQ(streamOf(source->fsd), kRedFill.bytes) << "the source is never changed";
}

// The boxes overlap from 2 to 4 inches and back is drawn first, so front lies over it. The target
// stands apart and starts with neither switch, yet a point inside it must still find it.
TEST_F(EyeDropper, APointPicksTheFrontMostObjectUnlessBackmostIsAsked) {
  Object *back = paintedBox("1 1 4 4", kRedFill, OBFLAG_FILLED);
  Object *front = paintedBox("2 2 5 5", kHeavyStroke, OBFLAG_FILLED | OBFLAG_STROKED);
  Object *target = paintedBox("6 6 7 7", Stream(), 0);
  ASSERT_NE(back, nullptr);
  ASSERT_NE(front, nullptr);
  ASSERT_NE(target, nullptr);
  struct Case {
    const char *where;
    const Stream &paint;
    uint32_t switches;
  };
  // The point 3,3 lies in both boxes, so BACKMOST decides between them; 1.5,1.5 lies only in back,
  // which is then picked without that word. The range encloses both boxes.
  const Case cases[] = {
      {"AT 3i 3i PAGE 1", kHeavyStroke, OBFLAG_FILLED | OBFLAG_STROKED},
      {"AT 3i 3i PAGE 1 BACKMOST", kRedFill, OBFLAG_FILLED},
      {"AT 1.5i 1.5i PAGE 1", kRedFill, OBFLAG_FILLED},
      {"RANGE 0.5i 0.5i 6i 6i PAGE 1 BACKMOST", kRedFill, OBFLAG_FILLED},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.where);
    ASSERT_EQ(run(std::string("PickUpAttribute ") + test.where), 1) << errorText();
    // The centre of the target, which neither of the two source boxes reaches.
    ASSERT_EQ(run("ApplyAttribute AT 6.5i 6.5i PAGE 1"), 1) << errorText();
    EXPECT_EQ(streamOf(target->fsd), test.paint.bytes);
    EXPECT_EQ(switches(target), test.switches);
  }
}

// One failing command: the lines in before must all succeed, then line must return 0 and leave
// error as the error number. The name only labels a failure.
struct ErrorCase {
  const char *name;
  std::vector<std::string> before;
  std::string line;
  uint32_t error;
};

TEST_F(EyeDropper, BadWordsAndMissingObjectsFailWithTheirErrors) {
  Object *box = paintedBox("1 1 3 2", kRedFill, OBFLAG_FILLED);
  ASSERT_NE(box, nullptr);
  const std::string boxId = id(box);
  // The first row has to stay first. What PickUpAttribute stores outlives a row, so after any row
  // that picks up the box there would be something to apply.
  const ErrorCase cases[] = {
      {"apply with nothing picked up", {}, "ApplyAttribute" + boxId, ERR_INVALIDPARAMETER},
      {"pick up without a place", {}, "PickUpAttribute", ERR_INVALIDPARAMETER},
      {"apply without a place", {"PickUpAttribute" + boxId}, "ApplyAttribute PAGE 1", ERR_INVALIDPARAMETER},
      {"apply onto empty page space", {"PickUpAttribute" + boxId}, "ApplyAttribute AT 7i 9i PAGE 1", ERR_NOOBJECT},
      {"apply onto a page that does not exist", {"PickUpAttribute" + boxId}, "ApplyAttribute AT 1i 1i PAGE 99", 1005},
      {"a half-given point", {"PickUpAttribute" + boxId}, "ApplyAttribute AT 1i", ERR_INVALIDPARAMETER},
      {"an active layer without words", {}, "SelectActiveLayer", ERR_INVALIDPARAMETER},
  };
  for (const ErrorCase &test : cases) {
    SCOPED_TRACE(test.name);
    for (const std::string &line : test.before) ASSERT_EQ(run(line), 1) << line << ": " << errorText();
    EXPECT_EQ(run(test.line), 0);
    EXPECT_EQ(error(), test.error) << errorText();
    EXPECT_EQ(streamOf(box->fsd), kRedFill.bytes) << "nothing changed";
  }
  // Picking up nothing keeps what was picked up before.
  ASSERT_EQ(run("PickUpAttribute" + boxId), 1);
  // The box ends at 3,2 inches, so this point hits nothing; the kind stored by the pick-up just
  // before must survive the failure.
  EXPECT_EQ(run("PickUpAttribute AT 7i 9i PAGE 1"), 0);
  EXPECT_EQ(gd->pickedkind, 128 + 1);
}

TEST_F(EyeDropper, TheActiveLayerIsSetLeftAndRefusedWhenLocked) {
  Object *layer = drawBox("1 1 3 3 PAGE 1");
  Object *locked = drawBox("4 4 5 5 PAGE 1");
  ASSERT_NE(layer, nullptr);
  ASSERT_NE(locked, nullptr);
  locked->flags |= OBFLAG_NOTEDITABLE;

  RefreshFlags = 0;
  ASSERT_EQ(run("SelectActiveLayer" + id(layer)), 1) << errorText();
  EXPECT_EQ(window->activelayer, layer);
  EXPECT_NE(RefreshFlags & 0x800u, 0u) << "the layer palette follows";
  EXPECT_EQ(CurDWindow, window);

  // Refusal is tested while another layer is active, so that a command which cleared or replaced
  // it before checking the lock would be noticed.
  EXPECT_EQ(run("SelectActiveLayer" + id(locked)), 0);
  EXPECT_EQ(error(), static_cast<uint32_t>(ERR_OBJECTLOCKED));
  EXPECT_EQ(window->activelayer, layer) << "a refused layer leaves the old one";

  // Without this reset the bit left by the first selection would still be set and the check below
  // would fail.
  RefreshFlags = 0;
  ASSERT_EQ(run("SelectActiveLayer" + id(layer)), 1);
  EXPECT_EQ(RefreshFlags & 0x800u, 0u) << "the same layer again changes nothing";
  ASSERT_EQ(run("SelectActiveLayer NONE"), 1);
  EXPECT_EQ(window->activelayer, nullptr);
}

// The words every command reads a box from: RANGE before AT, each only
// with all its values; AT grown by the reach asked for.
TEST_F(EyeDropper, RangeAndAtWordsReadAsOneBox) {
  struct Case {
    const char *line;
    COORD reach;
    bool found;
    CBBox box;
  };
  // Plain numbers in the words are inches, while box edges and reach are in these units: "AT 1 2"
  // with a reach of 10 gives a left edge of 1828790 and a right edge of 1828810.
  constexpr COORD inch = 1828800;
  const Case cases[] = {
      {"Cmd RANGE 1 2 3 4", 0, true, {inch, 2 * inch, 3 * inch, 4 * inch}},
      {"Cmd AT 1 2", 0, true, {inch, 2 * inch, inch, 2 * inch}},
      {"Cmd AT 1 2", 10, true, {inch - 10, 2 * inch - 10, inch + 10, 2 * inch + 10}},
      {"Cmd AT 5 5 RANGE 1 1 2 2", 0, true, {inch, inch, 2 * inch, 2 * inch}},
      {"Cmd RANGE 1 2 3", 0, false, {}},
      {"Cmd AT 1", 0, false, {}},
      {"Cmd 1 2 3 4", 0, false, {}},
  };
  for (const Case &c : cases) {
    char **words = nullptr;
    const int32_t count = TV_CreateArg(vlmApp, c.line, &words);
    // No expected edge is -1, so a box that rangeOrAt reports as found but does not fill in fails
    // the comparisons.
    CBBox box{-1, -1, -1, -1};
    // EXPECT lets the loop go on after a mismatch and reach TV_DestroyArg, which releases the
    // words made for this line.
    EXPECT_EQ(talvenor::vlm::rangeOrAt(count, words, box, c.reach), c.found) << c.line;
    if (c.found) {
      EXPECT_EQ(box.left, c.box.left) << c.line;
      EXPECT_EQ(box.top, c.box.top) << c.line;
      EXPECT_EQ(box.right, c.box.right) << c.line;
      EXPECT_EQ(box.bottom, c.box.bottom) << c.line;
    }
    TV_DestroyArg(vlmApp, count, words);
  }
}

}  // namespace
}  // namespace attributecmd_test
