// The resource file format: words and lines, and the lines of menus, string
// tables, language overlays and icons. Requester lines are read in
// rsrcreq.cpp. Resource files come from outside: a line the reader cannot
// use is passed over with a debug line, and the rest of the file loads.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <limits>
#include <new>

#include "TalvenorApp.h"
#include "rsrc_internal.h"

namespace rsrc = talvenor::app::rsrc;

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }
// The terminating zero counts as a line end, so a scan that stops at line ends also stops at the
// end of the text, and the last line needs no newline.
bool isLineEnd(char c) { return c == '\r' || c == '\n' || c == 0; }
bool endsWord(char c) { return isBlank(c) || isLineEnd(c); }
bool isSeparator(char c) { return c == '#' || c == ':'; }
bool isQuote(char c) { return c == '"' || c == '\''; }

const char *skipBlanks(const char *p) {
  while (isBlank(*p)) ++p;
  return p;
}

// A fixed buffer filled one character at a time; what does not fit is
// dropped and remembered, so that the word is cut but read to its end.
class BoundedText {
 public:
  explicit BoundedText(std::span<char> buffer) : buffer_(buffer) {}
  // The terminator is written only here, so the buffer is a C string only once the object is gone.
  // Callers keep each BoundedText in its own block and read the buffer after the block has closed.
  ~BoundedText() { buffer_[length_] = 0; }
  BoundedText(const BoundedText &) = delete;
  BoundedText &operator=(const BoundedText &) = delete;

  void put(char c) {
    // One place stays free for the terminator: a buffer of 8 takes 7 characters, and the eighth is
    // dropped and sets the cut mark.
    if (length_ + 1 < buffer_.size())
      buffer_[length_++] = c;
    else
      cut_ = true;
  }
  // The separator of a key stays its last character even when the key was
  // cut, so that the value after it is still read as a value.
  void putLast(char c) {
    // In a full buffer the separator replaces the last character kept. With a buffer of 8, the
    // word "ABCDEFGHIJ#" ends up as "ABCDEF#".
    if (length_ + 1 >= buffer_.size()) --length_;
    buffer_[length_++] = c;
  }
  bool cut() const { return cut_; }
  size_t length() const { return length_; }
  bool is(char c) const { return length_ == 1 && buffer_[0] == c; }

 private:
  std::span<char> buffer_;
  size_t length_ = 0;
  bool cut_ = false;
};

// Reads the value that starts directly at p, with no blanks skipped first, so a quote counts as
// one only when it follows the separator at once. A quoted text ends at the same kind of quote or
// at the line end, and may therefore hold blanks, separators and the other kind of quote.
// Characters that do not fit are still consumed, so p ends up behind the whole value.
const char *readValue(const char *p, bool restOfLine, BoundedText &value) {
  if (isQuote(*p)) {
    const char quote = *p++;
    while (!isLineEnd(*p) && *p != quote) value.put(*p++);
    // The loop may have stopped at the line end instead of a closing quote. The line end must stay
    // unread, or the caller would run on into the next line.
    if (*p == quote) ++p;
  } else if (restOfLine) {
    while (!isLineEnd(*p)) value.put(*p++);
  } else {
    while (!endsWord(*p)) value.put(*p++);
    if (isBlank(*p)) ++p;
  }
  return p;
}

// ------------------------------------------------------------ line numbers

uint32_t lineOf(RsrcParser *parser, const char *at) {
  if (!parser->countedto) return 0;
  // The count goes on from where the last call stopped, so the text is walked once however many
  // notes are written. A position before that point moves nothing and gets the count already
  // reached. A CR followed by LF is left to the LF, so the pair counts as one line.
  for (const char *p = parser->countedto; p < at; ++p)
    if (*p == '\n' || (*p == '\r' && p[1] != '\n')) ++parser->countedlines;
  parser->countedto = std::max(parser->countedto, at);
  return parser->countedlines;
}

// ------------------------------------------------------------------ lines

using LineHandler = void (*)(const char **, RsrcParser *);

struct Keyword {
  const char *word;
  LineHandler handler;
};

// Keys are compared as whole words without regard to case, so ICON does not catch ICONMASK and the
// order of the entries does not matter. A handler has to leave the cursor behind its line, rows
// included, because the reading loops take whatever follows as a new top line.
constexpr Keyword kKeywords[] = {
    {"MENU", parse_menu},         {"MTITLE", parse_mtitle},           {"MITEM", parse_mitem},
    {"MSUB", parse_msub},         {"STRINGTABLE", parse_stringtable}, {"STRINGITEM", parse_stringitem},
    {"STRING", parse_string},     {"CONTEXT", parse_string},          {"REPLACE", parse_replacestring},
    {"=", parse_replacestring},   {"REQUESTER", parse_requester},     {"ICON", parse_icon},
    {"ICONMASK", parse_iconmask}, {"ICONPART", parse_iconpart},
};

const Keyword *findKeyword(const RsrcParser *parser) {
  auto found = std::ranges::find_if(kKeywords, [parser](const Keyword &k) { return rsrc::keyIs(parser, k.word); });
  return found == std::end(kKeywords) ? nullptr : found;
}

// Lines that name no keyword on purpose are passed over quietly: the
// LANGUAGE head and the #DEFAULT lines of a language file, and remarks,
// which begin with '#' or ';'.
bool isQuietLine(const RsrcParser *parser) {
  // The '#' is a separator and ends the key it belongs to, so a line "#DEFAULT" arrives as key "#"
  // with value "DEFAULT". Testing the first character of the key is therefore enough.
  return rsrc::keyIs(parser, "LANGUAGE") || parser->key[0] == '#' || parser->key[0] == ';';
}

void readTopLine(const char **cursor, RsrcParser *parser) {
  // Kept because handlers move the cursor on before they report, and a note about the line as a
  // whole still has to point at its start.
  parser->linestart = *cursor;
  // This fails only when nothing but blanks is left before the line end. parseline then steps over
  // the line end, without which the reading loop would stand still on an empty line.
  if (!parseseg(cursor, parser)) {
    parseline(cursor);
    return;
  }
  if (const Keyword *keyword = findKeyword(parser)) {
    keyword->handler(cursor, parser);
    return;
  }
  if (!isQuietLine(parser)) rsrc::note(parser, parser->linestart, "unknown keyword ", parser->key);
  parseline(cursor);
}

// -------------------------------------------------------------------- menus

struct MenuWords {
  uint16_t id = 0;
  uint16_t platforms = 0;
  uint16_t label = 0;
  uint16_t hint = 0;
  uint16_t flags = 0;
  uint16_t modifiers = 0;
  int16_t key = 0;
  bool subitems = false;
  bool bad = false;
};

