// The document palette without a display: its rows of the document's master
// pages and chapters, and the command lines its presses, drags, drops and
// double-clicks issue.
#include <string>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "pages/pages.h"
#include "tests/program_fixture.h"
#include "windows/tests/palette_fixture.h"
#include "windows/windows.h"

namespace documentpalette_test {
namespace {

using talvenor::vlm::windows::DocumentPaletteRow;
using talvenor::vlm::windows::documentpaletteRows;
using talvenor::vlm::windows::documentpaletteWindow;

constexpr uint16_t kList = 10;
constexpr uintptr_t kPress = 2, kRelease = 3, kMove = 4, kDoubleClick = 20;
// A point on the delete icon in the header, above the first row, which starts at y 31.
constexpr int16_t kDeleteX = 58, kDeleteY = 12;

// Tests send presses and moves to docpalette_event and record the command lines that result. Those
// commands really run, so after a drop the rows must be refreshed and fetched again before their
// positions or numbers are used.
class DocumentPalette : public PaletteTest {
 protected:
  // A document of four pages with master pages "Zeta" and "alpha" after
  // its first, chapters "One" (holding "Sub") and "Two", its window and
  // the palette.
  void SetUp() override {
    PaletteTest::SetUp();
    document = VLM_TestCreateDocument(4, 0);
    ASSERT_NE(document, nullptr);
    window = VLM_TestOpenDWindow(document, 600, 400, 1000);
    ASSERT_NE(window, nullptr);
    // Room for four bytes for each byte of the stored name, and the closing zero.
    char name[sizeof(VStr64::text) * 4 + 1];
    ASSERT_TRUE(talvenor::vlm::nativeName(document->le.name, name, sizeof(name)));
    const std::string target = std::string(" DOCUMENT '") + name + "'";
    // Zeta is made before alpha so that sorting by name can be told from the order of creation.
    // Sub comes last because its parent One has to exist by then.
    for (const std::string &line :
         {"NewMasterPage Zeta 8.5i 11i" + target, "NewMasterPage alpha 8.5i 11i" + target, "NewChapter One 1" + target,
          "NewChapter Two 2" + target, std::string("NewChapter Sub 1 CHAPTER :One")})
      ASSERT_EQ(run(line), 1) << line << ": " << errorText();
    VLM_OpenPalette(PALETTE_DOCUMENT);
    ASSERT_NE(documentpaletteWindow(), nullptr);
    ASSERT_EQ(gd->palettes[PALETTE_DOCUMENT].open, 1);
    refresh_documentpalette();  // as the interface refresh does once the window is current
    // The document, three master pages (the first, alpha and Zeta) and three chapters (One, Sub
    // and Two).
    ASSERT_EQ(documentpaletteRows().size(), 7u);
  }

  // A message of the drawing area, as the toolkit sends a press, a move
  // or a release there.
  static void send(uintptr_t event, int32_t x, int32_t y, uint16_t qualifiers = 0) {
    WinMsg message{};
    message.window = documentpaletteWindow();
    message.type = WINMSG_CONTROL;
    message.id = kList;
    message.data = event;
    // The message holds 16-bit coordinates; the largest used here, 1000, fits.
    message.x = static_cast<int16_t>(x);
    message.y = static_cast<int16_t>(y);
    message.qualifiers = qualifiers;
    docpalette_event(&message);
  }

  // Finds the first row containing the text. Chapters are looked up as ": One " without their
  // number, because a move renumbers them, and the spaces keep longer names from matching. The row
  // returned is a copy and keeps its old position when the palette changes.
  static DocumentPaletteRow row(const std::string &text) {
    for (const DocumentPaletteRow &r : documentpaletteRows())
      if (r.text.find(text) != std::string::npos) return r;
    ADD_FAILURE() << "no row \"" << text << "\"";
    return {};
  }
  // Points of a row: its icon, and the upper and lower half of its text.
  static int32_t iconX(const DocumentPaletteRow &r) { return r.x + 5; }
  static int32_t textX(const DocumentPaletteRow &r) { return r.x + 40; }
  // Rows are 21 pixels high, so 4 and 15 fall on either side of the middle: for the row at 31 they
  // give 35 and 46, and the next row starts at 52.
  static int32_t upperY(const DocumentPaletteRow &r) { return r.y + 4; }
  static int32_t lowerY(const DocumentPaletteRow &r) { return r.y + 15; }

  // Presses at a point, drags to another and releases there.
  static void drag(int32_t fromx, int32_t fromy, int32_t tox, int32_t toy) {
    send(kPress, fromx, fromy);
    // A small step away from the pressed point comes before the jump to the target, so the palette
    // sees a movement begin and then arrive. The release repeats the last position.
    send(kMove, fromx + 5, fromy + 5);
    send(kMove, tox, toy);
    send(kRelease, tox, toy);
  }

