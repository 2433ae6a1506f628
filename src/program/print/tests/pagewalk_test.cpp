// The page walk: master objects behind and in front of a page's own, a
// spread's pages and what lies across it, one page bracket per group of
// objects, the gathering and the drawing pass, the visible-rectangle test,
// failures that close their brackets, the master frames recomposed per page,
// and the names of pages, spreads and master-page pages.
#include <string>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "print/print.h"
#include "tests/object_fixture.h"

namespace {

using talvenor::vlm::tagData;

// What the PDF output hands on: the page brackets with their rectangles.
struct Bracket {
  COORD left, top, right, bottom;
  bool operator==(const Bracket &) const = default;
};

int16_t recordBrackets(TVD_Output *, void *data, uint32_t command, const TagItem *tags) {
  if (command == TVD_CMD_BEGINPAGE)
    static_cast<std::vector<Bracket> *>(data)->push_back(
        {static_cast<COORD>(tagData(tags, DRVTAG_PageX)), static_cast<COORD>(tagData(tags, DRVTAG_PageY)),
         static_cast<COORD>(tagData(tags, DRVTAG_PageFarX)), static_cast<COORD>(tagData(tags, DRVTAG_PageFarY))});
  return 1;
}

class PageWalk : public ObjectTest {
 protected:
  void SetUp() override {
    ObjectTest::SetUp();
    startWithLog();
  }

  void TearDown() override {
    if (output) TVD_CloseOutput(output);
    ObjectTest::TearDown();
  }

  // A PDF output recording the page brackets, with a page of the node's
  // size and its tile open, as the export opens one per page.
  void open(void *node) {
    output = TVD_OpenOutput(gd->display, TVD_OUTPUT_PDF, OUTATTR_PDFCallback, recordBrackets, OUTATTR_PDFUserData,
                            &brackets, TAG_END);
    ASSERT_NE(output, nullptr);
    CBBox rect{};
    VLM_GetPageDimensions(node, &rect);
    TVD_SetOutputAttr(output, OUTATTR_PageWidth, rect.right - rect.left, OUTATTR_PageHeight, rect.bottom - rect.top,
                      TAG_END);
    ASSERT_EQ(TVD_BeginTileOutput(output, BRKTAG_Left, rect.left, BRKTAG_Top, rect.top, BRKTAG_Right, rect.right,
                                  BRKTAG_Bottom, rect.bottom, TAG_END),
              1);
  }

  uint32_t depth() const { return TV_GetStackCount(output->transformstack); }

  // The master-page page that serves a page number of the document.
  MPG *mpgOf(int32_t number) {
    MasterPage *masterpage = VLM_FindPageMasterPage(&document->le, number, nullptr, nullptr);
    return VLM_SearchMPG(masterpage, VLM_GetPageSide(&document->le, number, masterpage));
  }

  // The drawing events the log saw: which object, for which page.
  struct Drawn {
    uint32_t event;
    Object *object;
    void *page;
    bool operator==(const Drawn &) const = default;
  };
  std::vector<Drawn> drawn() const {
    std::vector<Drawn> events;
    for (int32_t i = 0; i < log.count; ++i) {
      const ObjectLogEntry &entry = log.entries[i];
      if (entry.event != OBJEVENT_REFRESH && entry.event != OBJEVENT_REFRESHQ) continue;
      events.push_back({entry.event, reinterpret_cast<Object *>(tagData(entry.tags, OBJTAG_Object)),
                        reinterpret_cast<void *>(tagData(entry.tags, OBJTAG_Region))});
    }
    return events;
  }
  int32_t recompositions() const {
    int32_t count = 0;
    for (int32_t i = 0; i < log.count; ++i) count += log.entries[i].event == OBJEVENT_OBJECTCALLBACK;
    return count;
  }

  static Bracket bracketOf(const CBBox &rect) { return {rect.left, rect.top, rect.right, rect.bottom}; }

