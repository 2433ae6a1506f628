// The File menu's commands, the recent files and the first-run set-up. The
// items change documents only through command lines; the interactive Open
// and Save As run their commands directly and record the line that would
// repeat them, so that a recording never runs them twice.
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "files/files.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "prefs/prefs.h"
#include "shell/shell.h"
#include "windows/windows.h"

using talvenor::vlm::CommandLine;
using talvenor::vlm::fieldText;
using talvenor::vlm::programText;

namespace {

constexpr uint32_t kRefreshRecentFiles = 0x800000u;
constexpr uint32_t kRefreshDocumentPalette = 0x400u;
constexpr int32_t kAlertQuestion = 2;
constexpr uint16_t kFirstRecentItem = 56000;
constexpr int32_t kRecentFilesMenu = 100, kRecentFilesItem = 104;
// What the close question's buttons answer.
constexpr int32_t kAnswerCancel = 0, kAnswerSave = 1;
constexpr uint16_t kNewDocumentName = 10;

// A command line built of words and executed (recorded when recording is
// on); its result.
int32_t issue(std::initializer_list<std::string> words) {
  auto word = words.begin();
  MacroCmd *cmd = TV_BeginCmd(vlmApp, word->c_str());
  if (!cmd) return 0;
  for (++word; word != words.end(); ++word) TV_AddCmdStr(cmd, word->c_str());
  return TV_ExecuteCmd(cmd);
}

// A command run by its handler alone: not recorded.
int32_t runQuietly(int32_t (*handler)(int32_t, char **), std::initializer_list<const char *> words) {
  std::vector<char *> argv;
  std::vector<std::string> copies(words.begin(), words.end());
  for (std::string &word : copies) argv.push_back(word.data());
  argv.push_back(nullptr);
  return handler(static_cast<int32_t>(copies.size()), argv.data());
}

// The line an interactive command would be repeated by, recorded: the
// file and filter it chose, then the closing words.
void recordLine(const char *command, const Document &document, std::initializer_list<const char *> closing) {
  MacroCmd *cmd = TV_BeginCmd(vlmApp, command);
  if (!cmd) return;
  if (document.le.filepath && *document.le.filepath) {
    TV_AddCmdStr(cmd, "FILE");
    TV_AddCmdStr(cmd, document.le.filepath);
  }
  if (document.le.filtername && *document.le.filtername) {
    TV_AddCmdStr(cmd, "FILTER");
    TV_AddCmdStr(cmd, document.le.filtername);
  }
  for (const char *word : closing) TV_AddCmdStr(cmd, word);
  TV_RecordCmd(cmd);
}

std::string documentName(const Document &document) {
  char name[TV_PATHSIZE] = {};
  talvenor::vlm::nativeName(document.le.name, name, sizeof name);
  return name;
}

// "%s" in a resource string replaced by the arguments in turn.
std::string formatted(const char *format, std::initializer_list<std::string> arguments) {
  std::string text = format ? format : "";
  size_t from = 0;
  for (const std::string &argument : arguments) {
    const size_t at = text.find("%s", from);
    if (at == std::string::npos) break;
    text.replace(at, 2, argument);
    from = at + argument.size();
  }
  return text;
}

// The script run after every save the File menu makes, when set.
const char *scriptPost() {
  const char *script = TV_GetAppArgData(vlmApp, "SAVEDOCUMENTSCRIPTPOST", 1);
  return script && *script ? script : nullptr;
}

bool hasFile(const Document &document) { return document.le.filepath && *document.le.filepath; }

bool changed(const Document &document) { return (document.le.status & NODE_CHANGED) != 0; }

}  // namespace

// ------------------------------------------------------------ new and open

