// Character-set conversion: buffers between native text and VNUM text,
// single characters, streaming conversions, the Unicode encodings and the
// letter tables.
#include <cstring>
#include <string>
#include <vector>

#include "charset_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// VNUM text of code points, with an optional command in the middle.
Bytes vnumText(std::initializer_list<uint32_t> codes) {
  Bytes text;
  for (uint32_t code : codes) {
    uint8_t vnum[VNUM_MAXBYTES];
    // The returned byte count decides how much of the scratch array is appended, because a VNUM
    // takes more bytes for larger values: 'A' needs one, 0xE9 needs two.
    int32_t n = TV_MakeVNUM(vnum, code);
    text.insert(text.end(), vnum, vnum + n);
  }
  return text;
}

// The code points of VNUM text.
std::vector<uint32_t> codesOf(const uint8_t *text, int32_t length) {
  std::vector<uint32_t> codes;
  while (length > 0) {
    uint32_t code;
    // The call moves text forward and lowers length by the bytes it read, and the loop ends only
    // because of that.
    TV_GetVNumL(&text, &length, &code);
    codes.push_back(code);
  }
  return codes;
}

// Fixture that gives every test freshly loaded character sets, with helpers that wrap the buffer
// conversions. The helpers return plain strings and vectors, so a whole conversion, failure
// included, can be checked in one comparison.
class ConvertTest : public CharsetTest {
 protected:
  void SetUp() override {
    CharsetTest::SetUp();
    useSourceResources();
    // A fatal failure in SetUp makes the test framework skip the test body, so no test runs with
    // sets that did not load.
    ASSERT_EQ(load(), 1);
  }

  // Native text of Unicode text, or "<fail>".
  std::string toNative(const Bytes &unicode, CharacterSetTable *target, int32_t size = 256) {
    // The buffer has eight bytes more than the conversion is told about, all filled with '#'. Text
    // that came back without its terminator would show these marks in the comparison.
    std::vector<char> out(static_cast<size_t>(size) + 8, '#');
    if (!TV_UnicodeToNativeBufferSet(nullptr, out.data(), size, unicode.data(), static_cast<int32_t>(unicode.size()),
                                     target))
      return "<fail>";
    // The string is built up to the first zero byte, so this helper suits only targets whose text
    // holds no zero bytes.
    return out.data();
  }

  // Code points of native text; empty with ok false on failure.
  std::vector<uint32_t> toUnicode(const std::string &native, CharacterSetTable *source, bool *ok = nullptr,
                                  int32_t size = 256) {
    // No spare bytes here: the length reported by the conversion, not a terminator, marks the end
    // of VNUM text.
    std::vector<uint8_t> out(static_cast<size_t>(size));
    int32_t length = -1;
    bool done = TV_NativeToUnicodeBufferSet(nullptr, out.data(), size, &length, native.c_str(), source) != 0;
    if (ok) *ok = done;
    // A failure and an empty text both give an empty vector. A test that must tell them apart has
    // to pass ok.
    if (!done) return {};
    return codesOf(out.data(), length);
  }

  std::string nativeToNative(const std::string &text, const char *target, const char *source, int32_t size = 256) {
    std::vector<char> out(static_cast<size_t>(size) + 8, '#');
    // The explicit length lets source text contain zero bytes, as UCS2 and UTF16 need. toUnicode
    // above passes a C string and cannot do this.
    if (!TV_NativeToNativeBuffer(app, out.data(), size, target, text.data(), static_cast<int32_t>(text.size()), source))
      return "<fail>";
    return out.data();
  }
};

// ------------------------------------------------------ buffer conversions

TEST_F(ConvertTest, CharactersANativeSetCannotHoldTravelAsEscapes) {
  uint8_t text[16];
  const Bytes unicode = vnumText({'A', 0x20AC, 'B'});
  char native[32];
  ASSERT_EQ(TV_UnicodeToNativeBuffer(app, native, sizeof native, unicode.data(), static_cast<int32_t>(unicode.size()),
                                     CSET_AMIGA),
            1);
  // 0x20AC is 8364 in decimal. The escape is a backslash and five digits padded with zeros, so a
  // digit that follows in the text cannot be taken as part of the number.
  EXPECT_STREQ(native, "A\\08364B");
  int32_t length = 0;
  ASSERT_EQ(TV_NativeToUnicodeBuffer(app, text, sizeof text, &length, native, CSET_AMIGA), 1);
  EXPECT_EQ(codesOf(text, length), (std::vector<uint32_t>{'A', 0x20AC, 'B'}));
}

TEST_F(ConvertTest, UnicodeToNativeByTable) {
  struct Case {
    // The list only refers to an array of values. That array lives as long as cases because it is
    // initialized in place there; a Case copied out of this scope would be left pointing at
    // nothing.
    std::initializer_list<uint32_t> codes;
    const char *set;
    std::string expected;
  };
  // A literal backslash comes out doubled, since a single one opens an escape. Escape numbers are
  // decimal: 0x0107 gives 00263 and 0x4E00 gives 19968. UTF8 can encode the characters listed for
  // it, so they need no escape.
  const Case cases[] = {
      {{'a', '\\', 'b'}, "Amiga", "a\\\\b"},
      {{0xE9, 0x20AC}, "Macintosh", "\x8E\\08364"},
      {{0xE9, 0x20AC}, "Windows", "\xE9\x80"},
      {{0x0107}, "Windows", "\\00263"},  // buffers escape rather than strip accents
      {{0x7F}, "Amiga", "\x7F"},
      {{0xE9}, "UTF8", "\xC3\xA9"},
      {{0x1F600}, "UTF8", "\xF0\x9F\x98\x80"},
      {{'A', 0x4E00}, "ISO-8859-2", "A\\19968"},
      {{0x010D}, "CP1250", "\xE8"},
      {{}, "Amiga", ""},
  };
  for (const Case &c : cases) EXPECT_EQ(toNative(vnumText(c.codes), find(c.set)), c.expected) << c.set;
}

