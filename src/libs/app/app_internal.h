// Shared inside the framework library: making records and the settings
// folder, used by start-up.
#ifndef TALVENOR_APP_INTERNAL_H
#define TALVENOR_APP_INTERNAL_H

#include "TalvenorApp.h"

namespace appinternal {

// A module-instance record of `parent`: a copy of it with lists of its own
// and the values a new module starts with; not yet among the parent's
// children. NULL when memory runs out.
apphandle copyRecord(apphandle parent);

// Frees every module-instance record made from `app`, children first.
void freeChildren(apphandle app);

// Creates the application's preferences folder (mode 0700) and any missing
// folder above it; true when it exists afterwards.
bool makePreferencesFolder(apphandle app);

}  // namespace appinternal

#endif
