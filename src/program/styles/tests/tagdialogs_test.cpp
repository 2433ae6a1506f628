// The style menus, the text styles dialog and the dialogs of one tag, on
// the no-display backend: picks and buttons as a person makes them, and
// the command lines recorded meanwhile.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host_testing.h"

#include "TalvenorApp_testing.h"
#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "shell/shell.h"
#include "styles/styles.h"
#include "tests/requester_fixture.h"
#include "tests/texttool_fixture.h"
#include "text/text.h"
#include "windows/windows.h"

using namespace talvenor::vlm;

namespace tagdialogs_test {
namespace {

using namespace texttool;
using Lines = std::vector<std::string>;

// The requesters' numbers, used both to choose the handler in user.parts and to check which
// dialogs user.opened lists.
constexpr uint16_t kTextStyles = 1044, kParagraphStyle = 1045, kCharacterStyle = 1154;

// A null attribute is turned into an empty string, since std::string must not be built from null.
// Tests can therefore not tell a missing text from an empty one.
std::string fieldOf(WindowHandle *requester, uint16_t id) {
  const auto *text = reinterpret_cast<const char *>(TV_GetReqObjAttr(requester, id, CTRLATTR_String));
  return text ? text : "";
}

// A set bit means that the record leaves the attribute undefined. The bits are spread over several
// words, so the attribute's number picks first the word and then the mask.
bool mixedIn(const TextAttributes &record, int bit) {
  return (record.mixedBits[TEXTBIT_WORD(bit)] & TEXTBIT_MASK(bit)) != 0;
}

class TagDialogs : public TextToolTest {
 protected:
  void SetUp() override {
    TextToolTest::SetUp();
    // A fatal failure or a skip in the base only returns from the base's own SetUp, so it has to
    // be asked for here before the article is made.
    if (HasFatalFailure() || IsSkipped()) return;
    made = article(chars("one two"));
    ASSERT_NE(made, nullptr);
  }
  void TearDown() override {
    // The hook points at a RequesterUser on the test's stack. A test that stops early leaves it
    // set, so it is cleared before the base closes anything that might call it.
    TV_TestSetRequesterHook(nullptr, nullptr);
    TextToolTest::TearDown();
  }

  // The words are a name and any options of NewStyleTag. The new tag is taken from the end of the
  // current element's list and not looked up by name, because a taken name would have been
  // numbered.
  StyleTag *newTag(const std::string &words) {
    if (run("NewStyleTag " + words) != 1) return nullptr;
    return static_cast<StyleTag *>(TV_LastNode(document->currentle->styletags));
  }

  // The lines an action records while the user answers its requesters.
  template <typename Act>
  Lines answered(RequesterUser &user, Act act) {
    // The hook is in place before the action so that a requester it opens finds its answers, and
    // recording starts just before the action so that only its lines are returned. The hook goes
    // again before the caller's user can go out of scope.
    TV_TestSetRequesterHook(answerRequester, &user);
    startRecording();
    act();
    Lines lines = recorded();
    TV_TestSetRequesterHook(nullptr, nullptr);
    return lines;
  }

  // The position of the tag in the menu's paragraph list, -1 without one.
  static int32_t menuPosition(const char *name) {
    // The list is brought up to date first, as a tag made just before would otherwise be missing.
    // Each entry is counted, tag or not, because a menu pick is 50000 plus the position in the
    // whole list.
    refresh_paragraphstyles();
    VLM_UpdateStyleList(gd->stylelists[3]);
    const std::string none = TV_GetString(vlmApp, 101, 113);
    int32_t position = 0;
    for (void *node = TV_FirstNode(gd->stylelists[3]); node; node = TV_NextNode(node), ++position) {
      auto *tag = reinterpret_cast<StyleTag *>(TV_GetNodeAttr(node, NODEATTR_UserData));
      const auto *text = reinterpret_cast<const char *>(TV_GetNodeAttr(node, NODEATTR_Name));
      // With a name, the entry must carry a tag of that name. Without one, it must carry no tag
      // and also show the catalogue's text for no style, so another entry without a tag is not
      // mistaken for it.
      if (name ? tag && sameName(tag->name, name) : !tag && text && none == text) return position;
    }
    return -1;
  }

