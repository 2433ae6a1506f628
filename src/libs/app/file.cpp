// File handles: one set of operations over disk files, views into other
// handles, streams, the caller's memory and the clipboard, so that a reader or writer never needs
// to know where its bytes go. Also the special folders and paths built from
// them, folder creation, and file watches.
#include <ftw.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "TalvenorApp.h"
#include "app_internal.h"
#include "event_internal.h"
#include "host.h"
#include "modstream.h"
#include "tagargs.h"

namespace event = talvenor::app::event;
namespace mod = talvenor::app::mod;
using talvenor::app::tagData;

namespace {

struct FreeHandle {
  void operator()(FileHandle *file) const { TV_MFree(file); }
};
// A handle being opened: freed again unless the opening succeeds.
using NewHandle = std::unique_ptr<FileHandle, FreeHandle>;

NewHandle newHandle(apphandle app, uint16_t kind, int32_t mode) {
  NewHandle file(static_cast<FileHandle *>(TV_MAlloc(app, sizeof(FileHandle))));
  if (file) {
    file->kind = kind;
    file->mode = static_cast<uint16_t>(mode);
    file->app = app;
  }
  return file;
}

// A text written whole into a fixed field, or not at all.
bool put(std::span<char> out, std::string_view first, std::string_view second = {}) {
  if (first.size() + second.size() >= out.size()) return false;
  char *end = std::ranges::copy(first, out.data()).out;
  end = std::ranges::copy(second, end).out;
  *end = 0;
  return true;
}

// The folder may be the output field itself.
bool join(std::span<char> out, const char *folder, const char *name) {
  return OS_MakePath(folder, name, out.data(), static_cast<int32_t>(out.size())) != nullptr;
}

// A plug-in's record uses its application's folders and clipboard.
apphandle applicationOf(apphandle app) {
  while (app && app->parent) app = app->parent;
  return app;
}

// ============================================================ operations

// What each kind does. Reads always count: TV_ReadFileV decides what a
// short read means for its caller.
struct Operations {
  int32_t (*read)(FileHandle &file, void *buffer, uint32_t length, uint32_t &count);
  int32_t (*write)(FileHandle &file, const void *buffer, uint32_t length);
  int32_t (*seek)(FileHandle &file, int32_t offset, int32_t mode);
  uint32_t (*position)(FileHandle &file);
  uint32_t (*size)(FileHandle &file);
  int32_t (*flush)(FileHandle &file);
  void (*close)(FileHandle &file);
};

int32_t alwaysFlushed(FileHandle &) { return 1; }
void keepOpen(FileHandle &) {}

// ------------------------------------------------------------ disk files

OSFile *osFile(FileHandle &file) { return static_cast<OSFile *>(file.object); }

// A save writes many small pieces and goes back to fill in sizes, and a
// load reads many small pieces and skips about: both go through a buffer
// of the handle's, so that they reach the file in a few large calls.
constexpr uint32_t kDiskBufferSize = 64 * 1024;

FileHandleDisk &diskOf(FileHandle &file) { return file.disk; }
bool gathering(const FileHandle &file) { return file.disk.buffer && !file.disk.reading && file.disk.used > 0; }
bool readingAhead(const FileHandle &file) { return file.disk.buffer && file.disk.reading; }

// Hands the gathered bytes to the file and leaves its position where the
// handle's is. The descriptor stayed at the buffer's start meanwhile.
bool flushDisk(FileHandle &file) {
  FileHandleDisk &disk = diskOf(file);
  if (!gathering(file)) return true;
  const uint32_t used = disk.used, offset = disk.offset, start = disk.start;
  disk.used = disk.offset = 0;
  bool ok = OS_WriteFile(osFile(file), disk.buffer, used) != 0;
  if (ok && offset != used)
    ok = OS_SeekFile(osFile(file), static_cast<int32_t>(start + offset), OSFILE_SEEK_START) != 0;
  if (!ok) {
    disk.failed = 1;
    TV_dprintf(file.app, "TV_WriteFile: %u bytes could not be written\n", used);
  }
  return ok;
}

// Forgets the bytes read ahead and puts the file back at the handle's
// position: the descriptor stood after the last of them.
bool dropReadAhead(FileHandle &file) {
  FileHandleDisk &disk = diskOf(file);
  if (!readingAhead(file)) return true;
  const uint32_t used = disk.used, position = disk.start + disk.offset;
  disk.reading = 0;
  disk.used = disk.offset = 0;
  return position == disk.start + used || OS_SeekFile(osFile(file), static_cast<int32_t>(position), OSFILE_SEEK_START);
}

// The file's descriptor where the handle's position is, with nothing
// gathered or read ahead.
bool settleDisk(FileHandle &file) { return flushDisk(file) && dropReadAhead(file); }

uint32_t diskSize(FileHandle &file) {
  const FileHandleDisk &disk = diskOf(file);
  if (!gathering(file)) return OS_GetFileSizeFH(osFile(file));
  return std::max(disk.filesize, disk.start + disk.used);
}

int32_t writeDisk(FileHandle &file, const void *buffer, uint32_t length) {
  FileHandleDisk &disk = diskOf(file);
  if (!dropReadAhead(file)) return 0;
  if (!disk.buffer) return OS_WriteFile(osFile(file), buffer, length);
  if (gathering(file) && (length > kDiskBufferSize - disk.offset || disk.start + disk.offset > UINT32_MAX - length)) {
    if (!flushDisk(file)) return 0;
  }
  if (!gathering(file)) {
    if (length >= kDiskBufferSize) {
      if (OS_WriteFile(osFile(file), buffer, length)) return 1;
      disk.failed = 1;
      return 0;
    }
    disk.start = OS_GetFilePos(osFile(file));
    disk.filesize = OS_GetFileSizeFH(osFile(file));
    disk.offset = 0;
  }
  std::memcpy(disk.buffer + disk.offset, buffer, length);
  disk.offset += length;
  disk.used = std::max(disk.used, disk.offset);
  return 1;
}

// A small read is served from the bytes read ahead, taking the file's next
// buffer-full when they run out; a large one, once those are used, goes to
// the file directly. The count and answer are those of the plain file: a
// short count at its end; 0, and a count of 0, when the file refuses.
int32_t readDisk(FileHandle &file, void *buffer, uint32_t length, uint32_t &count) {
  FileHandleDisk &disk = diskOf(file);
  count = 0;
  if (!flushDisk(file)) return 0;
  if (!readingAhead(file) && length >= kDiskBufferSize) return OS_ReadFileV(osFile(file), buffer, length, &count);
  // A handle opened for reading takes its buffer at its first small read.
  if (!disk.buffer) disk.buffer = static_cast<uint8_t *>(TV_MAlloc(file.app, kDiskBufferSize));
  if (!disk.buffer) return OS_ReadFileV(osFile(file), buffer, length, &count);
  auto *out = static_cast<uint8_t *>(buffer);
  for (bool filled = false;; filled = true) {
    if (readingAhead(file)) {
      const uint32_t take = std::min(length - count, disk.used - disk.offset);
      if (take) std::memcpy(out + count, disk.buffer + disk.offset, take);
      disk.offset += take;
      count += take;
      // What one filling could not give lies past the file's end.
      if (count == length || filled) return 1;
    }
    // The descriptor stands at the handle's position now.
    const uint32_t start = readingAhead(file) ? disk.start + disk.used : OS_GetFilePos(osFile(file));
    disk.reading = 0;
    disk.used = disk.offset = 0;
    uint32_t got = 0;
    const bool direct = length - count >= kDiskBufferSize;
    if (!OS_ReadFileV(osFile(file), direct ? out + count : disk.buffer, direct ? length - count : kDiskBufferSize,
                      &got)) {
      count = 0;
      return 0;
    }
    if (direct) {
      count += got;
      return 1;
    }
    disk.start = start;
    disk.used = got;
    disk.reading = 1;
  }
}

// A seek that stays within the gathered or read-ahead bytes moves within
// them (a size filled in later is patched in place); any other leaves them
// for the file and asks the file.
int32_t seekDisk(FileHandle &file, int32_t offset, int32_t mode) {
  FileHandleDisk &disk = diskOf(file);
  if (gathering(file) || readingAhead(file)) {
    int64_t target = -1;
    if (mode == OSFILE_SEEK_START && offset >= 0)
      target = offset;
    else if (mode == OSFILE_SEEK_CURRENT)
      target = std::max<int64_t>(int64_t{disk.start} + disk.offset + offset, 0);
    else if (mode == OSFILE_SEEK_END && gathering(file))
      target = int64_t{diskSize(file)} + offset;
    if (target >= disk.start && target <= int64_t{disk.start} + disk.used) {
      disk.offset = static_cast<uint32_t>(target - disk.start);
      return 1;
    }
    if (!settleDisk(file)) return 0;
  }
  return OS_SeekFile(osFile(file), offset, mode);
}

uint32_t diskPosition(FileHandle &file) {
  if (gathering(file) || readingAhead(file)) return file.disk.start + file.disk.offset;
  return OS_GetFilePos(osFile(file));
}

constexpr Operations kDisk = {
    readDisk,
    writeDisk,
    seekDisk,
    diskPosition,
    diskSize,
    [](FileHandle &file) {
      const bool flushed = flushDisk(file);
      return flushed && !file.disk.failed ? OS_FlushFile(osFile(file)) : 0;
    },
    [](FileHandle &file) {
      flushDisk(file);
      TV_MFree(file.disk.buffer);
      OS_CloseFile(osFile(file));
    },
};

// ----------------------------------------------------------------- views

FileHandle *parentOf(FileHandle &view) { return static_cast<FileHandle *>(view.object); }

// The parent's data before the view's start are not the view's.
uint32_t sinceStart(const FileHandle &view, uint32_t parentValue) {
  return parentValue > view.view.start ? parentValue - view.view.start : 0;
}

int32_t seekView(FileHandle &view, int32_t offset, int32_t mode) {
  switch (mode) {
    case OSFILE_SEEK_START: {
      const int64_t target = int64_t{view.view.start} + offset;
      if (offset < 0 || target > INT32_MAX) return 0;
      return TV_SeekFile(parentOf(view), static_cast<int32_t>(target), OSFILE_SEEK_START);
    }
    case OSFILE_SEEK_CURRENT:
    case OSFILE_SEEK_END: return TV_SeekFile(parentOf(view), offset, mode);
    default: return 0;
  }
}

constexpr Operations kView = {
    [](FileHandle &view, void *buffer, uint32_t length, uint32_t &count) {
      return TV_ReadFileV(parentOf(view), buffer, length, &count);
    },
    [](FileHandle &view, const void *buffer, uint32_t length) { return TV_WriteFile(parentOf(view), buffer, length); },
    seekView,
    [](FileHandle &view) { return sinceStart(view, TV_GetFilePos(parentOf(view))); },
    [](FileHandle &view) { return sinceStart(view, TV_GetFileSizeFH(parentOf(view))); },
    [](FileHandle &view) { return TV_FlushFile(parentOf(view)); },
    keepOpen,
};

// ---------------------------------------------- memory handles and blocks

// A clipboard flavour keeps its data in a memory handle of its own and is
// read, written and moved in as a memory handle is.
FileHandleMemory &memoryOf(FileHandle &file) { return file.kind == FH_CLIPBOARD ? file.clipboard.data : file.memory; }
bool inHandle(const FileHandle &file) { return file.kind == FH_MHANDLE || file.kind == FH_CLIPBOARD; }

// The bytes of a memory kind; a handle stays locked while they are in use.
class MemoryBytes {
 public:
  explicit MemoryBytes(FileHandle &file)
      : handle_(inHandle(file) ? memoryOf(file).handle : nullptr),
        data_(handle_ ? static_cast<uint8_t *>(TV_MHLock(handle_)) : memoryOf(file).address) {}
  ~MemoryBytes() {
    if (handle_) TV_MHUnlock(handle_);
  }
  MemoryBytes(const MemoryBytes &) = delete;
  MemoryBytes &operator=(const MemoryBytes &) = delete;

