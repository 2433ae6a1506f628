// Windows of the host without a display, for screen outputs, which take
// their resolution and drawing area from a window: the host starts with the
// first window and stops when the windows are closed, which the test does
// before its application record goes.
#ifndef TALVENOR_DISP_TESTS_WINDOW_FIXTURE_H
#define TALVENOR_DISP_TESTS_WINDOW_FIXTURE_H

#include <functional>
#include <list>

#include "TalvenorApp.h"
#include "TalvenorApp_testing.h"
#include "host.h"
#include "host_testing.h"

class TestWindows {
 public:
  using Painter = std::function<void(WindowHandle *)>;

  TestWindows() = default;
  TestWindows(const TestWindows &) = delete;
  TestWindows &operator=(const TestWindows &) = delete;

  // A document window on `app` whose drawing area is about 400 by 300
  // pixels; `paint` runs inside each of its draw cycles. NULL when the host
  // or the window cannot be made.
  WindowHandle *open(apphandle app, Painter paint = {}) {
    namespace host = talvenor::host;
    if (!app_) {
      if (host::Start({.noDisplay = true}) != host::Backend::NoDisplay) return nullptr;
      app_ = app;
      host::test::SetClockMode(host::test::ClockMode::Manual);
      host::SetEventHandler(onEvent, nullptr);
      app->screenwidth = app->desktopright = 1600;
      app->screenheight = app->desktopbottom = 1200;
      if (init_window_classes(app) != 1 || create_mdi_frame_window(app) != 1) return nullptr;
    }
    painters_.push_back(std::move(paint));
    return TV_CreateWindow(app, WINATTR_Left, 100, WINATTR_Top, 100, WINATTR_Width, 400, WINATTR_Height, 322,
                           WINATTR_Callback, &callback, WINATTR_UserData, &painters_.back(), TAG_END);
  }

  // Shows the window and runs its draw cycles.
  static void draw(WindowHandle *window) {
    TV_RevealWindow(window);
    talvenor::host::test::RunUntilIdle();
  }

  // The window's picture as last drawn, a 32-bit ARGB pixel.
  static uint32_t pixel(WindowHandle *window, int32_t x, int32_t y) {
    return talvenor::host::test::ReadPixel(static_cast<talvenor::host::Window *>(window->hostwindow), x, y);
  }

  void close() {
    if (!app_) return;
    while (auto *window = static_cast<WindowHandle *>(TV_FirstNode(app_->windows))) {
      window->references = 1;
      TV_FreeWindow(window);
    }
    close_mdi_frame_window(app_);
    cleanup_window_classes(app_);
    talvenor::host::SetEventHandler(nullptr, nullptr);
    talvenor::host::Stop();
    app_ = nullptr;
    painters_.clear();
  }

 private:
  static int32_t onEvent(talvenor::host::Event &event, void *) {
    int32_t answer = 0;
    talvenor::app::win::HandleViewEvent(event, answer);
    return answer;
  }

  static int32_t callback(WinMsg *msg) {
    const auto &paint = *reinterpret_cast<Painter *>(msg->userdata);
    if ((msg->type == WINMSG_OPEN || msg->type == WINMSG_REFRESH) && paint) {
      TV_BeginWindowDraw(msg->window);
      paint(msg->window);
      TV_EndWindowDraw(msg->window);
    }
    return 0;
  }

  apphandle app_ = nullptr;
  std::list<Painter> painters_;  // the windows' user data: their addresses stay
};

#endif
