// One strip of a TIFF image into bitmap rows: its bytes read, its
// compression undone into the strip buffer, each row unpacked into the form
// the host takes, the predictor undone and the row handed over.
#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstring>
#include <type_traits>

#include "BitmapCommon.h"
#include "tiff.h"

namespace talvenor::tiff {

// Strips decoded ahead on workers go without the application record: what
// fails there is decoded again in turn, which says what went wrong.
void decoderNote(apphandle app, const char *format, ...) {
  if (!app) return;
  va_list args;
  va_start(args, format);
  TV_vdprintf(app, format, args);
  va_end(args);
}

// ------------------------------------------------------------------ CCITT

namespace {

// The code's bits are right-aligned, and length tells how many count, leading zeros included: {2,
// 4, 0x07} is 0111. Runs from 64 up are makeup codes, which a shorter run completes.
struct Code {
  uint16_t run;
  uint8_t length;
  uint16_t bits;
};

// clang-format off
constexpr Code kWhite[] = {
    {0, 8, 0x35}, {1, 6, 0x07}, {2, 4, 0x07}, {3, 4, 0x08}, {4, 4, 0x0B}, {5, 4, 0x0C}, {6, 4, 0x0E}, {7, 4, 0x0F},
    {8, 5, 0x13}, {9, 5, 0x14}, {10, 5, 0x07}, {11, 5, 0x08}, {12, 6, 0x08}, {13, 6, 0x03}, {14, 6, 0x34},
    {15, 6, 0x35}, {16, 6, 0x2A}, {17, 6, 0x2B}, {18, 7, 0x27}, {19, 7, 0x0C}, {20, 7, 0x08}, {21, 7, 0x17},
    {22, 7, 0x03}, {23, 7, 0x04}, {24, 7, 0x28}, {25, 7, 0x2B}, {26, 7, 0x13}, {27, 7, 0x24}, {28, 7, 0x18},
    {29, 8, 0x02}, {30, 8, 0x03}, {31, 8, 0x1A}, {32, 8, 0x1B}, {33, 8, 0x12}, {34, 8, 0x13}, {35, 8, 0x14},
    {36, 8, 0x15}, {37, 8, 0x16}, {38, 8, 0x17}, {39, 8, 0x28}, {40, 8, 0x29}, {41, 8, 0x2A}, {42, 8, 0x2B},
    {43, 8, 0x2C}, {44, 8, 0x2D}, {45, 8, 0x04}, {46, 8, 0x05}, {47, 8, 0x0A}, {48, 8, 0x0B}, {49, 8, 0x52},
    {50, 8, 0x53}, {51, 8, 0x54}, {52, 8, 0x55}, {53, 8, 0x24}, {54, 8, 0x25}, {55, 8, 0x58}, {56, 8, 0x59},
    {57, 8, 0x5A}, {58, 8, 0x5B}, {59, 8, 0x4A}, {60, 8, 0x4B}, {61, 8, 0x32}, {62, 8, 0x33}, {63, 8, 0x34},
    {64, 5, 0x1B}, {128, 5, 0x12}, {192, 6, 0x17}, {256, 7, 0x37}, {320, 8, 0x36}, {384, 8, 0x37}, {448, 8, 0x64},
    {512, 8, 0x65}, {576, 8, 0x68}, {640, 8, 0x67}, {704, 9, 0xCC}, {768, 9, 0xCD}, {832, 9, 0xD2}, {896, 9, 0xD3},
    {960, 9, 0xD4}, {1024, 9, 0xD5}, {1088, 9, 0xD6}, {1152, 9, 0xD7}, {1216, 9, 0xD8}, {1280, 9, 0xD9},
    {1344, 9, 0xDA}, {1408, 9, 0xDB}, {1472, 9, 0x98}, {1536, 9, 0x99}, {1600, 9, 0x9A}, {1664, 6, 0x18},
    {1728, 9, 0x9B},
};
// The longest codes have 13 bits, and that sets the window peek() reads and the 8192 entries of a
// table.
constexpr Code kBlack[] = {
    {0, 10, 0x37}, {1, 3, 0x02}, {2, 2, 0x03}, {3, 2, 0x02}, {4, 3, 0x03}, {5, 4, 0x03}, {6, 4, 0x02}, {7, 5, 0x03},
    {8, 6, 0x05}, {9, 6, 0x04}, {10, 7, 0x04}, {11, 7, 0x05}, {12, 7, 0x07}, {13, 8, 0x04}, {14, 8, 0x07},
    {15, 9, 0x18}, {16, 10, 0x17}, {17, 10, 0x18}, {18, 10, 0x08}, {19, 11, 0x67}, {20, 11, 0x68}, {21, 11, 0x6C},
    {22, 11, 0x37}, {23, 11, 0x28}, {24, 11, 0x17}, {25, 11, 0x18}, {26, 12, 0xCA}, {27, 12, 0xCB}, {28, 12, 0xCC},
    {29, 12, 0xCD}, {30, 12, 0x68}, {31, 12, 0x69}, {32, 12, 0x6A}, {33, 12, 0x6B}, {34, 12, 0xD2}, {35, 12, 0xD3},
    {36, 12, 0xD4}, {37, 12, 0xD5}, {38, 12, 0xD6}, {39, 12, 0xD7}, {40, 12, 0x6C}, {41, 12, 0x6D}, {42, 12, 0xDA},
    {43, 12, 0xDB}, {44, 12, 0x54}, {45, 12, 0x55}, {46, 12, 0x56}, {47, 12, 0x57}, {48, 12, 0x64}, {49, 12, 0x65},
    {50, 12, 0x52}, {51, 12, 0x53}, {52, 12, 0x24}, {53, 12, 0x37}, {54, 12, 0x38}, {55, 12, 0x27}, {56, 12, 0x28},
    {57, 12, 0x58}, {58, 12, 0x59}, {59, 12, 0x2B}, {60, 12, 0x2C}, {61, 12, 0x5A}, {62, 12, 0x66}, {63, 12, 0x67},
    {64, 10, 0x0F}, {128, 12, 0xC8}, {192, 12, 0xC9}, {256, 12, 0x5B}, {320, 12, 0x33}, {384, 12, 0x34},
    {448, 12, 0x35}, {512, 13, 0x6C}, {576, 13, 0x6D}, {640, 13, 0x4A}, {704, 13, 0x4B}, {768, 13, 0x4C},
    {832, 13, 0x4D}, {896, 13, 0x72}, {960, 13, 0x73}, {1024, 13, 0x74}, {1088, 13, 0x75}, {1152, 13, 0x76},
    {1216, 13, 0x77}, {1280, 13, 0x52}, {1344, 13, 0x53}, {1408, 13, 0x54}, {1472, 13, 0x55}, {1536, 13, 0x5A},
    {1600, 13, 0x5B}, {1664, 13, 0x64}, {1728, 13, 0x65},
};
// The extended makeup codes both colours share.
constexpr Code kExtended[] = {
    {1792, 11, 0x08}, {1856, 11, 0x0C}, {1920, 11, 0x0D}, {1984, 12, 0x12}, {2048, 12, 0x13}, {2112, 12, 0x14},
    {2176, 12, 0x15}, {2240, 12, 0x16}, {2304, 12, 0x17}, {2368, 12, 0x1C}, {2432, 12, 0x1D}, {2496, 12, 0x1E},
    {2560, 12, 0x1F},
};
// clang-format on

// For each 13-bit window, the code it starts with: its length (0 none) and
// run length.
struct Found {
  uint8_t length = 0;
  uint16_t run = 0;
};
using CodeTable = std::array<Found, 8192>;

// Enters a code under each window that begins with it. Black's run of 2, the bits 11, fills the
// 2048 entries from 6144 to 8191. No code is the start of another, so entries do not overwrite
// each other; windows no code begins keep length 0.
CodeTable buildCodes(std::span<const Code> own) {
  CodeTable table{};
  const auto add = [&](const Code &code) {
    const uint32_t first = static_cast<uint32_t>(code.bits) << (13 - code.length);
    for (uint32_t i = 0; i < (1u << (13 - code.length)); ++i) table[first + i] = {code.length, code.run};
  };
  for (const Code &code : own) add(code);
  for (const Code &code : kExtended) add(code);
  return table;
}

const CodeTable &codes(bool black) {
  // Both tables are built at the first call and then shared; C++ makes that first building happen
  // once even with several threads.
  static const CodeTable white = buildCodes(kWhite), blackCodes = buildCodes(kBlack);
  return black ? blackCodes : white;
}

}  // namespace

int32_t decodeCcitt(apphandle app, const uint8_t *data, uint32_t size, uint32_t width, uint32_t bytesPerRow,
                    uint32_t rows, uint16_t photometric, std::span<uint8_t> out) {
  // Runs are only ORed in below, so clear pixels and rows the data does not reach depend on this.
  std::fill(out.begin(), out.end(), 0);
  const uint64_t totalBits = uint64_t{size} * 8;
  uint64_t bit = 0;
  const auto peek = [&] {
    uint32_t window = 0;
    // Bits past the end read as 0, so a last code shorter than the window is still found.
    for (uint32_t i = 0; i < 13; ++i) {
      const uint64_t at = bit + i;
      const uint32_t value = at < totalBits ? (data[at >> 3] >> (7 - (at & 7))) & 1 : 0;
      window = window << 1 | value;
    }
    return window;
  };
  for (uint32_t row = 0; row < rows && bit < totalBits; ++row) {
    uint8_t *line = out.data() + static_cast<size_t>(row) * bytesPerRow;
    uint32_t x = 0;
    // A row begins with a white run; one that starts black opens with a white run of 0.
    bool black = false, makeup = false;
    // A run that reaches the row's end still ends with its terminating code.
    while (x < width || makeup) {
      // Data that ends within a row is no error: the rest of the strip stays at zero bits.
      if (bit >= totalBits) return 1;
      const uint32_t window = peek();
      const Found found = codes(black)[window];
      // A window without a code is the one failure, as there is no telling where the next code
      // starts.
      if (!found.length) {
        decoderNote(app, "TIFF CCITT ERROR: codesize,code: %d,%d \n", 13, static_cast<int>(window));
        return 0;
      }
      bit += found.length;
      // Set bits stand for black with WhiteIsZero, for white otherwise.
      const bool set = (photometric == kWhiteIsZero) == black;
      // Cut to the row, with the sum taken in 64 bits: from 90 a run of 20 in a row of 100 ends at
      // 100.
      const uint32_t end = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{x} + found.run, width));
      if (set)
        for (uint32_t p = x; p < end; ++p) line[p >> 3] |= static_cast<uint8_t>(0x80u >> (p & 7));
      x = end;
      // After a makeup code the same colour goes on: 70 white pixels are a 64 and then a 6. The
      // colour changes only after a run below 64, a run of 0 included.
      makeup = found.run >= 64;
      if (!makeup) black = !black;
    }
    // The next row starts on a byte boundary: from bit 13 on to bit 16.
    bit = (bit + 7) & ~uint64_t{7};
  }
  return 1;
}

