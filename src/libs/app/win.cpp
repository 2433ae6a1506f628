// Windows: the WindowHandle around a host window, its attributes, opening and
// closing with sheets, focus, the modal stack and the wait state, damage, and
// the delivery of window messages to the window callback. Also the drawing
// state of a drawing area: the drawing brackets and the clip area with its
// stack. Placement and the layout of the decorations are in winplace.cpp,
// the view classes in screenM.cpp, the drawing primitives, pens and draw
// modes in gfx.cpp.
#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

#include "TalvenorApp.h"
#include "app_internal.h"
#include "event_internal.h"
#include "tagargs.h"
#include "win_internal.h"

namespace win = talvenor::app::win;
namespace controls = talvenor::app::controls;
namespace event = talvenor::app::event;

namespace host = talvenor::host;
using talvenor::app::clamp32;
using talvenor::app::tagData;
using win::HostWindow;
using win::WhileBusy;

namespace {

// A bit of the state beside the public ones: the window was given a left
// or top while closed, and opens there rather than centred.
constexpr uint32_t kStatePlaced = 0x800u;

// ---------------------------------------------------------------------------
// What the event loop provides.

void dropPostedMessages(WindowHandle *window) { clearpostedwinmsg(window); }

void endWindowLoop(WindowHandle *window) { event::endModalLoop(window); }

void endApplicationLoop(apphandle app) { event::endLoopsOnQuit(app); }

// ---------------------------------------------------------------------------
// Small helpers.

constexpr int32_t kDefaultSize = 100;
constexpr int32_t kDefaultMinimum = 60;
constexpr int32_t kTitleBarHeight = 22;
constexpr host::Bounds kFirstFrame{100, 100, 199, 199};

apphandle rootOf(apphandle app) {
  while (app && app->parent) app = app->parent;
  return app;
}

bool isDocument(const WindowHandle *window) { return window->kind == WINKIND_DOCUMENT; }

bool hasFlag(const WindowHandle *window, uint32_t flag) { return (window->flags & flag) != 0; }

// Answers whether the flag changed.
bool setFlag(WindowHandle *window, uint32_t flag, bool on) {
  const uint32_t flags = on ? window->flags | flag : window->flags & ~flag;
  if (flags == window->flags) return false;
  window->flags = flags;
  return true;
}

bool setNumber(int32_t &field, int32_t value) {
  if (field == value) return false;
  field = value;
  return true;
}

// A signed number as the pointer-wide attribute word.
uintptr_t word(int32_t value) { return static_cast<uintptr_t>(static_cast<intptr_t>(value)); }

template <class T>
uintptr_t word(T *pointer) {
  return reinterpret_cast<uintptr_t>(pointer);
}

// Debug lines print a window or control by the low 32 bits of its address.
uint32_t shortAddress(const void *pointer) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer)); }

// The title is cut after its last whole UTF-8 character that fits. Answers
// whether the kept text changed.
bool setTitle(WindowHandle *window, const char *text) {
  std::string_view title(text ? text : "", text ? strnlen(text, WIN_TITLEMAX + 1) : 0);
  if (title.size() > WIN_TITLEMAX) {
    size_t length = WIN_TITLEMAX;
    while (length > 0 && (static_cast<unsigned char>(title[length]) & 0xC0) == 0x80) --length;
    title = title.substr(0, length);
  }
  if (title == window->title) return false;
  std::ranges::copy(title, window->title);
  window->title[title.size()] = 0;
  return true;
}

// What the host window offers: close and size boxes by kind and flags; a
// shaded window gives up the size box it was asked for.
uint32_t hostFlags(const WindowHandle *window) {
  uint32_t flags = 0;
  if (isDocument(window) || (window->kind != WINKIND_REQUESTER && hasFlag(window, WINFLAG_CLOSEBOX)))
    flags |= host::kWindowCloseBox;
  const bool sizeBox = hasFlag(window, WINFLAG_SIZEBOX);
  if ((isDocument(window) || sizeBox) && !(sizeBox && hasFlag(window, WINFLAG_SHADED))) flags |= host::kWindowSizeBox;
  return flags;
}

void focusDrawingArea(WindowHandle *window) {
  if (!window->draw.view) return;
  host::FocusView(static_cast<host::View *>(window->draw.view));
  window->draw.hasfocus = 1;
}

// ---------------------------------------------------------------------------
// Delivery.

void fillMessage(WindowHandle *window, uint16_t type, uint16_t id, uintptr_t data, uint16_t value) {
  WinMsg &message = window->message;
  message.window = window;
  message.data = data;
  message.type = type;
  message.value = value;
  message.id = id;
  message.x = window->mousex;
  message.y = window->mousey;
  message.qualifiers = window->app ? static_cast<uint16_t>(window->app->qualifiers) : 0;
  message.userdata = window->userdata;
}

int32_t callCallback(WindowHandle *window, uint16_t type, uint16_t id) {
  if (!window->callback) {
    // A push button of a window without a callback ends its modal loop.
    if (type != WINMSG_CONTROL || !controls::IsPushButton(window, id)) return 0;
    if (window->inmodalloop) endWindowLoop(window);
    return 1;
  }
  const int32_t result = window->callback(&window->message);
  const bool quit = window->app && (window->app->flags & APPFLAG_QUIT);
  if (result != 1 && result != -1 && !quit) return result;
  if (window->inmodalloop) endWindowLoop(window);
  if (quit) endApplicationLoop(window->app);
  return 1;
}

// ---------------------------------------------------------------------------
// Creation.

struct FlagTag {
  uint32_t tag;
  uint32_t flag;
};

// The creation tags that set or clear a flag.
constexpr FlagTag kCreationFlags[] = {
    {WINATTR_HScroll, WINFLAG_HSCROLL},           {WINATTR_VScroll, WINFLAG_VSCROLL},
    {WINATTR_CloseBox, WINFLAG_CLOSEBOX},         {WINATTR_SizeBox, WINFLAG_SIZEBOX},
    {WINATTR_ShowModified, WINFLAG_SHOWMODIFIED}, {WINATTR_Center, WINFLAG_CENTER},
    {WINATTR_Flag800, WINFLAG_FLAG800},           {WINATTR_Flag1000, WINFLAG_FLAG1000},
    {WINATTR_SideTitle, WINFLAG_SIDETITLE},
};

// The flags read back one by one.
constexpr FlagTag kFlagAttributes[] = {
    {WINATTR_HScroll, WINFLAG_HSCROLL},
    {WINATTR_VScroll, WINFLAG_VSCROLL},
    {WINATTR_CloseBox, WINFLAG_CLOSEBOX},
    {WINATTR_SizeBox, WINFLAG_SIZEBOX},
    {WINATTR_ShowModified, WINFLAG_SHOWMODIFIED},
    {WINATTR_Center, WINFLAG_CENTER},
    {WINATTR_Modified, WINFLAG_MODIFIED},
    {WINATTR_Flag100, WINFLAG_FLAG100},
    {WINATTR_Dragging, WINFLAG_DRAGGING},
    {WINATTR_Flag800, WINFLAG_FLAG800},
    {WINATTR_Flag1000, WINFLAG_FLAG1000},
    {WINATTR_SideTitle, WINFLAG_SIDETITLE},
    {WINATTR_Shaded, WINFLAG_SHADED},
};

