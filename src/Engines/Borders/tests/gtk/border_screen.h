// What the Borders extension's desktop tests share: the program on GTK with
// the run tree's Borders extension loaded, and one document window on the
// screen without rulers, grid, guides or snapping, so that what the pointer
// does lands where the test put it.
#ifndef BORDERS_TESTS_GTK_BORDER_SCREEN_H
#define BORDERS_TESTS_GTK_BORDER_SCREEN_H

#include <utility>

#include "common/global.h"
#include "pages/pages.h"
#include "tests/gtk/screen_fixture.h"
#include "windows/windows.h"

class BorderScreenTest : public screen::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_NE(TV_FindNodeName(gd->extensionmodules, "Borders", 0, nullptr), nullptr) << "the run tree's extension";
    document = VLM_TestCreateDocument(1, 0);
    ASSERT_NE(document, nullptr);
    window = VLM_TestOpenDWindow(document, 900, 720, 1000);
    ASSERT_NE(window, nullptr);
    window->flags &= ~(DWFLAG_RULERS | DWFLAG_SNAPGRID | DWFLAG_SNAPGUIDES | DWFLAG_SNAPRULERGUIDES |
                       DWFLAG_SNAPPAGEGUIDES | DWFLAG_GRID | DWFLAG_GUIDES);
    TV_RevealWindow(window->window);
    ASSERT_TRUE(runUntil([&] { return talvenor::host::test::WindowOnScreen(hostOf(window->window)); }));
    VLM_DamageDWindow(window);
    settle();
  }

  // The window pixel of a layout point.
  std::pair<int32_t, int32_t> pixelOf(COORD x, COORD y) {
    int32_t pixel[2] = {};
    VLM_SetDWindowTM2D(window);
    TVD_ApplyTM2D(window->output, pixel, x, y);
    return {pixel[0], pixel[1]};
  }

  Document *document = nullptr;
  DWindow *window = nullptr;
};

#endif
