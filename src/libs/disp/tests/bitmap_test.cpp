// Bitmaps: creation in every colour model with palettes, resolutions and
// reduced copies, attributes, duplicates and release; their blocks, and the
// scratch files that blocks move out to when memory is short.
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include <fstream>

#include "TalvenorOS_testing.h"
#include "bitmap_fixture.h"

namespace {

std::vector<uint32_t> paletteOf(TVD_Bitmap *bitmap) {
  uint16_t count = 0;
  TVD_GetBitmapAttr(bitmap, BMATTR_PaletteCount, &count, TAG_END);
  std::vector<uint8_t> triples(size_t(count) * 3);
  TVD_GetBitmapAttr(bitmap, MOD_BitmapPalette, triples.data(), TAG_END);
  std::vector<uint32_t> entries;
  for (size_t i = 0; i < triples.size(); i += 3)
    entries.push_back(uint32_t(triples[i]) << 16 | uint32_t(triples[i + 1]) << 8 | triples[i + 2]);
  return entries;
}

// The flags of the mapping that holds `address`, as /proc/self/smaps shows
// them ("hg": asked for in huge pages).
std::string mappingFlags(const void *address) {
  std::ifstream smaps("/proc/self/smaps");
  const auto at = reinterpret_cast<uintptr_t>(address);
  bool inside = false;
  for (std::string line; std::getline(smaps, line);) {
    unsigned long from = 0, to = 0;
    if (std::sscanf(line.c_str(), "%lx-%lx ", &from, &to) == 2 && line.find(':') > line.find(' '))
      inside = from <= at && at < to;
    else if (inside && line.rfind("VmFlags:", 0) == 0)
      return line;
  }
  return "";
}
bool advisedHuge(const void *address) { return mappingFlags(address).find(" hg") != std::string::npos; }

// Whether the system knows the advice (transparent huge pages built in).
bool hugePagesAdvisable() { return std::ifstream("/sys/kernel/mm/transparent_hugepage/enabled").good(); }

bool mapped(const void *address, size_t size) { return msync(const_cast<void *>(address), size, MS_ASYNC) == 0; }

uint16_t attribute16(TVD_Bitmap *bitmap, uint32_t tag) {
  uint16_t value = 0xBEEF;
  TVD_GetBitmapAttr(bitmap, tag, &value, TAG_END);
  return value;
}

// ------------------------------------------------------------- creation

TEST_F(BitmapTest, ModelsAndDepthsGiveTheirPixelsOrNoBitmap) {
  const struct {
    uint32_t model, depth;
    int16_t alpha;
    int bytesPerPixel;  // 0: refused
    uint16_t bitsPerChannel;
  } cases[] = {
      {TVD_BITMAP_PALETTE, 1, 0, 1, 1},
      {TVD_BITMAP_PALETTE, 8, 1, 2, 8},
      {TVD_BITMAP_PALETTE, 9, 0, 0, 0},
      {TVD_BITMAP_BW, 1, 0, 1, 1},
      {TVD_BITMAP_BW, 1, 1, 2, 1},
      {TVD_BITMAP_BW, 2, 0, 0, 0},
      {TVD_BITMAP_GREY, 8, 0, 1, 8},
      {TVD_BITMAP_GREY, 16, 1, 4, 16},
      {TVD_BITMAP_GREY, 12, 0, 2, 12},
      {TVD_BITMAP_GREY, 17, 0, 0, 0},
      {TVD_BITMAP_RGB, 24, 0, 3, 8},
      {TVD_BITMAP_RGB, 15, 1, 4, 5},
      {TVD_BITMAP_RGB, 48, 1, 8, 16},
      {TVD_BITMAP_RGB, 25, 0, 0, 0},
      {TVD_BITMAP_RGB, 51, 0, 0, 0},
      {TVD_BITMAP_CMYK, 32, 0, 4, 8},
      {TVD_BITMAP_CMYK, 64, 1, 10, 16},
      {TVD_BITMAP_CMYK, 30, 0, 0, 0},
      {5, 8, 0, 0, 0},
      {TVD_BITMAP_GREY, 0, 0, 0, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "model " << c.model << " depth " << c.depth << " alpha " << c.alpha);
    TVD_Bitmap *bm = keep(TVD_CreateBitmap(app, c.model, 10, 10, c.depth, BMATTR_Alpha, c.alpha, TAG_END));
    if (!c.bytesPerPixel) {
      EXPECT_EQ(bm, nullptr);
      continue;
    }
    ASSERT_NE(bm, nullptr);
    EXPECT_EQ(attribute16(bm, BMATTR_BytesPerPixel), c.bytesPerPixel);
    EXPECT_EQ(attribute16(bm, BMATTR_BitsPerChannel), c.bitsPerChannel);
    EXPECT_EQ(attribute16(bm, BMATTR_Alpha), c.alpha ? 1 : 0);
    EXPECT_EQ(attribute16(bm, BMATTR_Channels), 0);
  }
  EXPECT_EQ(TVD_CreateBitmap(app, TVD_BITMAP_RGB, 0, 10, 24, TAG_END), nullptr);
  EXPECT_EQ(TVD_CreateBitmap(app, TVD_BITMAP_RGB, 10, 0, 24, TAG_END), nullptr);
  // Sizes are 16-bit numbers: 65,536 is 0.
  EXPECT_EQ(TVD_CreateBitmap(app, TVD_BITMAP_RGB, 65536, 10, 24, TAG_END), nullptr);
}

TEST_F(BitmapTest, PalettesComeFromTheTagOrTheDefaults) {
  TVD_Bitmap *one = keep(TVD_CreateBitmap(app, TVD_BITMAP_PALETTE, 4, 4, 1, TAG_END));
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(paletteOf(one), (std::vector<uint32_t>{0x000000, 0xFFFFFF}));

  TVD_Bitmap *five = keep(TVD_CreateBitmap(app, TVD_BITMAP_PALETTE, 4, 4, 5, TAG_END));
  ASSERT_NE(five, nullptr);
  const std::vector<uint32_t> ramp = paletteOf(five);
  ASSERT_EQ(ramp.size(), 32u);
  for (uint32_t i = 0; i < 32; ++i) EXPECT_EQ(ramp[i], (i * 255 / 31) * 0x010101u) << i;

  TVD_Bitmap *eight = keep(TVD_CreateBitmap(app, TVD_BITMAP_PALETTE, 4, 4, 8, TAG_END));
  ASSERT_NE(eight, nullptr);
  const std::vector<uint32_t> cube = paletteOf(eight);
  ASSERT_EQ(cube.size(), 256u);
  const std::pair<int, uint32_t> known[] = {{0, 0xFFFFFF},   {1, 0xFFFFCC},   {6, 0xFFCCFF},   {214, 0x000033},
                                            {215, 0xEE0000}, {225, 0x00EE00}, {244, 0x000011}, {245, 0xEEEEEE},
                                            {254, 0x111111}, {255, 0x000000}};
  for (auto [index, colour] : known) EXPECT_EQ(cube[size_t(index)], colour) << index;

  TVD_Bitmap *three = keep(TVD_CreateBitmap(app, TVD_BITMAP_PALETTE, 4, 4, 3, TAG_END));
  EXPECT_EQ(paletteOf(three)[1], 0xFF0000u);

  // Triples given: as many as the count says, and never more than the
  // palette holds; a count of 0 leaves the defaults.
  std::vector<uint8_t> triples(3 * 300);
  for (size_t i = 0; i < triples.size(); ++i) triples[i] = static_cast<uint8_t>(i);
  TVD_Bitmap *given = keep(TVD_CreateBitmap(app, TVD_BITMAP_PALETTE, 4, 4, 2, MOD_BitmapPalette, triples.data(),
                                            BMATTR_PaletteCount, 300, TAG_END));
  ASSERT_NE(given, nullptr);
  EXPECT_EQ(paletteOf(given), (std::vector<uint32_t>{0x000102, 0x030405, 0x060708, 0x090A0B}));
  TVD_Bitmap *partly = keep(TVD_CreateBitmap(app, TVD_BITMAP_PALETTE, 4, 4, 2, MOD_BitmapPalette, triples.data(),
                                             BMATTR_PaletteCount, 1, TAG_END));
  EXPECT_EQ(paletteOf(partly), (std::vector<uint32_t>{0x000102, 0, 0, 0}));
  TVD_Bitmap *none = keep(TVD_CreateBitmap(app, TVD_BITMAP_PALETTE, 4, 4, 2, MOD_BitmapPalette, triples.data(),
                                           BMATTR_PaletteCount, 0, TAG_END));
  EXPECT_EQ(paletteOf(none), (std::vector<uint32_t>{0x000000, 0x555555, 0xAAAAAA, 0xFFFFFF}));

  // Other models have no palette to give.
  TVD_Bitmap *rgb = keep(TVD_CreateBitmap(app, TVD_BITMAP_RGB, 4, 4, 24, TAG_END));
  EXPECT_EQ(attribute16(rgb, BMATTR_PaletteCount), 0xBEEF);
}

TEST_F(BitmapTest, ResolutionsOutsideTheirRangeAreTheDefault) {
  const std::pair<uint32_t, uint16_t> cases[] = {{19, 72}, {20, 20}, {300, 300}, {9999, 9999}, {10000, 72}};
  for (auto [given, kept_] : cases) {
    TVD_Bitmap *bm = keep(
        TVD_CreateBitmap(app, TVD_BITMAP_GREY, 4, 4, 8, BMATTR_XResolution, given, BMATTR_YResolution, given, TAG_END));
    ASSERT_NE(bm, nullptr);
    EXPECT_EQ(attribute16(bm, BMATTR_XResolution), kept_) << given;
    EXPECT_EQ(attribute16(bm, BMATTR_FullYResolution), kept_) << given;
  }
  TVD_Bitmap *plain = keep(TVD_CreateBitmap(app, TVD_BITMAP_GREY, 4, 4, 8, TAG_END));
  EXPECT_EQ(attribute16(plain, BMATTR_YResolution), 72);
}

TEST_F(BitmapTest, ReducedCopiesKeepTheirLevelsResolution) {
  const struct {
    uint16_t width, height, resolution, level;
    std::vector<TagItem> tags;
    uint16_t storedWidth, storedHeight, storedResolution;
  } cases[] = {
      {3000, 2000, 300, 0, {}, 360, 240, 36},
      {3000, 2000, 300, 1, {}, 3000, 2000, 300},
      {3000, 2000, 300, 2, {}, 1500, 1000, 150},
      {3000, 2000, 300, 3, {}, 750, 500, 75},
      {3000, 2000, 300, 4, {{BMATTR_ReducedXResolution, 100}, {BMATTR_ReducedYResolution, 3}}, 1000, 240, 100},
      {3000, 2000, 300, 4, {{BMATTR_ReducedWidth, 99}, {BMATTR_ReducedHeight, 5000}}, 99, 2000, 36},
      {600, 600, 60, 0, {}, 300, 300, 30},
      {200, 200, 20, 0, {}, 100, 100, 10},
      {30, 30, 30, 3, {}, 10, 10, 10},
      {1, 1, 300, 0, {}, 1, 1, 36},  // never less than a pixel
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " at " << c.resolution << " level " << c.level);
    std::vector<TagItem> tags = {{BMATTR_Reduced, 1},
                                 {BMATTR_Reduction, c.level},
                                 {BMATTR_XResolution, c.resolution},
                                 {BMATTR_YResolution, c.resolution}};
    tags.insert(tags.end(), c.tags.begin(), c.tags.end());
    tags.push_back({TAG_END, 0});
    TVD_Bitmap *bm = TVD_CreateBitmapA(app, TVD_BITMAP_GREY, c.width, c.height, 8, tags.data());
    ASSERT_NE(bm, nullptr);
    EXPECT_EQ(attribute16(bm, BMATTR_Width), c.storedWidth);
    EXPECT_EQ(attribute16(bm, BMATTR_Height), c.storedHeight);
    EXPECT_EQ(attribute16(bm, BMATTR_XResolution), c.storedResolution);
    EXPECT_EQ(attribute16(bm, BMATTR_FullWidth), c.width);
    EXPECT_EQ(attribute16(bm, BMATTR_FullHeight), c.height);
    EXPECT_EQ(attribute16(bm, BMATTR_FullXResolution), c.resolution);
    EXPECT_EQ(attribute16(bm, BMATTR_Reduction), c.level);
    EXPECT_EQ(attribute16(bm, BMATTR_Reduced), TVD_BITMAPF_REDUCED);
    TVD_FreeBitmap(bm);
  }
}

