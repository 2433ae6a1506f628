// The print requesters without a display: the printer setup requester with
// the test drivers' options, driven by injected clicks, its printer
// settings files through the desktop's file dialog answered by the test,
// and the page-setup and print dialogs answered in the user's place.
#include <dlfcn.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "TalvenorDisp_testing.h"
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

// The desktop's file dialog answering with one path, and what it was asked.
struct FileAnswer {
  std::string path;
  std::vector<host::FileDialogMode> modes;
  std::vector<std::string> labels;
  static host::FileDialogAnswer answer(const host::FileDialogRequest &request, void *data) {
    auto &self = *static_cast<FileAnswer *>(data);
    self.modes.push_back(request.mode);
    self.labels.push_back(request.acceptLabel);
    host::FileDialogAnswer answer;
    answer.chosen = !self.path.empty();
    if (answer.chosen) answer.paths = {self.path};
    return answer;
  }
};

class SettingsFileTest : public PrintRequesterTest {
 protected:
  void SetUp() override {
    PrintRequesterTest::SetUp();
    if (HasFatalFailure()) return;
    file.path = std::string(std::getenv("HOME")) + "/Printer settings.prefs";
    host::test::SetFileDialogAnswerer(FileAnswer::answer, &file);
  }
  void TearDown() override {
    host::test::SetFileDialogAnswerer(nullptr, nullptr);
    PrintRequesterTest::TearDown();
  }

