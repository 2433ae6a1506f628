// Screen outputs on a window of the host without a display: the tile raster
// is the size of the window's drawing area, what is rendered into it reaches
// the window's picture at the end of the tile, and a scroll shows at once.
#include <string>
#include <vector>

#include "TalvenorDisp_testing.h"
#include "output_fixture.h"
#include "screen_scene.h"

namespace {

// Pixels of the window's picture that differ from the tile raster's
// picture (read through the origin a scroll turned it to), on a grid that
// crosses every edge of the drawing.
int differing(WindowHandle *window, const TVD_Output *o) {
  const zz_raster *r = o->tileraster;
  int32_t ox = 0, oy = 0;
  TVD_TestScreenTileOrigin(o, &ox, &oy);
  int found = 0;
  for (int32_t y = 0; y < r->height; y += 3)
    for (int32_t x = 0; x < r->width; x += 3)
      found += windowPixel(window, x, y) != tilePixel(r, (x + ox) % r->width, (y + oy) % r->height);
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
    EXPECT_EQ(differing(window, o), 0);

    TV_DamageWindow(window, 0, 0, int16_t(r->width - 1), int16_t(r->height - 1));
    talvenor::host::test::RunUntilIdle();
    EXPECT_EQ(draws, 2);
    EXPECT_EQ(windowPixel(window, 50, 40), 0xFFC81E1Eu) << "the red box, 10 rows down";
    EXPECT_EQ(windowPixel(window, 50, 35), 0xFFE6E6E6u);
    EXPECT_EQ(differing(window, o), 0);
  }
}

}  // namespace

