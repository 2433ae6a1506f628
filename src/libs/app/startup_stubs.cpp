// Where start-up and clean-up call into the other areas of the framework.
// Most hand over to an area that exists; the few whose area is not built
// yet (the menus, the tool bars, the default font) do the least that lets
// start-up go on, and each says which area fills it in.
#include "startup_stubs.h"

#include "event_internal.h"
#include "host.h"

namespace startup {

// Every Linux host has Unix sockets for the per-user command port.
bool hostTakesOutsideCommands() { return true; }

void installLoopTimer(apphandle app) { eventinternal::installLoopTimer(app); }

// The host layer's clipboard: the display's under GTK, the process's own
// without a display.
void *openClipboard(apphandle) { return talvenor::host::SystemClipboard(); }

bool installOutsideCommandHandlers(apphandle app) { return eventinternal::installOutsideCommandHandlers(app); }

void measureHostDisplays(AppRecord &app) { eventinternal::measureHostDisplays(app); }

// The record's resource files with their language overlays and themes.
bool openAppResources(apphandle app, const TagItem *tags) { return initapprsrc(app, tags) != 0; }

bool registerWindowClasses(apphandle app) { return init_window_classes(app) != 0; }

void createParkingWindow(apphandle app) { create_mdi_frame_window(app); }

// The drawing layer will open "Helvetica" at size 10.
void *openDefaultFont(apphandle) { return nullptr; }

// Open stream handles lose their plug-ins here; safe to call twice.
void closeStreamModules(apphandle app) {
  TV_CloseModule(static_cast<List *>(app->streammodules));
  app->streammodules = nullptr;
}

// The drawing layer will close the default font.
void closeDefaultFont(apphandle) {}

// The tool bars will free every tool bar of the record.
void freeToolbars(apphandle) {}

// The menu layer will free the host menu bar.
void freeMenuBar(apphandle app) { app->menubar = nullptr; }

// The record's resource files.
void releaseAppResources(apphandle app) { cleanupapprsrc(app); }

void discardPostedMessages(apphandle app) { clearpostedmsg(app); }

void closeWindowClasses(apphandle app) {
  close_mdi_frame_window(app);
  cleanup_window_classes(app);
}

// What this program put on the clipboard stays there until the host layer
// stops; the record lets go of it now.
void closeClipboard(apphandle app) { app->clipboard = nullptr; }

void removeLoopTimer(apphandle app) { eventinternal::removeLoopTimer(app); }

// The modules are not called: nothing may call into them any more. Safe to
// call twice.
void freeModuleFamilies(apphandle app) {
  destroymlist(app->modulefamilies);
  app->modulefamilies = nullptr;
}

void endTimerRequests(apphandle app) { eventinternal::endTimerRequests(app); }

void removeOutsideCommandHandlers(apphandle app) { eventinternal::removeOutsideCommandHandlers(app); }

}  // namespace startup
