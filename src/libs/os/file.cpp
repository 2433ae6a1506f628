// Files and folders on the POSIX file system.
//
// A file is its data alone: type, creator and the hidden-extension flag have
// no place here and are accepted without being stored. Writes go straight to
// the descriptor; there is no buffer of our own to flush.
//
// Replacing a file (open mode 2, copies, preference files) never deletes the
// old file first. The new file is made exclusively under a temporary name in
// the same folder and renamed over the old one, which the file system does
// in one step: whatever fails or crashes, the path names either the old file
// or the new one, never nothing. Mode 2 renames as soon as the new file is
// open, so that the path names the file being written, as its callers
// expect; a crash while writing leaves a short file, never a missing one.
// Copies, preference files and the finished files of OS_ReplaceFile take
// the name only when complete and on the disk (commitReplacement), so that
// even a power cut leaves the old file or the whole new one.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string_view>

#include "TalvenorOS.h"
#include "TalvenorOS_testing.h"
#include "file_internal.h"
#include "os_internal.h"

// Last, so that basename is the POSIX form (which ignores a trailing '/')
// rather than the GNU one declared by <cstring>.
#include <libgen.h>

namespace {

constexpr size_t kMaxPath = OSFILE_PATHSIZE - 1;

struct FreeBlock {
  void operator()(void *block) const { OS_FreeMemory(block); }
};
template <class T>
using Owned = std::unique_ptr<T, FreeBlock>;

struct CloseFile {
  void operator()(OSFile *file) const { OS_CloseFile(file); }
};
using OpenFile = std::unique_ptr<OSFile, CloseFile>;

template <class T>
Owned<T> allocate(size_t size = sizeof(T)) {
  return Owned<T>(static_cast<T *>(OS_AllocateMemory(size)));
}

// The platform calls that writing and replacing a file go through; tests put
// their own in front (OS_TestSetFileCalls).
ssize_t platformWrite(int fd, const void *data, size_t size) { return write(fd, data, size); }
int platformOpenFolder(const char *path) { return open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

constexpr OSTestFileCalls kPlatformCalls{platformWrite, fsync, rename, platformOpenFolder};

// A new file's data start for the disk as each block this large is
// written, while the writer goes on with the next: the flush that makes
// the file durable before it takes its name (an exported PDF's, a saved
// document's) then finds little left to wait for. Small writes, which
// settings and the like are made of, start nothing.
constexpr uint32_t kWritebackBlock = 32 * 1024;
uint32_t writebacks = 0;  // started, for the tests

void startWriteback(int fd) {
  ++writebacks;
  sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
}

OSTestFileCalls &fileCalls() {
  static OSTestFileCalls calls = kPlatformCalls;
  return calls;
}

// Repeats a platform call that a signal interrupted.
template <class Call>
auto retry(Call call) {
  decltype(call()) result;
  do result = call();
  while (result == -1 && errno == EINTR);
  return result;
}

// Paths that fit an open file's path copy; longer ones are refused, not cut.
bool acceptablePath(const char *path) {
  if (!path) return false;
  const size_t length = OS_strlen(path);
  return length > 0 && length <= kMaxPath;
}

// Copies `text` into the caller's buffer when it fits with its zero.
char *deliver(std::string_view text, char *out, int32_t outsize) {
  if (!out || outsize <= 0 || text.size() >= static_cast<size_t>(outsize)) return nullptr;
  std::memmove(out, text.data(), text.size());
  out[text.size()] = 0;
  return out;
}

// The POSIX basename and dirname work in place and may return static text,
// so they get a copy of the path and their answer is copied out at once.
enum class PathPart { Name, Folder };

char *splitPath(const char *path, PathPart part, char *out, int32_t outsize) {
  if (!path) return nullptr;
  const size_t length = OS_strlen(path);
  Owned<char> copy = allocate<char>(length + 1);
  if (!copy) return nullptr;
  std::memcpy(copy.get(), path, length);
  const char *result = part == PathPart::Name ? basename(copy.get()) : dirname(copy.get());
  return deliver(result, out, outsize);
}

// ---------------------------------------------------------------- reading

// Reads until `length` bytes came or the file ended; -1 when the platform fails.
ssize_t readFully(int fd, char *buffer, size_t length) {
  size_t done = 0;
  while (done < length) {
    const ssize_t got = retry([&] { return read(fd, buffer + done, length - done); });
    if (got < 0) return -1;
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  return static_cast<ssize_t>(done);
}

bool writeFully(int fd, const char *buffer, size_t length) {
  while (length > 0) {
    const ssize_t put = retry([&] { return fileCalls().write(fd, buffer, length); });
    if (put <= 0) return false;
    buffer += put;
    length -= static_cast<size_t>(put);
  }
  return true;
}

// ----------------------------------------------------------- information

void packModification(const timespec &modified, FileInfo &info) {
  const time_t seconds = modified.tv_sec;
  std::tm local{};
  if (!localtime_r(&seconds, &local)) {
    info.date = info.time = 0;
    return;
  }
  info.date = OS_DATE(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  // A leap second reads as 59: the packed form has no room for 60.
  info.time = OS_TIME(local.tm_hour, local.tm_min, std::min(local.tm_sec, 59));
}

bool isSpecialFile(const struct stat &status) {
  return S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode) || S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode);
}

// Everything but the name, which not every caller has.
void describe(const struct stat &status, FileInfo &info) {
  const bool folder = S_ISDIR(status.st_mode);
  info.kind = folder ? FILEINFO_FOLDER : FILEINFO_FILE;
  info.size = folder ? 0 : static_cast<uint32_t>(status.st_size);
  packModification(status.st_mtim, info);
}

// A name that does not fit leaves the field as it was.
void setName(std::string_view name, FileInfo &info) { deliver(name, info.name, FILEINFO_NAMESIZE); }

// ----------------------------------------------------------- replacing

// Whether the regular file at `path` holds exactly these bytes: then a
// replacement would change nothing, and its flushes to the disk are saved.
bool holdsBytes(const char *path, const char *data, size_t size) {
  const int fd = retry([&] { return open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK); });
  if (fd < 0) return false;
  struct stat status {};
  bool same = fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && static_cast<size_t>(status.st_size) == size;
  std::array<char, 4096> buffer;
  for (size_t done = 0; same && done < size;) {
    const size_t part = std::min(buffer.size(), size - done);
    same = readFully(fd, buffer.data(), part) == static_cast<ssize_t>(part) &&
           std::memcmp(buffer.data(), data + done, part) == 0;
    done += part;
  }
  close(fd);
  return same;
}

// Makes the entries of a folder reach the disk. A file system that keeps no
// folder entries to sync says so with EINVAL, which is no failure.
bool syncFolder(const char *folder) {
  const int fd = retry([&] { return fileCalls().openFolder(folder); });
  if (fd < 0) return false;
  const bool synced = retry([&] { return fileCalls().fsync(fd); }) == 0 || errno == EINVAL;
  close(fd);
  return synced;
}

// A file the user may not write is not replaced behind their back, though
// the folder would let its name be taken; a file that is replaced keeps its
// permissions, which the new file takes before it takes the name. A target
// that is not there asks for nothing.
bool mayReplace(int fd, const char *target) {
  struct stat old {};
  if (stat(target, &old) != 0) return true;
  if (faccessat(AT_FDCWD, target, W_OK, AT_EACCESS) != 0) {
    errno = EACCES;
    return false;
  }
  return !S_ISREG(old.st_mode) || fchmod(fd, old.st_mode & 0777) == 0;
}

// The one way a finished file replaces another: its data reach the disk,
// it takes the target's name, and the folder's new entry reaches the disk.
// A failure before the rename leaves the target as it was. The folder is
// found before the rename: finding it needs memory, and a shortage after
// the rename would report a replacement that has happened as refused.
bool commitReplacement(int fd, const char *temporary, const char *target) {
  char folder[OSFILE_PATHSIZE];
  if (!OS_GetFilePath(target, folder, sizeof folder) || !mayReplace(fd, target)) return false;
  if (retry([&] { return fileCalls().fsync(fd); }) != 0) return false;
  if (fileCalls().rename(temporary, target) != 0) return false;
  return syncFolder(folder);
}

// ---------------------------------------------------------------- opening

// A new file made under a temporary name in the folder of `target`, so that
// it can take the target's name in one rename; until then the target is
// untouched, and a file that never takes its place is removed again.
class Replacement {
 public:
  explicit Replacement(const char *target) : target_(target) {
    if (acceptablePath(target)) create();
  }
  ~Replacement() {
    if (fd_ >= 0) close(fd_);
    if (created_ && !placed_) unlink(temp_);
  }
  Replacement(const Replacement &) = delete;
  Replacement &operator=(const Replacement &) = delete;

