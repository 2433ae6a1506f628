// The font setup requester: the font settings and the user's font folders.
// Nothing reaches the catalogue before the requester is confirmed; folders
// added, removed or marked for update then change it at once, while the
// system fonts setting takes effect at the next start.
#include <cstring>
#include <string>

#include "TalvenorDisp.h"
#include "TalvenorDisp_testing.h"
#include "disp_internal.h"
#include "font_internal.h"

namespace font = talvenor::disp::font;

namespace {

constexpr uint16_t kSetupRequester = 1034;
constexpr uint32_t kCacheUnit = 1024;  // the glyph cache field counts KB
constexpr size_t kFolderSize = 256;

// Strings of table 101: the folder requesters' texts and titles.
constexpr uint16_t kPathText = 7, kAddText = 9, kPathTitle = 11, kAddTitle = 12;

// Control ids of the requester.
enum : uint16_t {
  kSave = 1,
  kUse = 2,
  kCancel = 3,
  kAdd = 4,
  kRemove = 5,
  kUpdate = 6,
  kFolders = 10,
  kCacheSize = 11,
  kGlyphRows = 12,
  kOpenFaces = 13,
  kSystemFonts = 14,
  kFontPath = 18,
  kChoosePath = 19,
};

// The requester's work record, its window's user pointer. A folder entry is
// named by its folder; its user data is the font path it stands for, or 0
// for a folder added or marked for update in this run.
struct SetupWork {
  TVD_Display *display;
  apphandle app;
  List *folders;
  char added[kFolderSize];      // the folder chosen by the add-folder requester
  char fontpath[kFolderSize];   // the folder chosen for the font path field
  char cachename[kFolderSize];  // the user font cache's file name
};

SetupWork *workOf(WindowHandle *requester) {
  return reinterpret_cast<SetupWork *>(TV_GetReqWinAttr(requester, WINATTR_UserPointer));
}

const char *nameOf(void *node) { return reinterpret_cast<const char *>(TV_GetNodeAttr(node, NODEATTR_Name)); }
TVD_FontPath *pathOf(void *node) { return reinterpret_cast<TVD_FontPath *>(TV_GetNodeAttr(node, NODEATTR_UserData)); }

void *selectedEntry(WindowHandle *requester) {
  SetupWork *work = workOf(requester);
  const auto row = static_cast<int32_t>(TV_GetReqObjAttr(requester, kFolders, CTRLATTR_Current));
  return work && row >= 0 ? TV_FindNodePos(work->folders, row) : nullptr;
}

void updateButtons(WindowHandle *requester) {
  void *entry = selectedEntry(requester);
  TV_SetReqObjAttr(requester, kRemove, CTRLATTR_Disabled, entry ? 0 : 1, TAG_END);
  TV_SetReqObjAttr(requester, kUpdate, CTRLATTR_Disabled, entry && pathOf(entry) ? 0 : 1, TAG_END);
}

bool appendFolder(SetupWork &work, const char *folder, TVD_FontPath *path) {
  void *entry = font::createNamedNode(work.app, 0, folder);
  if (!entry) return false;
  TV_SetNodeAttr(entry, NODEATTR_UserData, path, TAG_END);
  TV_AddNodeTail(work.folders, entry);
  return true;
}

TVD_TestFolderFunc testFolder = nullptr;
void *testFolderData = nullptr;

}  // namespace

// The desktop's folder dialog, starting in `start`; a test's answer, when
// one is set, is taken in the user's place.
bool chooseFontFolder(apphandle app, WindowHandle *parent, const char *title, const char *text, const char *start,
                      char *folder, int32_t size) {
  if (testFolder) return testFolder(start, folder, size, testFolderData) != 0;
  // The start folder goes in a buffer of our own: the requester may write
  // into its FILEREQ_Drawer buffer.
  char drawer[1024] = "";
  if (start) TV_strncpy(drawer, start, sizeof drawer - 1);
  return TV_FileRequester(app, FILEREQ_FOLDER, folder, size, FILEREQ_Title, title, FILEREQ_Message, text,
                          FILEREQ_Drawer, drawer, FILEREQ_DrawerSize, static_cast<int32_t>(sizeof drawer),
                          FILEREQ_Window, parent, TAG_END) != nullptr;
}

void TVD_TestSetFolderAnswer(TVD_TestFolderFunc answer, void *data) {
  testFolder = answer;
  testFolderData = data;
}