namespace {

namespace mp = talvenor::vlm::pages::mpcontrols;

// A text field's text ("" for none).
// The lines that make the document the dialog describes and show its first
// page; each runs whatever the one before it answered.
void makeDocument(const std::string &name, const talvenor::vlm::pages::PageSetup &page) {
  const char *masterpage = programText(STR_DEFAULTMASTERPAGE);
  const char *window = programText(STR_WINDOWNAME);
  const auto sized = [&page](CommandLine &line) -> CommandLine & {
    line.across(page.width).down(page.height);
    line.word(page.doubleSided ? "DOUBLE" : "SINGLE").word(page.landscape ? "LANDSCAPE" : "PORTRAIT");
    if (page.doubleSided) line.word(page.facing ? "FACING" : "INDIVIDUAL");
    return line;
  };
  CommandLine("NEWDOCUMENT").word(name.c_str()).run();
  CommandLine newMasterPage("NEWMASTERPAGE");
  sized(newMasterPage.word(masterpage ? masterpage : "Default")).run();
  CommandLine dimensions("SETDIMENSIONS");
  sized(dimensions).run();
  CommandLine("SETMARGINGUIDES")
      .across(page.margins[0])
      .down(page.margins[1])
      .across(page.margins[2])
      .down(page.margins[3])
      .run();
  char columns[VLM_ITOA_SIZE] = {};
  VLM_ItoA(page.columns, columns);
  CommandLine("SETCOLUMNGUIDES").word(columns).across(page.gutter).run();
  CommandLine("SETDOCUMENTSTATUS").word("UNCHANGED").run();
  CommandLine("OPENWINDOW").word(window ? window : "View").word("PAGE").word("1").run();
}

}  // namespace

// The New dialog starts from the page the settings give new master pages;
// the default variant makes that page at once, the other asks first.
void new_document(int32_t useDefaults) {
  WindowHandle *requester = TV_CreateRequester(vlmApp, REQ_NEWDOCUMENT);
  if (!requester) return;
  set_editmp(requester, nullptr);
  const char *untitled = programText(STR_DOCUMENTNAME);
  TV_SetReqObjAttr(requester, kNewDocumentName, CTRLATTR_String, untitled ? untitled : "Untitled", TAG_END);
  bool confirmed = useDefaults != 0;
  if (!confirmed) {
    const WinMsg *ending = TV_DoRequester(requester, editmasterpage_callback, 0);
    confirmed = ending && ending->type == WINMSG_CONTROL && ending->id == mp::kConfirm;
  }
  if (confirmed) {
    talvenor::vlm::pages::PageSetup page;
    talvenor::vlm::pages::readPageGeometry(requester, page);
    const std::string name = fieldText(requester, kNewDocumentName);
    TV_FreeRequester(requester);
    makeDocument(name, page);
    return;
  }
  TV_FreeRequester(requester);
}

void Rnew_document_default(void) { new_document(1); }

void Rnew_document(void) { new_document(0); }

void Ropen_document(void) {
  Document *before = CurDocument;
  if (!runQuietly(open_document, {"OPENDOCUMENT", "STATUS"})) return;
  Document *document = CurDocument;
  if (!document || document == before) return;
  recordLine("OPENDOCUMENT", *document, {"STATUS"});
  if (hasFile(*document)) add_openrecent_path(document->le.filepath);
  const char *window = programText(STR_WINDOWNAME);
  issue({"OPENWINDOW", window ? window : "Page", "Page", "1"});
}

// The line recorded names the file the dialog chose.
void Rappend_document(void) {
  if (!CurDocument) return;
  char command[] = "APPENDDOCUMENT", status[] = "STATUS";
  char *words[] = {command, status, nullptr};
  std::string appended;
  if (!talvenor::vlm::appendDocument(2, words, appended)) return;
  MacroCmd *cmd = TV_BeginCmd(vlmApp, "APPENDDOCUMENT");
  if (!cmd) return;
  if (!appended.empty()) {
    TV_AddCmdStr(cmd, "FILE");
    TV_AddCmdStr(cmd, appended.c_str());
  }
  TV_AddCmdStr(cmd, "STATUS");
  TV_RecordCmd(cmd);
}

// ------------------------------------------------------------ recent files

void add_openrecent_path(const char *path) {
  if (!path || !*path) return;
  for (uint16_t i = 0; i < gd->recentcount; ++i) {
    if (TV_stricmp(gd->recentnames[i], path) != 0) continue;
    if (i == 0) return;
    char *found = gd->recentnames[i];
    std::memmove(&gd->recentnames[1], &gd->recentnames[0], i * sizeof(char *));
    gd->recentnames[0] = found;
    gd->recentchanged = 1;
    RefreshFlags |= kRefreshRecentFiles;
    return;
  }
  char *copy = TV_DuplicateString(vlmApp, path);
  if (!copy) return;
  if (gd->recentcount == GD_RECENTFILES) TV_FreeString(gd->recentnames[--gd->recentcount]);
  std::memmove(&gd->recentnames[1], &gd->recentnames[0], gd->recentcount * sizeof(char *));
  gd->recentnames[0] = copy;
  ++gd->recentcount;
  gd->recentchanged = 1;
  RefreshFlags |= kRefreshRecentFiles;
}

