// Command targets: the pages, master-page pages, documents, windows and
// parents that keyword arguments name, and the paths the program writes
// for them.
#include <string>
#include <utility>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "styles/styles.h"
#include "tests/program_fixture.h"
#include "windows/windows.h"

namespace {

// Three pages, pages 2 and 3 in a spread, as the targets' table assumes.
class Targets : public ProgramTest {
 protected:
  // The document made here is what every test starts from; tests that change its names, flags or
  // current element do so on their own fresh copy.
  void SetUp() override {
    ProgramTest::SetUp();
    document = VLM_TestCreateDocument(3, 1);
    // A fatal failure leaves SetUp before the null document is dereferenced, and GoogleTest then
    // skips the test body.
    ASSERT_NE(document, nullptr);
    masterpage = static_cast<MasterPage *>(TV_FirstNode(document->le.masterpages));
    // Cleared last, so that a test expecting error() to be 0 measures its own calls and not the
    // making of the document.
    clearError();
  }

  // The words live in a local, so they last only for the call. With an MPG value the returned
  // pointer is really an MPG behind a Page type: compare its address, but do not read Page fields
  // through it.
  Page *page(std::vector<std::string> words) {
    Words line(std::move(words));
    return static_cast<Page *>(VLM_GetPage(line.argc(), line.argv()));
  }

  // Walks the sides of the first master page and answers null when none matches.
  MPG *mpgOfSide(uint16_t side) {
    for (void *node = TV_FirstNode(masterpage->mpgs); node; node = TV_NextNode(node))
      if (static_cast<MPG *>(node)->side == side) return static_cast<MPG *>(node);
    return nullptr;
  }

  static std::string text(char *path) {
    std::string copy = path ? path : "<none>";
    TV_FreeString(path);
    return copy;
  }

