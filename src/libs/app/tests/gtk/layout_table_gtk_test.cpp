// The layout table under the private Xvfb: every requester of the tree's
// resource files opened as GTK shows it, its widgets' allocations and
// natural sizes read back from the desktop, and a picture of each saved
// (screenshots/layout-*.png) in which every control that draws something
// shows pixels of its own inside its allocation.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "gtk_fixture.h"
#include "tests/layout_table.h"

namespace host = talvenor::host;
namespace driver = talvenor::host::test;
namespace fs = std::filesystem;

namespace {

std::string fileName(std::string name) {
  for (char &c : name)
    if (c == '/' || c == ' ' || c == '#') c = '-';
  return "layout-" + name + ".png";
}

class GtkLayoutTableTest : public GtkFixture {
 protected:
  void SetUp() override {
    if (backend != host::Backend::Gtk) GTEST_SKIP() << "no X display: the GTK backend cannot start";
    ASSERT_TRUE(folders.emplace().made());
    TV_SystemInit();
    char program[] = "program";
    char *argv[] = {program, nullptr};
    app = TV_AppInit(1, argv, APPATTR_Name, "GtkLayoutTable", RSRCINIT_OwnFile, 0, TAG_END);
    ASSERT_NE(app, nullptr);
  }

  void TearDown() override {
    if (backend != host::Backend::Gtk) return;
    TV_AppCleanup(app);
    TV_SystemCleanup();
    folders.reset();
  }

  // Opens the requester as the desktop shows it, reads it back and saves
  // its picture; checks that what should draw drew.
  void check(RsrcHandle *handle, const RsrcRequester &description, const std::string &what, size_t &checked) {
    WindowHandle *requester = TV_CreateRequesterRH(app, handle, description.id);
    ASSERT_NE(requester, nullptr) << what;
    auto *window = static_cast<host::Window *>(requester->hostwindow);
    TV_RevealWindow(requester);
    EXPECT_TRUE(runUntil([&] { return driver::WindowOnScreen(window); })) << what;
    runUntil([] { return false; }, 300);  // the desktop paints what it laid out
    const layout_table::Opened opened = layout_table::readBack(what, requester, description);
    std::string faults;
    for (const std::string &fault : opened.faults) faults += "\n  " + fault;
    EXPECT_TRUE(opened.faults.empty()) << what << faults;
    const std::string name = fileName(what);
    EXPECT_GT(saveScreenshot(window, name.c_str()), 0u) << what;
    const Picture picture(fs::path(TALVENOR_TEST_OUTPUT) / name);
    ASSERT_TRUE(picture.valid()) << what;
    EXPECT_EQ(picture.width(), opened.content.width) << what;
    const uint32_t background = picture.background();
    for (const layout_table::Box &box : opened.painted)
      EXPECT_GT(picture.differing(box.rect, background), 2) << what << ": " << box.what << " shows nothing";
    TV_FreeRequester(requester);
    ++checked;
  }

  std::optional<PrivateFolders> folders;
  apphandle app = nullptr;
};

TEST_F(GtkLayoutTableTest, EveryRequesterOfTheTreeFitsTheScreenAndShowsEachControlWhole) {
  const fs::path tree = fs::path(TALVENOR_APP_SOURCE) / ".." / "..";
  size_t checked = 0;
  for (const fs::path &file : layout_table::resourceFiles(tree)) {
    RsrcHandle *handle = RSRC_CreateRsrcHandle(app, file.c_str());
    ASSERT_NE(handle, nullptr) << file;
    for (const RsrcRequester *description : layout_table::requestersOf(handle))
      check(handle, *description, fs::relative(file, tree).string() + " #" + std::to_string(description->id), checked);
    RSRC_DestroyRsrcHandle(handle);
  }
  EXPECT_GE(checked, 20u);
}

}  // namespace
