// Pattern hyphenation (Liang's method): the pattern source compiled into
// FORM "HYPH", that form read into a trie of class rows with single-path
// tails, and a word's gaps rated by every pattern that matches in it.
#include <algorithm>
#include <cstring>
#include <string>

#include "LangEngine.h"

namespace talvenor::lang {

namespace {

// The compiled file is FORM, its size, HYPH, then one CLAS and one HPAT chunk;
// readCompiledPatterns accepts them in that order only.
constexpr uint32_t kForm = IFF_ID('F', 'O', 'R', 'M');
constexpr uint32_t kHyph = IFF_ID('H', 'Y', 'P', 'H');
constexpr uint32_t kClas = IFF_ID('C', 'L', 'A', 'S');
constexpr uint32_t kHpat = IFF_ID('H', 'P', 'A', 'T');
constexpr size_t kFirstOperations = 300;

// The size written is that of the body alone. An odd body gets one zero byte behind it, which
// chunkAt steps over by adding size & 1; the two must agree, or the following chunk is looked for
// one byte off.
void putChunk(std::vector<uint8_t> &out, uint32_t id, const std::vector<uint8_t> &body) {
  putBigEndian(out, id);
  putBigEndian(out, static_cast<uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  if (body.size() & 1) out.push_back(0);
}

// ------------------------------------------------------------------ escapes

struct Accent {
  uint32_t accent, letter, result;
};

// clang-format off
constexpr Accent kTexCodes[] = {
    {'`', 'A', 0xC0}, {'`', 'E', 0xC8}, {'`', 'I', 0xCC}, {'`', 'O', 0xD2}, {'`', 'U', 0xD9},
    {'`', 'a', 0xE0}, {'`', 'e', 0xE8}, {'`', 'i', 0xEC}, {'`', 'o', 0xF2}, {'`', 'u', 0xF9},
    {'\'', 'A', 0xC1}, {'\'', 'E', 0xC9}, {'\'', 'I', 0xCD}, {'\'', 'O', 0xD3}, {'\'', 'U', 0xDA}, {'\'', 'Y', 0xDD},
    {'\'', 'a', 0xE1}, {'\'', 'e', 0xE9}, {'\'', 'i', 0xED}, {'\'', 'o', 0xF3}, {'\'', 'u', 0xFA}, {'\'', 'y', 0xFD},
    {'\'', 'C', 0x106}, {'\'', 'c', 0x107}, {'\'', 'N', 0x143}, {'\'', 'n', 0x144},
    {'\'', 'S', 0x15A}, {'\'', 's', 0x15B}, {'\'', 'Z', 0x179}, {'\'', 'z', 0x17A},
    {'^', 'A', 0xC2}, {'^', 'E', 0xCA}, {'^', 'I', 0xCE}, {'^', 'O', 0xD4}, {'^', 'U', 0xDB},
    {'^', 'a', 0xE2}, {'^', 'e', 0xEA}, {'^', 'i', 0xEE}, {'^', 'o', 0xF4}, {'^', 'u', 0xFB},
    {'~', 'A', 0xC3}, {'~', 'N', 0xD1}, {'~', 'O', 0xD5}, {'~', 'a', 0xE3}, {'~', 'n', 0xF1}, {'~', 'o', 0xF5},
    {'"', 'A', 0xC4}, {'"', 'E', 0xCB}, {'"', 'I', 0xCF}, {'"', 'O', 0xD6}, {'"', 'U', 0xDC},
    {'"', 'a', 0xE4}, {'"', 'e', 0xEB}, {'"', 'i', 0xEF}, {'"', 'o', 0xF6}, {'"', 'u', 0xFC}, {'"', 'y', 0xFF},
    {'*', 'A', 0xC5}, {'*', 'a', 0xE5},
    {'/', 'O', 0xD8}, {'/', 'o', 0xF8}, {'/', 'L', 0x141}, {'/', 'l', 0x142},
    {'-', 'D', 0xD0}, {'-', 'd', 0xF0},
    {',', 'A', 0x104}, {',', 'a', 0x105}, {',', 'E', 0x118}, {',', 'e', 0x119},
    {'v', 'C', 0x10C}, {'v', 'c', 0x10D}, {'v', 'S', 0x160}, {'v', 's', 0x161}, {'v', 'Z', 0x17D}, {'v', 'z', 0x17E},
    {'.', 'Z', 0x17B}, {'.', 'z', 0x17C},
    {'A', 'E', 0xC6}, {'a', 'e', 0xE6}, {'s', 's', 0xDF}, {'O', 'E', 0x152}, {'o', 'e', 0x153},
    {'C', 'C', 0xC7}, {'c', 'c', 0xE7},
};
// clang-format on

bool isDigit(uint32_t c) { return c >= '0' && c <= '9'; }

int hexValue(uint32_t c) {
  if (isDigit(c)) return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  return -1;
}

}  // namespace

// `text` starts just behind the backslash, and `taken` answers how many characters after it were
// used. A leading digit means a numeric code; otherwise two characters are looked up in kTexCodes.
// On an alert `taken` stays 0 and the backslash itself is returned, so the caller goes on with
// what followed it as ordinary characters.
uint32_t tex_to_unicode(const uint32_t *text, size_t left, size_t &taken, EscapeAlert &alert) {
  alert = EscapeAlert::None;
  taken = 0;
  if (left > 0 && isDigit(text[0])) {
    // Decimal codes run to five digits, hexadecimal ones to four after the x: 228 gives 0xE4 with
    // `taken` 3, and 0xE4 gives the same with `taken` 4. A digit that directly follows a shorter
    // code is read as part of it.
    uint32_t value = text[0] - '0';
    taken = 1;
    if (left > 1 && (text[1] == 'x' || text[1] == 'X')) {
      taken = 2;
      while (taken < 6 && taken < left && hexValue(text[taken]) >= 0)
        value = value * 16 + static_cast<uint32_t>(hexValue(text[taken++]));
      return value;
    }
    while (taken < 5 && taken < left && isDigit(text[taken])) value = value * 10 + (text[taken++] - '0');
    return value;
  }
  if (left < 2) {
    alert = EscapeAlert::AtEnd;
    return '\\';
  }
  for (const Accent &pair : kTexCodes)
    if (pair.accent == text[0] && pair.letter == text[1]) {
      taken = 2;
      return pair.result;
    }
  alert = EscapeAlert::UnknownPair;
  return '\\';
}

// Class 0 means the character has none. Codes from 256 up are found only in the one window of 256
// that starts at highBase.
uint8_t unicode_to_class(const LangInstance &instance, uint32_t character) {
  if (character < 256) return instance.lowClasses[character];
  if (instance.highBase && character >= instance.highBase && character - instance.highBase < 256)
    return instance.highClasses[character - instance.highBase];
  return 0;
}

namespace {

// Gives the character its class; false when it lies outside the window.
bool setClass(LangInstance &instance, uint32_t character, uint8_t number) {
  if (character < 256) {
    instance.lowClasses[character] = number;
    return true;
  }
  // The first character beyond the low table fixes the window: 0x153 sets highBase to 0x100, and
  // from then on only 0x100 to 0x1FF can be given a class. The base is never 0 here, so 0 can mean
  // that no window is set.
  if (!instance.highBase) instance.highBase = character & ~0xFFu;
  if (character < instance.highBase || character - instance.highBase >= 256) return false;
  instance.highClasses[character - instance.highBase] = number;
  return true;
}

// setClass only adds or overwrites, so without this step the classes and window of an earlier
// table would mix with the new ones.
void clearClasses(LangInstance &instance) {
  std::memset(instance.lowClasses, 0, sizeof instance.lowClasses);
  std::memset(instance.highClasses, 0, sizeof instance.highClasses);
  instance.highBase = 0;
  instance.rowWidth = 0;
}

// ------------------------------------------------------------------ source

// Reads the source's characters, turning to another character set where a
// "#!" line of the class section names one.
class SourceReader {
 public:
  SourceReader(LangInstance &instance, const uint8_t *bytes, size_t length)
      : instance_(instance), p_(bytes), end_(bytes + length) {}

