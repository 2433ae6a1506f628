/*
 * Keeps a palette window showing gd->scripts and turns its clicks, menu choices and ticks into
 * script actions. script_event receives the window's messages: opening or resizing refills the
 * rows, and control messages go through scriptControl, which acts on the selected script and then
 * sets the Play, Record and Stop buttons again. The file-level palette and paletteData are the
 * shared state; refreshes return early unless both are set. The rows only point at script records
 * owned elsewhere, so they need refilling after gd->scripts changes.
 */
#include <cstdio>
#include <new>

#include "common/common.h"
#include "common/global.h"
#include "shell/shell.h"
#include "windows/windows.h"
// The script palette: the stored scripts in a list, played, recorded,
// edited, loaded and saved from it.

using namespace talvenor::vlm;
using namespace talvenor::vlm::windows;

namespace {

constexpr uint16_t kPalette = 1125, kList = 1, kPlay = 2, kRecord = 3, kStop = 4, kMenu = 50;
constexpr uint16_t kScriptsName = 41, kFolderStrings = 152;
constexpr uint16_t kStrings = 101, kLoadTitle = 97, kAppendTitle = 98, kSaveTitle = 99, kCancelText = 129;
constexpr uint16_t kLoadText = 132, kSaveText = 133, kAppendText = 134;

// Owns the list and its row nodes but not the scripts behind them. It has no destructor, so
// whoever deletes it must free the list first.
struct ScriptPaletteData {
  List *list = nullptr;  // a node per stored script, its user data the script
};

WindowHandle *palette = nullptr;
ScriptPaletteData *paletteData = nullptr;

// One row per stored script, named as the script.
void fillList(List *list) {
  while (void *node = TV_RemoveNodeHead(list)) TV_FreeNode(node);
  for (void *node = TV_FirstNode(gd->scripts); node; node = TV_NextNode(node)) {
    // Room for four output bytes per stored byte, plus the terminator.
    char name[sizeof(VStr64::text) * 4 + 1];
    // A name that can't be converted still gets a row, with an empty label, so the script stays
    // selectable.
    if (!nativeName(static_cast<ScriptRecord *>(node)->name, name, sizeof(name))) name[0] = 0;
    if (void *row = TV_CreateNode(vlmApp, 0, NODEATTR_Name, name, NODEATTR_UserData, node, TAG_END))
      TV_AddNodeTail(list, row);
  }
}

// Goes from the selected row to its script through the row's user data, not by counting in
// gd->scripts, so a row that could not be created doesn't shift the others. A row of -1 means no
// selection and gives null, which callers must expect.
ScriptRecord *currentScript() {
  if (!palette || !paletteData) return nullptr;
  const auto row = static_cast<int32_t>(TV_GetReqObjAttr(palette, kList, CTRLATTR_Current));
  void *node = row >= 0 ? TV_FindNodePos(paletteData->list, row) : nullptr;
  return node ? reinterpret_cast<ScriptRecord *>(TV_GetNodeAttr(node, NODEATTR_UserData)) : nullptr;
}

// Uses palette without testing it, so it may be called only while the window is open.
void setButton(uint16_t id, bool on, bool enabled) {
  TV_SetReqObjAttr(palette, id, CTRLATTR_State, on, CTRLATTR_Disabled, !enabled, TAG_END);
}

}  // namespace

// The order of the tests matters: recording wins over a running script. Stop is enabled only while
// recording, and when idle Play is enabled only with a script selected.
void update_scriptpalette_buttons(void) {
  if (!palette) return;
  if (TV_GetAppAttr(vlmApp, APPATTR_RecordMacro)) {
    setButton(kPlay, false, false);
    setButton(kRecord, true, true);
    setButton(kStop, false, true);
  } else if (gd->scriptrunning) {
    setButton(kPlay, true, true);
    setButton(kRecord, false, false);
    setButton(kStop, false, false);
  } else {
    setButton(kPlay, false, currentScript() != nullptr);
    setButton(kRecord, false, true);
    setButton(kStop, false, false);
  }
}

