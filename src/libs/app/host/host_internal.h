// host_internal.h: what the host layer's common part and its two backends
// share. Not seen above the host layer.
#ifndef TALVENOR_HOST_INTERNAL_H
#define TALVENOR_HOST_INTERNAL_H

#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host.h"
#include "host_testing.h"

// What the GTK backend, a module the library loads only when a display is
// used (MakeGtkBackend), calls in the library: exported for it alone.
#define TVHOSTAPI __attribute__((visibility("default")))

namespace talvenor::host {

enum class ViewKind : uint16_t { Drawing, HorizontalBar, VerticalBar, Control };

// The state every backend keeps for a window; the backends add their own.
struct Window {
  virtual ~Window() = default;
  WindowKind kind = WindowKind::Document;
  uint32_t flags = 0;
  Bounds frame;   // outer frame, global pixels
  Insets insets;  // decorations around the content
  Size minimum{-1, -1}, maximum{-1, -1};
  char title[kTitleSize] = {};
  void *data = nullptr;
  Window *parent = nullptr;
  std::vector<View *> views;  // in stacking order, the topmost last
  View *focus = nullptr;      // the view with keyboard focus
  View *defaultButton = nullptr, *cancelButton = nullptr;
  bool visible = false;
  bool backgroundHidden = false;  // a palette hidden while the application is in the background
  bool modified = false;
  bool modal = false;
  bool parking = false;
  ToolBar *toolBar = nullptr;  // document windows: the tool bar attached
  bool toolBarShown = false;
};

struct View {
  virtual ~View() = default;
  ViewKind kind = ViewKind::Drawing;
  Window *window = nullptr;
  Rect frame;
  void *data = nullptr;
  bool visible = true;
  int32_t maximum = 100, page = 10, value = 0;  // scroll bars and controls
  // Controls.
  ControlKind control = ControlKind::Panel;
  int32_t minimum = 0;
  std::string text, hint;
  std::vector<std::string> tabs;
  int32_t selectionStart = 0, selectionEnd = 0;  // UTF-16 units
  bool enabled = true, locked = false, small = false, busy = false;
  TextAlign align = TextAlign::Left;
  int32_t imageWidth = 0, imageHeight = 0;
  std::vector<uint32_t> image;
  bool reportsWheel = false;  // scroll bars: the wheel over it is the framework's
};

// A menu: the model both backends show while it is popped up.
struct Menu {
  struct Item {
    std::string text;
    uint32_t command = 0;
    uint32_t flags = 0;  // kMenuItem bits
    Size size;           // drawn rows
    Menu *submenu = nullptr;
    MenuKey key;
  };
  std::string title;
  void *data = nullptr;
  std::vector<Item> items;
  Menu *holder = nullptr;  // the menu one of whose items shows this one
};

// The menu popped up now.
struct PopUp {
  Menu *menu = nullptr;
  View *at = nullptr;
  int32_t current = -1;
  uint32_t serial = 0;         // which pop-up this is: a choice made in an earlier one is not its
  uint32_t *answer = nullptr;  // RunMenu's: the choice is written here, not reported
};

// A tool bar: the model both backends show in the windows it is attached to.
struct ToolBar {
  struct Item {
    std::string label, hint;
    uint32_t command = 0;
    bool separator = false;
    bool enabled = true, selected = false;
    int32_t imageWidth = 0, imageHeight = 0;
    std::vector<uint32_t> image;
  };
  std::string identifier;
  std::vector<Item> items;
};

// What changed of a control, for the backend to show.
enum class ControlChange : uint16_t {
  Text,
  Value,
  Range,
  Enabled,
  Small,
  Hint,
  Align,
  Locked,
  Image,
  Tabs,
  Busy,
  Selection
};

// Controls that take the mouse (frames, labels, panels and progress bars let
// it through to what lies below), those that take the keyboard focus, and
// those that take text.
bool TakesMouse(ControlKind kind);
bool TakesFocus(ControlKind kind);
bool TakesText(ControlKind kind);
// Views that draw through Draw events: drawing views and panels.
bool DrawsItself(const View &view);
// What a click leaves a check box at: off gives on, on off, mixed on.
int32_t ClickedCheckBox(int32_t value);

struct Timer {
  virtual ~Timer() = default;
  uint32_t interval = 0;
  bool repeat = false;
  void *data = nullptr;
  int64_t due = 0;
};

struct Cursor {
  virtual ~Cursor() = default;
  int32_t width = 0, height = 0;
  int32_t hotX = 0, hotY = 0;
  std::vector<uint32_t> pixels;  // as given, for the test driver
};

using FdCallback = void (*)(int fd, void *data);

// A backend's clipboard; the common part has checked the arguments.
struct Clipboard {
  virtual ~Clipboard() = default;
  virtual bool set(std::span<const ClipboardItem> items) = 0;
  virtual std::vector<std::string> types() = 0;
  virtual bool data(const char *type, std::string &data) = 0;
  virtual void clear() = 0;
};

// The clipboard of a process without a display.
class InProcessClipboard final : public Clipboard {
 public:
  bool set(std::span<const ClipboardItem> items) override;
  std::vector<std::string> types() override;
  bool data(const char *type, std::string &data) override;
  void clear() override { items_.clear(); }

