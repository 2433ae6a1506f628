// The insert commands: characters, spaces, dashes, soft and non-breaking
// items, breaks, controls and fields typed at the text selections as one
// undo step each, and RemoveSoft.
#include <gtest/gtest.h>

#include <ctime>

#include "TalvenorOS_testing.h"
#include "common/common.h"
#include "compose/compose.h"
#include "tests/textcmd_fixture.h"
#include "text/text.h"

using namespace talvenor::vlm;

namespace {

class TextInserts : public TextCommandTest {
 protected:
  // TearDown also runs after a failed ASSERT, so a clock frozen by one test does not carry over
  // into the next.
  void TearDown() override {
    OS_TestSetClock(nullptr);
    TextCommandTest::TearDown();
  }

  // "ab" with a caret between its letters.
  Article *caretInAb() {
    Article *made = article(chars("ab"));
    if (made) select(made, 1, 1);
    return made;
  }

  // A block is its byte count followed by the bytes: "xy" becomes the number 2, x, y. An empty
  // block is therefore just the number 0, which the table below calls noBlock.
  static Bytes block(const Bytes &items) {
    Bytes bytes = vnum(static_cast<uint32_t>(items.size()));
    bytes.insert(bytes.end(), items.begin(), items.end());
    return bytes;
  }
  static Bytes between(const Bytes &inserted) { return join({chars("a"), inserted, chars("b")}); }
};

TEST_F(TextInserts, EachCommandPutsItsItemsAtTheCaret) {
  const Bytes noBlock = vnum(0);
  struct Case {
    const char *line;
    Bytes inserted;
  };
  // Each line is paired with the exact bytes expected. The custom date 2024 2 29 is packed as 07
  // E8 for the year, 02 and 1D. One FORMAT word serves every number on its line, even those named
  // before it, and an unknown format is written as 0. The code points passed over are zero, the
  // surrogate 55296 (0xD800) and 1114112 (0x110000), one past the last valid one. A closing FIGURE
  // with no word after it adds nothing.
  const Case cases[] = {
      {"InsertDate CUSTOM 2024 2 29", command(TEXT_DATE, 9, join({vnum(0), block({0x07, 0xE8, 0x02, 0x1D})}))},
      {"InsertDate MODIFIED", command(TEXT_DATE, 9, join({vnum(2), noBlock}))},
      // The language is written only with a format.
      {"InsertDate MODIFIED LANGUAGE Deutsch", command(TEXT_DATE, 9, join({vnum(2), noBlock}))},
      {"InsertDate SAVED FORMAT x LANGUAGE DEFAULT",
       command(TEXT_DATE, 9, join({vnum(3), noBlock, block(chars("x")), noBlock}))},
      // A time takes its source from the same keywords, the first in their
      // table's order winning.
      {"InsertTime PAGEREVISION LOADED", command(TEXT_TIME, 9, join({vnum(4), noBlock}))},
      {"InsertTime ARTICLEREVISION FORMAT hh LANGUAGE x",
       command(TEXT_TIME, 9, join({vnum(9), noBlock, block(chars("hh")), block(chars("x"))}))},
      {"InsertDash EM", command(TEXT_BREAKING, 5, join({vnum(0), block(vnum(0x2014))}))},
      {"InsertDash NBEN", command(TEXT_NONBREAKING, 5, block(vnum(0x2013)))},
      {"InsertDash SOFTHYPHEN", command(TEXT_SOFTBREAK, 1, join({vnum(0), block(chars("-"))}))},
      {"InsertSoft HYPHEN", command(TEXT_SOFTBREAK, 1, join({vnum(0), block(chars("-"))}))},
      {"InsertSoft NEWLINE TEXT xy", join({command(TEXT_SOFTBREAK, 1, join({vnum(0), noBlock})),
                                           command(TEXT_SOFTBREAK, 1, join({vnum(0), block(chars("xy"))}))})},
      {"InsertNonBreaking HYPHEN", command(TEXT_NONBREAKING, 5, block(chars("-")))},
      {"InsertSpace NBEM", command(TEXT_NONBREAKING, 5, block(vnum(0x2003)))},
      {"InsertSpace EM", vnum(0x2003)},
      {"InsertChar TM UNICODE 65 C", join({vnum(0x2122), chars("A"), vnum(0xA9)})},
      // A code point a text cannot hold is passed over.
      {"InsertChar UNICODE 0 UNICODE 55296 UNICODE 1114112 UNICODE 66", chars("B")},
      {"InsertControl TAB TAB NEWPARAGRAPH",
       join({command(TEXT_TAB, 5), command(TEXT_TAB, 5), command(TEXT_NEWPARA, 5)})},
      {"InsertBreak COLUMN PAGE", join({command(TEXT_EOC, 5), command(TEXT_EOP, 5)})},
      {"InsertNumber PAGE MARK 5 FORMAT ROMANLOWER",
       join({command(TEXT_NUMBER, 9, join({vnum(1), noBlock, vnum(3), noBlock})),
             command(TEXT_NUMBER, 9, join({vnum(23), block(vnum(5)), vnum(3), noBlock}))})},
      {"InsertNumber FORMAT XYZ PAGE", command(TEXT_NUMBER, 9, join({vnum(1), noBlock, vnum(0), noBlock}))},
      {"InsertNumber CHAPTER LEVEL FULL DIVIDER .",
       command(TEXT_NUMBER, 9, join({vnum(9), noBlock, vnum(0), noBlock, vnum(2), block(chars("."))}))},
      {"InsertName DOCUMENTNAME MARK 7 VARIABLE v FIGURE",
       join({command(TEXT_NAME, 9, vnum(1)), command(TEXT_NAME, 9, join({vnum(6), block(vnum(7))})),
             command(TEXT_NAME, 9, join({vnum(8), block(chars("v"))}))})},
      {"InsertRevision PAGEREVISION FORMAT f", command(TEXT_REVISION, 9, join({vnum(3), block(chars("f")), noBlock}))},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.line);
    Article *text = caretInAb();
    ASSERT_NE(text, nullptr);
    ASSERT_EQ(run(test.line), 1);
    EXPECT_EQ(textOf(text), between(test.inserted));
    // The first node is this case's caret only because the previous round cleared its text
    // selections.
    auto *caret = static_cast<TextSelect *>(TV_FirstNode(document->textselections));
    // The caret ends up behind what was inserted and stays empty: after the single byte B it moves
    // from 1 to 2.
    EXPECT_EQ(caret->start, 1 + test.inserted.size());
    EXPECT_EQ(caret->end, caret->start);
    // Without this the next line would also insert at this article's caret, and the first node
    // would be the old one.
    VLM_ClearTextSelection(document);
  }
}