  bool atEnd() const { return p_ >= end_; }

  // The next line's characters without its line end.
  std::vector<uint32_t> line() {
    // Line ends are found in the raw bytes, and CR LF counts as one. Only this line is decoded, so
    // a set chosen by useSet afterwards applies from the next line on.
    std::vector<uint32_t> characters;
    while (p_ < end_ && *p_ != '\r' && *p_ != '\n') characters.push_back(next());
    if (p_ < end_ && *p_ == '\r') ++p_;
    if (p_ < end_ && *p_ == '\n') ++p_;
    return characters;
  }

  // Everything left, as characters.
  std::vector<uint32_t> rest() {
    std::vector<uint32_t> characters;
    while (p_ < end_) characters.push_back(next());
    return characters;
  }

  // A null set_ stands for UTF-8, which is also the starting state. A name that is not found
  // leaves the set in use unchanged.
  void useSet(const std::string &name) {
    if (name == "UTF-8" || name == "utf-8" || name == "UTF8" || name == "utf8") {
      set_ = nullptr;
      return;
    }
    if (CharacterSetTable *found = TV_FindCharacterSet(instance_.app, name.c_str())) set_ = found;
  }

 private:
  uint32_t next() {
    const uint8_t byte = *p_++;
    if (set_) {
      uint32_t code = byte;
      TV_NativeToUnicodeSet(instance_.app, &code, byte, set_);
      return code;
    }
    // The lead byte tells how many bytes follow: C3 A9 has one, the mask leaves 3, and 3 << 6 |
    // 0x29 gives 0xE9. A sequence that is cut off or has a wrong following byte yields the lead
    // byte's own value, and p_ has then moved by that byte only.
    const size_t extra = byte < 0xC0 ? 0 : byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : 1;
    if (!extra || static_cast<size_t>(end_ - p_) < extra) return byte;
    uint32_t value = byte & (0x3Fu >> extra);
    for (size_t k = 0; k < extra; ++k) {
      if ((p_[k] & 0xC0) != 0x80) return byte;
      value = value << 6 | (p_[k] & 0x3F);
    }
    p_ += extra;
    return value;
  }

