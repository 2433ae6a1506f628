// Opening, saving, reverting, quitting and the automatic save. Documents
// reach files only through the document filters: each command opens an
// import or export context, calls the filter family and then ends or
// abandons the context.
#include <cstring>
#include <string>
#include <vector>

#include "VellumetHost.h"
#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "documents/documents.h"
#include "files/files.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "prefs/prefs.h"
#include "shell/shell.h"
#include "text/text.h"
#include "windows/windows.h"

using namespace talvenor::vlm;

namespace {

constexpr uint32_t kDisplayTag = 0x800000EEu;
constexpr uint32_t kArgCount = TAG_USER + 0x1E;
constexpr uint32_t kArgWords = TAG_USER + 0x1F;
constexpr uint32_t kChoiceText = TAG_USER + 0x15;
constexpr uintptr_t kLoadInteractive = 0x80000001u;
constexpr const char *kNativeFilter = "iff-doc";
constexpr uint32_t kRefreshAll = 0x7F0FF3u;
constexpr uint32_t kRefreshDocumentPalette = 0x400u;
constexpr uint32_t kRefreshWindows = 0x2u;
constexpr int32_t kAlertQuestion = 2;
constexpr int32_t kDateFieldOpened = 4;
constexpr int32_t kDateFieldSaved = 3;
constexpr uint32_t kSecondsPerDay = 86400;
constexpr uint32_t kIdleSeconds = 15;
constexpr uint32_t kGraceSeconds = 120;
constexpr size_t kAutoSaveName = 255;
// What the quit question's and the close question's buttons answer.
constexpr int32_t kButtonSave = 1, kButtonDontSave = 2;

// A tag list built up for one module call.
class CallTags {
 public:
  void add(uint32_t tag, uintptr_t value) { tags_.push_back({tag, value}); }
  template <typename T>
  void add(uint32_t tag, T *value) {
    add(tag, reinterpret_cast<uintptr_t>(value));
  }
  // The list, ended (and continued in `more` when given).
  const TagItem *list(const TagItem *more = nullptr) {
    ended_ = tags_;
    if (more) ended_.push_back({TAG_MORE, reinterpret_cast<uintptr_t>(more)});
    ended_.push_back({TAG_END, 0});
    return ended_.data();
  }

