// What the mail-merge tests read back: a variable's value as native text.
#ifndef VELLUMET_PRINT_TESTS_MERGE_VALUE_H
#define VELLUMET_PRINT_TESTS_MERGE_VALUE_H

#include <cstring>
#include <string>

#include "common/global.h"
#include "styles/styles.h"

inline std::string mergeValue(const Variable *variable) {
  if (!variable || !variable->value) return "";
  uint32_t length = 0;
  std::memcpy(&length, variable->value->data, sizeof length);
  char native[1024] = {};
  TV_UnicodeToNativeBuffer(vlmApp, native, sizeof native, static_cast<const uint8_t *>(variable->value->data) + 4,
                           static_cast<int32_t>(length), 0);
  return native;
}

#endif
