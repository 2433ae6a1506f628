// Tables: the table object kind, the table commands, and the host
// functions with which loading filters build tables and read them back.
// The model (rows, columns, cells, values and formulas) is tablesupport.cpp.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "documents/documents.h"
#include "kinds/kinds.h"
#include "kinds/table_internal.h"
#include "objects/objects.h"
#include "paint/paint.h"
#include "text/text.h"
#include "windows/windows.h"

using namespace talvenor::vlm;
namespace tbl = talvenor::vlm::table;

namespace {

// Dereferences the answer of tbl::of without a check, so the caller must already know that the
// object is a table. The event and undo paths rely on the object's kind for that; the host
// functions further down test isTable first.
Table &tableOf(Object *object) { return *tbl::of(object); }
CornerRect rectOf(Table &t) { return {t.box.left, t.box.top, t.box.right, t.box.bottom}; }
bool isTable(const Object *object) { return object && object->kind == KIND_TABLE; }

// A table without a cell list gives null here, so the loops over cells simply do not run for it.
TableCell *firstCell(Table &t) { return t.cells ? static_cast<TableCell *>(TV_FirstNode(t.cells)) : nullptr; }
TableCell *nextCell(TableCell *cell) { return static_cast<TableCell *>(TV_NextNode(cell)); }

// Tool modes whose handles a table draws: object, crop, rotate, the second
// object mode, and reshape with the selected cells.
constexpr uint32_t kHandleModes = 0x18E;
// The mask above has bits 1, 2, 3, 7 and 8 set. A mode is compared with this bound before the mask
// is shifted by it, because shifting a 32-bit value by 32 or more places is undefined.
constexpr uint32_t kLastToolMode = 8;
constexpr uint16_t kReshapeMode = 2;
constexpr uint32_t kInvert = 0x2000000;
// The overflow marker of a cell whose text does not fit: its icon and its
// size in pixels, its hot spot at the cell's right-bottom corner.
constexpr uint16_t kOverflowIcon = 582;
// refreshCell damages a square of this size up and left of the cell's corner when the marker shows
// or showed, so the drawing and the damage have to share the constant.
constexpr int16_t kOverflowMarker = 6;

// ------------------------------------------------------------ geometry undo

struct TableGeometry {
  // The box is kept together with the object's own boxes and centre, since undo has to put them
  // back as one state. Row and column sizes are not part of it: scale_TABLE and edit_table record
  // the structure separately.
  Object *object;
  CBBox box, coordbox, displaybox;
  COORD centerx, centery;
};

}  // namespace

// Serves three callers: edit_table, the shared rectangle helpers through kTableKind, and
// undo_table, which uses it to record the state that redo returns to.
int32_t captureundo_table(Object *object, UndoCapture *capture) {
  if (!object) return 0;
  Table &t = tableOf(object);
  return captureRecord(
      capture, undo_table,
      TableGeometry{object, t.box, object->coordbox, object->displaybox, object->centerx, object->centery});
}

int32_t undo_table(void *data, int32_t mode, UndoCapture *redo) {
  return takeBackGeometry<TableGeometry>(data, mode, redo, captureundo_table, [](const TableGeometry &record) {
    Object *object = record.object;
    tableOf(object).box = record.box;
    object->coordbox = record.coordbox;
    object->displaybox = record.displaybox;
    object->centerx = record.centerx;
    object->centery = record.centery;
    // Called once the box is back in place, just as nudge_TABLE and rotate_TABLE call it after
    // they have changed the box.
    TABLE_MoveTable(object);
    VLM_DamageObject(object);
  });
}

namespace {

// ------------------------------------------------------------ outlines

bool addRectPath(TVD_Output *output, const CBBox &r) {
  // Three lines and a close: the fourth side comes from TVD_Closepath. The chain stops at the
  // first call that fails, so a false answer can leave a partly built subpath behind, which the
  // caller still has to end.
  return TVD_Moveto(output, r.left, r.top) && TVD_Lineto(output, r.right, r.top) &&
         TVD_Lineto(output, r.right, r.bottom) && TVD_Lineto(output, r.left, r.bottom) && TVD_Closepath(output);
}

// The table's box as one closed subpath.
int32_t fillpath_table(Object *object, TVD_Output *output) {
  if (!object || !output || !TVD_BeginSubPath(output)) return 0;
  const bool built = addRectPath(output, tableOf(object).box);
  // The subpath is ended even when building it failed, so that the begin above has its matching
  // end. The answer is 0 if either the building or the ending failed.
  const int32_t ended = TVD_EndSubPath(output);
  return built ? ended : 0;
}

// The bounds depend on the map in the tags and on the stroke weight, since a stroked outline
// reaches outside the box. Without a map nothing is computed and the answer is 0.
int32_t bound_TABLE(Object *object, const TagItem *tags) {
  const TM2D *map = mapOf(tags);
  if (!map) return 0;
  return boundRect(*object, rectOf(tableOf(object)), map, VLM_GetStrokeWeight(object, 0));
}

// The undo capture and the bounds function that nudgeRect, rotateRect and scaleRect need for a
// table. The three events below differ in the helper they call and in what they do to the cells
// afterwards.
constexpr RectKind kTableKind{captureundo_table, bound_TABLE};

int32_t inrange_TABLE(Object *object, const TagItem *tags) { return rectInRange(object, tags, fillpath_table, false); }

// The table when the probe meets it, and every cell whose rectangle lies in
// the probe as a part of it.
int32_t getselection_TABLE(Object *object, const TagItem *tags) {
  auto *list = reinterpret_cast<List *>(tagData(tags, OBJTAG_Data));
  TVD_Output *output = outputOf(tags);
  const auto *probe = reinterpret_cast<const CBBox *>(tagData(tags, OBJTAG_Box));
  if (!list || !output || !probe) return 0;
  // A miss is not a failure: the answer is 1 with nothing added to the list. The 0 above is kept
  // for a missing list, output or probe.
  if (!inrange_TABLE(object, tags)) return 1;
  VLM_AddObjectToOBList(list, object);
  Table &t = tableOf(object);
  for (TableCell *cell = firstCell(t); cell; cell = nextCell(cell)) {
    if (!tbl::inGrid(&t, cell)) continue;
    // The rectangle is asked for before it is read below, as the stored one may be older than the
    // last change to the table.
    TABLE_CellRect(object, cell);
    // The turn is set up and taken down once for each cell. The path has to be built and tested
    // while it is in force, so endTurned comes after VLM_IsPathInPath, whatever the test says.
    if (!beginTurned(output, *object)) continue;
    TVD_Newpath(output);
    const bool built = TVD_BeginSubPath(output) && addRectPath(output, cell->rect) && TVD_EndSubPath(output);
    const bool inside =
        built && VLM_IsPathInPath(output, probe, reinterpret_cast<MHandle>(tagData(tags, OBJTAG_Lasso))) != 0;
    endTurned(output, true);
    if (!inside) continue;
    OBPart part{};
    part.kind = OBPART_CELL;
    // The part names the cell by its first position. The lookups for selected cells further down
    // search by that position, so a part must not name a place in the middle of a joined cell.
    part.cell[0] = cell->column;
    part.cell[1] = cell->row;
    VLM_AddPartToOBList(list, object, &part);
  }
  return 1;
}

int32_t nudge_TABLE(Object *object, const TagItem *tags) {
  if (!nudgeRect(object, rectOf(tableOf(object)), tags, kTableKind, true)) return 0;
  // Reached only when nudgeRect has succeeded, so a refused nudge leaves the cells where they
  // were.
  return TABLE_MoveTable(object);
}

int32_t rotate_TABLE(Object *object, const TagItem *tags) {
  if (!rotateRect(object, rectOf(tableOf(object)), tags, kTableKind, false)) return 0;
  return TABLE_MoveTable(object);
}

// The rows and columns follow the box: the structure is kept for undo
// around the change.
int32_t scale_TABLE(Object *object, const TagItem *tags) {
  UndoCapture *capture = captureOf(tags);
  // Recorded before scaleRect touches the box, because resizing the table changes the row and
  // column sizes too. If the record cannot be made, nothing is scaled and the answer is 0.
  if (!captureundo_tablestructure(object, capture)) return 0;
  const int32_t answer = scaleRect(object, rectOf(tableOf(object)), tags, kTableKind);
  Table &t = tableOf(object);
  // The sizes are fitted to whatever box scaleRect left behind, so this runs even when it answered
  // 0. The answer of the event is still the one scaleRect gave.
  TABLE_ResizeTable(object, t.box.right - t.box.left, t.box.bottom - t.box.top);
  // Comes last: it closes the structure record opened above, with the new sizes already in place.
  // edit_table keeps to the same order.
  captureundo_tablestructuremark(object, capture);
  return answer;
}

// Declared ahead because the drawing code needs it and its body stands with the composer code
// below. The default for quick is given here and must not be repeated at the definition, since C++
// allows a default argument once.
bool drawCellText(Object *object, TableCell *cell, TVD_Output *output, bool quick = false);
uintptr_t textedit_TABLE(Object *object, const TagItem *tags);

// The part of the page an output shows; a cell is drawn when its rectangle
// meets it, edges included.
struct Visible {
  // In the order left, top, right, bottom. With the comparisons below including equality, a cell
  // that ends at 100 still counts as shown on an output that starts at 100, so a border lying
  // exactly on the edge is drawn.
  int32_t rect[4];
  bool shows(const CBBox &r) const {
    return r.left <= rect[2] && r.right >= rect[0] && r.top <= rect[3] && r.bottom >= rect[1];
  }
};

Visible visibleOf(TVD_Output *output) {
  // Starts as zeros and is filled through the pointer in the tag list, so the array must outlive
  // the query.
  Visible visible{{0, 0, 0, 0}};
  const TagItem ask[] = {{OUTATTR_PageRect, reinterpret_cast<uintptr_t>(visible.rect)}, {TAG_END, 0}};
  TVD_GetOutputAttrA(output, ask);
  return visible;
}

// Fills and texts of the visible cells, then their borders, so that no fill
// covers a neighbour's border.
bool drawCells(Object *object, TVD_Output *output, void *page) {
  Table &t = tableOf(object);
  const Visible visible = visibleOf(output);
  auto shows = [&](const CBBox &r) { return visible.shows(r); };
  bool done = true;
  for (TableCell *cell = firstCell(t); cell; cell = nextCell(cell)) {
    // Done before the visibility test and before the overflow flag is read, since formatting can
    // change both the text and that flag. Cells outside the view are brought up to date as well.
    // The first argument is null when the region tag carried a null value.
    if (cell->flags & (CELL_RELAYOUT | CELL_CHANGED)) TABLE_FormatCell(page ? object : nullptr, object, cell);
    if (!tbl::inGrid(&t, cell) || !shows(cell->rect)) continue;
    if (VLM_SetFSDFillOutput(output, object, cell->fill)) {
      TVD_Newpath(output);
      // The && makes a fill wait on the success of everything before it, while the text below is
      // called first and combined afterwards. After a failure the later fills are therefore
      // skipped, but the texts are still drawn.
      done = done && addRectPath(output, cell->rect) && TVD_Fill(output);
    }
    done = drawCellText(object, cell, output) && done;
    // The flag is the one TABLE_ComposeCell sets when the composer reports text left over. The
    // marker is drawn after the text so that it stays readable on top of it.
    if (cell->flags & CELL_OVERFLOW)
      TVD_DrawIcon(output, kOverflowIcon, TVD_ICON_OWNCOLORS, kOverflowMarker, kOverflowMarker, cell->rect.right,
                   cell->rect.bottom);
  }
  for (TableCell *cell = firstCell(t); cell; cell = nextCell(cell)) {
    if (!tbl::inGrid(&t, cell) || !shows(cell->rect)) continue;
    const CBBox &r = cell->rect;
    struct Edge {
      FSD fsd;
      COORD x1, y1, x2, y2;
    };
    // A cell draws its own four edges, so a line between two neighbours is drawn twice, as the
    // right edge of one and the left edge of the other. Where the two paints differ, the cell
    // later in the list ends up on top.
    const Edge edges[] = {{cell->left, r.left, r.top, r.left, r.bottom},
                          {cell->top, r.left, r.top, r.right, r.top},
                          {cell->right, r.right, r.top, r.right, r.bottom},
                          {cell->bottom, r.left, r.bottom, r.right, r.bottom}};
    // An edge for which no stroke can be set on the output is passed over and does not count as a
    // failed drawing.
    for (const Edge &e : edges)
      if (VLM_SetFSDStrokeOutput(output, object, e.fsd)) {
        TVD_Newpath(output);
        done = done && TVD_Moveto(output, e.x1, e.y1) && TVD_Lineto(output, e.x2, e.y2) && TVD_Stroke(output);
      }
  }
  return done;
}

int32_t refresh_TABLE(Object *object, const TagItem *tags) {
  TVD_Output *output = outputOf(tags);
  void *page = reinterpret_cast<void *>(tagData(tags, OBJTAG_Region));
  // The region tag has to be present, but its value may be null: presence is tested here and the
  // value is passed on to drawCells, which uses it to choose how changed cells are formatted.
  if (!output || !TV_FindTagItem(OBJTAG_Region, tags) || !beginTurned(output, *object)) return 0;
  bool done = true;
  if (object->flags & OBFLAG_FILLED) done = fillOutline(output, object, fillpath_table);
  // The order puts the table's fill at the back and its outline over the cells. Both calls stand
  // to the left of the &&, so a failed fill does not keep the cells or the outline from being
  // drawn.
  done = drawCells(object, output, page) && done;
  if (object->flags & OBFLAG_STROKED) done = strokeOutline(output, object, fillpath_table) && done;
  // From a successful beginTurned on, every path must end here, or the output would keep the
  // table's turn.
  return endTurned(output, done);
}

// The quick redraw: the visible cells' texts alone, brought up to date
// first, without fills, borders or the table's own paint.
int32_t refreshq_TABLE(Object *object, const TagItem *tags) {
  TVD_Output *output = outputOf(tags);
  if (!output || !TV_FindTagItem(OBJTAG_Region, tags) || !beginTurned(output, *object)) return 0;
  Table &t = tableOf(object);
  const Visible visible = visibleOf(output);
  bool done = true;
  for (TableCell *cell = firstCell(t); cell; cell = nextCell(cell)) {
    // Formats with the table as first argument in every case, unlike drawCells, and again before
    // the visibility test, so hidden cells lose their pending changes too.
    if (cell->flags & (CELL_RELAYOUT | CELL_CHANGED)) TABLE_FormatCell(object, object, cell);
    if (tbl::inGrid(&t, cell) && visible.shows(cell->rect)) done = drawCellText(object, cell, output, true) && done;
  }
  return endTurned(output, done);
}

// A selected cell in reshape mode: its rectangle inverted on the window a
// screen output draws on (none on other outputs), the cell named by the
// part's first position. The window takes boxes of pixels: a turned
// cell inverts the box around its corners.
bool highlightCell(Object *object, TVD_Output *output, const OBPart *part) {
  auto *draw = reinterpret_cast<DrawHandle *>(TVD_GetOutputAttrTag(output, OUTATTR_Target));
  // An output without a window, or a part that is not a cell, is answered with true: there is
  // nothing to invert, and the caller must not take that for an error.
  if (!draw || !part || part->kind != OBPART_CELL) return true;
  TableCell *cell = TABLE_FindCell(object, part->cell[0], part->cell[1], 1);
  if (!cell) return true;
  TABLE_CellRect(object, cell);
  const CBBox &r = cell->rect;
  // The extremes start the wrong way round so that the first corner replaces them. If the corners
  // map to (10,0), (20,10), (0,10) and (10,20), the loop ends with the box 0, 0, 20, 20, which
  // encloses the turned cell.
  int32_t left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
  for (const auto &[x, y] : {std::pair{r.left, r.top}, {r.right, r.top}, {r.left, r.bottom}, {r.right, r.bottom}}) {
    int32_t pixel[2] = {};
    TVD_ApplyTM2D(output, pixel, x, y);
    left = std::min(left, pixel[0]);
    top = std::min(top, pixel[1]);
    right = std::max(right, pixel[0]);
    bottom = std::max(bottom, pixel[1]);
  }
  // The box call takes 16-bit pixels, and a plain cast would wrap: 40000 would turn into -25536
  // and flip the box. Clamped, it becomes 32767, which keeps the box on its own side of the
  // window.
  auto pixel = [](int32_t v) { return static_cast<int16_t>(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX)); };
  TV_SetForePen(draw, kInvert);
  TV_DrawFilledBoxXY(draw, pixel(left), pixel(top), pixel(right), pixel(bottom));
  return true;
}

