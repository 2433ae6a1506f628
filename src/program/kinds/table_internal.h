/* kinds/table_internal.h: the records of tables and the model that the
 * table files share (table.cpp, tablesupport.cpp) and their tests see.
 *
 * A table is an object of KIND_TABLE: a box divided into rows and columns
 * whose grid positions are covered by cells; neighbouring positions can be
 * joined into one cell. Every cell keeps its value, its format, the text it
 * shows, a fill and four borders. Other areas reach tables only through
 * kinds/kinds.h.
 */
#ifndef VELLUMET_KINDS_TABLE_INTERNAL_H
#define VELLUMET_KINDS_TABLE_INTERNAL_H

#include "common/common.h"
#include "objects/objects.h"
#include "paint/paint.h"
#include "text/text.h"

/* One entry of a size array. */
#define ROWCOLUMN_AUTOMATIC 0x1u
struct RowColumnSize {
  uint16_t flags; /* ROWCOLUMN_; nothing sets it yet, every writer writes 0 */
  COORD size;
};

/* Counts are kept in 16 bits; 0 rows or columns is a table with no cells. */
#define TABLE_MAXCOUNT 65535

/* The kind data of a table. Like every kind that holds objects it keeps its
 * object list first. */
struct Table {
  struct Object object;
  struct List *objects; /* child objects: made empty, copied and freed with the table */
  struct CBBox box;     /* in the table's own unrotated coordinates */
  struct VStr64 name;
  struct VStr256 description;
  struct VStr64 author;
  struct VStr256 copyright;
  COORD width, height; /* the sums of the sizes when last recomputed */
  uint16_t rows, columns;
  MHandle rowsizes;    /* RowColumnSize per row, top first */
  MHandle columnsizes; /* RowColumnSize per column, left first */
  struct List *cells;  /* TableCell nodes in no geometric order */
};

/* CellFlags. */
#define CELL_RELAYOUT 0x1u /* rectangle and composition stale */
#define CELL_CHANGED 0x2u  /* the shown text must be rebuilt from the value */
#define CELL_LOADED 0x8u   /* made by a loading filter, until the loaded event */
#define CELL_OVERFLOW 0x100u

/* CellValueKind and CellFormatKind. */
#define VALUE_NONE 0
#define VALUE_NUMBER 1
#define VALUE_DATE 2
#define VALUE_TIME 3
#define VALUE_TEXT 4
#define VALUE_FORMULA 5
#define FORMAT_GENERAL 0
#define FORMAT_NUMBER 1
#define FORMAT_DATE 2
#define FORMAT_TIME 3
#define FORMAT_TEXT 4

/* A cell: a node of its table's cell list, and a node of the document tree
 * (NODETYPE_CELL, its parent the table object). */
struct TableCell {
  struct TreeNode node;
  uint16_t flags; /* CELL_ */
  uint16_t column, row, columnspan, rowspan;
  struct CBBox rect; /* table coordinates, from the sizes */
  int32_t valuekind;
  MHandle valuetext; /* i32 byte length, then the value as entered; or NULL */
  double value;
  int32_t formatkind;
  MHandle formattext; /* as the value text */
  MHandle text;       /* the text stream shown and typed into */
  int32_t linecount;
  MHandle lines;
  FSD fill, left, top, right, bottom;
  /* Whether the cell is in its table's list: a listed cell belongs to the
   * table, one taken out belongs to the undo record that took it. */
  uint8_t listed;
};

/* A text selection in a cell: the common part (kind TEXTKIND_CELL, the
 * cell's text, the table as owner), the cell, and where each end lies in
 * the cell's line table. */
struct CellSelect {
  struct TextSelect common;
  struct TableCell *cell;
  int32_t startline, endline;
  COORD startx, endx;
};

