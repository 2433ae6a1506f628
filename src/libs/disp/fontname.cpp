// Face names and classes: what the catalogue calls each scalable face of a
// font file (full name, family, style) and how heavy, wide and slanted it
// is, from the face's naming table, OS/2 table, PostScript information, BDF
// properties and, last, the words of its style name.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BDF_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H
#include FT_TRUETYPE_TABLES_H
#include FT_TYPE1_TABLES_H

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "TalvenorDisp.h"
#include "disp_internal.h"
#include "font_internal.h"

namespace font = talvenor::disp::font;

// stringcontainsconst takes the first row whose word occurs in the text, so a longer word must
// stand before any shorter word inside it. "Semibold" gives 180 because its row precedes "bold";
// with the two swapped it would give 200. The '<' in "<ultra" asks for a whole word, and the null
// row ends the table.
const TVD_WordValue ps_weights[] = {{"thin", 0},         {"extralight", 40},  {"ultralight", 40},  {"ultlight", 40},
                                    {"light", 50},       {"book", 75},        {"regular", 80},     {"normal", 80},
                                    {"medium", 100},     {"demibold", 180},   {"demi", 180},       {"semibold", 180},
                                    {"extrabold", 205},  {"superbold", 205},  {"ultrabold", 205},  {"bold", 200},
                                    {"ultrablack", 215}, {"superblack", 215}, {"extrablack", 215}, {"xblack", 215},
                                    {"<ultra", 205},     {"black", 210},      {"heavy", 209},      {nullptr, 0}};

// Widths are percentages of a normal face, and row order matters as in ps_weights: "semicondensed"
// (87) has to come before "condensed" (75), which it contains.
const TVD_WordValue ps_widths[] = {
    {"ultracondensed", 50}, {"extracondensed", 63}, {"semicondensed", 87},  {"condensed", 75}, {"normal", 100},
    {"semiexpanded", 113},  {"extraexpanded", 150}, {"ultraexpanded", 200}, {"expanded", 125}, {"comp", 63},
    {"cond", 75},           {"basic", 100},         {"extended", 125},      {"extd", 125},     {nullptr, 0}};

// The short "it" finds "Italic" as a plain substring. As the first row it also decides for a style
// that holds both "italic" and "oblique", which gives 100, not 110.
const TVD_WordValue ps_slants[] = {{"it", 100}, {"kursiv", 100}, {"oblique", 110}, {nullptr, 0}};

