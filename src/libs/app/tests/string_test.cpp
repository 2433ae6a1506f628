// The framework's string library and formatter: stored files and command
// lines depend on exactly what the formatter writes and where it stops.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "TalvenorApp.h"
#include "TalvenorOS_testing.h"

namespace {

// Formats into a large buffer; also checks that the result ends where the
// terminator is.
std::string F(const char *format, ...) {
  // Room for 1023 characters and the terminator, so an expected text has to be shorter than this
  // or the formatter cuts it.
  char buffer[1024];
  va_list args;
  va_start(args, format);
  char *end = TV_vsprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  EXPECT_EQ(*end, 0) << format;
  // Built from the returned end and not from the first zero byte, so a zero that %c writes would
  // stay visible in the result.
  return std::string(buffer, end);
}

// The expected text comes first so that a table row reads as the output, then the call that makes
// it.
struct Formatted {
  std::string expected;
  std::string got;
};

// EXPECT and not ASSERT, so one wrong row does not hide the rows after it. The F calls have
// already run when the table was built.
void expectAll(const std::vector<Formatted> &cases) {
  for (const Formatted &c : cases) EXPECT_EQ(c.got, c.expected);
}

// The width is a minimum count of digits, filled with zeros, and the sign is not counted: -5 with
// %3d gives -005, while 123456 with %3d keeps its six digits. A precision has no effect here, as
// %.3d writes plain 5.
TEST(Formatter, IntegerConversions) {
  // Both # and * take the width from the argument list, before the value, and a negative width
  // adds no zeros. %v consumes a 64-bit argument and prints it unsigned, so int64_t -1 becomes
  // 18446744073709551615. The %d that follows a %v in the last row shows that the argument list is
  // still in step.
  expectAll({
      {"007|000ff|0A", F("%3d|%5x|%2X", 7, 255, 10)},
      {"-005", F("%3d", -5)},
      {"-2147483648", F("%d", std::numeric_limits<int32_t>::min())},
      {"2147483647", F("%d", std::numeric_limits<int32_t>::max())},
      {"00042", F("%05d", 42)},
      {"0000000042", F("%010d", 42)},
      {"5|5|0", F("%0d|%1d|%d", 5, 5, 0)},
      {"123456", F("%3d", 123456)},
      {"0007", F("%#d", 4, 7)},
      {"007", F("%*d", 3, 7)},
      {"7", F("%*d", -4, 7)},
      // The lowest width an argument can give must not overflow the count of zeros.
      {"7|-7|7|1.5", F("%#d|%*d|%*x|%*f", std::numeric_limits<int32_t>::min(), 7, std::numeric_limits<int32_t>::min(),
                       -7, std::numeric_limits<int32_t>::min(), 7, std::numeric_limits<int32_t>::min(), 1.5)},
      {"5", F("%.3d", 5)},
      {"12", F("%hd", 12)},
      {"4294967295", F("%u", -1)},
      {"012|37777777777", F("%3o|%o", 10, -1)},
      {"FFFFFFFF|ffffffff", F("%X|%x", -1, -1)},
      {"09", F("%2X", 9)},
      {"18446744073709551615", F("%v", int64_t{-1})},
      {"9223372036854775807", F("%v", std::numeric_limits<int64_t>::max())},
      {"00000000000000000012", F("%20v", int64_t{12})},
      {"4294967296|7", F("%v|%d", int64_t{1} << 32, 7)},
  });
}

// C callers write %ld, %lu and %zu for their longs and sizes: the length
// takes the wider argument, so the conversions after it keep their own.
TEST(Formatter, NumbersOfAGivenLength) {
  // The expected values for %ld and %lu need a platform with 64-bit long. The l is also accepted
  // before f, c and s, where it changes nothing.
  expectAll({
      {"7 8", F("%ld %d", 7L, 8)},
      {"-9223372036854775808|9", F("%ld|%d", std::numeric_limits<long>::min(), 9)},
      {"18446744073709551615", F("%lu", std::numeric_limits<unsigned long>::max())},
      {"4294967296", F("%llu", 1ULL << 32)},
      {"005|-05", F("%3lu|%2ld", 5UL, -5L)},
      {"ffffffffff|FFFFFFFFFF", F("%lx|%lX", 0xFFFFFFFFFFUL, 0xFFFFFFFFFFUL)},
      {"17|12", F("%lo|%zu", 15UL, size_t{12})},
      {"2.5|a|x", F("%lf|%lc|%ls", 2.5, 'a', "x")},
  });
}

TEST(Formatter, TextBytesAndLiterals) {
  // %y and %Y take a count and then a pointer, and the width applies to each byte by itself: with
  // %3y, 01 and AB become 001 and 0ab. Without a width the leading zero goes, so 01 AB 00 prints
  // as 1AB0. The final zero byte shows that the count ends the output, not the data.
  const unsigned char bytes[] = {0x01, 0xAB, 0x00};
  // %c keeps the low byte, so 0x142 is B, and both %c and %s ignore width and precision. An
  // unknown conversion character is written without its percent sign: in %-5d that is the minus,
  // and 5d follows as plain text. A conversion cut off by the end of the format writes nothing.
  expectAll({
      {"A|B", F("%c|%5c", 'A', 0x142)},
      {"abc|abc", F("%s|%8.2s", "abc", "abc")},
      {"<NULL>", F("%s", static_cast<const char *>(nullptr))},
      {"0010ab", F("%3y", 2, bytes)},
      {"1AB0", F("%Y", 3, bytes)},
      {"01ab00", F("%2y", 3, bytes)},
      {"<NODATA>", F("%Y", 2, static_cast<const void *>(nullptr))},
      {"[]", F("[%y]", 0, bytes)},
      {"i|%|-5d", F("%i|%%|%-5d")},
      {"end", F("end%")},
      {"end", F("end%5")},
      {"end", F("end%.")},
  });
}

// Without a precision there are at most five decimals and trailing zeros are dropped, so 2.5 stays
// 2.5. A given precision keeps its zeros but is capped at five: %.7f of 1.0 is 1.00000. A negative
// precision argument gives five decimals with the zeros kept.
TEST(Formatter, FixedPoint) {
  // The width counts digits before the point only, so %3.1f of 5.25 is 005.3. Halves round away
  // from zero, as 0.25 and -0.25 show. A negative value that rounds to nothing keeps its minus,
  // but -0.0 itself prints as 0. A finite value as large as 1e300 prints as inf.
  expectAll({
      {"2.5", F("%f", 2.5)},
      {"3", F("%f", 3.0)},
      {"1.12346", F("%f", 1.123456)},
      {"0.13", F("%.2f", 0.125)},
      {"3.00", F("%.2f", 3.0)},
      {"1.00000", F("%.7f", 1.0)},
      {"005.3", F("%3.1f", 5.25)},
      {"1.500", F("%.#f", 3, 1.5)},
      {"1.500", F("%.*f", 3, 1.5)},
      {"1.50000", F("%.*f", -2, 1.5)},
      {"1.2346", F("%.4f", 1.23456)},
      {"1.23456", F("%.5f", 1.23456)},
      {"0.3|-0.3", F("%.1f|%.1f", 0.25, -0.25)},
      {"-003.5|000.5|001|012.25", F("%3f|%3f|%3f|%3f", -3.5, 0.5, 1.0, 12.25)},
      {"0|0.00001", F("%f|%f", 0.000001, 0.00001)},
      {"1", F("%f", 0.999996)},
      {"-0.00|-0", F("%.2f|%f", -0.001, -0.000001)},
      {"0", F("%f", -0.0)},
      {"10000000000.5", F("%f", 1e10 + 0.5)},
      {"-2147483648", F("%f", -2147483648.0)},
      {"nan|inf|-inf|inf", F("%f|%f|%f|%f", std::nan(""), HUGE_VAL, -HUGE_VAL, 1e300)},
  });
}

TEST(Formatter, GermanNumericLocaleChangesNothing) {
  // Two spellings are tried because systems name this locale differently. When both fail,
  // setlocale returns null and leaves the locale as it was.
  const bool german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "de_DE");
  // Formatted while the German locale is active, where the C library's own printf would write 1,5
  // with a comma.
  const std::string got = F("%f|%.2f|%d", 1.5, 1234.5, 1234567);
  // The locale belongs to the whole process, so it is set back before the skip or the check can
  // leave the test.
  std::setlocale(LC_NUMERIC, "C");
  if (!german) GTEST_SKIP() << "no German locale installed";
  EXPECT_EQ(got, "1.5|1234.50|1234567");
}

