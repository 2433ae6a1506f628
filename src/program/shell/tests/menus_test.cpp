// Menu picks, the tool bar's buttons, the File menu's recent files, the
// menu state and the stored scripts run from menus and recorded.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <iterator>
#include <optional>
#include <fstream>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "TalvenorOS_testing.h"
#include "host_testing.h"

#include "../../tests/program_fixture.h"
#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "files/files.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "shell/shell.h"
#include "styles/styles.h"
#include "text/text.h"
#include "windows/windows.h"

namespace {

namespace driver = talvenor::host::test;
using talvenor::vlm::menuOwner;
using talvenor::vlm::toolbarButton;

class Menus : public ProgramTest {
 protected:
  void TearDown() override {
    for (uint16_t i = 0; i < gd->recentcount; ++i) TV_FreeString(gd->recentnames[i]);
    gd->recentcount = 0;
    ProgramTest::TearDown();
  }

  // The state of an item (sub 0: a menu item) of the menu bar.
  static MenuItem *item(int32_t menu, int32_t id, int32_t sub = 0) {
    return find_menu_item(vlmApp, MENUBAR_MAIN, menu, id, sub ? sub : MENU_NONE, nullptr, nullptr);
  }
  static bool disabled(int32_t menu, int32_t id, int32_t sub = 0) {
    MenuItem *found = item(menu, id, sub);
    return found && (found->flags & MENUFLAG_DISABLED);
  }
  static bool checked(int32_t menu, int32_t id, int32_t sub = 0) {
    MenuItem *found = item(menu, id, sub);
    return found && (found->flags & MENUFLAG_CHECKED);
  }

  // A stored script in the list: name, body, flags, key and qualifiers.
  static ScriptRecord *addScript(const char *name, const char *body, uint16_t flags, uint32_t key = 0,
                                 uint16_t qualifiers = 0) {
    ScriptRecord *script = talvenor::vlm::newScript(body);
    if (!script) return nullptr;
    talvenor::vlm::setName(script->name, name);
    script->flags = flags;
    script->key = key;
    script->qualifiers = qualifiers;
    TV_AddNodeTail(gd->scripts, script);
    refresh_scriptmenu();
    return script;
  }
};

// Every id is one row, its shifted variant another; the run-time ranges
// belong to their owners in order, and nothing past them.
TEST_F(Menus, ThePickTableAndTheRangesOwnEachId) {
  std::set<uint16_t> ids;
  size_t rows = 0;
  for (const MenuFunc *row = _menu_func; row->id; ++row, ++rows) {
    EXPECT_NE(row->function, nullptr) << row->id;
    EXPECT_TRUE(ids.insert(row->id).second) << row->id;
  }
  EXPECT_EQ(rows, 290u);
  const struct {
    uint16_t id;
    talvenor::vlm::MenuOwner owner;
  } cases[] = {
      {53000, execute_scriptmenu},
      {53099, execute_scriptmenu},
      {53100, nullptr},
      {54000, hide_windowmenu},
      {55099, reveal_windowmenu},
      {50000, execute_paragraphstylesmenu},
      {50999, execute_paragraphstylesmenu},
      {51000, execute_characterstylesmenu},
      {52999, execute_objectstylesmenu},
      {58000, nullptr},
      {49999, nullptr},
  };
  for (const auto &c : cases) EXPECT_EQ(menuOwner(c.id), c.owner) << c.id;
  EXPECT_NE(menuOwner(56000), nullptr);
  EXPECT_NE(menuOwner(57999), nullptr);
  EXPECT_EQ(menuOwner(57999), menuOwner(57000));
  EXPECT_NE(menuOwner(57000), menuOwner(56000));
}

TEST_F(Menus, ButtonsAreNumberedPastTheSeparatorsFrom100) {
  gd->toolbarcount = 0;
  for (int i = 0; i < 3; ++i) gd->toolbaritems[gd->toolbarcount++] = ToolbarItem{TOOLBAR_SPACE, 0, {}};
  EXPECT_EQ(toolbarButton(100), nullptr);
  gd->toolbaritems[gd->toolbarcount++] = ToolbarItem{TOOLBAR_MENU, 102, {}};
  gd->toolbaritems[gd->toolbarcount++] = ToolbarItem{TOOLBAR_SPACE, 0, {}};
  gd->toolbaritems[gd->toolbarcount++] = ToolbarItem{TOOLBAR_TOOL, 4, {}};
  ASSERT_NE(toolbarButton(100), nullptr);
  EXPECT_EQ(toolbarButton(100)->id, 102);
  ASSERT_NE(toolbarButton(101), nullptr);
  EXPECT_EQ(toolbarButton(101)->kind, TOOLBAR_TOOL);
  EXPECT_EQ(toolbarButton(102), nullptr);
  EXPECT_EQ(toolbarButton(99), nullptr);
}

// The first entry stays put, another moves to the top, a ninth distinct
// file drops the oldest; the menu lists them by file name.
TEST_F(Menus, RecentFilesKeepEightMostRecentFirst) {
  for (int i = 1; i <= 8; ++i) add_openrecent_path(("/docs/file" + std::to_string(i) + ".vlm").c_str());
  ASSERT_EQ(gd->recentcount, 8);
  EXPECT_STREQ(gd->recentnames[0], "/docs/file8.vlm");
  add_openrecent_path("/DOCS/FILE8.VLM");
  EXPECT_STREQ(gd->recentnames[0], "/docs/file8.vlm");
  add_openrecent_path("/docs/file4.vlm");
  EXPECT_STREQ(gd->recentnames[0], "/docs/file4.vlm");
  EXPECT_STREQ(gd->recentnames[1], "/docs/file8.vlm");
  EXPECT_STREQ(gd->recentnames[7], "/docs/file1.vlm");
  add_openrecent_path("/docs/file9.vlm");
  EXPECT_EQ(gd->recentcount, 8);
  EXPECT_STREQ(gd->recentnames[0], "/docs/file9.vlm");
  EXPECT_STREQ(gd->recentnames[7], "/docs/file2.vlm");
  refresh_recentmenu();
  MenuItem *first = item(100, 104, 56000);
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first->label, "file9.vlm");
  EXPECT_NE(item(100, 104, 56007), nullptr);
  EXPECT_EQ(item(100, 104, 56008), nullptr);
}

// A recent file that is gone fails as the open does, and stays listed; an
// id past the list does nothing.
TEST_F(Menus, AMissingRecentFileKeepsTheList) {
  add_openrecent_path((path("gone.vlm")).c_str());
  clearError();
  menupick(56000, 0);
  EXPECT_NE(error(), 0u);
  EXPECT_EQ(gd->recentcount, 1);
  clearError();
  menupick(56001, 0);
  EXPECT_EQ(error(), 0u);
}

