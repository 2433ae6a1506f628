// What the window layer shares inside the framework: with the event loop and
// the host events, and between its own files (windows, placement, views).
#ifndef TALVENOR_APP_WIN_INTERNAL_H
#define TALVENOR_APP_WIN_INTERNAL_H

#include "TalvenorApp.h"
#include "host.h"

namespace wininternal {

// The WindowHandle a host window belongs to, or NULL (the parking window).
WindowHandle *WindowOfHost(talvenor::host::Window *window);

// The host window of a window, NULL before it is made.
inline talvenor::host::Window *HostWindow(const WindowHandle *window) {
  return window ? static_cast<talvenor::host::Window *>(window->hostwindow) : nullptr;
}

// The toolkit's own share of the host events: the draw cycles of its drawing
// views, presses in them and the tracking of a held button (moves, qualifier
// changes and a tick every 0.14 seconds until the release), and their
// keyboard focus. The host-event dispatcher asks this first; true means the
// event was the toolkit's and `answer` is the answer for the host.
bool HandleViewEvent(talvenor::host::Event &event, int32_t &answer);

// The window becomes the application's active and focus window, with
// WINMSG_ACTIVE when the active window changed and WINMSG_FOCUSIN when the
// focus window changed; a document window becomes the current document window.
void MakeActiveAndFocus(WindowHandle *window);

// The tracking of a held button in this drawing area ends without a release
// message (its window or control goes away).
void EndTracking(const DrawHandle *draw);

}  // namespace wininternal

#endif