// ------------------------------------------------------------ attributes

TEST_F(BitmapTest, AttributesAreSetAsTheirTagsAllow) {
  TVD_Bitmap *bm =
      keep(TVD_CreateBitmap(app, TVD_BITMAP_RGB, 200, 200, 24, BMATTR_Flags, 0x100, BMATTR_Packed, 1, TAG_END));
  ASSERT_NE(bm, nullptr);
  uint32_t flags = 0;
  TVD_GetBitmapAttr(bm, BMATTR_Flags, &flags, TAG_END);
  EXPECT_EQ(flags, 0x101u);

  const struct {
    uint32_t tag;
    uintptr_t value;
    uint32_t readTag;
    uint16_t expected;
  } cases[] = {
      {BMATTR_XResolution, 19, BMATTR_XResolution, 72},  // out of range: ignored
      {BMATTR_XResolution, 600, BMATTR_XResolution, 600},
      {BMATTR_XResolution, 700, BMATTR_FullXResolution, 72},  // not a reduced copy: the stored one changes
      {BMATTR_ReducedYResolution, 3, BMATTR_YResolution, 3},  // any value
      {BMATTR_FullWidth, 400, BMATTR_FullWidth, 400},
      {BMATTR_FullYResolution, 5, BMATTR_FullYResolution, 5},
      {BMATTR_Reduction, 2, BMATTR_Reduction, 2},
      {BMATTR_Packed, 0, BMATTR_Packed, 0},
      {BMATTR_Reduced, 7, BMATTR_Reduced, TVD_BITMAPF_REDUCED},
      {BMATTR_XResolution, 150, BMATTR_FullXResolution, 150},  // a reduced copy now: the full one changes
      {BMATTR_XResolution, 160, BMATTR_XResolution, 700},
      {BMATTR_Scratch, 1, BMATTR_Scratch, TVD_BITMAPF_SCRATCH},  // two blocks or more
      {BMATTR_Scratch, 0, BMATTR_Scratch, 0},
      {BMATTR_Width, 5, BMATTR_Width, 200},  // not settable
  };
  for (const auto &c : cases) {
    TVD_SetBitmapAttr(bm, c.tag, c.value, TAG_END);
    EXPECT_EQ(attribute16(bm, c.readTag), c.expected) << std::hex << c.tag << " = " << std::dec << c.value;
  }
  int marker = 0;
  TVD_SetBitmapAttr(bm, BMATTR_UserData, &marker, TAG_END);
  void *user = nullptr;
  TVD_GetBitmapAttr(bm, BMATTR_UserData, &user, TAG_END);
  EXPECT_EQ(user, &marker);

  // A bitmap of one block never uses a scratch file.
  TVD_Bitmap *small = keep(TVD_CreateBitmap(app, TVD_BITMAP_RGB, 10, 10, 24, TAG_END));
  TVD_SetBitmapAttr(small, BMATTR_Scratch, 1, TAG_END);
  EXPECT_EQ(attribute16(small, BMATTR_Scratch), 0);

  // Get passes over items without a place to store in.
  EXPECT_EQ(TVD_GetBitmapAttr(bm, BMATTR_Width, nullptr, TAG_END), 1);
  EXPECT_EQ(TVD_GetBitmapAttrA(nullptr, nullptr), 0);
  EXPECT_EQ(TVD_SetBitmapAttrA(nullptr, nullptr), 0);
}

