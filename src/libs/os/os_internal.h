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

// A new zero-terminated copy of `text` from the layer's allocator; NULL when
// memory runs out.
inline char *copyText(std::string_view text) {
  auto *copy = static_cast<char *>(OS_AllocateMemory(text.size() + 1));
  if (copy) std::memcpy(copy, text.data(), text.size());
  return copy;
}

}  // namespace talvenor::os

#endif