// Known tags that setting passes over: those read at creation only, and
// those only read.
constexpr uint32_t kNotSettable[] = {
    WINATTR_HScroll, WINATTR_VScroll,    WINATTR_CloseBox,     WINATTR_SizeBox,     WINATTR_ShowModified, WINATTR_Flags,
    WINATTR_Flag800, WINATTR_Flag1000,   WINATTR_SideTitle,    WINATTR_BottomPanel, WINATTR_SidePanel,    WINATTR_DPIX,
    WINATTR_DPIY,    WINATTR_ClipBounds, WINATTR_SystemWindow, WINATTR_App,         WINATTR_DrawHandle,
};

WindowHandle *newRecord(apphandle app, void *resources, uint16_t kind) {
  auto *window = static_cast<WindowHandle *>(TV_CreateNodeA(app, sizeof(WindowHandle), nullptr));
  if (!window) return nullptr;
  TV_AddNodeTail(app->windows, window);
  window->app = app;
  window->resources = resources;
  window->references = 1;
  window->pointer = POINTER_ARROW;
  window->width = window->height = kDefaultSize;
  window->minwidth = window->minheight = kDefaultMinimum;
  window->maxwidth = window->maxheight = -1;
  window->state = WINSTATE_CLOSED;
  window->kind = kind;
  window->spacingtable = kind == WINKIND_REQUESTER ? 0 : 1;
  init_drawhandle(&window->draw, app, window, nullptr);
  return window;
}

void readCreationTags(WindowHandle *window, const TagItem *tags) {
  const TagItem *cursor = tags;
  while (const TagItem *item = OS_NextTagItem(&cursor)) {
    auto flag = std::ranges::find(kCreationFlags, item->ti_Tag, &FlagTag::tag);
    if (flag != std::end(kCreationFlags)) {
      setFlag(window, flag->flag, item->ti_Data != 0);
      continue;
    }
    switch (item->ti_Tag) {
      case WINATTR_Flags: window->flags = static_cast<uint32_t>(item->ti_Data); break;
      case WINATTR_ControlTree: window->maintree = reinterpret_cast<void *>(item->ti_Data); break;
      case WINATTR_RequesterId: window->requesterid = static_cast<uint16_t>(item->ti_Data); break;
      case WINATTR_SheetParent: window->sheetparent = reinterpret_cast<WindowHandle *>(item->ti_Data); break;
      default: break;
    }
  }
}

// A panel of a document window from its requester id; a panel that cannot be
// built is left out.
void buildPanel(WindowHandle *window, const TagItem *tags, uint32_t tag, uint16_t &id, void *&tree) {
  const uintptr_t requester = tagData(tags, tag);
  if (!requester) return;
  tree = controls::BuildPanel(window, static_cast<uint16_t>(requester));
  if (tree) id = static_cast<uint16_t>(requester);
}

host::View *makeScrollBar(WindowHandle *window, bool vertical) {
  host::View *bar = host::CreateScrollBar(HostWindow(window), vertical, {}, window);
  host::SetScrollBar(bar, 100, 10, 0);
  return bar;
}

// The drawing area is made in the parking window, like every host view of the
// toolkit, and moved into its window; without a parking window it is made in
// place. Without it the window has no drawing area.
void makeDrawingArea(WindowHandle *window) {
  const auto *classes = static_cast<const ViewClasses *>(window->app->viewclasses);
  void *home = classes && classes->parkingwindow ? classes->parkingwindow : window->hostwindow;
  void *view = nullptr;
  if (CreateDrawingWidget(window->app, home, nullptr, &view) != VIEWSTATUS_OK) return;
  host::MoveView(static_cast<host::View *>(view), HostWindow(window));
  DrawHandle *draw = &window->draw;
  setdrawingviewdata(view, VIEWDATA_DRAWHANDLE, sizeof draw, &draw);
}

void centreOnMainScreen(WindowHandle *window) {
  const host::Bounds frame = host::WindowFrame(HostWindow(window));
  const int32_t width = frame.right - frame.left + 1;
  const int32_t height = frame.bottom - frame.top + 1;
  const int32_t left = (static_cast<int32_t>(window->app->screenwidth) - width) / 2;
  const int32_t top = (static_cast<int32_t>(window->app->screenheight) - height) / 2;
  host::SetWindowFrame(HostWindow(window), {left, top, left + width - 1, top + height - 1});
  win::TakeHostFrame(window);
}

void finishDocumentWindow(WindowHandle *window) {
  for (void *tree : {window->topbartree, window->bottompaneltree, window->sidepaneltree})
    if (tree) controls::AttachTree(window, tree);
  if (hasFlag(window, WINFLAG_HSCROLL)) window->hscroll = makeScrollBar(window, false);
  if (hasFlag(window, WINFLAG_VSCROLL)) window->vscroll = makeScrollBar(window, true);
  install_toolbar(window);
  makeDrawingArea(window);
  reposition_window_decorations(window);
}

bool makeHostWindow(WindowHandle *window) {
  host::WindowSpec spec;
  spec.kind = static_cast<host::WindowKind>(window->kind);
  spec.flags = hostFlags(window);
  spec.frame = kFirstFrame;
  spec.data = window;
  window->hostwindow = window->rootview = host::CreateWindow(spec);
  if (!window->hostwindow) return false;
  if (isDocument(window)) {
    finishDocumentWindow(window);
  } else {
    if (window->maintree) controls::AttachTree(window, window->maintree);
    centreOnMainScreen(window);
  }
  window->draw.width = static_cast<int16_t>(std::clamp(window->width, 0, INT16_MAX));
  window->draw.height = static_cast<int16_t>(std::clamp(window->height - kTitleBarHeight, 0, INT16_MAX));
  // The content of the other kinds is what the host made: inner sizes asked
  // for before any bounds are applied count from it.
  if (!isDocument(window)) reposition_window_decorations(window);
  return true;
}

// ---------------------------------------------------------------------------
// Sheets.

WindowHandle *bottomOfStack(WindowHandle *window) {
  while (window->sheetbelow) window = window->sheetbelow;
  return window;
}

WindowHandle *topOfStack(WindowHandle *window) {
  while (window->sheetabove) window = window->sheetabove;
  return window;
}

void showAsSheet(WindowHandle *sheet, WindowHandle *root) {
  host::SetWindowParent(HostWindow(sheet), HostWindow(root));
  host::ShowWindow(HostWindow(sheet), true);
}

// Only the top sheet of a stack shows, attached to the stack's root window.
void openAsSheet(WindowHandle *window, WindowHandle *parent) {
  WindowHandle *root = bottomOfStack(parent);
  WindowHandle *top = topOfStack(parent);
  if (root != top) host::ShowWindow(HostWindow(top), false);
  showAsSheet(window, root);
  top->sheetabove = window;
  window->sheetbelow = top;
  window->sheetabove = nullptr;
}

