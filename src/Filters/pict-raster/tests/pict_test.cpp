// The pict-raster filter through the module loader, against the bitmap host
// of the TIFF tests: pictures made here opcode by opcode, damaged ones with
// the alerts they give, and bitmaps written, read back by the reader and by
// ImageMagick where it is installed.
#include <gtest/gtest.h>

#include <initializer_list>

#include "BitmapCommon.h"
#include "filter_test.h"

namespace {

using filtertest::Bitmap;
using filtertest::Bytes;

// Big-endian bytes as a picture holds them.
struct Be {
  Bytes b;
  Be &u8(uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    return *this;
  }
  Be &u16(uint32_t v) { return u8(v >> 8).u8(v); }
  Be &u32(uint32_t v) { return u16(v >> 16).u16(v & 0xFFFF); }
  Be &words(std::initializer_list<uint32_t> values) {
    for (uint32_t v : values) u16(v);
    return *this;
  }
  Be &bytes(const Bytes &more) {
    b.insert(b.end(), more.begin(), more.end());
    return *this;
  }
};

// PackBits of literals only: a packer that cannot agree with the writer's
// by sharing its faults.
Bytes literals(const Bytes &row) {
  Bytes out;
  for (size_t at = 0; at < row.size(); at += 128) {
    const size_t n = std::min<size_t>(128, row.size() - at);
    out.push_back(static_cast<uint8_t>(n - 1));
    out.insert(out.end(), row.begin() + static_cast<std::ptrdiff_t>(at),
               row.begin() + static_cast<std::ptrdiff_t>(at + n));
  }
  return out;
}

// A pixel image with its opcode, as version 1 or 2 writes it.
struct Image {
  uint16_t opcode = 0x98;
  int16_t top = 0, left = 0, bottom = 2, right = 4;
  bool pixMap = true;
  uint16_t packType = 0, pixelType = 0, pixelSize = 8, componentCount = 1, componentSize = 8;
  uint32_t hres = 72, vres = 72;
  uint16_t rowBytes = 4;
  Bytes palette;                // RGB triples of an indexed image
  uint16_t tableLast = 0xFFFF;  // the colour table's size - 1 when not the palette's
  Bytes region;                 // the mask region of the *Rgn opcodes, its size word included
  std::vector<Bytes> rows;      // each row's bytes as stored: packed with its count, or plain
  bool direct() const { return opcode == 0x9A || opcode == 0x9B; }