TEST_F(ConvertTest, NativeToUnicodeByTable) {
  struct Case {
    std::string native;
    const char *set;
    std::vector<uint32_t> expected;
  };
  // An escape takes at most five digits, so \123456 is 12345 followed by '6', and fewer digits are
  // accepted when the text or the digits end early. A backslash before anything but a digit yields
  // that character itself. The literal with \x81 is split because the compiler would read the b as
  // another hex digit.
  const Case cases[] = {
      {"\x8E", "Macintosh", {0xE9}},
      {"a\\\\b", "Amiga", {'a', '\\', 'b'}},
      {"\\x\\", "Amiga", {'x'}},  // a backslash at the end ends the text
      {"\\123456", "Amiga", {12345, '6'}},
      {"\\65", "Amiga", {65}},
      {"a\x81"
       "b",
       "Windows",
       {'a', 'b'}},  // unmapped codes are passed over
      {"\xC3\xA9\\00065\\x", "UTF8", {0xE9, 'A', 'x'}},
      {"a\\", "UTF8", {'a', '\\'}},  // a backslash at the end stands for itself
      {"\\\\", "UTF8", {'\\'}},
      {"\\12x", "UTF8", {12, 'x'}},
      {"ok\xC0\x80rest", "UTF8", {'o', 'k'}},  // reading ends at what does not decode
      {"\xE8", "CP1250", {0x010D}},
  };
  // toUnicode returns an empty vector on failure, so the row that stops at bad UTF-8 also shows
  // that the call succeeds with the part read so far.
  for (const Case &c : cases) EXPECT_EQ(toUnicode(c.native, find(c.set)), c.expected) << c.set << " " << c.native;
}

TEST_F(ConvertTest, MacintoshByteGivesATwoByteVnum) {
  uint8_t text[8];
  int32_t length = 0;
  ASSERT_EQ(TV_NativeToUnicodeBuffer(app, text, sizeof text, &length, "\x8E", CSET_MACINTOSH), 1);
  // 0x8E is U+00E9, or 233, which is 1 * 128 + 105. The first byte carries the 1 with its high bit
  // set to say that more follows (0x81), the second carries 105 (0x69).
  ASSERT_EQ(length, 2);
  EXPECT_EQ(text[0], 0x81);
  EXPECT_EQ(text[1], 0x69);
}

TEST_F(ConvertTest, EscapesOfNoCharacterBecomeTheReplacementCharacter) {
  for (const char *set : {"Amiga", "UTF8"}) {
    EXPECT_EQ(toUnicode("a\\00000b", find(set)), (std::vector<uint32_t>{'a', CSET_REPLACEMENT, 'b'})) << set;
    // 55296 and 57343 are 0xD800 and 0xDFFF, the two ends of the surrogate range. 57344 is 0xE000,
    // the first value after it, and must come through unchanged.
    EXPECT_EQ(toUnicode("\\55296", find(set)), (std::vector<uint32_t>{CSET_REPLACEMENT})) << set;
    EXPECT_EQ(toUnicode("\\57343", find(set)), (std::vector<uint32_t>{CSET_REPLACEMENT})) << set;
    EXPECT_EQ(toUnicode("\\57344", find(set)), (std::vector<uint32_t>{57344})) << set;
  }
  // The zero escape is first read as U+FFFD, and the Amiga set has no byte for that, so it leaves
  // as an escape again with the number 65533.
  EXPECT_EQ(nativeToNative("\\00000", "Amiga", "Amiga"), "\\65533");
}

TEST_F(ConvertTest, CodePointsBeyondFiveDigitsAreWrittenAsReplacements) {
  // 100000 is the smallest value that needs six digits and so cannot be written as an escape;
  // 0xFFFFFFFF checks the far end of the type.
  for (uint32_t code : {100000u, 0x1F600u, 0x10FFFFu, 0xFFFFFFFFu}) {
    uint8_t out[12];
    // The fill makes the seventh byte a witness: tonative must write exactly the six bytes of the
    // escape and no terminator.
    std::memset(out, '#', sizeof out);
    ASSERT_EQ(tonative(nullptr, find("Amiga"), out, 6, code), 6) << code;
    EXPECT_EQ(std::string(reinterpret_cast<char *>(out), 7), "\\65533#");
    EXPECT_EQ(tonative(nullptr, find("Amiga"), out, 5, code), 0);
  }
  uint8_t out[4] = {'#', '#', '#', '#'};
  // 99999 still fits in five digits, so it is the missing room that fails here. The check after it
  // shows that no part of the escape is written.
  EXPECT_EQ(tonative(nullptr, find("CP1252"), out, 1, 99999), 0);
  EXPECT_EQ(out[0], '#');
  // A set that holds U+FFFD writes it as itself.
  uint32_t table[256] = {};
  for (uint32_t code = 32; code < 128; ++code) table[code] = code;
  table[0xFF] = CSET_REPLACEMENT;
  CharacterSetTable *withReplacement = BuildCharacterSet(app, table, "R", "R", 0, CSET_NEWLINE_LF);
  ASSERT_NE(withReplacement, nullptr);
  // 0x1F600 has too many digits for an escape and becomes U+FFFD. This set holds that character at
  // 0xFF, so a single byte is written instead of \65533.
  EXPECT_EQ(toNative(vnumText({0x1F600, 'x'}), withReplacement), "\xFFx");
}