// A requester opens as a sheet of its sheet parent, unless it stands in a
// stack already: as an open sheet, or as the window other sheets stand on
// (the stack would close into a ring).
WindowHandle *sheetParentOf(const WindowHandle *window) {
  if (window->kind != WINKIND_REQUESTER || window->sheetbelow || window->sheetabove || window->sheetparent == window)
    return nullptr;
  return window->sheetparent && window->sheetparent->hostwindow ? window->sheetparent : nullptr;
}

void closeSheet(WindowHandle *window) {
  WindowHandle *below = window->sheetbelow;
  if (WindowHandle *above = window->sheetabove) {  // hidden under the sheet above: taken out of the stack
    below->sheetabove = above;
    above->sheetbelow = below;
  } else {
    host::ShowWindow(HostWindow(window), false);
    if (below->sheetbelow) showAsSheet(below, bottomOfStack(below));
    below->sheetabove = nullptr;
  }
  host::SetWindowParent(HostWindow(window), nullptr);
  window->sheetbelow = window->sheetabove = nullptr;
}

// ---------------------------------------------------------------------------
// Opening and closing.

// The centre of requesters: the two numbers of REQUESTERCENTER, else the
// middle of the main screen.
void requesterCentre(apphandle app, int32_t &x, int32_t &y) {
  int32_t count = 0;
  char **words = nullptr;
  if (TV_GetAppArgCV(app, "REQUESTERCENTER", &count, &words) && count >= 3 && words[1] && words[2]) {
    x = OS_AtoI(words[1]);
    y = OS_AtoI(words[2]);
    return;
  }
  x = static_cast<int32_t>(app->screenwidth / 2);
  y = static_cast<int32_t>(app->screenheight / 2);
}

// The corner that centres a window of this size; halves are rounded down,
// also for negative sizes.
void centredCorner(WindowHandle *window, int32_t width, int32_t height, int32_t &left, int32_t &top) {
  convert_app_ltwh_to_sys_ltwh(window, nullptr, nullptr, &width, &height);
  int32_t x = 0, y = 0;
  requesterCentre(window->app, x, y);
  auto corner = [](int32_t middle, int32_t size) { return clamp32(int64_t{middle} - (size >> 1)); };
  left = corner(x, width);
  top = corner(y, height);
}

void centre(WindowHandle *window) {
  int32_t left = 0, top = 0;
  centredCorner(window, window->width, window->height, left, top);
  TV_SetWindowAttr(window, WINATTR_Left, left, WINATTR_Top, top, TAG_END);
  // Centring is no place of the caller's.
  window->state &= ~kStatePlaced;
}

// The host draws a shown window's drawing area after the opening is over;
// that first draw then sends WINMSG_OPEN with what it drew.
bool drawsAfterOpening(const WindowHandle *window) {
  auto *view = static_cast<host::View *>(window->draw.view);
  const host::Rect frame = host::ViewFrame(view);
  if (!view || frame.width <= 0 || frame.height <= 0) return false;
  host::InvalidateView(view, {0, 0, frame.width - 1, frame.height - 1});
  return true;
}

void rememberPosition(WindowHandle *window) {
  List *positions = window->app->windowpositions;
  if (!positions || !window->requesterdesc) return;
  auto *entry = static_cast<WindowPosition *>(TV_FirstNode(positions));
  while (entry && entry->requester != window->requesterdesc) entry = static_cast<WindowPosition *>(TV_NextNode(entry));
  if (!entry) {
    entry = static_cast<WindowPosition *>(TV_CreateNodeA(window->app, sizeof(WindowPosition), nullptr));
    if (!entry) return;
    entry->requester = window->requesterdesc;
    TV_AddNodeTail(positions, entry);
  }
  entry->left = window->left;
  entry->top = window->top;
  entry->width = window->width;
  entry->height = window->height;
}

// ---------------------------------------------------------------------------
// Attributes.

struct ScrollRange {
  int32_t value, total, visible;
  bool operator==(const ScrollRange &) const = default;
};

struct ScrollFields {
  int32_t WindowHandle::*value;
  int32_t WindowHandle::*total;
  int32_t WindowHandle::*visible;
  void *WindowHandle::*bar;
};
constexpr ScrollFields kHorizontal{&WindowHandle::hvalue, &WindowHandle::htotal, &WindowHandle::hvisible,
                                   &WindowHandle::hscroll};
constexpr ScrollFields kVertical{&WindowHandle::vvalue, &WindowHandle::vtotal, &WindowHandle::vvisible,
                                 &WindowHandle::vscroll};

ScrollRange rangeOf(const WindowHandle *window, const ScrollFields &fields) {
  return {window->*fields.value, window->*fields.total, window->*fields.visible};
}

// What a tag list changes that takes effect after all its tags.
struct Changes {
  bool close = false, open = false;
  bool title = false, limits = false, topBar = false;
  bool placed = false;  // a left or top was given
  win::BoundsRequest bounds;
  ScrollRange horizontal, vertical;
};

// The host bar's maximum is the part of the document that is not visible.
void applyScroll(WindowHandle *window, const ScrollFields &fields, const ScrollRange &wanted) {
  if (rangeOf(window, fields) == wanted) return;
  if (auto *bar = static_cast<host::View *>(window->*fields.bar)) {
    const int64_t maximum = std::clamp<int64_t>(int64_t{wanted.total} - wanted.visible, 0, INT32_MAX);
    WhileBusy(window, [&] { host::SetScrollBar(bar, static_cast<int32_t>(maximum), wanted.visible, wanted.value); });
  }
  window->*fields.value = wanted.value;
  window->*fields.total = wanted.total;
  window->*fields.visible = wanted.visible;
}

void setPointer(WindowHandle *window, uint16_t pointer) {
  window->pointer = pointer;
  apphandle app = window->app;
  if (app->activewindow == window && (window->waitcount == 0 || window->kind == WINKIND_PALETTE))
    TV_SetAppPointer(app, pointer);
}

// Shading rolls the window up to its title bar and back; the stored size is
// what it unrolls to.
void setShaded(WindowHandle *window, bool on) {
  if (on == hasFlag(window, WINFLAG_SHADED)) return;
  host::Window *shown = HostWindow(window);
  setFlag(window, WINFLAG_SHADED, on);
  host::SetWindowFlags(shown, hostFlags(window));
  host::Bounds frame = host::WindowFrame(shown);
  if (on) {
    const host::Insets insets = host::WindowInsets(shown);
    frame.bottom = frame.top + insets.top + insets.bottom - 1;
  } else {
    frame = {window->left, window->top, window->left + window->width - 1, window->top + window->height - 1};
  }
  WhileBusy(window, [&] {
    host::SetWindowFrame(shown, frame);
    reposition_window_decorations(window);
  });
}

