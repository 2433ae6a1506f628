// The object tool driven as a person drives it: clicks, drags, keys and
// menu picks on a document window without a display; the oracle is the
// command lines recorded meanwhile.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "Vellumet_testing.h"
#include "host_testing.h"

#include "../../tests/object_fixture.h"
#include "../../tests/objecttool_fixture.h"
#include "../../tests/objecttool_job.h"
#include "../../tests/recording_fixture.h"
#include "../../tests/requester_fixture.h"
#include "common/global.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "paint/paint.h"
#include "shell/shell.h"
#include "windows/windows.h"

namespace {

namespace driver = talvenor::host::test;
namespace host = talvenor::host;

// ------------------------------------------------------------ clicks

TEST_F(ObjectTool, AClickOnAnUnselectedBoxSelectsItAloneAndStartsAMove) {
  // Boxes are given in inches as left, top, right, bottom, so these two lie side by side with an
  // inch of bare page between them.
  const auto made = boxes({"1 1 2 2", "3 1 4 2"});
  // The other box is selected first, so that the final check proves the click replaced a selection
  // and did not merely add to an empty one.
  selectOnly({made[1]});
  const auto [x, y] = middleOf(made[0]);
  startRecording();
  press(x, y);
  // The callback and the mouse mode are checked between press and release, because the release
  // clears the first and puts the second back to the tool.
  EXPECT_EQ(window->dragcallback, Rdrag_objectoutline);
  EXPECT_EQ(window->mousemode, 105);
  release(x, y);
  const auto lines = recordedLines();
  ASSERT_EQ(lines.size(), 1u) << joined(lines);
  // A click is recorded as a small range, from two pixels left of and above the pointer to two
  // pixels right of and below it. Each corner is converted from pixels to layout units by itself,
  // so the expected words carry the same rounding as a conversion of those pixels.
  const CBBox around{layoutOf(x - 2, y - 2).first, layoutOf(x - 2, y - 2).second, layoutOf(x + 2, y + 2).first,
                     layoutOf(x + 2, y + 2).second};
  EXPECT_EQ(lines[0], "SELECTOBJECT RANGE " + h(around.left) + " " + v(around.top) + " " + h(around.right) + " " +
                          v(around.bottom) + " FRONTMOST REPLACE");
  EXPECT_EQ(selected(), std::vector<Object *>{made[0]});
  EXPECT_EQ(window->dragcallback, nullptr) << "a release without movement ends the drag with no command";
  EXPECT_EQ(window->mousemode, TOOL_OBJECT);
}

// One row of the click table. The field drag is the callback expected straight after the press,
// with nullptr for a press that starts no drag, and toolmode is the tool the window holds when the
// press arrives.
struct ClickCase {
  const char *name;
  uint16_t qualifiers;
  int32_t toolmode;
  const char *words;  // in the line recorded, or NULL for none
  DWindowDragFunc drag;
};

TEST_F(ObjectTool, QualifiersChooseWhatAClickDoes) {
  const auto made = boxes({"1 1 3 3", "2 2 4 4"});
  // Where the right edge of the first meets the top edge of the second.
  const auto [x, y] = pixelOf(3 * kInch, 2 * kInch);
  // The point lies on the outlines of both boxes, so each row could pick either one. The two alt
  // rows expect no words, since a press with alt starts a drag and issues nothing until it is
  // released.
  const ClickCase cases[] = {
      {"shift toggles and starts no move", QUAL_SHIFT, TOOL_OBJECT, "FRONTMOST TOGGLE", nullptr},
      {"control picks the backmost", QUAL_CONTROL, TOOL_OBJECT, "BACKMOST REPLACE", Rdrag_objectoutline},
      {"alt drags a rectangle", QUAL_OPTION, TOOL_OBJECT, nullptr, Rdrag_objectselect},
      {"alt in lasso mode drags a lasso", QUAL_OPTION, TOOL_LASSO, nullptr, Rdrag_objectlasso},
  };
  for (const ClickCase &c : cases) {
    // The row before leaves its pick selected, so every row starts by clearing it. This runs
    // before the recording starts and so stays out of the lines counted.
    ASSERT_EQ(run("SelectObject NONE"), 1);
    // The two fields move together throughout these tests: toolmode is the tool chosen, mousemode
    // what the mouse is doing now. A drag changes mousemode alone, and its end copies the tool's
    // value back.
    window->toolmode = window->mousemode = c.toolmode;
    startRecording();
    press(x, y, c.qualifiers);
    EXPECT_EQ(window->dragcallback, c.drag) << c.name;
    // The abort has to come before the release. A rectangle or lasso released where it began still
    // issues a SELECTOBJECT line, which would break the rows that expect none.
    send(WINMSG_DRAGABORT, x, y);
    release(x, y, c.qualifiers);
    const auto lines = recordedLines();
    if (!c.words) {
      EXPECT_TRUE(lines.empty()) << c.name << ": " << joined(lines);
      continue;
    }
    ASSERT_EQ(lines.size(), 1u) << c.name << ": " << joined(lines);
    EXPECT_NE(lines[0].find(c.words), std::string::npos) << c.name << ": " << lines[0];
  }
  // The last row left the window in lasso mode, and the clicks that follow need the object tool.
  window->toolmode = window->mousemode = TOOL_OBJECT;
  ASSERT_EQ(run("SelectObject NONE"), 1);
  press(x, y, QUAL_CONTROL);
  release(x, y, QUAL_CONTROL);
  EXPECT_EQ(selected(), std::vector<Object *>{made[0]}) << "control picks the box behind";
  // The point is the selected box's right-middle handle, which a click
  // would take for a resize: the pick starts from no selection.
  ASSERT_EQ(run("SelectObject NONE"), 1);
  press(x, y);
  release(x, y);
  EXPECT_EQ(selected(), std::vector<Object *>{made[1]}) << "a plain click picks the box in front";
}

// A handle of one of several selected objects starts the resize of them
// all; a single selected object is offered the click for its own resize
// first, and the drag is its.
TEST_F(ObjectTool, HandlesOfOneObjectAreItsOwnAndOfSeveralResizeThemTogether) {
  // The log kind writes down each event it is sent and returns what log.answers holds for that
  // event, so the test can see which object was asked what and steer the tool by the replies.
  startWithLog();
  openWindow();
  Object *a = logged(page1, {kInch, kInch, 2 * kInch, 2 * kInch});
  Object *b = logged(page1, {3 * kInch, kInch, 4 * kInch, 2 * kInch});
  ASSERT_TRUE(a && b);
  log.answers[OBJEVENT_INRANGE] = 0;
  log.answers[OBJEVENT_POINTGRAB] = 9;
  log.answers[OBJEVENT_RESIZE] = 1;
  selectOnly({a});
  const auto [x, y] = pixelOf(kInch, kInch);
  // Resetting the count drops the events that selecting the object caused, leaving those of the
  // press alone.
  log.count = 0;
  press(x, y);
  // With one object selected the press reaches it as a resize event. The answer of 1 says it has
  // dealt with the click, so the tool neither asks for a grabbed point nor starts a drag of its
  // own.
  auto events = loggedEvents();
  EXPECT_NE(std::find(events.begin(), events.end(), uint32_t{OBJEVENT_RESIZE}), events.end());
  EXPECT_EQ(std::find(events.begin(), events.end(), uint32_t{OBJEVENT_POINTGRAB}), events.end());
  EXPECT_EQ(window->dragcallback, nullptr) << "the object ran its own resize";
  release(x, y);

  // The same pixel is pressed again, and only the size of the selection has changed. Now the
  // object is asked which point was grabbed and is not offered a resize, and the window takes the
  // drag for both objects.
  selectOnly({a, b});
  log.count = 0;
  press(x, y);
  events = loggedEvents();
  EXPECT_EQ(std::find(events.begin(), events.end(), uint32_t{OBJEVENT_RESIZE}), events.end());
  EXPECT_NE(std::find(events.begin(), events.end(), uint32_t{OBJEVENT_POINTGRAB}), events.end());
  EXPECT_EQ(window->dragcallback, Rresize_multiple);
  EXPECT_EQ(window->mousemode, 119);
  release(x, y);
  EXPECT_EQ(window->dragcallback, nullptr);
}

// The right button and the context-menu key open the object tool's context
// menu; the middle button takes the hand to drag the page.
TEST_F(ObjectTool, TheRightButtonOpensTheContextMenuAndTheMiddleOneTakesTheHand) {
  ASSERT_NE(gd->objectcontextmenu, nullptr);
  int32_t menus = 0;
  // The answerer stands in for the person at an opened menu. It gets the address of the counter as
  // its data and adds one for each menu, so the count tells how many were opened.
  driver::SetMenuAnswerer(
      [](host::Menu *, void *data) {
        ++*static_cast<int32_t *>(data);
        return -1;
      },
      &menus);
  // No object is drawn in this test, so the point is bare page and the menus do not depend on a
  // selection.
  const auto [x, y] = pixelOf(kInch / 2, kInch / 2);
  driver::PressButton(hostWindow, x, y, host::kButtonSecondary, 0);
  driver::RunUntilIdle();
  EXPECT_EQ(menus, 1) << "the right button";
  EXPECT_EQ(window->mousemode, TOOL_OBJECT) << "and no drag";
  driver::ReleaseButton(hostWindow, x, y, host::kButtonSecondary, 0);
  driver::PressContextMenuKey(hostWindow);
  driver::RunUntilIdle();
  EXPECT_EQ(menus, 2) << "the context-menu key";
  driver::PressButton(hostWindow, x, y, host::kButtonMiddle, 0);
  driver::RunUntilIdle();
  // The modes of a move and a group resize seen above, 105 and 119, are over 100 as well, while
  // the tool's own mode comes back at the release. The test asks only for that range, not for an
  // exact number.
  EXPECT_GE(window->mousemode, 100) << "the hand holds the page";
  driver::ReleaseButton(hostWindow, x, y, host::kButtonMiddle, 0);
  driver::RunUntilIdle();
  EXPECT_EQ(window->mousemode, TOOL_OBJECT);
  EXPECT_EQ(menus, 2);
  // The answerer holds the address of a local counter, so it must be taken off before the test
  // returns.
  driver::SetMenuAnswerer(nullptr, nullptr);
}

// The two angles are written into the object as they stand, in thousandths of a degree. The field
// pointer is the number asked for and expected the number that the turned object gives back.
struct PointerCase {
  int32_t angle1, angle2;
  uint16_t pointer, expected;
};

TEST_F(ObjectTool, TheResizePointerTurnsWithTheObject) {
  Object *box = drawBox("1 1 2 2");
  ASSERT_NE(box, nullptr);
  // A whole turn is 360000, so 40000 and -320000 are the same direction and must both turn pointer
  // 10 into 12. A quarter turn makes 11 of 10, and 170000, close to a half turn, leaves 11 as it
  // was. The pairs of unequal angles pin down objects whose two angles differ, one of them across
  // the zero direction.
  const PointerCase cases[] = {
      {40000, 40000, 10, 12},   {-320000, -320000, 10, 12},
      {0, 0, 10, 10},           {0, 0, 11, 11},
      {0, 0, 13, 13},           {0, 0, 12, 12},
      {90000, 90000, 10, 11},   {45000, 90000, 11, 13},
      {300000, 10000, 11, 11},  {-45000, -45000, 11, 12},
      {170000, 170000, 11, 11},
  };
  // One object serves for all rows, as the function reads nothing but what the row has just
  // written and the pointer passed in.
  for (const PointerCase &c : cases) {
    box->angle1 = c.angle1;
    box->angle2 = c.angle2;
    EXPECT_EQ(VLM_GetRotatedResizePointer(box, c.pointer), c.expected)
        << c.angle1 << " " << c.angle2 << " pointer " << c.pointer;
  }
}

// ------------------------------------------------------------ drags

TEST_F(ObjectTool, AMoveEndsInOneMoveAndAltDuplicates) {
  Object *box = drawBox("1 1 2 2");
  ASSERT_NE(box, nullptr);
  const auto [x, y] = middleOf(box);
  const CBBox before = box->coordbox;
  // Nothing is selected, so the press has to select the box before it can move it. That gives two
  // lines: the selection first, the move second.
  selectOnly({});
  startRecording();
  // The offset of the one MOVE is the distance from the press to the release, 40 and 30 pixels.
  // Adding up the positions on the way would give 60 and 40 instead.
  dragThrough({{x, y}, {x + 20, y + 10}, {x + 40, y + 30}});
  auto lines = recordedLines();
  ASSERT_EQ(lines.size(), 2u) << joined(lines);
  EXPECT_EQ(lines[1], "MOVE OFFSET " + h(across(40)) + " " + v(down(30)) + " NOSNAP");
  EXPECT_NE(box->coordbox.left, before.left);
  EXPECT_EQ(window->dragcallback, nullptr);

  // The box has moved, so its middle is looked up again. It is still selected, which is why this
  // press records no selection and the duplicate is the only line.
  const auto [x2, y2] = middleOf(box);
  const size_t count = TV_CountNodes(get_obhlisthandle(page1));
  startRecording();
  press(x2, y2);
  moveTo(x2 + 30, y2);
  // Alt is held at the release alone, since at the press it would start a rectangle. It is the
  // qualifiers of the release that turn the move into a duplicate.
  release(x2 + 30, y2, QUAL_OPTION);
  lines = recordedLines();
  ASSERT_EQ(lines.size(), 1u) << joined(lines);
  EXPECT_EQ(lines[0], "DUPLICATE OFFSET " + h(across(30)) + " " + v(0) + " NOSNAP");
  EXPECT_EQ(TV_CountNodes(get_obhlisthandle(page1)), count + 1);
}

// One row of the move table: dx and dy are the pointer's way from the press in pixels, movedX and
// movedY the way the object is expected to go after shift has had its say.
struct MoveCase {
  int32_t dx, dy;
  uint16_t qualifiers;
  int32_t movedX, movedY;  // pixels; both 0: no command
};

TEST_F(ObjectTool, ShiftConstrainsAMoveAndSmallMovesAreNone) {
  Object *box = drawBox("1 1 2 2");
  ASSERT_NE(box, nullptr);
  // Shift leaves a move horizontal, vertical or diagonal. For 10, 3 the small part is dropped and
  // 10, 0 remains; for 10, 7 the move becomes a diagonal of the larger distance, 10, 10, and each
  // axis keeps its own sign, so -10, 7 gives -10, 10. The last two rows stay within two pixels on
  // both axes and count as no move.
  const MoveCase cases[] = {
      {10, 3, QUAL_SHIFT, 10, 0},
      {10, 7, QUAL_SHIFT, 10, 10},
      {3, -10, QUAL_SHIFT, 0, -10},
      {-10, 7, QUAL_SHIFT, -10, 10},
      {2, 2, 0, 0, 0},
      {-2, 1, 0, 0, 0},
  };
  for (const MoveCase &c : cases) {
    // Selecting the box beforehand keeps a SELECTOBJECT line out of the recording, so a move gives
    // exactly one line. The middle is looked up in every row because the box stays where the last
    // row put it.
    selectOnly({box});
    const auto [x, y] = middleOf(box);
    startRecording();
    press(x, y);
    moveTo(x + c.dx, y + c.dy, c.qualifiers);
    release(x + c.dx, y + c.dy, c.qualifiers);
    const auto lines = recordedLines();
    const std::string name = std::to_string(c.dx) + ", " + std::to_string(c.dy);
    if (!c.movedX && !c.movedY) {
      EXPECT_TRUE(lines.empty()) << name << ": " << joined(lines);
      continue;
    }
    ASSERT_EQ(lines.size(), 1u) << name << ": " << joined(lines);
    EXPECT_EQ(lines[0], "MOVE OFFSET " + h(across(c.movedX)) + " " + v(down(c.movedY)) + " NOSNAP") << name;
  }
}

TEST_F(ObjectTool, AnAbortOrASecondPressEndsEveryDragWithoutACommand) {
  Object *box = drawBox("1 1 2 2");
  ASSERT_NE(box, nullptr);
  const auto [x, y] = middleOf(box);
  // Each of the three drags is ended in two ways, by the abort message and by a second button
  // press. The field ending is the message sent while the drag is under way.
  const struct {
    const char *name;
    uint16_t qualifiers;
    int32_t toolmode;
    uint16_t ending;
  } cases[] = {
      {"move, abort", 0, TOOL_OBJECT, WINMSG_DRAGABORT},
      {"move, second press", 0, TOOL_OBJECT, WINMSG_BUTTONDOWN},
      {"rectangle, abort", QUAL_OPTION, TOOL_OBJECT, WINMSG_DRAGABORT},
      {"rectangle, second press", QUAL_OPTION, TOOL_OBJECT, WINMSG_BUTTONDOWN},
      {"lasso, abort", QUAL_OPTION, TOOL_LASSO, WINMSG_DRAGABORT},
      {"lasso, second press", QUAL_OPTION, TOOL_LASSO, WINMSG_BUTTONDOWN},
  };
  for (const auto &c : cases) {
    window->toolmode = window->mousemode = c.toolmode;
    // The box is selected again for each row before the recording starts, so the move rows press
    // on a selected object and no selection line can be mistaken for a command of the drag.
    ASSERT_EQ(run("SelectObject OBJECTID " + idOf(box)), 1);
    startRecording();
    press(x, y, c.qualifiers);
    ASSERT_NE(window->dragcallback, nullptr) << c.name;
    moveTo(x + 30, y + 30, c.qualifiers);
    moveTo(x + 40, y + 35, c.qualifiers);
    // Besides the callback and the mode, the window attribute must drop too, or the window would
    // still count as dragging after the tool has finished.
    send(c.ending, x + 40, y + 35, c.qualifiers);
    EXPECT_EQ(window->dragcallback, nullptr) << c.name;
    EXPECT_EQ(window->mousemode, c.toolmode) << c.name;
    EXPECT_FALSE(TV_GetWindowAttr(window->window, WINATTR_Dragging)) << c.name;
    // The button is still down when the drag ends, so its release arrives later. The lines are
    // read only after it, which proves that the late release does nothing either.
    release(x + 40, y + 35);
    EXPECT_TRUE(recordedLines().empty()) << c.name;
  }
}

TEST_F(ObjectTool, ARectangleSelectsEveryObjectInsideEvenWithNoSize) {
  const auto made = boxes({"1 1 2 2", "3 1 4 2", "1 3 2 4"});
  // The rectangle runs from half an inch to 4.5 inches across and 2.5 inches down. It holds the
  // two upper boxes, while the third begins 3 inches down and stays out, hence two selected. The
  // press is on bare page, which starts a rectangle without any qualifier.
  const auto [x0, y0] = pixelOf(kInch / 2, kInch / 2);
  const auto [x1, y1] = pixelOf(9 * kInch / 2, 5 * kInch / 2);
  startRecording();
  dragThrough({{x0, y0}, {x1, y1}});
  auto lines = recordedLines();
  ASSERT_EQ(lines.size(), 1u) << joined(lines);
  const auto a = layoutOf(x0, y0), b = layoutOf(x1, y1);
  EXPECT_EQ(lines[0], "SELECTOBJECT RANGE " + h(a.first) + " " + v(a.second) + " " + h(b.first) + " " + v(b.second) +
                          " EVERY REPLACE");
  EXPECT_EQ(selected().size(), 2u);

  // Released where it began, over nothing: the zero-size rectangle selects
  // nothing, and a release with control adds.
  const auto [ex, ey] = pixelOf(5 * kInch, 9 * kInch / 2);
  startRecording();
  // Alt at the press starts the rectangle and control at the release chooses ADD over REPLACE, so
  // the qualifiers are read anew at the end. Both corners of the range are the same point, and the
  // two objects selected before must remain.
  press(ex, ey, QUAL_OPTION);
  release(ex, ey, QUAL_CONTROL);
  lines = recordedLines();
  ASSERT_EQ(lines.size(), 1u) << joined(lines);
  const auto e = layoutOf(ex, ey);
  EXPECT_EQ(lines[0], "SELECTOBJECT RANGE " + h(e.first) + " " + v(e.second) + " " + h(e.first) + " " + v(e.second) +
                          " EVERY ADD");
  EXPECT_EQ(selected().size(), 2u);
  (void)made;
}

TEST_F(ObjectTool, ALassoOfOnePointSelectsAtItAndALongerOneByItsPath) {
  boxes({"1 1 2 2", "3 1 4 2"});
  window->toolmode = window->mousemode = TOOL_LASSO;
  const auto [x0, y0] = pixelOf(kInch / 2, kInch / 2);
  startRecording();
  press(x0, y0);
  // The path begins with the first move and not with the press: the one point recorded is five
  // pixels right of and below the spot where the button went down.
  moveTo(x0 + 5, y0 + 5);
  release(x0 + 5, y0 + 5);
  auto lines = recordedLines();
  ASSERT_EQ(lines.size(), 1u) << joined(lines);
  const auto p = layoutOf(x0 + 5, y0 + 5);
  EXPECT_EQ(lines[0], "SELECTOBJECT EVERY REPLACE AT " + h(p.first) + " " + v(p.second));

  // Round the first box only.
  const std::vector<std::pair<int32_t, int32_t>> ring = {
      pixelOf(kInch / 2, kInch / 2), pixelOf(5 * kInch / 2, kInch / 2), pixelOf(5 * kInch / 2, 5 * kInch / 2),
      pixelOf(kInch / 2, 5 * kInch / 2), pixelOf(kInch / 2, kInch / 2)};
  startRecording();
  dragThrough(ring);
  lines = recordedLines();
  ASSERT_EQ(lines.size(), 1u) << joined(lines);
  std::string expected = "SELECTOBJECT EVERY REPLACE LASSO";
  // The loop starts at 1 because ring[0] is the press, which adds no point. Of the four that
  // remain, the first is written as MOVETO and the other three as LINETO.
  for (size_t i = 1; i < ring.size(); ++i) {
    const auto q = layoutOf(ring[i].first, ring[i].second);
    expected += std::string(i == 1 ? " MOVETO " : " LINETO ") + h(q.first) + " " + v(q.second);
  }
  EXPECT_EQ(lines[0], expected);
  ASSERT_EQ(selected().size(), 1u);
}

// A lasso of thousands of points is read whole and issues one command.
TEST_F(ObjectTool, ALassoOfThousandsOfPointsIsOneCommand) {
  window->toolmode = window->mousemode = TOOL_LASSO;
  const auto [x0, y0] = pixelOf(kInch / 2, kInch / 2);
  startRecording();
  press(x0, y0);
  // The pointer sweeps 200 pixels to the right, then drops three pixels and starts again at the
  // left. Every point differs from the one before, so none can be left out as a repeat.
  for (int32_t i = 1; i <= 3000; ++i) moveTo(x0 + i % 200, y0 + (i / 200) * 3);
  release(x0, y0);
  const auto lines = recordedLines();
  ASSERT_EQ(lines.size(), 1u);
  // The 3000 moves give one MOVETO and 2999 LINETO words. The release back at the start adds no
  // point.
  size_t words = 0;
  for (size_t at = lines[0].find("LINETO"); at != std::string::npos; at = lines[0].find("LINETO", at + 1)) ++words;
  EXPECT_EQ(words, 2999u);
}

// A step of a lasso changes the pixels of its new segment alone, so only
// they are asked for again: at every step, over boxes and across the
// lasso's own earlier segments, the view shows what a redraw of the whole
// view, the lasso included, shows.
TEST_F(ObjectTool, EveryStepOfALassoShowsWhatARedrawShows) {
  boxes({"1 1 2 2", "3 1 4 2"});
  window->toolmode = window->mousemode = TOOL_LASSO;
  const auto [x0, y0] = pixelOf(kInch / 2, kInch / 2);
  const auto [x1, y1] = pixelOf(5 * kInch, 3 * kInch);
  press(x0, y0);
  // The steps jump back and forth across the view, so later segments cross the boxes as well as
  // the segments drawn earlier.
  const std::pair<int32_t, int32_t> steps[] = {{x1, y0},      {x0 + 9, y1},      {x1, y1 - 5},
                                               {x0, y0 + 30}, {x1 - 3, y0 + 31}, {x0 + 40, y1 + 2}};
  for (const auto &[x, y] : steps) {
    moveTo(x, y);
    // The picture must be taken before redrawn() is called. The redraw repaints the whole view and
    // would hide a pixel that the step had failed to update.
    const std::vector<uint32_t> now = shown();
    EXPECT_EQ(differing(now, redrawn()), 0u) << "after the step to " << x << ", " << y;
  }
  release(x0 + 40, y1 + 2);
  EXPECT_EQ(differing(shown(), redrawn()), 0u) << "the release takes the lasso away";
}

// ------------------------------------------------------------ resize

// The log kind answers its handle with the anchor and the old point it is
// told to.
struct Grab {
  CBBox answer;
};

// Runs for the events the log kind gets and acts on the question for the grabbed point alone. The
// tag's data is the address of the asker's box, which is filled in place; without such a tag
// nothing is written.
void answerGrab(uint32_t event, const TagItem *tags, void *data) {
  if (event != OBJEVENT_POINTGRAB) return;
  if (const TagItem *box = TV_FindTagItem(OBJTAG_Box, tags))
    *reinterpret_cast<CBBox *>(box->ti_Data) = static_cast<Grab *>(data)->answer;
}

// One row of the resize table. The field constrained is either OBFLAG_CONSTRAINED or 0, ready to
// be put into an object's flags, and proportional tells whether the new point should be bound to
// the old proportions.
struct ResizeCase {
  const char *name;
  CBBox answer;  // anchor, old point
  uint32_t constrained;
  uint16_t qualifiers;
  bool proportional;
};

TEST_F(ObjectTool, ACornerOfAConstrainedSelectionKeepsItsProportions) {
  startWithLog();
  openWindow();
  Object *a = logged(page1, {kInch, kInch, 2 * kInch, 2 * kInch});
  Object *b = logged(page1, {3 * kInch, kInch, 4 * kInch, 3 * kInch});
  ASSERT_TRUE(a && b);
  // All answers are cleared first, so that only the grab question gets a reply other than 0 and no
  // object takes the click for itself.
  for (uintptr_t &answer : log.answers) answer = 0;
  log.answers[OBJEVENT_POINTGRAB] = 9;
  Grab grab{};
  log.hook = answerGrab;
  log.hookdata = &grab;
  // Shift turns the rule round: a constrained selection is resized freely with it and a free one
  // in proportion. In the last row the anchor and the old point share one height, so there is no
  // vertical proportion to work from.
  const ResizeCase cases[] = {
      {"constrained", {2 * kInch, 2 * kInch, kInch, kInch}, OBFLAG_CONSTRAINED, 0, true},
      {"constrained with shift", {2 * kInch, 2 * kInch, kInch, kInch}, OBFLAG_CONSTRAINED, QUAL_SHIFT, false},
      {"free with shift", {2 * kInch, 2 * kInch, kInch, kInch}, 0, QUAL_SHIFT, true},
      {"anchor on the handle's line", {kInch + kInch / 100, kInch, kInch, kInch}, OBFLAG_CONSTRAINED, 0, true},
  };
  for (const ResizeCase &c : cases) {
    grab.answer = c.answer;
    // The bit is cleared before the row's value goes in, so a row with 0 really frees the object
    // after a constrained one. Only b is changed, which shows that its flag counts even though the
    // handle pressed is at the corner of a.
    b->flags = (b->flags & ~OBFLAG_CONSTRAINED) | c.constrained;
    selectOnly({a, b});
    const auto [x, y] = pixelOf(kInch, kInch);
    startRecording();
    press(x, y);
    ASSERT_EQ(window->dragcallback, Rresize_multiple) << c.name;
    moveTo(x - 10, y - 30, c.qualifiers);
    release(x - 10, y - 30, c.qualifiers);
    const auto lines = recordedLines();
    ASSERT_EQ(lines.size(), 1u) << c.name << ": " << joined(lines);
    // Without the constraint the new point is simply the point of the release, turned into layout
    // units.
    const auto at = layoutOf(x - 10, y - 30);
    COORD expectX = at.first, expectY = at.second;
    // The axis that is farther from the anchor leads and the other follows in the old proportion.
    // With the anchor at 2 inches and the old point at 1 inch on both axes, moving 30 pixels up
    // and 10 left makes the vertical lead, so the new left lies as far beyond 1 inch as the new
    // top does. Where the leading axis has no old extent, the other keeps its old value, which
    // avoids a division by zero. Products are taken in 64 bits before they go back to COORD.
    if (c.proportional) {
      const COORD ax = c.answer.left, ay = c.answer.top, ox = c.answer.right, oy = c.answer.bottom;
      if (std::llabs(int64_t{expectX} - ax) < std::llabs(int64_t{expectY} - ay))
        expectX = oy == ay ? ox : static_cast<COORD>(ax + (int64_t{ox} - ax) * (int64_t{expectY} - ay) / (oy - ay));
      else
        expectY = ox == ax ? oy : static_cast<COORD>(ay + (int64_t{oy} - ay) * (int64_t{expectX} - ax) / (ox - ax));
    }
    EXPECT_EQ(lines[0], "SCALEOBJECT ABOUT " + h(c.answer.left) + " " + v(c.answer.top) + " OLDPOINT " +
                            h(c.answer.right) + " " + v(c.answer.bottom) + " NEWPOINT " + h(expectX) + " " + v(expectY))
        << c.name;
  }
  // The hook's data is a local of this test, and the rows that needed its answers are done.
  log.hook = nullptr;

  // A press and release on the handle without movement: no command.
  selectOnly({a, b});
  const auto [x, y] = pixelOf(kInch, kInch);
  startRecording();
  press(x, y);
  release(x, y);
  EXPECT_TRUE(recordedLines().empty());
}

// ------------------------------------------------------------ feedback

// Feedback drawn out of a refresh asks for one, which draws it over the
// page.
TEST_F(ObjectTool, EveryDragShowsItsFeedback) {
  boxes({"1 1 2 2", "3 1 4 2"});
  ASSERT_EQ(run("SelectObject ALL"), 1);
  const auto pixels = [&] { return shown(); };
  const auto [x0, y0] = pixelOf(kInch / 2, kInch / 2);
  const auto [x1, y1] = pixelOf(5 * kInch, 3 * kInch);
  const struct {
    const char *name;
    int32_t toolmode;
    uint16_t qualifiers;
  } cases[] = {
      {"rectangle", TOOL_OBJECT, QUAL_OPTION},
      {"lasso", TOOL_LASSO, QUAL_OPTION},
      {"move box", TOOL_OBJECT, 0},
  };
  for (const auto &c : cases) {
    window->toolmode = window->mousemode = c.toolmode;
    // The whole window is painted afresh before the picture for comparison is taken, so remains of
    // the row before cannot pass for feedback.
    VLM_DamageDWindow(window);
    const std::vector<uint32_t> before = pixels();
    // The rectangle and the lasso begin on bare page near the corner, while a move has to begin on
    // a selected object.
    const auto [px, py] = c.qualifiers ? std::pair{x0, y0} : middleOf(selected().front());
    press(px, py, c.qualifiers);
    moveTo(x1, y1, c.qualifiers);
    moveTo(x1 + 7, y1 + 3, c.qualifiers);
    // This makes sure that the drag is really under way, so that a missing picture in the next
    // check is the fault of the drawing and not of a drag that never began.
    ASSERT_EQ(window->dragstate, 2) << c.name;
    EXPECT_NE(pixels(), before) << c.name << ": the feedback shows";
    send(WINMSG_DRAGABORT, x1, y1);
    EXPECT_EQ(window->dragcallback, nullptr) << c.name;
    release(x1, y1);
    // The next row may take the first selected object, so the selection must not be empty when it
    // begins.
    ASSERT_EQ(run("SelectObject ALL"), 1);
  }
}

// The job a person does with the object tool, from a page of three boxes
// to Undo and Redo, through the menu bar; afterwards the window shows what
// a redraw shows.
TEST_F(ObjectTool, TheWholeJobUndoneAndRedone) {
  // A short delay lets the job reach the outlines of a move after two ticks.
  gd->dragdelay = 2;
  Job job{*this};
  const std::vector<std::string> ids = objecttool_job::openPage(job, document);
  VLM_DamageDWindow(window);
  driver::RunUntilIdle();
  // The last argument is the qualifier of this tool's job, alt, which starts a rectangle and turns
  // a move into a duplicate.
  objecttool_job::runJob(job, window, ids, QUAL_OPTION);
  EXPECT_EQ(differing(shown(), redrawn()), 0u);
}

// One row of the trace table. The fields onHandle and qualifiers decide where the press lands, and
// ticks decides whether the feedback is a plain box or the objects' outlines.
struct TraceCase {
  const char *name;
  int32_t toolmode;
  uint16_t qualifiers;
  bool onHandle;     // pressed on a corner handle of the first box
  uint16_t ticks;    // held this many ticks before moving
  bool pathOfMoves;  // the feedback is the path of every move (the lasso)
};

// Feedback comes and goes without a trace: a drag moved on shows only
// where it is now, an abort gives back the pixels it began on, and a
// release shows what a redraw of the whole view shows.
TEST_F(ObjectTool, TheFeedbackOfEveryDragLeavesNoTrace) {
  const auto made = boxes({"1 1 2 2", "3 1 4 2"});
  // With a delay of 2, the rows that hold for two ticks run the countdown out and get outlines;
  // the rows with no ticks keep the box.
  gd->dragdelay = 2;
  // This point is left of and below both boxes, so the rectangle and the lasso start on bare page
  // and, going right and down from there, meet no object.
  const auto [ox, oy] = pixelOf(kInch / 2, 3 * kInch);
  const auto [hx, hy] = pixelOf(kInch, kInch);
  const TraceCase cases[] = {
      {"rectangle", TOOL_OBJECT, QUAL_OPTION, false, 0, false}, {"lasso", TOOL_LASSO, QUAL_OPTION, false, 0, true},
      {"move, box", TOOL_OBJECT, 0, false, 0, false},           {"move, outlines", TOOL_OBJECT, 0, false, 2, false},
      {"resize, box", TOOL_OBJECT, 0, true, 0, false},          {"resize, outlines", TOOL_OBJECT, 0, true, 2, false},
  };
  for (const TraceCase &c : cases) {
    window->toolmode = window->mousemode = c.toolmode;
    ASSERT_EQ(run("SelectObject ALL"), 1);
    // The picture after a full redraw is the measure for the row. The check that follows makes
    // sure it is stable, or later differences would prove nothing.
    const std::vector<uint32_t> before = redrawn();
    ASSERT_EQ(differing(shown(), before), 0u) << c.name << ": nothing changes without a redraw";
    const auto [sx, sy] = c.onHandle ? std::pair{hx, hy} : c.qualifiers ? std::pair{ox, oy} : middleOf(made[0]);
    // The start of a drag is shared by the three rounds of each row: one that is aborted, one that
    // goes straight to the second point, and one that is released.
    const auto begin = [&] {
      press(sx, sy, c.qualifiers);
      for (uint16_t i = 0; i < c.ticks; ++i) send(WINMSG_TICK, sx, sy);
    };
    begin();
    ASSERT_NE(window->dragcallback, nullptr) << c.name;
    if (c.onHandle) {
      ASSERT_EQ(window->dragcallback, Rresize_multiple) << c.name;
    }
    // Two moves in different directions: the second must take away what the first one drew at 90,
    // 40 before it shows itself at 40, 70.
    moveTo(sx + 90, sy + 40, c.qualifiers);
    moveTo(sx + 40, sy + 70, c.qualifiers);
    const std::vector<uint32_t> through = shown();
    EXPECT_GT(differing(through, before), 20u) << c.name << ": the feedback shows";
    send(WINMSG_DRAGABORT, sx + 40, sy + 70);
    release(sx + 40, sy + 70);
    EXPECT_EQ(differing(shown(), before), 0u) << c.name << ": an abort leaves the pixels as they were";

    // Going straight to 40, 70 must give the same pixels as going there by way of 90, 40. A lasso
    // cannot pass this, since its picture keeps the whole path.
    if (!c.pathOfMoves) {
      begin();
      moveTo(sx + 40, sy + 70, c.qualifiers);
      EXPECT_EQ(differing(shown(), through), 0u) << c.name << ": nothing of the first move stays";
      send(WINMSG_DRAGABORT, sx + 40, sy + 70);
      release(sx + 40, sy + 70);
    }

    begin();
    moveTo(sx + 90, sy + 40, c.qualifiers);
    release(sx + 90, sy + 40, c.qualifiers);
    EXPECT_EQ(window->dragcallback, nullptr) << c.name;
    const std::vector<uint32_t> released = shown();
    EXPECT_EQ(differing(released, redrawn()), 0u) << c.name << ": the release shows what a redraw shows";
    // Moves and resizes change the boxes. The rectangle and the lasso catch nothing here, so they
    // empty the selection and the handles disappear.
    EXPECT_GT(differing(released, before), 0u) << c.name << ": the release changed something";
    // Only the moves and resizes have changed the page, and Undo puts the boxes back so that the
    // next row finds its start points. The selection is renewed at the top of the loop.
    if (!c.qualifiers) {
      ASSERT_EQ(run("Undo"), 1) << c.name;
    }
  }
}

// The outlines of small ellipses run through segments that end on the
// pixel they start on. Drawn as a move's feedback in every draw cycle, they
// must not damage the window again, or it never settles; and what the
// step shows is what a redraw of the whole view shows.
TEST_F(ObjectTool, AMoveOfSmallEllipsesSettlesAndShowsWhatARedrawShows) {
  const auto made = boxes({"1 1 2 2"});
  // The ellipses are drawn from commands, each only a few hundredths or tenths of an inch in size,
  // down to 0.02 by 0.02.
  for (const char *ellipse : {"3 1 0.05 0.04", "3.5 1.5 0.1 0.03", "4 2 0.02 0.02", "2.5 3 0.3 0.2"})
    ASSERT_EQ(run(std::string("DrawEllipse ") + ellipse), 1) << ellipse;
  ASSERT_EQ(run("SelectObject ALL"), 1);
  gd->dragdelay = 2;
  const auto [x, y] = middleOf(made[0]);
  press(x, y);
  // Holding the button for the full delay makes the feedback the objects' outlines; a move begun
  // sooner would show a box and never draw the ellipses.
  for (uint16_t i = 0; i < gd->dragdelay; ++i) send(WINMSG_TICK, x, y);
  // A few passes take the move and draw; one that never ends keeps finding
  // damage.
  const auto settles = [] {
    int32_t passes = 0;
    while (passes < 20 && host::Iterate(0)) ++passes;
    return passes < 20;
  };
  for (const auto &[dx, dy] : {std::pair{30, 20}, {50, 35}}) {
    // The mouse is moved through the driver directly, so that the passes which follow are counted
    // here.
    driver::MoveMouse(hostWindow, x + dx, y + dy, 0);
    ASSERT_TRUE(settles()) << "the window never settles";
  }
  ASSERT_EQ(window->dragstate, 2);
  const std::vector<uint32_t> step = shown();
  EXPECT_EQ(differing(step, redrawn()), 0u);
  send(WINMSG_DRAGABORT, x + 50, y + 35);
  release(x + 50, y + 35);
}

// Selection changes made by scripts show on the window at once: handles
// come and go without a redraw of the whole view.
TEST_F(ObjectTool, SelectionsMadeByScriptsShowTheirHandles) {
  boxes({"1 1 2 2", "3 1 4 2"});
  ASSERT_EQ(run("SelectObject NONE"), 1);
  // The picture without handles comes from a full redraw, while the one with handles is only what
  // the window shows after the command. The difference between them must therefore come from the
  // selection's own drawing.
  const std::vector<uint32_t> none = redrawn();
  ASSERT_EQ(run("SelectObject ALL"), 1);
  const std::vector<uint32_t> all = shown();
  EXPECT_GT(differing(all, none), 30u) << "the handles show";
  EXPECT_EQ(differing(all, redrawn()), 0u) << "as a redraw shows them";
  // Here only the host window is damaged, as when another window moves away, and the handles must
  // be part of what is painted back.
  TV_DamageWindow(window->window, 0, 0, static_cast<int16_t>(window->viewwidth),
                  static_cast<int16_t>(window->viewheight));
  EXPECT_EQ(differing(shown(), all), 0u) << "and as the window shows them again when uncovered";
  ASSERT_EQ(run("SelectObject NONE"), 1);
  EXPECT_EQ(differing(shown(), none), 0u) << "and go";
  // Nothing is selected at this moment, so changing the tool leaves the picture as it was.
  // Selecting everything must then leave it so.
  window->toolmode = window->mousemode = TOOL_TEXT;
  ASSERT_EQ(run("SelectObject ALL"), 1);
  EXPECT_EQ(differing(shown(), none), 0u) << "the text tool shows no handles";
  window->toolmode = window->mousemode = TOOL_OBJECT;
}

// Handles that overlap, taken off and put back one object at a time or
// for the whole selection at once (a move, its undo and redo), leave the
// window showing what a redraw of the whole view shows.
TEST_F(ObjectTool, OverlappingHandlesComeAndGoAsARedrawShowsThem) {
  // Two boxes a few pixels across, their handles over each other's, and
  // two apart.
  const auto made = boxes({"1 1 1.03 1.03", "1.02 1.01 1.05 1.04", "2 2 3 3", "4 1 4.5 3"});
  ASSERT_EQ(run("SelectObject ALL"), 1);
  const std::vector<uint32_t> all = redrawn();
  // One object leaves the selection by a direct call. Erasing its handles must not take pieces out
  // of the handles of the box it overlaps, which is still selected.
  ASSERT_EQ(VLM_RemoveObjectFromSelection(made[1]), 1);
  EXPECT_EQ(differing(shown(), redrawn()), 0u) << "one of the overlapping boxes left the selection";
  ASSERT_TRUE(VLM_AddObjectToSelection(made[1]));
  EXPECT_EQ(differing(shown(), all), 0u) << "and came back";

  const auto [x, y] = middleOf(made[2]);
  // The press is on one of four selected boxes, so the drag moves them all and their handles go
  // and return together.
  dragThrough({{x, y}, {x + 30, y + 12}, {x + 40, y + 20}});
  ASSERT_EQ(window->dragcallback, nullptr);
  // If the box had stayed in place, the comparisons after it would hold without testing anything.
  ASSERT_NE(made[2]->coordbox.left, 2 * kInch) << "moved";
  const std::vector<uint32_t> moved = shown();
  EXPECT_EQ(differing(moved, redrawn()), 0u) << "moved";
  ASSERT_EQ(run("Undo"), 1);
  // Each state is compared twice: with the picture taken when the page was last in that state, and
  // with a fresh redraw. The shown pixels are kept first, because the redraw would cover up
  // leftovers.
  const std::vector<uint32_t> undone = shown();
  EXPECT_EQ(differing(undone, all), 0u) << "undone";
  EXPECT_EQ(differing(undone, redrawn()), 0u) << "undone";
  ASSERT_EQ(run("Redo"), 1);
  const std::vector<uint32_t> redone = shown();
  EXPECT_EQ(differing(redone, moved), 0u) << "redone";
  EXPECT_EQ(differing(redone, redrawn()), 0u) << "redone";
}

// The ants march two pixels a tick: after four ticks the dashes are where
// they began, and the pattern kept is always the one shown.
TEST_F(ObjectTool, TheAntsMarchTwoPixelsATick) {
  const auto [x0, y0] = pixelOf(kInch / 2, kInch / 2);
  press(x0, y0, QUAL_OPTION);
  moveTo(x0 + 100, y0 + 60, QUAL_OPTION);
  // Each pattern is the one before turned right by two bits: 0xF0F0 gives 0x3C3C, then 0x0F0F,
  // 0xC3C3 and 0xF0F0 again. The dashes repeat every eight pixels, so four ticks of two complete
  // the round and the phase is back at 0.
  const uint16_t expected[] = {0x3C3C, 0x0F0F, 0xC3C3, 0xF0F0};
  for (const uint16_t pattern : expected) {
    send(WINMSG_TICK, x0 + 100, y0 + 60);
    EXPECT_EQ(static_cast<uint16_t>(window->marqueepattern), pattern);
  }
  EXPECT_EQ(window->marqueephase, 0);
  send(WINMSG_DRAGABORT, x0, y0);
  release(x0, y0);
}

// DRAGDELAY ticks of a pressed move turn the box into the outlines; a move
// begun before keeps the box.
TEST_F(ObjectTool, TheDragDelayCountsTicksOnlyWhilePressed) {
  Object *box = drawBox("1 1 2 2");
  ASSERT_NE(box, nullptr);
  gd->dragdelay = 3;
  const auto [x, y] = middleOf(box);
  press(x, y);
  // While a move is pressed, the field that holds the ants' pattern during a rectangle holds the
  // ticks left of the drag delay. The reference follows it as the ticks come in.
  const int32_t &countdown = window->marqueepattern;
  EXPECT_EQ(countdown, 3);
  for (int i = 0; i < 3; ++i) send(WINMSG_TICK, x, y);
  EXPECT_EQ(countdown, 0);
  send(WINMSG_DRAGABORT, x, y);
  release(x, y);

  press(x, y);
  moveTo(x + 10, y + 10);
  // Five ticks are more than the delay of three, so a countdown still running would have reached
  // 0. It stays at 3, because the first movement stopped it.
  for (int i = 0; i < 5; ++i) send(WINMSG_TICK, x + 10, y + 10);
  EXPECT_EQ(countdown, 3) << "moving first keeps the box";
  send(WINMSG_DRAGABORT, x, y);
  release(x, y);
}

// ------------------------------------------------------------ keys

TEST_F(ObjectTool, TabSelectsTheNextObjectOnlyWhenThereIsASelection) {
  const auto made = boxes({"1 1 2 2", "3 1 4 2"});
  selectOnly({});
  startRecording();
  // The key goes through the host window as a person's would. With nothing selected there is no
  // object to go on from, and no command is issued.
  driver::PressKey(hostWindow, 0, host::kKeyTab, 0);
  driver::RunUntilIdle();
  EXPECT_TRUE(recordedLines().empty());

  selectOnly({made[0]});
  startRecording();
  driver::PressKey(hostWindow, 0, host::kKeyTab, 0);
  driver::RunUntilIdle();
  EXPECT_EQ(recordedLines(), std::vector<std::string>{"SELECTOBJECT ABOVE"});
  EXPECT_EQ(selected(), std::vector<Object *>{made[1]});

  window->proofmode = 1;
  startRecording();
  // The two handlers are called directly with messages made by hand, one for special keys and one
  // for characters, so the check covers the handlers themselves.
  WinMsg key{};
  key.type = WINMSG_SYSKEY;
  key.data = host::kKeyTab;
  Rsyskey_object(&key, nullptr);
  key.type = WINMSG_KEY;
  key.data = ' ';
  Rkey_object(&key, nullptr);
  EXPECT_TRUE(recordedLines().empty()) << "proof mode ignores keys";
  window->proofmode = 0;

  const uint32_t beeps = driver::BeepCount();
  // The window is closed for good, so the fixture's pointer is cleared and nothing can use it
  // afterwards. The command then finds no window to act on.
  VLM_TestCloseDWindow(window);
  window = nullptr;
  Rselect_objectabove();
  EXPECT_EQ(driver::BeepCount(), beeps + 1) << "without a window the key beeps";
}

// Rows match on the qualifiers masked with 7, exactly.
TEST_F(ObjectTool, KeysMatchTheirRowsExactly) {
  Object *box = drawBox("1 1 2 2");
  ASSERT_NE(box, nullptr);
  selectOnly({box});
  // With this setting on, the nudge lines would carry a SCALE word that depends on the zoom.
  gd->nudgescaleview = 0;
  // A null line means that no row matches. Shift with QUAL_COMMAND gives the same TAP as shift
  // alone, because the command bit falls outside the mask, while alt lies inside it and leaves the
  // right arrow without a row.
  const struct {
    uint32_t code;
    uint16_t qualifiers;
    const char *line;
  } cases[] = {
      {host::kKeyUp, 0, "NUDGE UP"},
      {host::kKeyLeft, QUAL_SHIFT, "NUDGE LEFT TAP"},
      {host::kKeyDown, QUAL_SHIFT | QUAL_COMMAND, "NUDGE DOWN TAP"},
      {host::kKeyRight, QUAL_OPTION, nullptr},
  };
  for (const auto &c : cases) {
    startRecording();
    WinMsg key{};
    key.type = WINMSG_SYSKEY;
    key.data = c.code;
    key.qualifiers = c.qualifiers;
    Rsyskey_object(&key, nullptr);
    const auto lines = recordedLines();
    if (!c.line) {
      EXPECT_TRUE(lines.empty()) << joined(lines);
      continue;
    }
    EXPECT_EQ(lines, std::vector<std::string>{c.line});
  }
  startRecording();
  // The space is a character and not a special key, so it takes the other path, through the
  // window, and clears the selection.
  driver::PressKey(hostWindow, ' ', 0, 0);
  driver::RunUntilIdle();
  EXPECT_EQ(recordedLines(), std::vector<std::string>{"SELECTOBJECT NONE"});
}

// ------------------------------------------------------------ Edit menu

TEST_F(ObjectTool, TheEditMenuActsOnObjectsOrText) {
  Object *box = drawBox("1 1 2 2");
  ASSERT_NE(box, nullptr);
  ASSERT_EQ(run("SelectObject NONE"), 1);
  // Each row picks one menu item, by its id, under one tool. A null line means the pick must
  // record nothing, and shift turns some items into others, such as undo into redo.
  const struct {
    const char *name;
    int32_t toolmode;
    bool select;
    uint16_t id, qualifiers;
    const char *line;
  } cases[] = {
      {"cut, nothing selected", TOOL_OBJECT, false, 210, 0, nullptr},
      {"copy, nothing selected", TOOL_OBJECT, false, 211, 0, nullptr},
      {"delete, nothing selected", TOOL_OBJECT, false, 213, 0, "DELETEOBJECT"},
      {"copy", TOOL_OBJECT, true, 211, 0, "COPYOBJECT"},
      {"cut with the text tool and no range", TOOL_TEXT, true, 210, 0, nullptr},
      {"paste as is", TOOL_OBJECT, false, 212, QUAL_SHIFT, "PASTEOBJECT ASIS"},
      {"paste as is, text", TOOL_TEXT, false, 212, QUAL_SHIFT, "PASTETEXT NOFORMATTING"},
      {"paste, text", TOOL_TEXT, false, 212, 0, "PASTETEXT"},
      {"select all, text", TOOL_TEXT, false, 214, 0, "SELECTTEXT ALL"},
      {"shift select all deselects", TOOL_OBJECT, true, 214, QUAL_SHIFT, "SELECTOBJECT NONE"},
      {"shift undo redoes", TOOL_OBJECT, false, 201, QUAL_SHIFT, "REDO"},
      {"undo", TOOL_OBJECT, false, 201, 0, "UNDO"},
      {"magnify: undo", 5, false, 201, 0, "UNDO"},
      {"magnify: redo", 5, false, 202, 0, "REDO"},
      {"magnify: delete", 5, true, 213, 0, nullptr},
      {"magnify: select all", 5, false, 214, 0, nullptr},
      {"magnify: paste", 5, false, 212, 0, nullptr},
  };
  for (const auto &c : cases) {
    // The selection is made under the object tool and the row's tool set only afterwards, so every
    // row is prepared in the same way. All this comes before the recording starts.
    window->toolmode = window->mousemode = TOOL_OBJECT;
    ASSERT_EQ(run(c.select ? "SelectObject OBJECTID " + idOf(box) : std::string("SelectObject NONE")), 1);
    window->toolmode = window->mousemode = c.toolmode;
    startRecording();
    menupick(c.id, c.qualifiers);
    const auto lines = recordedLines();
    if (!c.line) {
      EXPECT_TRUE(lines.empty()) << c.name << ": " << joined(lines);
      continue;
    }
    // Only the first line is compared, so lines that may follow it do not matter here.
    ASSERT_FALSE(lines.empty()) << c.name;
    EXPECT_EQ(lines.front(), c.line) << c.name;
  }
}

// Information and Line and Fill follow what the mouse does, not the tool:
// on the objects with an object tool, never while a drag holds the mouse,
// and with the text tool on the text (whose items are not the objects').
// Information shows the one selected box's note; Line and Fill opens its
// dialog, which the user cancels.
int32_t countInformationAlert(int32_t, const char *, const char *, void *data) {
  ++*static_cast<int32_t *>(data);
  return 1;
}

TEST_F(ObjectTool, InformationAndLineAndFillWaitForADragToEnd) {
  constexpr uint16_t kLineFillDialog = 3067;
  const auto made = boxes({"1 1 2 2", "3 1 4 2"});
  selectOnly({made[0]});
  constexpr uint16_t kInformation = 240, kLineAndFill = 299;
  int32_t alerts = 0;
  RequesterUser user;
  TV_TestSetAlertAnswer(countInformationAlert, &alerts);
  TV_TestSetRequesterHook(answerRequester, &user);
  // Picks both items and returns how many alerts the first raised and how many Line and Fill
  // dialogs the second opened. The alert count is read before the second pick, so an alert from
  // that one would not be taken for Information.
  const auto asked = [&] {
    alerts = 0;
    user.opened.clear();
    menupick(kInformation, 0);
    const int32_t information = alerts;
    menupick(kLineAndFill, 0);
    const auto dialogs = static_cast<int32_t>(std::count(user.opened.begin(), user.opened.end(), kLineFillDialog));
    return std::pair{information, dialogs};
  };
  EXPECT_EQ(asked(), std::pair(1, 1)) << "with the object tool";
  const auto [hx, hy] = pixelOf(kInch, kInch);
  const auto [mx, my] = middleOf(made[0]);
  // Pressing the corner handle of the selected box starts a resize and pressing its middle starts
  // a move. Both items must stay silent from the press on, before there is any movement.
  const struct {
    const char *name;
    int32_t x, y;
  } drags[] = {{"resize", hx, hy}, {"move", mx, my}};
  for (const auto &d : drags) {
    press(d.x, d.y);
    ASSERT_NE(window->dragcallback, nullptr) << d.name;
    EXPECT_EQ(asked(), std::pair(0, 0)) << "while pressed for a " << d.name;
    moveTo(d.x + 30, d.y + 20);
    EXPECT_EQ(asked(), std::pair(0, 0)) << "during a " << d.name;
    send(WINMSG_DRAGABORT, d.x + 30, d.y + 20);
    release(d.x + 30, d.y + 20);
    EXPECT_EQ(asked(), std::pair(1, 1)) << "after a " << d.name;
  }
  window->toolmode = window->mousemode = TOOL_TEXT;
  EXPECT_EQ(asked(), std::pair(0, 0)) << "with the text tool";
  window->toolmode = window->mousemode = 5;
  EXPECT_EQ(asked(), std::pair(0, 0)) << "with the magnifier";
  window->toolmode = window->mousemode = TOOL_OBJECT;
  // The hooks hold the addresses of the locals user and alerts, so both come off before those go
  // out of scope.
  TV_TestSetRequesterHook(nullptr, nullptr);
  TV_TestSetAlertAnswer(nullptr, nullptr);
}

TEST_F(ObjectTool, PasteInTheCentreFollowsTheView) {
  gd->pasteincenter = 1;
  // The second pass runs after the view has moved by an inch across and half an inch down, so a
  // centre remembered from the first would give the wrong position.
  for (int pass = 0; pass < 2; ++pass) {
    const CBBox &seen = window->visible;
    // The two edges are added in 64 bits, so that their sum cannot overflow before it is halved.
    const COORD x = static_cast<COORD>((int64_t{seen.left} + seen.right) >> 1);
    const COORD y = static_cast<COORD>((int64_t{seen.top} + seen.bottom) >> 1);
    startRecording();
    menupick(212, 0);
    const auto lines = recordedLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "PASTEOBJECT AT " + h(x) + " " + v(y)) << "pass " << pass;
    VLM_MoveDisplay(window, window->visible.left + kInch, window->visible.top + kInch / 2);
  }
  // With the setting off, the paste names no position and the line ends in USER.
  gd->pasteincenter = 0;
  startRecording();
  menupick(212, 0);
  const auto lines = recordedLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "PASTEOBJECT USER");
}

