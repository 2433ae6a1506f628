// Bitmap pixel access: pixels, runs of rows and columns and rectangles
// across blocks, in the stored byte form and as plain values, packed
// values, the rows that reduced copies thin out, runs outside the bitmap;
// and the callback tables through which plug-ins read bitmaps and strips.
#include <functional>

#include "bitmap_fixture.h"

namespace {

std::vector<uint8_t> bytesOf(TVD_Bitmap *bitmap, uint16_t x, uint16_t y, uint16_t count) {
  std::vector<uint8_t> bytes(size_t(count) * bitmap->bytesperpixel);
  EXPECT_EQ(TVD_ReadBitmapRowA(bitmap, x, y, count, bytes.data()), 1);
  return bytes;
}

// The bytes of one pixel in its block's memory.
std::vector<uint8_t> storedBytes(TVD_Bitmap *bitmap, uint32_t block, uint32_t x, uint32_t y) {
  const TVD_BitmapBlock &b = bitmap->blocks[block];
  const auto *data = static_cast<const uint8_t *>(TV_MHLock(b.memory));
  const uint8_t *p = data + y * bitmap->blockrowbytes + x * bitmap->bytesperpixel;
  std::vector<uint8_t> bytes(p, p + bitmap->bytesperpixel);
  TV_MHUnlock(b.memory);
  return bytes;
}

// A run of 300 pixels from x = 200 over blocks 250 pixels wide: 50 pixels
// at the right of the first block, 250 from the left of the next.
TEST_F(BitmapTest, RunsCrossBlocksWhereTheyEnd) {
  TVD_Bitmap *bm = keep(TVD_CreateBitmap(app, TVD_BITMAP_CMYK, 1000, 128, 64, TAG_END));
  ASSERT_NE(bm, nullptr);
  ASSERT_EQ(bm->blockwidth, 250);
  std::vector<uint8_t> run(300 * 8);
  for (size_t i = 0; i < run.size(); ++i) run[i] = static_cast<uint8_t>(i / 8 + 1);
  ASSERT_EQ(TVD_WriteBitmapRowA(bm, 200, 40, 300, run.data()), 1);
  const uint32_t blockRow = 40 / bm->blockheight * bm->blocksacross, y = 40 % bm->blockheight;
  EXPECT_EQ(storedBytes(bm, blockRow, 249, y), std::vector<uint8_t>(8, 50));
  EXPECT_EQ(storedBytes(bm, blockRow + 1, 0, y), std::vector<uint8_t>(8, 51));
  EXPECT_EQ(storedBytes(bm, blockRow + 1, 249, y), std::vector<uint8_t>(8, 44));  // pixel 300 of the run, cut to a byte
  EXPECT_EQ(bytesOf(bm, 200, 40, 300), run);
  EXPECT_EQ(bytesOf(bm, 199, 40, 1), std::vector<uint8_t>(8, 0));

  // Columns step a block row at a time, across block rows.
  std::vector<uint8_t> column(100 * 8);
  for (size_t i = 0; i < column.size(); ++i) column[i] = static_cast<uint8_t>(i / 8 + 7);
  ASSERT_EQ(TVD_WriteBitmapColumnA(bm, 260, 10, 100, column.data()), 1);
  std::vector<uint8_t> back(column.size());
  ASSERT_EQ(TVD_ReadBitmapColumnA(bm, 260, 10, 100, back.data()), 1);
  EXPECT_EQ(back, column);
  EXPECT_EQ(bytesOf(bm, 260, 109, 1), std::vector<uint8_t>(8, 106));
}

TEST_F(BitmapTest, PlainValuesAreTheStoredBytesHighByteFirst) {
  TVD_Bitmap *rgb = keep(TVD_CreateBitmap(app, TVD_BITMAP_RGB, 300, 300, 24, TAG_END));
  ASSERT_NE(rgb, nullptr);
  const uint8_t pixels[9] = {0x12, 0x34, 0x56, 0xAA, 0xBB, 0xCC, 1, 2, 3};
  ASSERT_EQ(TVD_WriteBitmapRowA(rgb, 5, 6, 3, const_cast<uint8_t *>(pixels)), 1);
  uint32_t values[3] = {};
  ASSERT_EQ(TVD_ReadBitmapRow(rgb, 5, 6, 3, values), 1);
  EXPECT_EQ(values[0], 0x00123456u);
  EXPECT_EQ(values[1], 0x00AABBCCu);
  EXPECT_EQ(TVD_ReadBitmapPixel(rgb, 7, 6), 0x00010203u);
  uint8_t bytes[3] = {};
  ASSERT_EQ(TVD_ReadBitmapPixelA(rgb, 5, 6, bytes), 1);
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 3), (std::vector<uint8_t>{0x12, 0x34, 0x56}));
  // Writing keeps the value's low bytes.
  ASSERT_EQ(TVD_WriteBitmapPixel(rgb, 0, 0, 0xFF010203), 1);
  EXPECT_EQ(bytesOf(rgb, 0, 0, 1), (std::vector<uint8_t>{1, 2, 3}));

  // A column of 3-byte pixels reads the pixels straight below each other.
  uint32_t column[4] = {0x111111, 0x222222, 0x333333, 0x444444};
  ASSERT_EQ(TVD_WriteBitmapColumn(rgb, 150, 296, 4, column), 1);
  uint32_t down[4] = {};
  ASSERT_EQ(TVD_ReadBitmapColumn(rgb, 150, 296, 4, down), 1);
  EXPECT_EQ(std::vector<uint32_t>(down, down + 4), std::vector<uint32_t>(column, column + 4));
  EXPECT_EQ(TVD_ReadBitmapPixel(rgb, 150, 298), 0x333333u);

  // Rectangles: row after row, across four blocks.
  std::vector<uint32_t> rect(40 * 30);
  for (size_t i = 0; i < rect.size(); ++i) rect[i] = static_cast<uint32_t>(i * 977);
  const std::vector<uint32_t> written = [&] {
    std::vector<uint32_t> w = rect;
    for (uint32_t &v : w) v &= 0xFFFFFF;
    return w;
  }();
  ASSERT_GT(rgb->blockcount, 1u);
  const uint16_t rx = static_cast<uint16_t>(rgb->blockwidth - 20), ry = static_cast<uint16_t>(rgb->blockheight - 15);
  ASSERT_EQ(TVD_WriteBitmapRect(rgb, rx, ry, 40, 30, rect.data()), 1);
  std::vector<uint32_t> read(rect.size());
  ASSERT_EQ(TVD_ReadBitmapRect(rgb, rx, ry, 40, 30, read.data()), 1);
  EXPECT_EQ(read, written);
  EXPECT_EQ(TVD_ReadBitmapPixel(rgb, rx + 39, ry + 29), written.back());

  ASSERT_EQ(TVD_FillBitmapRect(rgb, 10, 10, 300 - 10, 5, 0x0A0B0C), 1);
  EXPECT_EQ(TVD_ReadBitmapPixel(rgb, 299, 14), 0x0A0B0Cu);
  EXPECT_EQ(TVD_ReadBitmapPixel(rgb, 299, 15), 0u);
  const uint8_t grey[3] = {9, 9, 9};
  EXPECT_EQ(TVD_FillBitmapRectA(rgb, 0, 0, 0, 300, grey), 1);
  EXPECT_EQ(TVD_FillBitmapRectA(rgb, 0, 0, 1, 1, grey), 1);
  EXPECT_EQ(TVD_ReadBitmapPixel(rgb, 0, 0), 0x090909u);
}