int32_t drawhandles_TABLE(Object *object, const TagItem *tags) {
  TVD_Output *output = outputOf(tags);
  if (!output || !TV_FindTagItem(OBJTAG_Mode, tags) || !beginTurned(output, *object)) return 0;
  const auto mode = static_cast<uint16_t>(tagData(tags, OBJTAG_Mode));
  bool done = true;
  // Tests one bit of the mask. Mode 3 shifts 0x18E to 0x31, whose lowest bit is set, so handles
  // are drawn; mode 4 shifts it to 0x18, whose lowest bit is clear, so none are.
  if (mode <= kLastToolMode && ((kHandleModes >> mode) & 1))
    done = TVD_DrawCBBoxHandles(output, TVD_HANDLE_SQUARE, &tableOf(object).box) != 0;
  // Bit 2 is also in the mask, so reshape mode draws the table's handles first and then inverts
  // the selected cells. The entry in the data tag is needed for the second step alone; without it
  // the handles still appear.
  if (mode == kReshapeMode)
    if (auto *entry = tagValue<OBEntry *>(tags, OBJTAG_Data))
      for (OBPart *part = VLM_FirstPart(entry, OBPART_CELL); part; part = VLM_NextPart(part))
        done = highlightCell(object, output, part) && done;
  return endTurned(output, done);
}

// The highlight of one selected cell in reshape mode; other parts and
// modes draw nothing.
int32_t drawparthandles_TABLE(Object *object, const TagItem *tags) {
  const auto *part = tagValue<const OBPart *>(tags, OBJTAG_Data);
  // Nothing to draw answers 1. A 0 is left for the case below, where a highlight is wanted but
  // there is no output or the turn cannot be set.
  if (tagData(tags, OBJTAG_Mode) != kReshapeMode || !part || part->kind != OBPART_CELL) return 1;
  TVD_Output *output = outputOf(tags);
  if (!output || !beginTurned(output, *object)) return 0;
  return endTurned(output, highlightCell(object, output, part));
}

// ------------------------------------------------------------ selected cells

struct GridPlace {
  int32_t column, row;
};

// The first position of the cell that covers a place; the place itself when
// none does.
GridPlace firstOf(Object *object, GridPlace p) {
  Table &t = tableOf(object);
  // A place outside the grid comes back unchanged, without a search.
  if (p.column < 0 || p.row < 0 || p.column >= t.columns || p.row >= t.rows) return p;
  for (TableCell *cell = firstCell(t); cell; cell = nextCell(cell))
    if (tbl::inGrid(&t, cell) && cell->column <= p.column && p.column < cell->column + cell->columnspan &&
        cell->row <= p.row && p.row < cell->row + cell->rowspan)
      return {cell->column, cell->row};
  // Inside the grid, a place that no cell covers gives {-1, -1}, which moved() takes as a sign to
  // stay. A covered place gives the start of its cell: with a cell at column 1 that spans two
  // columns, the place {2, 0} answers {1, 0}.
  return {-1, -1};
}

GridPlace moved(Object *object, GridPlace from, uint16_t direction) {
  Table &t = tableOf(object);
  const int32_t columns = t.columns, rows = t.rows;
  TableCell *cell = TABLE_FindCell(object, from.column, from.row, 1);
  // The far edges of a joined cell are what a step right or down has to start from. Measured from
  // the first position, such a step would land inside the same cell again. When no cell starts at
  // the place, it counts as a single cell.
  const int32_t lastColumn = cell ? cell->column + cell->columnspan - 1 : from.column;
  const int32_t lastRow = cell ? cell->row + cell->rowspan - 1 : from.row;
  GridPlace to = from;
  switch (direction) {
    // One step back in reading order, wrapping at the ends. In a table of four by four, {0, 2}
    // goes to {3, 1}, and {0, 0} goes round to {3, 3}.
    case 1:
      if (from.column > 0)
        to = {from.column - 1, from.row};
      else if (from.row > 0)
        to = {columns - 1, from.row - 1};
      else
        to = {columns - 1, rows - 1};
      break;
    // One step forward in reading order, continuing on the cell's last row. In a table of four by
    // four, a cell at {2, 1} that spans two by two has last column 3 and last row 2, so the step
    // goes to {0, 3}. From the last row it wraps to {0, 0}.
    case 2:
      to = lastColumn + 1 < columns ? GridPlace{lastColumn + 1, lastRow}
                                    : GridPlace{0, lastRow + 1 < rows ? lastRow + 1 : 0};
      break;
    // The four plain directions do not wrap: at the edge of the table the place stays as it was.
    case 3: to = {from.column, std::max(from.row - 1, 0)}; break;
    case 4: to = {from.column, lastRow + 1 < rows ? lastRow + 1 : from.row}; break;
    case 5: to = {std::max(from.column - 1, 0), from.row}; break;
    case 6: to = {lastColumn + 1 < columns ? lastColumn + 1 : from.column, from.row}; break;
    default: return from;
  }
  // The target may lie inside a joined cell, so it is turned into that cell's first position.
  // Parts stay valid for the lookups that way, and an uncovered target leaves the selection where
  // it was.
  const GridPlace first = firstOf(object, to);
  return first.column < 0 ? from : first;
}

int32_t selectpart_TABLE(Object *object, const TagItem *tags) {
  auto *entry = reinterpret_cast<OBEntry *>(tagData(tags, OBJTAG_Data));
  if (!entry) return 0;
  const auto direction = static_cast<uint16_t>(tagData(tags, OBJTAG_Mode));
  for (OBPart *part = VLM_FirstPart(entry, OBPART_CELL); part; part = VLM_NextPart(part)) {
    // The parts of the entry are rewritten in place, so the selection keeps its number of parts
    // and moves as a group.
    const GridPlace to = moved(object, {part->cell[0], part->cell[1]}, direction);
    part->cell[0] = static_cast<uint16_t>(to.column);
    part->cell[1] = static_cast<uint16_t>(to.row);
  }
  return 1;
}

// ------------------------------------------------------------ callbacks

int32_t textcallback_TABLE(Object *object, const TagItem *tags) {
  auto callback = reinterpret_cast<TextProcessFunc>(tagData(tags, OBJTAG_Callback));
  if (!callback) return 0;
  const auto *data = reinterpret_cast<const TagItem *>(tagData(tags, OBJTAG_Data));
  for (TableCell *cell = firstCell(tableOf(object)); cell; cell = nextCell(cell)) {
    // The edit record lives on the stack for one call, so a callback must not keep its address. It
    // must not free the cell either, because the loop reads the next node from it afterwards.
    TextEdit edit{TEXTKIND_CELL, VLM_ParentLE(object), cell->text, object, cell};
    if (!callback(&edit, data)) return 0;
  }
  return 1;
}

using FSDVisitor = int32_t (*)(Object *object, FSD fsd, int16_t filled, int16_t stroked, const TagItem *tags);

int32_t fsdcallback_TABLE(Object *object, const TagItem *tags) {
  auto callback = reinterpret_cast<FSDVisitor>(tagData(tags, OBJTAG_Callback));
  if (!callback) return 0;
  int32_t answer = 1;
  for (TableCell *cell = firstCell(tableOf(object)); cell; cell = nextCell(cell)) {
    // The two numbers tell the visitor the use of the paint: 1, 0 for a fill and 0, 1 for a
    // border. Empty slots are skipped, and an answer of 0 stops the walk at once.
    if (cell->fill && !(answer = callback(object, cell->fill, 1, 0, tags))) return 0;
    for (FSD border : {cell->left, cell->top, cell->right, cell->bottom})
      if (border && !(answer = callback(object, border, 0, 1, tags))) return 0;
  }
  // The last visitor's answer, or 1 for a table whose cells have no paints at all.
  return answer;
}

// ------------------------------------------------------------ loading

// A table with no rows or columns keeps its sizes: nothing is shared out.
void shareOut(Table &t) {
  // Whole-number division drops the remainder: a height of 1000 over three rows gives 333 each,
  // 999 in sum. The test for a count of zero keeps the division from being reached with nothing to
  // divide by.
  if (RowColumnSize *rows = tbl::rowSizes(&t); rows && t.rows)
    for (uint32_t i = 0; i < t.rows; ++i) rows[i] = {0, t.height / t.rows};
  if (RowColumnSize *columns = tbl::columnSizes(&t); columns && t.columns)
    for (uint32_t i = 0; i < t.columns; ++i) columns[i] = {0, t.width / t.columns};
}

int32_t loaded_TABLE(Object *object, const TagItem *tags) {
  Table &t = tableOf(object);
  // Runs before the flags are cleared, so a recalculation still sees which cells were changed or
  // loaded. CELL_RELAYOUT is left alone in the loop below; cells marked with it are still
  // formatted at their next drawing.
  TABLE_Recalculate(object);
  for (TableCell *cell = firstCell(t); cell; cell = nextCell(cell))
    cell->flags = static_cast<uint16_t>(cell->flags & ~(CELL_CHANGED | CELL_LOADED));
  // A box without width or height takes its extent from the stored width and height, with left and
  // top kept. The rows and columns are then shared out evenly, replacing the sizes they had.
  if (t.box.left == t.box.right || t.box.top == t.box.bottom) {
    t.box.right = t.box.left + t.width;
    t.box.bottom = t.box.top + t.height;
    object->coordbox = t.box;
    shareOut(t);
  }
  // Bounds are computed again only if they were marked stale. The mark goes first, and the answer
  // then depends on bound_TABLE, which needs a map in the tags.
  if (!(object->flags & OBFLAG_STALEBOUNDS)) return 1;
  object->flags &= ~OBFLAG_STALEBOUNDS;
  return bound_TABLE(object, tags) ? 1 : 0;
}

// ------------------------------------------------------------ handles

int32_t pointgrab_TABLE(Object *object, const TagItem *tags) {
  auto *box = reinterpret_cast<CBBox *>(tagData(tags, OBJTAG_Box));
  const TM2D *map = mapOf(tags);
  if (!box || !map) return 0;
  TM2D *turned = turnedMap(map, *object);
  if (!turned) return 0;
  const CBBox &b = tableOf(object).box;
  // The sum of two edges can exceed 32 bits, so it is formed in 64 bits and narrowed after
  // halving.
  const COORD mx = static_cast<COORD>((int64_t{b.left} + b.right) / 2);
  const COORD my = static_cast<COORD>((int64_t{b.top} + b.bottom) / 2);
  struct Handle {
    COORD x, y, ax, ay;
    int32_t edges;
  };
  // Each entry holds the handle's place, the point opposite it that stays fixed, and the edges it
  // moves as bits: 1 top, 2 right, 4 bottom, 8 left. The top-left corner is therefore 9 and the
  // bottom-right 6. For the side handles the opposite point lies on the facing side.
  const Handle handles[] = {{b.left, b.top, b.right, b.bottom, 9}, {b.right, b.top, b.left, b.bottom, 3},
                            {b.right, b.bottom, b.left, b.top, 6}, {b.left, b.bottom, b.right, b.top, 12},
                            {mx, b.top, mx, b.bottom, 1},          {b.right, my, b.left, my, 2},
                            {mx, b.bottom, mx, b.top, 4},          {b.left, my, b.right, my, 8}};
  int32_t answer = 0;
  // The first hit wins and the corners come before the sides, so on a very small table a corner is
  // grabbed. The box is both input and output: it arrives as the probe and leaves as the fixed
  // point followed by the grabbed point. A miss leaves it untouched.
  for (const Handle &h : handles)
    if (VLM_HandleInRange(turned, box, h.x, h.y)) {
      *box = CBBox{h.ax, h.ay, h.x, h.y};
      answer = h.edges;
      break;
    }
  TV_FreeTM2D(turned);
  return answer;
}

}  // namespace

// Kind-specific events are answered here and the rest go to commonKindEvent. Apart from the null
// test, the handlers take for granted that the object is a table.
uintptr_t objectevent_table(Object *object, uint32_t event, const TagItem *tags) {
  if (!object) return 0;
  switch (event) {
    case OBJEVENT_TEXTCALLBACK: return textcallback_TABLE(object, tags);
    case OBJEVENT_LOAD:
    case OBJEVENT_SAVE: return 1;
    case OBJEVENT_DELETE: return TABLE_FreeTable(object, captureOf(tags));
    case OBJEVENT_DUPLICATE: {
      auto *copy = reinterpret_cast<Object *>(duplicateKind(object, tags, sizeof(Table)));
      if (!copy) return 0;
      UndoCapture *capture = captureOf(tags);
      // If cloning the cells fails, the half-made copy is taken out again with the same capture
      // that recorded its making, and is deleted only when the removal succeeded. The caller then
      // sees 0 and no copy.
      if (TABLE_CloneTable(copy, object, capture)) return reinterpret_cast<uintptr_t>(copy);
      if (VLM_RemoveObject(copy, capture)) VLM_ObjectEvent(copy, OBJEVENT_DELETE, OBJTAG_Capture, capture, TAG_END);
      return 0;
    }
    case OBJEVENT_SETOUTPUTTM2D: return turnOutput(object, tags);
    case OBJEVENT_BOUND: return bound_TABLE(object, tags);
    case OBJEVENT_COORDBBOX: return addRectCorners(object, rectOf(tableOf(object)), tags);
    case OBJEVENT_INRANGE: return inrange_TABLE(object, tags);
    case OBJEVENT_GETSELECTION: return getselection_TABLE(object, tags);
    case OBJEVENT_ROTATE: return rotate_TABLE(object, tags);
    case OBJEVENT_NUDGE: return nudge_TABLE(object, tags);
    case OBJEVENT_SCALE: return scale_TABLE(object, tags);
    case OBJEVENT_REFRESH: return refresh_TABLE(object, tags);
    case OBJEVENT_OUTLINE: return outlineFeedback(object, tags, fillpath_table);
    case OBJEVENT_DRAWHANDLES: return drawhandles_TABLE(object, tags);
    case OBJEVENT_DRAWPARTHANDLES: return drawparthandles_TABLE(object, tags);
    // The three path events share one answer, because the outline for filling and the outline for
    // stroking are the same closed rectangle.
    case OBJEVENT_TOPATH:
    case OBJEVENT_FILLPATH:
    case OBJEVENT_STROKEPATH: return outlineOnOutput(object, tags, fillpath_table);
    case OBJEVENT_SELECTPART: return selectpart_TABLE(object, tags);
    case OBJEVENT_LOADED: return loaded_TABLE(object, tags);
    case OBJEVENT_POINTGRAB: return pointgrab_TABLE(object, tags);
    case OBJEVENT_FSDCALLBACK: return fsdcallback_TABLE(object, tags);
    case OBJEVENT_TEXTEDIT: return textedit_TABLE(object, tags);
    case OBJEVENT_INFO: return info_TABLE(object, tags);
    case OBJEVENT_EDITPALETTE: return editpalette_TABLE(object, tags);
    case OBJEVENT_RESIZE: return resize_TABLE(object, tags);
    case OBJEVENT_RESHAPE: return reshape_TABLE(object, tags);
    case OBJEVENT_WINMSG: return winmsg_TABLE(object, tags);
    case OBJEVENT_RESHAPEMOVE: return 0;
    case OBJEVENT_REFRESHQ: return refreshq_TABLE(object, tags);
    default: return commonKindEvent(object, event, tags);
  }
}

