// Master pages, page geometry and guides, pages and their numbering,
// spreads, and inserting, deleting and moving pages, as scripts drive them.
#include "pages/pages.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "TalvenorOS_testing.h"
#include "VellumetHost.h"
#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "tests/program_fixture.h"

namespace {

using Range = std::pair<int32_t, int32_t>;

// Starts each test with five single pages. Tests that need another document call make() again, and
// most checks then go straight to the records behind the script commands.
class Pages : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    make(5, 0);
  }

  // Replaces the document. Page, spread and master page pointers taken before the call are dead
  // after it, which is why `first` is read again here. A count of spreads other than 0 gives a
  // document whose pages face each other.
  void make(int32_t pages, int32_t spreads) {
    // The very first call finds no document yet.
    if (document) VLM_DeleteDocument(document);
    document = VLM_TestCreateDocument(pages, spreads);
    ASSERT_NE(document, nullptr);
    first = static_cast<MasterPage *>(TV_FirstNode(document->le.masterpages));
  }

  // Looks from the document's own element. A master page that has been moved into a chapter is not
  // found this way.
  MasterPage *masterPage(const char *name) { return VLM_SearchMasterPage(&document->le, name); }

  // Finds the page of a master page by its side. Null means the master page has none for that
  // side, which callers that go on to read from it have to rule out.
  static MPG *mpgOf(MasterPage *masterpage, uint16_t side) {
    for (void *node = TV_FirstNode(masterpage->mpgs); node; node = TV_NextNode(node))
      if (static_cast<MPG *>(node)->side == side) return static_cast<MPG *>(node);
    return nullptr;
  }

  // Lists the guide positions as stored. The handle may be larger than what is in use, so the loop
  // ends at the first entry not in use as well as at the end of the memory; used entries are
  // expected at the front. A null handle reads as no guides.
  static std::vector<int32_t> guides(MHandle handle) {
    std::vector<int32_t> positions;
    if (!handle) return positions;
    const auto *entries = static_cast<const GuideEntry *>(handle->data);
    for (size_t i = 0; i < handle->size / sizeof(GuideEntry) && entries[i].inuse; ++i)
      positions.push_back(entries[i].position);
    return positions;
  }

  // The page records of a layout element, spreads entered, and its spreads.
  static std::vector<int32_t> pageNumbers(LayoutElement *element) {
    // The numbers come in the order of the list, not sorted, so a page put in the wrong place
    // shows up as well as a wrong number.
    std::vector<int32_t> numbers;
    for (void *node = TV_FirstNode(element->pages); node; node = TV_NextNode(node)) {
      if (static_cast<TreeNode *>(node)->nodetype == NODETYPE_PAGE) {
        numbers.push_back(static_cast<Page *>(node)->number);
        continue;
      }
      for (void *page = TV_FirstNode(static_cast<Spread *>(node)->pages); page; page = TV_NextNode(page))
        numbers.push_back(static_cast<Page *>(page)->number);
    }
    return numbers;
  }
  // A range is what the spread covers, and it may name pages that do not exist: four facing pages
  // give 4-5 although there is no page 5.
  static std::vector<Range> spreads(LayoutElement *element) {
    std::vector<Range> ranges;
    for (void *node = TV_FirstNode(element->pages); node; node = TV_NextNode(node))
      if (static_cast<TreeNode *>(node)->nodetype == NODETYPE_SPREAD)
        ranges.emplace_back(static_cast<Spread *>(node)->first, static_cast<Spread *>(node)->last);
    return ranges;
  }
  // The lookup may answer a page standing by itself; its node type is checked so that a page is
  // not read as a spread.
  static Spread *spreadAt(LayoutElement *element, int32_t number) {
    void *node = nullptr;
    VLM_GetPageSpread(element, number, &node, nullptr, nullptr);
    return node && static_cast<TreeNode *>(node)->nodetype == NODETYPE_SPREAD ? static_cast<Spread *>(node) : nullptr;
  }

  // A box drawn by script on a page, one inch from the left of the page or
  // spread that holds it, or further right.
  bool box(int32_t page, int32_t left = 1) {
    // The box is one inch wide. On a spread the distance counts from the spread's left edge, so 10
    // lands on the right-hand page, 1.5 inches in, when pages are 8.5 inches wide.
    const std::string from = std::to_string(left), to = std::to_string(left + 1);
    return run("DrawBox " + from + " 1 " + to + " 2 PAGE " + std::to_string(page)) != 0;
  }

  // A chapter at the end of a layout element's list, as loading makes them.
  static LayoutElement *addChapter(LayoutElement *parent, const char *name) {
    auto *chapter = static_cast<Chapter *>(TV_CreateNode(vlmApp, sizeof(Chapter), TAG_END));
    LayoutElement &le = chapter->le;
    le.node = {NODETYPE_CHAPTER, 0, parent};
    // A chapter record holds eight lists, and the commands and walks used on it expect them to
    // exist even when empty.
    for (List **list : {&le.chapters, &le.revisions, &le.articles, &le.styletags, &le.variables, &le.masterpages,
                        &le.pages, &le.pasteboard})
      *list = TV_CreateList(vlmApp, TAG_END);
    le.pagenumbering.modes = le.chapternumbering.modes = NUMBERING_AUTOMATIC;
    talvenor::vlm::setName(le.name, name);
    // Linked in after its lists and name are set, so the document does not hold a half-made
    // chapter. The function returns the layout element inside, which tests cast back to Chapter
    // because it lies at the start of the record.
    TV_AddNodeTail(parent->chapters, chapter);
    return &le;
  }

  // Sets the two flags that make pages face each other, and does just that: the layout is not run,
  // so no spreads appear by themselves.
  static void facing(MasterPage *masterpage) { masterpage->flags |= MPFLAG_SIDES | MPFLAG_FACING; }

  Document *document = nullptr;
  MasterPage *first = nullptr;
};

// ----------------------------------------------------------- master pages

TEST_F(Pages, NewMasterPagesTakeTheirSizeFlagsAndAUniqueName) {
  ASSERT_EQ(run("NewMasterPage A 8.5i 11i LANDSCAPE DOUBLE"), 1);
  EXPECT_EQ(resultText(), "A");
  MasterPage *a = masterPage("A");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->flags & 0xFFFFu, 0x1Bu) << "facing stays as it was";
  EXPECT_EQ(document->currentmasterpage, a);
  EXPECT_EQ(mpgOf(a, SIDE_LEFT)->rect.right, 11 * kInch) << "master-page pages are laid out landscape";
  // The name clashes with A although the case differs, so it gets an ending of its own while the
  // letter typed is kept. Sizes of 0 ask for the default, here 8.5 by 11 inches.
  ASSERT_EQ(run("NewMasterPage a 0 0"), 1);
  const std::string unique = resultText();
  EXPECT_NE(unique, "a");
  EXPECT_EQ(unique.rfind("a", 0), 0u) << unique;
  MasterPage *second = masterPage(unique.c_str());
  ASSERT_NE(second, nullptr);
  // The record keeps the upright size. The page of A checked above was 11 inches wide because of
  // its landscape flag.
  EXPECT_EQ(second->rect.right, 8 * kInch + kInch / 2);
  EXPECT_EQ(second->rect.bottom, 11 * kInch);
  EXPECT_EQ(TV_CountNodes(document->le.masterpages), 3);
  // A width without a height is refused and makes no master page.
  EXPECT_EQ(run("NewMasterPage B 1i"), 0);
  EXPECT_EQ(error(), static_cast<uint32_t>(ERR_INVALIDPARAMETER));
}

// The pointer is kept over Undo and compared after Redo. Undo must therefore take the record out
// of the list without freeing it, or older undo steps that point at it would break.
TEST_F(Pages, NewMasterPageIsOneUndoStep) {
  ASSERT_EQ(run("NewMasterPage A 5i 7i"), 1);
  MasterPage *a = masterPage("A");
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(masterPage("A"), nullptr);
  ASSERT_EQ(run("Redo"), 1);
  EXPECT_EQ(masterPage("A"), a) << "redo brings back the same record";
  EXPECT_EQ(TV_CountNodes(a->mpgs), 3);
  EXPECT_EQ(a->rect.right, 5 * kInch);
}

// The only master page and an unknown name are refused with the same error, so the code alone does
// not tell the two apart. The list is checked as well, to see that the first record is still
// there.
TEST_F(Pages, TheDocumentsFirstMasterPageCannotBeDeleted) {
  EXPECT_EQ(run("DeleteMasterPage"), 0);
  EXPECT_EQ(error(), static_cast<uint32_t>(ERR_NOMASTERPAGE));
  EXPECT_EQ(TV_FirstNode(document->le.masterpages), first);
  EXPECT_EQ(run("DeleteMasterPage MASTERPAGE nowhere"), 0);
  EXPECT_EQ(error(), static_cast<uint32_t>(ERR_NOMASTERPAGE));
}

// Deleting has to keep the record whole, with its pages, guides and master objects, since Undo
// puts that same record back and does not build a copy.
TEST_F(Pages, UndoingADeletionRestoresTheSameMasterPage) {
  ASSERT_EQ(run("NewMasterPage B 0 0"), 1);
  MasterPage *b = masterPage("B");
  // Taken before the deletion so that the page found after Undo can be compared by address.
  MPG *right = mpgOf(b, SIDE_RIGHT);
  ASSERT_EQ(run("AddGuides VERTICAL MPG B:RIGHT AT 1 2"), 1);
  ASSERT_EQ(run("DrawBox 1 1 2 2 MPG B:RIGHT"), 1);
  ASSERT_EQ(TV_CountNodes(right->objects), 1);
  ASSERT_EQ(run("DeleteMasterPage MASTERPAGE B"), 1);
  EXPECT_EQ(masterPage("B"), nullptr);
  // Deleting the current master page leaves the document with none. It does not fall back to the
  // first one.
  EXPECT_EQ(document->currentmasterpage, nullptr);
  ASSERT_EQ(run("Undo"), 1);
  ASSERT_EQ(masterPage("B"), b);
  // The link upward has to be right again too; being in the list is not enough for code that goes
  // from a master page to its element.
  EXPECT_EQ(b->node.parent, &document->le);
  ASSERT_EQ(TV_CountNodes(b->mpgs), 3);
  EXPECT_EQ(mpgOf(b, SIDE_RIGHT), right);
  EXPECT_EQ(guides(right->vguides).size(), 2u);
  EXPECT_EQ(TV_CountNodes(right->objects), 1) << "the master objects come back";
  ASSERT_EQ(run("Redo"), 1);
  EXPECT_EQ(masterPage("B"), nullptr);
}

