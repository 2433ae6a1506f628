// hex-stream: a stream that turns every byte written to it into two
// upper-case hexadecimal digits on the file beneath, in lines of 240 digits,
// and ends the text with ">" when closed: the hexadecimal text of
// PostScript and PDF. Opened for reading, it hands out the bytes such a
// text stands for, digits of either case.
#include "StreamFrame.h"

namespace stream = talvenor::stream;

namespace {

constexpr uint32_t kLineDigits = 240;
constexpr uint32_t kRoomPerByte = 6;  // two digits, CR LF, and the end mark's room
constexpr char hextable[] = "0123456789ABCDEF";
constexpr char kEnd[] = ">\r\n";

struct HexStream {
  stream::StreamRecord head;
  uint32_t column;
  stream::OutputBuffer output;
};

uintptr_t StreamOpen(apphandle, const TagItem *tags) {
  return reinterpret_cast<uintptr_t>(stream::openRecord(tags, sizeof(HexStream), nullptr, true));
}

// ------------------------------------------------------------- decoding

int digitValue(uint8_t byte) {
  if (byte >= '0' && byte <= '9') return byte - '0';
  if (byte >= 'A' && byte <= 'F') return byte - 'A' + 10;
  if (byte >= 'a' && byte <= 'f') return byte - 'a' + 10;
  return -1;
}

// Pairs of digits into bytes; ">", or the end of the file beneath, ends
// the data, an odd last digit standing for its byte's high half.
bool decode(stream::StreamRecord &record, stream::ReadState &reading) {
  uint32_t count = 0;
  int high = -1;
  uint8_t byte = 0;
  while (count < stream::kReadySize) {
    if (!stream::nextInput(record, reading, byte) || byte == '>') {
      reading.finished = true;
      break;
    }
    if (stream::isWhite(byte)) continue;
    const int value = digitValue(byte);
    if (value < 0) {
      reading.failed = true;
      return false;
    }
    if (high < 0) {
      high = value;
      continue;
    }
    reading.ready[count++] = static_cast<uint8_t>(high << 4 | value);
    high = -1;
  }
  if (high >= 0) reading.ready[count++] = static_cast<uint8_t>(high << 4);
  reading.readycount = count;
  return count > 0;
}

constexpr stream::Decoder kDecoder{decode, stream::rewindNothing};

uintptr_t StreamWrite(apphandle, const TagItem *tags) {
  auto *hex = stream::streamOf<HexStream>(tags);
  const uint8_t *bytes = nullptr;
  uint32_t count = 0;
  if (!hex || !stream::writeArguments(tags, bytes, count)) return 0;
  bool written = !hex->output.failed;
  for (uint32_t i = 0; i < count; ++i) {
    const char digits[2] = {hextable[bytes[i] >> 4], hextable[bytes[i] & 0x0F]};
    stream::append(hex->output, digits, 2);
    hex->column += 2;
    if (hex->column >= kLineDigits) {
      stream::append(hex->output, "\r\n", 2);
      hex->column = 0;
    }
    if (stream::kOutputSize - hex->output.used < kRoomPerByte) written = stream::drain(hex->head, hex->output);
  }
  return written ? 1 : 0;
}

uintptr_t StreamClose(apphandle, const TagItem *tags) {
  auto *hex = stream::streamOf<HexStream>(tags);
  if (!hex) return 0;
  stream::append(hex->output, kEnd, sizeof kEnd - 1);
  const bool written = stream::drain(hex->head, hex->output);
  stream::freeRecord(&hex->head);
  return written ? 1 : 0;
}

}  // namespace

TVSTREAM_MODULE("hex-stream", StreamOpen, StreamWrite, StreamClose, talvenor::stream::answerNothing, &kDecoder)
