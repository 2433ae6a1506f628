// The BMP writer: uncompressed files of 1, 4, 8 or 24 bits a pixel, bottom
// row first, with or without the file header.
#include <new>
#include <vector>

#include "FilterHost.h"
#include "Frame.h"
#include "bmp.h"

namespace talvenor::bmp {

namespace {

namespace bm = talvenor::bitmap;

}  // namespace

// Judges by the colour model alone and reads no pixel. A host without the attribute function, a
// call without an object or a target that is not found also gives no.
uintptr_t savecheck(apphandle app, const TagItem *tags) {
  const auto *host = reinterpret_cast<const ModuleFunction *>(TVModule_Tag(tags, MODTAG_HostFunctions, 0));
  const auto getAttr = bm::hostFunction<bm::GetAttrFunc>(host, bm::kHostGetAttr);
  if (!getAttr || !TVModule_Tag(tags, MODTAG_Object, 0)) return MODCHECK_NO;
  void *bitmap = bm::saveTarget(host, tags);
  if (!bitmap) return MODCHECK_NO;
  uint16_t model = 0, depth = 0;
  const bm::AttrSource source{app, getAttr, bitmap};
  bm::getbmattr(&source, BMATTR_ColorModel, &model, BMATTR_Depth, &depth, TAG_END);
  // CMYK has no form in a BMP file.
  return model == TVD_BITMAP_CMYK ? MODCHECK_NO : MODCHECK_YES;
}

// Headers, colour table and rows go out in one forward pass, so each size and offset is worked out
// before the first byte is written. The answer is 1 only once the last flush has succeeded; a
// failure on the way can leave part of a file behind.
uintptr_t save(apphandle app, const TagItem *tags) {
  const auto *host = reinterpret_cast<const ModuleFunction *>(TVModule_Tag(tags, MODTAG_HostFunctions, 0));
  auto *file = reinterpret_cast<FileHandle *>(TVModule_Tag(tags, MODTAG_File, 0));
  const auto getAttr = bm::hostFunction<bm::GetAttrFunc>(host, bm::kHostGetAttr);
  const auto readRow = bm::hostFunction<bm::RowFunc>(host, bm::kHostReadRow);
  if (!file || !getAttr || !readRow || !TVModule_Tag(tags, MODTAG_Object, 0)) return 0;
  const bool headerless = OS_FindTagItem(kTagHeaderless, tags) != nullptr;
  void *bitmap = bm::saveTarget(host, tags);
  if (!bitmap) return 0;
  uint16_t model = 0, width = 0, height = 0, depth = 0;
  const bm::AttrSource source{app, getAttr, bitmap};
  if (!bm::getbmattr(&source, BMATTR_ColorModel, &model, BMATTR_Width, &width, BMATTR_Height, &height, BMATTR_Depth,
                     &depth, TAG_END))
    return 0;
  // Tested here as well because save does not depend on savecheck having run. A depth of 0 would
  // also make the grey ramp below divide by zero.
  if (!width || !height || !depth || model > TVD_BITMAP_RGB) return 0;
  uint32_t bits = 24, entries = 0;
  // Grey deeper than 8 bits keeps its high byte.
  uint32_t shift = 0;
  switch (model) {
    case TVD_BITMAP_PALETTE:
    case TVD_BITMAP_GREY:
      // Depths of 1 to 3 are widened to 4 bits, so a 1-bit palette bitmap gets a table of 16
      // entries, the 14 spare ones black.
      bits = depth <= 4 ? 4 : 8;
      entries = depth <= 4 ? 16 : 256;
      // A depth of 16 gives a shift of 8, so a sample of 0xABCD is stored as 0xAB.
      if (model == TVD_BITMAP_GREY && depth > 8) shift = depth - 8u;
      break;
    case TVD_BITMAP_BW:
      bits = 1;
      entries = 2;
      break;
    default: break;  // RGB of any depth as 24 bits
  }
  uint8_t palette[3 * 256] = {};
  std::vector<uint8_t> table(4 * entries, 0);
  if (model == TVD_BITMAP_PALETTE) {
    if (!bm::getbmattr(&source, MOD_BitmapPalette, palette, TAG_END)) return 0;
    const uint32_t have = std::min<uint32_t>(1u << std::min<uint16_t>(depth, 8), entries);
    for (uint32_t i = 0; i < have; ++i) {
      table[4 * i] = palette[3 * i + 2];
      table[4 * i + 1] = palette[3 * i + 1];
      table[4 * i + 2] = palette[3 * i];
    }
  } else if (model == TVD_BITMAP_GREY) {
    // The ramp spans the levels the depth has: at depth 2 the four greys are 0, 85, 170 and 255.
    const uint32_t levels = 1u << std::min<uint16_t>(depth, 8);
    for (uint32_t i = 0; i < levels; ++i)
      table[4 * i] = table[4 * i + 1] = table[4 * i + 2] = static_cast<uint8_t>(i * 255 / (levels - 1));
  } else if (model == TVD_BITMAP_BW) {
    // Entry 0 becomes white and entry 1 stays black, so a pixel of 1 is black.
    table[0] = table[1] = table[2] = 0xFF;
  }
  // Rows are rounded up to whole 32-bit units: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32
  // gives 3 units, which is 12 bytes.
  const uint32_t rowBytes = (width * bits + 31) / 32 * 4;
  const uint32_t offset = 14 + 40 + 4 * entries;
  try {
    bm::FileWriter out(file);
    if (!headerless) {
      out.bytes("BM", 2);
      out.le32(offset + rowBytes * height);
      out.le32(0);
      out.le32(offset);
    }
    for (const uint32_t field : {40u, uint32_t{width}, uint32_t{height}}) out.le32(field);
    out.le16(1);
    out.le16(bits);
    // After the compression of 0 and the size of the pixels come zeros. A count of 0 colours used
    // tells the reader that the table is full, which it is here.
    for (const uint32_t field : {0u, rowBytes * height, 0u, 0u, 0u, 0u}) out.le32(field);
    out.bytes(table.data(), table.size());
    bm::Progress progress(reinterpret_cast<void *>(TVModule_Tag(tags, MODTAG_Progress, 0)), height,
                          height >= 20 ? height / 20 : 1);
    std::vector<uint32_t> words(width);
    std::vector<uint8_t> row(rowBytes);
    for (uint32_t i = 0; i < height; ++i) {
      // The host counts rows from the top and the file from the bottom, so the last row is fetched
      // first.
      readRow(bitmap, 0, height - 1u - i, width, words.data());
      // The 1-bit and 4-bit cases OR into the row, so the bits of the row before must go first.
      // This also zeroes the padding.
      std::fill(row.begin(), row.end(), 0);
      for (uint32_t x = 0; x < width; ++x) {
        const uint32_t w = words[x];
        switch (bits) {
          case 1: row[x / 8] |= static_cast<uint8_t>((w & 1) << (7 - x % 8)); break;
          // An even pixel takes the high half of the byte: indexes 2 and 1 make 0x21.
          case 4: row[x / 2] |= static_cast<uint8_t>(x % 2 ? w & 0x0F : (w & 0x0F) << 4); break;
          case 8: row[x] = static_cast<uint8_t>(w >> shift); break;
          default:
            row[3 * x] = static_cast<uint8_t>(w);
            row[3 * x + 1] = static_cast<uint8_t>(w >> 8);
            row[3 * x + 2] = static_cast<uint8_t>(w >> 16);
        }
      }
      out.bytes(row.data(), row.size());
      if (!out.ok() || !progress.row(i + 1)) return 0;
    }
    if (!out.flush()) return 0;
    progress.done(height);
    return 1;
  } catch (const std::bad_alloc &) {
    TV_dprintf(app, "BMP: out of memory while saving\n");
    return 0;
  }
}

}  // namespace talvenor::bmp
