// A job of the driver through the display library's spool file to a CUPS
// queue of the test's own (a private cupsd, as root only): the queue's
// backend keeps what it received.
#include <cups/ppd.h>

#include "../../../libs/disp/tests/cups_fixture.h"
#include "ps_fixture.h"

namespace ps = talvenor::ps;

namespace {

constexpr const char *kPrinter =
    "*PPD-Adobe: \"4.3\"\n*LanguageLevel: \"2\"\n*NickName: \"Test printer\"\n"
    "*OpenUI *PageRegion: PickOne\n*OrderDependency: 10 AnySetup *PageRegion\n"
    "*PageRegion Letter/US Letter: \"<< /PageSize [612 792] /ImagingBBox null >> setpagedevice\"\n"
    "*CloseUI: *PageRegion\n";

// A Debian PPD of a PostScript printer, as openprinting-ppds unpacks it.
constexpr const char *kUnpacker = "/usr/lib/cups/driver/openprinting-ppds";
constexpr const char *kBrother = "openprinting-ppds:0/ppd/openprinting/Brother/BR2600CN_GPL.ppd";

class CupsPrintTest : public DriverTest {
 protected:
  void TearDown() override {
    if (display) {
      display->printsetup.settings = nullptr;
      TVD_DisplayExit(display);
    }
    cups.reset();
    DriverTest::TearDown();
  }

  // One document of one empty page through the driver plug-in to `queue`,
  // with the option record `settings`.
  void printPage(const char *queue, void *settings, COORD width, COORD height) {
    const char *debug[] = {"DEBUG", "NOSYSTEMFONTPATHS"};
    TV_SetAppArgCV(app, 2, debug);
    display = TVD_DisplayInitA(app, nullptr);
    ASSERT_NE(display, nullptr);
    ASSERT_EQ(initprintsetup(display), 1);
    display->printsetup.drivertype = TVD_DRIVER_POSTSCRIPT;
    TV_strncpy(display->printsetup.drivername, "PostScript", TVD_PRINTERNAME_SIZE - 1);
    TV_strncpy(display->printsetup.destination, queue, TVD_PRINTERNAME_SIZE - 1);
    display->printsetup.settings = settings;
    TVD_Output *o = TVD_OpenOutput(display, TVD_OUTPUT_PRINTER, TAG_END);
    ASSERT_NE(o, nullptr);
    const std::vector<uint8_t> title = counted("Queue test");
    for (int16_t gathering : {1, 0}) {
      TVD_SetOutputAttr(o, OUTATTR_Disabled, gathering, TAG_END);
      ASSERT_EQ(TVD_BeginDocumentOutput(o, BRKTAG_Title, title.data(), TAG_END), 1);
      ASSERT_EQ(TVD_BeginTileOutput(o, BRKTAG_Gathering, gathering, BRKTAG_Right, width, BRKTAG_Bottom, height,
                                    BRKTAG_ScaleX, 1000, BRKTAG_ScaleY, 1000, TAG_END),
                1);
      ASSERT_EQ(TVD_BeginStripOutput(o), 1);
      ASSERT_EQ(TVD_BeginPageOutput(o, TAG_END), 1);
      ASSERT_EQ(TVD_EndPageOutput(o), 1);
      int16_t more = 1;
      ASSERT_EQ(TVD_EndStripOutput(o, &more), 1);
      ASSERT_EQ(TVD_EndTileOutput(o), 1);
      ASSERT_EQ(TVD_EndDocumentOutput(o), 1);
    }
    TVD_CloseOutput(o);
  }

  // Whether Ghostscript runs the job without a word.
  void expectRuns(const std::string &data) {
    writeFile(root / "job.ps", data);
    std::string output;
    EXPECT_EQ(run("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=nullpage '" + (root / "job.ps").string() + "'", &output),
              0);
    EXPECT_EQ(output, "");
  }

