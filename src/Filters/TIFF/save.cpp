// The TIFF writer: one image, one directory, strips of about 16 KB,
// uncompressed, PackBits or LZW with or without horizontal differencing,
// in either byte order; the palette, alpha, resolution and ICC profile
// travel with it.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <strings.h>

#include "BitmapCommon.h"
#include "tiff.h"

namespace talvenor::tiff {

namespace {

// One directory entry before it is laid out. Numbers stay in host order in values until fieldData
// turns them; UNDEFINED data goes in bytes and leaves values empty. The count must agree with
// whichever vector is used, since the layout goes by type and count alone.
struct Field {
  uint16_t tag, type;
  uint32_t count;
  std::vector<uint32_t> values;  // one per value; a RATIONAL's two halves each
  std::vector<uint8_t> bytes;    // UNDEFINED data
  uint32_t place = 0;            // offset of out-of-line data from the TIFF start
  // Counts TIFF values, not entries of the vector: a RATIONAL with a count of 1 takes 8 bytes
  // although values holds two numbers.
  uint32_t size() const { return typeSize(type) * count; }
};

// The state of one save, handed by reference to each step. save() fills in the host's functions
// and the options, imageValues derives the sample layout and strip sizes, and nextRow moves the
// row on. A set readRowA means rows of bytes; otherwise each pixel is one 32-bit word from
// readRow.
struct Writer {
  apphandle app = nullptr;
  FileHandle *file = nullptr;
  void *progress = nullptr;
  TVD_Display *display = nullptr;
  void *bitmap = nullptr;
  AttrFunc getAttr = nullptr;
  RowFunc readRow = nullptr;
  RowAFunc readRowA = nullptr;
  Options options{kCompressionLZW, 1, 2};
  // File position where the TIFF begins. Offsets inside the TIFF count from here, so just the
  // seeks add it, and the image may start in the middle of a file.
  uint32_t start = 0;
  bool bigEndian = true;

