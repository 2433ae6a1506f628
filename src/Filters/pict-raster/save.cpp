// The PICT writer: one bitmap as a version 2 picture of one image: palette
// and grey bitmaps as 8-bit indexed pixels with their colour table, black
// and white as a bit map, RGB and CMYK as direct pixels of 16 or 32 bits.
#include <algorithm>
#include <new>
#include <vector>

#include "BitmapCommon.h"
#include "FilterHost.h"
#include "Frame.h"
#include "pict.h"

namespace talvenor::pict {

namespace {

namespace bm = talvenor::bitmap;

constexpr uint16_t kLargestSide = 0x7FFF;  // bounds are signed 16-bit numbers

// One query in attributes fills these fields from the host. The handle stays the host's, and
// nothing here frees it.
struct Bitmap {
  void *handle = nullptr;
  uint16_t model = 0, width = 0, height = 0, depth = 0, hres = 0, vres = 0;
};

// The pixel map a bitmap is written as.
struct PixMap {
  // At most one of the two flags is set. With both clear the image is indexed, which is what the
  // defaults below describe.
  bool direct = false, bitMap = false;
  uint16_t pixelType = 0, pixelSize = 8, componentCount = 1, componentSize = 8, packType = 0;
  // Length of an unpacked row, always even. For 32-bit pixels it counts four bytes a pixel, though
  // readRow stores only three.
  uint32_t rowBytes = 0;
};

// The colour bits a direct image keeps: RGB's depth, three quarters of
// CMYK's.
uint32_t colourBits(const Bitmap &b) { return b.model == TVD_BITMAP_CMYK ? b.depth / 4u * 3 : b.depth; }

// Bitmaps the writer has a form for: components of 1 to 8 bits, sides a
// picture's signed bounds can hold.
bool writable(const Bitmap &b) {
  if (b.model > TVD_BITMAP_CMYK || !b.width || !b.height || b.width > kLargestSide || b.height > kLargestSide)
    return false;
  // The lower bounds leave each component at least one bit, so Converter never divides by a zero
  // top_. The upper bounds stop at 8 bits: 26 / 3 and 32 / 4 both give 8.
  if (b.model == TVD_BITMAP_RGB) return b.depth >= 3 && b.depth <= 26;
  if (b.model == TVD_BITMAP_CMYK) return b.depth >= 4 && b.depth <= 32;
  return b.depth != 0;
}

PixMap pixMapOf(const Bitmap &b) {
  PixMap p;
  switch (b.model) {
    case TVD_BITMAP_BW:
      p.bitMap = true;
      p.pixelSize = p.componentSize = 1;
      break;
    case TVD_BITMAP_RGB:
    case TVD_BITMAP_CMYK:
      p.direct = true;
      p.pixelType = 16;
      p.componentCount = 3;
      // CMYK of depth 20 keeps 15 colour bits and fits 16-bit pixels of 5 bits a component; depth
      // 24 keeps 18 and needs 32-bit pixels.
      if (colourBits(b) > 15) {
        p.pixelSize = 32;
        p.componentSize = 8;
        p.packType = 4;
      } else {
        p.pixelSize = 16;
        p.componentSize = 5;
        p.packType = 3;
      }
      break;
    default: break;
  }
  // Rounds the row up to whole 16-bit words: 5 pixels of 8 bits give 55 / 8 = 6 bytes, 20 pixels
  // of 1 bit give 35 / 8 = 4.
  p.rowBytes = (uint32_t{p.pixelSize} * b.width + 15) / 8 & ~1u;
  return p;
}

bool attributes(apphandle app, bm::GetAttrFunc getAttr, Bitmap &b) {
  const bm::AttrSource source{app, getAttr, b.handle};
  return bm::getbmattr(&source, BMATTR_ColorModel, &b.model, BMATTR_Width, &b.width, BMATTR_Height, &b.height,
                       BMATTR_Depth, &b.depth, BMATTR_XResolution, &b.hres, BMATTR_YResolution, &b.vres, TAG_END) != 0;
}

class Out {
 public:
  explicit Out(bm::FileWriter &file) : file_(file) {}
  // Writes the high byte first and drops everything above the low 16 bits of the value.
  void be16(uint32_t v) {
    file_.byte(static_cast<uint8_t>(v >> 8));
    file_.byte(static_cast<uint8_t>(v));
  }
  void be32(uint32_t v) {
    be16(v >> 16);
    be16(v & 0xFFFF);
  }
  void words(std::initializer_list<uint32_t> values) {
    for (const uint32_t v : values) be16(v);
  }
  void bytes(const uint8_t *p, size_t n) { file_.bytes(p, n); }

