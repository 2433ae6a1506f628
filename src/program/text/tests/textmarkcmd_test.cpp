// Markers, pair kerns, inline objects and case: each command one undo
// step over every text selection, the items around what changes intact.
#include <gtest/gtest.h>

#include "common/common.h"
#include "compose/compose.h"
#include "objects/objects.h"
#include "styles/styles.h"
#include "tests/textcmd_fixture.h"
#include "text/text.h"

using namespace talvenor::vlm;

namespace {

// Fixture for commands that put items between letters. A test lays out an article as a byte
// stream, runs a command line and compares the whole stream, so a byte lost or added far from the
// caret shows as well.
class TextMarkers : public TextCommandTest {
 protected:
  // TV_MakeSVNUM returns how many bytes it wrote, and only those are taken from the buffer. The
  // item's length can therefore depend on the amount, which is why the tests work out offsets from
  // size() instead of fixed numbers.
  static Bytes kern(int32_t amount) {
    uint8_t encoded[VNUM_MAXBYTES];
    return command(TEXT_KERN, TEXTFLAG_MARKER, Bytes(encoded, encoded + TV_MakeSVNUM(encoded, amount)));
  }
};

// Stands beside letters and kerns as an item that the commands under test have to leave alone.
const TextCommandTest::Bytes kBold = TextCommandTest::command(TEXT_BOLD, TEXTFLAG_STYLE, {1});

TEST_F(TextMarkers, SetPairKernReplacesTheKernOfTheGapAtTheCaret) {
  // a, bold, kern 100, caret, b: the kern belongs to the gap after a.
  const Bytes before = join({chars("a"), kBold, kern(100), chars("b")});
  // The letter b takes one byte, so size() - 1 is the offset right before it, past both the bold
  // and the kern.
  const auto caretAt = static_cast<uint32_t>(before.size() - 1);
  struct Case {
    const char *line;
    Bytes after;
  };
  // Amounts are stored in hundredths: -2.5 becomes kern(-250). An amount of 0 still leaves a kern
  // item of value 0 in the gap; only REMOVE takes the item out.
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
    // The new kern may be longer or shorter than the old one, or gone. Measured from the end of
    // the new text, the caret must still stand right before b.
    EXPECT_EQ(caret->start, test.after.size() - 1);
    ASSERT_EQ(run("Undo"), 1);
    EXPECT_EQ(textOf(made), before);
    // The next round makes another article in the same document. A caret left in this one would
    // still be selected and the next command would act on it too.
    VLM_ClearTextSelection(document);
  }
}

TEST_F(TextMarkers, KernCommandsNeedTheirWordsAndASelection) {
  const Bytes before = join({chars("a"), kern(100), chars("b")});
  Article *made = article(before);
  ASSERT_NE(made, nullptr);
  // Both lines have the words they need, so the missing selection is the one thing left to fail
  // on.
  EXPECT_EQ(run("SetPairKern REMOVE"), 0);
  EXPECT_EQ(error(), static_cast<uint32_t>(ERR_NOSELECTION));
  EXPECT_EQ(run("RemovePairKern"), 0);
  EXPECT_EQ(error(), static_cast<uint32_t>(ERR_NOSELECTION));
  select(made, 0, static_cast<uint32_t>(before.size()));
  // With a range now selected, the failure has to come from the words: no choice at all, AMOUNT
  // without its number, and a number without AMOUNT before it.
  for (const char *line : {"SetPairKern", "SetPairKern AMOUNT", "SetPairKern 5"}) {
    SCOPED_TRACE(line);
    EXPECT_EQ(run(line), 0);
    EXPECT_EQ(error(), static_cast<uint32_t>(ERR_INVALIDPARAMETER));
  }
  // A range is passed over by SetPairKern, emptied of kerns by RemovePairKern.
  ASSERT_EQ(run("SetPairKern AMOUNT 3"), 1);
  // The command answers 1 although it did nothing: the text still holds kern(100), not kern(300).
  EXPECT_EQ(textOf(made), before);
  ASSERT_EQ(run("RemovePairKern"), 1);
  EXPECT_EQ(textOf(made), chars("ab"));
}

