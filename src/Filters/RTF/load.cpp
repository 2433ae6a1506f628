// RTF: reading a Rich Text Format file into one CommandString. A single
// pass over the bytes: groups push and pop a formatting state, control
// words change it, and each change is written into the text where it takes
// effect. The style sheet becomes paragraph style tags, and colours become
// colour tags when the text first uses them.
#include <algorithm>
#include <array>
#include <cstring>
#include <list>
#include <memory>
#include <string_view>
#include <vector>

#include "rtf.h"

namespace talvenor::rtf {

namespace {

namespace tf = textfilter;

// Turns an RTF file, read whole into memory, into encoded text commands and hands them to the
// host. load() gathers the host's functions, runs Reader::parse() and delivers the result. parse()
// sends each byte to control(), openGroup(), closeGroup() or character(), and control() looks its
// word up in a sorted table of handlers that work on the Reader. Handlers alter the top
// GroupState, and emitChanged() writes the difference between it and emitted_, the format already
// in the text. Fonts and colours must be read before the style sheet closes, because makeStyles()
// looks them up then. A step that returns false ends the import with no text delivered.
constexpr int32_t kTwips = 1270;       // one twip in COORD
// A point is 20 twips, or 20 x 1270 = 25,400, so half a point is 12,700. \fs counts half points:
// \fs24 gives 24 x 12,700 = 304,800, the same as kDefaultSize.
constexpr int32_t kHalfPoint = 12700;  // one half point in COORD
constexpr int32_t kDefaultSize = 304800;
// Marks an indent or space that a style leaves open. coord() stops one below this value, so no
// measure from a file can equal it.
constexpr int32_t kNotGiven = 0x7FFFFFFF;
// Slot 0 is the state outside all groups, which leaves 511 levels of nesting; openGroup() refuses
// the next.
constexpr int kStackSize = 512;
constexpr size_t kKeywordSize = 32;  // 31 bytes and the zero
constexpr size_t kDigits = 31;
constexpr size_t kNameSize = 256;
constexpr size_t kTagNameSize = 64;
// Stored when \sbasedon has no number; endStyle() reads it as having no base.
constexpr int16_t kNoBase = 222;

// One bit per attribute, so that commands() can find what differs with a single exclusive or.
// kSubBit and kSuperBit are never set together: the handler for one clears the other.
enum StyleBit : uint32_t {
  kBoldBit = 0x1,
  kItalicBit = 0x2,
  kUnderlineBit = 0x4,
  kShadowBit = 0x8,
  kOutlineBit = 0x10,
  kCapsBit = 0x20,
  kSmallCapsBit = 0x40,
  kSubBit = 0x80,
  kSuperBit = 0x100,
};

// Where the bytes of a group go. Once a group is kSkip, startTable() leaves it so and the groups
// inside inherit it; only its closing brace brings the outer destination back.
enum Destination : uint8_t { kText, kSkip, kFontTable, kColorTable, kStyleSheet };
enum ReadMode : uint8_t { kNormal, kBinary, kHex };

// The position is in COORD. The kind is 1 unless a keyword makes it 2 for centred, 3 for right or
// 4 for decimal, and a leader of 0 means none.
struct TabStop {
  int32_t position;
  uint16_t kind;
  uint8_t spare;
  uint8_t leader;
};

struct TabRuler {
  std::vector<TabStop> stops;
};

// The formatting part of a group's state, compared as a whole.
struct Format {
  // Compared by address, so two rulers with the same stops count as different. It points into
  // rulers_, a list, whose elements stay in place as more are added.
  const TabRuler *ruler;
  int32_t size;
  uint32_t style;
  int32_t firstIndent, leftIndent, rightIndent, spaceBefore, spaceAfter;
  int32_t lineSpacing;
  int16_t hyphen;
  int16_t align;
  int16_t lineMode;
  int16_t foreground, background;
  // In text this is the number given by \s, or -1 for none. In a finished Style it holds the
  // number of the base style instead, as endStyle() sets it.
  int16_t styleNumber;
  int32_t font;
  bool operator==(const Format &) const = default;
};

struct GroupState {
  Format format;
  uint8_t destination;
  uint8_t mode;
  uint8_t unicodeSkip;
};

// The values here and in kUnsetFormat follow the member order of Format, so a member inserted or
// moved there must be matched in both lists.
constexpr Format kBaseFormat{nullptr, kDefaultSize, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, -1, -1, -1, 0};
// The starting point for a style, and what it is later compared with. Size, indents, spaces,
// hyphen and align hold values that their keywords do not produce, so commands() writes just those
// the style has set.
constexpr Format kUnsetFormat{nullptr,   -1, 0,  kNotGiven, kNotGiven, kNotGiven, kNotGiven, kNotGiven,
                              kNotGiven, -1, -1, 0,         -1,        -1,        -1,        0};

// A name as the host's tags take it: at most 64 bytes of Unicode text.
struct TagName {
  // The length must stay first with the text right after it, because vstr() hands this object out
  // as a VStr.
  uint32_t length = 0;
  uint8_t text[kTagNameSize] = {};
  const VStr *vstr() const { return reinterpret_cast<const VStr *>(this); }
  Bytes bytes() const { return Bytes(reinterpret_cast<const char *>(text), length); }
  void set(const uint8_t *from, uint32_t size) {
    length = std::min<uint32_t>(size, kTagNameSize);
    if (length) std::memcpy(text, from, length);
  }
};

struct Font {
  Bytes name;
  int32_t number;
};

struct Color {
  TagName name;
  uint8_t red, green, blue;
};

struct Style {
  Bytes name;
  int32_t number;
  Format format;
  // Filled by makeStyles() with the name the tag reports; commands() writes it wherever the style
  // is used.
  TagName tag;
  int16_t basedOn;
  int16_t next;
};

class Reader;
using Handler = bool (*)(Reader &, int32_t parameter, bool given);
// A handler returns false to end the whole import. A word that does not apply where it stands
// returns true and changes nothing. The parameter is 0 when none was given.
struct Keyword {
  const char *word;
  Handler handler;
};

// The working state of one import.
class Reader {
 public:
  // The bottom state and emitted_ begin alike, so no formatting is written until the file departs
  // from the base format. Windows is the character set until the file names another. params is
  // kept by reference and must outlive the Reader.
  Reader(apphandle app, const TagItem *tags, const tf::TextLoadParams &params, void *target, tf::NewTagFunc newTag,
         tf::GetTagFunc getTag)
      : app_(app), tags_(tags), params_(params), target_(target), newTag_(newTag), getTag_(getTag) {
    set_ = TV_FindCharacterSet(app, "Windows");
    stack_[0] = GroupState{kBaseFormat, kText, kNormal, 1};
    emitted_ = kBaseFormat;
  }

