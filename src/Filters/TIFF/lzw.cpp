// LZW strips: a strip's codes into its bytes, in the current form (codes
// most significant bit first, the width growing one entry early) and in
// the old one (least significant bit first, the width growing on time).
//
// Two decoders follow the same rules. The quick one takes the streams that
// coders write: after each Clear a byte, then codes of bytes and of entries
// made since that Clear (the one made by the code itself included). For
// each entry it keeps only where its string was written and its length,
// and writes a string with one 16-byte move whose bytes past the string
// the strings after it overwrite. Whatever else a strip holds (a code from
// before a Clear, a first code after a Clear that is no byte, an early
// end, a table grown past its size) sends it to the careful decoder, which
// decodes it again from its start with the whole table, links and all, and
// gives the debug text and the answer. Bytes of the strip buffer that the
// careful decoder leaves as they were must then be as they were: the quick
// one keeps a copy of the bytes ahead of what it wrote, and puts back what
// its moves wrote past the end.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <utility>

#include "tiff.h"

namespace talvenor::tiff {

namespace {

constexpr uint32_t kClear = 256, kEndOfInformation = 257, kFirstFree = 258;

// The next eight bytes as one number, the first byte lowest.
uint64_t eightBytes(const uint8_t *at) {
  uint64_t value;
  std::memcpy(&value, at, 8);
  if constexpr (std::endian::native == std::endian::big) value = __builtin_bswap64(value);
  return value;
}

// ------------------------------------------------------------ careful

// The strip's codes, read through a 64-bit accumulator refilled with up
// to seven bytes at once. `fewerThan` is the decoder's end test: whether
// the strip holds fewer bits than that still unread.
struct LzwBits {
  const uint8_t *data;
  const uint8_t *end;
  uint64_t accumulator = 0;
  uint32_t held = 0;

