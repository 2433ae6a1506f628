// The common object record, its ids and keywords, the kinds and their
// events, on boxes drawn by script and on the plug-in kind that logs.
#include <cstring>
#include <string>
#include <vector>

#include "common/global.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "paint/paint.h"
#include "tests/object_fixture.h"

namespace {

using talvenor::vlm::objectOfId;

// Objects are driven here mostly through script commands, with the answers then checked in the
// object record itself. A script unit is 1828800 in a COORD, and a script degree is 1000 in an
// angle, which the numbers below rely on.
class Objects : public ObjectTest {};

// One row of the keyword table: the words put after a box's position and the state they must
// leave. Angles are in thousandths of a degree, so 10000 is 10 degrees.
struct KeywordCase {
  const char *words;
  int32_t angle1, angle2;
  uint32_t flags;  // of OBFLAG_FIXEDCENTER, NOPRINT, CONSTRAINED
};

TEST_F(Objects, CommonKeywordsAreOneTable) {
  // ROTATE sets both angles, while SLANT and TWIST set the first and second alone. Values wrap at
  // a full turn and keep their sign: 370 leaves 10, -400 leaves -40. NOPRINT PRINT still ends as
  // non-printing, so opposite words are not settled by the later one winning.
  const KeywordCase cases[] = {
      {"ROTATE 370", 10000, 10000, 0},
      {"ROTATE -370", -10000, -10000, 0},
      {"SKEW 10 20 ROTATE 5", 5000, 5000, 0},
      {"SKEW 10 20", 10000, 20000, 0},
      {"SLANT 7 SKEW 10", 7000, 0, 0},  // a SKEW without both values is no SKEW
      {"SLANT 30 TWIST -400", 30000, -40000, 0},
      {"ROTATE", 0, 0, 0},
      {"ABOUT 1 2", 0, 0, OBFLAG_FIXEDCENTER},
      {"ABOUTCENTER ABOUT 5", 0, 0, 0},  // ABOUT with one value does nothing
      {"NOPRINT PRINT CONSTRAIN FREE", 0, 0, OBFLAG_NOPRINT | OBFLAG_CONSTRAINED},
      {"PRINT FREE", 0, 0, 0},
  };
  for (const KeywordCase &c : cases) {
    // A fresh box for each row, so that flags or angles set by one row cannot leak into the next.
    Object *box = drawBox(std::string("1 1 2 2 ") + c.words);
    ASSERT_NE(box, nullptr) << c.words;
    EXPECT_EQ(box->angle1, c.angle1) << c.words;
    EXPECT_EQ(box->angle2, c.angle2) << c.words;
    // The mask is needed because a drawn box carries other flags too, such as OBFLAG_STROKED.
    EXPECT_EQ(box->flags & (OBFLAG_FIXEDCENTER | OBFLAG_NOPRINT | OBFLAG_CONSTRAINED), c.flags) << c.words;
  }
  Object *about = drawBox("1 1 2 2 ABOUT 1 2");
  EXPECT_EQ(about->centerx, 1828800);
  EXPECT_EQ(about->centery, 3657600);
  // ABOUTCENTER drops the fixed centre and has it computed anew: the box runs from 1 to 2, so its
  // middle is 1.5 x 1828800 = 2743200.
  ASSERT_EQ(run("EditBox ABOUTCENTER OBJECTID " + idOf(about)), 1);
  EXPECT_EQ(about->flags & OBFLAG_FIXEDCENTER, 0u);
  EXPECT_EQ(about->centerx, 2743200) << "the centre follows the middle of the box again";
}

TEST_F(Objects, DrawBoxAnswersItsIdAndIsAloneSelected) {
  Object *first = drawBox("1 1 2 2");
  ASSERT_NE(first, nullptr);
  Object *box = drawBox("0.5 1 3 4 ROTATE 30");
  ASSERT_NE(box, nullptr);
  // Has to be read before the next command runs, since it is the result of the last one, here the
  // DrawBox for the second box.
  EXPECT_EQ(resultInt(), static_cast<int32_t>(box->id));
  EXPECT_GT(box->id, first->id) << "ids count up";
  EXPECT_EQ(selected(), std::vector<Object *>{box});
  EXPECT_EQ(box->node.parent, page1);
  // The list runs from back to front, so a newly drawn box goes to its end, in front of the older
  // one.
  EXPECT_EQ(objectsOf(page1->objects), (std::vector<Object *>{first, box}));
  EXPECT_EQ(box->flags & (OBFLAG_STROKED | OBFLAG_FILLED), OBFLAG_STROKED);
  EXPECT_NE(box->fsd, nullptr) << "drawn boxes get the default paint";
  EXPECT_EQ(box->flags & OBFLAG_STALEBOUNDS, 0u);
  EXPECT_EQ(box->centerx, static_cast<COORD>((914400 + 5486400) / 2));

  // Without an OBJECTID the command takes the selected box, which is the one just drawn. Each
  // keyword is followed by the name of the variable that receives its answer; TYPE and PRINT fill
  // a plain one, ROTATION and POSITION one with named entries.
  ASSERT_EQ(run("GetBox TYPE kind ROTATION turn POSITION place PRINT print"), 1);
  EXPECT_EQ(resultInt(), static_cast<int32_t>(box->id));
  ASSERT_NE(variable("kind"), nullptr);
  EXPECT_EQ(variable("kind")->integer, KIND_BOX);
  // ROTATE 30 was stored in both angles, so SLANT and TWIST read alike. The bytes C2 B0 are the
  // degree sign in UTF-8.
  EXPECT_EQ(text(entry("turn", "SLANT")), "30\xC2\xB0");
  EXPECT_EQ(text(entry("turn", "TWIST")), "30\xC2\xB0");
  ASSERT_NE(entry("place", "LEFT"), nullptr);
  EXPECT_FLOAT_EQ(entry("place", "LEFT")->decimal, 0.5f);
  EXPECT_FLOAT_EQ(entry("place", "BOTTOM")->decimal, 4.0f);
  EXPECT_EQ(text(variable("print")), "ON");

  // OBJECTID reaches a box that is not selected. This one was drawn without ABOUT, so its mode is
  // CENTER and X is the middle of 1 and 2.
  ASSERT_EQ(run("GetBox OBJECTID " + idOf(first) + " PAGENUMBER page ABOUT centre"), 1);
  EXPECT_EQ(text(variable("page")), "1");
  EXPECT_EQ(text(entry("centre", "MODE")), "CENTER");
  EXPECT_FLOAT_EQ(entry("centre", "X")->decimal, 1.5f);
}

TEST_F(Objects, DrawBoxWantsFourCoordinatesAndGetBoxABox) {
  // Three coordinates must fail before anything is changed: no object is linked into the page and
  // no undo step is left behind.
  EXPECT_EQ(run("DrawBox 1 1 2"), 0);
  EXPECT_EQ(error(), 2u);
  EXPECT_TRUE(TV_IsListEmpty(page1->objects));
  EXPECT_EQ(document->undocount, 0) << "nothing was recorded";

  Object *box = drawBox("1 1 2 2 PAGE 2");
  ASSERT_NE(box, nullptr);
  // An object on page 2 hangs from the page's parent, not from the page, so node.parent cannot be
  // taken as the page. VLM_TrueParentPG gives the page itself.
  EXPECT_EQ(box->node.parent, page2->node.parent) << "the spread of page 2 holds its objects";
  EXPECT_EQ(VLM_TrueParentPG(box), page2);
  EXPECT_EQ(run("EditBox POSITION 1 1 2"), 1) << "a POSITION without four values is no POSITION";
  // The right edge is still 2 x 1828800, so the incomplete POSITION was passed over without
  // failing the command. The cast by way of void keeps the address as it is and so relies on a Box
  // beginning with its Object.
  EXPECT_EQ(static_cast<Box *>(static_cast<void *>(box))->x2, 3657600);
}

TEST_F(Objects, IdsNameOnlyLiveObjects) {
  Object *box = drawBox("1 1 2 2");
  ASSERT_NE(box, nullptr);
  const std::string id = idOf(box);
  // Words that must not be taken for an id: zero, no number, a number with a tail, a negative one,
  // 2^32, which would wrap to 0 if cut to 32 bits, and a number not given out here.
  const char *dead[] = {"0", "abc", "12x", "-1", "4294967296", "99999999"};
  for (const char *word : dead) {
    EXPECT_EQ(run(std::string("GetBox OBJECTID ") + word), 0) << word;
    EXPECT_EQ(error(), 1009u) << word;
    EXPECT_EQ(errorText(), "No Object") << word;
  }
  EXPECT_EQ(run("GetBox OBJECTID " + id), 1);
  EXPECT_EQ(run("EditBox OBJECTID " + std::to_string(reinterpret_cast<uintptr_t>(box))), 0) << "an address is no id";
  EXPECT_EQ(error(), 1009u);

  // Deleted with a capture, the box lives on in the undo step but no
  // script reaches it; undone, it is back under its id.
  UndoCapture *capture = VLM_BeginUndoCapture(document, "Delete");
  // VLM_DeleteOBListObjects works on a list, so the single object is wrapped in one. The list
  // belongs to the caller and is freed apart from the objects it named.
  List *list = VLM_OBListFromOBHandle(box);
  VLM_DeleteOBListObjects(document, list, capture);
  VLM_FreeOBList(list);
  VLM_EndUndoCapture(capture);
  EXPECT_EQ(objectOfId(id.c_str()), nullptr);
  ASSERT_EQ(run("Undo"), 1);
  // The same pointer comes back, not a copy: the undo step held the object itself, so its id and
  // address both survive.
  EXPECT_EQ(objectOfId(id.c_str()), box);
}

TEST_F(Objects, ConstructorsLinkWithoutSelecting) {
  // The third argument picks the end of the page's list: 0 links at the back, 1 at the front. The
  // second object made with 0 therefore lands before the first, giving behind, back, front.
  Object *back = VLM_NewObject(page1, sizeof(Box), 0, nullptr);
  Object *front = VLM_NewObject(page1, sizeof(Box), 1, nullptr);
  Object *behind = VLM_NewObject(page1, sizeof(Box), 0, nullptr);
  ASSERT_TRUE(back && front && behind);
  EXPECT_EQ(objectsOf(page1->objects), (std::vector<Object *>{behind, back, front}));
  EXPECT_EQ(back->flags, OBFLAG_STALEBOUNDS) << "bounds are computed before they are read";
  EXPECT_TRUE(selected().empty());

  // VLM_CreateObject only makes the record: it gets no parent and no flags, not even
  // OBFLAG_STALEBOUNDS. As no page holds it, it has to be destroyed by hand below.
  Object *loose = VLM_CreateObject(sizeof(Object), nullptr);
  ASSERT_NE(loose, nullptr);
  EXPECT_EQ(loose->node.parent, nullptr);
  EXPECT_EQ(loose->flags, 0u);
  EXPECT_EQ(objectOfId(idOf(loose).c_str()), nullptr) << "an object in no document is no target";
  talvenor::vlm::destroyObject(loose);
}

TEST_F(Objects, ExtensionDataWalksFromZero) {
  Object *box = drawBox("1 1 2 2");
  // Builds a handle in the layout that extension data uses: a 32-bit length word, then that many
  // bytes. The length does not count the word itself.
  auto handle = [](const std::string &bytes) {
    MHandle data = TV_MHAlloc(vlmApp, sizeof(uint32_t) + bytes.size(), 0);
    const auto length = static_cast<uint32_t>(bytes.size());
    std::memcpy(data->data, &length, sizeof length);
    std::memcpy(static_cast<char *>(data->data) + sizeof length, bytes.data(), bytes.size());
    return data;
  };
  MHandle out = TV_MHAlloc(vlmApp, sizeof(uint32_t), 0);
  // VLM_GetXData returns the id that follows the given one, and 0 asks for the first. With no data
  // at all the answer is 0, which also ends a walk.
  EXPECT_EQ(VLM_GetXData(box->xdata, 0, out), 0u) << "no extension data";
  uint32_t untouched = 0;
  std::memcpy(&untouched, out->data, sizeof untouched);
  EXPECT_EQ(untouched, 0u);

  for (uint32_t id : {7u, 3u, 9u}) {
    MHandle data = handle("entry " + std::to_string(id));
    EXPECT_EQ(VLM_SetXData(&box->xdata, id, data), 1);
    // Freed as soon as it was stored, yet the contents are read back further down, so VLM_SetXData
    // has to keep a copy of its own.
    TV_MHFree(data);
  }
  MHandle replaced = handle("three");
  // Setting an id that exists replaces its contents in place. The walk below still meets 3 between
  // 7 and 9 and not at the end.
  VLM_SetXData(&box->xdata, 3, replaced);
  TV_MHFree(replaced);

  // A handle whose length word claims more than it holds is read no
  // further than its size.
  MHandle lying = TV_MHAlloc(vlmApp, 8, 0);
  const uint32_t claimed = 1000;
  std::memcpy(lying->data, &claimed, sizeof claimed);
  // The handle has 8 bytes, 4 of them the length word, so at most 4 bytes of contents can be taken
  // whatever the word claims.
  EXPECT_EQ(VLM_SetXData(&box->xdata, 11, lying), 1);
  TV_MHFree(lying);

  std::vector<uint32_t> walked;
  std::vector<std::string> contents;
  // Each step passes the id just visited, which puts that entry's contents in out and returns the
  // next id. The first call has no entry to deliver and so passes no handle.
  for (uint32_t id = VLM_GetXData(box->xdata, 0, nullptr); id; id = VLM_GetXData(box->xdata, id, out)) {
    walked.push_back(id);
  }
  EXPECT_EQ(walked, (std::vector<uint32_t>{7, 3, 9, 11}));
  // The contents are those of the id asked for, 3, while the returned 9 is its successor.
  EXPECT_EQ(VLM_GetXData(box->xdata, 3, out), 9u);
  uint32_t length = 0;
  std::memcpy(&length, out->data, sizeof length);
  EXPECT_EQ(std::string(static_cast<char *>(out->data) + 4, length), "three");
  EXPECT_EQ(VLM_GetXData(box->xdata, 11, out), 0u) << "after the last entry";
  // The output handle is resized to the entry read: 4 bytes of length word and the 4 that the
  // short handle really held.
  EXPECT_EQ(out->size, 8u);
  TV_MHFree(out);
}

// A plug-in's module name longer than a row holds is cut to 31 bytes, and
// the cut stays inside the row.
TEST_F(Objects, AKindsModuleNameIsCutToItsRow) {
  const std::string name(40, 'm');
  ASSERT_EQ(VLM_AddObjectEvent(77, name.c_str()), 1);
  // New rows are appended, so the one just added is the last in the table.
  const ObjectKindRow &row = gd->objectkinds[gd->objectkindcount - 1];
  EXPECT_EQ(row.kind, 77);
  // Building the string from row.name stops at the terminator, so this checks both the cut from 40
  // to 31 characters and that the row is still terminated after it.
  EXPECT_EQ(std::string(row.name), std::string(31, 'm'));
}

// ------------------------------------------------------------------ events

class Dispatch : public ObjectTest {
 protected:
  // GoogleTest calls this before each test of the group, so every one of them starts with the
  // plug-in kind ready for logged() and its log.
  void SetUp() override {
    ObjectTest::SetUp();
    startWithLog();
  }
};

TEST_F(Dispatch, AnUnregisteredKindAnswersNothing) {
  Object *object = logged(page1);
  object->kind = 99;
  CBBox box;
  // A cleared box has left at INT32_MAX, so that value afterwards shows that the event did not
  // write to it.
  VLM_ClearCBBox(&box);
  EXPECT_EQ(VLM_ObjectEvent(object, OBJEVENT_DISPLAYBBOX, OBJTAG_Box, &box, TAG_END), 0u);
  EXPECT_EQ(box.left, INT32_MAX) << "neither drawn nor measured";
  EXPECT_TRUE(loggedEvents().empty());
  // The object stays on the page after the test body ends, so it is not left with a kind that has
  // no row in the table.
  object->kind = KIND_EXTENSION;
}

TEST_F(Dispatch, APlugInKindGetsItsEventWithTheObjectAndTheCallersTags) {
  Object *object = logged(page1);
  const COORD offset[2] = {10, -20};
  // The answer is 1 because both the core and the plug-in had their turn: the header is moved and
  // the event is logged.
  EXPECT_EQ(VLM_ObjectEvent(object, OBJEVENT_NUDGE, OBJTAG_Data, offset, TAG_END), 1u);
  ASSERT_EQ(log.count, 1);
  const ObjectLogEntry &nudge = log.entries[0];
  EXPECT_EQ(nudge.event, static_cast<uint32_t>(OBJEVENT_NUDGE));
  bool sawObject = false, sawOffset = false;
  for (int32_t i = 0; i < nudge.tagcount; ++i) {
    // Collected with |= over the whole list, so the position of the pairs does not matter. The
    // plug-in gets the caller's own pointers, not copies of what they point to.
    sawObject |= nudge.tags[i].ti_Tag == OBJTAG_Object && nudge.tags[i].ti_Data == reinterpret_cast<uintptr_t>(object);
    sawOffset |= nudge.tags[i].ti_Tag == OBJTAG_Data && nudge.tags[i].ti_Data == reinterpret_cast<uintptr_t>(offset);
  }
  EXPECT_TRUE(sawObject && sawOffset);
  // The offset (10, -20) is added to the header: left goes from 100 to 110, top from 200 to 180,
  // and the centre moves along by the same amount.
  EXPECT_EQ(object->coordbox.left, 110) << "the core moves a plug-in object's header";
  EXPECT_EQ(object->displaybox.top, 180);
  EXPECT_EQ(object->centerx, 210);
  // A NUDGE without OBJTAG_Data is turned down before the plug-in is called, as the unchanged log
  // count shows.
  EXPECT_EQ(VLM_ObjectEvent(object, OBJEVENT_NUDGE, TAG_END), 0u) << "no offset";
  EXPECT_EQ(log.count, 1);

  // Pairs beyond the local list are dropped, never written past it.
  log.count = 0;
  VLM_ObjectEvent(object, OBJEVENT_INFO, OBJTAG_Mode, 1, OBJTAG_Mode, 2, OBJTAG_Mode, 3, OBJTAG_Mode, 4, OBJTAG_Mode, 5,
                  OBJTAG_Mode, 6, OBJTAG_Mode, 7, OBJTAG_Mode, 8, OBJTAG_Mode, 9, OBJTAG_Mode, 10, OBJTAG_Mode, 11,
                  OBJTAG_Mode, 12, OBJTAG_Mode, 13, OBJTAG_Mode, 14, OBJTAG_Mode, 15, OBJTAG_Mode, 16, OBJTAG_Mode, 17,
                  OBJTAG_Mode, 18, OBJTAG_Mode, 19, OBJTAG_Mode, 20, OBJTAG_Mode, 21, OBJTAG_Mode, 22, TAG_END);
  ASSERT_EQ(log.count, 1);
  int32_t modes = 0;
  // Counts just the caller's pairs, since the list the plug-in sees also holds OBJTAG_Object. Of
  // the 22 passed, TAGARRAY_SIZE - 1 arrive.
  for (int32_t i = 0; i < log.entries[0].tagcount; ++i) modes += log.entries[0].tags[i].ti_Tag == OBJTAG_Mode;
  EXPECT_EQ(modes, TAGARRAY_SIZE - 1);
}

TEST_F(Dispatch, RotationTurnsTheHeaderAboutThePivot) {
  Object *object = logged(page1, {0, 0, 200, 100});
  int32_t quarter[2] = {90000, 90000};
  // The pivot is a copy, so it stays put while the event rewrites the object's own centre.
  COORD own[2] = {object->centerx, object->centery};
  ASSERT_EQ(VLM_ObjectEvent(object, OBJEVENT_ROTATE, OBJTAG_Angles, quarter, OBJTAG_Center, own, TAG_END), 1u);
  EXPECT_EQ(object->centerx, 100);
  EXPECT_EQ(object->centery, 50);
  EXPECT_EQ(object->coordbox.left, 0) << "about its own centre nothing moves";
  EXPECT_EQ(object->angle1, 90000);
  EXPECT_EQ(object->angle2, 90000);

  // 300000 + 90000 is 390000, which leaves 30000 after a full turn of 360000.
  object->angle1 = object->angle2 = 300000;
  COORD origin[2] = {0, 0};
  ASSERT_EQ(VLM_ObjectEvent(object, OBJEVENT_ROTATE, OBJTAG_Angles, quarter, OBJTAG_Center, origin, TAG_END), 1u);
  EXPECT_EQ(object->angle1, 30000) << "angles wrap by remainder";
  EXPECT_EQ(object->centerx, 50) << "a quarter turn about the origin takes (100, 50) to (50, -100)";
  EXPECT_EQ(object->centery, -100);
  // The header boxes are carried along with the centre but not turned: still 200 wide and 100
  // high, they reach from 50 - 100 = -50 and from -100 - 50 = -150.
  EXPECT_EQ(object->coordbox.left, -50);
  EXPECT_EQ(object->displaybox.top, -150);

  // For the first angle 30000 - 400000 is -370000, whose remainder by 360000 is -10000; for the
  // second 30000 - 30000 is 0.
  int32_t back[2] = {-400000, -30000};
  VLM_ObjectEvent(object, OBJEVENT_ROTATE, OBJTAG_Angles, back, TAG_END);
  EXPECT_EQ(object->angle1, 30000) << "a rotation without its centre changes nothing";
  COORD here[2] = {object->centerx, object->centery};
  VLM_ObjectEvent(object, OBJEVENT_ROTATE, OBJTAG_Angles, back, OBJTAG_Center, here, TAG_END);
  EXPECT_EQ(object->angle1, -10000) << "the remainder keeps the sign of the sum";
  EXPECT_EQ(object->angle2, 0);

  // Undone, the turn gives a plug-in kind its header geometry back.
  const CBBox before = object->coordbox;
  UndoCapture *capture = VLM_BeginUndoCapture(document, "Rotate");
  // OBJTAG_Capture makes the event record the old state before it changes anything. The turn takes
  // the centre from (50, -100) to (-100, -50), so left goes from -50 to -200.
  ASSERT_EQ(VLM_ObjectEvent(object, OBJEVENT_ROTATE, OBJTAG_Angles, quarter, OBJTAG_Center, origin, OBJTAG_Capture,
                            capture, TAG_END),
            1u);
  EXPECT_NE(object->coordbox.left, before.left);
  // Plays the capture back directly, without ending it as a step of the document first.
  EXPECT_EQ(VLM_DoUndo(capture, nullptr), 1);
  EXPECT_EQ(object->coordbox.left, before.left);
  EXPECT_EQ(object->coordbox.bottom, before.bottom);
  EXPECT_EQ(object->angle1, -10000);
}

TEST_F(Dispatch, RotationIsUndoneFromItsRecord) {
  Object *box = drawBox("1 1 2 2");
  const CBBox before = box->displaybox;
  UndoCapture *capture = VLM_BeginUndoCapture(document, "Rotate");
  int32_t angles[2] = {45000, 45000};
  COORD corner[2] = {0, 0};
  ASSERT_EQ(VLM_ObjectEvent(box, OBJEVENT_ROTATE, OBJTAG_Angles, angles, OBJTAG_Center, corner, OBJTAG_Capture, capture,
                            TAG_END),
            1u);
  // The capture has to be ended before the script's Undo can find it as the document's latest
  // step.
  VLM_EndUndoCapture(capture);
  EXPECT_EQ(box->angle1, 45000);
  EXPECT_NE(box->displaybox.left, before.left);
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(box->angle1, 0);
  EXPECT_EQ(box->displaybox.left, before.left);
  // Turning about (0, 0) moves the box as well as its angle, so the step has to restore the
  // corners along with the header.
  EXPECT_EQ(static_cast<Box *>(static_cast<void *>(box))->x1, 1828800) << "the box's corners came back too";
  ASSERT_EQ(run("Redo"), 1);
  EXPECT_EQ(box->angle1, 45000);
}

TEST_F(Dispatch, NonPrintingObjectsAreLeftOutOnPrintersAndPDF) {
  Object *object = logged(page1);
  object->flags |= OBFLAG_NOPRINT;
  // The callback accepts whatever it is handed. The plus sign turns the lambda into a plain
  // function pointer, which it must be to pass through a variable argument list.
  TVD_Output *pdf = TVD_OpenOutput(
      gd->display, TVD_OUTPUT_PDF, OUTATTR_PDFCallback,
      +[](TVD_Output *, void *, uint32_t, const TagItem *) -> int16_t { return 1; }, TAG_END);
  ASSERT_NE(pdf, nullptr);
  // Leaving the object out still answers 1: it counts as handled, unlike the 0 given when no
  // output is passed.
  EXPECT_EQ(VLM_ObjectEvent(object, OBJEVENT_REFRESH, OBJTAG_Output, pdf, TAG_END), 1u);
  EXPECT_EQ(VLM_ObjectEvent(object, OBJEVENT_REFRESHQ, OBJTAG_Output, pdf, TAG_END), 1u);
  EXPECT_TRUE(loggedEvents().empty()) << "nothing was drawn";
  // The measuring output is neither a printer nor a PDF, so the same non-printing object is drawn
  // there and the plug-in gets its event.
  EXPECT_EQ(VLM_ObjectEvent(object, OBJEVENT_REFRESH, OBJTAG_Output, gd->measuringoutput, TAG_END), 1u);
  EXPECT_EQ(loggedEvents(), std::vector<uint32_t>{OBJEVENT_REFRESH});
  EXPECT_EQ(VLM_ObjectEvent(object, OBJEVENT_REFRESH, TAG_END), 0u) << "no output";

  Object *box = drawBox("1 1 2 2 NOPRINT");
  EXPECT_EQ(VLM_ObjectEvent(box, OBJEVENT_REFRESH, OBJTAG_Output, pdf, TAG_END), 1u);
  // A box is drawn by the core and leaves no log entry, so the empty path of the output is the
  // evidence here.
  EXPECT_EQ(pdf->devicepath->count, 0) << "the box built no outline";
  TVD_CloseOutput(pdf);
}

TEST_F(Dispatch, ACancelledOutputDrawsNothingButCounts) {
  TVD_Output *pdf = TVD_OpenOutput(
      gd->display, TVD_OUTPUT_PDF, OUTATTR_PDFCallback,
      +[](TVD_Output *, void *, uint32_t, const TagItem *) -> int16_t { return 1; }, OUTATTR_Progress, "printing",
      TAG_END);
  ASSERT_NE(pdf, nullptr);
  void *progress = reinterpret_cast<void *>(TVD_GetOutputAttrTag(pdf, OUTATTR_ProgressHandle));
  if (!progress) {
    // GTEST_SKIP returns from the test at once, so the output has to be closed before it.
    TVD_CloseOutput(pdf);
    GTEST_SKIP() << "outputs have no progress requester without the requesters";
  }
  Object *object = logged(page1);
  const TagItem cancel[] = {{TAG_USER + 0x09, 1}, {TAG_END, 0}};
  TV_SetProgressRequesterAttrA(progress, cancel);
  const uintptr_t before = TVD_GetOutputAttrTag(pdf, OUTATTR_ProgressValue);
  // A cancelled output answers 0, where a non-printing object answers 1. The progress value still
  // goes up by one for the object.
  EXPECT_EQ(VLM_ObjectEvent(object, OBJEVENT_REFRESH, OBJTAG_Output, pdf, TAG_END), 0u);
  EXPECT_EQ(TVD_GetOutputAttrTag(pdf, OUTATTR_ProgressValue), before + 1);
  EXPECT_TRUE(loggedEvents().empty());
  TVD_CloseOutput(pdf);
}

TEST_F(Dispatch, TheFirstRowOfAKindWins) {
  // Adding a second row for a kind is accepted. It lands behind the core's own row, and the lookup
  // stops at the first match.
  ASSERT_EQ(VLM_AddObjectEvent(KIND_BOX, OBJECTLOG_NAME), 1);
  Object *box = drawBox("1 1 2 2");
  ASSERT_NE(box, nullptr);
  CBBox bounds;
  VLM_ClearCBBox(&bounds);
  EXPECT_EQ(VLM_ObjectEvent(box, OBJEVENT_COORDBBOX, OBJTAG_Box, &bounds, TAG_END), 1u);
  // This event gives the bare coordinates, 1 x 1828800, without the stroke weight that the display
  // box adds.
  EXPECT_EQ(bounds.left, 1828800);
  EXPECT_TRUE(loggedEvents().empty()) << "the plug-in's row for kind 5 is never reached";
}

TEST_F(Dispatch, DeletingWithACaptureKeepsTheObjectForUndo) {
  Object *first = logged(page1);
  Object *second = logged(page1);
  Object *third = logged(page1);
  // Three objects are used so that the middle one is removed: Undo then has to return it to its
  // place between the others, not just to the page.
  UndoCapture *capture = VLM_BeginUndoCapture(document, "Delete");
  List *list = VLM_OBListFromOBHandle(second);
  VLM_DeleteOBListObjects(document, list, capture);
  VLM_FreeOBList(list);
  VLM_EndUndoCapture(capture);
  EXPECT_EQ(objectsOf(page1->objects), (std::vector<Object *>{first, third}));
  EXPECT_TRUE(loggedEvents().empty()) << "the plug-in keeps its data while the step may give the object back";
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(objectsOf(page1->objects), (std::vector<Object *>{first, second, third}));
  ASSERT_EQ(run("Redo"), 1);
  EXPECT_EQ(objectsOf(page1->objects), (std::vector<Object *>{first, third}));
  // Redo moves the object back into the step, so the plug-in is still not told of a deletion.
  EXPECT_TRUE(loggedEvents().empty());

  // Without a capture the object is freed at once: a second sanitizer run
  // would see a leak or a double free otherwise.
  List *now = VLM_OBListFromOBHandle(third);
  // With no capture nothing can bring the object back, so the plug-in gets its DELETE event during
  // this call.
  VLM_DeleteOBListObjects(document, now, nullptr);
  VLM_FreeOBList(now);
  EXPECT_EQ(objectsOf(page1->objects), std::vector<Object *>{first});
  EXPECT_EQ(loggedEvents(), std::vector<uint32_t>{OBJEVENT_DELETE});
  // Released, the step tells the plug-in of the deletion it kept.
  VLM_ClearUndo(document);
  EXPECT_EQ(loggedEvents(), (std::vector<uint32_t>{OBJEVENT_DELETE, OBJEVENT_DELETE}));
}

TEST_F(Dispatch, ABoxAnswersItsGeometry) {
  Object *box = drawBox("1 1 3 2 ROTATE 90");
  ASSERT_NE(box, nullptr);
  const COORD inch = 1828800;
  // Turned a quarter about its centre (2, 1.5), the 2 x 1 inch box stands
  // 1 x 2 inches; the default stroke grows it by its weight all round.
  const COORD weight = VLM_GetStrokeWeight(box, 0);
  // The turned box spans 1.5 to 2.5 across and 0.5 to 2.5 down, widened by the stroke weight. The
  // tolerance of 1 allows for rounding in the rotation.
  EXPECT_NEAR(box->displaybox.left, inch * 3 / 2 - weight, 1);
  EXPECT_NEAR(box->displaybox.top, inch / 2 - weight, 1);
  EXPECT_NEAR(box->displaybox.right, inch * 5 / 2 + weight, 1);
  EXPECT_NEAR(box->displaybox.bottom, inch * 5 / 2 + weight, 1);

  TVD_Output *output = gd->measuringoutput;
  // Starts from an empty path, so that the count below holds only what the next events add.
  TVD_Newpath(output);
  EXPECT_EQ(VLM_ObjectEvent(box, OBJEVENT_TOPATH, OBJTAG_Output, output, TAG_END), 0u) << "the path mode is missing";
  EXPECT_EQ(VLM_ObjectEvent(box, OBJEVENT_FILLPATH, OBJTAG_Output, output, TAG_END), 1u);
  EXPECT_EQ(VLM_ObjectEvent(box, OBJEVENT_TOPATH, OBJTAG_Output, output, OBJTAG_Mode, 1, TAG_END), 1u);
  // FILLPATH and TOPATH each append one outline to the same path: four corners and the closing
  // entry make 5, twice is 10. The failed TOPATH added nothing.
  EXPECT_EQ(output->devicepath->count, 10) << "two closed outlines of four corners";

  CBBox hit{inch * 2 - 10, inch * 2 - 10, inch * 2 + 10, inch * 2 + 10};  // inside the turned box
  // The small box around (2, 2) lies inside the outline but away from its edges. With mode 1 the
  // inside counts as a hit; without a mode it does not.
  EXPECT_EQ(VLM_ObjectEvent(box, OBJEVENT_INRANGE, OBJTAG_Box, &hit, OBJTAG_Output, output, OBJTAG_Mode, 1, TAG_END),
            1u);
  EXPECT_EQ(VLM_ObjectEvent(box, OBJEVENT_INRANGE, OBJTAG_Box, &hit, OBJTAG_Output, output, TAG_END), 0u)
      << "a range selection must touch an unfilled box's outline";
  // Centred on (2.5, 2), a point on the right edge of the turned box, so it touches the outline.
  CBBox edge{inch * 5 / 2 - 10, inch * 2 - 10, inch * 5 / 2 + 10, inch * 2 + 10};
  EXPECT_EQ(VLM_ObjectEvent(box, OBJEVENT_INRANGE, OBJTAG_Box, &edge, OBJTAG_Output, output, TAG_END), 1u);
  // Lies at (1, 1), the top-left corner before the turn. The turned box starts at 1.5, so a hit
  // here would mean that the angle was ignored.
  CBBox corner{inch * 1, inch * 1 - 10, inch * 1 + 10, inch * 1};  // inside the unturned box only
  EXPECT_EQ(VLM_ObjectEvent(box, OBJEVENT_INRANGE, OBJTAG_Box, &corner, OBJTAG_Output, output, OBJTAG_Mode, 1, TAG_END),
            0u);

  List *found = VLM_CreateOBList();
  // Applies the same range test as INRANGE, but adds the object to the list in OBJTAG_Data.
  VLM_ObjectEvent(box, OBJEVENT_GETSELECTION, OBJTAG_Data, found, OBJTAG_Box, &edge, OBJTAG_Output, output, TAG_END);
  EXPECT_EQ(targetsOf(found), std::vector<Object *>{box});
  VLM_FreeOBList(found);

  TM2D *map = TV_CreateTM2D(vlmApp);
  // Relative to the centre (2, 1.5) the top-right corner (3, 1) is (1, -0.5). A quarter turn makes
  // that (-0.5, -1), which is the point (1.5, 0.5) grabbed here.
  CBBox grab{inch * 3 / 2 - 10, inch * 1 / 2 - 10, inch * 3 / 2 + 10, inch * 1 / 2 + 10};
  EXPECT_EQ(VLM_ObjectEvent(box, OBJEVENT_POINTGRAB, OBJTAG_TM2D, map, OBJTAG_Box, &grab, TAG_END), 3u)
      << "turned a quarter counter-clockwise, the top-right handle lies top-left";
  // Marks the bounds stale and empties them, so that the values checked after LOADED can only come
  // from a new computation.
  box->flags |= OBFLAG_STALEBOUNDS;
  box->displaybox = {};
  EXPECT_EQ(VLM_ObjectEvent(box, OBJEVENT_LOADED, OBJTAG_TM2D, map, TAG_END), 1u);
  EXPECT_EQ(box->flags & OBFLAG_STALEBOUNDS, 0u);
  EXPECT_NEAR(box->displaybox.left, inch * 3 / 2 - weight, 1);
  EXPECT_EQ(VLM_ObjectEvent(box, OBJEVENT_BOUND, TAG_END), 0u) << "bounds need the parent's map";
  TV_FreeTM2D(map);
}

TEST_F(Dispatch, EditBoxMovesTheCornersAndUndoTakesThemBack) {
  Object *object = drawBox("1 1 2 2");
  Box &box = *static_cast<Box *>(static_cast<void *>(object));
  ASSERT_EQ(run("EditBox POSITION 2 2 4 3 NOPRINT"), 1);
  // The reference reads the live record: x1 is 2 x 1828800, y2 is 3 x 1828800, and the centre is
  // the middle of 2 and 4, which is 3 x 1828800.
  EXPECT_EQ(box.x1, 3657600);
  EXPECT_EQ(box.y2, 5486400);
  EXPECT_EQ(object->centerx, 5486400);
  EXPECT_TRUE(object->flags & OBFLAG_NOPRINT);
  // GetUndo returns the name of the step that Undo would take back, so it has to be asked before
  // Undo runs.
  ASSERT_EQ(run("GetUndo"), 1);
  EXPECT_EQ(resultText(), "Edit Object");
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(box.x1, 1828800);
  EXPECT_EQ(object->centerx, 2743200);
  EXPECT_FALSE(object->flags & OBFLAG_NOPRINT) << "Undo takes the common keywords back too";

  Object *logging = logged(page1);
  // The id is valid but names an object that is no box. GetBox reports this with error 1024,
  // unlike the 1009 for an id that names nothing.
  ASSERT_EQ(run("GetBox OBJECTID " + idOf(logging)), 0);
  EXPECT_EQ(error(), 1024u);
  EXPECT_EQ(run("EditBox OBJECTID " + idOf(logging) + " POSITION 1 1 2 2"), 0);
  EXPECT_EQ(error(), 0u) << "another kind fails without an error of its own";
}

}  // namespace
