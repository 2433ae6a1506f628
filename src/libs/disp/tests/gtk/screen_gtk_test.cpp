// A screen output on a GTK window under the private Xvfb: the tile rendered
// in a draw cycle shows in the window exactly as the tile raster holds it,
// and a scroll shows at once. Screenshots go into the build tree.
#include "TalvenorDisp_testing.h"
#include "gtk_screen_fixture.h"
#include "screen_scene.h"

namespace driver = talvenor::host::test;

namespace {

class GtkScreenTest : public GtkScreenFixture {
 protected:
  // The first draw renders the tile; later ones show it again, scrolled by
  // 10 rows when the test asks for it.
  void drawCycle(WindowHandle *window) override {
    if (!output) output = TVD_OpenOutput(display, TVD_OUTPUT_SCREEN, OUTATTR_Window, window, TAG_END);
    if (draws == 0) {
      TVD_BeginTileOutput(output, TAG_END);
      TVD_BeginStripOutput(output);
      paintScreenScene(output);
      TVD_EndStripOutput(output, nullptr);
      TVD_EndTileOutput(output);
    } else {
      TVD_ScrollOutput(output, 0, scroll ? 10 : 0);
      scroll = false;
    }
  }

  // Pixels of the screenshot that differ from the tile raster's picture
  // (read through the origin the scroll turned it to), on a grid that
  // crosses every edge of the drawing.
  int differing(cairo_surface_t *shown) const {
    const zz_raster *r = output->tileraster;
    int32_t ox = 0, oy = 0;
    TVD_TestScreenTileOrigin(output, &ox, &oy);
    int found = 0;
    for (int32_t y = 0; y < r->height; y += 3)
      for (int32_t x = 0; x < r->width; x += 3)
        found += at(shown, x, y) != tilePixel(r, (x + ox) % r->width, (y + oy) % r->height);
    return found;
  }

  bool scroll = false;
};

TEST_F(GtkScreenTest, TheTileShowsInTheWindowAndScrollsThere) {
  WindowHandle *window = openWindow("Vellumet5 screen output test", 420, 340);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(runUntil([this] { return draws > 0; }));
  driver::RunUntilIdle();
  ASSERT_NE(output, nullptr);
  const zz_raster *r = output->tileraster;
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->width, int32_t(TV_GetWindowAttr(window, WINATTR_InnerWidth)));
  cairo_surface_t *shown = shot(window, "screen_output.png");
  ASSERT_NE(shown, nullptr);
  ASSERT_GE(cairo_image_surface_get_width(shown), r->width);
  ASSERT_GE(cairo_image_surface_get_height(shown), r->height);
  EXPECT_EQ(at(shown, 50, 50), 0xFFC81E1Eu) << "the red box";
  EXPECT_EQ(differing(shown), 0);
  cairo_surface_destroy(shown);

  const int before = draws;
  scroll = true;
  TV_DamageWindow(window, 0, 0, int16_t(r->width - 1), int16_t(r->height - 1));
  ASSERT_TRUE(runUntil([&] { return draws > before; }));
  driver::RunUntilIdle();
  cairo_surface_t *scrolled = shot(window, "screen_output_scrolled.png");
  ASSERT_NE(scrolled, nullptr);
  EXPECT_EQ(at(scrolled, 50, 35), 0xFFE6E6E6u) << "above the box, now 10 rows down";
  EXPECT_EQ(at(scrolled, 50, 40), 0xFFC81E1Eu);
  EXPECT_EQ(differing(scrolled), 0);
  cairo_surface_destroy(scrolled);
}

}  // namespace
