// Tables by script: DrawTable, the cell commands with undo and redo,
// SetTable and GetTable, the moves of selected cells, copies, and the host
// functions with which loading filters build tables, as the plain text
// filter does when a text is placed as a drawing.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "VellumetHost.h"
#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "kinds/kinds.h"
#include "kinds/table_internal.h"
#include "kinds/tests/table_fixture.h"
#include "objects/objects.h"
#include "paint/paint.h"
#include "print/print.h"
#include "tests/filter_fixture.h"
#include "tests/object_fixture.h"
#include "text/text.h"

namespace {

namespace tbl = talvenor::vlm::table;

using Cells = std::vector<std::pair<int, int>>;

// Fixture for the tests below. Its helpers name cells as zero-based column and row, so B3 is 1, 2.
// They work on the current document and its first page: draw() makes a table, select() and
// selectedCells() write and read the document's selection, and structureOf() turns a table into a
// string, so that states before and after undo can be compared in one step.
class TableCommands : public ObjectTest {
 protected:
  // The table a DrawTable line makes, or NULL when it made none.
  Object *draw(const std::string &words) {
    // Counting before and after proves that the command added exactly one object. The new one is
    // then the last in the page's list, and an object of another kind counts as a failure too.
    const size_t before = objectsOf(page1->objects).size();
    if (!run("DrawTable " + words)) return nullptr;
    const std::vector<Object *> objects = objectsOf(page1->objects);
    if (objects.size() != before + 1) return nullptr;
    return objects.back()->kind == KIND_TABLE ? objects.back() : nullptr;
  }

  // Dereferences at once, so the object must be a table. Tests reach this after draw() or
  // Mnew_table() has answered an object.
  static Table &tableOf(Object *object) { return *talvenor::vlm::table::of(object); }

  // The last argument 1 asks for a cell that starts at this very place. Once A1:B2 is joined,
  // at(o, 1, 1) answers NULL, although the joined cell covers that place.
  static TableCell *at(Object *object, int column, int row) { return TABLE_FindCell(object, column, row, 1); }

  // Replaces the whole selection: the old one is cleared first, then the object and its cell parts
  // are added between begin and end. An empty list selects the table with no cell, which the cell
  // commands treat differently from a selected cell.
  void select(Object *object, const Cells &cells) {
    VLM_ClearSelection(document);
    VLM_BeginObjectSelection(document);
    VLM_AddObjectToSelection(object);
    for (const auto &[column, row] : cells) {
      OBPart part{};
      part.kind = OBPART_CELL;
      part.cell[0] = static_cast<uint16_t>(column);
      part.cell[1] = static_cast<uint16_t>(row);
      VLM_AddPartToSelection(object, &part);
    }
    VLM_EndObjectSelection(document);
  }

  // The result is sorted by column and then row, so a test need not know the order in which parts
  // were added. An empty answer can mean either that the table is not selected or that it is
  // selected without cells.
  Cells selectedCells(Object *object) {
    Cells cells;
    OBEntry *entry = VLM_FindObjectInOBList(document->selection, object);
    if (!entry) return cells;
    for (OBPart *part = VLM_FirstPart(entry, OBPART_CELL); part; part = VLM_NextPart(part))
      cells.emplace_back(part->cell[0], part->cell[1]);
    std::sort(cells.begin(), cells.end());
    return cells;
  }