// ------------------------------------------------------------------ rows

namespace {

// A pixel's bits as one number; of a pixel wider than 32 bits its last 32.
uint32_t pixelBits(const uint8_t *row, uint32_t x, uint32_t bitsPerPixel) {
  const uint32_t count = std::min(bitsPerPixel, 32u);
  // Skips the leading bits of a wide pixel: with 40 bits a pixel, reading starts 8 bits into each.
  const uint64_t first = uint64_t{x} * bitsPerPixel + (bitsPerPixel - count);
  uint32_t value = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t at = first + i;
    value = value << 1 | ((row[at >> 3] >> (7 - (at & 7))) & 1);
  }
  return value;
}

// Each pixel's colour samples, its first extra sample first when it is
// alpha; the samples past them are skipped. Fixed counts for the common
// cases, so that each pixel is a few moves.
template <uint32_t Colors>
void copyFixed(const uint8_t *in, uint8_t *out, uint32_t width, uint32_t spp, bool alpha) {
  for (uint32_t x = 0; x < width; ++x, in += spp) {
    // The file has alpha after the colours and the host wants it first: R G B A becomes A R G B,
    // the reverse of what packRow does on saving.
    if (alpha) *out++ = in[Colors];
    for (uint32_t c = 0; c < Colors; ++c) out[c] = in[c];
    out += Colors;
  }
}
void copySamples(const uint8_t *in, uint8_t *out, uint32_t width, uint32_t spp, uint32_t colors, bool alpha) {
  switch (colors) {
    case 1: return copyFixed<1>(in, out, width, spp, alpha);
    case 3: return copyFixed<3>(in, out, width, spp, alpha);
    case 4: return copyFixed<4>(in, out, width, spp, alpha);
    // Also takes a count of 0, where at most the alpha byte is copied.
    default:
      for (uint32_t x = 0; x < width; ++x, in += spp) {
        if (alpha) *out++ = in[colors];
        out = std::copy_n(in, colors, out);
      }
  }
}

