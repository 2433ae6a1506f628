// gtk_internal.h: what the files of the GTK 3 backend share. Not seen
// outside the backend; the common part knows it through MakeGtkBackend.
//
// Every window holds one container that puts each view exactly at the
// framework's rectangle (the framework, not GTK, lays out); an application
// style sheet takes away GTK's minimum sizes so that controls fit the
// framework's layouts.
#ifndef TALVENOR_HOST_GTK_INTERNAL_H
#define TALVENOR_HOST_GTK_INTERNAL_H

// The host layer's own names come first: Xlib (gtk_x11.h) defines None and
// Window.
#include <gtk/gtk.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host_internal.h"

namespace talvenor::host::gtk {

class GtkBackend;

// The running backend.
GtkBackend &CurrentGtk();

// The bounds of a GDK rectangle (gtk_backend.cpp).
Bounds BoundsOfRectangle(const GdkRectangle &rectangle);

// The display's CLIPBOARD selection (gtk_clipboard.cpp).
std::unique_ptr<Clipboard> MakeSelectionClipboard();

// ---------------------------------------------------------------- handles

// Which item of which menu a menu item widget stands for.
struct MenuEntry {
  Menu *menu;
  int32_t position;
  GtkWidget *widget;
};

// The widget of the item at `position` of `menu`, or NULL.
GtkWidget *EntryWidget(const std::vector<MenuEntry> &entries, const Menu *menu, int32_t position);
// The entry a widget stands for, or NULL.
const MenuEntry *EntryOf(const std::vector<MenuEntry> &entries, const GtkWidget *widget);

struct GtkHostWindow : Window {
  ~GtkHostWindow() override;
  GtkWidget *widget = nullptr;
  GtkWidget *layout = nullptr;
  // Document windows: the menu bar and the tool bar above the content, in
  // a box of their own.
  GtkWidget *bars = nullptr;
  GtkWidget *menuBar = nullptr;
  GtkWidget *toolRow = nullptr;
  std::vector<MenuEntry> barEntries;  // the menu bar's items, as last built
  int barsShown = 0;                  // the bars' height the window's size allows for
  guint inactiveReport = 0;           // a deactivation told once the events that came with it are served
};

struct GtkHostView : View {
  ~GtkHostView() override {
    stopTimers();
    if (widget) gtk_widget_destroy(widget);
  }
  void stopTimers() {
    for (guint *source : {&repeat, &pulse})
      if (*source) g_source_remove(std::exchange(*source, 0));
  }
  GtkWidget *widget = nullptr;
  // A scroll bar's least size, measured when it is made (a hidden widget
  // measures nothing).
  int minimumWidth = 0, minimumHeight = 0;
  GtkWidget *inner = nullptr;                      // what takes the focus and the text: a text area's text view
  GtkWidget *label = nullptr, *picture = nullptr;  // a pop-up button's text and image
  GtkAdjustment *adjustment = nullptr;
  bool settingBar = false;
  bool setting = false;  // the framework changes the widget: no event
  guint repeat = 0;      // held little arrows
  int32_t part = 0;
  guint pulse = 0;  // a busy progress bar
  // A drawing view's damage since its last draw: how many rectangles were
  // asked for, and the box around them (see kMostDamageRectangles).
  int32_t damaged = 0;
  Bounds damageBox{};
};

struct GtkTimer : Timer {
  ~GtkTimer() override {
    if (source) g_source_remove(source);
  }
  guint source = 0;
};

struct GtkCursor : Cursor {
  ~GtkCursor() override { g_object_unref(cursor); }
  GdkCursor *cursor = nullptr;
};

struct FdWatch {
  int fd;
  FdCallback callback;
  void *data;
  guint source;
};

inline GtkHostWindow &host(Window &window) { return static_cast<GtkHostWindow &>(window); }
inline GtkHostView &host(View &view) { return static_cast<GtkHostView &>(view); }
// The GTK window of a window; NULL for none.
inline GtkWindow *GtkWindowOf(Window *window) { return window ? GTK_WINDOW(host(*window).widget) : nullptr; }

// The View a widget of a control or a drawing view stands for is kept on
// the widget.
constexpr const char *kViewKey = "talvenor-view";

// The pop-up menu shown now.
struct ShownPopUp {
  GtkWidget *menu = nullptr;  // the top GtkMenu
  std::vector<MenuEntry> entries;
  Menu *chosenMenu = nullptr;
  int32_t chosen = -1;
  guint idle = 0;
  uint32_t serial = 0;
};

// What the pointer and the keyboard did last, for counting clicks and
// telling repeated keys.
struct InputMemory {
  ClickCounter clicks;
  uint16_t lastClicks = 0;
  uint16_t lastKeyDown = 0;
  uint16_t driverQualifiers = 0;  // the qualifier keys the test driver holds down
};

// ---------------------------------------------------------------- the backend

// Each group of members is defined in the file named above it.
class GtkBackend final : public BackendImpl {
 public:
  // gtk_backend.cpp: start-up, the loop, timers, watched descriptors,
  // screens and the clipboard.
  bool start();
  ~GtkBackend() override;
  Backend kind() const override { return Backend::Gtk; }
  bool iterate(int32_t timeoutMs) override;
  bool stalled() override { return false; }  // the display can always wake the loop
  int64_t now() override;
  int64_t wallClock() override;
  void beep() override;
  std::unique_ptr<Timer> makeTimer() override;
  void armTimer(Timer &timer) override;
  void disarmTimer(Timer &timer) override;
  void watch(int fd, FdCallback callback, void *data) override;
  void unwatch(int fd) override;
  std::vector<ScreenInfo> screens() override;
  Clipboard &clipboard() override { return *clipboard_; }

