// Font folders and the catalogue cache: the folders the catalogue's faces
// come from, the scan that turns a folder's font files into entries
// (opening only the files that are new or changed), and the cache file that
// spares the next start the scan.
#include <limits.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "TalvenorDisp.h"
#include "disp_internal.h"
#include "font_internal.h"

namespace font = talvenor::disp::font;

namespace {

// FENT and FNTP each serve twice. As the type of the FORM they name the current layout and the old
// one; as the id of a chunk inside it they mark a face record and a folder name.
constexpr uint32_t kForm = IFF_ID('F', 'O', 'R', 'M');
constexpr uint32_t kFent = IFF_ID('F', 'E', 'N', 'T');
constexpr uint32_t kFntp = IFF_ID('F', 'N', 'T', 'P');
constexpr uint32_t kVers = IFF_ID('V', 'E', 'R', 'S');
constexpr uint32_t kNoFace = IFF_ID('F', 'S', 'K', 'P');  // a file of no face: its path and stamp
constexpr uint16_t kName = IFF_PUNKID('N', 'A');
constexpr uint16_t kFamily = IFF_PUNKID('F', 'A');
constexpr uint16_t kStyle = IFF_PUNKID('S', 'T');
constexpr uint16_t kWeight = IFF_PUNKID('W', 'E');
constexpr uint16_t kWidth = IFF_PUNKID('W', 'I');
constexpr uint16_t kSlant = IFF_PUNKID('S', 'L');
constexpr uint16_t kSm = IFF_PUNKID('S', 'M');
constexpr uint16_t kType = IFF_PUNKID('T', 'Y');
constexpr uint16_t kFile = IFF_PUNKID('F', '1');
constexpr uint16_t kStamp = IFF_PUNKID('F', 'D');
constexpr uint16_t kFace = IFF_PUNKID('F', 'I');
constexpr uint16_t kMetrics = IFF_PUNKID('F', '2');
// Face records are taken from a cache only when its VERS chunk holds exactly this pair. With
// another pair the folders it names are scanned instead.
constexpr uint32_t kMajor = 1;
constexpr uint32_t kMinor = 2;
constexpr int16_t kBigEndian = OS_BYTEORDER_BIGENDIAN;
constexpr char kUnsafeFont[] = "AppleMyungjo.ttf";  // the one file name a scan never opens
constexpr char kTemporaryCache[] = "font cache";

TVD_FontPath *asPath(void *node) { return static_cast<TVD_FontPath *>(node); }

// The entries of one folder in a list, in the list's order.
std::vector<TVD_FontEntry *> entriesOfPath(List *list, const TVD_FontPath *path) {
  // The pointers are gathered before anything else happens, so callers may unlink or destroy the
  // entries while they walk the result. A null list gives an empty vector.
  std::vector<TVD_FontEntry *> entries;
  for (void *node = list ? TV_FirstNode(list) : nullptr; node; node = TV_NextNode(node))
    if (static_cast<TVD_FontEntry *>(node)->fontpath == path) entries.push_back(static_cast<TVD_FontEntry *>(node));
  return entries;
}

// The lists that hold entries of a folder: the catalogue, and what is kept
// aside for the cache.
std::vector<List *> entryLists(const TVD_Display &display) {
  return {display.fonts, display.fontduplicates, display.fontnofaces};
}

// A face that was used keeps its use in the usage history when it goes.
void handOverUsage(TVD_Display &display, const TVD_FontEntry &entry) {
  // An entry with no use leaves no trace in the history. The 64-bit count travels as two halves,
  // the low one first: 0x100000002 is passed as 2 and 1.
  if (entry.usecount)
    AddFontToUsageList(&display, entry.name, entry.lastusetime, entry.lastusedate,
                       static_cast<uint32_t>(entry.usecount), static_cast<uint32_t>(entry.usecount >> 32));
}

// Empties the folder out of the three lists for good. The current fonts are closed once, before
// the first entry is unlinked, and not at all when the folder has no entries.
void removeEntries(TVD_Display &display, const TVD_FontPath *path) {
  bool released = false;
  for (List *list : entryLists(display))
    for (TVD_FontEntry *entry : entriesOfPath(list, path)) {
      if (!released) closecurentfonts(&display);
      released = true;
      TV_RemoveNode(entry);
      handOverUsage(display, *entry);
      fontentry_destroy(&display, entry);
    }
}

// One trailing '/' on either side makes no other folder.
std::string_view withoutSlash(std::string_view folder) {
  // Just one slash goes: "/fonts/" gives "/fonts", "/fonts//" gives "/fonts/", and "/" gives an
  // empty view. The result points into the caller's text and lives no longer than that.
  if (!folder.empty() && folder.back() == '/') folder.remove_suffix(1);
  return folder;
}

bool endsWithNoCase(std::string_view text, std::string_view tail) {
  // The length is compared first, since the start of the tail would otherwise lie before the text.
  return text.size() >= tail.size() &&
         TV_strnicmp(text.data() + text.size() - tail.size(), tail.data(), static_cast<int32_t>(tail.size())) == 0;
}

bool isMetricsFile(std::string_view path) {
  // Five characters mean at least one before the extension, so pairMetrics can cut four off a
  // metrics path without wrapping below zero.
  return path.size() >= 5 && (endsWithNoCase(path, ".afm") || endsWithNoCase(path, ".pfm"));
}

// Size, date and time must all be equal. A file replaced by one with an older date therefore
// counts as changed too.
bool sameStamp(const TVD_FontEntry &entry, const FileInfo &info) {
  return entry.stamp[0] == info.size && entry.stamp[1] == info.date && entry.stamp[2] == info.time;
}

// ------------------------------------------------------------ folder scan

struct FolderFile {
  std::string name;
  FileInfo info;
};

// The files of a folder, by name, so that a scan comes out the same on
// every file system; a folder that cannot be read has none. The names of its
// subfolders go to `subfolders` when asked for.
std::vector<FolderFile> filesOf(apphandle app, const char *folder, std::vector<std::string> *subfolders) {
  std::vector<FolderFile> files;
  OSDirScan *scan = TV_BeginExamine(app, folder);
  if (!scan) return files;
  try {
    for (FileInfo *info = TV_ExamineFirstFile(scan); info; info = TV_ExamineNextFile(scan))
      if (info->kind == FILEINFO_FILE && issafefontfile(info->name))
        files.push_back({info->name, *info});
      else if (info->kind == FILEINFO_FOLDER && subfolders)
        subfolders->emplace_back(info->name);
  } catch (...) {
    // Growing the vectors or strings may throw; the scan is ended here before the exception goes
    // on to the caller.
    TV_EndExamine(scan);
    throw;
  }
  TV_EndExamine(scan);
  // Names compare byte by byte, so "B.ttf" comes before "a.ttf".
  std::sort(files.begin(), files.end(), [](const FolderFile &a, const FolderFile &b) { return a.name < b.name; });
  return files;
}

// Joins folder and escaped name with a single '/': "/f" and "/f/" both give "/f/a.ttf" for
// "a.ttf". An empty result means the name could not be escaped, and rescan then skips the file.
std::string fullPath(apphandle app, std::string_view folder, const char *name) {
  char *escaped = makefnamestring(app, name);
  if (!escaped) return {};
  std::string path(folder);
  if (!path.empty() && path.back() != '/') path += '/';
  path += escaped;
  TV_MFree(escaped);
  return path;
}

// The entries of a folder taken out of their lists while it is read again:
// those of an unchanged file go back, the others go at the end. A face put
// aside as a duplicate goes back into the catalogue to be judged again.
class OldFaces {
 public:
  explicit OldFaces(TVD_Display &display) : display_(display) {}
  ~OldFaces() {
    // Whatever was neither restored nor dropped is still owned here. That happens when an
    // exception leaves rescan before dropVanished has run.
    for (const Old &old : old_)
      if (old.entry) fontentry_destroy(&display_, old.entry);
  }
  OldFaces(const OldFaces &) = delete;
  OldFaces &operator=(const OldFaces &) = delete;

