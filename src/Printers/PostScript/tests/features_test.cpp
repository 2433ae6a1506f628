// The document setup of a printer job: the features of the PPD in their
// order, the custom paper size and the fallbacks of mirror and negative
// printing; Ghostscript runs the files.
#include "ps_fixture.h"

namespace ps = talvenor::ps;

namespace {

// A printer with an Imagesetter group; its Duplex entry has no order number.
constexpr const char *kImagesetter =
    "*PPD-Adobe: \"4.3\"\n*LanguageLevel: \"2\"\n"
    "*OpenUI *PageRegion: PickOne\n*OrderDependency: 10 AnySetup *PageRegion\n"
    "*PageRegion Letter/US Letter: \"<< /PageSize [612 792] >> setpagedevice\"\n*CloseUI: *PageRegion\n"
    "*OpenUI *Duplex: PickOne\n*Duplex None: \"(no duplex) pop\"\n*CloseUI: *Duplex\n"
    "*OpenGroup: Imagesetter/Imagesetter\n"
    "*OpenUI *MirrorPrint: Boolean\n*OrderDependency: 20 AnySetup *MirrorPrint\n"
    "*MirrorPrint True: \"(mirror on) pop\"\n*MirrorPrint False: \"(mirror off) pop\"\n*CloseUI: *MirrorPrint\n"
    "*OpenUI *NegativePrint: Boolean\n*OrderDependency: 30 AnySetup *NegativePrint\n"
    "*NegativePrint False: \"(negative off) pop\"\n*CloseUI: *NegativePrint\n"
    "*CloseGroup: Imagesetter\n";

// The Debian PPD with ManualFeed, InputSlot, Duplex and CustomPageSize, as
// openprinting-ppds unpacks it.
constexpr const char *kUnpacker = "/usr/lib/cups/driver/openprinting-ppds";
constexpr const char *kBrother = "openprinting-ppds:0/ppd/openprinting/Brother/BR2600CN_GPL.ppd";

// A test parses its PPD with ppd(), runs a job with setup() and then hands the job's text to
// ghostscriptRuns(). The last two meet in the field last, so setup() has to come first. The
// fixture does not free the description ppd() returns: the test does that with PPDFree, once the
// job is closed.
class FeaturesTest : public DriverTest {
 protected:
  // Unpacks the PPD once for the whole suite. Afterwards brother_ is null when the unpacker is not
  // installed, empty when it gave no usable PPD, and the PPD's text otherwise; the Debian test
  // skips on the first two.
  static void SetUpTestSuite() {
    if (!fs::exists(kUnpacker)) return;
    brother_ = new std::string;
    // The exit status alone is not enough: output without a *NickName: line is no PPD either, and
    // clearing it turns a failure further on into a skip.
    if (run(std::string(kUnpacker) + " cat " + kBrother, brother_) != 0 ||
        brother_->find("*NickName:") == std::string::npos)
      brother_->clear();
  }
  static void TearDownTestSuite() {
    delete brother_;
    // SetUpTestSuite leaves the pointer alone when it returns early, so without this a repeated
    // run of the suite could read the freed string.
    brother_ = nullptr;
  }

  ps::PPDDescription *ppd(const std::string &text) {
    const fs::path file = root / "printer.ppd";
    // Each call overwrites the same printer.ppd, so only the text of the latest call is on disk.
    writeFile(file, text);
    return ps::PPDParse(app, file.c_str());
  }

