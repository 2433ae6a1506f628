// The views of the GTK backend: drawing views and scroll bars, where they
// sit in their window, and the keyboard focus among them.
#include <algorithm>
#include <deque>

#include "gtk_internal.h"
#include "gtk_x11.h"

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

// The copies sent to the X server that its events may not yet know of:
// an exposure it reported before making a copy lays bare what the copy
// then moved, so that part is drawn again where it went as well.
struct ServerCopy {
  unsigned long serial;  // the copy's request
  ::Window drawable;
  GdkRectangle area;  // in the native window's pixels
  int32_t dx, dy;
};

std::deque<ServerCopy> &serverCopies() {
  static std::deque<ServerCopy> copies;
  return copies;
}

// Part of a native window drawn again, in its pixels.
void invalidateNative(Display *display, ::Window drawable, GdkRectangle rect) {
  GdkDisplay *gdk = gdk_x11_lookup_xdisplay(display);
  GdkWindow *window = gdk ? gdk_x11_window_lookup_for_display(gdk, drawable) : nullptr;
  if (!window) return;
  const int scale = std::max(1, gdk_window_get_scale_factor(window));
  const GdkRectangle points{rect.x / scale, rect.y / scale, (rect.x + rect.width + scale - 1) / scale - rect.x / scale,
                            (rect.y + rect.height + scale - 1) / scale - rect.y / scale};
  gdk_window_invalidate_rect(window, &points, TRUE);
}

// Sees every X event before GDK does. A copy asks the server to report what
// it could not copy (a part covered by another window or off the screen):
// that part is drawn again.
GdkFilterReturn watchServerCopies(GdkXEvent *raw, GdkEvent *, gpointer) {
  auto *event = static_cast<XEvent *>(raw);
  std::deque<ServerCopy> &copies = serverCopies();
  const unsigned long serial = event->xany.serial;
  if (event->type == Expose) {
    const XExposeEvent &e = event->xexpose;
    for (const ServerCopy &copy : copies) {
      if (copy.drawable != e.window || serial >= copy.serial) continue;
      GdkRectangle moved{e.x + copy.dx, e.y + copy.dy, e.width, e.height}, inside;
      if (gdk_rectangle_intersect(&moved, &copy.area, &inside)) invalidateNative(e.display, e.window, inside);
    }
  }
  // The server made every copy up to the request this event followed.
  while (!copies.empty() && copies.front().serial <= serial) copies.pop_front();
  if (event->type == GraphicsExpose) {
    const XGraphicsExposeEvent &e = event->xgraphicsexpose;
    invalidateNative(e.display, e.drawable, {e.x, e.y, e.width, e.height});
    return GDK_FILTER_REMOVE;
  }
  return event->type == NoExpose ? GDK_FILTER_REMOVE : GDK_FILTER_CONTINUE;
}

// Whether a widget other than `widget` is shown over part of `area` (in
// the widget's parent).
bool sharedWithSibling(GtkWidget *widget, const GdkRectangle &area) {
  GtkWidget *parent = gtk_widget_get_parent(widget);
  if (!GTK_IS_CONTAINER(parent)) return true;
  GList *children = gtk_container_get_children(GTK_CONTAINER(parent));
  bool shared = false;
  for (GList *item = children; item && !shared; item = item->next) {
    auto *other = static_cast<GtkWidget *>(item->data);
    if (other == widget || !gtk_widget_get_mapped(other)) continue;
    GtkAllocation at;
    gtk_widget_get_allocation(other, &at);
    shared = gdk_rectangle_intersect(&at, &area, nullptr);
  }
  g_list_free(children);
  return shared;
}