  bool parse(const std::vector<uint8_t> &file, tf::Progress &progress);
  const Bytes &text() const { return text_; }

  // The keywords' effects.
  bool formatting() const { return params_.retainFormat && current().destination != kSkip; }
  // T is deduced from both arguments, which is why callers pass int16_t{0} or a cast nullptr. A
  // change inside a table is stored but not marked for writing.
  template <typename T>
  void change(T &field, T value) {
    if (field == value) return;
    field = value;
    if (current().destination == kText) changed_ = true;
  }
  GroupState &current() { return stack_[depth_]; }
  const GroupState &current() const { return stack_[depth_]; }
  bool inText() const { return current().destination == kText; }

  bool styleBit(uint32_t bit, int32_t parameter, bool given);
  bool tabKind(uint16_t kind);
  bool tabLeader(uint8_t leader);
  bool tabPosition(int32_t twips);
  void destination(uint8_t where) { current().destination = where; }
  void startTable(uint8_t where);
  void setCharset(const char *name);
  bool unicode(int32_t parameter, bool given);
  bool append(uint32_t code);
  bool appendCommand(const Bytes &bytes);
  bool emitChanged();
  bool breakCommand(uint32_t code, bool before);
  bool field(uint32_t code, uint32_t kind, const char *format);

  uint8_t red_ = 0, green_ = 0, blue_ = 0;
  int16_t basedOn_ = kNoBase;
  int16_t next_ = -1;
  // The stop being described. Kind and leader words come before \tx, which stores the stop and
  // resets this to a plain one.
  TabStop stop_{0, 1, 0, 0};
  // Set by the tab words to hold back the writing at the end of control(), so that a row of stops
  // becomes one ruler.
  bool tabBit_ = false;
  uint32_t binaryLeft_ = 0;

 private:
  bool control(const std::vector<uint8_t> &file);
  bool openGroup();
  bool closeGroup();
  bool character(uint8_t byte);
  void attachRuler();
  Bytes commands(const Format &now, const Format &reference);
  bool colorName(int16_t index, TagName &name);
  bool endStyle();
  bool makeStyles();
  void skipUnicodeFallback(const std::vector<uint8_t> &file);

  apphandle app_;
  const TagItem *tags_;
  const tf::TextLoadParams &params_;
  void *target_;
  tf::NewTagFunc newTag_;
  tf::GetTagFunc getTag_;
  CharacterSetTable *set_;

