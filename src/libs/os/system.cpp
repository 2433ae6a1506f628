// Layer start-up, dates and times, byte order and debug output.
#include <cstdio>
#include <cstring>
#include <ctime>

#include "TalvenorOS.h"
#include "TalvenorOS_testing.h"

namespace {

// While this is set, localNow() reads fixedNow instead of the real-time clock.
bool clockFixed = false;
timespec fixedNow{};

// A fixed time passes through localtime_r too, so dates and times taken from it still depend on
// the time zone.
std::tm localNow() {
  timespec now{};
  if (clockFixed)
    now = fixedNow;
  else
    clock_gettime(CLOCK_REALTIME, &now);
  time_t seconds = now.tv_sec;
  std::tm parts{};
  localtime_r(&seconds, &parts);
  return parts;
}

// The shift works on an int, and the cast drops what rises above bit 15: 0x1234 becomes 0x3412.
uint16_t swap16(uint16_t v) { return static_cast<uint16_t>((v >> 8) | (v << 8)); }

int32_t signExtend16(uint16_t v) { return static_cast<int16_t>(v); }

}  // namespace

// The time is copied, so the caller's timespec need not outlive the call; NULL returns to the real
// clock.
void OS_TestSetClock(const struct timespec *now) {
  clockFixed = now != nullptr;
  if (now) fixedNow = *now;
}

int32_t OS_SystemInit(void) {
  // localtime_r is not required to read the TZ setting itself, so it is loaded here, before the
  // first date or time is asked for.
  tzset();
  return 1;
}

void OS_SystemCleanup(void) {}

uint32_t OS_GetDate(void) {
  std::tm t = localNow();
  return OS_DATE(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
}

uint32_t OS_GetTime(void) {
  std::tm t = localNow();
  // A leap second reads as 59: the packed form has no room for 60.
  return OS_TIME(t.tm_hour, t.tm_min, t.tm_sec > 59 ? 59 : t.tm_sec);
}

// Only the low 16 bits count, and the sign is taken after the swap: 0x0080 in big-endian order
// gives 0x8000, returned as -32768.
int32_t OS_MakeNativeWord(int32_t value, int16_t order) {
  auto v = static_cast<uint16_t>(value);
  return signExtend16(order == OS_BYTEORDER_BIGENDIAN ? swap16(v) : v);
}

// Swapping two bytes is its own inverse, so one routine serves both directions.
int32_t OS_MakeForeignWord(int32_t value, int16_t order) { return OS_MakeNativeWord(value, order); }

uint32_t OS_MakeNativeLong(uint32_t value, int16_t order) {
  return order == OS_BYTEORDER_BIGENDIAN ? __builtin_bswap32(value) : value;
}

uint32_t OS_MakeForeignLong(uint32_t value, int16_t order) { return OS_MakeNativeLong(value, order); }

// Reading single bytes lets the address be unaligned.
int32_t OS_MakeNativeWordBuffer(const void *address, int16_t order) {
  const auto *b = static_cast<const uint8_t *>(address);
  uint16_t v = order == OS_BYTEORDER_BIGENDIAN ? (b[0] << 8) | b[1] : (b[1] << 8) | b[0];
  return signExtend16(v);
}

// Each byte is widened to unsigned before its shift; as a plain int, a top byte of 0x80 or more
// would run into the sign bit.
uint32_t OS_MakeNativeLongBuffer(const void *address, int16_t order) {
  const auto *b = static_cast<const uint8_t *>(address);
  if (order == OS_BYTEORDER_BIGENDIAN)
    return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
  return (uint32_t(b[3]) << 24) | (uint32_t(b[2]) << 16) | (uint32_t(b[1]) << 8) | b[0];
}

void OS_MakeForeignWordBuffer(void *address, int32_t value, int16_t order) {
  auto *b = static_cast<uint8_t *>(address);
  auto v = static_cast<uint16_t>(value);
  bool big = order == OS_BYTEORDER_BIGENDIAN;
  b[big ? 0 : 1] = static_cast<uint8_t>(v >> 8);
  b[big ? 1 : 0] = static_cast<uint8_t>(v);
}

void OS_MakeForeignLongBuffer(void *address, uint32_t value, int16_t order) {
  auto *b = static_cast<uint8_t *>(address);
  for (int i = 0; i < 4; ++i) {
    // The highest byte comes first: for i = 0 the shift is 24, and the byte lands at index 0 in
    // big-endian order, otherwise at 3.
    auto byte = static_cast<uint8_t>(value >> (24 - 8 * i));
    b[order == OS_BYTEORDER_BIGENDIAN ? i : 3 - i] = byte;
  }
}

void OS_dprintf(const char *format, ...) {
  va_list args;
  va_start(args, format);
  OS_vdprintf(format, args);
  va_end(args);
}

void OS_vdprintf(const char *format, va_list args) {
  if (!format) return;
  std::vprintf(format, args);
  // Flushing each message keeps it from being lost in the buffer if the program then crashes.
  std::fflush(stdout);
}