  int fd() const { return fd_; }

  // The new file, complete and on the disk, takes the target's name.
  bool commit() {
    placed_ = fd_ >= 0 && commitReplacement(fd_, temp_, target_);
    return placed_;
  }

  // The new file takes the target's name now, to be written under it.
  bool show() {
    placed_ = fd_ >= 0 && mayReplace(fd_, target_) && fileCalls().rename(temp_, target_) == 0;
    return placed_;
  }

  // Hands the descriptor over; the caller closes it.
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  void create() {
    char folder[OSFILE_PATHSIZE];  // the target fits a path copy, so its folder does
    if (!OS_GetFilePath(target_, folder, sizeof folder)) return;
    static uint32_t serial = 0;
    // A name left behind by a crash meets EEXIST and the next serial is tried.
    for (int attempt = 0; attempt < 100; ++attempt) {
      char name[48];
      if (!temporaryName(++serial, name) || !OS_MakePath(folder, name, temp_, sizeof temp_)) return;
      fd_ = retry([&] { return open(temp_, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666); });
      if (fd_ >= 0 || errno != EEXIST) break;
    }
    created_ = fd_ >= 0;
  }

  // ".tvtmp-<process>-<serial>": short whatever the target's name, and
  // hidden from folder listings of the user's programs.
  static bool temporaryName(uint32_t serial, char (&name)[48]) {
    char *end = name + sizeof name - 1;
    char *p = name + std::strlen(std::strcpy(name, ".tvtmp-"));
    auto [afterPid, pidError] = std::to_chars(p, end, static_cast<uint32_t>(getpid()));
    if (pidError != std::errc() || afterPid == end) return false;
    *afterPid++ = '-';
    auto [last, serialError] = std::to_chars(afterPid, end, serial);
    if (serialError != std::errc()) return false;
    *last = 0;
    return true;
  }

