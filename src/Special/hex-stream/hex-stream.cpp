// hex-stream: a write-only stream that turns every byte written to it into
// two upper-case hexadecimal digits on the file beneath, in lines of 240
// digits, and ends the text with ">" when closed: the hexadecimal text of
// PostScript and PDF.
#include <cstring>

#include "TalvenorModule.h"

namespace {

constexpr uint32_t kBufferSize = 16384;
constexpr uint32_t kLineDigits = 240;
constexpr uint32_t kRoomPerByte = 6;  // two digits, CR LF, and the end mark's room
constexpr char hextable[] = "0123456789ABCDEF";
constexpr char kEnd[] = ">\r\n";

struct Instance {
  apphandle app;
  List *streams;  // Stream nodes; made on the first open
};

struct Stream {
  uint32_t mode;
  FileHandle *file;  // the caller's; written to, never closed
  uint8_t *buffer;
  uint32_t used;
  uint32_t column;
};

Instance *instanceOf(const TagItem *tags) {
  return reinterpret_cast<Instance *>(TVModule_Tag(tags, MODTAG_Instance, 0));
}

template <class T>
T *objectOf(const TagItem *tags) {
  return reinterpret_cast<T *>(TVModule_Tag(tags, MODTAG_Object, 0));
}

// Writes the buffered text to the file; false when the file refused it.
bool drain(Stream &stream) {
  const bool written = stream.used == 0 || TV_WriteFile(stream.file, stream.buffer, stream.used);
  stream.used = 0;
  return written;
}

void append(Stream &stream, const char *text, uint32_t length) {
  std::memcpy(stream.buffer + stream.used, text, length);
  stream.used += length;
}

void freeStream(Stream *stream) {
  TV_MFree(stream->buffer);
  TV_RemoveNode(stream);
  TV_FreeNode(stream);
}

uintptr_t StreamOpen(apphandle, const TagItem *tags) {
  Instance *instance = instanceOf(tags);
  auto *file = objectOf<FileHandle>(tags);
  const TagItem *mode = OS_FindTagItem(MODTAG_Mode, tags);
  if (!instance || !file || !mode) return 0;
  if (!instance->streams && !(instance->streams = TV_CreateListA(instance->app, nullptr))) return 0;
  auto *stream =
      static_cast<Stream *>(TV_CreateNode(instance->app, sizeof(Stream), NODEATTR_AddTail, instance->streams, TAG_END));
  if (!stream) return 0;
  stream->mode = static_cast<uint32_t>(mode->ti_Data);
  stream->file = file;
  // Only writing makes sense for an encoder.
  const bool writing = stream->mode == OSFILE_MODE_CREATE || stream->mode == OSFILE_MODE_APPEND;
  if (writing) stream->buffer = static_cast<uint8_t *>(TV_MAlloc(instance->app, kBufferSize));
  if (!stream->buffer) {
    freeStream(stream);
    return 0;
  }
  return reinterpret_cast<uintptr_t>(stream);
}

uintptr_t StreamWrite(apphandle, const TagItem *tags) {
  auto *stream = objectOf<Stream>(tags);
  const TagItem *data = OS_FindTagItem(MODTAG_Header, tags);
  const TagItem *length = OS_FindTagItem(MODTAG_HeaderLength, tags);
  if (!instanceOf(tags) || !stream || !data || !length) return 0;
  const auto *bytes = reinterpret_cast<const uint8_t *>(data->ti_Data);
  const auto count = static_cast<uint32_t>(length->ti_Data);
  if (count == 0) return 1;
  if (!bytes) return 0;
  bool written = true;
  for (uint32_t i = 0; i < count; ++i) {
    const char digits[2] = {hextable[bytes[i] >> 4], hextable[bytes[i] & 0x0F]};
    append(*stream, digits, 2);
    stream->column += 2;
    if (stream->column >= kLineDigits) {
      append(*stream, "\r\n", 2);
      stream->column = 0;
    }
    if (kBufferSize - stream->used < kRoomPerByte) written = drain(*stream) && written;
  }
  return written ? 1 : 0;
}

uintptr_t StreamClose(apphandle, const TagItem *tags) {
  auto *stream = objectOf<Stream>(tags);
  if (!instanceOf(tags) || !stream) return 0;
  append(*stream, kEnd, sizeof kEnd - 1);
  const bool written = drain(*stream);
  freeStream(stream);
  return written ? 1 : 0;
}

// Nothing can be read back from an encoder: a read reads nothing and says
// so, rather than claim bytes it never delivered.
uintptr_t StreamRead(apphandle, const TagItem *tags) {
  if (auto *count = reinterpret_cast<uint32_t *>(TVModule_Tag(tags, MODTAG_Count, 0))) *count = 0;
  return 0;
}

// Seeking, flushing, position and size mean nothing for a text encoding.
uintptr_t StreamNothing(apphandle, const TagItem *) { return 0; }

}  // namespace

void *initinstance(apphandle app, const TagItem *) {
  auto *instance = static_cast<Instance *>(TV_MAlloc(app, sizeof(Instance)));
  if (instance) instance->app = app;
  return instance;
}

// Streams still open are dropped without writing: their files may be gone.
void cleanupinstance(apphandle, void *own) {
  auto *instance = static_cast<Instance *>(own);
  if (!instance) return;
  while (auto *stream = static_cast<Stream *>(TV_FirstNode(instance->streams))) freeStream(stream);
  TV_FreeList(instance->streams);
  TV_MFree(instance);
}

const ModuleFunction cmd[] = {
    TVMODULE_FUNCTION(MODCMD_StreamOpen, StreamOpen),
    TVMODULE_FUNCTION(MODCMD_StreamRead, StreamRead),
    TVMODULE_FUNCTION(MODCMD_StreamWrite, StreamWrite),
    TVMODULE_FUNCTION(MODCMD_StreamClose, StreamClose),
    TVMODULE_FUNCTION(MODCMD_StreamSeek, StreamNothing),
    TVMODULE_FUNCTION(MODCMD_StreamFlush, StreamNothing),
    TVMODULE_FUNCTION(MODCMD_StreamGetPos, StreamNothing),
    TVMODULE_FUNCTION(MODCMD_StreamGetSize, StreamNothing),
    TVMODULE_FUNCTION(MODCMD_InitInstance, initinstance),
    TVMODULE_FUNCTION(MODCMD_CleanupInstance, cleanupinstance),
    TVMODULE_END,
};

const TagItem mi[] = {
    {MODINFO_Type, MODTYPE_SPECIAL},
    {MODINFO_SubTypes, MODSUB_SPECIAL_STREAM},
    {MODINFO_Name, TVMODULE_TEXT("hex-stream")},
    {MODINFO_DisplayName, TVMODULE_TEXT("hex-stream")},
    {MODINFO_Author, TVMODULE_TEXT("Vellumet5")},
    {MODINFO_Functions, TVMODULE_LIST(cmd)},
    {TAG_END, 0},
};

TVMODULE_NEWINIT
