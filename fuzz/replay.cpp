// The replay driver: runs a target over files and folders of inputs without
// a fuzzing engine, so that the ordinary test tree checks every corpus and
// every regression, and a crash found by the fuzzer can be reproduced.
//
//   fuzz_<target> [--sweep | --once] path...
//
// Each path is a file or a folder of files (not descended into). Every input
// runs once as it stands; after --sweep (the default) its payload also runs
// once for each allocation it makes inside the target's scopes, with that
// allocation and the ones after it failing. --once turns the sweep off for
// the paths after it. A missing folder holds no inputs.
#include <sanitizer/common_interface_defs.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

namespace fuzz = talvenor::fuzz;

// A slow but correct parser is noticed: no run of one input may take longer.
constexpr unsigned kSecondsPerRun = 25;
// The first run also pays what a target starts once for the whole process
// (the program itself, for some), which a busy machine can make slow.
constexpr unsigned kSecondsForFirstRun = 120;

void startAlarm() {
  static bool first = true;
  ::alarm(first ? kSecondsForFirstRun : kSecondsPerRun);
  first = false;
}

// What runs now, for the report of a crash or a hang.
char current[1024];

void describe(const std::string &file, int32_t failAfter) {
  if (failAfter < 0)
    std::snprintf(current, sizeof current, "%s", file.c_str());
  else
    std::snprintf(current, sizeof current, "%s with allocation %d failing", file.c_str(), static_cast<int>(failAfter));
}

void report() {
  static const char what[] = "talvenor fuzz: while replaying ";
  [[maybe_unused]] ssize_t written = ::write(STDERR_FILENO, what, sizeof what - 1);
  written = ::write(STDERR_FILENO, current, std::strlen(current));
  written = ::write(STDERR_FILENO, "\n", 1);
}

void onAlarm(int) {
  static const char what[] = "talvenor fuzz: a run took too long\n";
  [[maybe_unused]] ssize_t written = ::write(STDERR_FILENO, what, sizeof what - 1);
  report();
  std::abort();
}

std::vector<uint8_t> readFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Answers the number of runs with an allocation failing.
uint32_t replay(const std::string &file, bool sweep) {
  const std::vector<uint8_t> input = readFile(file);
  describe(file, -1);
  startAlarm();
  LLVMFuzzerTestOneInput(input.data(), input.size());
  if (!sweep) return 0;
  const fuzz::Bytes payload = input.size() < 2 ? fuzz::Bytes{} : fuzz::Bytes(input).subspan(2);
  startAlarm();
  const uint32_t allocations = fuzz::RunPayload(payload, -1);
  for (uint32_t n = 0; n < allocations; ++n) {
    describe(file, static_cast<int32_t>(n));
    startAlarm();
    fuzz::RunPayload(payload, static_cast<int32_t>(n));
  }
  return allocations;
}

std::vector<std::string> inputsOf(const std::string &path) {
  std::error_code error;
  if (!std::filesystem::is_directory(path, error)) return {path};
  std::vector<std::string> files;
  for (const auto &entry : std::filesystem::directory_iterator(path, error))
    if (entry.is_regular_file()) files.push_back(entry.path().string());
  std::ranges::sort(files);
  return files;
}

}  // namespace

int main(int argc, char **argv) {
  __sanitizer_set_death_callback(report);
  ::signal(SIGALRM, onAlarm);
  struct Input {
    std::string path;
    bool sweep;
  };
  std::vector<Input> inputs;
  bool sweep = true;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--sweep" || argument == "--once") {
      sweep = argument == "--sweep";
      continue;
    }
    if (!std::filesystem::exists(argument)) {
      std::fprintf(stderr, "%s: no inputs\n", argument.c_str());
      continue;
    }
    for (const std::string &file : inputsOf(argument)) inputs.push_back({file, sweep});
  }
  uint32_t failing = 0;
  for (const Input &input : inputs) failing += replay(input.path, input.sweep);
  ::alarm(0);
  std::fprintf(stderr, "%zu inputs replayed, and %u runs with an allocation failing\n", inputs.size(),
               static_cast<unsigned>(failing));
  return 0;
}
