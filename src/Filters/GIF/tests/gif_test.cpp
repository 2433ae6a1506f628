// The GIF filter through the module loader, against the bitmap host of the
// TIFF tests: files made here with an LZW coder of the test's own, damaged
// streams, and bitmaps written and read back, by the reader and by
// netpbm's giftopnm where it is installed.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <utility>

#include "filter_test.h"

namespace {

using filtertest::Bitmap;
using filtertest::Bytes;

// A plain LZW coder, the table in a map: codes of the minimum size + 1
// bits, growing after the entry at the limit is made, a clear code when the
// table is full. `extra` codes are appended before the end code.
Bytes lzw(const Bytes &pixels, uint32_t size, const std::vector<uint32_t> &extra = {}, bool endCode = true) {
  // The code after clear is the end code, so entries start at clear + 2: with size 2, clear is 4,
  // the end 5 and the first entry 6, in codes of 3 bits.
  const uint32_t clear = 1u << size;
  uint32_t width = size + 1, next = clear + 2;
  std::map<std::pair<uint32_t, uint32_t>, uint32_t> table;
  Bytes data;
  uint64_t bits = 0;
  uint32_t count = 0;
  // Uses the width as it stands at the call, so putting a code before or after a change of width
  // gives different bits. Fewer than 8 bits are left waiting afterwards.
  const auto put = [&](uint32_t code) {
    bits |= static_cast<uint64_t>(code) << count;
    count += width;
    while (count >= 8) {
      data.push_back(static_cast<uint8_t>(bits));
      bits >>= 8;
      count -= 8;
    }
  };
  put(clear);
  uint32_t prefix = pixels.empty() ? 0 : pixels[0];
  for (size_t i = 1; i < pixels.size(); ++i) {
    const auto found = table.find({prefix, pixels[i]});
    if (found != table.end()) {
      prefix = found->second;
      continue;
    }
    put(prefix);
    if (next < 4096) {
      table[{prefix, pixels[i]}] = next++;
      // The reader makes its entries one code later, so the width grows only once next has passed
      // the limit: at size 2, making entry 7 leaves next at 8 and the codes at 3 bits, and making
      // entry 8 takes next to 9 and the codes to 4 bits.
      if (next > (1u << width) && width < 12) ++width;
    } else {
      // The clear code goes out at the old width, and only after it do both sides start again at
      // size + 1 bits. The pixel that found no room becomes the next prefix.
      put(clear);
      table.clear();
      width = size + 1;
      next = clear + 2;
    }
    prefix = pixels[i];
  }
  if (!pixels.empty()) put(prefix);
  // The last prefix lets the reader make one more entry. If that reaches the limit, it reads what
  // follows one bit wider, so the extra codes and the end code must be written that way.
  if (next == (1u << width) && width < 12) ++width;
  for (uint32_t code : extra) put(code);
  if (endCode) put(clear + 1);
  if (count) data.push_back(static_cast<uint8_t>(bits));
  Bytes blocks = {static_cast<uint8_t>(size)};
  for (size_t at = 0; at < data.size(); at += 255) {
    // A sub-block's length is a single byte, so 600 bytes of codes go out as 255, 255 and 90, each
    // behind its length.
    const size_t n = std::min<size_t>(255, data.size() - at);
    blocks.push_back(static_cast<uint8_t>(n));
    blocks.insert(blocks.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                  data.begin() + static_cast<std::ptrdiff_t>(at + n));
  }
  blocks.push_back(0);
  return blocks;
}

// The parts of a file, joined by bytes(). They are not checked against each other, so a test can
// spoil one and keep the rest well formed. The defaults describe 4 by 2 pixels and four colours;
// data has to be filled in.
struct Gif {
  const char *signature = "GIF87a";
  uint16_t width = 4, height = 2;
  Bytes global = {0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 0, 255};  // 4 entries
  Bytes local;
  Bytes before;  // blocks before the image descriptor
  bool interlaced = false;
  Bytes data;  // size byte, sub-blocks, zero length
  Bytes after = {';'};

