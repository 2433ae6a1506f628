// Support functions: coordinate arithmetic that truncates and saturates,
// fixed-point sines, angles, the random generator, binary search, byte order
// of wide numbers and the wider tag lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "TalvenorApp.h"
#include "TalvenorOS_testing.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// C++ leaves the conversion of an out-of-range double to an integer undefined, so the limits must
// be tested before the cast. NaN compares false with both limits and needs its own answer, 0.
TEST(SupportCoord, DoubleToCoordTruncatesAndSaturates) {
  struct Case {
    double value;
    COORD expected;
  } cases[] = {
      {0.0, 0},
      {1.9, 1},
      {-1.9, -1},
      {2147483646.5, 2147483646},
      {2147483647.0, COORD_MAX},
      {2147483647.9, COORD_MAX},
      {1e300, COORD_MAX},
      {kInf, COORD_MAX},
      {-2147483648.0, COORD_MIN},
      {-2147483648.9, COORD_MIN},
      {-1e300, COORD_MIN},
      {-kInf, COORD_MIN},
      {kNaN, 0},
  };
  for (const Case &c : cases) EXPECT_EQ(TV_DoubleToCoord(c.value), c.expected) << c.value;
}

// Products are formed wider than 32 bits, then divided with truncation toward zero and clamped to
// the COORD range. A zero divisor gives the limit with the sign of the numerator, and 0 over 0
// gives 0.
TEST(SupportCoord, ArithmeticTruncatesTowardZeroAndSaturates) {
  // Mulu, Muls, Divu and Divs tell how the low 16 bits of a factor or divisor are read. 0x10002
  // over 0x10004 counts as 2 over 4, so 1000 gives 500. 0xFFFF is -1 as a signed factor and 65535
  // as an unsigned one. The ratio calls put the value last: 3 * 10 / 4 = 7.
  struct Case {
    const char *what;
    // Rotation factors are signed 16-bit numbers in which 16384 stands for 1. 8192 therefore
    // halves a value, and 0xC000 is -16384 and negates it.
    std::function<COORD()> run;
    // The signs differ between the rotation families. TV_RotateXCOORD adds its two products, while
    // TV_DRotateXCOORD subtracts: (10 * 3 - 4 * 5) / 2 = 5, and TV_DRotateYCOORD adds: (30 + 20) /
    // 2 = 25. Distances round to nearest instead of truncating, so the root of 13, about 3.6,
    // gives 4.
    COORD expected;
  } cases[] = {
      {"muls-divs without overflow", [] { return TV_MulsDivsCOORD(1828800, 72, 25400); }, 5184},
      {"muls-divs negative truncates", [] { return TV_MulsDivsCOORD(-7, 1, 2); }, -3},
      {"muls-divs negative divisor", [] { return TV_MulsDivsCOORD(7, 1, -2); }, -3},
      {"muls-divs huge product", [] { return TV_MulsDivsCOORD(2000000000, 2000000000, 1); }, COORD_MAX},
      {"muls-divs huge negative", [] { return TV_MulsDivsCOORD(-2000000000, 2000000000, 1); }, COORD_MIN},
      {"muls-divs zero divisor", [] { return TV_MulsDivsCOORD(5, 1, 0); }, COORD_MAX},
      {"muls-divs zero divisor negative", [] { return TV_MulsDivsCOORD(-5, 1, 0); }, COORD_MIN},
      {"muls-divs zero over zero", [] { return TV_MulsDivsCOORD(0, 1, 0); }, 0},
      {"mulu-divu low 16 bits", [] { return TV_MuluDivuCOORD(1000, 0x10002, 0x10004); }, 500},
      {"mulu-divu unsigned", [] { return TV_MuluDivuCOORD(1000, 0xFFFF, 0xFFFF); }, 1000},
      {"mulu-divu zero low bits", [] { return TV_MuluDivuCOORD(1000, 2, 0x10000); }, COORD_MAX},
      {"muls-divu signed factor", [] { return TV_MulsDivuCOORD(1000, 0xFFFF, 2); }, -500},
      {"muls-divu unsigned divisor", [] { return TV_MulsDivuCOORD(1000, 1, 0xFFFE); }, 0},
      {"muls-divu huge", [] { return TV_MulsDivuCOORD(COORD_MAX, 2, 1); }, COORD_MAX},
      {"ratio low 16 bits", [] { return TV_RatioCOORD(0x10003, 10, 4); }, 7},
      {"ratio unsigned", [] { return TV_RatioCOORD(-1, 1, 1); }, 65535},
      {"lratio unsigned 32", [] { return TV_LRatioCOORD(0xFFFFFFFFu, 1, 2); }, 2147483647},
      {"lratio saturates", [] { return TV_LRatioCOORD(4000000000u, 1, 1); }, COORD_MAX},
      {"rotate half", [] { return TV_RotateCOORD(1000, 8192); }, 500},
      {"rotate low 16 bits", [] { return TV_RotateCOORD(1000, 0x10000 + 8192); }, 500},
      {"rotate negative factor", [] { return TV_RotateCOORD(1000, 0xC000); }, -1000},
      {"rotate truncates", [] { return TV_RotateCOORD(-3, 8192); }, -1},
      {"rotate-x x*c", [] { return TV_RotateXCOORD(100, 16384, 50, 0); }, 100},
      {"rotate-x y*s", [] { return TV_RotateXCOORD(100, 0, 50, 16384); }, 50},
      {"rotate-y y*c - x*s", [] { return TV_RotateYCOORD(50, 0, 100, 16384); }, -100},
      {"rotate-x saturates", [] { return TV_RotateXCOORD(COORD_MAX, 16384, COORD_MAX, 16384); }, COORD_MAX},
      {"drotate-x", [] { return TV_DRotateXCOORD(10, 3, 4, 5, 2); }, 5},
      {"drotate-y", [] { return TV_DRotateYCOORD(10, 3, 4, 5, 2); }, 25},
      {"drotate-x truncates", [] { return TV_DRotateXCOORD(1, 1, 0, 0, -3); }, 0},
      {"drotate-y 16-bit divisor", [] { return TV_DRotateYCOORD(10, 3, 4, 5, 0x10002); }, 25},
      {"drotate-x zero divisor", [] { return TV_DRotateXCOORD(10, 3, 4, 5, 0); }, COORD_MAX},
      {"diff", [] { return TV_DiffCOORD(5, -5); }, 10},
      {"diff reversed", [] { return TV_DiffCOORD(-5, 5); }, 10},
      {"diff beyond 32 bits", [] { return TV_DiffCOORD(COORD_MAX, COORD_MIN); }, COORD_MAX},
      {"distance 3-4-5", [] { return TV_CalcDistanceCOORD(0, 0, 3, 4); }, 5},
      {"distance rounds down", [] { return TV_CalcDistanceCOORD(0, 0, 1, 2); }, 2},
      {"distance rounds up", [] { return TV_CalcDistanceCOORD(0, 0, 2, 3); }, 4},
      {"distance beyond 32 bits", [] { return TV_CalcDistanceCOORD(COORD_MIN, COORD_MIN, COORD_MAX, COORD_MAX); },
       COORD_MAX},
  };
  for (const Case &c : cases) EXPECT_EQ(c.run(), c.expected) << c.what;
}