  // gtk_dialogs.cpp: alerts and file dialogs.
  AlertAnswer runAlert(Window *parent, const AlertRequest &request) override;
  FileDialogAnswer runFileDialog(Window *parent, const FileDialogRequest &request) override;

  // gtk_windows.cpp: windows and the pointer's shape.
  std::unique_ptr<Window> makeWindow(const WindowSpec &spec) override;
  void showWindow(Window &window, bool show) override;
  void applyFrame(Window &window) override;
  void applyLimits(Window &window) override;
  void applyTitle(Window &window) override;
  void applyFlags(Window &window) override;
  void applyModal(Window &window) override;
  void applyParent(Window &window) override;
  void raiseWindow(Window &window, bool front) override;
  void activateWindow(Window &window) override;
  GtkHostWindow *modalAbove(const Window &window);
  Window *activeWindow() override;
  bool onScreen(Window &window) override;
  std::unique_ptr<Cursor> makeCursor(int32_t width, int32_t height, const uint32_t *pixels, int32_t hotX,
                                     int32_t hotY) override;
  void showPointer(PointerShape shape, Cursor *image) override;

  // gtk_views.cpp: drawing views and scroll bars.
  std::unique_ptr<View> makeView(Window &window, ViewKind kind) override;
  void placeView(View &view) override;
  void moveView(View &view, Window &from) override;
  void focusView(View &view) override;
  void applyScrollBar(View &view) override;
  void invalidate(View &view, const Bounds &area) override;
  void scrollView(View &view, const Bounds &area, int32_t dx, int32_t dy) override;
  Rect placedFrame(View &view) override;
  Size naturalSize(View &view) override;
  void useScrollBar(View &view, int32_t part, int32_t value) override;

  // gtk_controls.cpp: controls.
  std::unique_ptr<View> makeControl(Window &window, ControlKind kind) override;
  void applyControl(View &view, ControlChange change) override;
  void readControl(View &view) override;
  void applyDefault(Window &window) override;
  void chooseTab(View &view, int32_t index) override;
  void moveSlider(View &view, int32_t value, bool release) override;

  // gtk_menus.cpp: pop-up menus.
  void popUpMenu(const PopUp &popUp) override;
  void closeMenu() override;
  void chooseMenuItem(Menu &menu, int32_t position) override;
  Bounds shownMenuBounds() override;

  // gtk_bars.cpp: the menu bars and tool bars of document windows.
  void menuBarChanged() override;
  void toolBarChanged(Window &window) override;
  bool chooseMenuBarItem(Window &window, Menu &menu, int32_t position) override;
  std::string shownMenuKey(Window &window, Menu &menu, int32_t position) override;
  bool clickToolItem(Window &window, int32_t position) override;
  bool toolBarOnScreen(Window &window) override;

