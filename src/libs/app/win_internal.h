// What the window layer shares inside the framework: with the event loop and
// the host events, and between its own files (windows, placement, views).
#ifndef TALVENOR_APP_WIN_INTERNAL_H
#define TALVENOR_APP_WIN_INTERNAL_H

#include "TalvenorApp.h"
#include "TalvenorApp_testing.h"
#include "host.h"

namespace talvenor::app::win {

// The WindowHandle a host window belongs to, or NULL (the parking window).
WindowHandle *WindowOfHost(talvenor::host::Window *window);

// The host window of a window, NULL before it is made.
inline talvenor::host::Window *HostWindow(const WindowHandle *window) {
  return window ? static_cast<talvenor::host::Window *>(window->hostwindow) : nullptr;
}

// HandleViewEvent, the toolkit's share of the host events, is declared in
// TalvenorApp_testing.h: the tests drive the views through it.

// FreeArea, the area placement code -3 sees, is declared there too.

// The window becomes the application's active and focus window, with
// WINMSG_ACTIVE when the active window changed and WINMSG_FOCUSIN when the
// focus window changed; a document window becomes the current document window.
void MakeActiveAndFocus(WindowHandle *window);

// The scroll bar of the list-view widget whose container is `container`
// (NULL for another view), and the frame of the whole widget: the rows and
// the bar at their right.
talvenor::host::View *ListWidgetBar(void *container);
void PlaceListWidget(void *container, const talvenor::host::Rect &frame);
// The bar of a list widget follows its control's hidden flag, and shows
// only while the rows do not fit.
void ShowListWidgetBar(void *container, bool shown);

// The tracking of a held button in this drawing area ends without a release
// message (its window or control goes away).
void EndTracking(const DrawHandle *draw);

// The draw mode and pens every draw cycle starts with: normal mode, black
// fore pen, white back pen.
void ResetDrawState(DrawHandle *draw);

// Closes the brackets a draw cycle's callback left open: the graphics
// states they saved and the clip areas above `depth` on the clip stack.
void CloseBrackets(DrawHandle *draw, uint32_t depth);

// Bounds asked for through WINATTR_Left, WINATTR_Top, WINATTR_Width,
// WINATTR_Height and the inner sizes, collected over one tag list.
struct BoundsRequest {
  int32_t left, top, width, height;
  bool changed;
};
BoundsRequest StartBoundsRequest(const WindowHandle &window);
// Takes one bound into the request unless the placement rules refuse it.
void RequestBound(const WindowHandle &window, BoundsRequest &request, uint32_t tag, int32_t value);
// After all tags: stores the request, places the window on the displays and
// gives the host its frame.
void ApplyBounds(WindowHandle *window, BoundsRequest request);

// The largest content a window can show whole: the area where the host lets
// windows go on its display, less the window's decorations.
talvenor::host::Size LargestContent(const WindowHandle *window);

// The height the top bar takes at the top of the window's content, where
// the drawing area starts; 0 without a top bar.
int32_t TopBarHeight(const WindowHandle *window);

// The host says nothing of a frame the framework gave it: the window takes
// the frame as if the host had reported it (bounds and last size).
void TakeHostFrame(WindowHandle *window);

// Runs `change` with the window marked busy, so that what the host reports
// meanwhile is not sent to the window; a mark that was there stays.
template <class Change>
void WhileBusy(WindowHandle *window, Change change) {
  const bool wasBusy = window->state & WINSTATE_BUSY;
  window->state |= WINSTATE_BUSY;
  change();
  if (!wasBusy) window->state &= ~WINSTATE_BUSY;
}

}  // namespace talvenor::app::win

// What the control framework and the control trees give windows (ctrl.cpp
// and the ctrl_ files of the control classes).
namespace talvenor::app::controls {

struct Size {
  int32_t width, height;
};

// The control tree of a panel built from the requester resource of this id
// in the window's resources, its minimum size computed; NULL leaves the
// panel out.
void *BuildPanel(WindowHandle *window, uint16_t id);
void DestroyTree(void *tree);
// Binds a tree to the window (its views into the window) and finds its default control.
void AttachTree(WindowHandle *window, void *tree);
Size MinimumSize(void *tree);
Size CurrentSize(void *tree);
// Gives a tree its place in the window's content and lays it out.
void PlaceTree(void *tree, int32_t left, int32_t top, int32_t width, int32_t height);
// Sizes the window to its controls and lays them out.
void SizeWindowToControls(WindowHandle *window);
// Lays the window's controls out again at its present size.
void LayoutControls(WindowHandle *window);
// Gives keyboard focus to the main tree's focus control.
void FocusFirstControl(WindowHandle *window);
// The main tree's control of this id, NULL when there is none.
void *FindControl(WindowHandle *window, uint16_t id);
// Gives a control the keyboard focus.
void FocusControl(WindowHandle *window, void *control);
// The id of the control that has keyboard focus, 0 when none.
uint16_t FocusedControl(WindowHandle *window);
// The ids of the window's default and cancel controls, 0 when there is none.
uint16_t DefaultControl(const WindowHandle *window);
uint16_t CancelControl(const WindowHandle *window);
// Whether the window's control of this id is a push button.
bool IsPushButton(WindowHandle *window, uint16_t id);
// A list-view widget of the control changed its current row or selection
// by the user's hand: the control reports it to its window.
void ListChanged(CtrlHandle *control);
// A released window: a tree it had lent stays with the pane that holds it,
// which no longer names the window as its lender.
void ForgetLender(WindowHandle *window);

// HandleControlEvent, the host controls' share of the host events, is
// declared in TalvenorApp_testing.h: tests of other libraries route events
// through it as the loop does.

// What a key typed while a text field has the focus leaves to do.
enum class TextKey {
  NoField,  // no text field has the focus
  Handled,  // the field took the key: nothing more happens
  Field,    // the field inserts the key; the window does nothing with it
  Window,   // the window handles the key as usual
};
TextKey TextFieldKey(WindowHandle *window, const talvenor::host::Event &event);

}  // namespace talvenor::app::controls

#endif
