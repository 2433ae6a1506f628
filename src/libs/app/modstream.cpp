// Stream file handles: each operation on a stream handle is one call of its
// stream plug-in, named by the handle, through the application's stream
// family. The family is opened with the first stream and kept.
#include "modstream.h"

#include "mod_internal.h"

using namespace talvenor::app::mod;

namespace {

List *streamModules(apphandle app) {
  if (!app->streammodules) app->streammodules = TV_OpenModule(app, MODTYPE_SPECIAL, MODSUB_SPECIAL_STREAM, TAG_END);
  return static_cast<List *>(app->streammodules);
}

// One stream command of the handle's module; the module's answer.
uintptr_t callStream(FileHandle &file, uint32_t command, const TagItem *more) {
  const TagItem tags[] = {{MODINFO_Name, reinterpret_cast<uintptr_t>(file.stream.module)},
                          {MODTAG_NoInteraction, 1},
                          {TAG_MORE, reinterpret_cast<uintptr_t>(more)}};
  return TV_DoModuleA(static_cast<List *>(file.app->streammodules), command, MODSUB_SPECIAL_STREAM, file.object, tags);
}

// Streams answer success in the low 16 bits.
int32_t succeeded(uintptr_t answer) { return (answer & 0xFFFF) != 0 ? 1 : 0; }

}  // namespace

namespace talvenor::app::mod {

void *openStream(apphandle app, const char *module, const char *argument, int32_t mode, FileHandle *file,
                 const TagItem *tags) {
  // Without a name the call would go to whichever stream module came first.
  if (!app || !module || !*module) return nullptr;
  List *modules = streamModules(app);
  if (!modules) return nullptr;
  const TagItem open[] = {{MODINFO_Name, reinterpret_cast<uintptr_t>(module)},
                          {MODTAG_FileName, reinterpret_cast<uintptr_t>(argument)},
                          {MODTAG_Mode, static_cast<uintptr_t>(mode)},
                          {MODTAG_NoInteraction, 1},
                          {MODTAG_Progress, 0},
                          {TAG_MORE, reinterpret_cast<uintptr_t>(tags)}};
  return reinterpret_cast<void *>(TV_DoModuleA(modules, MODCMD_StreamOpen, MODSUB_SPECIAL_STREAM, file, open));
}

int32_t streamRead(FileHandle &file, void *buffer, uint32_t length, uint32_t &count) {
  count = 0;
  const TagItem tags[] = {{MODTAG_Header, reinterpret_cast<uintptr_t>(buffer)},
                          {MODTAG_HeaderLength, length},
                          {MODTAG_Count, reinterpret_cast<uintptr_t>(&count)},
                          {TAG_END, 0}};
  return succeeded(callStream(file, MODCMD_StreamRead, tags));
}

int32_t streamWrite(FileHandle &file, const void *buffer, uint32_t length) {
  const TagItem tags[] = {
      {MODTAG_Header, reinterpret_cast<uintptr_t>(buffer)}, {MODTAG_HeaderLength, length}, {TAG_END, 0}};
  return succeeded(callStream(file, MODCMD_StreamWrite, tags));
}

int32_t streamSeek(FileHandle &file, int32_t offset, int32_t mode) {
  const TagItem tags[] = {{MODTAG_SeekMode, static_cast<uintptr_t>(mode)},
                          {MODTAG_SeekOffset, static_cast<uintptr_t>(static_cast<intptr_t>(offset))},
                          {TAG_END, 0}};
  return succeeded(callStream(file, MODCMD_StreamSeek, tags));
}

uint32_t streamPosition(FileHandle &file) {
  return static_cast<uint32_t>(callStream(file, MODCMD_StreamGetPos, nullptr));
}

uint32_t streamSize(FileHandle &file) { return static_cast<uint32_t>(callStream(file, MODCMD_StreamGetSize, nullptr)); }

int32_t streamFlush(FileHandle &file) { return succeeded(callStream(file, MODCMD_StreamFlush, nullptr)); }

void streamClose(FileHandle &file) { callStream(file, MODCMD_StreamClose, nullptr); }

void closeStreams(apphandle app) {
  TV_CloseModule(static_cast<List *>(app->streammodules));
  app->streammodules = nullptr;
}

}  // namespace talvenor::app::mod