void refresh_scriptpalette(void) {
  if (!palette || !paletteData) return;
  // The selection is kept as a position, not as a script. With A, B, C and row 1 selected,
  // removing A leaves row 1 selected, which is now C. The value -1 survives the round trip, so an
  // empty selection stays empty.
  const uintptr_t row = TV_GetReqObjAttr(palette, kList, CTRLATTR_Current);
  TV_dprintf(vlmApp, "script setting list\n");
  // The list is taken off the control before fillList frees its nodes; otherwise the control would
  // still refer to freed rows while they are replaced.
  TV_SetReqObjAttr(palette, kList, CTRLATTR_List, nullptr, TAG_END);
  fillList(paletteData->list);
  TV_SetReqObjAttr(palette, kList, CTRLATTR_List, paletteData->list, CTRLATTR_Current, row, TAG_END);
  TV_dprintf(vlmApp, "script done setting list\n");
  update_scriptpalette_buttons();
}

void open_scriptpalette(int16_t collapsed, int16_t left, int16_t top, int16_t width, int16_t height) {
  if (palette) return;
  auto *data = new (std::nothrow) ScriptPaletteData;
  if (!data) return;
  data->list = TV_CreateList(vlmApp, TAG_END);
  // Without a list no window is opened, so a null palette covers both failures and the cleanup
  // below serves for either.
  palette = data->list ? openPaletteWindow(kPalette, collapsed, left, top, width, height) : nullptr;
  if (!palette) {
    TV_FreeList(data->list);
    delete data;
    return;
  }
  // Must be set before the refresh further down, which does nothing while paletteData is null. The
  // list attached next is still empty, and the refresh fills it.
  paletteData = data;
  TV_SetReqObjAttr(palette, kList, CTRLATTR_List, data->list, CTRLATTR_Current, -1, TAG_END);
  TV_StartRequester(palette, script_event, 0);
  refresh_scriptpalette();
}

void position_scriptpalette(int16_t collapsed, int16_t left, int16_t top, int16_t width, int16_t height) {
  placePaletteWindow(palette, collapsed, left, top, width, height);
}

void close_scriptpalette(void) {
  // The callback frees the list and its rows; the scripts they point at stay in gd->scripts.
  closePalette(palette, paletteData, gd->palettes[PALETTE_SCRIPT], true,
               [](ScriptPaletteData &d) { TV_FreeList(d.list); });
}

void hide_scriptpalette(void) { showPalette(palette, false); }

void reveal_scriptpalette(void) { showPalette(palette, true); }

WindowHandle *talvenor::vlm::windows::scriptpaletteWindow() { return palette; }

