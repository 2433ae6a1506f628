/*
 * Creates, names, switches and closes document windows, and keeps the tool of the current one
 * entered. opendwindow builds the record, its framework window and its screen output, links it
 * into the document's list and makes it current; VLM_DWindowClose undoes this.
 * VLM_MakeCurrentWindow leaves the old window's tool, moves CurDWindow and CurDocument, then
 * enters the new window's tool. The remaining code works out sizes and damage, rebuilds the window
 * submenus from all documents, and closes and reopens the outputs around a time off screen. Frame
 * defaults, ruler thickness and proof mode are shared through gd.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "shell/shell.h"
#include "windows/windows.h"
// Document windows: their record, opening, naming, making current, closing,
// the tools they hold and their named function tables.

using namespace talvenor::vlm;
using namespace talvenor::vlm::windows;

namespace {

constexpr int16_t kMinimumWidth = 280, kMinimumHeight = 100;
// A closing window narrower or lower than 51 does not overwrite the remembered frame, so the
// earlier one stays in use.
constexpr int32_t kRememberedFrameMinimum = 51;
constexpr int16_t kDefaultAreaTop = 20;
constexpr uint32_t kMenuStrip = TAG_USER + 0x0E;
constexpr uint32_t kMenuBar = 2000;
// The window bar runs below the view, or beside it under the top bar with
// the top-bar interface.
constexpr uint32_t kTopBarPanel = 3132, kWindowBarBelow = 3125, kWindowBarBeside = 3133;
constexpr uint32_t kDropKinds = 15;
constexpr uint32_t kToolboxEvent = 0x80000066u;
constexpr uint32_t kModuleToolSubtype = 8;
constexpr uint32_t kToolEnter = 1, kToolLeave = 2, kToolDraw = 3;
constexpr uint32_t kTagModuleName = TAG_USER + 0x04, kTagOne = TAG_USER + 0x1A;
constexpr uint32_t kTagToolData = TAG_USER + 0x192, kTagWindow = TAG_USER + 0x194, kTagOutput = TAG_USER + 0x195;
constexpr uint32_t kFuncTableRelease = NODEATTR_UserData;
constexpr uint16_t kHideItemBase = 54000, kRevealItemBase = 55000;

// The built-in tools' enter, leave and draw handlers by tool mode.
struct ToolRow {
  // A null handler means the tool does nothing at that point. A mode without any row is looked for
  // among the plug-in tools instead.
  int32_t mode;
  ToolEnterFunc enter;
  ToolLeaveFunc leave;
  ToolLeaveFunc draw;
};
const ToolRow kToolRows[] = {
    {TOOL_OBJECT, Rentertool_object, Rleavetool_object, Rdrawtool_object},
    {TOOL_RESHAPE, Rentertool_reshape, Rleavetool_reshape, Rdrawtool_reshape},
    {TOOL_CROP, Rentertool_crop, Rleavetool_crop, Rdrawtool_crop},
    {TOOL_TEXT, Rentertool_text, Rleavetool_text, Rdrawtool_text},
    {TOOL_ROTATE, Rentertool_rotate, Rleavetool_rotate, Rdrawtool_rotate},
    {TOOL_LASSO, Rentertool_object, Rleavetool_object, Rdrawtool_object},
    {TOOL_PEN, Rentertool_pen, Rleavetool_pen, nullptr},
    {TOOL_FREEHAND, nullptr, Rleavetool_freehand, nullptr},
    {TOOL_ROUTE, Rentertool_route, nullptr, nullptr},
};

const ToolRow *toolRow(int32_t mode) {
  for (const ToolRow &row : kToolRows)
    if (row.mode == mode) return &row;
  return nullptr;
}

// The module name of the plug-in tool of a tool mode; NULL for built-in
// tools and modes the toolbox lacks.
const char *moduleTool(int32_t mode) {
  // The first tool item with this mode decides, even if its module name is empty. The search never
  // goes past GD_TOOLITEMS, whatever the count says.
  for (uint16_t i = 0; i < gd->maintoolcount && i < GD_TOOLITEMS; ++i) {
    const MainToolItem &item = gd->maintoolitems[i];
    if (item.kind == TOOLITEM_TOOL && item.toolid == mode)
      return item.moduletoolname[0] ? item.moduletoolname : nullptr;
  }
  return nullptr;
}

bool siblingNamed(const DWindow *window, const char *name) {
  // Names are compared without regard to case and the window itself is left out. A window without
  // a document has no siblings.
  if (!window->document) return false;
  for (void *node = TV_FirstNode(window->document->windows); node; node = TV_NextNode(node))
    if (node != window && TV_stricmp(static_cast<DWindow *>(node)->name, name) == 0) return true;
  return false;
}

// A name no sibling has: a number appended or raised, the name shortened
// by whole characters when the number would not fit.
void makeUnique(DWindow *window) {
  // Each pass tests the name again, since a changed name may be taken as well. If XK_StringUnique
  // cannot make one that fits, the name is shortened and tried again; an empty name ends the loop.
  while (siblingNamed(window, window->name)) {
    if (XK_StringUnique(window->name, DW_NAMESIZE)) continue;
    const size_t length = std::strlen(window->name);
    if (length == 0) return;
    std::string shorter(window->name, length - 1);
    while (!shorter.empty() && (static_cast<uint8_t>(shorter.back()) & 0xC0) == 0x80) shorter.pop_back();
    copyWhole(window->name, shorter.c_str(), DW_NAMESIZE);
  }
}

void setTitle(DWindow *window) {
  // Both are needed, the framework window to carry the title and the document for its first half
  // and the changed mark.
  if (!window->window || !window->document) return;
  const std::string document = documents::nativeText(window->document->le.name);
  char title[DW_NAMESIZE];
  copyWhole(title, (document + "-" + window->name).c_str(), sizeof title);
  TV_SetWindowAttr(window->window, WINATTR_Title, title, WINATTR_Modified,
                   (window->document->le.status & NODE_CHANGED) ? 1 : 0, TAG_END);
}

// One edge of the default area, given as a palette position: -1 the near
// edge, -2 the far edge, another negative value a distance from the far
// edge.
int32_t placed(int32_t position, int32_t size) {
  // With a size of 1920, -2 gives 1920, -100 gives 1820 and 300 stays 300.
  if (position == -1) return 0;
  if (position == -2) return size;
  return position < 0 ? size + position : position;
}

struct Frame {
  int32_t left, top, width, height;
};

// The remembered frame wins field by field; the rest comes from the screen
// below the menu bar.
Frame newWindowFrame() {
  const auto screenWidth = static_cast<int32_t>(TV_GetAppAttr(vlmApp, APPATTR_ScreenWidth));
  const auto screenHeight = static_cast<int32_t>(TV_GetAppAttr(vlmApp, APPATTR_ScreenHeight));
  Frame area{0, kDefaultAreaTop, std::max(screenWidth, 1), std::max(screenHeight, 1)};
  Frame frame = area;
  // A windowx of -1 means that no position is remembered, for the top as well as the left. Width
  // and height have their own -1 and are tested separately.
  if (gd->windowx != -1) {
    frame.left = placed(gd->windowx, screenWidth);
    frame.top = gd->windowy;
  }
  if (gd->windowwidth != -1) frame.width = gd->windowwidth;
  if (gd->windowheight != -1) frame.height = gd->windowheight;
  // A width that is not remembered reaches from the left edge to the screen's right edge, but is
  // at least kMinimumWidth. On a screen 1920 wide, left 300 gives 1620, while left 1800 leaves 120
  // and so gives 280.
  if (gd->windowwidth == -1) frame.width = std::max(area.width - frame.left, int32_t{kMinimumWidth});
  if (gd->windowheight == -1)
    frame.height = std::max(area.height + kDefaultAreaTop - frame.top, int32_t{kMinimumHeight});
  return frame;
}

void setDefaults(DWindow *window, Document *document) {
  window->flags = gd->viewflags | DWFLAG_PENS;
  window->layoutelement = &document->le;
  window->pagenumber = 1;
  // Page 1 may not be found; toppage is then null too, instead of being looked up from a null
  // page.
  window->currentpage = VLM_FindPage(&document->le, 1);
  window->toppage = window->currentpage ? VLM_TopParentPG(window->currentpage) : nullptr;
  window->lastlayoutelement = &document->le;
  window->lastpagenumber = 1;
  window->firstpage = window->lastpage = 1;
  window->toolmode = window->previoustoolmode = window->mousemode = TOOL_OBJECT;
  window->fitmode = window->previousfitmode = gd->viewscalemode;
  window->zoom = window->previouszoom = gd->viewscale;
  window->outputmode = window->plate = 1;
  window->rulerdirectionx = window->rulerdirectiony = 1;
  window->rulermarkx = window->rulermarky = -1;
  for (int32_t &pen : window->pens) pen = -1;
}

bool openScreenOutput(DWindow *window) {
  // The framework window must exist, since both its draw handle and the output come from it.
  // VLM_GetOnScreen uses this again for outputs closed by VLM_GetOffScreen.
  window->draw = reinterpret_cast<DrawHandle *>(TV_GetWindowAttr(window->window, WINATTR_DrawHandle));
  window->output = TVD_OpenOutput(gd->display, TVD_OUTPUT_SCREEN, OUTATTR_Window, window->window, OUTATTR_Target,
                                  window->draw, TAG_END);
  return window->output != nullptr;
}

WindowHandle *createFrameworkWindow(DWindow *window) {
  const Frame frame = newWindowFrame();
  // With the top bar the window bar becomes a side panel, otherwise a bottom panel. TAG_IGNORE
  // makes the tag list skip the top bar's entry together with its value.
  const bool topbar = gd->usetopbar != 0;
  return TV_CreateWindow(vlmApp, WINATTR_Left, frame.left, WINATTR_Top, frame.top, WINATTR_Width, frame.width,
                         WINATTR_Height, frame.height, WINATTR_MinWidth, kMinimumWidth, WINATTR_MinHeight,
                         kMinimumHeight, WINATTR_HScroll, 1, WINATTR_VScroll, 1, WINATTR_CloseBox, 1, WINATTR_SizeBox,
                         1, WINATTR_Flag800, 1, WINATTR_ShowModified, 1, WINATTR_Flag100, 1, kMenuStrip, kMenuBar,
                         topbar ? WINATTR_TopBar : TAG_IGNORE, kTopBarPanel,
                         topbar ? WINATTR_SidePanel : WINATTR_BottomPanel, topbar ? kWindowBarBeside : kWindowBarBelow,
                         WINATTR_DropTarget, gd->filtermodules, WINATTR_DropTarget2, kDropKinds, WINATTR_Callback,
                         dwindow_event, WINATTR_UserPointer, window, TAG_END);
}

// The tags of a plug-in tool's enter, leave and draw calls.
uintptr_t callModuleTool(DWindow *window, const char *module, uint32_t event, void *tooldata) {
  // Entering passes the framework window and the output, and the module's result becomes the tool
  // data. Leaving and drawing pass that data back, with TAG_IGNORE in place of the output tag.
  const TagItem tags[] = {
      {kTagModuleName, reinterpret_cast<uintptr_t>(module)},
      {kTagOne, 1},
      {event == kToolEnter ? kTagWindow : kTagToolData,
       event == kToolEnter ? reinterpret_cast<uintptr_t>(window->window) : reinterpret_cast<uintptr_t>(tooldata)},
      {event == kToolEnter ? kTagOutput : TAG_IGNORE, reinterpret_cast<uintptr_t>(window->output)},
      {TAG_END, 0},
  };
  return TV_DoModuleA(gd->extensionmodules, kToolboxEvent, kModuleToolSubtype, reinterpret_cast<void *>(event), tags);
}

// The eight palettes a proof view hides, in the order they go.
void followProofMode(const DWindow *window) {
  // gd holds the mode the palettes were last set for, so they are hidden or revealed only when the
  // new current window differs from it.
  if (window->proofmode == gd->proofmode) return;
  gd->proofmode = window->proofmode;
  const uint16_t order[] = {PALETTE_COUNT,  PALETTE_EDIT,  PALETTE_STYLE, PALETTE_LAYER,
                            PALETTE_SCRIPT, PALETTE_COLOR, PALETTE_PAGE,  PALETTE_DOCUMENT};
  for (uint16_t palette : order) gd->proofmode ? VLM_HidePalette(palette) : VLM_RevealPalette(palette);
}

}  // namespace

static void readRulerThickness() {
  gd->rulerwidth = static_cast<uint16_t>(TV_GetAppAttr(vlmApp, APPATTR_Const16));
  gd->rulerheight = static_cast<uint16_t>(TV_GetAppAttr(vlmApp, APPATTR_Const17));
}

DWindow *opendwindow(Document *document) {
  if (!document) return nullptr;
  // Read at the first opening, when both are still 0; VLM_GetOnScreen reads them afresh.
  if (!gd->rulerwidth && !gd->rulerheight) readRulerThickness();
  auto *window = static_cast<DWindow *>(TV_CreateNode(vlmApp, sizeof(DWindow), TAG_END));
  if (!window) return nullptr;
  setDefaults(window, document);
  // Each step runs only if the one before it succeeded, so the single test below catches a failure
  // at any of them.
  window->functiontables = TV_CreateList(vlmApp, TAG_END);
  window->typing = window->functiontables ? TV_MHAlloc(vlmApp, 0, 0) : nullptr;
  window->window = window->typing ? createFrameworkWindow(window) : nullptr;
  // The record is not yet in the document's list here, so a failure frees its parts without
  // unlinking anything.
  if (!window->window || !openScreenOutput(window)) {
    TV_FreeWindow(window->window);
    TV_MHFree(window->typing);
    TV_FreeList(window->functiontables);
    TV_FreeNode(window);
    return nullptr;
  }
  // The document must be set before the naming below: the search for siblings, the title and
  // VLM_MakeCurrentWindow all do nothing without it.
  window->document = document;
  TV_AddNodeHead(document->windows, window);
  VLM_SetRefresh(window, document->refreshmode);
  const char *name = programText(STR_WINDOWNAME);
  SetDWindowName(window, name ? name : "");
  VLM_MakeCurrentWindow(window);
  return window;
}

DWindow *VLM_OpenDWindow(Document *document) {
  DWindow *window = opendwindow(document);
  if (!window) return nullptr;
  // The display is worked out before the framework window is told to open.
  calc_newdisplay(window, 0);
  TV_SetWindowAttr(window->window, WINATTR_Open, 1, TAG_END);
  return window;
}

int32_t VLM_MakeCurrentWindow(DWindow *window) {
  if (!window || !window->document) return 0;
  Document *document = window->document;
  // The document takes over the window's page, layer and style even if the window is already
  // current, so a repeated call brings it up to date after a change in the window. The result is 1
  // only when the current window changes.
  document->currentle = window->layoutelement;
  document->currentmasterpage = window->masterpage;
  document->currenttoppage = window->toppage;
  document->currentpage = window->currentpage;
  document->currentpagenumber = window->pagenumber;
  document->currentcontainer = window->activelayer;
  document->currentstyletag = window->styletag;
  if (CurDWindow == window) return 0;
  // The old tool is left while its window is still CurDWindow; the new one is entered only after
  // both globals point to the new window and document.
  if (CurDWindow) VLM_LeaveTool(CurDWindow);
  CurDWindow = window;
  CurDocument = document;
  VLM_EnterTool(window);
  followProofMode(window);
  return 1;
}

void VLM_ActivateCurDWindow(int16_t) {
  if (!CurDWindow) return;
  TV_ActivateWindow(CurDWindow->window);
  TV_SetWindowAttr(CurDWindow->window, WINATTR_Focus, 1, TAG_END);
}

int32_t SetDWindowName(DWindow *window, const char *name) {
  if (!window) return 0;
  copyWhole(window->name, name ? name : "", DW_NAMESIZE);
  // The name is made unique before the title is set, so the title bar shows the final name.
  makeUnique(window);
  setTitle(window);
  return 1;
}

void VLM_WindowRenamed(Document *document) {
  if (!document) return;
  // Each title begins with the document's name, so all of its windows need a new one.
  for (void *node = TV_FirstNode(document->windows); node; node = TV_NextNode(node))
    setTitle(static_cast<DWindow *>(node));
}

int32_t VLM_DWindowClose(DWindow *window) {
  if (!window) return 1;
  // A drag in progress is given up and ends before its window goes.
  AbortMouseDragOf(window);
  while (void *table = window->functiontables ? TV_RemoveNodeHead(window->functiontables) : nullptr) {
    if (auto release = reinterpret_cast<DWFuncTableRelease>(TV_GetNodeAttr(table, kFuncTableRelease))) release(table);
    TV_FreeNode(table);
  }
  TV_FreeList(window->functiontables);
  if (CurDWindow == window) {
    // What was typed goes into the text, and the tool's state goes with
    // the tool.
    VLM_FlushTextBuffer(window);
    VLM_LeaveTool(window);
    // The frame is read while the framework window still exists. Only the current window's frame
    // is remembered, and newWindowFrame uses it for the next window opened.
    const auto width = static_cast<int32_t>(TV_GetWindowAttr(window->window, WINATTR_Width));
    const auto height = static_cast<int32_t>(TV_GetWindowAttr(window->window, WINATTR_Height));
    if (window->window && width >= kRememberedFrameMinimum && height >= kRememberedFrameMinimum) {
      gd->windowx = static_cast<int16_t>(TV_GetWindowAttr(window->window, WINATTR_Left));
      gd->windowy = static_cast<int16_t>(TV_GetWindowAttr(window->window, WINATTR_Top));
      gd->windowwidth = static_cast<int16_t>(std::min(width, int32_t{INT16_MAX}));
      gd->windowheight = static_cast<int16_t>(std::min(height, int32_t{INT16_MAX}));
    }
    // No other window is made current here.
    CurDWindow = nullptr;
  }
  if (window->document) TV_RemoveNode(window);
  TV_FreeWindow(window->window);
  releaseWindowPens(window);
  TVD_CloseOutput(window->output);
  TV_MHFree(window->damage);
  TV_MHFree(window->typing);
  TV_FreeNode(window);
  return 1;
}

void VLM_EnterTool(DWindow *window) {
  if (!window) return;
  // The handler is chosen by toolmode, so a change of tool has to leave the old one before the
  // mode is altered and enter the new one after.
  if (const ToolRow *row = toolRow(window->toolmode)) {
    window->tooldata = row->enter ? row->enter(window) : nullptr;
    return;
  }
  if (const char *module = moduleTool(window->toolmode))
    window->tooldata = reinterpret_cast<void *>(callModuleTool(window, module, kToolEnter, nullptr));
}

void VLM_LeaveTool(DWindow *window) {
  if (!window) return;
  // The data is taken out of the record before the handler runs, so the window no longer refers to
  // it while the tool is being left.
  void *data = window->tooldata;
  window->tooldata = nullptr;
  if (const ToolRow *row = toolRow(window->toolmode)) {
    if (row->leave) row->leave(window, data);
    return;
  }
  if (const char *module = moduleTool(window->toolmode)) callModuleTool(window, module, kToolLeave, data);
}

void VLM_DrawTool(DWindow *window) {
  if (!window) return;
  if (const ToolRow *row = toolRow(window->toolmode)) {
    if (row->draw) row->draw(window, window->tooldata);
    return;
  }
  if (const char *module = moduleTool(window->toolmode)) callModuleTool(window, module, kToolDraw, window->tooldata);
}

void *VLM_CreateDWFuncTable(DWindow *window, const char *name, uint32_t size, DWFuncTableRelease release) {
  if (!window || !window->functiontables) return nullptr;
  // The release function is kept as the node's user data. On closing, VLM_DWindowClose unlinks
  // each table, calls its release function and only then frees the node.
  void *node = TV_CreateNode(vlmApp, size, NODEATTR_Name, name, kFuncTableRelease, release, TAG_END);
  // A new table goes to the head of the list, ahead of the older ones.
  if (node) TV_AddNodeHead(window->functiontables, node);
  return node;
}

void *VLM_FindDWFuncTable(DWindow *window, const char *name) {
  if (!window || !window->functiontables || !name) return nullptr;
  return TV_FindNodeName(window->functiontables, name, 1, nullptr);
}

void window_newsize(DWindow *window) {
  if (!window) return;
  const int32_t oldwidth = window->viewwidth, oldheight = window->viewheight;
  // If calc_newdisplay returns nonzero the whole view is damaged. Otherwise only the newly
  // uncovered strips are: growing from 400 by 300 to 500 by 350 damages 400 to 500 across the full
  // height, then 300 to 350 across the first 400, without overlap. Shrinking damages nothing.
  if (calc_newdisplay(window, 1)) {
    VLM_DamageDWindow(window);
  } else {
    if (window->viewwidth > oldwidth)
      VLM_DamageDWindowLRect(window, oldwidth, 0, window->viewwidth, window->viewheight);
    if (window->viewheight > oldheight)
      VLM_DamageDWindowLRect(window, 0, oldheight, std::min<int32_t>(oldwidth, window->viewwidth), window->viewheight);
  }
  RefreshFlags |= REFRESH_WINDOWBAR;
}

int32_t getwindowdim(DWindow *window, int32_t *width, int32_t *height, int32_t *rulers) {
  if (!window) return 0;
  // Rulers take space from the view only when they are shown at its origin and the window is not
  // in proof mode. With a view 800 wide and rulers 16 wide the width is 800 - 16 - 6 = 778;
  // without them it is 796.
  const bool edgeRulers =
      !window->proofmode && (window->flags & DWFLAG_RULERS) && window->rulerx == 0 && window->rulery == 0;
  const int32_t inset = edgeRulers ? 6 : 4;
  if (width) *width = window->viewwidth - (edgeRulers ? gd->rulerwidth : 0) - inset;
  if (height) *height = window->viewheight - (edgeRulers ? gd->rulerheight : 0) - inset;
  if (rulers) *rulers = edgeRulers ? 1 : 0;
  return 1;
}

namespace {

constexpr int32_t kViewMenu = 700, kHideMenu = 731, kRevealMenu = 732;

struct WindowItem {
  std::string label;
  uint16_t id;
};

// Labels in the order the user reads them, whatever order the documents
// and their windows were opened in.
void sortByLabel(std::vector<WindowItem> &items) {
  // The sort is stable, so windows with equal labels keep the order of their documents.
  std::stable_sort(items.begin(), items.end(), [](const WindowItem &a, const WindowItem &b) {
    return TV_stricmp(a.label.c_str(), b.label.c_str()) < 0;
  });
}

// The items of one submenu from `base` on, as many as there were, replaced
// by these.
void replaceItems(int32_t submenu, uint16_t base, const std::vector<WindowItem> &items, bool checkable) {
  // Removal stops at the first id that is not there, so the ids of a submenu must run on from its
  // base without gaps. refresh_windowmenu numbers them that way before sorting, and the sort
  // changes only their order.
  for (int32_t id = base; TV_RemoveSubItem(vlmApp, MENUBAR_MAIN, kViewMenu, submenu, id); ++id) {
  }
  for (const WindowItem &item : items)
    TV_AddSubItem(vlmApp, MENUBAR_MAIN, kViewMenu, submenu, item.label.c_str(), 0, 0, checkable ? 1 : 0, item.id);
}

}  // namespace

// Every window gets a reveal item and every shown one a hide item, numbered
// in the order of the documents and their windows; the submenus list them
// by label.
void refresh_windowmenu(void) {
  uint16_t hide = kHideItemBase, reveal = kRevealItemBase;
  std::vector<WindowItem> hideItems, revealItems;
  for (void *doc = TV_FirstNode(gd->documents); doc; doc = TV_NextNode(doc)) {
    auto *document = static_cast<Document *>(doc);
    char documentName[TV_PATHSIZE] = {};
    nativeName(document->le.name, documentName, sizeof documentName);
    for (void *node = TV_FirstNode(document->windows); node; node = TV_NextNode(node)) {
      auto *window = static_cast<DWindow *>(node);
      std::string label = documentName;
      label.append("-").append(window->name);
      // A hidden window gets 0 and uses up no hide number. With three windows and the second
      // hidden, the hide items are 54000, 0 and 54001, the reveal items 55000 to 55002.
      window->hideitem = (window->flags & DWFLAG_HIDDEN) ? 0 : hide++;
      window->revealitem = reveal++;
      if (window->hideitem) hideItems.push_back({label, window->hideitem});
      revealItems.push_back({label, window->revealitem});
    }
  }
  sortByLabel(hideItems);
  sortByLabel(revealItems);
  TV_BeginMenuUpdate(vlmApp, MENUBAR_MAIN);
  replaceItems(kHideMenu, kHideItemBase, hideItems, false);
  replaceItems(kRevealMenu, kRevealItemBase, revealItems, true);
  // The items were just added afresh, so the current window's mark has to be set again.
  if (CurDWindow && CurDWindow->revealitem)
    TV_CheckSubItem(vlmApp, MENUBAR_MAIN, kViewMenu, kRevealMenu, CurDWindow->revealitem, 1);
  TV_EndMenuUpdate(vlmApp, MENUBAR_MAIN);
}

void VLM_GetOffScreen(void) {
  for (void *doc = TV_FirstNode(gd->documents); doc; doc = TV_NextNode(doc))
    for (void *node = TV_FirstNode(static_cast<Document *>(doc)->windows); node; node = TV_NextNode(node)) {
      auto *window = static_cast<DWindow *>(node);
      // Pens are cleared while the output is still open. The null pointer afterwards tells
      // VLM_GetOnScreen which outputs to reopen.
      if (window->output) TVD_ClearPens(window->output);
      TVD_CloseOutput(window->output);
      window->output = nullptr;
      releaseWindowPens(window);
    }
  palettesOffScreen();
  getoffscreen_toolbar();
}

void VLM_GetOnScreen(void) {
  // Thickness is read again before any window is damaged for drawing, since getwindowdim subtracts
  // it from the view.
  readRulerThickness();
  palettesOnScreen();
  getonscreen_toolbar();
  for (void *doc = TV_FirstNode(gd->documents); doc; doc = TV_NextNode(doc))
    for (void *node = TV_FirstNode(static_cast<Document *>(doc)->windows); node; node = TV_NextNode(node)) {
      auto *window = static_cast<DWindow *>(node);
      if (!window->output) openScreenOutput(window);
      // Whatever was damaged while the outputs were closed is drawn now.
      if (window->damagecount || (window->flags & DWFLAG_DAMAGED)) VLM_DamageDWindow(window);
    }
}