void setFocus(WindowHandle *window, uintptr_t value) {
  apphandle app = window->app;
  TV_dprintf(app, "WINATTR_Focus %d\n", static_cast<int32_t>(value));
  if (!value) return;
  apphandle root = rootOf(app);
  if (!TV_IsListEmpty(root->modallist)) {
    TV_dprintf(app, "WINATTR_Focus in modal!\n");
    if (isDocument(window)) app->documentwindow = window;
    return;
  }
  if (isDocument(window)) {
    focusDrawingArea(window);
    host::ActivateWindow(HostWindow(window));
    TV_dprintf(app, "WINATTR_Focus to DOCUMENT wh:%X\n", shortAddress(window));
  } else {
    host::ActivateWindow(HostWindow(window));
    TV_dprintf(app, "WINATTR_Focus to PALETTE wh:%X\n", shortAddress(window));
  }
  win::MakeActiveAndFocus(window);
}

void setFocusControl(WindowHandle *window, uintptr_t value) {
  apphandle app = window->app;
  TV_dprintf(app, "Setting FocusControlID id:%d\n", static_cast<int32_t>(value));
  void *control = controls::FindControl(window, static_cast<uint16_t>(value));
  if (!control) return;
  TV_dprintf(app, "Setting FocusControlID got ch:%X\n", shortAddress(control));
  host::ActivateWindow(HostWindow(window));
  controls::FocusControl(window, control);
  TV_dprintf(app, "called SetKeyboardFocus\n");
}

void replaceTopBar(WindowHandle *window, uint16_t id) {
  controls::DestroyTree(window->topbartree);
  window->topbartree = nullptr;
  window->topbarid = 0;
  if (void *tree = controls::BuildPanel(window, id)) {
    window->topbartree = tree;
    window->topbarid = id;
    controls::AttachTree(window, tree);
  }
}

void setHelpRef(WindowHandle *window, const char *text) {
  TV_FreeString(window->helpref);
  window->helpref = text ? TV_DuplicateString(window->app, text) : nullptr;
}

// A limit given as an outer size is kept as a content size.
bool setOuterLimit(WindowHandle *window, int32_t &field, int32_t value, bool vertical) {
  const host::Insets insets = host::WindowInsets(HostWindow(window));
  const int32_t extra = vertical ? insets.top + insets.bottom : insets.left + insets.right;
  return setNumber(field, value > 0 ? value - extra : value);
}

// Tags that change a number field; answers whether the tag was one.
bool setLimitTag(WindowHandle *window, uint32_t tag, int32_t value, Changes &changes) {
  switch (tag) {
    case WINATTR_MinWidth: changes.limits |= setOuterLimit(window, window->minwidth, value, false); return true;
    case WINATTR_MinHeight: changes.limits |= setOuterLimit(window, window->minheight, value, true); return true;
    case WINATTR_MaxWidth: changes.limits |= setOuterLimit(window, window->maxwidth, value, false); return true;
    case WINATTR_MaxHeight: changes.limits |= setOuterLimit(window, window->maxheight, value, true); return true;
    case WINATTR_InnerMinWidth: changes.limits |= setNumber(window->minwidth, value); return true;
    case WINATTR_InnerMinHeight: changes.limits |= setNumber(window->minheight, value); return true;
    case WINATTR_InnerMaxWidth: changes.limits |= setNumber(window->maxwidth, value); return true;
    case WINATTR_InnerMaxHeight: changes.limits |= setNumber(window->maxheight, value); return true;
    default: return false;
  }
}

// The outer size that gives the drawing area `inner` pixels.
int32_t outerFor(const WindowHandle *window, int32_t inner, bool vertical) {
  const host::Bounds frame = host::WindowFrame(HostWindow(window));
  const int64_t outer = vertical ? int64_t{inner} + (frame.bottom - frame.top + 1) - window->draw.height
                                 : int64_t{inner} + (frame.right - frame.left + 1) - window->draw.width;
  return clamp32(outer);
}

// The bounds and the scroll ranges, which act after all tags.
bool setPlacementTag(WindowHandle *window, uint32_t tag, int32_t value, Changes &changes) {
  switch (tag) {
    case WINATTR_Left:
    case WINATTR_Top:
    case WINATTR_Width:
    case WINATTR_Height: win::RequestBound(*window, changes.bounds, tag, value); return true;
    case WINATTR_InnerWidth:
      win::RequestBound(*window, changes.bounds, WINATTR_Width, outerFor(window, value, false));
      return true;
    case WINATTR_InnerHeight:
      win::RequestBound(*window, changes.bounds, WINATTR_Height, outerFor(window, value, true));
      return true;
    case WINATTR_HScrollValue: changes.horizontal.value = value; return true;
    case WINATTR_HScrollTotal: changes.horizontal.total = value; return true;
    case WINATTR_HScrollVisible: changes.horizontal.visible = value; return true;
    case WINATTR_VScrollValue: changes.vertical.value = value; return true;
    case WINATTR_VScrollTotal: changes.vertical.total = value; return true;
    case WINATTR_VScrollVisible: changes.vertical.visible = value; return true;
    default: return false;
  }
}

void setModified(WindowHandle *window, bool on) {
  if (setFlag(window, WINFLAG_MODIFIED, on) && hasFlag(window, WINFLAG_SHOWMODIFIED))
    host::SetWindowModified(HostWindow(window), on);
}

// Everything else: answers whether the tag is a window attribute.
bool setOtherTag(WindowHandle *window, uint32_t tag, uintptr_t data, Changes &changes) {
  switch (tag) {
    case WINATTR_Title: changes.title |= setTitle(window, reinterpret_cast<const char *>(data)); return true;
    case WINATTR_Callback: window->callback = reinterpret_cast<TV_WinFunc>(data); return true;
    case WINATTR_Center: setFlag(window, WINFLAG_CENTER, data != 0); return true;
    case WINATTR_Modified: setModified(window, data != 0); return true;
    case WINATTR_Flag100: setFlag(window, WINFLAG_FLAG100, data != 0); return true;
    case WINATTR_Dragging: setFlag(window, WINFLAG_DRAGGING, data != 0); return true;
    case WINATTR_UserPointer: window->userpointer = data; return true;
    case WINATTR_UserData: window->userdata = data; return true;
    case WINATTR_Shaded: setShaded(window, data != 0); return true;
    case WINATTR_Pointer: setPointer(window, static_cast<uint16_t>(data)); return true;
    case WINATTR_Focus: setFocus(window, data); return true;
    case WINATTR_FocusControl: setFocusControl(window, data); return true;
    case WINATTR_DragSource: window->dragsource[0] = static_cast<uint32_t>(data); return true;
    case WINATTR_DragSource2: window->dragsource[1] = static_cast<uint32_t>(data); return true;
    case WINATTR_DropTarget: window->droptarget[0] = static_cast<uint32_t>(data); return true;
    case WINATTR_DropTarget2: window->droptarget[1] = static_cast<uint32_t>(data); return true;
    case WINATTR_ControlTree: addreqctrl(window, reinterpret_cast<CtrlHandle *>(data)); return true;
    case WINATTR_HelpRef: setHelpRef(window, reinterpret_cast<const char *>(data)); return true;
    case WINATTR_RequesterId: window->requesterid = static_cast<uint16_t>(data); return true;
    case WINATTR_SheetParent: window->sheetparent = reinterpret_cast<WindowHandle *>(data); return true;
    case WINATTR_TopBar:
      if (static_cast<uint16_t>(data) == window->topbarid) return true;
      replaceTopBar(window, static_cast<uint16_t>(data));
      changes.topBar = true;
      return true;
    case WINATTR_Open:
      // A later 0 cancels an earlier 1; 0 then 1 closes and opens again.
      changes.open = data != 0;
      changes.close |= data == 0;
      return true;
    default: return std::ranges::find(kNotSettable, tag) != std::end(kNotSettable);
  }
}