TEST_F(Pages, MasterPagesAreRenamedListedAndMoved) {
  ASSERT_EQ(run("NewMasterPage B 0 0"), 1);
  ASSERT_EQ(run("NewMasterPage C 0 0"), 1);
  MasterPage *c = masterPage("C");
  // Renaming runs the same check as making: "b" meets B without regard to case and is changed
  // until it is unique.
  ASSERT_EQ(run("SetMasterPageName b MASTERPAGE C"), 1);
  EXPECT_EQ(masterPage("C"), nullptr);
  EXPECT_FALSE(talvenor::vlm::sameName(c->name, "b")) << "made unique against B";
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(masterPage("C"), c);
  ASSERT_EQ(run("GetMasterPages list"), 1);
  EXPECT_EQ(resultInt(), 3);
  ASSERT_EQ(run("SetMasterPageDesc \"for covers\" MASTERPAGE B"), 1);
  ASSERT_EQ(run("GetMasterPageDesc MASTERPAGE B"), 1);
  EXPECT_EQ(resultText(), "for covers");
  // A move to the element the master page is already in is refused as a bad parameter and not
  // quietly accepted.
  EXPECT_EQ(run("MoveMasterPage MASTERPAGE B TO DOCUMENT"), 0) << "it is there already";
  EXPECT_EQ(error(), static_cast<uint32_t>(ERR_INVALIDPARAMETER));
  // A chapter made by hand, as the target of the move. After it, the search from the document no
  // longer finds B, while the search from the chapter does, and the parent link points at the
  // chapter.
  LayoutElement *chapter = addChapter(&document->le, "One");
  ASSERT_EQ(run("MoveMasterPage MASTERPAGE B TO CHAPTER :One"), 1);
  EXPECT_EQ(VLM_SearchMasterPage(&document->le, "B"), nullptr);
  ASSERT_NE(VLM_SearchMasterPage(chapter, "B"), nullptr) << "found from the chapter";
  EXPECT_EQ(VLM_SearchMasterPage(chapter, "B")->node.parent, chapter);
}

TEST_F(Pages, MasterPagesListInTheirOrderAndPageSizesInTheTables) {
  for (const char *name : {"B", "A", "C"}) ASSERT_EQ(run(std::string("NewMasterPage ") + name + " 0 0"), 1);
  std::vector<std::string> names;
  // Starts behind the document's own master page. B, A, C must come back in the order they were
  // made, not by name.
  for (void *node = TV_NextNode(first); node; node = TV_NextNode(node)) {
    char text[80];
    ASSERT_TRUE(talvenor::vlm::nativeName(static_cast<MasterPage *>(node)->name, text, sizeof text));
    names.emplace_back(text);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"B", "A", "C"}));
  ASSERT_EQ(run("GetMasterPages list"), 1);
  EXPECT_EQ(resultInt(), 4);
  ASSERT_EQ(run("GetDefaultPageSizes sizes CUSTOM"), 1);
  // The result counts 20 sizes, but the array holds 21 entries because CUSTOM adds one. A script
  // that loops by the result leaves the custom entry out.
  EXPECT_EQ(resultInt(), 20) << "the custom entry is not counted";
  ASSERT_NE(variable("sizes"), nullptr);
  EXPECT_EQ(TV_CountNodes(variable("sizes")->entries), 21);
  EXPECT_EQ(run("GetDefaultPageSizes"), 0);
  EXPECT_EQ(error(), static_cast<uint32_t>(ERR_INVALIDPARAMETER));
}

// ------------------------------------------------------------- geometry

TEST_F(Pages, GeometrySettingsAreBoundedAndKept) {
  // Column counts are pulled into 1 to 10000 and the command still succeeds: 0 becomes 1 and 20000
  // becomes 10000.
  ASSERT_EQ(run("SetColumnGuides 0 0.25i"), 1);
  EXPECT_EQ(first->columns, 1);
  ASSERT_EQ(run("SetColumnGuides 20000 0.25i"), 1);
  EXPECT_EQ(first->columns, 10000);
  // A spacing of 0 would leave nothing to divide by when snapping, so it is raised to 6350 units,
  // a 288th of an inch.
  ASSERT_EQ(run("SetGrid SNAP 0 0"), 1);
  EXPECT_EQ(first->gridx, 6350);
  EXPECT_EQ(first->gridy, 6350);
  // An offset is kept as what is left over after whole grid steps: 0.6 inch with a spacing of 0.25
  // is two steps and 0.1. The 0.1 given for the other direction is smaller than a step and stays.
  ASSERT_EQ(run("SetGrid SNAP 0.25i 0.25i SNAPOFFSET 0.6i 0.1i"), 1);
  EXPECT_EQ(first->gridoffsetx, kInch / 10);
  EXPECT_EQ(first->gridoffsety, kInch / 10);
  ASSERT_EQ(run("SetMarginGuides 1i 2i 3i 4i"), 1);
  EXPECT_EQ(first->margininside, kInch);
  EXPECT_EQ(first->marginbottom, 4 * kInch);
  // Three of the four margins are refused without touching the stored ones; the top margin of 3
  // inches is still there for the new master page at the end.
  EXPECT_EQ(run("SetMarginGuides 1i 2i 3i"), 0);
  EXPECT_EQ(error(), static_cast<uint32_t>(ERR_INVALIDPARAMETER));
  ASSERT_EQ(run("GetColumnGuides cols"), 1);
  ASSERT_NE(entry("cols", "COUNT"), nullptr);
  EXPECT_EQ(entry("cols", "COUNT")->integer, 10000);
  ASSERT_NE(entry("cols", "GUTTER"), nullptr);
  EXPECT_FLOAT_EQ(entry("cols", "GUTTER")->decimal, 0.25f);
  // The last settings are the defaults of new master pages.
  ASSERT_EQ(run("SetDimensions 5i 7i LANDSCAPE"), 1);
  // Sizes of 0 take the last dimensions set, 5 by 7 inches, and the columns, grid offset and
  // margins follow in the same way. The values checked below all come from commands earlier in
  // this test.
  ASSERT_EQ(run("NewMasterPage N 0 0"), 1);
  MasterPage *made = masterPage("N");
  EXPECT_EQ(made->rect.right, 5 * kInch);
  EXPECT_TRUE(made->flags & MPFLAG_LANDSCAPE);
  EXPECT_EQ(made->columns, 10000);
  EXPECT_EQ(made->gridoffsetx, kInch / 10);
  EXPECT_EQ(made->margintop, 3 * kInch);
}

TEST_F(Pages, GetDimensionsAnswersThePortraitPair) {
  // INDIVIDUAL switches facing off, so one command changes size, orientation, sides and spreads
  // together.
  ASSERT_EQ(run("SetDimensions 8.5i 11i LANDSCAPE DOUBLE INDIVIDUAL"), 1);
  ASSERT_EQ(run("GetDimensions dims"), 1);
  EXPECT_EQ(text(entry("dims", "ORIENTATION")), "LANDSCAPE");
  EXPECT_EQ(text(entry("dims", "SIDES")), "DOUBLE");
  EXPECT_EQ(text(entry("dims", "SPREADS")), "INDIVIDUAL");
  EXPECT_NE(entry("dims", "WIDTH"), nullptr);
  // One Undo has to put back everything that command changed: the landscape flag goes and the
  // facing flag returns.
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_FALSE(first->flags & MPFLAG_LANDSCAPE);
  EXPECT_TRUE(first->flags & MPFLAG_FACING);
  EXPECT_EQ(run("GetDimensions"), 0);
  EXPECT_EQ(error(), static_cast<uint32_t>(ERR_INVALIDPARAMETER));
}

TEST_F(Pages, GuidesAreAddedDeletedAndSet) {
  MPG *right = mpgOf(first, SIDE_RIGHT);
  // The position given twice is stored once, so three numbers make two guides. The horizontal list
  // is not even made.
  ASSERT_EQ(run("AddGuides VERTICAL MPG RIGHT AT 1 1 2"), 1);
  EXPECT_EQ(guides(right->vguides).size(), 2u);
  EXPECT_EQ(right->hguides, nullptr);
  ASSERT_EQ(run("DeleteGuides VERTICAL MPG RIGHT AT 1"), 1);
  ASSERT_EQ(guides(right->vguides).size(), 1u);
  ASSERT_EQ(run("GetGuides g VERTICAL MPG RIGHT"), 1);
  EXPECT_EQ(resultInt(), 1);
  // SetGuides replaces what was there, in both directions at once: the guide left at 2 is gone and
  // the two new ones stand in each list.
  ASSERT_EQ(run("SetGuides BOTH MPG RIGHT AT 3 4"), 1);
  EXPECT_EQ(guides(right->vguides).size(), 2u);
  EXPECT_EQ(guides(right->hguides).size(), 2u);
  // AT with nothing behind it is a valid empty list, and the way to clear the guides.
  ASSERT_EQ(run("SetGuides BOTH MPG RIGHT AT"), 1);
  EXPECT_TRUE(guides(right->vguides).empty());
  EXPECT_TRUE(guides(right->hguides).empty());
  // A missing direction is a bad parameter, whereas a side that cannot be found has an error of
  // its own.
  EXPECT_EQ(run("AddGuides MPG RIGHT AT 1"), 0) << "no direction";
  EXPECT_EQ(error(), static_cast<uint32_t>(ERR_INVALIDPARAMETER));
  EXPECT_EQ(run("AddGuides VERTICAL MPG A:MIDDLE AT 1"), 0);
  EXPECT_EQ(error(), static_cast<uint32_t>(ERR_NOMPG));
}

