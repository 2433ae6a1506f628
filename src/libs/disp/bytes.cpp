// The display library's byte functions: the framework's, answering with the
// destination as the library's callers expect.
#include "TalvenorDisp.h"

// Bytes above 0x7F come back as given, not sign-extended.
int32_t tvd_toupper(int32_t byte) { return byte >= 'a' && byte <= 'z' ? byte - ('a' - 'A') : byte; }

void *tvd_memmove(void *destination, const void *source, size_t count) {
  TV_memmove(destination, source, count);
  return destination;
}

void *tvd_memcpy(void *destination, const void *source, size_t count) {
  return tvd_memmove(destination, source, count);
}

void *tvd_memset(void *buffer, int32_t value, size_t count) {
  TV_memset(buffer, value, count);
  return buffer;
}
