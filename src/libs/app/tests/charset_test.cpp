// Character sets: the built-in sets, CSets files (which are outside input),
// finding sets by name or number, the list for requesters and the best fit.
#include <cstring>
#include <string>
#include <vector>

#include "TalvenorOS_testing.h"
#include "charset_fixture.h"

namespace {

// Attributes come back as one integer type, and a text attribute holds a pointer in it. The set
// must exist and the tag must be a text one, because building a std::string from a null pointer is
// undefined.
std::string attrText(CharacterSetTable *set, uint32_t tag) {
  return reinterpret_cast<const char *>(TV_GetCharacterSetAttr(set, tag));
}

// Narrows to the signed type of the expected columns, so that both sides of a comparison have the
// same type.
int32_t attrNumber(CharacterSetTable *set, uint32_t tag) {
  return static_cast<int32_t>(TV_GetCharacterSetAttr(set, tag));
}

// Folds a failed conversion into 0, so a table row can write 0 for "no character". The start value
// shows up in the comparison if the call reports success without storing a code.
uint32_t unicodeOf(CharacterSetTable *set, uint32_t native) {
  uint32_t code = 0xDEAD;
  return TV_NativeToUnicodeSet(nullptr, &code, native, set) ? code : 0;
}

// A set file has to start with this text, letter case included, to be read at all.
const char kHeader[] = "APP LIBRARY CHARACTER SET\n";

// ----------------------------------------------------------- built-in sets

TEST_F(CharsetTest, BuiltInSetsInOrderWithTheirAttributes) {
  ASSERT_EQ(load(), 1);
  struct Row {
    const char *name, *guiname;
    int32_t libid, mibenum, newline, ascii;
  };
  // Rows stand in list order, which is not the order of the library numbers: MSDos (6) comes
  // before Windows (5).
  const Row rows[] = {
      {"UTF8", "UTF-8", 1, 106, CSET_NEWLINE_LF, 1},
      {"UTF16", "UTF-16", 1, 1015, CSET_NEWLINE_LF, 0},
      {"UCS2", "UCS-2", 1, 1000, CSET_NEWLINE_LF, 0},
      {"UCS4", "UCS-4", 1, 1001, CSET_NEWLINE_LF, 0},
      {"Amiga", "Amiga", 2, 0, CSET_NEWLINE_LF, 1},
      {"AtariST", "AtariST", 3, 0, CSET_NEWLINE_CRLF, 1},
      {"Macintosh", "Macintosh", 4, 2027, CSET_NEWLINE_CR, 1},
      {"MSDos", "MS-Dos", 6, 2052, CSET_NEWLINE_CRLF, 1},
      {"Windows", "Windows", 5, 0, CSET_NEWLINE_CRLF, 1},
  };
  // The sizes must agree before the walk below, which moves one node per row and would otherwise
  // run off the end of a shorter list.
  ASSERT_EQ(setNames().size(), std::size(rows));
  auto *node = static_cast<CharacterSetTable *>(TV_FirstNode(app->charactersets));
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(attrText(node, CSETATTR_Name), row.name);
    EXPECT_EQ(attrText(node, CSETATTR_GUIName), row.guiname);
    EXPECT_EQ(attrNumber(node, CSETATTR_LibID), row.libid);
    EXPECT_EQ(attrNumber(node, CSETATTR_MIBEnum), row.mibenum);
    EXPECT_EQ(attrNumber(node, CSETATTR_NewLine), row.newline);
    EXPECT_EQ(node->asciicompatible, row.ascii);
    EXPECT_EQ(node->table[0], 0u);
    EXPECT_EQ(node->table['A'], uint32_t{'A'});
    node = static_cast<CharacterSetTable *>(TV_NextNode(node));
  }
  EXPECT_EQ(set(CSET_CURRENT), find("UTF8"));
  // These two calls give 0 rather than failing, the second one without a set to read from.
  EXPECT_EQ(TV_GetCharacterSetAttr(find("UTF8"), 0x80000006), 0u);
  EXPECT_EQ(TV_GetCharacterSetAttr(nullptr, CSETATTR_LibID), 0u);
}

