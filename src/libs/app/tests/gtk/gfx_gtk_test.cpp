// Drawing on a GTK window under the private Xvfb: boxes, an ellipse, text,
// an icon and rulers drawn in a document window's draw cycle look as they do
// when the same drawing goes into an image surface, which is how the
// no-display backend draws; and a box drawn twice in the invert mode leaves
// the window as it was. Screenshots go into the build tree.
#include <cairo.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "TalvenorApp.h"
#include "TalvenorApp_testing.h"
#include "gtk_fixture.h"
#include "host.h"
#include "host_testing.h"

namespace host = talvenor::host;
namespace driver = talvenor::host::test;

namespace {

// Checks a window's pixels against a second rendering or an earlier picture of itself. A test
// opens a window whose callback runs the shared scene, waits on a counter of finished draws, then
// saves a screenshot and reads it back through cairo. The expected picture comes from the same
// scene run on a bare draw handle over an image surface, so just the target differs. The fixture's
// inversion count must be set before a redraw, since the callback reads it while drawing.
constexpr int kWidth = 420, kHeight = 330;
constexpr uint16_t kIcon = 12;

// What both renderings draw, on an opaque background.
void drawScene(DrawHandle *draw, void *font) {
  TV_SetForePen(draw, 0xF0F0F0);
  TV_DrawFilledBoxWH(draw, 0, 0, kWidth, kHeight);
  // The rulers start 16 pixels in, past the corner. The probes rest on 72 pixels per inch: half an
  // inch is 36 pixels, as between x = 59 and x = 95, and five millimetres are about 14, so 16 + 14
  // = 30.
  TV_DrawRuler(draw, 16, 0, 400, RULER_HORIZONTAL, TV_UNIT_INCHES, 1000, 0, -200000);
  TV_DrawRuler(draw, 0, 16, 300, RULER_VERTICAL, TV_UNIT_MILLIMETERS, 1000, 0, 0);
  TV_DrawRuler(draw, 0, 0, 0, RULER_CORNER, 0, 0, 0, 0);
  TV_SetForePen(draw, 0x3366CC);
  TV_DrawFilledEllipse(draw, 100, 120, 40, 25);
  TV_SetForePen(draw, 0x000000);
  TV_DrawEllipse(draw, 100, 120, 40, 25);
  TV_SetForePen(draw, 0xCC3300);
  TV_DrawFilledBoxXY(draw, 200, 180, 300, 240);
  TV_SetForePen(draw, 0x000000);
  TV_DrawBoxXY(draw, 200, 90, 300, 150);
  TV_SetFont(draw, font);
  TV_DrawText(draw, 205, 95, "Vellumet5 Text", -1);
  TV_DrawIcon(draw, kIcon, 40, 200);
}

// The outline's right side, x = 250, crosses the filled box, so one call inverts those pixels
// twice. The mode goes back to normal because the window's handle is used again by later drawing.
void invertBox(DrawHandle *draw) {
  TV_SetDrawMode(draw, DRAWMODE_INVERT);
  TV_DrawFilledBoxXY(draw, 180, 110, 330, 220);
  TV_DrawBoxXY(draw, 20, 60, 250, 300);
  TV_SetDrawMode(draw, DRAWMODE_NORMAL);
}

// Builds the application record by hand instead of through TV_AppInit, so the fields that drawing
// relies on are filled in here.
class GtkDrawingTest : public GtkFixture {
 protected:
  void SetUp() override {
    if (backend != host::Backend::Gtk) GTEST_SKIP() << "no X display: the GTK backend cannot start";
    ASSERT_TRUE(folders.made());
    host::SetEventHandler(onEvent, this);
    app = createapprecord();
    OS_SetNodeAttr(app, NODEATTR_Name, "Vellumet5", TAG_END);
    host::ScreenInfo screen;
    ASSERT_TRUE(host::GetScreen(0, screen));
    // The bounds are inclusive, hence the added one: a right edge of 1919 means a width of 1920.
    app->screenwidth = app->desktopright = static_cast<uint32_t>(screen.bounds.right + 1);
    app->screenheight = app->desktopbottom = static_cast<uint32_t>(screen.bounds.bottom + 1);
    app->resolutionx = app->resolutiony = 72;
    app->screendepth = 24;
    ASSERT_EQ(init_window_classes(app), 1);
    ASSERT_EQ(create_mdi_frame_window(app), 1);
    makeIcon();
    font = TV_OpenFont(app, "DejaVu Sans", 13);
    app->defaultfont = TV_OpenFont(app, "DejaVu Sans", 10);
  }

  // Runs after a skipped SetUp too, where app is still null. Windows go first, while the fonts and
  // frame they use still exist; the loop takes the first node each time and so relies on
  // TV_FreeWindow unlinking it.
  void TearDown() override {
    if (!app) return;
    while (auto *window = static_cast<WindowHandle *>(TV_FirstNode(app->windows))) TV_FreeWindow(window);
    close_mdi_frame_window(app);
    cleanup_window_classes(app);
    TV_CloseFont(font);
    TV_CloseFont(app->defaultfont);
    // Cleared, like rsrc below, so that freeapprecord finds no pointer to something already
    // released.
    app->defaultfont = nullptr;
    RSRC_DestroyRsrcHandle(static_cast<RsrcHandle *>(app->rsrc));
    app->rsrc = nullptr;
    freeapprecord(app);
    host::SetEventHandler(nullptr, nullptr);
  }