  void take(const TVD_FontPath &path) {
    for (List *list : entryLists(display_))
      for (TVD_FontEntry *entry : entriesOfPath(list, &path)) {
        if (old_.empty()) closecurentfonts(&display_);
        // The size before the push is the index the entry is about to get. A file with three faces
        // has three indexes under its one name.
        byFile_[entry->fontfile].push_back(old_.size());
        // The entry is recorded before it is unlinked: if the vector cannot grow, the entry is
        // still in its list and is not lost.
        old_.push_back({entry, list});
        TV_RemoveNode(entry);
      }
  }

  // Puts every entry of the file back when the file is as it was.
  bool restore(std::string_view file, const FileInfo &info) {
    const auto found = byFile_.find(file);
    // A file that was not known here, or whose stamp differs, gives false. rescan then opens it as
    // new, and the outdated entries stay behind for dropVanished.
    if (found == byFile_.end()) return false;
    bool restored = false;
    for (size_t place : found->second)
      if (Old &old = old_[place]; old.entry && sameStamp(*old.entry, info)) {
        // Only a no-face record returns to the list it came from. Catalogue faces and duplicates
        // both go to the catalogue, and a returning duplicate sets fontschanged because the
        // catalogue then holds a face it did not have.
        const bool face = old.list != display_.fontnofaces;
        if (old.list == display_.fontduplicates) display_.fontschanged = 1;
        TV_AddNodeTail(face ? display_.fonts : display_.fontnofaces, old.entry);
        // The list owns the entry again; the null keeps dropVanished and the destructor from
        // destroying it.
        old.entry = nullptr;
        restored = true;
      }
    return restored;
  }

