// Kerning from font files: the pair adjustments of a face's 'GPOS' or
// 'kern' table, or of the AFM or PFM metrics file of a Type 1 face, whose
// AFM file also brings ligatures; and the user kerning tables.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TAGS_H

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "TalvenorDisp.h"
#include "disp_internal.h"
#include "font_internal.h"

namespace font = talvenor::disp::font;

// clang-format off
const TVD_GlyphName encodingtable[TVD_ENCODINGTABLE_SIZE] = {
    {"A", 0x0041}, {"AE", 0x00C6}, {"Aacute", 0x00C1}, {"Acircumflex", 0x00C2}, {"Adieresis", 0x00C4},
    {"Agrave", 0x00C0}, {"Alpha", 0x0391}, {"Aring", 0x00C5}, {"Atilde", 0x00C3}, {"B", 0x0042}, {"Beta", 0x0392},
    {"C", 0x0043}, {"Ccedilla", 0x00C7}, {"Chi", 0x03A7}, {"D", 0x0044}, {"Delta", 0x0394}, {"E", 0x0045},
    {"Eacute", 0x00C9}, {"Ecircumflex", 0x00CA}, {"Edieresis", 0x00CB}, {"Egrave", 0x00C8}, {"Epsilon", 0x0395},
    {"Eta", 0x0397}, {"Eth", 0x00D0}, {"F", 0x0046}, {"G", 0x0047}, {"Gamma", 0x0393}, {"Gbreve", 0x011E},
    {"H", 0x0048}, {"I", 0x0049}, {"Iacute", 0x00CD}, {"Icircumflex", 0x00CE}, {"Idieresis", 0x00CF},
    {"Idotaccent", 0x0130}, {"Ifraktur", 0x2111}, {"Igrave", 0x00CC}, {"Iota", 0x0399}, {"J", 0x004A}, {"K", 0x004B},
    {"Kappa", 0x039A}, {"L", 0x004C}, {"Lambda", 0x039B}, {"Lslash", 0x0141}, {"M", 0x004D}, {"Mu", 0x039C},
    {"N", 0x004E}, {"Ntilde", 0x00D1}, {"Nu", 0x039D}, {"O", 0x004F}, {"OE", 0x0152}, {"Oacute", 0x00D3},
    {"Ocircumflex", 0x00D4}, {"Odieresis", 0x00D6}, {"Ograve", 0x00D2}, {"Omega", 0x03A9}, {"Omicron", 0x039F},
    {"Oslash", 0x00D8}, {"Otilde", 0x00D5}, {"P", 0x0050}, {"Phi", 0x03A6}, {"Pi", 0x03A0}, {"Psi", 0x03A8},
    {"Q", 0x0051}, {"R", 0x0052}, {"Rfraktur", 0x211C}, {"Rho", 0x03A1}, {"S", 0x0053}, {"Scaron", 0x0160},
    {"Scedilla", 0x015E}, {"Sigma", 0x03A3}, {"T", 0x0054}, {"Tau", 0x03A4}, {"Theta", 0x0398}, {"Thorn", 0x00DE},
    {"U", 0x0055}, {"Uacute", 0x00DA}, {"Ucircumflex", 0x00DB}, {"Udieresis", 0x00DC}, {"Ugrave", 0x00D9},
    {"Upsilon", 0x03A5}, {"Upsilon1", 0x03D2}, {"V", 0x0056}, {"W", 0x0057}, {"X", 0x0058}, {"Xi", 0x039E},
    {"Y", 0x0059}, {"Yacute", 0x00DD}, {"Ydieresis", 0x0178}, {"Z", 0x005A}, {"Zcaron", 0x017D}, {"Zeta", 0x0396},
    {"a", 0x0061}, {"aacute", 0x00E1}, {"acircumflex", 0x00E2}, {"acute", 0x00B4}, {"adieresis", 0x00E4},
    {"ae", 0x00E6}, {"agrave", 0x00E0}, {"aleph", 0x2135}, {"alpha", 0x03B1}, {"ampersand", 0x0026},
    {"angle", 0x2220}, {"angleleft", 0x2329}, {"angleright", 0x232A}, {"approxequal", 0x2248}, {"aring", 0x00E5},
    {"arrowboth", 0x2194}, {"arrowdblboth", 0x21D4}, {"arrowdbldown", 0x21D3}, {"arrowdblleft", 0x21D0},
    {"arrowdblright", 0x21D2}, {"arrowdblup", 0x21D1}, {"arrowdown", 0x2193}, {"arrowleft", 0x2190},
    {"arrowright", 0x2192}, {"arrowup", 0x2191}, {"asciicircum", 0x005E}, {"asciitilde", 0x007E},
    {"asterisk", 0x002A}, {"asteriskmath", 0x2217}, {"at", 0x0040}, {"atilde", 0x00E3}, {"b", 0x0062},
    {"backslash", 0x005C}, {"bar", 0x007C}, {"beta", 0x03B2}, {"braceleft", 0x007B}, {"braceright", 0x007D},
    {"bracketleft", 0x005B}, {"bracketright", 0x005D}, {"breve", 0x02D8}, {"brokenbar", 0x00A6}, {"bullet", 0x2022},
    {"c", 0x0063}, {"caron", 0x02C7}, {"carriagereturn", 0x21B5}, {"ccedilla", 0x00E7}, {"cedilla", 0x00B8},
    {"cent", 0x00A2}, {"chi", 0x03C7}, {"circlemultiply", 0x2297}, {"circleplus", 0x2295}, {"circumflex", 0x02C6},
    {"club", 0x2663}, {"colon", 0x003A}, {"comma", 0x002C}, {"congruent", 0x2245}, {"copyright", 0x00A9},
    {"currency", 0x00A4}, {"d", 0x0064}, {"dagger", 0x2020}, {"daggerdbl", 0x2021}, {"degree", 0x00B0},
    {"delta", 0x03B4}, {"diamond", 0x2666}, {"dieresis", 0x00A8}, {"divide", 0x00F7}, {"dollar", 0x0024},
    {"dotaccent", 0x02D9}, {"dotlessi", 0x0131}, {"dotlessj", 0x0237}, {"dotmath", 0x22C5}, {"e", 0x0065},
    {"eacute", 0x00E9}, {"ecircumflex", 0x00EA}, {"edieresis", 0x00EB}, {"egrave", 0x00E8}, {"eight", 0x0038},
    {"element", 0x2208}, {"ellipsis", 0x2026}, {"emdash", 0x2014}, {"emptyset", 0x2205}, {"endash", 0x2013},
    {"epsilon", 0x03B5}, {"equal", 0x003D}, {"equivalence", 0x2261}, {"eta", 0x03B7}, {"eth", 0x00F0},
    {"exclam", 0x0021}, {"exclamdown", 0x00A1}, {"existential", 0x2203}, {"f", 0x0066}, {"ff", 0xFB00},
    {"ffi", 0xFB03}, {"ffl", 0xFB04}, {"fi", 0xFB01}, {"five", 0x0035}, {"fl", 0xFB02}, {"florin", 0x0192},
    {"four", 0x0034}, {"fraction", 0x2044}, {"g", 0x0067}, {"gamma", 0x03B3}, {"gbreve", 0x011F},
    {"germandbls", 0x00DF}, {"gradient", 0x2207}, {"grave", 0x0060}, {"greater", 0x003E}, {"greaterequal", 0x2265},
    {"guillemotleft", 0x00AB}, {"guillemotright", 0x00BB}, {"guilsinglleft", 0x2039}, {"guilsinglright", 0x203A},
    {"h", 0x0068}, {"hacek", 0x030C}, {"heart", 0x2665}, {"hungarumlaut", 0x02DD}, {"hyphen", 0x002D}, {"i", 0x0069},
    {"iacute", 0x00ED}, {"icircumflex", 0x00EE}, {"idieresis", 0x00EF}, {"igrave", 0x00EC}, {"infinity", 0x221E},
    {"integral", 0x222B}, {"integralbt", 0x2321}, {"integraltp", 0x2320}, {"intersection", 0x2229}, {"iota", 0x03B9},
    {"j", 0x006A}, {"k", 0x006B}, {"kappa", 0x03BA}, {"l", 0x006C}, {"lambda", 0x03BB}, {"less", 0x003C},
    {"lessequal", 0x2264}, {"logicaland", 0x2227}, {"logicalnot", 0x00AC}, {"logicalor", 0x2228}, {"lozenge", 0x25CA},
    {"lslash", 0x0142}, {"m", 0x006D}, {"macron", 0x00AF}, {"minus", 0x2212}, {"minute", 0x2032}, {"mu", 0x00B5},
    {"multiply", 0x00D7}, {"n", 0x006E}, {"nine", 0x0039}, {"notelement", 0x2209}, {"notequal", 0x2260},
    {"notsubset", 0x2284}, {"ntilde", 0x00F1}, {"nu", 0x03BD}, {"numbersign", 0x0023}, {"o", 0x006F},
    {"oacute", 0x00F3}, {"ocircumflex", 0x00F4}, {"odieresis", 0x00F6}, {"oe", 0x0153}, {"ogonek", 0x02DB},
    {"ograve", 0x00F2}, {"omega", 0x03C9}, {"omega1", 0x03D6}, {"omicron", 0x03BF}, {"one", 0x0031},
    {"onehalf", 0x00BD}, {"onequarter", 0x00BC}, {"onesuperior", 0x00B9}, {"ordfeminine", 0x00AA},
    {"ordmasculine", 0x00BA}, {"oslash", 0x00F8}, {"otilde", 0x00F5}, {"p", 0x0070}, {"paragraph", 0x00B6},
    {"parenleft", 0x0028}, {"parenright", 0x0029}, {"partialdiff", 0x2202}, {"percent", 0x0025}, {"period", 0x002E},
    {"periodcenter", 0x00B7}, {"periodcentered", 0x00B7}, {"perpendicular", 0x22A5}, {"perthousand", 0x2030},
    {"phi", 0x03C6}, {"phi1", 0x03D5}, {"pi", 0x03C0}, {"plus", 0x002B}, {"plusminus", 0x00B1}, {"product", 0x220F},
    {"propersubset", 0x2282}, {"propersuperset", 0x2283}, {"proportional", 0x221D}, {"psi", 0x03C8}, {"q", 0x0071},
    {"question", 0x003F}, {"questiondown", 0x00BF}, {"quotedbl", 0x0022}, {"quotedblbase", 0x201E},
    {"quotedblleft", 0x201C}, {"quotedblright", 0x201D}, {"quoteleft", 0x2018}, {"quoteright", 0x2019},
    {"quotesinglbase", 0x201A}, {"quotesingle", 0x0027}, {"r", 0x0072}, {"radical", 0x221A}, {"radicalex", 0x203E},
    {"reflexsubset", 0x2286}, {"reflexsuperset", 0x2287}, {"registered", 0x00AE}, {"rho", 0x03C1}, {"ring", 0x02DA},
    {"s", 0x0073}, {"scaron", 0x0161}, {"scedilla", 0x015F}, {"second", 0x2033}, {"section", 0x00A7},
    {"semicolon", 0x003B}, {"seven", 0x0037}, {"sigma", 0x03C3}, {"sigma1", 0x03C2}, {"similar", 0x223C},
    {"six", 0x0036}, {"slash", 0x002F}, {"space", 0x0020}, {"spade", 0x2660}, {"sterling", 0x00A3},
    {"suchthat", 0x220B}, {"summation", 0x2211}, {"t", 0x0074}, {"tau", 0x03C4}, {"therefore", 0x2234},
    {"theta", 0x03B8}, {"theta1", 0x03D1}, {"thorn", 0x00FE}, {"three", 0x0033}, {"threequarters", 0x00BE},
    {"threesuperior", 0x00B3}, {"tilde", 0x02DC}, {"trademark", 0x2122}, {"trademarksans", 0x2122},
    {"trademarkserif", 0x2122}, {"two", 0x0032}, {"twosuperior", 0x00B2}, {"u", 0x0075}, {"uacute", 0x00FA},
    {"ucircumflex", 0x00FB}, {"udieresis", 0x00FC}, {"ugrave", 0x00F9}, {"underscore", 0x005F}, {"union", 0x222A},
    {"universal", 0x2200}, {"upsilon", 0x03C5}, {"v", 0x0076}, {"w", 0x0077}, {"weierstrass", 0x2118}, {"x", 0x0078},
    {"xi", 0x03BE}, {"y", 0x0079}, {"yacute", 0x00FD}, {"ydieresis", 0x00FF}, {"yen", 0x00A5}, {"z", 0x007A},
    {"zcaron", 0x017E}, {"zero", 0x0030}, {"zeta", 0x03B6},
};
// clang-format on