TEST_F(ConvertTest, UnicodeSetsWriteTheReplacementForWhatTheyCannotEncode) {
  // EF BF BD is U+FFFD in UTF-8. It stands in for a lone surrogate as well as for values above
  // 0x10FFFF, and the text around it is still converted.
  EXPECT_EQ(toNative(vnumText({'a', 0xD800, 'b'}), find("UTF8")),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(toNative(vnumText({0x110000}), find("UTF8")), "\xEF\xBF\xBD");
  EXPECT_EQ(toNative(vnumText({0xFFFFFFFF}), find("UTF8")), "\xEF\xBF\xBD");
  // The conversion is told of four bytes, although the vector has eight.
  std::vector<char> out(8, '#');
  const Bytes pair = vnumText({0x1F600});
  EXPECT_EQ(
      TV_UnicodeToNativeBufferSet(nullptr, out.data(), 4, pair.data(), static_cast<int32_t>(pair.size()), find("UTF8")),
      0);  // four bytes and no room for the terminator
}

TEST_F(ConvertTest, CommandsInUnicodeTextArePassedOver) {
  Bytes text = vnumText({'H'});
  // The zero opens a command, and all five bytes have to be skipped together. If the skip were one
  // byte short, the closing 0x45 would appear in the result as an 'E'.
  const Bytes command = {0x00, 0x1D, 0x01, 0x01, 0x45};
  text.insert(text.end(), command.begin(), command.end());
  const Bytes rest = vnumText({'i'});
  text.insert(text.end(), rest.begin(), rest.end());
  EXPECT_EQ(toNative(text, find("Amiga")), "Hi");
  // A payload longer than the text ends it without reading past it.
  const Bytes cut = {'a', 0x00, 0x01, 0x00, 0x7F, 'b'};
  EXPECT_EQ(toNative(cut, find("Amiga")), "a");
}

TEST_F(ConvertTest, OutputsTooSmallFailWithoutWritingPastTheirSize) {
  const Bytes unicode = vnumText({'a', 'b', 'c'});
  // The size includes the terminator, so three letters need four bytes. An escape is six bytes
  // long and needs seven, as the checks with sizes 6 and 7 show.
  EXPECT_EQ(toNative(unicode, find("Amiga"), 4), "abc");
  EXPECT_EQ(toNative(unicode, find("Amiga"), 3), "<fail>");
  EXPECT_EQ(toNative(vnumText({0x20AC}), find("Amiga"), 6), "<fail>");
  EXPECT_EQ(toNative(vnumText({0x20AC}), find("Amiga"), 7), "\\08364");

  bool ok = false;
  EXPECT_EQ(toUnicode("abc", find("Amiga"), &ok, 4), (std::vector<uint32_t>{'a', 'b', 'c'}));
  EXPECT_TRUE(ok);
  toUnicode("abc", find("Amiga"), &ok, 3);  // one byte is always left over
  EXPECT_FALSE(ok);
  uint8_t out[2];
  int32_t length = 99;
  // U+00E9 takes two bytes as a VNUM and one more must stay free, so two are not enough. The
  // length is left untouched on failure, and callers may not read it as zero.
  EXPECT_EQ(TV_NativeToUnicodeBuffer(app, out, sizeof out, &length, "\xE9", CSET_AMIGA), 0);
  EXPECT_EQ(length, 99);
  EXPECT_EQ(nativeToNative("abc", "Amiga", "Amiga", 3), "<fail>");
  EXPECT_EQ(nativeToNative("abc", "Amiga", "Amiga", 4), "abc");
}

TEST_F(ConvertTest, SetNumbersBeyondTheBuiltInsFail) {
  char native[8];
  uint8_t unicode[8];
  int32_t length;
  const Bytes text = vnumText({'a'});
  // Both 8 and -1 are refused, so the number is checked at both ends. CSET_CURRENT, used in the
  // last call, is accepted where a set number is expected.
  EXPECT_EQ(TV_UnicodeToNativeBuffer(app, native, sizeof native, text.data(), 1, 8), 0);
  EXPECT_EQ(TV_UnicodeToNativeBuffer(app, native, sizeof native, text.data(), 1, -1), 0);
  EXPECT_EQ(TV_NativeToUnicodeBuffer(app, unicode, sizeof unicode, &length, "a", 8), 0);
  EXPECT_EQ(TV_NativeToUnicodeBuffer(app, unicode, sizeof unicode, &length, nullptr, 1), 0);
  // CSET_NAMENUMBER lets a set number travel in the argument that otherwise takes a name. Either
  // form fails if it leads to no set.
  EXPECT_EQ(TV_NativeToNativeBuffer(app, native, sizeof native, CSET_NAMENUMBER(8), "a", 1, CSET_NAMENUMBER(1)), 0);
  EXPECT_EQ(TV_NativeToNativeBuffer(app, native, sizeof native, "nowhere", "a", 1, "Amiga"), 0);
  ASSERT_EQ(TV_UnicodeToNativeBuffer(app, native, sizeof native, text.data(), 1, CSET_CURRENT), 1);
  EXPECT_STREQ(native, "a");
}

TEST_F(ConvertTest, NativeToNative) {
  EXPECT_EQ(nativeToNative("\xC3\xA9", "Macintosh", "UTF8"), "\x8E");
  // The bytes 0x8E and 0x80 are U+00E9 and U+00C4, and each grows to two bytes in UTF-8, so output
  // can be longer than input.
  EXPECT_EQ(nativeToNative("\x8E\x80", "UTF8", "Macintosh"), "\xC3\xA9\xC3\x84");
  // The escape is decoded to U+20AC and then written again as an escape, so a character missing
  // from both sets survives the trip.
  EXPECT_EQ(nativeToNative("\\08364", "Amiga", "Macintosh"), "\\08364");  // neither holds the euro
  EXPECT_EQ(nativeToNative("\\083645", "CP1252", "Amiga"),
            "\x80"
            "5");  // five digits, then a digit
  EXPECT_EQ(nativeToNative("a\\", "Amiga", "Amiga"), "a");
  // The length of 4 is given because the text starts with a zero byte. Without a mark the units
  // are read high byte first: 00 41 is 'A' and 00 E9 is U+00E9.
  EXPECT_EQ(nativeToNative(std::string("\x00\x41\x00\xE9", 4), "UTF8", "UCS2"), "A\xC3\xA9");
  // FF FE is a byte order mark that turns the reading to low byte first. It is used up and does
  // not appear in the output.
  EXPECT_EQ(nativeToNative(std::string("\xFF\xFE\x41\x00", 4), "ISO8859-1", "UTF16"), "A");
  char out[8];
  // A length of -1 makes the source text run to its terminating zero.
  ASSERT_EQ(TV_NativeToNativeBuffer(app, out, sizeof out, CSET_NAMENUMBER(CSET_UTF8), "\xE9x", -1,
                                    CSET_NAMENUMBER(CSET_AMIGA)),
            1);
  EXPECT_STREQ(out, "\xC3\xA9x");
}

// ------------------------------------------------------- single characters

TEST_F(ConvertTest, SingleCharacters) {
  uint16_t native = 0;
  EXPECT_EQ(TV_UnicodeToNative(app, &native, 0xE9, CSET_MACINTOSH), 1);
  EXPECT_EQ(native, 0x8E);
  EXPECT_EQ(TV_UnicodeToNative(app, &native, 0x0107, CSET_WINDOWS), 1);  // its look-alike
  EXPECT_EQ(native, 'c');
  // With neither a byte nor a look-alike the call returns 0 but still stores 255, so the result
  // has to be checked before the value is used.
  EXPECT_EQ(TV_UnicodeToNative(app, &native, 0x4E00, CSET_WINDOWS), 0);
  EXPECT_EQ(native, 255);
  native = 7;
  // An unknown set number leaves the output as it was, unlike a character that cannot be
  // converted.
  EXPECT_EQ(TV_UnicodeToNative(app, &native, 'a', 8), 0);
  EXPECT_EQ(native, 7);
  EXPECT_EQ(TV_UnicodeToNative(app, &native, 'a', CSET_UTF16), 1);
  EXPECT_EQ(native, 'a');
  EXPECT_EQ(TV_UnicodeToNative(app, &native, 0xE9, CSET_UTF8), 1);  // one byte holds only its look-alike
  EXPECT_EQ(native, 'e');
  EXPECT_EQ(TV_UnicodeToNative(app, &native, 0x20AC, CSET_UTF8), 0);

  uint32_t code = 0;
  EXPECT_EQ(TV_NativeToUnicode(app, &code, 0x80, CSET_WINDOWS), 1);
  EXPECT_EQ(code, 0x20ACu);
  // 0x81 has no character in the Windows set, 256 is beyond what one byte can hold, and 9 is no
  // set number. All three give the same result, 0.
  EXPECT_EQ(TV_NativeToUnicode(app, &code, 0x81, CSET_WINDOWS), 0);
  EXPECT_EQ(TV_NativeToUnicode(app, &code, 256, CSET_WINDOWS), 0);
  EXPECT_EQ(TV_NativeToUnicode(app, &code, 'a', 9), 0);
  EXPECT_EQ(TV_NativeToUnicodeSet(nullptr, &code, 'a', nullptr), 0);
}

// --------------------------------------------------- streaming conversions

TEST_F(ConvertTest, StreamingIntoATableSet) {
  CSetConversion *conv = TV_StartUnicodeToNativeConv(app, CSET_SETNUMBER(CSET_WINDOWS));
  ASSERT_NE(conv, nullptr);
  uint8_t out[4] = {};
  EXPECT_EQ(TV_UnicodeToNativeConv(conv, out, 4, 'a'), 1);
  EXPECT_EQ(out[0], 'a');
  EXPECT_EQ(TV_UnicodeToNativeConv(conv, out, 4, 0x20AC), 1);
  EXPECT_EQ(out[0], 0x80);
  EXPECT_EQ(TV_UnicodeToNativeConv(conv, out, 4, 0x0107), 1);
  EXPECT_EQ(out[0], 'c');
  // By default a character with no look-alike is written as 0xFF and counted as one byte.
  // TV_UnicodeToNative reports 0 for the same character.
  EXPECT_EQ(TV_UnicodeToNativeConv(conv, out, 4, 0x4E00), 1);
  EXPECT_EQ(out[0], 0xFF);
  EXPECT_EQ(TV_UnicodeToNativeConv(conv, out, 0, 'a'), 0);
  // Strictness turns both substitutes, the look-alike and the 0xFF, into failures. Characters the
  // set really holds, such as 0xE9, are converted as before.
  TV_SetCSetConvAttr(conv, CSETCONV_Strict, 1, TAG_END);
  EXPECT_EQ(TV_UnicodeToNativeConv(conv, out, 4, 0x0107), 0);
  EXPECT_EQ(TV_UnicodeToNativeConv(conv, out, 4, 0x4E00), 0);
  EXPECT_EQ(TV_UnicodeToNativeConv(conv, out, 4, 0xE9), 1);
  const TagItem relax[] = {{CSETCONV_Strict, 0}, {TAG_END, 0}};
  // The setting can change in the middle of a conversion and applies from the next character on.
  // This form takes a tag array instead of an argument list.
  TV_SetCSetConvAttrA(conv, relax);
  EXPECT_EQ(TV_UnicodeToNativeConv(conv, out, 4, 0x0107), 1);
  EXPECT_EQ(TV_EndUnicodeToNativeConv(conv), 0);
  EXPECT_EQ(TV_EndUnicodeToNativeConv(nullptr), 0);
  EXPECT_EQ(TV_UnicodeToNativeConv(nullptr, out, 4, 'a'), 0);
  EXPECT_EQ(TV_StartUnicodeToNativeConv(app, CSET_SETNUMBER(8)), nullptr);
}

TEST_F(ConvertTest, StrictnessTagBeyondTheTwentiethPlaceIsDropped) {
  CSetConversion *conv = TV_StartUnicodeToNativeConv(app, find("Windows"));
  ASSERT_NE(conv, nullptr);
  // Capturing has to start before the call, since the overflow message goes to standard output.
  testing::internal::CaptureStdout();
  const uint32_t t = TAG_USER + 99;
  // The filler tags take up places in a list of limited size even though they set nothing.
  // CSETCONV_Strict comes too late to fit, and strict keeps its value of 0.
  TV_SetCSetConvAttr(conv, t, 0, t, 0, t, 0, t, 0, t, 0, t, 0, t, 0, t, 0, t, 0, t, 0, t, 0, t, 0, t, 0, t, 0, t, 0, t,
                     0, t, 0, t, 0, t, 0, CSETCONV_Strict, 1, TAG_END);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "TV_SetCSetConvAttr buffer overflow 20\n");
  EXPECT_EQ(conv->strict, 0);
  TV_SetCSetConvAttr(nullptr, CSETCONV_Strict, 1, TAG_END);
  TV_EndUnicodeToNativeConv(conv);
}

