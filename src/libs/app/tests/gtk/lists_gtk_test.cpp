// Lists, pop-ups and special controls on the GTK backend under the private
// Xvfb: a pop-up's and a mini-menu's menus appear at the control and report
// the item chosen, a drawn row is painted by the framework, a real click
// picks a row of a list view, and a held fly-out pops out its items beside
// itself (screenshots of each).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "../list_requesters.h"
#include "TalvenorApp.h"
#include "gtk_fixture.h"
#include "host.h"
#include "host_testing.h"

namespace host = talvenor::host;
namespace driver = talvenor::host::test;
namespace fs = std::filesystem;

namespace lists_gtk_test {
namespace {

// Opens requesters from a resource file written for each test, works their pop-up, mini-menu, list
// and fly-out with driven pointer input, and compares the events that come back with the item
// picked. Each test starts at opened(), which registers onMessage, and that callback appends to
// `seen` through the static `current`. Input and reply are separate steps: a test acts through the
// driver, runs the loop until eventsOf() is no longer empty, and only then compares. Positions
// come in two kinds, window-local for the driver's pointer calls and global for finding and
// photographing what popped up.
struct Seen {
  uint16_t type, id;
  uintptr_t data;
};

class GtkListsTest : public GtkFixture {
 protected:
  // The order matters: HOME is read only after the private folders are made, and `current` is set
  // before any window can send a message to onMessage.
  void SetUp() override {
    if (backend != host::Backend::Gtk) GTEST_SKIP() << "no X display: the GTK backend cannot start";
    ASSERT_TRUE(folders.emplace().made());
    current = this;
    const fs::path folder = fs::path(getenv("HOME"));
    TV_SystemInit();
    char program[] = "program";
    char *argv[] = {program, nullptr};
    app = TV_AppInit(1, argv, APPATTR_Name, "GtkListsTest", RSRCINIT_OwnFile, 0, TAG_END);
    ASSERT_NE(app, nullptr);
    std::ofstream(folder / "Lists.rsc") << listRequesters();
    resources = RSRC_CreateRsrcHandle(app, (folder / "Lists.rsc").c_str());
    ASSERT_NE(resources, nullptr);
  }

  // GoogleTest calls this even when SetUp skipped, hence the second look at the backend.
  // Requesters go before the resources they were created from, and both before the application.
  // `current` is cleared only after clean-up, because onMessage reads through it without a null
  // check.
  void TearDown() override {
    if (backend != host::Backend::Gtk) return;
    for (WindowHandle *window : windows) TV_FreeRequester(window);
    RSRC_DestroyRsrcHandle(resources);
    TV_AppCleanup(app);
    TV_SystemCleanup();
    current = nullptr;
    folders.reset();
  }

  // The requester, shown with the callback once the desktop shows the probe.
  WindowHandle *opened(uint16_t id, uint16_t probe) {
    WindowHandle *window = TV_CreateRequesterRH(app, resources, id);
    if (!window) return nullptr;
    // Recorded before the wait, so TearDown frees the requester even when it never shows and the
    // caller gets null.
    windows.push_back(window);
    // The fixed corner leaves room on the left and above for the 20 pixel margin that saveScreen
    // adds around the window.
    TV_SetReqWinAttr(window, WINATTR_Left, 100, WINATTR_Top, 100, TAG_END);
    TV_StartRequester(window, onMessage, 0);
    // A window on screen is not enough: clicks are aimed by the probe's frame, so its width must
    // have become more than zero as well.
    const bool shown = runUntil([&] {
      driver::ControlState state;
      return driver::WindowOnScreen(hostOf(window)) && host::ViewFrame(viewOf(control(window, probe))).width > 0;
    });
    runUntil([] { return false; }, 300);  // the desktop paints what it laid out
    return shown ? window : nullptr;
  }

  // A plain function pointer carries no `this`, so the running fixture is reached through
  // `current`. The fields are copied, and nothing points at the message after the return.
  static int32_t onMessage(WinMsg *message) {
    current->seen.push_back({message->type, message->id, message->data});
    return 0;
  }

