// A host of the tests' own for bitmap filters: bitmaps kept as one byte a
// channel, alpha first, reached through a host function table with the
// program's bitmap ids (get attributes, new and free bitmap, rows as words
// or as bytes). Each test makes one BitmapHost; the table answers for it.
#ifndef TALVENOR_TIFF_TESTS_BITMAP_HOST_H
#define TALVENOR_TIFF_TESTS_BITMAP_HOST_H

#include <sys/mman.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <set>
#include <utility>
#include <vector>

#include "TalvenorApp.h"
#include "TalvenorDisp.h"

namespace bitmaphost {

// Memory for pixels from calloc, which takes a large block straight from
// the system without writing to it (the system's pages come zero) and
// clears a smaller one: a new bitmap's pixels are zero without a pass that
// writes zeros over zeros (a seventh of the time of a large 24-bit
// picture's read). A byte made without a value keeps what the memory
// holds: zero, since pixels only ever grow into new memory
// (Bitmap::allocate).
template <typename T>
struct ZeroedMemory {
  using value_type = T;
  ZeroedMemory() = default;
  template <typename U>
  ZeroedMemory(const ZeroedMemory<U> &) {}
  T *allocate(size_t n) {
    void *memory = std::calloc(n, sizeof(T));
    if (!memory) throw std::bad_alloc();
    return static_cast<T *>(memory);
  }
  void deallocate(T *memory, size_t) { std::free(memory); }
  template <typename U>
  void construct(U *at) {
    ::new (static_cast<void *>(at)) U;
  }
  template <typename U, typename... Args>
  void construct(U *at, Args &&...args) {
    ::new (static_cast<void *>(at)) U(std::forward<Args>(args)...);
  }
  friend bool operator==(const ZeroedMemory &, const ZeroedMemory &) { return true; }
};
// Pixels as the bytes tests write and expect.
struct Pixels : std::vector<uint8_t, ZeroedMemory<uint8_t>> {
  using Base = std::vector<uint8_t, ZeroedMemory<uint8_t>>;
  using Base::Base;
  Pixels() = default;
  Pixels(const std::vector<uint8_t> &bytes) : Base(bytes.begin(), bytes.end()) {}
  Pixels &operator=(const std::vector<uint8_t> &bytes) {
    assign(bytes.begin(), bytes.end());
    return *this;
  }
  operator std::vector<uint8_t>() const { return {begin(), end()}; }
};
inline bool operator==(const Pixels &pixels, const std::vector<uint8_t> &bytes) {
  return std::equal(pixels.begin(), pixels.end(), bytes.begin(), bytes.end());
}
inline bool operator==(const Pixels &a, const Pixels &b) { return std::equal(a.begin(), a.end(), b.begin(), b.end()); }

struct Bitmap {
  uint16_t model = TVD_BITMAP_RGB, width = 0, height = 0, depth = 24, alpha = 0;
  uint16_t xdpi = 72, ydpi = 72;
  std::vector<uint8_t> palette;  // RGB triples
  Pixels pixels;                 // bytesPerPixel() a pixel

  uint16_t channels() const { return model == TVD_BITMAP_RGB ? 3 : model == TVD_BITMAP_CMYK ? 4 : 1; }
  uint16_t bytesPerPixel() const { return static_cast<uint16_t>(channels() + (alpha ? 1 : 0)); }
  uint8_t *at(uint32_t x, uint32_t y) { return pixels.data() + (size_t{y} * width + x) * bytesPerPixel(); }
  void allocate();
};

// A large bitmap's memory comes straight from the system, a fresh mapping
// whose pages are first touched when rows are written: asked for in huge
// pages before that, it takes a few hundred page faults instead of
// thousands, which cost more than the whole decoding of a picture.
inline void Bitmap::allocate() {
  const size_t bytes = size_t{width} * height * bytesPerPixel();
  pixels.clear();
  pixels.shrink_to_fit();
  pixels.reserve(bytes);
#ifdef MADV_HUGEPAGE
  constexpr size_t kHuge = size_t{2} << 20;
  const auto from = (reinterpret_cast<uintptr_t>(pixels.data()) + kHuge - 1) & ~(kHuge - 1);
  const auto to = (reinterpret_cast<uintptr_t>(pixels.data()) + bytes) & ~(kHuge - 1);
  if (to > from) madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE);
#endif
  pixels.resize(bytes);
}