// Angles are thousandths of a degree, and 16384 stands for 1. The fraction is dropped after
// folding into the first quadrant, separately for sine and cosine. At 45900 the sine is that of 45
// degrees, 11585, but the cosine is the sine of the remaining 44.1, cut to 44, which is 11381. For
// the same reason 359999 has sine 0 and cosine 16382.
TEST(SupportAngles, SineAndCosineByWholeDegrees) {
  struct Case {
    int32_t angle;
    int16_t sine, cosine;
  } cases[] = {
      {0, 0, 16384},
      {90000, 16384, 0},
      {180000, 0, -16384},
      {270000, -16384, 0},
      {-90000, -16384, 0},
      {360000, 0, 16384},
      {-360000, 0, 16384},
      {720000 + 90000, 16384, 0},
      {30000, 8192, 14189},
      {45900, 11585, 11381},
      {134500, 11585, -11381},
      {359999, 0, 16382},
      {INT32_MAX, 16262, 1713},
      {INT32_MIN, -16262, 1713},
  };
  for (const Case &c : cases) {
    // No row expects 99, so an output that was not written shows up.
    int16_t sine = 99, cosine = 99;
    TV_GetSinCos(c.angle, &sine, &cosine);
    EXPECT_EQ(sine, c.sine) << c.angle;
    EXPECT_EQ(cosine, c.cosine) << c.angle;
  }
}

