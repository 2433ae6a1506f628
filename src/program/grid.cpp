// Grids.
#include "vellumet_internal.h"

// Serves the events of grids: drawing, bounds, hit tests, transforms,
// loading and saving their own data. Until the kind exists every event
// answers 0, as for an event a kind does not serve.
// STAND-IN: grids
uintptr_t objectevent_grid(Object *, uint32_t, const TagItem *) { return 0; }

// Answers the script variables asked for about one of the grids.
// Until the kind exists the command fails.
// STAND-IN: grids
int32_t get_grid(int32_t, char **) { return 0; }
