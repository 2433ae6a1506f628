// RTF: writing the text of one container as a Rich Text Format file. The
// paragraph styles, fonts and colours the text uses are collected first
// into three numbered tables; then the header, the tables and the text go
// out as control words in lines of at most 79 characters.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "rtf.h"

namespace talvenor::rtf {

namespace {

namespace tf = textfilter;

// Turns a container's command stream into RTF in two passes over the same text. save fetches the
// text through the host's functions and gives it to a Writer, whose collect fills fonts_, colors_
// and styles_ and whose write then emits the header, the tables and the body. collect must run
// first, because the numbers in \f, \cf and \s are positions in those vectors. Items and Payload
// decode the stream, while Lines wraps the output and remembers a failed write until finish
// reports it. Style tags are borrowed from the host's list, and their data is read again for the
// stylesheet.
constexpr uint16_t kParagraphTag = 1;
constexpr uint16_t kColorTag = 4;
constexpr uint16_t kTagChild = 7;
constexpr size_t kNameSize = 256;
constexpr size_t kTagNameSize = 64;
// Depths 0 to 8 are walked and 9 ends the descent, so a colour tag that refers to itself cannot
// recurse without end.
constexpr int kDepthLimit = 8;  // colours and fills nest no deeper in sound data
constexpr size_t kLineLimit = 80;

// One item of a CommandString.
struct Item {
  uint32_t character = 0;  // nonzero for a character
  uint32_t code = 0, flags = 0;
  std::string_view payload;
};

// Walks the items of a CommandString; stops at a damaged item.
class Items {
 public:
  explicit Items(std::string_view data)
      : cursor_(reinterpret_cast<const uint8_t *>(data.data())), remaining_(static_cast<int32_t>(data.size())) {}
  bool next(Item &item) {
    uint32_t values[4] = {};
    // The four values are character, code, flags and payload length, in that order. A nonzero
    // character has no payload, so the cursor then already stands on the next item.
    if (remaining_ <= 0 || !TV_GetVNumArray(&cursor_, &remaining_, values)) return false;
    item = Item{};
    if (values[0]) {
      item.character = values[0];
      return true;
    }
    item.code = values[1];
    item.flags = values[2];
    // A length beyond the data is cut to what is left: 50 claimed with 20 remaining gives a
    // payload of 20, and the next call ends the walk.
    const auto length = std::min<uint32_t>(values[3], static_cast<uint32_t>(std::max(remaining_, 0)));
    item.payload = std::string_view(reinterpret_cast<const char *>(cursor_), length);
    cursor_ += length;
    remaining_ -= static_cast<int32_t>(length);
    return true;
  }

 private:
  const uint8_t *cursor_;
  int32_t remaining_;
};

// Reads numbers and blocks of a payload.
class Payload {
 public:
  explicit Payload(std::string_view data)
      : cursor_(reinterpret_cast<const uint8_t *>(data.data())), remaining_(static_cast<int32_t>(data.size())) {}
  bool u(uint32_t &value) { return TV_GetVNumL(&cursor_, &remaining_, &value) > 0; }
  bool s(int32_t &value) { return TV_GetSVNumL(&cursor_, &remaining_, &value) > 0; }
  bool skip() { return TV_SkipVNum(&cursor_, &remaining_) > 0; }
  bool block(std::string_view &content) {
    uint32_t length = 0;
    // Unlike Items, this refuses a block that claims more than is left. content then keeps its old
    // value, which the date case in text relies on.
    if (!u(length) || length > static_cast<uint32_t>(remaining_)) return false;
    content = std::string_view(reinterpret_cast<const char *>(cursor_), length);
    cursor_ += length;
    remaining_ -= static_cast<int32_t>(length);
    return true;
  }

