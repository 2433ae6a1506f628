// Searching and sorting arrays, and the application's random numbers.
#include "TalvenorApp.h"

// --------------------------------------------------------------- random numbers

// The minimal-standard generator (multiplier 48,271), by Schrage's method so
// that no product leaves 32 bits.
uint32_t TV_RandomNumber(apphandle app, uint32_t max) {
  if (!app) return 0;
  int32_t state = static_cast<int32_t>(app->randomstate & 0x7FFFFFFF);
  // Zero would map to itself on every later step, so it is replaced by 1.
  if (state == 0) state = 1;
  // The modulus 2147483647 equals 48271 * 44488 + 3399, so both products stay below 2^31 and a
  // negative difference needs one modulus added. State 1 gives 48271.
  state = 48271 * (state % 44488) - 3399 * (state / 44488);
  if (state < 0) state += 2147483647;
  app->randomstate = static_cast<uint32_t>(state);
  // The result runs from 0 to max inclusive; adding 1 in 64 bits keeps the largest max from
  // wrapping to a zero divisor.
  return static_cast<uint32_t>(static_cast<uint64_t>(state) % (uint64_t(max) + 1));
}

// ------------------------------------------------------------------ searching

void *TV_BinarySearch(const void *key, const void *base, size_t count, size_t width, OS_ArrayCompareFunc compare) {
  // The items must already be in the order compare defines. Among equal items the first one probed
  // is returned, not necessarily the lowest.
  if (!base || !compare) return nullptr;
  const auto *items = static_cast<const char *>(base);
  size_t low = 0, high = count;
  while (low < high) {
    size_t middle = low + (high - low) / 2;
    const char *item = items + middle * width;
    int32_t order = compare(key, item);
    if (order == 0) return const_cast<char *>(item);
    if (order < 0)
      high = middle;
    else
      low = middle + 1;
  }
  return nullptr;
}

void TV_QuickSort(void *base, size_t count, size_t width, OS_ArrayCompareFunc compare) {
  OS_QuickSort(base, count, width, compare);
}
