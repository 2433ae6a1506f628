// Style lists: the fixed entries and the sorted tags of a layout element,
// flat or as a tree, the current style with its changed-locally mark, the
// changed mask, the tag dialogs' lists and the host functions.
#include <string>
#include <utility>
#include <vector>

#include "VellumetHost.h"
#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "shell/shell.h"
#include "styles/styles.h"
#include "tests/program_fixture.h"

namespace {

// Each test works in a fresh document named Book. A test puts its list in the list member so that
// TearDown frees it even when an assertion ends the test early; the text from vstr() is held the
// same way.
class StyleLists : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    ASSERT_EQ(run("NewDocument Book"), 1);
    document = CurDocument;
  }
  void TearDown() override {
    VLM_FreeStyleList(list);
    VStrFree(name);
    ProgramTest::TearDown();
  }

  // Reads the new tag back as the last one of the current element, so it relies on NewStyleTag
  // appending there; the element is whichever one currentle points to at the time. Null when the
  // command fails.
  StyleTag *newTag(const std::string &words) {
    if (!run("NewStyleTag " + words)) return nullptr;
    return static_cast<StyleTag *>(TV_LastNode(document->currentle->styletags));
  }

  // The fixture holds one text at a time: each call frees the one before, so two results cannot be
  // used in the same call.
  const VStr *vstr(const std::string &text) {
    VStrFree(name);
    name = NativeToVStr(text.c_str());
    return name;
  }

  // Each entry as the list shows it: its text, "-" for a separator or a
  // heading's flag, with its tag's name after a '=' for tag entries.
  static std::vector<std::string> shown(List *list) {
    std::vector<std::string> out;
    for (void *node = TV_FirstNode(list); node; node = TV_NextNode(node)) {
      const auto *text = reinterpret_cast<const char *>(TV_GetNodeAttr(node, NODEATTR_Name));
      // The blank or '+' at the end of a tag entry is part of the node's own name; only the
      // leading '-' is added here.
      std::string entry = TV_GetNodeAttr(node, NODEATTR_Flag1) ? "-" : "";
      entry += text ? text : "";
      out.push_back(entry);
    }
    return out;
  }

  Document *document = nullptr;
  List *list = nullptr;
  VStr *name = nullptr;
};

using Shown = std::vector<std::string>;

TEST_F(StyleLists, AParagraphListShowsTheFixedEntriesThenLockedTagsFirstEachSortedWithoutCase) {
  ASSERT_NE(newTag("Zeta PARAGRAPH LOCKED"), nullptr);
  ASSERT_NE(newTag("beta PARAGRAPH"), nullptr);
  ASSERT_NE(newTag("Alpha PARAGRAPH"), nullptr);
  ASSERT_NE(newTag("Chars CHARACTER"), nullptr);
  list = VLM_CreateStyleList(&document->le, STYLEKIND_PARAGRAPH, STYLELIST_CURRENT | STYLELIST_NONE);
  ASSERT_NE(list, nullptr);
  // Zeta comes first for being locked, though it sorts last; Chars is missing because it is a
  // character tag.
  EXPECT_EQ(shown(list), (Shown{"Mixed", "No Style", "-", "Zeta ", "Alpha ", "beta "}));
  EXPECT_EQ(VLM_HasStyleListChanged(list, 0x3), 0x3);
  EXPECT_EQ(VLM_HasStyleListChanged(list, 0x3), 0) << "a consumer clears its own bits";
  EXPECT_EQ(VLM_HasStyleListChanged(list, 0x4), 0x4);

  VStr64 got{};
  EXPECT_EQ(VLM_GetCurrentStyle(list, 1, reinterpret_cast<VStr *>(&got), VSTR_NAMESIZE), 1);
  EXPECT_EQ(got.length, 0u) << "the none entry names no style";
  EXPECT_EQ(VLM_GetCurrentStyle(list, 2, reinterpret_cast<VStr *>(&got), VSTR_NAMESIZE), 0);
  EXPECT_EQ(VLM_GetCurrentStyle(list, 0, reinterpret_cast<VStr *>(&got), VSTR_NAMESIZE), 0);
  ASSERT_EQ(VLM_GetCurrentStyle(list, 5, reinterpret_cast<VStr *>(&got), 2), 1);
  EXPECT_EQ(got.length, 2u) << "cut to the limit";
}

