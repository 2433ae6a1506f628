// HTML: reading a page's body text. One pass over the bytes: a document
// state (outside, HTML, HEAD, BODY, TITLE, SCRIPT), a fixed table of tags
// and one of entities, white space collapsed outside PRE, and headings,
// paragraphs, PRE and UL blocks as paragraph style tags.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "html.h"

namespace talvenor::html {

// entity() searches this from the top and compares names with case, since "Agrave" and "agrave"
// are different letters. It gathers at most kEntitySize characters, so a longer name added here
// would not be found. The null name ends the search.
const Entity ampcmd[] = {
    {"quot", 34},       {"amp", 38},        {"lt", 60},         {"gt", 62},         {"nbsp", 0xA0},
    {"iexcl", 0xA1},    {"cent", 0xA2},     {"pound", 0xA3},    {"curren", 0xA4},   {"yen", 0xA5},
    {"brvbar", 0xA6},   {"sect", 0xA7},     {"uml", 0xA8},      {"copy", 0xA9},     {"ordf", 0xAA},
    {"laquo", 0xAB},    {"laqno", 0xAB},    {"not", 0xAC},      {"shy", 0xAD},      {"reg", 0xAE},
    {"macr", 0xAF},     {"deg", 0xB0},      {"plusmn", 0xB1},   {"sup2", 0xB2},     {"sup3", 0xB3},
    {"acute", 0xB4},    {"micro", 0xB5},    {"para", 0xB6},     {"middot", 0xB7},   {"cedil", 0xB8},
    {"sup1", 0xB9},     {"ordm", 0xBA},     {"raquo", 0xBB},    {"frac14", 0xBC},   {"frac12", 0xBD},
    {"frac34", 0xBE},   {"iquest", 0xBF},   {"Agrave", 0xC0},   {"Aacute", 0xC1},   {"Acirc", 0xC2},
    {"Atilde", 0xC3},   {"Auml", 0xC4},     {"Aring", 0xC5},    {"AElig", 0xC6},    {"Ccedil", 0xC7},
    {"Egrave", 0xC8},   {"Eacute", 0xC9},   {"Ecirc", 0xCA},    {"Euml", 0xCB},     {"Igrave", 0xCC},
    {"Iacute", 0xCD},   {"Icirc", 0xCE},    {"Iuml", 0xCF},     {"ETH", 0xD0},      {"Ntilde", 0xD1},
    {"Ograve", 0xD2},   {"Oacute", 0xD3},   {"Ocirc", 0xD4},    {"Otilde", 0xD5},   {"Ouml", 0xD6},
    {"times", 0xD7},    {"Oslash", 0xD8},   {"Ugrave", 0xD9},   {"Uacute", 0xDA},   {"Ucirc", 0xDB},
    {"Uuml", 0xDC},     {"Yacute", 0xDD},   {"THORN", 0xDE},    {"szlig", 0xDF},    {"agrave", 0xE0},
    {"aacute", 0xE1},   {"acirc", 0xE2},    {"atilde", 0xE3},   {"auml", 0xE4},     {"aring", 0xE5},
    {"aelig", 0xE6},    {"ccedil", 0xE7},   {"egrave", 0xE8},   {"eacute", 0xE9},   {"ecirc", 0xEA},
    {"euml", 0xEB},     {"igrave", 0xEC},   {"iacute", 0xED},   {"icirc", 0xEE},    {"iuml", 0xEF},
    {"eth", 0xF0},      {"ntilde", 0xF1},   {"ograve", 0xF2},   {"oacute", 0xF3},   {"ocirc", 0xF4},
    {"otilde", 0xF5},   {"ouml", 0xF6},     {"divide", 0xF7},   {"oslash", 0xF8},   {"ugrave", 0xF9},
    {"uacute", 0xFA},   {"ucirc", 0xFB},    {"uuml", 0xFC},     {"yacute", 0xFD},   {"thorn", 0xFE},
    {"yuml", 0xFF},     {"OElig", 0x152},   {"oelig", 0x153},   {"Scaron", 0x160},  {"scaron", 0x161},
    {"Yuml", 0x178},    {"circ", 0x2C6},    {"tilde", 0x2DC},   {"ensp", 0x2002},   {"emsp", 0x2003},
    {"thinsp", 0x2009}, {"zwnj", 0x200C},   {"zwj", 0x200D},    {"lrm", 0x200E},    {"rlm", 0x200F},
    {"ndash", 0x2013},  {"mdash", 0x2014},  {"lsquo", 0x2018},  {"rsquo", 0x2019},  {"sbquo", 0x201A},
    {"ldquo", 0x201C},  {"rdquo", 0x201D},  {"bdquo", 0x201E},  {"dagger", 0x2020}, {"Dagger", 0x2021},
    {"hellip", 0x2026}, {"permil", 0x2030}, {"lsaquo", 0x2039}, {"rsaquo", 0x203A}, {"euro", 0x20AC},
    {"trade", 0x2122},  {nullptr, 0},
};
static_assert(std::size(ampcmd) == 132, "131 entities and the end");

namespace {

namespace tf = textfilter;

// Only kInHtml and kInBody let text through. The title and script states exist so that their
// contents are dropped until the matching end tag.
enum State : uint16_t { kOutside, kInHtml, kInHead, kInBody, kInTitle, kInScript };
// The values 1 to 6 are left free because Process_H stores the heading level in the same field.
enum Block : uint16_t { kNone = 0, kParagraph = 7, kPreformatted = 8, kList = 10 };

constexpr uint32_t kStyleParagraph = 1, kTab = 10, kNewPara = 12, kNewLine = 13, kEndOfPage = 15, kTypeFont = 25,
                   kBold = 29, kItalic = 30, kAlignment = 53, kLeftIndent = 64, kRightIndent = 92, kBookmark = 96,
                   kHyperlink = 99;
constexpr int32_t kQuoteIndent = 914400;
constexpr size_t kTagNameSize = 1024;
// Enough for "#1114111", the highest Unicode code point written in decimal with its "#".
constexpr size_t kEntitySize = 8;
constexpr size_t kShortValueSize = 511;  // FONT and META values
constexpr size_t kLinkPartSize = 128;
constexpr size_t kProgressStep = 101;

class Reader;
using TagHandler = void (*)(Reader &);
// A handler is called with the position just behind the tag's name, so it can read the attributes;
// it need not, as tag() skips whatever is left.
struct TagRow {
  const char *name;
  TagHandler handler;
};

// Turns the file's bytes into the text with its commands. scan() collects plain bytes in run_;
// flushRun() converts them and passes each code to character(), which applies the white space
// rules and appends to text_. Tags and entities interrupt the run, and the tag handlers steer the
// rest through the public fields. The parameters and the file's bytes are not copied and must
// outlive the reader.
class Reader {
 public:
  Reader(apphandle app, const HtmlParams &params, std::string_view file) : app_(app), params_(params), file_(file) {
    set_ = TV_FindCharacterSet(app, "ISO-8859-1");
    if (!set_) set_ = TV_FindCharacterSet(app, CSET_NAMENUMBER(CSET_CURRENT));
  }
  bool scan(tf::Progress &progress);
  const Bytes &text() const { return text_; }

