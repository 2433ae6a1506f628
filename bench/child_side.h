// What the benchmarks that time this side in a child process share: one
// side's figures (its times, its peak memory per round, its output), and
// one round of the child (the benchmark's own program run with --child),
// which writes the seconds of its two phases into vellumet.txt or what
// failed into vellumet.err.
#ifndef TALVENOR_BENCH_CHILD_SIDE_H
#define TALVENOR_BENCH_CHILD_SIDE_H

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "text_article.h"

namespace talvenor::bench {

struct Side {
  Figure time;
  std::vector<double> peaksKiB;
  fs::path output;
  double peakKiB() const {
    Figure peaks;
    peaks.seconds = peaksKiB;
    return peaks.median();
  }
};

inline std::string firstLine(const fs::path &file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

// One round of this side: the child process, timed inside (its two phases
// into `first` and `second`, their sum into the side), its peak kept; the
// whole process's wall time into `whole` when one is given.
inline void oursRound(const fs::path &self, const fs::path &folder, Side &side, Figure &first, Figure &second,
                      Figure *whole = nullptr) {
  if (!side.time.note.empty()) return;
  fs::remove(folder / "vellumet.txt");
  const auto done = runMeasured(folder, "'" + self.string() + "' --child='" + folder.string() + "'");
  const std::vector<double> seconds = numbersIn(folder / "vellumet.txt");
  if (!done || seconds.size() != 2) {
    const std::string why = firstLine(folder / "vellumet.err");
    side.time.note = why.empty() ? "the child process failed" : why;
    return;
  }
  first.add(seconds[0]);
  second.add(seconds[1]);
  side.time.add(seconds[0] + seconds[1]);
  side.peaksKiB.push_back(static_cast<double>(done->peakKiB));
  if (whole) whole->add(done->seconds);
}

// The arguments of a benchmark with a child: --rounds=N, --no-peers,
// --outputs=FOLDER (kept after the run) and --child=FOLDER.
struct ChildArguments {
  int rounds;
  bool peers = true;
  fs::path root, child;
  ChildArguments(int argc, char **argv, int defaultRounds) : rounds(defaultRounds) {
    for (int i = 1; i < argc; ++i) {
      if (std::strncmp(argv[i], "--outputs=", 10) == 0) root = fs::absolute(argv[i] + 10);
      if (std::strcmp(argv[i], "--no-peers") == 0) peers = false;
      if (std::strncmp(argv[i], "--rounds=", 9) == 0) rounds = std::max(1, std::atoi(argv[i] + 9));
      if (std::strncmp(argv[i], "--child=", 8) == 0) child = argv[i] + 8;
    }
  }
};

// qpdf's verdict on a file.
inline const char *qpdfVerdict(const fs::path &file) {
  const int status = std::system(("qpdf --check '" + file.string() + "' >/dev/null 2>&1").c_str());
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return code == 0 ? "passes" : code == 3 ? "warns" : code == 127 ? "qpdf missing" : "FAILS";
}

inline void printPeak(const char *what, const Side &side) {
  if (!side.peaksKiB.empty()) std::printf("  %-30s %9.1f MiB peak memory\n", what, side.peakKiB() / 1024);
}

}  // namespace talvenor::bench

#endif