TEST_F(Menus, SaveAndRevertFollowTheDocument) {
  Document *document = VLM_TestCreateDocument(1, 0);
  ASSERT_NE(document, nullptr);
  DWindow *window = VLM_TestOpenDWindow(document, 300, 200, 1000);
  ASSERT_NE(window, nullptr);
  VLM_DocumentUnchanged(document);
  refresh_menu();
  EXPECT_TRUE(disabled(100, 111));
  EXPECT_TRUE(disabled(100, 114));
  EXPECT_FALSE(disabled(100, 112));
  VLM_DocumentChanged(document);
  refresh_menu();
  EXPECT_FALSE(disabled(100, 111));
  EXPECT_TRUE(disabled(100, 114));
  VLM_TestCloseDWindow(window);
  refresh_menu();
  EXPECT_TRUE(disabled(100, 111));
  EXPECT_TRUE(disabled(100, 112));
}

// In proof mode grid, guides and rulers read as shown and the snaps as
// checked, all disabled.
TEST_F(Menus, ProofModeShowsTheLayoutAidsDisabled) {
  Document *document = VLM_TestCreateDocument(1, 0);
  DWindow *window = VLM_TestOpenDWindow(document, 300, 200, 1000);
  ASSERT_NE(window, nullptr);
  window->flags &= ~(DWFLAG_GRID | DWFLAG_GUIDES | DWFLAG_RULERS | DWFLAG_SNAPGRID | DWFLAG_SNAPGUIDES);
  refresh_menu();
  const std::string hidden = item(300, 331)->label;
  EXPECT_FALSE(checked(300, 332));
  EXPECT_FALSE(disabled(300, 331));
  window->proofmode = 1;
  refresh_menu();
  EXPECT_NE(std::string(item(300, 331)->label), hidden);
  for (int32_t id : {331, 332, 334, 335, 341}) EXPECT_TRUE(disabled(300, id)) << id;
  EXPECT_TRUE(checked(300, 332));
  EXPECT_TRUE(checked(300, 335));
  window->proofmode = 0;
  VLM_TestCloseDWindow(window);
}

// A script picked from the Scripts menu runs; F1 runs the keyed one with
// its qualifiers and no other.
TEST_F(Menus, StoredScriptsRunFromTheMenuAndTheirKeys) {
  Document *document = VLM_TestCreateDocument(1, 0);
  DWindow *window = VLM_TestOpenDWindow(document, 300, 200, 1000);
  ASSERT_NE(window, nullptr);
  ASSERT_NE(addScript("Zoom", "DISPLAY SCALE 200\r\n", SCRIPT_MENU), nullptr);
  ASSERT_NE(addScript("Half", "DISPLAY SCALE 50\r\n", SCRIPT_KEY, 0x80000020u, QUAL_SHIFT), nullptr);
  menupick(53000, 0);
  EXPECT_EQ(window->zoom, 2000);
  menupick(53100, 0);
  EXPECT_EQ(window->zoom, 2000);
  WinMsg key{};
  key.type = WINMSG_SYSKEY;
  key.data = 0x80000020u;
  EXPECT_EQ(execute_scriptkey(&key), 0);
  EXPECT_EQ(window->zoom, 2000);
  key.qualifiers = QUAL_SHIFT;
  EXPECT_EQ(execute_scriptkey(&key), 1);
  EXPECT_EQ(window->zoom, 500);
  VLM_TestCloseDWindow(window);
}

// Typed INSERT lines recorded one after the other come back as one line.
TEST_F(Menus, RecordingMergesTypedInserts) {
  ASSERT_EQ(run("StartRecording"), 1);
  EXPECT_TRUE(TV_GetAppAttr(vlmApp, APPATTR_RecordMacro));
  for (const char *text : {"ab", "cd", "ef"}) {
    MacroCmd *cmd = TV_BeginCmd(vlmApp, "INSERT");
    TV_AddCmdStr(cmd, text);
    TV_RecordCmd(cmd);
  }
  MacroCmd *cmd = TV_BeginCmd(vlmApp, "BEEP");
  TV_RecordCmd(cmd);
  ASSERT_EQ(run("StopRecording"), 1);
  EXPECT_FALSE(TV_GetAppAttr(vlmApp, APPATTR_RecordMacro));
  const std::string text = resultText();
  EXPECT_NE(text.find("abcdef"), std::string::npos) << text;
  EXPECT_EQ(text.find("INSERT", text.find("INSERT") + 1), std::string::npos) << text;
  EXPECT_NE(text.find("BEEP"), std::string::npos) << text;
  EXPECT_EQ(run("StopRecording"), 0);
}

// The lines recorded since recording began, as text.
std::string recorded() {
  List *macro = TV_CreateAppMacro(vlmApp);
  std::string text(static_cast<size_t>(TV_MacroLength(macro)) + 1, '\0');
  text.resize(static_cast<size_t>(TV_ExtractMacro(macro, text.data(), static_cast<int32_t>(text.size()))));
  TV_FreeMacro(macro);
  return text;
}

talvenor::host::FileDialogAnswer chooseFile(const talvenor::host::FileDialogRequest &, void *data) {
  return {true, {*static_cast<std::string *>(data)}};
}

// File › New opens a window on page 1; Save As writes a native document
// where the dialog said and records the line that repeats it; Close closes
// the unchanged document without a question; Open Recent opens it again;
// Revert of an unchanged document asks nothing; Quit of a changed one
// answered Cancel goes on.
TEST_F(Menus, TheFileMenuMakesSavesClosesAndReopensADocument) {
  if (!TV_QueryModule(gd->filtermodules, "iff-doc", MODCMD_Save))
    GTEST_SKIP() << "the native document filter is not in the run tree";
  int32_t alerts = 0;
  TV_TestSetAlertAnswer(
      [](int32_t, const char *, const char *, void *data) {
        ++*static_cast<int32_t *>(data);
        return 0;
      },
      &alerts);
  menupick(101, 0);
  ASSERT_NE(CurDWindow, nullptr);
  EXPECT_EQ(CurDWindow->pagenumber, 1);
  Document *document = CurDocument;
  ASSERT_NE(document, nullptr);
  EXPECT_FALSE(document->le.status & NODE_CHANGED);

  std::string file = path("scratch/saved.vlm");
  std::filesystem::create_directories(path("scratch"));
  talvenor::host::test::SetFileDialogAnswerer(chooseFile, &file);
  ASSERT_EQ(run("StartRecording"), 1);
  menupick(112, 0);
  const std::string lines = recorded();
  TV_SetAppAttr(vlmApp, APPATTR_RecordMacro, 0, TAG_END);
  talvenor::host::test::SetFileDialogAnswerer(nullptr, nullptr);
  std::ifstream saved(file, std::ios::binary);
  std::string head(12, '\0');
  ASSERT_TRUE(saved.read(head.data(), 12)) << "nothing written at " << file;
  EXPECT_EQ(head.substr(0, 4), "FORM");
  EXPECT_EQ(head.substr(8, 4), "DOC ");
  EXPECT_NE(lines.find("SAVEDOCUMENT FILE"), std::string::npos) << lines;
  EXPECT_NE(lines.find("FILTER iff-doc STATUS ALERT"), std::string::npos) << lines;
  EXPECT_EQ(lines.find("SAVEDOCUMENT", lines.find("SAVEDOCUMENT") + 1), std::string::npos)
      << "recorded once: " << lines;
  ASSERT_GE(gd->recentcount, 1);
  EXPECT_EQ(std::string(gd->recentnames[0]), file);

  menupick(110, 0);
  EXPECT_EQ(TV_CountNodes(gd->documents), 0);
  EXPECT_EQ(alerts, 0);
  menupick(56000, 0);
  ASSERT_EQ(TV_CountNodes(gd->documents), 1) << errorText();
  ASSERT_NE(CurDocument, nullptr);
  EXPECT_EQ(std::string(CurDocument->le.filepath ? CurDocument->le.filepath : ""), file);

  menupick(114, 0);
  EXPECT_EQ(alerts, 0) << "an unchanged document is not reverted";
  VLM_DocumentChanged(CurDocument);
  menupick(160, 0);
  EXPECT_EQ(alerts, 1);
  EXPECT_FALSE(TV_GetAppAttr(vlmApp, APPATTR_Quit));
  EXPECT_EQ(TV_CountNodes(gd->documents), 1);
}