  // Gives columns x rows, the column widths and then the cells in list order with place, span and
  // value. For instance a joined cell at the corner holding 7 reads "[0,0 2x1 7]". Row heights,
  // the box and fills are not in the string, so tests that depend on them compare them separately.
  static std::string structureOf(Object *object) {
    Table &t = tableOf(object);
    std::string out = std::to_string(t.columns) + "x" + std::to_string(t.rows);
    for (uint32_t i = 0; i < t.columns; ++i) out += ' ' + std::to_string(tbl::columnSizes(&t)[i].size);
    for (TableCell *cell : cellsOf(object))
      out += " [" + std::to_string(cell->column) + "," + std::to_string(cell->row) + " " +
             std::to_string(cell->columnspan) + "x" + std::to_string(cell->rowspan) + " " +
             charactersOf(cell->valuetext) + "]";
    return out;
  }
};

TEST_F(TableCommands, DrawTableMakesItsGrid) {
  struct Case {
    const char *words;
    int columns, rows;
    COORD columnwidth, rowheight;
  };
  // The words are left, top, right and bottom in inches, and a table drawn without ROWS and
  // COLUMNS has four of both. 1 1 4 2 is 3 inches by 1, hence columns of 3/4 and rows of 1/4 inch.
  // The second case gives the corners the other way round and must end in the same box.
  const Case cases[] = {
      {"1 1 4 2", 4, 4, 3 * kInch / 4, kInch / 4},
      {"4 2 1 1", 4, 4, 3 * kInch / 4, kInch / 4},
      {"1 1 4 2 ROWS 2 COLUMNS 3", 3, 2, kInch, kInch / 2},
  };
  for (const Case &c : cases) {
    Object *object = draw(c.words);
    ASSERT_NE(object, nullptr) << c.words;
    Table &t = tableOf(object);
    EXPECT_EQ(t.columns, c.columns) << c.words;
    EXPECT_EQ(t.rows, c.rows) << c.words;
    EXPECT_EQ(tbl::columnSizes(&t)[0].size, c.columnwidth) << c.words;
    EXPECT_EQ(tbl::rowSizes(&t)[0].size, c.rowheight) << c.words;
    EXPECT_EQ(cellsOf(object).size(), static_cast<size_t>(c.columns * c.rows));
    EXPECT_TRUE(object->flags & OBFLAG_STROKED);
    EXPECT_EQ(t.box.left, kInch);
    EXPECT_EQ(t.box.top, kInch);
  }
  // Counts of zero, a word, a fraction, a count that does not fit 16 bits, and a box with its
  // fourth coordinate left out. All must fail before an object reaches the page.
  const char *refused[] = {"1 1 4 2 ROWS 0",     "1 1 4 2 COLUMNS 0",   "1 1 4 2 ROWS x",
                           "1 1 4 2 ROWS 65536", "1 1 4 2 COLUMNS 2.5", "1 1 4"};
  for (const char *words : refused) {
    const size_t before = objectsOf(page1->objects).size();
    EXPECT_EQ(run(std::string("DrawTable ") + words), 0) << words;
    EXPECT_EQ(error(), ERR_INVALIDPARAMETER) << words;
    EXPECT_EQ(objectsOf(page1->objects).size(), before) << words;
  }
  // Three tables were drawn, so two are left. If a refused line had left an undo step of its own,
  // this Undo would spend itself on that step and three tables would remain.
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(objectsOf(page1->objects).size(), 2u) << "the last table drawn is taken back";
}

TEST_F(TableCommands, CellCommandsUndoAndRedo) {
  // One row of the test: prepare shapes a freshly drawn table, the command runs on the selected
  // cells, and check looks at the result. Since check runs once after the command and again after
  // Redo, it has to look its cells up anew and must not change the table.
  struct Case {
    const char *name;
    const char *table;  // DrawTable words
    std::function<void(Object *)> prepare;
    Cells selected;
    const char *command;
    std::function<void(Object *)> check;
  };
  // Builds a prepare step that gives the cell at c, r a span of w columns and h rows. It does so
  // directly and not through JoinCell, so these cases do not depend on that command. The inner
  // function copies the four numbers, because it runs long after join has returned.
  auto join = [this](int c, int r, uint16_t w, uint16_t h) {
    return [=](Object *o) { TABLE_SetCellSize(o, at(o, c, r), w, h, nullptr); };
  };
  auto none = [](Object *) {};
  const Case cases[] = {
      {"insert before row 1 through A1:A3",
       "1 1 5 3",
       join(0, 0, 1, 3),
       {{1, 1}},
       "InsertCellRow",
       [](Object *o) {
         // A1 covers rows 0 to 2, and the new row goes in at row 1, inside that span. The joined
         // cell therefore grows from 3 rows to 4 and is not split. Column 1 gets a new cell
         // without a value but with a fill.
         EXPECT_EQ(at(o, 0, 0)->rowspan, 4);
         EXPECT_EQ(at(o, 1, 1)->valuekind, VALUE_NONE);
         EXPECT_NE(at(o, 1, 1)->fill, nullptr);
       }},
      {"insert after a cell over rows 2 and 3",
       "1 1 5 3 ROWS 5",
       join(1, 2, 1, 2),
       {{1, 2}},
       "InsertCellRow AFTER",
       [](Object *o) {
         // AFTER counts from the end of the joined cell: it covers rows 2 and 3, so the new row is
         // row 4. Had the row gone in after row 2, the joined cell would have grown over row 4 and
         // no cell would start at 1, 4.
         EXPECT_EQ(tableOf(o).rows, 6);
         EXPECT_NE(at(o, 1, 4), nullptr);
       }},
      {"insert a column after the last",
       "1 1 5 3",
       none,
       {{3, 0}},
       "InsertCellColumn AFTER",
       [](Object *o) { EXPECT_EQ(tableOf(o).columns, 5); }},
      {"delete a row through a joined cell",
       "1 1 5 3",
       join(0, 0, 1, 3),
       {{1, 1}},
       "DeleteCellRow",
       [](Object *o) { EXPECT_EQ(at(o, 0, 0)->rowspan, 2); }},
      {"delete the only row",
       "1 1 5 3 ROWS 1",
       none,
       {{0, 0}},
       "DeleteCellRow",
       [](Object *o) { EXPECT_TRUE(cellsOf(o).empty()); }},
      {"delete a column",
       "1 1 5 3",
       none,
       {{2, 2}},
       "DeleteCellColumn",
       [](Object *o) { EXPECT_EQ(tableOf(o).columns, 3); }},
      {"join A1 and C3",
       "1 1 5 3",
       none,
       {{0, 0}, {2, 2}},
       "JoinCell",
       [](Object *o) {
         // Two opposite corners are enough: the join takes the full rectangle between them, here 3
         // by 3, though seven of its nine cells were not selected.
         EXPECT_EQ(at(o, 0, 0)->columnspan, 3);
         EXPECT_EQ(at(o, 0, 0)->rowspan, 3);
       }},
      {"join A2 and B1",
       "1 1 5 3",
       none,
       {{0, 1}, {1, 0}},
       "JoinCell",
       [](Object *o) {
         // The rectangle around A2 and B1 is A1:B2, so the joined cell starts at A1, which was not
         // selected itself. A1 holds the 7 that the loop below set, and that value must survive,
         // while the cell at 1, 1 is gone.
         EXPECT_EQ(at(o, 0, 0)->columnspan, 2);
         EXPECT_EQ(charactersOf(at(o, 0, 0)->valuetext), "7") << "A1 keeps its value";
         EXPECT_EQ(at(o, 1, 1), nullptr);
       }},
      {"break A1:B2",
       "1 1 5 3",
       join(0, 0, 2, 2),
       {{0, 0}},
       "BreakCell",
       [this](Object *o) {
         // The grid has 4 by 4 places, and joining A1:B2 left 13 cells. Breaking brings three
         // cells back without values and selects all four places that the joined cell covered.
         EXPECT_EQ(cellsOf(o).size(), 16u);
         EXPECT_EQ(at(o, 1, 1)->valuekind, VALUE_NONE);
         EXPECT_EQ(selectedCells(o), (Cells{{0, 0}, {0, 1}, {1, 0}, {1, 1}}));
       }},
      {"a column width on a joined cell",
       "1 1 5 3",
       join(1, 0, 2, 1),
       {{1, 0}},
       "SetCell COLUMNWIDTH 0.5",
       [](Object *o) {
         // The table is 4 inches wide with four columns, so both columns under the joined cell
         // start at 1 inch. The width goes to the cell's first column alone; it is neither shared
         // out nor applied to the second.
         EXPECT_EQ(tbl::columnSizes(&tableOf(o))[1].size, kInch / 2);
         EXPECT_EQ(tbl::columnSizes(&tableOf(o))[2].size, kInch);
       }},
      {"values on three cells",
       "1 1 5 3",
       none,
       {{0, 0}, {1, 1}, {2, 2}},
       "SetCell VALUE 12.5 FORMAT 0.00",
       [](Object *o) {
         for (int i = 0; i < 3; ++i) {
           EXPECT_DOUBLE_EQ(at(o, i, i)->value, 12.5);
           EXPECT_EQ(at(o, i, i)->formatkind, FORMAT_NUMBER);
         }
       }},
      {"clear a cell",
       "1 1 5 3",
       none,
       {{0, 0}},
       "ClearCell",
       [](Object *o) { EXPECT_EQ(at(o, 0, 0)->valuekind, VALUE_TEXT); }},
  };
  // Every case draws a further table on the same page, which draw() allows because it compares
  // counts instead of expecting a fixed number.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Object *object = draw(c.table);
    ASSERT_NE(object, nullptr);
    c.prepare(object);
    select(object, {{0, 0}});
    // Gives A1 a value before the command, so that a join, break or clear has content to keep or
    // lose. It is a separate undo step made before the snapshot, so the single Undo below must
    // stop short of it.
    ASSERT_EQ(run("SetCell VALUE 7"), 1);
    select(object, c.selected);
    const std::string before = structureOf(object);
    // The pointers are kept besides the string: undo has to put back the very same cell objects in
    // the same order, not new cells that merely look alike.
    const std::vector<TableCell *> cellsBefore = cellsOf(object);
    ASSERT_EQ(run(c.command), 1) << errorText();
    c.check(object);
    const std::string after = structureOf(object);
    ASSERT_EQ(run("Undo"), 1);
    EXPECT_EQ(structureOf(object), before);
    EXPECT_EQ(cellsOf(object), cellsBefore);
    ASSERT_EQ(run("Redo"), 1);
    EXPECT_EQ(structureOf(object), after);
    // Checks the redone state with the same function. The string comparison alone would miss what
    // structureOf() leaves out, such as fills, number formats and the selection.
    c.check(object);
  }
}

TEST_F(TableCommands, GetAndSetAnswerOnlyTables) {
  Object *object = draw("1 1 4 2 ROWS 2 COLUMNS 3");
  ASSERT_NE(object, nullptr);
  // With the table selected but no cell, GetCell still succeeds and leaves the variable unset. A
  // script must therefore test the variable and not the result.
  select(object, {});
  ASSERT_EQ(run("GetCell VALUE v"), 1) << "no selected cell: nothing to answer";
  EXPECT_EQ(variable("v"), nullptr);
  select(object, {{1, 0}});
  ASSERT_EQ(run("SetCell VALUE =2*3"), 1);
  ASSERT_EQ(run("GetCell VALUE v FORMAT f"), 1);
  ASSERT_NE(variable("v"), nullptr);
  // VALUE answers the formula as it was entered, while the cell's text shows its result, 2*3 = 6.
  // The two are held in different fields, valuetext and text.
  EXPECT_STREQ(variable("v")->text, "=2*3");
  EXPECT_STREQ(variable("f")->text, "");
  EXPECT_EQ(charactersOf(at(object, 1, 0)->text), "6");

  ASSERT_EQ(run("SetTable NAME Prices AUTHOR Ann"), 1);
  ASSERT_EQ(run("GetTable ROWS r COLUMNS c NAME n AUTHOR a POSITION p"), 1);
  // Besides filling the variables, GetTable answers the object's id as its result, so a script can
  // pass it on as an OBJECTID.
  EXPECT_EQ(resultInt(), static_cast<int32_t>(object->id));
  EXPECT_EQ(variable("r")->integer, 2);
  EXPECT_EQ(variable("c")->integer, 3);
  EXPECT_STREQ(variable("n")->text, "Prices");
  EXPECT_STREQ(variable("a")->text, "Ann");
  EXPECT_NE(entry("p", "RIGHT"), nullptr);
  // 300 characters are more than either field takes. The command still succeeds and cuts them, to
  // 64 for the name and 256 for the description.
  const std::string longName(300, 'x');
  ASSERT_EQ(run("SetTable NAME " + longName + " DESC " + longName), 1);
  EXPECT_EQ(tableOf(object).name.length, 64u) << "cut to the field";
  EXPECT_EQ(tableOf(object).description.length, 256u);

  // The table is still on the page, but with the box drawn after it the commands no longer find it
  // by themselves. They fail with ERR_NOTABLE and do not search the page for a table.
  ASSERT_NE(drawBox("1 3 2 4"), nullptr);
  EXPECT_EQ(run("GetTable ROWS r"), 0);
  EXPECT_EQ(error(), ERR_NOTABLE);
  EXPECT_EQ(errorText(), "No Table");
  EXPECT_EQ(run("SetTable NAME x"), 0);
  EXPECT_EQ(error(), ERR_NOTABLE);
}

