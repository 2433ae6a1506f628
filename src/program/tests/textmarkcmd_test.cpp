// Markers, pair kerns, inline objects and case: each command one undo
// step over every text selection, the items around what changes intact.
#include <gtest/gtest.h>

#include "textcmd_fixture.h"

using namespace talvenor::vlm;

namespace {

// Runs kern and case commands as script lines on articles built from raw bytes and compares the
// whole item stream with the expected bytes. A case builds its article, selects in it, runs the
// line, checks text and selection, then expects one Undo to bring the first bytes back. Selections
// are cleared between cases because the document is shared by the cases of a test.
class TextMarkers : public TextCommandTest {
 protected:
  static Bytes kern(int32_t amount) {
    uint8_t encoded[VNUM_MAXBYTES];
    return command(TEXT_KERN, TEXTFLAG_MARKER, Bytes(encoded, encoded + TV_MakeSVNUM(encoded, amount)));
  }
};

// A five-byte style command set between the characters, so that a test notices when a command next
// to the change is lost or altered.
const TextCommandTest::Bytes kBold = TextCommandTest::command(TEXT_BOLD, TEXTFLAG_STYLE, {1});

TEST_F(TextMarkers, SetPairKernReplacesTheKernOfTheGapAtTheCaret) {
  // a, bold, kern 100, caret, b: the kern belongs to the gap after a.
  const Bytes before = join({chars("a"), kBold, kern(100), chars("b")});
  // The b is a single byte at the end, so size minus one puts the caret after the kern and right
  // before the b.
  const auto caretAt = static_cast<uint32_t>(before.size() - 1);
  struct Case {
    const char *line;
    Bytes after;
  };
  // Amounts are stored in hundredths: -2.5 becomes -250. An amount of 0 still leaves a kern
  // command in the text; only REMOVE takes it out.
  const Case cases[] = {
      {"SetPairKern AMOUNT -2.5", join({chars("a"), kBold, kern(-250), chars("b")})},
      {"SetPairKern AMOUNT 0", join({chars("a"), kBold, kern(0), chars("b")})},
      {"SetPairKern REMOVE", join({chars("a"), kBold, chars("b")})},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.line);
    Article *made = article(before);
    ASSERT_NE(made, nullptr);
    TextSelect *caret = select(made, caretAt, caretAt);
    ASSERT_EQ(run(test.line), 1);
    EXPECT_EQ(textOf(made), test.after);
    // The caret has to stay right before the b even when the bytes in front of it grow or shrink.
    EXPECT_EQ(caret->start, test.after.size() - 1);
    ASSERT_EQ(run("Undo"), 1);
    EXPECT_EQ(textOf(made), before);
    VLM_ClearTextSelection(document);
  }
}

TEST_F(TextMarkers, KernCommandsNeedTheirWordsAndASelection) {
  const Bytes before = join({chars("a"), kern(100), chars("b")});
  Article *made = article(before);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(run("SetPairKern REMOVE"), 0);
  EXPECT_EQ(error(), static_cast<uint32_t>(ERR_NOSELECTION));
  EXPECT_EQ(run("RemovePairKern"), 0);
  EXPECT_EQ(error(), static_cast<uint32_t>(ERR_NOSELECTION));
  select(made, 0, static_cast<uint32_t>(before.size()));
  // A selection exists by now, so the refusal can only come from the words: none at all, a keyword
  // without its value, a value without its keyword.
  for (const char *line : {"SetPairKern", "SetPairKern AMOUNT", "SetPairKern 5"}) {
    SCOPED_TRACE(line);
    EXPECT_EQ(run(line), 0);
    EXPECT_EQ(error(), static_cast<uint32_t>(ERR_INVALIDPARAMETER));
  }
  // A range is passed over by SetPairKern, emptied of kerns by RemovePairKern.
  ASSERT_EQ(run("SetPairKern AMOUNT 3"), 1);
  // The command succeeds on a range and still leaves the kern of 100 as it was.
  EXPECT_EQ(textOf(made), before);
  ASSERT_EQ(run("RemovePairKern"), 1);
  EXPECT_EQ(textOf(made), chars("ab"));
}

TEST_F(TextMarkers, CaseCommandsChangeLettersInPlace) {
  struct Case {
    const char *line;
    Bytes before, after;
  };
  // The last case turns U+00FF into U+0178, a capital outside Latin-1, with a style command right
  // behind it.
  const Case cases[] = {
      {"MakeCapitalized", chars("hELLO wORLD"), chars("Hello World")},
      {"MakeCapitalized", chars("o'neil-smith"), chars("O'Neil-Smith")},
      {"MakeUppercase", chars("abc"), chars("ABC")},
      {"MakeLowerCase", join({chars("A"), kBold, chars("B")}), join({chars("a"), kBold, chars("b")})},
      {"MakeUppercase", join({vnum(0xFF), kBold, chars("x")}), join({vnum(0x178), kBold, chars("X")})},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.line);
    Article *made = article(test.before);
    ASSERT_NE(made, nullptr);
    TextSelect *range = select(made, 0, static_cast<uint32_t>(test.before.size()));
    ASSERT_EQ(run(test.line), 1);
    EXPECT_EQ(textOf(made), test.after);
    EXPECT_EQ(range->start, 0u);
    EXPECT_EQ(range->end, test.after.size());
    ASSERT_EQ(run("Undo"), 1);
    EXPECT_EQ(textOf(made), test.before);
    VLM_ClearTextSelection(document);
  }
  EXPECT_EQ(run("MakeUppercase"), 0);
  EXPECT_EQ(error(), static_cast<uint32_t>(ERR_NOSELECTION));
}

}  // namespace