  // gtk_driver.cpp: the test driver.
  void key(Window &window, bool press, uint32_t character, uint32_t code, uint16_t qualifiers) override;
  void button(Window &window, bool press, int32_t x, int32_t y, uint16_t button, uint16_t qualifiers) override;
  void motion(Window &window, int32_t x, int32_t y, uint16_t qualifiers) override;
  void wheel(Window &window, int32_t x, int32_t y, int32_t deltaX, int32_t deltaY, uint16_t qualifiers) override;
  void closeBox(Window &window) override;
  void contextMenuKey(Window &window) override;
  void userFrame(Window &window, const Bounds &frame) override;
  void activateOtherProgram() override;
  void advanceClock(int64_t milliseconds) override;
  bool idle() override;
  uint32_t readPixel(Window &window, int32_t x, int32_t y) override;
  bool snapshot(Window &window, const char *path, bool whole) override;
  bool snapshotScreen(const Bounds &area, const char *path) override;

  // What the backend's files keep between calls.
  std::vector<GtkHostWindow *> windows;  // every window made and not yet destroyed
  GdkCursor *pointer = nullptr;          // the shape every window shows
  ShownPopUp popUp;
  guint barsIdle = 0;  // the menu bars are built again once the pass is over
  bool syncingTools = false;
  InputMemory input;

 private:
  bool started_ = false;
  std::vector<std::unique_ptr<FdWatch>> watches_;
  std::map<int32_t, std::pair<gint, gint>> dialogSizes_;  // file dialogs by place key
  std::unique_ptr<Clipboard> clipboard_ = MakeSelectionClipboard();
};

// ---------------------------------------------------------------- the container (gtk_layout.cpp)

// A container whose children sit at the rectangles they are given; it asks
// for the content size it is told to have, and for no minimum while the
// window may be resized.
GtkWidget *NewLayout();
// Puts the widget at `rect`, adding it first when it is not a child yet.
void PlaceInLayout(GtkWidget *layout, GtkWidget *widget, const Rect &rect);
// The content size the container asks for (at least 1 by 1).
void SetLayoutSize(GtkWidget *layout, int width, int height);
Size LayoutSize(GtkWidget *layout);
// Whether the container's size is also its minimum: a window that cannot be resized.
void SetLayoutFixed(GtkWidget *layout, bool fixed);

// ---------------------------------------------------------------- input (gtk_events.cpp)

uint16_t QualifiersOf(guint state);
guint StateOf(uint16_t qualifiers);
// The qualifiers of the event GTK is handling, 0 outside one.
uint16_t CurrentQualifiers();
// The qualifier bit of a modifier key, 0 for another key; the key of a bit.
uint16_t QualifierKey(guint keyval);
guint KeyvalOfQualifier(uint16_t bit);
// The key GTK would report for a framework key.
guint KeyvalOf(uint32_t character, uint32_t code);
// GDK numbers the right button 3 and the middle one 2; the framework the
// other way round. 0 for a button the framework does not know.
uint16_t FrameworkButton(guint button);
unsigned int XButton(uint16_t button);

// The window's keys, and the pointer moving and the wheel turning over what
// no view takes.
void ListenToWindowInput(GtkWidget *widget, Window *window);
// The pointer, the wheel and the context-menu key over a drawing view.
void ListenToViewInput(GtkWidget *area, View *view);
// The pointer over a tool button, which the framework presses and releases.
void ListenToToolButtonInput(GtkWidget *button, View *view);
// The wheel over a scroll bar, when the framework asked for it.
void ListenToBarWheel(GtkWidget *bar, View *view);

// ---------------------------------------------------------------- views (gtk_views.cpp)

// Draws a drawing view or a panel through the framework (a "draw" handler).
gboolean DrawView(GtkWidget *widget, cairo_t *cr, gpointer view);
// The keyboard focus of the window goes to `view` (NULL: none): the views
// hear it on the loop.
void MoveFocus(Window &window, View *view);

// ---------------------------------------------------------------- controls (gtk_controls.cpp)

// An image of the framework (ARGB words, row by row) as GTK shows it; NULL
// when it cannot be made.
GdkPixbuf *PixbufOf(const std::vector<uint32_t> &image, int32_t width, int32_t height);

// ---------------------------------------------------------------- menus and bars

// A text item of a menu with its check mark, its state and its key
// (gtk_menus.cpp).
GtkWidget *TextMenuItem(const Menu::Item &item);
// The bars of a document window made and shown as the model says; the
// content keeps its size when they come, go or change (gtk_bars.cpp).
void ShowBars(GtkHostWindow &window);
// The height the bars take above the content; 0 for other windows.
int BarsHeight(GtkHostWindow &window);
// Where the content starts in the window as shown now: below the bars as
// they were last laid out.
int ContentTop(GtkHostWindow &window);

}  // namespace talvenor::host::gtk

#endif