// A list saved and read back keeps every field of every script.
TEST_F(Menus, StoredScriptsSurviveSavingAndLoading) {
  ScriptRecord *first = addScript("Zoom", "DISPLAY SCALE 200\r\n", SCRIPT_MENU | 0x4);
  ScriptRecord *second = addScript("Odd", "", SCRIPT_KEY, 0x80000033u, 7);
  ASSERT_TRUE(first && second);
  const char note[] = "a note";
  VStr *annotation = NativeToVStr(note);
  ASSERT_NE(annotation, nullptr);
  VStrCopy(reinterpret_cast<VStr *>(&second->annotation), annotation, VSTR_TEXTSIZE);
  VStrFree(annotation);
  const std::string file = path("saved.scr");
  ASSERT_EQ(save_scripts(file.c_str()), 1);
  ASSERT_EQ(load_scripts(file.c_str()), 1);
  ASSERT_EQ(TV_CountNodes(gd->scripts), 2);
  auto *a = static_cast<ScriptRecord *>(TV_FirstNode(gd->scripts));
  auto *b = static_cast<ScriptRecord *>(TV_NextNode(a));
  char name[64];
  ASSERT_TRUE(talvenor::vlm::nativeName(a->name, name, sizeof name));
  EXPECT_STREQ(name, "Zoom");
  EXPECT_EQ(a->flags, SCRIPT_MENU | 0x4);
  EXPECT_EQ(b->flags, SCRIPT_KEY);
  EXPECT_EQ(b->key, 0x80000033u);
  EXPECT_EQ(b->qualifiers, 7);
  ASSERT_TRUE(talvenor::vlm::nativeName(b->name, name, sizeof name));
  EXPECT_STREQ(name, "Odd");
  EXPECT_EQ(b->annotation.length, sizeof note - 1);
  const auto *body = static_cast<const uint8_t *>(TV_MHLock(a->body));
  uint32_t length = 0;
  std::memcpy(&length, body, sizeof length);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(body + 4), length), "DISPLAY SCALE 200\r\n");
  TV_MHUnlock(a->body);
  EXPECT_EQ(load_scripts(path("missing.scr").c_str()), 0);
  EXPECT_EQ(TV_CountNodes(gd->scripts), 2) << "a failed load keeps the list";
}

ssize_t refuseScriptWrites(int, const void *, size_t) {
  errno = ENOSPC;
  return -1;
}

// A save the disk refuses leaves the stored list that was there byte for
// byte, with no file of its own beside it; one that succeeds replaces it.
TEST_F(Menus, AFailedScriptSaveKeepsTheOldList) {
  namespace fs = std::filesystem;
  fs::create_directory(path("kept"));
  const std::string file = path("kept/saved.scr");
  ASSERT_NE(addScript("Zoom", "DISPLAY SCALE 200\r\n", SCRIPT_MENU), nullptr);
  ASSERT_EQ(save_scripts(file.c_str()), 1);
  const std::optional<std::string> old = readFile(file);
  ASSERT_TRUE(old.has_value());
  ASSERT_NE(addScript("Odd", "", SCRIPT_KEY, 0x80000033u, 7), nullptr);
  const OSTestFileCalls full{refuseScriptWrites, nullptr, nullptr, nullptr};
  OS_TestSetFileCalls(&full);
  const int32_t answer = save_scripts(file.c_str());
  OS_TestSetFileCalls(nullptr);
  EXPECT_EQ(answer, 0);
  EXPECT_EQ(readFile(file), old);
  EXPECT_EQ(std::distance(fs::directory_iterator(path("kept")), fs::directory_iterator()), 1)
      << "the unfinished file is gone";
  ASSERT_EQ(save_scripts(file.c_str()), 1);
  ASSERT_EQ(load_scripts(file.c_str()), 1);
  EXPECT_EQ(TV_CountNodes(gd->scripts), 2) << "the good save replaced the old list";
}

// A shipped tree is copied whole into a folder that did not exist, and a
// file the user already has keeps its content.
TEST_F(Menus, AShippedFolderIsCopiedWithoutReplacingTheUsersFiles) {
  namespace fs = std::filesystem;
  const fs::path shipped = path("shipped"), mine = path("home/Documents/Samples");
  fs::create_directories(shipped / "deeper" / "deepest");
  std::ofstream(shipped / "a.txt") << "shipped a";
  std::ofstream(shipped / "b.txt") << "shipped b";
  std::ofstream(shipped / "deeper" / "deepest" / "c.txt") << "shipped c";
  fs::create_directories(mine);
  std::ofstream(mine / "a.txt") << "my own a";
  ASSERT_EQ(copyfolder(mine.c_str(), shipped.c_str(), 1), 1);
  auto text = [](const fs::path &file) {
    std::stringstream content;
    content << std::ifstream(file).rdbuf();
    return content.str();
  };
  EXPECT_EQ(text(mine / "a.txt"), "my own a");
  EXPECT_EQ(text(mine / "b.txt"), "shipped b");
  EXPECT_EQ(text(mine / "deeper" / "deepest" / "c.txt"), "shipped c");
  const fs::path flat = path("flat");
  ASSERT_EQ(copyfolder(flat.c_str(), shipped.c_str(), 0), 1);
  EXPECT_TRUE(fs::exists(flat / "b.txt"));
  EXPECT_FALSE(fs::exists(flat / "deeper"));
  EXPECT_EQ(copyfolder(path("x").c_str(), path("nowhere").c_str(), 1), 0);
}

// One selected box may become a text frame; a picture may not; nothing
// selected greys what acts on the selection.
TEST_F(Menus, TheTextFrameItemsFollowTheKindOfTheOneSelectedObject) {
  Document *document = VLM_TestCreateDocument(1, 0);
  DWindow *window = VLM_TestOpenDWindow(document, 300, 200, 1000);
  ASSERT_NE(window, nullptr);
  window->mousemode = 1;
  ASSERT_EQ(run("DrawBox 1in 1in 2in 2in"), 1) << errorText();
  ASSERT_EQ(run("SelectObject ALL"), 1) << errorText();
  ASSERT_EQ(TV_CountNodes(document->selection), 1);
  Object *box = reinterpret_cast<Object *>(TV_GetNodeAttr(TV_FirstNode(document->selection), NODEATTR_UserData));
  ASSERT_NE(box, nullptr);
  refresh_menu();
  EXPECT_FALSE(disabled(500, 540));
  EXPECT_FALSE(disabled(500, 540, 5401));
  EXPECT_TRUE(checked(500, 540, 5400));
  EXPECT_FALSE(disabled(500, 510));
  EXPECT_TRUE(disabled(500, 531)) << "grouping needs two";
  ASSERT_EQ(run("DrawPicture 3in 1in 4in 2in"), 1) << "selected alone";
  refresh_menu();
  EXPECT_TRUE(disabled(500, 540));
  EXPECT_TRUE(disabled(500, 540, 5401));
  ASSERT_EQ(run("SelectObject NONE"), 1);
  refresh_menu();
  EXPECT_TRUE(disabled(500, 510));
  EXPECT_TRUE(disabled(500, 540));
  VLM_TestCloseDWindow(window);
}

