// A private folder for the tests that touch files, removed with everything in
// it when the test ends, and small helpers to lay out and read back files.
#ifndef TALVENOR_OS_TESTS_TEMP_FOLDER_H
#define TALVENOR_OS_TESTS_TEMP_FOLDER_H

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

class TempFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/talvenor-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

  std::string path(const std::string &name) const { return root_ + "/" + name; }

  static void writeFile(const std::string &file, const std::string &content) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << content;
    ASSERT_TRUE(out.good()) << file;
  }

  static std::optional<std::string> readFile(const std::string &file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
  }

  // The names in a folder, sorted.
  static std::vector<std::string> names(const std::string &folder) {
    std::vector<std::string> result;
    for (const auto &entry : std::filesystem::directory_iterator(folder))
      result.push_back(entry.path().filename().string());
    std::sort(result.begin(), result.end());
    return result;
  }

  const std::string &root() const { return root_; }

 private:
  std::string root_;
};

// Holds one resource limit of the process lower for its lifetime: the way to
// make the file system refuse new files or long writes even to root.
class LimitFor {
 public:
  LimitFor(int resource, rlim_t soft) : resource_(resource) {
    getrlimit(resource_, &saved_);
    rlimit lowered = saved_;
    lowered.rlim_cur = soft;
    setrlimit(resource_, &lowered);
  }
  ~LimitFor() { setrlimit(resource_, &saved_); }
  LimitFor(const LimitFor &) = delete;
  LimitFor &operator=(const LimitFor &) = delete;

 private:
  int resource_;
  rlimit saved_{};
};

// No file may grow past `bytes` while it lives: a longer write fails as on a
// full disk (the signal such a write raises is ignored meanwhile).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) : limit_(RLIMIT_FSIZE, bytes) { previous_ = signal(SIGXFSZ, SIG_IGN); }
  ~FileSizeLimit() { signal(SIGXFSZ, previous_); }
  FileSizeLimit(const FileSizeLimit &) = delete;
  FileSizeLimit &operator=(const FileSizeLimit &) = delete;

 private:
  LimitFor limit_;
  void (*previous_)(int) = SIG_DFL;
};

// No new descriptor can be opened while it lives.
class NoMoreDescriptors {
 public:
  NoMoreDescriptors() : limit_(RLIMIT_NOFILE, lowestFree()) {}

 private:
  static rlim_t lowestFree() {
    const int fd = open("/dev/null", O_RDONLY);
    close(fd);
    return static_cast<rlim_t>(fd);
  }
  LimitFor limit_;
};

#endif
