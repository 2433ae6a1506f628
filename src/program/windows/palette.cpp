/*
 * Routes the events of document windows to tools, scrolling, drags and menus, and keeps the
 * interface in step. dwindow_event takes the window from the message, while the key, mouse and
 * drag handlers it calls work on CurDWindow. The window's mousemode decides where input goes: a
 * built-in tool's table row, a plug-in tool's module, or, from 100 up, the drag callback that
 * BeginMouseDrag stored. Changes are not redrawn at once but gathered as bits in RefreshFlags,
 * which refresh_interface works off on ticks and redraws. Two window flags matter across
 * functions: DWFLAG_POINTER marks a pointer to be set anew, and dragcallback marks a running drag.
 */
#include <algorithm>

#include "VellumetHost.h"
#include "common/global.h"
#include "documents/documents.h"
#include "files/files.h"
#include "shell/hostentry.h"
#include "shell/shell.h"
#include "styles/styles.h"
#include "windows/windows.h"
// The window callback of document windows with its key and mouse
// dispatch, the interface refresh word, pointers and drag hooks.

using namespace talvenor::vlm;
using namespace talvenor::vlm::windows;

namespace {

constexpr uint16_t kPointerArrow = 1, kPointerBusy = 2, kPointerHand = 19;
// mousemode values from here up mean a drag is running. mouseevent compares against this value to
// keep the hand, the rulers and the tools out of a drag.
constexpr int32_t kDragModeFirst = 100;
// The bits raised when another window becomes current. Neither 0x4 nor 0x400000 is among them, so
// this word by itself does not ask for refresh_toolbar or refresh_windowmenu.
constexpr uint32_t kRefreshActivated = 0x3F0FF3u;
// The codes between these two are consecutive, 0x20 to 0x33 in the low byte, which makes twenty
// keys. syskeyevent relies on that for its range test, as it does for the four arrow codes.
constexpr uint32_t kKeyF1 = 0x80000020u, kKeyF20 = 0x80000033u;
constexpr uint32_t kKeyUp = 0x80000034u, kKeyDown = 0x80000035u, kKeyLeft = 0x80000036u, kKeyRight = 0x80000037u;
constexpr uint32_t kKeyTab = 0x8000003Fu, kKeyHelp = 0x80000038u, kKeyZoom = 61;
constexpr uint16_t kEditPaletteHand = 3016, kHandIcon = 182;

// The next node is fetched after the callback returns, so a callback must not remove or free the
// window it is given.
void eachWindow(const auto &each) {
  for (void *doc = TV_FirstNode(gd->documents); doc; doc = TV_NextNode(doc))
    for (void *node = TV_FirstNode(static_cast<Document *>(doc)->windows); node; node = TV_NextNode(node))
      each(static_cast<DWindow *>(node));
}

DWindow *windowOf(const WinMsg *message) { return message ? dwindowOf(message->window) : nullptr; }

// The far edges are outside: with a viewwidth of 800, x may be 0 to 799.
bool inView(const DWindow *window, int32_t x, int32_t y) {
  return x >= 0 && x < window->viewwidth && y >= 0 && y < window->viewheight;
}

// The mouse, key and special-key handlers of the built-in tools by mouse
// mode.
using ToolMessageFunc = int32_t (*)(WinMsg *message, void *tooldata);
// Both ends are inclusive, so a row with equal ends covers a single mode.
struct MessageRow {
  int32_t first, last;
  ToolMessageFunc handler;
};
// The ranges do not overlap, so the order of rows has no effect. A mode without a row, such as 12
// or 28, is not an error: it is looked up among the plug-in tools instead. Rdraw_pen stands in
// this table and in both key tables, so it receives all three kinds of message.
const MessageRow kMouseRows[] = {
    {1, 1, Rselect_object},  {2, 2, Rreshape_object}, {3, 3, Rcrop_object},   {4, 4, Rselect_text},
    {5, 5, Rmagnify_page},   {6, 6, Reye_dropper},    {7, 7, Rrotate_object}, {8, 8, Rselect_object},
    {9, 11, Rdraw_column},   {13, 13, Rdraw_column},  {14, 14, Rdraw_line},   {15, 19, Rdraw_box},
    {20, 22, Rdraw_ellipse}, {23, 27, Rdraw_polygon}, {29, 29, Rdraw_pen},    {30, 30, Rdraw_freehand},
    {31, 31, Rdraw_grid},    {32, 32, Rdraw_table},   {33, 33, Rroute_text},
};
const MessageRow kKeyRows[] = {
    {1, 1, Rkey_object}, {8, 8, Rkey_object}, {2, 2, Rkey_reshape}, {3, 3, Rkey_crop},
    {4, 4, Rkey_text},   {29, 29, Rdraw_pen}, {7, 7, Rkey_rotate},
};
const MessageRow kSysKeyRows[] = {
    {1, 1, Rsyskey_object}, {2, 2, Rsyskey_reshape}, {3, 3, Rsyskey_crop},
    {4, 4, Rsyskey_text},   {29, 29, Rdraw_pen},     {7, 7, Rsyskey_rotate},
};

// Returns the handler of the first row whose range holds the mode, or null, which callers take as
// the sign to try toModuleTool.
template <size_t N>
ToolMessageFunc rowFor(const MessageRow (&rows)[N], int32_t mode) {
  for (const MessageRow &row : rows)
    if (mode >= row.first && mode <= row.last) return row.handler;
  return nullptr;
}

// A message for a plug-in tool goes to its module as a toolbox event.
int32_t toModuleTool(DWindow *window, WinMsg *message) {
  // The count is also capped at GD_TOOLITEMS, so the scan stops there even if maintoolcount is
  // larger.
  for (uint16_t i = 0; i < gd->maintoolcount && i < GD_TOOLITEMS; ++i) {
    const MainToolItem &item = gd->maintoolitems[i];
    // An item matches when it is a tool, carries the current mode as its toolid and names a module
    // tool. The first match gets the message and ends the search.
    if (item.kind != TOOLITEM_TOOL || item.toolid != window->mousemode || !item.moduletoolname[0]) continue;
    const TagItem tags[] = {{TAG_USER + 0x04, reinterpret_cast<uintptr_t>(item.moduletoolname)},
                            {TAG_USER + 0x1A, 1},
                            {TAG_USER + 0x192, reinterpret_cast<uintptr_t>(window->tooldata)},
                            {TAG_USER + 0x193, reinterpret_cast<uintptr_t>(message)},
                            {TAG_END, 0}};
    return static_cast<int32_t>(TV_DoModuleA(gd->extensionmodules, 0x80000066u, 8, reinterpret_cast<void *>(4), tags));
  }
  return 0;
}

// The result tells whether a built-in tool had a row for the mode. What the handler or the module
// itself returned is dropped; toolMouseEvent is the variant that passes it on.
template <size_t N>
bool toTool(const MessageRow (&rows)[N], DWindow *window, WinMsg *message) {
  if (ToolMessageFunc handler = rowFor(rows, window->mousemode)) {
    handler(message, window->tooldata);
    return true;
  }
  toModuleTool(window, message);
  return false;
}

// Undoes startPageDrag: the framework's dragging attribute goes first, then the window gets its
// tool back.
void endPageDrag(DWindow *window) {
  TV_SetWindowAttr(window->window, WINATTR_Dragging, 0, TAG_END);
  EndMouseDragOf(window);
}

void dragpage_mm(DWindow *window, int32_t x, int32_t y) {
  // Scrolls by the anchor minus the new position, so the page follows the hand. With the anchor at
  // 100 and x at 130 the step is -30, and the anchor then becomes 130, so each move counts from
  // the last one. The clamp keeps the narrowing to 16 bits from wrapping round on a large jump.
  VLM_ScrollDisplay(window, static_cast<int16_t>(std::clamp(window->draganchor[0] - x, -32768, 32767)),
                    static_cast<int16_t>(std::clamp(window->draganchor[1] - y, -32768, 32767)));
  VLM_SetMouse(window, kPointerHand, static_cast<int16_t>(x), static_cast<int16_t>(y));
  window->draganchor[0] = x;
  window->draganchor[1] = y;
}

// The drag callback for moving the page by hand. It stays installed until a button message or an
// abort reaches it, and both ways out go through endPageDrag.
int32_t Rdrag_page(DWindow *window, WinMsg *message, void *) {
  if (!message) return 0;
  switch (message->type) {
    case WINMSG_REFRESH: VLM_SetMouse(window, kPointerHand, message->x, message->y); break;
    case WINMSG_MOUSEMOVE: dragpage_mm(window, message->x, message->y); break;
    case WINMSG_BUTTONDOWN:
    case WINMSG_BUTTONUP:
    case WINMSG_BUTTON3DOWN:
    case WINMSG_BUTTON3UP:
    case WINMSG_BUTTON2UP:
    case WINMSG_BUTTON2DOWN:
      // A press or release of whichever button ends the drag, after one last move to where it
      // happened.
      dragpage_mm(window, message->x, message->y);
      endPageDrag(window);
      break;
    case WINMSG_DRAGABORT:
      // Takes back the whole drag in one scroll. The anchor holds the last position and workpoints
      // the start: moves from 100 to 130 to 150 scrolled by -30 and -20, and this asks for 150 -
      // 100 = 50.
      VLM_ScrollDisplay(window, static_cast<int16_t>(window->draganchor[0] - window->workpoints[0][0]),
                        static_cast<int16_t>(window->draganchor[1] - window->workpoints[0][1]));
      endPageDrag(window);
      break;
    case WINMSG_TICK:
      // The flag means something has asked for the pointer to be set again. VLM_SetMouse clears
      // it, so the hand is not set on every tick.
      if (window->flags & DWFLAG_POINTER) VLM_SetMouse(window, kPointerHand, message->x, message->y);
      if (RefreshFlags) refresh_interface();
      break;
    default: break;
  }
  return 0;
}

int32_t dragPageHook(DWindow *window, WinMsg *message, void *data) { return Rdrag_page(window, message, data); }

// The window passed in must be CurDWindow, because BeginMouseDrag installs the callback there.
// mouseevent, which calls this, passes just that one.
void startPageDrag(DWindow *window, WinMsg *message) {
  // The start is stored twice: draganchor moves along with the drag, workpoints[0] stays put so
  // that an abort can find the way back.
  window->draganchor[0] = window->workpoints[0][0] = message->x;
  window->draganchor[1] = window->workpoints[0][1] = message->y;
  TV_SetWindowAttr(window->window, WINATTR_Dragging, 1, TAG_END);
  VLM_SetMouse(window, kPointerHand, message->x, message->y);
  set_editpalette(kEditPaletteHand, kHandIcon, nullptr, nullptr);
  BeginMouseDrag(kDragModeFirst, dragPageHook, nullptr);
}

// Arrow keys with nothing to nudge move the view.
void arrowMovesView(DWindow *window, uint32_t key, uint16_t qualifiers) {
  // Shift turns up and down into zooming and left and right into page turns. Without it, up and
  // down stop at the edge of the spread, while left and right go on to the neighbouring page. The
  // tests include the edge itself: with visible.top at 0 the view still scrolls up, at -1 it does
  // not.
  const bool shift = qualifiers & QUAL_SHIFT;
  if (key == kKeyUp) {
    if (shift)
      Rzoom_in(window);
    else if (window->visible.top >= 0)
      scroll_up(window);
  } else if (key == kKeyDown) {
    if (shift)
      Rzoom_out(window);
    else if (window->visible.bottom <= window->spreadheight)
      scroll_down(window);
  } else if (key == kKeyLeft) {
    if (shift)
      Rprevious_page(window, 0);
    else if (window->visible.left >= 0)
      scroll_left(window);
    else
      Rprevious_page(window, 0);
  } else if (key == kKeyRight) {
    if (shift)
      Rnext_page(window, 0);
    else if (window->visible.right <= window->spreadwidth)
      scroll_right(window);
    else
      Rnext_page(window, 0);
  }
}

void wheel(DWindow *window, WinMsg *message) {
  // Control takes precedence and zooms, and shift is then handed on to the zoom call. Without
  // control, shift swaps the axes, so an upward turn scrolls left.
  const bool control = message->qualifiers & QUAL_CONTROL, shift = message->qualifiers & QUAL_SHIFT;
  switch (message->type) {
    case WINMSG_WHEELLEFT:
      control ? zooming_out(window, shift) : shift ? scroll_up10(window) : scroll_left10(window);
      break;
    case WINMSG_WHEELRIGHT:
      control ? zooming_in(window, shift) : shift ? scroll_down10(window) : scroll_right10(window);
      break;
    case WINMSG_WHEELUP:
      control ? zooming_out(window, shift) : shift ? scroll_left10(window) : scroll_up10(window);
      break;
    default: control ? zooming_in(window, shift) : shift ? scroll_right10(window) : scroll_down10(window); break;
  }
}

}  // namespace

