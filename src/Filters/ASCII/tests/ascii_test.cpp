// The plain text filter's functions straight from its module information,
// with a host function table of the test's own that records the text
// delivered (to an article, or to a table's cell in a drawing) and answers
// a stored text for export.
#include <gtest/gtest.h>
#include <iconv.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TalvenorApp.h"
#include "TalvenorApp_testing.h"
#include "TextFrame.h"
#include "host.h"
#include "textfilter_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace talvenor::textfilter::test;
using talvenor::textfilter::command;
using talvenor::textfilter::vnum;

// A command with an empty payload. Expected texts are joined from these and runs of chars(), in
// the order the filter has to deliver them.
Data cmd(uint32_t code, uint32_t flags = 5) { return command(code, flags, {}); }
const Data kTab = cmd(10), kPara = cmd(12), kPage = cmd(15);

// UTF-8 as the code points of a text; a line feed is a paragraph end.
std::u32string decode(const Data &utf8) {
  std::u32string out;
  // Input must be well-formed UTF-8, since the lead byte alone decides how many bytes after it are
  // read.
  for (size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<uint8_t>(utf8[i]);
    const int extra = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
    // The shift leaves only the lead byte's value bits: 0x1F, 0x0F or 0x07 for one, two or three
    // further bytes. For é, C3 A9, the lead gives 3, and 3 << 6 | 0x29 is 0xE9.
    char32_t c = extra ? b & (0x3F >> extra) : b;
    for (int k = 1; k <= extra; ++k) c = c << 6 | (static_cast<uint8_t>(utf8[i + k]) & 0x3F);
    out += c;
    i += extra + 1;
  }
  return out;
}
Data paragraphs(const std::u32string &text) {
  Data out;
  size_t start = 0;
  // Each line feed closes a paragraph; what follows the last one gets no kPara. "a\nb" becomes a,
  // kPara, b, and two line feeds in a row give two kPara.
  for (size_t end; (end = text.find(U'\n', start)) != std::u32string::npos; start = end + 1)
    out += chars(text.substr(start, end - start)) + kPara;
  return out + chars(text.substr(start));
}

// The bytes of a text in a set, through glibc's iconv(3).
Data convert(const Data &bytes, const char *from, const char *to) {
  // iconv_open takes the target set first, the reverse of this function's own order.
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return "no such set";
  // One call has to convert everything, so the buffer is sized for growth: a one-byte character
  // can take up to three bytes in UTF-8, and UTF-16 doubles ASCII and adds a byte order mark.
  Data out(bytes.size() * 4 + 16, '\0');
  char *in = const_cast<char *>(bytes.data());
  char *put = out.data();
  size_t inLeft = bytes.size(), outLeft = out.size();
  const size_t done = iconv(cd, &in, &inLeft, &put, &outLeft);
  iconv_close(cd);
  // Failures come back as plain words, so a comparison with expected bytes fails readably, and a
  // test can also ask for this very answer.
  if (done == static_cast<size_t>(-1)) return "not convertible";
  // outLeft is the room iconv did not use, so this cuts the padding zeros off the result.
  out.resize(out.size() - outLeft);
  return out;
}

// The host as the filter sees it. The integers' values are not used: their addresses serve as the
// handles of a drawing, a table and a cell, which the functions below compare.
struct Host : TextHost {
  int drawing = 0, table = 0, cell = 0;
  void *written = nullptr;  // where the text went
  const char *major = "5";
  // Set to false, these make newTable or newCell answer null, which sends the filter to its
  // fallback target.
  bool tables = true, cells = true;
  int tablesMade = 0;
};

// The table's functions get no context argument, so they reach the running test's host through
// this pointer. SetUp sets it before any filter call.
Host *host = nullptr;

// Answers the target by the kind asked for: the article for text, the drawing for a vector import,
// null for anything else.
void *resolve(int32_t, uint16_t kind, uint32_t, const TagItem *) {
  if (kind == MODSUB_FILTER_TEXT) return &host->article;
  return kind == MODSUB_FILTER_VECTOR ? &host->drawing : nullptr;
}

// Refuses a node that is not one of the host's own. Text is appended because a long import may
// arrive in several pieces; the node kept is the last one written to.
int32_t writeText(void *node, const uint8_t *data, uint32_t length) {
  if (node != &host->article && node != &host->cell && node != &host->drawing) return 0;
  host->written = node;
  host->text.append(reinterpret_cast<const char *>(data), length);
  return 1;
}

int32_t setAttr(void *, const TagItem *) { return 1; }

