// The program's start-up and shut-down: what start-up opens and decides
// (plug-in families, menus, pop-up lists, the timer), what stops it
// (plug-ins named twice, a special output that cannot open), and the
// application callback with its one-second tick.
#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "TalvenorOS_testing.h"
#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "host_testing.h"
#include "prefs/prefs.h"
#include "shell/shell.h"
#include "tests/program_fixture.h"
#include "windows/windows.h"

namespace {

namespace fs = std::filesystem;
namespace driver = talvenor::host::test;

// The menu bar's titles and items the start-up decides on.
constexpr int32_t kBar = 2000, kFile = 100, kType = 400, kObjects = 500, kTable = 431;

class StartUp : public ProgramTest {
 protected:
  // Each case's first start reads the plug-ins whole, as the program's
  // first start does: what it keeps of them is what the cases compare.
  FirstStart firstStart() const override { return FirstStart::kResourceIndex; }

  // The run tree as a resources folder, its plug-in folders (Filters,
  // Engines) holding the start-up test plug-ins named.
  std::string withPlugins(const std::map<std::string, std::vector<std::string>> &folders) {
    const fs::path run(TALVENOR_RUN_DIR), root(path("plugged"));
    fs::create_directory(root);
    for (const fs::directory_entry &entry : fs::directory_iterator(run))
      if (!folders.count(entry.path().filename())) fs::create_symlink(entry.path(), root / entry.path().filename());
    for (const auto &[folder, files] : folders) {
      fs::create_directory(root / folder);
      for (const std::string &file : files)
        fs::create_symlink(fs::path(TALVENOR_TEST_PLUGIN_DIR) / "Start-up" / file, root / folder / file);
    }
    return root;
  }

  static bool hasItem(int32_t title, int32_t item, int32_t sub = MENU_NONE) {
    void *menu = nullptr;
    int32_t position = 0;
    return find_menu_item(vlmApp, kBar, title, item, sub, &menu, &position) != nullptr;
  }

  static std::vector<std::string> names(List *list) {
    std::vector<std::string> all;
    for (void *node = TV_FirstNode(list); node; node = TV_NextNode(node))
      all.emplace_back(reinterpret_cast<const char *>(TV_GetNodeAttr(node, NODEATTR_Name)));
    return all;
  }

