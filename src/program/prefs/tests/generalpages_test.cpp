// The general and typographic pages of the preferences dialog, each driven
// through its maker and event function inside a dialog of the test's own
// (a pane 100 for the page, OK and Cancel) on the no-display backend: what
// install shows, what the user's clicks and typing change, what remove
// reads back, the exact lines accept issues with and without SAVE, and
// that those lines, run again, set the preferences they name.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "host_testing.h"

#include "common/global.h"
#include "documents/documents.h"
#include "prefs/prefs.h"
#include "prefs/prefs_internal.h"
#include "tests/program_fixture.h"
#include "tests/recording_fixture.h"
#include "tests/requester_fixture.h"
#include "text/text.h"

namespace generalpages_test {
namespace {

namespace driver = talvenor::host::test;
namespace host = talvenor::host;

using Lines = std::vector<std::string>;

// The dialog the pages sit in: the page's pane, OK and Cancel.
constexpr char kDialogResource[] = R"(
REQUESTER #500 L:Preferences NOSIZE
VBOX
 PARENT #100
 BGROUP
  BUTTON #2 L:Cancel ISCANCEL
  BUTTON #1 L:OK ISOK
 END
END
)";
constexpr uint16_t kDialog = 500, kAttributesDialog = 1155;

host::Window *windowOf(WindowHandle *requester) { return static_cast<host::Window *>(requester->hostwindow); }

std::string textOf(WindowHandle *r, uint16_t id) {
  const auto *text = reinterpret_cast<const char *>(TV_GetReqObjAttr(r, id, CTRLATTR_String));
  return text ? text : "";
}
bool checkedOf(WindowHandle *r, uint16_t id) { return TV_GetReqObjAttr(r, id, CTRLATTR_State) != 0; }
bool disabledOf(WindowHandle *r, uint16_t id) { return TV_GetReqObjAttr(r, id, CTRLATTR_Disabled) != 0; }
bool hiddenOf(WindowHandle *r, uint16_t id) { return TV_GetReqObjAttr(r, id, CTRLATTR_Hidden) != 0; }
intptr_t currentOf(WindowHandle *r, uint16_t id) {
  return static_cast<intptr_t>(TV_GetReqObjAttr(r, id, CTRLATTR_Current));
}

void click(WindowHandle *r, uint16_t id) {
  clickRequesterControl(r, id);
  driver::RunUntilIdle();
}
void type(WindowHandle *r, uint16_t id, const char *text) {
  TV_SetReqObjAttr(r, id, CTRLATTR_String, "", TAG_END);
  click(r, id);
  driver::TypeText(windowOf(r), text, 0);
  driver::RunUntilIdle();
}

std::string nameOf(const void *data) { return data ? static_cast<const char *>(data) : "(none)"; }

bool endsWith(const std::string &line, const std::string &end) {
  return line.size() >= end.size() && line.compare(line.size() - end.size(), end.size(), end) == 0;
}

class PreferencePages : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(openDialog());
    driver::SetFileDialogAnswerer(answerFolder, this);
  }

  void openDialog() {
    writeFile(path("Dialog.rsc"), kDialogResource);
    resources = RSRC_CreateRsrcHandle(vlmApp, path("Dialog.rsc").c_str());
    ASSERT_NE(resources, nullptr);
    dialog = TV_CreateRequesterRH(vlmApp, resources, kDialog);
    ASSERT_NE(dialog, nullptr);
  }

  void closeDialog() {
    if (page) send(PREFPAGE_FREE);
    if (dialog) TV_FreeRequester(dialog);
    if (resources) RSRC_DestroyRsrcHandle(resources);
    dialog = nullptr;
    resources = nullptr;
  }

  void TearDown() override {
    driver::SetFileDialogAnswerer(nullptr, nullptr);
    TV_TestSetRequesterHook(nullptr, nullptr);
    closeDialog();
    ProgramTest::TearDown();
  }

  static host::FileDialogAnswer answerFolder(const host::FileDialogRequest &request, void *data) {
    auto *self = static_cast<PreferencePages *>(data);
    self->folderAsked.push_back(request);
    if (self->folderChosen.empty()) return {false, {}};
    return {true, {self->folderChosen}};
  }

  int32_t send(uint32_t event, uintptr_t data = 0, bool tagged = true) {
    const TagItem tags[] = {{tagged ? PREFPAGE_TAG : TAG_IGNORE, data}, {TAG_END, 0}};
    PreferencePage *target = page;
    if (!target) return 0;
    if (event == PREFPAGE_FREE) page = nullptr;
    return target->event(event, target, tags);
  }

  // The dialog's callback: the buttons end it, every other control event
  // goes to the page, as the preferences dialog forwards it.
  static int32_t forward(WinMsg *message) {
    auto *self = reinterpret_cast<PreferencePages *>(message->userdata);
    if (message->type != WINMSG_CONTROL) return 0;
    if (message->id == 1 || message->id == 2) return -1;
    self->send(PREFPAGE_CALLBACK, reinterpret_cast<uintptr_t>(message));
    return 0;
  }

  // The page installed in the dialog, the user's acts on it while the
  // dialog runs (then OK), and the page removed again. Other requesters
  // the acts open are answered by `others`.
  void show(const std::function<void(WindowHandle *)> &act, RequesterUser others = {}) {
    ASSERT_EQ(send(PREFPAGE_INSTALL), 1);
    others.parts[kDialog] = [&](WindowHandle *r) {
      act(r);
      clickRequesterControl(r, 1);
    };
    TV_TestSetRequesterHook(answerRequester, &others);
    TV_SetWindowAttr(dialog, WINATTR_UserData, reinterpret_cast<uintptr_t>(this), TAG_END);
    TV_DoRequester(dialog, forward, reinterpret_cast<uintptr_t>(this));
    TV_TestSetRequesterHook(nullptr, nullptr);
    opened = others.opened;
    ASSERT_EQ(send(PREFPAGE_REMOVE), 1);
  }

  // The lines the page's accept issues and records.
  Lines accept(bool save) {
    EXPECT_EQ(run("StartRecording"), 1);
    EXPECT_EQ(send(PREFPAGE_ACCEPT, save ? 1 : 0), 1);
    return recordedCommands();
  }

  // Each line run again as a script runs it.
  void runAgain(const Lines &lines) {
    for (const std::string &line : lines) EXPECT_EQ(run(line), 1) << line;
  }

  RsrcHandle *resources = nullptr;
  WindowHandle *dialog = nullptr;
  PreferencePage *page = nullptr;
  std::string folderChosen;
  std::vector<host::FileDialogRequest> folderAsked;
  std::vector<uint16_t> opened;
};

