// What the display library's tests share: an application with a display
// context, and readers of the paths the library builds.
#ifndef TALVENOR_DISP_TESTS_FIXTURE_H
#define TALVENOR_DISP_TESTS_FIXTURE_H

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "TalvenorDisp.h"

// An application record whose resources are the run tree (TALVENOR_RESOURCES)
// and a display context started on it.
class DisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app = createapprecord();
    ASSERT_NE(app, nullptr);
    ASSERT_NE(app->resourcesfolder, nullptr) << "TALVENOR_RESOURCES names the run tree";
    display = TVD_DisplayInitA(app, nullptr);
    ASSERT_NE(display, nullptr);
  }
  void TearDown() override {
    TVD_DisplayExit(display);
    freeapprecord(app);
  }

  apphandle app = nullptr;
  TVD_Display *display = nullptr;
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
