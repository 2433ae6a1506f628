// The test driver of the GTK backend: input made as the user's would be
// (XTest for the pointer, synthesised GDK events for keys and the close
// box), and what the windows show, read back from the display.
#include <algorithm>

#include "gtk_internal.h"
#include "gtk_x11.h"

namespace talvenor::host::gtk {

namespace {

// Hands GTK a key event of the keyboard, as the display would.
void sendKey(GtkWidget *widget, bool press, guint keyval, guint state) {
  gtk_widget_realize(widget);
  GdkEvent *event = gdk_event_new(press ? GDK_KEY_PRESS : GDK_KEY_RELEASE);
  event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(widget)));
  event->key.send_event = TRUE;
  event->key.time = GDK_CURRENT_TIME;
  event->key.state = state;
  event->key.keyval = keyval;
  event->key.is_modifier = QualifierKey(keyval) != 0;
  GdkDisplay *display = gdk_display_get_default();
  GdkKeymapKey *keys = nullptr;
  gint count = 0;
  if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys, &count) && count > 0) {
    event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
    event->key.group = static_cast<guint8>(keys[0].group);
  }
  g_free(keys);
  gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(display)));
  gtk_main_do_event(event);
  gdk_event_free(event);
}

// Moves the real pointer over a content point; the X display, or NULL when
// the window is not on the screen.
Display *pointAt(Window &window, int32_t x, int32_t y) {
  GdkWindow *native = gtk_widget_get_window(host(window).widget);
  if (!native || !gdk_window_is_viewable(native)) return nullptr;
  int originX = 0, originY = 0;
  gdk_window_get_origin(native, &originX, &originY);
  originY += ContentTop(host(window));
  Display *display = gdk_x11_display_get_xdisplay(gdk_window_get_display(native));
  XTestFakeMotionEvent(display, -1, originX + x, originY + y, CurrentTime);
  return display;
}

// The window's content as the display shows it, below the bars, or with
// `whole` the bars too.
GdkPixbuf *capture(Window &window, bool whole = false) {
  GdkWindow *native = gtk_widget_get_window(host(window).widget);
  if (!native || !gdk_window_is_viewable(native)) return nullptr;
  gdk_display_sync(gdk_window_get_display(native));
  const int bars = whole ? 0 : ContentTop(host(window));
  return gdk_pixbuf_get_from_window(native, 0, bars, gdk_window_get_width(native),
                                    std::max(1, gdk_window_get_height(native) - bars));
}

// The qualifier keys pressed or released through the X server, so that a
// pointer event between carries them as a user's would: XTest's pointer
// has no modifiers of its own.
void holdQualifiers(Display *display, uint16_t qualifiers, bool down) {
  for (uint16_t bit = 1; bit != 0; bit = static_cast<uint16_t>(bit << 1)) {
    const guint keyval = qualifiers & bit ? KeyvalOfQualifier(bit) : 0;
    const KeyCode code = keyval ? XKeysymToKeycode(display, keyval) : 0;
    if (code) XTestFakeKeyEvent(display, code, down, CurrentTime);
  }
}

bool savePng(GdkPixbuf *pixbuf, const char *path) {
  if (!pixbuf) return false;
  const bool saved = gdk_pixbuf_save(pixbuf, path, "png", nullptr, nullptr);
  g_object_unref(pixbuf);
  return saved;
}

}  // namespace

// A key with neither character nor code is a qualifier key: the one whose
// bit changed against what the driver held down before.
void GtkBackend::key(Window &window, bool press, uint32_t character, uint32_t code, uint16_t qualifiers) {
  guint keyval = KeyvalOf(character, code);
  guint state = StateOf(qualifiers);
  if (character == 0 && code == 0) {
    uint16_t &held = input.driverQualifiers;
    const uint16_t changed = static_cast<uint16_t>(qualifiers ^ held);
    const uint16_t bit = static_cast<uint16_t>(changed & -changed);
    keyval = KeyvalOfQualifier(bit);
    state = StateOf(held);
    press = (qualifiers & bit) != 0;
    held = qualifiers;
    if (!keyval) return;
  }
  sendKey(host(window).widget, press, keyval, state);
}