  // What the tag handlers change.
  uint16_t state = kOutside;
  // The one block now open: kNone, a heading level from 1 to 6, or a Block value. Blocks do not
  // nest: a start tag is ignored while another block is open, and an end tag works only on its own
  // kind.
  uint16_t open = kNone;
  bool preformatted = false;
  uint16_t lineEnds = 0;  // 1 line feeds, 2 carriage returns
  int32_t indent = 0;
  // anchor is set by any A tag taken in text, link only when that tag wrote a hyperlink command,
  // so that /A closes a link only where one was begun.
  bool bold = false, italic = false, anchor = false, link = false, itemSeen = false;
  // True while a further blank would be superfluous. It starts true so that blanks ahead of the
  // first character are dropped.
  bool white = true;

  bool formatting() const { return params_.retainFormat != 0; }
  void add(const Bytes &bytes) { text_ += bytes; }
  void style(int index) {
    if (formatting()) add(command(kStyleParagraph, 0, params_.names.names[index].bytes()));
  }
  // The end is written with formatting switched off too, so that paragraphs stay apart in plain
  // text.
  void paragraphEnd() {
    open = kNone;
    white = true;
    add(command(kNewPara, 5, {}));
  }
  void character(uint32_t code);
  void quote() {
    if (formatting()) add(command(kLeftIndent, 0, vnum(indent)) + command(kRightIndent, 0, vnum(indent)));
  }

