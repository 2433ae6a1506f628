// The frame every stream plug-in is written in: its instance and the
// records of its open streams.
#include "StreamFrame.h"

#include <cstring>

namespace talvenor::stream {

StreamInstance *instanceOf(const TagItem *tags) {
  return reinterpret_cast<StreamInstance *>(TVModule_Tag(tags, MODTAG_Instance, 0));
}

namespace {

// What an open call names, when it may open a stream at all.
bool openable(const TagItem *tags, StreamInstance *&instance, FileHandle *&file, uint32_t &mode) {
  instance = instanceOf(tags);
  file = reinterpret_cast<FileHandle *>(TVModule_Tag(tags, MODTAG_Object, 0));
  const TagItem *given = OS_FindTagItem(MODTAG_Mode, tags);
  if (!instance || !file || !given) return false;
  // Only writing makes sense for an encoder.
  if (given->ti_Data != OSFILE_MODE_CREATE && given->ti_Data != OSFILE_MODE_APPEND) return false;
  mode = static_cast<uint32_t>(given->ti_Data);
  return true;
}

}  // namespace

void *openRecord(const TagItem *tags, size_t size, ReleaseFunc release) {
  StreamInstance *instance = nullptr;
  FileHandle *file = nullptr;
  uint32_t mode = 0;
  if (!openable(tags, instance, file, mode)) return nullptr;
  if (!instance->streams && !(instance->streams = TV_CreateListA(instance->app, nullptr))) return nullptr;
  auto *record = static_cast<StreamRecord *>(
      TV_CreateNode(instance->app, static_cast<uint32_t>(size), NODEATTR_AddTail, instance->streams, TAG_END));
  if (!record) return nullptr;
  record->mode = mode;
  record->file = file;
  record->release = release;
  return record;
}

StreamRecord *reuseRecord(const TagItem *tags, bool (*idle)(const StreamRecord &record)) {
  StreamInstance *instance = nullptr;
  FileHandle *file = nullptr;
  uint32_t mode = 0;
  if (!openable(tags, instance, file, mode) || !instance->streams) return nullptr;
  for (void *node = TV_FirstNode(instance->streams); node; node = TV_NextNode(node)) {
    auto *record = static_cast<StreamRecord *>(node);
    if (!idle(*record)) continue;
    record->mode = mode;
    record->file = file;
    return record;
  }
  return nullptr;
}

void freeRecord(StreamRecord *record) {
  if (record->release) record->release(*record);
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

void append(OutputBuffer &output, const void *data, uint32_t length) {
  std::memcpy(output.bytes + output.used, data, length);
  output.used += length;
}

bool drain(StreamRecord &record, OutputBuffer &output) {
  if (!writeBelow(record, output.bytes, output.used)) output.failed = true;
  output.used = 0;
  return !output.failed;
}

uintptr_t readNothing(apphandle, const TagItem *tags) {
  if (auto *count = reinterpret_cast<uint32_t *>(TVModule_Tag(tags, MODTAG_Count, 0))) *count = 0;
  return 0;
}

uintptr_t answerNothing(apphandle, const TagItem *) { return 0; }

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
  while (auto *record = static_cast<stream::StreamRecord *>(TV_FirstNode(instance->streams)))
    stream::freeRecord(record);
  TV_FreeList(instance->streams);
  TV_MFree(instance);
}