void unpackPacked(const Reader &reader, const uint8_t *in, uint8_t *out) {
  // Builds the byte rows writeRowA takes. The branches decide how many bytes a pixel gets, and
  // rowsStandAlone repeats that reckoning, so a change here needs one there.
  const uint32_t spp = reader.samplesPerPixel, colors = reader.colorSamples;
  const bool blackIsZero = reader.photometric == kBlackIsZero;
  if (reader.bitsPerSample == 1 && spp == 1) {
    for (uint32_t x = 0; x < reader.width; ++x) {
      const bool set = (in[x >> 3] >> (7 - (x & 7))) & 1;
      // With BlackIsZero a set bit becomes 0 and a clear one 1; with any other photometric the bit
      // is kept.
      out[x] = set != blackIsZero ? 1 : 0;
    }
  } else if (reader.bitsPerSample == 8 && reader.photometric == kWhiteIsZero) {
    // An alpha byte goes first here as with every other model.
    for (uint32_t x = 0; x < reader.width; ++x, in += spp) {
      if (reader.alpha) *out++ = in[colors];
      *out++ = static_cast<uint8_t>(255 - in[0]);
    }
  } else if (reader.bitsPerSample == 8 && !reader.alpha && colors == spp) {
    // A plain copy works only when no extra samples have to be moved or left out.
    std::memcpy(out, in, size_t{reader.width} * spp);
  } else if (reader.bitsPerSample == 8) {
    copySamples(in, out, reader.width, spp, colors, reader.alpha);
  } else {
    for (uint32_t x = 0; x < reader.width; ++x) out[x] = static_cast<uint8_t>(pixelBits(in, x, reader.bitsPerPixel));
  }
}

