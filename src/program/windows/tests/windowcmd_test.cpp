// Document windows driven by scripts and by the view geometry: naming,
// display commands, refresh control, tools, bad input, fit modes, scrolling
// by moving pixels and the rulers' rounding.
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "VellumetHost.h"
#include "pages/pages.h"
#include "shell/shell.h"
#include "tests/damage_fixture.h"
#include "tests/program_fixture.h"
#include "host_testing.h"
#include "windows/windows.h"

namespace windowcmd_test {
namespace {

// Shared setup for these tests: a four-page document and one 800 by 600 window at zoom 1000, which
// is 100 %. A test drives the window with script lines through run(), by calling window functions
// directly, or by sending host events, and then reads the window's fields, its held damage or its
// pixels. Rulers, flags and zoom are set by the tests that need them.
class WindowScript : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    document = VLM_TestCreateDocument(4, 0);
    ASSERT_NE(document, nullptr);
    window = VLM_TestOpenDWindow(document, 800, 600, 1000);
    ASSERT_NE(window, nullptr);
  }

  // The tool modes of the toolbox's tools, in table order.
  static std::vector<int32_t> tools() {
    // Entries of gd->maintoolitems that are not tools are passed over, so front() and back() are
    // the first and last real tools. These are the two ends at which NEXT and PREVIOUS wrap.
    std::vector<int32_t> modes;
    for (uint16_t i = 0; i < gd->maintoolcount; ++i)
      if (gd->maintoolitems[i].kind == TOOLITEM_TOOL) modes.push_back(gd->maintoolitems[i].toolid);
    return modes;
  }

  // Both pointers are set by SetUp and only borrowed here. A test that closes the document must
  // set them back to null, as the close box test does, because they would otherwise point at
  // closed objects.
  Document *document = nullptr;
  DWindow *window = nullptr;
};

// Two windows are opened on the fixture's document and their names compared, then a clash is
// forced by hand, and at last a name too long for the window is given by script. The script
// command works on the current window, which by then is the second one.
TEST_F(WindowScript, NamesAreUniqueAmongTheDocumentsWindowsAndCutAtAWholeCharacter) {
  DWindow *first = opendwindow(document);
  DWindow *second = opendwindow(document);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // The first window takes the bare program text, which supposes that the fixture's own window
  // does not already hold that name. The second starts with the same text and goes on after it.
  const std::string base = talvenor::vlm::programText(STR_WINDOWNAME);
  EXPECT_EQ(first->name, base);
  EXPECT_NE(std::string(second->name), base) << "a second window gets a trailing number";
  EXPECT_EQ(std::string(second->name).substr(0, base.size()), base);
  EXPECT_EQ(CurDWindow, second) << "a new window is current";

  // Asking for a name that is already taken still answers 1: the name is altered to stay unique
  // rather than refused, so a caller must read the name back to know what the window is called.
  ASSERT_EQ(SetDWindowName(second, first->name), 1);
  EXPECT_NE(std::string(second->name), std::string(first->name));

  std::string long_name;
  for (int i = 0; i < 100; ++i) long_name += "\xC3\xA9";  // 200 bytes of two-byte characters
  // The cut falls between characters: 31 characters of two bytes make 62 bytes, and a 63rd byte
  // would be the first half of the 32nd character, leaving broken UTF-8 at the end.
  ASSERT_EQ(run("SetWindowName " + long_name), 1);
  EXPECT_EQ(std::strlen(CurDWindow->name), 62u) << "63 bytes would split a character";
  EXPECT_EQ(run("SetWindowName"), 0);
  EXPECT_EQ(error(), 2u) << "no window goes without a name";
}

// One script line with its expected outcome. The lines in before prepare the state and their
// answers are not checked; answer is what run() returns for line, and error is the code error()
// gives afterwards, 0 for success.
struct ScriptCase {
  const char *name;
  std::vector<std::string> before;
  std::string line;
  int32_t answer;
  uint32_t error;
};

// The cases share one window and run in table order, so what one leaves behind, such as the zoom
// of the first, is still there for the next. A case that needs a certain state has to set it up in
// its own before lines.
TEST_F(WindowScript, CommandsAnswerAndFailAsScriptsExpect) {
  const ScriptCase cases[] = {
      {"zoom in stops at the maximum", {"Display SCALE 2000"}, "Display SCALE ZOOMIN", 1, 0},
      {"a page before the first spread", {}, "Display PAGE PREVIOUS", 0, 1005},
      {"a scale that is no number", {}, "Display SCALE large", 0, 2},
      {"refresh without a mode", {}, "Refresh", 0, 2},
      {"a window that does not exist", {}, "CloseWindow WINDOW nosuch", 0, 1001},
      {"hiding a hidden window", {"HideWindow"}, "HideWindow WINDOW 1", 0, 1001},
      {"hiding with no current window", {"HideWindow"}, "HideWindow", 0, 1001},
      {"the quote table's time", {}, "GetDisplayTime QTABLE", 1, 0},
      {"no tool named", {}, "SetToolMode", 0, 2},
      {"a tool of no name", {}, "SetToolMode NOSUCHTOOL", 0, 2},
      {"a position that is no number", {}, "SetWindowPos AT x 10", 0, 2},
      {"OpenWindow without a name", {}, "OpenWindow", 0, 2},
      {"snapping without a word", {}, "SnapToGuides", 0, 2},
      {"GetDisplay without a variable", {}, "GetDisplay", 0, 2},
  };
  for (const ScriptCase &c : cases) {
    // The answers of the preparing lines are dropped, so a preparation that fails shows only
    // through the case's own answer or error.
    for (const std::string &line : c.before) run(line);
    EXPECT_EQ(run(c.line), c.answer) << c.name;
    EXPECT_EQ(error(), c.error) << c.name;
    // Some cases hide the only window, which leaves no current window. Revealing it here gives the
    // next case a current window again; without this, later commands would meet a missing window
    // instead of the error they are meant to show.
    run("RevealWindow ALL");
  }
}

// Scripts give the scale in percent while window->zoom holds tenths of a percent, so 2000 becomes
// 20000. Values outside gd->scalemin to gd->scalemax are brought to the nearer limit and the
// command still answers 1.
TEST_F(WindowScript, ScalesZoomClampAndComeBack) {
  ASSERT_EQ(run("Display SCALE 2000"), 1);
  EXPECT_EQ(window->zoom, 20000);
  ASSERT_EQ(run("Display SCALE ZOOMIN"), 1);
  EXPECT_EQ(window->zoom, gd->scalemax);
  // LASTUSED swaps the present scale with the one before. Here 50 sets 500 and remembers the
  // maximum; the first LASTUSED goes to the maximum and remembers 500, and the second goes back to
  // 500.
  ASSERT_EQ(run("Display SCALE 50"), 1);
  ASSERT_EQ(run("Display SCALE LASTUSED"), 1);
  EXPECT_EQ(window->zoom, gd->scalemax);
  ASSERT_EQ(run("Display SCALE LASTUSED"), 1);
  EXPECT_EQ(window->zoom, 500) << "twice returns to the scale before the first";
  ASSERT_EQ(run("Display SCALE 0"), 1);
  EXPECT_EQ(window->zoom, gd->scalemin);
  // Ten times this number is 1,000,000,000, far beyond the 16 bits in which these tests keep a
  // zoom. The limit has to be applied before the value is narrowed, or some unrelated scale would
  // come out.
  ASSERT_EQ(run("Display SCALE 100000000"), 1);
  EXPECT_EQ(window->zoom, gd->scalemax);
  EXPECT_EQ(window->fitmode, FIT_CUSTOM);
}

