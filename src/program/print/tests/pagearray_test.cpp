// Page arrays and sheet lists: the pages a print or export command's words
// select (ranges, sides, blank pages, spreads collected whole or in part),
// ranges of displayed numbers made internal, and the sheets of the four
// layouts: normal with tiles, thumbnails, signatures and repeats.
#include <string>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "print/print.h"
#include "tests/object_fixture.h"

namespace {

// Command words become an array of page or spread nodes, and a job holding such an array becomes a
// list of sheets; both steps are checked through plain strings and coordinates. The page tests
// send a command line through selected, which returns the names of what getpagearray found. The
// sheet tests fill a job with pages, run one of the builders through build, and read the tiles,
// placements and offsets from the list. Job and plate keep their settings from build to build
// within a test, while each build frees the sheets of the one before.
constexpr COORD kPoint = 25400;
constexpr COORD kLetterWidth = 8 * kInch + kInch / 2;
constexpr COORD kLetterHeight = 11 * kInch;

std::string nameOf(void *node) {
  char name[VLM_PAGENAME_SIZE] = "";
  VLM_BuildPageName(node, name);
  return name;
}

std::string nodeName(void *node) { return reinterpret_cast<const char *>(TV_GetNodeAttr(node, NODEATTR_Name)); }

// The cast is unchecked, so the caller must name the type the list really holds. The vector only
// borrows the nodes: after the list is freed, as build does to the previous one, its pointers are
// dead.
template <typename Node>
std::vector<Node *> nodesOf(List *list) {
  std::vector<Node *> nodes;
  for (void *node = TV_FirstNode(list); node; node = TV_NextNode(node)) nodes.push_back(static_cast<Node *>(node));
  return nodes;
}

class PageArrays : public ObjectTest {
 protected:
  // The names of the pages a command line selects (the first word stands
  // for the command), empty when it selects none.
  std::vector<std::string> selected(const std::string &line, int32_t signatures = 0) {
    char **words = nullptr;
    const int32_t count = TV_CreateArg(vlmApp, line.c_str(), &words);
    // An error left by an earlier command is cleared here, so error() read after this helper tells
    // about this selection alone.
    clearError();
    uint32_t found = 0;
    void **pages = getpagearray(count, words, &found, signatures);
    TV_DestroyArg(vlmApp, count, words);
    std::vector<std::string> names;
    for (uint32_t i = 0; i < found; ++i) names.push_back(nameOf(pages[i]));
    // Only the array belongs to the caller. The pages in it stay with their document, and their
    // names were copied out before this point.
    TV_MFree(pages);
    return names;
  }

