// Arranging objects by script: deleting, dissolving, duplicating, locking,
// restacking, moving to another page and the clipboard commands, each
// checked by the objects' places, stacking order, selection, undo list and
// results.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "host.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "tests/object_fixture.h"

namespace {

constexpr COORD kQuarterInch = 457200;  // the duplicate offset unless set

using talvenor::vlm::objectOfId;
using talvenor::vlm::programText;

class Arrangement : public ObjectTest {
 protected:
  // Four overlapping boxes, A1 at the back.
  std::vector<Object *> fourBoxes() { return boxes({"1 1 3 3", "2 2 4 4", "3 3 5 5", "4 4 6 6"}); }

  // Gives the count and the ids without the keyword or a leading space, so the caller writes
  // "OBJECTIDLIST " in front. MoveToPage needs this, as its own keyword may follow FROM.
  static std::string idList(const std::vector<Object *> &objects) {
    std::string list = std::to_string(objects.size());
    for (Object *o : objects) list += " " + idOf(o);
    return list;
  }

  // The selection made of exactly these objects.
  void select(const std::vector<Object *> &objects) {
    // Needed because the objects are then added one at a time. The size check at the end catches
    // an ADD that succeeded without taking its object; a failure returns only from this helper,
    // not from the test.
    ASSERT_EQ(run("SelectObject NONE"), 1);
    for (Object *o : objects) ASSERT_EQ(run("SelectObject OBJECTID " + idOf(o) + " ADD"), 1);
    ASSERT_EQ(selected().size(), objects.size());
  }

  // An unchecked cast, so it may be used only on boxes. The tests that can get another kind back
  // check the kind or the outcome first.
  static const Box &box(const Object *object) { return *reinterpret_cast<const Box *>(object); }

  // The name of the newest undo step, or "<none>".
  std::string newestStep() { return run("GetUndo") ? resultText() : "<none>"; }
};

TEST_F(Arrangement, DuplicateMovesEachCopyByTheGivenOrPreferredOffset) {
  struct Case {
    const char *words;
    COORD dx, dy;
  };
  // OFFSET with a single number is incomplete and counts as no offset given, so both directions
  // use the preferred one. With OFFSET 1 2 the box at 1 1 2 2 gets a copy whose left is at 2
  // inches, top at 3 and right at 3.
  for (const Case &c : {Case{"", kQuarterInch, kQuarterInch}, Case{"NOOFFSET", 0, 0},
                        Case{"OFFSET 1", kQuarterInch, kQuarterInch}, Case{"OFFSET 1 2", kInch, 2 * kInch}}) {
    SCOPED_TRACE(c.words);
    makeDocument();
    Object *original = drawBox("1 1 2 2");
    ASSERT_NE(original, nullptr);
    const uint16_t steps = document->undocount;
    ASSERT_EQ(run(std::string("Duplicate ") + c.words), 1) << errorText();
    EXPECT_EQ(resultInt(), 1);
    const std::vector<Object *> onPage = objectsOf(page1->objects);
    ASSERT_EQ(onPage.size(), 2u);
    // Picks the copy by not being the original, so the test holds whether the copy is stacked in
    // front or behind.
    Object *copy = onPage[0] == original ? onPage[1] : onPage[0];
    EXPECT_EQ(box(copy).x1, kInch + c.dx);
    EXPECT_EQ(box(copy).y1, kInch + c.dy);
    EXPECT_EQ(box(copy).x2, 2 * kInch + c.dx);
    EXPECT_EQ(box(original).x1, kInch) << "the original stays";
    EXPECT_TRUE(selected().empty()) << "copies are not selected";
    EXPECT_EQ(document->undocount, steps + 1);
    EXPECT_EQ(newestStep(), programText(STR_UNDO_DUPLICATE));
    ASSERT_EQ(run("Undo"), 1);
    // Compared by pointer: the original has to be the very same object, with the copy gone from
    // the page.
    EXPECT_EQ(objectsOf(page1->objects), std::vector<Object *>{original});
  }
}

TEST_F(Arrangement, DuplicateOfThreeObjectsStoresTheNewIdsInOrder) {
  std::vector<Object *> made = boxes({"1 1 2 2", "3 3 4 4", "5 5 6 6"});
  // The targets are listed third, first, second, an order that matches neither the stacking nor
  // the places, so copies made in any other order show up in the ids stored.
  ASSERT_EQ(run("Duplicate OBJECTIDLIST " + idList({made[2], made[0], made[1]}) + " IDLIST ids"), 1) << errorText();
  EXPECT_EQ(resultInt(), 3);
  const std::vector<int32_t> ids = integers("ids");
  ASSERT_EQ(ids.size(), 3u);
  // A list of ids keeps its order: the copies follow it.
  const COORD expectedLeft[] = {5 * kInch + kQuarterInch, kInch + kQuarterInch, 3 * kInch + kQuarterInch};
  for (size_t i = 0; i < ids.size(); ++i) {
    Object *copy = objectOfId(std::to_string(ids[i]).c_str());
    ASSERT_NE(copy, nullptr) << i;
    // The copies are told apart by their left edges, 5, 1 and 3 inches plus the offset, in the
    // order of the list.
    EXPECT_EQ(box(copy).x1, expectedLeft[i]) << i;
  }
  EXPECT_TRUE(selected().empty());
  EXPECT_EQ(objectsOf(page1->objects).size(), 6u);
}

TEST_F(Arrangement, AKindThatCannotCopyEndsDuplicateWithAStepThatRemovesTheCopiesMade) {
  startWithLog();
  Object *first = drawBox("1 1 2 2");
  ASSERT_NE(first, nullptr);
  Object *uncopyable = logged(page1);
  ASSERT_NE(uncopyable, nullptr);
  // The logged object answers the duplicate event with 0, which stands for a kind that cannot be
  // copied. It is listed second, so the box's copy already exists when the command stops.
  log.answers[OBJEVENT_DUPLICATE] = 0;
  const uint16_t steps = document->undocount;
  EXPECT_EQ(run("Duplicate OBJECTIDLIST " + idList({first, uncopyable})), 0);
  // The box, the logged object and the one copy made before the refusal.
  EXPECT_EQ(objectsOf(page1->objects).size(), 3u) << "the box's copy was made";
  // The step has to be there although the command failed; it is the only way to take back the copy
  // already on the page.
  EXPECT_EQ(document->undocount, steps + 1);
  EXPECT_EQ(newestStep(), programText(STR_UNDO_DUPLICATE));
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(objectsOf(page1->objects), (std::vector<Object *>{first, uncopyable}));

  // Nothing copied: no step at all.
  EXPECT_EQ(run("Duplicate OBJECTID " + idOf(uncopyable)), 0);
  // The Undo above brought the count back to its starting value, so any step left by this second
  // failure would show here.
  EXPECT_EQ(document->undocount, steps);
}

TEST_F(Arrangement, DuplicateSendsTheMoveEvenWithoutAnOffset) {
  startWithLog();
  Object *source = logged(page1);
  Object *copy = logged(page1);
  ASSERT_NE(source, nullptr);
  ASSERT_NE(copy, nullptr);
  // The answer to the duplicate event is the new object itself, passed as an integer. The copy is
  // made beforehand because the logged kind only gives back what is set here.
  log.answers[OBJEVENT_DUPLICATE] = reinterpret_cast<uintptr_t>(copy);
  // Drops the events logged while the two objects were made, so that the first entry is the
  // command's own.
  log.count = 0;
  ASSERT_EQ(run("Duplicate NOOFFSET OBJECTID " + idOf(source)), 1) << errorText();
  const std::vector<uint32_t> events = loggedEvents();
  // More events may follow; only the first two are fixed.
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events[0], static_cast<uint32_t>(OBJEVENT_DUPLICATE));
  // The move is sent even though both distances are 0, so a kind that does its own work on this
  // event still gets it.
  EXPECT_EQ(events[1], static_cast<uint32_t>(OBJEVENT_NUDGE));
}

