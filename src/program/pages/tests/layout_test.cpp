// Documents, master pages, their master-page pages, pages and guides.
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "tests/program_fixture.h"

namespace {

// Checks the records that lay out a document: the document itself, its master pages with their
// sided pages, its pages and its guide lists. Each test starts from a new two-page document with
// one master page, changes or extends it through the program's own calls, then reads the records
// directly. The guide tests work on separate lists that they free themselves.
class Layout : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    document = VLM_TestCreateDocument(2, 0);
    // A fatal failure in SetUp keeps the test body from running, so the tests use both pointers
    // without checking them again.
    ASSERT_NE(document, nullptr);
    masterpage = static_cast<MasterPage *>(TV_FirstNode(document->le.masterpages));
    ASSERT_NE(masterpage, nullptr);
  }

  // The positions of a guide list, read as far as its end mark or its
  // handle's end.
  static std::vector<int32_t> guides(MHandle handle) {
    std::vector<int32_t> positions;
    if (!handle) return positions;
    const auto *entries = static_cast<const GuideEntry *>(handle->data);
    // The size is tested before the entry is read, so a list that fills its handle with no end
    // mark is not read past its end.
    for (size_t i = 0; i < handle->size / sizeof(GuideEntry) && entries[i].inuse; ++i)
      positions.push_back(entries[i].position);
    return positions;
  }

  Document *document = nullptr;
  MasterPage *masterpage = nullptr;
};

TEST_F(Layout, ANewDocumentHasItsDefaults) {
  EXPECT_EQ(document->le.node.nodetype, NODETYPE_DOCUMENT);
  EXPECT_EQ(document->le.node.parent, nullptr);
  EXPECT_EQ(document->le.flags, LEFLAG_NAMEFOLLOWSFILE);
  EXPECT_EQ(document->le.pagenumbering.start, 1);
  EXPECT_EQ(document->lockanswer, -1);
  // The addresses are compared: the current element must be the one embedded in the document, not
  // a copy of it.
  EXPECT_EQ(document->currentle, &document->le);
  EXPECT_EQ(CurDocument, document);
  EXPECT_EQ(TV_FirstNode(gd->documents), document);
  const TransformSettings &transform = document->transform;
  EXPECT_EQ(transform.copies, 1);
  EXPECT_EQ(transform.offsetx, 228600);
  EXPECT_EQ(transform.offsety, 228600);
  EXPECT_EQ(transform.scalex, 1000);
  EXPECT_EQ(transform.scaley, 1000);
  EXPECT_EQ(transform.angle1, 0);
  EXPECT_EQ(transform.infront, 1);
  EXPECT_EQ(transform.fade, 0);
  EXPECT_EQ(transform.fadeto.strokecount, 1) << "a default fade-to record";
  EXPECT_EQ(transform.fadeto.fill.colors[0].process[3], 10000);
}