namespace {

// Zero is a real weight (thin) and a real slant (upright), so an open class needs a value outside
// the scale. Each source below fills a class only while it still holds this value.
constexpr int32_t kUnknown = -1;
constexpr FT_Long kMostFaces = 0x10000;  // face indexes are 16-bit
// Indexed by the OS/2 width class less one: class 1 is 50, class 5 the normal 100, class 9 is 200.
constexpr int32_t kWidthClasses[] = {50, 63, 75, 87, 100, 113, 125, 150, 200};

// ASCII letters only, whatever the locale. Each byte of a multi-byte UTF-8 character is therefore
// no letter, and iswordbreak takes it as a break.
bool isLetter(int32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool equalNoCase(std::string_view a, std::string_view b) {
  // This also rejects the shortened slice that wordAt gets from substr near the end of the text.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (TV_tolower(static_cast<uint8_t>(a[i])) != TV_tolower(static_cast<uint8_t>(b[i]))) return false;
  return true;
}

// Whether `word` stands at `at`, and, for a whole word, with no letter on
// either side; a whole word never stands at the very start.
bool wordAt(std::string_view text, size_t at, std::string_view word, bool whole) {
  // `at` must not exceed the text's size, or substr throws; the loop in contains keeps to that.
  if (!equalNoCase(text.substr(at, word.size()), word)) return false;
  if (!whole) return true;
  const size_t after = at + word.size();
  // `at > 0` is tested first so that text[at - 1] exists. With "ultra" as a whole word, "Neue
  // Ultra" matches at 5, while "Neue Ultrafine" fails on the letter after it.
  return at > 0 && iswordbreak(static_cast<uint8_t>(text[at - 1])) &&
         (after == text.size() || iswordbreak(static_cast<uint8_t>(text[after])));
}

bool contains(std::string_view text, std::string_view word) {
  // The mark is stripped before the lengths are compared, so it doesn't count towards the word's
  // size.
  const bool whole = !word.empty() && word.front() == '<';
  if (whole) word.remove_prefix(1);
  if (word.size() > text.size()) return false;
  // Written as a sum because the size test above and this bound together let the last position
  // tried be the one where the word ends exactly at the text's end.
  for (size_t at = 0; at + word.size() <= text.size(); ++at)
    if (wordAt(text, at, word, whole)) return true;
  return false;
}

// A PostScript weight or set-width name equals a row's word as a whole; the
// whole-word mark is no part of the word.
int32_t rowEqualTo(const char *name, const TVD_WordValue *table) {
  // A font may give no weight or width name at all; null counts as no match, and a string_view
  // could not be built from it.
  if (!name) return kUnknown;
  for (const TVD_WordValue *row = table; row->word; ++row) {
    std::string_view word = row->word;
    if (word.front() == '<') word.remove_prefix(1);
    // "Ultra" equals the stripped "<ultra" row and gives 205. "Bold Condensed" equals no row and
    // stays unknown, where stringcontainsconst would have found "bold" in it.
    if (equalNoCase(name, word)) return row->value;
  }
  return kUnknown;
}

// ------------------------------------------------------------ texts

void appendUtf8(std::string &out, uint32_t code) {
  // The callers must pass a valid code point: surrogates are not caught here and would be written
  // as three bytes. fromUtf16 replaces lone ones before it calls.
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    // U+00E9 becomes 0xC0 | 3 and 0x80 | 0x29, the bytes C3 A9.
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

constexpr uint32_t kReplacement = 0xFFFD;

// Names of the Macintosh platform, and the names FreeType hands over as
// they stand in the font, are in the Macintosh character set.
std::string fromMacintosh(apphandle app, std::string_view bytes) {
  // The set may be null. ASCII still passes through then, and each byte from 0x80 up becomes
  // U+FFFD.
  const CharacterSetTable *set = TV_FindCharacterSet(app, "Macintosh");
  std::string out;
  for (char c : bytes) {
    const auto byte = static_cast<uint8_t>(c);
    // The table is consulted just for bytes from 0x80 up, and a zero entry in it counts as no
    // mapping.
    const uint32_t code = byte < 0x80 ? byte : set && set->table[byte] ? set->table[byte] : kReplacement;
    appendUtf8(out, code);
  }
  return out;
}

// Latin-1 byte values are the first 256 Unicode code points, so no table is needed; bytes from
// 0x80 up grow to two bytes of UTF-8.
std::string fromLatin1(std::string_view bytes) {
  std::string out;
  for (char c : bytes) appendUtf8(out, static_cast<uint8_t>(c));
  return out;
}

// Big-endian UTF-16. A surrogate pair is one character; a lone surrogate,
// which no UTF-8 text may hold, and an odd last byte become U+FFFD.
std::string fromUtf16(std::string_view bytes) {
  std::string out;
  // Reads two bytes, so the caller must have checked that at + 1 is inside. The casts to uint8_t
  // keep bytes from 0x80 up from being sign-extended into the high bits.
  auto unit = [&](size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at]) << 8 | static_cast<uint8_t>(bytes[at + 1]));
  };
  size_t at = 0;
  for (; at + 1 < bytes.size(); at += 2) {
    uint32_t code = unit(at);
    // The low half is read only after at + 3 is known to be inside. D83D DE00 gives 0x10000 +
    // (0x3D << 10) + 0x200 = 0x1F600.
    if (code >= 0xD800 && code < 0xDC00 && at + 3 < bytes.size() && unit(at + 2) >= 0xDC00 && unit(at + 2) < 0xE000) {
      code = 0x10000 + ((code - 0xD800) << 10) + (unit(at + 2) - 0xDC00);
      // Skips the low half; the loop's own step then passes the high one. Without this the low
      // half would be read again as a lone surrogate.
      at += 2;
    } else if (code >= 0xD800 && code < 0xE000) {
      code = kReplacement;
    }
    appendUtf8(out, code);
  }
  // With an odd byte count the loop stops on the last byte, as no full unit is left; with an even
  // count `at` equals the size.
  if (at < bytes.size()) appendUtf8(out, kReplacement);
  return out;
}

