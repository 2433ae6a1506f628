// The frame every stream plug-in is written in: its instance and the
// records of its open streams.
#include "StreamFrame.h"

#include <algorithm>
#include <cstring>

namespace talvenor::stream {

StreamInstance *instanceOf(const TagItem *tags) {
  return reinterpret_cast<StreamInstance *>(TVModule_Tag(tags, MODTAG_Instance, 0));
}

namespace {

// What an open call names, when it may open a stream at all: writing, or
// reading from a plug-in that decodes. Reading and writing at once is no
// filter's.
bool openable(const TagItem *tags, bool decodes, StreamInstance *&instance, FileHandle *&file, uint32_t &mode) {
  instance = instanceOf(tags);
  // The file beneath comes in as the call's object; this code keeps the pointer for the stream's
  // whole life and never opens or closes it.
  file = reinterpret_cast<FileHandle *>(TVModule_Tag(tags, MODTAG_Object, 0));
  const TagItem *given = OS_FindTagItem(MODTAG_Mode, tags);
  if (!instance || !file || !given) return false;
  const uintptr_t wanted = given->ti_Data;
  if (wanted != OSFILE_MODE_CREATE && wanted != OSFILE_MODE_APPEND && !(decodes && wanted == OSFILE_MODE_READ))
    return false;
  mode = static_cast<uint32_t>(wanted);
  return true;
}

// Empties what a reading stream holds and puts it at the start of its
// data, the file beneath too.
bool rewindReading(StreamRecord &record, const Decoder &decoder) {
  ReadState &reading = *record.reading;
  // The seek comes first: when it fails, the buffers, flags and position still describe the place
  // the stream was at.
  if (!TV_SeekFile(record.file, static_cast<int32_t>(reading.start), OSFILE_SEEK_START)) return false;
  reading.position = 0;
  // Clearing the flags makes a stream readable again after its end or after bad data. The start
  // and a size already found stay valid and are kept.
  reading.ended = reading.finished = reading.failed = false;
  reading.used = reading.next = 0;
  reading.readycount = reading.readynext = 0;
  decoder.rewind(record);
  return true;
}

// Hands out up to `wanted` decoded bytes into `out` (none: they are passed
// over); answers how many there were.
uint32_t take(StreamRecord &record, const Decoder &decoder, uint8_t *out, uint32_t wanted) {
  ReadState &reading = *record.reading;
  uint32_t got = 0;
  while (got < wanted) {
    if (reading.readynext == reading.readycount) {
      // Both counts go to zero before decoding, so a decoder that fails half-way through a batch
      // hands out none of it: the hex decoder sets readycount only on success.
      reading.readycount = reading.readynext = 0;
      if (reading.finished || reading.failed || !decoder.decode(record, reading) || reading.readycount == 0) break;
    }
    // What does not fit stays for the next call. With batches of 4 bytes and 10 wanted, the rounds
    // give 4, 4 and 2, and readynext stops at 2 with two bytes left over.
    const uint32_t count = std::min(wanted - got, reading.readycount - reading.readynext);
    if (out) std::memcpy(out + got, reading.ready + reading.readynext, count);
    reading.readynext += count;
    got += count;
  }
  reading.position += got;
  return got;
}

// Moves to a decoded position, from the start of the data when it lies
// behind; false when the data ends (or fails) before it.
bool seekTo(StreamRecord &record, const Decoder &decoder, uint32_t target) {
  // Encoded text cannot be entered at a decoded offset, so going back means decoding again from
  // the start. From position 100, a target of 140 passes over 40 bytes, while a target of 40
  // rewinds first and then passes over 40.
  if (target < record.reading->position && !rewindReading(record, decoder)) return false;
  const uint32_t ahead = target - record.reading->position;
  return take(record, decoder, nullptr, ahead) == ahead;
}

// The decoded size, found once by decoding to the end and coming back.
uint32_t decodedSize(StreamRecord &record, const Decoder &decoder) {
  ReadState &reading = *record.reading;
  if (reading.size != kUnknownSize) return reading.size;
  const uint32_t back = reading.position;
  // Asking for no more than this difference keeps the position from passing kUnknownSize, the
  // value that marks a size not yet found.
  take(record, decoder, nullptr, kUnknownSize - reading.position);
  const uint32_t size = reading.position;
  // After a failure the position shows only how far the good data reached, so that answer is given
  // but not remembered.
  if (!reading.failed) reading.size = size;
  seekTo(record, decoder, back);
  return size;
}

StreamRecord *readingStream(const TagItem *tags) {
  auto *record = streamOf<StreamRecord>(tags);
  return record && record->reading ? record : nullptr;
}

}  // namespace

// The size is that of the plug-in's own record, which must begin with a StreamRecord, because the
// whole node is handled here through that type.
void *openRecord(const TagItem *tags, size_t size, ReleaseFunc release, bool decodes) {
  StreamInstance *instance = nullptr;
  FileHandle *file = nullptr;
  uint32_t mode = 0;
  if (!openable(tags, decodes, instance, file, mode)) return nullptr;
  // The list is made by the first open and then serves each later one until the instance is
  // cleaned up.
  if (!instance->streams && !(instance->streams = TV_CreateListA(instance->app, nullptr))) return nullptr;
  auto *record = static_cast<StreamRecord *>(
      TV_CreateNode(instance->app, static_cast<uint32_t>(size), NODEATTR_AddTail, instance->streams, TAG_END));
  if (!record) return nullptr;
  record->mode = mode;
  record->file = file;
  record->release = release;
  if (mode == OSFILE_MODE_READ) {
    record->reading = static_cast<ReadState *>(TV_MAlloc(instance->app, sizeof(ReadState)));
    if (!record->reading) {
      // The node is already in the instance's list, so it has to be taken out again and not just
      // forgotten.
      freeRecord(record);
      return nullptr;
    }
    std::memset(record->reading, 0, sizeof(ReadState));
    // The data may begin in the middle of the file beneath; rewinding returns to this place, not
    // to the file's first byte.
    record->reading->start = TV_GetFilePos(file);
    record->reading->size = kUnknownSize;
  }
  return record;
}

// Passing false for decoding limits reuse to writing. The first record that `idle` accepts gets
// the new file and a fresh count; its release function and the plug-in's own fields stay as they
// were.
StreamRecord *reuseRecord(const TagItem *tags, bool (*idle)(const StreamRecord &record)) {
  StreamInstance *instance = nullptr;
  FileHandle *file = nullptr;
  uint32_t mode = 0;
  if (!openable(tags, false, instance, file, mode) || !instance->streams) return nullptr;
  for (void *node = TV_FirstNode(instance->streams); node; node = TV_NextNode(node)) {
    auto *record = static_cast<StreamRecord *>(node);
    if (!idle(*record)) continue;
    record->mode = mode;
    record->file = file;
    record->written = 0;
    return record;
  }
  return nullptr;
}

void freeRecord(StreamRecord *record) {
  // The release function runs while the record is still whole. Nothing is drained here, so a
  // writing stream must write out its buffer before this call.
  if (record->release) record->release(*record);
  TV_MFree(record->reading);
  record->reading = nullptr;
  TV_RemoveNode(record);
  TV_FreeNode(record);
}

bool writeArguments(const TagItem *tags, const uint8_t *&bytes, uint32_t &length) {
  const TagItem *data = OS_FindTagItem(MODTAG_Header, tags);
  const TagItem *count = OS_FindTagItem(MODTAG_HeaderLength, tags);
  if (!data || !count) return false;
  bytes = reinterpret_cast<const uint8_t *>(data->ti_Data);
  length = static_cast<uint32_t>(count->ti_Data);
  return bytes || length == 0;
}

bool writeBelow(StreamRecord &record, const void *data, uint32_t length) {
  return length == 0 || TV_WriteFile(record.file, data, length) != 0;
}

// There is no check for room: callers must drain in time. The hex stream keeps at least 6 bytes
// free after each byte, enough for two digits and CR LF, or for its three-byte end.
void append(OutputBuffer &output, const void *data, uint32_t length) {
  std::memcpy(output.bytes + output.used, data, length);
  output.used += length;
}

bool drain(StreamRecord &record, OutputBuffer &output) {
  if (!writeBelow(record, output.bytes, output.used)) output.failed = true;
  // The buffer is emptied even when the write failed, so later appends still have room; `failed`
  // stays set and makes each later drain answer false.
  output.used = 0;
  return !output.failed;
}

bool nextInput(StreamRecord &record, ReadState &reading, uint8_t &byte) {
  if (reading.next == reading.used) {
    if (reading.ended) return false;
    uint32_t count = 0;
    TV_ReadFileV(record.file, reading.input, kOutputSize, &count);
    reading.used = count;
    reading.next = 0;
    // A short block is the last one. Its bytes are still handed out, since `ended` is looked at
    // only when the block is used up.
    if (count < kOutputSize) reading.ended = true;
    if (count == 0) return false;
  }
  byte = reading.input[reading.next++];
  return true;
}

bool isWhite(uint8_t byte) {
  return byte == 0 || byte == '\t' || byte == '\n' || byte == '\f' || byte == '\r' || byte == ' ';
}

// For decoders that carry nothing from one batch to the next outside the ReadState, such as
// base-85 and hex.
void rewindNothing(StreamRecord &) {}

// A short read is the end of the data; only data of another encoding fails.
uintptr_t readStream(const TagItem *tags, const Decoder *decoder) {
  auto *count = reinterpret_cast<uint32_t *>(TVModule_Tag(tags, MODTAG_Count, 0));
  if (count) *count = 0;
  StreamRecord *record = readingStream(tags);
  const TagItem *buffer = OS_FindTagItem(MODTAG_Header, tags);
  const TagItem *length = OS_FindTagItem(MODTAG_HeaderLength, tags);
  // A null buffer with a length is refused here because take() would read it as a request to skip
  // the bytes.
  if (!record || !decoder || !buffer || !length || (!buffer->ti_Data && length->ti_Data)) return 0;
  const uint32_t got =
      take(*record, *decoder, reinterpret_cast<uint8_t *>(buffer->ti_Data), static_cast<uint32_t>(length->ti_Data));
  if (count) *count = got;
  // Bytes decoded before the failure are in the buffer and counted, even though the answer is 0.
  return record->reading->failed ? 0 : 1;
}

uintptr_t seekStream(const TagItem *tags, const Decoder *decoder) {
  StreamRecord *record = readingStream(tags);
  const TagItem *mode = OS_FindTagItem(MODTAG_SeekMode, tags);
  if (!record || !decoder || !mode) return 0;
  // Going through the signed type keeps a negative offset negative, and 64 bits hold its sum with
  // a 32-bit position or size. With a size of 100, an offset of -10 from the end gives 90.
  const auto offset = static_cast<int64_t>(static_cast<intptr_t>(TVModule_Tag(tags, MODTAG_SeekOffset, 0)));
  int64_t target = offset;
  switch (mode->ti_Data) {
    case OSFILE_SEEK_START: break;
    case OSFILE_SEEK_CURRENT: target += record->reading->position; break;
    case OSFILE_SEEK_END: target += decodedSize(*record, *decoder); break;
    default: return 0;
  }
  if (target < 0 || target >= kUnknownSize) return 0;
  // A target past the end answers 0, but the stream has by then moved to the end of its data.
  return seekTo(*record, *decoder, static_cast<uint32_t>(target)) ? 1 : 0;
}

uintptr_t positionStream(const TagItem *tags) {
  auto *record = streamOf<StreamRecord>(tags);
  if (!record) return 0;
  // Both counts are in plain bytes, not in characters of the encoded text.
  return record->reading ? record->reading->position : record->written;
}

uintptr_t sizeStream(const TagItem *tags, const Decoder *decoder) {
  auto *record = streamOf<StreamRecord>(tags);
  if (!record) return 0;
  if (!record->reading) return record->written;
  // The first request may decode the whole data, and so read the file beneath to its end.
  return decoder ? decodedSize(*record, *decoder) : 0;
}

uintptr_t answerNothing(apphandle, const TagItem *) { return 0; }

bool countWrite(const TagItem *tags) {
  auto *record = streamOf<StreamRecord>(tags);
  if (!record || record->reading) return false;
  const uint8_t *bytes = nullptr;
  uint32_t length = 0;
  // Unusable arguments add nothing, yet the answer is still true: it tells only that the stream is
  // a writing one.
  if (writeArguments(tags, bytes, length)) record->written += length;
  return true;
}

bool closeReading(const TagItem *tags) {
  StreamRecord *record = readingStream(tags);
  if (!record) return false;
  // A reading stream has no output to drain, so freeing its record is all its closing takes. A
  // writing stream gets false and is left untouched.
  freeRecord(record);
  return true;
}

}  // namespace talvenor::stream

namespace stream = talvenor::stream;

void *initinstance(apphandle app, const TagItem *) {
  auto *instance = static_cast<stream::StreamInstance *>(TV_MAlloc(app, sizeof(stream::StreamInstance)));
  if (instance) {
    instance->app = app;
    instance->streams = nullptr;
  }
  return instance;
}

// Streams still open are dropped without writing: their files may be gone.
void cleanupinstance(apphandle, void *own) {
  auto *instance = static_cast<stream::StreamInstance *>(own);
  if (!instance) return;
  // freeRecord() takes the node out of the list, so the first node is a new one each round and the
  // loop ends with the list empty.
  while (auto *record = static_cast<stream::StreamRecord *>(TV_FirstNode(instance->streams)))
    stream::freeRecord(record);
  TV_FreeList(instance->streams);
  TV_MFree(instance);
}
