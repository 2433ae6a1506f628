// The operating-system layer's dates, times, byte order and memory copy
// under the framework's names, with the byte-order forms the layer lacks:
// floats, 64-bit numbers and doubles.
#include <bit>

#include "TalvenorApp.h"

// -------------------------------------------- dates, times and byte order

uint32_t TV_GetDate(void) { return OS_GetDate(); }
uint32_t TV_GetTime(void) { return OS_GetTime(); }
int32_t TV_MakeNativeWord(int32_t value, int16_t order) { return OS_MakeNativeWord(value, order); }
uint32_t TV_MakeNativeLong(uint32_t value, int16_t order) { return OS_MakeNativeLong(value, order); }
int32_t TV_MakeForeignWord(int32_t value, int16_t order) { return OS_MakeForeignWord(value, order); }
uint32_t TV_MakeForeignLong(uint32_t value, int16_t order) { return OS_MakeForeignLong(value, order); }
int32_t TV_MakeNativeWordBuffer(const void *address, int16_t order) { return OS_MakeNativeWordBuffer(address, order); }
uint32_t TV_MakeNativeLongBuffer(const void *address, int16_t order) { return OS_MakeNativeLongBuffer(address, order); }
void TV_MakeForeignWordBuffer(void *address, int32_t value, int16_t order) {
  OS_MakeForeignWordBuffer(address, value, order);
}
void TV_MakeForeignLongBuffer(void *address, uint32_t value, int16_t order) {
  OS_MakeForeignLongBuffer(address, value, order);
}

// The bytes are put in order as a 32-bit integer and only then taken as a float, because a number
// still in the wrong order could be a NaN pattern that a float load or copy may alter. Big-endian
// bytes 3F 80 00 00 become 0x3F800000, which is 1.0.
float TV_MakeNativeFloatBuffer(const void *address, int16_t order) {
  return std::bit_cast<float>(OS_MakeNativeLongBuffer(address, order));
}

void TV_MakeForeignFloatBuffer(void *address, float value, int16_t order) {
  OS_MakeForeignLongBuffer(address, std::bit_cast<uint32_t>(value), order);
}

// Big-endian puts the high word first; the host's order the low word.
uint64_t TV_MakeNative64Buffer(const void *address, int16_t order) {
  // A byte pointer makes the + 4 below a step of four bytes, to the second half.
  const auto *bytes = static_cast<const uint8_t *>(address);
  uint64_t first = OS_MakeNativeLongBuffer(bytes, order);
  uint64_t second = OS_MakeNativeLongBuffer(bytes + 4, order);
  // Each half is already in host order, so only their places are left to choose. Big-endian 00 00
  // 00 01 00 00 00 02 gives first 1 and second 2, hence 0x0000000100000002. The halves are held in
  // 64 bits because shifting a 32-bit value by 32 is undefined.
  return order == OS_BYTEORDER_BIGENDIAN ? first << 32 | second : second << 32 | first;
}

void TV_MakeForeign64Buffer(void *address, uint64_t value, int16_t order) {
  auto *bytes = static_cast<uint8_t *>(address);
  // The cast for low drops the upper half: 0x0000000100000002 splits into high 1 and low 2.
  auto high = static_cast<uint32_t>(value >> 32), low = static_cast<uint32_t>(value);
  bool big = order == OS_BYTEORDER_BIGENDIAN;
  // This must mirror the choice in TV_MakeNative64Buffer, or a value written and read back has its
  // halves exchanged.
  OS_MakeForeignLongBuffer(bytes, big ? high : low, order);
  OS_MakeForeignLongBuffer(bytes + 4, big ? low : high, order);
}

double TV_MakeNativeDoubleBuffer(const void *address, int16_t order) {
  return std::bit_cast<double>(TV_MakeNative64Buffer(address, order));
}

// The bits pass through as a 64-bit integer, so NaN payloads and the sign of zero survive a round
// trip.
void TV_MakeForeignDoubleBuffer(void *address, double value, int16_t order) {
  TV_MakeForeign64Buffer(address, std::bit_cast<uint64_t>(value), order);
}

// --------------------------------------------------------------------- memory

void *tv_memcpy(void *to, const void *from, size_t length) { return os_memmove(to, from, length); }
