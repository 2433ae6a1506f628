// Script errors, C strings, counted names, the numbering that makes names
// unique, and search strings.
#include <cstring>
#include <string>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "tests/program_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Counted names made and freed by the tests.
struct Name {
  // The name allocated here is owned by this object and freed in the destructor.
  explicit Name(const std::string &native) : s(NativeToVStr(native.c_str())) {}
  // room is spare capacity behind the bytes, for tests that let a name grow in place. It is not
  // counted in length.
  explicit Name(const Bytes &bytes, uint32_t room = 0)
      : s(VStrCreate(static_cast<uint32_t>(bytes.size()) + room, nullptr)) {
    // An empty vector may hand out a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (!bytes.empty()) std::memcpy(s->text, bytes.data(), bytes.size());
    s->length = static_cast<uint32_t>(bytes.size());
  }
  ~Name() { VStrFree(s); }
  // A copy would free the same name a second time.
  Name(const Name &) = delete;
  Name &operator=(const Name &) = delete;
  std::string native() const {
    // The extra 16 bytes keep the buffer usable for an empty name, where four bytes per text byte
    // come to nothing.
    std::vector<char> out(s->length * 4 + 16);
    return TV_UnicodeToNativeBuffer(vlmApp, out.data(), static_cast<int32_t>(out.size()), s->text,
                                    static_cast<int32_t>(s->length), 0)
               ? out.data()
               : "<unconvertible>";
  }
  VStr *s;
};

Bytes characters(std::initializer_list<uint32_t> codes) {
  Bytes out;
  for (uint32_t code : codes) {
    uint8_t vnum[VNUM_MAXBYTES];
    // TV_MakeVNUM fills vnum and answers the bytes used, so the array is complete before insert
    // copies from it.
    out.insert(out.end(), vnum, vnum + TV_MakeVNUM(vnum, code));
  }
  return out;
}

class Names : public ProgramTest {};

TEST_F(Names, AnErrorIsReadBackWithItsCodeAndText) {
  // SetError answers 0 and SetErrorLP a null pointer, so a failing function can return the call
  // itself.
  EXPECT_EQ(SetError(vlmApp, ERR_NOOBJECT, 0, ERRSTR_NOOBJECT), 0);
  EXPECT_EQ(error(), 1009u);
  EXPECT_EQ(errorText(), "No Object");
  EXPECT_EQ(SetErrorLP(vlmApp, ERR_NOTHINGTOREDO, 0, ERRSTR_NOTHINGTOREDO), nullptr);
  EXPECT_EQ(error(), 1041u);
}

TEST_F(Names, CStringsFoldOnlyTheLettersAToZ) {
  EXPECT_TRUE(StringsEqual("SELECTOBJECT", "SelectObject"));
  // These are the UTF-8 bytes of an umlaut in both cases. VStrsEqual, tested below, does take such
  // a pair as equal.
  EXPECT_FALSE(StringsEqual("\xC3\x84", "\xC3\xA4")) << "letters outside A to Z keep their case";
  EXPECT_FALSE(StringsEqual("Box", "Boxes"));
  // The two characters differ by 0x20, just as a capital differs from its small letter, so a fold
  // without a range check would match them.
  EXPECT_FALSE(StringsEqual("[", "{")) << "only letters fold";

  char buffer[32];
  // StringCopy answers the position of the terminator, so the outer call appends: "Page " ends at
  // 5, and "7" moves the end to 6.
  char *end = StringCopy(StringCopy(buffer, "Page "), "7");
  EXPECT_STREQ(buffer, "Page 7");
  EXPECT_EQ(end, buffer + 6);
  char digits[VLM_ITOA_SIZE];
  // The lowest value has no positive 32-bit counterpart, so it checks the sign handling. Its text
  // has 11 characters.
  EXPECT_EQ(VLM_ItoA(INT32_MIN, digits), digits + 11);
  EXPECT_STREQ(digits, "-2147483648");
}

struct Numbering {
  const char *name;
  const char *numbered;
};