  static uintptr_t data(List *list, int32_t index) {
    void *node = TV_FirstNode(list);
    while (node && index-- > 0) node = TV_NextNode(node);
    return node ? TV_GetNodeAttr(node, NODEATTR_UserData) : ~uintptr_t{0};
  }
};

TEST_F(StartUp, OpensWhatTheProgramRunsOnAndDecidesTheMenus) {
  EXPECT_EQ(said().find("error"), std::string::npos) << said();
  ASSERT_NE(gd->timer, nullptr) << "the one-second timer";
  EXPECT_EQ(gd->timer->interval, 1u);
  EXPECT_EQ(gd->autosavecountdown, 10);
  EXPECT_EQ(gd->navigatorcountdown, 1);
  EXPECT_NE(gd->textcontextmenu, nullptr);
  EXPECT_NE(gd->objectcontextmenu, nullptr);
  EXPECT_EQ(gd->noengines, 1) << "the run tree has no engine of the formats' subtype";

  ASSERT_NE(vlmApp->menubar, nullptr) << "menu bar 2000 of the resource file";
  for (int32_t item : {120, 121, 122, 123}) EXPECT_FALSE(hasItem(kFile, item)) << item;
  EXPECT_FALSE(hasItem(kFile, 124)) << "no engine: no Formats item";
  EXPECT_FALSE(hasItem(kType, kTable, 4333)) << "no DEBUGFORMULA: no formula debugging";
  EXPECT_FALSE(hasItem(kObjects, 520));
  for (int32_t item : {101, 130, 160}) EXPECT_TRUE(hasItem(kFile, item)) << item;
  EXPECT_TRUE(hasItem(kType, kTable, 4310));
  EXPECT_TRUE(hasItem(kType, 401)) << "the font item";

  for (uint16_t requester : {1011, 3138}) {
    WindowHandle *made = TV_CreateRequester(vlmApp, requester);
    EXPECT_NE(made, nullptr) << "requester " << requester;
    TV_FreeRequester(made);
  }

  const std::vector<std::string> sizes = names(gd->typesizes);
  ASSERT_EQ(sizes.size(), 24u);
  EXPECT_EQ(sizes.front(), "6");
  EXPECT_EQ(data(gd->typesizes, 0), 6u * 25400);
  EXPECT_EQ(sizes[22], "144");
  EXPECT_EQ(data(gd->typesizes, 22), 144u * 25400);
  EXPECT_EQ(TV_LastNode(gd->typesizes), gd->sizeother);
  EXPECT_EQ(data(gd->typesizes, 23), 0u);
  const std::vector<std::string> widths = names(gd->typewidths);
  ASSERT_EQ(widths.size(), 15u);
  EXPECT_EQ(widths.front(), "50%");
  EXPECT_EQ(widths[13], "200%");
  EXPECT_EQ(data(gd->typewidths, 13), 20000u);
  EXPECT_EQ(TV_LastNode(gd->typewidths), gd->widthother);
  const std::vector<std::string> scales = names(gd->viewscales);
  ASSERT_EQ(scales.size(), 12u);
  EXPECT_EQ(scales.front(), talvenor::vlm::programText(STR_SCALE_ACTUAL));
  EXPECT_EQ(TV_LastNode(gd->viewscales), gd->scaleother);
}

// A start after the first makes its plug-ins' records from what the first
// kept of them: every family lists the same modules in the same order, the
// language engines stay unloaded until called, and a called one answers as
// it did loaded.
TEST_F(StartUp, AStartFromKeptPlugInDescriptionsListsTheSameAndLoadsALanguageWhenCalled) {
  auto lists = [] {
    std::vector<std::vector<std::string>> all;
    for (List *list : {gd->filtermodules, gd->clipboardmodules, gd->effectmodules, gd->enginemodules,
                       gd->languagemodules, gd->extensionmodules})
      all.push_back(names(list));
    return all;
  };
  auto loaded = [] {
    std::set<std::string> languages;
    for (void *node = TV_FirstNode(gd->languagemodules); node; node = TV_NextNode(node))
      if (static_cast<ModuleNode *>(node)->module->library)
        languages.insert(reinterpret_cast<const char *>(TV_GetNodeAttr(node, NODEATTR_Name)));
    return languages;
  };
  auto number = [](const char *language) {
    uint8_t output[64] = {};
    NumberRequest request{1234567, 0, output, sizeof output};
    const uintptr_t done = TV_DoModule(gd->languagemodules, MODCMD_FormatNumber, MODSUB_ENGINE_LANGUAGE, &request,
                                       MODINFO_Name, language, MODTAG_NoInteraction, 1, TAG_END);
    return std::to_string(done) + ":" + std::string(reinterpret_cast<char *>(output), request.outputlength);
  };
  const std::vector<std::vector<std::string>> first = lists();
  ASSERT_GE(first[4].size(), 2u) << "the run tree's language engines";
  EXPECT_EQ(loaded().size(), first[4].size()) << "the first start loads every one";
  const std::string deutsch = number("Deutsch");

  VLM_TestEndProgram();
  ASSERT_NE(start(), nullptr) << said();
  EXPECT_EQ(said().find("error"), std::string::npos) << said();
  EXPECT_EQ(lists(), first);
  EXPECT_EQ(loaded(), std::set<std::string>{});
  EXPECT_EQ(number("Deutsch"), deutsch);
  EXPECT_EQ(loaded(), std::set<std::string>{"Deutsch"});
}

// CUPS and the thirty-odd libraries it brings load when printing first
// needs them, not at every start (checked in a process started afresh,
// where only this test's start ran; it ends there at once, as the leak
// check of a program never ended has nothing to say).
TEST_F(StartUp, AStartLoadsNoCups) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::_Exit(dlopen("libcups.so.2", RTLD_NOW | RTLD_NOLOAD) ? 1 : 0), ::testing::ExitedWithCode(0), "")
      << "CUPS loaded by the start";
}