TEST_F(Layout, ANewMasterPageIsLetterWithMarginsColumnsAndGrid) {
  EXPECT_EQ(masterpage->node.parent, &document->le);
  EXPECT_EQ(masterpage->flags & MPFLAG_SIDES, 0u) << "single-sided";
  EXPECT_TRUE(masterpage->flags & MPFLAG_FACING);
  EXPECT_FALSE(masterpage->flags & MPFLAG_LANDSCAPE);
  // Letter paper is 8.5 by 11 inches, so an inch is 1828800 units: 8.5 x 1828800 = 15544800 and 11
  // x 1828800 = 20116800. On the same scale the 914400 side margins are half an inch and the
  // 457200 gutter a quarter.
  EXPECT_EQ(masterpage->rect.right, 15544800);
  EXPECT_EQ(masterpage->rect.bottom, 20116800);
  EXPECT_EQ(masterpage->margininside, 914400);
  EXPECT_EQ(masterpage->marginoutside, 914400);
  EXPECT_EQ(masterpage->margintop, 1828800);
  EXPECT_EQ(masterpage->marginbottom, 1828800);
  EXPECT_EQ(masterpage->columns, 2);
  EXPECT_EQ(masterpage->gutter, 457200);
  EXPECT_EQ(masterpage->gridx, 457200);
  EXPECT_EQ(masterpage->gridintervaly, 1);
  ASSERT_EQ(TV_CountNodes(masterpage->mpgs), 3);
  uint16_t side = SIDE_LEFT;
  // The expected side goes up by one with each node, so the loop checks the order of the list as
  // well as its contents.
  for (void *node = TV_FirstNode(masterpage->mpgs); node; node = TV_NextNode(node), ++side) {
    auto *mpg = static_cast<MPG *>(node);
    EXPECT_EQ(mpg->side, side);
    EXPECT_EQ(mpg->node.parent, masterpage);
    EXPECT_EQ(mpg->flags, 0x10002000u) << "guide snap range on";
    EXPECT_EQ(mpg->guiderangex, 182880);
    EXPECT_EQ(mpg->guiderangey, 182880);
    EXPECT_EQ(mpg->rect.right, 15544800);
    EXPECT_EQ(mpg->vguides, nullptr) << "a list never given a guide is no handle";
  }
}

TEST_F(Layout, LandscapeExchangesWidthAndHeight) {
  // Only the flag changes here; the stored rect stays upright, and the exchange appears in the
  // effective sizes and in pages made afterwards.
  masterpage->flags |= MPFLAG_LANDSCAPE;
  EXPECT_EQ(talvenor::vlm::effectiveWidth(*masterpage), 20116800);
  EXPECT_EQ(talvenor::vlm::effectiveHeight(*masterpage), 15544800);
  MPG *mpg = VLM_CreateMPG(masterpage, 0, nullptr);
  ASSERT_NE(mpg, nullptr);
  EXPECT_EQ(mpg->side, SIDE_RIGHT) << "side 0 means right";
  EXPECT_EQ(mpg->rect.right, 20116800);
  EXPECT_EQ(mpg->rect.bottom, 15544800);
}

TEST_F(Layout, GuidesStaySortedAndUnique) {
  MHandle list = nullptr;
  // The list starts as a null handle, so the first call has to create it through the pointer. The
  // second 300 still returns 1 but adds no entry, and -50 goes to the front, so five calls leave
  // four guides.
  for (int32_t position : {300, 100, 200, 300, -50}) ASSERT_EQ(VLM_AddGuide(&list, position), 1);
  EXPECT_EQ(guides(list), (std::vector<int32_t>{-50, 100, 200, 300}));
  ASSERT_EQ(list->size, 5 * sizeof(GuideEntry)) << "four guides and the end mark";
  EXPECT_EQ(static_cast<const GuideEntry *>(list->data)[4].inuse, 0);
  TV_MHFree(list);
  EXPECT_EQ(VLM_AddGuide(nullptr, 1), 0);
}

TEST_F(Layout, AListWithoutItsEndMarkEndsAtTheHandle) {
  // The handle has room for exactly two entries, both in use, so only its size tells where the
  // list ends.
  MHandle list = TV_MHAlloc(vlmApp, 2 * sizeof(GuideEntry), 0);
  auto *entries = static_cast<GuideEntry *>(list->data);
  entries[0] = GuideEntry{1, 0, {0, 0}, 10};
  entries[1] = GuideEntry{1, 0, {0, 0}, 30};
  ASSERT_EQ(VLM_AddGuide(&list, 20), 1);
  EXPECT_EQ(guides(list), (std::vector<int32_t>{10, 20, 30}));
  // Three guides take indexes 0 to 2, so the mark belongs at index 3.
  EXPECT_EQ(static_cast<const GuideEntry *>(list->data)[3].inuse, 0) << "the end mark is written";
  TV_MHFree(list);
}