namespace {

// Figures whose corners lie at fractions of a pixel, moved by whole pixels
// (one a point at 72 dpi): a filled triangle and a thin quadrilateral.
void fractionalScene(TVD_Output *o, int32_t dx, int32_t dy) {
  constexpr COORD kPoint = 25400;
  const auto to = [o, dx, dy](bool first, int32_t x, COORD fx, int32_t y, COORD fy) {
    const COORD px = (x + dx) * kPoint + fx, py = (y + dy) * kPoint + fy;
    first ? TVD_Moveto(o, px, py) : TVD_Lineto(o, px, py);
  };
  zz_pen pen{};
  get_pen_from_8bit_rgb(o, 230, 230, 230, &pen);
  zz_raster_clear(o->tileraster, &pen);
  get_pen_from_8bit_rgb(o, 20, 40, 220, &o->pen);
  TVD_Newpath(o);
  to(true, 40, 7620, 20, 17780);
  to(false, 190, 2540, 61, 20320);
  to(false, 72, 12700, 160, 5080);
  TVD_Closepath(o);
  zz_raster_renderpath(o, o->devicepath, 0, zz_fill, o);
  TVD_Newpath(o);
  to(true, 10, 22860, 90, 15240);
  to(false, 300, 5080, 30, 10160);
  to(false, 300, 7620, 31, 10160);
  to(false, 10, 22860, 91, 15240);
  TVD_Closepath(o);
  get_pen_from_8bit_rgb(o, 200, 30, 30, &o->pen);
  zz_raster_renderpath(o, o->devicepath, 0, zz_fill, o);
}

// A refresh of part of a window renders only that part of the tile, and
// the part shows what a whole render shows there, to the pixel: edges of
// filled and stroked figures whose corners lie just outside the part, at
// fractions of a pixel, shade its border pixels as the whole tile does.
TEST_F(OutputTest, APartOfTheWindowRenderedAloneMatchesAWholeRender) {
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
    fractionalScene(o, 0, 0);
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

// A scroll turns the kept raster's origin and moves no pixel of it; the
// strip it uncovers is rendered where it lies in the ring, across the
// ring's edges too. After each move, with the figures moved as far, the
// window and the kept picture show what a whole render in a second window
// shows, to the pixel: moves of one pixel, along each axis, diagonal (whose
// strips' box is the whole window), of more than half the window, and of
// more than all of it.
TEST_F(OutputTest, AScrolledRingShowsWhatAWholeRenderShows) {
  int32_t shiftx = 0, shifty = 0, renderedWidth = 0, renderedHeight = 0;
  const auto painter = [&](TVD_Output *&o, bool measured) {
    return [&, measured](WindowHandle *w) {
      if (!o) o = TVD_OpenOutput(display, TVD_OUTPUT_SCREEN, OUTATTR_Window, w, TAG_END);
      ASSERT_NE(o, nullptr);
      ASSERT_EQ(TVD_BeginTileOutput(o, TAG_END), 1);
      ASSERT_EQ(TVD_BeginStripOutput(o), 1);
      if (measured) {
        renderedWidth = o->tileraster->width;
        renderedHeight = o->tileraster->height;
      }
      fractionalScene(o, shiftx, shifty);
      int16_t more = 0;
      EXPECT_EQ(TVD_EndStripOutput(o, &more), 1);
      EXPECT_EQ(TVD_EndTileOutput(o), 1);
    };
  };
  WindowHandle *window = nullptr, *reference = nullptr;
  TVD_Output *o = nullptr, *whole = nullptr;
  openWindow(window, painter(o, true));
  openWindow(reference, painter(whole, false));
  drawWindow(window);
  drawWindow(reference);
  ASSERT_NE(o, nullptr);
  const int32_t width = int32_t(TV_GetWindowAttr(window, WINATTR_InnerWidth));
  const int32_t height = int32_t(TV_GetWindowAttr(window, WINATTR_InnerHeight));
  ASSERT_EQ(int32_t(TV_GetWindowAttr(reference, WINATTR_InnerWidth)), width);
  ASSERT_EQ(int32_t(TV_GetWindowAttr(reference, WINATTR_InnerHeight)), height);
  const auto picture = [&](WindowHandle *shown) {
    std::vector<uint32_t> pixels;
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x) pixels.push_back(windowPixel(shown, x, y));
    return pixels;
  };
  // The kept raster read through the ring's origin.
  const auto kept = [&] {
    int32_t ox = 0, oy = 0;
    TVD_TestScreenTileOrigin(o, &ox, &oy);
    const zz_raster *r = o->tileraster;
    std::vector<uint32_t> pixels;
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x) pixels.push_back(tilePixel(r, (x + ox) % r->width, (y + oy) % r->height));
    return pixels;
  };
  const auto differing = [](const std::vector<uint32_t> &a, const std::vector<uint32_t> &b) {
    size_t count = a.size() != b.size() ? 1 : 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) count += a[i] != b[i];
    return count;
  };
  struct Move {
    int32_t dx, dy;
    bool strip;  // only the uncovered strip is rendered
  };
  bool turned = false;
  // The figures' corners stay right of and below the window's corner:
  // a corner at a fraction of a pixel left of or above it is cut toward
  // zero, which a whole render moved by whole pixels does not repeat.
  for (const Move m : {Move{0, 1, true}, Move{1, 0, true}, Move{-7, 0, true}, Move{0, 30, true}, Move{25, 0, true},
                       Move{0, -45, true}, Move{-1, 0, true}, Move{4, 3, false}, Move{0, -1, true},
                       Move{width / 2 + 3, 0, false}, Move{-60, 0, true}, Move{0, 7, true}, Move{0, height + 5, false},
                       Move{0, 12, true}, Move{0, -(height + 5), false}, Move{-1, -1, false}, Move{30, 0, true}}) {
    SCOPED_TRACE(testing::Message() << m.dx << ", " << m.dy);
    renderedWidth = renderedHeight = 0;
    const bool moves = std::abs(m.dx) < width && std::abs(m.dy) < height;
    EXPECT_EQ(TVD_ScrollOutput(o, m.dx, m.dy), 1);
    shiftx += m.dx;
    shifty += m.dy;
    // What nothing can move is drawn again whole, as a document window does.
    if (!moves) TV_DamageWindow(window, 0, 0, int16_t(width - 1), int16_t(height - 1));
    TV_DamageWindow(reference, 0, 0, int16_t(width - 1), int16_t(height - 1));
    talvenor::host::test::RunUntilIdle();
    if (m.strip) {
      EXPECT_LE(renderedWidth, m.dx ? std::abs(m.dx) + 2 : width) << "only the strip is rendered";
      EXPECT_LE(renderedHeight, m.dy ? std::abs(m.dy) + 2 : height) << "only the strip is rendered";
    }
    int32_t ox = 0, oy = 0;
    TVD_TestScreenTileOrigin(o, &ox, &oy);
    turned = turned || (ox && oy);
    const std::vector<uint32_t> wanted = picture(reference);
    EXPECT_EQ(differing(picture(window), wanted), 0u) << "the window";
    EXPECT_EQ(differing(kept(), wanted), 0u) << "the kept picture";
  }
  EXPECT_TRUE(turned) << "the moves turned the ring both ways";
}

}  // namespace
