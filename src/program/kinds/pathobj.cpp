
#include "kinds/kinds.h"
#include "objects/objects.h"
// Paths.

// Serves the events of paths: drawing, bounds, hit tests, transforms,
// loading and saving their own data. Until the kind exists every event
// answers 0, as for an event a kind does not serve.
// STAND-IN: path objects
uintptr_t objectevent_path(Object *, uint32_t, const TagItem *) { return 0; }

// Answers the script variables asked for about one of the paths.
// Until the kind exists the command fails.
// STAND-IN: path objects
int32_t get_path(int32_t, char **) { return 0; }

// Applies the tags a plug-in sets on one of the path objects: the kind's
// own, then the common ones. Until the kind exists nothing is applied, and
// the plug-in is told so.
// STAND-IN: path objects
int32_t Mset_pathattr(Object *, const TagItem *) { return 0; }

// Answers the tags a plug-in asks of one of the path objects: the kind's
// own, then the common ones. Until the kind exists nothing is answered,
// and the plug-in is told so.
// STAND-IN: path objects
int32_t Mget_pathattr(void *, const TagItem *) { return 0; }

// Makes a path object for a filter. Until the kind exists there is none, and
// a form holding one fails to load.
// STAND-IN: path objects
Object *Mnew_path(void *, COORD, COORD, COORD, COORD, const TagItem *) { return nullptr; }

// Appends elements to a path object's path. Until the kind exists there is
// no path to take them.
// STAND-IN: path objects
int32_t Mwrite_pathdata(void *, const uint8_t *, uint32_t) { return 0; }

// Copies a path object's elements for a filter. Until the kind exists there
// is no path to copy, and the save that asked fails.
// STAND-IN: path objects
int32_t Mread_pathdata(void *, MHandle, uint32_t *length) {
  if (length) *length = 0;
  return 0;
}