const TVD_AFMKeyword table0[] = {{"StartFontMetrics", afm_geteol}, {"EndFontMetrics", endfontmetrics},
                                 {"FontName", getpsname},          {"EncodingScheme", getencode},
                                 {"UnderlinePosition", getulpos},  {"UnderlineThickness", getulthick},
                                 {"StartCharMetrics", settable1},  {"StartKernData", settable2},
                                 {"StartComposites", settable4},   {nullptr, nullptr}};
// Rows for one character's metrics line. Every handler that takes a field also passes its
// semicolon, so the next word read is again a keyword. The order of fields on the line matters:
// getcname falls back on the code that C stored, and getligature needs the character that N
// stored.
const TVD_AFMKeyword table1[] = {{"C", getcnumber},
                                 {"WX", getcwidth},
                                 {"N", getcname},
                                 {"W", getsemicolon},
                                 {"B", getsemicolon},
                                 {"L", getligature},
                                 {"EndCharMetrics", settable0},
                                 {nullptr, nullptr}};
// Entered by StartKernData and entered again by EndKernPairs, so a kern data section may hold
// several pair lists before EndKernData leads back to table0. Keywords without a row here have
// their line passed over.
const TVD_AFMKeyword table2[] = {{"StartKernPairs", settable3}, {"EndKernData", settable0}, {nullptr, nullptr}};
// Only KPX lines yield pairs. Lines with other keywords are passed over, and the pair count after
// StartKernPairs is not used, so the list ends at EndKernPairs.
const TVD_AFMKeyword table3[] = {{"KPX", getkpair}, {"EndKernPairs", settable2}, {nullptr, nullptr}};
// Composites are not loaded. This table only waits for the word that leads back to table0, while
// the lines between are passed over as unknown.
const TVD_AFMKeyword table4[] = {{"EndComposites", settable0}, {nullptr, nullptr}};