  LangInstance &instance_;
  const uint8_t *p_, *end_;
  CharacterSetTable *set_ = nullptr;
};

void escapeAlerts(apphandle app, EscapeAlert alert, uint32_t a, uint32_t b) {
  if (alert == EscapeAlert::UnknownPair)
    TV_AlertRequester(app, nullptr, ALERT_WARNING, "unknown hpattern escape code %d %d\n", "Ok", a, b);
  TV_AlertRequester(app, nullptr, ALERT_WARNING, "unknown hpattern escape code\n", "Ok");
}

// The characters with their escapes replaced.
std::vector<uint32_t> unescape(apphandle app, const std::vector<uint32_t> &text) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out.push_back(text[i]);
      continue;
    }
    size_t taken = 0;
    EscapeAlert alert = EscapeAlert::None;
    out.push_back(tex_to_unicode(text.data() + i + 1, text.size() - i - 1, taken, alert));
    if (alert != EscapeAlert::None)
      escapeAlerts(app, alert, i + 1 < text.size() ? text[i + 1] : 0, i + 2 < text.size() ? text[i + 2] : 0);
    // `taken` does not count the backslash, which the loop's own step passes. After an alert it is
    // 0, so the next turn looks at the character right behind the backslash.
    i += taken;
  }
  return out;
}

bool startsWith(const std::vector<uint32_t> &line, const char *prefix) {
  const size_t length = std::strlen(prefix);
  if (line.size() < length) return false;
  for (size_t i = 0; i < length; ++i)
    if (line[i] != static_cast<uint8_t>(prefix[i])) return false;
  return true;
}