void unpackWords(const Reader &reader, const uint8_t *in, uint32_t *out) {
  // Builds one 32-bit word a pixel for writeRow. Extra samples are stepped over, alpha among them.
  const uint32_t spp = reader.samplesPerPixel;
  const bool blackIsZero = reader.photometric == kBlackIsZero;
  if (reader.bitsPerSample == 1 && spp == 1) {
    for (uint32_t x = 0; x < reader.width; ++x) out[x] = (((in[x >> 3] >> (7 - (x & 7))) & 1) != 0) != blackIsZero;
  } else if (reader.bitsPerSample == 8) {
    for (uint32_t x = 0; x < reader.width; ++x, in += spp) {
      switch (reader.colorSamples) {
        // The first sample goes into the highest byte used, so 11 22 33 becomes 0x00112233, the
        // layout the saving side unpacks.
        case 3: out[x] = static_cast<uint32_t>(in[0]) << 16 | static_cast<uint32_t>(in[1]) << 8 | in[2]; break;
        case 4:
          out[x] = static_cast<uint32_t>(in[0]) << 24 | static_cast<uint32_t>(in[1]) << 16 |
                   static_cast<uint32_t>(in[2]) << 8 | in[3];
          break;
        // Without colour samples the pixel is 0, and the input is not read for it.
        case 0: out[x] = 0; break;
        default: out[x] = reader.photometric == kWhiteIsZero ? 255u - in[0] : in[0]; break;
      }
    }
  } else {
    for (uint32_t x = 0; x < reader.width; ++x) out[x] = pixelBits(in, x, reader.bitsPerPixel);
  }
}

// Each byte of a pixel of `n` bytes (1 to 4) plus the same byte of the
// pixel before, the running sums kept in registers rather than read back
// from the row.
void addAcross(uint8_t *bytes, uint32_t width, size_t n) {
  uint8_t sum[4] = {};
  // The first pixel is stored whole and starts the sums: 10, 3, 254 becomes 10, 13, 11, since 13 +
  // 254 is 267 and wraps to 11.
  for (size_t b = 0; b < n; ++b) sum[b] = bytes[b];
  // The pixel size arrives as a type, so the inner loop has a fixed count the compiler can unroll.
  const auto run = [&](auto count) {
    constexpr size_t k = decltype(count)::value;
    for (uint32_t x = 1; x < width; ++x) {
      uint8_t *pixel = bytes + size_t{x} * k;
      for (size_t b = 0; b < k; ++b) pixel[b] = sum[b] = static_cast<uint8_t>(sum[b] + pixel[b]);
    }
  };
  switch (n) {
    case 1: return run(std::integral_constant<size_t, 1>{});
    case 2: return run(std::integral_constant<size_t, 2>{});
    case 3: return run(std::integral_constant<size_t, 3>{});
    default: return run(std::integral_constant<size_t, 4>{});
  }
}

