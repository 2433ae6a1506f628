// Printing: the printer choices of the display context with and without a
// CUPS server, the settings that keep the choice, the spool file of a
// PostScript job and its submission, page formats, print records and the
// output defaults.
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "cups_fixture.h"
#include "output_fixture.h"

namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kBothDrivers = {"testps.prt", "testraster.prt"};

std::vector<std::string> choiceNames(TVD_Display *display) {
  std::vector<std::string> names;
  for (void *node = TV_FirstNode(display->printsetup.printers); node; node = TV_NextNode(node))
    names.emplace_back(reinterpret_cast<const char *>(TV_GetNodeAttr(node, NODEATTR_Name)));
  return names;
}

TVD_PrinterEntry *choiceNamed(TVD_Display *display, const char *name) {
  return static_cast<TVD_PrinterEntry *>(TV_FindNodeName(display->printsetup.printers, name, SORT_CASE, nullptr));
}

struct Alert {
  int32_t type;
  std::string message;
};

int32_t recordAlert(int32_t type, const char *message, const char *, void *data) {
  static_cast<std::vector<Alert> *>(data)->push_back({type, message ? message : ""});
  return 1;
}

// A display context on the two test drivers, started when the test says,
// optionally on a CUPS server of its own; alerts are answered and kept.
class PrintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resources_ = std::make_unique<PrivateResources>(kBothDrivers);
    ASSERT_TRUE(resources_->made());
    app = createTestApp();
    ASSERT_NE(app, nullptr);
    TV_TestSetAlertAnswer(recordAlert, &alerts);
  }
  void TearDown() override {
    TVD_DisplayExit(display);
    freeapprecord(app);
    TV_TestSetAlertAnswer(nullptr, nullptr);
    cups_.reset();
    resources_.reset();
  }

  // Skips the test without a server.
  void startCups() {
    if (!tryCups()) GTEST_SKIP() << cups_->why;
  }
  // For a test that also runs without one.
  bool tryCups() {
    cups_ = std::make_unique<PrivateCups>(resources_->root());
    return cups_->running();
  }
  // The display with its printer choices listed, as the first print
  // setup or printer output lists them.
  void startDisplay() {
    startDisplayUnlisted();
    if (HasFatalFailure()) return;
    ASSERT_EQ(initprintsetup(display), 1);
  }
  void startDisplayUnlisted() {
    display = TVD_DisplayInitA(app, nullptr);
    ASSERT_NE(display, nullptr);
    postscript = driverNamed(display, "PostScript");
    raster = driverNamed(display, "Bitmap");
    ASSERT_NE(postscript, nullptr);
    ASSERT_NE(raster, nullptr);
  }
  // The process's own, shared by the tests: each leaves no spool names.
  fs::path temporaryFolder() {
    char *path = createspecialpath(app, FOLDER_TEMPORARY);
    fs::path out = path ? path : "";
    TV_FreePath(path);
    return out;
  }
  void clearSpoolNames() {
    for (int n = 0; n <= 100; ++n) fs::remove(temporaryFolder() / ("tvps" + std::to_string(n)));
  }

  apphandle app = nullptr;
  TVD_Display *display = nullptr;
  TestPrinter *postscript = nullptr, *raster = nullptr;
  std::vector<Alert> alerts;
  std::unique_ptr<PrivateCups> cups_;

 private:
  std::unique_ptr<PrivateResources> resources_;
};

// ---------------------------------------------------------------- choices

// Without CUPS queues the drivers' own choices stand, the raster one first
// and chosen, with the settings its driver made for it.
TEST_F(PrintTest, WithoutQueuesTheRasterDriverIsTheDefault) {
  startDisplay();
  EXPECT_EQ(choiceNames(display), (std::vector<std::string>{"Bitmap printer", "PostScript printer"}));
  EXPECT_EQ(display->printsetup.drivertype, TVD_DRIVER_RASTER);
  EXPECT_STREQ(display->printsetup.drivername, "Bitmap");
  EXPECT_STREQ(display->printsetup.destination, "Bitmap printer");
  ASSERT_NE(display->printsetup.settings, nullptr);
  EXPECT_EQ(display->printsetup.settings, choiceNamed(display, "Bitmap printer")->settings);
  EXPECT_EQ(raster->settingsMade, 1);
  TVD_DisplayExit(display);
  display = nullptr;
}