namespace {

using font::FaceReading;
using font::TableCursor;

// ------------------------------------------------------------ 'kern'

// How a 'kern' subtable of the first layout is to be read: its coverage
// word in the standard layout or in the other, which keeps its format in
// the low nibble and its direction in the top bits.
struct KernCoverage {
  // The defaults describe a readable subtable with no direction. In the other layout, minimum and
  // override keep their false, since no bits are read for them there.
  bool readable = true;
  uint16_t format = 0;
  bool horizontal = false, minimum = false, cross = false, override = false;
};

// Lies outside both ranges kernCoverage can yield for a readable word, 0 or 2 in the standard
// layout and 0 to 15 in the other, so it cannot pass the test for format 0.
constexpr uint16_t kUnreadable = 255;

// Three examples: 0x0001 is standard, format 0, horizontal; 0x0009 is the same with override;
// 0x8000 has none of the bits tested first, so it takes the other layout and gives format 0,
// horizontal.
KernCoverage kernCoverage(uint16_t coverage) {
  KernCoverage c;
  // The override bit (8) takes no part in telling the layouts apart: a
  // standard horizontal subtable that overrides is still standard.
  if ((coverage & 0x5FF0) || (coverage & 0x0005) == 1) {
    // The mask leaves out the four flag bits and bit 9, so a readable standard word can only name
    // format 0 or 2. For example 0x0200 gives format 2, while 0x0100 is marked unreadable.
    if (coverage & 0xFDF0) {
      c.readable = false;
      c.format = kUnreadable;
    } else {
      c.format = coverage >> 8;
    }
    c.horizontal = coverage & 0x0001;
    c.minimum = coverage & 0x0002;
    c.cross = coverage & 0x0004;
    c.override = coverage & 0x0008;
  } else {
    // Here the low nibble is the format and not a set of flags, so horizontal and cross must come
    // from bits 15 and 13.
    c.format = coverage & 0x000F;
    c.horizontal = coverage & 0x8000;
    c.cross = coverage & 0x2000;
  }
  return c;
}

// Only reports the subtable. The caller then goes on to the next one, so a single unsupported
// subtable does not cost the font its other pairs.
void unsupportedKern(const FaceReading &r, uint32_t number, uint32_t version, uint32_t length, uint16_t coverage,
                     const KernCoverage &c) {
  TV_dprintf(r.app(), "Unsupported SFNT kern subtable! font:%s file:%s\n", r.name(), r.file());
  TV_dprintf(r.app(), "loadfontdata_sfnt_kern subtable#:%d version:%d length:%d coverage:%X\n",
             static_cast<int32_t>(number), static_cast<int32_t>(version), static_cast<int32_t>(length),
             static_cast<uint32_t>(coverage));
  TV_dprintf(r.app(), "loadfontdata_sfnt_kern subtable#:%d horz:%d cross:%d format:%d\n", static_cast<int32_t>(number),
             c.horizontal ? 1 : 0, c.cross ? 1 : 0, static_cast<int32_t>(c.format));
}

// The pairs of a format-0 subtable at `at`; a last subtable whose 16-bit
// length is too small for its pairs (fonts with more pairs than it can
// count) is read to the table's end when its pairs end exactly there.
void readKernPairs(const FaceReading &r, TableCursor table, uint64_t at, uint32_t length, bool last, bool override,
                   bool &unmapped) {
  // The 14 bytes are the 6 of the subtable header and 8 of the format's own header, whose first
  // field is the pair count at offset 6. A pair is two glyph indices and a signed value.
  constexpr uint32_t kHeader = 14, kPair = 6;
  const uint16_t count = table.seek(at).u16At(6);
  // The true size can exceed what a 16-bit length holds. With 11000 pairs it is 14 + 6 * 11000 =
  // 66014, which a wrapped length field gives as 478. Such a subtable passes the next test only if
  // it is the last and ends exactly at the table's end.
  const uint64_t size = kHeader + uint64_t{kPair} * count;
  if (last && length < size && at + size == table.end())
    TV_dprintf(r.app(), "accommodating illegal extra long kern table in font %s (file:%s)\n", r.name(), r.file());
  else if (size > length)
    return;
  TableCursor pairs = table.seek(at + kHeader);
  for (uint32_t i = 0; i < count; ++i) {
    const uint16_t left = pairs.u16(), right = pairs.u16();
    const int16_t value = pairs.s16();
    // Checked after all three fields are read, so a pair cut off by the table's end is never
    // added.
    if (!pairs.ok()) return;
    // Pairs are stored by character and not by glyph index. A code of 0 means the glyph has no
    // character in this reading, and the pair is dropped.
    const uint32_t leftcode = r.code(left), rightcode = r.code(right);
    if (leftcode && rightcode) {
      addkernpair(r.app(), r.data, leftcode, rightcode, static_cast<int32_t>(r.em(value)), override ? 1 : 0);
    } else if (!unmapped) {
      TV_dprintf(r.app(), "unmapped kerning entry in font %s (file:%s)\n", r.name(), r.file());
      // The flag belongs to the caller and spans all subtables of the table, so a font with many
      // unmapped glyphs logs one message.
      unmapped = true;
    }
  }
}

// Walks the subtables by their lengths and hands the supported ones to readKernPairs. Both table
// layouts are told apart by the first 16-bit word, which also decides where the count lies, how
// wide it is and where the first subtable starts.
void readKern(const FaceReading &r, TableCursor table) {
  if (r.named("Gessele-Script") || table.end() <= 9) return;
  const uint16_t version = table.u16At(0);
  uint32_t count = 0;
  uint64_t at = 0;
  if (version == 0) {
    count = table.u16At(2);
    at = 4;
  } else if (version == 1) {
    // In this layout the version takes 32 bits, so its low half must be 0 for the count at offset
    // 4 to be believed. With anything else there the count becomes 0 and no subtable is visited.
    count = table.u16At(2) == 0 ? table.u32At(4) : 0;
    at = 8;
  } else {
    return;
  }
  bool unmapped = false;
  for (uint32_t i = 0; i < count; ++i) {
    TableCursor header = table.seek(at);
    if (version == 1) {
      // The newer layout's subtables are counted but not read.
      const uint32_t length = header.u32();
      const uint16_t coverage = header.u16();
      header.skip(2);  // the tuple index
      // The header alone takes 8 bytes, so a smaller length is malformed. Without this check a
      // length of 0 would leave the offset where it is and report the same subtable again, as
      // often as the 32-bit count says.
      if (!header.ok() || length < 8) return;
      KernCoverage c = kernCoverage(coverage);
      // Forces the value for an unread format into the log line, whatever the coverage word gave.
      c.format = kUnreadable;
      unsupportedKern(r, i, version, length, coverage, c);
      at += length;
      continue;
    }
    const uint16_t subversion = header.u16(), length = header.u16(), coverage = header.u16();
    // Same rule as above for the 6-byte header: each step must move forward by at least the
    // header's size.
    if (!header.ok() || length < 6) return;
    const KernCoverage c = kernCoverage(coverage);
    if (subversion == 0 && c.readable && c.format == 0 && c.horizontal && !c.cross && !c.minimum && length >= 14)
      readKernPairs(r, table, at, length, i + 1 == count, c.override, unmapped);
    else
      unsupportedKern(r, i, subversion, length, coverage, c);
    // The next header is found only through this length. That is why an overflowed length can be
    // tolerated in the last subtable alone, where nothing follows.
    at += length;
  }
}

// ------------------------------------------------------------ 'GPOS'

// Pair adjustments of format 1: for pair set i the first glyph is the
// coverage's glyph i; each pair-value record holds the second glyph and
// both value records, of two bytes a field the value formats name.
void readPairAdjustments(const FaceReading &r, TableCursor table, uint64_t subtable) {
  constexpr uint16_t kXPlacement = 0x0001, kYPlacement = 0x0002, kXAdvance = 0x0004;
  // After its five fixed fields this cursor stands at the array of pair set offsets, and the loop
  // goes on reading from it.
  TableCursor header = table.seek(subtable);
  const uint16_t format = header.u16(), coverage = header.u16();
  const uint16_t first = header.u16(), second = header.u16(), sets = header.u16();
  // Subtables of format 2, which pair glyph classes, end here without a message and add no pairs.
  if (!header.ok() || format != 1) return;
  // Each bit set in a value format stands for one 2-byte field. With first 0x0005 and second
  // 0x0001 the sizes are 4 and 2, the record is 2 + 4 + 2 = 8 bytes, the x advance lies at 4 and
  // the second x placement at 6.
  const uint32_t firstsize = 2 * std::popcount(first), secondsize = 2 * std::popcount(second);
  const uint32_t record = 2 + firstsize + secondsize;
  // The first record's x advance follows its x and y placements when they
  // are there; the second record's x placement comes first.
  const uint32_t advanceat = 2 + 2 * std::popcount(static_cast<uint16_t>(first & (kXPlacement | kYPlacement)));
  // The second value record starts straight after the first, and its x placement, if present, is
  // its first field.
  const uint32_t placementat = 2 + firstsize;
  font::CoverageGlyphs glyphs(table.seek(subtable + coverage));
  bool brokenfirst = false, brokensecond = false;
  for (uint32_t i = 0; i < sets; ++i) {
    // The offset and the coverage glyph must both be taken in each round before any continue,
    // because set i belongs to glyph i. Skipping one of them would pair every later set with the
    // wrong first glyph.
    const uint16_t offset = header.u16();
    uint16_t glyph = 0;
    // The loop ends when either list runs out, so a set count larger than the coverage does no
    // harm.
    if (!header.ok() || !glyphs.next(glyph)) return;
    const uint32_t left = r.code(glyph);
    if (!left) {
      if (!brokenfirst)
        TV_dprintf(r.app(), "Broken kerning first gindex! font:%s file:%s gindex:%d\n", r.name(), r.file(),
                   static_cast<int32_t>(glyph));
      brokenfirst = true;
      continue;
    }
    // Set offsets count from the start of the subtable, not from the start of the table.
    TableCursor set = table.seek(subtable + offset);
    const uint16_t count = set.u16();
    // A set whose records do not all fit is skipped whole, and the following sets are still read.
    // From here the cursor stands at the first record, and the offsets worked out above are
    // relative to it.
    if (!set.fits(count, record)) continue;
    for (uint32_t j = 0; j < count; ++j, set.skip(record)) {
      int16_t amount = 0;
      // The gap between the glyphs changes both when the first advances less and when the second
      // is moved, so the two amounts are added: an advance of -40 and a placement of -10 give -50.
      // Vertical fields and the second glyph's advance are not used.
      if (first & kXAdvance) amount = set.at(advanceat).s16();
      if (second & kXPlacement) amount = font::wrap16(int32_t{amount} + set.at(placementat).s16());
      // Leaves before the glyph is mapped, so pairs without effect neither fill the pair list nor
      // raise the message about a broken second glyph.
      if (amount == 0) continue;
      const uint16_t other = set.u16At(0);
      const uint32_t right = r.code(other);
      if (right) {
        addkernpair(r.app(), r.data, left, right, static_cast<int32_t>(r.em(amount)), 1);
      } else if (!brokensecond) {
        TV_dprintf(r.app(), "Broken kerning second gindex! font:%s file:%s gindex:%d\n", r.name(), r.file(),
                   static_cast<int32_t>(other));
        brokensecond = true;
      }
    }
  }
}

// ------------------------------------------------------------ PFM

uint32_t little(const std::vector<uint8_t> &bytes, uint64_t at, uint32_t size) {
  // Least significant byte first, so the bytes are taken from the highest down: 34 12 gives 0x12,
  // then 0x1234. There is no bounds check here; the caller must have made sure that at + size lies
  // within the bytes, and size must not exceed 4.
  uint32_t value = 0;
  for (uint32_t i = size; i-- > 0;) value = value << 8 | bytes[at + i];
  return value;
}

// Follows two offsets stored in the file to reach the pair list. Each is checked against the file
// size before use, and the sums are made in 64 bits so that a large 32-bit offset cannot wrap past
// the check. A failed check leaves the font without pairs.
void readPfm(const FaceReading &r, const std::vector<uint8_t> &bytes) {
  constexpr uint64_t kSmallest = 100, kKernOffset = 131, kPair = 4, kTenths = 10;
  const uint64_t size = bytes.size();
  // More than 100 bytes are needed because the first field read takes up bytes 99 and 100.
  if (size <= kSmallest) return;
  const uint64_t extension = little(bytes, 99, 2);
  if (extension + kKernOffset + 4 > size) return;
  const uint64_t kern = little(bytes, extension + kKernOffset, 4);
  if (kern + 2 > size) return;
  const uint64_t count = little(bytes, kern, 2);
  // Checks the whole list at once, which is what allows the loop below to index the bytes freely.
  if (count == 0 || kern + 2 + kPair * count > size) return;
  // A record is two character codes of one byte each and a signed 16-bit value. The bytes 41 56 B0
  // FF mean A, V and 0xFFB0, which is -80 and is added as -800. The codes go through the Windows
  // character set table, so no face is needed.
  for (uint64_t at = kern + 2; at < kern + 2 + kPair * count; at += kPair) {
    const auto value = static_cast<int16_t>(little(bytes, at + 2, 2));
    addkernpair(r.app(), r.data, tvd_windows_cset[bytes[at]], tvd_windows_cset[bytes[at + 1]], int32_t{value} * kTenths,
                1);
  }
}

// ------------------------------------------------------------ AFM

constexpr int32_t kAfmTenths = 10;

// Line ends count as blanks, so reading a word may cross into the next line. Code that must stay
// on its line tests isLineEnd as well.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isLineEnd(char c) { return c == '\n' || c == '\r'; }
// Must be asked before the position is dereferenced, since the text carries no terminator of its
// own. A zero byte inside the file also ends the text, and an empty file is at its end from the
// start.
bool atEnd(const afm_state &state) { return state.position >= state.end || *state.position == 0; }

// Passes over the text up to and with the next ';', or up to the line end.
int32_t passSemicolon(afm_state &state) {
  while (!atEnd(state) && *state.position != ';' && !isLineEnd(*state.position)) ++state.position;
  // A line end is left in place, so a last field without its semicolon does not swallow the line
  // that follows.
  if (!atEnd(state) && *state.position == ';') ++state.position;
  return 1;
}

// A table switch passes over the rest of its line unless the blanks after
// its keyword ended it.
int32_t switchTable(afm_state *state, const TVD_AFMKeyword *table, bool passline) {
  if (!state) return 0;
  state->table = table;
  // In "StartCharMetrics 315" the count still has to be passed. After "EndCharMetrics" alone on
  // its line, the blanks already led to the next line, and passing a line here would lose a
  // keyword such as StartKernData.
  if (passline && !state->lineended) afm_geteol(state);
  return 1;
}

using Handler = int32_t (*)(afm_state *);

// Searches only the table given, so the same word can mean different things, or nothing, in
// different sections of the file. The row with a null keyword ends the search and must stay last
// in every table.
Handler handlerOf(const TVD_AFMKeyword *table, const char *word, int32_t length) {
  for (; table && table->keyword; ++table)
    if (comparestring(word, length, table->keyword)) return table->handler;
  return nullptr;
}

// Reads a word, looks it up in the current table and runs its handler, which takes its arguments
// from the state and may change the table for the next round. The loop ends when a handler returns
// 0 or the text runs out; both are normal ends, and pairs added so far stay.
void readAfm(afm_state &state) {
  state.table = table0;
  for (;;) {
    const char *word = nullptr;
    const int32_t length = getstring(&state, &word);
    if (length == 0) return;
    // The span passed by skipws is searched afterwards for a line end, since skipws itself does
    // not tell whether it left the line. The table switches rely on this flag.
    const char *blanks = state.position;
    skipws(&state);
    state.lineended = std::any_of(blanks, state.position, isLineEnd) ? 1 : 0;
    // Handlers start at the first word after the keyword, with the blanks already passed.
    if (const Handler handler = handlerOf(state.table, word, length)) {
      if (!handler(&state)) return;
    } else {
      // The line end is looked for after the blanks, so a word alone on its
      // line takes the next line with it.
      afm_geteol(&state);
    }
  }
}

// Ignores case and needs at least one character before the extension, so a name that is just
// ".afm" does not match.
bool endsWith(const char *name, const char *extension) {
  const size_t length = std::strlen(name), size = std::strlen(extension);
  return length > size && TV_stricmp(name + length - size, extension) == 0;
}

}  // namespace

