
#include "kinds/kinds.h"
#include "kinds/table_internal.h"
#include "objects/objects.h"
#include "paint/paint.h"
// Tables.

namespace {

// A copy of the table with cells, texts and paints of its own; a copy
// whose cells cannot be made is taken out again.
uintptr_t duplicateTable(Object *object, const TagItem *tags) {
  auto *copy = reinterpret_cast<Object *>(talvenor::vlm::duplicateKind(object, tags, sizeof(Table)));
  if (!copy) return 0;
  UndoCapture *capture = talvenor::vlm::captureOf(tags);
  if (TABLE_CloneTable(copy, object, capture)) return reinterpret_cast<uintptr_t>(copy);
  if (VLM_RemoveObject(copy, capture)) VLM_ObjectEvent(copy, OBJEVENT_DELETE, OBJTAG_Capture, capture, TAG_END);
  return 0;
}

}  // namespace

// Serves the events of tables. Meanwhile it deletes and duplicates them,
// and every other event answers 0, as for an event a kind does not serve.
// STAND-IN: tables
uintptr_t objectevent_table(Object *object, uint32_t event, const TagItem *tags) {
  switch (event) {
    case OBJEVENT_DELETE: return TABLE_FreeTable(object, talvenor::vlm::captureOf(tags));
    case OBJEVENT_DUPLICATE: return duplicateTable(object, tags);
    default: return 0;
  }
}

// Composes a cell's text into its rectangle. Until cells are text
// containers nothing is composed: the cell stays to be laid out.
// STAND-IN: tables
int32_t TABLE_ComposeCell(Object *, Object *, TableCell *) { return 1; }

// Brings a changed cell up to date on the screen. Until cells are text
// containers its shown text is rebuilt and placed, and nothing is drawn.
// STAND-IN: tables
int32_t TABLE_RefreshCell(Object *object, TableCell *cell) { return TABLE_FormatCell(nullptr, object, cell); }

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