// What the script editor showed, and what the user changes in it before
// pressing `press`.
struct Editing {
  uint16_t press = 1;
  int32_t times = 0;
  uint16_t id = 0;
  std::string name, body;
  bool inMenu = false, keyed = false, keyChoiceOn = false;
  int32_t qualifierEntry = -2, keyEntry = -2;
};

CtrlHandle *editorControl(WindowHandle *requester, uint16_t id) {
  return getcontrol(static_cast<CtrlHandle *>(requester->maintree), id);
}

void clickIn(CtrlHandle *control) {
  auto *view = static_cast<talvenor::host::View *>(control->view);
  const talvenor::host::Rect frame = talvenor::host::ViewFrame(view);
  driver::Click(talvenor::host::ViewWindow(view), frame.x + frame.width / 2, frame.y + frame.height / 2,
                talvenor::host::kButtonPrimary, 1, 0);
}

void editScript(WindowHandle *requester, void *data) {
  auto &seen = *static_cast<Editing *>(data);
  ++seen.times;
  seen.id = static_cast<uint16_t>(TV_GetWindowAttr(requester, WINATTR_RequesterId));
  const auto text = [&](uint16_t id) {
    const auto *value = reinterpret_cast<const char *>(TV_GetReqObjAttr(requester, id, CTRLATTR_String));
    return std::string(value ? value : "<none>");
  };
  seen.name = text(10);
  seen.body = text(11);
  seen.inMenu = TV_GetReqObjAttr(requester, 12, CTRLATTR_State) != 0;
  seen.keyed = TV_GetReqObjAttr(requester, 13, CTRLATTR_State) != 0;
  seen.keyChoiceOn = !TV_GetReqObjAttr(requester, 15, CTRLATTR_Disabled);
  seen.qualifierEntry = static_cast<int32_t>(TV_GetReqObjAttr(requester, 14, CTRLATTR_Current));
  seen.keyEntry = static_cast<int32_t>(TV_GetReqObjAttr(requester, 15, CTRLATTR_Current));
  // The user renames it, changes a line, takes it off the menu and puts
  // it on shift+control F3.
  TV_SetReqObjAttr(requester, 10, CTRLATTR_String, "Renamed", TAG_END);
  TV_SetReqObjAttr(requester, 11, CTRLATTR_String, "DISPLAY SCALE 300\r\n", TAG_END);
  TV_SetReqObjAttr(requester, 12, CTRLATTR_State, 0, TAG_END);
  clickIn(editorControl(requester, 13));
  TV_SetReqObjAttr(requester, 14, CTRLATTR_Current, 4, TAG_END);
  TV_SetReqObjAttr(requester, 15, CTRLATTR_Current, 2, TAG_END);
  clickIn(editorControl(requester, seen.press));
}

// Shift with a Scripts menu item opens the script in the editor, which
// shows it and keeps the user's changes on OK and nothing on Cancel.
TEST_F(Menus, TheScriptEditorShowsAScriptAndKeepsChangesOnlyOnOk) {
  ScriptRecord *script = addScript("Zoom", "DISPLAY SCALE 200\r\n", SCRIPT_MENU);
  ASSERT_NE(addScript("Renamed", "", 0), nullptr);
  ASSERT_NE(script, nullptr);
  Editing cancel;
  cancel.press = 2;
  TV_TestSetRequesterHook(editScript, &cancel);
  menupick(53000, QUAL_SHIFT);
  TV_TestSetRequesterHook(nullptr, nullptr);
  ASSERT_EQ(cancel.times, 1);
  EXPECT_EQ(cancel.id, REQ_SCRIPTEDITOR);
  EXPECT_EQ(cancel.name, "Zoom");
  EXPECT_EQ(cancel.body, "DISPLAY SCALE 200\r\n");
  EXPECT_TRUE(cancel.inMenu);
  EXPECT_FALSE(cancel.keyed);
  EXPECT_FALSE(cancel.keyChoiceOn) << "no key: its pop-ups are off";
  char name[64];
  ASSERT_TRUE(talvenor::vlm::nativeName(script->name, name, sizeof name));
  EXPECT_STREQ(name, "Zoom");
  EXPECT_EQ(script->flags, SCRIPT_MENU);

  Editing ok;
  TV_TestSetRequesterHook(editScript, &ok);
  EXPECT_EQ(edit_script(script), 1);
  TV_TestSetRequesterHook(nullptr, nullptr);
  ASSERT_EQ(ok.times, 1);
  ASSERT_TRUE(talvenor::vlm::nativeName(script->name, name, sizeof name));
  EXPECT_STRNE(name, "Renamed") << "another script has that name";
  EXPECT_EQ(std::string(name).rfind("Renamed", 0), 0u) << name;
  EXPECT_EQ(script->flags, SCRIPT_KEY);
  EXPECT_EQ(script->key, 0x80000022u);
  EXPECT_EQ(script->qualifiers, 6) << "entry 4 is shift and control";
  const auto *body = static_cast<const uint8_t *>(TV_MHLock(script->body));
  uint32_t length = 0;
  std::memcpy(&length, body, sizeof length);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(body + 4), length), "DISPLAY SCALE 300\r\n");
  TV_MHUnlock(script->body);

  Editing keyed;
  keyed.press = 2;
  TV_TestSetRequesterHook(editScript, &keyed);
  EXPECT_EQ(edit_script(script), 0);
  TV_TestSetRequesterHook(nullptr, nullptr);
  EXPECT_TRUE(keyed.keyed);
  EXPECT_TRUE(keyed.keyChoiceOn);
  EXPECT_EQ(keyed.qualifierEntry, 4);
  EXPECT_EQ(keyed.keyEntry, 2);
}

// The address the desktop's opener is given for a place in the run tree's
// help book.
std::string bookAddress(const std::string &place) {
  return "file://" + std::filesystem::canonical(std::string(TALVENOR_RUN_DIR) + "/Help").string() + "/" + place;
}

// Help › Scripting asks the desktop's opener, here the fixture's stand-in
// that every test has, for the scripting page of the run tree's book.
TEST_F(Menus, HelpScriptingAsksTheOpenerForItsPageOfTheBook) {
  menupick(811, 0);
  const std::vector<std::string> pages = openedPages(1);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0], bookAddress("scripts.html#editor"));
}