// One CLAS record: class number, then its characters as numbers.
void putClassRecord(std::vector<uint8_t> &out, uint8_t number, const std::vector<uint32_t> &characters) {
  std::vector<uint8_t> codes;
  // The length counts encoded bytes, not characters, so readClassChunk can cut the record out
  // before decoding it.
  appendCharacters(codes, characters);
  appendVnum(out, number);
  appendVnum(out, static_cast<uint32_t>(codes.size()));
  out.insert(out.end(), codes.begin(), codes.end());
}

// Reads the class section up to its "##" line; false when it defines no
// class.
bool readClasses(LangInstance &instance, SourceReader &reader, std::vector<uint8_t> &clas) {
  // Each line kept as a class takes the next number, starting at 1; blank, % and "#!" lines take
  // none. Zero stays free for "no class", and class 1, from the first such line, is what
  // apply_hyphen_rules treats as the border between runs.
  int number = 0;
  while (!reader.atEnd()) {
    std::vector<uint32_t> line = reader.line();
    if (startsWith(line, "##")) break;
    if (startsWith(line, "#!")) {
      std::string name;
      for (size_t i = 2; i < line.size() && line[i] < 0x80; ++i) name.push_back(static_cast<char>(line[i]));
      reader.useSet(name);
      continue;
    }
    if (line.empty() || line[0] == '%') continue;
    if (number == kMaxClasses) {
      debugLine(instance, "%s hyphenation class over %d dropped\n", instance.language->name, kMaxClasses);
      continue;
    }
    ++number;
    std::vector<uint32_t> members;
    for (uint32_t c : unescape(instance.app, line)) {
      if (setClass(instance, c, static_cast<uint8_t>(number)))
        members.push_back(c);
      else
        debugLine(instance, "%s building hyphenation rules table out of bounds %d offset:%d\n", instance.language->name,
                  static_cast<int>(c), static_cast<int>(instance.highBase));
    }
    putClassRecord(clas, static_cast<uint8_t>(number), members);
  }
  // One column more than there are classes, because column 0 of a trie row holds the operation of
  // a pattern ending there.
  instance.rowWidth = static_cast<uint16_t>(number + 1);
  return number > 0;
}

// One pattern of the source as an HPAT record; false for a pattern that
// cannot match (a letter without a class, no letters) or does not fit.
bool patternRecord(const LangInstance &instance, const std::vector<uint32_t> &pattern, std::vector<uint8_t> &out) {
  // A digit rates the gap in front of the next letter and is stored as position and value, the
  // position being the number of letters so far: a1bc2 gives three classes and the pairs (1,1) and
  // (3,2). Zeros are left out, as an unrated gap counts as 0 anyway. A second digit at the same
  // gap replaces the first.
  std::vector<uint8_t> classes, pairs;
  for (uint32_t c : pattern) {
    if (c == '0') continue;
    if (c >= '1' && c <= '9') {
      if (classes.size() > 255) return false;
      const auto position = static_cast<uint8_t>(classes.size());
      if (pairs.size() >= 2 && pairs[pairs.size() - 2] == position)
        pairs.back() = static_cast<uint8_t>(c - '0');
      else
        pairs.insert(pairs.end(), {position, static_cast<uint8_t>(c - '0')});
      continue;
    }
    const uint8_t number = unicode_to_class(instance, c);
    if (!number) return false;
    classes.push_back(number);
  }
  if (classes.empty()) return false;
  // Nothing is appended before the whole pattern has passed, so a false return leaves `out` as it
  // was. A pattern without a rating is still written, and usablePattern passes over it on reading.
  appendVnum(out, static_cast<uint32_t>(classes.size()));
  out.insert(out.end(), classes.begin(), classes.end());
  appendVnum(out, static_cast<uint32_t>(pairs.size()));
  out.insert(out.end(), pairs.begin(), pairs.end());
  return true;
}