// The pixels of `area` of a drawing widget moved by (dx, dy) within it by
// the X server, and what nothing moved into marked for drawing; damage
// waiting in the area moves with the pixels and stays where it was. False,
// with nothing done, where the server cannot copy them.
bool copyOnServer(GtkWidget *widget, const Bounds &area, int32_t dx, int32_t dy) {
  GdkWindow *own = gtk_widget_is_drawable(widget) ? gtk_widget_get_window(widget) : nullptr;
  if (!own || !gtk_widget_get_has_window(widget)) return false;
  const GdkRectangle whole{area.left, area.top, area.right - area.left + 1, area.bottom - area.top + 1};
  GdkRectangle shown{0, 0, gdk_window_get_width(own), gdk_window_get_height(own)};
  if (!gdk_rectangle_intersect(&whole, &shown, &shown)) return false;
  if (std::abs(dx) >= shown.width || std::abs(dy) >= shown.height) return false;
  GtkAllocation at;
  gtk_widget_get_allocation(widget, &at);
  if (sharedWithSibling(widget, {at.x + shown.x, at.y + shown.y, shown.width, shown.height})) return false;
  // Where the area lies in the native window under the widget's.
  GdkWindow *native = own;
  double x = shown.x, y = shown.y;
  while (native && !gdk_window_has_native(native)) {
    gdk_window_coords_to_parent(native, x, y, &x, &y);
    native = gdk_window_get_parent(native);
  }
  if (!native || !GDK_IS_X11_WINDOW(native)) return false;
  static const bool watching = [] {
    gdk_window_add_filter(nullptr, watchServerCopies, nullptr);
    return true;
  }();
  (void)watching;
  const int scale = std::max(1, gdk_window_get_scale_factor(native));
  const GdkRectangle copied{static_cast<int>(x) * scale, static_cast<int>(y) * scale, shown.width * scale,
                            shown.height * scale};
  Display *display = GDK_WINDOW_XDISPLAY(native);
  const ::Window drawable = GDK_WINDOW_XID(native);
  XGCValues values{};
  values.graphics_exposures = True;
  GC gc = XCreateGC(display, drawable, GCGraphicsExposures, &values);
  const int moveX = dx * scale, moveY = dy * scale;
  const unsigned long serial = NextRequest(display);
  XCopyArea(display, drawable, drawable, gc, copied.x + std::max(-moveX, 0), copied.y + std::max(-moveY, 0),
            static_cast<unsigned>(copied.width - std::abs(moveX)),
            static_cast<unsigned>(copied.height - std::abs(moveY)), copied.x + std::max(moveX, 0),
            copied.y + std::max(moveY, 0));
  XFreeGC(display, gc);
  serverCopies().push_back({serial, drawable, copied, moveX, moveY});
  // Damage not yet drawn moves with the pixels and stays where it was.
  cairo_region_t *pending = gdk_window_get_update_area(own);
  if (!pending) pending = cairo_region_create();
  cairo_region_t *moved = cairo_region_copy(pending);
  cairo_region_intersect_rectangle(moved, &shown);
  cairo_region_translate(moved, dx, dy);
  cairo_region_intersect_rectangle(moved, &shown);
  cairo_region_union(pending, moved);
  cairo_region_destroy(moved);
  // What nothing moved into: the band of each moving side.
  const GdkRectangle across{shown.x, dy > 0 ? shown.y : shown.y + shown.height + dy, shown.width, std::abs(dy)};
  const GdkRectangle along{dx > 0 ? shown.x : shown.x + shown.width + dx, shown.y, std::abs(dx), shown.height};
  for (const GdkRectangle &band : {across, along})
    if (band.width > 0 && band.height > 0) cairo_region_union_rectangle(pending, &band);
  // The rest of the asked area outside the window is not shown: nothing to draw.
  gdk_window_invalidate_region(own, pending, FALSE);
  cairo_region_destroy(pending);
  return true;
}

}  // namespace

gboolean DrawView(GtkWidget *, cairo_t *cr, gpointer data) {
  auto *view = static_cast<View *>(data);
  host(*view).damaged = 0;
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

// GTK unions each rectangle into the window's waiting region: past
// kMostDamageRectangles the box around all of them is asked for instead,
// which takes in the rectangles waiting and keeps the region one box.
void GtkBackend::invalidate(View &view, const Bounds &area) {
  GtkHostView &v = host(view);
  Bounds asked = area;
  if (v.damaged++ == 0) {
    v.damageBox = area;
  } else {
    v.damageBox = {std::min(v.damageBox.left, area.left), std::min(v.damageBox.top, area.top),
                   std::max(v.damageBox.right, area.right), std::max(v.damageBox.bottom, area.bottom)};
    if (v.damaged > kMostDamageRectangles) asked = v.damageBox;
  }
  gtk_widget_queue_draw_area(v.widget, asked.left, asked.top, asked.right - asked.left + 1,
                             asked.bottom - asked.top + 1);
}

// A view's pixels move on the X server, which keeps them: only the bands
// nothing moved into are drawn again. Where the server cannot copy (the
// view not shown, another widget over it), the whole area is drawn again.
void GtkBackend::scrollView(View &view, const Bounds &area, int32_t dx, int32_t dy) {
  if (!copyOnServer(host(view).widget, area, dx, dy)) invalidate(view, area);
}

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
