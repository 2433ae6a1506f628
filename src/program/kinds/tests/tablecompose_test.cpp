// Table cells as text containers: the shown text composed inside the
// cell's insets, and the mark of text that does not fit.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/global.h"
#include "compose/compose.h"
#include "kinds/table_internal.h"
#include "objects/objects.h"
#include "tests/command_tools.h"
#include "tests/compose_fixture.h"
#include "text/text.h"

namespace {

class TableText : public ComposeTest {
 protected:
  // A table drawn by script, its cells' texts set in the test's font.
  Object *drawTable(const std::string &words) {
    if (!run("DrawTable " + words)) return nullptr;
    const std::vector<Object *> objects = objectsOf(page1->objects);
    Object *object = objects.empty() ? nullptr : objects.back();
    if (!object || object->kind != KIND_TABLE) return nullptr;
    const Stream stream = Stream().font(fontName).size(12 * kPoint);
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

}  // namespace