  std::vector<Font> fonts_;
  std::vector<Color> colors_;
  // A list because makeStyles() moves its nodes about while holding iterators and pointers to
  // them.
  std::list<Style> styles_;
  std::list<TabRuler> rulers_;
  // Stops read but not yet gathered into a ruler by attachRuler().
  std::vector<TabStop> pending_;
  std::array<GroupState, kStackSize> stack_{};
  int depth_ = 0;
  // The format that the text written so far ends in. Differences are taken from here, not from the
  // enclosing group.
  Format emitted_;
  bool changed_ = false;
  Bytes text_;
  Bytes name_;  // font and style names, at most 256 bytes
  size_t pos_ = 0;
  uint32_t unicodePending_ = 0;  // fallback units still to pass over
};

// ---------------------------------------------------------------- keywords

bool paragraphEnd(Reader &r, int32_t, bool) { return !r.inText() || r.breakCommand(kNewPara, true); }
bool tab(Reader &r, int32_t, bool) { return !r.inText() || r.breakCommand(kTab, true); }
bool lineBreak(Reader &r, int32_t, bool) { return !r.inText() || r.breakCommand(kNewLine, true); }
// The false makes waiting formatting follow the break, whereas paragraph ends, tabs and line
// breaks are written after it.
bool pageBreak(Reader &r, int32_t, bool) { return !r.inText() || r.breakCommand(kEndOfPage, false); }
bool columnBreak(Reader &r, int32_t, bool) { return !r.inText() || r.breakCommand(kEndOfColumn, false); }
bool hex(Reader &r, int32_t, bool) {
  // In a skipped group the two digits need no decoding: they pass as ordinary bytes and are
  // dropped.
  if (r.current().destination != kSkip) r.current().mode = kHex;
  return true;
}
// The destination is part of the group's state, so the closing brace ends the skipping. \* comes
// here too, and drops its group even if the word after it is known.
bool skip(Reader &r, int32_t, bool) {
  r.destination(kSkip);
  return true;
}
// The data is dropped but has to be counted, because raw bytes may look like braces and
// backslashes that parse() must not act on. With a missing, zero or negative count there is
// nothing to count and the mode returns to normal, while the rest of the group stays skipped.
bool binary(Reader &r, int32_t parameter, bool given) {
  r.current().mode = kBinary;
  r.destination(kSkip);
  r.binaryLeft_ = given && parameter > 0 ? static_cast<uint32_t>(parameter) : 0;
  if (!r.binaryLeft_) r.current().mode = kNormal;
  return true;
}
bool fontTable(Reader &r, int32_t, bool) {
  r.startTable(kFontTable);
  return true;
}
bool colorTable(Reader &r, int32_t, bool) {
  r.startTable(kColorTable);
  return true;
}
bool styleSheet(Reader &r, int32_t, bool) {
  r.startTable(kStyleSheet);
  return true;
}
// In text this selects a font. In the font table the same field carries the number that
// character() stores with the name at the ';'.
bool font(Reader &r, int32_t parameter, bool) {
  if (r.formatting()) r.change(r.current().format.font, parameter);
  return true;
}
bool fontSize(Reader &r, int32_t parameter, bool given) {
  if (r.formatting()) r.change(r.current().format.size, given ? parameter * kHalfPoint : kDefaultSize);
  return true;
}
bool bold(Reader &r, int32_t p, bool g) { return r.styleBit(kBoldBit, p, g); }
bool italic(Reader &r, int32_t p, bool g) { return r.styleBit(kItalicBit, p, g); }
bool underline(Reader &r, int32_t p, bool g) { return r.styleBit(kUnderlineBit, p, g); }
bool shadow(Reader &r, int32_t p, bool g) { return r.styleBit(kShadowBit, p, g); }
bool outline(Reader &r, int32_t p, bool g) { return r.styleBit(kOutlineBit, p, g); }
bool caps(Reader &r, int32_t p, bool g) { return r.styleBit(kCapsBit, p, g); }
bool smallCaps(Reader &r, int32_t p, bool g) { return r.styleBit(kSmallCapsBit, p, g); }
bool setStyle(Reader &r, uint32_t style) {
  if (r.formatting()) r.change(r.current().format.style, style);
  return true;
}
bool noUnderline(Reader &r, int32_t, bool) { return setStyle(r, r.current().format.style & ~kUnderlineBit); }
bool subscript(Reader &r, int32_t, bool) { return setStyle(r, (r.current().format.style & ~kSuperBit) | kSubBit); }
bool superscript(Reader &r, int32_t, bool) { return setStyle(r, (r.current().format.style & ~kSubBit) | kSuperBit); }
bool noScript(Reader &r, int32_t, bool) { return setStyle(r, r.current().format.style & ~(kSubBit | kSuperBit)); }
bool plain(Reader &r, int32_t, bool) {
  if (!r.formatting()) return true;
  r.change(r.current().format.size, kDefaultSize);
  r.change(r.current().format.style, 0u);
  return true;
}
// Twips become COORD; a value too large for COORD is held at its limit.
int32_t coord(int32_t twips) {
  // Worked in 64 bits because the product can pass 32. \li720 becomes 720 x 1270 = 914,400; from
  // 1,690,933 twips upward the result is held at the limit.
  const int64_t value = static_cast<int64_t>(twips) * kTwips;
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX - 1));
}
bool firstIndent(Reader &r, int32_t p, bool) {
  if (r.formatting()) r.change(r.current().format.firstIndent, coord(p));
  return true;
}
bool leftIndent(Reader &r, int32_t p, bool) {
  // A negative indent is raised to 0 because commands() writes this field unsigned. The first-line
  // indent may be negative and is written signed.
  if (r.formatting()) r.change(r.current().format.leftIndent, coord(std::max(p, 0)));
  return true;
}
bool rightIndent(Reader &r, int32_t p, bool) {
  if (r.formatting()) r.change(r.current().format.rightIndent, coord(std::max(p, 0)));
  return true;
}
bool spaceBefore(Reader &r, int32_t p, bool) {
  if (r.formatting()) r.change(r.current().format.spaceBefore, coord(p));
  return true;
}
bool spaceAfter(Reader &r, int32_t p, bool) {
  if (r.formatting()) r.change(r.current().format.spaceAfter, coord(p));
  return true;
}
bool align(Reader &r, int16_t value) {
  if (r.formatting()) r.change(r.current().format.align, value);
  return true;
}
bool left(Reader &r, int32_t, bool) { return align(r, 0); }
bool centre(Reader &r, int32_t, bool) { return align(r, 1); }
bool right(Reader &r, int32_t, bool) { return align(r, 2); }
bool justify(Reader &r, int32_t, bool) { return align(r, 3); }
// Only an explicit \hyphpar0 turns hyphenation off; the bare word and other numbers turn it on.
bool hyphenate(Reader &r, int32_t p, bool g) {
  if (r.formatting()) r.change(r.current().format.hyphen, static_cast<int16_t>(g && p == 0 ? 0 : 1));
  return true;
}
bool paragraphDefaults(Reader &r, int32_t, bool) {
  if (!r.formatting()) return true;
  Format &f = r.current().format;
  r.change(f.align, int16_t{0});
  r.change(f.leftIndent, 0);
  r.change(f.rightIndent, 0);
  r.change(f.firstIndent, 0);
  r.change(f.spaceBefore, 0);
  r.change(f.spaceAfter, 0);
  r.change(f.lineMode, int16_t{1});
  r.change(f.styleNumber, int16_t{-1});
  r.change(f.ruler, static_cast<const TabRuler *>(nullptr));
  return true;
}
bool paragraphStyle(Reader &r, int32_t p, bool) {
  if (r.formatting()) r.change(r.current().format.styleNumber, static_cast<int16_t>(p));
  return true;
}
bool textColor(Reader &r, int32_t p, bool) {
  if (r.formatting()) r.change(r.current().format.foreground, static_cast<int16_t>(p));
  return true;
}
// The three parts wait in the Reader until the ';' in character() stores the colour and zeroes
// them, so a part left out counts as 0.
bool red(Reader &r, int32_t p, bool) {
  if (r.current().destination == kColorTable) r.red_ = static_cast<uint8_t>(p);
  return true;
}
bool green(Reader &r, int32_t p, bool) {
  if (r.current().destination == kColorTable) r.green_ = static_cast<uint8_t>(p);
  return true;
}
bool blue(Reader &r, int32_t p, bool) {
  if (r.current().destination == kColorTable) r.blue_ = static_cast<uint8_t>(p);
  return true;
}
bool basedOn(Reader &r, int32_t p, bool g) {
  if (r.current().destination == kStyleSheet) r.basedOn_ = g ? static_cast<int16_t>(p) : kNoBase;
  return true;
}
bool nextStyle(Reader &r, int32_t p, bool g) {
  if (r.current().destination == kStyleSheet && g) r.next_ = static_cast<int16_t>(p);
  return true;
}
bool tabAt(Reader &r, int32_t p, bool) { return r.tabPosition(p); }
bool tabCentre(Reader &r, int32_t, bool) { return r.tabKind(2); }
bool tabRight(Reader &r, int32_t, bool) { return r.tabKind(3); }
bool tabDecimal(Reader &r, int32_t, bool) { return r.tabKind(4); }
bool leaderDot(Reader &r, int32_t, bool) { return r.tabLeader('.'); }
bool leaderEqual(Reader &r, int32_t, bool) { return r.tabLeader('='); }
bool leaderHyphen(Reader &r, int32_t, bool) { return r.tabLeader('-'); }
bool leaderLine(Reader &r, int32_t, bool) { return r.tabLeader('_'); }
// The position of a bar tab is not kept, but the flag must be set, or the stops before and after
// this word would be split into two rulers.
bool barTab(Reader &r, int32_t, bool) {
  r.tabBit_ = true;
  return true;
}
bool ansi(Reader &r, int32_t, bool) {
  r.setCharset("Windows");
  return true;
}
bool mac(Reader &r, int32_t, bool) {
  r.setCharset("Macintosh");
  return true;
}
bool pc(Reader &r, int32_t, bool) {
  r.setCharset("MSDos");
  return true;
}
// \ansicpg1252 asks for "CP1252". If no such set is found, setCharset() keeps the one in use.
bool codePage(Reader &r, int32_t p, bool g) {
  if (g) r.setCharset(("CP" + std::to_string(p)).c_str());
  return true;
}
// The count starts at 1 and belongs to the group. Clamping keeps the cast to uint8_t from
// wrapping.
bool unicodeSkip(Reader &r, int32_t p, bool g) {
  if (g) r.current().unicodeSkip = static_cast<uint8_t>(std::clamp(p, 0, 255));
  return true;
}
bool unicode(Reader &r, int32_t p, bool g) { return r.unicode(p, g); }
template <uint32_t kCode>
bool special(Reader &r, int32_t, bool) {
  return !r.inText() || r.append(kCode);
}
template <uint32_t kCode>
bool anywhere(Reader &r, int32_t, bool) {
  return r.current().destination == kSkip || r.append(kCode);
}
bool softHyphen(Reader &r, int32_t, bool) {
  return !r.inText() || r.appendCommand(command(kSoftBreak, 1, vnum(0) + block(vnum(45))));
}
bool pageNumber(Reader &r, int32_t, bool) { return !r.inText() || r.field(kNumber, 1, nullptr); }
bool sectionNumber(Reader &r, int32_t, bool) { return !r.inText() || r.field(kNumber, 9, nullptr); }
bool shortDate(Reader &r, int32_t, bool) { return !r.inText() || r.field(kDate, 4, "m/d/yy"); }
bool longDate(Reader &r, int32_t, bool) { return !r.inText() || r.field(kDate, 4, "Wwww, Mmmmm d, yyyy"); }
bool abbreviatedDate(Reader &r, int32_t, bool) { return !r.inText() || r.field(kDate, 4, "Www, Mmm d, yyyy"); }
bool timeField(Reader &r, int32_t, bool) { return !r.inText() || r.field(kTime, 4, "h:mm AMPM"); }
bool accepted(Reader &, int32_t, bool) { return true; }