TEST_F(Arrangement, LockCommandsSetClearAndReadTheLockBit) {
  std::vector<Object *> made = boxes({"1 1 2 2", "3 3 4 4"});
  Object *a = made[0], *b = made[1];
  const std::string both = " OBJECTIDLIST " + idList(made);
  // The rows run one after another on the same two boxes, each starting from the locks the row
  // before left, so adding or moving a row changes what later ones expect.
  struct Step {
    std::string line;
    bool aLocked, bLocked;
    // ON or OFF when both boxes agree, UNKNOWN when they differ. TOGGLE flips each box for itself,
    // and ON wins where ON and OFF are both given.
    const char *reads;  // GetObjectLock of both
  };
  const Step steps[] = {
      {"Lock OBJECTID " + idOf(a), true, false, "UNKNOWN"},
      {"SetObjectLock ON OFF" + both, true, true, "ON"},
      {"SetObjectLock TOGGLE OBJECTID " + idOf(a), false, true, "UNKNOWN"},
      {"SetObjectLock OFF" + both, false, false, "OFF"},
      {"SetObjectLock TOGGLE" + both, true, true, "ON"},
      {"UnLock" + both, false, false, "OFF"},
  };
  for (const Step &s : steps) {
    SCOPED_TRACE(s.line);
    ASSERT_EQ(run(s.line), 1) << errorText();
    EXPECT_EQ(bool(a->flags & OBFLAG_LOCKED), s.aLocked);
    EXPECT_EQ(bool(b->flags & OBFLAG_LOCKED), s.bLocked);
    ASSERT_EQ(run("GetObjectLock" + both), 1);
    EXPECT_EQ(resultText(), s.reads);
  }
  ASSERT_EQ(run("GetObjectLock OBJECTID " + idOf(b)), 1);
  EXPECT_EQ(resultText(), "OFF");

  // The step carries the name alone: undo pops it and leaves the bit.
  ASSERT_EQ(run("Lock OBJECTID " + idOf(b)), 1);
  // Counted after the lock, so one less after the undo means that the step was used up even though
  // the bit stays set.
  const uint16_t locks = document->undocount;
  EXPECT_EQ(newestStep(), programText(STR_UNDO_LOCK));
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(document->undocount, locks - 1);
  EXPECT_TRUE(b->flags & OBFLAG_LOCKED);
}

