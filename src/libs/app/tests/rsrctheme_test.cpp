// Icon themes: the host functions through which bitmap filters make, read
// and write icon images.
#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "rsrc_fixture.h"

namespace {

// Calls the host functions directly on one bitmap, without a filter in between. An icon with no
// parts is loaded so that the bitmap has a valid handle and icon id to point at.
class ThemeBitmapTest : public RsrcTest {
 protected:
  void SetUp() override {
    RsrcTest::SetUp();
    ASSERT_NE(load("ICON #7\n"), nullptr);
    bitmap.handle = handle;
    bitmap.iconid = 7;
  }
  // The image is released before the base class takes its own things down, because the bitmap
  // still refers to the handle.
  void TearDown() override {
    Mfreebm_themeicon(&bitmap);
    RsrcTest::TearDown();
  }

  // The tags are taken by value, so the end mark goes onto a copy and callers leave it out. The
  // answer is the address of the bitmap on success and null on refusal.
  void *make(uint32_t width, uint32_t height, uint32_t depth, std::vector<TagItem> tags) {
    tags.push_back({TAG_END, 0});
    return Mnewbm_themeicon(&bitmap, width, height, depth, tags.data());
  }

  // Zeroed from the start, because googletest runs TearDown even when an ASSERT in SetUp failed,
  // and the free function must then not see stray pointers.
  ThemeIconBitmap bitmap{};
};

const TagItem kRGB = {BMATTR_ColorModel, BMCOLOR_RGB};

// An image needs both the RGB colour model and a depth that is accepted: 8 bits, a missing model,
// another model and a side one above the limit are each refused and leave no image behind. A
// resolution that is not given becomes 72.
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
  // Pixels take four bytes each, so 16 * 4 pixels are 256 bytes, and a new image starts out all
  // zero.
  EXPECT_TRUE(std::all_of(bitmap.image->pixels, bitmap.image->pixels + 16 * 4 * 4, [](uint8_t b) { return b == 0; }));
  EXPECT_EQ(make(8, 8, 24, {kRGB}), &bitmap);  // a second image replaces the first
  EXPECT_EQ(bitmap.image->width, 8);
}

TEST_F(ThemeBitmapTest, AttributesAnswerTheImage) {
  ASSERT_NE(make(20, 10, 24, {kRGB, {BMATTR_ResolutionY, 150}}), nullptr);
  uint16_t values[11];
  // The filler shows which values were written: the last tag is unknown, so its 0xABCD must
  // survive the call.
  std::fill(std::begin(values), std::end(values), 0xABCD);
  const uint32_t tags[] = {BMATTR_ColorModel, BMATTR_ResolutionX,  BMATTR_ResolutionY,      BMATTR_Width,
                           BMATTR_Height,     BMATTR_BitsPerPixel, BMATTR_BitsPerComponent, BMATTR_ColorSpace,
                           BMATTR_KeepAlpha,  BMATTR_Components,   TAG_USER + 0x99};
  std::vector<TagItem> list;
  // Each tag carries the address of a 16-bit result, so the answers land in the order of the tags
  // array and are compared by index below.
  for (size_t i = 0; i < std::size(tags); ++i) list.push_back({tags[i], reinterpret_cast<uintptr_t>(&values[i])});
  list.push_back({TAG_END, 0});
  Mgetattr_themeicon(&bitmap, list.data());
  EXPECT_EQ(std::vector<uint16_t>(values, values + 11),
            (std::vector<uint16_t>{3, 72, 150, 20, 10, 24, 8, 3, 0, 3, 0xABCD}));
  // Turning alpha on changes derived answers as well: bits per pixel go from 24 to 32 and
  // components from 3 to 4, while the list of result addresses is simply used again.
  const TagItem keep[] = {{BMATTR_KeepAlpha, 1}, {BMATTR_ResolutionX, 96}, {TAG_END, 0}};
  Msetattr_themeicon(&bitmap, keep);
  Mgetattr_themeicon(&bitmap, list.data());
  EXPECT_EQ(values[1], 96);
  EXPECT_EQ(values[5], 32);
  EXPECT_EQ(values[9], 4);
}