// Blanks and line ends separate patterns, and a % ends the current one and opens a comment.
// Patterns that patternRecord refuses are left out without ending the pass.
void readPatterns(LangInstance &instance, const std::vector<uint32_t> &text, std::vector<uint8_t> &hpat) {
  std::vector<uint32_t> pattern;
  auto finish = [&] {
    if (!pattern.empty()) patternRecord(instance, unescape(instance.app, pattern), hpat);
    pattern.clear();
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const uint32_t c = text[i];
    if (c == '%') {
      finish();
      while (i < text.size() && text[i] != '\n' && text[i] != '\r') ++i;
    } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      finish();
    } else {
      pattern.push_back(c);
      // An escape's characters belong to the pattern whatever they are.
      if (c == '\\' && i + 1 < text.size()) pattern.push_back(text[++i]);
    }
  }
  finish();
}

// ------------------------------------------------------------------ trie

// A reader of VNUMs within one chunk.
struct ChunkReader {
  const uint8_t *p;
  int32_t left;
  bool number(uint32_t &value) { return TV_GetVNumL(&p, &left, &value) > 0; }
  bool bytes(uint32_t count, const uint8_t *&start) {
    if (count > static_cast<uint32_t>(left)) return false;
    start = p;
    p += count;
    left -= static_cast<int32_t>(count);
    return true;
  }
};

// An operation is a count byte followed by that many pairs of position and rating. The index is
// above 0 because readCompiledPatterns puts a filler byte in front, and the trie relies on that to
// tell an index from an empty slot.
uint32_t appendOperation(std::vector<uint8_t> &operations, const uint8_t *pairs, size_t pairBytes) {
  const auto index = static_cast<uint32_t>(operations.size());
  operations.push_back(static_cast<uint8_t>(pairBytes / 2));
  operations.insert(operations.end(), pairs, pairs + pairBytes);
  return index;
}

// Adds one pattern; the first of two equal patterns keeps its values.
void insertPattern(LangInstance &instance, const uint8_t *classes, size_t count, const uint8_t *pairs,
                   size_t pairBytes) {
  // A row has rowWidth entries: column 0 for a pattern that ends at the row, then one column per
  // class. An entry of 0 is empty, a positive one is the offset of a further row, and a negative
  // one is a negated index into the operations. In column 0 that index leads to an operation,
  // elsewhere to a tail: a count, the remaining classes, then the operation.
  std::vector<int32_t> &trie = instance.trie;
  std::vector<uint8_t> &ops = instance.operations;
  const size_t width = instance.rowWidth;
  size_t row = 0;
  for (size_t i = 0; i < count; ++i) {
    const size_t slot = row + classes[i];
    const int32_t entry = trie[slot];
    if (entry == 0) {
      const auto index = static_cast<int32_t>(ops.size());
      ops.push_back(static_cast<uint8_t>(count - i - 1));
      ops.insert(ops.end(), classes + i + 1, classes + count);
      appendOperation(ops, pairs, pairBytes);
      trie[slot] = -index;
      return;
    }
    if (entry < 0) {
      // Move the tail one level down: its first class becomes a row.
      const auto tail = static_cast<size_t>(-entry);
      // With width 5 and the pattern 2 3 stored as a tail at index 1, adding 2 4 makes a row at 5
      // and puts 5 in slot 2. The old tail, now at index 2 with count 0, goes into slot 5 + 3, and
      // the next turn fills slot 5 + 4. Slots are kept as indexes because resizing can move the
      // trie.
      const auto fresh = static_cast<int32_t>(trie.size());
      trie.resize(trie.size() + width, 0);
      trie[slot] = fresh;
      const uint8_t remaining = ops[tail];
      if (remaining == 0) {
        trie[static_cast<size_t>(fresh)] = -static_cast<int32_t>(tail + 1);
      } else {
        // The tail is shortened in place: the byte of the class that moves into the row becomes
        // the new count, so nothing behind it shifts.
        const uint8_t first = ops[tail + 1];
        ops[tail + 1] = static_cast<uint8_t>(remaining - 1);
        trie[static_cast<size_t>(fresh) + first] = -static_cast<int32_t>(tail + 1);
      }
      row = static_cast<size_t>(fresh);
      continue;
    }
    row = static_cast<size_t>(entry);
  }
  // The classes are used up, so the operation belongs in column 0 of this row; one already there
  // came from an equal pattern.
  if (trie[row] != 0) return;
  trie[row] = -static_cast<int32_t>(appendOperation(ops, pairs, pairBytes));
}