  Bytes bytes(int version) const {
    Be o;
    if (version == 1)
      o.u8(opcode);
    else
      o.u16(opcode);
    if (direct()) o.u32(0xFF);
    o.u16(rowBytes | (pixMap ? 0x8000u : 0)).words({uint16_t(top), uint16_t(left), uint16_t(bottom), uint16_t(right)});
    if (pixMap) {
      o.words({0, packType}).u32(0).u32(hres << 16).u32(vres << 16);
      o.words({pixelType, pixelSize, componentCount, componentSize}).u32(0).u32(0).u32(0);
      if (pixelType == 0) {
        const uint32_t n = static_cast<uint32_t>(palette.size() / 3);
        o.u32(0).u16(0).u16(tableLast != 0xFFFF ? tableLast : n - 1);
        for (uint32_t i = 0; i < n; ++i)
          o.words({i, palette[3 * i] * 0x101u, palette[3 * i + 1] * 0x101u, palette[3 * i + 2] * 0x101u});
      }
    }
    o.words({uint16_t(top), uint16_t(left), uint16_t(bottom), uint16_t(right)});
    o.words({uint16_t(top), uint16_t(left), uint16_t(bottom), uint16_t(right), 0});
    o.bytes(region);
    size_t data = 0;
    for (const Bytes &row : rows) {
      o.bytes(row);
      data += row.size();
    }
    if (version == 2 && data % 2) o.u8(0);
    return o.b;
  }
};

// Each row packed with literals and its count byte (word above 250 row bytes).
std::vector<Bytes> packedRows(const std::vector<Bytes> &rows, uint16_t rowBytes) {
  std::vector<Bytes> out;
  for (const Bytes &row : rows) {
    const Bytes packed = literals(row);
    Be o;
    if (rowBytes > 250)
      o.u16(static_cast<uint32_t>(packed.size()));
    else
      o.u8(static_cast<uint32_t>(packed.size()));
    out.push_back(o.bytes(packed).b);
  }
  return out;
}

struct Frame {
  int16_t top = 0, left = 0, bottom = 2, right = 4;
};

// A whole picture: the empty header, the frame, the version's opening, the
// body, the end opcode.
Bytes picture(int version, const Bytes &body, Frame frame = {}, bool end = true) {
  Be o;
  o.bytes(Bytes(512, 0))
      .u16(0)
      .words({uint16_t(frame.top), uint16_t(frame.left), uint16_t(frame.bottom), uint16_t(frame.right)});
  if (version == 1)
    o.words({0x1101});
  else if (version == 2)
    o.words({0x0011, 0x02FF});
  else
    o.words({0x0011, 0x0001});
  o.bytes(body);
  if (end) {
    if (version == 1)
      o.u8(0xFF);
    else
      o.u16(0x00FF);
  }
  return o.b;
}

// The extended version 2 header.
Bytes header(uint32_t dpi, int16_t width, int16_t height) {
  return Be()
      .words({0x0C00, 0xFFFE, 0})
      .u32(dpi << 16)
      .u32(dpi << 16)
      .words({0, 0, uint16_t(height), uint16_t(width), 0, 0})
      .b;
}

Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes &p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// An 8-bit indexed image of 4 x 2 at (left, top), its pixels the values
// given, its palette of `entries` colours.
Image indexed(int16_t left, int16_t top, const Bytes &pixels, const Bytes &palette) {
  Image im;
  im.left = left;
  im.top = top;
  im.right = static_cast<int16_t>(left + 4);
  im.bottom = static_cast<int16_t>(top + 2);
  im.palette = palette;
  im.rowBytes = 4;
  im.opcode = 0x90;
  im.rows = {Bytes(pixels.begin(), pixels.begin() + 4), Bytes(pixels.begin() + 4, pixels.end())};
  return im;
}

class PictTest : public filtertest::FilterTest {
 protected:
  PictTest() : FilterTest("pict-raster") {}
  void SetUp() override {
    FilterTest::SetUp();
    TV_TestSetAlertAnswer(
        [](int32_t type, const char *message, const char *buttons, void *data) {
          static_cast<PictTest *>(data)->alerts.push_back(std::to_string(type) + "|" + (message ? message : "") + "|" +
                                                          (buttons ? buttons : ""));
          return int32_t{1};
        },
        this);
  }
  void TearDown() override {
    TV_TestSetAlertAnswer(nullptr, nullptr);
    FilterTest::TearDown();
  }
  // Calls the filter's own load, past the loader's check: for pictures
  // the check refuses that the reader must still take calmly.
  Bitmap *loadPast(const Bytes &bytes) {
    const char *folder = getenv("TALVENOR_RESOURCES");
    if (!folder) return nullptr;
    void *library = dlopen((std::string(folder) + "/Filters/pict-raster.gfl").c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!library) return nullptr;
    const auto *list = static_cast<const ModuleFunction *>(dlsym(library, "cmd"));
    dlclose(library);
    using Load = uintptr_t (*)(apphandle, const TagItem *);
    const auto loadFunction = list ? reinterpret_cast<Load>(TV_FindModuleFunc(list, MODCMD_Load)) : nullptr;
    if (!loadFunction) return nullptr;
    MHandle handle = TV_MHAlloc(app, bytes.size(), 0);
    if (!bytes.empty()) std::memcpy(handle->data, bytes.data(), bytes.size());
    FileHandle *file = TV_OpenMHandleFile(app, handle, OSFILE_MODE_READ, FHOPEN_Length, bytes.size(), TAG_END);
    const std::vector<ModuleFunction> table = host.table();
    const TagItem tags[] = {{MODTAG_File, reinterpret_cast<uintptr_t>(file)},
                            {MODTAG_HostFunctions, reinterpret_cast<uintptr_t>(table.data())},
                            {TAG_END, 0}};
    const uintptr_t answer = loadFunction(app, tags);
    TV_CloseFile(file);
    TV_MHFree(handle);
    return reinterpret_cast<Bitmap *>(answer);
  }
  std::vector<std::string> alerts;
};

const std::string kUnreadable = "3|This picture cannot be read.|OK";
const std::string kNoImage = "3|This picture holds no bitmap image.|OK";

// ------------------------------------------------------------ reading

TEST_F(PictTest, TheReaderTableGivesTheseBitmaps) {
  const Bytes four = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};  // black, red, green, blue
  const Bytes pixels8 = {0, 1, 2, 3, 3, 2, 1, 0};

