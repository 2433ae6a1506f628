// Clipboard, deletion and drop commands: DeleteText and EditText with
// their undo, attribute commands kept when text goes, and the clipboard
// and drop commands failing cleanly where they cannot work.
#include <gtest/gtest.h>

#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "tests/textcmd_fixture.h"
#include "text/text.h"

using namespace talvenor::vlm;

namespace {

// Each test here builds an article, selects in it, runs one command line and compares the bytes,
// the selection offsets and often the undo count.
class TextDeletion : public TextCommandTest {};

const TextCommandTest::Bytes kBoldOn = TextCommandTest::command(TEXT_BOLD, TEXTFLAG_STYLE, {1});

TEST_F(TextDeletion, EditTextWidensACaretOverOnePositionAndKeepsAttributes) {
  // "a", bold on, "b", bold off, caret, "c".
  const Bytes bold = kBoldOn;
  const Bytes text = [&] {
    Bytes bytes = chars("a");
    bytes.insert(bytes.end(), bold.begin(), bold.end());
    bytes.push_back('b');
    bytes.insert(bytes.end(), bold.begin(), bold.end());
    bytes.push_back('c');
    return bytes;
  }();
  // Offsets count the bytes of commands too, so c stands at 2 + 2 * bold.size().
  const uint32_t beforeC = static_cast<uint32_t>(text.size() - 1);
  Bytes bVanished = chars("a");
  bVanished.insert(bVanished.end(), bold.begin(), bold.end());
  bVanished.insert(bVanished.end(), bold.begin(), bold.end());
  bVanished.push_back('c');
  struct Case {
    const char *line;
    uint32_t caret;
    Bytes after;
    uint32_t caretAfter;
  };
  // BACKSPACE from before c passes the second command and takes b, so the caret drops by one byte
  // and stays behind both commands. DELETE from 1, right after a, passes the first command to
  // reach b and leaves the caret between the two. With both keywords given, the result is that of
  // BACKSPACE. The last two rows have nothing on the side they delete towards.
  const Case cases[] = {
      // The character goes, both commands stay, so "c" stays plain.
      {"EditText BACKSPACE", beforeC, bVanished, 1 + 2 * static_cast<uint32_t>(bold.size())},
      {"EditText DELETE BACKSPACE", beforeC, bVanished, 1 + 2 * static_cast<uint32_t>(bold.size())},
      {"EditText DELETE", 1, bVanished, 1 + static_cast<uint32_t>(bold.size())},
      {"EditText BACKSPACE", 0, text, 0},
      {"EditText DELETE", static_cast<uint32_t>(text.size()), text, static_cast<uint32_t>(text.size())},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(std::string(test.line) + " at " + std::to_string(test.caret));
    Article *made = article(text);
    ASSERT_NE(made, nullptr);
    TextSelect *caret = select(made, test.caret, test.caret);
    // Read before the command so that the check below counts this case's step alone.
    const uint16_t steps = document->undocount;
    ASSERT_EQ(run(test.line), 1);
    EXPECT_EQ(textOf(made), test.after);
    EXPECT_EQ(caret->start, test.caretAfter);
    EXPECT_EQ(caret->end, test.caretAfter);
    // Nothing to delete still makes a step.
    EXPECT_EQ(document->undocount, steps + 1);
    ASSERT_EQ(run("Undo"), 1);
    EXPECT_EQ(textOf(made), text);
    // The next case selects in a new article; a caret left over here would be a second target for
    // its command.
    VLM_ClearTextSelection(document);
  }
}

TEST_F(TextDeletion, DeleteTextTakesEveryRangeInOneStep) {
  Article *made = article(chars("abcdef"));
  ASSERT_NE(made, nullptr);
  select(made, 1, 2);
  // An empty range between two filled ones: it deletes nothing itself, but b goes before it, so it
  // moves from 3 to 2.
  TextSelect *caret = select(made, 3, 3);
  select(made, 4, 6);
  ASSERT_EQ(run("DeleteText"), 1);
  EXPECT_EQ(textOf(made), chars("acd"));
  EXPECT_EQ(caret->start, 2u);
  // One Undo has to bring back both b and ef, which proves that the ranges shared a step.
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(textOf(made), chars("abcdef"));
}

TEST_F(TextDeletion, WithoutASelectionNothingIsDeleted) {
  Article *made = article(chars("abc"));
  ASSERT_NE(made, nullptr);
  for (const char *line : {"DeleteText", "EditText BACKSPACE"}) {
    SCOPED_TRACE(line);
    EXPECT_EQ(run(line), 0);
    EXPECT_EQ(error(), static_cast<uint32_t>(ERR_NOSELECTION));
  }
  // With a selection but no keyword the command succeeds and leaves the text alone.
  select(made, 1, 1);
  EXPECT_EQ(run("EditText"), 1);
  EXPECT_EQ(textOf(made), chars("abc"));
}

// Without a clipboard module the clipboard commands fail and change
// nothing, and a cut deletes nothing (the commands through the run tree's
// module: files/tests/placing_test.cpp).
TEST_F(TextDeletion, ClipboardCommandsFailCleanlyWithoutAClipboardModule) {
  // The running program has to end first: the resources variable is set before start() so that the
  // new program comes up with it, and the document is then made anew.
  VLM_TestEndProgram();
  const ScopedEnv resources("TALVENOR_RESOURCES", this->resources("Special"));
  ASSERT_NE(start(), nullptr) << said();
  makeDocument();
  // A missing list and an empty one both count as no clipboard. Stopping here keeps a wrong setup
  // from showing up as a puzzling failure further down.
  ASSERT_TRUE(!gd->clipboardmodules || TV_IsListEmpty(gd->clipboardmodules)) << "the test needs no clipboard";
  Article *made = article(chars("abc"));
  ASSERT_NE(made, nullptr);
  // A filled range gives CutText something it could delete; with a caret the unchanged text would
  // prove little.
  TextSelect *range = select(made, 1, 2);
  const uint16_t steps = document->undocount;
  for (const char *line : {"CopyText", "CutText STATUS", "PasteText NOFORMATTING"}) {
    SCOPED_TRACE(line);
    EXPECT_EQ(run(line), 0);
    EXPECT_EQ(textOf(made), chars("abc"));
    EXPECT_EQ(range->start, 1u);
    EXPECT_EQ(range->end, 2u);
  }
  // A failed command adds no undo step, unlike EditText with nothing to delete, which succeeds and
  // adds one.
  EXPECT_EQ(document->undocount, steps);
}

TEST_F(TextDeletion, DropTextNeedsAPointAndASelectedRange) {
  Article *made = article(chars("abc"));
  ASSERT_NE(made, nullptr);
  // One coordinate is not a point. Nothing is selected yet either, but the error reported is the
  // one for the parameter.
  EXPECT_EQ(run("DropText AT 1i"), 0);
  EXPECT_EQ(error(), static_cast<uint32_t>(ERR_INVALIDPARAMETER));
  // Now the point is complete and only the range is empty, which gives the same error code.
  select(made, 1, 1);
  EXPECT_EQ(run("DropText AT 1i 1i"), 0);
  EXPECT_EQ(error(), static_cast<uint32_t>(ERR_INVALIDPARAMETER));
  EXPECT_EQ(textOf(made), chars("abc"));
}

}  // namespace