// Rows of plain values for each pixel size from 1 to 4 bytes, over the
// blocks' edges: a value's low bytes are the pixel's bytes high byte first,
// read and written alike, and the bytes beside the run are left alone.
TEST_F(BitmapTest, RowsOfValuesForEachPixelSize) {
  const struct {
    uint16_t model, depth, size;
  } cases[] = {
      {TVD_BITMAP_GREY, 8, 1},
      {TVD_BITMAP_GREY, 12, 2},
      {TVD_BITMAP_RGB, 24, 3},
      {TVD_BITMAP_CMYK, 32, 4},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "bytes a pixel " << c.size);
    TVD_Bitmap *bm = keep(TVD_CreateBitmap(app, c.model, 1200, 8, c.depth, TAG_END));
    ASSERT_NE(bm, nullptr);
    ASSERT_EQ(bm->bytesperpixel, c.size);
    const uint16_t x = 3, count = 1190;
    std::vector<uint8_t> bytes(size_t{count} * c.size);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
    ASSERT_EQ(TVD_WriteBitmapRowA(bm, x, 2, count, bytes.data()), 1);
    std::vector<uint32_t> values(count), expected(count);
    for (size_t i = 0; i < count; ++i)
      for (uint16_t k = 0; k < c.size; ++k) expected[i] = expected[i] << 8 | bytes[i * c.size + k];
    ASSERT_EQ(TVD_ReadBitmapRow(bm, x, 2, count, values.data()), 1);
    EXPECT_EQ(values, expected);

    // Written as values with other bytes above the pixel's: those dropped.
    std::vector<uint32_t> words = expected;
    if (c.size < 4)
      for (uint32_t &w : words) w |= 0xEE000000u;
    ASSERT_EQ(TVD_WriteBitmapRow(bm, x, 5, count, words.data()), 1);
    EXPECT_EQ(bytesOf(bm, x, 5, count), bytes);
    EXPECT_EQ(bytesOf(bm, x - 1, 5, 1), std::vector<uint8_t>(c.size, 0));
    EXPECT_EQ(bytesOf(bm, x + count, 5, 1), std::vector<uint8_t>(c.size, 0));
  }
}