 private:
  using Offered = std::pair<std::string, std::string>;  // type, data
  std::vector<Offered> items_;                          // in the offered order
};

// What a backend does; the common part keeps the state that does not depend
// on it and checks the arguments first.
class BackendImpl {
 public:
  virtual ~BackendImpl() = default;
  virtual Backend kind() const = 0;

  virtual bool iterate(int32_t timeoutMs) = 0;
  // Nothing can ever end a wait: no timers, no watched descriptors, no input.
  virtual bool stalled() = 0;
  virtual int64_t now() = 0;
  virtual int64_t wallClock() = 0;
  virtual void beep() = 0;
  virtual AlertAnswer runAlert(Window *parent, const AlertRequest &request) = 0;
  virtual FileDialogAnswer runFileDialog(Window *parent, const FileDialogRequest &request) = 0;

  virtual std::unique_ptr<Timer> makeTimer() = 0;
  virtual void armTimer(Timer &timer) = 0;
  virtual void disarmTimer(Timer &timer) = 0;

  // One watch per descriptor.
  virtual void watch(int fd, FdCallback callback, void *data) = 0;
  virtual void unwatch(int fd) = 0;

  virtual std::vector<ScreenInfo> screens() = 0;

  virtual std::unique_ptr<Window> makeWindow(const WindowSpec &spec) = 0;
  virtual void showWindow(Window &window, bool show) = 0;
  virtual void applyFrame(Window &window) = 0;
  virtual void applyLimits(Window &window) = 0;
  virtual void applyTitle(Window &window) = 0;
  virtual void applyFlags(Window &window) = 0;
  virtual void applyModal(Window &window) = 0;
  virtual void applyParent(Window &window) = 0;
  virtual void raiseWindow(Window &window, bool front) = 0;
  virtual void activateWindow(Window &window) = 0;
  virtual Window *activeWindow() = 0;
  virtual void invalidate(View &view, const Bounds &area) = 0;
  // Moves what the view shows inside `area` (view coordinates, inclusive)
  // by (dx, dy) and marks what nothing moved into; a host that keeps no
  // pixels of its own marks the whole area.
  virtual void scrollView(View &view, const Bounds &area, int32_t dx, int32_t dy) = 0;

  virtual std::unique_ptr<View> makeView(Window &window, ViewKind kind) = 0;
  virtual void placeView(View &view) = 0;  // frame and visibility
  virtual void moveView(View &view, Window &from) = 0;
  virtual void focusView(View &view) = 0;
  virtual void applyScrollBar(View &view) = 0;

  virtual std::unique_ptr<View> makeControl(Window &window, ControlKind kind) = 0;
  virtual void applyControl(View &view, ControlChange change) = 0;
  // What the user can change: the common part's record follows the widget.
  virtual void readControl(View &view) = 0;
  // Where the desktop shows a view in its window's content.
  virtual Rect placedFrame(View &view) = 0;
  // What a control asks for to show its content whole (ControlState).
  virtual Size naturalSize(View &view) = 0;
  virtual void applyDefault(Window &window) = 0;