// Started without a display the program keeps the palettes' state (shown,
// place) for the preferences, but makes no palette windows, not even when
// a command shows one, and no welcome navigator at its first tick.
TEST_F(StartUp, WithoutADisplayThePalettesKeepTheirStateAndMakeNoWindows) {
  VLM_TestEndProgram();
  VLM_TestPaletteWindows(0);
  ASSERT_NE(start(), nullptr) << said();
  using namespace talvenor::vlm::windows;
  update_navigator(0);
  EXPECT_EQ(navigatorWindow(), nullptr) << "no document window, and no display to show the navigator on";
  EXPECT_EQ(maintoolboxWindow(), nullptr);
  EXPECT_EQ(editpaletteWindow(), nullptr);
  EXPECT_EQ(scriptpaletteWindow(), nullptr);
  EXPECT_EQ(gd->toolboxopen, 1) << "shown, as the preferences say";
  EXPECT_EQ(gd->palettes[PALETTE_EDIT].open, 1);
  EXPECT_EQ(gd->palettes[PALETTE_SCRIPT].open, 1);
  ASSERT_EQ(run("SCRIPTPALETTE HIDE"), 1);
  ASSERT_EQ(run("EDITPALETTE AT 30 40"), 1);
  ASSERT_EQ(run("MAINTOOLBOX TOGGLE"), 1);
  ASSERT_EQ(run("MAINTOOLBOX TOGGLE"), 1);
  EXPECT_EQ(gd->toolboxopen, 1);
  EXPECT_EQ(maintoolboxWindow(), nullptr) << "a command shows it, and still makes no window";
  EXPECT_EQ(gd->palettes[PALETTE_SCRIPT].open, 0);
  EXPECT_EQ(gd->palettes[PALETTE_EDIT].x, 30);

  VLM_TestEndProgram();
  ASSERT_NE(start(), nullptr) << said();
  EXPECT_NE(maintoolboxWindow(), nullptr) << "the next start makes windows again";
  EXPECT_NE(editpaletteWindow(), nullptr);
  update_navigator(0);
  EXPECT_NE(navigatorWindow(), nullptr);
}

// Every menu command the tool bar can carry, and every item of the context
// menus, is an item of the menu bar to pick, but those start-up removed;
// shifted commands (10000 more) are picks of their unshifted item.
// An item of the menu bar, greyed or not (the menu state greys what cannot
// be done now).
bool onMenuBar(uint16_t id) {
  auto *bar = static_cast<MenuBar *>(vlmApp->menubar);
  for (auto *title = static_cast<MenuItem *>(TV_FirstNode(bar->titles)); title;
       title = static_cast<MenuItem *>(TV_NextNode(title)))
    for (auto *item = static_cast<MenuItem *>(TV_FirstNode(title->children)); item;
         item = static_cast<MenuItem *>(TV_NextNode(item))) {
      if (item->id == id) return true;
      for (auto *sub = static_cast<MenuItem *>(item->children ? TV_FirstNode(item->children) : nullptr); sub;
           sub = static_cast<MenuItem *>(TV_NextNode(sub)))
        if (sub->id == id) return true;
    }
  return false;
}

TEST_F(StartUp, TheMenuCommandsOfTheToolBarAndContextMenusAreOnTheMenuBar) {
  ASSERT_NE(vlmApp->menubar, nullptr);
  const std::set<uint16_t> removed{120, 121, 122, 123, 124, 520, 4333};
  int32_t rows = 0;
  for (const ToolbarMenuRow *row = _toolbarmenu; row->keyword; ++row, ++rows) {
    const uint16_t id = row->id >= 10000 ? static_cast<uint16_t>(row->id - 10000) : row->id;
    EXPECT_EQ(onMenuBar(id), !removed.count(id)) << row->keyword << " " << row->id;
  }
  EXPECT_EQ(rows, 221) << "the whole table walked (222 rows with the row of zeros)";
  for (uint16_t i = 0; i < gd->toolbarcount; ++i) {
    const ToolbarItem &item = gd->toolbaritems[i];
    EXPECT_TRUE(item.kind != TOOLBAR_MENU || onMenuBar(item.id)) << "tool bar item " << item.id;
  }
  for (ContextMenu *menu : {gd->textcontextmenu, gd->objectcontextmenu}) {
    ASSERT_NE(menu, nullptr);
    for (void *title = TV_FirstNode(menu->entries); title; title = TV_NextNode(title))
      for (void *item = TV_FirstNode(static_cast<MenuItem *>(title)->children); item; item = TV_NextNode(item)) {
        const uint16_t id = static_cast<MenuItem *>(item)->id;
        EXPECT_TRUE(!id || onMenuBar(id)) << "context item " << id;
      }
  }
}

