// The layout table without a display: every requester of the tree's
// resource files opened on a pretended screen of 1280 by 800 pixels with a
// panel and window decorations, texts measured by pango as under GTK; and
// the faults the table looks for, shown to be found.
#include "layout_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "settings_fixture.h"

namespace host = talvenor::host;
namespace driver = talvenor::host::test;
namespace fs = std::filesystem;

namespace {

class LayoutTableTest : public SettingsFolder {
 protected:
  void SetUp() override {
    SettingsFolder::SetUp();
    ASSERT_EQ(host::Start({.noDisplay = true}), host::Backend::NoDisplay);
    driver::SetClockMode(driver::ClockMode::Manual);
    host::ScreenInfo screen;
    screen.bounds = {0, 0, layout_table::kScreenWidth - 1, layout_table::kScreenHeight - 1};
    screen.workArea = {0, 27, layout_table::kScreenWidth - 1, layout_table::kScreenHeight - 1};
    driver::SetScreens(&screen, 1);
    driver::SetFrameInsets({1, 30, 1, 1});
    TV_SystemInit();
    Words words({});
    app = TV_AppInit(words.argc(), words.argv(), APPATTR_Name, "LayoutTable", RSRCINIT_OwnFile, 0, TAG_END);
    ASSERT_NE(app, nullptr);
  }

  void TearDown() override {
    TV_AppCleanup(app);
    TV_SystemCleanup();
    host::Stop();
    SettingsFolder::TearDown();
  }

  // Opens every requester of a resource file in turn and answers what was
  // found; `name` names the file in the messages.
  std::vector<layout_table::Opened> openAll(const fs::path &file, const std::string &name) {
    std::vector<layout_table::Opened> all;
    RsrcHandle *handle = RSRC_CreateRsrcHandle(app, file.c_str());
    EXPECT_NE(handle, nullptr) << file;
    if (!handle) return all;
    for (const RsrcRequester *description : layout_table::requestersOf(handle)) {
      const std::string what = name + " #" + std::to_string(description->id);
      WindowHandle *requester = TV_CreateRequesterRH(app, handle, description->id);
      EXPECT_NE(requester, nullptr) << what;
      if (!requester) continue;
      TV_RevealWindow(requester);
      driver::RunUntilIdle();
      all.push_back(layout_table::readBack(what, requester, *description));
      TV_FreeRequester(requester);
    }
    RSRC_DestroyRsrcHandle(handle);
    return all;
  }

  apphandle app = nullptr;
};

std::string faultsOf(const layout_table::Opened &opened) {
  std::string text =
      " (content " + std::to_string(opened.content.width) + " by " + std::to_string(opened.content.height) + ")";
  for (const std::string &fault : opened.faults) text += "\n  " + fault;
  return text;
}

TEST_F(LayoutTableTest, EveryRequesterOfTheTreeFitsTheScreenAndShowsEachControlWhole) {
  const fs::path tree = fs::path(TALVENOR_APP_SOURCE) / ".." / "..";
  size_t checked = 0;
  for (const fs::path &file : layout_table::resourceFiles(tree)) {
    for (const layout_table::Opened &opened : openAll(file, fs::relative(file, tree).string())) {
      EXPECT_TRUE(opened.faults.empty()) << opened.name << faultsOf(opened);
      EXPECT_TRUE(!opened.declaresShown || !opened.boxes.empty()) << opened.name << " shows nothing";
      ++checked;
    }
  }
  EXPECT_GE(checked, 20u) << "the tree's resource files hold that many requesters";
}

// The start-up box is as wide as its texts declare, 320 pixels and its
// margins, not eight times that.
TEST_F(LayoutTableTest, TheStartUpBoxOpensAtItsDeclaredWidth) {
  const fs::path file = fs::path(TALVENOR_APP_SOURCE) / ".." / ".." / "program" / "Vellumet5.rsc";
  for (const layout_table::Opened &opened : openAll(file, "Vellumet5.rsc")) {
    if (opened.name != "Vellumet5.rsc #1011") continue;
    EXPECT_GE(opened.content.width, 320);
    EXPECT_LE(opened.content.width, 400);
    EXPECT_LE(opened.content.height, 560);
    return;
  }
  FAIL() << "requester 1011 was not found";
}

// Each check of the table finds the fault it is for.
TEST_F(LayoutTableTest, TheTableFindsWhatItLooksFor) {
  struct Case {
    const char *requester;
    const char *fault;
  } cases[] = {
      // Pixels written where the kind reads units of eight: 2,560 pixels.
      {"REQUESTER #1 L:Wide\nVBOX\n DISPLAY #2 W#320 S:Text\nEND\n", "declares width 2560"},
      {"REQUESTER #1 L:Tall\nVBOX\n LISTVIEW #2 W#10 H#200\nEND\n", "declares height 3200"},
      // Cells without their right and bottom edges form no grid: the
      // fields stay where they were made.
      {"REQUESTER #1 L:Grid\nVBOX\n GRID\n  STRING #2 L:One L#0 T#0\n  STRING #3 L:Two L#0 T#1\n END\nEND\n", "covers"},
  };
  for (const Case &c : cases) {
    const fs::path file = path("Case.rsc");
    writeFile(file.string(), c.requester);
    const std::vector<layout_table::Opened> opened = openAll(file, "case");
    ASSERT_EQ(opened.size(), 1u) << c.requester;
    EXPECT_NE(faultsOf(opened[0]).find(c.fault), std::string::npos) << c.requester << "\nfound:" << faultsOf(opened[0]);
  }
}

}  // namespace