TEST_F(ConvertTest, StreamingFromATableSet) {
  CSetConversion *conv = TV_StartNativeToUnicodeConv(app, find("CP1251"));
  ASSERT_NE(conv, nullptr);
  uint32_t code = 0;
  const uint8_t bytes[] = {0xC0, 0x98};
  // The result is the number of bytes used, not the number offered: a table set takes one byte per
  // character, and the caller moves on by that much.
  EXPECT_EQ(TV_NativeToUnicodeConv(conv, &code, bytes, 2), 1);
  EXPECT_EQ(code, 0x0410u);
  EXPECT_EQ(TV_NativeToUnicodeConv(conv, &code, bytes + 1, 1), 0);  // unmapped
  EXPECT_EQ(TV_NativeToUnicodeConv(conv, &code, bytes, 0), 0);
  EXPECT_EQ(TV_EndNativeToUnicodeConv(conv), 0);
  EXPECT_EQ(TV_EndNativeToUnicodeConv(nullptr), 0);
}

TEST_F(ConvertTest, StreamingIntoUnicodeSetsNeverWritesAStrayByte) {
  CSetConversion *conv = TV_StartUnicodeToNativeConv(app, find("UTF8"));
  ASSERT_NE(conv, nullptr);
  uint8_t out[8] = {};
  // Without strictness an impossible value is written as U+FFFD and the result is its three bytes.
  // With strictness, set below, a lone surrogate gives 0.
  EXPECT_EQ(TV_UnicodeToNativeConv(conv, out, 8, 0x110000), 3);
  EXPECT_EQ(Bytes(out, out + 3), (Bytes{0xEF, 0xBF, 0xBD}));
  EXPECT_EQ(TV_UnicodeToNativeConv(conv, out, 3, 0x1F600), 0);  // it does not fit
  TV_SetCSetConvAttr(conv, CSETCONV_Strict, 1, TAG_END);
  EXPECT_EQ(TV_UnicodeToNativeConv(conv, out, 8, 0xDC00), 0);
  TV_EndUnicodeToNativeConv(conv);
}