  // A 1-bit bit map of version 1, unpacked rows of 2 bytes.
  Image bits;
  bits.opcode = 0x90;
  bits.pixMap = false;
  bits.pixelSize = 1;
  bits.rowBytes = 2;
  bits.right = 12;
  bits.rows = {{0xA5, 0xF0}, {0x0F, 0x30}};
  const Bytes bitsPixels = {1, 0, 1, 0, 0, 1, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 1, 1};

  // Version 2, 300 dpi and a source of 600 by 300 in a frame of 100 by 50.
  Image small = indexed(0, 0, pixels8, four);
  small.hres = small.vres = 300;

  // The second image covers the first: the palette is the second's.
  const Bytes otherFour = {9, 9, 9, 8, 8, 8, 7, 7, 7, 6, 6, 6};
  Image covered = indexed(1, 0, Bytes(8, 1), four);
  covered.right = 3;
  covered.rowBytes = 2;
  covered.rows = {{1, 1}, {1, 1}};
  const Image covering = indexed(0, 0, pixels8, otherFour);

  // Indexed, then 32-bit direct: only the indexed one is painted.
  Image direct;
  direct.opcode = 0x9A;
  direct.left = 4;
  direct.right = 8;
  direct.pixelType = 16;
  direct.pixelSize = 32;
  direct.componentCount = 3;
  direct.packType = 4;
  direct.rowBytes = 16;
  direct.rows = packedRows({Bytes(12, 200), Bytes(12, 100)}, direct.rowBytes);
  const Image first = indexed(0, 0, pixels8, four);

  // 300 pixels a row: counts are words.
  Image wide = indexed(0, 0, pixels8, four);
  wide.opcode = 0x98;
  wide.right = 300;
  wide.rowBytes = 300;
  Bytes row0(300), row1(300);
  for (size_t x = 0; x < 300; ++x) {
    row0[x] = static_cast<uint8_t>(x % 4);
    row1[x] = static_cast<uint8_t>(3 - x % 4);
  }
  wide.rows = packedRows({row0, row1}, wide.rowBytes);

  // 32-bit planes, red then green then blue; and with an alpha plane first.
  Image planes = direct;
  planes.left = 0;
  planes.right = 4;
  planes.rows =
      packedRows({{1, 2, 3, 4, 10, 20, 30, 40, 100, 101, 102, 103}, {5, 6, 7, 8, 50, 60, 70, 80, 0, 0, 0, 255}}, 16);
  const Bytes planesRgb = {1, 10, 100, 2, 20, 101, 3, 30, 102, 4, 40, 103, 5, 50, 0, 6, 60, 0, 7, 70, 0, 8, 80, 255};
  Image alpha = planes;
  alpha.componentCount = 4;
  alpha.rows = packedRows({{255, 255, 255, 255, 1, 2, 3, 4, 10, 20, 30, 40, 100, 101, 102, 103},
                           {0, 0, 0, 0, 5, 6, 7, 8, 50, 60, 70, 80, 0, 0, 0, 255}},
                          16);
  // Pack type 2: three bytes a pixel.
  Image chunky = planes;
  chunky.packType = 2;
  chunky.rows = {};
  for (const Bytes &row :
       {Bytes{1, 10, 100, 2, 20, 101, 3, 30, 102, 4, 40, 103}, Bytes{5, 50, 0, 6, 60, 0, 7, 70, 0, 8, 80, 255}}) {
    Bytes counted = {static_cast<uint8_t>(row.size())};
    counted.insert(counted.end(), row.begin(), row.end());
    chunky.rows.push_back(counted);
  }
  // 16-bit pixels packed as words: a run of 4 words, then literals.
  Image sixteen = planes;
  sixteen.pixelSize = 16;
  sixteen.componentSize = 5;
  sixteen.packType = 3;
  sixteen.rowBytes = 8;
  sixteen.rows = {{3, 0xFD, 0x7C, 0x00}, {9, 3, 0x03, 0xE0, 0x00, 0x1F, 0x7F, 0xFF, 0x00, 0x00}};
  const Bytes sixteenWords = {0, 0x7C, 0,    0, 0x7C, 0,    0, 0x7C, 0,    0, 0x7C, 0,
                              0, 0x03, 0xE0, 0, 0,    0x1F, 0, 0x7F, 0xFF, 0, 0,    0};

  // 4-bit and 2-bit indexed pixels, most significant first, and a colour
  // table longer than the pixels can index.
  Image nibbles = indexed(0, 0, pixels8, four);
  nibbles.pixelSize = nibbles.componentSize = 4;
  nibbles.rowBytes = 2;
  nibbles.rows = {{0x01, 0x23}, {0x32, 0x10}};
  nibbles.palette.assign(3 * 20, 77);
  Image crumbs = indexed(0, 0, pixels8, four);
  crumbs.pixelSize = crumbs.componentSize = 2;
  crumbs.rowBytes = 2;
  crumbs.rows = {{0x1B, 0}, {0xE4, 0}};

