// The toolbox and tool-bar pages of the preferences dialog. The toolbox
// page edits the main toolbox's layout and the drawing tools' defaults; the
// tool-bar page edits a copy of the tool bar's items, which becomes the
// tool bar only through the SETTOOLBAR line of an accepted dialog.
#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "common/common.h"
#include "common/global.h"
#include "objects/objects.h"
#include "prefs/prefs_internal.h"
#include "shell/shell.h"
#include "windows/windows.h"

namespace {

using talvenor::vlm::CommandLine;
using talvenor::vlm::kIconSizes;
using talvenor::vlm::kOrientations;
using talvenor::vlm::tagValue;
using talvenor::vlm::toolbarMenuRow;
using talvenor::vlm::toolbarScriptIcon;
using talvenor::vlm::toolbarToolRow;

// Control ids are unique only within a page: 111 is the orientation pop-up on the toolbox page and
// the remove button on the tool-bar page, so an id means nothing without its requester.
constexpr uint16_t kToolboxPage = 1126, kToolbarPage = 3134;
constexpr uint16_t kPageTitles = 101, kToolboxTitle = 505, kToolbarTitle = 506;
constexpr uint16_t kLabels = 102, kScriptLabel = 242, kUnnamedScriptLabel = 243, kSpaceLabel = 244;
constexpr uint16_t kFlaggedIcon = 394;
// Labels spaces added or reset on the page; spaces already on the bar when the page is created
// take their label from the string table instead.
constexpr const char *kAddedSpaceLabel = "<space>";

// The toolbox page's controls.
constexpr uint16_t kOrientation = 111, kMagnify = 120, kDragZoom = 141, kColumnsOpaque = 121, kGutter = 123,
                   kCornerX = 125, kCornerY = 126, kArcStart = 128, kArcEnd = 129, kSides = 131, kOffsetAngle = 132,
                   kDeflection = 133, kAngleDeflection = 134;
// The tool-bar page's controls.
constexpr uint16_t kAdd = 110, kRemove = 111, kAddSpace = 112, kMoveUp = 113, kMoveDown = 114, kReset = 115,
                   kItemList = 120, kCurrentList = 121, kScripts = 122, kDisplayMode = 123;

// Two fields packed in one layout word. The page edits the low four bits; the icon size in the
// next four is carried through unchanged and written back in the MAINTOOLBOX line.
constexpr uint32_t kOrientationBits = 0xFu, kIconSizeBits = 0xF0u;
// In tenths of a percent, the scale of 10 the magnify field is shown and read with: 1% to 3000%.
// Both ends fit the uint16_t that stores the step.
constexpr int32_t kLeastMagnify = 10, kMostMagnify = 30000;
// Outside this range accept_toolbox_prefs leaves the SIDES word out of the polygon line.
constexpr int32_t kFewestSides = 3, kMostSides = 999;

// The row flag that marks the item list's rows already on the tool bar.
constexpr uint32_t kOnToolbarFlag = NODEATTR_Flag1;

// The page's working copy of the settings. create_toolbox_prefs fills it from gd, install shows
// it, remove reads the controls back into it, and accept builds its command lines from it alone,
// so text typed into a field counts only once remove has run. The head must stay the first member:
// the dialog holds a pointer to it, and event_toolbox_prefs casts that pointer back to the page.
struct ToolboxPage {
  PreferencePage head;
  uint16_t open;
  int16_t left, top;
  uint32_t layout;
  uint16_t magnifystep, dragzoomcenter;
  COORD cornerx, cornery;
  uint16_t columnopaque;
  COORD gutter;
  int32_t arcstart, arcend;
  uint16_t sides;
  int32_t offsetangle;
  uint16_t deflection, angledeflection;
};

// The head must stay first here too, for the cast in event_toolbar_prefs. The page owns the three
// lists and frees them itself. Edits go straight into current as they happen, while mode is read
// from its control only on remove; shown, left and top have no control and go back out as they
// came in.
struct ToolbarPage {
  PreferencePage head;
  List *items;    // every item the tool bar can hold
  List *current;  // the tool bar being edited
  List *scripts;  // the stored scripts, by name
  uint16_t shown, mode;
  int16_t left, top;
};

// Never returns NULL, so the result can go straight into a format call or a page title.
const char *tableText(uint16_t table, uint16_t id) {
  const char *found = TV_GetString(vlmApp, table, id);
  return found ? found : "";
}

// Id 0 means no icon and is not looked up.
RsrcIcon *iconOf(uint16_t id) { return id ? TV_GetIcon(vlmApp, id) : nullptr; }

// ------------------------------------------------------------ controls

uintptr_t get(WindowHandle *r, uint16_t id, uint32_t tag) { return TV_GetReqObjAttr(r, id, tag); }
void set(WindowHandle *r, uint16_t id, uint32_t tag, uintptr_t value) { TV_SetReqObjAttr(r, id, tag, value, TAG_END); }
void disable(WindowHandle *r, uint16_t id, bool disabled) { set(r, id, CTRLATTR_Disabled, disabled ? 1 : 0); }
// Callers pass buffers that are reused for the next field or that die at the end of the statement,
// so the text must be taken over during the call.
void showText(WindowHandle *r, uint16_t id, const char *text) {
  set(r, id, CTRLATTR_String, reinterpret_cast<uintptr_t>(text));
}
// The attribute comes back unsigned and pointer-wide; going through intptr_t keeps a stored -1 as
// -1.
int32_t currentOf(WindowHandle *r, uint16_t id) {
  return static_cast<int32_t>(static_cast<intptr_t>(get(r, id, CTRLATTR_Current)));
}

// A list's current row, -1 for none: a position that names no row of the
// list (an emptied list keeps what its control last held) reads as none.
int32_t currentRow(WindowHandle *r, uint16_t id, List *list) {
  const int32_t row = currentOf(r, id);
  return row >= 0 && row < TV_CountNodes(list) ? row : -1;
}

// Takes the list off the control and gives it back with its current row, so the control picks up
// rows that were added, removed or relabelled in between. A current of -1 selects nothing.
void showList(WindowHandle *r, uint16_t id, List *list, int32_t current) {
  set(r, id, CTRLATTR_List, 0);
  // The tag values are variadic, so the position is widened to pointer size by hand; a plain int
  // would not match what the call reads for a tag.
  TV_SetReqObjAttr(r, id, CTRLATTR_List, list, CTRLATTR_Current, static_cast<intptr_t>(current), TAG_END);
}

// ------------------------------------------------------------ the toolbox page

std::string numberText(int32_t value) {
  char text[VLM_ITOA_SIZE] = "";
  VLM_ItoA(value, text);
  return text;
}

// The value is a whole number of 1/scale units: 125 at scale 10 with "%" stands for 12.5%, and
// 45000 at scale 1000 for 45 degrees. Returning a string frees callers from the lifetime of the
// local buffer.
std::string decimalText(int32_t value, uint16_t scale, const char *suffix) {
  char text[TV_CTOA_SIZE] = "";
  TV_DtoA(value, scale, suffix, text);
  return text;
}

void showDecimal(WindowHandle *r, uint16_t id, int32_t value, uint16_t scale, const char *suffix) {
  showText(r, id, decimalText(value, scale, suffix).c_str());
}

// The inverse of showDecimal: a field must be read with the same scale it was shown with, or its
// value shifts by the ratio of the two.
int32_t readDecimal(WindowHandle *r, uint16_t id, uint16_t scale) {
  return TV_AtoD(talvenor::vlm::fieldText(r, id).c_str(), scale, nullptr, nullptr);
}

const char *degrees() { return talvenor::vlm::programText(STR_DEGREES); }

int32_t install_toolbox_prefs(ToolboxPage *page) {
  WindowHandle *r = page->head.subrequester;
  char text[TV_CTOA_SIZE] = "";
  // The pop-up has positions 0 to 3, but four bits can hold up to 15; a larger value is shown as
  // the first position.
  const uint32_t orientation = page->layout & kOrientationBits;
  set(r, kOrientation, CTRLATTR_Current, orientation > 3 ? 0 : orientation);
  showDecimal(r, kMagnify, page->magnifystep, 10, "%");
  set(r, kDragZoom, CTRLATTR_Current, page->dragzoomcenter ? 0 : 1);
  set(r, kColumnsOpaque, CTRLATTR_Current, page->columnopaque);
  VLM_HCtoA(page->gutter, text);
  showText(r, kGutter, text);
  VLM_HCtoA(page->cornerx, text);
  showText(r, kCornerX, text);
  VLM_VCtoA(page->cornery, text);
  showText(r, kCornerY, text);
  showDecimal(r, kArcStart, page->arcstart, 1000, degrees());
  showDecimal(r, kArcEnd, page->arcend, 1000, degrees());
  showText(r, kSides, numberText(page->sides).c_str());
  showDecimal(r, kOffsetAngle, page->offsetangle, 1000, degrees());
  showDecimal(r, kDeflection, page->deflection, 100, "%");
  showDecimal(r, kAngleDeflection, page->angledeflection, 100, "%");
  // Attached last, so the page appears with its fields already filled in.
  TV_AddSubRequester(page->head.parent, r, PREFPAGE_HOST);
  return 1;
}

int32_t remove_toolbox_prefs(ToolboxPage *page) {
  WindowHandle *r = page->head.subrequester;
  const int32_t orientation = currentOf(r, kOrientation);
  // A position outside the pop-up leaves the layout alone. Otherwise only the low four bits
  // change: layout 0x21 with position 3 becomes 0x23, which keeps icon size 2.
  if (orientation >= 0 && orientation <= 3)
    page->layout = (page->layout & ~kOrientationBits) | static_cast<uint32_t>(orientation);
  // Clamped while still 32 bits wide, before the narrowing cast, so a huge entry ends at 30000
  // rather than wrapping. A field that reads as 0 becomes 10, that is 1%.
  page->magnifystep = static_cast<uint16_t>(std::clamp(readDecimal(r, kMagnify, 10), kLeastMagnify, kMostMagnify));
  // The pop-up runs opposite to the flag: position 0 is the center and position 1 the corner,
  // matching what install sets.
  page->dragzoomcenter = currentOf(r, kDragZoom) == 0 ? 1 : 0;
  page->columnopaque = static_cast<uint16_t>(currentOf(r, kColumnsOpaque));
  page->gutter = VLM_AtoHC(talvenor::vlm::fieldText(r, kGutter).c_str(), nullptr, nullptr);
  // A negative radius is no radius: the one the page had stays.
  const COORD cornerx = VLM_AtoHC(talvenor::vlm::fieldText(r, kCornerX).c_str(), nullptr, nullptr);
  const COORD cornery = VLM_AtoVC(talvenor::vlm::fieldText(r, kCornerY).c_str(), nullptr, nullptr);
  if (cornerx >= 0) page->cornerx = cornerx;
  if (cornery >= 0) page->cornery = cornery;
  page->arcstart = readDecimal(r, kArcStart, 1000);
  page->arcend = readDecimal(r, kArcEnd, 1000);
  page->offsetangle = readDecimal(r, kOffsetAngle, 1000);
  page->sides = static_cast<uint16_t>(VLM_AtoI(talvenor::vlm::fieldText(r, kSides).c_str(), nullptr, nullptr));
  page->deflection = static_cast<uint16_t>(readDecimal(r, kDeflection, 100));
  page->angledeflection = static_cast<uint16_t>(readDecimal(r, kAngleDeflection, 100));
  TV_RemSubRequester(page->head.parent, PREFPAGE_HOST);
  return 1;
}

// SAVE goes on after the command's own words, so call this once, as the last step on a line.
void finish(CommandLine &line, bool save) {
  if (save) line.word("SAVE");
  line.run();
}

// Sends the page as one command line per group of settings. Each line has its own block, so it is
// finished and gone before the next one begins. The result is 1 whatever becomes of the single
// commands.
int32_t accept_toolbox_prefs(ToolboxPage *page, bool save) {
  {
    CommandLine line("MAINTOOLBOX");
    line.word(page->open ? "SHOW" : "HIDE")
        .word("AT")
        .word(numberText(page->left).c_str())
        .word(numberText(page->top).c_str());
    // For layout 0x23 this gives orientation 3 and size 2. Either word is left out if its value
    // lies beyond its keyword table, and the rest of the line still goes out.
    const uint32_t orientation = page->layout & kOrientationBits, size = (page->layout & kIconSizeBits) >> 4;
    if (orientation < std::size(kOrientations)) line.word(kOrientations[orientation]);
    if (size < std::size(kIconSizes)) line.word(kIconSizes[size]);
    finish(line, save);
  }
  {
    CommandLine line("SETMAGNIFYINCREMENT");
    line.decimal(page->magnifystep, 10, "%").word("DRAGZOOM").word(page->dragzoomcenter ? "CENTER" : "CORNER");
    finish(line, save);
  }
  {
    CommandLine line("SETCOLUMNDEFAULTS");
    line.word(page->columnopaque ? "OPAQUE" : "TRANSPARENT").word("GUTTER").across(page->gutter);
    finish(line, save);
  }
  // Equal radii go out as CORNER with one coordinate, different ones as ECORNER with an across and
  // a down value.
  if (page->cornerx == page->cornery) {
    // One radius for both: a relative coordinate, which CommandLine does
    // not write.
    MacroCmd *cmd = TV_BeginCmd(vlmApp, "SETBOXDEFAULTS");
    // The command is run only if every argument was added. If one fails, the half-built command is
    // freed unsent, so a truncated SETBOXDEFAULTS is never executed. If no command could be begun,
    // there is nothing to free.
    if (cmd && TV_AddCmdStr(cmd, "CORNER") && VLM_AddCmdRCOORD(cmd, page->cornerx) &&
        (!save || TV_AddCmdStr(cmd, "SAVE")))
      TV_ExecuteCmd(cmd);
    else if (cmd)
      TV_FreeCmd(cmd);
  } else {
    CommandLine line("SETBOXDEFAULTS");
    line.word("ECORNER").across(page->cornerx).down(page->cornery);
    finish(line, save);
  }
  {
    CommandLine line("SETARCDEFAULTS");
    line.word("ANGLES").decimal(page->arcstart, 1000, degrees()).decimal(page->arcend, 1000, degrees());
    finish(line, save);
  }
  {
    CommandLine line("SETPOLYGONDEFAULTS");
    // A count out of range drops just the SIDES word; the angle and deflection settings on the
    // same line still apply.
    if (page->sides >= kFewestSides && page->sides <= kMostSides)
      line.word("SIDES").word(numberText(page->sides).c_str());
    line.word("OFFSETANGLE").decimal(page->offsetangle, 1000, degrees());
    line.word("DEFLECTION").decimal(page->deflection, 100, "%");
    line.word("ANGLEDEFLECTION").decimal(page->angledeflection, 100, "%");
    finish(line, save);
  }
  return 1;
}

// The toolbox has no reactions of its own.
int32_t callback_toolbox_prefs(ToolboxPage *, WinMsg *) { return 0; }

// Accepts NULL, and frees the subrequester before the page that points to it.
int32_t free_toolbox_prefs(ToolboxPage *page) {
  if (!page) return 1;
  if (page->head.subrequester) TV_FreeSubRequester(page->head.subrequester);
  delete page;
  return 1;
}

// The one entry point the dialog has to the page, stored in its head. The result is 0 for an event
// the page does not know.
int32_t event_toolbox_prefs(uint32_t event, PreferencePage *head, const TagItem *tags) {
  auto *page = reinterpret_cast<ToolboxPage *>(head);
  switch (event) {
    case PREFPAGE_FREE: return free_toolbox_prefs(page);
    case PREFPAGE_INSTALL: return install_toolbox_prefs(page);
    case PREFPAGE_REMOVE: return remove_toolbox_prefs(page);
    case PREFPAGE_ACCEPT:
      // The tag carries the save choice, so a missing tag is told apart from one with value 0:
      // missing means nothing is sent, 0 means apply without SAVE.
      if (!talvenor::vlm::tagItem(tags, PREFPAGE_TAG)) return 0;
      return accept_toolbox_prefs(page, tagValue<uintptr_t>(tags, PREFPAGE_TAG) != 0);
    case PREFPAGE_CALLBACK: return callback_toolbox_prefs(page, tagValue<WinMsg *>(tags, PREFPAGE_TAG));
    default: return 0;
  }
}

// ------------------------------------------------------------ tool-bar rows

ToolbarItem *itemOf(void *row) { return static_cast<ToolbarItem *>(row); }

// A row: the item as its bytes, and the record of its icon, the fixed
// mark and its label. The node copies the label.
void *makeRow(const ToolbarItem &item, RsrcIcon *icon, const char *label) {
  // Three columns in four zeroed entries; the last is left zero behind them.
  NodeRecord record[4] = {};
  record[0].type = NRTYPE_ICON;
  record[0].value = reinterpret_cast<uintptr_t>(icon);
  record[1].type = NRTYPE_ICON;
  record[1].value = reinterpret_cast<uintptr_t>(iconOf(kFlaggedIcon));
  record[2].type = NRTYPE_TEXT;
  record[2].value = reinterpret_cast<uintptr_t>(label);
  void *row = TV_CreateNode(vlmApp, sizeof(ToolbarItem), NODEATTR_Record, record, TAG_END);
  // The node's own memory is the ToolbarItem, which is why itemOf can simply cast a row. The item
  // must stay plain data for this byte copy to hold.
  if (row) std::memcpy(row, &item, sizeof item);
  return row;
}

// A menu command's or tool's label; its keyword where the table names no
// label text.
template <class TableRow>
const char *labelOf(const TableRow &row) {
  // String id 0 means the table row has no label; a string that is missing or empty falls back to
  // the keyword as well.
  const char *label = row.string ? TV_GetString(vlmApp, kLabels, row.string) : nullptr;
  return label && *label ? label : row.keyword;
}

// The name must be zero-terminated; callers see to that. The string table's text serves as the
// format for a named script, while the unnamed label goes through "%s" so that a percent sign in
// it stays plain text.
void *scriptRow(const ToolbarItem &item) {
  char label[1024] = "";
  if (item.name[0])
    TV_sprintf(label, sizeof label, tableText(kLabels, kScriptLabel), item.name);
  else
    TV_sprintf(label, sizeof label, "%s", tableText(kLabels, kUnnamedScriptLabel));
  return makeRow(item, iconOf(toolbarScriptIcon(item.id)), label);
}

// The row of an item, or NULL for a menu command or tool no table row
// names, and for an item of no known kind.
void *itemRow(const ToolbarItem &item, const char *spaceLabel) {
  switch (item.kind) {
    // Built from a fresh item, so a space always has id 0 and an empty name whatever the source
    // held.
    case TOOLBAR_SPACE: return makeRow(ToolbarItem{TOOLBAR_SPACE, 0, {}}, nullptr, spaceLabel);
    case TOOLBAR_MENU:
      if (const ToolbarMenuRow *row = toolbarMenuRow(item.id)) return makeRow(item, iconOf(row->icon), labelOf(*row));
      return nullptr;
    case TOOLBAR_TOOL:
      if (const ToolbarToolRow *row = toolbarToolRow(item.id)) return makeRow(item, iconOf(row->icon), labelOf(*row));
      return nullptr;
    case TOOLBAR_SCRIPT: {
      // The name's last byte is forced to zero on a copy, since the source is const, so that
      // formatting the label cannot run past the array.
      ToolbarItem copy = item;
      copy.name[sizeof copy.name - 1] = 0;
      return scriptRow(copy);
    }
    default: return nullptr;
  }
}

// A NULL row is skipped. An item that itemRow cannot resolve is therefore missing from the edited
// list, and so from the SETTOOLBAR line too.
void appendRow(List *list, void *row) {
  if (row) TV_AddNodeTail(list, row);
}

// Menu commands first, then tools, then script slots. Each table ends at its first entry without a
// keyword or name. Spaces are not listed, as they have a button of their own.
void fillItemList(List *list) {
  for (const ToolbarMenuRow *row = _toolbarmenu; row->keyword; ++row)
    appendRow(list, makeRow(ToolbarItem{TOOLBAR_MENU, row->id, {}}, iconOf(row->icon), labelOf(*row)));
  for (const ToolbarToolRow *row = _toolbartool; row->keyword; ++row)
    appendRow(list, makeRow(ToolbarItem{TOOLBAR_TOOL, row->toolmode, {}}, iconOf(row->icon), labelOf(*row)));
  for (uint16_t slot = 0; _toolbarscript[slot].name; ++slot) {
    // The empty name zero-fills the array, and the copy below stops one byte short of its size, so
    // the name stays terminated even when cut. The id is the slot number.
    ToolbarItem item{TOOLBAR_SCRIPT, slot, {}};
    TV_strncpy(item.name, _toolbarscript[slot].name, sizeof item.name - 1);
    appendRow(list, scriptRow(item));
  }
}

// ------------------------------------------------------------ the tool-bar page

WindowHandle *toolbarRequester(ToolbarPage *page) { return page->head.subrequester; }

// Marks each row of the item list that is on the tool bar. Call it after anything that changes
// which items current holds; moving rows does not need it.
void update_toolbar_biglist(ToolbarPage *page) {
  WindowHandle *r = toolbarRequester(page);
  // Read before the list is taken off the control and handed back, so that the user's selection
  // survives the refresh.
  const int32_t kept = currentRow(r, kItemList, page->items);
  for (void *row = TV_FirstNode(page->items); row; row = TV_NextNode(row)) {
    bool onToolbar = false;
    // Matches by kind and id, not by name: a script item bound to another script keeps its id, so
    // its slot stays marked.
    for (void *on = TV_FirstNode(page->current); on && !onToolbar; on = TV_NextNode(on))
      onToolbar = itemOf(on)->kind == itemOf(row)->kind && itemOf(on)->id == itemOf(row)->id;
    TV_SetNodeAttr(row, kOnToolbarFlag, onToolbar ? 1 : 0, TAG_END);
  }
  showList(r, kItemList, page->items, kept);
}

// Brings the buttons and the script pop-up in line with the selected rows. Code that changes the
// selection itself must call this afterwards. The move buttons stay enabled on the first and last
// row, where callback_toolbar_prefs does nothing.
void update_toolbar_select(ToolbarPage *page) {
  WindowHandle *r = toolbarRequester(page);
  const int32_t s = currentRow(r, kCurrentList, page->current);
  for (uint16_t id : {kRemove, kMoveUp, kMoveDown}) disable(r, id, s < 0);
  const ToolbarItem *item = s >= 0 ? itemOf(TV_FindNodePos(page->current, s)) : nullptr;
  const bool script = item && item->kind == TOOLBAR_SCRIPT;
  disable(r, kScripts, !script);
  if (script) {
    // An item whose name is not among the stored scripts shows no selection in the pop-up. The
    // position is reset after a failed search so that nothing the search left there is used.
    int32_t position = -1;
    if (!TV_FindNodeName(page->scripts, item->name, 0, &position)) position = -1;
    set(r, kScripts, CTRLATTR_Current, static_cast<intptr_t>(position));
  }
  disable(r, kAdd, currentRow(r, kItemList, page->items) < 0);
}

// After the current row when there is one, else at the end; the new row
// becomes current.
void insertRow(ToolbarPage *page, void *row) {
  // A row that could not be created changes nothing, so callers pass the result of makeRow or
  // copyRow unchecked.
  if (!row) return;
  WindowHandle *r = toolbarRequester(page);
  const int32_t s = currentRow(r, kCurrentList, page->current);
  int32_t position;
  if (s >= 0) {
    TV_AddNodeAfter(page->current, TV_FindNodePos(page->current, s), row);
    // With row 1 current, the new row lands at position 2 and becomes current, so several
    // additions in a row keep the order in which they were made.
    position = s + 1;
  } else {
    TV_AddNodeTail(page->current, row);
    position = TV_CountNodes(page->current) - 1;
  }
  showList(r, kCurrentList, page->current, position);
  update_toolbar_select(page);
}

// The chosen row must stay in the item list, so the tool bar gets a node of its own, with the same
// record and item bytes. The copy belongs to no list until insertRow adds it.
void *copyRow(void *row) {
  const auto *record = reinterpret_cast<const NodeRecord *>(TV_GetNodeAttr(row, NODEATTR_Record));
  void *copy = TV_CreateNode(vlmApp, sizeof(ToolbarItem), NODEATTR_Record, record, TAG_END);
  if (copy) std::memcpy(copy, row, sizeof(ToolbarItem));
  return copy;
}

// Stops at the end of the array or at the first entry of kind 0, whichever comes first.
void fillDefaults(List *list) {
  for (const ToolbarItem *item = _defaulttoolbaritems; item < std::end(_defaulttoolbaritems) && item->kind != 0; ++item)
    appendRow(list, itemRow(*item, kAddedSpaceLabel));
}

// The current row's script item bound to the stored script at the pop-up's
// position.
void bindScript(ToolbarPage *page) {
  WindowHandle *r = toolbarRequester(page);
  const int32_t s = currentRow(r, kCurrentList, page->current);
  void *script = TV_FindNodePos(page->scripts, currentOf(r, kScripts));
  void *row = s >= 0 ? TV_FindNodePos(page->current, s) : nullptr;
  // Nothing happens without a stored script at the pop-up's position or a current row that is a
  // script item.
  if (!script || !row || itemOf(row)->kind != TOOLBAR_SCRIPT) return;
  ToolbarItem item = *itemOf(row);
  const auto *name = reinterpret_cast<const char *>(TV_GetNodeAttr(script, NODEATTR_Name));
  // The tool bar runs a script item by its name: a name cut to fit would
  // name no script, so one longer than an item holds is refused.
  if (!name || std::strlen(name) >= sizeof item.name) {
    TV_Beep();
    // Puts the pop-up back to the script the item still names.
    update_toolbar_select(page);
    return;
  }
  std::memcpy(item.name, name, std::strlen(name) + 1);
  // The label lives in the node's record, so the row is rebuilt instead of having its name changed
  // in place. If that fails, the old row stays as it was.
  void *renewed = scriptRow(item);
  if (!renewed) return;
  // The new row goes in behind the old one before the old one leaves, so it ends up at the same
  // position and the caller's index still fits.
  TV_AddNodeAfter(page->current, row, renewed);
  TV_RemoveNode(row);
  TV_FreeNode(row);
}

// Handles the page's controls; other messages are ignored, and the result is 0 in every case.
int32_t callback_toolbar_prefs(ToolbarPage *page, WinMsg *message) {
  if (!message || message->type != WINMSG_CONTROL) return 0;
  WindowHandle *r = toolbarRequester(page);
  // Row and count are taken before the switch, so the cases below work with the state from before
  // their own change.
  const int32_t s = currentRow(r, kCurrentList, page->current);
  const int32_t count = TV_CountNodes(page->current);
  switch (message->id) {
    case kAdd: {
      const int32_t chosen = currentRow(r, kItemList, page->items);
      if (chosen < 0) break;
      insertRow(page, copyRow(TV_FindNodePos(page->items, chosen)));
      // insertRow has already refreshed the buttons; only the marks are left to do.
      update_toolbar_biglist(page);
      break;
    }
    case kRemove: {
      if (s < 0) break;
      void *row = TV_FindNodePos(page->current, s);
      TV_RemoveNode(row);
      TV_FreeNode(row);
      // The count is from before the removal, so count - 2 is the new last position. Removing row
      // 4 of 5 rows selects row 3, removing row 1 selects the row that moved up into its place,
      // and removing the only row gives -1, no selection.
      showList(r, kCurrentList, page->current, std::min(s, count - 2));
      update_toolbar_biglist(page);
      update_toolbar_select(page);
      break;
    }
    // The item list holds no spaces, so its marks need no refresh here.
    case kAddSpace: insertRow(page, makeRow(ToolbarItem{TOOLBAR_SPACE, 0, {}}, nullptr, kAddedSpaceLabel)); break;
    case kMoveUp:
      if (s > 0) {
        void *row = TV_FindNodePos(page->current, s);
        // The neighbour is looked up while the row is still linked; once removed, the row can no
        // longer lead to it.
        void *before = TV_PrevNode(row);
        TV_RemoveNode(row);
        TV_AddNodeBefore(page->current, before, row);
        showList(r, kCurrentList, page->current, s - 1);
      }
      break;
    case kMoveDown:
      // The last row has nothing behind it to move past.
      if (s >= 0 && s < count - 1) {
        void *row = TV_FindNodePos(page->current, s);
        void *after = TV_NextNode(row);
        TV_RemoveNode(row);
        TV_AddNodeAfter(page->current, after, row);
        showList(r, kCurrentList, page->current, s + 1);
      }
      break;
    case kReset:
      set(r, kCurrentList, CTRLATTR_List, 0);
      // The control was detached just above, so it holds no list while the rows are destroyed and
      // rebuilt.
      TV_ClearList(page->current);
      fillDefaults(page->current);
      showList(r, kCurrentList, page->current, -1);
      update_toolbar_select(page);
      update_toolbar_biglist(page);
      break;
    case kItemList:
    case kCurrentList: update_toolbar_select(page); break;
    case kScripts:
      bindScript(page);
      // bindScript replaces one row with another at the same place, so s is still right; the
      // renewed label shows once the list is set again.
      showList(r, kCurrentList, page->current, s);
      break;
    default: break;
  }
  return 0;
}

int32_t install_toolbar_prefs(ToolbarPage *page) {
  WindowHandle *r = toolbarRequester(page);
  set(r, kDisplayMode, CTRLATTR_Current, page->mode);
  showList(r, kItemList, page->items, -1);
  showList(r, kCurrentList, page->current, -1);
  set(r, kScripts, CTRLATTR_List, 0);
  TV_SetReqObjAttr(r, kScripts, CTRLATTR_List, page->scripts, CTRLATTR_Current, intptr_t{-1}, TAG_END);
  // Runs after the lists are on their controls, because both update functions read the selection
  // from there.
  update_toolbar_biglist(page);
  update_toolbar_select(page);
  TV_AddSubRequester(page->head.parent, r, PREFPAGE_HOST);
  return 1;
}

int32_t remove_toolbar_prefs(ToolbarPage *page) {
  const int32_t mode = currentOf(toolbarRequester(page), kDisplayMode);
  // A position without an entry in the display table leaves the earlier mode in place.
  if (mode >= 0 && mode < static_cast<int32_t>(std::size(_ToolbarDisplayArray)))
    page->mode = static_cast<uint16_t>(mode);
  TV_RemSubRequester(page->head.parent, PREFPAGE_HOST);
  return 1;
}

// Sends two commands: TOOLBAR for visibility, position and display mode, then SETTOOLBAR with the
// whole item list in order, which replaces the bar's contents.
int32_t accept_toolbar_prefs(ToolbarPage *page, bool save) {
  {
    CommandLine line("TOOLBAR");
    line.word(page->shown ? "SHOW" : "HIDE")
        .word("AT")
        .word(numberText(page->left).c_str())
        .word(numberText(page->top).c_str());
    // The mode may have come from gd without a range check, so it is held to the table's last
    // entry: with three entries, a mode of 7 would use entry 2.
    line.word(_ToolbarDisplayArray[std::min<uint16_t>(page->mode, std::size(_ToolbarDisplayArray) - 1)]);
    finish(line, save);
  }
  CommandLine line("SETTOOLBAR");
  for (void *row = TV_FirstNode(page->current); row; row = TV_NextNode(row)) {
    const ToolbarItem &item = *itemOf(row);
    if (item.kind == TOOLBAR_SPACE) {
      line.word("SPACE");
    } else if (item.kind == TOOLBAR_SCRIPT) {
      // A script takes three words, the keyword, its name and its id; the other kinds take one.
      line.word("SCRIPT").word(item.name).word(numberText(item.id).c_str());
    } else if (item.kind == TOOLBAR_MENU) {
      if (const ToolbarMenuRow *menu = toolbarMenuRow(item.id)) line.word(menu->keyword);
    } else if (item.kind == TOOLBAR_TOOL) {
      if (const ToolbarToolRow *tool = toolbarToolRow(item.id)) line.word(tool->keyword);
    }
  }
  finish(line, save);
  return 1;
}

// Also used by create_toolbar_prefs to drop a page whose subrequester or lists could not all be
// made.
int32_t free_toolbar_prefs(ToolbarPage *page) {
  if (!page) return 1;
  // The controls let go of the lists before the lists go.
  if (WindowHandle *r = page->head.subrequester) {
    for (uint16_t id : {kItemList, kCurrentList, kScripts}) set(r, id, CTRLATTR_List, 0);
    TV_FreeSubRequester(r);
  }
  TV_FreeList(page->items);
  TV_FreeList(page->current);
  TV_FreeList(page->scripts);
  delete page;
  return 1;
}

int32_t event_toolbar_prefs(uint32_t event, PreferencePage *head, const TagItem *tags) {
  auto *page = reinterpret_cast<ToolbarPage *>(head);
  switch (event) {
    case PREFPAGE_FREE: return free_toolbar_prefs(page);
    case PREFPAGE_INSTALL: return install_toolbar_prefs(page);
    case PREFPAGE_REMOVE: return remove_toolbar_prefs(page);
    case PREFPAGE_ACCEPT:
      // As on the toolbox page, a missing tag sends nothing, while a tag of 0 applies without
      // saving.
      if (!talvenor::vlm::tagItem(tags, PREFPAGE_TAG)) return 0;
      return accept_toolbar_prefs(page, tagValue<uintptr_t>(tags, PREFPAGE_TAG) != 0);
    case PREFPAGE_CALLBACK: return callback_toolbar_prefs(page, tagValue<WinMsg *>(tags, PREFPAGE_TAG));
    default: return 0;
  }
}

}  // namespace