TEST(SupportAngles, SineAndCosineOutputsMayBeNull) {
  // The start values differ from both results, so each call is seen to write the output it was
  // given.
  int16_t sine = 0, cosine = 0;
  TV_GetSinCos(270000, &sine, nullptr);
  TV_GetSinCos(180000, nullptr, &cosine);
  TV_GetSinCos(0, nullptr, nullptr);
  EXPECT_EQ(sine, -16384);
  EXPECT_EQ(cosine, -16384);
}

// The y axis points down, so a target with a smaller y lies at 90000. Results are whole degrees,
// rounded to nearest: (1000, 1) lies near 359.94 degrees, rounds to 360 and must come back as 0.
// Between COORD_MIN and COORD_MAX the difference does not fit 32 bits; wrapped to -1 it would turn
// the direction round.
TEST(SupportAngles, DirectionBetweenPoints) {
  struct Case {
    COORD x1, y1, x2, y2;
    int32_t expected;
  } cases[] = {
      {0, 0, 100, 0, 0},
      {0, 0, 0, -100, 90000},
      {0, 0, -100, 0, 180000},
      {0, 0, 0, 100, 270000},
      {0, 0, 100, 100, 315000},
      {0, 0, 100, -100, 45000},
      {0, 0, -100, -100, 135000},
      {0, 0, -100, 100, 225000},
      {0, 0, 866, -500, 30000},
      {0, 0, 0, 0, 90000},  // coinciding points
      {0, 0, 1000, -1, 0},
      {0, 0, 1000, 1, 0},  // just below the x axis: no full turn
      {0, 0, -1000, 1, 180000},
      {COORD_MIN, 0, COORD_MAX, 0, 0},
      {0, COORD_MIN, 0, COORD_MAX, 270000},
      {COORD_MIN, COORD_MIN, COORD_MAX, COORD_MAX, 315000},
  };
  for (const Case &c : cases)
    EXPECT_EQ(TV_CalcAngleCOORD(c.x1, c.y1, c.x2, c.y2), c.expected)
        << "(" << c.x1 << ", " << c.y1 << ") to (" << c.x2 << ", " << c.y2 << ")";
}

// Each step multiplies the state by 48271 modulo 2^31 - 1, and a zero state starts as 1. The
// second value is therefore 48271 * 48271 - 2147483647 = 182605794. The wide range leaves the
// state unreduced, so the results show the sequence itself.
TEST(SupportRandom, SequenceFollowsTheMinimalStandardGenerator) {
  AppRecord record{};
  const uint32_t expected[] = {48271, 182605794, 1291394886, 1914720637, 2078669041, 407355683};
  for (uint32_t value : expected) EXPECT_EQ(TV_RandomNumber(&record, 0xFFFFFFFEu), value);
  EXPECT_EQ(record.randomstate, 407355683u);
}

TEST(SupportRandom, ResultsStayInRange) {
  AppRecord record{};
  std::array<int, 10> seen{};
  for (int i = 0; i < 2000; ++i) {
    // The range is inclusive, so 9 can give ten different numbers.
    uint32_t n = TV_RandomNumber(&record, 9);
    // ASSERT, because a number outside the range would index past the counters on the next line.
    ASSERT_LE(n, 9u);
    ++seen[n];
  }
  // The record starts from zero, so the sequence is the same in each run and this check does not
  // depend on luck.
  for (int count : seen) EXPECT_GT(count, 0);

  AppRecord zero{};
  for (int i = 0; i < 50; ++i) EXPECT_EQ(TV_RandomNumber(&zero, 0), 0u);
}

TEST(SupportRandom, StateIsPerRecordAndUsesItsLow31Bits) {
  AppRecord a{}, b{};
  b.randomstate = 0x80000000u;  // low 31 bits 0: starts like a new record
  // The two records are advanced in turn. A state shared between them would make the pairs differ.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(TV_RandomNumber(&a, 1000), TV_RandomNumber(&b, 1000));

  AppRecord whole{};
  // Adding 1 to this range in 32 bits would wrap to 0.
  EXPECT_EQ(TV_RandomNumber(&whole, 0xFFFFFFFFu), 48271u);  // the widest range does not divide by zero
  EXPECT_EQ(TV_RandomNumber(nullptr, 10), 0u);
}

