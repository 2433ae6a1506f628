// The TIFF reader: the header and the wrappers it looks through, the first
// image file directory, the checks with their alerts, and the new bitmap
// whose rows the strips fill.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "pieces.h"
#include "tiff.h"

namespace talvenor::tiff {

// The table is indexed by the TIFF type number, 0 to 12. Type 0 and types above 12 give 0, which
// entryData refuses as a type it cannot size; outOfLine alone would take such an entry for one
// held in its field.
uint32_t typeSize(uint16_t type) {
  static constexpr uint8_t kSizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
  return type < std::size(kSizes) ? kSizes[type] : 0;
}

namespace {

// A strip buffer beyond this is taken as memory that cannot be had: no
// image of 65,535 pixels square with five samples needs more for a strip
// of the rows a writer sensibly puts in one.
constexpr uint64_t kLargestBuffer = 1ull << 30;

// A directory entry, with tag, type and count already in the host's order. The field stays as the
// file's four raw bytes, because its meaning depends on type and count: a SHORT lies in its first
// two bytes in either byte order, while an offset uses all four.
struct Entry {
  uint16_t tag, type;
  uint32_t count;
  uint8_t field[4];
};

// Built from single bytes, so neither the host's byte order nor the alignment of p matters. The
// bytes 01 00 give 256 in a big-endian file and 1 in a little-endian one.
uint16_t get16(const Reader &reader, const uint8_t *p) {
  return reader.bigEndian ? static_cast<uint16_t>(p[0] << 8 | p[1]) : static_cast<uint16_t>(p[1] << 8 | p[0]);
}
uint32_t get32(const Reader &reader, const uint8_t *p) {
  return reader.bigEndian ? static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
                                static_cast<uint32_t>(p[2]) << 8 | p[3]
                          : static_cast<uint32_t>(p[3]) << 24 | static_cast<uint32_t>(p[2]) << 16 |
                                static_cast<uint32_t>(p[1]) << 8 | p[0];
}

// The sum is made in 64 bits, so a position near the 32-bit limit cannot wrap round and pass the
// test. A read that ends exactly at the file's end is allowed. reader.fileSize must be set before
// the first call.
bool readAt(Reader &reader, uint64_t position, void *buffer, uint32_t length) {
  if (position + length > reader.fileSize) return false;
  return TV_SeekFile(reader.file, static_cast<int32_t>(position), OSFILE_SEEK_START) &&
         TV_ReadFile(reader.file, buffer, length) != 0;
}

// The entry's data: its field, or the bytes it points to.
bool entryData(Reader &reader, const Entry &entry, std::vector<uint8_t> &data) {
  // Widened before multiplying: 0x40000001 LONGs would wrap to 4 bytes in 32 bits and pass for a
  // value held in the field.
  const uint64_t size = static_cast<uint64_t>(typeSize(entry.type)) * entry.count;
  if (!typeSize(entry.type)) return false;
  // All four bytes are copied however few are used, so reading value 0, or the whole field through
  // get32, stays inside data even when the count is 0.
  if (size <= 4) {
    data.assign(entry.field, entry.field + 4);
    return true;
  }
  // Tested before the resize, so a count the file cannot hold is refused without asking for
  // gigabytes of memory.
  if (size > reader.fileSize) return false;
  data.resize(static_cast<size_t>(size));
  // Offsets in the file count from the TIFF header, not from the start of the file, so base must
  // be added for a wrapped image.
  return readAt(reader, static_cast<uint64_t>(reader.base) + get32(reader, entry.field), data.data(),
                static_cast<uint32_t>(size));
}

// Four bytes or fewer sit in the entry itself; two SHORTs do, while one RATIONAL of 8 bytes does
// not.
bool outOfLine(const Entry &entry) { return static_cast<uint64_t>(typeSize(entry.type)) * entry.count > 4; }

// Value i of BYTE, SHORT or LONG data in the file's byte order.
uint32_t valueAt(const Reader &reader, const Entry &entry, const std::vector<uint8_t> &data, size_t i) {
  // The caller must keep i below the entry's count, or at 0 for the copied field, and must have
  // tested the type: whatever is not BYTE, UNDEFINED or SHORT is read here as a LONG.
  switch (entry.type) {
    case TypeByte:
    case TypeUndefined: return data[i];
    case TypeShort: return get16(reader, data.data() + 2 * i);
    default: return get32(reader, data.data() + 4 * i);
  }
}

bool integral(uint16_t type) {
  return type == TypeByte || type == TypeShort || type == TypeLong || type == TypeUndefined;
}

// The first value of a single-value tag.
bool single(Reader &reader, const Entry &entry, uint32_t &value) {
  // An array is accepted and its first value taken: BitsPerSample of 8, 8, 8 is six bytes out of
  // line, is read whole and gives 8. Other types give the field's four bytes as one number, and
  // are refused when their data lie elsewhere. On failure value is left as it was.
  std::vector<uint8_t> data;
  if (!entryData(reader, entry, data)) return false;
  if (integral(entry.type)) {
    value = valueAt(reader, entry, data, 0);
    return true;
  }
  if (outOfLine(entry)) return false;
  value = get32(reader, data.data());
  return true;
}

// entryData has held the count against the file's size before values is resized. A count of 0
// succeeds with an empty array, which stripsCover then refuses.
bool offsets(Reader &reader, const Entry &entry, std::vector<uint32_t> &values) {
  if (entry.type != TypeShort && entry.type != TypeLong && entry.type != TypeByte) return false;
  std::vector<uint8_t> data;
  if (!entryData(reader, entry, data)) return false;
  values.resize(entry.count);
  for (uint32_t i = 0; i < entry.count; ++i) values[i] = valueAt(reader, entry, data, i);
  return true;
}

// A resolution: a RATIONAL's quotient, or a value held in the field. A
// denominator of 0 keeps the default, and so does a quotient of 0: no
// file means a picture of no size.
bool resolution(Reader &reader, const Entry &entry, uint16_t &value) {
  std::vector<uint8_t> data;
  if (!entryData(reader, entry, data)) return false;
  uint32_t dpi = 0;
  if (entry.type == TypeRational && entry.count) {
    // One RATIONAL takes 8 bytes, so with a count of at least 1 both halves are in data. 3000000
    // over 10000 gives 300; the fraction of a quotient is dropped.
    const uint32_t numerator = get32(reader, data.data()), denominator = get32(reader, data.data() + 4);
    if (denominator) dpi = numerator / denominator;
  } else if (!outOfLine(entry)) {
    dpi = integral(entry.type) ? valueAt(reader, entry, data, 0) : get32(reader, data.data());
  }
  // Masked before the test for 0, so a value such as 65536, whose low 16 bits are 0, also keeps
  // the default.
  dpi &= 0xFFFF;
  if (dpi) value = static_cast<uint16_t>(dpi);
  return true;
}

// The colour map: all reds, then all greens, then all blues, as RGB
// triples of 2^bits entries. A map shorter than that is refused rather than
// read past its end.
bool colorMap(Reader &reader, const Entry &entry) {
  // Even the map of a 1-bit image, 3 times 2 entries, takes 6 bytes as BYTEs and cannot fit in the
  // field.
  if (!outOfLine(entry)) return false;
  if (reader.bitsPerSample > 8) return true;  // the checks refuse the file with their alert
  // This uses the BitsPerSample taken so far, so that entry has to come before the map in the
  // directory, as it does when tags are in ascending order. The limit of 8 above keeps n at 256 or
  // less.
  const uint32_t n = 1u << reader.bitsPerSample;
  if (entry.count < 3 * n) {
    TV_dprintf(reader.app, "TIFF: ColorMap of %u values for %u entries\n", entry.count, n);
    return false;
  }
  std::vector<uint8_t> data;
  if (!entryData(reader, entry, data)) return false;
  // Keeps the top byte of each value: 0xFFFF as a SHORT becomes 255 after a shift by 8, and a LONG
  // needs 24.
  const unsigned shift = entry.type == TypeShort ? 8 : entry.type == TypeLong ? 24 : 0;
  if (entry.type != TypeByte && entry.type != TypeShort && entry.type != TypeLong) return false;
  reader.colorMap.resize(3 * n);
  // Turns three planes into triples. With 256 entries, the green of entry 5 is value 256 + 5 = 261
  // in the file and goes to byte 3 * 5 + 1 = 16.
  for (uint32_t i = 0; i < n; ++i)
    for (uint32_t c = 0; c < 3; ++c)
      reader.colorMap[3 * i + c] = static_cast<uint8_t>(valueAt(reader, entry, data, c * n + i) >> shift);
  return true;
}

bool iccProfile(Reader &reader, const Entry &entry) {
  if (!outOfLine(entry)) return false;
  std::vector<uint8_t> data;
  if (!entryData(reader, entry, data)) return false;
  TV_dprintf(reader.app, "TIFFTAG_ICCPROFILE %X, %d\n", static_cast<unsigned>(reinterpret_cast<uintptr_t>(data.data())),
             static_cast<int>(data.size()));
  // Only the first profile that opens is kept, so a second entry cannot replace a handle that load
  // has still to close. A profile that does not open leaves the handle null and the image still
  // loads.
  if (reader.display && !reader.profile)
    reader.profile = TVD_OpenColorProfileData(reader.display, data.data(), static_cast<uint32_t>(data.size()));
  return true;
}

// Stores one entry in the reader. False ends the whole load, so it is kept for entries that are
// needed but cannot be read; unknown tags give true. When a single-value tag or a strip array
// appears twice, the later one wins.
bool takeEntry(Reader &reader, const Entry &entry) {
  uint32_t value = 0;
  const auto short16 = [&](uint16_t &field) {
    if (!single(reader, entry, value)) return false;
    field = static_cast<uint16_t>(value);
    return true;
  };
  switch (entry.tag) {
    case TagWidth: return single(reader, entry, reader.width);
    case TagHeight: return single(reader, entry, reader.height);
    case TagBitsPerSample: return short16(reader.bitsPerSample);
    case TagCompression: return short16(reader.compression);
    case TagPhotometric:
      if (!short16(reader.photometric)) return false;
      // The number of samples that carry colour: 3 for RGB, 4 for CMYK, 1 for grey and palette
      // images. check compares it with SamplesPerPixel, and readImage derives the bitmap's depth
      // from it.
      reader.colorSamples = reader.photometric == 2 ? 3 : reader.photometric == 5 ? 4 : 1;
      return true;
    case TagStripOffsets:
    // The flag separates a missing tag, which check reports with an alert, from an array that is
    // present but too short, which stripsCover refuses with debug text only.
    case TagOldStripOffsets: reader.stripOffsetsRead = true; return offsets(reader, entry, reader.stripOffsets);
    case TagSamplesPerPixel: return short16(reader.samplesPerPixel);
    case TagRowsPerStrip: return single(reader, entry, reader.rowsPerStrip);
    case TagStripByteCounts: reader.stripCountsRead = true; return offsets(reader, entry, reader.stripByteCounts);
    case TagXResolution: return resolution(reader, entry, reader.xResolution);
    case TagYResolution: return resolution(reader, entry, reader.yResolution);
    case TagPlanar: return short16(reader.planar);
    case TagPredictor: return short16(reader.predictor);
    case TagColorMap: return colorMap(reader, entry);
    case TagTileWidth: return single(reader, entry, reader.tileWidth);
    case TagTileLength: return single(reader, entry, reader.tileLength);
    case TagTileOffsets:
    // The tile arrays are not read; that one is present is enough for check to refuse the file as
    // tiled.
    case TagTileByteCounts: reader.tiles = true; return true;
    case TagExtraSamples:
      // The number of extra samples is the entry's count, so its values are not needed. The clamp
      // keeps a huge count from turning negative, which check would take for a missing tag.
      reader.extraSamples = static_cast<int32_t>(std::min<uint32_t>(entry.count, INT32_MAX));
      return true;
    case TagICCProfile: return iccProfile(reader, entry);
    default: return true;  // Software and everything else is passed over
  }
}

// Finds the TIFF header and sets base, bigEndian and directory, which the later reads depend on.
// The byte-order mark is looked for at the file's current position first, then behind one of two
// kinds of wrapper.
bool readHeader(Reader &reader) {
  const uint32_t start = TV_GetFilePos(reader.file);
  uint8_t bytes[8];
  if (!readAt(reader, start, bytes, 2)) return false;
  uint64_t base = start;
  // The header of a DOS EPS file, which holds the position of its TIFF preview at byte 20. That
  // number is little-endian whatever the TIFF's own order, and bigEndian is not set yet, so it is
  // put together by hand.
  if (bytes[0] == 0xC5 && bytes[1] == 0xD0) {
    if (!readAt(reader, static_cast<uint64_t>(start) + 20, bytes, 4)) return false;
    base =
        static_cast<uint64_t>(start) + (static_cast<uint32_t>(bytes[3]) << 24 | static_cast<uint32_t>(bytes[2]) << 16 |
                                        static_cast<uint32_t>(bytes[1]) << 8 | bytes[0]);
    if (!readAt(reader, base, bytes, 2)) return false;
  } else if (!(bytes[0] == 'I' && bytes[1] == 'I') && !(bytes[0] == 'M' && bytes[1] == 'M')) {
    base = static_cast<uint64_t>(start) + 128;
    if (!readAt(reader, base, bytes, 2)) return false;
  }
  if (base + 8 > reader.fileSize) return false;
  reader.base = static_cast<uint32_t>(base);
  // Must be set before get32 below, which reads the directory's offset in this order.
  reader.bigEndian = !(bytes[0] == 'I' && bytes[1] == 'I');
  if (!readAt(reader, base + 2, bytes + 2, 6)) return false;
  reader.directory = get32(reader, bytes + 4);
  return true;
}

bool readDirectory(Reader &reader) {
  const uint64_t at = static_cast<uint64_t>(reader.base) + reader.directory;
  uint8_t count[2];
  if (!readAt(reader, at, count, 2)) return false;
  const uint16_t entries = get16(reader, count);
  if (!entries) return false;
  // An entry is 12 bytes, so even 65535 entries make a table of 786,420 bytes and the size fits 32
  // bits. The whole table is read at once, before entryData moves the file position.
  std::vector<uint8_t> table(static_cast<size_t>(entries) * 12);
  if (!readAt(reader, at + 2, table.data(), static_cast<uint32_t>(table.size()))) return false;
  // Entries are taken in file order, which matters to colorMap; the first one that fails ends the
  // load.
  for (uint16_t i = 0; i < entries; ++i) {
    const uint8_t *p = table.data() + 12 * static_cast<size_t>(i);
    Entry entry{get16(reader, p), get16(reader, p + 2), get32(reader, p + 4), {p[8], p[9], p[10], p[11]}};
    if (!takeEntry(reader, entry)) {
      TV_dprintf(reader.app, "TIFF: entry %u of tag %u cannot be read\n", i, entry.tag);
      return false;
    }
  }
  return true;
}

// Shows a refusal to the user with up to three numbers, the size of args. Without a string table,
// or when a string is missing, only the debug line is written.
void alert(Reader &reader, Alert message, std::initializer_list<int32_t> values) {
  const char *format = reader.strings ? TV_GetString(reader.strings, 101, message) : nullptr;
  const char *button = reader.strings ? TV_GetString(reader.strings, 101, AlertStop) : nullptr;
  TV_dprintf(reader.app, "TIFF: file refused (%d)\n", message);
  if (!format || !button) return;
  uintptr_t args[3] = {};
  size_t n = 0;
  // Widened through the signed type, so that a negative number is still negative in the
  // requester's argument.
  for (const int32_t value : values) args[n++] = static_cast<uintptr_t>(static_cast<intptr_t>(value));
  TV_AlertRequesterA(reader.strings, reader.window, ALERT_ERROR, format, button, args);
}

// The Part's checks, in their order; the first that fails shows its alert.
bool check(Reader &reader) {
  // The order matters beyond the choice of alert: later code divides by rowsPerStrip and
  // multiplies by width and height, and relies on their being nonzero and within 65535 here.
  if (!reader.width) return alert(reader, AlertNoWidth, {}), false;
  if (!reader.height) return alert(reader, AlertNoHeight, {}), false;
  if (reader.width > 65535 || reader.height > 65535)
    return alert(reader, AlertSize,
                 {static_cast<int32_t>(std::min<uint32_t>(reader.width, INT32_MAX)),
                  static_cast<int32_t>(std::min<uint32_t>(reader.height, INT32_MAX))}),
           false;
  if (!reader.rowsPerStrip || !reader.stripOffsetsRead || !reader.stripCountsRead)
    return alert(reader, AlertNoStrips, {}), false;
  if (reader.tiles || reader.tileWidth || reader.tileLength) return alert(reader, AlertTiled, {}), false;
  if (reader.compression != kCompressionNone && reader.compression != kCompressionCCITT &&
      reader.compression != kCompressionLZW && reader.compression != kCompressionPackBits)
    return alert(reader, AlertCompression, {reader.compression}), false;
  if (reader.predictor != 1 && reader.predictor != 2) return alert(reader, AlertPredictor, {reader.predictor}), false;
  if (reader.planar != 1) return alert(reader, AlertPlanar, {reader.planar}), false;
  if (reader.bitsPerSample > 8) return alert(reader, AlertBitsPerSample, {reader.bitsPerSample}), false;
  // With ExtraSamples present the counts must match exactly: RGB with one extra sample needs 4 - 1
  // = 3. Without the tag, samples beyond the colour ones are accepted, and readImage may use them
  // as alpha.
  if ((reader.extraSamples >= 0 && reader.colorSamples != reader.samplesPerPixel - reader.extraSamples) ||
      reader.colorSamples > reader.samplesPerPixel)
    return alert(reader, AlertSamples, {reader.samplesPerPixel, reader.extraSamples, reader.colorSamples}), false;
  switch (reader.photometric) {
    case kWhiteIsZero:
    case kBlackIsZero:
      reader.colorModel = reader.bitsPerSample == 1 && reader.colorSamples == 1 ? TVD_BITMAP_BW : TVD_BITMAP_GREY;
      return true;
    case 2: reader.colorModel = TVD_BITMAP_RGB; return true;
    case 3:
      // A palette image without a ColorMap leaves the switch and gets the photometric alert.
      if (reader.colorMap.empty()) break;
      reader.colorModel = TVD_BITMAP_PALETTE;
      return true;
    case 5: reader.colorModel = TVD_BITMAP_CMYK; return true;
    default: break;
  }
  return alert(reader, AlertPhotometric, {reader.photometric}), false;
}

// Both strip arrays must hold a strip for every row the image has.
bool stripsCover(const Reader &reader) {
  // Rounds up for a short last strip: 1000 rows at 64 a strip give 1063 / 64 = 16. A RowsPerStrip
  // at or above the height, such as the 0xFFFFFFFF that stands for one strip, is answered first.
  // Arrays longer than needed are accepted.
  const uint64_t needed = reader.rowsPerStrip >= reader.height
                              ? 1
                              : (reader.height + uint64_t{reader.rowsPerStrip} - 1) / reader.rowsPerStrip;
  if (needed > 65535 || reader.stripOffsets.size() < needed || reader.stripByteCounts.size() < needed) {
    TV_dprintf(reader.app, "TIFF: %u rows need %u strips: %u offsets, %u byte counts\n", reader.height,
               static_cast<unsigned>(needed), static_cast<unsigned>(reader.stripOffsets.size()),
               static_cast<unsigned>(reader.stripByteCounts.size()));
    return false;
  }
  return true;
}

// Workers decoding strips ahead: for a compressed image of a few megabytes
// in strips of modest size, on a process with cores to spare beside the one
// handing the rows over (uncompressed strips are only copied). A strip of its own in memory for each worker and
// a few more is what it costs.
unsigned stripWorkers(const Reader &reader) {
  // UINTPTR_MAX means that the caller gave no number. One that is given skips the tests below: 0
  // turns the workers off, and values above 16 become 16.
  if (reader.stripWorkers != UINTPTR_MAX) return static_cast<unsigned>(std::min<uintptr_t>(reader.stripWorkers, 16));
  constexpr uint64_t kLargeImage = 4u << 20, kLargestStrip = 1u << 20;
  constexpr unsigned kMostWorkers = 4;
  const uint64_t stripBytes = uint64_t{reader.bytesPerRow} * std::min(reader.rowsPerStrip, reader.height);
  // The last test asks for more than about eight strips: at a height of 1000, 125 rows a strip is
  // refused and 124 passes.
  if (reader.compression == kCompressionNone || uint64_t{reader.bytesPerRow} * reader.height < kLargeImage ||
      stripBytes > kLargestStrip || reader.rowsPerStrip >= reader.height / 8)
    return 0;
  // Workers only help on cores that are otherwise idle: on a machine whose
  // run queue already fills them, a worker runs late and its strip is
  // decoded again here, which only takes time from this thread.
  const unsigned cores = zlib::usableCores();
  double load = 0;
  // If the load average cannot be had, all usable cores count as idle.
  const double idle = getloadavg(&load, 1) == 1 ? cores - load : cores;
  // One idle core is left to the loading thread. With 8 cores and a load of 2.5, idle is 5.5 and 5
  // - 1 = 4 workers start; with a load of 5.5 idle is 2.5 and none do. A load above the core count
  // makes idle negative and also gives 0.
  return idle < 3 ? 0 : std::min(static_cast<unsigned>(idle) - 1, kMostWorkers);
}

// Clearing the pointer makes a second call do nothing, so the handler in load can call this
// whatever state readImage left.
void failBitmap(Reader &reader) {
  if (reader.bitmap && reader.freeBitmap) reader.freeBitmap(reader.bitmap);
  reader.bitmap = nullptr;
}

void *readImage(Reader &reader, void *target, NewBitmapFunc newBitmap) {
  // Each step uses what the one before stored, and the first failure ends the chain before a
  // bitmap exists.
  if (!readHeader(reader) || !readDirectory(reader) || !check(reader) || !stripsCover(reader)) return nullptr;
  // Depth counts only the colour samples, bitsPerPixel every sample stored: RGB with alpha at 8
  // bits has a depth of 24 but 32 bits a pixel.
  reader.depth = static_cast<uint16_t>(reader.colorSamples * reader.bitsPerSample);
  reader.bitsPerPixel = static_cast<uint32_t>(reader.bitsPerSample) * reader.samplesPerPixel;
  // Rows end on a whole byte: 10 pixels of 1 bit take (10 + 7) / 8 = 2 bytes.
  const uint64_t bytesPerRow = (static_cast<uint64_t>(reader.bitsPerPixel) * reader.width + 7) / 8;
  const uint64_t stripRows = std::min(reader.rowsPerStrip, reader.height);
  // Tested in 64 bits before bytesPerRow is narrowed, so the narrowing below loses nothing.
  if (bytesPerRow * (stripRows + 1) > kLargestBuffer) return nullptr;
  reader.bytesPerRow = static_cast<uint32_t>(bytesPerRow);
  reader.alpha = reader.writeRowA && reader.samplesPerPixel > reader.colorSamples;
  if (reader.compression == kCompressionLZW) {
    // The loading thread's own table. It is needed even with workers, since that thread also
    // decodes strips that no worker has finished.
    primeLzw(reader.lzwTable);
  }
  // Zeroed so that a first strip which leaves bytes in place shows zeros rather than chance
  // memory.
  reader.stripBuffer.assign(static_cast<size_t>(bytesPerRow * (stripRows + 1)), 0);

  const bool palette = reader.colorModel == TVD_BITMAP_PALETTE;
  // For images without a palette the two palette entries become TAG_IGNORE, which tag lists skip,
  // so one array serves every colour model.
  const TagItem tags[] = {
      {BMATTR_ColorModel, reader.colorModel},
      {BMATTR_XResolution, reader.xResolution},
      {BMATTR_YResolution, reader.yResolution},
      {BMATTR_Alpha, reader.alpha ? 1u : 0u},
      {MOD_ColorProfileHandle, reinterpret_cast<uintptr_t>(reader.profile)},
      {palette ? BMATTR_PaletteCount : TAG_IGNORE, palette ? reader.colorMap.size() / 3 : 0},
      {palette ? MOD_BitmapPalette : TAG_IGNORE, reinterpret_cast<uintptr_t>(reader.colorMap.data())},
      {TAG_END, 0},
  };
  reader.bitmap = newBitmap(target, reader.width, reader.height, reader.depth, tags);
  if (!reader.bitmap) return nullptr;
  reader.bytesPerPixel = 4;
  // The bitmap is asked for its real pixel size only when the host has writeRowA; otherwise 4
  // stands.
  if (reader.writeRowA) {
    uint16_t bytes = 0;
    const TagItem ask[] = {{BMATTR_BytesPerPixel, reinterpret_cast<uintptr_t>(&bytes)}, {TAG_END, 0}};
    reader.getAttr(reader.bitmap, ask);
    reader.bytesPerPixel = bytes;
  }
  // The unpacker writes up to five bytes a pixel whatever the bitmap says.
  reader.rowBuffer.assign((std::max<size_t>(reader.bytesPerPixel, 5)) * (reader.width + 1), 0);
  // Five percent of the rows: 50 for a height of 1000. Below 20 rows the division gives 0, and the
  // lower limit makes it 1.
  reader.progressInterval = std::max<uint32_t>(reader.height * 5 / 100, 1);
  reader.progressLeft = reader.progressInterval;
  if (reader.progress) {
    TV_BusyRequester(reader.progress, BUSYREQ_SET, PROGREQ_BarDisabled, 0, PROGREQ_ButtonDisabled, 0, PROGREQ_Total,
                     reader.height, PROGREQ_Current, 0, TAG_END);
    TV_BusyRequester(reader.progress, BUSYREQ_OPEN, TAG_END);
  }
  reader.row = 0;
  // The answer is 1 when all rows were handed over, 0 when decoding stopped, and -1 when no worker
  // could start. In that last case no row has been handed over yet, so the plain loop below can
  // still begin at row 0.
  if (const unsigned workers = stripWorkers(reader); workers && rowsStandAlone(reader)) {
    const int32_t decoded = decodeStripsAhead(reader, workers);
    if (decoded == 0) failBitmap(reader);
    if (decoded >= 0) return reader.bitmap;
  }
  // The loop ends through decodeStrip moving reader.row forward. stripsCover has made sure that
  // both arrays have an element for each strip needed and that the number fits 16 bits.
  for (uint16_t strip = 0; reader.row < reader.height; ++strip) {
    if (!decodeStrip(reader, strip)) {
      failBitmap(reader);
      return nullptr;
    }
  }
  return reader.bitmap;
}

}  // namespace

// Gathers the host's functions and the caller's tags into a Reader, runs readImage and gives the
// bitmap as an integer, or 0 when the load is refused or fails.
uintptr_t load(apphandle app, const TagItem *tags) {
  // Declared outside the try block, so the handler can still free a half-filled bitmap and the
  // profile can be closed after it.
  Reader reader;
  void *bitmap = nullptr;
  try {
    const auto *host = reinterpret_cast<const ModuleFunction *>(TVModule_Tag(tags, MODTAG_HostFunctions, 0));
    reader.file = reinterpret_cast<FileHandle *>(TVModule_Tag(tags, MODTAG_File, 0));
    if (!host || !reader.file) return 0;
    const auto *instance = reinterpret_cast<const Instance *>(TVModule_Tag(tags, MODTAG_Instance, 0));
    reader.app = app;
    reader.strings = instance ? instance->strings : nullptr;
    reader.window = reinterpret_cast<WindowHandle *>(TVModule_Tag(tags, MODTAG_Window, 0));
    reader.display = reinterpret_cast<TVD_Display *>(TVModule_Tag(tags, kTagDisplay, 0));
    reader.progress = reinterpret_cast<void *>(TVModule_Tag(tags, MODTAG_Progress, 0));
    reader.stripWorkers = TVModule_Tag(tags, kTagStripWorkers, UINTPTR_MAX);
    reader.getAttr = hostFunction<AttrFunc>(host, kHostGetAttr);
    reader.writeRowA = hostFunction<RowAFunc>(host, kHostWriteRowA);
    reader.writeRow = hostFunction<RowFunc>(host, kHostWriteRow);
    reader.freeBitmap = hostFunction<FreeBitmapFunc>(host, kHostFreeBitmap);
    const auto newBitmap = hostFunction<NewBitmapFunc>(host, kHostNewBitmap);
    const auto resolve = hostFunction<ResolveFunc>(host, kHostResolve);
    // One of the two row functions is enough, but the attribute and new-bitmap functions are
    // required.
    if (!reader.getAttr || !newBitmap || (!reader.writeRowA && !reader.writeRow)) return 0;
    void *target = reinterpret_cast<void *>(TVModule_Tag(tags, MODTAG_Object, 0));
    if (target && resolve) {
      target = resolve(1, MODSUB_FILTER_BITMAP, MODCMD_Load, tags);
      if (!target) return 0;
    }
    // Has to come before readImage, because readAt checks every read against it.
    reader.fileSize = TV_GetFileSizeFH(reader.file);
    bitmap = readImage(reader, target, newBitmap);
  } catch (const std::bad_alloc &) {
    TV_dprintf(app, "TIFF: out of memory while loading\n");
    failBitmap(reader);
    bitmap = nullptr;
  }
  // Reached after success, refusal and lack of memory alike, since the directory may have opened a
  // profile before a later check failed. The early returns above happen before any entry is read,
  // so they have none to close.
  if (reader.profile) TVD_CloseColorProfile(reader.profile);
  return reinterpret_cast<uintptr_t>(bitmap);
}

}  // namespace talvenor::tiff
