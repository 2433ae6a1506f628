// What the lists of the mark, figure and index dialogs share: a framework
// list that owns a record of its own, and the items of their rows.
#ifndef VELLUMET_TEXT_ROWLIST_INTERNAL_H
#define VELLUMET_TEXT_ROWLIST_INTERNAL_H

#include <cstdint>
#include <string>
#include <vector>

#include "common/global.h"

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

inline NodeRecord rowIndent(uint16_t indent) {
  NodeRecord item{};
  item.type = kRowIndentItem;
  item.value = indent;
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

}  // namespace talvenor::vlm

#endif
