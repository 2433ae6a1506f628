/*
 * Lays the shown tools out in numbered cells, builds the palette window's controls from them and
 * turns control events back into tool choices. toolboxCells writes controlid and flyoutindex into
 * the items in gd; the controls are built with those ids, and refreshing and event handling find
 * tools by them. After a change of tools or layout, set_maintoolbox must therefore run before
 * refresh_maintoolbox. The window and its fly-out lists are kept in toolbox and toolboxData,
 * filled on opening and cleared on closing.
 */
#include <new>
#include <vector>

#include "common/global.h"
#include "shell/shell.h"
#include "windows/windows.h"
// The main toolbox: a button for every shown tool and a fly-out for every
// group of two or more, each choosing its tool by SETTOOLMODE so that the
// choice is recorded.

using namespace talvenor::vlm;
using namespace talvenor::vlm::windows;

namespace {

constexpr uint16_t kToolboxStrip = 1100, kToolboxHStrip = 3137;
// Single buttons take ids 1 to 20 and fly-outs 21 to 40, so the id alone tells which kind of
// control it is.
constexpr uint16_t kGridId = 1000, kFirstButton = 1, kFirstFlyout = 21, kLastControl = 40;
constexpr uint16_t kHintTable = 102;
constexpr uint16_t kUserScale = 50, kQuickIcon = 53, kPreviousPage = 60, kNextPage = 61, kGotoPage = 62;
constexpr int32_t kBlockRow = 4;

// The flyout lists of the open toolbox, freed when it is rebuilt or closed.
struct ToolboxData {
  uint16_t count = 0;
  List *flyouts[GD_TOOLITEMS] = {};
};

WindowHandle *toolbox = nullptr;
ToolboxData *toolboxData = nullptr;

// The low four bits pick the layout: 0 is one column, 1 one row, 2 columns of four and 3 rows of
// four.
uint32_t arrangement() { return gd->toolboxlayout & 0xFu; }

bool shown(const MainToolItem &item) { return item.kind == TOOLITEM_TOOL && item.icon; }

void freeFlyouts(ToolboxData &data) {
  for (uint16_t i = 0; i < data.count; ++i) TV_FreeList(data.flyouts[i]);
  data.count = 0;
}

// Counts from the given item on, itself included. Members before it are not seen, so the whole
// group is counted only from its first shown member.
uint16_t shownInGroup(uint16_t from) {
  uint16_t count = 0;
  for (uint16_t i = from; i < gd->maintoolcount; ++i)
    if (shown(gd->maintoolitems[i]) && gd->maintoolitems[i].group == gd->maintoolitems[from].group) ++count;
  return count;
}

// The entries of a fly-out: the icon and hint of each member the cells
// gave it, in list order.
List *flyoutEntries(uint16_t from, uint16_t id) {
  // Members are found by the controlid that toolboxCells wrote, so that must have run first. The
  // caller owns the list; set_maintoolbox keeps it in toolboxData for freeFlyouts.
  List *entries = TV_CreateList(vlmApp, TAG_END);
  if (!entries) return nullptr;
  for (uint16_t i = from; i < gd->maintoolcount; ++i) {
    const MainToolItem &member = gd->maintoolitems[i];
    if (!shown(member) || member.controlid != id) continue;
    const NodeRecord record[] = {{NRTYPE_ICON, 0, 1, 0, 0, 0, reinterpret_cast<uintptr_t>(member.icon)}, {}};
    void *node = TV_CreateNode(vlmApp, 0, NODEATTR_Record, record, NODEATTR_UserData, gettoolhint(i), TAG_END);
    if (node) TV_AddNodeTail(entries, node);
  }
  return entries;
}

}  // namespace

// ------------------------------------------------------------ the cells

std::vector<ToolboxCell> talvenor::vlm::windows::toolboxCells(uint32_t layout) {
  std::vector<ToolboxCell> cells;
  const uint32_t kind = layout & 0xFu;
  const bool across = kind == 1 || kind == 3, block = kind >= 2;
  // Old ids go first, because the loop below takes an id other than 0 as a sign that the item is
  // already placed.
  for (uint16_t i = 0; i < gd->maintoolcount; ++i) gd->maintoolitems[i].controlid = 0;
  int32_t x = -1, y = -1, n = 0;
  uint16_t button = kFirstButton, flyout = kFirstFlyout;
  for (uint16_t i = 0; i < gd->maintoolcount; ++i) {
    MainToolItem &item = gd->maintoolitems[i];
    if (item.kind == TOOLITEM_SEPARATOR) {
      // A separator adds a gap of 4 to a strip. In a block it also starts a new column or row: 29
      // is the usual step of 25 plus 4, and 27 is 23 plus 4.
      if (kind == 0) y += 4;
      if (kind == 1) x += 4;
      if (kind == 2) x += 29, y = -1, n = 0;
      if (kind == 3) x = -1, y += 27, n = 0;
      continue;
    }
    if (!shown(item) || item.controlid) continue;
    // A full line wraps only when another tool follows. In layout 2 the first four cells have x -1
    // and y -1, 22, 45 and 68; the fifth goes to x 24, y -1.
    if (block && n == kBlockRow) {
      if (kind == 2) x += 25, y = -1;
      if (kind == 3) y += 23, x = -1;
      n = 0;
    }
    ToolboxCell cell{0, false, x, y, i};
    // Group 0 means no group, and a group with a single shown tool gets a plain button.
    if (item.group && shownInGroup(i) >= 2) {
      if (flyout > kLastControl) continue;
      cell.id = flyout++;
      cell.flyout = true;
      // All shown members get the fly-out's id at once, so the outer loop skips them later.
      // flyoutindex counts them in list order, the order in which flyoutEntries goes through them.
      for (uint16_t k = i, index = 0; k < gd->maintoolcount; ++k) {
        MainToolItem &member = gd->maintoolitems[k];
        if (!shown(member) || member.group != item.group) continue;
        member.controlid = cell.id;
        member.flyoutindex = index++;
      }
    } else {
      if (button >= kFirstFlyout) continue;
      cell.id = button++;
      item.controlid = cell.id;
      item.flyoutindex = 0;
    }
    cells.push_back(cell);
    ++n;
    if (across)
      x += 25;
    else
      y += 23;
  }
  return cells;
}

