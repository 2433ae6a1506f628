// Document windows on the desktop: what the window shows of its page is
// what the page walk draws of it, around it lie the border, the pasteboard
// and the rulers.
#include "common/global.h"
#include "screen_fixture.h"
#include "windows/windows.h"

namespace {

using screen::differ;
using screen::Pixels;
using screen::rgbOf;
using screen::ScreenTest;
namespace driver = talvenor::host::test;

// The pixels of the page inside the view, less the ruler bands, that
// differ clearly between the window and the page walk's drawing; `inked`
// counts the page walk's dark pixels there, so that two blank pages cannot
// pass for the same text.
struct Comparison {
  int64_t compared = 0, differing = 0, inked = 0, inkedOnScreen = 0;
};

Comparison compare(const Picture &picture, const Pixels &drawn, const std::array<int32_t, 4> &page,
                   const std::array<int32_t, 4> &bands) {
  Comparison c;
  const int32_t dx = page[0] - drawn.page[0], dy = page[1] - drawn.page[1];
  for (int32_t y = std::max(page[1], 0); y < std::min(page[3], picture.height()); ++y)
    for (int32_t x = std::max(page[0], 0); x < std::min(page[2], picture.width()); ++x) {
      if (y < bands[1] + bands[3] || x < bands[0] + bands[2]) continue;
      const int32_t bx = x - dx, by = y - dy;
      if (bx < 0 || by < 0 || bx >= drawn.width || by >= drawn.height) continue;
      const uint32_t screen = picture.pixel(x, y), walked = drawn.at(bx, by);
      ++c.compared;
      c.differing += differ(screen, walked, 32);
      c.inked += !differ(walked, 0x000000, 128);
      c.inkedOnScreen += !differ(screen, 0x000000, 128);
    }
  return c;
}

TEST_F(ScreenTest, ADocumentWindowShowsItsPageAsThePageWalkDrawsIt) {
  DWindow *window = documentWithText("Snapshot", 760, 680, 75);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(runUntil([&] { return driver::WindowOnScreen(hostOf(window->window)); }));
  window->flags |= DWFLAG_RULERS;
  VLM_DamageDWindow(window);
  settle();
  const auto picture = shot(window->window, "document_window.png");
  ASSERT_NE(picture, nullptr);
  EXPECT_GE(picture->width(), window->viewwidth);
  EXPECT_GE(picture->height(), window->viewheight);

  const std::array<int32_t, 4> page = pageInView(window);
  const Pixels drawn = pageWalk(window);
  ASSERT_EQ(drawn.width, window->viewwidth);
  save(drawn, "document_window_pagewalk.png");
  EXPECT_EQ(drawn.page[2] - drawn.page[0], page[2] - page[0]) << "the same zoom";
  EXPECT_EQ(drawn.page[3] - drawn.page[1], page[3] - page[1]);
  int16_t rx = 0, ry = 0;
  VLM_GetRulerOffset(window, &rx, &ry);
  const std::array<int32_t, 4> bands{rx, ry, gd->rulerwidth, gd->rulerheight};
  const Comparison c = compare(*picture, drawn, page, bands);
  ASSERT_GT(c.compared, 100000) << "most of the page is in the view";
  EXPECT_GT(c.inked, 500) << "the page walk draws the text";
  EXPECT_GT(c.inkedOnScreen, 500) << "the window shows the text";
  EXPECT_LE(c.differing * 1000, c.compared * 5)
      << c.differing << " of " << c.compared << " pixels differ by more than 32 of 255";

  // Around the page: its border, the pasteboard beyond it and the rulers'
  // bands, each in its own colour.
  const int32_t middle = (page[1] + page[3]) / 2;
  bool border = false;
  for (int32_t x = page[0] - 2; x <= page[0]; ++x)
    border = border || !differ(picture->pixel(x, middle), rgbOf(gd->pagebordercolor), 24);
  EXPECT_TRUE(border) << "the page's left edge shows the border colour";
  const uint32_t paper = picture->pixel(page[0] + 24, middle);
  EXPECT_FALSE(differ(paper, rgbOf(gd->pagecolor), 8))
      << std::hex << paper << " against the page colour " << rgbOf(gd->pagecolor);
  ASSERT_LT(page[2] + 8, picture->width()) << "the pasteboard shows right of the page";
  const int32_t beyond = (page[2] + 4 + picture->width()) / 2;
  EXPECT_FALSE(differ(picture->pixel(beyond, middle), rgbOf(gd->pasteboardcolor), 24))
      << std::hex << picture->pixel(beyond, middle) << " against " << rgbOf(gd->pasteboardcolor);
  const talvenor::host::Rect band{page[0], ry, page[2] - page[0], gd->rulerheight};
  const uint32_t ruler = picture->dominant(band);
  EXPECT_TRUE(differ(ruler, rgbOf(gd->pasteboardcolor), 8)) << "the ruler band is not pasteboard";
  EXPECT_TRUE(differ(ruler, rgbOf(gd->pagecolor), 8) || picture->differing(band, ruler) > 20)
      << "the ruler band shows its ticks over its own colour";
  EXPECT_GT(picture->differing(band, ruler), 20) << "the ruler shows ticks";
}

}  // namespace
