// What the font catalogue's files share: bounded texts, the debug words,
// the names of the cache files and the walk of the catalogue's entries.
#ifndef TALVENOR_DISP_FONT_INTERNAL_H
#define TALVENOR_DISP_FONT_INTERNAL_H

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "TalvenorDisp.h"

namespace talvenor::disp::font {

// The display's FreeType library.
inline FT_Library engineOf(const TVD_Display &display) { return static_cast<FT_Library>(display.fontengine); }

// String ids of table 102: the default font and the cache file names.
constexpr uint16_t kDefaultFontString = 2;
constexpr uint16_t kUserCacheString = 3;
constexpr uint16_t kSystemCacheString = 4;

// The size the name of each cache file is formatted into, zero included.
constexpr size_t kUserCacheNameSize = 128;
constexpr size_t kSystemCacheNameSize = 256;

// Copies as much of `text` as fits `size` bytes with the zero, cut after a
// whole UTF-8 character; answers the bytes copied.
size_t copyText(char *out, size_t size, std::string_view text);
template <size_t N>
size_t copyText(char (&out)[N], std::string_view text) {
  return copyText(out, N, text);
}

// Whether the DEBUG argument holds `word` (ASCII letters without case).
bool debugWord(apphandle app, const char *word);

// Whether a font or metrics file's path fits the entry's file fields; a cut
// path would name another file, so a longer one is reported and passed over.
bool fitsFileField(const TVD_Display &display, std::string_view path);

// What the faces of one font file came to: entries made, none (no font
// FreeType reads, or no scalable face), or the file not read at all.
enum class FileFaces { Added, None, Unread };

// Adds an entry per scalable face of the file, as addfontfile does with the
// font engine on. `buffer` holds the file's bytes while its faces are read;
// a scan lends one to all its files.
FileFaces addFaces(TVD_Display &display, TVD_FontPath *path, const char *file, const FileInfo *info, bool showfonts,
                   std::vector<uint8_t> &buffer);

// fontpath_update, which also answers the names of the folder's subfolders,
// so that a walk of a folder tree reads each folder once. Memory that runs
// out throws.
void rescanFolder(TVD_Display &display, TVD_FontPath &path, int32_t mode, std::vector<std::string> &subfolders);

// Runs `work`; memory that runs out ends it and answers false, so that no
// exception leaves the library.
template <class Work>
bool tryAll(Work work) noexcept {
  try {
    work();
    return true;
  } catch (const std::bad_alloc &) {
    return false;
  }
}

// A cache file: where it is written, and where it is read from (the
// preferences folder, else the Defaults folder; empty when neither has it).
struct CacheFile {
  std::string write;
  std::string read;
};

// A file of the preferences folder named `name`, read from there or from
// the Defaults folder; nothing when its path cannot be made. Memory that
// runs out throws.
std::optional<CacheFile> preferenceFile(const TVD_Display &display, const char *name);

// The text of a file of the preferences folder, or of Defaults when the
// user has none (a missing or unreadable file reads as empty); nothing when
// its path cannot be made. Memory that runs out throws.
std::optional<std::string> readSettingsText(const TVD_Display &display, const char *name);

// Replaces a file of the preferences folder with `text`: written whole
// beside the old one, which it replaces only when complete, so that a failed
// write leaves the old file. False when it could not.
bool writeSettingsText(const TVD_Display &display, const char *name, const std::string &text);

// The cache file of string (102, id), formatted with the application's name
// into at most `namesize` bytes; nothing when its path cannot be made.
std::optional<CacheFile> cacheFile(const TVD_Display &display, uint16_t id, size_t namesize);

// A node of `size` user bytes named by a copy of `name` (none: nameless);
// NULL when the node or the copy cannot be made.
inline void *createNamedNode(apphandle app, uint32_t size, const char *name) {
  void *node = TV_CreateNode(app, size, NODEATTR_Name, name, TAG_END);
  if (node && name && !TV_GetNodeAttr(node, NODEATTR_Name)) {
    TV_FreeNode(node);
    return nullptr;
  }
  return node;
}

// The catalogue in its order; NULL at the end.
inline TVD_FontEntry *firstEntry(const TVD_Display &display) {
  return display.fonts ? static_cast<TVD_FontEntry *>(TV_FirstNode(display.fonts)) : nullptr;
}
inline TVD_FontEntry *nextEntry(TVD_FontEntry *entry) { return static_cast<TVD_FontEntry *>(TV_NextNode(entry)); }

// A font path's identifier; a face without a path ranks as identifier 1.
inline uint32_t pathIdentifier(const TVD_FontPath *path) {
  return path ? static_cast<uint32_t>(TV_GetNodeAttr(const_cast<TVD_FontPath *>(path), NODEATTR_UserData)) : 1;
}

// ------------------------------------------------------------ font data

// A font table read through its bytes: every read is checked against the
// end (the table's, or a part's given by within), and one past it answers
// 0 and fails the cursor for good, so that a reader tests once after a
// group of reads. Positions count from the table's start.
class TableCursor {
 public:
  TableCursor(const uint8_t *bytes, uint32_t length) : bytes_(bytes), end_(bytes ? length : 0), ok_(bytes != nullptr) {}

