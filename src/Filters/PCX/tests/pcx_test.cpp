// The PCX filter through the module loader, against the bitmap host of the
// TIFF tests: files made here plane row by plane row, damaged files, and
// bitmaps written and read back, by the reader and by netpbm's pcxtoppm
// where it is installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "filter_test.h"

namespace {

using filtertest::Bitmap;
using filtertest::Bytes;

// A PCX file: the header's fields, the coded data as given, and what
// follows it (the 8-bit palette).
struct Pcx {
  uint8_t version = 5, bits = 8, planes = 1;
  uint16_t xmin = 0, ymin = 0, xmax = 3, ymax = 1, xres = 0, yres = 0, lineBytes = 4;
  Bytes palette16;  // the header's palette
  Bytes data, tail;

  Bytes bytes() const {
    Bytes h(128, 0);
    h[0] = 10;
    h[1] = version;
    h[2] = 1;
    h[3] = bits;
    const auto put = [&](size_t at, uint16_t v) {
      h[at] = uint8_t(v);
      h[at + 1] = uint8_t(v >> 8);
    };
    put(4, xmin);
    put(6, ymin);
    put(8, xmax);
    put(10, ymax);
    put(12, xres);
    put(14, yres);
    std::copy(palette16.begin(), palette16.end(), h.begin() + 16);
    h[65] = planes;
    put(66, lineBytes);
    h.insert(h.end(), data.begin(), data.end());
    h.insert(h.end(), tail.begin(), tail.end());
    return h;
  }
};

Bytes head(const Bytes &bytes, size_t n) {
  return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
}

Bytes greyPalette(int n) {
  Bytes p;
  for (int i = 0; i < n; ++i) p.insert(p.end(), 3, static_cast<uint8_t>(i * 17));
  return p;
}

class PcxTest : public filtertest::FilterTest {
 protected:
  PcxTest() : FilterTest("PCX") {}
};

TEST_F(PcxTest, TheReaderTableGivesTheseBitmaps) {
  // RGB: 4 x 2, each row red, green and blue planes; the second row's red
  // plane is a run of 4 coded as 0xC4.
  Pcx rgb;
  rgb.planes = 3;
  rgb.data = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0xC4, 0xC8, 0, 0, 0, 0, 0xC1, 0xFF, 0, 0, 0};
  rgb.xres = 300;
  rgb.yres = 150;
  // 8 bits, one plane, the palette from the file's end; a run of 6 carries
  // from the first row into the second.
  Pcx eight;
  eight.data = {0xC6, 7, 1, 2};
  eight.tail.assign(769, 0);
  eight.tail[0] = 0x0C;
  for (int i = 0; i < 256; ++i) eight.tail[1 + 3 * i] = static_cast<uint8_t>(255 - i);
  Bytes eightPalette(eight.tail.begin() + 1, eight.tail.end());
  // Version 3, 4 bit planes: 16 greys. Pixel x has bit k set in plane k
  // when x has; width 4 in one byte a plane row.
  Pcx grey4;
  grey4.version = 3;
  grey4.bits = 1;
  grey4.planes = 4;
  grey4.xmax = 3;
  grey4.ymax = 0;
  grey4.lineBytes = 1;
  grey4.data = {0x50, 0x30, 0x00, 0xC1, 0xF0};  // bit 0: x 1, 3; bit 1: x 2, 3; bit 3: all
  // Version 2, 1 bit, both header entries black: white second.
  Pcx twoBlack;
  twoBlack.version = 2;
  twoBlack.bits = 1;
  twoBlack.xmax = 9;
  twoBlack.ymax = 0;
  twoBlack.lineBytes = 2;
  twoBlack.palette16 = {0, 0, 0, 0, 0, 0};
  twoBlack.data = {0xA5, 0x40};
  Pcx twoColours = twoBlack;
  twoColours.palette16 = {10, 20, 30, 40, 50, 60};
  Pcx bw0 = twoBlack;  // version 0: a set bit is black
  bw0.version = 0;
  Pcx bw3 = twoBlack;  // version 3: a clear bit is black
  bw3.version = 3;
  Pcx packed4 = grey4;  // one plane of 4-bit pixels
  packed4.version = 5;
  packed4.bits = 4;
  packed4.planes = 1;
  packed4.lineBytes = 2;
  packed4.palette16 = greyPalette(16);
  packed4.data = {0x1F, 0x8A};
  Pcx packed2 = packed4;
  packed2.bits = 2;
  packed2.lineBytes = 1;
  packed2.data = {0x1B};
  Pcx offset = rgb;  // xmin and ymin other than 0
  offset.xmin = 10;
  offset.xmax = 13;
  offset.ymin = 5;
  offset.ymax = 6;