enum class Encoding { None, Utf16, Latin1, Macintosh };

// The English name records, and how each reads.
Encoding encodingOf(const FT_SfntName &name) {
  // The low byte of a Windows language id is the language and the rest its region, so 0x0409
  // (United States) and 0x0809 (United Kingdom) both pass.
  if (name.platform_id == TT_PLATFORM_MICROSOFT && name.encoding_id == TT_MS_ID_UNICODE_CS &&
      (name.language_id & 0xFF) == 9)
    return Encoding::Utf16;
  if (name.platform_id == TT_PLATFORM_ISO && name.language_id == 0 &&
      (name.encoding_id == TT_ISO_ID_7BIT_ASCII || name.encoding_id == TT_ISO_ID_8859_1))
    return Encoding::Latin1;
  if (name.platform_id == TT_PLATFORM_MACINTOSH && name.encoding_id == TT_MAC_ID_ROMAN &&
      name.language_id == TT_MAC_LANGID_ENGLISH)
    return Encoding::Macintosh;
  return Encoding::None;
}

// ------------------------------------------------------------ names

struct FaceNames {
  // An empty string means the name is not known yet; completeNames tests for that when it derives
  // one name from another.
  char family[TVD_FONTTEXT_SIZE] = "";
  char style[TVD_FONTTEXT_SIZE] = "";
  char full[TVD_FONTTEXT_SIZE] = "";
};

void fromFace(apphandle app, char (&out)[TVD_FONTTEXT_SIZE], const char *text) {
  // FreeType leaves these names null when the font has none, and a null pointer must not reach the
  // string_view parameter.
  font::copyText(out, text ? fromMacintosh(app, text) : std::string());
}

// Of the ids 16, 17 and 4 the last record wins and locks its field; ids 1,
// 2 and 18 fill a field only while it is unlocked.
void readNameRecords(TVD_Display &display, FT_Face face, FaceNames &names) {
  bool familyLocked = false, styleLocked = false, fullLocked = false;
  // The count is 0 for a font without a naming table, and the names taken from the face then
  // stand.
  const FT_UInt count = FT_Get_Sfnt_Name_Count(face);
  for (FT_UInt i = 0; i < count; ++i) {
    FT_SfntName record;
    if (FT_Get_Sfnt_Name(face, i, &record) != 0 || encodingOf(record) == Encoding::None) continue;
    char text[TVD_FONTTEXT_SIZE] = "";
    fromsfntstring(&display, text, sizeof text, &record);
    // The lock makes the result independent of record order between the two kinds of id. With id 1
    // "Foo Light" and id 16 "Foo" the family ends as "Foo" whichever comes first: either 16
    // overwrites 1, or 1 is refused.
    auto set = [&](char(&field)[TVD_FONTTEXT_SIZE], bool &locked, bool locking) {
      if (locked && !locking) return;
      font::copyText(field, text);
      locked = locked || locking;
    };
    switch (record.name_id) {
      case TT_NAME_ID_TYPOGRAPHIC_FAMILY: set(names.family, familyLocked, true); break;
      case TT_NAME_ID_FONT_FAMILY: set(names.family, familyLocked, false); break;
      case TT_NAME_ID_TYPOGRAPHIC_SUBFAMILY: set(names.style, styleLocked, true); break;
      case TT_NAME_ID_FONT_SUBFAMILY: set(names.style, styleLocked, false); break;
      case TT_NAME_ID_FULL_NAME: set(names.full, fullLocked, true); break;
      case TT_NAME_ID_MAC_FULL_NAME: set(names.full, fullLocked, false); break;
      default: break;
    }
  }
}