  Article *made = nullptr;
};

// ------------------------------------------------------------ the menus

TEST_F(TagDialogs, AStyleMenuPickAppliesItsTagToTheSelection) {
  ASSERT_NE(newTag("Body PARAGRAPH"), nullptr) << errorText();
  const int32_t body = menuPosition("Body"), none = menuPosition(nullptr);
  ASSERT_GE(body, 0);
  ASSERT_GE(none, 0);
  RequesterUser user;
  EXPECT_EQ(answered(user, [&] { menupick(static_cast<uint16_t>(50000 + body), 0); }), Lines{}) << "no text selected";
  // Selects the first three characters, "one". Until now nothing was selected, so the pick above
  // recorded no line.
  ASSERT_NE(select(made, 0, 3), nullptr);
  VLM_GetTSPositions(document);
  EXPECT_EQ(answered(user, [&] { menupick(static_cast<uint16_t>(50000 + body), 0); }), Lines{"SETPARAGRAPHSTYLE Body"});
  // The entry of no tag is recorded as an empty name in quotes, which takes the paragraph's style
  // away.
  EXPECT_EQ(answered(user, [&] { menupick(static_cast<uint16_t>(50000 + none), 0); }), Lines{"SETPARAGRAPHSTYLE \"\""});
  // The same user serves all the picks and its list only grows, so this empty list shows that
  // neither plain pick opened a dialog, and the later checks expect one and then two entries.
  EXPECT_EQ(user.opened, std::vector<uint16_t>{});
  answered(user, [&] { menupick(static_cast<uint16_t>(50000 + none), QUAL_SHIFT); });
  EXPECT_EQ(user.opened, std::vector<uint16_t>{kTextStyles}) << "shift on the entry of no tag";
  answered(user, [&] { menupick(static_cast<uint16_t>(50000 + body), QUAL_SHIFT); });
  EXPECT_EQ(user.opened, (std::vector<uint16_t>{kTextStyles, kParagraphStyle})) << "shift on a tag edits it";
  // The code stands for position 1999, far beyond the list, and must be ignored and not used to
  // read past the last entry.
  EXPECT_EQ(answered(user, [&] { menupick(51999, 0); }), Lines{}) << "an entry past the list";
}

// ------------------------------------------------------------ new and edited tags

TEST_F(TagDialogs, ANewTagBasedOnAnotherTakesItsNameNextStyleAndSwitch) {
  // Body names itself as its next style and carries the TOC switch, so both can be seen passing on
  // to the tag based on it.
  StyleTag *base = newTag("Body PARAGRAPH NEXTSTYLETAG Body TOC");
  ASSERT_NE(base, nullptr) << errorText();
  ASSERT_EQ(run("BeginStyleTag STYLETAG Body"), 1) << errorText();
  ASSERT_EQ(run("SetTypeSize 14pt STYLETAG"), 1) << errorText();
  ASSERT_EQ(run("EndStyleTag"), 1) << errorText();
  std::string shownName, shownSize, shownWidth;
  RequesterUser user;
  // The handler runs while the dialog is open. It copies the fields before it clicks OK, since
  // they can no longer be read once the dialog has closed.
  user.parts[kParagraphStyle] = [&](WindowHandle *r) {
    shownName = fieldOf(r, 10);
    shownSize = fieldOf(r, 16);
    shownWidth = fieldOf(r, 17);
    clickRequesterControl(r, 1);
  };
  const Lines lines = answered(user, [&] { EXPECT_EQ(new_paratag(nullptr, &document->le, base, nullptr), 1); });
  // The catalogue text begins with a two-character placeholder, which is replaced by the name of
  // the base to give the name the dialog should suggest.
  const std::string name = std::string(TV_GetString(vlmApp, 101, 538)).replace(0, 2, "Body");
  EXPECT_EQ(shownName, name);
  EXPECT_EQ(shownSize, "14pt");
  EXPECT_EQ(shownWidth, "") << "the base sets no width";
  ASSERT_GE(lines.size(), 4u);
  // Only the start is compared, up to the word CHAPTER, as the element's own name follows it.
  EXPECT_EQ(lines[0].rfind("NEWSTYLETAG \"" + name + "\" PARAGRAPH NEXTSTYLETAG Body TOC CHAPTER", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1], "BEGINSTYLETAG");
  EXPECT_EQ(lines.back(), "ENDSTYLETAG");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "SETTYPESIZE 14pt STYLETAG"), lines.end());
  // The empty width field must not be recorded as a value, or the new tag would set a width that
  // its base leaves open.
  for (const std::string &line : lines) EXPECT_EQ(line.rfind("SETTYPEWIDTH", 0), std::string::npos) << line;