// A record that runs past the chunk fails the whole table, whereas readPatternChunk keeps the
// patterns read up to such a point. The row width follows the highest number used, so the trie can
// be sized only after this.
bool readClassChunk(LangInstance &instance, ChunkReader chunk) {
  int highest = 0;
  uint32_t number = 0, length = 0;
  while (chunk.left > 0) {
    const uint8_t *codes = nullptr;
    if (!chunk.number(number) || !chunk.number(length) || !chunk.bytes(length, codes)) return false;
    if (number == 0 || number > static_cast<uint32_t>(kMaxClasses)) continue;
    highest = std::max(highest, static_cast<int>(number));
    for (uint32_t c : charactersOf(codes, length))
      if (!setClass(instance, c, static_cast<uint8_t>(number)))
        debugLine(instance, "%s hyphenation class out of bounds1 %d offset:%d\n", instance.language->name,
                  static_cast<int>(c), static_cast<int>(instance.highBase));
  }
  instance.rowWidth = static_cast<uint16_t>(highest + 1);
  return true;
}

// A record that cannot match or whose positions lie past the pattern is
// passed over, as is one that does not fit the margin the operations grow by.
bool usablePattern(const LangInstance &instance, const uint8_t *classes, uint32_t count, const uint8_t *pairs,
                   uint32_t pairBytes) {
  // insertPattern indexes the trie unchecked and relies on these tests: a class of 0 would hit
  // column 0, and one at or above rowWidth would land in another row or past the end.
  if (pairBytes < 2 || count == 0) return false;
  if (2 + count + pairBytes > kRecordMargin) {
    debugLine(instance, "%s hyphenation pattern of %u bytes dropped\n", instance.language->name, 2 + count + pairBytes);
    return false;
  }
  for (uint32_t i = 0; i < count; ++i)
    if (classes[i] == 0 || classes[i] >= instance.rowWidth) return false;
  for (uint32_t i = 0; i + 1 < pairBytes; i += 2)
    if (pairs[i] > count) return false;
  return true;
}

void readPatternChunk(LangInstance &instance, ChunkReader chunk) {
  uint32_t count = 0, pairBytes = 0;
  while (chunk.left > 0) {
    const uint8_t *classes = nullptr, *pairs = nullptr;
    if (!chunk.number(count) || !chunk.bytes(count, classes) || !chunk.number(pairBytes) ||
        !chunk.bytes(pairBytes, pairs))
      return;
    if (usablePattern(instance, classes, count, pairs, pairBytes))
      insertPattern(instance, classes, count, pairs, pairBytes & ~1u);
  }
}

// The chunk of that id at `offset`, within the file; false when it is not
// there whole.
bool chunkAt(const uint8_t *bytes, size_t length, size_t offset, uint32_t id, ChunkReader &chunk, size_t &next) {
  // This test comes first so that the subtraction below cannot wrap. It also catches a `next` that
  // lies beyond the file's end.
  if (offset + 8 > length || bigEndian(bytes + offset) != id) return false;
  const uint32_t size = bigEndian(bytes + offset + 4);
  if (size > length - offset - 8) return false;
  chunk = ChunkReader{bytes + offset + 8, static_cast<int32_t>(size)};
  next = offset + 8 + size + (size & 1);
  return true;
}