// A pixel of more than 4 bytes has no plain value; the A forms carry it.
TEST_F(BitmapTest, WidePixelsRefuseThePlainForms) {
  TVD_Bitmap *wide = keep(TVD_CreateBitmap(app, TVD_BITMAP_RGB, 20, 20, 48, TAG_END));
  ASSERT_NE(wide, nullptr);
  const uint8_t pixel[6] = {1, 2, 3, 4, 5, 6};
  ASSERT_EQ(TVD_WriteBitmapPixelA(wide, 3, 3, pixel), 1);
  uint32_t values[2] = {77, 77};
  EXPECT_EQ(TVD_ReadBitmapPixel(wide, 3, 3), 0u);
  EXPECT_EQ(TVD_WriteBitmapPixel(wide, 3, 3, 1), 0);
  EXPECT_EQ(TVD_ReadBitmapRow(wide, 3, 3, 1, values), 0);
  EXPECT_EQ(TVD_WriteBitmapRow(wide, 3, 3, 1, values), 0);
  EXPECT_EQ(TVD_ReadBitmapColumn(wide, 3, 3, 1, values), 0);
  EXPECT_EQ(TVD_WriteBitmapColumn(wide, 3, 3, 1, values), 0);
  EXPECT_EQ(TVD_ReadBitmapRect(wide, 3, 3, 1, 1, values), 0);
  EXPECT_EQ(TVD_WriteBitmapRect(wide, 3, 3, 1, 1, values), 0);
  EXPECT_EQ(TVD_FillBitmapRect(wide, 3, 3, 1, 1, 1), 0);
  EXPECT_EQ(values[0], 77u);
  EXPECT_EQ(bytesOf(wide, 3, 3, 1), std::vector<uint8_t>(pixel, pixel + 6));
  // The callback answers 1 and leaves the buffer.
  EXPECT_EQ(Mread_bmrow(wide, 3, 3, 1, values), 1);
  EXPECT_EQ(values[0], 77u);
}