  // Drawing between the images, in either version.
  const Bytes drawing1 = {0x20, 0, 0,  0,   0,   0, 1,   0,   1,                           // line
                          0x30, 0, 0,  0,   0,   0, 2,   0,   2,                           // frameRect
                          0x28, 0, 1,  0,   1,   3, 'a', 'b', 'c',                         // long text
                          0x29, 5, 2,  'h', 'i',                                           // dh text
                          0xA0, 0, 7,                                                      // short comment
                          0xA1, 0, 1,  0,   3,   1, 2,   3,   0,                           // long comment, rounded up
                          0x70, 0, 12, 0,   0,   0, 0,   0,   2,   0, 2, 0, 1,             // polygon
                          0x80, 0, 10, 0,   0,   0, 0,   0,   2,   0, 2};                  // region
  const Bytes drawing2 = cat({Be().words({0x0020, 0, 0, 1, 1}).b,                          // line
                              Be().words({0x0028, 0, 1}).u8(3).u8('a').u8('b').u8('c').b,  // long text
                              Be().words({0x0029}).u8(5).u8(1).u8('h').u8(0).b,            // dh text, padded
                              Be().words({0x002B}).u8(1).u8(1).u8(1).u8('x').b,            // dhdv text
                              Be().words({0x0004}).u8(1).u8(0).b,                          // text face, padded
                              Be().words({0x00A1, 1, 3}).u8(1).u8(2).u8(3).u8(0).b,        // long comment
                              Be().words({0x0070, 10, 0, 0, 2, 2}).b,                      // polygon
                              Be().words({0x0300, 1, 2, 3}).b,                             // reserved: 6 bytes
                              Be().words({0x8000}).b,                                      // reserved: none
                              Be().words({0x8100}).u32(8).words({1, 2}).b,                 // reserved: long
                              Be().words({0x00D0}).u32(9).words({1, 2, 3}).b,              // long data, odd
                              Be().words({0x0012, 2, 1, 2, 3, 4, 5, 6, 7}).b});            // colour pattern
  // A colour pattern that is a pixel pattern of its own.
  Image pattern = indexed(0, 0, Bytes(8, 3), {1, 2, 3, 4, 5, 6});
  pattern.rows = {{3, 3, 3, 3}, {3, 3, 3, 3}};
  Bytes pixPat = Be().words({0x0012, 1, 0, 0, 0, 0}).b;
  {
    const Bytes whole = pattern.bytes(2);
    pixPat.insert(pixPat.end(), whole.begin() + 2, whole.end() - 26);  // no opcode, no rectangles
    pixPat.insert(pixPat.end(), whole.end() - 8, whole.end());         // the rows
  }

  // A BitsRgn with its region; version 0 without padding.
  Image regioned = indexed(0, 0, pixels8, four);
  regioned.opcode = 0x99;
  regioned.region = Be().words({10, 0, 0, 2, 4}).b;