TEST_F(TableCommands, SelectedCellsMove) {
  Object *object = draw("1 1 4 2 ROWS 3 COLUMNS 3");
  ASSERT_NE(object, nullptr);
  struct Case {
    // Holds two pairs when a cell is to be joined, as {0, 0} and {2, 1} for A1:B1, and nothing
    // when the grid stays plain.
    Cells join;  // top-left, then the span
    std::pair<int, int> from;
    uint16_t direction;
    std::pair<int, int> to;
  };
  // Directions 1 and 2 step back and forward through the cells and wrap round at the ends. 3, 4, 5
  // and 6 go up, down, left and right and stop at the edge. A joined cell counts as one: next from
  // A1:B1 lands on C1, and up from B3 meets place 1, 1, which belongs to the cell starting at 0,
  // 1.
  const Case cases[] = {
      {{{0, 0}, {2, 1}}, {0, 0}, 2, {2, 0}},  // next from A1 with A1:B1 joined
      {{}, {2, 2}, 2, {0, 0}},                // next from the last cell
      {{}, {0, 0}, 1, {2, 2}},                // previous from A1
      {{{0, 1}, {2, 1}}, {1, 2}, 3, {0, 1}},  // up from B3 into A2:B2
      {{}, {2, 1}, 6, {2, 1}},                // right from the last column stays
      {{}, {1, 1}, 4, {1, 2}},
      {{}, {1, 1}, 5, {0, 1}},
  };
  for (const Case &c : cases) {
    // The cases share one table, so a join left by the case before is first broken up into single
    // cells.
    for (TableCell *cell : cellsOf(object))
      if (cell->columnspan > 1 || cell->rowspan > 1) TABLE_SetCellSize(object, cell, 1, 1, nullptr);
    if (!c.join.empty())
      TABLE_SetCellSize(object, at(object, c.join[0].first, c.join[0].second), static_cast<uint16_t>(c.join[1].first),
                        static_cast<uint16_t>(c.join[1].second), nullptr);
    select(object, {c.from});
    OBEntry *entry = VLM_FindObjectInOBList(document->selection, object);
    ASSERT_NE(entry, nullptr);
    // The event is handed the table's entry in the selection list and changes the parts in it.
    // That is why the entry is looked up anew after select(), and why the outcome is read from the
    // document's selection.
    EXPECT_EQ(VLM_ObjectEvent(object, OBJEVENT_SELECTPART, OBJTAG_Data, entry, OBJTAG_Mode, c.direction, TAG_END), 1u);
    EXPECT_EQ(selectedCells(object), (Cells{c.to})) << c.from.first << "," << c.from.second << " by " << c.direction;
  }
}

TEST_F(TableCommands, DuplicatesStandAlone) {
  Object *object = draw("1 1 4 2 ROWS 2 COLUMNS 2");
  ASSERT_NE(object, nullptr);
  select(object, {{0, 0}});
  ASSERT_EQ(run("SetCell VALUE 5"), 1);
  ASSERT_EQ(run("Duplicate"), 1) << errorText();
  const std::vector<Object *> objects = objectsOf(page1->objects);
  ASSERT_EQ(objects.size(), 2u);
  Object *copy = objects.back();
  ASSERT_EQ(copy->kind, KIND_TABLE);
  // Deleting the original shows that the copy has its own cells, value texts and fills. With
  // shared ones, the checks below would read things that belong to the deleted table.
  ASSERT_EQ(run("DeleteObject OBJECTID " + std::to_string(object->id)), 1) << errorText();
  EXPECT_EQ(cellsOf(copy).size(), 4u);
  EXPECT_EQ(charactersOf(at(copy, 0, 0)->valuetext), "5");
  EXPECT_NE(at(copy, 0, 0)->fill, nullptr);
  // Undo runs backwards: the first takes back the delete and the second the duplicate.
  ASSERT_EQ(run("Undo"), 1);
  ASSERT_EQ(run("Undo"), 1);
}

TEST_F(TableCommands, FiltersBuildTablesThroughTheHost) {
  // The widths come as an array with one entry for each column. Together they make 3 inches, the
  // width of the box from 1 to 4 inches passed below.
  const int32_t widths[] = {kInch, 2 * kInch};
  const TagItem tableTags[] = {
      {0x800000C9u, 2}, {0x800000DEu, 2}, {0x800000CAu, reinterpret_cast<uintptr_t>(widths)}, {TAG_END, 0}};
  Object *object = Mnew_table(page1, kInch, kInch, 4 * kInch, 2 * kInch, tableTags);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(tableOf(object).rows, 2);
  EXPECT_EQ(tbl::columnSizes(&tableOf(object))[1].size, 2 * kInch);

  // A value text whose number is read, a fill, and handles that lie about
  // their length.
  MHandle value = TV_MHAlloc(vlmApp, 4 + 6, 0);
  // A text handle starts with a 4-byte length and the bytes follow. This one has room for six
  // bytes but says two, so "42" is the whole text and the other four bytes must not be read.
  const int32_t valueLength = 2;
  std::memcpy(value->data, &valueLength, 4);
  std::memcpy(static_cast<uint8_t *>(value->data) + 4, "42", 2);
  MHandle liar = TV_MHAlloc(vlmApp, 4 + 2, 0);
  // Claims 2^30 bytes in a handle that has room for two after the length. A reader has to take the
  // smaller of the two figures, or it would run far past the allocation.
  const int32_t huge = 1 << 30;
  std::memcpy(liar->data, &huge, 4);
  const TagItem cellTags[] = {{0x800000D2u, VALUE_NUMBER},
                              {0x800000D3u, reinterpret_cast<uintptr_t>(value)},
                              {0x800000D4u, reinterpret_cast<uintptr_t>(liar)},
                              {0x800000D1u, reinterpret_cast<uintptr_t>(liar)},
                              {TAG_END, 0}};
  auto *cell = static_cast<TableCell *>(Mnew_cell(object, 0, 0, 1, 1, cellTags));
  ASSERT_NE(cell, nullptr);
  // No tag gives the number itself: 42 is read from the value text because the kind is
  // VALUE_NUMBER.
  EXPECT_DOUBLE_EQ(cell->value, 42);
  EXPECT_TRUE(cell->flags & CELL_LOADED);
  uint32_t length = 0;
  talvenor::vlm::fsdStream(cell->fill, &length);
  EXPECT_EQ(length, 2u) << "the length cut to the handle";
  // Cells a damaged file makes: past the grid, spans of 0.
  EXPECT_NE(Mnew_cell(object, 1, 1, 5, 1, nullptr), nullptr);
  EXPECT_NE(Mnew_cell(object, 1, 0, 0, 0, nullptr), nullptr);
  // The object here is a box and not a table, so the call answers NULL and makes nothing.
  EXPECT_EQ(Mnew_cell(drawBox("5 5 6 6"), 0, 0, 1, 1, nullptr), nullptr);
  // Being answered a cell does not mean that the grid has it: after the two odd cells above, place
  // 1, 1 has none, with either value of the last argument.
  EXPECT_EQ(TABLE_FindCell(object, 1, 1, 1), nullptr);
  EXPECT_EQ(TABLE_FindCell(object, 1, 1, 0), nullptr);

  // Read back as a saving filter reads.
  MHandle out = TV_MHAlloc(vlmApp, 0, 0);
  // Starting values that the call cannot leave in place unnoticed: neither -1 as a kind nor 0 rows
  // is an expected answer.
  int32_t kind = -1, rows = 0;
  const TagItem ask[] = {
      {0x800000D2u, reinterpret_cast<uintptr_t>(&kind)}, {0x800000D3u, reinterpret_cast<uintptr_t>(out)}, {TAG_END, 0}};
  ASSERT_EQ(Mget_cellattr(cell, ask), 1);
  EXPECT_EQ(kind, VALUE_NUMBER);
  // The handle was empty and is resized to what is written: 4 bytes of length and the 2 of "42".
  // The ten bytes of the handle passed in do not come back.
  ASSERT_EQ(out->size, 6u);
  EXPECT_EQ(std::memcmp(static_cast<uint8_t *>(out->data) + 4, "42", 2), 0);
  const TagItem askRows[] = {{0x800000C9u, reinterpret_cast<uintptr_t>(&rows)}, {TAG_END, 0}};
  ASSERT_EQ(Mget_tableattr(object, askRows), 1);
  EXPECT_EQ(rows, 2);

  // Fewer rows cut the cells below; the loaded event keeps the texts.
  const TagItem fewer[] = {{0x800000C9u, 1}, {TAG_END, 0}};
  ASSERT_EQ(Mset_tableattr(object, fewer), 1);
  for (TableCell *c : cellsOf(object)) EXPECT_LE(c->row + c->rowspan, 1);
  TM2D *map = TV_CreateTM2D(vlmApp);
  VLM_ObjectEvent(object, OBJEVENT_LOADED, OBJTAG_TM2D, map, TAG_END);
  TV_FreeTM2D(map);
  EXPECT_FALSE(cell->flags & CELL_LOADED);
  // The three handles stay the caller's. Passing them in tags gives nothing away, and they are
  // freed here after the cell is finished.
  TV_MHFree(value);
  TV_MHFree(liar);
  TV_MHFree(out);
}