// The size includes the terminator, so 4 leaves three characters and 1 leaves an empty string. The
// cut may fall anywhere: in the digits, in the zero fill, in <NULL> or between the two digits of a
// byte. Even a width of 2000000000 ends at the size.
TEST(Formatter, StopsAtTheSizeAndTerminates) {
  struct Case {
    int32_t size;
    const char *expected;
    // A function for each row, since the variable arguments differ in number and type. The lambdas
    // capture nothing and so convert to this plain pointer.
    std::string (*run)(char *buffer, int32_t size);
  } cases[] = {
      {4, "123", [](char *b, int32_t n) { return std::string(b, TV_sprintf(b, n, "%d", 12345)); }},
      {1, "", [](char *b, int32_t n) { return std::string(b, TV_sprintf(b, n, "%d", 12345)); }},
      {4, "-00", [](char *b, int32_t n) { return std::string(b, TV_sprintf(b, n, "%6d", -42)); }},
      {5, "<NUL", [](char *b, int32_t n) { return std::string(b, TV_sprintf(b, n, "%s", nullptr)); }},
      {4, "<NO", [](char *b, int32_t n) { return std::string(b, TV_sprintf(b, n, "%y", 1, nullptr)); }},
      {6, "0a0b0",
       [](char *b, int32_t n) {
         // Four bytes at two digits need eight characters, but size 6 leaves five: 0a, 0b and the
         // first digit of 0c.
         static const unsigned char bytes[] = {10, 11, 12, 13};
         return std::string(b, TV_sprintf(b, n, "%2y", 4, bytes));
       }},
      {5, "1.25", [](char *b, int32_t n) { return std::string(b, TV_sprintf(b, n, "%f", 1.25)); }},
      {4, "1.2", [](char *b, int32_t n) { return std::string(b, TV_sprintf(b, n, "%f", 1.25)); }},
      {3, "ab", [](char *b, int32_t n) { return std::string(b, TV_sprintf(b, n, "abc%d%s", 1, "x")); }},
      {8, "0000000", [](char *b, int32_t n) { return std::string(b, TV_sprintf(b, n, "%2000000000d", 1)); }},
  };
  for (const Case &c : cases) {
    char buffer[16];
    // The fill makes stray writes visible. Each expected text is one shorter than its size, so the
    // bytes from the size onward must still be Z.
    std::memset(buffer, 'Z', sizeof buffer);
    EXPECT_EQ(c.run(buffer, c.size), c.expected);
    EXPECT_EQ(buffer[std::strlen(c.expected)], 0) << c.expected;
    for (size_t i = c.size; i < sizeof buffer; ++i) EXPECT_EQ(buffer[i], 'Z') << c.expected << " wrote at " << i;
  }
}

