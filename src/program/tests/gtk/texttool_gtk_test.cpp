// The text tool as GTK shows it: the caret and a dragged range in a
// document window, and the character selector's grid of a block's
// characters and the chosen character large in its sample.
#include <algorithm>
#include <climits>
#include <memory>
#include <string>

#include "common/common.h"
#include "common/global.h"
#include "screen_fixture.h"
#include "text/text.h"
#include "windows/windows.h"

namespace texttool_gtk_test {
namespace {

using screen::ScreenTest;
using talvenor::vlm::fieldText;
namespace driver = talvenor::host::test;
namespace host = talvenor::host;

// The pixels of the rectangle where two pictures differ clearly: how many,
// and the box around them.
struct Difference {
  int count = 0;
  int left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1;  // inclusive
  int width() const { return right - left + 1; }
  int height() const { return bottom - top + 1; }
};

Difference differenceOf(const Picture &a, const Picture &b, const host::Rect &within) {
  Difference d;
  for (int y = std::max(0, within.y); y < std::min({a.height(), b.height(), within.y + within.height}); ++y)
    for (int x = std::max(0, within.x); x < std::min({a.width(), b.width(), within.x + within.width}); ++x) {
      if (!screen::differ(a.pixel(x, y), b.pixel(x, y), 64)) continue;
      ++d.count;
      d.left = std::min(d.left, x);
      d.top = std::min(d.top, y);
      d.right = std::max(d.right, x);
      d.bottom = std::max(d.bottom, y);
    }
  return d;
}

// Pixels of the rectangle darker than mid-grey in every channel.
int inked(const Picture &picture, const host::Rect &r) {
  int count = 0;
  for (int y = std::max(0, r.y); y < std::min(picture.height(), r.y + r.height); ++y)
    for (int x = std::max(0, r.x); x < std::min(picture.width(), r.x + r.width); ++x) {
      const uint32_t p = picture.pixel(x, y);
      if (((p >> 16) & 0xFF) < 128 && ((p >> 8) & 0xFF) < 128 && (p & 0xFF) < 128) ++count;
    }
  return count;
}

class GtkTextTool : public ScreenTest {
 protected:
  // A window whose text frame holds the caret, with the text tool.
  DWindow *typingWindow() {
    DWindow *window = documentWithText("Typing", 700, 500, 100);
    if (!window || run("SetToolMode TEXT") != 1) return nullptr;
    TV_RevealWindow(window->window);
    runUntil([&] { return driver::WindowOnScreen(hostOf(window->window)); });
    settle();
    return window;
  }
};

// A click at the start of the first line shows the caret, a thin upright
// bar as high as the line, in one of the blink's phases.
TEST_F(GtkTextTool, AClickShowsTheCaret) {
  DWindow *window = typingWindow();
  ASSERT_NE(window, nullptr) << errorText();
  // The page's top left, where the text is.
  scroll_horz(window, 0);
  scroll_vert(window, 0);
  ASSERT_EQ(run("SelectText NONE"), 1) << errorText();
  VLM_DamageDWindow(window);
  settle();
  const auto none = shot(window->window, "texttool_none.png");
  ASSERT_NE(none, nullptr);
  const host::Rect view{0, 0, window->viewwidth, window->viewheight};
  ASSERT_GT(inked(*none, view), 500) << "the view shows the text";

  VLM_SetDWindowTM2D(window);
  int32_t frame[2] = {};
  TVD_ApplyTM2D(window->output, frame, kInch, kInch);  // the frame's top left
  host::Window *shown = hostOf(window->window);
  const int32_t x = frame[0] + 2, y = frame[1] + 12;
  driver::Click(shown, x, y, host::kButtonPrimary, 1, 0);
  Difference bar;
  for (int tick = 0; tick < 8 && bar.count == 0; ++tick) {
    settle();
    const auto caret = shot(window->window, "texttool_caret.png");
    ASSERT_NE(caret, nullptr);
    bar = differenceOf(*caret, *none, view);
  }
  ASSERT_GT(bar.count, 0) << "the caret shows within a blink";
  EXPECT_LE(bar.width(), 3) << "a thin bar";
  EXPECT_GE(bar.height(), 15) << "as high as the line";
  EXPECT_LE(bar.height(), 40);
  EXPECT_GE(bar.left, frame[0] - 2) << "at the start of the line";
  EXPECT_LE(bar.left, frame[0] + 16);
}

// A drag along the first line highlights a band of it, one line high.
TEST_F(GtkTextTool, ADragHighlightsTheLine) {
  DWindow *window = typingWindow();
  ASSERT_NE(window, nullptr) << errorText();
  // The page's top left, where the text is.
  scroll_horz(window, 0);
  scroll_vert(window, 0);
  ASSERT_EQ(run("SelectText NONE"), 1) << errorText();
  VLM_DamageDWindow(window);
  settle();
  const auto none = shot(window->window, "texttool_none.png");
  ASSERT_NE(none, nullptr);
  const host::Rect view{0, 0, window->viewwidth, window->viewheight};
  ASSERT_GT(inked(*none, view), 500) << "the view shows the text";

  VLM_SetDWindowTM2D(window);
  int32_t frame[2] = {};
  TVD_ApplyTM2D(window->output, frame, kInch, kInch);  // the frame's top left
  host::Window *shown = hostOf(window->window);
  const int32_t x = frame[0] + 2, y = frame[1] + 12;
  // Each step of the drag reaches the program before the next, as a
  // person's hand is slower than the X server.
  driver::PressButton(shown, x, y, host::kButtonPrimary, 0);
  settle();
  driver::MoveMouse(shown, x + 60, y, 0);
  settle();
  driver::MoveMouse(shown, x + 150, y, 0);
  settle();
  driver::ReleaseButton(shown, x + 150, y, host::kButtonPrimary, 0);
  // The X server shows the band a little after it is drawn: shots again,
  // for at most two seconds, until one shows more than the caret.
  Difference band;
  for (int attempt = 0; attempt < 13 && band.width() <= 3; ++attempt) {
    settle();
    const auto range = shot(window->window, "texttool_range.png");
    ASSERT_NE(range, nullptr);
    band = differenceOf(*range, *none, view);
  }
  EXPECT_GT(band.width(), 120) << "the dragged part of the line is highlighted";
  EXPECT_LE(band.width(), 170);
  EXPECT_GE(band.height(), 15);
  EXPECT_LE(band.height(), 40) << "one line only";
  EXPECT_GT(band.count, band.width() * band.height() / 3) << "a filled band, not an outline";
  EXPECT_GE(band.left, frame[0] - 2);
}

// What the selector showed on the screen, read once it was up.
struct SelectorShots {
  std::unique_ptr<Picture> first, second;
  host::Rect grid, sample;
  int cell = 0;
  std::string firstCode, secondCode;
  bool onScreen = false;
};

host::View *viewOf(WindowHandle *requester, uint16_t id) {
  CtrlHandle *control = getcontrol(static_cast<CtrlHandle *>(requester->maintree), id);
  return control ? static_cast<host::View *>(control->view) : nullptr;
}

host::Rect placedOf(WindowHandle *requester, uint16_t id) {
  host::View *view = viewOf(requester, id);
  return view ? host::ViewFrame(view) : host::Rect{};
}

// A click at x, y of the control's view, served unless it ends the loop.
void clickAt(WindowHandle *requester, uint16_t id, int32_t x, int32_t y, bool serve = true) {
  host::View *view = viewOf(requester, id);
  if (!view) return;
  const host::Rect frame = host::ViewFrame(view);
  driver::Click(host::ViewWindow(view), frame.x + x, frame.y + y, host::kButtonPrimary, 1, 0);
  if (serve) driver::RunUntilIdle();
}

void settleShown() {
  driver::RunUntilIdle();
  driver::AdvanceClock(150);
  driver::RunUntilIdle();
}

std::unique_ptr<Picture> requesterShot(WindowHandle *requester, const char *name) {
  const std::filesystem::path file = std::filesystem::path(TALVENOR_TEST_OUTPUT) / name;
  std::filesystem::create_directories(file.parent_path());
  std::filesystem::remove(file);
  if (!driver::SnapshotWindow(static_cast<host::Window *>(requester->hostwindow), file.c_str())) return nullptr;
  auto picture = std::make_unique<Picture>(file);
  return picture->valid() ? std::move(picture) : nullptr;
}

// Shots of the requester, the loop served between them, until one
// satisfies `shows` or two seconds went by; the last shot.
template <class Shows>
std::unique_ptr<Picture> shotUntil(WindowHandle *requester, const char *name, Shows shows) {
  std::unique_ptr<Picture> picture;
  for (int attempt = 0; attempt < 13; ++attempt) {
    settleShown();
    picture = requesterShot(requester, name);
    if (!picture || shows(*picture)) break;
  }
  return picture;
}

// The favourites block chosen; its first cell (an en dash) and its fourth
// (é) clicked in turn, each shown large in the sample.
void lookAtSelector(WindowHandle *requester, void *data) {
  auto &seen = *static_cast<SelectorShots *>(data);
  seen.onScreen =
      driver::RunUntil([](void *window) { return driver::WindowOnScreen(static_cast<host::Window *>(window)); },
                       requester->hostwindow, 5000);
  settleShown();
  clickAt(requester, 30, placedOf(requester, 30).width / 2, placedOf(requester, 30).height / 2);
  if (host::Menu *menu = driver::MenuShown().menu) driver::ChooseMenuItem(menu, 1);
  settleShown();
  uint16_t xdpi = 72, ydpi = 72;
  VLM_GetRDPI(requester, &xdpi, &ydpi);
  seen.grid = placedOf(requester, 11);
  seen.sample = placedOf(requester, 20);
  seen.cell = xdpi / 4;
  const int cell = seen.cell, middle = 2 + ydpi / 8;
  clickAt(requester, 11, 2 + cell / 2, middle);
  settleShown();
  seen.firstCode = fieldText(requester, 14);
  // The X server shows a drawing a little after it is made: the shot is
  // taken again, for at most two seconds, until it shows what is awaited.
  const host::Rect firstCell{seen.grid.x + 2, seen.grid.y + 2, cell, cell};
  seen.first = shotUntil(requester, "charselector_dash.png",
                         [&](const Picture &p) { return inked(p, firstCell) > 0 && inked(p, seen.sample) > 0; });
  clickAt(requester, 11, 2 + 3 * cell + cell / 2, middle);
  seen.secondCode = fieldText(requester, 14);
  seen.second = shotUntil(requester, "charselector_accent.png", [&](const Picture &p) {
    return seen.first && differenceOf(p, *seen.first, seen.sample).count > 0;
  });
  clickAt(requester, 2, placedOf(requester, 2).width / 2, placedOf(requester, 2).height / 2, false);
}

// The document window under the selector is brought forward by the tick
// that follows its opening, as the selector shows: the selector stays in
// front of it and takes the clicks.
TEST_F(GtkTextTool, TheCharacterSelectorDrawsABlocksGridAndTheChosenCharacterLarge) {
  ASSERT_NE(typingWindow(), nullptr) << errorText();
  const char *favourites[] = {"SETCHARACTERFAVORITES", "Dashes", "0x2013", "2014h", "8212", "0E9h"};
  TV_SetAppArgCV(vlmApp, 6, favourites);
  SelectorShots seen;
  TV_TestSetRequesterHook(lookAtSelector, &seen);
  Rinsert_special();
  TV_TestSetRequesterHook(nullptr, nullptr);
  ASSERT_TRUE(seen.onScreen);
  ASSERT_TRUE(seen.first && seen.second);
  ASSERT_GT(seen.grid.width, 0);
  ASSERT_GT(seen.sample.width, 0);
  EXPECT_EQ(seen.firstCode, "8211");
  EXPECT_EQ(seen.secondCode, "233");

  // The four favourites each in a quarter-inch cell of the first row; the
  // cells after them empty.
  for (int column = 0; column < 6; ++column) {
    const host::Rect cell{seen.grid.x + 2 + column * seen.cell, seen.grid.y + 2, seen.cell, seen.cell};
    if (column < 4)
      EXPECT_GT(inked(*seen.first, cell), 0) << "cell " << column;
    else
      EXPECT_EQ(inked(*seen.first, cell), 0) << "cell " << column;
  }
  // The sample shows the chosen character large: the dash wide and flat,
  // the é taller than a cell; choosing the other changes it.
  const int dashInk = inked(*seen.first, seen.sample), accentInk = inked(*seen.second, seen.sample);
  EXPECT_GT(dashInk, 100) << seen.firstCode;
  EXPECT_GT(accentInk, dashInk) << "the é has more ink than the dash";
  EXPECT_GT(differenceOf(*seen.first, *seen.second, seen.sample).count, dashInk / 2);
  // The grid stays as it was.
  EXPECT_EQ(differenceOf(*seen.first, *seen.second, seen.grid).count, 0);
}

}  // namespace
}  // namespace texttool_gtk_test