void completeNames(FaceNames &names) {
  // Trimming comes first because the exact comparisons below, and the full name joined from the
  // two parts, would otherwise see stray blanks.
  cleanname(names.family);
  cleanname(names.style);
  // One typeface whose records repeat the family in the style and full name is matched exactly and
  // rewritten. The full name is compared as stored, before its own trimming.
  if (std::strcmp(names.full, "Type Embellishments One LET Embellishments One LET Plain:1.0") == 0 &&
      std::strcmp(names.family, "Type Embellishments One LET") == 0 &&
      std::strcmp(names.style, "Embellishments One LET Plain") == 0) {
    font::copyText(names.full, "Type Embellishments One LET");
    font::copyText(names.style, "Plain");
  }
  if (names.full[0]) {
    cleanname(names.full);
    // A missing family is the full name up to its first hyphen: "Foo-Bold" gives "Foo". Without a
    // hyphen strcspn answers the whole length, and the family equals the full name.
    if (!names.family[0])
      font::copyText(names.family, std::string_view(names.full).substr(0, std::strcspn(names.full, "-")));
  } else if (std::strcmp(names.style, "Regular") == 0) {
    // A regular face goes by its family alone, "Foo" and not "Foo Regular"; other styles are
    // appended after a blank, as in "Foo Bold Italic".
    font::copyText(names.full, names.family);
  } else {
    font::copyText(names.full, std::string(names.family) + ' ' + names.style);
  }
}

FaceNames namesOf(TVD_Display &display, FT_Face face) {
  FaceNames names;
  // The order counts: FreeType's names are the fallback, the English records overwrite them, and
  // completeNames has to see the final family and style to build a full name.
  fromFace(display.app, names.family, face->family_name);
  fromFace(display.app, names.style, face->style_name);
  readNameRecords(display, face, names);
  completeNames(names);
  return names;
}

// ------------------------------------------------------------ classes

struct Classes {
  int32_t weight = kUnknown, width = kUnknown, slant = kUnknown;
  // Set by fromOs2 and then by fromPostScriptInfo, so a face that answers both ends as PostScript.
  // One that answers neither keeps this value.
  uint16_t type = TVD_FONTTYPE_OTHER;
};

void fromStyleWords(const char *style, Classes &classes) {
  // stringcontainsconst answers kUnknown itself when no word matches, so a class stays open for
  // later sources. "Bold Condensed Oblique" gives 200, 75 and 110.
  if (classes.weight == kUnknown) classes.weight = stringcontainsconst(nullptr, style, ps_weights);
  if (classes.width == kUnknown) classes.width = stringcontainsconst(nullptr, style, ps_widths);
  if (classes.slant == kUnknown) classes.slant = stringcontainsconst(nullptr, style, ps_slants);
}

int32_t fromWeightClass(FT_UShort weight) {
  struct Step {
    FT_UShort below;
    int32_t value;
  };
  // Bounds ascend and the first one above the class wins: 400 is below 450 and gives 80, 700 is
  // below 750 and gives 200, 900 is below 925 and gives 210.
  static constexpr Step kSteps[] = {{150, 0},   {250, 40},  {350, 50},  {450, 80},  {550, 100},
                                    {650, 180}, {750, 200}, {850, 205}, {925, 210}, {1000, 215}};
  // Without this test an unset class would fall into the first step and make the face thin.
  // Classes of 1000 and more are unknown too, and are left to the later sources.
  if (weight == 0) return kUnknown;
  for (const Step &step : kSteps)
    if (weight < step.below) return step.value;
  return kUnknown;
}

// The range is checked before the array is indexed. The parameter is 64 bits wide so that rounded
// BDF values arrive unclipped.
int32_t fromWidthClass(int64_t width) { return width >= 1 && width <= 9 ? kWidthClasses[width - 1] : kUnknown; }