// Rows are clipped at the right edge. From column 14 of 16 only two pixels fit, yet the call still
// answers 1; a start outside the image answers 0. Words are laid out as alpha, red, green, blue.
TEST_F(ThemeBitmapTest, RowsAreWrittenAndReadWithinTheImage) {
  ASSERT_NE(make(16, 2, 24, {kRGB}), nullptr);
  const std::array<uint32_t, 3> words = {0x80112233, 0x7F445566, 0x00778899};
  EXPECT_EQ(Mwritebmrow_themeicon(&bitmap, 14, 0, 3, const_cast<uint32_t *>(words.data())), 1);  // 2 fit
  EXPECT_EQ(Mwritebmrow_themeicon(&bitmap, 0, 2, 1, const_cast<uint32_t *>(words.data())), 0);   // no row 2
  EXPECT_EQ(Mwritebmrow_themeicon(&bitmap, 16, 0, 1, const_cast<uint32_t *>(words.data())), 0);  // no column 16
  EXPECT_EQ(Mwritebmrow_themeicon(&bitmap, 0, 0, 0, nullptr), 1);

  std::array<uint32_t, 4> back;
  back.fill(0xDEADBEEF);
  // Four pixels are asked for and two exist, so the last two words keep their filler. The alpha
  // values 0x80 and 0x7F written before come back as 0xFF.
  EXPECT_EQ(Mreadbmrow_themeicon(&bitmap, 14, 0, 4, back.data()), 1);
  EXPECT_EQ(back, (std::array<uint32_t, 4>{0xFF112233, 0xFF445566, 0xDEADBEEF, 0xDEADBEEF}))
      << "without keep-alpha every pixel is opaque";

  const uint8_t argb[] = {0x40, 1, 2, 3, 0x50, 4, 5, 6};
  const uint8_t rgb[] = {7, 8, 9};
  EXPECT_EQ(Mwritebmrowa_themeicon(&bitmap, 0, 1, 1, const_cast<uint8_t *>(rgb)), 1);
  // The alpha setting decides the byte layout a row write expects: three bytes a pixel before this
  // line, four after it, alpha first. Reading gives four bytes, so three pixels fill 12 of the 16
  // and the rest stays 0xEE. The pixel written without alpha reads back as opaque.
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
  // 16 - 10 = 6 pixels are delivered, so 94 * 4 = 376 bytes keep the filler. The count is exact
  // because the new image holds only zero bytes, none of which can be mistaken for 0xEE.
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 0xEE), (100 - 6) * 4);
}

// The first call has a bitmap whose image was never made, the others no bitmap at all. Calls with
// an answer give 0 or null, and the rest just return.
TEST_F(ThemeBitmapTest, NothingHappensWithoutAnImage) {
  uint32_t word = 0;
  EXPECT_EQ(Mreadbmrow_themeicon(&bitmap, 0, 0, 1, &word), 0);
  EXPECT_EQ(Mwritebmrowa_themeicon(nullptr, 0, 0, 1, &word), 0);
  Mfreebm_themeicon(nullptr);
  Mgetattr_themeicon(nullptr, nullptr);
  EXPECT_EQ(Mnewbm_themeicon(nullptr, 1, 1, 24, nullptr), nullptr);
}

}  // namespace