void undoPredictor(const Reader &reader, uint8_t *bytes) {
  // Sums wrap at the sample's size: with 4 bits the mask is 15, and 14 + 3 gives 1.
  const uint32_t mask = reader.bitsPerSample == 8 ? 255u : (1u << reader.bitsPerSample) - 1;
  if (reader.writeRowA) {
    // Each byte adds the same byte of the pixel before: one running sum a
    // byte of the pixel, walked as one sequence.
    const size_t n = reader.bytesPerPixel, end = size_t{reader.width} * n;
    if (mask == 255 && n <= 4) {
      addAcross(bytes, reader.width, n);
    } else if (mask == 255) {
      for (size_t i = n; i < end; ++i) bytes[i] = static_cast<uint8_t>(bytes[i - n] + bytes[i]);
    } else {
      for (size_t i = n; i < end; ++i) bytes[i] = static_cast<uint8_t>((bytes[i - n] + bytes[i]) & mask);
    }
    return;
  }
  auto *words = reinterpret_cast<uint32_t *>(bytes);
  // Runs forwards, because the pixel before must already be restored when it is added.
  for (uint32_t x = 1; x < reader.width; ++x) {
    if (reader.colorSamples <= 1) {
      words[x] = (words[x - 1] + words[x]) & mask;
      continue;
    }
    // Each byte is added on its own so that a carry stays out of its neighbour: 0x00FF and 0x0001
    // give 0x0000, not 0x0100.
    uint32_t sum = 0;
    for (unsigned shift = 0; shift < 32; shift += 8)
      sum |= ((((words[x - 1] >> shift) & 0xFF) + ((words[x] >> shift) & 0xFF)) & mask) << shift;
    words[x] = sum;
  }
}

// Answers true when the user has cancelled. The question is put once in progressInterval rows, so
// a cancel may take that many rows to show.
bool progressStopped(Reader &reader) {
  if (--reader.progressLeft) return false;
  reader.progressLeft = reader.progressInterval;
  if (!reader.progress) return false;
  TV_BusyRequester(reader.progress, BUSYREQ_SET, PROGREQ_Current, reader.row, TAG_END);
  return TV_BusyRequester(reader.progress, BUSYREQ_GET, PROGREQ_Cancelled, 0, TAG_END) != 0;
}

}  // namespace

// Tells whether unpacking fills exactly the bytes a pixel has in the host's row. If it makes
// fewer, the buffer's end keeps what an earlier row left, and a row then depends on the buffer it
// is unpacked into. Word rows always write one word a pixel.
bool rowsStandAlone(const Reader &reader) {
  if (!reader.writeRowA) return true;
  uint32_t made = 1;  // one byte a pixel: bits, 1-bit and packed indexes
  if (reader.bitsPerSample == 8) {
    if (reader.photometric == kWhiteIsZero)
      made = 1 + (reader.alpha ? 1 : 0);
    else if (!reader.alpha && reader.colorSamples == reader.samplesPerPixel)
      made = reader.samplesPerPixel;
    else
      made = reader.colorSamples + (reader.alpha ? 1 : 0);
  }
  // Three samples without alpha in a 3-byte pixel match; the same samples in a 4-byte pixel do
  // not.
  return made == reader.bytesPerPixel;
}

int32_t expandStrip(apphandle app, const Reader &reader, LzwTable &table, std::span<const uint8_t> data,
                    std::span<uint8_t> out, uint32_t rows, uint32_t row, bool &whole) {
  // Two answers: the return value is 0 when decoding fails, while whole turns false when the data
  // merely fills less than the strip.
  whole = true;
  switch (reader.compression) {
    // Nothing to copy, as readStrip puts uncompressed bytes straight into the output; only the
    // length is judged.
    case kCompressionNone: whole = data.size() >= out.size(); return 1;
    case kCompressionPackBits: whole = bitmap::unpackBits(data, out) == out.size(); return 1;
    case kCompressionLZW:
      return decodeLzw(app, table, data.data(), static_cast<uint32_t>(data.size()), out, row, whole);
    case kCompressionCCITT:
      return decodeCcitt(app, data.data(), static_cast<uint32_t>(data.size()), reader.width, reader.bytesPerRow, rows,
                         reader.photometric, out);
    default: return 0;
  }
}