// ------------------------------------------------------------ general page

class GeneralPage : public PreferencePages {
 protected:
  void make() {
    page = create_general_prefs(dialog);
    ASSERT_NE(page, nullptr);
  }
};

// Each page's head: its title, the dialog, its own controls; an accept
// without the save flag's tag issues nothing and answers 0.
TEST_F(PreferencePages, EachPageMakesItsHeadAndRefusesAnAcceptWithoutTheTag) {
  struct Case {
    PreferencePage *(*make)(WindowHandle *);
    const char *title;
    uintptr_t requester;
  };
  for (const Case &c :
       {Case{create_general_prefs, "General", 3122}, Case{create_typographic_prefs, "Typographic", 3055}}) {
    SCOPED_TRACE(c.title);
    page = c.make(dialog);
    ASSERT_NE(page, nullptr);
    EXPECT_STREQ(page->title, c.title);
    EXPECT_EQ(page->parent, dialog);
    ASSERT_NE(page->subrequester, nullptr);
    EXPECT_EQ(TV_GetWindowAttr(page->subrequester, WINATTR_RequesterId), c.requester);
    EXPECT_EQ(run("StartRecording"), 1);
    EXPECT_EQ(send(PREFPAGE_ACCEPT, 1, false), 0);
    EXPECT_EQ(recordedCommands(), Lines{});
    send(PREFPAGE_FREE);
  }
}