TEST_F(Arrangement, RestackingFollowsTheTargetsOrderAndUndoChangesNothing) {
  struct Case {
    const char *command;
    std::vector<int> targets;  // of A1..A4, back to front
    std::vector<int> after;
    ProgramStringId step;
  };
  // BringForward of A3 and A4 gives back the old order: A3 passes A4, then A4 passes A3.
  // SendBackward of A1, A2 and A4 comes out as if taken from the front: A4 goes below A3, A2 below
  // A1, then A1 below A2 again. The two commands that go all the way keep the targets' order among
  // themselves.
  const Case cases[] = {
      {"BringForward", {0, 2}, {1, 0, 3, 2}, STR_UNDO_BRINGFORWARD},
      {"BringForward", {2, 3}, {0, 1, 2, 3}, STR_UNDO_BRINGFORWARD},
      {"BringForward", {1}, {0, 2, 1, 3}, STR_UNDO_BRINGFORWARD},
      {"SendToBack", {1, 3}, {1, 3, 0, 2}, STR_UNDO_SENDTOBACK},
      {"SendBackward", {0}, {0, 1, 2, 3}, STR_UNDO_SENDBACKWARD},
      {"SendBackward", {1, 3}, {1, 0, 3, 2}, STR_UNDO_SENDBACKWARD},
      {"SendBackward", {0, 1, 3}, {0, 1, 3, 2}, STR_UNDO_SENDBACKWARD},
      {"BringToFront", {0, 2}, {1, 3, 0, 2}, STR_UNDO_BRINGTOFRONT},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.command) + " of " + std::to_string(c.targets.size()));
    // A new document for each row, since undo does not restore the order and the next row would
    // start from a shuffled page.
    makeDocument();
    const std::vector<Object *> made = fourBoxes();
    std::vector<Object *> targets, expected;
    for (int i : c.targets) targets.push_back(made[i]);
    for (int i : c.after) expected.push_back(made[i]);
    select(targets);
    ASSERT_EQ(run(c.command), 1) << errorText();
    EXPECT_EQ(objectsOf(page1->objects), expected);
    EXPECT_EQ(selected().size(), targets.size()) << "the selection stays";
    EXPECT_EQ(newestStep(), programText(c.step));
    // Undo removes the step and nothing else, so the count drops by one while the expected order
    // is checked a second time.
    const uint16_t steps = document->undocount;
    ASSERT_EQ(run("Undo"), 1);
    EXPECT_EQ(document->undocount, steps - 1);
    EXPECT_EQ(objectsOf(page1->objects), expected) << "undo leaves the order";
  }
}

TEST_F(Arrangement, MoveToPageKeepsTheTargetsOrderInFrontOrBehind) {
  struct Case {
    // PAGE 1 names where the objects go. What moves is the selection or, after FROM, the list of
    // ids that the test adds to the line.
    const char *words;
    bool fromSelection;
    bool inBack;
  };
  for (const Case &c : {Case{"PAGE 1", true, false}, Case{"PAGE 1 INBACK", true, true},
                        Case{"PAGE 1 INBACK FROM OBJECTIDLIST", false, true}}) {
    SCOPED_TRACE(c.words);
    makeDocument();
    std::vector<Object *> staying = boxes({"1 1 2 2", "3 3 4 4"});
    std::vector<Object *> moving = boxes({"1 1 2 2 PAGE 2", "3 3 4 4 PAGE 2"});
    // Fetched before the move, while the object's parent is still the second page. Afterwards the
    // parent would lead to page 1 and the emptied list could not be checked.
    List *source = get_obhlisthandle(moving[0]->node.parent);
    ASSERT_EQ(objectsOf(source), moving);
    std::string line = std::string("MoveToPage ") + c.words;
    if (c.fromSelection)
      select(moving);
    else
      line += " " + idList(moving);
    ASSERT_EQ(run(line), 1) << errorText();
    // In front or behind, the moved objects stay together and keep their order; INBACK puts the
    // whole run below the ones that were there, not each one below the last.
    const std::vector<Object *> expected = c.inBack
                                               ? std::vector<Object *>{moving[0], moving[1], staying[0], staying[1]}
                                               : std::vector<Object *>{staying[0], staying[1], moving[0], moving[1]};
    EXPECT_EQ(objectsOf(page1->objects), expected);
    EXPECT_TRUE(objectsOf(source).empty());
    EXPECT_EQ(box(moving[0]).x1, kInch) << "from a page at the origin nothing moves";
    EXPECT_EQ(newestStep(), programText(STR_UNDO_MOVETOPAGE));
    ASSERT_EQ(run("Undo"), 1);
    // Both lists are compared in full, so undo has to restore the order on each page and not just
    // which objects lie there.
    EXPECT_EQ(objectsOf(source), moving);
    EXPECT_EQ(objectsOf(page1->objects), staying);
  }
}

TEST_F(Arrangement, DeleteTakesTheTargetsOutAndUndoPutsThemBack) {
  std::vector<Object *> made = fourBoxes();
  select({made[1], made[3]});
  ASSERT_EQ(run("DeleteObject"), 1) << errorText();
  EXPECT_EQ(objectsOf(page1->objects), (std::vector<Object *>{made[0], made[2]}));
  EXPECT_TRUE(selected().empty());
  // The id can no longer be looked up, but the object itself still exists for the undo step: its
  // id is read here, and the undo check below expects the same pointers back.
  EXPECT_EQ(objectOfId(idOf(made[1]).c_str()), nullptr);
  EXPECT_EQ(newestStep(), programText(STR_UNDO_DELETE));
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(objectsOf(page1->objects), made);
}

TEST_F(Arrangement, DissolveObjectHandsTheTargetToItsKind) {
  std::vector<Object *> made = boxes({"1 1 2 2", "3 3 4 4"});
  // The compound takes the two boxes' place on the page, and its id is the command's result.
  ASSERT_EQ(run("CreateCompound OBJECTIDLIST " + idList(made)), 1) << errorText();
  Object *compound = objectOfId(std::to_string(resultInt()).c_str());
  ASSERT_NE(compound, nullptr);
  ASSERT_EQ(run("DissolveObject OBJECTID " + idOf(compound)), 1) << errorText();
  // Dissolving puts the same two objects back on the page in their old order. Undo then brings
  // back the same compound, not a new one.
  EXPECT_EQ(objectsOf(page1->objects), made);
  EXPECT_EQ(newestStep(), programText(STR_UNDO_DISSOLVE));
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(objectsOf(page1->objects), std::vector<Object *>{compound});
}