// The script editor's Help button opens the editor's place in the book,
// and the editor waits on for its answer.
TEST_F(Menus, TheScriptEditorsHelpButtonOpensTheEditorsPlaceInTheBook) {
  ScriptRecord *script = addScript("Zoom", "DISPLAY SCALE 200\r\n", SCRIPT_MENU);
  ASSERT_NE(script, nullptr);
  TV_TestSetRequesterHook(
      [](WindowHandle *requester, void *) {
        clickIn(editorControl(requester, 5));
        clickIn(editorControl(requester, 2));
      },
      nullptr);
  EXPECT_EQ(edit_script(script), 0) << "cancelled";
  TV_TestSetRequesterHook(nullptr, nullptr);
  const std::vector<std::string> pages = openedPages(1);
  ASSERT_EQ(pages.size(), 1u) << "the opener was asked once";
  EXPECT_EQ(pages[0], bookAddress("scripts.html#editor"));
}

// ------------------------------------------------ the New dialog

namespace mpc = talvenor::vlm::pages::mpcontrols;

COORD acrossIn(WindowHandle *requester, uint16_t id) {
  const auto *text = reinterpret_cast<const char *>(TV_GetReqObjAttr(requester, id, CTRLATTR_String));
  return VLM_AtoHC(text ? text : "", nullptr, nullptr);
}
COORD downIn(WindowHandle *requester, uint16_t id) {
  const auto *text = reinterpret_cast<const char *>(TV_GetReqObjAttr(requester, id, CTRLATTR_String));
  return VLM_AtoVC(text ? text : "", nullptr, nullptr);
}
std::string labelOf(WindowHandle *requester, uint16_t id) {
  const auto *text = reinterpret_cast<const char *>(TV_GetReqObjAttr(requester, id, CTRLATTR_Label));
  return text ? text : "<none>";
}

// The size fields and the controls around them at one moment.
struct PageFields {
  COORD width = 0, height = 0;
  uint32_t size = 0;
  std::string inside, outside;
  bool facingOff = false;
};

PageFields pageFields(WindowHandle *requester) {
  PageFields fields;
  fields.width = acrossIn(requester, mpc::kWidth);
  fields.height = downIn(requester, mpc::kHeight);
  fields.size = static_cast<uint32_t>(TV_GetReqObjAttr(requester, mpc::kSizePopup, CTRLATTR_Current));
  fields.inside = labelOf(requester, mpc::kMargins);
  fields.outside = labelOf(requester, mpc::kMargins + 1);
  fields.facingOff = TV_GetReqObjAttr(requester, mpc::kFacing, CTRLATTR_Disabled) != 0;
  return fields;
}

// What the New dialog showed as the user went along: it opened, A4 was
// chosen from the size pop-up, landscape was ticked, then double-sided;
// then the document was named and `press` pressed.
struct NewDialog {
  uint16_t press = 1;
  bool keepDefaults = false;
  int32_t times = 0;
  uint16_t id = 0;
  std::string name;
  PageFields opened, a4, turned, sides;
};

void answerNewDialog(WindowHandle *requester, void *data) {
  auto &dialog = *static_cast<NewDialog *>(data);
  ++dialog.times;
  dialog.id = static_cast<uint16_t>(TV_GetWindowAttr(requester, WINATTR_RequesterId));
  const auto *name = reinterpret_cast<const char *>(TV_GetReqObjAttr(requester, 10, CTRLATTR_String));
  dialog.name = name ? name : "<none>";
  dialog.opened = pageFields(requester);
  // Each click is served before the next, as the user waits to see it.
  const auto click = [requester](uint16_t id) {
    clickIn(editorControl(requester, id));
    driver::RunUntilIdle();
  };
  click(mpc::kSizePopup);
  if (talvenor::host::Menu *sizes = driver::MenuShown().menu) {
    driver::ChooseMenuItem(sizes, 14);
    driver::RunUntilIdle();
  }
  dialog.a4 = pageFields(requester);
  click(mpc::kLandscape);
  dialog.turned = pageFields(requester);
  click(mpc::kDoubleSided);
  dialog.sides = pageFields(requester);
  TV_SetReqObjAttr(requester, 10, CTRLATTR_String, "Brochure", TAG_END);
  if (dialog.keepDefaults) click(mpc::kSaveDefaults);
  clickIn(editorControl(requester, dialog.press));
}

// Display text rounds a coordinate: near enough is the same.
constexpr COORD kShownSlack = 400;

// Shift with New shows the page new master pages start from, follows the
// user's choices (a named size fills the size fields, landscape turns
// them, double-sided relabels the first margins and allows facing), and
// makes the document OK confirms, shown unchanged on its first page.
TEST_F(Menus, TheNewDialogFollowsTheUsersChoicesAndMakesThatDocument) {
  NewDialog dialog;
  TV_TestSetRequesterHook(answerNewDialog, &dialog);
  menupick(10101, 0);
  TV_TestSetRequesterHook(nullptr, nullptr);
  ASSERT_EQ(dialog.times, 1);
  EXPECT_EQ(dialog.id, REQ_NEWDOCUMENT);
  EXPECT_EQ(dialog.name, "Untitled");
  EXPECT_NEAR(dialog.opened.width, 15544800, kShownSlack);
  EXPECT_NEAR(dialog.opened.height, 20116800, kShownSlack);
  EXPECT_EQ(dialog.opened.size, 0u) << "US Letter";
  EXPECT_EQ(dialog.opened.inside, "Left");
  EXPECT_EQ(dialog.opened.outside, "Right");
  EXPECT_TRUE(dialog.opened.facingOff) << "single-sided";
  EXPECT_NEAR(dialog.a4.width, 15120000, kShownSlack);
  EXPECT_NEAR(dialog.a4.height, 21384000, kShownSlack);
  EXPECT_EQ(dialog.a4.size, 14u);
  EXPECT_NEAR(dialog.turned.width, 21384000, kShownSlack) << "landscape swaps the fields";
  EXPECT_NEAR(dialog.turned.height, 15120000, kShownSlack);
  EXPECT_EQ(dialog.sides.inside, "Inside");
  EXPECT_EQ(dialog.sides.outside, "Outside");
  EXPECT_FALSE(dialog.sides.facingOff);

  Document *document = CurDocument;
  ASSERT_NE(document, nullptr);
  char name[64] = {};
  ASSERT_TRUE(talvenor::vlm::nativeName(document->le.name, name, sizeof name));
  EXPECT_STREQ(name, "Brochure");
  auto *masterpage = static_cast<MasterPage *>(TV_FirstNode(document->le.masterpages));
  ASSERT_NE(masterpage, nullptr);
  EXPECT_NEAR(masterpage->rect.right, 15120000, kShownSlack) << "kept upright";
  EXPECT_NEAR(masterpage->rect.bottom, 21384000, kShownSlack);
  EXPECT_TRUE(masterpage->flags & MPFLAG_LANDSCAPE);
  EXPECT_EQ(masterpage->flags & MPFLAG_SIDES, MPFLAG_SIDES);
  EXPECT_TRUE(masterpage->flags & MPFLAG_FACING);
  EXPECT_EQ(masterpage->columns, 2);
  EXPECT_NEAR(masterpage->margintop, 1828800, kShownSlack);
  ASSERT_NE(CurDWindow, nullptr);
  EXPECT_EQ(CurDWindow->document, document);
  EXPECT_EQ(CurDWindow->pagenumber, 1);
  EXPECT_FALSE(document->le.status & NODE_CHANGED);

  // Cancel makes nothing.
  NewDialog cancel;
  cancel.press = 2;
  TV_TestSetRequesterHook(answerNewDialog, &cancel);
  menupick(10101, 0);
  TV_TestSetRequesterHook(nullptr, nullptr);
  EXPECT_EQ(cancel.times, 1);
  EXPECT_EQ(TV_CountNodes(gd->documents), 1);
}