// What install shows of the preferences, and that the dialog's own
// controls are placed in the dialog's pane.
TEST_F(GeneralPage, InstallShowsTheWorkingCopies) {
  ASSERT_EQ(run("SETUNDOLEVELS 7"), 1);
  ASSERT_EQ(run("SETREVISIONTRACKING ON"), 1);
  ASSERT_EQ(run("SETBACKUP AUTOSAVE ON INTERVAL 9 AUTOBACKUP OFF COUNT 5 PATH /backups/here"), 1);
  ASSERT_EQ(run("USETOPBARINTERFACE TRUE"), 1);
  ASSERT_EQ(run("SHOWCTRLKBE FALSE"), 1);
  ASSERT_EQ(run("USESYSTEMPRINTING TRUE"), 1);
  ASSERT_EQ(run("AUTOREMEMBERWINDOWPOSITION FALSE"), 1);
  make();
  ASSERT_EQ(send(PREFPAGE_INSTALL), 1);
  WindowHandle *r = dialog;
  EXPECT_NE(requesterControl(r, 121), nullptr) << "the page's controls sit in the dialog's pane";
  EXPECT_TRUE(checkedOf(r, 120));
  EXPECT_EQ(textOf(r, 121), "7");
  EXPECT_TRUE(checkedOf(r, 130));
  for (uint16_t id : {131, 132, 133}) EXPECT_TRUE(hiddenOf(r, id)) << id;
  EXPECT_TRUE(checkedOf(r, 140));
  EXPECT_FALSE(disabledOf(r, 141));
  EXPECT_EQ(textOf(r, 141), "9");
  EXPECT_FALSE(checkedOf(r, 143));
  EXPECT_TRUE(disabledOf(r, 144));
  EXPECT_EQ(textOf(r, 144), "5");
  EXPECT_EQ(textOf(r, 146), "/backups/here");
  EXPECT_TRUE(checkedOf(r, 152));
  EXPECT_FALSE(checkedOf(r, 153));
  EXPECT_TRUE(checkedOf(r, 154));
  EXPECT_FALSE(checkedOf(r, 155));
  ASSERT_EQ(send(PREFPAGE_REMOVE), 1);
  EXPECT_EQ(requesterControl(r, 121), nullptr) << "removed, the controls went back to the page";
  EXPECT_EQ(accept(false),
            (Lines{"SETUNDOLEVELS 7", "SETREVISIONTRACKING ON",
                   "SETBACKUP AUTOSAVE ON INTERVAL 9 AUTOBACKUP OFF PATH /backups/here", "USETOPBARINTERFACE TRUE",
                   "SHOWCTRLKBE FALSE", "USESYSTEMPRINTING TRUE", "AUTOREMEMBERWINDOWPOSITION FALSE"}));
}