void fromOs2(FT_Face face, Classes &classes) {
  const auto *os2 = static_cast<const TT_OS2 *>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  // FreeType answers null for a face without sfnt tables, and marks an sfnt that lacks the OS/2
  // table with version 0xFFFF.
  if (!os2 || os2->version == 0xFFFF) return;
  classes.type = TVD_FONTTYPE_SFNT;
  if (classes.weight == kUnknown) classes.weight = fromWeightClass(os2->usWeightClass);
  if (classes.width == kUnknown) classes.width = fromWidthClass(os2->usWidthClass);
}

void fromPostScriptInfo(FT_Face face, Classes &classes) {
  PS_FontInfoRec info;
  if (FT_Get_PS_Font_Info(face, &info) != 0) return;
  classes.type = TVD_FONTTYPE_POSTSCRIPT;
  if (classes.weight == kUnknown) classes.weight = rowEqualTo(info.weight, ps_weights);
  // PostScript counts the angle counterclockwise, so a face leaning right has a negative one. This
  // settles the slant at 0 or 100, so a later "Oblique" in the style name can no longer make it
  // 110.
  if (classes.slant == kUnknown) classes.slant = info.italic_angle < 0 ? 100 : 0;
}

void fromBdf(FT_Face face, Classes &classes) {
  if (classes.width != kUnknown) return;
  BDF_PropertyRec property;
  // The property counts in tens: 50 becomes (50 + 5) / 10 = 5, the normal width of 100. A value of
  // 0 gives class 0, which is unknown, and SETWIDTH_NAME is tried next. Widening to 64 bits keeps
  // the addition from overflowing.
  if (FT_Get_BDF_Property(face, "RELATIVE_SETWIDTH", &property) == 0) {
    if (property.type == BDF_PROPERTY_TYPE_INTEGER)
      classes.width = fromWidthClass((int64_t{property.u.integer} + 5) / 10);
    else if (property.type == BDF_PROPERTY_TYPE_CARDINAL)
      classes.width = fromWidthClass((int64_t{property.u.cardinal} + 5) / 10);
  }
  if (classes.width == kUnknown && FT_Get_BDF_Property(face, "SETWIDTH_NAME", &property) == 0 &&
      property.type == BDF_PROPERTY_TYPE_ATOM)
    classes.width = rowEqualTo(property.u.atom, ps_widths);
}

Classes classesOf(FT_Face face, const FaceNames &names) {
  Classes classes;
  const bool univers = std::strcmp(names.family, "LinotypeUnivers") == 0;
  if (univers || std::strcmp(names.family, "Helvetica") == 0) {
    // For these two families the style words go ahead of the font's own tables; since later
    // sources fill open classes alone, what is found here stands.
    fromStyleWords(names.style, classes);
    // Puts a thin Univers at 49, just under the 50 of "light". At this point a weight of 0 can
    // only have come from the style words.
    if (univers && classes.weight == 0) classes.weight = 49;
  }
  fromOs2(face, classes);
  fromPostScriptInfo(face, classes);
  fromBdf(face, classes);
  // Runs for all faces, after the tables. A Helvetica or Univers face passes here a second time,
  // which changes nothing for classes already set.
  fromStyleWords(names.style, classes);
  // The style flags are the last resort, and from here on no class is left unknown. A face not
  // flagged bold gets 100, the value of "medium", not the 80 of "regular".
  if (classes.slant == kUnknown) classes.slant = face->style_flags & FT_STYLE_FLAG_ITALIC ? 100 : 0;
  if (classes.weight == kUnknown) classes.weight = face->style_flags & FT_STYLE_FLAG_BOLD ? 200 : 100;
  if (classes.width == kUnknown) classes.width = 100;
  return classes;
}

bool addFace(TVD_Display &display, TVD_FontPath *path, const char *file, const FileInfo *info, FT_Face face,
             FT_Long index) {
  // Names and classes are worked out before the entry is created, so an exception while building
  // them leaves no half-filled entry.
  const FaceNames names = namesOf(display, face);
  const Classes classes = classesOf(face, names);
  TVD_FontEntry *entry = fontentry_create(&display);
  if (!entry) return false;
  font::copyText(entry->name, names.full);
  font::copyText(entry->family, names.family);
  font::copyText(entry->style, names.style);
  entry->width = classes.width;
  entry->weight = classes.weight;
  entry->slant = classes.slant;
  entry->type = classes.type;
  entry->sm = 0;
  font::copyText(entry->fontfile, file);
  // The cast loses nothing, as facesOf keeps the index below kMostFaces.
  entry->faceindex = static_cast<uint16_t>(index);
  entry->fontpath = path;
  if (info) {
    entry->stamp[0] = info->size;
    entry->stamp[1] = info->date;
    entry->stamp[2] = info->time;
  }
  return true;
}