namespace {

// ------------------------------------------------------------------ themes

namespace fs = std::filesystem;

// A theme image in the test filter's file form.
std::string themeFile(uint16_t width, uint16_t height, uint8_t depth, uint8_t alpha,
                      const std::vector<uint32_t> &argb) {
  // The header is the mark, width and height with the high byte first, then depth, the alpha flag
  // and the resolution. A width of 2 is thus written as 00 02.
  std::string out = "TVBM";
  for (uint16_t value : {width, height}) {
    out += static_cast<char>(value >> 8);
    out += static_cast<char>(value);
  }
  out += static_cast<char>(depth);
  out += static_cast<char>(alpha);
  // The length is given because the text begins with a zero byte, at which a plain string literal
  // would end.
  out += std::string("\0\x60", 2);  // 96 dots per inch
  // Each pixel takes four bytes whatever the depth says, highest first: 0x80112233 becomes 80 11
  // 22 33.
  for (uint32_t word : argb)
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(word >> shift);
  return out;
}

class ThemeTest : public RsrcTest {
 protected:
  // The application's resources folder is pointed at the test's own directory, so only the filters
  // installed there are found. Icon 1200 gets two images, which lets tests tell replacing from
  // adding and the last image from the first.
  void SetUp() override {
    RsrcTest::SetUp();
    OS_FreeMemory(app->resourcesfolder);
    app->resourcesfolder = TV_DuplicateString(app, root().c_str());
    fs::create_directory(path("Filters"));
    install("ThemeBitmap.gfl");
    ASSERT_NE(load("ICON #7\nICONPART 1 8 1\nFF\nICONPART 24 1 1\n112233\n"
                   "ICON #9\nICONPART 24 1 1\n445566\n"
                   "ICON #1200\nICONPART 24 1 1\n778899\nICONPART 24 2 1\nAABBCCDDEEFF\n"),
              nullptr);
  }
  // The copy throws if the Filters folder is missing or the file is already there, so SetUp
  // creates the folder first and a test installs each plugin once.
  void install(const char *plugin) {
    fs::copy_file(fs::path(TALVENOR_TEST_PLUGIN_DIR) / "Filters" / plugin, path(std::string("Filters/") + plugin));
  }

  // A missing icon gives an empty vector, so callers check the size or use at() before taking an
  // image.
  std::vector<RsrcIconImage *> images(RsrcHandle *from, uint16_t id) {
    auto *icon = TV_GetIconRH(app, from, id);
    return icon ? records<RsrcIconImage>(icon->images) : std::vector<RsrcIconImage *>{};
  }

  // Packs the stored bytes with red on top and alpha at the bottom. Theme files put alpha first,
  // so 0x80112233 in a file is expected here as 0x11223380.
  static std::vector<uint32_t> rgba(const RsrcIconImage *image) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i < size_t{image->width} * image->height; ++i) {
      const uint8_t *p = image->pixels + i * 4;
      out.push_back(uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]);
    }
    return out;
  }

  // Keeps what the call prints in debug, so that messages can be counted just as after a load.
  int32_t append(const char *theme) {
    testing::internal::CaptureStdout();
    const int32_t answer = RSRC_AppendTheme(handle, resourceFile().c_str(), 0, theme);
    debug = testing::internal::GetCapturedStdout();
    return answer;
  }
};

// The icon id comes from the file name, whatever the case of the prefix or the extension. A good
// image takes the place of all earlier ones, so icon 1200 drops from two to one, and icon 55 is
// made anew. Files that cannot be used are passed over without failing the call.
TEST_F(ThemeTest, ThemeImagesReplaceTheIconsOfTheirIds) {
  write("Dark/Sample_1200.png", themeFile(2, 1, 24, 0, {0x00102030, 0xFF405060}));
  write("Dark/sample_7.tif", themeFile(1, 2, 32, 1, {0x80112233, 0x00445566}));
  write("Dark/Sample_55.bin", themeFile(1, 1, 24, 0, {0x0A0B0C}));
  write("Dark/Sample_9.txt", "not an image the filter reads");
  write("Dark/Sample_8.pal", themeFile(1, 1, 8, 0, {0}));
  write("Dark/Sample_70000.png", themeFile(1, 1, 24, 0, {0}));
  write("Dark/Sample_x.png", themeFile(1, 1, 24, 0, {0}));
  write("Dark/Other_3.png", themeFile(1, 1, 24, 0, {0}));
  fs::create_directory(path("Dark/Sample_5.dir"));
  ASSERT_EQ(append("Dark"), 1);

  ASSERT_EQ(images(handle, 1200).size(), 1u);
  RsrcIconImage *wide = images(handle, 1200)[0];
  EXPECT_EQ(wide->depth, 24);
  EXPECT_EQ(wide->xres, 96);
  EXPECT_EQ(rgba(wide), (std::vector<uint32_t>{0x102030FF, 0x405060FF})) << "read without alpha: opaque";
  ASSERT_EQ(images(handle, 7).size(), 1u);
  EXPECT_EQ(rgba(images(handle, 7)[0]), (std::vector<uint32_t>{0x11223380, 0x44556600})) << "alpha kept";
  EXPECT_EQ(TV_GetIconItem(app, TV_GetIconRH(app, handle, 7)), images(handle, 7)[0]);
  ASSERT_EQ(images(handle, 55).size(), 1u);
  // The file for icon 9 could not be read, so the image from the resource text must still be
  // there.
  EXPECT_EQ(rgba(images(handle, 9).at(0)), (std::vector<uint32_t>{0x445566FF})) << "no filter read it";
  EXPECT_EQ(TV_GetIconRH(app, handle, 8), nullptr) << "a palette image is refused";
  EXPECT_EQ(TV_GetIconRH(app, handle, 3), nullptr);
  EXPECT_EQ(count("theme image"), 3) << debug;
  EXPECT_EQ(count("icon id out of range"), 1);
}

