// The tab ruler, the indent steps, the hyphenation and kerning dialogs and
// the Define Hyphenation dialog, on the no-display backend: menu picks on
// a selection, the dialogs answered as a person answers them, and the
// command lines and attributes that result.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "host_testing.h"

#include "TalvenorApp_testing.h"
#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "shell/shell.h"
#include "tests/requester_fixture.h"
#include "tests/testfont.h"
#include "tests/texttool_fixture.h"
#include "text/text.h"

using namespace talvenor::vlm;

namespace tabhyphen_test {
namespace {

using namespace texttool;
using Lines = std::vector<std::string>;

// Lengths in the document are whole numbers of this unit. A point is 1828800 / 72 = 25400 and a
// quarter point 6350, the figure the threshold and interval tests expect.
constexpr COORD kInch = 1828800;
// Requester ids. They key the handlers in `RequesterUser::parts` and are compared with `opened`,
// so a pick that brings up the wrong dialog fails the test.
constexpr uint16_t kTabRuler = 1059, kHyphenation = 1054, kKerning = 1057, kDefineHyphenation = 1055;
// Menu item ids, passed to `menupick` through `pick` or `pickAnswered`. They are a separate set of
// numbers from the requester ids above.
constexpr uint16_t kTabsItem = 420, kIndentLeft = 497, kIndentRight = 498, kHanging = 499;
constexpr uint16_t kHyphenationItem = 4230, kKerningItem = 4240, kDefineHyphenationItem = 2504;

// Deleter for the records `VLM_GetTSTextAttributes` hands out. Held in a `unique_ptr`, a record is
// released with `TV_MFree` even when a failed `ASSERT` leaves the test early.
struct Freed {
  void operator()(TextAttributes *record) const { TV_MFree(record); }
};
using Record = std::unique_ptr<TextAttributes, Freed>;

// Writes the text and sends no control event itself. A test that wants the dialog to react at once
// follows it with `changed`; otherwise the text waits in the field until the dialog is confirmed.
void setField(WindowHandle *requester, uint16_t id, const std::string &text) {
  TV_SetReqObjAttr(requester, id, CTRLATTR_String, text.c_str(), TAG_END);
}

std::string fieldOf(WindowHandle *requester, uint16_t id) {
  // The attribute comes back as an integer holding a pointer. The text is copied into a string
  // here, so later changes to the field do not affect a value already read; a null pointer reads
  // as an empty field.
  const auto *text = reinterpret_cast<const char *>(TV_GetReqObjAttr(requester, id, CTRLATTR_String));
  return text ? text : "";
}

// A distance as the fields show it in the program's horizontal unit.
std::string across(COORD value) {
  // Expected field contents go through the same conversion as typed ones, so comparisons do not
  // depend on which unit is set or how many decimals it prints.
  char text[TV_CTOA_SIZE] = {};
  VLM_HCtoA(value, text);
  return text;
}

bool disabled(WindowHandle *requester, uint16_t id) { return TV_GetReqObjAttr(requester, id, CTRLATTR_Disabled) != 0; }

// A control event as the toolkit sends it after the user changed the
// control: `data` the event, at (x, y) with the qualifiers held.
void changed(WindowHandle *requester, uint16_t id, uintptr_t data = 0, int32_t x = 0, int32_t y = 0,
             uint16_t qualifiers = 0) {
  // The requester's callback is called directly, so its reaction is complete when this function
  // returns and the next line can read the fields. The requester's own `userdata` goes along in
  // the message, and the coordinates are narrowed to 16 bits.
  WinMsg message{};
  message.window = requester;
  message.type = WINMSG_CONTROL;
  message.id = id;
  message.data = data;
  message.x = static_cast<int16_t>(x);
  message.y = static_cast<int16_t>(y);
  message.qualifiers = qualifiers;
  message.userdata = requester->userdata;
  requester->callback(&message);
}

void choose(WindowHandle *requester, uint16_t id, int32_t item) {
  // The item is set before the event goes out, so the callback already finds the new choice when
  // it runs.
  TV_SetReqObjAttr(requester, id, CTRLATTR_Current, static_cast<intptr_t>(item), TAG_END);
  changed(requester, id);
}

// Each test starts with the first word of a small article selected. A test sets up attributes with
// `runAll` or `run`, picks a menu item, then compares the command lines returned by the pick with
// the attributes read by `selection`.
class ParaDialogs : public TextToolTest {
 protected:
  void SetUp() override {
    TextToolTest::SetUp();
    // A fatal failure or a skip in the base `SetUp` returns from that function only, so it has to
    // be checked here before the document is used.
    if (HasFatalFailure() || IsSkipped()) return;
    made = article(chars("one two"));
    ASSERT_NE(made, nullptr);
    ASSERT_NE(select(made, 0, 3), nullptr);
    // Runs after the selection is made, because it works on the positions of the current text
    // selection. Tests that select another article repeat this call.
    VLM_GetTSPositions(document);
  }
  // The hooks are given addresses of objects local to the test body, which are gone by now. They
  // are cleared before the base class takes the program down, so nothing can call into them.
  void TearDown() override {
    TV_TestSetRequesterHook(nullptr, nullptr);
    driver::SetFileDialogAnswerer(nullptr, nullptr);
    TextToolTest::TearDown();
  }

  // The hook is installed for this one pick. Handlers in `user.parts` run while `menupick` is
  // still active, so each has to end its dialog, usually with `clickRequesterControl`. The result
  // holds the command lines recorded since the pick began, and `user.opened` tells which
  // requesters came up.
  Lines pickAnswered(uint16_t id, RequesterUser &user) {
    TV_TestSetRequesterHook(answerRequester, &user);
    startRecording();
    menupick(id, 0);
    Lines lines = recorded();
    TV_TestSetRequesterHook(nullptr, nullptr);
    return lines;
  }
  // For items that act without a dialog: no requester hook is installed during the pick.
  Lines pick(uint16_t id) {
    startRecording();
    menupick(id, 0);
    return recorded();
  }
  // Reads a fresh record on each call. A record already held does not follow later commands, so
  // tests call this again after each pick. The caller owns the result, and the `word` output is
  // not used.
  Record selection() {
    const char *word = nullptr;
    return Record(VLM_GetTSTextAttributes(&word));
  }
  void runAll(const Lines &lines) {
    // `ASSERT_EQ` returns from this helper only. After a command that fails, the remaining lines
    // are skipped and the test is marked failed, but the calling test goes on.
    for (const std::string &line : lines) ASSERT_EQ(run(line), 1) << line << ": " << errorText();
  }