// Gives a text's stored bytes as they are. The length is passed to the string, so zero bytes
// inside a text are kept and do not end it.
std::string bytesOf(MHandle text) {
  const talvenor::vlm::TextBytes bytes = talvenor::vlm::textBytes(text);
  return std::string(reinterpret_cast<const char *>(bytes.items), static_cast<size_t>(bytes.length));
}

// Raw edits of a cell's text reach only its bytes, and undo and redo give
// back the same bytes; a walk from the first cell visits the cells in list
// order.
TEST_F(TableCommands, CellTextTakesRawEditsWithUndo) {
  Object *object = draw("1 1 4 2 ROWS 2 COLUMNS 2");
  ASSERT_NE(object, nullptr);
  OBPart part{};
  part.kind = OBPART_CELL;
  part.cell[0] = 1;
  part.cell[1] = 1;
  // The event answers a number that is really a pointer to a new TextEdit, or 0. The caller owns
  // it and frees it with TV_MFree.
  auto *edit =
      reinterpret_cast<TextEdit *>(VLM_ObjectEvent(object, OBJEVENT_TEXTEDIT, OBJTAG_TextPosition, &part, TAG_END));
  ASSERT_NE(edit, nullptr);
  TableCell *b2 = at(object, 1, 1);
  ASSERT_EQ(edit->cell, b2);
  ASSERT_EQ(Mwrite_celltextdata(b2, reinterpret_cast<const uint8_t *>("abc"), 3), 1);
  edit->text = b2->text;

  struct Case {
    uint32_t event, offset, length;
    const char *bytes;
    const char *after;
  };
  // Every case starts from "abc". Inserting at 3, the length, is allowed and appends; replacing 2
  // bytes at 0 leaves "c" standing; deleting 2 at 1 leaves "a".
  const Case cases[] = {
      {TEE_INSERTTEXT, 1, 2, "XY", "aXYbc"},
      {TEE_REPLACETEXT, 0, 2, "QR", "QRc"},
      {TEE_DELETETEXT, 1, 2, nullptr, "a"},
      {TEE_INSERTTEXT, 3, 1, "Z", "abcZ"},
  };
  for (const Case &c : cases) {
    // The capture collects the edit for undo. It has to be begun before the event, passed along in
    // its tags, and ended before Undo runs, so that the edit is one finished step.
    UndoCapture *capture = VLM_BeginUndoCapture(document, "edit");
    ASSERT_NE(capture, nullptr);
    const TagItem tags[] = {{TEETAG_Offset, c.offset},
                            {TEETAG_Length, c.length},
                            {TEETAG_Data, reinterpret_cast<uintptr_t>(c.bytes)},
                            {TEETAG_Capture, reinterpret_cast<uintptr_t>(capture)},
                            {TAG_END, 0}};
    // The edit holds its own copy of the cell's text handle. It is matched to the cell again
    // before the event, since undo and redo have worked on the cell since the last one.
    edit->text = b2->text;
    EXPECT_EQ(VLM_TextEditEventA(edit, c.event, tags), 1u) << c.after;
    VLM_EndUndoCapture(capture);
    EXPECT_EQ(bytesOf(b2->text), c.after);
    EXPECT_TRUE(b2->flags & CELL_RELAYOUT);
    ASSERT_EQ(run("Undo"), 1);
    EXPECT_EQ(bytesOf(b2->text), "abc") << c.after;
    ASSERT_EQ(run("Redo"), 1);
    EXPECT_EQ(bytesOf(b2->text), c.after);
    // Back to "abc", which the next case and the refused edits below count on.
    ASSERT_EQ(run("Undo"), 1);
  }
  // Edits past the text change nothing.
  const Case refused[] = {
      {TEE_INSERTTEXT, 4, 1, "Z", ""}, {TEE_REPLACETEXT, 2, 2, "ZZ", ""}, {TEE_DELETETEXT, 0, 9, nullptr, ""}};
  for (const Case &c : refused) {
    const TagItem tags[] = {{TEETAG_Offset, c.offset},
                            {TEETAG_Length, c.length},
                            {TEETAG_Data, reinterpret_cast<uintptr_t>(c.bytes)},
                            {TAG_END, 0}};
    EXPECT_EQ(VLM_TextEditEventA(edit, c.event, tags), 0u);
    EXPECT_EQ(bytesOf(b2->text), "abc");
  }
  TV_MFree(edit);

  // A box of layout coordinates names the cell under its centre.
  TM2D *map = VLM_CreateObjectTM2D(object);
  ASSERT_NE(map, nullptr);
  TableCell *a2 = at(object, 0, 1);
  // Fills in the cell's rect, which is read two lines down, so it has to come first.
  TABLE_CellRect(object, a2);
  COORD x = 0, y = 0;
  TV_ApplyTM2D(map, &x, &y, (a2->rect.left + a2->rect.right) / 2, (a2->rect.top + a2->rect.bottom) / 2);
  TV_FreeTM2D(map);
  // A box of 20 units around the mapped centre of the cell. The centre has to go through the
  // table's map because the event expects layout coordinates, while the cell's rect is in the
  // table's own.
  CBBox probe{x - 10, y - 10, x + 10, y + 10};
  edit = reinterpret_cast<TextEdit *>(VLM_ObjectEvent(object, OBJEVENT_TEXTEDIT, OBJTAG_Box, &probe, TAG_END));
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->cell, a2);
  TV_MFree(edit);

  std::vector<TableCell *> walked;
  // Without a part or a box the event starts at the first cell. From there each edit is asked for
  // the next one, until the answer is 0.
  auto *step = reinterpret_cast<TextEdit *>(VLM_ObjectEvent(object, OBJEVENT_TEXTEDIT, TAG_END));
  while (step) {
    walked.push_back(static_cast<TableCell *>(step->cell));
    // The next edit is found from the current one, so it has to be asked for before the current
    // one is freed.
    auto *next = reinterpret_cast<TextEdit *>(VLM_TextEditEventA(step, TEE_NEXTTEXTEDIT, nullptr));
    TV_MFree(step);
    step = next;
  }
  EXPECT_EQ(walked, cellsOf(object));
}