TEST_F(StartUp, AnEngineAndTheArgumentsKeepTheirMenuItemsAndTheBoxShowsTheStart) {
  VLM_TestEndProgram();
  ScopedEnv folder("TALVENOR_RESOURCES", withPlugins({{"Engines", {"formats.cod"}}}));
  ASSERT_NE(start({"DEBUGFORMULA", "SHOWSTARTUP"}), nullptr) << said();
  EXPECT_EQ(said().find("error"), std::string::npos) << said();
  EXPECT_EQ(gd->noengines, 0);
  EXPECT_EQ(TV_CountNodes(gd->enginemodules), 1);
  EXPECT_TRUE(hasItem(kFile, 124));
  EXPECT_TRUE(hasItem(kType, kTable, 4333));
  EXPECT_FALSE(hasItem(kFile, 120)) << "always removed";
}

struct Shown {
  std::vector<std::string> rows;
  int32_t times = 0;
};

void readAndClose(WindowHandle *requester, void *data) {
  auto *shown = static_cast<Shown *>(data);
  ++shown->times;
  CtrlHandle *list = getcontrol(static_cast<CtrlHandle *>(requester->maintree), 10);
  if (list)
    for (void *node = TV_FirstNode(reinterpret_cast<List *>(CTRL_GetControlAttr(list, CTRLATTR_Items))); node;
         node = TV_NextNode(node))
      shown->rows.emplace_back(reinterpret_cast<const char *>(TV_GetNodeAttr(node, NODEATTR_Name)));
  driver::PressKey(static_cast<talvenor::host::Window *>(requester->hostwindow), 27, 0, 0);
}

// The names of the later twins, as start-up said them.
std::vector<std::string> twinsSaid(const std::string &said) {
  const std::string before = "error: the name of plug-in ", after = " is taken by another.\n";
  std::vector<std::string> names;
  for (size_t at = said.find(before); at != std::string::npos; at = said.find(before, at + 1)) {
    const size_t from = at + before.size(), to = said.find(after, from);
    if (to != std::string::npos) names.push_back(said.substr(from, to - from));
  }
  return names;
}

// Without a display nobody could close requester 3138: start-up says which
// plug-ins are named twice and stops, as it does once a user has closed it.
TEST_F(StartUp, PlugInsNamedTwiceInAnyCaseStopTheStartAfterSayingWhich) {
  struct Case {
    std::vector<std::string> filters;
    size_t rows;
  } cases[] = {{{"twin1.tfl", "twin2.tfl"}, 1}, {{"twin1.tfl", "twin2.tfl", "twin3.tfl"}, 2}};
  VLM_TestEndProgram();
  for (const Case &c : cases) {
    fs::remove_all(path("plugged"));
    ScopedEnv folder("TALVENOR_RESOURCES", withPlugins({{"Filters", c.filters}}));
    Shown shown;
    TV_TestSetRequesterHook(readAndClose, &shown);
    EXPECT_EQ(start(), nullptr) << "start-up stops";
    TV_TestSetRequesterHook(nullptr, nullptr);
    EXPECT_EQ(shown.times, 0) << "no requester waits for an answer nobody can give";
    const std::vector<std::string> rows = twinsSaid(said());
    ASSERT_EQ(rows.size(), c.rows) << said();
    for (const std::string &row : rows)
      EXPECT_NE(row.find(" twin"), std::string::npos) << "the display name of a later twin: " << row;
    EXPECT_EQ(gd, nullptr);
  }
}

TEST_F(StartUp, AComposingOutputThatCannotOpenEndsTheStartAndKeepsTheSettings) {
  VLM_TestEndProgram();
  const std::string settings = preferencesFile("Vellumet5");
  fs::create_directories(fs::path(settings).parent_path());
  const std::string stored = std::string(PREFERENCEFILE_HEADER) + "\nSETUNDOLEVELS 7\n";
  std::ofstream(settings) << stored;
  const auto before = fs::last_write_time(settings);
  ScopedEnv folder("TALVENOR_RESOURCES", resources("Special", {"Profiles"}));
  EXPECT_EQ(start(), nullptr);
  // Before its debug settings are read the framework's debug lines go to
  // standard output too; of the program's lines this is the only one.
  std::istringstream lines(said());
  std::vector<std::string> errors;
  for (std::string line; std::getline(lines, line);)
    if (!line.starts_with("sortmacrotable")) errors.push_back(line);
  EXPECT_EQ(errors, (std::vector<std::string>{"error: could not create special output handle."})) << said();
  std::stringstream kept;
  kept << std::ifstream(settings).rdbuf();
  EXPECT_EQ(kept.str(), stored);
  EXPECT_EQ(fs::last_write_time(settings), before);
}

