// PDF fonts: the faces the display library downloads to the PDF output,
// written once each as font resources: simple Type 1 and TrueType fonts
// with WinAnsi encodings and their differences, composite Type0 fonts over
// a CIDFont with an identity CMap, the descriptor, the embedded program,
// the widths and the ToUnicode CMap that lets a reader copy the text.
//
// Each font assigns the characters the document uses their codes: those
// WinAnsi has take its code, the others the free codes from 1 upward.
// Past 255 codes the text needs two bytes a code, which only a composite
// font can take, so such a font is always written composite.
//
// A stream that cannot be written whole fails the export: a font file
// that reached the PDF empty would show no text at all.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/pdf.h"

namespace {

// Also the highest code buildCodes can hand out: its slots run from 0 to at most 65535, and slot 0
// stays empty.
constexpr uint32_t kCodeLimit = 65535;   // codes are 16 bits
// The length is checked before an item is added, so a line can end somewhat past this.
constexpr size_t kLineBreak = 251;       // a width list's line breaks once this long
// CMap operators take at most 100 entries in a block, so toUnicode starts a new block after that
// many.
constexpr uint32_t kBlock = 100;         // ToUnicode entries in one bfchar block
// Three 32-bit values of four bytes each; readCharacters steps through the list by this size.
constexpr size_t kCharEntry = 12;        // {Unicode, glyph index, name offset}
constexpr size_t kGlyphNameLimit = 256;  // of a glyph name in a character list
// The two CID-keyed formats. Their text codes are glyph indices, so they take no encoding object
// and no CIDToGIDMap, and are written with two-byte codes.
constexpr uint16_t kCIDType2 = 6, kCIDType0 = 7;
// Descriptor values a download may bring beside the display library's own.
constexpr uint32_t kTagDescent = TAG_USER + 0x1C5, kTagCapHeight = TAG_USER + 0x1C6, kTagStemV = TAG_USER + 0x1C7;

// clang-format off
// WinAnsi: the Windows-1252 code page; 0 for the codes it leaves undefined.
const uint16_t _windows_cset[256] = {
    0x0000, 0x0001, 0x0002, 0x0003, 0x0004, 0x0005, 0x0006, 0x0007, 0x0008, 0x0009, 0x000A, 0x000B, 0x000C, 0x000D, 0x000E, 0x000F,
    0x0010, 0x0011, 0x0012, 0x0013, 0x0014, 0x0015, 0x0016, 0x0017, 0x0018, 0x0019, 0x001A, 0x001B, 0x001C, 0x001D, 0x001E, 0x001F,
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047, 0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077, 0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x007F,
    0x20AC, 0x0000, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x005E, 0x2030, 0x0160, 0x2039, 0x0152, 0x0000, 0x017D, 0x0000,
    0x0000, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x007E, 0x2122, 0x0161, 0x203A, 0x0153, 0x0000, 0x017E, 0x0178,
    0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7, 0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF,
    0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7, 0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF,
    0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7, 0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF,
    0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7, 0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF,
    0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F7, 0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF,
};

// The fonts every reader has, and the names that stand for them.
struct StandardFont {
  const char *name;
  const char *standard;  // NULL: the name is a standard font itself
};
// pdf_addfont compares names with TV_stricmp and stops at the first row that matches. The lookup
// happens once and is not chained: a name such as "Arial Narrow" becomes "Helvetica-Narrow", which
// has no row of its own. A match also marks the font as standard, which decides whether it is
// embedded.
const StandardFont _base14array[] = {
    {"Courier", nullptr}, {"Courier-Bold", nullptr}, {"Courier-Oblique", nullptr}, {"Courier-BoldOblique", nullptr},
    {"Times-Roman", nullptr}, {"Times-Bold", nullptr}, {"Times-Italic", nullptr}, {"Times-BoldItalic", nullptr},
    {"Helvetica", nullptr}, {"Helvetica-Bold", nullptr}, {"Helvetica-Oblique", nullptr},
    {"Helvetica-BoldOblique", nullptr}, {"Symbol", nullptr}, {"ZapfDingbats", nullptr},
    {"Courier New", "Courier"}, {"Courier New Italic", "Courier-Oblique"}, {"Courier New Bold", "Courier-Bold"},
    {"Courier New Bold Italic", "Courier-BoldOblique"},
    {"CS-Courier", "Courier"}, {"CS-Courier-Oblique", "Courier-Oblique"}, {"CS-Courier-Bold", "Courier-Bold"},
    {"CS-Courier-Bold-Oblique", "Courier-BoldOblique"},
    {"Cour-Normal", "Courier"}, {"Cour-Italic", "Courier-Oblique"}, {"Cour-Bold", "Courier-Bold"},
    {"Cour-BoldItalic", "Courier-BoldOblique"},
    {"CS-Triumvirate", "Helvetica"}, {"CS-Triumvirate-Italic", "Helvetica-Oblique"},
    {"CS-Triumvirate-Bold", "Helvetica-Bold"}, {"CS-Triumvirate-Bold-Italic", "Helvetica-BoldOblique"},
    {"CSTriumvirate", "Helvetica"}, {"CSTriumvirateItalic", "Helvetica-Oblique"},
    {"CSTriumvirateBold", "Helvetica-Bold"}, {"CSTriumvirateBold-Italic", "Helvetica-BoldOblique"},
    {"Triumvirate Normal", "Helvetica"}, {"Triumvirate Italic", "Helvetica-Oblique"},
    {"Triumvirate Bold", "Helvetica-Bold"}, {"Triumvirate Bold Italic", "Helvetica-BoldOblique"},
    {"Arial", "Helvetica"}, {"Arial Italic", "Helvetica-Oblique"}, {"Arial Bold", "Helvetica-Bold"},
    {"Arial Bold Italic", "Helvetica-BoldOblique"},
    {"Helv-Normal", "Helvetica"}, {"Helv-Italic", "Helvetica-Oblique"}, {"Helv-Bold", "Helvetica-Bold"},
    {"Helv-BoldItalic", "Helvetica-BoldOblique"},
    {"Arial Narrow", "Helvetica-Narrow"}, {"Arial Narrow Italic", "Helvetica-Narrow-Oblique"},
    {"Arial Narrow Bold", "Helvetica-Narrow-Bold"}, {"Arial Narrow Bold Italic", "Helvetica-Narrow-BoldOblique"},
    {"CS-Triumvirate-Cd", "Helvetica-Narrow"}, {"CS-Triumvirate-Cd-It", "Helvetica-Narrow-Oblique"},
    {"CS-Triumvirate-Bd-Cd", "Helvetica-Narrow-Bold"}, {"CS-Triumvirate-Bd-Cd-It", "Helvetica-Narrow-BoldOblique"},
    {"HelvNrw-Normal", "Helvetica-Narrow"}, {"HelvNrw-Italic", "Helvetica-Narrow-Oblique"},
    {"HelvNrw-Bold", "Helvetica-Narrow-Bold"}, {"HelvNrw-BoldItalic", "Helvetica-Narrow-BoldOblique"},
    {"Times New Roman", "Times-Roman"}, {"Times New Roman Italic", "Times-Italic"},
    {"Times New Roman Bold", "Times-Bold"}, {"Times New Roman Bold Italic", "Times-BoldItalic"},
    {"CS-Times", "Times-Roman"}, {"CS-Times-Italic", "Times-Italic"}, {"CS-Times-Bold", "Times-Bold"},
    {"CS-Times-Bold-Italic", "Times-BoldItalic"},
    {"Times Normal", "Times-Roman"}, {"Times Italic", "Times-Italic"}, {"Times Bold", "Times-Bold"},
    {"Times Bold Italic", "Times-BoldItalic"},
    {"Tyme-Normal", "Times-Roman"}, {"Tyme-Italic", "Times-Italic"}, {"Tyme-Bold", "Times-Bold"},
    {"Tyme-BoldItalic", "Times-BoldItalic"},
    {"CS-Symbol", "Symbol"}, {"Symbol-Normal", "Symbol"},
    {"ZapfDingbatsITC", "ZapfDingbats"}, {"CS-ITC-Zapf-Dingbats", "ZapfDingbats"}, {"Ding-Normal", "ZapfDingbats"},
    {"Dingbats", "ZapfDingbats"}, {"Dingbats Regular", "ZapfDingbats"},
};
// clang-format on

constexpr const char *kRegistry[] = {"\t/Registry (Quellbrook)", "\t/Ordering (Identity1)", "\t/Supplement 0"};

bool isCID(uint16_t format) { return format == kCIDType2 || format == kCIDType0; }

// The WinAnsi code of a character, 0 when it has none; the lowest code
// wins where two codes hold the same character.
uint32_t winAnsiCode(uint32_t unicode) {
  // The undefined codes hold 0 in the table, so without this test character 0 would match the
  // first of them, code 129. Examples of the search: 0x20AC gives 128, and 0x005E gives 0x5E
  // although code 0x88 holds it too.
  if (unicode == 0) return 0;
  for (uint32_t code = 1; code < 256; ++code)
    if (_windows_cset[code] == unicode) return code;
  return 0;
}

// One entry of a character list as the display library lays it out.
struct ListEntry {
  uint32_t unicode, glyph;
  std::string name;
};

// Copies the list into entries that own their names. The list has no count; it ends at the first
// entry whose character is 0, so it must be terminated that way. A null list gives no entries, and
// buildCodes then still fills in the WinAnsi codes.
std::vector<ListEntry> readCharacters(const uint8_t *characters) {
  std::vector<ListEntry> entries;
  if (!characters) return entries;
  for (const uint8_t *at = characters;; at += kCharEntry) {
    uint32_t values[3];
    // Copied rather than read through a cast pointer, so the list needs no particular alignment.
    std::memcpy(values, at, sizeof values);
    if (values[0] == 0) break;
    ListEntry entry{values[0], values[1], {}};
    if (values[2]) {
      // The offset counts from the start of the whole list, not from this entry, and 0 means the
      // entry has no name. A name longer than kGlyphNameLimit is cut there.
      const char *name = reinterpret_cast<const char *>(characters + values[2]);
      entry.name.assign(name, strnlen(name, kGlyphNameLimit));
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

// The font's codes from the characters of the list: WinAnsi characters at
// their codes, the others at the lowest free codes, then every WinAnsi code
// still free with its own character.
void buildCodes(PDFFont &font, const std::vector<ListEntry> &entries) {
  // Room for each listed character besides the WinAnsi codes, capped at what 16 bits can hold. 10
  // entries give 512 slots, 300 give 556, and 70000 give 65536.
  const size_t limit = std::min<size_t>(std::max<size_t>(entries.size(), 256) + 256, kCodeLimit + 1);
  std::vector<PDFFontCode> slots(limit);
  std::vector<bool> taken(limit, false);
  std::vector<const ListEntry *> others;
  // WinAnsi characters are placed first, so that no other character can take their codes. When one
  // is listed twice the first entry wins and the later one is dropped. Their glyph names are not
  // kept, since the base encoding already names these codes.
  for (const ListEntry &entry : entries) {
    const uint32_t code = winAnsiCode(entry.unicode);
    if (code && !taken[code]) {
      slots[code] = {entry.unicode, entry.glyph, static_cast<uint16_t>(code), {}};
      taken[code] = true;
    } else if (!code) {
      // Pointers into entries, which stays unchanged while they are in use.
      others.push_back(&entry);
    }
  }
  uint32_t next = 1;
  for (const ListEntry *entry : others) {
    // One character outside WinAnsi is enough to clear the flag, and writeFont then gives the font
    // its own encoding object if an encoding was asked for.
    font.allwinansi = 0;
    while (next < limit && taken[next]) ++next;
    // With all slots taken, the remaining characters get no code.
    if (next >= limit) break;
    // The name is kept here because encodingObject lists it under /Differences. The free codes
    // include the ones WinAnsi leaves undefined, such as 129.
    slots[next] = {entry->unicode, entry->glyph, static_cast<uint16_t>(next), entry->name};
    taken[next] = true;
  }
  // This must come after the others are placed, or they would find no free codes among the low
  // ones. The filled codes have glyph 0, so their widths are looked up by character. An empty list
  // ends up with 250 codes: 1 to 255 without the five undefined ones.
  for (uint32_t code = 1; code < 256; ++code) {
    if (taken[code] || _windows_cset[code] == 0) continue;
    slots[code] = {_windows_cset[code], 0, static_cast<uint16_t>(code), {}};
    taken[code] = true;
  }
  // Going through the slots in order leaves font.codes sorted by code without duplicates. The
  // width lists, the /Differences array and firstcode and lastcode depend on that order.
  for (uint32_t code = 1; code < limit; ++code)
    if (taken[code]) font.codes.push_back(std::move(slots[code]));
  font.byunicode.clear();
  font.lowunicode.fill(0);
  for (uint32_t i = 0; i < font.codes.size(); ++i) {
    const uint32_t unicode = font.codes[i].unicode;
    font.byunicode.emplace(unicode, i);
    // Holds the index plus one, so that 0 can mean no code. The first code found stays: for 0x5E,
    // which both 0x5E and 0x88 may hold, that is the lower one.
    if (unicode < font.lowunicode.size() && !font.lowunicode[unicode]) font.lowunicode[unicode] = i + 1;
  }
  font.firstcode = font.codes.empty() ? 0 : font.codes.front().code;
  font.lastcode = font.codes.empty() ? 0 : font.codes.back().code;
  // The text then takes two bytes for each code of this font, the low ones included.
  font.twobyte = font.lastcode > 255 ? 1 : 0;
}

// font.resource is the index of the font's entry in writer->fonts, set once in pdf_addfont, so
// entries must not be moved or removed there.
void markUsed(PDFWriter *writer, PDFFont &font) { writer->fonts[font.resource].used = 1; }

// Gives an indirect reference such as "12 0 R". The object must not be null.
std::string objectRef(const PDFObjectRef *object) {
  char text[32];
  TV_sprintf(text, sizeof text, "%u %u R", object->number, static_cast<uint32_t>(object->generation));
  return text;
}

// An escaped byte grows to three characters, so three times the length plus the terminator holds
// the longest result, and the string is then cut back to what was written. "Courier New" becomes
// "Courier#20New".
std::string escapedName(const std::string &name) {
  std::string out(name.size() * 3 + 1, '\0');
  pdf_convertstring(out.data(), out.size(), name.c_str());
  out.resize(std::strlen(out.c_str()));
  return out;
}

// Fills the digits from the right, so short values are padded with zeros and digits beyond the
// width are lost: 0x41 in four digits gives "0041".
std::string hex(uint32_t value, int digits) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text(static_cast<size_t>(digits), '0');
  for (int i = digits - 1; i >= 0; --i, value >>= 4) text[static_cast<size_t>(i)] = kDigits[value & 15];
  return text;
}

// A character as ToUnicode gives it: UTF-16, two units past the basic plane.
std::string utf16(uint32_t unicode) {
  // Values past 0x10FFFF have no UTF-16 form and are cut to their low 16 bits. For a surrogate
  // pair, 0x1F600 leaves 0xF600 after the subtraction. Its upper bits give 0xD83D and its lower
  // ten bits 0xDE00, so the text is "D83DDE00".
  if (unicode < 0x10000 || unicode > 0x10FFFF) return hex(unicode & 0xFFFF, 4);
  const uint32_t value = unicode - 0x10000;
  return hex(0xD800 + (value >> 10), 4) + hex(0xDC00 + (value & 0x3FF), 4);
}

// Numbers separated by blanks, a line end where a line has grown long.
class NumberLines {
 public:
  explicit NumberLines(std::string start) : line_(std::move(start)) {}
  // Passing false for separate glues the item to the text before it, as a closing bracket needs.
  // An item after an opening bracket gets no blank either.
  void add(const std::string &item, bool separate = true) {
    if (separate && !line_.empty() && line_.back() != '[') {
      // The line end takes the place of the blank, so an item is never split and two numbers never
      // run together.
      if (line_.size() >= kLineBreak) {
        text_ += line_ + "\r\n";
        line_.clear();
      } else {
        line_ += ' ';
      }
    }
    line_ += item;
  }
  // The closing text is added to the last line whatever its length.
  std::string finish(const std::string &end) { return text_ + line_ + end; }

 private:
  std::string text_, line_;
};

// The tags of a download, read with their defaults.
struct Download {
  // The pointers are borrowed from the tags and must stay valid until the font is written. The
  // record is null when the tags brought none, and both callbacks test for that before using it.
  const TVD_FontDownload *record = nullptr;
  const uint8_t *characters = nullptr;
  glyphdata *glyphs = nullptr;
  uint16_t format = 0;
  int16_t box[4] = {-100, -300, 1000, 1000};
  int32_t italicangle = 0, ascent = 1000, descent = -300, capheight = 800, stemv = 100;
  // These reach the PDF for format 2 alone, as /Length1 to /Length3 of the font program.
  uint32_t lengths[3] = {0, 0, 0};
};

// A value without a tag keeps its default, unknown tags are skipped, and a tag that comes twice
// counts with its last value.
Download readDownload(const TagItem *tags) {
  Download download;
  const TagItem *cursor = tags;
  while (const TagItem *tag = TV_NextTagItem(&cursor)) {
    const uintptr_t data = tag->ti_Data;
    switch (tag->ti_Tag) {
      case DRVTAG_FontDownload: download.record = reinterpret_cast<const TVD_FontDownload *>(data); break;
      case DRVTAG_CharSet: download.characters = reinterpret_cast<const uint8_t *>(data); break;
      case DRVTAG_GlyphData: download.glyphs = reinterpret_cast<glyphdata *>(data); break;
      case DRVTAG_PDFFontKind: download.format = static_cast<uint16_t>(data); break;
      case DRVTAG_PDFFontBox:
        // The tag points to four 16-bit values, which are copied; a null pointer keeps the default
        // box.
        if (data) std::memcpy(download.box, reinterpret_cast<const int16_t *>(data), sizeof download.box);
        break;
      // Tag data is an unsigned value as wide as a pointer. Going through 32 unsigned bits brings
      // back the sign whether or not the upper half was extended: 0xFFFFFED4 becomes -300.
      case DRVTAG_PDFFontAngle: download.italicangle = static_cast<int32_t>(static_cast<uint32_t>(data)); break;
      case DRVTAG_PDFFontAscent: download.ascent = static_cast<int32_t>(static_cast<uint32_t>(data)); break;
      case kTagDescent: download.descent = static_cast<int32_t>(static_cast<uint32_t>(data)); break;
      case kTagCapHeight: download.capheight = static_cast<int32_t>(static_cast<uint32_t>(data)); break;
      case kTagStemV: download.stemv = static_cast<int32_t>(static_cast<uint32_t>(data)); break;
      case DRVTAG_PDFFontLength1: download.lengths[0] = static_cast<uint32_t>(data); break;
      case DRVTAG_PDFFontLength2: download.lengths[1] = static_cast<uint32_t>(data); break;
      case DRVTAG_PDFFontLength3: download.lengths[2] = static_cast<uint32_t>(data); break;
      default: break;
    }
  }
  return download;
}

// ------------------------------------------------------------ the writing

class FontWriter {
 public:
  // Keeps references to the font and the download, so both must outlive the writer. The escaped
  // name is worked out once, for /BaseFont and the CMap names.
  FontWriter(TVD_Output *output, PDFWriter *writer, PDFFont &font, const Download &download)
      : output_(output), writer_(writer), font_(font), download_(download), name_(escapedName(font.name)) {}

  bool write();

 private:
  void line(const std::string &text) { pdf_writeline(writer_, text.c_str()); }
  void header(PDFObjectRef *object) { pdf_beginobj(writer_, object, PDFOBJ_PLAIN); }
  // A width in thousandths of the em: the advance of the glyph the code
  // draws, which a ligature or a character that the face's map lacks has
  // only under its glyph index; else the width of its character.
  int32_t width(uint32_t unicode, uint32_t glyph = 0) const {
    // getcharwidth reports in this variable the code it measured. When that is not the glyph asked
    // for, the width belongs to something else, and the character's own width is looked up below.
    uint32_t used = 0;
    if (glyph && download_.glyphs) {
      const uint16_t measured = getcharwidth(download_.glyphs, TVD_GINDEXCODE | glyph, &used);
      if (used == (TVD_GINDEXCODE | glyph)) return measured / 10;
    }
    // Without glyph data the width comes from the output's current font. The division cuts rather
    // than rounds: 5567 becomes 556.
    const uint16_t measured =
        download_.glyphs ? getcharwidth(download_.glyphs, unicode, nullptr) : TVD_GetCharWidth(output_, unicode);
    return measured / 10;
  }
  int32_t width(const PDFFontCode &code) const { return width(code.unicode, code.glyph); }
  bool stream(PDFObjectRef *object, const std::vector<std::string> &entries, const void *data, uint32_t length,
              int32_t binary, const std::vector<uint32_t> &lengths = {});
  void fontDictionary();
  void descendantFont();
  bool cidToGidMap();
  bool encodingObject();
  void descriptor();
  bool toUnicode();
  bool fontFile();

  TVD_Output *output_;
  PDFWriter *writer_;
  PDFFont &font_;
  const Download &download_;
  std::string name_;
  PDFObjectRef *cidtogid_ = nullptr;
};

// A stream object from its header on: the dictionary's entries, the
// filter, the lengths (indirect, the first the stream's own), the data
// through the chain and the length objects. A stream the chain could not
// build whole fails the export.
bool FontWriter::stream(PDFObjectRef *object, const std::vector<std::string> &entries, const void *data,
                        uint32_t length, int32_t binary, const std::vector<uint32_t> &lengths) {
  // The same setting goes to the building of the data and to the filter entry below; if the two
  // differed, a reader would decode the stream wrongly.
  const int32_t compression = writer_->compression ? PDFCOMPRESS_FLATE : PDFCOMPRESS_NONE;
  uint32_t built = 0;
  // The data is built before anything of the object is written, so a failure here leaves no
  // half-written stream object behind. The block belongs to this method, which frees it on both
  // paths.
  uint8_t *block = pdf_stream_build(writer_, object, data, length, binary, writer_->encryption, compression, &built);
  std::vector<PDFObjectRef *> lengthObjects;
  // One object for the stream's own length and one for each further length passed in.
  for (size_t i = 0; i <= lengths.size(); ++i) lengthObjects.push_back(pdf_createobj(writer_));
  // No output from non-empty data counts as a failure, while an empty stream may build to nothing.
  const bool whole = block && (built > 0 || length == 0) &&
                     std::all_of(lengthObjects.begin(), lengthObjects.end(), [](auto *o) { return o != nullptr; });
  if (!whole) {
    TV_MFree(block);
    writer_->failed = true;
    return false;
  }
  header(object);
  line("<<");
  for (const std::string &entry : entries) line(entry);
  pdf_stream_writefilterstring(writer_, binary, writer_->encryption, compression);
  static constexpr const char *kLengthKeys[] = {"/Length", "/Length1", "/Length2", "/Length3"};
  // Entry 0 is /Length, and the following ones pair with lengths[0] onward. There are keys for
  // three further lengths, hence the bound of 4.
  for (size_t i = 0; i < lengthObjects.size() && i < 4; ++i)
    line(std::string(kLengthKeys[i]) + " " + objectRef(lengthObjects[i]));
  line(">>");
  line("stream");
  pdf_stream_writedata(writer_, block, built);
  TV_MFree(block);
  line("endobj");
  // The first object holds the built size, after compression and encryption; the others hold the
  // values passed in, which describe the program before that.
  for (size_t i = 0; i < lengthObjects.size(); ++i) {
    header(lengthObjects[i]);
    line(std::to_string(i == 0 ? built : lengths[i - 1]));
    line("endobj");
  }
  return !writer_->failed;
}

// Writes the top-level font object. A composite font only points to its descendant, which carries
// the widths and the descriptor; a simple font holds both itself.
void FontWriter::fontDictionary() {
  header(font_.fontobject);
  line("<<");
  line("/Type /Font");
  static constexpr const char *kSimple[] = {nullptr,           "/Subtype /TrueType", "/Subtype /Type1",
                                            "/Subtype /Type1", "/Subtype /TrueType", "/Subtype /Type1"};
  // The order of the tests matters: a composite font is Type0 whatever its format, and a simple
  // font without an embedded program is declared Type 1 even if the download was TrueType.
  if (font_.descendant)
    line("/Subtype /Type0");
  else if (!font_.fontfile)
    line("/Subtype /Type1");
  else if (font_.format >= 1 && font_.format <= 5)
    line(kSimple[font_.format]);
  line("/BaseFont /" + name_);
  // CID-keyed text holds glyph indices, which Identity-H passes on unchanged. The encoding object
  // is a /Differences dictionary for a simple font and a CMap for a composite one. With neither,
  // and no encoding asked for, the entry is left out and the font's built-in encoding applies.
  if (isCID(font_.format))
    line("/Encoding /Identity-H");
  else if (font_.encodingobject)
    line("/Encoding " + objectRef(font_.encodingobject));
  else if (font_.encoding)
    line("/Encoding /WinAnsiEncoding");
  if (font_.descendant) {
    line("/DescendantFonts [" + objectRef(font_.descendant) + "]");
  } else {
    if (!font_.codes.empty()) {
      line("/FirstChar " + std::to_string(font_.firstcode));
      line("/LastChar " + std::to_string(font_.lastcode));
      // A reader finds a width by its distance from /FirstChar, so the list needs one number for
      // each code up to lastcode, gaps included. For codes 1 to 255 that is 255 numbers; an
      // undefined code such as 129 gets the width of the character with that number.
      NumberLines widths("/Widths [");
      // Moves forward only, which works because font.codes is sorted by code.
      size_t at = 0;
      for (uint32_t code = font_.firstcode; code <= font_.lastcode; ++code) {
        while (at < font_.codes.size() && font_.codes[at].code < code) ++at;
        const bool found = at < font_.codes.size() && font_.codes[at].code == code;
        widths.add(std::to_string(found ? width(font_.codes[at]) : width(code)));
      }
      line(widths.finish("]"));
    }
    line("/FontDescriptor " + objectRef(font_.descriptor));
  }
  if (font_.tounicode) line("/ToUnicode " + objectRef(font_.tounicode));
  line(">>");
  line("endobj");
}

void FontWriter::descendantFont() {
  static constexpr const char *kSubtypes[] = {nullptr,
                                              "/Subtype /CIDFontType2",
                                              "/Subtype /CIDFontType0",
                                              "/Subtype /CIDFontType0",
                                              "/Subtype /CIDFontType2",
                                              "/Subtype /CIDFontType2",
                                              "/Subtype /CIDFontType2",
                                              "/Subtype /CIDFontType0"};
  // A font with its own CMap has codes that are not glyph indices, so it needs a table from one to
  // the other. The object is taken here because the dictionary below refers to it, and cidToGidMap
  // fills it afterwards.
  if (font_.encodingobject) cidtogid_ = pdf_createobj(writer_);
  header(font_.descendant);
  line("<<");
  line("/Type /Font");
  // Format 0 and formats past the table fall back to CIDFontType2; the bound is tested first so
  // that the table is not read beyond its end.
  line(font_.format <= 7 && kSubtypes[font_.format] ? kSubtypes[font_.format] : "/Subtype /CIDFontType2");
  line("/BaseFont /" + name_);
  line("/CIDSystemInfo <<");
  for (const char *entry : kRegistry) line(entry);
  line(">>");
  line("/FontDescriptor " + objectRef(font_.descriptor));
  // Widths are grouped in runs of consecutive numbers, each opened by its first number. Glyphs 3,
  // 4 and 9 with widths 250, 500 and 600 give "/W [3 [250 500] 9 [600]]".
  NumberLines runs("/W [");
  if (isCID(font_.format)) {
    // By glyph: a CID-keyed font's text codes are its glyph indices.
    std::vector<const PDFFontCode *> byGlyph;
    // Codes without a glyph index, among them the WinAnsi codes buildCodes filled in, have no
    // place in a list ordered by glyph.
    for (const PDFFontCode &code : font_.codes)
      if (code.glyph) byGlyph.push_back(&code);
    std::stable_sort(byGlyph.begin(), byGlyph.end(), [](auto *a, auto *b) { return a->glyph < b->glyph; });
    uint32_t previous = 0;
    bool open = false;
    for (const PDFFontCode *code : byGlyph) {
      // Several characters may share a glyph, but its width may appear only once. The sort is
      // stable, so the lowest code's entry is the one written.
      if (open && code->glyph == previous) continue;
      if (open && code->glyph != previous + 1) runs.add("]", false), open = false;
      if (!open) runs.add(std::to_string(code->glyph) + " ["), open = true;
      runs.add(std::to_string(width(*code)));
      previous = code->glyph;
    }
    if (open) runs.add("]", false);
  } else {
    // Here the runs go by code, since the CMap from encodingObject gives each code the CID of the
    // same number. The codes are already sorted and unique.
    uint32_t previous = 0;
    bool open = false;
    for (const PDFFontCode &code : font_.codes) {
      if (open && code.code != previous + 1) runs.add("]", false), open = false;
      if (!open) runs.add(std::to_string(code.code) + " ["), open = true;
      runs.add(std::to_string(width(code)));
      previous = code.code;
    }
    if (open) runs.add("]", false);
  }
  line(runs.finish("]"));
  // The width a reader uses for each CID that /W does not list.
  line("/DW 1000");
  if (cidtogid_) line("/CIDToGIDMap " + objectRef(cidtogid_));
  line(">>");
  line("endobj");
}

// Must follow descendantFont, which takes the object; without one there is nothing to write and
// the step succeeds.
bool FontWriter::cidToGidMap() {
  if (!cidtogid_) return true;
  // Two bytes for each CID from 0 to lastcode, the high byte first. A lastcode of 300 gives 602
  // bytes, and glyph 0x0124 at code 65 puts 0x01 at byte 130 and 0x24 at byte 131. CIDs without a
  // code stay at glyph 0.
  std::vector<uint8_t> map((size_t{font_.lastcode} + 1) * 2, 0);
  for (const PDFFontCode &code : font_.codes) {
    map[size_t{code.code} * 2] = static_cast<uint8_t>(code.glyph >> 8);
    map[size_t{code.code} * 2 + 1] = static_cast<uint8_t>(code.glyph);
  }
  return stream(cidtogid_, {}, map.data(), static_cast<uint32_t>(map.size()), 1);
}

// Writes one of two forms under the same object: a dictionary of differences from WinAnsi for a
// simple font, or a CMap stream for a composite one.
bool FontWriter::encodingObject() {
  if (!font_.encodingobject) return true;
  if (!font_.descendant) {
    header(font_.encodingobject);
    line("<<");
    line("/Type /Encoding");
    line("/BaseEncoding /WinAnsiEncoding");
    NumberLines differences("/Differences [");
    uint32_t previous = 0;
    // Needed beside previous, which starts at 0: without it code 1 would look like the
    // continuation of a run, and the array would begin with a name instead of a number.
    bool any = false;
    for (const PDFFontCode &code : font_.codes) {
      // Codes without a name, the WinAnsi ones included, keep what the base encoding gives them.
      if (code.name.empty()) continue;
      const std::string name = "/" + escapedName(code.name);
      // A number starts a run, and the names after it count up from there: codes 1, 2 and 5 named
      // A, B and C give "/Differences [1 /A /B 5 /C]".
      differences.add(any && code.code == previous + 1 ? name : std::to_string(code.code) + " " + name);
      previous = code.code;
      any = true;
    }
    line(differences.finish("]"));
    line(">>");
    line("endobj");
    return true;
  }
  // The code length declared here must match the bytes the text uses, so it follows lastcode just
  // as font.twobyte does.
  const bool oneByte = font_.lastcode < 256;
  const std::string cmap = name_ + "+I";
  std::string text;
  // The CMap maps each code to the CID of the same number, and the CIDToGIDMap then leads to the
  // glyph. The registry, ordering and supplement repeat those in kRegistry, so a change to one
  // must be made in the other too.
  for (const std::string &item : {std::string("%!PS Adobe 3.0 Resource CMap"),
                                  std::string("%%DocumentNeededResources: ProcSet ( CIDInit )"),
                                  std::string("%%IncludeResource: ProcSet ( CIDInit )"),
                                  "%%BeginResource: CMap ( " + cmap + " )",
                                  "%%Title: (" + cmap + " Quellbrook Identity1 0 )",
                                  std::string("%%Version: 10.001"),
                                  std::string("%%EndComments"),
                                  std::string("/CIDInit /ProcSet findresource begin"),
                                  std::string("12 dict begin"),
                                  std::string("begincmap"),
                                  std::string("/CIDSystemInfo"),
                                  std::string("3 dict dup begin"),
                                  std::string("\t/Registry (Quellbrook) def"),
                                  std::string("\t/Ordering (Identity1) def"),
                                  std::string("\t/Supplement 0 def"),
                                  std::string("end def"),
                                  "/CMapName /" + cmap + " def",
                                  std::string("/CMapVersion 10.001 def"),
                                  std::string("/CMapType 0 def"),
                                  std::string("/UIDOffset 0 def"),
                                  std::string("/XUID [1000000 55 77] def"),
                                  std::string("/WMode 0 def"),
                                  std::string("1 begincodespacerange"),
                                  std::string(oneByte ? "<00> <FF>" : "<0000> <FFFF>"),
                                  std::string("endcodespacerange"),
                                  std::string("1 begincidrange"),
                                  std::string(oneByte ? "<00> <FF> 0" : "<0000> <FFFF> 0"),
                                  std::string("endcidrange"),
                                  std::string("endcmap"),
                                  std::string("CMapName currentdict /CMap defineresource pop"),
                                  std::string("end"),
                                  std::string("end"),
                                  std::string("%%EndResource"),
                                  std::string("%%EOF")})
    text += item + "\r\n";
  // The stream's dictionary repeats the name and system information that stand inside the CMap,
  // and both must agree.
  std::vector<std::string> entries = {"/Type /CMap", "/CMapName /" + cmap, "/CIDSystemInfo <<"};
  for (const char *entry : kRegistry) entries.emplace_back(entry);
  entries.emplace_back(">>");
  entries.emplace_back("/WMode 0");
  return stream(font_.encodingobject, entries, text.data(), static_cast<uint32_t>(text.size()), 0);
}

void FontWriter::descriptor() {
  header(font_.descriptor);
  line("<<");
  line("/Type /FontDescriptor");
  line("/Ascent " + std::to_string(font_.ascent));
  line("/CapHeight " + std::to_string(font_.capheight));
  line("/Descent " + std::to_string(font_.descent));
  line("/Flags 1000");
  line("/FontBBox [" + std::to_string(font_.box[0]) + " " + std::to_string(font_.box[1]) + " " +
       std::to_string(font_.box[2]) + " " + std::to_string(font_.box[3]) + "]");
  line("/FontName /" + escapedName(font_.psname));
  line("/ItalicAngle " + std::to_string(font_.italicangle));
  line("/StemV " + std::to_string(font_.stemv));
  if (font_.fontfile) {
    // The key tells a reader what kind of program follows: FontFile2 for TrueType, FontFile3 for
    // the formats whose stream names its own /Subtype in fontFile, and FontFile for the rest, such
    // as Type 1.
    const char *key = font_.format == 1                        ? "FontFile2"
                      : font_.format >= 3 && font_.format <= 7 ? "FontFile3"
                                                               : "FontFile";
    line(std::string("/") + key + " " + objectRef(font_.fontfile));
  }
  line(">>");
  line("endobj");
}

// Codes to characters, so that readers copy and search the text: by glyph
// index for CID-keyed fonts, whose text codes are glyph indices.
bool FontWriter::toUnicode() {
  if (!font_.tounicode) return true;
  const bool byGlyph = isCID(font_.format);
  const bool twoBytes = font_.twobyte || byGlyph;
  std::vector<std::pair<uint32_t, uint32_t>> pairs;  // code, character
  // Glyph 0 draws nothing a reader could copy.
  for (const PDFFontCode &code : font_.codes)
    if (!byGlyph || code.glyph) pairs.emplace_back(byGlyph ? code.glyph : code.code, code.unicode);
  if (byGlyph) {
    // A glyph can stand for one character only here. With a stable sort, unique keeps the pair of
    // the lowest code when several characters share a glyph.
    std::stable_sort(pairs.begin(), pairs.end(), [](auto &a, auto &b) { return a.first < b.first; });
    pairs.erase(std::unique(pairs.begin(), pairs.end(), [](auto &a, auto &b) { return a.first == b.first; }),
                pairs.end());
  }
  std::string text = "/CIDInit /ProcSet findresource\r\nbegin 12 dict\r\nbegin\r\nbegincmap\r\n/CIDSystemInfo <<\r\n";
  for (const char *entry : kRegistry) text += std::string(entry) + "\r\n";
  text += ">> def\r\n/CMapName /" + name_ + "+0 def\r\n1 begincodespacerange\r\n";
  text += twoBytes ? "<0000> <FFFF>\r\n" : "<00> <FF>\r\n";
  text += "endcodespacerange\r\n";
  for (size_t i = 0; i < pairs.size(); ++i) {
    if (i % kBlock == 0) {
      if (i) text += "endbfchar\r\n";
      // Each block states its number of entries in advance: 250 pairs give blocks of 100, 100 and
      // 50. Without pairs no block is opened, and the closing line below is left out as well.
      text += std::to_string(std::min<size_t>(kBlock, pairs.size() - i)) + " beginbfchar\r\n";
    }
    // The code is as wide as the code space range declared above: character 0xFB01 at code 1 gives
    // "<01> <FB01>" with one byte and "<0001> <FB01>" with two.
    text += '<' + hex(pairs[i].first, twoBytes ? 4 : 2) + "> <" + utf16(pairs[i].second) + ">\r\n";
  }
  if (!pairs.empty()) text += "endbfchar\r\n";
  text += "endcmap\r\nCMapName currentdict /CMap defineresource\r\npop end\r\nend\r\n";
  return stream(font_.tounicode, {}, text.data(), static_cast<uint32_t>(text.size()), 0);
}

bool FontWriter::fontFile() {
  if (!font_.fontfile) return true;
  // writeFont creates the fontfile object only when the record has a program with a length above
  // 0, so both can be used here without a test.
  const TVD_FontDownload &record = *download_.record;
  std::vector<std::string> entries;
  switch (font_.format) {
    // The same format is embedded under a different subtype depending on whether the font was
    // written composite or simple.
    case 3: entries.emplace_back(font_.descendant ? "/Subtype /CIDFontType0C" : "/Subtype /Type1C"); break;
    case 4:
    case 5: entries.emplace_back("/Subtype /OpenType"); break;
    case 6: entries.emplace_back("/Subtype /CIDFontType2C"); break;
    case 7: entries.emplace_back("/Subtype /CIDFontType0C"); break;
    default: break;
  }
  std::vector<uint32_t> lengths;
  // /Length1 is the length of the program before compression. A TrueType program gives one such
  // length and a Type 1 program three, for its parts.
  if (font_.format == 1) lengths = {record.length};
  if (font_.format == 2) lengths = {download_.lengths[0], download_.lengths[1], download_.lengths[2]};
  return stream(font_.fontfile, entries, record.program, record.length, 1, lengths);
}

bool FontWriter::write() {
  // The glyph data answers the widths of codes past the first 256 only
  // while it is in use, and the download comes when the pages are drawn.
  struct InUse {
    explicit InUse(glyphdata *data) : data(data) { useglyphdata(data); }
    // Runs on each early return of write too, so the glyph data is released once for each time it
    // was taken.
    ~InUse() { unuseglyphdata(data); }
    glyphdata *data;
  } inUse(download_.glyphs);
  // The dictionaries refer to objects that are written later, which works because writeFont has
  // already taken their numbers. Only the CIDToGIDMap is taken on the way, in descendantFont.
  fontDictionary();
  if (font_.descendant) {
    descendantFont();
    if (!cidToGidMap()) return false;
  }
  if (!encodingObject()) return false;
  descriptor();
  if (!toUnicode()) return false;
  return fontFile() && !writer_->failed;
}

// Takes the objects of a font in their order, then writes them.
bool writeFont(TVD_Output *output, PDFWriter *writer, PDFFont &font, const Download &download) {
  font.format = download.format;
  // Overrides what buildCodes found, because glyph indices take two bytes even when the font has
  // few codes.
  if (isCID(font.format)) font.twobyte = 1;
  std::copy(std::begin(download.box), std::end(download.box), font.box);
  font.italicangle = download.italicangle;
  font.ascent = download.ascent;
  font.descent = download.descent;
  font.capheight = download.capheight;
  font.stemv = download.stemv;
  const TVD_FontDownload &record = *download.record;
  // With fontembedding 2 each font that brings a program is embedded, with 1 only those that are
  // not standard, and with other values none.
  const bool embed = record.program && record.length > 0 &&
                     (writer->fontembedding == 2 || (writer->fontembedding == 1 && !font.standard));
  // True when an encoding was asked for but at least one character has no WinAnsi code, so the
  // plain WinAnsiEncoding cannot describe the text.
  const bool unencoded = font.encoding && !font.allwinansi;
  font.fontobject = pdf_createobj(writer);
  font.descriptor = pdf_createobj(writer);
  if (unencoded && !isCID(font.format)) font.encodingobject = pdf_createobj(writer);
  // A CID-keyed font's codes are glyph indices, which only its ToUnicode
  // turns back into characters.
  if ((unencoded || isCID(font.format)) && !font.codes.empty()) font.tounicode = pdf_createobj(writer);
  if (embed) font.fontfile = pdf_createobj(writer);
  // A simple font reaches its extra characters by glyph name. An embedded TrueType program is
  // instead made composite, so that the CIDToGIDMap reaches them by glyph index, and two-byte
  // codes need a composite font in any case.
  const bool truetype = font.format == 1 || font.format == 4;
  if (isCID(font.format) || (font.encodingobject && (font.twobyte || (embed && truetype))))
    font.descendant = pdf_createobj(writer);
  if (!font.fontobject || !font.descriptor || writer->failed) return false;
  // Ties the resource entry to the font object, so that it leads from the font's number to its
  // dictionary.
  writer->fonts[font.resource].object = font.fontobject;
  // Set before the writing, so that a font whose objects have been started is not written a second
  // time, even if the writing fails.
  font.written = true;
  return FontWriter(output, writer, font, download).write();
}

}  // namespace

// ----------------------------------------------------------------- names

char *pdf_convertstring(char *out, size_t size, const char *name) {
  // Writes the name as a PDF name without its leading slash. Blanks, control characters,
  // delimiters, the # itself and bytes from 0x7F up become # and two hex digits. A null name gives
  // an empty string.
  if (!out || size == 0) return out;
  static constexpr char kDigits[] = "0123456789ABCDEF";
  static constexpr std::string_view kDelimiters = "#%()/<>[]{}";
  size_t at = 0;
  for (const char *cursor = name ? name : ""; *cursor; ++cursor) {
    // As a plain char, a byte above 0x7F may be negative, and the shift below would then index the
    // digits out of range.
    const auto byte = static_cast<uint8_t>(*cursor);
    const bool escaped =
        byte < '!' || byte >= 0x7F || kDelimiters.find(static_cast<char>(byte)) != std::string_view::npos;
    const size_t need = escaped ? 3 : 1;
    // Leaves room for the terminator and never cuts an escape in half: "a b" in a buffer of 4
    // gives "a", because the blank would need three characters more.
    if (at + need >= size) break;
    if (escaped) {
      out[at++] = '#';
      out[at++] = kDigits[byte >> 4];
      out[at++] = kDigits[byte & 15];
    } else {
      out[at++] = static_cast<char>(byte);
    }
  }
  out[at] = '\0';
  return out;
}

int pdf_cwsort(const void *a, const void *b) {
  const uint16_t x = static_cast<const PDFSpacing *>(a)->count, y = static_cast<const PDFSpacing *>(b)->count;
  // Sorts the larger count first, in the form qsort expects of its comparison function.
  return x > y ? -1 : x < y ? 1 : 0;
}

// ----------------------------------------------------------------- the list

PDFFont *pdf_addfont(PDFWriter *writer, const char *name, uint16_t encoding, const uint8_t *characters) {
  // Finds a font by its exact name or adds it. A font already in the list keeps the codes of its
  // first character list; the encoding and characters passed later are ignored. The result points
  // into writer->fontlist, which owns the font.
  if (!writer || !name) return nullptr;
  for (PDFFont &font : writer->fontlist) {
    if (std::strcmp(font.name, name) != 0) continue;
    markUsed(writer, font);
    return &font;
  }
  try {
    PDFFont &font = writer->fontlist.emplace_back();
    font.number = ++writer->fontnumber;
    std::strncpy(font.name, name, sizeof font.name - 1);
    font.psname = font.name;
    for (const StandardFont &row : _base14array) {
      // "Arial Bold", for example, marks the font as standard and sets psname to "Helvetica-Bold",
      // while "Courier" keeps its own name.
      if (TV_stricmp(row.name, font.name) != 0) continue;
      font.standard = 1;
      if (row.standard) font.psname = row.standard;
      break;
    }
    font.encoding = encoding;
    // Assumed until buildCodes meets a character without a WinAnsi code, so it must be set before
    // that call.
    font.allwinansi = 1;
    // Read before the entry is added, so it is the index that entry will have.
    font.resource = writer->fonts.size();
    writer->fonts.push_back({font.number, nullptr, nullptr, 1});
    // A font without codes still writes its dictionary, without widths.
    try {
      buildCodes(font, readCharacters(characters));
    } catch (const std::bad_alloc &) {
      // buildCodes may have stopped halfway, so the codes and both lookups are emptied together;
      // otherwise a lookup could lead to a code that is not there.
      font.codes.clear();
      font.byunicode.clear();
      font.lowunicode.fill(0);
    }
    return &font;
  } catch (const std::bad_alloc &) {
    // When adding the resource entry failed, the last font's index equals the number of entries,
    // and the font is taken out again. When the font itself could not be added, the last one is an
    // older font with a smaller index and stays.
    if (!writer->fontlist.empty() && writer->fontlist.back().resource == writer->fonts.size())
      writer->fontlist.pop_back();
    return nullptr;
  }
}

// Chooses among the fonts already written: the one with this name, else the first. The result is
// null when none has been written, and a null name selects the first.
PDFFont *pdf_setfont(PDFWriter *writer, const char *name) {
  PDFFont *chosen = nullptr;
  for (PDFFont &font : writer->fontlist) {
    if (!font.written) continue;
    if (!chosen) chosen = &font;
    if (name && std::strcmp(font.name, name) == 0) {
      chosen = &font;
      break;
    }
  }
  if (chosen) markUsed(writer, *chosen);
  return chosen;
}

// ------------------------------------------------------------- callbacks

int16_t pdf_downloadfontq(TVD_Output *, PDFWriter *writer, const TagItem *tags) {
  // Asks whether a font still has to be downloaded: 1 for yes, 0 once it is written. Asking
  // already adds the font with its codes, and a later pdf_downloadfont finds it by name and writes
  // those same codes.
  const Download download = readDownload(tags);
  if (!download.record) return 1;
  const PDFFont *font = pdf_addfont(writer, download.record->name, download.record->one, download.characters);
  return !font || !font->written ? 1 : 0;
}

int16_t pdf_downloadfont(TVD_Output *output, PDFWriter *writer, const TagItem *tags) {
  const Download download = readDownload(tags);
  // The only case that returns 0. A failed write still returns 1 and is reported through
  // writer->failed, which makes the export fail.
  if (!download.record) return 0;
  PDFFont *font = pdf_addfont(writer, download.record->name, download.record->one, download.characters);
  // A font already written is left as it is, so repeated downloads of the same name add nothing to
  // the PDF.
  if (!font || font->written) return 1;
  if (!writeFont(output, writer, *font, download)) writer->failed = true;
  return 1;
}