  // Without a next style the new tag's line leaves NEXTSTYLETAG out.
  user.parts[kParagraphStyle] = [](WindowHandle *r) { clickRequesterControl(r, 1); };
  const Lines plain = answered(user, [&] { EXPECT_EQ(new_paratag(nullptr, &document->le, nullptr, nullptr), 1); });
  ASSERT_FALSE(plain.empty());
  EXPECT_EQ(plain[0].find("NEXTSTYLETAG"), std::string::npos) << plain[0];
  EXPECT_NE(plain[0].find("NOTOC"), std::string::npos) << plain[0];
}

// Editing a tag that sets only its font shows the rest undefined, and an
// unchanged OK gives back a record that defines only the font; an edit
// always names the next style.
TEST_F(TagDialogs, EditingATagShowsWhatItLeavesUndefined) {
  StyleTag *tag = newTag("Lead CHARACTER");
  ASSERT_NE(tag, nullptr) << errorText();
  ASSERT_EQ(run("BeginStyleTag STYLETAG Lead"), 1) << errorText();
  ASSERT_EQ(run("SetFont Courier STYLETAG"), 1) << errorText();
  ASSERT_EQ(run("EndStyleTag"), 1) << errorText();
  // The starting values are ones the dialog would not give, so the checks below also prove that
  // the handler ran.
  std::string size = "?", width = "?";
  uintptr_t bold = 9;
  RequesterUser user;
  user.parts[kCharacterStyle] = [&](WindowHandle *r) {
    size = fieldOf(r, 16);
    width = fieldOf(r, 17);
    bold = TV_GetReqObjAttr(r, 22, CTRLATTR_MixedState);
    clickRequesterControl(r, 1);
  };
  const Lines lines = answered(user, [&] { EXPECT_EQ(edit_chartag(nullptr, tag), 1); });
  EXPECT_EQ(size, "");
  EXPECT_EQ(width, "");
  // State 2 is the third state of the box, neither on nor off: the tag does not say whether its
  // text is bold.
  EXPECT_EQ(bold, 2u);
  // The order matters: name and next style are set first, and the definition then stands between
  // BEGINSTYLETAG, which empties the tag, and ENDSTYLETAG. The font is written again because it
  // would otherwise be lost.
  const Lines expected{"SETSTYLETAGNAME Lead STYLETAG", "SETSTYLETAG NEXTSTYLETAG \"\"", "BEGINSTYLETAG",
                       "SETFONT Courier STYLETAG", "ENDSTYLETAG"};
  ASSERT_EQ(lines.size(), expected.size()) << joinedLines(lines);
  // The first line is compared by its beginning only, since the element of the tag follows
  // STYLETAG; the other lines must match in full.
  EXPECT_EQ(lines[0].rfind(expected[0], 0), 0u) << lines[0];
  for (size_t n = 1; n < lines.size(); ++n) EXPECT_EQ(lines[n], expected[n]);
}