class SupportSearch : public testing::Test {
 protected:
  // The callback gets the key first and the array item second. It compares instead of subtracting,
  // since a difference of two int32_t values can overflow.
  static int32_t compare(const void *key, const void *item) {
    ++calls;
    int32_t k = *static_cast<const int32_t *>(key), v = *static_cast<const int32_t *>(item);
    return k < v ? -1 : k > v ? 1 : 0;
  }
  const int32_t *find(int32_t key, const std::vector<int32_t> &items) {
    return static_cast<const int32_t *>(TV_BinarySearch(&key, items.data(), items.size(), sizeof(int32_t), compare));
  }
  // Static because the callback is a plain function without an object. The count therefore carries
  // over from test to test and must be reset before it is checked.
  static inline int calls = 0;
};

TEST_F(SupportSearch, FindsEqualItemsOrNothing) {
  struct Case {
    std::vector<int32_t> items;
    int32_t key;
    bool found;
  } cases[] = {
      {{7}, 7, true},
      {{7}, 6, false},
      {{7}, 8, false},
      {{1, 3, 5, 7}, 1, true},
      {{1, 3, 5, 7}, 7, true},
      {{1, 3, 5, 7}, 4, false},
      {{1, 3, 5, 7}, 0, false},
      {{1, 3, 5, 7}, 9, false},
      {{1, 3, 5, 7, 9}, 5, true},
      {{2, 4, 4, 4, 8}, 4, true},
  };
  for (const Case &c : cases) {
    const int32_t *item = find(c.key, c.items);
    if (c.found) {
      // ASSERT, since the lines below read through the pointer.
      ASSERT_NE(item, nullptr) << c.key;
      EXPECT_EQ(*item, c.key);
      // With equal items, such as the three 4s, no particular one is promised, so the test asks
      // for an equal value inside the array and not for an index.
      EXPECT_GE(item, c.items.data());
      EXPECT_LT(item, c.items.data() + c.items.size());
    } else {
      EXPECT_EQ(item, nullptr) << c.key;
    }
  }
}

TEST_F(SupportSearch, EmptyArrayNeverCallsCompare) {
  calls = 0;
  std::vector<int32_t> none;
  int32_t one = 1;
  // A count of 0 has to be enough by itself: the array pointer is valid here, while the empty
  // vector on the next line may give a null one.
  EXPECT_EQ(TV_BinarySearch(&one, &one, 0, sizeof one, compare), nullptr);
  EXPECT_EQ(find(1, none), nullptr);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(TV_BinarySearch(&one, &one, 1, sizeof one, nullptr), nullptr);
}

TEST_F(SupportSearch, QuickSortPreparesTheArray) {
  std::vector<int32_t> items = {9, -2, 5, 5, 0, 13, -7};
  // The same callback serves sorting and searching, which matters because the search relies on the
  // order the sort made. The repeated 5 must survive the sort.
  TV_QuickSort(items.data(), items.size(), sizeof(int32_t), compare);
  EXPECT_EQ(items, (std::vector<int32_t>{-7, -2, 0, 5, 5, 9, 13}));
  for (int32_t key : items) EXPECT_NE(find(key, items), nullptr);
}

TEST(SupportByteOrder, WideNumbersInBothOrders) {
  struct Case {
    int16_t order;
    // The bytes in the order they must lie in memory. The rows for host order and for 0 list the
    // lowest byte first, so they hold on a little-endian machine.
    std::array<uint8_t, 8> bytes;
  };
  const uint64_t value = 0x0102030405060708ull;
  const Case cases[] = {
      {OS_BYTEORDER_BIGENDIAN, {1, 2, 3, 4, 5, 6, 7, 8}},
      {OS_BYTEORDER_HOST, {8, 7, 6, 5, 4, 3, 2, 1}},
      {0, {8, 7, 6, 5, 4, 3, 2, 1}},
  };
  for (const Case &c : cases) {
    // One byte more than the number needs, so that it can start at offset 1.
    uint8_t buffer[9] = {};
    TV_MakeForeign64Buffer(buffer + 1, value, c.order);  // an odd address
    EXPECT_TRUE(std::equal(c.bytes.begin(), c.bytes.end(), buffer + 1)) << c.order;
    EXPECT_EQ(TV_MakeNative64Buffer(buffer + 1, c.order), value) << c.order;
  }
}