  // A 6 x 5 icon: a colour ramp, a half-transparent row and a clear corner.
  void makeIcon() {
    // HOME already points into the private folder here, so the file disappears with the fixture.
    const std::string file = std::string(getenv("HOME")) + "/Icons.rsc";
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // resource handle is created from it.
    std::ofstream(file) << "MENU #1\n";
    auto *handle = RSRC_CreateRsrcHandle(app, file.c_str());
    ASSERT_NE(handle, nullptr);
    app->rsrc = handle;
    std::vector<uint8_t> pixels;
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 6; ++x)
        pixels.insert(pixels.end(), {static_cast<uint8_t>(40 * x), static_cast<uint8_t>(50 * y), 200,
                                     static_cast<uint8_t>(y == 4 ? 128 : (x == 0 && y == 0 ? 0 : 255))});
    // Four bytes a pixel, row by row, the last being the opacity. Pixel (5, 1) is 200, 50, 200,
    // 255; the largest products, 40 * 5 and 50 * 4, still fit a byte.
    ASSERT_NE(addrsrc_iconitem(handle, addrsrc_icon(handle, kIcon), 32, 6, 5, 72, 72, pixels.data()), nullptr);
  }

  static int32_t onEvent(host::Event &event, void *) {
    int32_t answer = 0;
    talvenor::app::win::HandleViewEvent(event, answer);
    return answer;
  }

  // Finds its fixture through the user data that open() sets. Each draw repaints the whole scene
  // before inverting, so inversions from an earlier draw never add up.
  static int32_t callback(WinMsg *msg) {
    auto *self = reinterpret_cast<GtkDrawingTest *>(msg->userdata);
    if (msg->type != WINMSG_OPEN && msg->type != WINMSG_REFRESH) return 0;
    DrawHandle *draw = &msg->window->draw;
    TV_BeginWindowDraw(msg->window);
    drawScene(draw, self->font);
    for (int i = 0; i < self->inversions; ++i) invertBox(draw);
    TV_EndWindowDraw(msg->window);
    // Counted after the draw cycle has ended, so a waiting test doesn't go on before the drawing
    // is complete.
    ++self->draws;
    return 0;
  }

  // Answers null when the window can't be created or hasn't drawn within the time limit. The frame
  // is asked for larger than the scene to leave the content room for all of it.
  WindowHandle *open() {
    WindowHandle *window = TV_CreateWindow(app, WINATTR_Left, 40, WINATTR_Top, 60, WINATTR_Width, kWidth + 60,
                                           WINATTR_Height, kHeight + 80, WINATTR_Title, "Vellumet5 drawing test",
                                           WINATTR_Callback, &callback, WINATTR_UserData, this, TAG_END);
    if (!window) return nullptr;
    TV_RevealWindow(window);
    if (!runUntil([this] { return draws > 0; })) return nullptr;
    driver::RunUntilIdle();
    return window;
  }

  // Draws the window again and waits for the draw.
  void redraw(WindowHandle *window) {
    // Compared with the count from before the damage, because earlier draws have already made it
    // positive.
    const int before = draws;
    TV_DamageWindow(window, 0, 0, kWidth, kHeight);
    ASSERT_TRUE(runUntil([&] { return draws > before; }));
    driver::RunUntilIdle();
  }

  // The window's content as a picture, through a screenshot in the build tree.
  cairo_surface_t *shot(WindowHandle *window, const char *name) {
    // The cast picks the overload that just saves the picture; passing the WindowHandle would also
    // run the layout checks on its controls.
    const uintmax_t size = saveScreenshot(static_cast<host::Window *>(window->hostwindow), name);
    if (size == 0) return nullptr;
    const std::string file = (std::filesystem::path(TALVENOR_TEST_OUTPUT) / name).string();
    cairo_surface_t *picture = cairo_image_surface_create_from_png(file.c_str());
    // Cairo reports a failed read through the surface's status, not a null pointer. The caller
    // owns a surface that is returned.
    if (cairo_surface_status(picture) == CAIRO_STATUS_SUCCESS) return picture;
    cairo_surface_destroy(picture);
    return nullptr;
  }

  // The same drawing into an image surface, as a draw cycle without a
  // display does it.
  cairo_surface_t *reference() {
    cairo_surface_t *image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    DrawHandle draw{};
    init_drawhandle(&draw, app, nullptr, nullptr);
    // No window stands behind this handle, so its size and cairo context are given by hand. The
    // caller destroys the returned image.
    draw.width = kWidth;
    draw.height = kHeight;
    draw.context = cairo_create(image);
    TV_BeginDraw(&draw);
    drawScene(&draw, font);
    TV_EndDraw(&draw);
    free_drawhandle(&draw);
    return image;
  }