void applyOperation(const std::vector<uint8_t> &ops, size_t index, std::vector<uint8_t> &ratings, size_t offset) {
  accumulate_rating(ops[index], ops.data() + index + 1, ratings, offset);
}

// Rates the gaps of one class string from every start position.
void rateRun(const LangInstance &instance, const std::vector<uint8_t> &s, size_t letters,
             std::vector<uint8_t> &ratings) {
  const std::vector<int32_t> &trie = instance.trie;
  const std::vector<uint8_t> &ops = instance.operations;
  // The last letter is not tried as a start, because a pattern from there could only rate gaps
  // that apply_hyphen_rules does not read.
  for (size_t start = 0; start < letters; ++start) {
    size_t row = 0;
    for (size_t j = start;; ++j) {
      // Patterns that are the beginning of longer ones are applied on the way down, so several can
      // match from one start.
      if (trie[row] < 0) applyOperation(ops, static_cast<size_t>(-trie[row]), ratings, start);
      if (s[j] == 0) break;
      const int32_t entry = trie[row + s[j]];
      if (entry == 0) break;
      if (entry > 0) {
        row = static_cast<size_t>(entry);
        continue;
      }
      // The tail's classes must all follow in `s`. None of them is 0, so the closing 0 of `s` ends
      // the comparison before it reads beyond the string.
      const auto tail = static_cast<size_t>(-entry);
      const uint8_t remaining = ops[tail];
      bool match = true;
      for (size_t k = 0; k < remaining && match; ++k) match = s[j + 1 + k] == ops[tail + 1 + k] && s[j + 1 + k] != 0;
      if (match) applyOperation(ops, tail + 1 + remaining, ratings, start);
      break;
    }
  }
}

}  // namespace

// The highest rating of a gap wins, so the order in which patterns match makes no difference.
// Positions count from the start of the match: position 1 in a match at offset 2 rates gap 3.
void accumulate_rating(size_t count, const uint8_t *pairs, std::vector<uint8_t> &ratings, size_t offset) {
  for (size_t i = 0; i < count; ++i) {
    const size_t gap = offset + pairs[2 * i];
    if (gap < ratings.size()) ratings[gap] = std::max(ratings[gap], pairs[2 * i + 1]);
  }
}

bool compilePatterns(LangInstance &instance, const uint8_t *source, size_t length, std::vector<uint8_t> &compiled) {
  clearClasses(instance);
  SourceReader reader(instance, source, length);
  std::vector<uint8_t> clas, hpat;
  // The classes must be complete before the rest is read, since patterns are stored as class
  // numbers and decoded with the set the class section chose. On a false return `compiled` is left
  // untouched.
  if (!readClasses(instance, reader, clas)) return false;
  readPatterns(instance, reader.rest(), hpat);
  std::vector<uint8_t> chunks;
  putChunk(chunks, kClas, clas);
  putChunk(chunks, kHpat, hpat);
  compiled.clear();
  putBigEndian(compiled, kForm);
  putBigEndian(compiled, static_cast<uint32_t>(4 + chunks.size()));
  putBigEndian(compiled, kHyph);
  compiled.insert(compiled.end(), chunks.begin(), chunks.end());
  return true;
}

bool readCompiledPatterns(LangInstance &instance, const uint8_t *bytes, size_t length) {
  // Each false return below leaves the trie empty. As rateRun reads its first entry unchecked,
  // patternsReady must be 0 in that case.
  instance.trie.clear();
  instance.operations.clear();
  clearClasses(instance);
  ChunkReader clas{}, hpat{};
  size_t next = 0;
  if (length < 12 || bigEndian(bytes) != kForm || bigEndian(bytes + 8) != kHyph) return false;
  if (!chunkAt(bytes, length, 12, kClas, clas, next) || !readClassChunk(instance, clas)) return false;
  if (!chunkAt(bytes, length, next, kHpat, hpat, next)) return false;
  // The root row starts empty, and one filler byte keeps index 0 of the operations out of use,
  // because a negated 0 would look like an empty slot.
  instance.trie.assign(std::max<size_t>(instance.rowWidth, 1), 0);
  instance.operations.assign(1, 0);
  instance.operations.reserve(kFirstOperations);
  readPatternChunk(instance, hpat);
  return true;
}