  TVD_Output *output = nullptr;
  std::vector<Bracket> brackets;
};

TEST_F(PageWalk, MasterObjectsStandBehindOrInFrontInTheirOwnBracket) {
  MPG *mpg = mpgOf(1);
  ASSERT_NE(mpg, nullptr);
  Object *master = logged(mpg);
  Object *own = logged(page1);
  ASSERT_TRUE(master && own);
  open(page1);

  EXPECT_EQ(printpage(output, page1), 1);
  EXPECT_EQ(drawn(), (std::vector<Drawn>{{OBJEVENT_REFRESH, master, page1}, {OBJEVENT_REFRESH, own, page1}}));
  EXPECT_EQ(brackets, (std::vector<Bracket>{bracketOf(page1->rect), bracketOf(page1->rect)}));

  page1->flags |= PAGEFLAG_MASTERINFRONT;
  log.count = 0;
  EXPECT_EQ(printpage(output, page1), 1);
  EXPECT_EQ(drawn(), (std::vector<Drawn>{{OBJEVENT_REFRESH, own, page1}, {OBJEVENT_REFRESH, master, page1}}));

  page1->flags &= ~PAGEFLAG_SHOWMASTER;
  log.count = 0;
  EXPECT_EQ(printpage(output, page1), 1);
  EXPECT_EQ(drawn(), (std::vector<Drawn>{{OBJEVENT_REFRESH, own, page1}})) << "master objects hidden on the page";
}

TEST_F(PageWalk, ASpreadDrawsEachPagesMasterThenWhatLiesAcrossIt) {
  auto *spread = static_cast<Spread *>(VLM_TopParentPG(page2));
  ASSERT_EQ(spread->node.nodetype, NODETYPE_SPREAD);
  Page *page3 = VLM_FindPage(&document->le, 3);
  MPG *left = mpgOf(2), *right = mpgOf(3);
  ASSERT_TRUE(left && right && page3);
  ASSERT_NE(left, right) << "the pages of a spread fall on its two sides";
  Object *leftMaster = logged(left), *rightMaster = logged(right);
  // One object in each page's half of the spread.
  const CBBox &r2 = page2->rect, &r3 = page3->rect;
  Object *onTwo = logged(spread, {r2.left + 10, r2.top + 10, r2.left + 20, r2.top + 20});
  Object *onThree = logged(spread, {r3.left + 10, r3.top + 10, r3.left + 20, r3.top + 20});
  ASSERT_TRUE(leftMaster && rightMaster && onTwo && onThree);
  open(spread);

  EXPECT_EQ(printpage(output, spread), 1);
  EXPECT_EQ(drawn(), (std::vector<Drawn>{{OBJEVENT_REFRESH, leftMaster, page2},
                                         {OBJEVENT_REFRESH, rightMaster, page3},
                                         {OBJEVENT_REFRESH, onTwo, page2},
                                         {OBJEVENT_REFRESH, onThree, page3}}));
  EXPECT_EQ(brackets, (std::vector<Bracket>{bracketOf(r2), bracketOf(r3), bracketOf(spread->rect)}));
}

TEST_F(PageWalk, TheGatheringPassSendsItsOwnEventAndDrawsNothing) {
  Object *own = logged(page1);
  ASSERT_NE(own, nullptr);
  open(page1);
  TVD_SetOutputAttr(output, OUTATTR_Disabled, 1, TAG_END);
  EXPECT_EQ(printpage(output, page1), 1);
  TVD_SetOutputAttr(output, OUTATTR_Disabled, 0, TAG_END);
  EXPECT_EQ(printpage(output, page1), 1);
  EXPECT_EQ(drawn(), (std::vector<Drawn>{{OBJEVENT_REFRESHQ, own, page1}, {OBJEVENT_REFRESH, own, page1}}));
  EXPECT_EQ(brackets.size(), 1u) << "the disabled output sends no bracket";
}

TEST_F(PageWalk, ObjectsTouchingTheVisibleRectangleAreDrawnAndThoseOutsideAreNot) {
  open(page1);
  ASSERT_EQ(TVD_BeginPageOutput(output, TAG_END), 1);
  int32_t visible[4] = {};
  TVD_GetOutputAttr(output, OUTATTR_PageRect, visible, TAG_END);
  TVD_EndPageOutput(output);
  const COORD right = visible[2], bottom = visible[3];
  Object *touching = logged(page1, {right, 0, right + 100, 100});
  Object *beyond = logged(page1, {right + 1, 0, right + 100, 100});
  Object *below = logged(page1, {0, bottom + 1, 100, bottom + 100});
  Object *corner = logged(page1, {right, bottom, right + 100, bottom + 100});
  ASSERT_TRUE(touching && beyond && below && corner);
  brackets.clear();
  EXPECT_EQ(printpage(output, page1), 1);
  EXPECT_EQ(drawn(), (std::vector<Drawn>{{OBJEVENT_REFRESH, touching, page1}, {OBJEVENT_REFRESH, corner, page1}}));
}

TEST_F(PageWalk, APageWithNothingOpensNoBracket) {
  page1->flags &= ~PAGEFLAG_SHOWMASTER;
  open(page1);
  EXPECT_EQ(printpage(output, page1), 1);
  EXPECT_TRUE(brackets.empty());
}

// A failing object ends the walk at once, and the walk's own brackets are
// closed behind it: the output is back at the tile's nesting.
TEST_F(PageWalk, AFailingObjectEndsTheWalkWithItsBracketsClosed) {
  MPG *mpg = mpgOf(1);
  ASSERT_NE(mpg, nullptr);
  const struct {
    const char *where;
    void *parent;
  } cases[] = {{"a master object", mpg}, {"a page object", page1}};
  open(page1);
  const uint32_t before = depth();
  for (const auto &c : cases) {
    Object *failing = logged(c.parent);
    ASSERT_NE(logged(c.parent), nullptr);
    ASSERT_NE(failing, nullptr);
    log.count = 0;
    log.answers[OBJEVENT_REFRESH] = 0;
    EXPECT_EQ(printpage(output, page1), 0) << c.where;
    EXPECT_EQ(depth(), before) << c.where;
    EXPECT_EQ(drawn(), (std::vector<Drawn>{{OBJEVENT_REFRESH, failing, page1}})) << c.where << ": nothing after it";
    // The master objects stay behind for the second case.
    page1->flags &= ~PAGEFLAG_SHOWMASTER;
  }
}

// Master frames are composed for the page drawn: again for another page
// number, not for the same page twice. Page 1 and page 3 (the right page
// of the spread) share the right master-page page.
TEST_F(PageWalk, MasterFramesAreRecomposedOnlyForAnotherPage) {
  MPG *right = mpgOf(1);
  ASSERT_NE(right, nullptr);
  ASSERT_EQ(right, mpgOf(3));
  ASSERT_NE(logged(right), nullptr);
  void *spread = VLM_TopParentPG(page2);
  open(page1);
  const struct {
    void *node;
    int32_t recomposed;
  } steps[] = {{page1, 1}, {page1, 0}, {spread, 1}, {spread, 0}, {page1, 1}};
  int32_t step = 0;
  for (const auto &s : steps) {
    log.count = 0;
    EXPECT_EQ(printpage(output, s.node), 1);
    EXPECT_EQ(recompositions(), s.recomposed) << "step " << step++;
  }
}

TEST_F(PageWalk, PagesSpreadsAndMasterSidesAreNamed) {
  document->le.pagenumbering.start = 10;
  auto *spread = static_cast<Spread *>(VLM_TopParentPG(page2));
  MasterPage *masterpage = VLM_FindPageMasterPage(&document->le, 1, nullptr, nullptr);
  const struct {
    void *node;
    const char *name;
  } cases[] = {
      {page1, "10"},
      {spread, "11-12"},
      {VLM_SearchMPG(masterpage, SIDE_LEFT), "Left"},
      {VLM_SearchMPG(masterpage, SIDE_CENTER), "Centre"},
      {VLM_SearchMPG(masterpage, SIDE_RIGHT), "Right"},
      {document, "kept"},
  };
  for (const auto &c : cases) {
    char name[VLM_PAGENAME_SIZE] = "kept";
    VLM_BuildPageName(c.node, name);
    EXPECT_STREQ(name, c.name);
  }
}

}  // namespace