  std::unique_ptr<PrivateCups> cups;
  TVD_Display *display = nullptr;
};

TEST_F(CupsPrintTest, TheQueueReceivesAJobWithThePrintersPageCode) {
  cups = std::make_unique<PrivateCups>(root);
  if (!cups->running()) GTEST_SKIP() << cups->why;
  if (!haveGhostscript()) GTEST_SKIP() << "Ghostscript (Debian's ghostscript) is not installed";
  writeFile(root / "printer.ppd", kPrinter);
  Options options = letter();
  options.ppd = ps::PPDParse(app, (root / "printer.ppd").c_str());
  ASSERT_NE(options.ppd, nullptr);
  ps::PSPPData held = record(options);
  printPage("tvtest", &held, options.width, options.height);
  ps::PPDFree(options.ppd);
  const auto job = cups->job(1);
  ASSERT_TRUE(job) << "no job reached the backend; see " << cups->log();
  EXPECT_EQ(job->data.rfind("%!PS-Adobe-3.0\r\n", 0), 0u);
  EXPECT_NE(job->data.find("%%BeginFeature: *PageRegion Letter\r\n"
                           "<< /PageSize [612 792] /ImagingBBox null >> setpagedevice\r\n"),
            std::string::npos);
  expectRuns(job->data);
}

// A queue with a PPD of its own: CUPS hands the PPD out, the driver makes
// its option record from it, and the job CUPS filters for the queue holds
// the PPD's page code.
TEST_F(CupsPrintTest, AQueuesOwnPPDGivesTheJobItsPageRegionCode) {
  if (!fs::exists(kUnpacker)) GTEST_SKIP() << "no printer descriptions (Debian's openprinting-ppds)";
  if (!fs::exists("/usr/lib/cups/filter/pstops"))
    GTEST_SKIP() << "no pstops to filter a PostScript queue's jobs (Debian's cups-core-drivers)";
  if (!haveGhostscript()) GTEST_SKIP() << "Ghostscript (Debian's ghostscript) is not installed";
  std::string brother;
  ASSERT_EQ(run(std::string(kUnpacker) + " cat " + kBrother, &brother), 0);
  writeFile(root / "brother.ppd", brother);
  cups = std::make_unique<PrivateCups>(root, root / "brother.ppd");
  if (!cups->running()) GTEST_SKIP() << cups->why;
    // The PPD file of a queue, as print dialogs fetch it: CUPS keeps this
    // call for that though it marks it old.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  const char *fetched = cupsGetPPD("tvppd");
#pragma GCC diagnostic pop
  ASSERT_NE(fetched, nullptr) << cupsLastErrorString();
  const std::string ppdfile = fetched;
  const TagItem make[] = {{MODTAG_Instance, word(&instance)},
                          {DRVTAG_Action, TVD_SHOWGUI_NEW},
                          {DRVTAG_PrinterFile, word(ppdfile.c_str())},
                          {TAG_END, 0}};
  auto *settings = reinterpret_cast<ps::PSPPData *>(ps::showgui(app, make));
  unlink(ppdfile.c_str());
  ASSERT_NE(settings, nullptr);
  ASSERT_NE(settings->ppd, nullptr);
  EXPECT_STREQ(settings->printername, "Brother HL-2600CN BR-Script3");
  // The paper the options panel offers from the PPD's PageRegion entry.
  ps::psCopyField(settings->paper, sizeof settings->paper, "Letter");
  settings->width = ps::kLetterWidth;
  settings->height = ps::kLetterHeight;
  printPage("tvppd", settings, settings->width, settings->height);
  const TagItem release[] = {{MODTAG_Instance, word(&instance)},
                             {DRVTAG_Action, TVD_SHOWGUI_FREE},
                             {DRVTAG_Settings, word(settings)},
                             {TAG_END, 0}};
  EXPECT_EQ(ps::showgui(app, release), 1u);
  const auto job = cups->job(1);
  ASSERT_TRUE(job) << "no job reached the backend; see " << cups->log();
  EXPECT_NE(job->data.find("%%BeginFeature: *PageRegion Letter\r\n"
                           "<< /PageSize [612 792] /ImagingBBox null >> setpagedevice\r\n"),
            std::string::npos)
      << job->data.substr(0, 4000);
  expectRuns(job->data);
}

}  // namespace