// Sorted by byte value: the table is searched by halves.
constexpr Keyword rtfparsetable[] = {
    {"\n", paragraphEnd},
    {"\r", paragraphEnd},
    {"'", hex},
    {"*", skip},
    {"-", softHyphen},
    {"\\", anywhere<0x5C>},
    {"_", special<0x2011>},
    {"ansi", ansi},
    {"ansicpg", codePage},
    {"author", skip},
    {"b", bold},
    {"bin", binary},
    {"blue", blue},
    {"bullet", anywhere<0x2022>},
    {"buptim", skip},
    {"caps", caps},
    {"cb", accepted},
    {"cell", tab},
    {"cf", textColor},
    {"chdate", shortDate},
    {"chdpa", abbreviatedDate},
    {"chdpl", longDate},
    {"chpgn", pageNumber},
    {"chtime", timeField},
    {"colortbl", colorTable},
    {"column", columnBreak},
    {"comment", skip},
    {"creatim", skip},
    {"cs", accepted},
    {"doccomm", skip},
    {"emdash", special<0x2014>},
    {"emspace", special<0x2003>},
    {"endash", special<0x2013>},
    {"enspace", special<0x2002>},
    {"f", font},
    {"fi", firstIndent},
    {"fonttbl", fontTable},
    {"footer", skip},
    {"footerf", skip},
    {"footerl", skip},
    {"footerr", skip},
    {"footnote", skip},
    {"fs", fontSize},
    {"ftncn", skip},
    {"ftnsep", skip},
    {"ftnsepc", skip},
    {"green", green},
    {"header", skip},
    {"headerf", skip},
    {"headerl", skip},
    {"headerr", skip},
    {"hyphpar", hyphenate},
    {"i", italic},
    {"info", skip},
    {"keywords", skip},
    {"ldblquote", special<0x201C>},
    {"li", leftIndent},
    {"line", lineBreak},
    {"lquote", special<0x2018>},
    {"mac", mac},
    {"nosupersub", noScript},
    {"operator", skip},
    {"outl", outline},
    {"page", pageBreak},
    {"pagebb", pageBreak},
    {"par", paragraphEnd},
    {"pard", paragraphDefaults},
    {"pc", pc},
    {"pict", skip},
    {"plain", plain},
    {"printim", skip},
    {"private1", skip},
    {"qc", centre},
    {"qj", justify},
    {"ql", left},
    {"qr", right},
    {"rdblquote", special<0x201D>},
    {"red", red},
    {"revtim", skip},
    {"ri", rightIndent},
    {"row", lineBreak},
    {"rquote", special<0x2019>},
    {"rxe", skip},
    {"s", paragraphStyle},
    {"sa", spaceAfter},
    {"sb", spaceBefore},
    {"sbasedon", basedOn},
    {"scaps", smallCaps},
    {"sectnum", sectionNumber},
    {"shad", shadow},
    {"sl", accepted},
    {"snext", nextStyle},
    {"stylesheet", styleSheet},
    {"sub", subscript},
    {"subject", skip},
    {"super", superscript},
    {"tab", tab},
    {"tb", barTab},
    {"tc", skip},
    {"title", skip},
    {"tldot", leaderDot},
    {"tleq", leaderEqual},
    {"tlhyph", leaderHyphen},
    {"tlth", leaderLine},
    {"tlul", leaderLine},
    {"tqc", tabCentre},
    {"tqdec", tabDecimal},
    {"tqr", tabRight},
    {"tx", tabAt},
    {"txe", skip},
    {"u", unicode},
    {"uc", unicodeSkip},
    {"ul", underline},
    {"ulnone", noUnderline},
    {"xe", skip},
    {"{", special<0x7B>},
    {"}", special<0x7D>},
    {"~", special<0xA0>},
};