// Page moves are tried first on the document's pages and then on the sides of a master page.
// Moving one step past an end fails and leaves page and view alone, whereas the ten-step move
// stops at the last side and succeeds.
TEST_F(WindowScript, PagesMoveAndStopAtTheEnds) {
  const COORD left = window->visible.left;
  ASSERT_EQ(run("Display PAGE PREVIOUS"), 0);
  EXPECT_EQ(window->pagenumber, 1);
  EXPECT_EQ(window->visible.left, left) << "a failed move keeps the view";
  ASSERT_EQ(run("Display PAGE NEXT"), 1);
  EXPECT_EQ(window->pagenumber, 2);
  EXPECT_EQ(window->lastpagenumber, 1) << "LASTUSED remembers the page before";
  ASSERT_EQ(run("Display PAGE LASTUSED"), 1);
  EXPECT_EQ(window->pagenumber, 1);

  // The master page view is set up by hand. The fields must agree: masterpage names the master,
  // currentpage and toppage point at the side shown, and pagenumber holds DW_MPGVIEW joined with
  // that side's number in place of a page number.
  MasterPage *masterpage = document->currentmasterpage;
  ASSERT_NE(masterpage, nullptr);
  MPG *right = VLM_SearchMPG(masterpage, SIDE_RIGHT);
  ASSERT_NE(right, nullptr);
  window->masterpage = masterpage;
  window->currentpage = window->toppage = right;
  window->pagenumber = DW_MPGVIEW | SIDE_RIGHT;
  // The right side is the last one, so NEXT has nowhere to go and gives 1004. The opposite end, a
  // page before the first spread, gives 1005 in the table of script cases.
  EXPECT_EQ(run("Display PAGE NEXT"), 0);
  EXPECT_EQ(error(), 1004u);
  ASSERT_EQ(run("Display PAGE START"), 1);
  EXPECT_EQ(window->pagenumber, DW_MPGVIEW | SIDE_LEFT);
  // Ten steps from the left side would run far past the right one. The move is held at the last
  // side and answers 1, unlike the plain NEXT above, which fails there.
  ASSERT_EQ(run("Display PAGE NEXT10"), 1);
  EXPECT_EQ(window->pagenumber, DW_MPGVIEW | SIDE_RIGHT) << "NEXT10 from side 1 goes to side 3";
}

// The words of the OUTPUT and PLATE commands are followed into the numbers the window stores:
// plate 0 with GRAYSCALE, 1 with COLOR, 3 for process magenta and 6 for a spot colour, whose name
// is kept beside it in platename.
TEST_F(WindowScript, OutputAndPlatesFollowTheirWords) {
  ASSERT_EQ(run("Display OUTPUT GRAYSCALE"), 1);
  EXPECT_EQ(window->outputmode, 0);
  EXPECT_EQ(window->plate, 0);
  ASSERT_EQ(run("Display OUTPUT COLOR"), 1);
  EXPECT_EQ(window->plate, 1);
  ASSERT_EQ(run("Display PLATE PROCESS MAGENTA"), 1);
  EXPECT_EQ(window->plate, 3);
  EXPECT_STREQ(window->platename, talvenor::vlm::programText(STR_MAGENTANAME));
  // The name is 100 bytes long so that it exceeds platename. What stays is DW_PLATENAMESIZE - 1
  // characters, the last byte being kept for the terminating zero.
  const std::string spot(100, 'S');
  ASSERT_EQ(run("Display PLATE SPOT " + spot), 1);
  EXPECT_EQ(window->plate, 6);
  EXPECT_EQ(std::strlen(window->platename), DW_PLATENAMESIZE - 1u) << "a long spot name is cut, never overrun";
}

// WAIT nests: two WAITs need two CONTINUEs. Damage that arrives in between is counted in
// damagecount and not yet flagged; the CONTINUE that ends the last wait empties the collection and
// sets DWFLAG_DAMAGED.
TEST_F(WindowScript, WaitingRefreshPostsWhatItCollectedOnce) {
  ASSERT_EQ(run("Refresh WAIT"), 1);
  ASSERT_EQ(run("Refresh WAIT"), 1);
  VLM_DamageDWindowLRect(window, 1, 2, 3, 4);
  ASSERT_EQ(run("Refresh CONTINUE"), 1);
  EXPECT_EQ(window->damagecount, 1u) << "still waiting once";
  EXPECT_FALSE(window->flags & DWFLAG_DAMAGED);
  ASSERT_EQ(run("Refresh CONTINUE"), 1);
  EXPECT_EQ(window->damagecount, 0u);
  EXPECT_TRUE(window->flags & DWFLAG_DAMAGED);
  ASSERT_EQ(run("GetRefreshMode WINDOW 1"), 1);
  EXPECT_EQ(resultText(), "ON");
  // The flag is cleared by hand because it is still set from the CONTINUE before. Only then can
  // the next check tell whether a CONTINUE with nothing to end posts damage of its own.
  window->flags &= ~DWFLAG_DAMAGED;
  ASSERT_EQ(run("Refresh CONTINUE"), 1);
  EXPECT_FALSE(window->flags & DWFLAG_DAMAGED) << "a third CONTINUE posts nothing";
}

// OFF differs from WAIT in that damage is dropped instead of collected. As nobody knows afterwards
// which parts are out of date, the CONTINUE that ends it has to damage the whole view.
TEST_F(WindowScript, RefreshOffThenContinueRedrawsTheWholeView) {
  ASSERT_EQ(run("Refresh OFF"), 1);
  ASSERT_EQ(run("Refresh WAIT"), 1);
  // OFF is kept as the top bit of suspension, and a WAIT given meanwhile does not add to it, so a
  // single CONTINUE is enough to reach 0. The cast compares the bit pattern, since 0x8000 would be
  // negative as a signed 16-bit value.
  EXPECT_EQ(static_cast<uint16_t>(window->suspension), 0x8000u) << "WAIT while OFF does not nest";
  VLM_DamageDWindowLRect(window, 1, 2, 3, 4);
  EXPECT_EQ(window->damagecount, 0u) << "damage while OFF is not collected";
  // Both flags are taken away first, so that finding them set after CONTINUE proves that CONTINUE
  // set them and not something earlier in the test.
  window->flags &= ~(DWFLAG_DAMAGED | DWFLAG_PENS);
  ASSERT_EQ(run("Refresh CONTINUE"), 1);
  EXPECT_EQ(window->suspension, 0);
  EXPECT_TRUE(window->flags & DWFLAG_DAMAGED) << "the stale picture is drawn again";
  EXPECT_TRUE(window->flags & DWFLAG_PENS) << "as a whole-view damage";
}

// NEXT and PREVIOUS walk the list that tools() builds and wrap at its ends, and a change of tool
// stores the old one in previoustoolmode for LASTUSED. From the last tool, NEXT gives the first,
// PREVIOUS the last again, and LASTUSED the first.
TEST_F(WindowScript, ToolModesWrapAndNameTheirTool) {
  const std::vector<int32_t> modes = tools();
  // With fewer than two tools the first and the last would be the same, and wrapping could not be
  // told from standing still.
  ASSERT_GE(modes.size(), 2u);
  // toolmode is the chosen tool and mousemode what the pointer does at the moment. They are equal
  // unless a drag or an installed callback has taken over the mouse, so both are set together
  // here.
  window->toolmode = window->mousemode = modes.back();
  ASSERT_EQ(run("SetToolMode NEXT"), 1);
  EXPECT_EQ(window->toolmode, modes.front());
  EXPECT_EQ(window->mousemode, modes.front());
  EXPECT_EQ(window->previoustoolmode, modes.back());
  ASSERT_EQ(run("SetToolMode PREVIOUS"), 1);
  EXPECT_EQ(window->toolmode, modes.back()) << "PREVIOUS on the first wraps to the last";
  ASSERT_EQ(run("SetToolMode LASTUSED"), 1);
  EXPECT_EQ(window->toolmode, modes.front());
  // The name that GetToolMode answers has to be one that SetToolMode accepts, so a script can save
  // the tool and put it back later.
  ASSERT_EQ(run("GetToolMode"), 1);
  ASSERT_EQ(run("SetToolMode " + resultText()), 1);
  EXPECT_EQ(window->toolmode, modes.front()) << "naming the current tool changes nothing";
}

