
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "paint/paint.h"
// Tables.

// Serves the events of tables: drawing, bounds, hit tests, transforms,
// loading and saving their own data. Until the kind exists every event
// answers 0, as for an event a kind does not serve.
// STAND-IN: tables
uintptr_t objectevent_table(Object *, uint32_t, const TagItem *) { return 0; }

// Answers the script variables asked for about one of the tables.
// Until the kind exists the command fails.
// STAND-IN: tables
int32_t Cget_table(int32_t, char **) { return 0; }

// The text events of a table cell's text answer 0, as for an event the
// kind does not serve, until the kind exists.
// STAND-IN: tables
uintptr_t textselectevent_cell(void *, uint32_t, const TagItem *) { return 0; }

// STAND-IN: tables
uintptr_t textstructevent_cell(void *, uint32_t, const TagItem *) { return 0; }

// STAND-IN: tables
uintptr_t texteditevent_cell(void *, uint32_t, const TagItem *) { return 0; }

// Applies the tags a plug-in sets on one of the tables: the kind's
// own, then the common ones. Until the kind exists nothing is applied, and
// the plug-in is told so.
// STAND-IN: tables
int32_t Mset_tableattr(Object *, const TagItem *) { return 0; }

// Answers the tags a plug-in asks of one of the tables: the kind's
// own, then the common ones. Until the kind exists nothing is answered,
// and the plug-in is told so.
// STAND-IN: tables
int32_t Mget_tableattr(void *, const TagItem *) { return 0; }

// Applies the tags a plug-in sets on a table cell. Until tables exist no
// cell does.
// STAND-IN: tables
int32_t Mset_cellattr(void *, const TagItem *) { return 0; }

// Answers the tags a plug-in asks of a table cell. Until tables exist no
// cell does.
// STAND-IN: tables
int32_t Mget_cellattr(void *, const TagItem *) { return 0; }

// Until the kind exists no table has cells, so paint commands on cells fail.
// STAND-IN: tables
FSD *TABLE_CellFSD(Object *, uint16_t, uint16_t, uint16_t) { return nullptr; }