TEST_F(CharsetTest, BuiltInTablesFollowTheirCodePagesWithTheirDifferences) {
  ASSERT_EQ(load(), 1);
  struct Case {
    const char *set;
    uint32_t native, unicode;
  };
  // An expected 0 means that the native code has no character. Some rows pin differences from the
  // code page: Windows 0x88 gives the plain circumflex 0x005E, where code page 1252 has 0x02C6. A
  // lone 0xC3 in UTF8 is only the start of a sequence, so it converts to nothing.
  const Case cases[] = {
      {"Amiga", 0xE9, 0x00E9},     {"Amiga", 0x80, 0},          {"Amiga", 0x9F, 0},
      {"Amiga", 0xA0, 0x00A0},     {"AtariST", 0x82, 0x00E9},   {"AtariST", 0x9E, 0x00DF},
      {"AtariST", 0xB0, 0x00E3},   {"AtariST", 0xC2, 0x05D0},   {"AtariST", 0xFF, 0x00AF},
      {"Macintosh", 0x8E, 0x00E9}, {"Macintosh", 0x11, 0x2318}, {"Macintosh", 0xB6, 0x03B4},
      {"Macintosh", 0xDB, 0x00A4}, {"Macintosh", 0xF0, 0x00F0}, {"Macintosh", 0xFD, 0x2033},
      {"Macintosh", 0xA5, 0x2022}, {"MSDos", 0x82, 0x00E9},     {"MSDos", 0xE0, 0x221D},
      {"MSDos", 0xED, 0x00F8},     {"MSDos", 0xFF, 0},          {"MSDos", 0xE1, 0x00DF},
      {"Windows", 0x80, 0x20AC},   {"Windows", 0x88, 0x005E},   {"Windows", 0x98, 0x007E},
      {"Windows", 0x81, 0},        {"Windows", 0x9D, 0},        {"Windows", 0x9F, 0x0178},
      {"UTF8", 0xC3, 0},
  };
  for (const Case &c : cases) EXPECT_EQ(unicodeOf(find(c.set), c.native), c.unicode) << c.set << " " << c.native;
}

// ------------------------------------------------------------------ look-up

TEST_F(CharsetTest, FindsSetsByNumberAndLooseName) {
  // Names such as KOI8-R and CP1253 exist only in the set files, so the folder is switched before
  // loading.
  useSourceResources();
  ASSERT_EQ(load(), 1);
  struct Case {
    const char *name;
    const char *found;  // nullptr: none
  };
  // Numbers may share a set: 4 and 5 both give UTF8, 6 and 7 both give UTF16. "latin1" has nothing
  // in common with ISO-8859-1, so it has to be found through another text of the set than its
  // name. The empty name must find nothing, even though stricmpcset calls two empty texts equal.
  const Case cases[] = {
      {CSET_NAMENUMBER(1), "Amiga"},
      {CSET_NAMENUMBER(2), "Macintosh"},
      {CSET_NAMENUMBER(3), "Windows"},
      {CSET_NAMENUMBER(4), "UTF8"},
      {CSET_NAMENUMBER(5), "UTF8"},
      {CSET_NAMENUMBER(6), "UTF16"},
      {CSET_NAMENUMBER(7), "UTF16"},
      {CSET_NAMENUMBER(8), nullptr},
      {CSET_NAMENUMBER(0xFFF), nullptr},
      {"macintosh", "Macintosh"},
      {"MS Dos", "MSDos"},
      {"ms-dos", "MSDos"},
      {"UTF-8", "UTF8"},
      {"utf-16", "UTF16"},
      {"ucs 2", "UCS2"},
      {"ISO8859-1", "ISO-8859-1"},
      {"iso 8859 1", "ISO-8859-1"},
      {"ISO8859.1", "ISO-8859-1"},
      {"latin1", "ISO-8859-1"},
      {"windows-1252", "CP1252"},
      {"CP1250", "CP1250"},
      {"cp0437", "CP437"},
      {"IBM850", "CP850"},
      {"koi8r", "KOI8-R"},
      {"Windows-1253 (Greek)", "CP1253"},
      {"klingon", nullptr},
      {"", nullptr},
  };
  for (const Case &c : cases) {
    CharacterSetTable *found = find(c.name);
    if (c.found) {
      ASSERT_NE(found, nullptr) << c.found;
      EXPECT_STREQ(found->name, c.found);
    } else {
      EXPECT_EQ(found, nullptr);
    }
  }
  EXPECT_EQ(set(CSET_CURRENT), find("UTF8"));
  EXPECT_EQ(TV_FindCharacterSet(nullptr, "UTF8"), nullptr);
}