TEST_F(TextMarkers, CaseCommandsChangeLettersInPlace) {
  struct Case {
    const char *line;
    Bytes before, after;
  };
  // MakeCapitalized also lowers the letters after the first, and an apostrophe or a hyphen starts
  // a new word. The capital of character 0xFF is 0x178, which does not fit in one byte, so
  // changing case can't be done by arithmetic on single bytes. The bold between letters has to
  // come through unchanged.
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
    // Compared with the new size, not the old one, so the range must still cover the whole text if
    // a letter's encoding changes length.
    EXPECT_EQ(range->end, test.after.size());
    ASSERT_EQ(run("Undo"), 1);
    EXPECT_EQ(textOf(made), test.before);
    VLM_ClearTextSelection(document);
  }
  EXPECT_EQ(run("MakeUppercase"), 0);
  EXPECT_EQ(error(), static_cast<uint32_t>(ERR_NOSELECTION));
}

// --------------------------------------------------------------- markers

TEST_F(TextMarkers, MarkerCommandsPutTheirItemAtTheCaretAndAnswerItsNumber) {
  // The leading 5 is the length of the name and has to change along with the letters.
  const VStr64 photo = {5, {'P', 'h', 'o', 't', 'o'}};
  // The type must exist before the case that names it. That case writes "photo" in lower case and
  // still has to find "Photo".
  ASSERT_NE(VLM_CreateFigureType(document, reinterpret_cast<const VStr *>(&photo), nullptr), nullptr);
  struct Case {
    const char *line;
    Bytes item;
    int32_t result;
  };
  // The order of the cases matters. A figure item holds its number, then its type's id, then a
  // counted name: {1, 1, 3} and "Cat" is figure 1 of type 1. The plain InsertFigure after it gets
  // type 1 instead of 0 because naming the type made it current. TOPICID 1 likewise needs the
  // topic that TOPIC Cats made. The numbers don't climb from case to case, since Undo takes each
  // marker out again.
  const Case cases[] = {
      {"InsertMark", command(TEXT_MARK, TEXTFLAG_MARKER, {0}), 0},
      {"InsertMark NAME Intro", command(TEXT_MARK, TEXTFLAG_MARKER, join({{0, 5}, chars("Intro")})), 0},
      {"InsertFigure", command(TEXT_FIGUREMARK, TEXTFLAG_MARKER, {1, 0}), 1},
      {"InsertFigureMark TYPE photo NAME Cat",
       command(TEXT_FIGUREMARK, TEXTFLAG_MARKER, join({{1, 1, 3}, chars("Cat")})), 1},
      {"InsertFigure", command(TEXT_FIGUREMARK, TEXTFLAG_MARKER, {1, 1}), 1},
      {"InsertIndexMark TOPIC Cats", command(TEXT_INDEXMARK, TEXTFLAG_MARKER, {1, 1}), 1},
      {"InsertIndexMark TOPICID 1", command(TEXT_INDEXMARK, TEXTFLAG_MARKER, {1, 1}), 1},
      {"InsertBookmark NAME Intro", command(TEXT_BOOKMARK, TEXTFLAG_MARKER, {1}), 1},
  };
  const Bytes before = chars("ab");
  for (const Case &test : cases) {
    SCOPED_TRACE(test.line);
    Article *made = article(before);
    ASSERT_NE(made, nullptr);
    TextSelect *caret = select(made, 1, 1);
    ASSERT_EQ(run(test.line), 1) << errorText();
    EXPECT_EQ(resultInt(), test.result);
    EXPECT_EQ(textOf(made), join({chars("a"), test.item, chars("b")}));
    // The caret was at 1, after a, and moves behind the item, so a second command would insert
    // after the first.
    EXPECT_EQ(caret->start, 1 + test.item.size());
    EXPECT_EQ(caret->end, caret->start);
    ASSERT_EQ(run("Undo"), 1);
    EXPECT_EQ(textOf(made), before);
    VLM_ClearTextSelection(document);
  }
  // These lists outlive the Undo at the end of each case; otherwise TOPICID 1 would have found no
  // topic.
  EXPECT_EQ(TV_CountNodes(document->indextopics), 1) << "one topic, found again by name";
  EXPECT_EQ(static_cast<FigureType *>(document->currentfiguretype)->id, 1u) << "a type named becomes current";
  EXPECT_EQ(TV_CountNodes(document->bookmarks), 1) << "a bookmark stays in the list after its text is undone";
}