  uint16_t model = 0, width = 0, height = 0, depth = 0, bytesPerPixel = 4, alpha = 0, xdpi = 72, ydpi = 72;
  uint16_t photometric = 0, colorSamples = 0, bitsPerSample = 0, samplesPerPixel = 0;
  uint32_t bytesPerRow = 0, rowsPerStrip = 0, strips = 0;
  // A row passes from rowBuffer, in the host's form, to packed, in the file's form. The output
  // buffer gathers an uncompressed or PackBits strip; an LZW strip gathers in the encoder instead.
  std::vector<uint8_t> rowBuffer, packed, output;
  std::vector<uint32_t> stripOffsets, stripCounts;
  uint32_t row = 0, progressLeft = 1, progressInterval = 1;
};

// Takes the low 16 bits of the value; anything above them is dropped.
void put16(const Writer &writer, uint8_t *p, uint32_t value) {
  if (writer.bigEndian) {
    p[0] = static_cast<uint8_t>(value >> 8);
    p[1] = static_cast<uint8_t>(value);
  } else {
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
  }
}
// Two 16-bit halves, their order following the byte order too: 8 becomes 00 00 00 08 in a
// big-endian file and 08 00 00 00 in a little-endian one.
void put32(const Writer &writer, uint8_t *p, uint32_t value) {
  if (writer.bigEndian) {
    put16(writer, p, value >> 16);
    put16(writer, p + 2, value & 0xFFFF);
  } else {
    put16(writer, p, value & 0xFFFF);
    put16(writer, p + 2, value >> 16);
  }
}

// A field's data in the file's byte order.
std::vector<uint8_t> fieldData(const Writer &writer, const Field &field) {
  // UNDEFINED data has no byte order and passes through unchanged.
  if (field.type == TypeUndefined) return field.bytes;
  std::vector<uint8_t> data(field.size());
  // Anything that is not a SHORT goes out in units of four bytes, which makes a RATIONAL two such
  // units, numerator first.
  const uint32_t step = field.type == TypeShort ? 2 : 4;
  // The size from type and count is the limit: surplus values are left out, and missing ones stay
  // zero.
  for (size_t i = 0; i < field.values.size() && (i + 1) * step <= data.size(); ++i) {
    if (step == 2)
      put16(writer, data.data() + 2 * i, field.values[i]);
    else
      put32(writer, data.data() + 4 * i, field.values[i]);
  }
  return data;
}

// The header, the directory and its data area, as they stand.
std::vector<uint8_t> directoryBytes(const Writer &writer, std::vector<Field> &fields) {
  const uint32_t n = static_cast<uint32_t>(fields.size());
  // Eight bytes of header, two for the entry count, twelve an entry and four for the next
  // directory's offset. With 12 fields the data area starts at 14 + 144 = 158.
  uint32_t place = 14 + 12 * n;
  for (Field &field : fields)
    if (field.size() > 4) {
      // The place depends on types and counts, never on the values, so two calls with the same
      // fields but other values give the same layout. writeImage relies on this.
      field.place = place;
      // Rounds up to an even size, so that the next field's data starts on an even offset: 5 bytes
      // take 6.
      place += (field.size() + 1) & ~1u;
    }
  // The zero fill also serves as the next directory's offset, where 0 ends the chain, as the
  // padding after odd data and as the unused end of a short inline value.
  std::vector<uint8_t> bytes(place, 0);
  // Both bytes are the same letter, so the mark reads alike before the byte order is known.
  bytes[0] = bytes[1] = writer.bigEndian ? 'M' : 'I';
  put16(writer, bytes.data() + 2, 42);
  // The directory follows the 8-byte header directly.
  put32(writer, bytes.data() + 4, 8);
  put16(writer, bytes.data() + 8, n);
  uint8_t *entry = bytes.data() + 10;
  for (const Field &field : fields) {
    put16(writer, entry, field.tag);
    put16(writer, entry + 2, field.type);
    put32(writer, entry + 4, field.count);
    const std::vector<uint8_t> data = fieldData(writer, field);
    // Data of up to four bytes sits in the entry itself, from its first byte on; longer data
    // leaves its offset there. A single SHORT thus fills two bytes and leaves two zero.
    if (field.size() <= 4)
      std::copy(data.begin(), data.end(), entry + 8);
    else {
      put32(writer, entry + 8, field.place);
      std::copy(data.begin(), data.end(), bytes.begin() + field.place);
    }
    entry += 12;
  }
  return bytes;
}

// Writing nothing succeeds without a call to the file.
bool write(Writer &writer, const void *data, size_t length) {
  return !length || TV_WriteFile(writer.file, data, static_cast<uint32_t>(length)) != 0;
}

// ------------------------------------------------------------------ rows

void difference(Writer &writer) {
  // Works in place on the host's row, before packRow. imageValues lets the predictor through for
  // 8-bit samples alone, so arithmetic modulo 256 on bytes is enough.
  uint8_t *row = writer.rowBuffer.data();
  if (writer.readRowA) {
    // Each byte less the same byte of the pixel before, from the end back.
    const size_t n = writer.bytesPerPixel;
    // Going backwards, the pixel before is still the original when it is subtracted. One-byte
    // pixels 10, 13, 11 become 10, 3, 254; the loop stops at index n, so the first pixel stays as
    // it is.
    for (size_t i = size_t{writer.width} * n; i-- > n;) row[i] = static_cast<uint8_t>(row[i] - row[i - n]);
    return;
  }
  auto *words = reinterpret_cast<uint32_t *>(row);
  for (uint32_t x = writer.width; x-- > 1;) {
    if (writer.colorSamples == 1) {
      words[x] = (words[x] - words[x - 1]) & 0xFF;
      continue;
    }
    // Each byte is subtracted on its own so that a borrow cannot reach its neighbour: 0x0100 less
    // 0x0001 gives 0x01FF here, where a plain subtraction would give 0x00FF.
    uint32_t result = 0;
    for (unsigned shift = 0; shift < 32; shift += 8)
      result |= ((((words[x] >> shift) & 0xFF) - ((words[x - 1] >> shift) & 0xFF)) & 0xFF) << shift;
    words[x] = result;
  }
}

// Turns rowBuffer into the file's row in packed. The byte form and the word form of the host's
// rows each have their own cases, picked by sample size and sample count.
void packRow(Writer &writer) {
  uint8_t *out = writer.packed.data();
  const uint32_t bits = writer.bitsPerSample, spp = writer.samplesPerPixel;
  // Bits are set into a cleared row.
  const auto packBits = [&](auto valueOf) {
    std::fill(writer.packed.begin(), writer.packed.end(), 0);
    // The bit position runs on from pixel to pixel without a gap, so padding arises only at the
    // row's end. Two 4-bit pixels 0xA and 0x5 make the byte 0xA5.
    uint64_t at = 0;
    const uint32_t perPixel = bits * spp;
    for (uint32_t x = 0; x < writer.width; ++x) {
      const uint32_t value = valueOf(x);
      for (uint32_t b = perPixel; b-- > 0; ++at)
        if ((value >> b) & 1) out[at >> 3] |= static_cast<uint8_t>(0x80u >> (at & 7));
    }
  };
  if (writer.readRowA) {
    const uint8_t *in = writer.rowBuffer.data();
    const uint32_t n = writer.bytesPerPixel;
    if (bits == 1 && spp == 1)
      packBits([&](uint32_t x) { return in[x * n] ? 1u : 0u; });
    else if (bits == 8 && writer.alpha)
      for (uint32_t x = 0; x < writer.width; ++x, in += n) {
        // The host's byte row has alpha first and the file wants it after the colours: A R G B
        // goes out as R G B A.
        out = std::copy_n(in + 1, writer.colorSamples, out);
        *out++ = in[0];
      }
    else if (bits == 8 && n == spp)
      std::memcpy(out, in, size_t{writer.width} * n);
    else if (bits == 8)
      for (uint32_t x = 0; x < writer.width; ++x, in += n) out = std::copy_n(in, spp, out);
    else
      packBits([&](uint32_t x) { return in[x * n] & ((1u << (bits * spp)) - 1); });
    return;
  }
  // In word rows imageValues has set alpha to 0, so the samples per pixel are the colour samples
  // alone.
  const auto *words = reinterpret_cast<const uint32_t *>(writer.rowBuffer.data());
  if (bits == 1 && spp == 1) {
    packBits([&](uint32_t x) { return words[x] ? 1u : 0u; });
  } else if (bits == 8) {
    // The first sample lies in the highest byte used: with three samples, 0x00112233 goes out as
    // 11 22 33.
    for (uint32_t x = 0; x < writer.width; ++x)
      for (uint32_t s = spp; s-- > 0;) *out++ = static_cast<uint8_t>(words[x] >> (8 * s));
  } else {
    const uint32_t perPixel = bits * spp;
    // Shifting a 32-bit number by 32 is undefined, so a pixel of that size would be taken without
    // a mask.
    packBits([&](uint32_t x) { return perPixel >= 32 ? words[x] : words[x] & ((1u << perPixel) - 1); });
  }
}

// Reads, differences and packs one row, in that order, because difference() expects the host's
// pixel layout and not the packed one. It moves writer.row on, from which writeImage works out how
// many rows are left.
bool nextRow(Writer &writer) {
  if (writer.readRowA)
    writer.readRowA(writer.bitmap, 0, writer.row, writer.width, writer.rowBuffer.data());
  else
    writer.readRow(writer.bitmap, 0, writer.row, writer.width, reinterpret_cast<uint32_t *>(writer.rowBuffer.data()));
  if (writer.options.predictor == 2) difference(writer);
  packRow(writer);
  ++writer.row;
  // Counts rows down to the next progress update; the counter is renewed even when there is no
  // requester to tell.
  if (--writer.progressLeft == 0) {
    writer.progressLeft = writer.progressInterval;
    if (writer.progress) TV_BusyRequester(writer.progress, BUSYREQ_SET, PROGREQ_Current, writer.row, TAG_END);
  }
  return true;
}

// ------------------------------------------------------------------ LZW

// TIFF's LZW coder, codes of 9 to 12 bits, most significant bit first,
// the width growing one code early. The table finds (prefix, byte) pairs
// by open addressing on prefix << 8 | byte; each slot holds the pair, its
// code and the table generation it was made in, so that a Clear empties
// the table by starting a new generation. The codes go out through a
// 64-bit accumulator into a buffer that holds the strip's output.
class LzwEncoder {
 public:
  LzwEncoder() : slots_(kSlots, 0) {}

