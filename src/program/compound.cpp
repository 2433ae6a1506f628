// Compounds: objects whose members paint as one shape.
#include "vellumet_internal.h"

// Serves the events of compounds: drawing, bounds, hit tests, transforms
// and their members. Until the kind exists every event answers 0, as for
// an event a kind does not serve.
// STAND-IN: compounds
uintptr_t objectevent_compound(Object *, uint32_t, const TagItem *) { return 0; }
