// Command strings: the variable-length number encodings (VNUM unsigned,
// SVNUM sign and magnitude), the builder that writes nested commands without
// knowing their lengths in advance, and the readers.
//
// The readers take data from files and plug-ins, so every one of them stays
// within the remaining count it is given, whatever the bytes say.
#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>
#include <span>

#include "TalvenorApp.h"

namespace {

using Bytes = std::span<const uint8_t>;

constexpr uint8_t kMore = 0x80;       // every byte of a number but its last
constexpr uint8_t kSvnumSign = 0x40;  // in the first byte of an SVNUM
constexpr uint8_t kGroupBits = 0x7F;
constexpr uint8_t kSvnumFirstBits = 0x3F;

// ------------------------------------------------------------------ encoding

// Writes `bits` as `length` 7-bit groups, most significant first, with the
// continuation bit on every byte but the last.
void putGroups(uint8_t *buffer, uint32_t bits, int32_t length) {
  for (int32_t i = 0; i < length; ++i) {
    auto group = static_cast<uint8_t>((bits >> (7 * (length - 1 - i))) & kGroupBits);
    buffer[i] = i < length - 1 ? group | kMore : group;
  }
}

int32_t vnumLength(uint32_t number) {
  int32_t length = 1;
  while (length < VNUM_MAXBYTES && number >> (7 * length) != 0) ++length;
  return length;
}

// An SVNUM's first byte holds 6 bits of the magnitude, each later byte 7.
int32_t svnumLength(uint32_t magnitude) {
  int32_t length = 1;
  while (length < VNUM_MAXBYTES && magnitude >> (6 + 7 * (length - 1)) != 0) ++length;
  return length;
}

// ------------------------------------------------------------------ decoding

// One number as read from outside data: its value bits (the low 32 of an
// over-long number), its first byte, the bytes it took, and whether its last
// byte ended it rather than the end of the data.
struct Decoded {
  uint32_t bits = 0;
  uint8_t first = 0;
  int32_t length = 0;
  bool complete = false;
};

// Reads one number at the cursor and moves the cursor and the count past it.
// The first byte carries `firstBits` of value; a number whose continuation
// bits run past the data ends at its last byte.
Decoded take(const uint8_t **cursor, int32_t *remaining, uint8_t firstBits) {
  Decoded number;
  if (!cursor || !*cursor || !remaining || *remaining <= 0) return number;
  const uint8_t *bytes = *cursor;
  number.first = bytes[0];
  uint8_t mask = firstBits;
  while (number.length < *remaining) {
    uint8_t byte = bytes[number.length++];
    number.bits = number.bits << 7 | (byte & mask);
    mask = kGroupBits;
    if (!(byte & kMore)) {
      number.complete = true;
      break;
    }
  }
  *cursor += number.length;
  *remaining -= number.length;
  return number;
}

int32_t signedValue(const Decoded &number) {
  uint32_t bits = number.first & kSvnumSign ? 0u - number.bits : number.bits;
  return static_cast<int32_t>(bits);
}

// Takes `size` bytes at the cursor, or none when fewer remain.
const uint8_t *takeFixed(const uint8_t **cursor, int32_t *remaining, int32_t size) {
  if (!cursor || !*cursor || !remaining || *remaining < size) return nullptr;
  const uint8_t *bytes = *cursor;
  *cursor += size;
  *remaining -= size;
  return bytes;
}

// ------------------------------------------------------------------ building

// Appends the pieces to a level as one. A buffer keeps at least one free byte
// and grows by at least CMDSTRING_GROWTH and by half its size, so strings
// built a number at a time are rarely copied, however long they get. A
// level never holds more than a VNUM can announce. The old buffer goes only
// after the pieces are in, so they may come from it.
bool append(CommandLevel &level, std::initializer_list<Bytes> pieces) {
  size_t size = 0;
  for (Bytes piece : pieces) size += piece.size();
  uint8_t *target = level.buffer;
  uint32_t free = level.free;
  if (size >= level.free) {
    const size_t capacity = size_t(level.used) + level.free;
    if (capacity + size + CMDSTRING_GROWTH > UINT32_MAX) return false;
    const size_t grown =
        std::min<size_t>(UINT32_MAX, capacity + size + std::max<size_t>(CMDSTRING_GROWTH, capacity / 2));
    target = static_cast<uint8_t *>(TV_MAlloc(nullptr, grown));
    if (!target) return false;
    std::memcpy(target, level.buffer, level.used);
    free = static_cast<uint32_t>(grown - level.used);
  }
  uint32_t used = level.used;
  for (Bytes piece : pieces) {
    if (piece.empty()) continue;
    std::memmove(target + used, piece.data(), piece.size());
    used += static_cast<uint32_t>(piece.size());
  }
  if (target != level.buffer) TV_MFree(level.buffer);
  level.buffer = target;
  level.free = free - (used - level.used);
  level.used = used;
  return true;
}

bool appendNumber(CommandStringBuilder *builder, const std::array<uint8_t, VNUM_MAXBYTES> &encoded, int32_t length) {
  return builder && append(*builder->current, {Bytes(encoded.data(), size_t(length))});
}

// A level takes over the buffer the last command closed at its depth left
// behind: a line of text is hundreds of small commands, one level deep.
bool openLevel(CommandStringBuilder *builder, uint32_t code, uint32_t value) {
  if (!builder || builder->depth >= CMDSTRING_LEVELS - 1) return false;
  CommandLevel &level = builder->levels[builder->depth + 1];
  if (level.buffer) {
    level = CommandLevel{level.buffer, 0, level.used + level.free, code, value};
  } else {
    auto *buffer = static_cast<uint8_t *>(TV_MAlloc(nullptr, CMDSTRING_GROWTH));
    if (!buffer) return false;
    level = CommandLevel{buffer, 0, CMDSTRING_GROWTH, code, value};
  }
  ++builder->depth;
  builder->current = &level;
  return true;
}

void freeLevel(CommandLevel &level) {
  TV_MFree(level.buffer);
  level = CommandLevel{};
}

// The bytes that announce a closed level in the level around it.
struct Header {
  std::array<uint8_t, 1 + 3 * VNUM_MAXBYTES> bytes{};
  int32_t length = 0;
  void add(uint32_t number) { length += TV_MakeVNUM(bytes.data() + length, number); }
  void addByte(uint8_t byte) { bytes[size_t(length++)] = byte; }
};

// Closes the innermost level into the one around it, after its header. When
// the outer level cannot grow, the closed level's bytes are lost.
bool closeLevel(CommandStringBuilder *builder, const Header &header) {
  CommandLevel &closed = *builder->current;
  CommandLevel &outer = builder->levels[builder->depth - 1];
  bool appended = append(outer, {Bytes(header.bytes.data(), size_t(header.length)), Bytes(closed.buffer, closed.used)});
  // The buffer stays, empty, for the next command at this depth.
  closed = CommandLevel{closed.buffer, 0, closed.used + closed.free, 0, 0};
  --builder->depth;
  builder->current = &outer;
  return appended;
}

bool hasOpenLevel(const CommandStringBuilder *builder) { return builder && builder->depth > 0; }

}  // namespace