  uint8_t *at(uint32_t position) const { return data_ + position; }

 private:
  MHandle handle_;
  uint8_t *data_;
};

// Reading stops at the data's end, and for a handle also at its storage's
// end, whatever length the caller gave when opening it.
uint32_t readableEnd(FileHandle &file) {
  const FileHandleMemory &memory = memoryOf(file);
  if (!inHandle(file)) return memory.length;
  return static_cast<uint32_t>(std::min<size_t>(memory.length, memory.handle->size));
}

int32_t readMemory(FileHandle &file, void *buffer, uint32_t length, uint32_t &count) {
  FileHandleMemory &memory = memoryOf(file);
  const uint32_t end = readableEnd(file);
  count = memory.position < end ? std::min(length, end - memory.position) : 0;
  if (count > 0) std::memcpy(buffer, MemoryBytes(file).at(memory.position), count);
  memory.position += count;
  return 1;
}

// The least size a handle holding `end` bytes grows to: the next multiple
// of FH_MHANDLEGROWTH above it.
uint64_t stepAbove(uint64_t end) { return (end + FH_MHANDLEGROWTH) & ~uint64_t{FH_MHANDLEGROWTH - 1}; }
uint64_t wholeSteps(uint64_t size) { return (size + FH_MHANDLEGROWTH - 1) & ~uint64_t{FH_MHANDLEGROWTH - 1}; }

// The caller has made sure the bytes fit.
int32_t copyIn(FileHandle &file, const void *buffer, uint32_t length) {
  FileHandleMemory &memory = memoryOf(file);
  std::memcpy(MemoryBytes(file).at(memory.position), buffer, length);
  memory.position += length;
  memory.length = std::max(memory.length, memory.position);
  return 1;
}

int32_t writeBlock(FileHandle &file, const void *buffer, uint32_t length) {
  const FileHandleMemory &memory = memoryOf(file);
  if (length > memory.capacity || memory.position > memory.capacity - length) return 0;
  return copyIn(file, buffer, length);
}

// A handle grows in whole steps of FH_MHANDLEGROWTH, and by half its size
// at least, so that a stream of small writes reallocates a few dozen times
// for megabytes where a step each 4 KiB moved and cleared the data over
// and over; the file's close gives the spare back (closeHandle). A step of
// half the size that cannot be had falls back to the least one. The
// handle is measured by its own size rather than by what this handle last
// grew it to, so that a handle given with room to spare is written into,
// never cut down. A handle opened to be read is refused writes, as a disk
// file opened so is: its owner lent it for reading.
int32_t writeHandle(FileHandle &file, const void *buffer, uint32_t length) {
  if (file.kind == FH_MHANDLE && file.mode == OSFILE_MODE_READ) return 0;
  FileHandleMemory &memory = memoryOf(file);
  const auto refused = [&file] {
    // A clipboard flavour short of what its writer wrote is not whole: it
    // never goes on the clipboard (see closeClipboard).
    if (file.kind == FH_CLIPBOARD) file.clipboard.type = nullptr;
    return 0;
  };
  if (length > UINT32_MAX - memory.position) return refused();
  const uint64_t end = uint64_t{memory.position} + length;
  MHandle handle = memory.handle;
  if (end > handle->size) {
    const uint64_t least = stepAbove(end), half = wholeSteps(handle->size + handle->size / 2);
    if (least > UINT32_MAX) return refused();
    uint64_t grown = half > least && half <= UINT32_MAX ? half : least;
    if (!TV_MHRealloc(handle, grown)) {
      if (grown == least || !TV_MHRealloc(handle, least)) return refused();
      grown = least;
    }
    memory.capacity = static_cast<uint32_t>(grown);
  }
  return copyIn(file, buffer, length);
}

// A handle the file grew ends as steps of FH_MHANDLEGROWTH would have left
// it: at the step above its data. A spare that cannot be given back stays.
void closeHandle(FileHandle &file) {
  const FileHandleMemory &memory = file.memory;
  MHandle handle = memory.handle;
  if (memory.capacity == 0 || memory.capacity != handle->size) return;
  const uint64_t least = stepAbove(memory.length);
  if (least < handle->size) TV_MHRealloc(handle, least);
}

// Positions stay within the data. A negative offset from the start is
// refused; from the end it counts back.
int32_t seekMemory(FileHandle &file, int32_t offset, int32_t mode) {
  FileHandleMemory &memory = memoryOf(file);
  int64_t target = 0;
  switch (mode) {
    case OSFILE_SEEK_START:
      if (offset < 0) return 0;
      target = offset;
      break;
    case OSFILE_SEEK_CURRENT: target = int64_t{memory.position} + offset; break;
    case OSFILE_SEEK_END: target = int64_t{memory.length} + offset; break;
    default: return 0;
  }
  memory.position = static_cast<uint32_t>(std::clamp<int64_t>(target, 0, memory.length));
  return 1;
}

uint32_t memoryPosition(FileHandle &file) { return memoryOf(file).position; }
uint32_t memoryLength(FileHandle &file) { return memoryOf(file).length; }

constexpr Operations kMemoryHandle = {readMemory,   writeHandle,   seekMemory, memoryPosition,
                                      memoryLength, alwaysFlushed, closeHandle};
constexpr Operations kMemoryBlock = {readMemory,   writeBlock,    seekMemory, memoryPosition,
                                     memoryLength, alwaysFlushed, keepOpen};

// ------------------------------------------------------ clipboard flavours

namespace host = talvenor::host;

struct Flavour {
  int32_t id;
  const char *type;
  std::array<const char *, 2> aliases;  // other types on the clipboard that serve a reader of this one
};

constexpr Flavour kFlavours[] = {
    {CLIPFLAVOUR_TEXT, "text/plain;charset=utf-8", {"UTF8_STRING", nullptr}},
    {CLIPFLAVOUR_CTXT, "application/x-vellumet-ctxt", {}},
    {CLIPFLAVOUR_TIFF, "image/tiff", {}},
    {CLIPFLAVOUR_ILBM, "application/x-vellumet-ilbm", {}},
    {CLIPFLAVOUR_EPS, "image/x-eps", {"application/eps", "image/eps"}},
    {CLIPFLAVOUR_ILUS, "application/x-vellumet-ilus", {}},
    {CLIPFLAVOUR_RTF, "text/rtf", {"application/rtf", nullptr}},
    {CLIPFLAVOUR_JPEG, "image/jpeg", {}},
    {CLIPFLAVOUR_PNG, "image/png", {}},
    {CLIPFLAVOUR_PICT, "image/x-pict", {}},
    {CLIPFLAVOUR_HTML, "text/html", {}},
    {CLIPFLAVOUR_BMP, "image/bmp", {"image/x-bmp", nullptr}},
    {CLIPFLAVOUR_PDF, "application/pdf", {}},
    {CLIPFLAVOUR_MACTEXT, "text/plain;charset=macintosh", {}},
    {CLIPFLAVOUR_UTF8, "text/plain;charset=utf-8", {"UTF8_STRING", nullptr}},
};

const Flavour *findFlavour(int32_t id) {
  auto found = std::ranges::find(kFlavours, id, &Flavour::id);
  return found != std::ranges::end(kFlavours) ? found : nullptr;
}

// MIME types and their parameters are compared without regard to case.
bool conforms(const std::string &offered, const Flavour &wanted) {
  if (TV_stricmp(offered.c_str(), wanted.type) == 0) return true;
  return std::ranges::any_of(wanted.aliases,
                             [&](const char *alias) { return alias && TV_stricmp(offered.c_str(), alias) == 0; });
}

host::Clipboard *clipboardOf(apphandle app) {
  const apphandle application = applicationOf(app);
  return application ? static_cast<host::Clipboard *>(application->clipboard) : nullptr;
}

// The data of the first type on offer that serves the flavour. They come
// from another program: all that is known of them is what arrived.
bool readFlavour(host::Clipboard *clipboard, const Flavour &flavour, std::string &data) {
  for (const std::string &type : host::ClipboardTypes(clipboard))
    if (conforms(type, flavour)) return host::ClipboardData(clipboard, type.c_str(), data);
  return false;
}

// The flavour joins what the clipboard offers, in place of data of its own
// type that were there.
bool addFlavour(host::Clipboard *clipboard, const host::ClipboardItem &flavour) {
  std::vector<std::pair<std::string, std::string>> kept;
  for (std::string &type : host::ClipboardTypes(clipboard)) {
    std::string data;
    if (type != flavour.type && host::ClipboardData(clipboard, type.c_str(), data))
      kept.emplace_back(std::move(type), std::move(data));
  }
  std::vector<host::ClipboardItem> items;
  for (const auto &[type, data] : kept) items.push_back({type.c_str(), data.data(), data.size()});
  items.push_back(flavour);
  return host::SetClipboardItems(clipboard, items.data(), items.size());
}

// What a writer wrote goes onto the clipboard only now: OSFILE_MODE_CREATE
// replaces its contents, other modes add the flavour to them.
bool putFlavour(FileHandle &file) {
  host::Clipboard *clipboard = clipboardOf(file.app);
  const MemoryBytes bytes(file);
  const host::ClipboardItem flavour = {file.clipboard.type, bytes.at(0), file.clipboard.data.length};
  if (file.mode != OSFILE_MODE_CREATE) return addFlavour(clipboard, flavour);
  host::ClearClipboard(clipboard);
  return host::SetClipboardItems(clipboard, &flavour, 1);
}

void closeClipboard(FileHandle &file) {
  if (file.mode != OSFILE_MODE_READ && !file.clipboard.type)
    TV_dprintf(file.app, "TV_CloseFile: a write failed, the clipboard keeps what it held\n");
  else if (file.mode != OSFILE_MODE_READ && !putFlavour(file))
    TV_dprintf(file.app, "TV_CloseFile: the clipboard did not take %s\n", file.clipboard.type);
  TV_MHFree(file.clipboard.data.handle);
}

constexpr Operations kClipboard = {readMemory,   writeHandle,   seekMemory,    memoryPosition,
                                   memoryLength, alwaysFlushed, closeClipboard};

// ------------------------------------------------------------------ kinds

constexpr Operations kStream = {mod::streamRead, mod::streamWrite, mod::streamSeek, mod::streamPosition,
                                mod::streamSize, mod::streamFlush, mod::streamClose};

// Operations by kind.
constexpr const Operations *kOperations[FH_KINDS] = {
    &kDisk,          // FH_DISK
    &kView,          // FH_VIEW
    &kStream,        // FH_STREAM
    &kMemoryHandle,  // FH_MHANDLE
    &kMemoryBlock,   // FH_MEMORY
    &kClipboard,     // FH_CLIPBOARD
};

const Operations *operationsOf(const FileHandle *file) {
  return file && file->kind < FH_KINDS ? kOperations[file->kind] : nullptr;
}

// A reader gets the clipboard's data now; a writer starts empty and leaves
// the clipboard alone until it closes. Data too long for a handle's 32-bit
// length are not taken.
FileHandle *openClipboardFlavour(apphandle app, int32_t id, int32_t mode) {
  const Flavour *flavour = findFlavour(id);
  host::Clipboard *clipboard = clipboardOf(app);
  std::string data;
  if (!flavour || !clipboard) return nullptr;
  if (mode == OSFILE_MODE_READ && (!readFlavour(clipboard, *flavour, data) || data.size() > UINT32_MAX)) return nullptr;
  NewHandle file = newHandle(app, FH_CLIPBOARD, mode);
  if (!file) return nullptr;
  file->clipboard.flavour = static_cast<uint16_t>(id);
  file->clipboard.type = flavour->type;
  FileHandleMemory &memory = file->clipboard.data;
  memory.handle = TV_MHAlloc(app, data.size(), 0);
  if (!memory.handle) return nullptr;
  memory.length = memory.capacity = static_cast<uint32_t>(data.size());
  if (!data.empty()) std::memcpy(MemoryBytes(*file).at(0), data.data(), data.size());
  return file.release();
}

// =============================================================== folders

// A relative HOME is ignored, as it would depend on the working folder.
bool homeFolder(std::span<char> out) {
  const char *home = std::getenv("HOME");
  if (home && home[0] == '/') return put(out, home);
  passwd entry{};
  passwd *found = nullptr;
  char buffer[4096];
  return getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir && *found->pw_dir &&
         put(out, found->pw_dir);
}

// The settings and the user's own data live under the application's name in
// the user's configuration folder. A relative XDG_CONFIG_HOME is ignored,
// as it would depend on the working folder.
bool preferencesFolder(apphandle app, std::span<char> out) {
  const apphandle application = applicationOf(app);
  const auto *name = application ? reinterpret_cast<const char *>(OS_GetNodeAttr(application, NODEATTR_Name)) : nullptr;
  if (!name || !talvenor::app::isPlainName(name)) return false;
  char base[FOLDER_PATHSIZE];
  const char *config = std::getenv("XDG_CONFIG_HOME");
  if (config && config[0] == '/') {
    if (!put(base, config)) return false;
  } else if (!homeFolder(base) || !join(base, base, ".config")) {
    return false;
  }
  return join(out, base, name);
}

// Without a record the program folder is the working folder; a record
// that knows no program folder has none.
bool programFolder(apphandle app, std::span<char> out) {
  if (!app) return put(out, "./");
  return app->programfolder[0] && put(out, app->programfolder);
}

bool resourcesFolder(apphandle app, std::span<char> out) {
  const apphandle application = applicationOf(app);
  return application && application->resourcesfolder && put(out, application->resourcesfolder);
}

// ------------------------------------------------------ temporary folder

// One private folder per process, made on first use and removed with
// everything in it when the process exits (atexit). Only the user can
// enter it, so nothing made in it can be planted or read by another.
struct TemporaryFolder {
  char path[FOLDER_PATHSIZE] = {};
  pid_t owner = 0;
};
TemporaryFolder temporary;

int removeEntry(const char *path, const struct stat *, int, FTW *) {
  std::remove(path);
  return 0;
}

// A forked child that exits must not take its parent's folder away.
void removeTemporaryFolder() {
  if (temporary.owner == getpid()) nftw(temporary.path, removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

bool makeTemporaryFolder() {
  const char *base = std::getenv("TMPDIR");
  if (!base || base[0] != '/') base = "/tmp";
  char pattern[FOLDER_PATHSIZE];
  if (!join(pattern, base, "talvenor-XXXXXX") || !mkdtemp(pattern)) return false;
  std::memcpy(temporary.path, pattern, sizeof pattern);
  temporary.owner = getpid();
  // Should registering fail, the folder still serves; only its removal is lost.
  static const bool registered [[maybe_unused]] = std::atexit(removeTemporaryFolder) == 0;
  return true;
}

// A folder that vanished (cleaners of old temporary files remove folders
// too) is made anew. Its name is not trusted again unless it is still our
// own folder: another user may have put something in its place.
bool stillOurs(const char *path) {
  struct stat status {};
  return lstat(path, &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == geteuid() &&
         (status.st_mode & 077) == 0;
}

bool temporaryFolder(std::span<char> out) {
  if ((temporary.owner != getpid() || !stillOurs(temporary.path)) && !makeTemporaryFolder()) return false;
  return put(out, temporary.path);
}

// --------------------------------------------------------- special folders

enum class Base { Empty, Resources, Preferences, ApplicationProgram, RecordProgram, Home, Temporary };

struct SpecialFolder {
  int32_t id;
  Base base;
  const char *below;  // a folder inside the base, or NULL
};

constexpr SpecialFolder kSpecialFolders[] = {
    {0, Base::Empty, nullptr},
    {-1, Base::Resources, "Filters"},
    {-2, Base::Resources, "Engines"},
    {-3, Base::Resources, "Effects"},
    {-4, Base::Resources, "Printers"},
    {-5, Base::Resources, "Special"},
    {-6, Base::Resources, "Colors"},
    {-7, Base::Resources, "CSets"},
    {-8, Base::ApplicationProgram, nullptr},
    {-9, Base::Resources, "Profiles"},
    {-10, Base::Resources, "FileIcons"},
    {-20, Base::Resources, nullptr},
    {-21, Base::ApplicationProgram, nullptr},
    {-22, Base::RecordProgram, nullptr},
    {-23, Base::Home, nullptr},
    {-24, Base::Preferences, nullptr},
    {-25, Base::Temporary, nullptr},
    {-26, Base::Resources, "Help"},
    {-27, Base::Preferences, "Dictionaries"},
    {-28, Base::Preferences, "Borders"},
    {-29, Base::Resources, "Engines/Borders"},
    {-30, Base::Resources, "Defaults"},
    {-31, Base::Preferences, "Colors"},
    {-32, Base::Resources, "SharedSupport"},
};

bool baseFolder(apphandle app, Base base, std::span<char> out) {
  switch (base) {
    case Base::Empty: return put(out, "");
    case Base::Resources: return resourcesFolder(app, out);
    case Base::Preferences: return preferencesFolder(app, out);
    case Base::ApplicationProgram: return programFolder(applicationOf(app), out);
    case Base::RecordProgram: return programFolder(app, out);
    case Base::Home: return homeFolder(out);
    case Base::Temporary: return temporaryFolder(out);
  }
  return false;
}

// No text lies at a negative address (or at 0), so those folder words are
// ids.
bool isFolderId(const char *folder) { return reinterpret_cast<intptr_t>(folder) <= 0; }

// The special folder a folder word names; NULL for a path text or a number
// that is no folder id.
const SpecialFolder *findSpecialFolder(const char *folder) {
  const auto word = reinterpret_cast<intptr_t>(folder);
  if (!isFolderId(folder) || word < INT32_MIN) return nullptr;
  const auto *found = std::ranges::find(kSpecialFolders, static_cast<int32_t>(word), &SpecialFolder::id);
  return found == std::end(kSpecialFolders) ? nullptr : found;
}

bool specialFolder(apphandle app, const SpecialFolder &folder, std::span<char> out) {
  if (!baseFolder(app, folder.base, out)) return false;
  return !folder.below || join(out, out.data(), folder.below);
}

// A folder word: a path text or a special folder id. A folder that does not
// fit is refused: a cut path names another folder.
bool resolveFolder(apphandle app, const char *folder, std::span<char> out) {
  if (isFolderId(folder)) {
    const SpecialFolder *special = findSpecialFolder(folder);
    return special && specialFolder(app, *special, out);
  }
  if (folder[0] != '~') return put(out, folder);
  char home[FOLDER_PATHSIZE];
  return homeFolder(home) && put(out, home, folder + 1);
}

// The preferences folder and the folders in it hold the user's settings and
// data: they, and any folder made on the way to them, only the user may enter.
mode_t creationMode(const char *folder) {
  const SpecialFolder *special = findSpecialFolder(folder);
  return special && special->base == Base::Preferences ? 0700 : 0777;
}

// Makes the missing folders of the path, parents first. A folder that
// another program makes meanwhile is there all the same.
bool createFolderAt(const char *path, mode_t mode) {
  struct stat status {};
  if (stat(path, &status) == 0) return S_ISDIR(status.st_mode);
  char parent[FOLDER_PATHSIZE];
  if (OS_GetFilePath(path, parent, sizeof parent) && std::strcmp(parent, path) != 0) createFolderAt(parent, mode);
  if (mkdir(path, mode) == 0) return true;
  return errno == EEXIST && stat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

// ========================================================== file watches

void postFileNotify(apphandle app, FileWatch *watch) {
  postappmsg(app, APPMSG_FILENOTIFY, reinterpret_cast<uintptr_t>(watch));
}

const char *watchedPath(FileWatch *watch) {
  return reinterpret_cast<const char *>(OS_GetNodeAttr(watch, NODEATTR_Name));
}

// Modification times have whole seconds: a change within the second the
// file was last seen goes unnoticed.
bool sameModification(const FileInfo &a, const FileInfo &b) { return a.date == b.date && a.time == b.time; }

void applyWatchAttrs(FileWatch *watch, const TagItem *tags) {
  const TagItem *cursor = tags;
  while (const TagItem *item = OS_NextTagItem(&cursor))
    if (item->ti_Tag == FNATTR_UserData) OS_SetNodeAttr(watch, NODEATTR_UserData, item->ti_Data, TAG_END);
}

}  // namespace

bool talvenor::app::isPlainName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

// ================================================================ opening

FileHandle *TV_OpenFileA(apphandle app, const char *path, int32_t mode, const TagItem *tags) {
  NewHandle file = newHandle(app, FH_DISK, mode);
  if (!file) return nullptr;
  file->object = OS_OpenFileA(path, mode, tags);
  if (!file->object) {
    TV_dprintf(app, "TV_OpenFile: cannot open %s in mode %d\n", path, mode);
    return nullptr;
  }
  // Without the memory the file is written unbuffered, as slowly but as well.
  // A reader takes its buffer at its first small read: many are opened only
  // to be read whole or looked at.
  if (mode != OSFILE_MODE_READ) file->disk.buffer = static_cast<uint8_t *>(TV_MAlloc(app, kDiskBufferSize));
  return file.release();
}

FileHandle *(TV_OpenFile)(apphandle app, const char *path, int32_t mode, ...) {
  COLLECT_TAGS(tags, mode, app, "TV_OpenFile");
  return TV_OpenFileA(app, path, mode, tags);
}

FileHandle *TV_OpenSubFile(FileHandle *file) {
  if (!operationsOf(file)) return nullptr;
  NewHandle view = newHandle(file->app, FH_VIEW, file->mode);
  if (!view) return nullptr;
  view->userdata = file->userdata;
  view->object = file;
  view->view.start = TV_GetFilePos(file);
  return view.release();
}

// Only a stream name is split at ':' into a module and its argument: a path
// may hold ':' itself. The module loader's stream family opens the stream
// over `file` through the named module.
FileHandle *TV_OpenStreamA(apphandle app, const char *name, int32_t mode, FileHandle *file, const TagItem *tags) {
  if (!app || !name) return nullptr;
  const std::string_view whole(name);
  const size_t colon = whole.find(':');
  const char *argument = colon == std::string_view::npos ? "" : name + colon + 1;
  NewHandle stream = newHandle(app, FH_STREAM, mode);
  if (!stream || !put(stream->stream.module, whole.substr(0, colon))) return nullptr;
  stream->object = mod::openStream(app, stream->stream.module, argument, mode, file, tags);
  return stream->object ? stream.release() : nullptr;
}

FileHandle *(TV_OpenStream)(apphandle app, const char *name, int32_t mode, FileHandle *file, ...) {
  COLLECT_TAGS(tags, file, app, "TV_OpenStream");
  return TV_OpenStreamA(app, name, mode, file, tags);
}

FileHandle *TV_OpenMHandleFileA(apphandle app, MHandle handle, int32_t mode, const TagItem *tags) {
  if (!handle) return nullptr;
  NewHandle file = newHandle(app, FH_MHANDLE, mode);
  if (!file) return nullptr;
  file->memory.handle = handle;
  file->memory.length = static_cast<uint32_t>(tagData(tags, FHOPEN_Length));
  return file.release();
}

FileHandle *(TV_OpenMHandleFile)(apphandle app, MHandle handle, int32_t mode, ...) {
  COLLECT_TAGS(tags, mode, app, "TV_OpenMHandleFile");
  return TV_OpenMHandleFileA(app, handle, mode, tags);
}

FileHandle *TV_OpenMemoryFileA(apphandle app, void *address, int32_t mode, const TagItem *tags) {
  if (!address) return nullptr;
  NewHandle file = newHandle(app, FH_MEMORY, mode);
  if (!file) return nullptr;
  file->memory.address = static_cast<uint8_t *>(address);
  file->memory.length = static_cast<uint32_t>(tagData(tags, FHOPEN_Length));
  file->memory.capacity = static_cast<uint32_t>(tagData(tags, FHOPEN_Capacity));
  return file.release();
}

FileHandle *(TV_OpenMemoryFile)(apphandle app, void *address, int32_t mode, ...) {
  COLLECT_TAGS(tags, mode, app, "TV_OpenMemoryFile");
  return TV_OpenMemoryFileA(app, address, mode, tags);
}

FileHandle *TV_OpenClipboard(apphandle app, int32_t flavour, int32_t mode) {
  return app ? openClipboardFlavour(app, flavour, mode) : nullptr;
}

// ========================================================= using handles

int32_t TV_ReadFileV(FileHandle *file, void *buffer, uint32_t length, uint32_t *count) {
  if (count) *count = 0;
  const Operations *operations = operationsOf(file);
  if (!operations || (!buffer && length > 0)) return 0;
  uint32_t got = 0;
  const int32_t read = operations->read(*file, buffer, length, got);
  if (count) {
    *count = got;
    return read;
  }
  if (read && got == length) return 1;
  if (read) TV_dprintf(file->app, "TV_ReadFile: %u of %u bytes read, the data end there\n", got, length);
  return 0;
}

int32_t TV_ReadFile(FileHandle *file, void *buffer, uint32_t length) {
  return TV_ReadFileV(file, buffer, length, nullptr);
}

int32_t TV_WriteFile(FileHandle *file, const void *buffer, uint32_t length) {
  const Operations *operations = operationsOf(file);
  if (!operations || (!buffer && length > 0)) return 0;
  return length == 0 ? 1 : operations->write(*file, buffer, length);
}

int32_t TV_SeekFile(FileHandle *file, int32_t offset, int32_t mode) {
  const Operations *operations = operationsOf(file);
  return operations ? operations->seek(*file, offset, mode) : 0;
}

uint32_t TV_GetFilePos(FileHandle *file) {
  const Operations *operations = operationsOf(file);
  return operations ? operations->position(*file) : 0;
}

uint32_t TV_GetFileSizeFH(FileHandle *file) {
  const Operations *operations = operationsOf(file);
  return operations ? operations->size(*file) : 0;
}

int32_t TV_FlushFile(FileHandle *file) {
  const Operations *operations = operationsOf(file);
  return operations ? operations->flush(*file) : 0;
}

// A view answers for the whole file it looks into.
int32_t TV_GetExFileInfoFH(FileHandle *file, FileInfo *info) {
  if (!info) return 0;
  while (file && file->kind == FH_VIEW) file = parentOf(*file);
  if (!file || file->kind != FH_DISK) return 0;
  flushDisk(*file);  // the size counts what is still gathered
  return OS_GetFileInfoFH(osFile(*file), info);
}

void TV_CloseFile(FileHandle *file) {
  if (!file) return;
  if (const Operations *operations = operationsOf(file)) operations->close(*file);
  TV_MFree(file);
}

uintptr_t TV_GetFileHandleAttr(FileHandle *file, uint32_t tag) {
  if (!file) return 0;
  switch (tag) {
    case FHATTR_App: return reinterpret_cast<uintptr_t>(file->app);
    case FHATTR_UserData: return file->userdata;
    default: return 0;
  }
}

void TV_SetFileHandleAttrA(FileHandle *file, const TagItem *tags) {
  if (!file) return;
  const TagItem *cursor = tags;
  while (const TagItem *item = OS_NextTagItem(&cursor)) {
    if (item->ti_Tag == FHATTR_App)
      file->app = reinterpret_cast<apphandle>(item->ti_Data);
    else if (item->ti_Tag == FHATTR_UserData)
      file->userdata = static_cast<uint32_t>(item->ti_Data);
  }
}

void(TV_SetFileHandleAttr)(FileHandle *file, ...) {
  COLLECT_TAGS(tags, file, file ? file->app : nullptr, "TV_SetFileHandleAttr");
  TV_SetFileHandleAttrA(file, tags);
}

// ============================================================ paths

char *TV_MakePathAH(apphandle app, const char *folder, const char *name, char *out, int32_t outsize) {
  char path[FOLDER_PATHSIZE];
  if (!out || outsize <= 0 || !resolveFolder(app, folder, path)) return nullptr;
  return OS_MakePath(path, name, out, outsize);
}

char *TV_MakePath(const char *folder, const char *name, char *out, int32_t outsize) {
  return TV_MakePathAH(nullptr, folder, name, out, outsize);
}

char *TV_CreatePath(apphandle app, const char *folder, const char *name) {
  char path[TV_PATHSIZE];
  return TV_MakePathAH(app, folder, name, path, sizeof path) ? TV_DuplicateString(app, path) : nullptr;
}

char *createspecialpath(apphandle app, const char *folder) { return TV_CreatePath(app, folder, nullptr); }

void TV_FreePath(char *path) { TV_MFree(path); }

// Paths are texts here.
char *TV_DuplicatePath(apphandle app, const char *path) { return TV_DuplicateString(app, path); }
char *TV_CreatePathFromString(apphandle app, const char *text) { return TV_DuplicateString(app, text); }
char *TV_CreateStringFromPath(apphandle app, const char *path) { return TV_DuplicateString(app, path); }

char *TV_CreateFileName(apphandle app, const char *path) {
  char name[TV_PATHSIZE];
  return OS_GetFileName(path, name, sizeof name) ? TV_DuplicateString(app, name) : nullptr;
}

char *TV_CreateFilePath(apphandle app, const char *path) {
  char folder[TV_PATHSIZE];
  return OS_GetFilePath(path, folder, sizeof folder) ? TV_DuplicateString(app, folder) : nullptr;
}

char *TV_GetFileName(const char *path, char *out, int32_t outsize) { return OS_GetFileName(path, out, outsize); }
char *TV_GetFilePath(const char *path, char *out, int32_t outsize) { return OS_GetFilePath(path, out, outsize); }

// File browsers here show an entry by its name; the path stands in for a
// name that cannot be taken.
char *TV_CreatePathDisplayString(apphandle app, const char *path) {
  char *name = TV_CreateFileName(app, path);
  return name ? name : TV_DuplicateString(app, path);
}

// ============================================================ folders

int32_t TV_CreateFolder(apphandle app, const char *folder) {
  char path[FOLDER_PATHSIZE];
  return resolveFolder(app, folder, path) && createFolderAt(path, creationMode(folder)) ? 1 : 0;
}

int32_t makeprefpath(apphandle app) {
  for (const char *folder : {FOLDER_PREFERENCES, FOLDER_BORDERS, FOLDER_DICTIONARIES})
    if (!TV_CreateFolder(app, folder)) return 0;
  return 1;
}

int32_t gettalvenorfolder(apphandle app, char *out, int32_t outsize) {
  return TV_MakePathAH(app, FOLDER_RESOURCES, nullptr, out, outsize) ? 1 : 0;
}

OSDirScan *TV_BeginExamine(apphandle app, const char *folder) {
  char path[FOLDER_PATHSIZE];
  return resolveFolder(app, folder, path) ? OS_BeginDirectoryScan(path) : nullptr;
}

FileInfo *TV_ExamineFirstFile(OSDirScan *scan) { return OS_ScanNextFile(scan); }
FileInfo *TV_ExamineNextFile(OSDirScan *scan) { return OS_ScanNextFile(scan); }
void TV_EndExamine(OSDirScan *scan) { OS_EndDirectoryScan(scan); }

// ====================================================== files by path

int32_t TV_DoesFileExist(apphandle, const char *path) { return OS_DoesFileExist(path); }
uint32_t TV_GetFileSize(apphandle, const char *path) { return OS_GetFileSize(path); }
int32_t TV_GetExFileInfo(apphandle, const char *path, FileInfo *info) { return OS_GetFileInfo(path, info); }
int32_t TV_DeleteFile(apphandle, const char *path) { return OS_DeleteFile(path); }
int32_t TV_RenameFile(apphandle, const char *path, const char *newpath) { return OS_RenameFile(path, newpath); }
int32_t TV_CopyFile(apphandle, const char *newpath, const char *path) { return OS_CopyFile(path, newpath); }
// Files are not locked here.
int32_t TV_LockFile(apphandle, const char *, int32_t) { return 0; }
void TV_UnlockFile(apphandle, int32_t) {}

// ======================================================== file watches

FileWatch *TV_StartFileNotifyA(apphandle app, const char *path, uintptr_t userdata, const TagItem *tags) {
  FileInfo info{};
  if (!app || !app->filewatches || !OS_GetFileInfo(path, &info)) return nullptr;
  auto *watch = static_cast<FileWatch *>(talvenor::app::createNamedNode(sizeof(FileWatch), path));
  if (!watch) return nullptr;
  OS_SetNodeAttr(watch, NODEATTR_UserData, userdata, TAG_END);
  watch->app = app;
  watch->info = info;
  applyWatchAttrs(watch, tags);
  OS_AddNodeTail(app->filewatches, watch);
  return watch;
}

FileWatch *(TV_StartFileNotify)(apphandle app, const char *path, uintptr_t userdata, ...) {
  COLLECT_TAGS(tags, userdata, app, "TV_StartFileNotify");
  return TV_StartFileNotifyA(app, path, userdata, tags);
}

void TV_SetFileNotifyAttrA(FileWatch *watch, const TagItem *tags) {
  if (watch) applyWatchAttrs(watch, tags);
}

void(TV_SetFileNotifyAttr)(FileWatch *watch, ...) {
  COLLECT_TAGS(tags, watch, watch ? watch->app : nullptr, "TV_SetFileNotifyAttr");
  TV_SetFileNotifyAttrA(watch, tags);
}

uintptr_t TV_GetFileNotifyAttr(FileWatch *watch, uint32_t tag) {
  if (!watch) return 0;
  switch (tag) {
    case FNATTR_UserData: return OS_GetNodeAttr(watch, NODEATTR_UserData);
    case FNATTR_Path: return reinterpret_cast<uintptr_t>(watchedPath(watch));
    default: return 0;
  }
}

void talvenor::app::handOverFileWatches(apphandle from, apphandle to) {
  for (void *node = OS_FirstNode(from ? from->filewatches : nullptr); node; node = OS_NextNode(node)) {
    auto *watch = static_cast<FileWatch *>(node);
    if (watch->app == from) watch->app = to;
  }
}

// A report still waiting in the queue would name a watch that is gone.
void TV_EndFileNotify(FileWatch *watch) {
  if (!watch) return;
  event::cancelappmsg(watch->app, APPMSG_FILENOTIFY, reinterpret_cast<uintptr_t>(watch));
  OS_RemoveNode(watch);
  OS_DestroyNode(watch);
}

// A file that cannot be read now (deleted, moved) is not reported and keeps
// the record of when it was last seen.
void TV_CheckFileNotify(apphandle app) {
  if (!app) return;
  for (void *node = OS_FirstNode(app->filewatches), *next = nullptr; node; node = next) {
    next = OS_NextNode(node);
    auto *watch = static_cast<FileWatch *>(node);
    FileInfo now{};
    if (!OS_GetFileInfo(watchedPath(watch), &now) || sameModification(now, watch->info)) continue;
    watch->info = now;
    postFileNotify(app, watch);
  }
}
