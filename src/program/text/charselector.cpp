// The character selector: every character of a font in a grid grouped by
// Unicode block, with a group of the user's favourites; the chosen
// character's name, code and the compose keys that type it. The Insert
// Character item keeps it open and inserts each character chosen.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "objects/objects.h"
#include "text/text.h"
#include "windows/windows.h"  // for DWindow

using namespace talvenor::vlm;

namespace {

// Both ends are inclusive, and the table's ranges do not overlap, so a code lies in one block at
// most. Some codes lie in none: 0x0800 falls between NKo, which ends at 0x07FF, and Devanagari,
// which starts at 0x0900.
struct BlockRange {
  uint32_t first, last;
  const char *name;
};

// The blocks of Unicode 5.1 in the order of its list, then the codes the
// display library gives glyphs that have no Unicode value.
// clang-format off
constexpr BlockRange blockranges[] = {
    {0x0000, 0x007F, "Basic Latin"},
    {0x0080, 0x00FF, "Latin-1 Supplement"},
    {0x0100, 0x017F, "Latin Extended-A"},
    {0x0180, 0x024F, "Latin Extended-B"},
    {0x0250, 0x02AF, "IPA Extensions"},
    {0x02B0, 0x02FF, "Spacing Modifier Letters"},
    {0x0300, 0x036F, "Combining Diacritical Marks"},
    {0x0370, 0x03FF, "Greek and Coptic"},
    {0x0400, 0x04FF, "Cyrillic"},
    {0x0500, 0x052F, "Cyrillic Supplement"},
    {0x0530, 0x058F, "Armenian"},
    {0x0590, 0x05FF, "Hebrew"},
    {0x0600, 0x06FF, "Arabic"},
    {0x0700, 0x074F, "Syriac"},
    {0x0750, 0x077F, "Arabic Supplement"},
    {0x0780, 0x07BF, "Thaana"},
    {0x07C0, 0x07FF, "NKo"},
    {0x0900, 0x097F, "Devanagari"},
    {0x0980, 0x09FF, "Bengali"},
    {0x0A00, 0x0A7F, "Gurmukhi"},
    {0x0A80, 0x0AFF, "Gujarati"},
    {0x0B00, 0x0B7F, "Oriya"},
    {0x0B80, 0x0BFF, "Tamil"},
    {0x0C00, 0x0C7F, "Telugu"},
    {0x0C80, 0x0CFF, "Kannada"},
    {0x0D00, 0x0D7F, "Malayalam"},
    {0x0D80, 0x0DFF, "Sinhala"},
    {0x0E00, 0x0E7F, "Thai"},
    {0x0E80, 0x0EFF, "Lao"},
    {0x0F00, 0x0FFF, "Tibetan"},
    {0x1000, 0x109F, "Myanmar"},
    {0x10A0, 0x10FF, "Georgian"},
    {0x1100, 0x11FF, "Hangul Jamo"},
    {0x1200, 0x137F, "Ethiopic"},
    {0x1380, 0x139F, "Ethiopic Supplement"},
    {0x13A0, 0x13FF, "Cherokee"},
    {0x1400, 0x167F, "Unified Canadian Aboriginal Syllabics"},
    {0x1680, 0x169F, "Ogham"},
    {0x16A0, 0x16FF, "Runic"},
    {0x1700, 0x171F, "Tagalog"},
    {0x1720, 0x173F, "Hanunoo"},
    {0x1740, 0x175F, "Buhid"},
    {0x1760, 0x177F, "Tagbanwa"},
    {0x1780, 0x17FF, "Khmer"},
    {0x1800, 0x18AF, "Mongolian"},
    {0x1900, 0x194F, "Limbu"},
    {0x1950, 0x197F, "Tai Le"},
    {0x1980, 0x19DF, "New Tai Lue"},
    {0x19E0, 0x19FF, "Khmer Symbols"},
    {0x1A00, 0x1A1F, "Buginese"},
    {0x1B00, 0x1B7F, "Balinese"},
    {0x1B80, 0x1BBF, "Sundanese"},
    {0x1C00, 0x1C4F, "Lepcha"},
    {0x1C50, 0x1C7F, "Ol Chiki"},
    {0x1D00, 0x1D7F, "Phonetic Extensions"},
    {0x1D80, 0x1DBF, "Phonetic Extensions Supplement"},
    {0x1DC0, 0x1DFF, "Combining Diacritical Marks Supplement"},
    {0x1E00, 0x1EFF, "Latin Extended Additional"},
    {0x1F00, 0x1FFF, "Greek Extended"},
    {0x2000, 0x206F, "General Punctuation"},
    {0x2070, 0x209F, "Superscripts and Subscripts"},
    {0x20A0, 0x20CF, "Currency Symbols"},
    {0x20D0, 0x20FF, "Combining Diacritical Marks for Symbols"},
    {0x2100, 0x214F, "Letterlike Symbols"},
    {0x2150, 0x218F, "Number Forms"},
    {0x2190, 0x21FF, "Arrows"},
    {0x2200, 0x22FF, "Mathematical Operators"},
    {0x2300, 0x23FF, "Miscellaneous Technical"},
    {0x2400, 0x243F, "Control Pictures"},
    {0x2440, 0x245F, "Optical Character Recognition"},
    {0x2460, 0x24FF, "Enclosed Alphanumerics"},
    {0x2500, 0x257F, "Box Drawing"},
    {0x2580, 0x259F, "Block Elements"},
    {0x25A0, 0x25FF, "Geometric Shapes"},
    {0x2600, 0x26FF, "Miscellaneous Symbols"},
    {0x2700, 0x27BF, "Dingbats"},
    {0x27C0, 0x27EF, "Miscellaneous Mathematical Symbols-A"},
    {0x27F0, 0x27FF, "Supplemental Arrows-A"},
    {0x2800, 0x28FF, "Braille Patterns"},
    {0x2900, 0x297F, "Supplemental Arrows-B"},
    {0x2980, 0x29FF, "Miscellaneous Mathematical Symbols-B"},
    {0x2A00, 0x2AFF, "Supplemental Mathematical Operators"},
    {0x2B00, 0x2BFF, "Miscellaneous Symbols and Arrows"},
    {0x2C00, 0x2C5F, "Glagolitic"},
    {0x2C60, 0x2C7F, "Latin Extended-C"},
    {0x2C80, 0x2CFF, "Coptic"},
    {0x2D00, 0x2D2F, "Georgian Supplement"},
    {0x2D30, 0x2D7F, "Tifinagh"},
    {0x2D80, 0x2DDF, "Ethiopic Extended"},
    {0x2DE0, 0x2DFF, "Cyrillic Extended-A"},
    {0x2E00, 0x2E7F, "Supplemental Punctuation"},
    {0x2E80, 0x2EFF, "CJK Radicals Supplement"},
    {0x2F00, 0x2FDF, "Kangxi Radicals"},
    {0x2FF0, 0x2FFF, "Ideographic Description Characters"},
    {0x3000, 0x303F, "CJK Symbols and Punctuation"},
    {0x3040, 0x309F, "Hiragana"},
    {0x30A0, 0x30FF, "Katakana"},
    {0x3100, 0x312F, "Bopomofo"},
    {0x3130, 0x318F, "Hangul Compatibility Jamo"},
    {0x3190, 0x319F, "Kanbun"},
    {0x31A0, 0x31BF, "Bopomofo Extended"},
    {0x31C0, 0x31EF, "CJK Strokes"},
    {0x31F0, 0x31FF, "Katakana Phonetic Extensions"},
    {0x3200, 0x32FF, "Enclosed CJK Letters and Months"},
    {0x3300, 0x33FF, "CJK Compatibility"},
    {0x3400, 0x4DBF, "CJK Unified Ideographs Extension A"},
    {0x4DC0, 0x4DFF, "Yijing Hexagram Symbols"},
    {0x4E00, 0x9FFF, "CJK Unified Ideographs"},
    {0xA000, 0xA48F, "Yi Syllables"},
    {0xA490, 0xA4CF, "Yi Radicals"},
    {0xA500, 0xA63F, "Vai"},
    {0xA640, 0xA69F, "Cyrillic Extended-B"},
    {0xA700, 0xA71F, "Modifier Tone Letters"},
    {0xA720, 0xA7FF, "Latin Extended-D"},
    {0xA800, 0xA82F, "Syloti Nagri"},
    {0xA840, 0xA87F, "Phags-pa"},
    {0xA880, 0xA8DF, "Saurashtra"},
    {0xA900, 0xA92F, "Kayah Li"},
    {0xA930, 0xA95F, "Rejang"},
    {0xAA00, 0xAA5F, "Cham"},
    {0xAC00, 0xD7AF, "Hangul Syllables"},
    {0xD800, 0xDB7F, "High Surrogates"},
    {0xDB80, 0xDBFF, "High Private Use Surrogates"},
    {0xDC00, 0xDFFF, "Low Surrogates"},
    {0xE000, 0xF8FF, "Private Use Area"},
    {0xF900, 0xFAFF, "CJK Compatibility Ideographs"},
    {0xFB00, 0xFB4F, "Alphabetic Presentation Forms"},
    {0xFB50, 0xFDFF, "Arabic Presentation Forms-A"},
    {0xFE00, 0xFE0F, "Variation Selectors"},
    {0xFE10, 0xFE1F, "Vertical Forms"},
    {0xFE20, 0xFE2F, "Combining Half Marks"},
    {0xFE30, 0xFE4F, "CJK Compatibility Forms"},
    {0xFE50, 0xFE6F, "Small Form Variants"},
    {0xFE70, 0xFEFF, "Arabic Presentation Forms-B"},
    {0xFF00, 0xFFEF, "Halfwidth and Fullwidth Forms"},
    {0xFFF0, 0xFFFF, "Specials"},
    {0x10000, 0x1007F, "Linear B Syllabary"},
    {0x10080, 0x100FF, "Linear B Ideograms"},
    {0x10100, 0x1013F, "Aegean Numbers"},
    {0x10140, 0x1018F, "Ancient Greek Numbers"},
    {0x10190, 0x101CF, "Ancient Symbols"},
    {0x101D0, 0x101FF, "Phaistos Disc"},
    {0x10280, 0x1029F, "Lycian"},
    {0x102A0, 0x102DF, "Carian"},
    {0x10300, 0x1032F, "Old Italic"},
    {0x10330, 0x1034F, "Gothic"},
    {0x10380, 0x1039F, "Ugaritic"},
    {0x103A0, 0x103DF, "Old Persian"},
    {0x10400, 0x1044F, "Deseret"},
    {0x10450, 0x1047F, "Shavian"},
    {0x10480, 0x104AF, "Osmanya"},
    {0x10800, 0x1083F, "Cypriot Syllabary"},
    {0x10900, 0x1091F, "Phoenician"},
    {0x10920, 0x1093F, "Lydian"},
    {0x10A00, 0x10A5F, "Kharoshthi"},
    {0x12000, 0x123FF, "Cuneiform"},
    {0x12400, 0x1247F, "Cuneiform Numbers and Punctuation"},
    {0x1D000, 0x1D0FF, "Byzantine Musical Symbols"},
    {0x1D100, 0x1D1FF, "Musical Symbols"},
    {0x1D200, 0x1D24F, "Ancient Greek Musical Notation"},
    {0x1D300, 0x1D35F, "Tai Xuan Jing Symbols"},
    {0x1D360, 0x1D37F, "Counting Rod Numerals"},
    {0x1D400, 0x1D7FF, "Mathematical Alphanumeric Symbols"},
    {0x1F000, 0x1F02F, "Mahjong Tiles"},
    {0x1F030, 0x1F09F, "Domino Tiles"},
    {0x20000, 0x2A6DF, "CJK Unified Ideographs Extension B"},
    {0x2F800, 0x2FA1F, "CJK Compatibility Ideographs Supplement"},
    {0xE0000, 0xE007F, "Tags"},
    {0xE0100, 0xE01EF, "Variation Selectors Supplement"},
    {0xF0000, 0xFFFFF, "Supplementary Private Use Area-A"},
    {0x100000, 0x10FFFF, "Supplementary Private Use Area-B"},
    {0x80000000, 0xFFFFFFFF, "Font Specific CID"},
};
// clang-format on
constexpr uint16_t kTableBlocks = std::size(blockranges);  // 172
// Block numbers past the table's own indices. The first two still index Selector::counts;
// kAllBlocks does not, and must be tested for before any array is indexed. All of them travel as
// the user data of the list's nodes, so they must stay distinct from the table's indices.
constexpr uint16_t kUncategorised = kTableBlocks, kFavourites = kTableBlocks + 1, kAllBlocks = 0xFFFF;
constexpr const char *kUncategorisedName = "Uncatagorized";

namespace ctl {
// Control numbers of the requester REQ_CHARACTERSELECTOR. The callback tells controls apart by
// them, so they must agree with the requester's definition.
constexpr uint16_t kChoose = 1, kClose = 2, kFonts = 10, kGrid = 11, kCharacter = 12, kKeys = 13, kCode = 14,
                   kName = 15, kSample = 20, kBlocks = 30;
}  // namespace ctl
constexpr uint16_t kStrings = 101, kOkLabel = 57, kCloseLabel = 589;
// The size of the name buffer in bytes, the closing zero included.
constexpr uint32_t kGlyphNameRoom = 1024;
// Grid geometry: quarter-inch cells.
constexpr int32_t kCellsPerInch = 4;
// With four cells to the inch, an inch is 4 * 457200 = 1828800 units. Glyphs are set at 7/8 of a
// cell, the baseline lies 4/5 of the way down, and the outline of a blank is 2/3 of a cell high,
// so it ends 60960 units below the cell's top.
constexpr COORD kCell = 457200, kGlyphSize = 400050, kBaseline = 365760, kBlankHeight = 304800;
// In pixels, converted by glyphCoordX when the sample is drawn.
constexpr int32_t kSampleInset = 5;
// What the grid reports in a message's data field. The callback treats a click by itself and hands
// the other values to scrollGrid.
constexpr uintptr_t kGridClick = 2, kPageUp = 5, kPageDown = 6, kRowUp = 9, kRowDown = 10, kGridMoved = 13;

// The state of one open requester. VLM_GetCharacterSelector creates it, passes it to the callback
// as user data and deletes it after the requester has ended. The list and the two outputs are
// plain pointers that the same function releases, as there is no destructor to do it.
struct Selector {
  TextAttributes attributes{};
  TVD_Output *output = nullptr;        // the grid's screen output
  TVD_Output *sampleOutput = nullptr;  // the sample's
  CharacterInsertFunc insert = nullptr;
  WindowHandle *requester = nullptr;
  List *blocks = nullptr;
  // The font's characters in the order the display library returned them. The block arrays keep
  // that order.
  std::vector<uint32_t> charset;
  // Indexed by block number: the table's blocks, then the uncategorised, then the favourites.
  uint32_t counts[kFavourites + 1] = {};
  // One array for each table block and one for the uncategorised, filled by blockCharacters when
  // the block is first shown. The favourites and the whole font have vectors of their own and no
  // slot here.
  std::vector<std::vector<uint32_t>> arrays = std::vector<std::vector<uint32_t>>(kUncategorised + 1);
  // Tells a block that was searched and found empty from one not yet searched. newFont must clear
  // it together with the arrays, or a block would go on showing the former font's characters.
  std::vector<bool> built = std::vector<bool>(kUncategorised + 1, false);
  // Zero means that nothing is chosen yet: the sample is not drawn and the choose button passes
  // nothing on.
  uint32_t chosen = 0;
  uint16_t current = kAllBlocks;
  // Rows are counted in lines of the grid, not in characters. The first character shown is number
  // topRow * columns of the current block.
  uint16_t columns = 1, visibleRows = 1, totalRows = 0, topRow = 0;
  uint16_t xdpi = 72, ydpi = 72;
  // Left, top, right and bottom of the usable area in pixels, with right and bottom inclusive.
  int16_t grid[4] = {};
  // The starting values differ from a top row of 0, so the first measureGrid that may touch the
  // bar does set it.
  uint16_t barShows[3] = {UINT16_MAX, UINT16_MAX, UINT16_MAX};  // total, visible and top row last set
  // Set once the font, the block list and the measures are in place. Until then the drawing
  // functions return at once, so an early draw message meets no half-built state.
  bool ready = false;
  std::string favouritesName;
  std::vector<uint32_t> favourites;
};

// The user data is the pointer that VLM_GetCharacterSelector gave to TV_DoRequester.
Selector *selectorOf(const WinMsg *message) { return reinterpret_cast<Selector *>(message->userdata); }

void setText(WindowHandle *requester, uint16_t id, const std::string &text) {
  TV_SetReqObjAttr(requester, id, CTRLATTR_String, text.c_str(), TAG_END);
}

// The user's favourites: the settings line's first word names the group,
// every further word is a code point.
void readFavourites(Selector &s) {
  int32_t count = 0;
  char **words = nullptr;
  // The count includes the word at index 0, so at least three words are needed: that one, the
  // group's name and one code. With fewer the name stays empty, and newFont then adds no
  // favourites entry.
  if (!TV_GetAppArgCV(vlmApp, "SETCHARACTERFAVORITES", &count, &words) || count < 3) return;
  s.favouritesName = words[1] ? words[1] : "";
  // A word that is not a number is kept as code 0, the result favouriteCode gives for it.
  for (int32_t n = 2; n < count; ++n) s.favourites.push_back(favouriteCode(words[n]));
}

// A linear search, run by newFont once for each character of the font. It suits the short list a
// user types into a settings line.
bool isFavourite(const Selector &s, uint32_t code) {
  return std::find(s.favourites.begin(), s.favourites.end(), code) != s.favourites.end();
}

// The font's code points, read through the measuring output with the
// attributes' look; none when the font cannot be read.
std::vector<uint32_t> fontCharacters(const TextAttributes &attributes) {
  std::vector<uint32_t> codes;
  TVD_Output *output = gd ? gd->measuringoutput : nullptr;
  MHandle handle = TV_MHAlloc(vlmApp, 0, 0);
  uint32_t length = 0;
  uint8_t *look = VLM_BuildTextAttr(&attributes, &length);
  // All three are needed before the output may be used. The attributes are set between the begin
  // and end calls, and before the character set is asked for, because the answer depends on the
  // font they select.
  if (output && handle && look) {
    TVD_BeginTileOutputA(output, nullptr);
    TVD_SetOutputAttr(output, OUTATTR_TextAttrs, look, OUTATTR_TextAttrsLength, length, TAG_END);
    const int32_t count = TVD_GetCharSet(output, handle);
    if (count > 0) {
      const auto *data = static_cast<const uint32_t *>(TV_MHLock(handle));
      // Copied while the handle is locked, because the handle is freed before the function
      // returns. A count of zero or less leaves the vector empty.
      codes.assign(data, data + count);
      TV_MHUnlock(handle);
    }
    TVD_EndTileOutput(output);
  }
  // Released outside the test above, since the look may have been built although the output or the
  // handle is missing.
  TV_MFree(look);
  if (handle) TV_MHFree(handle);
  return codes;
}

void addBlockEntry(Selector &s, const char *name, uint32_t count, uint16_t block) {
  // Empty groups get no entry, but the one for the whole font is kept even at zero. The list
  // therefore has a first entry that newFont can fall back on.
  if (!count && block != kAllBlocks) return;
  // Gives for example "Thai (1 glyph)" or "Thai (87 glyphs)".
  const std::string label = std::string(name) + " (" + std::to_string(count) + (count == 1 ? " glyph)" : " glyphs)");
  // The block number goes into the node because empty groups are left out, so a position in the
  // list says nothing about the block.
  TV_CreateNode(vlmApp, 1, NODEATTR_Name, label.c_str(), NODEATTR_UserData, uintptr_t{block}, NODEATTR_AddTail,
                s.blocks, TAG_END);
}

// Turns a block number into its position in the list, counted from 0, or -1 when the block has no
// entry. The callback goes the other way, from position to node to block number.
int32_t entryOf(const Selector &s, uint16_t block) {
  int32_t position = 0;
  for (void *node = TV_FirstNode(s.blocks); node; node = TV_NextNode(node), ++position)
    if (TV_GetNodeAttr(node, NODEATTR_UserData) == block) return position;
  return -1;
}

// One pass over the font's characters against the block ranges.
void newFont(Selector &s) {
  // The character set is replaced first, since the counts, the arrays and the list below are
  // derived from it. References that blockCharacters returned earlier must not be used past this
  // point.
  s.charset = fontCharacters(s.attributes);
  std::fill(std::begin(s.counts), std::end(s.counts), 0u);
  for (auto &array : s.arrays) array.clear();
  std::fill(s.built.begin(), s.built.end(), false);
  for (const uint32_t code : s.charset) {
    bool inBlock = false;
    for (uint16_t b = 0; b < kTableBlocks; ++b)
      if (code >= blockranges[b].first && code <= blockranges[b].last) ++s.counts[b], inBlock = true;
    const bool favourite = isFavourite(s, code);
    // A favourite is counted here as well as in its own block, so the groups' counts may add up to
    // more than the number of characters in the font.
    if (favourite) ++s.counts[kFavourites];
    if (!inBlock && !favourite) ++s.counts[kUncategorised];
  }
  // The widget lets go of the list before its nodes are freed, and gets it back at the end when
  // the new nodes are in place. Otherwise it would be left pointing at freed nodes.
  if (s.requester) TV_SetReqObjAttr(s.requester, ctl::kBlocks, CTRLATTR_List, nullptr, TAG_END);
  while (void *node = TV_FirstNode(s.blocks)) {
    TV_RemoveNode(node);
    TV_FreeNode(node);
  }
  addBlockEntry(s, "All", static_cast<uint32_t>(s.charset.size()), kAllBlocks);
  if (!s.favouritesName.empty()) addBlockEntry(s, s.favouritesName.c_str(), s.counts[kFavourites], kFavourites);
  for (uint16_t b = 0; b < kTableBlocks; ++b) addBlockEntry(s, blockranges[b].name, s.counts[b], b);
  addBlockEntry(s, kUncategorisedName, s.counts[kUncategorised], kUncategorised);
  // The user's block is kept if the new font has characters in it. If not, its entry is missing
  // and the choice falls back to the whole font, which was added first and so stands at position
  // 0.
  int32_t position = entryOf(s, s.current);
  if (position < 0) {
    s.current = kAllBlocks;
    position = 0;
  }
  if (s.requester)
    TV_SetReqObjAttr(s.requester, ctl::kBlocks, CTRLATTR_List, s.blocks, CTRLATTR_Current, position, TAG_END);
}

}  // namespace

