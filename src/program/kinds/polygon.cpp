
#include "kinds/kinds.h"
#include "objects/objects.h"
// Polygons.

// Serves the events of polygons: drawing, bounds, hit tests, transforms,
// loading and saving their own data. Until the kind exists every event
// answers 0, as for an event a kind does not serve.
// STAND-IN: polygons
uintptr_t objectevent_polygon(Object *, uint32_t, const TagItem *) { return 0; }

// Answers the script variables asked for about one of the polygons.
// Until the kind exists the command fails.
// STAND-IN: polygons
int32_t get_polygon(int32_t, char **) { return 0; }

// Applies the tags a plug-in sets on one of the polygons: the kind's
// own, then the common ones. Until the kind exists nothing is applied, and
// the plug-in is told so.
// STAND-IN: polygons
int32_t Mset_polygonattr(Object *, const TagItem *) { return 0; }

// Answers the tags a plug-in asks of one of the polygons: the kind's
// own, then the common ones. Until the kind exists nothing is answered,
// and the plug-in is told so.
// STAND-IN: polygons
int32_t Mget_polygonattr(void *, const TagItem *) { return 0; }

// Makes a polygon for a filter. Until the kind exists there is none, and a
// form holding one fails to load.
// STAND-IN: polygons
Object *Mnew_polygon(void *, COORD, COORD, COORD, COORD, int32_t, const TagItem *) { return nullptr; }
