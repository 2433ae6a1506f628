// The drawing, folders and editors pages of the preferences dialog. Each
// page keeps working copies of the values it shows, made when the dialog
// opens; the controls hold the truth only while the page is shown, and
// accepting the dialog issues the page's preference command lines from
// the copies alone.
#include <iterator>
#include <new>
#include <string>

#include "common/common.h"
#include "common/global.h"
#include "objects/objects.h"
#include "prefs/prefs_internal.h"
#include "shell/shell.h"

namespace {

using talvenor::vlm::CommandLine;
using talvenor::vlm::fieldText;
using talvenor::vlm::nativeName;
using talvenor::vlm::programText;
using talvenor::vlm::tagValue;

constexpr uint16_t kStrings = 101;
constexpr uint16_t kDrawingTitle = 501, kPathsTitle = 504, kEditorsTitle = 536;
constexpr uint16_t kDrawingPage = 1094, kPathsPage = 3166, kEditorsPage = 1123;

// A script name converted to the native character set fits this buffer.
constexpr int32_t kScriptNameSize = 1024;

// Gives an empty string for an id with no text, so titles handed to a page or a file dialog are
// never null.
const char *stringOf(uint16_t id) {
  const char *text = TV_GetString(vlmApp, kStrings, id);
  return text ? text : "";
}

// ---------------------------------------------------------------- controls

void set(WindowHandle *page, uint16_t id, uint32_t tag, uintptr_t value) {
  // Sends one tag and its value, with TAG_END closing the variable argument list; the helpers
  // below that write to a control all go through here.
  TV_SetReqObjAttr(page, id, tag, value, TAG_END);
}
void setText(WindowHandle *page, uint16_t id, const char *text) {
  set(page, id, CTRLATTR_String, reinterpret_cast<uintptr_t>(text ? text : ""));
}
// The control's attribute is Hidden, so the sense is turned round: shown writes 0 and not shown
// writes 1.
void show(WindowHandle *page, uint16_t id, bool shown) { set(page, id, CTRLATTR_Hidden, shown ? 0 : 1); }
void check(WindowHandle *page, uint16_t id, bool on) { set(page, id, CTRLATTR_State, on ? 1 : 0); }
bool checked(WindowHandle *page, uint16_t id) { return TV_GetReqObjAttr(page, id, CTRLATTR_State) != 0; }
// The cast through the signed pointer-sized type keeps a negative row negative, so callers can
// test for no selection with a comparison against 0.
int32_t current(WindowHandle *page, uint16_t id) {
  return static_cast<int32_t>(static_cast<intptr_t>(TV_GetReqObjAttr(page, id, CTRLATTR_Current)));
}

// A path the page owns: made from a text, none for an empty text, so that
// an emptied field issues no line rather than a command without its path.
char *newPath(const char *text) { return text && *text ? TV_CreatePathFromString(vlmApp, text) : nullptr; }
// Frees the old path before making the new one, so the page owns at most one path per slot. An
// empty text leaves the slot null, which the accept functions read as nothing to set.
void replacePath(char *&path, const std::string &text) {
  TV_FreePath(path);
  path = newPath(text.c_str());
}

// The folder dialog (FILEREQ_FOLDER) or the open dialog for a field of a
// page: it starts at the field's text and writes what is chosen into the
// field; a cancelled dialog leaves the field as it was.
void chooseIntoField(const PreferencePage *page, uint16_t field, int32_t mode, uint16_t title) {
  WindowHandle *r = page->subrequester;
  // Only the field is read and written here. The page's own copy of the path changes later, when
  // the page is removed and its fields are read back.
  const std::string text = fieldText(r, field);
  // The buffers start zeroed: copying at most one byte less than the size below keeps the folder
  // terminated, and a part that is not filled in stays an empty string.
  char folder[TV_PATHSIZE] = {}, name[TV_PATHSIZE] = {}, chosen[TV_PATHSIZE] = {};
  if (mode == FILEREQ_FOLDER) {
    TV_strncpy(folder, text.c_str(), sizeof folder - 1);
  } else if (!text.empty()) {
    // For the open dialog the field holds a whole file path, so it is split: the folder part says
    // where the dialog starts and the name part which file it offers.
    TV_GetFilePath(text.c_str(), folder, sizeof folder);
    TV_GetFileName(text.c_str(), name, sizeof name);
  }
  // The tags point at the local buffers above, so the list is usable only within this call.
  const TagItem tags[] = {{FILEREQ_Title, reinterpret_cast<uintptr_t>(stringOf(title))},
                          {FILEREQ_OKText, reinterpret_cast<uintptr_t>(programText(STR_OK))},
                          {FILEREQ_CancelText, reinterpret_cast<uintptr_t>(programText(STR_FILECANCEL))},
                          {FILEREQ_Drawer, reinterpret_cast<uintptr_t>(folder)},
                          {FILEREQ_DrawerSize, sizeof folder},
                          {FILEREQ_File, reinterpret_cast<uintptr_t>(name)},
                          {FILEREQ_FileSize, sizeof name},
                          {FILEREQ_Window, reinterpret_cast<uintptr_t>(page->parent)},
                          {TAG_END, 0}};
  if (TV_FileRequesterA(vlmApp, mode, chosen, sizeof chosen, tags)) setText(r, field, chosen);
}

// The line ends with SAVE when the dialog's settings are to be written.
int32_t runLine(CommandLine &line, bool save) {
  // SAVE has to be the last word, so callers add all their own words before they pass the line
  // here.
  if (save) line.word("SAVE");
  return line.run();
}

// A control event of the shown page, from the callback's tag list.
const WinMsg *controlEvent(const TagItem *tags) {
  // The same tag carries different things by event: a message pointer for a callback, the save
  // flag for an accept. Other message types give null, which each page's callback answers with 0.
  const auto *message = tagValue<const WinMsg *>(tags, PREFPAGE_TAG, nullptr);
  return message && message->type == WINMSG_CONTROL ? message : nullptr;
}

// The page's record, or none when it could not be made; the head is its
// first member so that the dialog sees a PreferencePage.
template <typename Record>
Record *makePage(WindowHandle *parent, uint16_t title, uint16_t subrequester, PrefPageEventFunc event) {
  // The braces zero the record, so paths, lists and numbers that a create function has not filled
  // yet read as null or 0 when the page is freed early.
  auto *page = new (std::nothrow) Record{};
  if (!page) return nullptr;
  page->head.title = stringOf(title);
  page->head.event = event;
  page->head.parent = parent;
  // The last step that can fail here. The record owns nothing else yet, so deleting it is the
  // whole clean-up; failures after this point need the page's own free function, which releases
  // the subrequester too.
  page->head.subrequester = TV_CreateSubRequester(vlmApp, subrequester);
  if (!page->head.subrequester) {
    delete page;
    return nullptr;
  }
  return page;
}

// Clears the pointer after freeing, so a second call on the same head does nothing.
void freeHead(PreferencePage &head) {
  if (head.subrequester) TV_FreeSubRequester(head.subrequester);
  head.subrequester = nullptr;
}

// What every page's dispatcher does with the dialog's events: the page's
// own operations, an accept only with the save-flag tag.
template <typename Record, int32_t (*Install)(Record *), int32_t (*Remove)(Record *),
          int32_t (*Accept)(const Record *, bool), int32_t (*Callback)(Record *, const WinMsg *),
          void (*Free)(Record *)>
int32_t dispatch(uint32_t event, PreferencePage *head, const TagItem *tags) {
  // This cast holds only while head stays the first member of each record: the dialog's
  // PreferencePage pointer is then also the address of the whole record.
  auto *page = reinterpret_cast<Record *>(head);
  switch (event) {
    case PREFPAGE_FREE: Free(page); return 1;
    case PREFPAGE_INSTALL: return Install(page);
    case PREFPAGE_REMOVE: return Remove(page);
    case PREFPAGE_ACCEPT:
      // The tag's presence is tested apart from its value because 0 is a valid answer: accept, but
      // do not save. Without the tag nothing is issued and the result is 0.
      if (!TV_FindTagItem(PREFPAGE_TAG, tags)) return 0;
      return Accept(page, tagValue<uintptr_t>(tags, PREFPAGE_TAG) != 0);
    case PREFPAGE_CALLBACK: return Callback(page, controlEvent(tags));
    default: return 0;
  }
}

// --------------------------------------------------------------- drawing

constexpr uint16_t kAction = 110, kScript = 111, kMenuItem = 112, kDuplicateX = 113, kDuplicateY = 114, kNudge = 120,
                   kNudgeAlternate = 121, kRotate = 122, kRotateAlternate = 123, kScaleByView = 124, kLiveScroll = 130,
                   kLiveDrag = 131;
// These values serve both as the stored double-click mode and as rows of the action pop-up, and
// are passed between the two unconverted. The pop-up's entries must therefore keep this order:
// off, menu item, script.
constexpr uint16_t kActionOff = 0, kActionMenuItem = 1, kActionScript = 2;
constexpr uint16_t kScrollBit = 0x1, kDragBit = 0x2;

// The working copies behind the drawing page. The script is kept by name, while the list's nodes
// point at script records, so install looks the name up again and remove copies the chosen
// record's name back. The page owns the list.
struct DrawingPage {
  PreferencePage head;
  uint16_t liveupdate, dblclickmode, dblclickitem, nudgescaleview;
  VStr64 dblclickscript;
  COORD nudgestep, nudgealternate, duplicatex, duplicatey;
  int32_t rotatestep, rotatealternate;
  List *scripts;  // the stored scripts, their nodes' user data the scripts
};

// The row of the double-click table with this menu item id; -1 for none.
int32_t rowOfItem(uint16_t id) {
  // The table ends at the entry with a null name. Its row numbers are also the rows of the menu
  // item pop-up, so the table and the pop-up must stay in the same order.
  for (int32_t row = 0; _doubleclick_func[row].name; ++row)
    if (_doubleclick_func[row].id == id) return row;
  return -1;
}

// Counts up to the null name; remove uses the result to check the pop-up's row before it indexes
// the table.
int32_t tableRows() {
  int32_t rows = 0;
  while (_doubleclick_func[rows].name) ++rows;
  return rows;
}

// The stored scripts listed anew in 111, with the one at `chosen` current.
void showScripts(DrawingPage *page, int32_t chosen) {
  // The list is set before the current row, since the row is a position in that list. A position
  // of -1 is passed on when no script matches.
  WindowHandle *r = page->head.subrequester;
  set(r, kScript, CTRLATTR_List, reinterpret_cast<uintptr_t>(page->scripts));
  set(r, kScript, CTRLATTR_Current, static_cast<uintptr_t>(static_cast<intptr_t>(chosen)));
}

// Takes the page's list away from the control, which otherwise keeps referring to a list that the
// page owns and frees.
void clearScripts(WindowHandle *r) { set(r, kScript, CTRLATTR_List, 0); }

// Fills the controls from the working copies and adds the subrequester to the dialog as the last
// step. remove_drawing_prefs is its counterpart and reads the same controls back.
int32_t install_drawing_prefs(DrawingPage *page) {
  WindowHandle *r = page->head.subrequester;
  char text[TV_CTOA_SIZE];
  switch (page->dblclickmode) {
    case kActionMenuItem: {
      set(r, kAction, CTRLATTR_Current, kActionMenuItem);
      show(r, kScript, false);
      show(r, kMenuItem, true);
      // An id that is not in the table leaves the pop-up's current row untouched.
      if (const int32_t row = rowOfItem(page->dblclickitem); row >= 0)
        set(r, kMenuItem, CTRLATTR_Current, static_cast<uintptr_t>(row));
      break;
    }
    case kActionScript: {
      set(r, kAction, CTRLATTR_Current, kActionScript);
      show(r, kMenuItem, false);
      show(r, kScript, true);
      // The stored name may no longer match a script. The position then stays -1, no row is
      // chosen, and remove keeps the old name because it finds no node to take a new one from.
      const ScriptRecord *script = VLM_FindScript(reinterpret_cast<const VStr *>(&page->dblclickscript));
      update_scripttextlist(page->scripts);
      int32_t position = -1;
      if (script) TV_FindNodeUserData(page->scripts, reinterpret_cast<uintptr_t>(script), &position);
      showScripts(page, position);
      break;
    }
    // Also catches a mode outside the three known values, which is shown as off and comes back as
    // off when the page is removed.
    default:
      set(r, kAction, CTRLATTR_Current, kActionOff);
      show(r, kScript, false);
      show(r, kMenuItem, false);
      break;
  }
  // Across, down and nudge values each have their own conversion to text. remove_drawing_prefs
  // must use the matching one for each field, or a value would change just by showing the page.
  VLM_HCtoA(page->duplicatex, text);
  setText(r, kDuplicateX, text);
  VLM_VCtoA(page->duplicatey, text);
  setText(r, kDuplicateY, text);
  check(r, kScaleByView, page->nudgescaleview != 0);
  VLM_RCtoA(page->nudgestep, text);
  setText(r, kNudge, text);
  VLM_RCtoA(page->nudgealternate, text);
  setText(r, kNudgeAlternate, text);
  const char *degrees = programText(STR_DEGREES);
  // Angles are held in thousandths of a degree, so the scale is 1000: a step of 5000 appears as 5
  // degrees. Reading the field back uses the same scale.
  TV_DtoA(page->rotatestep, 1000, degrees, text);
  setText(r, kRotate, text);
  TV_DtoA(page->rotatealternate, 1000, degrees, text);
  setText(r, kRotateAlternate, text);
  check(r, kLiveScroll, page->liveupdate & kScrollBit);
  check(r, kLiveDrag, page->liveupdate & kDragBit);
  TV_AddSubRequester(page->head.parent, r, PREFPAGE_HOST);
  return 1;
}

// Moves what the controls hold into the working copies, then takes the subrequester out of the
// dialog. The controls are read first, and the script row in particular before the list is
// cleared, because the row means nothing without its list.
int32_t remove_drawing_prefs(DrawingPage *page) {
  WindowHandle *r = page->head.subrequester;
  switch (current(r, kAction)) {
    case kActionScript: {
      page->dblclickmode = kActionScript;
      const int32_t chosen = current(r, kScript);
      // Goes from the chosen row to its node and from the node's user data to the script record.
      // With no row chosen the mode still becomes script, and the name held before stays.
      void *node = chosen >= 0 ? TV_FindNodePos(page->scripts, chosen) : nullptr;
      if (const auto *script =
              node ? reinterpret_cast<const ScriptRecord *>(TV_GetNodeAttr(node, NODEATTR_UserData)) : nullptr)
        page->dblclickscript = script->name;
      break;
    }
    case kActionMenuItem: {
      const int32_t row = current(r, kMenuItem);
      // A row outside the table changes neither the mode nor the item, so the earlier double-click
      // action stays whole.
      if (row >= 0 && row < tableRows()) {
        page->dblclickmode = kActionMenuItem;
        page->dblclickitem = _doubleclick_func[row].id;
      }
      break;
    }
    case kActionOff: page->dblclickmode = kActionOff; break;
    default: break;
  }
  clearScripts(r);
  // Both choice controls are made visible again whatever the action was; the next install hides
  // those that do not fit the mode.
  show(r, kScript, true);
  show(r, kMenuItem, true);
  page->duplicatex = VLM_AtoHC(fieldText(r, kDuplicateX).c_str(), nullptr, nullptr);
  page->duplicatey = VLM_AtoVC(fieldText(r, kDuplicateY).c_str(), nullptr, nullptr);
  page->nudgescaleview = checked(r, kScaleByView) ? 1 : 0;
  page->nudgestep = VLM_AtoRC(fieldText(r, kNudge).c_str(), nullptr, nullptr);
  page->nudgealternate = VLM_AtoRC(fieldText(r, kNudgeAlternate).c_str(), nullptr, nullptr);
  page->rotatestep = TV_AtoD(fieldText(r, kRotate).c_str(), 1000, nullptr, nullptr);
  page->rotatealternate = TV_AtoD(fieldText(r, kRotateAlternate).c_str(), 1000, nullptr, nullptr);
  // The value is built afresh from the two boxes: scroll alone gives 1, drag alone 2, both 3. Bits
  // other than these two are not carried over.
  page->liveupdate =
      static_cast<uint16_t>((checked(r, kLiveScroll) ? kScrollBit : 0) | (checked(r, kLiveDrag) ? kDragBit : 0));
  TV_RemSubRequester(page->head.parent, PREFPAGE_HOST);
  return 1;
}

// Issues five separate command lines, each ending in SAVE when asked, since each sets and stores
// its own group of settings. Their results are not looked at, so one failing line does not hold
// back the next, and the answer is 1. A shown page must be removed first for its latest edits to
// be in the copies.
int32_t accept_drawing_prefs(const DrawingPage *page, bool save) {
  {
    CommandLine line("SETDOUBLECLICK");
    if (page->dblclickmode == kActionOff) {
      line.word("OFF");
    } else if (page->dblclickmode == kActionScript) {
      // The script's name is kept in the program's own string type and has to be converted before
      // it can go into a command line.
      char name[kScriptNameSize] = {};
      nativeName(page->dblclickscript, name, sizeof name);
      line.word("SCRIPT").word(name);
    } else if (const int32_t row = rowOfItem(page->dblclickitem); row >= 0) {
      // The command takes the table's name for the item, not its numeric id.
      line.word("REQUESTER").word(_doubleclick_func[row].name);
    }
    runLine(line, save);
  }
  {
    CommandLine line("SETDUPLICATEDEFAULTS");
    line.across(page->duplicatex).down(page->duplicatey);
    runLine(line, save);
  }
  {
    char step[TV_CTOA_SIZE], alternate[TV_CTOA_SIZE];
    CommandLine line("SETNUDGEDEFAULTS");
    // When a step cannot be turned into text, an empty word is passed in its place.
    line.word(TV_MRCtoA(page->nudgestep, step) ? step : "").word("ALTERNATE");
    line.word(TV_MRCtoA(page->nudgealternate, alternate) ? alternate : "");
    line.word("SCALEBYVIEW").word(page->nudgescaleview ? "ON" : "OFF");
    runLine(line, save);
  }
  {
    const char *degrees = programText(STR_DEGREES);
    CommandLine line("SETROTATEDEFAULTS");
    // With a scale of 1000, a step of 5000 and an alternate of 500 stand for 5 and 0.5 degrees,
    // the degree text being the unit.
    line.decimal(page->rotatestep, 1000, degrees).word("ALTERNATE").decimal(page->rotatealternate, 1000, degrees);
    runLine(line, save);
  }
  {
    CommandLine line("SETLIVEUPDATE");
    line.word("SCROLL").word(page->liveupdate & kScrollBit ? "ON" : "OFF");
    line.word("DRAG").word(page->liveupdate & kDragBit ? "ON" : "OFF");
    runLine(line, save);
  }
  return 1;
}

// Follows the action pop-up while the page is shown, swapping the control beside it. Only controls
// change here; the working copies wait for remove_drawing_prefs, so switching back and forth costs
// no stored choice.
int32_t callback_drawing_prefs(DrawingPage *page, const WinMsg *message) {
  if (!message || message->id != kAction) return 0;
  WindowHandle *r = page->head.subrequester;
  const auto value = static_cast<intptr_t>(message->data);
  if (value == kActionScript) {
    show(r, kMenuItem, false);
    show(r, kScript, true);
    update_scripttextlist(page->scripts);
    // A fresh switch to scripts starts on the first row, unlike install, which looks for the
    // stored script.
    showScripts(page, 0);
  } else if (value == kActionOff || value == kActionMenuItem) {
    // The list is taken off the control as well as hidden, as neither off nor a menu item needs
    // it.
    clearScripts(r);
    show(r, kScript, false);
    // The item pop-up shows again for a menu item, or it could not be
    // chosen after the script or off had hidden it.
    show(r, kMenuItem, value == kActionMenuItem);
  }
  return 0;
}

// Expects a page that is not shown: removing it has already detached the script list from its
// control, so the list can go before the subrequester.
void free_drawing_prefs(DrawingPage *page) {
  if (!page) return;
  TV_FreeList(page->scripts);
  freeHead(page->head);
  delete page;
}

// The function the dialog reaches through head.event; the template arguments tie the shared
// dispatcher to this page's record and operations.
int32_t event_drawing_prefs(uint32_t event, PreferencePage *head, const TagItem *tags) {
  return dispatch<DrawingPage, install_drawing_prefs, remove_drawing_prefs, accept_drawing_prefs,
                  callback_drawing_prefs, free_drawing_prefs>(event, head, tags);
}

// ----------------------------------------------------------------- paths

struct FolderRow {
  // The command has two uses: create_paths_prefs looks up the stored folder under it, and
  // accept_paths_prefs issues it to set the folder. The fallback is the program string used when
  // nothing is stored.
  const char *command;
  ProgramStringId fallback;
  uint16_t title;
};

// In the page's order: the field of row n is 110 + 2n, its button the next
// id.
constexpr FolderRow kFolderRows[] = {
    {"SETDOCUMENTPATH", STR_DEFAULTFOLDER, 72},     {"SETTEXTPATH", STR_TEXTFOLDER, 73},
    {"SETGRAPHICPATH", STR_GRAPHICFOLDER, 74},      {"SETSCRIPTPATH", STR_SCRIPTFOLDER, 75},
    {"SETSCRATCHPATH", STR_DEFAULTFOLDER, 295},     {"SETPDFPATH", STR_PDFFOLDER, 507},
    {"SETMAILMERGEPATH", STR_MAILMERGEFOLDER, 508}, {"SETPRINTPATH", STR_PRINTFOLDER, 509},
};
// Sizes the page's path array and bounds every loop over the folders, so a new row needs only its
// table entry and two more controls with the next ids.
constexpr size_t kFolders = std::size(kFolderRows);
constexpr uint16_t kFirstFolderField = 110;

// Row 3, the script folder, gives 110 + 6 = 116 for its field, which makes 117 its button.
uint16_t folderField(size_t row) { return static_cast<uint16_t>(kFirstFolderField + 2 * row); }

// Each slot is a path the page owns, or null when there is nothing to set for that folder.
struct PathsPage {
  PreferencePage head;
  char *paths[kFolders];
};

int32_t install_paths_prefs(PathsPage *page) {
  WindowHandle *r = page->head.subrequester;
  for (size_t row = 0; row < kFolders; ++row) setText(r, folderField(row), page->paths[row]);
  TV_AddSubRequester(page->head.parent, r, PREFPAGE_HOST);
  return 1;
}

int32_t remove_paths_prefs(PathsPage *page) {
  WindowHandle *r = page->head.subrequester;
  // The fields are read while the subrequester is still in the dialog. An emptied field turns its
  // slot null.
  for (size_t row = 0; row < kFolders; ++row) replacePath(page->paths[row], fieldText(r, folderField(row)));
  TV_RemSubRequester(page->head.parent, PREFPAGE_HOST);
  return 1;
}

int32_t accept_paths_prefs(const PathsPage *page, bool save) {
  for (size_t row = 0; row < kFolders; ++row) {
    // A null slot issues no command, so clearing a field leaves that folder preference as it was
    // rather than emptying it.
    if (!page->paths[row]) continue;
    CommandLine line(kFolderRows[row].command);
    line.word(page->paths[row]);
    runLine(line, save);
  }
  return 1;
}

int32_t callback_paths_prefs(PathsPage *page, const WinMsg *message) {
  if (!message) return 0;
  // Finds the row whose button sent the event: id 117 is one above field 116, so it opens the
  // folder dialog for row 3. Events from the text fields themselves match no row and are ignored.
  for (size_t row = 0; row < kFolders; ++row)
    if (message->id == folderField(row) + 1)
      chooseIntoField(&page->head, folderField(row), FILEREQ_FOLDER, kFolderRows[row].title);
  return 0;
}

void free_paths_prefs(PathsPage *page) {
  if (!page) return;
  for (char *&path : page->paths) TV_FreePath(path);
  freeHead(page->head);
  delete page;
}

int32_t event_paths_prefs(uint32_t event, PreferencePage *head, const TagItem *tags) {
  return dispatch<PathsPage, install_paths_prefs, remove_paths_prefs, accept_paths_prefs, callback_paths_prefs,
                  free_paths_prefs>(event, head, tags);
}

// --------------------------------------------------------------- editors

constexpr uint16_t kTextEditor = 110, kBitmapEditor = 112, kDrawingEditor = 114, kPythonLibrary = 120,
                   kPythonVersion = 122;

// The field id is held in the row because the ids do not run evenly: 110, 112 and 114 for the
// editors, then 120 for the library.
struct EditorRow {
  const char *command;
  uint16_t field, title;
};
// The three editors, then the Python library (its file dialog shares the
// text editor's title); each field's button is the next id.
constexpr EditorRow kEditorRows[] = {
    {"SETTEXTEDITOR", kTextEditor, 69},
    {"SETBITMAPEDITOR", kBitmapEditor, 70},
    {"SETDRAWINGEDITOR", kDrawingEditor, 71},
    {"PYTHONLIBRARY", kPythonLibrary, 69},
};
// Splits the table: rows 0 to 2 are plain editor commands, and row 3, used as
// kEditorRows[kEditors], is the Python library, whose command also takes a version. A new editor
// must go before that row and raise this count.
constexpr size_t kEditors = 3;
constexpr size_t kPaths = std::size(kEditorRows);

struct EditorsPage {
  PreferencePage head;
  char *paths[kPaths];  // the three editors, then the Python library
  int32_t version;
};

int32_t install_editors_prefs(EditorsPage *page) {
  WindowHandle *r = page->head.subrequester;
  for (size_t row = 0; row < kPaths; ++row) setText(r, kEditorRows[row].field, page->paths[row]);
  char number[VLM_ITOA_SIZE] = {};
  // Version 0 means that none is set, and the zeroed buffer then shows as an empty field instead
  // of a 0.
  if (page->version) VLM_ItoA(page->version, number);
  setText(r, kPythonVersion, number);
  TV_AddSubRequester(page->head.parent, r, PREFPAGE_HOST);
  return 1;
}

int32_t remove_editors_prefs(EditorsPage *page) {
  WindowHandle *r = page->head.subrequester;
  for (size_t row = 0; row < kPaths; ++row) replacePath(page->paths[row], fieldText(r, kEditorRows[row].field));
  // The version is a number rather than a path, so it is read apart from the table's fields, but
  // likewise before the subrequester leaves the dialog.
  page->version = VLM_AtoI(fieldText(r, kPythonVersion).c_str(), nullptr, nullptr);
  TV_RemSubRequester(page->head.parent, PREFPAGE_HOST);
  return 1;
}

// The editors skip a null path, as the folders do. The Python line is issued in every case, with
// an empty word where there is no library, so clearing that field does reach the command.
int32_t accept_editors_prefs(const EditorsPage *page, bool save) {
  for (size_t row = 0; row < kEditors; ++row) {
    if (!page->paths[row]) continue;
    CommandLine line(kEditorRows[row].command);
    line.word(page->paths[row]);
    runLine(line, save);
  }
  char number[VLM_ITOA_SIZE];
  VLM_ItoA(page->version, number);
  CommandLine line(kEditorRows[kEditors].command);
  // Path first, then version: create_editors_prefs reads the stored words back in this order, as
  // words 1 and 2.
  line.word(page->paths[kEditors] ? page->paths[kEditors] : "").word(number);
  runLine(line, save);
  return 1;
}

int32_t callback_editors_prefs(EditorsPage *page, const WinMsg *message) {
  if (!message) return 0;
  for (const EditorRow &row : kEditorRows)
    if (message->id == row.field + 1) chooseIntoField(&page->head, row.field, FILEREQ_OPEN, row.title);
  return 0;
}

void free_editors_prefs(EditorsPage *page) {
  if (!page) return;
  for (char *&path : page->paths) TV_FreePath(path);
  freeHead(page->head);
  delete page;
}

// Joins the shared dispatcher to the editors page, as the other two pages do with theirs.
int32_t event_editors_prefs(uint32_t event, PreferencePage *head, const TagItem *tags) {
  return dispatch<EditorsPage, install_editors_prefs, remove_editors_prefs, accept_editors_prefs,
                  callback_editors_prefs, free_editors_prefs>(event, head, tags);
}

}  // namespace

