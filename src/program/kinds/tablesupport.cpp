// Tables: the model. Rows and columns with their sizes, cells made, copied,
// joined and broken, their rectangles, the outer size, and the undo records
// that keep cells and structure.
//
// Who owns a cell: the table while the cell is in its list, else the one
// undo record that took it out. The records that make and drop cells only
// move that ownership; the order of the list, the places and spans, the
// counts and the sizes come back through the structure snapshot that each
// structural change records around itself.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "kinds/kinds.h"
#include "kinds/table_internal.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "formula/formula.h"
#include "paint/paint.h"
#include "text/text.h"

namespace tbl = talvenor::vlm::table;

namespace {

constexpr COORD kDefaultColumnWidth = 2743200;  // an inch and a half
constexpr COORD kDefaultRowHeight = 457200;     // a quarter inch
constexpr uint32_t kFullTint = 10000;
constexpr uint32_t kHalfTint = 5000;
constexpr int32_t kHairline = 12700;  // half a point
constexpr int32_t kWide = 50800;      // two points
constexpr uint32_t kResized = REFRESH_WINDOWBAR | REFRESH_EDITPALETTE | REFRESH_PAGEPALETTE | REFRESH_FILLSTROKE;

Table &tableOf(Object *object) { return *tbl::of(object); }

COORD clampCoord(int64_t value) { return static_cast<COORD>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

// ------------------------------------------------------------ cell list

void linkCell(Table &table, TableCell *cell, bool head = false) {
  if (head)
    TV_AddNodeHead(table.cells, cell);
  else
    TV_AddNodeTail(table.cells, cell);
  cell->listed = 1;
}

// A cell leaving its table takes the selections on it along: none may
// point at a cell the table no longer holds.
void unlinkCell(TableCell *cell) {
  if (!cell->listed) return;
  removetshilight_cell(static_cast<Object *>(cell->node.parent), cell);
  TV_RemoveNode(cell);
  cell->listed = 0;
}

TableCell *firstCell(const Table &table) {
  return table.cells ? static_cast<TableCell *>(TV_FirstNode(table.cells)) : nullptr;
}
TableCell *nextCell(TableCell *cell) { return static_cast<TableCell *>(TV_NextNode(cell)); }

// A text handle's length word.
constexpr size_t kLengthWord = sizeof(int32_t);

// An empty text stream: its length word alone.
MHandle emptyText() { return TV_MHAlloc(vlmApp, kLengthWord, 0); }

TableCell *newCell(Object *object, uint16_t column, uint16_t row, uint16_t columnspan, uint16_t rowspan) {
  auto *cell = static_cast<TableCell *>(TV_CreateNode(vlmApp, sizeof(TableCell), TAG_END));
  if (!cell) return nullptr;
  *cell = TableCell{};
  cell->node.nodetype = NODETYPE_CELL;
  cell->node.parent = object;
  cell->flags = CELL_RELAYOUT | CELL_CHANGED;
  cell->column = column;
  cell->row = row;
  cell->columnspan = columnspan;
  cell->rowspan = rowspan;
  cell->text = emptyText();
  if (!cell->text) {
    TV_FreeNode(cell);
    return nullptr;
  }
  return cell;
}

// A copy of a paint, or none for none; false when memory ran out.
bool copyFSD(FSD &to, FSD from) {
  to = from ? VLM_DuplicateFSData(from) : nullptr;
  return !from || to;
}

bool copyPaints(TableCell *to, const TableCell *from) {
  return copyFSD(to->fill, from->fill) && copyFSD(to->left, from->left) && copyFSD(to->top, from->top) &&
         copyFSD(to->right, from->right) && copyFSD(to->bottom, from->bottom);
}

// ------------------------------------------------------------ size arrays

MHandle newSizes(uint32_t count, COORD size) {
  MHandle sizes = TV_MHAlloc(vlmApp, std::max<uint32_t>(count, 1) * sizeof(RowColumnSize), 0);
  if (!sizes) return nullptr;
  auto *entries = static_cast<RowColumnSize *>(sizes->data);
  for (uint32_t i = 0; i < count; ++i) entries[i] = RowColumnSize{0, size};
  return sizes;
}

// One of the two directions of a table: rows (cells' rows and row spans,
// heights) or columns. Every row and column operation is written once for
// both.
struct Axis {
  bool rows;

  uint16_t &count(Table &t) const { return rows ? t.rows : t.columns; }
  MHandle &sizes(Table &t) const { return rows ? t.rowsizes : t.columnsizes; }
  COORD &total(Table &t) const { return rows ? t.height : t.width; }
  COORD defaultSize() const { return rows ? kDefaultRowHeight : kDefaultColumnWidth; }
  uint16_t &at(TableCell *c) const { return rows ? c->row : c->column; }
  uint16_t &span(TableCell *c) const { return rows ? c->rowspan : c->columnspan; }
  uint16_t &across(TableCell *c) const { return rows ? c->column : c->row; }
  uint16_t &acrossSpan(TableCell *c) const { return rows ? c->columnspan : c->rowspan; }
  RowColumnSize *entries(Table &t) const { return sizes(t) ? static_cast<RowColumnSize *>(sizes(t)->data) : nullptr; }
};

constexpr Axis kRows{true};
constexpr Axis kColumns{false};

// Damage around a change of the outer size, as every structural change
// does.
void resized(Object *object, UndoCapture *capture) {
  VLM_DamageObject(object);
  TABLE_NewSize(object, capture);
  VLM_DamageObject(object);
}

// Takes a cell out of the table: kept by the capture, or destroyed.
bool dropCell(TableCell *cell, UndoCapture *capture) {
  unlinkCell(cell);
  if (!capture) {
    tbl::destroyCell(cell);
    return true;
  }
  if (captureundo_deletecell(cell, capture)) return true;
  // Without its record the cell stays where it was.
  auto *table = tbl::of(static_cast<Object *>(cell->node.parent));
  linkCell(*table, cell);
  return false;
}

// A structural change recorded: the snapshot before, the mark after.
class StructureStep {
 public:
  StructureStep(Object *object, UndoCapture *capture) : object_(object), capture_(capture) {}
  bool begin() { return captureundo_tablestructure(object_, capture_) != 0; }
  void end() { captureundo_tablestructuremark(object_, capture_); }

 private:
  Object *object_;
  UndoCapture *capture_;
};

// ------------------------------------------------------ row and column operations

int32_t insertLine(Object *object, int32_t index, bool after, const Axis &axis, UndoCapture *capture) {
  Table &t = tableOf(object);
  uint16_t &count = axis.count(t);
  if (count >= TABLE_MAXCOUNT) return 1;  // a 16-bit count cannot grow
  StructureStep step(object, capture);
  if (!step.begin()) return 0;
  const uint32_t old = count;
  MHandle &sizes = axis.sizes(t);
  if (!sizes ? !(sizes = newSizes(old + 1, axis.defaultSize()))
             : !TV_MHRealloc(sizes, (old + 1) * sizeof(RowColumnSize)))
    return 1;
  RowColumnSize *entries = axis.entries(t);
  const uint32_t b = old == 0 ? 0 : std::min<uint32_t>(std::max(index, 0), old - 1);
  if (old == 0) {
    entries[0] = RowColumnSize{0, axis.defaultSize()};
  } else {
    // Entries b .. old-1 move one place on; the new entry copies b's size.
    std::memmove(entries + b + 1, entries + b, (old - b) * sizeof(RowColumnSize));
  }
  const uint32_t made = after && old ? b + 1 : b;  // where the new line lies
  for (TableCell *cell = firstCell(t), *next = nullptr; cell; cell = next) {
    next = nextCell(cell);
    const uint32_t first = axis.at(cell), span = axis.span(cell), last = first + span - 1;
    if (span && (after ? first <= b && b < last : first < b && b <= last)) {
      ++axis.span(cell);
      cell->flags |= CELL_RELAYOUT;
    } else if (old && span && (after ? last == b : first == b)) {
      // The new line beside the cell gets a copy of it without value or
      // text, put first in the list so that this walk does not meet it.
      const uint16_t column = axis.rows ? cell->column : static_cast<uint16_t>(made);
      const uint16_t row = axis.rows ? static_cast<uint16_t>(made) : cell->row;
      if (TableCell *clone = TABLE_CloneCell(object, cell, column, row, capture)) {
        axis.acrossSpan(clone) = axis.acrossSpan(cell);
        unlinkCell(clone);
        linkCell(t, clone, true);
      }
    }
    if ((after && old ? first > b : first >= b) && first < TABLE_MAXCOUNT) {
      ++axis.at(cell);
      cell->flags |= CELL_RELAYOUT;
    }
  }
  ++count;
  resized(object, capture);
  step.end();
  return 1;
}

int32_t deleteLine(Object *object, int32_t index, const Axis &axis, UndoCapture *capture) {
  Table &t = tableOf(object);
  uint16_t &count = axis.count(t);
  if (count == 0) return 1;
  StructureStep step(object, capture);
  if (!step.begin()) return 0;
  const uint32_t r = std::min<uint32_t>(std::max(index, 0), count - 1u);
  RowColumnSize *entries = axis.entries(t);
  if (entries) std::memmove(entries + r, entries + r + 1, (count - r - 1) * sizeof(RowColumnSize));
  for (TableCell *cell = firstCell(t), *next = nullptr; cell; cell = next) {
    next = nextCell(cell);
    const uint32_t first = axis.at(cell);
    if (first > r) {
      --axis.at(cell);
      cell->flags |= CELL_RELAYOUT;
    } else if (first + axis.span(cell) > r) {
      if (axis.span(cell) <= 1) {
        dropCell(cell, capture);
      } else {
        --axis.span(cell);
        cell->flags |= CELL_RELAYOUT;
      }
    }
  }
  --count;
  // The handle keeps one entry's room for a table with none.
  if (axis.sizes(t)) TV_MHRealloc(axis.sizes(t), std::max<uint32_t>(count, 1) * sizeof(RowColumnSize));
  resized(object, capture);
  step.end();
  return 1;
}

// Span s to s2 along one axis, over the cell's span across it: positions
// given up get copies of the cell, positions taken lose the cells that
// start there.
void changeSpan(Object *object, TableCell *cell, uint16_t wanted, const Axis &axis, UndoCapture *capture) {
  const uint32_t s = axis.span(cell);
  const uint32_t first = axis.at(cell);
  const uint32_t from = axis.across(cell), to = from + axis.acrossSpan(cell);
  auto place = [&](uint32_t along, uint32_t other, uint16_t &column, uint16_t &row) {
    column = static_cast<uint16_t>(axis.rows ? other : along);
    row = static_cast<uint16_t>(axis.rows ? along : other);
  };
  for (uint32_t x = first + s; x < first + wanted; ++x)
    for (uint32_t y = from; y < to; ++y) {
      uint16_t column = 0, row = 0;
      place(x, y, column, row);
      if (TableCell *taken = TABLE_FindCell(object, column, row, 1); taken && taken != cell) dropCell(taken, capture);
    }
  for (uint32_t x = first + wanted; x < first + s; ++x)
    for (uint32_t y = from; y < to; ++y) {
      uint16_t column = 0, row = 0;
      place(x, y, column, row);
      TABLE_CloneCell(object, cell, column, row, capture);
    }
  axis.span(cell) = wanted;
}

int32_t setLineSize(Object *object, int32_t index, int32_t automatic, COORD size, const Axis &axis,
                    UndoCapture *capture) {
  Table &t = tableOf(object);
  if (index < 0 || index >= axis.count(t)) return 0;
  RowColumnSize &entry = axis.entries(t)[index];
  if (automatic ? (entry.flags & ROWCOLUMN_AUTOMATIC) != 0 : !(entry.flags & ROWCOLUMN_AUTOMATIC) && entry.size == size)
    return 1;
  StructureStep step(object, capture);
  if (!step.begin()) return 0;
  if (automatic) {
    entry.flags |= ROWCOLUMN_AUTOMATIC;
  } else {
    entry.flags = static_cast<uint16_t>(entry.flags & ~ROWCOLUMN_AUTOMATIC);
    entry.size = size;
  }
  for (TableCell *cell = firstCell(t); cell; cell = nextCell(cell))
    if (axis.at(cell) + axis.span(cell) >= index) cell->flags |= CELL_RELAYOUT;
  resized(object, capture);
  step.end();
  return 1;
}

// Scales every entry from the old total to the new one; a table whose old
// total is 0 shares the new one out evenly, and one without entries keeps
// it as it is.
void scaleLines(Table &t, COORD wanted, const Axis &axis) {
  COORD &total = axis.total(t);
  if (wanted == total) return;
  RowColumnSize *entries = axis.entries(t);
  const uint16_t count = axis.count(t);
  for (uint16_t i = 0; entries && i < count; ++i)
    entries[i].size = total ? TV_MulsDivsCOORD(entries[i].size, wanted, total) : wanted / count;
  total = wanted;
}

// ------------------------------------------------------------ freeing

// Frees the cells, the sizes and the lists a table keeps, given as they
// were when the table let go of them.
void freeStructure(List *cells, MHandle rows, MHandle columns, List *objects) {
  if (cells) {
    while (auto *cell = static_cast<TableCell *>(TV_RemoveNodeHead(cells))) {
      cell->listed = 0;
      tbl::destroyCell(cell);
    }
    TV_FreeList(cells);
  }
  TV_MHFree(rows);
  TV_MHFree(columns);
  if (objects) {
    talvenor::vlm::deleteObjects(objects);
    TV_FreeList(objects);
  }
}

void forgetStructure(Table &t) {
  t.cells = nullptr;
  t.rowsizes = t.columnsizes = nullptr;
  t.objects = nullptr;
  t.rows = t.columns = 0;
}

// ------------------------------------------------------------ undo records

struct TableRecord {
  Object *object;
  List *cells;
  MHandle rows, columns;
  List *objects;
};

bool addTableRecord(Object *object, UndoCapture *capture, UndoFunc fn) {
  auto *record = static_cast<TableRecord *>(VLM_AddToUndoCapture(capture, fn, sizeof(TableRecord)));
  if (!record) return false;
  const Table &t = tableOf(object);
  *record = TableRecord{object, t.cells, t.rowsizes, t.columnsizes, t.objects};
  return true;
}

struct CellRecord {
  TableCell *cell;
};

bool addCellRecord(TableCell *cell, UndoCapture *capture, UndoFunc fn) {
  auto *record = static_cast<CellRecord *>(VLM_AddToUndoCapture(capture, fn, sizeof(CellRecord)));
  if (!record) return false;
  record->cell = cell;
  return true;
}

// The structure snapshot: the header, then the row sizes, the column sizes
// and one place per cell in list order.
struct CellPlace {
  TableCell *cell;
  uint16_t column, row, columnspan, rowspan;
};

struct StructureRecord {
  Object *object;
  int32_t mark;  // 1: keeps nothing, takes a snapshot for redo when undone
  CBBox box, coordbox, displaybox;
  COORD centerx, centery, width, height;
  uint16_t rows, columns;
  uint32_t cells;
};

int32_t undo_tablestructure(void *data, int32_t mode, UndoCapture *redo);

bool addStructureRecord(Object *object, UndoCapture *capture, bool mark) {
  Table &t = tableOf(object);
  const uint32_t rows = mark ? 0 : t.rows, columns = mark ? 0 : t.columns;
  uint32_t cells = 0;
  if (!mark)
    for (TableCell *cell = firstCell(t); cell; cell = nextCell(cell)) ++cells;
  const size_t size = sizeof(StructureRecord) + (rows + columns) * sizeof(RowColumnSize) + cells * sizeof(CellPlace);
  auto *record =
      static_cast<StructureRecord *>(VLM_AddToUndoCapture(capture, undo_tablestructure, static_cast<uint32_t>(size)));
  if (!record) return false;
  *record = StructureRecord{object,
                            mark ? 1 : 0,
                            t.box,
                            object->coordbox,
                            object->displaybox,
                            object->centerx,
                            object->centery,
                            t.width,
                            t.height,
                            static_cast<uint16_t>(rows),
                            static_cast<uint16_t>(columns),
                            cells};
  if (mark) return true;
  auto *sizes = reinterpret_cast<RowColumnSize *>(record + 1);
  if (rows) std::memcpy(sizes, tbl::rowSizes(&t), rows * sizeof(RowColumnSize));
  if (columns) std::memcpy(sizes + rows, tbl::columnSizes(&t), columns * sizeof(RowColumnSize));
  auto *places = reinterpret_cast<CellPlace *>(sizes + rows + columns);
  for (TableCell *cell = firstCell(t); cell; cell = nextCell(cell))
    *places++ = CellPlace{cell, cell->column, cell->row, cell->columnspan, cell->rowspan};
  return true;
}

bool restoreSizes(MHandle &sizes, const RowColumnSize *entries, uint32_t count) {
  const size_t size = std::max<uint32_t>(count, 1) * sizeof(RowColumnSize);
  if (!sizes ? !(sizes = TV_MHAlloc(vlmApp, size, 0)) : !TV_MHRealloc(sizes, size)) return false;
  if (count) std::memcpy(sizes->data, entries, count * sizeof(RowColumnSize));
  return true;
}

// Undone, a snapshot puts the structure back and leaves a mark for redo; a
// mark leaves a snapshot of the structure as it stands. Released, neither
// owns anything.
int32_t undo_tablestructure(void *data, int32_t mode, UndoCapture *redo) {
  if (mode != UNDO_TAKEBACK) return 1;
  const auto *record = static_cast<const StructureRecord *>(data);
  Object *object = record->object;
  if (record->mark) return redo && !addStructureRecord(object, redo, false) ? 0 : 1;
  if (redo && !addStructureRecord(object, redo, true)) return 0;
  Table &t = tableOf(object);
  const auto *sizes = reinterpret_cast<const RowColumnSize *>(record + 1);
  if (!restoreSizes(t.rowsizes, sizes, record->rows) ||
      !restoreSizes(t.columnsizes, sizes + record->rows, record->columns))
    return 0;
  VLM_DamageObject(object);
  t.rows = record->rows;
  t.columns = record->columns;
  t.box = record->box;
  t.width = record->width;
  t.height = record->height;
  object->coordbox = record->coordbox;
  object->displaybox = record->displaybox;
  object->centerx = record->centerx;
  object->centery = record->centery;
  // The list is made again in the kept order. A cell still listed that the
  // snapshot does not know belongs to nobody else and goes.
  std::vector<TableCell *> stray;
  while (auto *cell = static_cast<TableCell *>(TV_RemoveNodeHead(t.cells))) {
    cell->listed = 0;
    stray.push_back(cell);
  }
  const auto *places = reinterpret_cast<const CellPlace *>(sizes + record->rows + record->columns);
  for (uint32_t i = 0; i < record->cells; ++i) {
    TableCell *cell = places[i].cell;
    cell->column = places[i].column;
    cell->row = places[i].row;
    cell->columnspan = places[i].columnspan;
    cell->rowspan = places[i].rowspan;
    cell->flags |= CELL_RELAYOUT;
    linkCell(t, cell);
  }
  for (TableCell *cell : stray)
    if (!cell->listed) {
      removetshilight_cell(object, cell);
      tbl::destroyCell(cell);
    }
  VLM_DamageObject(object);
  return 1;
}

}  // namespace

// ================================================================ cells

void tbl::destroyCell(TableCell *cell) {
  if (!cell) return;
  VLM_DeleteFSData(cell->fill);
  VLM_DeleteFSData(cell->left);
  VLM_DeleteFSData(cell->top);
  VLM_DeleteFSData(cell->right);
  VLM_DeleteFSData(cell->bottom);
  TV_MHFree(cell->valuetext);
  TV_MHFree(cell->formattext);
  TV_MHFree(cell->text);
  TV_MHFree(cell->lines);
  TV_FreeNode(cell);
}

TableCell *TABLE_CreateCell(Object *object, uint16_t column, uint16_t row, uint16_t columnspan, uint16_t rowspan,
                            UndoCapture *capture) {
  Table &t = tableOf(object);
  if (!t.cells) return nullptr;
  TableCell *cell = newCell(object, column, row, columnspan, rowspan);
  if (!cell) return nullptr;
  if (!captureundo_createcell(cell, capture)) {
    tbl::destroyCell(cell);
    return nullptr;
  }
  linkCell(t, cell);
  return cell;
}

TableCell *TABLE_CloneCell(Object *object, TableCell *source, uint16_t column, uint16_t row, UndoCapture *capture) {
  Table &t = tableOf(object);
  if (!t.cells || !source) return nullptr;
  TableCell *cell = newCell(object, column, row, 1, 1);
  if (!cell) return nullptr;
  cell->flags = static_cast<uint16_t>(source->flags | CELL_RELAYOUT | CELL_CHANGED);
  cell->formatkind = source->formatkind;
  if (!copy_texthandle(&cell->formattext, source->formattext) || !copyPaints(cell, source) ||
      !captureundo_createcell(cell, capture)) {
    tbl::destroyCell(cell);
    return nullptr;
  }
  linkCell(t, cell);
  return cell;
}

int32_t TABLE_FreeCell(TableCell *cell, UndoCapture *capture) {
  if (!cell) return 0;
  return dropCell(cell, capture) ? 1 : 0;
}

TableCell *TABLE_FindCell(Object *object, int32_t column, int32_t row, int32_t exact) {
  Table &t = tableOf(object);
  if (!exact) {
    if (!t.rows || !t.columns) return nullptr;
    column = std::clamp<int32_t>(column, 0, t.columns - 1);
    row = std::clamp<int32_t>(row, 0, t.rows - 1);
  }
  for (TableCell *cell = firstCell(t); cell; cell = nextCell(cell)) {
    if (!tbl::inGrid(&t, cell)) continue;
    if (exact ? cell->column == column && cell->row == row
              : cell->column <= column && column < cell->column + cell->columnspan && cell->row <= row &&
                    row < cell->row + cell->rowspan)
      return cell;
  }
  return nullptr;
}

void TABLE_CellRect(Object *object, TableCell *cell) {
  Table &t = tableOf(object);
  cell->rect = CBBox{t.box.left, t.box.top, t.box.left, t.box.top};
  const RowColumnSize *rows = tbl::rowSizes(&t), *columns = tbl::columnSizes(&t);
  if (!tbl::inGrid(&t, cell) || !rows || !columns) return;
  int64_t left = t.box.left, top = t.box.top, width = 0, height = 0;
  for (uint32_t i = 0; i < cell->column; ++i) left += columns[i].size;
  for (uint32_t i = cell->column; i < uint32_t{cell->column} + cell->columnspan; ++i) width += columns[i].size;
  for (uint32_t i = 0; i < cell->row; ++i) top += rows[i].size;
  for (uint32_t i = cell->row; i < uint32_t{cell->row} + cell->rowspan; ++i) height += rows[i].size;
  cell->rect = CBBox{clampCoord(left), clampCoord(top), clampCoord(left + width), clampCoord(top + height)};
}

// ================================================================ tables

int32_t TABLE_CreateTable(Object *object, COORD width, COORD height, int32_t columns, int32_t rows, int32_t makecells,
                          UndoCapture *capture) {
  Table &t = tableOf(object);
  // No grid can have no rows or columns, nor more than a 16-bit count.
  if (columns <= 0 || rows <= 0 || columns > TABLE_MAXCOUNT || rows > TABLE_MAXCOUNT) return 0;
  List *objects = t.objects ? t.objects : TV_CreateList(vlmApp, TAG_END);
  if (!width) width = clampCoord(int64_t{columns} * kDefaultColumnWidth);
  if (!height) height = clampCoord(int64_t{rows} * kDefaultRowHeight);
  MHandle rowsizes = newSizes(static_cast<uint32_t>(rows), height / rows);
  MHandle columnsizes = newSizes(static_cast<uint32_t>(columns), width / columns);
  List *cells = TV_CreateList(vlmApp, TAG_END);
  if (!objects || !rowsizes || !columnsizes || !cells) {
    if (objects != t.objects) TV_FreeList(objects);
    TV_MHFree(rowsizes);
    TV_MHFree(columnsizes);
    TV_FreeList(cells);
    return 0;
  }
  t.objects = objects;
  t.rows = static_cast<uint16_t>(rows);
  t.columns = static_cast<uint16_t>(columns);
  t.width = width;
  t.height = height;
  t.rowsizes = rowsizes;
  t.columnsizes = columnsizes;
  t.cells = cells;
  if (makecells) {
    // The cells belong to the table, and the table to its record: the cells
    // need no records of their own.
    for (int32_t row = 0; row < rows; ++row)
      for (int32_t column = 0; column < columns; ++column) {
        TableCell *cell =
            TABLE_CreateCell(object, static_cast<uint16_t>(column), static_cast<uint16_t>(row), 1, 1, nullptr);
        if (!cell) continue;
        cell->fill = TABLE_WhiteFillFSD();
        cell->right = TABLE_BlackHairlineStrokeFSD();
        cell->bottom = TABLE_BlackHairlineStrokeFSD();
      }
  }
  if (!captureundo_createtable(object, capture)) {
    freeStructure(t.cells, t.rowsizes, t.columnsizes, t.objects);
    forgetStructure(t);
    return 0;
  }
  TABLE_Recalculate(object);
  return 1;
}

int32_t TABLE_CloneTable(Object *object, Object *sourceobject, UndoCapture *capture) {
  Table &t = tableOf(object);
  Table &source = tableOf(sourceobject);
  // The kind data is a byte copy of the source's: nothing it points to is
  // this table's yet.
  forgetStructure(t);
  t.rows = source.rows;
  t.columns = source.columns;
  t.width = source.width;
  t.height = source.height;
  t.rowsizes = newSizes(source.rows, 0);
  t.columnsizes = newSizes(source.columns, 0);
  t.cells = TV_CreateList(vlmApp, TAG_END);
  bool ok = t.rowsizes && t.columnsizes && t.cells;
  if (ok && source.rows) std::memcpy(t.rowsizes->data, source.rowsizes->data, source.rows * sizeof(RowColumnSize));
  if (ok && source.columns)
    std::memcpy(t.columnsizes->data, source.columnsizes->data, source.columns * sizeof(RowColumnSize));
  for (TableCell *from = firstCell(source); ok && from; from = nextCell(from)) {
    TableCell *cell = newCell(object, from->column, from->row, from->columnspan, from->rowspan);
    if (!cell) {
      ok = false;
      break;
    }
    cell->flags = static_cast<uint16_t>(from->flags | CELL_RELAYOUT);
    cell->rect = from->rect;
    cell->valuekind = from->valuekind;
    cell->value = from->value;
    cell->formatkind = from->formatkind;
    linkCell(t, cell);
    ok = copy_texthandle(&cell->valuetext, from->valuetext) && copy_texthandle(&cell->formattext, from->formattext) &&
         copy_texthandle(&cell->text, from->text) && copyPaints(cell, from);
  }
  if (ok && source.objects) {
    ok = (t.objects = TV_CreateList(vlmApp, TAG_END)) != nullptr;
    for (auto *child = ok ? static_cast<Object *>(TV_FirstNode(source.objects)) : nullptr; ok && child;
         child = static_cast<Object *>(TV_NextNode(child)))
      ok = VLM_ObjectEvent(child, OBJEVENT_DUPLICATE, OBJTAG_Parent, object, OBJTAG_Capture, capture, TAG_END) != 0;
  }
  if (!ok || !captureundo_createtable(object, capture)) {
    freeStructure(t.cells, t.rowsizes, t.columnsizes, t.objects);
    forgetStructure(t);
    return 0;
  }
  return 1;
}

// With a capture the table keeps its cells, sizes and lists, held by the
// delete record, so that undo finds it whole; the children leave through
// their own records.
int32_t TABLE_FreeTable(Object *object, UndoCapture *capture) {
  Table &t = tableOf(object);
  if (!capture) {
    freeStructure(t.cells, t.rowsizes, t.columnsizes, t.objects);
    forgetStructure(t);
    return 1;
  }
  if (t.objects)
    while (auto *child = static_cast<Object *>(TV_FirstNode(t.objects))) {
      if (!VLM_RemoveObject(child, capture)) return 0;
      VLM_ObjectEvent(child, OBJEVENT_DELETE, OBJTAG_Capture, capture, TAG_END);
    }
  return captureundo_deletetable(object, capture);
}

// ================================================================ rows and columns

int32_t TABLE_InsertRowBefore(Object *object, int32_t index, UndoCapture *capture) {
  return insertLine(object, index, false, kRows, capture);
}
int32_t TABLE_InsertRowAfter(Object *object, int32_t index, UndoCapture *capture) {
  return insertLine(object, index, true, kRows, capture);
}
int32_t TABLE_InsertColumnBefore(Object *object, int32_t index, UndoCapture *capture) {
  return insertLine(object, index, false, kColumns, capture);
}
int32_t TABLE_InsertColumnAfter(Object *object, int32_t index, UndoCapture *capture) {
  return insertLine(object, index, true, kColumns, capture);
}
int32_t TABLE_DeleteRow(Object *object, int32_t index, UndoCapture *capture) {
  return deleteLine(object, index, kRows, capture);
}
int32_t TABLE_DeleteColumn(Object *object, int32_t index, UndoCapture *capture) {
  return deleteLine(object, index, kColumns, capture);
}

// Spans are kept inside the grid: a join past the last row or column would
// make a cell that the rectangle rule cannot place.
int32_t TABLE_SetCellSize(Object *object, TableCell *cell, uint16_t columnspan, uint16_t rowspan,
                          UndoCapture *capture) {
  Table &t = tableOf(object);
  if (!cell || !tbl::inGrid(&t, cell)) return 0;
  columnspan = static_cast<uint16_t>(std::clamp<int32_t>(columnspan, 1, t.columns - cell->column));
  rowspan = static_cast<uint16_t>(std::clamp<int32_t>(rowspan, 1, t.rows - cell->row));
  if (columnspan == cell->columnspan && rowspan == cell->rowspan) return 0;
  StructureStep step(object, capture);
  if (!step.begin()) return 0;
  changeSpan(object, cell, columnspan, kColumns, capture);
  changeSpan(object, cell, rowspan, kRows, capture);
  cell->flags |= CELL_RELAYOUT;
  VLM_DamageObject(object);
  step.end();
  return 0;
}

int32_t TABLE_SetRowHeight(Object *object, int32_t row, int32_t automatic, COORD height, UndoCapture *capture) {
  return setLineSize(object, row, automatic, height, kRows, capture);
}
int32_t TABLE_SetColumnWidth(Object *object, int32_t column, int32_t automatic, COORD width, UndoCapture *capture) {
  return setLineSize(object, column, automatic, width, kColumns, capture);
}

// ================================================================ outer size

int32_t TABLE_NewSize(Object *object, UndoCapture *capture) {
  Table &t = tableOf(object);
  int64_t width = 0, height = 0;
  if (const RowColumnSize *rows = tbl::rowSizes(&t))
    for (uint32_t i = 0; i < t.rows; ++i) height += rows[i].size;
  if (const RowColumnSize *columns = tbl::columnSizes(&t))
    for (uint32_t i = 0; i < t.columns; ++i) width += columns[i].size;
  object->displaybox.right = clampCoord(int64_t{object->displaybox.right} + width - t.width);
  object->displaybox.bottom = clampCoord(int64_t{object->displaybox.bottom} + height - t.height);
  t.width = clampCoord(width);
  t.height = clampCoord(height);
  t.box.right = clampCoord(int64_t{t.box.left} + t.width);
  t.box.bottom = clampCoord(int64_t{t.box.top} + t.height);
  object->coordbox = t.box;
  if (!(object->flags & OBFLAG_FIXEDCENTER)) {
    object->centerx = static_cast<COORD>((int64_t{t.box.right} + t.box.left) >> 1);
    object->centery = static_cast<COORD>((int64_t{t.box.bottom} + t.box.top) >> 1);
  }
  if (Document *document = VLM_ParentDOC(object)) {
    if (object->node.parent) VLM_FixObjectLocation(document->currenttoppage, object, capture);
    VLM_UpdatePageRange(document, capture);
  }
  if (gd) RefreshFlags |= kResized;
  return 1;
}

int32_t TABLE_ResizeTable(Object *object, COORD width, COORD height) {
  Table &t = tableOf(object);
  scaleLines(t, height, kRows);
  scaleLines(t, width, kColumns);
  for (TableCell *cell = firstCell(t); cell; cell = nextCell(cell)) cell->flags |= CELL_RELAYOUT;
  return 1;
}

int32_t TABLE_MoveTable(Object *object) {
  for (TableCell *cell = firstCell(tableOf(object)); cell; cell = nextCell(cell)) cell->flags |= CELL_RELAYOUT;
  return 1;
}

// ================================================================ copies

int32_t copy_texthandle(MHandle *to, MHandle from) {
  if (!from) {
    TV_MHFree(*to);
    *to = nullptr;
    return 1;
  }
  MHandle copy = TV_MHAlloc(vlmApp, std::max<size_t>(from->size, kLengthWord), 0);
  if (!copy) return 0;
  std::memcpy(copy->data, from->data, from->size);
  TV_MHFree(*to);
  *to = copy;
  return 1;
}

int32_t copy_cellvalue(TableCell *to, const TableCell *from) {
  if (!copy_texthandle(&to->valuetext, from->valuetext)) return 0;
  to->valuekind = from->valuekind;
  to->value = from->value;
  return 1;
}

int32_t copy_cellformat(TableCell *to, const TableCell *from) {
  if (!copy_texthandle(&to->formattext, from->formattext)) return 0;
  to->formatkind = from->formatkind;
  return 1;
}

int32_t copy_celltext(TableCell *to, const TableCell *from) { return copy_texthandle(&to->text, from->text); }

// ================================================================ preset paint

FSD TABLE_WhiteFillFSD(void) {
  return talvenor::vlm::presetFillFSD(talvenor::vlm::programText(STR_WHITENAME), kFullTint);
}
FSD TABLE_GreyFillFSD(void) {
  return talvenor::vlm::presetFillFSD(talvenor::vlm::programText(STR_BLACKNAME), kHalfTint);
}
FSD TABLE_BlackFillFSD(void) {
  return talvenor::vlm::presetFillFSD(talvenor::vlm::programText(STR_BLACKNAME), kFullTint);
}
FSD TABLE_GreenFillFSD(void) { return talvenor::vlm::presetFillFSD("Green", kFullTint); }
FSD TABLE_RedFillFSD(void) { return talvenor::vlm::presetFillFSD("Red", kFullTint); }
FSD TABLE_BlackHairlineStrokeFSD(void) { return talvenor::vlm::presetStrokeFSD(kHairline); }
FSD TABLE_BlackWideStrokeFSD(void) { return talvenor::vlm::presetStrokeFSD(kWide); }

// ================================================================ undo records

int32_t captureundo_createtable(Object *object, UndoCapture *capture) {
  return !capture || addTableRecord(object, capture, undo_createtable) ? 1 : 0;
}
int32_t captureundo_deletetable(Object *object, UndoCapture *capture) {
  return !capture || addTableRecord(object, capture, undo_deletetable) ? 1 : 0;
}
int32_t captureundo_createcell(TableCell *cell, UndoCapture *capture) {
  return !capture || addCellRecord(cell, capture, undo_createcell) ? 1 : 0;
}
int32_t captureundo_deletecell(TableCell *cell, UndoCapture *capture) {
  return !capture || addCellRecord(cell, capture, undo_deletecell) ? 1 : 0;
}
int32_t captureundo_tablestructure(Object *object, UndoCapture *capture) {
  return !capture || addStructureRecord(object, capture, false) ? 1 : 0;
}
int32_t captureundo_tablestructuremark(Object *object, UndoCapture *capture) {
  return !capture || addStructureRecord(object, capture, true) ? 1 : 0;
}

// Undone, a made table lets go of what it holds: to the redo step, which
// keeps it whole, or freed.
int32_t undo_createtable(void *data, int32_t mode, UndoCapture *redo) {
  if (mode != UNDO_TAKEBACK) return 1;
  Object *object = static_cast<TableRecord *>(data)->object;
  if (redo) return captureundo_deletetable(object, redo);
  Table &t = tableOf(object);
  freeStructure(t.cells, t.rowsizes, t.columnsizes, nullptr);
  t.cells = nullptr;
  t.rowsizes = t.columnsizes = nullptr;
  t.rows = t.columns = 0;
  return 1;
}

// Released, a deleted table's structure is freed from what the record
// kept (the object itself may already be gone).
int32_t undo_deletetable(void *data, int32_t mode, UndoCapture *redo) {
  auto *record = static_cast<TableRecord *>(data);
  if (mode != UNDO_TAKEBACK) {
    freeStructure(record->cells, record->rows, record->columns, record->objects);
    return 1;
  }
  return captureundo_createtable(record->object, redo);
}

// Undone, a made cell leaves its table for the redo step, or is freed.
int32_t undo_createcell(void *data, int32_t mode, UndoCapture *redo) {
  if (mode != UNDO_TAKEBACK) return 1;
  TableCell *cell = static_cast<CellRecord *>(data)->cell;
  const bool listed = cell->listed != 0;
  unlinkCell(cell);
  if (!redo) {
    tbl::destroyCell(cell);
    return 1;
  }
  if (captureundo_deletecell(cell, redo)) return 1;
  if (listed) linkCell(*tbl::of(static_cast<Object *>(cell->node.parent)), cell);
  return 0;
}

// Undone, a dropped cell is handed to the redo step as made (the structure
// snapshot lists it again); released, it is freed.
int32_t undo_deletecell(void *data, int32_t mode, UndoCapture *redo) {
  TableCell *cell = static_cast<CellRecord *>(data)->cell;
  if (mode != UNDO_TAKEBACK) {
    if (!cell->listed) tbl::destroyCell(cell);
    return 1;
  }
  return captureundo_createcell(cell, redo);
}

// ================================================================ values

namespace {

constexpr uint32_t kFormulaRoom = GD_TEXTBUFFER;  // the formula text and its end
constexpr uint32_t kNumberRoom = 64;
constexpr uint16_t kNoRow = 0xFFFF;

// A text handle holding a copy of the items; an empty text for none.
MHandle textOf(const uint8_t *items, uint32_t length) {
  if (!items) length = 0;
  if (length > INT32_MAX - kLengthWord) return nullptr;
  MHandle text = TV_MHAlloc(vlmApp, kLengthWord + length, 0);
  if (!text) return nullptr;
  const auto stored = static_cast<int32_t>(length);
  std::memcpy(text->data, &stored, sizeof stored);
  if (length) std::memcpy(static_cast<uint8_t *>(text->data) + kLengthWord, items, length);
  return text;
}

// The characters of a text below 256 as bytes, commands left out, the first
// `skip` characters passed over; at most room - 1 bytes and an end. False
// when they do not fit.
bool plainText(const uint8_t *items, int32_t length, uint32_t skip, char *out, uint32_t room) {
  uint32_t written = 0;
  talvenor::vlm::TextItem item{};
  const uint8_t *cursor = items;
  while (talvenor::vlm::nextTextItem(cursor, length, item)) {
    if (!item.character) continue;
    if (skip) {
      --skip;
      continue;
    }
    if (item.character > 0xFF) continue;
    if (written + 1 >= room) {
      out[0] = 0;
      return false;
    }
    out[written++] = static_cast<char>(item.character);
  }
  out[written] = 0;
  return true;
}

// A decimal number read as far as it goes; 0 when nothing reads.
double readNumber(const char *text) {
  const char *end = text + std::strlen(text);
  double value = 0;
  const char *at = text;
  if (*at == '+') ++at;
  if (std::from_chars(at, end, value, std::chars_format::fixed).ec != std::errc()) return 0;
  return value;
}

double numberOf(MHandle text) {
  const talvenor::vlm::TextBytes bytes = talvenor::vlm::textBytes(text);
  char buffer[kNumberRoom];
  plainText(bytes.items, bytes.length, 0, buffer, sizeof buffer);
  return readNumber(buffer);
}

// Reads one reference: letters for the column (16-bit, without case), an
// optional "$" before each part, digits for the row counted from 1.
const char *readReference(const char *text, uint16_t &column, uint16_t &row) {
  column = 0;
  row = kNoRow;
  if (!text) return text;
  if (*text == '$') ++text;
  for (; (*text >= 'A' && *text <= 'Z') || (*text >= 'a' && *text <= 'z'); ++text)
    column = static_cast<uint16_t>(column * 26 + ((*text & 0xDF) - 'A'));
  if (*text == '$') ++text;
  if (*text >= '0' && *text <= '9') {
    uint32_t number = 0;
    for (; *text >= '0' && *text <= '9'; ++text) number = std::min<uint32_t>(number * 10 + (*text - '0'), 0x10000);
    row = number == 0 || number > kNoRow ? kNoRow : static_cast<uint16_t>(number - 1);
  }
  return text;
}

bool contains(const TableCell *cell, uint32_t column, uint32_t row) {
  return cell->column <= column && column < uint32_t{cell->column} + cell->columnspan && cell->row <= row &&
         row < uint32_t{cell->row} + cell->rowspan;
}

// The shown text rebuilt: the old text's first character gives way to the
// new items, further characters go, and every command stays where it was.
MHandle mergedText(MHandle old, const talvenor::vlm::ItemBytes &fresh) {
  talvenor::vlm::ItemBytes out;
  const talvenor::vlm::TextBytes bytes = talvenor::vlm::textBytes(old);
  const uint8_t *cursor = bytes.items;
  int32_t remaining = bytes.length;
  bool placed = false;
  talvenor::vlm::TextItem item{};
  for (const uint8_t *at = cursor; talvenor::vlm::nextTextItem(cursor, remaining, item); at = cursor) {
    if (!item.character) {
      out.insert(out.end(), at, cursor);
    } else if (!placed) {
      out.insert(out.end(), fresh.begin(), fresh.end());
      placed = true;
    }
  }
  if (!placed) out.insert(out.end(), fresh.begin(), fresh.end());
  return textOf(out.data(), static_cast<uint32_t>(out.size()));
}

}  // namespace

tbl::Classified tbl::classify(const uint8_t *items, int32_t length) {
  constexpr int kStart = 0, kFormula = 1, kText = 10;
  int s = kStart;
  talvenor::vlm::TextItem item{};
  const uint8_t *cursor = items;
  while (items && talvenor::vlm::nextTextItem(cursor, length, item)) {
    if (!item.character) continue;
    const uint32_t c = item.character;
    int candidate = 0;
    if (c == '-' || c == '.') {
      candidate = 3;
    } else if (c == '=') {
      if (s == kStart)
        s = kFormula;
      else if (s != kFormula)
        s = kText;
    } else if (c >= '0' && c <= '9') {
      candidate = 2;
    } else if (c == '/') {
      candidate = 4;
    } else if (c == ':') {
      candidate = 5;
    } else if (s != kFormula) {
      s = kText;
    }
    if (candidate && (s == kStart || s == 2)) s = candidate;
  }
  switch (s) {
    case kFormula: return {VALUE_FORMULA, FORMAT_GENERAL};
    case 2:
    case 3: return {VALUE_NUMBER, FORMAT_NUMBER};
    case 4: return {VALUE_DATE, FORMAT_DATE};
    case 5: return {VALUE_TIME, FORMAT_TIME};
    default: return {VALUE_TEXT, FORMAT_TEXT};
  }
}

int32_t TABLE_SetCellValue(Object *, TableCell *cell, const uint8_t *text, uint32_t length, UndoCapture *) {
  MHandle value = textOf(text, length);
  if (!value) return 0;
  const talvenor::vlm::TextBytes bytes = talvenor::vlm::textBytes(value);
  TV_MHFree(cell->valuetext);
  cell->valuetext = value;
  cell->valuekind = tbl::classify(bytes.items, bytes.length).valuekind;
  cell->value = cell->valuekind == VALUE_NUMBER ? numberOf(value) : 0;
  cell->flags |= CELL_RELAYOUT | CELL_CHANGED;
  return 1;
}

int32_t TABLE_SetCellFormat(Object *, TableCell *cell, const uint8_t *text, uint32_t length, UndoCapture *) {
  MHandle format = textOf(text, length);
  if (!format) return 0;
  const talvenor::vlm::TextBytes bytes = talvenor::vlm::textBytes(format);
  TV_MHFree(cell->formattext);
  cell->formattext = format;
  cell->formatkind = tbl::classify(bytes.items, bytes.length).formatkind;
  cell->flags |= CELL_RELAYOUT | CELL_CHANGED;
  return 1;
}

int32_t TABLE_ClearCell(Object *, TableCell *cell) {
  MHandle empty = textOf(nullptr, 0);
  if (!empty) return 0;
  TV_MHFree(cell->valuetext);
  cell->valuetext = empty;
  cell->valuekind = VALUE_TEXT;
  cell->value = 0;
  cell->flags |= CELL_RELAYOUT | CELL_CHANGED;
  return 1;
}

double get_cellvalue_number(const TableCell *cell) { return cell->value; }

int32_t atocolumnrow(const char *reference, uint16_t *column, uint16_t *row) {
  uint16_t c = 0, r = kNoRow;
  readReference(reference, c, r);
  if (column) *column = c;
  if (row) *row = r;
  return 0;
}

// Letters in base 26 with "A" for 0, so that column 26 is "BA" and what is
// written reads back as the same number; beyond "ZZ" the letters go on in
// the same way.
int32_t TABLE_ColumnRowToA(uint16_t column, uint16_t row, char *text) {
  char letters[8];
  int count = 0;
  uint32_t rest = column;
  do {
    letters[count++] = static_cast<char>('A' + rest % 26);
    rest /= 26;
  } while (rest);
  char *out = text;
  while (count) *out++ = letters[--count];
  char *digits = out;
  out = TV_sprintf(out, 8, "%u", static_cast<unsigned>(row) + 1u);
  return static_cast<int32_t>(out - digits);
}

int16_t iterate_range(int16_t (*callback)(double, void *), void *context, const char *first, const char *second,
                      void *tableobject) {
  auto *object = static_cast<Object *>(tableobject);
  if (!object || !callback) return 0;
  Table &t = tableOf(object);
  uint16_t column = 0, row = 0;
  readReference(first, column, row);
  if (!second) {
    for (TableCell *cell = firstCell(t); cell; cell = nextCell(cell))
      if (tbl::inGrid(&t, cell) && contains(cell, column, row)) return callback(cell->value, context);
    return 0;
  }
  uint16_t column2 = 0, row2 = 0;
  readReference(second, column2, row2);
  if (column2 < column || row2 < row) return 0;
  for (TableCell *cell = firstCell(t); cell; cell = nextCell(cell)) {
    if (!tbl::inGrid(&t, cell)) continue;
    const uint32_t right = uint32_t{cell->column} + cell->columnspan - 1;
    const uint32_t bottom = uint32_t{cell->row} + cell->rowspan - 1;
    if (cell->column > column2 || right < column || cell->row > row2 || bottom < row) continue;
    if (const int16_t answer = callback(cell->value, context)) return answer;
  }
  return 0;
}

// A formula longer than the scratch buffer fails as any bad formula does:
// it gives 0.
int32_t TABLE_CalculateCell(Object *object, TableCell *cell) {
  if (cell->valuekind != VALUE_FORMULA || !cell->valuetext) return 1;
  const talvenor::vlm::TextBytes bytes = talvenor::vlm::textBytes(cell->valuetext);
  std::vector<char> formula(kFormulaRoom);
  double result = 0;
  if (plainText(bytes.items, bytes.length, 1, formula.data(), kFormulaRoom) && gd)
    x_EvaluateCell(&result, formula.data(), iterate_range, gd->functiontable, gd->functioncount, object);
  if (result != cell->value || result != result || cell->value != cell->value) {
    cell->value = result;
    cell->flags |= CELL_CHANGED;
  }
  return 1;
}

int32_t TABLE_Recalculate(Object *object) {
  for (TableCell *cell = firstCell(tableOf(object)); cell; cell = nextCell(cell))
    if (cell->valuekind == VALUE_FORMULA) TABLE_CalculateCell(object, cell);
  return 1;
}

int32_t TABLE_FormatCell(Object *composer, Object *object, TableCell *cell) {
  if (cell->flags & CELL_CHANGED) {
    cell->flags = static_cast<uint16_t>((cell->flags & ~CELL_CHANGED) | CELL_RELAYOUT);
    talvenor::vlm::ItemBytes fresh;
    if (cell->valuekind == VALUE_NUMBER || cell->valuekind == VALUE_FORMULA) {
      char number[64];
      TV_sprintf(number, sizeof number, "%f", cell->value);
      for (const char *c = number; *c; ++c) talvenor::vlm::addVnum(fresh, static_cast<uint8_t>(*c));
    } else if (cell->valuekind != VALUE_NONE) {
      const talvenor::vlm::TextBytes bytes = talvenor::vlm::textBytes(cell->valuetext);
      if (bytes.length) fresh.assign(bytes.items, bytes.items + bytes.length);
    }
    if (MHandle text = mergedText(cell->text, fresh)) {
      TV_MHFree(cell->text);
      cell->text = text;
      tbl::followCellText(object, cell);
    }
  }
  if (cell->flags & CELL_RELAYOUT) {
    TABLE_CellRect(object, cell);
    if (composer) return TABLE_ComposeCell(composer, object, cell);
  }
  return 1;
}

int32_t TABLE_RefreshDamagedCells(Object *object) {
  TABLE_Recalculate(object);
  for (TableCell *cell = firstCell(tableOf(object)); cell; cell = nextCell(cell))
    if (cell->flags & (CELL_RELAYOUT | CELL_CHANGED)) TABLE_RefreshCell(object, cell);
  return 1;
}
