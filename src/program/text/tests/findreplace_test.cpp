// Find and replace: matching with wildcards, whole words, case and
// commands in the text, searching on from a found match, replacing once and
// everywhere, searching a whole document, and selecting runs by attributes.
#include <gtest/gtest.h>

#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "tests/textdoc_fixture.h"
#include "text/text.h"

namespace {

using Range = std::pair<uint32_t, uint32_t>;

const TextData kBoldOn = command(TEXT_BOLD, TEXTFLAG_STYLE, {1});
const TextData kBoldOff = command(TEXT_BOLD, TEXTFLAG_STYLE, {0});
const TextData kTab = command(TEXT_TAB, TEXTFLAG_STRUCTURAL);

class Find : public TextDocumentTest {
 protected:
  // Searches the text from a caret at its start; the range selected
  // afterwards, or nothing when the search failed.
  std::optional<Range> search(const TextData &text, const std::string &options) {
    Article *a = article(text);
    if (!a || !select(a, 0, 0)) return std::nullopt;
    if (run("FindText " + options + " ERROR") != 1) return std::nullopt;
    return selectedRange();
  }
};

struct FindCase {
  const char *text;
  const char *options;
  std::optional<Range> found;
};

TEST_F(Find, PatternsMatchAsTheSwitchesSay) {
  const FindCase cases[] = {
      {"a book", "FIND b*k WILDCARDS TRUE", Range{2, 6}},
      {"bk", "FIND b*k WILDCARDS TRUE", Range{0, 2}},
      {"b k", "FIND b*k WILDCARDS TRUE", std::nullopt},
      {"bok", "FIND b?k WILDCARDS TRUE", Range{0, 3}},
      {"bk", "FIND b?k WILDCARDS TRUE", std::nullopt},
      {"abc", "FIND ab* WILDCARDS TRUE", std::nullopt},
      {"book", "FIND b*k WILDCARDS FALSE", std::nullopt},
      {"a*b", "FIND \\\\*b WILDCARDS TRUE", Range{1, 3}},
      {"the cat sat", "FIND cat WHOLEWORDS TRUE", Range{4, 7}},
      {"concatenate", "FIND cat WHOLEWORDS TRUE", std::nullopt},
      {"cat-like", "FIND cat WHOLEWORDS TRUE", Range{0, 3}},
      {"concatenate", "FIND cat WHOLEWORDS FALSE", Range{3, 6}},
      {"The Cat", "FIND cAT", Range{4, 7}},
      {"The Cat", "FIND cAT CASESENSITIVE TRUE", std::nullopt},
  };
  for (const FindCase &c : cases) {
    SCOPED_TRACE(std::string(c.text) + " / " + c.options);
    VLM_ClearTextSelection(document);
    EXPECT_EQ(search(chars(c.text), c.options), c.found);
  }
}

TEST_F(Find, IgnoringAccentsMatchesALetterWithAnAccentToTheSameLetterWithout) {
  const TextData cafe = unicode(U"caf\u00e9");
  EXPECT_EQ(search(cafe, "FIND CAFE IGNOREACCENTS TRUE"), (Range{0, static_cast<uint32_t>(cafe.size())}));
  VLM_ClearTextSelection(document);
  EXPECT_EQ(search(cafe, "FIND cafe IGNOREACCENTS FALSE"), std::nullopt);
}

TEST_F(Find, CommandsBetweenMatchedCharactersAreInsideTheRangeButATabStopsTheMatch) {
  EXPECT_EQ(search(chars("xc") + kBoldOn + chars("a") + kBoldOff + chars("t"), "FIND cat"), (Range{1, 14}));
  VLM_ClearTextSelection(document);
  EXPECT_EQ(search(chars("c") + kTab + chars("at"), "FIND cat"), std::nullopt);
  VLM_ClearTextSelection(document);
  EXPECT_EQ(search(chars("a") + kTab + chars("b"), "FIND a\\\\tb"), (Range{0, 6}));
}

TEST_F(Find, FindingAgainStartsOnePositionFurtherAndTheEndKeepsTheSelection) {
  Article *a = article(chars("cat cat"));
  ASSERT_NE(select(a, 0, 0), nullptr);
  ASSERT_EQ(run("FindText FIND cat"), 1);
  EXPECT_EQ(selectedRange(), (Range{0, 3}));
  ASSERT_EQ(run("FindText"), 1) << "the stored search";
  EXPECT_EQ(selectedRange(), (Range{4, 7}));
  EXPECT_EQ(run("FindText"), 1) << "not found without ERROR";
  EXPECT_EQ(run("FindText ERROR"), 0);
  EXPECT_EQ(error(), 0u) << "not found is no error";
  EXPECT_EQ(selectedRange(), (Range{4, 7}));
}

TEST_F(Find, BackwardIsStoredAndTheSearchStillRunsForward) {
  Article *a = article(chars("cat cat"));
  ASSERT_NE(select(a, 2, 2), nullptr);
  ASSERT_EQ(run("FindText FIND cat DIRECTION BACKWARD ERROR"), 1);
  EXPECT_EQ(gd->find.direction, 1);
  EXPECT_EQ(selectedRange(), (Range{4, 7}));
}

TEST_F(Find, AnEmptySearchIsAnInvalidParameter) {
  Article *a = article(chars("cat"));
  ASSERT_NE(select(a, 0, 0), nullptr);
  EXPECT_EQ(run("FindText"), 0) << "nothing stored yet";
  EXPECT_EQ(error(), 2u);
  EXPECT_EQ(run("FindText FIND \"\""), 0);
  EXPECT_EQ(error(), 2u);
  EXPECT_EQ(run("ReplaceText FIND \"\" REPLACE dog ALL"), 0);
  EXPECT_EQ(error(), 2u);
  EXPECT_EQ(textOf(a), chars("cat"));
}

TEST_F(Find, ReplacingEverythingEndsWhenTheReplacementHoldsThePatternAndUndoesInOneStep) {
  Article *a = article(chars("cat cat"));
  ASSERT_NE(select(a, 0, 0), nullptr);
  ASSERT_EQ(run("ReplaceText FIND cat REPLACE cats ALL"), 1);
  EXPECT_EQ(textOf(a), chars("cats cats"));
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(textOf(a), chars("cat cat"));
}

TEST_F(Find, ReplacingOnceReplacesTheNextMatchAndSelectsTheOneAfter) {
  Article *a = article(chars("a cat, a cat"));
  ASSERT_NE(select(a, 0, 0), nullptr);
  ASSERT_EQ(run("ReplaceText FIND cat REPLACE dog"), 1);
  EXPECT_EQ(textOf(a), chars("a dog, a cat"));
  EXPECT_EQ(selectedRange(), (Range{9, 12}));
  EXPECT_EQ(run("ReplaceText FIND cow REPLACE dog ERROR"), 0);
  EXPECT_EQ(textOf(a), chars("a dog, a cat"));
}

TEST_F(Find, ADocumentSearchGoesOnInTheNextTextAndComesRoundToTheFirst) {
  Article *first = article(chars("cat"));
  Article *second = article(chars("the cat"));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_NE(select(first, 0, 0), nullptr);
  ASSERT_EQ(run("FindText FIND cat DOCUMENT"), 1);
  EXPECT_EQ(firstSelection()->owner, first);
  ASSERT_EQ(run("FindText ERROR DOCUMENT"), 1);
  EXPECT_EQ(firstSelection()->owner, second);
  EXPECT_EQ(selectedRange(), (Range{4, 7}));
  ASSERT_EQ(run("FindText ERROR DOCUMENT"), 1) << "round to the first text";
  EXPECT_EQ(firstSelection()->owner, first);

  ASSERT_EQ(run("ReplaceText ALL FIND cat REPLACE cats DOCUMENT"), 1);
  EXPECT_EQ(textOf(first), chars("cats"));
  EXPECT_EQ(textOf(second), chars("the cats"));
}

TEST_F(Find, TheWalkGoesOnAtTheNextHolderWithAnObject) {
  Page *page3 = VLM_FindPage(&document->le, 3);
  ASSERT_NE(page3, nullptr);
  Object *onFirst = painted({}, page1);
  Object *onThird = painted({}, page3);
  ASSERT_NE(onFirst, nullptr);
  ASSERT_NE(onThird, nullptr);
  EXPECT_EQ(find_getfirstobject_lehandle(&document->le), onFirst);
  EXPECT_EQ(find_getnextobject_hnode(page1), onThird) << "the empty second page is passed over";
  EXPECT_EQ(find_getnextobject(onFirst), onThird);
  EXPECT_EQ(find_getnextobject_hnode(page3), nullptr) << "nothing after the last holder";
  EXPECT_EQ(find_getnextobject_hnode(onFirst), nullptr) << "an object holds no place in the walk";
  EXPECT_EQ(find_getnextobject_hnode(nullptr), nullptr);
}

// DOCUMENT names a document only by a word that is not one of the
// command's own: before a switch it is the scope alone.
TEST_F(Find, DocumentBeforeAnotherKeywordIsTheScopeAlone) {
  Article *first = article(chars("a cat"));
  Article *second = article(chars("concatenate the cat"));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_NE(select(first, 5, 5), nullptr);
  ASSERT_EQ(run("FindText FIND cat DOCUMENT WHOLEWORDS TRUE ERROR"), 1) << errorText();
  EXPECT_EQ(gd->find.scope, 2);
  EXPECT_EQ(gd->find.wholewords, 1) << "the switch is read, not taken for a name";
  EXPECT_EQ(firstSelection()->owner, second);
  EXPECT_EQ(selectedRange(), (Range{16, 19}));
  EXPECT_EQ(run("FindText FIND cat DOCUMENT Elsewhere"), 0) << "a name is still a name";
  EXPECT_EQ(error(), static_cast<uint32_t>(ERR_NODOCUMENT));
}

// Words reach the command with the command line's own escapes resolved
// (a script's words come as they are): one backslash starts a search
// escape.
TEST_F(Find, ABackslashOfTheWordStartsAnEscape) {
  Article *a = article(chars("a") + kTab + chars("b"));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(select(a, 0, 0), nullptr);
  char name[] = "FindText", find[] = "FIND", pattern[] = "a\\tb", error[] = "ERROR";
  char *words[] = {name, find, pattern, error};
  EXPECT_EQ(find_text(4, words), 1);
  EXPECT_EQ(selectedRange(), (Range{0, 6}));
}

TEST_F(Find, ReplaceAttrWithoutReplaceAttributesSelectsTheMatchingRunsAndChangesNothing) {
  const TextData text = chars("ab") + kBoldOn + chars("cd") + kBoldOff + chars("ef") + kBoldOn + chars("g");
  Article *a = article(text);
  ASSERT_NE(select(a, 0, 0), nullptr);
  // What the replace-attributes dialog fills in.
  auto *pattern = static_cast<TextAttributes *>(TV_MAlloc(vlmApp, sizeof(TextAttributes)));
  ASSERT_NE(pattern, nullptr);
  VLM_DefaultTextAttributes(pattern);
  gd->find.findattributes = pattern;
  pattern->definedBits[TEXTBIT_WORD(TABIT_BOLD)] |= TEXTBIT_MASK(TABIT_BOLD);
  pattern->styleBits |= TEXTSTYLE_BOLD;

  ASSERT_EQ(run("ReplaceAttr ERROR"), 0) << "no attribute replaced";
  std::vector<Range> runs;
  for (void *node = TV_FirstNode(document->textselections); node; node = TV_NextNode(node))
    runs.emplace_back(static_cast<TextSelect *>(node)->start, static_cast<TextSelect *>(node)->end);
  EXPECT_EQ(runs, (std::vector<Range>{{7, 9}, {21, 22}}));
  EXPECT_EQ(textOf(a), text);
  EXPECT_EQ(run("ReplaceAttr"), 1);
}

TEST(WordTypes, FollowTheTable) {
  const std::pair<uint32_t, uint16_t> cases[] = {
      {' ', 0}, {0, 0},   {'!', 1},  {'#', 2},  {'5', 2},   {'A', 3},   {'z', 3},
      {'@', 4}, {'_', 4}, {0xD7, 2}, {0xE9, 3}, {0x100, 3}, {0x2A8, 1}, {0x4E00, 1},
  };
  for (const auto &[code, type] : cases) EXPECT_EQ(UnicodeWordType(code), type) << code;
}

}  // namespace