namespace {

// The folder requester, starting in the folder of the font path field;
// false when cancelled.
bool chooseFolder(WindowHandle *requester, uint16_t title, uint16_t text, char *folder) {
  SetupWork &work = *workOf(requester);
  RsrcHandle *rsrc = work.display->rsrc;
  const char *start = reinterpret_cast<const char *>(TV_GetReqObjAttr(requester, kFontPath, CTRLATTR_String));
  return chooseFontFolder(work.app, requester, TV_GetStringRH(work.app, rsrc, 101, title),
                          TV_GetStringRH(work.app, rsrc, 101, text), start, folder, static_cast<int32_t>(kFolderSize));
}

// A folder the catalogue reads already, as a system or a user folder.
bool knownFolder(const TVD_Display &display, const char *folder) {
  for (void *node = TV_FirstNode(display.fontpaths); node; node = TV_NextNode(node))
    if (TV_strcmp(static_cast<TVD_FontPath *>(node)->folder, folder) == 0) return true;
  return false;
}

void choosePath(WindowHandle *requester) {
  SetupWork &work = *workOf(requester);
  if (chooseFolder(requester, kPathTitle, kPathText, work.fontpath))
    TV_SetReqObjAttr(requester, kFontPath, CTRLATTR_String, work.fontpath, TAG_END);
}

void fillControls(WindowHandle *requester, const TVD_Display &display) {
  TV_SetReqObjAttr(requester, kSystemFonts, CTRLATTR_State, display.usesystemfonts ? 1 : 0, TAG_END);
  TV_SetReqObjAttr(requester, kCacheSize, CTRLATTR_Number, display.glyphcachebudget / kCacheUnit, TAG_END);
  TV_SetReqObjAttr(requester, kGlyphRows, CTRLATTR_Number, display.glyphcacherows, TAG_END);
  TV_SetReqObjAttr(requester, kOpenFaces, CTRLATTR_Number, display.openfacelimit, TAG_END);
  TV_SetReqObjAttr(requester, kFontPath, CTRLATTR_String, display.fontfolder ? display.fontfolder : "", TAG_END);
}

// ---------------------------------------------------------------- applying

// A number field's value when it fits its setting: a negative one, or a
// cache size whose bytes leave 32 bits, keeps the setting as it is.
void readNumber(WindowHandle *requester, uint16_t control, uint32_t unit, uint32_t &setting) {
  const auto value = static_cast<int32_t>(TV_GetReqObjAttr(requester, control, CTRLATTR_Number));
  if (value >= 0 && static_cast<uint64_t>(value) * unit <= UINT32_MAX) setting = static_cast<uint32_t>(value) * unit;
}

void readSettings(WindowHandle *requester, TVD_Display &display) {
  display.usesystemfonts = TV_GetReqObjAttr(requester, kSystemFonts, CTRLATTR_State) ? 1 : 0;
  readNumber(requester, kCacheSize, kCacheUnit, display.glyphcachebudget);
  readNumber(requester, kGlyphRows, 1, display.glyphcacherows);
  readNumber(requester, kOpenFaces, 1, display.openfacelimit);
  const char *path = reinterpret_cast<const char *>(TV_GetReqObjAttr(requester, kFontPath, CTRLATTR_String));
  if (char *copy = TV_DuplicatePath(display.app, path ? path : "")) {
    TV_FreePath(display.fontfolder);
    display.fontfolder = copy;
  }
}

// Folders removed or marked for update go with their faces; folders added
// or marked for update are read in full. True when any went or came.
bool applyFolders(SetupWork &work) {
  TVD_Display &display = *work.display;
  bool changed = false;
  for (void *node = TV_FirstNode(display.fontpaths); node;) {
    auto *path = static_cast<TVD_FontPath *>(node);
    node = TV_NextNode(node);
    if (!(path->flags & TVD_FONTPATH_USER) ||
        TV_FindNodeUserData(work.folders, reinterpret_cast<uintptr_t>(path), nullptr))
      continue;
    fontpath_remove(&display, path);
    changed = true;
  }
  for (void *entry = TV_FirstNode(work.folders); entry; entry = TV_NextNode(entry)) {
    if (pathOf(entry)) continue;
    TVD_FontPath *path = fontpath_add(&display, nameOf(entry), TVD_FONTPATH_USER);
    if (!path) continue;  // out of memory: the folder is skipped
    fontpath_update(&display, path, TVD_RESCAN_ALL);
    changed = true;
  }
  fontentry_update(&display);
  return changed;
}

// The settings and the user font cache reach their files only when the
// settings file can be loaded; otherwise they hold for this run.
void storeSettings(SetupWork &work) {
  TVD_Display &display = *work.display;
  if (!TV_LoadTempSettings(work.app, nullptr)) return;
  TVD_SaveFontSettings(&display);
  TV_SaveTempSettings(work.app, nullptr);
  TV_FreeTempSettings(work.app);
  const auto cache = font::cacheFile(display, font::kUserCacheString, font::kUserCacheNameSize);
  if (!cache) return;
  font::copyText(work.cachename, cache->write);
  if (!fontlist_save(&display, work.cachename, TVD_FONTPATH_USER))
    TV_dprintf(work.app, "font setup: user font cache '%s' not saved\n", work.cachename);
}

bool apply(SetupWork &work, WindowHandle *requester, uint16_t ending) {
  readSettings(requester, *work.display);
  const bool changed = applyFolders(work);
  if (ending == kUse)
    TVD_SaveFontSettings(work.display);
  else
    storeSettings(work);
  return changed;
}

bool runSetup(SetupWork &work, WindowHandle *requester) {
  TVD_Display &display = *work.display;
  font::copyText(work.added, display.fontfolder ? display.fontfolder : "");
  for (void *node = TV_FirstNode(display.fontpaths); node; node = TV_NextNode(node)) {
    auto *path = static_cast<TVD_FontPath *>(node);
    if (path->flags & TVD_FONTPATH_USER) appendFolder(work, path->folder, path);
  }
  fontsetup_updatelist(requester);
  fillControls(requester, display);
  const WinMsg *ended = TV_DoRequester(requester, fontsetup_callback, 0);
  if (!ended || ended->type != WINMSG_CONTROL || (ended->id != kSave && ended->id != kUse)) return false;
  return apply(work, requester, ended->id);
}

}  // namespace

