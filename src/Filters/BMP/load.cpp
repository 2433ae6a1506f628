// The BMP reader: the file and information headers, the colour table or
// the bit fields, and the rows, bottom-up or top-down, into a new bitmap.
#include <bit>
#include <new>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "BitmapCommon.h"
#include "FilterHost.h"
#include "bmp.h"

namespace talvenor::bmp {

namespace {

namespace bm = talvenor::bitmap;

constexpr uint32_t kLargestHeader = 200, kSmallestHeader = 40;

uint32_t le32(const uint8_t *p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
uint16_t le16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// One colour component of a bit-field pixel, scaled to 8 bits.
struct Field {
  uint32_t mask = 0, shift = 0, top = 0;  // top: the component's largest value
  void set(uint32_t m) {
    mask = m;
    shift = m ? static_cast<uint32_t>(std::countr_zero(m)) : 0;
    top = m >> shift;
  }
  uint32_t of(uint32_t value) const {
    if (!top) return 0;
    const uint32_t component = (value & mask) >> shift;
    return top == 255 ? component : static_cast<uint32_t>(uint64_t{component} * 255 / top);
  }
};

using bm::RowFunc;

struct Reader {
  bm::FileReader *file = nullptr;
  const ModuleFunction *host = nullptr;
  RowFunc writeRow = nullptr;
  void *bitmap = nullptr;
  int64_t width = 0, height = 0;
  uint16_t bits = 0;
  uint32_t compression = 0;
  bool fields = false;
  Field red, green, blue;
};

void pixels(const Reader &reader, const uint8_t *in, uint32_t *out) {
  const auto width = static_cast<size_t>(reader.width);
  switch (reader.bits) {
    case 1:
      for (size_t x = 0; x < width; ++x) out[x] = in[x / 8] >> (7 - x % 8) & 1;
      break;
    case 4:
      for (size_t x = 0; x < width; ++x) out[x] = x % 2 ? in[x / 2] & 0x0F : in[x / 2] >> 4;
      break;
    case 8:
      for (size_t x = 0; x < width; ++x) out[x] = in[x];
      break;
    case 16:
      for (size_t x = 0; x < width; ++x) {
        const uint32_t v = le16(in + 2 * x);
        out[x] = reader.red.of(v) << 16 | reader.green.of(v) << 8 | reader.blue.of(v);
      }
      break;
    case 24: {
      // Blue, green and red are the low three bytes of a little-endian
      // word: one load a pixel, the last pixel's alone, since the byte
      // after it may be past the row.
      size_t x = 0;
      for (; x + 1 < width; ++x, in += 3) out[x] = le32(in) & 0x00FFFFFFu;
      out[x] = static_cast<uint32_t>(in[2]) << 16 | static_cast<uint32_t>(in[1]) << 8 | in[0];
      break;
    }
    default:
      for (size_t x = 0; x < width; ++x) {
        const uint32_t v = le32(in + 4 * x);
        out[x] = reader.fields ? reader.red.of(v) << 16 | reader.green.of(v) << 8 | reader.blue.of(v) : v;
      }
      break;
  }
}

// Blue, green and red bytes as red, green and blue, a byte at a time.
void swapPlainly(const uint8_t *in, uint32_t width, uint8_t *out) {
  for (uint32_t x = 0; x < width; ++x) {
    out[3 * x] = in[3 * x + 2];
    out[3 * x + 1] = in[3 * x + 1];
    out[3 * x + 2] = in[3 * x];
  }
}

#if defined(__x86_64__)
// Five pixels a step from 16 bytes loaded, each pixel's bytes reversed; the
// 16th byte stored is the next step's first. The steps stop where 16 bytes
// no longer lie inside the row, the last pixels going a byte at a time.
__attribute__((target("ssse3"))) void swapShuffled(const uint8_t *in, uint32_t width, uint8_t *out) {
  const __m128i order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, -1);
  uint32_t x = 0;
  for (; x + 6 <= width; x += 5) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + 3 * size_t{x}));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 3 * size_t{x}), _mm_shuffle_epi8(bytes, order));
  }
  swapPlainly(in + 3 * size_t{x}, width - x, out + 3 * size_t{x});
}
#endif