TEST_F(BitmapTest, PalettesAreReplacedWhole) {
  TVD_Bitmap *bm = keep(TVD_CreateBitmap(app, TVD_BITMAP_PALETTE, 4, 4, 1, TAG_END));
  const uint8_t triples[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  TVD_SetBitmapAttr(bm, MOD_BitmapPalette, triples, TAG_END);
  EXPECT_EQ(paletteOf(bm), (std::vector<uint32_t>{0x010203, 0x040506}));
  TVD_SetBitmapAttr(bm, MOD_BitmapPalette, nullptr, TAG_END);
  EXPECT_EQ(paletteOf(bm), (std::vector<uint32_t>{0x010203, 0x040506}));
}

// A bitmap holds one use of its profile; the caller of get receives one more.
TEST_F(BitmapTest, BitmapsHoldAUseOfTheirProfile) {
  TVD_ColorProfile *srgb = TVD_OpenColorProfile(display, "*srgb", 0);
  TVD_ColorProfile *grey = TVD_OpenColorProfile(display, "*Gray22", 0);
  ASSERT_NE(srgb, nullptr);
  ASSERT_NE(grey, nullptr);
  TVD_Bitmap *bm = TVD_CreateBitmap(app, TVD_BITMAP_RGB, 4, 4, 24, MOD_ColorProfileHandle, srgb, TAG_END);
  ASSERT_NE(bm, nullptr);
  EXPECT_EQ(srgb->usecount, 2);
  TVD_ColorProfile *given = nullptr;
  TVD_GetBitmapAttr(bm, MOD_ColorProfileHandle, &given, TAG_END);
  EXPECT_EQ(given, srgb);
  EXPECT_EQ(srgb->usecount, 3);
  TVD_CloseColorProfile(given);
  TVD_Bitmap *copy = TVD_DuplicateBitmap(bm);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(srgb->usecount, 3);
  TVD_SetBitmapAttr(bm, MOD_ColorProfileHandle, grey, TAG_END);
  EXPECT_EQ(srgb->usecount, 2);
  EXPECT_EQ(grey->usecount, 2);
  TVD_FreeBitmap(bm);
  TVD_FreeBitmap(copy);
  EXPECT_EQ(srgb->usecount, 1);
  EXPECT_EQ(grey->usecount, 1);
  TVD_CloseColorProfile(srgb);
  TVD_CloseColorProfile(grey);
}

// ------------------------------------------------------------- duplicates

TEST_F(BitmapTest, DuplicatesHoldTheSamePixelsAndAttributes) {
  TVD_Bitmap *source =
      keep(TVD_CreateBitmap(app, TVD_BITMAP_RGB, 500, 300, 24, BMATTR_XResolution, 300, BMATTR_Flags, 0x80, TAG_END));
  ASSERT_NE(source, nullptr);
  ASSERT_TRUE(writePattern(source));
  TVD_SetBitmapAttr(source, BMATTR_FullWidth, 1000, BMATTR_Reduction, 3, BMATTR_UserData, 5, TAG_END);
  TVD_Bitmap *copy = keep(TVD_DuplicateBitmap(source));
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(holdsPattern(copy));
  EXPECT_EQ(attribute16(copy, BMATTR_XResolution), 300);
  EXPECT_EQ(attribute16(copy, BMATTR_FullWidth), 1000);
  EXPECT_EQ(attribute16(copy, BMATTR_Reduction), 0);  // neither the level nor the user data go along
  uintptr_t user = 1;
  TVD_GetBitmapAttr(copy, BMATTR_UserData, &user, TAG_END);
  EXPECT_EQ(user, 0u);
  uint32_t flags = 0;
  TVD_GetBitmapAttr(copy, BMATTR_Flags, &flags, TAG_END);
  EXPECT_EQ(flags, 0x80u);

  TVD_Bitmap *palette = keep(TVD_CreateBitmap(app, TVD_BITMAP_PALETTE, 4, 4, 2, TAG_END));
  const uint8_t triples[] = {9, 9, 9, 8, 8, 8, 7, 7, 7, 6, 6, 6};
  TVD_SetBitmapAttr(palette, MOD_BitmapPalette, triples, TAG_END);
  EXPECT_EQ(paletteOf(keep(TVD_DuplicateBitmap(palette))),
            (std::vector<uint32_t>{0x090909, 0x080808, 0x070707, 0x060606}));
  EXPECT_EQ(TVD_DuplicateBitmap(nullptr), nullptr);
}

// A reduced copy may hold a resolution below what creation takes; its
// duplicate keeps it, and so draws at the same size.
TEST_F(BitmapTest, DuplicatesOfLowResolutionCopiesKeepTheirResolution) {
  TVD_Bitmap *reduced = keep(TVD_CreateBitmap(app, TVD_BITMAP_GREY, 200, 200, 8, BMATTR_Reduced, 1, BMATTR_XResolution,
                                              20, BMATTR_YResolution, 20, TAG_END));
  ASSERT_NE(reduced, nullptr);
  ASSERT_EQ(attribute16(reduced, BMATTR_XResolution), 10);
  TVD_Bitmap *copy = keep(TVD_DuplicateBitmap(reduced));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(attribute16(copy, BMATTR_XResolution), 10);
  EXPECT_EQ(attribute16(copy, BMATTR_YResolution), 10);
  EXPECT_EQ(attribute16(copy, BMATTR_FullXResolution), 20);
}

// ------------------------------------------------------------------ blocks

TEST_F(BitmapTest, BlocksHalveTheHeightThenTheWidthToFit64KB) {
  const struct {
    uint32_t model, width, height, depth;
    uint16_t blockWidth, blockHeight;
    uint32_t blocks;
  } cases[] = {
      {TVD_BITMAP_RGB, 1000, 1000, 24, 125, 125, 64},
      {TVD_BITMAP_GREY, 256, 256, 8, 256, 256, 1},  // 65,536 bytes: one block
      {TVD_BITMAP_GREY, 257, 256, 8, 257, 128, 2},
      {TVD_BITMAP_CMYK, 1, 65535, 32, 1, 16383, 5},  // the width stays a pixel wide
      {TVD_BITMAP_CMYK, 65535, 1, 32, 16383, 1, 5},
      {TVD_BITMAP_CMYK, 1000, 128, 64, 250, 32, 16},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " depth " << c.depth);
    TVD_Bitmap *bm = TVD_CreateBitmap(app, c.model, c.width, c.height, c.depth, TAG_END);
    ASSERT_NE(bm, nullptr);
    EXPECT_EQ(bm->blockwidth, c.blockWidth);
    EXPECT_EQ(bm->blockheight, c.blockHeight);
    EXPECT_EQ(bm->blockcount, c.blocks);
    EXPECT_LE(bm->blocksize, uint32_t(TVD_BITMAP_BLOCKBYTES));
    EXPECT_EQ(bm->blocks[bm->blockcount - 1].x, (bm->blocksacross - 1) * c.blockWidth);
    TVD_FreeBitmap(bm);
  }
}