// =================================================================== requester

int32_t TVD_FontSetup(TVD_Display *display) {
  if (!display || !display->fontpaths) return 0;
  SetupWork work{display, display->app, nullptr, {}, {}, {}};
  WindowHandle *requester = TV_CreateRequesterRH(display->app, display->rsrc, kSetupRequester);
  if (!requester) return 0;
  bool changed = false;
  work.folders = TV_CreateList(display->app, TAG_END);
  if (work.folders) {
    TV_SetReqWinAttr(requester, WINATTR_UserPointer, &work, TAG_END);
    font::tryAll([&] { changed = runSetup(work, requester); });
  }
  TV_FreeList(work.folders);
  TV_FreeRequester(requester);
  return changed ? 1 : 0;
}

void fontsetup_updatelist(WindowHandle *requester) {
  SetupWork *work = workOf(requester);
  if (!work) return;
  TV_SortList(work->folders, 1, 0);
  TV_SetReqObjAttr(requester, kFolders, CTRLATTR_List, work->folders, TAG_END);
  updateButtons(requester);
}

int32_t fontsetup_addpath(WindowHandle *requester) {
  SetupWork *work = workOf(requester);
  if (!work || !chooseFolder(requester, kAddTitle, kAddText, work->added)) return 0;
  if (knownFolder(*work->display, work->added) || TV_FindNodeName(work->folders, work->added, 1, nullptr)) return 0;
  if (!appendFolder(*work, work->added, nullptr)) return 0;
  fontsetup_updatelist(requester);
  return 1;
}

int32_t fontsetup_removepath(WindowHandle *requester) {
  void *entry = selectedEntry(requester);
  if (!entry) return 0;
  TV_RemoveNode(entry);
  TV_FreeNode(entry);
  fontsetup_updatelist(requester);
  return 1;
}

int32_t fontsetup_updatepath(WindowHandle *requester) {
  void *entry = selectedEntry(requester);
  if (!entry) return 0;
  TV_SetNodeAttr(entry, NODEATTR_UserData, 0, TAG_END);
  fontsetup_updatelist(requester);
  return 1;
}

int32_t fontsetup_callback(WinMsg *msg) {
  if (!msg || msg->type != WINMSG_CONTROL) return 0;
  switch (msg->id) {
    case kSave:
    case kUse:
    case kCancel: return -1;
    case kAdd: fontsetup_addpath(msg->window); break;
    case kRemove: fontsetup_removepath(msg->window); break;
    case kUpdate: fontsetup_updatepath(msg->window); break;
    case kFolders: updateButtons(msg->window); break;
    case kChoosePath: choosePath(msg->window); break;
    default: break;
  }
  return 0;
}