// Trailing digits count as a number only directly after a blank or full stop, and up to nine of
// them. Otherwise " 2" is appended, so "Page7" becomes "Page7 2" and "Page " ends up with two
// blanks.
TEST_F(Names, AStringIsNumberedAfterABlankOrFullStop) {
  const Numbering cases[] = {
      {"Chapter", "Chapter 2"},
      {"Chapter 2", "Chapter 3"},
      {"Chapter.9", "Chapter.10"},
      {"Page7", "Page7 2"},
      {"Page ", "Page  2"},
      {"42", "42 2"},
      {"v.999999999", "v.1000000000"},
      {"v.1234567890", "v.1234567890 2"},  // ten digits are text
  };
  for (const Numbering &c : cases) {
    char text[64];
    std::strcpy(text, c.name);
    EXPECT_EQ(XK_StringUnique(text, sizeof text), 1) << c.name;
    EXPECT_STREQ(text, c.numbered) << c.name;
  }
  char full[10] = "Chapter 9";
  EXPECT_EQ(XK_StringUnique(full, sizeof full), 0) << "Chapter 10 and its end do not fit ten bytes";
  // A numbering that does not fit leaves the text as it was.
  EXPECT_STREQ(full, "Chapter 9");
}

struct NameNumbering {
  const char *name;
  uint32_t maximum;
  const char *numbered;
};

// Unlike XK_StringUnique, this numbering starts at 1 and also counts digits that follow a letter.
// When the result is too long, the text before the number is cut: "Long name 9" in 10 bytes keeps
// 7 characters for " 10".
TEST_F(Names, ANameIsNumberedWithinItsRoom) {
  const NameNumbering cases[] = {
      {"Name", 64, "Name 1"},
      {"Name 3", 64, "Name 4"},
      {"Name.", 64, "Name.1"},
      {"Page12", 64, "Page13"},
      {"A 1x", 64, "A 1x 1"},
      {"", 64, " 1"},
      {"Name 99", 64, "Name 100"},
      {"ABCDEFGHIJ", 10, "ABCDEFGH 1"},
      {"Long name 9", 10, "Long na 10"},
      {"Name 999999", 11, "Nam 1000000"},
  };
  for (const NameNumbering &c : cases) {
    // A maximum of 64 is more than is allocated here, so the room has to cover the growth, which
    // is two bytes at most in these rows.
    Name name{Bytes(c.name, c.name + std::strlen(c.name)), 16};
    const uint32_t length = XK_VStrUnique2(name.s, c.maximum);
    EXPECT_EQ(name.native(), c.numbered) << c.name;
    EXPECT_EQ(length, std::strlen(c.numbered)) << c.name;
    EXPECT_LE(length, c.maximum) << c.name;
  }
  // No spare room is given, so a number written behind the 64 bytes would leave the allocation.
  Name full{Bytes(64, 'x')};
  EXPECT_EQ(XK_VStrUnique(full.s, 64), 64u) << "a full record field keeps its size";
  EXPECT_EQ(full.native(), std::string(62, 'x') + " 1");
}

TEST_F(Names, NamesCompareByCharacters) {
  // Similar names may differ in case and in a trailing number with its full stop, but not in a
  // letter.
  Name style{"Style 2."}, lower{"style"}, styles{"Styles"}, plain{"Style"};
  EXPECT_TRUE(VStrsSimilar(style.s, lower.s));
  EXPECT_FALSE(VStrsSimilar(styles.s, plain.s));
  Name upper{"STYLE"};
  EXPECT_TRUE(VStrsEqual(upper.s, lower.s));
  EXPECT_FALSE(VStrCompare(upper.s, lower.s));
  Name umlaut{Bytes(characters({0xC4}))}, small{Bytes(characters({0xE4}))};
  EXPECT_TRUE(VStrsEqual(umlaut.s, small.s)) << "lower-casing is Unicode's";
  // The first lower-cases to the second in Unicode, but they are encoded in different numbers of
  // bytes.
  Name sharp{Bytes(characters({0x1E9E}))}, ss{Bytes(characters({0xDF}))};
  EXPECT_FALSE(VStrsEqual(sharp.s, ss.s)) << "different byte lengths are different names";

  // A continuation byte at the end is no character: the rest compares as
  // bytes, and nothing is read past either name.
  Name broken{Bytes{'a', 0x81}}, same{Bytes{'A', 0x81}}, other{Bytes{'a', 0x82}};
  EXPECT_TRUE(VStrsEqual(broken.s, same.s));
  EXPECT_FALSE(VStrsEqual(broken.s, other.s));
}

