// What start-up and clean-up need of other areas of the framework. Where an
// area is built the function hands over to it; where it is not (the menus,
// the tool bars, the fonts) the function does
// the least that lets start-up go on, and is replaced here when the area
// exists.
#ifndef TALVENOR_APP_STARTUP_STUBS_H
#define TALVENOR_APP_STARTUP_STUBS_H

#include "TalvenorApp.h"

namespace startup {

// ------------------------------------------------------------ start-up

bool hostTakesOutsideCommands();
void installLoopTimer(apphandle app);
void *openClipboard(apphandle app);
// False when another instance of the program took over the files to open.
bool installOutsideCommandHandlers(apphandle app);
void measureHostDisplays(AppRecord &app);
bool openAppResources(apphandle app, const TagItem *tags);
bool registerWindowClasses(apphandle app);
void createParkingWindow(apphandle app);
void *openDefaultFont(apphandle app);

// ------------------------------------------------------------ clean-up

void closeStreamModules(apphandle app);
void closeDefaultFont(apphandle app);
void freeToolbars(apphandle app);
void freeMenuBar(apphandle app);
void releaseAppResources(apphandle app);
void discardPostedMessages(apphandle app);
void closeWindowClasses(apphandle app);
void closeClipboard(apphandle app);
void removeLoopTimer(apphandle app);
void freeModuleFamilies(apphandle app);
void endTimerRequests(apphandle app);
void removeOutsideCommandHandlers(apphandle app);

}  // namespace startup

#endif