PreferencePage *create_toolbox_prefs(WindowHandle *parent) {
  auto *page = new (std::nothrow) ToolboxPage{};
  if (!page) return nullptr;
  page->head = {tableText(kPageTitles, kToolboxTitle), event_toolbox_prefs, parent,
                TV_CreateSubRequester(vlmApp, kToolboxPage)};
  if (!page->head.subrequester) {
    delete page;
    return nullptr;
  }
  page->open = gd->toolboxopen;
  page->left = gd->toolboxx;
  page->top = gd->toolboxy;
  // An open toolbox may have been moved since its position was stored, so the window's own
  // position wins. If it is closed or has no window, the stored one stands.
  WindowHandle *toolbox = page->open ? talvenor::vlm::windows::maintoolboxWindow() : nullptr;
  if (toolbox) {
    page->left = static_cast<int16_t>(TV_GetWindowAttr(toolbox, WINATTR_Left));
    page->top = static_cast<int16_t>(TV_GetWindowAttr(toolbox, WINATTR_Top));
  }
  page->layout = gd->toolboxlayout;
  page->magnifystep = gd->magnifystep;
  page->dragzoomcenter = gd->dragzoomcenter;
  page->cornerx = gd->boxcornerx;
  page->cornery = gd->boxcornery;
  page->columnopaque = gd->columnopaque;
  page->gutter = gd->columngutter;
  page->arcstart = gd->arcstart;
  page->arcend = gd->arcend;
  page->sides = gd->polygonsides;
  page->offsetangle = gd->polygonoffsetangle;
  page->deflection = gd->polygondeflection;
  page->angledeflection = gd->polygonangledeflection;
  // The caller gets the head alone; the whole page is released through the PREFPAGE_FREE event.
  return &page->head;
}