  bool ok() const { return ok_; }
  uint64_t end() const { return end_; }

  // A cursor `offset` bytes on from this one's position.
  TableCursor at(uint64_t offset) const {
    TableCursor moved = *this;
    if (ok_ && offset <= end_ - at_)
      moved.at_ += offset;
    else
      moved.ok_ = false;
    return moved;
  }
  // The same, at a position counted from the table's start.
  TableCursor seek(uint64_t position) const {
    TableCursor moved = *this;
    if (ok_ && position <= end_)
      moved.at_ = position;
    else
      moved.ok_ = false;
    return moved;
  }
  // The same cursor, reading no further than `end` (never past its own).
  TableCursor within(uint64_t end) const {
    TableCursor bounded = *this;
    bounded.end_ = std::max(at_, std::min(end, end_));
    bounded.ok_ = ok_ && at_ <= end;
    return bounded;
  }
  // Whether `count` records of `size` bytes lie between here and the end.
  bool fits(uint64_t count, uint64_t size) const { return ok_ && size && count <= (end_ - at_) / size; }

  uint8_t u8() { return static_cast<uint8_t>(take(1)); }
  uint16_t u16() { return static_cast<uint16_t>(take(2)); }
  int16_t s16() { return static_cast<int16_t>(take(2)); }
  uint32_t u32() { return static_cast<uint32_t>(take(4)); }
  void skip(uint64_t count) {
    if (!ok_ || count > end_ - at_)
      ok_ = false;
    else
      at_ += count;
  }

  // Reads at `offset` from here, the cursor staying where it is.
  uint16_t u16At(uint64_t offset) const { return at(offset).u16(); }
  uint32_t u32At(uint64_t offset) const { return at(offset).u32(); }

 private:
  // Big-endian, as sfnt tables are.
  uint32_t take(uint32_t size) {
    if (!ok_ || size > end_ - at_) {
      ok_ = false;
      return 0;
    }
    uint32_t value = 0;
    for (uint32_t i = 0; i < size; ++i) value = value << 8 | bytes_[at_ + i];
    at_ += size;
    return value;
  }