void rowForHost(const Reader &reader, const uint8_t *in, uint8_t *buffer) {
  // Leaves the reader unchanged and writes only to the buffer given.
  if (reader.writeRowA)
    unpackPacked(reader, in, buffer);
  else
    unpackWords(reader, in, reinterpret_cast<uint32_t *>(buffer));
  // Undone after unpacking, so undoPredictor works on the host's pixel layout and not on the
  // file's.
  if (reader.predictor == 2) undoPredictor(reader, buffer);
}

int32_t handRow(Reader &reader, uint8_t *buffer) {
  if (reader.writeRowA)
    reader.writeRowA(reader.bitmap, 0, reader.row, reader.width, buffer);
  else
    reader.writeRow(reader.bitmap, 0, reader.row, reader.width, reinterpret_cast<uint32_t *>(buffer));
  // Counted before the progress check, so the figure shown includes this row.
  ++reader.row;
  // A cancel answers 0, just as a failure does, and so ends the strip through the same path.
  return progressStopped(reader) ? 0 : 1;
}

uint32_t stripRows(const Reader &reader) {
  // Rows from the current one to the strip's end or the image's: at row 54 of 100, with 54 a
  // strip, 46. The sum is made in 64 bits because a file may give a huge count of rows per strip.
  return static_cast<uint32_t>(std::min<uint64_t>(reader.height, uint64_t{reader.row} + reader.rowsPerStrip) -
                               reader.row);
}

int32_t readStrip(Reader &reader, uint16_t strip, std::span<uint8_t> out, std::vector<uint8_t> &buffer,
                  std::span<const uint8_t> &data) {
  // Offsets count from the start of the TIFF, and the 64-bit sum cannot wrap before it is held
  // against the file's size.
  const uint64_t position = uint64_t{reader.base} + reader.stripOffsets[strip];
  if (position > reader.fileSize) return 0;
  // A byte count past the file's end is cut to the file.
  const uint32_t count =
      static_cast<uint32_t>(std::min<uint64_t>(reader.stripByteCounts[strip], reader.fileSize - position));
  if (!TV_SeekFile(reader.file, static_cast<int32_t>(position), OSFILE_SEEK_START)) return 0;
  // Uncompressed bytes go straight into the strip buffer, those past it
  // unread; the rest into one buffer kept from strip to strip.
  if (reader.compression == kCompressionNone) {
    const auto kept = static_cast<uint32_t>(std::min<size_t>(count, out.size()));
    if (!TV_ReadFile(reader.file, out.data(), kept)) return 0;
    // The data is the strip buffer itself, which is why expandStrip has no copying to do.
    data = std::span<const uint8_t>(out.data(), kept);
    return 1;
  }
  if (buffer.size() < count) buffer.resize(count);
  if (!TV_ReadFile(reader.file, buffer.data(), count)) return 0;
  // Limited to this strip's count, since the buffer may be longer and hold bytes of an earlier
  // strip.
  data = std::span<const uint8_t>(buffer.data(), count);
  return 1;
}

int32_t decodeStrip(Reader &reader, uint16_t strip) {
  // Worked out before any row is handed over, because handRow moves reader.row on.
  const uint32_t rows = stripRows(reader);
  const std::span<uint8_t> out(reader.stripBuffer.data(), static_cast<size_t>(reader.bytesPerRow) * rows);
  std::span<const uint8_t> data;
  bool whole = true;
  if (!readStrip(reader, strip, out, reader.stripData, data) ||
      !expandStrip(reader.app, reader, reader.lzwTable, data, out, rows, reader.row, whole))
    return 0;
  const uint8_t *in = reader.stripBuffer.data();
  for (uint32_t i = 0; i < rows; ++i, in += reader.bytesPerRow) {
    uint8_t *buffer = reader.rowBuffer.data();
    rowForHost(reader, in, buffer);
    // A cancel or the end of work here leaves the strip's remaining rows undelivered.
    if (!handRow(reader, buffer)) return 0;
  }
  return 1;
}

}  // namespace talvenor::tiff