  // Shows the pop-up the common part keeps (PoppedUp); the choice is
  // reported later through ReportMenuChoice, on the loop.
  virtual void popUpMenu(const PopUp &popUp) = 0;
  // Takes the pop-up away without a report.
  virtual void closeMenu() = 0;

  virtual std::unique_ptr<Cursor> makeCursor(int32_t width, int32_t height, const uint32_t *pixels, int32_t hotX,
                                             int32_t hotY) = 0;
  virtual void showPointer(PointerShape shape, Cursor *image) = 0;

  virtual Clipboard &clipboard() = 0;

  // The test driver.
  virtual void key(Window &window, bool press, uint32_t character, uint32_t code, uint16_t qualifiers) = 0;
  virtual void button(Window &window, bool press, int32_t x, int32_t y, uint16_t button, uint16_t qualifiers) = 0;
  virtual void motion(Window &window, int32_t x, int32_t y, uint16_t qualifiers) = 0;
  virtual void wheel(Window &window, int32_t x, int32_t y, int32_t deltaX, int32_t deltaY, uint16_t qualifiers) = 0;
  virtual void closeBox(Window &window) = 0;
  virtual void userFrame(Window &window, const Bounds &frame) = 0;
  virtual void useScrollBar(View &view, int32_t part, int32_t value) = 0;
  virtual void chooseTab(View &view, int32_t index) = 0;
  virtual void moveSlider(View &view, int32_t value, bool release) = 0;
  virtual void activateOtherProgram() = 0;
  virtual bool onScreen(Window &window) = 0;
  virtual void advanceClock(int64_t milliseconds) = 0;
  virtual bool idle() = 0;  // nothing ready to handle without waiting
  virtual uint32_t readPixel(Window &window, int32_t x, int32_t y) = 0;
  // The content, or with `whole` the window with its bars.
  virtual bool snapshot(Window &window, const char *path, bool whole) = 0;
  // The user's choice in the menu popped up (the common part has checked it).
  virtual void chooseMenuItem(Menu &menu, int32_t position) = 0;
  virtual Bounds shownMenuBounds() = 0;
  // The menu bar, or a menu it shows, changed: document windows show it anew.
  virtual void menuBarChanged() = 0;
  // The window's tool bar, its items or their states changed, or it was shown or hidden.
  virtual void toolBarChanged(Window &window) = 0;
  // The test driver of menu bars and tool bars (the common part has checked the item).
  virtual bool chooseMenuBarItem(Window &window, Menu &menu, int32_t position) = 0;
  virtual std::string shownMenuKey(Window &window, Menu &menu, int32_t position) = 0;
  virtual void contextMenuKey(Window &window) = 0;
  virtual bool clickToolItem(Window &window, int32_t position) = 0;
  virtual bool toolBarOnScreen(Window &window) = 0;
  virtual bool snapshotScreen(const Bounds &area, const char *path) = 0;
};

std::unique_ptr<BackendImpl> MakeNoDisplayBackend();
// NULL when no display can be opened.
std::unique_ptr<BackendImpl> MakeGtkBackend();

// ---------------------------------------------------------------- the common part

// The running backend, or NULL before Start.
TVHOSTAPI BackendImpl *Current();
// Hands an event to the framework; answers the framework's answer.
TVHOSTAPI int32_t Deliver(Event &event);
// Whether the handle still names a live window or view (events may destroy them).
TVHOSTAPI bool IsLive(const Window *window);
TVHOSTAPI bool IsLive(const View *view);
// Fills the window and view fields of an event.
TVHOSTAPI void Address(Event &event, Window *window, View *view);
// Tells the framework that the user or the window manager gave the window a new frame.
TVHOSTAPI void ReportFrame(Window &window);
// Fires a timer that came due: the event, then the next due time.
TVHOSTAPI void FireTimer(Timer &timer);
// Hands a control's event to the framework: ControlHit, ControlStep,
// ValueChanged or ValueDone with their value, part and button.
TVHOSTAPI void ReportControl(View &view, EventKind kind, int32_t value, int32_t part, uint16_t button,
                             uint16_t qualifiers);
// The pop-up shown now (its menu NULL when none is).
const PopUp &PoppedUp();
// The pop-up `serial` closed: reports the item at `position` of `menu` (the
// popped-up menu or one of its submenus), or none for a NULL menu, unless
// that pop-up ended otherwise meanwhile.
TVHOSTAPI void ReportMenuChoice(uint32_t serial, Menu *menu, int32_t position);
// Draws a drawn row of the menu through the framework (MenuItemDraw) on a
// context whose origin is the row's top left.
TVHOSTAPI void DrawMenuRow(Menu &menu, int32_t position, cairo_t *cr, bool highlighted);
// Whether `menu` is the popped-up menu or one of the submenus it holds.
bool InShownMenu(const Menu *menu);
// Whether the user can choose that item: it exists, shows no submenu and is
// neither a separator nor disabled.
TVHOSTAPI bool Choosable(const Menu &menu, int32_t position);

// Whether the window shows the menu bar and takes a tool bar.
bool ShowsMenuBar(const Window &window);
// A key typed in the window: when it is a served key of an enabled item of
// the menu bar, the item's Command goes to the framework and the answer is
// true (the key goes no further).
TVHOSTAPI bool ServeMenuKey(Window &window, uint32_t character, uint32_t code, uint16_t qualifiers);
// Sends Command for a command of the window's menu bar or tool bar.
TVHOSTAPI void ReportCommand(Window *window, uint32_t command, uint16_t qualifiers);
// The context-menu key was pressed in the window.
TVHOSTAPI void ReportContextMenuKey(Window &window);
// The text of a menu key as the menu bar shows it ("Ctrl+Shift+S", "F1").
std::string MenuKeyText(const MenuKey &key);

// After every pass of the loop: palettes hide when the application went to
// the background and show again when it came back.
void FollowApplicationActivity();

// UTF-16 units and the byte offsets of UTF-8 text: the units before a byte
// offset, and the byte offset after that many units (cut to the text).
TVHOSTAPI int32_t UnitsBefore(std::string_view text, size_t offset);
TVHOSTAPI size_t OffsetOfUnits(std::string_view text, int32_t units);

// Damage waiting for a view's draw cycle is kept as rectangles up to this
// many, and past it as the box around them all: a union costs in proportion
// to the rectangles already held, and so does every figure drawn through
// the clip they make, while the box costs only the pixels it adds, drawn
// again from what the view keeps. A view damaged in thousands of small
// places (the handles of as many selected points) stays linear in them.
constexpr int32_t kMostDamageRectangles = 64;

constexpr int64_t kDoubleClickTime = 400;
constexpr int32_t kDoubleClickDistance = 5;
// Counts clicks: a press of the same button near the last one within the
// double-click time counts one more.
class ClickCounter {
 public:
  uint16_t press(uint16_t button, int32_t x, int32_t y, int64_t time) {
    const bool near = std::abs(x - x_) <= kDoubleClickDistance && std::abs(y - y_) <= kDoubleClickDistance;
    if (button == button_ && near && time - time_ <= kDoubleClickTime && count_ < UINT16_MAX)
      ++count_;
    else
      count_ = 1;
    button_ = button;
    x_ = x;
    y_ = y;
    time_ = time;
    return count_;
  }

 private:
  uint16_t button_ = 0;
  uint16_t count_ = 0;
  int32_t x_ = 0, y_ = 0;
  int64_t time_ = 0;
};

// Copies text into a field, cut after the last whole UTF-8 character that
// fits with the zero, and with every byte that does not belong to a valid
// UTF-8 character replaced by '?'.
void CopyText(std::span<char> field, const char *text);
Bounds Intersect(const Bounds &a, const Bounds &b);
bool IsEmpty(const Bounds &area);
Bounds BoundsOf(const Rect &rect);
TVHOSTAPI Size SizeOf(const Bounds &area);
// Window content size from the frame and the decorations.
TVHOSTAPI Size ContentSize(const Window &window);
// The topmost shown view of a window under a content point, or NULL.
View *ViewAt(Window &window, int32_t x, int32_t y);

// The key a key of the framework stands for: its character and code made
// consistent (a code alone gets its control character, and the reverse).
TVHOSTAPI void CompleteKey(uint32_t &character, uint32_t &code);

// Outside commands: closes the port and the signal pipe (Stop).
void CloseCommandServices();

}  // namespace talvenor::host

#endif
