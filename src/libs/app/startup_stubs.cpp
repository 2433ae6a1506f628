// Stand-ins for the areas that start-up and clean-up call into before those
// areas exist. Each says which area fills it in.
#include "startup_stubs.h"

namespace startup {

// The host layer will report whether the per-user command socket can be opened.
bool hostTakesOutsideCommands() { return false; }

// The host layer will start GTK, or the no-display backend when there is no display.
void startHostToolkit(apphandle) {}

// The event loop will install the 0.14-second loop timer.
void installLoopTimer(apphandle) {}

// The host layer will open the GTK clipboard, or the in-process one without a display.
void *openClipboard(apphandle) { return nullptr; }

// The application services (init_pointers) will build the pointer images.
void makePointerImages(apphandle) {}

// The file handles (TV_OpenFile, mode 2) will create "AppDebug.txt" in the preferences folder.
void *openDebugFile(apphandle) { return nullptr; }

// The host events (init_instance) will open the command socket and take outside commands.
void installOutsideCommandHandlers(apphandle) {}

// The host layer will report the main display's size and physical size and the active displays.
void measureHostDisplays(AppRecord &) {}

// The resources (initapprsrc) will open the record's resource files and languages.
bool openAppResources(apphandle, const TagItem *) { return true; }

bool registerWindowClasses(apphandle app) { return init_window_classes(app) != 0; }

void createParkingWindow(apphandle app) { create_mdi_frame_window(app); }

// The drawing layer will open "Helvetica" at size 10.
void *openDefaultFont(apphandle) { return nullptr; }

// The event loop (postappmsg) will queue the message; until it runs, the
// open-file requests wait in the queue for it to deliver them.
void postOpenFile(apphandle app, const char *path) {
  if (!app->postedmessages) return;
  auto *message =
      static_cast<PostedAppMessage *>(OS_CreateNode(sizeof(PostedAppMessage), NODEATTR_Name, path, TAG_END));
  if (!message) return;
  const auto name = OS_GetNodeAttr(message, NODEATTR_Name);
  if (!name) {  // the path could not be copied
    OS_DestroyNode(message);
    return;
  }
  *message = {kPostedAppMessage, kOpenFileMessage, name};
  OS_AddNodeTail(app->postedmessages, message);
}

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

// The resources (cleanupapprsrc) will release the record's resource files.
void releaseAppResources(apphandle) {}

// The event loop (clearpostedmsg) will free its own kinds of message with the queue.
void discardPostedMessages(apphandle app) {
  OS_ClearList(app->postedmessages);
  OS_ClearList(app->parkedmessages);
}

void closeWindowClasses(apphandle app) {
  close_mdi_frame_window(app);
  cleanup_window_classes(app);
}

// The host layer will release the clipboard.
void closeClipboard(apphandle app) { app->clipboard = nullptr; }

// The event loop will remove the loop timer.
void removeLoopTimer(apphandle app) { app->looptimer = nullptr; }

// The file handles (TV_EndFileWatch) will end every file watch.
void endFileWatches(apphandle) {}

// The modules are not called: nothing may call into them any more.
void freeModuleFamilies(apphandle app) {
  destroymlist(app->modulefamilies);
  app->modulefamilies = nullptr;
}

// The event loop (TV_EndTimerRequest) will end every timer request.
void endTimerRequests(apphandle) {}

// The application services (cleanup_pointers) will release the pointer images.
void releasePointerImages(apphandle) {}

// The host events will close the command socket.
void removeOutsideCommandHandlers(apphandle) {}

}  // namespace startup