// Returns the head, through which the dialog drives the page; the PREFPAGE_FREE event later
// releases the whole record. Null means that the page could not be made and nothing is left
// allocated.
struct PreferencePage *create_drawing_prefs(struct WindowHandle *parent) {
  auto *page = makePage<DrawingPage>(parent, kDrawingTitle, kDrawingPage, event_drawing_prefs);
  if (!page) return nullptr;
  page->scripts = TV_CreateListA(vlmApp, nullptr);
  if (!page->scripts) {
    // The subrequester exists by now, so the page's free function is needed here; deleting the
    // record alone would leak it.
    free_drawing_prefs(page);
    return nullptr;
  }
  // From here on the page works on copies of the global settings. Closing the dialog without
  // accepting leaves the globals untouched, as only the command lines change them.
  page->liveupdate = gd->liveupdate;
  page->dblclickmode = gd->dblclickmode;
  page->dblclickscript = gd->dblclickscript;
  page->dblclickitem = gd->dblclickitem;
  page->nudgescaleview = gd->nudgescaleview;
  page->nudgestep = gd->nudgestep;
  page->nudgealternate = gd->nudgealternate;
  page->duplicatex = gd->duplicatex;
  page->duplicatey = gd->duplicatey;
  page->rotatestep = gd->rotatestep;
  page->rotatealternate = gd->rotatealternate;
  return &page->head;
}