// Listing the choices loads CUPS, which a start that prints nothing does
// without: the display starts unlisted, and the first printer output lists
// them, restoring the saved choice as it is then; listing again changes
// nothing.
TEST_F(PrintTest, TheChoicesAreListedAtTheFirstPrinterOutput) {
  startDisplayUnlisted();
  EXPECT_EQ(display->printsetup.printers, nullptr);
  EXPECT_EQ(display->printsetup.drivertype, TVD_DRIVER_NONE);
  EXPECT_EQ(raster->settingsMade + postscript->settingsMade, 0);
  const char *choice[] = {"SETOUTPUT", "PostScript", "PostScript printer", ""};
  TV_SetAppArgCV(app, 4, choice);
  EXPECT_EQ(TVD_LoadPrintSettings(display), 1);
  EXPECT_EQ(display->printsetup.printers, nullptr) << "nothing listed, nothing restored";
  EXPECT_EQ(TVD_SavePrintSettings(display), 1);
  EXPECT_EQ(postscript->settingsSaved, 0);

  TVD_CloseOutput(TVD_OpenOutput(display, TVD_OUTPUT_PRINTER, TAG_END));
  EXPECT_EQ(choiceNames(display), (std::vector<std::string>{"Bitmap printer", "PostScript printer"}));
  EXPECT_EQ(display->printsetup.drivertype, TVD_DRIVER_POSTSCRIPT) << "the saved choice, restored";
  EXPECT_STREQ(display->printsetup.destination, "PostScript printer");
  const int32_t made = raster->settingsMade + postscript->settingsMade;
  EXPECT_GE(made, 1);
  void *const list = display->printsetup.printers;
  EXPECT_EQ(initprintsetup(display), 1);
  EXPECT_EQ(display->printsetup.printers, list) << "listed once";
  EXPECT_EQ(raster->settingsMade + postscript->settingsMade, made);
}

// A printer written into the display's record before the list is read
// stands when the list is read.
TEST_F(PrintTest, AChoiceWrittenBeforeTheListingStands) {
  startDisplayUnlisted();
  display->printsetup.drivertype = TVD_DRIVER_POSTSCRIPT;
  TV_strcpy(display->printsetup.drivername, "PostScript");
  TV_strcpy(display->printsetup.destination, "PostScript printer");
  TVD_CloseOutput(TVD_OpenOutput(display, TVD_OUTPUT_PRINTER, TAG_END));
  EXPECT_EQ(choiceNames(display).size(), 2u) << "listed";
  EXPECT_EQ(display->printsetup.drivertype, TVD_DRIVER_POSTSCRIPT);
  EXPECT_STREQ(display->printsetup.drivername, "PostScript");
  EXPECT_STREQ(display->printsetup.destination, "PostScript printer");
}

// A saved choice whose driver gives no settings is not taken.
TEST_F(PrintTest, SavedChoiceWithoutSettingsIsNotTaken) {
  startDisplay();
  raster->refuseSettings = 1;
  postscript->refuseSettings = 1;
  const char *words[] = {"SETOUTPUT", "PostScript", "PostScript printer", ""};
  TV_SetAppArgCV(app, 4, words);
  EXPECT_EQ(TVD_LoadPrintSettings(display), 1);
  EXPECT_EQ(display->printsetup.drivertype, TVD_DRIVER_RASTER);  // nothing restored
}

TEST_F(PrintTest, SavedChoiceIsRestoredWithTheDriversOwnSettings) {
  const char *choice[] = {"SETOUTPUT", "postscript", "PostScript printer", ""};
  TV_SetAppArgCV(app, 4, choice);
  const char *own[] = {TESTPRINTER_SETTINGKEY, "PostScript", "PostScript printer", "42"};
  TV_SetAppArgCV(app, 4, own);
  startDisplay();
  EXPECT_EQ(display->printsetup.drivertype, TVD_DRIVER_POSTSCRIPT);
  EXPECT_STREQ(display->printsetup.drivername, "PostScript");
  ASSERT_NE(display->printsetup.settings, nullptr);
  EXPECT_EQ(static_cast<TestPrinterSettings *>(display->printsetup.settings)->value, 42);
  EXPECT_EQ(raster->settingsMade, 0);

  // Stored again: the choice's three words and the driver's own key.
  static_cast<TestPrinterSettings *>(display->printsetup.settings)->value = 7;
  TV_DeleteAppArg(app, "SETOUTPUT");
  EXPECT_EQ(TVD_SavePrintSettings(display), 1);
  int32_t count = 0;
  char **words = nullptr;
  ASSERT_EQ(TV_GetAppArgCV(app, "SETOUTPUT", &count, &words), 1);
  ASSERT_EQ(count, 4);
  EXPECT_STREQ(words[1], "PostScript");
  EXPECT_STREQ(words[2], "PostScript printer");
  EXPECT_STREQ(words[3], "");
  ASSERT_EQ(TV_GetAppArgCV(app, TESTPRINTER_SETTINGKEY, &count, &words), 1);
  EXPECT_STREQ(words[3], "7");
  EXPECT_EQ(postscript->settingsSaved, 1);

  TVD_DisplayExit(display);
  display = nullptr;
}

