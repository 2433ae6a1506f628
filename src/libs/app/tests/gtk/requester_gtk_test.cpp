// Requesters on the GTK backend under the private Xvfb: the desktop's widgets
// stand at the rectangles the framework's layout gave them, a real click on
// a button ends the modal loop, a help button starts the desktop's opener,
// typed text reaches the field, the window keeps its minimum size, and a
// palette hides while the application is in the background.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "../test_requesters.h"
#include "TalvenorApp.h"
#include "gtk_fixture.h"
#include "host.h"
#include "host_testing.h"

namespace host = talvenor::host;
namespace driver = talvenor::host::test;
namespace fs = std::filesystem;

namespace requester_gtk_test {
namespace {

// Drives requesters with real X input and checks both what the desktop shows and what the
// framework reports. The fixture writes the resource text to a private home folder and builds the
// application on it; a test then creates a window with requester, reveals it, acts through the
// driver, and lets runUntil turn the loop until a condition holds. Messages come to the static
// onMessage, which finds the running test through current and appends to seen. The private folders
// must exist before HOME is read, and they go last.
struct Seen {
  uint16_t type, id;
  uintptr_t data;
};

// Turns a rectangle into a tuple, so that one EXPECT_EQ compares all four numbers and prints them
// when they differ.
auto edges(const host::Rect &r) { return std::make_tuple(r.x, r.y, r.width, r.height); }

class GtkRequesterTest : public GtkFixture {
 protected:
  void SetUp() override {
    // A skip returns before anything is created, which is why TearDown asks about the backend
    // again before it frees anything.
    if (backend != host::Backend::Gtk) GTEST_SKIP() << "no X display: the GTK backend cannot start";
    ASSERT_TRUE(folders.emplace().made());
    current = this;
    folder = fs::path(getenv("HOME"));
    TV_SystemInit();
    char program[] = "program";
    char *argv[] = {program, nullptr};
    app = TV_AppInit(1, argv, APPATTR_Name, "GtkRequesterTest", RSRCINIT_OwnFile, 0, TAG_END);
    ASSERT_NE(app, nullptr);
    // The stream is a temporary: it is flushed and closed at the end of this statement, before the
    // resource handle opens the file by name.
    std::ofstream(folder / "Test.rsc") << kTestRequesters;
    resources = RSRC_CreateRsrcHandle(app, (folder / "Test.rsc").c_str());
    ASSERT_NE(resources, nullptr);
  }

  void TearDown() override {
    if (backend != host::Backend::Gtk) return;
    // Windows go first, since they were made from the resources and the application that the next
    // lines take down.
    for (WindowHandle *window : windows) TV_FreeWindow(window);
    RSRC_DestroyRsrcHandle(resources);
    TV_AppCleanup(app);
    TV_SystemCleanup();
    current = nullptr;
    folders.reset();
  }

  WindowHandle *requester(uint16_t id) {
    WindowHandle *made = TV_CreateRequesterRH(app, resources, id);
    // Registered for TearDown to free; a null result stays out of the list and is left for the
    // test to assert on.
    if (made) windows.push_back(made);
    return made;
  }

  // The callback gets no pointer to the test, so it goes through current, which is set from SetUp
  // to TearDown.
  static int32_t onMessage(WinMsg *message) {
    current->seen.push_back({message->type, message->id, message->data});
    return 0;
  }

  static CtrlHandle *control(WindowHandle *window, uint16_t id) {
    return getcontrol(static_cast<CtrlHandle *>(window->maintree), id);
  }
  static host::View *viewOf(const CtrlHandle *control) { return static_cast<host::View *>(control->view); }
  static host::Window *hostOf(const WindowHandle *window) { return static_cast<host::Window *>(window->hostwindow); }

  static driver::ControlState stateOf(const CtrlHandle *control) {
    // A fresh snapshot at each call, so a condition polled by runUntil sees the control change.
    driver::ControlState state;
    driver::ReadControl(viewOf(control), state);
    return state;
  }

  // Opens the requester and waits until the desktop shows its controls.
  bool openShown(WindowHandle *window, uint16_t probe) {
    TV_RevealWindow(window);
    // A window on the screen is not enough: its widgets may still wait for their places, so the
    // probe control must also stand at its layout frame.
    return runUntil([&] {
      const driver::ControlState state = stateOf(control(window, probe));
      return driver::WindowOnScreen(hostOf(window)) && edges(state.placed) == edges(state.frame);
    });
  }