void setTag(WindowHandle *window, const TagItem &item, Changes &changes) {
  const auto value = static_cast<int32_t>(item.ti_Data);
  if (item.ti_Tag == WINATTR_Left || item.ti_Tag == WINATTR_Top) changes.placed = true;
  if (setLimitTag(window, item.ti_Tag, value, changes) || setPlacementTag(window, item.ti_Tag, value, changes) ||
      setOtherTag(window, item.ti_Tag, item.ti_Data, changes))
    return;
  TV_dprintf(window->app, "TV_SetWindowAttrA: unknown attribute 0x%X refused\n", item.ti_Tag);
}

// What acts after all tags, in this order.
void finishChanges(WindowHandle *window, Changes &changes) {
  if (changes.close) close_window(window);
  if (changes.limits) {
    host::SetWindowLimits(HostWindow(window), {window->minwidth, window->minheight},
                          {window->maxwidth, window->maxheight});
  }
  if (changes.title) host::SetWindowTitle(HostWindow(window), window->title);
  // A window given a place before it opens opens there (a palette at the
  // place its line keeps, a requester where it was last); only one with
  // none is centred. A centred window not shown yet will open centred: the
  // size it gets meanwhile is centred too, and so not cut by the screen's
  // edge at the place where it happens to wait.
  const bool shown = host::IsWindowVisible(HostWindow(window));
  if (changes.placed && !shown) window->state |= kStatePlaced;
  if (changes.bounds.changed && hasFlag(window, WINFLAG_CENTER) && !shown && !(window->state & kStatePlaced))
    centredCorner(window, changes.bounds.width, changes.bounds.height, changes.bounds.left, changes.bounds.top);
  if (changes.bounds.changed) win::ApplyBounds(window, changes.bounds);
  applyScroll(window, kHorizontal, changes.horizontal);
  applyScroll(window, kVertical, changes.vertical);
  if (changes.topBar) {
    reposition_window_decorations(window);
    if (!(window->state & (WINSTATE_BUSY | WINSTATE_CLOSED))) sendwinmsg(window, WINMSG_SIZE, 0, 0, 0);
  }
  if (changes.open) open_window(window);
}

// Bounds relative to the drawing-area origin of what the context's clip
// leaves visible; the whole area outside drawing.
void computeClipBounds(WindowHandle *window) {
  const DrawHandle &draw = window->draw;
  auto *cr = static_cast<cairo_t *>(draw.context);
  int32_t left = 0, top = 0, right = draw.width, bottom = draw.height;
  if (cr) {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    // Fractions are cut toward zero.
    auto whole = [](double v) { return static_cast<int32_t>(std::clamp(v, -1e9, 1e9)); };
    left = whole(x1) - draw.originx;
    top = whole(y1) - draw.originy;
    right = left + whole(x2 - x1) - 1;
    bottom = top + whole(y2 - y1) - 1;
  }
  auto clamp16 = [](int32_t v) { return static_cast<int16_t>(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX)); };
  window->clipbounds = {clamp16(left), clamp16(top), clamp16(right), clamp16(bottom)};
}

uintptr_t clipBoundsAttr(WindowHandle *window) {
  if (!window->draw.drawing || !window->draw.context) return 0;
  computeClipBounds(window);
  return word(&window->clipbounds);
}

std::optional<uintptr_t> numberAttr(const WindowHandle *window, uint32_t tag) {
  switch (tag) {
    case WINATTR_MinWidth: return word(window->minwidth);
    case WINATTR_MinHeight: return word(window->minheight);
    case WINATTR_MaxWidth: return word(window->maxwidth);
    case WINATTR_MaxHeight: return word(window->maxheight);
    case WINATTR_HScrollValue: return word(window->hvalue);
    case WINATTR_VScrollValue: return word(window->vvalue);
    case WINATTR_HScrollTotal: return word(window->htotal);
    case WINATTR_VScrollTotal: return word(window->vtotal);
    case WINATTR_HScrollVisible: return word(window->hvisible);
    case WINATTR_VScrollVisible: return word(window->vvisible);
    case WINATTR_Left: return word(window->left);
    case WINATTR_Top: return word(window->top);
    case WINATTR_Width: return word(window->width);
    case WINATTR_Height: return word(window->height);
    case WINATTR_InnerWidth: return word(window->draw.width);
    case WINATTR_InnerHeight: return word(window->draw.height);
    case WINATTR_UserPointer: return window->userpointer;
    case WINATTR_UserData: return window->userdata;
    case WINATTR_Pointer: return window->pointer;
    case WINATTR_Flags: return window->flags;
    case WINATTR_RequesterId: return window->requesterid;
    default: return std::nullopt;
  }
}

// ---------------------------------------------------------------------------
// Release.

void removeModalRecords(WindowHandle *window) {
  apphandle root = rootOf(window->app);
  auto *record = static_cast<ModalRecord *>(TV_FirstNode(root->modallist));
  while (record) {
    auto *next = static_cast<ModalRecord *>(TV_NextNode(record));
    if (record->window == window) endmodal(root, record);
    record = next;
  }
}

// No other window or record may keep pointing at a released window. A sheet
// leaves its stack as it does when closed; sheets on a released window stand
// free.
void forgetWindow(WindowHandle *window) {
  if (window->sheetbelow) closeSheet(window);
  if (window->sheetabove) window->sheetabove->sheetbelow = nullptr;
  for (auto *other = static_cast<WindowHandle *>(TV_FirstNode(window->app->windows)); other;
       other = static_cast<WindowHandle *>(TV_NextNode(other)))
    if (other->sheetparent == window) other->sheetparent = nullptr;
  removeModalRecords(window);
  apphandle app = window->app;
  if (app->documentwindow == window) app->documentwindow = nullptr;
  if (app->activewindow == window) app->activewindow = app->documentwindow;
  if (app->focuswindow == window) app->focuswindow = nullptr;
}