// ============================================================ dispatch

int32_t talvenor::vlm::windows::toolMouseEvent(DWindow *window, WinMsg *message) {
  if (!window) return 0;
  if (ToolMessageFunc handler = rowFor(kMouseRows, window->mousemode)) return handler(message, window->tooldata);
  return toModuleTool(window, message);
}

namespace {

// Control-1, -2 and -3 turn pages whatever the tool. The framework sends
// a character typed with control as a system key, so both dispatchers ask.
bool pageKey(DWindow *window, const WinMsg *message) {
  if (!(message->qualifiers & QUAL_CONTROL)) return false;
  const auto key = static_cast<uint32_t>(message->data);
  if (key != '1' && key != '2' && key != '3') return false;
  // The buffer is flushed before the page turns. Keys that come through keyevent have not been
  // flushed yet, unlike system keys, for which dwindow_event does it first.
  VLM_FlushTextBuffer(window);
  key == '3' ? Rgoto_page(window, 0) : key == '2' ? Rnext_page(window, 0) : Rprevious_page(window, 0);
  return true;
}

}  // namespace

int32_t keyevent(WinMsg *message) {
  DWindow *window = CurDWindow;
  if (!window || !message) return 0;
  if (!pageKey(window, message)) toTool(kKeyRows, window, message);
  return 0;
}