  const Bytes rgbPixels = {1, 5, 9, 2, 6, 10, 3, 7, 11, 4, 8, 12, 0xC8, 0, 0xFF, 0xC8, 0, 0, 0xC8, 0, 0, 0xC8, 0, 0};
  Bytes ten = {1, 0, 1, 0, 0, 1, 0, 1, 0, 1};
  Bytes tenFlipped;
  for (uint8_t v : ten) tenFlipped.push_back(v ^ 1);
  const struct {
    const char *name;
    Bytes file;
    uint16_t model, depth, width, height, xdpi, ydpi;
    Bytes pixels, palette;
  } cases[] = {
      {"3 planes of 8 bits: RGB", rgb.bytes(), TVD_BITMAP_RGB, 24, 4, 2, 300, 150, rgbPixels, {}},
      {"xmin and ymin other than 0", offset.bytes(), TVD_BITMAP_RGB, 24, 4, 2, 300, 150, rgbPixels, {}},
      {"one plane of 8 bits: the palette at the end",
       eight.bytes(),
       TVD_BITMAP_PALETTE,
       8,
       4,
       2,
       75,
       75,
       {7, 7, 7, 7, 7, 7, 1, 2},
       eightPalette},
      {"version 3, 4 planes: 16 greys",
       grey4.bytes(),
       TVD_BITMAP_PALETTE,
       4,
       4,
       1,
       75,
       75,
       {8, 9, 10, 11},
       greyPalette(16)},
      {"two equal 1-bit entries: white second",
       twoBlack.bytes(),
       TVD_BITMAP_PALETTE,
       1,
       10,
       1,
       75,
       75,
       ten,
       {0, 0, 0, 255, 255, 255}},
      {"two 1-bit entries kept",
       twoColours.bytes(),
       TVD_BITMAP_PALETTE,
       1,
       10,
       1,
       75,
       75,
       ten,
       {10, 20, 30, 40, 50, 60}},
      {"version 0: a set bit is black", bw0.bytes(), TVD_BITMAP_BW, 1, 10, 1, 75, 75, ten, {}},
      {"version 3: a clear bit is black", bw3.bytes(), TVD_BITMAP_BW, 1, 10, 1, 75, 75, tenFlipped, {}},
      {"one plane of 4-bit pixels",
       packed4.bytes(),
       TVD_BITMAP_PALETTE,
       4,
       4,
       1,
       75,
       75,
       {1, 15, 8, 10},
       greyPalette(16)},
      {"one plane of 2-bit pixels", packed2.bytes(), TVD_BITMAP_PALETTE, 2, 4, 1, 75, 75, {0, 1, 2, 3}, greyPalette(4)},
  };
  for (const auto &c : cases) {
    Bitmap *b = load(c.file);
    ASSERT_NE(b, nullptr) << c.name;
    EXPECT_EQ(b->model, c.model) << c.name;
    EXPECT_EQ(b->depth, c.depth) << c.name;
    EXPECT_EQ(b->width, c.width) << c.name;
    EXPECT_EQ(b->height, c.height) << c.name;
    EXPECT_EQ(b->xdpi, c.xdpi) << c.name;
    EXPECT_EQ(b->ydpi, c.ydpi) << c.name;
    EXPECT_EQ(b->pixels, c.pixels) << c.name;
    if (c.model == TVD_BITMAP_PALETTE) {
      EXPECT_EQ(b->palette, c.palette) << c.name;
    }
  }
}