// =================================================================== faces of a file

struct CloseFace {
  // FreeType goes on reading a memory face's bytes until this call, so it has to run before the
  // buffer is refilled for another file.
  void operator()(FT_FaceRec_ *face) const { FT_Done_Face(face); }
};
using OpenFace = std::unique_ptr<FT_FaceRec_, CloseFace>;

struct FreeLocalPath {
  void operator()(char *path) const { freelocalpath(path); }
};

struct CloseFile {
  void operator()(FileHandle *file) const { TV_CloseFile(file); }
};

// A file FreeType could not read, or not for want of memory, may read next
// time although its stamp stays.
bool unread(FT_Error error) { return error == FT_Err_Cannot_Open_Resource || error == FT_Err_Out_Of_Memory; }

// Files up to this size are read whole and their faces opened from memory,
// which costs far less than FreeType's mapping of each file for each face;
// a larger file is mapped, so that only the parts the faces need are read.
constexpr uint32_t kReadWhole = 8 << 20;

// The faces of one file, opened by index from the file's bytes when they
// were read, else from the file.
class FaceSource {
 public:
  // The buffer is borrowed: a caller can pass the same one for file after file and reuse its
  // storage, but it must outlive this object and the faces opened from it.
  FaceSource(TVD_Display &display, const char *file, std::vector<uint8_t> &buffer)
      : display_(display), local_(createlocalpath(display.app, file)), buffer_(buffer) {
    if (local_) readWhole();
  }

  bool ready() const { return local_ != nullptr; }

  FT_Error open(FT_Long index, FT_Face &face) const {
    if (inMemory_)
      return FT_New_Memory_Face(font::engineOf(display_), buffer_.data(), static_cast<FT_Long>(buffer_.size()), index,
                                &face);
    return FT_New_Face(font::engineOf(display_), local_.get(), index, &face);
  }

 private:
  void readWhole() {
    const std::unique_ptr<FileHandle, CloseFile> in(
        TV_OpenFileA(display_.app, local_.get(), OSFILE_MODE_READ, nullptr));
    const uint32_t size = in ? TV_GetFileSizeFH(in.get()) : 0;
    // Not an error: inMemory_ stays false and open() goes to the file by path, where FreeType
    // reports what is wrong with a missing or empty one.
    if (size == 0 || size > kReadWhole) return;
    buffer_.resize(size);
    uint32_t got = 0;
    // A short read counts as none, so FreeType is not given a buffer whose tail was never filled.
    inMemory_ = TV_ReadFileV(in.get(), buffer_.data(), size, &got) && got == size;
  }

  TVD_Display &display_;
  std::unique_ptr<char, FreeLocalPath> local_;
  std::vector<uint8_t> &buffer_;
  bool inMemory_ = false;
};