namespace {

// Saves without asking, under a name made from the string resource or, if that is missing, from
// the built-in pattern. The path is allocated by TV_CreatePath and released here; if none can be
// made, nothing is saved.
void saveToDefaultFile() {
  const char *pattern = TV_GetString(vlmApp, kFolderStrings, kScriptsName);
  char name[256];
  std::snprintf(name, sizeof(name), pattern ? pattern : "%s Scripts.scr", "Vellumet5");
  if (char *path = TV_CreatePath(vlmApp, FOLDER_PREFERENCES, name)) {
    save_scripts(path);
    TV_FreePath(path);
  }
}

// A scripts file chosen in the scripts folder: to open (load, append) or
// to save; false when the dialog was cancelled.
bool chooseScriptsFile(int32_t mode, uint16_t title, uint16_t confirm, char *path, int32_t size) {
  // The dialog gets a local copy of the folder, so gd->scriptpath is not handed to it for writing.
  // Copying at most one byte less than the zeroed buffer holds keeps it terminated.
  char folder[TV_PATHSIZE] = {};
  TV_strncpy(folder, gd->scriptpath, sizeof folder - 1);
  // Gives an empty text for a missing string, so no tag carries a null pointer.
  const auto text = [](uint16_t id) {
    const char *found = TV_GetString(vlmApp, kStrings, id);
    return reinterpret_cast<uintptr_t>(found ? found : "");
  };
  // A label and its pattern, each ended by a zero byte. The literal's own terminator adds the
  // second zero that closes the list.
  static const char kFilter[] = "Scripts File (*.scr)\0*.scr\0";
  const TagItem tags[] = {{FILEREQ_Title, text(title)},
                          {FILEREQ_Drawer, reinterpret_cast<uintptr_t>(folder)},
                          {FILEREQ_DrawerSize, sizeof folder},
                          {FILEREQ_OKText, text(confirm)},
                          {FILEREQ_CancelText, text(kCancelText)},
                          {FILEREQ_FilterLabel, reinterpret_cast<uintptr_t>(kFilter)},
                          {FILEREQ_Extension, reinterpret_cast<uintptr_t>("SCR")},
                          {TAG_END, 0}};
  return TV_FileRequesterA(vlmApp, mode, path, size, tags) != nullptr;
}

// Entries 2, 3 and 9 style actions aside, the entries fall into two groups: 1, 2 and 9 need a
// selected script and do nothing without one, while 4, 5 and 8 use path only after the dialog
// returned true. Numbers not listed, such as 3 and 6, are ignored.
void menuEntry(uintptr_t entry) {
  ScriptRecord *script = currentScript();
  char path[TV_PATHSIZE] = {};
  switch (entry) {
    case 0: new_script(); break;
    case 1:
      if (script) edit_script(script);
      break;
    case 2:
      if (script) delete_script(script);
      break;
    case 4:
      if (chooseScriptsFile(FILEREQ_OPEN, kLoadTitle, kLoadText, path, sizeof path)) load_scripts(path);
      break;
    case 5:
      if (chooseScriptsFile(FILEREQ_OPEN, kAppendTitle, kAppendText, path, sizeof path)) merge_scripts(path);
      break;
    case 7: saveToDefaultFile(); break;
    case 8:
      if (chooseScriptsFile(FILEREQ_SAVE, kSaveTitle, kSaveText, path, sizeof path)) save_scripts(path);
      break;
    case 9:
      if (script) export_script(script);
      break;
    default: break;
  }
}

void scriptControl(const WinMsg &message) {
  switch (message.id) {
    case kList:
      // A plain click only changes the selection, which the button update at the end picks up;
      // with Shift held the script is opened for editing.
      if ((message.qualifiers & QUAL_SHIFT) && currentScript()) edit_script(currentScript());
      break;
    case kPlay:
      if (ScriptRecord *script = currentScript()) VLM_ExecuteScript(script);
      break;
    case kRecord: Rstart_learning(); break;
    case kStop: Rstop_learning(); break;
    case kMenu: menuEntry(message.data); break;
    default: break;
  }
  // Runs after every control, since a click may have changed the selection or started or stopped a
  // recording.
  update_scriptpalette_buttons();
}

}  // namespace

int32_t script_event(WinMsg *message) {
  if (!message) return 0;
  switch (message->type) {
    // The window isn't closed here; the close box issues the toggle command instead.
    case WINMSG_CLOSE: issueCommand({"SCRIPTPALETTE", "TOGGLE"}); break;
    case WINMSG_SIZE:
    case WINMSG_OPEN:
      TV_dprintf(vlmApp, "script WINMSG_OPEN/WINMSG_SIZE\n");
      refresh_scriptpalette();
      TV_dprintf(vlmApp, "script WINMSG_OPEN/WINMSG_SIZE done\n");
      break;
    case WINMSG_CONTROL: scriptControl(*message); break;
    case WINMSG_TICK: paletteTick(); break;
    default: paletteKeyOrMenu(message); break;
  }
  return 0;
}
