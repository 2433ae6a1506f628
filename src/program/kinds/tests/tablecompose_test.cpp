// Table cells as text containers: the shown text composed inside the
// cell's insets, and the mark of text that does not fit.
#include <cstring>
#include <string>

#include "common/global.h"
#include "compose/compose.h"
#include "kinds/table_internal.h"
#include "objects/objects.h"
#include "tests/compose_fixture.h"
#include "text/text.h"

namespace {

class TableText : public ComposeTest {
 protected:
  // A table drawn by script, its first cell's text set in the test's font.
  Object *drawTable(const std::string &words) {
    if (!run("DrawTable " + words)) return nullptr;
    const std::vector<Object *> objects = objectsOf(page1->objects);
    Object *object = objects.empty() ? nullptr : objects.back();
    if (!object || object->kind != KIND_TABLE) return nullptr;
    TableCell *a1 = TABLE_FindCell(object, 0, 0, 1);
    const Stream stream = Stream().font(fontName).size(12 * kPoint);
    MHandle text = TV_MHAlloc(vlmApp, TEXTSTREAM_HEADER + stream.size(), 0);
    if (!a1 || !text) return nullptr;
    const auto length = static_cast<int32_t>(stream.size());
    std::memcpy(text->data, &length, sizeof length);
    std::memcpy(static_cast<uint8_t *>(text->data) + TEXTSTREAM_HEADER, stream.bytes().data(), stream.size());
    TV_MHFree(a1->text);
    a1->text = text;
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

}  // namespace