TEST_F(ConvertTest, Utf16WritingAndReading) {
  CSetConversion *writer = TV_StartUnicodeToNativeConv(app, CSET_SETNUMBER(CSET_UTF16));
  ASSERT_NE(writer, nullptr);
  uint8_t out[8];
  EXPECT_EQ(TV_UnicodeToNativeConv(writer, out, 3, 'A'), 0);  // the mark does not fit: it stays pending
  // Four bytes are the pending mark, FE FF, and the letter, high byte first. The next character
  // takes only two, because the mark is written once per conversion.
  ASSERT_EQ(TV_UnicodeToNativeConv(writer, out, 8, 'A'), 4);
  EXPECT_EQ(Bytes(out, out + 4), (Bytes{0xFE, 0xFF, 0x00, 0x41}));
  ASSERT_EQ(TV_UnicodeToNativeConv(writer, out, 8, 'B'), 2);
  EXPECT_EQ(Bytes(out, out + 2), (Bytes{0x00, 0x42}));
  ASSERT_EQ(TV_UnicodeToNativeConv(writer, out, 8, 0x1F600), 4);
  // 0x1F600 less 0x10000 is 0xF600. Its upper ten bits, 0x3D, are added to 0xD800 and its lower
  // ten, 0x200, to 0xDC00, which gives D83D DE00.
  EXPECT_EQ(Bytes(out, out + 4), (Bytes{0xD8, 0x3D, 0xDE, 0x00}));
  ASSERT_EQ(TV_UnicodeToNativeConv(writer, out, 8, 0xFFFE), 2);  // no character: U+FFFD
  EXPECT_EQ(Bytes(out, out + 2), (Bytes{0xFF, 0xFD}));
  TV_EndUnicodeToNativeConv(writer);

  CSetConversion *reader = TV_StartNativeToUnicodeConv(app, CSET_SETNUMBER(CSET_UTF16));
  ASSERT_NE(reader, nullptr);
  reader->app = nullptr;  // no diagnostics
  uint32_t code = 0;
  const uint8_t little[] = {0xFF, 0xFE, 0x41, 0x00, 0x42, 0x00};
  // The reader starts high byte first, so FF FE is seen as a reversed mark and switches the order.
  // The mark and the letter are used up in one call, hence 4, and the new order holds for the next
  // call.
  EXPECT_EQ(TV_NativeToUnicodeConv(reader, &code, little, 4), 4);
  EXPECT_EQ(code, 0x41u);
  EXPECT_EQ(TV_NativeToUnicodeConv(reader, &code, little + 4, 2), 2);
  EXPECT_EQ(code, 0x42u);
  const uint8_t same[] = {0xFF, 0xFE, 0x43, 0x00};  // the mark in the order being read
  EXPECT_EQ(TV_NativeToUnicodeConv(reader, &code, same, 4), 4);
  EXPECT_EQ(code, 0x43u);
  const uint8_t back[] = {0xFE, 0xFF, 0x00, 0x44};  // a reversed mark turns the order back
  EXPECT_EQ(TV_NativeToUnicodeConv(reader, &code, back, 4), 4);
  EXPECT_EQ(code, 0x44u);
  TV_EndNativeToUnicodeConv(reader);
}