  // Gives the data of one control's events in order of arrival, leaving out other message types
  // and other ids. An empty result means nothing has been reported yet, which is what the waits
  // test for.
  std::vector<uintptr_t> eventsOf(uint16_t id) const {
    std::vector<uintptr_t> data;
    for (const Seen &s : seen)
      if (s.type == WINMSG_CONTROL && s.id == id) data.push_back(s.data);
    return data;
  }

  // The id has to belong to the opened requester, since viewOf reads through the result unchecked.
  static CtrlHandle *control(WindowHandle *window, uint16_t id) {
    return getcontrol(static_cast<CtrlHandle *>(window->maintree), id);
  }
  static host::View *viewOf(const CtrlHandle *control) { return static_cast<host::View *>(control->view); }
  static host::Window *hostOf(const WindowHandle *window) { return static_cast<host::Window *>(window->hostwindow); }

  // The control's frame in global pixels.
  static host::Rect globalFrame(WindowHandle *window, const CtrlHandle *control) {
    // Adds three offsets: the window's place on the screen, its insets, and the view's place in
    // the content. A frame left of 100, an inset of 5 and a view x of 20 give 125.
    const host::Bounds frame = host::WindowFrame(hostOf(window));
    const host::Insets insets = host::WindowInsets(hostOf(window));
    const host::Rect view = host::ViewFrame(viewOf(control));
    return {frame.left + insets.left + view.x, frame.top + insets.top + view.y, view.width, view.height};
  }

  // Offsets count from the control's top left corner, and a negative one means the middle on that
  // axis. For a control 80 wide at x 20 the default clicks at x 60, while a dx of 20 clicks at 40.
  static void clickOn(WindowHandle *window, const CtrlHandle *control, int32_t dx = -1, int32_t dy = -1) {
    const host::Rect frame = host::ViewFrame(viewOf(control));
    driver::Click(hostOf(window), frame.x + (dx < 0 ? frame.width / 2 : dx), frame.y + (dy < 0 ? frame.height / 2 : dy),
                  host::kButtonPrimary, 1, 0);
  }

  // The screen around the window and what popped up at it, which shows
  // items of its own: `popped` in global pixels.
  static uintmax_t saveScreen(WindowHandle *window, const char *name, const host::Bounds &popped) {
    const host::Bounds frame = host::WindowFrame(hostOf(window));
    const fs::path folder = TALVENOR_TEST_OUTPUT;
    fs::create_directories(folder);
    const fs::path shot = folder / name;
    // A picture left by an earlier run must not pass for this one.
    fs::remove(shot);
    // The extra 320 pixels to the right and 200 below take in menus and fly-outs that reach past
    // the window.
    const host::Bounds area{frame.left - 20, frame.top - 20, frame.right + 320, frame.bottom + 200};
    if (!driver::SnapshotScreen(area, shot.c_str())) return 0;
    const Picture picture(shot);
    EXPECT_TRUE(picture.valid()) << name;
    // Moves the global bounds into the picture's own pixels. Right and bottom are inclusive, hence
    // the 1 added: with the area's left at 80, bounds from 110 to 209 become x 30 and width 100.
    const host::Rect inside{popped.left - area.left, popped.top - area.top, popped.right - popped.left + 1,
                            popped.bottom - popped.top + 1};
    // The background is taken as the commonest colour inside the popped-up part itself, so a blank
    // menu of any colour counts no differing pixels and fails.
    EXPECT_GT(picture.differing(inside, picture.dominant(inside)), 20) << name << ": what popped up shows nothing";
    return fs::file_size(shot);
  }

  // Opens the control's menu with a real click and waits until it shows.
  host::Menu *openMenu(WindowHandle *window, const CtrlHandle *control) {
    clickOn(window, control);
    // Waits for the bounds as well as the menu, because callers read them straight afterwards. If
    // no menu shows in time, the result is null.
    runUntil([] { return driver::MenuShown().menu && driver::MenuShown().bounds.right > 0; });
    runUntil([] { return false; }, 300);
    return driver::MenuShown().menu;
  }

