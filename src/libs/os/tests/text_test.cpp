// Byte-string functions, escapes, number parsing and debug output.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

#include "TalvenorOS.h"

namespace {

// Both functions return the difference of the first unequal bytes, each read as a signed char:
// 0xE9 is -23, so against 'A' the result is -23 - 65 = -88. A null argument gives 0, so 0 alone
// does not prove two equal strings.
TEST(Text, ComparisonsReadBytesAsSigned) {
  enum Fn { Icmp, Cmp };
  struct Case {
    Fn fn;
    const char *a, *b;
    int32_t expected;
  } cases[] = {
      {Icmp, "abc", "ABC", 0},
      {Icmp, "a", "b", -1},
      {Icmp, "[", "a", '[' - 'A'},        // folding is to capitals
      {Icmp, "\xE9", "A", -23 - 'A'},     // above 0x7F: before ASCII
      {Icmp, "\xE9", "\xC9", -23 - -55},  // and never folded
      {Icmp, "ab", "ABC", -'C'},
      {Cmp, "abc", "ABC", 'a' - 'A'},
      {Cmp, "ab", "ab\x80", 128},  // the terminator is greater than 0x80
      {Cmp, "ab", "abc", -'c'},
      {Cmp, "same", "same", 0},
      {Cmp, nullptr, "x", 0},
      {Cmp, "x", nullptr, 0},
  };
  for (const Case &c : cases) {
    int32_t result = c.fn == Icmp ? OS_stricmp(c.a, c.b) : os_strcmp(c.a, c.b);
    EXPECT_EQ(result, c.expected) << (c.a ? c.a : "NULL") << " : " << (c.b ? c.b : "NULL");
  }
}

// The limit counts compared bytes: with 3, "abcd" and "ABCE" are equal; with 4, 'D' - 'E' gives
// -1. A limit of 0 or less compares nothing.
TEST(Text, LimitedComparison) {
  struct Case {
    const char *a, *b;
    int32_t n, expected;
  } cases[] = {
      {"abcd", "ABCE", 3, 0}, {"abcd", "ABCE", 4, -1}, {"a", "b", 0, 0},
      {"a", "b", -1, 0},      {"ab", "AB", 10, 0},     {"ab", "abc", 3, -'C'},
  };
  for (const Case &c : cases) EXPECT_EQ(OS_strnicmp(c.a, c.b, c.n), c.expected) << c.a << " " << c.b << " " << c.n;
}

// '@' and '{' sit just outside the letter ranges and guard their bounds. 0xE9 comes back as -23
// from both functions: not folded, but narrowed to a signed byte.
TEST(Text, CaseFoldingTouchesAsciiLettersOnly) {
  struct Case {
    int32_t c, upper, lower;
  } cases[] = {{'a', 'A', 'a'}, {'z', 'Z', 'z'}, {'M', 'M', 'm'},  {'{', '{', '{'},
               {'@', '@', '@'}, {'5', '5', '5'}, {0xE9, -23, -23}, {0, 0, 0}};
  for (const Case &c : cases) {
    EXPECT_EQ(os_toupper(c.c), c.upper) << c.c;
    EXPECT_EQ(os_tolower(c.c), c.lower) << c.c;
  }
  const char mixed[] = "Hello, World \xC3\xA9!";
  char buffer[sizeof mixed];
  OS_strcpy(buffer, mixed);
  EXPECT_STREQ(OS_strupr(buffer), "HELLO, WORLD \xC3\xA9!");
  EXPECT_STREQ(OS_strlwr(buffer), "hello, world \xC3\xA9!");
  OS_strcpyupper(buffer, mixed);
  EXPECT_STREQ(buffer, "HELLO, WORLD \xC3\xA9!");
  OS_strcpylower(buffer, mixed);
  EXPECT_STREQ(buffer, "hello, world \xC3\xA9!");
  // A null source or destination makes the copy do nothing, so the buffer keeps its lower-case
  // text.
  OS_strcpy(buffer, nullptr);
  OS_strcpyupper(nullptr, mixed);
  EXPECT_STREQ(buffer, "hello, world \xC3\xA9!");
}

TEST(Text, Blanks) {
  for (int32_t c = 0; c < 256; ++c) EXPECT_EQ(os_isspace(c), (c >= 9 && c <= 13) || c == ' ' ? 1 : 0) << c;
  const char text[] = " \t\n\v\f\rX ";
  EXPECT_EQ(OS_stpblk(text), text + 6);
  const char blanks[] = "   ";
  EXPECT_EQ(OS_stpblk(blanks), blanks + 3);
  const char nbsp[] = "\xA0x";
  EXPECT_EQ(OS_stpblk(nbsp), nbsp);
}

TEST(Text, SearchingAndCopying) {
  // The literal is split because 'c' is a hex digit and would otherwise join the \xE9 escape.
  const char *abc =
      "a\xE9"
      "c";
  EXPECT_EQ(os_strchr(abc, 0xE9), abc + 1);
  EXPECT_EQ(os_strchr(abc, 'c'), abc + 2);
  EXPECT_EQ(os_strchr(abc, 'x'), nullptr);
  // Unlike the standard strchr, a search for 0 does not find the terminator.
  EXPECT_EQ(os_strchr(abc, 0), nullptr);
  EXPECT_EQ(os_strchr("", 'a'), nullptr);
  EXPECT_EQ(os_strchr(nullptr, 'a'), nullptr);
  const char *hello = "hello";
  EXPECT_EQ(os_strpbrk(hello, "ol"), hello + 2);
  EXPECT_EQ(os_strpbrk(hello, "xyz"), nullptr);
  EXPECT_EQ(os_strpbrk("", "a"), nullptr);
  EXPECT_EQ(OS_strlen(nullptr), 0u);
  EXPECT_EQ(OS_strlen("abc"), 3u);

  struct Case {
    const char *from;
    int32_t n;
    std::string expected;  // the six bytes of a buffer filled with X before
  } cases[] = {
      {"ab", 4, std::string("ab\0\0XX", 6)},
      {"abcd", 2, "abXXXX"},
      {"abcd", 4, "abcdXX"},  // no room: no terminator
      {"ab", 0, "XXXXXX"},
      {"ab", -1, "XXXXXX"},
  };
  // The prefilled X bytes show how far the copy writes: a limit of 4 pads "ab" with two zero bytes
  // and leaves the last two bytes alone.
  for (const Case &c : cases) {
    char buffer[6];
    std::fill(buffer, buffer + 6, 'X');
    EXPECT_EQ(os_strncpy(buffer, c.from, c.n), buffer);
    EXPECT_EQ(std::string(buffer, 6), c.expected) << c.from << " " << c.n;
  }

  char joined[8] = "ab";
  EXPECT_EQ(os_strcat(joined, "cd"), joined);
  EXPECT_STREQ(joined, "abcd");
  EXPECT_EQ(os_strcat(joined, nullptr), joined);
  EXPECT_STREQ(joined, "abcd");
}

// Both functions must cope with overlap. Copying upward byte by byte from the front would read
// bytes already replaced and give "ababaf" instead of "ababcf"; the downward copy has the same
// trouble if started from the back.
TEST(Text, MemoryMovesOverlapEitherWay) {
  char up[] = "abcdef";
  EXPECT_EQ(os_memmove(up + 2, up, 3), up + 2);
  EXPECT_STREQ(up, "ababcf");
  char down[] = "abcdef";
  os_memcpy(down, down + 2, 3);
  EXPECT_STREQ(down, "cdedef");
  char filled[] = "abcd";
  EXPECT_EQ(os_memset(filled, 0x17F, 3), filled);
  EXPECT_EQ(std::string(filled),
            "\x7F\x7F\x7F"
            "d");
  os_memset(filled, 'z', 0);
  EXPECT_EQ(filled[0], 0x7F);
}

// The return value is the length written without the terminator: "a\tb\n" becomes six characters.
// Line feed and carriage return both turn into \r.
TEST(Text, EscapesAdded) {
  struct Case {
    const char *from, *expected;
  } cases[] = {
      {"a\tb\n", "a\\tb\\r"}, {"\r", "\\r"}, {"\\", "\\\\"},
      {"\"'", "\\\"\\'"},     {"", ""},      {"plain \xC3\xA9", "plain \xC3\xA9"},
  };
  for (const Case &c : cases) {
    char buffer[32];
    EXPECT_EQ(OS_strcpyaddbs(buffer, c.from), static_cast<int32_t>(std::string(c.expected).size())) << c.from;
    EXPECT_STREQ(buffer, c.expected);
  }
}

// An unknown escape loses its backslash and keeps the letter; a lone backslash at the end is
// dropped.
TEST(Text, EscapesRemoved) {
  struct Case {
    const char *from, *expected;
  } cases[] = {
      {"a\\tb\\r", "a\tb\r"}, {"\\n", "\r"}, {"\\q\\\\", "q\\"}, {"end\\", "end"}, {"\\\"x", "\"x"}, {"", ""},
  };
  for (const Case &c : cases) {
    char buffer[32];
    std::fill(buffer, buffer + 32, 'X');
    OS_strcpyrembs(buffer, c.from);
    EXPECT_STREQ(buffer, c.expected) << c.from;
  }
  char escaped[32], back[32];
  OS_strcpyaddbs(escaped, "line\nnext\ttab");
  OS_strcpyrembs(back, escaped);
  EXPECT_STREQ(back, "line\rnext\ttab") << "line ends come back as CR";
}

// When both marks occur, the last one is the decimal mark and the earlier ones are dropped:
// "1.234,5" is 1234.5. With one kind only, the first mark is decimal, so "1.000.000" is 1. A minus
// among the digits negates without ending the number: "12-3" is -123.
TEST(Numbers, AtofTakesEitherDecimalMark) {
  struct Case {
    const char *text;
    double value;
  } cases[] = {
      {"1,5", 1.5},
      {"1.234,5", 1234.5},
      {"1,234.5", 1234.5},
      {"1,234", 1.234},
      {"12-3", -123},
      {"3.14mm", 3.14},
      {" 7", 0},
      {"-0.5", -0.5},
      {"", 0},
      {".5", 0.5},
      {"5.", 5},
      {"+1+2", 12},
      {"1.000.000", 1},
      {"1.000.000,5", 1000000.5},
      {"12,5 kg", 12.5},
      {"1e3", 1},
      {"0,125", 0.125},
  };
  for (const Case &c : cases) EXPECT_DOUBLE_EQ(OS_atof(c.text), c.value) << c.text;
  // Negative zero equals 0.0 in a comparison, so the sign bit is tested separately.
  EXPECT_TRUE(std::signbit(OS_atof("--5"))) << "two minus signs: negative zero";
  EXPECT_EQ(OS_atof("--5"), 0.0);
  EXPECT_EQ(OS_atof(nullptr), 0.0);
}

// Overflow wraps modulo 2^32 rather than clamping: 12345678901 less 3 * 4294967296 is -539222987.
// Only a single leading minus is taken as a sign; "+3" and " 5" stop at once and give 0.
TEST(Numbers, AtoIWrapsAt32Bits) {
  struct Case {
    const char *text;
    int32_t value;
  } cases[] = {
      {"-12x", -12},
      {"+3", 0},
      {"", 0},
      {"-", 0},
      {"--1", 0},
      {" 5", 0},
      {"007", 7},
      {"2147483647", INT32_MAX},
      {"2147483648", INT32_MIN},
      {"-2147483648", INT32_MIN},
      {"4294967295", -1},
      {"4294967296", 0},
      {"12345678901", -539222987},
  };
  for (const Case &c : cases) EXPECT_EQ(OS_AtoI(c.text), c.value) << c.text;
  EXPECT_EQ(OS_AtoI(nullptr), 0);
}

TEST(Debug, PrintsToStandardOutput) {
  testing::internal::CaptureStdout();
  OS_dprintf("%s=%d\n", "width", 12);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "width=12\n");
}

}  // namespace