// Evaluated at compile time. A word comes before longer ones that begin with it, as ansi does
// before ansicpg, and a repeated word fails the check. A new keyword must be put in its place and
// the count of 118 below raised.
constexpr bool sortedByBytes() {
  for (size_t i = 1; i < std::size(rtfparsetable); ++i)
    if (!(std::string_view(rtfparsetable[i - 1].word) < std::string_view(rtfparsetable[i].word))) return false;
  return true;
}
static_assert(sortedByBytes(), "the keyword table is searched by halves");
static_assert(std::size(rtfparsetable) == 118);

// lower_bound yields the first entry not less than the word, so equality is still to be tested:
// "bold" lands on "bullet" and gives null. Case counts, and control() passes over a word that is
// not found.
const Keyword *findKeyword(std::string_view word) {
  const auto *end = std::end(rtfparsetable);
  const auto *found = std::lower_bound(std::begin(rtfparsetable), end, word, [](const Keyword &k, std::string_view w) {
    return std::string_view(k.word) < w;
  });
  return found != end && std::string_view(found->word) == word ? found : nullptr;
}

// ---------------------------------------------------------------- the reader

bool Reader::styleBit(uint32_t bit, int32_t parameter, bool given) {
  if (!formatting()) return true;
  uint32_t style = current().format.style;
  // \b and \b1 set the bit, \b0 clears it, and any other number leaves it as it was.
  if (!given || parameter == 1)
    style |= bit;
  else if (parameter == 0)
    style &= ~bit;
  change(current().format.style, style);
  return true;
}

bool Reader::tabKind(uint16_t kind) {
  if (!formatting()) return true;
  stop_.kind = kind;
  tabBit_ = true;
  return true;
}

bool Reader::tabLeader(uint8_t leader) {
  if (!formatting()) return true;
  stop_.leader = leader;
  tabBit_ = true;
  return true;
}

// In \tqr\tx720\tx1440 the first stop is a right tab at 914,400 and the second a plain one at
// 1,828,800, since kind and leader are reset once a stop is stored.
bool Reader::tabPosition(int32_t twips) {
  if (!formatting()) return true;
  stop_.position = coord(twips);
  pending_.push_back(stop_);
  stop_ = TabStop{0, 1, 0, 0};
  tabBit_ = true;
  return true;
}

// Inside a skipped group a table stays skipped. A style sheet starts from kUnsetFormat and not
// from the text's format, so that each style records just what it states itself.
void Reader::startTable(uint8_t where) {
  if (current().destination == kSkip) return;
  destination(where);
  if (where != kColorTable) name_.clear();
  if (where == kStyleSheet) current().format = kUnsetFormat;
}

void Reader::setCharset(const char *name) {
  if (CharacterSetTable *set = TV_FindCharacterSet(app_, name)) set_ = set;
}

bool Reader::unicode(int32_t parameter, bool given) {
  if (!inText() || !given) return true;
  // RTF writes characters above 32,767 as negative numbers.
  const uint32_t code = parameter < 0 ? static_cast<uint32_t>(parameter + 65536) : static_cast<uint32_t>(parameter);
  if (code && !append(code)) return false;
  // Only noted here: control() does the skipping after the handler returns, when pos_ stands right
  // behind the word.
  unicodePending_ = current().unicodeSkip;
  return true;
}

// Waiting formatting is written first so that it stands ahead of the character it governs.
bool Reader::append(uint32_t code) {
  if (changed_ && !emitChanged()) return false;
  text_ += vnum(code);
  return true;
}

bool Reader::appendCommand(const Bytes &bytes) {
  text_ += bytes;
  return true;
}

bool Reader::breakCommand(uint32_t code, bool before) {
  if (before && !emitChanged()) return false;
  if (!appendCommand(command(code, 5, {}))) return false;
  return before || emitChanged();
}

// The format is the date or time pattern. Number fields pass null for it, and it is not read for
// them.
bool Reader::field(uint32_t code, uint32_t kind, const char *format) {
  Bytes payload;
  if (code == kNumber)
    payload = vnum(kind) + block({}) + vnum(0) + block({});
  else
    payload = vnum(kind) + block({}) + block(format) + block({});
  return appendCommand(command(code, 9, payload));
}

// Turns the collected stops into one ruler for the current group, so it has to run before depth_
// changes. clear() follows the move because the contents of a moved-from vector are not specified.
void Reader::attachRuler() {
  if (pending_.empty()) return;
  rulers_.push_back(TabRuler{std::move(pending_)});
  pending_.clear();
  current().format.ruler = &rulers_.back();
  changed_ = true;
}

// Brings the text up to the current format. Going back to what was last written costs nothing: in
// {\b x}{\b y} both sides are bold again at the second \b, so no command results.
bool Reader::emitChanged() {
  attachRuler();
  if (!changed_) return true;
  const Bytes bytes = commands(current().format, emitted_);
  changed_ = false;
  emitted_ = current().format;
  return appendCommand(bytes);
}

bool Reader::colorName(int16_t index, TagName &name) {
  if (index < 0 || static_cast<size_t>(index) >= colors_.size()) return false;
  Color &color = colors_[static_cast<size_t>(index)];
  // An empty name means that there is no tag yet, so a tag is made once per colour, at its first
  // use. If that fails the name stays empty, false is returned and the next use tries again.
  if (!color.name.length) {
    // Parts go from 0-255 to 0-10,000, and black takes over what cyan, magenta and yellow share.
    // For 128, 128, 128 each part is 1,280,000 / 255 = 5019; c, m and y are 4981, so is k, and the
    // three inks are written as 0.
    const int32_t r = color.red * 10000 / 255, g = color.green * 10000 / 255, b = color.blue * 10000 / 255;
    const int32_t c = 10000 - r, m = 10000 - g, y = 10000 - b, k = std::min({c, m, y});
    Bytes payload;
    for (int32_t value : {0, c - k, m - k, y - k, k, 10000, 4, r, g, b}) payload += vnum(static_cast<uint32_t>(value));
    const Bytes definition = command(kColorStyle, 0, payload);
    TagName wanted;
    uint8_t unicode[kTagNameSize * 5 + 1];
    int32_t length = 0;
    if (TV_NativeToUnicodeBufferSet(app_, unicode, sizeof unicode, &length, "RTF Color", set_))
      wanted.set(unicode, static_cast<uint32_t>(length));
    if (void *tag =
            newTag_(target_, kStyleColor, 0, wanted.vstr(), nullptr,
                    reinterpret_cast<const uint8_t *>(definition.data()), static_cast<uint32_t>(definition.size()))) {
      // Each colour asks for the same name, so the one to refer to is read back from the tag and
      // not taken from wanted.
      uint16_t kind = 0, flags = 0;
      VStr *given = nullptr, *next = nullptr;
      uint32_t dataLength = 0;
      if (getTag_(tag, &kind, &flags, &given, &next, nullptr, &dataLength) && given)
        color.name.set(given->text, given->length);
    }
  }
  if (!color.name.length) return false;
  name = color.name;
  return true;
}

