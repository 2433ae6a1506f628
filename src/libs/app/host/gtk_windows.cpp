// The windows of the GTK backend, and the pointer's shape over them.
#include <algorithm>
#include <utility>

#include "gtk_internal.h"
#include "gtk_x11.h"

namespace talvenor::host::gtk {

namespace {

void onRealize(GtkWidget *widget, gpointer) {
  if (GdkCursor *cursor = CurrentGtk().pointer) gdk_window_set_cursor(gtk_widget_get_window(widget), cursor);
}

gboolean onDelete(GtkWidget *, GdkEvent *, gpointer data) {
  auto *window = static_cast<Window *>(data);
  Event event;
  event.kind = EventKind::WindowClose;
  Address(event, window, nullptr);
  Deliver(event);
  return TRUE;  // the framework decides what closing means
}

bool sameBounds(const Bounds &a, const Bounds &b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Changes the framework asked for itself are not reported back.
gboolean onConfigure(GtkWidget *widget, GdkEventConfigure *configure, gpointer data) {
  auto *window = static_cast<Window *>(data);
  GdkWindow *native = gtk_widget_get_window(widget);
  GdkRectangle outer;
  int x = 0, y = 0;
  gdk_window_get_frame_extents(native, &outer);
  gdk_window_get_origin(native, &x, &y);
  const int bars = BarsHeight(host(*window));
  window->insets = {x - outer.x, y - outer.y + bars, outer.x + outer.width - (x + configure->width),
                    outer.y + outer.height - (y + configure->height)};
  const Bounds frame = BoundsOfRectangle(outer);
  if (sameBounds(frame, window->frame)) return FALSE;
  window->frame = frame;
  SetLayoutSize(host(*window).layout, configure->width, configure->height - bars);
  ReportFrame(*window);
  return FALSE;
}

void reportActive(Window &window, bool active) {
  Event event;
  event.kind = active ? EventKind::WindowActivated : EventKind::WindowDeactivated;
  Address(event, &window, nullptr);
  Deliver(event);
}

gboolean reportInactive(gpointer data) {
  auto *window = static_cast<GtkHostWindow *>(data);
  window->inactiveReport = 0;
  reportActive(*window, false);
  return G_SOURCE_REMOVE;
}

// X gives the keyboard to a window that has it only because the pointer
// is over it (no window manager, the focus left to the pointer) by taking
// it away and handing it back, and GTK reports the window inactive and
// active again in one go: a drag under way would be given up for nothing.
// So a deactivation is told once the events that came with it are served,
// and not at all when the window was active again by then (nor that
// return).
void onActive(GtkWidget *widget, GParamSpec *, gpointer data) {
  GtkHostWindow &window = host(*static_cast<Window *>(data));
  if (!gtk_window_is_active(GTK_WINDOW(widget))) {
    if (!window.inactiveReport) window.inactiveReport = g_idle_add(reportInactive, &window);
    return;
  }
  if (window.inactiveReport) {
    g_source_remove(std::exchange(window.inactiveReport, 0));
    return;
  }
  reportActive(window, true);
}

// The user moved the focus (a click, Tab): the window follows it.
void onSetFocus(GtkWindow *, GtkWidget *focus, gpointer data) {
  auto *window = static_cast<Window *>(data);
  View *view = nullptr;
  for (GtkWidget *widget = focus; widget && !view; widget = gtk_widget_get_parent(widget))
    view = static_cast<View *>(g_object_get_data(G_OBJECT(widget), kViewKey));
  if (view && (!IsLive(view) || view->window != window)) view = nullptr;
  MoveFocus(*window, view);
}

void setKindHints(GtkWindow *widget, WindowKind kind) {
  switch (kind) {
    case WindowKind::Requester:
    case WindowKind::SubRequester: gtk_window_set_type_hint(widget, GDK_WINDOW_TYPE_HINT_DIALOG); break;
    case WindowKind::Floating:
    case WindowKind::Palette:
      gtk_window_set_type_hint(widget, GDK_WINDOW_TYPE_HINT_UTILITY);
      gtk_window_set_skip_taskbar_hint(widget, TRUE);
      break;
    default: break;
  }
  // A palette coming back with its application does not take the keyboard.
  if (kind == WindowKind::Palette) gtk_window_set_focus_on_map(widget, FALSE);
}

// The views' container; in a document window below the box of its bars.
void addContent(GtkHostWindow &window, WindowKind kind) {
  window.layout = NewLayout();
  if (kind == WindowKind::Document) {
    GtkWidget *box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    window.bars = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_box_pack_start(GTK_BOX(box), window.bars, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), window.layout, TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(window.widget), box);
    gtk_widget_show(box);
  } else {
    gtk_container_add(GTK_CONTAINER(window.widget), window.layout);
  }
  gtk_widget_show(window.layout);
}

void listenToWindow(GtkWidget *widget, Window *handle) {
  g_signal_connect(widget, "delete-event", G_CALLBACK(onDelete), handle);
  g_signal_connect(widget, "configure-event", G_CALLBACK(onConfigure), handle);
  g_signal_connect(widget, "notify::is-active", G_CALLBACK(onActive), handle);
  g_signal_connect(widget, "realize", G_CALLBACK(onRealize), nullptr);
  g_signal_connect(widget, "set-focus", G_CALLBACK(onSetFocus), handle);
  ListenToWindowInput(widget, handle);
}

uint32_t premultiplied(uint32_t argb) {
  const uint32_t alpha = argb >> 24;
  auto channel = [alpha](uint32_t value) { return (value * alpha + 127) / 255; };
  return alpha << 24 | channel((argb >> 16) & 0xFF) << 16 | channel((argb >> 8) & 0xFF) << 8 | channel(argb & 0xFF);
}

const char *cursorName(PointerShape shape) {
  switch (shape) {
    case PointerShape::Busy: return "wait";
    case PointerShape::Cross: return "crosshair";
    case PointerShape::OpenHand: return "grab";
    case PointerShape::ClosedHand: return "grabbing";
    case PointerShape::IBeam: return "text";
    case PointerShape::Hidden: return "none";
    default: return "default";
  }
}

}  // namespace

GtkHostWindow::~GtkHostWindow() {
  std::erase(CurrentGtk().windows, this);
  barEntries.clear();
  gtk_widget_destroy(widget);
  // The window's going is the framework's to tell, not a deactivation.
  if (inactiveReport) g_source_remove(inactiveReport);
}

std::unique_ptr<Window> GtkBackend::makeWindow(const WindowSpec &spec) {
  auto window = std::make_unique<GtkHostWindow>();
  window->widget = gtk_window_new(spec.kind == WindowKind::PopUp ? GTK_WINDOW_POPUP : GTK_WINDOW_TOPLEVEL);
  setKindHints(GTK_WINDOW(window->widget), spec.kind);
  gtk_window_set_gravity(GTK_WINDOW(window->widget), GDK_GRAVITY_NORTH_WEST);
  addContent(*window, spec.kind);
  listenToWindow(window->widget, window.get());
  windows.push_back(window.get());
  if (window->bars) ShowBars(*window);
  return window;
}

void GtkBackend::showWindow(Window &window, bool show) {
  GtkWidget *widget = host(window).widget;
  if (show) {
    gtk_window_move(GTK_WINDOW(widget), window.frame.left, window.frame.top);
    gtk_widget_show(widget);
  } else {
    gtk_widget_hide(widget);
  }
}

void GtkBackend::applyFrame(Window &window) {
  GtkHostWindow &w = host(window);
  const Size content = ContentSize(window);
  SetLayoutSize(w.layout, content.width, content.height);
  gtk_widget_queue_resize(w.layout);
  const Size wanted = LayoutSize(w.layout);
  gtk_window_move(GTK_WINDOW(w.widget), window.frame.left, window.frame.top);
  gtk_window_resize(GTK_WINDOW(w.widget), wanted.width, wanted.height + BarsHeight(w));
}

void GtkBackend::applyLimits(Window &window) {
  GdkGeometry geometry{};
  geometry.min_width = std::max(1, window.minimum.width);
  geometry.min_height = std::max(1, window.minimum.height);
  geometry.max_width = window.maximum.width < 0 ? G_MAXSHORT : std::max(1, window.maximum.width);
  geometry.max_height = window.maximum.height < 0 ? G_MAXSHORT : std::max(1, window.maximum.height);
  gtk_window_set_geometry_hints(GTK_WINDOW(host(window).widget), nullptr, &geometry,
                                static_cast<GdkWindowHints>(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
}

// GTK has no modified mark of its own: a leading bullet stands for it.
void GtkBackend::applyTitle(Window &window) {
  gchar *title = window.modified ? g_strconcat("\u2022 ", window.title, nullptr) : g_strdup(window.title);
  gtk_window_set_title(GTK_WINDOW(host(window).widget), title);
  g_free(title);
}

void GtkBackend::applyFlags(Window &window) {
  GtkHostWindow &w = host(window);
  const bool sizable = window.flags & kWindowSizeBox;
  SetLayoutFixed(w.layout, !sizable);
  gtk_window_set_resizable(GTK_WINDOW(w.widget), sizable);
  gtk_window_set_deletable(GTK_WINDOW(w.widget), (window.flags & kWindowCloseBox) != 0);
  gtk_widget_queue_resize(w.layout);
}

void GtkBackend::applyModal(Window &window) { gtk_window_set_modal(GTK_WINDOW(host(window).widget), window.modal); }

void GtkBackend::applyParent(Window &window) {
  gtk_window_set_transient_for(GtkWindowOf(&window), GtkWindowOf(window.parent));
}

// The modal window this one waits behind: the last made of those on the
// screen, when it was made after this one; none for the windows a modal
// window opens itself, nor for the modal window.
GtkHostWindow *GtkBackend::modalAbove(const Window &window) {
  for (auto made = windows.rbegin(); made != windows.rend() && *made != &window; ++made)
    if ((*made)->modal && gtk_widget_get_visible((*made)->widget)) return *made;
  return nullptr;
}

// No window manager need be there to keep a modal window above the others:
// a window raised while one is up goes below it again.
void GtkBackend::raiseWindow(Window &window, bool front) {
  GdkWindow *native = gtk_widget_get_window(host(window).widget);
  if (!native) return;
  if (!front) {
    gdk_window_lower(native);
    return;
  }
  gdk_window_raise(native);
  if (GtkHostWindow *modal = modalAbove(window))
    if (GdkWindow *above = gtk_widget_get_window(modal->widget)) gdk_window_raise(above);
}

// Asked for by the program, activation happens now: the time of the last
// input would lose against a later change of focus by another program.
// While a modal window is up, it keeps the front and the keyboard: another
// window brought forward would cover it and take the clicks meant for it,
// which GTK then holds back for the modal window's sake.
void GtkBackend::activateWindow(Window &window) {
  GtkHostWindow *modal = modalAbove(window);
  GtkWidget *widget = modal ? modal->widget : host(window).widget;
  GdkWindow *native = gtk_widget_get_window(widget);
  if (native && gtk_widget_get_visible(widget))
    gtk_window_present_with_time(GTK_WINDOW(widget), gdk_x11_get_server_time(native));
  else
    gtk_window_present(GTK_WINDOW(widget));
}

Window *GtkBackend::activeWindow() {
  for (GtkHostWindow *window : windows)
    if (gtk_window_is_active(GTK_WINDOW(window->widget))) return window;
  return nullptr;
}

bool GtkBackend::onScreen(Window &window) { return gtk_widget_get_visible(host(window).widget); }

std::unique_ptr<Cursor> GtkBackend::makeCursor(int32_t width, int32_t height, const uint32_t *pixels, int32_t hotX,
                                               int32_t hotY) {
  cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  unsigned char *data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      reinterpret_cast<uint32_t *>(data + stride * y)[x] = premultiplied(pixels[y * width + x]);
  cairo_surface_mark_dirty(surface);
  auto cursor = std::make_unique<GtkCursor>();
  cursor->cursor = gdk_cursor_new_from_surface(gdk_display_get_default(), surface, hotX, hotY);
  cairo_surface_destroy(surface);
  if (!cursor->cursor) return nullptr;
  return cursor;
}

void GtkBackend::showPointer(PointerShape shape, Cursor *image) {
  if (pointer) g_object_unref(pointer);
  pointer = image ? GDK_CURSOR(g_object_ref(static_cast<GtkCursor *>(image)->cursor))
                  : gdk_cursor_new_from_name(gdk_display_get_default(), cursorName(shape));
  for (GtkHostWindow *window : windows)
    if (GdkWindow *native = gtk_widget_get_window(window->widget)) gdk_window_set_cursor(native, pointer);
}

}  // namespace talvenor::host::gtk
