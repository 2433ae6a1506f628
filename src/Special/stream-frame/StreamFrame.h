// The frame of the stream plug-ins: filters between the caller of a stream
// file handle and the file beneath it. A stream opened for writing encodes
// what is written to it onto the file beneath; one opened for reading, by a
// plug-in that can decode, hands out the decoded bytes of the file beneath.
// A plug-in keeps one instance per module list and a record per open
// stream; every record starts with a StreamRecord. The frame defines the
// plug-in's initinstance and cleanupinstance.
#ifndef TALVENOR_STREAM_FRAME_H
#define TALVENOR_STREAM_FRAME_H

#include <cstddef>
#include <cstdint>

#include "TalvenorModule.h"

namespace talvenor::stream {

struct StreamInstance {
  apphandle app;
  List *streams;  // the open streams' records; made on the first open
};

struct StreamRecord;
struct ReadState;
// Frees what a record owns beyond itself (a buffer, a compressor).
using ReleaseFunc = void (*)(StreamRecord &record);

struct StreamRecord {
  uint32_t mode;
  FileHandle *file;  // the caller's: written to or read from, never closed
  ReleaseFunc release;
  ReadState *reading;  // a stream opened for reading; NULL for writing
  uint32_t written;    // bytes written through the stream since its open
};

StreamInstance *instanceOf(const TagItem *tags);

// The record a call names, NULL unless the call also names the instance.
template <class T>
T *streamOf(const TagItem *tags) {
  if (!instanceOf(tags)) return nullptr;
  return reinterpret_cast<T *>(TVModule_Tag(tags, MODTAG_Object, 0));
}

// A zeroed record of `size` bytes for a stream opened for writing (mode 2
// or 3), or for reading (mode 1) when the plug-in decodes, over the call's
// file, kept in the instance's list; NULL when a tag is missing, the mode is
// not one the plug-in serves, or memory runs out (nothing is left behind).
void *openRecord(const TagItem *tags, size_t size, ReleaseFunc release, bool decodes = false);
// A record that a stream left in the instance's list at its close for a
// later stream to take over, picked by `idle` and given the call's mode and
// file; NULL when the call could not open a stream or no record is idle.
StreamRecord *reuseRecord(const TagItem *tags, bool (*idle)(const StreamRecord &record));
// Releases what the record owns, takes it out of the list and frees it.
void freeRecord(StreamRecord *record);

// The data and length of a write call; false when either tag is missing.
bool writeArguments(const TagItem *tags, const uint8_t *&bytes, uint32_t &length);

// Writes to the file beneath; false when the file refused any byte.
bool writeBelow(StreamRecord &record, const void *data, uint32_t length);

// The output an encoder collects before it writes it beneath in one piece.
constexpr uint32_t kOutputSize = 16384;
struct OutputBuffer {
  uint32_t used;
  bool failed;  // a write beneath failed: bytes are lost for good
  uint8_t bytes[kOutputSize];
};

// Appends what the caller made room for.
void append(OutputBuffer &output, const void *data, uint32_t length);
// Writes the used part beneath and empties it; false when that write, or
// any one before it, failed.
bool drain(StreamRecord &record, OutputBuffer &output);

// ------------------------------------------------------------- reading

// What a stream opened for reading keeps: the bytes read beneath and not
// yet decoded, the decoded bytes not yet handed out, and where it stands.
constexpr uint32_t kReadySize = 64;
constexpr uint32_t kUnknownSize = UINT32_MAX;
struct ReadState {
  uint32_t start;     // where the data begins in the file beneath
  uint32_t position;  // decoded bytes handed out since the start
  uint32_t size;      // the decoded bytes in all; kUnknownSize until found
  bool ended;         // the file beneath has no more bytes
  bool finished;      // the decoder met the end of the data
  bool failed;        // the data is not of the stream's encoding
  uint32_t used, next;
  uint32_t readycount, readynext;
  uint8_t ready[kReadySize];
  uint8_t input[kOutputSize];
};

// A plug-in's decoding: `decode` puts the next decoded bytes (at most
// kReadySize) into reading.ready and answers true; at the end of the data
// it sets finished, on data not of the encoding failed, and answers false
// when it put nothing. `rewind` puts the decoder's own state back as it
// was at the open.
struct Decoder {
  bool (*decode)(StreamRecord &record, ReadState &reading);
  void (*rewind)(StreamRecord &record);
};

// The next byte beneath; false at the end of the file beneath.
bool nextInput(StreamRecord &record, ReadState &reading, uint8_t &byte);
// The white space that text encodings pass over: NUL, tab, line feed,
// form feed, carriage return and space.
bool isWhite(uint8_t byte);
// A decoder that keeps no state of its own between calls.
void rewindNothing(StreamRecord &record);

// The calls every plug-in answers alike. A stream opened for reading
// decodes through the plug-in's decoder (none: it reads and moves nothing)
// and seeks among its decoded bytes, rewinding to the start of its data to
// go back; position and size count decoded bytes when reading and the bytes
// written through the stream when writing.
uintptr_t readStream(const TagItem *tags, const Decoder *decoder);
uintptr_t seekStream(const TagItem *tags, const Decoder *decoder);
uintptr_t positionStream(const TagItem *tags);
uintptr_t sizeStream(const TagItem *tags, const Decoder *decoder);
uintptr_t answerNothing(apphandle app, const TagItem *tags);

// A write reaches the plug-in only on a stream opened for writing, and
// counts the bytes it was given.
bool countWrite(const TagItem *tags);
template <uintptr_t (*Write)(apphandle, const TagItem *)>
uintptr_t countedWrite(apphandle app, const TagItem *tags) {
  return countWrite(tags) ? Write(app, tags) : 0;
}

// A stream opened for reading owns nothing beneath: closing it frees its
// record; one opened for writing closes as the plug-in ends its text.
bool closeReading(const TagItem *tags);
template <uintptr_t (*Close)(apphandle, const TagItem *)>
uintptr_t closedStream(apphandle app, const TagItem *tags) {
  return closeReading(tags) ? 1 : Close(app, tags);
}

}  // namespace talvenor::stream