// ------------------------------------------------------------------ encoders

int32_t TV_MakeVNUM(uint8_t *buffer, uint32_t number) {
  if (!buffer) return 0;
  int32_t length = vnumLength(number);
  putGroups(buffer, number, length);
  return length;
}

int32_t TV_MakeSVNUM(uint8_t *buffer, int32_t number) {
  if (!buffer) return 0;
  uint32_t magnitude = number < 0 ? 0u - static_cast<uint32_t>(number) : static_cast<uint32_t>(number);
  int32_t length = svnumLength(magnitude);
  putGroups(buffer, magnitude, length);
  if (number < 0) buffer[0] |= kSvnumSign;
  return length;
}

// ------------------------------------------------------------------- builder

CommandStringBuilder *TV_BeginCommandString(void) {
  auto *builder = static_cast<CommandStringBuilder *>(TV_MAlloc(nullptr, sizeof(CommandStringBuilder)));
  if (!builder) return nullptr;
  auto *buffer = static_cast<uint8_t *>(TV_MAlloc(nullptr, CMDSTRING_GROWTH));
  if (!buffer) {
    TV_MFree(builder);
    return nullptr;
  }
  builder->levels[0] = CommandLevel{buffer, 0, CMDSTRING_GROWTH, 0, 0};
  builder->current = &builder->levels[0];
  builder->depth = 0;
  return builder;
}

int32_t TV_StartCommand(CommandStringBuilder *builder, uint32_t code, uint32_t value) {
  return openLevel(builder, code, value);
}

int32_t TV_StartCommandLen(CommandStringBuilder *builder) { return openLevel(builder, 0, 0); }

int32_t TV_AddCommandVNUM(CommandStringBuilder *builder, uint32_t number) {
  std::array<uint8_t, VNUM_MAXBYTES> encoded{};
  return appendNumber(builder, encoded, TV_MakeVNUM(encoded.data(), number));
}

int32_t TV_AddCommandSVNUM(CommandStringBuilder *builder, int32_t number) {
  std::array<uint8_t, VNUM_MAXBYTES> encoded{};
  return appendNumber(builder, encoded, TV_MakeSVNUM(encoded.data(), number));
}

int32_t TV_AddCommandDATA(CommandStringBuilder *builder, const void *bytes, uint32_t length) {
  if (!builder || (!bytes && length)) return 0;
  return append(*builder->current, {Bytes(static_cast<const uint8_t *>(bytes), length)});
}