font::FileFaces facesOf(TVD_Display &display, TVD_FontPath *path, const char *file, const FileInfo *info,
                        bool showfonts, std::vector<uint8_t> &buffer) {
  const FaceSource source(display, file, buffer);
  if (!source.ready()) return font::FileFaces::Unread;
  bool added = false;
  // The number of faces is unknown until the first is open, so the loop starts with one. For a
  // collection of three, index 0 raises this to 3 and the loop goes on to 1 and 2.
  FT_Long faces = 1;
  for (FT_Long index = 0; index < faces && index < kMostFaces; ++index) {
    if (showfonts)
      TV_dprintf(display.app, "checking font file:%s faceindex:%d (numfaces:%d)\n", file, static_cast<int32_t>(index),
                 static_cast<int32_t>(faces));
    FT_Face opened = nullptr;
    if (const FT_Error error = source.open(index, opened)) {
      // Only a failure on the first face speaks for the whole file; a later face that fails is
      // skipped and the rest are still tried.
      if (index == 0 && unread(error)) return font::FileFaces::Unread;
      continue;
    }
    const OpenFace face(opened);
    if (index == 0) faces = face->num_faces;
    // Faces without an em size hold bitmaps alone and have no scalable outline to catalogue.
    if (face->units_per_EM == 0) continue;
    // Faces of this file entered before the failure stay in the catalogue although the answer is
    // Unread. OpenFace closes the current face on the way out.
    if (!addFace(display, path, file, info, face.get(), index)) return font::FileFaces::Unread;
    added = true;
  }
  return added ? font::FileFaces::Added : font::FileFaces::None;
}

}  // namespace

font::FileFaces font::addFaces(TVD_Display &display, TVD_FontPath *path, const char *file, const FileInfo *info,
                               bool showfonts, std::vector<uint8_t> &buffer) {
  // Starts as Unread so that this answer stands when the engine is missing, the file name does not
  // fit, or the work is cut short before the assignment.
  FileFaces faces = FileFaces::Unread;
  if (display.fontengine && fitsFileField(display, file))
    tryAll([&] { faces = facesOf(display, path, file, info, showfonts, buffer); });
  return faces;
}

// =================================================================== faces of a file

int32_t addfontfile(TVD_Display *display, TVD_FontPath *path, const char *file, const FileInfo *info,
                    int32_t usefontengine, int32_t showfonts) {
  // The answer is 1 in both cases; what addFaces reports is not passed on.
  if (!display || !file || !usefontengine) return 1;
  std::vector<uint8_t> buffer;
  font::addFaces(*display, path, file, info, showfonts != 0, buffer);
  return 1;
}

// =================================================================== words

int32_t stringcontainsconst(void *, const char *text, const TVD_WordValue *table) {
  if (!text || !table) return kUnknown;
  // The table's order decides, not the position in the text: "Bold Light" gives the 50 of "light",
  // whose row comes before "bold".
  for (const TVD_WordValue *row = table; row->word; ++row)
    if (contains(text, row->word)) return row->value;
  return kUnknown;
}

// Digits, blanks, punctuation and bytes from 0x80 up all count as breaks.
int32_t iswordbreak(int32_t ch) { return isLetter(ch) ? 0 : 1; }

int32_t cleanname(char *text) {
  if (!text) return 0;
  size_t length = std::strlen(text);
  size_t first = 0;
  while (first < length && text[first] == ' ') ++first;
  while (length > first && text[length - 1] == ' ') --length;
  // Source and target overlap, which memmove allows. "  Foo " has first = 2 and length = 5, so
  // three bytes move and 3 is returned; a text of blanks becomes empty and returns 0. Only spaces
  // are trimmed, not tabs.
  std::memmove(text, text + first, length - first);
  text[length - first] = 0;
  return static_cast<int32_t>(length - first);
}

char *fromsfntstring(TVD_Display *display, char *out, int32_t outsize, const void *record) {
  const auto *name = static_cast<const FT_SfntName *>(record);
  if (!display || !out || outsize <= 0 || !name) return out;
  // The record's bytes carry no terminating zero, so their length has to come from string_len; a
  // null string is read as empty.
  const std::string_view bytes(reinterpret_cast<const char *>(name->string), name->string ? name->string_len : 0);
  switch (encodingOf(*name)) {
    case Encoding::Utf16: font::copyText(out, static_cast<size_t>(outsize), fromUtf16(bytes)); break;
    case Encoding::Latin1: font::copyText(out, static_cast<size_t>(outsize), fromLatin1(bytes)); break;
    case Encoding::Macintosh:
      font::copyText(out, static_cast<size_t>(outsize), fromMacintosh(display->app, bytes));
      break;
    // `out` is left as it was, so a caller must clear it beforehand, as readNameRecords does.
    case Encoding::None: break;
  }
  return out;
}
