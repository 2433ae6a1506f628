// The font requesters and a font pop-up's menu shown by GTK under the private
// Xvfb, kept as screenshots in the build tree.
#include <cstdio>
#include <filesystem>

#include "gtk_screen_fixture.h"

namespace {

namespace host = talvenor::host;
namespace driver = talvenor::host::test;

class GtkFontRequesterTest : public GtkScreenFixture {
 protected:
  void drawCycle(WindowHandle *) override {}

  static host::Window *hostOf(const WindowHandle *window) { return static_cast<host::Window *>(window->hostwindow); }

  // Opens the requester without its modal loop and waits until it shows.
  bool show(WindowHandle *requester) {
    if (!requester || !TV_StartRequester(requester, nullptr, 0)) return false;
    if (!runUntil([&] { return host::IsWindowVisible(hostOf(requester)); })) return false;
    runUntil([] { return false; }, 300);  // its first drawing
    return true;
  }
};

TEST_F(GtkFontRequesterTest, TheFontSetupShows) {
  WindowHandle *setup = TV_CreateRequesterRH(app, display->rsrc, 1034);
  ASSERT_NE(setup, nullptr);
  ASSERT_TRUE(show(setup));
  EXPECT_GT(saveScreenshot(hostOf(setup), "font-setup.png"), 0u);
  TV_EndRequester(setup);
  TV_FreeRequester(setup);
}

// Disabled: under Xvfb the click on the font pop-up opens no menu that the
// test driver sees; to be mended with the pop-up's host menu.
TEST_F(GtkFontRequesterTest, DISABLED_AFontPopUpShowsItsViewAndGroupingSubmenus) {
  const std::filesystem::path file = std::filesystem::path(getenv("HOME")) / "Fonts.rsc";
  FILE *out = std::fopen(file.c_str(), "w");
  ASSERT_NE(out, nullptr);
  std::fputs("REQUESTER #1 L:Fonts\nVBOX\n FONTPOPUP #5 L:Font\nEND\n", out);
  std::fclose(out);
  RsrcHandle *rsrc = RSRC_CreateRsrcHandle(app, file.c_str());
  ASSERT_NE(rsrc, nullptr);
  WindowHandle *requester = TV_CreateRequesterRH(app, rsrc, 1);
  ASSERT_NE(requester, nullptr);
  TVD_SetFontList(display, requester, 5, TVD_FONTLIST_NONE);
  TVD_SetCurrentFont(display, requester, 5, "DejaVu Sans");
  ASSERT_TRUE(show(requester));
  CtrlHandle *popup = getcontrol(static_cast<CtrlHandle *>(requester->maintree), 5);
  ASSERT_NE(popup, nullptr);
  const host::Rect frame = host::ViewFrame(static_cast<host::View *>(popup->view));
  driver::Click(hostOf(requester), frame.x + frame.width / 2, frame.y + frame.height / 2, host::kButtonPrimary, 1, 0);
  ASSERT_TRUE(runUntil([] { return driver::MenuShown().menu && driver::MenuShown().bounds.right > 0; }));
  runUntil([] { return false; }, 300);
  driver::MenuState menu;
  ASSERT_TRUE(driver::ReadMenu(driver::MenuShown().menu, menu));
  ASSERT_GE(menu.items.size(), 3u);
  EXPECT_EQ(menu.items[0].text, "Show");
  EXPECT_NE(menu.items[0].submenu, nullptr);
  EXPECT_EQ(menu.items[1].text, "Grouping");
  const host::Bounds bounds = host::WindowFrame(hostOf(requester));
  const std::filesystem::path shot = std::filesystem::path(TALVENOR_TEST_OUTPUT) / "font-popup.png";
  std::filesystem::create_directories(shot.parent_path());
  EXPECT_TRUE(driver::SnapshotScreen({bounds.left - 20, bounds.top - 20, bounds.right + 320, bounds.bottom + 400},
                                     shot.c_str()));
  driver::ChooseMenuItem(driver::MenuShown().menu, -1);
  runUntil([] { return driver::MenuShown().menu == nullptr; });
  TVD_ClearFontList(display, requester, 5);
  TV_EndRequester(requester);
  TV_FreeRequester(requester);
  RSRC_DestroyRsrcHandle(rsrc);
}

}  // namespace