TEST(Formatter, SizeZeroOrNegativeAllowsTenThousandCharacters) {
  // Longer than the limit, so it is the limit that ends the output and not the text.
  const std::string longText(12000, 'q');
  for (int32_t size : {0, -1}) {
    std::vector<char> buffer(TV_FORMAT_MAXCHARS + 8, 'Z');
    char *end = TV_sprintf(buffer.data(), size, "%s", longText.c_str());
    // Here the limit counts characters without the terminator, unlike a positive size. A caller
    // that passes 0 or less needs TV_FORMAT_MAXCHARS + 1 bytes.
    EXPECT_EQ(end, buffer.data() + TV_FORMAT_MAXCHARS);
    EXPECT_EQ(buffer[TV_FORMAT_MAXCHARS - 1], 'q');
    EXPECT_EQ(buffer[TV_FORMAT_MAXCHARS], 0);
    EXPECT_EQ(buffer[TV_FORMAT_MAXCHARS + 1], 'Z');
  }
}

TEST(Formatter, NullBufferOrFormat) {
  EXPECT_EQ(TV_sprintf(nullptr, 10, "%d", 1), nullptr);
  char buffer[4] = "xyz";
  // A null format still terminates the buffer, so the caller finds an empty string and not its old
  // content.
  EXPECT_EQ(TV_sprintf(buffer, sizeof buffer, nullptr), buffer);
  EXPECT_EQ(buffer[0], 0);
}