int32_t getAppAttr(const TagItem *tags) {
  // ti_Data holds the address of the caller's string pointer, so the version is answered by
  // writing through it. Tags other than the major version are passed over.
  for (const TagItem *item = tags; item->ti_Tag != TAG_END; ++item)
    if (item->ti_Tag == VLMAPP_Major) *reinterpret_cast<const char **>(item->ti_Data) = host->major;
  return 1;
}

// The EXPECT lines here and in newCell run inside the filter's call, so a wrong argument fails the
// test that started the import.
void *newTable(void *parent, COORD, COORD, COORD, COORD, const TagItem *tags) {
  if (parent != &host->drawing || !host->tables) return nullptr;
  EXPECT_EQ(TVModule_Tag(tags, 0x800000C9u, 0), 2u);
  EXPECT_EQ(TVModule_Tag(tags, 0x800000DEu, 0), 2u);
  ++host->tablesMade;
  return &host->table;
}

// Accepts only the table newTable gave out, and expects the text's cell to be the first one,
// spanning a single column and row.
void *newCell(void *table, int32_t column, int32_t row, int32_t columnspan, int32_t rowspan, const TagItem *tags) {
  if (table != &host->table || !host->cells) return nullptr;
  EXPECT_EQ(column, 0);
  EXPECT_EQ(row, 0);
  EXPECT_EQ(columnspan, 1);
  EXPECT_EQ(rowspan, 1);
  EXPECT_EQ(TVModule_Tag(tags, 0x800000D2u, 0), 4u);
  return &host->cell;
}

// Handed to the filter through MODTAG_HostFunctions in place of a running application's table; the
// row of zero and null ends it.
const ModuleFunction hostTable[] = {
    row(VLMHOST_NewResolveData, resolve),   row(VLMHOST_WriteText, writeText),
    row(VLMHOST_ReadText, readArticleText), row(VLMHOST_SetAttr, setAttr),
    row(VLMHOST_GetAppAttr, getAppAttr),    row(VLMHOST_NewTable, newTable),
    row(VLMHOST_NewCell, newCell),          {0, nullptr},
};

const fs::path kFixtures = fs::path(TALVENOR_SOURCE_DIR) / "src/Filters/ASCII/tests/fixtures";

// The alerts the filter showed, answered as the test says.
struct Alerts {
  // 1 stands for Keep and 0 for Cancel, as the alert test shows.
  int32_t answer = 1;
  std::vector<std::string> shown;
};
int32_t answerAlert(int32_t type, const char *message, const char *buttons, void *data) {
  auto *alerts = static_cast<Alerts *>(data);
  // Type, buttons and message go into one string, such as "3 ^Keep|~Cancel" followed by the
  // message, so a test can compare the front and leave the wording alone.
  alerts->shown.push_back(std::to_string(type) + " " + buttons + " " + message);
  return alerts->answer;
}

// Loads the ASCII module for each test and drives its functions as a script would. load() and
// save() go through call(), which builds the tags, runs the function and keeps the script line the
// filter recorded.
class AsciiTest : public TextFilterTest {
 protected:
  void SetUp() override {
    openFolder(TALVENOR_RUN_DIR, "ASCII", true);
    // A fatal assertion in a helper returns only from that helper, so SetUp has to ask before it
    // goes on with a module that is not there.
    if (HasFatalFailure()) return;
    openLibrary("ASCII");
    if (HasFatalFailure()) return;
    cleanupModule_ = true;
    ASSERT_TRUE(loadcheck_ && savecheck_ && moduleCleanup_);
    // Both pointers name one object, so this file's functions and the shared fixture's work on the
    // same texts.
    host = &host_;
    textHost = &host_;
    TV_TestSetAlertAnswer(answerAlert, &alerts_);
  }

  void TearDown() override {
    // The alert answer points at a member of this test, so it is withdrawn before the test object
    // goes. The host pointer is cleared last, so a host function called during the base teardown
    // would still find it.
    TV_TestSetAlertAnswer(nullptr, nullptr);
    TextFilterTest::TearDown();
    host = nullptr;
  }