// Hiding the only window leaves CurDWindow null, and commands that rely on a current window then
// fail with 1001. Revealing clears the hidden flag and makes the window current again.
TEST_F(WindowScript, HidingAndRevealingKeepTheCurrentWindowRight) {
  ASSERT_EQ(run("HideWindow"), 1);
  EXPECT_EQ(CurDWindow, nullptr);
  EXPECT_TRUE(window->flags & DWFLAG_HIDDEN);
  // A hidden window takes the damage call without setting DWFLAG_DAMAGED, so nothing is left
  // waiting to be drawn while it cannot be seen.
  VLM_DamageDWindowLRect(window, 0, 0, 10, 10);
  EXPECT_FALSE(window->flags & DWFLAG_DAMAGED) << "hidden windows absorb damage";
  ASSERT_EQ(run("RevealWindow ALL"), 1);
  EXPECT_EQ(CurDWindow, window);
  EXPECT_FALSE(window->flags & DWFLAG_HIDDEN);
  ASSERT_EQ(run("GetWindows names"), 1);
  EXPECT_EQ(resultInt(), 1);
}

// Sizes, positions and ruler offsets that make no sense as numbers are brought into range and the
// command answers 1; only words that are not numbers at all make it fail, with error 2.
TEST_F(WindowScript, BadSizesAndRulerOffsetsAreHeldToTheirRange) {
  ASSERT_EQ(run("SetWindowPos SIZE 0 0"), 1);
  ASSERT_EQ(run("SetWindowPos AT -100000 -100000"), 1);
  // The offsets are held to 0 and INT16_MAX as they are stored: -5 becomes 0, and 40000, which a
  // signed 16-bit field cannot hold, becomes 32767.
  ASSERT_EQ(run("DisplayRuler OFFSET -5 40000"), 1);
  EXPECT_EQ(window->rulerx, 0);
  EXPECT_EQ(window->rulery, INT16_MAX);
  int16_t x = -1, y = -1;
  // The stored offset may still lie far outside the view. VLM_GetRulerOffset brings it inside when
  // asked, so code that places the rulers must use its answer and not rulerx and rulery
  // themselves.
  VLM_GetRulerOffset(window, &x, &y);
  EXPECT_LE(y + gd->rulerheight, window->viewheight) << "the ruler stays inside the view";
  // Units 3 and 4 are put in first so that both outcomes can be seen: the unknown word leaves 3
  // standing, while INCHES replaces 4 with 1. One bad word does not stop the other from being
  // used.
  window->rulerunitx = 3;
  window->rulerunity = 4;
  ASSERT_EQ(run("DisplayRuler MSYS NOSUCH INCHES"), 1);
  EXPECT_EQ(window->rulerunitx, 3) << "an unknown horizontal word leaves the unit";
  EXPECT_EQ(window->rulerunity, 1);
  ASSERT_EQ(run("DisplayRuler OFFSET a b"), 0);
  EXPECT_EQ(error(), 2u);
}

// The times are packed with the hour in the top byte, then minute and second, and a low byte that
// stays zero here. From 10:59:59 to 11:00:01 the fields differ by +1 hour, -59 minutes and -58
// seconds: 3600 - 3540 - 58 = 2 seconds. Subtracting the packed words directly would not give
// this.
TEST_F(WindowScript, DisplayTimesCountAcrossTheHour) {
  gd->formatstart = (10u << 24) | (59u << 16) | (59u << 8);
  gd->formatend = (11u << 24) | (0u << 16) | (1u << 8);
  ASSERT_EQ(run("GetDisplayTime FORMAT"), 1);
  EXPECT_EQ(resultInt(), 2000);
  EXPECT_STREQ(gd->textbuffer, "Text Format Time :2000 milliseconds");
  ASSERT_EQ(run("GetDisplayTime QTABLE"), 1);
  EXPECT_EQ(resultInt(), 0);
  EXPECT_STREQ(gd->textbuffer, "QTable Generation Time :0 milliseconds");
  ASSERT_EQ(run("CheckLock"), 1);
  EXPECT_EQ(resultInt(), 0);
}

// ------------------------------------------------------------ geometry

TEST_F(WindowScript, FullPagePicksTheSmallerRatioOfATwoPageSpread) {
  // This document is made with 1 as its second argument, unlike the fixture's, and its pages 2 and
  // 3 stand side by side. That gives a spread whose width and height ask for clearly different
  // scales.
  Document *spreads = VLM_TestCreateDocument(3, 1);
  ASSERT_NE(spreads, nullptr);
  DWindow *view = opendwindow(spreads);
  ASSERT_NE(view, nullptr);
  // The size is set before calc_newdisplay, which works out the fit from the window as it stands
  // at that moment.
  TV_SetWindowAttr(view->window, WINATTR_InnerWidth, 1000, WINATTR_InnerHeight, 700, TAG_END);
  view->pagenumber = 2;
  view->fitmode = FIT_FULLPAGE;
  ASSERT_EQ(calc_newdisplay(view, 1), 1);
  ASSERT_EQ(view->firstpage, 2);
  ASSERT_EQ(view->lastpage, 3);
  EXPECT_EQ(view->spreadwidth, 2 * 15544800) << "two letter pages side by side";
  int32_t width = 0, height = 0;
  getwindowdim(view, &width, &height, nullptr);
  // Each ratio is the length the window covers at 100 % divided by the spread's length, in
  // thousandths. If the usable area were 1000 by 700 pixels at 100 pixels an inch, 10 inches over
  // 17 would give 588 and 7 over 11 would give 636; 588 is taken, since 636 would cut off the
  // sides. The fraction is dropped, never rounded up.
  const float across = width * 1828800.0f / view->resolutionx * 1000.0f / view->spreadwidth;
  const float down = height * 1828800.0f / view->resolutiony * 1000.0f / view->spreadheight;
  EXPECT_EQ(view->zoom, static_cast<uint16_t>(std::min(across, down)));
  EXPECT_LT(view->visible.left, 0) << "the spread is centred";
}

// A distance goes to the nearest step, and an exact half goes upward, also below zero. For inches
// the step is a sixteenth, 1828800 / 16 = 114300, so 57150 becomes 114300 but -57150 becomes 0,
// and 342910 falls back to 342900.
TEST_F(WindowScript, RulerDistancesRoundToTheirUnitsStep) {
  window->rulerunitx = UNIT_INCHES;
  EXPECT_EQ(VLM_RoundRulerHMSYS(window, 57150), 114300);
  EXPECT_EQ(VLM_RoundRulerHMSYS(window, -57150), 0);
  EXPECT_EQ(VLM_RoundRulerHMSYS(window, 114300 * 3 + 10), 114300 * 3);
  // The vertical function reads rulerunity, so the inches set above for the horizontal axis do not
  // matter here. A centimetre is 720000 units: 360000 is exactly half and goes up, 359999 goes
  // down to 0.
  window->rulerunity = 11;  // metres: to the centimetre
  EXPECT_EQ(VLM_RoundRulerVMSYS(window, 360000), 720000);
  EXPECT_EQ(VLM_RoundRulerVMSYS(window, 359999), 0);
}

// The refresh is held so that the damage can be read as pixel rectangles instead of being drawn.
// Held damage adds up, so it has to be forgotten between two scrolls for the second to be judged
// alone.
TEST_F(WindowScript, ScrollingDamagesOnlyTheUncoveredStrip) {
  gd->rulerwidth = gd->rulerheight = 16;
  window->flags |= DWFLAG_RULERS;
  holdRefresh(window);
  // Moving the view 30 pixels to the right uncovers the columns from 800 - 30 = 770 on. The strip
  // starts at row 16, not 0, because the horizontal ruler's band covers the rows above.
  VLM_ScrollDisplay(window, 30, 0);
  EXPECT_EQ(heldDamage(window), (std::vector<Pixels>{{770, 16, 800, 600}}));
  forgetDamage(window);

  // With the rulers inside the view their bands cut the page area into four parts, left and right
  // of one and above and below the other. Pixels move within their own part, so each part uncovers
  // 20 rows of its own.
  window->rulerx = 100;
  window->rulery = 50;
  VLM_ScrollDisplay(window, 0, -20);
  const std::vector<Pixels> strips = heldDamage(window);
  EXPECT_EQ(strips.size(), 4u) << "each region outside the ruler bands gets its own strip";
  for (const Pixels &strip : strips) EXPECT_EQ(strip.bottom - strip.top, 20);
  forgetDamage(window);

  // One layout unit is far less than a pixel, so there is nothing to draw, yet the new position is
  // kept. If it were dropped, many tiny moves in a row would never add up to a visible one.
  const COORD left = window->visible.left;
  VLM_MoveDisplay(window, left + 1, window->visible.top);
  EXPECT_TRUE(heldDamage(window).empty()) << "less than a pixel draws nothing";
  EXPECT_EQ(window->visible.left, left + 1);
}

