// Tables: the model (creation, lookups, rows, columns, joins and breaks
// with undo and redo, the outer size), cell values and formulas, copies.
#include <algorithm>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "kinds/table_internal.h"
#include "objects/objects.h"
#include "paint/paint.h"
#include "kinds/tests/table_fixture.h"
#include "tests/object_fixture.h"
#include "text/text.h"

namespace {

namespace tbl = talvenor::vlm::table;

// The codes of a text's commands in order.
std::vector<uint32_t> commandsOf(MHandle text) {
  std::vector<uint32_t> out;
  const talvenor::vlm::TextBytes bytes = talvenor::vlm::textBytes(text);
  const uint8_t *cursor = bytes.items;
  int32_t left = bytes.length;
  talvenor::vlm::TextItem item{};
  // The loop ends only through nextTextItem, which moves the cursor on and lowers the count left.
  // An item whose character is 0 is a command, so this keeps just what charactersOf drops.
  while (talvenor::vlm::nextTextItem(cursor, left, item))
    if (!item.character) out.push_back(item.code);
  return out;
}

// Plain ASCII as items, a character each.
talvenor::vlm::ItemBytes itemsOf(const std::string &ascii) {
  talvenor::vlm::ItemBytes items;
  // The cast keeps a byte above 127 from going in as a negative number where char is signed.
  for (char c : ascii) talvenor::vlm::addVnum(items, static_cast<uint8_t>(c));
  return items;
}

// Fixture for tests that work on the table model directly. Tables are made on the fixture's page1.
// A null capture makes a change that no undo step records, which is how tests set up their
// starting state; a test of undo passes a real capture instead.
class TableModel : public ObjectTest {
 protected:
  // A table made as DrawTable makes one: its box set, then its grid.
  Object *newTable(CBBox box, int32_t columns, int32_t rows, UndoCapture *capture = nullptr) {
    Object *object = VLM_NewObject(page1, sizeof(Table), 1, capture);
    if (!object) return nullptr;
    object->kind = KIND_TABLE;
    object->flags |= OBFLAG_STROKED;
    // TABLE_CreateTable is given a width and a height but no position, so the box has to be placed
    // here. It also stays as set until TABLE_NewSize or a later size change.
    tbl::of(object)->box = object->coordbox = object->displaybox = box;
    if (!TABLE_CreateTable(object, box.right - box.left, box.bottom - box.top, columns, rows, 1, capture))
      return nullptr;
    return object;
  }

  static Table &tableOf(Object *object) { return *talvenor::vlm::table::of(object); }

  // The last argument 1 accepts only the position where a cell begins. With B2 joined over B2:C3,
  // asking for column 2, row 2 gives null here, while a last argument of 0 gives B2.
  static TableCell *at(Object *object, int32_t column, int32_t row) { return TABLE_FindCell(object, column, row, 1); }

  // The structure as text: counts, sizes, then each cell's place and spans
  // in list order.
  static std::string structureOf(Object *object) {
    // Two tables compare equal only if sizes, spans and list order all agree. A 2 by 1 table of
    // 2000 by 500 reads "2x1 w 1000 1000 h 500 box 2000,500 [0,0 1x1] [1,0 1x1]" when its left
    // cell is first in the list. Values and paint are not part of it, so a test that cares about
    // them must check them separately.
    Table &t = tableOf(object);
    std::string out = std::to_string(t.columns) + "x" + std::to_string(t.rows) + " w";
    for (uint32_t i = 0; i < t.columns; ++i) out += ' ' + std::to_string(tbl::columnSizes(&t)[i].size);
    out += " h";
    for (uint32_t i = 0; i < t.rows; ++i) out += ' ' + std::to_string(tbl::rowSizes(&t)[i].size);
    out += " box " + std::to_string(t.box.right - t.box.left) + "," + std::to_string(t.box.bottom - t.box.top);
    for (TableCell *cell : cellsOf(object))
      out += " [" + std::to_string(cell->column) + "," + std::to_string(cell->row) + " " +
             std::to_string(cell->columnspan) + "x" + std::to_string(cell->rowspan) + "]";
    return out;
  }

  void setValue(Object *object, TableCell *cell, const std::string &native) {
    const talvenor::vlm::ItemBytes items = itemsOf(native);
    // The length counts the bytes of the encoded items, not characters. A failed assertion here
    // returns from this helper only; the calling test runs on.
    ASSERT_EQ(TABLE_SetCellValue(object, cell, items.data(), static_cast<uint32_t>(items.size()), nullptr), 1);
  }