  // Starts a strip with an empty table and a Clear code, so each strip decodes without the ones
  // before. No room is reserved: the Clear's 9 bits just enter the accumulator, which end() leaves
  // empty. The first byte becomes the pending prefix and is not put out yet.
  void begin(uint8_t first) {
    reset();
    put(256, width_);
    prefix_ = first;
  }
  void add(std::span<const uint8_t> bytes) {
    // Each byte adds at most one code of 12 bits and, at a Clear, another.
    reserve(bytes.size() * 3 + 16);
    // Works on local copies of the coder's state, which line up with the members again after the
    // loop. The accumulator is not copied, since put() works on the members.
    uint32_t prefix = prefix_, next = next_, width = width_, limit = limit_;
    uint64_t generation = uint64_t{generation_} << 32;
    uint64_t *const slots = slots_.data();
    for (const uint8_t c : bytes) {
      // Twelve bits of prefix and eight of byte make a 20-bit key. Moved up by 12 it leaves the
      // slot's low bits for the code, which is why comparisons mask off 0xFFF.
      const uint32_t key = prefix << 8 | c;
      const uint64_t wanted = generation | uint64_t{key} << 12;
      // The top 14 bits of the 32-bit product choose the slot to start from. The search beyond it
      // ends, as one generation makes at most the codes 258 to 4094, 3837 entries among 16384
      // slots.
      uint32_t slot = (key * 2654435761u) >> (32 - kSlotBits);
      uint64_t held = slots[slot];
      // A slot of an older generation is empty.
      while ((held & ~uint64_t{0xFFF}) != wanted && (held & ~uint64_t{0xFFFFFFFF}) == generation)
        held = slots[slot = (slot + 1) & (kSlots - 1)];
      // A known pair lengthens the match and nothing goes out yet.
      if ((held & ~uint64_t{0xFFF}) == wanted) {
        prefix = static_cast<uint32_t>(held & 0xFFF);
        continue;
      }
      // An unknown pair ends the match: its code goes out, the pair gets the next code, and
      // matching starts again from this byte. For 7, 7, 7 the second byte puts out 7 and makes
      // 258, the third matches 258, and end() puts that out.
      put(prefix, width);
      slots[slot] = wanted | next;
      ++next;
      prefix = c;
      if (next < limit) continue;
      // With code 4094 made, the table is full. The Clear still goes out in 12 bits and the
      // following codes in 9. The current byte stays pending as the prefix and becomes the first
      // code after the Clear.
      if (width == 12) {
        put(256, width);
        newGeneration();
        // The local copy must follow the new generation, or the old entries would still match.
        generation = uint64_t{generation_} << 32;
        width = 9, next = 258, limit = 512;
        continue;
      }
      ++width;
      // Making code 511 brings next to 512 and the width to 10. At 12 bits the limit is 4095
      // rather than 4096, which leaves room for the Clear before the codes run out.
      limit = width == 12 ? 4095 : 1u << width;
    }
    // Carries the unfinished match and the table state over to the next row of the strip.
    prefix_ = prefix, next_ = next, width_ = width, limit_ = limit;
  }
  // The last code, then end of information. The code after the last one
  // counts as made, as a decoder makes it, so that EOI goes out at the width
  // the decoder then reads.
  void end() {
    // Room for three codes at most, counting a Clear from step(), and the bits still waiting:
    // under 67 bits plus one, so 16 bytes suffice.
    reserve(16);
    put(prefix_, width_);
    // If next_ was 511, it becomes 512 and step() widens the codes, so the end code takes 10 bits
    // instead of 9.
    ++next_;
    step();
    put(257, width_);
    // Whole bytes first, then the rest padded with zero bits on the right: three waiting bits 101
    // become 0xA0. The accumulator is left empty, as begin() needs it.
    for (; held_ >= 8; held_ -= 8) buffer_[used_++] = static_cast<uint8_t>(bits_ >> (held_ - 8));
    if (held_) buffer_[used_++] = static_cast<uint8_t>(bits_ << (8 - held_));
    held_ = 0;
    bits_ = 0;
  }
  // The strip's bytes so far, and letting them go once written.
  std::span<const uint8_t> output() const { return {buffer_.data(), used_}; }
  // Keeps the buffer's memory for the next strip. A span from output() must be used up before
  // this, because later codes overwrite the same bytes.
  void clearOutput() { used_ = 0; }

