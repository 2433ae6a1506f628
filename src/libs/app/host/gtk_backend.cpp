// The GTK 3 backend on X11, what users see: its start-up and end, the loop,
// timers, watched descriptors and screens. Windows, views, controls, menus,
// bars, dialogs, the clipboard, input and the test driver have files of
// their own (gtk_*.cpp), sharing gtk_internal.h. The backend is a module of
// its own (libTalvenorAppGtk.so beside the library), loaded only when a
// display is used, so that a start without one never loads GTK and X.
#include <glib-unix.h>

#include <algorithm>
#include <cstdlib>

#include "gtk_internal.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace talvenor::host {

namespace gtk {

namespace {

// GTK keeps what it sets up once per process, and its accessibility bridge
// drops some of that on the floor; in the sanitizer build those blocks are
// not this program's leaks.
bool initGtk() {
#if defined(__SANITIZE_ADDRESS__)
  __lsan::ScopedDisabler ignoreGtkSetUp;
#endif
  return gtk_init_check(nullptr, nullptr);
}

// Buttons and entries of the theme want 34 pixels; the framework's layouts
// give 20 to 22. Controls show their text in the face and at the sizes the
// framework measures with (kControlTextSize, kSmallControlTextSize), so that
// what it sized fits.
constexpr char kStyleSheet[] =
    "button, entry, spinbutton, combobox button, checkbutton, radiobutton {"
    " min-height: 0; min-width: 0; padding: 1px 4px; }\n"
    "entry { padding-top: 0; padding-bottom: 0; }\n"
    // A check box has 26 pixels beside its text (the framework's size).
    "checkbutton { padding: 1px 2px; } checkbutton check { margin: 0 6px 0 0; } checkbutton label { margin: 0; }\n"
    ".tv-control, .tv-control * { font-family: sans-serif; font-size: 13px; }\n"
    ".tv-control.tv-small, .tv-control.tv-small * { font-size: 11px; }\n"
    ".tv-arrows button { min-height: 0; min-width: 0; padding: 0; }\n"
    "progressbar.tv-control trough, progressbar.tv-control progress { min-height: 0; min-width: 0; }\n"
    "scale.tv-control { min-height: 0; min-width: 0; padding: 3px 8px; }\n"
    "scale.tv-control.vertical { padding: 8px 3px; }\n"
    "scale.tv-control trough { min-height: 4px; min-width: 4px; margin: 0; }\n"
    "scale.tv-control slider { min-height: 13px; min-width: 13px; margin: -5px; }\n"
    "notebook.tv-control tab { min-height: 0; min-width: 0; padding: 2px 6px; }\n";

void onMonitors(GdkDisplay *, GdkMonitor *, gpointer) {
  Event event;
  event.kind = EventKind::ScreenChanged;
  Deliver(event);
}

gboolean onWaitOver(gpointer data) {
  *static_cast<bool *>(data) = true;
  return G_SOURCE_REMOVE;
}

gboolean onTimer(gpointer data) {
  auto *timer = static_cast<GtkTimer *>(data);
  timer->source = 0;
  FireTimer(*timer);
  return G_SOURCE_REMOVE;
}

gboolean onFd(gint fd, GIOCondition, gpointer data) {
  const auto *watch = static_cast<FdWatch *>(data);
  watch->callback(fd, watch->data);  // may end this very watch
  return G_SOURCE_CONTINUE;
}

}  // namespace

Bounds BoundsOfRectangle(const GdkRectangle &r) { return {r.x, r.y, r.x + r.width - 1, r.y + r.height - 1}; }

GtkBackend &CurrentGtk() { return static_cast<GtkBackend &>(*Current()); }

bool GtkBackend::start() {
  gdk_set_allowed_backends("x11");
  if (!initGtk()) return false;
  started_ = true;
  GtkCssProvider *provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provider, kStyleSheet, -1, nullptr);
  gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(provider),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(provider);
  GdkDisplay *display = gdk_display_get_default();
  g_signal_connect(display, "monitor-added", G_CALLBACK(onMonitors), nullptr);
  g_signal_connect(display, "monitor-removed", G_CALLBACK(onMonitors), nullptr);
  return true;
}

