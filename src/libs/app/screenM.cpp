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
#include <string_view>
#include <vector>

#include "TalvenorApp.h"
#include "tagargs.h"
#include "win_internal.h"

namespace win = talvenor::app::win;
namespace controls = talvenor::app::controls;

namespace host = talvenor::host;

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

int32_t createWidget(apphandle app, uint16_t viewclass, void *window, const WinRect *bounds, void **view) {
  if (!view) return VIEWSTATUS_PARAMETER;
  *view = nullptr;
  const auto *classes = app ? static_cast<const ViewClasses *>(app->viewclasses) : nullptr;
  if (!classes || !classes->registered[viewclass]) return VIEWSTATUS_NOTFOUND;
  dropDeadInstances();
  auto instance = std::make_unique<ViewInstance>();
  instance->viewclass = viewclass;
  host::Rect frame;
  if (bounds)
    frame = {bounds->left, bounds->top, std::max(0, bounds->right - bounds->left + 1),
             std::max(0, bounds->bottom - bounds->top + 1)};
  instance->view = host::CreateDrawingView(static_cast<host::Window *>(window), frame, instance.get());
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
  sendwinmsg(window, WINMSG_DRAWCONTROL, controls::ControlId(draw->ownercontrol), 0, 0);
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
    sendwinmsg(window, WINMSG_CONTROL, controls::ControlId(draw->ownercontrol), data, 0);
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
    sendwinmsg(window, WINMSG_CONTROL, controls::ControlId(draw->ownercontrol), 3, 0);
    return;
  }
  const uint16_t type = button == host::kButtonMiddle      ? WINMSG_BUTTON3UP
                        : button == host::kButtonSecondary ? WINMSG_BUTTON2UP
                                                           : WINMSG_BUTTONUP;
  sendwinmsg(window, type, 0, clickData(clicks), 0);
}

void sendMove(DrawHandle *draw) {
  if (draw->ownercontrol)
    sendwinmsg(draw->window, WINMSG_CONTROL, controls::ControlId(draw->ownercontrol), 4, 0);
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
    case host::EventKind::Qualifiers:
      noteQualifiers(window, event.qualifiers);
      return true;
    case host::EventKind::MouseDown:  // other buttons while one is held
      return true;
    default:
      return false;
  }
}

bool isTrackingTick(const host::Event &event) {
  return event.kind == host::EventKind::Timer && tracking().timer && event.timer == tracking().timer;
}

}  // namespace

// ---------------------------------------------------------------------------
// The host events of the toolkit's views.

bool win::HandleViewEvent(host::Event &event, int32_t &answer) {
  if (isTrackingTick(event)) {
    answer = 1;
    sendwinmsg(tracking().draw->window, WINMSG_TICK, 0, 0, 0);
    return true;
  }
  if (isTracked(event) && trackEvent(event, answer)) return true;
  ViewInstance *instance = instanceOf(event.view);
  if (!instance || instance != event.viewData || instance->viewclass != VIEWCLASS_DRAWING) return false;
  switch (event.kind) {
    case host::EventKind::Draw:
      answer = drawCycle(*instance, event);
      return true;
    case host::EventKind::MouseDown:
      return startTracking(*instance, event, answer);
    case host::EventKind::FocusIn:
    case host::EventKind::FocusOut:
      // Others may want to know of the focus too: the event is not consumed.
      if (instance->draw) instance->draw->hasfocus = event.kind == host::EventKind::FocusIn ? 1 : 0;
      return false;
    default:
      return false;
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

void DisposeWidget(void *view) {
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
    default:
      return VIEWSTATUS_NOTSUPPORTED;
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
  if (actual) *actual = length;
  if (!data) return VIEWSTATUS_OK;  // only the size was asked for
  if (size != length) return VIEWSTATUS_SIZEMISMATCH;
  std::memcpy(data, field, length);
  return VIEWSTATUS_OK;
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