  const uint8_t *bytes_;
  uint64_t end_;
  uint64_t at_ = 0;
  bool ok_;
};

// A face's units per em; 0 without a face.
inline uint32_t unitsPerEm(FT_Face face) { return face ? face->units_per_EM : 0; }

// Font units in 1/10000 em, truncated toward zero; a face without units per
// em counts 256.
inline int64_t emUnits(int64_t value, uint32_t unitsperem) { return value * 10000 / (unitsperem ? unitsperem : 256); }

// Amounts are kept in 16 bits, and wrap.
inline int16_t wrap16(int64_t value) { return static_cast<int16_t>(static_cast<uint16_t>(value)); }

// The face's table of `tag` whole; empty when the face has none or memory
// runs out.
std::vector<uint8_t> sfntTable(FT_Face face, FT_ULong tag);

// Whether the face has a table of `tag`, whatever its length.
bool hasSfntTable(FT_Face face, FT_ULong tag);

// The bytes of a file named by a font entry's field, whole; empty when it
// does not read.
std::vector<uint8_t> entryFile(const TVD_Display &display, const char *path);

// A one-byte code of a symbol face stands for the character its overlay
// gives.
uint32_t throughOverlay(const fontdata &data, uint32_t code);

// What the look-ups made for every character keep beside a face's tables,
// so that most characters are answered without a search: which codes and
// pairs of codes begin some ligature (a clear bit: none does), the first
// codes themselves while the table is in order and few begin one, and
// which pairs of one-byte codes are kerned and where each pair is. Made from
// the tables when first
// asked for, and made again once entries were added.
struct QuickLookups {
  static constexpr uint32_t kBits = 4096;
  static constexpr uint32_t kFirsts = 16;
  bool made = false;
  uint16_t kerncount = 0, ligaturecount = 0;  // of the tables they were made from
  uint64_t starts[kBits / 64] = {};
  uint64_t pairstarts[kBits / 64] = {};
  // Valid when `listed`: the table is in its order, every entry joins at
  // least two codes, and these are all the codes that begin one.
  bool listed = false;
  uint32_t firstcount = 0;
  uint32_t firsts[kFirsts] = {};
  uint64_t kerned[TVD_WIDTHTABLE_SIZE * TVD_WIDTHTABLE_SIZE / 64] = {};
  // Where each kern pair is, by its two codes, while the pairs are in their
  // order, each once: slots of a position plus one, 0 for a free slot, a
  // power of two of them; empty otherwise.
  std::vector<uint32_t> kernslots;

  static size_t kernSlot(uint32_t left, uint32_t right, size_t slots) {
    return static_cast<size_t>(((uint64_t{left} << 32 | right) * 0x9E3779B97F4A7C15ull) >> 32) & (slots - 1);
  }

  static uint32_t startBit(uint32_t code) { return (code ^ code >> 12 ^ code >> 24) & (kBits - 1); }
  static uint32_t pairBit(uint32_t first, uint32_t second) {
    return startBit(first * 0x9E3779B1u ^ second * 0x85EBCA77u ^ (first * 0x9E3779B1u) >> 16);
  }
  static bool bitOf(const uint64_t *bits, uint32_t bit) { return bits[bit / 64] >> (bit % 64) & 1; }
  bool mayStart(uint32_t code) const { return bitOf(starts, startBit(code)); }
  bool mayStart(uint32_t first, uint32_t second) const { return bitOf(pairstarts, pairBit(first, second)); }
  bool isFirst(uint32_t code) const { return std::find(firsts, firsts + firstcount, code) != firsts + firstcount; }
  bool matches(const fontdata &data) const {
    return made && kerncount == data.kerncount && ligaturecount == data.ligaturecount;
  }
  // Of two codes below 256 only.
  bool isKerned(uint32_t left, uint32_t right) const { return bitOf(kerned, left * TVD_WIDTHTABLE_SIZE + right); }
};

// The face's quick look-ups, made or made again when they no longer match
// its tables.
const QuickLookups &makeQuickLookups(fontdata &data);

// Entries of one kind found by a 64-bit key, by open addressing: a slot
// holds a key and the entry's position plus one (0 for a free slot).
// Sorting moves the entries but not which entries there are, so a position
// found is checked, and the index is made again when it no longer holds.
struct EntrySlot {
  uint64_t key;
  uint32_t at;
};

struct EntryIndex {
  std::vector<EntrySlot> slots;
  uint32_t indexed = 0;  // the entries taken in, from the first
};

}  // namespace talvenor::disp::font