 private:
  const uint8_t *cursor_;
  int32_t remaining_;
};

// pattern must take exactly one %lld, since the value is widened to long long for it. A result
// longer than 47 characters is cut.
std::string format(const char *pattern, int64_t value) {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, pattern, static_cast<long long>(value));
  return buffer;
}

// Lines of at most 79 characters, broken between pieces.
class Lines {
 public:
  explicit Lines(FileHandle *file) : file_(file) {}
  // A control word gets a blank before a following piece that is not one.
  void piece(const std::string &text, bool word, bool spaced = true) {
    // The blank ends the control word and is swallowed by the reader, so "\b" and "x" become "\b
    // x". A text that is itself a blank still gets one more, or it would be lost. A backslash ends
    // the word on its own.
    const bool blank = spaced && lastWord_ && !text.empty() && text[0] != '\\';
    // With 70 characters and a blank due, a piece of 8 makes 79 and stays, while one of 9 makes 80
    // and starts a new line. On a break the line end takes the place of the blank. A piece is
    // never split, so a longer one goes out whole.
    if (!line_.empty() && line_.size() + (blank ? 1 : 0) + text.size() >= kLineLimit) {
      flush(true);
      line_ = text;
    } else {
      if (blank) line_ += ' ';
      line_ += text;
    }
    lastWord_ = word;
  }
  void end() { flush(true); }
  bool finish() {
    // The last line goes out without a line end. Only here does the caller learn whether all
    // writes succeeded.
    flush(false);
    return ok_;
  }

 private:
  void flush(bool lineEnd) {
    if (lineEnd) line_ += '\n';
    // After one failed write nothing more is written, but the pieces are still accepted and
    // dropped, so callers need no checks of their own.
    if (!line_.empty() && ok_) ok_ = TV_WriteFile(file_, line_.data(), static_cast<uint32_t>(line_.size())) != 0;
    line_.clear();
    lastWord_ = false;
  }
  FileHandle *file_;
  std::string line_;
  bool lastWord_ = false;
  bool ok_ = true;
};

struct StyleEntry {
  std::string name;  // in the Macintosh set
  // Not owned; it must stay valid from collect until write has read the tag's data again.
  void *tag;
};

class Writer {
 public:
  Writer(apphandle app, void *source, void *firstTag, tf::GetNextFunc getNext, tf::GetTagFunc getTag)
      : app_(app), source_(source), firstTag_(firstTag), getNext_(getNext), getTag_(getTag) {}

  // Adds what data uses to the three tables, each entry once and in order of first use. False
  // means that a paragraph style could not be read; going past the depth limit is no failure.
  bool collect(std::string_view data, int depth = 0);
  bool write(FileHandle *file, tf::GetAttrFunc getAttr, std::string_view body);

 private:
  std::string macintosh(std::string_view unicode) const;
  void *findTag(uint16_t kind, const std::string &name) const;
  bool tagData(void *tag, std::string &data, std::string *next) const;
  std::optional<uint32_t> rgbOfReference(std::string_view data, int depth) const;
  static uint32_t rgbOfDefinition(std::string_view payload);
  int colorNumber(const Item &item) const;
  int styleNumber(const std::string &name) const;
  void text(Lines &lines, std::string_view data, int mode);
  void info(Lines &lines, tf::GetAttrFunc getAttr);

