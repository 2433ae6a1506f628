// Document windows on the desktop: what the window shows of its page is
// what the page walk draws of it, and around it lie the border, the
// pasteboard and the rulers.
#include <algorithm>
#include <set>
#include <string>
#include <utility>

#include "common/global.h"
#include "documents/documents.h"
#include "pages/pages.h"
#include "screen_fixture.h"
#include "windows/windows.h"

namespace window_gtk_test {
namespace {

using screen::differ;
using screen::rgbOf;
using screen::ScreenTest;
namespace driver = talvenor::host::test;

TEST_F(ScreenTest, ADocumentWindowShowsItsPageAsThePageWalkDrawsIt) {
  DWindow *window = documentWithText("Snapshot", 760, 680, 75);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(runUntil([&] { return driver::WindowOnScreen(hostOf(window->window)); }));
  window->flags |= DWFLAG_RULERS;
  expectPageWalk(window, "document_window");

  // Around the page: its border, the pasteboard beyond it and the rulers'
  // bands, each in its own colour; the page in its own.
  const auto picture = shot(window->window, "document_window.png");
  ASSERT_NE(picture, nullptr);
  EXPECT_GE(picture->width(), window->viewwidth);
  EXPECT_GE(picture->height(), window->viewheight);
  const std::array<int32_t, 4> page = pageInView(window);
  // Below the text column where the view reaches that far; a view placed
  // about the text cursor may end above the page's foot. The row is left of
  // the column either way.
  const int32_t middle = std::max(std::max(page[1], 0) + 8,
                                  std::min<int32_t>(page[1] + (page[3] - page[1]) * 21 / 22, window->viewheight - 8));
  ASSERT_LT(middle, std::min<int32_t>(page[3], window->viewheight)) << "a row of the page shows in the view";
  bool border = false;
  for (int32_t x = page[0] - 2; x <= page[0]; ++x)
    border = border || !differ(picture->pixel(x, middle), rgbOf(gd->pagebordercolor), 24);
  EXPECT_TRUE(border) << "the page's left edge shows the border colour";
  const uint32_t paper = picture->pixel(page[0] + 24, middle);
  EXPECT_FALSE(differ(paper, rgbOf(gd->pagecolor), 8))
      << std::hex << paper << " against the page colour " << rgbOf(gd->pagecolor);
  ASSERT_LT(page[2] + 8, window->viewwidth) << "the pasteboard shows right of the page";
  const int32_t beyond = (page[2] + 4 + window->viewwidth) / 2;
  EXPECT_FALSE(differ(picture->pixel(beyond, middle), rgbOf(gd->pasteboardcolor), 8))
      << std::hex << picture->pixel(beyond, middle) << " against " << rgbOf(gd->pasteboardcolor);
  int16_t rx = 0, ry = 0;
  VLM_GetRulerOffset(window, &rx, &ry);
  const talvenor::host::Rect band{page[0], ry, page[2] - page[0], gd->rulerheight};
  const uint32_t ruler = picture->dominant(band);
  EXPECT_TRUE(differ(ruler, rgbOf(gd->pasteboardcolor), 8)) << "the ruler band is not pasteboard";
  EXPECT_GT(picture->differing(band, ruler), 20) << "the ruler shows its ticks";
  // The window bar sits below the view, never over it.
  for (void *view : driver::WindowViews(hostOf(window->window))) {
    driver::ControlState control;
    if (!driver::ReadControl(static_cast<talvenor::host::View *>(view), control) || !control.visible) continue;
    if (control.placed.width <= 0 || control.placed.height <= 0) continue;
    EXPECT_GE(control.placed.y, window->viewheight) << "a control of the window bar covers the view: " << control.text;
  }
}

// On the desktop a scroll has the window's pixels copied along (GTK draws
// the moved view again) and the uncovered strips and ruler bands drawn:
// after a run of steps the window shows what a whole redraw shows, the
// rulers with their marks and numbers included (pixels sampled every few
// rows and columns).
TEST_F(ScreenTest, AScrolledWindowShowsWhatAWholeRedrawShows) {
  DWindow *window = documentWithText("Scrolled", 700, 560, 100);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(runUntil([&] { return driver::WindowOnScreen(hostOf(window->window)); }));
  window->flags |= DWFLAG_RULERS | DWFLAG_GRID;
  const auto refreshed = [&] {
    runUntil([&] { return !(window->flags & DWFLAG_DAMAGED); }, 2000);
    settle();
  };
  VLM_DamageDWindow(window);
  refreshed();
  for (const auto &[dx, dy] : {std::pair{30, 0}, std::pair{0, -20}, std::pair{-45, 25}, std::pair{1, 0},
                               std::pair{2000, 0}, std::pair{-17, -3}}) {
    VLM_ScrollDisplay(window, static_cast<int16_t>(dx), static_cast<int16_t>(dy));
    refreshed();
  }
  const auto scrolled = shot(window->window, "window_scrolled.png");
  VLM_DamageDWindow(window);
  refreshed();
  const auto whole = shot(window->window, "window_scrolled_whole.png");
  ASSERT_NE(scrolled, nullptr);
  ASSERT_NE(whole, nullptr);
  const int32_t width = std::min({scrolled->width(), whole->width(), static_cast<int32_t>(window->viewwidth)});
  const int32_t height = std::min({scrolled->height(), whole->height(), static_cast<int32_t>(window->viewheight)});
  ASSERT_GT(std::min(width, height), 100);
  int sampled = 0, differing = 0;
  std::set<uint32_t> colours;
  for (int32_t y = 0; y < height; y += 3)
    for (int32_t x = 0; x < width; x += 3) {
      ++sampled;
      colours.insert(whole->pixel(x, y));
      differing += scrolled->pixel(x, y) != whole->pixel(x, y);
    }
  EXPECT_GT(colours.size(), 3u) << "a view with rulers, page and text to compare";
  EXPECT_EQ(differing, 0) << "of " << sampled << " sampled pixels";
}

// A window narrower than its bar gives the horizontal scroll bar no room:
// the bar is hidden then, and GTK has nothing to complain of.
TEST_F(ScreenTest, ANarrowWindowHidesTheScrollBarThatHasNoRoom) {
  Document *document = VLM_TestCreateDocument(1, 0);
  ASSERT_NE(document, nullptr);
  testing::internal::CaptureStderr();
  DWindow *window = VLM_TestOpenDWindow(document, 160, 300, 1000);
  bool shown = false;
  if (window) {
    TV_RevealWindow(window->window);
    shown = runUntil([&] { return driver::WindowOnScreen(hostOf(window->window)); });
    settle();
    ASSERT_EQ(run("SetWindowPos SIZE 130 300"), 1);
    settle();
  }
  const std::string said = testing::internal::GetCapturedStderr();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(shown);
  EXPECT_EQ(said.find("Gtk-"), std::string::npos) << said;
  EXPECT_EQ(said.find("egative"), std::string::npos) << said;
  // The view itself still takes what room there is.
  EXPECT_GT(window->viewwidth, 0);
}

// Control and the wheel over a window at 100 %: each step moves the
// pending scale; letting control go applies it once, and the window then
// shows the page as the page walk draws it at that scale.
TEST_F(ScreenTest, AControlWheelSeriesLeavesTheWindowAtThePendingScale) {
  DWindow *window = documentWithText("Wheel", 760, 680, 100);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(runUntil([&] { return driver::WindowOnScreen(hostOf(window->window)); }));
  settle();
  ASSERT_EQ(window->zoom, 1000);
  // The wheel's messages as the window's callback receives them: XTest
  // gives the wheel no held control key on every X server.
  const auto send = [window](uint16_t type, uint16_t qualifiers) {
    WinMsg message{};
    message.window = window->window;
    message.type = type;
    message.x = message.y = 300;
    message.qualifiers = qualifiers;
    dwindow_event(&message);
  };
  for (int step = 0; step < 3; ++step) send(WINMSG_WHEELDOWN, QUAL_CONTROL);
  settle();
  EXPECT_EQ(window->zoom, 1000) << "nothing moves while control is held";
  EXPECT_EQ(window->pendingscale, 650);
  send(WINMSG_QUALUP, 0);
  settle();
  EXPECT_EQ(window->zoom, 650);
  EXPECT_EQ(window->wheelzoom, 0);
  expectPageWalk(window, "wheel_zoom");
}

// A guide pulled out of the ruler corner by the X pointer along the top
// ruler: one vertical guide where the pointer let go.
TEST_F(ScreenTest, AGuidePulledFromTheRulerCornerByTheXPointerIsAdded) {
  DWindow *window = documentWithText("Guides", 760, 680, 75);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(runUntil([&] { return driver::WindowOnScreen(hostOf(window->window)); }));
  ASSERT_EQ(run("DisplayGuides SHOW"), 1);
  ASSERT_EQ(run("DisplayRuler SHOW"), 1);
  window->flags |= DWFLAG_GUIDES | DWFLAG_RULERGUIDES;
  window->flags &= ~(DWFLAG_SNAPGRID | DWFLAG_SNAPGUIDES | DWFLAG_SNAPRULERGUIDES | DWFLAG_SNAPPAGEGUIDES);
  settle();
  int16_t rx = 0, ry = 0;
  VLM_GetRulerOffset(window, &rx, &ry);
  const std::array<int32_t, 4> page = pageInView(window);
  const int32_t x = (page[0] + page[2]) / 2 + 7, y = ry + gd->rulerheight / 2;
  talvenor::host::Window *shown = hostOf(window->window);
  driver::PressButton(shown, rx + gd->rulerwidth / 2, y, talvenor::host::kButtonPrimary, 0);
  settle();
  driver::MoveMouse(shown, (rx + x) / 2, y, 0);
  settle();
  driver::MoveMouse(shown, x, y, 0);
  settle();
  driver::ReleaseButton(shown, x, y, talvenor::host::kButtonPrimary, 0);
  settle();
  EXPECT_EQ(window->mousemode, window->toolmode) << "the drag ended";
  MPG *mpg = nullptr;
  if (MasterPage *masterpage = CurDocument ? CurDocument->currentmasterpage : nullptr)
    mpg = VLM_SearchMPG(masterpage, VLM_GetPageSide(window->layoutelement, 1, masterpage));
  ASSERT_NE(mpg, nullptr);
  ASSERT_NE(mpg->vguides, nullptr) << "no guide was added";
  ASSERT_EQ(mpg->hguides, nullptr) << "only across the top ruler: no horizontal guide";
  const auto *entries = static_cast<const GuideEntry *>(mpg->vguides->data);
  ASSERT_TRUE(entries[0].inuse);
  int32_t point[2] = {};
  VLM_SetDWindowTM2D(window);
  TVD_ApplyITM2D(window->output, point, x, y);
  const COORD pixel = 1828800 / window->resolutionx * 1000 / window->zoom;
  EXPECT_NEAR(entries[0].position, point[0], pixel);
  // On the screen the guide crosses the page in the ruler-guide colour:
  // sampled half an inch down, in the top margin above the text column,
  // with the view moved to the page's corner; the page beside it is not.
  ASSERT_EQ(run("Display OFFSET 0i 0i"), 1) << errorText();
  VLM_DamageDWindow(window);
  settle();
  int32_t at[2] = {};
  VLM_SetDWindowTM2D(window);
  TVD_ApplyTM2D(window->output, at, entries[0].position, kInch / 2);
  ASSERT_GT(at[1], ry + gd->rulerheight) << "below the ruler";
  const uint32_t guide = screen::rgbOf(gd->rulerguidecolor);
  const uint32_t on = driver::ReadPixel(shown, at[0], at[1]) & 0xFFFFFFu;
  const uint32_t beside = driver::ReadPixel(shown, at[0] + 6, at[1]) & 0xFFFFFFu;
  EXPECT_FALSE(screen::differ(on, guide, 40)) << std::hex << on << " where the guide is, " << guide << " wanted";
  EXPECT_TRUE(screen::differ(beside, guide, 40)) << std::hex << beside << " beside the guide";
}

// The window bar's labelled scale pop-up leaves the bar's controls a line
// high, below the view or beside it with the top-bar interface, and the
// view keeps most of the window.
TEST_F(ScreenTest, TheWindowBarWithItsLabelledPopUpStaysALineHigh) {
  for (const uint16_t topbar : {0, 1}) {
    SCOPED_TRACE(topbar ? "beside the view" : "below the view");
    gd->usetopbar = topbar;
    DWindow *window = documentWithText("Bar" + std::to_string(topbar), 760, 680, 75);
    gd->usetopbar = 0;
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(runUntil([&] { return driver::WindowOnScreen(hostOf(window->window)); }));
    settle();
    EXPECT_GT(window->viewheight, 680 * 3 / 4);
    bool labelled = false;
    for (void *view : driver::WindowViews(hostOf(window->window))) {
      driver::ControlState control;
      if (!driver::ReadControl(static_cast<talvenor::host::View *>(view), control) || !control.visible) continue;
      labelled = labelled || control.text == "Scale";
      if (control.text.empty()) continue;  // the panels holding the controls
      EXPECT_LE(control.placed.height, 40) << control.text;
      // Below the view; beside it the top bar's own controls share the top.
      if (!topbar) {
        EXPECT_GE(control.placed.y, window->viewheight) << control.text;
      }
    }
    EXPECT_TRUE(labelled) << "the pop-up's label shows";
  }
}

}  // namespace
}  // namespace window_gtk_test
