// The GIF reader: the screen descriptor and colour tables, the blocks up to
// the first image, and the image's LZW data decoded into the bitmap's rows.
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
  uint32_t pass = 0, row = 0, rowsWritten = 0, column = 0;
  std::vector<uint32_t> rowBuffer;
  bool stopped = false;

  // The data sub-blocks and the bits taken from them.
  uint8_t block[255];
  uint32_t blockLength = 0, blockAt = 0;
  bool dataEnded = false;
  uint32_t bits = 0, bitCount = 0;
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

// The next code of `width` bits, least significant bit first across the
// sub-blocks; the end of the data reads as `eoi`.
uint32_t nextCode(Reader &reader, uint32_t width, uint32_t eoi) {
  while (reader.bitCount < width) {
    if (reader.blockAt == reader.blockLength) {
      uint8_t length = 0;
      if (reader.dataEnded || !reader.file->byte(length) || !length || !reader.file->read(reader.block, length)) {
        reader.dataEnded = true;
        return eoi;
      }
      reader.blockLength = length;
      reader.blockAt = 0;
    }
    reader.bits |= static_cast<uint32_t>(reader.block[reader.blockAt++]) << reader.bitCount;
    reader.bitCount += 8;
  }
  const uint32_t code = reader.bits & ((1u << width) - 1);
  reader.bits >>= width;
  reader.bitCount -= width;
  return code;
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

// Hands a full row to the host; false once every row is in or the user
// stopped.
bool finishRow(Reader &reader) {
  reader.column = 0;
  if (reader.row < reader.height) {
    reader.writeRow(reader.bitmap, 0, reader.row, reader.width, reader.rowBuffer.data());
    ++reader.rowsWritten;
    if (!reader.progress->row(reader.rowsWritten)) {
      reader.stopped = true;
      return false;
    }
  }
  advanceRow(reader);
  return reader.rowsWritten < reader.height;
}

// Decodes the image data into the rows. Malformed data ends the image as
// the end of the data does: a code beyond the next free entry has no string
// yet, and a chain longer than the table cannot be a string of it.
void decode(Reader &reader, uint32_t minimumSize) {
  if (minimumSize > 11) return;  // no code width could hold a clear code and its table
  const uint32_t clear = 1u << minimumSize, eoi = clear + 1;
  uint32_t width = minimumSize + 1, next = clear + 2, limit = 1u << width;
  std::vector<uint16_t> prefix(kMaxCodes), stack(kMaxCodes), length(kMaxCodes, 1);
  std::vector<uint8_t> suffix(kMaxCodes);
  int32_t previous = -1;
  uint32_t firstPixel = 0;
  for (;;) {
    uint32_t code = nextCode(reader, width, eoi);
    if (code == eoi) return;
    if (code == clear) {
      width = minimumSize + 1;
      next = clear + 2;
      limit = 1u << width;
      previous = -1;
      continue;
    }
    // A string that ends inside the row is written in place from its end;
    // one that runs into the next row goes through the stack.
    if (code < next || (code == next && previous >= 0)) {
      const bool repeat = code == next;
      uint32_t link = repeat ? static_cast<uint32_t>(previous) : code;
      const uint32_t size = length[link] + (repeat ? 1u : 0u);
      if (reader.column + size < reader.width) {
        uint32_t *out = reader.rowBuffer.data() + reader.column + size - 1;
        if (repeat) *out-- = firstPixel;
        while (link >= clear + 2) {
          *out-- = suffix[link];
          link = prefix[link];
        }
        firstPixel = link & reader.pixelMask;
        *out = firstPixel;
        reader.column += size;
        if (previous >= 0 && next < kMaxCodes) {
          prefix[next] = static_cast<uint16_t>(previous);
          suffix[next] = static_cast<uint8_t>(firstPixel);
          length[next] = static_cast<uint16_t>(length[previous] + 1);
          ++next;
          if (next == limit && width < 12) {
            ++width;
            limit <<= 1;
          }
        }
        previous = static_cast<int32_t>(code);
        continue;
      }
    }
    uint32_t depth = 0;
    uint32_t start = code;
    if (code >= next) {
      if (code > next || previous < 0) return;
      stack[depth++] = static_cast<uint16_t>(firstPixel);
      start = static_cast<uint32_t>(previous);
    }
    while (start >= clear + 2 && start < next) {
      if (depth == kMaxCodes - 1) return;
      stack[depth++] = suffix[start];
      start = prefix[start];
    }
    if (start >= clear) return;  // the clear or end code inside a string
    firstPixel = start & reader.pixelMask;
    stack[depth++] = static_cast<uint16_t>(firstPixel);
    while (depth) {
      reader.rowBuffer[reader.column++] = stack[--depth];
      if (reader.column == reader.width && !finishRow(reader)) return;
    }
    if (previous >= 0 && next < kMaxCodes) {
      prefix[next] = static_cast<uint16_t>(previous);
      suffix[next] = static_cast<uint8_t>(firstPixel);
      length[next] = static_cast<uint16_t>(length[previous] + 1);
      ++next;
      if (next == limit && width < 12) {
        ++width;
        limit <<= 1;
      }
    }
    previous = static_cast<int32_t>(code);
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