  // The document setup of a job of one tile, between its brackets.
  std::vector<std::string> setup(const Options &options, uint16_t mirror = 0, uint16_t negative = 0) {
    Job *j = open(&options);
    EXPECT_NE(j, nullptr);
    // ASSERT_NE cannot be used in a function that returns a value, so the failure is recorded
    // above and an empty list goes back to the caller.
    if (!j) return {};
    EXPECT_EQ(call(ps::PS_BeginDocument, j), 1u);
    // Mirror and negative come with the tile and not with the document, so the setup that depends
    // on them can only be completed once the first tile begins.
    EXPECT_EQ(call(ps::PS_BeginTile, j, {{DRVTAG_Mirror, mirror}, {DRVTAG_Negative, negative}}), 1u);
    EXPECT_EQ(call(ps::PS_EndTile, j), 1u);
    EXPECT_EQ(call(ps::PS_EndDocument, j), 1u);
    // The whole job is kept, not just its setup, because Ghostscript needs a complete file to run.
    last = close(j);
    const std::vector<std::string> lines = crlfLines(last);
    const int begin = indexOf(lines, "%%BeginDocumentSetup"), end = indexOf(lines, "%%EndDocumentSetup");
    // Also covers a missing end mark, since indexOf answers a negative number for a line it does
    // not find.
    if (begin < 0 || end < begin) return {};
    return std::vector<std::string>(lines.begin() + begin + 1, lines.begin() + end);
  }

  // The features' names in the order written.
  static std::vector<std::string> features(const std::vector<std::string> &lines) {
    std::vector<std::string> out;
    // The prefix is 17 characters long with its asterisk, so "%%BeginFeature: *Duplex None" yields
    // "Duplex None".
    for (const std::string &line : lines)
      if (line.rfind("%%BeginFeature: *", 0) == 0) out.push_back(line.substr(17));
    return out;
  }

  bool ghostscriptRuns() {
    const fs::path file = root / "setup.ps";
    writeFile(file, last);
    std::string output;
    // The nullpage device draws nothing, so this only shows whether the PostScript runs. Text on
    // the output counts as a failure by itself, even with a zero exit status.
    const int status = run("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=nullpage '" + file.string() + "'", &output);
    EXPECT_EQ(output, "");
    return status == 0;
  }