  // Attributes of the current tag, name and value, until its ">".
  bool attribute(std::string &name, std::string &value, bool &quoted, size_t limit);
  Bytes unicode(std::string_view bytes, size_t limit, bool &ok) const;
  // An unknown name leaves the current set in place. A new set applies only to what follows,
  // because scan() converts the bytes before a tag before it runs the tag.
  void selectCharset(const std::string &name) {
    if (CharacterSetTable *set = TV_FindCharacterSet(app_, name.c_str())) set_ = set;
  }

 private:
  void flushRun();
  void entity();
  void tag();
  void space() {
    if (white) return;
    add(vnum(' '));
    white = true;
  }

  apphandle app_;
  const HtmlParams &params_;
  std::string_view file_;
  size_t pos_ = 0;
  CharacterSetTable *set_;
  std::string run_;  // plain bytes not yet converted
  Bytes text_;
};

// Plain bytes and entities both end up here, so this is where the state decides what becomes text.
// Outside PRE, tabs, line ends and blanks shrink to one space; a no-break space takes the default
// path and is kept.
void Reader::character(uint32_t code) {
  const bool text = state == kInHtml || state == kInBody;
  switch (code) {
    case '\t':
      if (preformatted)
        add(command(kTab, 5, {}));
      else if (text)
        space();
      return;
    case '\n':
    case '\r': {
      // The first kind of line end met in PRE is the one that counts from then on. With "\r\n" the
      // return sets lineEnds to 2 and writes a new line; for the feed 3 - mine is also 2, so it is
      // passed over and the pair gives one line, not two.
      const uint16_t mine = code == '\n' ? 1 : 2;
      if (preformatted) {
        if (lineEnds != 3 - mine) {
          add(command(kNewLine, 5, {}));
          lineEnds = mine;
        }
      } else if (text) {
        space();
      }
      return;
    }
    case '\f':
      if (state == kOutside) add(command(kEndOfPage, 5, {}));
      return;
    case ' ':
      if (preformatted)
        add(vnum(' '));
      else if (text)
        space();
      return;
    case 0: return;  // no character of the text is zero
    default:
      if (!text) return;
      add(vnum(code));
      white = false;
  }
}

// The bytes since the last tag or entity through the current set; a byte
// the set cannot take is dropped.
void Reader::flushRun() {
  if (run_.empty()) return;
  CSetConversion *conv = TV_StartNativeToUnicodeConv(app_, set_);
  const auto *bytes = reinterpret_cast<const uint8_t *>(run_.data());
  auto left = static_cast<int32_t>(run_.size());
  while (left > 0) {
    uint32_t code = 0;
    int32_t used = conv ? TV_NativeToUnicodeConv(conv, &code, bytes, left) : 0;
    // A failed conversion, or a length beyond the bytes left, uses up exactly one byte. This keeps
    // the loop moving and the pointer inside the run. Without a converter each byte comes this way
    // and only white space survives.
    if (used <= 0 || used > left) {
      used = 1;
      code = 0;
    }
    if (code) {
      // Some sets map controls to nothing: the white space still counts.
      character(code);
    } else if (*bytes == '\n' || *bytes == '\r' || *bytes == '\t' || *bytes == ' ' || *bytes == '\f') {
      character(*bytes);
    }
    bytes += used;
    left -= used;
  }
  if (conv) TV_EndNativeToUnicodeConv(conv);
  run_.clear();
}

// Entered with the position behind the "&". The name ends at a blank, a semicolon or the size
// limit.
void Reader::entity() {
  std::string name;
  while (pos_ < file_.size() && name.size() < kEntitySize && file_[pos_] != ' ' && file_[pos_] != ';')
    name += file_[pos_++];
  if (pos_ >= file_.size() || file_[pos_] != ';') {
    // No semicolon, so this was an ordinary "&": in "A&B c" the name is "B", and "&" and "B" are
    // put out as text. The blank is not consumed and goes through scan() as usual.
    character('&');
    for (unsigned char byte : name) character(byte);
    return;
  }
  ++pos_;
  if (name.size() > 1 && name[0] == '#') {
    // Decimal only: any other form reads as 0, which is dropped.
    uint32_t code = 0;
    for (size_t i = 1; i < name.size() && std::isdigit(static_cast<unsigned char>(name[i])); ++i)
      code = std::min<uint32_t>(code * 10 + static_cast<uint32_t>(name[i] - '0'), 0x110000);
    // The digits are capped at 0x110000, one past the last code point, so an oversized number
    // cannot wrap round to a valid one: 9999999 stops at the cap and is dropped here.
    if (code && code < 0x110000) character(code);
    return;
  }
  for (const Entity *e = ampcmd; e->name; ++e)
    if (name == e->name) return character(e->code);
}

// Reads one attribute and returns false at the ">" or the end of the file, leaving the ">" for
// tag() to consume. Each true return has moved the position on, so the handlers' loops come to an
// end. For ALIGN="CENTER" x the calls give ALIGN with CENTER, then x with an empty value, then
// false.
bool Reader::attribute(std::string &name, std::string &value, bool &quoted, size_t limit) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  name.clear();
  value.clear();
  quoted = false;
  while (pos_ < file_.size() && blank(file_[pos_])) ++pos_;
  if (pos_ >= file_.size() || file_[pos_] == '>') return false;
  while (pos_ < file_.size() && !blank(file_[pos_]) && file_[pos_] != '=' && file_[pos_] != '>')
    if (name.size() < kTagNameSize)
      name += file_[pos_++];
    else
      ++pos_;
  while (pos_ < file_.size() && blank(file_[pos_])) ++pos_;
  if (pos_ >= file_.size() || file_[pos_] != '=') return true;
  ++pos_;
  while (pos_ < file_.size() && blank(file_[pos_])) ++pos_;
  // Only the stored value is cut at the limit; the position still runs over the whole of it, so
  // the next attribute starts in the right place. Line ends inside a value are removed.
  auto keep = [&](char c) {
    if (c != '\n' && c != '\r' && value.size() < limit) value += c;
  };
  if (pos_ < file_.size() && file_[pos_] == '"') {
    quoted = true;
    // A ">" between the quotes belongs to the value and does not end the tag.
    for (++pos_; pos_ < file_.size() && file_[pos_] != '"'; ++pos_) keep(file_[pos_]);
    if (pos_ < file_.size()) ++pos_;
  } else {
    for (; pos_ < file_.size() && file_[pos_] != ' ' && file_[pos_] != '>'; ++pos_) keep(file_[pos_]);
  }
  return true;
}

// Converts an attribute's value with the current set. If the conversion fails or the result is
// longer than the limit, ok is false and the answer is empty; a value is not cut short.
Bytes Reader::unicode(std::string_view bytes, size_t limit, bool &ok) const {
  std::string text(bytes);
  std::vector<uint8_t> out(limit + VNUM_MAXBYTES + 1);
  int32_t length = 0;
  ok = TV_NativeToUnicodeBufferSet(app_, out.data(), static_cast<int32_t>(out.size()), &length, text.c_str(), set_) &&
       static_cast<size_t>(length) <= limit;
  return ok ? Bytes(reinterpret_cast<const char *>(out.data()), static_cast<size_t>(length)) : Bytes();
}

bool equalNoCase(std::string_view a, std::string_view b) {
  // The sizes are compared first because std::equal reads as many characters of b as a has. The
  // casts matter for bytes above 127, which toupper may not take as negative values.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

// ---------------------------------------------------------------- the tags

bool inText(const Reader &r) { return r.state == kInHtml || r.state == kInBody; }

// Also serves !DOCTYPE, so a page that has the declaration but no HTML tag still gets its text
// read.
void Process_HTML(Reader &r) {
  if (r.state == kOutside) r.state = kInHtml;
}
void Process_bHTML(Reader &r) {
  if (r.state == kInHtml) r.state = kOutside;
}
void Process_HEAD(Reader &r) {
  if (r.state == kInHtml) r.state = kInHead;
}
void Process_bHEAD(Reader &r) {
  if (r.state == kInHtml || r.state == kInHead) r.state = kInHtml;
}
// Accepted from kInHead as well, so a HEAD that was not closed does not hide the body.
void Process_BODY(Reader &r) {
  if (r.state == kInHtml || r.state == kInHead) r.state = kInBody;
}
void Process_bBODY(Reader &r) {
  if (r.state == kInBody) r.state = kInHtml;
}
void Process_TITLE(Reader &r) {
  if (r.state == kInHead) r.state = kInTitle;
}
void Process_bTITLE(Reader &r) {
  if (r.state == kInTitle) r.state = kInHead;
}
// In HEAD there is nothing to do, since no text is taken there anyway. That is why /SCRIPT can go
// straight back to kInBody.
void Process_SCRIPT(Reader &r) {
  if (r.state == kInBody) r.state = kInScript;
}
void Process_bSCRIPT(Reader &r) {
  if (r.state == kInScript) r.state = kInBody;
}

// The character set of CONTENT's "charset=" pair, or of a CHARSET of its own.
void Process_META(Reader &r) {
  // Once the body has begun the set stays as it is.
  if (r.state == kInBody) return;
  std::string name, value;
  bool quoted = false;
  while (r.attribute(name, value, quoted, kShortValueSize)) {
    if (equalNoCase(name, "CHARSET")) {
      r.selectCharset(value);
    } else if (equalNoCase(name, "CONTENT")) {
      // In "text/html; charset=utf-8" the part before the semicolon is skipped, the key found is
      // "charset" and the set's name "utf-8". A value without a semicolon holds no pairs and
      // changes nothing.
      const size_t semicolon = value.find(';');
      std::string_view rest =
          semicolon == std::string::npos ? std::string_view() : std::string_view(value).substr(semicolon + 1);
      // Each turn removes at least an "=", and the loop stops when none is left, so it ends on
      // malformed values too.
      while (!rest.empty()) {
        while (!rest.empty() && (rest[0] == ' ' || rest[0] == ';')) rest.remove_prefix(1);
        const size_t equals = rest.find('=');
        if (equals == std::string_view::npos) break;
        const std::string_view key = rest.substr(0, equals);
        rest.remove_prefix(equals + 1);
        if (!rest.empty() && rest[0] == '"') rest.remove_prefix(1);
        const size_t end = rest.find_first_of("\"; ");
        const std::string_view setName = rest.substr(0, end);
        if (equalNoCase(key, "CHARSET")) r.selectCharset(std::string(setName));
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
        if (!rest.empty() && rest[0] == '"') rest.remove_prefix(1);
      }
    }
  }
}

// The level is both the mark in open and the way to the style: level 3 takes name kH1 + 2. An end
// tag of another level leaves the heading open.
template <int kLevel>
void Process_H(Reader &r) {
  if (!inText(r) || r.open != kNone) return;
  r.open = kLevel;
  r.style(kH1 + kLevel - 1);
}
template <int kLevel>
void Process_bH(Reader &r) {
  if (inText(r) && r.open == kLevel) r.paragraphEnd();
}

void Process_P(Reader &r) {
  if (!inText(r) || r.open != kNone) return;
  r.open = kParagraph;
  r.style(kP);
  std::string name, value;
  bool quoted = false;
  while (r.attribute(name, value, quoted, kTagNameSize)) {
    if (equalNoCase(name, "ALIGN") && r.formatting()) {
      if (equalNoCase(value, "LEFT")) r.add(command(kAlignment, 0, vnum(0)));
      if (equalNoCase(value, "CENTER")) r.add(command(kAlignment, 0, vnum(1)));
      if (equalNoCase(value, "RIGHT")) r.add(command(kAlignment, 0, vnum(2)));
    } else if (name == "/" && value.empty() && r.open == kParagraph) {
      // Reached by <P />, whose slash is read as an attribute name without a value: the paragraph
      // ends at once. The test of open keeps a second slash from ending it again.
      r.paragraphEnd();
    }
  }
}
void Process_bP(Reader &r) {
  if (inText(r) && r.open == kParagraph) r.paragraphEnd();
}
void Process_PRE(Reader &r) {
  if (!inText(r) || r.open != kNone) return;
  r.open = kPreformatted;
  r.preformatted = true;
  r.style(kPre);
}
// Unlike the ends of the other blocks, this writes no paragraph end of its own.
void Process_bPRE(Reader &r) {
  if (!inText(r) || r.open != kPreformatted) return;
  r.open = kNone;
  r.preformatted = false;
}
void Process_UL(Reader &r) {
  if (!inText(r) || r.open != kNone) return;
  r.open = kList;
  r.itemSeen = false;
  r.style(kUl);
}
void Process_bUL(Reader &r) {
  if (inText(r) && r.open == kList) r.paragraphEnd();
}
void Process_LI(Reader &r) {
  if (!inText(r) || r.open != kList) return;
  // The new line goes before each item but the first, so three items get two new lines, and /UL
  // ends the list as a single paragraph.
  if (r.itemSeen) r.add(command(kNewLine, 5, {}));
  r.itemSeen = true;
}
void Process_BR(Reader &r) {
  if (!inText(r)) return;
  r.white = true;
  // Within a block a break is only a new line; with no block open it ends the paragraph.
  r.add(command(r.open != kNone ? kNewLine : kNewPara, 5, {}));
}
void Process_HR(Reader &r) {
  if (!inText(r)) return;
  r.add(command(kNewPara, 5, {}) + vnum('-') + vnum('-') + vnum('-') + command(kNewPara, 5, {}));
}
void Process_B(Reader &r) {
  // The flag makes the switch simple rather than counted: a second B changes nothing, and the
  // first /B ends the bold.
  if (!inText(r) || r.bold) return;
  r.bold = true;
  if (r.formatting()) r.add(command(kBold, 16, vnum(1)));
}
void Process_bB(Reader &r) {
  if (!inText(r) || !r.bold) return;
  r.bold = false;
  if (r.formatting()) r.add(command(kBold, 16, vnum(0)));
}
void Process_I(Reader &r) {
  if (!inText(r) || r.italic) return;
  r.italic = true;
  if (r.formatting()) r.add(command(kItalic, 16, vnum(2)));
}
void Process_bI(Reader &r) {
  if (!inText(r) || !r.italic) return;
  r.italic = false;
  if (r.formatting()) r.add(command(kItalic, 16, vnum(0)));
}
void Process_CENTER(Reader &r) {
  if (inText(r) && r.formatting()) r.add(command(kAlignment, 0, vnum(1)));
}
void Process_bCENTER(Reader &r) {
  if (inText(r) && r.formatting()) r.add(command(kAlignment, 0, vnum(0)));
}
void Process_BLOCKQUOTE(Reader &r) {
  if (!inText(r)) return;
  // The commands carry the total indent, not the step, so two nested quotes write 1828800 for both
  // sides and the first end tag writes 914400 again.
  r.indent += kQuoteIndent;
  r.quote();
}
void Process_bBLOCKQUOTE(Reader &r) {
  // A stray end tag must not take the indent below zero.
  if (!inText(r) || r.indent == 0) return;
  r.indent -= kQuoteIndent;
  r.quote();
}
void Process_FONT(Reader &r) {
  if (!inText(r)) return;
  std::string name, value;
  bool quoted = false;
  while (r.attribute(name, value, quoted, kShortValueSize))
    if (equalNoCase(name, "FACE") && r.formatting()) r.add(command(kTypeFont, 0, value.substr(0, value.find(','))));
}
void Process_bFONT(Reader &) {}
void Process_A(Reader &r) {
  if (!inText(r) || r.anchor) return;
  r.anchor = true;
  std::string name, value;
  bool quoted = false;
  while (r.attribute(name, value, quoted, kTagNameSize)) {
    // Only quoted values are used, and only with formatting on; the loop still reads the other
    // attributes.
    if (!quoted || !r.formatting()) continue;
    if (equalNoCase(name, "HREF")) {
      // The link is split at the "#": "page#part" gives the blocks "page" and "part". Without a
      // "#" the whole value is the first block and the second is empty; "#part" gives an empty
      // first block.
      const size_t hash = value.find('#');
      bool ok = false;
      Bytes payload;
      const Bytes target = r.unicode(std::string_view(value).substr(0, hash), kLinkPartSize, ok);
      if (ok) payload += block(target);
      const Bytes part = r.unicode(
          hash == std::string::npos ? std::string_view() : std::string_view(value).substr(hash + 1), kLinkPartSize, ok);
      if (ok) payload += block(part);
      r.add(command(kHyperlink, 2, payload));
      r.link = true;
    } else if (equalNoCase(name, "NAME")) {
      bool ok = false;
      const Bytes mark = r.unicode(value, kTagNameSize, ok);
      r.add(command(kBookmark, 1, block(mark)));
    }
  }
}
void Process_bA(Reader &r) {
  if (!inText(r) || !r.anchor) return;
  r.anchor = false;
  if (!r.link) return;
  r.link = false;
  if (r.formatting()) r.add(command(kHyperlink, 2, {}));
}

// The names are compared whole and without case, and an end tag's slash is part of its name. A tag
// missing here is skipped, but the text around it is kept.
const TagRow htmlcmd[] = {
    {"HTML", Process_HTML},
    {"/HTML", Process_bHTML},
    {"!DOCTYPE", Process_HTML},
    {"HEAD", Process_HEAD},
    {"/HEAD", Process_bHEAD},
    {"BODY", Process_BODY},
    {"/BODY", Process_bBODY},
    {"TITLE", Process_TITLE},
    {"/TITLE", Process_bTITLE},
    {"SCRIPT", Process_SCRIPT},
    {"/SCRIPT", Process_bSCRIPT},
    {"META", Process_META},
    {"H1", Process_H<1>},
    {"H2", Process_H<2>},
    {"H3", Process_H<3>},
    {"H4", Process_H<4>},
    {"H5", Process_H<5>},
    {"H6", Process_H<6>},
    {"/H1", Process_bH<1>},
    {"/H2", Process_bH<2>},
    {"/H3", Process_bH<3>},
    {"/H4", Process_bH<4>},
    {"/H5", Process_bH<5>},
    {"/H6", Process_bH<6>},
    {"P", Process_P},
    {"/P", Process_bP},
    {"PRE", Process_PRE},
    {"/PRE", Process_bPRE},
    {"UL", Process_UL},
    {"/UL", Process_bUL},
    {"LI", Process_LI},
    {"BR", Process_BR},
    {"HR", Process_HR},
    {"B", Process_B},
    {"/B", Process_bB},
    {"I", Process_I},
    {"/I", Process_bI},
    {"CENTER", Process_CENTER},
    {"/CENTER", Process_bCENTER},
    {"BLOCKQUOTE", Process_BLOCKQUOTE},
    {"/BLOCKQUOTE", Process_bBLOCKQUOTE},
    {"FONT", Process_FONT},
    {"/FONT", Process_bFONT},
    {"A", Process_A},
    {"/A", Process_bA},
};

// Entered with the position behind the "<". However far the handler has read, the rest up to the
// ">" is skipped afterwards and the ">" consumed, so scan() goes on with the text after the tag.
void Reader::tag() {
  std::string name;
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (pos_ < file_.size() && !blank(file_[pos_]) && file_[pos_] != '>') {
    if (name.size() < kTagNameSize) name += file_[pos_];
    ++pos_;
  }
  for (const TagRow &row : htmlcmd)
    if (equalNoCase(name, row.name)) {
      row.handler(*this);
      break;
    }
  while (pos_ < file_.size() && file_[pos_] != '>') ++pos_;
  if (pos_ < file_.size()) ++pos_;
}

bool Reader::scan(tf::Progress &progress) {
  size_t sinceStep = 0;
  while (pos_ < file_.size()) {
    const size_t before = pos_;
    const char byte = file_[pos_++];
    if (byte == '&' || byte == '<') {
      // The run must be converted before the tag or entity is handled: it keeps the output in the
      // order of the file, and a META tag may change the set.
      flushRun();
      if (byte == '&')
        entity();
      else
        tag();
    } else {
      run_ += byte;
    }
    // Counts all the bytes consumed, tags and entities included, so the host is asked about every
    // hundred bytes; a nonzero answer stops the load.
    sinceStep += pos_ - before;
    if (sinceStep >= kProgressStep) {
      sinceStep = 0;
      if (progress.at(static_cast<uint32_t>(pos_))) return false;
    }
  }
  // Text after the last tag or entity is still waiting in the run.
  flushRun();
  return true;
}

}  // namespace

uintptr_t load(apphandle app, const TagItem *tags) {
  auto *file = reinterpret_cast<FileHandle *>(TVModule_Tag(tags, MODTAG_File, 0));
  if (!file || !TVModule_Tag(tags, MODTAG_HostFunctions, 0) || !OS_FindTagItem(MODTAG_Object, tags)) return 0;
  auto resolve = tf::hostFunction<tf::ResolveFunc>(tags, VLMHOST_NewResolveData);
  auto write = tf::hostFunction<tf::WriteTextFunc>(tags, VLMHOST_WriteText);
  if (!resolve || !write) return 0;
  // The panels' names are the defaults of the next panels only: a call
  // without a panel's record takes the fifteen words themselves.
  HtmlParams params{1, {}};
  defaultNames(app, params.names);
  if (auto *chosen = reinterpret_cast<HtmlParams *>(TVModule_Tag(tags, MODTAG_Options, 0))) {
    params = *chosen;
    // StyleName::bytes() takes length on trust, so a length beyond the 64 bytes of text would read
    // past the array.
    for (StyleName &name : params.names.names) name.length = std::min<uint32_t>(name.length, kStyleNameSize);
    // The record passed in the options is given up to this call, so it is freed once its contents
    // have been copied.
    TV_MFree(chosen);
  }
  // When present, this tag overrides the record's switch in both directions: a nonzero value turns
  // formatting off, zero turns it on.
  if (const TagItem *plain = OS_FindTagItem(tf::kTagPlainText, tags)) params.retainFormat = plain->ti_Data ? 0 : 1;
  void *target = resolve(1, MODSUB_FILTER_TEXT, 0x80000001u, tags);
  if (!target) return 0;
  const uint32_t size = TV_GetFileSizeFH(file);
  // An empty file and a size that could not be found both fail, before the buffer is allocated.
  if (!size || size == UINT32_MAX) return 0;
  std::string bytes(size, '\0');
  if (!TV_ReadFile(file, bytes.data(), size)) return 0;
  tf::Progress progress(tags, size);
  Reader reader(app, params, bytes);
  if (!reader.scan(progress)) return 0;
  progress.finish();
  const Bytes &text = reader.text();
  // A page without any text loads successfully, with nothing written to the target.
  if (text.empty()) return 1;
  return write(target, reinterpret_cast<const uint8_t *>(text.data()), static_cast<uint32_t>(text.size())) ? 1 : 0;
}

}  // namespace talvenor::html