  static std::string shown(Object *object, TableCell *cell) {
    // Formatting must come first: it writes the value's characters into the cell's text, which
    // would otherwise still hold what was shown before.
    TABLE_FormatCell(nullptr, object, cell);
    return charactersOf(cell->text);
  }

  // What was typed, kept apart from the text that is shown: a formula cell has "=B1+1" here and
  // "42" in its text.
  static std::string valueText(TableCell *cell) { return charactersOf(cell->valuetext); }
};

TEST_F(TableModel, ANewTableSharesItsSizeOutAndPaintsItsCells) {
  struct Case {
    COORD width, height;
    int32_t columns, rows;
    COORD columnwidth, rowheight, boxwidth, boxheight;  // the box after NewSize
  };
  // A width and height of 0 select default sizes instead of columns and rows of nothing. In the
  // last case 1000 over 3 rows gives 333 each with the remainder dropped, so TABLE_NewSize, which
  // adds the rows up again, brings the box from 1000 to 999.
  const Case cases[] = {
      {3 * kInch, kInch, 4, 4, 3 * kInch / 4, kInch / 4, 3 * kInch, kInch},
      {0, 0, 3, 2, 2743200, 457200, 3 * 2743200, 2 * 457200},  // 4.5 by 0.5 inches
      {3000, 1000, 3, 3, 1000, 333, 3000, 999},
  };
  for (const Case &c : cases) {
    Object *object = newTable({0, 0, c.width, c.height}, c.columns, c.rows);
    ASSERT_NE(object, nullptr);
    Table &t = tableOf(object);
    EXPECT_EQ(t.columns, c.columns);
    EXPECT_EQ(t.rows, c.rows);
    EXPECT_EQ(tbl::columnSizes(&t)[c.columns - 1].size, c.columnwidth);
    EXPECT_EQ(tbl::rowSizes(&t)[c.rows - 1].size, c.rowheight);
    EXPECT_EQ(cellsOf(object).size(), static_cast<size_t>(c.columns * c.rows));
    EXPECT_EQ(t.box.bottom - t.box.top, c.height) << "the box keeps its size until NewSize";
    TABLE_NewSize(object, nullptr);
    EXPECT_EQ(t.box.right - t.box.left, c.boxwidth);
    EXPECT_EQ(t.box.bottom - t.box.top, c.boxheight);
    // A new cell carries paint for its right and bottom edges only; left and top stay null.
    for (TableCell *cell : cellsOf(object)) {
      EXPECT_EQ(cell->node.nodetype, NODETYPE_CELL);
      EXPECT_NE(cell->fill, nullptr);
      EXPECT_NE(cell->right, nullptr);
      EXPECT_NE(cell->bottom, nullptr);
      EXPECT_EQ(cell->left, nullptr);
      EXPECT_EQ(cell->top, nullptr);
      EXPECT_NE(cell->right, cell->bottom) << "each border its own paint";
    }
  }
  // The first cell's fill is the white colour style filled, its borders a
  // half-point stroke.
  TableCell *a1 = at(newTable({0, 0, kInch, kInch}, 1, 1), 0, 0);
  ASSERT_NE(a1, nullptr);
  uint32_t length = 0;
  const uint8_t *fill = talvenor::vlm::fsdStream(a1->fill, &length);
  // Bytes 0 and 1 are read below, so the stream must be known to hold them. The second fsdStream
  // call overwrites the length, which is why it is checked again.
  ASSERT_GT(length, 2u);
  EXPECT_EQ(fill[0], 0) << "an item";
  EXPECT_EQ(fill[1], 126) << "FILLED first";
  const uint8_t *stroke = talvenor::vlm::fsdStream(a1->right, &length);
  ASSERT_GT(length, 2u);
  EXPECT_EQ(stroke[1], 127) << "STROKED first";
}

TEST_F(TableModel, CountsOutsideOneTo65535MakeNothing) {
  // One count of each pair is valid, so a refusal can only come from the other. 65536 is the first
  // count past the range, and would turn into 0 if cut to 16 bits.
  const int32_t counts[][2] = {{0, 4}, {4, 0}, {-1, 2}, {65536, 1}, {1, 65536}};
  for (const auto &c : counts) {
    // Built by hand because newTable returns null when the grid is refused, and the object is
    // needed afterwards to see that neither cells nor row sizes were left on it.
    Object *object = VLM_NewObject(page1, sizeof(Table), 1, nullptr);
    ASSERT_NE(object, nullptr);
    object->kind = KIND_TABLE;
    EXPECT_EQ(TABLE_CreateTable(object, 0, 0, c[0], c[1], 1, nullptr), 0) << c[0] << " by " << c[1];
    EXPECT_EQ(tableOf(object).cells, nullptr);
    EXPECT_EQ(tableOf(object).rowsizes, nullptr);
  }
}

TEST_F(TableModel, LookupsAndRectanglesKeepToTheGrid) {
  // The box starts one inch in from both axes and is 4 by 2 inches, so columns are one inch wide
  // and rows half an inch high.
  Object *object = newTable({kInch, kInch, 5 * kInch, 3 * kInch}, 4, 4);
  ASSERT_NE(object, nullptr);
  TableCell *b2 = at(object, 1, 1);
  ASSERT_NE(b2, nullptr);
  TABLE_SetCellSize(object, b2, 2, 2, nullptr);
  EXPECT_EQ(at(object, 2, 2), nullptr) << "a joined position is no first position";
  EXPECT_EQ(TABLE_FindCell(object, 2, 2, 0), b2);
  // Without the first-position flag, each coordinate is brought into the grid on its own: column
  // -5 becomes 0 and row 99 becomes 3.
  EXPECT_EQ(TABLE_FindCell(object, -5, 99, 0), at(object, 0, 3)) << "the nearest edge position";
  // B2 now covers columns 1 and 2 and rows 1 and 2. Its left edge is the box's left plus one
  // column, its right edge plus three; its top is the box's top plus one half-inch row, its bottom
  // two rows further down.
  TABLE_CellRect(object, b2);
  EXPECT_EQ(b2->rect.left, kInch + kInch);
  EXPECT_EQ(b2->rect.right, kInch + 3 * kInch);
  EXPECT_EQ(b2->rect.top, kInch + kInch / 2);
  EXPECT_EQ(b2->rect.bottom, kInch + kInch / 2 + kInch);

  // Cells such as a damaged file makes: spans of 0, or past the grid.
  struct Hostile {
    uint16_t column, row, columnspan, rowspan;
  };
  // In turn: columns 3 and 4 of a grid that ends at 3, rows 3 to 7 of one that ends at 3, a span
  // of 0, and a position whose end, 65535 + 1, would wrap to 0 in 16 bits and seem to lie inside
  // the grid.
  const Hostile hostile[] = {{3, 0, 2, 1}, {0, 3, 1, 5}, {0, 0, 0, 1}, {65535, 65535, 1, 1}};
  for (const Hostile &h : hostile) {
    TableCell *cell = TABLE_CreateCell(object, h.column, h.row, h.columnspan, h.rowspan, nullptr);
    ASSERT_NE(cell, nullptr);
    TABLE_CellRect(object, cell);
    EXPECT_EQ(cell->rect.right, cell->rect.left) << "no size is read for it";
    // Each odd cell goes before the next is made, so the checks after the loop meet only the
    // grid's cells and the wide one.
    TABLE_FreeCell(cell, nullptr);
  }
  // It begins at D4 like the cell already there, but its 4 columns run past the grid. Both kinds
  // of lookup must still give the ordinary cell.
  TableCell *wide = TABLE_CreateCell(object, 3, 3, 4, 1, nullptr);
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(at(object, 3, 3), TABLE_FindCell(object, 3, 3, 0));
  EXPECT_NE(at(object, 3, 3), wide) << "a cell past the grid answers nothing";
  setValue(object, wide, "7");
  // The formula stands in D4 and its range takes in D4 itself, which counts as 0. If the wide cell
  // were counted, the sum would be 7.
  setValue(object, at(object, 3, 3), "=SUM(D4:Z4)");
  TABLE_Recalculate(object);
  EXPECT_EQ(at(object, 3, 3)->value, 0) << "nor does it count in a range";
}

// One structural step per row, taken back and done again: undo gives the
// table as it was with none of the step's cells left, redo the table as the
// step left it with the same cells.
TEST_F(TableModel, StructureStepsUndoAndRedo) {
  // The check runs twice, after the step and after redo, so it has to find its cells afresh
  // through the table rather than keep pointers.
  struct Case {
    const char *name;
    int32_t columns, rows;
    std::function<void(Object *)> prepare;  // without undo
    std::function<void(Object *, UndoCapture *)> step;
    std::function<void(Object *)> check;  // after the step
  };
  auto join = [](int32_t column, int32_t row, uint16_t columns, uint16_t rows) {
    // The values are captured by copy because the returned function runs long after join has
    // returned and its parameters are gone.
    return [=](Object *object) { TABLE_SetCellSize(object, at(object, column, row), columns, rows, nullptr); };
  };
  auto none = [](Object *) {};
  const Case cases[] = {
      {"a row before row 1 through A1 over rows 0 to 2", 4, 4, join(0, 0, 1, 3),
       [](Object *o, UndoCapture *c) { TABLE_InsertRowBefore(o, 1, c); },
       [](Object *o) {
         // Row 1 lies inside A1's rows 0 to 2, so A1 grows from 3 rows to 4 and gets no new cell
         // below it. That is why the loop starts at column 1.
         EXPECT_EQ(at(o, 0, 0)->rowspan, 4);
         for (int32_t column = 1; column < 4; ++column) {
           TableCell *clone = at(o, column, 1);
           ASSERT_NE(clone, nullptr);
           EXPECT_EQ(clone->valuekind, VALUE_NONE);
           EXPECT_NE(clone->fill, nullptr) << "the clone has its own paint";
           EXPECT_EQ(at(o, column, 2)->row, 2) << "the old row 1 moved down";
         }
       }},
      {"a row after a cell over rows 2 and 3", 4, 5, join(1, 2, 1, 2),
       [](Object *o, UndoCapture *c) {
         TableCell *cell = at(o, 1, 2);
         // The last row the cell covers: 2 + 2 - 1 = 3. The new row becomes row 4 and the old row
         // 4 becomes row 5.
         TABLE_InsertRowAfter(o, cell->row + cell->rowspan - 1, c);
       },
       [](Object *o) {
         EXPECT_EQ(tableOf(o).rows, 6);
         EXPECT_EQ(at(o, 1, 2)->rowspan, 2);
         EXPECT_NE(at(o, 1, 4), nullptr) << "the new row lies after row 3";
         EXPECT_EQ(at(o, 1, 5)->row, 5);
       }},
      {"a row past the last", 3, 2, none, [](Object *o, UndoCapture *c) { TABLE_InsertRowAfter(o, 40, c); },
       [](Object *o) {
         // 40 is taken as the last row, so the new one is row 2, directly after the two there
         // were.
         EXPECT_EQ(tableOf(o).rows, 3);
         for (int32_t column = 0; column < 3; ++column) EXPECT_NE(at(o, column, 2), nullptr);
       }},
      {"a column before the first", 2, 2, none, [](Object *o, UndoCapture *c) { TABLE_InsertColumnBefore(o, 0, c); },
       [](Object *o) {
         EXPECT_EQ(tableOf(o).columns, 3);
         EXPECT_EQ(cellsOf(o).size(), 6u);
       }},
      {"a row through a joined cell", 3, 4, join(0, 1, 1, 3),
       [](Object *o, UndoCapture *c) { TABLE_DeleteRow(o, 2, c); },
       [](Object *o) {
         // The cell covered rows 1 to 3. Losing row 2 shortens it to 2 rows instead of removing
         // it.
         EXPECT_EQ(at(o, 0, 1)->rowspan, 2);
         EXPECT_EQ(tableOf(o).rows, 3);
       }},
      {"the only row", 3, 1, none, [](Object *o, UndoCapture *c) { TABLE_DeleteRow(o, 0, c); },
       [](Object *o) {
         // Deleting may leave a table with 0 rows, although TABLE_CreateTable refuses to make one.
         // Undo has to bring back the cells from this empty state.
         EXPECT_EQ(tableOf(o).rows, 0);
         EXPECT_TRUE(cellsOf(o).empty());
       }},
      {"the last column", 1, 2, none, [](Object *o, UndoCapture *c) { TABLE_DeleteColumn(o, 0, c); },
       [](Object *o) { EXPECT_TRUE(cellsOf(o).empty()); }},
      {"A1:C3 joined into A1", 4, 4, none,
       [](Object *o, UndoCapture *c) { TABLE_SetCellSize(o, at(o, 0, 0), 3, 3, c); },
       [](Object *o) {
         // The joined cell covers 9 positions and 8 of their cells leave the list.
         EXPECT_EQ(cellsOf(o).size(), 16u - 8u);
         EXPECT_EQ(TABLE_FindCell(o, 2, 2, 0), at(o, 0, 0));
       }},
      {"A1:B2 broken", 3, 3, join(0, 0, 2, 2),
       [](Object *o, UndoCapture *c) { TABLE_SetCellSize(o, at(o, 0, 0), 1, 1, c); },
       [](Object *o) {
         // The join left 6 cells. Breaking it makes 3 new ones, each needing paint of its own.
         EXPECT_EQ(cellsOf(o).size(), 9u);
         EXPECT_NE(at(o, 1, 1)->fill, nullptr);
       }},
      {"a column width", 3, 3, none, [](Object *o, UndoCapture *c) { TABLE_SetColumnWidth(o, 1, 0, kInch / 2, c); },
       [](Object *o) {
         EXPECT_EQ(tbl::columnSizes(&tableOf(o))[1].size, kInch / 2);
         // The middle column goes from 1 inch to half an inch, so the box goes from 3 inches to
         // 2.5. Here the box follows at once, without TABLE_NewSize.
         EXPECT_EQ(tableOf(o).box.right - tableOf(o).box.left, 5 * kInch / 2);
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Object *object = newTable({0, 0, 3 * kInch, 2 * kInch}, c.columns, c.rows);
    ASSERT_NE(object, nullptr);
    c.prepare(object);
    // Set before the state is recorded and without a capture, so undoing the step must leave the 5
    // in place.
    setValue(object, at(object, 0, 0), "5");
    const std::string before = structureOf(object);
    // The pointers are kept, not just the structure: undo and redo must put back the very same
    // cells, since other undo steps may refer to them.
    const std::vector<TableCell *> cellsBefore = cellsOf(object);

    UndoCapture *capture = VLM_BeginUndoCapture(document, c.name);
    ASSERT_NE(capture, nullptr);
    c.step(object, capture);
    VLM_EndUndoCapture(capture);
    c.check(object);
    const std::string after = structureOf(object);
    const std::vector<TableCell *> cellsAfter = cellsOf(object);
    // A step that did nothing would pass every undo check below.
    EXPECT_NE(after, before);

    ASSERT_EQ(run("Undo"), 1);
    EXPECT_EQ(structureOf(object), before);
    EXPECT_EQ(cellsOf(object), cellsBefore) << "the same cells in the same order, none of the step's";
    // Needed beside the structure, which holds no values. Where the step deletes A1, this shows
    // that its value comes back with it.
    EXPECT_EQ(valueText(at(object, 0, 0)), "5");

    ASSERT_EQ(run("Redo"), 1);
    EXPECT_EQ(structureOf(object), after);
    EXPECT_EQ(cellsOf(object), cellsAfter);
    c.check(object);

    // Undoing once more shows that redo left the step ready to be taken back again.
    ASSERT_EQ(run("Undo"), 1);
    EXPECT_EQ(structureOf(object), before) << "again";
  }
}

TEST_F(TableModel, TypedValuesAreClassifiedAndShown) {
  struct Case {
    const char *typed;
    int32_t kind;
    double number;
    const char *shown;
  };
  // A lone sign or point is the number 0, and "1-2" is read up to the second minus. A comma, a
  // space or an exponent makes the entry text, with the number 0. The last case keeps its full
  // value and is only shown rounded to five decimals.
  const Case cases[] = {
      {"12", VALUE_NUMBER, 12, "12"},
      {"-12.5", VALUE_NUMBER, -12.5, "-12.5"},
      {".5", VALUE_NUMBER, 0.5, "0.5"},
      {"-", VALUE_NUMBER, 0, "0"},
      {".", VALUE_NUMBER, 0, "0"},
      {"1-2", VALUE_NUMBER, 1, "1"},
      {"1,000", VALUE_TEXT, 0, "1,000"},
      {"12 ", VALUE_TEXT, 0, "12 "},
      {" 12", VALUE_TEXT, 0, " 12"},
      {"5e3", VALUE_TEXT, 0, "5e3"},
      {"A1", VALUE_TEXT, 0, "A1"},
      {"5=5", VALUE_TEXT, 0, "5=5"},
      {"12/25/03", VALUE_DATE, 0, "12/25/03"},
      {"10:30", VALUE_TIME, 0, "10:30"},
      {"", VALUE_TEXT, 0, ""},
      {"0.333333", VALUE_NUMBER, 0.333333, "0.33333"},
  };
  Object *object = newTable({0, 0, 3 * kInch, kInch}, 3, 2);
  ASSERT_NE(object, nullptr);
  TableCell *cell = at(object, 0, 1);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.typed);
    // One cell takes all the cases in turn, so each entry must also clear the last one's number:
    // "1-2" leaves 1, and "1,000" after it must give 0.
    setValue(object, cell, c.typed);
    EXPECT_EQ(cell->valuekind, c.kind);
    EXPECT_DOUBLE_EQ(cell->value, c.number);
    EXPECT_EQ(valueText(cell), c.typed);
    EXPECT_EQ(shown(object, cell), c.shown);
  }
  // A formula shows its result.
  object = newTable({0, 0, 3 * kInch, kInch}, 3, 2);
  ASSERT_NE(object, nullptr);
  setValue(object, at(object, 0, 0), "2.25");
  setValue(object, at(object, 1, 0), ".75");
  setValue(object, at(object, 2, 0), "=SUM(A1:B2)");
  EXPECT_EQ(at(object, 2, 0)->valuekind, VALUE_FORMULA);
  // 2.25 + 0.75 = 3, with the empty A2 and B2 adding nothing. The refresh comes before the text is
  // read, as this test never calls TABLE_Recalculate itself.
  TABLE_RefreshDamagedCells(object);
  EXPECT_EQ(shown(object, at(object, 2, 0)), "3");

  // Formats are classified alike and change nothing shown.
  struct Format {
    const char *format;
    int32_t kind;
  };
  const Format formats[] = {{"$##,###.##", FORMAT_TEXT},
                            {"0.00", FORMAT_NUMBER},
                            {"=A", FORMAT_GENERAL},
                            {"1/2", FORMAT_DATE},
                            {"1:2", FORMAT_TIME}};
  for (const Format &f : formats) {
    const talvenor::vlm::ItemBytes items = itemsOf(f.format);
    TABLE_SetCellFormat(object, at(object, 0, 0), items.data(), static_cast<uint32_t>(items.size()), nullptr);
    EXPECT_EQ(at(object, 0, 0)->formatkind, f.kind) << f.format;
    EXPECT_EQ(shown(object, at(object, 0, 0)), "2.25") << f.format;
  }
}

TEST_F(TableModel, ShownTextKeepsItsCommands) {
  Object *object = newTable({0, 0, kInch, kInch}, 1, 1);
  ASSERT_NE(object, nullptr);
  TableCell *cell = at(object, 0, 0);
  // A bold command, then the old characters, then a command after them.
  talvenor::vlm::ItemBytes items;
  talvenor::vlm::addCommand(items, TEXT_TRACKING, TEXTFLAG_ATTRIBUTE, {1});
  for (char c : std::string("old")) talvenor::vlm::addVnum(items, static_cast<uint8_t>(c));
  talvenor::vlm::addCommand(items, TEXT_TRACKTABLE, TEXTFLAG_ATTRIBUTE, {2});
  // The cell holds a single text handle, so the old one is freed before it is replaced.
  TV_MHFree(cell->text);
  cell->text = TV_MHAlloc(vlmApp, TEXTSTREAM_HEADER + items.size(), 0);
  ASSERT_NE(cell->text, nullptr);
  // The stream's length covers the items only, not the header it is stored in.
  const auto length = static_cast<int32_t>(items.size());
  std::memcpy(cell->text->data, &length, sizeof length);
  std::memcpy(static_cast<uint8_t *>(cell->text->data) + TEXTSTREAM_HEADER, items.data(), items.size());

  setValue(object, cell, "42");
  EXPECT_EQ(shown(object, cell), "42");
  // The new characters replace "old" while the commands on both sides stay, in their order.
  // Clearing the cell below must spare them too.
  EXPECT_EQ(commandsOf(cell->text), (std::vector<uint32_t>{TEXT_TRACKING, TEXT_TRACKTABLE}));
  TABLE_ClearCell(object, cell);
  EXPECT_EQ(cell->valuekind, VALUE_TEXT);
  EXPECT_EQ(shown(object, cell), "");
  EXPECT_EQ(commandsOf(cell->text), (std::vector<uint32_t>{TEXT_TRACKING, TEXT_TRACKTABLE}));
}

TEST_F(TableModel, ReferencesReadAndWriteAlike) {
  struct Name {
    uint16_t column;
    const char *text;
  };
  // Letters are base 26 digits with A as 0, not the usual spreadsheet naming: 26 is 1 * 26 + 0, so
  // BA, and 676 is 1 * 26 * 26, so BAA.
  const Name names[] = {{0, "A1"}, {25, "Z1"}, {26, "BA1"}, {51, "BZ1"}, {675, "ZZ1"}, {676, "BAA1"}};
  for (const Name &n : names) {
    char text[20] = {};
    EXPECT_EQ(TABLE_ColumnRowToA(n.column, 0, text), 1);
    EXPECT_STREQ(text, n.text);
    uint16_t column = 1, row = 1;
    EXPECT_EQ(atocolumnrow(text, &column, &row), 0);
    EXPECT_EQ(column, n.column);
    EXPECT_EQ(row, 0);
  }
  struct Read {
    const char *text;
    uint16_t column, row;
  };
  // A leading A adds nothing, so AA1 is A1. Dollar signs are skipped and lower case is accepted. A
  // row that is absent, 0 or too large reads as 65535, while the column is still given.
  const Read reads[] = {{"AA1", 0, 0}, {"$b$12", 1, 11}, {"C", 2, 65535}, {"A0", 0, 65535}, {"A99999999", 0, 65535}};
  for (const Read &r : reads) {
    // 7 is none of the expected results, so a value left unwritten shows up.
    uint16_t column = 7, row = 7;
    atocolumnrow(r.text, &column, &row);
    EXPECT_EQ(column, r.column) << r.text;
    EXPECT_EQ(row, r.row) << r.text;
  }
}

TEST_F(TableModel, FormulasReadTheirCells) {
  Object *object = newTable({0, 0, 3 * kInch, kInch}, 3, 2);
  ASSERT_NE(object, nullptr);
  setValue(object, at(object, 0, 0), "text");
  setValue(object, at(object, 1, 0), "4");
  struct Case {
    const char *formula;
    double value;
  };
  // Text and empty cells count as 0, and a range written backwards gives 0 rather than being
  // turned round. An unknown function or a broken expression also gives 0.
  const Case cases[] = {
      {"=A1", 0},        {"=AA1", 0}, {"=B1*2", 8},      {"=SUM(B1:A1)", 0},    {"=SUM(A1:B2)", 4},
      {"=NOSUCH(1)", 0}, {"=1+", 0},  {"=MAX(B1,3)", 4}, {"=SUM($A$1:B$2)", 4},
  };
  // C2 lies outside A1:B2, so no formula here reads its own cell.
  TableCell *c2 = at(object, 2, 1);
  for (const Case &c : cases) {
    setValue(object, c2, c.formula);
    // Several cases expect 0, so a wrong value is planted first to prove that the recalculation
    // wrote the result.
    c2->value = 99;
    TABLE_Recalculate(object);
    EXPECT_DOUBLE_EQ(c2->value, c.value) << c.formula;
  }
  // A formula as long as the scratch buffer allows still reads; a longer
  // one gives 0.
  std::string fits = "=1";
  while (fits.size() < 1020) fits += "+1";
  std::string longer = fits;
  while (longer.size() < 3000) longer += "+1";
  setValue(object, c2, fits);
  TABLE_Recalculate(object);
  // The text grows by two characters at a time to exactly 1020, which holds 510 ones: (1020 - 1 +
  // 1) / 2 = 510.
  EXPECT_DOUBLE_EQ(c2->value, static_cast<double>((fits.size() - 1 + 1) / 2));
  setValue(object, c2, longer);
  c2->value = 99;
  TABLE_Recalculate(object);
  EXPECT_DOUBLE_EQ(c2->value, 0);
}

TEST_F(TableModel, RecalculationFollowsTheListOrder) {
  Object *object = newTable({0, 0, 3 * kInch, kInch}, 3, 1);
  ASSERT_NE(object, nullptr);
  TableCell *a1 = at(object, 0, 0), *c1 = at(object, 2, 0);
  setValue(object, a1, "=3");
  a1->value = 5;  // as it was saved
  setValue(object, c1, "=A1*2");
  // A node has to leave the list before it is added again. At the head, C1 is worked out before
  // the A1 it depends on.
  TV_RemoveNode(c1);
  TV_AddNodeHead(tableOf(object).cells, c1);
  TABLE_Recalculate(object);
  EXPECT_DOUBLE_EQ(c1->value, 10) << "twice the old A1";
  EXPECT_DOUBLE_EQ(a1->value, 3);
  // One pass visits each cell once, in list order, and does not sort by dependency. The first pass
  // gave C1 = 5 * 2 and only then set A1 to 3, so it takes a second pass to give 3 * 2.
  TABLE_Recalculate(object);
  EXPECT_DOUBLE_EQ(c1->value, 6);
}

TEST_F(TableModel, CopiesAndDeletionsKeepEveryCellWhole) {
  Object *source = newTable({0, 0, 2 * kInch, kInch}, 2, 2);
  ASSERT_NE(source, nullptr);
  setValue(source, at(source, 0, 0), "=B1+1");
  setValue(source, at(source, 1, 0), "41");
  // Recalculating before formatting puts 41 + 1 = 42 into the source's text, which the copy is
  // later expected to show.
  TABLE_Recalculate(source);
  TABLE_FormatCell(nullptr, source, at(source, 0, 0));

  auto *copy = reinterpret_cast<Object *>(
      VLM_ObjectEvent(source, OBJEVENT_DUPLICATE, OBJTAG_Parent, page1, OBJTAG_Mode, 1, TAG_END));
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(copy->kind, KIND_TABLE);
  ASSERT_EQ(cellsOf(copy).size(), 4u);
  for (TableCell *cell : cellsOf(copy)) {
    EXPECT_EQ(cell->node.parent, copy);
    for (TableCell *other : cellsOf(source)) {
      EXPECT_NE(cell, other);
      // Null is allowed, but a handle in use must differ from the source's, or deleting one table
      // would take the other's paint or text.
      EXPECT_TRUE(!cell->fill || cell->fill != other->fill);
      EXPECT_TRUE(!cell->text || cell->text != other->text);
    }
  }

  // The source deleted with undo, undone, then deleted for good.
  UndoCapture *capture = VLM_BeginUndoCapture(document, "delete");
  ASSERT_NE(capture, nullptr);
  // Taking the object off its page and deleting it share one capture, so a single Undo brings back
  // both.
  ASSERT_EQ(VLM_RemoveObject(source, capture), 1);
  VLM_ObjectEvent(source, OBJEVENT_DELETE, OBJTAG_Capture, capture, TAG_END);
  VLM_EndUndoCapture(capture);
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(cellsOf(source).size(), 4u);
  EXPECT_EQ(valueText(at(source, 1, 0)), "41");
  // Deleted again: the step that keeps it is dropped with the document.
  capture = VLM_BeginUndoCapture(document, "delete again");
  ASSERT_NE(capture, nullptr);
  ASSERT_EQ(VLM_RemoveObject(source, capture), 1);
  VLM_ObjectEvent(source, OBJEVENT_DELETE, OBJTAG_Capture, capture, TAG_END);
  VLM_EndUndoCapture(capture);

  // Read only after the source was deleted, so anything the copy still shared with it would show
  // here.
  EXPECT_EQ(valueText(at(copy, 0, 0)), "=B1+1");
  EXPECT_EQ(charactersOf(at(copy, 0, 0)->text), "42");
  TABLE_Recalculate(copy);
  // The copied formula reads B1 of its own table.
  EXPECT_DOUBLE_EQ(at(copy, 0, 0)->value, 42);
}

TEST_F(TableModel, AMadeTableGoesWithItsStepAndComesBack) {
  UndoCapture *capture = VLM_BeginUndoCapture(document, "draw");
  ASSERT_NE(capture, nullptr);
  Object *object = newTable({0, 0, 2 * kInch, kInch}, 2, 2, capture);
  ASSERT_NE(object, nullptr);
  VLM_EndUndoCapture(capture);
  const std::string made = structureOf(object);
  ASSERT_EQ(run("Undo"), 1);
  ASSERT_EQ(run("Redo"), 1);
  // The same pointer is used after undo and redo, so undoing the creation must keep the object
  // rather than free it.
  EXPECT_EQ(structureOf(object), made);
  ASSERT_EQ(run("Undo"), 1);
  // The redo step is dropped with the document: the table's cells with it.
}

}  // namespace
