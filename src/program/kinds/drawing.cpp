
#include "kinds/kinds.h"
#include "objects/objects.h"
// Drawings: objects holding other objects inside a frame.

// Serves the events of drawings: drawing, bounds, hit tests, transforms,
// loading and saving their own data. Until the kind exists every event
// answers 0, as for an event a kind does not serve.
// STAND-IN: drawings
uintptr_t objectevent_drawing(Object *, uint32_t, const TagItem *) { return 0; }

// Answers the script variables asked for about one of the drawings.
// Until the kind exists the command fails.
// STAND-IN: drawings
int32_t get_drawing(int32_t, char **) { return 0; }

// Applies the tags a plug-in sets on one of the drawings: the kind's
// own, then the common ones. Until the kind exists nothing is applied, and
// the plug-in is told so.
// STAND-IN: drawings
int32_t Mset_drawingattr(Object *, const TagItem *) { return 0; }

// Answers the tags a plug-in asks of one of the drawings: the kind's
// own, then the common ones. Until the kind exists nothing is answered,
// and the plug-in is told so.
// STAND-IN: drawings
int32_t Mget_drawingattr(void *, const TagItem *) { return 0; }

// Makes a drawing for a filter. Until the kind exists there is none, and a
// form holding one fails to load.
// STAND-IN: drawings
Object *Mnew_drawing(void *, COORD, COORD, COORD, COORD, const TagItem *) { return nullptr; }

// Until the kind exists no drawing holds a mask.
// STAND-IN: drawings
bool talvenor::vlm::drawingHasMask(const Object *) { return false; }