// A menu message reaches the menu dispatcher with its id and qualifiers; an
// open or print message opens the file (one that is not there fails as an
// invalid file); any other message reaches neither.
TEST_F(StartUp, TheCallbackHandsEachMessageToItsOwner) {
  VLM_TestTakeMenuPick(nullptr, nullptr);
  EXPECT_EQ(sendappmsg(vlmApp, APPMSG_MENU, uintptr_t{201} << 16 | 2), 0);
  uint16_t id = 0, qualifiers = 0;
  EXPECT_EQ(VLM_TestTakeMenuPick(&id, &qualifiers), 1);
  EXPECT_EQ(id, 201);
  EXPECT_EQ(qualifiers, 2);
  char document[] = "/nowhere/doc.vlm";
  for (const uint32_t type : {APPMSG_OPENFILE, APPMSG_PRINTFILE}) {
    clearError();
    sendappmsg(vlmApp, type, reinterpret_cast<uintptr_t>(document));
    EXPECT_EQ(error(), static_cast<uint32_t>(ERR_INVALIDFILE)) << type;
  }
  clearError();
  sendappmsg(vlmApp, 99, 0);
  EXPECT_EQ(error(), 0u);
  EXPECT_EQ(VLM_TestTakeMenuPick(nullptr, nullptr), 0);

  std::vector<std::string> alerts;
  TV_TestSetAlertAnswer(
      [](int32_t, const char *message, const char *, void *data) {
        static_cast<std::vector<std::string> *>(data)->emplace_back(message);
        return 1;
      },
      &alerts);
  TreeNode foreign{NODETYPE_PAGE, 0, nullptr};
  std::ofstream(path("watched")) << "x";
  FileWatch *watch =
      TV_StartFileNotify(vlmApp, path("watched").c_str(), reinterpret_cast<uintptr_t>(&foreign), TAG_END);
  ASSERT_NE(watch, nullptr);
  sendappmsg(vlmApp, APPMSG_FILENOTIFY, reinterpret_cast<uintptr_t>(watch));
  sendappmsg(vlmApp, APPMSG_FILENOTIFY, 0);
  TV_EndFileNotify(watch);
  TV_TestSetAlertAnswer(nullptr, nullptr);
  EXPECT_EQ(alerts, (std::vector<std::string>{"APPMSG_FILENOTIFY for unknown type!"}));

  EXPECT_EQ(TV_GetAppAttr(vlmApp, APPATTR_Quit), 0u);
  EXPECT_EQ(sendappmsg(vlmApp, APPMSG_QUIT, 0), 1) << "quitting ends the loops";
  EXPECT_NE(TV_GetAppAttr(vlmApp, APPATTR_Quit), 0u);
}

// The ticks that updated the navigator (its countdown ran out) and those
// that checked the automatic save.
struct Ticks {
  std::vector<int32_t> navigator, autosave;
};

// The timer's messages reach the program's callback through this one, which
// counts them and notes what each did. A check of the automatic save finds
// a document due and makes the backup folder for it (with what it saves),
// which is taken away again for the next check to make.
int32_t delivered = 0;
Ticks ticks;
fs::path backups;
// An automatic save clears the document's first change; the test changes
// it again, so that every check finds it due.
Document *dueDocument = nullptr;
uint32_t dueSince = 0;
int32_t counting(AppMsg *message) {
  if (message->type != APPMSG_TIMER) return AppCallback(message);
  ++delivered;
  const bool navigatorWaits = gd->navigatorcountdown != 0;
  const int32_t answer = AppCallback(message);
  if (navigatorWaits && gd->navigatorcountdown == 0) ticks.navigator.push_back(delivered);
  if (fs::remove_all(backups) > 0) {
    ticks.autosave.push_back(delivered);
    if (dueDocument) dueDocument->firstchange = dueSince;
  }
  return answer;
}

// A time of day as documents keep it (hours, minutes and seconds packed).
uint32_t packedTime(uint32_t seconds) {
  seconds %= 24 * 3600;
  return (seconds / 3600) << 24 | (seconds / 60 % 60) << 16 | (seconds % 60) << 8;
}