void GtkBackend::contextMenuKey(Window &window) { sendKey(host(window).widget, true, GDK_KEY_Menu, 0); }

void GtkBackend::button(Window &window, bool press, int32_t x, int32_t y, uint16_t button, uint16_t qualifiers) {
  Display *display = pointAt(window, x, y);
  if (!display) return;
  holdQualifiers(display, qualifiers, true);
  XTestFakeButtonEvent(display, XButton(button), press, CurrentTime);
  holdQualifiers(display, qualifiers, false);
  XFlush(display);
}

void GtkBackend::motion(Window &window, int32_t x, int32_t y, uint16_t) {
  if (Display *display = pointAt(window, x, y)) XFlush(display);
}

// X reports the wheel as buttons 4 to 7.
void GtkBackend::wheel(Window &window, int32_t x, int32_t y, int32_t deltaX, int32_t deltaY, uint16_t qualifiers) {
  Display *display = pointAt(window, x, y);
  if (!display) return;
  const unsigned int button = deltaY > 0 ? 4 : deltaY < 0 ? 5 : deltaX > 0 ? 6 : 7;
  holdQualifiers(display, qualifiers, true);
  XTestFakeButtonEvent(display, button, True, CurrentTime);
  XTestFakeButtonEvent(display, button, False, CurrentTime);
  holdQualifiers(display, qualifiers, false);
  XFlush(display);
}

void GtkBackend::closeBox(Window &window) {
  GtkWidget *widget = host(window).widget;
  gtk_widget_realize(widget);
  GdkEvent *event = gdk_event_new(GDK_DELETE);
  event->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(widget)));
  event->any.send_event = TRUE;
  gtk_main_do_event(event);
  gdk_event_free(event);
}

void GtkBackend::userFrame(Window &window, const Bounds &frame) {
  GtkWidget *widget = host(window).widget;
  const Size outer = SizeOf(frame);
  gtk_window_move(GTK_WINDOW(widget), frame.left, frame.top);
  gtk_window_resize(GTK_WINDOW(widget), std::max(1, outer.width - window.insets.left - window.insets.right),
                    std::max(1, outer.height - window.insets.top - window.insets.bottom) + BarsHeight(host(window)));
}

// The keyboard goes nowhere, as when the user clicked another program's
// window (X's None, with no window to fall back to: both 0, the name None
// being taken by the host layer).
void GtkBackend::activateOtherProgram() {
  Display *display = gdk_x11_display_get_xdisplay(gdk_display_get_default());
  XSetInputFocus(display, 0, 0, CurrentTime);
  XFlush(display);
}

void GtkBackend::advanceClock(int64_t milliseconds) {
  const int64_t end = now() + milliseconds;
  while (now() < end) iterate(static_cast<int32_t>(std::min<int64_t>(end - now(), 50)));
}

bool GtkBackend::idle() {
  gdk_display_sync(gdk_display_get_default());
  return !g_main_context_pending(nullptr);
}

uint32_t GtkBackend::readPixel(Window &window, int32_t x, int32_t y) {
  GdkPixbuf *pixbuf = capture(window);
  if (!pixbuf) return 0;
  uint32_t pixel = 0;
  if (x >= 0 && y >= 0 && x < gdk_pixbuf_get_width(pixbuf) && y < gdk_pixbuf_get_height(pixbuf)) {
    const guchar *p =
        gdk_pixbuf_get_pixels(pixbuf) + y * gdk_pixbuf_get_rowstride(pixbuf) + x * gdk_pixbuf_get_n_channels(pixbuf);
    const uint32_t alpha = gdk_pixbuf_get_has_alpha(pixbuf) ? p[3] : 0xFF;
    pixel = alpha << 24 | uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
  }
  g_object_unref(pixbuf);
  return pixel;
}

bool GtkBackend::snapshot(Window &window, const char *path, bool whole) {
  return savePng(capture(window, whole), path);
}

bool GtkBackend::snapshotScreen(const Bounds &area, const char *path) {
  GdkWindow *root = gdk_get_default_root_window();
  gdk_display_sync(gdk_window_get_display(root));
  const Size size = SizeOf(area);
  return savePng(gdk_pixbuf_get_from_window(root, area.left, area.top, size.width, size.height), path);
}

}  // namespace talvenor::host::gtk
