// The framework's messages from real X input under the private Xvfb: a
// double click in a document window's drawing area, a held button that
// ticks the window, and a drag that outlasts its window's taking the
// keyboard from the pointer.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "TalvenorApp.h"
#include "gtk_fixture.h"
#include "host.h"
#include "host_testing.h"

// After the host's headers: Xlib's None would take the host layer's name.
#include <X11/Xlib.h>

namespace host = talvenor::host;
namespace driver = talvenor::host::test;

namespace {

struct Seen {
  uint16_t type;
  uintptr_t data;
};

class GtkEventTest : public GtkFixture {
 protected:
  void SetUp() override {
    if (backend != host::Backend::Gtk) GTEST_SKIP() << "no X display: the GTK backend cannot start";
    ASSERT_TRUE(folders.emplace().made());
    current = this;
    TV_SystemInit();
    char program[] = "program";
    char *argv[] = {program, nullptr};
    app = TV_AppInit(1, argv, APPATTR_Name, "GtkEventTest", RSRCINIT_OwnFile, 0, TAG_END);
    ASSERT_NE(app, nullptr);
  }

  void TearDown() override {
    if (backend != host::Backend::Gtk) return;
    TV_FreeWindow(window);
    TV_AppCleanup(app);
    TV_SystemCleanup();
    current = nullptr;
    folders.reset();
  }

  static int32_t onWindow(WinMsg *message) {
    current->seen.push_back({message->type, message->data});
    return 0;
  }

  // The keyboard follows the pointer, as on a display without a window
  // manager once the window that held it is gone: set by a client of its
  // own, as the X server's state, not GTK's. False without a connection.
  static bool keyboardFollowsPointer() {
    Display *display = XOpenDisplay(nullptr);
    if (!display) return false;
    XSetInputFocus(display, PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync(display, False);
    XCloseDisplay(display);
    return true;
  }

  // A document window whose first draw has happened.
  void openDocument() {
    window = TV_CreateWindow(app, WINATTR_Callback, onWindow, WINATTR_Left, 200, WINATTR_Top, 150, WINATTR_Width, 400,
                             WINATTR_Height, 300, TAG_END);
    ASSERT_NE(window, nullptr);
    TV_RevealWindow(window);
    ASSERT_TRUE(runUntil([&] { return count(WINMSG_OPEN) > 0; }));
  }

  size_t count(uint16_t type) const { return static_cast<size_t>(std::ranges::count(seen, type, &Seen::type)); }

  std::vector<Seen> of(uint16_t type) const {
    std::vector<Seen> found;
    for (const Seen &s : seen)
      if (s.type == type) found.push_back(s);
    return found;
  }

  host::Window *hostWindow() const { return static_cast<host::Window *>(window->hostwindow); }

  static inline GtkEventTest *current = nullptr;
  std::optional<PrivateFolders> folders;
  apphandle app = nullptr;
  WindowHandle *window = nullptr;
  std::vector<Seen> seen;
};

TEST_F(GtkEventTest, ADoubleClickGivesAButtonDownWithTheClickCount) {
  openDocument();
  driver::Click(hostWindow(), 120, 90, host::kButtonPrimary, 2, 0);
  ASSERT_TRUE(runUntil([&] { return count(WINMSG_BUTTONUP) == 2; }));
  const std::vector<Seen> downs = of(WINMSG_BUTTONDOWN), ups = of(WINMSG_BUTTONUP);
  ASSERT_EQ(downs.size(), 2u);
  EXPECT_EQ(downs[0].data, 0u) << "one click: the count less one";
  EXPECT_EQ(downs[1].data, 1u) << "the second click of a double click";
  EXPECT_EQ(ups[1].data, 1u);
  EXPECT_EQ(app->activewindow, window) << "a press makes its window the active one";
}

// The rate of the ticks, and that the loop's own ticks pause meanwhile, is
// the no-display tests' to show on a clock of their own; here the real loop
// must deliver the held button's ticks between the press and the release.
TEST_F(GtkEventTest, AHeldButtonTicksTheWindow) {
  openDocument();
  driver::PressButton(hostWindow(), 120, 90, host::kButtonPrimary, 0);
  ASSERT_TRUE(runUntil([&] { return count(WINMSG_BUTTONDOWN) == 1; }));
  seen.clear();
  EXPECT_TRUE(runUntil([&] { return count(WINMSG_TICK) >= 2; })) << "ticks come while the button is held";
  driver::ReleaseButton(hostWindow(), 120, 90, host::kButtonPrimary, 0);
  ASSERT_TRUE(runUntil([&] { return count(WINMSG_BUTTONUP) == 1; }));
  EXPECT_EQ(window->mousebuttons, 0);
}

// A press held in a window that has the keyboard only because the pointer
// is over it, when the program then activates that window (as it does a
// moment after a document window opens): X takes the keyboard from the
// pointer's window and gives it to the same window, and GTK reports the
// window inactive and active again. The drag under way goes on and the
// release ends it. The user turning to another program meanwhile still
// gives the drag up.
TEST_F(GtkEventTest, ADragGoesOnWhenItsWindowTakesTheKeyboardFromThePointer) {
  struct Case {
    const char *what;
    bool activatedByTheProgram;
    size_t aborts;
  };
  const Case cases[] = {{"activated by the program", true, 0}, {"another program activated", false, 1}};
  openDocument();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    driver::MoveMouse(hostWindow(), 120, 90, 0);
    ASSERT_TRUE(keyboardFollowsPointer());
    ASSERT_TRUE(runUntil([&] { return app->activewindow == window; })) << "the pointer's window has the keyboard";
    driver::RunUntilIdle();
    driver::PressButton(hostWindow(), 120, 90, host::kButtonPrimary, 0);
    ASSERT_TRUE(runUntil([&] { return count(WINMSG_BUTTONDOWN) == 1; }));
    TV_SetWindowAttr(window, WINATTR_Dragging, 1, TAG_END);
    seen.clear();
    if (c.activatedByTheProgram)
      TV_ActivateWindow(window);
    else
      driver::ActivateOtherProgram();
    driver::RunUntilIdle();
    // The going is told once the focus events that came with it are served:
    // the release waits for it, as a user's would come long after.
    if (!c.activatedByTheProgram) {
      ASSERT_TRUE(runUntil([&] { return count(WINMSG_INACTIVE) == 1; }));
    }
    driver::ReleaseButton(hostWindow(), 130, 90, host::kButtonPrimary, 0);
    ASSERT_TRUE(runUntil([&] { return count(WINMSG_BUTTONUP) == 1; }));
    EXPECT_EQ(count(WINMSG_DRAGABORT), c.aborts);
    EXPECT_EQ(count(WINMSG_INACTIVE), c.aborts) << "the window stays active only while it keeps the keyboard";
    TV_SetWindowAttr(window, WINATTR_Dragging, 0, TAG_END);
    seen.clear();
  }
}

}  // namespace