// Wide rows of every kind of code, runs of 0 to 63 of any byte among
// literals, runs longer than one store alone, runs carried over plane and
// pixel rows, padded plane rows, and data longer than the reader's 64 KB
// buffer: the pixels are the coded bytes laid out one after the other, as a
// plain decoder gives them.
TEST_F(PcxTest, AnyMixOfCodesReadsAsTheBytesTheyStandFor) {
  const struct {
    const char *name;
    uint8_t planes;
    uint16_t width, height, lineBytes;
    int runs;                    // in 100 codes
    uint32_t shortest, longest;  // run
  } cases[] = {
      {"RGB, literals and short runs", 3, 997, 60, 997, 40, 0, 7},
      {"RGB, plane rows padded by 3", 3, 500, 400, 503, 20, 0, 63},
      {"RGB, runs mostly", 3, 640, 600, 640, 90, 0, 63},
      {"8 bits, literals and runs", 1, 1500, 300, 1502, 50, 0, 20},
      {"8 bits, runs of 17 to 63 alone", 1, 2001, 800, 2002, 100, 17, 63},
  };
  for (const auto &c : cases) {
    std::mt19937 random(c.width);
    const size_t needed = size_t{c.lineBytes} * c.planes * c.height;
    Pcx pcx;
    pcx.planes = c.planes;
    pcx.xmax = static_cast<uint16_t>(c.width - 1);
    pcx.ymax = static_cast<uint16_t>(c.height - 1);
    pcx.lineBytes = c.lineBytes;
    Bytes stream;
    while (stream.size() < needed) {
      if (static_cast<int>(random() % 100) < c.runs) {
        const auto count = static_cast<uint8_t>(c.shortest + random() % (c.longest + 1 - c.shortest));
        const auto value = static_cast<uint8_t>(random());
        pcx.data.insert(pcx.data.end(), {static_cast<uint8_t>(0xC0 | count), value});
        stream.insert(stream.end(), count, value);
      } else {
        const auto value = static_cast<uint8_t>(random() % 0xC0);
        pcx.data.push_back(value);
        stream.push_back(value);
      }
    }
    if (c.planes == 1) {
      pcx.tail.assign(769, 0);
      pcx.tail[0] = 0x0C;
    }
    Bytes expected;
    for (size_t y = 0; y < c.height; ++y)
      for (size_t x = 0; x < c.width; ++x)
        for (size_t p = 0; p < c.planes; ++p) expected.push_back(stream[(y * c.planes + p) * c.lineBytes + x]);
    ASSERT_GT(pcx.data.size(), 65536u) << c.name;
    Bitmap *b = load(pcx.bytes());
    ASSERT_NE(b, nullptr) << c.name;
    EXPECT_EQ(b->pixels, expected) << c.name;
  }
}

// Rows of 8-bit indexes and of red, green and blue bytes reach a host that
// stores them so as they are stored (function 90), the three planes merged
// 16 pixels at a time where the processor shuffles bytes; every other host
// gets words. Widths about the merge's steps of 16, plane rows padded.
TEST_F(PcxTest, RowsInTheStoredFormAndAsWordsGiveTheSamePixels) {
  for (const uint16_t width : {1, 5, 15, 16, 17, 31, 32, 33, 47, 100}) {
    for (const uint8_t planes : {1, 3}) {
      std::mt19937 random(width * planes);
      const uint16_t height = 3, lineBytes = static_cast<uint16_t>(width + width % 2);
      Pcx pcx;
      pcx.planes = planes;
      pcx.xmax = static_cast<uint16_t>(width - 1);
      pcx.ymax = height - 1;
      pcx.lineBytes = lineBytes;
      Bytes stream(size_t{lineBytes} * planes * height);
      for (uint8_t &byte : stream) {
        byte = static_cast<uint8_t>(random());
        if (byte >= 0xC0) pcx.data.push_back(0xC1);
        pcx.data.push_back(byte);
      }
      if (planes == 1) {
        pcx.tail.assign(769, 0);
        pcx.tail[0] = 0x0C;
      }
      Bytes expected;
      for (size_t y = 0; y < height; ++y)
        for (size_t x = 0; x < width; ++x)
          for (size_t p = 0; p < planes; ++p) expected.push_back(stream[(y * planes + p) * lineBytes + x]);
      for (const auto &h : filtertest::kRowHosts) {
        const std::string name =
            std::string(h.name) + ", " + std::to_string(planes) + " planes of " + std::to_string(width) + " pixels";
        host.missing = h.missing;
        host.byteRows = 0;
        Bitmap *b = load(pcx.bytes());
        ASSERT_NE(b, nullptr) << name;
        EXPECT_EQ(b->pixels, expected) << name;
        EXPECT_EQ(host.byteRows, h.stored ? height : 0u) << name;
      }
    }
  }
}