 private:
  bm::FileWriter &file_;
};

// Direct pixels of other forms than the image's own, turned into it.
class Converter {
 public:
  Converter(const Bitmap &b, const PixMap &p) : cmyk_(b.model == TVD_BITMAP_CMYK), small_(p.pixelSize == 16) {
    asIs_ = !p.direct || (!cmyk_ && ((b.depth >= 15 && b.depth <= 17) || (b.depth >= 24 && b.depth <= 26)));
    if (asIs_) return;
    bits_ = cmyk_ ? b.depth / 4u : b.depth / 3u;
    top_ = (1u << bits_) - 1;
    // Follows the pixel size pixMapOf chose: up to 5 bits a component means 16-bit pixels with a
    // largest value of 31, more means 32-bit pixels with 255.
    const uint32_t largest = bits_ < 6 ? 31 : 255;
    table_.resize(top_ + 1);
    // Scales with rounding, so that 0 stays 0 and top_ becomes the largest value. A 4-bit 8
    // becomes (8 * 31 + 7) / 15 = 17.
    for (uint32_t v = 0; v <= top_; ++v) table_[v] = (v * largest + top_ / 2) / top_;
  }
  void row(uint32_t *words, size_t n) const {
    if (asIs_) return;
    for (size_t x = 0; x < n; ++x) {
      const uint32_t w = words[x];
      const auto part = [&](uint32_t at) { return w >> (at * bits_) & top_; };
      uint32_t r, g, b;
      if (cmyk_) {
        // Black lies in the lowest bits, then yellow, magenta and cyan. Black is added to each ink
        // and the sum held at top_, since a larger one would wrap the subtraction and index
        // outside the table. With 8 bits, cyan 200 and black 100 give red 0, and no magenta gives
        // green 155.
        const uint32_t k = part(0);
        r = table_[top_ - std::min(part(3) + k, top_)];
        g = table_[top_ - std::min(part(2) + k, top_)];
        b = table_[top_ - std::min(part(1) + k, top_)];
      } else {
        r = table_[part(2)];
        g = table_[part(1)];
        b = table_[part(0)];
      }
      words[x] = small_ ? r << 10 | g << 5 | b : r << 16 | g << 8 | b;
    }
  }