TEST_F(Names, CopiesKeepWholeCharactersWithinTheirRoom) {
  const Bytes text = characters({'a', 'b', 0x4E2D});  // the last takes three bytes
  ASSERT_EQ(text.size(), 5u);
  Name source{text}, target{Bytes{}, 8};
  // After a and b two bytes are left, and a part of the next character must not be copied.
  VStrCopy2(target.s, source.s, 4);
  EXPECT_EQ(target.s->length, 2u) << "the three-byte character does not fit four bytes";
  VStrCopy(target.s, source.s, 8);
  EXPECT_TRUE(VStrCompare(target.s, source.s));
  VStr64 field{};
  // The temporary name lives until the end of this statement, so its text is still valid during
  // the call.
  VStrCopy(reinterpret_cast<VStr *>(&field), Name{Bytes(100, 'z')}.s, VSTR_NAMESIZE);
  EXPECT_EQ(field.length, 64u) << "a record's field takes no more than its size";
}

TEST_F(Names, LongTextIsConvertedWhole) {
  const std::string megabyte(1 << 20, 'n');
  Name name{megabyte};
  ASSERT_NE(name.s, nullptr);
  EXPECT_EQ(name.s->length, megabyte.size()) << "nothing is cut at the 2,048 bytes of the shared buffer";
  EXPECT_EQ(XK_VStrUnique2(name.s, VSTR_NAMESIZE), 64u);
}

// The native search text a*b\*c\\d\te.
const char kSearchText[] = "a*b\\*c\\\\d\\te";

TEST_F(Names, SearchTextBecomesCharactersWildcardsAndCommandsAndBack) {
  VStr *search = VLM_NativeToSearchVStr(kSearchText);
  ASSERT_NE(search, nullptr);
  std::vector<uint32_t> items;
  const uint8_t *cursor = search->text;
  auto remaining = static_cast<int32_t>(search->length);
  uint32_t item[4];
  while (TV_GetVNumArray(&cursor, &remaining, item) > 0) {
    // An item is a character, or 0 for a command whose code is in item[1]. The high bit keeps
    // command 10 apart from character 10.
    items.push_back(item[0] ? item[0] : 0x10000000 | item[1]);
    if (!item[0]) {
      // A command's data follows at the cursor and would otherwise be read as further characters.
      cursor += item[3];
      remaining -= static_cast<int32_t>(item[3]);
    }
  }
  const std::vector<uint32_t> expected = {'a', SEARCH_ANYRUN, 'b', '*', 'c', '\\', 'd', 0x10000000 | 10, 'e'};
  EXPECT_EQ(items, expected);

  char native[64];
  ASSERT_EQ(VLM_SearchVStrToNativeBuffer(native, sizeof native, search->text, search->length), 1);
  EXPECT_STREQ(native, kSearchText);
  VStrFree(search);

  uint8_t small[4];
  uint32_t length = 99;
  EXPECT_EQ(VLM_NativeToSearchVStrBuffer(small, sizeof small, &length, kSearchText), 0) << "too long for the buffer";
  // A failed conversion leaves the caller's length alone.
  EXPECT_EQ(length, 99u);
}

// back differs from native where several spellings mean the same search: "\65" comes back as "A".
struct SearchCase {
  const char *native;
  const char *back;
};

TEST_F(Names, SearchTextEscapes) {
  const SearchCase cases[] = {
      {"end\\", "end"},      // a backslash at the very end ends the text
      {"?~x\\@", "?~x\\@"},  // one-character wildcard, a tilde, the page-number field
      {"\\p\\n", "\\p\\n"},  // paragraph end and line break
      {"\\65", "A"},         // backslash and digits name a character by its code
      {"\\?\\*", "\\?\\*"},  // escaped wildcards are literal
  };
  for (const SearchCase &c : cases) {
    VStr *search = VLM_NativeToSearchVStr(c.native);
    ASSERT_NE(search, nullptr) << c.native;
    char native[64];
    EXPECT_EQ(VLM_SearchVStrToNativeBuffer(native, sizeof native, search->text, search->length), 1) << c.native;
    EXPECT_STREQ(native, c.back) << c.native;
    VStrFree(search);
  }
}

}  // namespace