namespace talvenor::vlm {

// Reads a code point in decimal or hexadecimal. Hexadecimal is marked by a leading x, with or
// without a 0 before it, or by a trailing h: "65", "0x41", "x41" and "41h" all give 65. Null, a
// word without digits and a number past 32 bits give 0.
uint32_t favouriteCode(const char *word) {
  if (!word) return 0;
  // Dropping one leading zero turns "0x41" into "x41", so a single test covers both forms. A
  // decimal number does not change its value by it, and a plain "0" ends as 0 through the last
  // line.
  if (*word == '0') ++word;
  const size_t length = std::strlen(word);
  const bool hex = *word == 'x' || *word == 'X' || (length && (word[length - 1] == 'h' || word[length - 1] == 'H'));
  if (*word == 'x' || *word == 'X') ++word;
  uint64_t value = 0;
  bool any = false;
  for (; *word; ++word) {
    int digit = -1;
    if (*word >= '0' && *word <= '9')
      digit = *word - '0';
    else if (hex && *word >= 'a' && *word <= 'f')
      digit = *word - 'a' + 10;
    else if (hex && *word >= 'A' && *word <= 'F')
      digit = *word - 'A' + 10;
    // Reading stops at the first character that is no digit, which also disposes of the trailing
    // h.
    if (digit < 0) break;
    // The sum is kept in 64 bits and tested after each digit, so it cannot wrap round before the
    // test sees it: the largest value before a step is 0xFFFFFFFF, and sixteen times that still
    // fits.
    value = value * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
    // A number past 32 bits is no code point.
    if (value > UINT32_MAX) return 0;
    any = true;
  }
  return any ? static_cast<uint32_t>(value) : 0;
}

}  // namespace talvenor::vlm

