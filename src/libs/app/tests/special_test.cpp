// Drawings and fly-outs without a display: a drawing's size and area, its
// scroll bar's arrows, pages and wheel reported as control events; a
// fly-out's quick click, its pop-out held open on the virtual clock, the
// pick of another item, and its current item kept within the items.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "lists_fixture.h"

namespace host = talvenor::host;
namespace driver = talvenor::host::test;

namespace {

// These tests open window 201, drive its drawing (id 2) and fly-out (id 3) through attributes and
// simulated mouse input, and compare the answers of the attributes, the host's views and the
// recorded control events. Simulated input is followed by RunUntilIdle before its effect is
// checked, because the messages it causes are handled there. SpecialTest supplies the geometry
// shared by both groups; FlyoutTest builds press, hold and release gestures on it and looks for
// the pop-out as a separate window on the screen.
class SpecialTest : public ListsTest {
 protected:
  // The view the framework moved into the window after the control's own:
  // a drawing's scroll bar.
  static host::View *viewAfter(const CtrlHandle *control) {
    // The bar has no handle of its own here, so it is found by position: the view directly behind
    // the control's in the window's order. The result is null when the control's view is missing
    // or is the last one.
    const std::vector<host::View *> views = driver::WindowViews(windowOf(control));
    const auto own = std::ranges::find(views, viewOf(control));
    return own != views.end() && own + 1 != views.end() ? *(own + 1) : nullptr;
  }

