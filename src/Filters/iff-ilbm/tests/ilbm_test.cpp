// The iff-ilbm and iff-anim filters through the module loader, against the
// bitmap host of the TIFF tests: pictures made here plane row by plane row,
// damaged and foreign files, bitmaps written and read back (by the reader
// and by netpbm's ilbmtoppm where it is installed), and netpbm's own files.
#include <gtest/gtest.h>

#include <string>

#include "filter_test.h"
#include "host.h"

namespace {

using filtertest::Bitmap;
using filtertest::Bytes;

Bytes be16(uint32_t v) { return {uint8_t(v >> 8), uint8_t(v)}; }
Bytes be32(uint32_t v) { return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}; }
Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes &p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
// Takes exactly four characters, so shorter names need their spaces written out, as in "CAT ".
Bytes id(const char *text) { return Bytes(text, text + 4); }
// The size is that of the data alone, without the pad byte, as findPicture() expects when it steps
// over a chunk.
Bytes chunk(const char *name, const Bytes &data) {
  Bytes out = cat({id(name), be32(uint32_t(data.size())), data});
  if (data.size() & 1) out.push_back(0);
  return out;
}
// The stated size counts the four bytes of the type as well, so a form with no chunks has size 4.
Bytes form(const char *kind, const char *type, const Bytes &chunks) {
  return cat({id(kind), be32(uint32_t(chunks.size() + 4)), id(type), chunks});
}

// The defaults give an unpacked picture of one plane without a mask; each test changes just what
// it is about. The order matters, because the tests fill it by position: width, height, planes,
// masking, compression.
struct Header {
  uint16_t width = 4, height = 2;
  uint8_t planes = 1, masking = 0, compression = 0;
};
// Makes the 20 data bytes in the order writeImage() writes them, with the page size equal to the
// picture's.
Bytes bmhd(const Header &h) {
  return chunk("BMHD", cat({be16(h.width),
                            be16(h.height),
                            be32(0),
                            {h.planes, h.masking, h.compression, 0},
                            be16(0),
                            {10, 11},
                            be16(h.width),
                            be16(h.height)}));
}

// A BODY of the pixels' plane values (bit p of a value is plane p), each
// row's planes in turn, then a mask plane row of `maskBits` when asked.
// Packed rows are one literal run each.
Bytes planarBody(const std::vector<uint32_t> &values, const Header &h, uint8_t maskBits = 0) {
  const uint32_t rowBytes = (h.width + 15) / 16 * 2;
  Bytes body;
  // The count byte of a literal run is its length less one, so a row of 2 bytes gets a 1 before
  // it. A single run holds at most 128 bytes, which limits packed pictures made here to 1024
  // pixels across.
  const auto put = [&](const Bytes &plane) {
    if (h.compression) body.push_back(uint8_t(plane.size() - 1));
    body.insert(body.end(), plane.begin(), plane.end());
  };
  for (uint32_t y = 0; y < h.height; ++y) {
    for (uint32_t p = 0; p < h.planes; ++p) {
      // Planes from 32 upward stay zero: a value has 32 bits, and shifting by 32 would be
      // undefined. The 33-plane case depends on this.
      Bytes plane(rowBytes, 0);
      for (uint32_t x = 0; x < h.width; ++x)
        if (p < 32 && (values[y * h.width + x] >> p & 1)) plane[x / 8] |= uint8_t(0x80 >> (x % 8));
      put(plane);
    }
    if (h.masking == 1) put(Bytes(rowBytes, maskBits));
  }
  return body;
}

// `before` goes between BMHD and BODY, the place for the CMAP, CAMG, XBMI and DPI chunks under
// test.
Bytes ilbm(const Header &h, const std::vector<uint32_t> &values, const Bytes &before = {}, uint8_t maskBits = 0) {
  return form("FORM", "ILBM", cat({bmhd(h), before, chunk("BODY", planarBody(values, h, maskBits))}));
}

// Adds the animation filter to the fixture, whose own load and save go through iff-ilbm.
class IlbmTest : public filtertest::FilterTest {
 protected:
  IlbmTest() : FilterTest("iff-ilbm") {}

  // The animation filter is asked for its own subtype.
  Bitmap *loadAnim(const Bytes &bytes) {
    // Opened and closed for each load. The returned bitmap belongs to the test host, so the tests
    // can still read it after the module is closed.
    List *anim = TV_OpenModule(app, MODTYPE_FILTER, MODSUB_FILTER_ANIMATION, MODINFO_Name, "iff-anim", TAG_END);
    if (!anim) return nullptr;
    MHandle handle = TV_MHAlloc(app, bytes.size(), 0);
    std::memcpy(handle->data, bytes.data(), bytes.size());
    FileHandle *file = TV_OpenMHandleFile(app, handle, OSFILE_MODE_READ, FHOPEN_Length, bytes.size(), TAG_END);
    // Must outlive the TV_DoModule call, which gets a bare pointer to its data.
    const std::vector<ModuleFunction> table = host.table();
    const uintptr_t answer =
        TV_DoModule(anim, MODCMD_Load, MODSUB_FILTER_ANIMATION, nullptr, MODINFO_Name, "iff-anim", MODTAG_File, file,
                    MODTAG_HostFunctions, table.data(), MODTAG_NoInteraction, 1, TAG_END);
    TV_CloseFile(file);
    TV_MHFree(handle);
    TV_CloseModule(anim);
    return reinterpret_cast<Bitmap *>(answer);
  }
};

// Gives values that change from pixel to pixel and can be recomputed by hand: for a modulo of 32
// they begin 3, 10, 17, 24, 31, 6.
std::vector<uint32_t> ramp(uint32_t count, uint32_t modulo) {
  std::vector<uint32_t> v(count);
  for (uint32_t i = 0; i < count; ++i) v[i] = (i * 7 + 3) % modulo;
  return v;
}