// Keep as Defaults writes the dialog's page into the settings without
// closing it; New without shift then makes that page without asking.
TEST_F(Menus, TheNewDialogsDefaultsMakeTheNextNewDocument) {
  NewDialog dialog;
  dialog.keepDefaults = true;
  dialog.press = 2;
  TV_TestSetRequesterHook(answerNewDialog, &dialog);
  menupick(10101, 0);
  TV_TestSetRequesterHook(nullptr, nullptr);
  ASSERT_EQ(dialog.times, 1);
  EXPECT_EQ(TV_CountNodes(gd->documents), 0);
  int32_t count = 0;
  char **words = nullptr;
  ASSERT_TRUE(TV_GetAppArgCV(vlmApp, "SETDIMENSIONS", &count, &words));
  ASSERT_GE(count, 6);
  EXPECT_NEAR(VLM_AtoHC(words[1], nullptr, nullptr), 15120000, kShownSlack);
  EXPECT_NEAR(VLM_AtoVC(words[2], nullptr, nullptr), 21384000, kShownSlack);
  EXPECT_EQ(TV_FindArg(count, words, "DOUBLE"), 3);
  EXPECT_EQ(TV_FindArg(count, words, "LANDSCAPE"), 4);
  EXPECT_EQ(TV_FindArg(count, words, "FACING"), 5);
  for (const char *key : {"SETBLEED", "SETMARGINGUIDES", "SETCOLUMNGUIDES"}) EXPECT_TRUE(TV_FindAppArg(vlmApp, key));

  NewDialog unasked;
  TV_TestSetRequesterHook(answerNewDialog, &unasked);
  menupick(101, 0);
  TV_TestSetRequesterHook(nullptr, nullptr);
  EXPECT_EQ(unasked.times, 0) << "the default New asks nothing";
  ASSERT_NE(CurDocument, nullptr);
  auto *masterpage = static_cast<MasterPage *>(TV_FirstNode(CurDocument->le.masterpages));
  ASSERT_NE(masterpage, nullptr);
  EXPECT_NEAR(masterpage->rect.right, 15120000, kShownSlack);
  EXPECT_TRUE(masterpage->flags & MPFLAG_LANDSCAPE);
  EXPECT_EQ(masterpage->flags & MPFLAG_SIDES, MPFLAG_SIDES);
}

// A master page shows the first named size within 63 units of its own,
// turned when it is landscape, or the item after the names.
TEST_F(Menus, AMasterPageShowsTheNamedSizeItMatches) {
  WindowHandle *requester = TV_CreateRequester(vlmApp, REQ_NEWDOCUMENT);
  ASSERT_NE(requester, nullptr);
  const struct {
    COORD width, height;
    uint32_t flags;
    uint32_t size;
    COORD shownWidth;
  } cases[] = {
      {15544800, 20116800, 0, 0, 15544800},
      {15120040, 21384040, 0, 14, 15120040},
      {15120064, 21384000, 0, 20, 15120064},
      {15544800, 20116800, MPFLAG_LANDSCAPE, 0, 20116800},
      {3600000, 3600000, MPFLAG_SIDES | MPFLAG_FACING, 20, 3600000},
  };
  for (const auto &c : cases) {
    MasterPage masterpage{};
    masterpage.rect = {0, 0, c.width, c.height};
    masterpage.flags = c.flags;
    masterpage.columns = 3;
    set_editmp(requester, &masterpage);
    const PageFields fields = pageFields(requester);
    EXPECT_EQ(fields.size, c.size) << c.width << " by " << c.height;
    EXPECT_NEAR(fields.width, c.shownWidth, kShownSlack) << c.width << " by " << c.height;
    EXPECT_EQ(fields.inside, (c.flags & MPFLAG_SIDES) ? "Inside" : "Left");
    EXPECT_EQ(fields.facingOff, !(c.flags & MPFLAG_SIDES));
  }
  TV_FreeRequester(requester);
}

// ------------------------------------------------ the window menu

std::vector<std::pair<uint16_t, std::string>> windowItems(int32_t submenu, uint16_t from) {
  std::vector<std::pair<uint16_t, std::string>> items;
  MenuItem *parent = find_menu_item(vlmApp, MENUBAR_MAIN, 700, submenu, MENU_NONE, nullptr, nullptr);
  for (void *node = parent ? TV_FirstNode(parent->children) : nullptr; node; node = TV_NextNode(node)) {
    const auto *entry = static_cast<MenuItem *>(node);
    if (entry->id >= from) items.emplace_back(entry->id, entry->label ? entry->label : "");
  }
  return items;
}

std::string windowLabel(DWindow *window) {
  char name[64] = {};
  talvenor::vlm::nativeName(window->document->le.name, name, sizeof name);
  return std::string(name) + "-" + window->name;
}

// Hide lists the shown views and Reveal every view, each by document and
// view name in alphabetical order whatever the letter case; the numbers
// follow the documents and their views in order, and Reveal checks the
// current view. A second refresh replaces the lists.
TEST_F(Menus, TheWindowMenuListsTheViewsByName) {
  Document *first = VLM_TestCreateDocument(1, 0);
  Document *second = VLM_TestCreateDocument(1, 0);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  talvenor::vlm::setName(first->le.name, "Report");
  talvenor::vlm::setName(second->le.name, "letters");
  DWindow *beta = VLM_TestOpenDWindow(first, 200, 200, 1000);
  DWindow *alpha = VLM_TestOpenDWindow(first, 200, 200, 1000);
  DWindow *hidden = VLM_TestOpenDWindow(first, 200, 200, 1000);
  DWindow *other = VLM_TestOpenDWindow(second, 200, 200, 1000);
  ASSERT_TRUE(beta && alpha && hidden && other);
  std::strcpy(beta->name, "Beta");
  std::strcpy(alpha->name, "alpha");
  std::strcpy(hidden->name, "Gone");
  std::strcpy(other->name, "View");
  hidden->flags |= DWFLAG_HIDDEN;
  refresh_windowmenu();

  // The lists by label; each item's number is its view's.
  const auto expectListed = [](int32_t submenu, uint16_t from, const std::vector<DWindow *> &views) {
    const auto items = windowItems(submenu, from);
    ASSERT_EQ(items.size(), views.size()) << submenu;
    std::set<uint16_t> numbers;
    for (size_t i = 0; i < views.size(); ++i) {
      EXPECT_EQ(items[i].second, windowLabel(views[i])) << submenu << " item " << i;
      EXPECT_EQ(items[i].first, submenu == 731 ? views[i]->hideitem : views[i]->revealitem) << items[i].second;
      numbers.insert(items[i].first);
    }
    EXPECT_EQ(*numbers.begin(), from) << "numbered from the first";
    EXPECT_EQ(size_t{*numbers.rbegin()}, from + views.size() - 1) << "without gaps";
  };
  EXPECT_EQ(windowLabel(other), "letters-View");
  expectListed(731, 54000, {other, alpha, beta});
  expectListed(732, 55000, {other, alpha, beta, hidden});
  EXPECT_EQ(hidden->hideitem, 0);
  ASSERT_NE(CurDWindow, nullptr);
  for (DWindow *window : {beta, alpha, hidden, other})
    EXPECT_EQ(checked(700, 732, window->revealitem), window == CurDWindow) << windowLabel(window);
  EXPECT_EQ(windowItems(731, 7310).front().first, 7310) << "the fixed items stay";

  VLM_TestCloseDWindow(alpha);
  VLM_TestCloseDWindow(hidden);
  refresh_windowmenu();
  expectListed(731, 54000, {other, beta});
  expectListed(732, 55000, {other, beta});
  VLM_TestCloseDWindow(beta);
  VLM_TestCloseDWindow(other);
}