// A rubber band takes the table and every cell it touches; one that
// touches no cell takes the table alone. A turned table's handles are
// found where the turn shows them.
TEST_F(TableCommands, RubberBandsAndHandlesFollowTheTable) {
  Object *object = draw("1 1 3 2 ROWS 2 COLUMNS 2");
  ASSERT_NE(object, nullptr);
  TVD_Output *output = gd->measuringoutput;
  // Asks the table what a band takes, using a list of its own so that the document's selection is
  // not touched. The answer tells apart a table not taken at all and a table taken without cells,
  // which selectedCells() cannot do.
  auto selected = [&](Object *table, CBBox probe) {
    List *found = VLM_CreateOBList();
    EXPECT_EQ(VLM_ObjectEvent(table, OBJEVENT_GETSELECTION, OBJTAG_Data, found, OBJTAG_Box, &probe, OBJTAG_Output,
                              output, TAG_END),
              1u);
    Cells cells;
    OBEntry *entry = VLM_FindObjectInOBList(found, table);
    const bool taken = entry != nullptr;
    for (OBPart *part = entry ? VLM_FirstPart(entry, OBPART_CELL) : nullptr; part; part = VLM_NextPart(part))
      cells.emplace_back(part->cell[0], part->cell[1]);
    VLM_FreeOBList(found);
    std::sort(cells.begin(), cells.end());
    return std::make_pair(taken, cells);
  };
  // The table runs from 1 to 3 inches across and 1 to 2 down, so columns are 1 inch and rows half
  // an inch. This band surrounds it. The next one ends at 1.5 inches and touches the first column
  // alone, and the third covers 1 1/8 to 1 1/4 inches down, inside the first row.
  EXPECT_EQ(selected(object, {kInch / 2, kInch / 2, 4 * kInch, 3 * kInch}),
            std::make_pair(true, Cells{{0, 0}, {0, 1}, {1, 0}, {1, 1}}));
  EXPECT_EQ(selected(object, {kInch / 2, kInch / 2, kInch + kInch / 2, 3 * kInch}),
            std::make_pair(true, Cells{{0, 0}, {0, 1}}));
  EXPECT_EQ(selected(object, {kInch / 2, kInch + kInch / 8, kInch + kInch / 8, kInch + kInch / 4}),
            std::make_pair(true, Cells{{0, 0}}));
  EXPECT_EQ(selected(object, {5 * kInch, 5 * kInch, 6 * kInch, 6 * kInch}).first, false);
  // A table made without tags has no cells. The loaded event brings it into the state of a table
  // read from a file before it is probed.
  Object *empty = Mnew_table(page1, 4 * kInch, kInch, 6 * kInch, 2 * kInch, nullptr);
  ASSERT_NE(empty, nullptr);
  TM2D *page = TV_CreateTM2D(vlmApp);
  VLM_ObjectEvent(empty, OBJEVENT_LOADED, OBJTAG_TM2D, page, TAG_END);
  TV_FreeTM2D(page);
  EXPECT_EQ(selected(empty, {3 * kInch, kInch / 2, 5 * kInch, 3 * kInch}), std::make_pair(true, Cells{}))
      << "a band over a table of no cells takes the table alone";

  ASSERT_EQ(run("Rotate 30 OBJECTID " + std::to_string(object->id)), 1) << errorText();
  TM2D *map = TV_CreateTM2D(vlmApp);
  TM2D *turned = talvenor::vlm::turnedMap(map, *object);
  ASSERT_NE(turned, nullptr);
  const CBBox &b = tableOf(object).box;
  // The box stays unturned in the table's fields, and the turn lives in the map. Sending the
  // right-bottom corner through the turned map gives the place where its handle shows.
  COORD x = 0, y = 0;
  TV_ApplyTM2D(turned, &x, &y, b.right, b.bottom);
  // This box goes both ways: it carries the pointer's surroundings in, and when a handle is found
  // it comes back holding the box to drag, with the anchor on its left. The table's own box is not
  // changed.
  CBBox grab{x - 100, y - 100, x + 100, y + 100};
  EXPECT_EQ(VLM_ObjectEvent(object, OBJEVENT_POINTGRAB, OBJTAG_TM2D, map, OBJTAG_Box, &grab, TAG_END), 6u);
  EXPECT_EQ(grab.left, b.left) << "the anchor is the opposite corner";
  EXPECT_EQ(grab.right, b.right);
  // The plain right-top corner as the box gives it. After a turn of 30 degrees no handle is there,
  // so the event must answer 0.
  CBBox unturned{b.right - 100, b.top - 100, b.right + 100, b.top + 100};
  EXPECT_EQ(VLM_ObjectEvent(object, OBJEVENT_POINTGRAB, OBJTAG_TM2D, map, OBJTAG_Box, &unturned, TAG_END), 0u)
      << "no handle is left where the unturned corner was";
  TV_FreeTM2D(turned);
  TV_FreeTM2D(map);
}

// EditTable moves and resizes a table, its rows and columns following the
// new box; undo gives back the box and the sizes.
TEST_F(TableCommands, EditTableResizesRowsAndColumns) {
  Object *object = draw("1 1 3 2 ROWS 2 COLUMNS 2");
  ASSERT_NE(object, nullptr);
  const std::string before = structureOf(object);
  const CBBox box = tableOf(object).box;
  // The new box is 4 inches wide and 2 high, twice the old one both ways. The columns go from 1 to
  // 2 inches and the rows from half an inch to 1.
  ASSERT_EQ(run("EditTable POSITION 5 3 1 1 OBJECTID " + std::to_string(object->id)), 1) << errorText();
  Table &t = tableOf(object);
  EXPECT_EQ(t.box.left, kInch);
  EXPECT_EQ(t.box.right, 5 * kInch) << "corners given right-bottom first";
  EXPECT_EQ(tbl::columnSizes(&t)[0].size, 2 * kInch);
  EXPECT_EQ(tbl::rowSizes(&t)[1].size, kInch);
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(structureOf(object), before);
  EXPECT_EQ(tableOf(object).box.right, box.right);
  // Row heights are missing from structureOf(), so the undo of a row is checked by itself.
  EXPECT_EQ(tbl::rowSizes(&tableOf(object))[1].size, kInch / 2);
  EXPECT_EQ(run("EditTable POSITION 1 1 2 2 OBJECTID " + std::to_string(drawBox("1 3 2 4")->id)), 0)
      << "a box is no table";
}