  const char *target_;
  char temp_[OSFILE_PATHSIZE + 48] = {};
  int fd_ = -1;
  bool created_ = false;
  bool placed_ = false;
};

int createFile(const char *path) {
  Replacement file(path);
  if (file.fd() < 0 || !file.show()) return -1;
  return file.release();
}

// Only regular files have data to read and write. Opening without blocking
// keeps a FIFO named by a path from outside from stalling the program.
int openExisting(const char *path, int32_t mode) {
  const int access = mode == OSFILE_MODE_READ ? O_RDONLY : O_RDWR;
  const int fd = retry([&] { return open(path, access | O_CLOEXEC | O_NOCTTY | O_NONBLOCK); });
  if (fd < 0) return -1;
  struct stat status {};
  const bool usable = fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
                      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0 &&
                      (mode != OSFILE_MODE_APPEND || lseek(fd, 0, SEEK_END) >= 0);
  if (usable) return fd;
  close(fd);
  return -1;
}

uint16_t *wordOf(const TagItem *tags, uint32_t tag) {
  return reinterpret_cast<uint16_t *>(talvenor::os::tagData(tags, tag));
}

// The questions a reader may ask while opening. The extension of a name is
// never hidden here; writability is what the platform's permission check
// says, without opening the file a second time.
void answerReadQueries(const char *path, const TagItem *tags) {
  if (uint16_t *hidden = wordOf(tags, OSFILE_HideExtension)) *hidden = 0;
  if (uint16_t *protectedFile = wordOf(tags, OSFILE_WriteProtected))
    *protectedFile = faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) == 0 ? 0 : 1;
}

// Renames without replacing, on file systems that lack the no-replace rename:
// a hard link refuses an existing name too. Folders cannot take this way.
bool renameByLink(const char *path, const char *newpath) {
  if (link(path, newpath) != 0) return false;
  if (unlink(path) == 0) return true;
  unlink(newpath);
  return false;
}

// ---------------------------------------------------------------- backups

// folder/name.bakN in a buffer of the documented size.
bool backupPath(const char *folder, const char *name, int32_t number, char (&out)[OSFILE_BACKUPPATHSIZE]) {
  if (!OS_MakePath(folder, name, out, sizeof out)) return false;
  char suffix[16] = ".bak";
  auto [end, error] = std::to_chars(suffix + 4, suffix + sizeof suffix - 1, number);
  if (error != std::errc()) return false;
  *end = 0;
  const size_t used = std::strlen(out), extra = static_cast<size_t>(end - suffix);
  if (used + extra >= sizeof out) return false;
  std::memcpy(out + used, suffix, extra + 1);
  return true;
}

