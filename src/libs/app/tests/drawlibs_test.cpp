// The framework loads cairo and pango, and what they bring (glib, X), at
// their first call, not when it starts: a start without a display draws no
// text. The start runs in a process of its own (tests/probe), since this
// test program links cairo; its text then draws the pixels this process
// draws with the same calls.
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "draw_fixture.h"

extern char **environ;

namespace drawlibs_test {
namespace {

struct ProbeReport {
  std::string started, measured;
  int32_t length = -1;
  std::vector<unsigned char> pixels;
};

std::string afterColon(std::istream &in, const char *label) {
  std::string line;
  std::getline(in, line);
  const std::string prefix = std::string(label) + ":";
  return line.rfind(prefix, 0) == 0 ? line.substr(prefix.size()) : "(no " + prefix + " line: " + line + ")";
}

class DrawLibrariesTest : public DrawFixture {
 protected:
  // Runs the probe without a display, in settings folders of this test's
  // own, and reads what it wrote.
  ProbeReport runProbe() {
    std::vector<std::string> words = {TALVENOR_DRAWLIBS_PROBE, path("report")};
    std::vector<std::string> variables;
    for (char **variable = environ; *variable; ++variable) {
      const std::string_view text(*variable);
      bool replaced = false;
      for (std::string_view name : {"DISPLAY=", "WAYLAND_DISPLAY=", "XDG_CONFIG_HOME=", "XDG_RUNTIME_DIR=", "HOME="})
        replaced = replaced || text.rfind(name, 0) == 0;
      if (!replaced) variables.emplace_back(text);
    }
    mkdir(path("runtime").c_str(), 0700);
    variables.push_back("XDG_CONFIG_HOME=" + path("config"));
    variables.push_back("XDG_RUNTIME_DIR=" + path("runtime"));
    variables.push_back("HOME=" + path("home"));
    std::vector<char *> argv, envp;
    for (auto &word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    for (auto &variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);

    ProbeReport report;
    pid_t child = 0;
    if (posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) {
      ADD_FAILURE() << "cannot start " << argv[0];
      return report;
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the probe's status " << status;
    std::ifstream in(path("report"), std::ios::binary);
    report.started = afterColon(in, "started");
    report.measured = afterColon(in, "measured");
    report.length = std::atoi(afterColon(in, "length").c_str());
    const size_t size = std::strtoul(afterColon(in, "pixels").c_str(), nullptr, 10);
    report.pixels.resize(size);
    in.read(reinterpret_cast<char *>(report.pixels.data()), static_cast<std::streamsize>(size));
    if (!in) report.pixels.clear();
    return report;
  }
};

TEST_F(DrawLibrariesTest, AStartWithoutADisplayLoadsThemAtTheFirstTextWhichDrawsAsBefore) {
  const ProbeReport probe = runProbe();
  EXPECT_EQ(probe.started, "") << "mapped by the start";
  EXPECT_EQ(probe.measured,
            "libcairo.so libpango-1.0.so libpangocairo-1.0.so libgobject-2.0.so libglib-2.0.so libX11.so")
      << "mapped once a text was measured";

  // The same text with the same calls in this process, where cairo and
  // pango were linked from the start.
  void *face = font(kPinnedFace, 20);
  draw.font = face;
  EXPECT_EQ(probe.length, TV_CalcTextLength(&draw, "Hg", -1));
  EXPECT_GT(probe.length, 10);
  inPass([&](DrawHandle *d) {
    TV_SetFont(d, face);
    TV_SetForePen(d, 0xFF0000);
    TV_DrawText(d, 10, 10, "Hg", -1);
  });
  EXPECT_GT(darkIn(10, 14, 40, 27), 20) << "the letters";
  ASSERT_EQ(probe.pixels.size(), bytes().size());
  EXPECT_TRUE(probe.pixels == bytes()) << "the probe's text differs from this process's";
}

}  // namespace
}  // namespace drawlibs_test