  // The descriptor's size field n stands for 2^(n + 1) entries of three bytes. This finds the
  // smallest n that holds the table: 12 bytes give 1, 768 bytes give 7.
  static uint8_t tableBits(const Bytes &table) {
    uint8_t bits = 0;
    while ((2u << bits) * 3 < table.size()) ++bits;
    return bits;
  }
  Bytes bytes() const {
    Bytes out(signature, signature + 6);
    out.insert(out.end(), {uint8_t(width), uint8_t(width >> 8), uint8_t(height), uint8_t(height >> 8)});
    out.push_back(global.empty() ? 0 : static_cast<uint8_t>(0x80 | tableBits(global)));
    out.insert(out.end(), {0, 0});
    out.insert(out.end(), global.begin(), global.end());
    out.insert(out.end(), before.begin(), before.end());
    out.insert(out.end(),
               {',', 0, 0, 0, 0, uint8_t(width), uint8_t(width >> 8), uint8_t(height), uint8_t(height >> 8)});
    out.push_back(static_cast<uint8_t>((local.empty() ? 0 : 0x80 | tableBits(local)) | (interlaced ? 0x40 : 0)));
    out.insert(out.end(), local.begin(), local.end());
    out.insert(out.end(), data.begin(), data.end());
    out.insert(out.end(), after.begin(), after.end());
    return out;
  }
};

Bytes indexes(const Bitmap &b) { return b.pixels; }

Bytes head(const Bytes &bytes, size_t n) {
  return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
}

class GifTest : public filtertest::FilterTest {
 protected:
  GifTest() : FilterTest("GIF") {}
};

// ------------------------------------------------------------ reading

TEST_F(GifTest, TheReaderTableGivesTheseBitmaps) {
  const Bytes eight = {0, 1, 2, 3, 3, 2, 1, 0};
  Gif plain;
  plain.data = lzw(eight, 2);
  Gif nineA = plain;
  nineA.signature = "GIF89a";
  // The text of the comment extension holds a '!' of its own, so a reader that looked for block
  // marks instead of following the sub-block lengths would go astray here.
  nineA.before = {'!', 0xF9, 4, 1, 0, 0, 0, 0, '!', 0xFE, 3, 'h', 'i', '!', 0};
  Gif local = plain;
  // Two colours with a code size of 2: the depth of 1 expected below comes from the table, not
  // from the codes.
  local.local = {9, 9, 9, 8, 8, 8};
  local.data = lzw({0, 1, 1, 0, 1, 1, 0, 0}, 2);
  Gif noTable = plain;
  noTable.global.clear();
  Gif second = plain;  // a second image after the first is not read
  second.after = {',', 0, 0, 0, 0, 4, 0, 2, 0, 0};
  const Bytes other = lzw(Bytes(8, 3), 2);
  second.after.insert(second.after.end(), other.begin(), other.end());
  second.after.push_back(';');
  Gif stray = plain;  // bytes that start no block are passed over
  // The last three bytes are a real extension without sub-blocks, so junk and a proper block stand
  // side by side.
  stray.before = {0x00, 'x', 0x21, 0x01, 0};
  Gif wide = plain;  // a 256-entry table and 8-bit codes
  wide.global.assign(768, 0);
  for (int i = 0; i < 256; ++i) wide.global[3 * i] = static_cast<uint8_t>(i);
  wide.data = lzw({200, 201, 200, 201, 200, 201, 200, 255}, 8);

  const struct {
    const char *name;
    Bytes file;
    uint16_t depth;
    Bytes pixels, palette;
  } cases[] = {
      {"GIF87a", plain.bytes(), 2, eight, plain.global},
      {"GIF89a with a graphic control extension", nineA.bytes(), 2, eight, plain.global},
      {"a local table replaces the global", local.bytes(), 1, {0, 1, 1, 0, 1, 1, 0, 0}, local.local},
      {"no table: a grey ramp of 2^size",
       noTable.bytes(),
       2,
       eight,
       {0, 0, 0, 85, 85, 85, 170, 170, 170, 255, 255, 255}},
      {"only the first image", second.bytes(), 2, eight, plain.global},
      {"stray bytes before the image", stray.bytes(), 2, eight, plain.global},
      {"8-bit codes", wide.bytes(), 8, {200, 201, 200, 201, 200, 201, 200, 255}, wide.global},
  };
  for (const auto &c : cases) {
    Bitmap *b = load(c.file);
    ASSERT_NE(b, nullptr) << c.name;
    EXPECT_EQ(b->model, TVD_BITMAP_PALETTE) << c.name;
    EXPECT_EQ(b->depth, c.depth) << c.name;
    EXPECT_EQ(b->xdpi, 75) << c.name;
    EXPECT_EQ(b->ydpi, 75) << c.name;
    EXPECT_EQ(indexes(*b), c.pixels) << c.name;
    EXPECT_EQ(b->palette, c.palette) << c.name;
  }
}

TEST_F(GifTest, InterlacedRowsGoToTheirPasses) {
  // Ten rows of 3 pixels, stream row k holding the value k.
  Gif g;
  g.width = 3;
  g.height = 10;
  g.global.assign(3 * 16, 0);
  g.interlaced = true;
  Bytes stream;
  for (uint8_t k = 0; k < 10; ++k) stream.insert(stream.end(), 3, k);
  g.data = lzw(stream, 4);
  Bitmap *b = load(g.bytes());
  ASSERT_NE(b, nullptr);
  // The first pass takes every eighth row from 0 (0, 8), the second every eighth from 4 (4), the
  // third every fourth from 2 (2, 6), and the last the odd rows. Entry k is the row that stream
  // row k belongs to.
  const uint32_t order[] = {0, 8, 4, 2, 6, 1, 3, 5, 7, 9};
  for (uint8_t k = 0; k < 10; ++k) EXPECT_EQ(b->pixels[3 * order[k]], k) << "stream row " << int(k);
}

TEST_F(GifTest, ALargeOneColourImageDecodes) {
  Gif g;
  g.width = g.height = 1000;
  // Each string is one pixel longer than the one before, so about 1414 codes cover the million
  // pixels. Nearly all of them name the entry the reader is just about to make, and the longest
  // strings span more than one row of 1000.
  g.data = lzw(Bytes(1000000, 3), 2);
  Bitmap *b = load(g.bytes());
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->pixels, Bytes(1000000, 3));
}