// The record of a tag dialog: superscript clears subscript, the record
// comes back only on OK, and Cancel leaves it as it was.
TEST_F(TagDialogs, TheTagDialogsChangeTheRecordOnlyOnOK) {
  TextAttributes record{};
  VLM_DefaultTextAttributes(&record);
  // Setting each bit makes a record that defines no attribute, so any bit found clear later was
  // cleared by the dialog.
  for (uint32_t &word : record.mixedBits) word = ~0u;
  VStr64 name{}, next{};
  setName(name, "Head");
  int16_t toc = 0;
  uintptr_t subscript = 9;
  intptr_t basedShown = -9, nextShown = -9;
  RequesterUser user;
  user.parts[kParagraphStyle] = [&](WindowHandle *r) {
    basedShown = static_cast<intptr_t>(TV_GetReqObjAttr(r, 11, CTRLATTR_Current));
    nextShown = static_cast<intptr_t>(TV_GetReqObjAttr(r, 12, CTRLATTR_Current));
    // Setting the attribute changes only the box. The event that a click would bring has to be
    // sent as well, as it is what makes the dialog adjust the other boxes.
    TV_SetReqObjAttr(r, 38, CTRLATTR_MixedState, 1, TAG_END);
    styleBoxEvent(r, 38, 1, true);
    TV_SetReqObjAttr(r, 36, CTRLATTR_MixedState, 1, TAG_END);
    styleBoxEvent(r, 36, 1, true);
    subscript = TV_GetReqObjAttr(r, 38, CTRLATTR_MixedState);
    // The contents switch is turned on just before Cancel, so that toc staying 0 shows that the
    // change was thrown away.
    TV_SetReqObjAttr(r, 80, CTRLATTR_State, 1, TAG_END);
    clickRequesterControl(r, 2);
  };
  TV_TestSetRequesterHook(answerRequester, &user);
  const TextAttributes before = record;
  EXPECT_EQ(get_paragraphstyle(nullptr, &document->le, &name, &next, &record, &toc), 0);
  EXPECT_EQ(subscript, 0u) << "superscript on turns subscript off";
  EXPECT_EQ(basedShown, 0) << "no tag to be based on: the first entry";
  EXPECT_EQ(nextShown, 0) << "no next style: the same style's entry";
  EXPECT_EQ(std::memcmp(&before, &record, sizeof record), 0) << "Cancel leaves the record";
  EXPECT_EQ(toc, 0);

  user.parts[kParagraphStyle] = [&](WindowHandle *r) {
    // The same changes are made again, this time ended with OK, so the button alone accounts for
    // the different result.
    TV_SetReqObjAttr(r, 36, CTRLATTR_MixedState, 1, TAG_END);
    styleBoxEvent(r, 36, 1, true);
    TV_SetReqObjAttr(r, 80, CTRLATTR_State, 1, TAG_END);
    clickRequesterControl(r, 1);
  };
  EXPECT_EQ(get_paragraphstyle(nullptr, &document->le, &name, &next, &record, &toc), 1);
  TV_TestSetRequesterHook(nullptr, nullptr);
  EXPECT_EQ(toc, 1);
  // Turning superscript on defines the script position, so its bit is cleared, while size and base
  // tag were not touched and stay undefined.
  EXPECT_FALSE(mixedIn(record, TABIT_SCRIPT));
  EXPECT_TRUE(record.styleBits & TEXTSTYLE_SUPERSCRIPT);
  EXPECT_TRUE(mixedIn(record, TABIT_SIZE)) << "an empty size sets none";
  EXPECT_TRUE(mixedIn(record, TABIT_PARAGRAPHTAG)) << "based on no tag";
}

// ------------------------------------------------------------ the text styles dialog

TEST_F(TagDialogs, DeletingSeveralTagsSparesTheLockedOne) {
  ASSERT_NE(newTag("Alpha PARAGRAPH"), nullptr) << errorText();
  StyleTag *locked = newTag("Beta PARAGRAPH");
  ASSERT_NE(locked, nullptr) << errorText();
  // The lock is set in the record so that it is in force before the dialog opens.
  locked->flags |= STYLEFLAG_LOCKED;
  ASSERT_NE(newTag("Gamma PARAGRAPH"), nullptr) << errorText();
  RequesterUser user;
  std::string summary = "?";
  user.parts[kTextStyles] = [&](WindowHandle *r) {
    // The document's heading, then its three tags.
    int32_t rows[] = {1, 2, 3, -1};
    // Row 0 is the heading and is left out, and -1 ends the array. Setting the selection does not
    // refresh the dialog by itself, so update_texttaginfo is called as a click would cause it to
    // be.
    TV_SetReqObjAttr(r, 12, CTRLATTR_SelectionArray, rows, TAG_END);
    update_texttaginfo(r);
    summary = fieldOf(r, 20);
    EXPECT_EQ(TV_GetReqObjAttr(r, 6, CTRLATTR_Disabled), 1u) << "edit wants one tag";
    EXPECT_EQ(TV_GetReqObjAttr(r, 7, CTRLATTR_Disabled), 0u);
    clickRequesterControl(r, 7);
    // The deletion has to be finished before the next click closes the dialog.
    driver::RunUntilIdle();
    clickRequesterControl(r, 1);
  };
  const Lines lines = answered(user, [] { Rdefine_textstyles(); });
  EXPECT_EQ(summary, "") << "no summary for several tags";
  // Two lines for three selected tags: the locked Beta is passed over without a command, and it
  // does not stop Gamma after it from being deleted.
  ASSERT_EQ(lines.size(), 2u) << joinedLines(lines);
  EXPECT_NE(lines[0].find("Alpha"), std::string::npos);
  EXPECT_NE(lines[1].find("Gamma"), std::string::npos);
  // Of the text styles only the locked one is left (beside them the
  // document keeps its two locked colours).
  std::vector<StyleTag *> paragraphs;
  for (void *node = TV_FirstNode(document->currentle->styletags); node; node = TV_NextNode(node))
    if (static_cast<StyleTag *>(node)->kind == STYLEKIND_PARAGRAPH) paragraphs.push_back(static_cast<StyleTag *>(node));
  EXPECT_EQ(paragraphs, std::vector<StyleTag *>{locked});
}

}  // namespace
}  // namespace tagdialogs_test
