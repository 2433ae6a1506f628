// The ILBM writer: one FORM ILBM of the bitmap, written from wherever the
// caller left the file (the native filters embed pictures so), every plane
// row ByteRun1-packed, the sizes patched once the body is known.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "BitmapCommon.h"
#include "Frame.h"
#include "ilbm.h"

namespace talvenor::ilbm {

namespace {

namespace bm = talvenor::bitmap;

// What one save needs. save() fills it from the tags and the bitmap's attributes; writeImage()
// then adjusts depth, alpha and bytesPerPixel and works out `planes`. The pointers are borrowed
// and are not freed through it. A null readRowA selects the word form of the rows, while readRow
// is required.
struct Writer {
  apphandle app = nullptr;
  FileHandle *file = nullptr;
  void *bitmap = nullptr;
  bm::GetAttrFunc getAttr = nullptr;
  bm::RowFunc readRow = nullptr;
  RowAFunc readRowA = nullptr;
  TVD_Display *display = nullptr;
  void *progress = nullptr;
  uint16_t width = 0, height = 0, depth = 0, model = 0, xres = 75, yres = 75, alpha = 0, bytesPerPixel = 4;
  uint32_t planes = 0;
};

void put16(std::vector<uint8_t> &out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}
void put32(std::vector<uint8_t> &out, uint32_t v) {
  put16(out, v >> 16);
  put16(out, v & 0xFFFF);
}
void putId(std::vector<uint8_t> &out, const char *id) { out.insert(out.end(), id, id + 4); }
// The size field leaves out the pad byte: 5 bytes of data give a size of 5 and 14 bytes in `out`.
void chunk(std::vector<uint8_t> &out, const char *id, const uint8_t *data, uint32_t size) {
  putId(out, id);
  put32(out, size);
  out.insert(out.end(), data, data + size);
  if (size & 1u) out.push_back(0);
}

// Leaves the file behind the four bytes written, so the caller has to seek to where it wants to go
// on.
bool writeAt(FileHandle *file, uint32_t at, uint32_t value) {
  const uint8_t bytes[4] = {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                            static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
  return TV_SeekFile(file, static_cast<int32_t>(at), OSFILE_SEEK_START) && TV_WriteFile(file, bytes, 4) != 0;
}

// Packs one plane of eight pixel values at a time: bit k of each value,
// the leftmost pixel in the most significant bit.
void planeOf(const uint8_t *values, uint32_t k, uint32_t rowBytes, uint8_t *plane) {
  // `values` must hold rowBytes * 8 entries, which can be more than the picture's width.
  for (uint32_t i = 0; i < rowBytes; ++i, values += 8) {
    uint64_t held;
    std::memcpy(&held, values, 8);
    // Brings bit k of each value to the bottom of its own byte; the mask drops what the shift
    // pulled in from the neighbouring byte. This needs k below 8.
    held = held >> k & 0x0101010101010101ull;
    // The product gathers the eight single bits in its top byte without carries. With the first
    // value in the lowest byte of `held`, it lands in bit 7: the bits 1,0,1,1,0,0,0,1 give 0xB1.
    plane[i] = static_cast<uint8_t>(held * 0x8040201008040201ull >> 56);
  }
}

// Builds all chunks up to the BODY header in memory, streams the packed rows behind them and then
// patches the two sizes left at zero. The checks at the top refuse a bitmap before anything
// reaches the file. On success the file stands just behind the FORM.
bool writeImage(Writer &w, TVD_ColorProfile *profile) {
  const bool packed = w.readRowA != nullptr;
  static constexpr uint16_t kChannels[] = {1, 1, 1, 3, 4};
  static constexpr uint16_t kType[] = {0, 6, 1, 2, 4}, kAlphaType[] = {8, 7, 9, 3, 5};
  // Must come before the tables above are indexed, since they have one entry for each model up to
  // CMYK.
  if (w.model > TVD_BITMAP_CMYK) return false;
  if (w.model == TVD_BITMAP_BW) w.depth = 1;
  if (!w.width || !w.height || !w.depth) return false;
  // Also keeps the CMAP below within its buffer: 3 << 8 is 768.
  if (w.model == TVD_BITMAP_PALETTE && w.depth > 8) return false;
  if (!packed) {
    w.alpha = 0;
    w.bytesPerPixel = 4;
  }
  // Alpha adds one more channel of the same depth: RGB of 24 becomes 32 planes and grey of 8
  // becomes 16. CMYK of 32 becomes 40, which the limit below refuses.
  if (w.alpha) {
    w.planes = w.model == TVD_BITMAP_CMYK  ? w.depth / 4u * 5u
               : w.model == TVD_BITMAP_RGB ? w.depth / 3u * 4u
                                           : w.depth * 2u;
  } else {
    w.planes = w.depth;
  }
  // A plane past the pixel word's 32 bits, or a group for which the packed
  // pixel has no byte, cannot be written.
  const uint32_t groups = packed ? w.bytesPerPixel : kChannels[w.model];
  if (!w.planes || w.planes > 32 || !groups || w.planes < groups) return false;
  // Planes that do not divide evenly are left over: 16 planes in 3 groups give 5 each and 1 spare.
  // The spare ones are still written, as zeros, so that each row has the number of planes BMHD
  // states.
  const uint32_t perGroup = w.planes / groups, spare = w.planes - perGroup * groups;

  std::vector<uint8_t> head;
  putId(head, "FORM");
  put32(head, 0);
  putId(head, "ILBM");
  {
    std::vector<uint8_t> d;
    put16(d, w.width);
    put16(d, w.height);
    // Four zero bytes for two 16-bit fields, the picture's x and y position.
    put32(d, 0);
    d.push_back(static_cast<uint8_t>(w.planes));
    d.push_back(0);  // no mask plane
    d.push_back(1);  // ByteRun1
    d.push_back(0);
    put16(d, 0);
    d.push_back(10);
    d.push_back(11);
    put16(d, w.width);
    put16(d, w.height);
    chunk(head, "BMHD", d.data(), static_cast<uint32_t>(d.size()));
    if (w.model == TVD_BITMAP_BW) {
      // Readers that know no XBMI take a picture without colours for
      // greys, 1 as white: the colours of black and white are given, before
      // the XBMI so that a reader knowing it still sees black and white.
      static constexpr uint8_t kWhiteBlack[6] = {0xFF, 0xFF, 0xFF, 0, 0, 0};
      chunk(head, "CMAP", kWhiteBlack, sizeof kWhiteBlack);
    }
    d.clear();
    put16(d, w.alpha ? kAlphaType[w.model] : kType[w.model]);
    put16(d, w.xres);
    put16(d, w.yres);
    chunk(head, "XBMI", d.data(), static_cast<uint32_t>(d.size()));
    d.clear();
    put16(d, w.xres);
    put16(d, w.yres);
    chunk(head, "DPI ", d.data(), static_cast<uint32_t>(d.size()));
  }
  if (kProfiles && profile && w.display) {
    uint32_t size = 0;
    if (void *data = TVD_BuildColorProfileData(profile, &size)) {
      // chunk() copies the data into `head`, so it can be freed right after.
      chunk(head, "ICC ", static_cast<const uint8_t *>(data), size);
      TVD_FreeColorProfileData(profile, data);
    }
  }
  if (w.model == TVD_BITMAP_PALETTE) {
    // Room for a whole palette, whatever the host copies.
    std::vector<uint8_t> palette(768, 0);
    const bm::AttrSource source{w.app, w.getAttr, w.bitmap};
    // What the host leaves unfilled stays zero, that is black.
    bm::getbmattr(&source, MOD_BitmapPalette, palette.data(), TAG_END);
    chunk(head, "CMAP", palette.data(), 3u << w.depth);
  }
  const uint32_t bodyAt = static_cast<uint32_t>(head.size());
  putId(head, "BODY");
  put32(head, 0);

  // The FORM may begin in the middle of a file, so the patches and the last seek count from here
  // and not from 0.
  const uint32_t start = TV_GetFilePos(w.file);
  uint32_t body = 0;
  {
    // The block ends the buffered writer's life before writeAt() seeks in the same file.
    bm::FileWriter out(w.file);
    out.bytes(head.data(), head.size());
    // Plane rows are rounded up to 16 bits: a width of 7 takes 2 bytes, one of 17 takes 4.
    // `pixels` is that rounded width.
    const uint32_t rowBytes = (w.width + 15u) / 16u * 2u, pixels = rowBytes * 8;
    std::vector<uint8_t> row(size_t{w.width} * (packed ? w.bytesPerPixel : 4));
    auto *words = reinterpret_cast<uint32_t *>(row.data());
    // The entries behind the width are not written by the loops below, so they stay zero and so do
    // the pad bits of each plane row.
    std::vector<uint8_t> values(pixels, 0), plane(rowBytes), packedRow;
    packedRow.reserve(2 * rowBytes + 2);
    if (w.progress) {
      TV_BusyRequester(w.progress, BUSYREQ_SET, PROGREQ_BarDisabled, 0, PROGREQ_Current, 0, PROGREQ_Total, w.height,
                       TAG_END);
      TV_BusyRequester(w.progress, BUSYREQ_OPEN, TAG_END);
    }
    // At least 1, because it is a divisor below and heights under 20 would make it 0.
    const uint32_t interval = std::max<uint32_t>(1, w.height / 20u);
    // Each plane row is packed by itself, so no run crosses into the next row. `body` adds up the
    // packed bytes for the size patched at the end.
    const auto emit = [&] {
      packedRow.clear();
      bm::packBitsRow(plane, packedRow);
      out.bytes(packedRow.data(), packedRow.size());
      body += static_cast<uint32_t>(packedRow.size());
    };
    for (uint32_t y = 0; y < w.height; ++y) {
      if (packed)
        w.readRowA(w.bitmap, 0, y, w.width, row.data());
      else
        w.readRow(w.bitmap, 0, y, w.width, words);
      // Groups in file order: the first byte of a packed pixel, the top
      // channel of a word; each from its lowest plane to its highest.
      for (uint32_t j = 0; j < groups; ++j) {
        // For a 24-bit word in three groups the shifts are 16, 8 and 0.
        const uint32_t shift = (groups - 1 - j) * perGroup;
        if (perGroup <= 8) {
          if (packed) {
            const uint8_t *from = row.data() + j;
            for (uint32_t x = 0; x < w.width; ++x, from += w.bytesPerPixel) values[x] = *from;
          } else {
            for (uint32_t x = 0; x < w.width; ++x) values[x] = static_cast<uint8_t>(words[x] >> shift);
          }
          for (uint32_t k = 0; k < perGroup; ++k) {
            planeOf(values.data(), k, rowBytes, plane.data());
            emit();
          }
          continue;
        }
        // Groups of more than 8 planes: only the word form has them whole.
        for (uint32_t k = 0; k < perGroup; ++k) {
          std::fill(plane.begin(), plane.end(), 0);
          // A packed pixel has one byte for each group, so its planes from 8 upward are written
          // empty.
          if (!packed || k < 8)
            for (uint32_t x = 0; x < w.width; ++x) {
              const uint32_t value = packed ? row[size_t{x} * w.bytesPerPixel + j] : words[x] >> shift;
              // Pixel 10, for example, goes to byte 1, bit 5.
              plane[x >> 3] = static_cast<uint8_t>(plane[x >> 3] | (value >> k & 1) << (7 - (x & 7)));
            }
          emit();
        }
      }
      std::fill(plane.begin(), plane.end(), 0);
      for (uint32_t k = 0; k < spare; ++k) emit();
      if (w.progress && (y + 1) % interval == 0)
        TV_BusyRequester(w.progress, BUSYREQ_SET, PROGREQ_Current, y + 1, TAG_END);
    }
    // The pad byte is left out of the BODY size but counted in the FORM size.
    if (body & 1u) out.byte(0);
    // Buffered bytes have to be in the file before the sizes are patched, and a failed write shows
    // here at the latest.
    if (!out.flush()) return false;
    if (w.progress) TV_BusyRequester(w.progress, BUSYREQ_SET, PROGREQ_Current, w.height, TAG_END);
  }
  const uint32_t form = static_cast<uint32_t>(head.size()) - 8 + body + (body & 1u);
  // The seek comes last because both patches move the file back; a caller embedding the picture
  // goes on writing behind it.
  return writeAt(w.file, start + bodyAt + 4, body) && writeAt(w.file, start + 4, form) &&
         TV_SeekFile(w.file, static_cast<int32_t>(start + 8 + form), OSFILE_SEEK_START);
}

}  // namespace

// Answers NO without an attribute function, an object or a bitmap to save. A bitmap whose colour
// model cannot be asked gets YES, and a known one must be below 5, the length of writeImage()'s
// tables.
uintptr_t savecheck(apphandle app, const TagItem *tags) {
  const auto *host = reinterpret_cast<const ModuleFunction *>(TVModule_Tag(tags, MODTAG_HostFunctions, 0));
  const auto getAttr = bm::hostFunction<bm::GetAttrFunc>(host, bm::kHostGetAttr);
  if (!getAttr || !TVModule_Tag(tags, MODTAG_Object, 0)) return MODCHECK_NO;
  void *bitmap = bm::saveTarget(host, tags);
  if (!bitmap) return MODCHECK_NO;
  uint16_t model = 0;
  const bm::AttrSource source{app, getAttr, bitmap};
  if (!bm::getbmattr(&source, BMATTR_ColorModel, &model, TAG_END)) return MODCHECK_YES;
  return model < 5 ? MODCHECK_YES : MODCHECK_NO;
}

uintptr_t save(apphandle app, const TagItem *tags) {
  Writer w;
  w.app = app;
  const auto *host = reinterpret_cast<const ModuleFunction *>(TVModule_Tag(tags, MODTAG_HostFunctions, 0));
  w.file = reinterpret_cast<FileHandle *>(TVModule_Tag(tags, MODTAG_File, 0));
  w.getAttr = bm::hostFunction<bm::GetAttrFunc>(host, bm::kHostGetAttr);
  w.readRow = bm::hostFunction<bm::RowFunc>(host, bm::kHostReadRow);
  w.readRowA = bm::hostFunction<RowAFunc>(host, kHostReadRowA);
  if (!host || !w.file || !w.getAttr || !w.readRow || !TVModule_Tag(tags, MODTAG_Object, 0)) return 0;
  w.bitmap = bm::saveTarget(host, tags);
  if (!w.bitmap) return 0;
  if (kProfiles) w.display = reinterpret_cast<TVD_Display *>(TVModule_Tag(tags, kTagDisplay, 0));
  w.progress = reinterpret_cast<void *>(TVModule_Tag(tags, MODTAG_Progress, 0));
  TVD_ColorProfile *profile = nullptr;
  const bm::AttrSource source{app, w.getAttr, w.bitmap};
  // Leaving here needs no cleanup, since the colour profile is fetched only afterwards.
  if (!bm::getbmattr(&source, BMATTR_Width, &w.width, BMATTR_Height, &w.height, BMATTR_Depth, &w.depth,
                     BMATTR_ColorModel, &w.model, BMATTR_XResolution, &w.xres, BMATTR_YResolution, &w.yres,
                     BMATTR_Alpha, &w.alpha, BMATTR_BytesPerPixel, &w.bytesPerPixel, TAG_END))
    return 0;
  if (kProfiles) bm::getbmattr(&source, MOD_ColorProfileHandle, &profile, TAG_END);
  bool written = false;
  try {
    written = writeImage(w, profile);
  } catch (const std::bad_alloc &) {
    TV_dprintf(app, "%s: out of memory while saving\n", kModuleName);
    written = false;
  }
  // The profile received is a use that save() has to give back. It is declared outside the try
  // block so that it is closed after running out of memory too.
  if (profile) TVD_CloseColorProfile(profile);
  return written ? 1 : 0;
}

}  // namespace talvenor::ilbm
