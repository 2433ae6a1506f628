// The menu bar and the tool bar of document windows on the GTK backend under
// the private Xvfb: the bar shows the model with its key labels, an item
// chosen in it and a served key reach the application, the tool bar shows
// and hides in every document window and reports clicks, the content keeps
// its size and its clicks below the bars, and the context-menu key reaches
// the window (with a screenshot).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "TalvenorApp.h"
#include "gtk_fixture.h"
#include "host.h"
#include "host_testing.h"

namespace host = talvenor::host;
namespace driver = talvenor::host::test;
namespace fs = std::filesystem;

namespace menubar_gtk_test {
namespace {

// Starts the application with a menu resource and a callback, then checks that menu picks, a menu
// key, tool bar clicks and pointer input arrive as the right messages. Two callbacks feed two
// records through the static `current`: onMessage fills `messages` for the application, onWindow
// fills `seen` for the document windows. Tests act through the driver, run the loop until the
// expected count is reached, and then read the stored values. The menu has to be in its file
// before TV_AppInit, which is told the file and the bar's number.
constexpr uint16_t kBar = 2000;

// The menu's number must equal kBar. The driver addresses items by position from 0, so New is 0,
// Save As 1 and Mark 2, while messages carry the ids 101, 103 and 104.
constexpr char kResources[] =
    "MENU #2000\n"
    "MTITLE #100 L:_File\n"
    "MITEM #101 L:New\n"
    "MITEM #103 L:'Save As...' K:<menu>S\n"
    "MITEM #104 L:Mark CHECK\n";

// Serves both callbacks. Application messages have no position and store zeros in x and y.
struct Seen {
  uint16_t type;
  uintptr_t data;
  int16_t x, y;
};

class GtkMenuBarTest : public GtkFixture {
 protected:
  // Order counts here: folders, then `current`, then the resource file, then start-up, which gets
  // the file's path as an argument and may already call onMessage.
  void SetUp() override {
    if (backend != host::Backend::Gtk) GTEST_SKIP() << "no X display: the GTK backend cannot start";
    ASSERT_TRUE(folders.emplace().made());
    current = this;
    const fs::path file = fs::path(getenv("HOME")) / "Menus.rsc";
    std::ofstream(file) << kResources;
    const std::string word = "RSRCFILE=" + file.string();
    TV_SystemInit();
    char program[] = "program";
    // Arguments are passed as writable char pointers, so the word is copied into a vector and
    // given its closing zero by hand.
    std::vector<char> rsrc(word.begin(), word.end());
    rsrc.push_back(0);
    char *argv[] = {program, rsrc.data(), nullptr};
    app = TV_AppInit(2, argv, APPATTR_Name, "GtkMenuBarTest", APPATTR_Callback, onMessage, APPATTR_MenuBar, kBar,
                     TAG_END);
    ASSERT_NE(app, nullptr);
    ASSERT_NE(app->menubar, nullptr);
  }

  // GoogleTest runs this after a skip as well, so the backend is checked again. Windows are freed
  // before the application, and `current` outlasts both because the callbacks read through it
  // unchecked.
  void TearDown() override {
    if (backend != host::Backend::Gtk) return;
    for (WindowHandle *window : windows) TV_FreeWindow(window);
    TV_AppCleanup(app);
    TV_SystemCleanup();
    current = nullptr;
    folders.reset();
  }

  // A tool bar message carries a pointer to a WinMsg in its value, so the id is taken out during
  // the call and no pointer is kept. Other types store the value as it came.
  static int32_t onMessage(AppMsg *message) {
    uintptr_t value = message->value;
    if (message->type == APPMSG_TOOLBAR) value = reinterpret_cast<WinMsg *>(message->value)->id;
    current->messages.push_back({message->type, value, 0, 0});
    return 0;
  }

  static int32_t onWindow(WinMsg *message) {
    current->seen.push_back({message->type, message->data, message->x, message->y});
    return 0;
  }

  // The window is recorded before it is shown, so TearDown frees it whatever the test does next.
  // The 400 by 300 asked for here is the content size that the tool bar test expects to find
  // unchanged.
  WindowHandle *openDocument(int32_t left) {
    WindowHandle *window = TV_CreateWindow(app, WINATTR_Callback, onWindow, WINATTR_Left, left, WINATTR_Top, 150,
                                           WINATTR_Width, 400, WINATTR_Height, 300, TAG_END);
    if (!window) return nullptr;
    windows.push_back(window);
    TV_RevealWindow(window);
    runUntil([&] { return driver::WindowOnScreen(hostOf(window)); });
    return window;
  }

