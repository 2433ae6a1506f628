// The PCX reader: the 128-byte header, the palette of the header or of the
// file's end, and the run-length-coded plane rows into a new bitmap.
#include <array>
#include <bit>
#include <new>
#include <vector>

#if defined(__x86_64__) || defined(__SSE2__)
#include <immintrin.h>
#endif

#include "BitmapCommon.h"
#include "FilterHost.h"
#include "pcx.h"

namespace talvenor::pcx {

namespace {

namespace bm = talvenor::bitmap;

uint16_t le16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Bit k set for each of the 64 bytes from `in` on that is 0xC0 or more:
// both top bits of a byte, gathered sixteen bytes at a time by a compare
// and the bytes' sign bits where the processor has SSE2, else eight bytes a
// word.
uint64_t countBytes(const uint8_t *in) {
  uint64_t mask = 0;
#if defined(__SSE2__)
  const __m128i top = _mm_set1_epi8(static_cast<char>(0xC0));
  for (unsigned part = 0; part < 4; ++part) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + 16 * part));
    const auto bits = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(bytes, top), top)));
    mask |= uint64_t{bits} << (16 * part);
  }
#else
  for (unsigned w = 0; w < 8; ++w) {
    uint64_t x = 0;
    std::memcpy(&x, in + 8 * w, 8);
    const uint64_t top = x & x << 1 & 0x8080808080808080ull;
    mask |= ((top >> 7) * 0x0102040810204080ull >> 56) << (8 * w);
  }
#endif
  return mask;
}

// Bit k set for each of the 64 bytes from `in` on that is 0xD1 or more (a
// count byte of such a value is a run longer than 16), where `high` has
// bit k: those bytes are the signed ones above 0xD0, compared sixteen at a
// time where the processor has SSE2.
uint64_t longRunBytes(const uint8_t *in, uint64_t high) {
  uint64_t mask = 0;
#if defined(__SSE2__)
  const __m128i below = _mm_set1_epi8(static_cast<char>(0xD0));
  for (unsigned part = 0; part < 4; ++part) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + 16 * part));
    mask |= uint64_t{static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpgt_epi8(bytes, below)))} << (16 * part);
  }
#else
  for (unsigned k = 0; k < 64; ++k) mask |= uint64_t{in[k] >= 0xD1} << k;