TEST(LooseNames, MatchWithoutCaseSeparatorsOrLeadingZeros) {
  struct Case {
    const char *a, *b;
    bool match;
  };
  // A zero right after a letter is dropped, so CP0437 equals cp437 and A0 equals A. A zero after a
  // digit counts, which keeps CP100 apart from CP10, and so does one after a separator, which
  // keeps CP-0437 apart from CP437. A null text compares like an empty one.
  const Case cases[] = {
      {"iso 8859 1", "ISO-8859-1", true},
      {"ISO8859.1", "iso-8859-1", true},
      {"CP0437", "cp437", true},
      {"cp437", "CP0437", true},
      {"CP1250", "cp-1250", true},
      {"UTF-8", "utf8", true},
      {"A0", "A", true},
      {"Windows", "windows", true},
      {"CP1250", "CP1251", false},
      {"CP1250", "CP125", false},
      {"CP100", "CP10", false},
      {"CP-0437", "CP437", false},
      {"latin1", "latin-2", false},
      {"", "", true},
      {nullptr, "", true},
  };
  for (const Case &c : cases) EXPECT_EQ(stricmpcset(c.a, c.b) == 0, c.match) << (c.a ? c.a : "(null)") << " " << c.b;
  // The sign matters too, as the function gives an order and not just a match.
  EXPECT_LT(stricmpcset("CP1250", "CP1251"), 0);
  EXPECT_GT(stricmpcset("b", "A"), 0);
}

// --------------------------------------------------------------- set files

TEST_F(CharsetTest, FileBasedOnAnotherSetTakesItsTableAndNewline) {
  // The base table is taken first and the lines after BEGIN then change single entries: 0x80,
  // empty in Amiga, becomes 0x20AC, while 0xE9 stays as inherited.
  writeSetFile("latin", std::string(kHeader) + "NAME Latin-Test\nBASESET Amiga\nBEGIN\n0x80 0x20AC\n");
  ASSERT_EQ(load(), 1);
  CharacterSetTable *latin = find("Latin-Test");
  ASSERT_NE(latin, nullptr);
  EXPECT_EQ(latin->table[0x80], 0x20ACu);
  EXPECT_EQ(latin->table[0xE9], 0xE9u);
  // No NEWLINETYPE line is given, so LF can only come from Amiga; a file without a base set gets
  // CRLF.
  EXPECT_EQ(latin->newline, uint32_t{CSET_NEWLINE_LF});
  EXPECT_EQ(latin->asciicompatible, 1);
  // The way back must know the changed entry too, so the reverse table has to reflect the lines
  // after BEGIN and not just the base.
  uint16_t native = 0;
  EXPECT_EQ(TV_UnicodeToNativeSet(nullptr, &native, 0x20AC, latin), 1);
  EXPECT_EQ(native, 0x80);
}

TEST_F(CharsetTest, FileWithOnlyANameKeepsTheStartingTable) {
  writeSetFile("bare", std::string(kHeader) + "NAME Bare\n");
  ASSERT_EQ(load(), 1);
  CharacterSetTable *bare = find("Bare");
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(bare->newline, uint32_t{CSET_NEWLINE_CRLF});
  EXPECT_EQ(bare->asciicompatible, 1);
  // The starting table maps the codes 32 to 127 to themselves, which makes 96 entries; control
  // codes and the upper half stay empty.
  EXPECT_EQ(bare->nativecount, 96);
  for (uint32_t code = 0; code < 256; ++code) EXPECT_EQ(bare->table[code], code >= 32 && code <= 127 ? code : 0);
}

TEST_F(CharsetTest, KeywordsValuesAndAliases) {
  // Each line tries one rule of the format. Quotes keep the space in the name and end it before
  // the trailing words, while an unquoted value stops at the comma. A GUINAME without a value does
  // not wipe the one already read, a wrong newline type leaves CR in place, and an unknown base
  // set leaves the starting table.
  writeSetFile("full", std::string(kHeader) +
                           "# comment\n% comment\n; comment\n"
                           "NAME \"Full Set\" trailing words\n"
                           "GUINAME\n"
                           "GUINAME Shown,ignored\n"
                           "GUINAME \n"
                           "ALIAS one\nALIAS two\nALIAS three\nALIAS four\nALIAS five\nALIAS six\n"
                           "IANAMIBENUM -42\nLIBID 77\n"
                           "NEWLINETYPE cr\nNEWLINETYPE sideways\n"
                           "name lower-case keyword is no keyword\n"
                           " NAME indented is no keyword\n"
                           "BASESET Unknown\n"
                           "BEGIN\n"
                           "66\n"
                           "0xE9 \"0x00E9\"\n"
                           "x41G 0x00C9 # a comment after the numbers\n"
                           "# 0xEA 0x00EA\n"
                           "201 0x00C9\n"
                           "201 ;\n");
  ASSERT_EQ(load(), 1);
  CharacterSetTable *full = find("Full Set");
  ASSERT_NE(full, nullptr);
  EXPECT_STREQ(full->guiname, "Shown");
  EXPECT_EQ(full->mibenum, -42);
  EXPECT_EQ(full->libid, 77);
  EXPECT_EQ(full->newline, uint32_t{CSET_NEWLINE_CR});
  // Five aliases are kept and the sixth is dropped without failing the load.
  EXPECT_EQ(find("five"), full);
  EXPECT_EQ(find("six"), nullptr);
  EXPECT_EQ(full->table[66], 0u);  // 66 with no second number
  // The set no longer counts as ASCII compatible, since 66 lost its character and 0x41 now gives
  // 0xC9.
  EXPECT_EQ(full->asciicompatible, 0);
  EXPECT_EQ(full->table[0xE9], 0xE9u);
  EXPECT_EQ(full->table[0x41], 0xC9u);  // "x41G": the G is passed over
  EXPECT_EQ(full->table[0xEA], 0u);
  // The later line wins: 201 first gets 0xC9, then the line without a second number clears it.
  EXPECT_EQ(full->table[201], 0u);
  EXPECT_EQ(find("Shown"), full);
}

