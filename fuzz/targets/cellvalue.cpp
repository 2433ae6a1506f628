// Table cells' values: the payload is what a script or a file puts in a
// cell. Its first line is typed into a cell of a 3 by 3 table of the
// program (started once, without a display) as characters; the whole
// payload goes into another cell as raw command-string items, as a damaged
// file could hand it; then the table is recalculated and the cells' shown
// texts rebuilt. The payload also reads as a cell reference and as a range
// of two. A value's kind and number must agree, a reference must write
// back as it read, and nothing may be read past what was given.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "kinds/table_internal.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "program.h"
#include "text/text.h"

namespace talvenor::fuzz {

namespace {

int16_t count(double, void *context) {
  ++*static_cast<int32_t *>(context);
  return 0;
}

void checkValue(const TableCell *cell) {
  if (cell->valuekind < VALUE_NONE || cell->valuekind > VALUE_FORMULA) Fail("a value kind out of range");
  if (cell->valuekind != VALUE_NUMBER && cell->valuekind != VALUE_FORMULA && cell->value != 0)
    Fail("a value that is no number keeps a number");
  if (cell->valuekind == VALUE_NUMBER && !std::isfinite(cell->value)) Fail("a typed number reads as no number");
}

}  // namespace

void Run(Bytes payload) {
  static Program program;
  Document *document = VLM_TestCreateDocument(1, 0);
  if (!document) Fail("no document");
  void *page = VLM_FindPage(&document->le, 1);
  Object *object = VLM_NewObject(page, sizeof(Table), 1, nullptr);
  if (!object) Fail("no table object");
  object->kind = KIND_TABLE;
  if (!TABLE_CreateTable(object, 0, 0, 3, 3, 1, nullptr)) Fail("no table");

  const std::string text = Text(payload);
  const std::string line = text.substr(0, text.find('\n'));
  talvenor::vlm::ItemBytes typed;
  for (unsigned char c : line)
    if (c) talvenor::vlm::addVnum(typed, c);
  TableCell *b2 = TABLE_FindCell(object, 1, 1, 1);
  TableCell *c3 = TABLE_FindCell(object, 2, 2, 1);
  TableCell *a1 = TABLE_FindCell(object, 0, 0, 1);
  if (!b2 || !c3 || !a1) Fail("a cell of the grid is missing");
  {
    FailingAllocations failing;
    TABLE_SetCellValue(object, b2, typed.data(), static_cast<uint32_t>(typed.size()), nullptr);
    TABLE_SetCellValue(object, c3, payload.data(), static_cast<uint32_t>(payload.size()), nullptr);
    TABLE_SetCellFormat(object, a1, payload.data(), static_cast<uint32_t>(payload.size()), nullptr);
    TABLE_Recalculate(object);
    TABLE_Recalculate(object);
    for (TableCell *cell : {a1, b2, c3}) TABLE_FormatCell(nullptr, object, cell);
  }
  for (const TableCell *cell : {b2, c3}) checkValue(cell);

  uint16_t column = 0, row = 0;
  atocolumnrow(line.c_str(), &column, &row);
  if (row != 0xFFFF) {
    char written[24] = {};
    TABLE_ColumnRowToA(column, row, written);
    uint16_t again = 0, againrow = 0;
    atocolumnrow(written, &again, &againrow);
    if (again != column || againrow != row) Fail("a reference does not read back as written");
  }
  const size_t colon = line.find(':');
  int32_t visited = 0;
  iterate_range(count, &visited, line.substr(0, colon).c_str(),
                colon == std::string::npos ? nullptr : line.c_str() + colon + 1, object);
  if (visited > (colon == std::string::npos ? 1 : 9)) Fail("a reference visits more cells than it names");

  VLM_DeleteDocument(document);
  CurDocument = nullptr;
  SetError(vlmApp, 0, 0, nullptr);
}

}  // namespace talvenor::fuzz
