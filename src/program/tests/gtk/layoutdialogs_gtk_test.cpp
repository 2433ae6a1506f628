// The Layout menu's dialogs as GTK lays them out: each opens on the screen
// at a size a person can use, with every control inside it and its OK and
// Cancel buttons apart, and is cancelled with nothing issued.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../recording_fixture.h"
#include "common/global.h"
#include "pages/pages.h"
#include "screen_fixture.h"
#include "tests/requester_fixture.h"
#include "windows/windows.h"

namespace {

using screen::ScreenTest;
namespace driver = talvenor::host::test;
namespace host = talvenor::host;

// What a dialog looked like on the screen.
struct Seen {
  int32_t times = 0;
  bool onScreen = false;
  host::Size size{};
  std::vector<std::string> faults;
};

host::View *controlView(WindowHandle *requester, uint16_t id) {
  CtrlHandle *control = getcontrol(static_cast<CtrlHandle *>(requester->maintree), id);
  return control ? static_cast<host::View *>(control->view) : nullptr;
}

bool apart(const host::Rect &a, const host::Rect &b) {
  return a.x >= b.x + b.width || b.x >= a.x + a.width || a.y >= b.y + b.height || b.y >= a.y + a.height;
}

// Once on the screen: the window's size, every button and field within it,
// OK beside Cancel; then Cancel.
void measureAndCancel(WindowHandle *requester, void *data) {
  auto &seen = *static_cast<Seen *>(data);
  ++seen.times;
  auto *window = static_cast<host::Window *>(requester->hostwindow);
  seen.onScreen = driver::RunUntil(
      [](void *shown) { return driver::WindowOnScreen(static_cast<host::Window *>(shown)); }, window, 5000);
  driver::RunUntilIdle();
  seen.size = host::WindowContentSize(window);
  host::View *ok = controlView(requester, 1), *cancel = controlView(requester, 2);
  if (!ok || !cancel) {
    seen.faults.push_back("no OK or Cancel button");
  } else {
    const host::Rect a = host::ViewFrame(ok), b = host::ViewFrame(cancel);
    if (!apart(a, b)) seen.faults.push_back("OK overlaps Cancel");
  }
  for (uint16_t id = 1; id < 50; ++id) {
    host::View *view = controlView(requester, id);
    if (!view) continue;
    const host::Rect frame = host::ViewFrame(view);
    if (frame.width <= 0 || frame.height <= 0 || frame.x < 0 || frame.y < 0 ||
        frame.x + frame.width > seen.size.width || frame.y + frame.height > seen.size.height)
      seen.faults.push_back("control " + std::to_string(id) + " lies outside the window");
  }
  if (cancel) {
    const host::Rect frame = host::ViewFrame(cancel);
    driver::Click(host::ViewWindow(cancel), frame.x + frame.width / 2, frame.y + frame.height / 2, host::kButtonPrimary,
                  1, 0);
  }
}

TEST_F(ScreenTest, TheLayoutDialogsOpenAtAUsableSizeWithEveryControlInside) {
  DWindow *window = emptyWindow();
  ASSERT_NE(window, nullptr);
  struct Case {
    const char *name;
    std::function<void()> open;
  };
  const Case cases[] = {
      {"document", Redit_document},   {"master page", Redit_masterpage},
      {"page", Redit_page},           {"rulers", Rset_rulers},
      {"insert pages", Rinsert_page}, {"delete pages", Rdelete_page},
      {"move pages", Rmove_page},     {"grid", Rset_grid},
      {"guides", Rset_guides},        {"new chapter", [&] { newchapter(window->layoutelement, 1); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Seen seen;
    TV_TestSetRequesterHook(measureAndCancel, &seen);
    ASSERT_EQ(run("StartRecording"), 1);
    c.open();
    TV_TestSetRequesterHook(nullptr, nullptr);
    EXPECT_TRUE(recordedCommands().empty()) << "cancelled, nothing is issued";
    ASSERT_EQ(seen.times, 1);
    EXPECT_TRUE(seen.onScreen);
    EXPECT_GE(seen.size.width, 150);
    EXPECT_GE(seen.size.height, 80);
    EXPECT_LE(seen.size.width, 1200);
    EXPECT_LE(seen.size.height, 900);
    for (const std::string &fault : seen.faults) ADD_FAILURE() << fault;
  }
}

// A dialog's picture as shown, and where one of its controls lies in it;
// the dialog is then cancelled.
struct ControlShot {
  std::unique_ptr<Picture> picture;
  host::Rect control{};
  uint16_t id = 0;
  const char *file = nullptr;
};

// The screen tests of one dialog control: the fixture's settling and
// shots are its own.
class ControlScreenTest : public ScreenTest {
 protected:
  static ControlShot shotOfControl(void (*open)(), uint16_t id, const char *file) {
    ControlShot seen;
    seen.id = id;
    seen.file = file;
    TV_TestSetRequesterHook(
        [](WindowHandle *requester, void *data) {
          auto &seen = *static_cast<ControlShot *>(data);
          auto *window = static_cast<host::Window *>(requester->hostwindow);
          driver::RunUntil([](void *shown) { return driver::WindowOnScreen(static_cast<host::Window *>(shown)); },
                           window, 5000);
          settle();
          seen.control = host::ViewFrame(controlView(requester, seen.id));
          seen.picture = shot(requester, seen.file);
          clickRequesterControl(requester, 2);
        },
        &seen);
    open();
    TV_TestSetRequesterHook(nullptr, nullptr);
    return seen;
  }
};

// The Guides dialog's ruler across draws in its own control: its scale
// starts at the control's left edge and reaches its right one, and the band
// below is filled with the range's white or grey from edge to edge.
TEST_F(ControlScreenTest, TheGuideRulerIsDrawnInsideItsControl) {
  DWindow *window = emptyWindow();
  ASSERT_NE(window, nullptr);
  const ControlShot seen = shotOfControl(Rset_guides, 12, "layout_guides.png");
  ASSERT_NE(seen.picture, nullptr);
  const host::Rect &r = seen.control;
  ASSERT_GT(r.width, 100);
  const int32_t band = gd->rulerheight;
  // The scale's marks within its first quarter inch, and in its last.
  const host::Rect start{r.x, r.y, 18, band}, end{r.x + r.width - 18, r.y, 18, band};
  EXPECT_GT(seen.picture->differing(start, seen.picture->dominant(start)), 0) << "the scale starts at the left edge";
  EXPECT_GT(seen.picture->differing(end, seen.picture->dominant(end)), 0) << "and reaches the right edge";
  // The band below: one colour from edge to edge, none of it the dialog's
  // background.
  const host::Rect below{r.x + 1, r.y + band + 2, r.width - 2, r.height - band - 3};
  ASSERT_GT(below.height, 2);
  const uint32_t fill = seen.picture->dominant(below);
  EXPECT_LE(seen.picture->differing(below, fill) * 10, int64_t{below.width} * below.height)
      << "the band is filled across the control";
  EXPECT_TRUE(fill == 0xFFFFFF || fill == 0x808080) << "the band shows the guides' range, white, or grey outside it";
}

// The Grid dialog's preview draws in its own control: the corner square at
// its top left, the rulers along its top and left edges from the corner to
// the far edges, and the light field under them out to both far edges.
TEST_F(ControlScreenTest, TheGridPreviewIsDrawnInsideItsControl) {
  DWindow *window = emptyWindow();
  ASSERT_NE(window, nullptr);
  const ControlShot seen = shotOfControl(Rset_grid, 25, "layout_grid.png");
  ASSERT_NE(seen.picture, nullptr);
  const Picture &picture = *seen.picture;
  const host::Rect &p = seen.control;
  const int32_t across = gd->rulerwidth, down = gd->rulerheight;
  ASSERT_GT(p.width, across + 40);
  ASSERT_GT(p.height, down + 40);
  const auto marked = [&](const host::Rect &r) { return picture.differing(r, picture.dominant(r)) > 0; };
  // Each ruler's scale at its start beside the corner, and at its far end.
  EXPECT_TRUE(marked({p.x + across + 1, p.y, 18, down})) << "the ruler across starts beside the corner";
  EXPECT_TRUE(marked({p.x + p.width - 18, p.y, 18, down})) << "and reaches the far edge";
  EXPECT_TRUE(marked({p.x, p.y + down + 1, across, 18})) << "the ruler down starts below the corner";
  EXPECT_TRUE(marked({p.x, p.y + p.height - 18, across, 18})) << "and reaches the bottom edge";
  // The field: one light colour just inside the rulers and at the far
  // corner.
  const host::Rect nearRulers{p.x + across + 2, p.y + down + 2, 6, 6};
  const host::Rect farCorner{p.x + p.width - 8, p.y + p.height - 8, 6, 6};
  const uint32_t field = picture.dominant(farCorner);
  EXPECT_EQ(picture.differing(farCorner, field), 0) << "the far corner is the field's";
  EXPECT_EQ(picture.dominant(nearRulers), field) << "the field starts at the rulers";
}

}  // namespace