TEST_F(TextMarkers, MarkNumbersFollowTheHighestInTheDocument) {
  // The highest mark is 7, so the next gets 8, although 0, 1 and 3 to 6 are unused. Without marks
  // the numbering starts at 0, as the InsertMark cases above show.
  Article *made = article(join({chars("a"), command(TEXT_MARK, TEXTFLAG_MARKER, {2}), chars("b"),
                                command(TEXT_MARK, TEXTFLAG_MARKER, {7}), chars("cd")}));
  ASSERT_NE(made, nullptr);
  const Bytes before = textOf(made);
  TextSelect *range = select(made, 0, 1);
  ASSERT_EQ(run("InsertMark"), 1);
  EXPECT_EQ(resultInt(), 8) << "gaps are not filled";
  ASSERT_EQ(run("InsertMark"), 1);
  EXPECT_EQ(resultInt(), 9);
  const Bytes marks = join({command(TEXT_MARK, TEXTFLAG_MARKER, {8}), command(TEXT_MARK, TEXTFLAG_MARKER, {9})});
  // The first went in at the range's start, the text kept; the second at
  // the caret the first left after the old range.
  EXPECT_EQ(textOf(made), join({command(TEXT_MARK, TEXTFLAG_MARKER, {8}), chars("a"),
                                command(TEXT_MARK, TEXTFLAG_MARKER, {9}), Bytes(before.begin() + 1, before.end())}));
  EXPECT_EQ(range->start, range->end);
  // Both marks and the letter a now lie before the caret, hence their size plus 1.
  EXPECT_EQ(range->start, marks.size() + 1);
  ASSERT_EQ(run("InsertIndexMark TOPIC Cats"), 1);
  EXPECT_EQ(resultInt(), 1) << "index marks are numbered apart, from 1";
}

TEST_F(TextMarkers, MarkerCommandsWithoutWhatTheyNeedChangeNothing) {
  Article *made = article(chars("ab"));
  ASSERT_NE(made, nullptr);
  select(made, 1, 1);
  // A caret is selected, so only the missing name or topic can make these fail.
  for (const char *line : {"InsertBookmark", "InsertIndexMark"}) {
    SCOPED_TRACE(line);
    EXPECT_EQ(run(line), 0);
    EXPECT_EQ(error(), static_cast<uint32_t>(ERR_INVALIDPARAMETER));
  }
  // A topic that cannot be found fails the command without a message.
  for (const char *line : {"InsertIndexMark TOPICID 4", "InsertIndexMark NAME Cats"}) {
    SCOPED_TRACE(line);
    EXPECT_EQ(run(line), 0);
    // The loop above ended on ERR_INVALIDPARAMETER, so 0 here also shows that an earlier error
    // doesn't carry over to the next command.
    EXPECT_EQ(error(), 0u);
  }
  EXPECT_EQ(textOf(made), chars("ab"));
  EXPECT_EQ(TV_CountNodes(document->bookmarks), 0);
  EXPECT_EQ(TV_CountNodes(document->indextopics), 0);
  EXPECT_EQ(run("Undo"), 0) << "no step was left behind";

  // Without a selection the bookmark is made, the text untouched.
  VLM_ClearTextSelection(document);
  ASSERT_EQ(run("InsertBookmark NAME Intro"), 1);
  // A name that differs only in case from an existing one doesn't fail the command. It answers 1,
  // the bookmark gets number 2, and the name it was given is checked below.
  ASSERT_EQ(run("InsertBookmark NAME intro"), 1);
  EXPECT_EQ(resultInt(), 2);
  EXPECT_EQ(textOf(made), chars("ab"));
  ASSERT_EQ(TV_CountNodes(document->bookmarks), 2);
  auto *second = static_cast<Bookmark *>(TV_LastNode(document->bookmarks));
  EXPECT_EQ(document->currentbookmark, second);
  EXPECT_FALSE(VStrsEqual(reinterpret_cast<VStr *>(&second->name),
                          reinterpret_cast<VStr *>(&static_cast<Bookmark *>(TV_FirstNode(document->bookmarks))->name)))
      << "names stay unique without case";
}

