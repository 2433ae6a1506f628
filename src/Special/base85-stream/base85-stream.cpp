// base85-stream: a stream that writes the ASCII base-85 text of every byte
// written to it on the file beneath (four zero bytes as "z", lines of 240
// to 244 characters) and ends it with "~>" when closed: the ASCII85 text of
// PostScript and PDF, without a start marker. Opened for reading, it hands
// out the bytes such a text stands for.
#include <cstring>

#include "StreamFrame.h"

namespace stream = talvenor::stream;

namespace {

constexpr uint32_t kLineLimit = 239;    // a line breaks after the group that passes it
constexpr uint32_t kRoomPerGroup = 10;  // five characters, CR LF, and the end's room
constexpr uint32_t kRoomAfterPending = 12;
constexpr char kEnd[] = "~>\r\n";

struct Base85Stream {
  stream::StreamRecord head;
  uint8_t pending[4];
  uint16_t pendingcount;
  uint32_t column;
  stream::OutputBuffer output;
};

// The five characters of a group, most significant digit first.
void digitsOf(uint32_t value, char out[5]) {
  for (int i = 4; i >= 0; --i) {
    out[i] = static_cast<char>('!' + value % 85);
    value /= 85;
  }
}

uint32_t valueOf(const uint8_t bytes[4]) {
  return (static_cast<uint32_t>(bytes[0]) << 24) | (static_cast<uint32_t>(bytes[1]) << 16) |
         (static_cast<uint32_t>(bytes[2]) << 8) | bytes[3];
}

// Encodes one whole group; false when a write beneath failed.
bool encodeGroup(Base85Stream &base, const uint8_t bytes[4], uint32_t room) {
  const uint32_t value = valueOf(bytes);
  if (value == 0) {
    stream::append(base.output, "z", 1);
    base.column += 1;
  } else {
    char digits[5];
    digitsOf(value, digits);
    stream::append(base.output, digits, 5);
    base.column += 5;
  }
  if (base.column > kLineLimit) {
    stream::append(base.output, "\r\n", 2);
    base.column = 0;
  }
  if (stream::kOutputSize - base.output.used < room) return stream::drain(base.head, base.output);
  return !base.output.failed;
}

uintptr_t StreamOpen(apphandle, const TagItem *tags) {
  return reinterpret_cast<uintptr_t>(stream::openRecord(tags, sizeof(Base85Stream), nullptr, true));
}

// ------------------------------------------------------------- decoding

constexpr uint8_t kHighestDigit = 84;  // "u"

// The bytes of a group of `n` digits, the missing low digits taken as the
// highest so that a partial group gives back the bytes it was made from;
// false for a group beyond 32 bits.
bool groupBytes(uint8_t digits[5], uint32_t n, stream::ReadState &reading) {
  uint64_t value = 0;
  for (uint32_t i = 0; i < 5; ++i) value = value * 85 + (i < n ? digits[i] : kHighestDigit);
  if (value > 0xFFFFFFFFu) {
    reading.failed = true;
    return false;
  }
  for (uint32_t i = 0; i < n - 1; ++i) reading.ready[i] = static_cast<uint8_t>(value >> (24 - 8 * i));
  reading.readycount = n - 1;
  return true;
}

// One group: five digits, or "z" for four zero bytes, or the partial group
// before the end. "~>", or the end of the file beneath, ends the data; a
// single digit cannot end it.
bool decode(stream::StreamRecord &record, stream::ReadState &reading) {
  uint8_t digits[5];
  uint32_t n = 0;
  uint8_t byte = 0;
  while (stream::nextInput(record, reading, byte)) {
    if (stream::isWhite(byte)) continue;
    if (byte == 'z' && n == 0) {
      std::memset(reading.ready, 0, 4);
      reading.readycount = 4;
      return true;
    }
    if (byte == '~') {
      uint8_t close = 0;
      if (!stream::nextInput(record, reading, close) || close != '>') {
        reading.failed = true;
        return false;
      }
      break;
    }
    if (byte < '!' || byte > '!' + kHighestDigit) {
      reading.failed = true;
      return false;
    }
    digits[n++] = static_cast<uint8_t>(byte - '!');
    if (n == 5) return groupBytes(digits, 5, reading);
  }
  reading.finished = true;
  if (n == 1) reading.failed = true;
  return n > 1 && groupBytes(digits, n, reading);
}

constexpr stream::Decoder kDecoder{decode, stream::rewindNothing};

uintptr_t StreamWrite(apphandle, const TagItem *tags) {
  auto *base = stream::streamOf<Base85Stream>(tags);
  const uint8_t *bytes = nullptr;
  uint32_t count = 0;
  if (!base || !stream::writeArguments(tags, bytes, count)) return 0;
  bool written = !base->output.failed;
  uint32_t at = 0;
  if (base->pendingcount > 0) {
    while (base->pendingcount < 4 && at < count) base->pending[base->pendingcount++] = bytes[at++];
    if (base->pendingcount == 4) {
      written = encodeGroup(*base, base->pending, kRoomAfterPending);
      base->pendingcount = 0;
    }
  }
  for (; count - at >= 4; at += 4) written = encodeGroup(*base, bytes + at, kRoomPerGroup);
  while (at < count) base->pending[base->pendingcount++] = bytes[at++];
  return written ? 1 : 0;
}

uintptr_t StreamClose(apphandle, const TagItem *tags) {
  auto *base = stream::streamOf<Base85Stream>(tags);
  if (!base) return 0;
  if (const uint16_t n = base->pendingcount; n > 0) {
    // A partial group is the first n + 1 digits of its bytes followed by
    // zeros; it is never abbreviated.
    uint8_t group[4] = {0, 0, 0, 0};
    for (uint16_t i = 0; i < n; ++i) group[i] = base->pending[i];
    char digits[5];
    digitsOf(valueOf(group), digits);
    stream::append(base->output, digits, n + 1u);
  }
  stream::append(base->output, kEnd, sizeof kEnd - 1);
  const bool written = stream::drain(base->head, base->output);
  stream::freeRecord(&base->head);
  return written ? 1 : 0;
}

}  // namespace

TVSTREAM_MODULE("base85-stream", StreamOpen, StreamWrite, StreamClose, talvenor::stream::answerNothing, &kDecoder)
