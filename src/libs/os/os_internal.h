// Small helpers shared by the sources of the operating-system layer.
#ifndef TALVENOR_OS_INTERNAL_H
#define TALVENOR_OS_INTERNAL_H

#include <cstring>
#include <string_view>

#include "TalvenorOS.h"

namespace talvenor::os {

// Word counts are 16-bit wherever argument vectors and preference items
// keep them.
constexpr int32_t kMaxWords = 65535;

// The data of a tag of a list (NULL is an empty list), or `otherwise` when
// the list does not hold the tag.
inline uintptr_t tagData(const TagItem *tags, uint32_t tag, uintptr_t otherwise = 0) {
  const TagItem *item = OS_FindTagItem(tag, tags);
  return item ? item->ti_Data : otherwise;
}

// A new zero-terminated copy of `text` from the layer's allocator; NULL when
// memory runs out.
inline char *copyText(std::string_view text) {
  auto *copy = static_cast<char *>(OS_AllocateMemory(text.size() + 1));
  if (copy) std::memcpy(copy, text.data(), text.size());
  return copy;
}

}  // namespace talvenor::os

#endif