// The user's changes through the controls, the lines accept issues for
// them with and without SAVE, and the preferences those lines set when run
// again.
TEST_F(GeneralPage, TheUsersChangesBecomeTheLinesAndTheLinesThePreferences) {
  struct Case {
    const char *name;
    std::vector<std::string> before;  // preference lines run first
    std::function<void(WindowHandle *)> act;
    Lines lines;  // without SAVE
    std::function<void()> expect;
  };
  const std::vector<Case> cases = {
      {"an undo field of 0, automatic save off: no INTERVAL",
       {"SETBACKUP AUTOSAVE ON INTERVAL 20 AUTOBACKUP ON COUNT 4 PATH /b"},
       [](WindowHandle *r) {
         type(r, 121, "0");
         EXPECT_FALSE(checkedOf(r, 120)) << "the undo box follows the field as it changes";
         click(r, 140);
         EXPECT_TRUE(disabledOf(r, 141));
       },
       {"SETUNDOLEVELS 0", "SETREVISIONTRACKING OFF", "SETBACKUP AUTOSAVE OFF AUTOBACKUP ON COUNT 4 PATH /b",
        "USETOPBARINTERFACE FALSE", "SHOWCTRLKBE FALSE", "USESYSTEMPRINTING FALSE", "AUTOREMEMBERWINDOWPOSITION TRUE"},
       [] {
         EXPECT_EQ(gd->undolevels, 0);
         EXPECT_FALSE(gd->prefflags & PREF_AUTOSAVE);
         EXPECT_TRUE(gd->prefflags & PREF_AUTOBACKUP);
         EXPECT_EQ(gd->backupcount, 4);
       }},
      {"backups off: no COUNT; automatic save on every 12 minutes",
       {},
       [](WindowHandle *r) {
         type(r, 121, "12");
         EXPECT_TRUE(checkedOf(r, 120));
         click(r, 143);
         EXPECT_TRUE(disabledOf(r, 144));
         click(r, 140);
         EXPECT_FALSE(disabledOf(r, 141));
         type(r, 141, "12");
         click(r, 130);
       },
       {"SETUNDOLEVELS 12", "SETREVISIONTRACKING ON",
        "SETBACKUP AUTOSAVE ON INTERVAL 12 AUTOBACKUP OFF PATH ~/Documents", "USETOPBARINTERFACE FALSE",
        "SHOWCTRLKBE FALSE", "USESYSTEMPRINTING FALSE", "AUTOREMEMBERWINDOWPOSITION TRUE"},
       [] {
         EXPECT_EQ(gd->undolevels, 12);
         EXPECT_TRUE(gd->prefflags & PREF_REVISIONTRACKING);
         EXPECT_TRUE(gd->prefflags & PREF_AUTOSAVE);
         EXPECT_EQ(gd->backupinterval, 12);
         EXPECT_FALSE(gd->prefflags & PREF_AUTOBACKUP);
       }},
      {"no folder: no PATH; the four switches turned",
       {"SETBACKUP PATH /kept"},
       [](WindowHandle *r) {
         TV_SetReqObjAttr(r, 146, CTRLATTR_String, "", TAG_END);
         type(r, 144, "7");
         for (uint16_t id : {152, 153, 154, 155}) click(r, id);
       },
       {"SETUNDOLEVELS 4", "SETREVISIONTRACKING OFF", "SETBACKUP AUTOSAVE OFF AUTOBACKUP ON COUNT 7",
        "USETOPBARINTERFACE TRUE", "SHOWCTRLKBE TRUE", "USESYSTEMPRINTING TRUE", "AUTOREMEMBERWINDOWPOSITION FALSE"},
       [] {
         EXPECT_EQ(gd->backupcount, 7);
         EXPECT_STREQ(gd->backuppath, "/kept") << "without PATH the folder stays";
         EXPECT_EQ(gd->usetopbar, 1);
         EXPECT_EQ(gd->showctrlkbe, 1);
         EXPECT_EQ(gd->usesystemprinting, 1);
         EXPECT_EQ(gd->autorememberwinpos, 0);
       }},
  };
  const Lines reset = {"SETUNDOLEVELS 4",
                       "SETREVISIONTRACKING OFF",
                       "SETBACKUP AUTOSAVE OFF AUTOBACKUP ON COUNT 3 INTERVAL 15 PATH ~/Documents",
                       "USETOPBARINTERFACE FALSE",
                       "SHOWCTRLKBE FALSE",
                       "USESYSTEMPRINTING FALSE",
                       "AUTOREMEMBERWINDOWPOSITION TRUE"};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    runAgain(reset);
    for (const std::string &line : c.before) ASSERT_EQ(run(line), 1) << line;
    make();
    show(c.act);
    EXPECT_EQ(accept(false), c.lines);
    Lines saved;
    for (const std::string &line : c.lines) saved.push_back(line + " SAVE");
    EXPECT_EQ(accept(true), saved) << "SAVE ends every line";
    send(PREFPAGE_FREE);
    // The lines set the preferences they name, from other values.
    ASSERT_EQ(run("SETUNDOLEVELS 33"), 1);
    ASSERT_EQ(run("SETBACKUP AUTOSAVE TOGGLE AUTOBACKUP TOGGLE COUNT 50 INTERVAL 50"), 1);
    ASSERT_EQ(run("SETREVISIONTRACKING TOGGLE"), 1);
    runAgain(c.lines);
    c.expect();
  }
}

TEST_F(GeneralPage, TheFolderButtonPutsTheChosenFolderIntoTheField) {
  const std::string start = path("start/here");
  std::filesystem::create_directories(start);
  ASSERT_EQ(run("SETBACKUP PATH " + start), 1);
  make();
  std::vector<std::string> shown;
  show([&](WindowHandle *r) {
    click(r, 147);  // cancelled: the field stays
    shown.push_back(textOf(r, 146));
    folderChosen = path("chosen");
    click(r, 147);
    shown.push_back(textOf(r, 146));
  });
  ASSERT_EQ(folderAsked.size(), 2u);
  EXPECT_EQ(folderAsked[0].mode, host::FileDialogMode::Folder);
  EXPECT_EQ(folderAsked[0].title, "Choose the Folder for Backups");
  EXPECT_EQ(folderAsked[0].acceptLabel, "OK");
  EXPECT_EQ(folderAsked[0].cancelLabel, "Cancel");
  EXPECT_EQ(folderAsked[0].folder, start);
  EXPECT_EQ(shown, (std::vector<std::string>{start, path("chosen")}));
  const Lines lines = accept(true);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[2], "SETBACKUP AUTOSAVE OFF AUTOBACKUP ON COUNT 3 PATH " + path("chosen") + " SAVE");
}

