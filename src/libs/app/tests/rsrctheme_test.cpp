// Icon themes: the host functions through which bitmap filters make, read
// and write icon images.
#include <algorithm>
#include <array>
#include <vector>

#include "rsrc_fixture.h"

namespace {

class ThemeBitmapTest : public RsrcTest {
 protected:
  void SetUp() override {
    RsrcTest::SetUp();
    ASSERT_NE(load("ICON #7\n"), nullptr);
    bitmap.handle = handle;
    bitmap.iconid = 7;
  }
  void TearDown() override {
    Mfreebm_themeicon(&bitmap);
    RsrcTest::TearDown();
  }

  void *make(uint32_t width, uint32_t height, uint32_t depth, std::vector<TagItem> tags) {
    tags.push_back({TAG_END, 0});
    return Mnewbm_themeicon(&bitmap, width, height, depth, tags.data());
  }

  ThemeIconBitmap bitmap{};
};

const TagItem kRGB = {BMATTR_ColorModel, BMCOLOR_RGB};

TEST_F(ThemeBitmapTest, OnlyTrueColourImagesAreMade) {
  EXPECT_EQ(make(16, 16, 8, {kRGB}), nullptr);
  EXPECT_EQ(make(16, 16, 24, {}), nullptr);
  EXPECT_EQ(make(16, 16, 24, {{BMATTR_ColorModel, 1}}), nullptr);
  EXPECT_EQ(make(RSRC_ICONMAXSIDE + 1, 16, 24, {kRGB}), nullptr);
  EXPECT_EQ(bitmap.image, nullptr);
  ASSERT_EQ(make(16, 4, 32, {kRGB, {BMATTR_ResolutionX, 300}, {BMATTR_KeepAlpha, 1}}), &bitmap);
  ASSERT_NE(bitmap.image, nullptr);
  EXPECT_EQ(bitmap.image->depth, 32);
  EXPECT_EQ(bitmap.image->xres, 300);
  EXPECT_EQ(bitmap.image->yres, 72);
  EXPECT_EQ(bitmap.keepalpha, 1);
  EXPECT_TRUE(std::all_of(bitmap.image->pixels, bitmap.image->pixels + 16 * 4 * 4, [](uint8_t b) { return b == 0; }));
  EXPECT_EQ(make(8, 8, 24, {kRGB}), &bitmap);  // a second image replaces the first
  EXPECT_EQ(bitmap.image->width, 8);
}

TEST_F(ThemeBitmapTest, AttributesAnswerTheImage) {
  ASSERT_NE(make(20, 10, 24, {kRGB, {BMATTR_ResolutionY, 150}}), nullptr);
  uint16_t values[11];
  std::fill(std::begin(values), std::end(values), 0xABCD);
  const uint32_t tags[] = {BMATTR_ColorModel, BMATTR_ResolutionX, BMATTR_ResolutionY,     BMATTR_Width,
                           BMATTR_Height,     BMATTR_BitsPerPixel, BMATTR_BitsPerComponent, BMATTR_ColorSpace,
                           BMATTR_KeepAlpha,  BMATTR_Components,  TAG_USER + 0x99};
  std::vector<TagItem> list;
  for (size_t i = 0; i < std::size(tags); ++i) list.push_back({tags[i], reinterpret_cast<uintptr_t>(&values[i])});
  list.push_back({TAG_END, 0});
  Mgetattr_themeicon(&bitmap, list.data());
  EXPECT_EQ(std::vector<uint16_t>(values, values + 11),
            (std::vector<uint16_t>{3, 72, 150, 20, 10, 24, 8, 3, 0, 3, 0xABCD}));
  const TagItem keep[] = {{BMATTR_KeepAlpha, 1}, {BMATTR_ResolutionX, 96}, {TAG_END, 0}};
  Msetattr_themeicon(&bitmap, keep);
  Mgetattr_themeicon(&bitmap, list.data());
  EXPECT_EQ(values[1], 96);
  EXPECT_EQ(values[5], 32);
  EXPECT_EQ(values[9], 4);
}

TEST_F(ThemeBitmapTest, RowsAreWrittenAndReadWithinTheImage) {
  ASSERT_NE(make(16, 2, 24, {kRGB}), nullptr);
  const std::array<uint32_t, 3> words = {0x80112233, 0x7F445566, 0x00778899};
  EXPECT_EQ(Mwritebmrow_themeicon(&bitmap, 14, 0, 3, const_cast<uint32_t *>(words.data())), 1);  // 2 fit
  EXPECT_EQ(Mwritebmrow_themeicon(&bitmap, 0, 2, 1, const_cast<uint32_t *>(words.data())), 0);   // no row 2
  EXPECT_EQ(Mwritebmrow_themeicon(&bitmap, 16, 0, 1, const_cast<uint32_t *>(words.data())), 0);  // no column 16
  EXPECT_EQ(Mwritebmrow_themeicon(&bitmap, 0, 0, 0, nullptr), 1);

  std::array<uint32_t, 4> back;
  back.fill(0xDEADBEEF);
  EXPECT_EQ(Mreadbmrow_themeicon(&bitmap, 14, 0, 4, back.data()), 1);
  EXPECT_EQ(back, (std::array<uint32_t, 4>{0xFF112233, 0xFF445566, 0xDEADBEEF, 0xDEADBEEF}))
      << "without keep-alpha every pixel is opaque";

  const uint8_t argb[] = {0x40, 1, 2, 3, 0x50, 4, 5, 6};
  const uint8_t rgb[] = {7, 8, 9};
  EXPECT_EQ(Mwritebmrowa_themeicon(&bitmap, 0, 1, 1, const_cast<uint8_t *>(rgb)), 1);
  bitmap.keepalpha = 1;
  EXPECT_EQ(Mwritebmrowa_themeicon(&bitmap, 1, 1, 2, const_cast<uint8_t *>(argb)), 1);
  std::array<uint8_t, 16> bytes;
  bytes.fill(0xEE);
  EXPECT_EQ(Mreadbmrowa_themeicon(&bitmap, 0, 1, 3, bytes.data()), 1);
  EXPECT_EQ(bytes, (std::array<uint8_t, 16>{0xFF, 7, 8, 9, 0x40, 1, 2, 3, 0x50, 4, 5, 6, 0xEE, 0xEE, 0xEE, 0xEE}));
}

TEST_F(ThemeBitmapTest, ReadingFromColumnTenOfSixteenGivesSixPixels) {
  ASSERT_NE(make(16, 1, 32, {kRGB, {BMATTR_KeepAlpha, 1}}), nullptr);
  std::vector<uint8_t> bytes(100 * 4, 0xEE);
  EXPECT_EQ(Mreadbmrowa_themeicon(&bitmap, 10, 0, 100, bytes.data()), 1);
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 0xEE), (100 - 6) * 4);
}

TEST_F(ThemeBitmapTest, NothingHappensWithoutAnImage) {
  uint32_t word = 0;
  EXPECT_EQ(Mreadbmrow_themeicon(&bitmap, 0, 0, 1, &word), 0);
  EXPECT_EQ(Mwritebmrowa_themeicon(nullptr, 0, 0, 1, &word), 0);
  Mfreebm_themeicon(nullptr);
  Mgetattr_themeicon(nullptr, nullptr);
  EXPECT_EQ(Mnewbm_themeicon(nullptr, 1, 1, 24, nullptr), nullptr);
}

}  // namespace
