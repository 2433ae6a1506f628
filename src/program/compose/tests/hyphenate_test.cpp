// Automatic hyphenation during composition: a word that does not fit at the
// end of a line is split at the last point the language engine gives where
// the part and a hyphen still fit.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "common/global.h"
#include "compose/compose.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "tests/compose_fixture.h"
#include "text/text.h"

namespace {

constexpr COORD kSize = 24 * kPoint;
const std::u32string kWord = U"hyphenation";

std::vector<uint8_t> block(const std::string &text) {
  std::vector<uint8_t> out = TextStream::values({static_cast<uint32_t>(text.size())});
  out.insert(out.end(), text.begin(), text.end());
  return out;
}

// Hyphenation on with a zone and a limit, in a language (names are ASCII,
// one byte a character).
TextStream hyphenation(COORD zone, uint32_t limit, const std::string &language) {
  std::vector<uint8_t> names = block(language);
  const std::vector<uint8_t> data = block("");
  names.insert(names.end(), data.begin(), data.end());
  return TextStream()
      .size(kSize)
      .command(TEXT_AHYPHEN, 0, TextStream::values({1, static_cast<uint32_t>(zone), limit}))
      .command(TEXT_AHYPHENLANGUAGE, 0, names);
}

class Hyphenation : public ComposeTest {
 protected:
  void SetUp() override {
    ComposeTest::SetUp();
    if (IsSkipped()) return;
    if (!gd->languagemodules) GTEST_SKIP() << "no language engines in the run tree";
    points_ = pointsOf(kWord);
    if (points_.size() < 2) GTEST_SKIP() << "the British engine has no patterns here";
  }

  // An engine's points of a word: the letters before each break.
  static std::vector<size_t> pointsOf(const std::u32string &word, const char *language = "British") {
    const std::vector<uint8_t> bytes = TextStream().chars(word).bytes();
    MHandle handle = TV_MHAlloc(vlmApp, 4 + bytes.size(), 0);
    auto *data = static_cast<uint8_t *>(TV_MHLock(handle));
    const auto length = static_cast<uint32_t>(bytes.size());
    std::memcpy(data, &length, 4);
    std::memcpy(data + 4, bytes.data(), bytes.size());
    TV_MHUnlock(handle);
    std::vector<size_t> points;
    if (TV_DoModule(gd->languagemodules, MODCMD_HyphenateWord, MODSUB_ENGINE_LANGUAGE, handle, MODINFO_Name, language,
                    MODTAG_NoInteraction, uintptr_t{1}, TAG_END)) {
      data = static_cast<uint8_t *>(TV_MHLock(handle));
      uint32_t answered = 0;
      std::memcpy(&answered, data, 4);
      const uint8_t *cursor = data + 4;
      auto left = static_cast<int32_t>(answered);
      talvenor::vlm::TextItem item;
      size_t letters = 0;
      while (talvenor::vlm::nextTextItem(cursor, left, item))
        if (item.character)
          ++letters;
        else if (item.code == TEXT_HYPHEN || item.code == TEXT_HYPHEN2)
          points.push_back(letters);
      TV_MHUnlock(handle);
    }
    TV_MHFree(handle);
    return points;
  }

  // A frame whose line holds `fits` and a little more.
  Object *frameFor(const std::u32string &fits) {
    std::ostringstream right;
    right.precision(8);
    right << 1 + static_cast<double>(widest(fits, kSize) + 2 * kPoint) / kInch;
    return frame("1 1 " + right.str() + " 6");
  }

  // The longest start of the word at a point that fits with its hyphen
  // after `before`; empty when none does.
  std::u32string expectedPart(const std::u32string &before, COORD available) {
    return expectedPart(before, available, kWord, points_);
  }
  std::u32string expectedPart(const std::u32string &before, COORD available, const std::u32string &word,
                              const std::vector<size_t> &points) {
    std::u32string part;
    for (size_t point : points)
      if (widest(before + word.substr(0, point) + U"-", kSize) <= available) part = word.substr(0, point);
    return part;
  }

  // Composes the text in a frame that holds `fits` and a little more; the
  // frame's lines.
  std::vector<LineEntry> composeIn(const std::u32string &fits, const TextStream &text) {
    box_ = frameFor(fits);
    if (!box_) return {};
    setText(text);
    if (VLM_FormatTextContainer(page1, article, nullptr) != 1) return {};
    return lines(box_);
  }

  // A new article for the next case; the frame goes, and with its last
  // frame the article.
  void startAgain() {
    ASSERT_EQ(VLM_DeleteContainer(box_, nullptr), 1);
    article = VLM_CreateArticle(&document->le, nullptr);
    ASSERT_NE(article, nullptr);
  }

