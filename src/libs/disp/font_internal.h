// What the font catalogue's files share: bounded texts, the debug words,
// the names of the cache files and the walk of the catalogue's entries.
#ifndef TALVENOR_DISP_FONT_INTERNAL_H
#define TALVENOR_DISP_FONT_INTERNAL_H

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstddef>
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

// The cache file of string (102, id), formatted with the application's name
// into at most `namesize` bytes; nothing when its path cannot be made.
std::optional<CacheFile> cacheFile(const TVD_Display &display, uint16_t id, size_t namesize);

// The catalogue in its order; NULL at the end.
inline TVD_FontEntry *firstEntry(const TVD_Display &display) {
  return display.fonts ? static_cast<TVD_FontEntry *>(TV_FirstNode(display.fonts)) : nullptr;
}
inline TVD_FontEntry *nextEntry(TVD_FontEntry *entry) { return static_cast<TVD_FontEntry *>(TV_NextNode(entry)); }

// A font path's identifier; a face without a path ranks as identifier 1.
inline uint32_t pathIdentifier(const TVD_FontPath *path) {
  return path ? static_cast<uint32_t>(TV_GetNodeAttr(const_cast<TVD_FontPath *>(path), NODEATTR_UserData)) : 1;
}

}  // namespace talvenor::disp::font

#endif
