// What the table tests share: the characters of a cell's text, and a
// table's cells in list order.
#ifndef VELLUMET_KINDS_TESTS_TABLE_FIXTURE_H
#define VELLUMET_KINDS_TESTS_TABLE_FIXTURE_H

#include <string>
#include <vector>

#include "kinds/table_internal.h"
#include "objects/objects.h"
#include "text/text.h"

// The characters of a text, commands left out.
inline std::string charactersOf(MHandle text) {
  std::string out;
  const talvenor::vlm::TextBytes bytes = talvenor::vlm::textBytes(text);
  const uint8_t *cursor = bytes.items;
  int32_t left = bytes.length;
  talvenor::vlm::TextItem item{};
  while (talvenor::vlm::nextTextItem(cursor, left, item))
    if (item.character) out += static_cast<char>(item.character);
  return out;
}

// A table's cells in list order.
inline std::vector<TableCell *> cellsOf(Object *object) {
  std::vector<TableCell *> cells;
  for (void *node = TV_FirstNode(talvenor::vlm::table::of(object)->cells); node; node = TV_NextNode(node))
    cells.push_back(static_cast<TableCell *>(node));
  return cells;
}

#endif
