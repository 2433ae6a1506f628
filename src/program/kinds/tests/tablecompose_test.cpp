// Table cells as text containers: the shown text composed inside the
// cell's insets, and the mark of text that does not fit.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Vellumet_testing.h"
#include "host_testing.h"
#include "common/global.h"
#include "compose/compose.h"
#include "kinds/table_internal.h"
#include "objects/objects.h"
#include "tests/command_tools.h"
#include "tests/compose_fixture.h"
#include "tests/damage_fixture.h"
#include "text/text.h"
#include "windows/windows.h"

namespace {

namespace driver = talvenor::host::test;

class TableText : public ComposeTest {
 protected:
  void TearDown() override {
    if (window) VLM_TestCloseDWindow(window);
    ComposeTest::TearDown();
  }

  // A window on page 1 without rulers, grid or guides, shown; false when
  // it has no host window whose pixels can be read.
  bool openWindow() {
    window = VLM_TestOpenDWindow(document, 800, 600, 1000);
    host = window ? static_cast<talvenor::host::Window *>(window->window->hostwindow) : nullptr;
    if (!host) return false;
    window->flags &= ~(DWFLAG_RULERS | DWFLAG_GRID | DWFLAG_GUIDES);
    TV_RevealWindow(window->window);
    driver::RunUntilIdle();
    return true;
  }

  // The window pixel of a page point.
  std::pair<int32_t, int32_t> pixelOf(COORD x, COORD y) {
    int32_t pixel[2] = {};
    VLM_SetDWindowTM2D(window);
    TVD_ApplyTM2D(window->output, pixel, x, y);
    return {pixel[0], pixel[1]};
  }

  // The pixel the window shows at a page point once every refresh asked
  // for has run.
  uint32_t shown(COORD x, COORD y) {
    driver::RunUntilIdle();
    const auto [px, py] = pixelOf(x, y);
    return driver::ReadPixel(host, px, py) & 0xFFFFFFu;
  }

  DWindow *window = nullptr;
  talvenor::host::Window *host = nullptr;