bool build_hyphen_rules(LangInstance &instance) {
  std::vector<uint8_t> source, compiled;
  if (!readFile(instance, instance.enginesFolder, fileName(instance, "TextHPatterns"), source)) return false;
  if (!compilePatterns(instance, source.data(), source.size(), compiled)) return false;
  // A run tree that is not writable keeps the compiled tables in memory.
  writeFile(instance, instance.enginesFolder, fileName(instance, "HPatterns"), compiled);
  // The tables are filled by reading the compiled bytes back, so a fresh compile and a stored file
  // take the same path.
  return readCompiledPatterns(instance, compiled.data(), compiled.size());
}

void load_hyphen_rules(LangInstance &instance) {
  if (instance.patternsTried) return;
  // Set before the attempt, so a failure is not repeated on later calls; free_hyphen_rules clears
  // it and allows another try.
  instance.patternsTried = 1;
  std::vector<uint8_t> bytes;
  bool ready = false;
  // The source is compiled only when the compiled file cannot be read or is empty. A compiled file
  // that does not parse leaves the rules off.
  if (readFile(instance, instance.enginesFolder, fileName(instance, "HPatterns"), bytes) && !bytes.empty())
    ready = readCompiledPatterns(instance, bytes.data(), bytes.size());
  else
    ready = build_hyphen_rules(instance);
  if (!ready) {
    instance.trie = {};
    instance.operations = {};
  }
  instance.patternsReady = ready ? 1 : 0;
}

void free_hyphen_rules(LangInstance &instance) {
  instance.trie = {};
  instance.operations = {};
  instance.patternsTried = 0;
  instance.patternsReady = 0;
}

// A mark at i stands for a break before character i. A single character without a class makes the
// call answer false and leaves `marks` as it was; a word in which no break is found gives true and
// all zeros.
bool apply_hyphen_rules(LangInstance &instance, const uint32_t *characters, size_t count, std::vector<uint8_t> &marks) {
  if (!instance.patternsReady) return false;
  // One word at a time: the buffers are kept from word to word.
  thread_local std::vector<uint8_t> classes, s, ratings;
  classes.resize(count);
  for (size_t i = 0; i < count; ++i)
    if (!(classes[i] = unicode_to_class(instance, characters[i]))) return false;
  marks.assign(count, 0);
  for (size_t start = 0; start < count;) {
    if (classes[start] == 1) {
      ++start;
      continue;
    }
    size_t stop = start;
    while (stop < count && classes[stop] != 1) ++stop;
    const size_t letters = stop - start;
    if (letters >= 4 && letters <= static_cast<size_t>(kMaxRunLetters)) {
      // The run is set between two border classes, so patterns can ask for its start or end, and
      // the final 0 is what stops rateRun.
      s.assign(1, 1);
      s.insert(s.end(), classes.begin() + static_cast<std::ptrdiff_t>(start),
               classes.begin() + static_cast<std::ptrdiff_t>(stop));
      s.insert(s.end(), {1, 0});
      ratings.assign(s.size() + 1, 0);
      rateRun(instance, s, letters, ratings);
      // Gap g lies before s[g], the run's letter g counted from 1, hence the index start + gap -
      // 1. Going from 3 to letters - 1 keeps two letters on each side: a run of four has only gap
      // 3, marked at its third letter. An odd rating allows a break, an even one forbids it.
      for (size_t gap = 3; gap + 1 <= letters; ++gap)
        if (ratings[gap] & 1) marks[start + gap - 1] = 1;
    }
    start = stop;
  }
  return true;
}

}  // namespace talvenor::lang
