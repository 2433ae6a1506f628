// A screen output on a GTK window under the private Xvfb: the tile rendered
// in a draw cycle shows in the window exactly as the tile raster holds it,
// and a scroll shows at once. Screenshots go into the build tree.
#include <cairo.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "TalvenorApp.h"
#include "TalvenorApp_testing.h"
#include "disp_fixture.h"
#include "gtk_fixture.h"
#include "screen_scene.h"

namespace host = talvenor::host;
namespace driver = talvenor::host::test;

namespace {

class GtkScreenTest : public GtkFixture {
 protected:
  void SetUp() override {
    if (backend != host::Backend::Gtk) GTEST_SKIP() << "no X display: the GTK backend cannot start";
    resources = std::make_unique<PrivateResources>(std::vector<std::string>{});
    ASSERT_TRUE(resources->made());
    host::SetEventHandler(onEvent, this);
    app = createTestApp();
    ASSERT_NE(app, nullptr);
    host::ScreenInfo screen;
    ASSERT_TRUE(host::GetScreen(0, screen));
    app->screenwidth = app->desktopright = static_cast<uint32_t>(screen.bounds.right + 1);
    app->screenheight = app->desktopbottom = static_cast<uint32_t>(screen.bounds.bottom + 1);
    app->resolutionx = app->resolutiony = 72;
    ASSERT_EQ(init_window_classes(app), 1);
    ASSERT_EQ(create_mdi_frame_window(app), 1);
    display = TVD_DisplayInitA(app, nullptr);
    ASSERT_NE(display, nullptr);
  }

  void TearDown() override {
    if (!app) return;
    while (auto *window = static_cast<WindowHandle *>(TV_FirstNode(app->windows))) TV_FreeWindow(window);
    close_mdi_frame_window(app);
    cleanup_window_classes(app);
    TVD_DisplayExit(display);
    freeapprecord(app);
    host::SetEventHandler(nullptr, nullptr);
    resources.reset();
  }

  static int32_t onEvent(host::Event &event, void *) {
    int32_t answer = 0;
    talvenor::app::win::HandleViewEvent(event, answer);
    return answer;
  }

  // The first draw renders the tile; later ones show it again, scrolled by
  // 10 rows when the test asks for it.
  static int32_t callback(WinMsg *msg) {
    auto *self = reinterpret_cast<GtkScreenTest *>(msg->userdata);
    if (msg->type != WINMSG_OPEN && msg->type != WINMSG_REFRESH) return 0;
    WindowHandle *window = msg->window;
    TV_BeginWindowDraw(window);
    if (!self->output) self->output = TVD_OpenOutput(self->display, TVD_OUTPUT_SCREEN, OUTATTR_Window, window, TAG_END);
    if (self->draws == 0) {
      TVD_BeginTileOutput(self->output, TAG_END);
      TVD_BeginStripOutput(self->output);
      paintScreenScene(self->output);
      TVD_EndStripOutput(self->output, nullptr);
      TVD_EndTileOutput(self->output);
    } else {
      TVD_ScrollOutput(self->output, 0, self->scroll ? 10 : 0);
      self->scroll = false;
    }
    TV_EndWindowDraw(window);
    ++self->draws;
    return 0;
  }

  // The window's content as a picture, through a screenshot in the build tree.
  cairo_surface_t *shot(WindowHandle *window, const char *name) {
    if (saveScreenshot(static_cast<host::Window *>(window->hostwindow), name) == 0) return nullptr;
    const std::string file = (std::filesystem::path(TALVENOR_TEST_OUTPUT) / name).string();
    cairo_surface_t *picture = cairo_image_surface_create_from_png(file.c_str());
    if (cairo_surface_status(picture) == CAIRO_STATUS_SUCCESS) return picture;
    cairo_surface_destroy(picture);
    return nullptr;
  }

  static uint32_t at(cairo_surface_t *image, int x, int y) {
    cairo_surface_flush(image);
    const unsigned char *row = cairo_image_surface_get_data(image) + cairo_image_surface_get_stride(image) * y;
    return reinterpret_cast<const uint32_t *>(row)[x] | 0xFF000000u;
  }

  // Pixels of the screenshot that differ from the tile raster, on a grid
  // that crosses every edge of the drawing.
  int differing(cairo_surface_t *shown) const {
    const zz_raster *r = output->tileraster;
    int found = 0;
    for (int32_t y = 0; y < r->height; y += 3)
      for (int32_t x = 0; x < r->width; x += 3) found += at(shown, x, y) != tilePixel(r, x, y);
    return found;
  }

  std::unique_ptr<PrivateResources> resources;
  apphandle app = nullptr;
  TVD_Display *display = nullptr;
  TVD_Output *output = nullptr;
  int draws = 0;
  bool scroll = false;
};

TEST_F(GtkScreenTest, TheTileShowsInTheWindowAndScrollsThere) {
  WindowHandle *window =
      TV_CreateWindow(app, WINATTR_Left, 40, WINATTR_Top, 60, WINATTR_Width, 420, WINATTR_Height, 340, WINATTR_Title,
                      "Vellumet5 screen output test", WINATTR_Callback, &callback, WINATTR_UserData, this, TAG_END);
  ASSERT_NE(window, nullptr);
  TV_RevealWindow(window);
  ASSERT_TRUE(runUntil([this] { return draws > 0; }));
  driver::RunUntilIdle();
  ASSERT_NE(output, nullptr);
  const zz_raster *r = output->tileraster;
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->width, int32_t(TV_GetWindowAttr(window, WINATTR_InnerWidth)));
  cairo_surface_t *shown = shot(window, "screen_output.png");
  ASSERT_NE(shown, nullptr);
  ASSERT_GE(cairo_image_surface_get_width(shown), r->width);
  ASSERT_GE(cairo_image_surface_get_height(shown), r->height);
  EXPECT_EQ(at(shown, 50, 50), 0xFFC81E1Eu) << "the red box";
  EXPECT_EQ(differing(shown), 0);
  cairo_surface_destroy(shown);

  const int before = draws;
  scroll = true;
  TV_DamageWindow(window, 0, 0, int16_t(r->width - 1), int16_t(r->height - 1));
  ASSERT_TRUE(runUntil([&] { return draws > before; }));
  driver::RunUntilIdle();
  cairo_surface_t *scrolled = shot(window, "screen_output_scrolled.png");
  ASSERT_NE(scrolled, nullptr);
  EXPECT_EQ(at(scrolled, 50, 35), 0xFFE6E6E6u) << "above the box, now 10 rows down";
  EXPECT_EQ(at(scrolled, 50, 40), 0xFFC81E1Eu);
  EXPECT_EQ(differing(scrolled), 0);
  cairo_surface_destroy(scrolled);
}

}  // namespace
