// The PCX reader: the 128-byte header, the palette of the header or of the
// file's end, and the run-length-coded plane rows into a new bitmap.
#include <array>
#include <bit>
#include <new>
#include <vector>

#include "FilterHost.h"
#include "pcx.h"

namespace talvenor::pcx {

namespace {

namespace bm = talvenor::bitmap;

uint16_t le16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Bit k set for each of the 64 bytes from `in` on that is 0xC0 or more:
// both top bits of a byte, gathered eight bytes a word.
uint64_t countBytes(const uint8_t *in) {
  uint64_t mask = 0;
  for (unsigned w = 0; w < 8; ++w) {
    uint64_t x = 0;
    std::memcpy(&x, in + 8 * w, 8);
    const uint64_t top = x & x << 1 & 0x8080808080808080ull;
    mask |= ((top >> 7) * 0x0102040810204080ull >> 56) << (8 * w);
  }
  return mask;
}

// One code at p: its count (1 for a literal) and its byte.
struct Code {
  uint32_t run, count;
  uint64_t fill;  // the byte in all eight bytes
  explicit Code(const uint8_t *p) {
    // Masks rather than conditions, which the compiler would make jumps
    // again.
    const uint32_t byte = p[0];
    run = (byte + 0x40) >> 8;
    const uint32_t mask = 0u - run;
    count = (byte & 0x3Fu & mask) | (1 & ~mask);
    fill = p[run] * 0x0101010101010101ull;
  }
  void store(uint8_t *to) const {
    std::memcpy(to, &fill, 8);
    std::memcpy(to + 8, &fill, 8);
  }
};

// What a code's first byte says: the bytes it stands for, and 0x100 when
// it is a count whose byte follows.
constexpr auto kCount = [] {
  std::array<uint16_t, 256> count{};
  for (unsigned byte = 0; byte < 256; ++byte)
    count[byte] = static_cast<uint16_t>(byte < 0xC0 ? 1 : 0x100 | (byte & 0x3F));
  return count;
}();

// Decodes the codes of whole blocks of 64 bytes from in[i] on, i being
// where a code starts, while a block and the byte after it are held (the
// block's last code may be a count whose byte is that one), each code being
// a literal or a run of up to 16 with 16 bytes of the row left for its
// store. The codes of a block are found at once: a stretch of bytes of 0xC0
// and more always starts a code, since the byte before it is a literal or
// a run's byte, so within the stretch counts and their bytes alternate
// from its first byte on; every other byte, and the byte after a count,
// starts the next code. Only the row position then depends on the code
// before, not where the next code starts. Stops at a code it leaves, i at
// that code.
void decodeBlocks(const uint8_t *in, size_t held, size_t &i, uint8_t *row, uint32_t &at, uint32_t length) {
  constexpr uint64_t kEven = 0x5555555555555555ull;
  while (i + 65 <= held) {
    const uint64_t high = countBytes(in + i);
    const uint64_t starts = high & ~(high << 1);
    const uint64_t fromEven = high & ~(high + (starts & kEven));
    const uint64_t counts = (fromEven & kEven) | (high & ~fromEven & ~kEven);
    uint64_t codes = ~(counts << 1);
    // 64 codes of up to 16 bytes each: the row's end matters only near it.
    const bool roomy = at + 64 * 16 + 16 <= length;
    while (codes) {
      const auto k = static_cast<unsigned>(std::countr_zero(codes));
      codes &= codes - 1;
      const uint8_t *p = in + i + k;
      const uint32_t code = kCount[*p], count = code & 0xFF;
      if (count > 16 || (!roomy && at + 16 > length)) {
        i += k;
        return;
      }
      const uint64_t fill = p[code >> 8] * 0x0101010101010101ull;
      std::memcpy(row + at, &fill, 8);
      std::memcpy(row + at + 8, &fill, 8);
      at += count;
    }
    i += 64 + (counts >> 63);
  }
}

// Decodes plane rows one after the other; a run that reaches past a plane
// row's end goes on in the next, so the plane rows of a pixel row decode as
// one.
struct PlaneDecoder {
  bm::FileReader &file;
  uint32_t pending = 0;
  uint8_t value = 0;
  bool fill(uint8_t *row, uint32_t length) {
    uint32_t at = 0;
    while (at < length) {
      if (pending) {
        const uint32_t n = std::min(pending, length - at);
        std::memset(row + at, value, n);
        at += n;
        pending -= n;
        continue;
      }
      // The buffered bytes straight, but for a count whose byte is not
      // buffered yet.
      const std::span<const uint8_t> bytes = file.held();
      if (bytes.empty()) return false;
      size_t i = 0;
      // While 16 bytes of the row are left and a count's byte is buffered:
      // every literal and every run of up to 16 is one 16-byte store of
      // its value, the row's position moved on by its length, so that the
      // choice between a literal and a run is data, not a jump that noisy
      // pictures make the processor guess wrong.
      const uint8_t *in = bytes.data();
      while (i + 1 < bytes.size() && at + 16 <= length) {
        if (std::endian::native == std::endian::little) {
          decodeBlocks(in, bytes.size(), i, row, at, length);
          if (i + 1 >= bytes.size() || at + 16 > length) break;
        }
        const Code code(in + i);
        if (code.count > 16) {
          const uint32_t n = std::min(code.count, length - at);
          std::memset(row + at, in[i + 1], n);
          at += n;
          pending = code.count - n;
          value = in[i + 1];
          i += 2;
          if (pending) break;
          continue;
        }
        code.store(row + at);
        at += code.count;
        i += 1 + code.run;
      }
      while (i < bytes.size() && at < length) {
        const uint8_t byte = bytes[i];
        if (byte < 0xC0) {
          row[at++] = byte;
          ++i;
          continue;
        }
        if (i + 1 == bytes.size()) break;
        const uint32_t count = byte & 0x3Fu, n = std::min(count, length - at);
        std::memset(row + at, bytes[i + 1], n);
        at += n;
        pending = count - n;
        value = bytes[i + 1];
        i += 2;
      }
      file.take(i);
      if (i == 0) {
        uint8_t count = 0;
        if (!file.byte(count) || !file.byte(value)) return false;
        pending = count & 0x3Fu;
      }
    }
    return true;
  }
};

void *readImage(bm::FileReader &file, void *target, bm::NewBitmapFunc newBitmap, bm::FreeBitmapFunc freeBitmap,
                bm::RowFunc writeRow, void *requester) {
  uint8_t header[128];
  if (!file.read(header, sizeof header)) return nullptr;
  const uint8_t version = header[1], bits = header[3], planes = header[65];
  const uint16_t xmin = le16(header + 4), ymin = le16(header + 6), xmax = le16(header + 8), ymax = le16(header + 10);
  if (xmax < xmin || ymax < ymin) return nullptr;
  const uint32_t width = xmax + 1u - xmin, height = ymax + 1u - ymin;
  const uint32_t lineBytes = le16(header + 66);
  const uint16_t xres = le16(header + 12) ? le16(header + 12) : 75, yres = le16(header + 14) ? le16(header + 14) : 75;
  const uint32_t depth = uint32_t{bits} * planes;

  // The forms rows are read in: bit planes, packed pixels of one plane, or
  // three planes of red, green and blue.
  const bool planar = bits == 1 && planes >= 1 && planes <= 4;
  const bool packed = planes == 1 && (bits == 2 || bits == 4 || bits == 8);
  const bool rgb = planes == 3 && bits == 8;
  if (!planar && !packed && !(rgb && version == 5)) return nullptr;
  // A plane row shorter than its pixels would have them read from the next.
  if (lineBytes < (uint64_t{width} * bits + 7) / 8) return nullptr;

  uint16_t model = TVD_BITMAP_PALETTE;
  bool greys = false;
  switch (version) {
    case 0: model = TVD_BITMAP_BW; break;
    case 2: break;
    case 3:
      if (depth > 1)
        greys = true;
      else
        model = TVD_BITMAP_BW;
      break;
    case 5:
      if (rgb) model = TVD_BITMAP_RGB;
      break;
    default: return nullptr;
  }
  if (model == TVD_BITMAP_BW && depth != 1) return nullptr;

  uint8_t palette[768] = {};
  uint32_t entries = 0;
  if (model == TVD_BITMAP_PALETTE) {
    entries = 1u << depth;
    if (greys) {
      for (uint32_t i = 0; i < entries && i < 16; ++i)
        palette[3 * i] = palette[3 * i + 1] = palette[3 * i + 2] = static_cast<uint8_t>(i * 17);
    } else if (depth > 4) {
      if (file.size() < 128 + 768 || !file.seek(file.size() - 768) || !file.read(palette, 768)) return nullptr;
    } else {
      std::memcpy(palette, header + 16, 3 * entries);
      if (depth == 1 && std::memcmp(palette, palette + 3, 3) == 0)
        for (int c = 0; c < 3; ++c) palette[3 + c] = static_cast<uint8_t>(~palette[c]);
    }
  }
  if (!file.seek(128)) return nullptr;
  std::vector<uint8_t> plane(size_t{lineBytes} * planes);
  std::vector<uint32_t> words(width);
  const TagItem create[] = {
      {BMATTR_ColorModel, model},
      {BMATTR_XResolution, xres},
      {BMATTR_YResolution, yres},
      {BMATTR_PaletteCount, entries},
      {MOD_BitmapPalette, reinterpret_cast<uintptr_t>(entries ? palette : nullptr)},
      {TAG_END, 0},
  };
  void *bitmap = newBitmap(target, width, height, model == TVD_BITMAP_RGB ? 24 : depth, create);
  if (!bitmap) return nullptr;
  bm::Progress progress(requester, height, height >= 20 ? height / 20 : 1);
  PlaneDecoder decoder{file};
  const bool clearIsBlack = version == 3 && model == TVD_BITMAP_BW;
  for (uint32_t y = 0; y < height; ++y) {
    // The row's plane rows one after the other, then its pixels from them.
    if (!decoder.fill(plane.data(), lineBytes * planes)) {
      freeBitmap(bitmap);
      return nullptr;
    }
    if (rgb) {
      const uint8_t *r = plane.data(), *g = r + lineBytes, *b = g + lineBytes;
      for (uint32_t x = 0; x < width; ++x)
        words[x] = static_cast<uint32_t>(r[x]) << 16 | static_cast<uint32_t>(g[x]) << 8 | b[x];
    } else if (planar) {
      // Each pixel's bits gathered from all planes in one pass over the row.
      const uint8_t *from = plane.data();
      for (uint32_t x = 0; x < width; ++x) {
        const uint32_t byte = x >> 3, shift = 7 - (x & 7);
        uint32_t word = 0;
        for (uint32_t p = 0; p < planes; ++p)
          word |= static_cast<uint32_t>(from[p * lineBytes + byte] >> shift & 1) << p;
        words[x] = word;
      }
    } else if (bits == 8) {
      const uint8_t *from = plane.data();
      for (uint32_t x = 0; x < width; ++x) words[x] = from[x];
    } else if (bits == 4) {
      for (uint32_t x = 0; x < width; ++x) words[x] = plane[x >> 1] >> (x & 1 ? 0 : 4) & 0xFu;
    } else {
      for (uint32_t x = 0; x < width; ++x) words[x] = plane[x >> 2] >> (6 - 2 * (x & 3)) & 0x3u;
    }
    if (clearIsBlack)
      for (uint32_t &w : words) w ^= 1;
    writeRow(bitmap, 0, y, width, words.data());
    if (!progress.row(y + 1)) {
      freeBitmap(bitmap);
      return nullptr;
    }
  }
  progress.done(height);
  return bitmap;
}

}  // namespace

uintptr_t load(apphandle app, const TagItem *tags) {
  auto *file = reinterpret_cast<FileHandle *>(TVModule_Tag(tags, MODTAG_File, 0));
  const auto *host = reinterpret_cast<const ModuleFunction *>(TVModule_Tag(tags, MODTAG_HostFunctions, 0));
  if (!file || !host) return 0;
  const auto newBitmap = bm::hostFunction<bm::NewBitmapFunc>(host, bm::kHostNewBitmap);
  const auto freeBitmap = bm::hostFunction<bm::FreeBitmapFunc>(host, bm::kHostFreeBitmap);
  const auto writeRow = bm::hostFunction<bm::RowFunc>(host, bm::kHostWriteRow);
  if (!newBitmap || !freeBitmap || !writeRow) return 0;
  bool resolved = true;
  void *target = bm::callTarget(host, tags, MODCMD_Load, false, resolved);
  if (!resolved) return 0;
  try {
    bm::FileReader input(file);
    return reinterpret_cast<uintptr_t>(readImage(input, target, newBitmap, freeBitmap, writeRow,
                                                 reinterpret_cast<void *>(TVModule_Tag(tags, MODTAG_Progress, 0))));
  } catch (const std::bad_alloc &) {
    TV_dprintf(app, "PCX: out of memory while loading\n");
    return 0;
  }
}

}  // namespace talvenor::pcx