TEST_F(TextInserts, ABackslashAndDigitsNameACodePoint) {
  Article *text = caretInAb();
  ASSERT_NE(text, nullptr);
  // The C++ escape leaves one backslash before the digits. They are read as decimal, so 169 gives
  // 0xA9.
  char name[] = "Insert", word[] = "\\169";
  char *words[] = {name, word};
  ASSERT_EQ(insert(2, words), 1);
  EXPECT_EQ(textOf(text), between(vnum(0xA9)));
}

TEST_F(TextInserts, DateAndTimeWithoutTheirCustomWordsAreNow) {
  const timespec now{1735732800, 0};  // 2025-01-01 12:00 UTC
  // The clock is frozen before today and time are read, so the commands that run later see the
  // same moment and the bytes can be compared exactly.
  OS_TestSetClock(&now);
  const uint32_t today = TV_GetDate(), time = TV_GetTime();
  // The packed value is written highest byte first, so 0x07E8021D would give 07 E8 02 1D, the
  // layout of the custom date in the table above.
  const auto packed = [](uint32_t value) {
    return Bytes{static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8),
                 static_cast<uint8_t>(value)};
  };
  Article *text = caretInAb();
  ASSERT_NE(text, nullptr);
  // Three numbers do not make a custom time: it takes four.
  ASSERT_EQ(run("InsertTime CUSTOM 13 5 0"), 1);
  ASSERT_EQ(run("InsertDate"), 1);
  ASSERT_EQ(run("InsertTime CUSTOM 13 5 0 9"), 1);
  // The items stand in the order of the commands, since the caret moves behind each insertion. The
  // line with three numbers gives the current time, not a custom one.
  EXPECT_EQ(textOf(text), between(join({command(TEXT_TIME, 9, join({vnum(0), block(packed(time))})),
                                        command(TEXT_DATE, 9, join({vnum(0), block(packed(today))})),
                                        command(TEXT_TIME, 9, join({vnum(0), block({13, 5, 0, 9})}))})));
  // If the frozen time happened to be 13 5 0 0, the three-number line would look right even when
  // taken as a custom time with its last number filled with 0.
  EXPECT_NE(packed(time), (Bytes{13, 5, 0, 0}));
}