TEST_F(CharsetTest, OutOfRangeNumbersLeaveTheTableAsItWas) {
  // Native codes must lie in 1 to 255. 4294967361 and 0x100000041 are both 2^32 + 65, so a reader
  // that wrapped at 32 bits would overwrite entry 65 with 0x42 or 0x43. On the Unicode side,
  // values above 16 bits, negative ones and the surrogate 0xD800 are refused.
  writeSetFile("ranges", std::string(kHeader) +
                             "NAME Ranges\nBEGIN\n"
                             "256 0x41\n-1 0x41\n0 0x41\n4294967361 0x42\n0x100000041 0x43\n"
                             "66 0x10000\n67 -5\n68 0xD800\n69 99999999999999999999\n"
                             "161 0x0101\n162 0x41G2\n163 163\n");
  ASSERT_EQ(load(), 1);
  CharacterSetTable *ranges = find("Ranges");
  ASSERT_NE(ranges, nullptr);
  EXPECT_EQ(ranges->table[0], 0u);
  EXPECT_EQ(ranges->table[0x41], 0x41u);
  // A refused second number keeps the old entry, unlike a missing one, which clears it.
  for (uint32_t code : {66u, 67u, 68u, 69u}) EXPECT_EQ(ranges->table[code], code);
  EXPECT_EQ(ranges->table[161], 0x0101u);
  // A character that is no hex digit is skipped inside a hex number, so 0x41G2 reads as 0x412.
  EXPECT_EQ(ranges->table[162], 0x412u);
  EXPECT_EQ(ranges->table[163], 163u);
  EXPECT_EQ(ranges->asciicompatible, 1);
}

TEST_F(CharsetTest, OverlongTextsAreCutToTheirFields) {
  const std::string longName(300, 'N');
  const std::string longAlias(1000, 'a');
  // Names are cut to 63 bytes plus the terminator, aliases to the size of the value buffer. The
  // 5000 digits form a number much longer than that buffer and must not upset the load.
  writeSetFile("long", std::string(kHeader) + "NAME " + longName + "\nGUINAME " + longName + "\nALIAS " + longAlias +
                           "\nBEGIN\n" + std::string(5000, '1') + " 0x41\n");
  ASSERT_EQ(load(), 1);
  CharacterSetTable *cut = find(longName.substr(0, 63).c_str());
  ASSERT_NE(cut, nullptr);
  EXPECT_EQ(std::strlen(cut->name), 63u);
  EXPECT_EQ(std::strlen(cut->guiname), 63u);
  ASSERT_NE(cut->aliases[0], nullptr);
  EXPECT_EQ(std::strlen(cut->aliases[0]), size_t{CSETFILE_VALUESIZE - 1});
}

// The name has 62 + 2 = 64 bytes, one more than fits. A plain cut at 63 would leave the first byte
// of the last character alone, so the whole character goes and 62 bytes remain.
TEST_F(CharsetTest, NameCutKeepsWholeCharacters) {
  std::string name(62, 'x');
  name += "\xC3\xA9";  // é would end at byte 64
  writeSetFile("utf8name", std::string(kHeader) + "NAME " + name + "\n");
  ASSERT_EQ(load(), 1);
  EXPECT_NE(find(std::string(62, 'x').c_str()), nullptr);
}