// Strings longer than a row: one code's pixels fill this row, whole rows
// after it and the start of another.
TEST_F(GifTest, NarrowRowsTakeStringsLongerThanThemselves) {
  for (const auto &[width, height] : {std::pair{1, 5000}, std::pair{3, 2000}, std::pair{7, 700}}) {
    Bytes pixels(size_t(width) * height, 2);
    // The first half is one colour, which builds the long strings: 2450 equal pixels at width 7
    // reach about 69 pixels, nearly ten rows. In the second half a 3 at multiples of 97 breaks the
    // runs.
    for (size_t i = pixels.size() / 2; i < pixels.size(); ++i) pixels[i] = i % 97 ? 1 : 3;
    Gif g;
    g.width = static_cast<uint16_t>(width);
    g.height = static_cast<uint16_t>(height);
    g.data = lzw(pixels, 2);
    Bitmap *b = load(g.bytes());
    ASSERT_NE(b, nullptr) << width;
    EXPECT_EQ(indexes(*b), pixels) << width;
  }
}

TEST_F(GifTest, DamagedStreamsEndTheImageOrTheLoad) {
  const Bytes eight = {0, 1, 2, 3, 3, 2, 1, 0};
  Gif g;
  g.data = lzw(eight, 2);
  const Bytes good = g.bytes();
  const size_t dataAt = good.size() - g.data.size() - 1;

  // Codes past the next free entry, or the end of the data, end the image:
  // the rows so far stand, the rest stay 0.
  Gif beyond = g;  // rows of 2, so that a string in place of the code would fill one
  // After the clear, codes 1, 6 and 1 give four pixels, which are the two whole rows expected to
  // stand.
  beyond.width = 2;
  beyond.height = 4;
  beyond.data = lzw({1, 1, 1, 1}, 2, {9}, false);  // 9 while 8 is the next free entry
  // A sub-block of two bytes of codes, then one of nine cut after its first.
  Gif cut = g;
  const Bytes codes = lzw(eight, 2);
  // The two whole bytes hold the clear code, 0, 1 and 2 in 3 bits each and then 3 in 4 bits,
  // exactly the first row. The lone byte of the next sub-block has room for two more codes only,
  // not enough for a second row.
  cut.data = {2, 2, codes[2], codes[3], 9, codes[4]};
  cut.after.clear();
  Gif kwkwkFirst = g;                 // the first code after a clear names the free entry
  kwkwkFirst.data = {2, 1, 0x34, 0};  // clear (4), then 6
  Gif wideSize = g;
  // GIF codes end at 12 bits, while a minimum size of 12 would begin with codes of 13.
  wideSize.data = {12, 2, 0xFF, 0xFF, 0};
  const struct {
    const char *name;
    Bytes file;
    Bytes pixels;
  } ended[] = {
      {"a code beyond the next free entry", beyond.bytes(), {1, 1, 1, 1, 0, 0, 0, 0}},
      {"a sub-block cut short", cut.bytes(), {0, 1, 2, 3, 0, 0, 0, 0}},
      {"the first code is the free entry", kwkwkFirst.bytes(), Bytes(8, 0)},
      {"a minimum code size of 12", wideSize.bytes(), Bytes(8, 0)},
  };
  for (const auto &c : ended) {
    Bitmap *b = load(c.file);
    ASSERT_NE(b, nullptr) << c.name;
    EXPECT_EQ(indexes(*b), c.pixels) << c.name;
  }

  Gif trailer = g;
  trailer.before = {';'};
  Gif endless = g;
  endless.before = {'!', 0xFF, 200, 1, 2, 3};
  // In the good file the header takes 13 bytes, the table 12 and the descriptor 10, so the data
  // starts at 35. The cuts follow from that: 20 leaves 7 bytes of the table, 25 ends right before
  // the descriptor, and dataAt - 4 = 31 keeps 6 of its 10 bytes.
  const struct {
    const char *name;
    Bytes file;
  } refused[] = {
      {"a header of 12 bytes", head(good, 12)},
      {"a colour table cut short", head(good, 20)},
      {"the trailer before any image", trailer.bytes()},
      {"an extension whose sub-blocks run past the file", head(endless.bytes(), 30)},
      {"no image and no trailer", head(good, 25)},
      {"a descriptor cut short", head(good, dataAt - 4)},
      {"a zero width",
       [&] {
         Gif zero = g;
         zero.width = 0;
         return zero.bytes();
       }()},
  };
  // Counted after the loads above, so that only something left behind by a refused load can change
  // it.
  const size_t kept = host.live();
  for (const auto &c : refused) {
    EXPECT_EQ(load(c.file), nullptr) << c.name;
    EXPECT_EQ(host.live(), kept) << c.name;
  }
}