  Document *document = nullptr;
  MasterPage *masterpage = nullptr;
};

// A PAGE value as a script writes it, and the page number it must lead to.
struct PageCase {
  const char *value;
  int32_t number;
};

TEST_F(Targets, PageValuesAreClampedToTheScriptRange) {
  // Only pages 1 to 3 exist at the start, so 7 and 9999 are made by the lookup. 0 is raised to 1,
  // 12000 is lowered to 9999, and leading zeros do not change the 7.
  const PageCase cases[] = {{"2", 2}, {"1", 1}, {"0", 1}, {"12000", 9999}, {"~3", 3}, {"0007", 7}};
  for (const PageCase &c : cases) {
    Page *found = page({"PAGE", c.value});
    ASSERT_NE(found, nullptr) << c.value;
    EXPECT_EQ(found->node.nodetype, NODETYPE_PAGE) << c.value;
    EXPECT_EQ(found->number, c.number) << c.value;
    EXPECT_EQ(document->currentpage, found) << c.value << ": the page asked for becomes the current one";
  }
  EXPECT_EQ(error(), 0u);
}

// A sign or a word that is no number names no page: read as one it would
// make page 9,999 or page 1 behind the script's back.
TEST_F(Targets, PageValuesThatAreNoNumbersAreRefused) {
  // Counts top-level records, where a spread is one record however many pages it holds.
  const int32_t records = TV_CountNodes(document->le.pages);
  // "3x" must fail as a whole and not be read as its leading 3.
  for (const char *value : {"-3", "x", "zz", "3x", "+2"}) {
    // Each value has to raise the error itself; without this, the first one's error would satisfy
    // the later checks.
    clearError();
    EXPECT_EQ(page({"PAGE", value}), nullptr) << value;
    EXPECT_EQ(error(), static_cast<uint32_t>(ERR_INVALIDPARAMETER)) << value;
  }
  EXPECT_EQ(TV_CountNodes(document->le.pages), records) << "no page was made";
  EXPECT_EQ(VLM_FindPage(&document->le, 9999), nullptr);
}

TEST_F(Targets, AMissingPageIsMadeOnce) {
  // VLM_FindPage only looks, unlike the PAGE lookup, so this check does not make the page it asks
  // about.
  EXPECT_EQ(VLM_FindPage(&document->le, 9999), nullptr);
  Page *made = page({"PAGE", "12000"});
  ASSERT_NE(made, nullptr);
  // A right page of a double-sided document: the last automatic spread
  // holds it, after the spreads of the numbers between.
  auto *spread = static_cast<Spread *>(made->node.parent);
  // The parent was cast unchecked, so its node type must be confirmed before any Spread field is
  // read.
  ASSERT_EQ(spread->node.nodetype, NODETYPE_SPREAD);
  // Even numbers lie left and odd ones right, so 9999 shares its spread with 9998, though 9998
  // itself gets no record.
  EXPECT_EQ(spread->first, 9998);
  EXPECT_EQ(TV_LastNode(document->le.pages), spread) << "in number order";
  EXPECT_EQ(TV_CountNodes(spread->pages), 1) << "only used pages exist";
  // The same address shows that the second request found the existing record and made no other.
  EXPECT_EQ(page({"PAGE", "9999"}), made);
}

TEST_F(Targets, PagesOfASpreadLieSideBySide) {
  Page *second = page({"PAGE", "2"});
  Page *third = page({"PAGE", "3"});
  ASSERT_NE(second, nullptr);
  ASSERT_NE(third, nullptr);
  auto *spread = static_cast<Spread *>(third->node.parent);
  ASSERT_EQ(spread->node.nodetype, NODETYPE_SPREAD);
  EXPECT_EQ(second->node.parent, spread);
  // Page rectangles are relative to the spread: page 3 starts one page width, 15544800, from the
  // left and ends at two, which is also the spread's right edge.
  EXPECT_EQ(third->rect.left, 15544800);
  EXPECT_EQ(third->rect.right, 2 * 15544800);
  EXPECT_EQ(spread->rect.right, 2 * 15544800);
  // Holds because page 3 was asked for last; the request for page 1 below moves the current top
  // page again.
  EXPECT_EQ(document->currenttoppage, spread);
  Page *first = page({"PAGE", "1"});
  EXPECT_EQ(first->rect.left, 0);
  EXPECT_EQ(document->currenttoppage, first) << "a page in no spread is its own top page";
}

TEST_F(Targets, PageSidesFollowSpreadsAndTheMasterPage) {
  EXPECT_EQ(VLM_GetPageSide(&document->le, 1, masterpage), SIDE_RIGHT);
  EXPECT_EQ(VLM_GetPageSide(&document->le, 2, masterpage), SIDE_LEFT);
  EXPECT_EQ(VLM_GetPageSide(&document->le, 3, masterpage), SIDE_RIGHT);
  EXPECT_EQ(VLM_GetPageSide(&document->le, 4, masterpage), SIDE_LEFT) << "beyond the pages, by parity";
  // Page 1 is now shown as 1 + 2 - 1 = 2, an even number, so it changes from right to left.
  document->le.pagenumbering.start = 2;
  EXPECT_EQ(VLM_GetPageSide(&document->le, 1, masterpage), SIDE_LEFT) << "shown as 2";
  // The start of 2 is still set and parity would say left; the answer right shows that a master
  // page without sides overrides parity.
  masterpage->flags &= ~MPFLAG_SIDES;
  EXPECT_EQ(VLM_GetPageSide(&document->le, 1, masterpage), SIDE_RIGHT) << "single-sided";
  EXPECT_EQ(VLM_GetPageSide(&document->le, 1, nullptr), SIDE_RIGHT);
}

struct MPGCase {
  const char *value;
  // 0 can mark a refused value only as long as no SIDE_ constant is 0.
  uint16_t side;  // 0: none, error 1004
};

TEST_F(Targets, MPGValuesNameASideOfAMasterPage) {
  // A bare side means the current master page, and a name before the colon picks one. Sides
  // compare without case. An empty value is refused here, whereas an empty DOCUMENT value means
  // the current document.
  const MPGCase cases[] = {{"LEFT", SIDE_LEFT},
                           {"center", SIDE_CENTER},
                           {"Right", SIDE_RIGHT},
                           {"~LEFT", SIDE_LEFT},
                           {"Master Page:LEFT", SIDE_LEFT},
                           {"~Master Page:RIGHT", SIDE_RIGHT},
                           {"MIDDLE", 0},
                           {"Nothing:LEFT", 0},
                           {"", 0}};
  for (const MPGCase &c : cases) {
    clearError();
    Page *found = page({"MPG", c.value});
    if (!c.side) {
      EXPECT_EQ(found, nullptr) << c.value;
      EXPECT_EQ(error(), 1004u) << c.value;
      EXPECT_EQ(errorText(), "No Master Page Page") << c.value;
      continue;
    }
    // Only addresses are compared, which is why the cast back from Page is enough.
    EXPECT_EQ(reinterpret_cast<MPG *>(found), mpgOfSide(c.side)) << c.value;
    EXPECT_EQ(error(), 0u) << c.value;
  }
}

TEST_F(Targets, WithoutMPGThePageGovernsTheMasterPagePage) {
  // Page 2 is a left page, so its number alone selects the left side.
  Words left({"PAGE", "2"});
  EXPECT_EQ(VLM_GetMPG(left.argc(), left.argv()), mpgOfSide(SIDE_LEFT));
  Words current({});
  // The empty line names nothing, so the current page decides; page 3 lies on the right.
  VLM_AutoPage(&document->le, 3, nullptr);
  EXPECT_EQ(VLM_GetMPG(current.argc(), current.argv()), mpgOfSide(SIDE_RIGHT));
}

TEST_F(Targets, PathsAreReadBackToWhatTheyName) {
  EXPECT_EQ(text(VLM_BuildMPGPath(mpgOfSide(SIDE_RIGHT), 0)), "RIGHT") << "the current master page: the bare side";
  // The second argument 1 asks for the full path, which names the master page even though it is
  // the current one.
  EXPECT_EQ(text(VLM_BuildMPGPath(mpgOfSide(SIDE_LEFT), 1)), "~Master Page:LEFT");
  EXPECT_EQ(VLM_GetArgMPG("~Master Page:LEFT"), mpgOfSide(SIDE_LEFT));
  // With no current master page a bare side would be ambiguous, so even the short form has to
  // carry the name.
  document->currentmasterpage = nullptr;
  EXPECT_EQ(text(VLM_BuildMPGPath(mpgOfSide(SIDE_CENTER), 0)), "Master Page:CENTER");
  EXPECT_EQ(text(VLM_BuildMPGPath(nullptr, 0)), "<none>");

  EXPECT_EQ(text(VLM_BuildPagePath(&document->le, 12, 0)), "12");
  EXPECT_EQ(text(VLM_BuildPagePath(&document->le, 3, 1)), "~3");
  EXPECT_EQ(page({"PAGE", "~3"})->number, 3);
}

TEST_F(Targets, NamesInPathsAreEscaped) {
  // The name holds both separators. In the path A\:B\~C:LEFT only the last colon is unescaped, and
  // that one splits off the side.
  talvenor::vlm::setName(masterpage->name, "A:B~C");
  EXPECT_EQ(text(VLM_BuildMPGPath(mpgOfSide(SIDE_LEFT), 1)), "~A\\:B\\~C:LEFT");
  EXPECT_EQ(VLM_GetArgMPG("~A\\:B\\~C:LEFT"), mpgOfSide(SIDE_LEFT));
  EXPECT_EQ(VLM_GetArgMPG("A\\:B\\~C:RIGHT"), mpgOfSide(SIDE_RIGHT));
}

// A tag's or variable's path names it in its own layout element: the bare
// escaped name in the current element, the element's path and '~' when
// asked for in full or when the element is another; each path finds the
// item again.
TEST_F(Targets, TagAndVariablePathsNameTheirElement) {
  Chapter *chapter = VLM_CreateChapter(&document->le, nullptr);
  ASSERT_NE(chapter, nullptr);
  talvenor::vlm::setName(chapter->le.name, "Part:2");
  StyleTag *own = VLM_CreateTag(&document->le, nullptr);
  StyleTag *inChapter = VLM_CreateTag(&chapter->le, nullptr);
  Variable *variable = VLM_CreateVar(&chapter->le);
  ASSERT_TRUE(own && inChapter && variable);
  talvenor::vlm::setName(own->name, "Body~Text");
  talvenor::vlm::setName(inChapter->name, "Head");
  // A variable is named through its layout element, and 1 means success; the tags above have their
  // names written directly.
  ASSERT_EQ(VLM_SetVarName(&chapter->le, variable, "Year"), 1);

  EXPECT_EQ(text(VLM_BuildTagPath(own, 0)), "Body\\~Text");
  // The document's own element path is empty, so the full form is just '~' and the escaped name.
  EXPECT_EQ(text(VLM_BuildTagPath(own, 1)), "~Body\\~Text");
  EXPECT_EQ(text(VLM_BuildTagPath(inChapter, 0)), ":Part\\:2~Head") << "not the current element";
  EXPECT_EQ(text(VLM_BuildVarPath(variable, 0)), ":Part\\:2~Year");
  // From here the chapter is the current element, so the short forms lose their prefix while the
  // full forms stay as they were.
  document->currentle = &chapter->le;
  EXPECT_EQ(text(VLM_BuildTagPath(inChapter, 0)), "Head");
  EXPECT_EQ(text(VLM_BuildVarPath(variable, 0)), "Year");
  EXPECT_EQ(text(VLM_BuildVarPath(variable, 1)), ":Part\\:2~Year");

  // Each built path is freed once, by text() in the loop body. The chapter is still current, so
  // "~Body\~Text" must reach the document's tag from another element.
  for (const auto &[built, tag] :
       {std::pair{VLM_BuildTagPath(own, 1), own}, {VLM_BuildTagPath(inChapter, 1), inChapter}}) {
    const std::string path = text(built);
    Words line({"STYLETAG", path});
    EXPECT_EQ(VLM_GetTag(line.argc(), line.argv()), tag) << path;
  }
  Words named({"VARIABLE", text(VLM_BuildVarPath(variable, 1))});
  EXPECT_EQ(VLM_GetVar(named.argc(), named.argv()), variable);

  EXPECT_EQ(VLM_BuildTagPath(nullptr, 1), nullptr);
  EXPECT_EQ(VLM_BuildVarPath(nullptr, 0), nullptr);
}

// A layout element's path: empty for the document, ":" and the escaped name
// for each chapter level; getmppath writes the same into a buffer and
// answers where its end is; the path finds the element again.
TEST_F(Targets, LayoutElementPathsNameEachChapterLevel) {
  Chapter *outer = VLM_CreateChapter(&document->le, nullptr);
  ASSERT_NE(outer, nullptr);
  Chapter *inner = VLM_CreateChapter(&outer->le, nullptr);
  ASSERT_NE(inner, nullptr);
  talvenor::vlm::setName(outer->le.name, "One~Two");
  talvenor::vlm::setName(inner->le.name, "C:D");
  EXPECT_EQ(text(VLM_BuildLayoutElementPath(&document->le)), "");
  EXPECT_EQ(text(VLM_BuildLayoutElementPath(&outer->le)), ":One\\~Two");
  const std::string path = text(VLM_BuildLayoutElementPath(&inner->le));
  EXPECT_EQ(path, ":One\\~Two:C\\:D");
  // getmppath is given no size, so the buffer must have room for the whole path and its closing
  // zero.
  char buffer[64];
  // The path has 14 characters, 9 for the outer level and 5 for the inner one, backslashes
  // included, so the answer is buffer + 14.
  EXPECT_EQ(getmppath(&inner->le, buffer), buffer + path.size());
  EXPECT_EQ(std::string(buffer), path);
  EXPECT_EQ(getlehandle(path.c_str()), &inner->le);
}

TEST_F(Targets, DocumentsAreNamedOrCurrent) {
  Words none({});
  EXPECT_EQ(VLM_GetDocument(none.argc(), none.argv()), document);
  Words named({"DOCUMENT", "untitled"});
  EXPECT_EQ(VLM_GetDocument(named.argc(), named.argv()), document) << "names compare without case";
  Words empty({"DOCUMENT", ""});
  EXPECT_EQ(VLM_GetDocument(empty.argc(), empty.argv()), document) << "the empty name: the current one";
  Words keywordOnly({"DOCUMENT"});
  EXPECT_EQ(VLM_GetDocument(keywordOnly.argc(), keywordOnly.argv()), document) << "a keyword without its value";
  EXPECT_EQ(error(), 0u);
  // "Untitled:Part" names the right document but a chapter that does not exist, and that too
  // counts as no document: 1000, not the chapter error 1002.
  for (const char *value : {"Other", "Untitled:Part", ":"}) {
    clearError();
    Words line({"DOCUMENT", value});
    EXPECT_EQ(VLM_GetDocument(line.argc(), line.argv()), nullptr) << value;
    EXPECT_EQ(error(), 1000u) << value;
  }
}

TEST_F(Targets, WithoutADocumentNothingIsFound) {
  // The fixture's document and masterpage pointers are dead after this call, so the rest of the
  // test works through lookups alone.
  VLM_DeleteDocument(document);
  EXPECT_EQ(CurDocument, nullptr);
  Words none({});
  EXPECT_EQ(VLM_GetPage(none.argc(), none.argv()), nullptr);
  // Must be checked before the VLM_GetDocument call below, which does raise an error.
  EXPECT_EQ(error(), 0u) << "the current page of no document is none, without an error";
  EXPECT_EQ(VLM_GetObjectParent(none.argc(), none.argv()), nullptr);
  EXPECT_EQ(VLM_GetDocument(none.argc(), none.argv()), nullptr);
  EXPECT_EQ(error(), 1000u);
  EXPECT_EQ(errorText(), "No Document");
  clearError();
  EXPECT_EQ(page({"PAGE", "2"}), nullptr);
  EXPECT_EQ(error(), 1002u) << "a page number needs a layout element";
  clearError();
  // LEFT is a valid side, so the error is the missing layout element's 1002 and not 1004 for an
  // unknown side.
  EXPECT_EQ(page({"MPG", "LEFT"}), nullptr);
  EXPECT_EQ(error(), 1002u);
}

TEST_F(Targets, ADocumentWithoutPagesMakesThePageAskedFor) {
  // The new document becomes the current one, so page() below works on it and not on the
  // fixture's.
  Document *empty = VLM_TestCreateDocument(0, 0);
  ASSERT_NE(empty, nullptr);
  EXPECT_TRUE(TV_IsListEmpty(empty->le.pages));
  Page *made = page({"PAGE", "40"});
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->number, 40);
  // Pages 1 to 39 get no records of their own.
  EXPECT_EQ(TV_CountNodes(empty->le.pages), 1) << "exactly one page record";
  EXPECT_EQ(made->rect.right, 15544800);
  EXPECT_EQ(made->rect.bottom, 20116800);
}