 private:
  std::vector<TagItem> tags_, ended_;
};

// The file name and folder buffers the file requester fills when the
// command names no file.
struct RequesterBuffers {
  char name[TV_PATHSIZE] = {};
  char folder[TV_PATHSIZE] = {};
};

void addRequester(CallTags &tags, RequesterBuffers &buffers, ProgramStringId title, ProgramStringId button) {
  if (!buffers.folder[0]) StringCopy(buffers.folder, gd->documentpath);
  tags.add(MODTAG_FileName, buffers.name);
  tags.add(MODTAG_FileNameSize, sizeof buffers.name);
  tags.add(MODTAG_Folder, buffers.folder);
  tags.add(MODTAG_FolderSize, sizeof buffers.folder);
  tags.add(MODTAG_RequesterTitle, programText(title));
  tags.add(MODTAG_ChoiceButton1, programText(button));
  tags.add(MODTAG_ChoiceButton2, programText(STR_FILECANCEL));
  tags.add(MODTAG_ChoiceTitle, programText(title));
  tags.add(kChoiceText, programText(STR_FILEFORMAT));
}

void addCommonTags(CallTags &tags, const char **called) {
  tags.add(MODTAG_HostFunctions, modfunctbl);
  tags.add(kDisplayTag, gd->display);
  if (called) tags.add(MODTAG_CalledName, called);
}

void addArguments(CallTags &tags, int32_t count, char **words) {
  tags.add(kArgCount, static_cast<uintptr_t>(count));
  tags.add(kArgWords, words);
}

int32_t progressWord(int32_t count, char **words) {
  if (TV_FindArg(count, words, "STATUS") > 0) return 1;
  if (TV_FindArg(count, words, "NOSTATUS") > 0) return 0;
  return -1;
}

// A save offers the document's own name, and the folder of its file when it
// came from one; the dialog is shown although a name is given.
void offerDocument(CallTags &tags, RequesterBuffers &buffers, const Document &document) {
  const char *file = document.le.filepath;
  if (file && *file) {
    TV_GetFileName(file, buffers.name, sizeof buffers.name);
    TV_GetFilePath(file, buffers.folder, sizeof buffers.folder);
  } else {
    nativeName(document.le.name, buffers.name, sizeof buffers.name);
  }
  tags.add(MODTAG_UseRequester, 1);
}

// A cancelled file dialog fails the command without an error of its own,
// and without one an earlier command left: the call then reported nothing
// and left the name and folder as they were offered.
bool cancelled(const RequesterBuffers &buffers, const RequesterBuffers &offered) {
  return !TV_GetAppAttr(vlmApp, APPATTR_ErrorNumber) && std::strcmp(buffers.name, offered.name) == 0 &&
         std::strcmp(buffers.folder, offered.folder) == 0;
}

// A failed module call that reported nothing still fails visibly.
int32_t fileFailed() {
  if (TV_GetAppAttr(vlmApp, APPATTR_ErrorNumber)) return 0;
  return SetError(vlmApp, ERR_INVALIDFILE, 0, ERRSTR_INVALIDFILE);
}

// A load that fails read a file that is damaged, cut short or no document
// at all: that is what its error says, unless the filter gave a reason of
// its own. A lookup on the way (a tag, a page or an object the broken data
// named) is no reason: "No Tag" would only puzzle the user.
int32_t loadFailed() {
  const auto error = TV_GetAppAttr(vlmApp, APPATTR_ErrorNumber);
  if (error && (error < ERR_NODOCUMENT || error > ERR_NOEPS)) return 0;
  return SetError(vlmApp, ERR_INVALIDFILE, 0, ERRSTR_INVALIDFILE);
}

// A FILTER word that names no installed filter able to do the work is a
// wrong argument, said so before anything is touched; the filter family
// would fail quietly, leaving whatever error an earlier step set.
bool filterInstalled(const char *filter, uint32_t command) {
  if (!filter || !*filter || TV_QueryModule(gd->filtermodules, filter, command)) return true;
  invalidParameter();
  return false;
}

// Loads a document through the filters into a new document, which becomes
// the current one; NULL when nothing was loaded. `asked` holds the buffers
// of the open dialog when it is shown.
// With a target the loaded document is appended to it, which is answered.
Document *loadDocument(CallTags &tags, const TagItem *more = nullptr, const RequesterBuffers *asked = nullptr,
                       Document *target = nullptr) {
  // A document load waits for no placing: it is never interactive.
  LoadContext *context = VLM_BeginLoad(DATAKIND_DOCUMENT, target, nullptr, kLoadInteractive, uintptr_t{0}, TAG_END);
  if (!context) return nullptr;
  VLM_SetBusyPointer(vlmApp);
  tags.add(MODTAG_Object, context);
  const TagItem *list = tags.list(more);
  const RequesterBuffers offered = asked ? *asked : RequesterBuffers{};
  SetError(vlmApp, 0, 0, nullptr);
  if (!TV_DoModuleA(gd->filtermodules, MODCMD_Load, DATAKIND_DOCUMENT, context, list)) {
    VLM_AbortLoad(context);
    VLM_RestorePointer(vlmApp);
    if (!asked || !cancelled(*asked, offered)) loadFailed();
    return nullptr;
  }
  auto *document = static_cast<Document *>(VLM_EndLoadA(context, list));
  VLM_RestorePointer(vlmApp);
  return document;
}

// The path of the file the requester picked or the command named.
std::string chosenPath(const RequesterBuffers &buffers) {
  if (!buffers.name[0]) return {};
  char path[TV_PATHSIZE];
  if (!buffers.folder[0]) return buffers.name;
  return TV_MakePathAH(vlmApp, buffers.folder, buffers.name, path, sizeof path) ? path : "";
}

int32_t recomposeDates(Document &document, uint32_t kind) {
  return VLM_DamageTextCmd(&document.le, TEXT_DATE, kind) && VLM_DamageTextCmd(&document.le, TEXT_TIME, kind);
}

std::string withArguments(const char *format, const std::vector<std::string> &arguments) {
  std::string message = format ? format : "";
  for (const std::string &argument : arguments)
    if (const size_t at = message.find("%s"); at != std::string::npos) message.replace(at, 2, argument);
  return message;
}

std::string documentName(const Document &document) {
  char name[VSTR_NAMESIZE * 4];
  return nativeName(document.le.name, name, sizeof name) ? name : "";
}

uint32_t secondsOfDay(uint32_t packed) {
  return ((packed >> 24) & 0xFF) * 3600 + ((packed >> 16) & 0xFF) * 60 + ((packed >> 8) & 0xFF);
}

uint32_t secondsSince(uint32_t now, uint32_t then) {
  const int64_t elapsed = static_cast<int64_t>(now) - static_cast<int64_t>(secondsOfDay(then));
  return static_cast<uint32_t>(elapsed < 0 ? elapsed + kSecondsPerDay : elapsed);
}

bool autoSaveDue(const Document &document, uint32_t now) {
  if (!(document.le.status & NODE_CHANGED) || !document.firstchange) return false;
  const uint32_t interval = gd->backupinterval * 60u;
  const uint32_t elapsed = secondsSince(now, document.firstchange);
  const uint32_t idle = secondsSince(now, document.lastchange);
  return elapsed > interval && (elapsed > interval + kGraceSeconds || idle > kIdleSeconds);
}

// The safety copy is named after the file or the document; a name holding
// a separator must not lead out of the backup folder.
std::string autoSaveName(const Document &document) {
  std::string name;
  char file[TV_PATHSIZE];
  if (document.le.filepath && *document.le.filepath && TV_GetFileName(document.le.filepath, file, sizeof file))
    name = file;
  if (name.empty()) name = documentName(document);
  for (char &c : name)
    if (c == '/') c = '_';
  constexpr std::string_view kExtension = ".tmp";
  if (name.size() > kAutoSaveName - kExtension.size()) name.resize(kAutoSaveName - kExtension.size());
  return name.append(kExtension);
}

void titleWindows(Document &document, const char *title) {
  for (void *node = TV_FirstNode(document.windows); node; node = TV_NextNode(node))
    TV_SetWindowAttr(static_cast<DWindow *>(node)->window, WINATTR_Title, reinterpret_cast<uintptr_t>(title), TAG_END);
}

bool autoSave(Document &document) {
  if (!gd->backuppath[0] || !TV_CreateFolder(vlmApp, gd->backuppath)) return false;
  char path[TV_PATHSIZE];
  if (!TV_MakePathAH(vlmApp, gd->backuppath, autoSaveName(document).c_str(), path, sizeof path)) return false;
  titleWindows(document, programText(STR_AUTOSAVETITLE));
  CallTags tags;
  addCommonTags(tags, nullptr);
  tags.add(MODINFO_Name, kNativeFilter);
  tags.add(MODTAG_FileName, path);
  tags.add(MODTAG_NoInteraction, 1);
  tags.add(MODTAG_Progress, 1);
  tags.add(MODTAG_Backup, 1);
  bool saved = false;
  if (SaveContext *context = VLM_BeginSave(DATAKIND_DOCUMENT, &document, nullptr, TAG_END)) {
    VLM_SetBusyPointer(vlmApp);
    tags.add(MODTAG_Object, context);
    const TagItem *list = tags.list();
    saved = TV_DoModuleA(gd->filtermodules, MODCMD_Save, DATAKIND_DOCUMENT, context, list) != 0;
    if (saved)
      VLM_EndSaveA(context, list);
    else
      VLM_AbortSave(context);
    VLM_RestorePointer(vlmApp);
  }
  VLM_WindowRenamed(&document);
  return saved;
}

// The windows of the old document go to the new one, each showing its
// first page.
void moveWindows(Document &from, Document &to) {
  while (auto *window = static_cast<DWindow *>(TV_FirstNode(from.windows))) {
    TV_RemoveNode(window);
    TV_AddNodeHead(to.windows, window);
    window->document = &to;
    window->layoutelement = &to.le;
    window->masterpage = nullptr;
    window->pagenumber = 1;
    window->currentpage = VLM_FindPage(&to.le, 1);
    void *top = nullptr;
    int32_t first = 0, last = 0;
    window->toppage = VLM_GetPageSpread(&to.le, 1, &top, &first, &last) && top ? top : window->currentpage;
    calc_newdisplay(window, 1);
    VLM_DamageDWindow(window);
    RefreshFlags |= kRefreshWindows;
    if (!CurDWindow) CurDWindow = window;
  }
}

}  // namespace

