// The GIF reader: the screen descriptor and colour tables, the blocks up to
// the first image, and the image's LZW data decoded into the bitmap's rows.
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "FilterHost.h"
#include "gif.h"

namespace talvenor::gif {

namespace {

namespace bm = talvenor::bitmap;
using bm::FreeBitmapFunc;
using bm::NewBitmapFunc;
using bm::RowFunc;

struct Reader {
  apphandle app = nullptr;
  bm::FileReader *file = nullptr;
  RowFunc writeRow = nullptr;
  void *bitmap = nullptr;
  bm::Progress *progress = nullptr;
  uint32_t width = 0, height = 0;
  uint32_t pixelMask = 0;
  bool interlaced = false;
  uint32_t pass = 0, row = 0, rowsWritten = 0;
  std::vector<uint32_t> rowBuffer;
  bool stopped = false;

  uint8_t block[255];  // the data sub-block being decoded
};

struct Palette {
  uint32_t entries = 0;  // 0: none in the file
  uint16_t depth = 8;
  uint8_t rgb[3 * 256] = {};
};

bool readTable(Reader &reader, uint8_t flags, Palette &palette) {
  palette.entries = 2u << (flags & 7);
  palette.depth = static_cast<uint16_t>((flags & 7) + 1);
  return reader.file->read(palette.rgb, 3 * palette.entries);
}

bool skipSubBlocks(Reader &reader) {
  for (;;) {
    uint8_t length = 0;
    if (!reader.file->byte(length)) return false;
    if (!length) return true;
    if (!reader.file->skip(length)) return false;
  }
}

// The row after reader.row: the next one, or the next of the interlace
// pass (rows 0, 8, ...; 4, 12, ...; 2, 6, ...; 1, 3, ...).
void advanceRow(Reader &reader) {
  if (!reader.interlaced) {
    ++reader.row;
    return;
  }
  static constexpr uint32_t kStep[] = {8, 8, 4, 2}, kStart[] = {0, 4, 2, 1};
  reader.row += kStep[reader.pass];
  while (reader.row >= reader.height && reader.pass < 3) reader.row = kStart[++reader.pass];
}

// Hands a full row of pixels to the host; false once every row is in or
// the user stopped.
bool finishRow(Reader &reader, const uint8_t *pixels) {
  if (reader.row < reader.height) {
    uint32_t *words = reader.rowBuffer.data();
    const uint32_t width = reader.width;  // the stores below could alias the field
    for (uint32_t x = 0; x < width; ++x) words[x] = pixels[x];
    reader.writeRow(reader.bitmap, 0, reader.row, reader.width, words);
    ++reader.rowsWritten;
    if (!reader.progress->row(reader.rowsWritten)) {
      reader.stopped = true;
      return false;
    }
  }
  advanceRow(reader);
  return reader.rowsWritten < reader.height;
}

// The LZW table. A string is kept as pieces of 8 pixels from its start,
// the last piece shorter: each entry holds its string's last piece (`tail`
// pixels of `piece`), the entry of the string before that piece (kNone when
// there is none), its length and its first pixel. A string is then written
// a piece at a time, 8 bytes a store, and an entry is made from the one
// before it in one step.
struct Table {
  static constexpr uint16_t kNone = 0xFFFF;
  uint8_t piece[kMaxCodes][8];
  uint16_t before[kMaxCodes];
  uint16_t length[kMaxCodes];
  uint8_t tail[kMaxCodes];
  uint8_t first[kMaxCodes];
};

// Decodes the image data into the rows. Each string is written straight
// into the pixel buffer from its end back; the buffer has room past the
// row's end for the longest string and a piece's spare bytes, and what runs
// past the row is the next row's start. Malformed data ends the image as
// the end of the data does: a code beyond the next free entry has no string
// yet. Kept out of its caller, so that its loop has the registers to
// itself.
[[gnu::noinline]] void decode(Reader &reader, uint32_t minimumSize) {
  if (minimumSize > 11) return;  // no code width could hold a clear code and its table
  const uint32_t clear = 1u << minimumSize, eoi = clear + 1, firstFree = clear + 2;
  constexpr uint32_t kNone = Table::kNone;
  const auto owned = std::make_unique<Table>();
  Table &t = *owned;
  const uint8_t mask = static_cast<uint8_t>(reader.pixelMask);
  for (uint32_t code = 0; code < clear; ++code) {
    t.piece[code][0] = t.first[code] = static_cast<uint8_t>(code) & mask;
    t.before[code] = kNone;
    t.length[code] = 1;
    t.tail[code] = 1;
  }
  const uint32_t rowWidth = reader.width;
  std::vector<uint8_t> buffer(size_t{rowWidth} + kMaxCodes + 8);
  uint8_t *const pixels = buffer.data();
  uint32_t width = minimumSize + 1, next = firstFree, limit = 1u << width;
  uint32_t previous = kNone, column = 0;

  // The bits of the sub-blocks, least significant first.
  uint64_t bits = 0;
  uint32_t count = 0;
  const uint8_t *in = reader.block, *inEnd = reader.block;
  bool ended = false;
  for (;;) {
    if (count < width) {
      for (;;) {
        while (in != inEnd && count <= 56) {
          bits |= uint64_t{*in++} << count;
          count += 8;
        }
        if (count >= width || ended) break;
        uint8_t size = 0;
        if (!reader.file->byte(size) || !size || !reader.file->read(reader.block, size)) {
          ended = true;
          break;
        }
        in = reader.block;
        inEnd = reader.block + size;
      }
      if (count < width) return;  // the end of the data reads as the end code
    }
    const uint32_t code = static_cast<uint32_t>(bits) & (limit - 1);
    bits >>= width;
    count -= width;

    if (code == clear) {
      width = minimumSize + 1;
      next = firstFree;
      limit = 1u << width;
      previous = kNone;
      continue;
    }
    if (code == eoi) return;
    // A code of the table is its string; the next free one is the previous
    // string and that string's own first pixel.
    uint32_t link = code;
    const bool repeat = code >= next;
    if (repeat) {
      if (code > next || previous == kNone) return;
      link = previous;
    }
    const uint32_t length = t.length[link];
    uint8_t *out = pixels + column + length - t.tail[link];
    std::memcpy(out, t.piece[link], 8);
    for (uint32_t piece = t.before[link]; piece != kNone; piece = t.before[piece]) {
      out -= 8;
      std::memcpy(out, t.piece[piece], 8);
    }
    const uint8_t first = t.first[link];
    if (repeat) pixels[column + length] = first;
    if (previous != kNone && next < kMaxCodes) {
      // The previous string and one pixel more.
      const uint32_t tail = t.tail[previous];
      if (tail < 8) {
        std::memcpy(t.piece[next], t.piece[previous], 8);
        t.piece[next][tail] = first;
        t.tail[next] = static_cast<uint8_t>(tail + 1);
        t.before[next] = t.before[previous];
      } else {
        t.piece[next][0] = first;
        t.tail[next] = 1;
        t.before[next] = static_cast<uint16_t>(previous);
      }
      t.length[next] = static_cast<uint16_t>(t.length[previous] + 1);
      t.first[next] = t.first[previous];
      if (++next == limit && width < 12) {
        ++width;
        limit <<= 1;
      }
    }
    previous = code;
    column += length + (repeat ? 1u : 0u);
    if (column >= rowWidth) {
      uint32_t start = 0;
      while (column - start >= rowWidth) {
        if (!finishRow(reader, pixels + start)) return;
        start += rowWidth;
      }
      column -= start;
      std::memmove(pixels, pixels + start, column);
    }
  }
}

void *readImage(Reader &reader, void *target, NewBitmapFunc newBitmap, FreeBitmapFunc freeBitmap, void *requester) {
  uint8_t header[13];
  if (!reader.file->read(header, sizeof header)) return nullptr;
  Palette global;
  if ((header[10] & 0x80) && !readTable(reader, header[10], global)) return nullptr;
  for (;;) {
    uint8_t kind = 0;
    if (!reader.file->byte(kind) || kind == ';') return nullptr;
    if (kind == '!') {
      uint8_t label = 0;
      if (!reader.file->byte(label) || !skipSubBlocks(reader)) return nullptr;
      continue;
    }
    if (kind == ',') break;
  }
  uint8_t descriptor[9];
  if (!reader.file->read(descriptor, sizeof descriptor)) return nullptr;
  reader.width = static_cast<uint32_t>(descriptor[4] | descriptor[5] << 8);
  reader.height = static_cast<uint32_t>(descriptor[6] | descriptor[7] << 8);
  reader.interlaced = (descriptor[8] & 0x40) != 0;
  Palette local;
  if ((descriptor[8] & 0x80) && !readTable(reader, descriptor[8], local)) return nullptr;
  const Palette &palette = local.entries ? local : global;
  uint8_t minimumSize = 0;
  if (!reader.file->byte(minimumSize)) return nullptr;

  // Without a colour table the codes' own range gives a grey ramp.
  Palette ramp;
  const Palette *used = &palette;
  if (!palette.entries) {
    ramp.depth = static_cast<uint16_t>(std::clamp<uint8_t>(minimumSize, 1, 8));
    ramp.entries = 1u << ramp.depth;
    for (uint32_t i = 0; i < ramp.entries; ++i)
      ramp.rgb[3 * i] = ramp.rgb[3 * i + 1] = ramp.rgb[3 * i + 2] = static_cast<uint8_t>(i * 255 / (ramp.entries - 1));
    used = &ramp;
  }
  reader.pixelMask = used->entries - 1;

  bm::Progress progress(requester, reader.height, reader.height * 5 / 100);
  reader.progress = &progress;
  const TagItem create[] = {
      {BMATTR_ColorModel, TVD_BITMAP_PALETTE},
      {BMATTR_XResolution, 75},
      {BMATTR_YResolution, 75},
      {BMATTR_PaletteCount, used->entries},
      {MOD_BitmapPalette, reinterpret_cast<uintptr_t>(used->rgb)},
      {TAG_END, 0},
  };
  reader.bitmap = newBitmap(target, reader.width, reader.height, used->depth, create);
  if (!reader.bitmap) return nullptr;
  reader.rowBuffer.assign(reader.width, 0);
  decode(reader, minimumSize);
  if (reader.stopped) {
    if (freeBitmap) freeBitmap(reader.bitmap);
    return nullptr;
  }
  progress.done(reader.height);
  return reader.bitmap;
}

}  // namespace

uintptr_t load(apphandle app, const TagItem *tags) {
  auto *file = reinterpret_cast<FileHandle *>(TVModule_Tag(tags, MODTAG_File, 0));
  const auto *host = reinterpret_cast<const ModuleFunction *>(TVModule_Tag(tags, MODTAG_HostFunctions, 0));
  if (!file || !host) return 0;
  const auto newBitmap = bm::hostFunction<NewBitmapFunc>(host, bm::kHostNewBitmap);
  const auto freeBitmap = bm::hostFunction<FreeBitmapFunc>(host, bm::kHostFreeBitmap);
  Reader reader;
  reader.app = app;
  reader.writeRow = bm::hostFunction<RowFunc>(host, bm::kHostWriteRow);
  if (!newBitmap || !reader.writeRow) return 0;
  bool resolved = true;
  void *target = bm::callTarget(host, tags, MODCMD_Load, true, resolved);
  if (!resolved) return 0;
  try {
    bm::FileReader input(file);
    reader.file = &input;
    return reinterpret_cast<uintptr_t>(readImage(reader, target, newBitmap, freeBitmap,
                                                 reinterpret_cast<void *>(TVModule_Tag(tags, MODTAG_Progress, 0))));
  } catch (const std::bad_alloc &) {
    TV_dprintf(app, "GIF: out of memory while loading\n");
    if (reader.bitmap && freeBitmap) freeBitmap(reader.bitmap);
    return 0;
  }
}

}  // namespace talvenor::gif
