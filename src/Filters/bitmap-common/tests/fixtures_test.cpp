// The GIF, BMP, PCX, PICT and Mac paint fixtures of
// scripts/gen-bitmap-fixtures.sh read through their filters: each gives
// exactly the pixels netpbm (ImageMagick for PICT) reads from it, in the
// colour model and at the resolution its format asks for, and the forms a
// filter refuses are refused.
#include <gtest/gtest.h>

#include <string>

#include "filter_test.h"

namespace {

using filtertest::Bitmap;
using filtertest::Bytes;

// Unlike FilterTest, which is tied to one filter name, this fixture picks the filter at each load.
// The load opens the module, hands it the bytes as a memory file together with the host's function
// table, and takes the module's answer as the bitmap. Opened modules gather in `opened` and stay
// open until TearDown.
class FixtureTest : public testing::Test {
 protected:
  void SetUp() override {
    app = createapprecord();
    ASSERT_NE(app, nullptr);
  }
  // The modules were opened with `app`, so they are closed before its record is freed.
  void TearDown() override {
    for (List *modules : opened) TV_CloseModule(modules);
    freeapprecord(app);
  }

  Bitmap *load(const char *filter, const Bytes &bytes, bool headerless) {
    List *modules = TV_OpenModule(app, MODTYPE_FILTER, MODSUB_FILTER_BITMAP, MODINFO_Name, filter, TAG_END);
    // A filter that cannot be opened gives the same null as a refused file.
    if (!modules) return nullptr;
    opened.push_back(modules);
    MHandle handle = TV_MHAlloc(app, bytes.size(), 0);
    if (!bytes.empty()) std::memcpy(handle->data, bytes.data(), bytes.size());
    FileHandle *file = TV_OpenMHandleFile(app, handle, OSFILE_MODE_READ, FHOPEN_Length, bytes.size(), TAG_END);
    // Held in a local because the module receives only a pointer to its entries, which must last
    // through the call.
    const std::vector<ModuleFunction> table = host.table();
    // The headerless tag carries 0 as its data, so its presence alone is the signal; otherwise
    // TAG_IGNORE takes its place and the pair is passed over.
    const uintptr_t answer = TV_DoModule(modules, MODCMD_Load, MODSUB_FILTER_BITMAP, nullptr, MODINFO_Name, filter,
                                         MODTAG_File, file, MODTAG_HostFunctions, table.data(), MODTAG_NoInteraction, 1,
                                         headerless ? TAG_USER + 0xDA : TAG_IGNORE, 0, TAG_END);
    // The file reads from the handle's memory, so it is closed before that memory is freed.
    TV_CloseFile(file);
    TV_MHFree(handle);
    return reinterpret_cast<Bitmap *>(answer);
  }