// ---------------------------------------------------------------- opening

int32_t open_file(const char *path, const TagItem *more) {
  CallTags tags;
  const char *called = nullptr;
  RequesterBuffers buffers;
  addCommonTags(tags, &called);
  if (path) {
    tags.add(MODTAG_FileName, path);
  } else {
    addRequester(tags, buffers, STR_OPENTITLE, STR_OPENBUTTON);
  }
  tags.add(MODTAG_Window, uintptr_t{0});
  Document *document = loadDocument(tags, more, path ? nullptr : &buffers);
  if (!document || !VLM_OpenDWindow(document)) return 0;
  const std::string opened = path ? std::string(path) : chosenPath(buffers);
  if (!opened.empty()) add_openrecent_path(opened.c_str());
  RefreshFlags |= kRefreshAll;
  update_navigator(1);
  return 1;
}

int32_t Copen(int32_t count, char **words) {
  const char *file = count >= 2 ? words[1] : nullptr;
  // The file is the first argument; a keyword there names none.
  if (file && (StringsEqual(file, "FILTER") || StringsEqual(file, "AUTO") || StringsEqual(file, "NOSTATUS")))
    file = nullptr;
  const char *filter = keywordValue(count, words, "FILTER");
  if (!filterInstalled(filter, MODCMD_Load)) return 0;
  const bool automatic = filter || TV_FindArg(count, words, "AUTO") > 0;
  const TagItem extra[] = {{MODTAG_NoInteraction, automatic ? 1u : 0u},
                           {filter ? MODINFO_Name : TAG_IGNORE, reinterpret_cast<uintptr_t>(filter)},
                           {MODTAG_Progress, TV_FindArg(count, words, "NOSTATUS") > 0 ? 0u : 1u},
                           {kArgCount, static_cast<uintptr_t>(count)},
                           {kArgWords, reinterpret_cast<uintptr_t>(words)},
                           {TAG_END, 0}};
  return open_file(file, extra);
}

int32_t open_document(int32_t count, char **words) {
  const char *file = keywordValue(count, words, "FILE");
  const char *filter = keywordValue(count, words, "FILTER");
  if (!filterInstalled(filter, MODCMD_Load)) return 0;
  CallTags tags;
  const char *called = nullptr;
  RequesterBuffers buffers;
  addCommonTags(tags, &called);
  if (filter) tags.add(MODINFO_Name, filter);
  bool quiet = filter || TV_FindArg(count, words, "AUTO") > 0;
  if (file) {
    tags.add(MODTAG_FileName, file);
  } else {
    addRequester(tags, buffers, STR_OPENTITLE, STR_OPENBUTTON);
    quiet = false;
  }
  if (const int32_t progress = progressWord(count, words); progress >= 0) tags.add(MODTAG_Progress, progress);
  addArguments(tags, count, words);
  tags.add(MODTAG_NoInteraction, quiet ? 1 : 0);
  Document *document = loadDocument(tags, nullptr, file ? nullptr : &buffers);
  if (!document) return 0;
  document->loadeddate = TV_GetDate();
  document->loadedtime = TV_GetTime();
  if (!recomposeDates(*document, kDateFieldOpened)) return 0;
  if (file) add_openrecent_path(file);
  return 1;
}

