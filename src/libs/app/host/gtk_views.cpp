// The views of the GTK backend: drawing views and scroll bars, where they
// sit in their window, and the keyboard focus among them.
#include <algorithm>

#include "gtk_internal.h"

namespace talvenor::host::gtk {

namespace {

// Focus changes reach the framework on the loop, after GTK is done with
// the change that caused them; a view gone meanwhile hears nothing.
void queueViewEvent(View &view, EventKind kind) {
  struct Pending {
    View *view;
    EventKind kind;
  };
  g_idle_add_full(
      G_PRIORITY_HIGH_IDLE,
      [](gpointer data) -> gboolean {
        const auto *pending = static_cast<Pending *>(data);
        if (IsLive(pending->view)) {
          Event event;
          event.kind = pending->kind;
          Address(event, pending->view->window, pending->view);
          Deliver(event);
        }
        return G_SOURCE_REMOVE;
      },
      new Pending{&view, kind}, [](gpointer data) { delete static_cast<Pending *>(data); });
}

// The arrows report and leave moving to the framework; page areas and the
// thumb move the bar, which reports the new value.
gboolean onScrollChange(GtkRange *, GtkScrollType scroll, gdouble, gpointer data) {
  auto *view = static_cast<View *>(data);
  int32_t part = 0;
  if (scroll == GTK_SCROLL_STEP_BACKWARD || scroll == GTK_SCROLL_STEP_UP || scroll == GTK_SCROLL_STEP_LEFT) part = -1;
  if (scroll == GTK_SCROLL_STEP_FORWARD || scroll == GTK_SCROLL_STEP_DOWN || scroll == GTK_SCROLL_STEP_RIGHT) part = 1;
  if (part == 0) return FALSE;
  Event event;
  event.kind = EventKind::ScrollArrow;
  Address(event, view->window, view);
  event.part = part;
  event.value = view->value;
  Deliver(event);
  return TRUE;
}

void onScrollValue(GtkAdjustment *adjustment, gpointer data) {
  auto *view = static_cast<View *>(data);
  if (host(*view).settingBar) return;
  const auto value = static_cast<int32_t>(gtk_adjustment_get_value(adjustment) + 0.5);
  if (value == view->value) return;
  view->value = value;
  Event event;
  event.kind = EventKind::ScrollValue;
  Address(event, view->window, view);
  event.value = value;
  Deliver(event);
}

// The view is kept on the widget, as for controls: GTK reports the focus
// given to it by widget, and a widget that names no view takes the focus
// away from the view again.
GtkWidget *makeDrawingArea(View *handle) {
  GtkWidget *area = gtk_drawing_area_new();
  gtk_widget_set_can_focus(area, TRUE);
  g_object_set_data(G_OBJECT(area), kViewKey, handle);
  g_signal_connect(area, "draw", G_CALLBACK(DrawView), handle);
  ListenToViewInput(area, handle);
  return area;
}

GtkWidget *makeScrollBar(GtkHostView &view, ViewKind kind) {
  view.adjustment = gtk_adjustment_new(0, 0, 110, 1, 10, 10);
  const GtkOrientation orientation =
      kind == ViewKind::VerticalBar ? GTK_ORIENTATION_VERTICAL : GTK_ORIENTATION_HORIZONTAL;
  GtkWidget *bar = gtk_scrollbar_new(orientation, view.adjustment);
  View *handle = &view;
  g_signal_connect(bar, "change-value", G_CALLBACK(onScrollChange), handle);
  g_signal_connect(view.adjustment, "value-changed", G_CALLBACK(onScrollValue), handle);
  ListenToBarWheel(bar, handle);
  gtk_widget_show(bar);
  gtk_widget_get_preferred_width(bar, &view.minimumWidth, nullptr);
  gtk_widget_get_preferred_height(bar, &view.minimumHeight, nullptr);
  gtk_widget_hide(bar);
  return bar;
}

}  // namespace

gboolean DrawView(GtkWidget *, cairo_t *cr, gpointer data) {
  auto *view = static_cast<View *>(data);
  GdkRectangle clip;
  if (!gdk_cairo_get_clip_rectangle(cr, &clip)) return TRUE;
  Event event;
  event.kind = EventKind::Draw;
  Address(event, view->window, view);
  event.cairo = cr;
  event.bounds = BoundsOfRectangle(clip);
  Deliver(event);
  return TRUE;
}

void MoveFocus(Window &window, View *view) {
  if (view == window.focus) return;
  if (window.focus) queueViewEvent(*window.focus, EventKind::FocusOut);
  window.focus = view;
  if (view) queueViewEvent(*view, EventKind::FocusIn);
}

std::unique_ptr<View> GtkBackend::makeView(Window &, ViewKind kind) {
  auto view = std::make_unique<GtkHostView>();
  view->widget = kind == ViewKind::Drawing ? makeDrawingArea(view.get()) : makeScrollBar(*view, kind);
  return view;
}

namespace {

// A scroll bar given less than its parts need (a window narrower than its
// bottom panel leaves the bar none) is hidden until it has room: GTK cannot
// lay its parts out in less, and says so on every allocation.
bool hasRoom(const GtkHostView &view) {
  if (view.kind != ViewKind::HorizontalBar && view.kind != ViewKind::VerticalBar) return true;
  return view.frame.width >= view.minimumWidth && view.frame.height >= view.minimumHeight;
}

}  // namespace

void GtkBackend::placeView(View &view) {
  GtkHostView &v = host(view);
  const bool room = hasRoom(v);
  PlaceInLayout(host(*view.window).layout, v.widget, view.frame);
  gtk_widget_set_visible(v.widget, view.visible && room);
}

void GtkBackend::moveView(View &view, Window &from) {
  GtkWidget *widget = host(view).widget;
  g_object_ref(widget);
  gtk_container_remove(GTK_CONTAINER(host(from).layout), widget);
  placeView(view);
  g_object_unref(widget);
}

// GTK reports the grab back through set-focus, which finds the change made.
void GtkBackend::focusView(View &view) {
  if (view.window->focus == &view) return;
  MoveFocus(*view.window, &view);
  gtk_widget_grab_focus(host(view).widget);
}

void GtkBackend::applyScrollBar(View &view) {
  GtkHostView &v = host(view);
  v.settingBar = true;
  const double page = std::max(1, view.page);
  gtk_adjustment_configure(v.adjustment, view.value, 0, view.maximum + view.page, 1, page, view.page);
  v.settingBar = false;
}

void GtkBackend::invalidate(View &view, const Bounds &area) {
  gtk_widget_queue_draw_area(host(view).widget, area.left, area.top, area.right - area.left + 1,
                             area.bottom - area.top + 1);
}

// GTK draws every marked area afresh and keeps no pixels of a view that
// could be moved: the whole area is drawn again.
void GtkBackend::scrollView(View &view, const Bounds &area, int32_t, int32_t) { invalidate(view, area); }

Rect GtkBackend::placedFrame(View &view) {
  GtkAllocation allocation;
  gtk_widget_get_allocation(host(view).widget, &allocation);
  return {allocation.x, allocation.y, allocation.width, allocation.height};
}

Size GtkBackend::naturalSize(View &view) {
  GtkRequisition natural{};
  gtk_widget_get_preferred_size(host(view).widget, nullptr, &natural);
  return {natural.width, natural.height};
}

// The arrows as a click on them would; the rest moves the bar.
void GtkBackend::useScrollBar(View &view, int32_t part, int32_t value) {
  GtkHostView &v = host(view);
  if (part == -1 || part == 1) {
    gboolean stopped = FALSE;
    g_signal_emit_by_name(v.widget, "change-value", part < 0 ? GTK_SCROLL_STEP_BACKWARD : GTK_SCROLL_STEP_FORWARD,
                          static_cast<double>(view.value), &stopped);
    return;
  }
  const int32_t wanted = part == 0 ? value : view.value + (part < 0 ? -view.page : view.page);
  gtk_adjustment_set_value(v.adjustment, std::clamp(wanted, 0, view.maximum));
}

}  // namespace talvenor::host::gtk