TEST_F(Arrangement, WithoutAClipboardModuleNothingIsCutCopiedOrPasted) {
  // The program again with the test plug-ins' Special folder: no clipboard module.
  VLM_TestEndProgram();
  // Has to be set before start, which is when the program looks for its modules. The method needs
  // this-> because the variable being declared already hides its name in its own initializer.
  const ScopedEnv resources("TALVENOR_RESOURCES", this->resources("Special"));
  ASSERT_NE(start(), nullptr) << said();
  makeDocument();
  // A condition of the test, not a result: with a clipboard module present the commands below
  // could succeed.
  ASSERT_TRUE(!gd->clipboardmodules || TV_IsListEmpty(gd->clipboardmodules)) << "the test needs no clipboard";
  Object *made = drawBox("1 1 2 2");
  ASSERT_NE(made, nullptr);
  const uint16_t steps = document->undocount;
  EXPECT_EQ(run("CutObject OBJECTID " + idOf(made)), 0);
  // A cut that cannot reach a clipboard must not remove the object, or it would be lost from both
  // places.
  EXPECT_EQ(objectsOf(page1->objects), std::vector<Object *>{made});
  EXPECT_EQ(run("CopyObject OBJECTID " + idOf(made)), 0);
  EXPECT_EQ(run("PasteObject PAGE 1"), 0);
  EXPECT_EQ(objectsOf(page1->objects), std::vector<Object *>{made});
  EXPECT_EQ(document->undocount, steps) << "no step is left behind";
}

// The clipboard module opens only when each of its kinds (drawings,
// bitmaps, text) has a filter in the filters folder: TIFF alone serves
// the bitmaps, and so does iff-ilbm alone.
TEST_F(Arrangement, TheClipboardModuleOpensOnlyWithAFilterForEachKind) {
  namespace fs = std::filesystem;
  struct Case {
    const char *what;
    // Matched against whole file names. A pattern is the star and the extension alone, so "*.tfl"
    // leaves out all files with that extension.
    std::vector<std::string> left;  // filters left out of the folder ("*.tfl": every one so named)
    bool opens;
  };
  const Case cases[] = {
      {"every filter", {}, true},
      {"TIFF the only bitmap filter", {"iff-ilbm.gfl", "BMP.gfl", "JPEG.gfl"}, true},
      {"iff-ilbm the only bitmap filter", {"TIFF.gfl", "BMP.gfl", "JPEG.gfl"}, true},
      {"no bitmap filter", {"iff-ilbm.gfl", "TIFF.gfl", "BMP.gfl", "JPEG.gfl"}, false},
      {"no text filter", {"*.tfl"}, false},
      {"no drawing filter", {"iff-ilus.gfl", "EPS.gfl"}, false},
  };
  // Hides the fixture's run within this test, so no script command can be called here by that
  // name.
  const fs::path run(TALVENOR_RUN_DIR);
  int index = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // A folder of its own for each row, so the links of one row never mix with those of another.
    const fs::path root(path("filters" + std::to_string(index++)));
    fs::create_directories(root / "Filters");
    // Links everything except the filters folder, which is built by hand below. The rest of the
    // tree has to be there for the program to start as usual.
    for (const fs::directory_entry &entry : fs::directory_iterator(run))
      if (entry.path().filename() != "Filters") fs::create_symlink(entry.path(), root / entry.path().filename());
    for (const fs::directory_entry &entry : fs::directory_iterator(run / "Filters")) {
      const std::string name = entry.path().filename();
      // Turns "EPS.gfl" into "*.gfl", the form a row uses to leave out a whole extension.
      const std::string every = "*" + entry.path().extension().string();
      // A filter is linked only when neither its name nor its extension's pattern is in the row's
      // list.
      if (std::find(c.left.begin(), c.left.end(), name) == c.left.end() &&
          std::find(c.left.begin(), c.left.end(), every) == c.left.end())
        fs::create_symlink(entry.path(), root / "Filters" / name);
    }
    // The modules are looked up at start, so each row ends the running program, points the
    // variable at its own folder and starts again. The variable is put back at the end of the
    // pass, after the check.
    VLM_TestEndProgram();
    const ScopedEnv resources("TALVENOR_RESOURCES", root.string());
    ASSERT_NE(start(), nullptr) << said();
    // A missing list counts as no module, the same as an empty one.
    EXPECT_EQ(gd->clipboardmodules && !TV_IsListEmpty(gd->clipboardmodules), c.opens);
  }
}

// The clipboard commands through the run tree's clipboard module on the
// in-process clipboard.
class ObjectClipboard : public Arrangement {
 protected:
  using Offered = std::vector<std::pair<std::string, std::string>>;  // type, data
  static constexpr const char *kIlusType = "application/x-vellumet-ilus";