TEST_F(ConvertTest, Utf16ReaderKeepsItsOrderUntilACharacterIsRead) {
  CSetConversion *reader = TV_StartNativeToUnicodeConv(app, find("UTF16"));
  reader->app = nullptr;  // no diagnostics
  uint32_t code = 0;
  const uint8_t markOnly[] = {0xFF, 0xFE, 0x00};
  // The mark is followed by half a unit, so no character is read and nothing counts as used. Had
  // the order been switched all the same, the next bytes, 00 41, would give 0x4100 instead of
  // 0x41.
  EXPECT_EQ(TV_NativeToUnicodeConv(reader, &code, markOnly, 3), 0);
  const uint8_t big[] = {0x00, 0x41};
  EXPECT_EQ(TV_NativeToUnicodeConv(reader, &code, big, 2), 2);
  EXPECT_EQ(code, 0x41u);
  TV_EndNativeToUnicodeConv(reader);
}

// These checks call the routines directly with a null conversion record, so no order or pending
// mark is carried from one call to the next.
TEST(Utf16Routines, SurrogatePairsAndLoneSurrogates) {
  struct Case {
    Bytes bytes;
    int32_t used;
    uint32_t code;
  };
  // A high surrogate needs a low one right after it, and a low one may not come first. Missing
  // bytes are refused in the same way, with 0 bytes used.
  const Case cases[] = {
      {{0xD8, 0x3D, 0xDE, 0x00}, 4, 0x1F600},
      {{0xFE, 0xFF, 0xD8, 0x3D, 0xDE, 0x00}, 6, 0x1F600},
      {{0xD8, 0x3D, 0x00, 0x41}, 0, 0},
      {{0xDE, 0x00, 0x00, 0x41}, 0, 0},
      {{0xD8, 0x3D}, 0, 0},
      {{0x00}, 0, 0},
      {{0xFF, 0xFD}, 2, 0xFFFD},
  };
  for (const Case &c : cases) {
    // The start value is one that no row expects, so the rows with code 0 prove that a failed read
    // stores 0 rather than leaving the variable alone.
    uint32_t code = 0xDEAD;
    EXPECT_EQ(utf16_tounicode_callback(nullptr, c.bytes.data(), static_cast<int32_t>(c.bytes.size()), &code), c.used);
    EXPECT_EQ(code, c.code);
  }
  uint8_t out[4];
  EXPECT_EQ(utf16_tonative_callback(nullptr, out, 4, 0xDC00), 0);
  EXPECT_EQ(utf16_tonative_callback(nullptr, out, 4, 0x110000), 0);
  EXPECT_EQ(utf16_tonative_callback(nullptr, out, 3, 0x10000), 0);
  EXPECT_EQ(utf16_tonative_callback(nullptr, out, 2, 0x41), 2);  // no record: no mark
}

TEST_F(ConvertTest, Utf16ReaderDiagnosticsGoToTheApplicationsDebugOutput) {
  // The application stays set in this reader. The other UTF16 reader tests clear it to keep the
  // output quiet.
  CSetConversion *reader = TV_StartNativeToUnicodeConv(app, find("UTF16"));
  ASSERT_NE(reader, nullptr);
  uint32_t code;
  const uint8_t bytes[] = {0xFF, 0xFE, 0x41, 0x00};
  testing::internal::CaptureStdout();
  TV_NativeToUnicodeConv(reader, &code, bytes, 4);
  const std::string lines = testing::internal::GetCapturedStdout();
  // The message is searched for anywhere in the output, so further diagnostics around it do no
  // harm. Its exact wording is part of the check.
  EXPECT_NE(lines.find("utf16_tounicode 0xfffe reversing state nlen:4\n"), std::string::npos) << lines;
  EXPECT_NE(lines.find("utf16_tounicode valid 2byte unicode:0041 (len:4) nlen:4\n"), std::string::npos) << lines;
  TV_EndNativeToUnicodeConv(reader);
}