  // What is left belonged to a file that vanished or changed.
  void dropVanished(const TVD_FontPath &path) {
    // Must run after the last restore, since until then an entry still held may belong to a file
    // that the scan has yet to reach.
    for (Old &old : old_) {
      if (!old.entry) continue;
      if (path.flags & TVD_FONTPATH_SYSTEM) display_.systemfontschanged = 1;
      handOverUsage(display_, *old.entry);
      fontentry_destroy(&display_, old.entry);
      old.entry = nullptr;
    }
  }

 private:
  struct Old {
    TVD_FontEntry *entry;
    List *list;  // the one it was taken from
  };

  TVD_Display &display_;
  std::vector<Old> old_;
  // The keys are views of the entries' own fontfile text, so a lookup needs those entries alive.
  // Restored ones live on in their lists, and dropVanished, which destroys the rest, comes after
  // the last lookup.
  std::unordered_map<std::string_view, std::vector<size_t>> byFile_;
};

// A file that holds no face is remembered, so that the next scan need not
// open it again while it stays as it is.
void rememberNoFace(TVD_Display &display, TVD_FontPath &path, const std::string &file, const FileInfo &info) {
  // Without the list, or without memory for the node, nothing is recorded and the file is simply
  // opened again at the next scan.
  if (!display.fontnofaces) return;
  auto *entry = static_cast<TVD_FontEntry *>(
      TV_CreateNode(display.app, sizeof(TVD_FontEntry), NODEATTR_AddTail, display.fontnofaces, TAG_END));
  if (!entry) return;
  entry->fontpath = &path;
  font::copyText(entry->fontfile, file);
  // These three values are what sameStamp compares when the folder is next read.
  entry->stamp[0] = info.size;
  entry->stamp[1] = info.date;
  entry->stamp[2] = info.time;
}

// The file's path up to its extension: the text after a '.' at one of the
// second to sixth last places, the nearest to the end first.
std::string_view stemOf(std::string_view file) {
  // For "/f/a.ttf" the dot is found at the fourth place from the end, which gives "/f/a". A dot in
  // the very last place is not looked at, and a path with no dot in range is returned whole.
  for (size_t back = 2; back <= 6 && back <= file.size(); ++back)
    if (file[file.size() - back] == '.') return file.substr(0, file.size() - back);
  return file;
}

// A metrics file goes to the first face of its font file; an AFM, once
// there, is not replaced by a PFM.
void pairMetrics(TVD_Display &display, const TVD_FontPath &path, const std::vector<std::string> &metrics) {
  if (metrics.empty()) return;
  std::unordered_map<std::string_view, TVD_FontEntry *> byStem;
  // try_emplace keeps the entry already there, so the first face in list order stands for a font
  // file with several. The keys view the entries' text, which stays put while the map is used.
  for (TVD_FontEntry *entry : entriesOfPath(display.fonts, &path)) byStem.try_emplace(stemOf(entry->fontfile), entry);
  for (const std::string &file : metrics) {
    // Cutting the four characters of the extension turns "/f/a.afm" into "/f/a", the stem of
    // "/f/a.ttf". The stems must agree in case, though the extension need not.
    const auto found = byStem.find(std::string_view(file).substr(0, file.size() - 4));
    // An AFM may replace a PFM but not the reverse, so the outcome does not hang on which of the
    // two the sorted scan meets first.
    if (found != byStem.end() && !endsWithNoCase(found->second->metricsfile, ".afm"))
      font::copyText(found->second->metricsfile, file);
  }
}

// Neither the root of the file system nor the kernel's and the devices'
// file systems hold fonts, and their files may block a read or never end:
// a cache or a setting naming one, directly or through a link, has it read
// as an empty folder.
bool holdsNoFonts(const char *folder) {
  char resolved[PATH_MAX];
  // Resolving the path first is what catches links. A folder that cannot be resolved is not
  // refused here; filesOf finds no files in it if it cannot be read.
  if (!folder || !realpath(folder, resolved)) return false;
  const std::string_view path(resolved);
  if (path == "/") return true;
  // The character after the prefix must end a path component: "/dev" and "/dev/shm" match, while
  // "/devices" does not, as an 'i' follows "/dev".
  for (const std::string_view system : {"/proc", "/sys", "/dev"})
    if (path.starts_with(system) && (path.size() == system.size() || path[system.size()] == '/')) return true;
  return false;
}

std::vector<FolderFile> fontFilesOf(TVD_Display &display, const char *folder, std::vector<std::string> *subfolders) {
  if (!holdsNoFonts(folder)) return filesOf(display.app, folder, subfolders);
  // The empty list lets rescan carry on as for an empty folder, so the entries the folder had
  // until now are dropped.
  TV_dprintf(display.app, "font folder %s holds no fonts: not read\n", folder);
  return {};
}

// Reads one folder again. TVD_RESCAN_ALL throws the old entries away first, so that each font file
// is opened anew; other modes set them aside in `old`, put back those with an unchanged stamp and
// open the rest. Metrics files are paired once the faces are in place, and what is still set aside
// goes last.
void rescan(TVD_Display &display, TVD_FontPath &path, int32_t mode, std::vector<std::string> *subfolders) {
  // With the word NOFREETYPE no file is opened and none is recorded as holding no face. Entries of
  // unchanged files are still restored when the mode is not TVD_RESCAN_ALL.
  const bool engine = !font::debugWord(display.app, "NOFREETYPE");
  const bool show = engine && font::debugWord(display.app, "SHOWFONTS");
  OldFaces old(display);
  if (mode == TVD_RESCAN_ALL)
    removeEntries(display, &path);
  else
    old.take(path);
  std::vector<std::string> metrics;
  std::vector<uint8_t> buffer;
  for (const FolderFile &file : fontFilesOf(display, path.folder, subfolders)) {
    const std::string full = fullPath(display.app, path.folder, file.name.c_str());
    // An entry stores its file's path in a field of fixed size, so a path that does not fit could
    // not be found again and the file is left out.
    if (full.empty() || !font::fitsFileField(display, full)) continue;
    if (isMetricsFile(full)) {
      // Metrics files wait until the loop is over, because "a.afm" sorts before "a.ttf" and its
      // face does not exist yet at this point.
      metrics.push_back(full);
      continue;
    }
    if (mode != TVD_RESCAN_ALL && old.restore(full, file.info)) continue;
    // Reached for new and changed files alike, before it is known whether they hold a face: a
    // no-face record is part of the cache as well.
    if (path.flags & TVD_FONTPATH_SYSTEM) display.systemfontschanged = 1;
    // Any result other than None leaves no record here.
    if (engine && font::addFaces(display, &path, full.c_str(), &file.info, show, buffer) == font::FileFaces::None)
      rememberNoFace(display, path, full, file.info);
  }
  pairMetrics(display, path, metrics);
  old.dropVanished(path);
}

// ------------------------------------------------------------ cache writing

class CacheWriter {
 public:
  explicit CacheWriter(IFFWriter *iff) : iff_(iff) {}