// The file is appended to the current document: its pages, chapters,
// master pages, styles and articles follow the document's own.
bool talvenor::vlm::appendDocument(int32_t count, char **words, std::string &appended) {
  Document *target = CurDocument;
  if (!target) return SetError(vlmApp, ERR_NODOCUMENT, 0, ERRSTR_NODOCUMENT) != 0;
  const char *file = keywordValue(count, words, "FILE");
  const char *filter = keywordValue(count, words, "FILTER");
  if (!filterInstalled(filter, MODCMD_Load)) return false;
  CallTags tags;
  const char *called = nullptr;
  RequesterBuffers buffers;
  addCommonTags(tags, &called);
  if (filter) tags.add(MODINFO_Name, filter);
  if (file)
    tags.add(MODTAG_FileName, file);
  else
    addRequester(tags, buffers, STR_OPENTITLE, STR_OPENBUTTON);
  if (const int32_t progress = progressWord(count, words); progress >= 0) tags.add(MODTAG_Progress, progress);
  addArguments(tags, count, words);
  tags.add(MODTAG_NoInteraction, file && filter ? 1 : 0);
  if (CurDWindow) tags.add(MODTAG_Window, CurDWindow->window);
  if (!loadDocument(tags, nullptr, file ? nullptr : &buffers, target)) return false;
  CurDocument = target;
  VLM_DocumentChanged(target);
  RefreshFlags |= kRefreshAll;
  appended = file ? std::string(file) : chosenPath(buffers);
  return true;
}

int32_t append_document(int32_t count, char **words) {
  std::string appended;
  return talvenor::vlm::appendDocument(count, words, appended) ? 1 : 0;
}

// ----------------------------------------------------------------- saving

namespace {

// Where a save goes, held while the filter writes: the file named, the
// document's own file (DEFAULT), or the file the requester picks.
struct SaveDestination {
  const char *file = nullptr;
  bool byDefault = false;
  std::string storedPath;
  RequesterBuffers buffers;

  // The path the document was written to.
  std::string saved() const { return file ? std::string(file) : byDefault ? storedPath : chosenPath(buffers); }
};

// The destination's tags. A file named becomes the document's path; a file
// given with a filter is written without questions, with the numbered
// backups of the preferences. False when the path cannot be made.
bool addDestination(CallTags &tags, Document &document, SaveDestination &where, bool asTemplate, bool quiet) {
  if (!where.file && !where.byDefault) {
    offerDocument(tags, where.buffers, document);
    addRequester(tags, where.buffers, asTemplate ? STR_SAVETEMPLATETITLE : STR_SAVETITLE, STR_SAVEBUTTON);
    tags.add(MODTAG_NoInteraction, 0);
    return true;
  }
  if (where.file) {
    char *path = TV_CreatePath(vlmApp, where.file, nullptr);
    if (!path) return false;
    TV_FreePath(document.le.filepath);
    document.le.filepath = path;
    document.le.pathform = 5;
    tags.add(MODTAG_FileName, where.file);
  } else {
    where.storedPath = document.le.filepath ? document.le.filepath : "";
    tags.add(MODTAG_FileName, where.storedPath.c_str());
  }
  tags.add(MODTAG_NoInteraction, quiet ? 1 : 0);
  if ((gd->prefflags & PREF_AUTOBACKUP) && gd->backuppath[0] && TV_CreateFolder(vlmApp, gd->backuppath)) {
    tags.add(MODTAG_BackupFolder, gd->backuppath);
    tags.add(MODTAG_BackupCount, gd->backupcount);
  }
  return true;
}

}  // namespace

int32_t save_document(int32_t count, char **words) {
  Document *document = VLM_GetDocument(count, words);
  if (!document || !filterInstalled(keywordValue(count, words, "FILTER"), MODCMD_Save)) return 0;
  // Everything the save changes on the document before the filter writes
  // goes back when the save fails.
  DocumentFileState before{};
  VLM_KeepFileState(document, &before);
  auto fail = [&]() {
    VLM_RestoreFileState(document, &before);
    return 0;
  };
  document->saveddate = TV_GetDate();
  document->savedtime = TV_GetTime();
  if (!recomposeDates(*document, kDateFieldSaved)) return fail();
  const bool asTemplate = TV_FindArg(count, words, "TEMPLATE") > 0;
  if (asTemplate)
    document->le.flags |= LEFLAG_TEMPLATE;
  else
    document->le.flags &= ~LEFLAG_TEMPLATE;

  const char *filter = keywordValue(count, words, "FILTER");
  SaveDestination where;
  where.file = keywordValue(count, words, "FILE");
  where.byDefault = TV_FindArg(count, words, "DEFAULT") > 0;
  CallTags tags;
  const char *called = nullptr;
  addCommonTags(tags, &called);
  if (!addDestination(tags, *document, where, asTemplate, filter != nullptr)) return fail();
  const bool asked = !where.file && !where.byDefault;
  const RequesterBuffers offered = where.buffers;
  if (filter)
    tags.add(MODINFO_Name, filter);
  else
    tags.add(MODTAG_Selected, kNativeFilter);
  tags.add(MODTAG_Backup, TV_FindArg(count, words, "ALERT") > 0 ? 0 : TV_FindArg(count, words, "FORCE") > 0 ? 1 : 2);
  if (const int32_t progress = progressWord(count, words); progress >= 0) tags.add(MODTAG_Progress, progress);
  addArguments(tags, count, words);
  if (CurDWindow) tags.add(MODTAG_Window, CurDWindow->window);

  SaveContext *context = VLM_BeginSave(DATAKIND_DOCUMENT, document, nullptr, TAG_END);
  if (!context) return fail();
  VLM_SetBusyPointer(vlmApp);
  tags.add(MODTAG_Object, context);
  const TagItem *list = tags.list();
  SetError(vlmApp, 0, 0, nullptr);
  if (!TV_DoModuleA(gd->filtermodules, MODCMD_Save, DATAKIND_DOCUMENT, context, list)) {
    VLM_AbortSave(context);
    VLM_RestorePointer(vlmApp);
    if (!asked || !cancelled(where.buffers, offered)) fileFailed();
    return fail();
  }
  std::string saved = where.saved();
  VLM_EndSaveA(context, list);
  VLM_RestorePointer(vlmApp);
  VLM_DropFileState(&before);
  VLM_DocumentUnchanged(document);
  RefreshFlags |= kRefreshDocumentPalette;
  if (const char *script = keywordValue(count, words, "SCRIPTPOST")) {
    char word[] = "SAVEDOCUMENT";
    char *arguments[] = {saved.data(), word};
    TV_PlayExternalMacro(vlmApp, script, 2, arguments);
  }
  return 1;
}