  void SetUp() override {
    Arrangement::SetUp();
    // Checked first, because without the module each of these tests would fail later in a less
    // obvious place.
    ASSERT_TRUE(gd->clipboardmodules && !TV_IsListEmpty(gd->clipboardmodules)) << "the clipboard module opens";
    talvenor::host::ClearClipboard(clipboard());
  }
  static talvenor::host::Clipboard *clipboard() { return talvenor::host::SystemClipboard(); }
  static std::vector<std::string> types() { return talvenor::host::ClipboardTypes(clipboard()); }
  // The status of the read is dropped. Callers that need the data check it for being empty before
  // they use it.
  static std::string held(const std::string &type) {
    std::string data;
    talvenor::host::ClipboardData(clipboard(), type.c_str(), data);
    return data;
  }
  static void offer(const Offered &items) {
    std::vector<talvenor::host::ClipboardItem> list;
    // The entries only point into the strings of the offered list. The loop binds by reference, so
    // the pointers stay good until the call below is done; a copy in the loop would leave them
    // dangling.
    for (const auto &[type, data] : items) list.push_back({type.c_str(), data.data(), data.size()});
    ASSERT_TRUE(talvenor::host::SetClipboardItems(clipboard(), list.data(), list.size()));
  }
  // A file that cannot be opened gives an empty string, not an error, so the caller has to check.
  static std::string fileBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static std::string tiffFixture() {
    return std::string(TALVENOR_PROGRAM_SOURCE) + "/../Filters/TIFF/tests/fixtures/grey-none.tif";
  }
  static std::string bmpFixture() {
    return std::string(TALVENOR_PROGRAM_SOURCE) + "/../Filters/bitmap-common/tests/fixtures/bmp-8.bmp";
  }
  // The objects on page 1 that were not there before.
  std::vector<Object *> pasted(const std::vector<Object *> &before) {
    // Goes by pointer, so the earlier list has to be taken right before the paste: an object drawn
    // in between would count as pasted.
    std::vector<Object *> added;
    for (Object *o : objectsOf(page1->objects))
      if (std::find(before.begin(), before.end(), o) == before.end()) added.push_back(o);
    return added;
  }
  // Every row of a bitmap's stored pixels.
  static std::vector<std::vector<uint8_t>> rowsOf(TVD_Bitmap *bitmap) {
    uint16_t width = 0, height = 0, bytes = 0;
    TVD_GetBitmapAttr(bitmap, BMATTR_Width, &width, BMATTR_Height, &height, BMATTR_BytesPerPixel, &bytes, TAG_END);
    std::vector<std::vector<uint8_t>> rows;
    for (uint16_t y = 0; y < height; ++y) {
      // Widened before multiplying, since two 16-bit values multiplied as int can overflow.
      std::vector<uint8_t> row(size_t{width} * bytes);
      // One unreadable row gives an empty result for the whole bitmap, so a partial read cannot be
      // mistaken for a shorter picture.
      if (!TVD_ReadBitmapRowA(bitmap, 0, y, width, row.data())) return {};
      rows.push_back(std::move(row));
    }
    return rows;
  }
  // Used only in failure messages.
  static std::string typeList() {
    std::string list;
    for (const std::string &type : types()) list += type + " ";
    return list;
  }
};

TEST_F(ObjectClipboard, ABoxCopiedOrCutIsPastedAsTheSameBox) {
  for (const std::string command : {"CopyObject", "CutObject"}) {
    SCOPED_TRACE(command);
    // Both passes use the same clipboard, so what the first one left has to go before the types
    // are compared.
    talvenor::host::ClearClipboard(clipboard());
    Object *made = drawBox("1 1 2 3");
    ASSERT_NE(made, nullptr);
    const size_t count = objectsOf(page1->objects).size();
    ASSERT_EQ(run(command + " OBJECTID " + idOf(made)), 1) << errorText();
    EXPECT_EQ(types(), std::vector<std::string>{kIlusType}) << "a box is a drawing alone";
    EXPECT_EQ(objectsOf(page1->objects).size(), command == "CutObject" ? count - 1 : count);
    // Taken after the copy or cut, so that for a cut the original is already missing and only the
    // pasted box counts as new.
    const std::vector<Object *> before = objectsOf(page1->objects);
    ASSERT_EQ(run("PasteObject PAGE 1"), 1) << errorText();
    const std::vector<Object *> added = pasted(before);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0]->kind, KIND_BOX);
    // The sizes are compared, 1 by 2 inches, and not the position.
    EXPECT_EQ(box(added[0]).x2 - box(added[0]).x1, kInch);
    EXPECT_EQ(box(added[0]).y2 - box(added[0]).y1, 2 * kInch);
    EXPECT_EQ(newestStep(), programText(STR_UNDO_PASTE));
    ASSERT_EQ(run("Undo"), 1);
    EXPECT_EQ(objectsOf(page1->objects), before);
  }
}

// A paste takes the drawing before any bitmap, TIFF before BMP (the TIFF
// here is grey, the BMP has a palette).
TEST_F(ObjectClipboard, PasteTakesTheDrawingThenTiffThenBmp) {
  Object *made = drawBox("1 1 2 3");
  ASSERT_NE(made, nullptr);
  ASSERT_EQ(run("CopyObject OBJECTID " + idOf(made)), 1) << errorText();
  // The drawing's bytes exist only on the clipboard, so they have to be read before the first
  // offer replaces them.
  const std::string ilus = held(kIlusType), tiff = fileBytes(tiffFixture()), bmp = fileBytes(bmpFixture());
  ASSERT_FALSE(ilus.empty() || tiff.empty() || bmp.empty());
  struct Case {
    const char *what;
    Offered offered;
    int16_t kind;
    uint16_t model;  // of a picture's bitmap
  };
  // The first two rows offer the less wanted type first, so a paste that took the first entry
  // would fail them.
  const Case cases[] = {
      {"a drawing and TIFF", {{"image/tiff", tiff}, {kIlusType, ilus}}, KIND_BOX, 0},
      {"TIFF and BMP", {{"image/bmp", bmp}, {"image/tiff", tiff}}, KIND_PICTURE, TVD_BITMAP_GREY},
      {"BMP alone", {{"image/bmp", bmp}}, KIND_PICTURE, TVD_BITMAP_PALETTE},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    offer(c.offered);
    const std::vector<Object *> before = objectsOf(page1->objects);
    ASSERT_EQ(run("PasteObject PAGE 1"), 1) << errorText();
    const std::vector<Object *> added = pasted(before);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0]->kind, c.kind);
    // Only a picture has a bitmap to look at. Testing both kinds also keeps an object of an
    // unexpected kind from being read as a picture after the check above has failed.
    if (added[0]->kind != KIND_PICTURE || c.kind != KIND_PICTURE) continue;
    const auto *picture = reinterpret_cast<const PictureObj *>(added[0]);
    ASSERT_TRUE(picture->bitmap && picture->bitmap->bitmap);
    uint16_t model = 99;
    TVD_GetBitmapAttr(picture->bitmap->bitmap, BMATTR_ColorModel, &model, TAG_END);
    EXPECT_EQ(model, c.model);
  }
}