  uintptr_t call(TV_ModuleCommandFunc function, FileHandle *file, const std::vector<const char *> &words,
                 uint32_t kind = MODSUB_FILTER_TEXT, std::vector<TagItem> more = {}) {
    // The caller's extra tags stay in front and the common ones follow. `more` is a copy, so the
    // caller's list is untouched.
    more.insert(more.end(), {{MODTAG_File, reinterpret_cast<uintptr_t>(file)},
                             {MODTAG_HostFunctions, reinterpret_cast<uintptr_t>(hostTable)},
                             {MODTAG_Object, 1},
                             {MODTAG_SubTypes, kind},
                             {MODTAG_Instance, reinterpret_cast<uintptr_t>(instance_)}});
    Words script(app_, words, more);
    const uintptr_t done = function(app_, script.tags.data());
    // Read after the call, because the filter adds the options it used to the script's line; the
    // script itself ends with this function.
    recorded_ = script.line();
    // The handle is closed here whether the call succeeded or not, so callers must not use it
    // again. For an export this also comes before the file is read back.
    TV_CloseFile(file);
    return done;
  }

  // Imports the bytes with the script's words (after the command's name).
  uintptr_t load(const Data &bytes, std::vector<const char *> words = {}, uint32_t kind = MODSUB_FILTER_TEXT) {
    const fs::path path = root_ / "in.txt";
    // The unnamed stream is destroyed at the end of this statement, which writes the bytes out
    // before the file is opened for reading.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    FileHandle *file = TV_OpenFile(app_, path.c_str(), OSFILE_MODE_READ, TAG_END);
    words.insert(words.begin(), "InsertText");
    // Text and target are reset so that what a test sees comes from this load alone; `written`
    // still null afterwards means nothing was delivered.
    host_.text.clear();
    host_.written = nullptr;
    return file ? call(load_, file, words, kind) : 0;
  }
  Data imported(const Data &bytes, std::vector<const char *> words = {}) {
    return load(bytes, std::move(words)) ? host_.text : "failed";
  }

  // The stored text exported with the words, or "failed".
  Data save(const Data &text, std::vector<const char *> words = {}) {
    // readArticleText answers from this text when the filter asks the host for the article.
    host_.stored = text;
    const fs::path path = root_ / "out.txt";
    FileHandle *file = TV_OpenFile(app_, path.c_str(), OSFILE_MODE_CREATE, TAG_END);
    if (!file) return "failed";
    words.insert(words.begin(), "ExportText");
    return call(save_, file, words) ? readFile(path) : "failed";
  }

  uintptr_t check(TV_ModuleCheckFunc function, const Data &header, uint32_t kind) {
    // A check gets only the first bytes, their length, the kind and the host table, with no file
    // handle.
    const TagItem tags[] = {{MODTAG_Header, reinterpret_cast<uintptr_t>(header.data())},
                            {MODTAG_HeaderLength, header.size()},
                            {MODTAG_SubTypes, kind},
                            {MODTAG_HostFunctions, reinterpret_cast<uintptr_t>(hostTable)},
                            {TAG_END, 0}};
    return function(app_, tags);
  }

  Host host_;
  Alerts alerts_;
  std::string recorded_;
};

TEST_F(AsciiTest, TheCharacterStreamBecomesCharactersAndCommands) {
  struct Case {
    const char *what;
    Data file;
    std::vector<const char *> words;
    Data text;
  };
  // Quote and dash conversion are on by default; the cases about line ends and control characters
  // switch them off to test one thing at a time.
  const std::vector<const char *> plain = {"CONVERTQUOTE", "FALSE", "CONVERTDASH", "FALSE"};
  // With LINEHASLF a single line feed is a space and a second one directly after it ends the
  // paragraph; then the count starts over. So "a\n\n\nb" gives "a ", kPara, " b". Strings holding
  // control bytes carry an explicit length where needed.
  const Case cases[] = {
      {"two hyphens: an en dash", "a--b", {}, chars(U"a\u2013b")},
      {"three: an em dash", "a---b", {}, chars(U"a\u2014b")},
      {"four: four hyphens", "a----b", {}, chars(U"a----b")},
      {"one stays", "a-b", {}, chars(U"a-b")},
      {"CONVERTDASH off keeps every hyphen", "a--b---c", {"CONVERTDASH", "FALSE"}, chars(U"a--b---c")},
      {"a run ending the file is not written", "a--", {}, chars(U"a")},
      {"a word between double quotes", "say \"hi\" now", {}, chars(U"say \u201Chi\u201D now")},
      {"at the start and after an opening parenthesis", "\"a\" (\"b\")", {}, chars(U"\u201Ca\u201D (\u201Cb\u201D)")},
      {"after an opening single quote", "'\"x\"'", {}, chars(U"\u2018\u201Cx\u201D\u2019")},
      {"after a digit both stay straight", "5' 10\" it's", {}, chars(U"5' 10\" it\u2019s")},
      {"after a tab: opening", "a\t\"b\"", {}, chars(U"a") + kTab + chars(U"\u201Cb\u201D")},
      {"CONVERTQUOTE off", "\"a\" 'b'", {"CONVERTQUOTE", "FALSE"}, chars(U"\"a\" 'b'")},
      {"CR LF: one paragraph end a line", "a\r\nb\r\n", plain, chars(U"a") + kPara + chars(U"b") + kPara},
      {"LF CR likewise", "a\n\rb\n\r", plain, chars(U"a") + kPara + chars(U"b") + kPara},
      {"an empty line of CR LF", "a\r\n\r\nb", plain, chars(U"a") + kPara + kPara + chars(U"b")},
      {"mixed: carriage returns after line feeds are lost", "a\nb\rc\nd", plain,
       chars(U"a") + kPara + chars(U"bc") + kPara + chars(U"d")},
      {"LINEHASLF: a, b, an empty line, c", "a\nb\n\nc", {"LINEHASLF", "TRUE"}, chars(U"a b ") + kPara + chars(U"c")},
      {"LINEHASLF: a third line end is a space again",
       "a\n\n\nb",
       {"LINEHASLF", "TRUE"},
       chars(U"a ") + kPara + chars(U" b")},
      {"a form feed is a page break, a vertical tab is dropped", "a\fb\vc", plain, chars(U"a") + kPage + chars(U"bc")},
      {"other control characters are dropped", std::string("a\x01\x1b[b\x7f", 6), plain, chars(U"a[b\x7f")},
  };
  // EXPECT lets the remaining cases run after a failure, and c.what names the one that failed.
  for (const Case &c : cases) EXPECT_EQ(imported(c.file, c.words), c.text) << c.what;
  EXPECT_TRUE(alerts_.shown.empty());
}

