// The page palette without a display: its blocks of page cells, and the
// command lines its presses, drags, drops and double-clicks issue.
#include <string>
#include <vector>

#include "common/global.h"
#include "documents/documents.h"
#include "tests/program_fixture.h"
#include "windows/tests/palette_fixture.h"
#include "windows/windows.h"

namespace {

using talvenor::vlm::windows::PagePaletteCell;
using talvenor::vlm::windows::pagepaletteCells;
using talvenor::vlm::windows::pagepaletteWindow;

constexpr uint16_t kPages = 20;
// Values that send() puts in a message's data field, so that pagepalette_event can tell a press
// from a release, a move or a double-click.
constexpr uintptr_t kPress = 2, kRelease = 3, kMove = 4, kDoubleClick = 20;

// Each test calls open() itself instead of relying on a SetUp, because the tests need different
// page counts and spreads, and one needs the palette with no document window at all.
class PagePalette : public PaletteTest {
 protected:
  // The window must exist before the palette is opened and refreshed, as the cells are built from
  // it. A failed ASSERT leaves only this helper, not the test that called it.
  void open(int32_t pages, int32_t spreads) {
    document = VLM_TestCreateDocument(pages, spreads);
    ASSERT_NE(document, nullptr);
    // The test pages hold nothing, so only a numbering of their own counts
    // them all.
    document->le.pagenumbering.modes = NUMBERING_CUSTOM << 4;
    document->le.pagenumbering.length = pages;
    window = VLM_TestOpenDWindow(document, 600, 400, 1000);
    ASSERT_NE(window, nullptr);
    VLM_OpenPalette(PALETTE_PAGE);
    ASSERT_NE(pagepaletteWindow(), nullptr);
    ASSERT_EQ(gd->palettes[PALETTE_PAGE].open, 1);
    refresh_pagepalette();  // as the interface refresh does once the window is current
    ASSERT_EQ(pagepaletteCells().size(), static_cast<size_t>(pages));
  }

  // A message of the drawing area, as the toolkit sends a press, a move
  // or a release there.
  static void send(uintptr_t event, int32_t x, int32_t y, uint16_t qualifiers = 0) {
    WinMsg message{};
    message.window = pagepaletteWindow();
    message.type = WINMSG_CONTROL;
    message.id = kPages;
    message.data = event;
    message.x = static_cast<int16_t>(x);
    message.y = static_cast<int16_t>(y);
    message.qualifiers = qualifiers;
    // The handler is called directly, not through the event queue, so its effects can be checked
    // as soon as send() returns.
    pagepalette_event(&message);
  }

  // Returns a copy, so a cell taken before a drag keeps its old place even if the palette is laid
  // out again. An unknown page fails the test but still yields an empty cell, and the caller runs
  // on.
  static PagePaletteCell cell(uint32_t page) {
    for (const PagePaletteCell &c : pagepaletteCells())
      if (c.page == page) return c;
    ADD_FAILURE() << "no cell for page " << page;
    return {};
  }
  static int32_t middleX(const PagePaletteCell &c) { return c.x + c.width / 2; }
  static int32_t middleY(const PagePaletteCell &c) { return c.y + c.height / 2; }

  // Press and release fall on the same point, so this can never count as a drag.
  static void click(uint32_t page, uint16_t qualifiers = 0) {
    const PagePaletteCell c = cell(page);
    send(kPress, middleX(c), middleY(c), qualifiers);
    send(kRelease, middleX(c), middleY(c), qualifiers);
  }

  // The builder's string is copied and then freed here; a null result becomes an empty string. It
  // needs the window, so open() must have run.
  std::string path(uint32_t page) const {
    char *text = VLM_BuildPagePath(window->layoutelement, static_cast<int32_t>(page), 1);
    std::string result = text ? text : "";
    TV_FreeString(text);
    return result;
  }

