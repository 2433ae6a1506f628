// Jobs of the display library's printer output through the driver plug-in:
// a document of three pages to a disk file and to an EPS file, judged by
// Ghostscript.
#include "ps_fixture.h"

namespace ps = talvenor::ps;

namespace {

// Drives print jobs through the display library's printer output and lets Ghostscript judge the
// resulting files. The fixture starts a display on the application the base class made;
// openPrinter() fills that display's print setup and opens an output on a path, and walk() sends
// the pages through it. A test closes the output before it reads the file, first as text lines,
// then through Ghostscript. The print setup and the output's arguments point into members of the
// fixture, so these must stay unchanged while an output is open.
class PrintTest : public DriverTest {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    // No CUPS server answers there: the machine's printers stay out.
    setenv("CUPS_SERVER", (root / "no-cups.sock").c_str(), 1);
    // The system's fonts stay out of the font catalogue.
    const char *debug[] = {"DEBUG", "NOSYSTEMFONTPATHS"};
    TV_SetAppArgCV(app, 2, debug);
    display = TVD_DisplayInitA(app, nullptr);
    ASSERT_NE(display, nullptr);
    ASSERT_EQ(initprintsetup(display), 1);
  }
  void TearDown() override {
    // GoogleTest runs TearDown even when an assertion in SetUp failed, so display may still be
    // null here.
    if (display) {
      // The settings are the fixture's own member held, not an allocation, so the pointer is taken
      // back before the display shuts down.
      display->printsetup.settings = nullptr;
      TVD_DisplayExit(display);
    }
    unsetenv("CUPS_SERVER");
    // Comes last: it frees the application the display was started on and removes the folder with
    // the output files.
    DriverTest::TearDown();
  }

  // The driver plug-in with these options, writing to `path`.
  TVD_Output *openPrinter(Options &options, const std::string &path) {
    display->printsetup.drivertype = TVD_DRIVER_POSTSCRIPT;
    TV_strncpy(display->printsetup.drivername, "PostScript", TVD_PRINTERNAME_SIZE - 1);
    held = record(options);
    display->printsetup.settings = &held;
    words = {"PrintDocument", "DISKFILE", path};
    // Filled only after words has its final content, because assigning to words again would leave
    // these pointers dangling.
    pointers = {words[0].c_str(), words[1].c_str(), words[2].c_str()};
    return TVD_OpenOutput(display, TVD_OUTPUT_PRINTER, OUTATTR_ArgCount, 3, OUTATTR_ArgWords, pointers.data(), TAG_END);
  }

  // A document of `count` pages, walked as the page walk does: gathered,
  // then sent.
  void walk(TVD_Output *o, int count, COORD width, COORD height) {
    // The document title is a counted text, while the page titles below are plain C strings.
    const std::vector<uint8_t> title = counted("Three pages");
    for (int16_t gathering : {1, 0}) {
      TVD_SetOutputAttr(o, OUTATTR_Disabled, gathering, TAG_END);
      // A failed ASSERT leaves only walk(), so the calling test still goes on to close its output.
      ASSERT_EQ(TVD_BeginDocumentOutput(o, BRKTAG_Title, title.data(), TAG_END), 1);
      for (int page = 0; page < count; ++page) {
        const std::string name = std::to_string(page + 1);
        ASSERT_EQ(TVD_BeginTileOutput(o, BRKTAG_Gathering, gathering, BRKTAG_Right, width, BRKTAG_Bottom, height,
                                      BRKTAG_ScaleX, 1000, BRKTAG_ScaleY, 1000, BRKTAG_Title, name.c_str(), TAG_END),
                  1);
        ASSERT_EQ(TVD_BeginStripOutput(o), 1);
        ASSERT_EQ(TVD_BeginPageOutput(o, BRKTAG_Title, name.c_str(), TAG_END), 1);
        ASSERT_EQ(TVD_EndPageOutput(o), 1);
        int16_t more = 1;
        ASSERT_EQ(TVD_EndStripOutput(o, &more), 1);
        ASSERT_EQ(TVD_EndTileOutput(o), 1);
      }
      ASSERT_EQ(TVD_EndDocumentOutput(o), 1);
    }
  }