// ================================================================ cell contents kept for undo

namespace {

// What SetCell and ClearCell change in a cell, kept with copies of its
// texts so that undo gives it back.
struct CellContent {
  // Once the record has been stored it owns the three text copies, and undo_cellcontent frees them
  // whether the step is taken back or just dropped. Paints, spans and sizes are not covered by it.
  TableCell *cell;
  int32_t valuekind, formatkind;
  double value;
  MHandle valuetext, formattext, text;
};

int32_t undo_cellcontent(void *data, int32_t mode, UndoCapture *redo);

bool captureCellContent(TableCell *cell, UndoCapture *capture) {
  // Without a capture there is nothing to keep, and that counts as success.
  if (!capture) return true;
  CellContent content{cell, cell->valuekind, cell->formatkind, cell->value, nullptr, nullptr, nullptr};
  // The handles start as null and the chain stops at the first failure, so the clean-up below
  // frees the copies made so far and meets null for the others. The cell itself is not touched.
  if (!copy_texthandle(&content.valuetext, cell->valuetext) ||
      !copy_texthandle(&content.formattext, cell->formattext) || !copy_texthandle(&content.text, cell->text) ||
      !captureRecord(capture, undo_cellcontent, content)) {
    TV_MHFree(content.valuetext);
    TV_MHFree(content.formattext);
    TV_MHFree(content.text);
    return false;
  }
  return true;
}

int32_t undo_cellcontent(void *data, int32_t mode, UndoCapture *redo) {
  auto *content = static_cast<CellContent *>(data);
  if (mode == UNDO_TAKEBACK) {
    TableCell *cell = content->cell;
    // The present content is copied for redo before anything is swapped. If that fails, the answer
    // is 0 with the cell and this record still as they were.
    if (redo && !captureCellContent(cell, redo)) return 0;
    // Swapping gives the kept texts back to the cell and moves the replaced ones into the record,
    // so the frees below release exactly what is no longer in use. In the other modes nothing is
    // swapped and they release the kept copies.
    std::swap(cell->valuetext, content->valuetext);
    std::swap(cell->formattext, content->formattext);
    std::swap(cell->text, content->text);
    cell->valuekind = content->valuekind;
    cell->formatkind = content->formatkind;
    cell->value = content->value;
    cell->flags |= CELL_RELAYOUT;
    // The cell now has another text handle, and selections on it still refer to the old one, which
    // is freed a few lines further down. They have to be redirected before that happens.
    tbl::followCellText(static_cast<Object *>(cell->node.parent), cell);
    VLM_DamageObject(static_cast<Object *>(cell->node.parent));
  }
  TV_MHFree(content->valuetext);
  TV_MHFree(content->formattext);
  TV_MHFree(content->text);
  // Cleared so that a second call on the same record finds nothing left to free.
  content->valuetext = content->formattext = content->text = nullptr;
  return 1;
}

// ================================================================ command helpers

// The target tables of a cell command with their entries; objects of other
// kinds among the targets are passed over.
template <typename Each>
bool eachTable(List *targets, Each each) {
  OBEntry *entry = nullptr;
  // A false from the callback ends the walk and is passed on. set_cell uses that as an error,
  // while get_cell uses it to say that it has found what it wanted.
  for (Object *object = VLM_FirstObject(targets, &entry); object; object = VLM_NextObject(&entry))
    if (isTable(object) && !each(object, entry)) return false;
  return true;
}

// The selected cells of a table's entry, each named by its first position;
// parts that name no cell are passed over.
template <typename Each>
bool eachSelectedCell(Object *object, OBEntry *entry, Each each) {
  // Parts are read while the callback runs, so a command that adds parts or changes spans collects
  // its cells first, as join_cell and break_cell do.
  for (OBPart *part = VLM_FirstPart(entry, OBPART_CELL); part; part = VLM_NextPart(part))
    if (TableCell *cell = TABLE_FindCell(object, part->cell[0], part->cell[1], 1); cell && !each(cell)) return false;
  return true;
}

TableCell *firstSelected(Object *object, OBEntry *entry) {
  for (OBPart *part = VLM_FirstPart(entry, OBPART_CELL); part; part = VLM_NextPart(part))
    if (TableCell *cell = TABLE_FindCell(object, part->cell[0], part->cell[1], 1)) return cell;
  return nullptr;
}

// A cell command's step over its target tables, as every object command's.
template <typename Body>
int32_t cellStep(int32_t count, char **words, int16_t lockmode, ProgramStringId name, Body body) {
  Document *document = nullptr;
  List *targets = VLM_CloneModifiableSelection(&document, count, words, lockmode, 0, 1, 0);
  if (!targets) return 0;
  // The cloned target list is handed on to runStep here and is not freed in this function, unlike
  // in get_cell, which runs no step. The boolean from the body decides whether the step succeeded.
  return runStep(document, targets, name, [&](Step &step) { return body(step.targets(), step.capture()); });
}

// A command word as command-string items; false when it does not convert.
bool itemsOf(const char *word, ItemBytes &items) { return word && addNativeText(items, word); }

// A count word: a whole number from 1 to 65,535, nothing else.
bool readCount(int32_t count, char **words, const char *keyword, int32_t &value) {
  const char *word = keywordValue(count, words, keyword);
  // A missing keyword leaves the caller's default in place and counts as valid.
  if (!word) return true;
  const char *end = word + std::strlen(word);
  const auto [stop, error] = std::from_chars(word, end, value);
  // The parse has to reach the end of the word, so 12x is refused, as is +5, since from_chars
  // takes no plus sign. 70000 parses but lies above the limit.
  return error == std::errc() && stop == end && value >= 1 && value <= TABLE_MAXCOUNT;
}

// Native text into a name or text field, cut at a whole character to its
// room; and back.
template <typename Field>
void setText(Field &field, const char *native) {
  VStr *text = NativeToVStr(native ? native : "");
  // If the conversion fails, the field keeps its old text. A null word is treated as an empty one,
  // which empties the field.
  if (!text) return;
  VStrCopy(reinterpret_cast<VStr *>(&field), text, sizeof field.text);
  VStrFree(text);
}

template <typename Field>
std::string nativeText(const Field &field) {
  char native[4 * VSTR_TEXTSIZE + 1];
  // The stored length is cut to the size of the field, so that a length from elsewhere cannot make
  // the conversion read past it. A conversion that fails gives an empty string.
  const auto length = static_cast<int32_t>(std::min<uint32_t>(field.length, sizeof field.text));
  if (!TV_UnicodeToNativeBuffer(vlmApp, native, sizeof native, field.text, length, 0)) return {};
  return native;
}

}  // namespace

// ================================================================ commands