TEST_F(ObjectTool, SendToEditorNamesTheEditorOfWhatIsSelected) {
  // The editors are mere names that can be told apart in the recorded line; which one appears
  // shows the choice made.
  TV_strncpy(gd->bitmapeditor, "bitmap-editor", GD_PATHSIZE);
  TV_strncpy(gd->drawingeditor, "drawing-editor", GD_PATHSIZE);
  TV_strncpy(gd->texteditor, "text-editor", GD_PATHSIZE);
  Object *box = drawBox("1 1 2 2");
  Object *picture = Mnew_picture(page1, 3 * kInch, kInch, 4 * kInch, 2 * kInch, nullptr);
  ASSERT_TRUE(box && picture);
  // Both boxes of the picture are set by hand to the place it was created at.
  picture->coordbox = picture->displaybox = {3 * kInch, kInch, 4 * kInch, 2 * kInch};
  const uint32_t beeps = driver::BeepCount();
  // The bitmap editor is chosen for a picture by itself; a box alone, or a box beside the picture,
  // goes to the drawing editor. A null line stands for a pick that is refused with one beep.
  const struct {
    const char *name;
    std::vector<Object *> objects;
    int32_t toolmode;
    const char *line;
  } cases[] = {
      {"one picture", {picture}, TOOL_OBJECT, "RX bitmap-editor"},
      {"a picture and a box", {picture, box}, TOOL_OBJECT, "RX drawing-editor"},
      {"one box", {box}, TOOL_OBJECT, "RX drawing-editor"},
      {"nothing", {}, TOOL_OBJECT, nullptr},
      {"text tool without a text selection", {}, TOOL_TEXT, nullptr},
      {"magnify", {box}, 5, nullptr},
  };
  uint32_t expectedBeeps = beeps;
  for (const auto &c : cases) {
    window->toolmode = window->mousemode = TOOL_OBJECT;
    VLM_ClearSelection(document);
    for (Object *object : c.objects) VLM_AddObjectToSelection(object);
    window->toolmode = window->mousemode = c.toolmode;
    startRecording();
    menupick(241, 0);
    const auto lines = recordedLines();
    if (!c.line) {
      EXPECT_TRUE(lines.empty()) << c.name << ": " << joined(lines);
      EXPECT_EQ(driver::BeepCount(), ++expectedBeeps) << c.name;
      continue;
    }
    ASSERT_FALSE(lines.empty()) << c.name;
    EXPECT_EQ(lines.front(), c.line) << c.name;
    // Running the recorded line may beep for its own reasons, so the count is taken up afresh and
    // the next refused row is measured from there.
    expectedBeeps = driver::BeepCount();
  }
  window->toolmode = window->mousemode = TOOL_OBJECT;
}

