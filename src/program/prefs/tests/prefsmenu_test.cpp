// The View and Help menu items and the setup items, picked through the menu
// dispatcher: the one command line each switch records, the help page each
// Help item hands to the desktop's opener (a stand-in opener on the path
// writes what it got), and the setup requesters they open, cancelled.
#include <sys/wait.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/global.h"
#include "documents/documents.h"
#include "prefs/prefs.h"
#include "shell/shell.h"
#include "tests/program_fixture.h"
#include "tests/recording_fixture.h"
#include "tests/requester_fixture.h"
#include "windows/windows.h"

namespace prefsmenu_test {
namespace {

class PrefsMenu : public ProgramTest {
 protected:
  // The lines a pick of the menu item records, every requester it opens
  // cancelled (their ids in `opened`).
  std::vector<std::string> recordedBy(const std::function<void()> &pick, std::vector<uint16_t> *opened = nullptr) {
    RequesterUser user;
    EXPECT_EQ(run("StartRecording"), 1);
    TV_TestSetRequesterHook(answerRequester, &user);
    pick();
    TV_TestSetRequesterHook(nullptr, nullptr);
    if (opened) *opened = user.opened;
    return recordedCommands();
  }
};

// Each switch of the View menu, and the palette layout, runs and records
// its one line, and the command takes it without an error.
TEST_F(PrefsMenu, EachSwitchRecordsItsOneLine) {
  struct Case {
    uint16_t item;
    const char *line;
  } cases[] = {
      {718, "TOOLBAR TOGGLE"},
      {710, "MAINTOOLBOX TOGGLE"},
      {711, "EDITPALETTE TOGGLE"},
      {712, "COLORPALETTE TOGGLE"},
      {713, "STYLEPALETTE TOGGLE"},
      {714, "SCRIPTPALETTE TOGGLE"},
      {719, "LAYERPALETTE TOGGLE"},
      {715, "PAGEPALETTE TOGGLE"},
      {716, "DOCUMENTPALETTE TOGGLE"},
      {717, "SAVESNAPSHOT DEFAULT"},
      {7030, "SETVIEWDEFAULTS PICTURES TOGGLE"},
      {7031, "SETVIEWDEFAULTS DRAWINGS TOGGLE"},
      {7032, "SETVIEWDEFAULTS OUTLINE TOGGLE"},
      {7033, "SETVIEWDEFAULTS TEXTLINKS TOGGLE"},
      {7034, "SETVIEWDEFAULTS INVISIBLES TOGGLE"},
      {7035, "SETVIEWDEFAULTS WIREFRAME TOGGLE"},
  };
  for (const Case &c : cases) {
    clearError();
    const auto lines = recordedBy([&] { menupick(c.item, 0); });
    EXPECT_EQ(lines, std::vector<std::string>{c.line}) << c.item << "\n" << joinedLines(lines);
    EXPECT_EQ(error(), 0u) << c.line << ": " << errorText();
  }
  EXPECT_EQ(recordedBy(Rsave_settings), std::vector<std::string>{"SAVESETTINGS DEFAULT"});
  EXPECT_EQ(error(), 0u) << errorText();
}

// The view switches change the defaults of new windows, each its own bit,
// and twice gives back what was there.
TEST_F(PrefsMenu, AViewSwitchFlipsItsDefault) {
  const uint32_t before = gd->viewflags;
  menupick(7030, 0);
  EXPECT_EQ(gd->viewflags ^ before, VIEW_PICTURES);
  menupick(7030, 0);
  EXPECT_EQ(gd->viewflags, before);
}

// A help book of the test's own whose pages are those string table 103
// names, and an opener on the path that writes the address it was given.
class HelpMenu : public PrefsMenu {
 protected:
  void SetUp() override {
    PrefsMenu::SetUp();
    namespace fs = std::filesystem;
    fs::create_directories(path("book"));
    fs::create_directories(path("bin"));
    for (uint16_t page = 2; page <= 16; page += 2)
      if (const char *name = TV_GetString(vlmApp, 103, page)) writeFile(path("book/") + name, "<html/>");
    writeFile(path("bin/xdg-open"), "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + path("opened") + "\"\n");
    fs::permissions(path("bin/xdg-open"), fs::perms::owner_all);
    search_.emplace("PATH", path("bin"));
    book = fs::canonical(path("book")).string();
    TV_SetAppAttr(vlmApp, APPATTR_HelpFolder, book.c_str(), TAG_END);
  }
  void TearDown() override {
    search_.reset();
    PrefsMenu::TearDown();
  }

