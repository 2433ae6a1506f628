// What the display library's tests share: a resources folder of their own,
// an application with a display context on it, and readers of the paths the
// library builds.
#ifndef TALVENOR_DISP_TESTS_FIXTURE_H
#define TALVENOR_DISP_TESTS_FIXTURE_H

#include <cups/cups.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TalvenorDisp.h"
#include "TalvenorApp_testing.h"

// An environment variable set for a test's lifetime, and restored after.
class ScopedVariable {
 public:
  ScopedVariable(const char *name, const std::string &value) : name_(name) {
    if (const char *old = getenv(name)) saved_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedVariable() {
    if (saved_)
      setenv(name_.c_str(), saved_->c_str(), 1);
    else
      unsetenv(name_.c_str());
  }
  ScopedVariable(const ScopedVariable &) = delete;
  ScopedVariable &operator=(const ScopedVariable &) = delete;

 private:
  std::string name_;
  std::optional<std::string> saved_;
};

// A resources folder of the test's own, named by TALVENOR_RESOURCES while it
// lives: the run tree's resource file and colour profiles, and the test
// printer drivers asked for (file names in the build's test Printers folder).
// The home and configuration folders point into it too, so that nothing the
// library writes there (the font caches) reaches the user's.
class PrivateResources {
 public:
  explicit PrivateResources(const std::vector<std::string> &printers) {
    namespace fs = std::filesystem;
    char pattern[] = "/tmp/talvenor-disp-XXXXXX";
    if (!mkdtemp(pattern)) return;
    root_ = pattern;
    fs::create_directories(root_ / "home");
    fs::create_directories(root_ / "config");
    home_.emplace("HOME", (root_ / "home").string());
    config_.emplace("XDG_CONFIG_HOME", (root_ / "config").string());
    data_.emplace("XDG_DATA_HOME", (root_ / "home" / "data").string());
    // No CUPS server answers there: the machine's printers stay out of the
    // tests. CUPS reads the variable again once its server is cleared.
    cups_.emplace("CUPS_SERVER", (root_ / "no-cups.sock").string());
    cupsSetServer(nullptr);
    const fs::path run(TALVENOR_RUN_DIR);
    fs::create_directory(root_ / "Profiles");
    fs::create_directory(root_ / "Printers");
    fs::create_symlink(run / "TalvenorDisp.rsc", root_ / "TalvenorDisp.rsc");
    // Each profile on its own, so that nothing a test writes reaches the run tree.
    for (const fs::directory_entry &profile : fs::directory_iterator(run / "Profiles"))
      fs::create_symlink(profile.path(), root_ / "Profiles" / profile.path().filename());
    for (const std::string &printer : printers)
      fs::copy_file(fs::path(TALVENOR_TEST_PLUGIN_DIR) / "Printers" / printer, root_ / "Printers" / printer);
    if (const char *old = getenv("TALVENOR_RESOURCES")) saved_ = old;
    setenv("TALVENOR_RESOURCES", root_.c_str(), 1);
  }
  ~PrivateResources() {
    if (root_.empty()) return;
    if (saved_.empty())
      unsetenv("TALVENOR_RESOURCES");
    else
      setenv("TALVENOR_RESOURCES", saved_.c_str(), 1);
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
    cups_.reset();
    cupsSetServer(nullptr);
  }
  PrivateResources(const PrivateResources &) = delete;
  PrivateResources &operator=(const PrivateResources &) = delete;

  bool made() const { return !root_.empty(); }
  const std::filesystem::path &root() const { return root_; }

 private:
  std::filesystem::path root_;
  std::string saved_;
  std::optional<ScopedVariable> home_, config_, data_, cups_;
};

// An application record as the library's tests start it: named, so that it
// has a preferences folder, with the built-in character sets, as the
// program's start makes them, and with DEBUG holding `debug`, by default
// leaving the system's font folders out of the font catalogue.
inline apphandle createTestApp(const char *debug = "NOSYSTEMFONTPATHS") {
  apphandle app = createapprecord();
  if (!app) return nullptr;
  TV_SetAppAttr(app, APPATTR_Name, "DisplayTests", TAG_END);
  InitCharacterSets(app);
  const char *words[] = {"DEBUG", debug};
  TV_SetAppArgCV(app, 2, words);
  return app;
}

// The test printer drivers: "PostScript", "Bitmap" (raster) and "draft" (raster).
inline const std::vector<std::string> kTestPrinters = {"testps.prt", "testraster.prt", "testdraft.prt"};

// An application record on a resources folder of the test's own, holding the
// printer drivers the test asks for, and a display context started on it.
class DisplayTest : public ::testing::Test {
 protected:
  explicit DisplayTest(std::vector<std::string> printers = {}) : printers_(std::move(printers)) {}

  void SetUp() override {
    resources_ = std::make_unique<PrivateResources>(printers_);
    ASSERT_TRUE(resources_->made());
    app = createTestApp();
    ASSERT_NE(app, nullptr);
    ASSERT_NE(app->resourcesfolder, nullptr);
    display = TVD_DisplayInitA(app, nullptr);
    ASSERT_NE(display, nullptr);
    // Listed as the first print setup or printer output lists them.
    ASSERT_EQ(initprintsetup(display), 1);
  }
  void TearDown() override {
    TVD_DisplayExit(display);
    freeapprecord(app);
    resources_.reset();
  }

  apphandle app = nullptr;
  TVD_Display *display = nullptr;

 private:
  std::vector<std::string> printers_;
  std::unique_ptr<PrivateResources> resources_;
};

// One element of a path, its coordinates as stored.
struct Element {
  uint16_t type;
  std::vector<double> values;
  bool operator==(const Element &) const = default;
};

inline std::vector<Element> elementsOf(TVD_Path *path) {
  std::vector<Element> out;
  const auto *data = static_cast<const uint8_t *>(TV_MHLock(path->elements));
  for (uint32_t at = 0; at < path->length;) {
    uint16_t type;
    std::memcpy(&type, data + at, sizeof type);
    const size_t values = type == TVD_PATH_CURVETO ? 6 : type == TVD_PATH_CLOSEPATH ? 0 : 2;
    Element e{type, std::vector<double>(values)};
    for (size_t i = 0; i < values; ++i) std::memcpy(&e.values[i], data + at + 4 + i * sizeof(double), sizeof(double));
    out.push_back(e);
    at += values ? 4 + static_cast<uint32_t>(values * sizeof(double)) : 2;
  }
  TV_MHUnlock(path->elements);
  return out;
}

#endif
