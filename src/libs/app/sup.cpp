// Support functions: coordinate arithmetic, sines and angles, random
// numbers, binary search, the wider tag lists, and the framework's names for
// the layer's dates, times, byte order and tag walks.
#include <bit>
#include <cmath>
#include <cstdlib>

#include "TalvenorApp.h"

namespace {

// 16,384 * sin(k degrees), rounded, for k = 0 to 90.
constexpr int16_t kSineTable[91] = {
    0,     286,   572,   857,   1143,  1428,  1713,  1997,  2280,  2563,  2845,  3126,  3406,  3686,
    3964,  4240,  4516,  4790,  5063,  5334,  5604,  5872,  6138,  6402,  6664,  6924,  7182,  7438,
    7692,  7943,  8192,  8438,  8682,  8923,  9162,  9397,  9630,  9860,  10087, 10311, 10531, 10749,
    10963, 11174, 11381, 11585, 11786, 11982, 12176, 12365, 12551, 12733, 12911, 13085, 13255, 13421,
    13583, 13741, 13894, 14044, 14189, 14330, 14466, 14598, 14726, 14849, 14968, 15082, 15191, 15296,
    15396, 15491, 15582, 15668, 15749, 15826, 15897, 15964, 16026, 16083, 16135, 16182, 16225, 16262,
    16294, 16322, 16344, 16362, 16374, 16382, 16384};

constexpr int32_t kHalfTurn = ANGLE_FULLTURN / 2;

// The argument widths the coordinate operations read: only the low 16 bits.
double u16(int32_t v) { return static_cast<uint16_t>(v); }
double s16(int32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v)); }

// A quotient truncated to a coordinate. A zero divisor saturates toward the
// dividend's sign (0 for 0) rather than dividing.
COORD quotient(double dividend, double divisor) {
  if (divisor == 0) return dividend > 0 ? COORD_MAX : dividend < 0 ? COORD_MIN : 0;
  return TV_DoubleToCoord(dividend / divisor);
}

// The exact distance in whole units, rounded; wider than a coordinate, since
// two coordinates can lie more than 2^31 apart.
int64_t roundedDistance(COORD x1, COORD y1, COORD x2, COORD y2) {
  double dx = double(x2) - double(x1), dy = double(y2) - double(y1);
  return static_cast<int64_t>(std::floor(std::hypot(dx, dy) + 0.5));
}

// The 2.14 sine of an angle already brought into 0 to 359,999.
int16_t sineOf(int32_t s) {
  int32_t c = s < kHalfTurn ? s : s - kHalfTurn;
  int32_t d = c < ANGLE_QUARTERTURN ? c : kHalfTurn - c;
  int16_t magnitude = kSineTable[d / 1000];
  return s >= kHalfTurn ? static_cast<int16_t>(-magnitude) : magnitude;
}

int32_t reduceAngle(int64_t angle) {
  int64_t s = angle % ANGLE_FULLTURN;
  return static_cast<int32_t>(s < 0 ? s + ANGLE_FULLTURN : s);
}

// The whole degree (in thousandths) whose sine is nearest to the 2.14 ratio r.
int32_t baseAngle(int64_t r) {
  for (int k = 0; k < 90; ++k)
    if (((kSineTable[k] + kSineTable[k + 1]) >> 1) > r) return k * 1000;
  return ANGLE_QUARTERTURN;
}

// Walks of the wider tag lists: the rules of the layer's tag walks, with the
// control data in the item's last word.
uint32_t tagOf(const GetTagItem *item) { return item->gti_Tag; }
uintptr_t controlOf(const GetTagItem *item) { return item->gti_Data[3]; }
uint32_t tagOf(const SetTagItem *item) { return item->sti_Tag; }
uintptr_t controlOf(const SetTagItem *item) { return item->sti_Data[2]; }

