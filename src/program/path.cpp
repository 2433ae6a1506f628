// Paths.
#include "vellumet_internal.h"

// Serves the events of paths: drawing, bounds, hit tests, transforms,
// loading and saving their own data. Until the kind exists every event
// answers 0, as for an event a kind does not serve.
// STAND-IN: path objects
uintptr_t objectevent_path(Object *, uint32_t, const TagItem *) { return 0; }

// Answers the script variables asked for about one of the paths.
// Until the kind exists the command fails.
// STAND-IN: path objects
int32_t get_path(int32_t, char **) { return 0; }