#endif
  return mask & high;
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
// store, or a longer run (up to 63) with 64 bytes left for four. The codes
// of a block are found at once: a stretch of bytes of 0xC0 and more always
// starts a code, since the byte before it is a literal or a run's byte, so
// within the stretch counts and their bytes alternate from its first byte
// on; every other byte, and the byte after a count, starts the next code.
// Only the row position then depends on the code before, not where the
// next code starts. Stops at a code it leaves, i at that code.
void decodeBlocks(const uint8_t *in, size_t held, size_t &i, uint8_t *row, uint32_t &at, uint32_t length) {
  constexpr uint64_t kEven = 0x5555555555555555ull;
  while (i + 65 <= held) {
    const uint64_t high = countBytes(in + i);
    const uint64_t starts = high & ~(high << 1);
    const uint64_t fromEven = high & ~(high + (starts & kEven));
    const uint64_t counts = (fromEven & kEven) | (high & ~fromEven & ~kEven);
    uint64_t codes = ~(counts << 1);
    // A block's codes write 2048 bytes at most (up to 32 long runs of two
    // bytes each, and the block's other bytes literals), or 1040 without
    // long runs: the row's end matters only near it, where the block's
    // long runs are looked for. They stay in the block, since leaving it
    // would find the block's codes again from the next one on, and a flat
    // plane row is all runs of 63.
    bool roomy = at + 2048 <= length;
    if (!roomy && at + 1040 <= length) roomy = !(counts & longRunBytes(in + i, high));
    while (codes) {
      const auto k = static_cast<unsigned>(std::countr_zero(codes));
      codes &= codes - 1;
      const uint8_t *p = in + i + k;
      const uint32_t code = kCount[*p], count = code & 0xFF;
      if (!roomy && at + (count > 16 ? 64 : 16) > length) {
        i += k;
        return;
      }
      const uint64_t fill = p[code >> 8] * 0x0101010101010101ull;
      std::memcpy(row + at, &fill, 8);
      std::memcpy(row + at + 8, &fill, 8);
      if (count > 16)
        for (unsigned part = 16; part < 64; part += 8) std::memcpy(row + at + part, &fill, 8);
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

// The header's fields the reader goes by, and the form its rows are read
// in: bit planes, packed pixels of one plane, or three planes of red, green
// and blue.
struct Header {
  uint8_t version = 0, bits = 0, planes = 0;
  uint32_t width = 0, height = 0, lineBytes = 0, depth = 0;
  uint16_t xres = 75, yres = 75;
  bool planar = false, packed = false, rgb = false;
  uint8_t palette16[48] = {};  // the palette of depths up to 4
};

bool readHeader(bm::FileReader &file, Header &h) {
  uint8_t header[128];
  if (!file.read(header, sizeof header)) return false;
  h.version = header[1];
  h.bits = header[3];
  h.planes = header[65];
  const uint16_t xmin = le16(header + 4), ymin = le16(header + 6), xmax = le16(header + 8), ymax = le16(header + 10);
  if (xmax < xmin || ymax < ymin) return false;
  h.width = xmax + 1u - xmin;
  h.height = ymax + 1u - ymin;
  h.lineBytes = le16(header + 66);
  if (le16(header + 12)) h.xres = le16(header + 12);
  if (le16(header + 14)) h.yres = le16(header + 14);
  h.depth = uint32_t{h.bits} * h.planes;
  std::memcpy(h.palette16, header + 16, sizeof h.palette16);
  h.planar = h.bits == 1 && h.planes >= 1 && h.planes <= 4;
  h.packed = h.planes == 1 && (h.bits == 2 || h.bits == 4 || h.bits == 8);
  h.rgb = h.planes == 3 && h.bits == 8;
  if (!h.planar && !h.packed && !(h.rgb && h.version == 5)) return false;
  // A plane row shorter than its pixels would have them read from the next.
  return h.lineBytes >= (uint64_t{h.width} * h.bits + 7) / 8;
}

// The colour model the version gives, and whether it is the built-in 16
// greys; false for a version or depth the reader does not take.
bool colourModel(const Header &h, uint16_t &model, bool &greys) {
  model = TVD_BITMAP_PALETTE;
  greys = false;
  switch (h.version) {
    case 0: model = TVD_BITMAP_BW; break;
    case 2: break;
    case 3:
      if (h.depth > 1)
        greys = true;
      else
        model = TVD_BITMAP_BW;
      break;
    case 5:
      if (h.rgb) model = TVD_BITMAP_RGB;
      break;
    default: return false;
  }
  return model != TVD_BITMAP_BW || h.depth == 1;
}

// A palette's entries: the 16 greys, the 768 bytes at the file's end, or
// the header's, a 1-bit palette of two equal entries getting the first's
// complement second.
bool readPalette(bm::FileReader &file, const Header &h, bool greys, uint8_t (&palette)[768], uint32_t &entries) {
  entries = 1u << h.depth;
  if (greys) {
    for (uint32_t i = 0; i < entries && i < 16; ++i)
      palette[3 * i] = palette[3 * i + 1] = palette[3 * i + 2] = static_cast<uint8_t>(i * 17);
    return true;
  }
  if (h.depth > 4) return file.size() >= 128 + 768 && file.seek(file.size() - 768) && file.read(palette, 768);
  std::memcpy(palette, h.palette16, 3 * entries);
  if (h.depth == 1 && std::memcmp(palette, palette + 3, 3) == 0)
    for (int c = 0; c < 3; ++c) palette[3 + c] = static_cast<uint8_t>(~palette[c]);
  return true;
}

// The pixels of a row as words, from its plane rows.
void rowWords(const Header &h, const uint8_t *plane, uint32_t *words) {
  const uint32_t width = h.width, lineBytes = h.lineBytes;
  if (h.rgb) {
    const uint8_t *r = plane, *g = r + lineBytes, *b = g + lineBytes;
    for (uint32_t x = 0; x < width; ++x)
      words[x] = static_cast<uint32_t>(r[x]) << 16 | static_cast<uint32_t>(g[x]) << 8 | b[x];
  } else if (h.planar) {
    // Each pixel's bits gathered from all planes in one pass over the row.
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t byte = x >> 3, shift = 7 - (x & 7);
      uint32_t word = 0;
      for (uint32_t p = 0; p < h.planes; ++p)
        word |= static_cast<uint32_t>(plane[p * lineBytes + byte] >> shift & 1) << p;
      words[x] = word;
    }
  } else if (h.bits == 8) {
    for (uint32_t x = 0; x < width; ++x) words[x] = plane[x];
  } else if (h.bits == 4) {
    for (uint32_t x = 0; x < width; ++x) words[x] = plane[x >> 1] >> (x & 1 ? 0 : 4) & 0xFu;
  } else {
    for (uint32_t x = 0; x < width; ++x) words[x] = plane[x >> 2] >> (6 - 2 * (x & 3)) & 0x3u;
  }
}

// Red, green and blue planes as three bytes a pixel, a byte at a time.
void mergePlainly(const uint8_t *r, const uint8_t *g, const uint8_t *b, uint32_t width, uint8_t *out) {
  for (uint32_t x = 0; x < width; ++x) {
    out[3 * x] = r[x];
    out[3 * x + 1] = g[x];
    out[3 * x + 2] = b[x];
  }
}

#if defined(__x86_64__)
// Byte k of the 48 that 16 pixels make is channel k % 3 of pixel k / 3:
// for each 16 of them and each channel, the channel's bytes that go there
// (-1: none, which the shuffle makes 0).
constexpr auto kMergeOrder = [] {
  std::array<std::array<int8_t, 16>, 9> order{};
  for (unsigned part = 0; part < 3; ++part)
    for (unsigned channel = 0; channel < 3; ++channel)
      for (unsigned k = 0; k < 16; ++k) {
        const unsigned at = 16 * part + k;
        order[3 * part + channel][k] = static_cast<int8_t>(at % 3 == channel ? at / 3 : -1);
      }
  return order;
}();

__m128i mergeOrder(unsigned i) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(kMergeOrder[i].data())); }

