// The text tool's mouse as a person uses it on a document window without a
// display: clicks, drags and the tick; the oracle is the command lines
// recorded meanwhile.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "tests/texttool_fixture.h"
#include "text/text.h"
#include "windows/windows.h"

using namespace talvenor::vlm;

namespace {

using namespace texttool;

// Sends button, move, tick and focus messages to a document window with the text tool entered, and
// checks the command lines they record, the text they leave or whether the caret shows. SetUp puts
// the tool's data on the window after the base fixture has run. Recording is started after the
// article and caret are made, so that the lines compared come from the gesture alone.
class TextMouse : public TextToolTest {
 protected:
  void SetUp() override {
    TextToolTest::SetUp();
    // A fatal assertion or a skip in the base SetUp returns from that function but does not stop
    // this one, so it is asked for here before the window is used.
    if (HasFatalFailure() || IsSkipped()) return;
    window->tooldata = Rentertool_text(window);
    ASSERT_NE(window->tooldata, nullptr);
  }

  // Presses at the first point, moves to the midpoint and then to the end, and releases there,
  // with the same qualifiers throughout. From 200,150 to 260,180 the middle move is at 230,165.
  void drag(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint16_t qualifiers = 0) {
    send(WINMSG_BUTTONDOWN, x0, y0, qualifiers);
    send(WINMSG_MOUSEMOVE, (x0 + x1) / 2, (y0 + y1) / 2, qualifiers);
    send(WINMSG_MOUSEMOVE, x1, y1, qualifiers);
    send(WINMSG_BUTTONUP, x1, y1, qualifiers);
  }
  // Searching backwards from position 0 can match at the very start alone, which makes rfind a
  // prefix test.
  static bool startsWith(const std::string &line, const std::string &start) { return line.rfind(start, 0) == 0; }
  static bool endsWith(const std::string &line, const std::string &end) {
    // The length is compared first, because the unsigned subtraction would wrap for a line shorter
    // than the ending.
    return line.size() >= end.size() && line.compare(line.size() - end.size(), end.size(), end) == 0;
  }
};

TEST_F(TextMouse, MultipleClicksSelectWordsLinesParagraphsFramesAllOrNone) {
  struct Case {
    // The message's data tells how many presses came before in the same series: 1 is a double
    // click. The 7 shows that a higher count acts like 3.
    uintptr_t data;
    uint16_t qualifiers;
    const char *line;
  };
  const Case cases[] = {
      {1, 0, "SELECTTEXT WORD"},      {1, QUAL_SHIFT, "SELECTTEXT LINE"},
      {2, 0, "SELECTTEXT PARAGRAPH"}, {2, QUAL_SHIFT, "SELECTTEXT FRAME"},
      {3, 0, "SELECTTEXT ALL"},       {3, QUAL_SHIFT, "SELECTTEXT NONE"},
      {7, 0, "SELECTTEXT ALL"},
  };
  Article *made = caretIn(chars("one two"), 1);
  ASSERT_NE(made, nullptr);
  for (const Case &c : cases) {
    startRecording();
    send(WINMSG_BUTTONDOWN, 300, 250, c.qualifiers, c.data);
    EXPECT_EQ(recorded(), std::vector<std::string>{c.line}) << c.line;
  }
}

TEST_F(TextMouse, APressFlushesWhatWasTypedBeforeItActs) {
  Article *made = caretIn(chars("x"));
  ASSERT_NE(made, nullptr);
  startRecording();
  typeText("ab");
  // No tick comes between the typing and this press, so the press itself has to send the buffer.
  // Otherwise the word would be selected without the new letters, and INSERT would come second.
  send(WINMSG_BUTTONDOWN, 300, 250, 0, 1);
  EXPECT_EQ(charactersOf(made), U"xab");
  EXPECT_EQ(recorded(), (std::vector<std::string>{"INSERT ab", "SELECTTEXT WORD"}));
}

TEST_F(TextMouse, APressCutsAComposeSequence) {
  Article *made = caretIn(chars("x"));
  ASSERT_NE(made, nullptr);
  press(control('a'));
  // A dragstate of 1 here means that a compose sequence is waiting for its keys.
  EXPECT_EQ(window->dragstate, 1);
  send(WINMSG_BUTTONDOWN, 300, 250, 0, 1);
  EXPECT_EQ(window->dragstate, 0);
  // With the sequence still open these two keys would give an e acute. Cut off, they are plain
  // typing, and the quote after a letter becomes a closing one.
  typeText("e'");
  tick();
  EXPECT_EQ(charactersOf(made), U"e\u2019") << "typed over the word the double click selected";
}

TEST_F(TextMouse, AClickInEmptySpaceMakesATextObjectAtThePress) {
  startRecording();
  send(WINMSG_BUTTONDOWN, 300, 250);
  // Three pixels each way still count as a click, so a text object is made and not a column frame.
  send(WINMSG_MOUSEMOVE, 303, 253);
  send(WINMSG_BUTTONUP, 303, 253);
  const auto lines = recorded();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(startsWith(lines[0], "DRAWTEXTOBJ ")) << lines[0];
  EXPECT_TRUE(endsWith(lines[0], " POINTISBASELINE INFRONT")) << lines[0];
  EXPECT_TRUE(startsWith(lines[1], "SELECTTEXT AT ")) << lines[1];
  EXPECT_TRUE(endsWith(lines[1], " FRONTMOST")) << lines[1];
  EXPECT_EQ(window->mousemode, TOOL_TEXT) << "the drag ended";
}

TEST_F(TextMouse, ADragInEmptySpaceDrawsAOneColumnFrame) {
  struct Case {
    uint16_t qualifiers;
    const char *end;
  };
  // Shift adds CONSTRAIN and leaves the frame in front; Control sends it to the back.
  const Case cases[] = {{0, " INFRONT"}, {QUAL_SHIFT, " CONSTRAIN INFRONT"}, {QUAL_CONTROL, " INBACK"}};
  for (const Case &c : cases) {
    startRecording();
    drag(200, 150, 260, 180, c.qualifiers);
    const auto lines = recorded();
    ASSERT_EQ(lines.size(), 2u) << c.end << ": " << (lines.empty() ? std::string() : lines[0]);
    EXPECT_TRUE(startsWith(lines[0], "DRAWCOLUMN ")) << lines[0];
    EXPECT_NE(lines[0].find(" COLUMNS 1 GUTTER "), std::string::npos) << lines[0];
    EXPECT_TRUE(endsWith(lines[0], c.end)) << lines[0];
    EXPECT_TRUE(startsWith(lines[1], "SELECTTEXT AT ")) << lines[1];
    // The space empty again: a press in the frame would select its text.
    for (int i = 0; i < 4 && run("Undo") == 1; ++i) {
    }
  }
}

TEST_F(TextMouse, ShiftMakesTheNewFrameSquare) {
  startRecording();
  drag(200, 150, 260, 180, QUAL_SHIFT);
  const auto lines = recorded();
  ASSERT_FALSE(lines.empty());
  char **words = nullptr;
  // Splits the recorded line into words. Word 0 is the command and words 1 to 4 are left, top,
  // right and bottom, hence the count of at least 5.
  const int32_t count = TV_CreateArg(vlmApp, lines[0].c_str(), &words);
  ASSERT_GE(count, 5);
  const COORD left = VLM_AtoHC(words[1], nullptr, nullptr), top = VLM_AtoVC(words[2], nullptr, nullptr);
  const COORD right = VLM_AtoHC(words[3], nullptr, nullptr), bottom = VLM_AtoVC(words[4], nullptr, nullptr);
  // The words go back after the four coordinates have been turned into numbers; nothing may read
  // them from here on.
  TV_DestroyArg(vlmApp, count, words);
  EXPECT_GT(right - left, 0);
  // The drag is 60 by 30 pixels, so an unconstrained frame would be about twice as wide as high,
  // far outside this tolerance.
  EXPECT_NEAR(static_cast<double>(bottom - top), static_cast<double>(right - left), 2000.0);
}

TEST_F(TextMouse, TheCaretBlinksOnFiveTicksAndOffThree) {
  Article *made = caretIn(chars("x"), 0);
  ASSERT_NE(made, nullptr);
  std::vector<int> shown;
  // Sixteen ticks cover the cycle of eight twice. The first run shows four ticks and not five,
  // since the cycle is already one step in when the ticks begin.
  for (int i = 0; i < 16; ++i) {
    send(WINMSG_TICK, 300, 250);
    shown.push_back(VLM_TestTextCaretShown(window));
  }
  EXPECT_EQ(shown, (std::vector<int>{1, 1, 1, 1, 0, 0, 0, 1, 1, 1, 1, 1, 0, 0, 0, 1}));
}

TEST_F(TextMouse, NoBlinkWhileASelectionIsARangeOrWithTheFlashOff) {
  Article *made = caretIn(chars("xyz"), 0);
  ASSERT_NE(made, nullptr);
  // This range joins the caret that caretIn left, so the window holds both kinds of selection at
  // once.
  select(made, 1, 2);
  for (int i = 0; i < 12; ++i) send(WINMSG_TICK, 300, 250);
  EXPECT_EQ(VLM_TestTextCaretShown(window), 1) << "a range among the selections";
  VLM_ClearTextSelection(document);
  select(made, 1, 1);
  // Stops at the first tick that hides the caret. Eight ticks are a whole cycle, so a blinking
  // caret must go dark within them.
  for (int i = 0; i < 8 && VLM_TestTextCaretShown(window) == 1; ++i) send(WINMSG_TICK, 300, 250);
  ASSERT_EQ(VLM_TestTextCaretShown(window), 0) << "a caret alone blinks";
  // The flash is switched off while the caret is dark, the case in which merely stopping the blink
  // would leave it hidden.
  ASSERT_EQ(run("SetCursorFlash OFF"), 1);
  send(WINMSG_TICK, 300, 250);
  EXPECT_EQ(VLM_TestTextCaretShown(window), 1) << "shown again at the next tick";
  for (int i = 0; i < 12; ++i) send(WINMSG_TICK, 300, 250);
  EXPECT_EQ(VLM_TestTextCaretShown(window), 1) << "and kept";
}

TEST_F(TextMouse, FocusTakesTheHighlightAwayAndGivesItBack) {
  Article *made = caretIn(chars("x"), 0);
  ASSERT_NE(made, nullptr);
  // No tick is sent in this test, so the focus messages themselves have to hide and show the
  // caret.
  send(WINMSG_FOCUSOUT, 0, 0);
  EXPECT_EQ(VLM_TestTextCaretShown(window), 0);
  send(WINMSG_FOCUSIN, 0, 0);
  EXPECT_EQ(VLM_TestTextCaretShown(window), 1);
}

}  // namespace