  apphandle app_;
  void *source_;
  void *firstTag_;
  tf::GetNextFunc getNext_;
  tf::GetTagFunc getTag_;
  // Numbered from 1, and unique without regard to case.
  std::vector<std::string> fonts_;
  // Numbered from 0, as RTF counts its colour table; each value is 0xRRGGBB.
  std::vector<uint32_t> colors_;
  // Numbered from 1, which leaves 0 free to mean that a name is not in the table.
  std::vector<StyleEntry> styles_;
};

std::string Writer::macintosh(std::string_view unicode) const {
  char out[kNameSize] = {};
  if (!TV_UnicodeToNativeBuffer(app_, out, sizeof out, reinterpret_cast<const uint8_t *>(unicode.data()),
                                static_cast<int32_t>(unicode.size()), CSET_MACINTOSH))
    return {};
  return out;
}

// The document's first style tag of the kind and name, by kind, length and
// bytes of the name in Unicode.
void *Writer::findTag(uint16_t kind, const std::string &name) const {
  uint8_t unicode[kTagNameSize + VNUM_MAXBYTES + 1];
  int32_t length = 0;
  // Tag names are stored in Unicode, so the Macintosh name is converted back before comparing.
  if (!TV_NativeToUnicodeBuffer(app_, unicode, sizeof unicode, &length, name.c_str(), CSET_MACINTOSH)) return nullptr;
  // At most 64 bytes take part in the comparison.
  length = std::min<int32_t>(length, kTagNameSize);
  for (void *tag = firstTag_; tag; tag = getNext_(tag)) {
    uint16_t tagKind = 0, flags = 0;
    VStr *tagName = nullptr, *next = nullptr;
    uint32_t dataLength = 0;
    // No handle is passed, as only the kind and the name matter here. A tag that cannot be read is
    // passed over and the walk goes on.
    if (!getTag_(tag, &tagKind, &flags, &tagName, &next, nullptr, &dataLength)) continue;
    if (tagKind == kind && tagName && tagName->length == static_cast<uint32_t>(length) &&
        std::memcmp(tagName->text, unicode, static_cast<size_t>(length)) == 0)
      return tag;
  }
  return nullptr;
}

bool Writer::tagData(void *tag, std::string &data, std::string *next) const {
  MHandle handle = TV_MHAlloc(app_, 0, 0);
  if (!handle) return false;
  uint16_t kind = 0, flags = 0;
  VStr *name = nullptr, *nextName = nullptr;
  uint32_t length = 0;
  // The length is checked against the handle's real size before anything is copied from it.
  const bool read = getTag_(tag, &kind, &flags, &name, &nextName, handle, &length) && length <= handle->size;
  if (read) {
    // Both results are copies, because the handle is freed below whether or not the read
    // succeeded. A tag without a next style gives an empty next, which ends the chain in collect.
    data.assign(static_cast<const char *>(handle->data), length);
    if (next)
      *next = nextName ? macintosh(std::string_view(reinterpret_cast<const char *>(nextName->text), nextName->length))
                       : std::string();
  }
  TV_MHFree(handle);
  return read;
}

uint32_t Writer::rgbOfDefinition(std::string_view payload) {
  Payload p(payload);
  uint32_t c = 0, m = 0, y = 0, k = 0;
  // A definition that cannot be read counts as 0, black. collect and colorNumber both come through
  // here, so they agree on the value.
  if (!p.skip() || !p.u(c) || !p.u(m) || !p.u(y) || !p.u(k)) return 0;
  auto part = [k](uint32_t ink) -> uint32_t {
    // Inks run to 10000. This test also keeps ink + k below 10000, so the unsigned sum in the next
    // line cannot wrap.
    if (static_cast<int64_t>(k) >= 10000 - static_cast<int64_t>(ink)) return 0;
    // The extra 5000 in 2555000 rounds to the nearest step: ink 5000 with k 0 gives 1280000 /
    // 10000 = 128, and no ink at all gives 255.
    return static_cast<uint32_t>((2555000 - static_cast<int64_t>(ink + k) * 255) / 10000);
  };
  // Cyan takes from red, magenta from green and yellow from blue: 0, 10000, 10000, 0 gives
  // 0xFF0000.
  return part(c) << 16 | part(m) << 8 | part(y);
}

// The colour of a fill or colour reference: its first colour item decides.
std::optional<uint32_t> Writer::rgbOfReference(std::string_view data, int depth) const {
  if (depth > kDepthLimit) return std::nullopt;
  Items items(data);
  for (Item item; items.next(item);) {
    if (item.character) continue;
    switch (item.code) {
      case kStyleColor: {
        std::string tagDefinition;
        void *tag = findTag(kColorTag, macintosh(item.payload));
        // A colour tag's data is again a command stream, so the same search runs on it one level
        // deeper.
        if (tag && tagData(tag, tagDefinition, nullptr)) return rgbOfReference(tagDefinition, depth + 1);
        return std::nullopt;
      }
      case kFill: return rgbOfReference(item.payload, depth + 1);
      case kColor: {
        Payload p(item.payload);
        std::string_view inner;
        // The colour sits in a block behind a leading number, which has to be stepped over first.
        if (p.skip() && p.block(inner)) return rgbOfReference(inner, depth + 1);
        return std::nullopt;
      }
      case kColorStyle: return rgbOfDefinition(item.payload);
      default: break;
    }
  }
  return std::nullopt;
}

bool Writer::collect(std::string_view data, int depth) {
  if (depth > kDepthLimit) return true;
  Items items(data);
  for (Item item; items.next(item);) {
    if (item.character) continue;
    switch (item.code) {
      case kStyleParagraph: {
        std::string name = macintosh(item.payload);
        // The style, then its chain of next styles.
        while (!name.empty() && styleNumber(name) == 0) {
          void *tag = findTag(kParagraphTag, name);
          if (!tag) break;
          // The entry goes in before its definition is searched, so that a style reached again
          // from its own data is found and not added twice. If Body is based on Base and followed
          // by Head, the numbers are Body 1, Base 2, Head 3.
          styles_.push_back({name, tag});
          std::string definition, next;
          if (!tagData(tag, definition, &next)) return false;
          if (!collect(definition, depth + 1)) return false;
          name = next;
        }
        break;
      }
      case kStyleColor: {
        std::string definition;
        void *tag = findTag(kColorTag, macintosh(item.payload));
        // A colour tag that is missing or unreadable is passed over, whereas an unreadable
        // paragraph style above ends the save.
        if (tag && tagData(tag, definition, nullptr) && !collect(definition, depth + 1)) return false;
        break;
      }
      case kTypeFont: {
        const std::string name = macintosh(item.payload);
        if (std::none_of(fonts_.begin(), fonts_.end(),
                         [&](const std::string &f) { return OS_stricmp(f.c_str(), name.c_str()) == 0; }))
          fonts_.push_back(name);
        break;
      }
      case kFill:
        if (!collect(item.payload, depth + 1)) return false;
        break;
      case kColor: {
        Payload p(item.payload);
        std::string_view inner;
        if (p.skip() && p.block(inner) && !collect(inner, depth + 1)) return false;
        break;
      }
      case kColorStyle: {
        const uint32_t rgb = rgbOfDefinition(item.payload);
        if (std::find(colors_.begin(), colors_.end(), rgb) == colors_.end()) colors_.push_back(rgb);
        break;
      }
      default: break;
    }
  }
  return true;
}

int Writer::colorNumber(const Item &item) const {
  // The item is packed again as a stream of one command, because rgbOfReference chooses its way by
  // the item's code and not by the payload alone.
  const std::string whole = command(item.code, item.flags, std::string(item.payload));
  // A reference that leads to no colour is looked up as black.
  const uint32_t rgb = rgbOfReference(whole, 0).value_or(0);
  const auto found = std::find(colors_.begin(), colors_.end(), rgb);
  return found == colors_.end() ? 0 : static_cast<int>(found - colors_.begin());
}

int Writer::styleNumber(const std::string &name) const {
  for (size_t i = 0; i < styles_.size(); ++i)
    if (OS_stricmp(styles_[i].name.c_str(), name.c_str()) == 0) return static_cast<int>(i + 1);
  return 0;
}

// The text (mode 1) or a style's data (mode 2) as control words.
void Writer::text(Lines &lines, std::string_view data, int mode) {
  auto word = [&](const std::string &text) { lines.piece(text, true); };
  auto onOff = [&](const Item &item, const char *on, const char *off) {
    Payload p(item.payload);
    uint32_t value = 0;
    p.u(value);
    word(value ? on : off);
  };
  Items items(data);
  for (Item item; items.next(item);) {
    if (item.character) {
      if (mode != 1) continue;
      const uint32_t c = item.character;
      // Characters with a place in the Windows Latin code page go out as \' and two hex digits.
      // That form has a fixed length, so it is no word and needs no blank after it.
      static constexpr std::pair<uint32_t, const char *> kCodePage[] = {
          {0x0152, "\\'8c"}, {0x0153, "\\'9c"}, {0x0160, "\\'8a"}, {0x0161, "\\'9a"}, {0x0178, "\\'9f"},
          {0x0192, "\\'83"}, {0x201A, "\\'82"}, {0x201E, "\\'84"}, {0x2020, "\\'86"}, {0x2021, "\\'87"},
          {0x2026, "\\'85"}, {0x2030, "\\'89"}, {0x2039, "\\'8b"}, {0x203A, "\\'9b"}, {0x2122, "\\'99"}};
      // These are real control words, so an "a" after an en dash gives "\endash a".
      static constexpr std::pair<uint32_t, const char *> kWords[] = {
          {0x2013, "\\endash"},    {0x2014, "\\emdash"},    {0x2018, "\\lquote"}, {0x2019, "\\rquote"},
          {0x201C, "\\ldblquote"}, {0x201D, "\\rdblquote"}, {0x2022, "\\bullet"}};
      // These three are RTF syntax and need a backslash; the pair ends itself, so no blank
      // follows.
      if (c == '\\' || c == '{' || c == '}') {
        lines.piece(std::string{'\\', static_cast<char>(c)}, false);
        continue;
      }
      const auto *symbol =
          std::find_if(std::begin(kCodePage), std::end(kCodePage), [c](const auto &entry) { return entry.first == c; });
      if (symbol != std::end(kCodePage)) {
        lines.piece(symbol->second, false);
        continue;
      }
      const auto *named =
          std::find_if(std::begin(kWords), std::end(kWords), [c](const auto &entry) { return entry.first == c; });
      if (named != std::end(kWords))
        word(named->second);
      else if (c > 127)
        lines.piece(format("\\u%lld ?", c), false);
      else
        lines.piece(std::string(1, static_cast<char>(c)), false);
      continue;
    }
    Payload p(item.payload);
    uint32_t value = 0;
    switch (item.code) {
      // In the text this item applies a style; in a style's data it names the style it is based
      // on, and an empty name there writes nothing.
      case kStyleParagraph: {
        const std::string name = macintosh(item.payload);
        if (mode == 1)
          word(format("\\s%lld", name.empty() && item.payload.empty() ? 222 : styleNumber(name)));
        else if (!item.payload.empty())
          word(format("\\sbasedon%lld", styleNumber(name)));
        break;
      }
      case kStyleColor:
      case kFill:
      case kColor:
      case kColorStyle: word(format("\\cf%lld", colorNumber(item))); break;
      case kTab:
        if (mode == 1) word("\\tab");
        break;
      case kNewPara:
        if (mode == 1) word("\\par");
        break;
      case kNewLine:
        if (mode == 1) word("\\line");
        break;
      case kEndOfColumn:
        if (mode == 1) word("\\column");
        break;
      case kEndOfPage:
        if (mode == 1) word("\\page");
        break;
      case kNumber:
        if (mode == 1 && p.u(value) && value == 1) word("\\chpgn");
        break;
      case kDate: {
        if (mode != 1) break;
        std::string_view empty, pattern;
        // If a block cannot be read, pattern is still empty, both comparisons fail and the plain
        // \chdate is written.
        if (p.skip() && p.block(empty) && p.block(pattern) && pattern == "Www, Mmm d, yyyy")
          word("\\chdpa");
        else if (pattern == "Wwww, Mmmmm d, yyyy")
          word("\\chdpl");
        else
          word("\\chdate");
        break;
      }
      case kTime:
        if (mode == 1) word("\\chtime");
        break;
      case kTypeFont: {
        const std::string name = macintosh(item.payload);
        int number = 0;
        // collect keeps font names unique under this same comparison, so at most one entry
        // matches; 0 means none did.
        for (size_t i = 0; i < fonts_.size(); ++i)
          if (OS_stricmp(fonts_[i].c_str(), name.c_str()) == 0) number = static_cast<int>(i + 1);
        word(format("\\f%lld", number));
        break;
      }
      case kTypeSize:
        p.u(value);
        // \fs counts half points and 12700 units make one: 304800 gives \fs24, which is 12 point.
        word(format("\\fs%lld", value / 12700));
        break;
      case kBold: onOff(item, "\\b", "\\b0"); break;
      case kItalic: onOff(item, "\\i", "\\i0"); break;
      case kOutline: onOff(item, "\\outl", "\\outl0"); break;
      case kShadow: onOff(item, "\\shad", "\\shad0"); break;
      case kUnderline: onOff(item, "\\ul", "\\ulnone"); break;
      case kSmallCaps: onOff(item, "\\scaps", "\\scaps0"); break;
      case kAutoHyphen: onOff(item, "\\hyphpar", "\\hyphpar0"); break;
      case kScript:
        p.u(value);
        if (value == 0) word("\\nosupersub");
        // Two values share each direction; anything above 4 writes nothing.
        if (value == 1 || value == 2) word("\\super");
        if (value == 3 || value == 4) word("\\sub");
        break;
      case kCase:
        p.u(value);
        word(value == 1 ? "\\caps" : "\\caps0");
        break;
      case kAlignment: {
        static constexpr const char *kAlign[] = {"\\ql", "\\qc", "\\qr", "\\qj"};
        // The range test guards the array index; an alignment of 4 or more is left out.
        if (p.u(value) && value < 4) word(kAlign[value]);
        break;
      }
      case kParaLeadBefore:
      case kParaLeadAfter: {
        const char *name = item.code == kParaLeadBefore ? "\\sb" : "\\sa";
        int32_t amount = 0;
        // Only kind 1 is followed by an amount that is used, and 1270 units make a twip: 1 and
        // 152400 give \sb120. Any other kind is written as 0.
        if (p.u(value) && value == 1 && p.s(amount))
          word(name + format("%lld", amount / 1270));
        else
          word(std::string(name) + "0");
        break;
      }
      case kLeftIndent:
      case kRightIndent:
        p.u(value);
        // The number is read as unsigned and then taken as signed before the division; 1828800
        // gives 1440 twips, one inch.
        word(format(item.code == kLeftIndent ? "\\li%lld" : "\\ri%lld", static_cast<int32_t>(value) / 1270));
        break;
      case kFirstLine: {
        int32_t amount = 0;
        // Read as a signed number, since a hanging first line is negative: -457200 gives \fi-360.
        p.s(amount);
        word(format("\\fi%lld", amount / 1270));
        break;
      }
      case kSoftBreak:
        if (mode == 1) lines.piece("\\-", false);
        break;
      case kTabRuler: {
        uint32_t count = 0;
        if (!p.u(count)) break;
        for (uint32_t i = 0; i < count; ++i) {
          uint32_t kind = 0, position = 0;
          std::string_view stop;
          // A damaged stop ends the ruler, but the stops before it have already been written.
          if (!p.u(kind) || !p.u(position) || !p.block(stop)) break;
          std::string piece;
          // Alignment and leader words must come before the \tx they apply to. Kind 3 at 914400
          // with a dot leader gives "\tqr\tldot\tx720"; kinds 4 to 6 all become decimal tabs, and
          // others get no alignment word.
          if (kind >= 4 && kind <= 6) piece += "\\tqdec";
          if (kind == 3) piece += "\\tqr";
          if (kind == 2) piece += "\\tqc";
          Payload s(stop);
          // Kind 6 has one more number in front of its id and block pairs; left unread, it would
          // be taken for the first id.
          if (kind == 6) s.skip();
          for (uint32_t id = 0; s.u(id);) {
            std::string_view content;
            // The block is read before the id is tested, so that pairs with other ids are stepped
            // over whole.
            if (!s.block(content)) break;
            uint32_t leader = 0;
            Payload l(content);
            if (id != 1 || !l.u(leader)) continue;
            if (leader == '_') piece += "\\tlul";
            if (leader == '-') piece += "\\tlhyph";
            if (leader == '=') piece += "\\tleq";
            if (leader == '.') piece += "\\tldot";
          }
          piece += format("\\tx%lld", static_cast<int32_t>(position) / 1270);
          word(piece);
        }
        break;
      }
      default: break;
    }
  }
}

void Writer::info(Lines &lines, tf::GetAttrFunc getAttr) {
  VStr *texts[4] = {};
  const TagItem ask[] = {{ARTATTR_Name, reinterpret_cast<uintptr_t>(&texts[0])},
                         {ARTATTR_Desc, reinterpret_cast<uintptr_t>(&texts[1])},
                         {ARTATTR_Author, reinterpret_cast<uintptr_t>(&texts[2])},
                         {ARTATTR_Copyright, reinterpret_cast<uintptr_t>(&texts[3])},
                         {TAG_END, 0}};
  // Without attributes the file simply has no info group; the save goes on.
  if (!getAttr(source_, ask)) return;
  static constexpr const char *kGroups[] = {"{\\title", "{\\doccomm", "{\\author", "{\\comment"};
  bool opened = false;
  for (int i = 0; i < 4; ++i) {
    if (!texts[i]) continue;
    const std::string text =
        macintosh(std::string_view(reinterpret_cast<const char *>(texts[i]->text), texts[i]->length));
    if (text.empty()) continue;
    // The group is opened only at the first text that is not empty, so no empty group is ever
    // written.
    if (!opened) lines.piece("{\\info", true);
    opened = true;
    lines.piece(kGroups[i], true);
    std::string escaped;
    for (char c : text) {
      // Braces in a title would otherwise close or open groups: "a{b}" becomes "a\{b\}".
      if (c == '\\' || c == '{' || c == '}') escaped += '\\';
      escaped += c;
    }
    lines.piece(escaped + "}", false);
  }
  if (opened) {
    lines.piece("}", false);
    lines.end();
  }
}

bool Writer::write(FileHandle *file, tf::GetAttrFunc getAttr, std::string_view body) {
  Lines lines(file);
  lines.piece("{\\rtf1\\ansi", true);
  lines.end();
  info(lines, getAttr);
  if (!colors_.empty()) {
    lines.piece("{\\colortbl", true);
    lines.end();
    for (uint32_t rgb : colors_) {
      char entry[64];
      std::snprintf(entry, sizeof entry, "\\red%u\\green%u\\blue%u;", rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF);
      lines.piece(entry, false);
      lines.end();
    }
    lines.piece("}", false);
    lines.end();
  }
  if (!fonts_.empty()) {
    lines.piece("{\\fonttbl", true);
    lines.end();
    for (size_t i = 0; i < fonts_.size(); ++i) {
      // The number written here must match the i + 1 that the font case in text looks up.
      lines.piece(format("{\\f%lld ", static_cast<int64_t>(i + 1)) + fonts_[i] + ";}", false);
      lines.end();
    }
    lines.piece("}", false);
    lines.end();
  }
  if (!styles_.empty()) {
    lines.piece("{\\stylesheet", true);
    lines.end();
    for (size_t i = 0; i < styles_.size(); ++i) {
      std::string data, next;
      // By now the header may already be in the file; the failure still makes save return 0.
      if (!tagData(styles_[i].tag, data, &next)) return false;
      lines.piece(format("{\\s%lld", static_cast<int64_t>(i + 1)), true);
      text(lines, data, 2);
      if (!next.empty()) lines.piece(format("\\snext%lld", styleNumber(next)), true);
      // The name brings its own blank, so the automatic one is switched off; a second blank would
      // become part of the name.
      lines.piece(" " + styles_[i].name + ";}", false, false);
      lines.end();
    }
    lines.piece("}", false);
    lines.end();
  }
  text(lines, body, 1);
  lines.piece("}", false);
  return lines.finish();
}

}  // namespace