TEST_F(BitmapTest, PackedValuesHoldAChannelInEachBitField) {
  EXPECT_EQ(TVD_PackPixel(5, 0, 0x00010203), 1u << 10 | 2u << 5 | 3u);
  EXPECT_EQ(TVD_UnpackPixel(5, 0, 1u << 10 | 2u << 5 | 3u), 0x00010203u);
  EXPECT_EQ(TVD_PackPixel(8, 0, 0x00010203), 0x00010203u);
  EXPECT_EQ(TVD_PackPixel(5, 1, 0x00010203), 0x00010203u);
  EXPECT_EQ(TVD_PackPixel(16, 0, 0x04030201), 0x00020001u);  // the fields past 32 bits drop out
  EXPECT_EQ(TVD_UnpackPixel(4, 0, 0xFFFF), 0x0F0F0F0Fu);

  TVD_Bitmap *packed = keep(TVD_CreateBitmap(app, TVD_BITMAP_RGB, 10, 10, 15, BMATTR_Packed, 1, TAG_END));
  ASSERT_NE(packed, nullptr);
  ASSERT_EQ(TVD_WriteBitmapPixel(packed, 1, 1, 0x00011F07), 1);
  EXPECT_EQ(TVD_ReadBitmapPixel(packed, 1, 1), 0x00011F07u);
  // The row reader gives the stored value; the rectangle reader unpacks.
  uint32_t stored = 0;
  ASSERT_EQ(TVD_ReadBitmapRow(packed, 1, 1, 1, &stored), 1);
  EXPECT_EQ(stored, 1u << 10 | 0x1Fu << 5 | 7u);
  uint32_t rect = 0;
  ASSERT_EQ(TVD_ReadBitmapRect(packed, 1, 1, 1, 1, &rect), 1);
  EXPECT_EQ(rect, 0x00011F07u);
  // The row writer packs the caller's values where they are.
  uint32_t row[2] = {0x00010101, 0x00020202};
  ASSERT_EQ(TVD_WriteBitmapRow(packed, 0, 5, 2, row), 1);
  EXPECT_EQ(row[0], 1u << 10 | 1u << 5 | 1u);
  EXPECT_EQ(TVD_ReadBitmapPixel(packed, 1, 5), 0x00020202u);
}

// Full-size rows go into a reduced copy of half the height and a third of
// the width: the even rows, and of each row the pixels the accumulator
// picks, starting at half the count.
TEST_F(BitmapTest, ReducedCopiesTakeFullSizeRows) {
  TVD_Bitmap *copy = keep(TVD_CreateBitmap(app, TVD_BITMAP_GREY, 300, 100, 8, BMATTR_Reduced, 1, BMATTR_Reduction, 4,
                                           BMATTR_XResolution, 300, BMATTR_YResolution, 300, BMATTR_ReducedXResolution,
                                           100, BMATTR_ReducedYResolution, 150, TAG_END));
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(copy->width, 100);
  ASSERT_EQ(copy->height, 50);
  std::vector<int> written;
  for (uint16_t y = 0; y < 100; ++y) {
    std::vector<uint8_t> row(300);
    for (size_t x = 0; x < row.size(); ++x) row[x] = static_cast<uint8_t>(x);
    row[0] = static_cast<uint8_t>(y);  // the row's number in its first pixel
    if (TVD_WriteBitmapRowA(copy, 0, y, 300, row.data())) written.push_back(y);
  }
  ASSERT_EQ(written.size(), 50u);
  for (size_t i = 0; i < written.size(); ++i) EXPECT_EQ(written[i], int(2 * i));
  EXPECT_EQ(TVD_ReadBitmapPixel(copy, 0, 49), 98u);
  const std::vector<uint8_t> picked = bytesOf(copy, 0, 10, 100);
  EXPECT_EQ(picked[0], 20);  // full row 20, whose first pixel carries its number
  EXPECT_EQ(picked[1], 4);
  EXPECT_EQ(picked[2], 7);
  EXPECT_EQ(picked[3], 10);
  EXPECT_EQ(picked[99], 298 % 256);
  // Rows past the full height, or a full row too long, are passed over.
  std::vector<uint8_t> row(301);
  EXPECT_EQ(TVD_WriteBitmapRowA(copy, 0, 100, 300, row.data()), 0);
  EXPECT_EQ(TVD_WriteBitmapRowA(copy, 1, 2, 300, row.data()), 0);
  // A run too short to keep a pixel writes nothing and is done.
  EXPECT_EQ(TVD_WriteBitmapRowA(copy, 0, 2, 1, row.data()), 1);
  uint32_t values[300] = {};
  EXPECT_EQ(TVD_WriteBitmapRow(copy, 0, 3, 300, values), 0);
  EXPECT_EQ(TVD_WriteBitmapRow(copy, 0, 4, 300, values), 1);
  EXPECT_EQ(TVD_ReadBitmapPixel(copy, 0, 2), 0u);
}