namespace {

// The characters a block shows: a table block's are found on first use.
const std::vector<uint32_t> &blockCharacters(Selector &s, uint16_t block) {
  // Static, because the function returns a reference that must outlive the call.
  static const std::vector<uint32_t> none;
  if (block == kAllBlocks) return s.charset;
  if (block == kFavourites) return s.favourites;
  if (block > kUncategorised) return none;
  if (!s.built[block]) {
    for (const uint32_t code : s.charset) {
      bool inside = false;
      // A table block takes the codes within its range. The uncategorised block works the other
      // way round: a code starts as accepted, and any range that holds it rules it out.
      if (block < kTableBlocks) {
        inside = code >= blockranges[block].first && code <= blockranges[block].last;
      } else {
        inside = true;
        for (const BlockRange &range : blockranges)
          if (code >= range.first && code <= range.last) inside = false;
      }
      if (inside) s.arrays[block].push_back(code);
    }
    // Set even when nothing was found, so an empty block is not searched again at each draw.
    s.built[block] = true;
  }
  return s.arrays[block];
}

// Drawing, measuring and clicking all go through here, so they agree on which character has which
// index.
const std::vector<uint32_t> &currentCharacters(Selector &s) { return blockCharacters(s, s.current); }

// The two compose keys that type a character, else a space.
std::string composeKeys(uint32_t character) {
  // The two tables end differently: this one at a row whose character is zero, the next at a row
  // without a handler. The first match wins, and the result is three characters long: key, space,
  // key.
  for (const ComposeRow *row = controlctable; row->character; ++row)
    if (row->character == character) return {row->first, ' ', row->second};
  for (const ComposeFuncRow *row = controlcfunctable; row->handler; ++row)
    if (row->character == character) return {row->first, ' ', row->second};
  return " ";
}

std::string glyphName(const Selector &s, uint32_t character) {
  TVD_Output *output = gd ? gd->measuringoutput : nullptr;
  if (!output) return {};
  // Zeroed, so that the result is an empty string if no name is written to it.
  std::vector<char> buffer(kGlyphNameRoom, 0);
  uint32_t length = 0;
  uint32_t look = 0;
  uint8_t *attributes = VLM_BuildTextAttr(&s.attributes, &look);
  if (!attributes) return {};
  TVD_BeginTileOutputA(output, nullptr);
  TVD_SetOutputAttr(output, OUTATTR_TextAttrs, attributes, OUTATTR_TextAttrsLength, look, TAG_END);
  // The request carries the buffer's size and the addresses where the length and the text go, so
  // both variables must live until the query has returned.
  const GetTagItem asked[] = {{UNIATTR_Name,
                               {TVD_UNIATTR_NAME, kGlyphNameRoom, reinterpret_cast<uintptr_t>(&length),
                                reinterpret_cast<uintptr_t>(buffer.data())}},
                              {TAG_END, {}}};
  TVD_GetUnicodeAttrEx(output, character, asked);
  TVD_EndTileOutput(output);
  TV_MFree(attributes);
  // The zero in the last byte makes the conversion to a string stop inside the buffer.
  buffer.back() = 0;  // a longer name is cut
  return buffer.data();
}

// The chosen character's glyph name, the character itself when it is one
// native byte, its compose keys and its code.
void showChosen(Selector &s) {
  const uint32_t c = s.chosen;
  setText(s.requester, ctl::kName, glyphName(s, c));
  char native[8] = {};
  uint8_t encoded[VNUM_MAXBYTES];
  const int32_t size = TV_MakeVNUM(encoded, c);
  // The code is converted to the current character set and accepted if it takes exactly one byte
  // there. Where that set is UTF-8, "A" is shown and "é", which needs two bytes, leaves a space.
  const bool one =
      TV_UnicodeToNativeBuffer(vlmApp, native, sizeof native, encoded, size, CSET_CURRENT) && std::strlen(native) == 1;
  setText(s.requester, ctl::kCharacter, one ? native : " ");
  setText(s.requester, ctl::kKeys, composeKeys(c));
  setText(s.requester, ctl::kCode, c >= 1 ? std::to_string(c) : " ");
}

// The grid's measures: whole quarter inches of its drawing area, less a
// margin of 2 pixels on every side.
void measureGrid(Selector &s, bool toBar = true) {
  const auto width = static_cast<int32_t>(TV_GetReqObjAttr(s.requester, ctl::kGrid, CTRLATTR_ViewWidth));
  const auto height = static_cast<int32_t>(TV_GetReqObjAttr(s.requester, ctl::kGrid, CTRLATTR_ViewHeight));
  s.grid[0] = s.grid[1] = 2;
  // The lower limit of 2 keeps at least one pixel in each direction, even for an area that has no
  // size yet.
  s.grid[2] = static_cast<int16_t>(std::max(2, width - 3));
  s.grid[3] = static_cast<int16_t>(std::max(2, height - 3));
  const int32_t across = s.grid[2] - s.grid[0] + 1, down = s.grid[3] - s.grid[1] + 1;
  // A width of 200 pixels gives edges 2 and 197, so 196 pixels across; at 72 dpi that is 196 * 4 /
  // 72 = 10 whole cells. There is at least one column, because the row count below and drawGrid
  // divide by this number.
  s.columns = static_cast<uint16_t>(std::max(1, across * kCellsPerInch / std::max<int32_t>(1, s.xdpi)));
  s.visibleRows = static_cast<uint16_t>(std::max(1, down * kCellsPerInch / std::max<int32_t>(1, s.ydpi)));
  const auto count = static_cast<uint32_t>(currentCharacters(s).size());
  // Rounded up, so a last row that is partly filled counts: with 10 columns, 100 characters make
  // 10 rows and 101 make 11. The limit keeps the result within 16 bits.
  s.totalRows = static_cast<uint16_t>(std::min<uint32_t>(UINT16_MAX, (count + s.columns - 1) / s.columns));
  // The scroll bar is told only of a change: setting it moves widgets,
  // which must not happen while the toolkit draws.
  const uint16_t shown[3] = {s.totalRows, s.visibleRows, s.topRow};
  // Without toBar the new measures are stored but barShows is left alone, so the next call that
  // may touch the bar still sees the difference and sets it.
  if (!toBar || std::equal(std::begin(shown), std::end(shown), std::begin(s.barShows))) return;
  std::copy(std::begin(shown), std::end(shown), std::begin(s.barShows));
  TV_SetReqObjAttr(s.requester, ctl::kGrid, CTRLATTR_Total, s.totalRows, CTRLATTR_ViewSize, s.visibleRows,
                   CTRLATTR_ScrollPos, s.topRow, TAG_END);
}

// The visible rows of the block's characters in quarter-inch cells; the
// blank spaces outlined, as they show no ink.
void drawGrid(Selector &s) {
  int32_t width = 0, height = 0;
  if (!s.ready || !beginGlyphArea(s.output, &width, &height)) return;
  // Measured again here, so that the rows and columns drawn fit the area as it is now. The bar is
  // left alone, as this runs inside a draw.
  measureGrid(s, false);
  // Moves the origin to the inner corner of the margin, so that cell positions below start at 0.
  TVD_Translate(s.output, glyphCoordX(s.output, s.grid[0]), glyphCoordY(s.output, s.grid[1]));
  uint32_t length = 0;
  uint8_t *look = setGlyphLook(s.output, &s.attributes, kGlyphSize, &length);
  const std::vector<uint32_t> &characters = currentCharacters(s);
  // The multiplication is done in size_t, as the product of two 16-bit numbers may not fit their
  // type. The limit by the block's size stops the loop inside a last row that is partly filled.
  const size_t last = std::min(characters.size(), (size_t{s.topRow} + s.visibleRows) * s.columns);
  for (size_t index = size_t{s.topRow} * s.columns; index < last; ++index) {
    const uint32_t code = characters[index];
    // With 10 columns and a top row of 1, index 25 lands in column 5 of row 2 - 1 = 1 on screen.
    const auto column = static_cast<COORD>(index % s.columns);
    const auto row = static_cast<COORD>(index / s.columns - s.topRow);
    const COORD advance = glyphAdvance(s.output, code, kGlyphSize);
    // The glyph is centred by its advance width, and one wider than the cell starts to the left of
    // it.
    const COORD x = column * kCell + (kCell - advance) / 2, baseline = row * kCell + kBaseline;
    // The space and the codes 0x2000 to 0x200B are the blanks; any other code is drawn as a glyph.
    if (code != ' ' && (code < 0x2000 || code > 0x200B)) {
      drawGlyph(s.output, x, baseline, code, advance);
      continue;
    }
    const COORD top = baseline - kBlankHeight;
    drawGlyphGuide(s.output, x, top, x + advance, top);
    drawGlyphGuide(s.output, x + advance, top, x + advance, baseline);
    drawGlyphGuide(s.output, x + advance, baseline, x, baseline);
    drawGlyphGuide(s.output, x, baseline, x, top);
    // The guide's stroke replaced the look's paint.
    if (look) TVD_SetOutputAttr(s.output, OUTATTR_TextAttrs, look, OUTATTR_TextAttrsLength, length, TAG_END);
  }
  endGlyphArea(s.output);
  TV_MFree(look);
}

// The chosen character large, on its baseline and between its two edges.
void drawSample(Selector &s) {
  int32_t width = 0, height = 0;
  if (!s.ready || !s.chosen || !beginGlyphArea(s.sampleOutput, &width, &height)) return;
  // The box is the area less 2 pixels on every side.
  const COORD left = glyphCoordX(s.sampleOutput, 2), top = glyphCoordY(s.sampleOutput, 2);
  const COORD boxWidth = glyphCoordX(s.sampleOutput, std::max(0, width - 4));
  const COORD boxHeight = glyphCoordY(s.sampleOutput, std::max(0, height - 4));
  // Sized by the shorter side, so the glyph's em fits both ways: a box of 100 by 60 pixels gives a
  // size of 48.
  const COORD size = std::min(boxWidth, boxHeight) * 4 / 5, inset = glyphCoordX(s.sampleOutput, kSampleInset);
  // The origin now lies on the baseline at the glyph's left edge, four fifths of the way down the
  // box. The guides below are therefore given relative to it, with negative heights above the
  // baseline.
  TVD_Translate(s.sampleOutput, left + inset, top + boxHeight * 4 / 5);
  uint32_t length = 0;
  uint8_t *look = setGlyphLook(s.sampleOutput, &s.attributes, size, &length);
  const COORD advance = glyphAdvance(s.sampleOutput, s.chosen, size);
  // Drawn before the guides, because a guide's stroke replaces the paint that the look has set.
  drawGlyph(s.sampleOutput, 0, 0, s.chosen, advance);
  const COORD above = -boxHeight * 4 / 5, below = boxHeight / 5;
  drawGlyphGuide(s.sampleOutput, -inset, 0, boxWidth - inset, 0);
  drawGlyphGuide(s.sampleOutput, 0, above, 0, below);
  drawGlyphGuide(s.sampleOutput, advance, above, advance, below);
  endGlyphArea(s.sampleOutput);
  TV_MFree(look);
}

void redrawAll(Selector &s) {
  redrawGlyphArea(s.output);
  redrawGlyphArea(s.sampleOutput);
}

// A click in the grid chooses the character under it.
void clickGrid(Selector &s, int32_t x, int32_t y) {
  // Brings the columns up to date first, so that the click is read with the same layout the grid
  // is drawn in.
  measureGrid(s);
  // The reverse of the layout in drawGrid. At 72 dpi with 10 columns and top row 3, a click at x
  // 100, y 40 gives column 98 * 4 / 72 = 5 and row 3 + 38 * 4 / 72 = 5, hence index 55.
  const int32_t column = (x - s.grid[0]) * kCellsPerInch / std::max<int32_t>(1, s.xdpi);
  const int32_t row = s.topRow + (y - s.grid[1]) * kCellsPerInch / std::max<int32_t>(1, s.ydpi);
  // The strip to the right of the last whole cell belongs to no column. Without this test a click
  // there would choose a character from the next row.
  if (column < 0 || column >= s.columns || row < 0) return;
  const auto index = static_cast<size_t>(row) * s.columns + static_cast<size_t>(column);
  const std::vector<uint32_t> &characters = currentCharacters(s);
  // Clicks past the last character are ignored, and so is a click on the character already chosen,
  // whose fields are up to date.
  if (index >= characters.size() || characters[index] == s.chosen) return;
  s.chosen = characters[index];
  showChosen(s);
}

void scrollGrid(Selector &s, uintptr_t how) {
  measureGrid(s);
  // The last top row that still fills the view. With 30 rows of which 8 are visible it is 22, so a
  // page down from 18 reaches 26 and is brought back to 22. If everything fits it is 0.
  const int32_t last = std::max(0, s.totalRows - s.visibleRows);
  // Held in a signed type, so that a step up from row 0 becomes negative and is clamped; in 16
  // unsigned bits it would wrap to the far end.
  int32_t top = s.topRow;
  switch (how) {
    case kPageUp: top -= s.visibleRows; break;
    case kPageDown: top += s.visibleRows; break;
    case kRowUp: --top; break;
    case kRowDown: ++top; break;
    case kGridMoved: top = static_cast<int32_t>(TV_GetReqObjAttr(s.requester, ctl::kGrid, CTRLATTR_ScrollPos)); break;
    default: break;
  }
  s.topRow = static_cast<uint16_t>(std::clamp(top, 0, last));
  TV_SetReqObjAttr(s.requester, ctl::kGrid, CTRLATTR_ScrollPos, s.topRow, TAG_END);
  // Records what the bar now shows. Otherwise measureGrid would see a difference at the next
  // scroll and write the old top row to the bar before the position the user moved it to is read.
  s.barShows[2] = s.topRow;
}

}  // namespace