// The text cursor moves from cell to cell as the cursor movements say: a
// move past the table's edge stays in the cell, a joined cell is reached
// from every place it covers, and each move leaves a caret at the start.
TEST_F(TableCommands, TheTextCursorMovesBetweenCells) {
  Object *object = draw("1 1 4 2 ROWS 3 COLUMNS 3");
  ASSERT_NE(object, nullptr);
  // Selecting the two corners and joining them makes B2:C3 one cell that starts at 1, 1. Many of
  // the moves below end there because it covers four of the nine places.
  select(object, {{1, 1}, {2, 2}});
  ASSERT_EQ(run("JoinCell"), 1) << errorText();
  const std::string id = std::to_string(object->id);
  ASSERT_EQ(run("SelectText INOBJECT " + id), 1) << errorText();
  ASSERT_EQ(TV_CountNodes(document->textselections), 1);
  auto *caret = static_cast<CellSelect *>(TV_FirstNode(document->textselections));
  ASSERT_EQ(caret->common.kind, TEXTKIND_CELL);
  // Without CELLINDEX the caret goes to the first cell.
  EXPECT_EQ(caret->cell, at(object, 0, 0));
  // A named cell, and one inside a joined cell, take the caret there.
  for (const auto &[words, cell] :
       {std::pair<const char *, std::pair<int, int>>{" CELLINDEX 2 0", {2, 0}}, {" CELLINDEX 2 2", {1, 1}}}) {
    SCOPED_TRACE(words);
    ASSERT_EQ(run("SelectText INOBJECT " + id + words), 1) << errorText();
    // Still one selection: SelectText replaces the earlier caret and does not add a second.
    ASSERT_EQ(TV_CountNodes(document->textselections), 1);
    EXPECT_EQ(static_cast<CellSelect *>(TV_FirstNode(document->textselections))->cell,
              at(object, cell.first, cell.second));
  }
  ASSERT_EQ(run("SelectText INOBJECT " + id), 1) << errorText();
  // Fetched again because SelectText has replaced the selection since the pointer was first taken.
  caret = static_cast<CellSelect *>(TV_FirstNode(document->textselections));

  struct Case {
    std::pair<int, int> from;
    const char *move;
    std::pair<int, int> to;
  };
  // A target is worked out as a place and then turned into the cell covering it: CELLEND means
  // place 2, 2 and so cell 1, 1. Places off the grid are pulled to its edge, so 9 9 becomes 2, 2
  // and -4 1 becomes 0, 1. CELLRIGHT from the joined cell stays, since that cell already reaches
  // the last column.
  const Case cases[] = {
      {{0, 0}, "CELLLEFT", {0, 0}},        {{0, 0}, "CELLUP", {0, 0}},       {{0, 0}, "CELLRIGHT", {1, 0}},
      {{2, 0}, "CELLRIGHT", {2, 0}},       {{1, 0}, "CELLDOWN", {1, 1}},     {{1, 1}, "CELLRIGHT", {1, 1}},
      {{1, 1}, "CELLDOWN", {1, 1}},        {{1, 1}, "CELLLEFT", {0, 1}},     {{0, 1}, "CELLRIGHT", {1, 1}},
      {{2, 0}, "CELLDOWN", {1, 1}},        {{0, 2}, "CELLSTART", {0, 0}},    {{0, 0}, "CELLEND", {1, 1}},
      {{0, 2}, "CELLROWEND", {1, 1}},      {{2, 0}, "CELLROWSTART", {0, 0}}, {{2, 0}, "CELLCOLUMNEND", {1, 1}},
      {{0, 2}, "CELLCOLUMNSTART", {0, 0}}, {{0, 0}, "CELL 2 0", {2, 0}},     {{0, 0}, "CELL 9 9", {1, 1}},
      {{0, 0}, "CELL -4 1", {0, 1}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.move) + " from " + std::to_string(c.from.first) + "," + std::to_string(c.from.second));
    ASSERT_EQ(run("TextCursor CELL " + std::to_string(c.from.first) + " " + std::to_string(c.from.second)), 1);
    ASSERT_EQ(caret->cell, at(object, c.from.first, c.from.second));
    ASSERT_EQ(run(std::string("TextCursor ") + c.move), 1) << errorText();
    EXPECT_EQ(caret->cell, at(object, c.to.first, c.to.second));
    // The caret keeps the text handle besides the cell, and the two have to change together, or
    // typing would go into the text of the cell just left.
    EXPECT_EQ(caret->common.text, caret->cell->text);
    EXPECT_EQ(caret->common.start, 0u);
    EXPECT_EQ(caret->common.end, 0u);
  }
  // A place given by half stays where it is.
  ASSERT_EQ(run("TextCursor CELL 2 0"), 1);
  // The column is given as 0 and the row is left out. If the missing row were taken as 0, the
  // caret would jump from 2, 0 to 0, 0.
  VLM_TextSelectEvent(caret, TSE_SETPOSITION, TSETAG_CellMove, CELLMOVE_AT, TSETAG_CellColumn, 0, TAG_END);
  EXPECT_EQ(caret->cell, at(object, 2, 0));
  ASSERT_EQ(run("GetCursor TYPE kind OBJECTID owner"), 1) << errorText();
  EXPECT_EQ(text(variable("kind")), "CELL");
  ASSERT_NE(variable("owner"), nullptr);
  EXPECT_EQ(variable("owner")->integer, static_cast<int32_t>(object->id));
}

// A selection on a cell follows raw edits of its text, and undo and redo
// give back its offsets with the bytes; a cell that leaves the table takes
// its selections along.
TEST_F(TableCommands, CellSelectionsFollowEditsAndLeaveWithTheirCell) {
  Object *object = draw("1 1 4 2 ROWS 2 COLUMNS 2");
  ASSERT_NE(object, nullptr);
  TableCell *b2 = at(object, 1, 1);
  ASSERT_EQ(Mwrite_celltextdata(b2, reinterpret_cast<const uint8_t *>("abcd"), 4), 1);
  // Built by hand on the stack, with the kind, the parent, the text, the table and the cell, so
  // there is nothing to free. It must not outlive this test.
  TextEdit edit{TEXTKIND_CELL, VLM_ParentLE(object), b2->text, object, b2};
  // Adds a selection from 1 to 3, the "bc" of "abcd", and answers a pointer to it.
  auto *range = reinterpret_cast<CellSelect *>(
      VLM_TextEditEvent(&edit, TEE_ADDTEXTSELECT, TEETAG_Start, 1, TEETAG_End, 3, TAG_END));
  ASSERT_NE(range, nullptr);
  EXPECT_EQ(TV_FirstNode(document->textselections), range) << "the document's list when none is given";
  EXPECT_EQ(range->cell, b2);

  // Inserts move the ends past the offset, and undo and redo give back the
  // bytes and the ends; deletes pull the ends back, never below the offset.
  struct Case {
    uint32_t event, offset, length;
    const char *bytes;
    uint32_t start, end;
  };
  // Inserting 2 bytes at 0 moves 1..3 to 3..5; at 2 it moves the end alone; at 4 it moves neither.
  // Deleting 2 bytes at 0 would put the start at -1, so it stops at 0, and the end becomes 1.
  // Deleting 2 at 2 would put the end at 1, but it stops at the offset, 2.
  const Case cases[] = {
      {TEE_INSERTTEXT, 0, 2, "XY", 3, 5},    {TEE_INSERTTEXT, 2, 2, "XY", 1, 5},    {TEE_INSERTTEXT, 4, 2, "XY", 1, 3},
      {TEE_DELETETEXT, 0, 2, nullptr, 0, 1}, {TEE_DELETETEXT, 2, 2, nullptr, 1, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.event) + " at " + std::to_string(c.offset));
    // The ends are set by hand for every case, so none depends on what the case before left
    // behind.
    range->common.start = 1;
    range->common.end = 3;
    UndoCapture *capture = VLM_BeginUndoCapture(document, "edit");
    ASSERT_NE(capture, nullptr);
    edit.text = b2->text;
    ASSERT_EQ(VLM_TextEditEvent(&edit, c.event, TEETAG_Offset, c.offset, TEETAG_Length, c.length, TEETAG_Data, c.bytes,
                                TEETAG_Capture, capture, TAG_END),
              1u);
    VLM_EndUndoCapture(capture);
    EXPECT_EQ(range->common.start, c.start);
    EXPECT_EQ(range->common.end, c.end);
    ASSERT_EQ(run("Undo"), 1);
    EXPECT_EQ(bytesOf(b2->text), "abcd");
    // For a delete the check ends with the bytes. Skipping the redo is harmless to the next case,
    // as the text is already back to "abcd".
    if (c.event != TEE_INSERTTEXT) continue;
    EXPECT_EQ(range->common.start, 1u);
    EXPECT_EQ(range->common.end, 3u);
    ASSERT_EQ(run("Redo"), 1);
    EXPECT_EQ(range->common.start, c.start);
    EXPECT_EQ(range->common.end, c.end);
    ASSERT_EQ(run("Undo"), 1);
  }

  // The copy a duplicate makes is the same selection.
  auto *copy = reinterpret_cast<TextSelect *>(VLM_TextSelectEvent(range, TSE_DUPLICATE, TAG_END));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(VLM_TextSelectEvent(range, TSE_COMPARE, TSETAG_Other, copy, TAG_END), 1u);
  // One differing end is enough to make two selections on the same cell unequal.
  copy->end = 2;
  EXPECT_EQ(VLM_TextSelectEvent(range, TSE_COMPARE, TSETAG_Other, copy, TAG_END), 0u);
  TV_FreeNode(copy);

  // A value set anew gives the cell a new text: the selection follows it.
  ASSERT_EQ(run("SetCell VALUE 7 CELLINDEX 1 1 OBJECTID " + std::to_string(object->id)), 1) << errorText();
  // Setting the value writes the cell's text anew, and "7" can be shorter than the old offsets.
  // The selection must point at the current text and be cut to its length.
  EXPECT_EQ(range->common.text, b2->text);
  EXPECT_LE(range->common.end, static_cast<uint32_t>(talvenor::vlm::textBytes(b2->text).length));

  // The deleted row holds the cell that the selection is on. From here on the test no longer uses
  // range, because the list has let it go; undo and redo need to succeed with the cell's selection
  // gone.
  select(object, {{1, 1}});
  ASSERT_EQ(run("DeleteCellRow"), 1) << errorText();
  EXPECT_TRUE(TV_IsListEmpty(document->textselections)) << "no selection names a cell the table let go";
  ASSERT_EQ(run("Undo"), 1);
  ASSERT_EQ(run("Redo"), 1);
}

