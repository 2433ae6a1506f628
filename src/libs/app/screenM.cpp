// The toolkit's own view classes and the control parking window, and the
// screen functions. A drawing view runs the draw cycle of a DrawHandle and
// turns presses into window messages, tracking a held button until its
// release; a layout view is a plain container. Every host view of the
// toolkit is made in the hidden parking window and moved into its window
// when it is attached. This host has one desktop and no screens of its own:
// the screen functions do nothing.
#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "TalvenorApp.h"
#include "app_internal.h"
#include "macros_internal.h"
#include "tagargs.h"
#include "win_internal.h"

namespace win = talvenor::app::win;
namespace controls = talvenor::app::controls;

namespace host = talvenor::host;
using talvenor::app::clamp32;

namespace {

// ---------------------------------------------------------------------------
// View instances.

// The state of one view of the toolkit's classes, found from its host view.
struct ViewInstance {
  uint16_t viewclass = VIEWCLASS_DRAWING;
  host::View *view = nullptr;
  DrawHandle *draw = nullptr;
  uint16_t framestyle = VIEWFRAME_NONE;
};

std::vector<std::unique_ptr<ViewInstance>> &instances() {
  static std::vector<std::unique_ptr<ViewInstance>> all;
  return all;
}

// Views the host destroyed with their window take their instances along.
void dropDeadInstances() {
  std::erase_if(instances(), [](const auto &instance) { return !host::ViewWindow(instance->view); });
}

ViewInstance *instanceOf(const void *view) {
  if (!view) return nullptr;
  for (const auto &instance : instances())
    if (instance->view == view) return host::ViewWindow(instance->view) ? instance.get() : nullptr;
  return nullptr;
}

ViewInstance *drawingInstanceOf(const void *view) {
  ViewInstance *instance = instanceOf(view);
  return instance && instance->viewclass == VIEWCLASS_DRAWING ? instance : nullptr;
}

// Answers a read of view data: the field's size in `actual` (when asked),
// then the field itself when `data` is given and `size` is the field's.
int32_t answerData(const void *field, uint32_t length, uint32_t size, void *data, uint32_t *actual) {
  if (actual) *actual = length;
  if (!data) return VIEWSTATUS_OK;  // only the size was asked for
  if (size != length) return VIEWSTATUS_SIZEMISMATCH;
  std::memcpy(data, field, length);
  return VIEWSTATUS_OK;
}

// The frame of an inclusive rectangle; none gives an empty frame.
host::Rect rectOf(const WinRect *bounds) {
  if (!bounds) return {};
  return {bounds->left, bounds->top, std::max(0, bounds->right - bounds->left + 1),
          std::max(0, bounds->bottom - bounds->top + 1)};
}

int32_t createWidget(apphandle app, uint16_t viewclass, void *window, const WinRect *bounds, void **view) {
  if (!view) return VIEWSTATUS_PARAMETER;
  *view = nullptr;
  const auto *classes = app ? static_cast<const ViewClasses *>(app->viewclasses) : nullptr;
  if (!classes || !classes->registered[viewclass]) return VIEWSTATUS_NOTFOUND;
  dropDeadInstances();
  auto instance = std::make_unique<ViewInstance>();
  instance->viewclass = viewclass;
  instance->view = host::CreateDrawingView(static_cast<host::Window *>(window), rectOf(bounds), instance.get());
  if (!instance->view) return VIEWSTATUS_NOMEMORY;
  *view = instance->view;
  instances().push_back(std::move(instance));
  return VIEWSTATUS_OK;
}

// ---------------------------------------------------------------------------
// Classes.

constexpr const char *kClassWords[VIEWCLASS_COUNT] = {"layoutwidget", "drawingwidget", "listviewwidget"};
constexpr std::string_view kIdentifierPrefix = "com.talvenor.";

ViewClasses *classesOf(apphandle app) { return app ? static_cast<ViewClasses *>(app->viewclasses) : nullptr; }

// The identifier is made of the application's name with every character that
// a reverse-DNS identifier cannot hold made '-', cut to leave room for the
// class's word.
void makeIdentifier(std::string_view name, const char *word, char (&identifier)[VIEWCLASS_IDSIZE]) {
  std::string_view suffix(word);
  const size_t room = VIEWCLASS_IDSIZE - 1 - kIdentifierPrefix.size() - 1 - suffix.size();
  name = name.substr(0, std::min(name.size(), room));
  char *out = std::ranges::copy(kIdentifierPrefix, identifier).out;
  for (char c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
    *out++ = plain ? c : '-';
  }
  *out++ = '.';
  out = std::ranges::copy(suffix, out).out;
  *out = 0;
}

int32_t registerClass(apphandle app, uint16_t viewclass) {
  const auto *name = app ? reinterpret_cast<const char *>(TV_GetNodeAttr(app, NODEATTR_Name)) : nullptr;
  if (!name || !*name) return 0;
  ViewClasses *classes = classesOf(app);
  if (!classes) {
    classes = static_cast<ViewClasses *>(TV_MAlloc(app, sizeof(ViewClasses)));
    if (!classes) return 0;
    app->viewclasses = classes;
  }
  makeIdentifier(name, kClassWords[viewclass], classes->identifiers[viewclass]);
  classes->registered[viewclass] = 1;
  return 1;
}

void unregisterClass(apphandle app, uint16_t viewclass) {
  if (ViewClasses *classes = classesOf(app)) {
    classes->registered[viewclass] = 0;
    classes->identifiers[viewclass][0] = 0;
  }
}

// ---------------------------------------------------------------------------
// The draw cycle.

struct FrameStyle {
  int32_t inset;
  double light, dark;  // grey of the top-left and bottom-right edges
};

FrameStyle frameStyleOf(uint16_t style) {
  switch (style) {
    case 2:
    case 8: return {2, 1.0, 0.45};
    case 3:
    case 7: return {2, 0.95, 0.7};
    case 4:
    case 5:
    case 6: return {1, 0.55, 0.55};
    default: return {0, 0, 0};
  }
}

// Draws the frame of the style inside the view's bounds, a line of its inset
// in width; answers the inset of the content.
int32_t drawFrame(cairo_t *cr, uint16_t style, int32_t width, int32_t height) {
  const FrameStyle frame = frameStyleOf(style);
  if (frame.inset == 0) return 0;
  const double half = frame.inset / 2.0;
  cairo_set_line_width(cr, frame.inset);
  cairo_set_source_rgb(cr, frame.light, frame.light, frame.light);
  cairo_move_to(cr, half, height - half);
  cairo_line_to(cr, half, half);
  cairo_line_to(cr, width - half, half);
  cairo_stroke(cr);
  cairo_set_source_rgb(cr, frame.dark, frame.dark, frame.dark);
  cairo_move_to(cr, width - half, half);
  cairo_line_to(cr, width - half, height - half);
  cairo_line_to(cr, half, height - half);
  cairo_stroke(cr);
  return frame.inset;
}

WinRect updateRect(cairo_t *cr) {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
  auto clamp16 = [](double v) { return static_cast<int16_t>(std::clamp(v, -32768.0, 32767.0)); };
  return {clamp16(x1), clamp16(y1), clamp16(x2 - 1), clamp16(y2 - 1)};
}

// The id of the drawing control whose area this is.
uint16_t controlId(const DrawHandle *draw) { return static_cast<const CtrlHandle *>(draw->ownercontrol)->id; }

// The message of a draw: a window's own area refreshes, or opens when it
// has not drawn since it opened; a drawing control is asked to draw.
void sendDrawMessages(DrawHandle *draw, const WinRect &update) {
  WindowHandle *window = draw->window;
  const auto area = reinterpret_cast<uintptr_t>(&update);
  const bool opening = window->state & WINSTATE_OPENPENDING;
  if (!draw->ownercontrol) {
    window->state |= WINSTATE_REFRESHING;
    window->state &= ~WINSTATE_OPENPENDING;
    sendwinmsg(window, opening ? WINMSG_OPEN : WINMSG_REFRESH, 0, area, 0);
    window->state &= ~WINSTATE_REFRESHING;
    return;
  }
  if (opening) {
    window->state &= ~WINSTATE_OPENPENDING;
    sendwinmsg(window, WINMSG_OPEN, 0, area, 0);
  }
  sendwinmsg(window, WINMSG_DRAWCONTROL, controlId(draw), 0, 0);
}

// The host's graphics context belongs to the DrawHandle for the time of the
// messages; the brackets the callback leaves open are closed on the context.
int32_t drawCycle(ViewInstance &instance, const host::Event &event) {
  DrawHandle *draw = instance.draw;
  if (!draw || !draw->window || !event.cairo) return VIEWSTATUS_NOTFOUND;
  WindowHandle *window = draw->window;
  ref_window(window);
  cairo_t *cr = cairo_reference(event.cairo);
  cairo_save(cr);
  const host::Rect frame = host::ViewFrame(instance.view);
  const int32_t inset = drawFrame(cr, instance.framestyle, frame.width, frame.height);
  cairo_new_path(cr);
  cairo_rectangle(cr, inset, inset, std::max(0, frame.width - 2 * inset), std::max(0, frame.height - 2 * inset));
  cairo_clip(cr);
  const WinRect update = updateRect(cr);
  void *previous = draw->context;
  const uint16_t drawing = draw->drawing;
  const int32_t nesting = draw->nesting, saves = draw->contextsaves;
  const uint32_t saved = TV_GetStackCount(draw->clipstack);
  draw->context = cr;
  draw->contextsaves = 0;
  draw->drawing = 1;
  ++draw->nesting;
  win::ResetDrawState(draw);
  sendDrawMessages(draw, update);
  win::CloseBrackets(draw, saved);
  draw->drawing = drawing;
  draw->nesting = nesting;
  draw->contextsaves = saves;
  draw->context = previous;
  cairo_restore(cr);
  cairo_destroy(cr);
  TV_FreeWindow(window);
  return 1;
}

// ---------------------------------------------------------------------------
// A held button.

constexpr uint32_t kTrackingTick = 140;  // milliseconds between ticks while a button is held

// The press being tracked: one at a time, in one drawing area.
struct Tracking {
  DrawHandle *draw = nullptr;
  host::View *view = nullptr;
  host::Timer *timer = nullptr;
  uint16_t clicks = 0;
  uint16_t button = 0;
};

Tracking &tracking() {
  static Tracking press;
  return press;
}

void endTracking() {
  Tracking &press = tracking();
  host::StopTimer(press.timer);
  press = {};
}

bool isTracked(const host::Event &event) {
  const Tracking &press = tracking();
  return press.draw && event.window == host::ViewWindow(press.view);
}

// The pointer relative to the drawing area, counted down from the top of
// the window's content as the moves over the window are: a top bar above
// the drawing area adds its height.
void storePosition(WindowHandle *window, const host::Event &event, host::View *view) {
  int64_t x = event.viewX, y = event.viewY;
  if (event.view != view) {
    const host::Rect frame = host::ViewFrame(view);
    x = int64_t{event.x} - frame.x;
    y = int64_t{event.y} - frame.y;
  }
  y += win::TopBarHeight(window);
  window->mousex = static_cast<int16_t>(std::clamp<int64_t>(x, INT16_MIN, INT16_MAX));
  window->mousey = static_cast<int16_t>(std::clamp<int64_t>(y, INT16_MIN, INT16_MAX));
}

// Click counts travel as the count less one.
uintptr_t clickData(uint16_t clicks) { return static_cast<uintptr_t>(static_cast<intptr_t>(clicks) - 1); }

void sendPress(DrawHandle *draw, uint16_t button, uint16_t clicks) {
  WindowHandle *window = draw->window;
  if (draw->ownercontrol) {
    const uintptr_t data = button != host::kButtonPrimary ? 3 : clicks > 1 ? 20 : 2;
    sendwinmsg(window, WINMSG_CONTROL, controlId(draw), data, 0);
    return;
  }
  const uint16_t type = button == host::kButtonMiddle      ? WINMSG_BUTTON3DOWN
                        : button == host::kButtonSecondary ? WINMSG_BUTTON2DOWN
                                                           : WINMSG_BUTTONDOWN;
  sendwinmsg(window, type, 0, clickData(clicks), 0);
}

void sendRelease(DrawHandle *draw, uint16_t button, uint16_t clicks) {
  WindowHandle *window = draw->window;
  if (draw->ownercontrol) {
    sendwinmsg(window, WINMSG_CONTROL, controlId(draw), 3, 0);
    return;
  }
  const uint16_t type = button == host::kButtonMiddle      ? WINMSG_BUTTON3UP
                        : button == host::kButtonSecondary ? WINMSG_BUTTON2UP
                                                           : WINMSG_BUTTONUP;
  sendwinmsg(window, type, 0, clickData(clicks), 0);
}

void sendMove(DrawHandle *draw) {
  if (draw->ownercontrol)
    sendwinmsg(draw->window, WINMSG_CONTROL, controlId(draw), 4, 0);
  else
    sendwinmsg(draw->window, WINMSG_MOUSEMOVE, 0, 0, 0);
}

// A change of the qualifier keys while the button is held.
void noteQualifiers(WindowHandle *window, uint16_t qualifiers) {
  apphandle app = window->app;
  const uint32_t previous = app->qualifiers;
  if (qualifiers == previous) return;
  app->qualifiers = qualifiers;
  sendwinmsg(window, qualifiers > previous ? WINMSG_QUALDOWN : WINMSG_QUALUP, 0, 0, 0);
}

void beginTracking(ViewInstance &instance, const host::Event &event) {
  DrawHandle *draw = instance.draw;
  WindowHandle *window = draw->window;
  Tracking &press = tracking();
  press.draw = draw;
  press.view = instance.view;
  press.button = event.button ? event.button : host::kButtonPrimary;
  press.clicks = event.clicks;
  press.timer = host::StartTimer(kTrackingTick, true, &press);
  storePosition(window, event, instance.view);
  window->mousebuttons = press.button;
  sendPress(draw, press.button, press.clicks);
}

bool startTracking(ViewInstance &instance, const host::Event &event, int32_t &answer) {
  DrawHandle *draw = instance.draw;
  if (!draw || !draw->window) {
    answer = VIEWSTATUS_NOTFOUND;
    return true;
  }
  if (tracking().draw) endTracking();  // a press the host never released
  answer = 1;
  WindowHandle *window = draw->window;
  // Held while the press starts: a callback that releases the window only
  // ends the tracking, when this reference goes.
  ref_window(window);
  win::MakeActiveAndFocus(window);
  if (window->references > 1) beginTracking(instance, event);
  TV_FreeWindow(window);
  return true;
}

// What the host reports while a button is held belongs to the press.
bool trackEvent(const host::Event &event, int32_t &answer) {
  Tracking &press = tracking();
  DrawHandle *draw = press.draw;
  WindowHandle *window = draw->window;
  answer = 1;
  switch (event.kind) {
    case host::EventKind::MouseUp: {
      storePosition(window, event, press.view);
      const uint16_t button = press.button, clicks = press.clicks;
      endTracking();
      window->mousebuttons = 0;
      sendRelease(draw, button, clicks);
      return true;
    }
    case host::EventKind::MouseMove:
      storePosition(window, event, press.view);
      noteQualifiers(window, event.qualifiers);
      if (tracking().draw) sendMove(draw);
      return true;
    case host::EventKind::Qualifiers: noteQualifiers(window, event.qualifiers); return true;
    case host::EventKind::MouseDown:  // other buttons while one is held
      return true;
    default: return false;
  }
}

bool isTrackingTick(const host::Event &event) {
  return event.kind == host::EventKind::Timer && tracking().timer && event.timer == tracking().timer;
}

// ---------------------------------------------------------------------------
// The list-view widget: rows of a List in a drawing view, with a vertical
// scroll bar beside it. The rows view is the container the owning control
// holds; the bar goes wherever it goes.

constexpr float kConstructedRowHeight = 24;
// The row height of a widget without a list, and the least any list gets:
// rows without records measure nothing, and the row arithmetic divides by it.
constexpr float kEmptyRowHeight = 16;
constexpr int32_t kListBarWidth = 16;
constexpr int32_t kGrowBoxRoom = 16;        // the bar leaves the corner to the grow box
constexpr uint32_t kListTrackingTick = 66;  // milliseconds: the rows scroll while the pointer is held beyond them
constexpr int32_t kWheelRows = 3;

struct ListWidget {
  host::View *view = nullptr;  // the rows, and the container of the whole
  host::View *bar = nullptr;
  float originx = 0, originy = 0;
  float rowwidth = 0, rowheight = kConstructedRowHeight;
  uint8_t hasfocus = 0;
  apphandle app = nullptr;
  CtrlHandle *control = nullptr;
  List *list = nullptr;
  int32_t current = -1;
  uint32_t rowcount = 0;
  uint8_t multiple = 0;
  bool hasSelection = false;
  std::vector<int32_t> selection;  // rows in the order they were selected, then -1
  bool growbox = false;
  host::Rect frame{};  // the rows and the bar together
  bool shown = true;   // false while the control showing it is hidden
};

std::vector<std::unique_ptr<ListWidget>> &listWidgets() {
  static std::vector<std::unique_ptr<ListWidget>> all;
  return all;
}

ListWidget *listOf(const void *view) {
  if (!view) return nullptr;
  for (const auto &widget : listWidgets())
    if (widget->view == view) return widget.get();
  return nullptr;
}

ListWidget *listOfBar(const void *bar) {
  if (!bar) return nullptr;
  for (const auto &widget : listWidgets())
    if (widget->bar == bar) return widget.get();
  return nullptr;
}

float viewHeight(const ListWidget &w) { return static_cast<float>(host::ViewFrame(w.view).height); }
float imageHeight(const ListWidget &w) { return static_cast<float>(w.rowcount) * w.rowheight; }

void *nodeAt(const ListWidget &w, int64_t row) {
  if (!w.list || row < 0) return nullptr;
  void *node = TV_FirstNode(w.list);
  for (int64_t i = 0; node && i < row; ++i) node = TV_NextNode(node);
  return node;
}

bool rowEnabled(const ListWidget &w, int64_t row) {
  void *node = nodeAt(w, row);
  return node && !TV_GetNodeAttr(node, NODEATTR_Flag1);
}

// The entries of a selection before its -1.
std::span<const int32_t> selected(const ListWidget &w) {
  if (!w.hasSelection || w.selection.empty()) return {};
  return {w.selection.data(), w.selection.size() - 1};
}

bool isSelected(const ListWidget &w, int32_t row) {
  if (!w.multiple) return row == w.current;
  return std::ranges::find(selected(w), row) != selected(w).end();
}

float clampOrigin(const ListWidget &w, float y) { return std::max(0.0f, std::min(y, imageHeight(w) - viewHeight(w))); }

// The bar follows the origin; setting it sends nothing back.
void showScroll(const ListWidget &w) {
  const int32_t page = static_cast<int32_t>(viewHeight(w));
  const auto range = static_cast<int32_t>(std::max(0.0f, imageHeight(w) - viewHeight(w)));
  host::SetScrollBar(w.bar, range, page, static_cast<int32_t>(w.originy));
}

void redraw(const ListWidget &w) {
  const host::Rect frame = host::ViewFrame(w.view);
  host::InvalidateView(w.view, {0, 0, frame.width - 1, frame.height - 1});
}

// The bar is shown only while the rows do not fit the view (or beside a
// grow box, whose corner it frames); without it the rows take its room.
void fitBar(ListWidget &w) {
  const bool needed = w.growbox || imageHeight(w) > static_cast<float>(w.frame.height);
  const int32_t barWidth = needed ? std::min(kListBarWidth, w.frame.width) : 0;
  const int32_t rowsWidth = std::max(0, w.frame.width - barWidth);
  const int32_t barHeight = std::max(0, w.frame.height - (w.growbox ? kGrowBoxRoom : 0));
  const host::Rect rows{w.frame.x, w.frame.y, rowsWidth, w.frame.height};
  const host::Rect bar{w.frame.x + rowsWidth, w.frame.y, std::min(kListBarWidth, w.frame.width), barHeight};
  auto place = [](host::View *view, const host::Rect &frame) {
    const host::Rect now = host::ViewFrame(view);
    if (now.x != frame.x || now.y != frame.y || now.width != frame.width || now.height != frame.height)
      host::SetViewFrame(view, frame);
  };
  place(w.view, rows);
  place(w.bar, bar);
  host::ShowView(w.bar, w.shown && needed);
}

void commonTail(ListWidget &w) {
  fitBar(w);
  w.originy = clampOrigin(w, w.originy);
  showScroll(w);
  redraw(w);
}

void scrollThere(ListWidget &w, float y) {
  y = clampOrigin(w, y);
  if (y == w.originy) return;
  w.originy = y;
  showScroll(w);
  redraw(w);
}

void scrollIntoView(ListWidget &w, int32_t row) {
  const float y = static_cast<float>(row) * w.rowheight;
  if (y < w.originy)
    scrollThere(w, y);
  else if (y + w.rowheight > w.originy + viewHeight(w))
    scrollThere(w, y + w.rowheight - viewHeight(w));
}

// A row of the list, or -1.
int32_t rowOrNone(const ListWidget &w, int64_t row) {
  return row >= 0 && row < static_cast<int64_t>(w.rowcount) ? static_cast<int32_t>(row) : -1;
}

// The rows a caller's selection names, read up to its -1 and never beyond
// as many entries as there are rows: an array that lost its end is not
// read past that. Rows outside the list are left out.
std::vector<int32_t> rowsOf(const ListWidget &w, const int32_t *array) {
  std::vector<int32_t> rows;
  for (uint32_t i = 0; array && i < w.rowcount && array[i] != -1; ++i)
    if (rowOrNone(w, array[i]) != -1) rows.push_back(array[i]);
  return rows;
}

// The selection becomes `rows`; answers whether the set changed. Having no
// selection and then an empty one is a change.
bool replaceSelection(ListWidget &w, std::vector<int32_t> rows) {
  const std::span<const int32_t> now = selected(w);
  const bool same = w.hasSelection && rows.size() == now.size() &&
                    std::ranges::all_of(rows, [&](int32_t row) { return std::ranges::find(now, row) != now.end(); });
  if (same) return false;
  rows.push_back(-1);
  w.selection = std::move(rows);
  w.hasSelection = true;
  return true;
}

void setList(ListWidget &w, List *list) {
  w.list = list;
  w.rowcount = 0;
  w.rowwidth = 0;
  w.rowheight = kEmptyRowHeight;
  if (list) {
    int32_t width = 0, height = 0;
    for (void *node = TV_FirstNode(list); node; node = TV_NextNode(node)) {
      ++w.rowcount;
      const auto *record = reinterpret_cast<const NodeRecord *>(TV_GetNodeAttr(node, NODEATTR_Record));
      if (!record) continue;
      int32_t rowWidth = 0, rowHeight = 0;
      calcnamefieldsize(w.control, record, &rowWidth, &rowHeight);
      width = std::max(width, rowWidth);
      height = std::max(height, rowHeight);
    }
    w.rowwidth = static_cast<float>(width);
    w.rowheight = std::max(static_cast<float>(height), kEmptyRowHeight);
  }
  if (static_cast<uint32_t>(w.current) >= w.rowcount) w.current = -1;
  commonTail(w);
}

void setCurrent(ListWidget &w, int32_t row) {
  row = rowOrNone(w, row);
  const bool changed = w.multiple ? replaceSelection(w, row == -1 ? std::vector<int32_t>{} : std::vector<int32_t>{row})
                                  : row != w.current;
  w.current = row;
  if (!changed) return;
  if (row != -1) scrollIntoView(w, row);
  commonTail(w);
}

void setSelection(ListWidget &w, const int32_t *array) {
  std::vector<int32_t> rows = rowsOf(w, array);
  const int32_t first = rows.empty() ? -1 : rows.front();
  if (!w.multiple) {
    if (first == w.current) return;
    w.current = first;
  } else {
    w.current = first;
    if (!replaceSelection(w, std::move(rows))) return;
  }
  if (first != -1) scrollIntoView(w, first);
  commonTail(w);
}

// A click on row n with multiple selection: shift extends from the current
// row (the anchor, which stays), command adds or removes one row, a plain
// click selects that row alone.
void clickMultiple(ListWidget &w, int32_t n, uint16_t qualifiers) {
  if (!(qualifiers & host::kQualShift) || w.current == -1) {
    w.current = n;
    if (!(qualifiers & host::kQualCommand)) {
      replaceSelection(w, {n});
      return;
    }
    std::vector<int32_t> rows(selected(w).begin(), selected(w).end());
    if (std::erase(rows, n) == 0) rows.push_back(n);
    replaceSelection(w, std::move(rows));
    return;
  }
  std::vector<int32_t> rows(selected(w).begin(), selected(w).end());
  for (int32_t row = std::min(w.current, n); row <= std::max(w.current, n); ++row)
    if (std::ranges::find(rows, row) == rows.end()) rows.push_back(row);
  replaceSelection(w, std::move(rows));
}

// The owner hears of a change, and may free the widget on the way: nothing
// of the widget is touched after this.
void notifyOwner(ListWidget &w) {
  if (w.control) controls::ListChanged(w.control);
}

// ------------------------------------------------------------ drawing

void drawListFrame(cairo_t *cr, const host::Rect &frame, bool focused) {
  cairo_save(cr);
  cairo_set_line_width(cr, 1);
  cairo_set_source_rgb(cr, 0.55, 0.55, 0.55);
  cairo_rectangle(cr, 0.5, 0.5, frame.width - 1.0, frame.height - 1.0);
  cairo_stroke(cr);
  if (focused) {
    cairo_set_line_width(cr, 2);
    cairo_set_source_rgb(cr, 0.35, 0.55, 0.9);
    cairo_rectangle(cr, 1, 1, frame.width - 2.0, frame.height - 2.0);
    cairo_stroke(cr);
  }
  cairo_restore(cr);
}

void drawRows(const ListWidget &w, cairo_t *cr) {
  const host::Rect frame = host::ViewFrame(w.view);
  const auto first = static_cast<int64_t>(w.originy / w.rowheight);
  const auto last = static_cast<int64_t>((static_cast<float>(frame.height) + w.originy) / w.rowheight) + 1;
  NameRect rect{0, static_cast<double>(first) * w.rowheight - w.originy, static_cast<double>(frame.width), w.rowheight};
  void *node = nodeAt(w, first);
  for (int64_t n = first; node && n <= last && n < static_cast<int64_t>(w.rowcount); ++n) {
    draw_name_rec(cr, w.control, node, &rect, isSelected(w, static_cast<int32_t>(n)) ? 1 : 0, 0, 0);
    rect.y += w.rowheight;
    node = TV_NextNode(node);
  }
  if (rect.y < frame.height) {
    cairo_save(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_rectangle(cr, 0, std::max(0.0, rect.y), frame.width, frame.height - std::max(0.0, rect.y));
    cairo_fill(cr);
    cairo_restore(cr);
  }
  drawListFrame(cr, frame, w.hasfocus != 0);
}

// ------------------------------------------------------------ the mouse

// The 1-based row at y (view pixels) with the first row shown; 0 for none
// or a disabled row.
int32_t rowAt(const ListWidget &w, int32_t y) {
  const auto first = static_cast<int64_t>(w.originy / w.rowheight);
  const float top = static_cast<float>(first) * w.rowheight - w.originy;
  const int64_t row = first + 1 + static_cast<int64_t>((static_cast<float>(y) - top - 1) / w.rowheight);
  if (row < 1 || row > static_cast<int64_t>(w.rowcount) || !rowEnabled(w, row - 1)) return 0;
  return static_cast<int32_t>(row);
}

// The press being tracked in a list: one at a time.
struct ListTracking {
  host::View *view = nullptr;
  host::Timer *timer = nullptr;
  int32_t reported = 0;  // the row last reported, 1-based
  int32_t y = 0;         // the pointer, in view pixels
};

ListTracking &listTracking() {
  static ListTracking press;
  return press;
}

void endListTracking() {
  host::StopTimer(listTracking().timer);
  listTracking() = {};
}

void storeListPointer(const ListWidget &w, const host::Event &event) {
  if (!w.control || !w.control->window) return;
  WindowHandle *window = w.control->window;
  window->mousex = static_cast<int16_t>(std::clamp<int32_t>(event.x, INT16_MIN, INT16_MAX));
  window->mousey = static_cast<int16_t>(std::clamp<int32_t>(event.y, INT16_MIN, INT16_MAX));
}

bool disabledList(const ListWidget &w) { return w.control && (w.control->flags & CTRLFLAG_DISABLED); }

void pressList(ListWidget &w, const host::Event &event) {
  host::FocusView(w.view);
  storeListPointer(w, event);
  endListTracking();
  ListTracking &press = listTracking();
  press.view = w.view;
  press.y = event.viewY;
  press.timer = host::StartTimer(kListTrackingTick, true, &press);
  const int32_t row = rowAt(w, event.viewY);
  press.reported = row;
  if (row == 0) return;
  if (w.multiple)
    clickMultiple(w, row - 1, event.qualifiers);
  else
    w.current = row - 1;
  commonTail(w);
  notifyOwner(w);
}

// A step of the held pointer: the row under it is reported when it changes,
// and the rows scroll toward a pointer held beyond them.
void dragList(ListWidget &w, int32_t y) {
  const auto first = static_cast<int64_t>(w.originy / w.rowheight);
  const float top = static_cast<float>(first) * w.rowheight - w.originy;
  int64_t row = first + static_cast<int64_t>((static_cast<float>(y) - top - 1) / w.rowheight);
  if (y >= 0) ++row;
  const float shown = viewHeight(w) / w.rowheight;
  int64_t target = -1;
  if (row > first && static_cast<float>(row) < static_cast<float>(first) + shown)
    target = -1;
  else if (row > first)
    target = row - static_cast<int64_t>(shown);
  else
    target = row - 1;
  if (target != -1) scrollThere(w, static_cast<float>(target) * w.rowheight);
  ListTracking &press = listTracking();
  if (row == press.reported) return;
  press.reported = clamp32(row);
  commonTail(w);
  notifyOwner(w);
}

// ------------------------------------------------------------ keys

// The next enabled row from `row` on, stepping by `step` with wrapping,
// among at most rowcount - 1 candidates; -1 when none is enabled.
int32_t enabledFrom(const ListWidget &w, int64_t row, int64_t step) {
  const auto count = static_cast<int64_t>(w.rowcount);
  for (int64_t examined = 0; examined < count - 1; ++examined) {
    row = ((row % count) + count) % count;
    if (rowEnabled(w, row)) return static_cast<int32_t>(row);
    row += step;
  }
  return -1;
}

int32_t arrowTarget(const ListWidget &w, bool up) {
  const int64_t last = static_cast<int64_t>(w.rowcount) - 1;
  const int64_t c = w.current;
  if (up) return enabledFrom(w, c == -1 ? 0 : c == 0 ? last : c - 1, -1);
  return enabledFrom(w, c == -1 ? last : c == last ? 0 : c + 1, 1);
}

// The first character of a name, as a code point (its first byte when it
// is no UTF-8), ASCII letters lowered.
uint32_t firstCharacter(const char *name) {
  uint32_t code = static_cast<unsigned char>(name[0]);
  talvenor::app::macros::utf8Length(name, &code);
  return code >= 'A' && code <= 'Z' ? code + ('a' - 'A') : code;
}

// The first enabled row with a name whose first character is not below the
// typed one; -1 when none is.
int32_t typedRow(const ListWidget &w, uint32_t character) {
  int32_t row = 0;
  for (void *node = w.list ? TV_FirstNode(w.list) : nullptr; node; node = TV_NextNode(node), ++row) {
    const auto *name = reinterpret_cast<const char *>(TV_GetNodeAttr(node, NODEATTR_Name));
    if (name && *name && !TV_GetNodeAttr(node, NODEATTR_Flag1) && firstCharacter(name) >= character) return row;
  }
  return -1;
}

void keyScroll(ListWidget &w, uint32_t key) {
  const float page = viewHeight(w) - w.rowheight;
  switch (key) {
    case 1: scrollThere(w, 0); break;
    case 4: scrollThere(w, imageHeight(w) - viewHeight(w)); break;
    case 11: scrollThere(w, w.originy - page); break;
    default: scrollThere(w, w.originy + page); break;
  }
}

// Answers whether the key was the list's.
bool listKey(ListWidget &w, uint32_t character) {
  if (w.rowcount == 0) return false;
  int32_t row = -1;
  switch (character) {
    case 1:
    case 4:
    case 11:
    case 12: keyScroll(w, character); return true;
    case 30:
    case 31:
      row = arrowTarget(w, character == 30);
      if (row == -1) return false;
      break;
    default:
      if (character < 33 || character > 126) return false;
      row = typedRow(w, character);
      if (row == -1) return true;
      break;
  }
  setCurrent(w, row);
  notifyOwner(w);
  return true;
}

// ------------------------------------------------------------ events

// A control's window is held while it hears of its list: a callback may
// free the requester meanwhile.
template <class Action>
void forOwner(ListWidget &w, Action action) {
  WindowHandle *window = w.control ? w.control->window : nullptr;
  ref_window(window);
  action();
  TV_FreeWindow(window);
}

bool listBarEvent(ListWidget &w, const host::Event &event) {
  switch (event.kind) {
    case host::EventKind::ScrollValue: scrollThere(w, static_cast<float>(event.value)); return true;
    case host::EventKind::ScrollArrow:
      scrollThere(w, w.originy + static_cast<float>(event.part) * w.rowheight);
      return true;
    default: return false;
  }
}

bool listEvent(ListWidget &w, host::Event &event, int32_t &answer) {
  answer = 1;
  switch (event.kind) {
    case host::EventKind::Draw:
      if (event.cairo) drawRows(w, event.cairo);
      return true;
    case host::EventKind::MouseDown:
      if (!disabledList(w)) forOwner(w, [&] { pressList(w, event); });
      return true;
    case host::EventKind::Wheel:
      if (event.deltaY != 0) scrollThere(w, w.originy + (event.deltaY > 0 ? -1.0f : 1.0f) * kWheelRows * w.rowheight);
      return true;
    case host::EventKind::KeyDown: {
      bool taken = false;
      if (!disabledList(w)) forOwner(w, [&] { taken = listKey(w, event.character); });
      answer = taken ? 1 : 0;
      return taken;
    }
    case host::EventKind::FocusIn:
    case host::EventKind::FocusOut:
      w.hasfocus = event.kind == host::EventKind::FocusIn ? 1 : 0;
      redraw(w);
      answer = 0;
      return false;  // the window may want to know too
    default: answer = 0; return false;
  }
}

// What the host reports while a button is held in a list.
bool listTrackingEvent(const host::Event &event, int32_t &answer) {
  ListTracking &press = listTracking();
  if (!press.view) return false;
  const bool tick = event.kind == host::EventKind::Timer && event.timer == press.timer;
  const bool pointer = (event.kind == host::EventKind::MouseMove || event.kind == host::EventKind::MouseUp) &&
                       event.window == host::ViewWindow(press.view);
  if (!tick && !pointer) return false;
  answer = 1;
  ListWidget *w = listOf(press.view);
  if (!w || event.kind == host::EventKind::MouseUp) {
    endListTracking();
    return true;
  }
  if (!tick) press.y = event.view == press.view ? event.viewY : event.y - host::ViewFrame(press.view).y;
  const int32_t y = press.y;
  forOwner(*w, [&] { dragList(*w, y); });
  return true;
}

void destroyList(ListWidget *w) {
  if (listTracking().view == w->view) endListTracking();
  host::DestroyView(w->bar);
  host::DestroyView(w->view);
  std::erase_if(listWidgets(), [w](const auto &widget) { return widget.get() == w; });
}

// Widgets whose views the host destroyed with their window go too.
void dropDeadLists() {
  std::vector<ListWidget *> dead;
  for (const auto &widget : listWidgets())
    if (!host::ViewWindow(widget->view)) dead.push_back(widget.get());
  for (ListWidget *w : dead) destroyList(w);
}

void placeList(ListWidget &w, const host::Rect &frame) {
  w.frame = frame;
  commonTail(w);
}

// ------------------------------------------------------------ data

template <class T>
int32_t readData(const void *data, uint32_t size, T &out) {
  if (size != sizeof(T)) return VIEWSTATUS_SIZEMISMATCH;
  std::memcpy(&out, data, sizeof(T));
  return VIEWSTATUS_OK;
}

int32_t setListData(ListWidget &w, uint32_t tag, uint32_t size, const void *data) {
  int32_t status = VIEWSTATUS_OK;
  switch (tag) {
    case VIEWDATA_APP: return readData(data, size, w.app);
    case VIEWDATA_CONTROL: return readData(data, size, w.control);
    case VIEWDATA_MULTIPLE: return readData(data, size, w.multiple);
    case VIEWDATA_LIST: {
      List *list = nullptr;
      if ((status = readData(data, size, list)) == VIEWSTATUS_OK) setList(w, list);
      return status;
    }
    case VIEWDATA_CURRENT: {
      int32_t row = -1;
      if ((status = readData(data, size, row)) == VIEWSTATUS_OK) setCurrent(w, row);
      return status;
    }
    case VIEWDATA_SELECTION: {
      const int32_t *array = nullptr;
      if ((status = readData(data, size, array)) == VIEWSTATUS_OK) setSelection(w, array);
      return status;
    }
    default: return VIEWSTATUS_NOTSUPPORTED;
  }
}

// With single selection the selection is the current row.
const int32_t *selectionOf(ListWidget &w) {
  if (!w.multiple) {
    w.selection = {w.current, -1};
    w.hasSelection = true;
  }
  return w.hasSelection ? w.selection.data() : nullptr;
}

int32_t getListData(ListWidget &w, uint32_t tag, uint32_t size, void *data, uint32_t *actual) {
  float frame[4] = {};
  int32_t current = -1;
  const int32_t *array = nullptr;
  const ListWidget *record = &w;
  const void *field = nullptr;
  uint32_t length = 0;
  switch (tag) {
    case VIEWDATA_APP: field = &w.app, length = sizeof(w.app); break;
    case VIEWDATA_CONTROL: field = &w.control, length = sizeof(w.control); break;
    case VIEWDATA_LIST: field = &w.list, length = sizeof(w.list); break;
    case VIEWDATA_MULTIPLE: field = &w.multiple, length = sizeof(w.multiple); break;
    case VIEWDATA_RECORD: field = &record, length = sizeof(record); break;
    case VIEWDATA_FRAME: {
      const host::Rect rows = host::ViewFrame(w.view);
      frame[0] = static_cast<float>(rows.x), frame[1] = static_cast<float>(rows.y);
      frame[2] = static_cast<float>(rows.width), frame[3] = static_cast<float>(rows.height);
      field = frame, length = sizeof(frame);
      break;
    }
    case VIEWDATA_CURRENT:
      current = !w.multiple ? w.current : selected(w).empty() ? -1 : selected(w).front();
      field = &current, length = sizeof(current);
      break;
    case VIEWDATA_SELECTION:
      array = selectionOf(w);
      field = &array, length = sizeof(array);
      break;
    default: return VIEWSTATUS_NOTSUPPORTED;
  }
  return answerData(field, length, size, data, actual);
}

}  // namespace

// ---------------------------------------------------------------------------
// The host events of the toolkit's views.

bool win::HandleViewEvent(host::Event &event, int32_t &answer) {
  if (listTrackingEvent(event, answer)) return true;
  if (ListWidget *list = listOf(event.view); list && event.viewData == list) return listEvent(*list, event, answer);
  if (ListWidget *list = listOfBar(event.view); list && event.viewData == list && listBarEvent(*list, event)) {
    answer = 1;
    return true;
  }
  if (isTrackingTick(event)) {
    answer = 1;
    sendwinmsg(tracking().draw->window, WINMSG_TICK, 0, 0, 0);
    return true;
  }
  if (isTracked(event) && trackEvent(event, answer)) return true;
  ViewInstance *instance = instanceOf(event.view);
  if (!instance || instance != event.viewData || instance->viewclass != VIEWCLASS_DRAWING) return false;
  switch (event.kind) {
    case host::EventKind::Draw: answer = drawCycle(*instance, event); return true;
    case host::EventKind::MouseDown: return startTracking(*instance, event, answer);
    case host::EventKind::FocusIn:
    case host::EventKind::FocusOut:
      // Others may want to know of the focus too: the event is not consumed.
      if (instance->draw) instance->draw->hasfocus = event.kind == host::EventKind::FocusIn ? 1 : 0;
      return false;
    default: return false;
  }
}

void win::EndTracking(const DrawHandle *draw) {
  if (draw && tracking().draw == draw) endTracking();
}

// ---------------------------------------------------------------------------
// Classes and views.

int32_t init_layout_class(apphandle app) { return registerClass(app, VIEWCLASS_LAYOUT); }
int32_t init_drawing_class(apphandle app) { return registerClass(app, VIEWCLASS_DRAWING); }
int32_t init_listview_class(apphandle app) { return registerClass(app, VIEWCLASS_LISTVIEW); }

int32_t init_window_classes(apphandle app) {
  return init_layout_class(app) && init_drawing_class(app) && init_listview_class(app) ? 1 : 0;
}

void cleanup_layout_class(apphandle app) { unregisterClass(app, VIEWCLASS_LAYOUT); }
void cleanup_drawing_class(apphandle app) { unregisterClass(app, VIEWCLASS_DRAWING); }
void cleanup_listview_class(apphandle app) { unregisterClass(app, VIEWCLASS_LISTVIEW); }

void cleanup_window_classes(apphandle app) {
  ViewClasses *classes = classesOf(app);
  if (!classes) return;
  cleanup_layout_class(app);
  cleanup_drawing_class(app);
  cleanup_listview_class(app);
  TV_MFree(classes);
  app->viewclasses = nullptr;
}

int32_t CreateLayoutWidget(apphandle app, void *window, const WinRect *bounds, void **view) {
  return createWidget(app, VIEWCLASS_LAYOUT, window, bounds, view);
}

int32_t CreateDrawingWidget(apphandle app, void *window, const WinRect *bounds, void **view) {
  return createWidget(app, VIEWCLASS_DRAWING, window, bounds, view);
}

int32_t CreateListviewWidget(apphandle app, void *window, const WinRect *bounds, int32_t growbox, void **container) {
  if (!container) return VIEWSTATUS_PARAMETER;
  *container = nullptr;
  const ViewClasses *classes = classesOf(app);
  if (!classes || !classes->registered[VIEWCLASS_LISTVIEW]) return VIEWSTATUS_NOTFOUND;
  dropDeadLists();
  auto widget = std::make_unique<ListWidget>();
  ListWidget &w = *widget;
  w.app = app;
  w.growbox = growbox != 0;
  auto *home = static_cast<host::Window *>(window);
  const host::Rect frame = rectOf(bounds);
  w.view = host::CreateDrawingView(home, frame, &w);
  w.bar = host::CreateScrollBar(home, true, frame, &w);
  if (!w.view || !w.bar) {
    host::DestroyView(w.view);
    host::DestroyView(w.bar);
    return VIEWSTATUS_NOMEMORY;
  }
  placeList(w, frame);
  *container = w.view;
  listWidgets().push_back(std::move(widget));
  return VIEWSTATUS_OK;
}

int32_t setlistviewdata(void *view, uint32_t tag, uint32_t size, const void *data) {
  ListWidget *w = listOf(view);
  if (!w || !data) return VIEWSTATUS_PARAMETER;
  return setListData(*w, tag, size, data);
}

int32_t getlistviewdata(void *view, uint32_t tag, uint32_t size, void *data, uint32_t *actual) {
  ListWidget *w = listOf(view);
  return w ? getListData(*w, tag, size, data, actual) : VIEWSTATUS_PARAMETER;
}

host::View *win::ListWidgetBar(void *container) {
  const ListWidget *w = listOf(container);
  return w ? w->bar : nullptr;
}

void win::PlaceListWidget(void *container, const host::Rect &frame) {
  if (ListWidget *w = listOf(container)) placeList(*w, frame);
}

void win::ShowListWidgetBar(void *container, bool shown) {
  ListWidget *w = listOf(container);
  if (!w) return;
  w->shown = shown;
  fitBar(*w);
}

void DisposeWidget(void *view) {
  if (ListWidget *list = listOf(view)) {
    destroyList(list);
    return;
  }
  ViewInstance *instance = instanceOf(view);
  if (!instance) return;
  if (tracking().view == view) endTracking();
  host::DestroyView(instance->view);
  dropDeadInstances();
}

int32_t setdrawingviewdata(void *view, uint32_t tag, uint32_t size, const void *data) {
  ViewInstance *instance = drawingInstanceOf(view);
  if (!instance || !data) return VIEWSTATUS_PARAMETER;
  switch (tag) {
    case VIEWDATA_DRAWHANDLE:
      if (size != sizeof(DrawHandle *)) return VIEWSTATUS_SIZEMISMATCH;
      std::memcpy(&instance->draw, data, sizeof(DrawHandle *));
      if (instance->draw) instance->draw->view = view;
      return VIEWSTATUS_OK;
    case VIEWDATA_FRAMESTYLE:
      if (size != sizeof(uint16_t)) return VIEWSTATUS_SIZEMISMATCH;
      std::memcpy(&instance->framestyle, data, sizeof(uint16_t));
      return VIEWSTATUS_OK;
    default: return VIEWSTATUS_NOTSUPPORTED;
  }
}

int32_t getdrawingviewdata(void *view, uint32_t tag, uint32_t size, void *data, uint32_t *actual) {
  ViewInstance *instance = drawingInstanceOf(view);
  if (!instance) return VIEWSTATUS_PARAMETER;
  const void *field = nullptr;
  uint32_t length = 0;
  switch (tag) {
    case VIEWDATA_DRAWHANDLE: field = &instance->draw, length = sizeof(DrawHandle *); break;
    case VIEWDATA_FRAMESTYLE: field = &instance->framestyle, length = sizeof(uint16_t); break;
    default: return VIEWSTATUS_NOTSUPPORTED;
  }
  return answerData(field, length, size, data, actual);
}

// ---------------------------------------------------------------------------
// The parking window.

int32_t create_mdi_frame_window(apphandle app) {
  ViewClasses *classes = classesOf(app);
  if (!classes) return 0;
  if (!classes->parkingwindow) classes->parkingwindow = host::ParkingWindow();
  return classes->parkingwindow ? 1 : 0;
}

void close_mdi_frame_window(apphandle app) {
  ViewClasses *classes = classesOf(app);
  if (!classes || !classes->parkingwindow) return;
  host::DestroyWindow(static_cast<host::Window *>(classes->parkingwindow));
  classes->parkingwindow = nullptr;
  dropDeadInstances();
  dropDeadLists();
}

// ---------------------------------------------------------------------------
// Screens: one desktop, whose facts live in the application record.

void *TV_OpenScreenA(apphandle, const TagItem *) { return nullptr; }

void *(TV_OpenScreen)(apphandle app, ...) {
  COLLECT_TAGS(tags, app, app, "TV_OpenScreen");
  return TV_OpenScreenA(app, tags);
}

void TV_CloseScreen(void *) {}

uintptr_t TV_GetScreenAttr(void *, uint32_t) { return 0; }

void TV_SetScreenAttrA(void *, const TagItem *tags) {
  const TagItem *cursor = tags;
  while (OS_NextTagItem(&cursor)) {
  }
}

void(TV_SetScreenAttr)(void *screen, ...) {
  COLLECT_TAGS(tags, screen, nullptr, "TV_SetScreenAttr");
  TV_SetScreenAttrA(screen, tags);
}