// Handles the requester's messages: sizes lead to measuring, draw messages to the two areas, and
// control messages to the functions that change the state. Closing is answered before the state is
// fetched, as it needs none.
int32_t getcharacterselector_callback(WinMsg *message) {
  if (!message) return 0;
  if (message->type == WINMSG_CLOSE) return -1;
  Selector *s = selectorOf(message);
  if (!s) return 0;
  switch (message->type) {
    case WINMSG_SIZE:
    case WINMSG_REFRESH:
    case WINMSG_OPEN:
      // The grid's measures follow the area; the framework asks the areas
      // themselves to draw when they show or change size. Opening and
      // refreshing come inside a draw, when the scroll bar may not move.
      measureGrid(*s, message->type == WINMSG_SIZE);
      return 0;
    case WINMSG_DRAWCONTROL:
      if (message->id == ctl::kGrid) drawGrid(*s);
      if (message->id == ctl::kSample) drawSample(*s);
      return 0;
    case WINMSG_CONTROL: break;
    default: return 0;
  }
  switch (message->id) {
    case ctl::kChoose:
      // Without an insert function the return value 1 leaves the choice to
      // VLM_GetCharacterSelector, which reads it from the state afterwards. With one, the
      // character is handed over here and 0 is returned, so the user can go on choosing.
      if (!s->insert) return 1;
      if (s->chosen) s->insert(&s->attributes, s->chosen);
      return 0;
    case ctl::kClose: return -1;
    case ctl::kFonts: {
      char name[TEXT_NAMESIZE] = {};
      if (TVD_GetCurrentFont(gd->display, s->requester, ctl::kFonts, name) && name[0]) {
        TV_strncpy(s->attributes.fontName, name, TEXT_NAMESIZE - 1);
        // The user has now picked one definite font, so it no longer counts as mixed.
        // VLM_GetCharacterSelector tests this bit before it passes the font back to the caller.
        s->attributes.mixedBits[TEXTBIT_WORD(TABIT_FONT)] &= ~TEXTBIT_MASK(TABIT_FONT);
        // Must follow the change of name, since the characters are read with these attributes.
        newFont(*s);
        redrawAll(*s);
      }
      return 0;
    }
    case ctl::kBlocks:
      if (void *entry = TV_FindNodePos(
              s->blocks, static_cast<int32_t>(TV_GetReqObjAttr(s->requester, ctl::kBlocks, CTRLATTR_Current)))) {
        s->current = static_cast<uint16_t>(TV_GetNodeAttr(entry, NODEATTR_UserData));
        // Reset before measuring, so that the bar gets the new block's row count and its top
        // position together.
        s->topRow = 0;
        measureGrid(*s);
        redrawAll(*s);
      }
      return 0;
    case ctl::kGrid:
      if (message->data == kGridClick) {
        clickGrid(*s, message->x, message->y);
        // The grid does not mark the chosen character, so the sample is the one area to draw
        // again.
        redrawGlyphArea(s->sampleOutput);
      } else {
        scrollGrid(*s, message->data);
        redrawAll(*s);
      }
      return 0;
    default: return 0;
  }
}