// A large bitmap keeps its blocks in one mapping of its own, each in a slot
// of whole pages, the mapping starting on a huge page and asked for in huge
// pages; a smaller bitmap, or one that allows scratch storage, takes its
// blocks from the heap. The mapping goes with the bitmap, and the blocks
// hold their pixels either way.
TEST_F(BitmapTest, LargeBitmapsKeepTheirBlocksInAMappingOfTheirOwn) {
  const uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
  const struct {
    uint32_t model, width, height, depth;
    bool mapped, scratch = false;
  } cases[] = {
      {TVD_BITMAP_RGB, 1000, 1000, 24, true},   // 64 blocks of 46,875 bytes in slots of 48 KiB: 3 MiB
      {TVD_BITMAP_RGB, 4000, 3000, 24, true},   // 1,056 blocks of 34,875 bytes
      {TVD_BITMAP_GREY, 2048, 1024, 8, true},   // 32 blocks of 64 KiB: 2 MiB, the least mapped
      {TVD_BITMAP_GREY, 2048, 1000, 8, true},   // 32 blocks of 64,000 bytes, in slots of 64 KiB
      {TVD_BITMAP_GREY, 2048, 896, 8, false},   // 32 blocks of 56 KiB
      {TVD_BITMAP_GREY, 1000, 1000, 8, false},  // 16 blocks of 62,500 bytes
      {TVD_BITMAP_RGB, 1000, 1000, 24, false, true},
  };
  useScratchFolder();
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " depth " << c.depth << " scratch "
                                    << c.scratch);
    TVD_Bitmap *bm =
        TVD_CreateBitmap(app, c.model, c.width, c.height, c.depth, BMATTR_Scratch, c.scratch ? 1 : 0, TAG_END);
    ASSERT_NE(bm, nullptr);
    ASSERT_EQ(bm->region != nullptr, c.mapped);
    EXPECT_EQ(TVD_TestMappedBitmapBytes(), bm->regionsize);
    const uint8_t *region = bm->region;
    const size_t size = bm->regionsize;
    if (c.mapped) {
      EXPECT_EQ(reinterpret_cast<uintptr_t>(region) % (2u << 20), 0u);
      EXPECT_EQ(bm->slotsize % page, 0u);
      EXPECT_LT(bm->slotsize - bm->blocksize, page);
      EXPECT_EQ(size, uint64_t{bm->slotsize} * bm->blockcount);
      for (uint32_t i = 0; i < bm->blockcount; ++i)
        ASSERT_EQ(bm->blocks[i].memory->data, region + uint64_t{i} * bm->slotsize) << "block " << i;
      if (hugePagesAdvisable()) {
        EXPECT_TRUE(advisedHuge(region)) << mappingFlags(region);
      }
    }
    EXPECT_TRUE(writePattern(bm));
    EXPECT_TRUE(holdsPattern(bm));
    TVD_FreeBitmap(bm);
    EXPECT_EQ(TVD_TestMappedBitmapBytes(), 0u);
    if (c.mapped) {
      EXPECT_FALSE(mapped(region, size)) << "the mapping outlived its bitmap";
    }
  }
}