// A point at 800, 600 lies one past the last pixel and still counts as inside, while -1 does not.
// Code that uses an accepted point as a pixel index has to allow for this.
TEST_F(WindowScript, PointerTestsAcceptTheFarEdges) {
  EXPECT_EQ(VLM_MouseOnScreen(window, 800, 600), 1);
  EXPECT_EQ(VLM_MouseOnScreen(window, -1, 0), 0);
  const COORD left = window->visible.left, top = window->visible.top;
  VLM_OnScreen(window, left + 10, top + 10);
  EXPECT_EQ(window->visible.left, left) << "a visible point moves nothing";
  // VLM_OnScreen scrolls along both axes when the point lies beyond both edges. The test asks only
  // for the direction and not for the distance.
  VLM_OnScreen(window, left - 1000000, top - 1000000);
  EXPECT_LT(window->visible.left, left);
  EXPECT_LT(window->visible.top, top);
}

TEST_F(WindowScript, ClosingRemembersFramesOfAtLeast51Pixels) {
  // No frame can have the width -1, so a different value after the close can only have been stored
  // by the close itself.
  gd->windowwidth = -1;
  TV_SetWindowAttr(window->window, WINATTR_Width, 400, WINATTR_Height, 300, TAG_END);
  // The width is read back rather than taken as 400, because the window system may adjust what was
  // asked for.
  const auto width = static_cast<int16_t>(TV_GetWindowAttr(window->window, WINATTR_Width));
  ASSERT_EQ(run("CloseWindow"), 1);
  EXPECT_EQ(CurDWindow, nullptr);
  EXPECT_EQ(gd->windowwidth, width);
  EXPECT_EQ(CurDocument, document) << "the document stays";
}

// ------------------------------------------------------------ events

TEST_F(WindowScript, PointerMovesMarkTheRulersAndTheHandDragsThePage) {
  // Real pointer events need a host window. Where the window has none the test is skipped, as
  // there would be nothing to send the events to.
  auto *host = static_cast<talvenor::host::Window *>(window->window->hostwindow);
  if (!host) GTEST_SKIP() << "the test window has no host window";
  gd->rulerwidth = gd->rulerheight = 16;
  window->flags |= DWFLAG_RULERS;
  TV_RevealWindow(window->window);
  talvenor::host::test::RunUntilIdle();
  talvenor::host::test::MoveMouse(host, 200, 150, 0);
  talvenor::host::test::RunUntilIdle();
  EXPECT_EQ(window->rulermarkx, 200);
  EXPECT_EQ(window->rulermarky, 150);
  // Column 5 lies within the 16 pixels of the vertical ruler, where a mark for the column has no
  // place; -1 stands for no mark.
  talvenor::host::test::MoveMouse(host, 5, 150, 0);
  talvenor::host::test::RunUntilIdle();
  EXPECT_EQ(window->rulermarkx, -1) << "the mark goes while the pointer is on a ruler";

  const COORD left = window->visible.left;
  // Layout units under one pixel at the present zoom. At 100 % and 96 pixels an inch, for example,
  // it is 1828800 / 96 = 19050. The division drops fractions, up to one unit a pixel, hence the
  // tolerance of 40 units for 40 pixels below.
  const COORD perPixel = static_cast<COORD>(1828800LL * 1000 / window->zoom / window->resolutionx);
  talvenor::host::test::PressButton(host, 300, 300, talvenor::host::kButtonMiddle, 0);
  talvenor::host::test::RunUntilIdle();
  // Values from 100 up mean that something other than a tool owns the mouse. toolmode keeps the
  // chosen tool meanwhile, so it can be restored when the drag ends.
  ASSERT_GE(window->mousemode, 100) << "the hand holds the page";
  // The page follows the hand: moving the pointer 40 pixels to the left pulls the page left, which
  // moves the view's left edge 40 pixels to the right.
  talvenor::host::test::MoveMouse(host, 260, 300, 0);
  talvenor::host::test::RunUntilIdle();
  EXPECT_NEAR(window->visible.left - left, 40 * perPixel, 40) << "40 pixels' worth";
  // The abort is handed straight to dwindow_event instead of going through the host's queue, so
  // its effects are there as soon as the call returns.
  WinMsg abort{};
  abort.window = window->window;
  abort.type = WINMSG_DRAGABORT;
  dwindow_event(&abort);
  EXPECT_NEAR(window->visible.left, left, 40) << "an abort scrolls back";
  EXPECT_EQ(window->mousemode, window->toolmode) << "and ends the drag";
  EXPECT_EQ(window->dragcallback, nullptr);
}

// The close box closes the view: one of two windows goes alone, the last
// one takes its unchanged document with it.
TEST_F(WindowScript, TheCloseBoxClosesTheViewAndTheLastViewItsDocument) {
  auto *host = static_cast<talvenor::host::Window *>(window->window->hostwindow);
  if (!host) GTEST_SKIP() << "the test window has no host window";
  // The second window is what makes the first close request harmless to the document: one view is
  // left afterwards, and both the window and its document stay listed.
  DWindow *second = VLM_OpenDWindow(document);
  ASSERT_NE(second, nullptr);
  auto *secondHost = static_cast<talvenor::host::Window *>(second->window->hostwindow);
  ASSERT_NE(secondHost, nullptr);
  talvenor::host::test::RunUntilIdle();
  ASSERT_EQ(TV_CountNodes(document->windows), 2);
  talvenor::host::test::RequestClose(secondHost);
  talvenor::host::test::RunUntilIdle();
  ASSERT_EQ(TV_CountNodes(document->windows), 1);
  EXPECT_EQ(TV_FirstNode(document->windows), window);
  EXPECT_EQ(TV_CountNodes(gd->documents), 1);

  // The case checked is that of an unchanged document, so the changed mark is taken off before the
  // last view is asked to close.
  document->le.status &= ~NODE_CHANGED;
  talvenor::host::test::RequestClose(host);
  talvenor::host::test::RunUntilIdle();
  EXPECT_EQ(TV_CountNodes(gd->documents), 0) << "the last view closes its document";
  EXPECT_EQ(CurDWindow, nullptr);
  // Both objects are gone by now, so the fixture's pointers are cleared to keep anything that runs
  // after the test body from following them.
  document = nullptr;
  window = nullptr;
}

// First a normal redraw, then the same window taken off the screen and brought back. Damage is
// used up only by a draw that really happens: while the window has no output it stays flagged and
// is drawn after the return.
TEST_F(WindowScript, ARefreshDrawsOnceAndKeepsItsPicture) {
  window->flags |= DWFLAG_PENS | DWFLAG_DAMAGED;
  VLM_DrawDWindow(window, nullptr);
  EXPECT_FALSE(window->flags & (DWFLAG_PENS | DWFLAG_DAMAGED)) << "the redraw took the damage";
  EXPECT_NE(window->pens[0], -1) << "the window's pens were made";
  VLM_DrawDWindow(window, nullptr);
  EXPECT_FALSE(window->flags & DWFLAG_DAMAGED);

  // Going off screen releases the output and the pens, for which -1 means no pen. Code that runs
  // in between must not count on window->output being there.
  VLM_GetOffScreen();
  EXPECT_EQ(window->output, nullptr);
  EXPECT_EQ(window->pens[0], -1);
  VLM_DamageDWindow(window);
  VLM_DrawDWindow(window, nullptr);
  EXPECT_TRUE(window->flags & DWFLAG_DAMAGED) << "off screen the damage waits";
  VLM_GetOnScreen();
  ASSERT_NE(window->output, nullptr);
  VLM_DrawDWindow(window, nullptr);
  EXPECT_FALSE(window->flags & DWFLAG_DAMAGED);
}