bool isDotEntry(const char *name) { return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0; }

}  // namespace

// ============================================================ open files

OSFile *OS_OpenFileA(const char *path, int32_t mode, const TagItem *tags) {
  if (!acceptablePath(path) || mode < OSFILE_MODE_READ || mode > OSFILE_MODE_UPDATE) return nullptr;
  // The record comes first: once a mode-2 file has replaced the old one,
  // nothing may fail any more.
  Owned<OSFile> file = allocate<OSFile>();
  if (!file) return nullptr;
  const int fd = mode == OSFILE_MODE_CREATE ? createFile(path) : openExisting(path, mode);
  if (fd < 0) return nullptr;
  struct stat status {};
  if (fstat(fd, &status) == 0) file->fileref = status.st_ino;
  file->fd = fd;
  file->mode = static_cast<uint16_t>(mode);
  std::memcpy(file->path, path, OS_strlen(path) + 1);
  if (mode == OSFILE_MODE_READ) answerReadQueries(path, tags);
  return file.release();
}

OSFile *(OS_OpenFile)(const char *path, int32_t mode, ...) {
  OS_VARARG_TAGS(tags, TAGARRAY_SIZE, mode, OS_dprintf("OS_OpenFile buffer overflow %d\n", TAGARRAY_SIZE));
  return OS_OpenFileA(path, mode, tags);
}

void OS_CloseFile(OSFile *file) {
  if (!file) return;
  if (!(file->flags & OSFILEF_VIEW))
    close(file->fd);
  else if (file->mode != OSFILE_MODE_READ)
    lseek(file->fd, 0, SEEK_END);  // the parent goes on after what the view wrote
  OS_FreeMemory(file);
}

int32_t OS_ReadFile(OSFile *file, void *buffer, uint32_t length) { return OS_ReadFileV(file, buffer, length, nullptr); }

int32_t OS_ReadFileV(OSFile *file, void *buffer, uint32_t length, uint32_t *count) {
  if (count) *count = 0;
  if (!file) return 0;
  if (length == 0) return 1;
  if (!buffer) return 0;
  const ssize_t got = readFully(file->fd, static_cast<char *>(buffer), length);
  if (got < 0) return 0;
  if (!count) return static_cast<uint32_t>(got) == length ? 1 : 0;
  *count = static_cast<uint32_t>(got);
  return 1;
}

int32_t OS_WriteFile(OSFile *file, const void *buffer, uint32_t length) {
  if (!file) return 0;
  if (length == 0) return 1;
  if (!buffer || !writeFully(file->fd, static_cast<const char *>(buffer), length)) return 0;
  // Only a hint: whether the disk takes the data now or at the flush, the
  // write has succeeded.
  if (file->mode == OSFILE_MODE_CREATE && length >= kWritebackBlock) startWriteback(file->fd);
  return 1;
}

int32_t OS_SeekFile(OSFile *file, int32_t offset, int32_t mode) {
  if (!file) return 0;
  const off_t start = file->start;
  off_t target = 0;
  switch (mode) {
    case OSFILE_SEEK_START:
      target = start + offset;
      if (target < 0) return 0;
      target = std::max(target, start);
      break;
    case OSFILE_SEEK_CURRENT: {
      const off_t current = lseek(file->fd, 0, SEEK_CUR);
      if (current < 0) return 0;
      target = std::max(current + offset, start);
      break;
    }
    case OSFILE_SEEK_END: return lseek(file->fd, offset, SEEK_END) >= 0 ? 1 : 0;
    default: return 0;
  }
  return lseek(file->fd, target, SEEK_SET) >= 0 ? 1 : 0;
}

int32_t OS_FlushFile(OSFile *file) { return file ? 1 : 0; }

uint32_t OS_GetFilePos(OSFile *file) {
  if (!file) return 0;
  const off_t position = lseek(file->fd, 0, SEEK_CUR);
  return position >= static_cast<off_t>(file->start) ? static_cast<uint32_t>(position - file->start) : 0;
}

uint32_t OS_GetFileSizeFH(OSFile *file) {
  struct stat status {};
  if (!file || fstat(file->fd, &status) != 0) return 0;
  return status.st_size >= static_cast<off_t>(file->start) ? static_cast<uint32_t>(status.st_size - file->start) : 0;
}

