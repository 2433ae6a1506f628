// The program started once for a benchmark's run, without a display and
// so without palette windows, as a user's headless start, with its
// settings in a folder of the benchmark's own, removed after. The run
// tree holds the resources (TALVENOR_RUN_DIR of the benchmark's target).
#ifndef TALVENOR_BENCH_PROGRAM_H
#define TALVENOR_BENCH_PROGRAM_H

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "Vellumet_testing.h"

namespace talvenor::bench {

class HeadlessProgram {
 public:
  explicit HeadlessProgram(const char *name) {
    std::string pattern = std::string("/tmp/talvenor-bench-") + name + "-XXXXXX";
    root_ = mkdtemp(pattern.data());
    setenv("XDG_CONFIG_HOME", root_.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", root_.c_str(), 1);
    setenv("TALVENOR_RESOURCES", TALVENOR_RUN_DIR, 0);
    unsetenv("DISPLAY");
    // As the program itself starts without a display: the palettes keep
    // their state but make no windows, so the start loads neither cairo
    // nor pango.
    VLM_TestPaletteWindows(0);
    started_ = VLM_TestStartProgram(0, nullptr) != nullptr;
  }
  ~HeadlessProgram() {
    if (started_) VLM_TestEndProgram();
    std::filesystem::remove_all(root_);
  }
  HeadlessProgram(const HeadlessProgram &) = delete;
  HeadlessProgram &operator=(const HeadlessProgram &) = delete;
  bool started() const { return started_; }

 private:
  std::filesystem::path root_;
  bool started_ = false;
};

}  // namespace talvenor::bench

#endif