TEST_F(StartUp, TheTickUpdatesTheNavigatorFirstAndChecksTheAutoSaveEveryTwentyFirstTick) {
  Document *due = VLM_TestCreateDocument(1, 0);
  ASSERT_NE(due, nullptr);
  const uint32_t now = TV_GetTime();
  const uint32_t secondsNow = (now >> 24 & 0xFF) * 3600 + (now >> 16 & 0xFF) * 60 + (now >> 8 & 0xFF);
  due->le.status |= NODE_CHANGED;
  due->firstchange = due->lastchange = packedTime(secondsNow + 22 * 3600);
  dueDocument = due;
  dueSince = due->firstchange;
  backups = path("backups");
  TV_strncpy(gd->backuppath, backups.c_str(), sizeof gd->backuppath - 1);
  gd->prefflags |= PREF_AUTOSAVE;
  gd->backupinterval = 0;
  driver::SetClockMode(driver::ClockMode::Manual);
  delivered = 0;
  ticks = {};
  TV_SetAppAttr(vlmApp, APPATTR_Callback, counting, TAG_END);
  // A step of the clock may carry two ticks on a loaded machine, so the
  // count before the wait is taken as it stands.
  while (delivered < 20) driver::AdvanceClock(1000);
  const int32_t beforeWaiting = delivered;
  // Ticks that fall due while the program waits are dropped, not made up.
  TV_AppWaitState(vlmApp, 1);
  driver::AdvanceClock(30000);
  TV_AppWaitState(vlmApp, 0);
  EXPECT_EQ(delivered, beforeWaiting) << "none delivered while waiting";
  while (delivered < 60) driver::AdvanceClock(1000);
  TV_SetAppAttr(vlmApp, APPATTR_Callback, AppCallback, TAG_END);
  driver::SetClockMode(driver::ClockMode::RealTime);
  dueDocument = nullptr;
  EXPECT_EQ(ticks.navigator, (std::vector<int32_t>{1}));
  EXPECT_EQ(ticks.autosave, (std::vector<int32_t>{11, 32, 53}));
}

// ------------------------------------------------------------ the About box

// The box with its state for the test's length.
class AboutBox : public StartUp {
 protected:
  void TearDown() override {
    if (box_) {
      about_cleanup(box_);
      TV_FreeRequester(box_);
    }
    OS_TestSetClock(nullptr);
    StartUp::TearDown();
  }
  WindowHandle *open(int16_t credits) {
    box_ = TV_CreateRequester(vlmApp, REQ_STARTUP);
    if (box_ && !about_init(box_, credits)) return nullptr;
    return box_;
  }
  AboutState *state() const { return reinterpret_cast<AboutState *>(TV_GetReqWinAttr(box_, WINATTR_UserData)); }
  std::string shown(uint16_t control) const {
    const auto *text = reinterpret_cast<const char *>(TV_GetReqObjAttr(box_, control, CTRLATTR_String));
    return text ? text : "";
  }
  // The program with only the filters named (and no engines).
  void startWithFilters(const std::vector<std::string> &filters) {
    VLM_TestEndProgram();
    fs::remove_all(path("plugged"));
    plugged_.emplace("TALVENOR_RESOURCES", withPlugins({{"Filters", filters}, {"Engines", {}}}));
    ASSERT_NE(start(), nullptr) << said();
  }
  // The clock at minute:second after ten o'clock local time of one day.
  static void at(int minute, int second) {
    std::tm day{};
    day.tm_year = 126;
    day.tm_mday = 10;
    day.tm_hour = 10;
    day.tm_isdst = -1;
    const timespec now{std::mktime(&day) + 60 * minute + second, 0};
    OS_TestSetClock(&now);
  }

  WindowHandle *box_ = nullptr;
  std::optional<ScopedEnv> plugged_;
};

using Credit = std::pair<std::string, uintptr_t>;

