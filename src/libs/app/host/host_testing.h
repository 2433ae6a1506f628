// host_testing.h: the test driver of the host layer. Not for programs.
//
// The same calls drive both backends: without a display the input is queued
// and delivered by the next passes of the loop; under GTK keys are built GDK
// events handed to GTK and the mouse goes through the X server (XTest), so
// the click really lands where the window is. Positions are in the window's
// content.
#ifndef TALVENOR_HOST_TESTING_H
#define TALVENOR_HOST_TESTING_H

#include <sys/types.h>

#include <string>
#include <vector>

#include "host.h"

typedef struct _cairo_surface cairo_surface_t;

namespace talvenor::host::test {

// A key typed into the window, given as the framework sees it: its character
// and, for special keys, its code (a code alone is enough: its character is
// added). Character and code both 0 press qualifier keys: the qualifiers
// become the window's new qualifier bits.
TVTESTAPI void PressKey(Window *window, uint32_t character, uint32_t code, uint16_t qualifiers);
TVTESTAPI void ReleaseKey(Window *window, uint32_t character, uint32_t code, uint16_t qualifiers);
// Press and release; clicks 2 is a double click.
TVTESTAPI void Click(Window *window, int32_t x, int32_t y, uint16_t button, uint16_t clicks, uint16_t qualifiers);
TVTESTAPI void PressButton(Window *window, int32_t x, int32_t y, uint16_t button, uint16_t qualifiers);
TVTESTAPI void ReleaseButton(Window *window, int32_t x, int32_t y, uint16_t button, uint16_t qualifiers);
TVTESTAPI void MoveMouse(Window *window, int32_t x, int32_t y, uint16_t qualifiers);
// One wheel step: deltaY +1 up, -1 down; deltaX +1 left, -1 right.
TVTESTAPI void Wheel(Window *window, int32_t x, int32_t y, int32_t deltaX, int32_t deltaY, uint16_t qualifiers);
// The close box.
TVTESTAPI void RequestClose(Window *window);
// The user (or the window manager) moves or resizes the window.
TVTESTAPI void UserSetFrame(Window *window, const Bounds &frame);
// A scroll bar used by the user: part -1 / +1 an arrow, -2 / +2 a page
// area; part 0 drags the thumb to value.
TVTESTAPI void UseScrollBar(View *view, int32_t part, int32_t value);
// Types UTF-8 text into the window, one key press and release a character
// (a line feed types Return).
TVTESTAPI void TypeText(Window *window, const char *text, uint16_t qualifiers);
// The user chooses a tab of a tab row; moves a slider (held) to a value, or
// lets it go.
TVTESTAPI void ChooseTab(View *view, int32_t index);
TVTESTAPI void MoveSlider(View *view, int32_t value);
TVTESTAPI void ReleaseSlider(View *view);
// The menu popped up now, NULL when none is, with the view it is at and its
// place on the screen (global pixels).
struct ShownMenu {
  Menu *menu = nullptr;
  View *at = nullptr;
  Bounds bounds;
};
TVTESTAPI ShownMenu MenuShown();
// The user chooses the item at `position` of the menu shown or of one of its
// submenus (the menu then closes and reports it), or with -1 closes it
// without a choice. False, and nothing happens, when that menu is not up or
// the item is a separator, disabled or holds a submenu.
TVTESTAPI bool ChooseMenuItem(Menu *menu, int32_t position);
// Answers the menus of RunMenu in the user's place, on either backend: the
// position of the item chosen in the menu (-1 none); NULL gives them back.
using MenuAnswerer = int32_t (*)(Menu *menu, void *data);
TVTESTAPI void SetMenuAnswerer(MenuAnswerer answerer, void *data);
// The user chooses an item of the menu bar of a document window: `menu` is
// the bar's menu or one of its submenus. False when the window shows no menu
// bar or the item cannot be chosen.
TVTESTAPI bool ChooseMenuBarItem(Window *window, Menu *menu, int32_t position);
// The key equivalent of the item as the window's menu bar shows it ("Ctrl+S",
// "F1"); empty for none.
TVTESTAPI std::string ShownMenuKey(Window *window, Menu *menu, int32_t position);
// The user presses the context-menu key in the window.
TVTESTAPI void PressContextMenuKey(Window *window);
// What a window's tool bar shows.
struct ToolBarState {
  ToolBar *bar = nullptr;
  bool shown = false;
  std::vector<std::string> labels;  // one an item, empty for separators
};
TVTESTAPI bool ReadToolBar(Window *window, ToolBarState &state);
// The user clicks the tool item at `position` of the window's tool bar.
// False when it is not shown there, is a separator or is disabled.
TVTESTAPI bool ClickToolItem(Window *window, int32_t position);
// What a menu holds.
struct MenuItemState {
  std::string text;
  uint32_t command = 0;
  uint32_t flags = 0;  // kMenuItem bits
  Size size;
  Menu *submenu = nullptr;
};
struct MenuState {
  std::string title;
  std::vector<MenuItemState> items;
};
// False for no menu.
TVTESTAPI bool ReadMenu(Menu *menu, MenuState &state);
// A drawn row as the framework draws it now, highlighted or not: the 32-bit
// ARGB pixel at x, y of the row; 0 outside it or for a row that is not drawn.
TVTESTAPI uint32_t ReadMenuRowPixel(Menu *menu, int32_t position, int32_t x, int32_t y, bool highlighted);
// Under GTK: the screen's content around `area` (global pixels), written to
// a PNG file. False without a display or when it cannot be written.
TVTESTAPI bool SnapshotScreen(const Bounds &area, const char *path);
// The user turns to another program: no window of this one stays active.
TVTESTAPI void ActivateOtherProgram();
// Whether the window is on the screen now: shown, and not hidden while the
// application is in the background.
TVTESTAPI bool WindowOnScreen(Window *window);

// What a control shows: read from the desktop's widget where the user can
// change it (text, value, selection), else as last set.
struct ControlState {
  ControlKind kind = ControlKind::Panel;
  std::string text, hint;
  std::vector<std::string> tabs;
  int32_t value = 0, minimum = 0, maximum = 0;
  int32_t selectionStart = 0, selectionEnd = 0;
  bool enabled = true, visible = true, locked = false, small = false, busy = false;
  bool isDefault = false, hasImage = false, focused = false;
  TextAlign align = TextAlign::Left;
  Rect frame;   // as the toolkit set it
  Rect placed;  // where the desktop shows it in the window's content
  // What the desktop's widget asks for to show its content whole on one
  // line; without a display, the text measured at the control's size.
  Size natural;
};
// False when the view is no control.
TVTESTAPI bool ReadControl(View *view, ControlState &state);
// The topmost shown window whose frame holds the global point (pop-ups above
// the others), or NULL.
TVTESTAPI Window *WindowAt(int32_t x, int32_t y);
// The views of a window, the topmost last.
TVTESTAPI std::vector<View *> WindowViews(Window *window);

// Without a display: texts measure a fixed width a character and a fixed
// height, whatever the font, so that sizes worked out from text come out
// exactly; a width of 0 measures with pango again.
TVTESTAPI void SetTextMetric(double characterWidth, double height);

// An outside request as if it came through the command port.
TVTESTAPI int32_t PostRequest(RequestKind kind, const void *payload, uint32_t length, char *reply, size_t replySize);
// The bytes a connection sent before it closed, through the port's frame
// reader: the status of the answer the port writes back, and its text.
TVTESTAPI int32_t PostFrame(const void *bytes, size_t length, char *reply, size_t replySize);

// Without a display: how the loop's waits pass the time. Manual (the test
// default) jumps the virtual clock to the next timer instead of sleeping;
// RealTime sleeps and lets the virtual clock follow.
enum class ClockMode { Manual, RealTime };
TVTESTAPI void SetClockMode(ClockMode mode);
// Moves the virtual clock on, firing the timers that come due on the way in
// order (under GTK the loop runs for that long).
TVTESTAPI void AdvanceClock(int64_t milliseconds);
TVTESTAPI void SetWallClock(int64_t millisecondsSince1970);
// Without a display: the screens (the first is the main one) and the
// decorations the pretended window manager puts around every window.
TVTESTAPI void SetScreens(const ScreenInfo *screens, int32_t count);
TVTESTAPI void SetFrameInsets(const Insets &insets);

// Runs passes until `done` answers true or `limitMs` of loop time went by;
// answers what `done` answered last.
TVTESTAPI bool RunUntil(bool (*done)(void *data), void *data, int32_t limitMs);
// Runs passes while anything is ready, without waiting for timers.
TVTESTAPI void RunUntilIdle();

// The window's content as last drawn, as a 32-bit ARGB pixel; 0 outside.
TVTESTAPI uint32_t ReadPixel(Window *window, int32_t x, int32_t y);
// Writes the window's content to a PNG file; false when it cannot.
TVTESTAPI bool SnapshotWindow(Window *window, const char *path);
// The same for the whole window inside its decorations: the menu bar and
// the tool bar of a document window above its content.
TVTESTAPI bool SnapshotWholeWindow(Window *window, const char *path);

// Answers every alert of RunAlert in the user's place, on either backend;
// NULL gives the alerts back to the backend.
using AlertAnswerer = AlertAnswer (*)(const AlertRequest &request, void *data);
TVTESTAPI void SetAlertAnswerer(AlertAnswerer answerer, void *data);
// Answers every file dialog of RunFileDialog in the user's place, on either
// backend; NULL gives the dialogs back to the backend.
using FileDialogAnswerer = FileDialogAnswer (*)(const FileDialogRequest &request, void *data);
TVTESTAPI void SetFileDialogAnswerer(FileDialogAnswerer answerer, void *data);

// How often Beep sounded since the layer started.
TVTESTAPI uint32_t BeepCount();
// The pointer image shown now; NULL while a system pointer is shown.
TVTESTAPI Cursor *ShownCursor();
// A pointer image as it was made: size, hot spot and pixels (0xAARRGGBB,
// rows from the top, valid while the image lives). False for no image.
struct CursorImage {
  int32_t width = 0, height = 0, hotX = 0, hotY = 0;
  const uint32_t *pixels = nullptr;
};
TVTESTAPI bool ReadCursor(Cursor *cursor, CursorImage &image);

// Makes the next OpenCommandPort use `folder` and, when worldAccessible, leave
// folder and socket open to every user, so that a test can show that the
// peer check alone refuses a stranger. NULL returns to the normal folders.
TVTESTAPI void UseCommandFolder(const char *folder, bool worldAccessible);

// Makes the command port's peer check accept `user` alone in place of the
// user the program runs as, so that a test without root sees its own
// connections refused as a stranger's. (uid_t)-1 returns to the normal check.
TVTESTAPI void ExpectPeerUser(uid_t user);

}  // namespace talvenor::host::test

#endif