// A text far longer than any buffer the read gathers characters in, with
// characters of one and of more bytes in the command string, quotes and
// dashes on every line: the same text from sets read through their tables
// and from sets with routines of their own.
TEST_F(AsciiTest, ALongTextReadsWholeInEverySet) {
  Data utf8, expected;
  for (int i = 0; i < 3000; ++i) {
    const std::string n = std::to_string(i);
    const std::u32string digits(n.begin(), n.end());
    // Paragraphs of many thousand bytes, as a text with no line ends.
    const bool end = i % 500 == 499;
    // The w after the number matters: a quote directly after a digit stays straight, so without it
    // the closing quote would not be converted.
    utf8 += "caf\xC3\xA9 \"" + n + "w\" it's a--b" + (end ? "\r\n" : " ");
    expected += chars(U"caf\u00E9 \u201C" + digits + U"w\u201D it\u2019s a\u2013b" + (end ? U"" : U" "));
    if (end) expected += kPara;
  }
  struct Case {
    const char *set, *iconvName;
  };
  const Case cases[] = {{"UTF8", "UTF-8"}, {"Macintosh", "MACINTOSH"}, {"CP1252", "CP1252"}, {"UTF16", "UTF-16"}};
  for (const Case &c : cases) {
    const Data bytes = convert(utf8, "UTF-8", c.iconvName);
    // In a one-byte set each of the 3000 entries is 19 bytes plus its digits, 67896 bytes in all.
    // The limit also catches a failed conversion, whose answer is a few words long.
    ASSERT_GT(bytes.size(), 60000u) << c.set;
    EXPECT_EQ(imported(bytes, {"CHARACTERSET", c.set}), expected) << c.set;
  }
  EXPECT_TRUE(alerts_.shown.empty());
}

TEST_F(AsciiTest, TheLoadCheckRefusesFourZeroBytesAndDrawingsBeforeVersionFive) {
  struct Case {
    const char *what;
    Data header;
    uint32_t kind;
    const char *major;
    uintptr_t answer;
  };
  // The lengths are given because a string built from a plain literal would stop at its first zero
  // byte. The version decides for drawings only: version 4 refuses one and still takes text.
  const Case cases[] = {
      {"text", "plain words", MODSUB_FILTER_TEXT, "5", MODCHECK_MAYBE},
      {"three zero bytes in a row", Data("ab\0\0\0cd", 7), MODSUB_FILTER_TEXT, "5", MODCHECK_MAYBE},
      {"four zero bytes in a row", Data("ab\0\0\0\0cd", 8), MODSUB_FILTER_TEXT, "5", MODCHECK_NO},
      {"a drawing from version 5", "plain", MODSUB_FILTER_VECTOR, "5", MODCHECK_MAYBE},
      {"a drawing before version 5", "plain", MODSUB_FILTER_VECTOR, "4", MODCHECK_NO},
      {"text before version 5", "plain", MODSUB_FILTER_TEXT, "4", MODCHECK_MAYBE},
  };
  for (const Case &c : cases) {
    host_.major = c.major;
    EXPECT_EQ(check(loadcheck_, c.header, c.kind), c.answer) << c.what;
  }
  // Without MODTAG_SubTypes and MODTAG_HostFunctions the check can neither tell the kind nor ask
  // the version, and the answer has to be no.
  const TagItem bare[] = {{MODTAG_Header, reinterpret_cast<uintptr_t>("x")}, {MODTAG_HeaderLength, 1}, {TAG_END, 0}};
  EXPECT_EQ(loadcheck_(app_, bare), MODCHECK_NO) << "without the asked kind and the host";
  EXPECT_EQ(check(savecheck_, "", MODSUB_FILTER_TEXT), MODCHECK_YES);
  EXPECT_EQ(check(savecheck_, "", MODSUB_FILTER_VECTOR), MODCHECK_NO);
}