// The host's text functions reach a cell's text: a cell takes bytes at its
// end and gives its whole text back, a range of a selection in it takes
// bytes at its start, with undo, and gives its own bytes back.
TEST_F(TableCommands, TheHostTextFunctionsReachCellText) {
  Object *object = draw("1 1 4 2 ROWS 2 COLUMNS 2");
  ASSERT_NE(object, nullptr);
  TableCell *a2 = at(object, 0, 1);
  ASSERT_EQ(Mwrite_text(a2, reinterpret_cast<const uint8_t *>("abc"), 3), 1);
  // The second write goes behind the first, so the bytes add up to "abcde" and "abc" is not
  // replaced.
  ASSERT_EQ(Mwrite_text(a2, reinterpret_cast<const uint8_t *>("de"), 2), 1);
  EXPECT_EQ(bytesOf(a2->text), "abcde");
  MHandle out = TV_MHAlloc(vlmApp, 0, 0);
  ASSERT_NE(out, nullptr);
  uint32_t length = 0;
  ASSERT_EQ(Mread_text(a2, out, &length), 1);
  const std::string whole(static_cast<const char *>(out->data), length);
  // Searched for and not compared whole, since the text read this way can carry formatting in
  // front of the characters.
  EXPECT_NE(whole.find("abcde"), std::string::npos);

  TextEdit edit{TEXTKIND_CELL, VLM_ParentLE(object), a2->text, object, a2};
  auto *select = reinterpret_cast<TextSelect *>(
      VLM_TextEditEvent(&edit, TEE_ADDTEXTSELECT, TEETAG_Start, 1, TEETAG_End, 3, TAG_END));
  ASSERT_NE(select, nullptr);
  // Turns the selection into a range that remembers the table as owner and the cell, which the
  // text functions need to find the text again. The range is a node of its own, freed by the test.
  auto *range = reinterpret_cast<TextRange *>(VLM_TextSelectEvent(select, TSE_MAKERANGE, TAG_END));
  ASSERT_NE(range, nullptr);
  EXPECT_EQ(range->kind, TEXTKIND_CELL);
  EXPECT_EQ(range->owner, object);
  EXPECT_EQ(range->cell, a2);
  // The range runs from 1 to 3 of "abcde", so "bc" must be there. The two searches for a neighbour
  // on either side would catch a range that is one byte too wide.
  ASSERT_EQ(Mread_text(range, out, &length), 1);
  const std::string part(static_cast<const char *>(out->data), length);
  EXPECT_NE(part.find("bc"), std::string::npos);
  EXPECT_EQ(part.find("abc"), std::string::npos) << "the range alone";
  EXPECT_EQ(part.find("cd"), std::string::npos) << "the range alone";

  UndoCapture *capture = VLM_BeginUndoCapture(document, "write");
  ASSERT_NE(capture, nullptr);
  ASSERT_EQ(write_text(range, reinterpret_cast<const uint8_t *>("XY"), 2, capture), 1);
  VLM_EndUndoCapture(capture);
  EXPECT_EQ(bytesOf(a2->text).substr(0, 3), "aXY");
  // The attributes in force there follow the bytes; the range starts past
  // both.
  EXPECT_EQ(range->start, 1 + bytesOf(a2->text).size() - 5);
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(bytesOf(a2->text), "abcde");
  TV_FreeNode(range);
  TV_MHFree(out);
  // A range of an article's kind is no cell's.
  TextRange other{};
  other.nodetype = NODETYPE_TEXTRANGE;
  other.kind = TEXTKIND_ARTICLE;
  // The kind has to be checked before the output handle is used, as NULL is passed for it here.
  EXPECT_EQ(Mread_celltextdata(&other, nullptr, &length), 0);
}

// What a PDF output hands on while a page is drawn: fills and strokes, in
// order.
int16_t recordPaint(TVD_Output *, void *data, uint32_t command, const TagItem *) {
  if (command == TVD_CMD_FILLPATH || command == TVD_CMD_STROKEPATH)
    static_cast<std::string *>(data)->push_back(command == TVD_CMD_FILLPATH ? 'f' : 's');
  return 1;
}

// Printed through the page walk, a table paints every cell's fill before
// any border, so that no fill covers a neighbour's border.
TEST_F(TableCommands, ThePageWalkPaintsCellFillsBeforeBorders) {
  Object *object = draw("1 1 4 2 ROWS 2 COLUMNS 3");
  ASSERT_NE(object, nullptr);
  // The output keeps the address of this string, so it has to live until the output is closed.
  std::string painted;
  TVD_Output *output = TVD_OpenOutput(gd->display, TVD_OUTPUT_PDF, OUTATTR_PDFCallback, recordPaint,
                                      OUTATTR_PDFUserData, &painted, TAG_END);
  ASSERT_NE(output, nullptr);
  CBBox rect{};
  VLM_GetPageDimensions(page1, &rect);
  // The page size is set before the tile is begun, and the tile spans the full page, so nothing of
  // the table is cut off.
  TVD_SetOutputAttr(output, OUTATTR_PageWidth, rect.right - rect.left, OUTATTR_PageHeight, rect.bottom - rect.top,
                    TAG_END);
  ASSERT_EQ(TVD_BeginTileOutput(output, BRKTAG_Left, rect.left, BRKTAG_Top, rect.top, BRKTAG_Right, rect.right,
                                BRKTAG_Bottom, rect.bottom, TAG_END),
            1);
  EXPECT_EQ(printpage(output, page1), 1);
  TVD_EndTileOutput(output);
  TVD_CloseOutput(output);
  // Six white fills, and a right and a bottom border for each cell (the
  // table's own outline besides).
  EXPECT_GE(std::count(painted.begin(), painted.end(), 'f'), 6) << painted;
  EXPECT_GE(std::count(painted.begin(), painted.end(), 's'), 12) << painted;
  // The last fill has to come before the first stroke, as in "ffffffssss". This holds for the page
  // as a whole, so it works because the table is the one object on it.
  EXPECT_LT(painted.rfind('f'), painted.find('s')) << painted;
}