  apphandle app = nullptr;
  bitmaphost::BitmapHost host;
  std::vector<List *> opened;
};

TEST_F(FixtureTest, EachFixtureGivesTheToolsPixels) {
  // `headerless` stays false unless a row sets it, as only the .dib row does.
  const struct {
    const char *file, *filter;
    uint16_t model, dpi;
    bool headerless = false;
  } cases[] = {
      {"gif87.gif", "GIF", TVD_BITMAP_PALETTE, 75},
      {"gif89-control.gif", "GIF", TVD_BITMAP_PALETTE, 75},
      {"gif-interlaced.gif", "GIF", TVD_BITMAP_PALETTE, 75},
      {"gif-two-images.gif", "GIF", TVD_BITMAP_PALETTE, 75},
      {"gif-gifbuild.gif", "GIF", TVD_BITMAP_PALETTE, 75},
      {"bmp-1.bmp", "BMP", TVD_BITMAP_PALETTE, 75},
      {"bmp-4.bmp", "BMP", TVD_BITMAP_PALETTE, 75},
      {"bmp-8.bmp", "BMP", TVD_BITMAP_PALETTE, 75},
      {"bmp-24.bmp", "BMP", TVD_BITMAP_RGB, 75},
      {"bmp-32.bmp", "BMP", TVD_BITMAP_RGB, 75},
      {"bmp-565.bmp", "BMP", TVD_BITMAP_RGB, 75},
      {"bmp-topdown.bmp", "BMP", TVD_BITMAP_RGB, 75},
      {"bmp-headerless.dib", "BMP", TVD_BITMAP_PALETTE, 75, true},
      {"pcx-1.pcx", "PCX", TVD_BITMAP_PALETTE, 64},
      {"pcx-1-v0.pcx", "PCX", TVD_BITMAP_BW, 64},
      {"pcx-1-v2.pcx", "PCX", TVD_BITMAP_PALETTE, 64},
      {"pcx-1-v3.pcx", "PCX", TVD_BITMAP_BW, 64},
      {"pcx-planes4.pcx", "PCX", TVD_BITMAP_PALETTE, 64},
      {"pcx-8bit.pcx", "PCX", TVD_BITMAP_PALETTE, 64},
      {"pcx-24bit.pcx", "PCX", TVD_BITMAP_RGB, 64},
      {"pict-ppmtopict.pict", "pict-raster", TVD_BITMAP_PALETTE, 72},
      {"pict-8.pict", "pict-raster", TVD_BITMAP_PALETTE, 72},
      {"pict-32.pict", "pict-raster", TVD_BITMAP_RGB, 72},
      {"pict-32-alpha.pict", "pict-raster", TVD_BITMAP_RGB, 72},
  };
  const std::string folder = BITMAP_FIXTURES;
  for (const auto &c : cases) {
    const std::string name = c.file;
    // The expected pixels share the fixture's name up to its last dot: gif87.gif is compared with
    // gif87.pixels.
    const Bytes file = filtertest::readFile(folder + "/" + name),
                expected = filtertest::readFile(folder + "/" + name.substr(0, name.rfind('.')) + ".pixels");
    ASSERT_FALSE(file.empty()) << name;
    // Raw RGB triples without a header, 64 x 48 x 3 = 9216 bytes, the layout rgbOf produces.
    ASSERT_EQ(expected.size(), 64u * 48 * 3) << name;
    Bitmap *b = load(c.filter, file, c.headerless);
    ASSERT_NE(b, nullptr) << name;
    EXPECT_EQ(b->width, 64) << name;
    EXPECT_EQ(b->height, 48) << name;
    EXPECT_EQ(b->model, c.model) << name;
    EXPECT_EQ(b->xdpi, c.dpi) << name;
    // Comparing inside EXPECT_TRUE makes a mismatch report the fixture's name instead of dumping
    // both byte vectors.
    EXPECT_TRUE(filtertest::rgbOf(*b) == expected) << name;
  }
  // The BMP rows above must have loaded for the test to get here, so null now means the file was
  // refused, not that the filter is missing.
  EXPECT_EQ(load("BMP", filtertest::readFile(folder + "/refused-rle8.bmp"), false), nullptr);
}

TEST_F(FixtureTest, MacPaintFilesGiveNetpbmsPixels) {
  const std::string folder = BITMAP_FIXTURES;
  uint32_t width = 0, height = 0;
  const Bytes expected = filtertest::rgbOfPnm(filtertest::readFile(folder + "/macpaint.pbm"), &width, &height);
  // An unreadable PBM leaves both sizes at 0, so the test stops here rather than comparing against
  // an empty picture.
  ASSERT_EQ(width, 576u);
  ASSERT_EQ(height, 720u);
  for (const char *name : {"macpaint.mac", "macpaint-wrapped.bin"}) {
    Bitmap *b = load("Pixmural", filtertest::readFile(folder + "/" + name), false);
    ASSERT_NE(b, nullptr) << name;
    EXPECT_EQ(b->model, TVD_BITMAP_BW) << name;
    EXPECT_EQ(b->xdpi, 72) << name;
    // Both files are held to the one PBM. rgbOf turns a black and white 1 into 0, 0, 0 and a 0
    // into 255, 255, 255, matching how rgbOfPnm expands the bits.
    EXPECT_TRUE(filtertest::rgbOf(*b) == expected) << name;
  }
}

}  // namespace