  bool ok() const { return ok_; }

  void chunk(uint32_t id, const void *data, uint32_t length) {
    // ok_ never turns true again: after the first failure each further call does nothing, so
    // callers ask ok() once at the end instead of checking every write.
    ok_ = ok_ && TV_BeginCHUNK(iff_, id) && TV_WriteIFFData(iff_, data, length) && TV_EndCHUNK(iff_);
  }

  void noFace(const TVD_FontEntry &entry) {
    ok_ = ok_ && TV_BeginCHUNK(iff_, kNoFace);
    text(kFile, entry.fontfile);
    stamp(entry);
    ok_ = ok_ && TV_EndCHUNK(iff_);
  }

  void face(const TVD_FontEntry &entry) {
    ok_ = ok_ && TV_BeginCHUNK(iff_, kFent);
    text(kName, entry.name);
    text(kFamily, entry.family);
    text(kStyle, entry.style);
    number(kWeight, static_cast<uint32_t>(entry.weight));
    // Width 100, slant 0, face index 0 and an empty metrics path are left out. On reading, those
    // fields stay as fontentry_create set them, so its defaults have to agree with the values
    // skipped here.
    if (entry.width != 100) number(kWidth, static_cast<uint32_t>(entry.width));
    if (entry.slant != 0) number(kSlant, static_cast<uint32_t>(entry.slant));
    // The item has no data; its presence is the value, and the reader sets sm to 1 on seeing the
    // id.
    if (entry.sm) item(kSm, nullptr, 0);
    uint8_t type[2];
    TV_MakeForeignWordBuffer(type, entry.type, kBigEndian);
    item(kType, type, sizeof type);
    text(kFile, entry.fontfile);
    stamp(entry);
    if (entry.faceindex) number(kFace, entry.faceindex);
    if (entry.metricsfile[0]) text(kMetrics, entry.metricsfile);
    ok_ = ok_ && TV_EndCHUNK(iff_);
  }

 private:
  void item(uint16_t id, const void *data, uint32_t length) {
    ok_ = ok_ && TV_BeginPUNK(iff_, id) && TV_WriteIFFData(iff_, data, length) && TV_EndPUNK(iff_);
  }
  // The terminating zero is not written; readText adds it back.
  void text(uint16_t id, const char *text) { item(id, text, static_cast<uint32_t>(std::strlen(text))); }
  void stamp(const TVD_FontEntry &entry) {
    uint8_t bytes[12];
    // Twelve bytes: size at 0, date at 4, time at 8, the order in which the reader takes them
    // back.
    for (int i = 0; i < 3; ++i) TV_MakeForeignLongBuffer(bytes + 4 * i, entry.stamp[i], kBigEndian);
    item(kStamp, bytes, sizeof bytes);
  }
  // Signed values pass through uint32_t and are cast back on reading: -1 is stored as FF FF FF FF
  // and returns as -1.
  void number(uint16_t id, uint32_t value) {
    uint8_t bytes[4];
    TV_MakeForeignLongBuffer(bytes, value, kBigEndian);
    item(id, bytes, sizeof bytes);
  }

