// What start-up, clean-up and the file watches need of the event loop.
#ifndef TALVENOR_APP_EVENT_INTERNAL_H
#define TALVENOR_APP_EVENT_INTERNAL_H

#include "TalvenorApp.h"

namespace talvenor::app::event {

// Window delivery: a callback's 1 or -1 ends the modal loop the window runs
// (TV_WinEventHandler), if it runs one; the quit flag ends every loop, the
// modal ones and the application's. endLoopsOnQuit answers whether the flag
// was set.
void endModalLoop(const WindowHandle *window);
bool endLoopsOnQuit(apphandle app);

// The host's events reach the framework through the event loop from now on,
// and the loop timer ticks every EVENTLOOP_TICK milliseconds.
void installLoopTimer(apphandle app);
void removeLoopTimer(apphandle app);

// Outside commands: the quit signals and the per-user command port. False
// when another instance of the program already listens on the port and took
// over the files this start-up was to open: start-up then ends.
bool installOutsideCommandHandlers(apphandle app);
void removeOutsideCommandHandlers(apphandle app);

// The main display's size and resolution and the extent of all displays.
void measureHostDisplays(AppRecord &app);

// Removes and frees every timer request of the record.
void endTimerRequests(apphandle app);

// Drops the queued and parked application messages of that type whose
// value is `value`, in the record and the records above it: the value is
// about to go away.
void cancelappmsg(apphandle app, uint16_t type, uintptr_t value);

}  // namespace talvenor::app::event

#endif