  // A document of six single pages, the current one, named Six.
  void sixPages() {
    Document *six = VLM_TestCreateDocument(6, 0);
    ASSERT_NE(six, nullptr);
    // PAGERANGE and DOCUMENT find their target by name, so the cases below need this one.
    ASSERT_EQ(VLM_SetDocumentName(six, "Six", 0), 1);
  }
};

using Names = std::vector<std::string>;

// A page named twice keeps its first place: 2,2-3,3 gives 2 and 3. A range end past the last page
// stops at that page, but an open range such as 5- means page 5 alone. DOCUMENT wins over a PAGE
// before it and a PAGERANGE after it. PAGERANGE also wins over PAGE, even when its range runs
// backwards and selects nothing.
TEST_F(PageArrays, RangesAndSidesSelectPagesInTheOrderWritten) {
  sixPages();
  const struct {
    const char *line;
    Names pages;
  } cases[] = {
      {"PrintDocument PAGERANGE Six 1,3-5,2", {"1", "3", "4", "5", "2"}},
      {"PrintDocument PAGERANGE Six 2,2-3,3", {"2", "3"}},
      {"PrintDocument PAGERANGE Six 5-", {"5"}},
      {"PrintDocument PAGERANGE Six 4-4000000000", {"4", "5", "6"}},
      {"PrintDocument PAGERANGE Six 0,7,9", {}},
      {"PrintDocument DOCUMENT Six", {"1", "2", "3", "4", "5", "6"}},
      {"PrintDocument DOCUMENT Six SIDES ODD", {"1", "3", "5"}},
      {"PrintDocument DOCUMENT Six SIDES EVEN", {"2", "4", "6"}},
      {"PrintDocument DOCUMENT Six SIDES BOTH", {"1", "2", "3", "4", "5", "6"}},
      {"PrintDocument PAGE 4", {"4"}},
      {"PrintDocument PAGE 2 DOCUMENT Six SIDES EVEN PAGERANGE Six 1", {"2", "4", "6"}},
      {"PrintDocument PAGE 2 PAGERANGE Six 6-5", {}},
  };
  for (const auto &c : cases) EXPECT_EQ(selected(c.line), c.pages) << c.line;
  // The signature layout applies the job's sides to whole sheets later, so dropping pages here
  // would break the folding order.
  EXPECT_EQ(selected("PrintDocument DOCUMENT Six SIDES EVEN", 1), (Names{"1", "2", "3", "4", "5", "6"}))
      << "signatures take every page";
}

TEST_F(PageArrays, SidesFollowTheDisplayedNumbers) {
  sixPages();
  // The six pages now show the numbers 2 to 7, so the odd ones are the second, fourth and sixth
  // pages of the document.
  CurDocument->le.pagenumbering.start = 2;
  EXPECT_EQ(selected("PrintDocument DOCUMENT Six SIDES ODD"), (Names{"3", "5", "7"}));
}

// An unknown name gives a different error for each word: DOCUMENT looks for a document, PAGERANGE
// for a chapter. The twenty-digit number is larger than 64 bits hold and must still end as a
// missing page.
TEST_F(PageArrays, NothingToSelectIsAnError) {
  sixPages();
  const struct {
    const char *line;
    uint32_t error;
  } cases[] = {
      {"PrintDocument PAGERANGE Six 6-1", ERR_NOPAGE},
      {"PrintDocument PAGERANGE Six 99999999999999999999", ERR_NOPAGE},
      {"PrintDocument DOCUMENT Nowhere", ERR_NODOCUMENT},
      {"PrintDocument PAGERANGE Nowhere 1", ERR_NOCHAPTER},
  };
  for (const auto &c : cases) {
    EXPECT_TRUE(selected(c.line).empty()) << c.line;
    EXPECT_EQ(error(), c.error) << c.line;
  }
  // The new document has no pages and becomes the current one, which DOCUMENT without a name
  // refers to.
  ASSERT_NE(VLM_TestCreateDocument(0, 0), nullptr);
  EXPECT_TRUE(selected("PrintDocument DOCUMENT").empty());
  EXPECT_EQ(error(), static_cast<uint32_t>(ERR_NOPAGE));
}

// Pages 2 and 3 of the fixture's document form a spread.
TEST_F(PageArrays, ASpreadPrintsWholeOnlyWhenAllItsPagesAreSelected) {
  // A complete spread takes the place of whichever of its pages was written first, so 3,1,2 gives
  // the spread and then page 1. With one page missing, the other stands alone.
  const struct {
    const char *range;
    Names pages;
  } cases[] = {{"1-3", {"1", "2-3"}}, {"3", {"3"}}, {"3,1,2", {"2-3", "1"}}, {"2,1", {"2", "1"}}};
  ASSERT_EQ(VLM_SetDocumentName(document, "Three", 0), 1);
  for (const auto &c : cases)
    EXPECT_EQ(selected(std::string("PrintDocument PAGERANGE Three ") + c.range), c.pages) << c.range;
  EXPECT_EQ(selected("PrintDocument PAGE 3"), (Names{"2-3"})) << "one page names its spread";
}

TEST_F(PageArrays, BlankPagesAreLeftOutOnlyWhenAsked) {
  Object *printing = drawBox("1i 1i 2i 2i PAGE 1");
  Object *hidden = drawBox("1i 1i 2i 2i PAGE 3");
  ASSERT_TRUE(printing && hidden);
  // An object that does not print does not count as content, so the spread holding page 3 is blank
  // although something is drawn on it.
  hidden->flags |= OBFLAG_NOPRINT;
  EXPECT_EQ(selected("PrintDocument PRINTBLANK OFF DOCUMENT"), (Names{"1"}));
  EXPECT_EQ(selected("PrintDocument PRINTBLANK ON DOCUMENT"), (Names{"1", "2-3"}));
}

// With numbering from 10, an internal number is the displayed one less 9: 12-14 becomes 3-5.
// Comma, colon and dot all separate and come out as a dot. Numbers before the first page and words
// that are no number are dropped, but numbers past the end stay: 16 becomes 7 in a document of
// three pages. Empty text gives an empty string, not null, and the caller frees the result.
TEST_F(PageArrays, DisplayedRangesBecomeInternalNumbers) {
  document->le.pagenumbering.start = 10;
  const struct {
    const char *text;
    const char *internal;
  } cases[] = {
      {"12-14, 16", "3-5.7"}, {"10:11.12", "1.2.3"}, {"5, 12", "3"}, {"12,", "3"}, {"x, 11 - 12", "2-3"}, {"", ""},
  };
  for (const auto &c : cases) {
    char *made = simplifypagerange(&document->le, c.text);
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made, c.internal) << c.text;
    TV_FreeString(made);
  }
}