// What the first-run set-up showed, and the user's answer: the folders
// typed in, the sample boxes left ticked and the button pressed.
struct FirstRun {
  uint16_t press = 1;
  std::vector<std::string> folders;
  std::vector<bool> copy;
  int32_t times = 0;
  std::vector<std::string> shownFolders;
  std::vector<bool> shownTicks;
};

void answerFirstRun(WindowHandle *requester, void *data) {
  auto &run = *static_cast<FirstRun *>(data);
  ++run.times;
  for (uint16_t row = 0; row < 4; ++row) {
    const auto id = static_cast<uint16_t>(10 + 10 * row);
    const auto *text = reinterpret_cast<const char *>(TV_GetReqObjAttr(requester, id + 1, CTRLATTR_String));
    run.shownFolders.emplace_back(text ? text : "<none>");
    run.shownTicks.push_back(TV_GetReqObjAttr(requester, id, CTRLATTR_State) != 0);
    if (row < run.folders.size())
      TV_SetReqObjAttr(requester, id + 1, CTRLATTR_String, run.folders[row].c_str(), TAG_END);
    if (row < run.copy.size()) TV_SetReqObjAttr(requester, id, CTRLATTR_State, run.copy[row] ? 1 : 0, TAG_END);
  }
  clickIn(editorControl(requester, run.press));
}