TEST_F(IlbmTest, TheReaderTableGivesTheseBitmaps) {
  // 5 planes, a 32-entry CMAP of 4-bit values: widened to 8 bits.
  Header five{20, 3, 5, 0, 1};
  Bytes cmap4;
  // Entry 1 is 0x10, 0xE0, 0 here and has to come back as 0x11, 0xEE, 0: the upper four bits are
  // repeated in the lower ones, which equals a multiplication by 17.
  for (int i = 0; i < 32; ++i) cmap4.insert(cmap4.end(), {uint8_t((i % 16) << 4), uint8_t((15 - i % 16) << 4), 0});
  Bytes cmap8;
  for (int i = 0; i < 32; ++i) cmap8.insert(cmap8.end(), {uint8_t((i % 16) * 17), uint8_t((15 - i % 16) * 17), 0});
  const std::vector<uint32_t> fiveValues = ramp(60, 32);
  // One byte per pixel, holding the palette index itself.
  Bytes fivePixels(fiveValues.begin(), fiveValues.end());

  // HAM6: entry 1 is (0xF0, 0x80, 0x10) as 4 bits (15, 8, 1); then blue
  // 5, red 2, green 9, entry 0 (0, 0, 0).
  Header ham6{6, 1, 6, 0, 1};
  Bytes hamMap(48, 0);
  hamMap[3] = 0xF0;
  hamMap[4] = 0x80;
  hamMap[5] = 0x10;
  // The two upper planes say what the lower four mean: 0 takes a colour map entry, 1 changes blue,
  // 2 red and 3 green, while the other channels are kept from the pixel to the left. The last
  // value, 0x3F, sets green to 15 on the black before it and gives (0, 15, 0).
  const std::vector<uint32_t> hamValues = {0x01, 0x10 | 5, 0x20 | 2, 0x30 | 9, 0x00, 0x30 | 15};
  const Bytes hamPixels = {15, 8, 1, 15, 8, 5, 2, 8, 5, 2, 9, 5, 0, 0, 0, 0, 15, 0};
  // HAM8: 64-entry map, 6 data bits; entry 2 is (0xFC, 0x40, 0x04) -> (63, 16, 1).
  Header ham8{3, 1, 8, 0, 0};
  Bytes ham8Map(192, 0);
  ham8Map[6] = 0xFC;
  ham8Map[7] = 0x40;
  ham8Map[8] = 0x04;
  // The first pixel takes entry 2, the second changes red to 33 and the third blue to 7. Each
  // keeps the rest, so the row ends at (33, 16, 7).
  const std::vector<uint32_t> ham8Values = {0x02, 0x80 | 33, 0x40 | 7};
  const Bytes ham8Pixels = {63, 16, 1, 33, 16, 1, 33, 16, 7};

  // 24 planes, no CMAP: red from planes 0 to 7, green 8 to 15, blue 16 to 23.
  Header rgb{5, 2, 24, 0, 1};
  std::vector<uint32_t> rgbValues;
  Bytes rgbPixels;
  for (uint32_t i = 0; i < 10; ++i) {
    // With i up to 9 no channel overflows a byte: red ends at 225, green at 228 and blue at 81.
    // Three different progressions make swapped channels show.
    const uint8_t r = uint8_t(i * 25), g = uint8_t(255 - i * 3), b = uint8_t(i * i);
    rgbValues.push_back(r | g << 8 | uint32_t(b) << 16);
    rgbPixels.insert(rgbPixels.end(), {r, g, b});
  }
  // 32 planes with XBMI 3: alpha planes first, then red, green, blue.
  Header rgba{5, 2, 32, 0, 0};
  std::vector<uint32_t> rgbaValues;
  Bytes rgbaPixels;
  for (uint32_t i = 0; i < 10; ++i) {
    const uint8_t a = uint8_t(200 - i), r = uint8_t(i * 25), g = uint8_t(255 - i * 3), b = uint8_t(i * i);
    // Alpha takes the lowest eight bits and thus the first eight planes. The expected pixels also
    // have it first, in the order alpha, red, green, blue.
    rgbaValues.push_back(a | r << 8 | uint32_t(g) << 16 | uint32_t(b) << 24);
    rgbaPixels.insert(rgbaPixels.end(), {a, r, g, b});
  }
  // The two numbers behind the type are the resolution, so this case expects 300 by 150 without a
  // DPI chunk.
  const Bytes xbmiRgba = chunk("XBMI", cat({be16(3), be16(300), be16(150)}));
  // Masking 1: a mask plane row of 0xFF after each row's planes.
  Header masked{4, 2, 2, 1, 0};
  // The mask row is 0xFF, so a reader that took it for a picture plane would give other values
  // from the second row on.
  const std::vector<uint32_t> maskedValues = {0, 1, 2, 3, 3, 2, 1, 0};
  Header masked16 = masked;
  masked16.compression = 1;
  // 1 plane, no CMAP: black and white; 4 planes, no CMAP: grey.
  Header bw{12, 1, 1, 0, 1};
  // Twelve pixels fill one and a half bytes of a two-byte row, so the pad bits must not turn into
  // pixels.
  const std::vector<uint32_t> bwValues = {1, 0, 1, 1, 0, 0, 0, 1, 1, 1, 1, 0};
  Header grey{3, 1, 4, 0, 0};

  // Pictures that state no resolution expect 75 by 75. The HAM cases give CAMG once before and
  // once after the CMAP, so neither order may matter, and one adds an XBMI that HAM has to
  // override. The DPI of 0xFFF6 is -10 as a signed number and must leave the default in place.
  const struct {
    const char *name;
    Bytes file;
    uint16_t model, depth, width, height, xdpi, ydpi, alpha;
    Bytes pixels, palette;
  } cases[] = {
      {"5 planes, 4-bit CMAP widened", ilbm(five, fiveValues, chunk("CMAP", cmap4)), TVD_BITMAP_PALETTE, 5, 20, 3, 75,
       75, 0, fivePixels, cmap8},
      {"HAM6: RGB of depth 12",
       ilbm(ham6, hamValues, cat({chunk("CAMG", be32(0x800)), chunk("CMAP", hamMap)})),
       TVD_BITMAP_RGB,
       12,
       6,
       1,
       75,
       75,
       0,
       hamPixels,
       {}},
      {"HAM6 after an XBMI of CMYK with alpha: RGB",
       ilbm(ham6, hamValues,
            cat({chunk("CAMG", be32(0x800)), chunk("CMAP", hamMap), chunk("XBMI", cat({be16(5), be32(0)}))})),
       TVD_BITMAP_RGB,
       12,
       6,
       1,
       75,
       75,
       0,
       hamPixels,
       {}},
      {"HAM8: RGB of depth 18",
       ilbm(ham8, ham8Values, cat({chunk("CMAP", ham8Map), chunk("CAMG", be32(0x804))})),
       TVD_BITMAP_RGB,
       18,
       3,
       1,
       75,
       75,
       0,
       ham8Pixels,
       {}},
      {"24 planes without CMAP",
       ilbm(rgb, rgbValues, chunk("DPI ", cat({be16(200), be16(100)}))),
       TVD_BITMAP_RGB,
       24,
       5,
       2,
       200,
       100,
       0,
       rgbPixels,
       {}},
      {"32 planes, XBMI 3: alpha first",
       ilbm(rgba, rgbaValues, xbmiRgba),
       TVD_BITMAP_RGB,
       24,
       5,
       2,
       300,
       150,
       1,
       rgbaPixels,
       {}},
      {"masking 1 skips a plane row",
       ilbm(masked, maskedValues, {}, 0xFF),
       TVD_BITMAP_GREY,
       2,
       4,
       2,
       75,
       75,
       0,
       {0, 1, 2, 3, 3, 2, 1, 0},
       {}},
      {"masking 1, packed",
       ilbm(masked16, maskedValues, {}, 0xFF),
       TVD_BITMAP_GREY,
       2,
       4,
       2,
       75,
       75,
       0,
       {0, 1, 2, 3, 3, 2, 1, 0},
       {}},
      {"1 plane without CMAP: black and white",
       ilbm(bw, bwValues),
       TVD_BITMAP_BW,
       1,
       12,
       1,
       75,
       75,
       0,
       Bytes(bwValues.begin(), bwValues.end()),
       {}},
      {"4 planes without CMAP: grey", ilbm(grey, {0, 9, 15}), TVD_BITMAP_GREY, 4, 3, 1, 75, 75, 0, {0, 9, 15}, {}},
      {"a negative DPI states none",
       ilbm(grey, {0, 9, 15}, chunk("DPI ", cat({be16(0xFFF6), be16(0)}))),
       TVD_BITMAP_GREY,
       4,
       3,
       1,
       75,
       75,
       0,
       {0, 9, 15},
       {}},
  };
  for (const auto &c : cases) {
    Bitmap *b = load(c.file);
    // Stops the test here, because the lines below read through the pointer.
    ASSERT_NE(b, nullptr) << c.name;
    EXPECT_EQ(b->model, c.model) << c.name;
    EXPECT_EQ(b->depth, c.depth) << c.name;
    EXPECT_EQ(b->width, c.width) << c.name;
    EXPECT_EQ(b->height, c.height) << c.name;
    EXPECT_EQ(b->xdpi, c.xdpi) << c.name;
    EXPECT_EQ(b->ydpi, c.ydpi) << c.name;
    EXPECT_EQ(b->alpha, c.alpha) << c.name;
    EXPECT_EQ(b->pixels, c.pixels) << c.name;
    // The other models state no palette in the table, so theirs is not compared.
    if (c.model == TVD_BITMAP_PALETTE) {
      EXPECT_EQ(b->palette, c.palette) << c.name;
    }
  }
}

