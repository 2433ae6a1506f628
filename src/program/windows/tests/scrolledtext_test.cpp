// A document window scrolled over a frame of composed text, without a
// display: after each step, with only the uncovered strips drawn again,
// the window shows pixel for pixel what a whole redraw of the same view
// shows.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "../../tests/compose_fixture.h"
#include "common/global.h"
#include "compose/compose.h"
#include "host_testing.h"
#include "objects/objects.h"
#include "text/text.h"
#include "windows/windows.h"

namespace scrolledtext_test {
namespace {

constexpr COORD kInchUnits = 1828800;

class ScrolledText : public ComposeTest {
 protected:
  void TearDown() override {
    if (window) VLM_TestCloseDWindow(window);
    window = nullptr;
    ComposeTest::TearDown();
  }

  // The window's pixels, row by row.
  std::vector<uint32_t> picture() const {
    auto *host = static_cast<talvenor::host::Window *>(window->window->hostwindow);
    std::vector<uint32_t> pixels;
    for (int32_t y = 0; y < window->viewheight; ++y)
      for (int32_t x = 0; x < window->viewwidth; ++x) pixels.push_back(talvenor::host::test::ReadPixel(host, x, y));
    return pixels;
  }

  // The pixels of the window that differ from a whole redraw of its view.
  size_t differingFromWholeRedraw() {
    const std::vector<uint32_t> scrolled = picture();
    VLM_DamageDWindow(window);
    talvenor::host::test::RunUntilIdle();
    const std::vector<uint32_t> whole = picture();
    if (scrolled.size() != whole.size()) return whole.size() + 1;
    size_t differing = 0;
    for (size_t i = 0; i < whole.size(); ++i) differing += scrolled[i] != whole[i];
    return differing;
  }

  DWindow *window = nullptr;
};

// Vertical steps (and diagonal ones) over a frame full of justified text,
// with the rulers along the edges and the grid and guides shown: from a
// view whose top is just below the page's top edge (the step takes it
// above, across the offset 0, from a whole pixel and from part of one),
// from one above the frame's top edge and from one in the frame's middle,
// at 100 % (a pixel a whole number of layout units) and at 400 % (not).
TEST_F(ScrolledText, AViewScrolledOverTextShowsWhatAWholeRedrawShows) {
  Object *box = frame("1 1 7.5 10");
  ASSERT_NE(box, nullptr);
  std::u32string words;
  for (int i = 0; i < 400; ++i) words += U"scrolled text stands where a redraw puts it ";
  TextStream text;
  text.size(12 * kPoint).command(TEXT_ALIGNMENT, 0, {3});
  for (int p = 0; p < 8; ++p) text.chars(words.substr(0, 900 + 37 * static_cast<size_t>(p))).paragraph();
  setText(text);
  ASSERT_EQ(VLM_FormatTextContainer(page1, article, nullptr), 1);
  window = VLM_TestOpenDWindow(document, 600, 450, 1000);
  ASSERT_NE(window, nullptr);
  if (!window->window->hostwindow) GTEST_SKIP() << "the test window has no host window";
  gd->rulerwidth = gd->rulerheight = 16;
  window->flags |= DWFLAG_RULERS | DWFLAG_GRID | DWFLAG_GUIDES | DWFLAG_PAGEGUIDES;
  TV_RevealWindow(window->window);
  talvenor::host::test::RunUntilIdle();

  // Where a view starts: its top, in pixels below the page's top edge,
  // and layout units past that pixel (the offset need not be a whole pixel:
  // scripts and the pointer set it anywhere).
  enum Start : int32_t { kAcrossZero = 11, kPageTop = 0, kFrameTop = 56, kMiddle = 480 };
  struct Step {
    uint16_t zoom;
    Start start;
    COORD past;
    int16_t dx, dy;
  };
  const Step steps[] = {
      {1000, kAcrossZero, 0, 0, -20}, {1000, kAcrossZero, 0, -45, 25},   {1000, kAcrossZero, 0, 0, -11},
      {1000, kAcrossZero, 0, 0, -12}, {1000, kAcrossZero, 1000, 0, -20}, {1000, kAcrossZero, 1000, -45, 25},
      {1000, kPageTop, 5000, 0, -1},  {1000, kFrameTop, 0, 0, -20},      {1000, kFrameTop, 0, 0, 20},
      {1000, kFrameTop, 0, 0, -1},    {1000, kFrameTop, 0, 0, 1},        {1000, kFrameTop, 0, -45, 25},
      {1000, kMiddle, 0, 0, -20},     {1000, kMiddle, 0, 0, 20},         {1000, kMiddle, 0, -45, 25},
      {4000, kAcrossZero, 0, 0, -20}, {4000, kFrameTop, 0, 0, -20},      {4000, kFrameTop, 0, 0, 20},
      {4000, kFrameTop, 0, 0, -3},    {4000, kMiddle, 0, 0, -20},        {4000, kMiddle, 0, 12, -40},
  };
  for (const Step &step : steps) {
    const std::string name = std::to_string(step.zoom / 10) + " % from " + std::to_string(step.start) + " pixels and " +
                             std::to_string(step.past) + " units below the page's top by " + std::to_string(step.dx) +
                             ", " + std::to_string(step.dy);
    window->zoom = step.zoom;
    window->resolutionx = window->resolutiony = 96;
    const COORD perPixel = kInchUnits * 1000 / step.zoom / 96;
    window->visible.left = kInchUnits - 40 * perPixel;
    window->visible.top = step.start * perPixel + step.past;
    new_scrollbars(window);
    VLM_DamageDWindow(window);
    talvenor::host::test::RunUntilIdle();
    const std::vector<uint32_t> first = picture();
    ASSERT_GT(std::set<uint32_t>(first.begin(), first.end()).size(), 2u) << name << ": text to compare";
    VLM_ScrollDisplay(window, step.dx, step.dy);
    talvenor::host::test::RunUntilIdle();
    EXPECT_EQ(differingFromWholeRedraw(), 0u) << name;
  }
}

}  // namespace
}  // namespace scrolledtext_test