// The fixtures are one UTF-8 text that iconv wrote in each set
// (scripts/fixtures/text-filters.sh), with iconv's reading of it beside.
TEST_F(AsciiTest, RealFilesInEachSetImportToTheSameCharacters) {
  struct Case {
    const char *file, *set;
  };
  // The first name is iconv's and part of the fixture's file name; the second is the one the
  // filter's CHARACTERSET word takes.
  const Case cases[] = {{"MACINTOSH", "Macintosh"},
                        {"CP1252", "CP1252"},
                        {"ISO-8859-15", "ISO-8859-15"},
                        {"KOI8-R", "KOI8-R"},
                        {"UTF-16", "UTF16"}};
  for (const Case &c : cases) {
    const Data bytes = readFile(kFixtures / (std::string("sample.") + c.file + ".txt"));
    std::u32string expected = decode(readFile(kFixtures / (std::string("sample.") + c.file + ".utf8")));
    // An empty fixture would make the comparison below prove nothing.
    ASSERT_FALSE(bytes.empty()) << c.file;
    // The framework's Macintosh table is the one from before the euro,
    // where glibc's has it: the sign's byte reads as the currency sign.
    if (std::string(c.file) == "MACINTOSH") std::replace(expected.begin(), expected.end(), U'\u20AC', U'\u00A4');
    // Conversion is off so that the quotes and dashes arrive exactly as the file's set holds them.
    EXPECT_EQ(imported(bytes, {"CHARACTERSET", c.set, "CONVERTQUOTE", "FALSE", "CONVERTDASH", "FALSE"}),
              paragraphs(expected))
        << c.file;
  }
  EXPECT_TRUE(alerts_.shown.empty());
  // Also shows that convert() reports a character the target lacks and puts no substitute in its
  // place.
  EXPECT_EQ(convert(readFile(kFixtures / "sample.utf8.txt"), "UTF-8", "ISO-8859-1"), "not convertible")
      << "ISO-8859-1 has no em dash";
}

TEST_F(AsciiTest, BytesTheSetLacksRaiseTheAlert) {
  const Data cp1252 = readFile(kFixtures / "sample.CP1252.txt");
  // Amiga has no character at 0x93, where CP1252 has its opening quote.
  alerts_.answer = 1;
  // Answering Keep delivers what was read before the unknown byte, and the load counts as done.
  EXPECT_EQ(imported(cp1252, {"AMIGA"}), chars(U"Caf\u00E9 na\u00EFve ")) << "kept up to the byte";
  ASSERT_EQ(alerts_.shown.size(), 1u);
  // The first 15 characters are the type and the buttons; the message after them is left
  // unchecked.
  EXPECT_EQ(alerts_.shown[0].substr(0, 15), "3 ^Keep|~Cancel");
  alerts_.answer = 0;
  EXPECT_EQ(imported(cp1252, {"AMIGA"}), "failed") << "cancelled";
  // Cancel must stop the import before the host gets any text, not after part of it.
  EXPECT_EQ(host_.written, nullptr);
  alerts_.answer = 1;
  alerts_.shown.clear();
  EXPECT_EQ(imported(Data("ab\0", 3), {"MACINTOSH"}), chars(U"ab")) << "one zero byte at the end is silent";
  EXPECT_TRUE(alerts_.shown.empty());
  EXPECT_EQ(imported(Data("ab\0\0", 4), {"MACINTOSH"}), chars(U"ab")) << "two are not";
  EXPECT_EQ(alerts_.shown.size(), 1u);
  // C3 announces a second byte that never comes. The list was last cleared before the zero byte
  // cases, so this alert is the second in it.
  EXPECT_EQ(imported(Data("ab\xC3", 3), {"CHARACTERSET", "UTF-8"}), chars(U"ab")) << "a cut sequence";
  EXPECT_EQ(alerts_.shown.size(), 2u);
}