  IFFWriter *iff_;
  bool ok_ = true;
};

using ByPath = std::unordered_map<const TVD_FontPath *, std::vector<const TVD_FontEntry *>>;

// Groups a whole list in one walk, so that writeCache need not go through it again for each
// folder.
ByPath byPath(List *list) {
  ByPath entries;
  for (void *node = TV_FirstNode(list); node; node = TV_NextNode(node))
    entries[static_cast<TVD_FontEntry *>(node)->fontpath].push_back(static_cast<TVD_FontEntry *>(node));
  return entries;
}

bool writeCache(TVD_Display &display, FileHandle *file, uint16_t mask) {
  IFFWriter *iff = TV_BeginIFFSave(display.app, file);
  if (!iff) return false;
  std::vector<TVD_FontPath *> paths;
  // One shared bit is enough: a folder is written when its flags and the mask have any bit in
  // common.
  for (void *node = TV_FirstNode(display.fontpaths); node; node = TV_NextNode(node))
    if (asPath(node)->flags & mask) paths.push_back(asPath(node));
  ByPath faces = byPath(display.fonts), duplicates = byPath(display.fontduplicates),
         nofaces = byPath(display.fontnofaces);
  CacheWriter out(iff);
  uint8_t version[8];
  TV_MakeForeignLongBuffer(version, kMajor, kBigEndian);
  TV_MakeForeignLongBuffer(version + 4, kMinor, kBigEndian);
  const bool begun = TV_BeginFORM(iff, kFent);
  // The version has to come before the folders and faces: the reader decides at each of those
  // chunks whether the version is current, and until it has read VERS it is not.
  out.chunk(kVers, version, sizeof version);
  // Folders are named even when they hold no entries, so that the next start knows them as well.
  for (const TVD_FontPath *path : paths)
    if (path->folder[0]) out.chunk(kFntp, path->folder, static_cast<uint32_t>(std::strlen(path->folder)));
  for (const TVD_FontPath *path : paths) {
    for (const TVD_FontEntry *entry : faces[path]) out.face(*entry);
    // A duplicate is written as an ordinary face; nothing in the record tells the two apart.
    for (const TVD_FontEntry *entry : duplicates[path]) out.face(*entry);
    for (const TVD_FontEntry *entry : nofaces[path]) out.noFace(*entry);
  }
  // The FORM and the writer are ended even after a failed write, and the failure is reported
  // through the result.
  const bool ended = TV_EndFORM(iff);
  TV_EndIFFSave(iff);
  return begun && out.ok() && ended;
}

// The cache is written whole beside the old one, which it replaces only
// when complete: a cut cache would lose the faces of folders that the start
// does not read again.
bool saveCache(TVD_Display &display, const char *target, uint16_t mask) {
  char *temporary = TV_CreatePath(display.app, FOLDER_TEMPORARY, kTemporaryCache);
  if (!temporary) return false;
  FileHandle *file = TV_OpenFileA(display.app, temporary, OSFILE_MODE_CREATE, nullptr);
  bool saved = false;
  if (file) {
    // An exception leaves both `written` and `saved` false, so the code below still closes and
    // deletes the temporary file and leaves the target alone.
    const bool written = font::tryAll([&] { saved = writeCache(display, file, mask); });
    // The flush counts towards success: when it fails, the file is not copied over the cache.
    saved = saved && TV_FlushFile(file);
    TV_CloseFile(file);
    saved = written && saved && TV_CopyFile(display.app, target, temporary);
    TV_DeleteFile(display.app, temporary);
  }
  TV_FreePath(temporary);
  return saved;
}

// ------------------------------------------------------------ cache reading

// A cache file's bytes, read whole: every look past them is refused.
class Bytes {
 public:
  explicit Bytes(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  // Subtracting instead of adding avoids overflow, and the first test keeps the subtraction from
  // wrapping. With 100 bytes, has(96, 4) is true and has(97, 4) is false. The readers below do not
  // check for themselves, so has must be asked first.
  bool has(uint64_t at, uint64_t length) const { return at <= bytes_.size() && length <= bytes_.size() - at; }
  uint32_t u32(uint64_t at) const { return TV_MakeNativeLongBuffer(bytes_.data() + at, kBigEndian); }
  uint16_t u16(uint64_t at) const {
    return static_cast<uint16_t>(TV_MakeNativeWordBuffer(bytes_.data() + at, kBigEndian));
  }
  std::string_view text(uint64_t at, uint64_t length) const {
    return {reinterpret_cast<const char *>(bytes_.data() + at), static_cast<size_t>(length)};
  }

 private:
  std::vector<uint8_t> bytes_;
};

// Dropped gives up one record and reading goes on; Cut means the file ended inside the record,
// which ends the reading.
enum class Face { Kept, Dropped, Cut };

// Changes the display while it reads and takes nothing back: folders and faces read before a cut
// stay. Both version numbers start at 0, so a file without a usable VERS chunk is not current.
class CacheReader {
 public:
  CacheReader(TVD_Display &display, const char *file, uint16_t mask, const Bytes &bytes)
      : display_(display), file_(file), mask_(mask), bytes_(bytes) {}