PreferencePage *create_toolbar_prefs(WindowHandle *parent) {
  auto *page = new (std::nothrow) ToolbarPage{};
  if (!page) return nullptr;
  page->head = {tableText(kPageTitles, kToolbarTitle), event_toolbar_prefs, parent,
                TV_CreateSubRequester(vlmApp, kToolbarPage)};
  page->items = TV_CreateList(vlmApp, TAG_END);
  page->current = TV_CreateList(vlmApp, TAG_END);
  page->scripts = TV_CreateList(vlmApp, TAG_END);
  // Checked once after all four have been requested; free_toolbar_prefs then clears up whatever
  // was made.
  if (!page->head.subrequester || !page->items || !page->current || !page->scripts) {
    free_toolbar_prefs(page);
    return nullptr;
  }
  fillItemList(page->items);
  // Bounded by the array size as well as the stored count, so a count that is too large cannot
  // read past the items.
  for (uint16_t i = 0; i < gd->toolbarcount && i < GD_TOOLBARITEMS; ++i)
    appendRow(page->current, itemRow(gd->toolbaritems[i], tableText(kLabels, kSpaceLabel)));
  update_scripttextlist(page->scripts);
  page->shown = gd->toolbarshown;
  page->mode = gd->toolbarstyle;
  page->left = gd->toolbarx;
  page->top = gd->toolbary;
  return &page->head;
}
