// The text tool's mouse on composed text: a frame of set text in a
// document window without a display, pressed, dragged and dropped on; the
// oracle is the command lines recorded meanwhile.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_testing.h"

#include "objects/objects.h"
#include "tests/compose_fixture.h"
#include "tests/recording_fixture.h"
#include "text/text.h"
#include "windows/windows.h"

namespace texttoolcompose_test {
namespace {

namespace driver = talvenor::host::test;

// Presses, drags and drops on text set in a frame, with points given in document units and turned
// into window pixels before they are sent. SetUp makes the frame and its text, opens the window on
// the document and turns on the text tool by command. The messages go straight to the window's
// event function, and the recorded lines tell what the tool made of them. Tests that drop text
// first make a selection by dragging, then start recording, then drag again from inside that
// selection.
class TextMouseOnText : public ComposeTest {
 protected:
  void SetUp() override {
    ComposeTest::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    box = frame("1 1 5 3");
    ASSERT_NE(box, nullptr);
    setText(TextStream().chars(U"Hello world, this is some text set in a frame."));
    window = VLM_TestOpenDWindow(document, 900, 700, 1000);
    ASSERT_NE(window, nullptr);
    // With snapping on, a pressed point could be pulled to a grid or guide, and the tests rely on
    // the exact points they compute.
    window->flags &= ~(DWFLAG_RULERS | DWFLAG_SNAPGRID | DWFLAG_SNAPGUIDES | DWFLAG_SNAPRULERGUIDES |
                       DWFLAG_SNAPPAGEGUIDES | DWFLAG_GRID | DWFLAG_GUIDES);
    ASSERT_EQ(run("SetToolMode TEXT"), 1) << errorText();
    // The command has to have entered the tool for this window, because the messages sent later
    // work on the tool's data.
    ASSERT_NE(window->tooldata, nullptr);
    // Lets the host finish what opening the window and changing the tool have queued, before a
    // test sends messages of its own.
    driver::RunUntilIdle();
  }

  std::pair<int32_t, int32_t> pixelOf(COORD x, COORD y) {
    int32_t pixel[2] = {};
    // Sets the window's matrix on its output first, since the conversion below works through that
    // output.
    VLM_SetDWindowTM2D(window);
    TVD_ApplyTM2D(window->output, pixel, x, y);
    return {pixel[0], pixel[1]};
  }
  void send(uint16_t type, std::pair<int32_t, int32_t> at, uint16_t qualifiers = 0, uintptr_t data = 0) {
    WinMsg message{};
    message.window = window->window;
    message.type = type;
    // Message coordinates are 16 bits wide, so a pixel position has to lie within -32768 to 32767
    // to survive the cast.
    message.x = static_cast<int16_t>(at.first);
    message.y = static_cast<int16_t>(at.second);
    message.qualifiers = qualifiers;
    message.data = data;
    dwindow_event(&message);
  }
  void startRecording() { ASSERT_EQ(run("StartRecording"), 1); }
  static std::vector<std::string> recorded() { return recordedCommands(); }
  // A point on the first line of the frame, `inches` from its left.
  std::pair<int32_t, int32_t> onFirstLine(double inches) {
    // The frame's top left corner is at one inch by one inch, so 0.5 gives the point 1.5 inches
    // across and 1.1 down, a tenth of an inch below the top edge.
    return pixelOf(kInch + static_cast<COORD>(inches * kInch), kInch + kInch / 10);
  }