// ------------------------------------------------------------ sheet lists

class SheetLists : public ObjectTest {
 protected:
  void TearDown() override {
    freepaperlist(sheets);
    TV_MFree(job.pages);
    TV_FreeList(plate.plates);
    ObjectTest::TearDown();
  }

  // A job of a new document's pages on letter paper.
  void pages(int32_t count, COORD width = kLetterWidth, COORD height = kLetterHeight) {
    Document *made = VLM_TestCreateDocument(count, 0);
    ASSERT_NE(made, nullptr);
    // The job owns this array but not the pages in it. A previous array is not freed here, so a
    // test that calls this in a loop frees job.pages and resets the job first.
    job.pages = static_cast<void **>(TV_MAlloc(vlmApp, sizeof(void *) * count));
    ASSERT_NE(job.pages, nullptr);
    for (int32_t i = 0; i < count; ++i) {
      Page *page = VLM_FindPage(&made->le, i + 1);
      ASSERT_NE(page, nullptr);
      ASSERT_EQ(VLM_SetPageDimensions(page, 0, 0, width, height, nullptr), 1);
      job.pages[i] = page;
    }
    job.pagecount = count;
    job.document = made;
    job.sides = PRINTSIDES_BOTH;
    // Copies must be set, since a job with zero collated copies builds an empty list.
    job.collatedcopies = job.pagecopies = 1;
    job.output = PRINTOUTPUT_COLOR;
    job.paperwidth = kLetterWidth;
    job.paperheight = kLetterHeight;
    job.signaturefirst = 2;
    job.signaturesecond = 1;
  }

  using Builder = List *(*)(int32_t, char **, PrintJob *, TVD_Output *, PlateRecord *);
  List *build(Builder builder, const std::string &line = "PrintDocument") {
    // Nodes taken from an earlier build die here, so tests fetch them again after each call. A
    // failed build leaves sheets null for the next one.
    freepaperlist(sheets);
    char **words = nullptr;
    const int32_t count = TV_CreateArg(vlmApp, line.c_str(), &words);
    clearError();
    sheets = builder(count, words, &job, nullptr, &plate);
    TV_DestroyArg(vlmApp, count, words);
    return sheets;
  }

  // The pages of each sheet of placements, as "a|b".
  static std::vector<std::string> placed(List *list) {
    // A sheet without placements gives an empty string, while a list without sheets gives no rows;
    // the signature cases tell the two apart.
    std::vector<std::string> rows;
    for (PrintSheet *sheet : nodesOf<PrintSheet>(list)) {
      std::string row;
      for (SheetPlacement *placement : nodesOf<SheetPlacement>(sheet->placements))
        row += (row.empty() ? "" : "|") + nodeName(placement);
      rows.push_back(row);
    }
    return rows;
  }

  PrintJob job{};
  PlateRecord plate{};
  List *sheets = nullptr;
};

TEST_F(SheetLists, EightPagesFoldIntoFourSignatureSheets) {
  pages(8);
  // Each pair of pages adds up to 9, with the even page on the left. The gaps run 4000, 3000, 2000
  // and 1000, one offset less for each sheet further in.
  constexpr COORD kOffset = 1000;
  job.signatureoffset = kOffset;
  ASSERT_NE(build(build_signature_paperlist), nullptr);
  EXPECT_EQ(placed(sheets), (std::vector<std::string>{"8|1", "2|7", "6|3", "4|5"}));
  // The gap between the pages of a sheet shrinks from the outer sheet in.
  COORD gap = 4 * kOffset;
  for (PrintSheet *sheet : nodesOf<PrintSheet>(sheets)) {
    const std::vector<SheetPlacement *> pair = nodesOf<SheetPlacement>(sheet->placements);
    ASSERT_EQ(pair.size(), 2u);
    EXPECT_EQ(pair[0]->offsets[0], 0);
    EXPECT_EQ(pair[1]->offsets[0], kLetterWidth + gap);
    EXPECT_EQ(pair[1]->offsets[2], gap) << "x less the page's right edge";
    EXPECT_EQ(pair[0]->thumbnail, 0);
    EXPECT_EQ(sheet->plate.tilerect.right, 2 * kLetterWidth + gap);
    EXPECT_EQ(sheet->plate.tilerect.bottom, kLetterHeight);
    // Scales count in thousandths, so 1000 is full size.
    EXPECT_EQ(sheet->plate.scalex, 1000);
    gap -= kOffset;
  }
}

