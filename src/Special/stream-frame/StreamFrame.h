// The frame of the stream plug-ins: write-only filters between the caller of
// a stream file handle and the file beneath it. A plug-in keeps one instance
// per module list and a record per open stream; every record starts with a
// StreamRecord. The frame defines the plug-in's initinstance and
// cleanupinstance.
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
// Frees what a record owns beyond itself (a buffer, a compressor).
using ReleaseFunc = void (*)(StreamRecord &record);

struct StreamRecord {
  uint32_t mode;
  FileHandle *file;  // the caller's: written to, never closed
  ReleaseFunc release;
};

StreamInstance *instanceOf(const TagItem *tags);

// The record a call names, NULL unless the call also names the instance.
template <class T>
T *streamOf(const TagItem *tags) {
  if (!instanceOf(tags)) return nullptr;
  return reinterpret_cast<T *>(TVModule_Tag(tags, MODTAG_Object, 0));
}

// A zeroed record of `size` bytes for a stream opened for writing (mode 2
// or 3) over the call's file, kept in the instance's list; NULL when a tag
// is missing, the mode reads, or memory runs out (nothing is left behind).
void *openRecord(const TagItem *tags, size_t size, ReleaseFunc release);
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

// Read, seek and the other calls an encoder cannot serve: a read reads
// nothing and says so; the rest answer 0.
uintptr_t readNothing(apphandle app, const TagItem *tags);
uintptr_t answerNothing(apphandle app, const TagItem *tags);

}  // namespace talvenor::stream

// The function list, module information and newinit of a stream plug-in
// named NAME, served by its own open, write, close, flush and position
// functions; read and seek read and move nothing.
#define TVSTREAM_MODULE(NAME, OPEN, WRITE, CLOSE, FLUSH, POSITION)           \
  const ModuleFunction cmd[] = {                                             \
      TVMODULE_FUNCTION(MODCMD_StreamOpen, OPEN),                            \
      TVMODULE_FUNCTION(MODCMD_StreamRead, talvenor::stream::readNothing),   \
      TVMODULE_FUNCTION(MODCMD_StreamWrite, WRITE),                          \
      TVMODULE_FUNCTION(MODCMD_StreamClose, CLOSE),                          \
      TVMODULE_FUNCTION(MODCMD_StreamSeek, talvenor::stream::answerNothing), \
      TVMODULE_FUNCTION(MODCMD_StreamFlush, FLUSH),                          \
      TVMODULE_FUNCTION(MODCMD_StreamGetPos, POSITION),                      \
      TVMODULE_FUNCTION(MODCMD_StreamGetSize, POSITION),                     \
      TVMODULE_FUNCTION(MODCMD_InitInstance, initinstance),                  \
      TVMODULE_FUNCTION(MODCMD_CleanupInstance, cleanupinstance),            \
      TVMODULE_END,                                                          \
  };                                                                         \
  const TagItem mi[] = {                                                     \
      {MODINFO_Type, MODTYPE_SPECIAL},                                       \
      {MODINFO_SubTypes, MODSUB_SPECIAL_STREAM},                             \
      {MODINFO_Name, TVMODULE_TEXT(NAME)},                                   \
      {MODINFO_DisplayName, TVMODULE_TEXT(NAME)},                            \
      {MODINFO_Author, TVMODULE_TEXT("Vellumet5")},                          \
      {MODINFO_Functions, TVMODULE_LIST(cmd)},                               \
      {TAG_END, 0},                                                          \
  };                                                                         \
  TVMODULE_NEWINIT

#endif