// The interface languages are the program's overlays in the Locale folder;
// the one chosen is set on accept without a command line, and the page
// shown again keeps it.
TEST_F(GeneralPage, TheChosenLanguageIsSetDirectly) {
  namespace fs = std::filesystem;
  closeDialog();
  VLM_TestEndProgram();
  const fs::path root(path("resources"));
  fs::create_directory(root);
  for (const fs::directory_entry &entry : fs::directory_iterator(fs::path(TALVENOR_RUN_DIR)))
    if (entry.path().filename() != "Locale") fs::create_symlink(entry.path(), root / entry.path().filename());
  fs::create_directory(root / "Locale");
  for (const char *name : {"Vellumet5_de.rsc", "Vellumet5_fr.rsc", "SomeoneElse_it.rsc"})
    writeFile((root / "Locale" / name).string(), "; an overlay\n");
  const ScopedEnv folder("TALVENOR_RESOURCES", root.string());
  ASSERT_NE(start(), nullptr) << said();
  ASSERT_NO_FATAL_FAILURE(openDialog());

  make();
  const auto before = static_cast<uint32_t>(TV_GetAppAttr(vlmApp, APPATTR_Locale));
  ASSERT_EQ(send(PREFPAGE_INSTALL), 1);
  // The framework's list, in its order: the codes the rows stand for.
  List *languages = TV_CreateList(vlmApp, TAG_END);
  ASSERT_NE(languages, nullptr);
  TV_GetLocaleList(vlmApp, languages);
  std::vector<uint32_t> codes;
  for (void *node = TV_FirstNode(languages); node; node = TV_NextNode(node))
    codes.push_back(static_cast<uint32_t>(TV_GetNodeAttr(node, NODEATTR_UserData)));
  TV_FreeList(languages);
  ASSERT_EQ(codes.size(), 2u) << "the program's two overlays, not another program's";
  auto *shown = reinterpret_cast<List *>(TV_GetReqObjAttr(dialog, 150, CTRLATTR_List));
  EXPECT_EQ(shown ? TV_CountNodes(shown) : 0, 2);
  ASSERT_EQ(send(PREFPAGE_REMOVE), 1);
  ASSERT_NE(codes[1], before);
  show([&](WindowHandle *r) { ASSERT_TRUE(choosePopupItem(r, 150, 1)); });
  EXPECT_EQ(TV_GetAppAttr(vlmApp, APPATTR_Locale), before) << "nothing is set before accept";
  ASSERT_EQ(send(PREFPAGE_INSTALL), 1);
  EXPECT_EQ(currentOf(dialog, 150), 1) << "shown again, the page keeps the language chosen";
  ASSERT_EQ(send(PREFPAGE_REMOVE), 1);
  const Lines lines = accept(false);
  EXPECT_EQ(lines.size(), 7u) << "the language has no line of its own";
  EXPECT_EQ(TV_GetAppAttr(vlmApp, APPATTR_Locale), codes[1]);
}

// --------------------------------------------------------- typographic page

class TypographicPage : public PreferencePages {
 protected:
  void make() {
    page = create_typographic_prefs(dialog);
    ASSERT_NE(page, nullptr);
  }
  // The summary of the default attributes, every one present and none
  // mixed, as the page shows it.
  static std::string defaultsSummary() {
    TextAttributes defaults{};
    VLM_DefaultTextAttributes(&defaults);
    defaults.mixedBits[0] = defaults.mixedBits[1] = 0;
    defaults.definedBits[0] = defaults.definedBits[1] = ~0u;
    std::vector<char> summary(TEXT_SUMMARYSIZE);
    VLM_GetTextAttributesString(&defaults, summary.data());
    return summary.data();
  }
  // The attributes dialog answered: a size of 31 typed, then the button.
  static RequesterUser sizeTyped(uint16_t button) {
    RequesterUser user;
    user.parts[kAttributesDialog] = [button](WindowHandle *r) {
      TV_SetReqObjAttr(r, 16, CTRLATTR_String, "31", TAG_END);
      clickRequesterControl(r, button);
    };
    return user;
  }
  // The lines of the default text attributes, which follow the first two.
  static Lines attributeLines(const Lines &lines) {
    return lines.size() > 2 ? Lines(lines.begin() + 2, lines.end()) : Lines{};
  }
};

