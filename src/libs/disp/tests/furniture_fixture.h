// What the tests of a document window's furniture share: a window of the
// host without a display, white at first, with a screen output on it that
// draws through the window's draw context, one point a pixel (72 dpi); the
// test's drawing runs inside the window's next draw cycle, and its picture
// is read back pixel by pixel.
#ifndef TALVENOR_DISP_TESTS_FURNITURE_FIXTURE_H
#define TALVENOR_DISP_TESTS_FURNITURE_FIXTURE_H

#include <functional>
#include <vector>

#include "output_fixture.h"

constexpr COORD kScreenPoint = 25400;
constexpr uint32_t kWhitePixel = 0xFFFFFFFFu;

// A point given in pixels of the window.
inline COORD px(double pixels) { return COORD(pixels * kScreenPoint); }

class ScreenWindowTest : public OutputTest {
 protected:
  void SetUp() override {
    OutputTest::SetUp();
    openWindow(window, [this](WindowHandle *w) {
      if (!step) return;
      const auto run = std::move(step);
      step = nullptr;
      run(w);
    });
    drawWindow(window);
    screen = TVD_OpenOutput(display, TVD_OUTPUT_SCREEN, OUTATTR_Window, window, OUTATTR_Target, &window->draw, TAG_END);
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->xresolution, 72);
  }

  // Runs `draw` inside the window's next draw cycle, over all of it.
  void inDrawCycle(std::function<void(WindowHandle *)> draw) {
    step = std::move(draw);
    TV_DamageWindow(window, 0, 0, int16_t(width() - 1), int16_t(height() - 1));
    talvenor::host::test::RunUntilIdle();
    EXPECT_FALSE(step) << "the window was not drawn";
  }

  // Inside a draw cycle: the output's tile, made white, and a strip of it.
  void beginWhiteTile(TVD_Output *o) {
    ASSERT_EQ(TVD_BeginTileOutput(o, TAG_END), 1);
    ASSERT_EQ(TVD_BeginStripOutput(o), 1);
    zz_pen white{};
    get_pen_from_8bit_rgb(o, 255, 255, 255, &white);
    zz_raster_clear(o->tileraster, &white);
  }

  int32_t width() const { return int32_t(TV_GetWindowAttr(window, WINATTR_InnerWidth)); }
  int32_t height() const { return int32_t(TV_GetWindowAttr(window, WINATTR_InnerHeight)); }
  uint32_t pixel(int32_t x, int32_t y) const { return windowPixel(window, x, y); }

  // The window's whole picture, row by row.
  std::vector<uint32_t> picture() const {
    std::vector<uint32_t> out;
    for (int32_t y = 0; y < height(); ++y)
      for (int32_t x = 0; x < width(); ++x) out.push_back(pixel(x, y));
    return out;
  }

  WindowHandle *window = nullptr;
  TVD_Output *screen = nullptr;
  std::function<void(WindowHandle *)> step;
};

#endif