// The order of the tests is the precedence of the keys. Function keys, the tool switch and help
// come before the check for a window, so they also work when no document window is current.
int32_t syskeyevent(WinMsg *message) {
  if (!message) return 0;
  const auto key = static_cast<uint32_t>(message->data);
  if (CurDWindow && pageKey(CurDWindow, message)) return 0;
  if (key >= kKeyF1 && key <= kKeyF20) return execute_scriptkey(message);
  if (key == (0x80000000u | kKeyZoom) && (message->qualifiers & QUAL_COMMAND) && CurDWindow) Rzoom_in(CurDWindow);
  if (key == kKeyTab && (message->qualifiers & QUAL_OPTION)) {
    const char *which = (message->qualifiers & QUAL_CONTROL) ? "LASTUSED"
                        : (message->qualifiers & QUAL_SHIFT) ? "PREVIOUS"
                                                             : "NEXT";
    // Calls the script command directly, with its name as the first word and the choice as the
    // second. The second word points at a string literal, so set_toolmode must not write to it.
    char command[] = "SetToolMode";
    char *words[] = {command, const_cast<char *>(which)};
    set_toolmode(2, words);
    return 0;
  }
  if (key == kKeyHelp) return Rhelp(), 0;
  DWindow *window = CurDWindow;
  if (!window) return 0;
  if (key >= kKeyUp && key <= kKeyRight) {
    const bool objects = (window->mousemode >= 1 && window->mousemode <= 3) && window->document->selection &&
                         !TV_IsListEmpty(window->document->selection);
    const bool text = window->mousemode == TOOL_TEXT && window->document->textselections &&
                      !TV_IsListEmpty(window->document->textselections);
    // In proof mode the arrows move the view whatever is selected. Otherwise a selection that
    // suits the current tool lets the key fall through to that tool's handler.
    if (window->proofmode || !(objects || text)) {
      arrowMovesView(window, key, message->qualifiers);
      return 0;
    }
  }
  toTool(kSysKeyRows, window, message);
  return 0;
}