// The commands that turn the reference's formatting into the new one.
Bytes Reader::commands(const Format &now, const Format &reference) {
  Bytes out;
  // -1 writes an empty name, which leaves the paragraph style. A number that no Style has writes
  // nothing. While makeStyles() runs, this field names the base style, whose tag must already be
  // filled in.
  if (now.styleNumber != reference.styleNumber) {
    if (now.styleNumber == -1) {
      out += command(kStyleParagraph, 0, {});
    } else {
      for (const Style &style : styles_)
        if (style.number == now.styleNumber) {
          out += command(kStyleParagraph, 0, style.tag.bytes());
          break;
        }
    }
  }
  const uint32_t differ = now.style ^ reference.style;
  auto on = [&](uint32_t bit, uint32_t value) { return now.style & bit ? value : 0u; };
  if (differ & kBoldBit) out += command(kBold, 16, vnum(on(kBoldBit, 1)));
  if (differ & kItalicBit) out += command(kItalic, 16, vnum(on(kItalicBit, 2)));
  if (differ & kUnderlineBit) out += command(kUnderline, 16, vnum(on(kUnderlineBit, 2)));
  if (differ & kShadowBit) out += command(kShadow, 16, vnum(on(kShadowBit, 2)));
  if (differ & kOutlineBit) out += command(kOutline, 16, vnum(on(kOutlineBit, 2)));
  if (differ & kCapsBit) out += command(kCase, 16, vnum(on(kCapsBit, 1)));
  if (differ & kSmallCapsBit) out += command(kSmallCaps, 16, vnum(on(kSmallCapsBit, 2)));
  // Both bits share one command with a single value, so going from subscript to superscript writes
  // just the 2.
  if (differ & (kSubBit | kSuperBit))
    out += command(kScript, 16, vnum(now.style & kSuperBit ? 2 : now.style & kSubBit ? 4 : 0));
  if (now.firstIndent != reference.firstIndent) out += command(kFirstLine, 0, svnum(now.firstIndent));
  if (now.leftIndent != reference.leftIndent)
    out += command(kLeftIndent, 0, vnum(static_cast<uint32_t>(now.leftIndent)));
  if (now.rightIndent != reference.rightIndent)
    out += command(kRightIndent, 0, vnum(static_cast<uint32_t>(now.rightIndent)));
  // Zero is written as a lone 0, any other amount as 1 and the signed value: \sb240 gives 1 and
  // 304,800.
  auto lead = [](int32_t amount) { return amount ? vnum(1) + svnum(amount) : vnum(0); };
  if (now.spaceBefore != reference.spaceBefore) out += command(kParaLeadBefore, 0, lead(now.spaceBefore));
  if (now.spaceAfter != reference.spaceAfter) out += command(kParaLeadAfter, 0, lead(now.spaceAfter));
  if (now.hyphen != reference.hyphen) out += command(kAutoHyphen, 0, vnum(static_cast<uint16_t>(now.hyphen)));
  TagName color;
  if (now.foreground != reference.foreground && colorName(now.foreground, color)) {
    const Bytes colorTag = command(kStyleColor, 0, color.bytes());
    out += command(kFill, 0,
                   command(kFillStyle, 0, vnum(1)) + command(kFillPattern, 0, vnum(1)) +
                       command(kColor, 0, vnum(1) + block(colorTag)));
  }
  // The command carries the font's name, so the number is looked up in the font table. The first
  // match wins, and a number that is not there writes nothing.
  if (now.font != reference.font && now.font != -1) {
    for (const Font &f : fonts_)
      if (static_cast<int16_t>(f.number) == static_cast<int16_t>(now.font)) {
        out += command(kTypeFont, 0, f.name);
        break;
      }
  }
  if (now.size != reference.size)
    out += command(kTypeSize, 0, vnum(static_cast<uint32_t>(now.size))) + command(kTypeWidth, 0, vnum(10000));
  if (now.align != reference.align) out += command(kAlignment, 0, vnum(static_cast<uint16_t>(now.align)));
  if (now.ruler != reference.ruler) {
    // A null ruler is written as one with no stops, which is how \pard takes the stops away.
    Bytes ruler = vnum(now.ruler ? static_cast<uint32_t>(now.ruler->stops.size()) : 0);
    if (now.ruler)
      for (const TabStop &stop : now.ruler->stops) {
        Bytes data;
        if (stop.kind == 6) data += vnum(stop.spare);
        if (stop.leader) data += vnum(1) + block(vnum(stop.leader));
        ruler += vnum(stop.kind) + vnum(static_cast<uint32_t>(stop.position)) + block(data);
      }
    out += command(kTabRuler, 0, ruler);
  }
  return out;
}

// Runs at the ';' after a style's name. The style's own number goes to Style::number, and
// format.styleNumber is reused for the base: \s2\sbasedon1 gives number 2 and styleNumber 1. A
// style based on itself counts as having no base, and the working values are then reset for the
// next style.
bool Reader::endStyle() {
  const int16_t number = current().format.styleNumber;
  Style style{name_, number, current().format, {}, basedOn_, next_};
  style.format.styleNumber = basedOn_ != kNoBase && basedOn_ != number ? basedOn_ : int16_t{-1};
  styles_.push_back(std::move(style));
  current().format = kUnsetFormat;
  name_.clear();
  basedOn_ = kNoBase;
  next_ = -1;
  return true;
}

