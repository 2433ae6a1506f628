// The c-source filter through the module loader, against the bitmap host
// of the TIFF tests: the lines it writes and the bitmaps it refuses.
#include <gtest/gtest.h>

#include <string>

#include "filter_test.h"

namespace {

using filtertest::Bitmap;
using filtertest::Bytes;

class CSourceTest : public filtertest::FilterTest {
 protected:
  CSourceTest() : FilterTest("c-source") {}
};

// Builds the string from the whole range, so zero bytes and line ends are compared as well.
std::string text(const Bytes &b) { return std::string(b.begin(), b.end()); }

TEST_F(CSourceTest, EachRowIsALineOfSixDigitsAPixel) {
  // The palette is 256 entries of three zero bytes, so any digits other than zero must be the
  // pixel indices and not colours looked up. Index 16 in the second row gives 000010, and the low
  // grey value 15 is padded to 00000f without being scaled.
  const struct {
    const char *name;
    Bitmap bitmap;
    std::string expected;
  } cases[] = {
      {"RGB 0xFF0000 and 0x00FF80", make(TVD_BITMAP_RGB, 24, 2, 1, {0xFF, 0, 0, 0, 0xFF, 0x80}), "\tff000000ff80\r\n"},
      {"palette values as they are", make(TVD_BITMAP_PALETTE, 8, 3, 2, {1, 0xAB, 255, 0, 16, 9}, Bytes(768, 0)),
       "\t0000010000ab0000ff\r\n\t000000000010000009\r\n"},
      {"grey", make(TVD_BITMAP_GREY, 4, 1, 1, {15}), "\t00000f\r\n"},
  };
  for (const auto &c : cases) {
    // A copy, because the cases are const and savecheck takes a pointer to a bitmap it may change.
    Bitmap source = c.bitmap;
    EXPECT_EQ(savecheck(&source), MODCHECK_YES) << c.name;
    uintptr_t answer = 0;
    EXPECT_EQ(text(save(source, &answer)), c.expected) << c.name;
    EXPECT_EQ(answer, 1u) << c.name;
  }
}

TEST_F(CSourceTest, DeepGreyAndDeepRgbAreRefused) {
  // Pairs the limits from both sides: grey passes at 8 bits and fails at 16, and RGB fails at 32.
  // Black and white is refused by its model even though its depth of 1 is below 9.
  const struct {
    uint16_t model, depth;
    uintptr_t answer;
  } cases[] = {
      {TVD_BITMAP_GREY, 16, MODCHECK_NO}, {TVD_BITMAP_RGB, 32, MODCHECK_NO},  {TVD_BITMAP_GREY, 8, MODCHECK_YES},
      {TVD_BITMAP_BW, 1, MODCHECK_NO},    {TVD_BITMAP_CMYK, 32, MODCHECK_NO}, {TVD_BITMAP_PALETTE, 8, MODCHECK_YES},
  };
  for (const auto &c : cases) {
    // No pixels are given, as the check asks only for the model and depth.
    Bitmap b = make(c.model, c.depth, 2, 2, {});
    EXPECT_EQ(savecheck(&b), c.answer) << c.model << " " << c.depth;
  }
}

TEST_F(CSourceTest, AFullFileFailsTheSave) {
  Bitmap b = make(TVD_BITMAP_RGB, 24, 4, 3, Bytes(36, 7));
  // Starts at 9, a value save does not return, so the 0 below must be its own answer.
  uintptr_t answer = 9;
  const Bytes written = save(b, &answer, {}, 40);  // room for one line of 27 bytes, not two
  EXPECT_EQ(answer, 0u);
  // The first row stays in the file although the save failed: 12 sample bytes of 7 make 24 digits,
  // and with the tab and line end 27 bytes. A second line would need 54.
  EXPECT_EQ(text(written), "\t070707070707070707070707\r\n");
}

}  // namespace