  // The address the opener got from one pick; empty when none was started.
  std::string opened(const std::function<void()> &pick) {
    std::filesystem::remove(path("opened"));
    const auto lines = recordedBy(pick);
    EXPECT_TRUE(lines.empty()) << joinedLines(lines);
    int status = 0;
    if (waitpid(-1, &status, 0) < 0) return "";
    std::string address = readFile(path("opened")).value_or("<nothing written>");
    if (!address.empty() && address.back() == '\n') address.pop_back();
    return address;
  }

  std::string book;

 private:
  std::optional<ScopedEnv> search_;
};

struct HelpItem {
  const char *what;
  std::function<void()> pick;
  const char *page, *anchor;  // as string table 103 gives them
};

const std::vector<HelpItem> &helpItems() {
  static const std::vector<HelpItem> items = {
      {"Vellumet5 Help", [] { menupick(801, 0); }, "vellumet5.html", "contents"},
      {"Scripting", [] { menupick(811, 0); }, "scripts.html", "editor"},
      {"technical help", Rtechhelp, "technical.html", "support"},
      {"Help Index", [] { menupick(802, 0); }, "index.html", "index"},
      {"Tutorials", [] { menupick(810, 0); }, "tutorials.html", "first-steps"},
      {"On the Web", [] { menupick(812, 0); }, "web.html", "links"},
      {"Quick Reference", [] { menupick(813, 0); }, "quickref.html", "keys"},
      {"How to Use Help", [] { menupick(814, 0); }, "howtouse.html", "reading"},
  };
  return items;
}

TEST_F(HelpMenu, EachItemOpensItsPageAndPlaceInTheBook) {
  EXPECT_STREQ(TV_GetString(vlmApp, 103, 1), "Help");
  for (const HelpItem &item : helpItems())
    EXPECT_EQ(opened(item.pick), "file://" + book + "/" + item.page + "#" + item.anchor) << item.what;
}

// Without the book, or with a book that lacks the page, the opener is not
// started and nothing is recorded.
TEST_F(HelpMenu, AMissingBookOrPageOpensNothing) {
  TV_SetAppAttr(vlmApp, APPATTR_HelpFolder, path("missing").c_str(), TAG_END);
  for (const HelpItem &item : helpItems()) EXPECT_EQ(opened(item.pick), "") << item.what;
  TV_SetAppAttr(vlmApp, APPATTR_HelpFolder, book.c_str(), TAG_END);
  std::filesystem::remove(path("book/index.html"));
  EXPECT_EQ(opened([] { menupick(802, 0); }), "");
  EXPECT_EQ(Rhelp(), 1) << "the other pages are still there";
  int status = 0;
  waitpid(-1, &status, 0);
}

// The book the run tree ships, found as the program finds it at start-up
// (string 103/1, a folder of the resources): every Help item opens a page
// of it that holds the item's anchor.
TEST_F(HelpMenu, TheShippedBookHoldsEveryPageAndAnchor) {
  namespace fs = std::filesystem;
  TV_SetAppAttr(vlmApp, APPATTR_HelpFolder, TV_GetString(vlmApp, 103, 1), TAG_END);
  char resources[TV_PATHSIZE] = {};
  ASSERT_NE(TV_MakePathAH(vlmApp, FOLDER_RESOURCES, nullptr, resources, sizeof resources), nullptr);
  const fs::path shipped = fs::path(resources) / TV_GetString(vlmApp, 103, 1);
  ASSERT_TRUE(fs::is_directory(shipped)) << shipped;
  const std::string shippedBook = fs::canonical(shipped).string();
  for (const HelpItem &item : helpItems()) {
    SCOPED_TRACE(item.what);
    EXPECT_EQ(opened(item.pick), "file://" + shippedBook + "/" + item.page + "#" + item.anchor);
    const std::string page = readFile(shippedBook + "/" + item.page).value_or("");
    const std::string anchor(item.anchor);
    EXPECT_TRUE(page.find("id=\"" + anchor + '"') != std::string::npos ||
                page.find("name=\"" + anchor + '"') != std::string::npos)
        << item.page << " has no place " << anchor;
  }
}

// The setup items with a document window open: each opens its requester,
// and cancelled it records nothing and changes nothing. The clock moves only
// when a test advances it: the program's first one-second tick, served while
// a requester is modal, activates the document window, whose focus debug
// lines would join what a case reads whenever a loaded machine let that
// second pass inside the requester.
class SetupMenu : public PrefsMenu {
 protected:
  void SetUp() override {
    PrefsMenu::SetUp();
    talvenor::host::test::SetClockMode(talvenor::host::test::ClockMode::Manual);
    document = VLM_TestCreateDocument(1, 0);
    ASSERT_NE(document, nullptr);
    ASSERT_NE(VLM_TestOpenDWindow(document, 600, 400, 1000), nullptr);
  }
  void TearDown() override {
    talvenor::host::test::SetClockMode(talvenor::host::test::ClockMode::RealTime);
    PrefsMenu::TearDown();
  }