// Every style after the one it is based on; a chain that loops is broken at
// the first style met twice.
bool Reader::makeStyles() {
  // Moves a base that stands later in front of its dependant, then goes on from that base. The
  // order 2, 1, 0, with 2 based on 1 and 1 on 0, becomes 1, 2, 0 and then 0, 1, 2. Splicing
  // relinks nodes without copying, so node, base and the addresses in seen stay valid.
  for (auto node = styles_.begin(); node != styles_.end(); ++node) {
    std::vector<const Style *> seen;
    while (node->format.styleNumber != -1) {
      if (std::find(seen.begin(), seen.end(), &*node) != seen.end()) break;
      seen.push_back(&*node);
      auto base = std::find_if(styles_.begin(), styles_.end(),
                               [&](const Style &s) { return s.number == node->format.styleNumber; });
      if (base == styles_.end() || std::distance(styles_.begin(), base) < std::distance(styles_.begin(), node)) break;
      styles_.splice(node, styles_, base);
      node = base;
    }
  }
  // With the bases in front, commands() finds the base's tag name filled in when a dependant
  // refers to it.
  for (Style &style : styles_) {
    const Bytes data = commands(style.format, kUnsetFormat);
    TagName wanted;
    uint8_t unicode[kNameSize * 5 + 1];
    int32_t length = 0;
    if (TV_NativeToUnicodeBufferSet(app_, unicode, sizeof unicode, &length, style.name.c_str(), set_))
      wanted.set(unicode, static_cast<uint32_t>(length));
    if (void *tag = newTag_(target_, kStyleParagraph, 0, wanted.vstr(), nullptr,
                            reinterpret_cast<const uint8_t *>(data.data()), static_cast<uint32_t>(data.size()))) {
      uint16_t kind = 0, flags = 0;
      VStr *given = nullptr, *next = nullptr;
      uint32_t dataLength = 0;
      if (getTag_(tag, &kind, &flags, &given, &next, nullptr, &dataLength) && given)
        style.tag.set(given->text, given->length);
    }
    // The text refers to a style by its tag name, so a style without one ends the import, whereas
    // a colour that cannot be made is just left out.
    if (!style.tag.length) return false;
  }
  return true;
}

bool Reader::openGroup() {
  // Stops read so far belong to the outer group. Attaching them before the copy is made lets the
  // inner group inherit the ruler.
  attachRuler();
  if (depth_ >= kStackSize - 1) return false;
  stack_[depth_ + 1] = stack_[depth_];
  ++depth_;
  // The copied state could still be waiting for the digits of a \' escape.
  current().mode = kNormal;
  return true;
}

bool Reader::closeGroup() {
  attachRuler();
  // One closing brace too many fails the import. Groups still open at the end of the file do not,
  // as parse() does not check the depth there.
  if (depth_ == 0) return false;
  const GroupState closed = stack_[depth_];
  --depth_;
  // The brace that leaves the style sheet for text builds the tags; braces around single styles
  // return to kStyleSheet and do not come here.
  if (current().destination == kText && closed.destination == kStyleSheet) return makeStyles();
  // Only marks the change. It is written with the next character or control word, so formatting
  // changed back before then leaves no commands.
  if (current().destination == kText && depth_ > 0 && !(current().format == closed.format)) changed_ = true;
  return true;
}

bool Reader::character(uint8_t byte) {
  if (current().mode == kBinary) {
    // For \bin3 the count runs 3, 2, 1, and the byte read at 1 is the last, so the mode is normal
    // again before the next one.
    if (binaryLeft_ <= 1) current().mode = kNormal;
    if (binaryLeft_) --binaryLeft_;
  }
  attachRuler();
  switch (current().destination) {
    case kText: {
      uint32_t code = 0;
      // A byte that the character set cannot convert is left out and the import goes on.
      if (TV_NativeToUnicodeSet(app_, &code, byte, set_)) return append(code);
      return true;
    }
    case kFontTable:
      if (byte == ';') {
        fonts_.push_back(Font{name_, current().format.font});
        name_.clear();
      } else if (name_.size() < kNameSize - 1) {
        name_ += static_cast<char>(byte);
      }
      return true;
    case kColorTable:
      if (byte == ';') {
        // A colour's number is its place in the table, so an empty entry is stored too. In
        // {\colortbl;\red255\green0\blue0;} the first ';' makes number 0, which is black, and \cf1
        // means red.
        colors_.push_back(Color{{}, red_, green_, blue_});
        red_ = green_ = blue_ = 0;
      }
      return true;
    case kStyleSheet:
      if (byte == ';') return endStyle();
      // Zero bytes are left out because makeStyles() passes the name on as a C string, which a
      // zero would cut short.
      if (name_.size() < kNameSize - 1 && byte) name_ += static_cast<char>(byte);
      return true;
    default: return true;
  }
}

