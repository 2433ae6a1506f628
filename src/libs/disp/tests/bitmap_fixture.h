// What the bitmap tests share: a display context whose bitmaps are freed
// with the test, the program settings that scratch files follow, a scratch
// folder of the test's own, and the memory budget that makes memory short.
#ifndef TALVENOR_DISP_TESTS_BITMAP_FIXTURE_H
#define TALVENOR_DISP_TESTS_BITMAP_FIXTURE_H

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "TalvenorDisp_testing.h"
#include "bitmap_internal.h"
#include "disp_fixture.h"

class BitmapTest : public DisplayTest {
 protected:
  void TearDown() override {
    TVD_TestSetMemoryBudget(0);
    TVD_TestSetScratchCap(0);
    for (TVD_Bitmap *made : kept) TVD_FreeBitmap(made);
    kept.clear();
    DisplayTest::TearDown();
    std::error_code ignored;
    if (!scratch.empty()) std::filesystem::remove_all(scratch, ignored);
  }

  // A bitmap freed with the test (NULL stays NULL).
  TVD_Bitmap *keep(TVD_Bitmap *bitmap) {
    if (bitmap) kept.push_back(bitmap);
    return bitmap;
  }
  // Frees a kept bitmap now.
  void drop(TVD_Bitmap *bitmap) {
    std::erase(kept, bitmap);
    TVD_FreeBitmap(bitmap);
  }

  void setting(const char *key, const char *value) {
    const char *words[] = {key, value};
    TV_SetAppArgCV(app, 2, words);
  }

  // A folder of the test's own named by SETSCRATCHPATH.
  void useScratchFolder() {
    char pattern[] = "/tmp/talvenor-scratch-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    scratch = pattern;
    setting("SETSCRATCHPATH", pattern);
  }

  // The scratch files in the folder, by name.
  std::vector<std::string> scratchFiles() const {
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(scratch)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  // The number in the name of a bitmap's scratch file.
  static int scratchNumber(const TVD_Bitmap *bitmap) {
    const std::string path = bitmap->scratchpath ? bitmap->scratchpath : "";
    const size_t dot = path.rfind("BMVM.");
    return dot == std::string::npos ? -1 : std::stoi(path.substr(dot + 5));
  }

  static size_t residentBlocks(const TVD_Bitmap *bitmap) {
    size_t count = 0;
    for (uint32_t i = 0; i < bitmap->blockcount; ++i) count += bitmap->blocks[i].resident ? 1 : 0;
    return count;
  }

  std::vector<TVD_Bitmap *> kept;
  std::filesystem::path scratch;
};

// Fills every pixel of a bitmap of a byte a channel with bytes made from its
// coordinates, so that any pixel out of place shows.
inline uint8_t patternByte(uint32_t x, uint32_t y, uint32_t k) {
  return static_cast<uint8_t>(x * 7 + y * 13 + k * 101);
}

inline bool writePattern(TVD_Bitmap *bitmap) {
  std::vector<uint8_t> row(size_t(bitmap->width) * bitmap->bytesperpixel);
  for (uint32_t y = 0; y < bitmap->height; ++y) {
    for (uint32_t x = 0; x < bitmap->width; ++x)
      for (uint32_t k = 0; k < bitmap->bytesperpixel; ++k) row[x * bitmap->bytesperpixel + k] = patternByte(x, y, k);
    if (!TVD_WriteBitmapRowA(bitmap, 0, static_cast<uint16_t>(y), bitmap->width, row.data())) return false;
  }
  return true;
}

// Whether every pixel still holds the pattern.
inline bool holdsPattern(TVD_Bitmap *bitmap) {
  std::vector<uint8_t> row(size_t(bitmap->width) * bitmap->bytesperpixel);
  for (uint32_t y = 0; y < bitmap->height; ++y) {
    if (!TVD_ReadBitmapRowA(bitmap, 0, static_cast<uint16_t>(y), bitmap->width, row.data())) return false;
    for (uint32_t x = 0; x < bitmap->width; ++x)
      for (uint32_t k = 0; k < bitmap->bytesperpixel; ++k)
        if (row[x * bitmap->bytesperpixel + k] != patternByte(x, y, k)) return false;
  }
  return true;
}

#endif