const char *gettoolhint(uint16_t index) {
  // An item with a negative toolid carries its own hint; the others take theirs from the string
  // table by tool mode. The result is null for an index past the list or a mode without a row.
  if (index >= gd->maintoolcount) return nullptr;
  const MainToolItem &item = gd->maintoolitems[index];
  if (item.toolid < 0) return item.hint;
  for (const ToolbarToolRow *row = _toolbartool; row->keyword; ++row)
    if (row->toolmode == static_cast<uint16_t>(item.toolid)) return TV_GetString(vlmApp, kHintTable, row->string);
  return nullptr;
}

// ------------------------------------------------------------ building

void set_maintoolbox(void) {
  if (!toolbox || !toolboxData) return;
  freeFlyouts(*toolboxData);
  List *controls = TV_CreateList(vlmApp, TAG_END);
  if (!controls) return;
  const bool across = arrangement() == 1 || arrangement() == 3;
  for (const ToolboxCell &cell : toolboxCells(gd->toolboxlayout)) {
    const MainToolItem &item = gd->maintoolitems[cell.item];
    CtrlHandle *control = nullptr;
    if (cell.flyout) {
      List *entries = flyoutEntries(cell.item, cell.id);
      if (!entries) continue;
      // The list is recorded before the control is made, so it is freed on the next rebuild or on
      // closing even if the control fails.
      toolboxData->flyouts[toolboxData->count++] = entries;
      control =
          CTRL_CreateControl(vlmApp, CTRLKIND_FLYOUT, CTRLATTR_Id, cell.id, CTRLATTR_List, entries, CTRLATTR_Hint,
                             gettoolhint(cell.item), CTRLATTR_Orientation, across ? 2 : 1, CTRLATTR_Left, cell.x,
                             CTRLATTR_Top, cell.y, CTRLATTR_Right, cell.x + 1, CTRLATTR_Bottom, cell.y + 1, TAG_END);
    } else {
      control = CTRL_CreateControl(vlmApp, CTRLKIND_TOGGLE, CTRLATTR_Id, cell.id, CTRLATTR_LabelIcon, item.icon,
                                   CTRLATTR_Hint, gettoolhint(cell.item), CTRLATTR_Left, cell.x, CTRLATTR_Top, cell.y,
                                   CTRLATTR_Right, cell.x + 1, CTRLATTR_Bottom, cell.y + 1, TAG_END);
    }
    if (control) TV_AddNodeTail(controls, control);
  }
  CtrlHandle *grid = CTRL_CreateControl(vlmApp, CTRLKIND_GRID, CTRLATTR_Id, kGridId, CTRLATTR_Children, controls,
                                        CTRLATTR_SpacingStyle, 3, TAG_END);
  // Without a grid nothing has taken over the controls, so they are freed here. The fly-out lists
  // stay recorded in toolboxData.
  if (!grid) {
    TV_FreeList(controls);
    return;
  }
  TV_SetReqWinAttr(toolbox, WINATTR_ControlTree, grid, TAG_END);
}

// ------------------------------------------------------------ life cycle

void open_maintoolbox(int16_t collapsed, int16_t left, int16_t top) {
  if (toolbox) return;
  auto *data = new (std::nothrow) ToolboxData;
  if (!data) return;
  toolbox = openPaletteWindow(arrangement() == 1 ? kToolboxHStrip : kToolboxStrip, collapsed, left, top);
  if (!toolbox) {
    delete data;
    return;
  }
  // This must be set before set_maintoolbox, which returns at once without it. Events are started
  // last, when the controls exist and show the current tool.
  toolboxData = data;
  set_maintoolbox();
  refresh_maintoolbox();
  TV_StartRequester(toolbox, maintool_event, 0);
}

void position_maintoolbox(int16_t collapsed, int16_t left, int16_t top) {
  placePaletteWindow(toolbox, collapsed, left, top);
}