TEST(SupportByteOrder, FloatingPointKeepsItsBits) {
  // 1.0f has the bit pattern 0x3F800000, written here from the highest byte down and below from
  // the lowest up.
  const uint8_t floatBig[] = {0x3F, 0x80, 0x00, 0x00};
  const uint8_t floatLittle[] = {0x00, 0x00, 0x80, 0x3F};
  const uint8_t doubleBig[] = {0xC0, 0x04, 0, 0, 0, 0, 0, 0};  // -2.5
  EXPECT_EQ(TV_MakeNativeFloatBuffer(floatBig, OS_BYTEORDER_BIGENDIAN), 1.0f);
  EXPECT_EQ(TV_MakeNativeFloatBuffer(floatLittle, OS_BYTEORDER_HOST), 1.0f);
  EXPECT_EQ(TV_MakeNativeDoubleBuffer(doubleBig, OS_BYTEORDER_BIGENDIAN), -2.5);

  uint8_t out[9] = {};
  TV_MakeForeignFloatBuffer(out + 1, 1.0f, OS_BYTEORDER_BIGENDIAN);
  EXPECT_EQ(0, std::memcmp(out + 1, floatBig, 4));
  TV_MakeForeignDoubleBuffer(out + 1, -2.5, OS_BYTEORDER_BIGENDIAN);
  EXPECT_EQ(0, std::memcmp(out + 1, doubleBig, 8));

  // A NaN is unequal even to itself, so the round trip is checked on the bytes and not with
  // EXPECT_EQ.
  const double nan = std::nan("0x5");
  TV_MakeForeignDoubleBuffer(out, nan, OS_BYTEORDER_HOST);
  double back = TV_MakeNativeDoubleBuffer(out, OS_BYTEORDER_HOST);
  EXPECT_EQ(0, std::memcmp(&back, &nan, sizeof back));  // a NaN's payload survives
}

TEST(SupportByteOrder, ForwardersBehaveAsTheLayer) {
  const uint8_t bytes[] = {0xFF, 0xFE};
  // Words are signed. The bytes FF FE read as 0xFFFE, which is -2, in big-endian order and as
  // 0xFEFF, which is -257, in host order.
  EXPECT_EQ(TV_MakeNativeWordBuffer(bytes, OS_BYTEORDER_BIGENDIAN), -2);
  EXPECT_EQ(TV_MakeNativeWordBuffer(bytes, OS_BYTEORDER_HOST), -257);
  EXPECT_EQ(TV_MakeNativeWord(0x1234, OS_BYTEORDER_BIGENDIAN), 0x3412);
  EXPECT_EQ(TV_MakeForeignLong(0x01020304u, OS_BYTEORDER_BIGENDIAN), 0x04030201u);
  EXPECT_EQ(TV_MakeNativeLong(0x01020304u, OS_BYTEORDER_HOST), 0x01020304u);
  uint8_t out[4] = {};
  TV_MakeForeignLongBuffer(out, 0x01020304u, OS_BYTEORDER_BIGENDIAN);
  EXPECT_EQ(TV_MakeNativeLongBuffer(out, OS_BYTEORDER_BIGENDIAN), 0x01020304u);
  // Overwrites the first two bytes of the number above, which has already been read back.
  TV_MakeForeignWordBuffer(out, -2, OS_BYTEORDER_BIGENDIAN);
  EXPECT_EQ(out[0], 0xFF);
  EXPECT_EQ(out[1], 0xFE);
}

TEST(SupportDates, ForwardTheLayersClock) {
  const timespec noon = {1700000000, 0};
  // With a fixed clock the two reads in each comparison cannot fall on different sides of a tick.
  // The clock is released at the end so that later tests do not inherit this time.
  OS_TestSetClock(&noon);
  EXPECT_EQ(TV_GetDate(), OS_GetDate());
  EXPECT_EQ(TV_GetTime(), OS_GetTime());
  OS_TestSetClock(nullptr);
}

