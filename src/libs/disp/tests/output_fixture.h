// What the output tests share: bitmaps for bitmap outputs to draw into, the
// test printer drivers of the display context's printer family with the
// calls they received, and a window on the host without a display for
// screen outputs.
#ifndef TALVENOR_DISP_TESTS_OUTPUT_FIXTURE_H
#define TALVENOR_DISP_TESTS_OUTPUT_FIXTURE_H

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "disp_fixture.h"
#include "plugins/joblog.h"
#include "plugins/testprinter.h"
#include "window_fixture.h"

// A text in the counted form of document titles: its byte length, then the
// framework's Unicode form.
inline std::vector<uint8_t> countedText(apphandle app, const char *text) {
  std::vector<uint8_t> out(4 + 4 * std::strlen(text) + 8);
  int32_t length = 0;
  TV_NativeToUnicodeBuffer(app, out.data() + 4, static_cast<int32_t>(out.size() - 4), &length, text, 0);
  std::memcpy(out.data(), &length, sizeof length);
  out.resize(4 + size_t(length));
  return out;
}

inline std::vector<std::string> linesOf(const std::filesystem::path &file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The text against the golden file of that name in the source tree; with
// TALVENOR_UPDATE_GOLDEN set the file is written instead.
inline void expectGolden(const std::string &name, const std::vector<std::string> &lines) {
  const std::filesystem::path file = std::filesystem::path(TALVENOR_DISP_GOLDEN) / name;
  if (getenv("TALVENOR_UPDATE_GOLDEN")) {
    std::ofstream out(file);
    for (const std::string &line : lines) out << line << "\n";
    EXPECT_TRUE(out.good()) << "cannot write " << file;
    return;
  }
  const std::vector<std::string> golden = linesOf(file);
  ASSERT_FALSE(golden.empty()) << "no golden file " << file;
  for (size_t i = 0; i < std::max(golden.size(), lines.size()); ++i)
    EXPECT_EQ(i < lines.size() ? lines[i] : "(no line)", i < golden.size() ? golden[i] : "(no line)")
        << name << " line " << i + 1;
}

inline int16_t pdfCallback(TVD_Output *, void *, uint32_t, const TagItem *) { return 1; }

// A PDF callback that keeps each command as a line of the job log, in the
// std::vector<std::string> its user data points to.
inline int16_t logPDF(TVD_Output *output, void *log, uint32_t command, const TagItem *tags) {
  static_cast<std::vector<std::string> *>(log)->push_back(joblog::line(output->app, command, "pdf", tags));
  return 1;
}

inline void *const kWindow = reinterpret_cast<void *>(0x1000);
inline void *const kDrawContext = reinterpret_cast<void *>(0x2000);
inline void *const kFile = reinterpret_cast<void *>(0x4000);

inline std::string nameOf(TVD_ColorProfile *profile) {
  return reinterpret_cast<const char *>(TV_GetNodeAttr(profile, NODEATTR_Name));
}

// The test driver of that name in the display context's printer family: its
// instance for the family's module list.
inline TestPrinter *driverNamed(TVD_Display *display, const char *name) {
  auto *node = static_cast<ModuleNode *>(TV_FindNodeName(display->printerdrivers, name, SORT_CASE, nullptr));
  return node ? static_cast<TestPrinter *>(node->instance) : nullptr;
}

inline std::vector<TestPrinterCall> driverCalls(const TestPrinter *driver, uint32_t command) {
  std::vector<TestPrinterCall> out;
  for (int32_t i = 0; i < std::min(driver->callCount, TESTPRINTER_CALLS); ++i)
    if (driver->calls[i].command == command) out.push_back(driver->calls[i]);
  return out;
}

inline uint32_t windowPixel(WindowHandle *window, int32_t x, int32_t y) { return TestWindows::pixel(window, x, y); }

inline std::vector<TagItem> tagsOf(const TestPrinterCall &call) { return {call.tags, call.tags + call.count}; }

// Outputs on a display context whose printer family holds the test drivers.
class OutputTest : public DisplayTest {
 protected:
  OutputTest() : DisplayTest(kTestPrinters) {}

  void SetUp() override {
    char pattern[] = "/tmp/talvenor-jobs-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    jobs = pattern;
    DisplayTest::SetUp();
    postscript = driverNamed(display, "PostScript");
    raster = driverNamed(display, "Bitmap");
    draft = driverNamed(display, "draft");
    ASSERT_NE(postscript, nullptr);
    ASSERT_NE(raster, nullptr);
    ASSERT_NE(draft, nullptr);
  }
  void TearDown() override {
    windows.close();
    for (TVD_Bitmap *made : bitmaps) TVD_FreeBitmap(made);
    DisplayTest::TearDown();
    std::error_code ignored;
    if (!jobs.empty()) std::filesystem::remove_all(jobs, ignored);
  }

  // The driver writes its job log into the test's folder from now on.
  std::filesystem::path logJob(TestPrinter *driver, const char *name) {
    const std::filesystem::path file = jobs / name;
    TV_strncpy(driver->log, file.c_str(), TESTPRINTER_PATH - 1);
    return file;
  }

  // The lines logged since the last call.
  std::vector<std::string> takeLog(const std::filesystem::path &file) {
    std::vector<std::string> lines = linesOf(file);
    std::filesystem::remove(file);
    return lines;
  }

  // A window for screen outputs; `paint` runs inside each of its draw cycles.
  void openWindow(WindowHandle *&window, TestWindows::Painter paint = {}) {
    window = windows.open(app, std::move(paint));
    ASSERT_NE(window, nullptr);
  }
  static void drawWindow(WindowHandle *window) { TestWindows::draw(window); }

 public:
  // Between the cases of a table: the drivers forget their calls and answers.
  void reset() {
    for (TestPrinter *driver : drivers()) {
      EXPECT_EQ(driver->openJobs, 0);
      *driver = TestPrinter{};
    }
  }

  // A bitmap of 100 by 50 pixels unless given, by default a byte a channel,
  // for a bitmap output to draw into; freed with the test.
  TVD_Bitmap *targetBitmap(uint32_t model = TVD_BITMAP_RGB, int16_t alpha = 0, uint32_t depth = 0, uint16_t width = 100,
                           uint16_t height = 50) {
    if (!depth) depth = model == TVD_BITMAP_RGB ? 24 : model == TVD_BITMAP_CMYK ? 32 : model == TVD_BITMAP_BW ? 1 : 8;
    TVD_Bitmap *made = TVD_CreateBitmap(app, model, width, height, depth, BMATTR_Alpha, alpha, TAG_END);
    if (made) bitmaps.push_back(made);
    return made;
  }

  // A font folder of the test's own holding copies of `files`, read into
  // the catalogue; false when a file is missing or the folder is not read.
  bool addFonts(const std::vector<std::filesystem::path> &files) {
    const std::filesystem::path folder = jobs / "fonts";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    for (const std::filesystem::path &file : files)
      if (!std::filesystem::copy_file(file, folder / file.filename(), std::filesystem::copy_options::overwrite_existing,
                                      error))
        return false;
    TVD_FontPath *path = fontpath_add(display, folder.c_str(), TVD_FONTPATH_USER);
    if (!path) return false;
    fontpath_update(display, path, TVD_RESCAN_ALL);
    fontentry_update(display);
    return true;
  }

  // The driver is chosen without settings; the choice made at the start
  // keeps its own.
  void choosePrinter(uint16_t type, const char *module) {
    display->printsetup.drivertype = type;
    TV_strncpy(display->printsetup.drivername, module, TVD_PRINTERNAME_SIZE - 1);
    display->printsetup.settings = nullptr;
  }

  static void answer(TestPrinter *driver, std::initializer_list<TestPrinterAnswer> answers) {
    ASSERT_LE(answers.size(), size_t(TESTPRINTER_ANSWERS));
    std::copy(answers.begin(), answers.end(), driver->answers);
    driver->answerCount = static_cast<int32_t>(answers.size());
  }

  void answerPostScript() {
    choosePrinter(TVD_DRIVER_POSTSCRIPT, "PostScript");
    answer(postscript,
           {{TAG_USER + 0x193, 1}, {TAG_USER + 0x194, 11906000}, {TAG_USER + 0x195, 16838000}, {TAG_USER + 0x3C, 1}});
  }

  // Letter width unless another is given; the device offsets are 30 and 40.
  void answerRaster(uint16_t space, int32_t resolution, COORD height, uint16_t granularity, COORD width = 15544800) {
    choosePrinter(TVD_DRIVER_RASTER, "Bitmap");
    answer(raster, {{TAG_USER + 0x79, space},
                    {TAG_USER + 0x7A, resolution},
                    {TAG_USER + 0x7B, resolution},
                    {TAG_USER + 0x194, width},
                    {TAG_USER + 0x195, height},
                    {TAG_USER + 0x7D, granularity},
                    {TAG_USER + 0x1B4, 30},
                    {TAG_USER + 0x1B5, 40}});
  }

  std::vector<TestPrinter *> drivers() const { return {postscript, raster, draft}; }

  // The calls of a command to any driver.
  std::vector<TestPrinterCall> callsOf(uint32_t command) const {
    std::vector<TestPrinterCall> out;
    for (TestPrinter *driver : drivers()) {
      const std::vector<TestPrinterCall> calls = driverCalls(driver, command);
      out.insert(out.end(), calls.begin(), calls.end());
    }
    return out;
  }

  TestPrinter *postscript = nullptr, *raster = nullptr, *draft = nullptr;
  std::vector<TVD_Bitmap *> bitmaps;
  std::filesystem::path jobs;  // a folder of the test's own

 private:
  TestWindows windows;
};

#endif