// Handles what is left over from dwindow_event, ticks included. The stages run in order: finishing
// a wheel zoom, the ruler mark, the hand, the rulers, then the tool or the running drag.
int32_t mouseevent(WinMsg *message) {
  DWindow *window = CurDWindow;
  if (!window || !message) return 0;
  // Letting go of control completes a zoom begun with the wheel. The message is not used up by
  // this and goes on to the tool or the drag.
  if (message->type == WINMSG_QUALUP && !(message->qualifiers & QUAL_CONTROL) && window->wheelzoom)
    zooming_apply(window);
  if (message->type == WINMSG_MOUSEMOVE) VLM_NewRulerMark(window, message->x, message->y);
  // The middle button (the framework's third) takes the hand; the right
  // one (its second, and the context-menu key) goes to the tool, whose
  // context menu it opens.
  const bool handButton = (message->type == WINMSG_BUTTONDOWN && (message->qualifiers & QUAL_FUNCTION)) ||
                          message->type == WINMSG_BUTTON3DOWN;
  // While a drag runs the test fails, so the same button reaches the drag callback, where it can
  // end the drag. Outside the view the press is swallowed. Proof mode is not tested, so the hand
  // works there too.
  if (handButton && window->mousemode < kDragModeFirst) {
    if (inView(window, message->x, message->y)) startPageDrag(window, message);
    return 0;
  }
  if (message->type == WINMSG_BUTTONDOWN && (window->flags & DWFLAG_RULERS) && !window->proofmode &&
      window->mousemode < kDragModeFirst) {
    int16_t rx = 0, ry = 0;
    VLM_GetRulerOffset(window, &rx, &ry);
    // Both bounds are exclusive: with rx at 0 and a rulerwidth of 16, x from 1 to 15 is on the
    // ruler. A press inside both strips is in the corner where they cross and goes to
    // Rset_rulerwell.
    const bool inColumn = message->x > rx && message->x < rx + gd->rulerwidth;
    const bool inRow = message->y > ry && message->y < ry + gd->rulerheight;
    if (inColumn && inRow) return Rset_rulerwell(message), 0;
    if (inColumn || inRow) return Rset_rulerbar(message), 0;
  }
  // Proof mode also takes the drag path. Without a drag callback Rdrag_event returns 0 at once,
  // which keeps the tools from acting on a proof.
  if (!window->proofmode && window->mousemode < kDragModeFirst) {
    toolMouseEvent(window, message);
    return 0;
  }
  return Rdrag_event(message);
}

