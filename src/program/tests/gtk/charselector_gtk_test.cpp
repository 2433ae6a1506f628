// The character selector as GTK shows it: its grid of a block's characters
// and the chosen character large in its sample, in the requester on the
// screen.
#include <algorithm>
#include <memory>
#include <string>

#include "common/common.h"
#include "common/global.h"
#include "screen_fixture.h"
#include "text/text.h"
#include "windows/windows.h"

namespace {

using screen::ScreenTest;
using talvenor::vlm::fieldText;
namespace driver = talvenor::host::test;
namespace host = talvenor::host;

// How many pixels of the rectangle differ clearly between two pictures.
int differing(const Picture &a, const Picture &b, const host::Rect &within) {
  int count = 0;
  for (int y = std::max(0, within.y); y < std::min({a.height(), b.height(), within.y + within.height}); ++y)
    for (int x = std::max(0, within.x); x < std::min({a.width(), b.width(), within.x + within.width}); ++x)
      if (screen::differ(a.pixel(x, y), b.pixel(x, y), 64)) ++count;
  return count;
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

class GtkCharacterSelector : public ScreenTest {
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
  seen.first = requesterShot(requester, "charselector_dash.png");
  clickAt(requester, 11, 2 + 3 * cell + cell / 2, middle);
  settleShown();
  seen.secondCode = fieldText(requester, 14);
  seen.second = requesterShot(requester, "charselector_accent.png");
  clickAt(requester, 2, placedOf(requester, 2).width / 2, placedOf(requester, 2).height / 2, false);
}

TEST_F(GtkCharacterSelector, DrawsTheGridOfABlockAndTheChosenCharacterLarge) {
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
  EXPECT_GT(differing(*seen.first, *seen.second, seen.sample), dashInk / 2);
  // The grid stays as it was.
  EXPECT_EQ(differing(*seen.first, *seen.second, seen.grid), 0);
}

}  // namespace