// Opens the requester, runs it until it ends and releases everything. Returns 1 when a character
// was chosen, and then stores it if character is not null. Returns 0 when it was closed without a
// choice, when it could not be set up, and whenever an insert function is given, as that has
// received the characters already.
int32_t VLM_GetCharacterSelector(WindowHandle *parent, TextAttributes *attributes, uint32_t *character,
                                 int16_t fontflag, int16_t labelflag, CharacterInsertFunc insert) {
  WindowHandle *requester = TV_CreateRequester(vlmApp, REQ_CHARACTERSELECTOR);
  if (!requester) return 0;
  (void)parent;
  if (labelflag)
    if (const char *ok = TV_GetString(vlmApp, kStrings, kOkLabel))
      TV_SetReqObjAttr(requester, ctl::kChoose, CTRLATTR_Label, ok, TAG_END);
  if (insert)
    if (const char *close = TV_GetString(vlmApp, kStrings, kCloseLabel))
      TV_SetReqObjAttr(requester, ctl::kClose, CTRLATTR_Label, close, TAG_END);
  // Each step is tried only if the one before succeeded, so a failure leaves the later pointers
  // null. The sample's output comes last; if it exists nothing has failed, which is why the
  // cleanup below does not close it.
  auto *s = new (std::nothrow) Selector;
  List *blocks = s ? TV_CreateList(vlmApp, TAG_END) : nullptr;
  TVD_Output *output = blocks ? openGlyphArea(requester, ctl::kGrid) : nullptr;
  TVD_Output *sampleOutput = output ? openGlyphArea(requester, ctl::kSample) : nullptr;
  if (!s || !blocks || !output || !sampleOutput) {
    if (output) TVD_CloseOutput(output);
    if (blocks) TV_FreeList(blocks);
    delete s;
    TV_FreeRequester(requester);
    return 0;
  }
  s->blocks = blocks;
  s->output = output;
  s->sampleOutput = sampleOutput;
  s->requester = requester;
  s->insert = insert;
  // Works on a copy, so the caller's attributes stay as they are unless a choice is confirmed.
  if (attributes)
    s->attributes = *attributes;
  else
    VLM_DefaultTextAttributes(&s->attributes);
  // Must come before newFont, which counts the favourites and names their group.
  readFavourites(*s);
  // The resolution must be known before the grid is measured, as cells are a quarter inch wide and
  // high.
  VLM_GetRDPI(requester, &s->xdpi, &s->ydpi);
  // Text in several fonts has no single name to show, so the font control is then set without one.
  const bool fontMixed = s->attributes.mixedBits[TEXTBIT_WORD(TABIT_FONT)] & TEXTBIT_MASK(TABIT_FONT);
  TVD_SetFontList(gd->display, requester, ctl::kFonts, 0);
  TVD_SetCurrentFont(gd->display, requester, ctl::kFonts, fontMixed ? nullptr : s->attributes.fontName);
  newFont(*s);
  s->topRow = 0;
  measureGrid(*s);
  if (!fontflag) TV_SetReqObjAttr(requester, ctl::kFonts, CTRLATTR_Hidden, 1, TAG_END);
  s->ready = true;
  const WinMsg *ending = TV_DoRequester(requester, getcharacterselector_callback, reinterpret_cast<uintptr_t>(s));
  // Worked out before the requester is freed below. The choose button pressed with nothing
  // selected does not count as a choice.
  const bool chosen = !insert && ending && ending->type == WINMSG_CONTROL && ending->id == ctl::kChoose && s->chosen;
  int32_t result = 0;
  if (chosen) {
    if (character) *character = s->chosen;
    result = 1;
    const bool selectorMixed = s->attributes.mixedBits[TEXTBIT_WORD(TABIT_FONT)] & TEXTBIT_MASK(TABIT_FONT);
    // The font goes back to the caller if the font control was offered and a definite font is
    // known; the caller's mixed mark is then cleared to match. The other attributes are not
    // touched.
    if (fontflag && attributes && !selectorMixed) {
      std::memcpy(attributes->fontName, s->attributes.fontName, sizeof attributes->fontName);
      attributes->mixedBits[TEXTBIT_WORD(TABIT_FONT)] &= ~TEXTBIT_MASK(TABIT_FONT);
    }
  }
  // Taken down in order: the controls let go of their lists, the outputs are closed while the
  // requester still exists, and the block list is freed after it. The state goes last, since it
  // holds the pointers used here.
  TVD_ClearFontList(gd->display, requester, ctl::kFonts);
  TV_SetReqObjAttr(requester, ctl::kBlocks, CTRLATTR_List, nullptr, TAG_END);
  TVD_CloseOutput(s->sampleOutput);
  TVD_CloseOutput(s->output);
  TV_FreeRequester(requester);
  TV_FreeList(s->blocks);
  delete s;
  return result;
}

