// The program's start-up and shut-down: what start-up opens and decides
// (plug-in families, menus, pop-up lists, the timer), what stops it
// (plug-ins named twice, a special output that cannot open), and the
// application callback with its one-second tick.
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "host_testing.h"
#include "program_fixture.h"

namespace {

namespace fs = std::filesystem;
namespace driver = talvenor::host::test;

// The menu bar's titles and items the start-up decides on.
constexpr int32_t kBar = 2000, kFile = 100, kType = 400, kObjects = 500, kTable = 431;

// The base fixture has already started the program once when a case's body begins. A case that
// needs other words, plug-ins or settings therefore ends that program first and calls start()
// again. Such a restart uses the same settings folder, and nothing kept from earlier cases is laid
// into it a second time.
class StartUp : public ProgramTest {
 protected:
  // The run tree as a resources folder, its plug-in folders (Filters,
  // Engines) holding the start-up test plug-ins named.
  std::string withPlugins(const std::map<std::string, std::vector<std::string>> &folders) {
    // Creating the folder again is harmless, but create_symlink throws when a link of that name
    // exists, so a second call in one case needs "plugged" removed first.
    const fs::path run(TALVENOR_RUN_DIR), root(path("plugged"));
    fs::create_directory(root);
    // Folders to be replaced are not linked, because the test plug-ins would otherwise be linked
    // through that link into the run tree itself.
    for (const fs::directory_entry &entry : fs::directory_iterator(run))
      if (!folders.count(entry.path().filename())) fs::create_symlink(entry.path(), root / entry.path().filename());
    for (const auto &[folder, files] : folders) {
      fs::create_directory(root / folder);
      for (const std::string &file : files)
        fs::create_symlink(fs::path(TALVENOR_TEST_PLUGIN_DIR) / "Start-up" / file, root / folder / file);
    }
    return root;
  }

  // Looks up the live menu bar, so the answer reflects what start-up removed. With `sub` given,
  // the entry sought is one below `item`, as 4333 is below kTable.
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