// One page is too few for a two-page sheet and gives none, while a zero factor gives one empty
// sheet. Six pages fold without padding, so page 2 meets page 5, and the odd side keeps just that
// sheet. In the last case 60000 times 60000 is 3,600,000,000, more than a signed 32-bit integer
// holds; the result is one sheet with pages 3 and 1.
TEST_F(SheetLists, ShortOrOddSignaturesPlaceWhatFits) {
  const struct {
    int32_t pages;
    uint16_t sides, first, second;
    std::vector<std::string> sheets;
  } cases[] = {
      {1, PRINTSIDES_BOTH, 2, 1, {}},
      {1, PRINTSIDES_ODD, 2, 1, {}},
      {4, PRINTSIDES_BOTH, 4, 1, {"4|1|2|3"}},
      {4, PRINTSIDES_BOTH, 0, 1, {""}},
      {4, PRINTSIDES_BOTH, 2, 0, {""}},
      {6, PRINTSIDES_ODD, 2, 1, {"2|5"}},
      {3, PRINTSIDES_BOTH, 60000, 60000, {"3|1"}},
  };
  for (const auto &c : cases) {
    freepaperlist(sheets);
    // Since build frees whatever sheets points to, the pointer must be cleared after freeing the
    // list here.
    sheets = nullptr;
    TV_MFree(job.pages);
    job = PrintJob{};
    pages(c.pages);
    // These follow the call to pages, which would overwrite them with its defaults.
    job.sides = c.sides;
    job.signaturefirst = c.first;
    job.signaturesecond = c.second;
    ASSERT_NE(build(build_signature_paperlist), nullptr) << c.pages;
    EXPECT_EQ(placed(sheets), c.sheets) << c.pages << " pages, " << c.first << " x " << c.second;
  }
}

TEST_F(SheetLists, LargePagesTileTheFewestSheets) {
  const struct {
    COORD width, height;
    int32_t across, down;
  } cases[] = {
      {17 * kInch, 22 * kInch, 2, 2},           // 2 x 3 turned
      {17 * kInch + kPoint, 22 * kInch, 2, 2},  // a step is the paper and a point
      {22 * kInch, 17 * kInch, 2, 2},           // upright would need 3 x 2
      {11 * kInch, 11 * kInch, 1, 2},           // 2 x 1 upright ties 1 x 2 turned: turned
      {8 * kInch, 10 * kInch, 1, 1},
  };
  for (const auto &c : cases) {
    TV_MFree(job.pages);
    job = PrintJob{};
    pages(1, c.width, c.height);
    ASSERT_NE(build(build_normal_paperlist, "PrintDocument TILING ON"), nullptr);
    const std::vector<PrintSheet *> tiles = nodesOf<PrintSheet>(sheets);
    ASSERT_EQ(tiles.size(), static_cast<size_t>(c.across * c.down)) << c.width << " x " << c.height;
    // Tiles are equal shares of the page, not paper-sized pieces: the 11-inch square splits into
    // two tiles 11 inches wide and 5.5 tall. The sizes above divide evenly, so neighbouring edges
    // meet exactly.
    const COORD w = c.width / c.across, h = c.height / c.down;
    size_t n = 0;
    for (int32_t i = 0; i < c.across; ++i)
      for (int32_t j = 0; j < c.down; ++j, ++n) {
        EXPECT_EQ(nodeName(tiles[n]), "1  Tile:" + std::to_string(i) + "," + std::to_string(j));
        const CBBox &tile = tiles[n]->plate.tilerect;
        EXPECT_EQ(tile.left, i * w);
        EXPECT_EQ(tile.top, j * h);
        EXPECT_EQ(tile.right, (i + 1) * w);
        EXPECT_EQ(tile.bottom, (j + 1) * h);
        EXPECT_EQ(tiles[n]->page, job.pages[0]);
        // A tile shows part of its one page directly; placements belong to the layouts that put
        // several pages on a sheet.
        EXPECT_EQ(tiles[n]->placements, nullptr);
      }
  }
}