GtkBackend::~GtkBackend() {
  if (!started_) return;
  if (barsIdle) g_source_remove(barsIdle);
  for (auto &watch : watches_) g_source_remove(watch->source);
  if (pointer) g_object_unref(pointer);
  g_signal_handlers_disconnect_by_func(gdk_display_get_default(), reinterpret_cast<gpointer>(onMonitors), nullptr);
}

bool GtkBackend::iterate(int32_t timeoutMs) {
  bool handled = false;
  if (timeoutMs != 0) {
    bool timedOut = false;
    const guint source = timeoutMs > 0 ? g_timeout_add(static_cast<guint>(timeoutMs), onWaitOver, &timedOut) : 0;
    const bool dispatched = g_main_context_iteration(nullptr, TRUE);
    handled = dispatched && !timedOut;
    if (source && !timedOut) g_source_remove(source);
  }
  for (int pass = 0; pass < 1000 && g_main_context_pending(nullptr); ++pass)
    handled |= g_main_context_iteration(nullptr, FALSE) != FALSE;
  return handled;
}

int64_t GtkBackend::now() { return g_get_monotonic_time() / 1000; }
int64_t GtkBackend::wallClock() { return g_get_real_time() / 1000; }
void GtkBackend::beep() { gdk_display_beep(gdk_display_get_default()); }

std::unique_ptr<Timer> GtkBackend::makeTimer() { return std::make_unique<GtkTimer>(); }

void GtkBackend::armTimer(Timer &timer) {
  auto &t = static_cast<GtkTimer &>(timer);
  if (t.source) g_source_remove(t.source);
  const int64_t delay = std::clamp<int64_t>(t.due - now(), 0, G_MAXUINT);
  t.source = g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(delay), onTimer, &t, nullptr);
}

void GtkBackend::disarmTimer(Timer &timer) {
  auto &t = static_cast<GtkTimer &>(timer);
  if (t.source) g_source_remove(t.source);
  t.source = 0;
}

void GtkBackend::watch(int fd, FdCallback callback, void *data) {
  unwatch(fd);
  auto watch = std::make_unique<FdWatch>(FdWatch{fd, callback, data, 0});
  watch->source = g_unix_fd_add(fd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), onFd, watch.get());
  watches_.push_back(std::move(watch));
}

void GtkBackend::unwatch(int fd) {
  auto found = std::ranges::find_if(watches_, [fd](const auto &w) { return w->fd == fd; });
  if (found == watches_.end()) return;
  g_source_remove((*found)->source);
  watches_.erase(found);
}

// The primary monitor first.
std::vector<ScreenInfo> GtkBackend::screens() {
  GdkDisplay *display = gdk_display_get_default();
  GdkMonitor *primary = gdk_display_get_primary_monitor(display);
  std::vector<ScreenInfo> list;
  const int count = gdk_display_get_n_monitors(display);
  for (int i = 0; i < count; ++i) {
    GdkMonitor *monitor = gdk_display_get_monitor(display, i);
    ScreenInfo info;
    GdkRectangle r;
    gdk_monitor_get_geometry(monitor, &r);
    info.bounds = BoundsOfRectangle(r);
    gdk_monitor_get_workarea(monitor, &r);
    info.workArea = BoundsOfRectangle(r);
    info.widthMm = gdk_monitor_get_width_mm(monitor);
    info.heightMm = gdk_monitor_get_height_mm(monitor);
    if (monitor == primary)
      list.insert(list.begin(), info);
    else
      list.push_back(info);
  }
  return list;
}

}  // namespace gtk

}  // namespace talvenor::host

// The module's one entry: the library looks it up after loading the module
// (MakeGtkBackend). NULL when no display can be opened.
extern "C" __attribute__((visibility("default"))) talvenor::host::BackendImpl *TalvenorAppGtkBackend() {
  auto backend = std::make_unique<talvenor::host::gtk::GtkBackend>();
  if (!backend->start()) return nullptr;
  return backend.release();
}
