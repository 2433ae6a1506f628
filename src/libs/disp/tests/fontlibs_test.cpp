// The display library loads HarfBuzz (with glib) and fontconfig at their
// first call, not at its start: a start without a display shapes no text,
// and reads the font folders fontconfig named at an earlier start. The
// start runs in a process of its own (tests/probe), since this test program
// links both; its text then shapes as this process shapes it.
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "glyph_fixture.h"

extern char **environ;

namespace fontlibs_test {
namespace {

using namespace fonttest;

// As the probe shapes it.
constexpr uint32_t kText[] = {'o', 'f', 'f', 'i', 'c', 'e', ' ', 'A', 'V', 0xE9};

struct ProbeReport {
  std::string started, shaped, built, glyphs;
};

class FontLibrariesTest : public GlyphTest {
 protected:
  void SetUp() override {
    GlyphTest::SetUp();
    if (!fs::exists(kDejaVu / "DejaVuSans.ttf")) GTEST_SKIP() << kDejaVu << " is missing: install scripts/packages.txt";
  }

  // The probe without a display, in home and settings folders of its own
  // that each run shares, on the run tree's resources.
  ProbeReport runProbe() {
    const fs::path report = scratch / "report";
    const std::string home = (scratch / "home").string(), folder = (scratch / "probe").string();
    std::vector<std::string> words = {"env",
                                      "-u",
                                      "DISPLAY",
                                      "-u",
                                      "WAYLAND_DISPLAY",
                                      "HOME=" + home,
                                      "XDG_CONFIG_HOME=" + folder + "/config",
                                      "XDG_DATA_HOME=" + folder + "/data",
                                      "TALVENOR_RESOURCES=" + std::string(TALVENOR_RUN_DIR),
                                      TALVENOR_FONTLIBS_PROBE,
                                      report.string()};
    std::vector<char *> argv;
    for (std::string &word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    ProbeReport result;
    pid_t child = 0;
    if (posix_spawnp(&child, "env", nullptr, nullptr, argv.data(), environ) != 0) {
      ADD_FAILURE() << "cannot start the probe";
      return result;
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the probe's status " << status;
    std::ifstream in(report);
    std::string line;
    for (auto [field, label] :
         {std::pair{&result.started, "started:"}, {&result.shaped, "shaped:"}, {&result.built, "built:"}}) {
      std::getline(in, line);
      *field = line.rfind(label, 0) == 0 ? line.substr(std::strlen(label)) : "(no " + std::string(label) + ")";
    }
    for (; std::getline(in, line);) result.glyphs += line + '\n';
    return result;
  }
};

TEST_F(FontLibrariesTest, AStartWithoutADisplayLoadsThemOnlyWhenItNeedsThemAndShapesAsBefore) {
  // The first start in new settings asks fontconfig for its folders, and
  // keeps them; no start shapes text.
  const ProbeReport first = runProbe();
  EXPECT_EQ(first.started, "libfontconfig.so") << "mapped by the first start";
  const ProbeReport probe = runProbe();
  EXPECT_EQ(probe.started, "") << "mapped by a start with the folders kept";
  EXPECT_EQ(probe.shaped, "libharfbuzz.so libglib-2.0.so libgraphite2.so") << "mapped once a text was shaped";
  EXPECT_EQ(probe.built, "1");

  // The same text in this process, where HarfBuzz was linked from the start.
  catalogue("dejavu", {kDejaVu / "DejaVuSans.ttf"});
  TVD_Output *output = special();
  ASSERT_NE(output, nullptr);
  font(output, "DejaVu Sans");
  TVD_TextShape *shape = TVD_CreateTextShape(display);
  ASSERT_NE(shape, nullptr);
  for (uint32_t code : kText) TVD_AddTextShapeChar(shape, code);
  ASSERT_EQ(TVD_BuildTextShape(output, shape), 1);
  std::ostringstream glyphs;
  for (uint32_t i = 0; i < shape->glyphcount; ++i) {
    const TVD_TextShapeGlyph &g = shape->glyphs[i];
    glyphs << g.code << ' ' << g.xoffset << ' ' << g.yoffset << ' ' << g.xadvance << ' ' << g.yadvance << "\n";
  }
  EXPECT_EQ(shape->glyphcount, 8u) << "the ligature of ffi";
  TVD_FreeTextShape(shape);
  EXPECT_EQ(probe.glyphs, glyphs.str());
}

}  // namespace
}  // namespace fontlibs_test