// The function list, module information and newinit of a stream plug-in
// named NAME, served by its own open, write, close and flush functions, and
// reading through DECODER (a const Decoder *, NULL when it cannot decode).
#define TVSTREAM_MODULE(NAME, OPEN, WRITE, CLOSE, FLUSH, DECODER)                                                 \
  namespace {                                                                                                     \
  uintptr_t StreamRead(apphandle, const TagItem *tags) { return talvenor::stream::readStream(tags, DECODER); }    \
  uintptr_t StreamSeek(apphandle, const TagItem *tags) { return talvenor::stream::seekStream(tags, DECODER); }    \
  uintptr_t StreamGetPos(apphandle, const TagItem *tags) { return talvenor::stream::positionStream(tags); }       \
  uintptr_t StreamGetSize(apphandle, const TagItem *tags) { return talvenor::stream::sizeStream(tags, DECODER); } \
  }                                                                                                               \
  const ModuleFunction cmd[] = {                                                                                  \
      TVMODULE_FUNCTION(MODCMD_StreamOpen, OPEN),                                                                 \
      TVMODULE_FUNCTION(MODCMD_StreamRead, StreamRead),                                                           \
      TVMODULE_FUNCTION(MODCMD_StreamWrite, talvenor::stream::countedWrite<WRITE>),                               \
      TVMODULE_FUNCTION(MODCMD_StreamClose, talvenor::stream::closedStream<CLOSE>),                               \
      TVMODULE_FUNCTION(MODCMD_StreamSeek, StreamSeek),                                                           \
      TVMODULE_FUNCTION(MODCMD_StreamFlush, FLUSH),                                                               \
      TVMODULE_FUNCTION(MODCMD_StreamGetPos, StreamGetPos),                                                       \
      TVMODULE_FUNCTION(MODCMD_StreamGetSize, StreamGetSize),                                                     \
      TVMODULE_FUNCTION(MODCMD_InitInstance, initinstance),                                                       \
      TVMODULE_FUNCTION(MODCMD_CleanupInstance, cleanupinstance),                                                 \
      TVMODULE_END,                                                                                               \
  };                                                                                                              \
  const TagItem mi[] = {                                                                                          \
      {MODINFO_Type, MODTYPE_SPECIAL},                                                                            \
      {MODINFO_SubTypes, MODSUB_SPECIAL_STREAM},                                                                  \
      {MODINFO_Name, TVMODULE_TEXT(NAME)},                                                                        \
      {MODINFO_DisplayName, TVMODULE_TEXT(NAME)},                                                                 \
      {MODINFO_Author, TVMODULE_TEXT("Vellumet5")},                                                               \
      {MODINFO_Functions, TVMODULE_LIST(cmd)},                                                                    \
      {TAG_END, 0},                                                                                               \
  };                                                                                                              \
  TVMODULE_NEWINIT

#endif