// Many refresh bits are set at once and a single call has to take them all. The second half
// removes the current document and checks that a bit which needs one is kept for later while the
// menus are still refreshed.
TEST_F(WindowScript, RefreshBitsRunInTheirOrderInOnePass) {
  RefreshFlags = 0x3F0FF3u;
  refresh_interface();
  EXPECT_EQ(RefreshFlags, 0u);
  CurDocument = nullptr;
  RefreshFlags = REFRESH_TAGSINUSE | REFRESH_MENUS;
  refresh_interface();
  EXPECT_EQ(RefreshFlags, REFRESH_TAGSINUSE) << "the tags in use wait for a document";
}

// A page-range damage given an undo step damages the range again each time
// the step is taken back or forth, so the windows show the pages as they
// then are.
TEST_F(WindowScript, APageRangeDamageIsDoneAgainByUndoAndRedo) {
  // Holding the refresh keeps the damage readable as rectangles; otherwise it would be flagged for
  // drawing and there would be no list to compare.
  holdRefresh(window);
  const std::vector<Pixels> whole{{0, 0, window->viewwidth, window->viewheight}};
  UndoCapture *capture = VLM_BeginUndoCapture(document, "pages");
  ASSERT_NE(capture, nullptr);
  // The damage is recorded in the capture, which is how it becomes part of the undo step. The call
  // must therefore stand between beginning and ending the capture.
  VLM_DamagePageRange(&document->le, 1, 0, capture);
  ASSERT_EQ(VLM_EndUndoCapture(capture), 1);
  EXPECT_EQ(heldDamage(window), whole);
  for (const char *line : {"Undo", "Redo", "Undo"}) {
    // The old damage is dropped before each step. Without that, the rectangle left by the first
    // call would satisfy the check even if undo or redo damaged nothing.
    forgetDamage(window);
    ASSERT_EQ(run(line), 1) << line << ": " << errorText();
    EXPECT_EQ(heldDamage(window), whole) << line;
  }
  forgetDamage(window);
  // Without a capture the call damages at once and leaves no undo step. The window shows page 1,
  // so pages 3 and 4 give it nothing to draw.
  VLM_DamagePageRange(&document->le, 3, 4);
  EXPECT_TRUE(heldDamage(window).empty()) << "pages the window does not show";
}

// Damage of a region with room for text: 10 pixels more below, and 11 more
// above only where text links are shown.
TEST_F(WindowScript, ARegionOfTextIsDamagedWithRoomForDescendersAndLinkMarks) {
  holdRefresh(window);
  // A square inch that begins one inch from the page's left and top edges, so that there is room
  // to grow by 10 or 11 pixels without meeting the edge of the view.
  const CBBox rect{1828800, 1828800, 2 * 1828800, 2 * 1828800};
  void *page = VLM_FindPage(&document->le, 1);
  ASSERT_NE(page, nullptr);
  // The plain region gives the rectangle on which the expected ones are built, so the cases hold
  // whatever the screen's resolution is.
  VLM_DamagePageRegion(page, &rect);
  const std::vector<Pixels> plain = heldDamage(window);
  ASSERT_EQ(plain.size(), 1u);
  const Pixels p = plain[0];
  // Both conditions matter: textlinks asks for the extra room at all, and bit 0x20 of the display
  // flags adds the rows above. The first case sets the bit without asking for room and must grow
  // by nothing.
  struct Case {
    const char *name;
    uintptr_t displayflags;
    int16_t textlinks;
    Pixels expected;
  };
  const Case cases[] = {
      {"no room asked", 0x20, 0, p},
      {"descenders", 0, 1, {p.left, p.top, p.right, p.bottom + 10}},
      {"descenders and link marks", 0x20, 1, {p.left, p.top - 11, p.right, p.bottom + 10}},
  };
  for (const Case &c : cases) {
    // Damage is cleared and the display flags are set anew for each case, so no case depends on
    // what the one before it left.
    forgetDamage(window);
    TVD_SetOutputAttr(window->output, OUTATTR_DisplayFlags, c.displayflags, TAG_END);
    VLM_DamagePageRegion2(page, &rect, c.textlinks);
    EXPECT_EQ(heldDamage(window), std::vector<Pixels>{c.expected}) << c.name;
  }
}

// ------------------------------------------------------------ host table

// What a plug-in's mouse callback was given.
struct HookSeen {
  // This is the callback's data pointer, so the object has to live for as long as the callback is
  // installed. types keeps the messages in the order they came.
  void *window = nullptr;
  std::vector<uint32_t> types;
};

// Records the call and does nothing else. The window comes as an untyped pointer and is only
// compared, never followed.
int32_t pluginHook(void *window, WinMsg *message, void *data) {
  auto *seen = static_cast<HookSeen *>(data);
  seen->window = window;
  seen->types.push_back(message->type);
  return 0;
}

// The table hands out untyped functions and the cast is not checked: F has to match the real
// signature behind the id, or the call goes wrong at run time. The caller also has to test the
// result before calling it.
template <typename F>
F hostFunction(uint32_t id) {
  return reinterpret_cast<F>(TV_FindModuleFunc(modfunctbl, id));
}

// The functions are fetched by id, as a plug-in would do, and take the framework's window handle
// in place of a DWindow. Their effects are compared with those of the program's own functions on
// the window the handle belongs to.
TEST_F(WindowScript, PluginsSnapScrollClipAndHookTheMouseThroughTheHostTable) {
  using SnapFunc = int32_t (*)(WindowHandle *, COORD *);
  using OnScreenFunc = int32_t (*)(WindowHandle *, COORD, COORD);
  using ClipFunc = int32_t (*)(WindowHandle *);
  using InstallFunc = int32_t (*)(int32_t(*)(void *, WinMsg *, void *), void *);
  using RemoveFunc = int32_t (*)();
  const auto snap = hostFunction<SnapFunc>(VLMHOST_SnapPoint);
  const auto onScreen = hostFunction<OnScreenFunc>(VLMHOST_OnScreen);
  const auto clip = hostFunction<ClipFunc>(VLMHOST_SetPageClip);
  const auto install = hostFunction<InstallFunc>(VLMHOST_InstallWindowCallback);
  const auto remove = hostFunction<RemoveFunc>(VLMHOST_RemoveWindowCallback);
  ASSERT_TRUE(snap && onScreen && clip && install && remove) << "ids 301 to 303, 322 and 323 are in the table";

  window->flags |= DWFLAG_SNAPGRID;
  // The odd amounts put the point off the grid. The program's own snap is run on a copy first, and
  // the assertion makes sure it moves the point, since otherwise a table function that did nothing
  // would pass as well.
  COORD expected[2] = {1828800 + 12345, 1828800 + 54321};
  COORD point[2] = {expected[0], expected[1]};
  VLM_SnapPoint(window, expected);
  ASSERT_TRUE(expected[0] != point[0] || expected[1] != point[1]) << "the grid moves the point";
  EXPECT_EQ(snap(window->window, point), 1);
  EXPECT_EQ(point[0], expected[0]);
  EXPECT_EQ(point[1], expected[1]);

  const COORD left = window->visible.left;
  // The point lies one inch beyond the right edge at the height of the top edge, so the view has
  // to move to the right.
  EXPECT_EQ(onScreen(window->window, window->visible.right + 1828800, window->visible.top), 1);
  EXPECT_GT(window->visible.left, left) << "the view moved toward the point";
  EXPECT_EQ(clip(window->window), 1);
  {
    // Without a document window behind the handle the three functions answer 1 and do nothing, so
    // a plug-in cannot tell this from success by the answer.
    WindowHandle *none = nullptr;  // a framework window that shows no document
    COORD kept[2] = {5, 7};
    EXPECT_EQ(snap(none, kept), 1);
    EXPECT_EQ(kept[1], 7);
    EXPECT_EQ(onScreen(none, 0, 0), 1);
    EXPECT_EQ(clip(none), 1);
  }

  HookSeen seen;
  // Installing takes over the mouse of the current window, which shows as a mousemode of 100 or
  // more. Removing gives it back to the tool by setting mousemode to toolmode again.
  ASSERT_EQ(install(pluginHook, &seen), 1);
  EXPECT_GE(window->mousemode, 100);
  // Only window and type are filled in. The message goes straight to dwindow_event, so it reaches
  // the callback before the next line, and the list must then hold this one message and no other.
  WinMsg move{};
  move.window = window->window;
  move.type = WINMSG_MOUSEMOVE;
  dwindow_event(&move);
  EXPECT_EQ(seen.window, window) << "the hook is given the window";
  EXPECT_EQ(seen.types, std::vector<uint32_t>{WINMSG_MOUSEMOVE});
  ASSERT_EQ(remove(), 1);
  EXPECT_EQ(window->mousemode, window->toolmode);
  dwindow_event(&move);
  EXPECT_EQ(seen.types.size(), 1u) << "a removed hook hears nothing more";

  // The answer is 1 here too although nothing was installed, so only the unchanged mousemode shows
  // it. This also leaves no callback pointing at seen, which ends with the test.
  CurDWindow = nullptr;
  EXPECT_EQ(install(pluginHook, &seen), 1) << "no current window: nothing installed";
  EXPECT_EQ(window->mousemode, window->toolmode);
}