int32_t TV_EndCommand(CommandStringBuilder *builder) {
  if (!hasOpenLevel(builder)) return 0;
  const CommandLevel &level = *builder->current;
  Header header;
  header.addByte(0);
  header.add(level.code);
  header.add(level.value);
  header.add(level.used);
  return closeLevel(builder, header);
}

int32_t TV_EndCommandLen(CommandStringBuilder *builder) {
  if (!hasOpenLevel(builder)) return 0;
  Header header;
  header.add(builder->current->used);
  return closeLevel(builder, header);
}

// Levels still open are a caller's mistake; their bytes are dropped rather
// than leaked, and the string as closed so far is returned.
uint8_t *TV_EndCommandString(CommandStringBuilder *builder, uint32_t *length) {
  if (length) *length = 0;
  if (!builder) return nullptr;
  for (int16_t level = 1; level < CMDSTRING_LEVELS; ++level) freeLevel(builder->levels[level]);
  uint8_t *result = builder->levels[0].buffer;
  if (length) *length = builder->levels[0].used;
  TV_MFree(builder);
  return result;
}

void TV_AbortCommandString(CommandStringBuilder *builder) {
  if (!builder) return;
  for (int16_t level = 0; level < CMDSTRING_LEVELS; ++level) freeLevel(builder->levels[level]);
  TV_MFree(builder);
}

// ------------------------------------------------------------------- readers

int32_t TV_GetVNumL(const uint8_t **cursor, int32_t *remaining, uint32_t *value) {
  Decoded number = take(cursor, remaining, kGroupBits);
  if (value) *value = number.bits;
  return number.length;
}

int32_t TV_GetVNumW(const uint8_t **cursor, int32_t *remaining, uint16_t *value) {
  Decoded number = take(cursor, remaining, kGroupBits);
  if (value) *value = static_cast<uint16_t>(number.bits);
  return number.length;
}

int32_t TV_GetVNumB(const uint8_t **cursor, int32_t *remaining, uint8_t *value) {
  Decoded number = take(cursor, remaining, kGroupBits);
  if (value) *value = static_cast<uint8_t>(number.bits);
  return number.length;
}

int32_t TV_GetSVNumL(const uint8_t **cursor, int32_t *remaining, int32_t *value) {
  Decoded number = take(cursor, remaining, kSvnumFirstBits);
  if (value) *value = signedValue(number);
  return number.length;
}

int32_t TV_GetSVNumW(const uint8_t **cursor, int32_t *remaining, int16_t *value) {
  Decoded number = take(cursor, remaining, kSvnumFirstBits);
  if (value) *value = static_cast<int16_t>(signedValue(number));
  return number.length;
}

int32_t TV_SkipVNum(const uint8_t **cursor, int32_t *remaining) { return take(cursor, remaining, kGroupBits).length; }

// A command whose header is cut short, or whose payload would run past the
// data, is no item at all: nothing is read, as by every reader of a fixed
// count, and the cursor stays on it, where the data that can be read end.
// No caller skipping the payload by its length can leave the buffer.
int32_t TV_GetVNumArray(const uint8_t **cursor, int32_t *remaining, uint32_t values[4]) {
  if (!values) return 0;
  const uint8_t *const start = cursor ? *cursor : nullptr;
  const int32_t available = remaining ? *remaining : 0;
  Decoded first = take(cursor, remaining, kGroupBits);
  values[0] = first.bits;
  if (first.length == 0 || first.bits != 0) return first.length;
  int32_t length = first.length;
  bool whole = first.complete;
  for (int i = 1; i < 4; ++i) {
    Decoded number = take(cursor, remaining, kGroupBits);
    values[i] = number.bits;
    length += number.length;
    whole = whole && number.complete;
  }
  if (whole && values[3] <= static_cast<uint32_t>(*remaining)) return length;
  *cursor = start;
  *remaining = available;
  values[1] = values[2] = values[3] = 0;
  return 0;
}

int32_t TV_GetNumL(const uint8_t **cursor, int32_t *remaining, uint32_t *value) {
  const uint8_t *bytes = takeFixed(cursor, remaining, 4);
  if (value) *value = bytes ? OS_MakeNativeLongBuffer(bytes, OS_BYTEORDER_BIGENDIAN) : 0;
  return bytes ? 4 : 0;
}

int32_t TV_GetNumW(const uint8_t **cursor, int32_t *remaining, int16_t *value) {
  const uint8_t *bytes = takeFixed(cursor, remaining, 2);
  if (value) *value = bytes ? static_cast<int16_t>(OS_MakeNativeWordBuffer(bytes, OS_BYTEORDER_BIGENDIAN)) : 0;
  return bytes ? 2 : 0;
}

int32_t TV_GetNumB(const uint8_t **cursor, int32_t *remaining, uint8_t *value) {
  const uint8_t *bytes = takeFixed(cursor, remaining, 1);
  if (value) *value = bytes ? bytes[0] : 0;
  return bytes ? 1 : 0;
}