// A picture is copied as a drawing first (replacing the clipboard), then
// as TIFF and BMP, all on the clipboard together.
TEST_F(ObjectClipboard, CopyingAPictureWritesTheDrawingThenTiffThenBmp) {
  // An entry of another type, which has to be gone afterwards: the drawing replaces what is there,
  // while TIFF and BMP are added to it.
  offer({{"text/x-older", "older"}});
  ASSERT_EQ(run("PlaceGraphic FILE \"" + tiffFixture() + "\" NOSTATUS"), 1) << errorText();
  // CopyObject is run without a target and takes the selection, so the placed picture has to be
  // the only thing selected.
  ASSERT_EQ(selected().size(), 1u);
  ASSERT_EQ(selected().front()->kind, KIND_PICTURE);
  ASSERT_EQ(run("CopyObject"), 1) << errorText() << "; on the clipboard: " << typeList();
  EXPECT_EQ(types(), (std::vector<std::string>{kIlusType, "image/tiff", "image/bmp"}));
  EXPECT_EQ(held("image/bmp").substr(0, 2), "BM");
}

// An embedded picture carries its pixels, in the drawing on the clipboard
// and in a saved document: brought back after its file is gone, it holds
// the pixels it was placed with.
TEST_F(ObjectClipboard, AnEmbeddedPictureKeepsItsPixelsAfterItsFileIsGone) {
  const std::string saved = path("kept.vlm");
  // Gives null unless exactly one object is new, so a paste that brings nothing or too much fails
  // in the caller.
  const auto pastedCopy = [this]() -> Object * {
    const std::vector<Object *> before = objectsOf(page1->objects);
    if (!run("PasteObject PAGE 1")) return nullptr;
    const std::vector<Object *> added = pasted(before);
    return added.size() == 1 ? added[0] : nullptr;
  };
  const auto reopened = [&]() -> Object * {
    if (!run("OpenDocument FILE \"" + saved + "\" FILTER iff-doc NOSTATUS")) return nullptr;
    // Looks in the current document, which is the one just opened; page1 still belongs to the
    // document of the fixture.
    Page *page = CurDocument ? VLM_FindPage(&CurDocument->le, 1) : nullptr;
    const std::vector<Object *> objects = page ? objectsOf(page->objects) : std::vector<Object *>{};
    // The saved page also holds the pictures of the row before, so the last in the stacking order
    // is taken.
    return objects.empty() ? nullptr : objects.back();  // the picture placed last
  };
  struct Case {
    const char *what;
    std::string keep;                     // the command run before the file goes
    std::function<Object *()> bringBack;  // the picture kept, brought back
  };
  const Case cases[] = {
      {"copied and pasted", "CopyObject", pastedCopy},
      {"saved and opened", "SaveDocument FILE \"" + saved + "\" FILTER iff-doc FORCE NOSTATUS", reopened},
  };
  int index = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = path("placed" + std::to_string(index++) + ".tif");
    // A copy in the test's own folder, because the file is removed below and the fixture must
    // stay.
    std::filesystem::copy_file(tiffFixture(), file);
    ASSERT_EQ(run("PlaceGraphic FILE \"" + file + "\" NOSTATUS"), 1) << errorText();
    ASSERT_EQ(selected().size(), 1u);
    const auto *placed = reinterpret_cast<const PictureObj *>(selected().front());
    // The test means something only for an embedded picture: a linked one could not bring its
    // pixels back without the file.
    ASSERT_EQ(placed->link, 0u) << "the picture is embedded";
    ASSERT_TRUE(placed->bitmap && placed->bitmap->bitmap);
    const std::vector<std::vector<uint8_t>> pixels = rowsOf(placed->bitmap->bitmap);
    ASSERT_FALSE(pixels.empty());
    // The order matters: the picture is kept while the file is there and brought back only after
    // it is gone, so the pixels cannot have been read from the file again.
    ASSERT_EQ(run(c.keep), 1) << errorText();
    std::filesystem::remove(file);
    Object *back = c.bringBack();
    ASSERT_NE(back, nullptr) << errorText();
    ASSERT_EQ(back->kind, KIND_PICTURE);
    const auto *copy = reinterpret_cast<const PictureObj *>(back);
    ASSERT_TRUE(copy->bitmap && copy->bitmap->bitmap) << "the picture brought back has a bitmap";
    EXPECT_EQ(rowsOf(copy->bitmap->bitmap), pixels);
  }
}