// The drivers get back every settings record they made.
TEST_F(PrintTest, CleanUpHandsEverySettingsRecordBack) {
  startDisplay();
  const char *choice[] = {"SETOUTPUT", "PostScript", "PostScript printer", ""};
  TV_SetAppArgCV(app, 4, choice);
  EXPECT_EQ(TVD_LoadPrintSettings(display), 1);  // the raster choice keeps its record
  EXPECT_EQ(display->printsetup.drivertype, TVD_DRIVER_POSTSCRIPT);
  EXPECT_NE(choiceNamed(display, "Bitmap printer")->settings, nullptr);
  cleanupprintsetup(display);
  EXPECT_EQ(raster->settingsFreed, raster->settingsMade);
  EXPECT_EQ(postscript->settingsFreed, postscript->settingsMade);
  EXPECT_EQ(display->printsetup.settings, nullptr);
  initprintsetup(display);  // for the exit
}

TEST_F(PrintTest, QueuesOfTheServerAreListedAndItsDefaultChosen) {
  startCups();
  startDisplay();
  EXPECT_EQ(choiceNames(display),
            (std::vector<std::string>{"Bitmap printer", "PostScript printer", "tvreject", "tvtest"}));
  EXPECT_EQ(display->printsetup.drivertype, TVD_DRIVER_POSTSCRIPT);
  EXPECT_STREQ(display->printsetup.drivername, "PostScript");
  EXPECT_STREQ(display->printsetup.destination, "tvtest");
  EXPECT_EQ(choiceNamed(display, "tvtest")->hasdescription, 0);
}

// A saved queue that is gone leaves the default in place.
TEST_F(PrintTest, SavedQueueThatVanishedKeepsTheDefault) {
  startCups();
  const char *choice[] = {"SETOUTPUT", "PostScript", "gone", ""};
  TV_SetAppArgCV(app, 4, choice);
  startDisplay();
  EXPECT_STREQ(display->printsetup.destination, "tvtest");
}

// ----------------------------------------------------------- print jobs

class PrintJobTest : public PrintTest {
 protected:
  // A PostScript job on the chosen queue: its title, copies and bytes, the
  // driver's part written into the spool file by the test.
  void printJob(const char *bytes, uint16_t copies) {
    TVD_Output *o = TVD_OpenOutput(display, TVD_OUTPUT_PRINTER, OUTATTR_Copies, copies, TAG_END);
    ASSERT_NE(o, nullptr);
    spool = o->spoolpath;
    struct stat status {};
    ASSERT_EQ(lstat(spool.c_str(), &status), 0);
    spoolMode = status.st_mode & 0777;
    const std::vector<uint8_t> title = countedText(app, "Annual report");
    EXPECT_EQ(TVD_BeginDocumentOutput(o, BRKTAG_Title, title.data(), TAG_END), 1);
    ASSERT_EQ(TV_WriteFile(o->file, bytes, static_cast<uint32_t>(std::strlen(bytes))), 1);
    EXPECT_EQ(TVD_EndDocumentOutput(o), 1);
    TVD_CloseOutput(o);
  }
  std::string spool;
  unsigned spoolMode = 0;
};

// The spool file is the first free name, made for its owner alone; CUPS
// gets its bytes with the job's title and copies, and the file goes.
TEST_F(PrintJobTest, PostScriptJobGoesToTheQueue) {
  startCups();
  startDisplay();
  clearSpoolNames();
  const fs::path planted = temporaryFolder() / "tvps0";
  std::ofstream(planted) << "someone else's";
  printJob("%!PS\n(hello) show\n", 2);
  EXPECT_EQ(fs::path(spool).filename(), "tvps1");
  EXPECT_EQ(spoolMode, 0600u);
  EXPECT_FALSE(fs::exists(spool));
  std::ifstream in(planted);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "someone else's");
  const auto job = cups_->job(1);
  ASSERT_TRUE(job) << "no job reached the backend; see " << cups_->log();
  EXPECT_EQ(job->title, "Annual report");
  EXPECT_EQ(job->copies, "2");
  EXPECT_EQ(job->data, "%!PS\n(hello) show\n");
  EXPECT_TRUE(alerts.empty());
  clearSpoolNames();
}