TEST_F(Layout, RecordsMadeUnderACaptureGoWhenItIsTakenBack) {
  UndoCapture *capture = VLM_BeginUndoCapture(document, "made");
  ASSERT_NE(capture, nullptr);
  ASSERT_NE(VLM_AutoPage(&document->le, 5, capture), nullptr);
  MasterPage *made = VLM_CreateMasterPage(&document->le, capture);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(TV_CountNodes(made->mpgs), 3);
  // Page 2 is already in the document, so this call returns it, while the call for page 5 had to
  // make one.
  Page *second = VLM_AutoPage(&document->le, 2, capture);
  ASSERT_NE(second, nullptr) << "an existing page is found";
  EXPECT_EQ(second->number, 2);
  // Undoing frees the caller from removing each record: page 5 and the new master page both go.
  // The pointer to that master page is not used after this.
  EXPECT_EQ(VLM_DoUndo(capture, nullptr), 1);
  EXPECT_EQ(VLM_FindPage(&document->le, 5), nullptr);
  EXPECT_EQ(TV_CountNodes(document->le.masterpages), 1);
}

TEST_F(Layout, ANewPageTakesTheMasterSwitchesOfThePageBefore) {
  auto *second = static_cast<Page *>(TV_LastNode(document->le.pages));
  // Clears both low switch bits and sets only the in-front one, a state unlike page 1's, so the
  // source of the new page's switches can be told.
  second->flags = (second->flags & ~0x3u) | PAGEFLAG_MASTERINFRONT;
  Page *made = VLM_AutoPage(&document->le, 7, nullptr);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->flags, 0x10000002u);
  // 9 is neither answer a switch can give here, so a value the call failed to write would show.
  uint16_t show = 9, infront = 9;
  // Page 8 has not been made, yet the lookup still answers, with the switches of the pages before
  // it. Page 1, asked next, keeps its own.
  EXPECT_EQ(VLM_FindPageMasterPage(&document->le, 8, &show, &infront), masterpage);
  EXPECT_EQ(show, 0);
  EXPECT_EQ(infront, 1);
  EXPECT_EQ(VLM_FindPageMasterPage(&document->le, 1, &show, &infront), masterpage);
  EXPECT_EQ(show, 1);
  EXPECT_EQ(infront, 0);
}

TEST_F(Layout, AChangedPageMarksItsDocument) {
  auto *first = static_cast<Page *>(TV_FirstNode(document->le.pages));
  EXPECT_EQ(VLM_PageChanged(first), 1);
  EXPECT_TRUE(first->flags & NODE_CHANGED);
  EXPECT_TRUE(document->le.status & NODE_CHANGED);
  EXPECT_TRUE(RefreshFlags & REFRESH_MENUS);
  EXPECT_NE(document->lastchange, 0u);
  MPG *mpg = static_cast<MPG *>(TV_FirstNode(masterpage->mpgs));
  // The same call takes a master-page page, and the mark then goes up to its master page.
  VLM_PageChanged(mpg);
  EXPECT_TRUE(mpg->flags & NODE_CHANGED);
  EXPECT_TRUE(masterpage->flags & NODE_CHANGED);
}

TEST_F(Layout, NamesAreCutAtAWholeCharacter) {
  // The name is 63 + 2 = 65 bytes long. A cut after byte 64 would keep half of the last character,
  // so the whole character is dropped and 63 bytes remain.
  const std::string name = std::string(63, 'a') + "\xC3\xA9";  // the last character takes two bytes
  talvenor::vlm::setName(masterpage->name, name.c_str());
  EXPECT_EQ(masterpage->name.length, 63u);
  // Capitals match small letters, but the lengths must agree: 62 letters do not match as a prefix
  // of 63.
  EXPECT_TRUE(talvenor::vlm::sameName(masterpage->name, std::string(63, 'A').c_str()));
  EXPECT_FALSE(talvenor::vlm::sameName(masterpage->name, std::string(62, 'a').c_str()));
}

}  // namespace
