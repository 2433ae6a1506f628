// Moving about a document as a person does: the zoom presets, the zoom
// tool, the wheel, the eye-dropper, the user scale, scrolling and page
// steps, on a document window without a display. The oracle is the command
// lines recorded meanwhile, and where the view went.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Vellumet_testing.h"
#include "host_testing.h"

#include "../../tests/program_fixture.h"
#include "../../tests/recording_fixture.h"
#include "../../tests/requester_fixture.h"
#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "pages/pages.h"
#include "text/text.h"
#include "windows/windows.h"

namespace viewcmd_test {
namespace {

namespace vw = talvenor::vlm::windows;

// The values the tests store in mousemode to pick the tool, so a press sent to the window reaches
// that tool without the toolbox.
constexpr int32_t kZoomTool = 5, kEyeDropper = 6;
// The lines write coordinates in the user's unit, to its last decimal: the
// view lands within that of the point the line names.
constexpr COORD kUnitPrecision = 200;

// The fixture opens a six-page document in an 800 by 600 window. Tests call a command or send
// mouse messages, then compare the recorded command lines with text built by h and v, and the
// window's fields with the expected view.
class ViewCommands : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    document = VLM_TestCreateDocument(6, 0);
    ASSERT_NE(document, nullptr);
    window = VLM_TestOpenDWindow(document, 800, 600, 1000);
    ASSERT_NE(window, nullptr);
    // No rulers: a press near the corner reaches the tool, not the rulers.
    window->flags &= ~DWFLAG_RULERS;
    // Scales count in tenths of a percent in the window's zoom, so this command leaves zoom at
    // 1000. Tests that expect a relative change, such as 2000 after a zoom click, start from here.
    ASSERT_EQ(run("Display SCALE 100"), 1) << errorText();
  }

  // Tests call this again before each gesture and then compare the whole recording, so they rely
  // on no earlier lines being left in it. Setup commands such as "Display SCALE 100" belong before
  // this call.
  void startRecording() { ASSERT_EQ(run("StartRecording"), 1); }
  static std::vector<std::string> recorded() { return recordedCommands(); }
  static std::string joined(const std::vector<std::string> &lines) { return joinedLines(lines); }
  // The flag tells the vertical axis from the horizontal one. An expected line must pass x values
  // through h and y values through v, as the commands name the horizontal coordinate first.
  static std::string h(COORD value) { return coordText(value, false); }
  static std::string v(COORD value) { return coordText(value, true); }

  // The layout point under a window pixel.
  std::pair<COORD, COORD> layoutOf(int32_t x, int32_t y) {
    // The window's transform has to be set before the inverse is applied, since it follows the
    // current scroll position and scale. The answer holds until the view moves, so tests take it
    // before the gesture that changes the view.
    int32_t point[2] = {};
    VLM_SetDWindowTM2D(window);
    TVD_ApplyITM2D(window->output, point, x, y);
    return {point[0], point[1]};
  }

  // A mouse message straight to the window's callback, as the framework
  // sends it.
  void send(uint16_t type, int32_t x, int32_t y, uint16_t qualifiers = 0) {
    WinMsg message{};
    message.window = window->window;
    message.type = type;
    // Message coordinates are 16 bits wide. Negative values survive the cast, but a test position
    // must stay within -32768 to 32767.
    message.x = static_cast<int16_t>(x);
    message.y = static_cast<int16_t>(y);
    message.qualifiers = qualifiers;
    dwindow_event(&message);
  }
  // The move is sent even when dx and dy are 0, so a plain click also passes through the move
  // handling. The qualifiers stay the same from press to release; a test that changes them midway
  // sends its messages one by one.
  void drag(int32_t x, int32_t y, int32_t dx, int32_t dy, uint16_t qualifiers = 0) {
    send(WINMSG_BUTTONDOWN, x, y, qualifiers);
    send(WINMSG_MOUSEMOVE, x + dx, y + dy, qualifiers);
    send(WINMSG_BUTTONUP, x + dx, y + dy, qualifiers);
  }

  std::string scaleField() const {
    const auto *shown = reinterpret_cast<const char *>(TV_GetReqObjAttr(window->window, 50, CTRLATTR_String));
    return shown ? shown : "<none>";
  }

  Document *document = nullptr;
  DWindow *window = nullptr;
};

// ------------------------------------------------------------ presets