// The PostScript driver's own choice names no queue: it prints on the
// default one.
TEST_F(PrintJobTest, DriversOwnChoicePrintsOnTheDefaultQueue) {
  startCups();
  const char *choice[] = {"SETOUTPUT", "PostScript", "PostScript printer", ""};
  TV_SetAppArgCV(app, 4, choice);
  startDisplay();
  ASSERT_STREQ(display->printsetup.destination, "PostScript printer");
  clearSpoolNames();
  printJob("%!PS\n", 1);
  const auto job = cups_->job(1);
  ASSERT_TRUE(job) << "no job reached the backend; see " << cups_->log();
  EXPECT_EQ(job->copies, "1");
  EXPECT_EQ(job->data, "%!PS\n");
  EXPECT_TRUE(alerts.empty());
}

TEST_F(PrintJobTest, RejectingQueueShowsCupsReason) {
  startCups();
  const char *choice[] = {"SETOUTPUT", "PostScript", "tvreject", ""};
  TV_SetAppArgCV(app, 4, choice);
  startDisplay();
  ASSERT_STREQ(display->printsetup.destination, "tvreject");
  printJob("%!PS\n", 1);
  EXPECT_FALSE(fs::exists(spool));
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].type, 3);
  EXPECT_NE(alerts[0].message.find("did not take the job"), std::string::npos);
}

// Without a server the job still ends: its spool file goes and the reason
// shows.
TEST_F(PrintJobTest, NoServerLosesTheSpoolFileAndSaysWhy) {
  startDisplay();
  display->printsetup.drivertype = TVD_DRIVER_POSTSCRIPT;
  TV_strncpy(display->printsetup.drivername, "PostScript", TVD_PRINTERNAME_SIZE - 1);
  TV_strncpy(display->printsetup.destination, "tvtest", TVD_PRINTERNAME_SIZE - 1);
  display->printsetup.settings = nullptr;
  printJob("%!PS\n", 1);
  EXPECT_FALSE(fs::exists(spool));
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].type, 3);
}

// The job's bytes wait in the spool file's handle until the job ends: a
// disk that refuses them then (here a size limit of one byte, as a full
// disk) keeps the cut job from the printer and says why, with a server or
// without one.
TEST_F(PrintJobTest, SpoolFileTheDiskRefusesIsNotPrinted) {
  const bool served = tryCups();
  startDisplay();
  display->printsetup.drivertype = TVD_DRIVER_POSTSCRIPT;
  TV_strncpy(display->printsetup.drivername, "PostScript", TVD_PRINTERNAME_SIZE - 1);
  TV_strncpy(display->printsetup.destination, "tvtest", TVD_PRINTERNAME_SIZE - 1);
  display->printsetup.settings = nullptr;
  clearSpoolNames();
  TVD_Output *o = TVD_OpenOutput(display, TVD_OUTPUT_PRINTER, TAG_END);
  ASSERT_NE(o, nullptr);
  spool = o->spoolpath;
  {
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit lowered = saved;
    lowered.rlim_cur = 1;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lowered), 0);
    void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
    EXPECT_EQ(TV_WriteFile(o->file, "%!PS\n(cut) show\n", 17), 1) << "the bytes wait in the handle";
    TVD_CloseOutput(o);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
  }
  EXPECT_FALSE(fs::exists(spool));
  if (served) {
    EXPECT_FALSE(cups_->job(1)) << "a cut job reached the backend";
  }
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].type, 3);
  EXPECT_NE(alerts[0].message.find("spool file could not be written"), std::string::npos) << alerts[0].message;
}

// With the names 0 to 99 taken one warning shows and 100 is used; a name
// planted as a link is never followed.
TEST_F(PrintJobTest, FullTemporaryFolderWarnsOnceAndGoesOn) {
  startDisplay();
  display->printsetup.drivertype = TVD_DRIVER_POSTSCRIPT;
  TV_strncpy(display->printsetup.drivername, "PostScript", TVD_PRINTERNAME_SIZE - 1);
  display->printsetup.settings = nullptr;
  clearSpoolNames();
  const fs::path folder = temporaryFolder();
  const fs::path target = folder / "target";
  std::ofstream(target) << "kept";
  fs::create_symlink(target, folder / "tvps0");
  for (int n = 1; n < 100; ++n) std::ofstream(folder / ("tvps" + std::to_string(n))) << n;
  TVD_Output *o = TVD_OpenOutput(display, TVD_OUTPUT_PRINTER, TAG_END);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(fs::path(o->spoolpath).filename(), "tvps100");
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].type, 2);
  alerts.clear();
  TVD_CloseOutput(o);  // no server: the job is refused
  std::ifstream in(target);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "kept");
  EXPECT_TRUE(fs::is_symlink(folder / "tvps0"));
  clearSpoolNames();
  fs::remove(target);
}