uint16_t idOf(const RsrcMenuNode *node) { return node ? node->id : 0; }

// The words of an MITEM or MSUB line; `numbers` are the context numbers of
// its texts, whose item or sub-item place (`idPlace`) follows the # word.
MenuWords readItemWords(const char **cursor, RsrcParser *parser, std::array<uint16_t, 4> numbers, size_t idPlace,
                        bool subitems) {
  // The texts are numbered and stored while the words are read, before the caller looks at the
  // platforms. A line meant for another platform thus uses up its string numbers too, and the
  // numbers of later texts do not depend on the platform.
  MenuWords words;
  while (parseseg(cursor, parser)) {
    if (rsrc::keyIs(parser, "#")) {
      auto id = rsrc::idValue(parser, parser->value, *cursor);
      // An unusable number also leaves the id at 0, which otherwise means a separator. The bad
      // mark keeps the callers from adding a separator in place of the broken item.
      if (!id) words.bad = true;
      // The number goes into the context as well, so a text after the # word is filed under the
      // item itself. For sub-item 41 of item 40 under title 3 in menu 2, the context numbers are
      // 2, 3, 40, 41. A text placed before the # word gets 0 in that place.
      words.id = numbers[idPlace] = id.value_or(0);
    } else if (uint16_t bits = rsrc::platformBits(parser)) {
      words.platforms |= bits;
    } else if (rsrc::keyIs(parser, "L:")) {
      // The first label wins. Reading a second one would take another string number that no item
      // refers to.
      if (!words.label)
        words.label = rsrc::autoString(parser, parser->value, RSRC_CONTEXT_MENU, numbers, RSRC_CONTEXT_LABEL);
    } else if (rsrc::keyIs(parser, ":")) {
      if (!words.hint)
        words.hint = rsrc::autoString(parser, parser->value, RSRC_CONTEXT_MENU, numbers, RSRC_CONTEXT_HINT);
    } else if (rsrc::keyIs(parser, "K:")) {
      parse_kbe(parser->value, &words.modifiers, &words.key);
    } else if (rsrc::keyIs(parser, "CHECK")) {
      words.flags |= RSRCMENU_CHECK;
    } else if (rsrc::keyIs(parser, "RADIO")) {
      words.flags |= RSRCMENU_RADIO;
    } else if (subitems && rsrc::keyIs(parser, "SUBITEMS")) {
      words.subitems = true;
    }
  }
  return words;
}

// An item or separator under a title or item, or on the bar itself.
RsrcMenuNode *addMenuNode(RsrcParser *parser, RsrcMenuNode *parent, const MenuWords &words) {
  // Id 0 stands for a separator, and whatever else the line said is left out of the node.
  const bool separator = words.id == 0;
  RsrcMenuNode *node = separator ? addrsrc_menuitem(parser->handle, parent, 0, 0, 0, 0, 0, 0)
                                 : addrsrc_menuitem(parser->handle, parent, words.id, words.label, words.hint,
                                                    words.flags, words.modifiers, words.key);
  // Without a parent the node is linked into the bar's own list here, so parser->menubar must be
  // set. parse_mitem checks that before it calls, and parse_msub passes an item as parent.
  if (node && !parent) TV_AddNodeTail(parser->menubar->nodes, node);
  return node;
}

// A list to which items are added at run time.
void giveSubitemList(RsrcMenuNode *node) {
  // An existing list is kept. The type changes only once a list is there, so a failed allocation
  // leaves an ordinary item rather than a submenu without a list.
  if (!node->children && !(node->children = TV_CreateList(nullptr, TAG_END))) return;
  node->type = RSRCMENU_SUBMENU;
}

// -------------------------------------------------------------------- icons

// Row lines of an ICONMASK or ICONPART: the first word of each, or an empty
// text for a line of blanks. A row with a character that is no hexadecimal
// digit is reported and read as empty.
class RowReader {
 public:
  RowReader(const char **cursor, RsrcParser *parser) : cursor_(cursor), parser_(parser) {}

  std::string_view next() {
    // Once the text has run out, each further row is empty and the note is written only the first
    // time. Otherwise an icon of 48 missing rows would give 48 notes.
    if (!**cursor_) {
      if (!reported_) rsrc::note(parser_, *cursor_, "text ends inside the rows of an icon");
      reported_ = true;
      return {};
    }
    const char *line = *cursor_;
    std::string_view row;
    // The row is a view into parser->key and holds only until the next word is read. The row
    // readers copy it into RowDigits at once.
    if (parseseg(cursor_, parser_)) row = parser_->key;
    if (!std::ranges::all_of(row, [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; })) {
      rsrc::note(parser_, line, "bad hexadecimal in icon row ", parser_->key);
      row = {};
    }
    // parseline passes over a whole run of line ends, so a line with nothing in it is not counted
    // as a row. An empty row has to be written as a line of blanks.
    parseline(cursor_);
    return row;
  }

  void skip(uint32_t rows) {
    // Rows of an unused icon still have to be consumed, or the top-level loop would read them as
    // keywords. Stopping at the end of the text keeps a large height from looping on for nothing.
    for (uint32_t i = 0; i < rows && **cursor_; ++i) parseline(cursor_);
  }

 private:
  const char **cursor_;
  RsrcParser *parser_;
  bool reported_ = false;
};