TEST_F(AsciiTest, OptionsComeFromWordsAndAreRecorded) {
  struct Case {
    std::vector<const char *> words;
    const char *recorded;
  };
  // A set's own word wins over CHARACTERSET, and AMIGA wins over WINDOWS. A name given with
  // CHARACTERSET is recorded as the script spelled it, and TEXTCODE appears only when it was
  // given.
  const Case cases[] = {
      {{}, "InsertText CONVERTQUOTE TRUE CONVERTDASH TRUE LINEHASLF FALSE CHARACTERSET UTF8"},
      {{"MSDOS", "CHARACTERSET", "CP1252"},
       "InsertText CONVERTQUOTE TRUE CONVERTDASH TRUE LINEHASLF FALSE CHARACTERSET MSDos"},
      {{"WINDOWS", "AMIGA"}, "InsertText CONVERTQUOTE TRUE CONVERTDASH TRUE LINEHASLF FALSE CHARACTERSET Amiga"},
      {{"CHARACTERSET", "koi8r", "LINEHASLF", "TRUE", "CONVERTQUOTE", "FALSE", "TEXTCODE", "upper"},
       "InsertText CONVERTQUOTE FALSE CONVERTDASH TRUE LINEHASLF TRUE CHARACTERSET koi8r TEXTCODE upper"},
  };
  for (const Case &c : cases) {
    ASSERT_EQ(load("x", c.words), 1u) << c.recorded;
    EXPECT_EQ(recorded_, c.recorded);
  }
  // A set no loaded one answers to is the script's error, and nothing is read.
  TV_SetAppAttr(app_, APPATTR_ErrorNumber, 0, TAG_END);
  // The error number was set to 0 just before, so the 2 read next comes from this load.
  EXPECT_EQ(load("x", {"CHARACTERSET", "klingon"}), 0u);
  EXPECT_EQ(TV_GetAppAttr(app_, APPATTR_ErrorNumber), 2u);
  EXPECT_EQ(host_.written, nullptr);
  // A refused set leaves only the command's name on the line; no option is recorded.
  EXPECT_EQ(recorded_, "InsertText");
  EXPECT_EQ(save(chars(U"x"), {"CHARACTERSET", "klingon"}), "failed");
  ASSERT_NE(save(chars(U"x"), {"CONVERTQUOTE", "FALSE", "MACINTOSH"}), "failed");
  // An export's record has no LINEHASLF, which belongs to reading.
  EXPECT_EQ(recorded_, "InsertText CONVERTQUOTE FALSE CONVERTDASH TRUE CHARACTERSET Macintosh");
}

TEST_F(AsciiTest, ExportWritesTheSetsLineEndAndFallsBackForWhatTheSetLacks) {
  // Holds one of each thing an export must treat: 12 and 13 both become the set's line end, 15 and
  // 14 both a form feed, and command 99 leaves nothing behind, its payload included.
  const Data text = chars(U"Caf\u00E9 \u201Cq\u201D \u2014 5 \u20AC") + kPara + chars(U"x") + kTab + chars(U"y") +
                    cmd(13) + chars(U"z") + kPage + cmd(14) + command(99, 0, "payload") + chars(U"end");
  struct Case {
    const char *what;
    std::vector<const char *> words;
    const char *iconvSet;
    std::u32string back;
  };
  // ISO-8859-1 lacks the curly quotes, the em dash and the euro. With conversion the first two
  // become straight quotes and three hyphens; the euro is dropped either way. With conversion off
  // the dash goes too, leaving the two spaces that stood around it.
  const Case cases[] = {
      {"Macintosh: CR", {"MACINTOSH"}, "MACINTOSH", U"Caf\u00E9 \u201Cq\u201D \u2014 5 \rx\ty\rz\f\fend"},
      {"Windows: CR LF", {"WINDOWS"}, "CP1252", U"Caf\u00E9 \u201Cq\u201D \u2014 5 \u20AC\r\nx\ty\r\nz\f\fend"},
      {"UTF-8: LF", {"CHARACTERSET", "UTF8"}, "UTF-8", U"Caf\u00E9 \u201Cq\u201D \u2014 5 \u20AC\nx\ty\nz\f\fend"},
      {"UTF-16: the controls in two bytes too",
       {"CHARACTERSET", "UTF16"},
       "UTF-16",
       U"Caf\u00E9 \u201Cq\u201D \u2014 5 \u20AC\nx\ty\nz\f\fend"},
      {"a set without dashes or quotes",
       {"CHARACTERSET", "ISO-8859-1"},
       "ISO-8859-1",
       U"Caf\u00E9 \"q\" --- 5 \nx\ty\nz\f\fend"},
      {"without conversion they are dropped",
       {"CHARACTERSET", "ISO-8859-1", "CONVERTDASH", "FALSE", "CONVERTQUOTE", "FALSE"},
       "ISO-8859-1",
       U"Caf\u00E9 q  5 \nx\ty\nz\f\fend"},
  };
  for (const Case &c : cases) {
    const Data written = save(text, c.words);
    ASSERT_NE(written, "failed") << c.what;
    // The bytes are read back through iconv, so a mistake in the filter's own tables cannot cancel
    // itself out.
    EXPECT_EQ(decode(convert(written, c.iconvSet, "UTF-8")), c.back) << c.what;
  }
}