// =================================================================== choice

int32_t loadfontdata_kerning(TVD_Display *display, TVD_FontEntry *entry, fontdata *data, void *face) {
  // Kerning is optional: this function and the loaders it calls return 1 even when nothing was
  // found, so the result does not tell whether pairs were added.
  if (!data) return 1;
  const auto ftface = static_cast<FT_Face>(face);
  if (ftface && FT_IS_SFNT(ftface)) {
    // A 'GPOS' table decides, whatever its version: the 'kern' table is
    // read only when there is none.
    const bool positions = font::hasSfntTable(ftface, TTAG_GPOS);
    // The copy lives until the return below, which is long enough because the loaders work through
    // the table before they return.
    const std::vector<uint8_t> table = font::sfntTable(ftface, positions ? TTAG_GPOS : TTAG_kern);
    const uint32_t length = static_cast<uint32_t>(table.size());
    if (positions)
      loadfontdata_sfnt_GPOS(display, entry, data, face, table.data(), length);
    else if (!table.empty())
      loadfontdata_sfnt_kern(display, entry, data, face, table.data(), length);
    return 1;
  }
  // A name needs more than four characters to hold both a stem and one of the extensions, which
  // also rules out an entry without a metrics file.
  if (!entry || std::strlen(entry->metricsfile) <= 4) return 1;
  if (endsWith(entry->metricsfile, ".pfm")) return loadfontdata_type1_pfm(display, entry, data);
  if (endsWith(entry->metricsfile, ".afm")) return loadfontdata_type1_afm(display, entry, data, face);
  return 1;
}