TEST_F(ConvertTest, Ucs2AndUcs4) {
  uint8_t out[16];
  CSetConversion *ucs2 = TV_StartUnicodeToNativeConv(app, find("UCS2"));
  ASSERT_EQ(TV_UnicodeToNativeConv(ucs2, out, 16, 'A'), 4);
  // UCS2 output is expected low byte first after its mark, the opposite of the UTF16 writer.
  EXPECT_EQ(Bytes(out, out + 4), (Bytes{0xFF, 0xFE, 0x41, 0x00}));
  EXPECT_EQ(TV_UnicodeToNativeConv(ucs2, out, 16, 0x1F600), 2);  // beyond 16 bits: U+FFFD
  EXPECT_EQ(Bytes(out, out + 2), (Bytes{0xFD, 0xFF}));
  TV_EndUnicodeToNativeConv(ucs2);
  uint32_t code = 0;
  const uint8_t surrogate[] = {0xD8, 0x3D, 0xDE, 0x00};
  // UCS2 does not join surrogate pairs: D83D is refused, although UTF16 reads the same four bytes
  // as U+1F600.
  EXPECT_EQ(ucs2_tounicode_callback(nullptr, surrogate, 4, &code), 0);
  const uint8_t little[] = {0xFF, 0xFE, 0xE9, 0x00};
  EXPECT_EQ(ucs2_tounicode_callback(nullptr, little, 4, &code), 4);
  EXPECT_EQ(code, 0xE9u);

  CSetConversion *ucs4 = TV_StartUnicodeToNativeConv(app, find("UCS4"));
  ASSERT_EQ(TV_UnicodeToNativeConv(ucs4, out, 16, 'A'), 8);
  const Bytes written(out, out + 8);
  // The mark is a full four-byte unit here, so the first character costs eight bytes of room.
  EXPECT_EQ(written, (Bytes{0xFF, 0xFE, 0x00, 0x00, 0x41, 0x00, 0x00, 0x00}));
  TV_EndUnicodeToNativeConv(ucs4);
  CSetConversion *reader = TV_StartNativeToUnicodeConv(app, find("UCS4"));
  EXPECT_EQ(TV_NativeToUnicodeConv(reader, &code, written.data(), 8), 8);
  EXPECT_EQ(code, 0x41u);
  // The order found in the first call is kept: low byte first these bytes are 0x0001F600, while
  // high byte first they would be 0x00F60100 and be refused.
  const uint8_t next[] = {0x00, 0xF6, 0x01, 0x00};
  EXPECT_EQ(TV_NativeToUnicodeConv(reader, &code, next, 4), 4);
  EXPECT_EQ(code, 0x1F600u);
  TV_EndNativeToUnicodeConv(reader);
  // Without a mark this is 0x00110000, the first value past the last code point.
  const uint8_t beyond[] = {0x00, 0x11, 0x00, 0x00};
  EXPECT_EQ(ucs4_tounicode_callback(nullptr, beyond, 4, &code), 0);
  // The top bit is set, so this value would be negative as a signed number and slip under a plain
  // upper limit.
  const uint8_t high[] = {0x80, 0x00, 0x00, 0x41};
  EXPECT_EQ(ucs4_tounicode_callback(nullptr, high, 4, &code), 0);
  EXPECT_EQ(ucs4_tounicode_callback(nullptr, beyond, 3, &code), 0);
  EXPECT_EQ(ucs4_tonative_callback(nullptr, out, 4, 0xD800), 0);
  EXPECT_EQ(ucs4_tonative_callback(nullptr, out, 3, 'a'), 0);
}

TEST(Utf8Routines, ReaderTakesOnlyShortestFormsOfCharacters) {
  struct Case {
    Bytes bytes;
    int32_t used;
    uint32_t code;
  };
  // The rows sit at the edges of the rules. E0 9F BF would be 0x7FF and F0 8F BF BF would be
  // 0xFFFF, both of which fit in fewer bytes, and F4 90 80 80 would be 0x110000. Where bytes
  // follow a whole character, only the character is counted: EF BF BD 41 uses three.
  const Case cases[] = {
      {{0x41}, 1, 0x41},
      {{0xC3, 0xA9}, 2, 0xE9},
      {{0xE2, 0x82, 0xAC}, 3, 0x20AC},
      {{0xF0, 0x9F, 0x98, 0x80}, 4, 0x1F600},
      {{0xF4, 0x8F, 0xBF, 0xBF}, 4, 0x10FFFF},
      {{0xEF, 0xBF, 0xBD, 0x41}, 3, 0xFFFD},
      {{0x80}, 0, 0},
      {{0xE2, 0x82}, 0, 0},
      {{0xC3, 0x41}, 0, 0},
      {{0xC0, 0x80}, 0, 0},              // overlong 0
      {{0xC1, 0xBF}, 0, 0},              // overlong
      {{0xE0, 0x80, 0x80}, 0, 0},        // overlong
      {{0xE0, 0x9F, 0xBF}, 0, 0},        // overlong
      {{0xF0, 0x8F, 0xBF, 0xBF}, 0, 0},  // overlong
      {{0xED, 0xA0, 0x80}, 0, 0},        // surrogate
      {{0xED, 0xBF, 0xBF}, 0, 0},        // surrogate
      {{0xF4, 0x90, 0x80, 0x80}, 0, 0},  // above U+10FFFF
      {{0xF7, 0xBF, 0xBF, 0xBF}, 0, 0},
      {{0xF8, 0x88, 0x80, 0x80, 0x80}, 0, 0},  // five bytes
      {{0xFC, 0x84, 0x80, 0x80, 0x80, 0x80}, 0, 0},
      {{0xFF}, 0, 0},
  };
  for (const Case &c : cases) {
    uint32_t code = 0xDEAD;
    EXPECT_EQ(utf8_tounicode_callback(nullptr, c.bytes.data(), static_cast<int32_t>(c.bytes.size()), &code), c.used)
        << int(c.bytes[0]);
    EXPECT_EQ(code, c.code);
  }
}

