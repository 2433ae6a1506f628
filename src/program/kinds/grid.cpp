
#include "kinds/kinds.h"
#include "objects/objects.h"
// Grids.

// Serves the events of grids: drawing, bounds, hit tests, transforms,
// loading and saving their own data. Until the kind exists every event
// answers 0, as for an event a kind does not serve.
// STAND-IN: grids
uintptr_t objectevent_grid(Object *, uint32_t, const TagItem *) { return 0; }

// Answers the script variables asked for about one of the grids.
// Until the kind exists the command fails.
// STAND-IN: grids
int32_t get_grid(int32_t, char **) { return 0; }

// Applies the tags a plug-in sets on one of the grids: the kind's
// own, then the common ones. Until the kind exists nothing is applied, and
// the plug-in is told so.
// STAND-IN: grids
int32_t Mset_gridattr(Object *, const TagItem *) { return 0; }

// Answers the tags a plug-in asks of one of the grids: the kind's
// own, then the common ones. Until the kind exists nothing is answered,
// and the plug-in is told so.
// STAND-IN: grids
int32_t Mget_gridattr(void *, const TagItem *) { return 0; }

// Makes a grid for a filter. Until the kind exists there is none, and a
// form holding one fails to load.
// STAND-IN: grids
Object *Mnew_grid(void *, COORD, COORD, COORD, COORD, uint16_t, uint16_t, const TagItem *) { return nullptr; }