// -------------------------------------------------------------- reverting

int32_t revert_document(int32_t count, char **words) {
  Document *document = VLM_GetDocument(count, words);
  const char *filter = keywordValue(count, words, "FILTER");
  if (!document || !filterInstalled(filter, MODCMD_Load)) return 0;
  auto cannot = []() { return SetError(vlmApp, ERR_NODOCUMENT, 0, ERRSTR_NODOCUMENT); };
  if (!(document->le.status & NODE_CHANGED) || !document->le.filepath || !*document->le.filepath) return cannot();
  DWindow *window = CurDWindow;
  if (TV_FindArg(count, words, "ALERT") > 0) {
    const std::string message = withArguments(programText(STR_REVERTQUESTION), {documentName(*document)});
    if (!TV_AlertRequesterA(vlmApp, window ? window->window : nullptr, kAlertQuestion, message.c_str(),
                            programText(STR_REVERTBUTTONS), nullptr))
      return cannot();
  }
  const std::string path = document->le.filepath;
  CallTags tags;
  const char *called = nullptr;
  addCommonTags(tags, &called);
  tags.add(MODTAG_FileName, path.c_str());
  if (filter) tags.add(MODINFO_Name, filter);
  if (const int32_t progress = progressWord(count, words); progress >= 0) tags.add(MODTAG_Progress, progress);
  addArguments(tags, count, words);
  tags.add(MODTAG_NoInteraction, filter ? 1 : 0);
  if (window) tags.add(MODTAG_Window, window->window);
  Document *current = CurDocument;
  Document *reverted = loadDocument(tags);
  if (!reverted) {
    CurDocument = current;
    return 0;
  }
  CurDWindow = window;
  moveWindows(*document, *reverted);
  VLM_DeleteDocument(document);
  CurDocument = reverted;
  VLM_DocumentUnchanged(reverted);
  VLM_WindowRenamed(reverted);
  RefreshFlags |= kRefreshAll;
  return 1;
}

// --------------------------------------------------------------- quitting

int32_t quit_vellumet(int32_t count, char **words) {
  save_setviewdefaults();
  const int32_t mode = TV_FindArg(count, words, "FORCE") > 0 ? 1 : TV_FindArg(count, words, "ALERT") > 0 ? 2 : 0;
  bool alerted = false;
  if (mode != 1) {
    for (void *node = TV_FirstNode(gd->documents); node;) {
      auto *document = static_cast<Document *>(node);
      node = TV_NextNode(node);
      if (!(document->le.status & NODE_CHANGED)) continue;
      bool goOn = false;
      if (mode == 2) {
        CurDocument = document;
        if (auto *first = static_cast<DWindow *>(TV_FirstNode(document->windows))) CurDWindow = first;
        const std::string message =
            withArguments(programText(STR_QUITQUESTION), {"Vellumet5", documentName(*document)});
        alerted = true;
        const int32_t answer = TV_AlertRequesterA(vlmApp, CurDWindow ? CurDWindow->window : nullptr, kAlertQuestion,
                                                  message.c_str(), programText(STR_CLOSEBUTTONS), nullptr);
        goOn = answer == kButtonDontSave || (answer == kButtonSave && Rsave_document());
      }
      if (!goOn) {
        update_navigator(alerted ? 1 : 0);
        RefreshFlags |= kRefreshAll;
        // A script learns why the program goes on: a changed document
        // held it, which FORCE or ALERT would have let go.
        return SetError(vlmApp, ERR_DOCUMENTCHANGED, 0, ERRSTR_DOCUMENTCHANGED);
      }
    }
  }
  TV_SetAppAttr(vlmApp, APPATTR_Quit, 1, TAG_END);
  return 1;
}

int32_t check_externallinks(int32_t, char **) {
  TV_CheckFileNotify(vlmApp);
  return 1;
}

// --------------------------------------- collecting, importing, exporting