class FirstRunSetUp : public Menus {
 protected:
  void TearDown() override {
    TV_TestSetRequesterHook(nullptr, nullptr);
    Menus::TearDown();
  }
  int32_t ask(FirstRun &run) {
    TV_TestSetRequesterHook(answerFirstRun, &run);
    const int32_t answer = talvenor::vlm::files::runInstall();
    TV_TestSetRequesterHook(nullptr, nullptr);
    return answer;
  }
  // The settings file's lines.
  std::vector<std::string> settings() const {
    std::ifstream file(preferencesFile("Vellumet5"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return lines;
  }
  bool hasLine(const std::string &line) const {
    const std::vector<std::string> lines = settings();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  bool hasKey(const std::string &key) const {
    for (const std::string &line : settings())
      if (line.rfind(key + " ", 0) == 0) return true;
    return false;
  }
};

// INSTALLED with any value: nothing is asked.
TEST_F(FirstRunSetUp, NothingIsAskedOnceInstalledIsSet) {
  const char *installed[] = {"INSTALLED", "MAYBE"};
  TV_SetAppArgCV(vlmApp, 2, installed);
  FirstRun run;
  EXPECT_EQ(ask(run), 1);
  EXPECT_EQ(run.times, 0);
  TV_DeleteAppArg(vlmApp, "INSTALLED");
}

// Accepted with every box cleared: the four folders and INSTALLED TRUE
// are kept, and nothing is copied.
TEST_F(FirstRunSetUp, AcceptingKeepsTheFoldersAndCopiesOnlyTickedRows) {
  FirstRun run;
  for (const char *name : {"docs", "texts", "pictures", "scripts"}) run.folders.push_back(path(name));
  run.copy = {false, false, false, false};
  EXPECT_EQ(ask(run), 0);
  ASSERT_EQ(run.times, 1);
  EXPECT_EQ(run.shownTicks, (std::vector<bool>{true, true, true, true}));
  EXPECT_EQ(run.shownFolders[0], "~/Documents");
  EXPECT_EQ(run.shownFolders[3], "~/Documents/Scripts");
  EXPECT_TRUE(hasLine("INSTALLED TRUE"));
  for (const auto &[key, folder] : {std::pair{"SETDOCUMENTPATH", "docs"}, std::pair{"SETTEXTPATH", "texts"},
                                    std::pair{"SETGRAPHICPATH", "pictures"}, std::pair{"SETSCRIPTPATH", "scripts"}}) {
    EXPECT_TRUE(hasKey(key)) << key;
    ASSERT_NE(TV_GetAppArgData(vlmApp, key, 1), nullptr) << key;
    EXPECT_EQ(std::string(TV_GetAppArgData(vlmApp, key, 1)), path(folder)) << key;
    EXPECT_FALSE(std::filesystem::exists(path(folder))) << "nothing copied into " << folder;
  }
  EXPECT_EQ(talvenor::vlm::files::runInstall(), 1) << "asked once";
}

// Never: only INSTALLED NEVER is kept; Ask Later keeps nothing.
TEST_F(FirstRunSetUp, NeverKeepsOnlyTheAnswerAndLaterKeepsNothing) {
  FirstRun later;
  later.press = 2;
  later.folders = {path("unused")};
  EXPECT_EQ(ask(later), 0);
  EXPECT_FALSE(hasKey("INSTALLED"));
  EXPECT_FALSE(hasKey("SETDOCUMENTPATH"));
  FirstRun never;
  never.press = 3;
  never.folders = {path("unused")};
  EXPECT_EQ(ask(never), 0);
  ASSERT_EQ(never.times, 1);
  EXPECT_TRUE(hasLine("INSTALLED NEVER"));
  EXPECT_FALSE(hasKey("SETDOCUMENTPATH"));
  EXPECT_FALSE(std::filesystem::exists(path("unused")));
}

// ------------------------------------------------ through the desktop's menu bar

class MenuBar : public Menus {
 protected:
  void SetUp() override {
    Menus::SetUp();
    document = VLM_TestCreateDocument(1, 0);
    ASSERT_NE(document, nullptr);
    window = VLM_TestOpenDWindow(document, 400, 300, 1000);
    ASSERT_NE(window, nullptr);
    hostWindow = static_cast<talvenor::host::Window *>(window->window->hostwindow);
    if (!hostWindow) GTEST_SKIP() << "the test window has no host window";
    TV_RevealWindow(window->window);
    TV_SetWindowAttr(window->window, WINATTR_Focus, 1, TAG_END);
    driver::RunUntilIdle();
  }

  // The user chooses the item of the bar's menu as the desktop shows it.
  bool choose(int32_t title, int32_t id) {
    void *menu = nullptr;
    int32_t position = 0;
    if (!find_menu_item(vlmApp, MENUBAR_MAIN, title, id, MENU_NONE, &menu, &position)) return false;
    if (!driver::ChooseMenuBarItem(hostWindow, static_cast<talvenor::host::Menu *>(menu), position - 1)) return false;
    driver::RunUntilIdle();
    return true;
  }

  Document *document = nullptr;
  DWindow *window = nullptr;
  talvenor::host::Window *hostWindow = nullptr;
};

// The Scripts menu's item runs its script; F1 runs the script keyed to it
// and the key without the script's qualifiers runs nothing.
TEST_F(MenuBar, AScriptRunsFromTheMenuBarAndItsFunctionKey) {
  ASSERT_NE(addScript("Zoom", "DISPLAY SCALE 200\r\n", SCRIPT_MENU), nullptr);
  ASSERT_NE(addScript("Half", "DISPLAY SCALE 50\r\n", SCRIPT_KEY, 0x80000020u, QUAL_SHIFT), nullptr);
  ASSERT_NE(addScript("Quarter", "DISPLAY SCALE 25\r\n", SCRIPT_KEY, 0x80000021u), nullptr);
  ASSERT_TRUE(choose(600, 53000));
  EXPECT_EQ(window->zoom, 2000);
  driver::PressKey(hostWindow, 0, 0x80000020u, 0);
  driver::ReleaseKey(hostWindow, 0, 0x80000020u, 0);
  driver::RunUntilIdle();
  EXPECT_EQ(window->zoom, 2000) << "F1 alone is not the script's key";
  driver::PressKey(hostWindow, 0, 0x80000020u, QUAL_SHIFT);
  driver::ReleaseKey(hostWindow, 0, 0x80000020u, QUAL_SHIFT);
  driver::RunUntilIdle();
  EXPECT_EQ(window->zoom, 500);
  driver::PressKey(hostWindow, 0, 0x80000021u, 0);
  driver::ReleaseKey(hostWindow, 0, 0x80000021u, 0);
  driver::RunUntilIdle();
  EXPECT_EQ(window->zoom, 250);
}

// File › New from the bar opens a second window on page 1 of a new
// document.
TEST_F(MenuBar, FileNewOpensAWindowOnPageOne) {
  ASSERT_TRUE(choose(100, 101));
  ASSERT_EQ(TV_CountNodes(gd->documents), 2);
  ASSERT_NE(CurDWindow, nullptr);
  EXPECT_NE(CurDWindow, window);
  EXPECT_NE(CurDocument, document);
  EXPECT_EQ(CurDWindow->pagenumber, 1);
}

// A size the Size menu lists checks its item; any other checks Other,
// titled with the size.
TEST_F(MenuBar, ASizeTheMenuDoesNotListChecksOtherTitledWithIt) {
  window->toolmode = window->mousemode = TOOL_TEXT;
  auto *select = static_cast<TextSelect *>(TV_CreateNode(vlmApp, sizeof(TextSelect), TAG_END));
  ASSERT_NE(select, nullptr);
  select->kind = TEXTKIND_ARTICLE;
  TV_AddNodeTail(document->textselections, select);
  const std::string other = item(400, 402, 4020)->label;
  const struct {
    int32_t points;
    int32_t checkedItem;
  } cases[] = {{17, 4020}, {12, 4026}, {18, 4031}, {7, 4021}};
  for (const auto &c : cases) {
    select->attributes.typeSize = c.points * 25400;
    refresh_menu();
    for (int32_t sub : {4020, 4021, 4026, 4031})
      EXPECT_EQ(checked(400, 402, sub), sub == c.checkedItem) << c.points << " pt, item " << sub;
    const std::string label = item(400, 402, 4020)->label;
    if (c.checkedItem == 4020) {
      EXPECT_NE(label.find(std::to_string(c.points)), std::string::npos) << label;
    } else {
      EXPECT_EQ(label, other) << c.points;
    }
  }
  TV_RemoveNode(select);
  TV_FreeNode(select);
}

struct AboutSeen {
  int32_t times = 0;
  uint16_t id = 0;
  std::set<uint32_t> colours;
};

void sampleAbout(WindowHandle *requester, void *data) {
  auto &seen = *static_cast<AboutSeen *>(data);
  ++seen.times;
  seen.id = static_cast<uint16_t>(TV_GetWindowAttr(requester, WINATTR_RequesterId));
  driver::RunUntilIdle();
  CtrlHandle *root = static_cast<CtrlHandle *>(requester->maintree);
  if (CtrlHandle *area = getcontrol(root, 20)) {
    auto *view = static_cast<talvenor::host::View *>(area->view);
    const talvenor::host::Rect frame = talvenor::host::ViewFrame(view);
    for (int32_t y = frame.y; y < frame.y + frame.height; y += 3)
      for (int32_t x = frame.x; x < frame.x + frame.width; x += 3)
        seen.colours.insert(driver::ReadPixel(talvenor::host::ViewWindow(view), x, y) & 0xFFFFFFu);
  }
  if (CtrlHandle *close = getcontrol(root, 1)) {
    auto *view = static_cast<talvenor::host::View *>(close->view);
    const talvenor::host::Rect frame = talvenor::host::ViewFrame(view);
    driver::Click(talvenor::host::ViewWindow(view), frame.x + frame.width / 2, frame.y + frame.height / 2,
                  talvenor::host::kButtonPrimary, 1, 0);
  }
}

// Help › About shows the box whose picture is drawn in the pens of the
// screen's depth, and nothing else.
TEST_F(MenuBar, HelpAboutShowsThePictureInThePensOfTheScreen) {
  // The pens by screen depth: 4 or more, 3, 2, then 0 or 1.
  const uint32_t pens[4][8] = {
      {0x000000, 0x0000FF, 0x00A000, 0xFFFF00, 0xFF0000, 0xFFFFFF, 0x303030, 0xFFFF40},
      {0x000000, 0x0000FF, 0x00A000, 0xFFFF00, 0xFF0000, 0xFFFFFF, 0x000000, 0xFFFF00},
      {0x000000, 0x0000FF, 0xA0A0A0, 0xFFFFFF, 0x0000FF, 0xFFFFFF, 0x000000, 0xFFFFFF},
      {0x000000, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0x000000, 0x000000, 0xFFFFFF, 0xFFFFFF},
  };
  const auto depth = static_cast<uint32_t>(TV_GetAppAttr(vlmApp, APPATTR_ScreenDepth));
  const uint32_t *expected = pens[depth >= 4 ? 0 : depth == 3 ? 1 : depth == 2 ? 2 : 3];
  AboutSeen seen;
  TV_TestSetRequesterHook(sampleAbout, &seen);
  const bool chosen = choose(800, 820);
  TV_TestSetRequesterHook(nullptr, nullptr);
  ASSERT_TRUE(chosen);
  ASSERT_EQ(seen.times, 1);
  EXPECT_EQ(seen.id, REQ_STARTUP);
  for (uint32_t colour : seen.colours)
    EXPECT_NE(std::find(expected, expected + 8, colour), expected + 8) << std::hex << colour;
  EXPECT_GE(seen.colours.size(), 4u) << "the picture is drawn";
}

}  // namespace
