// What the GTK tests of screen outputs share: the framework's windows and a
// display context on an application under the private Xvfb, a window whose
// draw cycles the test fills, and screenshots of it read back as pictures.
// Screenshots go into the build tree.
#ifndef TALVENOR_DISP_TESTS_GTK_SCREEN_FIXTURE_H
#define TALVENOR_DISP_TESTS_GTK_SCREEN_FIXTURE_H

#include <cairo.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "TalvenorApp.h"
#include "TalvenorApp_testing.h"
#include "disp_fixture.h"
#include "gtk_fixture.h"

class GtkScreenFixture : public GtkFixture {
 protected:
  void SetUp() override {
    if (backend != talvenor::host::Backend::Gtk) GTEST_SKIP() << "no X display: the GTK backend cannot start";
    resources = std::make_unique<PrivateResources>(printers);
    ASSERT_TRUE(resources->made());
    talvenor::host::SetEventHandler(onEvent, this);
    app = createTestApp();
    ASSERT_NE(app, nullptr);
    talvenor::host::ScreenInfo screen;
    ASSERT_TRUE(talvenor::host::GetScreen(0, screen));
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
    talvenor::host::SetEventHandler(nullptr, nullptr);
    resources.reset();
  }

  // What each draw cycle of the window draws, between the window's draw
  // brackets; `draws` counts the cycles before it.
  virtual void drawCycle(WindowHandle *window) = 0;

  // A window of the size given whose draw cycles run drawCycle, shown.
  WindowHandle *openWindow(const char *title, int16_t width, int16_t height) {
    WindowHandle *window =
        TV_CreateWindow(app, WINATTR_Left, 40, WINATTR_Top, 60, WINATTR_Width, width, WINATTR_Height, height,
                        WINATTR_Title, title, WINATTR_Callback, &callback, WINATTR_UserData, this, TAG_END);
    if (window) TV_RevealWindow(window);
    return window;
  }

  // The window's content as a picture, through a screenshot in the build tree.
  cairo_surface_t *shot(WindowHandle *window, const char *name) {
    if (saveScreenshot(static_cast<talvenor::host::Window *>(window->hostwindow), name) == 0) return nullptr;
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

  // The toolkit's views and then the host controls take their events, as
  // the framework's loop lets them: a click on a pop-up opens its menu.
  static int32_t routeEvent(talvenor::host::Event &event) {
    int32_t answer = 0;
    if (!talvenor::app::win::HandleViewEvent(event, answer)) talvenor::app::controls::HandleControlEvent(event, answer);
    return answer;
  }

  std::vector<std::string> printers;  // the test printer drivers the resources hold
  std::unique_ptr<PrivateResources> resources;
  apphandle app = nullptr;
  TVD_Display *display = nullptr;
  TVD_Output *output = nullptr;
  int draws = 0;

 private:
  static int32_t onEvent(talvenor::host::Event &event, void *) { return routeEvent(event); }

  static int32_t callback(WinMsg *msg) {
    auto *self = reinterpret_cast<GtkScreenFixture *>(msg->userdata);
    if (msg->type != WINMSG_OPEN && msg->type != WINMSG_REFRESH) return 0;
    TV_BeginWindowDraw(msg->window);
    self->drawCycle(msg->window);
    TV_EndWindowDraw(msg->window);
    ++self->draws;
    return 0;
  }
};

#endif