TEST_F(Targets, ObjectParentsAreTheNamedOrTheCurrentPage) {
  Words current({});
  EXPECT_EQ(VLM_GetObjectParent(current.argc(), current.argv()), document->currentpage);
  Words onPage({"PAGE", "3"});
  auto *third = static_cast<Page *>(VLM_GetObjectParent(onPage.argc(), onPage.argv()));
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(third->number, 3);
  Words onMaster({"MPG", "RIGHT"});
  EXPECT_EQ(VLM_GetObjectParent(onMaster.argc(), onMaster.argv()), mpgOfSide(SIDE_RIGHT));
  // An unknown object id gives null and error 1009; it does not fall back to the current page.
  Words inObject({"OBJECTID", "12345"});
  EXPECT_EQ(VLM_GetObjectParent(inObject.argc(), inObject.argv()), nullptr);
  EXPECT_EQ(error(), 1009u);
}

TEST_F(Targets, WindowsAreNamedByTheirViewName) {
  DWindow *window = VLM_TestOpenDWindow(document, 400, 300, 1000);
  ASSERT_NE(window, nullptr);
  // A view name is the document's name, '~' and the window number. Either part may be left out:
  // "~" alone finds the window, and a number alone is looked up without a document name.
  const char *const found[] = {"1", "~", "Untitled~1", "untitled~"};
  for (const char *value : found) {
    Words line({"WINDOW", value});
    EXPECT_EQ(VLM_GetWindow(line.argc(), line.argv()), window) << value;
  }
  for (const char *value : {"2", "Other~1"}) {
    clearError();
    Words line({"WINDOW", value});
    EXPECT_EQ(VLM_GetWindow(line.argc(), line.argv()), nullptr) << value;
    EXPECT_NE(error(), 0u) << value;
  }
  Words none({});
  EXPECT_EQ(VLM_GetWindow(none.argc(), none.argv()), window) << "the current window";
  // A window also serves as a page target: it leads to its document's current page.
  Words pageOfWindow({"WINDOW", "1"});
  EXPECT_EQ(VLM_GetPage(pageOfWindow.argc(), pageOfWindow.argv()), document->currentpage);
  VLM_TestCloseDWindow(window);
  EXPECT_EQ(CurDWindow, nullptr);
}

TEST_F(Targets, ChaptersArePathComponents) {
  EXPECT_EQ(getlehandle(nullptr), &document->le);
  EXPECT_EQ(getlehandle(""), &document->le);
  EXPECT_EQ(getlehandle("Untitled"), &document->le);
  // The colon opens a chapter level with an empty name, and this document has no chapters. Called
  // directly, getlehandle reports 1002, while the DOCUMENT keyword turns the same ":" into 1000.
  EXPECT_EQ(getlehandle(":"), nullptr) << "no first chapter";
  EXPECT_EQ(error(), 1002u);
  EXPECT_EQ(errorText(), "No Chapter");
  // The way up runs from a side through its master page to the document that owns it.
  EXPECT_EQ(VLM_ParentDOC(mpgOfSide(SIDE_LEFT)), document);
}

}  // namespace