// Scaling a table scales its rows and columns with it; undo gives back the
// box and every size, redo takes them again.
TEST_F(TableCommands, ScalingATableScalesItsRowsAndColumnsWithUndo) {
  Object *object = draw("1 1 4 2 ROWS 2 COLUMNS 3");
  ASSERT_NE(object, nullptr);
  // Selects the table without cells, so the command scales the object.
  select(object, {});
  const std::string before = structureOf(object);
  ASSERT_EQ(run("ScaleObject ABOUT LEFT TOP SCALE 200 50"), 1) << errorText();
  Table &t = tableOf(object);
  // Width 200 per cent turns 3 inches into 6, and height 50 per cent turns 1 into 1/2. With left
  // and top fixed at 1 inch, the right edge lands at 7 and the bottom at 1 1/2. The columns double
  // to 2 inches and the rows halve to 1/4.
  EXPECT_EQ(t.box.right, 7 * kInch);
  EXPECT_EQ(t.box.bottom, kInch + kInch / 2);
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(tbl::columnSizes(&t)[i].size, 2 * kInch);
  for (uint32_t i = 0; i < 2; ++i) EXPECT_EQ(tbl::rowSizes(&t)[i].size, kInch / 4);
  const std::string scaled = structureOf(object);
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(structureOf(object), before);
  EXPECT_EQ(tableOf(object).box.right, 4 * kInch);
  EXPECT_EQ(tbl::rowSizes(&tableOf(object))[1].size, kInch / 2);
  ASSERT_EQ(run("Redo"), 1);
  EXPECT_EQ(structureOf(object), scaled);
  EXPECT_EQ(tableOf(object).box.bottom, kInch + kInch / 2);
}

// EditTable ADJUST on a turned table keeps its turned left-top corner where
// it showed; without ADJUST the corner follows the centre's move.
TEST_F(TableCommands, EditTableAdjustKeepsATurnedCornerInPlace) {
  struct Case {
    const char *adjust;
    bool stays;
  };
  for (const Case &c : {Case{" ADJUST", true}, Case{"", false}}) {
    SCOPED_TRACE(c.adjust);
    Object *object = draw("1 1 4 2 ROWS 2 COLUMNS 3");
    ASSERT_NE(object, nullptr);
    const std::string id = " OBJECTID " + std::to_string(object->id);
    ASSERT_EQ(run("Rotate 30" + id), 1) << errorText();
    // Tells where the box's left-top corner shows once the object's turn is applied. It makes a
    // new map at each call, because the turn depends on the box and the box changes in between.
    auto corner = [&] {
      TM2D *map = VLM_CreateObjectTM2D(object);
      COORD x = 0, y = 0;
      if (map) TV_ApplyTM2D(map, &x, &y, tableOf(object).box.left, tableOf(object).box.top);
      TV_FreeTM2D(map);
      return std::pair{x, y};
    };
    const auto shown = corner();
    // The box widens from 3 to 5 inches, which moves its centre 1 inch to the right. As the table
    // turns about its centre, the left-top corner then shows elsewhere, by about half an inch,
    // unless the box is shifted to make up for it.
    ASSERT_EQ(run(std::string("EditTable POSITION 1 1 6 2") + c.adjust + id), 1) << errorText();
    // The width is compared and not the edges, because ADJUST may shift the box as a whole.
    EXPECT_EQ(tableOf(object).box.right - tableOf(object).box.left, 5 * kInch);
    EXPECT_EQ(tbl::columnSizes(&tableOf(object))[0].size, 5 * kInch / 3);
    const auto now = corner();
    // Two units of play allow for rounding on the way through the map; the move without ADJUST is
    // far larger.
    const bool stays = std::abs(now.first - shown.first) <= 2 && std::abs(now.second - shown.second) <= 2;
    EXPECT_EQ(stays, c.stays) << now.first - shown.first << ", " << now.second - shown.second;
  }
}

// The program with the plain text filter as its only filter: PlaceGraphic
// hands it the drawing kind, and it puts the text into a new table's cell.
class PlainTextTables : public TableCommands {
 protected:
  // Calls the settings folder's SetUp directly and does the rest of the start itself. The
  // resources path has to be in the environment before start() runs, so the normal order of the
  // parent fixture would be too late.
  void SetUp() override {
    SettingsFolder::SetUp();
    const std::string run = std::string(TALVENOR_RUN_DIR) + "/Filters/";
    filters_.emplace("TALVENOR_RESOURCES", filterResources(path("resources"), {run + "ASCII.tfl", run + "ASCII.rsc"}));
    ASSERT_NE(start(), nullptr) << said();
    makeDocument();
  }
  // Held as a member so that the variable stays set while the test runs. It is optional because
  // its value needs path(), which is ready only during SetUp.
  std::optional<ScopedEnv> filters_;
};

TEST_F(PlainTextTables, APlainTextPlacedAsADrawingFillsANewTablesCell) {
  const std::string file = path("cells.txt");
  // Binary mode keeps the bytes as written on every platform. There is no line end, so the filter
  // gets a single line with one tab in it.
  std::ofstream(file, std::ios::binary) << "one\ttwo";
  ASSERT_EQ(run("PlaceGraphic FILE " + file + " FILTER ASCII NOSTATUS CHARACTERSET Windows"), 1) << errorText();
  // The host places what a filter loaded as a drawing of it.
  ASSERT_EQ(selected().size(), 1u);
  ASSERT_EQ(selected().front()->kind, KIND_DRAWING);
  // The selected object is a drawing that wraps what the filter made, so the table is looked for
  // among its contents and not on the page.
  const std::vector<Object *> content = objectsOf(reinterpret_cast<ContainerObject *>(selected().front())->objects);
  ASSERT_EQ(content.size(), 1u);
  Object *table = content.front();
  ASSERT_EQ(table->kind, KIND_TABLE);
  TableCell *cell = at(table, 0, 0);
  ASSERT_NE(cell, nullptr);
  MHandle text = TV_MHAlloc(vlmApp, 0, 0);
  uint32_t length = 0;
  ASSERT_EQ(Mread_text(cell, text, &length), 1);
  // The tab arrives in the text as these four bytes. Some of them are zero, so the string is built
  // with an explicit count; without it, it would end at the first zero.
  uint8_t tab[] = {0, 10, 5, 0};
  std::string expected = "one" + std::string(reinterpret_cast<char *>(tab), 4) + "two";
  // The general form starts with the cell's own formatting.
  const std::string read(static_cast<char *>(text->data), length);
  EXPECT_TRUE(read.ends_with(expected)) << read.size();
  // The expected part is 3 + 4 + 3 = 10 bytes long. If the first "one" is found exactly 10 bytes
  // before the end, there is no earlier copy of it.
  EXPECT_EQ(read.find("one"), read.size() - expected.size()) << "the text once";
  TV_MHFree(text);
}

// A loaded table whose box has no width or height takes its stored size,
// shared out evenly among its rows and columns.
TEST_F(TableCommands, ALoadedTableWithoutABoxTakesItsStoredSize) {
  // Two rows and three columns, with no sizes given for either.
  const TagItem tags[] = {{0x800000C9u, 2}, {0x800000DEu, 3}, {TAG_END, 0}};
  Object *object = Mnew_table(page1, kInch, kInch, kInch, kInch, tags);
  ASSERT_NE(object, nullptr);
  Table &t = tableOf(object);
  // The 2 extra units cannot be shared among three columns. The box keeps them, while the columns
  // come out at one inch exactly, so their sum is 2 units less than the box is wide.
  t.width = 3 * kInch + 2;
  t.height = kInch;
  TM2D *map = TV_CreateTM2D(vlmApp);
  // The sizes are worked out in the loaded event, so width and height have to be set before it, as
  // a loading filter would have done.
  ASSERT_EQ(VLM_ObjectEvent(object, OBJEVENT_LOADED, OBJTAG_TM2D, map, TAG_END), 1u);
  TV_FreeTM2D(map);
  EXPECT_EQ(t.box.right, kInch + 3 * kInch + 2);
  EXPECT_EQ(t.box.bottom, 2 * kInch);
  for (uint32_t i = 0; i < t.columns; ++i) EXPECT_EQ(tbl::columnSizes(&t)[i].size, kInch) << "integer division";
  for (uint32_t i = 0; i < t.rows; ++i) EXPECT_EQ(tbl::rowSizes(&t)[i].size, kInch / 2);
}

}  // namespace