// A shortage at any allocation of a large bitmap's making answers no bitmap
// and leaves no mapping behind; its blocks cost the allocations that blocks
// from the heap do.
TEST_F(BitmapTest, AShortageWhileMappingABitmapLeavesNothing) {
  const auto allocations = [&](uint32_t model, uint32_t depth) {
    const uint32_t before = OS_TestAllocationCount();
    TVD_Bitmap *bm = TVD_CreateBitmap(app, model, 1000, 1000, depth, TAG_END);
    const uint32_t count = OS_TestAllocationCount() - before;
    TVD_FreeBitmap(bm);
    return count;
  };
  const uint32_t mappedCount = allocations(TVD_BITMAP_RGB, 24), heapCount = allocations(TVD_BITMAP_GREY, 8);
  EXPECT_EQ(mappedCount - heapCount, 2u * (64 - 16)) << "a trial and a block each";
  for (uint32_t allowed = 0; allowed < mappedCount; ++allowed) {
    OS_TestFailAllocationsAfter(static_cast<int32_t>(allowed));
    TVD_Bitmap *bm = TVD_CreateBitmap(app, TVD_BITMAP_RGB, 1000, 1000, 24, TAG_END);
    OS_TestFailAllocationsAfter(-1);
    EXPECT_EQ(bm, nullptr) << allowed;
    TVD_FreeBitmap(bm);
    EXPECT_EQ(TVD_TestMappedBitmapBytes(), 0u) << allowed;
  }
}

// ----------------------------------------------------------- scratch files