// Works on a list of its own without a page, so the memory behind it can be checked. Two guides
// are kept and the list has room for three entries: the last one is not in use and marks the end
// for readers such as guides().
TEST_F(Pages, DeletingAGuideShrinksItsListToWhatIsKept) {
  MHandle list = nullptr;
  for (int32_t position : {100, 200, 300}) VLM_AddGuide(&list, position);
  ASSERT_EQ(delete_guide(&list, 200), 1);
  EXPECT_EQ(guides(list), (std::vector<int32_t>{100, 300}));
  EXPECT_EQ(list->size, 3 * sizeof(GuideEntry));
  TV_MHFree(list);
  MHandle none = nullptr;
  // Deleting from a list that was never made counts as done, and it does not make one.
  EXPECT_EQ(delete_guide(&none, 1), 1);
  EXPECT_EQ(none, nullptr);
}

// The side comes from the number a page shows, not from its place: with a first number of 2, page
// 1 shows 2 and is a left page. Inside a spread made by hand the place decides instead.
TEST_F(Pages, SidesFollowTheFirstPageNumberAndSpreads) {
  facing(first);
  document->le.pagenumbering.modes = NUMBERING_CUSTOM;
  document->le.pagenumbering.start = 2;
  EXPECT_EQ(VLM_GetPageSide(&document->le, 1, first), SIDE_LEFT);
  EXPECT_EQ(VLM_GetPageSide(&document->le, 2, first), SIDE_RIGHT);
  document->le.pagenumbering.start = 1;
  // Of pages 2 to 4 the first is left, the last is right and the one between them is in the
  // centre, although 3 would be a right page by its number.
  ASSERT_EQ(run("MakePageSpread PAGE 2 TO 4"), 1);
  EXPECT_EQ(VLM_GetPageSide(&document->le, 2, first), SIDE_LEFT);
  EXPECT_EQ(VLM_GetPageSide(&document->le, 3, first), SIDE_CENTER);
  EXPECT_EQ(VLM_GetPageSide(&document->le, 4, first), SIDE_RIGHT);
}

TEST_F(Pages, AChaptersDefaultMasterPageServesItsEmptyPages) {
  ASSERT_EQ(run("NewMasterPage Cover 0 0 DOCUMENT"), 1);
  ASSERT_EQ(run("NewMasterPage Body 0 0 DOCUMENT"), 1);
  // The element's numbering names the master page for pages without objects. This wins over the
  // one selected for the page as long as the page is empty.
  talvenor::vlm::setName(document->le.pagenumbering.masterpage, "Cover");
  ASSERT_EQ(run("SelectMasterPage NAME Body PAGE 1 RIPPLE"), 1);
  EXPECT_EQ(VLM_FindPageMasterPage(&document->le, 3, nullptr, nullptr), masterPage("Cover"));
  // The first object turns page 3 into a page with content, and its own selection, Body, counts
  // from then on.
  ASSERT_TRUE(box(3));
  EXPECT_EQ(VLM_FindPageMasterPage(&document->le, 3, nullptr, nullptr), masterPage("Body"));
}

// ------------------------------------------------------------------ pages

TEST_F(Pages, NamingAPageMakesOnlyThatPage) {
  LayoutElement *chapter = addChapter(&document->le, "Empty");
  // In the path, the chapter follows the colon and the page number the tilde. Page 5 is made alone
  // in an empty chapter, without pages 1 to 4 before it.
  ASSERT_EQ(run("SetPageName Five PAGE :Empty~5"), 1);
  EXPECT_EQ(pageNumbers(chapter), (std::vector<int32_t>{5}));
  // Asking for the name of a page that does not exist succeeds with an empty answer, and the list
  // checked after it shows that the question did not make the page.
  ASSERT_EQ(run("GetPageName PAGE :Empty~4"), 1);
  EXPECT_EQ(resultText(), "");
  EXPECT_EQ(pageNumbers(chapter), (std::vector<int32_t>{5}));
  // Page names are made unique like those of master pages, again without regard to case.
  ASSERT_EQ(run("SetPageName five PAGE :Empty~6"), 1);
  ASSERT_EQ(run("GetPageName PAGE :Empty~6"), 1);
  EXPECT_NE(resultText(), "five") << "made unique";
  EXPECT_EQ(run("SetPageName"), 0);
  EXPECT_EQ(error(), static_cast<uint32_t>(ERR_INVALIDPARAMETER));
}

// With RIPPLE the selection holds from page 3 on; without it, page 4 has to keep what it had
// before, which means the page after the selected one needs attention too.
TEST_F(Pages, AMasterPageAssignmentRipplesUntilTheNextOne) {
  ASSERT_EQ(run("NewMasterPage B 0 0"), 1);
  MasterPage *b = masterPage("B");
  ASSERT_EQ(run("SelectMasterPage NAME B PAGE 3 RIPPLE"), 1);
  EXPECT_EQ(VLM_FindPageMasterPage(&document->le, 2, nullptr, nullptr), first);
  EXPECT_EQ(VLM_FindPageMasterPage(&document->le, 5, nullptr, nullptr), b);
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(VLM_FindPageMasterPage(&document->le, 5, nullptr, nullptr), first);
  ASSERT_EQ(run("SelectMasterPage NAME B PAGE 3 HIDE INFRONT"), 1);
  // Both start at a value that is neither 0 nor 1, so an output the function failed to write would
  // be noticed.
  uint16_t show = 9, infront = 9;
  EXPECT_EQ(VLM_FindPageMasterPage(&document->le, 3, &show, &infront), b);
  EXPECT_EQ(show, 0);
  EXPECT_EQ(infront, 1);
  EXPECT_EQ(VLM_FindPageMasterPage(&document->le, 4, &show, &infront), first) << "page 4 keeps what it had";
  EXPECT_EQ(show, 1);
  // One query gives several answers: whether the master page is shown as the result, OFF after
  // HIDE, and its name, side and depth in the variables named.
  ASSERT_EQ(run("GetPageMasterPage PAGE 3 MASTERPAGE mp SIDE side DEPTH depth"), 1);
  EXPECT_EQ(resultText(), "OFF");
  EXPECT_EQ(text(variable("mp")), "B");
  EXPECT_EQ(text(variable("depth")), "INFRONT");
}

TEST_F(Pages, APageMadeUnderACaptureGoesWithItsUndoStep) {
  // Making the page between the begin and the end of a capture is what ties it to the undo step.
  // Calls that pass null for the capture make pages that Undo does not know of.
  UndoCapture *capture = VLM_BeginUndoCapture(document, "make");
  Page *made = VLM_AutoPage(&document->le, 9, capture);
  ASSERT_NE(made, nullptr);
  VLM_EndUndoCapture(capture);
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(VLM_FindPage(&document->le, 9), nullptr);
  ASSERT_EQ(run("Redo"), 1);
  EXPECT_EQ(VLM_FindPage(&document->le, 9), made);
}

// The number 32767 is not taken as a page of that number. In an element without pages it makes
// page 1; where pages exist it answers the last one and makes nothing.
TEST_F(Pages, AnyPageIsMadeOnlyInAnEmptyLayoutElement) {
  LayoutElement *chapter = addChapter(&document->le, "Empty");
  Page *made = VLM_AutoPage(chapter, 32767, nullptr);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->number, 1);
  EXPECT_EQ(VLM_AutoPage(&document->le, 32767, nullptr), VLM_FindPage(&document->le, 5));
  EXPECT_EQ(pageNumbers(&document->le), (std::vector<int32_t>{1, 2, 3, 4, 5})) << "no second page 5";
}

// A page does not keep its own orientation. It is worked out through the master page at the time
// of the call, so changing the flag is seen at once without a new layout.
TEST_F(Pages, LandscapeIsTheGoverningMasterPages) {
  first->flags |= MPFLAG_LANDSCAPE;
  EXPECT_EQ(VLM_IsLandscape(VLM_FindPage(&document->le, 2)), 1);
  first->flags &= ~MPFLAG_LANDSCAPE;
  EXPECT_EQ(VLM_IsLandscape(VLM_FindPage(&document->le, 2)), 0);
  EXPECT_EQ(VLM_IsLandscape(first), 0);
}

// -------------------------------------------------------------- numbering

TEST_F(Pages, PageCountsFollowTheLastPageWithObjects) {
  make(7, 0);
  ASSERT_TRUE(box(5));
  // Seven pages exist, but the length is 5, because the last two hold no objects.
  VLM_UpdatePageRange(document, nullptr);
  EXPECT_EQ(document->le.pagenumbering.length, 5);
  // The low four bits choose how the pages start and the next four how they end. An even end
  // rounds the 5 up to 6.
  document->le.pagenumbering.modes = NUMBERING_AUTOODD | (NUMBERING_AUTOEVEN << 4);
  VLM_UpdatePageRange(document, nullptr);
  EXPECT_EQ(document->le.pagenumbering.length, 6);
  EXPECT_EQ(VLM_GetNextPageNumber(&document->le), 6);
}

TEST_F(Pages, ChaptersStartWhereTheDocumentEnds) {
  // Drawing on page 6 makes that page first, since the document was made with five. The document
  // then ends at 6, and a chapter starts at 7, or at 8 when it has to start on an even page.
  ASSERT_TRUE(box(6));
  LayoutElement *chapter = addChapter(&document->le, "Next");
  struct Case {
    uint16_t mode;
    int32_t start;
  };
  for (const Case c : {Case{NUMBERING_AUTOODD, 7}, Case{NUMBERING_AUTOEVEN, 8}, Case{NUMBERING_AUTOMATIC, 7}}) {
    chapter->pagenumbering.modes = c.mode;
    VLM_UpdatePageRange(document, nullptr);
    EXPECT_EQ(chapter->pagenumbering.start, c.start) << c.mode;
  }
}

