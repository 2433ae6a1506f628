
#include "kinds/kinds.h"
#include "objects/objects.h"
// Lines.

// Serves the events of lines: drawing, bounds, hit tests, transforms,
// loading and saving their own data. Until the kind exists every event
// answers 0, as for an event a kind does not serve.
// STAND-IN: lines
uintptr_t objectevent_line(Object *, uint32_t, const TagItem *) { return 0; }

// Answers the script variables asked for about one of the lines.
// Until the kind exists the command fails.
// STAND-IN: lines
int32_t get_line(int32_t, char **) { return 0; }

// Applies the tags a plug-in sets on one of the lines: the kind's
// own, then the common ones. Until the kind exists nothing is applied, and
// the plug-in is told so.
// STAND-IN: lines
int32_t Mset_lineattr(Object *, const TagItem *) { return 0; }

// Answers the tags a plug-in asks of one of the lines: the kind's
// own, then the common ones. Until the kind exists nothing is answered,
// and the plug-in is told so.
// STAND-IN: lines
int32_t Mget_lineattr(void *, const TagItem *) { return 0; }

// Makes a line for a filter. Until the kind exists there is none, and a
// form holding one fails to load.
// STAND-IN: lines
Object *Mnew_line(void *, COORD, COORD, COORD, COORD, const TagItem *) { return nullptr; }