  // False when the file ends inside a header or the data it announces.
  bool read() {
    // The header takes 12 bytes: the FORM id, the size and the type of the form.
    if (!bytes_.has(0, 12) || bytes_.u32(0) != kForm) return notACache();
    if (bytes_.u32(8) == kFent) return readForm(bytes_.u32(4));
    if (bytes_.u32(8) == kFntp) return readOldForm(bytes_.u32(4));
    return notACache();
  }

  bool current() const { return major_ == kMajor && minor_ == kMinor; }

 private:
  bool notACache() {
    // Returning true keeps this apart from a cut file. No version was read, so appendCache still
    // marks the system fonts as changed.
    TV_dprintf(display_.app, "font cache %s: not a font cache\n", file_);
    return true;
  }

  bool cut(uint64_t at) {
    TV_dprintf(display_.app, "font cache %s: cut short at byte %u\n", file_, static_cast<uint32_t>(at));
    return false;
  }

  bool readForm(uint32_t size) {
    // The size counts from the form's type on, after the first 8 bytes, hence the 8. The sum is
    // made in 64 bits so that a size near the 32-bit limit does not wrap.
    const uint64_t end = uint64_t{size} + 8;
    if (end < 13) return true;
    for (uint64_t at = 12; at < end;) {
      if (!bytes_.has(at, 8)) return cut(at);
      const uint32_t id = bytes_.u32(at), length = bytes_.u32(at + 4);
      const uint64_t data = at + 8;
      if (!readChunk(id, data, length)) return cut(data);
      // Chunks of odd length are followed by a pad byte: 5 bytes of data starting at 20 put the
      // next chunk at 26.
      at = data + length + (length & 1);
    }
    return true;
  }

  bool readOldForm(uint32_t size) {
    // The 4 bytes of the form's type are already read. The count is signed, so a chunk announcing
    // more than is left makes it negative and ends the loop.
    int64_t remaining = int64_t{size} - 4;
    for (uint64_t at = 12; remaining > 8;) {
      if (!bytes_.has(at, 8)) return cut(at);
      const uint32_t id = bytes_.u32(at), length = bytes_.u32(at + 4);
      const uint64_t data = at + 8;
      remaining -= 8 + int64_t{length} + (length & 1);
      // The old form's other chunks are passed over, so each folder it names is scanned for its
      // faces.
      if (id == kFntp && !readFolder(data, length, true)) return cut(data);
      at = data + length + (length & 1);
    }
    return true;
  }

  bool readChunk(uint32_t id, uint64_t data, uint32_t length) {
    switch (id) {
      case kVers:
        // A short or cut version leaves the numbers at 0, which makes the cache count as one of
        // another version.
        if (length >= 8 && bytes_.has(data, 8)) {
          major_ = bytes_.u32(data);
          minor_ = bytes_.u32(data + 4);
        }
        return true;
      case kFntp: return readFolder(data, length, !current());
      // In a cache of another version the test stops before fontentry_create, so no entry is made
      // for the record. Otherwise readRecord takes charge of the entry, including a null one.
      case kFent: return !current() || readRecord(fontentry_create(&display_), data, data + length) != Face::Cut;
      case kNoFace: return !current() || readRecord(noFaceRecord(), data, data + length) != Face::Cut;
      default: return true;
    }
  }

  // A folder that no folder scan could take is passed over.
  bool readFolder(uint64_t data, uint32_t length, bool rescan) {
    if (!bytes_.has(data, length)) return false;
    const std::string_view folder = bytes_.text(data, length);
    // A zero byte inside the name would end the C string early and name a different folder.
    if (folder.empty() || length >= FOLDER_PATHSIZE || folder.find('\0') != std::string_view::npos) {
      TV_dprintf(display_.app, "font cache %s: a folder of %u bytes passed over\n", file_, length);
      return true;
    }
    TVD_FontPath *path = fontpath_add(&display_, std::string(folder).c_str(), mask_);
    if (path && rescan) fontpath_update(&display_, path, TVD_RESCAN_ALL);
    return true;
  }

  TVD_FontEntry *noFaceRecord() {
    if (!display_.fontnofaces) return nullptr;
    return static_cast<TVD_FontEntry *>(
        TV_CreateNode(display_.app, sizeof(TVD_FontEntry), NODEATTR_AddTail, display_.fontnofaces, TAG_END));
  }