void refresh_recentmenu(void) {
  TV_BeginMenuUpdate(vlmApp, MENUBAR_MAIN);
  for (int32_t id = kFirstRecentItem; TV_RemoveSubItem(vlmApp, MENUBAR_MAIN, kRecentFilesMenu, kRecentFilesItem, id);
       ++id) {
  }
  for (uint16_t i = 0; i < gd->recentcount; ++i) {
    char name[TV_PATHSIZE] = {};
    TV_GetFileName(gd->recentnames[i], name, sizeof name);
    TV_AddSubItem(vlmApp, MENUBAR_MAIN, kRecentFilesMenu, kRecentFilesItem, name, 0, 0, 0, kFirstRecentItem + i);
  }
  TV_EndMenuUpdate(vlmApp, MENUBAR_MAIN);
}

// An entry whose file is gone fails as the open does and stays listed.
void open_recentmenu(uint16_t id) {
  const int32_t position = int32_t{id} - kFirstRecentItem;
  if (position < 0 || position >= gd->recentcount) return;
  const std::string path = gd->recentnames[position];
  issue({"OPEN", path, "STATUS"});
}

// ------------------------------------------------------------------ saving

int32_t Rsave_document(void) {
  Document *document = CurDocument;
  if (!document) return 1;
  if ((document->le.flags & LEFLAG_TEMPLATE) || !hasFile(*document)) return Rsave_as_document();
  if (!Radd_revision()) return 0;
  MacroCmd *cmd = TV_BeginCmd(vlmApp, "SAVEDOCUMENT");
  if (!cmd) return 0;
  for (const char *word : {"DEFAULT", "FILTER", "iff-doc", "STATUS", "FORCE"}) TV_AddCmdStr(cmd, word);
  if (const char *script = scriptPost()) {
    TV_AddCmdStr(cmd, "SCRIPTPOST");
    TV_AddCmdStr(cmd, script);
  }
  return TV_ExecuteCmd(cmd) ? 1 : 0;
}

namespace {

// Save As and Save as Template: the save command runs with the file dialog
// (it stamps the saved date and the template flag only for a save that
// happens, and puts them back otherwise); the line that repeats it is
// recorded.
int32_t saveAs(bool asTemplate) {
  Document *document = CurDocument;
  if (!document) return 1;
  if (!Radd_revision()) return 0;
  const char *script = asTemplate ? nullptr : scriptPost();
  const bool post = script != nullptr;
  const int32_t saved = asTemplate ? runQuietly(save_document, {"SAVEDOCUMENT", "STATUS", "ALERT", "TEMPLATE"})
                        : post ? runQuietly(save_document, {"SAVEDOCUMENT", "STATUS", "ALERT", "SCRIPTPOST", script})
                               : runQuietly(save_document, {"SAVEDOCUMENT", "STATUS", "ALERT"});
  if (!saved) return 0;
  if (asTemplate) {
    recordLine("SAVEDOCUMENT", *document, {"STATUS", "ALERT", "TEMPLATE"});
  } else {
    recordLine("SAVEDOCUMENT", *document, {"STATUS", "ALERT"});
    if (hasFile(*document)) add_openrecent_path(document->le.filepath);
  }
  VLM_DocumentUnchanged(document);
  RefreshFlags |= kRefreshDocumentPalette;
  return 1;
}

}  // namespace

int32_t Rsave_as_document(void) { return saveAs(false); }

void Rsave_template_document(void) { saveAs(true); }

void Rrevert_document(void) {
  Document *document = CurDocument;
  if (!document || !changed(*document) || !hasFile(*document)) return;
  const std::string message = formatted(programText(STR_REVERTQUESTION), {documentName(*document)});
  const int32_t answer = TV_AlertRequesterA(vlmApp, CurDWindow ? CurDWindow->window : nullptr, kAlertQuestion,
                                            message.c_str(), programText(STR_REVERTBUTTONS), nullptr);
  if (answer == 1) issue({"REVERTDOCUMENT", "STATUS", "FORCE"});
}

void Rcollect_output(void) { issue({"COLLECTOUTPUT", "ASK", "STATUS", "ALERT"}); }

