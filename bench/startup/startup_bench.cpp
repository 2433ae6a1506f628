// Start-up and exit as a user meets them, whole processes in turn:
//
//   Vellumet5  the program of the run tree (every plug-in folder in place)
//              started without a display, its STARTUP script asking it to
//              quit: start-up, the event loop, the script, shut-down;
//   Scribus    1.5.8 started offscreen (QT_QPA_PLATFORM=offscreen scribus
//              -g -ns -py quit.py): without its window it ends once its
//              script has run, through its own shut-down.
//
// Each side has its own settings folders, made by a first run that is not
// counted (the font catalogue and caches are built then); then the sides
// run in turn, the order turned each run. Wall time and
// peak memory of every run; the program must say nothing on its standard
// output or error. Goal: under 0.1 s, and at most a twentieth of Scribus's
// time.
//
// Arguments: --runs=N (default 20); --no-peers times this side alone.
// bench/text/install-peers.sh installs Scribus; when it is missing, that is
// said.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "whole_process.h"

namespace {

using namespace talvenor::bench;

struct Side {
  Side(const char *name, std::vector<std::string> words, std::vector<std::string> environment)
      : name(name), words(std::move(words)), environment(std::move(environment)) {}
  const char *name;
  std::vector<std::string> words, environment;
  std::vector<double> seconds, peaksKiB;
  std::string note;
};

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

std::string contents(const fs::path &file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// One run of a side; `counted` keeps its figures. The program's run fails
// when it says anything.
void runOnce(const fs::path &folder, Side &side, bool counted, bool quiet) {
  if (!side.note.empty()) return;
  const fs::path output = folder / "output.txt";
  const auto done = runDirect(folder, side.words, side.environment, output.string());
  if (!done) {
    side.note = "did not end by its script: " + contents(output).substr(0, 200);
    return;
  }
  if (quiet && fs::file_size(output) != 0) {
    side.note = "printed: " + contents(output).substr(0, 200);
    return;
  }
  if (!counted) return;
  side.seconds.push_back(done->seconds);
  side.peaksKiB.push_back(static_cast<double>(done->peakKiB));
}

void print(const Side &side) {
  if (side.seconds.empty()) return (void)std::printf("  %-14s not timed: %s\n", side.name, side.note.c_str());
  const auto [low, high] = std::minmax_element(side.seconds.begin(), side.seconds.end());
  std::printf("  %-14s %3zu runs  median %8.4f s  (%.4f to %.4f)  peak memory %6.1f MiB\n", side.name,
              side.seconds.size(), median(side.seconds), *low, *high, median(side.peaksKiB) / 1024);
}

// The pairs' ratios (this side's run over the peer's run of the same
// round): their median holds when the machine's speed drifts.
void printRatio(const Side &ours, const Side &peer) {
  if (ours.seconds.size() != peer.seconds.size() || ours.seconds.empty()) return;
  std::vector<double> ratios;
  for (size_t i = 0; i < ours.seconds.size(); ++i) ratios.push_back(ours.seconds[i] / peer.seconds[i]);
  const auto [low, high] = std::minmax_element(ratios.begin(), ratios.end());
  std::printf("  %-14s median %.4f (%.4f to %.4f); of the medians %.4f; peak memory %.3f\n", "time over Scribus's",
              median(ratios), *low, *high, median(ours.seconds) / median(peer.seconds),
              median(ours.peaksKiB) / median(peer.peaksKiB));
}

fs::path makeFolder(const fs::path &root, const char *name, const std::string &script) {
  const fs::path folder = root / name;
  fs::create_directories(folder / "config");
  fs::create_directories(folder / "runtime");
  fs::permissions(folder / "runtime", fs::perms::owner_all);
  std::ofstream(folder / "quit.py") << script;
  return folder;
}

std::string today() {
  char text[16];
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return text;
}

}  // namespace

int main(int argc, char **argv) {
  int runs = 20;
  bool peers = true;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--runs=", 7) == 0) runs = std::max(1, std::atoi(argv[i] + 7));
    if (std::strcmp(argv[i], "--no-peers") == 0) peers = false;
  }
  char pattern[] = "/tmp/talvenor-bench-startup-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const fs::path root = pattern;
  const fs::path ours = makeFolder(root, "vellumet", "from Vellumet import *\nQuit()\n");
  const fs::path peer = makeFolder(root, "scribus", "import scribus\n");
  // Each side's settings and run-time files in its folder; no display.
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("TALVENOR_RESOURCES");
  Side program{"Vellumet5",
               {std::string(TALVENOR_RUN_DIR) + "/Vellumet5", "STARTUP=" + (ours / "quit.py").string()},
               {"XDG_CONFIG_HOME=" + (ours / "config").string(), "XDG_RUNTIME_DIR=" + (ours / "runtime").string()}};
  Side scribus{"Scribus 1.5.8",
               {"scribus", "-g", "-ns", "-py", (peer / "quit.py").string()},
               {"XDG_CONFIG_HOME=" + (peer / "config").string(), "XDG_RUNTIME_DIR=" + (peer / "runtime").string(),
                "HOME=" + peer.string(), "QT_QPA_PLATFORM=offscreen"}};
  if (!peers)
    scribus.note = "--no-peers";
  else if (!installed("scribus"))
    scribus.note = "scribus is not installed (bench/text/install-peers.sh)";
  std::printf("startup: start-up and exit, whole processes, %d runs each in turn, load average %.1f, %s\n", runs,
              loadAverage(), today().c_str());
  runOnce(ours, program, false, true);
  runOnce(peer, scribus, false, false);
  for (int run = 0; run < runs; ++run)
    inTurn(
        run, [&] { runOnce(ours, program, true, true); }, [&] { runOnce(peer, scribus, true, false); });
  print(program);
  print(scribus);
  printRatio(program, scribus);
  std::printf("  load average %.1f at the end\n", loadAverage());
  fs::remove_all(root);
  return program.seconds.empty() ? 1 : 0;
}