// The window's trees go before its host window, their views with them; a
// tree it lent stays with the pane that holds it.
void releaseWindow(WindowHandle *window) {
  // A modal level of the window ends with it: nothing could end it later.
  if (window->inmodalloop) endWindowLoop(window);
  forgetWindow(window);
  controls::ForgetLender(window);
  for (void **tree : {&window->maintree, &window->topbartree, &window->bottompaneltree, &window->sidepaneltree})
    controls::DestroyTree(std::exchange(*tree, nullptr));
  free_drawhandle(&window->draw);
  DisposeWidget(window->draw.view);
  window->draw.view = nullptr;
  host::DestroyWindow(HostWindow(window));
  dropPostedMessages(window);
  TV_FreeString(window->helpref);
  TV_RemoveNode(window);
  TV_FreeNode(window);
}

bool inList(List *list, const void *node) {
  for (void *entry = TV_FirstNode(list); entry; entry = TV_NextNode(entry))
    if (entry == node) return true;
  return false;
}

// ---------------------------------------------------------------------------
// Drawing state.

cairo_t *contextOf(const DrawHandle *draw) { return static_cast<cairo_t *>(draw->context); }
cairo_region_t *regionOf(void *area) { return static_cast<cairo_region_t *>(area); }

void clipContext(DrawHandle *draw) {
  cairo_region_t *area = regionOf(draw->cliparea);
  if (!area) return;
  cairo_t *cr = contextOf(draw);
  cairo_new_path(cr);
  for (int i = 0; i < cairo_region_num_rectangles(area); ++i) {
    cairo_rectangle_int_t r;
    cairo_region_get_rectangle(area, i, &r);
    cairo_rectangle(cr, r.x, r.y, r.width, r.height);
  }
  cairo_clip(cr);
}

// One entry per open bracket: a copy of the clip area, or none.
void pushClip(DrawHandle *draw) {
  if (!draw->clipstack) draw->clipstack = TV_CreateStack(draw->app, sizeof(void *));
  void *saved = draw->cliparea ? cairo_region_copy(regionOf(draw->cliparea)) : nullptr;
  if (!TV_PushStack(draw->clipstack, &saved)) cairo_region_destroy(regionOf(saved));
  clipContext(draw);
}

void replaceClip(DrawHandle *draw, cairo_region_t *area) {
  if (draw->cliparea) cairo_region_destroy(regionOf(draw->cliparea));
  draw->cliparea = area;
}

void popClip(DrawHandle *draw) {
  void *saved = nullptr;
  if (draw->clipstack && TV_PopStack(draw->clipstack, &saved)) replaceClip(draw, regionOf(saved));
}

// A rectangle given inclusively as a region; an inverted one is empty.
cairo_region_t *regionOfRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  const cairo_rectangle_int_t rect{x0, y0, std::max(0, x1 - x0 + 1), std::max(0, y1 - y0 + 1)};
  cairo_region_t *region = cairo_region_create_rectangle(&rect);
  if (cairo_region_status(region) == CAIRO_STATUS_SUCCESS) return region;
  cairo_region_destroy(region);
  return nullptr;
}

void addClip(DrawHandle *draw, int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
  if (!draw) return;
  if (!draw->cliparea) {
    if (cairo_region_t *area = regionOfRect(x0, y0, x1, y1)) draw->cliparea = area;
    return;
  }
  const cairo_rectangle_int_t rect{x0, y0, std::max(0, x1 - x0 + 1), std::max(0, y1 - y0 + 1)};
  cairo_region_union_rectangle(regionOf(draw->cliparea), &rect);
}

// Damage in drawing-area coordinates: one more pixel right and below than
// the rectangle names, as the drawing primitives expect.
void damageArea(const DrawHandle *draw, int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
  const int32_t width = x1 - x0 + 2, height = y1 - y0 + 2;
  if (!draw->view || width <= 0 || height <= 0) return;
  const int32_t left = draw->originx + x0, top = draw->originy + y0;
  host::InvalidateView(static_cast<host::View *>(draw->view), {left, top, left + width - 1, top + height - 1});
}

}  // namespace

// ---------------------------------------------------------------------------
// Delivery.

int32_t sendwinmsg(WindowHandle *window, uint16_t type, uint16_t id, uintptr_t data, uint16_t value) {
  if (!window) return 0;
  if ((window->state & WINSTATE_BUSY || window->waitcount) && type != WINMSG_REFRESH) return 0;
  ref_window(window);
  // A refresh may reach a window whose callback runs: the message that
  // callback holds is given back to it afterwards.
  const WinMsg outer = window->message;
  const bool wasBusy = window->state & WINSTATE_BUSY;
  window->state |= WINSTATE_BUSY;
  fillMessage(window, type, id, data, value);
  const int32_t result = callCallback(window, type, id);
  // The last message stays in the window (the one that ended a modal loop is
  // what the requester answers); one delivered inside a callback gives the
  // callback's own back.
  if (wasBusy) window->message = outer;
  // An ended requester stays busy: it takes nothing more but refreshes.
  if (!wasBusy && !(result != 0 && window->kind == WINKIND_REQUESTER)) window->state &= ~WINSTATE_BUSY;
  TV_FreeWindow(window);
  return result;
}

void win::MakeActiveAndFocus(WindowHandle *window) {
  apphandle app = window->app;
  const bool activeChanged = app->activewindow != window;
  const bool focusChanged = app->focuswindow != window;
  app->activewindow = app->focuswindow = window;
  if (isDocument(window)) app->documentwindow = window;
  ref_window(window);
  if (activeChanged) sendwinmsg(window, WINMSG_ACTIVE, 0, 0, 0);
  if (focusChanged) sendwinmsg(window, WINMSG_FOCUSIN, 0, 0, 0);
  TV_FreeWindow(window);
}

WindowHandle *win::WindowOfHost(host::Window *window) { return static_cast<WindowHandle *>(host::WindowData(window)); }

void win::ResetDrawState(DrawHandle *draw) {
  draw->drawmode = -1;
  TV_SetDrawMode(draw, DRAWMODE_NORMAL);
  draw->forepen = DRAW_UNAPPLIED;
  TV_SetForePen(draw, DRAWPEN_FOREGROUND);
  draw->backpen = DRAWPEN_BACKGROUND;
}

void win::CloseBrackets(DrawHandle *draw, uint32_t depth) {
  while (TV_GetStackCount(draw->clipstack) > depth) popClip(draw);
  for (; draw->contextsaves > 0; --draw->contextsaves) cairo_restore(contextOf(draw));
}

// ---------------------------------------------------------------------------
// Creation and release.

WindowHandle *createwhA(apphandle app, void *resources, uint16_t kind, const TagItem *tags) {
  if (!app || !app->windows) return nullptr;
  if (kind < WINKIND_DOCUMENT || kind > WINKIND_SUBREQUESTER) {
    TV_dprintf(app, "createwhA: unknown window kind %d refused\n", kind);
    return nullptr;
  }
  WindowHandle *window = newRecord(app, resources, kind);
  if (!window) return nullptr;
  readCreationTags(window, tags);
  if (isDocument(window)) {
    buildPanel(window, tags, WINATTR_TopBar, window->topbarid, window->topbartree);
    buildPanel(window, tags, WINATTR_BottomPanel, window->bottompanelid, window->bottompaneltree);
    buildPanel(window, tags, WINATTR_SidePanel, window->sidepanelid, window->sidepaneltree);
    initscroll(window);
  }
  if (!makeHostWindow(window)) {
    releaseWindow(window);
    return nullptr;
  }
  if (isDocument(window)) {
    const TagItem defaults[] = {{WINATTR_Left, word(WINPLACE_DEFAULT)},
                                {WINATTR_Top, word(WINPLACE_DEFAULT)},
                                {WINATTR_Width, word(WINPLACE_DEFAULT)},
                                {WINATTR_Height, word(WINPLACE_DEFAULT)},
                                {TAG_MORE, word(tags)}};
    TV_SetWindowAttrA(window, defaults);
  } else {
    TV_SetWindowAttrA(window, tags);
  }
  return window;
}

