// Layer start-up, packed dates and times, and byte order.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "TalvenorOS.h"
#include "TalvenorOS_testing.h"

namespace {

// Tests for the exact value 1, so any other nonzero result fails too. The cleanup call pairs with
// the init.
TEST(Init, StartsAndEnds) {
  EXPECT_EQ(OS_SystemInit(), 1);
  OS_SystemCleanup();
}

// Fixes the clock and the time zone for one test and puts both back after.
class Clock : public testing::Test {
 protected:
  // Copies the text of TZ into a string, because the pointer from getenv may go stale once set()
  // calls setenv. hadTz_ is kept apart from the text so that an unset TZ is not confused with an
  // empty one.
  void SetUp() override {
    const char *tz = std::getenv("TZ");
    hadTz_ = tz != nullptr;
    if (tz) savedTz_ = tz;
  }
  // A null clock ends the fixed time. TZ is then restored or removed, and tzset has to come last,
  // since the C library keeps the zone it parsed until told to read the variable again.
  void TearDown() override {
    OS_TestSetClock(nullptr);
    if (hadTz_)
      setenv("TZ", savedTz_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  // The zone is passed as a POSIX TZ string, whose offsets count westward: "EST5" is five hours
  // behind UTC. Without tzset the new TZ might not reach the local time conversion.
  static void set(const char *tz, time_t seconds, long nanoseconds) {
    setenv("TZ", tz, 1);
    tzset();
    timespec now{seconds, nanoseconds};
    OS_TestSetClock(&now);
  }

 private:
  bool hadTz_ = false;
  std::string savedTz_;
};

// The first row spells out the packing: 0x07E80309 is year 0x07E8 (2024), month 3, day 9, and
// 0x0D053B00 is 13, 5, 59 and a zero low byte. The 0.7 seconds are cut off, not rounded. In the
// second row 22:30 UTC on 1 July plus two summer hours gives 00:30 on 2 July.
TEST_F(Clock, PacksLocalDateAndTime) {
  struct Case {
    const char *what;
    const char *tz;
    time_t seconds;  // since the epoch, UTC
    long nanoseconds;
    uint32_t date, time;
  } cases[] = {
      {"13:05:59.7 keeps 59 seconds", "UTC0", 1709989559, 700000000, 0x07E80309, 0x0D053B00},
      {"summer time crosses midnight", "CET-1CEST,M3.5.0,M10.5.0/3", 1719873000, 0, OS_DATE(2024, 7, 2),
       OS_TIME(0, 30, 0)},
      {"west of Greenwich goes back a year", "EST5", 1735700400, 0, OS_DATE(2024, 12, 31), OS_TIME(22, 0, 0)},
      {"half-hour zone reaches a leap day", "<+0530>-5:30", 1709150400, 0, OS_DATE(2024, 2, 29), OS_TIME(1, 30, 0)},
      {"last instant of a day", "UTC0", 946684799, 999999999, OS_DATE(1999, 12, 31), OS_TIME(23, 59, 59)},
  };
  for (const Case &c : cases) {
    set(c.tz, c.seconds, c.nanoseconds);
    EXPECT_EQ(OS_GetDate(), c.date) << c.what;
    EXPECT_EQ(OS_GetTime(), c.time) << c.what;
  }
}

TEST_F(Clock, RealClockAfterTheFixedOne) {
  set("UTC0", 0, 0);
  EXPECT_EQ(OS_GetDate(), OS_DATE(1970, 1, 1));
  OS_TestSetClock(nullptr);
  // The year sits in the upper 16 bits. A clock still fixed at 0 would give 1970 here, so this
  // shows the release worked, provided the machine's own date is 2024 or later.
  EXPECT_GE(OS_GetDate() >> 16, 2024u);
  EXPECT_EQ(OS_GetTime() & 0xFF, 0u);
}

// A word is taken from the low 16 bits, swapped if the order asks for it, and only then
// sign-extended: 0x80FF becomes 0xFF80, which is -128, while host order leaves 0x80FF, which is
// -32513. The expected values assume a little-endian host.
TEST(ByteOrder, WordsAreSignExtendedAndLongsReversed) {
  struct Case {
    uint32_t value;
    int16_t order;
    int32_t word;  // from the low 16 bits only
    uint32_t longword;
  } cases[] = {
      {0x00001234, OS_BYTEORDER_BIGENDIAN, 0x3412, 0x34120000},
      {0x00001234, OS_BYTEORDER_HOST, 0x1234, 0x00001234},
      {0x000000FF, OS_BYTEORDER_BIGENDIAN, -256, 0xFF000000},
      {0x000080FF, OS_BYTEORDER_BIGENDIAN, -128, 0xFF800000},
      {0x000080FF, OS_BYTEORDER_HOST, -32513, 0x000080FF},
      {0x12345678, OS_BYTEORDER_BIGENDIAN, 0x7856, 0x78563412},
      {0x12345678, OS_BYTEORDER_HOST, 0x5678, 0x12345678},
      {0xFFFFFFFF, OS_BYTEORDER_BIGENDIAN, -1, 0xFFFFFFFF},
      {0x80000000, OS_BYTEORDER_BIGENDIAN, 0, 0x00000080},
      {0x01020304, 0, 0x0304, 0x01020304},  // every order but 2 is the host's
      {0x01020304, 3, 0x0304, 0x01020304},
      {0x01020304, -1, 0x0304, 0x01020304},
  };
  for (const Case &c : cases) {
    const auto value = static_cast<int32_t>(c.value);
    // Native and foreign calls share one expected value because swapping bytes is its own inverse.
    EXPECT_EQ(OS_MakeNativeWord(value, c.order), c.word) << std::hex << c.value << "/" << c.order;
    EXPECT_EQ(OS_MakeForeignWord(value, c.order), c.word) << std::hex << c.value << "/" << c.order;
    EXPECT_EQ(OS_MakeNativeLong(c.value, c.order), c.longword) << std::hex << c.value << "/" << c.order;
    EXPECT_EQ(OS_MakeForeignLong(c.value, c.order), c.longword) << std::hex << c.value << "/" << c.order;
  }
}

// Offsets 1 and 3 differ in parity from offset 4, so the reads cannot all be aligned. At offset 1
// the bytes FF FE read as 0xFFFE (-2) in big-endian order and as 0xFEFF (-257) in host order. The
// long at offset 4 ends on the last byte of the array.
TEST(ByteOrder, BufferReadsAtAnyAddress) {
  const uint8_t bytes[] = {0x00, 0xFF, 0xFE, 0x01, 0x02, 0x03, 0x04, 0x05};
  struct Case {
    size_t offset;
    int16_t order;
    int32_t word;
    uint32_t longword;
  } cases[] = {
      {1, OS_BYTEORDER_BIGENDIAN, -2, 0xFFFE0102},     {1, OS_BYTEORDER_HOST, -257, 0x0201FEFF},
      {3, OS_BYTEORDER_BIGENDIAN, 0x0102, 0x01020304}, {3, OS_BYTEORDER_HOST, 0x0201, 0x04030201},
      {4, OS_BYTEORDER_BIGENDIAN, 0x0203, 0x02030405},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(OS_MakeNativeWordBuffer(bytes + c.offset, c.order), c.word) << c.offset << "/" << c.order;
    EXPECT_EQ(OS_MakeNativeLongBuffer(bytes + c.offset, c.order), c.longword) << c.offset << "/" << c.order;
  }
}

TEST(ByteOrder, BufferWritesAtAnyAddress) {
  using Bytes = std::vector<uint8_t>;
  struct Case {
    bool isLong;
    uint32_t value;
    int16_t order;
    Bytes expected;  // the six bytes around a write at offset 1
  } cases[] = {
      {true, 0x01020304, OS_BYTEORDER_BIGENDIAN, {0xAA, 0x01, 0x02, 0x03, 0x04, 0xAA}},
      {true, 0x01020304, OS_BYTEORDER_HOST, {0xAA, 0x04, 0x03, 0x02, 0x01, 0xAA}},
      {false, 0x12345678, OS_BYTEORDER_BIGENDIAN, {0xAA, 0x56, 0x78, 0xAA, 0xAA, 0xAA}},
      {false, 0x12345678, OS_BYTEORDER_HOST, {0xAA, 0x78, 0x56, 0xAA, 0xAA, 0xAA}},
      {false, 0xFFFFFFFE, OS_BYTEORDER_BIGENDIAN, {0xAA, 0xFF, 0xFE, 0xAA, 0xAA, 0xAA}},
  };
  for (const Case &c : cases) {
    // The 0xAA filler shows a write that strays: a long may change bytes 1 to 4, a word just bytes
    // 1 and 2.
    Bytes buffer(6, 0xAA);
    if (c.isLong) {
      OS_MakeForeignLongBuffer(&buffer[1], c.value, c.order);
      EXPECT_EQ(OS_MakeNativeLongBuffer(&buffer[1], c.order), c.value);
    } else {
      OS_MakeForeignWordBuffer(&buffer[1], static_cast<int32_t>(c.value), c.order);
      // The upper half of the value is lost in a word, so the read-back is compared with the low
      // 16 bits as a signed number: 0x12345678 returns as 0x5678, 0xFFFFFFFE as -2.
      EXPECT_EQ(OS_MakeNativeWordBuffer(&buffer[1], c.order), static_cast<int16_t>(c.value)) << "read back";
    }
    EXPECT_EQ(buffer, c.expected) << c.value << "/" << c.order;
  }
}

}  // namespace