  const struct {
    const char *name;
    Bytes file;
    uint16_t model, width, height, dpi;
    Bytes pixels, palette;
    bool pastTheCheck = false;  // the loader's check refuses it
  } cases[] = {
      {"version 1 bit map", picture(1, bits.bytes(1), {0, 0, 2, 12}), TVD_BITMAP_BW, 12, 2, 72, bitsPixels, {}},
      {"version 2 header: 300 dpi, 600 by 300 whatever the frame",
       picture(2, cat({header(300, 600, 300), small.bytes(2)}), {0, 0, 50, 100}),
       TVD_BITMAP_PALETTE,
       600,
       300,
       300,
       {},
       four},
      {"a covered first image is not painted", picture(2, cat({covered.bytes(2), covering.bytes(2)})),
       TVD_BITMAP_PALETTE, 4, 2, 72, pixels8, otherFour},
      {"indexed then 32-bit: the first kind only",
       picture(2, cat({first.bytes(2), direct.bytes(2)}), {0, 0, 2, 8}),
       TVD_BITMAP_PALETTE,
       8,
       2,
       72,
       {0, 1, 2, 3, 0, 0, 0, 0, 3, 2, 1, 0, 0, 0, 0, 0},
       four},
      {"row bytes over 250: word counts", picture(2, wide.bytes(2), {0, 0, 2, 300}), TVD_BITMAP_PALETTE, 300, 2, 72,
       cat({row0, row1}), four},
      {"row bytes under 8: unpacked", picture(2, first.bytes(2)), TVD_BITMAP_PALETTE, 4, 2, 72, pixels8, four},
      {"32-bit planes", picture(2, planes.bytes(2)), TVD_BITMAP_RGB, 4, 2, 72, planesRgb, {}},
      {"32-bit planes after an alpha plane", picture(2, alpha.bytes(2)), TVD_BITMAP_RGB, 4, 2, 72, planesRgb, {}},
      {"pack type 2: three bytes a pixel", picture(2, chunky.bytes(2)), TVD_BITMAP_RGB, 4, 2, 72, planesRgb, {}},
      {"16-bit pixels packed as words", picture(2, sixteen.bytes(2)), TVD_BITMAP_RGB, 4, 2, 72, sixteenWords, {}},
      {"4-bit pixels, a table of 20",
       picture(2, nibbles.bytes(2)),
       TVD_BITMAP_PALETTE,
       4,
       2,
       72,
       {0, 1, 2, 3, 3, 2, 1, 0},
       Bytes(48, 77)},
      {"2-bit pixels", picture(2, crumbs.bytes(2)), TVD_BITMAP_PALETTE, 4, 2, 72, {0, 1, 2, 3, 3, 2, 1, 0}, four},
      {"drawing passed over in version 1", picture(1, cat({drawing1, first.bytes(1), drawing1})), TVD_BITMAP_PALETTE, 4,
       2, 72, pixels8, four},
      {"drawing passed over in version 2", picture(2, cat({drawing2, pixPat, first.bytes(2), drawing2})),
       TVD_BITMAP_PALETTE, 4, 2, 72, pixels8, four},
      {"a region image", picture(2, regioned.bytes(2)), TVD_BITMAP_PALETTE, 4, 2, 72, pixels8, four},
      {"version 0: word opcodes, no padding", picture(0, cat({Be().words({0x0004}).u8(1).b, first.bytes(2)})),
       TVD_BITMAP_PALETTE, 4, 2, 72, pixels8, four, true},
      {"an image partly outside the bitmap",
       picture(2, indexed(-2, 1, pixels8, four).bytes(2)),
       TVD_BITMAP_PALETTE,
       4,
       2,
       72,
       {0, 0, 0, 0, 2, 3, 0, 0},
       four},
  };
  for (const auto &c : cases) {
    alerts.clear();
    Bitmap *b = c.pastTheCheck ? loadPast(c.file) : load(c.file);
    ASSERT_NE(b, nullptr) << c.name;
    EXPECT_TRUE(alerts.empty()) << c.name << ": " << (alerts.empty() ? "" : alerts[0]);
    EXPECT_EQ(b->model, c.model) << c.name;
    EXPECT_EQ(b->width, c.width) << c.name;
    EXPECT_EQ(b->height, c.height) << c.name;
    EXPECT_EQ(b->xdpi, c.dpi) << c.name;
    EXPECT_EQ(b->ydpi, c.dpi) << c.name;
    if (!c.pixels.empty()) {
      EXPECT_EQ(b->pixels, c.pixels) << c.name;
    }
    if (c.model == TVD_BITMAP_PALETTE) {
      const Bytes head(b->palette.begin(), b->palette.begin() + std::min(b->palette.size(), c.palette.size()));
      EXPECT_EQ(head, c.palette) << c.name;
    }
  }
}