namespace {

constexpr uint32_t kStepTag = 0x800000C2u;
constexpr uint32_t kSelectedFilter = MODTAG_Selected;
constexpr uintptr_t kDropPoint = 0x80000002u, kUseWindow = 0x80000003u, kStep = 0x80000004u, kFitSize = 0x80000005u;
constexpr size_t kCollectFolder = 1024, kCollectName = 64;

// The command's words without those the command itself reads: FILTER and
// FILE with their values, STATUS or NOSTATUS, and for exports ALERT or
// FORCE. The command's name stays first, so a filter reads its options
// with its own template.
struct FilterWords {
  std::vector<char *> words;
  FilterWords(int32_t count, char **all, bool exporting) {
    for (int32_t i = 0; i < count; ++i) {
      const char *w = all[i];
      if (i > 0 && (StringsEqual(w, "FILTER") || StringsEqual(w, "FILE"))) {
        ++i;
        continue;
      }
      if (i > 0 && (StringsEqual(w, "STATUS") || StringsEqual(w, "NOSTATUS"))) continue;
      if (i > 0 && exporting && (StringsEqual(w, "ALERT") || StringsEqual(w, "FORCE"))) continue;
      words.push_back(all[i]);
    }
  }
  void add(CallTags &tags) { addArguments(tags, static_cast<int32_t>(words.size()), words.data()); }
};

// The tags an import or an export shares: the filter asked for (chosen
// without asking) or AUTO, the file given or the requester on a folder,
// the progress word and the window.
void addTransferTags(CallTags &tags, RequesterBuffers &buffers, int32_t count, char **words, const char *folder,
                     ProgramStringId title, ProgramStringId button, const char **called) {
  addCommonTags(tags, called);
  if (const char *filter = keywordValue(count, words, "FILTER")) {
    tags.add(MODINFO_Name, filter);
    tags.add(MODTAG_NoInteraction, 1);
  } else {
    tags.add(MODTAG_NoInteraction, TV_FindArg(count, words, "AUTO") > 0 ? 1 : 0);
  }
  if (const char *file = keywordValue(count, words, "FILE")) {
    tags.add(MODTAG_FileName, file);
  } else {
    StringCopy(buffers.folder, folder);
    tags.add(MODTAG_FileName, buffers.name);
    tags.add(MODTAG_FileNameSize, sizeof buffers.name);
    tags.add(MODTAG_Folder, buffers.folder);
    tags.add(MODTAG_FolderSize, sizeof buffers.folder);
    tags.add(MODTAG_RequesterTitle, programText(title));
    tags.add(MODTAG_ChoiceButton1, programText(button));
    tags.add(MODTAG_ChoiceButton2, programText(STR_FILECANCEL));
    tags.add(MODTAG_ChoiceTitle, programText(title));
    tags.add(kChoiceText, programText(STR_FILEFORMAT));
    tags.add(MODTAG_NoInteraction, 0);
  }
  if (const int32_t progress = progressWord(count, words); progress >= 0) tags.add(MODTAG_Progress, progress);
  if (CurDWindow) tags.add(MODTAG_Window, CurDWindow->window);
}

using HostAttr = int32_t (*)(void *node, const TagItem *tags);

// The linked file of an object or an article copied into the collect
// folder. Two files of one name would overwrite each other's copy: the
// second is refused, and the run fails naming it.
struct Collecting {
  std::string folder;
  std::vector<std::pair<std::string, std::string>> copied;  // the copy and its source
  bool failed = false;
};

// The error names the file; the text must outlive the command.
std::string collectError;

int32_t collectFailed(Collecting &collecting, const char *name) {
  if (!collecting.failed) {
    collectError = name;
    SetError(vlmApp, ERR_INVALIDFILE, 0, collectError.c_str());
  }
  collecting.failed = true;
  return 1;
}

int32_t collectLinked(void *node, void *data) {
  auto &collecting = *static_cast<Collecting *>(data);
  auto getAttr = reinterpret_cast<HostAttr>(TV_FindModuleFunc(modfunctbl, VLMHOST_GetAttr));
  VLMFileLink link{};
  const TagItem tags[] = {{OBJATTR_FileInfo, reinterpret_cast<uintptr_t>(&link)}, {TAG_END, 0}};
  if (!getAttr || !getAttr(node, tags) || !(link.flags & 1) || !link.path || !*link.path) return 1;
  char name[kCollectName + 1] = {};
  char target[kCollectFolder] = {};
  if (!TV_GetFileName(link.path, name, sizeof name) ||
      !TV_MakePath(collecting.folder.c_str(), name, target, sizeof target))
    return 1;
  for (const auto &[copy, source] : collecting.copied)
    if (copy == target) {
      if (source == link.path) return 1;
      return collectFailed(collecting, name);
    }
  if (std::strcmp(target, link.path) != 0 && !TV_CopyFile(vlmApp, target, link.path))
    return collectFailed(collecting, name);
  collecting.copied.emplace_back(target, link.path);
  return 1;
}

}  // namespace

int32_t collect_object_callback(Object *object, void *folder) { return collectLinked(object, folder); }
int32_t collect_article_callback(Article *article, void *folder) { return collectLinked(article, folder); }