// The insert function of the Insert Character item, called by the callback for each character
// confirmed. It works through editor commands: the font is set first so that the character takes
// it, and the code is passed in decimal, 8364 for the euro sign.
void insertunicode_func(TextAttributes *attributes, uint32_t character) {
  // Missing attributes count as mixed, which also keeps the next line from reading through a null
  // pointer. A mixed or empty font name leaves the current font as it is.
  const bool fontMixed = !attributes || (attributes->mixedBits[TEXTBIT_WORD(TABIT_FONT)] & TEXTBIT_MASK(TABIT_FONT));
  if (!fontMixed && attributes->fontName[0]) CommandLine("SETFONT").word(attributes->fontName).run();
  CommandLine("INSERTCHAR").word("UNICODE").word(std::to_string(character).c_str()).run();
}

void Rinsert_special(void) {
  DWindow *window = CurDWindow;
  if (!window) return;
  TextAttributes *attributes = VLM_GetTSTextAttributes(nullptr);
  // The font control is shown and the choose button keeps its own label. No place for a character
  // is passed, because the insert function receives each one while the requester is open.
  VLM_GetCharacterSelector(window->window, attributes, nullptr, 1, 0, insertunicode_func);
  // Can be freed here because the selector kept a copy of the attributes and has ended by the time
  // the call returns.
  TV_MFree(attributes);
}