constexpr uint32_t kPalette4[4] = {0x000000, 0x555555, 0xAAAAAA, 0xFFFFFF};
constexpr uint32_t kPalette16[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0x808080,
                                     0xC0C0C0, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

constexpr std::array<uint32_t, 256> makePalette256() {
  std::array<uint32_t, 256> palette{};
  constexpr uint32_t ramp[10] = {0x11, 0x22, 0x44, 0x55, 0x77, 0x88, 0xAA, 0xBB, 0xDD, 0xEE};
  // Four ramps of ten follow entry 0, which stays black: greys in 1 to 10, then the blue, green
  // and red bytes in 11 to 40. Ramp value 0x44 gives grey 0x444444 at index 3 and blue 0x000044 at
  // index 13.
  for (uint32_t i = 0; i < 10; ++i) {
    palette[1 + i] = ramp[i] * 0x010101;
    palette[11 + i] = ramp[i];
    palette[21 + i] = ramp[i] << 8;
    palette[31 + i] = ramp[i] << 16;
  }
  // The remaining entries are the 6 by 6 by 6 colour cube in steps of 0x33, without black, which
  // entry 0 already holds. That makes 215 colours from index 41 (0x000033) to index 255
  // (0xFFFFFF), exactly the rest of the table.
  uint32_t index = 41;
  for (uint32_t r = 0; r < 6; ++r)
    for (uint32_t g = 0; g < 6; ++g)
      for (uint32_t b = 0; b < 6; ++b)
        if (r | g | b) palette[index++] = (r * 0x33) << 16 | (g * 0x33) << 8 | b * 0x33;
  return palette;
}
// Built at compile time, so reading icons costs only a lookup, and an index past the end of the
// array would not compile.
constexpr std::array<uint32_t, 256> kPalette256 = makePalette256();

// Pointer and sizes are cleared together: the image reader takes a non-null mask as a sign that
// maskwidth and maskheight describe it.
void dropMask(RsrcParser *parser) {
  TV_MFree(parser->mask);
  parser->mask = nullptr;
  parser->maskwidth = parser->maskheight = 0;
}

// The plain numbers that start an ICONMASK or ICONPART line, then its
// platform words.
template <size_t N>
uint16_t readIconWords(const char **cursor, RsrcParser *parser, std::array<uint16_t, N> &numbers) {
  uint16_t platforms = 0;
  // Words count by position: the first N are read as numbers whatever they look like, and only
  // those after them can name platforms. "ICONPART 4 16 16 WIN" gives depth 4, width 16, height 16
  // and the WIN bit. Numbers the line leaves out stay 0, which the callers treat as an icon they
  // cannot use.
  for (size_t i = 0; parseseg(cursor, parser); ++i) {
    if (i < N)
      numbers[i] = static_cast<uint16_t>(rsrc::number(parser->key));
    else
      platforms |= rsrc::platformBits(parser);
  }
  return platforms;
}

bool iconSizeFits(RsrcParser *parser, uint16_t width, uint16_t height) {
  if (width <= RSRC_ICONMAXSIDE && height <= RSRC_ICONMAXSIDE) return true;
  // The cursor is already at the first row when this is called, so the note uses the start of the
  // icon line.
  rsrc::note(parser, parser->linestart, "icon larger than the largest icon");
  return false;
}

// The digits of a row (a word, so no longer than a key) as numbers, read
// once for the row rather than once for each of its pixels: icons are read
// at every start.
class RowDigits {
 public:
  explicit RowDigits(std::string_view hex) : count_(std::min(hex.size(), digits_.size())) {
    for (size_t i = 0; i < count_; ++i) digits_[i] = static_cast<uint8_t>(readhex(static_cast<unsigned char>(hex[i])));
  }

  // `count` bits from bit `offset` on, the most significant first; nothing
  // when the digits end before them.
  std::optional<uint32_t> bits(size_t offset, unsigned count) const {
    // Four bits per digit: a row "F0" holds 8 bits, so at depth 1 pixels 0 to 7 have a value and
    // pixel 8 has none.
    if (offset + count > count_ * 4) return std::nullopt;
    uint32_t value = 0;
    // Each turn takes as many bits as the current digit still has, or as are still wanted. For one
    // bit at offset 5, digit 1 is used with one bit before it; if that digit is 4 (0100), it is
    // shifted right by 2 and gives 1. An 8-bit pixel takes two turns of four bits, the higher
    // digit first.
    for (size_t bit = offset, end = offset + count; bit < end;) {
      const auto before = static_cast<unsigned>(bit % 4);
      const auto take = static_cast<unsigned>(std::min<size_t>(4 - before, end - bit));
      value = value << take | ((uint32_t{digits_[bit / 4]} >> (4 - before - take)) & ((1u << take) - 1));
      bit += take;
    }
    return value;
  }

 private:
  // Left without initial values, since clearing it for each row would be wasted work. Only the
  // first count_ entries are filled, and the length test in bits() keeps reads within them.
  std::array<uint8_t, RSRC_KEYSIZE> digits_;
  size_t count_;
};

// The RRGGBB colour of pixel x of a row, by depth.
std::optional<uint32_t> pixelColour(const RowDigits &row, uint16_t depth, size_t x) {
  // The bit count asked for matches the size of the palette, so a table lookup cannot run past its
  // end. An unknown depth gives no colour for any pixel, and the image keeps the pixels it was
  // created with.
  switch (depth) {
    case 1:
      // At depth 1 a set bit is black and a clear bit is white.
      if (auto v = row.bits(x, 1)) return *v ? 0x000000u : 0xFFFFFFu;
      return std::nullopt;
    case 2:
      if (auto v = row.bits(x * 2, 2)) return kPalette4[*v];
      return std::nullopt;
    case 4:
      if (auto v = row.bits(x * 4, 4)) return kPalette16[*v];
      return std::nullopt;
    case 8:
      if (auto v = row.bits(x * 8, 8)) return kPalette256[*v];
      return std::nullopt;
    case 12:
      // Three digits make a pixel, and each is doubled to fill its byte: F80 becomes 0xFF8800.
      if (auto v = row.bits(x * 12, 12))
        return ((*v >> 8) & 0xF) * 0x110000 + ((*v >> 4) & 0xF) * 0x1100 + (*v & 0xF) * 0x11;
      return std::nullopt;
    case 24: return row.bits(x * 24, 24);
    default: return std::nullopt;
  }
}

void readMaskRows(RowReader &rows, RsrcParser *parser) {
  for (uint16_t y = 0; y < parser->maskheight; ++y) {
    const RowDigits row(rows.next());
    uint8_t *out = parser->mask + size_t{y} * parser->maskwidth;
    // A pixel beyond the digits of its row is not written and keeps what the buffer held.
    for (uint16_t x = 0; x < parser->maskwidth; ++x)
      if (auto bit = row.bits(x, 1)) out[x] = *bit ? 255 : 0;
  }
}

void readImageRows(RowReader &rows, RsrcParser *parser, RsrcIconImage *image) {
  const bool masked = parser->mask != nullptr;
  for (uint16_t y = 0; y < image->height; ++y) {
    const RowDigits row(rows.next());
    // Four bytes per pixel in the order red, green, blue, alpha, with no padding between rows. The
    // size_t keeps the product from being computed in int.
    uint8_t *out = image->pixels + size_t{y} * image->width * 4;
    for (uint16_t x = 0; x < image->width; ++x, out += 4) {
      auto colour = pixelColour(row, image->depth, x);
      // Skipping leaves all four bytes as they were, alpha included. The loop header still moves
      // out forward, so the pixels after this one stay in place.
      if (!colour) continue;
      out[0] = static_cast<uint8_t>(*colour >> 16);
      out[1] = static_cast<uint8_t>(*colour >> 8);
      out[2] = static_cast<uint8_t>(*colour);
      // The mask index stays inside the mask only because parse_iconpart drops a mask whose size
      // differs from the image. Without a mask each pixel that has a colour is opaque.
      out[3] = masked ? parser->mask[size_t{y} * parser->maskwidth + x] : 255;
    }
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Helpers of the resource reader's files.

bool rsrc::keyIs(const RsrcParser *parser, const char *word) { return TV_stricmp(parser->key, word) == 0; }

int32_t rsrc::number(const char *text) { return TV_AtoI(text); }

namespace {

// A # number without the wrap-around of 32-bit reading, for range checks.
int64_t wideNumber(std::string_view text) {
  const bool negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    // Capped at one above the largest 32-bit number after each digit, so a run of digits of any
    // length cannot overflow, and the result is still too large for the ranges checked here.
    value = std::min<int64_t>(value * 10 + (c - '0'), std::numeric_limits<int32_t>::max() + int64_t{1});
  }
  return negative ? -value : value;
}

std::optional<uint16_t> ranged(RsrcParser *parser, const char *text, const char *cursor, int64_t maximum) {
  // Reading stops at the first character that is no digit, so "12abc" is 12 and a text without
  // digits is 0. That 0 passes the check; callers for which 0 is no usable id test for it
  // themselves. "70000" or "-5" gives a note and no value.
  const int64_t value = wideNumber(text);
  if (value >= 0 && value <= maximum) return static_cast<uint16_t>(value);
  rsrc::note(parser, cursor, "number out of range ", text);
  return std::nullopt;
}

}  // namespace

std::optional<uint16_t> rsrc::idValue(RsrcParser *parser, const char *text, const char *cursor) {
  return ranged(parser, text, cursor, std::numeric_limits<uint16_t>::max());
}

// The upper limit is 32767 here, half the range of idValue, although the result has the same
// unsigned type.
std::optional<uint16_t> rsrc::iconValue(RsrcParser *parser, const char *text, const char *cursor) {
  return ranged(parser, text, cursor, std::numeric_limits<int16_t>::max());
}

uint16_t rsrc::platformBits(const RsrcParser *parser) {
  static constexpr struct {
    const char *word;
    uint16_t bit;
  } platforms[] = {
      {"WIN", RSRC_PLATFORM_WIN}, {"GTK", RSRC_PLATFORM_GTK}, {"MUI", RSRC_PLATFORM_MUI}, {"OSX", RSRC_PLATFORM_OSX}};
  constexpr uint16_t all = RSRC_PLATFORM_WIN | RSRC_PLATFORM_GTK | RSRC_PLATFORM_MUI | RSRC_PLATFORM_OSX;
  // Used below as an offset too: true skips the leading '-', so "-WIN" is compared as "WIN" and
  // gives the bits of the three other platforms. A word that is no platform gives 0, which lets
  // callers use the result as the test itself.
  const bool except = parser->key[0] == '-';
  for (const auto &platform : platforms)
    if (TV_stricmp(parser->key + except, platform.word) == 0)
      return except ? static_cast<uint16_t>(all & ~platform.bit) : platform.bit;
  return 0;
}

// A mask of 0 means that the line named no platform, and such a line applies everywhere.
bool rsrc::platformUsed(uint16_t mask) { return mask == 0 || (mask & RSRC_PLATFORM_HERE) != 0; }

uint16_t rsrc::autoString(RsrcParser *parser, const char *text, uint16_t kind, std::span<const uint16_t, 4> numbers,
                          uint16_t type) {
  // An empty text takes no number, and 0 tells the caller that there is no text.
  if (!text || !*text) return 0;
  const uint16_t id = parser->nextstringid++;
  // After 65535 the counter wraps to 0, which would read as "no text", so numbering starts again
  // at 1.
  if (parser->nextstringid == 0) {
    note(parser, parser->linestart, "more texts than table 100 can number");
    parser->nextstringid = 1;
  }
  RsrcString *string = parser->autostrings ? rsrc::addString(parser, parser->autostrings, id, text) : nullptr;
  if (!string) return 0;
  // Only a string without a context gets one. If the number was already in the list, addString
  // returned the existing string, and its context stays.
  if (string->context == 0) setstringcontext(string, kind, numbers[0], numbers[1], numbers[2], numbers[3], type);
  return id;
}

void rsrc::note(RsrcParser *parser, const char *at, const char *what, const char *word) {
  const RsrcHandle *handle = parser->handle;
  char language[RSRC_LANGTEXTSIZE] = "";
  // The language is named only for an overlay, so that a line number can be matched to the right
  // text: each overlay counts its lines from 1.
  if (handle && parser->language != handle->defaultlanguage) RSRC_BuildLanguageString(parser->language, language);
  TV_dprintf(handle ? handle->app : nullptr, "resource file %s%s%s line %u: %s%s\n", handle ? handle->path : "",
             language[0] ? " overlay " : "", language, lineOf(parser, at), what, word);
}

namespace {

// The index of one language, filled from its list when the pass first
// meets it; the list's first string of an id holds the id's slot.
std::vector<RsrcString *> &idsOf(RsrcStringIndex &index, const RsrcStringLanguage *language) {
  // The entry exists as soon as this returns, even if the filling below runs out of memory. A
  // later call would then take the half-filled vector as complete, which is why addString gives up
  // the whole index on bad_alloc.
  auto [entry, fresh] = index.languages.try_emplace(language);
  std::vector<RsrcString *> &ids = entry->second;
  for (void *node = fresh ? TV_FirstNode(language->strings) : nullptr; node; node = TV_NextNode(node)) {
    auto *string = static_cast<RsrcString *>(node);
    if (string->id >= ids.size()) ids.resize(size_t{string->id} + 1, nullptr);
    if (!ids[string->id]) ids[string->id] = string;
  }
  return ids;
}

}  // namespace

RsrcString *rsrc::addString(RsrcParser *parser, RsrcStringLanguage *language, uint16_t id, const char *text) {
  if (!parser->stringindex || !language) return addrsrc_string(parser->handle, language, id, text);
  try {
    auto &ids = idsOf(*parser->stringindex, language);
    // A string already there is returned with its old text, so on this path the first text given
    // for an id wins.
    if (id < ids.size() && ids[id]) return ids[id];
    // The slot is made before the string is appended. Growing the vector can fail, and failing
    // afterwards would leave a string in the list that the catch block then adds again.
    if (id >= ids.size()) ids.resize(size_t{id} + 1, nullptr);
    RsrcString *string = appendString(parser->handle, language, id, text);
    ids[id] = string;
    return string;
  } catch (const std::bad_alloc &) {
    parser->stringindex = nullptr;  // possibly half filled: the rest of the pass searches the lists
    return addrsrc_string(parser->handle, language, id, text);
  }
}

std::string rsrc::resolveEscapes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Both characters of a known escape are consumed together, so two backslashes followed by n
    // become a backslash and an n, not a newline. Unknown escapes and a single backslash at the
    // end stay as they are.
    if (text[i] == '\\' && i + 1 < text.size()) {
      const char next = text[i + 1];
      if (next == '\\' || next == 't' || next == 'n') {
        out += next == '\\' ? '\\' : next == 't' ? '\t' : '\n';
        ++i;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

// ---------------------------------------------------------------------------
// Words and lines.

int32_t parseseg(const char **cursor, RsrcParser *parser) {
  if (!cursor || !*cursor || !parser) return 0;
  // Splits one word into key and value, the separator staying with the key: "#12" gives "#" and
  // "12", "M#3" gives "M#" and "3", and "MITEM" has an empty value. Both buffers are rewritten on
  // each call, so callers have to use or copy a value before they read on.
  const char *p = skipBlanks(*cursor);
  bool cut = false;
  bool valueWord = false;
  size_t keyLength;
  {
    BoundedText key(parser->key);
    while (!endsWord(*p) && !isSeparator(*p)) key.put(*p++);
    if (isSeparator(*p)) {
      key.putLast(*p++);
      valueWord = true;
    }
    cut = key.cut();
    keyLength = key.length();
  }
  {
    BoundedText value(parser->value);
    // Only a bare ":" takes the rest of the line as its value, so an unquoted text after it must
    // come last. After "L:" or "K:" an unquoted value ends at the first blank.
    if (valueWord) p = readValue(p, keyLength == 1 && parser->key[0] == ':', value);
    cut = cut || value.cut();
  }
  // Reported only after both blocks have closed, because the key gets its terminator there.
  if (cut) rsrc::note(parser, p, "word cut to fit ", parser->key);
  *cursor = skipBlanks(p);
  // The key is empty only at the line end, where the cursor then stays. Loops over parseseg
  // therefore end within their line, and parseline is left to step over it.
  return keyLength > 0 ? 1 : 0;
}

int32_t parsearg(const char **cursor, RsrcParser *parser) {
  if (!cursor || !*cursor || !parser) return 0;
  const char *p = skipBlanks(*cursor);
  // Decided before reading, so that an empty quoted text counts as an argument. '#' and ':' have
  // no special meaning here and may stand in an unquoted argument.
  const bool present = !isLineEnd(*p);
  bool cut;
  {
    BoundedText value(parser->value);
    if (isQuote(*p)) {
      const char quote = *p++;
      while (!isLineEnd(*p) && *p != quote) value.put(*p++);
      if (*p == quote) ++p;
    } else {
      while (!endsWord(*p)) value.put(*p++);
      if (isBlank(*p)) ++p;
    }
    cut = value.cut();
  }
  if (cut) rsrc::note(parser, p, "argument cut to fit");
  *cursor = skipBlanks(p);
  return present ? 1 : 0;
}

void parseline(const char **cursor) {
  if (!cursor || !*cursor) return;
  // Goes past the rest of the line and any run of line ends after it, so empty lines are swallowed
  // with the line before them. At the end of the text the cursor stays on the terminator.
  const char *p = *cursor;
  while (!isLineEnd(*p)) ++p;
  while (*p == '\r' || *p == '\n') ++p;
  *cursor = p;
}

int32_t readhex(int32_t character) {
  if (character >= '0' && character <= '9') return character - '0';
  if (character >= 'A' && character <= 'F') return character - 'A' + 10;
  if (character >= 'a' && character <= 'f') return character - 'a' + 10;
  return 0;
}

void parseerror(void) {}

namespace {

RsrcParser *newParser(RsrcHandle *handle, uint32_t language, const char *text, uint16_t firstString) {
  auto *parser = rsrc::counted(static_cast<RsrcParser *>(TV_MAlloc(handle->app, sizeof(RsrcParser))));
  if (!parser) return nullptr;
  // Fields not set here, such as the mask, the current menu bar and the current icon, are later
  // tested for null or freed, so the allocation has to come back cleared.
  parser->handle = handle;
  parser->language = language;
  // Without the table or its language, autostrings stays null. autoString then returns 0 and
  // STRING lines add nothing, while the rest of the file still loads.
  if (RsrcStringTable *table = addrsrc_stringtable(handle, RSRC_TABLE_AUTO))
    parser->autostrings = addrsrc_stringlanguage(handle, table, language);
  parser->contexttype = RSRC_CONTEXT_LABEL;
  parser->nextstringid = firstString;
  parser->countedto = text;
  parser->countedlines = 1;
  return parser;
}

void freeParser(RsrcParser *parser) {
  dropMask(parser);
  TV_MFree(parser);
}

}  // namespace

int32_t parsersrcfile(RsrcHandle *handle, uint32_t language) {
  if (!handle) return 0;
  const char *cursor = handle->text ? handle->text : "";
  RsrcParser *parser = newParser(handle, language, cursor, 1);
  if (!parser) return 0;
  RsrcStringIndex index;
  // The parser only borrows the index, which lives in this call's frame. Running out of memory
  // sets the pointer to null, and the readers then search the lists.
  parser->stringindex = &index;
  // Only the file itself is indexed; an overlay is read whole.
  const bool indexed = language == handle->defaultlanguage && rsrc::indexing(handle);
  while (*cursor) {
    // A true result means there is nothing to read here, and the loop tests the cursor again, so
    // beginLine must have moved it.
    if (indexed && rsrc::beginLine(parser, &cursor)) continue;
    const char *start = cursor;
    // Taken before the line is read, because its texts move the counter on. Together with the span
    // of the line it is the kind of start value parseSpan takes to give the same texts the same
    // numbers.
    const uint16_t firstString = parser->nextstringid;
    readTopLine(&cursor, parser);
    if (indexed) rsrc::endLine(parser, start, cursor, firstString);
  }
  freeParser(parser);
  return 1;
}

uint16_t rsrc::parseSpan(RsrcHandle *handle, const char *text, const char *begin, const char *end,
                         uint16_t firstString) {
  // The count of lines starts at text, not at begin, so notes give the line within the whole text.
  RsrcParser *parser = newParser(handle, handle->defaultlanguage, text, firstString);
  if (!parser) return firstString;
  RsrcStringIndex index;
  parser->stringindex = &index;
  // The end is checked only between top lines. An icon whose rows reach past it is still read
  // whole, so the span should start and end where top lines do.
  const char *cursor = begin;
  while (cursor < end && *cursor) readTopLine(&cursor, parser);
  // Returned so that the caller can go on numbering behind the texts of this span. If no parser
  // could be made, firstString comes back unchanged.
  const uint16_t next = parser->nextstringid;
  freeParser(parser);
  return next;
}

// ---------------------------------------------------------------------------
// Menus.

void parse_menu(const char **cursor, RsrcParser *parser) {
  if (parseseg(cursor, parser) && rsrc::keyIs(parser, "#")) {
    auto id = rsrc::idValue(parser, parser->value, *cursor);
    if (id.value_or(0) != 0) {
      if (RsrcMenuBar *bar = addrsrc_menubar(parser->handle, *id)) {
        parser->menubar = bar;
        // Titles and items belong to the bar before, and lines that follow must not attach to
        // them. When the number or the bar is unusable, bar and position stay as they were.
        parser->title = parser->item = parser->subitem = nullptr;
      }
    }
  }
  parseline(cursor);
}

void parse_mtitle(const char **cursor, RsrcParser *parser) {
  if (!parser->menubar || !parseseg(cursor, parser) || !rsrc::keyIs(parser, "#")) {
    parseline(cursor);
    return;
  }
  const auto id = rsrc::idValue(parser, parser->value, *cursor);
  if (id.value_or(0) == 0) {
    parseline(cursor);
    return;
  }
  // Done before the line is known to be usable, so that an MSUB after this title cannot attach to
  // an item of the title before it.
  parser->item = parser->subitem = nullptr;
  const std::array<uint16_t, 4> numbers = {parser->menubar->id, *id, 0, 0};
  uint16_t platforms = 0, label = 0, hint = 0;
  while (parseseg(cursor, parser)) {
    if (uint16_t bits = rsrc::platformBits(parser))
      platforms |= bits;
    else if (rsrc::keyIs(parser, "L:") && !label)
      label = rsrc::autoString(parser, parser->value, RSRC_CONTEXT_MENU, numbers, RSRC_CONTEXT_LABEL);
    else if (rsrc::keyIs(parser, ":") && !hint)
      hint = rsrc::autoString(parser, parser->value, RSRC_CONTEXT_MENU, numbers, RSRC_CONTEXT_HINT);
  }
  // A title needs a label, and a line without one adds nothing.
  if (rsrc::platformUsed(platforms) && label) {
    if (RsrcMenuNode *title = addrsrc_menu(parser->handle, parser->menubar, *id, label, hint)) parser->title = title;
  }
  parseline(cursor);
}

void parse_mitem(const char **cursor, RsrcParser *parser) {
  if (!parser->menubar) {
    parseline(cursor);
    return;
  }
  const MenuWords words = readItemWords(cursor, parser, {parser->menubar->id, idOf(parser->title), 0, 0}, 2, true);
  // An item with an id needs a label; a line without an id is a separator and needs none.
  if (!words.bad && rsrc::platformUsed(words.platforms) && (words.id == 0 || words.label)) {
    RsrcMenuNode *node = addMenuNode(parser, parser->title, words);
    parser->subitem = nullptr;
    // A separator leaves no current item, so MSUB lines directly after it are passed over.
    parser->item = words.id ? node : nullptr;
    if (node && words.id && words.subitems) giveSubitemList(node);
  }
  parseline(cursor);
}

void parse_msub(const char **cursor, RsrcParser *parser) {
  // A current item implies a current bar: parse_mitem needs the bar to make one, and parse_menu
  // clears the item when the bar changes. That is why menubar is used below without a test.
  if (!parser->item) {
    parseline(cursor);
    return;
  }
  const MenuWords words =
      readItemWords(cursor, parser, {parser->menubar->id, idOf(parser->title), parser->item->id, 0}, 3, false);
  if (!words.bad && rsrc::platformUsed(words.platforms) && (words.id == 0 || words.label)) {
    RsrcMenuNode *node = addMenuNode(parser, parser->item, words);
    parser->subitem = words.id ? node : nullptr;
  }
  parseline(cursor);
}

void parse_kbe(const char *text, uint16_t *modifiers, int16_t *key) {
  static constexpr struct {
    const char *name;
    uint16_t bit;
  } names[] = {{"menu", RSRCKEY_MENU}, {"shift", RSRCKEY_SHIFT}, {"alt", RSRCKEY_ALT}, {"control", RSRCKEY_CONTROL}};
  uint16_t mods = 0;
  int16_t character = 0;
  // The last plain character becomes the key, and the modifiers add up: "<control><shift>S" gives
  // both bits and 'S'. A '<' with no '>' after it ends the reading with what has been found so
  // far.
  for (const char *p = text ? text : ""; *p;) {
    if (*p == '<') {
      const char *close = std::strchr(p, '>');
      if (!close) break;
      const std::string_view name(p + 1, static_cast<size_t>(close - p - 1));
      const auto *known = std::ranges::find_if(names, [name](const auto &n) {
        // The lengths are compared first because the comparison covers only name.size()
        // characters; without that, "<men>" would pass for "menu".
        return name.size() == std::strlen(n.name) &&
               TV_strnicmp(name.data(), n.name, static_cast<int32_t>(name.size())) == 0;
      });
      // A modifier needs something after it. In "<control>" alone the '>' is the key and no bit is
      // set, while "<control>>" is control with '>'.
      if (known != std::end(names) && close[1]) {
        mods |= known->bit;
        p = close + 1;
      } else {
        p = close;  // the '>' is read as a key
      }
      continue;
    }
    // The cast to int8_t makes bytes above 127 negative, whether or not char is signed: 0xE9
    // becomes -23.
    character = static_cast<int8_t>(*p++);
  }
  if (modifiers) *modifiers = mods;
  if (key) *key = character;
}

// ---------------------------------------------------------------------------
// String tables and language lines.

void parse_stringtable(const char **cursor, RsrcParser *parser) {
  if (parseseg(cursor, parser) && rsrc::keyIs(parser, "#")) {
    auto id = rsrc::idValue(parser, parser->value, *cursor);
    RsrcStringTable *table = id.value_or(0) ? addrsrc_stringtable(parser->handle, *id) : nullptr;
    // The language is that of the current pass, so the items of an overlay go into its own list of
    // the table. On failure the previous list stays current.
    if (RsrcStringLanguage *language =
            table ? addrsrc_stringlanguage(parser->handle, table, parser->language) : nullptr)
      parser->stringlanguage = language;
  }
  parseline(cursor);
}

void parse_stringitem(const char **cursor, RsrcParser *parser) {
  uint16_t id = 0;
  bool bad = !parser->stringlanguage;
  while (!bad && parseseg(cursor, parser)) {
    // Only the first non-zero # counts, and a text before it is passed over because id is still 0.
    // A number out of range ends the line, so its text is not added under a wrong id.
    if (rsrc::keyIs(parser, "#") && id == 0) {
      auto number = rsrc::idValue(parser, parser->value, *cursor);
      bad = !number;
      id = number.value_or(0);
    } else if (rsrc::keyIs(parser, ":") && id && parser->value[0]) {
      rsrc::addString(parser, parser->stringlanguage, id, parser->value);
    }
  }
  parseline(cursor);
}

namespace {

// The default-language automatic strings, for the contexts of STRING lines.
RsrcStringLanguage *automaticDefaults(RsrcHandle *handle) {
  RsrcStringTable *table = handle ? rsrc::findTable(handle, RSRC_TABLE_AUTO) : nullptr;
  return table ? rsrc::findLanguage(table, handle->defaultlanguage) : nullptr;
}

// Takes the strings appended to the list since the last look into the
// contexts index.
void takeUpContexts(RsrcStringIndex &index, const RsrcStringLanguage *strings) {
  // The index describes one list only. If the default list has been created since the last look,
  // or is another one, counting starts afresh.
  if (index.contextStrings != strings) {
    index.contexts.clear();
    index.contextStrings = strings;
    index.contextsTo = nullptr;
  }
  if (!strings) return;
  // contextsTo is the last string taken up, so only those behind it are visited. This relies on
  // new strings going to the end of the list; one put in further up would be missed.
  void *node = index.contextsTo ? TV_NextNode(index.contextsTo) : TV_FirstNode(strings->strings);
  for (; node; node = TV_NextNode(node)) {
    const auto *string = static_cast<RsrcString *>(node);
    const std::array<uint16_t, 5> key = {string->context, string->numbers[0], string->numbers[1], string->numbers[2],
                                         string->numbers[3]};
    index.contexts[key].ids.push_back(string->id);
    index.contextsTo = node;
  }
}

// The automatic string a STRING line's text translates: of the strings of
// the line's context, the first one the pass has not translated yet. The
// language export writes strings that share a context (two controls of one
// id, list items without a number) in list order, so they read back in
// turn. Once all are taken, the first answers, as without the index.
uint16_t nextContextId(RsrcParser *parser) {
  const uint16_t *n = parser->contextnumbers;
  // Kind and type share one number, the type in the low four bits: kind 2 with type 3 gives 35.
  // findstringcontextid builds it the same way, and the two must stay alike.
  const auto context = static_cast<uint16_t>(parser->contextkind * 16 + parser->contexttype);
  if (parser->stringindex) {
    try {
      RsrcStringIndex &index = *parser->stringindex;
      takeUpContexts(index, automaticDefaults(parser->handle));
      const auto found = index.contexts.find({context, n[0], n[1], n[2], n[3]});
      if (found == index.contexts.end()) return 0;
      RsrcStringIndex::ContextIds &ids = found->second;
      // With ids 7 and 9 in one context, three lines in a row get 7, 9 and then 7 again.
      return ids.used < ids.ids.size() ? ids.ids[ids.used++] : ids.ids.front();
    } catch (const std::bad_alloc &) {
      parser->stringindex = nullptr;  // possibly half filled: the rest of the pass searches the lists
    }
  }
  return findstringcontextid(parser->handle, parser->contextkind, n[0], n[1], n[2], n[3], parser->contexttype);
}

}  // namespace

void parse_string(const char **cursor, RsrcParser *parser) {
  static constexpr struct {
    const char *key;
    uint16_t kind;  // 0: the kind stays
    size_t place;   // the number the word sets; those after it become 0
  } numberWords[] = {
      {"M#", RSRC_CONTEXT_MENU, 0}, {"R#", RSRC_CONTEXT_REQUESTER, 0}, {"A#", 0, 1}, {"B#", 0, 2}, {"C#", 0, 3}};
  static constexpr struct {
    const char *key;
    uint16_t type;
  } typeWords[] = {{"LABEL", RSRC_CONTEXT_LABEL}, {"STRING", RSRC_CONTEXT_STRING}, {"HINT", RSRC_CONTEXT_HINT}};
  bool bad = false;
  // The context lives in the parser and carries over from line to line, so a line needs to name
  // only what changes. After "M#2 A#3 B#40", a line with "B#41" means 2, 3, 41, 0.
  while (!bad && parseseg(cursor, parser)) {
    const auto *numberWord =
        std::ranges::find_if(numberWords, [parser](const auto &w) { return rsrc::keyIs(parser, w.key); });
    const auto *typeWord =
        std::ranges::find_if(typeWords, [parser](const auto &w) { return rsrc::keyIs(parser, w.key); });
    if (numberWord != std::end(numberWords)) {
      auto value = rsrc::idValue(parser, parser->value, *cursor);
      // A bad number ends the line before the context is touched, so the next line still builds on
      // the last good one.
      if (!(bad = !value)) {
        if (numberWord->kind) parser->contextkind = numberWord->kind;
        parser->contextnumbers[numberWord->place] = *value;
        std::fill(parser->contextnumbers + numberWord->place + 1, std::end(parser->contextnumbers), 0);
        // A new number returns the type to LABEL, so LABEL, STRING or HINT has to follow the
        // numbers it belongs to.
        parser->contexttype = RSRC_CONTEXT_LABEL;
      }
    } else if (typeWord != std::end(typeWords)) {
      parser->contexttype = typeWord->type;
    } else if (rsrc::keyIs(parser, ":") && parser->autostrings) {
      // An empty text still takes its turn among the strings of its context.
      const uint16_t id = nextContextId(parser);
      // The id comes from the default-language string, but the text goes into the list of the
      // language being read. The shared id is what ties the translation to the original.
      if (id && parser->value[0]) rsrc::addString(parser, parser->autostrings, id, parser->value);
    }
  }
  parseline(cursor);
}

uint16_t findstringcontextid(RsrcHandle *handle, uint16_t kind, uint16_t n1, uint16_t n2, uint16_t n3, uint16_t n4,
                             uint16_t type) {
  rsrc::readAll(handle);
  RsrcStringTable *table = handle ? rsrc::findTable(handle, RSRC_TABLE_AUTO) : nullptr;
  RsrcStringLanguage *strings = table ? rsrc::findLanguage(table, handle->defaultlanguage) : nullptr;
  const uint16_t context = static_cast<uint16_t>(kind * 16 + type);
  const uint16_t numbers[4] = {n1, n2, n3, n4};
  for (void *node = strings ? TV_FirstNode(strings->strings) : nullptr; node; node = TV_NextNode(node)) {
    auto *string = static_cast<RsrcString *>(node);
    if (string->context == context && std::ranges::equal(string->numbers, numbers)) return string->id;
  }
  return 0;
}

namespace {

// The default-language strings of every table by text. The lists do not
// change during an overlay's pass, the only one that replaces.
void makeTextIndex(RsrcStringIndex &index, RsrcHandle *handle) {
  for (void *node = TV_FirstNode(handle->stringtables); node; node = TV_NextNode(node)) {
    auto *table = static_cast<RsrcStringTable *>(node);
    RsrcStringLanguage *defaults = rsrc::findLanguage(table, handle->defaultlanguage);
    for (void *s = defaults ? TV_FirstNode(defaults->strings) : nullptr; s; s = TV_NextNode(s)) {
      const auto *string = static_cast<RsrcString *>(s);
      // A text may occur in several tables and more than once in each. The tables are walked one
      // after another, so the entries of one table stand next to each other, which replaceIndexed
      // relies on.
      if (string->text) index.texts[string->text].emplace_back(table, string->id);
    }
  }
  index.textsMade = true;
}

// Gives `replacement` to every default string of the text through the
// index; false when the pass has none.
bool replaceIndexed(RsrcParser *parser, const std::string &original, const std::string &replacement) {
  if (!parser->stringindex) return false;
  RsrcStringIndex &index = *parser->stringindex;
  try {
    if (!index.textsMade) makeTextIndex(index, parser->handle);
  } catch (const std::bad_alloc &) {
    parser->stringindex = nullptr;  // possibly half filled: the rest of the pass searches the lists
    return false;
  }
  const auto found = index.texts.find(original);
  // A text that is not found is still settled: the index covers all the default strings, so a
  // search through the lists would find nothing more.
  if (found == index.texts.end()) return true;
  RsrcStringTable *table = nullptr;
  RsrcStringLanguage *target = nullptr;
  for (const auto &[owner, id] : found->second) {
    // The target list is looked up once per table, not once per string. If it cannot be made,
    // target is null and the strings of that table are passed over.
    if (owner != table) {
      table = owner;
      target = addrsrc_stringlanguage(parser->handle, table, parser->language);
    }
    if (target) rsrc::addString(parser, target, id, replacement.c_str());
  }
  return true;
}

void replaceAll(RsrcParser *parser, const std::string &original, const std::string &replacement) {
  RsrcHandle *handle = parser->handle;
  for (void *node = TV_FirstNode(handle->stringtables); node; node = TV_NextNode(node)) {
    auto *table = static_cast<RsrcStringTable *>(node);
    RsrcStringLanguage *defaults = rsrc::findLanguage(table, handle->defaultlanguage);
    RsrcStringLanguage *target = nullptr;
    for (void *s = defaults ? TV_FirstNode(defaults->strings) : nullptr; s; s = TV_NextNode(s)) {
      auto *string = static_cast<RsrcString *>(s);
      if (!string->text || original != string->text) continue;
      // The translation list is made at the first match, so tables without the text get no empty
      // one. If it cannot be made, only this table is given up. New strings go to a list other
      // than the one being walked, since parse_replacestring turns the default language away.
      if (!target && !(target = addrsrc_stringlanguage(handle, table, parser->language))) break;
      rsrc::addString(parser, target, string->id, replacement.c_str());
    }
  }
}

}  // namespace

// Each default-language string equal to the first argument receives the
// second as its translation. The file itself is never translated this way.
void parse_replacestring(const char **cursor, RsrcParser *parser) {
  RsrcHandle *handle = parser->handle;
  if (parser->language == handle->defaultlanguage || !parsearg(cursor, parser)) {
    parseline(cursor);
    return;
  }
  // Copied because the second argument is read into the same buffer. The escapes are resolved
  // because the stored texts it is compared with have theirs resolved as well.
  const std::string original = rsrc::resolveEscapes(parser->value);
  if (!parsearg(cursor, parser)) {
    rsrc::note(parser, parser->linestart, "REPLACE without a replacement");
    parseline(cursor);
    return;
  }
  const std::string replacement = parser->value;  // the string's record resolves its escapes
  if (!replaceIndexed(parser, original, replacement)) replaceAll(parser, original, replacement);
  parseline(cursor);
}

// ---------------------------------------------------------------------------
// Icons.

void parse_icon(const char **cursor, RsrcParser *parser) {
  uint16_t id = 0;
  bool bad = false;
  while (parseseg(cursor, parser)) {
    if (!rsrc::keyIs(parser, "#")) continue;
    auto number = rsrc::idValue(parser, parser->value, *cursor);
    // One number out of range spoils the line even if a good one follows; otherwise the last #
    // counts.
    bad = bad || !number;
    id = number.value_or(0);
  }
  if (!bad) {
    // A mask belongs to the icon it was read for and must not shape the parts of the next one.
    dropMask(parser);
    if (RsrcIcon *icon = id ? addrsrc_icon(parser->handle, id) : nullptr) parser->icon = icon;
  }
  parseline(cursor);
}

void parse_iconmask(const char **cursor, RsrcParser *parser) {
  std::array<uint16_t, 2> size = {};
  const uint16_t platforms = readIconWords(cursor, parser, size);
  const auto [width, height] = size;
  // The old mask goes before anything is checked, so a mask line that cannot be used leaves no
  // mask rather than the one before it.
  dropMask(parser);
  // Has to come before the first row is read or skipped, because the cursor is still on the
  // ICONMASK line itself.
  parseline(cursor);
  RowReader rows(cursor, parser);
  if (width == 0 || height == 0) return;
  if (!rsrc::platformUsed(platforms) || !iconSizeFits(parser, width, height)) {
    rows.skip(height);
    return;
  }
  parser->mask = rsrc::counted(static_cast<uint8_t *>(TV_MAlloc(parser->handle->app, size_t{width} * height)));
  if (!parser->mask) {
    rows.skip(height);
    return;
  }
  // Set only once the memory is there, so the sizes never describe a mask that does not exist.
  parser->maskwidth = width;
  parser->maskheight = height;
  readMaskRows(rows, parser);
}

void parse_iconpart(const char **cursor, RsrcParser *parser) {
  if (!parser->icon) {
    parseline(cursor);
    return;
  }
  std::array<uint16_t, 3> numbers = {};
  const uint16_t platforms = readIconWords(cursor, parser, numbers);
  const auto [depth, width, height] = numbers;
  parseline(cursor);
  RowReader rows(cursor, parser);
  const bool used = depth && width && height && rsrc::platformUsed(platforms);
  if (!used || !iconSizeFits(parser, width, height)) {
    rows.skip(height);
    return;
  }
  // A mask of the right size stays for further parts, so several depths of one size can share it.
  // A part of another size drops it for good, and a later part that would have fitted is then
  // opaque.
  if (parser->mask && (parser->maskwidth != width || parser->maskheight != height)) dropMask(parser);
  // The image is made without pixel data and filled row by row afterwards. If it cannot be made,
  // its rows are still skipped so that reading goes on at the next top line.
  RsrcIconImage *image = addrsrc_iconitem(parser->handle, parser->icon, depth, width, height, 72, 72, nullptr);
  if (image)
    readImageRows(rows, parser, image);
  else
    rows.skip(height);
}