template <class Item>
const Item *step(const Item *item) {
  switch (tagOf(item)) {
    case TAG_MORE:
      return reinterpret_cast<const Item *>(controlOf(item));
    case TAG_SKIP:
      return item + 1 + static_cast<uint32_t>(controlOf(item));
    default:
      return item + 1;
  }
}

template <class Item>
const Item *findWide(uint32_t tag, const Item *list) {
  // The match comes before the item is interpreted, so control tags can be found.
  for (const Item *item = list; item && tagOf(item) != TAG_END; item = step(item))
    if (tagOf(item) == tag) return item;
  return nullptr;
}

template <class Item>
const Item *nextWide(const Item **cursor) {
  if (!cursor || !*cursor) return nullptr;
  const Item *item = *cursor;
  while (item && tagOf(item) <= TAG_SKIP) item = tagOf(item) == TAG_END ? nullptr : step(item);
  *cursor = item ? item + 1 : nullptr;
  return item;
}

}  // namespace

// ------------------------------------------------------ coordinate arithmetic

// Every computed or user-given number becomes a coordinate here: truncated
// toward zero, held at the 32-bit limits beyond them, and 0 for NaN, so that
// no input can make the conversion itself undefined.
COORD TV_DoubleToCoord(double value) {
  if (std::isnan(value)) return 0;
  if (value >= double(COORD_MAX)) return COORD_MAX;
  if (value <= double(COORD_MIN)) return COORD_MIN;
  return static_cast<COORD>(value);
}

COORD TV_DiffCOORD(COORD a, COORD b) { return TV_DoubleToCoord(std::fabs(double(a) - double(b))); }

COORD TV_MulsDivsCOORD(COORD a, int32_t b, int32_t c) { return quotient(double(a) * b, c); }
COORD TV_MuluDivuCOORD(COORD a, int32_t b, int32_t c) { return quotient(double(a) * u16(b), u16(c)); }
COORD TV_MulsDivuCOORD(COORD a, int32_t b, int32_t c) { return quotient(double(a) * s16(b), u16(c)); }
COORD TV_RatioCOORD(int32_t a, COORD b, int32_t c) { return quotient(u16(a) * double(b), c); }
COORD TV_LRatioCOORD(uint32_t a, COORD b, int32_t c) { return quotient(double(a) * b, c); }
COORD TV_RotateCOORD(COORD v, int32_t f) { return quotient(double(v) * s16(f), SINCOS_ONE); }

COORD TV_RotateXCOORD(COORD a, int32_t b, COORD c, int32_t e) {
  return quotient(double(a) * s16(b) + double(c) * s16(e), SINCOS_ONE);
}

COORD TV_RotateYCOORD(COORD a, int32_t b, COORD c, int32_t e) {
  return quotient(double(a) * s16(b) - double(c) * s16(e), SINCOS_ONE);
}

COORD TV_DRotateXCOORD(COORD a, int32_t b, COORD c, int32_t e, int32_t f) {
  return quotient(double(a) * s16(b) - double(c) * s16(e), s16(f));
}

COORD TV_DRotateYCOORD(COORD a, int32_t b, COORD c, int32_t e, int32_t f) {
  return quotient(double(a) * s16(b) + double(c) * s16(e), s16(f));
}

COORD TV_CalcDistanceCOORD(COORD x1, COORD y1, COORD x2, COORD y2) {
  return TV_DoubleToCoord(double(roundedDistance(x1, y1, x2, y2)));
}

int32_t TV_CalcAngleCOORD(COORD x1, COORD y1, COORD x2, COORD y2) {
  int64_t d = roundedDistance(x1, y1, x2, y2);
  int64_t v = std::abs(int64_t(y1) - y2);
  if (d == v) return y1 < y2 ? 3 * ANGLE_QUARTERTURN : ANGLE_QUARTERTURN;
  while (d > 0xFFFF || v > 0xFFFF) {
    d >>= 1;
    v >>= 1;
  }
  int32_t angle = baseAngle(v * SINCOS_ONE / d);
  if (y1 < y2) angle = ANGLE_FULLTURN - angle;
  if (x2 <= x1) angle = kHalfTurn - angle;
  // A direction just below the positive x axis comes out as a full turn;
  // it is the same direction as 0.
  return reduceAngle(angle);
}