TEST(SupportTags, FrameworkNamesWalkLikeTheLayer) {
  const TagItem more[] = {{TAG_USER + 3, 30}, {TAG_END, 0}};
  // The walk must step over the ignored item without returning it and follow TAG_MORE into the
  // second array, where TAG_END stops it.
  const TagItem list[] = {{TAG_IGNORE, 0}, {TAG_USER + 1, 10}, {TAG_MORE, reinterpret_cast<uintptr_t>(more)}};
  EXPECT_EQ(TV_FindTagItem(TAG_USER + 3, list), &more[0]);
  const TagItem *cursor = list;
  EXPECT_EQ(TV_NextTagItem(&cursor), &list[1]);
  EXPECT_EQ(TV_NextTagItem(&cursor), &more[0]);
  EXPECT_EQ(TV_NextTagItem(&cursor), nullptr);
}

constexpr uint32_t kA = TAG_USER + 1, kB = TAG_USER + 2, kC = TAG_USER + 3, kD = TAG_USER + 4;

// Control data sits in the last word of the wider items.
TEST(SupportTags, GetListsCarryControlDataInTheFifthWord) {
  const GetTagItem more[] = {{kD, {4, 0, 0, 0}}, {TAG_END, {}}};
  // The 7s are decoys: reading the skip count from another word would pass over more than kB. The
  // 99 sits in the control word of an ordinary tag and must have no effect.
  const GetTagItem list[] = {
      {kA, {1, 0, 0, 99}}, {TAG_IGNORE, {}},   {TAG_SKIP, {7, 7, 7, 1}},  // passes over the next item only
      {kB, {2, 0, 0, 0}},  {kC, {3, 0, 0, 0}}, {TAG_MORE, {0, 0, 0, reinterpret_cast<uintptr_t>(more)}},
  };
  EXPECT_EQ(TV_FindGetTagItem(kA, list), &list[0]);
  EXPECT_EQ(TV_FindGetTagItem(kB, list), nullptr);
  EXPECT_EQ(TV_FindGetTagItem(kD, list), &more[0]);
  // A search for a control tag finds the item itself, so the tag is compared before its control
  // meaning is applied.
  EXPECT_EQ(TV_FindGetTagItem(TAG_SKIP, list), &list[2]);
  EXPECT_EQ(TV_FindGetTagItem(kA, nullptr), nullptr);

  std::vector<uint32_t> walked;
  // The walk moves the cursor across both arrays and leaves it null at the end. A further call
  // then returns null again instead of starting over.
  const GetTagItem *cursor = list;
  while (const GetTagItem *item = TV_NextGetTagItem(&cursor)) walked.push_back(item->gti_Tag);
  EXPECT_EQ(walked, (std::vector<uint32_t>{kA, kC, kD}));
  EXPECT_EQ(cursor, nullptr);
  EXPECT_EQ(TV_NextGetTagItem(&cursor), nullptr);
  EXPECT_EQ(TV_NextGetTagItem(nullptr), nullptr);
}

TEST(SupportTags, SetListsCarryControlDataInTheFourthWord) {
  // The 5s and 9s stand in the words that hold no control data. Taken for a count or a
  // continuation, they would skip kA or lead to a bad address. kB lies behind the end of the list
  // and must not be found.
  const SetTagItem list[] = {
      {TAG_SKIP, {5, 5, 0}},  // count 0: passes over itself alone
      {kA, {1, 0, 0}},
      {TAG_MORE, {9, 9, 0}},  // NULL continuation ends the list
      {kB, {2, 0, 0}},
  };
  EXPECT_EQ(TV_FindSetTagItem(kA, list), &list[1]);
  EXPECT_EQ(TV_FindSetTagItem(kB, list), nullptr);
  const SetTagItem *cursor = list;
  EXPECT_EQ(TV_NextSetTagItem(&cursor), &list[1]);
  EXPECT_EQ(TV_NextSetTagItem(&cursor), nullptr);
  EXPECT_EQ(cursor, nullptr);
}

TEST(SupportMemory, CopyHandlesOverlapInBothDirections) {
  // Separate arrays, since each direction breaks a different simple loop. Copying up from the
  // front would give ababab, and copying down from the back would overwrite source bytes before
  // they are read.
  char up[] = "abcdef", down[] = "abcdef";
  EXPECT_EQ(tv_memcpy(up + 2, up, 4), up + 2);
  EXPECT_STREQ(up, "ababcd");
  tv_memcpy(down, down + 2, 4);
  EXPECT_STREQ(down, "cdefef");
}

}  // namespace