  // What picking the item writes on standard output, and the requesters
  // it opened (each cancelled).
  std::string printed(uint16_t item, std::vector<uint16_t> &opened) {
    RequesterUser user;
    TV_TestSetRequesterHook(answerRequester, &user);
    testing::internal::CaptureStdout();
    menupick(item, 0);
    std::string text = testing::internal::GetCapturedStdout();
    TV_TestSetRequesterHook(nullptr, nullptr);
    opened = user.opened;
    return text;
  }

  Document *document = nullptr;
};

TEST_F(SetupMenu, CancelledRequestersChangeNothing) {
  const uintptr_t across = TV_GetAppAttr(vlmApp, APPATTR_ResolutionX);
  struct Case {
    uint16_t item, requester;
  } cases[] = {{1310, 1001}, {1312, 1034}, {1314, 103}, {2502, 3086}};
  for (const Case &c : cases) {
    std::vector<uint16_t> opened;
    const auto lines = recordedBy([&] { menupick(c.item, 0); }, &opened);
    EXPECT_EQ(opened, std::vector<uint16_t>{c.requester}) << c.item;
    EXPECT_TRUE(lines.empty()) << c.item << "\n" << joinedLines(lines);
  }
  EXPECT_EQ(TV_GetAppAttr(vlmApp, APPATTR_ResolutionX), across);
}

// The printer setup gets the document's print setup only while the
// system's printing is in use (the desktop's page setup, which answers as
// cancelled here); its debug line says which, and only when debug output
// was asked for.
TEST_F(SetupMenu, ThePrinterSetupGetsTheDocumentsSetupOnlyWithSystemPrinting) {
  document->printsetup = TVD_LoadPrintSetup(gd->display, nullptr, 0);
  ASSERT_NE(document->printsetup, nullptr);
  char handle[32];
  std::snprintf(handle, sizeof handle, "%X", static_cast<uint32_t>(reinterpret_cast<uintptr_t>(document->printsetup)));
  std::vector<uint16_t> opened;
  gd->usesystemprinting = 1;
  EXPECT_EQ(printed(1310, opened), "") << "no debug output unasked";
  const char *debug[] = {"DEBUG"};
  TV_SetAppArgCV(vlmApp, 1, debug);
  struct Case {
    uint16_t system;
    std::string line;
    std::vector<uint16_t> opened;
  } cases[] = {
      {0, "Rprint_prefs usesystemprinting:0 printsetuph:0\n", {1001}},
      {1, std::string("Rprint_prefs usesystemprinting:1 printsetuph:") + handle + "\n", {}},
  };
  for (const Case &c : cases) {
    gd->usesystemprinting = c.system;
    EXPECT_EQ(printed(1310, opened), c.line);
    EXPECT_EQ(opened, c.opened) << c.line;
  }
  TV_DeleteAppArg(vlmApp, "DEBUG");
}

}  // namespace
}  // namespace prefsmenu_test
