// Dates, times, revisions and numbers from every engine as the program asks
// for them: through the module loader, by language name, with the answer
// converted into the caller's buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "engine_fixture.h"

namespace talvenor::lang::test {
namespace {

// The names by which ask picks an engine. The tests that loop over this list cover a new engine
// once its name is added.
const char *const kEngines[] = {"American",   "British", "Cestina",   "Dansk",  "Deutsch",    "Esperanto", "Espanol",
                                "Francais",   "Greek",   "Italiano",  "Magyar", "Nederlands", "Norsk",     "Polski",
                                "Portuguese", "Slovak",  "Slovenian", "Srpski", "Suomi",      "Svenska"};

// Takes characters up to 0xFFFF, in one to three bytes: 0xE4 gives 0xC0 | 3 and 0x80 | 0x24, the
// bytes C3 A4.
std::string utf8(const std::vector<uint32_t> &characters) {
  std::string text;
  for (uint32_t c : characters) {
    if (c < 0x80) {
      text.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      text.push_back(static_cast<char>(0xC0 | c >> 6));
      text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      text.push_back(static_cast<char>(0xE0 | c >> 12));
      text.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
      text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return text;
}

// The engines of the run tree, opened as the program opens them.
class Formats : public testing::Test {
 protected:
  void SetUp() override {
    app_ = createapprecord();
    // The old path is freed before a copy of the run folder's path takes its place. This comes
    // first so that the engines opened below are those of the run tree.
    OS_FreeMemory(app_->resourcesfolder);
    app_->resourcesfolder = TV_DuplicateString(app_, TALVENOR_RUN_DIR);
    InitCharacterSets(app_);
    engines_ = TV_OpenModule(app_, MODTYPE_ENGINE, MODSUB_ENGINE_LANGUAGE, TAG_END);
    ASSERT_NE(engines_, nullptr);
  }

  void TearDown() override {
    // TearDown runs even when the assertion in SetUp failed, and engines_ is null then. The
    // engines are closed while the record they were opened with still exists.
    if (engines_) TV_CloseModule(engines_);
    ExitCharacterSets(app_);
    freeapprecord(app_);
  }

  uintptr_t ask(const char *language, uint32_t command, void *request) const {
    return TV_DoModule(engines_, command, MODSUB_ENGINE_LANGUAGE, request, MODINFO_Name, language, MODTAG_NoInteraction,
                       1, TAG_END);
  }

  // An answer as UTF-8, or "(refused)".
  template <class Request>
  std::string answerOf(const char *language, uint32_t command, Request &request) {
    // The engine is told of 256 bytes while the buffer has 512, so a small overrun lands in memory
    // the test owns, and the 0xEE filling shows whether anything was written. outputlength goes in
    // as the room and comes back as the bytes used; 0 stands for 256, and localized passes smaller
    // rooms.
    output_.assign(512, 0xEE);
    request.output = output_.data();
    if (!request.outputlength) request.outputlength = 256;
    if (!ask(language, command, &request)) return "(refused)";
    EXPECT_LE(request.outputlength, 256u) << language;
    return utf8(charactersOf(output_.data(), request.outputlength));
  }

  std::string date(const char *language, int year, int month, int day, const std::string &picture) {
    // The request holds a pointer into format, so format must live until answerOf returns. The
    // null output and the length 0 are filled in there.
    const Bytes format = word(picture);
    DateRequest request{static_cast<int16_t>(year),
                        static_cast<uint8_t>(month),
                        static_cast<uint8_t>(day),
                        format.data(),
                        static_cast<uint32_t>(format.size()),
                        nullptr,
                        0};
    return answerOf(language, MODCMD_FormatDate, request);
  }

  std::string time(const char *language, int hour, int minute, const std::string &picture) {
    const Bytes format = word(picture);
    // The seconds, 7, and the field after them, 3, are fixed; the picture "22:m:ss:i" shows them
    // as 07 and 3.
    TimeRequest request{static_cast<uint8_t>(hour),
                        static_cast<uint8_t>(minute),
                        7,
                        3,
                        format.data(),
                        static_cast<uint32_t>(format.size()),
                        nullptr,
                        0};
    return answerOf(language, MODCMD_FormatTime, request);
  }

  std::string number(const char *language, int32_t value, uint32_t style) {
    NumberRequest request{value, style, nullptr, 0};
    return answerOf(language, MODCMD_FormatNumber, request);
  }

  std::string revision(const char *language, uint32_t low, uint32_t high, const std::string &picture) {
    const Bytes format = word(picture);
    RevisionRequest request{low, high, format.data(), static_cast<uint32_t>(format.size()), nullptr, 0};
    return answerOf(language, MODCMD_FormatRevision, request);
  }

  std::string localized(const char *language, uint32_t id, const std::string &source = "", uint32_t room = 256) {
    const Bytes text = word(source);
    StringRequest request{id, text.data(), static_cast<uint32_t>(text.size()), nullptr, room};
    return answerOf(language, MODCMD_LocalizeString, request);
  }

  List *engines_ = nullptr;
  apphandle app_ = nullptr;
  Bytes output_;
};

TEST_F(Formats, EveryEngineAnswers) {
  for (const char *language : kEngines) EXPECT_EQ(number(language, 12, 0), "12") << language;
}

// Dates by picture: one table, asked of the engines directly and through
// the script command.
struct DateCase {
  const char *language;
  int year, month, day;
  const char *picture, *expected;
};
// The count of letters picks the form: in American the day goes from 12th through twelve to
// twelfth, and a sixth d gives nothing. Capitals in the picture carry over: "Ddd" makes 22Nd and
// "DDd" 13TH. Weekday 0 is Sunday, reckoned in the Gregorian calendar carried backwards, so 14
// October 1066, a Saturday in the calendar of its time, gives 0. Text in quotes or after a
// backslash is copied: dd.mm in quotes stays, while outside them it gives 01.01.
const DateCase kDates[] = {
    {"Deutsch", 2026, 12, 12, "Wwww, d. Mmmmm yyyy", "Samstag, 12. Dezember 2026"},
    {"Deutsch", 2026, 12, 12, "WWWW", "SAMSTAG"},
    {"Deutsch", 2026, 12, 12, "wwww", "samstag"},
    {"Deutsch", 2026, 3, 1, "MMMM MMm Mmm mmm", "M\xC3\x84RZ MRZ Mrz mrz"},
    {"British", 2000, 1, 1, "w", "6"},
    {"British", 2024, 2, 29, "w", "4"},
    {"British", 2026, 12, 12, "w", "6"},
    {"British", 1599, 12, 31, "w wwww", "5 friday"},
    {"British", 1066, 10, 14, "w", "0"},
    {"British", 2026, 12, 21, "ddd", "21st"},
    {"British", 2026, 12, 22, "Ddd", "22Nd"},
    {"British", 2026, 12, 13, "DDd", "13TH"},
    {"Nederlands", 2026, 12, 21, "ddd", "21ste"},
    {"Nederlands", 2026, 12, 7, "ddd", "7de"},
    {"Deutsch", 2026, 12, 21, "ddd", "21ster"},
    {"Deutsch", 2026, 12, 2, "ddd", "2ter"},
    {"Dansk", 2026, 12, 21, "ddd", "21."},
    {"Espanol", 2026, 12, 21, "ddd", "21"},
    {"Francais", 2026, 12, 1, "ddd ddd", "1er 1er"},
    {"Francais", 2026, 12, 2, "ddd", "2"},
    {"Italiano", 2026, 12, 3, "ddd", "3zo"},
    {"Suomi", 2026, 12, 3, "ddd", "3:s"},
    {"Greek", 2026, 12, 3, "ddd", "3\xCE\xB7"},
    {"American", 2026, 12, 12, "ddd dddd ddddd", "12th twelve twelfth"},
    {"American", 2026, 12, 22, "ddd ddddd dddddd.", "22nd twenty second ."},
    {"American", 2026, 12, 12, "mmmmmm wwwww yyyyyyy|", "  |"},
    {"American", 2005, 12, 12, "yyyyyy", "two thousand fifth"},
    {"British", 2005, 1, 1, "yy y yyy yyyy", "05 5 2005 2005"},
    {"British", 2005, 1, 1, "yyyyy", "two thousand five"},
    {"British", 2005, 1, 1, "Yyyyy", "Two Thousand Five"},
    {"British", 2005, 1, 1, "yyyyyyyyy", "two thousand five"},
    {"Deutsch", 2005, 1, 1, "\"dd.mm\" \\d dd.mm", "dd.mm d 01.01"},
    {"Esperanto", 2026, 8, 1, "Mmmmm MMMMM ddd", "a\xC5\xADgusto a\xC5\xADgusto 1a"},
    {"Cestina", 2026, 12, 24, "WWWW", "\xC4\x8Dtvrtek"},
};

TEST_F(Formats, DatesByPicture) {
  for (const DateCase &c : kDates)
    EXPECT_EQ(date(c.language, c.year, c.month, c.day, c.picture), c.expected)
        << c.language << " " << c.picture << " " << c.year << "-" << c.month << "-" << c.day;
}

// What a script reports, a word a call.
std::vector<std::string> reported;

// A plain function, since the command table takes a function pointer; the answers therefore go to
// a global. words[1] is the first argument the script passes.
int32_t report(int32_t count, char **words) {
  reported.emplace_back(count > 1 ? words[1] : "");
  return 1;
}

// A text as a Python expression of its bytes, whatever quotes or
// backslashes it holds.
std::string pythonText(const std::string &text) {
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : text) {
    // Two digits a byte, the high half first, so "w" becomes text('77'). The function text is
    // defined at the top of the script.
    hex += digits[c >> 4];
    hex += digits[c & 15];
  }
  return "text('" + hex + "')";
}

// A text as the application's own text writes it: a backslash escapes the
// character after it, so a backslash of its own is written twice.
std::string native(const std::string &text) {
  std::string out;
  for (char c : text) {
    // Without the doubling, the row that has a backslash before d would reach the engine with the
    // backslash gone.
    if (c == '\\') out += c;
    out += c;
  }
  return out;
}

// The same table as a script asks for it, through Python: the engines
// listed by CreateLanguageEngineList, each row by DoLanguageEngineFormatDate,
// its answer reported in the application's own text.
TEST_F(Formats, DatesThroughTheScriptCommand) {
  // Static because app_ is freed in TearDown, after the locals of this body are gone.
  static MacroCommand commands[] = {{"Report", report}, {nullptr, nullptr}};
  static AppMacroCommand none[] = {{nullptr, nullptr}};
  TV_SetAppAttr(app_, APPATTR_MacroTable, commands, APPATTR_AppMacroTable, none, TAG_END);
  // Cleared again on both ways out, since the record it points to is freed in TearDown.
  globalah = app_;
  InitScripting(app_);
  if (!CanPlayExternal(app_)) {
    ExitScripting(app_);
    globalah = nullptr;
    GTEST_SKIP() << "no Python 3.9 or later here";
  }
  // surrogateescape lets bytes that are not valid UTF-8 through, where strict decoding would raise
  // an error and end the script.
  std::string script =
      "from Vellumet import *\n"
      "def text(h):\n"
      "    return bytes.fromhex(h).decode('utf-8', 'surrogateescape')\n"
      "l = CreateLanguageEngineList()['.result']\n";
  // Grows in step with the script, one entry for each Report call, so that the same position in
  // reported holds the answer.
  std::vector<std::string> expected;
  for (const DateCase &c : kDates) {
    script += "Report(DoLanguageEngineFormatDate(l, " + pythonText(c.language) + ", " + pythonText(native(c.picture)) +
              ", " + std::to_string(c.year) + ", " + std::to_string(c.month) + ", " + std::to_string(c.day) +
              ")['.result'])\n";
    expected.emplace_back(c.expected);
  }
  // Two more reports follow the rows: freeing the list gives .error 1, and asking the freed list
  // for a date gives 0 and must not end the script.
  script +=
      "Report(str(FreeLanguageEngineList(l)['.error']))\n"
      "Report(str(DoLanguageEngineFormatDate(l, 'Deutsch', 'd', 2026, 12, 1)['.error']))\n";
  expected.insert(expected.end(), {"1", "0"});
  const fs::path folder = makeTemporaryFolder("talvenor-dates");
  writeBytes(folder / "dates.py", script);
  reported.clear();
  EXPECT_EQ(TV_PlayExternalMacro(app_, (folder / "dates.py").c_str(), 0, nullptr), 1);
  ExitScripting(app_);
  globalah = nullptr;
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  // Has to stop the test on a difference, because the loop below reads reported at every position
  // of expected.
  ASSERT_EQ(reported.size(), expected.size()) << "the script stopped early";
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(reported[i], expected[i]) << "row " << i;
}

TEST_F(Formats, TimesByPicture) {
  struct Case {
    int hour, minute;
    const char *picture, *expected;
  };
  // A mark in the picture puts h on the twelve-hour clock: 13:05 gives 1:05 PM with "h:mm PM", but
  // 13:05 with "hh:mm". A mark for the other half of the day gives nothing and leaves the space
  // before it. The digits 1 and 22 ask for the twelve-hour hour by themselves, so "1 h" at 21
  // gives "9 21". Values out of range are printed as given, as in 25:61.
  const Case cases[] = {
      {12, 30, "h:mm AM", "12:30 AM"},  {13, 5, "h:mm AM", "1:05 "},  {13, 5, "h:mm PM", "1:05 PM"},
      {0, 15, "hh:mm am", "00:15 am"},  {13, 5, "hh:mm", "13:05"},    {13, 5, "h:mm Pm", "1:05 Pm"},
      {9, 5, "22:m:ss:i", "09:5:07:3"}, {21, 5, "1 h", "9 21"},       {21, 5, "h a", "9 "},
      {21, 5, "h:mm p", "9:05 1"},      {8, 5, "h:mm A", "8:05 0"},   {8, 5, "hAx", "8x"},
      {25, 61, "hh:mm", "25:61"},       {13, 5, "\"hh\" h", "hh 13"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(time("British", c.hour, c.minute, c.picture), c.expected) << c.picture << " " << c.hour;
}

TEST_F(Formats, NumbersInStyles) {
  struct Case {
    const char *language;
    int32_t value;
    uint32_t style;
    const char *expected;
  };
  // Styles 2 and 3 are Roman numerals, 4 and 5 letters, 6 words; 3 and 5 use small letters.
  // Letters go on past z: 28 is 26 + 2, AB, and 703 is 26 + 676 + 1, aaa. 99999 is made of ey
  // 90000, me 9000, cm 900, xc 90 and ix 9. What a style cannot write, such as a Roman 0 or
  // 100000, comes out as digits. 0x10002 answers like 2. Some literals are split before a c
  // because \x takes in every hex digit that follows.
  const Case cases[] = {
      {"British", 1994, 2, "MCMXCIV"},
      {"British", 4000, 3, "mo"},
      {"British", 50000, 2, "Z"},
      {"British", 99999, 3, "eymecmxcix"},
      {"British", 100000, 2, "100000"},
      {"British", 28, 4, "AB"},
      {"British", 703, 5, "aaa"},
      {"British", 0, 4, "0"},
      {"British", 0, 2, "0"},
      {"British", -3, 2, "-3"},
      {"British", -3, 0, "-3"},
      {"British", 7, 0x10002, "VII"},
      {"British", 1234, 6, "one thousand two hundred thirty four"},
      {"British", 1000, 6, "one thousand"},
      {"British", 0, 6, "zero"},
      {"British", 21018, 6, "twenty one thousand eightteen"},
      {"British", 100000, 6, "100000"},
      {"Deutsch", 21, 6, "einundzwanzig"},
      {"Deutsch", 101, 6, "hundert(und)eins"},
      {"Deutsch", 1100, 6, "tausendhundert"},
      {"Deutsch", 2345, 6, "zweitausenddreihundert(und)f\xC3\xBCnfundvierzig"},
      {"Dansk", 1234, 6, "en tusinde og to hundrede og fireogtredive"},
      {"Svenska", 1000, 6, "ettusen"},
      {"Svenska", 2021, 6, "tv\xC3\xA5tusentjugoett"},
      {"Italiano", 21, 6, "ventuno"},
      {"Italiano", 28, 6, "ventotto"},
      {"Italiano", 22, 6, "ventidue"},
      {"Francais", 71, 6, "soixante onze"},
      {"Francais", 81, 6, "quatre vingt-et-un"},
      {"Francais", 1000, 6, "un mille"},
      {"Francais", 21, 6, "vingt-et-un"},
      {"Francais", 99, 6, "quatre vingt dix neuf"},
      {"Nederlands", 1234, 6, "eenduizendtweehonderdvierendertig"},
      {"Norsk", 1121, 6, "ett tusen ett hundre og tjueen"},
      {"Espanol", 100, 6, "cein"},
      {"Espanol", 1234, 6, "mil doscientos trienta y cuatro"},
      {"Srpski", 2200, 6, "dve hiljade dve sta"},
      {"Srpski", 5100, 6, "pet hiljada sto"},
      {"Magyar", 22, 6, "huszonkett\xC3\xB5"},
      {"Magyar", 2, 6, "kett\xC3\xB5"},
      {"Magyar", 2200, 6, "k\xC3\xA9tezerk\xC3\xA9tsz\xC3\xA1z"},
      {"Polski", 1234, 6,
       "tysi\xC4\x85"
       "c dwie\xC5\x9B"
       "cie trzydzie\xC5\x9B"
       "ci cztery"},
      {"Polski", 10000, 6, "10000"},
      {"Esperanto", 2025, 6, "du mil du dek kvin"},
      {"Cestina", 1234, 6,
       "tis\xC3\xAD"
       "c dv\xC4\x9B st\xC4\x9B t\xC5\x99i"
       "cet \xC4\x8Dty\xC5\x99i"},
      {"Slovenian", 21, 6, "enaindvajset"},
      {"Greek", 3, 6, "\xCF\x84\xCF\x81\xCE\xAF\xCE\xB1"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(number(c.language, c.value, c.style), c.expected) << c.language << " " << c.value << " " << c.style;
}

TEST_F(Formats, RevisionsInDigitsAndWords) {
  // j shows the first number and n the second; as in dates, the count of letters chooses between
  // digits and words.
  EXPECT_EQ(revision("British", 3, 14, "j.nn"), "3.14");
  EXPECT_EQ(revision("British", 3, 4, "Jjj-nnn"), "Three-four");
  EXPECT_EQ(revision("British", 123456, 4, "jjj"), "123456") << "past the words";
  EXPECT_EQ(revision("Cestina", 3, 4, "JJJ"), "t\xC5\x99i") << "one form only";
}

TEST_F(Formats, EveryMonthTableHasTwelveDistinctEntriesPerForm) {
  for (const char *language : kEngines)
    for (const char *picture : {"mmm", "Mmm", "MMm", "mmmm", "Mmmm", "MMmm"}) {
      // A set drops duplicates, so two months sharing an abbreviation bring the count under
      // twelve. An empty name is reported separately, with its month.
      std::set<std::string> names;
      for (int month = 1; month <= 12; ++month) {
        const std::string name = date(language, 2026, month, 1, picture);
        EXPECT_FALSE(name.empty()) << language << " " << picture << " " << month;
        names.insert(name);
      }
      EXPECT_EQ(names.size(), 12u) << language << " " << picture;
    }
}

TEST_F(Formats, SomeLanguagesRepeatTheSmallWordsInEveryForm) {
  struct Case {
    const char *language, *expected;
  };
  const Case cases[] = {
      {"Dansk", "september"},
      {"Polski", "wrzesie\xC5\x84"},
      {"Greek", "\xCE\xA3\xCE\xB5\xCF\x80\xCF\x84\xCE\xAD\xCE\xBC\xCE\xB2\xCF\x81\xCE\xB9\xCE\xBF\xCF\x82"},
  };
  // Three patterns of capitals must give one and the same text, so Greek keeps its capital even
  // for "mmmmm".
  for (const Case &c : cases)
    for (const char *picture : {"mmmmm", "Mmmmm", "MMmmm"})
      EXPECT_EQ(date(c.language, 2026, 9, 1, picture), c.expected) << c.language << " " << picture;
  EXPECT_EQ(date("Deutsch", 2026, 9, 1, "MMmmm"), "SEPTEMBER") << "derived capitals elsewhere";
}

TEST_F(Formats, QuotesFollowTheLanguage) {
  struct Case {
    const char *language;
    uint32_t typed, expected;
  };
  const Case cases[] = {
      {"Deutsch", 0x201C, 0x201E},  {"Deutsch", 0x201D, 0x201C},  {"Deutsch", 0x2018, 0x201A},
      {"Francais", 0x201C, 0x00AB}, {"Francais", 0x201D, 0x00BB}, {"Francais", 0x2019, 0x203A},
      {"British", 0x201C, 0x201C},  {"Polski", 0x201D, 0x201D},   {"Norsk", 0x2018, 0x2019},
      {"Deutsch", 'x', 'x'},
  };
  for (const Case &c : cases) {
    // The engine replaces the character in place, so it gets a copy. The answer is 1 even when
    // nothing changes, as for 'x'.
    uint32_t glyph = c.typed;
    EXPECT_EQ(ask(c.language, MODCMD_LocalizeGlyph, &glyph), 1u) << c.language;
    EXPECT_EQ(glyph, c.expected) << c.language << " " << c.typed;
  }
  EXPECT_EQ(ask("Deutsch", MODCMD_LocalizeGlyph, nullptr), 0u);
  EXPECT_EQ(ask("British", MODCMD_LocalizeGlyph, nullptr), 1u) << "nothing to substitute";
}

TEST_F(Formats, LocalizedStrings) {
  // The hundreds of an id pick the table and the rest counts from zero: 102 is the third month,
  // and 203 is Wednesday with Sunday at 200. Past the table's end, as with 112, the source text
  // comes back.
  EXPECT_EQ(localized("Deutsch", 203), "Mittwoch");
  EXPECT_EQ(localized("Deutsch", 300), "Neumond");
  EXPECT_EQ(localized("Deutsch", 102), "M\xC3\xA4rz");
  EXPECT_EQ(localized("Esperanto", 103), "aprilo") << "one form";
  EXPECT_EQ(localized("British", 999, "unchanged"), "unchanged");
  EXPECT_EQ(localized("British", 112, "past the months"), "past the months");
  // Source text that does not fit, here 8 bytes into 3, is refused whole, while the engine's own
  // word is cut: with room for 2, M takes one byte and ä would need two more.
  EXPECT_EQ(localized("British", 999, "too long", 3), "(refused)");
  EXPECT_EQ(output_[0], 0xEE) << "the output is left alone";
  EXPECT_EQ(localized("Deutsch", 102, "", 2), "M") << "cut at a whole character";
  EXPECT_EQ(ask("Deutsch", MODCMD_LocalizeString, nullptr), 0u);
}

TEST_F(Formats, IndexTopics) {
  struct Case {
    const char *language;
    size_t count;
    std::vector<uint32_t> last;
  };
  const Case cases[] = {
      {"British", 26, {'X', 'Y', 'Z'}},    {"Norsk", 29, {0xC6, 0xD8, 0xC5}}, {"Greek", 24, {0x3A7, 0x3A8, 0x3A9}},
      {"Polski", 35, {'Z', 0x17B, 0x179}}, {"Cestina", 41, {'Z', 0x17D}},
  };
  for (const Case &c : cases) {
    // The request is the address of this pointer. The engine points it at an array that ends with
    // a zero, which the count below relies on.
    const uint32_t *topics = nullptr;
    ASSERT_EQ(ask(c.language, MODCMD_GetIndexTopicArray, &topics), 1u) << c.language;
    ASSERT_NE(topics, nullptr);
    size_t count = 0;
    while (topics[count]) ++count;
    EXPECT_EQ(count, c.count) << c.language;
    // Cestina lists two last topics and the others three, so the comparison starts that many
    // before the end.
    EXPECT_TRUE(std::equal(c.last.begin(), c.last.end(), topics + count - c.last.size())) << c.language;
  }
  EXPECT_EQ(ask("British", MODCMD_GetIndexTopicArray, nullptr), 0u);
}

// Pictures and values no engine expects: defined text, never a read or a
// write past a table or a buffer.
TEST_F(Formats, BadInputGivesDefinedText) {
  const std::string letters(400, 'y');
  // An open quote runs to the end of the picture, and a backslash with nothing after it adds
  // nothing.
  EXPECT_EQ(date("British", 2026, 1, 1, "\"open"), "open");
  EXPECT_EQ(date("British", 2026, 1, 1, "d\\"), "1");
  // Months 13 and 0 have no name, so the word forms are empty while number forms print the value
  // as given. The first day of month 0 gets weekday 4, the same as 1 January 2026.
  EXPECT_EQ(date("British", 2026, 13, 0, "mmm|dd|m|ddd"), "|00|13|0th");
  EXPECT_EQ(date("British", 2026, 0, 1, "Mmmmm|w"), "|4");
  // When the letters run on, British stays with its longest form and American gives nothing, as in
  // kDates.
  EXPECT_EQ(date("British", 2026, 1, 1, letters), "two thousand twenty six");
  EXPECT_EQ(date("American", 2026, 1, 1, letters), "");
  // A long year in words, sixty spaces and the words seven times more press against the room of
  // 256 bytes. The text may be cut, so its length alone is checked.
  const std::string longWords =
      date("Deutsch", 27777, 1, 1,
           std::string(60, 'y') + std::string(60, ' ') + "Yyyyy Yyyyy Yyyyy Yyyyy Yyyyy Yyyyy Yyyyy");
  EXPECT_LE(longWords.size(), 256u);
  EXPECT_EQ(time("British", 25, 0, "h:mm PM"), "13:00 ") << "an hour past the day is shown as given, with no mark";
  EXPECT_EQ(revision("Deutsch", 100000, 0, "jjjjj"), "100000");
  // 307 is the last entry of its table; 308 already falls back to the source text.
  EXPECT_EQ(localized("Deutsch", 307), "Abnehmende Mondsichel");
  EXPECT_EQ(localized("Deutsch", 308, "x"), "x");
  for (uint32_t command : {MODCMD_FormatDate, MODCMD_FormatTime, MODCMD_FormatNumber, MODCMD_FormatRevision})
    EXPECT_EQ(ask("Deutsch", command, nullptr), 0u) << command;
}

// A small room: the answer is cut at a whole character.
TEST_F(Formats, AnswersStopAtTheCallersRoom) {
  const Bytes format = word("mmmmm");
  // Longer than the room of 2 given below, so an overrun stays inside the buffer and shows as a
  // changed 0xEE.
  Bytes out(8, 0xEE);
  DateRequest request{2026, 3, 1, format.data(), static_cast<uint32_t>(format.size()), out.data(), 2};
  ASSERT_EQ(ask("Deutsch", MODCMD_FormatDate, &request), 1u);
  // In a command string ä, 228, is 1 * 128 + 100 and takes two bytes; after the m that makes 3,
  // one more than the room.
  EXPECT_EQ(request.outputlength, 1u) << "m fits, the two bytes of \xC3\xA4 do not";
  EXPECT_EQ(out[1], 0xEE);
}

}  // namespace
}  // namespace talvenor::lang::test
