// What sample-app does, checked the same way on each host backend: a click
// adds a red ellipse that the refresh draws again, menu item 820 opens the
// About requester whose counter follows the ticks, and the close box ends
// the run with status 1 after the framework calls it announced.
#ifndef SAMPLE_APP_TESTS_SAMPLE_CHECKS_H
#define SAMPLE_APP_TESTS_SAMPLE_CHECKS_H

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "../../libs/app/tests/settings_fixture.h"
#include "TalvenorApp_testing.h"
#include "host_testing.h"
#include "sampleapp.h"

namespace sample_checks {

namespace driver = talvenor::host::test;

class Sample : public SettingsFolder {
 protected:
  void TearDown() override {
    TV_TestSetRequesterHook(nullptr, nullptr);
    if (run.app) sample_end(&run);
    SettingsFolder::TearDown();
  }

  // The sample started as its entry starts it, its window drawn once.
  void start() {
    ASSERT_TRUE(sample_start(words.argc(), words.argv(), &run));
    driver::RunUntilIdle();
  }

  talvenor::host::Window *host() const { return static_cast<talvenor::host::Window *>(run.window->hostwindow); }

  static bool red(uint32_t argb) {
    return ((argb >> 16) & 0xFF) > 160 && ((argb >> 8) & 0xFF) < 96 && (argb & 0xFF) < 96;
  }

  // Whether a red pixel lies within two pixels of the point.
  bool redNear(int32_t x, int32_t y) const {
    for (int32_t dy = -2; dy <= 2; ++dy)
      for (int32_t dx = -2; dx <= 2; ++dx)
        if (red(driver::ReadPixel(host(), x + dx, y + dy))) return true;
    return false;
  }

  Words words{{}};
  SampleWindow run{};
};

TEST_F(Sample, AClickAddsARedEllipseThatTheRefreshDrawsAgain) {
  start();
  constexpr int32_t x = 240, y = 140;
  EXPECT_FALSE(redNear(x + 60, y)) << "nothing red before the click";
  driver::Click(host(), x, y, talvenor::host::kButtonPrimary, 1, 0);
  driver::RunUntilIdle();
  ASSERT_EQ(TV_CountNodes(run.ellipses), 1);
  const auto *ellipse = static_cast<SampleEllipse *>(TV_FirstNode(run.ellipses));
  EXPECT_EQ(ellipse->x, x);
  EXPECT_EQ(ellipse->y, y);
  EXPECT_EQ(ellipse->rx, 60);
  EXPECT_EQ(ellipse->ry, 30);
  // The whole view drawn again, as when the window is uncovered.
  TV_DamageWindow(run.window, 0, 0, 499, 299);
  driver::RunUntilIdle();
  EXPECT_TRUE(redNear(x + 60, y)) << "the right end of the rim";
  EXPECT_TRUE(redNear(x - 60, y)) << "the left end";
  EXPECT_TRUE(redNear(x, y - 30)) << "the top";
  EXPECT_TRUE(redNear(x, y + 30)) << "the bottom";
  EXPECT_FALSE(redNear(x, y)) << "an outline: the centre stays clear";
}

// What the About requester showed while it ran.
struct AboutSeen {
  int32_t opened = 0;
  std::vector<std::string> numbers;  // at opening, after 19 ticks, after 20
  std::string greeting;
};

std::string counterText(WindowHandle *requester) {
  const auto *text = reinterpret_cast<const char *>(TV_GetReqObjAttr(requester, 11, CTRLATTR_String));
  return text ? text : "<none>";
}

void tick(WindowHandle *requester) {
  WinMsg message{};
  message.window = requester;
  message.type = WINMSG_TICK;
  about_callback(&message);
}

// Counts the ticks as the requester's callback gets them, then closes the
// requester with its button.
void watchAbout(WindowHandle *requester, void *data) {
  auto *seen = static_cast<AboutSeen *>(data);
  ++seen->opened;
  const auto *greeting = reinterpret_cast<const char *>(TV_GetReqObjAttr(requester, 10, CTRLATTR_String));
  seen->greeting = greeting ? greeting : "<none>";
  seen->numbers.push_back(counterText(requester));
  for (int32_t i = 0; i < 19; ++i) tick(requester);
  seen->numbers.push_back(counterText(requester));
  tick(requester);
  seen->numbers.push_back(counterText(requester));
  // The close button, clicked once the requester is on the screen.
  auto *window = static_cast<talvenor::host::Window *>(requester->hostwindow);
  driver::RunUntil(
      [](void *shown) { return talvenor::host::IsWindowVisible(static_cast<talvenor::host::Window *>(shown)); }, window,
      5000);
  const CtrlHandle *button = getcontrol(static_cast<CtrlHandle *>(requester->maintree), 1);
  ASSERT_NE(button, nullptr);
  const talvenor::host::Rect frame = talvenor::host::ViewFrame(static_cast<talvenor::host::View *>(button->view));
  driver::Click(window, frame.x + frame.width / 2, frame.y + frame.height / 2, talvenor::host::kButtonPrimary, 1, 0);
}

TEST_F(Sample, Item820OpensTheAboutRequesterWhoseCounterFollowsTheTicks) {
  start();
  AboutSeen seen;
  TV_TestSetRequesterHook(watchAbout, &seen);
  WinMsg pick{};
  pick.window = run.window;
  pick.type = WINMSG_MENU;
  pick.id = 820;
  EXPECT_EQ(window_event(&pick), 0);
  EXPECT_EQ(seen.opened, 1) << "from the window's menu";
  EXPECT_EQ(seen.greeting, "Hello!");
  EXPECT_EQ(seen.numbers, (std::vector<std::string>{"0", "0", "1"}));

  AppMsg about{};
  about.app = run.app;
  about.type = APPMSG_MENU;
  about.value = uintptr_t{820} << 16;
  AppCallback(&about);
  EXPECT_EQ(seen.opened, 2) << "from the application's menu message";
  about.value = uintptr_t{821} << 16;
  AppCallback(&about);
  EXPECT_EQ(seen.opened, 2) << "another item opens nothing";
}

TEST_F(Sample, TheCloseBoxEndsTheRunWithStatus1AfterTheCallsItAnnounced) {
  testing::internal::CaptureStdout();
  start();
  driver::RequestClose(host());
  driver::RunUntilIdle();
  EXPECT_NE(TV_GetAppAttr(run.app, APPATTR_Quit), 0u) << "the close box sets the quit flag";
  sample_loop(&run);
  EXPECT_EQ(sample_end(&run), 1);
  const std::string said = testing::internal::GetCapturedStdout();
  EXPECT_EQ(said,
            "calling TV_SystemInit\ncalling TV_AppInitA\ncalling TV_SetAppAttr\ncalling TV_CreateListA\n"
            "calling TV_CreateWindow\ncalling TV_SetWindowAttr\ncalling TV_AppEventHandler\n"
            "calling TV_FreeWindow\n");
}

TEST_F(Sample, TheQuitMessageSetsTheQuitFlag) {
  start();
  AppMsg quit{};
  quit.app = run.app;
  quit.type = APPMSG_QUIT;
  EXPECT_EQ(TV_GetAppAttr(run.app, APPATTR_Quit), 0u);
  AppCallback(&quit);
  EXPECT_NE(TV_GetAppAttr(run.app, APPATTR_Quit), 0u);
}

}  // namespace sample_checks

#endif