// These writers take the position to write at and a limit they must not reach, and return the new
// position. They add no terminator themselves: with position equal to limit, even the first byte
// of the buffer stays as it was.
TEST(Formatter, DigitWritersWriteNothingAtTheLimit) {
  char buffer[8] = "abcdefg";
  EXPECT_EQ(internal_itoa(-7, 3, buffer, buffer), buffer);
  EXPECT_EQ(internal_ftoa(1.5, 0, 0, buffer, buffer), buffer);
  EXPECT_EQ(internal_strcpy("x", buffer, buffer), buffer);
  EXPECT_STREQ(buffer, "abcdefg");
  // Width 6 would give 00BEEF. The limit after five characters drops the last digit, not the
  // leading zeros.
  char *end = internal_Xtoa(0xBEEF, 6, buffer, buffer + 5);
  EXPECT_EQ(end, buffer + 5);
  EXPECT_EQ(std::string(buffer, end), "00BEE");
  end = internal_itoa(-7, std::numeric_limits<int32_t>::min(), buffer, buffer + 8);
  EXPECT_EQ(std::string(buffer, end), "-7") << "no zeros for a width below 0";
}

TEST(AllocatedStrings, PrintFCutsAt511Characters) {
  // 600 characters overfill the fixed size by themselves, so the bar and the 5 after them do not
  // appear in the result.
  const std::string longText(600, 'w');
  char *text = TV_StringPrintF(nullptr, "%s|%d", longText.c_str(), 5);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::string(text), longText.substr(0, TV_STRINGPRINTF_SIZE - 1));
  TV_FreeString(text);

  text = TV_StringPrintF(nullptr, "%3d-%s", 4, "x");
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "004-x");
  TV_FreeString(text);
}

TEST(AllocatedStrings, KeepAZeroByteWrittenByC) {
  // The result has to be copied by its formatted length, because a copy that stops at the first
  // zero would lose the b. Comparing four bytes covers the terminator as well.
  char *text = TV_StringPrintF(nullptr, "a%cb", 0);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::string(text, 4), std::string("a\0b\0", 4));
  TV_FreeString(text);
}

TEST(AllocatedStrings, CopiesJoinsAndFailures) {
  char *copy = TV_DuplicateString(nullptr, "text");
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy, "text");
  // Joining makes a new string and leaves its inputs alone, so copy is still usable below and is
  // freed separately.
  char *joined = TV_ConcatString(nullptr, copy, "ure");
  ASSERT_NE(joined, nullptr);
  EXPECT_STREQ(joined, "texture");
  TV_FreeString(joined);
  EXPECT_EQ(TV_ConcatString(nullptr, copy, nullptr), nullptr);
  EXPECT_EQ(TV_ConcatString(nullptr, nullptr, copy), nullptr);
  TV_FreeString(copy);
  EXPECT_EQ(TV_DuplicateString(nullptr, nullptr), nullptr);
  TV_FreeString(nullptr);

  // Forces the allocations that follow to fail, and each function must then return null. The
  // setting outlasts a single call, so it is put back to -1 before the test ends.
  OS_TestFailAllocationsAfter(0);
  EXPECT_EQ(TV_DuplicateString(nullptr, "a"), nullptr);
  EXPECT_EQ(TV_ConcatString(nullptr, "a", "b"), nullptr);
  EXPECT_EQ(TV_StringPrintF(nullptr, "%d", 1), nullptr);
  OS_TestFailAllocationsAfter(-1);
}

TEST(DebugOutput, UsesTheFrameworkFormatter) {
  testing::internal::CaptureStdout();
  // The format tells the two formatters apart: C's printf would pad the 7 with spaces and write
  // 2.500000.
  TV_dprintf(nullptr, "%3d %lu %f %s\n", 7, 12UL, 2.5, nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "007 12 2.5 <NULL>\n");
}

