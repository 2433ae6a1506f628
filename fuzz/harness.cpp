// The frame every fuzz target shares: the header, the allocation failures,
// the private folder, the fixed clock and quiet debug output.
#include "harness.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "TalvenorOS.h"
#include "TalvenorOS_testing.h"

namespace talvenor::fuzz {

namespace {

constexpr size_t kHeaderSize = 2;

// 17 March 2030, 18:00 UTC: dates in what a run writes never vary.
constexpr time_t kFixedClock = 1'900'000'800;

struct RunState {
  int32_t failAfter = -1;
  uint32_t asked = 0;  // allocations asked for inside the scopes so far
};

RunState run;

// The folder's path for its removal at exit, which may come after the
// string of Folder() is gone.
char folderAtExit[4096];

void removeFolder(const std::string &folder) {
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

// The folders a run finds made: its configuration, home and runtime.
constexpr const char *kSubfolders[] = {"config", "home", "runtime"};

void layOutFolder(const std::string &folder) {
  for (const char *sub : kSubfolders) ::mkdir((folder + "/" + sub).c_str(), 0700);
}

void removeContents(const std::filesystem::path &folder) {
  std::error_code ignored;
  for (const auto &entry : std::filesystem::directory_iterator(folder, ignored))
    std::filesystem::remove_all(entry.path(), ignored);
}

// Empties the folder for the next run, keeping its subfolders: most runs
// write nothing there, and making them again would cost more than the run.
void emptyFolder(const std::string &folder) {
  std::error_code ignored;
  for (const auto &entry : std::filesystem::directory_iterator(folder, ignored)) {
    const std::string name = entry.path().filename().string();
    if (std::ranges::find(kSubfolders, name) != std::end(kSubfolders) && entry.is_directory(ignored))
      removeContents(entry.path());
    else
      std::filesystem::remove_all(entry.path(), ignored);
  }
  layOutFolder(folder);
}

std::string makeFolder() {
  const char *tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/talvenor-fuzz-XXXXXX";
  if (!::mkdtemp(pattern.data())) {
    std::perror("talvenor fuzz: no private folder");
    std::abort();
  }
  layOutFolder(pattern);
  ::setenv("XDG_CONFIG_HOME", (pattern + "/config").c_str(), 1);
  ::setenv("HOME", (pattern + "/home").c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", (pattern + "/runtime").c_str(), 1);
  std::snprintf(folderAtExit, sizeof folderAtExit, "%s", pattern.c_str());
  std::atexit([] { removeFolder(folderAtExit); });
  return pattern;
}

// The run tree beside the folder of the targets (build/<tree>/fuzz), where
// start-up finds the framework's resource file, unless the caller names one.
void findResources() {
  if (std::getenv("TALVENOR_RESOURCES")) return;
  std::error_code error;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) ::setenv("TALVENOR_RESOURCES", (exe.parent_path().parent_path() / "run").c_str(), 1);
}

// What has to hold before the first run: the folder, the resources, the
// clock, and debug output (which goes to standard output) out of the way of
// the reports.
void prepare() {
  static const bool prepared = [] {
    Folder();
    findResources();
    const timespec now{kFixedClock, 0};
    OS_TestSetClock(&now);
    if (!std::freopen("/dev/null", "w", stdout)) std::perror("talvenor fuzz: standard output stays");
    return true;
  }();
  (void)prepared;
}

}  // namespace

FailingAllocations::FailingAllocations() : start_(OS_TestAllocationCount()) {
  if (run.failAfter < 0) return;
  OS_TestFailAllocationsAfter(run.asked >= static_cast<uint32_t>(run.failAfter)
                                  ? 0
                                  : static_cast<int32_t>(static_cast<uint32_t>(run.failAfter) - run.asked));
}

FailingAllocations::~FailingAllocations() {
  OS_TestFailAllocationsAfter(-1);
  run.asked += OS_TestAllocationCount() - start_;
}

bool FailsAllocations() { return run.failAfter >= 0; }

uint32_t RunPayload(Bytes payload, int32_t failAfter) {
  prepare();
  run = {failAfter, 0};
  Run(payload);
  OS_TestFailAllocationsAfter(-1);
  emptyFolder(Folder());
  return run.asked;
}

std::string Header(int32_t failAfter) {
  if (failAfter < 0) return std::string(kHeaderSize, '\0');
  const int32_t n = std::min(failAfter, 0x7FFF);
  return {static_cast<char>(((n >> 8) << 1) | 1), static_cast<char>(n & 0xFF)};
}

const std::string &Folder() {
  static const std::string folder = makeFolder();
  return folder;
}

std::string WriteFile(const std::string &name, Bytes bytes) {
  const std::string path = Folder() + "/" + name;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path;
}

std::string Text(Bytes payload) {
  const auto end = std::find(payload.begin(), payload.end(), 0);
  return {payload.begin(), end};
}

Split SplitAt(Bytes payload, std::string_view marker) {
  const auto found = std::search(payload.begin(), payload.end(), marker.begin(), marker.end());
  if (found == payload.end()) return {payload, {}};
  const size_t at = static_cast<size_t>(found - payload.begin());
  return {payload.first(at), payload.subspan(at + marker.size())};
}

void Fail(const char *why) {
  std::fprintf(stderr, "talvenor fuzz: %s\n", why);
  std::abort();
}

}  // namespace talvenor::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  using namespace talvenor::fuzz;
  const Bytes input(data, size);
  if (size < kHeaderSize) {
    RunPayload({}, -1);
    return 0;
  }
  const int32_t failAfter = (data[0] & 1) ? ((data[0] >> 1) << 8) | data[1] : -1;
  RunPayload(input.subspan(kHeaderSize), failAfter);
  return 0;
}