void Rdefine_fontsubstitution(void) {
  Document *document = CurDocument;
  const TagItem parent[] = {
      {CurDWindow ? 0x8000005Au : TAG_IGNORE, reinterpret_cast<uintptr_t>(CurDWindow ? CurDWindow->window : nullptr)},
      {TAG_END, 0}};
  TVD_EditFontSubstitutionHandle(gd->display, document ? document->fontsubstitution : nullptr, parent);
}

// ---------------------------------------------------------------- closing

void Rclose_document_force(void) {
  if (CurDWindow) issue({"CLOSEDOCUMENT", "FORCE"});
}

// A changed document asks first: Cancel keeps it, Save saves it (and a
// save that does not happen keeps it), Don't Save closes it as it is.
void Rclose_document(void) {
  DWindow *window = CurDWindow;
  Document *document = CurDocument;
  if (!window || !document) return;
  if (changed(*document)) {
    const std::string message = formatted(programText(STR_CLOSEQUESTION), {"Vellumet5", documentName(*document)});
    const int32_t answer = TV_AlertRequesterA(vlmApp, window->window, kAlertQuestion, message.c_str(),
                                              programText(STR_CLOSEBUTTONS), nullptr);
    if (answer == kAnswerCancel) return;
    if (answer == kAnswerSave && !Rsave_document()) return;
  }
  save_setviewdefaults();
  issue({"CLOSEDOCUMENT", "FORCE"});
}

// The close box and File › Close: the window alone while its document has
// others, else the document.
int32_t Rclose_view(DWindow *window) {
  if (!window) return 0;
  if (window != CurDWindow) VLM_MakeCurrentWindow(window);
  Document *document = window->document;
  if (document && TV_FirstNode(document->windows) != TV_LastNode(document->windows)) return issue({"CLOSEWINDOW"});
  Rclose_document();
  return 1;
}

// ---------------------------------------------------------------- quitting

void Rquit_vellumet(void) { issue({"QUIT", "ALERT"}); }

void Rquit_vellumet_force(void) { issue({"QUIT", "FORCE"}); }

// A shipped folder copied into the user's: a file the user already has of
// the same name is never replaced.
int32_t copyfolder(const char *destination, const char *source, int32_t recurse) {
  if (!destination || !source || !TV_CreateFolder(vlmApp, destination)) return 0;
  OSDirScan *scan = TV_BeginExamine(vlmApp, source);
  if (!scan) return 0;
  for (FileInfo *entry = TV_ExamineFirstFile(scan); entry; entry = TV_ExamineNextFile(scan)) {
    char from[TV_PATHSIZE], to[TV_PATHSIZE];
    if (!TV_MakePathAH(vlmApp, source, entry->name, from, sizeof from) ||
        !TV_MakePathAH(vlmApp, destination, entry->name, to, sizeof to))
      continue;
    if (entry->kind == FILEINFO_FILE && !TV_DoesFileExist(vlmApp, to))
      TV_CopyFile(vlmApp, to, from);
    else if (entry->kind == FILEINFO_FOLDER && recurse)
      copyfolder(to, from, recurse);
  }
  TV_EndExamine(scan);
  return 1;
}

// ---------------------------------------------------------------- first run

