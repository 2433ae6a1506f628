// Drawing as a draw cycle does it, without a window: a draw handle whose
// context paints into a cairo image surface, and whose view is a view of the
// no-display host, so that what the primitives damage outside a draw pass
// comes back as the bounds of the next draw. Icons are made in a resource
// handle of the record; text is pinned to DejaVu Sans.
#ifndef TALVENOR_APP_TESTS_DRAW_FIXTURE_H
#define TALVENOR_APP_TESTS_DRAW_FIXTURE_H

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <tuple>
#include <vector>

#include "../../os/tests/temp_folder.h"
#include "TalvenorApp.h"
#include "TalvenorApp_testing.h"
#include "host.h"
#include "host_testing.h"

constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kUntouched = 0;  // the surface starts transparent
constexpr const char *kPinnedFace = "DejaVu Sans";

inline auto edges(const talvenor::host::Bounds &b) { return std::make_tuple(b.left, b.top, b.right, b.bottom); }

// Public: the tables of cases reach into it.
class DrawFixture : public TempFolder {
 public:
  static constexpr int kSize = 400;

  void SetUp() override {
    TempFolder::SetUp();
    ASSERT_EQ(talvenor::host::Start({.noDisplay = true}), talvenor::host::Backend::NoDisplay);
    talvenor::host::test::SetClockMode(talvenor::host::test::ClockMode::Manual);
    talvenor::host::SetEventHandler(onEvent, this);
    talvenor::host::WindowSpec spec;
    spec.frame = {0, 0, kSize + 99, kSize + 99};
    window = talvenor::host::CreateWindow(spec);
    view = talvenor::host::CreateDrawingView(window, {0, 0, kSize, kSize}, nullptr);
    talvenor::host::ShowWindow(window, true);
    talvenor::host::test::RunUntilIdle();

    app = createapprecord();
    ASSERT_NE(app, nullptr);
    app->resolutionx = app->resolutiony = 72;
    app->screendepth = 24;
    writeFile(path("Icons.rsc"), "MENU #1\n");
    app->rsrc = RSRC_CreateRsrcHandle(app, path("Icons.rsc").c_str());
    ASSERT_NE(app->rsrc, nullptr);

    surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSize, kSize);
    init_drawhandle(&draw, app, nullptr, nullptr);
    draw.view = view;
    draw.width = draw.height = kSize;
    draw.context = cairo_create(surface);
  }

  void TearDown() override {
    free_drawhandle(&draw);
    cairo_surface_destroy(surface);
    for (void *font : fonts) TV_CloseFont(font);
    RSRC_DestroyRsrcHandle(static_cast<RsrcHandle *>(app->rsrc));
    app->rsrc = nullptr;
    freeapprecord(app);
    talvenor::host::DestroyWindow(window);
    talvenor::host::SetEventHandler(nullptr, nullptr);
    talvenor::host::Stop();
    TempFolder::TearDown();
  }

  static int32_t onEvent(talvenor::host::Event &event, void *data) {
    if (event.kind == talvenor::host::EventKind::Draw) static_cast<DrawFixture *>(data)->draws.push_back(event.bounds);
    return 1;
  }

  // What the action damaged, as the bounds of the draw that follows; none
  // when nothing was damaged.
  template <class Action>
  std::optional<talvenor::host::Bounds> damageOf(Action action) {
    draws.clear();
    action(&draw);
    talvenor::host::test::RunUntilIdle();
    if (draws.empty()) return std::nullopt;
    return draws.back();
  }

  // Runs the action inside a draw pass.
  template <class Action>
  void inPass(Action action) {
    ASSERT_EQ(TV_BeginDraw(&draw), 1);
    action(&draw);
    TV_EndDraw(&draw);
  }

  void *font(const char *name, int32_t size) {
    void *opened = TV_OpenFont(app, name, size);
    if (opened) fonts.push_back(opened);
    return opened;
  }

  // An icon of the record's resources with one 32-bit image of R, G, B, A bytes.
  RsrcIcon *icon(uint16_t id, uint16_t width, uint16_t height, const std::vector<uint8_t> &rgba) {
    auto *handle = static_cast<RsrcHandle *>(app->rsrc);
    RsrcIcon *made = addrsrc_icon(handle, id);
    if (made) addrsrc_iconitem(handle, made, 32, width, height, 72, 72, rgba.data());
    return made;
  }

  // An icon filled with one colour.
  RsrcIcon *plainIcon(uint16_t id, uint16_t width, uint16_t height, uint32_t rgba) {
    std::vector<uint8_t> pixels;
    for (int i = 0; i < width * height; ++i)
      for (int shift : {24, 16, 8, 0}) pixels.push_back(static_cast<uint8_t>(rgba >> shift));
    return icon(id, width, height, pixels);
  }

  uint32_t pixel(int x, int y) const { return pixelOf(surface, x, y); }

  static uint32_t pixelOf(cairo_surface_t *image, int x, int y) {
    cairo_surface_flush(image);
    if (x < 0 || y < 0 || x >= cairo_image_surface_get_width(image) || y >= cairo_image_surface_get_height(image))
      return 0;
    const unsigned char *row = cairo_image_surface_get_data(image) + cairo_image_surface_get_stride(image) * y;
    return reinterpret_cast<const uint32_t *>(row)[x];
  }

  // Pixels that show something darker than mid-grey in the inclusive box.
  int darkIn(int x0, int y0, int x1, int y1) const {
    int found = 0;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        const uint32_t p = pixel(x, y);
        if ((p >> 24) > 0x80 && ((p >> 8) & 0xFF) < 0x80) ++found;
      }
    return found;
  }

  // A copy of the surface's bytes, to see whether anything changed.
  std::vector<unsigned char> bytes() const {
    cairo_surface_flush(surface);
    const unsigned char *data = cairo_image_surface_get_data(surface);
    return {data, data + cairo_image_surface_get_stride(surface) * kSize};
  }

  apphandle app = nullptr;
  DrawHandle draw{};
  cairo_surface_t *surface = nullptr;
  talvenor::host::Window *window = nullptr;
  talvenor::host::View *view = nullptr;
  std::vector<talvenor::host::Bounds> draws;
  std::vector<void *> fonts;
};

#endif