void swapBlueAndRed(const uint8_t *in, uint32_t width, uint8_t *out) {
#if defined(__x86_64__)
  if (bm::byteShuffles()) return swapShuffled(in, width, out);
#endif
  swapPlainly(in, width, out);
}

// Hands the rows to the host: 8-bit indexes and 24-bit pixels in the
// bitmap's stored form where the host takes rows so (the indexes as the
// file holds them, the pixels with blue and red swapped), every other form
// as words.
class RowWriter {
 public:
  RowWriter(const Reader &reader, uint16_t model) : reader_(reader), width_(static_cast<uint32_t>(reader.width)) {
    if (reader.compression == 0 && (reader.bits == 8 || reader.bits == 24))
      bytes_ = bm::byteRows(reader.host, reader.bitmap, model, reader.bits / 8);
    if (!bytes_)
      words_.resize(width_);
    else if (reader.bits == 24)
      swapped_.resize(3 * size_t{width_});
  }
  // `from` holds bytes already taken from the file: a host that scales a
  // row in place may write over an 8-bit row there.
  void write(uint32_t y, const uint8_t *from) {
    if (bytes_ && reader_.bits == 8) {
      bytes_(reader_.bitmap, 0, y, width_, const_cast<uint8_t *>(from));
    } else if (bytes_) {
      swapBlueAndRed(from, width_, swapped_.data());
      bytes_(reader_.bitmap, 0, y, width_, swapped_.data());
    } else {
      pixels(reader_, from, words_.data());
      reader_.writeRow(reader_.bitmap, 0, y, width_, words_.data());
    }
  }

 private:
  const Reader &reader_;
  uint32_t width_;
  bm::RowAFunc bytes_ = nullptr;
  std::vector<uint32_t> words_;
  std::vector<uint8_t> swapped_;
};

// The rows into the bitmap, bottom-up or top-down; false on a file cut
// short or a stop.
bool readRows(Reader &reader, uint16_t model, uint32_t rows, void *requester) {
  bm::FileReader &file = *reader.file;
  RowWriter writer(reader, model);
  bm::Progress progress(requester, rows, rows >= 20 ? rows / 20 : 1);
  std::vector<uint8_t> row((uint64_t{static_cast<uint32_t>(reader.width)} * reader.bits + 31) / 32 * 4);
  for (uint32_t i = 0; i < rows; ++i) {
    // A row the file's buffer holds whole is read where it lies.
    const uint8_t *from = row.data();
    const std::span<const uint8_t> held = file.held();
    if (held.size() >= row.size()) {
      from = held.data();
      file.take(row.size());
    } else if (!file.read(row.data(), row.size())) {
      return false;
    }
    writer.write(reader.height > 0 ? rows - 1 - i : i, from);
    if (!progress.row(i + 1)) return false;
  }
  progress.done(rows);
  return true;
}