// 16 pixels from x on: each 16 bytes of their output three shuffles or'd.
__attribute__((target("ssse3"))) void mergeStep(const uint8_t *r, const uint8_t *g, const uint8_t *b, uint32_t x,
                                                uint8_t *out) {
  const __m128i red = _mm_loadu_si128(reinterpret_cast<const __m128i *>(r + x));
  const __m128i green = _mm_loadu_si128(reinterpret_cast<const __m128i *>(g + x));
  const __m128i blue = _mm_loadu_si128(reinterpret_cast<const __m128i *>(b + x));
  for (unsigned part = 0; part < 3; ++part) {
    const __m128i bytes = _mm_or_si128(
        _mm_or_si128(_mm_shuffle_epi8(red, mergeOrder(3 * part)), _mm_shuffle_epi8(green, mergeOrder(3 * part + 1))),
        _mm_shuffle_epi8(blue, mergeOrder(3 * part + 2)));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 3 * size_t{x} + 16 * part), bytes);
  }
}

// 16 pixels a step; the last step overlaps the one before rather than
// leave a few pixels to a loop, so that `width` must be 16 or more.
__attribute__((target("ssse3"))) void mergeShuffled(const uint8_t *r, const uint8_t *g, const uint8_t *b,
                                                    uint32_t width, uint8_t *out) {
  uint32_t x = 0;
  for (; x + 16 <= width; x += 16) mergeStep(r, g, b, x, out);
  if (x < width) mergeStep(r, g, b, width - 16, out);
}
#endif

// Red, green and blue planes of `width` pixels as three bytes a pixel.
void mergePlanes(const uint8_t *r, const uint8_t *g, const uint8_t *b, uint32_t width, uint8_t *out) {
#if defined(__x86_64__)
  if (width >= 16 && bm::byteShuffles()) return mergeShuffled(r, g, b, width, out);
#endif
  mergePlainly(r, g, b, width, out);
}

// The host's functions the reader calls.
struct Host {
  const ModuleFunction *table;
  bm::NewBitmapFunc newBitmap;
  bm::FreeBitmapFunc freeBitmap;
  bm::RowFunc writeRow;
};