TEST_F(CharsetTest, LineEndsCommentsAndStrayBytes) {
  // Mixes CR, LF and CRLF ends, blank lines, a tab between numbers, a NUL inside a line and a last
  // line with no end. Text after the header on the first line is allowed.
  const char bytes[] =
      "APP LIBRARY CHARACTER SET and more\r\r\n\nNAME Odd\rBEGIN\r\n\r\n"
      "0xA0\t0x00A0\r0xA1 0x00A1\0zz\n0xA2 0x00A2";
  // The explicit length carries the bytes past the embedded NUL; one less leaves out the
  // terminator of the literal.
  writeSetFile("odd", std::string(bytes, sizeof bytes - 1));
  ASSERT_EQ(load(), 1);
  CharacterSetTable *odd = find("Odd");
  ASSERT_NE(odd, nullptr);
  EXPECT_EQ(odd->table[0xA0], 0xA0u);
  EXPECT_EQ(odd->table[0xA1], 0xA1u);
  EXPECT_EQ(odd->table[0xA2], 0xA2u);
}

// A file of another kind is no error: load still returns 1 and only the built-in sets are listed.
// The first one fails on letter case alone, the second is shorter than the header.
TEST_F(CharsetTest, FilesWithoutTheHeaderArePassedOver) {
  writeSetFile("lower", "app library character set\nNAME Lower\n");
  writeSetFile("short", "APP LIBRARY");
  writeSetFile("binary", std::string("\0\1\2\3", 4));
  ASSERT_EQ(load(), 1);
  EXPECT_EQ(setNames().size(), size_t{CSET_BUILTINS});
}

TEST_F(CharsetTest, FileSetsFollowTheBuiltInsSortedByName) {
  writeSetFile("a", std::string(kHeader) + "NAME zeta\n");
  writeSetFile("b", std::string(kHeader) + "NAME Alpha\n");
  writeSetFile("c", std::string(kHeader) + "NAME Windows\nBEGIN\n0x80 0x0100\n");
  writeSetFile("d", std::string(kHeader) + "NAME beta\n");
  // A folder among the set files must be skipped and must not make the load fail.
  std::filesystem::create_directory(root() + "/CSets/folder");
  ASSERT_EQ(load(), 1);
  // The sets from files are sorted without regard to case; by plain byte order Windows would come
  // before beta. A file set may repeat a built-in name, and both stay in the list.
  const std::vector<std::string> expected = {"UTF8",  "UTF16",   "UCS2",  "UCS4", "Amiga",   "AtariST", "Macintosh",
                                             "MSDos", "Windows", "Alpha", "beta", "Windows", "zeta"};
  EXPECT_EQ(setNames(), expected);
  EXPECT_EQ(find("Windows")->table[0x80], 0x20ACu);  // the built-in comes first
}

TEST_F(CharsetTest, BaseSetMayNameASetOfAnotherFile) {
  // Files are read in name order, whatever order the folder lists them in.
  writeSetFile("1-base", std::string(kHeader) + "NAME Base\nNEWLINETYPE LF\nBEGIN\n0xA4 0x20AC\n");
  // The base is given in lower case and still matches Base. It has to be loaded already at this
  // point, which the file names 1 and 2 ensure. LF is inherited as well, in place of the CRLF a
  // set starts with.
  writeSetFile("2-derived", std::string(kHeader) + "NAME Derived\nBASESET base\n");
  ASSERT_EQ(load(), 1);
  ASSERT_NE(find("Derived"), nullptr);
  EXPECT_EQ(find("Derived")->table[0xA4], 0x20ACu);
  EXPECT_EQ(find("Derived")->newline, uint32_t{CSET_NEWLINE_LF});
}

TEST_F(CharsetTest, AnUnreadableFileIsReportedAndTheRestStillLoads) {
  // In name order this file falls between "earlier" and "later", so a load that stopped at it
  // would lose the set Later.
  writeSetFile("empty", "");
  writeSetFile("later", std::string(kHeader) + "NAME Later\n");
  writeSetFile("earlier", std::string(kHeader) + "NAME Earlier\n");
  // A result of 0 does not mean an empty list: the built-in sets and both good files are there.
  EXPECT_EQ(load(), 0);
  const std::vector<std::string> names = setNames();
  ASSERT_EQ(names.size(), size_t{CSET_BUILTINS + 2});
  EXPECT_EQ(names[CSET_BUILTINS], "Earlier");
}

TEST_F(CharsetTest, AFileTooLargeToBeASetIsPassedOver) {
  // The filler alone is as long as the limit, so the header and name push the file past it. Unlike
  // an empty file, one that is too large does not turn the result into 0.
  writeSetFile("huge", std::string(kHeader) + "NAME Huge\n" + std::string(CSETFILE_MAXSIZE, '#'));
  ASSERT_EQ(load(), 1);
  EXPECT_EQ(find("Huge"), nullptr);
}

