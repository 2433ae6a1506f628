// The line and fill dialog and its pattern editors on the no-display
// backend, answered as a person answers them: page buttons, pop-up
// choices, typing and clicks in the drawing areas. A test caller opens the
// dialog on a record and looks at the record it accepts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "host_testing.h"

#include "TalvenorApp_testing.h"
#include "TalvenorOS_testing.h"
#include "Vellumet_testing.h"
#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "paint/paint.h"
#include "tests/program_fixture.h"
#include "tests/requester_fixture.h"

using namespace talvenor::vlm;

namespace linefill_test {
namespace {

namespace driver = talvenor::host::test;
namespace host = talvenor::host;

// The two dialog ids and the pattern editor's id are the keys under which a test files its
// callbacks in Answers::act. kPoint is one point in the record's length unit, so "3pt" typed must
// come back as 3 * 25400 = 76200, and half a point as 12700.
constexpr uint16_t kLineDialog = 3067, kDashEditor = 3039, kPatternEditor = 1122;
constexpr COORD kPoint = 25400;

host::Window *windowOf(WindowHandle *requester) { return static_cast<host::Window *>(requester->hostwindow); }

// Gives the control's rectangle in the coordinates of its window, which is why callers add their
// own offsets to it and hand the sum straight to the driver. An id that is not found gives an
// empty rectangle, so cell widths derived from it are 0.
host::Rect frameOf(WindowHandle *requester, uint16_t id) {
  CtrlHandle *control = requesterControl(requester, id);
  return control ? host::ViewFrame(static_cast<host::View *>(control->view)) : host::Rect{};
}

// A click in the middle of a control, served at once unless it ends the
// requester: its own loop serves that one.
void clickIn(WindowHandle *requester, uint16_t id, bool serve = true) {
  clickRequesterControl(requester, id);
  if (serve) driver::RunUntilIdle();
}

// A click at a point of a control, counted from its top left corner.
void clickAt(WindowHandle *requester, uint16_t id, int32_t x, int32_t y) {
  const host::Rect frame = frameOf(requester, id);
  driver::Click(windowOf(requester), frame.x + x, frame.y + y, host::kButtonPrimary, 1, 0);
  driver::RunUntilIdle();
}

// Positions count from 0. A failed ASSERT here returns from this helper only, so the calling test
// goes on and its later expectations can fail as a consequence.
void choose(WindowHandle *requester, uint16_t id, int32_t position) {
  ASSERT_TRUE(choosePopupItem(requester, id, position)) << "pop-up " << id;
}

// The field emptied without an event, then the text typed into it.
void typeInto(WindowHandle *requester, uint16_t id, const char *text) {
  // Without this the typed characters would join the text already in the field. The click that
  // follows puts the cursor there, and an empty `text` leaves the field empty, which is how a test
  // asks for a default.
  TV_SetReqObjAttr(requester, id, CTRLATTR_String, "", TAG_END);
  clickIn(requester, id);
  driver::TypeText(windowOf(requester), text, 0);
  driver::RunUntilIdle();
}

std::string textOf(WindowHandle *requester, uint16_t id) {
  const auto *text = reinterpret_cast<const char *>(TV_GetReqObjAttr(requester, id, CTRLATTR_String));
  // A null text reads as empty, since building a std::string from a null pointer is undefined.
  return text ? text : "";
}
int32_t currentOf(WindowHandle *requester, uint16_t id) {
  // The attribute comes back as an unsigned word; going through the signed type of the same width
  // keeps a negative position negative.
  return static_cast<int32_t>(static_cast<intptr_t>(TV_GetReqObjAttr(requester, id, CTRLATTR_Current)));
}
bool disabled(WindowHandle *requester, uint16_t id) { return TV_GetReqObjAttr(requester, id, CTRLATTR_Disabled) != 0; }
bool hidden(WindowHandle *requester, uint16_t id) { return TV_GetReqObjAttr(requester, id, CTRLATTR_Hidden) != 0; }
// Returned unconverted because it has more than two values: the tests expect 0 for an off box and
// 2 for a mixed one.
uintptr_t stateOf(WindowHandle *requester, uint16_t id) { return TV_GetReqObjAttr(requester, id, CTRLATTR_MixedState); }

// What the test does in each requester, by its resource id; every
// requester that opens is counted.
struct Answers {
  // A requester without an entry here is still counted in `opened` but gets no answer.
  std::map<uint16_t, std::function<void(WindowHandle *)>> act;
  std::map<uint16_t, int32_t> opened;
};

// Called through the requester hook with the Answers given at installation, so that object must
// outlive the hook. It is re-entered when a callback opens another requester, for example the dash
// editor from the line page.
void answer(WindowHandle *requester, void *data) {
  auto &answers = *static_cast<Answers *>(data);
  const auto id = static_cast<uint16_t>(TV_GetWindowAttr(requester, WINATTR_RequesterId));
  // A missing key starts at 0, so the first opening counts as 1 with no setup. The count is taken
  // before the callback, so a nested requester finds its parent already counted.
  ++answers.opened[id];
  // Looked up with find rather than [], which would insert an empty function for an unknown id;
  // calling that would throw.
  auto found = answers.act.find(id);
  if (found != answers.act.end()) found->second(requester);
}

// The apply function of the test caller: how often, with which context,
// and the stroked flag it was shown.
struct Applied {
  int32_t calls = 0;
  void *context = nullptr;
};

// The context is both the object written to and the value recorded, so the test can compare it
// with the address it passed in.
void noteApply(LayoutElement *, FillStrokeEdit *, void *context) {
  auto *applied = static_cast<Applied *>(context);
  ++applied->calls;
  applied->context = context;
}

class LineFillDialog : public ProgramTest {
 protected:
  // The base class goes first because the document is made inside the running program. The record
  // then starts filled and stroked with one stroke, and the remembered page is reset because it
  // lives in the global data and would otherwise carry over from an earlier test.
  void SetUp() override {
    ProgramTest::SetUp();
    document = VLM_TestCreateDocument(1, 0);
    ASSERT_NE(document, nullptr);
    VLM_DefaultFillStrokeEdit(&record);
    record.contentflags = FSEDIT_FILLED | FSEDIT_STROKED;
    record.filled = 1;
    record.stroked = 1;
    record.strokecount = 1;
    gd->linefillpanel = 0;
  }

  void TearDown() override {
    // The hook data points at an Answers on a test's stack, so the hook is removed before the
    // program is shut down.
    TV_TestSetRequesterHook(nullptr, nullptr);
    ProgramTest::TearDown();
  }

  // The test caller: the dialog on `record` in the mode given, answered by
  // `answers`; the dialog's result.
  int32_t open(uint16_t mode, Answers &answers, LineFillApply apply = nullptr, void *context = nullptr) {
    // The hook is in place only while the dialog runs. get_linefill returns after the dialog has
    // ended, so by then `answers` holds its final counts. A result of 1 means accepted and 0 means
    // nothing was taken.
    TV_TestSetRequesterHook(answer, &answers);
    const int32_t result = get_linefill(nullptr, &document->le, &record, mode, apply, context);
    TV_TestSetRequesterHook(nullptr, nullptr);
    return result;
  }

  // The dialog answered by `act` and closed with OK.
  int32_t accept(uint16_t mode, std::function<void(WindowHandle *)> act) {
    Answers answers;
    // An ASSERT that fails inside `act` leaves only `act`, so OK is still clicked and the dialog
    // ends. That click is not served here: the callback has to return first, and the requester's
    // own loop then handles it.
    answers.act[kLineDialog] = [act](WindowHandle *r) {
      act(r);
      clickIn(r, 1, false);
    };
    return open(mode, answers);
  }