// Hands the rows to the host: as the bitmap stores them where the host
// takes them so (8-bit indexes, or red, green and blue bytes), else as
// words.
class RowWriter {
 public:
  RowWriter(const Host &host, void *bitmap, const Header &h, uint16_t model)
      : host_(host), bitmap_(bitmap), h_(h), words_(h.width) {
    const bool eightBits = h.packed && h.bits == 8;
    if (h.rgb || eightBits) bytes_ = bm::byteRows(host.table, bitmap, model, h.rgb ? 3 : 1);
    if (bytes_ && h.rgb) merged_.resize(3 * size_t{h.width});
    flip_ = h.version == 3 && model == TVD_BITMAP_BW;
  }
  void write(uint32_t y, uint8_t *plane) {
    if (bytes_ && !h_.rgb) {
      bytes_(bitmap_, 0, y, h_.width, plane);
      return;
    }
    if (bytes_) {
      mergePlanes(plane, plane + h_.lineBytes, plane + 2 * h_.lineBytes, h_.width, merged_.data());
      bytes_(bitmap_, 0, y, h_.width, merged_.data());
      return;
    }
    rowWords(h_, plane, words_.data());
    // Version 3's black and white files set a pixel with a clear bit.
    if (flip_)
      for (uint32_t &w : words_) w ^= 1;
    host_.writeRow(bitmap_, 0, y, h_.width, words_.data());
  }

 private:
  const Host &host_;
  void *bitmap_;
  const Header &h_;
  bm::RowAFunc bytes_ = nullptr;
  bool flip_ = false;
  std::vector<uint32_t> words_;
  std::vector<uint8_t> merged_;
};

// The rows into the bitmap; false on a file cut short or a stop.
bool readRows(bm::FileReader &file, const Header &h, RowWriter &rows, void *requester) {
  std::vector<uint8_t> plane(size_t{h.lineBytes} * h.planes);
  bm::Progress progress(requester, h.height, h.height >= 20 ? h.height / 20 : 1);
  PlaneDecoder decoder{file};
  for (uint32_t y = 0; y < h.height; ++y) {
    // The row's plane rows one after the other, then its pixels from them.
    if (!decoder.fill(plane.data(), h.lineBytes * h.planes)) return false;
    rows.write(y, plane.data());
    if (!progress.row(y + 1)) return false;
  }
  progress.done(h.height);
  return true;
}

void *readImage(bm::FileReader &file, void *target, const Host &host, void *requester) {
  Header h;
  uint16_t model = TVD_BITMAP_PALETTE;
  bool greys = false;
  if (!readHeader(file, h) || !colourModel(h, model, greys)) return nullptr;
  uint8_t palette[768] = {};
  uint32_t entries = 0;
  if (model == TVD_BITMAP_PALETTE && !readPalette(file, h, greys, palette, entries)) return nullptr;
  if (!file.seek(128)) return nullptr;
  const TagItem create[] = {
      {BMATTR_ColorModel, model},
      {BMATTR_XResolution, h.xres},
      {BMATTR_YResolution, h.yres},
      {BMATTR_PaletteCount, entries},
      {MOD_BitmapPalette, reinterpret_cast<uintptr_t>(entries ? palette : nullptr)},
      {TAG_END, 0},
  };
  void *bitmap = host.newBitmap(target, h.width, h.height, model == TVD_BITMAP_RGB ? 24 : h.depth, create);
  if (!bitmap) return nullptr;
  try {
    RowWriter rows(host, bitmap, h, model);
    if (readRows(file, h, rows, requester)) return bitmap;
  } catch (const std::bad_alloc &) {
    host.freeBitmap(bitmap);
    throw;
  }
  host.freeBitmap(bitmap);
  return nullptr;
}

}  // namespace

uintptr_t load(apphandle app, const TagItem *tags) {
  auto *file = reinterpret_cast<FileHandle *>(TVModule_Tag(tags, MODTAG_File, 0));
  const auto *host = reinterpret_cast<const ModuleFunction *>(TVModule_Tag(tags, MODTAG_HostFunctions, 0));
  if (!file || !host) return 0;
  const Host functions{host, bm::hostFunction<bm::NewBitmapFunc>(host, bm::kHostNewBitmap),
                       bm::hostFunction<bm::FreeBitmapFunc>(host, bm::kHostFreeBitmap),
                       bm::hostFunction<bm::RowFunc>(host, bm::kHostWriteRow)};
  if (!functions.newBitmap || !functions.freeBitmap || !functions.writeRow) return 0;
  bool resolved = true;
  void *target = bm::callTarget(host, tags, MODCMD_Load, false, resolved);
  if (!resolved) return 0;
  try {
    bm::FileReader input(file);
    return reinterpret_cast<uintptr_t>(
        readImage(input, target, functions, reinterpret_cast<void *>(TVModule_Tag(tags, MODTAG_Progress, 0))));
  } catch (const std::bad_alloc &) {
    TV_dprintf(app, "PCX: out of memory while loading\n");
    return 0;
  }
}

}  // namespace talvenor::pcx