  Article *made = nullptr;
};

// ------------------------------------------------------------ tab ruler

// Where the ruler of an open tab ruler lies, and the x of a position on it.
struct RulerPlace {
  // Two heights on the ruler matter. A press at `band()` takes a stop close by or adds a new one;
  // a press at `strip()`, below the ruler proper, chooses an existing stop and adds none. With 72
  // dpi and a left edge of 10, `x(2)` is 10 + 144 = 154.
  WinRect box{};
  uint16_t dpi = 72;
  int32_t band() const { return box.top + 2; }
  int32_t strip() const { return box.top + gd->rulerheight + 6; }
  int32_t x(double inches) const { return box.left + static_cast<int32_t>(std::lround(inches * dpi)); }
};

RulerPlace placeOf(WindowHandle *requester) {
  RulerPlace place;
  // Control 10 is the ruler. The check is an `EXPECT` because a function that returns a value
  // cannot use `ASSERT`.
  EXPECT_TRUE(VLM_GetDimensions(requester, 10, &place.box));
  uint16_t vertical = 72;
  VLM_GetRDPI(requester, &place.dpi, &vertical);
  // A resolution of 0 would put every position at the left edge of the ruler, so 72 stands in for
  // it.
  if (!place.dpi) place.dpi = 72;
  return place;
}

void pressRuler(WindowHandle *requester, int32_t x, int32_t y, uint16_t qualifiers = 0) {
  // Event 2 is the press and 3 the release, both at the same spot, so no drag takes place. The
  // drag test sends the same pair with moves (4) and repeats (17) between them.
  changed(requester, 10, 2, x, y, qualifiers);
  changed(requester, 10, 3, x, y, qualifiers);
}

std::vector<COORD> positionsOf(const TextAttributes &record) {
  std::vector<COORD> positions;
  // Bounded by the size of the array as well as by the count, so a count that is too large cannot
  // read past the stops.
  for (uint16_t i = 0; i < record.tabCount && i < TEXT_TABSTOPS; ++i) positions.push_back(record.tabStops[i].position);
  return positions;
}

// Each way of editing the stops, confirmed, leaves the paragraph's stops
// as the person made them.
TEST_F(ParaDialogs, TheTabRulerEditsTheStopsOfTheParagraph) {
  // `before` is the command that sets the starting stops; null means a bare `SetTabRuler`, which
  // clears those left by the previous case. `positions` and `kinds` are listed in the order the
  // paragraph holds them.
  struct Case {
    const char *what;
    const char *before;
    std::function<void(WindowHandle *, const RulerPlace &)> act;
    std::vector<COORD> positions;
    std::vector<int16_t> kinds;
    uint32_t alignChar;  // of the last stop
  };
  // Controls used by the cases: 10 is the ruler, 11 the kind of the chosen stop, 12 its position,
  // and 6 deletes it. Control 6 is disabled while no stop is chosen, which the cases use to see
  // whether one is.
  const Case cases[] = {
      {"added out of order, issued sorted",
       nullptr,
       [](WindowHandle *r, const RulerPlace &p) {
         // The stop at 3 inches is made before the one at 1 inch, yet the paragraph must list 1
         // before 3.
         pressRuler(r, p.x(3), p.band());
         pressRuler(r, p.x(1), p.band());
       },
       {kInch, 3 * kInch},
       {TABKIND_LEFT, TABKIND_LEFT},
       0},
      {"a press within 3 pixels of a stop takes it",
       "SetTabRuler RIGHT 2",
       [](WindowHandle *r, const RulerPlace &p) {
         // Three pixels off is still the same stop. At 72 dpi that is 1/24 inch, and the expected
         // position stays exactly 2 inches: the press neither adds a stop nor shifts the old one.
         pressRuler(r, p.x(2) + 3, p.band());
         EXPECT_FALSE(disabled(r, 6)) << "the stop is chosen";
         EXPECT_EQ(TV_GetReqObjAttr(r, 11, CTRLATTR_Current), 2u) << "its kind shows";
       },
       {2 * kInch},
       {TABKIND_RIGHT},
       0},
      {"a new stop copies the chosen decimal stop",
       "SetTabRuler CUSTOMDECIMAL # 1",
       [](WindowHandle *r, const RulerPlace &p) {
         // The press in the strip chooses the stop at 1 inch without moving it. The press in the
         // band then adds one at 2 inches, which takes over both the kind and the `#` of the
         // chosen stop.
         pressRuler(r, p.x(1), p.strip());
         pressRuler(r, p.x(2), p.band());
       },
       {kInch, 2 * kInch},
       {TABKIND_CHARACTER, TABKIND_CHARACTER},
       '#'},
      {"with shift a new stop is a plain left stop",
       "SetTabRuler CUSTOMDECIMAL # 1",
       [](WindowHandle *r, const RulerPlace &p) {
         // The first press, without shift, only chooses the decimal stop. Shift on the second
         // press keeps the new stop from copying it, so its align character is 0.
         pressRuler(r, p.x(1), p.strip());
         pressRuler(r, p.x(2), p.band(), QUAL_SHIFT);
       },
       {kInch, 2 * kInch},
       {TABKIND_CHARACTER, TABKIND_LEFT},
       0},
      {"the comma kind replaces the decimal character",
       "SetTabRuler CUSTOMDECIMAL # 1",
       [](WindowHandle *r, const RulerPlace &p) {
         // A stop has to be chosen first, since the kind list acts on the chosen one. Item 4 sets
         // the comma kind and puts `,` in place of the `#`.
         pressRuler(r, p.x(1), p.strip());
         choose(r, 11, 4);
       },
       {kInch},
       {TABKIND_COMMA},
       ','},
      {"a press in the strip away from stops adds none",
       nullptr,
       [](WindowHandle *r, const RulerPlace &p) { pressRuler(r, p.x(1), p.strip()); },
       {},
       {},
       0},
      {"a typed position moves the chosen stop; delete removes one",
       "SetTabRuler LEFT 1 LEFT 2",
       [](WindowHandle *r, const RulerPlace &p) {
         // Choosing the stop fills the position field, typing replaces it, and the event on
         // control 12 makes the move take effect. The stop from 1 inch ends at 4, and the one at 2
         // is then chosen and deleted, which leaves a single stop.
         pressRuler(r, p.x(1), p.strip());
         setField(r, 12, across(4 * kInch));
         changed(r, 12);
         pressRuler(r, p.x(2), p.strip());
         changed(r, 6);
         EXPECT_TRUE(disabled(r, 6)) << "nothing is chosen after a delete";
       },
       {4 * kInch},
       {TABKIND_LEFT},
       0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(run(c.before ? c.before : "SetTabRuler"), 1) << errorText();
    RequesterUser user;
    user.parts[kTabRuler] = [&](WindowHandle *r) {
      const RulerPlace place = placeOf(r);
      // A failure here returns from the handler before the dialog is confirmed. At 72 dpi the
      // ruler has to be wider than 288 pixels, or the presses could fall outside it.
      ASSERT_GT(place.box.right - place.box.left, 4 * place.dpi) << "the ruler shows four inches";
      c.act(r, place);
      clickRequesterControl(r, 1);
    };
    const Lines lines = pickAnswered(kTabsItem, user);
    // Checked before the attributes: one requester and no more came up, and the recorded lines
    // open with the start of a command capture.
    ASSERT_EQ(user.opened, std::vector<uint16_t>{kTabRuler});
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "BEGINCOMMANDCAPTURE");
    Record after = selection();
    ASSERT_TRUE(after);
    EXPECT_EQ(positionsOf(*after), c.positions);
    std::vector<int16_t> kinds;
    for (uint16_t i = 0; i < after->tabCount; ++i) kinds.push_back(after->tabStops[i].kind);
    EXPECT_EQ(kinds, c.kinds);
    // With no stops left, index `tabCount - 1` would lie before the array, so the align character
    // is compared only when there is a stop.
    if (after->tabCount) {
      EXPECT_EQ(after->tabStops[after->tabCount - 1].alignChar, c.alignChar);
    }
  }
}

// The paragraph holds 40 stops: a press that would add a 41st beeps and
// adds none.
TEST_F(ParaDialogs, TheTabRulerRefusesAFortyFirstStop) {
  std::string line = "SetTabRuler";
  // The stops lie at 0.1, 0.2 and so on up to 4.0 inches, which fills the paragraph to its limit.
  for (int n = 1; n <= TEXT_TABSTOPS; ++n) line += " LEFT " + std::to_string(n * 0.1);
  ASSERT_EQ(run(line), 1) << errorText();
  uint32_t beeps = 0;
  RequesterUser user;
  user.parts[kTabRuler] = [&](WindowHandle *r) {
    const RulerPlace place = placeOf(r);
    // The counter keeps running for the whole program, so its value just before the press is
    // subtracted. Beeps from opening the dialog do not count.
    beeps = driver::BeepCount();
    // At 4.25 inches the press is a quarter inch, 18 pixels at 72 dpi, from the last stop. That is
    // well outside the 3 pixels within which it would take that stop instead of trying to add one.
    pressRuler(r, place.x(4.25), place.band());
    beeps = driver::BeepCount() - beeps;
    EXPECT_TRUE(disabled(r, 6)) << "no stop is chosen";
    clickRequesterControl(r, 1);
  };
  pickAnswered(kTabsItem, user);
  EXPECT_EQ(beeps, 1u);
  Record after = selection();
  ASSERT_TRUE(after);
  EXPECT_EQ(after->tabCount, TEXT_TABSTOPS);
  // The count alone would not show an old stop replaced by the new one, so the position of the
  // press, 4.25 inches, must not turn up either.
  for (uint16_t i = 0; i < after->tabCount; ++i) EXPECT_NE(after->tabStops[i].position, 4 * kInch + kInch / 4);
}

// Apply issues the stops at once and Cancel leaves them; the interval
// field's 0 becomes a quarter point, and an emptied field leaves it.
TEST_F(ParaDialogs, TheTabRulerAppliesAndClampsTheInterval) {
  // `end` is the control that closes the dialog, 1 to confirm and 2 to cancel. `expected` is the
  // interval afterwards, and `stopAdded` tells whether the stop pressed in the dialog reached the
  // paragraph.
  struct Case {
    const char *what;
    std::string interval;
    bool apply;
    uint16_t end;
    uint32_t expected;
    bool stopAdded;
  };
  // The first case cancels after Apply, and what Apply issued has to stay. For a typed 0 the
  // expected quarter point, 6350, is turned into text and back, so that rounding in the field's
  // text is part of the expectation as well.
  const Case cases[] = {
      {"apply then cancel", across(kInch), true, 2, kInch, true},
      {"cancel alone", across(kInch), false, 2, kInch / 2, false},
      {"0 typed", "0", false, 1, static_cast<uint32_t>(VLM_AtoHC(across(6350).c_str(), nullptr, nullptr)), true},
      {"emptied", "", false, 1, kInch / 2, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Earlier cases may have left a stop and another interval, so both are put back before the
    // dialog opens: no stops, and half an inch.
    ASSERT_EQ(run("SetTabRuler"), 1) << errorText();
    ASSERT_EQ(run("SetDefaultTabStop 0.5"), 1) << errorText();
    bool applyShown = false;
    RequesterUser user;
    user.parts[kTabRuler] = [&](WindowHandle *r) {
      applyShown = !TV_GetReqObjAttr(r, 5, CTRLATTR_Hidden);
      const RulerPlace place = placeOf(r);
      // The same press in each case. Whether the stop arrives shows if the stops were issued,
      // separately from the interval.
      pressRuler(r, place.x(2), place.band());
      setField(r, 20, c.interval);
      if (c.apply) changed(r, 5);
      clickRequesterControl(r, c.end);
    };
    const Lines lines = pickAnswered(kTabsItem, user);
    EXPECT_TRUE(applyShown) << "the menu's tab ruler offers Apply";
    // Nothing is recorded in just one combination, a cancel without Apply before it.
    EXPECT_EQ(lines.empty(), !c.apply && c.end == 2);
    Record after = selection();
    ASSERT_TRUE(after);
    EXPECT_EQ(after->defaultTabStop, c.expected);
    EXPECT_EQ(after->tabCount, c.stopAdded ? 1 : 0);
  }
}

// A stop dragged to the ruler's right edge: a move of under 1/16 inch
// leaves it; at the edge each repeat of the held button scrolls the ruler
// half an inch of screen and the stop with it; released, the repeats stop.
TEST_F(ParaDialogs, ADragPastTheEdgeScrollsTheRulerWithTheStop) {
  ASSERT_EQ(run("SetTabRuler LEFT 1"), 1) << errorText();
  COORD atEdge = 0;
  std::vector<std::string> shown;
  RequesterUser user;
  user.parts[kTabRuler] = [&](WindowHandle *r) {
    const RulerPlace p = placeOf(r);
    // A press without its release, so the button counts as held through the moves and repeats that
    // follow.
    changed(r, 10, 2, p.x(1), p.strip());
    // Two pixels are 1/36 inch at 72 dpi, below the 1/16 inch (4.5 pixels) at which a drag begins
    // to move the stop.
    changed(r, 10, 4, p.x(1) + 2, p.strip());
    shown.push_back(fieldOf(r, 12));
    const int32_t edge = p.box.right - 2;
    changed(r, 10, 4, edge, p.strip());
    // The position is read back from the field's text, because where the edge falls depends on the
    // width and resolution of the dialog. The later expectations all build on this value.
    atEdge = VLM_AtoHC(fieldOf(r, 12).c_str(), nullptr, nullptr);
    for (int n = 0; n < 3; ++n) {
      // Event 17 is the repeat of the held button. The pointer stays where it is and the ruler
      // moves beneath it, so if the edge were at 5 inches the stop would go to 5.5, 6 and 6.5.
      changed(r, 10, 17, edge, p.strip());
      shown.push_back(fieldOf(r, 12));
    }
    changed(r, 10, 3, edge, p.strip());
    // One more repeat after the release at the same spot. It must change nothing, so the last
    // entry in `shown` equals the one before it.
    changed(r, 10, 17, edge, p.strip());
    shown.push_back(fieldOf(r, 12));
    clickRequesterControl(r, 1);
  };
  pickAnswered(kTabsItem, user);
  // The entries are one after the small move, three after the repeats and one after the release.
  // The assertion also protects the indexing below if the handler did not run to its end.
  ASSERT_EQ(shown.size(), 5u);
  EXPECT_EQ(shown[0], across(kInch)) << "a move under 1/16 inch leaves the stop";
  EXPECT_GT(atEdge, 4 * kInch) << "the stop follows the pointer to the edge";
  const COORD halfInch = kInch / 2;
  for (int n = 1; n <= 3; ++n) EXPECT_EQ(shown[size_t(n)], across(atEdge + n * halfInch)) << "repeat " << n;
  EXPECT_EQ(shown[4], shown[3]) << "released, the ruler stays";
  Record after = selection();
  ASSERT_TRUE(after);
  EXPECT_EQ(positionsOf(*after), std::vector<COORD>{atEdge + 3 * halfInch});
}

// The character selector behind the leader and decimal buttons: the
// character chosen shows in the field and goes into the chosen stop;
// closing the selector leaves both.
TEST_F(ParaDialogs, TheCharacterButtonsSetTheLeaderAndTheDecimalCharacter) {
  // The test needs this font file on the machine; without it the test is skipped rather than
  // failed.
  if (!std::filesystem::exists(kNimbusRoman)) GTEST_SKIP() << "no " << kNimbusRoman << " (fonts-urw-base35)";
  const std::string font = addTestFont(path("fonts"));
  ASSERT_FALSE(font.empty());
  // The argument count of 6 covers the command name, the set name and four characters, written in
  // different number notations. `2014h` and `8212` are the same character, and both keep a cell,
  // so cell 0 is U+2013 and cell 3 is U+00E9.
  const char *favourites[] = {"SETCHARACTERFAVORITES", "Marks", "0x2013", "2014h", "8212", "0E9h"};
  TV_SetAppArgCV(vlmApp, 6, favourites);
  ASSERT_EQ(run("SetFont \"" + font + "\""), 1) << errorText();
  ASSERT_EQ(run("SetTabRuler CUSTOMDECIMAL # 1"), 1) << errorText();

  // In the selector: the favourites, the cell given chosen (-1: closed
  // without a choice).
  int32_t cell = -1, selectors = 0;
  // Captures `cell` by reference, so the handler below decides the next answer by setting it
  // before the button is pressed.
  const auto select = [&](WindowHandle *selector) {
    ++selectors;
    pickFavouriteCell(selector, cell);
  };
  std::string leader, decimal, afterClosing;
  RequesterUser user;
  // The selector opens while the handler of the tab ruler is still running, so both need a handler
  // in the same `user`.
  user.parts[REQ_CHARACTERSELECTOR] = select;
  user.parts[kTabRuler] = [&](WindowHandle *r) {
    const RulerPlace p = placeOf(r);
    pressRuler(r, p.x(1), p.strip());
    cell = 0;
    // Button 15 opens the selector for the leader in field 14, and 16 the one for the decimal
    // character in field 13. The selector has been answered and closed when `changed` returns, so
    // the field can be read on the next line.
    changed(r, 15);
    leader = fieldOf(r, 14);
    cell = 3;
    changed(r, 16);
    decimal = fieldOf(r, 13);
    // Closing the selector without a choice has to leave the leader set earlier, not clear it.
    cell = -1;
    changed(r, 15);
    afterClosing = fieldOf(r, 14);
    clickRequesterControl(r, 1);
  };
  pickAnswered(kTabsItem, user);
  EXPECT_EQ(selectors, 3);
  EXPECT_EQ(leader, "\u2013");
  EXPECT_EQ(decimal, "\u00E9");
  EXPECT_EQ(afterClosing, leader) << "a closed selector leaves the field";
  Record after = selection();
  ASSERT_TRUE(after);
  // Both characters went into the one stop that was chosen. Its kind stays the character kind,
  // with U+00E9 now in place of `#`.
  ASSERT_EQ(after->tabCount, 1);
  EXPECT_EQ(after->tabStops[0].leaderChar, 0x2013u);
  EXPECT_EQ(after->tabStops[0].alignChar, 0xE9u);
  EXPECT_EQ(after->tabStops[0].kind, TABKIND_CHARACTER);
}

// ------------------------------------------------------------ indent steps

TEST_F(ParaDialogs, IndentStepsGoFromStopToStop) {
  // `left` and `first` are the indents expected afterwards. With `issued` false no command may be
  // recorded, and the left indent is compared with its value before the pick.
  struct Case {
    const char *what;
    Lines before;
    uint16_t item;
    COORD left, first;
    bool issued;
  };
  // Without stops the steps are multiples of the interval. With stops at 1 and 3, an indent of 3.5
  // goes left to 3, and right to 4, the next half inch past the last stop. From 1 inch the stop at
  // 1.01 is 0.72 point away, too near to count, so the step goes to 3. A hanging step moves the
  // left indent in and the first line back by the same half inch.
  const Case cases[] = {
      {"right without stops", {"SetDefaultTabStop 0.5"}, kIndentRight, kInch / 2, 0, true},
      {"left back to 0", {"SetDefaultTabStop 0.5", "SetIndent LEFT 0.5"}, kIndentLeft, 0, 0, true},
      {"left at 0", {"SetDefaultTabStop 0.5"}, kIndentLeft, 0, 0, false},
      {"left below a point", {"SetDefaultTabStop 0.5", "SetIndent LEFT 0.005"}, kIndentLeft, 0, 0, true},
      {"hanging from 0", {"SetDefaultTabStop 0.5"}, kHanging, kInch / 2, -kInch / 2, true},
      {"left to the stop below",
       {"SetDefaultTabStop 0.5", "SetTabRuler LEFT 1 LEFT 3", "SetIndent LEFT 3.5"},
       kIndentLeft,
       3 * kInch,
       0,
       true},
      {"right past the last stop",
       {"SetDefaultTabStop 0.5", "SetTabRuler LEFT 1 LEFT 3", "SetIndent LEFT 3.5"},
       kIndentRight,
       4 * kInch,
       0,
       true},
      {"right past a stop within a point",
       {"SetDefaultTabStop 0.5", "SetTabRuler LEFT 1 LEFT 1.01 LEFT 3", "SetIndent LEFT 1"},
       kIndentRight,
       3 * kInch,
       0,
       true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one paragraph, so its stops and indents are cleared first. The interval is
    // not reset here; the commands of each case set it.
    runAll({"SetTabRuler", "SetIndent NONE", "SetFirstLine NONE"});
    runAll(c.before);
    // Taken after the setup commands and before the pick, as the reference for a case that should
    // issue nothing.
    Record before = selection();
    ASSERT_TRUE(before);
    const Lines lines = pick(c.item);
    EXPECT_EQ(!lines.empty(), c.issued) << (lines.empty() ? "" : lines.front());
    Record after = selection();
    ASSERT_TRUE(after);
    // The record keeps the left indent unsigned, so it is cast for the comparison. The first
    // line's indent may be negative, as after a hanging step.
    EXPECT_EQ(static_cast<COORD>(after->leftIndent), c.issued ? c.left : static_cast<COORD>(before->leftIndent));
    EXPECT_EQ(after->firstLineIndent, c.first);
  }
}

// Left indents that differ, and an interval of 0 (which no setter writes,
// but a stored text may hold) that has no next multiple, leave all three
// commands silent.
TEST_F(ParaDialogs, IndentStepsDoNothingOnMixedIndentsOrANullInterval) {
  // The record starts from the defaults and gets the one value the test needs. It is used only to
  // produce command bytes, which are then placed directly in an article's text.
  TextAttributes record{};
  VLM_DefaultTextAttributes(&record);
  record.defaultTabStop = 0;
  uint32_t length = 0;
  // The table has a function per command that encodes the record's value into a newly allocated
  // block. The bytes are copied into `text`, and the block is released with `TV_MFree`.
  uint8_t *bytes = gd->textarrays->getcmd[TEXT_DEFAULTTABSTOP](&record, &length);
  ASSERT_NE(bytes, nullptr);
  Bytes text(bytes, bytes + length);
  TV_MFree(bytes);
  const Bytes word = chars("word");
  // The command stands in front of the letters, so its interval applies to the whole word.
  text.insert(text.end(), word.begin(), word.end());
  Article *zero = article(text);
  ASSERT_NE(zero, nullptr);
  // `SetUp` left a word of the first article selected. That selection is dropped first, so the
  // commands act on the new article alone.
  VLM_ClearTextSelection(document);
  ASSERT_NE(select(zero, 0, static_cast<uint32_t>(text.size())), nullptr);
  VLM_GetTSPositions(document);
  Record held = selection();
  // Confirms the starting state. If the stored 0 had been replaced while reading, the silent picks
  // below would prove nothing.
  ASSERT_TRUE(held);
  ASSERT_EQ(held->defaultTabStop, 0u) << "the paragraph holds an interval of 0";
  for (const uint16_t item : {kIndentLeft, kIndentRight, kHanging}) EXPECT_EQ(pick(item), Lines{}) << item;

  // An indent command inside the text: the range holds two left indents.
  record.leftIndent = static_cast<uint32_t>(kInch);
  bytes = gd->textarrays->getcmd[TEXT_LEFTINDENT](&record, &length);
  ASSERT_NE(bytes, nullptr);
  Bytes two = chars("one");
  // The command goes between the two words: `one` keeps the indent in force before it, and `two`
  // gets one inch.
  two.insert(two.end(), bytes, bytes + length);
  TV_MFree(bytes);
  const Bytes second = chars("two");
  two.insert(two.end(), second.begin(), second.end());
  Article *paragraphs = article(two);
  ASSERT_NE(paragraphs, nullptr);
  VLM_ClearTextSelection(document);
  ASSERT_NE(select(paragraphs, 0, static_cast<uint32_t>(two.size())), nullptr);
  VLM_GetTSPositions(document);
  Record mixed = selection();
  ASSERT_TRUE(mixed);
  // A set bit marks an attribute that differs within the selection. The bits are spread over
  // several words, hence the pair of macros, one for the word and one for the mask.
  ASSERT_TRUE(mixed->mixedBits[TEXTBIT_WORD(TABIT_LEFTINDENT)] & TEXTBIT_MASK(TABIT_LEFTINDENT));
  for (const uint16_t item : {kIndentLeft, kIndentRight, kHanging}) EXPECT_EQ(pick(item), Lines{}) << item;
}

// ------------------------------------------------------------ hyphenation and kerning

bool hasLine(const Lines &lines, const std::string &prefix) {
  // `rfind` with start 0 can match only at the beginning of the line, so this is a prefix test. An
  // empty prefix would match any line, which is why the caller checks for one before using
  // `absent`.
  for (const std::string &line : lines)
    if (line.rfind(prefix, 0) == 0) return true;
  return false;
}

// Each case sets a starting state by command, changes the dialog and confirms it. `present` is the
// start of a line that must be issued, `absent` one that must not, and `check`, where given, looks
// at the resulting attributes. Amounts that depend on the unit are left out of the prefixes and
// checked as attributes instead.
TEST_F(ParaDialogs, TheHyphenationAndKerningDialogsIssueTheirEdgeCases) {
  struct Case {
    const char *what;
    Lines before;
    uint16_t item, requester;
    std::function<void(WindowHandle *)> act;
    std::string present, absent;
    std::function<void(const TextAttributes &)> check;
  };
  // In the first case 99999 is held at 65535 and the emptied field becomes 0. The last value
  // changes from 1 to 2 because the state of control 17 is set to 0.
  const Case cases[] = {
      {"the default language with the fields' data",
       {"SetHyphenLanguage DEFAULT DATA 5 2 3 1"},
       kHyphenationItem,
       kHyphenation,
       [](WindowHandle *r) {
         // The fields are disabled for a person, but setting their text directly still works, and
         // the dialog issues what they hold.
         EXPECT_TRUE(disabled(r, 12)) << "the default language's data cannot be edited";
         setField(r, 12, "6");
         setField(r, 13, "99999");
         setField(r, 14, "");
         TV_SetReqObjAttr(r, 17, CTRLATTR_MixedState, 0, TAG_END);
         choose(r, 11, 0);
         EXPECT_TRUE(disabled(r, 14));
       },
       "SETHYPHENLANGUAGE DEFAULT DATA 6 65535 0 2",
       "",
       nullptr},
      {"hyphenation on with a count of 0",
       {"SetHyphenation OFF"},
       kHyphenationItem,
       kHyphenation,
       [](WindowHandle *r) {
         EXPECT_TRUE(disabled(r, 15)) << "off: no count";
         // Item 2 switches hyphenation on, and the event sent by `choose` is what enables the
         // count field.
         choose(r, 10, 2);
         EXPECT_FALSE(disabled(r, 15));
         setField(r, 15, "0");
         setField(r, 16, across(kInch / 4));
       },
       "SETHYPHENATION ON ZONE ",
       "",
       [](const TextAttributes &a) {
         EXPECT_EQ(a.autoHyphenate, 1);
         EXPECT_EQ(a.hyphenCount, 1) << "a count of 0 becomes 1";
         // The zone was typed as text in the program's unit; here it has to be 1828800 / 4 =
         // 457200 exactly.
         EXPECT_EQ(a.hyphenZone, static_cast<uint32_t>(kInch / 4));
       }},
      {"a count past a byte",
       {"SetHyphenation OFF"},
       kHyphenationItem,
       kHyphenation,
       [](WindowHandle *r) {
         choose(r, 10, 2);
         // 70000 is past 16 bits as well as past a byte. Cut down to its low byte it would read
         // 112, so the expected 255 shows that the value is limited and not wrapped.
         setField(r, 15, "70000");
       },
       "SETHYPHENATION ON ZONE ",
       "",
       [](const TextAttributes &a) { EXPECT_EQ(a.hyphenCount, 255) << "held at the byte's top"; }},
      {"a threshold of 0",
       {"SetKerning OFF"},
       kKerningItem,
       kKerning,
       [](WindowHandle *r) {
         choose(r, 10, 2);
         EXPECT_FALSE(disabled(r, 11));
         // The dialog accepts the 0, and the smallest threshold, 6350, takes its place by the time
         // the attribute is read.
         setField(r, 11, "0");
       },
       "SETKERNING ON KERNABOVE ",
       "",
       [](const TextAttributes &a) {
         EXPECT_EQ(a.kernAuto, 1);
         EXPECT_EQ(a.kernAboveSize, 6350u) << "a threshold of 0 becomes a quarter point";
       }},
      {"ligatures without ff, ffi and ffl",
       {"SetLigature NOFFIFFL 1 2"},
       kKerningItem,
       kKerning,
       [](WindowHandle *r) {
         // Nothing is changed in this case. It checks that the dialog shows the mode and the two
         // amounts as set, and writes the same ones back when confirmed.
         EXPECT_EQ(TV_GetReqObjAttr(r, 12, CTRLATTR_Current), 3u) << "mode 2 shows the third item";
         EXPECT_FALSE(disabled(r, 13));
       },
       "SETLIGATURE ON NOFFIFFL 1% 2%",
       "",
       nullptr},
      {"hanging punctuation left undefined",
       {"SetHanging ON"},
       kKerningItem,
       kKerning,
       [](WindowHandle *r) { TV_SetReqObjAttr(r, 15, CTRLATTR_MixedState, 2, TAG_END); },
       "SETOPTICAL OFF",
       "SETHANGING",
       [](const TextAttributes &a) { EXPECT_EQ(a.hangingPunctuation, 1) << "left as it was"; }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    runAll(c.before);
    RequesterUser user;
    user.parts[c.requester] = [&](WindowHandle *r) {
      c.act(r);
      clickRequesterControl(r, 1);
    };
    const Lines lines = pickAnswered(c.item, user);
    ASSERT_EQ(user.opened, std::vector<uint16_t>{c.requester});
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "BEGINCOMMANDCAPTURE");
    EXPECT_TRUE(hasLine(lines, c.present)) << c.present;
    // `absent` is used by the case of hanging punctuation. Its control is put in the undefined
    // state, so the dialog issues the optical setting but no line for hanging, and the value set
    // before stays.
    if (!c.absent.empty()) {
      EXPECT_FALSE(hasLine(lines, c.absent)) << c.absent;
    }
    if (c.check) {
      Record after = selection();
      ASSERT_TRUE(after);
      c.check(*after);
    }
  }
}

// A cancelled dialog issues nothing and asks for the menus' marks again;
// a toggle inverts the value in force.
TEST_F(ParaDialogs, TogglesInvertAndCancelledDialogsIssueNothing) {
  ASSERT_EQ(run("SetHyphenation OFF"), 1) << errorText();
  for (const uint16_t item : {kHyphenationItem, kKerningItem}) {
    // No handler is given for the requester, so the dialog ends without being confirmed.
    RequesterUser user;
    // The flag may already be set from earlier commands. Cleared here, it can only be set again by
    // the pick under test.
    gd->refreshflags &= ~REFRESH_MENUS;
    EXPECT_EQ(pickAnswered(item, user), Lines{}) << item;
    EXPECT_TRUE(gd->refreshflags & REFRESH_MENUS) << item;
  }
  // Item 4231 turns hyphenation over. It starts from the OFF set above, so the first pick gives 1
  // and the second 0.
  pick(4231);
  Record on = selection();
  ASSERT_TRUE(on);
  EXPECT_EQ(on->autoHyphenate, 1);
  pick(4231);
  Record off = selection();
  ASSERT_TRUE(off);
  EXPECT_EQ(off->autoHyphenate, 0);
  // Kerning is set off first, so that the single pick of its toggle has a known value to invert.
  ASSERT_EQ(run("SetKerning OFF"), 1) << errorText();
  pick(4241);
  Record kerned = selection();
  ASSERT_TRUE(kerned);
  EXPECT_EQ(kerned->kernAuto, 1);
}

// ------------------------------------------------------------ hyphenation words

// A word's items as text: characters as themselves, each hyphen point as
// its rating in brackets, "!" after a payload longer than its rating.
std::string itemsText(MHandle word) {
  // The handle holds a 4-byte length followed by that many bytes of items. The length is copied
  // out with `memcpy`, which needs no alignment, and the handle's size must be the length plus 4.
  if (!word) return "<none>";
  const auto *block = static_cast<const uint8_t *>(word->data);
  uint32_t length = 0;
  std::memcpy(&length, block, sizeof length);
  EXPECT_EQ(length + 4, word->size);
  const uint8_t *cursor = block + 4;
  auto left = static_cast<int32_t>(length);
  std::string text;
  TextItem item;
  // `nextTextItem` moves `cursor` and reduces `left` as it goes. When it stops, `left` has to be
  // 0; anything else means bytes at the end that form no complete item.
  while (nextTextItem(cursor, left, item)) {
    if (item.character) {
      text += static_cast<char>(item.character);
      continue;
    }
    // Anything that is not a character must be a hyphen point, since these words hold no other
    // commands.
    EXPECT_EQ(item.code, TEXT_HYPHEN);
    EXPECT_EQ(item.flags, 1u);
    const uint8_t *payload = item.payload;
    auto remaining = static_cast<int32_t>(item.length);
    uint32_t rating = 0;
    // The rating is a number of variable length. Reading it moves `payload` forward, so whatever
    // is then left in `remaining` is payload beyond the rating.
    EXPECT_TRUE(TV_GetVNumL(&payload, &remaining, &rating));
    text += "[" + std::to_string(rating) + "]";
    if (remaining) text += "!";
  }
  EXPECT_EQ(left, 0);
  return text;
}

std::string shownText(MHandle word) {
  // The text is allocated for the caller. It is copied into a string before `TV_MFree` releases
  // it.
  char *text = build_displayword(word);
  std::string shown = text ? text : "<none>";
  TV_MFree(text);
  return shown;
}

// The first tilde starts a point with rating 0, each further tilde adds 1, and a digit multiplies
// by 10 and adds itself. So `~~5` gives 1 * 10 + 5 = 15, and `~3~~` gives 3 + 1 + 1 = 5. Digits
// before a tilde are ordinary characters, and a point at the end of the word is dropped. With
// `marks` 0 the points are left out altogether.
TEST_F(ParaDialogs, TildeNotationMakesAndShowsHyphenationWords) {
  struct Case {
    std::string typed;
    int16_t marks;
    std::string items, shown;
    // Four bytes of length, one per letter, and five for a point whose rating fits in one byte.
    // Ratings from 128 take a second byte, so `a~128b` is 12 bytes long where `a~127b` is 11.
    size_t size;  // of the handle, 0 to leave unchecked
  };
  // 256 characters is the longest word accepted. One more gives no word at all, not a shortened
  // one.
  const std::string longest(256, 'x'), over(257, 'x');
  // Display uses the shortest form: ratings 0 to 2 as one to three tildes, higher ones as a tilde
  // and a number. Two bytes of rating hold at most 16383, so 16384 refuses the word, unless the
  // marks are being ignored.
  const Case cases[] = {
      {"hy~phen~ation", 1, "hy[0]phen[0]ation", "hy~phen~ation", 4 + 11 + 2 * 5},
      {"hy~~phen", 1, "hy[1]phen", "hy~~phen", 0},
      {"hy~~~phen", 1, "hy[2]phen", "hy~~~phen", 0},
      {"hy~5phen", 1, "hy[5]phen", "hy~5phen", 0},
      {"hy~~5phen", 1, "hy[15]phen", "hy~15phen", 0},
      {"hy~0phen", 1, "hy[0]phen", "hy~phen", 0},
      {"12~3~~a", 1, "12[5]a", "12~5a", 0},
      {"word~", 1, "word", "word", 0},
      {"~~", 1, "<none>", "<none>", 0},
      {"hy~5phen", 0, "hyphen", "hyphen", 0},
      {"a~127b", 1, "a[127]b", "a~127b", 4 + 2 + 5},
      {"a~128b", 1, "a[128]b", "a~128b", 4 + 2 + 6},
      {"a~16383b", 1, "a[16383]b", "a~16383b", 0},
      {"a~16384b", 1, "<none>", "<none>", 0},
      {"a~16384b", 0, "ab", "ab", 0},
      {"a~99999999999999999999b", 1, "<none>", "<none>", 0},
      {longest, 1, longest, longest, 4 + 256},
      {over, 1, "<none>", "<none>", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.typed.substr(0, 40) + " marks " + std::to_string(c.marks));
    MHandle word = build_hyphenword(c.typed.c_str(), c.marks);
    EXPECT_EQ(itemsText(word), c.items);
    EXPECT_EQ(word ? shownText(word) : "<none>", c.shown);
    if (word && c.size) {
      EXPECT_EQ(word->size, c.size);
    }
    TV_MHFree(word);
  }
}

// Runs of separators give no empty words, and reading stops at a zero byte. The explicit length of
// 12 keeps that byte and the text after it in the test string. A word of 255 characters is kept;
// one of 256 is dropped whole, and reading goes on with the next line.
TEST_F(ParaDialogs, AWordListSplitsAtBlanksAndLineEnds) {
  struct Case {
    std::string text;
    std::vector<std::string> words;
  };
  const Case cases[] = {
      {"one\ttwo three\r\nfour\n\n\r\nfive\rsix", {"one", "two", "three", "four", "five", "six"}},
      {"\r\n\r\n  \t", {}},
      {std::string("before\0after", 12), {"before"}},
      {std::string(255, 'x') + " " + std::string(256, 'y') + "\nlast", {std::string(255, 'x'), "last"}},
  };
  for (const Case &c : cases) EXPECT_EQ(hyphenationListWords(c.text), c.words);
}

// ------------------------------------------------------------ Define Hyphenation

struct FileAnswers {
  // `paths` is a queue that each file dialog takes one entry from, in order. `modes` keeps a
  // record of the dialogs asked for, so a test can check their number, order and kind.
  std::vector<std::string> paths;
  std::vector<host::FileDialogMode> modes;
};

host::FileDialogAnswer answerFiles(const host::FileDialogRequest &request, void *data) {
  auto &answers = *static_cast<FileAnswers *>(data);
  // Recorded before the queue is looked at, so a dialog that finds no path left still shows up in
  // `modes`.
  answers.modes.push_back(request.mode);
  if (answers.paths.empty()) return {};
  const std::string path = answers.paths.front();
  answers.paths.erase(answers.paths.begin());
  return {true, {path}};
}

class DefineHyphenation : public ParaDialogs {
 protected:
  void SetUp() override {
    ParaDialogs::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    // Hyphenation comes from the language modules. Without any there is no engine to hold an
    // exception, and the tests are skipped.
    if (!gd->languagemodules || TV_IsListEmpty(gd->languagemodules)) GTEST_SKIP() << "no language engines";
    // Process id and test name together keep runs at the same time, and tests within one run, out
    // of each other's files.
    folder = std::filesystem::temp_directory_path() / ("tabhyphen_" + std::to_string(::getpid()) + "_" +
                                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder);
  }
  void TearDown() override {
    std::error_code ignored;
    // The folder name is still empty if `SetUp` stopped before setting it. The form with an error
    // code does not throw, so a file that cannot be deleted does not fail the test.
    if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
    ParaDialogs::TearDown();
  }

  // Whether the engine holds an exception for the word, and as what.
  static std::string exceptionOf(const std::string &engine, const char *word) {
    // Built without marks, so the handle starts as plain letters. Points seen in it after the
    // lookup were therefore put there by the engine.
    MHandle handle = build_hyphenword(word, 0);
    if (!handle) return "<none>";
    uint16_t found = 0;
    const uintptr_t done =
        TV_DoModule(gd->languagemodules, MODCMD_FindHyphenation, MODSUB_ENGINE_LANGUAGE, handle, MODINFO_Name,
                    engine.c_str(), MODTAG_NoInteraction, uintptr_t{1}, TAG_USER + 0xFB, &found, TAG_END);
    // Both are needed: the module call has to succeed, and `found` has to be set by it. Otherwise
    // the handle may just hold the letters passed in.
    const std::string shown = done && found ? shownText(handle) : "<none>";
    TV_MHFree(handle);
    return shown;
  }

  std::filesystem::path folder;
};

// Added in the dialog, a word's exception is found again with its points;
// Cancel takes the engine back to the exceptions it had.
TEST_F(DefineHyphenation, AddedExceptionsAreFoundAndCancelDropsThem) {
  std::string found, refused;
  RequesterUser user;
  user.parts[kDefineHyphenation] = [&](WindowHandle *r) {
    // Field 11 holds the word, control 4 adds it and control 3 looks it up.
    setField(r, 11, "zorb~quax~~il~5on");
    changed(r, 4);
    // The field is overwritten with the bare letters before the lookup, so the points read back
    // come from the engine and not from the text typed earlier.
    setField(r, 11, "zorbquaxilon");
    changed(r, 3);
    found = fieldOf(r, 11);
    // A rating past what its command holds adds nothing.
    setField(r, 11, "blix~16384tor");
    changed(r, 4);
    setField(r, 11, "blixtor");
    changed(r, 3);
    // The lookup finds nothing for the refused word, so the field keeps the letters as typed.
    refused = fieldOf(r, 11);
    clickRequesterControl(r, 6);
  };
  // Adding exceptions edits a dictionary and not the document, so no command line is recorded,
  // whichever way the dialog is closed.
  EXPECT_EQ(pickAnswered(kDefineHyphenationItem, user), Lines{});
  EXPECT_EQ(found, "zorb~quax~~il~5on");
  EXPECT_EQ(refused, "blixtor") << "the refused word was never added";
  // Which engine received the word depends on the language the dialog showed, so all of them are
  // asked.
  for (void *engine = TV_FirstNode(gd->languagemodules); engine; engine = TV_NextNode(engine)) {
    const auto *name = reinterpret_cast<const char *>(TV_GetNodeAttr(engine, NODEATTR_Name));
    EXPECT_EQ(exceptionOf(name ? name : "", "zorbquaxilon"), "<none>") << "Cancel dropped the exception in " << name;
  }
}

// A word list hyphenated into a file: a line a word, each ended by a
// carriage return and a line feed; blank lines give none.
TEST_F(DefineHyphenation, AHyphenatedListIsWrittenLineByLine) {
  const std::filesystem::path list = folder / "words.txt", out = folder / "hyphenated.txt";
  {
    // Binary mode keeps the line ends exactly as written here. The block closes the file, so its
    // contents are on disk before the dialog reads it.
    std::ofstream file(list, std::ios::binary);
    file << "alpha\tbeta gamma\r\n\r\ndelta\n\nepsilon\r";
  }
  FileAnswers answers;
  // The order matters: the first path answers the Open dialog for the list, the second the Save
  // dialog for the result.
  answers.paths = {list.string(), out.string()};
  driver::SetFileDialogAnswerer(answerFiles, &answers);
  RequesterUser user;
  user.parts[kDefineHyphenation] = [&](WindowHandle *r) {
    // Item 2 of control 20 hyphenates a list. The work is done during this call, so the Cancel
    // that follows does not take the file back.
    choose(r, 20, 2);
    clickRequesterControl(r, 6);
  };
  pickAnswered(kDefineHyphenationItem, user);
  ASSERT_EQ(answers.modes.size(), 2u);
  EXPECT_EQ(answers.modes[0], host::FileDialogMode::Open);
  EXPECT_EQ(answers.modes[1], host::FileDialogMode::Save);
  std::ifstream written(out, std::ios::binary);
  ASSERT_TRUE(written) << "the hyphenated list is written";
  std::stringstream content;
  content << written.rdbuf();
  const std::string text = content.str();
  std::vector<std::string> words;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find("\r\n", at);
    // This also ends the loop on bad output: `npos + 2` wraps round to 1, and without the
    // assertion the loop would start over from there again and again.
    ASSERT_NE(end, std::string::npos) << "every line ends in CR LF";
    std::string line = text.substr(at, end - at);
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos);
    std::string word;
    // Where an engine puts its points, and with what ratings, is not the subject here. With tildes
    // and digits removed, just the letters of each word are compared.
    for (const char c : line)
      if (c != '~' && (c < '0' || c > '9')) word += c;
    words.push_back(word);
    at = end + 2;
  }
  EXPECT_EQ(words, (std::vector<std::string>{"alpha", "beta", "gamma", "delta", "epsilon"}));
}

// The user's dictionaries the engines keep in the settings folder, by file
// name, with their bytes.
std::map<std::string, std::string> userDictionaries() {
  char path[FOLDER_PATHSIZE] = {};
  std::map<std::string, std::string> files;
  // The name `x` serves only to have a path built; its parent is the dictionaries folder. If no
  // path can be made the map stays empty.
  if (!TV_MakePathAH(vlmApp, FOLDER_DICTIONARIES, "x", path, sizeof path)) return files;
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  std::error_code error;
  // With an error code, a folder that does not exist gives an empty loop and not an exception.
  for (const auto &entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    // `.UserHyphenation` is 16 characters long. The length test comes first because `size() - 16`
    // would wrap round for a shorter name.
    if (name.size() < 16 || name.compare(name.size() - 16, 16, ".UserHyphenation") != 0) continue;
    std::ifstream file(entry.path(), std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    files[name] = bytes.str();
  }
  return files;
}

// The engines that hold an exception for the word, with it as they show it.
std::map<std::string, std::string> holdersOf(const char *word) {
  std::map<std::string, std::string> holders;
  for (void *engine = TV_FirstNode(gd->languagemodules); engine; engine = TV_NextNode(engine)) {
    const auto *name = reinterpret_cast<const char *>(TV_GetNodeAttr(engine, NODEATTR_Name));
    if (!name || !*name) continue;
    // A new handle for each engine, because a successful lookup writes the points into it and
    // would pass them on to the next engine.
    MHandle handle = build_hyphenword(word, 0);
    if (!handle) continue;
    uint16_t found = 0;
    if (TV_DoModule(gd->languagemodules, MODCMD_FindHyphenation, MODSUB_ENGINE_LANGUAGE, handle, MODINFO_Name, name,
                    MODTAG_NoInteraction, uintptr_t{1}, TAG_USER + 0xFB, &found, TAG_END) &&
        found)
      holders[name] = shownText(handle);
    TV_MHFree(handle);
  }
  return holders;
}

// A word list imported in the dialog: Cancel drops every word and writes
// no dictionary; Done keeps them in the engine of the language shown and
// saves its user dictionary in the settings folder, which a later Cancel
// leaves as it is.
TEST_F(DefineHyphenation, ImportedWordsAreSavedByDoneAndDroppedByCancel) {
  const std::filesystem::path list = folder / "exceptions.txt", more = folder / "more.txt";
  {
    std::ofstream file(list, std::ios::binary);
    // A tab, a blank line, leading blanks and two kinds of line end separate the three words, so
    // the import has to split the file like any other word list.
    file << "zorb~quax~~il~5on\tblix~tor\r\n\r\n  quim~bly\n";
    std::ofstream other(more, std::ios::binary);
    other << "frel~ston\n";
  }
  // `answers` comes from the caller so that the modes can be checked afterwards. Item 0 of control
  // 20 imports a list, and `end` then closes the dialog: 1 keeps the words, 6 drops them.
  const auto importing = [&](const std::filesystem::path &words, uint16_t end, FileAnswers &answers) {
    answers.paths = {words.string()};
    driver::SetFileDialogAnswerer(answerFiles, &answers);
    RequesterUser user;
    user.parts[kDefineHyphenation] = [&](WindowHandle *r) {
      choose(r, 20, 0);
      clickRequesterControl(r, end);
    };
    EXPECT_EQ(pickAnswered(kDefineHyphenationItem, user), Lines{});
    driver::SetFileDialogAnswerer(nullptr, nullptr);
  };
  // The settings folder may already hold dictionaries, so later checks compare with this snapshot
  // and do not expect an empty folder.
  const std::map<std::string, std::string> before = userDictionaries();

  FileAnswers cancelled;
  importing(list, 6, cancelled);
  ASSERT_EQ(cancelled.modes, std::vector<host::FileDialogMode>{host::FileDialogMode::Open});
  EXPECT_EQ(holdersOf("zorbquaxilon"), (std::map<std::string, std::string>{}));
  EXPECT_EQ(userDictionaries(), before) << "Cancel writes no dictionary";

  FileAnswers done;
  importing(list, 1, done);
  const std::map<std::string, std::string> held = holdersOf("zorbquaxilon");
  // An assertion, since the next line reads the first entry of the map.
  ASSERT_EQ(held.size(), 1u) << "the words went to the engine shown";
  const std::string engine = held.begin()->first;
  EXPECT_EQ(held.begin()->second, "zorb~quax~~il~5on");
  EXPECT_EQ(holdersOf("blixtor"), (std::map<std::string, std::string>{{engine, "blix~tor"}}));
  EXPECT_EQ(holdersOf("quimbly"), (std::map<std::string, std::string>{{engine, "quim~bly"}}));
  const std::map<std::string, std::string> saved = userDictionaries();
  // Collects dictionaries that are new or whose bytes differ. Within this test the name hides the
  // helper `changed`.
  std::vector<std::string> changed;
  for (const auto &[name, bytes] : saved)
    if (!before.count(name) || before.at(name) != bytes) changed.push_back(name);
  ASSERT_EQ(changed.size(), 1u) << "Done saves the one dictionary edited";
  const std::string &file = saved.at(changed.front());
  EXPECT_EQ(file.substr(0, 4), "FORM");
  EXPECT_NE(file.find("zorb"), std::string::npos) << "the saved dictionary holds the imported words";

  FileAnswers later;
  // A second list, cancelled after a Done. The engine must go back to the state that Done left,
  // with the first words still there, and not to the state before the first import.
  importing(more, 6, later);
  EXPECT_EQ(userDictionaries(), saved) << "Cancel leaves the saved dictionary as it is";
  EXPECT_EQ(holdersOf("frelston"), (std::map<std::string, std::string>{}));
  EXPECT_EQ(holdersOf("zorbquaxilon").size(), 1u) << "what Done saved stays";
}

// Export writes the engine's exceptions, the pending ones with them, a line
// each ended by CR LF, and is not taken back by Cancel.
TEST_F(DefineHyphenation, ExportWritesTheExceptionsAsCrLfLines) {
  const std::filesystem::path out = folder / "exported.txt";
  FileAnswers answers;
  answers.paths = {out.string()};
  driver::SetFileDialogAnswerer(answerFiles, &answers);
  RequesterUser user;
  user.parts[kDefineHyphenation] = [&](WindowHandle *r) {
    setField(r, 11, "zorb~quax~~il~5on");
    // The word is added but not yet confirmed when the export runs on the next line, so finding it
    // in the file shows that pending exceptions are written too.
    changed(r, 4);
    choose(r, 20, 1);
    clickRequesterControl(r, 6);
  };
  pickAnswered(kDefineHyphenationItem, user);
  ASSERT_EQ(answers.modes, std::vector<host::FileDialogMode>{host::FileDialogMode::Save});
  std::ifstream written(out, std::ios::binary);
  ASSERT_TRUE(written) << "the exceptions are exported";
  std::stringstream content;
  content << written.rdbuf();
  const std::string text = content.str();
  ASSERT_FALSE(text.empty());
  ASSERT_EQ(text.substr(text.size() - 2), "\r\n");
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find("\r\n", at);
    // As in the list test, a missing line end has to stop the test here, because `npos + 2` would
    // wrap round to 1 and the loop would not end.
    ASSERT_NE(end, std::string::npos) << "every line ends in CR LF";
    lines.push_back(text.substr(at, end - at));
    EXPECT_EQ(lines.back().find_first_of("\r\n"), std::string::npos);
    at = end + 2;
  }
  // Looks for the one line and does not compare the whole file, since the engine may hold other
  // exceptions that are exported with it.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "zorb~quax~~il~5on"), lines.end());
  EXPECT_EQ(holdersOf("zorbquaxilon"), (std::map<std::string, std::string>{})) << "Cancel dropped the word";
}

}  // namespace
}  // namespace tabhyphen_test