// ------------------------------------------------------------ page formats

TEST_F(PrintTest, PageFormatReadsBackEqual) {
  startDisplay();
  TVD_PrintSetup *setup = TVD_LoadPrintSetup(display, nullptr, 0);
  ASSERT_NE(setup, nullptr);
  ASSERT_NE(setup->pageformat, nullptr);
  EXPECT_EQ(setup->pageformat->width, 612);  // no server: US Letter
  EXPECT_EQ(setup->pageformat->height, 792);
  TVD_PageFormat &format = *setup->pageformat;
  TV_strncpy(format.paper, "iso_a4_210x297mm", TVD_PAPERNAME_SIZE - 1);
  format.width = 595.276;
  format.height = 841.89;
  format.orientation = TVD_LANDSCAPE;
  format.left = format.right = 18;
  format.top = 36.5;
  format.bottom = 0.25;
  uint32_t size = 0;
  void *data = TVD_SavePrintSetup(setup, &size);
  ASSERT_NE(data, nullptr);
  TVD_PrintSetup *back = TVD_LoadPrintSetup(display, data, size);
  ASSERT_NE(back, nullptr);
  ASSERT_NE(back->pageformat, nullptr);
  EXPECT_STREQ(back->pageformat->paper, format.paper);
  EXPECT_EQ(back->pageformat->width, format.width);
  EXPECT_EQ(back->pageformat->height, format.height);
  EXPECT_EQ(back->pageformat->orientation, TVD_LANDSCAPE);
  EXPECT_EQ(back->pageformat->top, 36.5);
  EXPECT_EQ(back->pageformat->bottom, 0.25);
  TV_MFree(data);
  TVD_FreePrintSetup(back);
  TVD_FreePrintSetup(setup);
  TVD_FreePrintSetup(nullptr);
}

TEST_F(PrintTest, PageFormatThatDoesNotReadLeavesTheDefault) {
  startDisplay();
  for (const char *text : {"", "TVPF1 size=1,2,3", "TVPF1 paper=x size=0,0 orientation=1 margins=0,0,0,0",
                           "TVPF1 paper=x size=100,100 orientation=3 margins=0,0,0,0", "XXXX"}) {
    TVD_PrintSetup *setup = TVD_LoadPrintSetup(display, text, static_cast<uint32_t>(std::strlen(text)));
    ASSERT_NE(setup, nullptr) << text;
    ASSERT_NE(setup->pageformat, nullptr) << text;
    EXPECT_EQ(setup->pageformat->width, 612) << text;
    EXPECT_EQ(setup->pageformat->orientation, TVD_PORTRAIT) << text;
    TVD_FreePrintSetup(setup);
  }
  uint32_t size = 5;
  TVD_PrintSetup empty{display, nullptr};
  EXPECT_EQ(TVD_SavePrintSetup(&empty, &size), nullptr);
  EXPECT_EQ(size, 0u);
}

// ------------------------------------------------------------ print records

TEST_F(PrintTest, PrintAttributesByWidth) {
  startDisplay();
  TVD_Print print{};
  print.display = display;
  print.settings.copies = 3;
  print.settings.collate = 1;
  print.settings.duplex = 2;
  struct Case {
    int32_t first, last, answerFirst, answerLast;
  };
  // From the first page on is every page; from a later one on keeps its
  // start and answers no last page.
  for (const Case &c :
       {Case{1, 0, 0, 0}, Case{3, 7, 3, 7}, Case{1, 1000001, 0, 0}, Case{2, 0, 2, 0}, Case{4, 1000001, 4, 0}}) {
    print.settings.firstpage = c.first;
    print.settings.lastpage = c.last;
    EXPECT_EQ(TVD_GetPrintAttrTag(&print, PRINTATTR_FirstPage), uintptr_t(c.answerFirst)) << c.first;
    int32_t first = -1, last = -1;
    uint16_t copies = 0, colour = 0, collate = 0, duplex = 0, unknown = 77;
    EXPECT_EQ(TVD_GetPrintAttr(&print, PRINTATTR_FirstPage, &first, PRINTATTR_LastPage, &last, PRINTATTR_Copies,
                               &copies, PRINTATTR_Color, &colour, PRINTATTR_Collate, &collate, PRINTATTR_Duplex,
                               &duplex, TAG_USER + 0x99, &unknown, PRINTATTR_Copies, nullptr, TAG_END),
              1);
    EXPECT_EQ(first, c.answerFirst);
    EXPECT_EQ(last, c.answerLast);
    EXPECT_EQ(copies, 3);
    EXPECT_EQ(colour, 1);
    EXPECT_EQ(collate, 1);
    EXPECT_EQ(duplex, 1);
    EXPECT_EQ(unknown, 77);
  }
  EXPECT_EQ(TVD_GetPrintAttrTag(nullptr, PRINTATTR_Color), 0u);
  TVD_FreePrint(nullptr);
}