int32_t Rdrag_event(WinMsg *message) {
  DWindow *window = CurDWindow;
  if (!window || !window->dragcallback) return 0;
  // The callback's result is cut to its low 16 bits, so 65536 would come back as 0. A hook has to
  // keep its result within the 16-bit range.
  return static_cast<int16_t>(window->dragcallback(window, message, window->dragdata));
}

int32_t dwindow_event(WinMsg *message) {
  DWindow *window = windowOf(message);
  if (!window || message->type < 1 || message->type > 41) return 0;
  switch (message->type) {
    // The window is not used again after this call, and no later step here may start to do so.
    case WINMSG_CLOSE: Rclose_view(window); break;
    case WINMSG_SIZE: window_newsize(window); break;
    case WINMSG_REFRESH:
      VLM_DrawDWindow(window, message);
      if (RefreshFlags) refresh_interface();
      break;
    case WINMSG_ACTIVE:
      // This just raises the bits; the palettes are redrawn by the next refresh_interface.
      if (VLM_MakeCurrentWindow(window)) RefreshFlags |= kRefreshActivated;
      break;
    case WINMSG_INACTIVE:
    case 26:
    case 27:
    case WINMSG_DRAWCONTROL: break;
    case WINMSG_KEY: keyevent(message); break;
    case WINMSG_SYSKEY:
      VLM_FlushTextBuffer(window);
      syskeyevent(message);
      break;
    case WINMSG_MENU: menupick(message->id, message->qualifiers); break;
    case WINMSG_CONTROL: toolbar_event(message); break;
    case WINMSG_VSCROLLTRACK:
      // Tracking messages scroll only with live updating on. The plain scroll messages below
      // scroll either way, so the view still catches up without it.
      if (gd->liveupdate & 1) scroll_vert(window, static_cast<COORD>(message->data));
      break;
    case WINMSG_HSCROLLTRACK:
      if (gd->liveupdate & 1) scroll_horz(window, static_cast<COORD>(message->data));
      break;
    case WINMSG_VSCROLL: scroll_vert(window, static_cast<COORD>(message->data)); break;
    case WINMSG_HSCROLL: scroll_horz(window, static_cast<COORD>(message->data)); break;
    case WINMSG_SCROLLUP: scroll_up(window); break;
    case WINMSG_SCROLLDOWN: scroll_down(window); break;
    case WINMSG_SCROLLLEFT: scroll_left(window); break;
    case WINMSG_SCROLLRIGHT: scroll_right(window); break;
    case WINMSG_OPEN:
      calc_newdisplay(window, 0);
      VLM_DamageDWindow(window);
      refresh_dwindowbar(window);
      break;
    case WINMSG_TICK:
      // Flush and refresh come first, so the tool or drag hook sees the tick after pending work is
      // done.
      VLM_FlushTextBuffer(window);
      if (RefreshFlags) refresh_interface();
      return mouseevent(message);
    // Hovering and dropping choose by the same test, so both go to the text side or both to the
    // object side.
    case WINMSG_DRAGOVER: window->mousemode == TOOL_TEXT ? getdrop_text(message) : getdrop_object(message); break;
    case WINMSG_DROP: window->mousemode == TOOL_TEXT ? drop_text(message) : drop_graphic(message); break;
    case WINMSG_WHEELLEFT:
    case WINMSG_WHEELRIGHT:
    case WINMSG_WHEELUP:
    case WINMSG_WHEELDOWN: wheel(window, message); break;
    default: return mouseevent(message);
  }
  return 0;
}