// ------------------------------------------------------------ Object menu

TEST_F(ObjectTool, ObjectMenuItemsAndArrowsIssueTheirLines) {
  Object *box = drawBox("1 1 2 2");
  ASSERT_NE(box, nullptr);
  selectOnly({box});
  // These settings make the expected lines: zoom 2000 is written as 200%, so it counts tenths of a
  // percent, and a rotate step of 15000 is written as 15 degrees, so it counts thousandths.
  gd->nudgescaleview = 1;
  gd->rotatestep = 15000;
  window->zoom = 2000;
  // The sign for degrees comes from the program's own strings, so the test holds whatever the text
  // is. A missing string counts as empty.
  const std::string degrees = TV_GetString(vlmApp, 101, 259) ? TV_GetString(vlmApp, 101, 259) : "";
  // An action is a plain function pointer, so that the key commands and the small lambdas that
  // pick a menu item can stand in one table.
  const struct {
    const char *name;
    void (*action)();
    std::string line;
  } cases[] = {
      {"up arrow at 200 %", Rnudge_up, "NUDGE UP SCALE 200%"},
      {"shift-left", Rtap_left, "NUDGE LEFT TAP SCALE 200%"},
      {"frame nudge", Rnudgeframe_down, "NUDGE DOWN FRAMEONLY"},
      {"content tap", Rtapcontent_right, "NUDGE RIGHT TAP CONTENTONLY"},
      {"point tap", Rtappoint_up, "NUDGEPOINT UP TAP"},
      {"control-right", Rrotate_cw, "ROTATE -15" + degrees},
      {"control-left", Rrotate_ccw, "ROTATE 15" + degrees},
      {"bring to front with shift", [] { menupick(5350, QUAL_SHIFT); }, "BRINGFORWARD"},
      {"send to back with shift", [] { menupick(5352, QUAL_SHIFT); }, "SENDBACKWARD"},
      {"duplicate with shift", [] { menupick(510, QUAL_SHIFT); }, "DUPLICATE NOOFFSET"},
      {"lock", [] { menupick(533, 0); }, "LOCK"},
      {"unlock", [] { menupick(534, 0); }, "UNLOCK"},
      {"make mask", [] { menupick(5410, 0); }, "MAKEMASK"},
  };
  for (const auto &c : cases) {
    startRecording();
    c.action();
    const auto lines = recordedLines();
    ASSERT_FALSE(lines.empty()) << c.name;
    EXPECT_EQ(lines.front(), c.line) << c.name;
    // An action may change what is selected, as a duplicate can, so the box is selected alone
    // again for the next row.
    selectOnly({box});
  }
  // With the text tool the arrows do nothing; without a window they beep.
  window->toolmode = window->mousemode = TOOL_TEXT;
  startRecording();
  Rnudge_up();
  EXPECT_TRUE(recordedLines().empty());
  window->toolmode = window->mousemode = TOOL_OBJECT;
  // Two commands are called without a window, one beep each, which makes the count rise by two.
  const uint32_t beeps = driver::BeepCount();
  VLM_TestCloseDWindow(window);
  window = nullptr;
  Rnudge_up();
  Rduplicate();
  EXPECT_EQ(driver::BeepCount(), beeps + 2);
}