  // Where the content of the control's window starts, in global pixels.
  static host::Rect globalFrame(const CtrlHandle *control) {
    // Three offsets add up to the view's global corner: the window's outer frame, the insets
    // around its content, and the view's place within that content. Width and height are those of
    // the view.
    const host::Bounds frame = host::WindowFrame(windowOf(control));
    const host::Insets insets = host::WindowInsets(windowOf(control));
    const host::Rect view = host::ViewFrame(viewOf(control));
    return {frame.left + insets.left + view.x, frame.top + insets.top + view.y, view.width, view.height};
  }
};

// ------------------------------------------------------------ drawings

TEST_F(SpecialTest, ADrawingWantsItsSizeAndTheBarAndDrawsInTheRest) {
  WindowHandle *window = opened(201);
  ASSERT_NE(window, nullptr);
  CtrlHandle *drawing = control(window, 2);
  ASSERT_NE(drawing, nullptr);
  // The 116 pixels are 100 for the drawing area plus 16 for the vertical bar; the bar adds nothing
  // to the height of 60.
  CTRL_CalculateMinSize(drawing);
  EXPECT_EQ(drawing->minwidth, 116);
  EXPECT_EQ(drawing->minheight, 60);
  // Writing the fields only records the new place; CTRL_Resize then lays out the area and the bar.
  // Of 200 pixels the bar takes 16, which leaves a view 184 wide and puts the bar at x = 194.
  drawing->x = 10, drawing->y = 10, drawing->width = 200, drawing->height = 80;
  CTRL_Resize(drawing);
  EXPECT_EQ(CTRL_GetControlAttr(drawing, CTRLATTR_ViewWidth), 184u);
  EXPECT_EQ(CTRL_GetControlAttr(drawing, CTRLATTR_ViewHeight), 80u);
  EXPECT_EQ(CTRL_GetControlAttr(drawing, CTRLATTR_Id), 0u) << "a drawing answers 0 for its id";
  EXPECT_EQ(getcontrol(static_cast<CtrlHandle *>(window->maintree), 2), drawing) << "and is found by it";
  auto *draw = reinterpret_cast<DrawHandle *>(CTRL_GetControlAttr(drawing, CTRLATTR_DrawHandle));
  ASSERT_NE(draw, nullptr);
  // The draw handle must agree with the view attributes: its width is the 184 without the bar, not
  // the control's 200.
  EXPECT_EQ(draw->window, window);
  EXPECT_EQ(draw->width, 184);
  host::View *bar = viewAfter(drawing);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(host::ViewFrame(bar).x, 10 + 184);
  EXPECT_EQ(host::ViewFrame(bar).width, 16);

  // A drawing made without further attributes has no bar, so nothing is added to its minimum of 20
  // by 20.
  CtrlHandle *plain = make(CTRLKIND_DRAWING);
  CTRL_CalculateMinSize(plain);
  EXPECT_EQ(plain->minwidth, 20);
  EXPECT_EQ(plain->minheight, 20);
  EXPECT_EQ(CTRL_GetControlAttr(plain, CTRLATTR_ScrollPos), 0u) << "no bar: the scroll attributes answer 0";
}

TEST_F(SpecialTest, ADrawingIsAskedToDrawAndReportsTheMouse) {
  WindowHandle *window = opened(201);
  CtrlHandle *drawing = control(window, 2);
  // Counts the draw requests recorded so far for control 2. The test asks for at least one, since
  // the number of repaints is not part of what it checks.
  const auto drawn = [&] {
    return std::ranges::count_if(seen, [](const Seen &s) { return s.type == WINMSG_DRAWCONTROL && s.id == 2; });
  };
  EXPECT_GE(drawn(), 1);
  click(drawing);
  driver::RunUntilIdle();
  EXPECT_EQ(eventsOf(2), (std::vector<intptr_t>{2, 3})) << "a press, then the release";
}

// Total 1000 and a page of 200: the bar runs from 0 to 800; an arrow steps
// 200 / 64, a page 200 and a wheel notch 6, each one control event 13.
TEST_F(SpecialTest, TheBarsMovesAreReportedButSettingIsNot) {
  WindowHandle *window = opened(201);
  CtrlHandle *drawing = control(window, 2);
  host::View *bar = viewAfter(drawing);
  // Both values go in before the recorded events are cleared, so that anything the set-up causes
  // is left out and the count below starts from zero.
  CTRL_SetControlAttr(drawing, CTRLATTR_Total, 1000, CTRLATTR_ViewSize, 200, TAG_END);
  seen.clear();
  // The steps depend on their order, as each starts where the last one ended: 0 + 3 = 3, + 200 =
  // 203, + 6 = 209, - 6 = 203, - 3 = 200. The arrow's 3 is 200 / 64 in whole numbers.
  struct Step {
    const char *what;
    std::function<void()> act;
    uintptr_t position;
  } steps[] = {
      {"an arrow", [&] { driver::UseScrollBar(bar, 1, 0); }, 3},
      {"a page", [&] { driver::UseScrollBar(bar, 2, 0); }, 203},
      {"a wheel notch down",
       [&] {
         // The wheel is turned at a point in the window, not on a view, so the frame is read to
         // aim inside the bar. A notch of -1 moves the position up by 6.
         const host::Rect frame = host::ViewFrame(bar);
         driver::Wheel(windowOf(drawing), frame.x + 5, frame.y + 20, 0, -1, 0);
       },
       209},
      {"the wheel over the area",
       [&] {
         // The same wheel over the drawing area must move the bar too, here back by 6.
         const host::Rect frame = host::ViewFrame(viewOf(drawing));
         driver::Wheel(windowOf(drawing), frame.x + 5, frame.y + 5, 0, 1, 0);
       },
       203},
      {"the arrow back", [&] { driver::UseScrollBar(bar, -1, 0); }, 200},
  };
  size_t events = 0;
  for (const Step &step : steps) {
    step.act();
    driver::RunUntilIdle();
    EXPECT_EQ(CTRL_GetControlAttr(drawing, CTRLATTR_ScrollPos), step.position) << step.what;
    // Raising the expected count by exactly one per step catches a move that is reported twice as
    // well as one that is not reported.
    EXPECT_EQ(eventsOf(2).size(), ++events) << step.what;
    EXPECT_EQ(eventsOf(2).back(), 13) << step.what;
  }
  CTRL_SetControlAttr(drawing, CTRLATTR_ScrollPos, 50, TAG_END);
  EXPECT_EQ(host::ScrollBarValue(bar), 50);
  EXPECT_EQ(eventsOf(2).size(), events) << "a position set by code is no news";
  CTRL_SetControlAttr(drawing, CTRLATTR_ScrollPos, 5000, TAG_END);
  EXPECT_EQ(CTRL_GetControlAttr(drawing, CTRLATTR_ScrollPos), 800u) << "pinned to the bar's range";
  EXPECT_EQ(eventsOf(2).size(), events + 1) << "and the pinned value is reported";
  // A total of 100 with a page of 200 leaves nothing to scroll, so the position of 800 falls to 0,
  // and the arrow pressed next cannot move it.
  CTRL_SetControlAttr(drawing, CTRLATTR_Total, 100, TAG_END);
  EXPECT_EQ(CTRL_GetControlAttr(drawing, CTRLATTR_ScrollPos), 0u) << "a total below the page leaves no range";
  driver::UseScrollBar(bar, 1, 0);
  driver::RunUntilIdle();
  EXPECT_EQ(CTRL_GetControlAttr(drawing, CTRLATTR_ScrollPos), 0u);
}

// ------------------------------------------------------------ fly-outs

class FlyoutTest : public SpecialTest {
 protected:
  void SetUp() override {
    SpecialTest::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so it is checked here
    // before the window is opened.
    if (HasFatalFailure()) return;
    window = opened(201);
    ASSERT_NE(window, nullptr);
    flyout = control(window, 3);
    ASSERT_NE(flyout, nullptr);
  }

