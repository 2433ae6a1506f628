// The GIF writer: a GIF87a file of one image with a global colour table and
// LZW data, from palette, grey and black-and-white bitmaps of up to 8 bits.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "FilterHost.h"
#include "Frame.h"
#include "gif.h"

namespace talvenor::gif {

namespace {

namespace bm = talvenor::bitmap;

// Packs codes least significant bit first into sub-blocks of 255 bytes.
class CodeWriter {
 public:
  explicit CodeWriter(bm::FileWriter &out) : out_(out) {}
  void put(uint32_t code, uint32_t width) {
    bits_ |= uint64_t{code} << count_;
    count_ += width;
    if (count_ < 32) return;
    // Four whole bytes at once while the block has room for them.
    if (held_ <= 255 - 4) {
      const auto word = static_cast<uint32_t>(bits_);
      block_[held_] = static_cast<uint8_t>(word);
      block_[held_ + 1] = static_cast<uint8_t>(word >> 8);
      block_[held_ + 2] = static_cast<uint8_t>(word >> 16);
      block_[held_ + 3] = static_cast<uint8_t>(word >> 24);
      held_ += 4;
      bits_ >>= 32;
      count_ -= 32;
      if (held_ == 255) flushBlock();
      return;
    }
    while (count_ >= 8) byte();
  }
  void finish() {
    while (count_ >= 8) byte();
    if (count_) {
      block_[held_++] = static_cast<uint8_t>(bits_);
      if (held_ == 255) flushBlock();
    }
    bits_ = count_ = 0;
    if (held_) flushBlock();
  }

 private:
  void byte() {
    block_[held_++] = static_cast<uint8_t>(bits_);
    bits_ >>= 8;
    count_ -= 8;
    if (held_ == 255) flushBlock();
  }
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

// The encoder's table of (prefix code, pixel) pairs: open addressing in
// twice the slots the codes can fill, so that a probe seldom goes past the
// first slot. A slot holds its pair and its code in one word; all bits set
// is a free slot (no pair of the last prefix code has a code of its own).
class PairTable {
 public:
  PairTable() { clear(); }
  void clear() { std::memset(slots_, 0xFF, sizeof slots_); }
  static uint32_t keyOf(uint32_t prefix, uint32_t pixel) { return prefix << 8 | pixel; }
  // The code of the pair, or kNone with `slot` the free place for it.
  uint32_t find(uint32_t key, uint32_t &slot) const {
    uint32_t at = (key * 0x9E3779B1u) >> (32 - kBits);
    for (;;) {
      const uint32_t held = slots_[at];
      if (held == kFree) {
        slot = at;
        return kNone;
      }
      if (held >> 12 == key) return held & 0xFFF;
      at = (at + 1) & (kSlots - 1);
    }
  }
  void put(uint32_t slot, uint32_t key, uint32_t code) { slots_[slot] = key << 12 | code; }
  static constexpr uint32_t kNone = 0xFFFFFFFF;

 private:
  static constexpr uint32_t kBits = 13, kSlots = 1u << kBits, kFree = 0xFFFFFFFF;
  uint32_t slots_[kSlots];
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
  const auto table = std::make_unique<PairTable>();
  std::vector<uint32_t> row(image.width);
  bool started = false;
  uint32_t prefix = 0;
  // A value beyond the table's codes would read as a code of the stream.
  const uint32_t mask = (clear - 1) & 0xFFFF;
  for (uint32_t y = 0; y < image.height; ++y) {
    image.readRow(image.bitmap, 0, y, image.width, row.data());
    if (y && !progress.row(y)) return false;
    uint32_t x = 0;
    if (!started) {
      prefix = row[0] & mask;
      started = true;
      x = 1;
    }
    for (; x < image.width; ++x) {
      const uint32_t pixel = row[x] & mask;
      const uint32_t key = PairTable::keyOf(prefix, pixel);
      uint32_t slot = 0;
      const uint32_t found = table->find(key, slot);
      if (found != PairTable::kNone) {
        prefix = found;
        continue;
      }
      codes.put(prefix, width);
      const uint32_t stored = next++;
      prefix = pixel;
      if (stored != limit) {
        table->put(slot, key, stored);
      } else if (width < 12) {
        table->put(slot, key, stored);
        ++width;
        limit = 1u << width;
      } else {
        // The table is full: the entry just made goes with it.
        codes.put(clear, width);
        table->clear();
        width = size + 1;
        next = clear + 2;
        limit = 1u << width;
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

}  // namespace

uintptr_t savecheck(apphandle app, const TagItem *tags) {
  const auto *host = reinterpret_cast<const ModuleFunction *>(TVModule_Tag(tags, MODTAG_HostFunctions, 0));
  const auto getAttr = bm::hostFunction<bm::GetAttrFunc>(host, bm::kHostGetAttr);
  if (!getAttr || !TVModule_Tag(tags, MODTAG_Object, 0)) return MODCHECK_NO;
  void *bitmap = bm::saveTarget(host, tags);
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
  image.bitmap = bm::saveTarget(host, tags);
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
