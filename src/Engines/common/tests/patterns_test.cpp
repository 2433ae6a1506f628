// Pattern hyphenation: the source compiled on first use, the compiled form,
// the rating of runs, the settings a word carries and bad input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "engine_fixture.h"

namespace talvenor::lang::test {
namespace patterns_test {
namespace {

// The third value is the capitals mode that readHyphenWord takes as a word's default: in mode 1 a
// capital marks the word as capitalised. Both languages carry the same name, so they read the same
// Testish files and differ only in that mode.
const Language kTestish = {"Testish", false, 1, false};
const Language kTestishCapitals = {"Testish", false, 2, false};

class Patterns : public EngineTest {
 protected:
  // The pattern source must be in place before an instance hyphenates its first word, because that
  // is when it is compiled. Tests that need it missing or different remove or replace it before
  // they create their instance.
  void SetUp() override {
    EngineTest::SetUp();
    engineFile("Testish.TextHPatterns", dataFile("Testish.TextHPatterns"));
  }

  // The word as HyphenateWord leaves it.
  static std::string hyphenated(LangInstance &engine, const Bytes &bytes) {
    Bytes out;
    // The call answers 1 even when the word gets no break. In that case the output stays empty,
    // and the input is shown in its place.
    EXPECT_EQ(hyphenate(engine, bytes, out), 1);
    return shown(out.empty() ? bytes : out);
  }
};

TEST_F(Patterns, WordsAndRuns) {
  LangInstance engine = instance(kTestish);
  const struct {
    const char *word, *expected, *why;
  } kCases[] = {
      {"ababab", "ab-a-b-ab", "every odd gap with two letters on each side"},
      {"abab", "ab-ab", "a four-letter word has one gap to break"},
      {"aba", "aba", "a three-letter word is never hyphenated"},
      {"aba/ababab", "aba/ab-a-b-ab", "a run of three letters gets no breaks"},
      {"abab/abab", "ab-ab/ab-ab", "a separator of the first class line splits the runs"},
      {"abxab", "abxab", "a character without a class leaves the word whole"},
      {"cdcdcd", "cd-c-d-cd", "of two equal patterns the first one's value counts"},
      {"ee\xc3\xa9"
       "ee",
       "ee-<233>-ee", "an escape in the source names the character"},
      {"Ababab", "Ababab", "a capital leaves the word whole in capitals mode 1"},
  };
  // One instance serves all the cases, so the source is compiled for the first word and the tables
  // are reused for the rest. In "ababab" the breaks fall before letters 2, 3 and 4, counted from
  // 0: a break before letter 1 would leave one letter in front, one before letter 5 a single
  // letter behind.
  for (const auto &c : kCases) EXPECT_EQ(hyphenated(engine, word(c.word)), c.expected) << c.why;
  EXPECT_EQ(engine.patternsReady, 1);
}

TEST_F(Patterns, CapitalsModeAndSettingsOfTheWord) {
  LangInstance german = instance(kTestishCapitals);
  EXPECT_EQ(hyphenated(german, word("Ababab")), "Ab-a-b-ab") << "capitals mode 2 hyphenates a capitalised word";
  LangInstance engine = instance(kTestish);
  // The numbers are minimum word length, letters before, letters after and capitals mode, in the
  // order readSettings stores them. With 3 and 3 a six-letter word has one allowed place, before
  // letter 3, which gives "Aba-bab".
  Bytes settings = settingsCommand(4, 3, 3, 2);
  Bytes bytes = settings;
  const Bytes letters = word("Ababab");
  // The command has to come before the letters, since readHyphenWord tests each capital against
  // the mode in force when that letter is read.
  bytes.insert(bytes.end(), letters.begin(), letters.end());
  EXPECT_EQ(hyphenated(engine, bytes), "Aba-bab") << "three letters before and after, capitals allowed";
  // The two zeros are raised to 1 by readHyphenWord, so it is the minimum length of 7 that keeps
  // this six-letter word whole.
  bytes = settingsCommand(7, 0, 0, 1);
  const Bytes six = word("ababab");
  bytes.insert(bytes.end(), six.begin(), six.end());
  EXPECT_EQ(shown(bytes).substr(0, 4), "{79}");
  EXPECT_EQ(hyphenated(engine, bytes), "{79}ababab") << "shorter than the minimum word length of 7";
}

TEST_F(Patterns, ALongWordIsReadAsItsFirstHundredCharacters) {
  LangInstance engine = instance(kTestish);
  std::string text;
  while (text.size() < 119) text += "ababab/";
  // Seventeen groups of seven characters make 119, and the final "a" brings the text to 120, past
  // the limit of 100.
  text = text.substr(0, 119) + "a";
  ASSERT_EQ(text.size(), 120u);
  Bytes out;
  hyphenate(engine, word(text), out);
  ASSERT_FALSE(out.empty());
  // charactersOf skips commands, so the inserted hyphens are not counted. What remains is the 100
  // characters kept of the 120.
  EXPECT_EQ(charactersOf(out.data(), out.size()).size(), 100u);
}

TEST_F(Patterns, RunsOverSixtyLettersGetNoBreaks) {
  LangInstance engine = instance(kTestish);
  std::string sixty, sixtyOne;
  while (sixty.size() < 60) sixty += "ab";
  // The two words lie on either side of the limit: 60 letters still get breaks, one more letter
  // leaves the word whole.
  sixtyOne = sixty + "a";
  EXPECT_NE(hyphenated(engine, word(sixty)), sixty);
  EXPECT_EQ(hyphenated(engine, word(sixtyOne)), sixtyOne);
}

TEST_F(Patterns, TheCompiledFileServesLaterInstancesWithoutTheSource) {
  {
    // The inner block ends this instance before the second one is made, so the second cannot use
    // tables the first held in memory.
    LangInstance first = instance(kTestish);
    EXPECT_EQ(hyphenated(first, word("ababab")), "ab-a-b-ab");
  }
  const std::string compiled = readBytes(root() / "Engines" / "Testish.HPatterns");
  // 28 bytes are the 12 of FORM, its size and HYPH, plus two chunk headers of 8 bytes each, for
  // CLAS and HPAT.
  ASSERT_GE(compiled.size(), 28u);
  EXPECT_EQ(compiled.substr(0, 4), "FORM");
  EXPECT_EQ(compiled.substr(8, 8), "HYPHCLAS");
  EXPECT_NE(compiled.find("HPAT"), std::string::npos);
  // With the source gone, the breaks of the second instance can come only from the compiled file.
  fs::remove(root() / "Engines" / "Testish.TextHPatterns");
  LangInstance second = instance(kTestish);
  EXPECT_EQ(hyphenated(second, word("cdcdcd")), "cd-c-d-cd");
  EXPECT_EQ(second.patternsReady, 1);
}

TEST_F(Patterns, AnEnginesFolderThatCannotBeWrittenKeepsTheTablesInMemory) {
  // The compiled file's place is taken by a folder: it can be neither read
  // nor written, as in a run tree without write access.
  fs::create_directory(root() / "Engines" / "Testish.HPatterns.new");
  fs::create_directory(root() / "Engines" / "Testish.HPatterns");
  LangInstance engine = instance(kTestish);
  EXPECT_EQ(hyphenated(engine, word("ababab")), "ab-a-b-ab");
}

TEST_F(Patterns, WithoutPatternsWordsStayWhole) {
  // This has to come before the first word is hyphenated, as the source is looked for at that
  // point.
  fs::remove(root() / "Engines" / "Testish.TextHPatterns");
  LangInstance engine = instance(kTestish);
  EXPECT_EQ(hyphenated(engine, word("ababab")), "ababab");
  // The two flags differ here: patternsTried records that loading was attempted, patternsReady
  // that it gave usable tables.
  EXPECT_EQ(engine.patternsTried, 1);
  EXPECT_EQ(engine.patternsReady, 0);
}

TEST(Escapes, TexEscapes) {
  const struct {
    const char *text;
    uint32_t expected;
    size_t taken;
    EscapeAlert alert;
  } kCases[] = {
      {"'e", 0xE9, 2, EscapeAlert::None},        {"vs", 0x161, 2, EscapeAlert::None},
      {"ss", 0xDF, 2, EscapeAlert::None},        {"cc", 0xE7, 2, EscapeAlert::None},
      {"233x", 233, 3, EscapeAlert::None},       {"1234567", 12345, 5, EscapeAlert::None},
      {"0x3b1z", 0x3B1, 5, EscapeAlert::None},   {"0x10ffff", 0x10FF, 6, EscapeAlert::None},
      {"qz", '\\', 0, EscapeAlert::UnknownPair}, {"q", '\\', 0, EscapeAlert::AtEnd},
      {"", '\\', 0, EscapeAlert::AtEnd},
  };
  // Each text is what follows the backslash, and taken counts the characters used after it. A
  // decimal code ends after five digits, so "1234567" gives 12345. A hexadecimal one ends after
  // four, so "0x10ffff" gives 0x10FF with 6 characters taken. An unknown pair takes none and
  // yields the backslash itself, which leaves the next characters to be read as ordinary ones.
  for (const auto &c : kCases) {
    const std::vector<uint32_t> text = codes(c.text);
    // 99 is none of the expected counts, so a call that fails to set taken is noticed.
    size_t taken = 99;
    EscapeAlert alert = EscapeAlert::None;
    EXPECT_EQ(tex_to_unicode(text.data(), text.size(), taken, alert), c.expected) << c.text;
    EXPECT_EQ(taken, c.taken) << c.text;
    EXPECT_EQ(alert, c.alert) << c.text;
  }
}

// Kept outside the test because the alert hook is a plain function and cannot capture a local. The
// test clears it before use.
std::vector<std::string> alerts;

int32_t answerAlert(int32_t, const char *message, const char *buttons, void *) {
  alerts.push_back(std::string(message) + "|" + buttons);
  return 1;
}

TEST_F(Patterns, BadEscapesAreReportedAndReadAsTheirCharacters) {
  TV_TestSetAlertAnswer(answerAlert, nullptr);
  alerts.clear();
  LangInstance engine = instance(kTestish);
  std::vector<uint8_t> compiled;
  const std::string source = ".\nab\\qz\n##\na1b \\";
  ASSERT_TRUE(compilePatterns(engine, reinterpret_cast<const uint8_t *>(source.data()), source.size(), compiled));
  TV_TestSetAlertAnswer(nullptr, nullptr);
  // The unknown pair raises two alerts, one with the codes of its characters (113 is q, 122 is z)
  // and a general one. The backslash that ends the source raises only the general one.
  ASSERT_EQ(alerts.size(), 3u);
  EXPECT_EQ(alerts[0], "unknown hpattern escape code 113 122\n|Ok");
  EXPECT_EQ(alerts[1], "unknown hpattern escape code\n|Ok");
  EXPECT_EQ(alerts[2], "unknown hpattern escape code\n|Ok") << "a backslash at the end shows only the second";
  // Classes are numbered from 1 by line, so the line after "." is class 2. As the bad escape takes
  // no characters, the backslash, q and z join a and b in that class.
  for (uint32_t c : {'\\', 'q', 'z', 'a', 'b'}) EXPECT_EQ(unicode_to_class(engine, c), 2) << c;
}

TEST_F(Patterns, ClassesPastTheLimitAndTheWindow) {
  LangInstance engine = instance(kTestish);
  // U+0100 opens the window U+0100 to U+01FF; U+03E8 lies outside it.
  std::string source = ".\n\\256\n\\1000\n";
  // These 130 lines would run from class 4 to class 133, which passes the limit of 127. Their
  // characters end at U+0182, inside the window, so it is the class limit alone that drops the
  // last ones.
  for (uint32_t c = 0x101; c < 0x101 + 130; ++c) source += "\\" + std::to_string(c) + "\n";
  source += "##\n";
  std::vector<uint8_t> compiled;
  ASSERT_TRUE(compilePatterns(engine, reinterpret_cast<const uint8_t *>(source.data()), source.size(), compiled));
  // The first pass checks the tables compilePatterns leaves in the instance, the second those read
  // back from the compiled bytes.
  for (int pass = 0; pass < 2; ++pass) {
    EXPECT_EQ(engine.rowWidth, kMaxClasses + 1) << "class lines past 127 are dropped";
    EXPECT_EQ(engine.highBase, 0x100u);
    EXPECT_EQ(unicode_to_class(engine, 0x100), 2);
    EXPECT_EQ(unicode_to_class(engine, 1000), 0) << "outside the window";
    // The line for 1000 still uses up number 3 although its character is dropped, so U+0101 gets
    // 4. Counting on, U+0101 + 123 gets 127, and the next line would need 128.
    EXPECT_EQ(unicode_to_class(engine, 0x101), 4);
    EXPECT_EQ(unicode_to_class(engine, 0x101 + 123), 127);
    EXPECT_EQ(unicode_to_class(engine, 0x101 + 124), 0);
    ASSERT_TRUE(readCompiledPatterns(engine, compiled.data(), compiled.size())) << "and the same once compiled";
  }
}

// Letters outside the class window (the ligature letters of the English
// patterns among them) are noted only in the debug output asked for: a
// program started without DEBUG prints nothing while it compiles them.
TEST_F(Patterns, DroppedLettersAreNotedOnlyWhenDebugOutputIsAsked) {
  const std::string source = ".\n\\256\n\\64257\n##\n";
  app()->debugready = 1;
  // The pass without DEBUG has to run first, because the argument stays with the application until
  // it is deleted after the loop.
  for (const bool asked : {false, true}) {
    const char *debug[] = {"DEBUG"};
    if (asked) TV_SetAppArgCV(app(), 1, debug);
    LangInstance engine = instance(kTestish);
    std::vector<uint8_t> compiled;
    testing::internal::CaptureStdout();
    const bool made =
        compilePatterns(engine, reinterpret_cast<const uint8_t *>(source.data()), source.size(), compiled);
    // The captured text is fetched before the assertion, since a failed ASSERT returns at once and
    // would leave standard output captured.
    const std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(made);
    EXPECT_EQ(unicode_to_class(engine, 64257), 0) << "U+FB01 lies outside the window U+0100 to U+01FF";
    if (asked)
      EXPECT_NE(printed.find("Testish building hyphenation rules table out of bounds 64257"), std::string::npos)
          << printed;
    else
      EXPECT_EQ(printed, "");
  }
  TV_DeleteAppArg(app(), "DEBUG");
}

TEST_F(Patterns, ASourceWithoutClassesGivesNoPatternSet) {
  // This replaces the source from SetUp. Comment and blank lines define no class, so the patterns
  // after ## have no letters to refer to.
  engineFile("Testish.TextHPatterns", "% nothing but comments\n\n##\na1b b1a\n");
  LangInstance engine = instance(kTestish);
  EXPECT_EQ(hyphenated(engine, word("ababab")), "ababab");
  EXPECT_EQ(engine.patternsReady, 0);
}

// A compiled file cut anywhere, or with records that do not fit, is read
// within its bytes; cut inside its chunks it is unusable.
TEST_F(Patterns, DamagedCompiledFiles) {
  LangInstance engine = instance(kTestish);
  const std::string source = dataFile("Testish.TextHPatterns");
  std::vector<uint8_t> compiled;
  ASSERT_TRUE(compilePatterns(engine, reinterpret_cast<const uint8_t *>(source.data()), source.size(), compiled));
  const auto hpat = static_cast<size_t>(
      std::search(compiled.begin(), compiled.end(), std::begin("HPAT"), std::begin("HPAT") + 4) - compiled.begin());
  // A search without a match gives the end position and fails here, before the header bytes are
  // read at that offset.
  ASSERT_LT(hpat + 8, compiled.size());
  // The chunk's length is stored with its high byte first, so the last two bytes 1 and 44, for
  // example, would mean 300. The 8 covers the tag and the length.
  const size_t hpatEnd = hpat + 8 + compiled[hpat + 7] + 256u * compiled[hpat + 6];
  for (size_t length = 0; length < hpatEnd; ++length) {
    std::vector<uint8_t> cut(compiled.begin(), compiled.begin() + static_cast<std::ptrdiff_t>(length));
    EXPECT_FALSE(readCompiledPatterns(engine, cut.data(), cut.size())) << length;
  }
  ASSERT_TRUE(readCompiledPatterns(engine, compiled.data(), compiled.size()));

  // One pattern "ab" with a position past it, one whose length runs past
  // the chunk.
  std::vector<uint8_t> damaged(compiled.begin(), compiled.begin() + static_cast<std::ptrdiff_t>(hpat));
  const std::vector<uint8_t> body = {2, 2, 3, 2, 7, 1, 2, 3, 2, 2, 1, 1, 40, 2};
  damaged.insert(damaged.end(), {'H', 'P', 'A', 'T', 0, 0, 0, static_cast<uint8_t>(body.size())});
  damaged.insert(damaged.end(), body.begin(), body.end());
  // The size after FORM leaves out the 8 bytes of the tag and the size itself. It has to be
  // written anew because the pattern chunk was exchanged.
  const auto size = static_cast<uint32_t>(damaged.size() - 8);
  for (int i = 0; i < 4; ++i) damaged[4 + static_cast<size_t>(i)] = static_cast<uint8_t>(size >> (24 - 8 * i));
  ASSERT_TRUE(readCompiledPatterns(engine, damaged.data(), damaged.size()));
  // The tables were loaded directly, not by a first hyphenation, so the flags that normally record
  // this are set by hand.
  engine.patternsTried = engine.patternsReady = 1;
  std::vector<uint8_t> marks;
  const std::vector<uint32_t> letters = codes("ababab");
  ASSERT_TRUE(apply_hyphen_rules(engine, letters.data(), letters.size(), marks));
  // A mark at index j means a break before letter j. In "ababab" an a follows a b at 2 and at 4,
  // which are the two places b1a marks.
  EXPECT_EQ(marks, (std::vector<uint8_t>{0, 0, 1, 0, 1, 0})) << "only b1a is read";
}

}  // namespace

}  // namespace patterns_test
}  // namespace talvenor::lang::test