  // A table drawn by script, its cells' texts set in the test's font.
  Object *drawTable(const std::string &words) {
    if (!run("DrawTable " + words)) return nullptr;
    const std::vector<Object *> objects = objectsOf(page1->objects);
    Object *object = objects.empty() ? nullptr : objects.back();
    if (!object || object->kind != KIND_TABLE) return nullptr;
    const TextStream stream = TextStream().font(fontName).size(12 * kPoint);
    for (void *node = TV_FirstNode(reinterpret_cast<Table *>(object)->cells); node; node = TV_NextNode(node)) {
      auto *cell = static_cast<TableCell *>(node);
      MHandle text = TV_MHAlloc(vlmApp, TEXTSTREAM_HEADER + stream.size(), 0);
      if (!text) return nullptr;
      const auto length = static_cast<int32_t>(stream.size());
      std::memcpy(text->data, &length, sizeof length);
      std::memcpy(static_cast<uint8_t *>(text->data) + TEXTSTREAM_HEADER, stream.bytes().data(), stream.size());
      TV_MHFree(cell->text);
      cell->text = text;
    }
    return object;
  }
};

TEST_F(TableText, ACellComposesInsideItsInsetsAndMarksWhatDoesNotFit) {
  Object *object = drawTable("1 1 4 2 ROWS 2 COLUMNS 2");
  ASSERT_NE(object, nullptr);
  TableCell *a1 = TABLE_FindCell(object, 0, 0, 1);
  ASSERT_EQ(run("SetCell VALUE 12 CELLINDEX 0 0"), 1);
  ASSERT_EQ(TABLE_FormatCell(object, object, a1), 1);
  EXPECT_FALSE(a1->flags & (CELL_RELAYOUT | CELL_CHANGED | CELL_OVERFLOW));
  ASSERT_EQ(a1->linecount, 1);
  const auto *line = static_cast<const LineEntry *>(a1->lines->data);
  EXPECT_GE(line->linebox.left, a1->rect.left + 57150);
  EXPECT_GE(line->linebox.top, a1->rect.top + 57150);
  EXPECT_LE(line->linebox.right, a1->rect.right - 57150);
  EXPECT_GT(line->end, line->start);

  // Half an inch of rows cannot hold a dozen words of 12 points in an inch
  // and a half.
  ASSERT_EQ(run("SetCell VALUE \"one two three four five six seven eight nine ten eleven twelve\" CELLINDEX 0 0"), 1);
  ASSERT_EQ(TABLE_FormatCell(object, object, a1), 1);
  EXPECT_GT(a1->linecount, 1);
  EXPECT_TRUE(a1->flags & CELL_OVERFLOW) << a1->linecount << " lines";
  ASSERT_EQ(run("SetCell VALUE 7 CELLINDEX 0 0"), 1);
  ASSERT_EQ(TABLE_FormatCell(object, object, a1), 1);
  EXPECT_FALSE(a1->flags & CELL_OVERFLOW) << "the mark goes when the text fits";
}

// A table with a column of sums, a filled cell and its borders, exported:
// the file checks, and its text reads row by row with the computed sums.
TEST_F(TableText, ATableExportsItsCellsInOrder) {
  Object *object = drawTable("1 1 5 2 ROWS 2 COLUMNS 3");
  ASSERT_NE(object, nullptr);
  const char *values[2][3] = {{"11", "22", "=SUM(A1:B1)"}, {"44", "55", "=SUM(A2:B2)"}};
  for (int row = 0; row < 2; ++row)
    for (int column = 0; column < 3; ++column)
      ASSERT_EQ(run(std::string("SetCell VALUE ") + values[row][column] + " CELLINDEX " + std::to_string(column) + " " +
                    std::to_string(row)),
                1)
          << errorText();
  ASSERT_EQ(run("SetFill CELLFILL BASIC CELLINDEX 0 0"), 1) << errorText();
  const std::string file = path("table.pdf");
  ASSERT_EQ(run("ExportPDF FILE \"" + file + "\""), 1) << errorText();
  if (!haveCommand("qpdf") || !haveCommand("pdftotext")) GTEST_SKIP() << "qpdf or pdftotext is missing";
  EXPECT_EQ(std::system(("qpdf --check \"" + file + "\" >/dev/null 2>&1").c_str()), 0);
  const std::string text = commandOutput("pdftotext -layout \"" + file + "\" - 2>&1");
  const size_t first = text.find("11"), second = text.find("22", first), sum = text.find("33", second);
  ASSERT_NE(sum, std::string::npos) << text;
  EXPECT_EQ(text.find('\n', first), text.find('\n', sum)) << "one row on one line: " << text;
  const size_t next = text.find("44", sum), fifty = text.find("55", next), total = text.find("99", fifty);
  EXPECT_NE(total, std::string::npos) << text;
}

// A cell whose text stops fitting shows the overflow marker in its
// right-bottom corner, and loses it when the text fits again: the window
// draws it, and each change damages the marker's corner.
TEST_F(TableText, AnOverflowingCellShowsItsMarker) {
  Object *object = drawTable("1 1 4 2 ROWS 2 COLUMNS 2");
  ASSERT_NE(object, nullptr);
  if (!openWindow()) GTEST_SKIP() << "the test window has no host window";
  TableCell *a1 = TABLE_FindCell(object, 0, 0, 1);
  ASSERT_NE(a1, nullptr);
  const std::string id = " CELLINDEX 0 0 OBJECTID " + std::to_string(object->id);
  const std::string crowded = "SetCell VALUE \"one two three four five six seven eight nine ten eleven twelve\"" + id;
  auto corner = [&] { return pixelOf(a1->rect.right, a1->rect.bottom); };
  // Whether the marker's square shows red.
  auto marked = [&] {
    driver::RunUntilIdle();
    const auto [x, y] = corner();
    for (int32_t dy = -5; dy < 0; ++dy)
      for (int32_t dx = -5; dx < 0; ++dx) {
        const uint32_t p = driver::ReadPixel(host, x + dx, y + dy);
        const int red = (p >> 16) & 0xFF, green = (p >> 8) & 0xFF, blue = p & 0xFF;
        if (red > green + 0x60 && red > blue + 0x60) return true;
      }
    return false;
  };
  EXPECT_FALSE(marked());
  ASSERT_EQ(run(crowded), 1) << errorText();
  EXPECT_TRUE(a1->flags & CELL_OVERFLOW);
  EXPECT_FALSE(a1->flags & (CELL_RELAYOUT | CELL_CHANGED)) << "composed for the window at once";
  EXPECT_TRUE(marked());
  ASSERT_EQ(run("SetCell VALUE 7" + id), 1) << errorText();
  EXPECT_FALSE(a1->flags & CELL_OVERFLOW);
  EXPECT_FALSE(marked());

  // The corner is damaged whenever the marker comes or goes.
  holdRefresh(window);
  for (const std::string &line : {crowded, "SetCell VALUE 8" + id, "SetCell VALUE 9" + id}) {
    SCOPED_TRACE(line);
    const bool before = a1->flags & CELL_OVERFLOW;
    forgetDamage(window);
    ASSERT_EQ(run(line), 1) << errorText();
    const bool after = a1->flags & CELL_OVERFLOW;
    const auto [x, y] = corner();
    const std::vector<Pixels> damage = heldDamage(window);
    const bool cornerDamaged = std::find(damage.begin(), damage.end(), Pixels{x - 6, y - 6, x, y}) != damage.end();
    EXPECT_EQ(cornerDamaged, before || after);
  }
}

// In the reshape tool the selected cells show inverted; the others do not.
TEST_F(TableText, TheReshapeToolHighlightsTheSelectedCells) {
  Object *object = drawTable("1 1 4 2 ROWS 2 COLUMNS 2");
  ASSERT_NE(object, nullptr);
  if (!openWindow()) GTEST_SKIP() << "the test window has no host window";
  VLM_LeaveTool(window);
  window->toolmode = window->mousemode = TOOL_RESHAPE;
  VLM_EnterTool(window);
  ASSERT_EQ(run("SelectObject NONE"), 1);
  TableCell *a1 = TABLE_FindCell(object, 0, 0, 1), *b2 = TABLE_FindCell(object, 1, 1, 1);
  ASSERT_TRUE(a1 && b2);
  auto centre = [](const TableCell *cell) {
    return std::pair{(cell->rect.left + cell->rect.right) / 2, (cell->rect.top + cell->rect.bottom) / 2};
  };
  auto at = [&](TableCell *cell) {
    TABLE_CellRect(object, cell);
    const auto [x, y] = centre(cell);
    return shown(x, y);
  };
  const uint32_t plainA1 = at(a1), plainB2 = at(b2);
  EXPECT_EQ(plainA1, plainB2) << "both cells white";
  VLM_BeginObjectSelection(document);
  VLM_AddObjectToSelection(object);
  const OBPart part{OBPART_CELL, {1, 1}, 0};
  VLM_AddPartToSelection(object, &part);
  VLM_EndObjectSelection(document);
  VLM_DamageDWindow(window);
  EXPECT_NE(at(b2), plainB2) << "the selected cell inverted";
  EXPECT_EQ(at(a1), plainA1);
}

// A selection in a composed cell is placed at points, reports its lines,
// holds the points of its range, and extends to a point, never to a
// selection in another cell.
TEST_F(TableText, ASelectionInACellFollowsPoints) {
  Object *object = drawTable("1 1 5 2 ROWS 2 COLUMNS 2");
  ASSERT_NE(object, nullptr);
  const std::string id = " OBJECTID " + std::to_string(object->id);
  ASSERT_EQ(run("SetCell VALUE \"hello world\" CELLINDEX 0 0" + id), 1) << errorText();
  TableCell *a1 = TABLE_FindCell(object, 0, 0, 1), *b1 = TABLE_FindCell(object, 1, 0, 1);
  ASSERT_TRUE(a1 && b1);
  ASSERT_EQ(TABLE_FormatCell(object, object, a1), 1);
  ASSERT_EQ(a1->linecount, 1);
  const LineEntry line = *static_cast<const LineEntry *>(a1->lines->data);
  TextEdit edit{TEXTKIND_CELL, VLM_ParentLE(object), a1->text, object, a1};
  auto *select = reinterpret_cast<CellSelect *>(VLM_TextEditEvent(&edit, TEE_ADDTEXTSELECT, TAG_END));
  ASSERT_NE(select, nullptr);
  TextEdit other{TEXTKIND_CELL, VLM_ParentLE(object), b1->text, object, b1};
  auto *elsewhere = reinterpret_cast<CellSelect *>(VLM_TextEditEvent(&other, TEE_ADDTEXTSELECT, TAG_END));
  ASSERT_NE(elsewhere, nullptr);

  // The end at the line's right: the whole text, its x past the start's.
  const COORD middle = (line.linebox.top + line.linebox.bottom) / 2;
  ASSERT_EQ(VLM_TextSelectEvent(select, TSE_SELECTPOINT, TSETAG_EndX, line.linebox.right + kInch / 10, TSETAG_EndY,
                                middle, TAG_END),
            1u);
  EXPECT_EQ(select->common.start, 0u);
  EXPECT_EQ(select->common.end, line.end);
  VLM_GetTSPositions(document);
  EXPECT_EQ(select->startline, 0);
  EXPECT_EQ(select->endline, 0);
  EXPECT_GE(select->startx, line.linebox.left);
  EXPECT_GT(select->endx, select->startx);
  EXPECT_EQ(VLM_TextSelectEvent(select, TSE_SELECTPOINT, TSETAG_EndX, 0, TAG_END), 0u) << "a point without its y";

  void *page = VLM_TopParentPG(object);
  const COORD inside[2] = {(select->startx + select->endx) / 2, middle};
  const COORD below[2] = {inside[0], a1->rect.bottom - 10};
  const COORD otherCell[2] = {(b1->rect.left + b1->rect.right) / 2, middle};
  EXPECT_EQ(VLM_TextSelectEvent(select, TSE_INSELECTION, TSETAG_TopPage, page, TSETAG_Point, inside, TAG_END), 1u);
  EXPECT_EQ(VLM_TextSelectEvent(select, TSE_INSELECTION, TSETAG_TopPage, page, TSETAG_Point, below, TAG_END), 0u);
  EXPECT_EQ(VLM_TextSelectEvent(select, TSE_INSELECTION, TSETAG_TopPage, page, TSETAG_Point, otherCell, TAG_END), 0u);

  // Positions: the line, its table and count, the table for the frame.
  int32_t startLine = -1, count = -1;
  Object *frame = nullptr;
  COORD box[4] = {};
  ASSERT_EQ(VLM_TextSelectEvent(select, TSE_GETPOSITION, TSETAG_StartLine, &startLine, TSETAG_StartLineCount, &count,
                                TSETAG_StartFrame, &frame, TSETAG_StartLineBox, box, TAG_END),
            1u);
  EXPECT_EQ(startLine, 0);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(frame, object);
  EXPECT_EQ(box[2], line.linebox.right);

  // Extending toward another cell's selection takes the point instead.
  select->common.end = select->common.start = 0;
  select->endx = select->startx;
  ASSERT_EQ(VLM_TextSelectEvent(select, TSE_EXTENDPOINT, TSETAG_Other, elsewhere, TSETAG_Point, inside, TAG_END), 1u);
  VLM_GetTSPositions(document);
  EXPECT_GT(select->common.end, 0u) << "extended to the point";
  EXPECT_LT(select->common.end, line.end);
  EXPECT_EQ(elsewhere->common.start, 0u);
}

}  // namespace