// =================================================================== tables

int32_t loadfontdata_sfnt_kern(TVD_Display *display, TVD_FontEntry *entry, fontdata *data, void *face,
                               const uint8_t *table, uint32_t length) {
  if (!data) return 1;
  const FaceReading reading{display, entry, data, static_cast<FT_Face>(face)};
  font::tryAll([&] { readKern(reading, TableCursor(table, length)); });
  return 1;
}

// First step of a descent from the lookup list to each lookup, then to its pair adjustment
// subtables, and last to their pairs. Offsets at every level are given from the start of the
// table, so the same table and length are passed all the way down.
int32_t loadfontdata_sfnt_GPOS(TVD_Display *display, TVD_FontEntry *entry, fontdata *data, void *face,
                               const uint8_t *table, uint32_t length) {
  if (const auto list = font::lookupListOf(TableCursor(table, length)))
    loadfontdata_sfnt_GPOS_lookuplist(display, entry, data, face, table, length, *list);
  return 1;
}

int32_t loadfontdata_sfnt_GPOS_lookuplist(TVD_Display *display, TVD_FontEntry *entry, fontdata *data, void *face,
                                          const uint8_t *table, uint32_t length, uint32_t lookuplist) {
  font::forEachLookup(TableCursor(table, length), lookuplist, [&](uint64_t lookup) {
    // The walk yields 64-bit offsets while the next function takes 32 bits. An offset that does
    // not fit is skipped, as truncating it would point at unrelated bytes.
    if (lookup <= UINT32_MAX)
      loadfontdata_sfnt_GPOS_lookup(display, entry, data, face, table, length, static_cast<uint32_t>(lookup));
  });
  return 1;
}