TEST_F(TextInserts, ARangeIsReplacedEvenByNothingAndUndoBringsItBack) {
  Article *text = article(chars("abcd"));
  ASSERT_NE(text, nullptr);
  TextSelect *range = select(text, 1, 3);
  // FOO names no control, yet the command succeeds with nothing to insert. The range still goes:
  // "abcd" loses b and c, and the selection closes to a caret at 1.
  ASSERT_EQ(run("InsertControl FOO"), 1);
  EXPECT_EQ(textOf(text), chars("ad"));
  EXPECT_EQ(range->start, 1u);
  EXPECT_EQ(range->end, 1u);
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(textOf(text), chars("abcd"));
}

TEST_F(TextInserts, EveryCaretGetsTheItemsInOneStep) {
  Article *text = article(chars("abc"));
  ASSERT_NE(text, nullptr);
  select(text, 1, 1);
  select(text, 2, 2);
  // The count is taken before the command so that two insertions can be shown to add a single undo
  // step, which one Undo then takes back at both carets.
  const uint16_t steps = document->undocount;
  ASSERT_EQ(run("InsertChar C"), 1);
  // The second caret was set at 2, before c. Its sign still lands there although the first
  // insertion pushed the text along, so the later position is shifted by the bytes inserted before
  // it.
  EXPECT_EQ(textOf(text), join({chars("a"), vnum(0xA9), chars("b"), vnum(0xA9), chars("c")}));
  EXPECT_EQ(document->undocount, steps + 1);
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(textOf(text), chars("abc"));
}

TEST_F(TextInserts, BadWordsChangeNothing) {
  Article *text = caretInAb();
  ASSERT_NE(text, nullptr);
  const uint16_t steps = document->undocount;
  // A good word before a bad one is not inserted either: HYPHEN is valid but FOO fails the whole
  // line. TEXT needs a word after it, NEWLINE belongs to the soft items and not the non-breaking
  // ones, and Insert alone has nothing to insert.
  for (const char *line : {"InsertSoft HYPHEN FOO", "InsertSoft TEXT", "InsertNonBreaking NEWLINE",
                           "InsertNumber PAGE FIGURENUM", "Insert"}) {
    SCOPED_TRACE(line);
    EXPECT_EQ(run(line), 0);
    EXPECT_EQ(error(), static_cast<uint32_t>(ERR_INVALIDPARAMETER));
  }
  // Checked once after all the lines, so a change made by one of them would still show here, in
  // the text or in the undo count.
  EXPECT_EQ(textOf(text), chars("ab"));
  EXPECT_EQ(document->undocount, steps);
}

TEST_F(TextInserts, RemoveSoftTakesOnlySoftBreaksAndHyphenationPoints) {
  // The payloads are spelled out as bytes: 0, 0 is the number 0 with an empty block, and 0, 1, '-'
  // is the number 0 with a block of one byte.
  const Bytes soft = command(TEXT_SOFTBREAK, 1, {0, 0});
  const Bytes hyphen = command(TEXT_HYPHEN, 1);
  const Bytes breaking = command(TEXT_BREAKING, 5, {0, 1, '-'});
  const Bytes nonbreaking = command(TEXT_NONBREAKING, 5, {1, '-'});
  const Bytes before = join({chars("a"), soft, hyphen, breaking, chars("b"), nonbreaking, soft, chars("c"), soft});
  Article *text = article(before);
  ASSERT_NE(text, nullptr);
  // The last soft break lies outside the range.
  TextSelect *range = select(text, 0, static_cast<uint32_t>(before.size() - soft.size()));
  ASSERT_EQ(run("RemoveSoft"), 1);
  EXPECT_EQ(textOf(text), join({chars("a"), breaking, chars("b"), nonbreaking, chars("c"), soft}));
  // The range shrinks with the text: its end moves back by the two soft breaks and the hyphenation
  // point taken out, and so still stops just before the last soft break.
  EXPECT_EQ(range->end, textOf(text).size() - soft.size());
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(textOf(text), before);
  // With no text selection left the command fails and reports it, instead of working on the whole
  // text.
  VLM_ClearTextSelection(document);
  EXPECT_EQ(run("RemoveSoft"), 0);
  EXPECT_EQ(error(), static_cast<uint32_t>(ERR_NOSELECTION));
}

}  // namespace
