// A job of the driver through the display library's spool file to a CUPS
// queue of the test's own (a private cupsd, as root only): the queue's
// backend keeps what it received.
#include "../../../libs/disp/tests/cups_fixture.h"
#include "ps_fixture.h"

namespace ps = talvenor::ps;

namespace {

constexpr const char *kPrinter =
    "*PPD-Adobe: \"4.3\"\n*LanguageLevel: \"2\"\n*NickName: \"Test printer\"\n"
    "*OpenUI *PageRegion: PickOne\n*OrderDependency: 10 AnySetup *PageRegion\n"
    "*PageRegion Letter/US Letter: \"<< /PageSize [612 792] /ImagingBBox null >> setpagedevice\"\n"
    "*CloseUI: *PageRegion\n";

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

  std::unique_ptr<PrivateCups> cups;
  TVD_Display *display = nullptr;
};

TEST_F(CupsPrintTest, TheQueueReceivesAJobWithThePrintersPageCode) {
  cups = std::make_unique<PrivateCups>(root);
  if (!cups->running()) GTEST_SKIP() << cups->why;
  if (!haveGhostscript()) GTEST_SKIP() << "Ghostscript (Debian's ghostscript) is not installed";
  const char *debug[] = {"DEBUG", "NOSYSTEMFONTPATHS"};
  TV_SetAppArgCV(app, 2, debug);
  display = TVD_DisplayInitA(app, nullptr);
  ASSERT_NE(display, nullptr);
  ASSERT_EQ(initprintsetup(display), 1);
  writeFile(root / "printer.ppd", kPrinter);
  Options options = letter();
  options.ppd = ps::PPDParse(app, (root / "printer.ppd").c_str());
  ASSERT_NE(options.ppd, nullptr);
  ps::PSPPData held = record(options);
  display->printsetup.drivertype = TVD_DRIVER_POSTSCRIPT;
  TV_strncpy(display->printsetup.drivername, "PostScript", TVD_PRINTERNAME_SIZE - 1);
  TV_strncpy(display->printsetup.destination, "tvtest", TVD_PRINTERNAME_SIZE - 1);
  display->printsetup.settings = &held;
  TVD_Output *o = TVD_OpenOutput(display, TVD_OUTPUT_PRINTER, TAG_END);
  ASSERT_NE(o, nullptr);
  const std::vector<uint8_t> title = counted("Queue test");
  for (int16_t gathering : {1, 0}) {
    TVD_SetOutputAttr(o, OUTATTR_Disabled, gathering, TAG_END);
    ASSERT_EQ(TVD_BeginDocumentOutput(o, BRKTAG_Title, title.data(), TAG_END), 1);
    ASSERT_EQ(TVD_BeginTileOutput(o, BRKTAG_Gathering, gathering, BRKTAG_Right, options.width, BRKTAG_Bottom,
                                  options.height, BRKTAG_ScaleX, 1000, BRKTAG_ScaleY, 1000, TAG_END),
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
  ps::PPDFree(options.ppd);
  const auto job = cups->job(1);
  ASSERT_TRUE(job) << "no job reached the backend; see " << cups->log();
  EXPECT_EQ(job->data.rfind("%!PS-Adobe-3.0\r\n", 0), 0u);
  EXPECT_NE(job->data.find("%%BeginFeature: *PageRegion Letter\r\n"
                           "<< /PageSize [612 792] /ImagingBBox null >> setpagedevice\r\n"),
            std::string::npos);
  writeFile(root / "job.ps", job->data);
  std::string output;
  EXPECT_EQ(run("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=nullpage '" + (root / "job.ps").string() + "'", &output), 0);
  EXPECT_EQ(output, "");
}

}  // namespace