  // A face whose text does not fit its field, or whose record the file cuts,
  // is not kept; the system cache is then written anew at the end.
  Face readRecord(TVD_FontEntry *entry, uint64_t at, uint64_t end) {
    // When no entry could be made, the record is skipped and reading goes on with the next chunk.
    if (!entry) return Face::Dropped;
    bool fits = true;
    Face face = Face::Kept;
    while (at < end) {
      // has(at, 4) comes first because it covers both the id and the length read after it.
      if (!bytes_.has(at, 4) || !readField(*entry, bytes_.u16(at), at + 4, bytes_.u16(at + 2), fits)) {
        face = Face::Cut;
        break;
      }
      const uint16_t length = bytes_.u16(at + 2);
      // Fields are padded to an even length as chunks are: 4 bytes of id and length plus 3 of data
      // move on by 8.
      at += 4 + length + (length & 1);
    }
    // A text that is too long does not stop the loop, so a cut further on in the same record is
    // still noticed.
    if (face == Face::Kept && fits) return face;
    if (face == Face::Kept) {
      TV_dprintf(display_.app, "font cache %s: a face with a text too long dropped\n", file_);
      display_.systemfontschanged = 1;
      face = Face::Dropped;
    }
    TV_RemoveNode(entry);
    fontentry_destroy(&display_, entry);
    return face;
  }

  // False when the field's data pass the end of the file.
  bool readField(TVD_FontEntry &entry, uint16_t id, uint64_t data, uint16_t length, bool &fits) {
    switch (id) {
      case kName: return readText(entry.name, data, length, fits);
      case kFamily: return readText(entry.family, data, length, fits);
      case kStyle: return readText(entry.style, data, length, fits);
      case kMetrics: return readText(entry.metricsfile, data, length, fits);
      case kFile: return readFile(entry, data, length, fits);
      case kStamp:
        if (length < 12) return true;
        if (!bytes_.has(data, 12)) return false;
        for (int i = 0; i < 3; ++i) entry.stamp[i] = bytes_.u32(data + 4 * i);
        return true;
      case kFace:
        return readNumber(data, length, [&](uint32_t value) { entry.faceindex = static_cast<uint16_t>(value); });
      case kWeight:
        return readNumber(data, length, [&](uint32_t value) { entry.weight = static_cast<int32_t>(value); });
      case kWidth: return readNumber(data, length, [&](uint32_t value) { entry.width = static_cast<int32_t>(value); });
      case kSlant: return readNumber(data, length, [&](uint32_t value) { entry.slant = static_cast<int32_t>(value); });
      case kType:
        if (length < 2) return true;
        if (!bytes_.has(data, 2)) return false;
        entry.type = bytes_.u16(data);
        return true;
      case kSm: entry.sm = 1; return true;
      default: return true;
    }
  }

  template <class Store>
  bool readNumber(uint64_t data, uint16_t length, Store store) {
    if (length < 4) return true;
    if (!bytes_.has(data, 4)) return false;
    store(bytes_.u32(data));
    return true;
  }

  template <size_t N>
  bool readText(char (&field)[N], uint64_t data, uint16_t length, bool &fits) {
    // The terminating zero needs a place too: a field of 32 takes up to 31 characters. A longer
    // text leaves the field untouched and clears `fits`.
    if (length >= N) {
      fits = false;
      return true;
    }
    if (!bytes_.has(data, length)) return false;
    std::memcpy(field, bytes_.text(data, length).data(), length);
    field[length] = 0;
    return true;
  }

  // A face belongs to the folder of its file, named in the cache or not.
  bool readFile(TVD_FontEntry &entry, uint64_t data, uint16_t length, bool &fits) {
    // Kept apart from `fits`, which an earlier field may already have cleared: whether the folder
    // can be derived depends on this path alone.
    bool stillFits = true;
    if (!readText(entry.fontfile, data, length, stillFits)) return false;
    fits = fits && stillFits;
    char folder[TVD_FONTFILE_SIZE];
    if (stillFits && TV_GetFilePath(entry.fontfile, folder, sizeof folder))
      entry.fontpath = fontpath_add(&display_, folder, mask_);
    return true;
  }

