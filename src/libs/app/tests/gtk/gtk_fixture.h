// What the GTK tests share: the backend started once per suite under the
// private Xvfb (tests skip themselves when it is not GTK), a loop that runs
// until a condition holds, screenshots saved into the build tree, and private
// folders for a framework that a test starts.
#ifndef TALVENOR_APP_TESTS_GTK_FIXTURE_H
#define TALVENOR_APP_TESTS_GTK_FIXTURE_H

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host.h"
#include "host_testing.h"

class GtkFixture : public testing::Test {
 protected:
  static void SetUpTestSuite() { backend = talvenor::host::Start({}); }
  static void TearDownTestSuite() { talvenor::host::Stop(); }

  // Runs the loop until `done` holds, for at most `limitMs` of real time.
  static bool runUntil(std::function<bool()> done, int32_t limitMs = 5000) {
    return talvenor::host::test::RunUntil(
        [](void *data) { return (*static_cast<std::function<bool()> *>(data))(); }, &done, limitMs);
  }

  // Saves a picture of the window under `name` in the build tree's
  // screenshot folder; answers the file's size, 0 when nothing was saved.
  static uintmax_t saveScreenshot(talvenor::host::Window *window, const char *name) {
    const std::filesystem::path folder = TALVENOR_TEST_OUTPUT;
    std::filesystem::create_directories(folder);
    const std::filesystem::path shot = folder / name;
    std::filesystem::remove(shot);
    if (!talvenor::host::test::SnapshotWindow(window, shot.c_str())) return 0;
    return std::filesystem::file_size(shot);
  }

  static inline talvenor::host::Backend backend = talvenor::host::Backend::None;
};

// While it lives, the settings, preferences and command port of a framework
// that a test starts stay inside a folder of its own.
class PrivateFolders {
 public:
  PrivateFolders() {
    char pattern[] = "/tmp/talvenor-gtk-XXXXXX";
    if (!mkdtemp(pattern)) return;
    folder_ = pattern;
    for (const char *variable : {"HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"}) {
      const char *value = getenv(variable);
      saved_.emplace_back(variable, value ? std::optional<std::string>(value) : std::nullopt);
      setenv(variable, folder_.c_str(), 1);
    }
  }
  ~PrivateFolders() {
    for (const auto &[variable, value] : saved_)
      if (value)
        setenv(variable, value->c_str(), 1);
      else
        unsetenv(variable);
    if (!folder_.empty()) std::filesystem::remove_all(folder_);
  }
  PrivateFolders(const PrivateFolders &) = delete;
  PrivateFolders &operator=(const PrivateFolders &) = delete;

  bool made() const { return !folder_.empty(); }

 private:
  std::string folder_;
  std::vector<std::pair<const char *, std::optional<std::string>>> saved_;
};

#endif