int32_t loadfontdata_sfnt_GPOS_lookup(TVD_Display *display, TVD_FontEntry *entry, fontdata *data, void *face,
                                      const uint8_t *table, uint32_t length, uint32_t lookup) {
  // Lookup type 2 of 'GPOS'. It is given to the walk so that subtables of other types are not
  // taken for pair lists.
  constexpr uint16_t kPairAdjustment = 2;
  font::forEachSubtable(TableCursor(table, length), lookup, kPairAdjustment, [&](uint64_t subtable, uint16_t flags) {
    if (subtable <= UINT32_MAX)
      loadfontdata_sfnt_GPOS_lookup_kern(display, entry, data, face, table, length, static_cast<uint32_t>(subtable),
                                         flags);
  });
  return 1;
}

int32_t loadfontdata_sfnt_GPOS_lookup_kern(TVD_Display *display, TVD_FontEntry *entry, fontdata *data, void *face,
                                           const uint8_t *table, uint32_t length, uint32_t subtable, uint16_t) {
  if (!data) return 1;
  const FaceReading reading{display, entry, data, static_cast<FT_Face>(face)};
  font::tryAll([&] { readPairAdjustments(reading, TableCursor(table, length), subtable); });
  return 1;
}

// =================================================================== metrics files

int32_t loadfontdata_type1_pfm(TVD_Display *display, TVD_FontEntry *entry, fontdata *data) {
  if (!display || !entry || !data) return 1;
  // The reading has no face, which is enough here: PFM pairs are given by character code and never
  // need a glyph mapped.
  const FaceReading reading{display, entry, data, nullptr};
  font::tryAll([&] { readPfm(reading, font::entryFile(*display, entry->metricsfile)); });
  return 1;
}