int32_t OS_GetFileInfoFH(OSFile *file, FileInfo *info) {
  struct stat status {};
  if (!file || !info || fstat(file->fd, &status) != 0) return 0;
  describe(status, *info);
  OS_GetFileName(file->path, info->name, FILEINFO_NAMESIZE);
  return 1;
}

OSFile *OS_OpenSubFile(OSFile *file) {
  if (!file) return nullptr;
  const off_t position = lseek(file->fd, 0, SEEK_CUR);
  if (position < 0 || position > static_cast<off_t>(UINT32_MAX)) return nullptr;
  auto *view = static_cast<OSFile *>(OS_AllocateMemory(sizeof(OSFile)));
  if (!view) return nullptr;
  *view = *file;
  view->flags |= OSFILEF_VIEW;
  view->start = static_cast<uint32_t>(position);
  return view;
}

// ========================================================= files by path

uint32_t OS_GetFileSize(const char *path) {
  struct stat status {};
  if (!path || stat(path, &status) != 0 || S_ISDIR(status.st_mode)) return 0;
  return static_cast<uint32_t>(status.st_size);
}

int32_t OS_GetFileInfo(const char *path, FileInfo *info) {
  struct stat status {};
  if (!path || !info || stat(path, &status) != 0) return 0;
  describe(status, *info);
  OS_GetFileName(path, info->name, FILEINFO_NAMESIZE);
  return 1;
}

int32_t OS_DoesFileExist(const char *path) {
  struct stat status {};
  return path && stat(path, &status) == 0 ? 1 : 0;
}

int32_t OS_DeleteFile(const char *path) { return path && std::remove(path) == 0 ? 1 : 0; }

int32_t OS_RenameFile(const char *path, const char *newpath) {
  if (!path || !newpath) return 0;
  // A plain rename would replace an existing target. A move to another file
  // system fails (EXDEV), and the caller copies instead.
  if (renameat2(AT_FDCWD, path, AT_FDCWD, newpath, RENAME_NOREPLACE) == 0) return 1;
  if (errno != EINVAL && errno != ENOSYS) return 0;
  return renameByLink(path, newpath) ? 1 : 0;
}

int32_t OS_CopyFile(const char *path, const char *newpath) {
  OpenFile source(OS_OpenFileA(path, OSFILE_MODE_READ, nullptr));
  if (!source) return 0;
  // The copy takes the destination's name only when complete: a failed copy
  // leaves no partial file, and the old destination stays as it was.
  Replacement copy(newpath);
  if (copy.fd() < 0) return 0;
  char buffer[4096];
  // Read to the end rather than to the size: the size is only 32 bits wide.
  for (;;) {
    uint32_t got = 0;
    if (!OS_ReadFileV(source.get(), buffer, sizeof buffer, &got)) return 0;
    if (got == 0) break;
    if (!writeFully(copy.fd(), buffer, got)) return 0;
  }
  return copy.commit() ? 1 : 0;
}

int32_t OS_BackupFile(const char *path, const char *folder, int32_t count) {
  if (!path || !folder) return 0;
  if (count <= 0) return 1;
  char name[FILEINFO_NAMESIZE];
  char older[OSFILE_BACKUPPATHSIZE], newer[OSFILE_BACKUPPATHSIZE];
  if (!OS_GetFileName(path, name, sizeof name) || !backupPath(folder, name, count, older)) return 0;
  // Without a file to keep, rotating would only cost the oldest backup.
  if (!OS_DoesFileExist(path)) return 0;
  // Failures of the rotation are passed over: only keeping the file matters.
  OS_DeleteFile(older);
  for (int32_t number = count - 1; number >= 1; --number) {
    if (!backupPath(folder, name, number, newer)) return 0;
    OS_RenameFile(newer, older);
    std::memcpy(older, newer, sizeof older);
  }
  // The file keeps its name: the new one takes it in one rename, so that a
  // crash before then still finds the old file there. A hard link costs
  // nothing; where the folders' file systems differ, a copy is made.
  if (link(path, older) == 0) {
    syncFolder(folder);  // the file is kept whatever this says
    return 1;
  }
  return OS_CopyFile(path, older);
}

int32_t OS_ReplaceFile(const char *replacement, const char *target) {
  if (!acceptablePath(replacement) || !acceptablePath(target)) return 0;
  const int fd = retry([&] { return open(replacement, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK); });
  if (fd < 0) return 0;
  struct stat status {};
  const bool replaced =
      fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && commitReplacement(fd, replacement, target);
  close(fd);
  return replaced ? 1 : 0;
}