  Document *document = nullptr;
  DWindow *window = nullptr;
};

TEST_F(PagePalette, PagesAreCellsInBlocksThatOverlapBySpreadAndWrapIntoRows) {
  // With cells 21 wide and 10 pixels between blocks, page 2 starts at 10 + 21 + 10 = 41 and page 3
  // at 41 + 20 = 61. A spread is thus 41 wide, which puts page 4 at 41 + 41 + 10 = 92 and page 6
  // at 112 + 21 + 10 = 143.
  open(6, 1);
  // Spreads 2-3 and 4-5 side by side; 1 and 6 alone.
  const struct {
    uint32_t page;
    int16_t x, y;
    uint16_t icon;
  } kCases[] = {
      {1, 10, 36, 359},  // a facing single page with an odd number is a right page
      {2, 41, 36, 358},  // the block after 1 (21 + 10 wide)
      {3, 61, 36, 359},  // overlaps page 2 by one pixel
      {4, 92, 36, 358},  // after the spread's 41 + 10 pixels
      {5, 112, 36, 359}, {6, 143, 36, 358},
  };
  for (const auto &c : kCases) {
    const PagePaletteCell shown = cell(c.page);
    EXPECT_EQ(shown.x, c.x) << c.page;
    EXPECT_EQ(shown.y, c.y) << c.page;
    EXPECT_EQ(shown.width, 21) << c.page;
    EXPECT_EQ(shown.height, 25) << c.page;
    EXPECT_EQ(shown.icon, c.icon) << c.page;
    EXPECT_EQ(shown.number, std::to_string(c.page));
    EXPECT_TRUE(shown.remembered.empty()) << c.page;
    EXPECT_FALSE(shown.selected) << c.page;
  }
}

TEST_F(PagePalette, ANarrowPaletteWrapsBlocksPastItsWidth) {
  // Without spreads each page is a block of its own. On one row the thirtieth cell would start at
  // 10 + 29 * 31 = 909, so any palette narrower than 939 pixels has to wrap.
  open(30, 0);
  const std::vector<PagePaletteCell> cells = pagepaletteCells();
  const auto width = static_cast<int32_t>(TV_GetReqObjAttr(pagepaletteWindow(), kPages, CTRLATTR_ViewWidth));
  ASSERT_GT(width, 100);
  int rows = 1;
  for (size_t i = 1; i < cells.size(); ++i) {
    // The cell's last pixel is x + width - 1, and the 10-pixel margin must still fit to the right
    // of it.
    EXPECT_LE(cells[i].x + cells[i].width - 1 + 10, width) << "page " << cells[i].page << " stands inside";
    if (cells[i].y == cells[i - 1].y) {
      // The step is the cell's width of 21 plus the gap of 10; the row step below is likewise 25 +
      // 10 = 35.
      EXPECT_EQ(cells[i].x, cells[i - 1].x + 31) << cells[i].page;
      continue;
    }
    ++rows;
    EXPECT_EQ(cells[i].x, 10) << "a new row starts at the left: page " << cells[i].page;
    EXPECT_EQ(cells[i].y, cells[i - 1].y + 35) << "rows are as tall as their blocks";
  }
  EXPECT_GT(rows, 1) << "30 pages of 31 pixels do not fit one row of " << width;
}

TEST_F(PagePalette, APressAndReleaseOnAPageSelectsItAndIssuesNothing) {
  open(6, 0);
  const std::string lines = recordedBy([&] { click(3); });
  // Searching for PAGE alone covers MOVEPAGE, INSERTPAGE and DELETEPAGE as well as a DISPLAY with
  // a page, since each contains the word.
  EXPECT_EQ(lines.find("PAGE"), std::string::npos) << lines;
  for (const PagePaletteCell &c : pagepaletteCells()) EXPECT_EQ(c.selected, c.page == 3) << c.page;
  // Shift extends the selection; a press on empty space clears it.
  click(5, QUAL_SHIFT);
  for (const PagePaletteCell &c : pagepaletteCells()) EXPECT_EQ(c.selected, c.page >= 3 && c.page <= 5) << c.page;
  const PagePaletteCell last = cell(6);
  // Page 6 is the last cell and 21 pixels wide, so 60 pixels from its left edge there is no page
  // to hit.
  send(kPress, last.x + 60, last.y + 10);
  send(kMove, last.x + 61, last.y + 11);
  send(kRelease, last.x + 61, last.y + 11);
  for (const PagePaletteCell &c : pagepaletteCells()) EXPECT_FALSE(c.selected) << c.page;
}

TEST_F(PagePalette, DraggingTwoPagesToTheRightEdgeOfPageFiveMovesThemIntoItsSpread) {
  open(6, 0);
  click(2);
  click(3, QUAL_SHIFT);
  const PagePaletteCell from = cell(3), to = cell(5);
  const std::string lines = recordedBy([&] {
    // Page 3 is already selected, so pressing it must keep the selection; otherwise page 2 would
    // be missing from the range checked below.
    send(kPress, middleX(from), middleY(from));
    send(kMove, middleX(from) + 10, middleY(from));
    // Two pixels inside the right edge means AFTER; the second drag ends one pixel inside the left
    // edge, which means BEFORE.
    send(kMove, to.x + to.width - 2, middleY(to));
    send(kRelease, to.x + to.width - 2, middleY(to));
  });
  EXPECT_TRUE(inOrder(lines, {"MOVEPAGE", "INSPREAD", "HORIZONTAL", "AFTER", "5", "PAGE", path(2), "TO", path(3)}));
  // A press outside the selection makes a new one; the left edge of the
  // same page places it before.
  click(1);
  const std::string before = recordedBy([&] {
    send(kPress, middleX(cell(1)), middleY(cell(1)));
    send(kMove, to.x + 1, middleY(to));
    send(kRelease, to.x + 1, middleY(to));
  });
  EXPECT_TRUE(inOrder(before, {"MOVEPAGE", "INSPREAD", "HORIZONTAL", "BEFORE", "5", "PAGE", path(1)}));
  EXPECT_EQ(before.find(" TO "), std::string::npos) << "one page: no range: " << before;
}

TEST_F(PagePalette, AShortMoveIsNoDragAndADropOutsideEveryTargetIssuesNothing) {
  open(6, 0);
  const PagePaletteCell page = cell(2);
  const std::string lines = recordedBy([&] {
    send(kPress, middleX(page), middleY(page));
    // Two pixels each way stay below the distance that starts a drag. The second gesture does move
    // far enough, but ends 300 pixels below the page, where nothing accepts a drop.
    send(kMove, middleX(page) + 2, middleY(page) + 2);
    send(kRelease, middleX(page) + 2, middleY(page) + 2);
    send(kPress, middleX(page), middleY(page));
    send(kMove, middleX(page), middleY(page) + 300);
    send(kRelease, middleX(page), middleY(page) + 300);
  });
  EXPECT_EQ(lines.find("PAGE"), std::string::npos) << lines;
}

TEST_F(PagePalette, TheNewPageIconInsertsBeforeTheFirstBlockAndNothingPastTheLast) {
  open(6, 0);
  const PagePaletteCell first = cell(1), last = cell(6);
  const std::string lines = recordedBy([&] {
    send(kPress, 10, 10);  // the new-page icon
    // x = 3 lies left of the first cell, which starts at 10, so the drop is before the first
    // block.
    send(kMove, 3, middleY(first));
    send(kRelease, 3, middleY(first));
  });
  EXPECT_TRUE(inOrder(lines, {"INSERTPAGE", "BEFORE", "PAGE", path(1), "COUNT", "1"}));
  const std::string after = recordedBy([&] {
    send(kPress, 10, 10);
    send(kMove, last.x + last.width + 4, middleY(last));
    send(kRelease, last.x + last.width + 4, middleY(last));
  });
  EXPECT_EQ(after.find("INSERTPAGE"), std::string::npos) << after;
  // Past the right of a block that is not the last: after that block.
  const PagePaletteCell third = cell(3);
  const std::string between = recordedBy([&] {
    send(kPress, 10, 10);
    // Four pixels past the cell falls in the 10-pixel gap between blocks, not on a page.
    send(kMove, third.x + third.width + 4, middleY(third));
    send(kRelease, third.x + third.width + 4, middleY(third));
  });
  EXPECT_TRUE(inOrder(between, {"INSERTPAGE", "AFTER", "PAGE", path(3), "COUNT", "1"}));
}

TEST_F(PagePalette, PagesDroppedOnTheDeleteIconAreDeletedByForce) {
  open(6, 0);
  click(4);
  click(5, QUAL_SHIFT);
  const PagePaletteCell page = cell(4);
  const std::string lines = recordedBy([&] {
    // Pressing one page of the selection drags both, hence the range from 4 to 5 in the recorded
    // line.
    send(kPress, middleX(page), middleY(page));
    send(kMove, 35, 12);  // the delete icon
    send(kRelease, 35, 12);
  });
  EXPECT_TRUE(inOrder(lines, {"DELETEPAGE", "FORCE", "PAGE", path(4), "TO", path(5)}));
}

TEST_F(PagePalette, ADoubleClickOnAPageShowsIt) {
  open(6, 0);
  const PagePaletteCell page = cell(4);
  const std::string lines = recordedBy([&] {
    click(4);
    // The double-click message takes the place of the second press, after a complete first click
    // and before the final release.
    send(kDoubleClick, middleX(page), middleY(page));
    send(kRelease, middleX(page), middleY(page));
  });
  EXPECT_TRUE(inOrder(lines, {"DISPLAY", "PAGE", path(4)}));
  // The recorded line alone would not show that the command took effect; the window's page number
  // does.
  EXPECT_EQ(window->pagenumber, 4);
}

TEST_F(PagePalette, AMovedPageShowsItsNumberWhenThePaletteOpened) {
  open(6, 0);
  // Page 3 goes behind page 5, giving the old pages in the order 1, 2, 4, 5, 3, 6. The fifth cell
  // therefore remembers (3) and the third (4), while page 1 kept its number and shows none.
  ASSERT_EQ(run("MovePage AFTER 5 PAGE " + path(3)), 1);
  refresh_pagepalette();
  const PagePaletteCell moved = cell(5);
  EXPECT_EQ(moved.number, "5");
  EXPECT_EQ(moved.remembered, "(3)");
  EXPECT_EQ(cell(3).remembered, "(4)");
  EXPECT_TRUE(cell(1).remembered.empty());
  VLM_ClosePalette(PALETTE_PAGE);
  VLM_OpenPalette(PALETTE_PAGE);
  EXPECT_TRUE(cell(5).remembered.empty()) << "opening again remembers the numbers anew";
}

TEST_F(PagePalette, WithoutAWindowThePaletteShowsNothingAndPressesDoNothing) {
  // open() is left out on purpose here: it would create the document and window that this test
  // must do without.
  VLM_OpenPalette(PALETTE_PAGE);
  ASSERT_NE(pagepaletteWindow(), nullptr);
  EXPECT_TRUE(pagepaletteCells().empty());
  const std::string lines = recordedBy([&] {
    // The same point starts an insertion when a document is open, so this press would be the
    // likeliest to issue a line.
    send(kPress, 10, 10);
    send(kMove, 40, 40);
    send(kRelease, 40, 40);
  });
  EXPECT_EQ(lines.find("PAGE"), std::string::npos) << lines;
  VLM_ClosePalette(PALETTE_PAGE);
  EXPECT_EQ(pagepaletteWindow(), nullptr);
  EXPECT_EQ(gd->palettes[PALETTE_PAGE].open, 0);
}

}  // namespace