class BitmapHost;
inline BitmapHost *current = nullptr;

class BitmapHost {
 public:
  BitmapHost() { current = this; }
  ~BitmapHost() { current = nullptr; }

  std::vector<std::unique_ptr<Bitmap>> made;  // bitmaps made by the filter, freed ones reset
  std::set<uint32_t> missing;                 // host functions the table lacks
  size_t largest = 4096u * 4096u;             // pixels a new bitmap may have
  int frees = 0;
  size_t byteRows = 0;  // rows written in the stored form (function 90)

  Bitmap *last() { return made.empty() ? nullptr : made.back().get(); }
  size_t live() const {
    return static_cast<size_t>(std::count_if(made.begin(), made.end(), [](const auto &b) { return b != nullptr; }));
  }
  std::vector<ModuleFunction> table() const;
};

inline Bitmap *of(void *bitmap) { return static_cast<Bitmap *>(bitmap); }

inline int32_t getAttr(void *node, const TagItem *tags) {
  Bitmap *bitmap = of(node);
  if (!bitmap) return 0;
  for (const TagItem *item = tags; item->ti_Tag != TAG_END; ++item) {
    auto *to16 = reinterpret_cast<uint16_t *>(item->ti_Data);
    switch (item->ti_Tag) {
      case BMATTR_ColorModel: *to16 = bitmap->model; break;
      case BMATTR_Width: *to16 = bitmap->width; break;
      case BMATTR_Height: *to16 = bitmap->height; break;
      case BMATTR_Depth: *to16 = bitmap->depth; break;
      case BMATTR_Alpha: *to16 = bitmap->alpha; break;
      case BMATTR_BytesPerPixel: *to16 = bitmap->bytesPerPixel(); break;
      case BMATTR_XResolution: *to16 = bitmap->xdpi; break;
      case BMATTR_YResolution: *to16 = bitmap->ydpi; break;
      case MOD_ColorProfileHandle: *reinterpret_cast<void **>(item->ti_Data) = nullptr; break;
      case MOD_BitmapPalette:
        std::copy(bitmap->palette.begin(), bitmap->palette.end(), reinterpret_cast<uint8_t *>(item->ti_Data));
        break;
      default: break;
    }
  }
  return 1;
}

inline void *newBitmap(void *, uint32_t width, uint32_t height, uint32_t depth, const TagItem *tags) {
  if (!width || !height || !depth || size_t{width} * height > current->largest) return nullptr;
  auto bitmap = std::make_unique<Bitmap>();
  bitmap->width = static_cast<uint16_t>(width);
  bitmap->height = static_cast<uint16_t>(height);
  bitmap->depth = static_cast<uint16_t>(depth);
  bitmap->model = TVD_BITMAP_BW;
  const uint8_t *palette = nullptr;
  size_t entries = 0;
  for (const TagItem *item = tags; item->ti_Tag != TAG_END; ++item) {
    switch (item->ti_Tag) {
      case BMATTR_ColorModel: bitmap->model = static_cast<uint16_t>(item->ti_Data); break;
      case BMATTR_XResolution: bitmap->xdpi = static_cast<uint16_t>(item->ti_Data); break;
      case BMATTR_YResolution: bitmap->ydpi = static_cast<uint16_t>(item->ti_Data); break;
      case BMATTR_Alpha: bitmap->alpha = item->ti_Data ? 1 : 0; break;
      case BMATTR_PaletteCount: entries = item->ti_Data; break;
      case MOD_BitmapPalette: palette = reinterpret_cast<const uint8_t *>(item->ti_Data); break;
      default: break;
    }
  }
  if (palette) bitmap->palette.assign(palette, palette + 3 * entries);
  bitmap->allocate();
  current->made.push_back(std::move(bitmap));
  return current->made.back().get();
}

inline int32_t freeBitmap(void *bitmap) {
  for (auto &owned : current->made)
    if (owned.get() == bitmap) owned.reset();
  ++current->frees;
  return 1;
}