  // Presses the button and holds it for `holdMs` of the virtual clock.
  void hold(int64_t holdMs) {
    // The press lands 5 pixels inside the button and is handled before the clock moves, so the
    // hold is timed from a press already known. The button is still down on return: the caller
    // either advances the clock further or ends the gesture with releaseAt.
    const host::Rect local = host::ViewFrame(viewOf(flyout));
    driver::PressButton(windowOf(flyout), local.x + 5, local.y + 5, host::kButtonPrimary, 0);
    driver::RunUntilIdle();
    driver::AdvanceClock(holdMs);
    driver::RunUntilIdle();
  }

  // Moves to a global point and lets go there.
  void releaseAt(int32_t globalX, int32_t globalY) {
    // The driver takes window coordinates, so the distance from the button's global corner is
    // added to its corner in the window. With the button at global 110 and local 10, a global x of
    // 150 becomes 50. Move and release go to the button's window even when the point lies over the
    // pop-out.
    const host::Rect button = globalFrame(flyout), local = host::ViewFrame(viewOf(flyout));
    const int32_t x = globalX - button.x + local.x, y = globalY - button.y + local.y;
    driver::MoveMouse(windowOf(flyout), x, y, 0);
    driver::ReleaseButton(windowOf(flyout), x, y, host::kButtonPrimary, 0);
    driver::RunUntilIdle();
  }

  // The window above the button's own at a global point: the pop-out.
  host::Window *popOutAt(int32_t x, int32_t y) const {
    host::Window *found = driver::WindowAt(x, y);
    return found == windowOf(flyout) ? nullptr : found;
  }

  // Where the pop-out opens when there is room: to the right of the button.
  host::Window *popOutRight() const {
    // The pop-out starts one pixel past the button's right edge, so a point five pixels past it
    // falls into the first cell.
    const host::Rect button = globalFrame(flyout);
    return popOutAt(button.x + button.width + 5, button.y + 5);
  }