TEST_F(ViewCommands, PresetsIssueTheirScaleHeldToTheProgramsRange) {
  // A zoom of 0 means the resulting scale is not checked, because a fitted scale depends on the
  // page and window sizes. The maximum is in tenths of a percent: with scalemax 3000 the 400 %
  // preset would give 4000, so it is held to 3000 and issues 300%.
  struct Case {
    const char *name;
    void (*pick)();
    uint16_t scalemax;
    std::string line;
    uint16_t zoom;
  };
  const Case cases[] = {
      {"25 %", Rtwentyfive, 30000, "DISPLAY SCALE 25%", 250},
      {"75 %", Rseventyfive, 30000, "DISPLAY SCALE 75%", 750},
      {"150 %", Ronehundredfifty, 30000, "DISPLAY SCALE 150%", 1500},
      {"400 %", Rfourhundered, 30000, "DISPLAY SCALE 400%", 4000},
      {"400 % over a maximum of 300 %", Rfourhundered, 3000, "DISPLAY SCALE 300%", 3000},
      {"actual size", Ractual_size, 30000, "DISPLAY SCALE 100%", 1000},
      {"fit the page", Rfull_page, 30000, "DISPLAY SCALE FULLPAGE", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The maximum is set before the preset runs, because the preset's command line already carries
    // the limited scale.
    gd->scalemax = c.scalemax;
    startRecording();
    c.pick();
    EXPECT_EQ(joined(recorded()), c.line + "\n");
    if (c.zoom) {
      EXPECT_EQ(window->zoom, c.zoom);
    }
    // The scale goes back to 100 % after the comparison, so the next preset starts from the same
    // view and not from the last one's result.
    ASSERT_EQ(run("Display SCALE 100"), 1);
  }
}

// The first call comes from a plain 100 % view and fits the height, the second finds the height
// fitted and changes to the width. Both calls share one recording, so the order of the two lines
// is checked as well.
TEST_F(ViewCommands, TheQuickIconTogglesBetweenFittingHeightAndWidth) {
  startRecording();
  Rview_quickicon();
  Rview_quickicon();
  EXPECT_EQ(joined(recorded()), "DISPLAY SCALE FULLPAGEHEIGHT\nDISPLAY SCALE FULLPAGEWIDTH\n");
  EXPECT_EQ(window->fitmode, FIT_FULLPAGEWIDTH);
}

TEST_F(ViewCommands, WithoutAWindowThePresetsIssueNothing) {
  // The presets take no window argument and go by CurDWindow. Closing the single window must leave
  // that null, which is asserted before the commands run, and the fixture's pointer is cleared
  // because the window it named is gone.
  ASSERT_EQ(VLM_DWindowClose(window), 1);
  window = nullptr;
  ASSERT_EQ(CurDWindow, nullptr);
  startRecording();
  Rfourhundered();
  Rfull_page();
  Ruser_scale();
  Rview_quickicon();
  EXPECT_TRUE(recorded().empty());
}

// The Layout menu's switches of the window's grid, guides and rulers.
TEST_F(ViewCommands, TheLayoutSwitchesToggleTheWindowsGridGuidesAndRulers) {
  struct Case {
    void (*pick)();
    const char *line;
    uint32_t flag;
  };
  const Case cases[] = {{Rshow_grid, "DISPLAYGRID TOGGLE", DWFLAG_GRID},
                        {Rsnap_to_grid, "SNAPTOGRID TOGGLE", DWFLAG_SNAPGRID},
                        {Rshow_guides, "DISPLAYGUIDES TOGGLE", DWFLAG_GUIDES},
                        {Rsnap_to_guides, "SNAPTOGUIDES TOGGLE", DWFLAG_SNAPGUIDES},
                        {Rshow_rulers, "DISPLAYRULER TOGGLE", DWFLAG_RULERS}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    // The state is read before the command, since the flags do not start alike: the fixture has
    // turned the rulers off. The check is that the flag flipped, whichever way it stood.
    const bool was = window->flags & c.flag;
    startRecording();
    c.pick();
    EXPECT_EQ(joined(recorded()), std::string(c.line) + "\n");
    EXPECT_NE(static_cast<bool>(window->flags & c.flag), was);
  }
}

// ------------------------------------------------------------ zoom tool

// A click centres the clicked point at the next scale in, or with option
// the next scale out; a drag of up to 8 pixels is still a click.
TEST_F(ViewCommands, AZoomToolClickCentresTheClickedPointAtTheNextScale) {
  window->mousemode = kZoomTool;
  // The visible size at 100 % is the base for the expected offsets. At 200 % the view spans vw /
  // 2, so its left edge lies vw / 4 before the centred point; at 50 % it spans 2 * vw, so the edge
  // lies a whole vw before it.
  const COORD vw = window->visible.right - window->visible.left, vh = window->visible.bottom - window->visible.top;
  struct Case {
    const char *name;
    int32_t dx, dy;
    uint16_t qualifiers;
    bool out;
  };
  // The 8 pixel limit holds for each axis on its own: 8 across and 8 down is still a click, though
  // the pointer moved about 11 pixels. Shift turns the zoom outwards just as option does.
  const Case cases[] = {
      {"a click", 0, 0, 0, false},
      {"a drag of 8 pixels across", 8, 0, 0, false},
      {"a drag of 8 pixels each way", 8, 8, 0, false},
      {"option-click", 0, 0, QUAL_OPTION, true},
      {"shift-click", 0, 0, QUAL_SHIFT, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(run("Display SCALE 100"), 1);
    // Taken after the scale is reset and before the click, because both change what lies under
    // pixel 300, 200. The expected centre is the pressed point, also in the cases where the button
    // is released 8 pixels away.
    const auto [px, py] = layoutOf(300, 200);
    startRecording();
    drag(300, 200, c.dx, c.dy, c.qualifiers);
    const std::string expected = c.out ? "DISPLAY OFFSET " + h(px - vw) + " " + v(py - vh) + " SCALE 50%\n"
                                       : "DISPLAY OFFSET " + h(px - vw / 4) + " " + v(py - vh / 4) + " SCALE 200%\n";
    EXPECT_EQ(joined(recorded()), expected);
    EXPECT_EQ(window->zoom, c.out ? 500 : 2000);
    // A dragstate of 0 means no gesture is under way, so the release has ended the click and the
    // next case can press afresh.
    EXPECT_EQ(window->dragstate, 0);
  }
}

// Nine pixels make a box: one that is too low zooms nowhere, a corner box
// fills the view with what it held.
TEST_F(ViewCommands, ANinePixelDragIsABoxAndABoxFillsTheView) {
  window->mousemode = kZoomTool;
  startRecording();
  drag(300, 200, 9, 0);
  EXPECT_TRUE(recorded().empty()) << "a box 9 pixels wide and 0 high is too small";
  EXPECT_EQ(window->zoom, 1000);

  // The box's corners are read in layout units while the view is still at 100 %. After the zoom
  // the same pixels would name other points.
  const auto [l, t] = layoutOf(200, 150);
  const auto [r, b] = layoutOf(400, 300);
  startRecording();
  // The drag runs up and to the left, so the box must be put in order before use. It is 200 by 150
  // pixels in a view of 800 by 600, which gives a factor of 4 both ways and so 400 %.
  drag(400, 300, -200, -150);
  const auto lines = recorded();
  ASSERT_EQ(lines.size(), 1u) << joined(lines);
  EXPECT_NE(lines[0].find("SCALE 400%"), std::string::npos) << lines[0];
  EXPECT_EQ(window->zoom, 4000);
  const COORD cx = (window->visible.left + window->visible.right) / 2;
  const COORD cy = (window->visible.top + window->visible.bottom) / 2;
  // The size of one screen pixel in layout units at 400 %, with 1828800 units to the inch. At 72
  // pixels to the inch it would be 1828800 / 72 / 4 = 6350. The centre may be off by two such
  // pixels, since the corners are whole pixels.
  const COORD pixel = 1828800 / window->resolutionx / 4;
  EXPECT_NEAR(cx, (l + r) / 2, 2 * pixel) << "the box's centre is the view's";
  EXPECT_NEAR(cy, (t + b) / 2, 2 * pixel);
}

TEST_F(ViewCommands, ACentredBoxPutsItsCornerAtTheViewsCorner) {
  window->mousemode = kZoomTool;
  gd->dragzoomcenter = 1;
  // Half of 100 pixels across: twice the view's 800 over 200 is 4 times.
  const int32_t half = 100, halfDown = half * window->viewheight / window->viewwidth;
  // The box grows both ways from the pressed point and takes the view's proportions. With 100
  // pixels across in an 800 by 600 view halfDown is 75, so the expected corner is pixel 300, 225.
  // The 20 pixels dragged down do not matter, as the width asks for the larger box.
  const auto [l, t] = layoutOf(400 - half, 300 - halfDown);
  startRecording();
  drag(400, 300, half, 20);
  EXPECT_EQ(joined(recorded()), "DISPLAY OFFSET " + h(l) + " " + v(t) + " SCALE 400%\n");
  EXPECT_NEAR(window->visible.left, l, kUnitPrecision);
  EXPECT_NEAR(window->visible.top, t, kUnitPrecision);
  // With a modifier the centred mode draws a corner box instead.
  startRecording();
  // The drag is sent in single messages so that dragstate can be read between them: 3 is a corner
  // box, 2 a centred box, 1 a click and 0 no gesture. The qualifiers of each move decide the kind
  // anew, not those of the press.
  send(WINMSG_BUTTONDOWN, 400, 300, QUAL_SHIFT);
  send(WINMSG_MOUSEMOVE, 500, 320, QUAL_SHIFT);
  EXPECT_EQ(window->dragstate, 3);
  send(WINMSG_MOUSEMOVE, 500, 320, 0);
  EXPECT_EQ(window->dragstate, 2) << "letting the key go turns it back into a centred box";
  // This point is 4 pixels across and 3 down from the press at 400, 300, so it is inside the click
  // limit although the drag had already become a box.
  send(WINMSG_MOUSEMOVE, 404, 303, 0);
  EXPECT_EQ(window->dragstate, 1) << "back within 8 pixels it is a click again";
  send(WINMSG_DRAGABORT, 404, 303, 0);
  EXPECT_EQ(window->dragstate, 0);
  EXPECT_TRUE(recorded().empty()) << "an aborted gesture issues nothing";
}

// ------------------------------------------------------------ the wheel

TEST_F(ViewCommands, WheelStepsMoveThePendingScaleByTheirBands) {
  struct Case {
    int32_t from;
    bool in, shift;
    int32_t to;
  };
  // The band is chosen by the scale the step starts from. From 999 a step is 50, from 1000 it is
  // 250 and from 5000 it is 1000, so 1000 goes down to 750 but 999 goes up to 1049. Results stay
  // within 10 and 30000: 30 less 50 gives 10. Note that zooming_in lowers the number and
  // zooming_out raises it.
  const Case cases[] = {
      {990, true, false, 940},    {1000, true, false, 750},    {5000, true, false, 4000},    {999, false, false, 1049},
      {4999, false, false, 5249}, {5000, false, false, 6000},  {1000, true, true, 500},      {15, true, true, 10},
      {30, true, false, 10},      {20000, false, true, 30000}, {29500, false, false, 30000},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + (c.in ? " in" : " out") + (c.shift ? " with shift" : ""));
    // Clearing wheelzoom makes the case start a new run of steps from the zoom set on the next
    // line. Within a run the steps add up in pendingscale while zoom stays as it was.
    window->wheelzoom = 0;
    window->zoom = static_cast<uint16_t>(c.from);
    c.in ? zooming_in(window, c.shift) : zooming_out(window, c.shift);
    EXPECT_EQ(window->pendingscale, c.to);
    EXPECT_EQ(scaleField(), vw::scaleText(c.to));
    EXPECT_EQ(window->zoom, c.from) << "nothing changes before control is let go";
  }
  // No run of steps is left pending, since the cases above called the step functions directly and
  // no release of control ended them.
  window->wheelzoom = 0;
}

TEST_F(ViewCommands, ControlWheelStepsAreOneDisplayLineWhenControlIsLetGo) {
  startRecording();
  // The three steps go 1000, 750, 700, 650: the first falls in the band of 250, the others below
  // 1000 in the band of 50. The field follows the pending scale while the view itself stays at
  // 1000.
  for (int i = 0; i < 3; ++i) send(WINMSG_WHEELDOWN, 300, 200, QUAL_CONTROL);
  EXPECT_EQ(window->zoom, 1000);
  EXPECT_EQ(scaleField(), "65%");
  send(WINMSG_QUALUP, 300, 200, QUAL_CONTROL);
  EXPECT_EQ(window->zoom, 1000) << "control is still held";
  // The first message without control applies the pending scale and clears wheelzoom. The second
  // finds nothing pending, so the recording still holds a single line.
  send(WINMSG_QUALUP, 300, 200, 0);
  send(WINMSG_QUALUP, 300, 200, 0);
  EXPECT_EQ(joined(recorded()), "DISPLAY SCALE 65%\n");
  EXPECT_EQ(window->zoom, 650);
  EXPECT_EQ(window->wheelzoom, 0);
}

// ------------------------------------------------------------ eye-dropper

TEST_F(ViewCommands, TheEyeDropperPicksUpOrAppliesOverFivePixelsSquare) {
  window->mousemode = kEyeDropper;
  // The range reaches two pixels to each side of the pressed point 200, 100, from 198 to 202 and
  // from 98 to 102. None of the cases moves the view, so the text is built once for the whole
  // table.
  const auto [l, t] = layoutOf(198, 98);
  const auto [r, b] = layoutOf(202, 102);
  const std::string range = " RANGE " + h(l) + " " + v(t) + " " + h(r) + " " + v(b) + " ";
  struct Case {
    const char *name;
    uint16_t picked, qualifiers;
    std::string line;
  };
  const Case cases[] = {
      {"nothing picked up yet", 0, 0, "PICKUPATTRIBUTE" + range + "FRONTMOST"},
      {"something picked up", 128, 0, "APPLYATTRIBUTE" + range + "FRONTMOST"},
      {"option picks up again", 128, QUAL_OPTION, "PICKUPATTRIBUTE" + range + "FRONTMOST"},
      {"control reaches the backmost", 128, QUAL_CONTROL, "APPLYATTRIBUTE" + range + "BACKMOST"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Whether something was picked up is told by pickedkind being non-zero. It is set for each
    // case, so the outcome does not depend on what an earlier pick-up left there.
    gd->pickedkind = c.picked;
    startRecording();
    send(WINMSG_BUTTONDOWN, 200, 100, c.qualifiers);
    send(WINMSG_BUTTONUP, 200, 100, c.qualifiers);
    EXPECT_EQ(joined(recorded()), c.line + "\n");
  }
  gd->pickedkind = 0;
}

// ------------------------------------------------------------ user scale

TEST_F(ViewCommands, AUserScaleEntryIsAPercentageHeldToTheRange) {
  struct Case {
    const char *text;
    int32_t scale;
  };
  // The results are tenths of a percent. Spaces and a percent sign are allowed and arithmetic is
  // worked out, so "50*2" is 100 % and gives 1000. Text without a number, zero and negative
  // entries end at the minimum of 10, and 99999 at the maximum of 30000.
  const Case cases[] = {
      {"150", 1500}, {"100%", 1000}, {" 33.3 % ", 333}, {"50*2", 1000},   {"abc", 10},
      {"", 10},      {"0", 10},      {"-20", 10},       {"99999", 30000}, {"%", 10},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(vw::userScale(c.text), c.scale);
  }
}

// Carries the answer into the requester hook and brings back what the hook saw. The typed text and
// the control to press go in, 1 to confirm and 2 to cancel; the text first shown and the number of
// calls come out.
struct ScaleDialog {
  std::string shown, typed;
  uint16_t press = 1;
  int32_t times = 0;
};

void answerScale(WindowHandle *requester, void *data) {
  auto &dialog = *static_cast<ScaleDialog *>(data);
  ++dialog.times;
  // The text is read before the typed entry replaces it, as the test compares what the dialog
  // showed when it opened. The click comes last because it ends the dialog.
  const auto *shown = reinterpret_cast<const char *>(TV_GetReqObjAttr(requester, 10, CTRLATTR_String));
  dialog.shown = shown ? shown : "<none>";
  TV_SetReqObjAttr(requester, 10, CTRLATTR_String, dialog.typed.c_str(), TAG_END);
  clickRequesterControl(requester, dialog.press);
}

TEST_F(ViewCommands, TheUserScaleDialogShowsTheScaleAndIssuesTheEntry) {
  struct Case {
    const char *name;
    uint16_t zoom;
    std::string shown, typed;
    uint16_t press;
    std::string line;
  };
  // An entry left unchanged still issues its line, and letters fall to the minimum, which is
  // written as 1%. The cancelled case expects an empty recording even though 300 was typed before
  // the button was pressed.
  const Case cases[] = {
      {"a new scale", 1000, "100%", "150", 1, "DISPLAY SCALE 150%\n"},
      {"left as it was", 1255, "125.5%", "125.5%", 1, "DISPLAY SCALE 125.5%\n"},
      {"letters", 1000, "100%", "abc", 1, "DISPLAY SCALE 1%\n"},
      {"cancelled", 1000, "100%", "300", 2, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The zoom is turned back into a percentage for the command: 1255 becomes 125.5. The assertion
    // after it makes sure the half percent arrived before the dialog is judged by it.
    ASSERT_EQ(run("Display SCALE " + std::to_string(c.zoom / 10.0)), 1);
    ASSERT_EQ(window->zoom, c.zoom);
    ScaleDialog dialog{"", c.typed, c.press};
    TV_TestSetRequesterHook(answerScale, &dialog);
    // The flag is cleared right before the command, as the scale change above may have raised it.
    // Found set afterwards, it must come from the dialog's own run.
    RefreshFlags &= ~REFRESH_MENUS;
    startRecording();
    Ruser_scale();
    // The hook holds a pointer to the local dialog, so it is removed before that goes out of scope
    // at the end of the case.
    TV_TestSetRequesterHook(nullptr, nullptr);
    EXPECT_EQ(dialog.times, 1);
    EXPECT_EQ(dialog.shown, c.shown);
    EXPECT_EQ(joined(recorded()), c.line);
    EXPECT_TRUE(RefreshFlags & REFRESH_MENUS) << "the menus follow, confirmed or not";
  }
}

// ------------------------------------------------------------ scrolling

TEST_F(ViewCommands, ScrollStepsAreAFortiethAndAQuarterInchOfTheScreen) {
  struct Case {
    const char *name;
    const char *scale;
    void (*step)(DWindow *);
    COORD dx, dy;
  };
  // The distance on the screen stays the same, so the distance in the layout shrinks with the
  // scale. With 1828800 units to the inch an arrow step is 1828800 / 40 = 45720 at 100 % and 22860
  // at 200 %; a wheel step is 457200 and 228600.
  const Case cases[] = {
      {"an arrow down at 100 %", "100", scroll_down, 0, 45720},
      {"an arrow up at 100 %", "100", scroll_up, 0, -45720},
      {"an arrow right at 100 %", "100", scroll_right, 45720, 0},
      {"an arrow left at 200 %", "200", scroll_left, -22860, 0},
      {"a wheel step down at 100 %", "100", scroll_down10, 0, 457200},
      {"a wheel step left at 100 %", "100", scroll_left10, -457200, 0},
      {"a wheel step right at 200 %", "200", scroll_right10, 228600, 0},
      {"a wheel step up at 200 %", "200", scroll_up10, 0, -228600},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(run(std::string("Display SCALE ") + c.scale), 1);
    // Read after the scale command, which can move the view itself. The expected offset is counted
    // from this position.
    const COORD left = window->visible.left, top = window->visible.top;
    startRecording();
    c.step(window);
    EXPECT_EQ(joined(recorded()), "DISPLAY OFFSET " + h(left + c.dx) + " " + v(top + c.dy) + "\n");
    EXPECT_NEAR(window->visible.left, left + c.dx, kUnitPrecision);
    EXPECT_NEAR(window->visible.top, top + c.dy, kUnitPrecision);
  }
}

TEST_F(ViewCommands, FarLeftAndFarRightMeetTheSpreadsEdges) {
  ASSERT_EQ(run("Display SCALE 400"), 1);
  scroll_farright(window);
  // Layout x runs from 0 at the spread's left edge to spreadwidth at its right. Far right
  // therefore checks the view's right edge, far left its left edge.
  EXPECT_NEAR(window->visible.right, window->spreadwidth, kUnitPrecision);
  scroll_farleft(window);
  EXPECT_NEAR(window->visible.left, 0, kUnitPrecision);
}

TEST_F(ViewCommands, ScrollBarValuesCountFromThePasteboardsEdge) {
  // The pasteboard reaches equally far beyond both sides of the spread, and a scroll bar value of
  // 0 stands for its outer edge. Adding the margin turns a layout position into a bar value:
  // marginx + 914400 puts layout x 914400 at the left of the view.
  const COORD marginx = (window->pasteboardwidth - window->spreadwidth) / 2;
  const COORD marginy = (window->pasteboardheight - window->spreadheight) / 2;
  const COORD top = window->visible.top;
  scroll_horz(window, marginx + 914400);
  EXPECT_NEAR(window->visible.left, 914400, kUnitPrecision);
  EXPECT_NEAR(window->visible.top, top, kUnitPrecision);
  // A value of just the margin means layout y 0. The horizontal position is checked again because
  // a scroll along one axis must leave the other alone.
  scroll_vert(window, marginy);
  EXPECT_NEAR(window->visible.left, 914400, kUnitPrecision);
  EXPECT_NEAR(window->visible.top, 0, kUnitPrecision);
}

TEST_F(ViewCommands, WithoutAWindowScrollingIssuesNothing) {
  DWindow *shown = window;
  // The window still exists and is passed to the functions, but it is not the current one. That
  // alone must keep them from issuing a line.
  CurDWindow = nullptr;
  startRecording();
  scroll_down(shown);
  scroll_farright(shown);
  Rnext_page(shown, 0);
  EXPECT_TRUE(recorded().empty());
  // Makes the window current again, so the test ends with the state the fixture set up.
  VLM_MakeCurrentWindow(shown);
}

// ------------------------------------------------------------ pages

TEST_F(ViewCommands, PageStepsTakeTheirWordFromTheQualifiers) {
  struct Case {
    void (*step)(DWindow *, uint16_t);
    uint16_t qualifiers;
    const char *line;
  };
  // Shift takes precedence over asking: Rgoto_page with shift goes straight to the last used page,
  // while without it the command opens the dialog answered in the tests below. With control, next
  // gives UP and previous gives DOWN.
  const Case cases[] = {
      {Rnext_page, 0, "DISPLAY PAGE NEXT"},
      {Rnext_page, QUAL_SHIFT, "DISPLAY PAGE END"},
      {Rnext_page, QUAL_CONTROL, "DISPLAY PAGE UP"},
      {Rprevious_page, 0, "DISPLAY PAGE PREVIOUS"},
      {Rprevious_page, QUAL_SHIFT, "DISPLAY PAGE START"},
      {Rprevious_page, QUAL_CONTROL, "DISPLAY PAGE DOWN"},
      {Rnext_page10, 0, "DISPLAY PAGE NEXT10"},
      {Rprevious_page10, 0, "DISPLAY PAGE PREVIOUS10"},
      {Rgoto_page, QUAL_SHIFT, "DISPLAY PAGE LASTUSED"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    startRecording();
    c.step(window, c.qualifiers);
    EXPECT_EQ(joined(recorded()), std::string(c.line) + "\n");
  }
}

// ------------------------------------------------------------ go to page

struct GotoDialog {
  std::string typed;
  // A side of -1 leaves the dialog's choice alone. The defaults of the fields filled by the hook
  // differ from a real answer, so a hook that did not run shows up in the checks.
  int32_t side = -1;
  uint16_t press = 1;
  int32_t times = 0;
  std::string range;
  bool pageHidden = false, sideHidden = false;
  int32_t sideShown = -1;
};

void answerGoto(WindowHandle *requester, void *data) {
  auto &dialog = *static_cast<GotoDialog *>(data);
  ++dialog.times;
  // What the dialog shows is collected before anything is set, so the values are those it opened
  // with. The controls are 11 for the page, 12 for the side and 13 for the range.
  const auto *range = reinterpret_cast<const char *>(TV_GetReqObjAttr(requester, 13, CTRLATTR_String));
  dialog.range = range ? range : "<none>";
  dialog.pageHidden = TV_GetReqObjAttr(requester, 11, CTRLATTR_Hidden) != 0;
  dialog.sideHidden = TV_GetReqObjAttr(requester, 12, CTRLATTR_Hidden) != 0;
  dialog.sideShown = static_cast<int32_t>(TV_GetReqObjAttr(requester, 12, CTRLATTR_Current));
  TV_SetReqObjAttr(requester, 11, CTRLATTR_String, dialog.typed.c_str(), TAG_END);
  if (dialog.side >= 0) TV_SetReqObjAttr(requester, 12, CTRLATTR_Current, dialog.side, TAG_END);
  clickRequesterControl(requester, dialog.press);
}

TEST_F(ViewCommands, GoToPageShowsTheRangeAndGoesToTheTypedPage) {
  ASSERT_EQ(run("NewChapter Part 1"), 1) << errorText();
  auto *chapter = static_cast<LayoutElement *>(TV_FirstNode(document->le.chapters));
  ASSERT_NE(chapter, nullptr);
  // The chapter counts its pages from 5. With a length of 12 the range reads 5-16, and a typed 7
  // is the chapter's page 7 - 5 + 1 = 3.
  chapter->pagenumbering.start = 5;
  struct Case {
    const char *name;
    LayoutElement *element;
    int32_t length;
    std::string typed, range;
    uint16_t press;
    int32_t number;
  };
  // The last column is the internal number the path is built from, with 0 for no line at all. A
  // leading "#" skips the chapter's numbering, so "#3" is page 3 as it stands. Letters and an
  // empty entry give page 1, and 70000 is held to 65535. An empty range is not compared.
  const Case cases[] = {
      {"a chapter of 12 pages from 5", chapter, 12, "7", "5-16", 1, 3},
      {"a chapter of one page", chapter, 1, "", "5", 1, 1},
      {"the document, a page typed", &document->le, 0, "4", "", 1, 4},
      {"cancelled", &document->le, 0, "4", "", 2, 0},
      {"letters: the first page", &document->le, 0, "abc", "", 1, 1},
      {"typed as the internal number", chapter, 12, "#3", "5-16", 1, 3},
      {"past the last number there is", &document->le, 0, "70000", "", 1, 65535},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    chapter->pagenumbering.length = c.length;
    window->layoutelement = c.element;
    // The path as the element stands before the view moves.
    std::string expected;
    if (c.number) {
      char *path = VLM_BuildPagePath(c.element, c.number, 0);
      ASSERT_NE(path, nullptr);
      expected = std::string("DISPLAY PAGE ") + path + "\n";
      TV_FreeString(path);
    }
    GotoDialog dialog;
    dialog.typed = c.typed;
    dialog.press = c.press;
    TV_TestSetRequesterHook(answerGoto, &dialog);
    startRecording();
    Rgoto_page(window, 0);
    TV_TestSetRequesterHook(nullptr, nullptr);
    const auto lines = recorded();
    EXPECT_EQ(dialog.times, 1);
    if (!c.range.empty()) {
      EXPECT_EQ(dialog.range, c.range);
    }
    EXPECT_FALSE(dialog.pageHidden);
    EXPECT_TRUE(dialog.sideHidden);
    EXPECT_EQ(joined(lines), expected);
    // The next case builds its path and opens its dialog from its own element, and after the last
    // one the window is back on the document it was opened with.
    window->layoutelement = &document->le;
  }
}

TEST_F(ViewCommands, GoToPageTakesAMasterPagesSide) {
  MasterPage *masterpage = document->currentmasterpage;
  ASSERT_NE(masterpage, nullptr);
  MPG *centre = VLM_SearchMPG(masterpage, 2);
  ASSERT_NE(centre, nullptr);
  // The path is copied into a string and freed inside the lambda, so that it can be joined to the
  // command without a leak. The view must show side 3 first, because the dialog offers sides
  // instead of pages only for a master page's view.
  ASSERT_EQ(run("Display MPG " +
                [&] {
                  char *path = VLM_BuildMPGPath(VLM_SearchMPG(masterpage, 3), 0);
                  std::string text = path ? path : "";
                  TV_FreeString(path);
                  return text;
                }()),
            1)
      << errorText();
  ASSERT_TRUE(window->pagenumber & DW_MPGVIEW);
  GotoDialog dialog;
  // The dialog's rows count from 0 and the sides from 1: side 3 is shown as row 2, and choosing
  // row 1 must lead to side 2, which is the one searched for above as centre.
  dialog.side = 1;
  TV_TestSetRequesterHook(answerGoto, &dialog);
  startRecording();
  Rgoto_page(window, 0);
  TV_TestSetRequesterHook(nullptr, nullptr);
  EXPECT_EQ(dialog.sideShown, 2) << "the right side shown";
  EXPECT_TRUE(dialog.pageHidden);
  EXPECT_FALSE(dialog.sideHidden);
  char *path = VLM_BuildMPGPath(centre, 0);
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(joined(recorded()), std::string("DISPLAY MPG ") + path + "\n");
  TV_FreeString(path);
}

// ------------------------------------------------------------ bookmarks

struct BookmarksSeen {
  // Filled by the hook while the dialog is open, since its buttons can no longer be asked once
  // Rbookmarks returns.
  int32_t times = 0;
  std::vector<bool> offAtFirst, offAfterDelete;
};

std::vector<bool> bookmarkButtonsOff(WindowHandle *requester) {
  std::vector<bool> off;
  for (uint16_t id : {3, 6, 7}) off.push_back(TV_GetReqObjAttr(requester, id, CTRLATTR_Disabled) != 0);
  return off;
}

// The user chooses the only bookmark, deletes it and closes the dialog. A
// row set by hand sends no event here, so Delete is enabled as choosing
// the row would.
void deleteTheBookmark(WindowHandle *requester, void *data) {
  auto &seen = *static_cast<BookmarksSeen *>(data);
  ++seen.times;
  // The buttons are read before the row is set, as this is the state with nothing chosen.
  seen.offAtFirst = bookmarkButtonsOff(requester);
  TV_SetReqObjAttr(requester, 10, CTRLATTR_Current, 0, TAG_END);
  TV_SetReqObjAttr(requester, 7, CTRLATTR_Disabled, 0, TAG_END);
  clickRequesterControl(requester, 7);
  // Lets the click on Delete be handled before the buttons are read again. Without it the second
  // reading could still show the state from before the deletion.
  talvenor::host::test::RunUntilIdle();
  seen.offAfterDelete = bookmarkButtonsOff(requester);
  clickRequesterControl(requester, 1);
}

TEST_F(ViewCommands, DeletingTheLastBookmarkDisablesGoToEditAndDelete) {
  VStr *name = NativeToVStr("Intro");
  ASSERT_NE(name, nullptr);
  Bookmark *bookmark = VLM_CreateBookmark(document, name, nullptr);
  VStrFree(name);
  ASSERT_NE(bookmark, nullptr);
  // The id is copied now because the bookmark itself is gone by the time the expected line is
  // built.
  const uint32_t id = bookmark->id;
  BookmarksSeen seen;
  TV_TestSetRequesterHook(deleteTheBookmark, &seen);
  startRecording();
  Rbookmarks();
  TV_TestSetRequesterHook(nullptr, nullptr);
  EXPECT_EQ(seen.times, 1);
  EXPECT_EQ(seen.offAtFirst, (std::vector<bool>{true, true, true})) << "none chosen at first";
  EXPECT_EQ(seen.offAfterDelete, (std::vector<bool>{true, true, true}));
  EXPECT_EQ(joined(recorded()), "DELETEBOOKMARK BOOKMARKID " + std::to_string(id) + "\n");
  EXPECT_EQ(TV_CountNodes(document->bookmarks), 0);
}

// ------------------------------------------------------------ window menu

TEST_F(ViewCommands, TheWindowMenuOpensHidesAndRevealsViews) {
  // The path names the page the window shows now. It is copied and freed at once, so a failed
  // assertion further down leaks nothing.
  char *page = VLM_BuildPagePath(window->layoutelement, 1, 0);
  ASSERT_NE(page, nullptr);
  const std::string pagePath = page;
  TV_FreeString(page);
  startRecording();
  Rnew_view();
  EXPECT_EQ(joined(recorded()), "OPENWINDOW View PAGE " + pagePath + "\n");
  ASSERT_EQ(TV_CountNodes(document->windows), 2);
  struct Case {
    void (*pick)();
    const char *line;
  };
  // The order matters, since the commands act on what the ones before left. Revealing between the
  // two ways of hiding gives the next one visible windows to work on, and the last reveal leaves
  // both views shown for the menu items below.
  const Case cases[] = {{Rhide_current, "HIDEWINDOW"},
                        {Rreveal_all, "REVEALWINDOW ALL"},
                        {Rhide_others, "HIDEWINDOW EXCEPT"},
                        {Rhide_all, "HIDEWINDOW ALL"},
                        {Rreveal_all, "REVEALWINDOW ALL"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    startRecording();
    c.pick();
    EXPECT_EQ(joined(recorded()), std::string(c.line) + "\n");
  }
  // The refresh gives the windows their hideitem and revealitem numbers, so it has to run before
  // those are read. It runs again after the hide, as the window has then moved to the other menu.
  refresh_windowmenu();
  DWindow *first = window;
  char *path = VLM_BuildWindowPath(first);
  ASSERT_NE(path, nullptr);
  const std::string windowPath = path;
  TV_FreeString(path);
  startRecording();
  hide_windowmenu(first->hideitem, 0);
  EXPECT_EQ(joined(recorded()), "HIDEWINDOW WINDOW " + windowPath + "\n");
  EXPECT_TRUE(first->flags & DWFLAG_HIDDEN);
  refresh_windowmenu();
  startRecording();
  reveal_windowmenu(first->revealitem, 0);
  EXPECT_EQ(joined(recorded()), "REVEALWINDOW WINDOW " + windowPath + "\n");
  EXPECT_FALSE(first->flags & DWFLAG_HIDDEN);
  startRecording();
  // These item numbers match none of the two windows, so the lookup fails and the commands return
  // without a line.
  hide_windowmenu(54099, 0);
  reveal_windowmenu(55099, 0);
  EXPECT_TRUE(recorded().empty()) << "an item no window has does nothing";
}

// ------------------------------------------------------------ renaming a view

struct RenameSeen {
  std::string typed;
  int32_t times = 0;
  std::string document, name;
  // The plate starts at -2 because -1 is a real answer, meaning that no plate is chosen. A hook
  // that did not run can thus be told from a grayscale or colour view.
  int32_t output = -1, plate = -2;
  bool platesOff = false, overprintOff = false;
};

void answerRename(WindowHandle *requester, void *data) {
  auto &seen = *static_cast<RenameSeen *>(data);
  ++seen.times;
  const auto text = [requester](uint16_t id) {
    const auto *shown = reinterpret_cast<const char *>(TV_GetReqObjAttr(requester, id, CTRLATTR_String));
    return std::string(shown ? shown : "<none>");
  };
  seen.document = text(10);
  seen.name = text(11);
  seen.output = static_cast<int32_t>(TV_GetReqObjAttr(requester, 12, CTRLATTR_Current));
  // The attribute comes back as an unsigned value, so it passes through the signed type of the
  // same width to keep a -1 as -1 in the smaller integer.
  seen.plate = static_cast<int32_t>(static_cast<intptr_t>(TV_GetReqObjAttr(requester, 13, CTRLATTR_Current)));
  seen.platesOff = TV_GetReqObjAttr(requester, 13, CTRLATTR_Disabled) != 0;
  seen.overprintOff = TV_GetReqObjAttr(requester, 14, CTRLATTR_Disabled) != 0;
  TV_SetReqObjAttr(requester, 11, CTRLATTR_String, seen.typed.c_str(), TAG_END);
  clickRequesterControl(requester, 1);
}

TEST_F(ViewCommands, TheRenameDialogSetsTheOutputAndTheName) {
  // The document gets a known name, because the dialog shows it next to the view's own name and
  // the hook reads both.
  ASSERT_EQ(run("SetDocumentName Brochure"), 1) << errorText();
  refresh_windowmenu();
  char *path = VLM_BuildWindowPath(window);
  ASSERT_NE(path, nullptr);
  const std::string before = path;
  TV_FreeString(path);
  struct Case {
    const char *name;
    uint16_t output, plate;
    std::string line;
    int32_t chosen;
    bool off;
  };
  // Plates and overprint can be chosen just for process colours, so both controls are disabled in
  // the other two cases and no plate row is current. There the issued line stops at the output's
  // name, while the process line adds the plate and the overprint state.
  const Case cases[] = {
      {"grayscale: no plates", 0, 0, "DISPLAY OUTPUT GRAYSCALE WINDOW ", -1, true},
      {"colour: no plates", 1, 0, "DISPLAY OUTPUT COLOR WINDOW ", -1, true},
      {"process colours, magenta shown", 3, 3, "DISPLAY OUTPUT PROCESS PLATE PROCESS MAGENTA OVERPRINT OFF WINDOW ", 1,
       false},
  };
  // Holds the window's path as it stands before a case. The first case renames the view to
  // "Proofs", so from the second on the expected lines must use the path read at the end of the
  // case before.
  std::string windowPath = before;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    window->outputmode = c.output;
    window->plate = c.plate;
    RenameSeen seen;
    seen.typed = "Proofs";
    TV_TestSetRequesterHook(answerRename, &seen);
    startRecording();
    refresh_windowmenu();
    // With shift the item opens the rename dialog where a plain choice hides the window, as in the
    // test above. The menu is refreshed first so that hideitem is current, and this adds no line
    // to the two expected.
    hide_windowmenu(window->hideitem, QUAL_SHIFT);
    TV_TestSetRequesterHook(nullptr, nullptr);
    const auto lines = recorded();
    EXPECT_EQ(seen.times, 1);
    EXPECT_EQ(seen.document, "Brochure");
    EXPECT_EQ(seen.output, c.output);
    EXPECT_EQ(seen.plate, c.chosen);
    EXPECT_EQ(seen.platesOff, c.off);
    EXPECT_EQ(seen.overprintOff, c.off);
    ASSERT_EQ(lines.size(), 2u) << joined(lines);
    // Both lines address the window by its path from before the rename. The output comes first and
    // the name last, so the path is still valid when each line runs.
    EXPECT_EQ(lines[0], c.line + windowPath);
    EXPECT_EQ(lines[1], "SETWINDOWNAME Proofs WINDOW " + windowPath);
    EXPECT_STREQ(window->name, "Proofs");
    char *now = VLM_BuildWindowPath(window);
    ASSERT_NE(now, nullptr);
    windowPath = now;
    TV_FreeString(now);
  }
}

// ------------------------------------------------------------ opening

class OpeningViews : public ProgramTest {};

// A window opened at a scale shows its page's top edge below the rulers,
// and keeps it there when it is first given its size.
TEST_F(OpeningViews, AWindowOpenedAtAScaleShowsThePagesTopAfterItsFirstSize) {
  for (const std::string line : {"NewDocument Opened", "NewMasterPage Default 8.5i 11i SINGLE PORTRAIT"})
    ASSERT_EQ(run(line), 1) << line << ": " << errorText();
  struct Case {
    const char *scale;
    int32_t width, height;
  };
  // The sizes cover a tall, a wide and a small window, and 75 % appears with two of them, so the
  // result cannot hang on one lucky match of scale and size.
  const Case cases[] = {{"75", 760, 680}, {"75", 900, 400}, {"50", 600, 300}, {"100", 760, 680}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.scale) + " % at " + std::to_string(c.width) + " by " + std::to_string(c.height));
    ASSERT_EQ(run(std::string("OpenWindow View SCALE ") + c.scale), 1) << errorText();
    // The command makes the new window the current one, and that is how the test gets hold of it.
    DWindow *window = CurDWindow;
    ASSERT_NE(window, nullptr);
    const COORD opened = window->visible.top;
    // The page's top edge is layout y 0, so a visible top of 0 or less means the edge lies at or
    // below the top of the view. A positive value would mean that the page's top is cut off by
    // that much.
    EXPECT_LE(opened, 0) << "the page's top shows when the window opens";
    ASSERT_EQ(run("SetWindowPos SIZE " + std::to_string(c.width) + " " + std::to_string(c.height)), 1);
    EXPECT_EQ(window->zoom, std::stoi(c.scale) * 10);
    EXPECT_LE(window->visible.top, 0) << "the page's top is " << window->visible.top << " above the view";
    // The window is closed so that the next case opens a new one. The rule concerns the first size
    // a window is given, and a reused window would have had its first already.
    ASSERT_EQ(run("CloseWindow"), 1);
  }
}

// ------------------------------------------------------------ rulers and guides

namespace driver = talvenor::host::test;
namespace host = talvenor::host;

// The rulers driven by the mouse of the no-display backend: presses, moves
// and releases in the ruler corner and along the rulers.
class RulerGestures : public ViewCommands {
 protected:
  void SetUp() override {
    // A document of its own: a spread of two pages after the first.
    ProgramTest::SetUp();
    // With the manual clock time passes when the test advances it, so the gestures do not depend
    // on how fast the machine runs.
    driver::SetClockMode(driver::ClockMode::Manual);
    document = VLM_TestCreateDocument(3, 1);
    ASSERT_NE(document, nullptr);
    window = VLM_TestOpenDWindow(document, 800, 600, 1000);
    ASSERT_NE(window, nullptr);
    hostWindow = static_cast<host::Window *>(window->window->hostwindow);
    if (!hostWindow) GTEST_SKIP() << "the test window has no host window";
    // No snapping: the guides land where the pointer is.
    window->flags = (window->flags | DWFLAG_RULERS | DWFLAG_GUIDES | DWFLAG_RULERGUIDES) &
                    ~(DWFLAG_SNAPGRID | DWFLAG_SNAPGUIDES | DWFLAG_SNAPRULERGUIDES | DWFLAG_SNAPPAGEGUIDES);
    TV_RevealWindow(window->window);
    TV_SetWindowAttr(window->window, WINATTR_Focus, 1, TAG_END);
    driver::RunUntilIdle();
    ASSERT_EQ(run("Display SCALE 50"), 1) << errorText();
    // Read last, after the rulers are switched on and the scale is set. The tests count ruler
    // positions in pixels from here.
    VLM_GetRulerOffset(window, &rx, &ry);
  }
  void TearDown() override {
    // The clock belongs to the backend and not to this fixture, so it is put back for the tests
    // that follow. TearDown also runs when SetUp has skipped the test.
    driver::SetClockMode(driver::ClockMode::RealTime);
    ProgramTest::TearDown();
  }

  // A key event without a key tells the window which modifiers are down. It is sent on a change
  // alone, and held remembers the last state so that hold(0) after a plain drag sends nothing.
  void hold(uint16_t qualifiers) {
    if (qualifiers == held) return;
    driver::PressKey(hostWindow, 0, 0, qualifiers);
    driver::RunUntilIdle();
    held = qualifiers;
  }
  // A press, moves through the points and a release at the last.
  void dragThrough(const std::vector<std::pair<int32_t, int32_t>> &points, uint16_t qualifiers = 0) {
    hold(qualifiers);
    // The manual clock stands still between drags, so without this step two presses in a row would
    // carry the same time.
    driver::AdvanceClock(1000);
    driver::PressButton(hostWindow, points.front().first, points.front().second, host::kButtonPrimary, qualifiers);
    driver::RunUntilIdle();
    // The first point was the press, so the moves start at the second. The list must not be empty,
    // as front and back are read without a check.
    for (size_t i = 1; i < points.size(); ++i) {
      driver::MoveMouse(hostWindow, points[i].first, points[i].second, qualifiers);
      driver::RunUntilIdle();
    }
    driver::ReleaseButton(hostWindow, points.back().first, points.back().second, host::kButtonPrimary, qualifiers);
    driver::RunUntilIdle();
    // The modifiers are let go after the release has been handled, so the whole drag sees the same
    // ones.
    hold(0);
  }
  std::pair<int32_t, int32_t> corner() const { return {rx + gd->rulerwidth / 2, ry + gd->rulerheight / 2}; }
  std::pair<int32_t, int32_t> pixelOf(COORD x, COORD y) {
    int32_t pixel[2] = {};
    VLM_SetDWindowTM2D(window);
    TVD_ApplyTM2D(window->output, pixel, x, y);
    return {pixel[0], pixel[1]};
  }
  static std::vector<COORD> guides(MHandle list) {
    std::vector<COORD> positions;
    const auto *entries = list ? static_cast<const GuideEntry *>(list->data) : nullptr;
    // The list is a block of fixed entries of which the first unused one ends the guides. The size
    // is in bytes and is divided to get the number of entries; a null handle gives an empty list.
    for (size_t i = 0; entries && i < list->size / sizeof(GuideEntry) && entries[i].inuse; ++i)
      positions.push_back(entries[i].position);
    return positions;
  }
  // Goes from the page number to its master page, then to the side that page lies on, and from
  // there to the MPG. Without a master page the answer is null, which the tests assert against.
  MPG *mpgOf(int32_t number) {
    MasterPage *masterpage = VLM_FindPageMasterPage(window->layoutelement, number, nullptr, nullptr);
    return masterpage ? VLM_SearchMPG(masterpage, VLM_GetPageSide(window->layoutelement, number, masterpage)) : nullptr;
  }
  static std::string mpgPath(MPG *mpg) {
    char *path = VLM_BuildMPGPath(mpg, 0);
    std::string text = path ? path : "<none>";
    TV_FreeString(path);
    return text;
  }

  host::Window *hostWindow = nullptr;
  uint16_t held = 0;
  int16_t rx = 0, ry = 0;
};

TEST_F(RulerGestures, ShiftDragsMoveTheRulersAndASmallOnePutsThemBack) {
  const auto [cx, cy] = corner();
  struct Case {
    const char *name;
    int32_t dx, dy;
    std::string line;
  };
  const Case cases[] = {
      {"2 pixels puts them back in the corner", 2, 2, "DISPLAYRULER OFFSET 0 0"},
      {"out into the view", 200, 100,
       "DISPLAYRULER OFFSET " + std::to_string(rx + 200) + " " + std::to_string(ry + 100)},
      {"far right stops at the view's edge", 5000, 0,
       "DISPLAYRULER OFFSET " + std::to_string(window->viewwidth - gd->rulerwidth) + " " + std::to_string(ry)},
      {"above and left of the window stops at 0", -300, -300, "DISPLAYRULER OFFSET 0 0"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The rulers go back to the corner before each drag, because the press point and the expected
    // offsets were worked out with them there. A move of 200, 100 then gives rx + 200 and ry +
    // 100, and values beyond the view are held to its edges.
    ASSERT_EQ(run("DisplayRuler OFFSET 0 0"), 1);
    startRecording();
    dragThrough({{cx, cy}, {cx + c.dx / 2, cy + c.dy / 2}, {cx + c.dx, cy + c.dy}}, QUAL_SHIFT);
    EXPECT_EQ(joined(recorded()), c.line + "\n");
    EXPECT_EQ(window->mousemode, window->toolmode) << "the drag ended";
  }
}

TEST_F(RulerGestures, TheZeroPointGoesWhereItIsReleasedAndBackInTheCorner) {
  const auto [cx, cy] = corner();
  const auto [x, y] = layoutOf(300, 250);
  startRecording();
  dragThrough({{cx, cy}, {200, 200}, {300, 250}}, QUAL_CONTROL);
  EXPECT_EQ(joined(recorded()), "DISPLAYRULER ZERO " + h(x) + " " + v(y) + "\n");
  EXPECT_NEAR(window->rulerzerox, x, kUnitPrecision);
  EXPECT_NEAR(window->rulerzeroy, y, kUnitPrecision);
  startRecording();
  // The pointer leaves the corner before it comes back, so this is a real drag and not a click.
  // The zero point is then reset to exactly 0 and not set to the layout point under the corner,
  // which is why the checks below allow no tolerance.
  dragThrough({{cx, cy}, {200, 200}, {cx, cy}}, QUAL_CONTROL);
  EXPECT_EQ(joined(recorded()), "DISPLAYRULER ZERO " + h(0) + " " + v(0) + "\n");
  EXPECT_EQ(window->rulerzerox, 0);
  EXPECT_EQ(window->rulerzeroy, 0);
}

TEST_F(RulerGestures, GuidesPulledOnlyRightAddOneVerticalGuide) {
  const auto [cx, cy] = corner();
  MPG *mpg = mpgOf(1);
  ASSERT_NE(mpg, nullptr);
  const auto [px, py] = pixelOf(914400, 914400);
  // The guide lands on the layout point of a whole pixel, so the expected position is computed
  // back from px. The 914400 it started from may differ by the rounding.
  const auto [x, y] = layoutOf(px, cy);
  // The counts are taken first because the master page may bring guides of its own.
  const size_t across = guides(mpg->vguides).size(), down = guides(mpg->hguides).size();
  startRecording();
  // The pointer stays at the height of the horizontal ruler throughout, so just the movement to
  // the right counts and no horizontal guide is made.
  dragThrough({{cx, cy}, {px / 2, cy}, {px, cy}});
  EXPECT_EQ(joined(recorded()), "ADDGUIDES MPG " + mpgPath(mpg) + " VERTICAL AT " + h(x) + "\n");
  EXPECT_EQ(guides(mpg->vguides).size(), across + 1);
  EXPECT_EQ(guides(mpg->hguides).size(), down);
  // Out of the corner both ways: a guide each way.
  startRecording();
  dragThrough({{cx, cy}, {px, py}});
  const auto lines = recorded();
  ASSERT_EQ(lines.size(), 2u) << joined(lines);
  EXPECT_NE(lines[0].find("VERTICAL"), std::string::npos);
  EXPECT_NE(lines[1].find("HORIZONTAL"), std::string::npos);
  // Released in the corner: nothing.
  startRecording();
  dragThrough({{cx, cy}, {px, py}, {cx, cy}});
  EXPECT_TRUE(recorded().empty());
}

// A guide grabbed by its mark on the ruler moves to the release: taken
// from one page's master-page page and given to the other's, as one step.
TEST_F(RulerGestures, AGuideMovedAcrossASpreadLeavesOneMPGForTheOther) {
  ASSERT_EQ(run("Display PAGE 2"), 1) << errorText();
  ASSERT_EQ(window->firstpage, 2);
  ASSERT_EQ(window->lastpage, 3);
  MPG *left = mpgOf(2), *right = mpgOf(3);
  ASSERT_TRUE(left && right);
  ASSERT_NE(left, right) << "a double-sided master page gives each side its own";
  Page *leftPage = VLM_FindPage(window->layoutelement, 2), *rightPage = VLM_FindPage(window->layoutelement, 3);
  ASSERT_TRUE(leftPage && rightPage);
  const COORD at = 1828800;
  ASSERT_EQ(run("AddGuides MPG " + mpgPath(left) + " VERTICAL AT " + h(at)), 1) << errorText();
  ASSERT_EQ(guides(left->vguides), std::vector<COORD>{at});
  // A guide's position counts from its page's left edge, so the page's own offset in the spread is
  // added to find the mark's pixel.
  const auto [gx, gy] = pixelOf(leftPage->rect.left + at, 0);
  (void)gy;
  const int32_t y = ry + gd->rulerheight / 2;
  const auto [tx, ty] = pixelOf(rightPage->rect.left + 2 * at, 0);
  (void)ty;
  const auto [to, unused] = layoutOf(tx, 300);
  (void)unused;
  startRecording();
  // The drag starts on the mark in the horizontal ruler, is pulled down into the page and ends
  // over the other page. The new position is the release point less the right page's left edge.
  dragThrough({{gx, y}, {gx + 20, 300}, {tx, 300}});
  EXPECT_EQ(joined(recorded()), "BEGINCOMMANDCAPTURE\nDELETEGUIDES MPG " + mpgPath(left) + " VERTICAL AT " + h(at) +
                                    "\nADDGUIDES MPG " + mpgPath(right) + " VERTICAL AT " +
                                    h(to - rightPage->rect.left) + "\nENDCOMMANDCAPTURE\n");
  EXPECT_TRUE(guides(left->vguides).empty());
  EXPECT_EQ(guides(right->vguides).size(), 1u);
  // Dropped on the ruler that removes it (the vertical ruler, for a
  // vertical guide), the guide goes; the horizontal one keeps it.
  const auto [kept, unusedY] = pixelOf(rightPage->rect.left + guides(right->vguides)[0], 0);
  (void)unusedY;
  startRecording();
  dragThrough({{kept, y}, {kept, 300}, {kept, y}});
  // Four lines are the capture's begin and end around a delete and an add. A guide dropped back is
  // therefore deleted and added again; when it is removed, the add is missing and three lines
  // remain.
  EXPECT_EQ(recorded().size(), 4u) << "put back where it was";
  EXPECT_EQ(guides(right->vguides).size(), 1u);
  startRecording();
  // This release is at the middle of the vertical ruler's width and 300 pixels down, well away
  // from the horizontal ruler that the guide was taken from.
  dragThrough({{kept, y}, {kept, 300}, {rx + gd->rulerwidth / 2, 300}});
  const auto lines = recorded();
  ASSERT_EQ(lines.size(), 3u) << joined(lines);
  EXPECT_EQ(lines[1].rfind("DELETEGUIDES", 0), 0u) << lines[1];
  EXPECT_TRUE(guides(right->vguides).empty());
  // A press away from every mark grabs nothing and starts no drag.
  startRecording();
  dragThrough({{gx + 40, y}, {gx + 40, 300}});
  EXPECT_TRUE(recorded().empty());
}

}  // namespace
}  // namespace viewcmd_test