  // The stride is in bytes, so the row is found before the cast to 32-bit pixels. Opacity is
  // forced to full because a PNG without alpha loads in a format whose top byte is undefined. The
  // caller keeps x and y inside the image.
  static uint32_t at(cairo_surface_t *image, int x, int y) {
    cairo_surface_flush(image);
    const unsigned char *row = cairo_image_surface_get_data(image) + cairo_image_surface_get_stride(image) * y;
    return reinterpret_cast<const uint32_t *>(row)[x] | 0xFF000000u;
  }

  // The largest gap in one colour channel, ignoring opacity: 0x3366CC against 0xCC3300 gives 153,
  // 51 and 204, so 204. The casts to int keep the subtraction from wrapping.
  static int difference(uint32_t a, uint32_t b) {
    int largest = 0;
    for (int shift : {16, 8, 0})
      largest =
          std::max(largest, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
    return largest;
  }

  // Constructed with the fixture, before SetUp, and destroyed after TearDown, so the environment
  // stays redirected for as long as the framework is in use.
  PrivateFolders folders;
  apphandle app = nullptr;
  void *font = nullptr;
  int inversions = 0;
  int draws = 0;
};

TEST_F(GtkDrawingTest, TheWindowShowsWhatTheNoDisplayRenderingHasAtTheProbes) {
  WindowHandle *window = open();
  ASSERT_NE(window, nullptr);
  cairo_surface_t *shown = shot(window, "drawing_window.png");
  ASSERT_NE(shown, nullptr);
  cairo_surface_t *expected = reference();
  ASSERT_GE(cairo_image_surface_get_width(shown), kWidth);
  ASSERT_GE(cairo_image_surface_get_height(shown), kHeight);

  struct Probe {
    const char *what;
    int x, y;
  };
  // These must match exactly. Several sit on edges: (300, 240) is the far corner given for the
  // filled box, (100, 150) lies five pixels below the ellipse, whose lowest point is 120 + 25 =
  // 145, and (46, 203) is the first column right of the six-pixel icon at x = 40.
  const Probe exact[] = {
      {"background", 380, 300},     {"ruler strip", 60, 14},         {"ruler frame", 200, 15},
      {"inch tick", 95, 5},         {"half-inch tick", 59, 10},      {"corner", 0, 0},
      {"corner inside", 7, 7},      {"millimetre tick", 12, 44},     {"five millimetres", 7, 30},
      {"vertical strip", 14, 200},  {"ellipse inside", 100, 120},    {"ellipse below", 100, 150},
      {"filled box", 250, 210},     {"filled box corner", 300, 240}, {"box frame", 200, 90},
      {"box frame far", 300, 150},  {"box inside", 250, 140},        {"icon ramp", 45, 201},
      {"icon corner", 40, 200},     {"icon half row", 43, 204},      {"icon right", 45, 203},
      {"beside the icon", 46, 203},
  };
  for (const Probe &probe : exact) EXPECT_EQ(at(shown, probe.x, probe.y), at(expected, probe.x, probe.y)) << probe.what;

  // The text: its pixels land in the same places, give or take a little grey.
  int differing = 0, inked = 0;
  // The area stays inside the box frame, whose sides are at x = 200 and 300 and top at y = 90, so
  // no frame pixel counts as ink.
  for (int y = 95; y < 115; ++y)
    for (int x = 205; x < 300; ++x) {
      if (difference(at(shown, x, y), at(expected, x, y)) > 24) ++differing;
      // The low byte is blue: 0xF0 on the background and 0 in the black text, so a value below
      // 0x40 means a mostly covered pixel.
      if ((at(expected, x, y) & 0xFF) < 0x40) ++inked;
    }
  // Without this, two renderings that both lack the text would agree and pass.
  EXPECT_GT(inked, 50) << "the reference has the text";
  EXPECT_EQ(differing, 0);
  cairo_surface_destroy(expected);
  cairo_surface_destroy(shown);
}

TEST_F(GtkDrawingTest, ABoxDrawnTwiceInTheInvertModeLeavesTheWindowAsItWas) {
  WindowHandle *window = open();
  ASSERT_NE(window, nullptr);
  cairo_surface_t *before = shot(window, "invert_before.png");
  inversions = 1;
  redraw(window);
  cairo_surface_t *once = shot(window, "invert_once.png");
  inversions = 2;
  redraw(window);
  cairo_surface_t *twice = shot(window, "invert_twice.png");
  ASSERT_TRUE(before && once && twice);
  int changedOnce = 0, changedTwice = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      // Each comparison adds 0 or 1, so the sums count changed pixels.
      changedOnce += at(once, x, y) != at(before, x, y);
      changedTwice += at(twice, x, y) != at(before, x, y);
    }
  // The filled box covers about 150 by 110, some 16,500 pixels, well over the limit even without
  // the crossing line. This shows that inverting does something, which the zero below can't show
  // alone.
  EXPECT_GT(changedOnce, 100 * 100);
  EXPECT_EQ(changedTwice, 0);
  for (cairo_surface_t *picture : {before, once, twice}) cairo_surface_destroy(picture);
}

}  // namespace