// ============================================================ drags

DWindow *BeginMouseDrag(int32_t mode, DWindowDragFunc callback, void *data) {
  // Installs a drag on the current window, or returns null if there is none. A drag already
  // running is replaced without an abort message. Since toolmode is left alone, the tool can be
  // restored later. The data pointer is stored as it is, so what it points to must last as long as
  // the drag.
  DWindow *window = CurDWindow;
  if (!window) return nullptr;
  window->mousemode = mode;
  window->dragstate = 0;
  window->dragcallback = callback;
  window->plugindrag = nullptr;
  window->dragdata = data;
  return window;
}

// Ends the drag without telling the callback, which makes it fit to be called from inside one. The
// flag and the edit palette bit bring back the pointer and the palette that the drag had replaced.
void talvenor::vlm::windows::EndMouseDragOf(DWindow *window) {
  if (!window) return;
  window->mousemode = window->toolmode;
  window->dragstate = 0;
  window->dragcallback = nullptr;
  window->plugindrag = nullptr;
  window->dragdata = nullptr;
  window->flags |= DWFLAG_POINTER;
  RefreshFlags |= REFRESH_EDITPALETTE;
}

void EndMouseDrag(void) { EndMouseDragOf(CurDWindow); }

// Gives the hook a chance to undo its work by sending it a made-up abort message, with the
// position the framework window last recorded. The message lives on the stack, so a hook must not
// keep its address.
void talvenor::vlm::windows::AbortMouseDragOf(DWindow *window) {
  if (!window || !window->dragcallback) return;
  WinMsg message{};
  message.window = window->window;
  message.type = WINMSG_DRAGABORT;
  if (window->window) {
    message.x = window->window->mousex;
    message.y = window->window->mousey;
    message.userdata = window->window->userdata;
  }
  window->dragcallback(window, &message, window->dragdata);
  // A hook such as Rdrag_page ends the drag itself and leaves dragcallback null. This catches
  // hooks that do not. The window is read again here, so a hook must not destroy it.
  if (window->dragcallback) EndMouseDragOf(window);
}