// A theme that is not found is no error: the answer is 1 and the icons stay as they were. The same
// answer comes for a missing theme name or handle.
TEST_F(ThemeTest, AThemeIsLookedForInLocaleAndMayBeMissing) {
  ASSERT_EQ(append("Nowhere"), 1);
  EXPECT_EQ(images(handle, 9).size(), 1u);
  write("Locale/Light/Sample_9.png", themeFile(1, 1, 24, 0, {0x00ABCDEF}));
  ASSERT_EQ(append("Light"), 1);
  EXPECT_EQ(rgba(images(handle, 9)[0]), (std::vector<uint32_t>{0xABCDEFFF}));
  EXPECT_EQ(RSRC_AppendTheme(handle, resourceFile().c_str(), 0, nullptr), 1);
  EXPECT_EQ(RSRC_AppendTheme(nullptr, resourceFile().c_str(), 0, "Light"), 1);
}

// The first export runs without the PNG filter: it reports that, writes no files and still answers
// 1. Once the filter is installed the same call works, and the files are read back through a
// second handle to compare pixels.
TEST_F(ThemeTest, ExportWritesTheLastImageOfEachIconThroughThePngFilter) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(RSRC_ExportTheme(handle, resourceFile().c_str(), 0, "Mine"), 1);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("the PNG filter is missing"), std::string::npos);
  EXPECT_TRUE(names(path("Locale/Mine")).empty());

  install("PNG.gfl");
  EXPECT_EQ(RSRC_ExportTheme(handle, resourceFile().c_str(), 0, "Mine"), 1);
  EXPECT_EQ(names(path("Locale/Mine")), (std::vector<std::string>{"Sample_1200.png", "Sample_7.png", "Sample_9.png"}));

  RsrcHandle *fresh = RSRC_CreateRsrcHandle(app, write("Other/Sample.rsc", "ICON #7\nICONPART 1 8 1\n00\n").c_str());
  ASSERT_NE(fresh, nullptr);
  // Moves the exported folder next to the second resource file, since a theme is searched for from
  // the folder of the file named in the call.
  fs::rename(path("Locale/Mine"), path("Other/Mine"));
  EXPECT_EQ(RSRC_AppendTheme(fresh, path("Other/Sample.rsc").c_str(), 0, "Mine"), 1);
  for (uint16_t id : {7, 9, 1200}) {
    ASSERT_EQ(images(fresh, id).size(), 1u) << id;
    // back() is the image that was exported. For icon 1200 that is the two-pixel one, AABBCC and
    // DDEEFF, not the single pixel before it.
    EXPECT_EQ(rgba(images(fresh, id)[0]), rgba(images(handle, id).back())) << id;
  }
  RSRC_DestroyRsrcHandle(fresh);
}

}  // namespace