  Object *box = nullptr;
  DWindow *window = nullptr;
};

TEST_F(TextMouseOnText, ADragSelectsARangeAndRecordsOneLine) {
  struct Case {
    uint16_t qualifiers;
    const char *start, *end;
  };
  // Option on the drag keeps the selections there are and adds the new range, which the recorded
  // line shows as ADD.
  const Case cases[] = {{0, "SELECTTEXT RANGE ", " FRONTMOST"}, {QUAL_OPTION, "SELECTTEXT RANGE ", " ADD FRONTMOST"}};
  for (const Case &c : cases) {
    startRecording();
    send(WINMSG_BUTTONDOWN, onFirstLine(0.05), c.qualifiers);
    send(WINMSG_MOUSEMOVE, onFirstLine(0.5), c.qualifiers);
    // A second move checks that the steps of a drag leave no lines of their own: one line has to
    // stand for the whole gesture.
    send(WINMSG_MOUSEMOVE, onFirstLine(1.0), c.qualifiers);
    send(WINMSG_BUTTONUP, onFirstLine(1.0), c.qualifiers);
    const auto lines = recorded();
    ASSERT_EQ(lines.size(), 1u) << (lines.empty() ? "" : lines[0]);
    EXPECT_EQ(lines[0].rfind(c.start, 0), 0u) << lines[0];
    EXPECT_EQ(lines[0].substr(lines[0].size() - std::string(c.end).size()), c.end) << lines[0];
    // The range just made is looked for at the end of the list, as other selections may stand
    // before it when the line says ADD.
    auto *last = static_cast<TextSelect *>(TV_LastNode(document->textselections));
    ASSERT_NE(last, nullptr);
    EXPECT_NE(last->start, last->end) << "the drag left a range";
    EXPECT_EQ(window->mousemode, TOOL_TEXT);
    // A press elsewhere drops the range again for the next case.
    send(WINMSG_BUTTONDOWN, onFirstLine(3.0));
    send(WINMSG_BUTTONUP, onFirstLine(3.0));
  }
}

TEST_F(TextMouseOnText, APressWithoutMovingPlacesTheCaret) {
  startRecording();
  send(WINMSG_BUTTONDOWN, onFirstLine(0.5));
  send(WINMSG_BUTTONUP, onFirstLine(0.5));
  const auto lines = recorded();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("SELECTTEXT AT ", 0), 0u) << lines[0];
  auto *only = static_cast<TextSelect *>(TV_FirstNode(document->textselections));
  ASSERT_NE(only, nullptr);
  // Equal ends make a caret. The check after this one makes sure that the caret went into the line
  // and not to the start of the text.
  EXPECT_EQ(only->start, only->end);
  EXPECT_GT(only->start, 0u);
}

TEST_F(TextMouseOnText, DraggingSelectedTextDropsItWithOptionAsACopy) {
  // This first drag makes the selection from 0.05 to 1.0 inches. It comes before the recording
  // starts, so its own line is not among those counted.
  send(WINMSG_BUTTONDOWN, onFirstLine(0.05));
  send(WINMSG_MOUSEMOVE, onFirstLine(1.0));
  send(WINMSG_BUTTONUP, onFirstLine(1.0));
  startRecording();
  // The press at 0.5 falls inside the selection, so the drag carries the text instead of selecting
  // anew. Option is held from the move on and not at the press, which is enough for a copy.
  send(WINMSG_BUTTONDOWN, onFirstLine(0.5));
  send(WINMSG_MOUSEMOVE, onFirstLine(2.0), QUAL_OPTION);
  send(WINMSG_BUTTONUP, onFirstLine(2.5), QUAL_OPTION);
  const auto lines = recorded();
  ASSERT_EQ(lines.size(), 1u) << (lines.empty() ? "" : lines[0]);
  EXPECT_EQ(lines[0].rfind("DROPTEXT AT ", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find(" COPY FRONTMOST"), std::string::npos) << lines[0];
}

TEST_F(TextMouseOnText, ADropIntoEmptySpaceMakesATextObjectFirst) {
  send(WINMSG_BUTTONDOWN, onFirstLine(0.05));
  send(WINMSG_MOUSEMOVE, onFirstLine(1.0));
  send(WINMSG_BUTTONUP, onFirstLine(1.0));
  startRecording();
  send(WINMSG_BUTTONDOWN, onFirstLine(0.5));
  // Six inches down is below the frame, so there is no text under the pointer to drop into.
  const auto empty = pixelOf(kInch, 6 * kInch);
  send(WINMSG_MOUSEMOVE, empty);
  send(WINMSG_BUTTONUP, empty);
  const auto lines = recorded();
  ASSERT_EQ(lines.size(), 2u) << (lines.empty() ? "" : lines[0]);
  // The object has to come first in the recording, because the drop that follows needs text to
  // land in when the lines are run again.
  EXPECT_EQ(lines[0].rfind("DRAWTEXTOBJ ", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1].rfind("DROPTEXT AT ", 0), 0u) << lines[1];
}

TEST_F(TextMouseOnText, APressOnTheOverflowMarkerTurnsToTheRouteTextTool) {
  std::u32string longText;
  // Sixty times 36 characters make 2160, far more than the frame has room for.
  for (int i = 0; i < 60; ++i) longText += U"More words than the frame can hold. ";
  setText(TextStream().chars(longText));
  // A click in the text composes the frame, as drawing it would, and finds
  // the overflow.
  send(WINMSG_BUTTONDOWN, onFirstLine(0.5));
  send(WINMSG_BUTTONUP, onFirstLine(0.5));
  // Taken after the click, so the corner is that of the frame as composed.
  const auto corner = pixelOf(box->displaybox.right, box->displaybox.bottom);
  startRecording();
  // The point is 5 pixels left of the bottom right corner and 3 below it, so the press lands on
  // the marker and not in the text.
  send(WINMSG_BUTTONDOWN, {corner.first - 5, corner.second + 3});
  send(WINMSG_BUTTONUP, {corner.first - 5, corner.second + 3});
  const auto lines = recorded();
  ASSERT_FALSE(lines.empty());
  // The tool change has to be the first line; the test leaves open whether others follow.
  EXPECT_EQ(lines[0], "SETTOOLMODE ROUTETEXT");
}

}  // namespace
}  // namespace texttoolcompose_test
