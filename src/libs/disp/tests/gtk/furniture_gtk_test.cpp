// A document window's furniture on a GTK window under the private Xvfb: the
// pasteboard, a spread with its shadow, the grid, guides, an icon and
// selection handles in one screenshot, checked by probes.
#include "furniture_scene.h"
#include "gtk_screen_fixture.h"

namespace {

class GtkFurnitureTest : public GtkScreenFixture {
 protected:
  void SetUp() override {
    GtkScreenFixture::SetUp();
    if (!display) return;
    ASSERT_TRUE(scene::addIcon(display->rsrc));
    saved = app->rsrc;
    app->rsrc = display->rsrc;
  }
  void TearDown() override {
    if (app) app->rsrc = saved;
    GtkScreenFixture::TearDown();
  }

  // Every cycle shows the whole scene: the tile with its decorations, then
  // the handles over it.
  void drawCycle(WindowHandle *window) override {
    if (!output) output = TVD_OpenOutput(display, TVD_OUTPUT_SCREEN, OUTATTR_Window, window, TAG_END);
    TVD_BeginTileOutput(output, TAG_END);
    TVD_BeginStripOutput(output);
    scene::paintFurniture(output);
    TVD_EndStripOutput(output, nullptr);
    TVD_EndTileOutput(output);
    scene::drawHandles(output);
  }

  decltype(app->rsrc) saved = nullptr;
};

uint32_t shown(uint32_t colour) { return 0xFF000000u | colour; }

TEST_F(GtkFurnitureTest, AWindowShowsItsFurniture) {
  WindowHandle *window = openWindow("Vellumet5 furniture test", 420, 340);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(runUntil([this] { return draws > 0; }));
  talvenor::host::test::RunUntilIdle();
  cairo_surface_t *picture = shot(window, "furniture.png");
  ASSERT_NE(picture, nullptr);
  struct Probe {
    int x, y;
    uint32_t colour;
    const char *what;
  };
  const uint32_t inverted = 0xFFFFFF - scene::kPage;
  const Probe probes[] = {
      {20, 20, scene::kPasteboard, "the pasteboard"},
      {65, 115, scene::kPage, "the left page"},
      {140, 115, scene::kBorder, "the edge between the pages"},
      {38, 120, scene::kShadow, "the shadow's left band"},
      {100, 232, scene::kShadow, "the shadow's bottom band"},
      {242, 120, scene::kShadow, "the shadow's right band"},
      {70, 60, scene::kGrid, "a grid point"},
      {72, 60, scene::kGrid, "its arm"},
      {270, 100, scene::kGuide, "the guide along row 100"},
      {300, 150, scene::kGuide, "the guide down column 300"},
      {330, 250, scene::kIconColour, "the icon"},
      {331, 250, scene::kPasteboard, "beside the icon's shape"},
      {60, 150, inverted, "a handle at the box's corner"},
      {92, 202, inverted, "a handle at the middle of the box's foot"},
  };
  for (const Probe &p : probes) EXPECT_EQ(at(picture, p.x, p.y), shown(p.colour)) << p.what;
  cairo_surface_destroy(picture);
}

}  // namespace