// Each smart-typing flag shows in its own box (113 single quotes, 114
// double quotes), reads back from it and is issued as its word.
TEST_F(TypographicPage, EachFlagHasItsBoxAndItsWord) {
  struct Case {
    const char *set;
    std::vector<bool> boxes;  // 110, 112, 113, 114
    const char *line;
  };
  const std::vector<Case> cases = {
      {"SETSMART DASHES OFF",
       {false, true, true, true},
       "SETSMART DASHES OFF BULLETS ON SINGLEQUOTES ON DOUBLEQUOTES ON"},
      {"SETSMART BULLETS OFF",
       {true, false, true, true},
       "SETSMART DASHES ON BULLETS OFF SINGLEQUOTES ON DOUBLEQUOTES ON"},
      {"SETSMART SINGLEQUOTES OFF",
       {true, true, false, true},
       "SETSMART DASHES ON BULLETS ON SINGLEQUOTES OFF DOUBLEQUOTES ON"},
      {"SETSMART DOUBLEQUOTES OFF",
       {true, true, true, false},
       "SETSMART DASHES ON BULLETS ON SINGLEQUOTES ON DOUBLEQUOTES OFF"},
  };
  const uint16_t ids[] = {110, 112, 113, 114};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.set);
    ASSERT_EQ(run("SETSMART DASHES ON BULLETS ON SINGLEQUOTES ON DOUBLEQUOTES ON"), 1);
    ASSERT_EQ(run(c.set), 1);
    const uint16_t flags = gd->smartflags;
    make();
    ASSERT_EQ(send(PREFPAGE_INSTALL), 1);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(checkedOf(dialog, ids[i]), c.boxes[i]) << ids[i];
    ASSERT_EQ(send(PREFPAGE_REMOVE), 1);
    const Lines lines = accept(false);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], c.line);
    send(PREFPAGE_FREE);
    ASSERT_EQ(run("SETSMART DASHES TOGGLE BULLETS TOGGLE SINGLEQUOTES TOGGLE DOUBLEQUOTES TOGGLE"), 1);
    runAgain({lines[0]});
    EXPECT_EQ(gd->smartflags, flags);
  }
  // A box turned by the user reads back into its own flag.
  ASSERT_EQ(run("SETSMART DASHES ON BULLETS ON SINGLEQUOTES ON DOUBLEQUOTES ON"), 1);
  make();
  show([](WindowHandle *r) { click(r, 113); });
  const Lines lines = accept(true);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "SETSMART DASHES ON BULLETS ON SINGLEQUOTES OFF DOUBLEQUOTES ON SAVE");
  runAgain({lines[0]});
  EXPECT_EQ(gd->smartflags, SMART_DASHES | SMART_BULLETS | SMART_DOUBLEQUOTES);
}

// The character set issued: an empty word when none was named and the page
// never shown, the set the list shows once it was shown, the named set
// while never shown.
TEST_F(TypographicPage, TheCharacterSetIssuedIsTheOneNamedOrShown) {
  make();
  Lines lines = accept(false);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[1], "CHARACTERSET \"\"");

  // The framework's sets in its order, the native one current.
  List *sets = TV_CreateList(vlmApp, TAG_END);
  ASSERT_NE(sets, nullptr);
  const int32_t nativeRow = TV_GetCharacterSetsList(vlmApp, sets, nullptr);
  const auto nameAt = [&](int32_t row) {
    void *node = TV_FindNodePos(sets, row);
    auto *set = node ? reinterpret_cast<CharacterSetTable *>(TV_GetNodeAttr(node, NODEATTR_UserData)) : nullptr;
    return nameOf(reinterpret_cast<const void *>(TV_GetCharacterSetAttr(set, CSETATTR_Name)));
  };
  ASSERT_GE(TV_CountNodes(sets), 2) << "the framework offers its built-in sets";
  ASSERT_GE(nativeRow, 0);
  const std::string shownName = nameAt(nativeRow);
  const int32_t otherRow = nativeRow == 0 ? 1 : 0;
  const std::string otherName = nameAt(otherRow);
  TV_FreeList(sets);

  ASSERT_EQ(send(PREFPAGE_INSTALL), 1);
  EXPECT_EQ(currentOf(dialog, 130), nativeRow) << "the native set is current";
  ASSERT_EQ(send(PREFPAGE_REMOVE), 1);
  lines = accept(true);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[1], "CHARACTERSET " + shownName + " SAVE");

  // Another set chosen in the list.
  show([&](WindowHandle *r) { ASSERT_TRUE(choosePopupItem(r, 130, otherRow)); });
  lines = accept(false);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[1], "CHARACTERSET " + otherName);
  runAgain({lines[1]});
  EXPECT_EQ(nameOf(TV_GetAppArgData(vlmApp, "CHARACTERSET", 1)), otherName);
  send(PREFPAGE_FREE);

  // Named by a setting, the set is issued without the page being shown,
  // and shown current in the list when it is.
  make();
  lines = accept(false);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[1], "CHARACTERSET " + otherName);
  ASSERT_EQ(send(PREFPAGE_INSTALL), 1);
  EXPECT_EQ(currentOf(dialog, 130), otherRow);
  ASSERT_EQ(send(PREFPAGE_REMOVE), 1);
}