TEST_F(PictTest, DamagedPicturesGiveTheReadAlertAndNoBitmap) {
  const Bytes four = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
  const Image good = indexed(0, 0, {0, 1, 2, 3, 3, 2, 1, 0}, four);
  Image deep = good;
  deep.pixelSize = deep.componentSize = 16;  // indexed: a palette of 3 x 2^16 entries, or of 2^32 at 32
  Image odd = good;
  odd.pixelSize = 3;
  Image packType = good;
  packType.opcode = 0x98;
  packType.rowBytes = 8;
  packType.right = 8;
  packType.packType = 7;
  packType.rows = packedRows({Bytes(8, 1), Bytes(8, 1)}, 8);
  Image smallRegion = good;
  smallRegion.opcode = 0x99;
  smallRegion.region = Be().words({1}).b;
  Image noTableRoom = good;  // the colour table runs past the file
  noTableRoom.tableLast = 4000;
  const Bytes whole = picture(2, good.bytes(2));
  const struct {
    const char *name;
    Bytes file;
    bool pastTheCheck = false;
  } cases[] = {
      {"a long opcode of length 2", picture(2, cat({Be().words({0x8100}).u32(2).b, good.bytes(2)}))},
      {"long data of length 2", picture(2, cat({Be().words({0x00D0}).u32(2).b, good.bytes(2)}))},
      {"word data of size 0", picture(1, cat({Bytes{0x01, 0, 0}, good.bytes(1)}))},
      {"a region of size 1", picture(2, smallRegion.bytes(2))},
      {"indexed pixels of 16 bits", picture(2, deep.bytes(2))},
      {"pixels of 3 bits", picture(2, odd.bytes(2))},
      {"pack type 7", picture(2, packType.bytes(2), {0, 0, 2, 8})},
      {"a colour table past the file", picture(2, noTableRoom.bytes(2))},
      {"no end opcode", picture(2, good.bytes(2), {}, false)},
      {"cut in the rows", Bytes(whole.begin(), whole.end() - 5)},
      {"cut in the frame", Bytes(whole.begin(), whole.begin() + 518), true},
      {"a skip past the file", picture(2, cat({Be().words({0x00D0}).u32(0xFFFFFFF0).b, good.bytes(2)}))},
      {"a frame of no size and no header", picture(2, good.bytes(2), {0, 0, 0, 0}), true},
  };
  for (const auto &c : cases) {
    alerts.clear();
    EXPECT_EQ(c.pastTheCheck ? loadPast(c.file) : load(c.file), nullptr) << c.name;
    EXPECT_EQ(host.live(), 0u) << c.name;
    EXPECT_EQ(alerts, std::vector<std::string>{kUnreadable}) << c.name;
  }

  // Drawing alone: the alert of no image, once.
  alerts.clear();
  EXPECT_EQ(load(picture(2, Be().words({0x0020, 0, 0, 1, 1, 0x00FF, 0x00FF}).b)), nullptr);
  EXPECT_EQ(alerts, std::vector<std::string>{kNoImage});
  // A bitmap the host will not make fails the image, and a half-made one is freed.
  alerts.clear();
  host.largest = 4;
  EXPECT_EQ(load(picture(2, cat({header(72, 100, 100), good.bytes(2)}))), nullptr);
  EXPECT_EQ(alerts, std::vector<std::string>{kUnreadable});
  host.largest = 4096u * 4096u;
  // A failure in the second pass frees the bitmap it made.
  alerts.clear();
  const int frees = host.frees;
  EXPECT_EQ(load(picture(2, packType.bytes(2), {0, 0, 2, 8})), nullptr);
  EXPECT_EQ(host.live(), 0u);
  EXPECT_EQ(host.frees, frees + 1);
  EXPECT_EQ(alerts, std::vector<std::string>{kUnreadable});
}

TEST_F(PictTest, LoadcheckWantsABoxAndAVersion) {
  const struct {
    const char *name;
    Bytes file;
    uintptr_t answer;
  } cases[] = {
      {"version 1", picture(1, {}), MODCHECK_YES},
      {"version 2", picture(2, {}), MODCHECK_YES},
      {"version 0", picture(0, {}), MODCHECK_NO},
      {"an empty frame", picture(2, {}, {0, 0, 0, 4}), MODCHECK_NO},
      {"a frame turned over", picture(1, {}, {0, 4, 2, 0}), MODCHECK_NO},
  };
  for (const auto &c : cases) {
    Bytes buffer = c.file;
    buffer.resize(600, 0);
    EXPECT_EQ(loadcheck(buffer, 600), c.answer) << c.name;
  }
  // A short buffer leaves the file to be read, which this check lacks.
  EXPECT_EQ(loadcheck(picture(2, {}), 100), MODCHECK_NO);
}

TEST_F(PictTest, LoadcheckReadsTheFileWhenTheBufferIsShort) {
  const TV_ModuleCheckFunc check = checkFunction(MODCMD_Load);
  ASSERT_NE(check, nullptr);
  for (const auto &[file, answer] : {std::pair{picture(2, {}), MODCHECK_YES}, std::pair{Bytes(520, 0), MODCHECK_NO}}) {
    MHandle handle = TV_MHAlloc(app, file.size(), 0);
    std::memcpy(handle->data, file.data(), file.size());
    FileHandle *fh = TV_OpenMHandleFile(app, handle, OSFILE_MODE_READ, FHOPEN_Length, file.size(), TAG_END);
    const TagItem tags[] = {{MODTAG_Header, reinterpret_cast<uintptr_t>(file.data())},
                            {MODTAG_HeaderLength, 64},
                            {MODTAG_File, reinterpret_cast<uintptr_t>(fh)},
                            {TAG_END, 0}};
    EXPECT_EQ(check(app, tags), uintptr_t(answer));
    EXPECT_EQ(TV_GetFilePos(fh), 0u) << "the file is put back at its start";
    TV_CloseFile(fh);
    TV_MHFree(handle);
  }
}