TEST_F(IlbmTest, ContainersYieldTheirFirstPictureThroughBothFilters) {
  Header h{4, 1, 4, 0, 1};
  // The second picture is all nines, so choosing the wrong one shows in the pixels.
  const Bytes first = ilbm(h, {1, 2, 3, 4}), second = ilbm(h, {9, 9, 9, 9});
  const Bytes other = form("FORM", "DLTA", chunk("DLTA", Bytes(6, 1)));
  // The cases cover each way findPicture() moves on: over an odd chunk with its pad byte, over an
  // empty chunk, out of a nested form that holds no picture, and down through several containers.
  const struct {
    const char *name;
    Bytes file;
  } cases[] = {
      {"FORM ANIM of two frames", form("FORM", "ANIM", cat({first, second}))},
      {"CAT of two pictures", form("CAT ", "ILBM", cat({first, second}))},
      {"a foreign chunk and an empty one first",
       form("CAT ", "    ", cat({chunk("ANNO", Bytes(3, 'x')), id("NONE"), be32(0), first, second}))},
      {"a FORM of another type before the picture", form("FORM", "ANIM", cat({other, first}))},
      {"CAT in CAT in ANIM", form("FORM", "ANIM", form("CAT ", "ILBM", form("CAT ", "ILBM", first)))},
  };
  for (const auto &c : cases) {
    // Both filters must take the same first picture, even from a file that is not of their own
    // kind.
    for (const bool anim : {false, true}) {
      Bitmap *b = anim ? loadAnim(c.file) : load(c.file);
      ASSERT_NE(b, nullptr) << c.name << (anim ? ": iff-anim" : ": iff-ilbm");
      EXPECT_EQ(b->pixels, Bytes({1, 2, 3, 4})) << c.name;
    }
  }
}

TEST_F(IlbmTest, BadInputFailsAndLeavesNoBitmap) {
  Header h{4, 2, 4, 0, 1};
  const std::vector<uint32_t> values = ramp(8, 16);
  const Bytes good = ilbm(h, values);
  // The changed header goes into BMHD and into the making of the body alike. A case such as 33
  // planes therefore fails for the header's value and not for a body that does not match it.
  const auto with = [&](auto change, const Bytes &before = {}) {
    Header changed = h;
    change(changed);
    return ilbm(changed, values, before);
  };
  // `levels` counts the picture's own FORM, so 17 wraps it in 16 CATs.
  const auto nested = [&](int levels) {
    Bytes file = good;
    for (int i = 1; i < levels; ++i) file = form("CAT ", "ILBM", file);
    return file;
  };
  const Bytes body = chunk("BODY", planarBody(values, h));
  Bytes shortBody = good;
  // The body is 8 packed plane rows of 3 bytes, so this takes away exactly the last row. The sizes
  // in the file are left as they were.
  shortBody.resize(good.size() - 3);
  // The outer size still covers the whole BODY; the file ends early.
  Bytes cutFile = form("FORM", "ILBM", cat({bmhd(h), body}));
  // Leaves the count byte of the last run but none of its two data bytes.
  cutFile.resize(cutFile.size() - 2);
  // Planes 0 to 3 of the picture, then a fifth plane row the header has
  // no room for: rows beyond end in a body too short for them.
  Bytes runBeyond = form("FORM", "ILBM", cat({bmhd(h), chunk("BODY", {0x81, 0})}));
  // The run beyond the body is 0x81, a repeat of 128 zeros, which can serve one plane row and
  // leaves the others without data. The container past its parent's end states 40 bytes more than
  // the picture has, which is where findPicture() breaks off. XBMI 3 over 3 planes leaves each of
  // the four channels no plane at all.
  const struct {
    const char *name;
    Bytes file;
  } cases[] = {
      {"no planes", with([](Header &c) { c.planes = 0; })},
      {"33 planes", with([](Header &c) { c.planes = 33; })},
      {"HAM of 5 planes", with([](Header &c) { c.planes = 5; }, chunk("CAMG", be32(0x800)))},
      {"HAM of 2 planes", with([](Header &c) { c.planes = 2; }, chunk("CAMG", be32(0x800)))},
      {"width 0", with([](Header &c) { c.width = 0; })},
      {"height 0", with([](Header &c) { c.height = 0; })},
      {"compression 2", with([](Header &c) { c.compression = 2; })},
      {"BODY before BMHD", form("FORM", "ILBM", cat({body, bmhd(h)}))},
      {"XBMI 6 over 4 planes", with([](Header &) {}, chunk("XBMI", cat({be16(6), be32(0)})))},
      {"XBMI 0 over 12 planes", with([](Header &c) { c.planes = 12; }, chunk("XBMI", cat({be16(0), be32(0)})))},
      {"XBMI 3 of 3 planes: depth 0", with([](Header &c) { c.planes = 3; }, chunk("XBMI", cat({be16(3), be32(0)})))},
      {"a BODY shorter than its rows", shortBody},
      {"a file cut inside the BODY", cutFile},
      {"a run past the BODY's end", runBeyond},
      {"no FORM ILBM", form("FORM", "ANIM", form("FORM", "DLTA", Bytes(8, 0)))},
      {"nesting 17 deep", nested(17)},
      {"a container past its parent's end",
       form("CAT ", "    ", cat({id("CAT "), be32(uint32_t(good.size() + 40)), id("ILBM"), good}))},
      {"not IFF", Bytes(64, 'x')},
      {"empty", {}},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(load(c.file), nullptr) << c.name;
    // Checked after each case, so a bitmap left behind by a failed load is pinned on the file that
    // caused it.
    EXPECT_EQ(host.live(), 0u) << c.name;
  }
  // Together with the 17-deep case above this fixes the limit exactly.
  EXPECT_NE(load(nested(16)), nullptr) << "16 deep is read";
  EXPECT_NE(load(good), nullptr);
}