  std::vector<size_t> points_;
  Object *box_ = nullptr;  // the frame composeIn made
};

// Each row: the text (the word always follows "aa "), the frame's room
// written as what fits, the zone and limit, the language, and what the
// first line must end with.
TEST_F(Hyphenation, NarrowFramesBreakWordsWhereTheEngineSays) {
  const std::u32string second = kWord.substr(0, points_[1]);
  const std::u32string first = kWord.substr(0, points_[0]);
  struct Case {
    const char *name;
    std::u32string text, fits;
    COORD zone;
    std::string language;
    bool hyphenated;
  };
  const Case cases[] = {
      {"at the last point that fits", U"aa " + kWord + U" bb", U"aa " + second + U"-", 0, "British", true},
      {"a four-letter word stays whole", U"aa abcd", U"aa ab-", 0, "British", false},
      {"a zone wider than the room", U"aa " + kWord, U"aa " + second + U"-", 40 * kInch, "British", false},
      {"no point fits", U"aa " + kWord, U"aa " + first, 0, "British", false},
      {"a hyphen in the word", U"aa " + kWord + U"-x", U"aa " + second + U"-", 0, "British", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Object *box = frameFor(c.fits);
    ASSERT_NE(box, nullptr);
    setText(hyphenation(c.zone, 0, c.language).chars(c.text));
    ASSERT_EQ(VLM_FormatTextContainer(page1, article, nullptr), 1);
    const std::vector<LineEntry> table = lines(box);
    ASSERT_GE(table.size(), 2u);
    const std::u32string line = textOf(table[0].start, table[0].end);
    if (c.hyphenated) {
      const std::u32string part = expectedPart(U"aa ", table[0].available);
      ASSERT_FALSE(part.empty());
      EXPECT_EQ(line, U"aa " + part);
      EXPECT_EQ(table[0].flags & LINE_AUTOHYPHEN, LINE_AUTOHYPHEN);
      EXPECT_EQ(table[0].width, reach(U"aa " + part + U"-", kSize)) << "the hyphen is drawn";
      EXPECT_EQ(textOf(table[1].start, table[1].end).substr(0, kWord.size() - part.size()), kWord.substr(part.size()));
    } else {
      EXPECT_EQ(line.substr(0, 3), U"aa ");
      EXPECT_EQ(line.find(U'h'), std::u32string::npos) << "the word went whole to the next line";
      EXPECT_EQ(table[0].flags & LINE_AUTOHYPHEN, 0u);
    }
    ASSERT_EQ(VLM_DeleteContainer(box, nullptr), 1);
    article = VLM_CreateArticle(&document->le, nullptr);
    ASSERT_NE(article, nullptr);
  }
}

// A soft break in the word: it breaks there only.
TEST_F(Hyphenation, ASoftBreakInTheWordIsItsOnlyBreak) {
  const std::vector<uint8_t> hyphen = {0, 1, '-'};
  Object *box = frameFor(U"aa " + kWord.substr(0, 8) + U"-");
  ASSERT_NE(box, nullptr);
  setText(hyphenation(0, 0, "British")
              .chars(U"aa " + kWord.substr(0, 2))
              .command(TEXT_SOFTBREAK, 1, hyphen)
              .chars(kWord.substr(2)));
  ASSERT_EQ(VLM_FormatTextContainer(page1, article, nullptr), 1);
  const std::vector<LineEntry> table = lines(box);
  ASSERT_GE(table.size(), 2u);
  EXPECT_EQ(textOf(table[0].start, table[0].end), U"aa " + kWord.substr(0, 2));
  EXPECT_EQ(table[0].flags & LINE_AUTOHYPHEN, 0u);
}

// An opening quote before the word is composed first and stays on the line.
TEST_F(Hyphenation, AQuoteBeforeTheWordStaysOnTheLine) {
  const std::u32string second = kWord.substr(0, points_[1]);
  Object *box = frameFor(U"aa \u201C" + second + U"-");
  ASSERT_NE(box, nullptr);
  setText(hyphenation(0, 0, "British").chars(U"aa \u201C" + kWord + U"\u201D bb"));
  ASSERT_EQ(VLM_FormatTextContainer(page1, article, nullptr), 1);
  const std::vector<LineEntry> table = lines(box);
  ASSERT_GE(table.size(), 2u);
  const std::u32string part = expectedPart(U"aa \u201C", table[0].available);
  ASSERT_FALSE(part.empty());
  EXPECT_EQ(textOf(table[0].start, table[0].end), U"aa \u201C" + part);
  EXPECT_EQ(table[0].flags & LINE_AUTOHYPHEN, LINE_AUTOHYPHEN);
}

// With no limit the line after a hyphenated line is hyphenated too; with a
// limit of one it keeps its space break.
TEST_F(Hyphenation, TheLimitOnConsecutiveHyphenatedLines) {
  const std::u32string second = kWord.substr(0, points_[1]);
  const std::u32string rest = kWord.substr(second.size());
  for (uint32_t limit : {0u, 1u}) {
    SCOPED_TRACE("limit " + std::to_string(limit));
    Object *box = frameFor(rest + U" " + second + U"-");
    ASSERT_NE(box, nullptr);
    setText(hyphenation(0, limit, "British").chars(rest + U" " + kWord + U" " + kWord + U" " + kWord));
    ASSERT_EQ(VLM_FormatTextContainer(page1, article, nullptr), 1);
    const std::vector<LineEntry> table = lines(box);
    ASSERT_GE(table.size(), 3u);
    ASSERT_EQ(table[0].flags & LINE_AUTOHYPHEN, LINE_AUTOHYPHEN);
    EXPECT_EQ(table[1].flags & LINE_AUTOHYPHEN, limit ? 0u : LINE_AUTOHYPHEN);
    const std::u32string line = textOf(table[1].start, table[1].end);
    EXPECT_EQ(line.find(U' ') != std::u32string::npos && line.back() != U' ', limit == 0) << "a part after the space";
    ASSERT_EQ(VLM_DeleteContainer(box, nullptr), 1);
    article = VLM_CreateArticle(&document->le, nullptr);
    ASSERT_NE(article, nullptr);
  }
}

// The engine asked is the hyphenation language's, else the text
// language's, else the default language's, which names an engine: each
// row's line ends at a point of the engine that should have been asked.
TEST_F(Hyphenation, AnUnknownLanguageFallsBackToTheTextLanguageThenTheDefault) {
  const std::vector<size_t> american = pointsOf(kWord, "American");
  ASSERT_FALSE(american.empty()) << "the default language names the American engine, which hyphenates";
  // A text language whose points differ from the default's, where one does.
  const char *text = "British";
  for (const char *language : {"British", "Deutsch", "Nederlands", "Francais", "Italiano", "Espanol"})
    if (pointsOf(kWord, language).size() >= 2 && pointsOf(kWord, language) != american) {
      text = language;
      break;
    }
  struct Case {
    const char *name, *hyphenLanguage, *textLanguage, *engine;
  };
  const Case cases[] = {
      {"the hyphenation language", text, "", text},
      {"the text language", "Klingon", text, text},
      {"the default language", "Klingon", "Vulcan", "American"},
      {"no language named", "", "", "American"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.name) + ": " + c.engine);
    const std::vector<size_t> points = pointsOf(kWord, c.engine);
    ASSERT_FALSE(points.empty());
    const std::u32string part = kWord.substr(0, points.back());
    TextStream body = hyphenation(0, 0, c.hyphenLanguage);
    if (*c.textLanguage) body.command(TEXT_LANGUAGE, 0, {c.textLanguage, c.textLanguage + std::strlen(c.textLanguage)});
    const std::vector<LineEntry> table = composeIn(U"aa " + part + U"-", body.chars(U"aa " + kWord + U" bb"));
    ASSERT_GE(table.size(), 2u);
    EXPECT_EQ(textOf(table[0].start, table[0].end), U"aa " + expectedPart(U"aa ", table[0].available, kWord, points));
    EXPECT_EQ(table[0].flags & LINE_AUTOHYPHEN, LINE_AUTOHYPHEN);
    startAgain();
  }
}

// A ligature across a hyphenation point passes the point over: the line
// never ends inside the ligature, though the part before it and a hyphen
// would fit.
TEST_F(Hyphenation, ALigatureAcrossAPointPassesItOver) {
  std::u32string word;
  size_t inside = 0;
  std::vector<size_t> points;
  for (const std::u32string candidate :
       {U"profitable", U"benefited", U"specifically", U"clarification", U"magnificent", U"qualified"}) {
    points = pointsOf(candidate);
    for (size_t point : points)
      if (point > 0 && point < candidate.size() && candidate[point - 1] == U'f' &&
          (candidate[point] == U'i' || candidate[point] == U'l')) {
        word = candidate;
        inside = point;
      }
    if (!word.empty()) break;
  }
  if (word.empty()) GTEST_SKIP() << "no word here has a British point between the letters of an fi or fl ligature";
  const std::vector<LineEntry> table =
      composeIn(U"aa " + word.substr(0, inside) + U"-", hyphenation(0, 0, "British").chars(U"aa " + word + U" bb"));
  ASSERT_GE(table.size(), 2u);
  std::vector<size_t> kept;
  for (size_t point : points)
    if (point != inside) kept.push_back(point);
  const std::u32string line = textOf(table[0].start, table[0].end);
  EXPECT_NE(line, U"aa " + word.substr(0, inside)) << "the ligature was cut";
  EXPECT_EQ(line, U"aa " + expectedPart(U"aa ", table[0].available, word, kept));
  // Without the ligature the same frame breaks at the point.
  startAgain();
  const std::vector<LineEntry> apart = composeIn(
      U"aa " + word.substr(0, inside) + U"-",
      hyphenation(0, 0, "British").command(TEXT_ALIGATURE, 0, TextStream::values({0})).chars(U"aa " + word + U" bb"));
  ASSERT_GE(apart.size(), 2u);
  EXPECT_EQ(textOf(apart[0].start, apart[0].end), U"aa " + word.substr(0, inside));
}

// Hyphenation set up by script commands, as a STARTUP script gives them: a
// narrow column of running text in British with a zone of a quarter inch.
// Each line that ends in an automatic hyphen carries flag 0x01 and cuts its
// word at one of the engine's points; the exported page draws the hyphen,
// and pdftotext reads the word split there (ligatures off, so that it reads
// letters; in content order, where it joins no hyphenated words).
TEST_F(Hyphenation, AScriptHyphenatesAColumnAndTheExportedPageShowsTheHyphens) {
  const std::string font = "\"" + fontName + "\"";
  for (const std::string &line : {std::string("NewDocument Book"), std::string("NewMasterPage Main 8.5i 11i"),
                                  std::string("DrawColumn 1i 1i 2.6i 10i PAGE 1")})
    ASSERT_EQ(run(line), 1) << line << ": " << errorText();
  const int32_t id = resultInt();
  const std::string text =
      "Automatic hyphenation improves the appearance of justified paragraphs considerably, "
      "particularly in narrow columns containing international correspondence, "
      "administrative documentation and representative publications.";
  for (const std::string &line :
       {"SelectText INOBJECT " + std::to_string(id), "SetFont " + font, std::string("SetTypeSize 14"),
        std::string("SetLigature OFF"), std::string("SetHyphenation ON ZONE 0.25 0"),
        std::string("SetHyphenLanguage British"), "Insert \"" + text + "\""})
    ASSERT_EQ(run(line), 1) << line << ": " << errorText();
  auto *select = static_cast<TextSelect *>(TV_FirstNode(CurDocument->textselections));
  ASSERT_NE(select, nullptr);
  article = static_cast<Article *>(select->owner);
  auto *container = static_cast<Container *>(TV_FirstNode(article->containers));
  ASSERT_NE(container, nullptr);
  ASSERT_EQ(VLM_FormatTextContainer(VLM_FindPage(&CurDocument->le, 1), article, nullptr), 1);
  const std::vector<LineEntry> table = lines(container->frame);
  ASSERT_GE(table.size(), 4u);

  // Each hyphenated line: the word's first part, and the rest from the next
  // line's start.
  std::vector<std::pair<std::u32string, std::u32string>> splits;
  for (size_t i = 0; i + 1 < table.size(); ++i) {
    if (!(table[i].flags & LINE_AUTOHYPHEN)) continue;
    const std::u32string line = textOf(table[i].start, table[i].end);
    const std::u32string next = textOf(table[i + 1].start, table[i + 1].end);
    const size_t from = line.find_last_of(U' ') + 1;
    const std::u32string first = line.substr(from);
    size_t to = 0;
    while (to < next.size() && TV_UnicodeIsLetter(next[to])) ++to;
    const std::u32string word = first + next.substr(0, to);
    SCOPED_TRACE(std::string(word.begin(), word.end()));
    const std::vector<size_t> points = pointsOf(word);
    EXPECT_NE(std::find(points.begin(), points.end(), first.size()), points.end()) << "cut where the engine said";
    splits.emplace_back(first, next.substr(0, to));
  }
  ASSERT_FALSE(splits.empty()) << "no line of the column was hyphenated";

  const std::string file = path("hyphenated.pdf");
  ASSERT_EQ(run("ExportPDF FILE \"" + file + "\" COMPRESSION NONE"), 1) << errorText();
  if (std::system("command -v pdftotext >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "pdftotext is missing: the exported page was not read back";
  std::string shown;
  if (FILE *pipe = popen(("pdftotext -raw \"" + file + "\" - 2>/dev/null").c_str(), "r")) {
    char buffer[512];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) shown.append(buffer, n);
    pclose(pipe);
  }
  for (const auto &[first, rest] : splits) {
    const std::string split = std::string(first.begin(), first.end()) + "-\n" + std::string(rest.begin(), rest.end());
    EXPECT_NE(shown.find(split), std::string::npos) << split << " in:\n" << shown;
  }
}

}  // namespace