// ------------------------------------------------------ angles and randomness

void TV_GetSinCos(int32_t angle, int16_t *sine, int16_t *cosine) {
  int32_t s = reduceAngle(angle);
  if (sine) *sine = sineOf(s);
  if (cosine) *cosine = sineOf(reduceAngle(int64_t(s) + ANGLE_QUARTERTURN));
}

// The minimal-standard generator (multiplier 48,271), by Schrage's method so
// that no product leaves 32 bits.
uint32_t TV_RandomNumber(apphandle app, uint32_t max) {
  if (!app) return 0;
  int32_t state = static_cast<int32_t>(app->randomstate & 0x7FFFFFFF);
  if (state == 0) state = 1;
  state = 48271 * (state % 44488) - 3399 * (state / 44488);
  if (state < 0) state += 2147483647;
  app->randomstate = static_cast<uint32_t>(state);
  return static_cast<uint32_t>(static_cast<uint64_t>(state) % (uint64_t(max) + 1));
}

// ------------------------------------------------------------------ searching

void *TV_BinarySearch(const void *key, const void *base, size_t count, size_t width, OS_ArrayCompareFunc compare) {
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

float TV_MakeNativeFloatBuffer(const void *address, int16_t order) {
  return std::bit_cast<float>(OS_MakeNativeLongBuffer(address, order));
}

void TV_MakeForeignFloatBuffer(void *address, float value, int16_t order) {
  OS_MakeForeignLongBuffer(address, std::bit_cast<uint32_t>(value), order);
}

// Big-endian puts the high word first; the host's order the low word.
uint64_t TV_MakeNative64Buffer(const void *address, int16_t order) {
  const auto *bytes = static_cast<const uint8_t *>(address);
  uint64_t first = OS_MakeNativeLongBuffer(bytes, order);
  uint64_t second = OS_MakeNativeLongBuffer(bytes + 4, order);
  return order == OS_BYTEORDER_BIGENDIAN ? first << 32 | second : second << 32 | first;
}

void TV_MakeForeign64Buffer(void *address, uint64_t value, int16_t order) {
  auto *bytes = static_cast<uint8_t *>(address);
  auto high = static_cast<uint32_t>(value >> 32), low = static_cast<uint32_t>(value);
  bool big = order == OS_BYTEORDER_BIGENDIAN;
  OS_MakeForeignLongBuffer(bytes, big ? high : low, order);
  OS_MakeForeignLongBuffer(bytes + 4, big ? low : high, order);
}

double TV_MakeNativeDoubleBuffer(const void *address, int16_t order) {
  return std::bit_cast<double>(TV_MakeNative64Buffer(address, order));
}

void TV_MakeForeignDoubleBuffer(void *address, double value, int16_t order) {
  TV_MakeForeign64Buffer(address, std::bit_cast<uint64_t>(value), order);
}

// ------------------------------------------------------------------ tag lists

const TagItem *TV_FindTagItem(uint32_t tag, const TagItem *list) { return OS_FindTagItem(tag, list); }
const TagItem *TV_NextTagItem(const TagItem **cursor) { return OS_NextTagItem(cursor); }
const GetTagItem *TV_FindGetTagItem(uint32_t tag, const GetTagItem *list) { return findWide(tag, list); }
const GetTagItem *TV_NextGetTagItem(const GetTagItem **cursor) { return nextWide(cursor); }
const SetTagItem *TV_FindSetTagItem(uint32_t tag, const SetTagItem *list) { return findWide(tag, list); }
const SetTagItem *TV_NextSetTagItem(const SetTagItem **cursor) { return nextWide(cursor); }

// --------------------------------------------------------------------- memory

void *tv_memcpy(void *to, const void *from, size_t length) { return os_memmove(to, from, length); }