  static std::string *brother_;
  std::string last;
};

std::string *FeaturesTest::brother_ = nullptr;

TEST_F(FeaturesTest, TheDebianPrintersFeaturesComeInTheirOrder) {
  if (!brother_ || brother_->empty()) GTEST_SKIP() << "openprinting-ppds (Debian) is not installed";
  struct Case {
    const char *what, *slot, *paper;
    uint16_t mirror;
    std::vector<std::string> features;
  };
  // The slot ManualFeed is not an InputSlot choice: it brings ManualFeed True and no InputSlot
  // block, while a tray brings its InputSlot block and ManualFeed False. The paper Custom puts
  // CustomPageSize in the place of PageRegion.
  const std::vector<Case> cases = {
      {"manual feed", "ManualFeed", "Letter", 0, {"Duplex None", "ManualFeed True", "PageRegion Letter"}},
      {"another slot",
       "Tray2",
       "Letter",
       0,
       {"Duplex None", "InputSlot Tray2", "ManualFeed False", "PageRegion Letter"}},
      {"custom size", "Tray1", "Custom", 0, {"CustomPageSize", "Duplex None", "InputSlot Tray1", "ManualFeed False"}},
      {"mirror by the fallback, after every numbered block",
       "Tray1",
       "Letter",
       1,
       {"Duplex None", "InputSlot Tray1", "ManualFeed False", "PageRegion Letter", "MirrorPrint True"}},
  };
  for (const Case &c : cases) {
    Options options = letter();
    options.ppd = ppd(*brother_);
    ASSERT_NE(options.ppd, nullptr);
    std::strcpy(options.inputslot, c.slot);
    std::strcpy(options.paper, c.paper);
    std::strcpy(options.duplex, "None");
    const std::vector<std::string> lines = setup(options, c.mirror);
    std::vector<std::string> got = features(lines);
    // Blocks of one order number keep no fixed order among themselves.
    std::vector<std::string> expected = c.features;
    EXPECT_EQ(got.size(), expected.size()) << c.what;
    if (c.paper == std::string("Custom")) {
      const int custom = indexOf(lines, "%%BeginFeature: *CustomPageSize");
      ASSERT_GE(custom, 0);
      // The size still comes from letter(): 8.5 by 11 inches at 72 points an inch is 612 by 792.
      // The expected text holds a bare line feed because the lines are split at CR LF only, so the
      // PPD's own line breaks stay inside one entry.
      EXPECT_EQ(lines[custom + 1].rfind("612 792 0 0 1 \n\t<</BRCustomPageSize true>>", 0), 0u) << lines[custom + 1];
    }
    if (c.mirror) {
      EXPECT_EQ(got.back(), "MirrorPrint True") << c.what;
      // Maps x to 612 - x, which keeps the mirrored page on the sheet: 72 goes to 540. This PPD
      // has no MirrorPrint of its own, so the mirroring stands in the first procedure and the
      // second, before PPDCleanup, is empty.
      EXPECT_EQ(lines[lines.size() - 3], "612 0 translate -1 1 scale") << c.what;
      EXPECT_EQ(lines.back(), "}{}PPDCleanup") << c.what;
    }
    // With both lists sorted, a missing, extra or doubled feature still fails, but the order is
    // not compared; only the place of MirrorPrint is checked, above.
    std::sort(got.begin(), got.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(got, expected) << c.what;
    EXPECT_TRUE(ghostscriptRuns()) << c.what;
    ps::PPDFree(options.ppd);
  }
}

TEST_F(FeaturesTest, TheOrderNumbersSortUnsignedAndTheImagesetterCarriesTheFallbacks) {
  struct Case {
    const char *what;
    uint16_t mirror, negative;
    std::vector<std::string> features;
  };
  // Here the order is compared exactly, as the numbers 10, 20 and 30 differ and Duplex, which has
  // none, sorts behind them. In the second case the PPD has no True entry for NegativePrint, so
  // its block at 30 drops out and a fallback follows after Duplex.
  const Case cases[] = {
      {"mirror off still carries its fallback",
       0,
       0,
       {"PageRegion Letter", "MirrorPrint False", "NegativePrint False", "Duplex None"}},
      {"negative on without the printer's option",
       1,
       1,
       {"PageRegion Letter", "MirrorPrint True", "Duplex None", "NegativePrint True"}},
  };
  for (const Case &c : cases) {
    Options options = letter();
    options.ppd = ppd(kImagesetter);
    std::strcpy(options.paper, "Letter");
    std::strcpy(options.duplex, "None");
    const std::vector<std::string> lines = setup(options, c.mirror, c.negative);
    EXPECT_EQ(features(lines), c.features) << c.what;
    const int mirror = indexOf(lines, "%%BeginFeature: *MirrorPrint " + std::string(c.mirror ? "True" : "False"));
    ASSERT_GE(mirror, 0) << c.what;
    // This printer has MirrorPrint code of its own, so that code fills the first procedure and the
    // fallback the second. The same three lines are expected for True and for False.
    EXPECT_EQ(lines[mirror + 3], "}{") << c.what;
    EXPECT_EQ(lines[mirror + 4], "612 0 translate -1 1 scale") << c.what;
    EXPECT_EQ(lines[mirror + 5], "}PPDCleanup") << c.what;
    EXPECT_TRUE(ghostscriptRuns()) << c.what;
    ps::PPDFree(options.ppd);
  }
}

// A mirrored job whose printer cannot mirror: every sheet, not only the
// first, lands mirrored, whether the sheets unload their fonts or not. Each
// sheet embeds a square an inch from the left, which Ghostscript finds an
// inch from the right on every page of a mirrored job.
TEST_F(FeaturesTest, EverySheetOfAMirroredJobIsMirrored) {
  if (!haveGhostscript()) GTEST_SKIP() << "Ghostscript (Debian's ghostscript) is not installed";
  const std::string square = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 72 72\n0 0 72 72 rectfill\n";
  // Lengths count 25400 to the point: the square is one inch wide and starts 72 points from the
  // left. The calls below pass only the addresses of these arrays and of the EPS text, so they
  // have to outlive the job.
  const int32_t box[4] = {0, 0, 72 * 25400, 72 * 25400}, position[2] = {72 * 25400, 144 * 25400};
  const struct {
    uint16_t mirror, fontunload;
    // Unmirrored, the square spans 72 to 144; mirrored, it spans 612 - 144 = 468 to 540. The
    // expected edges are one point lower, 71 and 467, and are text because the report is read word
    // by word.
    const char *left;  // of the square on each page, in points
  } cases[] = {{0, 0, "71"}, {1, 0, "467"}, {1, 1, "467"}, {1, 2, "467"}};
  for (const auto &c : cases) {
    Options options = letter();
    // There is no MirrorPrint entry, which leaves the mirroring to the driver's fallback.
    options.ppd =
        ppd("*PPD-Adobe: \"4.3\"\n*OpenUI *PageRegion: PickOne\n"
            "*PageRegion Letter: \"<< /PageSize [612 792] >> setpagedevice\"\n*CloseUI: *PageRegion\n");
    ASSERT_NE(options.ppd, nullptr);
    options.fontunload = c.fontunload;
    Job *j = open(&options);
    ASSERT_NE(j, nullptr);
    ASSERT_EQ(call(ps::PS_BeginDocument, j), 1u);
    for (int sheet = 0; sheet < 3; ++sheet) {
      ASSERT_EQ(call(ps::PS_BeginTile, j, {{DRVTAG_Mirror, c.mirror}}), 1u);
      ASSERT_EQ(call(ps::PS_SendEps, j,
                     {{DRVTAG_Data, word(square.data())},
                      {DRVTAG_DataLength, square.size()},
                      {DRVTAG_EPSBox, word(box)},
                      {DRVTAG_Position, word(position)}}),
                1u);
      ASSERT_EQ(call(ps::PS_EndTile, j), 1u);
    }
    ASSERT_EQ(call(ps::PS_EndDocument, j), 1u);
    last = close(j);
    ps::PPDFree(options.ppd);
    const fs::path file = root / "mirrored.ps";
    writeFile(file, last);
    std::string boxes;
    ASSERT_EQ(run("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=bbox '" + file.string() + "'", &boxes), 0) << boxes;
    std::vector<std::string> lefts;
    std::istringstream in(boxes);
    // Comparing whole words passes over the %%HiResBoundingBox: lines that the bbox device also
    // prints. The word after the key is the left edge. Comparing with three entries below checks
    // the number of pages as well.
    for (std::string item; in >> item;)
      if (item == "%%BoundingBox:" && in >> item) lefts.push_back(item);
    EXPECT_EQ(lefts, std::vector<std::string>(3, c.left))
        << "mirror " << c.mirror << ", font unload " << c.fontunload << "\n"
        << boxes;
  }
}

TEST_F(FeaturesTest, TheSetupIsWrittenOnceAndOnlyForAPrinterJobWithAPPD) {
  Options options = letter();
  options.ppd = ppd(kImagesetter);
  std::strcpy(options.duplex, "None");
  Job *j = open(&options);
  ASSERT_NE(j, nullptr);
  ASSERT_EQ(call(ps::PS_BeginDocument, j), 1u);
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(call(ps::PS_BeginTile, j), 1u);
    ASSERT_EQ(call(ps::PS_EndTile, j), 1u);
  }
  std::string text = close(j);
  // find and rfind agree when the mark occurs once, but also when it is missing, so the next check
  // is needed too.
  EXPECT_EQ(text.find("%%BeginDocumentSetup"), text.rfind("%%BeginDocumentSetup"));
  EXPECT_NE(text.find("%%BeginDocumentSetup"), std::string::npos);
  // Options and PPD stay the same for the second job, so eps alone accounts for the missing setup.
  // The shared description can only be freed after both jobs are closed.
  options.eps = 1;
  j = open(&options);
  ASSERT_NE(j, nullptr);
  ASSERT_EQ(call(ps::PS_BeginDocument, j), 1u);
  ASSERT_EQ(call(ps::PS_BeginTile, j), 1u);
  text = close(j);
  EXPECT_EQ(text.find("%%BeginDocumentSetup"), std::string::npos);
  ps::PPDFree(options.ppd);
}

}  // namespace
