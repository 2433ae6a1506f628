// The program's coordinate arithmetic: products and quotients of factors of
// any width, as composition and the link tabs take them.
#include <gtest/gtest.h>

#include "TalvenorApp.h"
#include "common/common.h"

namespace {

using talvenor::vlm::mulDivCOORD;

constexpr int64_t kInch = 1828800;
constexpr int64_t kShapeDPI = 266;  // the composition output's pixels per inch

// The factors composition and the link tabs use, each beyond the 16 bits
// TV_MuluDivuCOORD takes of them where the row says so.
TEST(CoordinateArithmetic, EveryFactorCountsWhole) {
  struct Case {
    const char *what;
    int64_t value, multiplier, divisor;
    COORD expected;
    bool cutBy16Bits;  // what TV_MuluDivuCOORD makes of it differs
  };
  const Case cases[] = {
      {"a page 11 inches tall in composition pixels", 11 * kInch, kShapeDPI, kInch, 2926, false},
      {"2926 pixels back to coordinates", 2926, kInch, kShapeDPI, 20116800, true},
      {"a pixel of composition", 1, kInch, kShapeDPI, 6875, true},
      {"a width of half the em at 12 points", 5000, 304800, 10000, 152400, true},
      {"a width at a link tab's type size", 6000, 182880, 10000, 109728, true},
      {"the widest width at 4 inches", 65535, 4 * kInch, 10000, 47940163, true},
      {"a superscript of 58 percent of 12 points", 304800, 5800, 10000, 176784, false},
      {"beyond the coordinates: held at the limit", INT32_MAX, kInch, kShapeDPI, COORD_MAX, false},
      {"below them: held at the other", -INT64_C(1) << 40, kInch, 1, COORD_MIN, false},
      {"truncated toward zero", -7, 3, 2, -10, false},
      {"a zero divisor and a positive product", 5, 1, 0, COORD_MAX, false},
      {"a zero divisor and a negative product", -5, 1, 0, COORD_MIN, false},
      {"a zero divisor and no product", 0, 9, 0, 0, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(mulDivCOORD(c.value, c.multiplier, c.divisor), c.expected);
    if (c.cutBy16Bits && c.value <= INT32_MAX && c.multiplier <= INT32_MAX && c.divisor <= INT32_MAX) {
      EXPECT_NE(TV_MuluDivuCOORD(static_cast<COORD>(c.value), static_cast<int32_t>(c.multiplier),
                                 static_cast<int32_t>(c.divisor)),
                c.expected)
          << "the framework's 16-bit form is no substitute here";
    }
  }
}

}  // namespace