// Packs words into a row with the channel count and alpha byte known at
// compile time, so that the loop is a plain one the compiler can widen.
template <unsigned Channels, unsigned Skip>
void packRow(uint8_t *to, const uint32_t *values, uint32_t count) {
  constexpr unsigned step = Channels + Skip;
  for (uint32_t i = 0; i < count; ++i)
    for (unsigned c = 0; c < Channels; ++c)
      to[i * step + Skip + c] = static_cast<uint8_t>(values[i] >> (8 * (Channels - 1 - c)));
}

// Three channels without alpha, the commonest form: on a little-endian
// processor each pixel stored as a word whose fourth byte the next pixel
// overwrites, the last pixel's bytes alone, since the byte after them may
// be past the bitmap.
template <>
inline void packRow<3, 0>(uint8_t *to, const uint32_t *values, uint32_t count) {
  if (!count) return;
  uint32_t i = 0;
  for (; std::endian::native == std::endian::little && i + 1 < count; ++i) {
    const uint32_t bytes = __builtin_bswap32(values[i]) >> 8;
    std::memcpy(to + 3 * size_t{i}, &bytes, 4);
  }
  for (; i < count; ++i) {
    to[3 * size_t{i}] = static_cast<uint8_t>(values[i] >> 16);
    to[3 * size_t{i} + 1] = static_cast<uint8_t>(values[i] >> 8);
    to[3 * size_t{i} + 2] = static_cast<uint8_t>(values[i]);
  }
}

// The word form: the colour channels high byte first, alpha left out.
inline int32_t writeRow(void *node, uint32_t x, uint32_t y, uint32_t count, uint32_t *values) {
  Bitmap *bitmap = of(node);
  if (y >= bitmap->height || x > bitmap->width || count > bitmap->width - x) return 1;
  uint8_t *to = bitmap->at(x, y);
  switch (bitmap->channels() * 2 + (bitmap->alpha ? 1 : 0)) {
    case 2: packRow<1, 0>(to, values, count); break;
    case 3: packRow<1, 1>(to, values, count); break;
    case 6: packRow<3, 0>(to, values, count); break;
    case 7: packRow<3, 1>(to, values, count); break;
    case 8: packRow<4, 0>(to, values, count); break;
    default: packRow<4, 1>(to, values, count); break;
  }
  return 1;
}
inline int32_t readRow(void *node, uint32_t x, uint32_t y, uint32_t count, uint32_t *values) {
  Bitmap *bitmap = of(node);
  if (y >= bitmap->height || x + count > bitmap->width) return 1;
  const uint16_t channels = bitmap->channels(), skip = bitmap->alpha;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t value = 0;
    for (uint16_t c = 0; c < channels; ++c) value = value << 8 | bitmap->at(x + i, y)[skip + c];
    values[i] = value;
  }
  return 1;
}
inline int32_t writeRowA(void *node, uint32_t x, uint32_t y, uint32_t count, uint8_t *bytes) {
  Bitmap *bitmap = of(node);
  if (y >= bitmap->height || x + count > bitmap->width) return 1;
  ++current->byteRows;
  std::memcpy(bitmap->at(x, y), bytes, size_t{count} * bitmap->bytesPerPixel());
  return 1;
}
inline int32_t readRowA(void *node, uint32_t x, uint32_t y, uint32_t count, uint8_t *bytes) {
  Bitmap *bitmap = of(node);
  if (y >= bitmap->height || x + count > bitmap->width) return 1;
  std::memcpy(bytes, bitmap->at(x, y), size_t{count} * bitmap->bytesPerPixel());
  return 1;
}

template <typename F>
const void *entry(F function) {
  return reinterpret_cast<const void *>(function);
}

inline std::vector<ModuleFunction> BitmapHost::table() const {
  const std::vector<ModuleFunction> all = {
      {16, entry(getAttr)}, {53, entry(newBitmap)}, {54, entry(freeBitmap)}, {57, entry(writeRow)},
      {58, entry(readRow)}, {89, entry(readRowA)},  {90, entry(writeRowA)},
  };
  std::vector<ModuleFunction> table;
  for (const ModuleFunction &row : all)
    if (!missing.count(row.mf_ID)) table.push_back(row);
  table.push_back({0, nullptr});
  return table;
}

}  // namespace bitmaphost

#endif