TEST_F(ObjectTool, TheMaskOfUnpaintedObjectsIsTheNoMaskRecord) {
  // The objects are made bare, without the command that draws a box, so that no paint is attached
  // to them; the kind is then set by hand.
  Object *a = VLM_NewObject(page1, sizeof(Box), 1, nullptr);
  Object *b = VLM_NewObject(page1, sizeof(Box), 1, nullptr);
  ASSERT_TRUE(a && b);
  a->kind = b->kind = KIND_BOX;
  ASSERT_EQ(a->fsd, nullptr);
  EXPECT_EQ(VLM_GetMaskEdit(), nullptr) << "nothing selected";
  VLM_AddObjectToSelection(a);
  VLM_AddObjectToSelection(b);
  MaskEdit *mask = VLM_GetMaskEdit();
  ASSERT_NE(mask, nullptr);
  // The expected record is built by the program's own default function and compared field by
  // field, so the test follows a change of the defaults.
  MaskEdit none{};
  VLM_DefaultMaskEdit(&none);
  EXPECT_EQ(mask->kind, none.kind);
  EXPECT_EQ(mask->flags[0], none.flags[0]);
  EXPECT_EQ(mask->flags[1], none.flags[1]);
  EXPECT_EQ(mask->levels[0], none.levels[0]);
  EXPECT_EQ(mask->levels[1], none.levels[1]);
  EXPECT_EQ(mask->rampnamelength, none.rampnamelength);
  // The record returned is the caller's own and has to be freed here.
  TV_MFree(mask);
}

}  // namespace