namespace {

// Plug-ins know the window only as void *: their hook is called through
// one of the program's type.
int32_t pluginDrag(DWindow *window, WinMsg *message, void *data) {
  return window->plugindrag ? window->plugindrag(window, message, data) : 0;
}

}  // namespace

int32_t Minstall_windowcallback(DWindowPluginDragFunc callback, void *data) {
  // The plug-in's hook is set after BeginMouseDrag because that call clears plugindrag. The result
  // is 1 even when there is no current window and nothing was installed.
  if (DWindow *window = BeginMouseDrag(kDragModeFirst, pluginDrag, data)) window->plugindrag = callback;
  return 1;
}

int32_t Mremove_windowcallback(void) {
  EndMouseDrag();
  return 1;
}

// ============================================================ pointers

int32_t VLM_SetMouse(DWindow *window, uint16_t pointer, int16_t x, int16_t y) {
  if (!window) return 0;
  // Cleared before anything else, since this call answers the request for a new pointer.
  window->flags &= ~DWFLAG_POINTER;
  bool arrow = x < 0 || x >= window->viewwidth || y < 0 || y >= window->viewheight;
  if (!arrow && (window->flags & DWFLAG_RULERS)) {
    int16_t rx = 0, ry = 0;
    VLM_GetRulerOffset(window, &rx, &ry);
    // These are the same bounds as in mouseevent, so the arrow appears over the strips where a
    // press goes to the rulers.
    arrow = (x > rx && x < rx + gd->rulerwidth) || (y > ry && y < ry + gd->rulerheight);
  }
  TV_SetWindowPointer(window->window, arrow ? kPointerArrow : pointer);
  return 1;
}

void VLM_SetBusyPointer(apphandle) {
  eachWindow([](DWindow *window) { TV_SetWindowPointer(window->window, kPointerBusy); });
}

// Does not change the pointer itself. It marks the windows, and the busy pointer stays until
// something sets another.
void VLM_RestorePointer(apphandle) {
  eachWindow([](DWindow *window) { window->flags |= DWFLAG_POINTER; });
}

// ============================================================ refresh