int32_t loadfontdata_type1_afm(TVD_Display *display, TVD_FontEntry *entry, fontdata *data, void *face) {
  if (!display || !entry || !data) return 1;
  font::tryAll([&] {
    // The state and the words handed out by getstring point into this buffer without copying, so
    // it must outlive the reading and must not be changed during it.
    const std::vector<uint8_t> text = font::entryFile(*display, entry->metricsfile);
    afm_state state{};
    state.app = display->app;
    state.display = display;
    state.entry = entry;
    state.fontdata = data;
    state.face = face;
    state.position = reinterpret_cast<const char *>(text.data());
    state.end = state.position + text.size();
    readAfm(state);
  });
  return 1;
}

// =================================================================== AFM handlers

int32_t afm_geteol(afm_state *state) {
  gettoeol(state, nullptr);
  return 1;
}

// Its 0 is what stops readAfm, so anything after EndFontMetrics is not read.
int32_t endfontmetrics(afm_state *) { return 0; }

int32_t getpsname(afm_state *state) { return afm_geteol(state); }

int32_t getencode(afm_state *state) { return afm_geteol(state); }

// Reads the number just to move past it; nothing is stored. The same holds for the thickness
// below.
int32_t getulpos(afm_state *state) {
  getnum(state);
  return 1;
}

int32_t getulthick(afm_state *state) {
  getnum(state);
  return 1;
}

int32_t settable0(afm_state *state) { return switchTable(state, table0, true); }
int32_t settable1(afm_state *state) { return switchTable(state, table1, true); }
// The one switch that does not pass the rest of its line, so text after StartKernData or
// EndKernPairs on the same line is read as keywords of table2.
int32_t settable2(afm_state *state) { return switchTable(state, table2, false); }
int32_t settable3(afm_state *state) { return switchTable(state, table3, true); }
int32_t settable4(afm_state *state) { return switchTable(state, table4, true); }

// The code stays in the state for getcname. An unencoded character has -1 here.
int32_t getcnumber(afm_state *state) {
  if (!state) return 0;
  state->code = getnum(state);
  return passSemicolon(*state);
}

// Widths share the scale of the pairs, ten times the file's value: WX 333 is stored as 3330. The
// number is limited to 16 bits, so the product cannot overflow.
int32_t getcwidth(afm_state *state) {
  if (!state) return 0;
  state->value = getnum(state) * kAfmTenths;
  return passSemicolon(*state);
}

// Sets the character that a following L field belongs to. N f gives 0x0066; a name not in the
// table with code 200 gives 200; with code -1 or 0 the character becomes 0, and getligature then
// adds nothing.
int32_t getcname(afm_state *state) {
  if (!state) return 0;
  uint32_t value = 0;
  // A name the table lacks leaves the character its code; an unencoded
  // character (code -1) has none.
  if (getcharnum(state, &value))
    state->character = value;
  else
    state->character = state->code > 0 ? static_cast<uint32_t>(state->code) : 0;
  return passSemicolon(*state);
}

int32_t getsemicolon(afm_state *state) { return state ? passSemicolon(*state) : 0; }

// For "C 102 ; WX 333 ; N f ; L i fi ;" the character is 0x0066, the successor 0x0069 and the
// ligature 0xFB01. A character may have several L fields, and each adds its own ligature.
int32_t getligature(afm_state *state) {
  if (!state) return 0;
  uint32_t successor = 0, ligature = 0;
  const bool known = getcharnum(state, &successor);
  // The second name is read first in the condition, so it is consumed even when the successor is
  // unknown.
  if (getcharnum(state, &ligature) && known && state->character)
    addligature2(state->app, state->fontdata, state->character, successor, ligature);
  return passSemicolon(*state);
}

// "KPX A V -80" adds 0x0041 and 0x0056 with -800. All three words are read before the names are
// judged, so a pair with an unknown name is dropped without leaving its number to be taken for a
// keyword.
int32_t getkpair(afm_state *state) {
  if (!state) return 0;
  uint32_t left = 0, right = 0;
  const bool known = getcharnum(state, &left);
  const bool other = getcharnum(state, &right);
  state->value = getnum(state) * kAfmTenths;
  if (known && other) {
    state->character = left;
    addkernpair(state->app, state->fontdata, left, right, state->value, 1);
  }
  return 1;
}

// =================================================================== AFM words

int32_t findencoding(const char *start, const char *end, uint32_t *value) {
  if (!start || !end || end < start) return 0;
  const std::string_view name(start, static_cast<size_t>(end - start));
  // A binary search, so encodingtable must stay sorted by byte value, capitals before small
  // letters: OE comes before Oacute, and Upsilon before Upsilon1. A name inserted out of order may
  // not be found, and may hide others.
  const auto *found = std::lower_bound(std::begin(encodingtable), std::end(encodingtable), name,
                                       [](const TVD_GlyphName &row, std::string_view key) { return row.name < key; });
  if (found == std::end(encodingtable) || found->name != name) return 0;
  // The caller's value is written only on success, and a null pointer merely asks whether the name
  // is known.
  if (value) *value = found->code;
  return 1;
}