// ================================================================= paths

char *OS_MakePath(const char *folder, const char *name, char *out, int32_t outsize) {
  if (!out || outsize <= 0) return nullptr;
  if (!name) return folder ? deliver(folder, out, outsize) : nullptr;
  if (!folder) return deliver(name, out, outsize);
  size_t length = OS_strlen(folder);
  const size_t nameLength = OS_strlen(name);
  // The separator counts whether it is written or not.
  if (length + nameLength + 1 >= static_cast<size_t>(outsize)) return nullptr;
  // An empty folder gives the name alone, so that nothing lands in the root
  // by accident. The folder may be the output buffer itself.
  const bool separator = length > 0 && folder[length - 1] != '/';
  std::memmove(out, folder, length);
  if (separator) out[length++] = '/';
  std::memmove(out + length, name, nameLength);
  out[length + nameLength] = 0;
  return out;
}

char *OS_GetFileName(const char *path, char *out, int32_t outsize) {
  return splitPath(path, PathPart::Name, out, outsize);
}

char *OS_GetFilePath(const char *path, char *out, int32_t outsize) {
  return splitPath(path, PathPart::Folder, out, outsize);
}

// ========================================================== folder scans

OSDirScan *OS_BeginDirectoryScan(const char *path) {
  if (!path) return nullptr;
  Owned<OSDirScan> scan = allocate<OSDirScan>();
  if (!scan) return nullptr;
  scan->iterator = opendir(path);
  return scan->iterator ? scan.release() : nullptr;
}

FileInfo *OS_ScanNextFile(OSDirScan *scan) {
  if (!scan) return nullptr;
  DIR *folder = static_cast<DIR *>(scan->iterator);
  while (const dirent *entry = readdir(folder)) {
    if (isDotEntry(entry->d_name)) continue;
    FileInfo &info = scan->info;
    info = FileInfo{};
    struct stat status {};
    // A link is described by what it names; a broken one by itself; an entry
    // gone since it was listed by its listing alone.
    const bool named = fstatat(dirfd(folder), entry->d_name, &status, 0) == 0;
    // A pipe, socket or device is neither file nor folder: whoever scans a
    // folder reads what it finds, and reading one of these may never end.
    if (named && isSpecialFile(status)) continue;
    if (named || fstatat(dirfd(folder), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0)
      describe(status, info);
    else
      info.kind = entry->d_type == DT_DIR ? FILEINFO_FOLDER : FILEINFO_FILE;
    setName(entry->d_name, info);
    return &info;
  }
  return nullptr;
}

void OS_EndDirectoryScan(OSDirScan *scan) {
  if (!scan) return;
  closedir(static_cast<DIR *>(scan->iterator));
  OS_FreeMemory(scan);
}

// ================================================ what this platform lacks

// Temporary files come from the framework's temporary folder; the clipboard
// is the framework's; files have no resource forks and cannot be locked.
OSFile *OS_OpenTemporaryFile(const char *, int32_t) { return nullptr; }
OSFile *OS_OpenClipboard(int32_t, int32_t) { return nullptr; }
void *OS_CreateClipboardPost(int32_t) { return nullptr; }
void OS_DestroyClipboardPost(void *) {}
int32_t OS_CheckClipboardPost(void *) { return 0; }
int32_t OS_GetClipboardPostUnit(void *) { return 0; }
OSFile *OS_OpenMacOSResourceFileFH(OSFile *, int32_t) { return nullptr; }
int32_t OS_LockFile(const char *, int32_t) { return 0; }
void OS_UnlockFile(int32_t) {}

// ============================================== shared with preference files

bool talvenor::os::file::replaceFile(const char *path, const void *data, size_t size) {
  if (holdsBytes(path, static_cast<const char *>(data), size)) return true;
  Replacement file(path);
  return file.fd() >= 0 && writeFully(file.fd(), static_cast<const char *>(data), size) && file.commit();
}

void OS_TestSetFileCalls(const OSTestFileCalls *calls) {
  OSTestFileCalls &used = fileCalls();
  used = kPlatformCalls;
  if (!calls) return;
  if (calls->write) used.write = calls->write;
  if (calls->fsync) used.fsync = calls->fsync;
  if (calls->rename) used.rename = calls->rename;
  if (calls->openFolder) used.openFolder = calls->openFolder;
}

uint32_t OS_TestWritebackCount() { return writebacks; }