// The kind comes as a full int: the tags after it can be reached only from
// a parameter that arguments are not widened from. Its low 16 bits name it,
// as they always did.
WindowHandle *(createwh)(apphandle app, void *resources, int32_t kind, ...) {
  OS_VARARG_TAGS(tags, TAGARRAY_SIZE_LARGE, kind,
                 TV_dprintf(app, "createwh buffer overflow %d\n", TAGARRAY_SIZE_LARGE));
  return createwhA(app, resources, static_cast<uint16_t>(kind), tags);
}

WindowHandle *TV_CreateWindowA(apphandle app, const TagItem *tags) {
  return app ? createwhA(app, app->rsrc, WINKIND_DOCUMENT, tags) : nullptr;
}

WindowHandle *(TV_CreateWindow)(apphandle app, ...) {
  OS_VARARG_TAGS(tags, TAGARRAY_SIZE_LARGE, app,
                 TV_dprintf(app, "TV_CreateWindow buffer overflow %d\n", TAGARRAY_SIZE_LARGE));
  return TV_CreateWindowA(app, tags);
}

void ref_window(WindowHandle *window) {
  if (window && window->references < UINT16_MAX) ++window->references;
}

void TV_FreeWindow(WindowHandle *window) {
  if (!window || window->references == 0) return;
  if (--window->references == 0) releaseWindow(window);
}

// ---------------------------------------------------------------------------
// Attributes.

uintptr_t TV_GetWindowAttr(WindowHandle *window, uint32_t tag) {
  if (!window) return 0;
  auto flag = std::ranges::find(kFlagAttributes, tag, &FlagTag::tag);
  if (flag != std::end(kFlagAttributes)) return hasFlag(window, flag->flag) ? 1 : 0;
  if (const std::optional<uintptr_t> number = numberAttr(window, tag)) return *number;
  switch (tag) {
    case WINATTR_Title: return word(window->title);
    case WINATTR_Callback: return reinterpret_cast<uintptr_t>(window->callback);
    case WINATTR_DPIX: return window->app->resolutionx;
    case WINATTR_DPIY: return window->app->resolutiony;
    case WINATTR_ClipBounds: return clipBoundsAttr(window);
    case WINATTR_Focus: return window->app->focuswindow == window ? 1 : 0;
    case WINATTR_Open: return host::IsWindowVisible(HostWindow(window)) ? 1 : 0;
    case WINATTR_SystemWindow: return word(window->hostwindow);
    case WINATTR_App: return word(window->app);
    case WINATTR_DrawHandle: return word(&window->draw);
    case WINATTR_HelpRef: return word(window->helpref);
    case WINATTR_SheetParent: return word(window->sheetparent);
    case WINATTR_FocusControl: return controls::FocusedControl(window);
    default: return 0;
  }
}

void TV_SetWindowAttrA(WindowHandle *window, const TagItem *tags) {
  if (!window) return;
  Changes changes;
  changes.bounds = win::StartBoundsRequest(*window);
  changes.horizontal = rangeOf(window, kHorizontal);
  changes.vertical = rangeOf(window, kVertical);
  const TagItem *cursor = tags;
  while (const TagItem *item = OS_NextTagItem(&cursor)) setTag(window, *item, changes);
  finishChanges(window, changes);
}

void(TV_SetWindowAttr)(WindowHandle *window, ...) {
  OS_VARARG_TAGS(
      tags, TAGARRAY_SIZE_LARGE, window,
      TV_dprintf(window ? window->app : nullptr, "TV_SetWindowAttr buffer overflow %d\n", TAGARRAY_SIZE_LARGE));
  TV_SetWindowAttrA(window, tags);
}

void TV_RevealWindow(WindowHandle *window) { TV_SetWindowAttr(window, WINATTR_Open, 1, TAG_END); }
void TV_HideWindow(WindowHandle *window) { TV_SetWindowAttr(window, WINATTR_Open, 0, TAG_END); }
void TV_SetWindowPointer(WindowHandle *window, uint16_t pointer) {
  TV_SetWindowAttr(window, WINATTR_Pointer, pointer, TAG_END);
}

void TV_WindowToFront(WindowHandle *window) { host::RaiseWindow(HostWindow(window)); }
void TV_ActivateWindow(WindowHandle *window) { host::ActivateWindow(HostWindow(window)); }

void TV_DamageWindow(WindowHandle *window, int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
  if (window) damageArea(&window->draw, x0, y0, x1, y1);
}

// This host has no window menus, and dragging is the host's own.
int32_t TV_AttachWindowMenu(WindowHandle *, void *) { return 0; }
void TV_DetachWindowMenu(WindowHandle *) {}
int32_t TV_StartDrag(WindowHandle *, void *) { return 0; }
void TV_AbortDrag(WindowHandle *) {}
void TV_EndDrag(WindowHandle *) {}

// ---------------------------------------------------------------------------
// Opening and closing.

int32_t open_window(WindowHandle *window) {
  if (!window || !window->hostwindow) return 0;
  window->state &= ~WINSTATE_CLOSED;
  window->state |= WINSTATE_BUSY;
  if (window->width == 0 || window->height == 0) controls::SizeWindowToControls(window);
  if (hasFlag(window, WINFLAG_CENTER) && !(window->state & kStatePlaced)) centre(window);
  // Opening ends the busy state, also one a requester kept when its loop ended.
  window->state &= ~WINSTATE_BUSY;
  if (window->kind == WINKIND_REQUESTER && window->maintree) controls::FocusFirstControl(window);
  window->state |= WINSTATE_OPENPENDING | WINSTATE_SHOWING;
  if (WindowHandle *parent = sheetParentOf(window))
    openAsSheet(window, parent);
  else
    host::ShowWindow(HostWindow(window), true);
  window->state &= ~WINSTATE_SHOWING;
  if ((window->state & WINSTATE_OPENPENDING) && !drawsAfterOpening(window)) {
    window->state &= ~WINSTATE_OPENPENDING;
    sendwinmsg(window, WINMSG_OPEN, 0, 0, 0);
  }
  return 1;
}

void close_window(WindowHandle *window) {
  if (!window || !window->hostwindow) return;
  window->state |= WINSTATE_CLOSED;
  // Opened again, it is centred again unless given a place anew.
  window->state &= ~(WINSTATE_OPENPENDING | kStatePlaced);
  rememberPosition(window);
  if (window->sheetbelow)
    closeSheet(window);
  else
    host::ShowWindow(HostWindow(window), false);
}

