// The line and fill dialog as GTK shows it, on each of its four pages: the
// page's controls are on the screen inside the dialog without overlapping,
// the samples of the line and fill pages show the pattern in black, and
// Cancel gives nothing back.
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "paint/paint.h"
#include "screen_fixture.h"
#include "windows/windows.h"

namespace linefill_gtk_test {
namespace {

using screen::overlapping;
using screen::ScreenTest;
namespace driver = talvenor::host::test;
namespace host = talvenor::host;

// Each page's controls that show with a two-colour gradient fill and one
// stroke, and the sample area whose pixels are looked at (0: none).
struct PageControls {
  uint16_t button;
  std::vector<uint16_t> shown;
  uint16_t sample;
};

const PageControls kPages[] = {
    {10, {100, 111, 112, 113, 114, 120, 121, 122, 123, 124, 130, 131, 132, 134, 135, 136}, 133},
    {11, {100, 101, 111, 120, 121, 122, 123, 124, 125, 126, 127, 128, 129, 130, 131}, 110},
    {12, {110, 111, 112, 113, 114, 115}, 0},
    {13, {110, 111, 112, 113}, 0},
};

struct PageSeen {
  std::map<uint16_t, driver::ControlState> controls;
  host::Rect sample{};  // drawing areas are no host controls: their frame
  std::unique_ptr<Picture> picture;
  int32_t page = -1;
};

struct Seen {
  bool onScreen = false;
  std::vector<PageSeen> pages;
};

CtrlHandle *controlOf(WindowHandle *requester, uint16_t id) {
  return getcontrol(static_cast<CtrlHandle *>(requester->maintree), id);
}

void click(WindowHandle *requester, uint16_t id) {
  CtrlHandle *control = controlOf(requester, id);
  if (!control) return;
  auto *view = static_cast<host::View *>(control->view);
  const host::Rect frame = host::ViewFrame(view);
  driver::Click(host::ViewWindow(view), frame.x + frame.width / 2, frame.y + frame.height / 2, host::kButtonPrimary, 1,
                0);
}

class GtkLineFill : public ScreenTest {
 protected:
  // On the screen, each page is chosen with its button, read from GTK and
  // saved; then the user cancels.
  static void readPages(WindowHandle *requester, void *data) {
    auto &seen = *static_cast<Seen *>(data);
    auto *window = static_cast<host::Window *>(requester->hostwindow);
    seen.onScreen = runUntil([window] { return driver::WindowOnScreen(window); });
    for (const PageControls &page : kPages) {
      click(requester, page.button);
      settle();
      PageSeen read;
      read.page = static_cast<int32_t>(TV_GetReqObjAttr(requester, 90, CTRLATTR_Current));
      for (uint16_t id : page.shown) {
        CtrlHandle *control = controlOf(requester, id);
        driver::ControlState state;
        if (control && driver::ReadControl(static_cast<host::View *>(control->view), state)) read.controls[id] = state;
      }
      if (CtrlHandle *sample = page.sample ? controlOf(requester, page.sample) : nullptr)
        read.sample = host::ViewFrame(static_cast<host::View *>(sample->view));
      read.picture = shot(requester, "line-fill-" + std::to_string(page.button - 10) + ".png");
      seen.pages.push_back(std::move(read));
    }
    click(requester, 2);
  }
};

TEST_F(GtkLineFill, EachPageShowsItsControlsApartAndItsSample) {
  DWindow *window = emptyWindow();
  ASSERT_NE(window, nullptr);
  FillStrokeEdit record{};
  VLM_DefaultFillStrokeEdit(&record);
  record.filled = record.stroked = 1;
  record.strokecount = 1;
  record.fill.style = 2;  // a linear gradient shows the second colour and the angle
  const uint8_t stripes[8] = {0xF0, 0xF0, 0xF0, 0xF0, 0x0F, 0x0F, 0x0F, 0x0F};
  std::memcpy(record.fill.pattern, stripes, 8);
  std::memcpy(record.strokes[0].fill.pattern, stripes, 8);
  const FillStrokeEdit before = record;

  Seen seen;
  TV_TestSetRequesterHook(readPages, &seen);
  const int32_t result =
      get_linefill(window->window, window->layoutelement, &record, LINEFILL_STROKES | LINEFILL_FILL, nullptr, nullptr);
  TV_TestSetRequesterHook(nullptr, nullptr);
  ASSERT_TRUE(seen.onScreen);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0) << "Cancel gives nothing back";
  ASSERT_EQ(seen.pages.size(), std::size(kPages));

  for (size_t p = 0; p < std::size(kPages); ++p) {
    SCOPED_TRACE("page " + std::to_string(p));
    const PageControls &page = kPages[p];
    PageSeen &read = seen.pages[p];
    EXPECT_EQ(read.page, static_cast<int32_t>(p));
    ASSERT_TRUE(read.picture) << "the dialog's content was saved";
    std::vector<host::Rect> placed;
    for (uint16_t id : page.shown) {
      const driver::ControlState &state = read.controls[id];
      EXPECT_TRUE(state.visible) << "control " << id;
      EXPECT_GT(state.placed.width, 0) << id;
      EXPECT_GT(state.placed.height, 0) << id;
      EXPECT_LE(state.placed.x + state.placed.width, read.picture->width()) << "inside the dialog: " << id;
      EXPECT_LE(state.placed.y + state.placed.height, read.picture->height()) << "inside the dialog: " << id;
      for (const host::Rect &other : placed) EXPECT_FALSE(overlapping(state.placed, other)) << "control " << id;
      placed.push_back(state.placed);
    }
    if (!page.sample) continue;
    // The sample is the pattern in black: half its inside dark, half light.
    const host::Rect area = read.sample;
    ASSERT_GT(area.width, 8);
    ASSERT_GT(area.height, 8);
    for (const host::Rect &other : placed) EXPECT_FALSE(overlapping(area, other)) << "the sample";
    const host::Rect inside{area.x + 2, area.y + 2, area.width - 4, area.height - 4};
    const int dark = read.picture->differing(inside, 0xFFFFFF);
    const int total = inside.width * inside.height;
    EXPECT_GT(dark, total / 4) << "the pattern's black half";
    EXPECT_LT(dark, total * 3 / 4) << "the pattern's white half";
  }
}

}  // namespace
}  // namespace linefill_gtk_test