struct PreferencePage *create_paths_prefs(struct WindowHandle *parent) {
  auto *page = makePage<PathsPage>(parent, kPathsTitle, kPathsPage, event_paths_prefs);
  if (!page) return nullptr;
  for (size_t row = 0; row < kFolders; ++row) {
    // Word 1 is the folder that follows the command. With nothing stored the row's fallback fills
    // the slot, so accepting the dialog issues that folder like one the user chose.
    const char *stored = TV_GetAppArgData(vlmApp, kFolderRows[row].command, 1);
    page->paths[row] = newPath(stored ? stored : programText(kFolderRows[row].fallback));
  }
  return &page->head;
}

struct PreferencePage *create_editors_prefs(struct WindowHandle *parent) {
  auto *page = makePage<EditorsPage>(parent, kEditorsTitle, kEditorsPage, event_editors_prefs);
  if (!page) return nullptr;
  // The order must match the first three rows of kEditorRows, since the row number alone pairs an
  // editor's path with its field and command.
  const char *editors[kEditors] = {gd->texteditor, gd->bitmapeditor, gd->drawingeditor};
  for (size_t row = 0; row < kEditors; ++row) page->paths[row] = newPath(editors[row]);
  int32_t count = 0;
  char **words = nullptr;
  // Needs at least three words, as words 1 and 2 are read below. With fewer the library stays null
  // and the version 0, and both fields show empty.
  if (TV_GetAppArgCV(vlmApp, kEditorRows[kEditors].command, &count, &words) && count >= 3) {
    page->paths[kEditors] = newPath(words[1]);
    page->version = VLM_AtoI(words[2], nullptr, nullptr);
  }
  return &page->head;
}