TEST_F(BitmapTest, ScratchFilesNeedTheSettingAndAFolderAndSeveralBlocks) {
  setting("USESCRATCH", "true");
  TVD_Bitmap *noFolder = keep(TVD_CreateBitmap(app, TVD_BITMAP_RGB, 1000, 1000, 24, TAG_END));
  ASSERT_NE(noFolder, nullptr);
  EXPECT_EQ(attribute16(noFolder, BMATTR_Scratch), 0);
  EXPECT_EQ(noFolder->scratchpath, nullptr);
  // A creator that asks for scratch storage itself gets the temporary folder.
  TVD_Bitmap *askedWithoutFolder =
      keep(TVD_CreateBitmap(app, TVD_BITMAP_RGB, 1000, 1000, 24, BMATTR_Scratch, 1, TAG_END));
  ASSERT_NE(askedWithoutFolder, nullptr);
  EXPECT_EQ(attribute16(askedWithoutFolder, BMATTR_Scratch), TVD_BITMAPF_SCRATCH);
  ASSERT_NE(askedWithoutFolder->scratchpath, nullptr);
  char *temporary = TV_CreatePath(app, FOLDER_TEMPORARY, "BMVM.");
  ASSERT_NE(temporary, nullptr);
  EXPECT_EQ(std::string(askedWithoutFolder->scratchpath).rfind(temporary, 0), 0u);
  TV_FreePath(temporary);

  useScratchFolder();
  TVD_Bitmap *first = keep(TVD_CreateBitmap(app, TVD_BITMAP_RGB, 1000, 1000, 24, TAG_END));
  TVD_Bitmap *oneBlock = keep(TVD_CreateBitmap(app, TVD_BITMAP_RGB, 100, 100, 24, BMATTR_Scratch, 1, TAG_END));
  TVD_Bitmap *refused = keep(TVD_CreateBitmap(app, TVD_BITMAP_RGB, 1000, 1000, 24, BMATTR_Scratch, 0, TAG_END));
  TVD_Bitmap *second = keep(TVD_CreateBitmap(app, TVD_BITMAP_RGB, 1000, 1000, 24, TAG_END));
  EXPECT_EQ(attribute16(first, BMATTR_Scratch), TVD_BITMAPF_SCRATCH);
  EXPECT_EQ(attribute16(oneBlock, BMATTR_Scratch), 0);
  EXPECT_EQ(attribute16(refused, BMATTR_Scratch), 0);
  EXPECT_EQ(oneBlock->scratchpath, nullptr);
  // Each bitmap that got a path took a number, although no file was made.
  EXPECT_EQ(scratchNumber(second), scratchNumber(first) + 1);
  EXPECT_TRUE(scratchFiles().empty());

  setting("USESCRATCH", "NO");
  TVD_Bitmap *off = keep(TVD_CreateBitmap(app, TVD_BITMAP_RGB, 1000, 1000, 24, TAG_END));
  EXPECT_EQ(attribute16(off, BMATTR_Scratch), 0);
  TVD_Bitmap *asked = keep(TVD_CreateBitmap(app, TVD_BITMAP_RGB, 1000, 1000, 24, BMATTR_Scratch, 1, TAG_END));
  EXPECT_EQ(attribute16(asked, BMATTR_Scratch), TVD_BITMAPF_SCRATCH);
}

