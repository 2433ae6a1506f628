// What the GTK tests share: the backend started once per suite under the
// private Xvfb (tests skip themselves when it is not GTK), a loop that runs
// until a condition holds, screenshots saved into the build tree and read
// back, and private folders for a framework that a test starts.
#ifndef TALVENOR_APP_TESTS_GTK_FIXTURE_H
#define TALVENOR_APP_TESTS_GTK_FIXTURE_H

#include <cairo.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "../layout_table.h"
#include "TalvenorApp.h"
#include "host.h"
#include "host_testing.h"

// A picture a test saved, read back from its PNG file: what a screenshot
// shows is compared with something, not only found to be written.
class Picture {
 public:
  explicit Picture(const std::filesystem::path &file) : surface_(cairo_image_surface_create_from_png(file.c_str())) {}
  ~Picture() { cairo_surface_destroy(surface_); }
  Picture(const Picture &) = delete;
  Picture &operator=(const Picture &) = delete;

  bool valid() const { return cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS; }
  int width() const { return cairo_image_surface_get_width(surface_); }
  int height() const { return cairo_image_surface_get_height(surface_); }
  uint32_t pixel(int x, int y) const {
    const unsigned char *row = cairo_image_surface_get_data(surface_) + y * cairo_image_surface_get_stride(surface_);
    return reinterpret_cast<const uint32_t *>(row)[x] & 0xFFFFFF;
  }

  // The colour most of the rectangle shows; of the whole picture, its
  // background.
  uint32_t dominant(const talvenor::host::Rect &r) const {
    std::map<uint32_t, int> counts;
    for (int y = std::max(0, r.y); y < std::min(height(), r.y + r.height); ++y)
      for (int x = std::max(0, r.x); x < std::min(width(), r.x + r.width); ++x) ++counts[pixel(x, y)];
    if (counts.empty()) return 0;
    return std::ranges::max_element(counts, {}, &std::pair<const uint32_t, int>::second)->first;
  }
  uint32_t background() const { return dominant({0, 0, width(), height()}); }

  // How many pixels of the rectangle differ clearly from `colour`.
  int differing(const talvenor::host::Rect &r, uint32_t colour) const {
    int count = 0;
    for (int y = std::max(0, r.y); y < std::min(height(), r.y + r.height); ++y)
      for (int x = std::max(0, r.x); x < std::min(width(), r.x + r.width); ++x)
        if (distance(pixel(x, y), colour) > 24) ++count;
    return count;
  }

 private:
  static int distance(uint32_t a, uint32_t b) {
    int largest = 0;
    for (int shift : {0, 8, 16})
      largest =
          std::max(largest, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
    return largest;
  }
  cairo_surface_t *surface_;
};

// Saves a picture of the window under `name` in the build tree's
// screenshot folder; answers the file's size, 0 when nothing was saved.
inline uintmax_t savedScreenshot(talvenor::host::Window *window, const char *name) {
  const std::filesystem::path folder = TALVENOR_TEST_OUTPUT;
  std::filesystem::create_directories(folder);
  const std::filesystem::path shot = folder / name;
  std::filesystem::remove(shot);
  if (!talvenor::host::test::SnapshotWindow(window, shot.c_str())) return 0;
  return std::filesystem::file_size(shot);
}

// The same for a framework window, whose picture is then compared with
// its controls: every control that draws something shows pixels of its
// own inside its allocation, none covers another, and labels and buttons
// show their texts whole (the layout table's checks of its tree).
inline uintmax_t checkedScreenshot(const WindowHandle *window, const char *name) {
  const uintmax_t bytes = savedScreenshot(static_cast<talvenor::host::Window *>(window->hostwindow), name);
  if (!bytes) return 0;
  const layout_table::Opened opened = layout_table::readTree(name, window);
  for (const std::string &fault : opened.faults) ADD_FAILURE() << name << ": " << fault;
  const Picture picture(std::filesystem::path(TALVENOR_TEST_OUTPUT) / name);
  EXPECT_TRUE(picture.valid()) << name;
  if (!picture.valid()) return bytes;
  const uint32_t background = picture.background();
  for (const layout_table::Box &box : opened.painted)
    EXPECT_GT(picture.differing(box.rect, background), 2) << name << ": " << box.what << " shows nothing";
  return bytes;
}

class GtkFixture : public testing::Test {
 protected:
  static void SetUpTestSuite() { backend = talvenor::host::Start({}); }
  static void TearDownTestSuite() { talvenor::host::Stop(); }

  // Runs the loop until `done` holds, for at most `limitMs` of real time.
  static bool runUntil(std::function<bool()> done, int32_t limitMs = 5000) {
    return talvenor::host::test::RunUntil([](void *data) { return (*static_cast<std::function<bool()> *>(data))(); },
                                          &done, limitMs);
  }

  static uintmax_t saveScreenshot(talvenor::host::Window *window, const char *name) {
    return savedScreenshot(window, name);
  }
  static uintmax_t saveScreenshot(const WindowHandle *window, const char *name) {
    return checkedScreenshot(window, name);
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