// A control word or symbol after its backslash.
bool Reader::control(const std::vector<uint8_t> &file) {
  // pos_ stands just past the backslash. A file that ends inside a word of letters, or right after
  // it, fails the import.
  if (pos_ >= file.size()) return false;
  char word[kKeywordSize] = {};
  size_t length = 0;
  int32_t parameter = 0;
  bool given = false;
  uint8_t byte = file[pos_++];
  const bool letter = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z');
  bool tooLong = false;
  if (letter) {
    for (;;) {
      if (length < kKeywordSize - 1)
        word[length++] = static_cast<char>(byte);
      else
        tooLong = true;
      if (pos_ >= file.size()) return false;
      byte = file[pos_++];
      if (!((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z'))) break;
    }
    bool negative = false;
    if (byte == '-') {
      negative = true;
      if (pos_ >= file.size()) return false;
      byte = file[pos_++];
    }
    int64_t value = 0;
    size_t digits = 0;
    while (byte >= '0' && byte <= '9') {
      given = true;
      // Held at INT32_MAX after each digit, so the value cannot overflow and its negative fits in
      // int32_t. Digits past the 31st are read but not counted.
      if (digits++ < kDigits) value = std::min<int64_t>(value * 10 + (byte - '0'), INT32_MAX);
      if (pos_ >= file.size()) return false;
      byte = file[pos_++];
    }
    // A lone "-" is no parameter: it goes back with the byte after it.
    if (negative && !given) --pos_;
    parameter = static_cast<int32_t>(negative ? -value : value);
    // One space after a word is its delimiter and is swallowed; any other byte begins what follows
    // and is put back.
    if (byte != ' ') --pos_;
  } else {
    word[length++] = static_cast<char>(byte);
  }
  // Cleared for each word, so the first one that is not about tabs lets emitChanged() below turn
  // the waiting stops into a ruler.
  tabBit_ = false;
  if (tooLong) return emitChanged();
  if (!letter && (byte == '\n' || byte == '\r')) {
    if (inText() && !(emitChanged() && appendCommand(command(kNewPara, 5, {})))) return false;
  } else if (const Keyword *keyword = findKeyword(std::string_view(word, length))) {
    if (!keyword->handler(*this, parameter, given)) return false;
  }
  if (unicodePending_) skipUnicodeFallback(file);
  return tabBit_ || emitChanged();
}

// The alternative written after \u, counted in RTF's units: one byte, one
// \'hh escape or one control word or symbol each. A group boundary ends it.
void Reader::skipUnicodeFallback(const std::vector<uint8_t> &file) {
  auto isLetter = [](uint8_t b) { return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z'); };
  while (unicodePending_ && pos_ < file.size()) {
    const uint8_t byte = file[pos_];
    if (byte == '{' || byte == '}') break;
    if (byte == '\r' || byte == '\n') {
      ++pos_;
      continue;
    }
    --unicodePending_;
    if (byte != '\\' || pos_ + 1 >= file.size()) {
      ++pos_;
      continue;
    }
    const uint8_t after = file[pos_ + 1];
    if (after == '\'') {
      pos_ = std::min(pos_ + 4, file.size());
    } else if (isLetter(after)) {
      pos_ += 1;
      while (pos_ < file.size() && isLetter(file[pos_])) ++pos_;
      if (pos_ < file.size() && file[pos_] == '-') ++pos_;
      while (pos_ < file.size() && file[pos_] >= '0' && file[pos_] <= '9') ++pos_;
      if (pos_ < file.size() && file[pos_] == ' ') ++pos_;
    } else {
      pos_ += 2;
    }
  }
  // Cleared even when a brace cut the count short, so that the rest is not taken out of later
  // text.
  unicodePending_ = 0;
}

bool hexValue(uint8_t byte, uint8_t &value) {
  if (byte >= '0' && byte <= '9')
    value = static_cast<uint8_t>(byte - '0');
  else if (byte >= 'a' && byte <= 'f')
    value = static_cast<uint8_t>(byte - 'a' + 10);
  else if (byte >= 'A' && byte <= 'F')
    value = static_cast<uint8_t>(byte - 'A' + 10);
  else
    return false;
  return true;
}

bool Reader::parse(const std::vector<uint8_t> &file, tf::Progress &progress) {
  // A twentieth of the file between progress calls. Below 20 bytes this comes to 0 and none are
  // made.
  const size_t step = file.size() * 5 / 100;
  size_t sinceCheck = 0;
  bool cancelled = false;
  uint8_t hexDigits = 0, hexByte = 0;
  while (pos_ < file.size()) {
    const size_t before = pos_;
    const uint8_t byte = file[pos_++];
    bool ok = true;
    // Tested first because raw data can hold any byte, braces and line breaks included.
    if (current().mode == kBinary) {
      ok = character(byte);
    } else if (byte == '\r' || byte == '\n') {
    } else if (byte == '\\') {
      hexDigits = 0;
      ok = control(file);
    } else if (byte == '{') {
      ok = openGroup();
    } else if (byte == '}') {
      ok = closeGroup();
    } else if (current().mode == kHex) {
      uint8_t value = 0;
      if (!hexValue(byte, value)) return false;
      // For \'e9 this holds 0x0E after the first digit and 0xE9 after the second. The cast drops
      // older digits, so one left by a broken escape does no harm.
      hexByte = static_cast<uint8_t>(hexByte << 4 | value);
      if (++hexDigits == 2) {
        current().mode = kNormal;
        hexDigits = 0;
        ok = character(hexByte);
        hexByte = 0;
      }
    } else {
      ok = character(byte);
    }
    if (!ok) return false;
    // control() can move pos_ by many bytes, so the distance is added and not a count of passes.
    sinceCheck += pos_ - before;
    if (step && sinceCheck >= step) {
      cancelled |= progress.at(static_cast<uint32_t>(pos_));
      sinceCheck = 0;
    }
  }
  // The |= above keeps a cancel once given, whatever later progress calls answer.
  return !cancelled;
}

}  // namespace

uintptr_t load(apphandle app, const TagItem *tags) {
  const auto *instance = reinterpret_cast<const tf::TextFilterInstance *>(TVModule_Tag(tags, MODTAG_Instance, 0));
  auto *file = reinterpret_cast<FileHandle *>(TVModule_Tag(tags, MODTAG_File, 0));
  if (!instance || !file || !TVModule_Tag(tags, MODTAG_HostFunctions, 0)) return 0;
  auto write = tf::hostFunction<tf::WriteTextFunc>(tags, VLMHOST_WriteText);
  auto newTag = tf::hostFunction<tf::NewTagFunc>(tags, VLMHOST_NewTag);
  auto getTag = tf::hostFunction<tf::GetTagFunc>(tags, VLMHOST_GetTag);
  if (!write || !newTag || !getTag) return 0;
  tf::TextLoadParams params{};
  tf::getLoadParam(app, tags, params);
  void *target = tf::resolveContainer(tags, true);
  if (!target) return 0;
  const uint32_t size = TV_GetFileSizeFH(file);
  if (!size || size == UINT32_MAX) return 0;
  std::vector<uint8_t> bytes(size);
  if (!TV_ReadFile(file, bytes.data(), size)) return 0;
  tf::Progress progress(tags, size);
  // The Reader holds all 512 group states within itself, so it is made on the heap. params, which
  // it refers to, lives until this function returns.
  auto reader = std::make_unique<Reader>(app, tags, params, target, newTag, getTag);
  if (!reader->parse(bytes, progress)) return 0;
  progress.finish();
  const Bytes &text = reader->text();
  const bool codec = params.textcode[0] && instance->codecs;
  // Without a codec, a file that yields no text counts as a failure; with one, even empty text is
  // handed on.
  if (text.empty() && !codec) return 0;
  MHandle handle = TV_MHAlloc(app, text.size(), 0);
  if (!handle) return 0;
  if (!text.empty()) std::memcpy(handle->data, text.data(), text.size());
  const int32_t done = tf::deliverText(app, instance, params, tags, target, handle, static_cast<uint32_t>(text.size()));
  // Freed whether or not the delivery succeeded.
  TV_MHFree(handle);
  return done ? 1 : 0;
}

}  // namespace talvenor::rtf