// The string functions compare bytes as signed, so 0xE9 counts as -23 and sorts below even the
// terminator: "ab" against "ab\xE9" is 0 - (-23), which is positive. The memory compare takes the
// same byte as 233.
TEST(Comparing, SignedBytesAndExactCounts) {
  struct Case {
    int32_t got;
    int expectedSign;
    const char *what;
  } cases[] = {
      {TV_strcmp("\xE9t\xE9", "abc"), -1, "bytes above 0x7F order before ASCII"},
      {TV_strcmp("abc", "abc"), 0, "equal"},
      {TV_strcmp("ab", "abc"), -1, "a prefix orders first"},
      {TV_strcmp("ab", "ab\xE9"), 1, "but after a continuation above 0x7F"},
      {TV_strcmp("abc", "ABC"), 1, "case counts"},
      {TV_stricmp("abc", "ABC"), 0, "case ignored"},
      {TV_stricmp("\xE9", "\xC9"), 1, "only ASCII letters fold"},
      {TV_strncmp("abcd", "abce", 3), 0, "n bytes only"},
      {TV_strncmp("abc", "xyz", 0), 0, "n = 0"},
      {TV_strncmp("ab\0x", "ab\0y", 4), -1, "a terminator does not end it"},
      {TV_strnicmp("AB\0x", "ab\0X", 4), 0, "folded past the terminator"},
      {TV_strnicmp("abcd", "ABCE", 3), 0, "folded n bytes"},
      {TV_strnicmp("a", "\xE9", 1), 1, "folded, signed"},
      {TV_memcmp("\xE9", "a", 1), 1, "memory compares unsigned"},
      {TV_memcmp("ab", "xy", 0), 0, "memory n = 0"},
  };
  // The table records only the sign. The checks below it pin the exact differences, such as -23 -
  // 97 = -120 for signed bytes and 233 - 97 = 136 for unsigned ones.
  for (const Case &c : cases) EXPECT_EQ((c.got > 0) - (c.got < 0), c.expectedSign) << c.what;
  EXPECT_EQ(TV_strcmp("a", "c"), -2) << "the difference itself";
  EXPECT_EQ(TV_strcmp("\xE9", "a"), -23 - 'a');
  EXPECT_EQ(TV_memcmp("\xE9", "a", 1), 0xE9 - 'a');
}

// The text must be longer than the tail, so ".rsc" against itself gives -1 and so do two empty
// strings. Otherwise the result is the first difference after folding to upper case: .txt against
// .rsc gives T - R = 2.
TEST(Comparing, CaseFreeTail) {
  struct Case {
    const char *text;
    const char *tail;
    int32_t expected;
  } cases[] = {
      {"file.RSC", ".rsc", 0},
      {".rsc", ".rsc", -1},
      {"sc", ".rsc", -1},
      {nullptr, ".rsc", -1},
      {"", "", -1},
      {"abc", "", 0},
      {"file.txt", ".rsc", 'T' - 'R'},
      {"x.\xE9", ".a", -23 - 'A'},
      {"A.RSC", "a.rsc", -1},
  };
  for (const Case &c : cases)
    EXPECT_EQ(TV_stricmptail(c.text, c.tail), c.expected) << (c.text ? c.text : "NULL") << " / " << c.tail;
}

TEST(Copying, NCopiesAtMostNBytesThenATerminator) {
  struct Case {
    const char *text;
    int32_t n;
    const char *expected;
  } cases[] = {
      {"abcdef", 3, "abc"}, {"abcdef", 0, ""}, {"abcdef", -4, ""}, {"ab", 6, "ab"}, {"abcdef", 6, "abcdef"},
  };
  for (const Case &c : cases) {
    char buffer[12];
    std::memset(buffer, 'Z', sizeof buffer);
    // Unlike C's strncpy, this one terminates after n bytes and does not pad: "ab" with n = 6
    // writes three bytes, and the fourth must still be Z. A negative n copies nothing, like 0.
    char *end = TV_strncpy(buffer, c.text, c.n);
    const size_t length = std::strlen(c.expected);
    EXPECT_EQ(end, buffer + length) << c.n;
    EXPECT_STREQ(buffer, c.expected);
    EXPECT_EQ(buffer[length + 1], 'Z') << "wrote past the terminator, n = " << c.n;
  }
}

// The returned pointer is the new terminator, so a caller can go on appending there without
// measuring the string again.
TEST(Copying, CopiesReturnTheirEnd) {
  char buffer[16];
  char *end = TV_strcpy(buffer, "abc");
  EXPECT_EQ(end, buffer + 3);
  end = TV_strcat(buffer, "De");
  EXPECT_EQ(end, buffer + 5);
  EXPECT_STREQ(buffer, "abcDe");
  // Case changes touch ASCII letters only, and bytes above 0x7F are copied as they are.
  TV_strcpyupper(buffer, "mIx\xE9");
  EXPECT_STREQ(buffer, "MIX\xE9");
  TV_strcpylower(buffer, "MiX\xC9");
  EXPECT_STREQ(buffer, "mix\xC9");
  TV_strcpyupper(buffer, nullptr);
  TV_strcpylower(nullptr, "x");
  EXPECT_STREQ(buffer, "mix\xC9");
}