TEST_F(GifTest, LoadcheckWantsTheSignature) {
  // A length of -1 still gets its answer from the signature. A length of 5 is refused although the
  // bytes behind it match, since it does not cover the six signature bytes.
  const struct {
    const char *header;
    intptr_t length;
    uintptr_t answer;
  } cases[] = {
      {"GIF87a....", -1, MODCHECK_YES}, {"GIF89a....", 10, MODCHECK_YES}, {"GIF88a....", 10, MODCHECK_NO},
      {"GIF87a....", 5, MODCHECK_NO},   {"gif87a....", 10, MODCHECK_NO},
  };
  for (const auto &c : cases)
    EXPECT_EQ(loadcheck(Bytes(c.header, c.header + 10), c.length), c.answer) << c.header << " " << c.length;
}

// ------------------------------------------------------------ writing

TEST_F(GifTest, WrittenBitmapsComeBackAsTheyWere) {
  std::mt19937 random(7);
  Bytes noise(300 * 200);
  // Noise makes nearly one new entry a pixel, so 60000 pixels fill the 3838 free entries of an
  // 8-bit table about fifteen times and exercise the clear code in mid-stream.
  for (auto &p : noise) p = static_cast<uint8_t>(random() % 256);
  Bytes palette256(768);
  for (size_t i = 0; i < palette256.size(); ++i) palette256[i] = static_cast<uint8_t>(i * 7);
  Bytes stripes(64 * 64);
  // Rows 0, 4, 8 and so on are 1, which the writer's table shows as black; the others are 0,
  // white.
  for (size_t i = 0; i < stripes.size(); ++i) stripes[i] = static_cast<uint8_t>(i / 64 % 4 == 0 ? 1 : 0);
  const Bytes ramp16 = {0,   0,   0,   17,  17,  17,  34,  34,  34,  51,  51,  51,  68,  68,  68,  85,
                        85,  85,  102, 102, 102, 119, 119, 119, 136, 136, 136, 153, 153, 153, 170, 170,
                        170, 187, 187, 187, 204, 204, 204, 221, 221, 221, 238, 238, 238, 255, 255, 255};
  Bytes grey4(40 * 3);
  for (size_t i = 0; i < grey4.size(); ++i) grey4[i] = static_cast<uint8_t>(i % 16);
  const struct {
    const char *name;
    Bitmap bitmap;
    // The flags are 0x80 plus the depth less one. The code size is the depth but at least 3, hence
    // 3 for the one-bit cases.
    uint8_t flags, codeSize;
    Bytes table;  // the file's colour table
  } cases[] = {
      {"2 colours",
       make(TVD_BITMAP_PALETTE, 1, 5, 3, {0, 1, 1, 0, 1, 1, 1, 1, 0, 0, 0, 1, 0, 1, 0}, {10, 20, 30, 40, 50, 60}),
       0x80,
       3,
       {10, 20, 30, 40, 50, 60}},
      {"black and white: white, then black",
       make(TVD_BITMAP_BW, 1, 64, 64, stripes),
       0x80,
       3,
       {255, 255, 255, 0, 0, 0}},
      {"4-bit grey: a ramp of 16", make(TVD_BITMAP_GREY, 4, 40, 3, grey4), 0x83, 4, ramp16},
      {"8-bit noise past the 12-bit codes", make(TVD_BITMAP_PALETTE, 8, 300, 200, noise, palette256), 0x87, 8,
       palette256},
  };
  for (const auto &c : cases) {
    Bitmap source = c.bitmap;
    EXPECT_EQ(savecheck(&source), MODCHECK_YES) << c.name;
    uintptr_t answer = 0;
    const Bytes file = save(source, &answer);
    ASSERT_EQ(answer, 1u) << c.name;
    ASSERT_GT(file.size(), 13 + c.table.size()) << c.name;
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 6), Bytes({'G', 'I', 'F', '8', '7', 'a'})) << c.name;
    EXPECT_EQ(file[10], c.flags) << c.name;
    EXPECT_EQ(Bytes(file.begin() + 13, file.begin() + 13 + static_cast<std::ptrdiff_t>(c.table.size())), c.table)
        << c.name;
    // The table starts at byte 13, and the image descriptor's 10 bytes lie between its end and the
    // code size.
    EXPECT_EQ(file[13 + c.table.size() + 10], c.codeSize) << c.name;
    EXPECT_EQ(file.back(), ';') << c.name;
    Bitmap *back = load(file);
    ASSERT_NE(back, nullptr) << c.name;
    // The indices are compared, not the models: grey and black-and-white sources also go out as
    // indices into a colour table.
    EXPECT_EQ(back->pixels, source.pixels) << c.name;
    if (filtertest::haveTool("giftopnm")) {
      const Bytes pnm = filtertest::runTool(file, "giftopnm %IN");
      EXPECT_EQ(filtertest::rgbOfPnm(pnm), filtertest::rgbOf(source)) << c.name << ": giftopnm";
    }
  }
}