TEST_F(StyleLists, TheCurrentStyleCarriesTheChangedMarkAndAnUnlistedNameShowsInTheCurrentEntry) {
  ASSERT_NE(newTag("Alpha PARAGRAPH"), nullptr);
  ASSERT_NE(newTag("Beta PARAGRAPH"), nullptr);
  list = VLM_CreateStyleList(&document->le, STYLEKIND_PARAGRAPH, STYLELIST_CURRENT | STYLELIST_NONE);
  ASSERT_NE(list, nullptr);
  VLM_HasStyleListChanged(list, 0xFFFF);

  // The name is matched without case: Beta stands at 4, after three leading entries and Alpha, and
  // a last argument of 1 turns its blank into '+'.
  EXPECT_EQ(VLM_SetCurrentStyle(list, vstr("BETA"), 1), 4);
  EXPECT_EQ(shown(list), (Shown{"Mixed", "No Style", "-", "Alpha ", "Beta+"}));
  EXPECT_NE(VLM_HasStyleListChanged(list, 0xFFFF), 0);
  EXPECT_EQ(VLM_SetCurrentStyle(list, vstr("Beta"), 1), 4);
  EXPECT_EQ(VLM_HasStyleListChanged(list, 0xFFFF), 0) << "the mark stayed where it was";
  EXPECT_EQ(VLM_SetCurrentStyle(list, vstr("alpha"), 1), 3);
  EXPECT_EQ(shown(list), (Shown{"Mixed", "No Style", "-", "Alpha+", "Beta "}));
  EXPECT_NE(VLM_HasStyleListChanged(list, 0xFFFF), 0);

  // An unlisted name takes over entry 0 instead of adding an entry, and with a last argument of 0
  // no mark is left. The null name after it brings back the mixed text.
  EXPECT_EQ(VLM_SetCurrentStyle(list, vstr("Ghost"), 0), 0);
  EXPECT_EQ(shown(list), (Shown{"Ghost", "No Style", "-", "Alpha ", "Beta "}));
  EXPECT_EQ(VLM_SetCurrentStyle(list, nullptr, 0), 0);
  EXPECT_EQ(shown(list)[0], "Mixed");
  EXPECT_EQ(VLM_SetCurrentStyle(list, vstr(""), 0), 1) << "an empty name is the none entry";
  EXPECT_EQ(VLM_NoCurrentStyle(list), -1);
  EXPECT_EQ(shown(list).size(), 5u) << "flag 0x4 keeps the current-style entry";
}

TEST_F(StyleLists, WithoutAKeptCurrentEntryItComesAndGoesWithTheSeparator) {
  ASSERT_NE(newTag("Alpha OBJECT"), nullptr);
  list = VLM_CreateStyleList(&document->le, STYLEKIND_OBJECT, 0);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(shown(list), (Shown{"Alpha "}));
  // With no options there is no entry to take the name, so one is put in at 0 with a separator,
  // moving Alpha to 2. Choosing Alpha then removes both, hence the 0 it answers.
  EXPECT_EQ(VLM_SetCurrentStyle(list, vstr("Ghost"), 0), 0);
  EXPECT_EQ(shown(list), (Shown{"Ghost", "-", "Alpha "}));
  EXPECT_EQ(VLM_SetCurrentStyle(list, vstr("Alpha"), 0), 0) << "the entries above it went";
  EXPECT_EQ(shown(list), (Shown{"Alpha "}));
  EXPECT_EQ(VLM_SetCurrentStyle(list, vstr(""), 0), -1) << "no none entry";
}

TEST_F(StyleLists, TheTreeFormHeadsEachElementWithTagsAndTheFlatFormShowsANameOnceFromTheNearest) {
  ASSERT_NE(newTag("Body PARAGRAPH"), nullptr);
  ASSERT_NE(newTag("Red COLOR"), nullptr);
  ASSERT_EQ(run("NewChapter Empty 1"), 1) << errorText();
  LayoutElement *empty = document->currentle;
  ASSERT_NE(newTag("Blue COLOR"), nullptr);
  document->currentle = &document->le;
  ASSERT_EQ(run("NewChapter Second 2"), 1) << errorText();
  LayoutElement *second = document->currentle;
  ASSERT_NE(newTag("body PARAGRAPH"), nullptr);
  ASSERT_NE(newTag("Aside PARAGRAPH"), nullptr);

  // The tree is asked for from Empty yet includes Second. Body and body both show, each under its
  // own element's heading, while Red and Blue are left out as colours.
  list = VLM_CreateStyleList(empty, STYLEKIND_PARAGRAPH, STYLELIST_TREE);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(shown(list), (Shown{"-Book", "Body ", "-Second", "Aside ", "body "}))
      << "a chapter without paragraph tags has no heading";

  // In the flat form, seen from Second, its own body hides the document's Body, as the names
  // differ only in case.
  ASSERT_EQ(VLM_SetStyleList(list, second, STYLEKIND_PARAGRAPH, 0), 1);
  EXPECT_EQ(shown(list), (Shown{"Aside ", "body "}));
  VLM_HasStyleListChanged(list, 0xFFFF);
  ASSERT_EQ(VLM_SetStyleList(list, second, STYLEKIND_PARAGRAPH, 0), 1);
  EXPECT_EQ(VLM_HasStyleListChanged(list, 0xFFFF), 0) << "nothing differed";

  ASSERT_EQ(VLM_EmptyStyleList(list, second), 1);
  EXPECT_NE(VLM_HasStyleListChanged(list, 0xFFFF), 0);
  // The update does not fetch the tags of Second again: an emptied list stays empty through it.
  ASSERT_EQ(VLM_UpdateStyleList(list), 1);
  EXPECT_TRUE(shown(list).empty());
}