// The word is a pointer into the text without a terminator, so it is usable only together with the
// returned length. Leading blanks and line ends are skipped first, hence a length of 0 means the
// end of the text or a null state.
int32_t getstring(afm_state *state, const char **word) {
  if (!state) return 0;
  skipws(state);
  const char *start = state->position;
  while (!atEnd(*state) && !isBlank(*state->position)) ++state->position;
  if (word) *word = start;
  return static_cast<int32_t>(state->position - start);
}

int32_t gettoeol(afm_state *state, const char **text) {
  if (!state) return 0;
  const char *start = state->position;
  while (!atEnd(*state) && !isLineEnd(*state->position)) ++state->position;
  const auto length = static_cast<int32_t>(state->position - start);
  // Passes a single character. Of a CR LF pair the LF stays behind, which is harmless because the
  // next getstring skips it as a blank.
  if (!atEnd(*state)) ++state->position;
  if (text) *text = start;
  return length;
}

// Takes one whole word but uses only its leading digits: "12.5" gives 12, and a word without
// digits, or a missing one, gives 0. A value beyond the range wraps, so 40000 becomes -25536.
int32_t getnum(afm_state *state) {
  const char *word = nullptr;
  const int32_t length = getstring(state, &word);
  int32_t at = 0;
  const bool negative = length > 0 && word[0] == '-';
  if (length > 0 && (word[0] == '-' || word[0] == '+')) ++at;
  // The number wraps to 16 bits; kept modulo 2^64 on the way, its low 16
  // bits stay exact however many digits there are.
  uint64_t value = 0;
  for (; at < length && word[at] >= '0' && word[at] <= '9'; ++at)
    value = value * 10 + static_cast<uint64_t>(word[at] - '0');
  // Masking before the sign is applied keeps the negation within range for any input.
  return font::wrap16(negative ? -static_cast<int64_t>(value & 0xFFFF) : static_cast<int64_t>(value & 0xFFFF));
}

int32_t getcharnum(afm_state *state, uint32_t *value) {
  const char *word = nullptr;
  const int32_t length = getstring(state, &word);
  return length > 0 ? findencoding(word, word + length, value) : 0;
}

// Compares the full length and the case, so W does not match WX and the order of rows in a keyword
// table does not matter.
int32_t comparestring(const char *word, int32_t length, const char *text) {
  if (!word || !text || length < 0) return 0;
  return std::string_view(word, static_cast<size_t>(length)) == text ? 1 : 0;
}

// Crosses line ends too, which is why readAfm compares the position before and after the call.
void skipws(afm_state *state) {
  if (!state) return;
  while (!atEnd(*state) && isBlank(*state->position)) ++state->position;
}

// =================================================================== user tables

namespace {
// Loading and saving must use the same name, or a saved table would not be found again.
constexpr char kKerningFile[] = "KerningData";
// What every user table file holds: no table has a defined form yet.
constexpr char kUserTableBytes[] = "\tC\n";
}  // namespace

void font::readUserTable(const TVD_Display *display, const char *name) {
  if (!display) return;
  tryAll([&] {
    const auto file = preferenceFile(*display, name);
    if (!file || file->read.empty()) return;
    FileHandle *handle = TV_OpenFileA(display->app, file->read.c_str(), OSFILE_MODE_READ, nullptr);
    if (!handle) return;
    const uint32_t size = TV_GetFileSizeFH(handle);
    // The size is checked before the block is allocated, so an empty or oversized file costs no
    // memory. The handle is closed below in either case.
    if (size > 0 && size <= kUserTableLimit) {
      std::vector<char> block(size);
      TV_ReadFile(handle, block.data(), size);
    }
    TV_CloseFile(handle);
  });
}

// Written beside the old file and put in its place only when complete.
bool font::saveUserTable(const TVD_Display *owner, const char *name) {
  // Stays false through every early return, so a missing folder or a file that cannot be created
  // is reported as a failure.
  bool saved = false;
  tryAll([&] {
    const auto file = preferenceFile(*owner, name);
    if (!file || !TV_CreateFolder(owner->app, FOLDER_PREFERENCES)) return;
    const std::string temporary = file->write + ".new";
    FileHandle *handle = TV_OpenFileA(owner->app, temporary.c_str(), OSFILE_MODE_CREATE, nullptr);
    if (!handle) return;
    // The size leaves out the string's terminating zero, so 3 bytes are written. The flush counts
    // as part of the writing, because the old file is given up on the strength of this result.
    const bool written =
        TV_WriteFile(handle, kUserTableBytes, sizeof kUserTableBytes - 1) != 0 && TV_FlushFile(handle) != 0;
    // Closed whether or not the writing succeeded, and before the file is moved or deleted by
    // name.
    TV_CloseFile(handle);
    saved = written && OS_ReplaceFile(temporary.c_str(), file->write.c_str());
    // A failed save leaves the old file as it was and removes the partial new one.
    if (!saved) OS_DeleteFile(temporary.c_str());
  });
  return saved;
}

TVD_KerningHandle *TVD_CreateKerningHandle(TVD_Display *owner) {
  return font::createUserHandle<TVD_KerningHandle>(owner);
}

void TVD_DestroyKerningHandle(TVD_KerningHandle *handle) { font::destroyUserHandle(handle); }

// The result is null whether or not a file exists, so callers must not take null as a sign of a
// failed read.
TVD_KerningHandle *loadkerningfile(TVD_Display *display) {
  font::readUserTable(display, kKerningFile);
  return nullptr;
}

// A null handle has nothing to save and counts as success, while a handle without an owner fails,
// since the owner is needed to find the preferences folder.
int32_t savekerningfile(TVD_KerningHandle *handle) {
  if (!handle) return 1;
  return handle->owner && font::saveUserTable(handle->owner, kKerningFile) ? 1 : 0;
}
