// The ILBM reader: the first FORM ILBM of the file, at any depth of FORM
// and CAT containers, its header chunks, and the BODY's plane rows, plain
// or ByteRun1-packed, gathered into pixels (HAM rows converted) and handed
// to a new bitmap.
#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <span>
#include <vector>

#include "Frame.h"
#include "ilbm.h"

namespace talvenor::ilbm {

namespace {

namespace bm = talvenor::bitmap;

uint16_t be16(const uint8_t *p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
uint32_t be32(const uint8_t *p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
         p[3];
}

constexpr uint32_t kBMHD = IFF_ID('B', 'M', 'H', 'D'), kCAMG = IFF_ID('C', 'A', 'M', 'G'),
                   kCMAP = IFF_ID('C', 'M', 'A', 'P'), kDPI = IFF_ID('D', 'P', 'I', ' '),
                   kXBMI = IFF_ID('X', 'B', 'M', 'I'), kICC = IFF_ID('I', 'C', 'C', ' '),
                   kBODY = IFF_ID('B', 'O', 'D', 'Y');
constexpr uint32_t kHamMode = 0x800;

// Entry b: the bits of b, most significant first, a byte each (0 or 1), as
// one word whose lowest byte is the leftmost pixel.
constexpr std::array<uint64_t, 256> planarToChunky() {
  std::array<uint64_t, 256> table{};
  for (uint32_t b = 0; b < 256; ++b)
    for (uint32_t m = 0; m < 8; ++m) table[b] |= static_cast<uint64_t>(b >> (7 - m) & 1) << (8 * m);
  return table;
}
constexpr std::array<uint64_t, 256> planar_to_chunky_table = planarToChunky();

struct Reader {
  apphandle app = nullptr;
  TVD_Display *display = nullptr;
  void *progress = nullptr;
  bool sharedProgress = false;
  uint32_t progressBase = 0, progressSpan = 0;
  bm::FileReader *file = nullptr;
  bm::NewBitmapFunc newBitmap = nullptr;
  bm::FreeBitmapFunc freeBitmap = nullptr;
  bm::RowFunc writeRow = nullptr;
  RowAFunc writeRowA = nullptr;
  bm::GetAttrFunc getAttr = nullptr;
  void *target = nullptr;
  void *bitmap = nullptr;
  TVD_ColorProfile *profile = nullptr;

  bool header = false, ham = false, mask = false, alpha = false;
  uint32_t hamPlanes = 0;
  uint16_t model = 0;
  uint32_t width = 0, height = 0, planes = 0, depth = 0, rowBytes = 0, bytesPerPixel = 4;
  uint8_t compression = 0;
  uint16_t xres = 75, yres = 75;
  uint8_t palette[768] = {};
  uint32_t paletteCount = 0;
  uint32_t bodyLeft = 0;
};

// ------------------------------------------------------------ header chunks

bool readBMHD(Reader &r, uint32_t size) {
  uint8_t d[11] = {};
  if (size < sizeof d || !r.file->read(d, sizeof d)) return false;
  r.width = be16(d);
  r.height = be16(d + 2);
  r.planes = d[8];
  r.mask = d[9] == 1;
  r.compression = d[10];
  if (r.compression >= 2) return false;
  r.model = r.planes == 1 ? TVD_BITMAP_BW : r.planes <= 8 ? TVD_BITMAP_GREY : TVD_BITMAP_RGB;
  r.depth = r.planes;
  r.header = true;
  return true;
}

bool readCAMG(Reader &r, uint32_t size) {
  uint8_t d[4];
  if (size < 4) return true;
  if (!r.file->read(d, 4)) return false;
  if (be32(d) & kHamMode) {
    r.ham = true;
    r.model = TVD_BITMAP_RGB;
    r.hamPlanes = r.planes;
    r.depth = r.planes * 3 >= 6 ? r.planes * 3 - 6 : 0;
  }
  return true;
}

bool readCMAP(Reader &r, uint32_t size) {
  uint32_t entries = 0;
  if (r.ham) {
    // Planes other than 6 and 8 fail at the body; the count only has to
    // stay inside the table meanwhile.
    entries = r.planes >= 2 && r.planes <= 10 ? 1u << (r.planes - 2) : 256;
  } else if (r.planes <= 8) {
    r.model = TVD_BITMAP_PALETTE;
    entries = 1u << r.planes;
    r.paletteCount = entries;
  } else {
    return true;
  }
  const uint32_t bytes = std::min(entries * 3, size / 3 * 3);
  std::memset(r.palette, 0, sizeof r.palette);
  if (bytes && !r.file->read(r.palette, bytes)) return false;
  // A 4-bit colour map: each nibble widened to a byte.
  bool fourBit = true;
  for (uint32_t i = 0; i < bytes; ++i) fourBit = fourBit && (r.palette[i] & 0x0F) == 0;
  if (fourBit)
    for (uint32_t i = 0; i < bytes; ++i) r.palette[i] = static_cast<uint8_t>(r.palette[i] | r.palette[i] >> 4);
  return true;
}

bool readDPI(Reader &r, uint32_t size) {
  uint8_t d[4];
  if (size < 4) return true;
  if (!r.file->read(d, 4)) return false;
  // A resolution of 0 or less states none.
  const auto x = static_cast<int16_t>(be16(d)), y = static_cast<int16_t>(be16(d + 2));
  r.xres = x > 0 ? static_cast<uint16_t>(x) : 75;
  r.yres = y > 0 ? static_cast<uint16_t>(y) : 75;
  return true;
}

bool readXBMI(Reader &r, uint32_t size) {
  uint8_t d[6];
  if (size < 6) return true;
  if (!r.file->read(d, 6)) return false;
  const uint16_t type = be16(d);
  const auto x = static_cast<int16_t>(be16(d + 2)), y = static_cast<int16_t>(be16(d + 4));
  r.xres = x > 0 ? static_cast<uint16_t>(x) : 75;
  r.yres = y > 0 ? static_cast<uint16_t>(y) : 75;
  switch (type) {
    case 0: r.model = TVD_BITMAP_PALETTE; break;
    case 1: r.model = TVD_BITMAP_GREY; break;
    case 2: r.model = TVD_BITMAP_RGB; break;
    case 4: r.model = TVD_BITMAP_CMYK; break;
    case 6: r.model = TVD_BITMAP_BW; break;
    case 3:
      r.model = TVD_BITMAP_RGB;
      r.alpha = true;
      r.depth = r.planes / 4 * 3;
      break;
    case 5:
      r.model = TVD_BITMAP_CMYK;
      r.alpha = true;
      r.depth = r.planes / 5 * 4;
      break;
    case 7:
    case 8:
    case 9:
      r.model = type == 7 ? TVD_BITMAP_BW : type == 8 ? TVD_BITMAP_PALETTE : TVD_BITMAP_GREY;
      r.alpha = true;
      r.depth = r.planes / 2;
      break;
    default: break;
  }
  return true;
}

bool readICC(Reader &r, uint32_t size) {
  if (!kProfiles || !r.display || !size) return true;
  std::vector<uint8_t> data(size);
  if (!r.file->read(data.data(), size)) return false;
  if (r.profile) TVD_CloseColorProfile(r.profile);
  r.profile = TVD_OpenColorProfileData(r.display, data.data(), size);
  return true;
}

// ------------------------------------------------------------------- body

// The BODY's bytes, never past its end.
bool bodyBytes(Reader &r, uint8_t *to, uint32_t count) {
  if (count > r.bodyLeft) return false;
  r.bodyLeft -= count;
  return r.file->read(to, count);
}

// One ByteRun1 token read byte by byte: where a token reaches past the
// buffered bytes or the body.
bool slowToken(Reader &r, uint8_t *out, uint32_t &at) {
  const uint32_t n = r.rowBytes;
  uint8_t count = 0;
  if (!bodyBytes(r, &count, 1)) return false;
  if (count == 128) return true;
  if (count < 128) {
    const uint32_t length = count + 1u, take = std::min(length, n - at);
    if (!bodyBytes(r, out + at, take)) return false;
    if (length > take) {
      if (length - take > r.bodyLeft || !r.file->skip(length - take)) return false;
      r.bodyLeft -= length - take;
    }
    at += take;
    return true;
  }
  uint8_t value = 0;
  if (!bodyBytes(r, &value, 1)) return false;
  const uint32_t length = std::min(257u - count, n - at);
  std::memset(out + at, value, length);
  at += length;
  return true;
}

// One plane row of rowBytes bytes. A ByteRun1 run longer than what the row
// still needs is cut at its end: the rest of the run is passed over, so
// that the next row starts at a count byte.
bool planeRow(Reader &r, uint8_t *out) {
  const uint32_t n = r.rowBytes;
  if (r.compression == 0) return bodyBytes(r, out, n);
  uint32_t at = 0;
  while (at < n) {
    // Whole tokens straight from the buffered bytes.
    const std::span<const uint8_t> held = r.file->held();
    const size_t available = std::min<size_t>(held.size(), r.bodyLeft);
    const uint8_t *p = held.data();
    size_t i = 0;
    while (at < n && i < available) {
      const uint8_t count = p[i];
      if (count < 128) {
        const uint32_t length = count + 1u;
        if (i + 1 + length > available) break;
        const uint32_t take = std::min(length, n - at);
        std::memcpy(out + at, p + i + 1, take);
        at += take;
        i += 1 + length;
      } else if (count > 128) {
        if (i + 2 > available) break;
        const uint32_t length = std::min(257u - count, n - at);
        std::memset(out + at, p[i + 1], length);
        at += length;
        i += 2;
      } else {
        ++i;
      }
    }
    r.file->take(i);
    r.bodyLeft -= static_cast<uint32_t>(i);
    if (at < n && !slowToken(r, out, at)) return false;
  }
  return true;
}

// The values of one group of `planes` plane rows (at most 8), a byte a
// pixel, into `values` (rowBytes * 8 bytes, or with `stride` and `offset`
// straight into the packed row): plane k gives bit k. The group's plane
// rows are decoded first, so that each eight pixels are gathered in one
// word.
bool groupBytes(Reader &r, uint32_t planes, uint8_t *plane, uint8_t *values, uint32_t stride = 1) {
  for (uint32_t k = 0; k < planes; ++k)
    if (!planeRow(r, plane + size_t{k} * r.rowBytes)) return false;
  for (uint32_t i = 0; i < r.rowBytes; ++i) {
    uint64_t bits = 0;
    for (uint32_t k = 0; k < planes; ++k) bits |= planar_to_chunky_table[plane[size_t{k} * r.rowBytes + i]] << k;
    if (stride == 1) {
      std::memcpy(values + size_t{i} * 8, &bits, 8);
    } else {
      uint8_t *to = values + size_t{i} * 8 * stride;
      for (uint32_t m = 0; m < 8; ++m, to += stride, bits >>= 8) *to = static_cast<uint8_t>(bits);
    }
  }
  return true;
}

// The same for groups of more than 8 planes, a word a pixel.
bool groupWords(Reader &r, uint32_t planes, uint8_t *plane, uint32_t *values) {
  std::fill(values, values + size_t{r.rowBytes} * 8, 0);
  for (uint32_t k = 0; k < planes; ++k) {
    if (!planeRow(r, plane)) return false;
    for (uint32_t x = 0; x < r.rowBytes * 8; ++x)
      values[x] |= static_cast<uint32_t>(plane[x >> 3] >> (7 - (x & 7)) & 1) << k;
  }
  return true;
}

class RowProgress {
 public:
  explicit RowProgress(Reader &r) : r_(r), interval_(std::max<uint32_t>(1, r.height / 20)), left_(interval_) {
    if (!r_.progress) return;
    TV_BusyRequester(r_.progress, BUSYREQ_SET, PROGREQ_BarDisabled, 0, PROGREQ_ButtonDisabled, 0, PROGREQ_Current,
                     r_.progressBase, TAG_END);
    if (!r_.sharedProgress) {
      TV_BusyRequester(r_.progress, BUSYREQ_SET, PROGREQ_Total, r_.height, TAG_END);
      TV_BusyRequester(r_.progress, BUSYREQ_OPEN, TAG_END);
    }
  }
  // After a row: false when the user stopped the reading.
  bool row(uint32_t done) {
    if (--left_) return true;
    left_ = interval_;
    if (!r_.progress) return true;
    const uint32_t span = r_.sharedProgress ? r_.progressSpan : r_.height;
    const auto value = static_cast<uint32_t>(r_.progressBase + uint64_t{done} * span / r_.height);
    TV_BusyRequester(r_.progress, BUSYREQ_SET, PROGREQ_Current, value, TAG_END);
    return TV_BusyRequester(r_.progress, BUSYREQ_GET, PROGREQ_Cancelled, 0, TAG_END) == 0;
  }

 private:
  Reader &r_;
  uint32_t interval_, left_;
};

bool readRows(Reader &r) {
  const bool packed = r.writeRowA != nullptr;
  uint32_t groups = 1, perGroup = r.hamPlanes;
  if (!r.ham) {
    if (r.model > TVD_BITMAP_CMYK) return false;
    groups = r.model == TVD_BITMAP_CMYK ? 4 : r.model == TVD_BITMAP_RGB ? 3 : 1;
    if (r.alpha) ++groups;
    perGroup = r.planes / groups;
  }
  // A pixel of the packed form needs a byte for each group (three for HAM).
  const uint32_t needed = r.ham ? 3 : groups;
  if (packed && r.bytesPerPixel < needed) return false;
  const uint32_t pixels = r.rowBytes * 8;  // the width rounded up to 16
  std::vector<uint8_t> row(size_t{r.bytesPerPixel} * (pixels + 8));
  std::vector<uint8_t> plane(size_t{r.rowBytes} * std::max<uint32_t>(perGroup, 1)), values(pixels + 8);
  std::vector<uint32_t> wide(perGroup > 8 ? pixels : 0);
  // Planes past whole groups are passed over.
  const uint32_t spare = r.planes - groups * perGroup;
  const uint32_t wordMask = r.depth >= 32 ? 0xFFFFFFFFu : (1u << r.depth) - 1;
  RowProgress progress(r);
  // Packed rows of whole groups are written over byte for byte; words are
  // gathered with OR.
  const bool overwritten = packed && !r.ham && perGroup <= 8;
  for (uint32_t y = 0; y < r.height; ++y) {
    if (!overwritten) std::fill(row.begin(), row.end(), 0);
    auto *words = reinterpret_cast<uint32_t *>(row.data());
    for (uint32_t j = 0; j < groups; ++j) {
      if (perGroup > 8) {
        if (!groupWords(r, perGroup, plane.data(), wide.data())) return false;
        if (packed) {
          for (uint32_t x = 0; x < r.width; ++x) row[size_t{x} * r.bytesPerPixel + j] = static_cast<uint8_t>(wide[x]);
        } else {
          const uint32_t shift = (groups - 1 - j) * perGroup;
          for (uint32_t x = 0; x < r.width; ++x) words[x] |= wide[x] << shift;
        }
        continue;
      }
      if (overwritten) {
        if (!groupBytes(r, perGroup, plane.data(), row.data() + j, r.bytesPerPixel)) return false;
        continue;
      }
      if (!groupBytes(r, perGroup, plane.data(), values.data())) return false;
      if (r.ham) break;
      {
        const uint32_t shift = (groups - 1 - j) * perGroup;
        for (uint32_t x = 0; x < r.width; ++x) words[x] |= static_cast<uint32_t>(values[x]) << shift;
      }
    }
    for (uint32_t k = 0; k < spare + (r.mask ? 1 : 0); ++k)
      if (!planeRow(r, plane.data())) return false;
    if (r.ham) {
      // The running colour starts at entry 0; the control bits choose an
      // entry or change one component.
      const uint32_t p = r.hamPlanes, dataBits = p - 2, drop = 10 - p, low = (1u << dataBits) - 1;
      uint32_t red = r.palette[0] >> drop, green = r.palette[1] >> drop, blue = r.palette[2] >> drop;
      for (uint32_t x = 0; x < r.width; ++x) {
        const uint32_t value = values[x], data = value & low;
        switch (value >> dataBits & 3) {
          case 0:
            red = r.palette[3 * data] >> drop;
            green = r.palette[3 * data + 1] >> drop;
            blue = r.palette[3 * data + 2] >> drop;
            break;
          case 1: blue = data; break;
          case 2: red = data; break;
          default: green = data; break;
        }
        if (packed) {
          uint8_t *to = row.data() + size_t{x} * r.bytesPerPixel;
          to[0] = static_cast<uint8_t>(red);
          to[1] = static_cast<uint8_t>(green);
          to[2] = static_cast<uint8_t>(blue);
        } else {
          words[x] = blue | red << (2 * p - 4) | green << (p - 2);
        }
      }
    } else if (!packed && wordMask != 0xFFFFFFFFu) {
      // Alpha planes have no place in the word form.
      for (uint32_t x = 0; x < r.width; ++x) words[x] &= wordMask;
    }
    if (packed)
      r.writeRowA(r.bitmap, 0, y, r.width, row.data());
    else
      r.writeRow(r.bitmap, 0, y, r.width, words);
    if (!progress.row(y + 1)) return false;
  }
  return true;
}

// The BODY: the bitmap, then its rows; a bitmap whose rows fail is freed.
void *readBody(Reader &r, uint32_t size) {
  // A picture without a usable header: no planes or more than the 32 of a
  // pixel word, HAM other than HAM6 and HAM8, no size, or no depth.
  if (r.ham) {
    // HAM pixels are RGB whatever an XBMI said, of the planes the header
    // gave, whichever came first.
    r.hamPlanes = r.planes;
    r.model = TVD_BITMAP_RGB;
    r.alpha = false;
    r.depth = r.planes * 3 >= 6 ? r.planes * 3 - 6 : 0;
    if (r.hamPlanes != 6 && r.hamPlanes != 8) return nullptr;
  }
  if (!r.header || r.planes == 0 || r.planes > 32 || !r.width || !r.height || !r.depth) return nullptr;
  // Black and white is one bit a pixel, a palette at most eight.
  if (r.model > TVD_BITMAP_CMYK || (r.model == TVD_BITMAP_BW && r.depth != 1) ||
      (r.model == TVD_BITMAP_PALETTE && r.depth > 8))
    return nullptr;
  r.rowBytes = (r.width + 15) / 16 * 2;
  r.bodyLeft = size;
  const bool palette = r.model == TVD_BITMAP_PALETTE;
  const TagItem create[] = {
      {BMATTR_ColorModel, r.model},
      {BMATTR_XResolution, r.xres},
      {BMATTR_YResolution, r.yres},
      {BMATTR_PaletteCount, palette ? r.paletteCount : 0},
      {palette ? MOD_BitmapPalette : TAG_IGNORE, reinterpret_cast<uintptr_t>(r.palette)},
      {BMATTR_Alpha, r.alpha && r.writeRowA ? 1u : 0u},
      {kProfiles ? MOD_ColorProfileHandle : TAG_IGNORE, reinterpret_cast<uintptr_t>(r.profile)},
      {TAG_END, 0},
  };
  r.bitmap = r.newBitmap(r.target, r.width, r.height, r.depth, create);
  if (!r.bitmap) return nullptr;
  r.bytesPerPixel = 4;
  if (r.writeRowA && r.getAttr) {
    uint16_t bytes = 0;
    const bm::AttrSource source{r.app, r.getAttr, r.bitmap};
    bm::getbmattr(&source, BMATTR_BytesPerPixel, &bytes, TAG_END);
    r.bytesPerPixel = bytes;
  } else {
    r.writeRowA = nullptr;
  }
  if (!readRows(r)) {
    r.freeBitmap(r.bitmap);
    r.bitmap = nullptr;
  }
  return r.bitmap;
}

// The chunks of the FORM ILBM, `left` bytes after its type.
void *readPicture(Reader &r, uint32_t left) {
  while (left >= 8) {
    uint8_t head[8];
    if (!r.file->read(head, 8)) return nullptr;
    left -= 8;
    const uint32_t id = be32(head), size = be32(head + 4);
    if (size > left) break;
    const uint32_t start = r.file->position();
    bool ok = true;
    switch (id) {
      case kBMHD: ok = readBMHD(r, size); break;
      case kCAMG: ok = readCAMG(r, size); break;
      case kCMAP: ok = readCMAP(r, size); break;
      case kDPI: ok = readDPI(r, size); break;
      case kXBMI: ok = readXBMI(r, size); break;
      case kICC: ok = readICC(r, size); break;
      case kBODY: return readBody(r, size);
      default: break;
    }
    if (!ok) return nullptr;
    const uint32_t step = size + (size & 1u);
    if (!r.file->seek(uint64_t{start} + step)) return nullptr;
    left -= std::min(step, left);
  }
  return nullptr;
}

}  // namespace

uintptr_t load(apphandle app, const TagItem *tags) {
  Reader r;
  r.app = app;
  const auto *host = reinterpret_cast<const ModuleFunction *>(TVModule_Tag(tags, MODTAG_HostFunctions, 0));
  auto *file = reinterpret_cast<FileHandle *>(TVModule_Tag(tags, MODTAG_File, 0));
  if (!host || !file) return 0;
  r.newBitmap = bm::hostFunction<bm::NewBitmapFunc>(host, bm::kHostNewBitmap);
  r.freeBitmap = bm::hostFunction<bm::FreeBitmapFunc>(host, bm::kHostFreeBitmap);
  r.writeRow = bm::hostFunction<bm::RowFunc>(host, bm::kHostWriteRow);
  r.writeRowA = bm::hostFunction<RowAFunc>(host, kHostWriteRowA);
  r.getAttr = bm::hostFunction<bm::GetAttrFunc>(host, bm::kHostGetAttr);
  if (!r.newBitmap || !r.freeBitmap || !r.writeRow) return 0;
  bool resolved = true;
  r.target = bm::callTarget(host, tags, MODCMD_Load, false, resolved);
  if (!resolved) return 0;
  if (kProfiles) r.display = reinterpret_cast<TVD_Display *>(TVModule_Tag(tags, kTagDisplay, 0));
  r.progress = reinterpret_cast<void *>(TVModule_Tag(tags, MODTAG_Progress, 0));
  if (!r.progress) {
    r.progress = reinterpret_cast<void *>(TVModule_Tag(tags, kTagSharedProgress, 0));
    r.sharedProgress = r.progress != nullptr;
    r.progressBase = static_cast<uint32_t>(TVModule_Tag(tags, kTagProgressBase, 0));
    r.progressSpan = static_cast<uint32_t>(TVModule_Tag(tags, kTagProgressSpan, 0));
  }
  void *bitmap = nullptr;
  try {
    bm::FileReader input(file);
    r.file = &input;
    const uint32_t start = TV_GetFilePos(file);
    uint8_t head[8];
    uint32_t length = 0;
    if (input.read(head, 8)) {
      // A container claiming more than the file holds is searched as far
      // as the file goes.
      const uint32_t size = std::min(be32(head + 4), input.size() - 8);
      if (findPicture(input, be32(head), size, 1, length) > 0) bitmap = readPicture(r, length);
      // A caller reading on after a nested picture finds the file behind
      // the container.
      TV_SeekFile(file, static_cast<int32_t>(start + 8 + size + (size & 1u)), OSFILE_SEEK_START);
    }
  } catch (const std::bad_alloc &) {
    TV_dprintf(app, "%s: out of memory while loading\n", kModuleName);
    if (r.bitmap) r.freeBitmap(r.bitmap);
    bitmap = nullptr;
  }
  if (r.profile) TVD_CloseColorProfile(r.profile);
  return reinterpret_cast<uintptr_t>(bitmap);
}

}  // namespace talvenor::ilbm