// The count of the lower chapters runs on from one parent to the next: a and b under One are 1 and
// 2, c and d under Two are 3 and 4.
TEST_F(Pages, SubChaptersAreNumberedAcrossTheirParents) {
  LayoutElement *one = addChapter(&document->le, "One");
  LayoutElement *two = addChapter(&document->le, "Two");
  std::vector<LayoutElement *> subs{addChapter(one, "a"), addChapter(one, "b"), addChapter(two, "c"),
                                    addChapter(two, "d")};
  VLM_UpdatePageRange(document, nullptr);
  EXPECT_EQ(reinterpret_cast<Chapter *>(one)->number, 1);
  EXPECT_EQ(reinterpret_cast<Chapter *>(two)->number, 2);
  // The cast back from the layout element to its chapter relies on the element lying at the start
  // of the record.
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(reinterpret_cast<Chapter *>(subs[i])->number, i + 1);
}

// ---------------------------------------------------------------- spreads

TEST_F(Pages, AutomaticSpreadsPairLeftPagesWithTheRightAfterThem) {
  make(4, 1);
  // Page 1 is a right page and stays alone. Page 4 gets a spread although its partner does not
  // exist yet, so the range 4-5 covers one page.
  EXPECT_EQ(spreads(&document->le), (std::vector<Range>{{2, 3}, {4, 5}}));
  Spread *spread = spreadAt(&document->le, 2);
  ASSERT_NE(spread, nullptr);
  // Two pages of 8.5 inches side by side. Page 3 is measured from the spread's corner and so
  // begins 8.5 inches in.
  EXPECT_EQ(spread->rect.right, 17 * kInch);
  EXPECT_EQ(spread->rect.bottom, 11 * kInch);
  EXPECT_EQ(VLM_FindPage(&document->le, 3)->rect.left, 8 * kInch + kInch / 2);
  // With a first number of 2, page 1 becomes a left page and the pairs shift by one. The pages are
  // made one after the other, so the spreads have to come out right as the document grows.
  make(0, 1);
  document->le.pagenumbering.modes = NUMBERING_AUTOEVEN;
  document->le.pagenumbering.start = 2;
  for (int32_t number = 1; number <= 4; ++number) ASSERT_NE(VLM_AutoPage(&document->le, number, nullptr), nullptr);
  EXPECT_EQ(spreads(&document->le), (std::vector<Range>{{1, 2}, {3, 4}}));
  EXPECT_EQ(pageNumbers(&document->le), (std::vector<int32_t>{1, 2, 3, 4}));
}

// Pages 4 and 5 were a pair when the document was made. Selecting a single-sided master page from
// 4 on has to take that spread apart again, without touching 2-3.
TEST_F(Pages, ASingleSidedMasterPageEndsThePairing) {
  make(6, 1);
  ASSERT_EQ(run("NewMasterPage Single 0 0 SINGLE"), 1);
  ASSERT_EQ(run("SelectMasterPage NAME Single PAGE 4 RIPPLE"), 1);
  EXPECT_EQ(spreads(&document->le), (std::vector<Range>{{2, 3}}));
}

// A command that makes a page in a facing document pairs it into a spread
// in the same undo step: undo takes the spread back with the page.
TEST_F(Pages, UndoingAMadePageTakesBackTheSpreadItWasPairedInto) {
  make(3, 1);
  ASSERT_EQ(spreads(&document->le), (std::vector<Range>{{2, 3}}));
  // The command makes page 4, and the pairing that follows belongs to the same undo step. If the
  // two were recorded apart, one Undo would leave a spread around a missing page.
  ASSERT_EQ(run("CreateColumns PAGE 4 UNLINKED"), 1) << errorText();
  ASSERT_EQ(spreads(&document->le), (std::vector<Range>{{2, 3}, {4, 5}}));
  Page *made = VLM_FindPage(&document->le, 4);
  ASSERT_NE(made, nullptr);
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(spreads(&document->le), (std::vector<Range>{{2, 3}}));
  EXPECT_EQ(pageNumbers(&document->le), (std::vector<int32_t>{1, 2, 3}));
  // The page, kept for redo, was taken out of its spread before it went.
  EXPECT_EQ(made->node.parent, &document->le);
  ASSERT_EQ(run("Redo"), 1);
  EXPECT_EQ(VLM_FindPage(&document->le, 4), made);
  EXPECT_EQ(spreads(&document->le), (std::vector<Range>{{2, 3}, {4, 5}}));
  EXPECT_EQ(pageNumbers(&document->le), (std::vector<int32_t>{1, 2, 3, 4}));
  // A second Undo after Redo has to give the same result as the first, which it would not if Redo
  // lost part of the record.
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(spreads(&document->le), (std::vector<Range>{{2, 3}}));
}

TEST_F(Pages, ObjectsOfASpreadLieOnTheSpread) {
  make(3, 1);
  // Ten inches from the left of the spread is 1.5 inches into page 3, which begins at 8.5.
  ASSERT_TRUE(box(3, 10));
  Spread *spread = spreadAt(&document->le, 2);
  ASSERT_NE(spread, nullptr);
  ASSERT_EQ(TV_CountNodes(spread->objects), 1);
  auto *object = static_cast<Object *>(TV_FirstNode(spread->objects));
  EXPECT_EQ(object->coordbox.left, 10 * kInch) << "in the spread's coordinates";
  // The object hangs in the spread's list, so its page cannot be read from its parent; it is found
  // by where the object lies.
  EXPECT_EQ(VLM_TrueParentPG(object), VLM_FindPage(&document->le, 3));
  // Moving the object to its page also subtracts the page's place on the spread: 10 - 8.5 = 1.5
  // inches. Doing one without the other would make the object jump.
  ASSERT_EQ(VLM_ObjectsOutOfSpread(spread, nullptr), 1);
  Page *third = VLM_FindPage(&document->le, 3);
  ASSERT_EQ(TV_CountNodes(third->objects), 1) << "back on its page";
  EXPECT_EQ(object->coordbox.left, kInch + kInch / 2) << "in the page's coordinates";
}

TEST_F(Pages, MakePageSpreadTakesPagesFromAHandMadeSpread) {
  make(5, 0);
  ASSERT_EQ(run("MakePageSpread PAGE 3 TO 4"), 1);
  ASSERT_TRUE(box(4, 10));
  VLM_UpdatePageRange(document, nullptr);
  // The new spread takes page 3 out of 3-4. A spread of one page is not kept, so page 4 goes back
  // to the document, and its object with it.
  ASSERT_EQ(run("MakePageSpread PAGE 2 TO 3"), 1);
  EXPECT_EQ(spreads(&document->le), (std::vector<Range>{{2, 3}}));
  Page *four = VLM_FindPage(&document->le, 4);
  ASSERT_NE(four, nullptr);
  EXPECT_EQ(four->node.parent, &document->le);
  EXPECT_EQ(TV_CountNodes(four->objects), 1) << "page 4 keeps its objects";
  // Naming one page is the way to undo a spread by command.
  ASSERT_EQ(run("MakePageSpread PAGE 3"), 1);
  EXPECT_TRUE(spreads(&document->le).empty()) << "one page dissolves its spread";
  // A range typed backwards is refused, unlike a range of one page.
  EXPECT_EQ(run("MakePageSpread PAGE 3 TO 2"), 0);
  EXPECT_EQ(error(), static_cast<uint32_t>(ERR_INVALIDPARAMETER));
}

// An object on the right-hand page of a spread made by hand belongs to that
// page while on the spread, and keeps its place on it when the spread is
// broken, whichever way; a spread holds the pages it covers and no others.
TEST_F(Pages, BreakingAHandMadeSpreadKeepsObjectsInPlaceOnTheirPages) {
  struct Case {
    int32_t facing;
    const char *breaking;
    bool drawnFirst;  // on page 4 before the spread took it in
    // Used together with drawnFirst: 1 is measured on page 4 alone, 10 on the spread of pages 3
    // and 4.
    int32_t left;     // inches from the left of what it is drawn on
    COORD onPage;     // from the left of page 4 at the end
  } cases[] = {
      {0, "MakePageSpread PAGE 3", true, 1, kInch},
      {0, "MakePageSpread PAGE 2 TO 3", true, 1, kInch},
      {0, "MakePageSpread PAGE 3", false, 10, kInch + kInch / 2},
      {0, "MakePageSpread PAGE 2 TO 3", false, 10, kInch + kInch / 2},
      {0, "MakePageSpread PAGE 4 TO 5", false, 10, kInch + kInch / 2},
      {1, "MakePageSpread PAGE 3", false, 10, kInch + kInch / 2},
      {1, "MakePageSpread PAGE 4 TO 5", false, 10, kInch + kInch / 2},
  };
  // The pages a spread holds outside the numbers it covers.
  const auto strays = [](Spread *spread) {
    // An empty answer means that each page in the spread's list has a number the spread covers.
    std::vector<int32_t> numbers;
    for (void *page = TV_FirstNode(spread->pages); page; page = TV_NextNode(page))
      if (static_cast<Page *>(page)->number < spread->first || static_cast<Page *>(page)->number > spread->last)
        numbers.push_back(static_cast<Page *>(page)->number);
    return numbers;
  };
  for (const Case &c : cases) {
    const std::string what = std::string(c.facing ? "facing, " : "") + c.breaking +
                             (c.drawnFirst ? ", drawn on the page" : ", drawn on the spread");
    make(5, c.facing);
    if (c.drawnFirst) {
      ASSERT_TRUE(box(4, c.left));
    }
    // Takes page 4 into the spread. An object drawn on it beforehand has to be moved from the
    // page's coordinates to the spread's.
    ASSERT_EQ(run("MakePageSpread PAGE 3 TO 4"), 1);
    if (!c.drawnFirst) {
      ASSERT_TRUE(box(4, c.left));
    }
    Spread *spread = spreadAt(&document->le, 3);
    ASSERT_NE(spread, nullptr);
    EXPECT_TRUE(strays(spread).empty()) << what;
    ASSERT_EQ(TV_CountNodes(spread->objects), 1) << what;
    auto *object = static_cast<Object *>(TV_FirstNode(spread->objects));
    // 17 / 2 is the 8.5 inches of page 3 in whole-number arithmetic. An object 1 inch into page 4
    // then lies at 9.5, and one drawn at 10 is 1.5 into the page.
    EXPECT_EQ(object->coordbox.left, kInch * 17 / 2 + c.onPage) << what << ": in the spread's coordinates";
    EXPECT_EQ(VLM_TrueParentPG(object), VLM_FindPage(&document->le, 4)) << what;
    ASSERT_EQ(run(c.breaking), 1) << what;
    // Looks at all five numbers, since breaking one spread may make others around it, above all
    // where pages face each other.
    for (int32_t number = 1; number <= 5; ++number) {
      Spread *any = spreadAt(&document->le, number);
      EXPECT_TRUE(!any || strays(any).empty()) << what << ", page " << number;
    }
    Page *four = VLM_FindPage(&document->le, 4);
    ASSERT_NE(four, nullptr);
    EXPECT_EQ(VLM_TrueParentPG(object), four) << what;
    CBBox parent{};
    // At the end the object may hang on page 4 itself or on a new spread 4-5. Subtracting the
    // parent's corner from the page's gives the page's place on that parent, so one check covers
    // both.
    VLM_GetPageDimensions(object->node.parent, &parent);
    EXPECT_EQ(object->coordbox.left - (four->rect.left - parent.left), c.onPage) << what << ": from page 4's left";
  }
}

