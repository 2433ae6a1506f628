
#include "kinds/kinds.h"
#include "objects/objects.h"
// Ellipses and arcs.

// Serves the events of ellipses and arcs: drawing, bounds, hit tests, transforms,
// loading and saving their own data. Until the kind exists every event
// answers 0, as for an event a kind does not serve.
// STAND-IN: ellipses and arcs
uintptr_t objectevent_ellipse(Object *, uint32_t, const TagItem *) { return 0; }

// Answers the script variables asked for about one of the ellipses and arcs.
// Until the kind exists the command fails.
// STAND-IN: ellipses and arcs
int32_t get_ellipse(int32_t, char **) { return 0; }

// Applies the tags a plug-in sets on one of the ellipses and arcs: the kind's
// own, then the common ones. Until the kind exists nothing is applied, and
// the plug-in is told so.
// STAND-IN: ellipses and arcs
int32_t Mset_ellipseattr(Object *, const TagItem *) { return 0; }

// Answers the tags a plug-in asks of one of the ellipses and arcs: the kind's
// own, then the common ones. Until the kind exists nothing is answered,
// and the plug-in is told so.
// STAND-IN: ellipses and arcs
int32_t Mget_ellipseattr(void *, const TagItem *) { return 0; }

// Makes an ellipse for a filter. Until the kind exists there is none, and a
// form holding one fails to load.
// STAND-IN: ellipses and arcs
Object *Mnew_ellipse(void *, COORD, COORD, COORD, COORD, const TagItem *) { return nullptr; }