TEST_F(AsciiTest, AFailedWriteFailsTheSave) {
  host_.stored = chars(std::u32string(300, U'w'));
  // Each room is smaller than the 300 characters to be written, so the writes run out at the start
  // or part of the way through, and the save must report it.
  for (uint32_t room : {0u, 50u, 150u}) {
    // The extra byte keeps data() from being null when the room is 0; the file is told only of
    // `room` bytes.
    std::vector<uint8_t> memory(room + 1);
    FileHandle *file = TV_OpenMemoryFile(app_, memory.data(), OSFILE_MODE_CREATE, FHOPEN_Capacity, room, TAG_END);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(call(save_, file, {"ExportText"}), 0u) << room << " bytes of room";
  }
  std::vector<uint8_t> memory(400);
  FileHandle *file = TV_OpenMemoryFile(app_, memory.data(), OSFILE_MODE_CREATE, FHOPEN_Capacity, 400, TAG_END);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(call(save_, file, {"ExportText"}), 1u) << "room enough";
}

TEST_F(AsciiTest, TableModePutsTheTextInANewTablesCell) {
  ASSERT_EQ(load("a\tb", {}, MODSUB_FILTER_VECTOR), 1u);
  // The text must go to the cell, not to the drawing that the host resolved.
  EXPECT_EQ(host_.written, &host_.cell);
  EXPECT_EQ(host_.text, chars(U"a") + kTab + chars(U"b"));
  EXPECT_EQ(host_.tablesMade, 1);
  // The switch stays off for the loads that follow. load() clears `written` each time, so the
  // earlier cell cannot be mistaken for a new result.
  host_.cells = false;
  ASSERT_EQ(load("c", {}, MODSUB_FILTER_VECTOR), 1u);
  EXPECT_EQ(host_.written, &host_.drawing) << "without a cell, the drawing the host resolved";
  host_.tables = false;
  ASSERT_EQ(load("d", {}, MODSUB_FILTER_VECTOR), 1u);
  EXPECT_EQ(host_.written, &host_.drawing) << "without a table likewise";
  EXPECT_EQ(load("", {}), 0u) << "an empty file fails";
}