size_t zeros(const bitmaphost::Pixels &pixels) {
  return static_cast<size_t>(std::count(pixels.begin(), pixels.end(), 0));
}

// The tests' host makes a bitmap's pixels zero without clearing fresh
// memory: large bitmaps come from the system, small ones from memory freed
// before, each zero however it was written before.
TEST(BitmapHostMemory, NewPixelsAreZeroWhereverTheirMemoryWasBefore) {
  bitmaphost::BitmapHost host;
  const TagItem rgb[] = {{BMATTR_ColorModel, TVD_BITMAP_RGB}, {TAG_END, 0}};
  for (const uint32_t side : {4u, 300u, 3000u}) {
    for (int turn = 0; turn < 2; ++turn) {
      auto *bitmap = static_cast<Bitmap *>(bitmaphost::newBitmap(nullptr, side, side, 24, rgb));
      ASSERT_NE(bitmap, nullptr) << side;
      EXPECT_EQ(zeros(bitmap->pixels), size_t{3} * side * side) << side << " " << turn;
      std::fill(bitmap->pixels.begin(), bitmap->pixels.end(), 0xA5);
      bitmaphost::freeBitmap(bitmap);
    }
  }
  Bitmap again;
  for (const uint16_t side : {100, 50, 100}) {
    again.width = again.height = side;
    again.allocate();
    EXPECT_EQ(zeros(again.pixels), size_t{3} * side * side) << side;
    std::fill(again.pixels.begin(), again.pixels.end(), 0xA5);
  }
}

TEST_F(PcxTest, DamagedFilesAreRefused) {
  Pcx rgb;
  rgb.planes = 3;
  rgb.data = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0xC4, 0xC8, 0, 0, 0, 0, 0xC1, 0xFF, 0, 0, 0};
  const Bytes good = rgb.bytes();
  const auto with = [&](auto change) {
    Pcx p = rgb;
    change(p);
    return p.bytes();
  };
  const struct {
    const char *name;
    Bytes file;
  } cases[] = {
      {"rows cut short", head(good, good.size() - 2)},
      {"a run cut after its count", with([](Pcx &p) { p.data = {0xC4}; })},
      {"a header cut short", head(good, 100)},
      {"bytes per plane row below the width", with([](Pcx &p) { p.lineBytes = 3; })},
      {"xmax below xmin", with([](Pcx &p) { p.xmin = 4; })},
      {"ymax below ymin", with([](Pcx &p) { p.ymin = 2; })},
      {"an 8-bit file too short for its palette", with([](Pcx &p) {
         p.planes = 1;
         p.data = Bytes(8, 1);
       })},
      {"version 4", with([](Pcx &p) { p.version = 4; })},
      {"2 planes of 8 bits", with([](Pcx &p) { p.planes = 2; })},
      {"3 planes of 8 bits in version 2", with([](Pcx &p) { p.version = 2; })},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(load(c.file), nullptr) << c.name;
    EXPECT_EQ(host.live(), 0u) << c.name;
  }
}

TEST_F(PcxTest, LoadcheckWantsTheMakerVersionAndCoding) {
  const struct {
    Bytes header;
    intptr_t length;
    uintptr_t answer;
  } cases[] = {
      {{10, 5, 1}, 3, MODCHECK_YES},  {{10, 0, 1}, 3, MODCHECK_YES}, {{10, 2, 1}, 3, MODCHECK_YES},
      {{10, 3, 1}, -1, MODCHECK_YES}, {{10, 4, 1}, 3, MODCHECK_NO},  {{10, 5, 0}, 3, MODCHECK_NO},
      {{11, 5, 1}, 3, MODCHECK_NO},   {{10, 5, 1}, 2, MODCHECK_NO},
  };
  for (const auto &c : cases) {
    Bytes header = c.header;
    header.resize(256, 0);
    EXPECT_EQ(loadcheck(header, c.length), c.answer)
        << int(c.header[0]) << " " << int(c.header[1]) << " " << int(c.header[2]) << " " << c.length;
  }
}

// ------------------------------------------------------------ writing