  static inline GtkListsTest *current = nullptr;
  // Optional so that TearDown can end the folders at a chosen moment, after the application is
  // gone.
  std::optional<PrivateFolders> folders;
  apphandle app = nullptr;
  RsrcHandle *resources = nullptr;
  std::vector<WindowHandle *> windows;
  std::vector<Seen> seen;
};

TEST_F(GtkListsTest, APopUpsMenuAppearsAtItAndReportsTheChoice) {
  WindowHandle *window = opened(200, 3);
  ASSERT_NE(window, nullptr);
  CtrlHandle *popup = control(window, 3);
  host::Menu *menu = openMenu(window, popup);
  ASSERT_NE(menu, nullptr);
  const host::Rect button = globalFrame(window, popup);
  const host::Bounds shown = driver::MenuShown().bounds;
  EXPECT_NEAR(shown.left, button.x, 40) << "at the control";
  // The menu should open at the control's lower edge, and 40 pixels are allowed either way for the
  // desktop's own placement.
  EXPECT_NEAR(shown.top, button.y + button.height, 40);
  EXPECT_GT(saveScreen(window, "popup_menu.png", shown), 0u);
  ASSERT_TRUE(driver::ChooseMenuItem(menu, 2));
  ASSERT_TRUE(runUntil([&] { return !eventsOf(3).empty(); }));
  // The whole vector is compared, so a second report of the same choice would fail too.
  EXPECT_EQ(eventsOf(3), (std::vector<uintptr_t>{2}));
  EXPECT_EQ(driver::MenuShown().menu, nullptr);
  driver::ControlState state;
  driver::ReadControl(viewOf(popup), state);
  EXPECT_EQ(state.text, "Two");
}

TEST_F(GtkListsTest, AMiniMenuAppearsAtItWithItsCheckMark) {
  WindowHandle *window = opened(200, 4);
  ASSERT_NE(window, nullptr);
  CtrlHandle *minimenu = control(window, 4);
  // Item 1 is made current before the menu opens, so picking item 2 below is a real change.
  CTRL_SetControlAttr(minimenu, CTRLATTR_Current, 1, TAG_END);
  host::Menu *menu = openMenu(window, minimenu);
  ASSERT_NE(menu, nullptr);
  const host::Rect button = globalFrame(window, minimenu);
  EXPECT_NEAR(driver::MenuShown().bounds.top, button.y + button.height, 40);
  EXPECT_GT(saveScreen(window, "minimenu.png", driver::MenuShown().bounds), 0u);
  ASSERT_TRUE(driver::ChooseMenuItem(menu, 2));
  ASSERT_TRUE(runUntil([&] { return !eventsOf(4).empty(); }));
  EXPECT_EQ(eventsOf(4), (std::vector<uintptr_t>{2}));
}

// Items of two texts are drawn by the pop-up, in the menu's own rows.
TEST_F(GtkListsTest, ThePopUpPaintsItsDrawnRows) {
  WindowHandle *window = opened(200, 3);
  ASSERT_NE(window, nullptr);
  CtrlHandle *popup = control(window, 3);
  List *items = TV_CreateList(app, TAG_END);
  for (const char *name : {"Alpha", "Beta"}) {
    // An empty record ends each row's columns, here a left-aligned text and a right-aligned
    // number.
    const NodeRecord record[] = {{NRTYPE_TEXT, 0, NRALIGN_LEFT, 0, 60, 0, reinterpret_cast<uintptr_t>(name)},
                                 {NRTYPE_NUMBER, 0, NRALIGN_RIGHT, 0, 30, 0, 7},
                                 {}};
    TV_AddNodeTail(items, TV_CreateNode(app, 0, NODEATTR_Record, record, TAG_END));
  }
  // Makes row 1, Beta, the chosen one, which is the row whose pixels are read below. The list is
  // freed before the menu opens, so the rest of the test runs without it.
  CTRL_SetControlAttr(popup, CTRLATTR_List, items, CTRLATTR_Current, 1, TAG_END);
  TV_FreeList(items);
  host::Menu *menu = openMenu(window, popup);
  ASSERT_NE(menu, nullptr);
  EXPECT_GT(saveScreen(window, "popup_drawn_rows.png", driver::MenuShown().bounds), 0u);
  // The chosen row's check mark, whole in its column: dark pixels in the
  // upper half, where an ellipsis would leave none.
  int dark = 0;
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 10; x < 21; ++x)
      if ((driver::ReadMenuRowPixel(menu, 1, x, y, false) & 0xFF) < 0x80) ++dark;
  EXPECT_GT(dark, 0) << "the check mark";
  ASSERT_TRUE(driver::ChooseMenuItem(menu, 0));
  // The choice is index 0, so the wait looks for an event's presence and not for a nonzero value.
  ASSERT_TRUE(runUntil([&] { return !eventsOf(3).empty(); }));
  EXPECT_EQ(eventsOf(3), (std::vector<uintptr_t>{0}));
}

TEST_F(GtkListsTest, ARealClickPicksARowOfAList) {
  WindowHandle *window = opened(200, 2);
  ASSERT_NE(window, nullptr);
  CtrlHandle *list = control(window, 2);
  // Five pixels below the list's top edge falls in the first row, where the default middle would
  // hit a row that depends on the list's height.
  clickOn(window, list, 20, 5);
  ASSERT_TRUE(runUntil([&] { return !eventsOf(2).empty(); }));
  EXPECT_EQ(eventsOf(2).front(), 0u) << "the first row";
  EXPECT_EQ(TV_GetReqObjAttr(window, 2, CTRLATTR_Current), 0u);
  EXPECT_GT(saveScreenshot(window, "list_view.png"), 0u);
}

// Held down, the fly-out's items pop out in a borderless window beside it;
// letting go over the third picks it.
TEST_F(GtkListsTest, AHeldFlyOutPopsOutItsItems) {
  WindowHandle *window = opened(201, 3);
  ASSERT_NE(window, nullptr);
  CtrlHandle *flyout = control(window, 3);
  const host::Rect button = globalFrame(window, flyout);
  const host::Rect local = host::ViewFrame(viewOf(flyout));
  // Only the press is sent, so the button stays down until ReleaseButton below. The driver takes
  // window-local positions, while WindowAt wants global ones, hence the two frames.
  driver::PressButton(hostOf(window), local.x + 5, local.y + 5, host::kButtonPrimary, 0);
  host::Window *popout = nullptr;
  ASSERT_TRUE(runUntil([&] {
    // Looks just right of the control. That point may still belong to the requester or to no
    // window, so both are ruled out before the pop-out is accepted.
    popout = driver::WindowAt(button.x + button.width + 5, button.y + 5);
    return popout && popout != hostOf(window) && driver::WindowOnScreen(popout);
  }));
  runUntil([] { return false; }, 500);
  const host::Bounds cells = host::WindowFrame(popout);
  // One free pixel column lies between them: a control at 110 and 20 wide ends at 129, and the
  // pop-out starts at 131.
  EXPECT_EQ(cells.left, button.x + button.width + 1);
  EXPECT_EQ(cells.top, button.y);
  // Cells are as wide as the control, so the middle of the third is two and a half widths in: 50
  // pixels for a width of 20.
  const int32_t third = cells.left + 2 * button.width + button.width / 2;
  // Turns the global x back into the requester's own, although the point lies over the pop-out.
  // The release below must use the same point to pick the same cell.
  driver::MoveMouse(hostOf(window), third - button.x + local.x, local.y + 5, 0);
  runUntil([] { return false; }, 300);
  EXPECT_GT(saveScreen(window, "flyout.png", cells), 0u);
  driver::ReleaseButton(hostOf(window), third - button.x + local.x, local.y + 5, host::kButtonPrimary, 0);
  ASSERT_TRUE(runUntil([&] { return !eventsOf(3).empty(); }));
  EXPECT_EQ(eventsOf(3), (std::vector<uintptr_t>{2}));
  EXPECT_EQ(TV_GetReqObjAttr(window, 3, CTRLATTR_Current), 2u);
}

}  // namespace
}  // namespace lists_gtk_test