// CollectOutput [target] [FILE name] [ALERT | FORCE] [STATUS | NOSTATUS]:
// the document saved with the native filter, and every file it links to
// copied beside it. A save or a copy that fails fails the command.
int32_t Ccollect_output(int32_t count, char **words) {
  Document *document = VLM_GetDocument(count, words);
  if (!document) return 0;
  CallTags tags;
  addCommonTags(tags, nullptr);
  tags.add(MODINFO_Name, kNativeFilter);
  RequesterBuffers buffers;
  Collecting collecting;
  const char *file = keywordValue(count, words, "FILE");
  if (file) {
    char folder[kCollectFolder] = {};
    TV_GetFilePath(file, folder, sizeof folder);
    collecting.folder = folder;
    tags.add(MODTAG_FileName, file);
    tags.add(MODTAG_NoInteraction, 1);
  } else {
    StringCopy(buffers.folder, gd->documentpath);
    addRequester(tags, buffers, STR_SAVETITLE, STR_SAVEBUTTON);
    tags.add(MODTAG_NoInteraction, 0);
  }
  if (CurDWindow) tags.add(MODTAG_Window, CurDWindow->window);
  tags.add(MODTAG_Backup, TV_FindArg(count, words, "ALERT") > 0 ? 0 : TV_FindArg(count, words, "FORCE") > 0 ? 1 : 2);
  if (const int32_t progress = progressWord(count, words); progress >= 0) tags.add(MODTAG_Progress, progress);
  SaveContext *context = VLM_BeginSave(DATAKIND_DOCUMENT, document, nullptr, TAG_END);
  if (!context) return 0;
  VLM_SetBusyPointer(vlmApp);
  tags.add(MODTAG_Object, context);
  const TagItem *list = tags.list();
  SetError(vlmApp, 0, 0, nullptr);
  if (!TV_DoModuleA(gd->filtermodules, MODCMD_Save, DATAKIND_DOCUMENT, context, list)) {
    VLM_AbortSave(context);
    VLM_RestorePointer(vlmApp);
    return fileFailed();
  }
  VLM_EndSaveA(context, list);
  if (!file) collecting.folder = buffers.folder;
  RecursiveContext *walk = VLM_InitRecursive(&document->le);
  if (walk) {
    walk->object = [](void *node, void *data) { return collectLinked(node, data); };
    walk->article = [](void *node, void *data) { return collectLinked(node, data); };
    VLM_Recursive(walk, &collecting);
  }
  VLM_RestorePointer(vlmApp);
  return walk && !collecting.failed ? 1 : 0;
}

namespace {

// What InsertText and PlaceGraphic share once their context is open: the
// filter loads under the busy pointer, and the step ends with the load or
// is dropped when any part fails.
// An import's call tags with what they point into (the requester's
// buffers, the filter's own words, the name the filter answers to), so
// that all of it lives as long as the call.
struct ImportTags {
  FilterWords filterWords;
  const char *called = nullptr;
  RequesterBuffers buffers;
  CallTags tags;
  bool asked;  // no FILE word: the file dialog picks the file
  ImportTags(int32_t count, char **words, const char *folder, ProgramStringId title, ProgramStringId button,
             UndoCapture *step)
      : filterWords(count, words, false), asked(keywordValue(count, words, "FILE") == nullptr) {
    addTransferTags(tags, buffers, count, words, folder, title, button, &called);
    tags.add(kStepTag, step);
    filterWords.add(tags);
  }
};

// A file that no filter reads fails with the reason a load gives, unless
// the filter gave its own; a file dialog closed without a choice is no
// failure and says nothing.
int32_t runImport(LoadContext *context, ImportTags &import, uint32_t kinds, UndoCapture *step) {
  import.tags.add(MODTAG_Object, context);
  const RequesterBuffers offered = import.buffers;
  SetError(vlmApp, 0, 0, nullptr);
  if (loadInStep(context, import.tags.list(), kinds, step)) return 1;
  if (!import.asked || !cancelled(import.buffers, offered)) loadFailed();
  return 0;
}

}  // namespace

void *talvenor::vlm::loadThroughFilters(LoadContext *context, const TagItem *tags, uint32_t kinds) {
  VLM_SetBusyPointer(vlmApp);
  void *result = nullptr;
  if (TV_DoModuleA(gd->filtermodules, MODCMD_Load, kinds, context, tags))
    result = VLM_EndLoadA(context, tags);
  else
    VLM_AbortLoad(context);
  VLM_RestorePointer(vlmApp);
  return result;
}

int32_t talvenor::vlm::loadInStep(LoadContext *context, const TagItem *tags, uint32_t kinds, UndoCapture *step) {
  if (!loadThroughFilters(context, tags, kinds)) {
    VLM_AbortUndoCapture(step);
    return 0;
  }
  VLM_EndUndoCapture(step);
  return 1;
}

// InsertText [target] [FILTER name | AUTO] [FILE name] [STATUS | NOSTATUS]
// and the filter's options: a text file into the text selection, in one
// undo step that a failure drops.
int32_t insert_text(int32_t count, char **words) {
  Document *document = VLM_GetDocument(count, words);
  if (!document) return 0;
  UndoCapture *step = VLM_BeginUndoCapture(document, programText(STR_INSERTTEXTTITLE));
  if (!step) return 0;
  ImportTags import(count, words, gd->textpath, STR_INSERTTEXTTITLE, STR_INSERTBUTTON, step);
  LoadContext *context =
      VLM_BeginLoad(DATAKIND_TEXT, document, nullptr, kLoadInteractive, uintptr_t{1}, kStep, step, TAG_END);
  if (!context) {
    VLM_AbortUndoCapture(step);
    return 0;
  }
  return runImport(context, import, DATAKIND_TEXT, step);
}