// The writer's bytes for two images, as they were before its table was
// made faster: noise that fills the table many times over, and bands.
TEST_F(GifTest, TheWriterKeepsItsBytes) {
  std::mt19937 random(11);
  Bytes noise(300 * 200), bands(640 * 100);
  for (auto &p : noise) p = static_cast<uint8_t>(random() % 256);
  // Bands 9 pixels wide that move on by one colour every 7 rows: x = 18, y = 7 gives 2 + 1 = 3.
  for (size_t i = 0; i < bands.size(); ++i) bands[i] = static_cast<uint8_t>((i % 640 / 9 + i / 640 / 7) % 40);
  Bytes palette(768, 0);
  // The hashes below were taken with this start value and with the xor before the multiplication;
  // changing either changes both of them.
  const auto fnv = [](const Bytes &bytes) {
    uint64_t h = 1469598103934665603ull;
    for (uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
    return h;
  };
  const struct {
    Bitmap bitmap;
    size_t size;
    uint64_t hash;
  } cases[] = {
      {make(TVD_BITMAP_PALETTE, 8, 300, 200, noise, palette), 83151, 15002807751088976101ull},
      {make(TVD_BITMAP_PALETTE, 6, 640, 100, bands, Bytes(192, 0)), 10050, 267081858028239969ull},
  };
  for (const auto &c : cases) {
    Bitmap source = c.bitmap;
    const Bytes file = save(source);
    EXPECT_EQ(file.size(), c.size);
    EXPECT_EQ(fnv(file), c.hash);
  }
}

TEST_F(GifTest, RgbAndDeepGreyAreRefused) {
  // One is refused for its model, the other for its depth alone. Neither needs pixels, because
  // save gives up before it reads a row.
  Bitmap rgb = make(TVD_BITMAP_RGB, 24, 2, 2, {});
  Bitmap deep = make(TVD_BITMAP_GREY, 16, 2, 2, {});
  for (Bitmap *b : {&rgb, &deep}) {
    EXPECT_EQ(savecheck(b), MODCHECK_NO) << b->depth;
    // Starts at neither 0 nor 1, so that the 0 expected below has to come from the call.
    uintptr_t answer = 9;
    save(*b, &answer);
    EXPECT_EQ(answer, 0u) << b->depth;
  }
}

TEST_F(GifTest, GiftopnmReadsTheWrittenFiles) {
  // Without the tool the whole test is skipped, the reading back by the filter included.
  if (!filtertest::haveTool("giftopnm")) GTEST_SKIP() << "netpbm's giftopnm is not installed";
  // Long runs and a single colour, where the codes widen at the end.
  for (uint16_t side : {1, 2, 3, 5, 17, 61, 255}) {
    Bytes pixels(size_t{side} * side);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>((i * i / 7) % 5);
    Bitmap b = make(TVD_BITMAP_PALETTE, 3, side, side, pixels,
                    {0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 6, 6, 6, 7, 7, 7});
    uintptr_t answer = 0;
    const Bytes file = save(b, &answer);
    ASSERT_EQ(answer, 1u);
    EXPECT_EQ(filtertest::rgbOfPnm(filtertest::runTool(file, "giftopnm %IN")), filtertest::rgbOf(b)) << side;
    Bitmap *back = load(file);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->pixels, pixels) << side;
  }
}

}  // namespace