  static std::string elementPath(LayoutElement *element) {
    // The path is a string the caller has to release, so it is copied before TV_FreeString. A null
    // path becomes an empty string.
    char *text = VLM_BuildLayoutElementPath(element);
    std::string result = text ? text : "";
    TV_FreeString(text);
    return result;
  }
  static std::string masterPath(MasterPage *master) {
    char *text = VLM_BuildMasterPagePath(master, 1);
    std::string result = text ? text : "";
    TV_FreeString(text);
    return result;
  }
  // For chapter rows only: a master page's row keeps a MasterPage in the same field, and the cast
  // does not check which one it is.
  static LayoutElement *element(const DocumentPaletteRow &r) { return static_cast<LayoutElement *>(r.node); }

  Document *document = nullptr;
  DWindow *window = nullptr;
};

TEST_F(DocumentPalette, RowsAreTheDocumentItsMasterPagesByNameAndItsChaptersIndented) {
  const std::vector<DocumentPaletteRow> rows = documentpaletteRows();
  ASSERT_EQ(rows.size(), 7u);
  // An empty text means that the row's text is not compared. Sub is numbered 1 because chapters
  // are counted within their parent.
  const struct {
    std::string text;
    int16_t kind, depth;
    uint16_t icon;
  } kCases[] = {
      {"", 1, 0, 370},         {"", 3, 1, 367},        // the first master page stays first
      {" alpha ", 4, 1, 367},  {" Zeta ", 4, 1, 367},  // the others sorted without case
      {" 1: One ", 2, 1, 366}, {" 1: Sub ", 2, 2, 366}, {" 2: Two ", 2, 1, 366},
  };
  for (size_t i = 0; i < rows.size(); ++i) {
    const auto &c = kCases[i];
    if (!c.text.empty()) {
      EXPECT_EQ(rows[i].text, c.text) << i;
    }
    EXPECT_EQ(rows[i].kind, c.kind) << i;
    EXPECT_EQ(rows[i].depth, c.depth) << i;
    EXPECT_EQ(rows[i].icon, c.icon) << i;
    // Each level indents by 15 pixels: depth 0 starts at 6, depth 1 at 21 and depth 2 at 36.
    EXPECT_EQ(rows[i].x, c.depth * 15 + 6) << i;
    // The first row starts at 31 and the seventh at 31 + 6 * 21 = 157.
    EXPECT_EQ(rows[i].y, 27 + 4 + 21 * static_cast<int32_t>(i)) << "below the header, 21 pixels a row: " << i;
    EXPECT_FALSE(rows[i].selected) << i;
  }
  EXPECT_EQ(rows[0].node, document);
  EXPECT_EQ(rows[1].node, TV_FirstNode(document->le.masterpages));
  // Without a window the palette shows nothing.
  VLM_TestCloseDWindow(window);
  refresh_documentpalette();
  EXPECT_TRUE(documentpaletteRows().empty());
}

TEST_F(DocumentPalette, AChapterDroppedOnTheLowerHalfOfTheLastChapterMovesAfterIt) {
  const DocumentPaletteRow one = row(": One "), two = row(": Two ");
  // Built before the drag, since the command names the chapter by the path it has before moving;
  // afterwards One is number 2 instead of 1.
  const std::string path = elementPath(element(one));
  const std::string lines = recordedBy([&] { drag(textX(one), upperY(one), textX(two), lowerY(two)); });
  // The 2 is the number Two has when the drop happens, not the one it gets once One has left its
  // place.
  EXPECT_TRUE(inOrder(lines, {"MOVECHAPTER", "CHAPTER", path, "AFTER", "2", "DOCUMENT"})) << lines;
  refresh_documentpalette();
  const std::vector<DocumentPaletteRow> rows = documentpaletteRows();
  ASSERT_EQ(rows.size(), 7u);
  EXPECT_EQ(rows[4].text, " 1: Two ") << "the command ran";
  EXPECT_EQ(rows[5].text, " 2: One ");
  EXPECT_EQ(rows[6].text, " 1: Sub ") << "the subtree moves with it";
}

TEST_F(DocumentPalette, WhereAChapterIsDroppedChoosesBeforeIntoOrNothing) {
  const DocumentPaletteRow two = row(": Two "), one = row(": One ");
  const std::string twopath = elementPath(element(two)), onepath = elementPath(element(one));
  // The upper half of a row: before it, in its parent.
  const std::string before = recordedBy([&] { drag(textX(two), upperY(two), textX(one), upperY(one)); });
  EXPECT_TRUE(inOrder(before, {"MOVECHAPTER", "CHAPTER", twopath, "BEFORE", "1", "DOCUMENT"})) << before;
  // Two now stands in the fifth row and One in the sixth, so the y values of the earlier copies
  // would press other chapters. Rows and paths are therefore fetched afresh after each drop.
  refresh_documentpalette();
  // A chapter's icon: to the end of that chapter.
  const DocumentPaletteRow moved = row(": Two "), target = row(": One ");
  const std::string movedpath = elementPath(element(moved)), targetpath = elementPath(element(target));
  const std::string into = recordedBy([&] { drag(textX(moved), upperY(moved), iconX(target), upperY(target)); });
  EXPECT_TRUE(inOrder(into, {"MOVECHAPTER", "CHAPTER", movedpath, "ATEND", "CHAPTER", targetpath})) << into;
  refresh_documentpalette();
  // Its own row, and outside every row: nothing.
  const DocumentPaletteRow self = row(": Sub ");
  // The first drag ends 20 pixels to the right and one down, still inside the row of Sub; the
  // second ends at y 1000, far below the last row.
  const std::string nothing = recordedBy([&] {
    drag(textX(self), upperY(self), textX(self) + 20, upperY(self) + 1);
    drag(textX(self), upperY(self), textX(self), 1000);
  });
  // Searching for CHAPTER covers both MOVECHAPTER and DELETECHAPTER.
  EXPECT_EQ(nothing.find("CHAPTER"), std::string::npos) << nothing;
}

TEST_F(DocumentPalette, ChaptersAndMasterPagesDroppedOnTheDeleteIconAreDeletedByForce) {
  const DocumentPaletteRow two = row(": Two "), zeta = row(" Zeta ");
  const std::string lines = recordedBy([&] {
    // The chapter goes first because both rows were looked up beforehand. Two is the last row, so
    // removing it leaves Zeta at its place in the fourth; in the other order Two would move up by
    // 21 pixels and its saved position would be stale.
    drag(textX(two), upperY(two), kDeleteX, kDeleteY);
    drag(textX(zeta), upperY(zeta), kDeleteX, kDeleteY);
  });
  EXPECT_TRUE(inOrder(lines, {"DELETECHAPTER", "CHAPTER", elementPath(element(two)), "FORCE"})) << lines;
  EXPECT_TRUE(
      inOrder(lines, {"DELETEMASTERPAGE", "MASTERPAGE", masterPath(static_cast<MasterPage *>(zeta.node)), "FORCE"}))
      << lines;
}

TEST_F(DocumentPalette, TheDocumentAndItsFirstMasterPageAreSelectedButNeverDragged) {
  const std::vector<DocumentPaletteRow> rows = documentpaletteRows();
  const DocumentPaletteRow two = row(": Two ");
  // Row 0 is the document and row 1 its first master page. Both are dragged to places that do
  // accept other rows, the delete icon and the lower half of a chapter, so the silence is due to
  // the row dragged.
  for (size_t i : {0u, 1u}) {
    const std::string lines = recordedBy([&] {
      drag(textX(rows[i]), upperY(rows[i]), kDeleteX, kDeleteY);
      drag(textX(rows[i]), upperY(rows[i]), textX(two), lowerY(two));
    });
    EXPECT_TRUE(lines.empty()) << i << ": " << lines;
    // The press alone selects the row, even though the drag that follows comes to nothing.
    EXPECT_TRUE(documentpaletteRows()[i].selected) << i;
  }
}

TEST_F(DocumentPalette, AMasterPageDroppedOnARowMovesToThatRowsElement) {
  const DocumentPaletteRow alpha = row(" alpha "), sub = row(": Sub ");
  // Both paths are taken before the drag, while they still describe the places the command will
  // name.
  const std::string master = masterPath(static_cast<MasterPage *>(alpha.node)), to = elementPath(element(sub));
  // The drop is on the lower half, where a chapter would be placed after the row; a master page
  // goes to the row's own element instead, here the nested chapter Sub.
  const std::string lines = recordedBy([&] { drag(textX(alpha), upperY(alpha), textX(sub), lowerY(sub)); });
  EXPECT_TRUE(inOrder(lines, {"MOVEMASTERPAGE", "MASTERPAGE", master, "TO", "CHAPTER", to})) << lines;
}

TEST_F(DocumentPalette, ADoubleClickShowsTheFirstPageOfAChapterOrAMasterPage) {
  const DocumentPaletteRow two = row(": Two "), zeta = row(" Zeta ");
  // The path of the first page of Two, which the DISPLAY command is expected to name.
  char *page = VLM_BuildPagePath(element(two), 1, 1);
  const std::string pagepath = page ? page : "";
  TV_FreeString(page);
  const std::string lines = recordedBy([&] {
    // A double-click arrives as press, release, double-click, release: the third message stands in
    // for the second press. The first press selects the row, which the double-click relies on.
    for (const DocumentPaletteRow &r : {two, zeta}) {
      send(kPress, textX(r), upperY(r));
      send(kRelease, textX(r), upperY(r));
      send(kDoubleClick, textX(r), upperY(r));
      send(kRelease, textX(r), upperY(r));
    }
  });
  EXPECT_TRUE(inOrder(lines, {"DISPLAY", "PAGE", pagepath, "DISPLAY", "MPG"})) << lines;
  // A double-click whose first press chose another row shows nothing.
  const DocumentPaletteRow one = row(": One ");
  const std::string none = recordedBy([&] {
    // The row pressed last is Zeta, and no press on One comes first, so this double-click meets a
    // different selection and must not display anything.
    send(kDoubleClick, textX(one), upperY(one));
    send(kRelease, textX(one), upperY(one));
  });
  EXPECT_EQ(none.find("DISPLAY"), std::string::npos) << none;
}

}  // namespace
}  // namespace documentpalette_test
