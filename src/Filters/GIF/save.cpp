// The GIF writer: a GIF87a file of one image with a global colour table and
// LZW data, from palette, grey and black-and-white bitmaps of up to 8 bits.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "FilterHost.h"
#include "Frame.h"
#include "gif.h"

namespace talvenor::gif {

namespace {

namespace bm = talvenor::bitmap;

constexpr uint32_t kHashSize = 5003;

// Packs codes least significant bit first into sub-blocks of 255 bytes.
class CodeWriter {
 public:
  explicit CodeWriter(bm::FileWriter &out) : out_(out) {}
  void put(uint32_t code, uint32_t width) {
    bits_ |= static_cast<uint64_t>(code) << count_;
    count_ += width;
    while (count_ >= 8) {
      block_[held_++] = static_cast<uint8_t>(bits_);
      bits_ >>= 8;
      count_ -= 8;
      if (held_ == 255) flushBlock();
    }
  }
  void finish() {
    if (count_) block_[held_++] = static_cast<uint8_t>(bits_);
    bits_ = count_ = 0;
    if (held_) flushBlock();
  }

 private:
  void flushBlock() {
    out_.byte(static_cast<uint8_t>(held_));
    out_.bytes(block_, held_);
    held_ = 0;
  }
  bm::FileWriter &out_;
  uint64_t bits_ = 0;
  uint32_t count_ = 0, held_ = 0;
  uint8_t block_[255];
};

// The encoder's table: (prefix, pixel) pairs found by hashing, probing on
// by 1, 3, 5 ... slots. A slot holds its pair as one key (0 when free)
// beside its code, so that a probe reads one place.
struct HashTable {
  struct Slot {
    uint32_t key;
    uint32_t code;
  };
  std::vector<Slot> slots = std::vector<Slot>(kHashSize);
  void clear() { std::fill(slots.begin(), slots.end(), Slot{0, 0}); }
  static uint32_t keyOf(uint32_t first, uint32_t pixel) { return (first << 16 | pixel) + 1; }
  // The slot of the pair, or of the free place for it; -1 when the probes
  // found neither (the odd steps reach only half the slots).
  int32_t find(uint32_t first, uint32_t pixel) const {
    const uint32_t key = keyOf(first, pixel);
    uint32_t slot = ((pixel << 5) ^ first) % kHashSize;
    for (uint32_t step = 1; step < 2 * kHashSize; step += 2) {
      const uint32_t held = slots[slot].key;
      if (held == key || !held) return static_cast<int32_t>(slot);
      slot += step % kHashSize;
      if (slot >= kHashSize) slot -= kHashSize;
    }
    return -1;
  }
};

struct Image {
  void *bitmap = nullptr;
  bm::RowFunc readRow = nullptr;
  uint16_t model = 0, width = 0, height = 0, depth = 0;
  uint8_t palette[3 * 256] = {};
};

// The LZW data of the image's rows: the size byte, the sub-blocks and the
// ending zero length. False when the user stopped.
bool encode(bm::FileWriter &out, const Image &image, bm::Progress &progress) {
  const uint32_t size = std::max<uint32_t>(image.depth, 3);
  const uint32_t clear = 1u << size, eoi = clear + 1;
  uint32_t width = size + 1, next = clear + 2, limit = 1u << width;
  out.byte(static_cast<uint8_t>(size));
  CodeWriter codes(out);
  codes.put(clear, width);
  HashTable table;
  std::vector<uint32_t> row(image.width);
  bool started = false;
  uint32_t prefix = 0;
  for (uint32_t y = 0; y < image.height; ++y) {
    image.readRow(image.bitmap, 0, y, image.width, row.data());
    if (y && !progress.row(y)) return false;
    for (uint32_t x = 0; x < image.width; ++x) {
      // A value beyond the table's codes would read as a code of the stream.
      const uint32_t pixel = row[x] & 0xFFFF & (clear - 1);
      if (!started) {
        prefix = pixel;
        started = true;
        continue;
      }
      const int32_t slot = table.find(prefix, pixel);
      if (slot >= 0 && table.slots[slot].key) {
        prefix = table.slots[slot].code;
        continue;
      }
      codes.put(prefix, width);
      const uint32_t stored = next++;
      if (slot >= 0) table.slots[slot] = {HashTable::keyOf(prefix, pixel), stored};
      prefix = pixel;
      // A table the probes cannot place a pair in starts again as a full
      // one does.
      if (stored == limit || slot < 0) {
        if (width < 12 && slot >= 0) {
          ++width;
          limit = 1u << width;
        } else {
          codes.put(clear, width);
          table.clear();
          width = size + 1;
          next = clear + 2;
          limit = 1u << width;
        }
      }
    }
  }
  if (started) {
    codes.put(prefix, width);
    // The reader adds an entry for this code too, and may widen its codes
    // before it reads the end.
    if (next == limit && width < 12 && next != clear + 2) ++width;
  }
  codes.put(eoi, width);
  codes.finish();
  out.byte(0);
  return true;
}

bool colourTable(const Image &image, uint8_t *rgb) {
  const uint32_t entries = 1u << image.depth;
  switch (image.model) {
    case TVD_BITMAP_PALETTE: std::memcpy(rgb, image.palette, 3 * entries); return true;
    case TVD_BITMAP_GREY:
      for (uint32_t i = 0; i < entries; ++i)
        rgb[3 * i] = rgb[3 * i + 1] = rgb[3 * i + 2] = static_cast<uint8_t>(i * 255 / (entries - 1));
      return true;
    case TVD_BITMAP_BW:
      std::memset(rgb, 0xFF, 3);
      std::memset(rgb + 3, 0, 3);
      return true;
    default: return false;
  }
}

// The bitmap of a save or its check: the object resolved when the host
// offers function 66. NULL when there is none.
void *saveTarget(const ModuleFunction *host, const TagItem *tags) {
  bool resolved = true;
  void *bitmap = bm::callTarget(host, tags, MODCMD_Save, true, resolved);
  return resolved ? bitmap : nullptr;
}

}  // namespace

uintptr_t savecheck(apphandle app, const TagItem *tags) {
  const auto *host = reinterpret_cast<const ModuleFunction *>(TVModule_Tag(tags, MODTAG_HostFunctions, 0));
  const auto getAttr = bm::hostFunction<bm::GetAttrFunc>(host, bm::kHostGetAttr);
  if (!getAttr || !TVModule_Tag(tags, MODTAG_Object, 0)) return MODCHECK_NO;
  void *bitmap = saveTarget(host, tags);
  if (!bitmap) return MODCHECK_NO;
  uint16_t model = 0, depth = 0;
  const bm::AttrSource source{app, getAttr, bitmap};
  if (!bm::getbmattr(&source, BMATTR_ColorModel, &model, BMATTR_Depth, &depth, TAG_END)) return MODCHECK_YES;
  // The screen descriptor's three bits hold at most 8 bits a pixel.
  if (model == TVD_BITMAP_GREY && depth > 8) return MODCHECK_NO;
  return model < TVD_BITMAP_RGB ? MODCHECK_YES : MODCHECK_NO;
}

uintptr_t save(apphandle app, const TagItem *tags) {
  const auto *host = reinterpret_cast<const ModuleFunction *>(TVModule_Tag(tags, MODTAG_HostFunctions, 0));
  auto *file = reinterpret_cast<FileHandle *>(TVModule_Tag(tags, MODTAG_File, 0));
  const auto getAttr = bm::hostFunction<bm::GetAttrFunc>(host, bm::kHostGetAttr);
  Image image;
  image.readRow = bm::hostFunction<bm::RowFunc>(host, bm::kHostReadRow);
  if (!file || !getAttr || !image.readRow || !TVModule_Tag(tags, MODTAG_Object, 0)) return 0;
  image.bitmap = saveTarget(host, tags);
  if (!image.bitmap) return 0;
  const bm::AttrSource source{app, getAttr, image.bitmap};
  if (!bm::getbmattr(&source, BMATTR_Width, &image.width, BMATTR_Height, &image.height, BMATTR_Depth, &image.depth,
                     BMATTR_ColorModel, &image.model, TAG_END))
    return 0;
  if (image.model == TVD_BITMAP_BW) image.depth = 1;
  if (!image.width || !image.height || !image.depth || image.depth > 8) return 0;
  if (image.model == TVD_BITMAP_PALETTE && !bm::getbmattr(&source, MOD_BitmapPalette, image.palette, TAG_END)) return 0;
  try {
    bm::Progress progress(reinterpret_cast<void *>(TVModule_Tag(tags, MODTAG_Progress, 0)), image.height,
                          image.height * 5 / 100);
    uint8_t rgb[3 * 256] = {};
    if (!colourTable(image, rgb)) return 0;
    bm::FileWriter out(file);
    out.bytes("GIF87a", 6);
    out.le16(image.width);
    out.le16(image.height);
    out.byte(static_cast<uint8_t>(0x80 | (image.depth - 1)));
    out.byte(0);
    out.byte(0);
    out.bytes(rgb, 3u << image.depth);
    out.byte(',');
    out.le16(0);
    out.le16(0);
    out.le16(image.width);
    out.le16(image.height);
    out.byte(0);
    if (!out.flush()) return 0;
    if (!encode(out, image, progress)) return 0;
    out.byte(';');
    if (!out.flush()) return 0;
    progress.done(image.height);
    return 1;
  } catch (const std::bad_alloc &) {
    TV_dprintf(app, "GIF: out of memory while saving\n");
    return 0;
  }
}

}  // namespace talvenor::gif
