// The PICT reader: a walk over the picture's opcodes in two passes. The
// first notes each pixel image's bounds and kind and passes over its data;
// the images that another covers, and those of another kind than the first
// one kept, are then left out; the second paints the rest into one bitmap.
#include <algorithm>
#include <deque>
#include <new>
#include <vector>

#include "BitmapCommon.h"
#include "FilterHost.h"
#include "Frame.h"
#include "pict.h"

namespace talvenor::pict {

namespace {

namespace bm = talvenor::bitmap;

constexpr uint16_t kEndOpcode = 0x00FF, kHeaderOpcode = 0x0C00;
constexpr uint16_t kPixelTypeDirect = 16;

// One pixel image found by the first pass.
struct Node {
  uint16_t model = 0;  // TVD_BITMAP_PALETTE, _BW or _RGB
  int16_t left = 0, top = 0, right = 0, bottom = 0;
  bool used = false;
  bool within(const Node &other) const {
    return left >= other.left && top >= other.top && right <= other.right && bottom <= other.bottom;
  }
};

// The pixel map of the image being read.
struct Image {
  uint16_t rowBytes = 0;
  int16_t left = 0, top = 0, right = 0, bottom = 0;
  uint16_t packType = 0, pixelType = 0, pixelSize = 0, componentCount = 0, componentSize = 0;
};

struct State {
  apphandle app = nullptr;
  WindowHandle *window = nullptr;
  RowProgress progress;
  bm::FileReader *file = nullptr;
  bm::NewBitmapFunc newBitmap = nullptr;
  bm::FreeBitmapFunc freeBitmap = nullptr;
  bm::RowFunc writeRow = nullptr;
  std::deque<Node> nodes;
  std::vector<uint32_t> pixelRow;
  std::vector<uint8_t> rawRow, packed, palette;
  void *picture = nullptr, *bitmap = nullptr;
  int32_t currentRow = 0;
  uint16_t pass = 0, version = 0;
  // From the extended header (0 when it gave none), or computed.
  int32_t width = 0, height = 0;
  uint16_t hres = 0, vres = 0;
  uint16_t frameWidth = 0, frameHeight = 0;
  Image image;
  bool imageSeen = false;
};

// ---------------------------------------------------------------- reading

bool u8(State &s, uint8_t &value) { return s.file->byte(value); }
bool u16(State &s, uint16_t &value) {
  uint8_t b[2];
  if (!s.file->read(b, 2)) return false;
  value = static_cast<uint16_t>(b[0] << 8 | b[1]);
  return true;
}
bool i16(State &s, int16_t &value) {
  uint16_t v = 0;
  if (!u16(s, v)) return false;
  value = static_cast<int16_t>(v);
  return true;
}
bool u32(State &s, uint32_t &value) {
  uint8_t b[4];
  if (!s.file->read(b, 4)) return false;
  value =
      static_cast<uint32_t>(b[0]) << 24 | static_cast<uint32_t>(b[1]) << 16 | static_cast<uint32_t>(b[2]) << 8 | b[3];
  return true;
}
// A length below zero is a damaged file, never a step back.
bool skip(State &s, int64_t length) {
  return length >= 0 && length <= UINT32_MAX && s.file->skip(static_cast<uint32_t>(length));
}
// Version 2 keeps its opcodes on even places.
bool skipEven(State &s, int64_t length) { return skip(s, s.version == 2 && length % 2 ? length + 1 : length); }

// ---------------------------------------------------------------- rows

bool packedWords(std::span<const uint8_t> in, std::span<uint8_t> out) {
  size_t at = 0, written = 0;
  while (at < in.size() && written + 1 < out.size()) {
    const uint8_t flag = in[at++];
    if (flag == 0x80) continue;
    if (flag < 0x80) {
      for (size_t n = flag + 1u; n && at + 1 < in.size() && written + 1 < out.size(); --n, at += 2, written += 2) {
        out[written] = in[at];
        out[written + 1] = in[at + 1];
      }
      continue;
    }
    if (at + 1 >= in.size()) break;
    for (size_t n = 257u - flag; n && written + 1 < out.size(); --n, written += 2) {
      out[written] = in[at];
      out[written + 1] = in[at + 1];
    }
    at += 2;
  }
  return true;
}

// One row's bytes, as the image's pack type stores them, into the raw row.
bool decompress(State &s, std::span<const uint8_t> in) {
  std::span<uint8_t> out(s.rawRow);
  switch (s.image.packType) {
    case 0:
    case 4: bm::unpackBits(in, out); return true;
    case 3: return packedWords(in, out);
    case 2:
      // Three bytes a pixel, each into the low three bytes of its slot.
      for (size_t i = 0; i + 2 < in.size() && 4 * i + 3 < out.size(); ++i)
        std::copy_n(in.begin() + static_cast<std::ptrdiff_t>(3 * i), 3,
                    out.begin() + static_cast<std::ptrdiff_t>(4 * i + 1));
      return true;
    default: return false;
  }
}

// The bytes a row of the image's pixels takes in the raw row.
size_t rowNeeds(const Image &image) {
  const size_t width = static_cast<size_t>(image.right - image.left);
  switch (image.pixelSize) {
    case 32: return 4 * width;
    case 16: return 2 * width;
    default: return (width * image.pixelSize + 7) / 8;
  }
}

// The raw row as pixel words, written to the bitmap at the image's place;
// what falls outside the bitmap is left out.
bool paintRow(State &s, bool planes) {
  const Image &im = s.image;
  const int32_t y = s.currentRow++;
  if (y >= 0 && y < s.height) {
    const int32_t imageWidth = im.right - im.left;
    const int32_t n = std::min(imageWidth, s.width);
    const uint8_t *raw = s.rawRow.data();
    uint32_t *out = s.pixelRow.data();
    switch (im.pixelSize) {
      case 1:
      case 2:
      case 4: {
        const uint32_t size = im.pixelSize, mask = (1u << size) - 1, perByte = 8 / size;
        for (int32_t x = 0; x < n; ++x) out[x] = raw[x / perByte] >> (8 - size * (x % perByte + 1)) & mask;
        break;
      }
      case 8:
        for (int32_t x = 0; x < n; ++x) out[x] = raw[x];
        break;
      case 16:
        for (int32_t x = 0; x < n; ++x) out[x] = static_cast<uint32_t>(raw[2 * x] << 8 | raw[2 * x + 1]);
        break;
      default:
        if (planes) {
          // Red, green and blue planes of the image's width, after the
          // alpha plane when there are four.
          const uint8_t *red = raw + (im.componentCount == 4 ? imageWidth : 0);
          for (int32_t x = 0; x < n; ++x)
            out[x] = static_cast<uint32_t>(red[x]) << 16 | static_cast<uint32_t>(red[x + imageWidth]) << 8 |
                     red[x + 2 * imageWidth];
        } else {
          for (int32_t x = 0; x < n; ++x)
            out[x] = static_cast<uint32_t>(raw[4 * x + 1]) << 16 | static_cast<uint32_t>(raw[4 * x + 2]) << 8 |
                     raw[4 * x + 3];
        }
        break;
    }
    const int32_t from = std::max<int32_t>(0, -im.left), to = std::min<int32_t>(n, s.width - im.left);
    if (to > from)
      s.writeRow(s.bitmap, static_cast<uint32_t>(im.left + from), static_cast<uint32_t>(y),
                 static_cast<uint32_t>(to - from), out + from);
  }
  return s.progress.row(static_cast<uint32_t>(std::clamp(y + 1, 0, s.height)));
}

// The bitmap the used images are painted into, made for the first of them.
bool makeBitmap(State &s) {
  const Image &im = s.image;
  uint16_t model = TVD_BITMAP_PALETTE, depth = im.pixelSize;
  uint32_t entries = 0;
  if (im.pixelSize == 1) {
    model = TVD_BITMAP_BW;
  } else if (im.pixelType == kPixelTypeDirect) {
    // The rows give 15-bit words or 0x00RRGGBB, whatever the components
    // the file counts (an alpha plane is left out).
    model = TVD_BITMAP_RGB;
    depth = im.pixelSize == 16 ? 15 : 24;
  } else {
    entries = 1u << im.pixelSize;
    if (s.palette.size() < 3 * entries) s.palette.resize(3 * entries, 0);
  }
  // A picture that states no resolution is in QuickDraw's points.
  if (!s.hres) s.hres = 72;
  if (!s.vres) s.vres = 72;
  if (s.width <= 0 || s.height <= 0) {
    s.width = static_cast<int32_t>(std::min<uint64_t>((uint64_t{s.hres} * s.frameWidth + 36) / 72, 0xFFFF));
    s.height = static_cast<int32_t>(std::min<uint64_t>((uint64_t{s.vres} * s.frameHeight + 36) / 72, 0xFFFF));
  }
  const TagItem create[] = {
      {BMATTR_ColorModel, model},
      {BMATTR_PaletteCount, entries},
      {MOD_BitmapPalette, reinterpret_cast<uintptr_t>(entries ? s.palette.data() : nullptr)},
      {BMATTR_XResolution, s.hres},
      {BMATTR_YResolution, s.vres},
      {TAG_END, 0},
  };
  if (s.width <= 0 || s.height <= 0) return false;
  s.bitmap = s.newBitmap(s.picture, static_cast<uint32_t>(s.width), static_cast<uint32_t>(s.height), depth, create);
  if (!s.bitmap) return false;
  s.progress.start(static_cast<uint32_t>(s.height));
  return true;
}

// ---------------------------------------------------------------- images

bool readPixMap(State &s, bool withNode) {
  Node *created = nullptr;
  bool used = false;
  if (withNode && s.pass == 0) {
    s.nodes.emplace_back();
    created = &s.nodes.back();
  } else if (withNode && !s.nodes.empty()) {
    used = s.nodes.front().used;
  }
  Image &im = s.image;
  im = {};
  if (!u16(s, im.rowBytes) || !i16(s, im.top) || !i16(s, im.left) || !i16(s, im.bottom) || !i16(s, im.right))
    return false;
  if (im.left > im.right) std::swap(im.left, im.right);
  if (im.top > im.bottom) std::swap(im.top, im.bottom);
  if (im.rowBytes & 0x8000) {
    im.rowBytes &= 0x7FFF;
    uint32_t hres = 0, vres = 0;
    if (!skip(s, 2) || !u16(s, im.packType) || !skip(s, 4) || !u32(s, hres) || !u32(s, vres) || !u16(s, im.pixelType) ||
        !u16(s, im.pixelSize) || !u16(s, im.componentCount) || !u16(s, im.componentSize) || !skip(s, 12))
      return false;
    if (!s.hres) s.hres = static_cast<uint16_t>(hres >> 16);
    if (!s.vres) s.vres = static_cast<uint16_t>(vres >> 16);
    // Only these sizes have rows the conversion knows; an indexed size
    // above 8 would also ask for a palette of 3 x 2^size bytes.
    const bool direct = im.pixelType == kPixelTypeDirect;
    if (direct ? im.pixelSize != 16 && im.pixelSize != 32
               : im.pixelSize != 1 && im.pixelSize != 2 && im.pixelSize != 4 && im.pixelSize != 8) {
      TV_dprintf(s.app, "pict-raster: pixel type %u of %u bits cannot be read\n", im.pixelType, im.pixelSize);
      return false;
    }
    if (im.pixelType == 0) {
      im.componentSize = im.pixelSize;
      uint16_t last = 0;
      if (!skip(s, 6) || !u16(s, last)) return false;
      const uint32_t count = uint32_t{last} + 1;
      if (used && s.palette.empty()) {
        const uint32_t entries = 1u << im.pixelSize;
        s.palette.assign(3 * entries, 0);
        // Entries past those the pixels can index are passed over.
        for (uint32_t i = 0; i < count; ++i) {
          uint16_t entry[4];
          for (uint16_t &v : entry)
            if (!u16(s, v)) return false;
          if (i >= entries) continue;
          for (int c = 0; c < 3; ++c) s.palette[3 * i + c] = static_cast<uint8_t>(entry[1 + c]);
        }
      } else if (!skip(s, int64_t{count} * 8)) {
        return false;
      }
    }
  } else {
    im.packType = 0;
    im.pixelType = 0;
    im.pixelSize = im.componentCount = im.componentSize = 1;
    if (!s.hres) s.hres = 72;
    if (!s.vres) s.vres = 72;
  }
  if (created) {
    created->model = im.pixelSize == 1                  ? TVD_BITMAP_BW
                     : im.pixelType == kPixelTypeDirect ? TVD_BITMAP_RGB
                                                        : TVD_BITMAP_PALETTE;
    created->left = im.left;
    created->top = im.top;
    created->right = im.right;
    created->bottom = im.bottom;
    created->used = true;
  }
  return true;
}

bool readPixData(State &s, bool withNode) {
  const bool used = s.pass == 1 && withNode && !s.nodes.empty() && s.nodes.front().used;
  Image &im = s.image;
  const int32_t rows = im.bottom - im.top;
  if (used) {
    if (!s.bitmap && !makeBitmap(s)) return false;
    s.rawRow.assign(std::max<size_t>(im.rowBytes, rowNeeds(im)), 0);
    s.pixelRow.assign(static_cast<size_t>(s.width), 0);
    s.currentRow = im.top;
  }
  // 32-bit pixels lie in planes of a component each but for pack type 2,
  // whose three bytes a pixel keep together.
  const bool planes = im.packType != 2;
  if (im.rowBytes >= 8 && im.packType != 1) {
    uint64_t total = 0;
    // Counts are words above 250 row bytes. Some writers (ImageMagick)
    // decide by the bytes the planes take instead, and count a 32-bit row
    // of 63 to 83 pixels in a byte: a first word larger than any packing of
    // the row can be is such a byte and its row's first byte.
    bool words = im.rowBytes > 250;
    const uint32_t largest = im.rowBytes + (im.rowBytes + 127u) / 128;
    for (int32_t row = 0; row < rows; ++row) {
      uint16_t count = 0;
      if (words) {
        if (!u16(s, count)) return false;
        if (row == 0 && count > largest) {
          words = false;
          if (!s.file->seek(s.file->position() - 2)) return false;
        } else {
          total += 2;
        }
      }
      if (!words) {
        uint8_t byte = 0;
        if (!u8(s, byte)) return false;
        count = byte;
        total += 1;
      }
      total += count;
      if (!used) {
        if (!skip(s, count)) return false;
        continue;
      }
      s.packed.resize(count);
      if (!s.file->read(s.packed.data(), count)) return false;
      std::fill(s.rawRow.begin(), s.rawRow.end(), 0);
      if (!decompress(s, s.packed) || !paintRow(s, planes)) return false;
    }
    if (s.version == 2 && total % 2 && !skip(s, 1)) return false;
  } else {
    const uint64_t total = uint64_t{im.rowBytes} * static_cast<uint32_t>(std::max(rows, 0));
    if (!used) {
      if (!skipEven(s, static_cast<int64_t>(total))) return false;
    } else {
      for (int32_t row = 0; row < rows; ++row) {
        if (!s.file->read(s.rawRow.data(), im.rowBytes) || !paintRow(s, planes)) return false;
      }
      if (s.version == 2 && total % 2 && !skip(s, 1)) return false;
    }
  }
  if (s.pass == 1 && withNode && !s.nodes.empty()) s.nodes.pop_front();
  return true;
}

// ---------------------------------------------------------------- opcodes

bool skipWordData(State &s) {
  uint16_t size = 0;
  if (!u16(s, size)) return false;
  return skip(s, s.version == 2 && size % 2 ? size - 1 : size - 2);
}

bool skipLongData(State &s) {
  uint32_t size = 0;
  if (!u32(s, size)) return false;
  return skip(s, s.version == 2 && size % 2 ? int64_t{size} - 3 : int64_t{size} - 4);
}

// A text: `before` bytes, a count byte and the characters; version 2 pads
// the whole to an even length.
bool text(State &s, int before) {
  uint8_t count = 0;
  if (!skip(s, before) || !u8(s, count)) return false;
  return skip(s, count + (s.version == 2 && (before + 1 + count) % 2 ? 1 : 0));
}
bool longText(State &s) { return text(s, 4); }
bool dxText(State &s) { return text(s, 1); }
bool dhdvText(State &s) { return text(s, 2); }

bool longComment(State &s) {
  uint16_t size = 0;
  if (!skip(s, 2) || !u16(s, size)) return false;
  return skip(s, size + (size % 2));
}

bool colorPattern(State &s) {
  uint16_t type = 0;
  if (!u16(s, type)) return false;
  if (type != 1) return skip(s, 14);
  return skip(s, 8) && readPixMap(s, false) && readPixData(s, false);
}

bool pictHeader(State &s) {
  uint16_t version = 0;
  if (!u16(s, version)) return false;
  if (version != 0xFFFE) return skip(s, 22);
  uint32_t hres = 0, vres = 0;
  int16_t top = 0, left = 0, bottom = 0, right = 0;
  if (!skip(s, 2) || !u32(s, hres) || !u32(s, vres) || !i16(s, top) || !i16(s, left) || !i16(s, bottom) ||
      !i16(s, right) || !skip(s, 4))
    return false;
  s.hres = static_cast<uint16_t>(hres >> 16);
  s.vres = static_cast<uint16_t>(vres >> 16);
  s.width = right - left;
  s.height = bottom - top;
  return true;
}

bool copyBits(State &s, bool direct, bool region) {
  s.imageSeen = true;
  if (direct && !skip(s, 4)) return false;
  if (!readPixMap(s, true) || !skip(s, 18)) return false;
  if (region) {
    uint16_t size = 0;
    if (!u16(s, size) || !skip(s, int64_t{size} - 2)) return false;
  }
  return readPixData(s, true);
}
bool copyBitsRect(State &s) { return copyBits(s, false, false); }
bool copyBitsRegion(State &s) { return copyBits(s, false, true); }
bool directCopyBitsRect(State &s) { return copyBits(s, true, false); }
bool directCopyBitsRegion(State &s) { return copyBits(s, true, true); }

using Handler = bool (*)(State &);
struct Opcode {
  Handler handler = nullptr;
  uint16_t length = 0;
};

// QuickDraw's data lengths of the opcodes up to 0xFF, or their handlers.
struct OpcodeTable {
  Opcode entries[256];
  constexpr void set(int from, int to, Handler handler, uint16_t length = 0) {
    for (int op = from; op <= to; ++op) entries[op] = {handler, length};
  }
  constexpr OpcodeTable() {
    for (const int op : {0x01, 0x24, 0x25, 0x26, 0x27, 0x2C, 0x2D, 0x2E, 0x2F}) set(op, op, skipWordData);
    set(0x70, 0x77, skipWordData);
    set(0x80, 0x87, skipWordData);
    set(0x92, 0x97, skipWordData);
    set(0x9C, 0x9F, skipWordData);
    set(0xA2, 0xAF, skipWordData);
    for (const int op : {0x02, 0x09, 0x0A, 0x10, 0x20}) set(op, op, nullptr, 8);
    set(0x30, 0x37, nullptr, 8);
    set(0x40, 0x47, nullptr, 8);
    set(0x50, 0x57, nullptr, 8);
    for (const int op : {0x03, 0x05, 0x08, 0x0D, 0x15, 0x16, 0x23, 0xA0, 0xFF}) set(op, op, nullptr, 2);
    for (const int op : {0x04, 0x11}) set(op, op, nullptr, 1);
    for (const int op : {0x06, 0x07, 0x0B, 0x0C, 0x0E, 0x0F, 0x21}) set(op, op, nullptr, 4);
    set(0x68, 0x6F, nullptr, 4);
    for (const int op : {0x1A, 0x1B, 0x1D, 0x1F, 0x22}) set(op, op, nullptr, 6);
    set(0x60, 0x67, nullptr, 12);
    set(0x12, 0x14, colorPattern);
    set(0x28, 0x28, longText);
    set(0x29, 0x2A, dxText);
    set(0x2B, 0x2B, dhdvText);
    for (const int op : {0x90, 0x98}) set(op, op, copyBitsRect);
    for (const int op : {0x91, 0x99}) set(op, op, copyBitsRegion);
    set(0x9A, 0x9A, directCopyBitsRect);
    set(0x9B, 0x9B, directCopyBitsRegion);
    set(0xA1, 0xA1, longComment);
    set(0xD0, 0xFE, skipLongData);
  }
};
constexpr OpcodeTable kOpcodes;

bool readOpcode(State &s, uint16_t &opcode) {
  if (s.version != 1) return u16(s, opcode);
  uint8_t byte = 0;
  if (!u8(s, byte)) return false;
  opcode = byte;
  return true;
}

bool processOpcode(State &s, uint16_t opcode) {
  if (opcode <= 0xFF) {
    const Opcode &entry = kOpcodes.entries[opcode];
    return entry.handler ? entry.handler(s) : skipEven(s, entry.length);
  }
  if (opcode == kHeaderOpcode) return pictHeader(s);
  if (opcode <= 0x7FFF) return skipEven(s, 2 * (opcode >> 8));
  if (opcode <= 0x80FF) return true;
  uint32_t length = 0;
  if (!u32(s, length)) return false;
  return skipEven(s, int64_t{length} - 4);
}

// The images left out: those within a later one's bounds, then those of
// another kind than the first one kept.
void chooseImages(std::deque<Node> &nodes) {
  for (size_t i = 0; i < nodes.size(); ++i)
    for (size_t j = i + 1; j < nodes.size(); ++j)
      if (nodes[i].within(nodes[j])) {
        nodes[i].used = false;
        break;
      }
  const auto first = std::find_if(nodes.begin(), nodes.end(), [](const Node &n) { return n.used; });
  if (first == nodes.end()) return;
  for (auto n = first + 1; n != nodes.end(); ++n)
    if (n->model != first->model) n->used = false;
}

// Both passes; false on a damaged file, a failed bitmap or a stop.
bool walk(State &s) {
  int16_t top = 0, left = 0, bottom = 0, right = 0;
  if (!s.file->seek(514) || !i16(s, top) || !i16(s, left) || !i16(s, bottom) || !i16(s, right)) return false;
  s.frameWidth = static_cast<uint16_t>(right - left);
  s.frameHeight = static_cast<uint16_t>(bottom - top);
  uint16_t word = 0;
  if (!u16(s, word)) return false;
  if (word == 0x1101) {
    s.version = 1;
  } else {
    if (!u16(s, word)) return false;
    s.version = word == 0x02FF ? 2 : 0;
  }
  const uint32_t start = s.file->position();
  for (s.pass = 0; s.pass < 2; ++s.pass) {
    for (;;) {
      uint16_t opcode = 0;
      if (!readOpcode(s, opcode)) return false;
      if (opcode == kEndOpcode) break;
      if (!processOpcode(s, opcode)) return false;
    }
    if (s.pass == 0) {
      if (!s.file->seek(start)) return false;
      chooseImages(s.nodes);
      if (s.nodes.empty()) return true;
    }
  }
  return true;
}

void alert(State &s, int32_t message) {
  const char *text = bm::keptString(message), *button = bm::keptString(kTextButton);
  if (text && button) TV_AlertRequester(s.app, s.window, ALERT_ERROR, "%s", button, text);
}

}  // namespace

uintptr_t load(apphandle app, const TagItem *tags) {
  auto *file = reinterpret_cast<FileHandle *>(TVModule_Tag(tags, MODTAG_File, 0));
  const auto *host = reinterpret_cast<const ModuleFunction *>(TVModule_Tag(tags, MODTAG_HostFunctions, 0));
  if (!file || !host) return 0;
  State s;
  s.app = app;
  s.window = reinterpret_cast<WindowHandle *>(TVModule_Tag(tags, MODTAG_Window, 0));
  s.newBitmap = bm::hostFunction<bm::NewBitmapFunc>(host, bm::kHostNewBitmap);
  s.freeBitmap = bm::hostFunction<bm::FreeBitmapFunc>(host, bm::kHostFreeBitmap);
  s.writeRow = bm::hostFunction<bm::RowFunc>(host, bm::kHostWriteRow);
  if (!s.newBitmap || !s.freeBitmap || !s.writeRow) return 0;
  bool resolved = true;
  s.picture = bm::callTarget(host, tags, MODCMD_Load, false, resolved);
  if (!resolved) return 0;
  s.progress = RowProgress(tags);
  bool walked = false;
  try {
    bm::FileReader input(file);
    s.file = &input;
    walked = walk(s);
  } catch (const std::bad_alloc &) {
    TV_dprintf(app, "pict-raster: out of memory while loading\n");
  }
  if (!walked) {
    TV_dprintf(app, "pict-raster: the picture cannot be read\n");
    alert(s, kTextUnreadable);
    if (s.bitmap) s.freeBitmap(s.bitmap);
    return 0;
  }
  if (!s.imageSeen) alert(s, kTextNoImage);
  return reinterpret_cast<uintptr_t>(s.bitmap);
}

}  // namespace talvenor::pict
