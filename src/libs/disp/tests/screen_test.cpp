// Screen outputs on a window of the host without a display: the tile raster
// is the size of the window's drawing area, what is rendered into it reaches
// the window's picture at the end of the tile, and a scroll shows at once.
#include <string>
#include <vector>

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

namespace {

// A refresh of part of a window renders only that part of the tile, and
// the part shows what a whole render shows there, to the pixel: edges of
// filled and stroked figures whose corners lie just outside the part, at
// fractions of a pixel, shade its border pixels as the whole tile does.
TEST_F(OutputTest, APartOfTheWindowRenderedAloneMatchesAWholeRender) {
  constexpr COORD kPoint = 25400;
  // Corners a fraction of a pixel left of and above the parts below.
  const auto scene = [](TVD_Output *o) {
    zz_pen pen{};
    get_pen_from_8bit_rgb(o, 230, 230, 230, &pen);
    zz_raster_clear(o->tileraster, &pen);
    get_pen_from_8bit_rgb(o, 20, 40, 220, &o->pen);
    TVD_Newpath(o);
    TVD_Moveto(o, 40 * kPoint + 7620, 20 * kPoint + 17780);
    TVD_Lineto(o, 190 * kPoint + 2540, 61 * kPoint + 20320);
    TVD_Lineto(o, 72 * kPoint + 12700, 160 * kPoint + 5080);
    TVD_Closepath(o);
    zz_raster_renderpath(o, o->devicepath, 0, zz_fill, o);
    TVD_Newpath(o);
    TVD_Moveto(o, 10 * kPoint + 22860, 90 * kPoint + 15240);
    TVD_Lineto(o, 300 * kPoint + 5080, 30 * kPoint + 10160);
    TVD_Lineto(o, 300 * kPoint + 7620, 31 * kPoint + 10160);
    TVD_Lineto(o, 10 * kPoint + 22860, 91 * kPoint + 15240);
    TVD_Closepath(o);
    get_pen_from_8bit_rgb(o, 200, 30, 30, &o->pen);
    zz_raster_renderpath(o, o->devicepath, 0, zz_fill, o);
  };
  WindowHandle *window = nullptr;
  TVD_Output *o = nullptr;
  int32_t renderedWidth = 0, renderedHeight = 0;
  openWindow(window, [&](WindowHandle *w) {
    if (!o) o = TVD_OpenOutput(display, TVD_OUTPUT_SCREEN, OUTATTR_Window, w, OUTATTR_Target, &w->draw, TAG_END);
    ASSERT_NE(o, nullptr);
    ASSERT_EQ(TVD_BeginTileOutput(o, TAG_END), 1);
    ASSERT_EQ(TVD_BeginStripOutput(o), 1);
    renderedWidth = o->tileraster->width;
    renderedHeight = o->tileraster->height;
    scene(o);
    int16_t more = 0;
    EXPECT_EQ(TVD_EndStripOutput(o, &more), 1);
    EXPECT_EQ(TVD_EndTileOutput(o), 1);
  });
  drawWindow(window);
  ASSERT_NE(o, nullptr);
  const int32_t width = int32_t(TV_GetWindowAttr(window, WINATTR_InnerWidth));
  const int32_t height = int32_t(TV_GetWindowAttr(window, WINATTR_InnerHeight));
  const auto picture = [&] {
    std::vector<uint32_t> pixels;
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x) pixels.push_back(windowPixel(window, x, y));
    return pixels;
  };
  const auto refresh = [&](int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    TV_DamageWindow(window, x1, y1, x2, y2);
    talvenor::host::test::RunUntilIdle();
  };
  struct Part {
    int16_t x1, y1, x2, y2;
  };
  // Parts whose left or top edge lies just past a corner, across the
  // edges, and inside the figures.
  for (const Part part : {Part{41, 21, 120, 90}, Part{11, 91, 200, 140}, Part{73, 100, 180, 170},
                          Part{150, 40, 260, 64}, Part{0, 0, 60, 30}}) {
    SCOPED_TRACE(std::to_string(part.x1) + ", " + std::to_string(part.y1));
    refresh(0, 0, int16_t(width - 1), int16_t(height - 1));
    const std::vector<uint32_t> whole = picture();
    // The part starts from the ground again, so what it shows of the
    // figures is what it renders of them.
    refresh(part.x1, part.y1, part.x2, part.y2);
    // The damage's clip reaches a pixel past its corners.
    EXPECT_LE(renderedWidth, part.x2 - part.x1 + 2) << "only the part is rendered";
    EXPECT_LE(renderedHeight, part.y2 - part.y1 + 2) << "only the part is rendered";
    const std::vector<uint32_t> shown = picture();
    size_t differing = 0;
    for (size_t i = 0; i < whole.size(); ++i) differing += shown[i] != whole[i];
    EXPECT_EQ(differing, 0u);
  }
}

}  // namespace