// ------------------------------------------------------------ keys, wheel and grid

struct GestureCase {
  // page is the page number expected after the gesture, not a change, whereas zoomChange is the
  // direction of change against the zoom just before it. The cases therefore depend on their
  // order: control-1 can turn back only because control-2 went first.
  const char *name;
  std::function<void(talvenor::host::Window *)> gesture;
  int32_t page;
  int32_t zoomChange;  // -1 smaller, 0 the same, 1 larger
};

TEST_F(WindowScript, ControlKeysTurnPagesAndTheControlWheelZooms) {
  auto *host = static_cast<talvenor::host::Window *>(window->window->hostwindow);
  if (!host) GTEST_SKIP() << "the test window has no host window";
  TV_RevealWindow(window->window);
  // Keys go to the window that has the focus, so it is given before the first key is pressed and
  // the events this causes are worked off first.
  TV_SetWindowAttr(window->window, WINATTR_Focus, 1, TAG_END);
  talvenor::host::test::RunUntilIdle();
  namespace driver = talvenor::host::test;
  const GestureCase cases[] = {
      {"control-2 turns to the next page", [](auto *w) { driver::PressKey(w, '2', 0, QUAL_CONTROL); }, 2, 0},
      {"control-1 turns back", [](auto *w) { driver::PressKey(w, '1', 0, QUAL_CONTROL); }, 1, 0},
      // The object tool's 2 fits the page: the page stays.
      {"2 alone is the tool's", [](auto *w) { driver::PressKey(w, '2', 0, 0); }, 1, -1},
      // The scale follows the wheel once control is let go: down takes it
      // a step smaller, up a step larger.
      {"control-wheel down, control let go",
       [](auto *w) {
         driver::Wheel(w, 300, 300, 0, -1, QUAL_CONTROL);
         driver::PressKey(w, 0, 0, 0);
       },
       1, -1},
      {"control-wheel up, control let go",
       [](auto *w) {
         driver::Wheel(w, 300, 300, 0, 1, QUAL_CONTROL);
         driver::PressKey(w, 0, 0, 0);
       },
       1, 1},
      {"the wheel alone scrolls, never zooms", [](auto *w) { driver::Wheel(w, 300, 300, 0, -1, 0); }, 1, 0},
  };
  for (const GestureCase &c : cases) {
    // Taken afresh for each case, since earlier gestures leave the zoom changed.
    const uint16_t zoom = window->zoom;
    c.gesture(host);
    driver::RunUntilIdle();
    EXPECT_EQ(window->pagenumber, c.page) << c.name;
    const int32_t change = window->zoom > zoom ? 1 : window->zoom < zoom ? -1 : 0;
    EXPECT_EQ(change, c.zoomChange) << c.name << ": " << zoom << " to " << window->zoom;
  }
}

// Grid points 4 pixels apart would cover the page: they are left out; at 5
// pixels they are drawn.
TEST_F(WindowScript, AGridIsDrawnFromFivePixelsApart) {
  auto *host = static_cast<talvenor::host::Window *>(window->window->hostwindow);
  if (!host) GTEST_SKIP() << "the test window has no host window";
  MasterPage *masterpage = document->currentmasterpage;
  ASSERT_NE(masterpage, nullptr);
  // The spacings below are worked out for 100 %, where a pixel is 1828800 / resolution units. At
  // any other zoom, 4 and 5 pixels would not be what the window shows.
  ASSERT_EQ(window->zoom, 1000);
  // Guides and rulers are switched off so that grid points are the only thing that can bring a
  // second colour into the square.
  window->flags = (window->flags | DWFLAG_GRID) & ~(DWFLAG_GUIDES | DWFLAG_RULERS);
  masterpage->gridintervalx = masterpage->gridintervaly = 1;
  masterpage->griddisplayx = masterpage->griddisplayy = 0;
  masterpage->gridoffsetx = masterpage->gridoffsety = 0;
  TV_RevealWindow(window->window);
  // The colours of a 60-pixel square inside the page, drawn afresh.
  const auto colours = [&] {
    // Damages the whole window and lets the refresh run before reading, so the pixels belong to
    // the grid just set. The square begins one inch into the page, well clear of its edge.
    VLM_DamageDWindow(window);
    talvenor::host::test::RunUntilIdle();
    int32_t x0 = 0, y0 = 0;
    // The window's transform has to be set on its output before a page position can be turned into
    // pixels; the corner would otherwise follow whatever transform was left there.
    VLM_SetDWindowTM2D(window);
    int32_t corner[2] = {0, 0};
    TVD_ApplyTM2D(window->output, corner, 1828800, 1828800);
    x0 = corner[0];
    y0 = corner[1];
    std::set<uint32_t> seen;
    for (int32_t y = y0; y < y0 + 60; ++y)
      for (int32_t x = x0; x < x0 + 60; ++x) seen.insert(talvenor::host::test::ReadPixel(host, x, y));
    return seen.size();
  };
  for (const auto &[pixels, drawn] : {std::pair{4, false}, std::pair{5, true}}) {
    // At 96 pixels an inch, 4 pixels are 76200 units and 5 are 95250. One colour in the square
    // means a bare page, more than one means points were drawn; at 5 pixels apart the 60-pixel
    // square has room for 12 of them along each side.
    masterpage->gridx = masterpage->gridy = static_cast<COORD>(1828800LL * pixels / window->resolutionx);
    EXPECT_EQ(colours() > 1, drawn) << pixels << " pixels apart";
  }
}

// The view follows a frame the user drags larger; the view is computed
// afresh and damaged whole (a recomputed view always moves its pixels).
TEST_F(WindowScript, AFrameTheUserGrowsGivesTheWholeNewViewAsDamage) {
  auto *host = static_cast<talvenor::host::Window *>(window->window->hostwindow);
  if (!host) GTEST_SKIP() << "the test window has no host window";
  TV_RevealWindow(window->window);
  talvenor::host::test::RunUntilIdle();
  // The hold comes after the window has been shown and its events worked off, and the damage is
  // then cleared, so only what the larger frame causes is compared.
  holdRefresh(window);
  forgetDamage(window);
  const uint16_t width = window->viewwidth, height = window->viewheight;
  const auto x = static_cast<int32_t>(TV_GetWindowAttr(window->window, WINATTR_Left));
  const auto y = static_cast<int32_t>(TV_GetWindowAttr(window->window, WINATTR_Top));
  const auto outerWidth = static_cast<int32_t>(TV_GetWindowAttr(window->window, WINATTR_Width));
  const auto outerHeight = static_cast<int32_t>(TV_GetWindowAttr(window->window, WINATTR_Height));
  // The rectangle's far corner belongs to the frame, hence the - 1: a frame at 0 that is 900 wide
  // ends at 899. The borders keep their size, so 100 by 50 more outside means 100 by 50 more
  // inside.
  talvenor::host::test::UserSetFrame(host, {x, y, x + outerWidth + 100 - 1, y + outerHeight + 50 - 1});
  talvenor::host::test::RunUntilIdle();
  EXPECT_EQ(window->viewwidth, width + 100);
  EXPECT_EQ(window->viewheight, height + 50);
  EXPECT_EQ(heldDamage(window), (std::vector<Pixels>{{0, 0, window->viewwidth, window->viewheight}}));
}