// DrawTable left top right bottom [ROWS n] [COLUMNS n] and the drawing
// keywords. Counts that are no whole number from 1 to 65,535 make nothing.
int32_t draw_table(int32_t count, char **words) {
  int32_t rows = 4, columns = 4;
  // Checked before beginDraw, so a bad count creates no object and opens no undo step.
  if (!readCount(count, words, "ROWS", rows) || !readCount(count, words, "COLUMNS", columns)) return invalidParameter();
  UndoCapture *capture = nullptr;
  Object *object = beginDraw(count, words, KIND_TABLE, sizeof(Table), STR_UNDO_DRAWTABLE, capture);
  if (!object) return 0;
  const COORD x1 = VLM_AtoObjectHC(object, words[1], nullptr, nullptr);
  const COORD y1 = VLM_AtoObjectVC(object, words[2], nullptr, nullptr);
  const COORD x2 = VLM_AtoObjectHC(object, words[3], nullptr, nullptr);
  const COORD y2 = VLM_AtoObjectVC(object, words[4], nullptr, nullptr);
  Table &t = tableOf(object);
  // The corners may be typed in any order. Sorting them keeps left no greater than right and top
  // no greater than bottom, so the width and height passed on below are not negative.
  t.box = CBBox{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
  object->coordbox = object->displaybox = t.box;
  // Halved in 64 bits: edges at 2,000,000,000 and 2,100,000,000 add up to more than a signed
  // 32-bit number holds, while their middle, 2,050,000,000, fits again.
  object->centerx = static_cast<COORD>((int64_t{t.box.left} + t.box.right) >> 1);
  object->centery = static_cast<COORD>((int64_t{t.box.top} + t.box.bottom) >> 1);
  if (!TABLE_CreateTable(object, t.box.right - t.box.left, t.box.bottom - t.box.top, columns, rows, 1, capture))
    return group::failStep(VLM_ParentDOC(object), capture);
  return endDraw(object, capture);
}

// SetCell [VALUE text] [FORMAT text] [COLUMNWIDTH w] [ROWHEIGHT h] on every
// selected cell of the target tables.
int32_t set_cell(int32_t count, char **words) {
  ItemBytes value, format;
  const char *valueWord = keywordValue(count, words, "VALUE");
  const char *formatWord = keywordValue(count, words, "FORMAT");
  // Both texts are converted before the step begins, so a word that cannot be converted leaves the
  // tables unchanged.
  if ((valueWord && !itemsOf(valueWord, value)) || (formatWord && !itemsOf(formatWord, format)))
    return invalidParameter();
  const char *width = keywordValue(count, words, "COLUMNWIDTH");
  const char *height = keywordValue(count, words, "ROWHEIGHT");
  return cellStep(count, words, LOCKMODE_CHANGE, STR_UNDO_SETCELL, [&](List *targets, UndoCapture *capture) {
    return eachTable(targets, [&](Object *object, OBEntry *entry) {
      const bool done = eachSelectedCell(object, entry, [&](TableCell *cell) {
        // Kept once for value and format together, before either is set. A command that sets a
        // width or height alone needs no content record, as those calls receive the capture
        // themselves.
        if ((valueWord || formatWord) && !captureCellContent(cell, capture)) return false;
        if (valueWord) TABLE_SetCellValue(object, cell, value.data(), static_cast<uint32_t>(value.size()), capture);
        if (formatWord) TABLE_SetCellFormat(object, cell, format.data(), static_cast<uint32_t>(format.size()), capture);
        // Lengths, not places: no page or pasteboard origin applies.
        if (width) TABLE_SetColumnWidth(object, cell->column, 0, VLM_AtoHC(width, nullptr, nullptr), capture);
        if (height) TABLE_SetRowHeight(object, cell->row, 0, VLM_AtoVC(height, nullptr, nullptr), capture);
        return true;
      });
      // Runs even if a cell failed, because the cells before it may already have changed. The
      // failure is still returned afterwards.
      TABLE_RefreshDamagedCells(object);
      VLM_ObjectChanged(object);
      return done;
    });
  });
}

// GetCell [VALUE var] [FORMAT var]: the first selected cell of the first
// target table that has one.
int32_t get_cell(int32_t count, char **words) {
  Document *document = nullptr;
  List *targets = VLM_CloneModifiableSelection(&document, count, words, LOCKMODE_NONE, 0, 1, 0);
  if (!targets) return 0;
  TableCell *found = nullptr;
  eachTable(targets, [&](Object *object, OBEntry *entry) {
    found = firstSelected(object, entry);
    // False stops the walk once a cell is found. Tables among the targets without a selected cell
    // are passed over.
    return found == nullptr;
  });
  // The list was only a means of finding the cell. The cell belongs to its table, so its texts can
  // still be read after the list is gone.
  VLM_FreeOBList(targets);
  // With no selected cell the command succeeds and sets no variable.
  if (!found) return 1;
  auto answer = [&](const char *keyword, MHandle text) {
    const char *name = keywordValue(count, words, keyword);
    if (!name) return true;
    const TextBytes bytes = textBytes(text);
    std::string native;
    const uint8_t *cursor = bytes.items;
    int32_t left = bytes.length;
    TextItem item{};
    // Items without a character, and characters from 0x100 up, are left out of the answer; the
    // rest go in as single bytes.
    while (nextTextItem(cursor, left, item))
      if (item.character && item.character < 0x100) native += static_cast<char>(item.character);
    return TV_SetMacroVarStr(vlmApp, name, native.c_str()) != 0;
  };
  return answer("VALUE", found->valuetext) && answer("FORMAT", found->formattext) ? 1 : 0;
}

// ClearCell on every selected cell of the target tables.
int32_t clear_cell(int32_t count, char **words) {
  const int32_t answer =
      cellStep(count, words, LOCKMODE_NONE, STR_UNDO_CLEARCELL, [&](List *targets, UndoCapture *capture) {
        return eachTable(targets, [&](Object *object, OBEntry *entry) {
          bool any = false;
          const bool done = eachSelectedCell(object, entry, [&](TableCell *cell) {
            // TABLE_ClearCell is given no capture, so this record is what undo has to work with
            // and must come first.
            if (!captureCellContent(cell, capture)) return false;
            // The call stands on the left of the || on purpose of evaluation: the other way round,
            // the first cleared cell would make the later ones be skipped.
            any = TABLE_ClearCell(object, cell) || any;
            return true;
          });
          if (any) {
            TABLE_RefreshDamagedCells(object);
            VLM_ObjectChanged(object);
          }
          return done;
        });
      });
  // Set whether or not the step succeeded, and outside the step.
  RefreshFlags |= REFRESH_EDITPALETTE;
  return answer;
}

namespace {

// One row or column operation on each target table, at its first selected
// cell.
int32_t lineCommand(int32_t count, char **words, ProgramStringId name,
                    int32_t (*operate)(Object *object, TableCell *cell, bool after, UndoCapture *capture)) {
  const bool after = hasKeyword(count, words, "AFTER");
  return cellStep(count, words, LOCKMODE_CHANGE, name, [&](List *targets, UndoCapture *capture) {
    return eachTable(targets, [&](Object *object, OBEntry *entry) {
      // One operation per table, however many of its cells are selected, so selecting three cells
      // in a row still inserts a single line. The operation's own answer is not used: the walk
      // goes on to the next table either way.
      if (TableCell *cell = firstSelected(object, entry)) operate(object, cell, after, capture);
      VLM_ObjectChanged(object);
      return true;
    });
  });
}

}  // namespace

int32_t insert_cellrow(int32_t count, char **words) {
  return lineCommand(count, words, STR_UNDO_INSERTCELLROW, [](Object *o, TableCell *c, bool after, UndoCapture *u) {
    // After means below the whole cell: for a cell at row 1 that spans two rows, the new row
    // follows row 2. Using the first row there would put the new one inside the joined cell.
    return after ? TABLE_InsertRowAfter(o, c->row + c->rowspan - 1, u) : TABLE_InsertRowBefore(o, c->row, u);
  });
}

int32_t insert_cellcolumn(int32_t count, char **words) {
  return lineCommand(count, words, STR_UNDO_INSERTCELLCOLUMN, [](Object *o, TableCell *c, bool after, UndoCapture *u) {
    // The same rule for columns: the insertion point is the last column the cell covers, or its
    // first one when AFTER is missing.
    return after ? TABLE_InsertColumnAfter(o, c->column + c->columnspan - 1, u)
                 : TABLE_InsertColumnBefore(o, c->column, u);
  });
}

int32_t delete_cellrow(int32_t count, char **words) {
  return lineCommand(count, words, STR_UNDO_DELETECELLROW,
                     [](Object *o, TableCell *c, bool, UndoCapture *u) { return TABLE_DeleteRow(o, c->row, u); });
}

int32_t delete_cellcolumn(int32_t count, char **words) {
  return lineCommand(count, words, STR_UNDO_DELETECELLCOLUMN,
                     [](Object *o, TableCell *c, bool, UndoCapture *u) { return TABLE_DeleteColumn(o, c->column, u); });
}

// JoinCell: the block that every selected cell of a table spans, joined
// into the cell that starts at its top-left position.
int32_t join_cell(int32_t count, char **words) {
  return cellStep(count, words, LOCKMODE_CHANGE, STR_UNDO_JOINCELL, [&](List *targets, UndoCapture *capture) {
    return eachTable(targets, [&](Object *object, OBEntry *entry) {
      // Right and bottom are exclusive. With single cells at column 1, row 0 and column 2, row 1
      // selected, the block comes out as 1, 0, 3, 2, so the cell at {1, 0} is set to two columns
      // by two rows.
      int32_t left = INT32_MAX, top = INT32_MAX, right = 0, bottom = 0;
      eachSelectedCell(object, entry, [&](TableCell *cell) {
        left = std::min<int32_t>(left, cell->column);
        top = std::min<int32_t>(top, cell->row);
        right = std::max<int32_t>(right, cell->column + cell->columnspan);
        bottom = std::max<int32_t>(bottom, cell->row + cell->rowspan);
        return true;
      });
      // The untouched start value means that no part named a cell. Returning true lets the
      // remaining tables be handled.
      if (left == INT32_MAX) return true;
      // The corner of the block need not be the start of a cell, since it combines the smallest
      // column and the smallest row of different cells. If no cell starts there, the table is left
      // as it is.
      if (TableCell *first = TABLE_FindCell(object, left, top, 1)) {
        TABLE_SetCellSize(object, first, static_cast<uint16_t>(right - left), static_cast<uint16_t>(bottom - top),
                          capture);
        VLM_ObjectChanged(object);
      }
      return true;
    });
  });
}

// BreakCell: every selected joined cell back into single cells, all of them
// selected.
int32_t break_cell(int32_t count, char **words) {
  return cellStep(count, words, LOCKMODE_CHANGE, STR_UNDO_JOINCELL, [&](List *targets, UndoCapture *capture) {
    return eachTable(targets, [&](Object *object, OBEntry *entry) {
      // Collected first, so that the cells are resized after the walk over the selected parts has
      // ended.
      std::vector<TableCell *> joined;
      eachSelectedCell(object, entry, [&](TableCell *cell) {
        if (cell->columnspan > 1 || cell->rowspan > 1) joined.push_back(cell);
        return true;
      });
      for (TableCell *cell : joined) {
        // Reads the old span, so it must come before TABLE_SetCellSize reduces it to one by one. A
        // cell at {1, 1} that spans two by two adds {2, 1}, {1, 2} and {2, 2}; {1, 1} is selected
        // already. The 32-bit counters keep the sums from wrapping at 65,536.
        for (uint32_t row = cell->row; row < uint32_t{cell->row} + cell->rowspan; ++row)
          for (uint32_t column = cell->column; column < uint32_t{cell->column} + cell->columnspan; ++column) {
            if (column == cell->column && row == cell->row) continue;
            OBPart part{};
            part.kind = OBPART_CELL;
            part.cell[0] = static_cast<uint16_t>(column);
            part.cell[1] = static_cast<uint16_t>(row);
            VLM_AddPartToSelection(object, &part);
          }
        TABLE_SetCellSize(object, cell, 1, 1, capture);
      }
      if (!joined.empty()) VLM_ObjectChanged(object);
      return true;
    });
  });
}

// SetTable [NAME text] [DESC text] [AUTHOR text] [COPYRIGHT text]: no undo.
int32_t set_table(int32_t count, char **words) {
  Object *object = VLM_GetObject(count, words);
  if (!object) return 0;
  if (!isTable(object)) return SetError(vlmApp, ERR_NOTABLE, 0, ERRSTR_NOTABLE);
  Table &t = tableOf(object);
  // A keyword that is not given leaves its text alone, and one with an empty word empties it.
  if (const char *text = keywordValue(count, words, "NAME")) setText(t.name, text);
  if (const char *text = keywordValue(count, words, "DESC")) setText(t.description, text);
  if (const char *text = keywordValue(count, words, "AUTHOR")) setText(t.author, text);
  if (const char *text = keywordValue(count, words, "COPYRIGHT")) setText(t.copyright, text);
  VLM_ObjectChanged(object);
  return 1;
}

// GetTable [POSITION var] [ROWS var] [COLUMNS var] [NAME var] [DESC var]
// [AUTHOR var] [COPYRIGHT var]; GetObject on a table answers the same.
int32_t Cget_table(int32_t count, char **words) {
  Object *object = VLM_GetObject(count, words);
  if (!object) return 0;
  if (!isTable(object)) return SetError(vlmApp, ERR_NOTABLE, 0, ERRSTR_NOTABLE);
  Table &t = tableOf(object);
  // A position that cannot be stored ends the command with 0 before the other variables are
  // written. The later variables are set without looking at their answers, and the command's
  // result is the object's number.
  if (const char *name = keywordValue(count, words, "POSITION"))
    if (!setArray(name, [&](MacroArray *array) {
          return VLM_AddMacroArrayObjectHCOORD(array, "LEFT", object, t.box.left) &&
                 VLM_AddMacroArrayObjectVCOORD(array, "TOP", object, t.box.top) &&
                 VLM_AddMacroArrayObjectHCOORD(array, "RIGHT", object, t.box.right) &&
                 VLM_AddMacroArrayObjectVCOORD(array, "BOTTOM", object, t.box.bottom);
        }))
      return 0;
  if (const char *name = keywordValue(count, words, "ROWS")) TV_SetMacroVarInt(vlmApp, name, t.rows);
  if (const char *name = keywordValue(count, words, "COLUMNS")) TV_SetMacroVarInt(vlmApp, name, t.columns);
  if (const char *name = keywordValue(count, words, "NAME"))
    TV_SetMacroVarStr(vlmApp, name, nativeText(t.name).c_str());
  if (const char *name = keywordValue(count, words, "DESC"))
    TV_SetMacroVarStr(vlmApp, name, nativeText(t.description).c_str());
  if (const char *name = keywordValue(count, words, "AUTHOR"))
    TV_SetMacroVarStr(vlmApp, name, nativeText(t.author).c_str());
  if (const char *name = keywordValue(count, words, "COPYRIGHT"))
    TV_SetMacroVarStr(vlmApp, name, nativeText(t.copyright).c_str());
  return TV_SetCmdResultInt(vlmApp, static_cast<int32_t>(object->id));
}

// ================================================================ host functions

namespace {

template <typename T>
T take(uintptr_t where) {
  // Copying bytes makes no demand on the alignment of the host's address, which a direct read
  // through a typed pointer would. put below does the same for writing.
  T value{};
  std::memcpy(&value, reinterpret_cast<const void *>(where), sizeof value);
  return value;
}

template <typename T>
void put(uintptr_t where, const T &value) {
  std::memcpy(reinterpret_cast<void *>(where), &value, sizeof value);
}

template <typename Field>
void copyGiven(Field &field, uintptr_t data) {
  // A null pointer leaves the field as it was. The cast treats the field as a VStr, so its length
  // and text must be laid out the same way.
  if (data) VStrCopy(reinterpret_cast<VStr *>(&field), reinterpret_cast<const VStr *>(data), sizeof field.text);
}

template <typename Field>
void answerCopy(HostCopySlot slot, Field &field, uintptr_t data) {
  // The host receives a pointer and not the text itself. The four text fields use four different
  // slots, so asking for several in one tag list does not mix them up.
  put<VStr *>(data, VLM_HostCopy(slot, reinterpret_cast<const VStr *>(&field)));
}

// A new count of rows or columns taken from a file: the sizes share the
// total out, and cells the grid no longer holds go.
void setLineCount(Object *object, uintptr_t data, bool rows) {
  Table &t = tableOf(object);
  const auto wanted = static_cast<uint16_t>(data);
  uint16_t &count = rows ? t.rows : t.columns;
  MHandle &sizes = rows ? t.rowsizes : t.columnsizes;
  // The count is cut to 16 bits, so 65,536 arrives as 0 and is ignored like a plain zero. An
  // unchanged count also keeps the present sizes.
  if (!wanted || wanted == count) return;
  const size_t size = wanted * sizeof(RowColumnSize);
  // The array is made or resized before the count is changed. If memory runs out, the old count
  // still matches the old array.
  if (!sizes ? !(sizes = TV_MHAlloc(vlmApp, size, 0)) : !TV_MHRealloc(sizes, size)) return;
  count = wanted;
  auto *entries = static_cast<RowColumnSize *>(sizes->data);
  const COORD total = rows ? t.height : t.width;
  for (uint32_t i = 0; i < wanted; ++i) entries[i] = {0, total / wanted};
  // The next cell is read before the current one may be freed. A cell goes when its span reaches
  // past the new count: with three rows wanted, a cell at row 2 that spans two rows ends at 4 and
  // is removed. No undo is kept.
  for (TableCell *cell = firstCell(t), *next = nullptr; cell; cell = next) {
    next = nextCell(cell);
    if ((rows ? cell->row + cell->rowspan : cell->column + cell->columnspan) > wanted) TABLE_FreeCell(cell, nullptr);
  }
}

// Sizes from a file: one i32 for each present row or column.
void setSizes(Table &t, uintptr_t data, bool rows) {
  RowColumnSize *entries = rows ? tbl::rowSizes(&t) : tbl::columnSizes(&t);
  const uint16_t count = rows ? t.rows : t.columns;
  if (!data || !entries) return;
  // The number of entries read is the table's own count, so the host's array has to match the
  // count set before. Tags are applied in list order, and a later count or box tag shares the
  // sizes out evenly again, so sizes belong after both.
  for (uint32_t i = 0; i < count; ++i) entries[i] = {0, take<int32_t>(data + i * sizeof(int32_t))};
}

void getSizes(Table &t, uintptr_t data, bool rows) {
  const RowColumnSize *entries = rows ? tbl::rowSizes(&t) : tbl::columnSizes(&t);
  const uint16_t count = rows ? t.rows : t.columns;
  if (!data || !entries) return;
  // The host must provide room for as many 32-bit numbers as the table has rows or columns, which
  // it can ask for first.
  for (uint32_t i = 0; i < count; ++i) put<int32_t>(data + i * sizeof(int32_t), entries[i].size);
}

void setTableTag(Object *object, uint32_t tag, uintptr_t data) {
  Table &t = tableOf(object);
  switch (tag) {
    case 0x80000029u: copyGiven(t.name, data); break;
    case 0x8000002Au: copyGiven(t.description, data); break;
    case 0x8000002Bu: copyGiven(t.author, data); break;
    case 0x8000002Cu: copyGiven(t.copyright, data); break;
    case 0x8000004Au: {
      if (!data) break;
      t.box = take<CBBox>(data);
      object->coordbox = t.box;
      t.width = t.box.right - t.box.left;
      t.height = t.box.bottom - t.box.top;
      // The centre follows the new box unless the object has a fixed one. Both sums are formed in
      // 64 bits for the same reason as in draw_table.
      if (!(object->flags & OBFLAG_FIXEDCENTER)) {
        object->centerx = static_cast<COORD>((int64_t{t.box.left} + t.box.right) >> 1);
        object->centery = static_cast<COORD>((int64_t{t.box.top} + t.box.bottom) >> 1);
      }
      // A new box replaces the individual row and column sizes with even ones.
      shareOut(t);
      break;
    }
    case 0x800000C9u: setLineCount(object, data, true); break;
    case 0x800000DEu: setLineCount(object, data, false); break;
    // Mind the pairing: this tag carries column sizes and the next one row sizes, while the two
    // count tags above come as rows, then columns.
    case 0x800000CAu: setSizes(t, data, false); break;
    case 0x800000CBu: setSizes(t, data, true); break;
    default: break;
  }
}

void getTableTag(Object *object, uint32_t tag, uintptr_t data) {
  Table &t = tableOf(object);
  // Without an address to write to, the tag is ignored.
  if (!data) return;
  switch (tag) {
    case 0x80000029u: answerCopy(HOSTCOPY_NAME, t.name, data); break;
    case 0x8000002Au: answerCopy(HOSTCOPY_DESCRIPTION, t.description, data); break;
    case 0x8000002Bu: answerCopy(HOSTCOPY_AUTHOR, t.author, data); break;
    case 0x8000002Cu: answerCopy(HOSTCOPY_COPYRIGHT, t.copyright, data); break;
    case 0x8000004Au: put(data, t.box); break;
    case 0x800000BCu: put<int32_t>(data, 0); break;
    case 0x800000C9u: put<int32_t>(data, t.rows); break;
    case 0x800000DEu: put<int32_t>(data, t.columns); break;
    case 0x800000CAu: getSizes(t, data, false); break;
    case 0x800000CBu: getSizes(t, data, true); break;
    default: break;
  }
}

// The bytes a file hands over in a handle: a length word, then the bytes,
// the length cut to what the handle holds.
struct Handed {
  // Points into the host's handle and owns nothing, so it is good for as long as that handle is
  // neither resized nor freed.
  const uint8_t *bytes;
  uint32_t length;
};

Handed handed(uintptr_t data) {
  auto handle = reinterpret_cast<MHandle>(data);
  if (!handle || !handle->data || handle->size < sizeof(int32_t)) return {nullptr, 0};
  const auto stored = take<int32_t>(reinterpret_cast<uintptr_t>(handle->data));
  const size_t room = handle->size - sizeof(int32_t);
  // A stored length of 100 in a handle of 24 bytes is cut to the 20 that follow the length word,
  // and a negative one becomes 0, so callers can read the given length without another test.
  const uint32_t length = stored < 0 ? 0 : static_cast<uint32_t>(std::min<size_t>(stored, room));
  return {static_cast<const uint8_t *>(handle->data) + sizeof(int32_t), length};
}

// The bytes into the caller's handle as {length, bytes}.
void hand(uintptr_t data, const uint8_t *bytes, uint32_t length) {
  auto handle = reinterpret_cast<MHandle>(data);
  // The handle is resized to exactly the length word plus the bytes. If that fails, the caller's
  // handle is not written to.
  if (!handle || !TV_MHRealloc(handle, length + sizeof(int32_t))) return;
  const auto stored = static_cast<int32_t>(length);
  std::memcpy(handle->data, &stored, sizeof stored);
  // Skipped for length 0, where the source pointer may be null.
  if (length) std::memcpy(static_cast<uint8_t *>(handle->data) + sizeof(int32_t), bytes, length);
}

void handText(uintptr_t data, MHandle text) {
  const TextBytes bytes = textBytes(text);
  hand(data, bytes.items, static_cast<uint32_t>(bytes.length));
}

// Shared by the setter and the getter, so the five paint tags are matched in one place. Null means
// that the tag is about something else and the caller goes on to its own switch.
FSD *paintSlot(TableCell *cell, uint32_t tag) {
  switch (tag) {
    case 0x800000D4u: return &cell->fill;
    case 0x800000D5u: return &cell->left;
    case 0x800000D6u: return &cell->top;
    case 0x800000D7u: return &cell->right;
    case 0x800000D8u: return &cell->bottom;
    default: return nullptr;
  }
}

// A value text from a file; its number is read only when the value kind
// already says it is one.
void setHandedText(MHandle &text, uintptr_t data) {
  // No handle means no text: the old one is freed and the slot emptied. Otherwise the bytes are
  // copied into a new handle, and the host keeps its own.
  if (!data) {
    TV_MHFree(text);
    text = nullptr;
    return;
  }
  const Handed given = handed(data);
  MHandle copy = TV_MHAlloc(vlmApp, given.length + sizeof(int32_t), 0);
  // The old text is freed only after the new copy exists, so running out of memory leaves the cell
  // with the text it had.
  if (!copy) return;
  const auto stored = static_cast<int32_t>(given.length);
  std::memcpy(copy->data, &stored, sizeof stored);
  if (given.length) std::memcpy(static_cast<uint8_t *>(copy->data) + sizeof(int32_t), given.bytes, given.length);
  TV_MHFree(text);
  text = copy;
}

void setCellTag(TableCell *cell, uint32_t tag, uintptr_t data) {
  if (FSD *slot = paintSlot(cell, tag)) {
    FSD fsd = nullptr;
    if (data) {
      const Handed given = handed(data);
      // The new paint is created before the old one is deleted, and a stream that gives none
      // leaves the old one standing. A zero in the tag clears the slot instead.
      if (!(fsd = VLM_CreateFSD(given.bytes, given.length))) return;
    }
    VLM_DeleteFSData(*slot);
    *slot = fsd;
    return;
  }
  switch (tag) {
    case 0x800000CCu: cell->column = static_cast<uint16_t>(data); break;
    case 0x800000CDu: cell->row = static_cast<uint16_t>(data); break;
    case 0x800000CEu: cell->columnspan = static_cast<uint16_t>(data); break;
    case 0x800000CFu: cell->rowspan = static_cast<uint16_t>(data); break;
    case 0x800000D0u: cell->formatkind = static_cast<int32_t>(data); break;
    case 0x800000D1u: setHandedText(cell->formattext, data); break;
    case 0x800000D2u: cell->valuekind = static_cast<int32_t>(data); break;
    case 0x800000D3u: {
      setHandedText(cell->valuetext, data);
      // The kind has to be set by an earlier tag in the list. If the text comes first, the cell is
      // not yet known as a number and its value becomes 0.
      if (cell->valuekind != VALUE_NUMBER) {
        cell->value = 0;
        break;
      }
      // The number is read as a typed value's would be.
      const TextBytes bytes = textBytes(cell->valuetext);
      std::string native;
      const uint8_t *cursor = bytes.items;
      int32_t left = bytes.length;
      TextItem item{};
      while (native.size() < GD_TEXTBUFFER - 1 && nextTextItem(cursor, left, item))
        if (item.character && item.character < 0x100) native += static_cast<char>(item.character);
      double value = 0;
      const char *begin = native.c_str();
      // from_chars accepts a minus sign but no plus, so one leading plus is stepped over and +2.5
      // reads as 2.5.
      if (*begin == '+') ++begin;
      // Reading stops at the first character that does not fit, without that being an error: 12 kg
      // gives 12, and in fixed format 1e3 gives 1. Text with no number at the front, or one out of
      // range, gives 0.
      if (std::from_chars(begin, native.c_str() + native.size(), value, std::chars_format::fixed).ec != std::errc())
        value = 0;
      cell->value = value;
      break;
    }
    default: break;
  }
}

void getCellTag(TableCell *cell, uint32_t tag, uintptr_t data) {
  if (!data) return;
  if (FSD *slot = paintSlot(cell, tag)) {
    uint32_t length = 0;
    const uint8_t *stream = fsdStream(*slot, &length);
    // An empty slot is handed over as a stream of whatever length fsdStream reports; hand copies
    // nothing when that is 0.
    hand(data, stream, length);
    return;
  }
  switch (tag) {
    case 0x800000CCu: put<int32_t>(data, cell->column); break;
    case 0x800000CDu: put<int32_t>(data, cell->row); break;
    case 0x800000CEu: put<int32_t>(data, cell->columnspan); break;
    case 0x800000CFu: put<int32_t>(data, cell->rowspan); break;
    case 0x800000D0u: put<int32_t>(data, cell->formatkind); break;
    case 0x800000D1u: handText(data, cell->formattext); break;
    case 0x800000D2u: put<int32_t>(data, cell->valuekind); break;
    case 0x800000D3u: handText(data, cell->valuetext); break;
    case 0x80000048u:
    case 0x8000004Au:
      // Both tags answer with the same rectangle, brought up to date first because it may not have
      // been computed since the last change.
      TABLE_CellRect(static_cast<Object *>(cell->node.parent), cell);
      put(data, cell->rect);
      break;
    default: break;
  }
}

TableCell *cellOf(void *node) {
  auto *cell = static_cast<TableCell *>(node);
  // Tests the node's type before its parent's kind, so that the cell functions can be given other
  // nodes and answer 0. Once it passes, the parent can be used as a table.
  return cell && cell->node.nodetype == NODETYPE_CELL && isTable(static_cast<Object *>(cell->node.parent)) ? cell
                                                                                                           : nullptr;
}

}  // namespace

Object *Mnew_table(void *parent, COORD left, COORD top, COORD right, COORD bottom, const TagItem *tags) {
  Object *object = VLM_NewObject(parent, sizeof(Table), 1, nullptr);
  if (!object) return nullptr;
  object->kind = KIND_TABLE;
  // Set before the tags are applied, so a tag list can still change it.
  object->flags |= OBFLAG_STROKED;
  Table &t = tableOf(object);
  t.box = object->coordbox = CBBox{left, top, right, bottom};
  object->centerx = static_cast<COORD>((int64_t{left} + right) >> 1);
  object->centery = static_cast<COORD>((int64_t{top} + bottom) >> 1);
  // The table starts with one row and one column, and the count tags enlarge it later. It must
  // exist before Mset_tableattr runs, since box, count and size tags work on its arrays. No undo
  // is recorded.
  if (!TABLE_CreateTable(object, right - left, bottom - top, 1, 1, 0, nullptr)) return keptIf(object, false);
  return keptIf(object, Mset_tableattr(object, tags) != 0);
}

void *Mnew_cell(Object *object, int32_t column, int32_t row, int32_t columnspan, int32_t rowspan, const TagItem *tags) {
  if (!isTable(object)) return nullptr;
  TableCell *cell = TABLE_CreateCell(object, static_cast<uint16_t>(column), static_cast<uint16_t>(row),
                                     static_cast<uint16_t>(columnspan), static_cast<uint16_t>(rowspan), nullptr);
  if (!cell) return nullptr;
  // A loaded cell does not count as changed. loaded_TABLE removes the loaded mark at the end, and
  // Mset_cellattr below asks for a new layout even when it is given no tags.
  cell->flags = static_cast<uint16_t>((cell->flags & ~CELL_CHANGED) | CELL_LOADED);
  Mset_cellattr(cell, tags);
  return cell;
}

void *TABLE_FirstCell(void *node) {
  auto *object = static_cast<Object *>(node);
  // The node type is tested before the kind, since the kind field exists in objects and not in
  // other nodes.
  if (!node || static_cast<TreeNode *>(node)->nodetype != NODETYPE_OBJECT || !isTable(object)) return nullptr;
  List *cells = tableOf(object).cells;
  return cells ? TV_FirstNode(cells) : nullptr;
}

int32_t Mset_tableattr(Object *object, const TagItem *tags) {
  // An absent tag list is a success with nothing done, decided before the object is looked at.
  if (!tags) return 1;
  if (!isTable(object)) return 0;
  const TagItem *cursor = tags;
  while (const TagItem *item = TV_NextTagItem(&cursor)) setTableTag(object, item->ti_Tag, item->ti_Data);
  // The same list goes on to the common attributes, so table and object tags may be mixed in one
  // call. The table's tags are applied first, in list order.
  return Mset_objectattr(object, tags);
}

int32_t Mget_tableattr(void *node, const TagItem *tags) {
  Object *object = objectOfNode(node);
  if (!isTable(object)) return 0;
  const TagItem *cursor = tags;
  while (const TagItem *item = TV_NextTagItem(&cursor)) getTableTag(object, item->ti_Tag, item->ti_Data);
  return Mget_objectattr(node, tags);
}

int32_t Mset_cellattr(void *node, const TagItem *tags) {
  TableCell *cell = cellOf(node);
  if (!cell) return 0;
  const TagItem *cursor = tags;
  while (const TagItem *item = TV_NextTagItem(&cursor)) setCellTag(cell, item->ti_Tag, item->ti_Data);
  // The shown text may depend on what the tags changed, so the cell is laid out again at its next
  // drawing or refresh.
  cell->flags |= CELL_RELAYOUT;
  return 1;
}

int32_t Mget_cellattr(void *node, const TagItem *tags) {
  TableCell *cell = cellOf(node);
  if (!cell) return 0;
  const TagItem *cursor = tags;
  while (const TagItem *item = TV_NextTagItem(&cursor)) getCellTag(cell, item->ti_Tag, item->ti_Data);
  return 1;
}

// Parts 1 to 4 are the top, bottom, left and right borders.
FSD *TABLE_CellFSD(Object *object, uint16_t column, uint16_t row, uint16_t part) {
  // The answer is the address of the slot in the cell and not a copy of the paint, so it is good
  // only while the cell exists. Part 0 is the fill.
  if (!isTable(object)) return nullptr;
  TableCell *cell = TABLE_FindCell(object, column, row, 1);
  if (!cell) return nullptr;
  switch (part) {
    case 0: return &cell->fill;
    case 1: return &cell->top;
    case 2: return &cell->bottom;
    case 3: return &cell->left;
    case 4: return &cell->right;
    default: return nullptr;
  }
}

// ================================================================ cells as text

namespace {

// ------------------------------------------------------------ raw edits

// A raw edit of a cell's text kept for undo: what it did, where, and the
// bytes it overwrote or removed (none for an insert).
enum class RawEdit : int32_t { Insert, Replace, Delete };
// The saved bytes follow this structure directly in the same allocation. The length is the number
// of bytes the edit touched, also for an insert, where none are saved.
struct RawRecord {
  Object *table;
  TableCell *cell;
  RawEdit kind;
  uint32_t offset, length;
};

int32_t undo_rawcell(void *data, int32_t mode, UndoCapture *redo);
void adjustSelections(Object *object, TableCell *cell, uint32_t offset, int64_t change);
uintptr_t addSelect(TextEdit *edit, const TagItem *tags);

bool addRawRecord(UndoCapture *capture, Object *table, TableCell *cell, RawEdit kind, uint32_t offset, uint32_t length,
                  const uint8_t *bytes) {
  // No capture counts as success, so edits without undo take the same path. Callers record before
  // they change the text, because the bytes are copied out of it here.
  if (!capture) return true;
  const uint32_t kept = kind == RawEdit::Insert ? 0 : length;
  auto *record = static_cast<RawRecord *>(VLM_AddToUndoCapture(capture, undo_rawcell, sizeof(RawRecord) + kept));
  if (!record) return false;
  *record = RawRecord{table, cell, kind, offset, length};
  if (kept) std::memcpy(record + 1, bytes, kept);
  return true;
}

// The text handle must exist, and the address is valid until the handle is resized, so it is
// fetched anew after room has been made.
uint8_t *itemsOf(TableCell *cell) { return static_cast<uint8_t *>(cell->text->data) + TEXTSTREAM_HEADER; }
uint32_t textLength(TableCell *cell) {
  return static_cast<uint32_t>(std::max<int32_t>(textBytes(cell->text).length, 0));
}

void setTextLength(TableCell *cell, uint32_t length) {
  const auto stored = static_cast<int32_t>(length);
  std::memcpy(cell->text->data, &stored, sizeof stored);
}

// The line table follows an edit: lines after the offset move by the
// change, and the line the offset falls in grows or shrinks; nothing moves
// below the offset.
void adjustLines(TableCell *cell, uint32_t offset, int64_t change) {
  if (!cell->lines || !cell->linecount) return;
  auto *lines = static_cast<LineEntry *>(cell->lines->data);
  // The count is limited by what the handle really holds, in case the two disagree.
  const int32_t count = std::min<int32_t>(cell->linecount, static_cast<int32_t>(cell->lines->size / sizeof(LineEntry)));
  auto moved = [&](uint32_t at) { return static_cast<uint32_t>(std::max<int64_t>(int64_t{at} + change, offset)); };
  for (int32_t i = 0; i < count; ++i) {
    LineEntry &line = lines[i];
    if (line.start > offset) {
      line.start = moved(line.start);
      line.end = moved(line.end);
    } else if (line.end >= offset) {
      line.end = moved(line.end);
    }
  }
}

// Room for `length` more bytes of text. It is made before an insertion is
// recorded, so that a text that cannot grow is left as it was with no
// record of a change that never happened.
bool makeRoom(TableCell *cell, uint32_t length) {
  const uint32_t old = textLength(cell);
  // The length is stored as a signed 32-bit number, so old and new together must not exceed its
  // maximum. The subtraction tests this without the sum overflowing.
  if (!cell->text || length > INT32_MAX - old) return false;
  const size_t needed = TEXTSTREAM_HEADER + size_t{old} + length;
  // Room left by an earlier deletion is used without asking for memory. The handle itself stays
  // the same when it grows, so others that refer to it remain valid, but its bytes may move.
  return cell->text->size >= needed || TV_MHRealloc(cell->text, needed);
}

bool insertBytes(TableCell *cell, uint32_t offset, const uint8_t *bytes, uint32_t length) {
  const uint32_t old = textLength(cell);
  if (offset > old || !makeRoom(cell, length)) return false;
  // The tail moves up first, with memmove because the areas overlap. The bytes to insert must not
  // come from this cell's own text, as growing it or moving the tail could displace them.
  std::memmove(itemsOf(cell) + offset + length, itemsOf(cell) + offset, old - offset);
  if (length) std::memcpy(itemsOf(cell) + offset, bytes, length);
  setTextLength(cell, old + length);
  // Lines and selections hold offsets into the text, so both have to follow in the same step as
  // the length.
  adjustLines(cell, offset, length);
  adjustSelections(static_cast<Object *>(cell->node.parent), cell, offset, length);
  cell->flags |= CELL_RELAYOUT;
  return true;
}

bool removeBytes(TableCell *cell, uint32_t offset, uint32_t length) {
  const uint32_t old = textLength(cell);
  // Written as a subtraction after the first test, so that offset plus length cannot wrap round
  // and pass.
  if (offset > old || length > old - offset) return false;
  std::memmove(itemsOf(cell) + offset, itemsOf(cell) + offset + length, old - offset - length);
  // The text keeps its room: taking the deletion back then asks for no
  // memory, so that the undo of a half-done edit cannot itself fail.
  setTextLength(cell, old - length);
  adjustLines(cell, offset, -int64_t{length});
  adjustSelections(static_cast<Object *>(cell->node.parent), cell, offset, -int64_t{length});
  cell->flags |= CELL_RELAYOUT;
  return true;
}

// Undone, an insert is removed, a replace writes its bytes back and a
// delete puts its bytes in again, each leaving its opposite for redo; a
// redo record that cannot be made leaves the text as it is.
int32_t undo_rawcell(void *data, int32_t mode, UndoCapture *redo) {
  // Nothing to free in other modes: the saved bytes are part of the record itself.
  if (mode != UNDO_TAKEBACK) return 1;
  const auto *record = static_cast<const RawRecord *>(data);
  TableCell *cell = record->cell;
  const auto *saved = reinterpret_cast<const uint8_t *>(record + 1);
  const uint32_t length = textLength(cell);
  if (record->offset > length) return 0;
  Document *document = VLM_ParentDOC(record->table);
  // Bytes that come back and bytes that are about to go are both reported, so a replace reports
  // two sets. This happens before the switch, while the outgoing bytes are still in the text.
  if (record->kind != RawEdit::Insert) figureMarksEdited(document, saved, record->length);
  if (record->kind != RawEdit::Delete && record->length <= length - record->offset)
    figureMarksEdited(document, itemsOf(cell) + record->offset, record->length);
  switch (record->kind) {
    case RawEdit::Insert: {
      if (record->length > length - record->offset) return 0;
      // The opposite of an insert is a delete, and its redo record needs the bytes that are now in
      // the text. It is made before they are removed.
      if (!addRawRecord(redo, record->table, cell, RawEdit::Delete, record->offset, record->length,
                        itemsOf(cell) + record->offset))
        return 0;
      removeBytes(cell, record->offset, record->length);
      break;
    }
    case RawEdit::Replace: {
      if (record->length > length - record->offset) return 0;
      // A replace is its own opposite: the present bytes go into the redo record, then the saved
      // ones are written over them. Length, lines and selections stay as they are.
      if (!addRawRecord(redo, record->table, cell, RawEdit::Replace, record->offset, record->length,
                        itemsOf(cell) + record->offset))
        return 0;
      std::memcpy(itemsOf(cell) + record->offset, saved, record->length);
      cell->flags |= CELL_RELAYOUT;
      break;
    }
    case RawEdit::Delete: {
      // Room first, then the redo record, then the insertion. In this order a lack of memory shows
      // up before any record exists, and the insertion finds its room ready.
      if (!makeRoom(cell, record->length) ||
          !addRawRecord(redo, record->table, cell, RawEdit::Insert, record->offset, record->length, nullptr))
        return 0;
      if (!insertBytes(cell, record->offset, saved, record->length)) return 0;
      break;
    }
  }
  VLM_DamageObject(record->table);
  return 1;
}

// A text-edit record of a cell, freed by the caller.
TextEdit *newTextEdit(Object *object, TableCell *cell) {
  auto *edit = static_cast<TextEdit *>(TV_MAlloc(vlmApp, sizeof(TextEdit)));
  if (!edit) return nullptr;
  *edit = TextEdit{TEXTKIND_CELL, VLM_ParentLE(object), cell->text, object, cell};
  return edit;
}

uintptr_t rawEdit(TextEdit *edit, uint32_t event, const TagItem *tags) {
  auto *object = static_cast<Object *>(edit->owner);
  auto *cell = static_cast<TableCell *>(edit->cell);
  const TagItem *offsetTag = TV_FindTagItem(TEETAG_Offset, tags), *dataTag = TV_FindTagItem(TEETAG_Data, tags),
                *lengthTag = TV_FindTagItem(TEETAG_Length, tags);
  // Deleting needs only an offset and a length; the other two events must bring data as well.
  if (!offsetTag || !lengthTag || (event != TEE_DELETETEXT && !dataTag)) return invalidParameter();
  const auto offset = static_cast<uint32_t>(offsetTag->ti_Data);
  const auto length = static_cast<uint32_t>(lengthTag->ti_Data);
  const auto *bytes = reinterpret_cast<const uint8_t *>(dataTag ? dataTag->ti_Data : 0);
  auto *capture = reinterpret_cast<UndoCapture *>(tagData(tags, TEETAG_Capture));
  const uint32_t old = textLength(cell);
  // Edits reach no byte outside the text.
  if (offset > old || (event != TEE_INSERTTEXT && length > old - offset) ||
      (length && !bytes && event != TEE_DELETETEXT))
    return invalidParameter();
  Document *document = VLM_ParentDOC(object);
  // A replace passes both tests and reports the bytes it overwrites and the bytes it brings. The
  // call must come before the edit, while the old bytes are still there.
  if (event != TEE_INSERTTEXT) figureMarksEdited(document, itemsOf(cell) + offset, length);
  if (event != TEE_DELETETEXT) figureMarksEdited(document, bytes, length);
  switch (event) {
    case TEE_INSERTTEXT:
      // makeRoom may move the text, which is harmless here because an insert saves no bytes from
      // it. The later call in insertBytes then finds enough room.
      if (!makeRoom(cell, length) || !addRawRecord(capture, object, cell, RawEdit::Insert, offset, length, nullptr))
        return 0;
      return insertBytes(cell, offset, bytes, length) ? 1 : 0;
    case TEE_REPLACETEXT:
      // The length does not change, so unlike the other two edits this one leaves the line table
      // and the selections alone and only asks for a new layout.
      if (!addRawRecord(capture, object, cell, RawEdit::Replace, offset, length, itemsOf(cell) + offset)) return 0;
      if (length) std::memcpy(itemsOf(cell) + offset, bytes, length);
      cell->flags |= CELL_RELAYOUT;
      return 1;
    default:
      if (!addRawRecord(capture, object, cell, RawEdit::Delete, offset, length, itemsOf(cell) + offset)) return 0;
      return removeBytes(cell, offset, length) ? 1 : 0;
  }
}

}  // namespace

// Raw edits of a cell's text with their undo, the selections added on it,
// and the questions text walks ask of it.
uintptr_t texteditevent_cell(void *target, uint32_t event, const TagItem *tags) {
  auto *edit = static_cast<TextEdit *>(target);
  if (!edit || edit->kind != TEXTKIND_CELL || !edit->cell || !edit->owner) return 0;
  auto *object = static_cast<Object *>(edit->owner);
  auto *cell = static_cast<TableCell *>(edit->cell);
  switch (event) {
    case TEE_DAMAGERANGE:
      cell->flags |= CELL_RELAYOUT;
      VLM_DamageObject(object);
      return 1;
    // Moves offsets without touching the text or its length. The insert and delete events do this
    // themselves, so it must not be sent in addition to them.
    case TEE_ADJUSTOFFSETS: {
      const TagItem *offset = TV_FindTagItem(TEETAG_Offset, tags), *change = TV_FindTagItem(TEETAG_Change, tags);
      if (!offset || !change) return invalidParameter();
      const auto at = static_cast<uint32_t>(offset->ti_Data);
      // The change may be negative. Going through intptr_t first keeps its sign when it is taken
      // out of the unsigned tag word.
      const auto by = static_cast<int32_t>(static_cast<intptr_t>(change->ti_Data));
      adjustLines(cell, at, by);
      adjustSelections(object, cell, at, by);
      return 1;
    }
    case TEE_INSERTTEXT:
    case TEE_REPLACETEXT:
    case TEE_DELETETEXT: return rawEdit(edit, event, tags);
    case TEE_REFORMAT: cell->flags |= CELL_RELAYOUT; return 1;
    case TEE_ADDTEXTSELECT: return addSelect(edit, tags);
    case TEE_GETPAGE: return reinterpret_cast<uintptr_t>(VLM_TrueParentPG(object));
    case TEE_NEXTTEXTEDIT: {
      auto *next = static_cast<TableCell *>(TV_NextNode(cell));
      // A new record for the following cell, to be freed by the caller, or 0 after the last one.
      // The record passed in is not changed or freed.
      return next ? reinterpret_cast<uintptr_t>(newTextEdit(object, next)) : 0;
    }
    case TEE_GETOWNER: return reinterpret_cast<uintptr_t>(cell);
    default: return 0;
  }
}

namespace {

// The cell a box of layout coordinates points at: the first whose
// rectangle holds the box's centre (mapped back into the table), else the
// last one the box overlaps; NULL for none.
TableCell *cellAtBox(Object *object, const CBBox &box) {
  TM2D *map = VLM_CreateObjectTM2D(object);
  if (!map) return nullptr;
  const int64_t halfWidth = (int64_t{box.right} - box.left) / 2, halfHeight = (int64_t{box.bottom} - box.top) / 2;
  COORD x = 0, y = 0;
  // Only the centre is mapped back. The box is then rebuilt around it with its old half width and
  // height, in the table's own unturned coordinates, where it can be compared with cell
  // rectangles.
  TV_InverseApplyTM2D(map, &x, &y, static_cast<COORD>(box.left + halfWidth), static_cast<COORD>(box.top + halfHeight));
  TV_FreeTM2D(map);
  const int64_t left = x - halfWidth, top = y - halfHeight, right = x + halfWidth, bottom = y + halfHeight;
  Table &t = tableOf(object);
  TableCell *candidate = nullptr;
  for (TableCell *cell = firstCell(t); cell; cell = nextCell(cell)) {
    if (!tbl::inGrid(&t, cell)) continue;
    TABLE_CellRect(object, cell);
    const CBBox &r = cell->rect;
    // Edges are included, so a centre exactly on the line between two cells belongs to the one
    // earlier in the list. Without such a hit the walk goes on, and each later overlapping cell
    // replaces the candidate.
    if (r.left <= x && x <= r.right && r.top <= y && y <= r.bottom) return cell;
    if (r.left <= right && r.top <= bottom && r.right >= left && r.bottom >= top) candidate = cell;
  }
  return candidate;
}

// The text-edit record of a table for a text command: of the cell under a
// box, or of the cell a part names (its span containing the part's place),
// else of the first cell.
// The tags of SelectText's CELLINDEX on the text-edit event.
constexpr uint32_t kTagCellColumn = 0x800001AAu;
constexpr uint32_t kTagCellRow = 0x800001ABu;

uintptr_t textedit_TABLE(Object *object, const TagItem *tags) {
  Table &t = tableOf(object);
  TableCell *first = firstCell(t);
  if (!first) return 0;
  TableCell *chosen = first;
  // A box takes precedence over the cell tags, and those over a part. Whichever is used, a lookup
  // that finds nothing falls back to the first cell, so 0 comes back only for a table without
  // cells or when no record can be allocated.
  if (const auto *box = reinterpret_cast<const CBBox *>(tagData(tags, OBJTAG_Box))) {
    if (TableCell *under = cellAtBox(object, *box)) chosen = under;
  } else if (tagItem(tags, kTagCellColumn) && tagItem(tags, kTagCellRow)) {
    // SelectText's CELLINDEX names the cell by column and row.
    const auto column = static_cast<int32_t>(tagData(tags, kTagCellColumn));
    const auto row = static_cast<int32_t>(tagData(tags, kTagCellRow));
    // Searches with 0 as the last argument, unlike the lookups for selected parts, so a place
    // inside a joined cell also finds that cell.
    if (TableCell *named = TABLE_FindCell(object, column, row, 0)) chosen = named;
  } else if (const auto *part = reinterpret_cast<const OBPart *>(tagData(tags, OBJTAG_TextPosition))) {
    for (TableCell *cell = first; cell; cell = nextCell(cell))
      if (tbl::inGrid(&t, cell) && cell->column <= part->cell[0] && part->cell[0] < cell->column + cell->columnspan &&
          cell->row <= part->cell[1] && part->cell[1] < cell->row + cell->rowspan) {
        chosen = cell;
        break;
      }
  }
  return reinterpret_cast<uintptr_t>(newTextEdit(object, chosen));
}

}  // namespace

// Cell text for filters: appended to a cell's text (a cell being loaded
// records nothing), or written at the start of a range of a cell's text
// through the text writer, the range's start moving past what went in.
int32_t write_celltextdata(void *node, const uint8_t *bytes, uint32_t length, UndoCapture *capture) {
  if (!node || (!bytes && length)) return 0;
  // Two kinds of node are accepted and told apart by their type. A range goes through the text
  // writer with the capture; a cell gets the bytes appended directly.
  if (static_cast<TreeNode *>(node)->nodetype == NODETYPE_TEXTRANGE) {
    auto *range = static_cast<TextRange *>(node);
    auto *object = static_cast<Object *>(range->owner);
    auto *cell = static_cast<TableCell *>(range->cell);
    if (range->kind != TEXTKIND_CELL || !object || !cell) return 0;
    TextEdit edit{TEXTKIND_CELL, VLM_ParentLE(object), cell->text, object, cell};
    uint32_t at = range->start;
    const int32_t done = writetextdata(VLM_ParentDOC(object), &edit, &at, bytes, length, capture);
    // Stored even when the writer failed, as it may have written part of the bytes. The range's
    // end is not changed here.
    range->start = at;
    return done == 1 ? 1 : 0;
  }
  auto *cell = static_cast<TableCell *>(node);
  if (cell->node.nodetype != NODETYPE_CELL) return 0;
  return insertBytes(cell, textLength(cell), bytes, length) ? 1 : 0;
}

int32_t Mwrite_celltextdata(void *node, const uint8_t *bytes, uint32_t length) {
  return write_celltextdata(node, bytes, length, nullptr);
}

int32_t Mread_celltextdata(void *node, MHandle out, uint32_t *length) {
  if (!node) return 0;
  if (static_cast<TreeNode *>(node)->nodetype == NODETYPE_TEXTRANGE) {
    auto *range = static_cast<TextRange *>(node);
    if (range->kind != TEXTKIND_CELL || !range->cell) return 0;
    auto *cell = static_cast<TableCell *>(range->cell);
    // The end is limited to the text and then the start to the end. On a text of 12 bytes, a range
    // from 5 to 20 reads 5 to 12, and one from 15 to 20 reads nothing at 12.
    const uint32_t end = std::min(range->end, textLength(cell)), start = std::min(range->start, end);
    return readgeneraltextdata(VLM_ParentDOC(range->owner), cell->text, start, end, out, length);
  }
  auto *cell = static_cast<TableCell *>(node);
  if (cell->node.nodetype != NODETYPE_CELL) return 0;
  return readgeneraltextdata(VLM_ParentDOC(cell->node.parent), cell->text, 0, textLength(cell), out, length);
}

namespace {

// The free area of a cell is its rectangle less fixed insets: 1/32 inch,
// and 1/16 inch at the right edge that tab stops and alignment measure to.
constexpr COORD kCellInset = 57150, kCellRightInset = 114300;
constexpr uint32_t kTagFormat = 0x80000002u, kTagGrid = 0x80000004u, kTagLeftIndent = 0x80000005u,
                   kTagRightIndent = 0x80000006u;

TableCell *cellOfView(const ContainerView *view) { return static_cast<TableCell *>(view->ownerdata[0]); }

// The view refers to the cell's text and lines and copies neither. ownerdata carries the cell
// itself, which is how textstructevent_cell finds its rectangle again. Code that lets the composer
// work on the view has to take the line handle and count back afterwards.
void cellView(ContainerView &view, Object *object, TableCell *cell) {
  view.kind = TEXTKIND_CELL;
  view.shiftlines = 1;
  view.page = VLM_TrueParentPG(object);
  view.element = VLM_ParentLE(object);
  view.owner = object;
  view.text = cell->text;
  view.start = 0;
  view.end = static_cast<uint32_t>(std::max<int32_t>(textBytes(cell->text).length, 0));
  view.lines = cell->lines;
  view.linecount = cell->linecount;
  view.ownerdata[0] = cell;
}

// Through intptr_t, so that a negative coordinate survives its trip in an unsigned tag word.
COORD coordWord(uintptr_t word) { return static_cast<COORD>(static_cast<intptr_t>(word)); }

// The free width of the line being placed in a cell; a full line moves to
// the next, and a line that would reach the bottom inset leaves none (the
// text overflows).
uintptr_t cellHole(const ContainerView *view, const TagItem *tags) {
  const TagItem *formatTag = TV_FindTagItem(kTagFormat, tags), *gridTag = TV_FindTagItem(kTagGrid, tags),
                *leftTag = TV_FindTagItem(kTagLeftIndent, tags), *rightTag = TV_FindTagItem(kTagRightIndent, tags);
  if (!formatTag || !gridTag || !leftTag || !rightTag) return static_cast<uintptr_t>(invalidParameter());
  TableCell *cell = cellOfView(view);
  auto *f = reinterpret_cast<FormatStruct *>(formatTag->ti_Data);
  if (!cell || !f) return 0;
  FormatContext &c = f->current;
  const COORD grid = coordWord(gridTag->ti_Data);
  const int64_t x = int64_t{coordWord(leftTag->ti_Data)} + cell->rect.left + kCellInset;
  const int64_t limit = int64_t{cell->rect.right} - coordWord(rightTag->ti_Data) - kCellInset;
  const int64_t top = int64_t{cell->rect.top} + kCellInset;
  // An unset position, or one left of the indent, is moved to the cell's first usable place. A
  // position further right is kept, because the line already has text up to there.
  if (c.linex == COORD_UNSET || c.linex < x) c.linex = static_cast<COORD>(x);
  if (c.linetop == COORD_UNSET || c.linetop < top) c.linetop = static_cast<COORD>(top);
  // The line is full: start the next one at the left and move down by the line's height.
  if (c.linex >= limit) {
    c.linex = static_cast<COORD>(x);
    ++f->row;
    int64_t y = int64_t{c.linetop} + c.lineheight;
    // The step down is rounded up to a whole number of grid steps. With the line at 100, a height
    // of 25 and a grid of 10, the next line would start at 125 and is moved to 130.
    if (grid > 0) y = c.linetop + ((y - c.linetop + grid - 1) / grid) * grid;
    // Returning 0 here leaves linetop where it was, while linex and the row have already moved on.
    // The test uses the height of the line just finished as an estimate for the next.
    if (y + c.lineheight >= int64_t{cell->rect.bottom} - kCellInset) return 0;
    c.linetop = static_cast<COORD>(std::clamp<int64_t>(y, INT32_MIN, INT32_MAX));
    c.lineheight = c.leading;
    f->paragraphtop = COORD_UNSET;
  }
  // In a cell narrower than its insets and indents the limit lies left of the position; the width
  // is then 0 and not a huge unsigned number.
  return static_cast<uintptr_t>(std::max<int64_t>(limit - c.linex, 0));
}

}  // namespace

// The composer's questions about a cell's free area; cells have no
// baseline path to build or release.
uintptr_t textstructevent_cell(void *target, uint32_t event, const TagItem *tags) {
  const auto *view = static_cast<const ContainerView *>(target);
  if (!view || !cellOfView(view)) return 0;
  const CBBox &r = cellOfView(view)->rect;
  switch (event) {
    case TSTR_BUILDBASELINEPATH:
    case TSTR_RELEASE: return 1;
    case TSTR_GETHHOLE: return cellHole(view, tags);
    // Converted by way of a signed word, so that an edge left of the origin is still negative when
    // the composer reads it back.
    case TSTR_GETHLEFTEDGE: return static_cast<uintptr_t>(static_cast<intptr_t>(r.left + kCellInset));
    case TSTR_GETHRIGHTEDGE: return static_cast<uintptr_t>(static_cast<intptr_t>(r.right - kCellRightInset));
    default: return 0;
  }
}

int32_t TABLE_ComposeCell(Object *, Object *object, TableCell *cell) {
  // The composer is given an existing handle to fill, so a cell without one gets an empty one
  // first.
  if (!cell->lines && !(cell->lines = TV_MHAlloc(vlmApp, 0, 0))) return 0;
  ContainerView view{};
  cellView(view, object, cell);
  FormatStruct *format = VLM_CreateFormatStruct(&view);
  if (!format) return 0;
  const int32_t composed = CalculateLTable(format);
  // Read before the format structure is freed on the next line.
  const bool overset = (format->result & LINERESULT_OVERSET) != 0;
  VLM_FreeFormatStruct(format);
  // Taken back even after a failure, since composing may have put another handle into the view.
  // The count becomes 0 in that case, so nothing is drawn from a half-made table, and
  // CELL_RELAYOUT stays set so that a later pass tries again.
  cell->lines = view.lines;
  cell->linecount = composed ? view.linecount : 0;
  if (!composed) return 0;
  cell->flags = static_cast<uint16_t>(cell->flags & ~CELL_RELAYOUT);
  if (overset)
    cell->flags |= CELL_OVERFLOW;
  else
    cell->flags = static_cast<uint16_t>(cell->flags & ~CELL_OVERFLOW);
  return 1;
}

namespace {

// A cell's composed text on an output the table's turn is set on, in full
// or quick quality.
bool drawCellText(Object *object, TableCell *cell, TVD_Output *output, bool quick) {
  // No lines is not an error: an empty cell, or one that could not be composed, simply draws no
  // text.
  if (!cell->linecount) return true;
  ContainerView view{};
  cellView(view, object, cell);
  PositionStruct *position = VLM_CreatePositionStruct(output, &view);
  if (!position) return false;
  const int32_t drawn = quick ? RefreshQLTable(position) : RefreshLTable(position);
  VLM_FreePositionStruct(position);
  return drawn != 0;
}

}  // namespace

// ================================================================ cell selections

namespace {

// A cell movement past the table's end lands on its last row or column.
constexpr int32_t kFarCell = 10000;

Object *tableOfSelect(const CellSelect *select) { return static_cast<Object *>(select->common.owner); }

template <class Visit>
void eachCellSelect(Object *object, TableCell *cell, Visit visit) {
  Document *document = VLM_ParentDOC(object);
  if (!document) return;
  for (void *node = TV_FirstNode(document->textselections); node;) {
    // The next node is fetched before the visit, because removetshilight_cell frees the selection
    // it is given.
    void *next = TV_NextNode(node);
    auto *select = static_cast<TextSelect *>(node);
    // The list holds selections of other kinds too, so the kind is tested before the node is
    // treated as a cell selection. That cast relies on the common part standing first in the
    // structure.
    if (select->kind == TEXTKIND_CELL && reinterpret_cast<CellSelect *>(select)->cell == cell)
      visit(reinterpret_cast<CellSelect *>(select));
    node = next;
  }
}

// Selections on a cell follow an edit as its line table does: an end past
// the offset moves by the change, never below the offset.
void adjustSelections(Object *object, TableCell *cell, uint32_t offset, int64_t change) {
  auto moved = [&](uint32_t at) { return static_cast<uint32_t>(std::max<int64_t>(int64_t{at} + change, offset)); };
  eachCellSelect(object, cell, [&](CellSelect *select) {
    // The start moves only when it lies past the offset, the end also when it lies on it.
    // Inserting 3 bytes at a caret at 10 therefore gives 10 to 13. Removing 4 bytes at 10 turns 12
    // to 20 into 10 to 16.
    if (select->common.start > offset) select->common.start = moved(select->common.start);
    if (select->common.end >= offset) select->common.end = moved(select->common.end);
  });
}

// A cell's line table, read while the object lives.
class CellLines {
 public:
  explicit CellLines(const TableCell *cell) {
    if (cell->lines && cell->linecount > 0) {
      // Points into the line handle, so a cell must not be composed again while one of these
      // objects is in use.
      entries_ = static_cast<const LineEntry *>(cell->lines->data);
      count_ = std::min(static_cast<int32_t>(cell->lines->size / sizeof(LineEntry)), cell->linecount);
    }
  }
  int32_t count() const { return count_; }
  // Any index outside the table gives null, which the loops below use as their end.
  const LineEntry *at(int32_t index) const { return index >= 0 && index < count_ ? &entries_[index] : nullptr; }

 private:
  const LineEntry *entries_ = nullptr;
  int32_t count_ = 0;
};

// The moving end swaps to the other side when the ends cross.
void sortSelect(CellSelect *select) {
  if (select->common.end >= select->common.start) return;
  // The flag tells which end moves. For a start at 9 and an end at 4, the ends become 4 and 9 and
  // the flag flips, so the next extension still moves the same end. Offset, line and x are swapped
  // together, or the ends would describe different places.
  select->common.flags ^= TEXTSELECT_BACKWARDS;
  std::swap(select->common.start, select->common.end);
  std::swap(select->startline, select->endline);
  std::swap(select->startx, select->endx);
}

struct CellEnd {
  uint32_t offset;
  int32_t line;
  COORD x;
};

// Offset, line and x of an end are read and written as one value, so that copying an end cannot
// leave its line or x behind.
CellEnd endOf(const CellSelect *select, bool start) {
  return start ? CellEnd{select->common.start, select->startline, select->startx}
               : CellEnd{select->common.end, select->endline, select->endx};
}

void setEnd(CellSelect *select, bool start, const CellEnd &end) {
  (start ? select->common.start : select->common.end) = end.offset;
  (start ? select->startline : select->endline) = end.line;
  (start ? select->startx : select->endx) = end.x;
}

CellSelect *sameCell(const CellSelect *select, void *other) {
  auto *o = static_cast<CellSelect *>(other);
  // Offsets and lines mean something only within one cell, so a selection on another cell counts
  // as none.
  return o && o->common.kind == TEXTKIND_CELL && o->cell == select->cell ? o : nullptr;
}

// The horizontal bounds of a line in the selection: the start's x on its
// first line, the end's x on its last, the line box elsewhere.
std::pair<COORD, COORD> boundsOf(const CellSelect *select, int32_t index, const LineEntry &entry) {
  // On a selection within a single line both conditions hold, and the bounds are its two x
  // positions.
  return {index == select->startline ? select->startx : entry.linebox.left,
          index == select->endline ? select->endx : entry.linebox.right};
}

bool onWindow(const DWindow *window, Object *object) {
  return window && window->output && VLM_TopParentPG(object) == window->toppage;
}

uintptr_t drawHighlight(CellSelect *select, const TagItem *tags) {
  auto *window = tagValue<DWindow *>(tags, TSETAG_Other);
  if (!window) return invalidParameter();
  // The loop below runs from the start's line to the end's, so the ends have to be in order.
  sortSelect(select);
  Object *object = tableOfSelect(select);
  // A table that is not on the window's page is a success with nothing drawn; a missing window tag
  // is an error.
  if (!object || !onWindow(window, object)) return 1;
  // The pen inverts, so drawing the same highlight a second time takes it off again. The lines and
  // x positions must therefore not change between the two drawings.
  TV_SetForePen(window->draw, kInvert);
  const CellLines lines(select->cell);
  drawInObjectTile(window, object, [&](TVD_Output *output) {
    if (select->common.start == select->common.end) {
      const LineEntry *entry = lines.at(select->startline);
      if (entry) highlightCaret(window, output, select->startx, entry->linebox.top, entry->linebox.bottom);
      return;
    }
    // Stops at the end of the line table even if the selection names a later line, as can happen
    // after the text was composed into fewer lines.
    for (int32_t i = std::max(select->startline, 0); i <= select->endline && lines.at(i); ++i) {
      const LineEntry &entry = *lines.at(i);
      const auto bounds = boundsOf(select, i, entry);
      highlightBox(window, output, bounds.first, entry.linebox.top, bounds.second, entry.linebox.bottom);
    }
  });
  return 1;
}

uintptr_t inSelection(CellSelect *select, const TagItem *tags) {
  void *page = tagValue<void *>(tags, TSETAG_TopPage);
  const auto *point = tagValue<const COORD *>(tags, TSETAG_Point);
  Object *object = tableOfSelect(select);
  if (!page || !point || !object || VLM_TopParentPG(object) != page) return 0;
  const COORD x = point[0], y = point[1];
  const CBBox &r = select->cell->rect;
  // Quick refusal of points outside the cell, before its lines are looked at. As in the loop
  // below, the edges count as inside.
  if (x < r.left || x > r.right || y < r.top || y > r.bottom) return 0;
  const CellLines lines(select->cell);
  for (int32_t i = std::max(select->startline, 0); i <= select->endline && lines.at(i); ++i) {
    const LineEntry &entry = *lines.at(i);
    const auto bounds = boundsOf(select, i, entry);
    if (y >= entry.linebox.top && y <= entry.linebox.bottom && x >= bounds.first && x <= bounds.second) return 1;
  }
  return 0;
}

// Places one end of the selection at a point (mode 0: page coordinates, 1:
// the table's own) on the measuring output.
void setPointCell(CellSelect *select, COORD x, COORD y, uint16_t mode, bool start) {
  Object *object = tableOfSelect(select);
  TVD_Output *output = gd->measuringoutput;
  // The tile opened here is closed at the end whether or not a position structure could be made.
  // If anything fails, the end of the selection stays where it was.
  if (!object || !output || !TVD_BeginTileOutputA(output, nullptr)) return;
  ContainerView view{};
  cellView(view, object, select->cell);
  if (PositionStruct *p = VLM_CreatePositionStruct(output, &view)) {
    SetTS(p, &select->common, x, y, 0, mode, start ? 1 : 0);
    VLM_FreePositionStruct(p);
  }
  TVD_EndTileOutput(output);
}

uintptr_t selectPoint(CellSelect *select, const TagItem *tags) {
  const auto mode = tagValue<uint16_t>(tags, TSETAG_PointMode);
  const bool collapse = tagValue<uintptr_t>(tags, TSETAG_Offset) != 0;
  const TagItem *startX = tagItem(tags, TSETAG_StartX), *endX = tagItem(tags, TSETAG_EndX);
  const TagItem *startY = tagItem(tags, TSETAG_StartY), *endY = tagItem(tags, TSETAG_EndY);
  // An x without its y is refused before either end is moved.
  if ((startX && !startY) || (endX && !endY)) return invalidParameter();
  if (startX) setPointCell(select, coordWord(startX->ti_Data), coordWord(startY->ti_Data), mode, true);
  if (endX) setPointCell(select, coordWord(endX->ti_Data), coordWord(endY->ti_Data), mode, false);
  if (collapse) {
    select->common.flags &= static_cast<uint8_t>(~TEXTSELECT_BACKWARDS);
    const bool atEnd = endX != nullptr;
    // Both ends are brought to the one just placed: the start goes to the end if an end point was
    // given, otherwise the end goes to the start. An empty selection has no direction, so the flag
    // is cleared as well.
    setEnd(select, atEnd, endOf(select, !atEnd));
  } else {
    sortSelect(select);
  }
  return 1;
}

uintptr_t extendPoint(CellSelect *select, const TagItem *tags) {
  // The backwards flag decides which end follows the pointer. Extending 4 to 9 to a point at 2
  // sets the end to 2, and sorting then gives 2 to 4 with the flag set, so the next call moves the
  // start.
  const bool movingStart = select->common.flags & TEXTSELECT_BACKWARDS;
  if (CellSelect *other = sameCell(select, tagValue<void *>(tags, TSETAG_Other))) {
    // The start of the other selection serves as the target place, whatever its end is. It takes
    // precedence over a point.
    setEnd(select, movingStart, endOf(other, true));
    sortSelect(select);
    return 1;
  }
  if (const auto *point = tagValue<const COORD *>(tags, TSETAG_Point)) {
    setPointCell(select, point[0], point[1], 0, movingStart);
    sortSelect(select);
  }
  return 1;
}

uintptr_t copyPoint(CellSelect *select, const TagItem *tags) {
  const TagItem *from = tagItem(tags, TSETAG_FromEnd), *to = tagItem(tags, TSETAG_ToEnd);
  if (!from || !to) return invalidParameter();
  if (CellSelect *other = sameCell(select, tagValue<void *>(tags, TSETAG_Other)))
    setEnd(select, to->ti_Data == 0, endOf(other, from->ti_Data == 0));
  if (tagItem(tags, TSETAG_Sort)) sortSelect(select);
  return 1;
}

uintptr_t updatePosition(CellSelect *select, const TagItem *tags) {
  auto *output = tagValue<TVD_Output *>(tags, TSETAG_Other);
  if (!output) return invalidParameter();
  Object *object = tableOfSelect(select);
  if (!object) return 0;
  ContainerView view{};
  cellView(view, object, select->cell);
  PositionStruct *p = VLM_CreatePositionStruct(output, &view);
  if (!p) return 0;
  // Works out line and x from the offsets, which are what edits keep up to date; lines and x
  // positions are stale after a new layout.
  GetTSStart(p, &select->common);
  if (select->common.start == select->common.end) {
    // For a caret the end is copied from the start, so that both ends are sure to name the same
    // line.
    select->endline = select->startline;
    select->endx = select->startx;
  } else {
    GetTSEnd(p, &select->common);
  }
  VLM_FreePositionStruct(p);
  return 1;
}

// The cell a cursor movement lands in: the target place clamped into the
// table, then the cell whose span holds it; the same cell when none does.
TableCell *cellMovedTo(Object *object, TableCell *cell, const TagItem *tags) {
  const auto code = tagValue<uint32_t>(tags, TSETAG_CellMove);
  const int32_t column = cell->column, row = cell->row;
  int32_t x = column, y = row;
  switch (code) {
    case 1: x = column - 1; break;
    // Left and up start from the cell's first position, right and down from beyond its span, so a
    // move out of a joined cell does not end in the same cell.
    case 2: x = column + cell->columnspan; break;
    case 3: y = row - 1; break;
    case 4: y = row + cell->rowspan; break;
    case 5: x = y = 0; break;
    case 6: x = y = kFarCell; break;
    case 7: x = 0; break;
    case 8: x = kFarCell; break;
    case 9: y = 0; break;
    case 10: y = kFarCell; break;
    case CELLMOVE_AT: {
      const TagItem *c = tagItem(tags, TSETAG_CellColumn), *r = tagItem(tags, TSETAG_CellRow);
      if (!c || !r) return cell;
      x = static_cast<int32_t>(static_cast<intptr_t>(c->ti_Data));
      y = static_cast<int32_t>(static_cast<intptr_t>(r->ti_Data));
      break;
    }
    default: return cell;
  }
  Table &t = tableOf(object);
  if (!t.columns || !t.rows) return cell;
  // In a table of four columns, 10000 becomes 3 and -1 becomes 0, so a move off the left edge
  // stays in the first column. The test above keeps the upper limit from being -1.
  x = std::clamp<int32_t>(x, 0, t.columns - 1);
  y = std::clamp<int32_t>(y, 0, t.rows - 1);
  TableCell *found = TABLE_FindCell(object, x, y, 0);
  return found ? found : cell;
}

uintptr_t setPosition(CellSelect *select, const TagItem *tags) {
  if (const TagItem *t = tagItem(tags, TSETAG_StartLine)) select->startline = static_cast<int32_t>(t->ti_Data);
  if (const TagItem *t = tagItem(tags, TSETAG_EndLine)) select->endline = static_cast<int32_t>(t->ti_Data);
  if (const TagItem *t = tagItem(tags, TSETAG_StartX)) select->startx = coordWord(t->ti_Data);
  if (const TagItem *t = tagItem(tags, TSETAG_EndX)) select->endx = coordWord(t->ti_Data);
  Object *object = tableOfSelect(select);
  if (!object || !tagItem(tags, TSETAG_CellMove)) return 1;
  // A move to a named place needs both its column and its row. Without them the function leaves
  // before the reset below, and the selection keeps its place.
  if (tagValue<uint32_t>(tags, TSETAG_CellMove) == CELLMOVE_AT &&
      (!tagItem(tags, TSETAG_CellColumn) || !tagItem(tags, TSETAG_CellRow)))
    return 1;
  TableCell *cell = cellMovedTo(object, select->cell, tags);
  select->cell = cell;
  // The text handle has to change together with the cell, as offsets refer to it. The selection
  // becomes a caret at the start of the new text, with line and x set to zero and not measured;
  // updatePosition can work them out.
  select->common.text = cell->text;
  select->common.start = select->common.end = 0;
  select->startline = select->endline = 0;
  select->startx = select->endx = 0;
  select->common.flags &= static_cast<uint8_t>(~TEXTSELECT_BACKWARDS);
  return 1;
}

template <class T>
void put(const TagItem *tags, uint32_t tag, const T &value) {
  // Writes only if the caller asked and gave an address. The type of the value fixes how many
  // bytes are written, which is why the callers spell out int32_t or a cast pointer.
  if (const TagItem *t = tagItem(tags, tag))
    if (auto *to = reinterpret_cast<T *>(t->ti_Data)) *to = value;
}

void putLine(const CellLines &lines, int32_t index, const TagItem *tags, bool start) {
  // The tag for the end is taken to be the number after the one for the start, for the line box
  // and the place alike, so these tags must stay in pairs.
  const uint32_t step = start ? 0 : 1;
  const LineEntry *entry = lines.at(index);
  // A line that is not in the table leaves the caller's variables unwritten.
  if (!entry) return;
  if (const TagItem *t = tagItem(tags, TSETAG_StartLineBox + step))
    if (auto *box = reinterpret_cast<COORD *>(t->ti_Data)) {
      box[0] = entry->linebox.left;
      box[1] = entry->linebox.top;
      box[2] = entry->linebox.right;
      box[3] = entry->linebox.bottom;
    }
  if (const TagItem *t = tagItem(tags, TSETAG_StartPlace + step))
    if (auto *place = reinterpret_cast<COORD *>(t->ti_Data)) {
      place[0] = entry->x;
      place[1] = entry->baseline;
    }
}

uintptr_t getPosition(CellSelect *select, const TagItem *tags) {
  Object *object = tableOfSelect(select);
  // Writes eight bytes, four letters and four zeros, so the caller needs room for that many.
  if (const TagItem *t = tagItem(tags, TSETAG_KindName))
    if (auto *name = reinterpret_cast<char *>(t->ti_Data)) std::memcpy(name, "CELL\0\0\0\0", 8);
  put(tags, TSETAG_Owner, static_cast<void *>(nullptr));
  for (uint32_t tag : {TSETAG_StartContainer, TSETAG_EndContainer, TSETAG_StartTextStart, TSETAG_EndTextStart})
    put(tags, tag, int32_t{0});
  // These four tags are answered with the table object, the cell tag included; the line tables and
  // counts further down are those of the cell.
  for (uint32_t tag : {TSETAG_Article, TSETAG_Cell, TSETAG_StartFrame, TSETAG_EndFrame}) put(tags, tag, object);
  put(tags, TSETAG_StartLine, select->startline);
  put(tags, TSETAG_EndLine, select->endline);
  put(tags, TSETAG_StartX, select->startx);
  put(tags, TSETAG_EndX, select->endx);
  const CellLines lines(select->cell);
  putLine(lines, select->startline, tags, true);
  putLine(lines, select->endline, tags, false);
  put(tags, TSETAG_StartLineTable, select->cell->lines);
  put(tags, TSETAG_EndLineTable, select->cell->lines);
  put(tags, TSETAG_StartLineCount, select->cell->linecount);
  put(tags, TSETAG_EndLineCount, select->cell->linecount);
  put(tags, TSETAG_ContainerCount, int32_t{1});
  return 1;
}

// The damaged lines of a cell drawn again in the current window: the cell
// composed anew from an empty line table, the lines that differ from the
// old table within the selections' lines redrawn, and the overflow
// marker's corner when it shows or showed.
uintptr_t refreshCell(CellSelect *select, const TagItem *tags) {
  Object *object = tableOfSelect(select);
  TableCell *cell = select->cell;
  if (!object || !cell) return 1;
  int32_t first = select->startline, last = select->endline;
  if (CellSelect *other = sameCell(select, tagValue<void *>(tags, TSETAG_Other))) {
    first = std::min(first, other->startline);
    last = std::max(last, other->endline);
  }
  // A cell without pending changes has nothing to redraw.
  if (!(cell->flags & (CELL_RELAYOUT | CELL_CHANGED))) return 1;
  DWindow *window = CurDWindow;
  if (!onWindow(window, object)) {
    // Off screen the shown text is still rebuilt, so that what is saved or
    // read back before the next drawing is the new value.
    TABLE_FormatCell(nullptr, object, cell);
    return 1;
  }
  // The old line table is set aside and the cell left without one, so that composing makes a new
  // table. Composing into the old handle would destroy the lines that the redraw has to compare
  // with.
  MHandle old = cell->lines;
  const int32_t oldCount = cell->linecount;
  const bool overflowed = cell->flags & CELL_OVERFLOW;
  cell->lines = nullptr;
  cell->linecount = 0;
  TABLE_FormatCell(object, object, cell);
  const bool overflows = cell->flags & CELL_OVERFLOW;
  if (VLM_BeginPageDraw(window)) {
    // Origin and scale follow the window's scroll position and zoom. This tile and the page draw
    // around it are each closed only if they were opened.
    if (TVD_BeginTileOutput(window->output, BRKTAG_Gathering, uintptr_t{0}, BRKTAG_Left,
                            coordWord(static_cast<uintptr_t>(-int64_t{window->visible.left})), BRKTAG_Top,
                            coordWord(static_cast<uintptr_t>(-int64_t{window->visible.top})), BRKTAG_ScaleX,
                            uintptr_t{window->zoom}, BRKTAG_ScaleY, uintptr_t{window->zoom}, TAG_END)) {
      ContainerView view{};
      cellView(view, object, cell);
      // The window's page and layout element replace the ones cellView took from the object.
      view.page = window->currentpage;
      view.element = window->layoutelement;
      if (PositionStruct *p = VLM_CreatePositionStruct(window->output, &view)) {
        // The line numbers are limited to 0 from below before they become unsigned, as -1 would
        // otherwise turn into the largest number.
        RefreshTSLTable(p, &select->common, old, oldCount, static_cast<uint32_t>(std::max(first, 0)),
                        static_cast<uint32_t>(std::max(last, 0)));
        VLM_FreePositionStruct(p);
        // Either state calls for it: a marker that has gone must be wiped and one that has come
        // must be drawn. The corner is mapped to pixels first, since the marker has a fixed pixel
        // size at every zoom.
        if (overflowed || overflows) {
          int32_t corner[2] = {};
          TVD_ApplyTM2D(window->output, corner, cell->rect.right, cell->rect.bottom);
          VLM_DamageDWindowLRect(window, corner[0] - kOverflowMarker, corner[1] - kOverflowMarker, corner[0],
                                 corner[1]);
        }
      }
      TVD_EndTileOutput(window->output);
    }
    VLM_EndDraw(window);
  }
  // This function owns the old table from the moment it was set aside, so it is freed even if the
  // drawing could not begin.
  TV_MHFree(old);
  return 1;
}

uintptr_t makeRange(CellSelect *select) {
  Object *object = tableOfSelect(select);
  // The range is a separate node with its own copy of the offsets and goes to the caller.
  // adjustSelections does not reach it, so it does not follow later edits of the text.
  auto *range = static_cast<TextRange *>(TV_CreateNode(vlmApp, sizeof(TextRange), TAG_END));
  if (!range) return 0;
  Document *document = VLM_ParentDOC(object);
  range->nodetype = NODETYPE_TEXTRANGE;
  range->element = VLM_ParentLE(object);
  range->kind = TEXTKIND_CELL;
  range->text = select->common.text;
  range->start = select->common.start;
  range->end = select->common.end;
  range->styletags = document ? document->le.styletags : nullptr;
  range->variables = document ? document->le.variables : nullptr;
  range->owner = object;
  range->cell = select->cell;
  return reinterpret_cast<uintptr_t>(range);
}

// A new selection on the record's cell, in the list given or the
// document's.
uintptr_t addSelect(TextEdit *edit, const TagItem *tags) {
  auto *object = static_cast<Object *>(edit->owner);
  auto *list = tagValue<List *>(tags, TEETAG_List);
  // With no list given, the selection joins the document's. One placed in another list is not
  // visited by eachCellSelect and so does not follow edits.
  if (!list) {
    Document *document = VLM_ParentDOC(object);
    list = document ? document->textselections : nullptr;
  }
  if (!list) return 0;
  auto *select = static_cast<CellSelect *>(TV_CreateNode(vlmApp, sizeof(CellSelect), TAG_END));
  if (!select) return 0;
  select->common.kind = TEXTKIND_CELL;
  select->common.start = tagValue<uint32_t>(tags, TEETAG_Start, 0);
  // Without an end the selection is a caret at its start, and without a start that is the
  // beginning of the text.
  select->common.end = tagValue<uint32_t>(tags, TEETAG_End, select->common.start);
  select->common.text = edit->text;
  select->common.owner = object;
  select->cell = static_cast<TableCell *>(edit->cell);
  TV_AddNodeTail(list, select);
  return reinterpret_cast<uintptr_t>(select);
}

}  // namespace

uintptr_t textselectevent_cell(void *target, uint32_t event, const TagItem *tags) {
  auto *select = static_cast<CellSelect *>(target);
  Object *object = tableOfSelect(select);
  // The handlers below use the cell without testing it again, so a selection that lacks its table
  // or its cell is turned away here.
  if (!object || !select->cell) return 0;
  switch (event) {
    case TSE_BUILDTEXTEDIT: return reinterpret_cast<uintptr_t>(newTextEdit(object, select->cell));
    case TSE_CHANGED: VLM_ObjectChanged(object); return 1;
    case TSE_GETOBJECTHANDLE: return reinterpret_cast<uintptr_t>(object);
    case TSE_MAKERANGE: return makeRange(select);
    case TSE_CLEANUPRANGE: return cleanupSelectionRange(tags);
    case TSE_DRAWHILIGHT: return drawHighlight(select, tags);
    case TSE_REFRESH: return refreshCell(select, tags);
    // The size of the whole cell selection is passed, since the common part alone would lose the
    // cell, lines and x positions.
    case TSE_DUPLICATE: return duplicateSelection(select, sizeof *select, tags);
    case TSE_INSELECTION: return inSelection(select, tags);
    case TSE_EXTENDPOINT: return extendPoint(select, tags);
    case TSE_UPDATEPOSITION: return updatePosition(select, tags);
    case TSE_SELECTPOINT: return selectPoint(select, tags);
    case TSE_SETPOSITION: return setPosition(select, tags);
    case TSE_GETPOSITION: return getPosition(select, tags);
    case TSE_COPYPOINT: return copyPoint(select, tags);
    case TSE_COMPARE: return sameSelection(&select->common, tags);
    default: return 0;
  }
}

void removetshilight_cell(Object *object, TableCell *cell) {
  if (!object || !cell) return;
  Document *document = VLM_ParentDOC(object);
  DWindow *window = CurDWindow;
  eachCellSelect(object, cell, [&](CellSelect *select) {
    // The highlight is drawn once more to take it off, which needs the selection and the cell's
    // lines. This function therefore has to run before those lines are freed or composed again.
    if (window && window->document == document && window->output) VLM_DrawTSHilight(window, &select->common);
    TV_RemoveNode(select);
    TV_FreeNode(select);
  });
}

void tbl::followCellText(Object *object, TableCell *cell) {
  const uint32_t length = textLength(cell);
  eachCellSelect(object, cell, [&](CellSelect *select) {
    select->common.text = cell->text;
    // Both offsets are cut to the new length: with 10 bytes of text, a selection from 8 to 12
    // becomes 8 to 10. Lines and x positions are not touched and have to be worked out afresh.
    select->common.start = std::min(select->common.start, length);
    select->common.end = std::min(select->common.end, length);
  });
}

// A changed cell brought up to date through a passing selection on it, as
// typing would: rebuilt, composed and its changed lines redrawn.
int32_t TABLE_RefreshCell(Object *object, TableCell *cell) {
  if (!object || !cell) return 0;
  CellSelect select{};
  select.common.kind = TEXTKIND_CELL;
  select.common.text = cell->text;
  select.common.owner = object;
  select.cell = cell;
  return refreshTS(&select.common, nullptr);
}

// EditTable [POSITION left top right bottom [ADJUST]], the rotation
// keywords and a target: the rows and columns follow the new box.
int32_t edit_table(int32_t count, char **words) {
  UndoCapture *capture = nullptr;
  Object *object = beginKindEdit(count, words, KIND_TABLE, capture, [](Object *o, UndoCapture *c) {
    // Box and structure are both recorded before anything moves, because a new position also
    // changes the row and column sizes.
    return captureundo_table(o, c) && captureundo_tablestructure(o, c);
  });
  if (!object) return 0;
  if (hasKeyword(count, words, "POSITION", 4)) {
    Table &t = tableOf(object);
    const int32_t at = TV_FindArg(count, words, "POSITION");
    placeCorners(object, rectOf(t), words + at + 1, hasKeyword(count, words, "ADJUST"), capture);
    // The placed corners may have crossed, so they are sorted before the width and height are
    // taken from them below.
    t.box = CBBox{std::min(t.box.left, t.box.right), std::min(t.box.top, t.box.bottom),
                  std::max(t.box.left, t.box.right), std::max(t.box.top, t.box.bottom)};
    object->coordbox = t.box;
    TABLE_ResizeTable(object, t.box.right - t.box.left, t.box.bottom - t.box.top);
  }
  // Follows the resizing, and runs also when no position was given, since the structure record
  // above was opened in either case.
  captureundo_tablestructuremark(object, capture);
  return VLM_EndObjectEdit(object, capture);
}