  // The index counts from 0. Past the end the result has all bits set and not 0, since 0 is a real
  // value here: the last type size carries it.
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
  // These two starting values set the rhythm the tick test finds: the navigator is updated at tick
  // 1 and the auto-save first checked at tick 11.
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
  // 23 fixed sizes at indexes 0 to 22, then the entry gd->sizeother points to. The count is
  // asserted first because the indexing below relies on it.
  ASSERT_EQ(sizes.size(), 24u);
  EXPECT_EQ(sizes.front(), "6");
  // A size is stored in layout units: an inch is 1828800 of them, so a point is 1828800 / 72 =
  // 25400. Size 6 gives 152400, and 144 gives 3657600, two inches.
  EXPECT_EQ(data(gd->typesizes, 0), 6u * 25400);
  EXPECT_EQ(sizes[22], "144");
  EXPECT_EQ(data(gd->typesizes, 22), 144u * 25400);
  EXPECT_EQ(TV_LastNode(gd->typesizes), gd->sizeother);
  EXPECT_EQ(data(gd->typesizes, 23), 0u);
  const std::vector<std::string> widths = names(gd->typewidths);
  ASSERT_EQ(widths.size(), 15u);
  EXPECT_EQ(widths.front(), "50%");
  EXPECT_EQ(widths[13], "200%");
  // Widths are stored in hundredths of a percent: 200% is 200 * 100 = 20000.
  EXPECT_EQ(data(gd->typewidths, 13), 20000u);
  EXPECT_EQ(TV_LastNode(gd->typewidths), gd->widthother);
  const std::vector<std::string> scales = names(gd->viewscales);
  ASSERT_EQ(scales.size(), 12u);
  EXPECT_EQ(scales.front(), talvenor::vlm::programText(STR_SCALE_ACTUAL));
  EXPECT_EQ(TV_LastNode(gd->viewscales), gd->scaleother);
}

TEST_F(StartUp, AnEngineAndTheArgumentsKeepTheirMenuItemsAndTheBoxShowsTheStart) {
  VLM_TestEndProgram();
  // The variable has to be set before start(). Since it now names a folder other than the
  // process's own, beforeStart() also marks the case so that its index and descriptions are not
  // kept for later cases.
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

// Requester hook for a start that stops. The rows are copied as strings before the key press that
// closes the requester. The key is pressed even when list 10 is absent, so the start does not hang
// and the test fails on the row count instead.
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

TEST_F(StartUp, PlugInsNamedTwiceInAnyCaseStopTheStartAfterSayingWhich) {
  struct Case {
    std::vector<std::string> filters;
    // The first plug-in keeps the name and each later one is reported, so two files give one row
    // and three give two.
    size_t rows;
  } cases[] = {{{"twin1.tfl", "twin2.tfl"}, 1}, {{"twin1.tfl", "twin2.tfl", "twin3.tfl"}, 2}};
  VLM_TestEndProgram();
  for (const Case &c : cases) {
    // Clears the links of the previous round, which withPlugins could not create again.
    fs::remove_all(path("plugged"));
    ScopedEnv folder("TALVENOR_RESOURCES", withPlugins({{"Filters", c.filters}}));
    Shown shown;
    // The requester opens inside start(), so the hook must be in place before it. It is taken out
    // straight after, because `shown` lives for one round only.
    TV_TestSetRequesterHook(readAndClose, &shown);
    EXPECT_EQ(start(), nullptr) << "start-up stops";
    TV_TestSetRequesterHook(nullptr, nullptr);
    EXPECT_EQ(shown.times, 1) << "requester 3138 was shown";
    ASSERT_EQ(shown.rows.size(), c.rows);
    for (const std::string &row : shown.rows) {
      EXPECT_NE(row.find(" twin"), std::string::npos) << "the display name of a later twin: " << row;
      EXPECT_NE(said().find("error: the name of plug-in " + row + " is taken by another.\n"), std::string::npos)
          << said();
    }
    EXPECT_EQ(gd, nullptr);
  }
}

TEST_F(StartUp, AComposingOutputThatCannotOpenEndsTheStartAndKeepsTheSettings) {
  // The running program is ended before the settings file is written, so its shutdown cannot touch
  // the text and time compared below.
  VLM_TestEndProgram();
  const std::string settings = preferencesFile("Vellumet5");
  fs::create_directories(fs::path(settings).parent_path());
  const std::string stored = std::string(PREFERENCEFILE_HEADER) + "\nSETUNDOLEVELS 7\n";
  std::ofstream(settings) << stored;
  // The time is compared as well as the text, which also catches a rewrite with identical content.
  // The temporary stream above is closed by the end of its statement, so the time read here is
  // final.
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

struct Heard {
  std::vector<std::string> calls;
  std::vector<int32_t> values;
};

// Keeps the name and first value of a call at the same index in both vectors.
void hear(const VLM_TestCall *call, void *data) {
  auto *heard = static_cast<Heard *>(data);
  heard->calls.emplace_back(call->call);
  heard->values.push_back(call->values[0]);
}

TEST_F(StartUp, TheCallbackHandsEachMessageToItsOwner) {
  Heard heard;
  VLM_TestListen(hear, &heard);
  // The menu message packs two numbers: 201 in the upper sixteen bits and 2 in the lower. The
  // listener must see 201 as the first value of "menupick".
  EXPECT_EQ(sendappmsg(vlmApp, APPMSG_MENU, uintptr_t{201} << 16 | 2), 0);
  char document[] = "/nowhere/doc.vlm";
  sendappmsg(vlmApp, APPMSG_OPENFILE, reinterpret_cast<uintptr_t>(document));
  sendappmsg(vlmApp, APPMSG_PRINTFILE, reinterpret_cast<uintptr_t>(document));
  sendappmsg(vlmApp, 99, 0);
  // An exact list: opening and printing both arrive as "open_file", and message 99 adds no call.
  EXPECT_EQ(heard.calls, (std::vector<std::string>{"menupick", "open_file", "open_file"}));
  EXPECT_EQ(heard.values.front(), 201);

  std::vector<std::string> alerts;
  // The lambda captures nothing, as a plain function pointer requires, so the vector reaches it
  // through the data argument.
  TV_TestSetAlertAnswer(
      [](int32_t, const char *message, const char *, void *data) {
        static_cast<std::vector<std::string> *>(data)->emplace_back(message);
        return 1;
      },
      &alerts);
  // The watch carries this node's address as its user data, and the callback goes by the node's
  // type. The node must outlive the watch, which is ended below.
  TreeNode foreign{NODETYPE_PAGE, nullptr};
  std::ofstream(path("watched")) << "x";
  FileWatch *watch =
      TV_StartFileNotify(vlmApp, path("watched").c_str(), reinterpret_cast<uintptr_t>(&foreign), TAG_END);
  ASSERT_NE(watch, nullptr);
  sendappmsg(vlmApp, APPMSG_FILENOTIFY, reinterpret_cast<uintptr_t>(watch));
  // A message without a watch must pass silently: two messages are sent, yet one alert is
  // expected.
  sendappmsg(vlmApp, APPMSG_FILENOTIFY, 0);
  TV_EndFileNotify(watch);
  TV_TestSetAlertAnswer(nullptr, nullptr);
  EXPECT_EQ(alerts, (std::vector<std::string>{"APPMSG_FILENOTIFY for unknown type!"}));

  EXPECT_EQ(TV_GetAppAttr(vlmApp, APPATTR_Quit), 0u);
  // Sent last, because it sets the quit attribute that ends the program's loops.
  EXPECT_EQ(sendappmsg(vlmApp, APPMSG_QUIT, 0), 1) << "quitting ends the loops";
  EXPECT_NE(TV_GetAppAttr(vlmApp, APPATTR_Quit), 0u);
}

// The timer's messages reach the program's callback through this one, which
// counts them.
int32_t delivered = 0;
// Counts before passing the message on, so calls heard while AppCallback runs already see the
// number of their own tick, the first being 1.
int32_t counting(AppMsg *message) {
  if (message->type == APPMSG_TIMER) ++delivered;
  return AppCallback(message);
}

// Tick numbers, taken from `delivered`, at which each of the two calls was heard.
struct Ticks {
  std::vector<int32_t> navigator, autosave;
};

void onTick(const VLM_TestCall *call, void *data) {
  auto *ticks = static_cast<Ticks *>(data);
  const std::string name = call->call;
  if (name == "update_navigator") ticks->navigator.push_back(delivered);
  if (name == "auto_save") ticks->autosave.push_back(delivered);
}

TEST_F(StartUp, TheTickUpdatesTheNavigatorFirstAndChecksTheAutoSaveEveryTwentyFirstTick) {
  // The clock goes manual before the count is reset, so no real second can add a tick between the
  // two.
  driver::SetClockMode(driver::ClockMode::Manual);
  delivered = 0;
  TV_SetAppAttr(vlmApp, APPATTR_Callback, counting, TAG_END);
  Ticks ticks;
  VLM_TestListen(onTick, &ticks);
  while (delivered < 20) driver::AdvanceClock(1000);
  // Ticks that fall due while the program waits are dropped, not made up.
  TV_AppWaitState(vlmApp, 1);
  // Thirty seconds pass while the program waits, and the count must stay at 20. Ticks are numbered
  // by delivery, so the wait does not shift the later numbers.
  driver::AdvanceClock(30000);
  TV_AppWaitState(vlmApp, 0);
  EXPECT_EQ(delivered, 20) << "none delivered while waiting";
  while (delivered < 60) driver::AdvanceClock(1000);
  // The listener goes before `ticks` leaves scope; the callback and the clock are then put back as
  // they were.
  VLM_TestListen(nullptr, nullptr);
  TV_SetAppAttr(vlmApp, APPATTR_Callback, AppCallback, TAG_END);
  driver::SetClockMode(driver::ClockMode::RealTime);
  EXPECT_EQ(ticks.navigator, (std::vector<int32_t>{1}));
  // From 11 each check comes 21 ticks later: 11 + 21 = 32 and 32 + 21 = 53. The next would be 74,
  // beyond the 60 delivered here.
  EXPECT_EQ(ticks.autosave, (std::vector<int32_t>{11, 32, 53}));
}

}  // namespace