// What a paste brings belongs to the paste's step: undone, each object goes
// to the redo step with what it holds, comes back whole with Redo, and
// undone again goes with the redo step when a new step drops it (the leak
// checker sees what would stay behind).
TEST_F(ObjectClipboard, PastedObjectsUndoneGoWholeWithTheirRedoStep) {
  const auto gathered = [this](const char *command) -> Object * {
    const std::vector<Object *> made = boxes({"1 1 2 2", "3 3 4 4"});
    if (!run(std::string(command) + " OBJECTIDLIST " + idList(made))) return nullptr;
    // The command leaves the new object as the whole selection, which is how it is found here;
    // anything else counts as a failure.
    return selected().size() == 1 ? selected().front() : nullptr;
  };
  const auto twoMembers = [](Object *object) {
    return TV_CountNodes(talvenor::vlm::group::groupOf(object).container.objects) == 2;
  };
  const auto maskedPicture = [this]() -> Object * {
    if (!run("PlaceGraphic FILE \"" + tiffFixture() + "\" NOSTATUS") || selected().size() != 1) return nullptr;
    Object *picture = selected().front();
    Object *mask = drawBox("0.1 0.1 0.2 0.2");
    if (!mask || !run("MakePictureMask OBJECTIDLIST 2 " + idOf(picture) + " " + idOf(mask))) return nullptr;
    return picture;
  };
  const auto masked = [](Object *object) {
    const auto &picture = *reinterpret_cast<const PictureObj *>(object);
    return picture.framepath != nullptr;
  };
  // Hides the fixture's path within this test. The converted object is found by the id the command
  // gives back, so the box's own pointer is not used again.
  const auto path = [this]() -> Object * {
    Object *box = drawBox("1 1 2 2");
    if (!box || !run("ConvertToPath OBJECTID " + idOf(box))) return nullptr;
    return objectOfId(std::to_string(resultInt()).c_str());
  };
  const auto outlined = [](Object *object) {
    return VLM_GetPathLength(reinterpret_cast<const PathObj *>(object)->path) > 0;
  };
  const auto textObject = [this]() -> Object * {
    if (!run("DrawTextObj 1 1")) return nullptr;
    Object *object = objectOfId(std::to_string(resultInt()).c_str());
    const std::string text = "Kept";
    if (!object || !Mwrite_textobjdata(object, reinterpret_cast<const uint8_t *>(text.data()), 4)) return nullptr;
    return object;
  };
  const auto keptText = [](Object *object) {
    // Starts empty; the read fills it and reports the length. The text is copied into a string
    // before the handle is freed.
    MHandle out = TV_MHAlloc(vlmApp, 0, 0);
    uint32_t length = 0;
    const bool read = out && Mread_textobjdata(object, out, &length);
    const std::string text = read ? std::string(static_cast<const char *>(out->data), length) : "";
    TV_MHFree(out);
    // Searches for the word instead of comparing the whole, so other bytes around it in the data
    // do not matter.
    return text.find("Kept") != std::string::npos;
  };
  // A table whose first cell holds a formula.
  const auto table = [this]() -> Object * {
    if (!run("DrawTable 1 1 3 2 ROWS 2 COLUMNS 2")) return nullptr;
    Object *made = objectsOf(page1->objects).back();
    // SetCell works on the selected cell, so the cell has to be selected first. The formula is
    // multiplied out only by the table; here it is stored as text.
    if (!run("SelectCell OBJECTID " + idOf(made) + " CELLINDEX 0 0") || !run("SetCell VALUE =2*3")) return nullptr;
    return made;
  };
  const auto twoByTwoWithTheFormula = [this](Object *object) {
    const std::string id = idOf(object);
    // Each variable is tested for null before it is read. The cell has to give back the formula
    // "=2*3" itself, not its value 6, so a paste that kept only the result fails.
    return run("GetTable OBJECTID " + id + " ROWS r COLUMNS c") && variable("r") && variable("r")->integer == 2 &&
           variable("c") && variable("c")->integer == 2 && run("GetCell OBJECTID " + id + " CELLINDEX 0 0 VALUE v") &&
           variable("v") && std::string(variable("v")->text) == "=2*3";
  };
  struct Case {
    const char *what;
    std::function<Object *()> make;
    // Run on the original, on the pasted object and again after Redo. The first run shows that the
    // check holds for an object known to be good.
    std::function<bool(Object *)> whole;  // what the object holds is there
  };
  const Case cases[] = {
      {"a group", [&] { return gathered("CreateGroup"); }, twoMembers},
      {"a compound", [&] { return gathered("CreateCompound"); }, twoMembers},
      {"a masked picture", maskedPicture, masked},
      {"a path", path, outlined},
      {"a text object", textObject, keptText},
      {"a table with a formula", table, twoByTwoWithTheFormula},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Object *made = c.make();
    ASSERT_NE(made, nullptr) << errorText();
    ASSERT_TRUE(c.whole(made));
    ASSERT_EQ(run("CopyObject OBJECTID " + idOf(made)), 1) << errorText();
    const std::vector<Object *> before = objectsOf(page1->objects);
    ASSERT_EQ(run("PasteObject PAGE 1"), 1) << errorText();
    const std::vector<Object *> added = pasted(before);
    ASSERT_EQ(added.size(), 1u);
    ASSERT_EQ(added[0]->kind, made->kind);
    ASSERT_TRUE(c.whole(added[0]));
    // Kept as text, because Undo takes the object off the page and Redo is checked by looking the
    // id up again.
    const std::string id = idOf(added[0]);
    ASSERT_EQ(run("Undo"), 1) << errorText();
    EXPECT_EQ(objectsOf(page1->objects), before);
    ASSERT_EQ(run("Redo"), 1) << errorText();
    Object *back = objectOfId(id.c_str());
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(c.whole(back)) << "it came back whole";
    ASSERT_EQ(run("Undo"), 1) << errorText();
    // At this point the pasted object is held by the redo step alone, so dropping that step has to
    // free it with everything in it.
    ASSERT_NE(drawBox("5 5 6 6"), nullptr) << "a new step drops the redo step";
  }
}