 private:
  // The slot count must stay a power of two: the search wraps with a mask and the hash shifts by
  // 32 less the slot bits.
  static constexpr uint32_t kSlotBits = 14, kSlots = 1u << kSlotBits;

  void reset() {
    newGeneration();
    width_ = 9;
    next_ = 258;
    limit_ = 512;
  }
  void newGeneration() {
    // When the counter wraps to 0, old slots could pass for current ones, so the table is really
    // cleared and counting resumes at 1.
    if (++generation_ == 0) {
      std::fill(slots_.begin(), slots_.end(), 0);
      generation_ = 1;
    }
  }
  // The same width and Clear rule as in add(), on the members, for use by end(). The two must
  // change together, or the end code would go out at a wrong width.
  void step() {
    if (next_ < limit_) return;
    if (width_ == 12) {
      put(256, width_);
      reset();
      return;
    }
    ++width_;
    limit_ = width_ == 12 ? 4095 : 1u << width_;
  }
  // put() does not check for room, so its callers reserve first. The buffer only grows; used_ and
  // not its size tells how much of it is output.
  void reserve(size_t more) {
    if (buffer_.size() < used_ + more) buffer_.resize(used_ + more);
  }
  // Whole 32-bit words go out as they fill; fewer than 32 bits wait.
  void put(uint32_t code, uint32_t width) {
    // The code must fit its width, or it would spill into earlier bits. Fewer than 32 bits wait on
    // entry and a code adds at most 12, so 64 bits hold them; bits already written drift upwards
    // and are cut off by the casts.
    bits_ = bits_ << width | code;
    held_ += width;
    if (held_ < 32) return;
    held_ -= 32;
    const auto word = static_cast<uint32_t>(bits_ >> held_);
    uint8_t *at = buffer_.data() + used_;
    at[0] = static_cast<uint8_t>(word >> 24);
    at[1] = static_cast<uint8_t>(word >> 16);
    at[2] = static_cast<uint8_t>(word >> 8);
    at[3] = static_cast<uint8_t>(word);
    used_ += 4;
  }