TEST_F(PcxTest, WrittenFilesHaveTheLayoutAndComeBack) {
  Bytes palette256(768);
  for (size_t i = 0; i < palette256.size(); ++i) palette256[i] = static_cast<uint8_t>(i * 3);
  Bytes palette8(24);
  for (size_t i = 0; i < palette8.size(); ++i) palette8[i] = static_cast<uint8_t>(i * 10);
  Bytes hundred(100 * 2, 9);
  hundred[100] = 0xC5;  // a single 0xC5 starts the second row
  Bytes threeBit = {0, 1, 2, 3, 4, 5, 6, 7, 7, 6};
  Bytes rgb(5 * 2 * 3);
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * 9);
  Bitmap bw = make(TVD_BITMAP_BW, 1, 10, 1, {1, 1, 0, 0, 1, 0, 1, 0, 0, 0});
  bw.xdpi = 300;
  bw.ydpi = 600;
  const struct {
    const char *name;
    Bitmap bitmap;
    uint8_t bits, planes;
    uint16_t lineBytes;
    Bytes data;  // the coded rows, when the case counts them
  } cases[] = {
      {"runs of 100 as 63 + 37; 0xC5 as 0xC1 0xC5", make(TVD_BITMAP_PALETTE, 8, 100, 2, hundred, palette256), 8, 1, 100,
       [] {
         Bytes d = {0xFF, 9, 0xE5, 9, 0xC1, 0xC5, 0xFF, 9, 0xE4, 9};
         return d;
       }()},
      {"3-bit palette as 4 planes, the fourth zero",
       make(TVD_BITMAP_PALETTE, 3, 10, 1, threeBit, palette8),
       1,
       4,
       2,
       {0x55, 0x80, 0x33, 0xC1, 0xC0, 0x0F, 0xC1, 0xC0, 0xC2, 0x00}},
      {"black and white: inverted bits", bw, 1, 1, 2, {0x35, 0xC1, 0xFF}},
      {"RGB: three planes", make(TVD_BITMAP_RGB, 24, 5, 2, rgb), 8, 3, 5, {}},
  };
  for (const auto &c : cases) {
    Bitmap source = c.bitmap;
    EXPECT_EQ(savecheck(&source), MODCHECK_YES) << c.name;
    uintptr_t answer = 0;
    const Bytes file = save(source, &answer);
    ASSERT_EQ(answer, 1u) << c.name;
    ASSERT_GT(file.size(), 128u) << c.name;
    EXPECT_EQ(file[1], 5) << c.name;
    EXPECT_EQ(file[3], c.bits) << c.name;
    EXPECT_EQ(file[65], c.planes) << c.name;
    EXPECT_EQ(file[66] | file[67] << 8, c.lineBytes) << c.name;
    EXPECT_EQ(file[8] | file[9] << 8, source.width - 1) << c.name;
    EXPECT_EQ(file[12] | file[13] << 8, source.xdpi) << c.name;
    EXPECT_EQ(file[14] | file[15] << 8, source.ydpi) << c.name;
    const bool trailer = source.model == TVD_BITMAP_PALETTE && source.depth > 4;
    if (!c.data.empty()) {
      EXPECT_EQ(Bytes(file.begin() + 128, file.end() - (trailer ? 769 : 0)), c.data) << c.name;
    }
    if (trailer) {
      EXPECT_EQ(file[file.size() - 769], 0x0C) << c.name;
      EXPECT_EQ(Bytes(file.end() - 768, file.end()), source.palette) << c.name;
    }
    Bitmap *back = load(file);
    ASSERT_NE(back, nullptr) << c.name;
    EXPECT_EQ(filtertest::rgbOf(*back), filtertest::rgbOf(source)) << c.name;
    if (filtertest::haveTool("pcxtoppm")) {
      EXPECT_EQ(filtertest::rgbOfPnm(filtertest::runTool(file, "pcxtoppm %IN")), filtertest::rgbOf(source))
          << c.name << ": pcxtoppm";
    }
  }
  Bitmap grey = make(TVD_BITMAP_GREY, 8, 2, 2, {});
  Bitmap rgb32 = make(TVD_BITMAP_RGB, 32, 2, 2, {});
  EXPECT_EQ(savecheck(&grey), MODCHECK_NO);
  EXPECT_EQ(savecheck(&rgb32), MODCHECK_NO);
  uintptr_t answer = 9;
  save(grey, &answer);
  EXPECT_EQ(answer, 0u) << "grey has no form here";
}

}  // namespace