// --------------------------------------------------------- output defaults

TEST_F(PrintTest, ScreenDefaultsAnswerOnlyTheProfile) {
  startDisplay();
  TVD_ColorProfile *profile = nullptr;
  uint16_t copies = 99;
  EXPECT_EQ(TVD_GetDefaultOutputAttr(display, DEFATTR_Kind, TVD_OUTPUT_SCREEN, DEFATTR_Profile, &profile,
                                     DEFATTR_Copies, &copies, TAG_END),
            1);
  ASSERT_NE(profile, nullptr);
  EXPECT_EQ(nameOf(profile), "*srgb");
  EXPECT_EQ(copies, 99);
  TVD_CloseColorProfile(profile);
}

TEST_F(PrintTest, LandscapeSetupTurnsThePage) {
  startDisplay();
  TVD_PrintSetup *setup = TVD_LoadPrintSetup(display, nullptr, 0);
  ASSERT_NE(setup, nullptr);
  setup->pageformat->orientation = TVD_LANDSCAPE;
  COORD width = 0, height = 0;
  uint16_t copies = 0, toFile = 9;
  char printer[TVD_PRINTERNAME_SIZE] = {};
  TVD_ScreenRequest screens[TVD_DEFAULTSCREENS] = {};
  EXPECT_EQ(TVD_GetDefaultOutputAttr(display, DEFATTR_PrintSetup, setup, DEFATTR_PageWidth, &width, DEFATTR_PageHeight,
                                     &height, DEFATTR_Copies, &copies, DEFATTR_ToFile, &toFile, DEFATTR_Printer,
                                     printer, DEFATTR_Screens, screens, TAG_END),
            1);
  EXPECT_EQ(width, 792 * 25400);
  EXPECT_EQ(height, 612 * 25400);
  EXPECT_EQ(copies, 1);
  EXPECT_EQ(toFile, 0);
  EXPECT_STREQ(printer, "Bitmap printer");
  EXPECT_EQ(screens[4].angle, 45000);
  EXPECT_EQ(screens[0].frequency, 6000);
  EXPECT_EQ(screens[1].angle, 75000);
  TVD_FreePrintSetup(setup);
}

// A chosen driver answers for its printer; without settings it cannot.
TEST_F(PrintTest, ChosenDriverAnswersTheDefaults) {
  startDisplay();
  OutputTest::answer(raster,
                     {{TAG_USER + 0x194, 100}, {TAG_USER + 0x195, 200}, {TAG_USER + 0x3C, 1}, {TAG_USER + 0x192, 4}});
  COORD width = 0, height = 0;
  uint16_t copies = 0;
  EXPECT_EQ(TVD_GetDefaultOutputAttr(display, DEFATTR_PageWidth, &width, DEFATTR_PageHeight, &height, DEFATTR_Copies,
                                     &copies, TAG_END),
            1);
  EXPECT_EQ(width, 200);
  EXPECT_EQ(height, 100);
  EXPECT_EQ(copies, 4);
  void *settings = display->printsetup.settings;
  display->printsetup.settings = nullptr;
  EXPECT_EQ(TVD_GetDefaultOutputAttr(display, DEFATTR_PageWidth, &width, TAG_END), 0);
  display->printsetup.settings = settings;
  raster->refuseQuery = 1;
  EXPECT_EQ(TVD_GetDefaultOutputAttr(display, DEFATTR_PageWidth, &width, TAG_END), 0);
  EXPECT_EQ(TVD_GetDefaultOutputAttrTag(display, DEFATTR_PageWidth), 0u);
}

}  // namespace
