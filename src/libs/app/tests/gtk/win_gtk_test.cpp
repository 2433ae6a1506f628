// A document window on the GTK backend under the private Xvfb: it opens where
// the placement rules put it, with its scroll bars; its first draw sends the
// open message; and a screenshot of it is saved into the build tree.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

#include "TalvenorApp.h"
#include "TalvenorApp_testing.h"
#include "gtk_fixture.h"
#include "host.h"
#include "host_testing.h"
#include "win_internal.h"

namespace host = talvenor::host;
namespace driver = talvenor::host::test;

namespace win_gtk_test {
namespace {

// Opens one document window through the framework's own start-up steps and checks its placement,
// scroll bars and pixels. Host events enter at onEvent, which hands them to the framework; the
// framework in turn calls callback, which records the message and paints. The test object travels
// as the window's user data, and messages is what both sides share. The event handler is set
// before any window exists and taken away after the last one is gone.
struct Message {
  uint16_t type;
  intptr_t data;
};

class GtkWindowTest : public GtkFixture {
 protected:
  void SetUp() override {
    if (backend != host::Backend::Gtk) GTEST_SKIP() << "no X display: the GTK backend cannot start";
    host::SetEventHandler(onEvent, this);
    app = createapprecord();
    OS_SetNodeAttr(app, NODEATTR_Name, "Vellumet5", TAG_END);
    // The facts start-up measures from the displays.
    host::ScreenInfo screen;
    ASSERT_TRUE(host::GetScreen(0, screen));
    // The edge is inclusive, so 1919 gives a width of 1920.
    app->screenwidth = static_cast<uint32_t>(screen.bounds.right + 1);
    app->screenheight = static_cast<uint32_t>(screen.bounds.bottom + 1);
    app->desktopright = static_cast<uint32_t>(host::DisplayExtent().width);
    app->desktopbottom = static_cast<uint32_t>(host::DisplayExtent().height);
    ASSERT_EQ(init_window_classes(app), 1);
    ASSERT_EQ(create_mdi_frame_window(app), 1);
  }

  void TearDown() override {
    // Still null when SetUp skipped, so there is nothing to take down.
    if (!app) return;
    while (auto *window = static_cast<WindowHandle *>(TV_FirstNode(app->windows))) TV_FreeWindow(window);
    close_mdi_frame_window(app);
    cleanup_window_classes(app);
    freeapprecord(app);
    host::SetEventHandler(nullptr, nullptr);
  }

  static int32_t onEvent(host::Event &event, void *) {
    // HandleViewEvent fills this in by reference; an event it leaves unanswered returns 0.
    int32_t answer = 0;
    talvenor::app::win::HandleViewEvent(event, answer);
    return answer;
  }

  // Draws a white area with a blue square at 20, 20 of 60 x 40 pixels.
  static int32_t callback(WinMsg *msg) {
    // A static callback has no object of its own, so the test comes back through the user data
    // given at creation.
    auto *self = reinterpret_cast<GtkWindowTest *>(msg->userdata);
    self->messages.push_back({msg->type, static_cast<intptr_t>(msg->data)});
    if (msg->type == WINMSG_OPEN || msg->type == WINMSG_REFRESH) {
      // The cairo context is fetched after this call and used up to TV_EndWindowDraw; the pen
      // colour set on the draw area is what cairo paints with.
      TV_BeginWindowDraw(msg->window);
      auto *cr = static_cast<cairo_t *>(msg->window->draw.context);
      TV_SetForePen(&msg->window->draw, 0xFFFFFF);
      cairo_paint(cr);
      TV_SetForePen(&msg->window->draw, 0x0000FF);
      cairo_rectangle(cr, 20, 20, 60, 40);
      cairo_fill(cr);
      TV_EndWindowDraw(msg->window);
    }
    return 0;
  }

  size_t count(uint16_t type) const { return static_cast<size_t>(std::ranges::count(messages, type, &Message::type)); }

  apphandle app = nullptr;
  std::vector<Message> messages;
};

auto edges(const host::Bounds &b) { return std::make_tuple(b.left, b.top, b.right, b.bottom); }
auto edges(const host::Rect &r) { return std::make_tuple(r.x, r.y, r.width, r.height); }

TEST_F(GtkWindowTest, ADocumentWindowOpensWherePlacedAndDraws) {
  host::ScreenInfo screen;
  ASSERT_TRUE(host::GetScreen(0, screen));
  // The numbers below hold for this screen size alone, so another one stops the test here.
  ASSERT_EQ(edges(screen.workArea), edges(host::Bounds{0, 0, 1919, 1439})) << "the pinned Xvfb screen, no panels";
  WindowHandle *window =
      TV_CreateWindow(app, WINATTR_HScroll, 1, WINATTR_VScroll, 1, WINATTR_Title, "Vellumet5 window test",
                      WINATTR_Callback, &callback, WINATTR_UserData, this, TAG_END);
  ASSERT_NE(window, nullptr);
  auto *shown = static_cast<host::Window *>(window->hostwindow);
  TV_RevealWindow(window);
  ASSERT_TRUE(runUntil([&] { return count(WINMSG_OPEN) > 0; }));
  EXPECT_EQ(messages.front().type, WINMSG_OPEN) << "the first draw opens; no refresh before it";
  EXPECT_NE(messages.front().data, 0) << "with the rectangle it drew";
  driver::RunUntilIdle();

  // No position given: the left edge, below the menu bar, over the whole screen.
  EXPECT_EQ(edges(host::WindowFrame(shown)), edges(host::Bounds{0, 22, 1919, 1439}));
  // Both bars are 16 thick and leave the corner free: a content of 300 x 200 would put the lower
  // bar at 0, 184 with a width of 284.
  const host::Size content = host::WindowContentSize(shown);
  EXPECT_EQ(edges(host::ViewFrame(static_cast<host::View *>(window->hscroll))),
            edges(host::Rect{0, content.height - 16, content.width - 16, 16}));
  EXPECT_EQ(edges(host::ViewFrame(static_cast<host::View *>(window->vscroll))),
            edges(host::Rect{content.width - 16, 0, 16, content.height - 16}));
  // The square covers 20 to 79 across and 20 to 59 down, so 40, 30 lies inside it and 10, 10
  // outside.
  EXPECT_EQ(driver::ReadPixel(shown, 40, 30), 0xFF0000FFu) << "the callback's blue square";
  EXPECT_EQ(driver::ReadPixel(shown, 10, 10), 0xFFFFFFFFu);

  EXPECT_GT(saveScreenshot(shown, "document_window.png"), 0u);
}

}  // namespace
}  // namespace win_gtk_test