namespace {

// Does the work of three later rows itself and clears their bits so the same pass does not repeat
// it. The lighter newta_ updates are skipped where a full refresh of that palette is pending. With
// 0x80000 and 0x40 also set, the paragraph styles are refreshed once here, and the colour palette
// is left to its own row.
void refreshTextAttributes() {
  RefreshFlags &= ~(0x80000u | 0x100000u | 0x200000u);
  refresh_paragraphstyles();
  refresh_characterstyles();
  refresh_languagelist();
  if (!(RefreshFlags & REFRESH_EDITPALETTE)) newta_editpalette();
  if (!(RefreshFlags & 0x80u)) newta_tagpalette(1);
  if (!(RefreshFlags & 0x40u)) newta_colorpalette();
}

// Works like refreshTextAttributes: the object styles row is done here and its bit cleared, and a
// palette due for a full refresh is left to its row.
void refreshFillStroke() {
  RefreshFlags &= ~0x40000u;
  refresh_objectstyles();
  if (!(RefreshFlags & 0x40u)) newobj_colorpalette();
  if (!(RefreshFlags & 0x80u)) newobj_tagpalette(1);
}

void refreshTagsInUse() {
  if (CurDocument) VLM_UpdateTagInUse(CurDocument);
}

void refreshWindowBar() { refresh_dwindowbar(CurDWindow); }

// The menus follow every change of tool and selection, and so does the
// layer palette's new-layer button, which its rows' refresh alone would
// leave as it was.
void refreshMenus() {
  refresh_menu();
  updateNewLayerButton();
}

struct RefreshRow {
  uint32_t bit;
  void (*action)();
};

// In this order: an action may set bits of rows after it, which this pass
// then performs too.
const RefreshRow kRefreshRows[] = {
    {REFRESH_TAGSINUSE, refreshTagsInUse},
    {0x4u, refresh_toolbar},
    {REFRESH_TEXTATTRIBUTES, refreshTextAttributes},
    {REFRESH_FILLSTROKE, refreshFillStroke},
    {0x40000u, refresh_objectstyles},
    {0x80000u, refresh_paragraphstyles},
    {0x100000u, refresh_characterstyles},
    {0x200000u, refresh_languagelist},
    {0x80u, refresh_tagpalette},
    {0x40u, refresh_colorpalette},
    {REFRESH_WINDOWBAR, refreshWindowBar},
    {0x10u, refresh_maintoolbox},
    {REFRESH_LAYERPALETTE, refresh_layerpalette},
    {REFRESH_PAGEPALETTE, refresh_pagepalette},
    {REFRESH_DOCUMENTPALETTE, refresh_documentpalette},
    {REFRESH_EDITPALETTE, refresh_editpalette},
    {0x100u, refresh_scriptpalette},
    {0x400000u, refresh_windowmenu},
    {0x1000000u, refresh_undomenu},
    {0x2000000u, refresh_scriptmenu},
    {0x800000u, refresh_recentmenu},
    {REFRESH_MENUS, refreshMenus},
};

}  // namespace

void refresh_interface(void) {
  for (const RefreshRow &row : kRefreshRows) {
    if (!(RefreshFlags & row.bit)) continue;
    // Without a current document the tags in use wait for one.
    if (row.bit == REFRESH_TAGSINUSE && !CurDocument) continue;
    // The bit is cleared before the action runs, so an action that raises it again is not lost but
    // waits for the next pass. The same goes for bits of rows already gone by.
    RefreshFlags &= ~row.bit;
    row.action();
  }
}

// Relies on the window's user pointer holding its DWindow; a null handle gives null.
DWindow *talvenor::vlm::windows::dwindowOf(WindowHandle *window) {
  return window ? reinterpret_cast<DWindow *>(TV_GetWindowAttr(window, WINATTR_UserPointer)) : nullptr;
}

// The functions offered to plug-ins, among them the two that install and remove a drag hook. The
// last entry refers to a further table instead of a function.
const ModuleFunction windowmodfunctbl[] = {
    {VLMHOST_SnapPoint, hostEntry<Msnap_point>()},
    {VLMHOST_OnScreen, hostEntry<Mon_screen>()},
    {VLMHOST_SetPageClip, hostEntry<Mset_pageclip>()},
    {VLMHOST_InstallWindowCallback, hostEntry<Minstall_windowcallback>()},
    {VLMHOST_RemoveWindowCallback, hostEntry<Mremove_windowcallback>()},
    {MODFUNC_CONTINUE, palettemodfunctbl},
};
