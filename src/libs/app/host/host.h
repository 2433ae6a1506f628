// host.h: the host layer under the toolkit.
//
// The toolkit of the framework draws its own windows, views and controls; the
// host layer is the little it needs from the machine: an event loop with
// timers, top-level windows placed in global screen pixels, views inside them
// that draw through cairo and report the mouse and the keyboard, pointers,
// the outside-command port and a clipboard. Two backends serve it: GTK 3 on
// X11, which is what users see, and a no-display backend that keeps the same
// state in memory, runs on a virtual clock and draws into cairo image
// surfaces, so that the toolkit and all above it run in tests and batch jobs
// without an X server. Nothing above this layer calls GTK.
//
// Internal to the framework: not part of the public prototype header, and
// exported (TVTESTAPI) only so that the host layer's tests can drive it;
// plug-ins and other libraries never call it. Every function runs on the
// loop thread. Functions taking a handle accept NULL and
// then do nothing (or answer 0 / an empty value).
//
// Coordinates are integer pixels. Window frames are outer bounds (decorations
// included) in global screen pixels with inclusive right and bottom edges;
// content sizes exclude the frame. View frames are {x, y, width, height} in
// the window's content. Damage and update rectangles are inclusive, in the
// view's own coordinates.
#ifndef TALVENOR_HOST_H
#define TALVENOR_HOST_H

#include <stddef.h>
#include <stdint.h>
#include <sys/types.h>

#include <string>
#include <vector>

typedef struct _cairo cairo_t;

// As TalvenorOS.h defines it: exported for the tests alone.
#ifndef TVTESTAPI
#define TVTESTAPI __attribute__((visibility("default")))
#endif

