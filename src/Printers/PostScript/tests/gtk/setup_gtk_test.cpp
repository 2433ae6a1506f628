// The print setup of the display library under the private Xvfb, with the
// driver plug-in of the run tree: its requester shows the driver's options
// panel inside it, a click changes an option, the setup is accepted, and the
// next job through the driver carries the option.
#include <cups/cups.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "TalvenorDisp.h"
#include "gtk_app.h"
#include "options.h"

namespace setup_gtk_test {
namespace {

namespace fs = std::filesystem;
namespace host = talvenor::host;
namespace driver = talvenor::host::test;
using namespace talvenor::ps;

constexpr uint16_t kUse = 2;             // the print setup's button that accepts without keeping
constexpr uint16_t kErrorHandler = 161;  // the panel's check box

host::Window *hostOf(const WindowHandle *window) { return static_cast<host::Window *>(window->hostwindow); }

class GtkPrintSetupTest : public GtkFixture {
 protected:
  void SetUp() override {
    if (backend != host::Backend::Gtk) GTEST_SKIP() << "no X display: the GTK backend cannot start";
    const fs::path run(TALVENOR_RUN_DIR);
    if (!fs::exists(run / "Printers" / "PostScript.prt")) GTEST_SKIP() << "the driver plug-in is not built";
    char pattern[] = "/tmp/talvenor-psgtk-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
    fs::create_directories(root / "Printers");
    fs::create_directories(root / "home");
    for (const char *file : {"PostScript.prt", "PostScript.rsc", "PostScript.prolog", "PostScript.ehandler"})
      fs::copy_file(run / "Printers" / file, root / "Printers" / file);
    fs::create_symlink(run / "TalvenorDisp.rsc", root / "TalvenorDisp.rsc");
    fs::create_directory_symlink(run / "Profiles", root / "Profiles");
    // The machine's printers and settings stay out: no CUPS server answers
    // at that socket.
    for (const char *variable : {"TALVENOR_RESOURCES", "HOME", "CUPS_SERVER"})
      if (const char *value = getenv(variable)) saved.emplace_back(variable, value);
    setenv("TALVENOR_RESOURCES", root.c_str(), 1);
    setenv("HOME", (root / "home").c_str(), 1);
    setenv("CUPS_SERVER", (root / "no-cups.sock").c_str(), 1);
    cupsSetServer(nullptr);
    host::SetEventHandler(onEvent, this);
    app = startGtkApp("SetupGtkTests");
    ASSERT_NE(app, nullptr);
    display = TVD_DisplayInitA(app, nullptr);
    ASSERT_NE(display, nullptr);
  }
  void TearDown() override {
    host::StopTimer(timer);
    if (app) {
      endGtkApp(app);
      if (display) TVD_DisplayExit(display);
      freeapprecord(app);
      host::SetEventHandler(nullptr, nullptr);
    }
    for (const char *variable : {"TALVENOR_RESOURCES", "HOME", "CUPS_SERVER"}) unsetenv(variable);
    for (const auto &[variable, value] : saved) setenv(variable.c_str(), value.c_str(), 1);
    cupsSetServer(nullptr);
    std::error_code ignored;
    if (!root.empty()) fs::remove_all(root, ignored);
  }

  static int32_t onEvent(host::Event &event, void *data) {
    auto &self = *static_cast<GtkPrintSetupTest *>(data);
    if (event.kind == host::EventKind::Timer && event.timer == self.timer) {
      self.tick();
      return 1;
    }
    return routeGtkEvent(event);
  }

  // The print setup's requester while it shows.
  WindowHandle *shownRequester() const {
    for (void *node = TV_FirstNode(app->windows); node; node = TV_NextNode(node))
      if (auto *window = static_cast<WindowHandle *>(node);
          window->kind == WINKIND_REQUESTER && TV_IsRequesterOpen(window) && host::IsWindowVisible(hostOf(window)))
        return window;
    return nullptr;
  }

  void click(WindowHandle *requester, uint16_t id) {
    CtrlHandle *control = getcontrol(static_cast<CtrlHandle *>(requester->maintree), id);
    ASSERT_NE(control, nullptr) << id;
    const host::Rect frame = host::ViewFrame(static_cast<host::View *>(control->view));
    driver::Click(hostOf(requester), frame.x + frame.width / 2, frame.y + frame.height / 2, host::kButtonPrimary, 1, 0);
  }