TEST_F(IlbmTest, ShortCmapsAndLongRunsAreCut) {
  // 2 planes, CMAP of one and a half entries: the first entry alone.
  Header h{8, 1, 2, 0, 1};
  Bitmap *b = load(ilbm(h, {0, 1, 2, 3, 0, 1, 2, 3}, chunk("CMAP", {0x12, 0x34, 0x56, 0x78, 0x9A})));
  ASSERT_NE(b, nullptr);
  // Two planes need four entries. The half entry 0x78, 0x9A is dropped, and the three missing
  // colours are black.
  EXPECT_EQ(b->palette, Bytes({0x12, 0x34, 0x56, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  // A repeat run of 10 and a literal of 4 into plane rows of 2 bytes: each
  // cut at the row's end, the rest of the run passed over, so that row 3
  // starts at its count byte; a count of 128 is passed over.
  Header w{16, 3, 1, 0, 1};
  // 0xF7 repeats 0xFF ten times (257 - 247), of which the first row takes two. 0x80 does nothing,
  // 0x00 copies the single 0x0F, and 0x03 offers four bytes, of which only 0xAA still fits the
  // second row. 0x01 then copies 0x12 and 0x34 for the third.
  const Bytes runs = {0xF7, 0xFF, 0x80, 0x00, 0x0F, 0x03, 0xAA, 0xBB, 0xCC, 0xDD, 0x01, 0x12, 0x34};
  b = load(form("FORM", "ILBM", cat({bmhd(w), chunk("BODY", runs)})));
  ASSERT_NE(b, nullptr);
  Bytes expected;
  // Spells the six expected row bytes out as pixels, leftmost bit first, because the bitmap holds
  // one byte for each.
  for (const uint8_t byte : {0xFF, 0xFF, 0x0F, 0xAA, 0x12, 0x34})
    for (int x = 0; x < 8; ++x) expected.push_back(byte >> (7 - x) & 1);
  EXPECT_EQ(b->pixels, expected);
}

TEST_F(IlbmTest, TheWordFormGivesThePackedFormsPixels) {
  Header rgb{17, 3, 24, 0, 1};
  // A width of 17 goes one pixel past a 16-bit boundary, so each plane row takes 4 bytes for a
  // little over 2 bytes of pixels.
  const std::vector<uint32_t> values = ramp(51, 1u << 24);
  Header ham6{6, 1, 6, 0, 1};
  Bytes hamMap(48, 0);
  hamMap[3] = 0xF0;
  const Bytes files[] = {
      ilbm(rgb, values),
      ilbm(ham6, {0x01, 0x15, 0x22, 0x39, 0x00, 0x3F}, cat({chunk("CAMG", be32(0x800)), chunk("CMAP", hamMap)})),
      ilbm(Header{10, 2, 5, 0, 0}, ramp(20, 32), chunk("CMAP", Bytes(96, 0x40))),
  };
  for (const Bytes &file : files) {
    Bitmap *packed = load(file);
    ASSERT_NE(packed, nullptr);
    // A copy, so the comparison does not depend on the first bitmap after further loads and saves.
    const Bytes pixels = packed->pixels;
    // Takes two functions out of the host's table, so that the filter has to fall back on rows of
    // words. The list is cleared right after the load and the save below has the full table again.
    host.missing = {89, 90};
    Bitmap *words = load(file);
    host.missing.clear();
    ASSERT_NE(words, nullptr);
    if (packed->depth == 12) {
      // The test host's words hold 8 bits a channel: the HAM word is
      // blue | red << 8 | green << 4, so compare through it.
      for (size_t x = 0; x < 6; ++x) {
        const uint32_t word =
            uint32_t(words->pixels[3 * x]) << 16 | words->pixels[3 * x + 1] << 8 | words->pixels[3 * x + 2];
        EXPECT_EQ(word, uint32_t(pixels[3 * x + 2] | pixels[3 * x] << 8 | pixels[3 * x + 1] << 4)) << x;
      }
    } else {
      EXPECT_EQ(words->pixels, pixels);
    }
    // Saves the bitmap made from words and reads it back, so an error in either direction shows.
    Bytes saved = save(*words);
    Bitmap *back = load(saved);
    ASSERT_NE(back, nullptr);
    // At depth 12 the test host's bitmap does not hold the packed form's channel values, as the
    // comparison above shows, so there is nothing equal to expect.
    if (packed->depth != 12) {
      EXPECT_EQ(back->pixels, pixels);
    }
  }
}

TEST_F(IlbmTest, LoadcheckWantsAFormIlbm) {
  const Bytes picture = ilbm(Header{}, {0, 1, 0, 1, 1, 0, 1, 0});
  const Bytes anim = form("FORM", "ANIM", picture);
  // With the header alone a CAT counts as certain when its type is ILBM, and any other container
  // stays open. The 12-byte case gives MAYBE although the type can be read, because loadcheck()
  // asks for more than 12 bytes.
  const struct {
    const char *name;
    Bytes header;
    intptr_t length;
    uintptr_t answer;
  } cases[] = {
      {"FORM ILBM", picture, -1, MODCHECK_YES},
      {"FORM ANIM, no file", anim, -1, MODCHECK_MAYBE},
      {"CAT of pictures", form("CAT ", "ILBM", picture), -1, MODCHECK_YES},
      {"CAT of mixed forms, no file", form("CAT ", "    ", picture), -1, MODCHECK_MAYBE},
      {"FORM ILBM in 12 bytes", picture, 12, MODCHECK_MAYBE},
      {"3 bytes", picture, 3, MODCHECK_NO},
      {"LIST", form("LIST", "ILBM", picture), -1, MODCHECK_NO},
  };
  for (const auto &c : cases) EXPECT_EQ(loadcheck(c.header, c.length), c.answer) << c.name;

  // With the file the contents are searched, and the file is left at its
  // start. A picture inside another kind of FORM leaves the file to that
  // form's filter, which is sure of it.
  const TV_ModuleCheckFunc check = checkFunction(MODCMD_Load);
  ASSERT_NE(check, nullptr);
  // The mixed CATs have a type of four spaces, so the quick test on the header does not settle
  // them and the file has to be searched. The drawing also contains a picture but gets only MAYBE,
  // since its outer FORM is neither a CAT nor an ANIM.
  const struct {
    const char *name;
    Bytes file;
    uintptr_t answer;
  } files[] = {
      {"FORM ANIM", anim, MODCHECK_YES},
      {"CAT of mixed forms", form("CAT ", "    ", cat({chunk("ANNO", Bytes(5, 'a')), picture})), MODCHECK_YES},
      {"a drawing embedding a picture", form("FORM", "ILUS", cat({chunk("ILHD", Bytes(8, 0)), picture})),
       MODCHECK_MAYBE},
      {"FORM ANIM without a picture", form("FORM", "ANIM", form("FORM", "DLTA", Bytes(4, 0))), MODCHECK_NO},
      {"nesting 17 deep",
       [&] {
         // The picture's own FORM is the first level, so 16 turns of the loop make 17.
         Bytes file = picture;
         for (int i = 1; i < 17; ++i) file = form("CAT ", "    ", file);
         return file;
       }(),
       MODCHECK_NO},
  };
  for (const auto &c : files) {
    MHandle handle = TV_MHAlloc(app, c.file.size(), 0);
    std::memcpy(handle->data, c.file.data(), c.file.size());
    FileHandle *file = TV_OpenMHandleFile(app, handle, OSFILE_MODE_READ, FHOPEN_Length, c.file.size(), TAG_END);
    // The whole file is passed as the header too, so header and file agree as they would for a
    // real file.
    const TagItem tags[] = {{MODTAG_Header, reinterpret_cast<uintptr_t>(c.file.data())},
                            {MODTAG_HeaderLength, c.file.size()},
                            {MODTAG_File, reinterpret_cast<uintptr_t>(file)},
                            {TAG_END, 0}};
    EXPECT_EQ(check(app, tags), c.answer) << c.name;
    // The caller goes on reading from this handle, so the search has to put it back whether or not
    // it found a picture.
    EXPECT_EQ(TV_GetFilePos(file), 0u) << c.name;
    TV_CloseFile(file);
    TV_MHFree(handle);
  }
}

// The reader's own progress requester counts rows to the height; a calling
// filter's is moved from its start across its span alone; a Stop ends the
// load and frees the bitmap.
TEST_F(IlbmTest, ProgressIsMovedAndStopEndsTheLoad) {
  ASSERT_EQ(talvenor::host::Start({.noDisplay = true}), talvenor::host::Backend::NoDisplay);
  // The requester is made from the framework's resources, so these are set up first and taken down
  // again at the end of the test.
  const TagItem own[] = {{RSRCINIT_OwnFile, 0}, {TAG_END, 0}};
  ASSERT_EQ(initapprsrc(app, own), 1) << "the framework's resource file";
  void *progress = TV_CreateProgressRequester(app, PROGREQ_Delayed, 0, TAG_END);
  ASSERT_NE(progress, nullptr);
  // 40 rows of 8 pixels make the 320 values of the ramp, and 40 is the total expected of the
  // requester.
  const Header h{8, 40, 2, 0, 1};
  const Bytes bytes = ilbm(h, ramp(320, 4));
  // The loader would put a requester of its own in MODTAG_Progress: the
  // filter's load is called as the loader calls it, with this one.
  const char *folder = getenv("TALVENOR_RESOURCES");
  ASSERT_NE(folder, nullptr);
  // RTLD_NOLOAD finds the module only if it is already in memory, which the fixture has seen to.
  // It makes no second copy with a state of its own.
  void *library = dlopen((std::string(folder) + "/Filters/iff-ilbm.gfl").c_str(), RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(library, nullptr);
  const auto init = reinterpret_cast<const TagItem *(*)(apphandle, uint32_t)>(dlsym(library, "newinit"));
  // Gives back just the use taken by dlopen; the fixture's keeps the module loaded and `init`
  // valid.
  dlclose(library);
  const TagItem *functions = OS_FindTagItem(MODINFO_Functions, init(app, TVMODULE_INTERFACE));
  ASSERT_NE(functions, nullptr);
  using Command = uintptr_t (*)(apphandle, const TagItem *);
  const auto loadFunction = reinterpret_cast<Command>(
      TV_FindModuleFunc(reinterpret_cast<const ModuleFunction *>(functions->ti_Data), MODCMD_Load));
  ASSERT_NE(loadFunction, nullptr);
  // Takes the tags by value and adds the file, the host table and the end mark, so a call names
  // only what it is about. The table lives until the filter has returned.
  const auto load = [&](std::vector<TagItem> extra) {
    MHandle handle = TV_MHAlloc(app, bytes.size(), 0);
    std::memcpy(handle->data, bytes.data(), bytes.size());
    FileHandle *file = TV_OpenMHandleFile(app, handle, OSFILE_MODE_READ, FHOPEN_Length, bytes.size(), TAG_END);
    const std::vector<ModuleFunction> table = host.table();
    extra.push_back({MODTAG_File, reinterpret_cast<uintptr_t>(file)});
    extra.push_back({MODTAG_HostFunctions, reinterpret_cast<uintptr_t>(table.data())});
    extra.push_back({TAG_END, 0});
    const uintptr_t answer = loadFunction(app, extra.data());
    TV_CloseFile(file);
    TV_MHFree(handle);
    return reinterpret_cast<Bitmap *>(answer);
  };

  ASSERT_NE(load({{MODTAG_Progress, reinterpret_cast<uintptr_t>(progress)}}), nullptr);
  EXPECT_EQ(TV_GetProgressRequesterAttr(progress, PROGREQ_Total), 40u);
  EXPECT_EQ(TV_GetProgressRequesterAttr(progress, PROGREQ_Current), 40u);

  // A total other than the picture's 40 rows shows whether the filter leaves the caller's value
  // alone.
  TV_SetProgressRequesterAttr(progress, PROGREQ_Total, 1000, TAG_END);
  // The three tags carry the requester, a start of 100 and a span of 50. The finished load must
  // therefore stand at 150.
  ASSERT_NE(
      load({{TAG_USER + 0x97, reinterpret_cast<uintptr_t>(progress)}, {TAG_USER + 0x98, 100}, {TAG_USER + 0x99, 50}}),
      nullptr);
  EXPECT_EQ(TV_GetProgressRequesterAttr(progress, PROGREQ_Total), 1000u) << "the caller's maximum is left";
  EXPECT_EQ(TV_GetProgressRequesterAttr(progress, PROGREQ_Current), 150u);

  // Set before the load begins, so the filter meets the stop at its first look.
  TV_SetProgressRequesterAttr(progress, PROGREQ_Cancelled, 1, TAG_END);
  EXPECT_EQ(load({{MODTAG_Progress, reinterpret_cast<uintptr_t>(progress)}}), nullptr);
  // The two are the bitmaps of the successful loads above; a third would be the stopped one.
  EXPECT_EQ(host.live(), 2u) << "the stopped load's bitmap is freed";
  // The value was 150 before, so this also shows that the load set the requester back for its own
  // count of rows.
  EXPECT_LT(TV_GetProgressRequesterAttr(progress, PROGREQ_Current), 40u);
  TV_DestroyProgressRequester(progress);
  cleanupapprsrc(app);
  talvenor::host::Stop();
}

// ------------------------------------------------------------ writing

struct Chunk {
  std::string id;
  Bytes data;
};
// The chunks of a FORM ILBM, in their order.
std::vector<Chunk> chunksOf(const Bytes &file) {
  std::vector<Chunk> out;
  // Starts at 12, behind "FORM", the size and "ILBM".
  for (size_t at = 12; at + 8 <= file.size();) {
    const uint32_t size = uint32_t(file[at + 4] << 24 | file[at + 5] << 16 | file[at + 6] << 8 | file[at + 7]);
    // A chunk reaching past the end of the file is left out, so a wrong size shows in the tests as
    // a missing chunk.
    if (at + 8 + size > file.size()) break;
    out.push_back({std::string(file.begin() + at, file.begin() + at + 4),
                   Bytes(file.begin() + at + 8, file.begin() + at + 8 + size)});
    at += 8 + size + (size & 1);
  }
  return out;
}

// The same file with the first `drop` planes of each row left out and the
// body unpacked: what remains of a 32-plane picture for a reader of 24.
Bytes withoutPlanes(const Bytes &file, uint8_t drop) {
  Bytes chunks;
  uint16_t width = 0, height = 0;
  uint8_t planes = 0;
  // BMHD has to come before BODY, because unpacking the body needs the width, height and plane
  // count taken from it.
  for (Chunk &c : chunksOf(file)) {
    if (c.id == "BMHD") {
      width = uint16_t(c.data[0] << 8 | c.data[1]);
      height = uint16_t(c.data[2] << 8 | c.data[3]);
      planes = c.data[8];
      c.data[8] = uint8_t(planes - drop);
      // Compression 0, to match the body, which is put back unpacked.
      c.data[10] = 0;
    } else if (c.id == "BODY") {
      const size_t rowBytes = (width + 15) / 16 * 2;
      Bytes plain, kept;
      for (size_t at = 0; at < c.data.size();) {
        // Below 128 the next n + 1 bytes are copied, above it the next byte is repeated 257 - n
        // times, and 128 itself does nothing.
        const uint8_t n = c.data[at++];
        if (n < 128) {
          plain.insert(plain.end(), c.data.begin() + at, c.data.begin() + at + n + 1);
          at += n + 1;
        } else if (n > 128) {
          plain.insert(plain.end(), 257 - n, c.data[at++]);
        }
      }
      // Each row keeps its planes from `drop` on. With 32 planes of 2 bytes and 8 dropped, row 1
      // keeps bytes 80 to 127.
      for (size_t y = 0; y < height; ++y)
        kept.insert(kept.end(), plain.begin() + (y * planes + drop) * rowBytes,
                    plain.begin() + (y + 1) * planes * rowBytes);
      c.data = kept;
    } else if (c.id == "XBMI") {
      // Left out because its type would still announce the alpha planes that have just been
      // removed.
      continue;
    }
    chunks = cat({chunks, chunk(c.id.c_str(), c.data)});
  }
  return form("FORM", "ILBM", chunks);
}

// ilbmtoppm's pixels of a file at 8 bits a channel, or empty without the tool.
Bytes netpbmPixels(const Bytes &file) {
  return filtertest::rgbOfPnm(filtertest::runTool(file, "ilbmtoppm %IN 2>/dev/null | pamdepth 255"));
}

TEST_F(IlbmTest, WrittenFilesHaveTheLayoutAndComeBack) {
  Bytes palette(3 * 32);
  for (size_t i = 0; i < palette.size(); ++i) palette[i] = uint8_t(i * 7);
  // The width of 7 is no multiple of 8 and the height of 3 is odd, so padding in the plane rows is
  // part of each case.
  Bytes rgb(7 * 3 * 3), rgba(7 * 3 * 4), grey(7 * 3), bw(7 * 3), index(7 * 3);
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = uint8_t(i * 11 + 5);
  for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = uint8_t(i * 13 + 1);
  for (size_t i = 0; i < grey.size(); ++i) grey[i] = uint8_t(i * 12);
  for (size_t i = 0; i < bw.size(); ++i) bw[i] = uint8_t(i % 3 == 0);
  for (size_t i = 0; i < index.size(); ++i) index[i] = uint8_t(i * 5 % 32);
  Bitmap withAlpha = make(TVD_BITMAP_RGB, 24, 7, 3, {});
  // Alpha is set before allocate(), which then makes room for four bytes a pixel.
  withAlpha.alpha = 1;
  withAlpha.allocate();
  withAlpha.pixels = rgba;
  withAlpha.xdpi = 300;
  withAlpha.ydpi = 200;
  // The columns are the plane count for BMHD, the type number for XBMI and the order of the
  // chunks. A palette comes behind DPI, but the two colours of a black and white picture come
  // before XBMI.
  const struct {
    const char *name;
    Bitmap bitmap;
    uint8_t planes;
    uint16_t xbmi;
    std::vector<std::string> order;
  } cases[] = {
      {"palette", make(TVD_BITMAP_PALETTE, 5, 7, 3, index, palette), 5, 0, {"BMHD", "XBMI", "DPI ", "CMAP", "BODY"}},
      {"grey", make(TVD_BITMAP_GREY, 8, 7, 3, grey), 8, 1, {"BMHD", "XBMI", "DPI ", "BODY"}},
      {"black and white", make(TVD_BITMAP_BW, 1, 7, 3, bw), 1, 6, {"BMHD", "CMAP", "XBMI", "DPI ", "BODY"}},
      {"RGB", make(TVD_BITMAP_RGB, 24, 7, 3, rgb), 24, 2, {"BMHD", "XBMI", "DPI ", "BODY"}},
      {"RGB with alpha", withAlpha, 32, 3, {"BMHD", "XBMI", "DPI ", "BODY"}},
  };
  for (const auto &c : cases) {
    // A copy, because the table is const while savecheck and save take a bitmap they may change.
    Bitmap source = c.bitmap;
    EXPECT_EQ(savecheck(&source), MODCHECK_YES) << c.name;
    uintptr_t answer = 0;
    const Bytes file = save(source, &answer);
    ASSERT_EQ(answer, 1u) << c.name;
    ASSERT_GT(file.size(), 60u) << c.name;
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 4), id("FORM")) << c.name;
    // The size is patched after the body is written, so this fails if the patch is missing or
    // forgets a pad byte.
    EXPECT_EQ(uint32_t(file[4] << 24 | file[5] << 16 | file[6] << 8 | file[7]), file.size() - 8) << c.name;
    EXPECT_EQ(Bytes(file.begin() + 8, file.begin() + 16), cat({id("ILBM"), id("BMHD")})) << c.name;
    const std::vector<Chunk> chunks = chunksOf(file);
    std::vector<std::string> ids;
    for (const Chunk &k : chunks) ids.push_back(k.id);
    EXPECT_EQ(ids, c.order) << c.name;
    ASSERT_EQ(chunks[0].data.size(), 20u) << c.name;
    EXPECT_EQ(chunks[0].data[8], c.planes) << c.name;
    EXPECT_EQ(chunks[0].data[10], 1) << c.name << ": ByteRun1";
    for (const Chunk &k : chunks) {
      if (k.id == "XBMI") {
        EXPECT_EQ(k.data, cat({be16(c.xbmi), be16(source.xdpi), be16(source.ydpi)})) << c.name;
      } else if (k.id == "DPI ") {
        EXPECT_EQ(k.data, cat({be16(source.xdpi), be16(source.ydpi)})) << c.name;
      } else if (k.id == "CMAP" && source.model == TVD_BITMAP_PALETTE) {
        EXPECT_EQ(k.data, source.palette) << c.name;
      }
    }
    Bitmap *back = load(file);
    ASSERT_NE(back, nullptr) << c.name;
    EXPECT_EQ(back->model, source.model) << c.name;
    EXPECT_EQ(back->alpha, source.alpha) << c.name;
    EXPECT_EQ(back->pixels, source.pixels) << c.name;
    // A second reader, where there is one, catches mistakes that the writer and this filter's
    // reader would share. It gets the alpha picture without its first 8 planes, as plain 24-plane
    // RGB.
    if (filtertest::haveTool("ilbmtoppm")) {
      EXPECT_EQ(netpbmPixels(source.alpha ? withoutPlanes(file, 8) : file), filtertest::rgbOf(source))
          << c.name << ": ilbmtoppm";
    }
  }
  // Alpha planes come first: with the colour zero, the first 8 plane rows
  // of the body carry the alpha and the others are runs of zeros.
  Bitmap alphaOnly = make(TVD_BITMAP_RGB, 24, 16, 1, {});
  alphaOnly.alpha = 1;
  alphaOnly.allocate();
  // Byte 0 of each four-byte pixel is the alpha.
  for (size_t x = 0; x < 16; ++x) alphaOnly.pixels[4 * x] = 0xFF;
  const Bytes file = save(alphaOnly);
  // One row of 16 pixels is 2 bytes a plane and packs to a single repeat run of 2 bytes: the count
  // 0xFF, meaning twice, and the value. The 32 planes make 64 bytes, an even number, so no pad
  // byte follows.
  const Bytes body(file.end() - 32 * 2, file.end());
  EXPECT_EQ(Bytes(body.begin(), body.begin() + 16), cat({{0xFF, 0xFF},
                                                         {0xFF, 0xFF},
                                                         {0xFF, 0xFF},
                                                         {0xFF, 0xFF},
                                                         {0xFF, 0xFF},
                                                         {0xFF, 0xFF},
                                                         {0xFF, 0xFF},
                                                         {0xFF, 0xFF}}));
  EXPECT_EQ(Bytes(body.begin() + 16, body.end()),
            cat(std::initializer_list<Bytes>({{0xFF, 0}, {0xFF, 0}, {0xFF, 0}, {0xFF, 0}, {0xFF, 0}, {0xFF, 0},
                                              {0xFF, 0}, {0xFF, 0}, {0xFF, 0}, {0xFF, 0}, {0xFF, 0}, {0xFF, 0},
                                              {0xFF, 0}, {0xFF, 0}, {0xFF, 0}, {0xFF, 0}, {0xFF, 0}, {0xFF, 0},
                                              {0xFF, 0}, {0xFF, 0}, {0xFF, 0}, {0xFF, 0}, {0xFF, 0}, {0xFF, 0}})));
  Bitmap cmyk = make(TVD_BITMAP_CMYK, 32, 2, 2, Bytes(16, 7));
  EXPECT_EQ(savecheck(&cmyk), MODCHECK_YES);
  Bitmap *cmykBack = load(save(cmyk));
  ASSERT_NE(cmykBack, nullptr);
  EXPECT_EQ(cmykBack->model, TVD_BITMAP_CMYK);
  EXPECT_EQ(cmykBack->pixels, cmyk.pixels);
  // Model 5 is the first one past CMYK, so it tests the edge of the range in savecheck and in
  // save.
  Bitmap odd = make(5, 8, 2, 2, {});
  EXPECT_EQ(savecheck(&odd), MODCHECK_NO);
  // Starts at a value save does not give, so the 0 below must come from the call.
  uintptr_t answer = 9;
  save(odd, &answer);
  EXPECT_EQ(answer, 0u) << "no colour model above CMYK";
}

TEST_F(IlbmTest, AnOddBodyIsPaddedOutsideItsSize) {
  Bitmap source = make(TVD_BITMAP_PALETTE, 1, 16, 1, Bytes(16, 1), {0, 0, 0, 255, 255, 255});
  // A literal run of one plane row of 2 distinct bytes is 3 bytes: odd.
  for (size_t x = 8; x < 16; ++x) source.pixels[x] = 0;
  const Bytes file = save(source);
  // BODY: "BODY", size 3, 3 bytes, a pad byte.
  ASSERT_GE(file.size(), 12u);
  // Twelve bytes take in the chunk id, the size, the three packed bytes and the pad.
  const Bytes tail(file.end() - 12, file.end());
  EXPECT_EQ(Bytes(tail.begin(), tail.begin() + 8), cat({id("BODY"), be32(3)}));
  EXPECT_EQ(tail[11], 0);
  EXPECT_EQ(file.size() % 2, 0u);
  // The FORM size does count the pad byte, unlike the BODY size of 3.
  EXPECT_EQ(uint32_t(file[4] << 24 | file[5] << 16 | file[6] << 8 | file[7]), file.size() - 8);
}

// Saves behind 5000 bytes of other data, as a filter embedding a picture would. Offsets counted
// from the start of the file instead of the start of the FORM would damage those bytes.
TEST_F(IlbmTest, ASaveWithinAFilePatchesItsOwnForm) {
  const std::vector<uint32_t> values = ramp(108, 256);
  Bitmap source = make(TVD_BITMAP_RGB, 24, 9, 4, Bytes(values.begin(), values.end()));
  Bytes block(20000, 0);
  FileHandle *file = TV_OpenMemoryFile(app, block.data(), OSFILE_MODE_CREATE, FHOPEN_Capacity,
                                       static_cast<uint32_t>(block.size()), TAG_END);
  const Bytes before(5000, 0xEE);
  ASSERT_NE(TV_WriteFile(file, before.data(), 5000), 0);
  const std::vector<ModuleFunction> table = host.table();
  const uintptr_t saved =
      TV_DoModule(modules, MODCMD_Save, MODSUB_FILTER_BITMAP, &source, MODINFO_Name, "iff-ilbm", MODTAG_File, file,
                  MODTAG_HostFunctions, table.data(), MODTAG_NoInteraction, 1, TAG_END);
  // Read before the file is closed; both are offsets in the whole block, the 5000 bytes included.
  const uint32_t at = TV_GetFilePos(file), size = TV_GetFileSizeFH(file);
  TV_CloseFile(file);
  ASSERT_EQ(saved, 1u);
  EXPECT_EQ(Bytes(block.begin(), block.begin() + 5000), before);
  EXPECT_EQ(Bytes(block.begin() + 5000, block.begin() + 5004), id("FORM"));
  const uint32_t form = uint32_t(block[5004] << 24 | block[5005] << 16 | block[5006] << 8 | block[5007]);
  // 5008 is the 5000 bytes in front plus the FORM id and its size field, which the size does not
  // count.
  EXPECT_EQ(at, 5008 + form) << "the file stands behind the FORM";
  EXPECT_EQ(size, at);
  // Only the slice of the FORM is loaded, so it has to be a complete file by itself.
  Bitmap *back = load(Bytes(block.begin() + 5000, block.begin() + at));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->pixels, source.pixels);
}

// ------------------------------------------------------------ netpbm's files

TEST_F(IlbmTest, NetpbmFilesGiveIlbmtoppmsPixels) {
  const std::string folder = BITMAP_FIXTURES;
  const struct {
    const char *file;
    uint16_t model, depth;
  } cases[] = {
      {"ilbm-1.iff", TVD_BITMAP_PALETTE, 1},    {"ilbm-1-plain.iff", TVD_BITMAP_PALETTE, 1},
      {"ilbm-4.iff", TVD_BITMAP_PALETTE, 4},    {"ilbm-4-plain.iff", TVD_BITMAP_PALETTE, 4},
      {"ilbm-5.iff", TVD_BITMAP_PALETTE, 5},    {"ilbm-5-plain.iff", TVD_BITMAP_PALETTE, 5},
      {"ilbm-8.iff", TVD_BITMAP_PALETTE, 8},    {"ilbm-8-plain.iff", TVD_BITMAP_PALETTE, 8},
      {"ilbm-24.iff", TVD_BITMAP_RGB, 24},      {"ilbm-24-plain.iff", TVD_BITMAP_RGB, 24},
      {"ilbm-ham6.iff", TVD_BITMAP_RGB, 12},    {"ilbm-ham8.iff", TVD_BITMAP_RGB, 18},
      {"ilbm-anim.iff", TVD_BITMAP_PALETTE, 8}, {"ilbm-cat.iff", TVD_BITMAP_RGB, 24},
  };
  for (const auto &c : cases) {
    const std::string name = c.file;
    // Each picture has a file of the same name ending in .pixels, with the expected colours as
    // plain RGB bytes, 64 by 48.
    const Bytes file = filtertest::readFile(folder + "/" + name),
                expected = filtertest::readFile(folder + "/" + name.substr(0, name.rfind('.')) + ".pixels");
    ASSERT_FALSE(file.empty()) << name;
    ASSERT_EQ(expected.size(), 64u * 48 * 3) << name;
    for (const bool anim : {false, true}) {
      Bitmap *b = anim ? loadAnim(file) : load(file);
      ASSERT_NE(b, nullptr) << name;
      EXPECT_EQ(b->width, 64) << name;
      EXPECT_EQ(b->height, 48) << name;
      EXPECT_EQ(b->model, c.model) << name;
      EXPECT_EQ(b->depth, c.depth) << name;
      // HAM channels are 4 or 6 bits; ilbmtoppm keeps the colour map's
      // 8 bits and changes the top ones: the same at the bitmap's depth.
      Bytes want = expected;
      // An expected byte of 0xF3 becomes 0xF at 4 bits and 0x3C at 6 bits.
      if (c.depth == 12 || c.depth == 18)
        for (uint8_t &v : want) v = uint8_t(v >> (c.depth == 12 ? 4 : 2));
      // Compared as one truth value, so that a failure prints the name and not thousands of bytes.
      EXPECT_TRUE(filtertest::rgbOf(*b) == want) << name << (anim ? " through iff-anim" : "");
    }
  }
}

// The command function of a loaded module, as the loader finds it.
using Command = uintptr_t (*)(apphandle, const TagItem *);
// Gives null when the resource folder is not set, the module is not already loaded, or the command
// is missing, so the callers test the answer first. The library handle can be closed at once
// because whoever opened the module still holds it.
Command moduleCommand(apphandle app, const char *name, uint32_t command) {
  const char *folder = getenv("TALVENOR_RESOURCES");
  if (!folder) return nullptr;
  void *library = dlopen((std::string(folder) + "/Filters/" + name + ".gfl").c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (!library) return nullptr;
  const auto init = reinterpret_cast<const TagItem *(*)(apphandle, uint32_t)>(dlsym(library, "newinit"));
  dlclose(library);
  const TagItem *functions = init ? OS_FindTagItem(MODINFO_Functions, init(app, TVMODULE_INTERFACE)) : nullptr;
  return functions ? reinterpret_cast<Command>(
                         TV_FindModuleFunc(reinterpret_cast<const ModuleFunction *>(functions->ti_Data), command))
                   : nullptr;
}

// What the host was handed and what it hands out of colour profiles.
TVD_ColorProfile *profileMade = nullptr;   // the profile tag of the last new bitmap
uint32_t profileMadeSize = 0;              // its ICC data's size then (the reader closes it after)
TVD_ColorProfile *profileGiven = nullptr;  // what the bitmap's attribute answers (a use the caller closes)
// Stands in for the host's function that makes bitmaps: it notes the profile and passes the call
// on unchanged. The size is read here because the profile need not be open after the load.
void *newBitmapSeeingProfile(void *target, uint32_t width, uint32_t height, uint32_t depth, const TagItem *tags) {
  const TagItem *profile = OS_FindTagItem(MOD_ColorProfileHandle, tags);
  profileMade = profile ? reinterpret_cast<TVD_ColorProfile *>(profile->ti_Data) : nullptr;
  profileMadeSize = profileMade ? profileMade->iccsize : 0;
  return bitmaphost::newBitmap(target, width, height, depth, tags);
}
// Lets the test host answer first and then fills in the profile wherever the tags ask for one. It
// hands out a clone, so that the close in save() balances it and leaves the test's own use alone.
int32_t getAttrGivingProfile(void *node, const TagItem *tags) {
  const int32_t answer = bitmaphost::getAttr(node, tags);
  for (const TagItem *item = tags; item->ti_Tag != TAG_END; ++item)
    if (item->ti_Tag == MOD_ColorProfileHandle)
      *reinterpret_cast<TVD_ColorProfile **>(item->ti_Data) =
          profileGiven ? TVD_CloneColorProfile(profileGiven) : nullptr;
  return answer;
}

// iff-ilbm reads and writes an ICC chunk when it has a display; iff-anim
// never does, nor iff-ilbm without a display.
TEST_F(IlbmTest, ColourProfilesTravelThroughIffIlbmWithADisplay) {
  // A display context as the program starts one, without the system's
  // fonts.
  TV_SetAppAttr(app, APPATTR_Name, "IlbmTests", TAG_END);
  InitCharacterSets(app);
  const char *words[] = {"DEBUG", "NOSYSTEMFONTPATHS"};
  TV_SetAppArgCV(app, 2, words);
  TVD_Display *display = TVD_DisplayInitA(app, nullptr);
  ASSERT_NE(display, nullptr);
  // The filter is opened here just to have it in memory, since moduleCommand() finds loaded
  // modules only. iff-ilbm is already held by the fixture.
  List *anim = TV_OpenModule(app, MODTYPE_FILTER, MODSUB_FILTER_ANIMATION, MODINFO_Name, "iff-anim", TAG_END);
  ASSERT_NE(anim, nullptr);
  TVD_ColorProfile *srgb = TVD_OpenColorProfile(display, "*srgb", 0);
  ASSERT_NE(srgb, nullptr);
  uint32_t size = 0;
  const auto *icc = static_cast<const uint8_t *>(TVD_BuildColorProfileData(srgb, &size));
  ASSERT_NE(icc, nullptr);
  const Bytes profile(icc, icc + size);
  std::vector<ModuleFunction> table = host.table();
  // Changes this copy of the table alone; the fixture's other loads and saves keep the plain
  // functions.
  for (ModuleFunction &f : table) {
    if (f.mf_ID == 53) f.mf_Func = reinterpret_cast<const void *>(&newBitmapSeeingProfile);
    if (f.mf_ID == 16) f.mf_Func = reinterpret_cast<const void *>(&getAttrGivingProfile);
  }
  const Bytes picture = ilbm(Header{4, 1, 4, 0, 1}, {1, 2, 3, 4}, chunk("ICC ", profile));
  const auto read = [&](const char *filter, bool withDisplay) {
    const Command load = moduleCommand(app, filter, MODCMD_Load);
    if (!load) return false;
    MHandle handle = TV_MHAlloc(app, picture.size(), 0);
    std::memcpy(handle->data, picture.data(), picture.size());
    FileHandle *file = TV_OpenMHandleFile(app, handle, OSFILE_MODE_READ, FHOPEN_Length, picture.size(), TAG_END);
    // Without a display the tag becomes TAG_IGNORE, so the list keeps its shape and the filter
    // sees no display.
    const TagItem tags[] = {{MODTAG_File, reinterpret_cast<uintptr_t>(file)},
                            {MODTAG_HostFunctions, reinterpret_cast<uintptr_t>(table.data())},
                            {withDisplay ? TAG_USER + 0xEE : TAG_IGNORE, reinterpret_cast<uintptr_t>(display)},
                            {TAG_END, 0}};
    // Cleared for each load, so a profile seen by an earlier one cannot pass for this one's.
    profileMade = nullptr;
    const bool loaded = load(app, tags) != 0;
    TV_CloseFile(file);
    TV_MHFree(handle);
    return loaded;
  };
  ASSERT_TRUE(read("iff-ilbm", true));
  ASSERT_NE(profileMade, nullptr) << "the profile reaches the new bitmap";
  EXPECT_EQ(profileMadeSize, size);
  ASSERT_TRUE(read("iff-ilbm", false));
  EXPECT_EQ(profileMade, nullptr);
  // The display is given here, so a missing profile is due to the filter and not to the tags.
  ASSERT_TRUE(read("iff-anim", true));
  EXPECT_EQ(profileMade, nullptr);

  // Set from here on, so that both filters are offered the profile when saving; the loads above
  // did not need it.
  profileGiven = srgb;
  Bitmap source = make(TVD_BITMAP_RGB, 24, 3, 2, Bytes(18, 9));
  const auto write = [&](const char *filter) {
    const Command save = moduleCommand(app, filter, MODCMD_Save);
    Bytes block(4096);
    if (!save) return Bytes{};
    FileHandle *file = TV_OpenMemoryFile(app, block.data(), OSFILE_MODE_CREATE, FHOPEN_Capacity,
                                         static_cast<uint32_t>(block.size()), TAG_END);
    const TagItem tags[] = {{MODTAG_File, reinterpret_cast<uintptr_t>(file)},
                            {MODTAG_HostFunctions, reinterpret_cast<uintptr_t>(table.data())},
                            {MODTAG_Object, reinterpret_cast<uintptr_t>(&source)},
                            {TAG_USER + 0xEE, reinterpret_cast<uintptr_t>(display)},
                            {TAG_END, 0}};
    const bool saved = save(app, tags) != 0;
    // save() leaves the file behind the FORM, so the position is the length of the picture. A
    // failed save gives an empty block, whose chunk list is empty too.
    block.resize(saved ? TV_GetFilePos(file) : 0);
    TV_CloseFile(file);
    return block;
  };
  const Bytes withProfile = write("iff-ilbm"), withoutProfile = write("iff-anim");
  profileGiven = nullptr;
  std::vector<std::string> ids;
  for (const Chunk &c : chunksOf(withProfile)) {
    ids.push_back(c.id);
    if (c.id == "ICC ") {
      EXPECT_EQ(c.data, profile);
    }
  }
  // The profile sits between DPI and BODY, where writeImage() adds it to the head.
  EXPECT_EQ(ids, (std::vector<std::string>{"BMHD", "XBMI", "DPI ", "ICC ", "BODY"}));
  ids.clear();
  for (const Chunk &c : chunksOf(withoutProfile)) ids.push_back(c.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"BMHD", "XBMI", "DPI ", "BODY"}));
  // The one use left is the test's own, from opening the profile.
  EXPECT_EQ(srgb->usecount, 1) << "each use the host gave is closed";
  // The module and then the display are released last, once no load or save can need them.
  TV_CloseModule(anim);
  TVD_DisplayExit(display);
}

}  // namespace