  bool fewerThan(uint32_t count) const { return held < count && static_cast<uint64_t>(end - data) * 8 + held < count; }
  // Most significant bit first: bytes enter below the bits held.
  uint32_t takeHigh(uint32_t width) {
    if (held < width) {
      if (end - data >= 8) {
        const uint32_t count = (63 - held) >> 3;
        const uint64_t next = __builtin_bswap64(eightBytes(data));
        accumulator = accumulator << (8 * count) | next >> (64 - 8 * count);
        data += count;
        held += 8 * count;
      } else {
        for (; held <= 56 && data < end; held += 8) accumulator = accumulator << 8 | *data++;
      }
    }
    held -= width;
    return static_cast<uint32_t>(accumulator >> held) & ((1u << width) - 1);
  }
  // Least significant bit first: bytes enter above the bits held.
  uint32_t takeLow(uint32_t width) {
    if (held < width) {
      if (end - data >= 8) {
        const uint32_t count = (63 - held) >> 3;
        accumulator |= (eightBytes(data) & ((uint64_t{1} << (8 * count)) - 1)) << held;
        data += count;
        held += 8 * count;
      } else {
        for (; held <= 56 && data < end; held += 8) accumulator |= uint64_t{*data++} << held;
      }
    }
    const uint32_t code = static_cast<uint32_t>(accumulator) & ((1u << width) - 1);
    accumulator >>= width;
    held -= width;
    return code;
  }
};

// A string copied forward from earlier in the strip, no byte past its end
// written (a later walk that stops short leaves those bytes as they were).
// Overlapping its copy (a string that repeats its own start) byte by byte,
// as the table walk writes it.
void copyString(uint8_t *to, const uint8_t *from, size_t count) {
  if (static_cast<size_t>(to - from) < count) {
    for (size_t i = 0; i < count; ++i) to[i] = from[i];
    return;
  }
  std::memcpy(to, from, count);
}

template <bool OldForm>
int32_t carefulLzw(apphandle app, LzwTable &lzw, const uint8_t *data, uint32_t size, std::span<uint8_t> out,
                   uint32_t row, bool &whole) {
  constexpr const char *name = OldForm ? "LZWDecodeCompat" : "LZWDecode";
  LzwEntry *table = lzw.entries.data();
  uint32_t *offsets = lzw.offsets.data();
  std::fill(lzw.entries.begin() + kFirstFree, lzw.entries.end(), LzwEntry{});
  LzwBits bits{data, data + size};
  const auto take = [&bits](uint32_t width) { return OldForm ? bits.takeLow(width) : bits.takeHigh(width); };
  uint32_t width = 9, freeEntry = kFirstFree, highest = OldForm ? 511 : 510;
  int32_t previous = -1;
  uint8_t *const output = out.data();
  const size_t expected = out.size();
  size_t written = 0, previousStart = 0;
  // While every code since the last Clear was a byte or an entry made since
  // then, each such entry's string lies in the output where the code that
  // made it began, and is copied from there. An entry left from before a
  // Clear (or a first code past the bytes) ends that until the next Clear:
  // such strings are walked through the table, links and all.
  bool sound = false;
  while (written < expected) {
    if (bits.fewerThan(width)) {
      decoderNote(app, "LZWDecode: Strip %d not terminated with EOI code\n", static_cast<int>(row));
      break;
    }
    const uint32_t code = take(width);
    if (code == kEndOfInformation) break;
    if (code == kClear) {
      width = 9;
      freeEntry = kFirstFree;
      highest = OldForm ? 511 : 510;
      if (bits.fewerThan(9)) {
        decoderNote(app, "LZWDecode: Strip %d not terminated with EOI code\n", static_cast<int>(row));
        break;
      }
      const uint32_t first = take(9);
      if (first == kEndOfInformation) break;
      sound = first < 256;
      previousStart = written;
      output[written++] = static_cast<uint8_t>(first);
      previous = static_cast<int32_t>(first);
      continue;
    }
    if (freeEntry >= kLzwEntries || previous < 0 || static_cast<uint32_t>(previous) >= kLzwEntries) {
      decoderNote(app, "%s: Corrupted LZW table at scanline %d\n", name, static_cast<int>(row));
      return 0;
    }
    LzwEntry &made = table[freeEntry];
    const LzwEntry &before = table[static_cast<uint32_t>(previous)];
    made.link = static_cast<int16_t>(previous);
    made.first = before.first;
    made.last = code < freeEntry ? table[code].first : before.first;
    made.length = static_cast<uint16_t>(before.length + 1);
    offsets[freeEntry] = static_cast<uint32_t>(previousStart);
    ++freeEntry;
    if (freeEntry > highest) {
      width = std::min<uint32_t>(width + 1, 12);
      highest = OldForm ? (1u << width) - 1 : (1u << width) - 2;
    }
    const size_t start = written;
    if (code < 256) {
      output[written++] = static_cast<uint8_t>(code);
    } else {
      const LzwEntry &entry = table[code];
      if (!entry.length) {
        decoderNote(app, "%s: Wrong length of decoded string: data probably corrupted at scanline %d\n", name,
                    static_cast<int>(row));
        return 0;
      }
      const size_t room = expected - written;
      if (sound && code < freeEntry) {
        // Bytes past the expected end are not written.
        copyString(output + written, output + offsets[code], std::min<size_t>(entry.length, room));
      } else {
        sound = false;
        // The string backwards from its last byte; bytes past the expected
        // end are not written.
        int32_t at = static_cast<int32_t>(code);
        for (size_t i = entry.length; i-- > 0;) {
          if (at < 0) {
            // A link from before a Clear can end early: the bytes before
            // keep what the strip buffer held.
            whole = false;
            break;
          }
          if (i < room) output[written + i] = table[static_cast<uint32_t>(at)].last;
          at = table[static_cast<uint32_t>(at)].link;
        }
        if (at >= 0 && !OldForm) {
          decoderNote(app, "LZWDecode: Bogus encoding, loop in the code table; scanline %d\n", static_cast<int>(row));
          return 0;
        }
      }
      if (entry.length > room) {
        written = expected;
        break;
      }
      written += entry.length;
    }
    previousStart = start;
    previous = static_cast<int32_t>(code);
  }
  if (written < expected) {
    decoderNote(app, "%s: Not enough data at scanline %d (short %d bytes)\n", name, static_cast<int>(row),
                static_cast<int>(expected - written));
    return 0;
  }
  return 1;
}

// -------------------------------------------------------------- quick

// The strings of the 256 single bytes, with room for a move from the last.
constexpr auto kBytes = [] {
  std::array<uint8_t, 256 + 16> bytes{};
  for (size_t i = 0; i < 256; ++i) bytes[i] = static_cast<uint8_t>(i);
  return bytes;
}();

constexpr size_t kMove = 16;                    // the bytes a string's move writes
constexpr uint16_t kNoString = 0xFFFF;          // the length of Clear and EOI: past a move
constexpr uint32_t kGroup = 8;                  // codes read together: as many bytes as bits a code
constexpr size_t kGroupReach = kGroup * kMove;  // what a group's moves may write
// The bytes decoded between two copies of those ahead, and the copy's
// size: what the moves of groups started before its end can reach.
constexpr size_t kBatch = 3840, kKeptAhead = kBatch + kGroupReach + kMove;

// The width of the codes read while `next` is the entry the next code makes.
template <bool OldForm>
constexpr uint32_t widthFor(uint32_t next) {
  const uint32_t at = next + (OldForm ? 0 : 1);
  return at < 512 ? 9 : at < 1024 ? 10 : at < 2048 ? 11 : 12;
}
// The last entry made while codes have `width` bits.
template <bool OldForm>
constexpr uint32_t lastAt(uint32_t width) {
  return width == 12 ? kLzwEntries - 1 : (1u << width) - (OldForm ? 1 : 2);
}

// The quick decoder's state. Once a string was written since the last
// Clear, starts[next] and lengths[next] already hold the entry the next
// code makes (the string just written and one byte more).
struct Quick {
  const uint8_t *data;
  size_t size;
  uint64_t bit;  // the next code's first bit
  uint8_t *out;
  size_t expected, written;
  const uint8_t **starts;
  uint16_t *lengths;
  uint32_t next;
  bool afterString;  // a string was written since the last Clear
  uint8_t *kept;     // the bytes from keptFrom on as they were
  size_t keptFrom;
};

void keepAhead(Quick &q) {
  q.keptFrom = q.written;
  std::memcpy(q.kept, q.out + q.written, std::min(kKeptAhead, q.expected - q.written));
}

// Puts back the bytes past the end that moves wrote: all lie within a move
// of it, and within what was kept.
void putBack(const Quick &q) {
  const size_t end = std::min({q.written + kMove, q.expected, q.keptFrom + kKeptAhead});
  if (end > q.written) std::memcpy(q.out + q.written, q.kept + (q.written - q.keptFrom), end - q.written);
}

template <bool OldForm>
bool readCode(Quick &q, uint32_t width, uint32_t &code) {
  if (q.bit + width > uint64_t{q.size} * 8) return false;
  const size_t at = q.bit >> 3;
  uint32_t bits = 0;
  for (size_t k = 0; k < 3; ++k) {
    const uint32_t byte = at + k < q.size ? q.data[at + k] : 0;
    bits = OldForm ? bits | byte << (8 * k) : bits << 8 | byte;
  }
  const uint32_t skip = q.bit & 7;
  code = (OldForm ? bits >> skip : bits >> (24 - skip - width)) & ((1u << width) - 1);
  q.bit += width;
  return true;
}

// The string just written at `at` becomes the start of the entry the next
// code makes.
void stringWritten(Quick &q, const uint8_t *at, size_t length) {
  q.starts[q.next] = at;
  q.lengths[q.next] = static_cast<uint16_t>(length + 1);
}

template <bool OldForm>
bool quickClear(Quick &q) {
  uint32_t first = 0;
  if (!readCode<OldForm>(q, 9, first) || first >= 256) return false;
  q.next = kFirstFree;
  q.afterString = true;
  q.out[q.written] = static_cast<uint8_t>(first);
  stringWritten(q, q.out + q.written, 1);
  ++q.written;
  return true;
}

// One code, with no byte written past its string or the strip; false when
// the careful decoder must take the strip.
template <bool OldForm>
bool quickCode(Quick &q, uint32_t code) {
  if (code == kClear) return quickClear<OldForm>(q);
  if (code == kEndOfInformation || !q.afterString || q.next >= kLzwEntries || code > q.next) return false;
  const uint8_t *from = q.starts[code];
  const size_t length = q.lengths[code];
  uint8_t *to = q.out + q.written;
  const size_t count = std::min(length, q.expected - q.written);
  if (code == q.next) {
    // The entry the code makes: the string before (which ends where this
    // one starts) and that string's first byte.
    std::memcpy(to, from, std::min(count, length - 1));
    if (count == length) to[length - 1] = *from;
  } else {
    std::memcpy(to, from, count);
  }
  q.written += count;
  ++q.next;
  stringWritten(q, to, length);
  return true;
}

// Runs up to `groups` groups of codes of `Width` bits, each started at or
// before `roomEnd` in the strip (which leaves room for its moves). A code
// a group cannot take (the entry it makes, a long string, Clear, EOI or a
// bad one) stops it there, unread: true then.
template <bool OldForm, uint32_t Width>
[[gnu::noinline]] bool quickGroups(Quick &q, size_t groups, size_t roomEnd) {
  const uint8_t *at = q.data + (q.bit >> 3);
  const uint32_t skipA = q.bit & 7, skipB = (skipA + 4 * Width) & 7;
  const size_t offsetB = (skipA + 4 * Width) >> 3;
  uint8_t *to = q.out + q.written;
  const uint8_t *const last = q.out + roomEnd;
  const uint8_t **const starts = q.starts;
  uint16_t *const lengths = q.lengths;
  size_t first = q.next;  // the entry the group's first code makes
  int stoppedAt = -1;
  // One code of the group: its string moved, the next entry's start kept.
  // A code of an entry made in the group before it is rare, and checked
  // apart.
  const auto code = [&]<uint32_t I>(uint64_t bits) __attribute__((always_inline)) {
    uint32_t value;
    if constexpr (OldForm)
      value = static_cast<uint32_t>(bits >> (Width * (I % 4))) & ((1u << Width) - 1);
    else
      value = static_cast<uint32_t>((bits << (Width * (I % 4))) >> (64 - Width));
    const uint8_t *from = starts[value];
    const uint32_t length = lengths[value];
    if (value >= first) [[unlikely]] {
      // Kept out of the common path: merged with the test above, the
      // bound would be worked out for every code.
      size_t made = first + I;
      asm("" : "+r"(made));
      if (value >= made) {
        stoppedAt = I;
        return false;
      }
    }
    if (length > kMove) [[unlikely]] {
      stoppedAt = I;
      return false;
    }
    uint8_t move[kMove];
    std::memcpy(move, from, kMove);
    std::memcpy(to, move, kMove);
    starts[first + I + 1] = to;
    lengths[first + I + 1] = static_cast<uint16_t>(length + 1);
    to += length;
    return true;
  };
  for (; groups && to <= last; --groups) {
    uint64_t a = eightBytes(at), b = eightBytes(at + offsetB);
    if constexpr (OldForm) {
      a >>= skipA;
      b >>= skipB;
    } else {
      a = __builtin_bswap64(a) << skipA;
      b = __builtin_bswap64(b) << skipB;
    }
    const bool whole = [&]<uint32_t... I>(std::integer_sequence<uint32_t, I...>) {
      return (code.template operator()<I>(I < 4 ? a : b) && ...);
    }
    (std::make_integer_sequence<uint32_t, kGroup>{});
    if (!whole) break;
    at += Width;
    first += kGroup;
  }
  q.bit = static_cast<uint64_t>(at - q.data) * 8 + skipA;
  q.written = static_cast<size_t>(to - q.out);
  q.next = static_cast<uint32_t>(first);
  if (stoppedAt < 0) return false;
  q.bit += static_cast<uint64_t>(stoppedAt) * Width;
  q.next += static_cast<uint32_t>(stoppedAt);
  return true;
}

// How many groups of codes may run from here: each group's codes made
// entries at one width, and its two eight-byte reads within the strip.
template <bool OldForm>
size_t groupsAhead(const Quick &q, uint32_t width) {
  const uint32_t lastEntry = lastAt<OldForm>(width);
  if (!q.afterString || q.next + kGroup - 1 > lastEntry || q.size < 8) return 0;
  const size_t byTable = (lastEntry - q.next + 1) / kGroup;
  // A group's second read starts at bit + 4 * width, no nearer the end
  // than eight bytes.
  const uint64_t readable = (uint64_t{q.size} - 7) * 8, secondRead = q.bit + 4 * width;
  if (secondRead >= readable) return 0;
  const uint64_t byData = (readable - 1 - secondRead) / (8 * width) + 1;
  return static_cast<size_t>(std::min<uint64_t>(byTable, byData));
}

template <bool OldForm>
bool runGroups(Quick &q, uint32_t width, size_t groups, size_t roomEnd) {
  switch (width) {
    case 9: return quickGroups<OldForm, 9>(q, groups, roomEnd);
    case 10: return quickGroups<OldForm, 10>(q, groups, roomEnd);
    case 11: return quickGroups<OldForm, 11>(q, groups, roomEnd);
    default: return quickGroups<OldForm, 12>(q, groups, roomEnd);
  }
}

// True when the strip was decoded whole; false, with the strip buffer as
// it was past what was decoded, when the careful decoder must take it.
template <bool OldForm>
bool quickLzw(LzwTable &lzw, const uint8_t *data, uint32_t size, std::span<uint8_t> out) {
  Quick q{data,
          size,
          0,
          out.data(),
          out.size(),
          0,
          lzw.starts.data(),
          lzw.lengths.data(),
          kFirstFree,
          false,
          lzw.kept.data(),
          0};
  keepAhead(q);
  while (q.written < q.expected) {
    if (q.written >= q.keptFrom + kBatch) {
      putBack(q);
      keepAhead(q);
    }
    const uint32_t width = widthFor<OldForm>(q.next);
    const size_t groups = q.expected - q.written >= kGroupReach ? groupsAhead<OldForm>(q, width) : 0;
    if (groups && !runGroups<OldForm>(q, width, groups, std::min(q.keptFrom + kBatch, q.expected - kGroupReach)))
      continue;
    // A code the groups left, or one near a change of width or an end.
    uint32_t code = 0;
    if (!readCode<OldForm>(q, width, code) || !quickCode<OldForm>(q, code)) {
      putBack(q);
      return false;
    }
  }
  return true;
}

}  // namespace

void primeLzw(LzwTable &table) {
  table.entries.assign(kLzwEntries, LzwEntry{});
  table.offsets.assign(kLzwEntries, 0);
  for (uint32_t i = 0; i < 256; ++i) table.entries[i] = {-1, 1, static_cast<uint8_t>(i), static_cast<uint8_t>(i)};
  // One entry more: the one the last code may make.
  table.starts.assign(kLzwEntries + 1, kBytes.data());
  table.lengths.assign(kLzwEntries + 1, kNoString);
  for (uint32_t i = 0; i < 256; ++i) {
    table.starts[i] = kBytes.data() + i;
    table.lengths[i] = 1;
  }
  table.kept.assign(kKeptAhead, 0);
}

int32_t decodeLzw(apphandle app, LzwTable &table, const uint8_t *data, uint32_t size, std::span<uint8_t> out,
                  uint32_t row, bool &whole) {
  const bool oldForm = size >= 2 && data[0] == 0 && (data[1] & 1);
  if (oldForm ? quickLzw<true>(table, data, size, out) : quickLzw<false>(table, data, size, out)) return 1;
  return oldForm ? carefulLzw<true>(app, table, data, size, out, row, whole)
                 : carefulLzw<false>(app, table, data, size, out, row, whole);
}

}  // namespace talvenor::tiff