// PlaceGraphic [parent] [FILTER name | AUTO] [FILE name] [STATUS |
// NOSTATUS] [AT x y [MAXSIZE w h]] [USER] and the filter's options: a
// bitmap, drawing or EPS file as a new object, in one undo step.
int32_t place_graphic(int32_t count, char **words) {
  void *parent = VLM_GetObjectParent(count, words);
  if (!parent) return 0;
  Document *document = VLM_ParentDOC(parent);
  UndoCapture *step = document ? VLM_BeginUndoCapture(document, programText(STR_PLACEGRAPHICTITLE)) : nullptr;
  if (!step) return 0;
  ImportTags import(count, words, gd->graphicpath, STR_PLACEGRAPHICTITLE, STR_PLACEBUTTON, step);
  CallTags context;
  COORD point[2] = {}, size[2] = {};
  if (hasKeyword(count, words, "AT", 2)) {
    const int32_t at = TV_FindArg(count, words, "AT");
    point[0] = VLM_AtoHC(words[at + 1], nullptr, nullptr), point[1] = VLM_AtoVC(words[at + 2], nullptr, nullptr);
    context.add(kLoadInteractive, 1);
    context.add(kDropPoint, point);
    if (hasKeyword(count, words, "MAXSIZE", 2)) {
      const int32_t max = TV_FindArg(count, words, "MAXSIZE");
      size[0] = VLM_AtoHC(words[max + 1], nullptr, nullptr), size[1] = VLM_AtoVC(words[max + 2], nullptr, nullptr);
      context.add(kFitSize, size);
    }
  } else if (TV_FindArg(count, words, "USER") > 0) {
    context.add(kUseWindow, 1);
  } else {
    context.add(kLoadInteractive, 1);
  }
  context.add(kStep, step);
  LoadContext *load = VLM_BeginLoadA(DATAKIND_VECTOR, document, parent, context.list());
  if (!load) {
    VLM_AbortUndoCapture(step);
    return 0;
  }
  return runImport(load, import, DATAKIND_BITMAP | DATAKIND_VECTOR | DATAKIND_EPS, step);
}

namespace {

// What ExportText and ExportGraphic share once their context is open.
int32_t runExport(SaveContext *context, CallTags &tags, uint32_t kinds) {
  VLM_SetBusyPointer(vlmApp);
  tags.add(MODTAG_Object, context);
  const TagItem *list = tags.list();
  const bool saved = TV_DoModuleA(gd->filtermodules, MODCMD_Save, kinds, context, list) != 0;
  if (saved)
    VLM_EndSaveA(context, list);
  else
    VLM_AbortSave(context);
  VLM_RestorePointer(vlmApp);
  return saved ? 1 : 0;
}

void addExportTags(CallTags &tags, RequesterBuffers &buffers, int32_t count, char **words, const char *selected,
                   const char *folder, ProgramStringId title, const char **called) {
  addTransferTags(tags, buffers, count, words, folder, title, STR_SAVEBUTTON, called);
  if (!keywordValue(count, words, "FILTER")) tags.add(kSelectedFilter, selected);
  tags.add(MODTAG_Backup, TV_FindArg(count, words, "ALERT") > 0 ? 0 : TV_FindArg(count, words, "FORCE") > 0 ? 1 : 2);
}

}  // namespace

// ExportText [target] [FILTER name | AUTO] [FILE name] [STATUS | NOSTATUS]
// [ALERT | FORCE] and the filter's options: the selected text to a file.
int32_t export_text(int32_t count, char **words) {
  Document *document = VLM_GetDocument(count, words);
  if (!document) return 0;
  FilterWords filterWords(count, words, true);
  const char *called = nullptr;
  CallTags tags;
  RequesterBuffers buffers;
  addExportTags(tags, buffers, count, words, "iff-ctxt", gd->textpath, STR_EXPORTTEXTTITLE, &called);
  filterWords.add(tags);
  SaveContext *context = VLM_BeginSave(DATAKIND_TEXT, document, nullptr, TAG_END);
  if (!context) return 0;
  return runExport(context, tags, DATAKIND_TEXT);
}

// ExportGraphic [object targets] [FILTER name | AUTO] [FILE name] [STATUS |
// NOSTATUS] [ALERT | FORCE] and the filter's options: the objects to a
// file, as the filter can take them (rendered forms included).
int32_t export_graphic(int32_t count, char **words) {
  Document *document = nullptr;
  List *objects = VLM_CloneModifiableSelection(&document, count, words, 0, 0, 1, 0);
  if (!objects) return 0;
  FilterWords filterWords(count, words, true);
  const char *called = nullptr;
  CallTags tags;
  RequesterBuffers buffers;
  addExportTags(tags, buffers, count, words, "iff-ilus", gd->graphicpath, STR_EXPORTGRAPHICTITLE, &called);
  filterWords.add(tags);
  SaveContext *context = VLM_BeginSave(DATAKIND_VECTOR, document, objects, TAG_END);
  if (!context) {
    VLM_FreeOBList(objects);
    return 0;
  }
  const int32_t done = runExport(context, tags, VLM_GetSaveDTypes(context, 1));
  VLM_FreeOBList(objects);
  return done;
}

// ------------------------------------------------------ the automatic save

void auto_save(void) {
  if (!(gd->prefflags & PREF_AUTOSAVE)) return;
  const uint32_t now = secondsOfDay(TV_GetTime());
  for (void *node = TV_FirstNode(gd->documents); node;) {
    auto *document = static_cast<Document *>(node);
    node = TV_NextNode(node);
    // A failed save keeps the first change, so that the next check tries
    // again.
    if (autoSaveDue(*document, now) && autoSave(*document)) document->firstchange = 0;
  }
}