  static void clickOn(WindowHandle *window, const CtrlHandle *control) {
    // Aims at the middle of the control: a frame at 10, 20 of 80 x 24 is clicked at 50, 32 in the
    // window.
    const host::Rect frame = host::ViewFrame(viewOf(control));
    driver::Click(hostOf(window), frame.x + frame.width / 2, frame.y + frame.height / 2, host::kButtonPrimary, 1, 0);
  }

  size_t count(uint16_t type, uint16_t id) const {
    return static_cast<size_t>(
        std::ranges::count_if(seen, [&](const Seen &s) { return s.type == type && s.id == id; }));
  }

  static inline GtkRequesterTest *current = nullptr;
  // Optional, so that SetUp chooses when the folders are made and TearDown when they go.
  std::optional<PrivateFolders> folders;
  fs::path folder;
  apphandle app = nullptr;
  RsrcHandle *resources = nullptr;
  std::vector<WindowHandle *> windows;
  std::vector<Seen> seen;
};

TEST_F(GtkRequesterTest, TheWidgetsStandWhereTheLayoutPutThem) {
  WindowHandle *window = requester(104);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(openShown(window, 5));
  for (uint16_t id : {2, 3, 5, 6, 7}) {
    const driver::ControlState state = stateOf(control(window, id));
    EXPECT_EQ(edges(state.placed), edges(state.frame)) << "control " << id;
    EXPECT_GT(state.frame.width, 0) << id;
  }
  EXPECT_EQ(stateOf(control(window, 5)).text, "OK");
  EXPECT_TRUE(stateOf(control(window, 5)).isDefault);
  EXPECT_GE(host::WindowContentSize(hostOf(window)).width, window->minwidth);
  driver::RunUntilIdle();
  runUntil([] { return false; }, 300);  // the desktop paints what it laid out
  EXPECT_GT(saveScreenshot(window, "requester.png"), 0u);
}

// Every kind of control, and a page lent to a tab pane.
TEST_F(GtkRequesterTest, EveryKindStandsWhereTheLayoutPutIt) {
  WindowHandle *values = requester(109);
  ASSERT_TRUE(openShown(values, 8));
  for (uint16_t id : {2, 3, 4, 5, 6, 7, 8})
    EXPECT_EQ(edges(stateOf(control(values, id)).placed), edges(stateOf(control(values, id)).frame)) << id;
  WindowHandle *pages = requester(105);
  WindowHandle *page = TV_CreateSubRequesterRH(app, resources, 106);
  windows.push_back(page);
  // The page must be lent before the window is revealed, so that the first layout already counts
  // it in.
  ASSERT_EQ(TV_AddSubRequester(pages, page, 2), 1);
  TV_SetReqWinAttr(pages, WINATTR_Left, 40, WINATTR_Top, 40, TAG_END);  // clear of the other
  ASSERT_TRUE(openShown(pages, 10));
  EXPECT_EQ(stateOf(control(pages, 2)).tabs, (std::vector<std::string>{"One", "Two"}));
  runUntil([] { return false; }, 300);
  EXPECT_GT(saveScreenshot(values, "values_requester.png"), 0u);
  EXPECT_GT(saveScreenshot(pages, "tab_requester.png"), 0u);
}

TEST_F(GtkRequesterTest, ARealClickOnOKEndsTheModalLoop) {
  WindowHandle *window = requester(104);
  ASSERT_TRUE(openShown(window, 5));
  // Both clicks are made before the modal call is entered. The check box comes first, because the
  // click on control 5 ends the requester.
  clickOn(window, control(window, 3));
  clickOn(window, control(window, 5));
  const WinMsg *ended = TV_DoRequester(window, nullptr, 0);
  ASSERT_NE(ended, nullptr);
  EXPECT_EQ(ended->type, WINMSG_CONTROL);
  EXPECT_EQ(ended->id, 5);
  // Ending the loop does not free the window, so the state can still be read here.
  EXPECT_EQ(TV_GetReqObjAttr(window, 3, CTRLATTR_State), 1u) << "the click on the check box ticked it";
}

TEST_F(GtkRequesterTest, TypedTextReachesTheField) {
  WindowHandle *window = requester(104);
  TV_StartRequester(window, onMessage, 0);
  ASSERT_TRUE(openShown(window, 2));
  // Keys go to whatever has the focus, so typing waits until field 2 holds it.
  ASSERT_TRUE(runUntil([&] { return TV_GetReqWinAttr(window, WINATTR_FocusControl) == 2; }));
  driver::TypeText(hostOf(window), "Ab", 0);
  ASSERT_TRUE(runUntil([&] { return stateOf(control(window, 2)).text == "Ab"; }));
  // Two characters with two messages each make four.
  EXPECT_EQ(count(WINMSG_CONTROL, 2), 4u) << "before and after each character";
  EXPECT_STREQ(reinterpret_cast<const char *>(TV_GetReqObjAttr(window, 2, CTRLATTR_String)), "Ab");
}

TEST_F(GtkRequesterTest, AHelpButtonOpensItsPage) {
  fs::create_directories(folder / "book");
  fs::create_directories(folder / "bin");
  std::ofstream(folder / "book" / "intro") << "<html/>";
  const fs::path opener = folder / "bin" / "xdg-open", opened = folder / "opened";
  // The file must be closed before it is run, as Linux refuses to execute a file still open for
  // writing; the temporary stream sees to that.
  std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" << opened.string() << "\"\n";
  fs::permissions(opener, fs::perms::owner_all);
  // Copied into a string, because the setenv below may invalidate what getenv returned.
  const std::string path = getenv("PATH") ? getenv("PATH") : "";
  // With this folder alone in PATH, a search for xdg-open finds the script above and no real
  // opener.
  setenv("PATH", (folder / "bin").c_str(), 1);
  // Resolved beforehand, so that the expected address matches even when the home folder is reached
  // through a link.
  const std::string book = fs::canonical(folder / "book").string();
  TV_SetAppAttr(app, APPATTR_HelpFolder, book.c_str(), TAG_END);
  WindowHandle *window = requester(104);
  TV_StartRequester(window, onMessage, 0);
  ASSERT_TRUE(openShown(window, 7));
  clickOn(window, control(window, 7));
  // The shell creates the file before printf fills it, so its existence proves the start but not
  // the content; the waitpid below covers that.
  const bool started = runUntil([&] { return fs::exists(opened); });
  // Put back before the assertion, which may leave the test.
  setenv("PATH", path.c_str(), 1);
  ASSERT_TRUE(started);
  int status = 0;
  waitpid(-1, &status, 0);  // the opener has written all when it ends
  std::ifstream in(opened);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "file://" + book + "/intro#fonts\n");
}

TEST_F(GtkRequesterTest, TheWindowKeepsItsMinimumSize) {
  WindowHandle *window = requester(104);
  ASSERT_TRUE(openShown(window, 5));
  const host::Bounds frame = host::WindowFrame(hostOf(window));
  // Edges are inclusive, so this asks for 21 x 21 pixels.
  driver::UserSetFrame(hostOf(window), {frame.left, frame.top, frame.left + 20, frame.top + 20});
  runUntil([] { return false; }, 300);
  const host::Size content = host::WindowContentSize(hostOf(window));
  EXPECT_GE(content.width, window->minwidth);
  EXPECT_GE(content.height, window->minheight);
}

TEST_F(GtkRequesterTest, APaletteHidesWhileTheApplicationIsInTheBackground) {
  WindowHandle *tools = requester(108);
  WindowHandle *document =
      TV_CreateWindow(app, WINATTR_Left, 300, WINATTR_Top, 300, WINATTR_Width, 400, WINATTR_Height, 300, TAG_END);
  windows.push_back(document);
  TV_RevealWindow(tools);
  TV_RevealWindow(document);
  TV_ActivateWindow(document);
  // Activation takes a while on a real desktop; the palette's state counts once the document is
  // the active window.
  ASSERT_TRUE(runUntil([&] { return host::ActiveWindow() == hostOf(document); }));
  EXPECT_TRUE(driver::WindowOnScreen(hostOf(tools)));
  driver::ActivateOtherProgram();
  EXPECT_TRUE(runUntil([&] { return !driver::WindowOnScreen(hostOf(tools)); })) << "hidden in the background";
  TV_ActivateWindow(document);
  EXPECT_TRUE(runUntil([&] { return driver::WindowOnScreen(hostOf(tools)); })) << "back with the application";
}

}  // namespace
}  // namespace requester_gtk_test