// With memory short, the least recently used bitmap's blocks move out to
// its scratch file, made for its owner alone, and come back as they were;
// a block read but not written is not written out again.
TEST_F(BitmapTest, BlocksMoveOutToTheScratchFileAndComeBack) {
  useScratchFolder();
  TVD_Bitmap *old = keep(TVD_CreateBitmap(app, TVD_BITMAP_RGB, 1000, 1000, 24, BMATTR_Scratch, 1, TAG_END));
  TVD_Bitmap *plain = keep(TVD_CreateBitmap(app, TVD_BITMAP_RGB, 600, 600, 24, TAG_END));
  ASSERT_NE(old, nullptr);
  ASSERT_NE(plain, nullptr);
  ASSERT_TRUE(writePattern(old));
  ASSERT_TRUE(writePattern(plain));

  // A trial that succeeds moves nothing.
  EXPECT_EQ(makeroom(app, 65536), 1);
  EXPECT_EQ(residentBlocks(old), 64u);

  TVD_TestSetMemoryBudget(4000000);  // what both hold, and less than a further 65,536 bytes
  EXPECT_EQ(makeroom(app, 65536), 1);
  EXPECT_EQ(residentBlocks(old), 0u);
  EXPECT_EQ(residentBlocks(plain), plain->blockcount);  // never loses blocks
  const std::string name = "BMVM." + std::to_string(scratchNumber(old));
  ASSERT_EQ(scratchFiles(), std::vector<std::string>{name});
  struct stat status {};
  ASSERT_EQ(lstat((scratch / name).c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  EXPECT_EQ(status.st_size, 64 * 46875);

  TVD_TestSetMemoryBudget(0);
  EXPECT_TRUE(holdsPattern(old));
  EXPECT_EQ(residentBlocks(old), 64u);
  // Change the file under the blocks that came back unchanged: moving them
  // out again leaves the file as it is.
  {
    std::fstream file(scratch / name, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(0);
    file.write("XYZ", 3);
  }
  TVD_TestSetMemoryBudget(1);
  EXPECT_EQ(makeroom(app, 65536), 0);  // all moved, and still no room
  EXPECT_EQ(residentBlocks(old), 0u);
  TVD_TestSetMemoryBudget(0);
  uint8_t first[3] = {};
  EXPECT_EQ(TVD_ReadBitmapPixelA(old, 0, 0, first), 1);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(first), 3), "XYZ");

  // Written blocks are written out: the pixel survives the next move.
  const uint8_t written[3] = {1, 2, 3};
  EXPECT_EQ(TVD_WriteBitmapPixelA(old, 0, 0, written), 1);
  TVD_TestSetMemoryBudget(1);
  makeroom(app, 65536);
  TVD_TestSetMemoryBudget(0);
  EXPECT_EQ(TVD_ReadBitmapPixelA(old, 0, 0, first), 1);
  EXPECT_EQ(std::vector<uint8_t>(first, first + 3), (std::vector<uint8_t>{1, 2, 3}));

  drop(old);
  EXPECT_TRUE(scratchFiles().empty());
}

// Blocks that memory refuses at creation start in zeroed slots.
TEST_F(BitmapTest, BitmapsMadeWhileMemoryIsShortStartOnFile) {
  useScratchFolder();
  TVD_TestSetMemoryBudget(1);
  TVD_Bitmap *bm = keep(TVD_CreateBitmap(app, TVD_BITMAP_GREY, 1000, 1000, 8, BMATTR_Scratch, 1, TAG_END));
  ASSERT_NE(bm, nullptr);
  EXPECT_EQ(residentBlocks(bm), 0u);
  EXPECT_EQ(scratchFiles().size(), 1u);
  TVD_TestSetMemoryBudget(0);
  uint32_t value = 1;
  EXPECT_EQ(TVD_ReadBitmapRow(bm, 999, 999, 1, &value), 1);
  EXPECT_EQ(value, 0u);
  // Without scratch storage the same shortage refuses the bitmap.
  TVD_TestSetMemoryBudget(1);
  EXPECT_EQ(TVD_CreateBitmap(app, TVD_BITMAP_GREY, 1000, 1000, 8, BMATTR_Scratch, 0, TAG_END), nullptr);
}

// Memory that is never reported short still holds no more of the blocks of
// bitmaps that allow scratch storage than the cap: the least recently used
// move out as others need room and come back as they were, while bitmaps
// without scratch storage neither count nor lose blocks.
TEST_F(BitmapTest, BitmapsAllowingScratchKeepNoMoreThanTheCapInMemory) {
  useScratchFolder();
  constexpr size_t kCap = 400000;  // one bitmap of 270,000 bytes and a half
  TVD_TestSetScratchCap(kCap);
  TVD_Bitmap *plain = keep(TVD_CreateBitmap(app, TVD_BITMAP_RGB, 600, 600, 24, BMATTR_Scratch, 0, TAG_END));
  ASSERT_TRUE(plain && writePattern(plain));
  std::vector<TVD_Bitmap *> scratchy;
  for (int i = 0; i < 4; ++i) {
    TVD_Bitmap *bm = keep(TVD_CreateBitmap(app, TVD_BITMAP_RGB, 300, 300, 24, BMATTR_Scratch, 1, TAG_END));
    ASSERT_TRUE(bm && writePattern(bm));
    scratchy.push_back(bm);
    EXPECT_LE(TVD_TestResidentScratchBytes(), kCap) << "after bitmap " << i;
  }
  EXPECT_EQ(residentBlocks(scratchy[0]), 0u) << "the least recently used went first";
  EXPECT_EQ(residentBlocks(scratchy[3]), scratchy[3]->blockcount);
  EXPECT_EQ(residentBlocks(plain), plain->blockcount);
  EXPECT_EQ(scratchFiles().size(), 3u);
  for (TVD_Bitmap *bm : scratchy) {
    EXPECT_TRUE(holdsPattern(bm));
    EXPECT_LE(TVD_TestResidentScratchBytes(), kCap);
  }
  EXPECT_TRUE(holdsPattern(plain));

  // A bitmap that stops allowing scratch storage stops counting, and keeps
  // what it holds.
  const size_t before = TVD_TestResidentScratchBytes();
  const size_t held = residentBlocks(scratchy[3]) * scratchy[3]->blocksize;
  ASSERT_GT(held, 0u);
  TVD_SetBitmapAttr(scratchy[3], BMATTR_Scratch, 0, TAG_END);
  EXPECT_EQ(TVD_TestResidentScratchBytes(), before - held);
  TVD_SetBitmapAttr(scratchy[3], BMATTR_Scratch, 1, TAG_END);
  EXPECT_EQ(TVD_TestResidentScratchBytes(), before);
  for (TVD_Bitmap *bm : scratchy) drop(bm);
  EXPECT_EQ(TVD_TestResidentScratchBytes(), 0u);
  EXPECT_TRUE(scratchFiles().empty());
}

// Blocks move out least recently used first, the never used first of all
// and among those the first in the bitmap: checked against ranks kept on
// every block (1 for the last used, every younger one aged at each use)
// over a seeded run of reads and writes that keeps a third of the blocks
// in memory.
TEST_F(BitmapTest, BlocksMoveOutInTheOrderOfTheirLastUse) {
  useScratchFolder();
  TVD_Bitmap *bm = keep(TVD_CreateBitmap(app, TVD_BITMAP_GREY, 1000, 1000, 8, BMATTR_Scratch, 1, TAG_END));
  ASSERT_NE(bm, nullptr);
  const uint32_t n = bm->blockcount;
  ASSERT_EQ(n, 16u);
  ASSERT_EQ(residentBlocks(bm), n);

  std::vector<uint32_t> rank(n, n);  // the ranks of the walk the stamps replace
  std::vector<bool> resident(n, true);
  auto rankUse = [&](uint32_t block) {
    for (uint32_t i = 0; i < n; ++i)
      if (rank[i] < rank[block]) ++rank[i];
    rank[block] = 1;
  };
  auto rankOldest = [&] {
    uint32_t oldest = n;
    for (uint32_t i = 0; i < n; ++i)
      if (resident[i] && (oldest == n || rank[i] > rank[oldest])) oldest = i;
    return oldest;
  };
  std::vector<uint32_t> expected, seen;
  // Whatever moved out in a step is compared with as many of the oldest.
  auto compareStep = [&] {
    std::vector<uint32_t> gone;
    for (uint32_t i = 0; i < n; ++i)
      if (resident[i] && !bm->blocks[i].resident) gone.push_back(i);
    std::vector<uint32_t> oldest;
    for (size_t k = 0; k < gone.size(); ++k) {
      const uint32_t o = rankOldest();
      oldest.push_back(o);
      resident[o] = false;
    }
    std::sort(oldest.begin(), oldest.end());
    expected.insert(expected.end(), oldest.begin(), oldest.end());
    seen.insert(seen.end(), gone.begin(), gone.end());
    for (uint32_t i = 0; i < n; ++i) resident[i] = bm->blocks[i].resident != 0;
  };

  TVD_TestSetScratchCap(size_t(bm->blocksize) * (n / 3));
  ASSERT_EQ(makeroom(app, bm->blocksize), 1);  // none used yet: the first ones go
  compareStep();
  ASSERT_EQ(seen.size(), size_t(n - n / 3 + 1));
  EXPECT_EQ(seen.front(), 0u);

  uint32_t seed = 93;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
  uint32_t reloads = 0;
  for (int step = 0; step < 600; ++step) {
    // Mostly the blocks of a few rows, so that ranks repeat and vary.
    const uint32_t x = next() % 1000, y = next() % (step % 5 ? 400 : 1000);
    const uint32_t block = y / bm->blockheight * bm->blocksacross + x / bm->blockwidth;
    reloads += resident[block] ? 0 : 1;
    uint8_t value = static_cast<uint8_t>(step);
    if (step % 3)
      ASSERT_EQ(TVD_ReadBitmapPixelA(bm, x, y, &value), 1);
    else
      ASSERT_EQ(TVD_WriteBitmapPixelA(bm, x, y, &value), 1);
    compareStep();
    rankUse(block);
    ASSERT_EQ(bm->blocks[block].resident, 1);
  }
  EXPECT_GT(reloads, 100u);
  EXPECT_EQ(seen, expected);
}

// A name already there, a file or a link, is left alone for the next.
TEST_F(BitmapTest, ScratchFilesAreMadeAnewBesideWhatIsThere) {
  useScratchFolder();
  TVD_Bitmap *bm = keep(TVD_CreateBitmap(app, TVD_BITMAP_RGB, 1000, 1000, 24, BMATTR_Scratch, 1, TAG_END));
  ASSERT_NE(bm, nullptr);
  const int number = scratchNumber(bm);
  const std::string planted = "BMVM." + std::to_string(number);
  const std::string linked = "BMVM." + std::to_string(number + 1);
  std::ofstream(scratch / planted) << "planted";
  std::ofstream(scratch / "target") << "target";
  std::filesystem::create_symlink(scratch / "target", scratch / linked);
  ASSERT_TRUE(writePattern(bm));
  TVD_TestSetMemoryBudget(1);
  makeroom(app, 65536);
  TVD_TestSetMemoryBudget(0);
  EXPECT_EQ(residentBlocks(bm), 0u);
  EXPECT_GE(scratchNumber(bm), number + 2);
  auto text = [&](const std::string &name) {
    std::ifstream in(scratch / name);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  EXPECT_EQ(text(planted), "planted");
  EXPECT_EQ(text("target"), "target");
  EXPECT_TRUE(holdsPattern(bm));
  drop(bm);
  std::vector<std::string> left = {planted, linked, "target"};
  std::sort(left.begin(), left.end());
  EXPECT_EQ(scratchFiles(), left);
}

// A scratch folder that is not there keeps the blocks in memory: nothing
// moves out and nothing is lost; a bitmap that memory refuses is not made.
TEST_F(BitmapTest, AScratchFolderThatFailsKeepsTheBlocks) {
  useScratchFolder();
  setting("SETSCRATCHPATH", (scratch / "missing").c_str());
  TVD_Bitmap *bm = keep(TVD_CreateBitmap(app, TVD_BITMAP_RGB, 1000, 1000, 24, BMATTR_Scratch, 1, TAG_END));
  ASSERT_NE(bm, nullptr);
  ASSERT_TRUE(writePattern(bm));
  TVD_TestSetMemoryBudget(1);
  EXPECT_EQ(makeroom(app, 65536), 0);
  EXPECT_EQ(residentBlocks(bm), 64u);
  EXPECT_EQ(TVD_CreateBitmap(app, TVD_BITMAP_RGB, 1000, 1000, 24, BMATTR_Scratch, 1, TAG_END), nullptr);
  TVD_TestSetMemoryBudget(0);
  EXPECT_TRUE(holdsPattern(bm));
  EXPECT_FALSE(std::filesystem::exists(scratch / "missing"));
}

// A block whose slot cannot be read fails the access that needed it; the
// block stays on file, and reads once the file holds it again.
TEST_F(BitmapTest, ABlockThatCannotBeReadBackFailsItsAccessOnly) {
  useScratchFolder();
  TVD_Bitmap *bm = keep(TVD_CreateBitmap(app, TVD_BITMAP_RGB, 1000, 1000, 24, BMATTR_Scratch, 1, TAG_END));
  ASSERT_NE(bm, nullptr);
  ASSERT_TRUE(writePattern(bm));
  TVD_TestSetMemoryBudget(1);
  makeroom(app, 65536);
  TVD_TestSetMemoryBudget(0);
  const std::filesystem::path file = scratch / ("BMVM." + std::to_string(scratchNumber(bm)));
  const auto size = std::filesystem::file_size(file);
  std::vector<char> saved(size);
  std::ifstream(file, std::ios::binary).read(saved.data(), std::streamsize(size));
  std::filesystem::resize_file(file, 0);
  uint8_t pixel[3];
  EXPECT_EQ(TVD_ReadBitmapPixelA(bm, 10, 10, pixel), 0);
  EXPECT_EQ(residentBlocks(bm), 0u);
  std::ofstream(file, std::ios::binary).write(saved.data(), std::streamsize(size));
  EXPECT_TRUE(holdsPattern(bm));
}

// The end of the display releases the bitmaps left, scratch files and all.
TEST_F(BitmapTest, TheDisplaysEndReleasesBitmapsLeft) {
  useScratchFolder();
  TVD_Bitmap *left = TVD_CreateBitmap(app, TVD_BITMAP_RGB, 1000, 1000, 24, BMATTR_Scratch, 1, TAG_END);
  ASSERT_NE(left, nullptr);
  TVD_TestSetMemoryBudget(1);
  makeroom(app, 65536);
  TVD_TestSetMemoryBudget(0);
  EXPECT_EQ(scratchFiles().size(), 1u);
  TVD_DisplayExit(display);
  display = nullptr;
  EXPECT_TRUE(scratchFiles().empty());
  EXPECT_EQ(TVD_CreateBitmap(app, TVD_BITMAP_RGB, 10, 10, 24, TAG_END), nullptr);  // no display context
  display = TVD_DisplayInitA(app, nullptr);
  ASSERT_NE(display, nullptr);
}

}  // namespace
