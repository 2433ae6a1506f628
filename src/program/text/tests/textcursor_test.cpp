// Cursor movement and selection: the movements of TextCursor over
// characters, words and paragraphs (never splitting a run of attribute
// commands), the expansions of SelectText, and GetCursor.
#include <gtest/gtest.h>

#include "common/common.h"
#include "compose/compose.h"
#include "objects/objects.h"
#include "tests/textcmd_fixture.h"
#include "text/text.h"

using namespace talvenor::vlm;

namespace {

// A command run on a selection of a text, and where the selection ends.
struct Move {
  const char *line;
  TextCommandTest::Bytes text;
  // Byte offsets into the text, command bytes included; equal values make a caret.
  uint32_t start, end;
  uint32_t wantStart, wantEnd;
};

class TextCursor : public TextCommandTest {
 protected:
  // Takes the head of the document's list without checking that it is the sole entry, so callers
  // first bring the list down to one selection.
  TextSelect *only() const { return static_cast<TextSelect *>(TV_FirstNode(document->textselections)); }

  // Runs each row on a fresh article, so rows do not depend on one another. A failed ASSERT leaves
  // this helper and skips the remaining rows, but does not by itself end the calling test.
  void expectMoves(std::initializer_list<Move> moves) {
    for (const Move &move : moves) {
      SCOPED_TRACE(std::string(move.line) + " from " + std::to_string(move.start) + "-" + std::to_string(move.end));
      Article *made = article(move.text);
      ASSERT_NE(made, nullptr);
      TextSelect *selection = select(made, move.start, move.end);
      // Success is expected even where the row wants no movement, as at the text's edges or with
      // an unknown keyword.
      ASSERT_EQ(run(move.line), 1);
      EXPECT_EQ(selection->start, move.wantStart);
      EXPECT_EQ(selection->end, move.wantEnd);
      // Leaves the list empty, so the next row's command finds its own selection only.
      VLM_ClearTextSelection(document);
    }
  }
};

const TextCommandTest::Bytes kBold = TextCommandTest::command(TEXT_BOLD, TEXTFLAG_STYLE, {1});
const TextCommandTest::Bytes kPara = TextCommandTest::command(TEXT_NEWPARA, TEXTFLAG_STRUCTURAL);
const TextCommandTest::Bytes kTab = TextCommandTest::command(TEXT_TAB, TEXTFLAG_STRUCTURAL);
const TextCommandTest::Bytes kPageField = TextCommandTest::command(TEXT_NUMBER, TEXTFLAG_INLINE, {1, 0, 0, 0});

uint32_t size(const TextCommandTest::Bytes &bytes) { return static_cast<uint32_t>(bytes.size()); }

TEST_F(TextCursor, MovementsLandOnPositionsOnly) {
  const Bytes words = chars("one two");
  const Bytes bolded = join({chars("a"), kBold, chars("b")});  // a, bold, b
  const Bytes paragraphs = join({chars("ab"), kPara, kTab, chars("cd"), kPara, chars("ef")});
  // The offset of c behind the break and the tab, while secondPara is the offset of the tab
  // itself. BOP keeps a caret at secondPara, but brings one from inside cd back only as far as
  // cdStart.
  const uint32_t cdStart = 2 + size(kPara) + size(kTab);
  const uint32_t secondPara = 2 + size(kPara);
  const Bytes field = join({chars(" "), kPageField, chars("x")});
  // A range collapses as it moves: from 2-4, LEFT counts from the start and gives 1, RIGHT counts
  // from the end and gives 5. WORDRIGHT stops at the end of a word, so from 3 in "one two" it
  // crosses the space and reaches 7, while WORDLEFT stops at a word's start, 4 and then 0. In the
  // field row it crosses the space and stops behind the field, before x, so the field counts as a
  // word of its own. EOP from 2, already an end, goes on to the end of the next paragraph.
  expectMoves({
      {"TextCursor LEFT", words, 0, 0, 0, 0},
      {"TextCursor RIGHT", words, 7, 7, 7, 7},
      {"TextCursor LEFT", words, 2, 4, 1, 1},
      {"TextCursor RIGHT", words, 2, 4, 5, 5},
      {"TextCursor BOL LEFT", words, 3, 3, 2, 2},
      // The bold command between a and b is never split.
      {"TextCursor LEFT", bolded, size(bolded), size(bolded), 1 + size(kBold), 1 + size(kBold)},
      {"TextCursor RIGHT", bolded, 1, 1, size(bolded), size(bolded)},
      {"TextCursor WORDRIGHT", words, 1, 1, 3, 3},
      {"TextCursor WORDRIGHT", words, 3, 3, 7, 7},
      {"TextCursor WORDLEFT", words, 7, 7, 4, 4},
      {"TextCursor WORDLEFT", words, 4, 4, 0, 0},
      {"TextCursor WORDRIGHT", field, 0, 0, 1 + size(kPageField), 1 + size(kPageField)},
      {"TextCursor BOA", words, 3, 5, 0, 0},
      {"TextCursor EOA", words, 3, 3, 7, 7},
      // A caret at a paragraph's first position stays; tabs are passed.
      {"TextCursor BOP", paragraphs, cdStart + 1, cdStart + 1, cdStart, cdStart},
      {"TextCursor BOP", paragraphs, secondPara, secondPara, secondPara, secondPara},
      {"TextCursor EOP", paragraphs, 0, 0, 2, 2},
      {"TextCursor EOP", paragraphs, 2, 2, cdStart + 2, cdStart + 2},
      // No keyword of the table: nothing moves.
      {"TextCursor SIDEWAYS", words, 2, 4, 2, 4},
  });
}

TEST_F(TextCursor, WithoutWhatItNeedsTheCursorStays) {
  Article *made = article(chars("ab"));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(run("TextCursor RIGHT"), 0);
  EXPECT_EQ(error(), static_cast<uint32_t>(ERR_NOSELECTION));
  TextSelect *caret = select(made, 1, 1);
  // The text holds no table, so there is no cell to go to; the command fails and the caret keeps
  // its offset.
  EXPECT_EQ(run("TextCursor CELL 2"), 0);
  EXPECT_EQ(caret->start, 1u);
}

TEST_F(TextCursor, SelectTextExpandsToWordsParagraphsAndTheWholeText) {
  const Bytes words = chars("ab cd");
  const Bytes paragraphs = join({chars("ab"), kPara, chars("cd"), kPara, chars("ef")});
  // The offset of c, just behind the first break. A caret at cd + 1 therefore grows to cd through
  // cd + 2, which leaves out the breaks on both sides.
  const uint32_t cd = 2 + size(kPara);
  expectMoves({
      {"SelectText WORD", words, 3, 3, 3, 5},
      {"SelectText WORD", words, 0, 0, 0, 2},
      {"SelectText WORD", words, 1, 1, 0, 2},
      {"SelectText PARAGRAPH", paragraphs, cd + 1, cd + 1, cd, cd + 2},
      // A range over two paragraphs becomes its start's; the break stays out.
      {"SelectText PARAGRAPH", paragraphs, 1, cd + 1, 0, 2},
      {"SelectText ALL", paragraphs, 1, 1, 0, size(paragraphs)},
  });
}

TEST_F(TextCursor, SelectTextAllExpandsTheLastSelectionOnly) {
  Article *made = article(chars("abcd"));
  ASSERT_NE(made, nullptr);
  TextSelect *first = select(made, 1, 1);
  // Added second, so this is the one that ALL widens to 0-4, while the first stays a caret at 1.
  TextSelect *last = select(made, 2, 2);
  ASSERT_EQ(run("SelectText ALL"), 1);
  EXPECT_EQ(first->end, 1u);
  EXPECT_EQ(last->start, 0u);
  EXPECT_EQ(last->end, 4u);
}

TEST_F(TextCursor, SelectTextNamesItsTarget) {
  Article *made = article(chars("abcd"));
  ASSERT_NE(made, nullptr);
  select(made, 1, 3);
  // AT with a single coordinate and, below, no target at all are both refused as bad parameters.
  EXPECT_EQ(run("SelectText AT 1i"), 0);
  EXPECT_EQ(error(), static_cast<uint32_t>(ERR_INVALIDPARAMETER));
  EXPECT_EQ(run("SelectText"), 0);
  EXPECT_EQ(error(), static_cast<uint32_t>(ERR_INVALIDPARAMETER));
  // Emptying the list here matters for the next step: whatever only() returns after INARTICLE was
  // made by that command and is not the old range 1-3.
  EXPECT_EQ(run("SelectText NONE"), 1);
  EXPECT_TRUE(TV_IsListEmpty(document->textselections));
  ASSERT_EQ(run("SelectText INARTICLE " + std::to_string(made->number)), 1);
  ASSERT_NE(only(), nullptr);
  EXPECT_EQ(only()->owner, made);
  EXPECT_EQ(only()->start, 0u);
  EXPECT_EQ(run("SelectText INARTICLE 99999"), 0);
  EXPECT_EQ(error(), static_cast<uint32_t>(ERR_NOARTICLE));
}

TEST_F(TextCursor, GetCursorReportsTheSelectionAskedFor) {
  Article *made = article(chars("abcd"));
  ASSERT_NE(made, nullptr);
  select(made, 1, 3);
  ASSERT_EQ(run("GetCursorCount"), 1);
  EXPECT_EQ(resultInt(), 1);
  // The keywords name the variables to fill, here s with the start offset and e with the end.
  ASSERT_EQ(run("GetCursor CHARACTERSTART s CHARACTEREND e"), 1);
  ASSERT_NE(variable("s"), nullptr);
  ASSERT_NE(variable("e"), nullptr);
  EXPECT_EQ(variable("s")->integer, 1);
  EXPECT_EQ(variable("e")->integer, 3);
  // Indexes count from 0, so with a single selection 1 is already past the last.
  EXPECT_EQ(run("GetCursor INDEX 1 CHARACTERSTART s"), 0);
  EXPECT_EQ(error(), static_cast<uint32_t>(ERR_NOSELECTION));
}

TEST_F(TextCursor, ExtendMovesOneEndAndTheAnchorStays) {
  Article *made = article(chars("abcd"));
  ASSERT_NE(made, nullptr);
  TextSelect *selection = select(made, 1, 1);
  struct Step {
    const char *line;
    uint32_t start, end;
    bool reversed;
  };
  // The steps share one selection, so each row starts where the one before it ended and their
  // order cannot change. The anchor is offset 1 throughout. Start never exceeds end; the flag
  // tells which of them moves. At 0-1 reversed the anchor is the end, so RIGHT lifts the start to
  // 1 and the flag stays set although the range is empty. EOA then carries the moving end past the
  // anchor to 4 and the flag clears.
  const Step steps[] = {
      {"TextCursor EXTEND RIGHT", 1, 2, false},
      {"TextCursor RIGHT EXTEND", 1, 3, false},
      {"TextCursor EXTEND LEFT", 1, 2, false},
      {"TextCursor EXTEND LEFT", 1, 1, false},
      // Past the anchor the ends swap and the start moves from now on.
      {"TextCursor EXTEND LEFT", 0, 1, true},
      // Back to the anchor the start still moves; crossing it again turns
      // the selection round once more.
      {"TextCursor EXTEND RIGHT", 1, 1, true},
      {"TextCursor EXTEND EOA", 1, 4, false},
  };
  for (const Step &step : steps) {
    SCOPED_TRACE(step.line);
    ASSERT_EQ(run(step.line), 1);
    EXPECT_EQ(selection->start, step.start);
    EXPECT_EQ(selection->end, step.end);
    EXPECT_EQ((selection->flags & TEXTSELECT_BACKWARDS) != 0, step.reversed);
  }
}

// The word after INOBJECT or INARTICLE is an id even when it spells another
// keyword: naming nothing, it fails and leaves the selection as it was.
TEST_F(TextCursor, SelectTextInAnIdThatNamesNothingFails) {
  Article *made = article(chars("abcd"));
  ASSERT_NE(made, nullptr);
  TextSelect *kept = select(made, 1, 3);
  const std::pair<const char *, uint32_t> targets[] = {{"INOBJECT", ERR_NOOBJECT}, {"INARTICLE", ERR_NOARTICLE}};
  for (const auto &[target, code] : targets) {
    // Taken as keywords, some of these would succeed and show it: NONE would empty the list and
    // ALL would widen the range to 0-4. The last two are plain ids that match nothing.
    for (const char *id : {"NONE", "None", "ALL", "PARAGRAPH", "WORD", "FRAME", "LINE", "nothing", "99999"}) {
      const std::string line = std::string("SelectText ") + target + " " + id;
      EXPECT_EQ(run(line), 0) << line;
      EXPECT_EQ(error(), code) << line;
      // Compares the pointer before the offsets are read through it: if the selection had been
      // replaced, the test stops here and does not touch the old one.
      ASSERT_EQ(only(), kept) << line;
      EXPECT_EQ(TV_CountNodes(document->textselections), 1) << line;
      EXPECT_EQ(kept->start, 1u) << line;
      EXPECT_EQ(kept->end, 3u) << line;
    }
  }
}

}  // namespace