// Install shows the summary of the default attributes with its first 100
// characters selected; accept issues the default-attribute lines after the
// page's own two, each ending in USE, or SAVE with the save flag.
TEST_F(TypographicPage, TheDefaultAttributesAreSummedUpAndIssued) {
  make();
  ASSERT_EQ(send(PREFPAGE_INSTALL), 1);
  const std::string summary = defaultsSummary();
  EXPECT_FALSE(summary.empty());
  EXPECT_EQ(textOf(dialog, 120), summary);
  EXPECT_EQ(TV_GetReqObjAttr(dialog, 120, CTRLATTR_Current), 0u);
  EXPECT_EQ(TV_GetReqObjAttr(dialog, 120, CTRLATTR_Total), 100u);
  ASSERT_EQ(send(PREFPAGE_REMOVE), 1);
  for (bool save : {false, true}) {
    const Lines attributes = attributeLines(accept(save));
    ASSERT_FALSE(attributes.empty());
    EXPECT_EQ(attributes[0].rfind("SETFONT ", 0), 0u) << attributes[0];
    for (const std::string &line : attributes) EXPECT_TRUE(endsWith(line, save ? " SAVE" : " USE")) << line;
  }
}

// The attributes dialog behind 121, on the current window's layout
// element; confirmed, its attributes show in the summary and become the
// default-attribute lines; cancelled, nothing changes.
TEST_F(TypographicPage, TheAttributesDialogChangesTheSummaryAndTheLines) {
  Document *document = VLM_TestCreateDocument(1, 0);
  ASSERT_NE(document, nullptr);
  ASSERT_NE(VLM_TestOpenDWindow(document, 600, 400, 100), nullptr);
  make();
  const Lines before = attributeLines(accept(false));
  std::string summaryBefore, summaryCancelled, summaryAfter;
  show(
      [&](WindowHandle *r) {
        summaryBefore = textOf(r, 120);
        click(r, 121);
        summaryCancelled = textOf(r, 120);
      },
      sizeTyped(2));
  EXPECT_EQ(opened, (std::vector<uint16_t>{kDialog, kAttributesDialog}));
  EXPECT_EQ(summaryCancelled, summaryBefore);
  EXPECT_EQ(attributeLines(accept(false)), before) << "a cancelled dialog changes nothing";

  show(
      [&](WindowHandle *r) {
        click(r, 121);
        summaryAfter = textOf(r, 120);
      },
      sizeTyped(1));
  EXPECT_NE(summaryAfter, summaryBefore);
  EXPECT_NE(summaryAfter.find("31"), std::string::npos) << summaryAfter;
  const Lines after = attributeLines(accept(true));
  std::string size;
  for (const std::string &line : after)
    if (line.rfind("SETTYPESIZE ", 0) == 0) size = line;
  EXPECT_EQ(size.rfind("SETTYPESIZE 31", 0), 0u) << size;
  EXPECT_TRUE(endsWith(size, " SAVE")) << size;
  // Run again, the lines make the dialog's attributes the defaults.
  runAgain(after);
  const std::string summary = defaultsSummary();
  EXPECT_EQ(summary, summaryAfter);
}

}  // namespace
}  // namespace generalpages_test