// ------------------------------------------------- insert, delete and move

TEST_F(Pages, InsertingPagesMovesTheLaterOnesUp) {
  // Pages 3 to 5 become 5 to 7. The new numbers 3 and 4 are left as a gap without page records,
  // which is why the list jumps from 2 to 5.
  ASSERT_EQ(run("InsertPage PAGE 3 COUNT 2"), 1);
  EXPECT_EQ(pageNumbers(&document->le), (std::vector<int32_t>{1, 2, 5, 6, 7}));
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(pageNumbers(&document->le), (std::vector<int32_t>{1, 2, 3, 4, 5}));
  // COUNT without a number, a count of 0 and one that is too large are refused before a page is
  // renumbered.
  for (const char *bad : {"InsertPage PAGE 3 COUNT", "InsertPage PAGE 3 COUNT 0", "InsertPage PAGE 3 COUNT 40000"}) {
    EXPECT_EQ(run(bad), 0) << bad;
    EXPECT_EQ(error(), static_cast<uint32_t>(ERR_INVALIDPARAMETER)) << bad;
  }
  EXPECT_EQ(pageNumbers(&document->le), (std::vector<int32_t>{1, 2, 3, 4, 5}));
}

// Page 3 is the right half of the spread 2-3, so the new page falls inside it. The spread grows to
// 2-4 and loses its automatic flag, because the pairing pass makes pairs and would not keep three
// pages together.
TEST_F(Pages, InsertingIntoAnAutomaticSpreadMakesItHandMade) {
  make(4, 1);
  ASSERT_EQ(run("InsertPage PAGE 3"), 1);
  Spread *spread = spreadAt(&document->le, 2);
  ASSERT_NE(spread, nullptr);
  EXPECT_EQ(spread->first, 2);
  EXPECT_EQ(spread->last, 4);
  EXPECT_FALSE(spread->flags & SPREADFLAG_AUTOMATIC);
  ASSERT_EQ(run("DeletePage PAGE 3"), 1);
  // Looked up again after the command rather than using the earlier pointer, as deleting a page
  // may change the spreads.
  spread = spreadAt(&document->le, 2);
  ASSERT_NE(spread, nullptr);
  EXPECT_EQ(spread->last, 3);
}

TEST_F(Pages, DeletingPagesWithObjectsNeedsForce) {
  ASSERT_TRUE(box(2));
  // One page with an object is enough to refuse the whole range; page 3, which is empty, stays
  // too.
  EXPECT_EQ(run("DeletePage PAGE 2 TO 3"), 0);
  EXPECT_EQ(error(), static_cast<uint32_t>(ERR_INVALIDPARAMETER));
  EXPECT_EQ(pageNumbers(&document->le), (std::vector<int32_t>{1, 2, 3, 4, 5}));
  Page *two = VLM_FindPage(&document->le, 2);
  ASSERT_EQ(run("DeletePage PAGE 2 TO 3 FORCE"), 1);
  EXPECT_EQ(pageNumbers(&document->le), (std::vector<int32_t>{1, 2, 3}));
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(pageNumbers(&document->le), (std::vector<int32_t>{1, 2, 3, 4, 5}));
  // The same record comes back with its object, so pointers held by earlier undo steps stay good.
  EXPECT_EQ(VLM_FindPage(&document->le, 2), two);
  EXPECT_EQ(TV_CountNodes(two->objects), 1) << "the objects come back";
}

