// Pictures.
#include "vellumet_internal.h"

// Serves the events of pictures: drawing, bounds, hit tests, transforms,
// loading and saving their own data. Until the kind exists every event
// answers 0, as for an event a kind does not serve.
// STAND-IN: pictures
uintptr_t objectevent_picture(Object *, uint32_t, const TagItem *) { return 0; }

// Answers the script variables asked for about one of the pictures.
// Until the kind exists the command fails.
// STAND-IN: pictures
int32_t get_picture(int32_t, char **) { return 0; }
