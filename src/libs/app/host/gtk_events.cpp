// Input in the GTK backend: keys, qualifiers and buttons in the framework's
// terms, and the one path by which GDK's pointer, wheel and key events
// become the framework's events.
#include <algorithm>
#include <iterator>

#include "gtk_internal.h"

namespace talvenor::host::gtk {

namespace {

struct KeyName {
  guint keyval;
  uint32_t code;
};

// clang-format off
constexpr KeyName kKeyNames[] = {
    {GDK_KEY_Left, kKeyLeft},          {GDK_KEY_KP_Left, kKeyLeft},         {GDK_KEY_Right, kKeyRight},
    {GDK_KEY_KP_Right, kKeyRight},     {GDK_KEY_Up, kKeyUp},                {GDK_KEY_KP_Up, kKeyUp},
    {GDK_KEY_Down, kKeyDown},          {GDK_KEY_KP_Down, kKeyDown},         {GDK_KEY_Home, kKeyHome},
    {GDK_KEY_KP_Home, kKeyHome},       {GDK_KEY_End, kKeyEnd},              {GDK_KEY_KP_End, kKeyEnd},
    {GDK_KEY_Page_Up, kKeyPageUp},     {GDK_KEY_KP_Page_Up, kKeyPageUp},    {GDK_KEY_Page_Down, kKeyPageDown},
    {GDK_KEY_KP_Page_Down, kKeyPageDown}, {GDK_KEY_Return, kKeyReturn},     {GDK_KEY_KP_Enter, kKeyEnter},
    {GDK_KEY_Tab, kKeyTab},            {GDK_KEY_ISO_Left_Tab, kKeyTab},     {GDK_KEY_KP_Tab, kKeyTab},
    {GDK_KEY_Escape, kKeyEscape},      {GDK_KEY_BackSpace, kKeyBackspace},  {GDK_KEY_Delete, kKeyDelete},
    {GDK_KEY_KP_Delete, kKeyDelete},   {GDK_KEY_F1, kKeyF1},                {GDK_KEY_F2, kKeyF1 + 1},
    {GDK_KEY_F3, kKeyF1 + 2},          {GDK_KEY_F4, kKeyF1 + 3},            {GDK_KEY_F5, kKeyF1 + 4},
    {GDK_KEY_F6, kKeyF1 + 5},          {GDK_KEY_F7, kKeyF1 + 6},            {GDK_KEY_F8, kKeyF1 + 7},
    {GDK_KEY_KP_0, kKeyKeypad0},       {GDK_KEY_KP_1, kKeyKeypad0 + 1},     {GDK_KEY_KP_2, kKeyKeypad0 + 2},
    {GDK_KEY_KP_3, kKeyKeypad0 + 3},   {GDK_KEY_KP_4, kKeyKeypad0 + 4},     {GDK_KEY_KP_5, kKeyKeypad0 + 5},
    {GDK_KEY_KP_6, kKeyKeypad0 + 6},   {GDK_KEY_KP_7, kKeyKeypad0 + 7},     {GDK_KEY_KP_8, kKeyKeypad0 + 8},
    {GDK_KEY_KP_9, kKeyKeypad0 + 9},
};
// clang-format on

// The framework's view of a key: its character (a control character for the
// special keys, and for control with a letter as the keyboard types it) and
// its special key code.
void frameworkKey(guint keyval, guint state, uint32_t &character, uint32_t &code) {
  character = code = 0;
  auto named = std::ranges::find(kKeyNames, keyval, &KeyName::keyval);
  if (named != std::end(kKeyNames)) {
    code = named->code;
    CompleteKey(character, code);
    return;
  }
  character = gdk_keyval_to_unicode(keyval);
  const bool letter = (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z');
  if ((state & GDK_CONTROL_MASK) && letter) character &= 0x1F;
}

// ---------------------------------------------------------------- the pointer

// What a GDK pointer event's position is measured from: the widget's own
// window (drawing views), or the screen.
enum class Origin { Widget, Screen };

// The wheel's turn; false for smooth scrolling, which the framework has no
// steps for.
bool wheelDelta(const GdkEvent *source, Event &event) {
  GdkScrollDirection direction{};
  if (!gdk_event_get_scroll_direction(source, &direction)) return false;
  switch (direction) {
    case GDK_SCROLL_UP: event.deltaY = 1; return true;
    case GDK_SCROLL_DOWN: event.deltaY = -1; return true;
    case GDK_SCROLL_LEFT: event.deltaX = 1; return true;
    case GDK_SCROLL_RIGHT: event.deltaX = -1; return true;
    default: return false;
  }
}

// The kind of the framework's event, and its button or wheel; false for
// what the framework has no event for (another button, GDK's double-click
// reports, smooth scrolling).
bool translateKind(const GdkEvent *source, Event &event) {
  guint button = 0;
  switch (gdk_event_get_event_type(source)) {
    case GDK_BUTTON_PRESS: event.kind = EventKind::MouseDown; break;
    case GDK_BUTTON_RELEASE: event.kind = EventKind::MouseUp; break;
    case GDK_MOTION_NOTIFY: event.kind = EventKind::MouseMove; return true;
    case GDK_SCROLL: event.kind = EventKind::Wheel; return wheelDelta(source, event);
    default: return false;
  }
  gdk_event_get_button(source, &button);
  event.button = FrameworkButton(button);
  return event.button != 0;
}

// A position in the view's own window.
void placeInView(Event &event, View &view, double x, double y) {
  event.viewX = static_cast<int32_t>(x);
  event.viewY = static_cast<int32_t>(y);
  event.x = view.frame.x + event.viewX;
  event.y = view.frame.y + event.viewY;
}

// A position on the screen, made one in the window's content.
void placeOnScreen(Event &event, Window &window, View *view, double rootX, double rootY) {
  int originX = 0, originY = 0;
  if (GdkWindow *native = gtk_widget_get_window(host(window).widget)) gdk_window_get_origin(native, &originX, &originY);
  originY += ContentTop(host(window));
  event.x = static_cast<int32_t>(rootX) - originX;
  event.y = static_cast<int32_t>(rootY) - originY;
  if (view) {
    event.viewX = event.x - view->frame.x;
    event.viewY = event.y - view->frame.y;
  }
}

// The framework's event for a GDK button press or release, motion or
// scroll over `view` (NULL: the window's own background).
bool translatePointer(const GdkEvent *source, Window &window, View *view, Origin origin, Event &event) {
  if (!translateKind(source, event)) return false;
  Address(event, &window, view);
  double x = 0, y = 0;
  if (origin == Origin::Widget && view) {
    gdk_event_get_coords(source, &x, &y);
    placeInView(event, *view, x, y);
  } else {
    gdk_event_get_root_coords(source, &x, &y);
    placeOnScreen(event, window, view, x, y);
  }
  GdkModifierType state{};
  gdk_event_get_state(source, &state);
  event.qualifiers = QualifiersOf(state);
  return true;
}

// Presses count clicks; a release counts as many as its press did.
void countClicks(Event &event, const GdkEvent *source) {
  InputMemory &input = CurrentGtk().input;
  if (event.kind == EventKind::MouseDown)
    input.lastClicks = input.clicks.press(event.button, event.x, event.y, gdk_event_get_time(source));
  if (event.kind == EventKind::MouseDown || event.kind == EventKind::MouseUp) event.clicks = input.lastClicks;
}

// A drawing view takes what the pointer does over it; the wheel's position
// is the screen's, as for the window.
gboolean onViewPointer(GtkWidget *, GdkEvent *source, gpointer data) {
  auto *view = static_cast<View *>(data);
  const Origin origin = gdk_event_get_event_type(source) == GDK_SCROLL ? Origin::Screen : Origin::Widget;
  Event event;
  if (!translatePointer(source, *view->window, view, origin, event)) return TRUE;
  countClicks(event, source);
  Deliver(event);
  return TRUE;
}

// The framework presses and releases a tool button; GTK only reports.
gboolean onToolButtonPointer(GtkWidget *, GdkEvent *source, gpointer data) {
  auto *view = static_cast<View *>(data);
  Event event;
  if (!translatePointer(source, *view->window, view, Origin::Screen, event)) return TRUE;
  if (event.kind != EventKind::MouseMove) {
    if (!view->enabled) return TRUE;
    event.clicks = 1;
  }
  Deliver(event);
  return TRUE;
}

// What reaches the window passes on to GTK as well.
gboolean onWindowPointer(GtkWidget *, GdkEvent *source, gpointer data) {
  auto *window = static_cast<Window *>(data);
  Event event;
  if (translatePointer(source, *window, nullptr, Origin::Screen, event)) Deliver(event);
  return FALSE;
}

gboolean onBarWheel(GtkWidget *, GdkEvent *source, gpointer data) {
  auto *view = static_cast<View *>(data);
  if (!view->reportsWheel) return FALSE;
  Event event;
  if (translatePointer(source, *view->window, view, Origin::Screen, event)) Deliver(event);
  return TRUE;
}

// ---------------------------------------------------------------- keys

bool isContextMenuKey(const GdkEventKey *key) {
  const guint modifiers = key->state & gtk_accelerator_get_default_mod_mask();
  return key->keyval == GDK_KEY_Menu || (key->keyval == GDK_KEY_F10 && modifiers == GDK_SHIFT_MASK);
}

// A key held down repeats as presses without releases.
uint16_t repeated(const GdkEventKey *key) {
  uint16_t &lastKeyDown = CurrentGtk().input.lastKeyDown;
  const bool again = key->type == GDK_KEY_PRESS && key->hardware_keycode == lastKeyDown && lastKeyDown != 0;
  lastKeyDown = key->type == GDK_KEY_PRESS ? key->hardware_keycode : 0;
  return again ? 1 : 0;
}

gboolean onKey(GtkWidget *, GdkEventKey *key, gpointer data) {
  auto *window = static_cast<Window *>(data);
  Event event;
  Address(event, window, window->focus);
  event.qualifiers = QualifiersOf(key->state);
  if (const uint16_t bit = QualifierKey(key->keyval)) {
    event.kind = EventKind::Qualifiers;
    event.qualifiers = key->type == GDK_KEY_PRESS ? event.qualifiers | bit : event.qualifiers & ~bit;
    return Deliver(event) != 0;
  }
  if (key->type == GDK_KEY_PRESS && isContextMenuKey(key)) {
    // The focused drawing view hears it as GTK's popup-menu; a window
    // without one hears it here.
    if (window->focus && window->focus->kind == ViewKind::Drawing) return FALSE;
    ReportContextMenuKey(*window);
    return TRUE;
  }
  event.kind = key->type == GDK_KEY_PRESS ? EventKind::KeyDown : EventKind::KeyUp;
  frameworkKey(key->keyval, key->state, event.character, event.code);
  event.repeat = repeated(key);
  if (event.character == 0 && event.code == 0) return FALSE;
  if (key->type == GDK_KEY_PRESS && ServeMenuKey(*window, event.character, event.code, event.qualifiers)) return TRUE;
  return Deliver(event) != 0;
}

gboolean onPopupMenuKey(GtkWidget *, gpointer data) {
  auto *view = static_cast<View *>(data);
  if (IsLive(view) && view->window) ReportContextMenuKey(*view->window);
  return TRUE;
}

}  // namespace

uint16_t QualifiersOf(guint state) {
  uint16_t bits = 0;
  if (state & GDK_MOD1_MASK) bits |= kQualOption;
  if (state & GDK_SHIFT_MASK) bits |= kQualShift;
  if (state & GDK_CONTROL_MASK) bits |= kQualControl;
  if (state & (GDK_SUPER_MASK | GDK_MOD4_MASK)) bits |= kQualCommand;
  return bits;
}

guint StateOf(uint16_t qualifiers) {
  guint state = 0;
  if (qualifiers & kQualOption) state |= GDK_MOD1_MASK;
  if (qualifiers & kQualShift) state |= GDK_SHIFT_MASK;
  if (qualifiers & kQualControl) state |= GDK_CONTROL_MASK;
  if (qualifiers & kQualCommand) state |= GDK_SUPER_MASK | GDK_MOD4_MASK;
  return state;
}

uint16_t CurrentQualifiers() {
  GdkModifierType state{};
  return gtk_get_current_event_state(&state) ? QualifiersOf(state) : 0;
}

uint16_t QualifierKey(guint keyval) {
  switch (keyval) {
    case GDK_KEY_Shift_L:
    case GDK_KEY_Shift_R: return kQualShift;
    case GDK_KEY_Control_L:
    case GDK_KEY_Control_R: return kQualControl;
    case GDK_KEY_Alt_L:
    case GDK_KEY_Alt_R: return kQualOption;
    case GDK_KEY_Super_L:
    case GDK_KEY_Super_R: return kQualCommand;
    default: return 0;
  }
}

guint KeyvalOfQualifier(uint16_t bit) {
  switch (bit) {
    case kQualShift: return GDK_KEY_Shift_L;
    case kQualControl: return GDK_KEY_Control_L;
    case kQualOption: return GDK_KEY_Alt_L;
    case kQualCommand: return GDK_KEY_Super_L;
    default: return 0;
  }
}

guint KeyvalOf(uint32_t character, uint32_t code) {
  if (code) {
    auto named = std::ranges::find(kKeyNames, code, &KeyName::code);
    if (named != std::end(kKeyNames)) return named->keyval;
  }
  // A carriage return is the Return key, as the driver types a line feed
  // and as the other backend takes it; not control with M.
  if (character == 13) return GDK_KEY_Return;
  if (character >= 1 && character <= 26) return GDK_KEY_a + character - 1;  // control with a letter
  return gdk_unicode_to_keyval(character);
}

uint16_t FrameworkButton(guint button) {
  switch (button) {
    case 1: return kButtonPrimary;
    case 2: return kButtonMiddle;
    case 3: return kButtonSecondary;
    default: return 0;
  }
}

unsigned int XButton(uint16_t button) { return button == kButtonSecondary ? 3 : button == kButtonMiddle ? 2 : 1; }

void ListenToWindowInput(GtkWidget *widget, Window *window) {
  gtk_widget_add_events(widget, GDK_POINTER_MOTION_MASK | GDK_SCROLL_MASK | GDK_KEY_PRESS_MASK | GDK_KEY_RELEASE_MASK);
  g_signal_connect(widget, "key-press-event", G_CALLBACK(onKey), window);
  g_signal_connect(widget, "key-release-event", G_CALLBACK(onKey), window);
  g_signal_connect(widget, "motion-notify-event", G_CALLBACK(onWindowPointer), window);
  g_signal_connect(widget, "scroll-event", G_CALLBACK(onWindowPointer), window);
}

void ListenToViewInput(GtkWidget *area, View *view) {
  gtk_widget_add_events(area, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK |
                                  GDK_SCROLL_MASK | GDK_KEY_PRESS_MASK | GDK_KEY_RELEASE_MASK);
  for (const char *signal : {"button-press-event", "button-release-event", "motion-notify-event", "scroll-event"})
    g_signal_connect(area, signal, G_CALLBACK(onViewPointer), view);
  g_signal_connect(area, "popup-menu", G_CALLBACK(onPopupMenuKey), view);
}

void ListenToToolButtonInput(GtkWidget *button, View *view) {
  gtk_widget_add_events(button, GDK_BUTTON_MOTION_MASK);
  for (const char *signal : {"button-press-event", "button-release-event", "motion-notify-event"})
    g_signal_connect(button, signal, G_CALLBACK(onToolButtonPointer), view);
}

void ListenToBarWheel(GtkWidget *bar, View *view) {
  g_signal_connect(bar, "scroll-event", G_CALLBACK(onBarWheel), view);
}

}  // namespace talvenor::host::gtk