  TVD_Display &display_;
  const char *file_;
  uint16_t mask_;
  const Bytes &bytes_;
  uint32_t major_ = 0, minor_ = 0;
};

std::vector<uint8_t> contentsOf(FileHandle *file) {
  std::vector<uint8_t> bytes(TV_GetFileSizeFH(file));
  uint32_t got = 0;
  if (!bytes.empty()) TV_ReadFileV(file, bytes.data(), static_cast<uint32_t>(bytes.size()), &got);
  // A short read shrinks the buffer to what arrived, so the missing part shows up as a cut and not
  // as zero bytes.
  bytes.resize(got);
  return bytes;
}

// Gives 0 only for a cache that is cut short. A missing file, too little memory to read it and a
// file that is no cache all give 1.
int32_t appendCache(TVD_Display &display, const char *file, uint16_t mask) {
  FileHandle *in = TV_OpenFileA(display.app, file, OSFILE_MODE_READ, nullptr);
  if (!in) return 1;
  std::vector<uint8_t> contents;
  const bool read = font::tryAll([&] { contents = contentsOf(in); });
  TV_CloseFile(in);
  if (!read) {
    TV_dprintf(display.app, "font cache %s: no memory to read it\n", file);
    return 1;
  }
  // The reader keeps a reference to these bytes, so they are declared before it and outlive it.
  const Bytes bytes(std::move(contents));
  CacheReader reader(display, file, mask, bytes);
  if (!reader.read()) return 0;
  if (!reader.current()) display.systemfontschanged = 1;
  return 1;
}

}  // namespace

void font::rescanFolder(TVD_Display &display, TVD_FontPath &path, int32_t mode, std::vector<std::string> &subfolders) {
  // Unlike fontpath_update, this lets exceptions through to the caller.
  rescan(display, path, mode, &subfolders);
}

// =================================================================== font paths

TVD_FontPath *fontpath_add(TVD_Display *display, const char *folder, uint16_t flags) {
  if (!display || !folder || !display->fontpaths) return nullptr;
  // A folder already listed is returned as it is: the flags passed in are not merged into its own.
  for (void *node = TV_FirstNode(display->fontpaths); node; node = TV_NextNode(node))
    if (withoutSlash(asPath(node)->folder) == withoutSlash(folder)) return asPath(node);
  char *copy = TV_DuplicateString(display->app, folder);
  if (!copy) return nullptr;
  auto *path = asPath(TV_CreateNode(display->app, sizeof(TVD_FontPath), NODEATTR_UserData,
                                    uintptr_t{display->nextfontpathid}, NODEATTR_AddTail, display->fontpaths, TAG_END));
  if (!path) {
    TV_FreeString(copy);
    return nullptr;
  }
  // The number moves on only once the node exists, so a failed creation uses up no id.
  ++display->nextfontpathid;
  path->flags = flags;
  path->folder = copy;
  return path;
}

void fontpath_update(TVD_Display *display, TVD_FontPath *path, int32_t mode) {
  if (!display || !path || !display->fonts) return;
  // An exception stops here. Entries that were set aside and not yet put back are then destroyed
  // by OldFaces.
  font::tryAll([&] { rescan(*display, *path, mode, nullptr); });
}

int32_t fontpath_update_all(TVD_Display *display) {
  if (!display || !display->fontpaths) return 1;
  for (void *node = TV_FirstNode(display->fontpaths); node; node = TV_NextNode(node))
    fontpath_update(display, asPath(node), TVD_RESCAN_ALL);
  return 1;
}

int32_t fontpath_remove(TVD_Display *display, TVD_FontPath *path) {
  if (!display || !path) return 1;
  // The entries go before the folder, because each of them points to it through fontpath.
  font::tryAll([&] { removeEntries(*display, path); });
  TV_RemoveNode(path);
  fontpath_destroy(display, path);
  return 1;
}

int32_t fontpath_remove_all(TVD_Display *display) {
  if (!display || !display->fontpaths) return 1;
  while (void *node = TV_FirstNode(display->fontpaths)) fontpath_remove(display, asPath(node));
  return 1;
}

// Frees the folder's text and node only; fontpath_remove has taken the entries away and unlinked
// the node before it calls this.
void fontpath_destroy(TVD_Display *, TVD_FontPath *path) {
  if (!path) return;
  TV_FreeString(path->folder);
  TV_FreeNode(path);
}

// =================================================================== cache files

int32_t fontlist_save(TVD_Display *display, const char *file, uint16_t mask) {
  if (!display || !file || !display->fontpaths) return 0;
  return saveCache(*display, file, mask) ? 1 : 0;
}

int32_t fontlist_append(TVD_Display *display, const char *file, uint16_t mask) {
  if (!display || !file || !display->fonts) return 1;
  // The 1 also stands when an exception ends the reading.
  int32_t result = 1;
  font::tryAll([&] { result = appendCache(*display, file, mask); });
  return result;
}

int32_t fontlist_load(TVD_Display *display, const char *file, uint16_t mask) {
  // The old folders and faces go before the file is opened, so a missing cache leaves the lists
  // empty and still gives 1.
  fontpath_remove_all(display);
  return fontlist_append(display, file, mask);
}

// =================================================================== file names

char *makefnamestring(apphandle app, const char *name) {
  if (!name) return nullptr;
  const size_t length = std::strlen(name);
  // Each '/' gets a backslash in front and so needs one more byte: "a/b" takes 3 + 1 + 1 = 5 bytes
  // with the final zero. The caller frees the copy with TV_MFree.
  const auto slashes = static_cast<size_t>(std::count(name, name + length, '/'));
  auto *copy = static_cast<char *>(TV_MAlloc(app, length + slashes + 1));
  if (!copy) return nullptr;
  char *out = copy;
  for (const char *c = name; *c; ++c) {
    if (*c == '/') *out++ = '\\';
    *out++ = *c;
  }
  *out = 0;
  return copy;
}

// The name must match in full and in case, without a folder in front. A null name gives 1.
int32_t issafefontfile(const char *name) { return name && std::strcmp(name, kUnsafeFont) == 0 ? 0 : 1; }

// The copy belongs to the caller, who gives it back through freelocalpath.
char *createlocalpath(apphandle app, const char *path) { return TV_DuplicateString(app, path); }

void freelocalpath(char *path) { TV_FreeString(path); }
