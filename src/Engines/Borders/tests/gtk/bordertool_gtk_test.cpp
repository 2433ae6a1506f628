// The border tool on the desktop, with the pointer the X server moves: the
// rectangle seen on the screen on its outline while the drag runs, and,
// after the release, the border on the page as the page walk draws it.
#include <cstdlib>
#include <string>
#include <utility>

#include "common/global.h"
#include "pages/pages.h"
#include "tests/gtk/screen_fixture.h"
#include "border_screen.h"
#include "windows/windows.h"

namespace bordertool_gtk_test {
namespace {

using screen::differ;
using screen::ScreenTest;
namespace driver = talvenor::host::test;
namespace host = talvenor::host;

constexpr COORD kInch = 1828800;
constexpr uint32_t kWhite = 0xFFFFFF;

class GtkBorderTool : public BorderScreenTest {
 protected:
  // How many pixels of the picture's row or column between two points are
  // not white.
  static int32_t inkAlong(const Picture &picture, std::pair<int32_t, int32_t> from, std::pair<int32_t, int32_t> to) {
    int32_t inked = 0;
    for (int32_t y = std::min(from.second, to.second); y <= std::max(from.second, to.second); ++y)
      for (int32_t x = std::min(from.first, to.first); x <= std::max(from.first, to.first); ++x)
        if (x >= 0 && y >= 0 && x < picture.width() && y < picture.height() && differ(picture.pixel(x, y), kWhite, 64))
          ++inked;
    return inked;
  }
};

TEST_F(GtkBorderTool, TheRectangleShowsWhileDrawingAndTheBorderAfterTheRelease) {
  ASSERT_EQ(run("SETTOOLMODE Borders"), 1) << errorText();
  host::Window *screenWindow = hostOf(window->window);
  const auto a = pixelOf(2 * kInch, 2 * kInch), b = pixelOf(5 * kInch, 4 * kInch);
  driver::AdvanceClock(1000);
  driver::PressButton(screenWindow, a.first, a.second, host::kButtonPrimary, 0);
  settle();
  driver::MoveMouse(screenWindow, (a.first + b.first) / 2, (a.second + b.second) / 2, 0);
  settle();
  driver::MoveMouse(screenWindow, b.first, b.second, 0);
  settle();
  const auto band = shot(window->window, "bordertool-band.png");
  ASSERT_NE(band, nullptr);
  const int32_t width = b.first - a.first, height = b.second - a.second;
  // The four sides inked along their whole length, the inside white.
  EXPECT_GE(inkAlong(*band, {a.first + 2, a.second}, {b.first - 2, a.second}), width - 6) << "top";
  EXPECT_GE(inkAlong(*band, {a.first + 2, b.second}, {b.first - 2, b.second}), width - 6) << "bottom";
  EXPECT_GE(inkAlong(*band, {a.first, a.second + 2}, {a.first, b.second - 2}), height - 6) << "left";
  EXPECT_GE(inkAlong(*band, {b.first, a.second + 2}, {b.first, b.second - 2}), height - 6) << "right";
  EXPECT_EQ(inkAlong(*band, {a.first + 5, a.second + 5}, {b.first - 5, b.second - 5}), 0) << "inside";
  driver::ReleaseButton(screenWindow, b.first, b.second, host::kButtonPrimary, 0);
  settle();
  const Page *page = VLM_FindPage(&document->le, 1);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(TV_CountNodes(page->objects), 1u) << "the border";
  expectPageWalk(window, "bordertool-drawn");

  // The object tool resizes it by its bottom-right handle: the new box's
  // outline shows while the drag runs, and the border fills it after.
  ASSERT_EQ(run("SETTOOLMODE OBJECT"), 1) << errorText();
  settle();
  const auto c = std::make_pair(b.first + 60, b.second + 40);
  driver::AdvanceClock(1000);
  driver::PressButton(screenWindow, b.first, b.second, host::kButtonPrimary, 0);
  settle();
  driver::MoveMouse(screenWindow, (b.first + c.first) / 2, (b.second + c.second) / 2, 0);
  settle();
  driver::MoveMouse(screenWindow, c.first, c.second, 0);
  settle();
  const auto outline = shot(window->window, "bordertool-resize.png");
  ASSERT_NE(outline, nullptr);
  EXPECT_GE(inkAlong(*outline, {b.first + 8, c.second}, {c.first - 2, c.second}), c.first - b.first - 12) << "bottom";
  EXPECT_GE(inkAlong(*outline, {c.first, b.second + 8}, {c.first, c.second - 2}), c.second - b.second - 12) << "right";
  driver::ReleaseButton(screenWindow, c.first, c.second, host::kButtonPrimary, 0);
  settle();
  ASSERT_TRUE(runUntil([&] { return window->dragcallback == nullptr; }, 2000));
  const Object *border = static_cast<const Object *>(TV_FirstNode(page->objects));
  ASSERT_NE(border, nullptr);
  EXPECT_NEAR(border->coordbox.right, 5 * kInch + 60 * kInch / window->resolutionx, kInch / 50);
  EXPECT_NEAR(border->coordbox.bottom, 4 * kInch + 40 * kInch / window->resolutiony, kInch / 50);
  expectPageWalk(window, "bordertool-resized");
}

}  // namespace
}  // namespace bordertool_gtk_test
