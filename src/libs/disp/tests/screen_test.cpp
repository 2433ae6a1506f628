// Screen outputs on a window of the host without a display: the tile raster
// is the size of the window's drawing area, what is rendered into it reaches
// the window's picture at the end of the tile, and a scroll shows at once.
#include "output_fixture.h"
#include "screen_scene.h"

namespace {

// Pixels of the window's picture that differ from the tile raster, on a
// grid that crosses every edge of the drawing.
int differing(WindowHandle *window, const zz_raster *r) {
  int found = 0;
  for (int32_t y = 0; y < r->height; y += 3)
    for (int32_t x = 0; x < r->width; x += 3) found += windowPixel(window, x, y) != tilePixel(r, x, y);
  return found;
}

TEST_F(OutputTest, AScreenOutputShowsItsTileInItsWindow) {
  for (bool drawContext : {true, false}) {
    SCOPED_TRACE(drawContext ? "with the window's draw context" : "with the window alone");
    WindowHandle *window = nullptr;
    TVD_Output *o = nullptr;
    int draws = 0;
    openWindow(window, [&](WindowHandle *w) {
      ++draws;
      if (!o)
        o = drawContext
                ? TVD_OpenOutput(display, TVD_OUTPUT_SCREEN, OUTATTR_Window, w, OUTATTR_Target, &w->draw, TAG_END)
                : TVD_OpenOutput(display, TVD_OUTPUT_SCREEN, OUTATTR_Window, w, TAG_END);
      if (draws > 1) {
        EXPECT_EQ(TVD_ScrollOutput(o, 0, 10), 1);
        return;
      }
      ASSERT_EQ(TVD_BeginTileOutput(o, TAG_END), 1);
      ASSERT_EQ(TVD_BeginStripOutput(o), 1);
      paintScreenScene(o);
      int16_t more = 1;
      EXPECT_EQ(TVD_EndStripOutput(o, &more), 1);
      EXPECT_EQ(more, 0);
      EXPECT_EQ(TVD_EndTileOutput(o), 1);
    });
    drawWindow(window);
    ASSERT_NE(o, nullptr);
    const zz_raster *r = o->tileraster;
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->width, int32_t(TV_GetWindowAttr(window, WINATTR_InnerWidth)));
    EXPECT_EQ(r->height, int32_t(TV_GetWindowAttr(window, WINATTR_InnerHeight)));
    EXPECT_EQ(o->stripwidth, r->width);
    EXPECT_EQ(o->stripheight, r->height);
    EXPECT_EQ(windowPixel(window, 50, 50), 0xFFC81E1Eu) << "the red box";
    EXPECT_EQ(windowPixel(window, 200, 120), 0xFF1428DCu) << "inside the blue triangle";
    EXPECT_EQ(windowPixel(window, 5, 5), 0xFFE6E6E6u) << "the ground";
    EXPECT_EQ(differing(window, r), 0);

    TV_DamageWindow(window, 0, 0, int16_t(r->width - 1), int16_t(r->height - 1));
    talvenor::host::test::RunUntilIdle();
    EXPECT_EQ(draws, 2);
    EXPECT_EQ(windowPixel(window, 50, 40), 0xFFC81E1Eu) << "the red box, 10 rows down";
    EXPECT_EQ(windowPixel(window, 50, 35), 0xFFE6E6E6u);
    EXPECT_EQ(differing(window, r), 0);
  }
}

}  // namespace