TEST(Utf8Routines, WriterRefusesWhatIsNoCharacter) {
  struct Case {
    uint32_t code;
    Bytes bytes;
  };
  // The values lie at the points where the length changes: 0x7FF is the last with two bytes, 0x800
  // the first with three, 0xFFFF the last with three. An empty list stands for a refusal, where
  // the routine returns 0.
  const Case cases[] = {
      {0x41, {0x41}},
      {0x7FF, {0xDF, 0xBF}},
      {0x800, {0xE0, 0xA0, 0x80}},
      {0xFFFF, {0xEF, 0xBF, 0xBF}},
      {0x10FFFF, {0xF4, 0x8F, 0xBF, 0xBF}},
      {0x110000, {}},
      {0x7FFFFFFF, {}},
      {0xD800, {}},
  };
  for (const Case &c : cases) {
    uint8_t out[8];
    int32_t n = utf8_tonative_callback(nullptr, out, sizeof out, c.code);
    EXPECT_EQ(Bytes(out, out + n), c.bytes) << c.code;
  }
  uint8_t out[2];
  // 0x800 needs three bytes, so a buffer of two is refused.
  EXPECT_EQ(utf8_tonative_callback(nullptr, out, 2, 0x800), 0);
}

// --------------------------------------------------------- Unicode letters

TEST(UnicodeLetters, CasePairs) {
  struct Case {
    uint32_t upper, lower;
  };
  // The distance between the cases is not constant: 0x20 for 0x41, 0x50 for 0x0400, 1 for 0x0100,
  // and for 0x0178 the lower case even has the smaller code.
  const Case pairs[] = {{0x41, 0x61},     {0x5A, 0x7A},     {0xC9, 0xE9},     {0xDE, 0xFE},
                        {0x0100, 0x0101}, {0x0178, 0x00FF}, {0x0232, 0x0233}, {0x0410, 0x0430},
                        {0x0400, 0x0450}, {0x050E, 0x050F}, {0x1E00, 0x1E01}, {0x1EF8, 0x1EF9}};
  for (const Case &p : pairs) {
    EXPECT_EQ(TV_MakeUnicodeUpper(p.lower), p.upper);
    EXPECT_EQ(TV_MakeUnicodeLower(p.upper), p.lower);
    EXPECT_TRUE(TV_UnicodeIsUpper(p.upper));
    EXPECT_TRUE(TV_UnicodeIsLower(p.lower));
    EXPECT_FALSE(TV_UnicodeIsUpper(p.lower));
  }
  // These have no pair in the tables, some of them letters such as Greek alpha. They must pass
  // through both functions unchanged.
  for (uint32_t unchanged : {0x03B1u, 0x0391u, 0x00D7u, 0x00DFu, 0x0130u, 0x01C5u, 0x1E9Eu, 0x31u, 0x110000u}) {
    EXPECT_EQ(TV_MakeUnicodeUpper(unchanged), unchanged);
    EXPECT_EQ(TV_MakeUnicodeLower(unchanged), unchanged);
  }
}

// Every pair is found from both sides, which only sorted tables allow.
TEST(UnicodeLetters, TablesAreWholeAndSorted) {
  int32_t uppers = 0, lowers = 0, accents = 0;
  for (uint32_t code = 0; code < 0x2000; ++code) {
    if (TV_UnicodeIsUpper(code)) {
      ++uppers;
      // Going to the other case and back must return to the start, so two letters that shared one
      // partner would fail here.
      EXPECT_EQ(TV_MakeUnicodeUpper(TV_MakeUnicodeLower(code)), code);
    }
    if (TV_UnicodeIsLower(code)) {
      ++lowers;
      EXPECT_EQ(TV_MakeUnicodeLower(TV_MakeUnicodeUpper(code)), code);
    }
    uint32_t plain = TV_StripUnicodeAccent(code);
    if (plain != code) {
      ++accents;
      // A look-alike must be plain ASCII. The sets used here that convert through a table can then
      // rely on it as a substitute.
      EXPECT_LT(plain, 0x80u) << code;
    }
  }
  // The totals catch entries that are lost or no longer found by the search. Adding a pair below
  // 0x2000 changes both case counts, so they must be updated together.
  EXPECT_EQ(uppers, 460);
  EXPECT_EQ(lowers, 460);
  EXPECT_EQ(accents, 709);
}

TEST(UnicodeLetters, AccentLookAlikes) {
  struct Case {
    uint32_t letter, plain;
  };
  // Substitutes go by shape, not by sound: Cyrillic 0x0412 becomes 'B' and 0x041D becomes 'H'. A
  // character without a look-alike comes back unchanged, as 0x0419 does.
  const Case cases[] = {{0x00C0, 'A'}, {0x00C7, 'C'}, {0x00DF, 'B'}, {0x00DE, 'p'},    {0x00D7, 'x'},    {0x00F7, '/'},
                        {0x01B7, '3'}, {0x0410, 'A'}, {0x0412, 'B'}, {0x041D, 'H'},    {0x0417, '3'},    {0x0445, 'x'},
                        {0x1EF9, 'y'}, {0x00E9, 'e'}, {0x01FE, 'O'}, {0x0419, 0x0419}, {0x03B1, 0x03B1}, {'a', 'a'}};
  for (const Case &c : cases) EXPECT_EQ(TV_StripUnicodeAccent(c.letter), c.plain) << c.letter;
}

TEST(UnicodeLetters, LetterRanges) {
  for (uint32_t letter : {0x41u, 0x7Au, 0xC0u, 0xD6u, 0xD8u, 0xF6u, 0xF8u, 0x17Eu, 0x180u, 0x1BFu, 0x1C4u, 0x1F0u})
    EXPECT_EQ(TV_UnicodeIsLetter(letter), 1) << letter;
  // These values lie mostly just outside the ranges checked above, such as 0x17F after 0x17E.
  // 0x410 is no letter here although TV_UnicodeIsUpper accepts it, so the two functions cannot
  // replace each other.
  for (uint32_t other : {0x40u, 0x5Bu, 0x60u, 0x7Bu, 0xBFu, 0xD7u, 0xF7u, 0x17Fu, 0x1C0u, 0x1F1u, 0x410u})
    EXPECT_EQ(TV_UnicodeIsLetter(other), 0) << other;
}

}  // namespace
