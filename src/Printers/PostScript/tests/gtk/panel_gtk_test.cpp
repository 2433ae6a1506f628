// The options panel shown by GTK under the private Xvfb, embedded in the
// display library's print-setup requester as the print setup embeds a
// driver's options, kept as a screenshot in the build tree: every control
// shows something of its own, none covers another.
#include <filesystem>
#include <fstream>
#include <string>

#include "gtk_app.h"
#include "options.h"

namespace panel_gtk_test {
namespace {

namespace host = talvenor::host;
using namespace talvenor::ps;

constexpr uint16_t kPrintSetup = 1001;
// The place in the requester that takes the panel; the same number attaches it and later removes
// it.
constexpr uint16_t kOptionsPane = 5;

// Two resource files are open at once: the driver's own hangs on app->rsrc, where the panel finds
// it, and the display library's, which holds the print setup, is kept in display.
class GtkPanelTest : public GtkFixture {
 protected:
  void SetUp() override {
    if (backend != host::Backend::Gtk) GTEST_SKIP() << "no X display: the GTK backend cannot start";
    host::SetEventHandler(onEvent, nullptr);
    app = startGtkApp("PanelGtkTests");
    ASSERT_NE(app, nullptr);
    app->rsrc = RSRC_CreateRsrcHandle(app, (std::string(TALVENOR_PPD_TESTS) + "/../PostScript.rsc").c_str());
    ASSERT_NE(app->rsrc, nullptr);
    display = RSRC_CreateRsrcHandle(app, (std::string(TALVENOR_RUN_DIR) + "/TalvenorDisp.rsc").c_str());
    ASSERT_NE(display, nullptr);
  }
  void TearDown() override {
    // TearDown also runs after a skip in SetUp, when there is nothing to release.
    if (!app) return;
    endGtkApp(app);
    RSRC_DestroyRsrcHandle(display);
    RSRC_DestroyRsrcHandle(static_cast<RsrcHandle *>(app->rsrc));
    app->rsrc = nullptr;
    freeapprecord(app);
    host::SetEventHandler(nullptr, nullptr);
  }

  static int32_t onEvent(host::Event &event, void *) { return routeGtkEvent(event); }

  apphandle app = nullptr;
  RsrcHandle *display = nullptr;
};

TEST_F(GtkPanelTest, ThePrintSetupShowsThePanel) {
  const std::filesystem::path ppd = std::filesystem::temp_directory_path() / "panel-gtk.ppd";
  // The temporary stream closes at the end of this statement, so the PPD is completely written
  // before the panel reads it.
  std::ofstream(ppd) << "*NickName: \"Screenshot Printer\"\n*CustomPageSize True: \"c\"\n"
                        "*OpenUI *PageSize: PickOne\n*PageSize A4/A4: \"a\"\n*CloseUI: *PageSize\n"
                        "*OpenUI *Duplex: PickOne\n*Duplex None/Off: \"n\"\n*CloseUI: *Duplex\n";
  WindowHandle *setup = TV_CreateRequesterRH(app, display, kPrintSetup);
  ASSERT_NE(setup, nullptr);
  WindowHandle *panel = createOptionsPanel(app, app, nullptr, ppd.c_str(), setup, TV_UNIT_INCHES, TV_UNIT_INCHES);
  // The panel needs the file only while it is created. Removing it ahead of the check leaves
  // nothing behind when the creation fails.
  std::filesystem::remove(ppd);
  ASSERT_NE(panel, nullptr);
  ASSERT_EQ(TV_AddSubRequester(setup, panel, kOptionsPane), 1);
  ASSERT_TRUE(TV_StartRequester(setup, nullptr, 0));
  ASSERT_TRUE(runUntil([&] { return host::IsWindowVisible(static_cast<host::Window *>(setup->hostwindow)); }));
  // The condition is never true, so this handles events until the time limit, and its result is of
  // no interest.
  runUntil([] { return false; }, 300);  // its first drawing
  EXPECT_GT(saveScreenshot(setup, "postscript-options.png"), 0u);
  const auto *name = reinterpret_cast<const char *>(TV_GetReqObjAttr(setup, 100, CTRLATTR_String));
  EXPECT_STREQ(name, "Screenshot Printer") << "the panel's controls are found through the requester";
  TV_EndRequester(setup);
  // The panel is detached before either part is freed, undoing the assembly in reverse, so that
  // each is freed once by its own function.
  TV_RemSubRequester(setup, kOptionsPane);
  freeOptionsPanel(panel);
  TV_FreeRequester(setup);
}

}  // namespace
}  // namespace panel_gtk_test