// What the library keeps beside a record's tables so that adding and
// looking up stay cheap: where each kern pair and each ligature is, whether
// the width entries are in order, the codes of the glyphs, and the quick
// look-ups of every character.
struct TVD_FontDataIndex {
  talvenor::disp::font::EntryIndex kernpairs, ligatures;
  bool widthsinorder = false;
  // Once the face is built its kern pairs and ligatures are in their order,
  // and an entry added later goes to its place in it.
  bool kernsinorder = false, ligaturesinorder = false;
  // The first code of each glyph (of the character map, or of the code
  // table), kNoCode for none; empty until asked for.
  std::vector<uint32_t> glyphcodes;
  // The code table's pairs by code, the first pair of a code first.
  std::vector<TVD_CodePair> bycode;
  talvenor::disp::font::QuickLookups quick;
  // One-byte codes known to be in the csetarray that `usedhandle` held
  // with `usedcount` entries; nothing is known of another.
  uint64_t used[TVD_WIDTHTABLE_SIZE / 64] = {};
  MHandle usedhandle = nullptr;
  uint32_t usedcount = 0;
};

namespace talvenor::disp::font {

// Asked for each character: the look-ups made are taken without a call.
inline const QuickLookups &quickLookupsOf(fontdata &data) {
  return data.index && data.index->quick.matches(data) ? data.index->quick : makeQuickLookups(data);
}

// Whether a case mode draws the code as a small capital.
bool drawnAsSmallCapital(uint8_t casemode, uint32_t code);

// The glyph a code names in the face: a glyph-index code its index, through
// a code table the first glyph of the code point, else the engine's.
uint32_t glyphIndexOf(const fontdata &data, FT_Face face, uint32_t code);

// The name a face is offered to vector outputs under, made once into the
// font data: its PostScript name, else its catalogue name with blanks as
// '-'.
const char *downloadNameOf(TVD_Display &display, TVD_FontEntry &entry, fontdata &data);

// The glyph's advance in 1/10000 em, unscaled and unhinted; nothing when it
// does not load.
std::optional<int16_t> glyphWidth(FT_Face face, uint32_t glyph);

// What a reader of a face's tables or metrics file works with: the face's
// entry (for its name and file in debug lines and for the rules that name
// faces), the font data it adds to, and the face that gives glyphs their
// codes and units per em; every one may be NULL but the font data.
struct FaceReading {
  TVD_Display *display;
  TVD_FontEntry *entry;
  fontdata *data;
  FT_Face face;

  apphandle app() const { return display ? display->app : nullptr; }
  const char *name() const { return entry ? entry->name : ""; }
  const char *file() const { return entry ? entry->fontfile : ""; }
  bool named(const char *text) const { return entry && TV_stricmp(entry->name, text) == 0; }
  uint32_t code(uint32_t glyph) const { return getgindexunicode(data, face, glyph); }
  int64_t em(int64_t value) const { return emUnits(value, unitsPerEm(face)); }
};

// The offset of the lookup list of a 'GPOS' or 'GSUB' table of version 1.0
// longer than 9 bytes; nothing for any other.
inline std::optional<uint32_t> lookupListOf(TableCursor table) {
  if (table.end() <= 9 || table.u32At(0) != 0x00010000) return std::nullopt;
  return table.u16At(8);
}

// Every lookup of the lookup list at `list`, whatever the scripts and
// features that use it: `visit` gets each one's offset.
template <class Visit>
void forEachLookup(TableCursor table, uint32_t list, Visit visit) {
  TableCursor lookups = table.seek(list);
  const uint16_t count = lookups.u16();
  for (uint32_t i = 0; i < count; ++i) {
    const uint16_t offset = lookups.u16();
    if (!lookups.ok()) return;
    visit(uint64_t{list} + offset);
  }
}

// The subtables of the lookup at `lookup` when it is of `type`, has one at
// least and does not run right to left: `visit` gets each one's offset and
// the lookup's flags.
template <class Visit>
void forEachSubtable(TableCursor table, uint64_t lookup, uint16_t type, Visit visit) {
  constexpr uint16_t kRightToLeft = 0x0001;
  TableCursor header = table.seek(lookup);
  const uint16_t kind = header.u16(), flags = header.u16(), count = header.u16();
  if (!header.ok() || kind != type || count == 0 || (flags & kRightToLeft)) return;
  for (uint32_t i = 0; i < count; ++i) {
    const uint16_t offset = header.u16();
    if (!header.ok()) return;
    visit(lookup + offset, flags);
  }
}

// The glyphs of an OpenType coverage table in coverage order: format 1 (a
// glyph array) or 2 (ranges, each covering its last glyph minus its first
// plus one indexes, in the order given); any other format covers nothing.
class CoverageGlyphs {
 public:
  explicit CoverageGlyphs(TableCursor coverage) : cursor_(coverage) {
    format_ = cursor_.u16();
    left_ = cursor_.u16();
    if (!cursor_.ok() || (format_ != 1 && format_ != 2)) left_ = 0;
  }