// ------------------------------------------------------------ writing

uint16_t be16(const Bytes &b, size_t at) { return static_cast<uint16_t>(b[at] << 8 | b[at + 1]); }

TEST_F(PictTest, WrittenPicturesHoldTheseFields) {
  Bytes rgb(100 * 50 * 3);
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * 7 / 3);
  Bytes bw(20 * 3);
  for (size_t i = 0; i < bw.size(); ++i) bw[i] = i % 3 == 0 ? 1 : 0;
  Bytes grey4(5 * 2);
  for (size_t i = 0; i < grey4.size(); ++i) grey4[i] = static_cast<uint8_t>(i);
  Bitmap at144 = make(TVD_BITMAP_PALETTE, 8, 30, 20, Bytes(600, 1), Bytes(768, 50));
  at144.xdpi = at144.ydpi = 144;
  Bitmap cmyk = make(TVD_BITMAP_CMYK, 32, 3, 1, {200, 0, 0, 100, 200, 0, 0, 100, 200, 0, 0, 100});

  // Offsets: the frame at 514, the opcode of the image at 566, its row
  // bytes after it (and after the base address of a direct image).
  const struct {
    const char *name;
    Bitmap bitmap;
    uint16_t frameBottom, frameRight, opcode, rowBytes, packType;
    Bytes table;  // red of each colour table entry
  } cases[] = {
      {"100 x 50 RGB", make(TVD_BITMAP_RGB, 24, 100, 50, rgb), 50, 100, 0x9A, 0x8190, 4, {}},
      {"20-pixel black and white", make(TVD_BITMAP_BW, 1, 20, 3, bw), 3, 20, 0x90, 4, 0, {}},
      {"4-bit grey",
       make(TVD_BITMAP_GREY, 4, 5, 2, grey4),
       2,
       5,
       0x90,
       0x8006,
       0,
       {0, 17, 34, 51, 68, 85, 102, 119, 136, 153, 170, 187, 204, 221, 238, 255}},
      {"144 dpi", at144, 10, 15, 0x98, 0x801E, 0, {}},
      {"CMYK", cmyk, 1, 3, 0x9A, 0x800C, 4, {}},
  };
  for (const auto &c : cases) {
    Bitmap source = c.bitmap;
    EXPECT_EQ(savecheck(&source), MODCHECK_YES) << c.name;
    uintptr_t answer = 0;
    const Bytes file = save(source, &answer);
    ASSERT_EQ(answer, 1u) << c.name;
    ASSERT_GT(file.size(), 600u) << c.name;
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 512), Bytes(512, 0)) << c.name;
    EXPECT_EQ(be16(file, 518), c.frameBottom) << c.name;
    EXPECT_EQ(be16(file, 520), c.frameRight) << c.name;
    EXPECT_EQ(be16(file, 522), 0x0011) << c.name;
    EXPECT_EQ(be16(file, 524), 0x02FF) << c.name;
    EXPECT_EQ(be16(file, 526), 0x0C00) << c.name;
    EXPECT_EQ(be16(file, 532), source.xdpi) << c.name;
    EXPECT_EQ(be16(file, 544), source.height) << c.name;
    EXPECT_EQ(be16(file, 546), source.width) << c.name;
    EXPECT_EQ(be16(file, 564), c.opcode) << c.name;
    const size_t map = c.opcode == 0x9A ? 570 : 566;
    EXPECT_EQ(be16(file, map), c.rowBytes) << c.name;
    if (c.rowBytes & 0x8000) {
      EXPECT_EQ(be16(file, map + 12), c.packType) << c.name;
    }
    if (!c.table.empty()) {
      const size_t table = map + 10 + 36;
      EXPECT_EQ(be16(file, table + 6), c.table.size() - 1) << c.name;
      for (size_t i = 0; i < c.table.size(); ++i)
        EXPECT_EQ(be16(file, table + 8 + 8 * i + 2), c.table[i] * 0x101) << c.name << " entry " << i;
    }
    EXPECT_EQ(be16(file, file.size() - 2), 0x00FF) << c.name;
    EXPECT_EQ(file.size() % 2, 0u) << c.name;
    // Read back by the reader and by ImageMagick (but its black and white,
    // below), to the source's colours.
    const Bytes expected =
        source.model == TVD_BITMAP_CMYK ? Bytes({0, 155, 155, 0, 155, 155, 0, 155, 155}) : filtertest::rgbOf(source);
    Bitmap *back = load(file);
    ASSERT_NE(back, nullptr) << c.name;
    EXPECT_EQ(back->xdpi, source.xdpi) << c.name;
    EXPECT_EQ(filtertest::rgbOf(*back), expected) << c.name << ": cyan 200 and black 100 give red 0";
    if (filtertest::haveTool("convert") && source.model != TVD_BITMAP_BW) {
      EXPECT_EQ(filtertest::rgbOfPnm(filtertest::runTool(file, "convert PICT:%IN ppm:-")), expected)
          << c.name << ": ImageMagick";
    }
  }

  // The 100 x 50 image's rows: word counts, then three planes.
  Bitmap planes = make(TVD_BITMAP_RGB, 24, 100, 50, rgb);
  const Bytes file = save(planes);
  const size_t rows = 570 + 10 + 36 + 18;
  const uint16_t count = be16(file, rows);
  Bytes row(300);
  talvenor::bitmap::unpackBits(std::span<const uint8_t>(file.data() + rows + 2, count), row);
  EXPECT_EQ(Bytes(row.begin(), row.begin() + 3), Bytes({rgb[0], rgb[3], rgb[6]})) << "the red plane";
  EXPECT_EQ(row[100], rgb[1]) << "the green plane";
  EXPECT_EQ(row[200], rgb[2]) << "the blue plane";
}

