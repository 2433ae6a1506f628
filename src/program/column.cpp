// Text columns: the text-frame kind.
#include "vellumet_internal.h"

// Serves the events of text columns: drawing, bounds, hit tests, transforms,
// loading and saving their own data. Until the kind exists every event
// answers 0, as for an event a kind does not serve.
// STAND-IN: text columns
uintptr_t objectevent_column(Object *, uint32_t, const TagItem *) { return 0; }

// Answers the script variables asked for about one of the text columns.
// Until the kind exists the command fails.
// STAND-IN: text columns
int32_t get_column(int32_t, char **) { return 0; }

// Applies the tags a plug-in sets on one of the text columns: the kind's
// own, then the common ones. Until the kind exists nothing is applied, and
// the plug-in is told so.
// STAND-IN: text columns
int32_t Mset_columnattr(Object *, const TagItem *) { return 0; }

// Answers the tags a plug-in asks of one of the text columns: the kind's
// own, then the common ones. Until the kind exists nothing is answered,
// and the plug-in is told so.
// STAND-IN: text columns
int32_t Mget_columnattr(void *, const TagItem *) { return 0; }

// Adds a column frame for an overflowing article. Until the kind exists no
// frame is added, and the caller is told so.
// STAND-IN: text columns
int32_t autocolumn(Article *, UndoCapture *) { return 0; }
