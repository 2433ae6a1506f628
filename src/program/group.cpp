// Groups: objects holding other objects, moved, scaled and turned as one.
#include "vellumet_internal.h"

// Serves the events of groups: drawing, bounds, hit tests, transforms and
// their members. Until the kind exists every event answers 0, as for an
// event a kind does not serve.
// STAND-IN: groups
uintptr_t objectevent_group(Object *, uint32_t, const TagItem *) { return 0; }