TEST_F(PictTest, ARowOfTwoHundredEqualBytesIsTwoRuns) {
  Bitmap b = make(TVD_BITMAP_GREY, 8, 200, 1, Bytes(200, 9));
  const Bytes file = save(b);
  const size_t rows = 566 + 10 + 36 + 8 + 8 * 256 + 18;
  EXPECT_EQ(
      Bytes(file.begin() + static_cast<std::ptrdiff_t>(rows), file.begin() + static_cast<std::ptrdiff_t>(rows) + 5),
      Bytes({4, 0x81, 9, 0xB9, 9}));
}

TEST_F(PictTest, OnlyModelsUpToCmykOfEightBitComponentsAreWritten) {
  Bitmap wideRgb = make(TVD_BITMAP_RGB, 48, 2, 2, {});
  Bitmap wideCmyk = make(TVD_BITMAP_CMYK, 64, 2, 2, {});
  Bitmap other = make(5, 8, 2, 2, Bytes(4, 0));
  for (Bitmap *b : {&wideRgb, &wideCmyk, &other}) {
    EXPECT_EQ(savecheck(b), MODCHECK_NO) << b->model << " " << b->depth;
    uintptr_t answer = 9;
    save(*b, &answer);
    EXPECT_EQ(answer, 0u) << b->model << " " << b->depth;
  }
}

// ImageMagick 6.9 reads every 1-bit bit map as black, its own files
// among them, and direct images under 3 pixels wide with rows of another
// length than their row bytes; it reads the rest.
TEST_F(PictTest, ImageMagickReadsTheWrittenFiles) {
  if (!filtertest::haveTool("convert")) GTEST_SKIP() << "ImageMagick's convert is not installed";
  Bytes palette(768);
  for (size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<uint8_t>(i * 5 + 1);
  for (uint16_t side : {1, 2, 3, 7, 8, 9, 17, 126, 127, 131}) {
    Bytes index(size_t{side} * 5), rgb(size_t{side} * 5 * 3);
    for (size_t i = 0; i < index.size(); ++i) index[i] = static_cast<uint8_t>(i * i / 3);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i / 9 * 40 + i % 3);
    std::vector<Bitmap> bitmaps = {make(TVD_BITMAP_PALETTE, 8, side, 5, index, palette)};
    if (side >= 3) bitmaps.push_back(make(TVD_BITMAP_RGB, 24, side, 5, rgb));
    for (Bitmap &b : bitmaps) {
      uintptr_t answer = 0;
      const Bytes file = save(b, &answer);
      ASSERT_EQ(answer, 1u);
      EXPECT_EQ(filtertest::rgbOfPnm(filtertest::runTool(file, "convert PICT:%IN ppm:-")), filtertest::rgbOf(b))
          << "model " << b.model << ", width " << side;
    }
  }
}

}  // namespace