void close_maintoolbox(void) {
  if (!toolbox) return;
  PaletteState place{};
  closePaletteWindow(toolbox, place, false);
  gd->toolboxx = place.x;
  gd->toolboxy = place.y;
  gd->toolboxcollapsed = place.collapsed;
  toolbox = nullptr;
  // The lists go after the window, whose fly-out controls were created with them.
  freeFlyouts(*toolboxData);
  delete toolboxData;
  toolboxData = nullptr;
}

void hide_maintoolbox(void) { showPalette(toolbox, false); }

void reveal_maintoolbox(void) { showPalette(toolbox, true); }

void getoffscreen_maintoolbox(void) {
  if (!toolbox) return;
  for (uint16_t id = 0; id <= kLastControl; ++id) TV_SetReqObjAttr(toolbox, id, CTRLATTR_Hidden, 1, TAG_END);
}

void getonscreen_maintoolbox(void) {
  set_maintoolbox();
  refresh_maintoolbox();
}

WindowHandle *talvenor::vlm::windows::maintoolboxWindow() { return toolbox; }

// ------------------------------------------------------------ showing the tool

namespace {

void refreshToolbar(const DWindow *window) {
  // Numbers run from 100 over menu, script and tool items alone. A tool, an item of another kind
  // and a script in that order give 100, none and 101.
  uint32_t number = 100;
  for (uint16_t i = 0; i < gd->toolbarcount; ++i) {
    const ToolbarItem &item = gd->toolbaritems[i];
    if (item.kind != TOOLBAR_MENU && item.kind != TOOLBAR_SCRIPT && item.kind != TOOLBAR_TOOL) continue;
    if (item.kind == TOOLBAR_TOOL) {
      SetToolbarSelect(number, window && window->toolmode == item.id);
      SetToolbarDisabled(number, window == nullptr);
    }
    ++number;
  }
}

}  // namespace

void refresh_maintoolbox(void) {
  if (toolbox) {
    const DWindow *window = CurDWindow;
    uint16_t previous = 0;
    for (uint16_t i = 0; i < gd->maintoolcount; ++i) {
      const MainToolItem &item = gd->maintoolitems[i];
      if (!shown(item) || !item.controlid) continue;
      const bool current = window && item.toolid == static_cast<int16_t>(window->toolmode);
      // Members of a fly-out share one control. Where they stand together the first one sets it
      // and the rest are passed over, unless one is the current tool; otherwise a later member
      // would clear the state again.
      if (item.controlid == previous && !current) continue;
      previous = item.controlid;
      TV_SetReqObjAttr(toolbox, item.controlid, CTRLATTR_Disabled, window == nullptr, CTRLATTR_State, current, TAG_END);
      if (current && item.group && item.controlid >= kFirstFlyout)
        TV_SetReqObjAttr(toolbox, item.controlid, CTRLATTR_Current, item.flyoutindex, TAG_END);
    }
  }
  if (gd->toolbarshown) refreshToolbar(CurDWindow);
}

// ------------------------------------------------------------ events

namespace {

// A button is found by its id alone, a fly-out's tool by id and entry: id 21 with entry 2 is the
// third shown member of the first fly-out.
const MainToolItem *itemOf(uint16_t id, uintptr_t entry) {
  for (uint16_t i = 0; i < gd->maintoolcount; ++i) {
    const MainToolItem &item = gd->maintoolitems[i];
    if (!shown(item) || item.controlid != id) continue;
    if (id < kFirstFlyout || item.flyoutindex == entry) return &item;
  }
  return nullptr;
}

void toolboxControl(const WinMsg *message) {
  DWindow *window = CurDWindow;
  // Without a current window no tool is chosen; the refresh disables the tool controls and clears
  // their state after the click.
  if (!window) {
    refresh_maintoolbox();
    return;
  }
  // These ids lie above kLastControl, so they must be handled before the range test below.
  switch (message->id) {
    case kUserScale: Ruser_scale(); return;
    case kQuickIcon: Rview_quickicon(); return;
    case kPreviousPage: Rprevious_page(window, message->qualifiers); return;
    case kNextPage: Rnext_page(window, message->qualifiers); return;
    case kGotoPage: Rgoto_page(window, message->qualifiers); return;
    default: break;
  }
  if (message->id > kLastControl) return;
  if (const MainToolItem *item = itemOf(message->id, message->data)) issueCommand({"SETTOOLMODE", item->toolmodename});
}

}  // namespace

int32_t maintool_event(WinMsg *message) {
  if (!message) return 0;
  switch (message->type) {
    // The close box only issues the command; this handler does not close the window itself.
    case WINMSG_CLOSE: issueCommand({"MAINTOOLBOX", "TOGGLE"}); break;
    case WINMSG_CONTROL:
      toolboxControl(message);
      VLM_ActivateCurDWindow(0);
      if (RefreshFlags) refresh_interface();
      break;
    case WINMSG_TICK:
      paletteTick();
      VLM_ActivateCurDWindow(0);
      break;
    default:
      if (paletteKeyOrMenu(message)) VLM_ActivateCurDWindow(0);
      break;
  }
  return 0;
}