  Document *document = nullptr;
  FillStrokeEdit record{};
};

constexpr uint16_t kBoth = LINEFILL_STROKES | LINEFILL_FILL;

// ------------------------------------------------------------ modes

TEST_F(LineFillDialog, TheModeChoosesThePagesAndWhatOKReturns) {
  // `remembered` is the page stored before opening and `pageShown` the page expected in spite of
  // it. The three After fields are what OK must leave in a record that went in both filled and
  // stroked.
  struct Row {
    const char *what;
    uint16_t mode;
    uint16_t remembered;
    uint16_t strokes;
    int32_t pageShown;
    bool lineButtonOff, fillButtonOff, severalShown;
    uint16_t strokedAfter, filledAfter, strokesAfter;
  };
  // The modes limit both the pages and the result. In "cell fill" the remembered page 0 is not
  // open to a fill-only mode, so page 1 appears and `stroked` goes from 1 to 0. In "underline" the
  // remembered page 1 gives way to page 0, `filled` drops to 0 and the count of 2 strokes stays.
  const Row rows[] = {
      {"cell fill", LINEFILL_FILL, 0, 1, 1, true, false, false, 0, 1, 1},
      {"objects, two strokes", kBoth, 0, 2, 0, false, false, false, 1, 1, 1},
      {"underline", LINEFILL_SEVERAL | LINEFILL_STROKES, 1, 2, 0, false, true, true, 1, 0, 2},
      {"rules", LINEFILL_STROKES, 1, 1, 0, false, true, false, 1, 0, 1},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    VLM_DefaultFillStrokeEdit(&record);
    record.filled = record.stroked = 1;
    record.strokecount = row.strokes;
    gd->linefillpanel = row.remembered;
    // No page has this number, so a callback that did not run is noticed.
    int32_t page = -1;
    bool lineOff = false, fillOff = false, several = false;
    ASSERT_EQ(accept(row.mode,
                     [&](WindowHandle *r) {
                       page = currentOf(r, 90);
                       lineOff = disabled(r, 10);
                       fillOff = disabled(r, 11);
                       // Control ids are reused from page to page: 101 is the number of strokes on
                       // the line page but the fill type on the fill page. The check of
                       // `pageShown` keeps the fill page's visible controls from being taken for
                       // the stroke ones.
                       several = row.pageShown == 0 && !hidden(r, 101) && !hidden(r, 102) && !hidden(r, 110);
                     }),
              1);
    EXPECT_EQ(page, row.pageShown);
    EXPECT_EQ(lineOff, row.lineButtonOff);
    EXPECT_EQ(fillOff, row.fillButtonOff);
    EXPECT_EQ(several, row.severalShown);
    EXPECT_EQ(record.stroked, row.strokedAfter);
    EXPECT_EQ(record.filled, row.filledAfter);
    EXPECT_EQ(record.strokecount, row.strokesAfter);
  }
}

TEST_F(LineFillDialog, ApplyCallsTheCallerAndCancelOrTheCloseBoxStillReturnNothing) {
  // Both ways out without OK must behave alike, also after Apply has been used.
  for (bool closeBox : {false, true}) {
    SCOPED_TRACE(closeBox ? "close box" : "Cancel");
    Applied applied;
    Answers answers;
    bool applyShown = false;
    answers.act[kLineDialog] = [&](WindowHandle *r) {
      applyShown = !hidden(r, 3);
      // A changed value makes the later comparison meaningful: the dialog now holds 40 % while the
      // caller's record still has its old tint.
      typeInto(r, 131, "40");
      // Apply is clicked twice and served each time, because it leaves the dialog open. Two calls
      // are expected, so the second click must not be swallowed for lack of a new change.
      clickIn(r, 3);
      clickIn(r, 3);
      if (closeBox)
        driver::RequestClose(windowOf(r));
      else
        clickIn(r, 2, false);
    };
    const FillStrokeEdit before = record;
    // The result is 0 although Apply ran twice: Apply hands the values to the caller's function,
    // and only OK stores them in the record.
    EXPECT_EQ(open(kBoth, answers, noteApply, &applied), 0);
    EXPECT_TRUE(applyShown);
    EXPECT_EQ(applied.calls, 2);
    EXPECT_EQ(applied.context, &applied);
    EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0) << "the caller's record is untouched";
  }
  bool applyShown = true;
  EXPECT_EQ(accept(kBoth, [&](WindowHandle *r) { applyShown = !hidden(r, 3); }), 1);
  EXPECT_FALSE(applyShown) << "without an apply function there is no Apply";
}

TEST_F(LineFillDialog, ThePageShownLastOpensNextTimeAndTypedValuesSurviveASwitch) {
  ASSERT_EQ(accept(kBoth,
                   [](WindowHandle *r) {
                     // Entry 9 of the weight pop-up is the one that opens field 112 for typing;
                     // with a preset chosen the field is disabled.
                     choose(r, 111, 9);
                     typeInto(r, 112, "3pt");
                     clickIn(r, 12);  // screens
                     clickIn(r, 11);  // fill
                     // Tints are stored in hundredths of a percent, so 25 becomes 2500.
                     typeInto(r, 122, "25");
                     clickIn(r, 13);  // trapping
                   }),
            1);
  EXPECT_EQ(record.strokes[0].weight, 3 * kPoint);
  EXPECT_EQ(record.fill.colors[0].tint, 2500);
  // The page showing when OK was clicked is remembered, here trapping with index 3. The values
  // typed on the line and fill pages were stored although neither page was in view at the end.
  EXPECT_EQ(gd->linefillpanel, 3);
  int32_t page = -1;
  uintptr_t button = 0;
  ASSERT_EQ(accept(kBoth,
                   [&](WindowHandle *r) {
                     // Read before the tab is used, so these two show what the dialog opened with:
                     // page 3, with the trapping button pressed in to match.
                     page = currentOf(r, 90);
                     button = TV_GetReqObjAttr(r, 13, CTRLATTR_State);
                     driver::ChooseTab(static_cast<host::View *>(requesterControl(r, 90)->view), 1);
                     driver::RunUntilIdle();
                   }),
            1);
  EXPECT_EQ(page, 3);
  EXPECT_EQ(button, 1u);
  EXPECT_EQ(gd->linefillpanel, 1) << "a tab switches pages as the buttons do";
}

// Memory that runs out while the dialog is made: it does not open, or
// opens whole; either way the caller's record is as it was.
TEST_F(LineFillDialog, WithoutMemoryTheDialogDoesNotOpenAndTheRecordStays) {
  Answers answers;
  // Cancel is the answer in the runs where the dialog does open, so the result is 0 either way and
  // the record must stay the same in both.
  answers.act[kLineDialog] = [](WindowHandle *r) { clickIn(r, 2, false); };
  // A first run with enough memory counts the allocations that opening and cancelling take. That
  // number bounds the failure points tried below.
  const uint32_t before = OS_TestAllocationCount();
  EXPECT_EQ(open(kBoth, answers), 0);
  const auto needed = static_cast<int32_t>(OS_TestAllocationCount() - before);
  ASSERT_EQ(answers.opened[kLineDialog], 1);
  const FillStrokeEdit kept = record;
  int32_t refused = 0;
  // About forty failure points are spread over the run. With 1000 allocations the step is 25 and
  // the counts go 0, 25, up to 975; below 40 allocations the division gives 0 and max makes the
  // step 1, without which the loop would not end.
  for (int32_t count = 0; count < needed; count += std::max(1, needed / 40)) {
    SCOPED_TRACE(count);
    // The counts are cleared for each run, since they are the only way to tell a dialog that did
    // not open from one that was cancelled.
    answers.opened.clear();
    TV_TestSetRequesterHook(answer, &answers);
    // Failures are armed after the hook is set and lifted directly after the call, so they strike
    // the dialog and its answer and not the test's own checks.
    OS_TestFailAllocationsAfter(count);
    const int32_t result = get_linefill(nullptr, &document->le, &record, kBoth, nullptr, nullptr);
    OS_TestFailAllocationsAfter(-1);
    TV_TestSetRequesterHook(nullptr, nullptr);
    EXPECT_EQ(result, 0);
    if (answers.opened[kLineDialog] == 0) ++refused;
    EXPECT_EQ(std::memcmp(&record, &kept, sizeof record), 0);
  }
  EXPECT_GT(refused, 0) << "some runs end before the dialog opens";
}

// ------------------------------------------------------------ line page

TEST_F(LineFillDialog, TheLinePageShowsTheStrokeAndStoresWhatIsChosen) {
  // For each row `stored` prepares the stroke, `seen` checks how the dialog shows it, `act`
  // changes it and `check` examines the accepted record.
  struct Row {
    const char *what;
    std::function<void(StrokeEdit &)> stored;
    std::function<void(WindowHandle *)> act;
    std::function<void(WindowHandle *)> seen;  // before the act
    std::function<void(const FillStrokeEdit &)> check;
  };
  const std::vector<Row> rows = {
      {"half a point", [](StrokeEdit &s) { s.weight = 12700; }, [](WindowHandle *) {},
       [](WindowHandle *r) {
         // 12700 is half of 25400 and has a preset of its own, entry 1, so there is nothing to
         // type and the field is disabled.
         EXPECT_EQ(currentOf(r, 111), 1);
         EXPECT_TRUE(disabled(r, 112));
       },
       [](const FillStrokeEdit &f) { EXPECT_EQ(f.strokes[0].weight, 12700); }},
      {"a point and a half, then 0.6 pt typed", [](StrokeEdit &s) { s.weight = 38100; },
       [](WindowHandle *r) {
         // 0.6 * 25400 = 15240. The stored 38100, a point and a half, matches no preset either, so
         // the pop-up stands at entry 9 before and after the typing.
         typeInto(r, 112, "0.6pt");
         EXPECT_EQ(currentOf(r, 111), 9);
       },
       [](WindowHandle *r) {
         EXPECT_EQ(currentOf(r, 111), 9);
         EXPECT_FALSE(disabled(r, 112));
       },
       [](const FillStrokeEdit &f) { EXPECT_EQ(f.strokes[0].weight, 15240); }},
      {"dash 0xFF18, then solid",
       [](StrokeEdit &s) {
         // The first dash byte is the number of bits, 16, and the next two hold the bits, so
         // dashlength counts 3 bytes. The pop-up recognises FF 18 as entry 4. Choosing solid must
         // also drop the bytes, leaving a length of 0.
         s.style = FSSTROKE_PATTERN;
         s.dashlength = 3;
         s.dash[0] = 16;
         s.dash[1] = 0xFF;
         s.dash[2] = 0x18;
       },
       [](WindowHandle *r) { choose(r, 113, 1); }, [](WindowHandle *r) { EXPECT_EQ(currentOf(r, 113), 4); },
       [](const FillStrokeEdit &f) {
         EXPECT_EQ(f.strokes[0].style, FSSTROKE_SOLID);
         EXPECT_EQ(f.strokes[0].dashlength, 0u);
       }},
      {"a preset dash", [](StrokeEdit &) {}, [](WindowHandle *r) { choose(r, 113, 3); },
       [](WindowHandle *r) { EXPECT_EQ(currentOf(r, 113), 1); },
       [](const FillStrokeEdit &f) {
         // Entry 3 is eight bits on and eight off, FF 00, stored in the same form as an edited
         // pattern: the bit count and then two bytes.
         EXPECT_EQ(f.strokes[0].style, FSSTROKE_PATTERN);
         ASSERT_EQ(f.strokes[0].dashlength, 3u);
         EXPECT_EQ(f.strokes[0].dash[0], 16);
         EXPECT_EQ(f.strokes[0].dash[1], 0xFF);
         EXPECT_EQ(f.strokes[0].dash[2], 0x00);
       }},
      {"Arrow2 at the end, Arrow1 at the start", [](StrokeEdit &) {},
       [](WindowHandle *r) {
         // The end is set before the start so that a mix-up of the two pop-ups shows. They are
         // stored differently: Arrow2 as FSEND_NAMED with its name, Arrow1 as FSEND_ARROW with a
         // name length of 0.
         choose(r, 124, 3);
         choose(r, 123, 2);
       },
       [](WindowHandle *) {},
       [](const FillStrokeEdit &f) {
         EXPECT_EQ(f.strokes[0].lineend, FSEND_NAMED);
         ASSERT_EQ(f.strokes[0].lineendnamelength, 6u);
         EXPECT_EQ(std::string(reinterpret_cast<const char *>(f.strokes[0].lineendname), 6), "Arrow2");
         EXPECT_EQ(f.strokes[0].linestart, FSEND_ARROW);
         EXPECT_EQ(f.strokes[0].linestartnamelength, 0u);
       }},
      {"a stored Ball shows its entry; an unknown name shows flat and stays",
       [](StrokeEdit &s) {
         // The name is stored in capitals and still finds entry 12, so the lookup ignores case.
         // "Comet" finds nothing and shows entry 0, yet OK must leave the name alone because the
         // pop-up was not touched; writing back what the pop-up shows would lose it.
         s.lineend = FSEND_NAMED;
         std::memcpy(s.lineendname, "BALL", 4);
         s.lineendnamelength = 4;
         s.linestart = FSEND_NAMED;
         std::memcpy(s.linestartname, "Comet", 5);
         s.linestartnamelength = 5;
       },
       [](WindowHandle *) {},
       [](WindowHandle *r) {
         EXPECT_EQ(currentOf(r, 124), 12);
         EXPECT_EQ(currentOf(r, 123), 0);
       },
       [](const FillStrokeEdit &f) {
         EXPECT_EQ(f.strokes[0].linestartnamelength, 5u);
         EXPECT_EQ(std::memcmp(f.strokes[0].linestartname, "Comet", 5), 0);
       }},
      {"bevel keeps the limit",
       [](StrokeEdit &s) {
         s.join = FSJOIN_MITER;
         s.miterlimit = 30000;
       },
       [](WindowHandle *r) {
         // A bevel has no use for the miter limit, so its field is disabled, but the stored 30000
         // must survive for a later return to miter.
         choose(r, 121, 2);
         EXPECT_TRUE(disabled(r, 122));
       },
       [](WindowHandle *r) { EXPECT_FALSE(disabled(r, 122)); },
       [](const FillStrokeEdit &f) {
         EXPECT_EQ(f.strokes[0].join, FSJOIN_BEVEL);
         EXPECT_EQ(f.strokes[0].miterlimit, 30000);
       }},
      {"a blend with its amount", [](StrokeEdit &s) { s.fill.colors[0].blend = FSBLEND_NONE; },
       [](WindowHandle *r) {
         // Ticking the box turns FSBLEND_NONE into FSBLEND_SOLID and opens the amount field, where
         // 30 is stored as 3000. The tint "200/4" is worked out to 50 and stored as 5000.
         clickIn(r, 135);
         EXPECT_FALSE(disabled(r, 136));
         typeInto(r, 136, "30");
         typeInto(r, 131, "200/4");
       },
       [](WindowHandle *r) { EXPECT_TRUE(disabled(r, 136)); },
       [](const FillStrokeEdit &f) {
         EXPECT_EQ(f.strokes[0].fill.colors[0].blend, FSBLEND_SOLID);
         EXPECT_EQ(f.strokes[0].fill.colors[0].blendamount, 3000);
         EXPECT_EQ(f.strokes[0].fill.colors[0].tint, 5000) << "fields are expressions";
       }},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    // Starting each row from the defaults keeps one row's stroke out of the next.
    VLM_DefaultFillStrokeEdit(&record);
    record.stroked = 1;
    record.strokecount = 1;
    row.stored(record.strokes[0]);
    gd->linefillpanel = 0;
    ASSERT_EQ(accept(kBoth,
                     [&](WindowHandle *r) {
                       row.seen(r);
                       row.act(r);
                     }),
              1);
    row.check(record);
  }
}

TEST_F(LineFillDialog, TouchingAStrokeSettingStrokesTheTarget) {
  // `mixed` says that the targets disagree about being stroked, `shown` is the state expected of
  // the stroke box, and the last two are the flag and the mixed bit after OK.
  struct Row {
    const char *what;
    uint32_t mixed;
    uint16_t stroked;
    std::function<void(WindowHandle *)> act;
    uintptr_t shown;
    uint16_t strokedAfter;
    uint32_t mixedAfter;
  };
  // A mixed box left alone keeps its bit, so the caller can still tell that no choice was made.
  // Choosing a cap decides it: `stroked` becomes 1 and the bit is cleared. Without the mixed bit
  // an unstroked target simply becomes stroked.
  const Row rows[] = {
      {"cap of an unstroked target", 0, 0, [](WindowHandle *r) { choose(r, 120, 2); }, 0, 1, 0},
      {"left alone while mixed", FSEDIT_STROKED, 0, [](WindowHandle *) {}, 2, 0, FSEDIT_STROKED},
      {"cap while mixed", FSEDIT_STROKED, 0, [](WindowHandle *r) { choose(r, 120, 1); }, 2, 1, 0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    VLM_DefaultFillStrokeEdit(&record);
    record.stroked = row.stroked;
    record.mixedflags = row.mixed;
    record.strokecount = 1;
    // 99 is no state of the box, so a callback that did not run cannot pass for one.
    uintptr_t shown = 99;
    ASSERT_EQ(accept(kBoth,
                     [&](WindowHandle *r) {
                       shown = stateOf(r, 100);
                       row.act(r);
                     }),
              1);
    EXPECT_EQ(shown, row.shown);
    EXPECT_EQ(record.stroked, row.strokedAfter);
    EXPECT_EQ(record.mixedflags & FSEDIT_STROKED, row.mixedAfter);
  }
}

TEST_F(LineFillDialog, TwoStrokesKeepWhatWasTypedForEach) {
  record.strokecount = 2;
  // Both strokes start equal, so a difference afterwards comes from what is typed below.
  record.strokes[1] = record.strokes[0];
  ASSERT_EQ(accept(LINEFILL_SEVERAL | LINEFILL_STROKES,
                   [](WindowHandle *r) {
                     // The pop-up counts from 0, so 1 stands for two strokes. The dialog opens on
                     // the first of them.
                     EXPECT_EQ(currentOf(r, 101), 1);
                     choose(r, 111, 9);
                     typeInto(r, 112, "4pt");
                     // Switching to the second stroke must first read the fields back into the
                     // first, or the 4 pt typed above would be lost or land in the wrong stroke.
                     choose(r, 102, 1);
                     choose(r, 111, 9);
                     typeInto(r, 112, "2pt");
                     typeInto(r, 110, "1pt");
                     choose(r, 101, 0);  // one stroke: the second is read back, the first shown
                     EXPECT_EQ(currentOf(r, 102), 0);
                     // Entry 9 was used for typing, but a stroke shown again is matched against
                     // the presets, and 4 pt is entry 5.
                     EXPECT_EQ(currentOf(r, 111), 5) << "the first stroke's 4 pt";
                   }),
            1);
  EXPECT_EQ(record.strokecount, 1);
  EXPECT_EQ(record.strokes[0].weight, 4 * kPoint);
  // With the count reduced to 1 the second stroke is no longer in use, yet its weight and offset
  // are kept, so going back to two strokes can bring them back.
  EXPECT_EQ(record.strokes[1].weight, 2 * kPoint);
  EXPECT_EQ(record.strokes[1].offset, kPoint);
}

TEST_F(LineFillDialog, ANamedColourIsTakenFromItsStyle) {
  ASSERT_EQ(run("NewStyleTag Brand COLOR"), 1) << errorText();
  // This bit marks the colour as undefined. The pop-up then has an extra line to show, and
  // choosing a real entry must clear the bit.
  record.strokes[0].fill.colors[0].mixed = 1;
  int32_t shown = -1;
  std::vector<std::string> entries;
  ASSERT_EQ(accept(kBoth,
                   [&](WindowHandle *r) {
                     shown = currentOf(r, 130);
                     // The pop-up's own list is walked in order, so an index in `entries` is also
                     // a position that `choose` accepts.
                     auto *list = reinterpret_cast<List *>(TV_GetReqObjAttr(r, 130, CTRLATTR_List));
                     for (void *node = TV_FirstNode(list); node; node = TV_NextNode(node)) {
                       const auto *name = reinterpret_cast<const char *>(TV_GetNodeAttr(node, NODEATTR_Name));
                       entries.push_back(name ? name : "");
                     }
                     // The entry's text ends with a space and std::find compares whole strings, so
                     // the space is needed here. Without a match the result is the size of the
                     // list, one past its last position.
                     const auto brand = std::find(entries.begin(), entries.end(), "Brand ") - entries.begin();
                     choose(r, 130, static_cast<int32_t>(brand));
                   }),
            1);
  ASSERT_GE(entries.size(), 4u);
  // rfind with position 0 looks for the text at the very start only, so this is a test for a
  // prefix.
  EXPECT_EQ(entries[static_cast<size_t>(shown)].rfind(programText(STR_CURRENTSTYLE), 0), 0u)
      << "an undefined colour shows the list's extra line";
  const ColorEdit &color = record.strokes[0].fill.colors[0];
  EXPECT_EQ(color.mixed & 1, 0);
  // A named colour gets its values from the style, so FSCOLOR_NAMED is set and FSCOLOR_DEFINED
  // cleared. The name itself is stored without the pop-up's trailing space.
  EXPECT_EQ(color.flags & (FSCOLOR_NAMED | FSCOLOR_DEFINED), FSCOLOR_NAMED);
  EXPECT_EQ(nameText(color.name), "Brand");
  // The custom line makes the colour its own again, keeping its values.
  ASSERT_EQ(accept(kBoth, [&](WindowHandle *r) { choose(r, 130, 1); }), 1);
  EXPECT_EQ(record.strokes[0].fill.colors[0].flags & (FSCOLOR_NAMED | FSCOLOR_DEFINED), FSCOLOR_DEFINED);
}

// ------------------------------------------------------------ fill page

TEST_F(LineFillDialog, TheFillPageFollowsTheFillType) {
  struct Row {
    const char *what;
    std::function<void(FillEdit &)> stored;
    std::function<void(WindowHandle *)> act;
    std::function<void(const FillEdit &)> check;
  };
  const std::vector<Row> rows = {
      {"solid to radial",
       [](FillEdit &f) {
         // Leftover geometry in a solid fill must not show up as the centre of the gradient:
         // choosing radial resets both values to 0.
         f.style = 1;
         f.geometry[0] = f.geometry[1] = 12345;
       },
       [](WindowHandle *r) {
         EXPECT_TRUE(hidden(r, 123));
         EXPECT_TRUE(hidden(r, 130));
         // The record's fill style is the pop-up position plus 1, so position 2 gives style 3
         // here, and the rows below go from 3 to 4 and from 1 to 2.
         choose(r, 101, 2);
         EXPECT_FALSE(hidden(r, 133));
         EXPECT_FALSE(hidden(r, 123));
         EXPECT_TRUE(hidden(r, 131));
         // The text is parsed back instead of compared, so the check does not depend on how a
         // length is written out.
         EXPECT_EQ(VLM_AtoHC(textOf(r, 133).c_str(), nullptr, nullptr), 0);
         EXPECT_EQ(VLM_AtoVC(textOf(r, 134).c_str(), nullptr, nullptr), 0);
       },
       [](const FillEdit &f) {
         EXPECT_EQ(f.style, 3);
         EXPECT_EQ(f.geometry[0], 0);
         EXPECT_EQ(f.geometry[1], 0);
       }},
      {"shape gradient", [](FillEdit &f) { f.style = 1; },
       [](WindowHandle *r) {
         choose(r, 101, 3);
         EXPECT_FALSE(hidden(r, 132));
         EXPECT_TRUE(hidden(r, 133));
         // 914400 is 36 * 25400, that is 36 points or half an inch, the value a shape gradient
         // starts with.
         EXPECT_EQ(VLM_AtoRC(textOf(r, 132).c_str(), nullptr, nullptr), 914400);
       },
       [](const FillEdit &f) {
         EXPECT_EQ(f.style, 4);
         EXPECT_EQ(f.geometry[0], 914400);
       }},
      {"INVSAW, then linear",
       [](FillEdit &f) {
         f.style = 2;
         f.ramp = FSRAMP_INVSAW;
       },
       [](WindowHandle *r) {
         // INVSAW sits at position 7. Field 131, the angle, is visible because style 2 is a linear
         // gradient.
         EXPECT_EQ(currentOf(r, 130), 7);
         EXPECT_FALSE(hidden(r, 131));
         choose(r, 130, 0);
       },
       [](const FillEdit &f) { EXPECT_EQ(f.ramp, FSRAMP_LINEAR); }},
      {"tints typed", [](FillEdit &f) { f.style = 2; },
       [](WindowHandle *r) {
         // A tint may be typed with or without its percent sign: 50 gives 5000 and 12.5% gives
         // 1250.
         typeInto(r, 122, "50");
         typeInto(r, 125, "12.5%");
       },
       [](const FillEdit &f) {
         EXPECT_EQ(f.colors[0].tint, 5000);
         EXPECT_EQ(f.colors[1].tint, 1250);
       }},
      {"a tint over 100 % is held to the record's range", [](FillEdit &f) { f.style = 1; },
       [](WindowHandle *r) { typeInto(r, 122, "700"); },
       [](const FillEdit &f) { EXPECT_EQ(f.colors[0].tint, FS_FULL); }},
      {"a linear angle", [](FillEdit &f) { f.style = 1; },
       [](WindowHandle *r) {
         choose(r, 101, 1);
         EXPECT_EQ(VLM_AtoAngle(textOf(r, 131).c_str()), 0);
         // Angles are stored in thousandths of a degree: PI*10 is 31.4159 and is rounded to 31416.
         typeInto(r, 131, "PI*10");
       },
       [](const FillEdit &f) {
         EXPECT_EQ(f.style, 2);
         EXPECT_EQ(f.angle, 31416);
       }},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    VLM_DefaultFillStrokeEdit(&record);
    record.filled = 1;
    row.stored(record.fill);
    // Opening on page 1 saves the rows a page switch and makes the ids they use those of the fill
    // page.
    gd->linefillpanel = 1;
    ASSERT_EQ(accept(kBoth, row.act), 1);
    row.check(record.fill);
  }
}

TEST_F(LineFillDialog, ChangingTheRampFillsAnUnfilledTarget) {
  record.filled = 0;
  record.fill.style = 2;
  gd->linefillpanel = 1;
  uintptr_t before = 99;
  ASSERT_EQ(accept(kBoth,
                   [&](WindowHandle *r) {
                     before = stateOf(r, 100);
                     // Position 3 is FSRAMP_INVLOG. As on the line page, changing a setting
                     // switches its owner on, so the record goes from `filled` 0 to 1.
                     choose(r, 130, 3);
                   }),
            1);
  EXPECT_EQ(before, 0u);
  EXPECT_EQ(record.filled, 1);
  EXPECT_EQ(record.fill.ramp, FSRAMP_INVLOG);
}

// The names in a pop-up's list, and the one it shows.
std::vector<std::string> popupNames(WindowHandle *requester, uint16_t id) {
  // The names are copied into strings because the list may be rebuilt while the test still needs
  // the earlier ones.
  std::vector<std::string> names;
  auto *list = reinterpret_cast<List *>(TV_GetReqObjAttr(requester, id, CTRLATTR_List));
  for (void *node = TV_FirstNode(list); node; node = TV_NextNode(node)) {
    const auto *name = reinterpret_cast<const char *>(TV_GetNodeAttr(node, NODEATTR_Name));
    names.emplace_back(name ? name : "");
  }
  return names;
}

// A style made in the styles dialog opened from the first colour of a
// gradient reaches the second colour's pop-up at once, and the second
// colour keeps showing (and storing) its own style although the new name
// sorts before it.
TEST_F(LineFillDialog, AStyleMadeFromTheFirstColourReachesTheSecondPopup) {
  constexpr uint16_t kStylesDialog = 3086, kColorEditor = 1074;
  ASSERT_EQ(run("NewStyleTag Red COLOR"), 1) << errorText();
  ASSERT_EQ(run("NewStyleTag Zed COLOR"), 1) << errorText();
  record.fill.style = 2;
  // Both colours are tied to their styles, named and not defined, so the pop-ups have to find them
  // by name. The cast is needed because the flag arithmetic is done in int.
  for (auto [which, name] : {std::pair{0, "Red"}, std::pair{1, "Zed"}}) {
    ColorEdit &color = record.fill.colors[which];
    setName(color.name, name);
    color.flags = static_cast<uint8_t>((color.flags | FSCOLOR_NAMED) & ~FSCOLOR_DEFINED);
  }
  gd->linefillpanel = 1;
  std::vector<std::string> before, after;
  int32_t shownBefore = -1, shownAfter = -1;
  Answers answers;
  answers.act[kLineDialog] = [&](WindowHandle *r) {
    before = popupNames(r, 123);
    shownBefore = currentOf(r, 123);
    // This click opens the styles dialog, which opens the colour editor. Both are answered and
    // closed inside the call, so when it returns the second pop-up can be read in its updated
    // state.
    clickIn(r, 121);
    after = popupNames(r, 123);
    shownAfter = currentOf(r, 123);
    clickIn(r, 1, false);
  };
  answers.act[kStylesDialog] = [](WindowHandle *r) {
    // Button 5 makes the new style through the colour editor, and button 2 then closes the styles
    // dialog. The latter is not served here because it ends this requester.
    clickIn(r, 5);
    clickIn(r, 2, false);
  };
  answers.act[kColorEditor] = [](WindowHandle *r) {
    // "Aaa" sorts ahead of Red and Zed and so moves Zed down by one. A pop-up that kept its old
    // position number would then show the entry before Zed.
    TV_SetReqObjAttr(r, 10, CTRLATTR_String, "Aaa", TAG_END);
    clickIn(r, 1, false);
  };
  ASSERT_EQ(open(kBoth, answers), 1);
  EXPECT_EQ(answers.opened[kStylesDialog], 1);
  EXPECT_EQ(answers.opened[kColorEditor], 1);
  const auto startsWith = [](const std::vector<std::string> &names, int32_t row, const std::string &text) {
    // The range is tested before the index is used, so a position of -1 counts as a mismatch
    // instead of reading outside the vector.
    return row >= 0 && static_cast<size_t>(row) < names.size() && names[static_cast<size_t>(row)].rfind(text, 0) == 0;
  };
  EXPECT_TRUE(startsWith(before, shownBefore, "Zed")) << shownBefore;
  ASSERT_EQ(after.size(), before.size() + 1) << "the new style is listed";
  EXPECT_TRUE(std::any_of(after.begin(), after.end(), [](const std::string &n) { return n.rfind("Aaa", 0) == 0; }));
  EXPECT_TRUE(startsWith(after, shownAfter, "Zed")) << shownAfter;
  // What is shown and what is stored are checked separately: OK must still write Zed for the
  // second colour, as a named colour without values of its own.
  EXPECT_EQ(record.fill.colors[1].flags & (FSCOLOR_NAMED | FSCOLOR_DEFINED), FSCOLOR_NAMED);
  EXPECT_EQ(nameText(record.fill.colors[1].name), "Zed");
}

// ------------------------------------------------------------ screens and trapping

TEST_F(LineFillDialog, ScreensAndTrapping) {
  struct Row {
    const char *what;
    std::function<void(FillStrokeEdit &)> stored;
    std::function<void(WindowHandle *)> act;
    std::function<void(const FillStrokeEdit &)> check;
  };
  const std::vector<Row> rows = {
      {"an emptied frequency is the default", [](FillStrokeEdit &f) { f.screens[3].frequency = 15000; },
       [](WindowHandle *r) {
         // The screens page opens on plate 3. Frequencies are in hundredths, so 15000 reads as
         // 150lpi, and an emptied field is stored as FS_UNSET rather than as 0.
         clickIn(r, 12);
         EXPECT_EQ(currentOf(r, 110), 3);
         EXPECT_EQ(textOf(r, 111), "150lpi");
         typeInto(r, 111, "");
       },
       [](const FillStrokeEdit &f) { EXPECT_EQ(f.screens[3].frequency, FS_UNSET); }},
      {"plate 3 to plate 0 keeps plate 3's values",
       [](FillStrokeEdit &f) {
         f.screens[3].frequency = FS_UNSET;
         f.screens[0].frequency = 8000;
       },
       [](WindowHandle *r) {
         clickIn(r, 12);
         EXPECT_TRUE(disabled(r, 111));
         // An unset frequency disables its field, and typing needs the default box switched off
         // first. The angle has the same pair, box 114 and field 113.
         clickIn(r, 112);
         typeInto(r, 111, "120");
         clickIn(r, 114);
         typeInto(r, 113, "45");
         // Changing the plate stores the fields into plate 3 before plate 0 is shown. 120 becomes
         // 12000 and 45 degrees becomes 45000, while plate 0 still reads 80lpi from its 8000.
         choose(r, 110, 0);
         EXPECT_EQ(textOf(r, 111), "80lpi");
         // The spot shape now goes to plate 0. Position 4 is stored as kind 1 together with the
         // name Donut, whose length is kept beside it.
         choose(r, 115, 4);
       },
       [](const FillStrokeEdit &f) {
         EXPECT_EQ(f.screens[3].frequency, 12000);
         EXPECT_EQ(f.screens[3].angle, 45000);
         EXPECT_EQ(f.screens[0].frequency, 8000);
         EXPECT_EQ(f.screens[0].spotkind, 1);
         EXPECT_EQ(std::string(reinterpret_cast<const char *>(f.screens[0].spotname), f.screens[0].spotnamelength),
                   "Donut");
       }},
      {"a default angle box", [](FillStrokeEdit &f) { f.screens[3].angle = 30000; },
       [](WindowHandle *r) {
         clickIn(r, 12);
         EXPECT_FALSE(disabled(r, 113));
         clickIn(r, 114);
         EXPECT_TRUE(disabled(r, 113));
       },
       [](const FillStrokeEdit &f) { EXPECT_EQ(f.screens[3].angle, FS_UNSET); }},
      {"trapping overprint leaves the amount",
       [](FillStrokeEdit &f) {
         // Overprint has no amount, so the field is empty and disabled; reading it back would wipe
         // the stored 5000, which must stay. The stroke's mode 9 is outside the list, shows as
         // entry 0 and is stored as FSTRAP_DEFAULT on OK.
         f.fill.trapping = FSTRAP_OVERPRINT;
         f.fill.trappingamount = 5000;
         f.strokes[0].fill.trapping = 9;
       },
       [](WindowHandle *r) {
         clickIn(r, 13);
         EXPECT_EQ(textOf(r, 111), "");
         EXPECT_TRUE(disabled(r, 111));
         EXPECT_EQ(currentOf(r, 112), 0) << "a mode out of range shows as the default";
       },
       [](const FillStrokeEdit &f) {
         EXPECT_EQ(f.fill.trapping, FSTRAP_OVERPRINT);
         EXPECT_EQ(f.fill.trappingamount, 5000);
         EXPECT_EQ(f.strokes[0].fill.trapping, FSTRAP_DEFAULT);
       }},
      {"a spread with its amount", [](FillStrokeEdit &f) { f.strokes[0].fill.trapping = FSTRAP_DEFAULT; },
       [](WindowHandle *r) {
         clickIn(r, 13);
         // On this page 112 and 113 belong to the stroke. Position 4 is a spread, which opens the
         // amount, and half a point is stored as 12700.
         choose(r, 112, 4);
         EXPECT_FALSE(disabled(r, 113));
         typeInto(r, 113, "0.5pt");
       },
       [](const FillStrokeEdit &f) {
         EXPECT_EQ(f.strokes[0].fill.trapping, FSTRAP_SPREAD);
         EXPECT_EQ(f.strokes[0].fill.trappingamount, 12700);
       }},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    VLM_DefaultFillStrokeEdit(&record);
    record.strokecount = 1;
    row.stored(record);
    gd->linefillpanel = 0;
    ASSERT_EQ(accept(kBoth, row.act), 1);
    row.check(record);
  }
}

// ------------------------------------------------------------ pattern editors

class PatternEditors : public LineFillDialog {
 protected:
  // The dash editor on `stroke`, answered by `act` and closed with the
  // button given; its result.
  int32_t editDash(StrokeEdit &stroke, std::function<void(WindowHandle *)> act, uint16_t close = 1) {
    Answers answers;
    answers.act[kDashEditor] = [&](WindowHandle *r) {
      // Pending drawing is finished before the callback, since some callbacks count the ink in a
      // control.
      driver::RunUntilIdle();
      act(r);
      clickIn(r, close, false);
    };
    TV_TestSetRequesterHook(answer, &answers);
    const int32_t result = get_linepattern(nullptr, &document->le, &stroke);
    TV_TestSetRequesterHook(nullptr, nullptr);
    // The expectations live inside the callback, so an editor that did not open would skip them
    // unnoticed without this count.
    EXPECT_EQ(answers.opened[kDashEditor], 1);
    return result;
  }

  // `pattern` must point at eight bytes, one for each row. The editor changes them in place when
  // it is accepted. Button 1 is OK and 2 is Cancel, as in the dash editor.
  int32_t editPattern(uint8_t *pattern, std::function<void(WindowHandle *)> act, uint16_t close = 1) {
    Answers answers;
    answers.act[kPatternEditor] = [&](WindowHandle *r) {
      driver::RunUntilIdle();
      act(r);
      clickIn(r, close, false);
    };
    TV_TestSetRequesterHook(answer, &answers);
    const int32_t result = get_fillpattern(nullptr, &document->le, pattern);
    TV_TestSetRequesterHook(nullptr, nullptr);
    EXPECT_EQ(answers.opened[kPatternEditor], 1);
    return result;
  }
};

StrokeEdit dashed(std::vector<int32_t> lengths, int32_t offset = 0) {
  StrokeEdit stroke{};
  VLM_DefaultStrokeEdit(&stroke);
  stroke.style = FSSTROKE_DASH;
  // A dash list is a run of variable-length numbers: the offset, the count, then the lengths.
  // TV_MakeVNUM gives the bytes it wrote, so `used` is both the place for the next number and, at
  // the end, the length of the data. An empty list still stores offset 0 and count 0.
  uint32_t used = static_cast<uint32_t>(TV_MakeVNUM(stroke.dash, static_cast<uint32_t>(offset)));
  used += static_cast<uint32_t>(TV_MakeVNUM(stroke.dash + used, static_cast<uint32_t>(lengths.size())));
  for (int32_t length : lengths)
    used += static_cast<uint32_t>(TV_MakeVNUM(stroke.dash + used, static_cast<uint32_t>(length)));
  stroke.dashlength = used;
  return stroke;
}

// The offset and lengths of a stroke's dash list.
std::vector<int32_t> dashOf(const StrokeEdit &stroke) {
  std::vector<int32_t> values;
  const uint8_t *cursor = stroke.dash;
  // The reader moves the cursor on and lowers `left` with each number, so the loop ends when the
  // bytes are used up or one cannot be read. The lengths begin at index 2, after the offset and
  // the count.
  auto left = static_cast<int32_t>(stroke.dashlength);
  uint32_t value = 0;
  while (left > 0 && TV_GetVNumL(&cursor, &left, &value)) values.push_back(static_cast<int32_t>(value));
  return values;
}

// The cell of the bit pattern at `index`, clicked in its middle.
void clickBit(WindowHandle *r, int index) {
  const host::Rect frame = frameOf(r, 200);
  // The sixteen cells lie side by side. Index 0 is the leftmost and the highest bit of the first
  // byte, index 8 the highest bit of the second.
  const int32_t cell = frame.width / 16;
  clickAt(r, 200, index * cell + cell / 2, frame.height / 2);
}

TEST_F(PatternEditors, TheDashEditorStoresTheModeShown) {
  struct Row {
    const char *what;
    StrokeEdit stroke;
    std::function<void(WindowHandle *)> act;
    uint16_t style;
    std::vector<uint8_t> data;     // styles 1 and 2
    std::vector<int32_t> lengths;  // style 3: offset, count, lengths
  };
  StrokeEdit solid{};
  VLM_DefaultStrokeEdit(&solid);
  solid.style = FSSTROKE_SOLID;
  const std::vector<Row> rows = {
      {"solid shows the bits all set",
       solid,
       [](WindowHandle *r) {
         // Position 1 is the bit pattern and 0 the list of lengths. A solid stroke has no dash
         // data and is shown as sixteen set bits, and OK without a change keeps it solid.
         EXPECT_EQ(currentOf(r, 10), 1);
         EXPECT_GT(requesterControlInk(r, 200).count, 0) << "sixteen black cells";
       },
       FSSTROKE_SOLID,
       {},
       {}},
      {"all cleared is an invisible stroke",
       solid,
       [](WindowHandle *r) {
         // Cleared bits are not turned into a solid stroke: the pattern is stored as 16, 0, 0.
         // Clearing the lengths, in the last row, does give a solid stroke, because no lengths are
         // left.
         clickIn(r, 6);
         EXPECT_EQ(requesterControlInk(r, 200).count, 0) << "sixteen white cells";
       },
       FSSTROKE_PATTERN,
       {16, 0, 0},
       {}},
      {"cells clicked after clearing",
       solid,
       [](WindowHandle *r) {
         clickIn(r, 6);
         clickBit(r, 0);
         clickBit(r, 9);
         // The second click on cell 15 undoes the first. Cell 0 remains as 0x80 in the first byte
         // and cell 9, the second cell of the second byte, as 0x40.
         clickBit(r, 15);
         clickBit(r, 15);
       },
       FSSTROKE_PATTERN,
       {16, 0x80, 0x40},
       {}},
      {"invert",
       solid,
       [](WindowHandle *r) {
         clickIn(r, 6);
         // Cell 3 is 0x10, and inverting 10 00 gives EF FF.
         clickBit(r, 3);
         clickIn(r, 5);
       },
       FSSTROKE_PATTERN,
       {16, 0xEF, 0xFF},
       {}},
      {"lengths 10, 5, 0, 7",
       solid,
       [](WindowHandle *r) {
         choose(r, 10, 0);
         typeInto(r, 110, "10pt");
         typeInto(r, 111, "5pt");
         // A length of 0 ends the list, so the 7 pt after it is dropped and a count of 2 is stored
         // with 10 and 5 pt.
         typeInto(r, 112, "0");
         typeInto(r, 113, "7pt");
       },
       FSSTROKE_DASH,
       {},
       {0, 2, 10 * kPoint, 5 * kPoint}},
      {"invert with three lengths changes nothing",
       dashed({kPoint, 2 * kPoint, 3 * kPoint}),
       [](WindowHandle *r) {
         EXPECT_EQ(currentOf(r, 10), 0);
         // Inverting lengths swaps each dash with the gap after it, which three lengths cannot do
         // in whole pairs, so they stay. In the next row 1, 2, 3, 4 becomes 2, 1, 4, 3 and the
         // offset of one point is kept.
         clickIn(r, 5);
       },
       FSSTROKE_DASH,
       {},
       {0, 3, kPoint, 2 * kPoint, 3 * kPoint}},
      {"invert with four exchanges the pairs",
       dashed({kPoint, 2 * kPoint, 3 * kPoint, 4 * kPoint}, kPoint),
       [](WindowHandle *r) { clickIn(r, 5); },
       FSSTROKE_DASH,
       {},
       {kPoint, 4, 2 * kPoint, kPoint, 4 * kPoint, 3 * kPoint}},
      {"eight lengths: six shown, the rest kept",
       dashed({kPoint, 2 * kPoint, 3 * kPoint, 4 * kPoint, 5 * kPoint, 6 * kPoint, 7 * kPoint, 8 * kPoint}),
       [](WindowHandle *r) {
         // Fields 110 to 115 show the first six lengths. Changing the first to 1.5 pt, 38100, must
         // not cut off the seventh and eighth, which have no field.
         EXPECT_EQ(VLM_AtoTC(textOf(r, 115).c_str(), nullptr, nullptr), 6 * kPoint);
         typeInto(r, 110, "1.5pt");
       },
       FSSTROKE_DASH,
       {},
       {0, 8, 38100, 2 * kPoint, 3 * kPoint, 4 * kPoint, 5 * kPoint, 6 * kPoint, 7 * kPoint, 8 * kPoint}},
      {"cleared lengths are solid",
       dashed({kPoint, kPoint}),
       [](WindowHandle *r) { clickIn(r, 6); },
       FSSTROKE_SOLID,
       {},
       {}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    // The rows are constant and the editor writes into the stroke it is given, so it works on a
    // copy.
    StrokeEdit stroke = row.stroke;
    ASSERT_EQ(editDash(stroke, row.act), 1);
    EXPECT_EQ(stroke.style, row.style);
    // Lengths are compared as decoded numbers and bit patterns as raw bytes. A solid stroke is
    // expected to have no bytes.
    if (row.style == FSSTROKE_DASH)
      EXPECT_EQ(dashOf(stroke), row.lengths);
    else
      EXPECT_EQ(std::vector<uint8_t>(stroke.dash, stroke.dash + stroke.dashlength), row.data);
  }
}

TEST_F(PatternEditors, CancelLeavesTheDashAndThePattern) {
  StrokeEdit stroke = dashed({kPoint, 2 * kPoint});
  const StrokeEdit before = stroke;
  // Each editor is changed before Cancel, cleared here and inverted below, so an edit made
  // directly in the caller's data would show.
  EXPECT_EQ(editDash(
                stroke, [](WindowHandle *r) { clickIn(r, 6); }, 2),
            0);
  EXPECT_EQ(std::memcmp(&stroke, &before, sizeof stroke), 0);
  uint8_t pattern[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(editPattern(
                pattern, [](WindowHandle *r) { clickIn(r, 5); }, 2),
            0);
  EXPECT_EQ(std::vector<uint8_t>(pattern, pattern + 8), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST_F(PatternEditors, TheFillPatternEditorEditsTheEightRows) {
  struct Row {
    const char *what;
    std::function<void(WindowHandle *)> act;
    std::vector<uint8_t> stored;
  };
  // The strip holds eight patterns side by side, and the point lies 4 to the right of the slot's
  // left edge and 10 down.
  auto slot = [](WindowHandle *r, int index) {
    const host::Rect frame = frameOf(r, 11);
    clickAt(r, 11, index * (frame.width / 8) + 4, 10);
  };
  // The drawing area is a grid of 8 by 8 cells. A sixteenth of the width or height is half a cell,
  // which puts the click in the middle.
  auto cell = [](WindowHandle *r, int column, int row) {
    const host::Rect frame = frameOf(r, 10);
    clickAt(r, 10, column * (frame.width / 8) + frame.width / 16, row * (frame.height / 8) + frame.height / 16);
  };
  const std::vector<Row> rows = {
      {"pattern 0 of the strip", [&](WindowHandle *r) { slot(r, 0); }, std::vector<uint8_t>(8, 0xFF)},
      {"pattern 2 of the strip",
       [&](WindowHandle *r) { slot(r, 2); },
       {0x80, 0x41, 0x22, 0x14, 0x08, 0x10, 0x20, 0x40}},
      {"inverted", [](WindowHandle *r) { clickIn(r, 5); }, {0xFE, 0xFD, 0xFC, 0xFB, 0xFA, 0xF9, 0xF8, 0xF7}},
      {"cleared, then two cells",
       [&](WindowHandle *r) {
         // Each row is a byte with the leftmost column as its highest bit: column 0 of row 0 gives
         // 0x80, column 3 of row 2 gives 0x10 and column 7 of row 7 gives 0x01.
         clickIn(r, 6);
         cell(r, 0, 0);
         cell(r, 3, 2);
         cell(r, 7, 7);
       },
       {0x80, 0, 0x10, 0, 0, 0, 0, 0x01}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    // Eight different rows make a swapped or skipped one visible. Inverting them gives FE down to
    // F7.
    uint8_t pattern[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_EQ(editPattern(pattern, row.act), 1);
    EXPECT_EQ(std::vector<uint8_t>(pattern, pattern + 8), row.stored);
  }
}

TEST_F(PatternEditors, TheLinePageOpensTheEditorsOnTheStrokeShown) {
  Answers answers;
  answers.act[kLineDialog] = [](WindowHandle *r) {
    // The dash editor opens and is accepted inside this click, so its result is already in the
    // stroke when the preset pop-up is read. Entry 0 means no match.
    clickIn(r, 114);
    EXPECT_EQ(currentOf(r, 113), 0) << "a cleared bit pattern is no preset";
    clickIn(r, 134);
    clickIn(r, 1, false);
  };
  answers.act[kDashEditor] = [](WindowHandle *r) {
    clickIn(r, 6);
    clickIn(r, 1, false);
  };
  answers.act[kPatternEditor] = [](WindowHandle *r) {
    clickIn(r, 6);
    clickIn(r, 1, false);
  };
  ASSERT_EQ(open(kBoth, answers), 1);
  EXPECT_EQ(answers.opened[kDashEditor], 1);
  EXPECT_EQ(answers.opened[kPatternEditor], 1);
  // The cleared dash arrives as a pattern and the cleared fill pattern as eight zero bytes, both
  // in the stroke that the page was showing.
  EXPECT_EQ(record.strokes[0].style, FSSTROKE_PATTERN);
  EXPECT_EQ(std::vector<uint8_t>(record.strokes[0].fill.pattern, record.strokes[0].fill.pattern + 8),
            std::vector<uint8_t>(8, 0));
}

TEST_F(PatternEditors, ADragSetsOrClearsEveryCellItPasses) {
  struct Row {
    const char *what;
    bool clearFirst;
    std::vector<uint8_t> data;
  };
  // The cell pressed first decides for the whole drag. Cells 0 to 4 are the top five bits of the
  // first byte, so clearing them from FF leaves 07 and setting them from 00 gives F8.
  const Row rows[] = {
      {"from a set cell: cleared", false, {16, 0x07, 0xFF}},
      {"from a clear cell: set", true, {16, 0xF8, 0x00}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    StrokeEdit stroke{};
    VLM_DefaultStrokeEdit(&stroke);
    stroke.style = FSSTROKE_SOLID;
    ASSERT_EQ(editDash(stroke,
                       [&](WindowHandle *r) {
                         if (row.clearFirst) clickIn(r, 6);
                         const host::Rect frame = frameOf(r, 200);
                         const int32_t cell = frame.width / 16, y = frame.y + frame.height / 2;
                         // The button stays down over cell 0 and is released only after the moves,
                         // which makes this one drag and not five clicks.
                         driver::PressButton(windowOf(r), frame.x + cell / 2, y, host::kButtonPrimary, 0);
                         driver::RunUntilIdle();
                         for (int i = 1; i < 5; ++i) {
                           driver::MoveMouse(windowOf(r), frame.x + i * cell + cell / 2, y, 0);
                           // Each move is served before the next, so the editor is told of each
                           // cell and not just of the last position.
                           driver::RunUntilIdle();
                         }
                         // Released over cell 4, where the last move ended, so the release adds no
                         // further cell.
                         driver::ReleaseButton(windowOf(r), frame.x + 4 * cell + cell / 2, y, host::kButtonPrimary, 0);
                         driver::RunUntilIdle();
                       }),
              1);
    EXPECT_EQ(std::vector<uint8_t>(stroke.dash, stroke.dash + stroke.dashlength), row.data);
  }
}

// The strip's bar chooses the first pattern shown, never past the last
// eight; a click takes the pattern of its slot.
TEST_F(PatternEditors, TheStripShowsEightPatternsFromItsBar) {
  struct Row {
    int32_t moved, position, slot;
    std::vector<uint8_t> stored;
  };
  // A request for 50 stops at 36, where the last eight patterns begin, so there are 44 in all and
  // slot 7 is number 43. At 30 nothing is held back and slot 1 is number 31.
  const Row rows[] = {
      {30, 30, 1, {0x70, 0x88, 0x88, 0x81, 0x42, 0x3C, 0x00, 0x00}},
      {50, 36, 7, {0x48, 0x84, 0x03, 0x30, 0x48, 0x84, 0x03, 0x30}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.moved);
    uint8_t pattern[8] = {};
    int32_t position = -1;
    ASSERT_EQ(editPattern(pattern,
                          [&](WindowHandle *r) {
                            const host::Rect strip = frameOf(r, 11);
                            host::View *bar = nullptr;
                            for (host::View *view : driver::WindowViews(windowOf(r))) {
                              const host::Rect frame = host::ViewFrame(view);
                              // The bar is found by its place, as the view that shares the strip's
                              // left edge and starts where the strip ends.
                              if (frame.x == strip.x && frame.y == strip.y + strip.height) bar = view;
                            }
                            // A failure leaves only this callback. OK is still clicked, and
                            // `position` stays -1 and fails its own check.
                            ASSERT_NE(bar, nullptr) << "the strip's scroll bar";
                            driver::UseScrollBar(bar, 0, row.moved);
                            driver::RunUntilIdle();
                            // Read from the strip and not from the bar, so it proves that the bar
                            // really moved the strip.
                            position = static_cast<int32_t>(TV_GetReqObjAttr(r, 11, CTRLATTR_ScrollPos));
                            clickAt(r, 11, row.slot * (strip.width / 8) + 4, strip.height / 2);
                          }),
              1);
    EXPECT_EQ(position, row.position);
    EXPECT_EQ(std::vector<uint8_t>(pattern, pattern + 8), row.stored);
  }
}

// The length sample is the dash stroked by the display library: a dashed
// line shows ink, less of it than the same line solid.
TEST_F(PatternEditors, TheLengthSampleStrokesTheDash) {
  struct Row {
    const char *what;
    std::vector<int32_t> lengths;
    int32_t ink = 0;
  };
  // The first row is of dash style with a count of 0 and must be drawn solid; its ink is the
  // measure for the second. The rows are not constant because each keeps its own ink count.
  Row rows[] = {{"no lengths: solid", {}}, {"dashed", {4 * kPoint, 4 * kPoint}}};
  for (Row &row : rows) {
    SCOPED_TRACE(row.what);
    StrokeEdit stroke = dashed(row.lengths);
    ASSERT_EQ(editDash(
                  stroke,
                  [&](WindowHandle *r) {
                    driver::RunUntilIdle();
                    // The sample is measured before the editor is closed. It is closed with
                    // Cancel, hence the expected result of 0.
                    row.ink = requesterControlInk(r, 20).count;
                  },
                  2),
              0);
  }
  EXPECT_GT(rows[1].ink, 0);
  // Dashes and gaps of 4 pt each should leave about half the ink. The limits of a quarter and
  // three quarters allow for the line's ends and for rounding: with 400 for the solid line, the
  // dashed one must lie between 100 and 300.
  EXPECT_LT(rows[1].ink, rows[0].ink * 3 / 4);
  EXPECT_GT(rows[1].ink, rows[0].ink / 4);
}

}  // namespace
}  // namespace linefill_test