  WindowHandle *window = nullptr;
  CtrlHandle *flyout = nullptr;
};

TEST_F(FlyoutTest, FourIconsWantTheirSizeAndTen) {
  // The minimum of 34 is an icon of 24 pixels plus ten, in both directions. Four items do not
  // widen it, as only the current one shows on the button.
  CTRL_CalculateMinSize(flyout);
  EXPECT_EQ(flyout->minwidth, 34);
  EXPECT_EQ(flyout->minheight, 34);
  EXPECT_EQ(CTRL_GetControlAttr(flyout, CTRLATTR_Total), 4u);
  EXPECT_EQ(CTRL_GetControlAttr(flyout, CTRLATTR_Current), 0u) << "-1 is raised to 0 when the items arrive";
  EXPECT_TRUE(stateOf(flyout).hasImage);
}

TEST_F(FlyoutTest, AQuickClickChoosesTheCurrentItem) {
  // A current item other than 0 shows that the event carries the item's index and not a fixed
  // value.
  CTRL_SetControlAttr(flyout, CTRLATTR_Current, 2, TAG_END);
  click(flyout);
  driver::RunUntilIdle();
  EXPECT_EQ(eventsOf(3), (std::vector<intptr_t>{2}));
  EXPECT_EQ(stateOf(flyout).value, 1) << "the button stays pressed";
  EXPECT_EQ(popOutRight(), nullptr) << "nothing popped out";
}

// Held for half a second the items pop out to the right; letting go over
// the third picks it, once.
TEST_F(FlyoutTest, HeldItPopsOutAndAPickIsReported) {
  const host::Rect button = globalFrame(flyout);
  hold(100);
  EXPECT_EQ(popOutRight(), nullptr) << "not yet";
  // Together with the 100 already held this makes 500 milliseconds, when the pop-out is due.
  driver::AdvanceClock(400);
  driver::RunUntilIdle();
  host::Window *popout = popOutRight();
  ASSERT_NE(popout, nullptr);
  const host::Bounds cells = host::WindowFrame(popout);
  EXPECT_EQ(cells.left, button.x + button.width + 1);
  EXPECT_EQ(cells.top, button.y);
  EXPECT_EQ(cells.right - cells.left + 1, 4 * button.width + 1) << "four cells of the button's size";
  // The middle of the third cell: two whole cells and half of one from the pop-out's left. For a
  // button 34 wide that is 68 + 17 = 85 pixels.
  const int32_t third = cells.left + 2 * button.width + button.width / 2;
  const host::Rect local = host::ViewFrame(viewOf(flyout));
  driver::MoveMouse(windowOf(flyout), third - button.x + local.x, local.y + 5, 0);
  driver::RunUntilIdle();
  // The pixel is read in the pop-out's own coordinates, so the same offset is used without its
  // left edge.
  EXPECT_EQ(driver::ReadPixel(popout, 2 * button.width + button.width / 2, button.height / 2), 0xFF0000FFu)
      << "the third item's blue icon";
  releaseAt(third, button.y + 5);
  EXPECT_EQ(eventsOf(3), (std::vector<intptr_t>{2}));
  EXPECT_EQ(CTRL_GetControlAttr(flyout, CTRLATTR_Current), 2u);
  EXPECT_EQ(popOutRight(), nullptr) << "the pop-out is gone";
  hold(500);
  releaseAt(third, button.y + 5);
  EXPECT_EQ(eventsOf(3).size(), 1u) << "the current item again: nothing";
  hold(500);
  // Three button heights down lies below the single row of cells, so letting go there picks
  // nothing and reports nothing.
  releaseAt(button.x + button.width / 2, button.y + button.height * 3);
  EXPECT_EQ(eventsOf(3).size(), 1u) << "outside every cell: nothing";
}

TEST_F(FlyoutTest, NearTheRightEdgeItPopsOutToTheLeft) {
  // The window is moved until its right side is near 1900, and the assertion below confirms that
  // the button and four cells of its width no longer fit in 1920 pixels. Without that the test
  // would prove nothing about the left side.
  TV_SetReqWinAttr(window, WINATTR_Left, 1900 - window->width, TAG_END);
  driver::RunUntilIdle();
  const host::Rect button = globalFrame(flyout);
  ASSERT_GT(button.x + 5 * button.width, 1920) << "a row to the right would leave the screen";
  hold(500);
  host::Window *popout = popOutAt(button.x - 5, button.y + 5);
  ASSERT_NE(popout, nullptr);
  const host::Bounds cells = host::WindowFrame(popout);
  EXPECT_LE(cells.right, button.x + 1) << "it ends at the button's left";
  EXPECT_EQ(cells.right - cells.left + 1, 4 * button.width + 1);
  // Letting go over the button ends the gesture, so the test does not finish with the mouse held
  // down.
  releaseAt(button.x + 5, button.y + 5);
}

// Every item has its cell: an item without an icon takes one, and the
// items after it are drawn where they are hit.
TEST_F(FlyoutTest, AnItemWithoutIconKeepsItsCell) {
  List *items = named({});
  // An id of 0 stands for the item without an icon: it gets a name only, while the other two get a
  // record holding their icon.
  for (uint16_t id : {301, 0, 303}) {
    const NodeRecord record[] = {{NRTYPE_ICON, 0, NRALIGN_CENTER, 0, 0, 0,
                                  reinterpret_cast<uintptr_t>(id ? TV_GetIconRH(app, lists, id) : nullptr)},
                                 {}};
    TV_AddNodeTail(items, id ? TV_CreateNode(app, 0, NODEATTR_Record, record, TAG_END)
                             : TV_CreateNode(app, 0, NODEATTR_Name, "Text", TAG_END));
  }
  CTRL_SetControlAttr(flyout, CTRLATTR_List, items, TAG_END);
  const host::Rect button = globalFrame(flyout);
  hold(500);
  host::Window *popout = popOutRight();
  ASSERT_NE(popout, nullptr);
  // Blue belongs to the last item. If the item without an icon took no cell, that icon would be
  // drawn in the second cell and this pixel would not be blue.
  EXPECT_EQ(driver::ReadPixel(popout, 2 * button.width + button.width / 2, button.height / 2), 0xFF0000FFu)
      << "the third item in the third cell";
  releaseAt(host::WindowFrame(popout).left + 2 * button.width + 3, button.y + 5);
  EXPECT_EQ(eventsOf(3), (std::vector<intptr_t>{2}));
}

TEST_F(FlyoutTest, TheCurrentItemStaysWithinTheEnabledItems) {
  List *items = named({"A", "B", "C", "D"});
  // Flag1 disables the second item, index 1, which the test later tries to make current.
  TV_SetNodeAttr(TV_FindNodePos(items, 1), NODEATTR_Flag1, 1, TAG_END);
  const char *help[] = {"First", "Second", "Third", "Fourth"};
  int32_t index = 0;
  for (void *node = TV_FirstNode(items); node; node = TV_NextNode(node))
    TV_SetNodeAttr(node, NODEATTR_UserData, help[index++], TAG_END);
  CtrlHandle *made = make(CTRLKIND_FLYOUT, CTRLATTR_List, items);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(stateOf(made).text, "A") << "an item without icon shows its name";
  EXPECT_EQ(stateOf(made).hint, "First");
  CTRL_SetControlAttr(made, CTRLATTR_Current, 9, TAG_END);
  EXPECT_EQ(CTRL_GetControlAttr(made, CTRLATTR_Current), 3u) << "brought into the items";
  EXPECT_EQ(stateOf(made).hint, "Fourth");
  CTRL_SetControlAttr(made, CTRLATTR_Current, 1, TAG_END);
  EXPECT_EQ(CTRL_GetControlAttr(made, CTRLATTR_Current), 3u) << "a disabled item is refused";
  // Index 3 is current before and after the new list arrives, so the face is not refreshed: it
  // still reads D and not Z.
  CTRL_SetControlAttr(made, CTRLATTR_List, named({"W", "X", "Y", "Z"}), TAG_END);
  EXPECT_EQ(stateOf(made).text, "D") << "the same current index keeps the old face";
  EXPECT_EQ(stateOf(made).hint, "Fourth");
  // This goes back to the fixture's own fly-out, id 3. Without items there is nothing to pop out,
  // yet a click is still reported with the index 0.
  CTRL_SetControlAttr(flyout, CTRLATTR_List, nullptr, TAG_END);
  EXPECT_EQ(CTRL_GetControlAttr(flyout, CTRLATTR_Total), 0u);
  click(flyout);
  driver::RunUntilIdle();
  EXPECT_EQ(eventsOf(3), (std::vector<intptr_t>{0})) << "no items: the current index as it stands";
}

}  // namespace
