// Automatic hyphenation during composition: a word that does not fit at the
// end of a line is split at the last point the language engine gives where
// the part and a hyphen still fit.
#include <sstream>

#include "common/global.h"
#include "compose/compose.h"
#include "objects/objects.h"
#include "tests/compose_fixture.h"
#include "text/text.h"

namespace {

constexpr COORD kSize = 24 * kPoint;
const std::u32string kWord = U"hyphenation";

std::vector<uint8_t> block(const std::string &text) {
  std::vector<uint8_t> out = Stream::values({static_cast<uint32_t>(text.size())});
  out.insert(out.end(), text.begin(), text.end());
  return out;
}

// Hyphenation on with a zone and a limit, in a language (names are ASCII,
// one byte a character).
Stream hyphenation(COORD zone, uint32_t limit, const std::string &language) {
  std::vector<uint8_t> names = block(language);
  const std::vector<uint8_t> data = block("");
  names.insert(names.end(), data.begin(), data.end());
  return Stream()
      .size(kSize)
      .command(TEXT_AHYPHEN, 0, Stream::values({1, static_cast<uint32_t>(zone), limit}))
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

  // The engine's points of a word: the letters before each break.
  static std::vector<size_t> pointsOf(const std::u32string &word) {
    const std::vector<uint8_t> bytes = Stream().chars(word).bytes();
    MHandle handle = TV_MHAlloc(vlmApp, 4 + bytes.size(), 0);
    auto *data = static_cast<uint8_t *>(TV_MHLock(handle));
    const auto length = static_cast<uint32_t>(bytes.size());
    std::memcpy(data, &length, 4);
    std::memcpy(data + 4, bytes.data(), bytes.size());
    TV_MHUnlock(handle);
    std::vector<size_t> points;
    if (TV_DoModule(gd->languagemodules, MODCMD_HyphenateWord, MODSUB_ENGINE_LANGUAGE, handle, MODINFO_Name, "British",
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
    std::u32string part;
    for (size_t point : points_)
      if (widest(before + kWord.substr(0, point) + U"-", kSize) <= available) part = kWord.substr(0, point);
    return part;
  }

  std::vector<size_t> points_;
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
      {"an unknown language falls back", U"aa " + kWord + U" bb", U"aa " + second + U"-", 0, "Klingon", false},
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

}  // namespace
