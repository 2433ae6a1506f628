// What the lists of the mark, figure and index dialogs share: a framework
// list that owns a record of its own, and the items of their rows.
#ifndef VELLUMET_TEXT_ROWLIST_INTERNAL_H
#define VELLUMET_TEXT_ROWLIST_INTERNAL_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"

namespace talvenor::vlm {

// A row's item that only indents what follows.
constexpr uint8_t kRowIndentItem = 1;

template <class Record>
Record *rowListRecord(List *list) {
  return list ? reinterpret_cast<Record *>(TV_GetListAttr(list, LISTATTR_UserData)) : nullptr;
}

// A list owning a copy of the record; NULL, nothing left, when memory runs out.
template <class Record>
List *createRowList(const Record &values) {
  auto *record = static_cast<Record *>(TV_MAlloc(vlmApp, sizeof(Record)));
  if (!record) return nullptr;
  *record = values;
  List *list = TV_CreateList(vlmApp, LISTATTR_UserData, record, TAG_END);
  if (!list) TV_MFree(record);
  return list;
}

template <class Record>
void freeRowList(List *list) {
  if (!list) return;
  TV_MFree(rowListRecord<Record>(list));
  TV_FreeList(list);
}

// The list controls leave an item they do not draw its width empty: the
// indent is that width.
inline NodeRecord rowIndent(uint16_t indent) {
  NodeRecord item{};
  item.type = kRowIndentItem;
  item.value = indent;
  item.width = indent;
  return item;
}

inline NodeRecord rowText(const std::string &text) {
  NodeRecord item{};
  item.type = NRTYPE_TEXT;
  item.value = reinterpret_cast<uintptr_t>(text.c_str());
  return item;
}

// A mark's or figure's Unicode name as native text, whole characters of at
// most `limit` bytes.
inline std::string nativeRowName(const uint8_t *name, uint32_t length, size_t limit) {
  if (!name || !length) return {};
  std::vector<char> buffer(4 * static_cast<size_t>(length) + 1);
  if (!TV_UnicodeToNativeBuffer(vlmApp, buffer.data(), static_cast<int32_t>(buffer.size()), name,
                                static_cast<int32_t>(length), 0))
    return {};
  std::string text = buffer.data();
  if (text.size() <= limit) return text;
  size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
  return text;
}

// The numbered rows (marks, figures) found in the texts, by the layout
// element the text lies in.
struct NumberedRow {
  uint32_t number;
  std::string name;
};
using NumberedRows = std::map<const LayoutElement *, std::vector<NumberedRow>>;

// A header row for the element (indented 8 a level, the chapter icon below
// the top; user value 0, flag 1 set), its numbered rows a step deeper (user
// value the number | 0x80000000), then its chapters the same way. `indent`
// ends as the last element's row indent.
inline void addElementRows(List *list, const LayoutElement *element, uint16_t level, const NumberedRows &rows,
                           uint16_t &indent) {
  constexpr uint16_t kStep = 8, kChapterIcon = 246, kIconWidth = 8;
  const auto addRow = [list](std::vector<NodeRecord> items, uintptr_t value, bool header) {
    items.push_back(NodeRecord{});
    if (void *row = TV_CreateNode(vlmApp, 0, NODEATTR_Record, items.data(), NODEATTR_UserData, value, NODEATTR_Flag1,
                                  header ? 1 : 0, TAG_END))
      TV_AddNodeTail(list, row);
  };
  std::vector<NodeRecord> header = {rowIndent(static_cast<uint16_t>(kStep * level))};
  if (level > 0) {
    NodeRecord icon{};
    icon.type = NRTYPE_ICON;
    icon.width = kIconWidth;
    icon.value = reinterpret_cast<uintptr_t>(TV_GetIcon(vlmApp, kChapterIcon));
    header.push_back(icon);
  }
  const std::string name = nameText(element->name);
  header.push_back(rowText(name));
  addRow(header, 0, true);
  indent = static_cast<uint16_t>(kStep * level + kStep);
  if (const auto found = rows.find(element); found != rows.end()) {
    for (const NumberedRow &row : found->second) {
      char number[VLM_ITOA_SIZE];
      VLM_ItoA(static_cast<int32_t>(row.number), number);
      const std::string text = number;
      addRow({rowIndent(indent), rowText(text), rowText(row.name)}, row.number | 0x80000000u, false);
    }
  }
  for (void *chapter = TV_FirstNode(element->chapters); chapter; chapter = TV_NextNode(chapter))
    addElementRows(list, static_cast<const LayoutElement *>(chapter), static_cast<uint16_t>(level + 1), rows, indent);
}

}  // namespace talvenor::vlm

#endif
