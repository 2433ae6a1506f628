/*
 * Carries the state of document windows and of the tool bar list into the toolkit's controls.
 * refresh_dwindowbar serves one window: it works out scale, page, proof switch and top bar from
 * the DWindow record and sets the controls by number; update_docdwindowbar repeats that over a
 * document's windows. The tool bar runs on state shared through gd: createToolbar makes the
 * object, the reveal, hide and position calls store a state and raise RefreshFlags, and
 * refresh_toolbar rebuilds the buttons and sets the visibility. Until createToolbar has run, those
 * calls change nothing.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "shell/shell.h"
#include "windows/windows.h"
// The bars around document views: the window bar of each window (its
// scale and page controls) and the application's tool bar, shown in every
// document window.

using namespace talvenor::vlm;

namespace {

constexpr uint16_t kScaleText = 50, kScalePopup = 52, kFitButton = 53;
constexpr uint16_t kPreviousPage = 60, kNextPage = 61, kPageText = 62, kProofSwitch = 70;
constexpr uint16_t kTopBar = 3132;
constexpr uint16_t kProofIcon = 558, kLayoutIcon = 557;
constexpr int32_t kLastFitMode = 12, kOtherScale = 11, kLastNextablePage = 9998;
constexpr uint16_t kFreeScaleIcon = 610;
// Both tables are indexed by fitmode 0 to 12 and give a popup row and an icon. Modes 3 and 4 share
// row 3 and icon 608, modes 5 and 6 share row 4 and icon 609. Raising kLastFitMode without adding
// entries would leave zeros at the end.
constexpr int32_t kFitIndex[kLastFitMode + 1] = {0, 1, 2, 3, 3, 4, 4, 5, 6, 7, 8, 9, 10};
constexpr uint16_t kFitIcon[kLastFitMode + 1] = {610, 610, 610, 608, 608, 609, 609, 610, 610, 610, 610, 610, 610};
struct ScaleEntry {
  int16_t zoom;
  int32_t index;
};
// The zoom is in thousandths, so 250 is 25% and lands on row 5. Only an exact match counts: 1001
// falls through to kOtherScale.
constexpr ScaleEntry kFixedScales[] = {{1000, 0}, {250, 5}, {500, 6}, {750, 7}, {1500, 8}, {2000, 9}, {4000, 10}};

constexpr uint16_t kLabelTable = 102, kHelpTable = 105;
constexpr uint16_t kScriptLabel = 242, kUnnamedScriptLabel = 243;
constexpr uint32_t kFirstButton = 100;
constexpr uint16_t kToolbarStyleIconOnly = 1, kToolbarStyleTextOnly = 2;

int32_t scaleIndex(const DWindow *window) {
  if (window->fitmode <= kLastFitMode) return kFitIndex[window->fitmode];
  for (const ScaleEntry &entry : kFixedScales)
    if (entry.zoom == window->zoom) return entry.index;
  return kOtherScale;
}

uint16_t scaleIcon(const DWindow *window) {
  return window->fitmode <= kLastFitMode ? kFitIcon[window->fitmode] : kFreeScaleIcon;
}

// A string that is not found becomes an empty one, because addButton passes the help text straight
// to strlen.
const char *text(uint16_t table, uint16_t id) {
  const char *found = TV_GetString(vlmApp, table, id);
  return found ? found : "";
}

RsrcIcon *icon(uint16_t id) { return id ? TV_GetIcon(vlmApp, id) : nullptr; }

void setControl(DWindow *window, uint16_t id, uint32_t tag, uintptr_t value) {
  TV_SetReqObjAttr(window->window, id, tag, value, TAG_END);
}

// Tenths of a per cent: the point and a zero tenth are left out.
void zoomText(int16_t zoom, char (&buffer)[24]) {
  if (zoom % 10 == 0)
    std::snprintf(buffer, sizeof buffer, "%d%%", zoom / 10);
  else
    std::snprintf(buffer, sizeof buffer, "%d.%d%%", zoom / 10, std::abs(zoom % 10));
}

// The row for other scales carries the zoom in its name while it is the current row, and goes back
// to its plain name otherwise. The node is shared through gd, so it follows the window refreshed
// last.
void nameOtherScale(int32_t index, const char *zoom) {
  if (!gd->scaleother) return;
  char name[64];
  if (index == kOtherScale)
    TV_sprintf(name, sizeof name, programText(STR_SCALE_OTHER), zoom);
  else
    TV_sprintf(name, sizeof name, "%s", programText(STR_OTHERSIZE));
  TV_SetNodeAttr(gd->scaleother, NODEATTR_Name, name, TAG_END);
}

void showScale(DWindow *window) {
  const int32_t index = scaleIndex(window);
  char zoom[24];
  zoomText(window->zoom, zoom);
  nameOtherScale(index, zoom);
  // The list goes in before the current row, since a row number has a meaning only within its
  // list.
  setControl(window, kScalePopup, CTRLATTR_List, reinterpret_cast<uintptr_t>(gd->viewscales));
  setControl(window, kScalePopup, CTRLATTR_Current, static_cast<uintptr_t>(index));
  setControl(window, kScaleText, CTRLATTR_String, reinterpret_cast<uintptr_t>(zoom));
  setControl(window, kFitButton, CTRLATTR_Icon, reinterpret_cast<uintptr_t>(icon(scaleIcon(window))));
}

// The side of a master-page view, or the page's place in its layout
// element with the element's numbering.
void showPage(DWindow *window) {
  std::string shown;
  bool first = false, last = false;
  if (window->pagenumber & DW_MPGVIEW) {
    const int32_t side = window->pagenumber & ~DW_MPGVIEW;
    // Sides count from 1, so side 2 reads entry 1, the centre. A number outside 1 to 3 shows an
    // empty text and disables neither arrow.
    const ProgramStringId sides[] = {STR_SIDE_LEFT, STR_SIDE_CENTRE, STR_SIDE_RIGHT};
    shown = side >= 1 && side <= 3 ? programText(sides[side - 1]) : "";
    first = side == 1;
    last = side == 3;
  } else {
    // The position counts from 1 within the element, and start is the number its first page bears.
    // With start 5 and length 10, position 3 shows as 7/5-14; with start 1 it shows as 3/10; with
    // start 5 and length 0 it shows as 7/-.
    const LayoutElement *element = window->layoutelement;
    const int64_t start = element ? element->pagenumbering.start : 1;
    const int64_t count = element ? element->pagenumbering.length : 0;
    const int64_t position = window->pagenumber;
    char line[64];
    if (count == 0)
      std::snprintf(line, sizeof line, "%lld/-", static_cast<long long>(start + position - 1));
    else if (start == 1)
      std::snprintf(line, sizeof line, "%lld/%lld", static_cast<long long>(position), static_cast<long long>(count));
    else
      std::snprintf(line, sizeof line, "%lld/%lld-%lld", static_cast<long long>(start + position - 1),
                    static_cast<long long>(start), static_cast<long long>(start + count - 1));
    shown = line;
    first = position < 2;
    // Page 9998 still has a next page and 9999 has none. The element's length plays no part, so
    // the next button stays enabled on its last page.
    last = position > kLastNextablePage;
  }
  setControl(window, kPreviousPage, CTRLATTR_Disabled, first ? 1 : 0);
  setControl(window, kNextPage, CTRLATTR_Disabled, last ? 1 : 0);
  setControl(window, kPageText, CTRLATTR_String, reinterpret_cast<uintptr_t>(shown.c_str()));
}

void showTopBar(DWindow *window) {
  if (!gd->usetopbar) return;
  if (window->proofmode) {
    TV_SetWindowAttr(window->window, WINATTR_TopBar, 0, TAG_END);
    return;
  }
  TV_SetWindowAttr(window->window, WINATTR_TopBar, kTopBar, TAG_END);
  topbar_update(window);
}

// ------------------------------------------------------------ the tool bar

// One source node of the framework's tool bar: the label as its name, the
// command as its user data, the icon, and the help text as its bytes.
void addButton(List *list, uint32_t command, uint16_t iconid, const char *label, const char *help) {
  // The node is created with room for the help text and its closing zero, so an empty text still
  // takes one byte. If no node can be made, the button is left out.
  const size_t size = std::strlen(help) + 1;
  void *node = TV_CreateNode(vlmApp, size, NODEATTR_Name, label, NODEATTR_Icon, iconid, NODEATTR_UserData, command,
                             NODEATTR_AddTail, list, TAG_END);
  if (node) std::memcpy(node, help, size);
}

// A node without an icon stands for a separator.
void addSeparator(List *list) { TV_CreateNode(vlmApp, 1, NODEATTR_AddTail, list, TAG_END); }

// Buttons are numbered from 100 in item order; separators take no number,
// and an item that makes no button still takes its number, so that the
// numbers stay those toolbar_event reads.
void addItem(List *list, const ToolbarItem &item, uint32_t &number) {
  if (item.kind == TOOLBAR_SPACE) {
    addSeparator(list);
    return;
  }
  const uint32_t command = number++;
  if (item.kind == TOOLBAR_MENU) {
    const ToolbarMenuRow *row = toolbarMenuRow(item.id);
    if (row && row->icon)
      addButton(list, command, row->icon, text(kLabelTable, row->string), text(kHelpTable, row->string));
  } else if (item.kind == TOOLBAR_SCRIPT) {
    char label[96];
    if (item.name[0])
      TV_sprintf(label, sizeof label, text(kLabelTable, kScriptLabel), item.name);
    else
      TV_sprintf(label, sizeof label, "%s", text(kLabelTable, kUnnamedScriptLabel));
    addButton(list, command, toolbarScriptIcon(item.id), label, "");
  } else if (item.kind == TOOLBAR_TOOL) {
    if (const ToolbarToolRow *row = toolbarToolRow(item.id))
      addButton(list, command, row->icon, text(kLabelTable, row->string), "");
  }
}

// Nothing is drawn here: refresh_toolbar reads the state when it next runs. Without a tool bar
// object the state is not stored either.
void setToolbarState(uint16_t state) {
  if (!gd->toolbar) return;
  gd->toolbarshown = state;
  RefreshFlags |= REFRESH_MENUS | REFRESH_TOOLBAR;
}

}  // namespace

void refresh_dwindowbar(DWindow *window) {
  if (!window || !window->window) return;
  showScale(window);
  showPage(window);
  setControl(window, kProofSwitch, CTRLATTR_Icon,
             reinterpret_cast<uintptr_t>(icon(window->proofmode ? kProofIcon : kLayoutIcon)));
  showTopBar(window);
}

void update_docdwindowbar(Document *document) {
  if (!document) return;
  for (void *node = TV_FirstNode(document->windows); node; node = TV_NextNode(node))
    refresh_dwindowbar(static_cast<DWindow *>(node));
}

void createToolbar(void) {
  if (!gd->toolbar) gd->toolbar = TV_CreateToolBar(vlmApp);
}

void freeToolbar(void) {
  TV_FreeToolBar(gd->toolbar);
  gd->toolbar = nullptr;
}

void reveal_toolbar(void) { setToolbarState(1); }

void hide_toolbar(void) { setToolbarState(0); }

void position_toolbar(uint16_t state) { setToolbarState(state); }

void refresh_toolbar(void) {
  if (!gd->toolbar) return;
  const uint16_t style =
      gd->toolbarstyle == kToolbarStyleIconOnly || gd->toolbarstyle == kToolbarStyleTextOnly ? gd->toolbarstyle : 0;
  TV_SetToolBarAttr(gd->toolbar, TOOLBARATTR_DisplayMode, style, TAG_END);
  if (gd->toolbarshown) {
    // The list is built afresh, handed over and freed here, so this function stays its owner. A
    // hidden bar keeps its old items until it is refreshed as shown, and so does a visible one
    // when no list can be made. Visibility is set last, after the items are in place.
    if (List *items = TV_CreateList(vlmApp, TAG_END)) {
      uint32_t number = kFirstButton;
      for (uint16_t i = 0; i < gd->toolbarcount && i < GD_TOOLBARITEMS; ++i)
        addItem(items, gd->toolbaritems[i], number);
      TV_SetToolBarAttr(gd->toolbar, TOOLBARATTR_Items, items, TAG_END);
      TV_FreeList(items);
    }
  }
  TV_SetToolBarAttr(gd->toolbar, TOOLBARATTR_Visible, gd->toolbarshown ? 1 : 0, TAG_END);
}

void getonscreen_toolbar(void) { refresh_toolbar(); }

void getoffscreen_toolbar(void) {}

std::string talvenor::vlm::windows::scaleText(int32_t zoom) {
  char text[24];
  zoomText(static_cast<int16_t>(zoom), text);
  return text;
}

void talvenor::vlm::windows::showPendingScale(DWindow *window) {
  if (!window || !window->window) return;
  // The text is kept in a named local so that its characters stay valid during the setControl
  // call.
  const std::string shown = scaleText(window->pendingscale);
  setControl(window, kScaleText, CTRLATTR_String, reinterpret_cast<uintptr_t>(shown.c_str()));
}