  static host::Window *hostOf(const WindowHandle *window) { return static_cast<host::Window *>(window->hostwindow); }

  // Looks up title 100 in the bar and returns its submenu, which the driver calls then index by
  // position. The title must exist, since the lookup's result is read unchecked.
  host::Menu *fileMenu() const {
    void *menu = nullptr;
    int32_t position = 0;
    return static_cast<host::Menu *>(find_menu_item(app, kBar, 100, MENU_NONE, MENU_NONE, &menu, &position)->submenu);
  }

  // Counts application messages, whereas seenCount counts window messages. The two must not be
  // mixed, as each has its own set of types.
  size_t count(uint16_t type) const { return static_cast<size_t>(std::ranges::count(messages, type, &Seen::type)); }
  size_t seenCount(uint16_t type) const { return static_cast<size_t>(std::ranges::count(seen, type, &Seen::type)); }

  static inline GtkMenuBarTest *current = nullptr;
  std::optional<PrivateFolders> folders;
  apphandle app = nullptr;
  std::vector<WindowHandle *> windows;
  std::vector<Seen> messages, seen;
};

TEST_F(GtkMenuBarTest, TheBarShowsTheModelAndReportsPicksAndKeys) {
  WindowHandle *window = openDocument(200);
  ASSERT_NE(window, nullptr);
  // Help lands after the three items from the resource, which makes it position 3 for the driver.
  ASSERT_EQ(TV_AddMenuItem(app, kBar, 100, "Help", 0, MENUKEY_F(1), 0, 105), 1);
  EXPECT_EQ(driver::ShownMenuKey(hostOf(window), fileMenu(), 1), "Ctrl+S");
  EXPECT_EQ(driver::ShownMenuKey(hostOf(window), fileMenu(), 3), "F1");
  ASSERT_TRUE(driver::ChooseMenuBarItem(hostOf(window), fileMenu(), 1));
  ASSERT_TRUE(runUntil([&] { return count(APPMSG_MENU) == 1; }));
  // The item's id sits above the low 16 bits: 103 arrives as 6750208 plus any qualifiers, and the
  // shift brings back 103.
  EXPECT_EQ(messages[0].data >> 16, 103u);
  ASSERT_EQ(TV_CheckMenuItem(app, kBar, 100, 104, 1), 1);
  ASSERT_TRUE(driver::ChooseMenuBarItem(hostOf(window), fileMenu(), 2)) << "a check item after its mark changed";
  ASSERT_TRUE(runUntil([&] { return count(APPMSG_MENU) == 2; }));
  EXPECT_EQ(messages[1].data >> 16, 104u);
  driver::PressKey(hostOf(window), 's', 0, host::kQualControl);
  driver::ReleaseKey(hostOf(window), 's', 0, host::kQualControl);
  ASSERT_TRUE(runUntil([&] { return count(APPMSG_MENU) == 3; }));
  // With a key the low half matters too, so the whole value is compared: id 103 above, the Control
  // qualifier below.
  EXPECT_EQ(messages[2].data, uintptr_t{103} << 16 | host::kQualControl);
}

TEST_F(GtkMenuBarTest, TheToolBarShowsInEveryDocumentWindowAndTheContentKeepsItsPlace) {
  WindowHandle *first = openDocument(100);
  ASSERT_NE(first, nullptr);
  ToolBarRecord *toolbar = TV_CreateToolBar(app);
  ASSERT_NE(toolbar, nullptr);
  List *sources = TV_CreateList(app, TAG_END);
  // Zeroed with one entry more than is filled, so the third ends the record.
  NodeRecord record[3] = {};
  record[0] = {NRTYPE_TEXT, 0, NRALIGN_LEFT, 0, 0, 0, reinterpret_cast<uintptr_t>("Open")};
  record[1] = {NRTYPE_ICON, 0, NRALIGN_CENTER, 0, 0, 0, 0x100};
  // Eight bytes of node data hold the text copied in below, which needs six with its closing zero.
  // The user data 7 is the value expected back when the item is clicked.
  void *node = TV_CreateNode(app, 8, NODEATTR_Record, record, NODEATTR_UserData, uintptr_t{7}, TAG_END);
  std::strcpy(static_cast<char *>(node), "Opens");
  TV_AddNodeTail(sources, node);
  TV_SetToolBarAttr(toolbar, TOOLBARATTR_Items, sources, TOOLBARATTR_Visible, 1, TAG_END);
  while (void *n = TV_RemoveNodeHead(sources)) TV_FreeNode(n);
  TV_FreeList(sources);

  driver::ToolBarState state;
  ASSERT_TRUE(runUntil([&] { return driver::ReadToolBar(hostOf(first), state) && state.shown; }));
  runUntil([] { return false; }, 300);  // the desktop paints the bars
  // The whole window, bars and all: above the content the menu bar and the
  // tool bar show their titles and items.
  const std::filesystem::path shot = std::filesystem::path(TALVENOR_TEST_OUTPUT) / "menubar_toolbar.png";
  std::filesystem::create_directories(shot.parent_path());
  ASSERT_TRUE(driver::SnapshotWholeWindow(hostOf(first), shot.c_str()));
  const Picture picture(shot);
  ASSERT_TRUE(picture.valid());
  // Whatever the whole window has beyond its content height is taken as the bars: a picture 360
  // high over content of 300 leaves 60.
  const int32_t bars = picture.height() - host::WindowContentSize(hostOf(first)).height;
  EXPECT_GE(bars, 40) << "a menu bar and a tool bar above the content";
  const host::Rect strip{0, 0, picture.width(), bars};
  EXPECT_GT(picture.differing(strip, picture.dominant(strip)), 100) << "the bars show their titles and items";
  // Declared outside the wait so that a failure can print the last size measured.
  host::Size size;
  ASSERT_TRUE(runUntil([&] {
    size = host::WindowContentSize(hostOf(first));
    return size.width == 400 && size.height == 300;
  })) << "the bars sit above the content, which keeps its size: "
      << size.width << " x " << size.height;
  driver::Click(hostOf(first), 120, 90, host::kButtonPrimary, 1, 0);
  // Waiting for the release means the press before it has been recorded too.
  ASSERT_TRUE(runUntil([&] { return seenCount(WINMSG_BUTTONUP) == 1; }));
  auto down = std::ranges::find(seen, uint16_t{WINMSG_BUTTONDOWN}, &Seen::type);
  ASSERT_NE(down, seen.end());
  EXPECT_EQ(down->x, 120);
  EXPECT_EQ(down->y, 90) << "a click lands where it was aimed, below the bars";

  ASSERT_TRUE(driver::ClickToolItem(hostOf(first), 0));
  ASSERT_TRUE(runUntil([&] { return count(APPMSG_TOOLBAR) == 1; }));
  EXPECT_EQ(messages.back().data, 7u);

  // Opened after the tool bar was made visible, this window must show it without being told.
  // Hiding it must then reach both windows.
  WindowHandle *second = openDocument(600);
  ASSERT_TRUE(runUntil([&] { return driver::ReadToolBar(hostOf(second), state) && state.shown; }));
  TV_SetToolBarAttr(toolbar, TOOLBARATTR_Visible, 0, TAG_END);
  for (WindowHandle *window : {first, second})
    EXPECT_TRUE(runUntil([&] { return driver::ReadToolBar(hostOf(window), state) && !state.shown; }));
  WindowHandle *third = openDocument(300);
  // Read once without a wait: a window opened while the tool bar is hidden must start without it.
  ASSERT_TRUE(driver::ReadToolBar(hostOf(third), state));
  EXPECT_FALSE(state.shown);
}

TEST_F(GtkMenuBarTest, TheContextMenuKeyPressesTheRightButton) {
  WindowHandle *window = openDocument(200);
  ASSERT_NE(window, nullptr);
  driver::PressContextMenuKey(hostOf(window));
  ASSERT_TRUE(runUntil([&] { return seenCount(WINMSG_BUTTON2DOWN) == 1; }));
  // The wait above has proved that one such message exists, so the search result can be read
  // directly.
  EXPECT_EQ(std::ranges::find(seen, uint16_t{WINMSG_BUTTON2DOWN}, &Seen::type)->data, 1u);
}

}  // namespace
}  // namespace menubar_gtk_test