// Words act in the order written: an overlap counts only after TILING ON. Taking 4 inches off
// letter paper leaves steps of 4.5 by 7 inches; upright that needs 4 x 4 sheets, turned 3 x 5, so
// 15 wins. At 50 % the page is 8.5 by 11 inches and fits one sheet.
TEST_F(SheetLists, ScaleOverlapAndFullPageChangeTheTiles) {
  pages(1, 17 * kInch, 22 * kInch);
  const struct {
    const char *words;
    size_t sheets;
    uint16_t scale;
  } cases[] = {
      {"PrintDocument TILING ON SCALE 50", 1, 500},
      {"PrintDocument TILING ON TILINGOVERLAP 4i", 15, 1000},
      {"PrintDocument TILINGOVERLAP 4i TILING ON", 4, 1000},
      {"PrintDocument TILING ON SCALE FULLPAGE", 1, 500},
      {"PrintDocument TILING OFF", 1, 1000},
      {"PrintDocument SCALE ACTUAL", 1, 1000},
  };
  for (const auto &c : cases) {
    ASSERT_NE(build(build_normal_paperlist, c.words), nullptr) << c.words;
    EXPECT_EQ(nodesOf<PrintSheet>(sheets).size(), c.sheets) << c.words;
    const PrintSheet *first = nodesOf<PrintSheet>(sheets).front();
    EXPECT_EQ(first->plate.scalex, c.scale) << c.words;
    EXPECT_EQ(first->plate.scaley, c.scale) << c.words;
  }
  // Marks take their room off the paper before the page is fitted.
  plate.printermarks = 1;
  // Offset and length take half an inch from each edge, leaving 7.5 by 10 inches. The width allows
  // 441 thousandths and the height 454, so the width decides. The plate keeps these marks for
  // later builds, which is why this part comes last.
  plate.markoffset = kInch / 4;
  plate.marklength = kInch / 4;
  ASSERT_NE(build(build_normal_paperlist, "PrintDocument SCALE FULLPAGE"), nullptr);
  EXPECT_EQ(nodesOf<PrintSheet>(sheets).front()->plate.scalex, 441) << "7.5 in of 17 in";
}