TEST_F(CharsetTest, MissingFoldersGiveTheBuiltInsAlone) {
  // A resources folder that does not exist is no error, and neither is having none at all, as the
  // second half shows.
  useResources(root() + "/nowhere");
  EXPECT_EQ(load(), 1);
  EXPECT_EQ(setNames().size(), size_t{CSET_BUILTINS});
  OS_FreeMemory(app->resourcesfolder);
  // Cleared at once, because the record would otherwise keep a pointer to released memory.
  app->resourcesfolder = nullptr;
  EXPECT_EQ(load(), 1);
  EXPECT_EQ(setNames().size(), size_t{CSET_BUILTINS});
}

TEST_F(CharsetTest, LoadingAgainAndReleasingLeaveNothingBehind) {
  writeSetFile("a", std::string(kHeader) + "NAME A\nALIAS first\n");
  ASSERT_EQ(load(), 1);
  // The second load replaces the list of the first; appending would double the count.
  ASSERT_EQ(load(), 1);
  EXPECT_EQ(setNames().size(), size_t{CSET_BUILTINS + 1});
  ExitCharacterSets(app);
  EXPECT_EQ(app->charactersets, nullptr);
  EXPECT_EQ(app->currentcharset, nullptr);
  EXPECT_EQ(find("UTF8"), nullptr);
  // Releasing twice, or with no record, has to be harmless, while loading without a record reports
  // failure.
  ExitCharacterSets(app);
  ExitCharacterSets(nullptr);
  EXPECT_EQ(InitCharacterSets(nullptr), 0);
}

TEST_F(CharsetTest, BuiltInSetsLeftOutWhenMemoryRunsOut) {
  // With 0 the very first allocation fails, so not even the list can be made.
  OS_TestFailAllocationsAfter(0);
  EXPECT_EQ(load(), 0);
  // -1 lets allocations succeed again, and it is set before the checks so that they run under
  // normal conditions.
  OS_TestFailAllocationsAfter(-1);
  EXPECT_EQ(app->charactersets, nullptr);
  // A few allocations: the list and some sets; what was made is kept and freed.
  for (int32_t allowed = 1; allowed < 12; ++allowed) {
    OS_TestFailAllocationsAfter(allowed);
    load();
    OS_TestFailAllocationsAfter(-1);
    EXPECT_LE(setNames().size(), size_t{CSET_BUILTINS});
  }
}

TEST_F(CharsetTest, EveryCSetsFileOfTheSourceTreeLoads) {
  useSourceResources();
  ASSERT_EQ(load(), 1);
  // The count is tied to the CSets folder of the source tree: adding or removing a set file there
  // means changing the 25.
  EXPECT_EQ(setNames().size(), size_t{CSET_BUILTINS + 25});
  struct Case {
    const char *name;
    int32_t mibenum;
    uint32_t native, unicode;
    int32_t newline;
  };
  // The chosen codes mostly tell related sets apart: 0xA4 is the euro sign in ISO-8859-15 but the
  // currency sign in ISO-8859-1.
  const Case cases[] = {
      {"ISO-8859-1", 4, 0xE9, 0x00E9, CSET_NEWLINE_LF},    {"ISO-8859-2", 5, 0xB1, 0x0105, CSET_NEWLINE_LF},
      {"ISO-8859-15", 111, 0xA4, 0x20AC, CSET_NEWLINE_LF}, {"CP1250", 2250, 0x8A, 0x0160, CSET_NEWLINE_CRLF},
      {"CP1251", 2251, 0xC0, 0x0410, CSET_NEWLINE_CRLF},   {"CP1252", 2252, 0x80, 0x20AC, CSET_NEWLINE_CRLF},
      {"CP1253", 2253, 0xE1, 0x03B1, CSET_NEWLINE_CRLF},   {"CP850", 2009, 0xD5, 0x0131, CSET_NEWLINE_CRLF},
      {"KOI8-R", 2084, 0xC1, 0x0430, CSET_NEWLINE_LF},
  };
  for (const Case &c : cases) {
    CharacterSetTable *found = find(c.name);
    ASSERT_NE(found, nullptr) << c.name;
    EXPECT_EQ(found->mibenum, c.mibenum) << c.name;
    EXPECT_EQ(found->newline, uint32_t(c.newline)) << c.name;
    EXPECT_EQ(found->table[c.native], c.unicode) << c.name;
    EXPECT_EQ(found->asciicompatible, 1) << c.name;
  }
  // Code page 1252 leaves 0x81 undefined, and the entry has to stay empty.
  EXPECT_EQ(find("CP1252")->table[0x81], 0u);
}

// ------------------------------------------------------- lists and best fit