// -------------------------------------------------------- inline objects

TEST_F(TextMarkers, AnInlineObjectLeavesItsPageForTheTextAndComesBackOnUndo) {
  const Bytes before = chars("ab");
  Article *made = article(before);
  ASSERT_NE(made, nullptr);
  Object *object = drawBox("4 4 5 5");
  ASSERT_NE(object, nullptr);
  TextSelect *caret = select(made, 1, 1);
  ASSERT_EQ(run("InsertInlineObject OBJECTID " + idOf(object)), 1) << errorText();
  // The anchor in the text holds the object's id and nothing else of it, so the expected bytes can
  // only be built once the box exists.
  const Bytes anchored = command(TEXT_INLINEOBJECT, TEXTFLAG_INLINE, vnum(object->id));
  EXPECT_EQ(textOf(made), join({chars("a"), anchored, chars("b")}));
  EXPECT_EQ(caret->start, 1 + anchored.size());
  EXPECT_EQ(caret->end, caret->start);
  // Three things have to change together, here and in Undo and Redo below: the anchor in the text,
  // the attached flag, and the parent that holds the object's node.
  EXPECT_NE(object->flags & OBFLAG_ATTACHED, 0u);
  EXPECT_EQ(object->node.parent, &made->node) << "the article holds it";

  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(textOf(made), before);
  EXPECT_EQ(object->flags & OBFLAG_ATTACHED, 0u);
  EXPECT_EQ(object->node.parent, static_cast<void *>(page1)) << "back on its page";
  ASSERT_EQ(run("Redo"), 1);
  EXPECT_EQ(textOf(made), join({chars("a"), anchored, chars("b")}));
  EXPECT_NE(object->flags & OBFLAG_ATTACHED, 0u);
  EXPECT_EQ(object->node.parent, &made->node);
}

TEST_F(TextMarkers, AnObjectIsNeverAnchoredInTheTextItShows) {
  const Bytes before = chars("ab");
  Article *made = article(before);
  ASSERT_NE(made, nullptr);
  // This is the frame that shows the article. Anchored in its own text, it would be placed by the
  // very text it has to lay out.
  Object *frame = static_cast<Container *>(TV_FirstNode(made->containers))->frame;
  select(made, 1, 1);
  EXPECT_EQ(run("InsertInlineObject OBJECTID " + idOf(frame)), 0);
  EXPECT_EQ(error(), static_cast<uint32_t>(ERR_INVALIDPARAMETER));
  EXPECT_EQ(textOf(made), before);
  EXPECT_EQ(frame->flags & OBFLAG_ATTACHED, 0u);
  // The refusal must come before the object is touched: it keeps its page and stays unattached.
  EXPECT_EQ(frame->node.parent, static_cast<void *>(page1));
  EXPECT_EQ(run("InsertInlineObject OBJECTID 999999"), 0) << "no such object";
}

}  // namespace