// ---------------------------------------------------------------------------
// The modal stack and the wait state.

void startmodal(apphandle app, ModalRecord *record) {
  apphandle root = rootOf(app);
  if (!root || !root->modallist || !record || inList(root->modallist, record)) return;
  if (auto *last = static_cast<ModalRecord *>(TV_LastNode(root->modallist))) last->active = 0;
  TV_AddNodeTail(root->modallist, record);
  record->active = 1;
  WindowHandle *window = record->window;
  if (window && isDocument(window) && !window->draw.hasfocus) {
    focusDrawingArea(window);
    win::MakeActiveAndFocus(window);
  }
  host::SetWindowModal(static_cast<host::Window *>(record->hostwindow), true);
}

void endmodal(apphandle app, ModalRecord *record) {
  apphandle root = rootOf(app);
  if (!root || !record || !inList(root->modallist, record)) return;
  TV_RemoveNode(record);
  host::SetWindowModal(static_cast<host::Window *>(record->hostwindow), false);
  if (!record->active) return;
  record->active = 0;
  if (auto *last = static_cast<ModalRecord *>(TV_LastNode(root->modallist))) last->active = 1;
}

int32_t inmodal(apphandle app) {
  apphandle root = rootOf(app);
  return root && !TV_IsListEmpty(root->modallist) ? 1 : 0;
}

void whwaitstate(WindowHandle *window, int32_t on) {
  if (!window) return;
  if (on)
    ++window->waitcount;
  else if (window->waitcount > 0)
    --window->waitcount;
}

// ---------------------------------------------------------------------------
// Drawing state.

void init_drawhandle(DrawHandle *draw, apphandle app, WindowHandle *window, void *ownercontrol) {
  if (!draw) return;
  *draw = {};
  draw->app = app;
  draw->window = window;
  draw->ownercontrol = ownercontrol;
  draw->drawmode = -1;
  draw->forepen = draw->backpen = DRAW_UNAPPLIED;
  draw->forecolor[3] = 1;
}

void free_drawhandle(DrawHandle *draw) {
  if (!draw) return;
  win::EndTracking(draw);
  replaceClip(draw, nullptr);
  void *saved = nullptr;
  while (draw->clipstack && TV_PopStack(draw->clipstack, &saved))
    if (saved) cairo_region_destroy(regionOf(saved));
  TV_FreeStack(draw->clipstack);
  draw->clipstack = nullptr;
  if (draw->context) cairo_destroy(contextOf(draw));
  draw->context = nullptr;
  if (draw->fillpattern) cairo_pattern_destroy(static_cast<cairo_pattern_t *>(draw->fillpattern));
  draw->fillpattern = nullptr;
  draw->drawing = 0;
  draw->nesting = draw->contextsaves = 0;
}

int32_t TV_BeginDraw(DrawHandle *draw) {
  if (!draw || !draw->context) return 1;
  cairo_save(contextOf(draw));
  ++draw->contextsaves;
  pushClip(draw);
  if (!draw->drawing) {
    draw->drawing = 1;
    draw->nesting = 0;
    win::ResetDrawState(draw);
  }
  ++draw->nesting;
  return 1;
}

void TV_EndDraw(DrawHandle *draw) {
  if (!draw || !draw->drawing) return;
  --draw->nesting;
  popClip(draw);
  if (draw->nesting <= 0) {
    draw->nesting = 0;
    draw->drawing = 0;
    replaceClip(draw, nullptr);
  }
  // Only what a begin saved is restored: an end too many leaves the
  // context of the draw cycle as it is.
  if (draw->context && draw->contextsaves > 0) {
    cairo_restore(contextOf(draw));
    --draw->contextsaves;
  }
}

int32_t TV_BeginWindowDraw(WindowHandle *window) {
  if (!window) return 1;
  TV_BeginDraw(&window->draw);
  computeClipBounds(window);
  return 1;
}

void TV_EndWindowDraw(WindowHandle *window) {
  if (window) TV_EndDraw(&window->draw);
}

void TV_DrawClearClip(DrawHandle *draw) {
  if (draw) replaceClip(draw, nullptr);
}

void TV_DrawSetClipFull(DrawHandle *draw) {
  if (!draw) return;
  if (cairo_region_t *area =
          regionOfRect(draw->originx, draw->originy, draw->originx + draw->width - 1, draw->originy + draw->height - 1))
    replaceClip(draw, area);
}

void TV_DrawOrClip(DrawHandle *draw, int16_t x0, int16_t y0, int16_t x1, int16_t y1) { addClip(draw, x0, y0, x1, y1); }

// The clip area is one region, so an exclusive Or adds the rectangle as Or does.
void TV_DrawXorClip(DrawHandle *draw, int16_t x0, int16_t y0, int16_t x1, int16_t y1) { addClip(draw, x0, y0, x1, y1); }

void TV_DrawAndClip(DrawHandle *draw, int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
  if (!draw) return;
  if (!draw->cliparea) {
    addClip(draw, x0, y0, x1, y1);
    return;
  }
  const cairo_rectangle_int_t rect{x0, y0, std::max(0, x1 - x0 + 1), std::max(0, y1 - y0 + 1)};
  cairo_region_intersect_rectangle(regionOf(draw->cliparea), &rect);
}

void TV_ClearWindowClip(WindowHandle *window) { TV_DrawClearClip(window ? &window->draw : nullptr); }
void TV_SetWindowClipFull(WindowHandle *window) { TV_DrawSetClipFull(window ? &window->draw : nullptr); }
void TV_OrWindowClip(WindowHandle *window, int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
  TV_DrawOrClip(window ? &window->draw : nullptr, x0, y0, x1, y1);
}
void TV_AndWindowClip(WindowHandle *window, int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
  TV_DrawAndClip(window ? &window->draw : nullptr, x0, y0, x1, y1);
}
void TV_XorWindowClip(WindowHandle *window, int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
  TV_DrawXorClip(window ? &window->draw : nullptr, x0, y0, x1, y1);
}

void TV_DrawDamage(DrawHandle *draw, int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
  if (draw && draw->app) damageArea(draw, x0, y0, x1, y1);
}

uintptr_t TV_GetDrawAttr(DrawHandle *draw, uint32_t tag) {
  if (!draw) return 0;
  if (tag == DRAWATTR_Width) return word(draw->width);
  if (tag == DRAWATTR_Height) return word(draw->height);
  return 0;
}

// A drawing area's size follows its window or control: nothing is set here.
void TV_SetDrawAttrA(DrawHandle *, const TagItem *tags) {
  const TagItem *cursor = tags;
  while (OS_NextTagItem(&cursor)) {
  }
}

void(TV_SetDrawAttr)(DrawHandle *draw, ...) {
  COLLECT_TAGS(tags, draw, draw ? draw->app : nullptr, "TV_SetDrawAttr");
  TV_SetDrawAttrA(draw, tags);
}
