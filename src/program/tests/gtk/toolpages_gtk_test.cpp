// The toolbox and tool-bar pages of the preferences on the desktop, each
// lent to the tab pane of a requester as the preferences dialog lends it:
// every control of the page shown inside the requester, none over another.
#include <memory>
#include <string>
#include <vector>

#include "common/global.h"
#include "prefs/prefs_internal.h"
#include "screen_fixture.h"
#include "tests/requester_fixture.h"

namespace {

using screen::ScreenTest;
namespace driver = talvenor::host::test;
namespace host = talvenor::host;

// A requester with a tab pane (90) and a Cancel button (2) to host a page.
constexpr uint16_t kHost = 3162, kPane = 90, kCancel = 2;

class GtkToolPages : public ScreenTest {
 protected:
  void TearDown() override {
    TV_TestSetRequesterHook(nullptr, nullptr);
    ScreenTest::TearDown();
  }

  // The page's controls as placed in the host, and its screenshot.
  void showPage(PreferencePage *(*maker)(WindowHandle *), const std::vector<uint16_t> &ids, const std::string &name) {
    SCOPED_TRACE(name);
    // The palettes would stand over the requester in the picture.
    for (const char *line : {"MAINTOOLBOX HIDE", "EDITPALETTE HIDE", "COLORPALETTE HIDE", "STYLEPALETTE HIDE"})
      ASSERT_EQ(run(line), 1) << line;
    WindowHandle *r = TV_CreateRequester(vlmApp, kHost);
    ASSERT_NE(r, nullptr);
    PreferencePage *page = maker(r);
    ASSERT_NE(page, nullptr);
    page->event(PREFPAGE_INSTALL, page, nullptr);
    ASSERT_EQ(TV_AddSubRequester(r, page->subrequester, kPane), 1);
    screen::Layout layout;
    std::unique_ptr<Picture> picture;
    RequesterUser user;
    user.parts[kHost] = [&](WindowHandle *shown) {
      layout.onScreen = runUntil([shown] { return driver::WindowOnScreen(hostOf(shown)); });
      settle();
      // The pane chosen as a person chooses it, which draws the page whole.
      driver::ChooseTab(static_cast<host::View *>(requesterControl(shown, kPane)->view), 0);
      settle();
      layout.size = host::WindowContentSize(hostOf(shown));
      for (uint16_t id : ids) {
        CtrlHandle *control = requesterControl(shown, id);
        if (!control) continue;
        auto *view = static_cast<host::View *>(control->view);
        driver::ControlState state;
        if (!driver::ReadControl(view, state)) state.placed = host::ViewFrame(view);
        layout.controls[id] = state;
      }
      settle();
      picture = shot(shown, name);
      clickRequesterControl(shown, kCancel);
    };
    TV_TestSetRequesterHook(answerRequester, &user);
    TV_DoRequester(
        r, [](WinMsg *message) -> int32_t { return message->type == WINMSG_CONTROL && message->id <= 2 ? -1 : 0; }, 0);
    TV_TestSetRequesterHook(nullptr, nullptr);
    TV_RemSubRequester(r, kPane);
    page->event(PREFPAGE_FREE, page, nullptr);
    TV_FreeRequester(r);

    EXPECT_TRUE(layout.onScreen);
    EXPECT_EQ(layout.controls.size(), ids.size()) << "every control of the page is in the requester";
    for (const auto &[id, state] : layout.controls) EXPECT_TRUE(state.visible) << id;
    for (const std::string &fault : screen::faultsOf(layout)) ADD_FAILURE() << fault;
    ASSERT_TRUE(picture) << "the requester was saved";
    EXPECT_EQ(picture->width(), layout.size.width);
  }
};

TEST_F(GtkToolPages, BothPagesShowEveryControlWithoutOverlaps) {
  // The start-up box closes on its timer before the pages are shown.
  driver::AdvanceClock(10000);
  settle();
  showPage(create_toolbox_prefs, {111, 120, 141, 121, 123, 125, 126, 128, 129, 131, 132, 133, 134},
           "prefs_toolbox.png");
  showPage(create_toolbar_prefs, {110, 111, 112, 113, 114, 115, 120, 121, 122, 123}, "prefs_toolbar.png");
}

}  // namespace