namespace talvenor::host {

// ---------------------------------------------------------------- values

// Inclusive rectangle: {0, 0, 9, 9} covers 10 x 10 pixels. A right edge
// below the left (or a bottom above the top) is an empty rectangle.
struct Bounds {
  int32_t left = 0, top = 0, right = -1, bottom = -1;
};

struct Rect {
  int32_t x = 0, y = 0, width = 0, height = 0;
};

struct Size {
  int32_t width = 0, height = 0;
};

// How a line of text lines up across the width it is given.
enum class TextAlign : uint16_t { Left, Centre, Right };

// Widths of the decorations the window manager puts around a window's content.
struct Insets {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// Window sizes and positions are clamped to these; an asked-for value outside
// writes a debug line.
constexpr int32_t kMaxWindowSize = 16384;
constexpr int32_t kMaxCoordinate = 32767;

// Keyboard qualifier bits, the framework's own.
constexpr uint16_t kQualOption = 0x01;
constexpr uint16_t kQualShift = 0x02;
constexpr uint16_t kQualControl = 0x04;
constexpr uint16_t kQualCommand = 0x10;
constexpr uint16_t kQualFunction = 0x20;

// Key codes of special keys: 0x80000000 + n.
constexpr uint32_t kKeyCodeBase = 0x80000000;
constexpr uint32_t kKeyEscape = 0x8000001B;
constexpr uint32_t kKeyF1 = 0x80000020;  // F1 to F8 follow in order
constexpr uint32_t kKeyUp = 0x80000034;
constexpr uint32_t kKeyDown = 0x80000035;
constexpr uint32_t kKeyLeft = 0x80000036;
constexpr uint32_t kKeyRight = 0x80000037;
constexpr uint32_t kKeyPageUp = 0x8000003A;
constexpr uint32_t kKeyPageDown = 0x8000003B;
constexpr uint32_t kKeyHome = 0x8000003C;
constexpr uint32_t kKeyEnd = 0x8000003D;
constexpr uint32_t kKeyBackspace = 0x8000003E;
constexpr uint32_t kKeyTab = 0x8000003F;
constexpr uint32_t kKeyReturn = 0x80000040;
constexpr uint32_t kKeyEnter = 0x80000041;
constexpr uint32_t kKeyDelete = 0x8000007F;
constexpr uint32_t kKeyKeypad0 = 0x80000100;  // keypad 0 to 9 follow in order
// The character a function key types; its key code tells which one.
constexpr uint32_t kFunctionKeyCharacter = 0x10;

// ---------------------------------------------------------------- handles

struct Window;  // a top-level window
struct View;    // a drawing view or a scroll bar inside a window
struct Timer;
struct Cursor;   // a pointer image
struct Menu;     // a menu of items, popped up at a view
struct ToolBar;  // a row of command buttons at the top of document windows

// ---------------------------------------------------------------- events

enum class EventKind : uint16_t {
  None = 0,
  // Windows (window set, view NULL).
  WindowActivated,    // became the active window of the application
  WindowDeactivated,  // stopped being it
  WindowBounds,       // the frame changed: bounds = new outer frame; size = new content size
  WindowClose,        // the close box was used; the window stays until the framework acts
  // Views (window and view set).
  Draw,         // draw now: cairo is clipped to the damage, translated to the view; bounds = update rectangle
  MouseDown,    // button, clicks, x/y, viewX/viewY, qualifiers
  MouseUp,      // the same; sent to the view that had the press
  MouseMove,    // pointer moved over the window (view may be NULL) or dragged from a view
  Wheel,        // deltaX, deltaY: positive is left / up; pointer position as for the mouse
  FocusIn,      // the view got keyboard focus
  FocusOut,     // the view lost it
  ScrollArrow,  // a scroll bar's arrow: part -1 back (up, left), +1 forward; value = the bar's value
  ScrollValue,  // a scroll bar's value changed by the user: value
  // Controls (window and view set; see the controls section).
  ControlHit,    // a button, toggle, check box or tab row was used: value, button, qualifiers
  ControlStep,   // little arrows: part +1 the upper arrow, -1 the lower one
  ValueChanged,  // a slider moved (value), or the text of an entry or text area changed
  ValueDone,     // a slider was let go: value
  // Menus (see the menus section).
  MenuChosen,    // a popped-up menu closed: menu, part = the chosen item's position (-1 none), value = its command
  MenuItemDraw,  // draw a row the framework draws: menu, part = its position, value = kMenuRow bits, cairo, bounds
  // Keyboard (window set; view = the view that has keyboard focus, or NULL).
  KeyDown,     // character, code, repeat, qualifiers
  KeyUp,       // character, code, qualifiers
  Qualifiers,  // a qualifier key changed the qualifier bits: qualifiers = the new bits
  // Loop.
  Timer,          // timer, timerData
  ScreenChanged,  // the set of displays or their sizes changed
  // Commands (window: where the user gave it, or NULL).
  Command,         // a menu-bar item, a served menu key or a tool item: value = its command, qualifiers
  ContextMenuKey,  // the context-menu key (Menu, Shift+F10) in a window: view = the view with the focus
  // Outside commands (no window).
  OpenDocuments,   // paths, pathCount
  PrintDocuments,  // paths, pathCount
  Quit,            // signal: the signal number, 0 for a quit request
  DoScript,        // text (text, textLength); answer in status, reply (at most replySize - 1 bytes and a zero)
};

// Mouse buttons, numbered as the framework does.
constexpr uint16_t kButtonPrimary = 1;
constexpr uint16_t kButtonSecondary = 2;  // the right button
constexpr uint16_t kButtonMiddle = 3;

struct Event {
  EventKind kind = EventKind::None;
  Window *window = nullptr;
  void *windowData = nullptr;  // as given at CreateWindow
  View *view = nullptr;
  void *viewData = nullptr;      // as given at CreateDrawingView / CreateScrollBar
  Menu *menu = nullptr;          // the menu of MenuChosen and MenuItemDraw
  void *menuData = nullptr;      // as given at CreateMenu
  int32_t x = 0, y = 0;          // pointer in the window's content
  int32_t viewX = 0, viewY = 0;  // pointer relative to the view's origin
  uint16_t qualifiers = 0;       // kQual bits at the time of the event
  uint16_t button = 0;           // kButton
  uint16_t clicks = 0;           // 1 single, 2 double, ...
  uint16_t repeat = 0;           // 1 for a key held down
  uint32_t character = 0;        // Unicode; special keys give their control character (28 left arrow ...)
  uint32_t code = 0;             // special key code 0x80000000 + n, else 0
  int32_t deltaX = 0, deltaY = 0;
  int32_t part = 0;
  int32_t value = 0;
  Bounds bounds;
  Size size;
  cairo_t *cairo = nullptr;
  Timer *timer = nullptr;
  void *timerData = nullptr;
  int32_t signal = 0;
  const char *const *paths = nullptr;
  uint32_t pathCount = 0;
  const char *text = nullptr;
  size_t textLength = 0;
  int32_t status = 0;
  char *reply = nullptr;
  size_t replySize = 0;
};

// The framework's one entry for host events. The answer: nonzero when the
// event was handled (a handled key does not reach the host's own controls).
using EventHandler = int32_t (*)(Event &event, void *data);

// ---------------------------------------------------------------- core

enum class Backend : uint16_t { None = 0, Gtk = 1, NoDisplay = 2 };

struct StartOptions {
  bool noDisplay = false;  // force the no-display backend (the NODISPLAY argument)
};

// Starts the layer: GTK when a display can be opened, otherwise no display;
// TALVENOR_NODISPLAY=1 or options.noDisplay force no display. Answers the
// backend. Starts nest, since the layer is the process's and more than one
// part of a program (the framework's start-up, a test) may start it: a call
// while the layer runs answers the running backend, and every Start is
// matched by one Stop.
TVTESTAPI Backend Start(const StartOptions &options);
// Ends one Start. The last one destroys every window, view, timer and cursor
// and closes the command port.
TVTESTAPI void Stop();
TVTESTAPI Backend ActiveBackend();
TVTESTAPI void SetEventHandler(EventHandler handler, void *data);

// One pass of the loop: waits at most timeoutMs (-1 without limit, 0 not at
// all) for something to happen, then handles what is ready: input, timers
// that are due, outside requests, and draw cycles for damaged views.
// Answers true when anything was handled.
TVTESTAPI bool Iterate(int32_t timeoutMs);
// Runs passes until QuitLoop ends this level; loops nest.
TVTESTAPI void RunLoop();
// Ends the innermost RunLoop once the current pass is over.
TVTESTAPI void QuitLoop();
TVTESTAPI int32_t LoopDepth();
// Whether anyone can answer the program's windows: a display, or a test
// driving the layer (every call of the test driver notes it, and so does
// NoteDriven). Without a display and without a test, a modal wait could
// never end. NoteDriven(false) makes a test the program nobody drives.
TVTESTAPI bool Attended();
TVTESTAPI void NoteDriven(bool driven);

// Monotonic milliseconds (virtual time without a display).
TVTESTAPI int64_t Now();
// Wall-clock milliseconds since 1970 (following the virtual time without a display).
TVTESTAPI int64_t WallClock();

TVTESTAPI void Beep();

// ---------------------------------------------------------------- timers

// A timer sends EventKind::Timer intervalMs after it starts and, when it
// repeats, every intervalMs after that. A repeating interval below
// kMinTimerInterval is raised to it, so a request of 0 cannot spin the loop;
// a timer that fell behind fires once and then keeps its rhythm from now.
constexpr uint32_t kMinTimerInterval = 10;
TVTESTAPI Timer *StartTimer(uint32_t intervalMs, bool repeat, void *data);
TVTESTAPI void StopTimer(Timer *timer);

// ---------------------------------------------------------------- screens

struct ScreenInfo {
  Bounds bounds;                      // global pixels
  Bounds workArea;                    // where windows may go (without panels and docks)
  int32_t widthMm = 0, heightMm = 0;  // physical size, 0 when unknown
};
// Screen 0 is the main screen. Answers false for an index out of range.
TVTESTAPI int32_t ScreenCount();
TVTESTAPI bool GetScreen(int32_t index, ScreenInfo &info);
// Right and bottom extent of all screens together (exclusive: one past the last pixel).
TVTESTAPI Size DisplayExtent();

// ---------------------------------------------------------------- windows

enum class WindowKind : uint16_t {
  Document = 1,   // normal top-level window
  Requester = 2,  // dialog
  Floating = 3,   // utility window
  Palette = 4,    // utility window, hidden while the application is in the background
  SubRequester = 5,
  PopUp = 6,  // borderless, at global coordinates, above the others; takes no activation
};

constexpr uint32_t kWindowCloseBox = 0x01;
constexpr uint32_t kWindowSizeBox = 0x02;  // the user may resize it

struct WindowSpec {
  WindowKind kind = WindowKind::Document;
  uint32_t flags = kWindowCloseBox | kWindowSizeBox;
  Bounds frame{100, 100, 199, 199};  // outer frame, global pixels
  const char *title = nullptr;       // UTF-8
  void *data = nullptr;              // handed back in every event of the window
};

// Window titles keep at most this many bytes (a zero after them), cut after
// the last whole UTF-8 character.
constexpr size_t kTitleSize = 256;

TVTESTAPI Window *CreateWindow(const WindowSpec &spec);
// Destroys the window and the views inside it.
TVTESTAPI void DestroyWindow(Window *window);
TVTESTAPI void ShowWindow(Window *window, bool show);
TVTESTAPI bool IsWindowVisible(Window *window);
TVTESTAPI void *WindowData(Window *window);

TVTESTAPI void SetWindowFrame(Window *window, const Bounds &frame);
// The frame last set or last reported by the window manager.
TVTESTAPI Bounds WindowFrame(Window *window);
TVTESTAPI Size WindowContentSize(Window *window);
TVTESTAPI Insets WindowInsets(Window *window);
// Content-size limits; -1 (or 0 and below for the minimum) means none.
TVTESTAPI void SetWindowLimits(Window *window, Size minimum, Size maximum);
TVTESTAPI void SetWindowTitle(Window *window, const char *title);
TVTESTAPI const char *WindowTitle(Window *window);
TVTESTAPI void SetWindowModified(Window *window, bool modified);
TVTESTAPI void SetWindowFlags(Window *window, uint32_t flags);
// Front and back of the window stack; activation also gives the keyboard.
TVTESTAPI void RaiseWindow(Window *window);
TVTESTAPI void LowerWindow(Window *window);
TVTESTAPI void ActivateWindow(Window *window);
TVTESTAPI Window *ActiveWindow();
// An application-modal window takes all input while shown; a window with a
// parent stays above it (sheets).
TVTESTAPI void SetWindowModal(Window *window, bool modal);
TVTESTAPI void SetWindowParent(Window *window, Window *parent);
// Marks an inclusive rectangle of the content for redrawing; the views under
// it get one draw cycle for all damage collected before it.
TVTESTAPI void InvalidateWindow(Window *window, const Bounds &area);

// The hidden window in which views are made before they move to their window.
TVTESTAPI Window *ParkingWindow();

// ---------------------------------------------------------------- views

// A drawing view: draws through Draw events and reports the mouse, the wheel,
// the keyboard focus and, while it has the focus, keys. Made in `window`
// (NULL: the parking window) at `frame`, shown.
TVTESTAPI View *CreateDrawingView(Window *window, const Rect &frame, void *data);
// A scroll bar: range 0 to maximum, page the visible part, value the position.
TVTESTAPI View *CreateScrollBar(Window *window, bool vertical, const Rect &frame, void *data);
TVTESTAPI void DestroyView(View *view);
TVTESTAPI void MoveView(View *view, Window *window);
TVTESTAPI Window *ViewWindow(View *view);
// What the view was made with.
TVTESTAPI void *ViewData(View *view);
TVTESTAPI void SetViewFrame(View *view, const Rect &frame);
TVTESTAPI Rect ViewFrame(View *view);
TVTESTAPI void ShowView(View *view, bool show);
// View coordinates, inclusive; an empty rectangle does nothing.
TVTESTAPI void InvalidateView(View *view, const Bounds &area);
// Moves the pixels the view shows inside `area` (view coordinates,
// inclusive) by (dx, dy), damage waiting there moving with them; the part
// nothing moved into is marked for redrawing. A host that keeps no pixels
// between draw cycles marks the whole area.
TVTESTAPI void ScrollView(View *view, const Bounds &area, int32_t dx, int32_t dy);
// Drawing views and the controls that take the keyboard.
TVTESTAPI void FocusView(View *view);
TVTESTAPI bool ViewHasFocus(View *view);
// Scroll bars only. Setting sends no event.
TVTESTAPI void SetScrollBar(View *view, int32_t maximum, int32_t page, int32_t value);
TVTESTAPI int32_t ScrollBarValue(View *view);
// A bar that reports the wheel over it as Wheel events (view = the bar)
// instead of moving itself; bars move themselves by default.
TVTESTAPI void SetScrollBarWheel(View *view, bool reports);

// ---------------------------------------------------------------- controls
//
// The host's own controls, which the toolkit's control classes wrap: views
// like the others (made in a window, usually the parking window, moved,
// framed, shown and focused as any view), each drawing itself in the
// desktop's look and reporting what the user does with it:
//
//   ControlHit    push buttons, toggles and check boxes when clicked (value = the
//                 value after the click: a toggle's or check box's new state, 0 for
//                 a push button; button = the mouse button: push buttons and
//                 toggles report the secondary and middle ones too, as a click
//                 that changes nothing), tab rows when a tab is chosen (value =
//                 its index)
//   ControlStep   little arrows: at the press and then repeated while held
//   ValueChanged  a slider moved by the user (value); the text of an entry or a
//                 text area changed by the user
//   ValueDone     a slider let go (value)
//   MouseDown, MouseMove, MouseUp
//                 tool buttons: the press, the pointer while the button is
//                 held (in the window's content, also outside the button)
//                 and the release, in place of clicks
//
// Keys typed while an entry or a text area has the focus come first as KeyDown
// with that view: an answer of 0 lets the view take the key (insert it, move
// the caret), an answer of 1 keeps it from the view.
//
// Changes made through these functions send no event. Texts are UTF-8; text
// positions (selections) count UTF-16 units, as the toolkit does.

enum class ControlKind : uint16_t {
  PushButton,   // a title
  BevelButton,  // a push button that may show an image instead of its title
  FlatButton,   // a bevel button without border
  RoundButton,  // a round push button
  HelpButton,   // a round button with the help sign
  Toggle,       // stays pressed: value 0 or 1
  CheckBox,     // value 0 off, 1 on, 2 mixed (a maximum of 2 allows it); a click leaves mixed for on
  Arrows,       // a pair of little arrows, repeating while held
  Entry,        // one line of text
  TextArea,     // several lines of text
  Slider,       // horizontal, minimum to maximum
  VerticalSlider,
  Progress,     // 0 to maximum, or busy
  Tabs,         // a row of tabs over a page
  Frame,        // a group frame with an optional title
  Label,        // a static text
  Panel,        // draws through Draw events and takes no input
  PopUpButton,  // a button with a drop-down mark showing its text or image; value = the chosen item + 1, 0 none
  ToolButton,   // a bevel button that stays pressed (value 0 or 1) and reports the mouse, not clicks
};

// The first repeat of held little arrows, and the ones after it.
constexpr int32_t kArrowRepeatDelay = 300;
constexpr int32_t kArrowRepeatInterval = 50;

// The sizes of the interface face that controls show their text at, and
// their small form (SetControlSmall).
constexpr double kControlTextSize = 13;
constexpr double kSmallControlTextSize = 11;

// Whether a control can show the text: UTF-8, at most kMaxTextLength bytes.
// (Controls show any other text with its faulty bytes replaced.)
TVTESTAPI bool ShowableText(const char *text);
// Made in `window` (NULL: the parking window) at `frame`, shown.
TVTESTAPI View *CreateControl(Window *window, ControlKind kind, const Rect &frame, void *data);
// Whether the view is a control (then its data is what CreateControl was given).
TVTESTAPI bool IsControl(View *view);
// The title of a button, toggle, check box or frame (NULL or empty: none),
// the text of a label, entry or text area, the title of a progress bar.
TVTESTAPI void SetControlText(View *view, const char *text);
TVTESTAPI std::string ControlText(View *view);
// The state of a toggle or check box, the value of a slider or progress bar,
// the chosen tab; kept within the range.
TVTESTAPI void SetControlValue(View *view, int32_t value);
TVTESTAPI int32_t ControlValue(View *view);
TVTESTAPI void SetControlRange(View *view, int32_t minimum, int32_t maximum);
TVTESTAPI void EnableControl(View *view, bool enabled);
// The small control size with the small interface font.
TVTESTAPI void SetControlSmall(View *view, bool small);
// The tip shown while the pointer rests on the control; NULL or empty: none.
TVTESTAPI void SetControlHint(View *view, const char *text);
// Labels: how the text lines up in the label's frame.
TVTESTAPI void SetControlAlign(View *view, TextAlign align);
// Entries and text areas: the user cannot change the text while locked.
TVTESTAPI void SetControlLocked(View *view, bool locked);
// Bevel, flat, pop-up and tool buttons: an image of width x height pixels (0xAARRGGBB, not
// premultiplied, rows from the top) shown instead of the title; NULL: none.
TVTESTAPI void SetControlImage(View *view, int32_t width, int32_t height, const uint32_t *pixels);
// Tab rows: the titles of the tabs.
TVTESTAPI void SetControlTabs(View *view, const char *const *titles, int32_t count);
// Progress bars: busy shows that work goes on without saying how much.
TVTESTAPI void SetControlBusy(View *view, bool busy);
// Entries and text areas.
TVTESTAPI bool TextSelection(View *view, int32_t &start, int32_t &end);
TVTESTAPI void SetTextSelection(View *view, int32_t start, int32_t end);
// The window's default button (drawn as such; NULL none) and its cancel
// button. The host keeps them and forgets a button that goes away.
TVTESTAPI void SetDefaultButton(Window *window, View *button);
TVTESTAPI View *DefaultButton(Window *window);
TVTESTAPI void SetCancelButton(Window *window, View *button);
TVTESTAPI View *CancelButton(Window *window);

// ---------------------------------------------------------------- menus
//
// A menu holds items in order: texts with a command number of the caller's,
// a check mark and a disabled state, separators, submenus, and rows the
// framework draws itself (MenuItemDraw events, at the row size it gave).
// Menus are records of the host layer, not views: the desktop shows one
// only while it is popped up, as it stands then. A menu lives until
// DestroyMenu, which destroys the submenus it holds too. Texts that are not
// UTF-8 are shown with their faulty bytes replaced, so positions always
// match the items added.

constexpr uint32_t kMenuItemSeparator = 0x01;
constexpr uint32_t kMenuItemDisabled = 0x02;
constexpr uint32_t kMenuItemChecked = 0x04;
constexpr uint32_t kMenuItemDrawn = 0x08;  // a row of `size` the framework draws

struct MenuItem {
  const char *text = nullptr;
  uint32_t command = 0;
  uint32_t flags = 0;
  Size size;  // drawn rows
};

// The state of a drawn row (MenuItemDraw value).
constexpr int32_t kMenuRowHighlighted = 0x01;
constexpr int32_t kMenuRowDisabled = 0x02;

// A menu holds at most this many items.
constexpr int32_t kMaxMenuItems = 4096;

TVTESTAPI Menu *CreateMenu(const char *title, void *data);
TVTESTAPI void DestroyMenu(Menu *menu);
TVTESTAPI void SetMenuTitle(Menu *menu, const char *title);
// Adds an item at the end; answers its position, -1 when it cannot.
TVTESTAPI int32_t AddMenuItem(Menu *menu, const MenuItem &item);
TVTESTAPI int32_t MenuItemCount(Menu *menu);
TVTESTAPI void SetMenuItemChecked(Menu *menu, int32_t position, bool checked);
TVTESTAPI void SetMenuItemEnabled(Menu *menu, int32_t position, bool enabled);
// The item shows the submenu, which the menu holds from then on (and
// destroys with itself); false when the submenu is held elsewhere already
// or would hold the menu.
TVTESTAPI bool SetSubmenu(Menu *menu, int32_t position, Menu *submenu);
// Pops the menu up below the view (at the pointer without one), the item at
// `current` (-1 none) highlighted, and returns. When it closes, MenuChosen
// reports the item chosen in it or in one of its submenus, or none. One menu
// is up at a time: another pop-up closes it first, without a report.
TVTESTAPI void PopUpMenu(Menu *menu, View *at, int32_t current);
// Pops the menu up at the pointer and waits until it closes; answers the
// command of the item chosen, 0 when none was. A host without a display
// answers 0 at once unless a test answers in the user's place.
TVTESTAPI uint32_t RunMenu(Menu *menu);
// Adds an item before `position` (-1 or past the end: at the end); answers
// its position, -1 when it cannot.
TVTESTAPI int32_t InsertMenuItem(Menu *menu, int32_t position, const MenuItem &item);
// Takes the item away, with the submenu it shows.
TVTESTAPI void RemoveMenuItem(Menu *menu, int32_t position);
TVTESTAPI void SetMenuItemText(Menu *menu, int32_t position, const char *text);

// The key equivalent an item shows beside its text: a character (letters
// shown as capitals) or kKeyF1 + n for the function key Fn, with kQual bits
// (key 0: none). A served key chooses the item when it is typed in a window
// that shows the menu bar while no text field there has the focus; the host
// serves the menu bar's keys itself, so text fields keep theirs.
struct MenuKey {
  uint32_t key = 0;
  uint16_t qualifiers = 0;
  bool served = false;
};
TVTESTAPI void SetMenuItemKey(Menu *menu, int32_t position, const MenuKey &key);
TVTESTAPI MenuKey MenuItemKey(Menu *menu, int32_t position);

// The application's menu bar: the items of `menu` are its titles, each
// showing its submenu, at the top of every document window. Choosing an
// item (or typing its served key) sends Command with the item's command.
// The caller keeps the menu; NULL shows none.
TVTESTAPI void SetMenuBar(Menu *menu);
TVTESTAPI Menu *MenuBar();

// ---------------------------------------------------------------- tool bars
//
// A tool bar shows a row of command buttons under the menu bar of the
// document windows it is attached to; a click sends Command with the item's
// command. Items are replaced all at once; their states are kept by
// position.

struct ToolItem {
  const char *label = nullptr;  // UTF-8
  const char *hint = nullptr;   // NULL or empty: none
  uint32_t command = 0;
  bool separator = false;
  int32_t imageWidth = 0, imageHeight = 0;  // 0xAARRGGBB, not premultiplied, rows from the top
  const uint32_t *pixels = nullptr;
};

TVTESTAPI ToolBar *CreateToolBar(const char *identifier);
// Leaves every window it is attached to.
TVTESTAPI void DestroyToolBar(ToolBar *bar);
TVTESTAPI void SetToolBarItems(ToolBar *bar, const ToolItem *items, int32_t count);
TVTESTAPI int32_t ToolItemCount(ToolBar *bar);
TVTESTAPI void SetToolItemEnabled(ToolBar *bar, int32_t position, bool enabled);
TVTESTAPI bool ToolItemEnabled(ToolBar *bar, int32_t position);
TVTESTAPI void SetToolItemSelected(ToolBar *bar, int32_t position, bool selected);
TVTESTAPI bool ToolItemSelected(ToolBar *bar, int32_t position);
// Document windows only: the window shows the tool bar (NULL: none), or
// hides it while keeping it.
TVTESTAPI void AttachToolBar(Window *window, ToolBar *bar);
TVTESTAPI void ShowToolBar(Window *window, bool shown);

// ---------------------------------------------------------------- text
//
// Text is laid out by pango and drawn through cairo at 72 dots per inch, so
// a font of N points is N pixels high. A family is found by fontconfig; one
// that no installed face has falls back to the interface face (the
// desktop's sans-serif). Both backends lay text out alike, with grey
// anti-aliasing and without hinting, so that what the no-display backend
// draws is what the user sees. Text is UTF-8; bytes that are not are drawn
// as replacement characters. A text is one line: line breaks in it are
// drawn as characters. Text is drawn in the context's source colour and
// operator. A size outside 0 < size <= kMaxTextSize, a NULL text or a NULL
// context draws and measures nothing.

struct TextFont {
  const char *family = nullptr;  // NULL or empty: the interface face
  double size = 0;               // pixels
};

struct TextExtent {
  double width = 0;   // the advance of the line
  double height = 0;  // the line box: ascent and descent
};

// Texts longer than this are measured and drawn up to it, cut after the
// last whole character.
constexpr size_t kMaxTextLength = 64 * 1024;
constexpr double kMaxTextSize = 4096;

// The extent of the first `length` bytes of text (up to a zero byte).
TVTESTAPI TextExtent MeasureText(const TextFont &font, const char *text, size_t length);
// Text that may run over several lines, broken between words (or inside a
// word longer than the width) to stay within `width`.
TVTESTAPI TextExtent MeasureWrappedText(const TextFont &font, const char *text, size_t length, double width);
// One line starting at x whose line box ends at `bottom`.
TVTESTAPI void DrawTextLine(cairo_t *cr, const TextFont &font, double x, double bottom, const char *text,
                            size_t length);
// One line in a box: at its top, aligned across it, cut in the middle with
// an ellipsis when it is wider, and clipped to it.
TVTESTAPI void DrawTextInBox(cairo_t *cr, const TextFont &font, double x, double y, double width, double height,
                             TextAlign align, const char *text, size_t length);

// ---------------------------------------------------------------- pointers

enum class PointerShape : uint16_t { Arrow, Busy, Cross, OpenHand, ClosedHand, IBeam, Hidden, Image };

// A pointer image from width x height pixels, 32-bit 0xAARRGGBB, not
// premultiplied, rows from the top; the hot spot is inside the image.
TVTESTAPI Cursor *CreateCursor(int32_t width, int32_t height, const uint32_t *pixels, int32_t hotX, int32_t hotY);
TVTESTAPI void FreeCursor(Cursor *cursor);
// The pointer over every window of the application: a shape, or with
// PointerShape::Image the image (an Image without one shows the arrow).
TVTESTAPI void SetPointer(PointerShape shape, Cursor *image);
TVTESTAPI PointerShape CurrentPointer();

// ---------------------------------------------------------------- clipboard

//
// The clipboard holds one item offered in several types: MIME types, and
// under X11 also the selection names other programs offer (UTF8_STRING and
// the like). Under GTK it is the display's CLIPBOARD selection, shared with
// every other program; without a display it lives in the process. What it
// holds may come from another program: its data are as long as what
// arrived, and a type that cannot be had is no data at all.

struct Clipboard;

struct ClipboardItem {
  const char *type;  // MIME type
  const void *data;
  size_t length;
};

// The running backend's clipboard; NULL before Start.
TVTESTAPI Clipboard *SystemClipboard();
// Replaces the contents with one item offered in these types, in this order
// (a type given twice keeps its first data). UTF-8 text offered as
// "text/plain;charset=utf-8" is also offered in X11's text types. False when
// the clipboard cannot be taken; the old contents may then be gone.
TVTESTAPI bool SetClipboardItems(Clipboard *clipboard, const ClipboardItem *items, size_t count);
// The types offered, in the offering program's order, without X11's own
// bookkeeping targets (TARGETS, TIMESTAMP, MULTIPLE, SAVE_TARGETS).
TVTESTAPI std::vector<std::string> ClipboardTypes(Clipboard *clipboard);
// Copies the data of one type; false when it is not offered or does not
// arrive (or memory runs out), and `data` is then empty.
TVTESTAPI bool ClipboardData(Clipboard *clipboard, const char *type, std::string &data);
// Empties the clipboard when this program holds it.
TVTESTAPI void ClearClipboard(Clipboard *clipboard);

// ---------------------------------------------------------------- outside commands
//
// A running program listens on a per-user Unix socket for requests from
// other programs of the same user, usually a second launch handing over its
// files. The socket is <folder>/<port>.sock: the folder is "talvenor" under
// $XDG_RUNTIME_DIR, or /tmp/talvenor-<uid> when that is unset, made with mode
// 0700 and refused unless it is a real folder of ours with no access for
// others; the port is the port name with every character outside
// [A-Za-z0-9._-] made '_'. The socket is 0600; a connection from another
// user is closed unanswered.
//
// One request per connection, then one answer. All numbers big-endian:
//
//   request:  "TVRQ"  kind (4 bytes)  length (u32)  payload (length bytes)
//   answer:   "TVAN"  status (i32)    length (u32)  text (length bytes, UTF-8)
//
// Kinds: "OPEN" and "PRNT" carry absolute paths, each ended by a zero byte
// (a path of kRequestPathSize bytes or more, or a relative one, is skipped);
// "QUIT" carries nothing; "DOSC" carries script text. A payload above
// kMaxRequestPayload bytes, an unknown kind or a malformed payload is
// refused with kStatusBadRequest and the port goes on serving.

constexpr uint32_t kMaxRequestPayload = 64 * 1024;
constexpr size_t kRequestPathSize = 1024;  // a path's bytes and its zero
constexpr size_t kReplySize = 16 * 1024;   // the do-script answer text, with its zero
constexpr size_t kPortPathSize = 108;      // the socket path, with its zero (sockaddr_un)

enum class RequestKind : uint32_t {
  Open = 0x4F50454E,    // "OPEN"
  Print = 0x50524E54,   // "PRNT"
  Quit = 0x51554954,    // "QUIT"
  Script = 0x444F5343,  // "DOSC"
};

// ---------------------------------------------------------------- alerts

// The desktop's message dialog: a title (the program's name), the icon of
// its kind, a headline, an explanation under it and up to three buttons.
// Empty labels leave a button out; the default button is always there, and
// has the keyboard when the alert opens, so that Return takes it.
enum class AlertKind : uint16_t { Note, Warning, Error, Question };
struct AlertRequest {
  AlertKind kind = AlertKind::Error;
  std::string title;
  std::string headline, explanation;
  std::string defaultLabel, cancelLabel, otherLabel;
};
enum class AlertAnswer { Default, Cancel, Other };
// Shows the alert modally (over `parent` when given) and answers the button
// used; closing it otherwise answers Cancel, and so does a host without a
// display unless a test answers in the user's place.
TVTESTAPI AlertAnswer RunAlert(Window *parent, const AlertRequest &request);

// ---------------------------------------------------------- file dialogs

// The desktop's dialogs that choose a file to open, a place and name to save
// under, or folders. Empty texts leave the desktop's own.
enum class FileDialogMode { Open, Save, Folder };
// A choice of the dialog's file-type list: a label and the shell patterns
// ("*.txt") of the names it shows, matched without regard to case.
struct FileFilter {
  std::string label;
  std::vector<std::string> patterns;
};
struct FileDialogRequest {
  FileDialogMode mode = FileDialogMode::Open;
  std::string title, acceptLabel, cancelLabel, message;
  std::string client;    // the program asking, for the desktop's records
  std::string folder;    // where the dialog starts
  std::string name;      // save: the name it offers
  int32_t placeKey = 0;  // dialogs of one key share where they were last
  bool several = false;  // open and folder: more than one may be chosen
  // Open and save: the type list, the first chosen at the start. Empty:
  // every file is shown.
  std::vector<FileFilter> filters;
};
struct FileDialogAnswer {
  bool chosen = false;             // false: cancelled or closed
  std::vector<std::string> paths;  // absolute, in the order chosen; save: one
};
// Runs the dialog modally (over `parent` when given). A host without a
// display answers not chosen unless a test answers in the user's place.
TVTESTAPI FileDialogAnswer RunFileDialog(Window *parent, const FileDialogRequest &request);

constexpr int32_t kStatusOk = 0;
constexpr int32_t kStatusBadRequest = -1;
constexpr int32_t kStatusUnavailable = -2;  // no answer: nothing listens, or the answer was not read

// The socket path of a port name; false when the folder is unsafe or the
// path does not fit.
TVTESTAPI bool CommandPortPath(const char *portName, char *path, size_t size);
// Starts listening; false when another instance listens already, the folder
// is unsafe or the socket cannot be made.
TVTESTAPI bool OpenCommandPort(const char *portName);
TVTESTAPI void CloseCommandPort();
// The client: connects to the port, sends one request and waits (a few
// seconds at most) for the answer. Answers the status, kStatusUnavailable
// when nobody answered; the answer text goes to reply (may be NULL).
TVTESTAPI int32_t SendCommandRequest(const char *portName, RequestKind kind, const void *payload, uint32_t length,
                                     char *reply, size_t replySize);
// The payload of an open or print request from paths (made absolute against
// the working folder); paths that do not fit are skipped. Answers the
// payload's length, 0 when no path fits in the buffer.
TVTESTAPI uint32_t BuildPathsPayload(const char *const *paths, int32_t count, char *buffer, size_t size);
// True when the process at the other end of a Unix socket runs as `uid`.
TVTESTAPI bool PeerRunsAs(int fd, uid_t uid);

// SIGTERM, SIGINT and SIGHUP become EventKind::Quit, handled on the loop.
TVTESTAPI void CatchQuitSignals(bool on);

}  // namespace talvenor::host

#endif