TEST_F(CharsetTest, ListForRequestersNamesTheSetsByTheirShownNames) {
  writeSetFile("a", std::string(kHeader) + "NAME Extra\nGUINAME \"Extra set\"\n");
  ASSERT_EQ(load(), 1);
  List *list = TV_CreateList(app, TAG_END);
  ASSERT_NE(list, nullptr);
  // This node must be gone after the next call, which shows that the list is emptied before it is
  // filled.
  TV_AddNodeTail(list, TV_CreateNode(app, 0, NODEATTR_Name, "stale", TAG_END));
  EXPECT_EQ(TV_GetCharacterSetsList(app, list, nullptr), 0);  // UTF8, the current set
  ASSERT_EQ(TV_CountNodes(list), CSET_BUILTINS + 1);
  void *last = TV_LastNode(list);
  EXPECT_STREQ(reinterpret_cast<const char *>(TV_GetNodeAttr(last, NODEATTR_Name)), "Extra set");
  // The node carries the address of the set itself, so a requester can get from the chosen line
  // straight to the set.
  EXPECT_EQ(TV_GetNodeAttr(last, NODEATTR_UserData), reinterpret_cast<uintptr_t>(find("Extra")));
  EXPECT_EQ(TV_GetCharacterSetsList(app, list, "mac"), 0);  // unknown: the current set
  // The result is the position counted from 0: six sets, UTF8 to AtariST, come before Macintosh.
  // The first set from a file therefore stands at CSET_BUILTINS.
  EXPECT_EQ(TV_GetCharacterSetsList(app, list, "macintosh"), 6);
  EXPECT_EQ(TV_GetCharacterSetsList(app, list, "Extra set"), CSET_BUILTINS);
  // Without a list the result is -1, since 0 is a valid position.
  EXPECT_EQ(TV_GetCharacterSetsList(app, nullptr, nullptr), -1);
  // Asking with another name only picks a line and does not change the current set.
  EXPECT_EQ(set(CSET_CURRENT), find("UTF8"));
  TV_FreeList(list);
}

TEST_F(CharsetTest, BestFitFromTheFirstBytes) {
  ASSERT_EQ(load(), 1);
  struct Case {
    std::vector<uint8_t> bytes;
    const char *preferred;
    const char *expected;
  };
  // A byte order mark decides first, then well-formed UTF-8, then the preferred set, and Macintosh
  // is the last resort. FF FE 00 00 also begins with the UTF-16 mark, so the longer mark has to be
  // tried first. Plain ASCII is valid UTF-8 and wins over the preferred Windows. C0 80 is an
  // overlong form and F5 lies beyond the last valid lead byte, so neither counts as UTF-8.
  const Case cases[] = {
      {{0xFF, 0xFE, 0x41, 0x00}, nullptr, "UTF16"},
      {{0xFE, 0xFF, 0x00}, nullptr, "UTF16"},
      {{0xFF, 0xFE}, "Windows", "Windows"},  // too short for a mark
      {{0xFF, 0xFE, 0x00, 0x00, 0x41}, nullptr, "UCS4"},
      {{0x00, 0x00, 0xFE, 0xFF, 0x00}, nullptr, "UCS4"},
      {{'p', 'l', 'a', 'i', 'n'}, "Windows", "UTF8"},
      {{0xC3, 0xA9, 0xE2, 0x82, 0xAC}, nullptr, "UTF8"},
      {{'a', 0xE2, 0x82}, nullptr, "UTF8"},  // cut off by the end
      {{'a', 0xC3}, nullptr, "Macintosh"},   // a lone lead byte at the end
      {{0xE9}, nullptr, "Macintosh"},
      {{0xE9}, "Windows", "Windows"},
      {{0xE9}, "unknown", "Macintosh"},
      {{0xC0, 0x80}, "Amiga", "Amiga"},
      {{0xF5, 0x80, 0x80, 0x80}, nullptr, "Macintosh"},
      {{}, "Amiga", "Amiga"},
  };
  for (const Case &c : cases) {
    CharacterSetTable *fit =
        TV_GetBestFitCharacterSet(app, c.bytes.data(), static_cast<int32_t>(c.bytes.size()), c.preferred);
    ASSERT_NE(fit, nullptr);
    EXPECT_STREQ(fit->name, c.expected);
  }
  // With no data the length of 10 must be ignored, and the last resort is still returned.
  EXPECT_STREQ(TV_GetBestFitCharacterSet(app, nullptr, 10, nullptr)->name, "Macintosh");
  EXPECT_EQ(TV_GetBestFitCharacterSet(nullptr, nullptr, 0, nullptr), nullptr);
}

// ------------------------------------------------------ tables and readers

