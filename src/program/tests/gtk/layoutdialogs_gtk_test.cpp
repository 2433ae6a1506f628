// The Layout menu's dialogs as GTK lays them out: each opens on the screen
// at a size a person can use, with every control inside it and its OK and
// Cancel buttons apart, and is cancelled with nothing issued.
#include <functional>
#include <string>
#include <vector>

#include "../recording_fixture.h"
#include "pages/pages.h"
#include "screen_fixture.h"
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

}  // namespace