void *readImage(Reader &reader, bool headerless, void *target, bm::NewBitmapFunc newBitmap,
                bm::FreeBitmapFunc freeBitmap, void *requester) {
  bm::FileReader &file = *reader.file;
  uint32_t offset = 0;
  if (!headerless) {
    uint8_t header[14];
    if (!file.read(header, sizeof header)) return nullptr;
    offset = le32(header + 10);
  }
  uint8_t info[kLargestHeader] = {};
  if (!file.read(info, 4)) return nullptr;
  const uint32_t size = le32(info);
  // A header smaller than the one whose fields are read would have them
  // read from the colour table or the pixels.
  if (size > kLargestHeader || size < kSmallestHeader || !file.read(info + 4, size - 4)) return nullptr;
  const auto width = static_cast<int32_t>(le32(info + 4)), height = static_cast<int32_t>(le32(info + 8));
  reader.width = width;
  reader.height = height;
  reader.bits = le16(info + 14);
  reader.compression = le32(info + 16);
  const uint32_t used = le32(info + 32);
  if (width <= 0 || height == 0) return nullptr;

  uint16_t model = TVD_BITMAP_RGB, depth = 24;
  uint32_t entries = 0, read = 0;
  uint8_t palette[3 * 256] = {};
  if (reader.compression == 0) {
    switch (reader.bits) {
      case 1:
      case 4:
      case 8: {
        model = TVD_BITMAP_PALETTE;
        depth = reader.bits;
        entries = 1u << reader.bits;
        if (used > entries) return nullptr;  // a table longer than the pixels can index
        read = used ? used : entries;
        for (uint32_t i = 0; i < read; ++i) {
          uint8_t quad[4];
          if (!file.read(quad, 4)) return nullptr;
          palette[3 * i] = quad[2];
          palette[3 * i + 1] = quad[1];
          palette[3 * i + 2] = quad[0];
        }
        break;
      }
      case 16:  // without bit fields: 5 bits each of red, green and blue
        reader.fields = true;
        reader.red.set(0x7C00);
        reader.green.set(0x03E0);
        reader.blue.set(0x001F);
        break;
      case 24:
      case 32: break;
      default: return nullptr;
    }
  } else if (reader.compression == 3 && (reader.bits == 16 || reader.bits == 32)) {
    uint8_t masks[12];
    // Headers of 52 bytes and more hold the masks; a smaller one is
    // followed by them.
    if (size >= 52)
      std::memcpy(masks, info + 40, 12);
    else if (!file.read(masks, 12))
      return nullptr;
    reader.fields = true;
    reader.red.set(le32(masks));
    reader.green.set(le32(masks + 4));
    reader.blue.set(le32(masks + 8));
  } else {
    return nullptr;
  }
  const uint64_t pixelsAt = headerless ? uint64_t{size} + (reader.compression == 3 ? 12 : 4 * read) : offset;
  if (!file.seek(pixelsAt)) return nullptr;

  const uint32_t rows = static_cast<uint32_t>(height < 0 ? -int64_t{height} : height);
  const TagItem create[] = {
      {BMATTR_ColorModel, model},
      {BMATTR_XResolution, 75},
      {BMATTR_YResolution, 75},
      {BMATTR_PaletteCount, entries},
      {MOD_BitmapPalette, reinterpret_cast<uintptr_t>(entries ? palette : nullptr)},
      {TAG_END, 0},
  };
  reader.bitmap = newBitmap(target, static_cast<uint32_t>(width), rows, depth, create);
  if (!reader.bitmap) return nullptr;
  if (readRows(reader, model, rows, requester)) return reader.bitmap;
  freeBitmap(reader.bitmap);
  reader.bitmap = nullptr;
  return nullptr;
}

}  // namespace

uintptr_t load(apphandle app, const TagItem *tags) {
  auto *file = reinterpret_cast<FileHandle *>(TVModule_Tag(tags, MODTAG_File, 0));
  const auto *host = reinterpret_cast<const ModuleFunction *>(TVModule_Tag(tags, MODTAG_HostFunctions, 0));
  if (!file || !host) return 0;
  const TagItem *form = OS_FindTagItem(kTagHeaderless, tags);
  const auto newBitmap = bm::hostFunction<bm::NewBitmapFunc>(host, bm::kHostNewBitmap);
  const auto freeBitmap = bm::hostFunction<bm::FreeBitmapFunc>(host, bm::kHostFreeBitmap);
  Reader reader;
  reader.host = host;
  reader.writeRow = bm::hostFunction<bm::RowFunc>(host, bm::kHostWriteRow);
  if (!reader.writeRow || !newBitmap || !freeBitmap) return 0;
  bool resolved = true;
  void *target = bm::callTarget(host, tags, MODCMD_Load, false, resolved);
  if (!resolved) return 0;
  try {
    bm::FileReader input(file);
    reader.file = &input;
    return reinterpret_cast<uintptr_t>(readImage(reader, form && form->ti_Data == 0, target, newBitmap, freeBitmap,
                                                 reinterpret_cast<void *>(TVModule_Tag(tags, MODTAG_Progress, 0))));
  } catch (const std::bad_alloc &) {
    TV_dprintf(app, "BMP: out of memory while loading\n");
    if (reader.bitmap) freeBitmap(reader.bitmap);
    return 0;
  }
}

}  // namespace talvenor::bmp