// Scrolling moves the picture and renders the uncovered strip alone: the
// window then shows, pixel for pixel, what a whole redraw of the new view
// shows, across the rulers, the grid, the guides and drawn figures.
TEST_F(WindowScript, AScrolledViewShowsWhatAWholeRedrawShows) {
  auto *host = static_cast<talvenor::host::Window *>(window->window->hostwindow);
  if (!host) GTEST_SKIP() << "the test window has no host window";
  gd->rulerwidth = gd->rulerheight = 16;
  window->flags |= DWFLAG_RULERS | DWFLAG_GRID | DWFLAG_GUIDES | DWFLAG_PAGEGUIDES;
  for (const char *figure :
       {"DrawBox 1i 1i 3i 2i PAGE 1", "DrawEllipse 2i 2.5i 4.5i 4i PAGE 1", "DrawLine 0.5i 3i 6i 5.5i PAGE 1"})
    ASSERT_EQ(run(figure), 1) << figure;
  TV_RevealWindow(window->window);
  talvenor::host::test::RunUntilIdle();
  // Reads the view row by row, so the pixel at x, y stands at y * viewwidth + x. The check of the
  // moved pixel below relies on this order.
  const auto picture = [&] {
    std::vector<uint32_t> pixels;
    for (int32_t y = 0; y < window->viewheight; ++y)
      for (int32_t x = 0; x < window->viewwidth; ++x) pixels.push_back(talvenor::host::test::ReadPixel(host, x, y));
    return pixels;
  };
  const std::vector<uint32_t> first = picture();
  // An empty or single-coloured view would look the same after any scroll, right or wrong, and the
  // comparisons would prove nothing.
  ASSERT_GT(std::set<uint32_t>(first.begin(), first.end()).size(), 4u) << "a view with something to compare";
  struct Step {
    uint16_t zoom;
    int16_t dx, dy;
  };
  // Steps along each axis and both, of one pixel, and past the whole view
  // (nothing left to move), at 100 % and at 400 %.
  for (const Step step : {Step{1000, 30, 0}, Step{1000, 0, -20}, Step{1000, -45, 25}, Step{1000, 7, 3},
                          Step{1000, 1, 0}, Step{1000, 2000, 0}, Step{1000, 0, -1500}, Step{1000, -900, 700},
                          Step{4000, 30, 0}, Step{4000, -12, -40}, Step{4000, 3000, 3000}}) {
    const std::string name =
        std::to_string(step.zoom / 10) + " % by " + std::to_string(step.dx) + ", " + std::to_string(step.dy);
    // A new zoom needs the scroll bars worked out again and a full redraw before the next step, or
    // the picture taken as before would still be at the old scale.
    if (window->zoom != step.zoom) {
      window->zoom = step.zoom;
      new_scrollbars(window);
      VLM_DamageDWindow(window);
      talvenor::host::test::RunUntilIdle();
    }
    const std::vector<uint32_t> before = picture();
    VLM_ScrollDisplay(window, step.dx, step.dy);
    // The window moved the pixels it shows before any refresh: a pixel
    // well inside the view shows what was a step away from it (at 100 %
    // a pixel is a whole number of layout units, so the step is exact).
    const int32_t x = window->viewwidth / 2, y = window->viewheight / 2;
    // For a step of 30, 0 in a view of 800 by 600, the pixel at 400, 300 must show what was at
    // 430, 300. The guard keeps that source at least 20 pixels inside the view, which leaves out
    // the large steps and keeps clear of the 16-pixel rulers.
    if (step.zoom == 1000 && std::abs(step.dx) < x - 20 && std::abs(step.dy) < y - 20) {
      EXPECT_EQ(talvenor::host::test::ReadPixel(host, x, y),
                before[static_cast<size_t>(y + step.dy) * window->viewwidth + static_cast<size_t>(x + step.dx)])
          << name;
    }
    // Now the refresh draws the uncovered strip. The picture is taken after this and before the
    // whole redraw, which would cover up any fault in the strip.
    talvenor::host::test::RunUntilIdle();
    const std::vector<uint32_t> scrolled = picture();
    VLM_DamageDWindow(window);
    talvenor::host::test::RunUntilIdle();
    const std::vector<uint32_t> whole = picture();
    ASSERT_EQ(scrolled.size(), whole.size());
    size_t differing = 0;
    for (size_t i = 0; i < whole.size(); ++i) differing += scrolled[i] != whole[i];
    EXPECT_EQ(differing, 0u) << name;
  }
  // Steps in a row with only their strips' refreshes between them, so that
  // the kept picture turns round its edges (a whole redraw sets it straight
  // again): one pixel, diagonal, more than the view, across the edges. A
  // strip put in the wrong place stays in the picture and moves with it, so
  // at the end the view still shows what a whole redraw shows.
  const std::vector<std::vector<Step>> runs = {
      {{1000, 0, -20}, {1000, 30, 0}, {1000, 30, 0}, {1000, 1, 0}, {1000, 0, 1}, {1000, -45, 0}, {1000, 0, 25}},
      {{1000, 7, 3}, {1000, 0, -20}, {1000, -300, 0}, {1000, 2000, 0}, {1000, 30, 0}, {1000, 0, -1}},
      {{4000, -12, 0}, {4000, 0, -40}, {4000, 30, 0}, {4000, 1, 1}}};
  // In this loop run is a list of steps and hides the script function of the same name. The zoom
  // is taken from the first step alone; the later ones repeat it and are used only for their
  // distances.
  for (const std::vector<Step> &run : runs) {
    window->zoom = run.front().zoom;
    new_scrollbars(window);
    VLM_DamageDWindow(window);
    talvenor::host::test::RunUntilIdle();
    std::string name = std::to_string(window->zoom / 10) + " % by";
    std::vector<uint32_t> scrolled;
    for (const Step step : run) {
      name += " " + std::to_string(step.dx) + ", " + std::to_string(step.dy) + ";";
      VLM_ScrollDisplay(window, step.dx, step.dy);
      talvenor::host::test::RunUntilIdle();
      // Each step overwrites the picture of the one before, so the one compared after the loop
      // shows the view after the last step, with whatever the earlier steps left in it.
      scrolled = picture();
    }
    VLM_DamageDWindow(window);
    talvenor::host::test::RunUntilIdle();
    const std::vector<uint32_t> whole = picture();
    ASSERT_EQ(scrolled.size(), whole.size());
    size_t differing = 0;
    for (size_t i = 0; i < whole.size(); ++i) differing += scrolled[i] != whole[i];
    EXPECT_EQ(differing, 0u) << name;
  }
}

