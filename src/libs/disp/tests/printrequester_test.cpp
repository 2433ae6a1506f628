// The print requesters without a display: the printer setup requester with
// the test drivers' options, driven by injected clicks, and the print and
// page-setup dialogs while the desktop's are not there.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "disp_fixture.h"
#include "output_fixture.h"
#include "window_fixture.h"

namespace host = talvenor::host;
namespace driver = talvenor::host::test;

namespace {

constexpr int32_t kRowHeight = 18;

CtrlHandle *controlOf(WindowHandle *requester, uint16_t id) {
  return getcontrol(static_cast<CtrlHandle *>(requester->maintree), id);
}

// A click at a point of a control's view, from its top-left corner.
void clickAt(WindowHandle *requester, uint16_t id, int32_t x, int32_t y) {
  auto *view = static_cast<host::View *>(controlOf(requester, id)->view);
  const host::Rect frame = host::ViewFrame(view);
  driver::Click(host::ViewWindow(view), frame.x + x, frame.y + y, host::kButtonPrimary, 1, 0);
}

// A push of one of the requester's buttons, queued for its modal loop
// (ahead of the input of the host).
void pushButton(WindowHandle *requester, uint16_t id) { postwinmsg(requester, WINMSG_CONTROL, id, 0, 0); }

// What the test does in the requester: each time a driver makes its
// options, the next step runs (with the main requester and the options).
struct Script {
  std::vector<std::function<void(WindowHandle *, WindowHandle *)>> steps;
  size_t next = 0;
  static void run(WindowHandle *requester, WindowHandle *options, void *data) {
    auto &script = *static_cast<Script *>(data);
    if (script.next < script.steps.size()) script.steps[script.next++](requester, options);
  }
};

// The display context on the two test drivers, the Bitmap printer chosen,
// on the host without a display.
class PrintRequesterTest : public DisplayTest {
 protected:
  PrintRequesterTest() : DisplayTest({"testps.prt", "testraster.prt"}) {}
  void SetUp() override {
    DisplayTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(windows.open(app), nullptr);
    driver::SetTextMetric(7, kRowHeight);
    postscript = driverNamed(display, "PostScript");
    raster = driverNamed(display, "Bitmap");
    ASSERT_NE(postscript, nullptr);
    ASSERT_NE(raster, nullptr);
    for (TestPrinter *d : {postscript, raster}) {
      d->onOptions = Script::run;
      d->onOptionsData = &script;
    }
    ASSERT_STREQ(display->printsetup.drivername, "Bitmap");
  }
  void TearDown() override {
    windows.close();
    DisplayTest::TearDown();
  }

  int valueOf(void *settings) { return settings ? static_cast<TestPrinterSettings *>(settings)->value : -1; }

  TestWindows windows;
  Script script;
  TestPrinter *postscript = nullptr, *raster = nullptr;
};

// Picking the PostScript printer swaps the options; the requester then
// runs out of input, which ends it as if cancelled, and what was read from
// the options goes back to the drivers.
TEST_F(PrintRequesterTest, PickingAnotherPrinterSwapsTheOptions) {
  script.steps = {[](WindowHandle *requester, WindowHandle *) {
    clickAt(requester, 10, 20, kRowHeight + kRowHeight / 2);  // "PostScript printer"
  }};
  void *before = display->printsetup.settings;
  EXPECT_EQ(TVD_PrintSetupRequester(display, TAG_END), 0);
  EXPECT_EQ(raster->optionsMade, 1);
  EXPECT_EQ(raster->optionsFreed, 1);
  EXPECT_EQ(postscript->optionsMade, 1);
  EXPECT_EQ(postscript->optionsFreed, 1);
  EXPECT_EQ(display->printsetup.settings, before);
  EXPECT_STREQ(display->printsetup.drivername, "Bitmap");
  EXPECT_EQ(raster->settingsMade - raster->settingsFreed, 1) << "only the chosen settings are left";
  EXPECT_EQ(postscript->settingsMade, postscript->settingsFreed);
  EXPECT_EQ(TV_FindAppArg(app, "SETOUTPUT"), 0);
}

// Used, the options' value becomes the chosen printer's settings, stored in
// the running program's settings with the choice.
TEST_F(PrintRequesterTest, UseTakesWhatTheOptionsHold) {
  script.steps = {[](WindowHandle *requester, WindowHandle *options) {
    TV_SetReqObjAttr(options, 20, CTRLATTR_String, "42", TAG_END);
    pushButton(requester, 2);  // "Use"
  }};
  EXPECT_EQ(TVD_PrintSetupRequester(display, PRTTAG_HUnit, 2, TAG_END), 1);
  EXPECT_EQ(valueOf(display->printsetup.settings), 42);
  EXPECT_EQ(reinterpret_cast<TVD_PrinterEntry *>(TV_FirstNode(display->printsetup.printers))->settings,
            display->printsetup.settings);
  EXPECT_EQ(raster->settingsMade - raster->settingsFreed, 1) << "the old settings went back";
  EXPECT_EQ(raster->optionsMade, raster->optionsFreed);
  int32_t count = 0;
  char **words = nullptr;
  ASSERT_EQ(TV_GetAppArgCV(app, "SETOUTPUT", &count, &words), 1);
  EXPECT_STREQ(words[1], "Bitmap");
  EXPECT_STREQ(words[2], "Bitmap printer");
  EXPECT_EQ(raster->settingsSaved, 1);
}

TEST_F(PrintRequesterTest, CancelChangesNothing) {
  script.steps = {[](WindowHandle *requester, WindowHandle *options) {
    TV_SetReqObjAttr(options, 20, CTRLATTR_String, "42", TAG_END);
    pushButton(requester, 3);  // "Cancel"
  }};
  void *before = display->printsetup.settings;
  EXPECT_EQ(TVD_PrintSetupRequester(display, TAG_END), 0);
  EXPECT_EQ(display->printsetup.settings, before);
  EXPECT_EQ(valueOf(before), 0);
  EXPECT_EQ(raster->optionsMade, raster->optionsFreed);
  EXPECT_EQ(TV_FindAppArg(app, "SETOUTPUT"), 0);
}

// The desktop's dialogs are not there: they answer as if cancelled.
TEST_F(PrintRequesterTest, DialogsAnswerAsCancelled) {
  TVD_PrintSetup *setup = TVD_LoadPrintSetup(display, nullptr, 0);
  ASSERT_NE(setup, nullptr);
  EXPECT_EQ(TVD_PrintSetupRequester(display, PRTTAG_PrintSetup, setup, TAG_END), 0);
  EXPECT_STREQ(display->printsetup.drivername, "Bitmap");
  EXPECT_EQ(TVD_PrintRequester(display, PRTTAG_PrintSetup, setup, PRTTAG_LastPage, 7, TAG_END), nullptr);
  TVD_FreePrintSetup(setup);
}

}  // namespace