  // Each step waits for a tick of its own, so that what the last one did
  // has been drawn and told: the photograph and the click on the option,
  // then, once the box shows it checked (or after a while), the click that
  // accepts; a requester still open long after is cancelled rather than
  // left to hang the test.
  void tick() {
    WindowHandle *shown = shownRequester();
    if (!shown || ++ticks < 6) return;
    if (ticks == 6) {
      bytes = saveScreenshot(shown, "postscript-print-setup.png");
      checkPanelInside(shown);
      before = TV_GetReqObjAttr(shown, kErrorHandler, CTRLATTR_State);
      click(shown, kErrorHandler);
    } else if (!accepting) {
      after = TV_GetReqObjAttr(shown, kErrorHandler, CTRLATTR_State);
      if (after == before && ticks < 30) return;
      accepting = true;
      click(shown, kUse);
    } else if (ticks > 60) {
      sendwinmsg(shown, WINMSG_CONTROL, 3, 0, 0);
    }
  }

  // Every control of the panel lies inside the requester's window.
  void checkPanelInside(WindowHandle *requester) {
    const host::Bounds window = host::WindowFrame(hostOf(requester));
    const int32_t width = window.right - window.left + 1, height = window.bottom - window.top + 1;
    for (uint16_t id : {100, 101, 130, 131, 138, 150, 161, 165, 166, 170, 171}) {
      CtrlHandle *control = getcontrol(static_cast<CtrlHandle *>(requester->maintree), id);
      ASSERT_NE(control, nullptr) << "the panel's control " << id << " is in the print setup";
      const host::Rect frame = host::ViewFrame(static_cast<host::View *>(control->view));
      EXPECT_GE(frame.x, 0) << id;
      EXPECT_GE(frame.y, 0) << id;
      EXPECT_LE(frame.x + frame.width, width) << id;
      EXPECT_LE(frame.y + frame.height, height) << id;
      EXPECT_GT(frame.width, 0) << id;
    }
  }

  fs::path root;
  std::vector<std::pair<std::string, std::string>> saved;
  apphandle app = nullptr;
  TVD_Display *display = nullptr;
  host::Timer *timer = nullptr;
  int ticks = 0;
  uintmax_t bytes = 0;
  uintptr_t before = 0, after = 0;
  bool accepting = false;
};

TEST_F(GtkPrintSetupTest, AnOptionChangedInThePanelReachesTheJob) {
  ASSERT_EQ(initprintsetup(display), 1);
  const TVD_PrinterEntry *entry = nullptr;
  for (void *node = TV_FirstNode(display->printsetup.printers); node && !entry; node = TV_NextNode(node))
    if (!std::strcmp(static_cast<TVD_PrinterEntry *>(node)->drivername, "PostScript"))
      entry = static_cast<TVD_PrinterEntry *>(node);
  ASSERT_NE(entry, nullptr) << "the driver of the run tree is a printer choice";
  const char *choice[] = {"SETOUTPUT", entry->drivername, entry->destination,
                          entry->hasdescription ? entry->description : ""};
  TV_SetAppArgCV(app, 4, choice);
  const char *sendto[] = {"SETOUTPUT2", "SENDTO", "DISKFILE"};
  TV_SetAppArgCV(app, 3, sendto);
  const char *handler[] = {"SETOUTPUT4", "INCLUDEERRORHANDLER", "FALSE"};
  TV_SetAppArgCV(app, 3, handler);
  TVD_LoadPrintSettings(display);
  ASSERT_STREQ(display->printsetup.drivername, "PostScript");
  timer = host::StartTimer(100, true, this);
  EXPECT_EQ(TVD_PrintSetupRequester(display, TAG_END), 1) << "accepted by its Use button";
  host::StopTimer(timer);
  timer = nullptr;
  EXPECT_GT(bytes, 0u) << "the print setup was photographed";
  EXPECT_EQ(before, 0u);
  EXPECT_EQ(after, 1u) << "the click checked the box";
  const auto *record = static_cast<const PSPPData *>(display->printsetup.settings);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->errorhandler, 1);

  // The next job begins with the error handler, before its header.
  const std::string file = (root / "job.ps").string();
  const char *words[] = {"PrintDocument", "DISKFILE", file.c_str()};
  TVD_Output *output =
      TVD_OpenOutput(display, TVD_OUTPUT_PRINTER, OUTATTR_ArgCount, 3, OUTATTR_ArgWords, words, TAG_END);
  ASSERT_NE(output, nullptr);
  EXPECT_EQ(TVD_BeginDocumentOutput(output, TAG_END), 1);
  EXPECT_EQ(TVD_EndDocumentOutput(output), 1);
  TVD_CloseOutput(output);
  std::ifstream in(file, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::ifstream handlerFile(root / "Printers" / "PostScript.ehandler", std::ios::binary);
  const std::string handlerText((std::istreambuf_iterator<char>(handlerFile)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(handlerText.empty());
  EXPECT_EQ(text.rfind(handlerText, 0), 0u) << "the job starts with the error handler";
  EXPECT_EQ(text.find("%!PS-Adobe-3.0\r\n"), handlerText.size()) << "and its header follows";
}

}  // namespace
}  // namespace setup_gtk_test