TEST(Searching, FindsBytesAndParts) {
  const char *text = "aaab.c.d";
  // The match overlaps a failed attempt at the first a, so the search must resume one byte later
  // and not after the part already read.
  EXPECT_EQ(TV_strstr(text, "aab"), text + 1);
  EXPECT_EQ(TV_strstr(text, ""), text);
  EXPECT_EQ(TV_strstr(text, "d"), text + 7);
  EXPECT_EQ(TV_strstr(text, "d.e"), nullptr);
  EXPECT_EQ(TV_strstr("", "a"), nullptr);
  EXPECT_EQ(TV_strchr(text, '.'), text + 4);
  // The terminator counts as part of the string here, so looking for 0 gives its end.
  EXPECT_EQ(TV_strchr(text, 0), text + 8);
  EXPECT_EQ(TV_strchr(text, 'z'), nullptr);
  EXPECT_EQ(TV_strrchr(text, '.'), text + 6);
  EXPECT_EQ(TV_strrchr(text, 'z'), nullptr);
  EXPECT_EQ(TV_strrchr(nullptr, '.'), nullptr);
  // The earliest hit in the text wins, not the first byte of the set: c at 5 comes before d at 7.
  EXPECT_EQ(TV_strpbrk(text, "dc"), text + 5);
  EXPECT_EQ(TV_strpbrk(text, "xy"), nullptr);
  EXPECT_EQ(TV_strspn(text, "ba"), 4u);
  EXPECT_EQ(TV_strspn(text, ""), 0u);
  EXPECT_EQ(TV_strspn(nullptr, "a"), 0u);
  EXPECT_EQ(TV_strspn(text, nullptr), 0u);
  EXPECT_EQ(TV_strlen(text), 8u);
  EXPECT_EQ(TV_strlen(nullptr), 0u);
}

TEST(Classifying, AsciiOnly) {
  struct Case {
    // An int32_t, so that one byte can be passed both ways a char may arrive: 0xE9 and -23 must
    // classify alike.
    int32_t byte;
    bool space, alpha, alnum, digit, xdigit;
  } cases[] = {
      {' ', true, false, false, false, false},  {'\t', true, false, false, false, false},
      {'\r', true, false, false, false, false}, {'\v', true, false, false, false, false},
      {'a', false, true, true, false, true},    {'F', false, true, true, false, true},
      {'g', false, true, true, false, false},   {'Z', false, true, true, false, false},
      {'0', false, false, true, true, true},    {'9', false, false, true, true, true},
      {'_', false, false, false, false, false}, {0xE9, false, false, false, false, false},
      {-23, false, false, false, false, false}, {0xA0, false, false, false, false, false},
      {0, false, false, false, false, false},
  };
  for (const Case &c : cases) {
    // Compared with zero because the functions promise a truth value, not exactly 1.
    EXPECT_EQ(TV_isspace(c.byte) != 0, c.space) << c.byte;
    EXPECT_EQ(TV_isalpha(c.byte) != 0, c.alpha) << c.byte;
    EXPECT_EQ(TV_isalnum(c.byte) != 0, c.alnum) << c.byte;
    EXPECT_EQ(TV_isdigit(c.byte) != 0, c.digit) << c.byte;
    EXPECT_EQ(TV_isxdigit(c.byte) != 0, c.xdigit) << c.byte;
  }
  EXPECT_EQ(TV_toupper('a'), 'A');
  EXPECT_EQ(TV_toupper('{'), '{');
  EXPECT_EQ(TV_tolower('Z'), 'z');
  // The result is a signed byte even when nothing is folded: 0xE9 is 233 - 256 = -23, and 0xC9
  // below is -55.
  EXPECT_EQ(TV_toupper(0xE9), -23);
  EXPECT_EQ(TV_tolower(0xC9), -55);
}

TEST(Memory, MovesOverlappingRangesAndFills) {
  char text[] = "0123456789";
  // Copying upward from the front would read bytes it had just written and give 0101010789.
  TV_memmove(text + 2, text, 5);
  EXPECT_STREQ(text, "0101234789");
  // The ranges overlap here too, so TV_memcpy is held to more than C's memcpy, which leaves
  // overlap undefined.
  TV_memcpy(text, text + 3, 5);
  EXPECT_STREQ(text, "1234734789");
  TV_memmove(text, nullptr, 3);
  TV_memmove(nullptr, text, 3);
  TV_memmove(text, text + 1, 0);
  EXPECT_STREQ(text, "1234734789");
  // Only the low byte of the fill value counts: 0x141 writes 0x41, an A.
  TV_memset(text, 0x141, 3);
  EXPECT_STREQ(text, "AAA4734789");
  TV_memset(text, 'x', 0);
  EXPECT_EQ(text[0], 'A');
}

}  // namespace
