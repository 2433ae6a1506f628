// What the GTK tests share: the backend started once per suite under the
// private Xvfb (tests skip themselves when it is not GTK), a loop that runs
// until a condition holds, and screenshots saved into the build tree.
#ifndef TALVENOR_APP_TESTS_GTK_FIXTURE_H
#define TALVENOR_APP_TESTS_GTK_FIXTURE_H

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "host.h"
#include "host_testing.h"

class GtkFixture : public testing::Test {
 protected:
  static void SetUpTestSuite() { backend = talvenor::host::Start({}); }
  static void TearDownTestSuite() { talvenor::host::Stop(); }

  // Runs the loop until `done` holds, for at most five seconds of real time.
  static bool runUntil(std::function<bool()> done) {
    return talvenor::host::test::RunUntil(
        [](void *data) { return (*static_cast<std::function<bool()> *>(data))(); }, &done, 5000);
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

#endif