TEST_F(StyleLists, AnInUseListShowsOnlyTagsMarkedInUse) {
  StyleTag *used = newTag("Used PARAGRAPH");
  ASSERT_NE(used, nullptr);
  StyleTag *idle = newTag("Idle PARAGRAPH");
  ASSERT_NE(idle, nullptr);
  // The flags are set by hand, before the list is built, because a new tag counts as in use and
  // Idle would be listed too.
  used->flags |= STYLEFLAG_INUSE;
  idle->flags &= ~STYLEFLAG_INUSE;
  list = VLM_CreateStyleList(&document->le, STYLEKIND_PARAGRAPH, STYLELIST_INUSE | STYLELIST_NONE);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(shown(list), (Shown{"No Style", "-", "Used "}));
}

// The program's own lists (made by the palettes) follow the tags: ending a
// tag's capture, deleting a tag and appending tags from a file rebuild the
// two lists of that kind and ask the interface to show them; a locked tag
// changes nothing.
TEST_F(StyleLists, TheProgramsListsFollowEndingDeletingAndAppendingTags) {
  enum { kColour, kObject, kCharacter, kParagraph };
  // The palettes opened at start-up may have made theirs already.
  const auto replace = [](List *&slot, List *made) { VLM_FreeStyleList(std::exchange(slot, made)); };
  replace(gd->stylelists[kParagraph],
          VLM_CreateStyleList(&document->le, STYLEKIND_PARAGRAPH, STYLELIST_CURRENT | STYLELIST_NONE));
  replace(gd->inusestylelists[kParagraph], VLM_CreateStyleList(&document->le, STYLEKIND_PARAGRAPH,
                                                               STYLELIST_CURRENT | STYLELIST_NONE | STYLELIST_INUSE));
  replace(gd->stylelists[kColour], VLM_CreateStyleList(&document->le, STYLEKIND_COLOR, STYLELIST_NOCOLOR));
  for (List *made : {gd->stylelists[kParagraph], gd->inusestylelists[kParagraph], gd->stylelists[kColour]}) {
    ASSERT_NE(made, nullptr);
    VLM_HasStyleListChanged(made, 0xFFFF);
  }
  // Keeps entries ending in a blank, which leaves out "Mixed", "No Style" and the separators. An
  // entry marked '+' would be left out as well.
  const auto entries = [](List *shownList) {
    Shown tags;
    for (const std::string &entry : shown(shownList))
      if (entry.size() > 1 && entry.back() == ' ') tags.push_back(entry);
    return tags;
  };

  ASSERT_NE(newTag("Body PARAGRAPH"), nullptr);
  EXPECT_TRUE(entries(gd->stylelists[kParagraph]).empty()) << "made, not yet ended";
  RefreshFlags = 0;
  ASSERT_EQ(run("BeginStyleTag STYLETAG Body"), 1);
  ASSERT_EQ(run("EndStyleTag STYLETAG Body"), 1);
  EXPECT_EQ(entries(gd->stylelists[kParagraph]), (Shown{"Body "}));
  EXPECT_EQ(entries(gd->inusestylelists[kParagraph]), (Shown{"Body "})) << "a new tag counts as in use";
  EXPECT_NE(VLM_HasStyleListChanged(gd->stylelists[kParagraph], 0x1), 0);
  EXPECT_EQ(VLM_HasStyleListChanged(gd->stylelists[kColour], 0x1), 0) << "another kind's list stays";
  EXPECT_EQ(RefreshFlags & (REFRESH_TEXTATTRIBUTES | REFRESH_FILLSTROKE), REFRESH_TEXTATTRIBUTES);

  const std::string saved = path("kept.tag");
  ASSERT_EQ(run("NewStyleTag Red COLOR"), 1);
  ASSERT_EQ(run("SaveStyleTags FILE " + saved + " COLOR"), 1);
  ASSERT_EQ(run("DeleteStyleTag STYLETAG Red"), 1);
  // Cleared after the delete, so the refresh bits checked below come from AppendStyleTags alone.
  RefreshFlags = 0;
  EXPECT_EQ(entries(gd->stylelists[kColour]), (Shown{"Black ", "White "})) << "the document's own colours stay";
  ASSERT_EQ(run("AppendStyleTags FILE " + saved + " COLOR"), 1) << errorText();
  // Red sorts before White yet stands after it: the document's own two colours form a group in
  // front.
  EXPECT_EQ(entries(gd->stylelists[kColour]), (Shown{"Black ", "White ", "Red "}));
  EXPECT_EQ(RefreshFlags & (REFRESH_TEXTATTRIBUTES | REFRESH_FILLSTROKE), REFRESH_TEXTATTRIBUTES | REFRESH_FILLSTROKE);

  ASSERT_EQ(run("DeleteStyleTag STYLETAG Body"), 1);
  EXPECT_TRUE(entries(gd->stylelists[kParagraph]).empty());
  EXPECT_TRUE(entries(gd->inusestylelists[kParagraph]).empty());

  ASSERT_NE(newTag("Fixed PARAGRAPH LOCKED"), nullptr);
  // Clears what deleting Body left, so a set bit would have to come from the refused commands.
  VLM_HasStyleListChanged(gd->stylelists[kParagraph], 0xFFFF);
  EXPECT_EQ(run("EndStyleTag STYLETAG Fixed"), 0);
  EXPECT_EQ(error(), 1011u);
  EXPECT_EQ(VLM_HasStyleListChanged(gd->stylelists[kParagraph], 0xFFFF), 0) << "a locked tag rebuilds nothing";
  EXPECT_EQ(run("DeleteStyleTag STYLETAG Fixed"), 0);
  EXPECT_EQ(VLM_HasStyleListChanged(gd->stylelists[kParagraph], 0xFFFF), 0);
}