uintptr_t save(apphandle app, const TagItem *tags) {
  const auto *instance = reinterpret_cast<const tf::TextFilterInstance *>(TVModule_Tag(tags, MODTAG_Instance, 0));
  auto *file = reinterpret_cast<FileHandle *>(TVModule_Tag(tags, MODTAG_File, 0));
  if (!instance || !file || !TVModule_Tag(tags, MODTAG_HostFunctions, 0)) return 0;
  auto getAttr = tf::hostFunction<tf::GetAttrFunc>(tags, VLMHOST_GetAttr);
  // Only its presence is tested here; fetchText is handed the tags themselves.
  if (!getAttr || !tf::hostFunction<tf::ReadTextFunc>(tags, VLMHOST_ReadText)) return 0;
  void *source = tf::resolveContainer(tags, false);
  if (!source) return 0;
  auto getChild = tf::hostFunction<tf::GetChildFunc>(tags, VLMHOST_GetChild);
  auto getNext = tf::hostFunction<tf::GetNextFunc>(tags, VLMHOST_GetNext);
  auto getTag = tf::hostFunction<tf::GetTagFunc>(tags, VLMHOST_GetTag);
  void *firstTag = getChild ? getChild(source, kTagChild) : nullptr;
  // Writer calls both functions without testing them. With no first tag it never gets that far, so
  // only then may they be missing.
  if (firstTag && (!getNext || !getTag)) return 0;
  tf::TextSaveParams params{};
  tf::getSaveParam(app, tags, params);
  MHandle handle = TV_MHAlloc(app, 0, 0);
  if (!handle) return 0;
  uint32_t length = 0;
  std::string text;
  const bool fetched = tf::fetchText(app, instance, params, tags, source, handle, length) != 0;
  // Copied before the handle is freed; the views that Writer works on point into this string,
  // which outlives it.
  if (fetched) text.assign(static_cast<const char *>(handle->data), length);
  TV_MHFree(handle);
  if (!fetched) return 0;
  // An empty text still makes a file that RTF readers accept.
  if (text.empty()) {
    static constexpr char kEmpty[] = "{\\rtf1\\ansi\n}";
    // The size leaves out the closing zero byte of the literal.
    return TV_WriteFile(file, kEmpty, sizeof kEmpty - 1) ? 1 : 0;
  }
  auto writer = std::make_unique<Writer>(app, source, firstTag, getNext, getTag);
  // The order matters: write needs the full tables, and if collect fails nothing has been written
  // to the file yet.
  return writer->collect(text) && writer->write(file, getAttr, text) ? 1 : 0;
}

}  // namespace talvenor::rtf