TEST_F(AboutBox, CreditsNameTheMakersAndEachPlugInWithAnAuthor) {
  const Credit blank{" ", 8}, first{"Vellumet5 by the Vellumet developers", 20},
      second{"Talvenor libraries by the Talvenor developers", 7}, closing1{"Thank you for using Vellumet5.", 30},
      closing2{"Vellumet5 - pages made with care.", 30};
  const struct {
    std::vector<std::string> filters;
    std::vector<Credit> credits;
  } cases[] = {
      {{}, {blank, first, second, closing1, closing2}},
      {{"twin1.tfl"}, {blank, first, second, {"First twin.filter by Twin makers", 7}, closing1, closing2}},
      {{"twin2.tfl"}, {blank, first, second, closing1, closing2}},  // no author
  };
  for (const auto &c : cases) {
    startWithFilters(c.filters);
    ASSERT_NE(open(1), nullptr);
    std::vector<Credit> credits;
    for (void *node = TV_FirstNode(state()->credits); node; node = TV_NextNode(node))
      credits.emplace_back(reinterpret_cast<const char *>(TV_GetNodeAttr(node, NODEATTR_Name)),
                           TV_GetNodeAttr(node, NODEATTR_UserData));
    EXPECT_EQ(credits, c.credits) << c.filters.size();
    about_cleanup(box_);
    TV_FreeRequester(box_);
    box_ = nullptr;
  }
  ASSERT_NE(open(0), nullptr);
  EXPECT_EQ(state()->credits, nullptr) << "the start-up box has no credit lines";
  EXPECT_EQ(state()->delaycount, 0);
}

// Five lines of 8, 20, 7, 30 and 30 ticks: the last is left out of the
// first ten passes.
TEST_F(AboutBox, CreditLinesStartAfterThreeHundredTicksAndTheLastWaitsTenPasses) {
  startWithFilters({});
  ASSERT_NE(open(1), nullptr);
  TV_SetReqObjAttr(box_, 15, CTRLATTR_String, rev_userstring, TAG_END);
  for (int tick = 0; tick < 300; ++tick) about_tick(box_);
  EXPECT_EQ(shown(15), rev_userstring);
  std::vector<std::pair<std::string, int>> runs;
  for (int tick = 0; tick < 10 * 65 + 95 + 8; ++tick) {
    about_tick(box_);
    if (runs.empty() || runs.back().first != shown(15))
      runs.emplace_back(shown(15), 1);
    else
      ++runs.back().second;
  }
  ASSERT_EQ(runs.size(), 10u * 4 + 5 + 1);
  const std::vector<std::pair<std::string, int>> pass = {{" ", 8},
                                                         {"Vellumet5 by the Vellumet developers", 20},
                                                         {"Talvenor libraries by the Talvenor developers", 7},
                                                         {"Thank you for using Vellumet5.", 30}};
  for (size_t n = 0; n < 10; ++n)
    EXPECT_TRUE(std::equal(pass.begin(), pass.end(), runs.begin() + 4 * n)) << "pass " << n;
  EXPECT_EQ(runs[44], (std::pair<std::string, int>{"Vellumet5 - pages made with care.", 30}));
  EXPECT_EQ(runs[45], (std::pair<std::string, int>{" ", 8}));
}

TEST_F(AboutBox, TheCreditTextMovesOnAfterThreeSecondsOrAnotherMinute) {
  ASSERT_NE(open(0), nullptr);
  ASSERT_EQ(state()->crediton, 1);
  const struct {
    int minute, second;
    const char *text;
  } steps[] = {
      {0, 0, "Page layout for people who care about pages."},
      {0, 2, "Page layout for people who care about pages."},  // two seconds: too soon
      {0, 3, "Style tags, text variables and\nthe tags in use, kept by name."},
      {1, 0, "Every action is a command line:\nrecord it, replay it, script it."},
  };
  for (const auto &step : steps) {
    at(step.minute, step.second);
    update_aboutcredit(box_, 0);
    EXPECT_EQ(shown(30), step.text) << step.minute << ":" << step.second;
  }
}

// The box opened as start-up opens it shows the picture in its drawing
// area, in the pens of its state and nothing else.
TEST_F(AboutBox, TheOpenBoxDrawsThePictureInItsPens) {
  ASSERT_NE(open(0), nullptr);
  ASSERT_EQ(TV_StartRequester(box_, about_callback, TV_GetReqWinAttr(box_, WINATTR_UserData)), 1);
  about_display(box_);
  TV_DoPendingRequesterEvents();
  CtrlHandle *area = getcontrol(static_cast<CtrlHandle *>(box_->maintree), 20);
  ASSERT_NE(area, nullptr);
  auto *view = static_cast<talvenor::host::View *>(area->view);
  const talvenor::host::Rect frame = talvenor::host::ViewFrame(view);
  ASSERT_GT(frame.width, 0);
  std::vector<uint32_t> colours;
  for (int32_t y = frame.y; y < frame.y + frame.height; ++y)
    for (int32_t x = frame.x; x < frame.x + frame.width; ++x) {
      const uint32_t colour = driver::ReadPixel(talvenor::host::ViewWindow(view), x, y) & 0xFFFFFFu;
      if (std::find(colours.begin(), colours.end(), colour) == colours.end()) colours.push_back(colour);
    }
  const std::vector<uint32_t> pens(state()->pens, state()->pens + 8);
  for (uint32_t colour : colours)
    EXPECT_NE(std::find(pens.begin(), pens.end(), colour), pens.end()) << std::hex << colour;
  EXPECT_GE(colours.size(), 4u) << "the page, its shadow, the headline, the text lines and the sky";
  TV_EndRequester(box_);
}