  std::vector<uint64_t> slots_;  // generation << 32 | prefix << 20 | byte << 12 | code
  uint32_t generation_ = 0;      // 0 is no generation: a cleared slot is empty
  std::vector<uint8_t> buffer_;
  size_t used_ = 0;
  // limit_ is the value of next_ at which the codes widen or, at 12 bits, the table is cleared.
  uint32_t width_ = 9, next_ = 258, limit_ = 512, prefix_ = 0;
  uint64_t bits_ = 0;
  uint32_t held_ = 0;
};

// Writes one strip; answers its byte count through `count`. The strip's
// bytes gather in memory and go out in one write.
bool writeStrip(Writer &writer, uint32_t rows, LzwEncoder *lzw, uint32_t &count) {
  // The count stays 0 unless the strip was written. An encoder must be passed exactly when the
  // compression is LZW, since its presence also decides whose bytes are written.
  count = 0;
  writer.output.clear();
  for (uint32_t i = 0; i < rows; ++i) {
    nextRow(writer);
    // The packed buffer has one byte to spare, so the row is cut to its real length.
    const std::span<const uint8_t> row(writer.packed.data(), writer.bytesPerRow);
    if (writer.options.compression == kCompressionNone) {
      writer.output.insert(writer.output.end(), row.begin(), row.end());
    } else if (writer.options.compression == kCompressionPackBits) {
      // Rows are packed one at a time, so no run crosses from one row into the next.
      bitmap::packBitsRow(row, writer.output);
    } else {
      // The strip's first byte starts the coder, and add() then takes the row from its second
      // byte. The row has at least one byte, as imageValues refuses a width or sample size of 0.
      if (i == 0) lzw->begin(row[0]);
      lzw->add(row.subspan(i == 0 ? 1 : 0));
      if (i + 1 == rows) lzw->end();
    }
  }
  const std::span<const uint8_t> bytes = lzw ? lzw->output() : std::span<const uint8_t>(writer.output);
  if (!write(writer, bytes.data(), bytes.size())) return false;
  count = static_cast<uint32_t>(bytes.size());
  // Let go only after the write, because the span looks into the encoder's buffer.
  if (lzw) lzw->clearOutput();
  return true;
}

// ------------------------------------------------------------------ options

void scriptOptions(apphandle app, const TagItem *tags, Options &options) {
  const auto count = static_cast<int32_t>(TVModule_Tag(tags, kTagArgumentCount, 0));
  auto **words = reinterpret_cast<char **>(TVModule_Tag(tags, kTagArguments, 0));
  // Without script arguments the options stay as they came in.
  if (!words || count < 2) return;
  uintptr_t slots[3] = {};
  // The slots follow the template: byte order, compression, HDIFF. An argument that is missing, or
  // a word not known below, leaves its option unchanged.
  if (!TV_ParseArg(app, count, words, slots, "BYTEORDER/s,COMPRESSION/s,HDIFF")) return;
  if (const auto *order = reinterpret_cast<const char *>(slots[0])) {
    if (!strcasecmp(order, "MOTOROLA")) options.byteOrder = 2;
    if (!strcasecmp(order, "INTEL")) options.byteOrder = 1;
  }
  if (const auto *compression = reinterpret_cast<const char *>(slots[1])) {
    if (!strcasecmp(compression, "NONE")) options.compression = kCompressionNone;
    if (!strcasecmp(compression, "PACKBITS")) options.compression = kCompressionPackBits;
    if (!strcasecmp(compression, "LZW")) options.compression = kCompressionLZW;
  }
  // Comes after the compression is settled, since HDIFF counts only with LZW. Its absence does not
  // switch off a predictor chosen before.
  if (slots[2] && options.compression == kCompressionLZW) options.predictor = 2;
}

void recordOptions(const TagItem *tags, const Options &options) {
  // Records the settled options in the words scriptOptions reads. save() calls this before the
  // image is looked at, so HDIFF is recorded even if imageValues then drops the predictor.
  auto *command = reinterpret_cast<MacroCmd *>(TVModule_Tag(tags, kTagRecordCommand, 0));
  if (!command) return;
  TV_AddCmdStr(command, "BYTEORDER");
  // Any value but 1 is recorded as MOTOROLA, the same test by which save() picks the byte order.
  TV_AddCmdStr(command, options.byteOrder == 1 ? "INTEL" : "MOTOROLA");
  TV_AddCmdStr(command, "COMPRESSION");
  if (options.compression == kCompressionPackBits) {
    TV_AddCmdStr(command, "PACKBITS");
  } else if (options.compression == kCompressionLZW) {
    TV_AddCmdStr(command, "LZW");
    if (options.predictor == 2) TV_AddCmdStr(command, "HDIFF");
  } else {
    TV_AddCmdStr(command, "NONE");
  }
}

// ------------------------------------------------------------------ image

bool imageValues(Writer &writer, TVD_ColorProfile *&profile) {
  // Each tag carries the address its answer goes to. The profile handle belongs to the caller, who
  // has to close it even when a later check here refuses the image.
  const TagItem ask[] = {
      {BMATTR_ColorModel, reinterpret_cast<uintptr_t>(&writer.model)},
      {BMATTR_Width, reinterpret_cast<uintptr_t>(&writer.width)},
      {BMATTR_Height, reinterpret_cast<uintptr_t>(&writer.height)},
      {BMATTR_Depth, reinterpret_cast<uintptr_t>(&writer.depth)},
      {BMATTR_BytesPerPixel, reinterpret_cast<uintptr_t>(&writer.bytesPerPixel)},
      {BMATTR_Alpha, reinterpret_cast<uintptr_t>(&writer.alpha)},
      {BMATTR_XResolution, reinterpret_cast<uintptr_t>(&writer.xdpi)},
      {BMATTR_YResolution, reinterpret_cast<uintptr_t>(&writer.ydpi)},
      {MOD_ColorProfileHandle, reinterpret_cast<uintptr_t>(&profile)},
      {TAG_END, 0},
  };
  if (!writer.getAttr(writer.bitmap, ask)) return false;
  // Word rows are written without alpha and always take four bytes a pixel, whatever the host
  // answered.
  if (!writer.readRowA) {
    writer.alpha = 0;
    writer.bytesPerPixel = 4;
  }
  // Indexed by the host's colour model, hence the range check before use. The first table holds
  // TIFF's photometric codes: palette, white is zero, black is zero, RGB and separated.
  static constexpr uint16_t kPhotometric[] = {3, 0, 1, 2, 5}, kSamples[] = {1, 1, 1, 3, 4};
  if (writer.model > TVD_BITMAP_CMYK) return false;
  writer.photometric = kPhotometric[writer.model];
  writer.colorSamples = kSamples[writer.model];
  // The depth counts the colour bits without alpha: 24 bits of RGB are 8 a sample. A depth of 48
  // would give 16, which the check below refuses.
  writer.bitsPerSample = static_cast<uint16_t>(writer.depth / writer.colorSamples);
  writer.samplesPerPixel = static_cast<uint16_t>(writer.colorSamples + (writer.alpha ? 1 : 0));
  if (!writer.width || !writer.height || !writer.bitsPerSample || writer.bitsPerSample > 8) return false;
  // Differencing is kept for 8-bit LZW images that have no palette; difference() handles whole
  // bytes only.
  if (writer.options.compression != kCompressionLZW || writer.bitsPerSample != 8 || writer.model == TVD_BITMAP_PALETTE)
    writer.options.predictor = 1;
  // Rounded up to whole bytes: ten 1-bit pixels take two.
  writer.bytesPerRow = (uint32_t{writer.samplesPerPixel} * writer.bitsPerSample * writer.width + 7) / 8;
  // A row of 300 bytes gives 8128 / 150 = 54 rows, or 16200 bytes. Very long rows would come to 0
  // and are raised to 1; a one-byte row would divide by zero and gets 32.
  writer.rowsPerStrip = writer.bytesPerRow >= 2 ? std::max<uint32_t>(8128 / (writer.bytesPerRow / 2), 1) : 32;
  writer.rowsPerStrip = std::min<uint32_t>(writer.rowsPerStrip, writer.height);
  // Rounded up, so a shorter last strip counts: 100 rows at 54 a strip make 2 strips, of 54 and 46
  // rows.
  writer.strips =
      writer.rowsPerStrip >= writer.height ? 1 : (writer.height + writer.rowsPerStrip - 1) / writer.rowsPerStrip;
  TV_dprintf(writer.app, "writetiff type:%d width:%d height:%d depth:%d bpp:%d alpha:%d dpi:%d,%d\n", writer.model,
             writer.width, writer.height, writer.depth, writer.bytesPerPixel, writer.alpha, writer.xdpi, writer.ydpi);
  TV_dprintf(writer.app, "writetiff spp:%d bps:%d maxppi:%d rps:%d\n", writer.samplesPerPixel, writer.bitsPerSample,
             writer.bytesPerPixel, writer.rowsPerStrip);
  return true;
}

std::vector<Field> fieldsOf(Writer &writer, const std::vector<uint8_t> &icc) {
  // Built anew from the writer at each call. Between the two calls in writeImage the strip offsets
  // and counts change in value but not in number.
  std::vector<Field> fields = {
      {TagWidth, TypeShort, 1, {writer.width}, {}},
      {TagHeight, TypeShort, 1, {writer.height}, {}},
      {TagBitsPerSample,
       TypeShort,
       writer.samplesPerPixel,
       std::vector<uint32_t>(writer.samplesPerPixel, writer.bitsPerSample),
       {}},
      {TagCompression, TypeShort, 1, {writer.options.compression}, {}},
      {TagPhotometric, TypeShort, 1, {writer.photometric}, {}},
      {TagStripOffsets, TypeLong, writer.strips, writer.stripOffsets, {}},
      {TagSamplesPerPixel, TypeShort, 1, {writer.samplesPerPixel}, {}},
      {TagRowsPerStrip, TypeShort, 1, {writer.rowsPerStrip}, {}},
      {TagStripByteCounts, TypeLong, writer.strips, writer.stripCounts, {}},
      {TagXResolution, TypeRational, 1, {writer.xdpi, 1}, {}},
      {TagYResolution, TypeRational, 1, {writer.ydpi, 1}, {}},
      {TagPredictor, TypeShort, 1, {writer.options.predictor}, {}},
  };
  if (writer.model == TVD_BITMAP_PALETTE) {
    // One entry for each value the depth allows, three numbers an entry.
    const uint32_t n = 1u << writer.depth;
    std::vector<uint8_t> palette(3 * n, 0);
    const TagItem ask[] = {{MOD_BitmapPalette, reinterpret_cast<uintptr_t>(palette.data())}, {TAG_END, 0}};
    writer.getAttr(writer.bitmap, ask);
    std::vector<uint32_t> map(3 * n);
    // The host's palette has red, green and blue together; TIFF wants all reds, then all greens,
    // then all blues, in 16 bits. Multiplying by 257 spreads the full range: 255 becomes 65535 and
    // 128 becomes 32896.
    for (uint32_t i = 0; i < n; ++i)
      for (uint32_t c = 0; c < 3; ++c) map[c * n + i] = palette[3 * i + c] * 257u;
    fields.push_back({TagColorMap, TypeShort, 3 * n, map, {}});
  }
  // The value 2 declares the extra sample as alpha not multiplied into the colours.
  if (writer.alpha) fields.push_back({TagExtraSamples, TypeShort, 1, {2}, {}});
  if (!icc.empty()) fields.push_back({TagICCProfile, TypeUndefined, static_cast<uint32_t>(icc.size()), {}, icc});
  // TIFF requires ascending tags, and the optional fields above were appended at the end.
  std::sort(fields.begin(), fields.end(), [](const Field &a, const Field &b) { return a.tag < b.tag; });
  return fields;
}

// Writes the directory with zero offsets to claim its space, then the strips, and then goes back
// to write the directory with the real places and sizes.
bool writeImage(Writer &writer) {
  TVD_ColorProfile *profile = nullptr;
  if (!imageValues(writer, profile)) {
    if (profile) TVD_CloseColorProfile(profile);
    return false;
  }
  std::vector<uint8_t> icc;
  if (profile && writer.display) {
    uint32_t size = 0;
    if (void *data = TVD_BuildColorProfileData(profile, &size)) {
      // Copied, because the block is freed at once while the fields are built twice from it.
      icc.assign(static_cast<uint8_t *>(data), static_cast<uint8_t *>(data) + size);
      TVD_FreeColorProfileData(profile, data);
    }
  }
  if (profile) TVD_CloseColorProfile(profile);
  // At least four bytes a pixel, so that word rows fit as well, and one pixel to spare.
  writer.rowBuffer.assign((uint32_t{writer.width} + 1) * std::max<uint32_t>(writer.bytesPerPixel, 4), 0);
  writer.packed.assign(writer.bytesPerRow + 1, 0);
  // The vectors get their final length now, which fixes the directory's size before any strip is
  // known.
  writer.stripOffsets.assign(writer.strips, 0);
  writer.stripCounts.assign(writer.strips, 0);
  std::vector<Field> fields = fieldsOf(writer, icc);
  std::vector<uint8_t> head = directoryBytes(writer, fields);
  if (!write(writer, head.data(), head.size())) return false;

  // An update about every 5 percent: 1000 rows give one each 50 rows, and under 20 rows one each
  // row.
  writer.progressInterval = std::max<uint32_t>(writer.height * 5u / 100u, 1);
  writer.progressLeft = writer.progressInterval;
  if (writer.progress) {
    TV_BusyRequester(writer.progress, BUSYREQ_SET, PROGREQ_BarDisabled, 0, PROGREQ_ButtonDisabled, 0, PROGREQ_Total,
                     writer.height, PROGREQ_Current, 0, TAG_END);
    TV_BusyRequester(writer.progress, BUSYREQ_OPEN, TAG_END);
  }
  // One encoder serves all strips, so its table and buffer are allocated once. It is null for the
  // other compressions.
  auto lzw = writer.options.compression == kCompressionLZW ? std::make_unique<LzwEncoder>() : nullptr;
  uint32_t offset = static_cast<uint32_t>(head.size());
  for (uint32_t strip = 0; strip < writer.strips; ++strip) {
    // The last strip takes what is left; nextRow has moved writer.row past the rows written.
    const uint32_t rows = std::min<uint32_t>(writer.rowsPerStrip, writer.height - writer.row);
    writer.stripOffsets[strip] = offset;
    if (!writeStrip(writer, rows, lzw.get(), writer.stripCounts[strip])) return false;
    offset += writer.stripCounts[strip];
  }
  // The strips' places and sizes are known now: the directory again.
  fields = fieldsOf(writer, icc);
  // Same length as the first time, so it covers that one exactly and does not touch the first
  // strip.
  head = directoryBytes(writer, fields);
  // Stops at the first step that fails. The last seek leaves the file at the end of the TIFF
  // instead of the end of its directory.
  return TV_SeekFile(writer.file, static_cast<int32_t>(writer.start), OSFILE_SEEK_START) &&
         write(writer, head.data(), head.size()) &&
         TV_SeekFile(writer.file, static_cast<int32_t>(writer.start + offset), OSFILE_SEEK_START);
}

}  // namespace

uintptr_t save(apphandle app, const TagItem *tags) {
  Writer writer;
  writer.app = app;
  // The options block passes to this function: it is copied and freed before the first early
  // return, so no path leaks it.
  auto *chosen = reinterpret_cast<Options *>(TVModule_Tag(tags, MODTAG_Options, 0));
  if (chosen) {
    writer.options = *chosen;
    TV_MFree(chosen);
  }
  try {
    const auto *host = reinterpret_cast<const ModuleFunction *>(TVModule_Tag(tags, MODTAG_HostFunctions, 0));
    writer.file = reinterpret_cast<FileHandle *>(TVModule_Tag(tags, MODTAG_File, 0));
    void *context = reinterpret_cast<void *>(TVModule_Tag(tags, MODTAG_Object, 0));
    if (!host || !writer.file || !context) return 0;
    writer.getAttr = hostFunction<AttrFunc>(host, kHostGetAttr);
    writer.readRowA = hostFunction<RowAFunc>(host, kHostReadRowA);
    writer.readRow = hostFunction<RowFunc>(host, kHostReadRow);
    // One of the two row functions is enough; where both exist, the byte form is used throughout.
    if (!writer.getAttr || (!writer.readRowA && !writer.readRow)) return 0;
    writer.bitmap = context;
    // A host with a resolver turns the object into the bitmap to read; without one the object is
    // itself the bitmap.
    if (const auto resolve = hostFunction<ResolveFunc>(host, kHostResolve)) {
      writer.bitmap = resolve(1, MODSUB_FILTER_BITMAP, MODCMD_Save, tags);
      if (!writer.bitmap) return 0;
    }
    writer.display = reinterpret_cast<TVD_Display *>(TVModule_Tag(tags, kTagDisplay, 0));
    writer.progress = reinterpret_cast<void *>(TVModule_Tag(tags, MODTAG_Progress, 0));
    // Script arguments override the chosen options, and the result is recorded before the byte
    // order is taken from it.
    scriptOptions(app, tags, writer.options);
    recordOptions(tags, writer.options);
    writer.bigEndian = writer.options.byteOrder != 1;
    // Taken before the first write, as the directory is later rewritten from here.
    writer.start = TV_GetFilePos(writer.file);
    return writeImage(writer) ? 1 : 0;
  } catch (const std::bad_alloc &) {
    TV_dprintf(app, "TIFF: out of memory while saving\n");
    return 0;
  }
}

// Looks at the colour model alone; save() may still refuse an image for its size or depth.
uintptr_t savecheck(apphandle, const TagItem *tags) {
  const auto *host = reinterpret_cast<const ModuleFunction *>(TVModule_Tag(tags, MODTAG_HostFunctions, 0));
  void *bitmap = reinterpret_cast<void *>(TVModule_Tag(tags, MODTAG_Object, 0));
  const auto getAttr = host ? hostFunction<AttrFunc>(host, kHostGetAttr) : nullptr;
  if (!getAttr || !bitmap) return MODCHECK_NO;
  if (const auto resolve = hostFunction<ResolveFunc>(host, kHostResolve)) {
    bitmap = resolve(1, MODSUB_FILTER_BITMAP, MODCMD_Save, tags);
    if (!bitmap) return MODCHECK_NO;
  }
  uint16_t model = 0;
  const TagItem ask[] = {{BMATTR_ColorModel, reinterpret_cast<uintptr_t>(&model)}, {TAG_END, 0}};
  // A bitmap that does not tell its model is not ruled out here.
  if (!getAttr(bitmap, ask)) return MODCHECK_YES;
  // The five models are those the tables in imageValues cover.
  return model < 5 ? MODCHECK_YES : MODCHECK_NO;
}

}  // namespace talvenor::tiff