// Runs, columns and rectangles reaching outside the bitmap are refused
// whole, and the bitmap keeps what it held.
TEST_F(BitmapTest, AccessOutsideTheBitmapChangesNothing) {
  TVD_Bitmap *bm = keep(TVD_CreateBitmap(app, TVD_BITMAP_RGB, 300, 200, 24, TAG_END));
  ASSERT_NE(bm, nullptr);
  ASSERT_TRUE(writePattern(bm));
  std::vector<uint8_t> bytes(3 * 1000, 0xEE);
  std::vector<uint32_t> values(1000, 0xEEEEEE);
  const struct {
    const char *name;
    std::function<int16_t()> call;
  } cases[] = {
      {"pixel A right", [&] { return TVD_WriteBitmapPixelA(bm, 300, 0, bytes.data()); }},
      {"pixel below", [&] { return TVD_WriteBitmapPixel(bm, 0, 200, 1); }},
      {"row A past the end", [&] { return TVD_WriteBitmapRowA(bm, 250, 0, 51, bytes.data()); }},
      {"row of 65,535", [&] { return TVD_WriteBitmapRowA(bm, 1, 0, 65535, bytes.data()); }},
      {"row below", [&] { return TVD_WriteBitmapRow(bm, 0, 200, 1, values.data()); }},
      {"read row past the end", [&] { return TVD_ReadBitmapRowA(bm, 299, 0, 2, bytes.data()); }},
      {"column A past the bottom", [&] { return TVD_WriteBitmapColumnA(bm, 0, 150, 51, bytes.data()); }},
      {"column right", [&] { return TVD_WriteBitmapColumn(bm, 300, 0, 1, values.data()); }},
      {"read column", [&] { return TVD_ReadBitmapColumn(bm, 0, 199, 2, values.data()); }},
      {"rect A wide", [&] { return TVD_FillBitmapRectA(bm, 100, 0, 201, 1, bytes.data()); }},
      {"rect tall", [&] { return TVD_WriteBitmapRect(bm, 0, 100, 1, 101, values.data()); }},
      {"fill", [&] { return TVD_FillBitmapRect(bm, 0, 0, 65535, 65535, 0); }},
      {"read rect", [&] { return TVD_ReadBitmapRect(bm, 299, 199, 2, 1, values.data()); }},
      {"callback row", [&] { return int16_t(Mwrite_bmrowa(bm, 0x10000, 0, 301, bytes.data()) - 1); }},
  };
  for (const auto &c : cases) EXPECT_EQ(c.call(), 0) << c.name;
  EXPECT_TRUE(holdsPattern(bm));
  EXPECT_EQ(values[0], 0xEEEEEEu);
  EXPECT_EQ(TVD_ReadBitmapPixel(bm, 300, 0), 0u);
  EXPECT_EQ(TVD_ReadBitmapRowA(bm, 300, 0, 0, nullptr), 1);  // nothing to read at the end
  EXPECT_EQ(TVD_ReadBitmapRowA(nullptr, 0, 0, 0, nullptr), 0);
}