extern "C" {

/* The model. A capture of NULL records nothing. */
int32_t TABLE_CreateTable(struct Object *table, COORD width, COORD height, int32_t columns, int32_t rows,
                          int32_t makecells, struct UndoCapture *capture);
struct TableCell *TABLE_CreateCell(struct Object *table, uint16_t column, uint16_t row, uint16_t columnspan,
                                   uint16_t rowspan, struct UndoCapture *capture);
struct TableCell *TABLE_CloneCell(struct Object *table, struct TableCell *source, uint16_t column, uint16_t row,
                                  struct UndoCapture *capture);
int32_t TABLE_CloneTable(struct Object *table, struct Object *source, struct UndoCapture *capture);
int32_t TABLE_FreeTable(struct Object *table, struct UndoCapture *capture);
int32_t TABLE_FreeCell(struct TableCell *cell, struct UndoCapture *capture);
struct TableCell *TABLE_FindCell(struct Object *table, int32_t column, int32_t row, int32_t exact);
int32_t TABLE_InsertRowBefore(struct Object *table, int32_t index, struct UndoCapture *capture);
int32_t TABLE_InsertRowAfter(struct Object *table, int32_t index, struct UndoCapture *capture);
int32_t TABLE_InsertColumnBefore(struct Object *table, int32_t index, struct UndoCapture *capture);
int32_t TABLE_InsertColumnAfter(struct Object *table, int32_t index, struct UndoCapture *capture);
int32_t TABLE_DeleteRow(struct Object *table, int32_t index, struct UndoCapture *capture);
int32_t TABLE_DeleteColumn(struct Object *table, int32_t index, struct UndoCapture *capture);
int32_t TABLE_SetCellSize(struct Object *table, struct TableCell *cell, uint16_t columnspan, uint16_t rowspan,
                          struct UndoCapture *capture);
int32_t TABLE_SetRowHeight(struct Object *table, int32_t row, int32_t automatic, COORD height,
                           struct UndoCapture *capture);
int32_t TABLE_SetColumnWidth(struct Object *table, int32_t column, int32_t automatic, COORD width,
                             struct UndoCapture *capture);
int32_t TABLE_NewSize(struct Object *table, struct UndoCapture *capture);
int32_t TABLE_ResizeTable(struct Object *table, COORD width, COORD height);
int32_t TABLE_MoveTable(struct Object *table);
/* The rectangle of a cell from the sizes (its CELL_RELAYOUT stays). */
void TABLE_CellRect(struct Object *table, struct TableCell *cell);

int32_t copy_cellvalue(struct TableCell *to, const struct TableCell *from);
int32_t copy_cellformat(struct TableCell *to, const struct TableCell *from);
int32_t copy_celltext(struct TableCell *to, const struct TableCell *from);
int32_t copy_texthandle(MHandle *to, MHandle from);

/* Preset paints. */
FSD TABLE_WhiteFillFSD(void);
FSD TABLE_GreyFillFSD(void);
FSD TABLE_BlackFillFSD(void);
FSD TABLE_GreenFillFSD(void);
FSD TABLE_RedFillFSD(void);
FSD TABLE_BlackHairlineStrokeFSD(void);
FSD TABLE_BlackWideStrokeFSD(void);

/* Values, formats and formulas. The texts are command strings (the items
 * of a text stream) of the given byte length. */
int32_t TABLE_SetCellValue(struct Object *table, struct TableCell *cell, const uint8_t *text, uint32_t length,
                           struct UndoCapture *capture);
int32_t TABLE_SetCellFormat(struct Object *table, struct TableCell *cell, const uint8_t *text, uint32_t length,
                            struct UndoCapture *capture);
int32_t TABLE_ClearCell(struct Object *table, struct TableCell *cell);
int32_t TABLE_CalculateCell(struct Object *table, struct TableCell *cell);
int32_t TABLE_Recalculate(struct Object *table);
int32_t TABLE_RefreshDamagedCells(struct Object *table);
/* Rebuilds a changed cell's shown text and places it; with the object
 * whose page composes it (`object`, else NULL), composes it too. */
int32_t TABLE_FormatCell(struct Object *object, struct Object *table, struct TableCell *cell);
/* Composes a placed cell's text (clears CELL_RELAYOUT, sets or clears
 * CELL_OVERFLOW); 0 when composition cannot start. */
int32_t TABLE_ComposeCell(struct Object *object, struct Object *table, struct TableCell *cell);
/* Redraws a changed cell in the current window, its text rebuilt first. */
int32_t TABLE_RefreshCell(struct Object *table, struct TableCell *cell);
/* Unlinks and frees every text selection of the document on the cell, its
 * highlight taken off the current window first. */
void removetshilight_cell(struct Object *table, struct TableCell *cell);
int16_t iterate_range(int16_t (*callback)(double value, void *context), void *context, const char *first,
                      const char *second, void *table);
int32_t atocolumnrow(const char *reference, uint16_t *column, uint16_t *row);
/* Writes the reference (at most 16 bytes and a terminator) and answers how
 * many digits follow the letters. */
int32_t TABLE_ColumnRowToA(uint16_t column, uint16_t row, char *text);
double get_cellvalue_number(const struct TableCell *cell);

/* Undo records of ownership: each adds its record (1; 1 without a capture)
 * or answers 0 when the record cannot be made (the table's creation is in
 * kinds/kinds.h). */
int32_t captureundo_deletetable(struct Object *table, struct UndoCapture *capture);
int32_t captureundo_createcell(struct TableCell *cell, struct UndoCapture *capture);
int32_t captureundo_deletecell(struct TableCell *cell, struct UndoCapture *capture);
int32_t undo_createtable(void *record, int32_t mode, struct UndoCapture *redo);
int32_t undo_deletetable(void *record, int32_t mode, struct UndoCapture *redo);
int32_t undo_createcell(void *record, int32_t mode, struct UndoCapture *redo);
int32_t undo_deletecell(void *record, int32_t mode, struct UndoCapture *redo);

/* The geometry of a table (box, display box, rotation centre) kept around a
 * move, turn or scale. */
int32_t captureundo_table(struct Object *table, struct UndoCapture *capture);
int32_t undo_table(void *record, int32_t mode, struct UndoCapture *redo);

/* The structure of a table kept around a step that changes it: counts,
 * sizes, box, and every cell's place, spans and list order. The snapshot
 * goes in before the change and the mark after it: undone, the mark keeps
 * the changed structure for redo and the snapshot puts the old one back.
 * Each answers 1 (also without a capture), 0 when the record cannot be
 * made. */
int32_t captureundo_tablestructure(struct Object *table, struct UndoCapture *capture);
int32_t captureundo_tablestructuremark(struct Object *table, struct UndoCapture *capture);
}  // extern "C"

