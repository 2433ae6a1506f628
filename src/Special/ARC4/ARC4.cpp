// ARC4: a stream that enciphers everything written to it with the RC4
// stream cipher under the key its opener passes, and writes the result to
// the file beneath; opened for reading with the same key, it hands out the
// file's bytes deciphered. One stream enciphers one text: the cipher runs on
// across writes, reads and flushes.
#include <algorithm>
#include <cstring>
#include <utility>

#include "StreamFrame.h"

namespace stream = talvenor::stream;

namespace {

constexpr uint32_t kMaxKeyBytes = 256;  // the key schedule reads no further

struct ARC4Stream {
  stream::StreamRecord head;
  uint8_t state[256];
  uint32_t i, j;
  uint8_t initial[256];  // the permutation the key made, for going back to the start
  stream::OutputBuffer output;
};

void schedule(ARC4Stream &arc, const uint8_t *key, uint32_t length) {
  for (uint32_t k = 0; k < 256; ++k) arc.state[k] = static_cast<uint8_t>(k);
  uint32_t j = 0;
  for (uint32_t k = 0; k < 256; ++k) {
    j = (j + arc.state[k] + key[k % length]) & 0xFF;
    std::swap(arc.state[k], arc.state[j]);
  }
  std::memcpy(arc.initial, arc.state, sizeof arc.state);
}

// The next byte of the key stream.
uint8_t nextKey(ARC4Stream &arc) {
  uint8_t *state = arc.state;
  arc.i = (arc.i + 1) & 0xFF;
  arc.j = (arc.j + state[arc.i]) & 0xFF;
  std::swap(state[arc.i], state[arc.j]);
  return state[(state[arc.i] + state[arc.j]) & 0xFF];
}

uintptr_t StreamOpen(apphandle, const TagItem *tags) {
  const auto *key = reinterpret_cast<const uint8_t *>(TVModule_Tag(tags, MODTAG_StreamKey, 0));
  const auto length = static_cast<uint32_t>(TVModule_Tag(tags, MODTAG_StreamKeyLength, 0));
  // Without key bytes there is no cipher: nothing opens rather than write
  // the text in the clear.
  if (!key || length == 0) return 0;
  auto *arc = static_cast<ARC4Stream *>(stream::openRecord(tags, sizeof(ARC4Stream), nullptr, true));
  if (arc) schedule(*arc, key, std::min(length, kMaxKeyBytes));
  return reinterpret_cast<uintptr_t>(arc);
}

uintptr_t StreamWrite(apphandle, const TagItem *tags) {
  auto *arc = stream::streamOf<ARC4Stream>(tags);
  const uint8_t *bytes = nullptr;
  uint32_t length = 0;
  if (!arc || !stream::writeArguments(tags, bytes, length)) return 0;
  bool written = !arc->output.failed;
  for (uint32_t n = 0; n < length; ++n) {
    arc->output.bytes[arc->output.used++] = bytes[n] ^ nextKey(*arc);
    if (arc->output.used == stream::kOutputSize) written = stream::drain(arc->head, arc->output);
  }
  return written ? 1 : 0;
}

uintptr_t StreamFlush(apphandle, const TagItem *tags) {
  auto *arc = stream::streamOf<ARC4Stream>(tags);
  if (!arc) return 0;
  return stream::drain(arc->head, arc->output) ? 1 : 0;
}

uintptr_t StreamClose(apphandle, const TagItem *tags) {
  auto *arc = stream::streamOf<ARC4Stream>(tags);
  if (!arc) return stream::instanceOf(tags) ? 1 : 0;
  const bool written = stream::drain(arc->head, arc->output);
  stream::freeRecord(&arc->head);
  return written ? 1 : 0;
}

// ------------------------------------------------------------- decoding

// Every byte beneath is data: the cipher reads to the end of the file.
bool decode(stream::StreamRecord &record, stream::ReadState &reading) {
  auto &arc = reinterpret_cast<ARC4Stream &>(record);
  uint32_t count = 0;
  uint8_t byte = 0;
  while (count < stream::kReadySize && stream::nextInput(record, reading, byte))
    reading.ready[count++] = byte ^ nextKey(arc);
  if (count < stream::kReadySize) reading.finished = true;
  reading.readycount = count;
  return count > 0;
}

void rewind(stream::StreamRecord &record) {
  auto &arc = reinterpret_cast<ARC4Stream &>(record);
  std::memcpy(arc.state, arc.initial, sizeof arc.state);
  arc.i = arc.j = 0;
}

constexpr stream::Decoder kDecoder{decode, rewind};

}  // namespace

TVSTREAM_MODULE("ARC4", StreamOpen, StreamWrite, StreamClose, StreamFlush, &kDecoder)