TEST_F(Arrangement, BadTargetsAndArgumentsChangeNothing) {
  std::vector<Object *> made = boxes({"1 1 2 2", "3 3 4 4"});
  // Drawing may leave a box selected, and the rows without targets would then find one.
  ASSERT_EQ(run("SelectObject NONE"), 1);
  struct Case {
    std::string line;
    uint32_t error;
  };
  // The last two rows name a destination that is no page: an id that belongs to nothing, and a
  // plain box. Both fail the same way, before the object after FROM is touched.
  const Case cases[] = {
      {"DeleteObject", ERR_NOSELECTION},
      {"DissolveObject", ERR_NOSELECTION},
      {"Duplicate", ERR_NOSELECTION},
      {"Lock", ERR_NOSELECTION},
      {"GetObjectLock", ERR_NOSELECTION},
      {"BringToFront", ERR_NOSELECTION},
      {"SendBackward", ERR_NOSELECTION},
      {"MoveToPage PAGE 2", ERR_NOSELECTION},
      {"CutObject", ERR_NOSELECTION},
      {"SetObjectLock OBJECTID " + idOf(made[0]), ERR_INVALIDPARAMETER},
      {"MoveToPage OBJECTID 999999 FROM OBJECTID " + idOf(made[0]), ERR_NOPAGE},
      {"MoveToPage OBJECTID " + idOf(made[1]) + " FROM OBJECTID " + idOf(made[0]), ERR_NOPAGE},
  };
  const uint16_t steps = document->undocount;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(run(c.line), 0);
    EXPECT_EQ(error(), c.error) << errorText();
    EXPECT_EQ(objectsOf(page1->objects), made);
    // No row may leave a step, not even an empty one, since the user would then undo something
    // that never happened.
    EXPECT_EQ(document->undocount, steps);
    EXPECT_FALSE(made[0]->flags & OBFLAG_LOCKED);
  }
}

TEST_F(Arrangement, AnObjectCannotMoveIntoItself) {
  std::vector<Object *> made = boxes({"1 1 2 2", "3 3 4 4"});
  ASSERT_EQ(run("CreateGroup OBJECTIDLIST " + idList(made)), 1) << errorText();
  const std::string group = std::to_string(resultInt());
  // The group is both the destination and the object moved. Carried out, it would end up in its
  // own list and off the page.
  EXPECT_EQ(run("MoveToPage OBJECTID " + group + " FROM OBJECTID " + group), 0);
  EXPECT_EQ(error(), static_cast<uint32_t>(ERR_INVALIDPARAMETER));
  EXPECT_EQ(objectsOf(page1->objects).size(), 1u);
}

TEST_F(Arrangement, MoveToPageRefusesAPageOfAnotherDocument) {
  std::vector<Object *> made = boxes({"1 1 2 2", "3 3 4 4"});
  Document *other = VLM_TestCreateDocument(1, 0);
  ASSERT_NE(other, nullptr);
  Page *there = VLM_FindPage(&other->le, 1);
  ASSERT_NE(there, nullptr);
  const uint16_t steps = document->undocount;
  // The box is named by its id and found in the first document, while PAGE 1 has to mean the new
  // document's page for the two to differ.
  EXPECT_EQ(run("MoveToPage PAGE 1 FROM OBJECTID " + idOf(made[0])), 0);
  EXPECT_EQ(error(), static_cast<uint32_t>(ERR_INVALIDPARAMETER));
  EXPECT_EQ(objectsOf(page1->objects), made);
  // The refusal has to come before anything is moved, so both pages are checked.
  EXPECT_TRUE(TV_IsListEmpty(there->objects));
  EXPECT_EQ(document->undocount, steps);
}

TEST_F(Arrangement, ACancelledLockQuestionStopsTheCommand) {
  std::vector<Object *> made = boxes({"1 1 2 2", "3 3 4 4"});
  made[0]->flags |= OBFLAG_LOCKED;
  ASSERT_EQ(run("BeginLockCapture"), 1);
  // While locks are captured the stored answer takes the place of the question, and 0 is the
  // cancel.
  document->lockanswer = 0;  // the user cancels
  for (const char *command : {"DeleteObject", "BringToFront", "Duplicate"}) {
    SCOPED_TRACE(command);
    EXPECT_EQ(run(std::string(command) + " OBJECTIDLIST " + idList(made)), 0);
    EXPECT_EQ(error(), static_cast<uint32_t>(ERR_OBJECTLOCKED));
    // Only the first box is locked, yet the second must stay untouched too: the answer stops the
    // command as a whole and does not merely skip the locked object.
    EXPECT_EQ(objectsOf(page1->objects), made);
  }
  // Locks are read and changed without the question.
  EXPECT_EQ(run("GetObjectLock OBJECTIDLIST " + idList(made)), 1);
  // One box is locked and the other is not, so there is no common answer.
  EXPECT_EQ(resultText(), "UNKNOWN");
  ASSERT_EQ(run("EndLockCapture"), 1);
}

}  // namespace
