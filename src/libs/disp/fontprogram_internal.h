// What the builders of font programs share: Type 1 files split into their
// parts, and sfnt files rebuilt from a face's tables.
#ifndef TALVENOR_DISP_FONTPROGRAM_INTERNAL_H
#define TALVENOR_DISP_FONTPROGRAM_INTERNAL_H

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "TalvenorDisp.h"
#include "font_internal.h"

namespace talvenor::disp::font {

// ------------------------------------------------------------ Type 1 files

// A part of a Type 1 program: clear text, the encrypted part as bytes, or
// the encrypted part written as hexadecimal text (a PFA file's).
enum class Type1Part { Text, Binary, Hex };

struct Type1Segment {
  Type1Part part;
  std::span<const uint8_t> bytes;
};

// The parts of a Type 1 file in their order: the segments of a PFB file
// (a segment said to run past the file's end ends the walk), or a PFA or
// plain binary file cut at the end of its eexec line and at the start of
// the zeros of its trailer. Empty for a file that is no Type 1 program.
std::vector<Type1Segment> type1Segments(std::span<const uint8_t> file);

// Hexadecimal text as the bytes it spells; blanks and line ends are passed
// over, and so is a last odd digit.
std::vector<uint8_t> hexBytes(std::span<const uint8_t> text);

// ------------------------------------------------------------ sfnt files

struct SfntTable {
  uint32_t tag;
  std::vector<uint8_t> bytes;  // as long as the directory says, unpadded
};

// The face's tables in the order its directory lists them, those `keep`
// accepts (all when it is empty); nothing when the face is no sfnt face or
// a table cannot be loaded whole.
std::optional<std::vector<SfntTable>> sfntTables(FT_Face face, std::span<const uint32_t> keep);

// The sum of a table's big-endian words, padded with zeros to a multiple
// of 4; a 'head' table counts with its checksum adjustment as 0.
uint32_t sfntChecksum(uint32_t tag, std::span<const uint8_t> bytes);

// The table directory of a new sfnt file holding `tables` in their order,
// each starting on a multiple of 4; the 'head' table gets the adjustment
// that makes the whole file sum to 0xB1B0AFBA.
std::vector<uint8_t> sfntDirectory(uint32_t version, std::vector<SfntTable> &tables);

// A big-endian value of an sfnt table; 0 past its end.
inline uint32_t sfntU32(std::span<const uint8_t> bytes, size_t at) {
  if (at > bytes.size() || bytes.size() - at < 4) return 0;
  return uint32_t{bytes[at]} << 24 | uint32_t{bytes[at + 1]} << 16 | uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
}
inline uint16_t sfntU16(std::span<const uint8_t> bytes, size_t at) {
  if (at > bytes.size() || bytes.size() - at < 2) return 0;
  return static_cast<uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}

constexpr uint32_t sfntTag(const char (&name)[5]) {
  return uint32_t(uint8_t(name[0])) << 24 | uint32_t(uint8_t(name[1])) << 16 | uint32_t(uint8_t(name[2])) << 8 |
         uint8_t(name[3]);
}

// ------------------------------------------------------------ download

// The name the face's program declares and the text commands use.
inline const char *downloadNameOf(glyphdata &data) {
  return downloadNameOf(*data.display, *data.entry, *data.fontdata);
}

// A font data's csetarray, locked while this lives; no entries without one.
class CharSet {
 public:
  explicit CharSet(fontdata &data);
  ~CharSet();
  CharSet(const CharSet &) = delete;
  CharSet &operator=(const CharSet &) = delete;

  std::span<TVD_CSetEntry> entries() const { return {entries_, count_}; }
  // The entry's glyph name; NULL while it has none or when its offset does
  // not lead to a name within the bytes in use.
  const char *nameOf(const TVD_CSetEntry &entry) const;
  uint8_t *bytes() const { return reinterpret_cast<uint8_t *>(entries_); }

 private:
  fontdata &data_;
  TVD_CSetEntry *entries_;
  size_t count_;
};

// Builds the program of the glyph data's face into the driver's file, or
// into the font data once a job; false when writing into the file failed.
bool buildPostScriptFont(TVD_Output &output, glyphdata &data, uint32_t flags, FileHandle *file);

}  // namespace talvenor::disp::font

#endif
