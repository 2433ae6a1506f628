// The BMP filter through the module loader, against the bitmap host of the
// TIFF tests: files made here field by field, damaged files, the
// headerless form, and bitmaps written and read back, by the reader and by
// netpbm's bmptopnm where it is installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "bmp.h"
#include "filter_test.h"

namespace {

using filtertest::Bitmap;
using filtertest::Bytes;
using talvenor::bmp::kTagHeaderless;

// Appends the low `n` bytes of `v`, lowest first, and drops the rest: 0x0401 in 2 bytes is 01 04.
void le(Bytes &b, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A BMP file: the information header of `headerSize` bytes (fields past
// the 40 zero), masks after it, the colour table, then the rows as given
// (each already padded).
struct Bmp {
  // The defaults describe 3 by 2 pixels of 24 bits, so a test sets only what it is about. The
  // table and rows are not derived from the width, height or bits; a test that changes one must
  // keep the others in step.
  int32_t width = 3, height = 2;
  uint16_t bits = 24;
  uint32_t compression = 0, used = 0, headerSize = 40;
  std::vector<uint32_t> masks;  // written after a 40-byte header, inside a larger one
  Bytes table;                  // blue, green, red, 0 quads
  std::vector<Bytes> rows;
  int64_t offset = -1;  // -1: where the rows begin

  // The 40 standard bytes are written first and then cut or extended to `headerSize`, so a size of
  // 12 gives a header that really is 12 bytes long.
  Bytes info() const {
    Bytes b;
    le(b, headerSize, 4);
    le(b, static_cast<uint32_t>(width), 4);
    // The negative height of a top-down picture passes through the cast as two's complement: -2
    // becomes FE FF FF FF.
    le(b, static_cast<uint32_t>(height), 4);
    le(b, 1, 2);
    le(b, bits, 2);
    le(b, compression, 4);
    le(b, 0, 4);
    le(b, 2835, 4);
    le(b, 2835, 4);
    le(b, used, 4);
    le(b, 0, 4);
    // In a larger header the masks start at byte 40 and zeros fill the rest. After a 40-byte
    // header three masks follow it instead and lengthen the block to 52 bytes.
    if (headerSize > 40) {
      for (uint32_t m : masks) le(b, m, 4);
      b.resize(headerSize, 0);
    } else {
      b.resize(headerSize, 0);
      for (uint32_t m : masks) le(b, m, 4);
    }
    b.insert(b.end(), table.begin(), table.end());
    return b;
  }
  Bytes data() const {
    Bytes b;
    for (const Bytes &r : rows) b.insert(b.end(), r.begin(), r.end());
    return b;
  }
  Bytes headerless() const {
    Bytes b = info();
    const Bytes d = data();
    b.insert(b.end(), d.begin(), d.end());
    return b;
  }
  // The size and offset fields come from the real lengths: 3 by 2 pixels of 24 bits start at 54 in
  // a file of 78 bytes. Setting `offset` changes the field alone; the rows stay where they are.
  Bytes bytes() const {
    const Bytes i = info(), d = data();
    Bytes b = {'B', 'M'};
    le(b, static_cast<uint32_t>(14 + i.size() + d.size()), 4);
    le(b, 0, 4);
    le(b, offset < 0 ? static_cast<uint32_t>(14 + i.size()) : static_cast<uint32_t>(offset), 4);
    b.insert(b.end(), i.begin(), i.end());
    b.insert(b.end(), d.begin(), d.end());
    return b;
  }
};

// `n` must not exceed the size of `bytes`, as an iterator past the end is undefined.
Bytes head(const Bytes &bytes, size_t n) {
  return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
}

class BmpTest : public filtertest::FilterTest {
 protected:
  BmpTest() : FilterTest("BMP") {}
};

// 3 x 2 RGB pixels, top row first.
const Bytes kRgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30, 40, 50, 60, 70, 80, 90};

// One file row of the 3-pixel picture, blue first, with `y` counted from the top. The 9 colour
// bytes are padded to 12, so row 0 is 0 0 255, 0 255 0, 255 0 0 and three zeros.
Bytes row24(const Bytes &rgb, size_t y) {
  Bytes r;
  for (size_t x = 0; x < 3; ++x)
    r.insert(r.end(), {rgb[9 * y + 3 * x + 2], rgb[9 * y + 3 * x + 1], rgb[9 * y + 3 * x]});
  r.resize(12, 0);
  return r;
}
// Four bytes a pixel need no padding. The fourth is 0xEE and not 0, so a reader that let it into a
// colour would be caught.
Bytes row32(const Bytes &rgb, size_t y) {
  Bytes r;
  for (size_t x = 0; x < 3; ++x)
    r.insert(r.end(), {rgb[9 * y + 3 * x + 2], rgb[9 * y + 3 * x + 1], rgb[9 * y + 3 * x], 0xEE});
  return r;
}

TEST_F(BmpTest, TheReaderTableGivesTheseBitmaps) {
  Bmp bottomUp;
  // Rows are listed in file order: the lower picture row first here, the upper one first for the
  // negative height below. Both files must load as the same pixels.
  bottomUp.rows = {row24(kRgb, 1), row24(kRgb, 0)};
  Bmp topDown = bottomUp;
  topDown.height = -2;
  topDown.rows = {row24(kRgb, 0), row24(kRgb, 1)};
  Bmp fields32;
  fields32.bits = 32;
  fields32.compression = 3;
  fields32.masks = {0x00FF0000, 0x0000FF00, 0x000000FF};
  fields32.rows = {row32(kRgb, 1), row32(kRgb, 0)};
  Bmp fieldsV5 = fields32;  // the masks inside a version 5 header
  fieldsV5.headerSize = 124;
  Bmp plain32 = fields32;
  plain32.compression = 0;
  plain32.masks.clear();
  // 16 bits, 5-6-5 fields: full components, and 1 of 31 and 32 of 63.
  Bmp fields16;
  fields16.width = 2;
  fields16.height = 1;
  fields16.bits = 16;
  fields16.compression = 3;
  fields16.masks = {0xF800, 0x07E0, 0x001F};
  // Green 32 of 63 is 32 * 255 / 63 = 129.5 and is expected as 129; blue 1 of 31 is 8.2 and
  // expected as 8. The scaling cuts off and does not round.
  fields16.rows = {{0x00, 0xF8, 0x01, 0x04}};  // 0xF800; 0x0401 = green 32, blue 1
  Bmp plain16 = fields16;                      // 5-5-5 without fields
  plain16.compression = 0;
  plain16.masks.clear();
  plain16.rows = {{0x00, 0x7C, 0x1F, 0x00}};  // red 31; blue 31

  // An 8-bit file whose table has 16 entries, the pixels at the offset.
  Bmp used16;
  used16.width = 4;
  used16.height = 1;
  used16.bits = 8;
  // Index 15 in the row is the last entry of this short table, and the pixels follow at 14 + 40 +
  // 64 = 118.
  used16.used = 16;
  for (int i = 0; i < 16; ++i) used16.table.insert(used16.table.end(), {uint8_t(i), uint8_t(2 * i), uint8_t(3 * i), 0});
  used16.rows = {{0, 15, 3, 1}};
  Bmp bits1 = used16;
  bits1.bits = 1;
  bits1.used = 0;
  bits1.width = 10;
  bits1.table = {0, 0, 0, 0, 255, 255, 255, 0};
  // The highest bit is the leftmost pixel: 0xA5 is 1 0 1 0 0 1 0 1, and the first two bits of 0x80
  // add 1 0 to make ten pixels.
  bits1.rows = {{0xA5, 0x80, 0, 0}};
  Bmp bits4 = bits1;
  bits4.bits = 4;
  bits4.width = 3;
  bits4.used = 3;
  bits4.table = {1, 1, 1, 0, 2, 2, 2, 0, 3, 3, 3, 0};
  // The high half comes first, so 0x21 0x00 reads as 2, 1, 0; the fourth half-byte lies past the
  // width.
  bits4.rows = {{0x21, 0x00, 0, 0}};

  Bytes palette16(768, 0);
  for (int i = 0; i < 16; ++i) {
    // The table's quads hold i, 2i, 3i as blue, green, red, so the loaded palette must show them
    // in the opposite order.
    palette16[3 * i] = uint8_t(3 * i);
    palette16[3 * i + 1] = uint8_t(2 * i);
    palette16[3 * i + 2] = uint8_t(i);
  }
  palette16.resize(768);
  Bytes palette4(48, 0);
  palette4[0] = palette4[1] = palette4[2] = 1;
  palette4[3] = palette4[4] = palette4[5] = 2;
  palette4[6] = palette4[7] = palette4[8] = 3;
  const struct {
    const char *name;
    Bytes file;
    uint16_t model, depth, width;
    Bytes pixels, palette;
  } cases[] = {
      {"bottom-up 24 bits", bottomUp.bytes(), TVD_BITMAP_RGB, 24, 3, kRgb, {}},
      {"top-down 24 bits", topDown.bytes(), TVD_BITMAP_RGB, 24, 3, kRgb, {}},
      {"32-bit fields of 8 bits each read as 24 bits", fields32.bytes(), TVD_BITMAP_RGB, 24, 3, kRgb, {}},
      {"fields inside a version 5 header", fieldsV5.bytes(), TVD_BITMAP_RGB, 24, 3, kRgb, {}},
      {"32 bits without fields", plain32.bytes(), TVD_BITMAP_RGB, 24, 3, kRgb, {}},
      {"5-6-5 fields scaled to 8 bits", fields16.bytes(), TVD_BITMAP_RGB, 24, 2, {255, 0, 0, 0, 129, 8}, {}},
      {"16 bits without fields as 5-5-5", plain16.bytes(), TVD_BITMAP_RGB, 24, 2, {255, 0, 0, 0, 0, 255}, {}},
      {"colours used 16 of 256",
       used16.bytes(),
       TVD_BITMAP_PALETTE,
       8,
       4,
       {0, 15, 3, 1},
       Bytes(palette16.begin(), palette16.end())},
      {"1 bit", bits1.bytes(), TVD_BITMAP_PALETTE, 1, 10, {1, 0, 1, 0, 0, 1, 0, 1, 1, 0}, {0, 0, 0, 255, 255, 255}},
      {"4 bits, 3 colours used", bits4.bytes(), TVD_BITMAP_PALETTE, 4, 3, {2, 1, 0}, palette4},
  };
  for (const auto &c : cases) {
    Bitmap *b = load(c.file);
    ASSERT_NE(b, nullptr) << c.name;
    EXPECT_EQ(b->model, c.model) << c.name;
    EXPECT_EQ(b->depth, c.depth) << c.name;
    EXPECT_EQ(b->width, c.width) << c.name;
    EXPECT_EQ(b->xdpi, 75) << c.name;
    EXPECT_EQ(b->ydpi, 75) << c.name;
    EXPECT_EQ(b->pixels, c.pixels) << c.name;
    if (c.model == TVD_BITMAP_PALETTE) {
      Bytes expected = c.palette;
      // Fitting the expectation to the loaded size would hide a palette of the wrong length, so
      // the size is checked on its own: 3 << depth is 6, 48 or 768 bytes.
      expected.resize(b->palette.size(), 0);
      EXPECT_EQ(b->palette, expected) << c.name;
      EXPECT_EQ(b->palette.size(), 3u << c.depth) << c.name;
    }
  }
}

// Rows of 8-bit indexes and of 24-bit pixels reach a host that stores them
// so as they are stored (function 90), the pixels' blue and red swapped five
// at a time where the processor shuffles bytes; every other host gets
// words. Widths about the steps of five and the last pixels after them,
// rows padded with bytes that are no pixels', bottom-up and top-down.
TEST_F(BmpTest, RowsInTheStoredFormAndAsWordsGiveTheSamePixels) {
  constexpr int32_t kHeight = 3;
  for (const int32_t width : {1, 2, 5, 6, 7, 10, 11, 12, 16, 33, 100}) {
    for (const uint16_t bits : {8, 24}) {
      for (const bool topDown : {false, true}) {
        // The seed comes from the case itself, so a failing combination gets the same bytes on
        // each run.
        std::mt19937 random(static_cast<uint32_t>(width * bits + topDown));
        // At 24 bits, 5 pixels are 15 bytes padded to 16. The padding is filled with random bytes
        // too, so reading it as a pixel would show.
        const size_t bytes = size_t(width) * bits / 8, padded = (bytes + 3) / 4 * 4;
        Bmp bmp;
        bmp.width = width;
        bmp.height = topDown ? -kHeight : kHeight;
        bmp.bits = bits;
        if (bits == 8) bmp.table.assign(1024, 0);
        Bytes expected;
        std::vector<Bytes> rows;
        for (int32_t y = 0; y < kHeight; ++y) {
          Bytes row(padded);
          for (uint8_t &byte : row) byte = static_cast<uint8_t>(random());
          // A pixel's bytes last first: an index alone, or red, green, blue.
          for (size_t at = 0; at < bytes; at += bits / 8)
            for (size_t c = bits / 8; c-- > 0;) expected.push_back(row[at + c]);
          rows.push_back(row);
        }
        // `expected` was gathered top row first, so for a positive height only the file's rows are
        // turned over.
        if (!topDown) std::reverse(rows.begin(), rows.end());
        bmp.rows = rows;
        for (const auto &h : filtertest::kRowHosts) {
          const std::string name = std::string(h.name) + ", " + std::to_string(bits) + " bits, " +
                                   std::to_string(width) + " pixels" + (topDown ? ", top-down" : ", bottom-up");
          // The table entry chooses which host functions are absent, and the counter is cleared so
          // that it covers this one load.
          host.missing = h.missing;
          host.byteRows = 0;
          Bitmap *b = load(bmp.bytes());
          ASSERT_NE(b, nullptr) << name;
          EXPECT_EQ(b->pixels, expected) << name;
          // The right pixels alone would not show which way they were delivered; the count of byte
          // rows does, being 3 or 0.
          EXPECT_EQ(host.byteRows, h.stored ? size_t{kHeight} : 0u) << name;
        }
      }
    }
  }
}

TEST_F(BmpTest, DamagedFilesAndOtherCompressionsAreRefused) {
  Bmp good;
  good.rows = {row24(kRgb, 1), row24(kRgb, 0)};
  const Bytes file = good.bytes();
  // Each change is made to a copy of a sound file, so `good` stays as it was for the cases after
  // it.
  const auto with = [&](auto change) {
    Bmp b = good;
    change(b);
    return b.bytes();
  };
  const struct {
    const char *name;
    Bytes file;
  } cases[] = {
      {"RLE8", with([](Bmp &b) {
         // The depth is set to match the compression, so the refusal cannot come from a mismatch
         // of the two.
         b.compression = 1;
         b.bits = 8;
       })},
      {"RLE4", with([](Bmp &b) {
         b.compression = 2;
         b.bits = 4;
       })},
      {"fields with 8 bits", with([](Bmp &b) {
         b.compression = 3;
         b.bits = 8;
         b.masks = {1, 2, 4};
       })},
      {"2 bits a pixel", with([](Bmp &b) { b.bits = 2; })},
      {"a header of 12 bytes", with([](Bmp &b) { b.headerSize = 12; })},
      {"a header of 39 bytes", with([](Bmp &b) { b.headerSize = 39; })},
      {"a header of 201 bytes", with([](Bmp &b) { b.headerSize = 201; })},
      {"a width of 0", with([](Bmp &b) { b.width = 0; })},
      {"a negative width", with([](Bmp &b) { b.width = -3; })},
      {"a height of 0", with([](Bmp &b) { b.height = 0; })},
      {"17 colours used of 16", with([](Bmp &b) {
         b.bits = 4;
         b.used = 17;
         // All 17 entries are really there, so it is the count that has to be refused and not a
         // short file.
         b.table.assign(17 * 4, 0);
       })},
      {"the pixel offset past the file", with([](Bmp &b) { b.offset = 100000; })},
      {"a row cut short", head(file, file.size() - 1)},
      {"a header cut short", head(file, 30)},
      {"a file header alone", head(file, 14)},
      {"nothing", {}},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(load(c.file), nullptr) << c.name;
    // A refused load must leave no bitmap behind in the host, however far it got.
    EXPECT_EQ(host.live(), 0u) << c.name;
  }
}

TEST_F(BmpTest, LoadcheckReadsTheHeader) {
  Bmp good;
  good.rows = {row24(kRgb, 1), row24(kRgb, 0)};
  const auto with = [&](auto change) {
    Bmp b = good;
    change(b);
    Bytes bytes = b.bytes();
    // The 78 bytes are cut to 64, which still holds the whole header. loadcheck looks no further
    // than byte 33, so this is enough even where the length falls back to 256.
    bytes.resize(64, 0);
    return bytes;
  };
  const struct {
    const char *name;
    Bytes header;
    intptr_t length;
    uintptr_t answer;
  } cases[] = {
      {"24 bits", with([](Bmp &) {}), 64, MODCHECK_YES},
      {"no length: 256", with([](Bmp &) {}), -1, MODCHECK_YES},
      {"32-bit fields", with([](Bmp &b) {
         b.bits = 32;
         b.compression = 3;
       }),
       64, MODCHECK_YES},
      {"RLE8", with([](Bmp &b) {
         b.bits = 8;
         b.compression = 1;
       }),
       64, MODCHECK_NO},
      {"2 bits", with([](Bmp &b) { b.bits = 2; }), 64, MODCHECK_NO},
      {"33 bytes", with([](Bmp &) {}), 33, MODCHECK_NO},
      {"not BM", Bytes(64, 'B'), 64, MODCHECK_NO},
  };
  for (const auto &c : cases) EXPECT_EQ(loadcheck(c.header, c.length), c.answer) << c.name;
  const TV_ModuleCheckFunc check = checkFunction(MODCMD_Load);
  ASSERT_NE(check, nullptr);
  // No header is passed and the tag's value is 0, so its presence alone has to give the yes.
  const TagItem headerless[] = {{kTagHeaderless, 0}, {TAG_END, 0}};
  EXPECT_EQ(check(app, headerless), MODCHECK_YES) << "the headerless form needs no header";
}

// ------------------------------------------------------------ writing

TEST_F(BmpTest, WrittenFilesHaveTheLayoutAndComeBack) {
  Bytes grey6(5 * 2);
  for (size_t i = 0; i < grey6.size(); ++i) grey6[i] = static_cast<uint8_t>(i * 6);
  Bytes ramp64;
  for (int i = 0; i < 64; ++i)
    ramp64.insert(ramp64.end(), {uint8_t(i * 255 / 63), uint8_t(i * 255 / 63), uint8_t(i * 255 / 63), 0});
  ramp64.resize(1024, 0);
  Bitmap rgb32 = make(TVD_BITMAP_RGB, 32, 3, 2, kRgb);
  const struct {
    const char *name;
    Bitmap bitmap;
    uint16_t bits;
    uint32_t offset, rowBytes;
    Bytes table;
  } cases[] = {
      {"1-bit palette as 4 bits",
       make(TVD_BITMAP_PALETTE, 1, 9, 3,
            {0, 1, 1, 0, 1, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1},
            {10, 20, 30, 200, 210, 220}),
       4, 118, 8,
       [] {
         Bytes t = {30, 20, 10, 0, 220, 210, 200, 0};
         t.resize(64, 0);
         return t;
       }()},
      {"6-bit grey as 8 bits, 64 ramp entries", make(TVD_BITMAP_GREY, 6, 5, 2, grey6), 8, 1078, 8, ramp64},
      {"black and white at 62", make(TVD_BITMAP_BW, 1, 33, 2, Bytes(66, 1)), 1, 62, 8, {255, 255, 255, 0, 0, 0, 0, 0}},
      {"width 3 at 24 bits", make(TVD_BITMAP_RGB, 24, 3, 2, kRgb), 24, 54, 12, {}},
      {"RGB of depth 32 as 24 bits", rgb32, 24, 54, 12, {}},
  };
  for (const auto &c : cases) {
    Bitmap source = c.bitmap;
    EXPECT_EQ(savecheck(&source), MODCHECK_YES) << c.name;
    uintptr_t answer = 0;
    const Bytes file = save(source, &answer);
    ASSERT_EQ(answer, 1u) << c.name;
    // The table's offsets and row lengths are worked out by hand: 33 pixels of 1 bit need 8 bytes,
    // and two colours put the rows at 54 + 8 = 62.
    ASSERT_EQ(file.size(), c.offset + c.rowBytes * source.height) << c.name;
    EXPECT_EQ(file[0], 'B') << c.name;
    EXPECT_EQ(file[10] | file[11] << 8, static_cast<int>(c.offset)) << c.name;
    EXPECT_EQ(file[14], 40) << c.name;
    EXPECT_EQ(file[28], c.bits) << c.name;
    EXPECT_EQ(Bytes(file.begin() + 54, file.begin() + c.offset), c.table) << c.name;
    Bitmap *back = load(file);
    ASSERT_NE(back, nullptr) << c.name;
    // Colours are compared and not stored pixels, since the form can change on the way: a 1-bit
    // palette comes back with 4 bits, and black and white comes back as a palette.
    EXPECT_EQ(filtertest::rgbOf(*back), filtertest::rgbOf(source)) << c.name;
    if (filtertest::haveTool("bmptopnm")) {
      EXPECT_EQ(filtertest::rgbOfPnm(filtertest::runTool(file, "bmptopnm %IN")), filtertest::rgbOf(source))
          << c.name << ": bmptopnm";
    }
  }
  Bitmap cmyk = make(TVD_BITMAP_CMYK, 32, 2, 2, {});
  EXPECT_EQ(savecheck(&cmyk), MODCHECK_NO);
  // Starting from 9 shows that the 0 was really answered. save has to refuse CMYK by itself,
  // without leaning on savecheck.
  uintptr_t answer = 9;
  save(cmyk, &answer);
  EXPECT_EQ(answer, 0u);
}

TEST_F(BmpTest, TheHeaderlessFormRoundTrips) {
  Bitmap palette = make(TVD_BITMAP_PALETTE, 4, 3, 2, {0, 5, 15, 7, 1, 2}, Bytes(48, 0));
  for (size_t i = 0; i < 48; ++i) palette.palette[i] = static_cast<uint8_t>(i * 5);
  Bitmap rgb = make(TVD_BITMAP_RGB, 24, 3, 2, kRgb);
  for (Bitmap *source : {&palette, &rgb}) {
    uintptr_t answer = 0;
    const Bytes withHeader = save(*source, &answer);
    ASSERT_EQ(answer, 1u);
    const Bytes headerless = save(*source, &answer, {{kTagHeaderless, 1}});
    ASSERT_EQ(answer, 1u);
    EXPECT_EQ(headerless, Bytes(withHeader.begin() + 14, withHeader.end())) << "the file header left out";
    // The form was saved with the value 1 and is loaded with 0: the tag counts by being there.
    Bitmap *back = load(headerless, {{kTagHeaderless, 0}});
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->pixels, source->pixels);
    EXPECT_EQ(back->model, source->model);
  }
  // This form is built by the test and not by the writer, so a mistake shared by writer and reader
  // cannot hide.
  Bmp given;
  given.rows = {row24(kRgb, 1), row24(kRgb, 0)};
  Bitmap *read = load(given.headerless(), {{kTagHeaderless, 0}});
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->pixels, kRgb);
}

}  // namespace
