// The font requesters and a font pop-up's menu shown by GTK under the private
// Xvfb, kept as screenshots in the build tree; the modal ones are run as
// their callers run them, photographed once they show and cancelled.
#include <cstdio>
#include <filesystem>
#include <string>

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
  EXPECT_GT(saveScreenshot(setup, "font-setup.png"), 0u);
  TV_EndRequester(setup);
  TV_FreeRequester(setup);
}

// A modal requester photographed a few ticks after it shows, then
// cancelled, while its caller's loop runs.
class GtkModalRequesterTest : public GtkFontRequesterTest {
 protected:
  void TearDown() override {
    host::StopTimer(timer);
    GtkFontRequesterTest::TearDown();
  }

  // Runs `run` (which opens a requester) with the photographer on.
  template <class Run>
  void photograph(const char *name, Run run) {
    shotName = name;
    host::SetEventHandler(onEvent, this);
    timer = host::StartTimer(50, true, this);
    run();
  }

  static int32_t onEvent(host::Event &event, void *data) {
    auto &self = *static_cast<GtkModalRequesterTest *>(data);
    if (event.kind == host::EventKind::Timer && event.timer == self.timer) {
      self.tick();
      return 1;
    }
    return routeEvent(event);
  }

  // The shot is taken on one tick and the requester cancelled on the
  // next: the shot runs the host's loop, which must not swallow the end.
  void tick() {
    WindowHandle *shown = nullptr;
    for (void *node = TV_FirstNode(app->windows); node; node = TV_NextNode(node))
      if (auto *window = static_cast<WindowHandle *>(node);
          window->kind == WINKIND_REQUESTER && TV_IsRequesterOpen(window) && host::IsWindowVisible(hostOf(window)))
        shown = window;
    if (!shown || ++ticks < 6) return;
    if (ticks == 6)
      bytes = saveScreenshot(shown, shotName.c_str());
    else
      sendwinmsg(shown, WINMSG_CONTROL, 2, 0, 0);
  }

  host::Timer *timer = nullptr;
  std::string shotName;
  int ticks = 0;
  uintmax_t bytes = 0;
};

TEST_F(GtkModalRequesterTest, TheFontSubstitutionRequesterShowsTheMissingFonts) {
  List *fonts = TV_CreateList(app, TAG_END);
  for (const char *name : {"Helvetica Bold", "Futura Medium", "Garamond"})
    TV_CreateNode(app, 128, NODEATTR_Name, name, NODEATTR_UserData, 128, NODEATTR_AddTail, fonts, TAG_END);
  TVD_FontSubstitutionHandle *document = TVD_CreateFontSubstitutionHandle(display);
  const TVD_FontSubstitution known{TVD_FONTSUB_CONVERT, "Futura Medium", "DejaVu Sans"};
  addfontsubentry(display->fontsubstitution, &known);
  photograph("font-substitution.png", [&] { EXPECT_EQ(TVD_SubstituteFontList(document, fonts, nullptr), 0); });
  EXPECT_GT(bytes, 0u);
  TVD_DestroyFontSubstitutionHandle(document);
  TV_FreeList(fonts);
}

TEST_F(GtkModalRequesterTest, TheFontSelectionRequesterShowsASample) {
  const std::filesystem::path dejavu = "/usr/share/fonts/truetype/dejavu";
  if (!std::filesystem::exists(dejavu)) GTEST_SKIP() << dejavu << " is missing";
  fontpath_update(display, fontpath_add(display, dejavu.c_str(), TVD_FONTPATH_USER), TVD_RESCAN_ALL);
  fontentry_update(display);
  char name[TVD_FONTTEXT_SIZE] = "DejaVu Serif";
  photograph("font-selection.png", [&] {
    EXPECT_EQ(TVD_SelectFont(display, nullptr, nullptr, name, sizeof name, nullptr, 0, nullptr, 0), 0);
  });
  EXPECT_GT(bytes, 0u);
}

// A click on a font pop-up opens its menu: the view and grouping submenus
// head the fonts.
TEST_F(GtkFontRequesterTest, AFontPopUpShowsItsViewAndGroupingSubmenus) {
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
  const host::Bounds area{bounds.left - 20, bounds.top - 20, bounds.right + 320, bounds.bottom + 400};
  EXPECT_TRUE(driver::SnapshotScreen(area, shot.c_str()));
  const Picture picture(shot);
  const host::Bounds menuBounds = driver::MenuShown().bounds;
  const host::Rect inside{menuBounds.left - area.left, menuBounds.top - area.top,
                          menuBounds.right - menuBounds.left + 1, menuBounds.bottom - menuBounds.top + 1};
  EXPECT_GT(picture.differing(inside, picture.dominant(inside)), 20) << "the menu shows its items";
  driver::ChooseMenuItem(driver::MenuShown().menu, -1);
  runUntil([] { return driver::MenuShown().menu == nullptr; });
  TVD_ClearFontList(display, requester, 5);
  TV_EndRequester(requester);
  TV_FreeRequester(requester);
  RSRC_DestroyRsrcHandle(rsrc);
}

}  // namespace