// The options panels on the no-display backend: the set that fits the
// file's first bytes is chosen, and the record read back is the next
// load's options.
TEST_F(AsciiTest, ThePanelsChooseTheBestFittingSetAndFeedTheNextLoad) {
  // The panels need a running backend, so it starts before the first one is created and stops
  // after both are destroyed.
  ASSERT_EQ(talvenor::host::Start({.noDisplay = true}), talvenor::host::Backend::NoDisplay);
  const auto *panels = reinterpret_cast<const ModuleFunction *>(TVModule_Tag(info_, MODINFO_OptionsFunctions, 0));
  // One function serves a whole panel: the MODOPT_Action tag selects creating it, reading its
  // record or destroying it.
  const auto loadgui = reinterpret_cast<TV_ModuleOptionsFunc>(TV_FindModuleFunc(panels, MODCMD_Load));
  const auto savegui = reinterpret_cast<TV_ModuleOptionsFunc>(TV_FindModuleFunc(panels, MODCMD_Save));
  ASSERT_TRUE(loadgui && savegui);
  // The set of the record a panel's read action answers.
  struct Options {
    // Overlaid on the record the filter returns, so the order, types and sizes here must match the
    // filter's own layout.
    uint16_t convertQuote, convertDash, lineHasLF;
    char charsetName[66];
    CharacterSetTable *charset;
    char textcode[32];
  };
  const auto setShown = [&](TV_ModuleOptionsFunc gui, WindowHandle *panel) {
    const TagItem read[] = {
        {MODOPT_Action, MODOPT_READ}, {MODOPT_Data, reinterpret_cast<uintptr_t>(panel)}, {TAG_END, 0}};
    auto *options = reinterpret_cast<Options *>(gui(app_, read));
    // The name is copied into a string before the record is freed. "none" stands for a missing
    // record or one without a loaded set.
    const std::string name = options && options->charset ? options->charsetName : "none";
    TV_MFree(options);
    return name;
  };
  // The bytes FF FE are the little-endian byte order mark, followed by h and i in two bytes each.
  const Data utf16("\xFF\xFEh\0i\0", 6);
  const TagItem create[] = {{MODOPT_Action, MODOPT_CREATE},
                            {MODTAG_Header, reinterpret_cast<uintptr_t>(utf16.data())},
                            {MODTAG_HeaderLength, utf16.size()},
                            {MODTAG_Instance, reinterpret_cast<uintptr_t>(instance_)},
                            {TAG_END, 0}};
  auto *panel = reinterpret_cast<WindowHandle *>(loadgui(app_, create));
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(setShown(loadgui, panel), "UTF16");
  // The three boxes start as the script defaults do: quotes on, dashes on, LINEHASLF off. The
  // record at the end shows which control is which.
  EXPECT_EQ(TV_GetReqObjAttr(panel, 100, CTRLATTR_State), 1u);
  EXPECT_EQ(TV_GetReqObjAttr(panel, 101, CTRLATTR_State), 1u);
  EXPECT_EQ(TV_GetReqObjAttr(panel, 102, CTRLATTR_State), 0u);
  auto *codecs = reinterpret_cast<List *>(TV_GetReqObjAttr(panel, 111, CTRLATTR_List));
  ASSERT_NE(codecs, nullptr);
  EXPECT_STREQ(reinterpret_cast<const char *>(TV_GetNodeAttr(TV_FirstNode(codecs), NODEATTR_Name)), "None");
  TV_SetReqObjAttr(panel, 100, CTRLATTR_State, 0, TAG_END);
  TV_SetReqObjAttr(panel, 102, CTRLATTR_State, 1, TAG_END);
  const TagItem read[] = {
      {MODOPT_Action, MODOPT_READ}, {MODOPT_Data, reinterpret_cast<uintptr_t>(panel)}, {TAG_END, 0}};
  // Read while the panel exists but used after it is destroyed, so the record must not depend on
  // the panel.
  const uintptr_t record = loadgui(app_, read);
  ASSERT_NE(record, 0u);
  const TagItem destroy[] = {
      {MODOPT_Action, MODOPT_DESTROY}, {MODOPT_Data, reinterpret_cast<uintptr_t>(panel)}, {TAG_END, 0}};
  EXPECT_EQ(loadgui(app_, destroy), 1u);

  // There is no header here, as an export has no file to judge the set by.
  const TagItem saveCreate[] = {{MODOPT_Action, MODOPT_CREATE}, {TAG_END, 0}};
  auto *savePanel = reinterpret_cast<WindowHandle *>(savegui(app_, saveCreate));
  ASSERT_NE(savePanel, nullptr);
  EXPECT_EQ(setShown(savegui, savePanel), "UTF8") << "the application's own set";
  const TagItem saveDestroy[] = {
      {MODOPT_Action, MODOPT_DESTROY}, {MODOPT_Data, reinterpret_cast<uintptr_t>(savePanel)}, {TAG_END, 0}};
  EXPECT_EQ(savegui(app_, saveDestroy), 1u);
  talvenor::host::Stop();

  const fs::path path = root_ / "panel.txt";
  // After the byte order mark come a quote, a, a line feed and b, two bytes each: ten bytes in
  // all.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << Data("\xFF\xFE\"\0a\0\n\0b\0", 10);
  FileHandle *file = TV_OpenFile(app_, path.c_str(), OSFILE_MODE_READ, TAG_END);
  ASSERT_NE(file, nullptr);
  // The script gives no options, so everything other than a default must come from the panel's
  // record: the quote stays straight, the line feed becomes a space, and the line recorded is the
  // one those words would have given.
  ASSERT_EQ(call(load_, file, {"InsertText"}, MODSUB_FILTER_TEXT, {{MODTAG_Options, record}}), 1u);
  EXPECT_EQ(host_.text, chars(U"\"a b")) << "UTF-16, straight quotes, lines joined";
  EXPECT_EQ(recorded_, "InsertText CONVERTQUOTE FALSE CONVERTDASH TRUE LINEHASLF TRUE CHARACTERSET UTF16");
}

}  // namespace