TEST_F(StyleLists, MissingListsAnswerAsTheirFunctionsSay) {
  EXPECT_EQ(VLM_SetStyleList(nullptr, &document->le, 0, 0), 0);
  EXPECT_EQ(VLM_EmptyStyleList(nullptr, &document->le), 0);
  EXPECT_EQ(VLM_HasStyleListChanged(nullptr, 0xFFFF), 0);
  EXPECT_EQ(VLM_SetStyleListChanged(nullptr, 1), 0);
  // The pointer type has to agree with the function in the table, as the cast is not checked. For
  // a null list the host function answers 1, where VLM_SetStyleList answers 0.
  auto set = reinterpret_cast<int32_t (*)(List *, void *, uint16_t, uint16_t)>(
      TV_FindModuleFunc(modfunctbl, VLMHOST_SetStyleList));
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set(nullptr, document, 0, 0), 1);
}

TEST_F(StyleLists, DialogListsOfferTheTagsOfTheElementAndAboveButTheExcludedOne) {
  ASSERT_NE(newTag("Body PARAGRAPH"), nullptr);
  ASSERT_NE(newTag("Heading PARAGRAPH"), nullptr);
  ASSERT_NE(newTag("Aside PARAGRAPH"), nullptr);
  ASSERT_NE(newTag("Red COLOR"), nullptr);
  list = TV_CreateList(vlmApp, TAG_END);
  ASSERT_NE(list, nullptr);
  // Made apart from vstr(), which would free this text when called for "Heading" in the same
  // expression.
  const VStr *body = NativeToVStr("body");
  // 3 is Body, matched without case, after the none entry, the separator and Aside; Heading is the
  // excluded tag.
  EXPECT_EQ(update_basetaglist(&document->le, list, STYLEKIND_PARAGRAPH, body, vstr("Heading")), 3);
  EXPECT_EQ(shown(list), (Shown{"No Style", "", "Aside", "Body"}));
  EXPECT_EQ(update_nexttaglist(&document->le, list, STYLEKIND_PARAGRAPH, nullptr, nullptr), -1);
  EXPECT_EQ(shown(list), (Shown{"Same Style", "", "Aside", "Body", "Heading"}));
  VStrFree(const_cast<VStr *>(body));
  // This list came from TV_CreateList, so it is freed with TV_FreeList, and the null keeps
  // TearDown from freeing it again.
  TV_FreeList(list);
  list = nullptr;
}

TEST_F(StyleLists, PlugInsFindTagsFromAnyNodeUpwards) {
  StyleTag *body = newTag("Body PARAGRAPH");
  ASSERT_NE(body, nullptr);
  auto search = reinterpret_cast<void *(*)(void *, const VStr *)>(TV_FindModuleFunc(modfunctbl, VLMHOST_SearchTag));
  ASSERT_NE(search, nullptr);
  ASSERT_EQ(run("NewChapter Two 1"), 1);
  // The chapter has no tag of that name, so the search goes up to the document and returns its
  // very tag, ignoring case.
  EXPECT_EQ(search(document->currentle, vstr("BODY")), body);
  // Clears the error so that 1006 can only come from the search that finds nothing.
  clearError();
  EXPECT_EQ(search(document->currentle, vstr("Nothing")), nullptr);
  EXPECT_EQ(error(), 1006u);
}

}  // namespace