TEST_F(Pages, MovingPagesRenumbersAroundThem) {
  make(7, 0);
  Page *two = VLM_FindPage(&document->le, 2);
  Page *four = VLM_FindPage(&document->le, 4);
  // Pages 4 and 5 close up to 2 and 3, and the moved pages take 4 and 5, just before 6. The list
  // of numbers looks the same as before, so the test follows two records by address.
  ASSERT_EQ(run("MovePage PAGE 2 TO 3 BEFORE 6"), 1);
  EXPECT_EQ(pageNumbers(&document->le), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(two->number, 4);
  EXPECT_EQ(four->number, 2);
  // The target 4 lies inside the range being moved and has no meaning once the range is taken out.
  EXPECT_EQ(run("MovePage PAGE 2 TO 5 BEFORE 4"), 0);
  EXPECT_EQ(error(), static_cast<uint32_t>(ERR_INVALIDPARAMETER));
  EXPECT_EQ(run("MovePage PAGE 2"), 0);
  EXPECT_EQ(error(), static_cast<uint32_t>(ERR_INVALIDPARAMETER));
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(two->number, 2);
  EXPECT_EQ(four->number, 4);
}

// ------------------------------------------------------------- the walks

// The walk of VLM_AutoPage: the page found, or where a new one goes, with
// the highest number passed and the master-object bits of the last page
// passed (each page passed replaces them).
TEST_F(Pages, TheAutoPageWalkFindsThePageOrItsPlace) {
  make(5, 1);
  Spread *pair = spreadAt(&document->le, 4);
  ASSERT_NE(pair, nullptr);
  // Page k carries the bits k % 4: 1, 2, 3, 0, 1.
  for (int32_t k = 1; k <= 5; ++k) {
    Page *page = VLM_FindPage(&document->le, k);
    ASSERT_NE(page, nullptr);
    // Gives the pages different bits, so the value the walk hands back tells which page it passed
    // last.
    page->flags = (page->flags & ~3u) | static_cast<uint32_t>(k % 4);
  }
  struct Case {
    int32_t number;
    int32_t page;  // 0: none
    bool entered;
    int32_t highest;
    uint32_t bits;  // of the last page passed, 3 (as given) when none
  };
  // Spreads 2-3 and 4-5; page 6 would enter neither.
  const Case cases[] = {{1, 1, false, 1, 3}, {3, 3, true, 2, 2}, {5, 5, true, 4, 0}, {6, 0, false, 5, 1}};
  for (const Case &c : cases) {
    int32_t highest = 1;
    Spread *entered = nullptr;
    // Not a real node, merely something other than null, so that a null afterwards must have been
    // written by the walk.
    void *before = reinterpret_cast<void *>(1);
    uint32_t flags = 0x10000000u | 3u;
    Page *page = recursive_autopage(TV_FirstNode(document->le.pages), c.number, &highest, &entered, &before, &flags);
    EXPECT_EQ(page ? page->number : 0, c.page) << c.number;
    EXPECT_EQ(entered != nullptr, c.entered) << c.number;
    if (!c.page) {
      EXPECT_EQ(before, nullptr) << c.number << ": at the end";
    }
    EXPECT_EQ(highest, c.highest) << c.number;
    EXPECT_EQ(flags, 0x10000000u | c.bits) << c.number << ": only the master-object bits change";
  }

  // Pages 1, 2 and 5: page 3 goes before page 5; nothing at all: the end.
  make(5, 0);
  for (int32_t gone : {3, 4}) {
    Page *page = VLM_FindPage(&document->le, gone);
    // Taken out of the list first and deleted after it, both without an undo capture.
    ASSERT_TRUE(VLM_RemoveHNode(document->le.pages, page, nullptr));
    VLM_DeletePage(page, nullptr);
  }
  int32_t highest = 1;
  Spread *entered = nullptr;
  void *before = nullptr;
  uint32_t flags = 0;
  EXPECT_EQ(recursive_autopage(TV_FirstNode(document->le.pages), 3, &highest, &entered, &before, &flags), nullptr);
  EXPECT_EQ(before, VLM_FindPage(&document->le, 5));
  EXPECT_EQ(highest, 2);
  highest = 1;
  // Set to something other than null again, because an empty list has to answer null itself.
  before = document;
  EXPECT_EQ(recursive_autopage(nullptr, 3, &highest, &entered, &before, &flags), nullptr);
  EXPECT_EQ(before, nullptr);
  EXPECT_EQ(highest, 1);
  EXPECT_EQ(entered, nullptr);
}

// The pairing step: with facing, a left page waits for the right page
// after it; a second left page drops the one waiting; without facing
// nothing waits.
TEST_F(Pages, ThePairingStepPairsALeftPageWithTheNextRightOne) {
  struct Case {
    int32_t offset;
    bool facing;
    std::vector<int32_t> numbers;
    std::vector<Range> wanted;
  };
  // The offset is added to the number, and an even sum is a left page: with 1, page 1 is left and
  // pairs with 2. In 2, 4, 5 the second left page clears the one waiting and does not wait itself,
  // so 5 finds no partner and no pair comes out.
  const Case cases[] = {
      {0, true, {1, 2, 3, 4, 5}, {{2, 3}, {4, 5}}},
      {1, true, {1, 2, 3, 4}, {{1, 2}, {3, 4}}},
      {0, true, {2, 4, 5}, {}},
      {0, false, {2, 3}, {}},
  };
  for (const Case &c : cases) {
    talvenor::vlm::pages::Pairing pairing{&document->le, c.offset, c.facing};
    for (const int32_t number : c.numbers) check_autospread(pairing, number);
    EXPECT_EQ(pairing.wanted, c.wanted) << c.offset << " " << c.facing;
  }
  talvenor::vlm::pages::Pairing pairing{&document->le, 0, true};
  check_autospread(pairing, 2);
  EXPECT_EQ(pairing.pending, 2);
  // Facing is read at each step, so a change of master page halfway through the pages takes effect
  // at once.
  pairing.facing = false;
  check_autospread(pairing, 3);
  EXPECT_EQ(pairing.pending, 0) << "facing off drops the waiting page";
  EXPECT_TRUE(pairing.wanted.empty());
}

// A page laid out at a point gets its master page's size there; a spread
// lays its pages side by side (portrait) or one above the other
// (landscape); other nodes are refused.
TEST_F(Pages, PagesAndSpreadsAreLaidOutAtAPoint) {
  make(3, 1);
  Page *one = VLM_FindPage(&document->le, 1);
  // The corner given is added to the size: the right edge is 1 inch plus the letter width and not
  // the width alone.
  ASSERT_EQ(recursive_setspreaddimension(&document->le, one, kInch, 2 * kInch, nullptr), 1);
  EXPECT_EQ(one->rect.left, kInch);
  EXPECT_EQ(one->rect.top, 2 * kInch);
  EXPECT_EQ(one->rect.right, kInch + LETTER_WIDTH);
  EXPECT_EQ(one->rect.bottom, 2 * kInch + LETTER_HEIGHT);

  Spread *spread = spreadAt(&document->le, 2);
  ASSERT_NE(spread, nullptr);
  ASSERT_EQ(recursive_setspreaddimension(&document->le, spread, 0, 0, nullptr), 1);
  EXPECT_EQ(spread->rect.right, 2 * LETTER_WIDTH);
  EXPECT_EQ(spread->rect.bottom, LETTER_HEIGHT);
  EXPECT_EQ(VLM_FindPage(&document->le, 3)->rect.left, LETTER_WIDTH);

  // The flag is set straight on the record, so the spread has to be laid out again by hand. A
  // turned page is as wide as the letter height, and two of them stacked are two letter widths
  // tall; page 3 begins one letter width down.
  first->flags |= MPFLAG_LANDSCAPE;
  ASSERT_EQ(recursive_setspreaddimension(&document->le, spread, 0, 0, nullptr), 1);
  EXPECT_EQ(spread->rect.right, LETTER_HEIGHT) << "landscape pages, one above the other";
  EXPECT_EQ(spread->rect.bottom, 2 * LETTER_WIDTH);
  EXPECT_EQ(VLM_FindPage(&document->le, 3)->rect.top, LETTER_WIDTH);

  // Null and nodes that are neither page nor spread answer 0 and change nothing.
  EXPECT_EQ(recursive_setspreaddimension(&document->le, first, 0, 0, nullptr), 0) << "a master page";
  EXPECT_EQ(recursive_setspreaddimension(&document->le, nullptr, 0, 0, nullptr), 0);
  EXPECT_EQ(recursive_setspreaddimension(nullptr, one, 0, 0, nullptr), 0);
}

// The automatic-spread pass and a spread made by hand, called directly.
TEST_F(Pages, SpreadsAreMadeByThePassAndByHand) {
  make(4, 0);
  EXPECT_TRUE(spreads(&document->le).empty());
  // Setting the flags makes no spreads by itself. The pass called next does, with the master page
  // handed to it.
  first->flags |= MPFLAG_SIDES | MPFLAG_FACING;
  ASSERT_EQ(autospread(&document->le, first, nullptr), 1);
  EXPECT_EQ(spreads(&document->le), (std::vector<Range>{{2, 3}, {4, 5}}));
  // Without a master page there is no facing, so the pass removes the automatic spreads and puts
  // their pages back into the element in order.
  ASSERT_EQ(autospread(&document->le, nullptr, nullptr), 1);
  EXPECT_TRUE(spreads(&document->le).empty()) << "no master page: no facing pages";
  EXPECT_EQ(pageNumbers(&document->le), (std::vector<int32_t>{1, 2, 3, 4}));
  EXPECT_EQ(autospread(nullptr, first, nullptr), 0);

  Spread *made = VLM_MakePageSpread(&document->le, 2, 3, nullptr);
  ASSERT_NE(made, nullptr);
  EXPECT_FALSE(made->flags & SPREADFLAG_AUTOMATIC);
  EXPECT_EQ(TV_CountNodes(made->pages), 2);
  // The spread takes the place its pages had, right behind page 1, and the two pages move into its
  // own list.
  EXPECT_EQ(TV_NextNode(VLM_FindPage(&document->le, 1)), made);
  // Pages 7 and 8 do not exist. The spread is made all the same, with an empty list, and is not
  // given any pages.
  Spread *after = VLM_MakePageSpread(&document->le, 7, 8, nullptr);
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(TV_LastNode(document->le.pages), after) << "past every page: appended";
  EXPECT_TRUE(TV_IsListEmpty(after->pages));
  EXPECT_EQ(spreads(&document->le), (std::vector<Range>{{2, 3}, {7, 8}}));
  EXPECT_EQ(VLM_MakePageSpread(nullptr, 2, 3, nullptr), nullptr);
}

namespace {

// Every page's box and the spreads, to compare a layout with another.
struct PageLayout {
  std::vector<std::pair<int32_t, std::vector<COORD>>> pages;
  std::vector<Range> spreads;
  // Compares the two vectors member by member, so number, box and order all have to agree.
  bool operator==(const PageLayout &) const = default;
};

// Copies the boxes as stored. For pages inside a spread these are their places on the spread,
// entered in the order the walk meets them.
PageLayout layoutOf(LayoutElement *element) {
  PageLayout layout;
  const auto add = [&](void *node) {
    const CBBox &r = static_cast<Page *>(node)->rect;
    layout.pages.push_back({static_cast<Page *>(node)->number, {r.left, r.top, r.right, r.bottom}});
  };
  for (void *node = TV_FirstNode(element->pages); node; node = TV_NextNode(node)) {
    if (static_cast<TreeNode *>(node)->nodetype == NODETYPE_PAGE) {
      add(node);
      continue;
    }
    auto *spread = static_cast<Spread *>(node);
    layout.spreads.emplace_back(spread->first, spread->last);
    for (void *page = TV_FirstNode(spread->pages); page; page = TV_NextNode(page)) add(page);
  }
  return layout;
}

}  // namespace

// A page added past the last one, with an object drawn on it, lays out no
// other page, at any length of document, where the pages face nowhere;
// where they face, or after a change the pass reads, the pass runs. The
// layout is always the one the whole pass makes.
TEST_F(Pages, APageAddedAtTheEndLaysOutOnlyWhatChanged) {
  struct Case {
    const char *what;
    int32_t pages;
    bool facing;  // the pass runs for each page added
  };
  const Case cases[] = {
      {"4 pages, single", 4, false},
      {"40 pages, single", 40, false},
      {"4 pages, facing", 4, true},
      {"40 pages, facing", 40, true},
  };
  using talvenor::vlm::pages::pagesLaidOut;
  for (const Case &c : cases) {
    make(c.pages, 0);
    const uint32_t sides = MPFLAG_SIDES | MPFLAG_FACING;
    if (c.facing) {
      ASSERT_EQ(VLM_SetMasterPageDim(first, 0, 0, sides, sides, nullptr), 1);
    }
    ASSERT_EQ(VLM_UpdatePageRange(document, nullptr), 1) << c.what;
    for (int32_t number = c.pages + 1; number <= c.pages + 3; ++number) {
      // A count of pages laid out so far. Comparing it before and after shows whether the pass
      // ran, which the finished layout could not show.
      const uint64_t before = pagesLaidOut();
      ASSERT_NE(VLM_AutoPage(&document->le, number, nullptr), nullptr) << c.what;
      ASSERT_TRUE(box(number)) << c.what;
      EXPECT_EQ(pagesLaidOut() > before, c.facing) << c.what << ", page " << number;
      // Taken before the whole pass runs, then compared with the layout after it. If the short way
      // skipped a page it should have placed, the two would differ.
      const PageLayout fast = layoutOf(&document->le);
      ASSERT_EQ(autospread(&document->le, first, nullptr), 1);
      EXPECT_EQ(layoutOf(&document->le), fast) << c.what << ", page " << number;
    }
    EXPECT_EQ(document->le.pagenumbering.length, c.pages + 3) << c.what;
    EXPECT_EQ(spreads(&document->le).empty(), !c.facing) << c.what;
  }

  // A master page's size changed after the layout settled: every page
  // follows, as the whole pass lays them out.
  make(6, 0);
  ASSERT_EQ(VLM_UpdatePageRange(document, nullptr), 1);
  ASSERT_EQ(VLM_SetMasterPageDim(first, LETTER_WIDTH / 2, LETTER_HEIGHT / 2, 0, 0, nullptr), 1);
  // Read after the size was changed, so the difference of 6 belongs to the update alone: one
  // layout for each of the six pages.
  const uint64_t before = talvenor::vlm::pages::pagesLaidOut();
  ASSERT_EQ(VLM_UpdatePageRange(document, nullptr), 1);
  EXPECT_EQ(talvenor::vlm::pages::pagesLaidOut() - before, 6u);
  for (const auto &[number, box] : layoutOf(&document->le).pages)
    EXPECT_EQ(box, (std::vector<COORD>{0, 0, LETTER_WIDTH / 2, LETTER_HEIGHT / 2})) << "page " << number;
}

// The page index answers every page, place, master page and page count as
// the walks along the pages do, after each kind of page edit and its undo
// and redo; pages added at the end with a frame each keep it without
// reading the list again.
TEST_F(Pages, ThePageIndexAnswersAsTheWalks) {
  namespace pages = talvenor::vlm::pages;
  const auto sameAnswers = [&](const std::string &step) {
    LayoutElement *element = &document->le;
    EXPECT_EQ(VLM_GetLayoutElementPageCount(element), pages::walkedPageCount(element)) << step;
    // From 0 to 14, so the index is also asked for numbers before the first page, in gaps and past
    // the end, where the walk finds nothing.
    for (int32_t number = 0; number <= 14; ++number) {
      int32_t highest = 1;
      Spread *entered = nullptr;
      void *before = nullptr;
      uint32_t flags = 0;
      Page *walked = recursive_autopage(TV_FirstNode(element->pages), number, &highest, &entered, &before, &flags);
      EXPECT_EQ(VLM_FindPage(element, number), walked) << step << ", page " << number;
      // The two pairs start with different values. If neither function wrote its answers, the
      // comparisons below would fail instead of agreeing by chance.
      uint16_t show = 9, infront = 9, walkedShow = 8, walkedInfront = 8;
      EXPECT_EQ(VLM_FindPageMasterPage(element, number, &show, &infront),
                pages::walkedMasterPage(element, number, &walkedShow, &walkedInfront))
          << step << ", page " << number;
      EXPECT_EQ(show, walkedShow) << step << ", page " << number;
      EXPECT_EQ(infront, walkedInfront) << step << ", page " << number;
    }
  };
  struct Case {
    int32_t pages, spreads;
    std::vector<std::string> steps;
  };
  // Each step is one edit; one the command refuses still leaves answers to
  // compare.
  const Case cases[] = {
      {6,
       0,
       {"DrawBox 1 1 2 2 PAGE 4", "MovePage PAGE 2 TO 3 BEFORE 6", "Undo", "Redo", "InsertPage PAGE 3 COUNT 2", "Undo",
        "Redo", "DeletePage PAGE 1 TO 2 FORCE", "Undo"}},
      {6,
       0,
       {"NewMasterPage B 0 0", "SelectMasterPage NAME B PAGE 3 RIPPLE", "SelectMasterPage NAME B PAGE 5 HIDE INFRONT",
        "Undo", "Undo", "Redo", "DrawBox 1 1 2 2 PAGE 6", "DeletePage PAGE 6 FORCE", "Undo"}},
      {7,
       2,
       {"DrawBox 1 1 2 2 PAGE 3", "InsertPage PAGE 3", "DeletePage PAGE 3", "MovePage PAGE 1 BEFORE 5", "Undo",
        "DrawBox 1 1 2 2 PAGE 7", "Undo"}},
  };
  for (const Case &c : cases) {
    make(c.pages, c.spreads);
    sameAnswers("made");
    int32_t done = 0;
    for (const std::string &step : c.steps) {
      // Counts the steps that worked. The answers are compared after a refused step too, since it
      // must not leave the index out of date.
      done += run(step) != 0;
      sameAnswers(step);
    }
    // Allows two refused steps in a case, but no more, so the comparison cannot pass on a document
    // that was hardly edited.
    EXPECT_GE(done, static_cast<int32_t>(c.steps.size()) - 2) << "the edits were made";
    // A page past a gap, and pages made at the end with a frame on each.
    ASSERT_NE(VLM_AutoPage(&document->le, 12, nullptr), nullptr);
    sameAnswers("page 12");
    ASSERT_NE(pages::pageIndexOf(&document->le), nullptr);
    // The number of times the index has read the page list. Pages 13 and 14 are added at the end
    // and drawn on, and the count has to stay where it was.
    const uint64_t reads = pages::pageIndexOf(&document->le)->reads;
    for (int32_t number = 13; number <= 14; ++number) {
      ASSERT_NE(VLM_AutoPage(&document->le, number, nullptr), nullptr);
      ASSERT_TRUE(box(number));
      sameAnswers("page " + std::to_string(number));
    }
    // Checked for the documents without spreads alone. With facing pages, adding a page also
    // changes the spreads.
    if (c.spreads == 0) {
      EXPECT_EQ(pages::pageIndexOf(&document->le)->reads, reads) << c.pages << " pages";
    }
  }
}

// A file read back appends its pages with number 0 until its layout
// element ends. Each page appended so takes the number, flags and master
// page the walks along the pages give, whatever was edited between the
// appends: the last page, a page before it, or the list by another path.
TEST_F(Pages, PagesAppendedWhileAFileIsReadTakeWhatTheWalksGive) {
  make(3, 0);
  // B, C and the first master page have different widths, so the width of an appended page tells
  // which of them it was laid out by.
  ASSERT_EQ(run("NewMasterPage B 4i 5i"), 1);
  ASSERT_EQ(run("NewMasterPage C 3i 4i"), 1);
  MasterPage *b = masterPage("B"), *c = masterPage("C");
  ASSERT_NE(b, nullptr);
  ASSERT_NE(c, nullptr);
  ASSERT_NE(b->rect.right, first->rect.right);
  LayoutElement *element = &document->le;
  VStr *nameB = VStrCreate(1, reinterpret_cast<const uint8_t *>("B"));
  VStr *nameC = VStrCreate(1, reinterpret_cast<const uint8_t *>("C"));
  ASSERT_NE(nameB, nullptr);
  ASSERT_NE(nameC, nullptr);
  // Changes one attribute of a page through a tag list that ends in TAG_END. The list is a local,
  // so it lasts for the call and no longer.
  const auto set = [](void *page, uint32_t tag, uintptr_t value) {
    const TagItem tags[] = {{tag, value}, {TAG_END, 0}};
    return Mset_pageattr(static_cast<Page *>(page), tags);
  };
  // Looks up the last page at each call, because the steps keep appending to the list.
  const auto last = [&] { return static_cast<Page *>(TV_LastNode(element->pages)); };
  struct Step {
    const char *what;
    std::function<void()> edit;  // before the append
    int32_t number;              // of the page appended
    MasterPage *shown;
    bool showMaster;
  };
  // Numbers and master pages after each step: 1 2 3 4; 1 2 3 0 4; ... 0 4B 5;
  // ... 4B 0 5; ... 5 6, hidden from here; 1 9 ... 10; ... 20 21; ... 20 20 21;
  // ... 30 31; ... 30 31 (31 deleted first); ... 30C 31 32.
  const Step steps[] = {
      {"after numbered pages", [] {}, 4, first, true},
      {"after a page numbered 0", [&] { set(last(), PAGEATTR_Number, 0); }, 4, first, true},
      {"the last page names B", [&] { set(last(), PAGEATTR_MasterPage, reinterpret_cast<uintptr_t>(nameB)); }, 5, b,
       true},
      {"B named before the last", [&] { set(last(), PAGEATTR_Number, 0); }, 5, b, true},
      {"the last page hides its master page", [&] { set(last(), PAGEATTR_ShowMaster, 0); }, 6, b, false},
      {"a page before the last renumbered", [&] { set(TV_NextNode(TV_FirstNode(element->pages)), PAGEATTR_Number, 9); },
       10, b, false},
      {"the last page renumbered", [&] { set(last(), PAGEATTR_Number, 20); }, 21, b, false},
      {"the highest number twice", [&] { set(last(), PAGEATTR_Number, 20); }, 21, b, false},
      {"a page made by number", [&] { ASSERT_NE(VLM_AutoPage(element, 30, nullptr), nullptr); }, 31, b, false},
      {"the last page deleted", [&] { ASSERT_EQ(run("DeletePage PAGE 31 FORCE"), 1); }, 31, b, false},
      {"the page before the last names C",
       [&] { set(TV_PrevNode(last()), PAGEATTR_MasterPage, reinterpret_cast<uintptr_t>(nameC)); }, 32, c, false},
  };
  for (const Step &step : steps) {
    step.edit();
    // PAGE_LASTRECORD asks for a page at the end without naming a number; the number has to come
    // out of the pages already there.
    Page *page = Mnew_page(element, PAGE_LASTRECORD, nullptr);
    ASSERT_NE(page, nullptr) << step.what;
    EXPECT_EQ(page, last()) << step.what;
    EXPECT_EQ(page->number, step.number) << step.what;
    EXPECT_EQ(page->rect.right, step.shown->rect.right) << step.what;
    EXPECT_EQ((page->flags & PAGEFLAG_SHOWMASTER) != 0, step.showMaster) << step.what;
  }
  // Freed after the loop, since the steps hand these names to the pages while they run.
  VStrFree(nameB);
  VStrFree(nameC);
}

// Renumbering walks called on their own: inserting numbers, deleting and
// moving ranges, and where a page goes.
TEST_F(Pages, InsertWalkGrowsTheSpreadTheNumbersFallInto) {
  make(4, 1);
  // The first member is the undo capture, null here, so these calls leave no undo step. The second
  // becomes 1 when a change could not be recorded.
  PageRenumbering r{nullptr, 0};
  // Inserting two numbers at 3 falls inside the spread 2-3, which grows to 2-5, while 4-5 moves up
  // to 6-7. The answer is 1 because a spread has grown; the call below, at the start of a spread,
  // answers 0.
  EXPECT_EQ(recursive_insertpage(TV_FirstNode(document->le.pages), 3, 2, 0, 0, &r), 1);
  EXPECT_EQ(spreads(&document->le), (std::vector<Range>{{2, 5}, {6, 7}}));
  EXPECT_FALSE(spreadAt(&document->le, 2)->flags & SPREADFLAG_AUTOMATIC) << "made by hand now";
  EXPECT_TRUE(spreadAt(&document->le, 6)->flags & SPREADFLAG_AUTOMATIC) << "moved whole";
  EXPECT_EQ(pageNumbers(&document->le), (std::vector<int32_t>{1, 2, 5, 6}));
  EXPECT_EQ(recursive_insertpage(TV_FirstNode(document->le.pages), 6, 1, 0, 0, &r), 0)
      << "a spread beginning at the number moves whole";
  EXPECT_EQ(spreads(&document->le), (std::vector<Range>{{2, 5}, {7, 8}}));
  EXPECT_EQ(r.failed, 0);
}

TEST_F(Pages, DeleteWalkClosesTheGapAndCutsSpreads) {
  make(5, 0);
  ASSERT_NE(VLM_MakePageSpread(&document->le, 2, 4, nullptr), nullptr);
  PageRenumbering r{nullptr, 0};
  // Both ends of the range count, so 3 to 3 removes one page. The spread 2-4 shrinks to 2-3 and
  // page 5 becomes 4.
  ASSERT_EQ(recursive_deletepage(&document->le, 3, 3, &r), 1);
  EXPECT_EQ(spreads(&document->le), (std::vector<Range>{{2, 3}}));
  EXPECT_EQ(pageNumbers(&document->le), (std::vector<int32_t>{1, 2, 3, 4}));
  // Takes page 1 and the left half of the spread. One page remains of the spread, so it is
  // dissolved and its page goes back into the element, which then holds pages 1 and 2.
  ASSERT_EQ(recursive_deletepage(&document->le, 1, 2, &r), 1);
  EXPECT_TRUE(spreads(&document->le).empty()) << "one page left of the spread dissolves it";
  EXPECT_EQ(pageNumbers(&document->le), (std::vector<int32_t>{1, 2}));
}

TEST_F(Pages, MoveWalksTakeARangeOutAndPutItBackElsewhere) {
  make(7, 0);
  Page *two = VLM_FindPage(&document->le, 2);
  Page *three = VLM_FindPage(&document->le, 3);
  List *held = TV_CreateList(vlmApp, TAG_END);
  ASSERT_NE(held, nullptr);
  PageRenumbering r{nullptr, 0};
  // The pages taken out are numbered from 0 while they are held, so 2 and 3 become 0 and 1, and
  // the remaining five close up to 1 to 5.
  ASSERT_EQ(recursive_movepage1(held, &document->le, 2, 3, &r), 1);
  EXPECT_EQ(pageNumbers(&document->le), (std::vector<int32_t>{1, 2, 3, 4, 5}));
  ASSERT_EQ(TV_CountNodes(held), 2);
  EXPECT_EQ(two->number, 0);
  EXPECT_EQ(three->number, 1);
  // Makes room for two pages at 4 and adds 4 to the held numbers: 0 becomes 4 and 1 becomes 5. The
  // old pages 4 and 5 end up as 6 and 7.
  ASSERT_EQ(recursive_movepage2(held, &document->le, 4, 2, &r), 1);
  EXPECT_TRUE(TV_IsListEmpty(held));
  // The list can be freed now that the second walk has emptied it; the pages belong to the
  // document again.
  TV_FreeList(held);
  EXPECT_EQ(pageNumbers(&document->le), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(two->number, 4);
  EXPECT_EQ(three->number, 5);
  EXPECT_EQ(TV_NextNode(VLM_FindPage(&document->le, 3)), two);
}

TEST_F(Pages, ThePlaceOfAPageIsBeforeTheFirstNodeAtOrAfterIt) {
  make(5, 0);
  Spread *spread = VLM_MakePageSpread(&document->le, 2, 4, nullptr);
  ASSERT_NE(spread, nullptr);
  struct Case {
    int32_t number;
    void *container;
    void *before;
  };
  // Number 2 is where the spread begins, so its place is before the spread and in the element.
  // Number 3 lies inside, so the container is the spread. Past the last page there is nothing to
  // stand before, and null means the end.
  const Case cases[] = {
      {1, &document->le, VLM_FindPage(&document->le, 1)},
      {2, &document->le, spread},
      {3, spread, VLM_FindPage(&document->le, 3)},
      {5, &document->le, VLM_FindPage(&document->le, 5)},
      {6, &document->le, nullptr},
  };
  for (const Case &c : cases) {
    void *into = nullptr, *before = document;
    EXPECT_EQ(recursive_findbeforepage(&document->le, c.number, &into, &before), c.before) << c.number;
    EXPECT_EQ(before, c.before) << c.number;
    EXPECT_EQ(into, c.container) << c.number;
  }
  // A spread covering the number with no page at or after it inside.
  ASSERT_EQ(VLM_MakePageSpread(&document->le, 6, 8, nullptr) != nullptr, true);
  // The spread covers 7 but holds no pages. The answer is the spread as container with null as the
  // place, so a new page 7 would go to the end of the spread's own list.
  void *into = nullptr, *before = document;
  EXPECT_EQ(recursive_findbeforepage(&document->le, 7, &into, &before), nullptr);
  EXPECT_EQ(into, spreadAt(&document->le, 7));
  EXPECT_EQ(before, nullptr);
}

// The shift walk makes each change with its undo record; when memory runs
// out for one, nothing after it changes and the walk answers 0, and the
// capture takes back what was changed.
TEST_F(Pages, TheShiftStopsAtTheFirstRecordThatCannotBeMade) {
  const std::vector<int32_t> before{1, 2, 3, 4, 5};
  // Tries the walk again with one more allocation allowed each time, so the failure falls on each
  // record in turn until the walk gets through. The limit of 200 keeps a walk that never succeeds
  // from looping forever.
  for (int32_t allowed = 0;; ++allowed) {
    ASSERT_LT(allowed, 200) << "the walk never got its records";
    UndoCapture *capture = VLM_BeginUndoCapture(document, "Shift");
    ASSERT_NE(capture, nullptr);
    PageRenumbering r{capture, 0};
    // Switched on right before the walk and off right after it, so that neither the capture nor
    // the test's own vectors run into the failure.
    OS_TestFailAllocationsAfter(allowed);
    const int32_t answer = recursive_movepageadj(VLM_FindPage(&document->le, 2), 10, &r);
    OS_TestFailAllocationsAfter(-1);
    VLM_EndUndoCapture(capture);
    const std::vector<int32_t> numbers = pageNumbers(&document->le);
    if (answer) {
      // Page 1 stands before the starting node and keeps its number. The other four move up by 10.
      EXPECT_EQ(numbers, (std::vector<int32_t>{1, 12, 13, 14, 15}));
      break;
    }
    EXPECT_EQ(r.failed, 1);
    // A prefix moved, the rest as it was.
    size_t moved = 1;
    while (moved < numbers.size() && numbers[moved] == before[moved] + 10) ++moved;
    // Behind the first page that did not move, no other may have moved either. Counting began at
    // page 2, since page 1 is outside the shift.
    for (size_t i = moved; i < numbers.size(); ++i) EXPECT_EQ(numbers[i], before[i]) << allowed;
    // Undo is run when something moved, and it has to bring back the old numbers from a capture
    // that was cut short.
    if (moved > 1) {
      ASSERT_EQ(run("Undo"), 1) << allowed;
      EXPECT_EQ(pageNumbers(&document->le), before) << allowed;
    }
    // A new document for the next turn, so that the number of allocations needed does not depend
    // on what earlier turns left behind.
    make(5, 0);
  }
}

// Questions about a page never make it, and words that name no page or no
// measure are refused before anything changes: the pages, their objects and
// the default type size stay as they were.
TEST_F(Pages, QueriesAndBadArgumentsChangeNothing) {
  make(4, 0);
  ASSERT_TRUE(box(2));
  // Counts the objects page by page. The document has no spreads, so none can hang elsewhere than
  // on a page.
  const auto objects = [this] {
    int32_t count = 0;
    for (int32_t number : pageNumbers(&document->le))
      count += TV_CountNodes(VLM_FindPage(&document->le, number)->objects);
    return count;
  };
  const std::vector<int32_t> pages = pageNumbers(&document->le);
  const int32_t drawn = objects();
  ASSERT_EQ(drawn, 1);
  ASSERT_EQ(run("GetTypeSize DEFAULT"), 1) << errorText();
  const std::string defaultSize = resultText();
  // A number that names no page, such as 5 in a document of four, has its own error. Words that
  // are no number, negative pages and sizes, and coordinates that cannot be read are bad
  // parameters.
  const struct {
    const char *line;
    uint32_t error;
  } rows[] = {
      {"GetObjects list PAGE 5", ERR_NOPAGE},
      {"GetPageMasterPage MASTERPAGE m PAGE 5", ERR_NOPAGE},
      {"GetObjects list PAGE zz", ERR_INVALIDPARAMETER},
      {"DrawColumn 1i 1i 2i 2i PAGE -3", ERR_INVALIDPARAMETER},
      {"DrawBox 1i 1i 2i 2i PAGE zz", ERR_INVALIDPARAMETER},
      {"InsertPage PAGE zz", ERR_INVALIDPARAMETER},
      {"DrawBox a b c d PAGE 1", ERR_INVALIDPARAMETER},
      {"DrawColumn 1i b 2i 2i PAGE 1", ERR_INVALIDPARAMETER},
      {"SetTypeSize huge", ERR_INVALIDPARAMETER},
      {"SetTypeSize -5", ERR_INVALIDPARAMETER},
  };
  // Looks at the pages and objects after each refused line, so that a page made before the
  // arguments were checked is traced to the line that made it.
  for (const auto &row : rows) {
    EXPECT_EQ(run(row.line), 0) << row.line;
    EXPECT_EQ(error(), row.error) << row.line;
    EXPECT_EQ(pageNumbers(&document->le), pages) << row.line;
    EXPECT_EQ(objects(), drawn) << row.line;
  }
  ASSERT_EQ(run("GetTypeSize DEFAULT"), 1) << errorText();
  EXPECT_EQ(resultText(), defaultSize) << "the default type size is unchanged";
  // What the queries answer within the document, and sizes that are measures.
  ASSERT_EQ(run("GetObjects list PAGE 2"), 1) << errorText();
  EXPECT_EQ(integers("list").size(), 1u);
  // Page 4 exists but is empty: the query succeeds there, unlike the one for page 5.
  ASSERT_EQ(run("GetObjects list PAGE 4"), 1) << errorText();
  EXPECT_EQ(pageNumbers(&document->le), pages);
  // Sizes that are measures are still accepted, with or without a unit, so the refusals above are
  // not simply a command that turns everything down.
  for (const char *size : {"12", "12pt", "p9", "0.2i"}) EXPECT_EQ(run(std::string("SetTypeSize ") + size), 1) << size;
}

}  // namespace
