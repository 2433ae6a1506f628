// Coordinate arithmetic: products and ratios of coordinates, rotations,
// distances and angles, and the framework's table of sines.
#include <cmath>

#include "TalvenorApp.h"

namespace {

// 16,384 * sin(k degrees), rounded, for k = 0 to 90.
constexpr int16_t kSineTable[91] = {
    0,     286,   572,   857,   1143,  1428,  1713,  1997,  2280,  2563,  2845,  3126,  3406,  3686,  3964,  4240,
    4516,  4790,  5063,  5334,  5604,  5872,  6138,  6402,  6664,  6924,  7182,  7438,  7692,  7943,  8192,  8438,
    8682,  8923,  9162,  9397,  9630,  9860,  10087, 10311, 10531, 10749, 10963, 11174, 11381, 11585, 11786, 11982,
    12176, 12365, 12551, 12733, 12911, 13085, 13255, 13421, 13583, 13741, 13894, 14044, 14189, 14330, 14466, 14598,
    14726, 14849, 14968, 15082, 15191, 15296, 15396, 15491, 15582, 15668, 15749, 15826, 15897, 15964, 16026, 16083,
    16135, 16182, 16225, 16262, 16294, 16322, 16344, 16362, 16374, 16382, 16384};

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

// ------------------------------------------------------------------- angles

void TV_GetSinCos(int32_t angle, int16_t *sine, int16_t *cosine) {
  int32_t s = reduceAngle(angle);
  if (sine) *sine = sineOf(s);
  if (cosine) *cosine = sineOf(reduceAngle(int64_t(s) + ANGLE_QUARTERTURN));
}
