// Lines.
#include "vellumet_internal.h"

// Serves the events of lines: drawing, bounds, hit tests, transforms,
// loading and saving their own data. Until the kind exists every event
// answers 0, as for an event a kind does not serve.
// STAND-IN: lines
uintptr_t objectevent_line(Object *, uint32_t, const TagItem *) { return 0; }

// Answers the script variables asked for about one of the lines.
// Until the kind exists the command fails.
// STAND-IN: lines
int32_t get_line(int32_t, char **) { return 0; }
