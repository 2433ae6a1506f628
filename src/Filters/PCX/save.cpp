// The PCX writer: version 5 files of one bit plane (black and white), four
// (palettes of up to 4 bits), one byte plane with the palette at the end,
// or three byte planes of red, green and blue.
#include <new>
#include <span>
#include <vector>

#include "FilterHost.h"
#include "Frame.h"
#include "pcx.h"

namespace talvenor::pcx {

namespace {

namespace bm = talvenor::bitmap;

// Codes one plane row: runs of 2 to 63 equal bytes as 0xC0 | length and
// the byte, a single byte of 0xC0 or more as 0xC1 and the byte, any other
// byte as itself.
void packPlaneRow(std::span<const uint8_t> row, std::vector<uint8_t> &out) {
  for (size_t at = 0; at < row.size();) {
    const uint8_t byte = row[at];
    // The limit of 63 keeps the count within the low six bits: 100 bytes of 9 become 0xFF 9 (63)
    // and 0xE5 9 (37).
    size_t run = 1;
    while (at + run < row.size() && run < 63 && row[at + run] == byte) ++run;
    // A lone byte of 0xC0 or more needs the count too, or a reader would take it for a count
    // itself.
    if (run > 1 || byte >= 0xC0) out.push_back(static_cast<uint8_t>(0xC0 | run));
    out.push_back(byte);
    at += run;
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
  // Unreadable attributes do not rule the bitmap out here; save asks for them again and returns 0
  // if that fails.
  if (!bm::getbmattr(&source, BMATTR_ColorModel, &model, BMATTR_Depth, &depth, TAG_END)) return MODCHECK_YES;
  if (model == TVD_BITMAP_RGB) return depth == 24 ? MODCHECK_YES : MODCHECK_NO;
  return (model == TVD_BITMAP_PALETTE || model == TVD_BITMAP_BW) && depth <= 8 ? MODCHECK_YES : MODCHECK_NO;
}

uintptr_t save(apphandle app, const TagItem *tags) {
  const auto *host = reinterpret_cast<const ModuleFunction *>(TVModule_Tag(tags, MODTAG_HostFunctions, 0));
  auto *file = reinterpret_cast<FileHandle *>(TVModule_Tag(tags, MODTAG_File, 0));
  const auto getAttr = bm::hostFunction<bm::GetAttrFunc>(host, bm::kHostGetAttr);
  const auto readRow = bm::hostFunction<bm::RowFunc>(host, bm::kHostReadRow);
  if (!file || !getAttr || !readRow || !TVModule_Tag(tags, MODTAG_Object, 0)) return 0;
  void *bitmap = bm::saveTarget(host, tags);
  if (!bitmap) return 0;
  uint16_t model = 0, width = 0, height = 0, depth = 0, xres = 75, yres = 75;
  const bm::AttrSource source{app, getAttr, bitmap};
  if (!bm::getbmattr(&source, BMATTR_ColorModel, &model, BMATTR_Width, &width, BMATTR_Height, &height, BMATTR_Depth,
                     &depth, BMATTR_XResolution, &xres, BMATTR_YResolution, &yres, TAG_END))
    return 0;
  // Depth 1 sends black and white down the bit-plane path and makes the header take two palette
  // entries.
  if (model == TVD_BITMAP_BW) depth = 1;
  // A width or height of 0 would wrap to 65535 in the header's last column or row.
  if (!width || !height || !depth) return 0;
  if (model != TVD_BITMAP_PALETTE && model != TVD_BITMAP_BW && model != TVD_BITMAP_RGB) return 0;
  if (model == TVD_BITMAP_PALETTE && depth > 8) return 0;
  uint8_t palette[768] = {};
  if (model == TVD_BITMAP_BW) {
    std::memset(palette + 3, 0xFF, 3);  // black, white
  } else if (model == TVD_BITMAP_PALETTE && !bm::getbmattr(&source, MOD_BitmapPalette, palette, TAG_END)) {
    return 0;
  }
  const bool bytePlanes = model == TVD_BITMAP_RGB || depth > 4;
  // Palettes of 1 to 4 bits take four planes whatever their depth, so a 3-bit bitmap gets a fourth
  // plane of zeros.
  const uint32_t planes = model == TVD_BITMAP_RGB ? 3 : model == TVD_BITMAP_BW || depth > 4 ? 1 : 4;
  // Bit planes round up to whole bytes: 10 pixels take 2.
  const uint32_t lineBytes = bytePlanes ? width : (width + 7u) / 8;
  try {
    bm::FileWriter out(file);
    uint8_t header[128] = {10, 5, 1, static_cast<uint8_t>(bytePlanes ? 8 : 1)};
    const auto put16 = [&](size_t at, uint32_t v) {
      header[at] = static_cast<uint8_t>(v);
      header[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    // The header holds the last column and row, not the size: 100 pixels give 99. The first column
    // and row stay 0 from the initializer.
    put16(8, width - 1u);
    put16(10, height - 1u);
    put16(12, xres);
    put16(14, yres);
    // Three bytes for each of 2^depth entries: depth 4 copies 48 bytes, filling 16 to 63 and
    // staying clear of the plane count at 65.
    if (model != TVD_BITMAP_RGB && depth <= 4) std::memcpy(header + 16, palette, 3u << depth);
    header[65] = static_cast<uint8_t>(planes);
    put16(66, lineBytes);
    put16(68, 1);
    out.bytes(header, sizeof header);
    bm::Progress progress(reinterpret_cast<void *>(TVModule_Tag(tags, MODTAG_Progress, 0)), height,
                          height >= 20 ? height / 20 : 1);
    std::vector<uint32_t> words(width);
    std::vector<uint8_t> plane(lineBytes), packed;
    // Twice the length is the worst case for one plane, where each byte needs a count; further
    // planes may make the vector grow.
    packed.reserve(2 * lineBytes);
    for (uint32_t y = 0; y < height; ++y) {
      readRow(bitmap, 0, y, width, words.data());
      packed.clear();
      for (uint32_t p = 0; p < planes; ++p) {
        // The bit-plane branch only ORs bits in, so the previous plane's must go first.
        std::fill(plane.begin(), plane.end(), 0);
        if (model == TVD_BITMAP_RGB) {
          // Plane 0 takes bits 16 to 23 (red), plane 1 green, plane 2 blue.
          for (uint32_t x = 0; x < width; ++x) plane[x] = static_cast<uint8_t>(words[x] >> (8 * (2 - p)));
        } else if (bytePlanes) {
          for (uint32_t x = 0; x < width; ++x) plane[x] = static_cast<uint8_t>(words[x]);
        } else {
          // Plane p collects bit p of each index, the leftmost pixel in the top bit: indexes 0 to
          // 7 give 0x55 in plane 0.
          for (uint32_t x = 0; x < width; ++x) plane[x / 8] |= static_cast<uint8_t>((words[x] >> p & 1) << (7 - x % 8));
          // A set pixel is black in the bitmap, but entry 0 of the palette written is black, so
          // the bits are inverted, padding included: 0xCA 0x00 becomes 0x35 0xFF.
          if (model == TVD_BITMAP_BW)
            for (uint8_t &b : plane) b = static_cast<uint8_t>(~b);
        }
        // Each plane row is coded by itself, so no run crosses into the next.
        packPlaneRow(plane, packed);
      }
      out.bytes(packed.data(), packed.size());
      if (!out.ok() || !progress.row(y + 1)) return 0;
    }
    // Only indexes stored as bytes need this trailer: the 0x0C marker and 256 entries, 769 bytes
    // after the last row.
    if (model == TVD_BITMAP_PALETTE && depth > 4) {
      out.byte(0x0C);
      out.bytes(palette, 768);
    }
    // Success is reported only after the flush, since a write may still fail there.
    if (!out.flush()) return 0;
    progress.done(height);
    return 1;
  } catch (const std::bad_alloc &) {
    TV_dprintf(app, "PCX: out of memory while saving\n");
    return 0;
  }
}

}  // namespace talvenor::pcx
