// The Find and Replace palette and the repeat items of the Edit menu,
// driven as a person drives them: texts typed into the palette's fields,
// its buttons, pop-ups and boxes clicked, the menu items picked with and
// without shift; the oracle is the lines recorded, the text and the
// selection afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../../tests/requester_fixture.h"
#include "../../tests/testfont.h"
#include "../../tests/texttool_fixture.h"
#include "TalvenorApp_testing.h"
#include "TalvenorOS_testing.h"
#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "documents/documents.h"
#include "shell/shell.h"
#include "text/text.h"
#include "windows/windows.h"

namespace find_req_test {
namespace {

using namespace texttool;

// Works the Find and Replace palette and its Edit menu items, and compares the command lines
// recorded, the text and the selection with what is expected. A test usually calls prepared, which
// makes an article with a caret, opens the palette and fills its fields, then passes a click or
// menu pick to recording. The palette's texts, switches, scope and attributes live in gd->find and
// outlast its window, so what one step stores the next one uses. Dialogs are answered by a
// requester hook that has to be in place before the step that opens them.
constexpr uint16_t kFindReplace = 220, kFindNext = 221, kReplaceNext = 222, kReplaceAttributes = 223;
constexpr uint16_t kAttributesDialog = 3148;

class FindPalette : public TextToolTest {
 protected:
  // The palette is closed while the document and its window still exist, and the hook is removed
  // in case a test stopped before doing so itself.
  void TearDown() override {
    close_findreplace();
    TV_TestSetRequesterHook(nullptr, nullptr);
    TextToolTest::TearDown();
  }
  static WindowHandle *palette() { return gd->find.palette; }
  void open() {
    // The menu item is a toggle: picked with the palette open it would close it, hence the test
    // first.
    if (!palette()) menupick(kFindReplace, 0);
    driver::RunUntilIdle();
  }
  static void setField(uint16_t id, const char *text) {
    TV_SetReqObjAttr(palette(), id, CTRLATTR_String, text, TAG_END);
  }
  static void click(uint16_t id) {
    clickRequesterControl(palette(), id);
    driver::RunUntilIdle();
  }
  // The lines a step records.
  template <typename Action>
  std::vector<std::string> recording(Action step) {
    startRecording();
    step();
    // Queued events are served before the lines are collected, so commands issued by a delayed
    // click are included.
    driver::RunUntilIdle();
    return recorded();
  }
  std::pair<uint32_t, uint32_t> selection() const {
    auto *first = static_cast<TextSelect *>(TV_FirstNode(document->textselections));
    // Without a selection both ends are ~0u, a pair no expected range equals, so a missing
    // selection fails a comparison instead of following a null node.
    return first ? std::make_pair(first->start, first->end) : std::make_pair(~0u, ~0u);
  }
  // The palette opened on a text with a caret at its start, finding `find`
  // in the document and replacing it by `with`.
  Article *prepared(const char *text, const char *find, const char *with = "") {
    // The caret comes before the palette, because opening without a text selection can change the
    // scope shown.
    Article *made = caretIn(chars(text), 0);
    if (!made) return nullptr;
    open();
    if (!palette()) return nullptr;
    setField(10, find);
    setField(20, with);
    // Row 2 of the scope pop-up is the document. EXPECT is used because ASSERT cannot stand in a
    // function that returns a value.
    EXPECT_TRUE(choosePopupItem(palette(), 30, 2));
    return made;
  }
  // The keyword must have a space on both sides, so "FIND" does not match the start of "FINDTEXT".
  // The word runs to the next space or the end of the line; a missing keyword gives an empty
  // string.
  static std::string wordAfter(const std::string &line, const std::string &keyword) {
    const size_t at = line.find(" " + keyword + " ");
    if (at == std::string::npos) return {};
    const size_t from = at + keyword.size() + 2;
    return line.substr(from, line.find(' ', from) - from);
  }
};

TEST_F(FindPalette, EachActionIsOneLineAndPreviousTurnsThePalettesDirectionRound) {
  ASSERT_NE(prepared("cat cat cat cat", "cat", "dog"), nullptr);
  click(1);  // stores the texts
  struct Case {
    int32_t direction;  // the palette's pop-up row
    uint16_t item, qualifiers;
    const char *command, *expected;
  };
  // Row 0 searches forward and row 1 backward, and shift reverses whichever is set: row 1 with
  // shift gives FORWARD.
  const Case cases[] = {
      {0, kFindNext, 0, "FINDTEXT", "FORWARD"},
      {0, kFindNext, QUAL_SHIFT, "FINDTEXT", "BACKWARD"},
      {1, kFindNext, 0, "FINDTEXT", "BACKWARD"},
      {1, kFindNext, QUAL_SHIFT, "FINDTEXT", "FORWARD"},
      {0, kReplaceNext, 0, "REPLACETEXT", "FORWARD"},
      {1, kReplaceNext, 0, "REPLACETEXT", "BACKWARD"},
      {1, kReplaceNext, QUAL_SHIFT, "REPLACETEXT", "FORWARD"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.command) + " row " + std::to_string(c.direction) + " qualifiers " +
                 std::to_string(c.qualifiers));
    ASSERT_TRUE(choosePopupItem(palette(), 31, c.direction));
    const auto lines = recording([&] { menupick(c.item, c.qualifiers); });
    // Exactly one line: a pick that also recorded a helper command would fail here.
    ASSERT_EQ(lines.size(), 1u) << joinedLines(lines);
    EXPECT_EQ(lines[0].rfind(c.command, 0), 0u) << lines[0];
    EXPECT_EQ(wordAfter(lines[0], "DIRECTION"), c.expected) << lines[0];
    EXPECT_EQ(wordAfter(lines[0], "FIND"), "cat") << lines[0];
    EXPECT_NE(lines[0].find(" ALERT DOCUMENT"), std::string::npos) << lines[0];
  }
  // Replace All follows the palette alone.
  for (const int32_t row : {0, 1}) {
    ASSERT_TRUE(choosePopupItem(palette(), 31, row));
    const auto lines = recording([&] { click(3); });
    ASSERT_EQ(lines.size(), 1u) << joinedLines(lines);
    EXPECT_NE(lines[0].find("REPLACE dog ALL DIRECTION"), std::string::npos) << lines[0];
    EXPECT_EQ(wordAfter(lines[0], "DIRECTION"), row ? "BACKWARD" : "FORWARD") << lines[0];
  }
}

TEST_F(FindPalette, FindGoesOnThroughTheDocumentAndComesRoundToTheFirst) {
  ASSERT_NE(prepared("cat x cat", "cat"), nullptr);
  // Ranges exclude their end. In "cat x cat" the second word starts at 6 and ends before 9.
  const std::pair<uint32_t, uint32_t> expected[] = {{0, 3}, {6, 9}, {0, 3}};
  click(1);
  EXPECT_EQ(selection(), expected[0]);
  menupick(kFindNext, 0);
  EXPECT_EQ(selection(), expected[1]);
  menupick(kFindNext, 0);
  EXPECT_EQ(selection(), expected[2]) << "after the last the search starts again at the first";
}

TEST_F(FindPalette, TheBoxesSetTheSwitchesOfTheLineAndOfTheSearch) {
  struct Case {
    uint16_t box;
    const char *text, *find, *keyword;
    std::pair<uint32_t, uint32_t> without, with;
  };
  // Without whole words the "cat" inside "concatenate" is hit at 3, with it the separate word at
  // 12. Without case "Cat" at 0 matches, with it the first hit is at 4.
  const Case cases[] = {
      {32, "concatenate cat", "cat", "WHOLEWORDS", {3, 6}, {12, 15}},
      {33, "Cat cat", "cat", "CASESENSITIVE", {0, 3}, {4, 7}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.keyword);
    // The switches survive the palette, so they are reset between closing it and opening it again;
    // otherwise the first case's box would still be set in the second.
    close_findreplace();
    gd->find.wholewords = gd->find.casesensitive = 0;
    VLM_ClearTextSelection(document);
    ASSERT_NE(prepared(c.text, c.find), nullptr);
    auto lines = recording([&] { click(1); });
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(wordAfter(lines[0], c.keyword), "FALSE") << lines[0];
    EXPECT_EQ(selection(), c.without);
    click(c.box);
    VLM_ClearTextSelection(document);
    // A fresh article with its caret at 0 makes the second search start from the same place as the
    // first, not behind the earlier match.
    ASSERT_NE(caretIn(chars(c.text), 0), nullptr);
    lines = recording([&] { click(1); });
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(wordAfter(lines[0], c.keyword), "TRUE") << lines[0];
    EXPECT_EQ(selection(), c.with);
  }
}

TEST_F(FindPalette, ReplaceTakesOneAndSelectsTheNextReplaceAllIsOneUndoStep) {
  Article *made = prepared("cat cat cat", "cat", "dog");
  ASSERT_NE(made, nullptr);
  // One click from a bare caret both replaces the first "cat" and moves the selection on to the
  // second, at 4 to 7.
  click(2);
  EXPECT_EQ(charactersOf(made), U"dog cat cat");
  EXPECT_EQ(selection(), (std::pair<uint32_t, uint32_t>{4, 7})) << "the next one is selected";
  click(3);
  EXPECT_EQ(charactersOf(made), U"dog dog dog");
  ASSERT_EQ(run("Undo"), 1);
  // The text returns to the state after the single replacement, not to the three cats, so the two
  // actions are separate undo steps.
  EXPECT_EQ(charactersOf(made), U"dog cat cat") << "one undo takes back every replacement of Replace All";
}

TEST_F(FindPalette, ItStaysOpenAcrossDocumentsAndKeepsItsPlaceAndTexts) {
  ASSERT_NE(prepared("one cat", "cat", "dog"), nullptr);
  WindowHandle *opened = palette();
  TV_SetReqWinAttr(opened, WINATTR_Left, 40, WINATTR_Top, 50, TAG_END);
  Document *second = VLM_TestCreateDocument(1, 0);
  ASSERT_NE(second, nullptr);
  DWindow *other = VLM_TestOpenDWindow(second, 400, 300, 1000);
  ASSERT_NE(other, nullptr);
  driver::RunUntilIdle();
  EXPECT_EQ(palette(), opened) << "a new document window leaves the palette as it was";
  // No button has been clicked, so the place and texts found below in gd->find were stored by the
  // closing itself.
  sendwinmsg(opened, WINMSG_CLOSE, 0, 0, 0);
  EXPECT_EQ(palette(), nullptr);
  EXPECT_EQ(gd->find.left, 40);
  EXPECT_EQ(gd->find.top, 50);
  ASSERT_NE(gd->find.find, nullptr);
  ASSERT_NE(gd->find.replace, nullptr);
  open();
  ASSERT_NE(palette(), nullptr);
  // The new palette is filled from the stored values.
  EXPECT_EQ(TV_GetReqWinAttr(palette(), WINATTR_Left), 40u);
  EXPECT_EQ(talvenor::vlm::fieldText(palette(), 10), "cat");
  EXPECT_EQ(talvenor::vlm::fieldText(palette(), 20), "dog");
  menupick(kFindReplace, 0);
  EXPECT_EQ(palette(), nullptr) << "the menu item closes it when it is open";
}

TEST_F(FindPalette, WithoutATextSelectionAnArticleScopeBecomesTheDocumentAChapterScopeStays) {
  // Scope 0 is the article, 1 the chapter and 2 the document. Only the stored 0 is expected to
  // change, to 2.
  const struct { uint16_t stored, shown; } cases[] = {{0, 2}, {1, 1}, {2, 2}};
  for (const auto &c : cases) {
    close_findreplace();
    VLM_ClearTextSelection(document);
    // Set while the palette is closed, because the scope is taken over when it opens.
    gd->find.scope = c.stored;
    open();
    ASSERT_NE(palette(), nullptr);
    EXPECT_EQ(TV_GetReqObjAttr(palette(), 30, CTRLATTR_Current), c.shown) << c.stored;
  }
  close_findreplace();
  // A caret is enough to count as a text selection here; nothing needs to be marked.
  ASSERT_NE(caretIn(chars("x"), 0), nullptr);
  gd->find.scope = 0;
  open();
  EXPECT_EQ(TV_GetReqObjAttr(palette(), 30, CTRLATTR_Current), 0u) << "with a caret the article scope stays";
}

TEST_F(FindPalette, NothingIsIssuedWithoutAFindString) {
  ASSERT_NE(prepared("cat", ""), nullptr);
  VStrFree(gd->find.find);
  // The pointer is cleared along with the string, or the steps below would use freed memory.
  gd->find.find = nullptr;
  EXPECT_TRUE(recording([&] { click(1); }).empty()) << "an empty field";
  EXPECT_TRUE(recording([&] { menupick(kFindNext, 0); }).empty());
  EXPECT_TRUE(recording([&] { menupick(kReplaceNext, QUAL_SHIFT); }).empty());
  setField(10, "cat");
  // This click stores the field's text, which the menu item then searches for.
  click(1);
  const auto lines = recording([&] { menupick(kFindNext, 0); });
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(wordAfter(lines[0], "FIND"), "cat");
}

TEST_F(FindPalette, ClearedFindAttributesAreStoredWithNothingDefinedAndOneLineIssued) {
  ASSERT_NE(caretIn(chars("bold"), 0), nullptr);
  TV_MFree(gd->find.findattributes);
  // The new record takes the place of the freed one and belongs to gd->find from here on.
  gd->find.findattributes = static_cast<TextAttributes *>(TV_MAlloc(vlmApp, sizeof(TextAttributes)));
  VLM_DefaultTextAttributes(gd->find.findattributes);
  // The defined bit says that bold takes part in the match; it gives the dialog something to
  // clear.
  gd->find.findattributes->definedBits[TEXTBIT_WORD(TABIT_BOLD)] |= TEXTBIT_MASK(TABIT_BOLD);
  RequesterUser user;
  user.parts[kAttributesDialog] = [&](WindowHandle *r) {
    // Control 12 clears the attributes to find.
    sendwinmsg(r, WINMSG_CONTROL, 12, 0, 0);
    // Scope row 1 is what puts CHAPTER into the recorded line.
    TV_SetReqObjAttr(r, 30, CTRLATTR_Current, 1, TAG_END);
    clickRequesterControl(r, 1);
  };
  TV_TestSetRequesterHook(answerRequester, &user);
  const auto lines = recording([&] { menupick(kReplaceAttributes, 0); });
  // The hook points at a local RequesterUser, so it is removed as soon as the step is done.
  TV_TestSetRequesterHook(nullptr, nullptr);
  EXPECT_EQ(user.opened, std::vector<uint16_t>{kAttributesDialog});
  EXPECT_EQ(lines, std::vector<std::string>{"REPLACEATTR CHAPTER"});
  ASSERT_NE(gd->find.findattributes, nullptr);
  EXPECT_EQ(gd->find.findattributes->definedBits[0], 0u);
  EXPECT_EQ(gd->find.findattributes->definedBits[1], 0u);
  // Cancel stores nothing and issues nothing.
  gd->find.findattributes->definedBits[0] = 1;
  RequesterUser cancelled;
  cancelled.parts[kAttributesDialog] = [&](WindowHandle *r) {
    // The same clearing as before, but left through control 2, which cancels.
    sendwinmsg(r, WINMSG_CONTROL, 12, 0, 0);
    clickRequesterControl(r, 2);
  };
  TV_TestSetRequesterHook(answerRequester, &cancelled);
  EXPECT_TRUE(recording([&] { menupick(kReplaceAttributes, 0); }).empty());
  // The bit set by hand is still there, so clearing in the dialog does not reach the stored record
  // until it is confirmed.
  EXPECT_EQ(gd->find.findattributes->definedBits[0], 1u);
}

TEST_F(FindPalette, ConfirmedAttributesReplaceThoseOfTheMatchingRunsInOneStep) {
  // The bold run is "cd", opened by a bold command with 1 and closed by one with 0.
  const Bytes text = join({chars("ab"), command(TEXT_BOLD, TEXTFLAG_STYLE, {1}), chars("cd"),
                           command(TEXT_BOLD, TEXTFLAG_STYLE, {0}), chars("ef")});
  Article *made = caretIn(text, 0);
  ASSERT_NE(made, nullptr);
  // Both patterns define bold; the style bit says whether it is on. The search is thus for bold
  // text and the replacement is explicitly not bold, which differs from leaving bold undefined.
  const auto patternOf = [](bool bold) {
    auto *record = static_cast<TextAttributes *>(TV_MAlloc(vlmApp, sizeof(TextAttributes)));
    VLM_DefaultTextAttributes(record);
    record->definedBits[TEXTBIT_WORD(TABIT_BOLD)] |= TEXTBIT_MASK(TABIT_BOLD);
    if (bold) record->styleBits |= TEXTSTYLE_BOLD;
    return record;
  };
  TV_MFree(gd->find.findattributes);
  TV_MFree(gd->find.replaceattributes);
  gd->find.findattributes = patternOf(true);
  gd->find.replaceattributes = patternOf(false);
  gd->find.replaceattributes->styleBits &= ~static_cast<uint32_t>(TEXTSTYLE_BOLD);
  RequesterUser user;
  std::string findSummary;
  user.parts[kAttributesDialog] = [&](WindowHandle *r) {
    // Read while the dialog is open, since its fields cannot be asked once it has closed.
    findSummary = talvenor::vlm::fieldText(r, 10);
    TV_SetReqObjAttr(r, 30, CTRLATTR_Current, 0, TAG_END);
    clickRequesterControl(r, 1);
  };
  TV_TestSetRequesterHook(answerRequester, &user);
  const auto lines = recording([&] { menupick(kReplaceAttributes, 0); });
  TV_TestSetRequesterHook(nullptr, nullptr);
  EXPECT_EQ(lines, std::vector<std::string>{"REPLACEATTR ARTICLE"});
  EXPECT_FALSE(findSummary.empty()) << "the dialog describes the attributes to find";
  // The bytes change because the style commands do, while the characters below stay the same.
  EXPECT_NE(textOf(made), text) << "the bold run is bold no more";
  EXPECT_EQ(charactersOf(made), U"abcdef");
  ASSERT_EQ(run("Undo"), 1);
  // One Undo brings back the exact bytes, style commands included.
  EXPECT_EQ(textOf(made), text);
}

// The character buttons open the selector with no text selected too, on
// the default attributes; the character chosen goes to the end of the
// field as the field writes it (a wildcard escaped), and a selector closed
// without a choice leaves the field.
TEST_F(FindPalette, TheCharacterButtonsAppendTheChosenCharacterWithNoTextSelected) {
  if (!std::filesystem::exists(kNimbusRoman)) GTEST_SKIP() << "no " << kNimbusRoman << " (fonts-urw-base35)";
  ASSERT_FALSE(addTestFont(path("fonts")).empty());
  // Cell 0 is 42, the asterisk, which is a wildcard in a search string; cell 1 is é.
  const char *favourites[] = {"SETCHARACTERFAVORITES", "Marks", "42", "0E9h"};
  TV_SetAppArgCV(vlmApp, 4, favourites);
  VLM_ClearTextSelection(document);
  open();
  ASSERT_NE(palette(), nullptr);
  setField(10, "a");
  setField(20, "");
  // Captured by reference, so the one hook picks a different cell in every case; -1 makes no
  // choice.
  int32_t cell = -1;
  RequesterUser user;
  user.parts[REQ_CHARACTERSELECTOR] = [&](WindowHandle *selector) { pickFavouriteCell(selector, cell); };
  TV_TestSetRequesterHook(answerRequester, &user);
  struct Case {
    uint16_t button, field;
    int32_t cell;
    const char *shown;
  };
  // The cases build on one another, as the fields are not reset. Field 20 goes from empty to é and
  // then to é with an escaped asterisk, while the third case leaves field 10 as the first one made
  // it.
  const Case cases[] = {
      {11, 10, 0, "a\\*"},
      {21, 20, 1, "\u00E9"},
      {11, 10, -1, "a\\*"},
      {21, 20, 0, "\u00E9\\*"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE("button " + std::to_string(c.button) + " cell " + std::to_string(c.cell));
    cell = c.cell;
    const size_t before = user.opened.size();
    const auto lines = recording([&] { click(c.button); });
    // The count rises by one even in the case without a choice, so an unchanged field is not due
    // to a selector that never opened.
    EXPECT_EQ(user.opened.size(), before + 1) << "the selector opens";
    EXPECT_EQ(talvenor::vlm::fieldText(palette(), c.field), c.shown);
    EXPECT_TRUE(lines.empty()) << "picking issues nothing";
  }
  TV_TestSetRequesterHook(nullptr, nullptr);
  EXPECT_EQ(user.opened, std::vector<uint16_t>(4, REQ_CHARACTERSELECTOR));
}

std::string storedText(const VStr *search) {
  char native[256] = {};
  if (!search || !VLM_SearchVStrToNativeBuffer(native, sizeof native, search->text, search->length)) return "<none>";
  return native;
}

// The field keeps only text the search strings can be read from, so a
// field fails to read when memory runs out: with the allocator failing at
// each allocation in turn, Replace stores both fields or neither.
TEST_F(FindPalette, ReplaceStoresBothFieldsOrNeither) {
  // The text contains neither "cat" nor "cow", so it stays the same whichever strings are stored.
  Article *made = prepared("a b", "cat", "dog");
  ASSERT_NE(made, nullptr);
  ASSERT_EQ(run("ReplaceText FIND cow REPLACE pig"), 1) << "stores the strings; finds nothing";
  int32_t neither = 0, both = 0;
  // With allowed at 0 the first allocation fails, with 1 the second, and so on through twelve
  // rounds.
  for (int32_t allowed = 0; allowed < 12; ++allowed) {
    SCOPED_TRACE("allocation " + std::to_string(allowed + 1) + " fails");
    // Puts the known old pair back before every round, so a round that stored both does not hide a
    // failure in the next.
    ASSERT_EQ(run("ReplaceText FIND cow REPLACE pig"), 1);
    OS_TestFailAllocationsAfter(allowed);
    // Sent straight to the palette, so the failing allocation falls within the handling of the
    // button and not in the delivery of a click.
    sendwinmsg(palette(), WINMSG_CONTROL, 2, 0, 0);
    // Switched off at once, because serving events and reading the strings back may allocate too.
    OS_TestFailAllocationsAfter(-1);
    driver::RunUntilIdle();
    const std::pair<std::string, std::string> stored{storedText(gd->find.find), storedText(gd->find.replace)};
    // "cow" still stored as the find text means that Replace gave up, and then "pig" must be there
    // as well. A mixed pair such as "cow" and "dog" fails in either branch.
    if (stored.first == "cow") {
      EXPECT_EQ(stored.second, "pig");
      ++neither;
    } else {
      EXPECT_EQ(stored, (std::pair<std::string, std::string>{"cat", "dog"}));
      ++both;
    }
    EXPECT_EQ(charactersOf(made), U"a b");
  }
  // Both outcomes have to occur, which shows that the rounds reach from failures inside the
  // storing to ones after it.
  EXPECT_GT(neither, 0);
  EXPECT_GT(both, 0);
}

}  // namespace
}  // namespace find_req_test