TEST_F(AboutBox, ThePictureFillsItsAreaRepeatingOrDroppingRowsAndColumnsEvenly) {
  constexpr int32_t width = 307, height = 286;
  std::vector<uint8_t> whole(width * height), doubled(4 * width * height), half(153 * 143);
  talvenor::vlm::scaleAboutPicture(width, height, whole.data());
  talvenor::vlm::scaleAboutPicture(2 * width, 2 * height, doubled.data());
  talvenor::vlm::scaleAboutPicture(153, 143, half.data());
  std::vector<int> used(8, 0);
  for (uint8_t index : whole) ++used[index];
  EXPECT_GE(std::count_if(used.begin(), used.end(), [](int n) { return n > 0; }), 5) << "colours of the picture";
  for (int32_t y = 0; y < 2 * height; ++y)
    for (int32_t x = 0; x < 2 * width; ++x)
      ASSERT_EQ(doubled[y * 2 * width + x], whole[(y / 2) * width + x / 2]) << x << "," << y;
  // Halved: each row and column comes from one of the two it stands for,
  // or the one after.
  for (int32_t y = 0; y < 143; ++y)
    for (int32_t x = 0; x < 153; ++x) {
      bool found = false;
      for (int32_t sy = 2 * y; sy <= std::min(2 * y + 1, height - 1) && !found; ++sy)
        for (int32_t sx = 2 * x; sx <= std::min(2 * x + 1, width - 1) && !found; ++sx)
          found = half[y * 153 + x] == whole[sy * width + sx];
      ASSERT_TRUE(found) << x << "," << y;
    }
}

TEST_F(AboutBox, PackBitsRunsAndLiteralsUnpackUntilTheCountIsUsed) {
  const struct {
    std::vector<uint8_t> packed;
    uint16_t count;
    std::string unpacked;
    uint32_t used;
  } cases[] = {
      {{2, 'a', 'b', 'c', 254, 'x'}, 6, "abcxxx", 6},
      {{128, 0, 'q'}, 3, "q", 3},                 // a header of 128 is passed over and counted
      {{2, 'a', 'b', 'c', 0, 'z'}, 2, "abc", 4},  // a whole item is unpacked
      {{129, 'r'}, 2, std::string(128, 'r'), 2},
  };
  for (const auto &c : cases) {
    std::vector<uint8_t> out(256, 0);
    EXPECT_EQ(rle_decompress(out.data(), c.packed.data(), c.count), c.used) << c.unpacked;
    EXPECT_EQ(std::string(out.begin(), out.begin() + c.unpacked.size()), c.unpacked);
    EXPECT_EQ(out[c.unpacked.size()], 0) << "nothing past the output";
  }
}

// The test binary, run by hand from any folder (the test
// program_tests_run_by_hand runs it so, with CTest's settings taken away and
// a display named), meets the setting CTest gives its cases: the run tree's
// resources, no display, and fontconfig's no-fonts setting.
TEST(TestBinary, RunByHandItMeetsTheSettingCTestGives) {
  const char *resources = std::getenv("TALVENOR_RESOURCES");
  ASSERT_NE(resources, nullptr);
  EXPECT_TRUE(fs::is_regular_file(fs::path(resources) / "Vellumet5.rsc")) << resources;
  EXPECT_EQ(std::getenv("DISPLAY"), nullptr);
  const char *fonts = std::getenv("FONTCONFIG_FILE");
  ASSERT_NE(fonts, nullptr);
  EXPECT_TRUE(fs::is_regular_file(fonts)) << fonts;
}

}  // namespace