  // A settings file holding these lines, each its words.
  void writeFile(const std::vector<std::vector<const char *>> &lines) {
    List *list = OS_CreateListA(nullptr);
    for (const std::vector<const char *> &line : lines)
      OS_SetPreferenceItem(list, static_cast<int32_t>(line.size()), line.data());
    ASSERT_EQ(OS_SavePreferenceFile(list, file.path.c_str()), 1);
    OS_ClearPreferenceList(list);
    OS_DestroyList(list);
  }
  std::string fileText() const {
    std::ifstream in(file.path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  void setKey(const std::vector<const char *> &words) {
    ASSERT_EQ(TV_SetAppArgCV(app, static_cast<int32_t>(words.size()), words.data()), 1);
  }

  FileAnswer file;
};

// Saved, the file holds the printer shown and what its options hold, in
// the driver's own key.
TEST_F(SettingsFileTest, SavingWritesThePrinterShownWithItsOptions) {
  script.steps = {[](WindowHandle *requester, WindowHandle *options) {
    TV_SetReqObjAttr(options, 20, CTRLATTR_String, "42", TAG_END);
    pushButton(requester, 9);  // "Save..."
    pushButton(requester, 3);  // "Cancel"
  }};
  EXPECT_EQ(TVD_PrintSetupRequester(display, TAG_END), 0);
  EXPECT_EQ(file.modes, std::vector<host::FileDialogMode>{host::FileDialogMode::Save});
  EXPECT_EQ(file.labels, std::vector<std::string>{"Save"});
  const std::string text = fileText();
  EXPECT_NE(text.find("SETOUTPUT Bitmap \"Bitmap printer\""), std::string::npos) << text;
  EXPECT_NE(text.find("SETOUTPUT4 Bitmap \"Bitmap printer\" 42"), std::string::npos) << text;
  EXPECT_EQ(raster->settingsMade - raster->settingsFreed, 1) << "what was read for the file went back";
  EXPECT_EQ(raster->optionsMade, raster->optionsFreed);
}

// Writing a file chooses nothing for the program: when the requester is
// then cancelled, its printer keys are as they were.
TEST_F(SettingsFileTest, SavingAFileLeavesTheRunningSettingsAsTheyWere) {
  setKey({"SETOUTPUT4", "Bitmap", "Bitmap printer", "5"});
  script.steps = {[](WindowHandle *requester, WindowHandle *options) {
    TV_SetReqObjAttr(options, 20, CTRLATTR_String, "42", TAG_END);
    pushButton(requester, 9);  // "Save..."
    pushButton(requester, 3);  // "Cancel"
  }};
  EXPECT_EQ(TVD_PrintSetupRequester(display, TAG_END), 0);
  EXPECT_NE(fileText().find("SETOUTPUT4 Bitmap \"Bitmap printer\" 42"), std::string::npos) << fileText();
  EXPECT_EQ(TV_FindAppArg(app, "SETOUTPUT"), 0);
  EXPECT_STREQ(TV_GetAppArgData(app, "SETOUTPUT4", 3), "5");
}

// Loaded, the file's printer is selected with its settings in the options,
// and the drivers' numbered keys the file lacks are gone.
TEST_F(SettingsFileTest, LoadingShowsTheFilesPrinterAndDropsTheKeysItLacks) {
  writeFile({{"SETOUTPUT", "PostScript", "PostScript printer", ""},
             {"SETOUTPUT4", "PostScript", "PostScript printer", "7"},
             {"SETOUTPUT7", "x"}});
  setKey({"SETOUTPUT3", "kept"});
  setKey({"SETOUTPUT7", "y"});
  std::string shown;
  // The modal loop takes only what was queued before it ran: both pushes
  // go first, and the loaded options are looked at when they are made.
  script.steps = {[](WindowHandle *requester, WindowHandle *) {
                    pushButton(requester, 8);  // "Load..."
                    pushButton(requester, 2);  // "Use"
                  },
                  [&shown](WindowHandle *, WindowHandle *options) {
                    shown = reinterpret_cast<const char *>(TV_GetReqObjAttr(options, 20, CTRLATTR_String));
                  }};
  EXPECT_EQ(TVD_PrintSetupRequester(display, TAG_END), 1);
  EXPECT_EQ(file.modes, std::vector<host::FileDialogMode>{host::FileDialogMode::Open});
  EXPECT_EQ(file.labels, std::vector<std::string>{"Load"});
  EXPECT_EQ(shown, "7") << "the options show the file's settings";
  EXPECT_STREQ(display->printsetup.drivername, "PostScript");
  EXPECT_STREQ(display->printsetup.destination, "PostScript printer");
  EXPECT_EQ(valueOf(display->printsetup.settings), 7);
  EXPECT_EQ(TV_FindAppArg(app, "SETOUTPUT3"), 0) << "a numbered key the file lacks is removed";
  EXPECT_STREQ(TV_GetAppArgData(app, "SETOUTPUT7", 1), "y") << "one it holds stays as the program had it";
  EXPECT_EQ(postscript->optionsMade, postscript->optionsFreed);
  EXPECT_EQ(raster->optionsMade, raster->optionsFreed);
}

// Cancelled file dialogs and files that are no settings files change
// nothing.
TEST_F(SettingsFileTest, NothingChangesWithoutASettingsFile) {
  setKey({"SETOUTPUT3", "kept"});
  for (const std::string &content : {std::string(), std::string("not a settings file\n")}) {
    if (content.empty()) {
      file.path.clear();
    } else {
      file.path = std::string(std::getenv("HOME")) + "/other.prefs";
      std::ofstream(file.path) << content;
    }
    script.next = 0;
    script.steps = {[](WindowHandle *requester, WindowHandle *) {
      pushButton(requester, 8);
      pushButton(requester, 3);
    }};
    EXPECT_EQ(TVD_PrintSetupRequester(display, TAG_END), 0);
    EXPECT_STREQ(TV_GetAppArgData(app, "SETOUTPUT3", 1), "kept") << content;
    EXPECT_STREQ(display->printsetup.drivername, "Bitmap") << content;
    EXPECT_EQ(raster->optionsMade, raster->optionsFreed) << content;
  }
  EXPECT_EQ(file.modes.size(), 2u);
}

// The desktop's dialogs answered in the user's place: the page setup edits
// the page format and prints through the PostScript driver; the print
// dialog's choices come back in the print record.
TEST_F(PrintRequesterTest, AcceptedDialogsAnswerWhatWasChosen) {
  struct Asked {
    int pageSetups = 0, prints = 0;
    TVD_PrintSettings offered{};
  } asked;
  TVD_TestSetPrintDialogAnswer(
      [](TVD_PageFormat *format, TVD_PrintSettings *settings, void *data) -> int32_t {
        auto &asked = *static_cast<Asked *>(data);
        if (!settings) {
          ++asked.pageSetups;
          format->orientation = TVD_LANDSCAPE;
          return 1;
        }
        ++asked.prints;
        asked.offered = *settings;
        settings->copies = 2;
        settings->firstpage = 3;
        settings->lastpage = 7;
        return 1;
      },
      &asked);
  TVD_PrintSetup *setup = TVD_LoadPrintSetup(display, nullptr, 0);
  ASSERT_NE(setup, nullptr);
  EXPECT_EQ(TVD_PrintSetupRequester(display, PRTTAG_PrintSetup, setup, TAG_END), 1);
  EXPECT_EQ(asked.pageSetups, 1);
  ASSERT_NE(setup->pageformat, nullptr);
  EXPECT_EQ(setup->pageformat->orientation, TVD_LANDSCAPE);
  EXPECT_STREQ(display->printsetup.drivername, "PostScript");
  TVD_Print *print = TVD_PrintRequester(display, PRTTAG_PrintSetup, setup, PRTTAG_JobName, "Report", PRTTAG_FirstPage,
                                        2, PRTTAG_LastPage, 9, TAG_END);
  TVD_TestSetPrintDialogAnswer(nullptr, nullptr);
  ASSERT_NE(print, nullptr);
  EXPECT_STREQ(asked.offered.jobname, "Report");
  EXPECT_EQ(asked.offered.firstpage, 2);
  EXPECT_EQ(asked.offered.lastpage, 9);
  EXPECT_EQ(print->pageformat, setup->pageformat) << "the print setup's page format is used";
  EXPECT_EQ(TVD_GetPrintAttrTag(print, PRINTATTR_Copies), 2u);
  EXPECT_EQ(TVD_GetPrintAttrTag(print, PRINTATTR_FirstPage), 3u);
  EXPECT_EQ(TVD_GetPrintAttrTag(print, PRINTATTR_LastPage), 7u);
  TVD_FreePrint(print);
  TVD_FreePrintSetup(setup);
}

bool GtkLoaded() { return dlopen("libgtk-3.so.0", RTLD_NOW | RTLD_NOLOAD) != nullptr; }

// Without a display, and with no test answering, the desktop's dialogs
// cannot be shown: they answer as if cancelled and nothing changes. Nor do
// they bring GTK in, which only a display does.
TEST_F(PrintRequesterTest, DialogsAnswerAsCancelled) {
  const bool gtkBefore = GtkLoaded();
  TVD_PrintSetup *setup = TVD_LoadPrintSetup(display, nullptr, 0);
  ASSERT_NE(setup, nullptr);
  EXPECT_EQ(TVD_PrintSetupRequester(display, PRTTAG_PrintSetup, setup, TAG_END), 0);
  EXPECT_STREQ(display->printsetup.drivername, "Bitmap");
  EXPECT_EQ(TVD_PrintRequester(display, PRTTAG_PrintSetup, setup, PRTTAG_LastPage, 7, TAG_END), nullptr);
  TVD_FreePrintSetup(setup);
  if (!gtkBefore) {
    EXPECT_FALSE(GtkLoaded()) << "the dialogs loaded GTK without a display";
  }
}

// The dialogs' GTK is a module of their own: linking the library does not
// load GTK (checked in a process started afresh).
TEST(PrintDialogModule, TheLibraryLoadsNoGtkOfItsOwn) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(GtkLoaded() ? 1 : 0), ::testing::ExitedWithCode(0), "");
}

}  // namespace