namespace {

constexpr uint16_t kInstallAccept = 1, kInstallNever = 3;
constexpr uint16_t kMessageTable = 101, kFolderTable = 152;
constexpr uint16_t kChooseText = 57, kCancelText = 129;

// A row of the set-up: the setting that keeps the folder, the folder
// chooser's title and the folder the program ships for it.
struct InstallRow {
  const char *setting;
  uint16_t title, shipped;
};
constexpr InstallRow kInstallRows[] = {
    {"SETDOCUMENTPATH", 72, 30}, {"SETTEXTPATH", 73, 31}, {"SETGRAPHICPATH", 74, 32}, {"SETSCRIPTPATH", 75, 33}};
constexpr uint16_t kRows = std::size(kInstallRows);

uint16_t copyBox(uint16_t row) { return static_cast<uint16_t>(10 + 10 * row); }
uint16_t folderField(uint16_t row) { return static_cast<uint16_t>(11 + 10 * row); }
uint16_t chooseButton(uint16_t row) { return static_cast<uint16_t>(12 + 10 * row); }

void chooseFolder(WindowHandle *requester, uint16_t row) {
  char folder[TV_PATHSIZE] = {}, chosen[TV_PATHSIZE] = {};
  TV_strncpy(folder, fieldText(requester, folderField(row)).c_str(), sizeof folder - 1);
  const TagItem tags[] = {
      {FILEREQ_Title, reinterpret_cast<uintptr_t>(TV_GetString(vlmApp, kMessageTable, kInstallRows[row].title))},
      {FILEREQ_OKText, reinterpret_cast<uintptr_t>(TV_GetString(vlmApp, kMessageTable, kChooseText))},
      {FILEREQ_CancelText, reinterpret_cast<uintptr_t>(TV_GetString(vlmApp, kMessageTable, kCancelText))},
      {FILEREQ_Drawer, reinterpret_cast<uintptr_t>(folder)},
      {FILEREQ_DrawerSize, sizeof folder},
      {FILEREQ_Window, reinterpret_cast<uintptr_t>(requester)},
      {TAG_END, 0}};
  if (TV_FileRequesterA(vlmApp, FILEREQ_FOLDER, chosen, sizeof chosen, tags))
    TV_SetReqObjAttr(requester, folderField(row), CTRLATTR_String, chosen, TAG_END);
}

int32_t installapp_callback(WinMsg *message) {
  if (!message || message->type != WINMSG_CONTROL) return 0;
  if (message->id >= kInstallAccept && message->id <= kInstallNever) return -1;
  for (uint16_t row = 0; row < kRows; ++row)
    if (message->id == chooseButton(row)) chooseFolder(message->window, row);
  return 0;
}

// The answer kept in the settings file, beside the running settings; a
// file that cannot be read keeps nothing, so the question comes again.
void keepInstalled(const char *answer, const std::vector<std::string> &folders) {
  if (!TV_LoadTempSettings(vlmApp, nullptr)) return;
  const char *installed[] = {"INSTALLED", answer};
  TV_SetAppArgCV(vlmApp, 2, installed);
  for (size_t row = 0; row < folders.size(); ++row) {
    const char *setting[] = {kInstallRows[row].setting, folders[row].c_str()};
    TV_SetAppArgCV(vlmApp, 2, setting);
  }
  TV_SaveTempSettings(vlmApp, nullptr);
  TV_FreeTempSettings(vlmApp);
}

void copyShipped(uint16_t row, const std::string &folder) {
  char shipped[TV_PATHSIZE];
  const char *name = TV_GetString(vlmApp, kFolderTable, kInstallRows[row].shipped);
  if (name && !folder.empty() && TV_MakePathAH(vlmApp, FOLDER_SHAREDSUPPORT, name, shipped, sizeof shipped))
    copyfolder(folder.c_str(), shipped, 1);
}

}  // namespace

int32_t talvenor::vlm::files::runInstall(void) {
  if (TV_FindAppArg(vlmApp, "INSTALLED")) return 1;
  WindowHandle *requester = TV_CreateRequester(vlmApp, REQ_INSTALL);
  if (!requester) return 0;
  for (uint16_t row = 0; row < kRows; ++row) {
    const char *folder = TV_GetString(vlmApp, kFolderTable, static_cast<uint16_t>(row + 1));
    TV_SetReqObjAttr(requester, copyBox(row), CTRLATTR_State, 1, TAG_END);
    TV_SetReqObjAttr(requester, folderField(row), CTRLATTR_String, folder ? folder : "", TAG_END);
  }
  const WinMsg *ending = TV_DoRequester(requester, installapp_callback, 0);
  const uint16_t button = ending && ending->type == WINMSG_CONTROL ? ending->id : 0;
  if (button == kInstallAccept) {
    std::vector<std::string> folders;
    for (uint16_t row = 0; row < kRows; ++row) folders.push_back(fieldText(requester, folderField(row)));
    keepInstalled("TRUE", folders);
    for (uint16_t row = 0; row < kRows; ++row)
      if (TV_GetReqObjAttr(requester, copyBox(row), CTRLATTR_State)) copyShipped(row, folders[row]);
  } else if (button == kInstallNever) {
    keepInstalled("NEVER", {});
  }
  TV_FreeRequester(requester);
  return 0;
}

// Without a display nobody could answer the set-up: start-up goes on, and
// the question comes at the first start with one.
void InstallApp(void) {
  if (!TV_GetAppAttr(vlmApp, APPATTR_NoDisplay)) talvenor::vlm::files::runInstall();
}