TEST_F(CharsetTest, BuildingASetMakesItsReverseTable) {
  ASSERT_EQ(load(), 1);
  // Entries left at 0 are unmapped, so this set has no letters at their ASCII places and is not
  // ASCII compatible.
  uint32_t table[256] = {};
  table[0] = 0x41;  // code 0 ends native texts: never mapped
  table[0x90] = 0x00E9;
  table[0x80] = 0x00E9;
  table[0xA0] = 0x0100;
  CharacterSetTable *built = BuildCharacterSet(app, table, "Built", "Built set", 9, CSET_NEWLINE_CR);
  ASSERT_NE(built, nullptr);
  // Finding the set by its shown name proves that building it also put it into the list of the
  // record.
  EXPECT_EQ(find("Built set"), built);
  EXPECT_EQ(built->asciicompatible, 0);
  // Three and not four, because the entry for code 0 is left out.
  ASSERT_EQ(built->nativecount, 3);
  // The reverse table is ordered by Unicode value and not by native code, with both entries for
  // 0x00E9 ahead of 0x0100.
  EXPECT_EQ(built->natives[0].unicode, 0x00E9u);
  EXPECT_EQ(built->natives[2].unicode, 0x0100u);
  uint16_t native = 0;
  EXPECT_EQ(TV_UnicodeToNativeSet(nullptr, &native, 0x00E9, built), 1);
  EXPECT_EQ(native, 0x80);  // the lowest of two codes for one character
  // Without a table there is nothing to build, and without a record there is no list to hold the
  // set; both give null.
  EXPECT_EQ(BuildCharacterSet(app, nullptr, "None", "None", 0, 0), nullptr);
  EXPECT_EQ(BuildCharacterSet(nullptr, table, "NoList", "NoList", 0, 0), nullptr);
}

TEST(CSetFileReader, ValuesLineEndsKeysAndNumbers) {
  char value[8];
  const char line[] = "  \"quoted value\" rest";
  // The buffer of 8 takes 7 characters and the terminator. The returned position is still behind
  // the closing quote, so a cut value does not spill into what is read next.
  const char *after = tv_getstr(line, sizeof line - 1, value, sizeof value);
  EXPECT_STREQ(value, "quoted ");  // cut to the buffer
  EXPECT_STREQ(after, " rest");
  const char plain[] = "\tword,next";
  // An unquoted value ends at the comma, and the returned position is on the comma, not after it.
  EXPECT_STREQ(tv_getstr(plain, sizeof plain - 1, value, sizeof value), ",next");
  EXPECT_STREQ(value, "word");
  const char shortLine[] = "abcdef";
  // The length limits the reading, not the terminator: only 3 of the 6 characters may be looked
  // at.
  tv_getstr(shortLine, 3, value, sizeof value);
  EXPECT_STREQ(value, "abc");

  const char text[] = "first\r\n\r\nsecond";
  const char *at = text;
  int32_t left = sizeof text - 1;
  // The whole run of line ends is consumed, so blank lines vanish: 5 + 4 of the 15 characters are
  // passed and 6 are left. On the last line, which has no end, it goes on until nothing is left.
  tv_geteol(&at, &left);
  EXPECT_STREQ(at, "second");
  EXPECT_EQ(left, 6);
  tv_geteol(&at, &left);
  EXPECT_EQ(left, 0);

  EXPECT_STREQ(tv_cmpstring("NAME x", 6, "NAME "), "x");
  // The key has 5 characters and only 4 may be read, so there is no match even though the text
  // behind them would fit. The comparison also respects case, which is why a lower-case keyword in
  // a set file is ignored.
  EXPECT_EQ(tv_cmpstring("NAME x", 4, "NAME "), nullptr);
  EXPECT_EQ(tv_cmpstring("name x", 6, "NAME "), nullptr);

  struct Number {
    const char *text;
    int32_t value;
  };
  // Decimal reading stops at the first other character, while hex reading skips it, so 12ab gives
  // 12 and 0x4G1 gives 0x41. Values too large stop at the limit instead of wrapping, and the
  // negative limit is -INT32_MAX, not INT32_MIN.
  const Number numbers[] = {{"65", 65},
                            {"-5", -5},
                            {"0x41", 0x41},
                            {"x41", 0x41},
                            {"0x4G1", 0x41},
                            {"0xg", 0},
                            {"12ab", 12},
                            {"", 0},
                            {"99999999999", INT32_MAX},
                            {"0xFFFFFFFFFF", INT32_MAX},
                            {"-99999999999", -INT32_MAX}};
  for (const Number &n : numbers) EXPECT_EQ(numatoi(n.text), n.value) << n.text;
}

}  // namespace