 private:
  bool cmyk_, small_, asIs_ = false;
  uint32_t bits_ = 0, top_ = 0;
  std::vector<uint32_t> table_;
};

// One row read from the bitmap into the raw row as the image stores it;
// answers the bytes of it that are packed (or written).
size_t readRow(bm::RowFunc readRowFn, const Bitmap &b, const PixMap &p, const Converter &convert, uint32_t y,
               std::vector<uint32_t> &words, std::vector<uint8_t> &raw) {
  const uint32_t w = b.width;
  readRowFn(b.handle, 0, y, w, words.data());
  if (p.direct) convert.row(words.data(), w);
  // The bit map branch only sets bits, so black pixels of the previous row would remain without
  // this. It also keeps the padding up to rowBytes zero.
  std::fill(raw.begin(), raw.end(), 0);
  if (p.bitMap) {
    // The leftmost pixel takes the highest bit: pixel 9 sets 0x40 in byte 1.
    for (uint32_t x = 0; x < w; ++x)
      if (words[x]) raw[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    return (w + 7) / 8;
  }
  if (p.pixelSize == 8) {
    // Grey deeper than the 8-bit pixels keeps its high byte.
    const uint32_t shift = b.model == TVD_BITMAP_GREY && b.depth > 8 ? b.depth - 8u : 0;
    for (uint32_t x = 0; x < w; ++x) raw[x] = static_cast<uint8_t>(words[x] >> shift);
    return w;
  }
  if (p.pixelSize == 16) {
    for (uint32_t x = 0; x < w; ++x) {
      raw[2 * x] = static_cast<uint8_t>(words[x] >> 8);
      raw[2 * x + 1] = static_cast<uint8_t>(words[x]);
    }
    return 2 * size_t{w};
  }
  // Splits the row into three planes of w bytes, red, green, then blue, which gives the byte
  // packer longer runs than interleaved pixels would.
  for (uint32_t x = 0; x < w; ++x) {
    raw[x] = static_cast<uint8_t>(words[x] >> 16);
    raw[w + x] = static_cast<uint8_t>(words[x] >> 8);
    raw[2 * w + x] = static_cast<uint8_t>(words[x]);
  }
  return 3 * size_t{w};
}

bool writeRows(Out &out, bm::RowFunc readRowFn, const Bitmap &b, const PixMap &p, RowProgress &progress) {
  std::vector<uint32_t> words(b.width);
  // Plain rows are written at their full rowBytes and 32-bit rows fill three planes, so the buffer
  // takes the larger of the two.
  std::vector<uint8_t> raw(std::max<size_t>(p.rowBytes, 3 * size_t{b.width})), packed;
  std::vector<uint16_t> wordRow;
  const Converter convert(b, p);
  progress.start(b.height);
  // Rows under 8 bytes are stored plain, without a count. The choice of opcode in save tests the
  // same limit, so the two must change together.
  const bool compressed = p.rowBytes >= 8 && p.packType != 1;
  uint64_t total = 0;
  for (uint32_t y = 0; y < b.height; ++y) {
    const size_t length = readRow(readRowFn, b, p, convert, y, words, raw);
    // Asked once the row is read and before it is written. A stop leaves the rows already sent in
    // the output and makes save answer 0.
    if (!progress.row(y + 1)) return false;
    if (!compressed) {
      out.bytes(raw.data(), p.rowBytes);
      continue;
    }
    packed.clear();
    if (p.packType == 3) {
      // Pack type 3 finds its runs in whole 16-bit pixels, so the bytes are joined into words
      // again before packing.
      wordRow.resize(length / 2);
      for (size_t i = 0; i < wordRow.size(); ++i) wordRow[i] = static_cast<uint16_t>(raw[2 * i] << 8 | raw[2 * i + 1]);
      bm::packBitsWords(wordRow, packed);
    } else {
      bm::packBitsRow(std::span<const uint8_t>(raw.data(), length), packed);
    }
    // The width of the count depends on rowBytes, not on the packed size, because a reader must
    // know it before it reads the count. At 8 bits, 250 pixels take a byte count and 251, rounded
    // to 252, a word.
    if (p.rowBytes > 250) {
      out.be16(static_cast<uint32_t>(packed.size()));
      total += 2;
    } else {
      const uint8_t count = static_cast<uint8_t>(packed.size());
      out.bytes(&count, 1);
      total += 1;
    }
    out.bytes(packed.data(), packed.size());
    total += packed.size();
  }
  // Opcodes of a version 2 picture start at even offsets, so an odd amount of row data gets one
  // more byte. Plain rows are left out of the total, as their length is always even.
  if (total % 2) {
    const uint8_t pad = 0;
    out.bytes(&pad, 1);
  }
  return true;
}

// The colour table of an indexed image: the palette, or the grey ramp.
bool colourTable(apphandle app, bm::GetAttrFunc getAttr, const Bitmap &b, std::vector<uint8_t> &rgb) {
  // Depth 4 gives 16 entries. Grey deeper than 8 bits gets 256, matching the high byte that
  // readRow keeps.
  const uint32_t entries = 1u << std::min<uint16_t>(b.depth, 8);
  rgb.assign(3 * size_t{entries}, 0);
  if (b.model == TVD_BITMAP_PALETTE) {
    // Room for 256 colours whatever the depth; only the entries the depth can index are copied
    // out.
    std::vector<uint8_t> palette(3 * 256, 0);
    const bm::AttrSource source{app, getAttr, b.handle};
    if (!bm::getbmattr(&source, MOD_BitmapPalette, palette.data(), TAG_END)) return false;
    std::copy_n(palette.begin(), rgb.size(), rgb.begin());
    return true;
  }
  // The ramp runs from 0 to 255 inclusive: with 16 entries the step is 17. The depth must not be
  // 0, or the divisor would be.
  for (uint32_t i = 0; i < entries; ++i)
    rgb[3 * i] = rgb[3 * i + 1] = rgb[3 * i + 2] = static_cast<uint8_t>(i * 255 / (entries - 1));
  return true;
}

}  // namespace

// Applies the tests save repeats before it writes, but asks for neither the file nor the row
// reader.
uintptr_t savecheck(apphandle app, const TagItem *tags) {
  const auto *host = reinterpret_cast<const ModuleFunction *>(TVModule_Tag(tags, MODTAG_HostFunctions, 0));
  const auto getAttr = bm::hostFunction<bm::GetAttrFunc>(host, bm::kHostGetAttr);
  if (!getAttr || !TVModule_Tag(tags, MODTAG_Object, 0)) return MODCHECK_NO;
  Bitmap b;
  b.handle = bm::saveTarget(host, tags);
  if (!b.handle || !attributes(app, getAttr, b)) return MODCHECK_NO;
  return writable(b) ? MODCHECK_YES : MODCHECK_NO;
}

// Answers 1 only when every row was written and the final flush succeeded; a refusal, a stop or
// lack of memory gives 0.
uintptr_t save(apphandle app, const TagItem *tags) {
  const auto *host = reinterpret_cast<const ModuleFunction *>(TVModule_Tag(tags, MODTAG_HostFunctions, 0));
  auto *file = reinterpret_cast<FileHandle *>(TVModule_Tag(tags, MODTAG_File, 0));
  const auto getAttr = bm::hostFunction<bm::GetAttrFunc>(host, bm::kHostGetAttr);
  const auto readRowFn = bm::hostFunction<bm::RowFunc>(host, bm::kHostReadRow);
  if (!file || !getAttr || !readRowFn || !TVModule_Tag(tags, MODTAG_Object, 0)) return 0;
  Bitmap b;
  b.handle = bm::saveTarget(host, tags);
  if (!b.handle || !attributes(app, getAttr, b) || !writable(b)) return 0;
  if (b.model == TVD_BITMAP_BW) b.depth = 1;
  // A bitmap that states no resolution is taken at QuickDraw's 72 dpi.
  if (!b.hres) b.hres = 72;
  if (!b.vres) b.vres = 72;
  const PixMap p = pixMapOf(b);
  RowProgress progress(tags);
  try {
    std::vector<uint8_t> rgb;
    // Fetched before the first byte goes out, so that a palette the host does not give ends the
    // save with nothing written.
    if (!p.direct && !p.bitMap && !colourTable(app, getAttr, b, rgb)) return 0;
    bm::FileWriter writer(file);
    Out out(writer);
    const std::vector<uint8_t> zeros(512, 0);
    out.bytes(zeros.data(), zeros.size());
    // Size in points of 1/72 inch, rounded: 30 pixels at 144 dpi give (2160 + 72) / 144 = 15. A
    // low resolution could exceed the signed 16-bit frame, hence the limit. Both resolutions must
    // be nonzero by now.
    const auto points = [](uint32_t pixels, uint32_t dpi) {
      return std::min<uint32_t>((pixels * 72 + dpi / 2) / dpi, kLargestSide);
    };
    out.words({0, 0, 0, points(b.height, b.vres), points(b.width, b.hres), 0x0011, 0x02FF});
    out.words({0x0C00, 0xFFFE, 0});
    // Resolutions are 16.16 fixed point numbers, so whole dpi go in the upper half.
    out.be32(uint32_t{b.hres} << 16);
    out.be32(uint32_t{b.vres} << 16);
    // The source rectangle in pixels, top, left, bottom, right, so height comes before width. Only
    // the frame above is in points.
    out.words({0, 0, b.height, b.width, 0, 0});
    out.words({0x0001, 10, 0, 0, b.height, b.width});
    if (p.direct) {
      out.be16(0x009A);
      out.be32(0x000000FF);
    } else {
      out.be16(p.rowBytes > 7 ? 0x0098 : 0x0090);
    }
    // The top bit of the row bytes tells a reader that a pixel map follows; a bit map leaves it
    // clear and omits the fields below.
    out.words({p.rowBytes | (p.bitMap ? 0 : 0x8000u), 0, 0, b.height, b.width});
    if (!p.bitMap) {
      out.words({0, p.packType});
      out.be32(0);
      out.be32(uint32_t{b.hres} << 16);
      out.be32(uint32_t{b.vres} << 16);
      out.words({p.pixelType, p.pixelSize, p.componentCount, p.componentSize});
      out.be32(0);
      out.be32(0);
      out.be32(0);
    }
    if (!rgb.empty()) {
      const uint32_t entries = static_cast<uint32_t>(rgb.size() / 3);
      out.be32(0);
      out.words({0, entries - 1});
      // Multiplying by 0x101 repeats the byte in both halves of the 16-bit component: 0x32 becomes
      // 0x3232, and 255 becomes the full 0xFFFF.
      for (uint32_t i = 0; i < entries; ++i)
        out.words({i, rgb[3 * i] * 0x101u, rgb[3 * i + 1] * 0x101u, rgb[3 * i + 2] * 0x101u});
    }
    out.words({0, 0, b.height, b.width, 0, 0, b.height, b.width, 64});
    if (!writeRows(out, readRowFn, b, p, progress)) return 0;
    out.be16(0x00FF);
    return writer.flush() ? 1 : 0;
  } catch (const std::bad_alloc &) {
    TV_dprintf(app, "pict-raster: out of memory while saving\n");
    return 0;
  }
}

}  // namespace talvenor::pict