// A 12-inch overlap is larger than either side of the paper and leaves no step forward. A scale of
// 7000 % would be 70000 thousandths, past what 16 bits hold. FULLPAGE, valid for normal sheets, is
// refused for thumbnails.
TEST_F(SheetLists, ScalesAndOverlapsThatCannotLayOutAreErrors) {
  pages(1, 17 * kInch, 22 * kInch);
  const struct {
    Builder builder;
    const char *words;
  } cases[] = {
      {build_normal_paperlist, "PrintDocument SCALE 0"},
      {build_normal_paperlist, "PrintDocument SCALE half"},
      {build_normal_paperlist, "PrintDocument SCALE -50"},
      {build_normal_paperlist, "PrintDocument SCALE 7000"},
      {build_normal_paperlist, "PrintDocument TILING ON TILINGOVERLAP 12i"},
      {build_thumbnail_paperlist, "PrintDocument SCALE FULLPAGE"},
      {build_repeating_paperlist, "PrintDocument SCALE 0"},
      {build_signature_paperlist, "PrintDocument SCALE x"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(build(c.builder, c.words), nullptr) << c.words;
    EXPECT_EQ(error(), static_cast<uint32_t>(ERR_INVALIDPARAMETER)) << c.words;
  }
}

TEST_F(SheetLists, NormalSheetsFollowTheOrderAndTheCopies) {
  pages(3);
  ASSERT_NE(build(build_normal_paperlist), nullptr);
  std::vector<std::string> names;
  for (PrintSheet *sheet : nodesOf<PrintSheet>(sheets)) {
    names.push_back(nodeName(sheet));
    EXPECT_EQ(sheet->plate.tilerect.right, kLetterWidth);
    EXPECT_STREQ(sheet->plate.platename, "Color");
  }
  EXPECT_EQ(names, (std::vector<std::string>{"1", "2", "3"}));
  job.reverse = 1;
  ASSERT_NE(build(build_normal_paperlist), nullptr);
  EXPECT_EQ(nodeName(nodesOf<PrintSheet>(sheets).front()), "3");
  job.collatedcopies = 0;
  ASSERT_NE(build(build_normal_paperlist), nullptr);
  // No copies is not an error: the list exists and is empty, where a bad scale returns null.
  EXPECT_TRUE(TV_IsListEmpty(sheets));
}

// Pages 2 and 3 of the fixture's document are a spread: tiled even with
// tiling off, unless fitted to the paper.
TEST_F(SheetLists, ASpreadIsTiledUnlessFitted) {
  void *spread = VLM_TopParentPG(page2);
  // The job is filled by hand because pages makes a new document of single pages, and this test
  // needs the fixture's spread.
  job.pages = static_cast<void **>(TV_MAlloc(vlmApp, sizeof(void *)));
  ASSERT_NE(job.pages, nullptr);
  job.pages[0] = spread;
  job.pagecount = 1;
  job.collatedcopies = 1;
  job.output = PRINTOUTPUT_GRAYSCALE;
  job.paperwidth = kLetterWidth;
  job.paperheight = kLetterHeight;
  ASSERT_NE(build(build_normal_paperlist), nullptr);
  EXPECT_GT(nodesOf<PrintSheet>(sheets).size(), 1u);
  EXPECT_EQ(nodeName(nodesOf<PrintSheet>(sheets).front()), "2-3  Tile:0,0");
  ASSERT_NE(build(build_normal_paperlist, "PrintDocument SCALE FULLPAGE"), nullptr);
  ASSERT_EQ(nodesOf<PrintSheet>(sheets).size(), 1u);
  EXPECT_STREQ(nodesOf<PrintSheet>(sheets).front()->plate.platename, "Grayscale");
}

// At 25 % a letter sheet less its inch of margin holds 30 x 40 inches of
// pages: two letter pages a row with the 3-inch gap, three rows.
TEST_F(SheetLists, ThumbnailsFillRowsThenSheets) {
  pages(7);
  ASSERT_NE(build(build_thumbnail_paperlist, "PrintDocument SCALE 25"), nullptr);
  EXPECT_EQ(placed(sheets), (std::vector<std::string>{"1|2|3|4|5|6", "7"}));
  const std::vector<SheetPlacement *> first = nodesOf<SheetPlacement>(nodesOf<PrintSheet>(sheets).front()->placements);
  // Gaps, offsets and the sheet's rectangle are measured in page size before scaling. A third page
  // in a row would need 31.5 of the 30 inches, and a fourth row 53 of the 40.
  const COORD gap = 3 * kInch;
  const std::pair<COORD, COORD> at[] = {{0, 0},
                                        {kLetterWidth + gap, 0},
                                        {0, kLetterHeight + gap},
                                        {kLetterWidth + gap, kLetterHeight + gap},
                                        {0, 2 * (kLetterHeight + gap)},
                                        {kLetterWidth + gap, 2 * (kLetterHeight + gap)}};
  for (size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(first[i]->offsets[0], at[i].first) << i;
    EXPECT_EQ(first[i]->offsets[1], at[i].second) << i;
    EXPECT_EQ(first[i]->thumbnail, 1);
    EXPECT_EQ(first[i]->plate.scalex, 250);
  }
  const PrintSheet *sheet = nodesOf<PrintSheet>(sheets).front();
  EXPECT_EQ(sheet->plate.tilerect.right, 2 * kLetterWidth + gap);
  EXPECT_EQ(sheet->plate.tilerect.bottom, 3 * kLetterHeight + 2 * gap);
}

TEST_F(SheetLists, RepeatsFillColumnsAndRowsWithTheirGaps) {
  pages(2);
  job.repeatcolumns = 3;
  job.repeatrows = 2;
  job.repeathgap = kInch;
  job.repeatvgap = 2 * kInch;
  ASSERT_NE(build(build_repeating_paperlist), nullptr);
  EXPECT_EQ(placed(sheets), (std::vector<std::string>{"1|1|1|1|1|1", "2|2|2|2|2|2"}));
  const std::vector<SheetPlacement *> first = nodesOf<SheetPlacement>(nodesOf<PrintSheet>(sheets).front()->placements);
  // Copies run along a row before the next begins, so index 2 is the third column and index 3
  // starts the second row.
  EXPECT_EQ(first[2]->offsets[0], 2 * (kLetterWidth + kInch));
  EXPECT_EQ(first[3]->offsets[1], kLetterHeight + 2 * kInch);
  EXPECT_EQ(first[3]->offsets[0], 0);
  EXPECT_EQ(first[5]->offsets[3], 2 * kInch) << "y less the page's bottom";
  // Gaps lie only between columns: three pages and two gaps make 27.5 inches, with none after the
  // last.
  EXPECT_EQ(nodesOf<PrintSheet>(sheets).front()->plate.tilerect.right, 3 * kLetterWidth + 2 * kInch);
}

}  // namespace