  // The next glyph; false after the last.
  bool next(uint16_t &glyph) {
    if (format_ == 1) {
      if (left_ == 0) return false;
      --left_;
      glyph = cursor_.u16();
      return cursor_.ok();
    }
    while (next_ > last_) {
      if (left_ == 0) return false;
      --left_;
      next_ = cursor_.u16();
      last_ = cursor_.u16();
      cursor_.skip(2);  // the range's first coverage index, which the order makes
      if (!cursor_.ok()) return false;
    }
    glyph = static_cast<uint16_t>(next_++);
    return true;
  }

 private:
  TableCursor cursor_;
  uint16_t format_ = 0;
  uint32_t left_ = 0;             // glyphs (format 1) or ranges (format 2) not read yet
  uint32_t next_ = 1, last_ = 0;  // of the current range
};

// The font data's entries of one kind, locked while this lives.
template <class T>
class LockedEntries {
 public:
  LockedEntries(MHandle handle, uint16_t count)
      : handle_(handle), data_(handle ? static_cast<T *>(TV_MHLock(handle)) : nullptr), count_(data_ ? count : 0) {}
  ~LockedEntries() {
    if (handle_) TV_MHUnlock(handle_);
  }
  LockedEntries(const LockedEntries &) = delete;
  LockedEntries &operator=(const LockedEntries &) = delete;

  T *begin() const { return data_; }
  T *end() const { return data_ + count_; }
  size_t size() const { return count_; }
  T &operator[](size_t i) const { return data_[i]; }

 private:
  MHandle handle_;
  T *data_;
  size_t count_;
};

// ----------------------------------------------------------- user tables

// A user table file of the preferences folder (else of Defaults), read
// whole and forgotten: no content of it is defined. A file of more than
// kUserTableLimit bytes is not read.
constexpr uint32_t kUserTableLimit = 1u << 20;
void readUserTable(const TVD_Display *display, const char *name);

// Replaces the file of the owner's preferences folder by the three bytes
// every user table file holds; false when it cannot be made.
bool saveUserTable(const TVD_Display *owner, const char *name);

// An editing handle with an empty list; NULL, with nothing left made, when
// memory runs out.
template <class Handle>
Handle *createUserHandle(TVD_Display *owner) {
  auto *handle = static_cast<Handle *>(OS_AllocateMemory(sizeof(Handle)));
  if (!handle) return nullptr;
  handle->owner = owner;
  handle->list = TV_CreateList(owner ? owner->app : nullptr, TAG_END);
  if (handle->list) return handle;
  OS_FreeMemory(handle);
  return nullptr;
}

template <class Handle>
void destroyUserHandle(Handle *handle) {
  if (!handle) return;
  TV_FreeList(handle->list);
  OS_FreeMemory(handle);
}

}  // namespace talvenor::disp::font

#endif