// Every access brings its bitmap to the front of the list; copying
// rectangles between bitmaps copies nothing.
TEST_F(BitmapTest, AccessMakesABitmapTheMostRecent) {
  TVD_Bitmap *a = keep(TVD_CreateBitmap(app, TVD_BITMAP_GREY, 10, 10, 8, TAG_END));
  TVD_Bitmap *b = keep(TVD_CreateBitmap(app, TVD_BITMAP_GREY, 10, 10, 8, TAG_END));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->mostrecent, 1);
  EXPECT_EQ(a->mostrecent, 0);
  TVD_ReadBitmapPixel(a, 0, 0);
  EXPECT_EQ(a->mostrecent, 1);
  EXPECT_EQ(b->mostrecent, 0);
  TVD_WriteBitmapPixel(b, 1, 1, 9);
  EXPECT_EQ(TVD_CopyBitmapRect(b, a), 0);
  EXPECT_EQ(b->mostrecent, 1);
  EXPECT_EQ(a->mostrecent, 0);
  EXPECT_EQ(TVD_ReadBitmapPixel(a, 1, 1), 0u);
  EXPECT_EQ(TVD_ReadBitmapPixel(b, 1, 1), 9u);
  drop(a);
  EXPECT_EQ(TVD_ReadBitmapPixel(b, 1, 1), 9u);
  // A bitmap made without an application is in the list all the same.
  TVD_Bitmap *orphan = TVD_CreateBitmap(nullptr, TVD_BITMAP_GREY, 10, 10, 8, TAG_END);
  ASSERT_NE(orphan, nullptr);
  EXPECT_EQ(orphan->mostrecent, 1);
  TVD_ReadBitmapPixel(b, 1, 1);
  EXPECT_EQ(TVD_WriteBitmapPixel(orphan, 2, 2, 5), 1);
  EXPECT_EQ(orphan->mostrecent, 1);
  EXPECT_EQ(b->mostrecent, 0);
  TVD_FreeBitmap(orphan);
  EXPECT_EQ(TVD_ReadBitmapPixel(b, 1, 1), 9u);
}

// -------------------------------------------------------------- callbacks

TEST_F(BitmapTest, CallbackTablesAnswerTheirIds) {
  EXPECT_EQ(TV_FindModuleFunc(_bmmodfunctbl, 91), nullptr);
  EXPECT_EQ(TV_FindModuleFunc(_bmmodfunctbl, 57), reinterpret_cast<void *>(&Mwrite_bmrow));
  const std::pair<uint32_t, void *> ids[] = {{15, reinterpret_cast<void *>(&Mset_bmattr)},
                                             {16, reinterpret_cast<void *>(&Mget_bmattr)},
                                             {58, reinterpret_cast<void *>(&Mread_bmrow)},
                                             {89, reinterpret_cast<void *>(&Mread_bmrowa)},
                                             {90, reinterpret_cast<void *>(&Mwrite_bmrowa)}};
  for (auto [id, function] : ids) EXPECT_EQ(TV_FindModuleFunc(_bmmodfunctbl, id), function) << id;
  const ModuleFunction chained[] = {{MODFUNC_CONTINUE, _bmmodfunctbl}, {0, nullptr}};
  EXPECT_EQ(TV_FindModuleFunc(chained, 89), reinterpret_cast<void *>(&Mread_bmrowa));
  EXPECT_EQ(TV_FindModuleFunc(_rastermodfunctbl, 58), reinterpret_cast<void *>(&Mraster_readrow));
  EXPECT_EQ(TV_FindModuleFunc(_rastermodfunctbl, 57), nullptr);

  // Through the table, as a plug-in calls them.
  TVD_Bitmap *bm = keep(TVD_CreateBitmap(app, TVD_BITMAP_RGB, 20, 20, 24, TAG_END));
  auto write = reinterpret_cast<TVD_BitmapRowFunc>(TV_FindModuleFunc(_bmmodfunctbl, TVD_BMFUNC_WRITEROW));
  auto readA = reinterpret_cast<TVD_BitmapRowAFunc>(TV_FindModuleFunc(_bmmodfunctbl, TVD_BMFUNC_READROWA));
  auto get = reinterpret_cast<TVD_BitmapAttrFunc>(TV_FindModuleFunc(_bmmodfunctbl, TVD_BMFUNC_GETATTR));
  uint32_t values[2] = {0x010203, 0x040506};
  EXPECT_EQ(write(bm, 18, 19, 2, values), 1);
  uint8_t bytes[6] = {};
  EXPECT_EQ(readA(bm, 18, 19, 2, bytes), 1);
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 6), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
  uint16_t width = 0;
  const TagItem question[] = {{BMATTR_Width, reinterpret_cast<uintptr_t>(&width)}, {TAG_END, 0}};
  EXPECT_EQ(get(bm, question), 1);
  EXPECT_EQ(width, 20);
  EXPECT_EQ(write(bm, 19, 19, 2, values), 1);  // refused by the bitmap, done for the plug-in
}