  TVD_Display *display = nullptr;
  talvenor::ps::PSPPData held{};
  std::vector<std::string> words;
  std::vector<const char *> pointers;
};

// Width and height of a PNG file from its header.
std::pair<int, int> pngSize(const fs::path &file) {
  const std::string data = readFile(file);
  // Width and height are big-endian 32-bit numbers at bytes 16 and 20, so 24 bytes are needed. A
  // missing file reads as empty and gives {0, 0}, which fails the comparison instead of reading
  // out of range.
  if (data.size() < 24) return {0, 0};
  auto big = [&](size_t at) {
    // The cast to uint8_t keeps bytes above 127 from being sign-extended. Bytes 0, 0, 1, 32 give
    // 256 + 32 = 288.
    return (uint8_t(data[at]) << 24) | (uint8_t(data[at + 1]) << 16) | (uint8_t(data[at + 2]) << 8) |
           uint8_t(data[at + 3]);
  };
  return {big(16), big(20)};
}

TEST_F(PrintTest, AThreePageDocumentToADiskFileRunsInGhostscript) {
  if (!haveGhostscript()) GTEST_SKIP() << "Ghostscript (Debian's ghostscript) is not installed";
  Options options = letter();
  options.sendto = ps::kSendToDiskFile;
  const fs::path file = root / "x.ps";
  TVD_Output *o = openPrinter(options, file.string());
  ASSERT_NE(o, nullptr);
  walk(o, 3, options.width, options.height);
  TVD_CloseOutput(o);
  const std::vector<std::string> lines = crlfLines(readFile(file));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "%!PS-Adobe-3.0");
  EXPECT_TRUE(hasLine(lines, "%%Title: Three pages"));
  EXPECT_TRUE(hasLine(lines, "%%Page: 3 3"));
  std::string output;
  EXPECT_EQ(run("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=nullpage '" + file.string() + "'", &output), 0);
  // run() merges stderr into the output, so a message on either channel fails the test even when
  // the exit status is 0.
  EXPECT_EQ(output, "");
  EXPECT_EQ(gsPageCount(file), 3);
}

TEST_F(PrintTest, AnEpsFileRendersAtItsBoundingBox) {
  if (!haveGhostscript()) GTEST_SKIP() << "Ghostscript (Debian's ghostscript) is not installed";
  Options options = letter();
  options.sendto = ps::kSendToEpsFile;
  options.eps = 1;
  // A point is 25400 units and an inch 72 points, hence 1828800 units an inch. The page is 4 * 72
  // = 288 by 3 * 72 = 216 points, the numbers expected in the bounding box below.
  options.width = 4 * 1828800;  // 4 by 3 inches
  options.height = 3 * 1828800;
  const fs::path file = root / "x.eps";
  TVD_Output *o = openPrinter(options, file.string());
  ASSERT_NE(o, nullptr);
  walk(o, 1, options.width, options.height);
  TVD_CloseOutput(o);
  const std::vector<std::string> lines = crlfLines(readFile(file));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "%!PS-Adobe-3.0 EPSF-3.0");
  EXPECT_TRUE(hasLine(lines, "%%BoundingBox: 0 0 288 216"));
  const fs::path picture = root / "x.png";
  std::string output;
  // EPSCrop makes the page as large as the bounding box, and 72 dpi makes one pixel of each point,
  // so the picture's pixel size can be compared directly with the box.
  EXPECT_EQ(run("gs -q -dNOPAUSE -dBATCH -dSAFER -dEPSCrop -r72 -sDEVICE=pnggray -sOutputFile='" + picture.string() +
                    "' '" + file.string() + "'",
                &output),
            0);
  EXPECT_EQ(output, "");
  EXPECT_EQ(pngSize(picture), std::make_pair(288, 216));
}

}  // namespace