namespace talvenor::vlm::table {
inline struct Table *of(struct Object *object) { return reinterpret_cast<struct Table *>(object); }
inline struct RowColumnSize *rowSizes(struct Table *table) {
  return table->rowsizes ? static_cast<struct RowColumnSize *>(table->rowsizes->data) : nullptr;
}
inline struct RowColumnSize *columnSizes(struct Table *table) {
  return table->columnsizes ? static_cast<struct RowColumnSize *>(table->columnsizes->data) : nullptr;
}
// Whether a cell's spans lie inside the grid; a cell that does not answers
// nothing to the lookups and the rectangle rule.
inline bool inGrid(const struct Table *table, const struct TableCell *cell) {
  return cell->columnspan > 0 && cell->rowspan > 0 && cell->column + cell->columnspan <= table->columns &&
         cell->row + cell->rowspan <= table->rows;
}
// How a value or a format text reads: its value kind, and the format kind
// the same text gives.
struct Classified {
  int32_t valuekind, formatkind;
};
Classified classify(const uint8_t *items, int32_t length);
// Destroys a cell that is in no list: its paints, texts and lines.
void destroyCell(struct TableCell *cell);
// The document's selections on a cell follow its text to a new handle,
// their ends held inside it.
void followCellText(struct Object *table, struct TableCell *cell);
}  // namespace talvenor::vlm::table

#endif