class StripTest : public BitmapTest {
 protected:
  void SetUp() override {
    BitmapTest::SetUp();
    output = TVD_OpenOutput(display, TVD_OUTPUT_SPECIAL, TAG_END);
    ASSERT_NE(output, nullptr);
  }
  void strip(uint16_t kind) {
    zz_raster_free(output->tileraster);
    output->tileraster = zz_raster_new(app, kind, 0, 5, 2);
    ASSERT_NE(output->tileraster, nullptr);
    for (int32_t i = 0; i < output->tileraster->rowbytes * 2; ++i)
      output->tileraster->data[i] = uint8_t(0x11 * (i + 1));
  }
  TVD_Output *output = nullptr;
};

TEST_F(StripTest, StripRowsAreReadAsValuesOrBytes) {
  const struct {
    uint16_t kind;
    std::vector<uint32_t> values;
  } cases[] = {
      {TVD_RASTER_RGB, {0x112233, 0x445566}},
      {TVD_RASTER_BGR, {0x112233, 0x445566}},  // its own byte order
      {TVD_RASTER_CMYK, {0x11223344, 0x55667788}},
      {TVD_RASTER_GREY, {0x11, 0x22}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.kind);
    strip(c.kind);
    uint32_t values[2] = {};
    EXPECT_EQ(Mraster_readrow(output, 0, 0, 2, values), 1);
    EXPECT_EQ(std::vector<uint32_t>(values, values + 2), c.values);
    uint8_t bytes[8] = {};
    const size_t size = c.kind == TVD_RASTER_CMYK ? 4 : c.kind == TVD_RASTER_GREY ? 1 : 3;
    EXPECT_EQ(Mraster_readrowalpha(output, 0, 0, 2, bytes), 1);
    for (size_t i = 0; i < 2 * size; ++i) EXPECT_EQ(bytes[i], 0x11 * (i + 1)) << i;
  }
  strip(TVD_RASTER_RGB);
  uint32_t value = 0;
  EXPECT_EQ(Mraster_readrow(output, 4, 1, 1, &value), 1);
  const uint8_t *last = output->tileraster->data + output->tileraster->rowbytes + 12;
  EXPECT_EQ(value, uint32_t(last[0]) << 16 | uint32_t(last[1]) << 8 | last[2]);

  // Outside the strip nothing is read.
  value = 7;
  EXPECT_EQ(Mraster_readrow(output, 4, 0, 2, &value), 0);
  EXPECT_EQ(Mraster_readrow(output, 0, 2, 1, &value), 0);
  EXPECT_EQ(Mraster_readrowalpha(output, 0x10000, 5, 1, nullptr), 0);
  EXPECT_EQ(value, 7u);
  // A raster without channels gives nothing and goes on.
  strip(TVD_RASTER_INDEX);
  EXPECT_EQ(Mraster_readrow(output, 0, 0, 1, &value), 1);
  EXPECT_EQ(value, 7u);
  zz_raster_free(output->tileraster);
  output->tileraster = nullptr;
  EXPECT_EQ(Mraster_readrow(output, 0, 0, 1, &value), 0);
}

}  // namespace