// A scroll moves a ruler's pixels with the page when its marks land whole
// pixels on, and draws only the band left behind; otherwise it draws the
// ruler again. Either way, after a run of steps with only their refreshes
// between them, both rulers (with the pointer's mark on them) show what a
// whole redraw shows: along each axis and both, by one pixel, by more than
// the rulers' thickness and more than their length, at 100 % (whole
// pixels) and 400 % (a pixel is not a whole number of layout units), in
// inches and negated points, with the rulers along the edges and inside.
TEST_F(WindowScript, RulersAfterScrollingShowWhatAWholeRedrawShows) {
  auto *host = static_cast<talvenor::host::Window *>(window->window->hostwindow);
  if (!host) GTEST_SKIP() << "the test window has no host window";
  gd->rulerwidth = gd->rulerheight = 16;
  window->flags |= DWFLAG_RULERS;
  TV_RevealWindow(window->window);
  talvenor::host::test::RunUntilIdle();
  // Collects the pixels of the two ruler bands only, found through VLM_GetRulerOffset so that
  // rulers inside the view are covered as well. The offset stays put while scrolling, so both
  // readings have the same number of pixels in the same order.
  const auto rulers = [&] {
    int16_t rx = 0, ry = 0;
    VLM_GetRulerOffset(window, &rx, &ry);
    std::vector<uint32_t> pixels;
    for (int32_t y = 0; y < window->viewheight; ++y)
      for (int32_t x = 0; x < window->viewwidth; ++x)
        if ((y >= ry && y < ry + gd->rulerheight) || (x >= rx && x < rx + gd->rulerwidth))
          pixels.push_back(talvenor::host::test::ReadPixel(host, x, y));
    return pixels;
  };
  // One arrangement of the rulers with the scrolls to try on it. unit and direction are used for
  // both axes, and direction -1 makes the numbers run the other way.
  struct Run {
    uint16_t zoom;
    int16_t rulerx, rulery;
    uint8_t unit;
    int16_t direction;
    std::vector<std::pair<int16_t, int16_t>> steps;
  };
  const std::vector<std::pair<int16_t, int16_t>> steps = {{30, 0},  {0, -20},  {-45, 25}, {1, 0},    {0, 1},   {7, 3},
                                                          {-17, 0}, {2000, 0}, {30, 0},   {0, -900}, {-5, -5}, {0, 40}};
  // The last entry begins with single-pixel steps backwards and ends with one of exactly 16
  // pixels, the thickness of the rulers, where what a ruler keeps and what it draws anew just
  // meet.
  for (const Run &run : {Run{1000, 0, 0, 0, 1, steps}, Run{4000, 0, 0, 0, 1, steps},
                         Run{1000, 120, 70, TV_UNIT_POINTS, -1, steps}, Run{4000, 300, 200, TV_UNIT_POINTS, -1, steps},
                         Run{1000, 0, 0, 0, 1, {{-1, 0}, {0, -1}, {-1, -1}, {3000, 3000}, {-16, 16}}}}) {
    window->zoom = run.zoom;
    window->rulerx = run.rulerx;
    window->rulery = run.rulery;
    window->rulerunitx = window->rulerunity = run.unit;
    window->rulerdirectionx = window->rulerdirectiony = run.direction;
    new_scrollbars(window);
    VLM_DamageDWindow(window);
    talvenor::host::test::RunUntilIdle();
    // The mark is drawn before the scrolls, so their moved pixels include it. It belongs to the
    // pointer and not to the page: it must stay at column 451 and leave no copy of itself behind.
    VLM_NewRulerMark(window, 451, 333);
    talvenor::host::test::RunUntilIdle();
    // Ticks stand on the horizontal ruler's inner edge, two rows above it.
    int16_t rx = 0, ry = 0;
    VLM_GetRulerOffset(window, &rx, &ry);
    // Black pixels are counted along one row of the horizontal ruler, beginning past the corner
    // where the two rulers cross. The mask drops the top byte, leaving the colour alone. Without
    // enough ticks, two blank rulers would compare as equal.
    int ticks = 0;
    for (int32_t x = rx + gd->rulerwidth + 1; x < window->viewwidth - 1; ++x)
      ticks += (talvenor::host::test::ReadPixel(host, x, ry + gd->rulerheight - 4) & 0xFFFFFFu) == 0;
    ASSERT_GT(ticks, 20) << "rulers with ticks to compare";
    std::string name = std::to_string(run.zoom / 10) + " %, rulers at " + std::to_string(run.rulerx) + ", " +
                       std::to_string(run.rulery) + ", by";
    for (const auto &[dx, dy] : run.steps) {
      name += " " + std::to_string(dx) + ", " + std::to_string(dy) + ";";
      VLM_ScrollDisplay(window, dx, dy);
      // The refresh runs after every step, so a band put in the wrong place is carried along by
      // the steps that follow and still shows at the end.
      talvenor::host::test::RunUntilIdle();
    }
    const std::vector<uint32_t> scrolled = rulers();
    EXPECT_EQ(window->rulermarkx, 451) << name;
    VLM_DamageDWindow(window);
    talvenor::host::test::RunUntilIdle();
    const std::vector<uint32_t> whole = rulers();
    ASSERT_EQ(scrolled.size(), whole.size());
    size_t differing = 0;
    for (size_t i = 0; i < whole.size(); ++i) differing += scrolled[i] != whole[i];
    EXPECT_EQ(differing, 0u) << name;
  }
}

// A ruler mark drawn outside a refresh becomes damage: the refresh that
// follows shows it on the ruler, and the next move takes it away again.
TEST_F(WindowScript, ARulerMarkMadeOutsideARefreshShows) {
  auto *host = static_cast<talvenor::host::Window *>(window->window->hostwindow);
  if (!host) GTEST_SKIP() << "the test window has no host window";
  gd->rulerwidth = gd->rulerheight = 16;
  window->flags |= DWFLAG_RULERS;
  TV_RevealWindow(window->window);
  talvenor::host::test::RunUntilIdle();
  // A point on the horizontal ruler's band, below its numbers.
  const auto onRuler = [&](int32_t x) { return talvenor::host::test::ReadPixel(host, x, 13) & 0xFFFFFFu; };
  // Both columns are read before any mark is made, and each is later compared with itself, because
  // a tick could make two unmarked columns differ from one another.
  const uint32_t before = onRuler(301), later = onRuler(402);
  VLM_NewRulerMark(window, 301, 200);
  talvenor::host::test::RunUntilIdle();
  EXPECT_NE(onRuler(301), before) << "the mark shows";
  VLM_NewRulerMark(window, 402, 200);
  talvenor::host::test::RunUntilIdle();
  EXPECT_EQ(onRuler(301), before) << "and goes when the pointer moves on";
  EXPECT_NE(onRuler(402), later) << "to its new place";
}

// A redraw copies its picture over whatever the window showed: a page
// drawn white after it was drawn yellow shows white, whatever draw mode the
// page walk left the window in.
TEST_F(WindowScript, ARedrawReplacesWhatTheWindowShowedBefore) {
  auto *host = static_cast<talvenor::host::Window *>(window->window->hostwindow);
  if (!host) GTEST_SKIP() << "the test window has no host window";
  // With grid, guides and rulers off, the point one inch into the page shows the page's own colour
  // and nothing else.
  window->flags &= ~(DWFLAG_GRID | DWFLAG_GUIDES | DWFLAG_RULERS);
  TV_RevealWindow(window->window);
  VLM_SetDWindowTM2D(window);
  int32_t inside[2] = {0, 0};
  TVD_ApplyTM2D(window->output, inside, 1828800, 1828800);
  const uint8_t white[3] = {255, 255, 255};
  // Changing gd->pagecolor is not enough by itself: the window's pens were made from the old
  // colour, so DWFLAG_PENS asks for new ones before the whole window is drawn again.
  const auto pageShown = [&](const uint8_t(&color)[3]) {
    std::copy(color, color + 3, gd->pagecolor);
    window->flags |= DWFLAG_PENS;
    VLM_DamageDWindow(window);
    talvenor::host::test::RunUntilIdle();
    return talvenor::host::test::ReadPixel(host, inside[0], inside[1]) & 0xFFFFFFu;
  };
  // Yellow first, then white: a redraw that mixed its picture with what was on the screen, instead
  // of replacing it, would leave something other than pure white.
  EXPECT_EQ(pageShown({255, 255, 0}), 0xFFFF00u);
  EXPECT_EQ(pageShown({255, 255, 255}), 0xFFFFFFu) << "the yellow page is drawn over";
  std::copy(white, white + 3, gd->pagecolor);
}

}  // namespace
}  // namespace windowcmd_test
