// Script errors, the program's strings, C strings, counted names and the
// numbering that makes names unique, search strings, and the keywords of
// command words.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "common/common.h"
#include "common/global.h"

int32_t SetError(apphandle app, uint32_t code, uint32_t value, const char *message) {
  TV_SetAppAttr(app, APPATTR_ErrorNumber, code, APPATTR_ErrorDetail, value, APPATTR_ErrorText, message, TAG_END);
  return 0;
}

void *SetErrorLP(apphandle app, uint32_t code, uint32_t value, const char *message) {
  SetError(app, code, value, message);
  return nullptr;
}

int32_t talvenor::vlm::invalidParameter() { return SetError(vlmApp, ERR_INVALIDPARAMETER, 0, ERRSTR_INVALIDPARAMETER); }

void *talvenor::vlm::invalidParameterLP() {
  return SetErrorLP(vlmApp, ERR_INVALIDPARAMETER, 0, ERRSTR_INVALIDPARAMETER);
}

const ProgramString programStrings[STR_COUNT] = {
#define VLM_STRING_ENTRY(name, table, id) {table, id},
    VLM_PROGRAM_STRINGS(VLM_STRING_ENTRY)
#undef VLM_STRING_ENTRY
};

const char *talvenor::vlm::programText(ProgramStringId string) {
  if (string < 0 || string >= STR_COUNT) return nullptr;
  return TV_GetString(vlmApp, programStrings[string].table, programStrings[string].id);
}

// ------------------------------------------------------------- C strings

namespace {

char foldAZ(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool isDigit(uint32_t c) { return c >= '0' && c <= '9'; }

// A trailing number counts up to nine digits, so that one more still fits
// 32 bits; a longer run of digits is text.
constexpr size_t kMaxNumberDigits = 9;

}  // namespace

int32_t StringsEqual(const char *a, const char *b) {
  if (!a || !b) return a == b;
  for (;; ++a, ++b) {
    if (foldAZ(*a) != foldAZ(*b)) return 0;
    if (!*a) return 1;
  }
}

char *StringCopy(char *destination, const char *source) {
  while ((*destination = *source++)) ++destination;
  return destination;
}

char *VLM_ItoA(int32_t value, char *buffer) {
  const std::to_chars_result written = std::to_chars(buffer, buffer + VLM_ITOA_SIZE - 1, value);
  *written.ptr = 0;
  return written.ptr;
}

void talvenor::vlm::copyWhole(char *out, const char *text, size_t size) {
  if (size == 0) return;
  size_t length = std::strlen(text);
  if (length >= size) {
    length = size - 1;
    while (length > 0 && (static_cast<uint8_t>(text[length]) & 0xC0) == 0x80) --length;
  }
  std::memcpy(out, text, length);
  out[length] = 0;
}

int32_t XK_StringUnique(char *text, size_t size) {
  if (!text) return 0;
  std::string name(text);
  size_t digits = 0;
  while (digits < name.size() && isDigit(static_cast<unsigned char>(name[name.size() - 1 - digits]))) ++digits;
  const size_t start = name.size() - digits;
  const bool numbered =
      digits > 0 && digits <= kMaxNumberDigits && start > 0 && (name[start - 1] == ' ' || name[start - 1] == '.');
  if (numbered) {
    uint32_t number = 0;
    std::from_chars(name.data() + start, name.data() + name.size(), number);
    name.replace(start, digits, std::to_string(number + 1));
  } else {
    name += " 2";
  }
  if (name.size() >= size) return 0;
  std::memcpy(text, name.c_str(), name.size() + 1);
  return 1;
}

// ----------------------------------------------------------- counted names

namespace {

using Characters = std::span<const uint8_t>;

Characters charactersOf(const VStr *s) { return s ? Characters(s->text, s->length) : Characters(); }

// Reads one character; false (and nothing taken) at the end or on bytes
// that are no character.
bool nextCharacter(Characters &text, uint32_t &code) {
  const uint8_t *cursor = text.data();
  auto remaining = static_cast<int32_t>(text.size());
  uint32_t values[4] = {};
  const int32_t taken = TV_GetVNumArray(&cursor, &remaining, values);
  if (taken <= 0 || values[0] == 0) return false;
  code = values[0];
  text = text.subspan(static_cast<size_t>(taken));
  return true;
}

// Native text as characters; the buffer grows with the text, so nothing
// is cut. Empty when it cannot be converted.
std::vector<uint8_t> toCharacters(const char *native) {
  if (!native) return {};
  std::vector<uint8_t> out(std::strlen(native) * VNUM_MAXBYTES + 1);
  int32_t length = 0;
  if (!TV_NativeToUnicodeBuffer(vlmApp, out.data(), static_cast<int32_t>(out.size()), &length, native, 0)) return {};
  out.resize(static_cast<size_t>(length));
  return out;
}

// The byte length of the longest run of whole characters from the start
// that fits `capacity`.
uint32_t wholeCharacters(Characters text, uint32_t capacity) {
  const uint8_t *cursor = text.data();
  auto remaining = static_cast<int32_t>(text.size());
  uint32_t kept = 0;
  while (remaining > 0) {
    const int32_t length = TV_SkipVNum(&cursor, &remaining);
    if (length <= 0 || kept + static_cast<uint32_t>(length) > capacity) break;
    kept += static_cast<uint32_t>(length);
  }
  return kept;
}

// Names are equal when they have as many bytes and their characters pair
// up after lower-casing; from bytes that are no character on, the rest must
// match byte for byte.
bool equalNames(Characters a, Characters b) {
  if (a.size() != b.size()) return false;
  uint32_t ca = 0, cb = 0;
  while (!a.empty()) {
    Characters restA = a, restB = b;
    if (!nextCharacter(restA, ca) || !nextCharacter(restB, cb))
      return std::equal(a.begin(), a.end(), b.begin(), b.end());
    if (TV_MakeUnicodeLower(ca) != TV_MakeUnicodeLower(cb)) return false;
    a = restA;
    b = restB;
  }
  return b.empty();
}

// The lower-cased characters of a name without blanks, full stops and
// digits; undecodable bytes end it.
std::vector<uint32_t> significantCharacters(Characters text) {
  std::vector<uint32_t> out;
  uint32_t code = 0;
  while (nextCharacter(text, code))
    if (code != ' ' && code != '.' && !isDigit(code)) out.push_back(TV_MakeUnicodeLower(code));
  return out;
}

void appendDecimal(std::vector<uint8_t> &text, uint32_t number) {
  const std::string digits = std::to_string(number);
  text.insert(text.end(), digits.begin(), digits.end());
}

uint32_t decimalDigits(uint32_t number) { return static_cast<uint32_t>(std::to_string(number).size()); }

// The place a name's trailing number starts at (after a blank or full stop,
// or at its first digit), and the number; no place when the name does not
// end in one. A run of more than nine digits is text.
struct TrailingNumber {
  bool found = false;
  size_t start = 0;
  uint32_t number = 0;
};

TrailingNumber trailingNumber(Characters text) {
  TrailingNumber trailing;
  size_t digits = 0;
  bool longRun = false;
  const size_t total = text.size();
  uint32_t code = 0;
  while (!text.empty()) {
    const size_t at = total - text.size();
    if (!nextCharacter(text, code)) return {};
    const size_t after = total - text.size();
    if (code == ' ' || code == '.') {
      trailing = {true, after, 0};
      digits = 0;
      longRun = false;
    } else if (isDigit(code) && !longRun) {
      if (!trailing.found) trailing = {true, at, 0};
      if (++digits > kMaxNumberDigits) {
        trailing = {};
        longRun = true;
      } else {
        trailing.number = trailing.number * 10 + (code - '0');
      }
    } else if (!isDigit(code)) {
      trailing = {};
      digits = 0;
      longRun = false;
    }
  }
  return trailing;
}

// The numbered form of a name within `maximum` bytes: the old number, or a
// blank when there is none, gives way to the next number; a name too long
// for it keeps only the whole characters that leave room for a blank and
// the number, and a maximum below even those keeps what fits of them.
std::vector<uint8_t> numberedName(Characters name, uint32_t maximum) {
  const TrailingNumber trailing = trailingNumber(name);
  std::vector<uint8_t> text(name.begin(),
                            name.begin() + static_cast<ptrdiff_t>(trailing.found ? trailing.start : name.size()));
  if (!trailing.found) text.push_back(' ');
  const uint32_t next = trailing.number + 1;
  const uint32_t digits = decimalDigits(next);
  if (text.size() + digits > maximum) {
    const uint32_t room = maximum > digits ? maximum - digits - 1 : 0;
    text.resize(wholeCharacters(Characters(text.data(), text.size()), room));
    text.push_back(' ');
  }
  appendDecimal(text, next);
  if (text.size() > maximum) text.resize(maximum);
  return text;
}

void storeName(VStr *s, const std::vector<uint8_t> &text) {
  std::memcpy(s->text, text.data(), text.size());
  s->length = static_cast<uint32_t>(text.size());
}

}  // namespace

VStr *VStrCreate(uint32_t length, const uint8_t *bytes) {
  if (length > UINT32_MAX - sizeof(uint32_t) - 4) return nullptr;
  auto *s = static_cast<VStr *>(TV_MAlloc(vlmApp, sizeof(uint32_t) + size_t(length) + 4));
  if (!s) return nullptr;
  s->length = length;
  if (bytes && length) std::memcpy(s->text, bytes, length);
  return s;
}

VStr *VStrClone(const VStr *s) { return s ? VStrCreate(s->length, s->text) : nullptr; }

void VStrFree(VStr *s) { TV_MFree(s); }

void VStrCopy(VStr *destination, const VStr *source, uint32_t capacity) { VStrCopy2(destination, source, capacity); }

void VStrCopy2(VStr *destination, const VStr *source, uint32_t maximum) {
  if (!destination) return;
  const Characters text = charactersOf(source);
  destination->length = text.size() <= maximum ? static_cast<uint32_t>(text.size()) : wholeCharacters(text, maximum);
  if (destination->length) std::memmove(destination->text, text.data(), destination->length);
}

int32_t VStrCompare(const VStr *a, const VStr *b) {
  const Characters x = charactersOf(a), y = charactersOf(b);
  return std::equal(x.begin(), x.end(), y.begin(), y.end());
}

int32_t VStrsEqual(const VStr *a, const VStr *b) { return equalNames(charactersOf(a), charactersOf(b)); }

int32_t VStrsSimilar(const VStr *a, const VStr *b) {
  return significantCharacters(charactersOf(a)) == significantCharacters(charactersOf(b));
}

VStr *NativeToVStr(const char *text) {
  if (!text) return nullptr;
  const std::vector<uint8_t> characters = toCharacters(text);
  if (characters.empty() && *text) return nullptr;
  return VStrCreate(static_cast<uint32_t>(characters.size()), characters.data());
}

uint32_t XK_VStrUnique(VStr *s, uint32_t capacity) { return XK_VStrUnique2(s, capacity); }

uint32_t XK_VStrUnique2(VStr *s, uint32_t maximum) {
  if (!s) return 0;
  storeName(s, numberedName(charactersOf(s), maximum));
  return s->length;
}

// ----------------------------------------------------------- record names

void talvenor::vlm::setName(VStr64 &name, const char *native) {
  const std::vector<uint8_t> text = toCharacters(native);
  name.length = wholeCharacters(text, VSTR_NAMESIZE);
  // An empty text has no bytes to copy, and perhaps no buffer.
  if (name.length) std::memcpy(name.text, text.data(), name.length);
}

// A length beyond the field (a damaged file) is cut to the field.
bool talvenor::vlm::nativeName(const VStr64 &name, char *out, int32_t size) {
  const auto length = static_cast<int32_t>(std::min<uint32_t>(name.length, VSTR_NAMESIZE));
  return TV_UnicodeToNativeBuffer(vlmApp, out, size, name.text, length, 0) != 0;
}

// Every character of a full field may take several bytes natively.
std::string talvenor::vlm::fieldText(WindowHandle *requester, uint16_t id) {
  const auto *text = reinterpret_cast<const char *>(TV_GetReqObjAttr(requester, id, CTRLATTR_String));
  return text ? text : "";
}

std::string talvenor::vlm::nameText(const VStr64 &name) {
  char out[VSTR_NAMESIZE * 8 + 1];
  return nativeName(name, out, sizeof out) ? std::string(out) : std::string();
}

bool talvenor::vlm::sameName(const VStr64 &name, const char *native) {
  const std::vector<uint8_t> text = toCharacters(native);
  if (text.empty() && native && *native) return false;  // text that cannot be converted names nothing
  return equalNames(Characters(name.text, std::min<uint32_t>(name.length, VSTR_NAMESIZE)), text);
}

// --------------------------------------------------------- search strings

namespace {

// Text commands of search strings.
constexpr uint32_t kTextTab = 10;
constexpr uint32_t kTextNewPara = 12;
constexpr uint32_t kTextNewLine = 13;
constexpr uint32_t kTextNumber = 16;
constexpr uint32_t kStructural = 5;
constexpr uint32_t kField = 9;
constexpr uint32_t kPageNumberField = 1;

// The escape of the native text inside the conversion: "~c" for an escaped
// character, "~1" for a backslash, "~~" for a tilde.
constexpr char kTilde = '~';
constexpr char kBackslash = '\\';
constexpr char kEscapedBackslash = '1';

// Backslash escapes become tilde escapes, which the character-set
// conversion passes as they are; a backslash with digits stays for the
// search engine; a backslash at the very end ends the text.
std::string tildeEscaped(const char *text) {
  std::string out;
  for (const char *c = text; *c; ++c) {
    if (*c == kTilde) {
      out += "~~";
    } else if (*c != kBackslash) {
      out += *c;
    } else if (!c[1]) {
      break;
    } else if (isDigit(static_cast<unsigned char>(c[1]))) {
      out += *c;
      while (isDigit(static_cast<unsigned char>(c[1]))) out += *++c;
    } else {
      out += kTilde;
      ++c;
      out += *c == kBackslash ? kEscapedBackslash : *c;
    }
  }
  return out;
}

bool addCommand(CommandStringBuilder *builder, uint32_t code, uint32_t flags, const uint32_t *payload = nullptr) {
  if (!TV_StartCommand(builder, code, flags)) return false;
  if (payload && !TV_AddCommandVNUM(builder, *payload)) return false;
  return TV_EndCommand(builder) != 0;
}

bool addEscaped(CommandStringBuilder *builder, uint32_t code) {
  switch (code) {
    case kEscapedBackslash: return TV_AddCommandVNUM(builder, kBackslash);
    case '@': return addCommand(builder, kTextNumber, kField, &kPageNumberField);
    case 'n': return addCommand(builder, kTextNewLine, kStructural);
    case 'p': return addCommand(builder, kTextNewPara, kStructural);
    case 't': return addCommand(builder, kTextTab, kStructural);
    default: return TV_AddCommandVNUM(builder, code);
  }
}

// The search string of converted text: tilde escapes become their
// characters and commands, unescaped wildcards their codes.
bool buildSearch(CommandStringBuilder *builder, Characters text) {
  bool escaped = false;
  while (!text.empty()) {
    const uint8_t *cursor = text.data();
    auto remaining = static_cast<int32_t>(text.size());
    uint32_t item[4] = {};
    const int32_t taken = TV_GetVNumArray(&cursor, &remaining, item);
    if (taken <= 0) break;
    const Characters whole = text.first(static_cast<size_t>(taken) + (item[0] ? 0 : item[3]));
    text = text.subspan(whole.size());
    if (!item[0]) {
      if (!TV_AddCommandDATA(builder, whole.data(), static_cast<uint32_t>(whole.size()))) return false;
      continue;
    }
    bool added = true;
    if (escaped)
      added = addEscaped(builder, item[0]);
    else if (item[0] == static_cast<uint32_t>(kTilde))
      added = text.empty() ? TV_AddCommandVNUM(builder, kTilde) : true;
    else if (item[0] == '?')
      added = TV_AddCommandVNUM(builder, SEARCH_ANYONE);
    else if (item[0] == '*')
      added = TV_AddCommandVNUM(builder, SEARCH_ANYRUN);
    else
      added = TV_AddCommandVNUM(builder, item[0]);
    if (!added) return false;
    escaped = !escaped && item[0] == static_cast<uint32_t>(kTilde);
  }
  return true;
}

// The search string as bytes; empty with `ok` false when it cannot be made.
std::vector<uint8_t> searchString(const char *text, bool &ok) {
  ok = false;
  if (!text) return {};
  const std::string escaped = tildeEscaped(text);
  const std::vector<uint8_t> characters = toCharacters(escaped.c_str());
  if (characters.empty() && !escaped.empty()) return {};
  CommandStringBuilder *builder = TV_BeginCommandString();
  if (!builder) return {};
  if (!buildSearch(builder, characters)) {
    TV_AbortCommandString(builder);
    return {};
  }
  uint32_t length = 0;
  uint8_t *bytes = TV_EndCommandString(builder, &length);
  if (!bytes) return {};
  std::vector<uint8_t> out(bytes, bytes + length);
  TV_MFree(bytes);
  ok = true;
  return out;
}

// The tilde-escaped text of a search string's items; other commands drop.
bool addNative(CommandStringBuilder *builder, const uint32_t item[4], Characters payload) {
  auto escape = [builder](char c) { return TV_AddCommandVNUM(builder, kTilde) && TV_AddCommandVNUM(builder, c); };
  if (!item[0]) {
    switch (item[1]) {
      case kTextTab: return escape('t');
      case kTextNewPara: return escape('p');
      case kTextNewLine: return escape('n');
      case kTextNumber: {
        uint32_t value = 0;
        const uint8_t *cursor = payload.data();
        auto remaining = static_cast<int32_t>(payload.size());
        return TV_GetVNumL(&cursor, &remaining, &value) > 0 && value == kPageNumberField ? escape('@') : true;
      }
      default: return true;
    }
  }
  switch (item[0]) {
    case '*': return escape('*');
    case '?': return escape('?');
    case static_cast<uint32_t>(kBackslash): return escape(kEscapedBackslash);
    case static_cast<uint32_t>(kTilde): return escape(kTilde);
    case SEARCH_ANYRUN: return TV_AddCommandVNUM(builder, '*');
    case SEARCH_ANYONE: return TV_AddCommandVNUM(builder, '?');
    default: return TV_AddCommandVNUM(builder, item[0]);
  }
}

// Tilde escapes back to backslash escapes, in place.
void backslashEscaped(char *text) {
  char *out = text;
  for (const char *c = text; *c; ++c) {
    if (*c != kTilde || !c[1]) {
      *out++ = *c;
      continue;
    }
    ++c;
    if (*c == kTilde) {
      *out++ = kTilde;
    } else {
      *out++ = kBackslash;
      *out++ = *c == kEscapedBackslash ? kBackslash : *c;
    }
  }
  *out = 0;
}

}  // namespace

VStr *VLM_NativeToSearchVStr(const char *text) {
  bool ok = false;
  const std::vector<uint8_t> bytes = searchString(text, ok);
  return ok ? VStrCreate(static_cast<uint32_t>(bytes.size()), bytes.data()) : nullptr;
}

int32_t VLM_NativeToSearchVStrBuffer(uint8_t *destination, uint32_t capacity, uint32_t *length, const char *text) {
  bool ok = false;
  const std::vector<uint8_t> bytes = searchString(text, ok);
  if (!ok || !destination || bytes.size() > capacity) return 0;
  std::memcpy(destination, bytes.data(), bytes.size());
  if (length) *length = static_cast<uint32_t>(bytes.size());
  return 1;
}

int32_t VLM_SearchVStrToNativeBuffer(char *buffer, int32_t size, const uint8_t *bytes, uint32_t length) {
  if (!buffer || size <= 0) return 0;
  buffer[0] = 0;
  CommandStringBuilder *builder = TV_BeginCommandString();
  if (!builder) return 0;
  Characters text(bytes, bytes ? length : 0);
  bool built = true;
  while (built && !text.empty()) {
    const uint8_t *cursor = text.data();
    auto remaining = static_cast<int32_t>(text.size());
    uint32_t item[4] = {};
    const int32_t taken = TV_GetVNumArray(&cursor, &remaining, item);
    if (taken <= 0) break;
    const size_t payload = item[0] ? 0 : item[3];
    built = addNative(builder, item, text.subspan(static_cast<size_t>(taken), payload));
    text = text.subspan(static_cast<size_t>(taken) + payload);
  }
  if (!built) {
    TV_AbortCommandString(builder);
    return 0;
  }
  uint32_t escapedLength = 0;
  uint8_t *escaped = TV_EndCommandString(builder, &escapedLength);
  const int32_t converted =
      escaped ? TV_UnicodeToNativeBuffer(vlmApp, buffer, size, escaped, static_cast<int32_t>(escapedLength), 0) : 0;
  TV_MFree(escaped);
  if (!converted) {
    buffer[0] = 0;
    return 0;
  }
  backslashEscaped(buffer);
  return 1;
}

// -------------------------------------------------------------- keywords

const char *talvenor::vlm::keywordValue(int32_t count, char **words, const char *keyword) {
  const int32_t at = TV_FindArg(count, words, keyword);
  return at > 0 && at + 1 < count ? words[at + 1] : nullptr;
}

bool talvenor::vlm::hasKeyword(int32_t count, char **words, const char *keyword, int32_t values) {
  const int32_t at = TV_FindArg(count, words, keyword);
  return at > 0 && at + values < count;
}

bool talvenor::vlm::setArrayVariable(const char *name, bool (*fill)(MacroArray *array, void *data), void *data) {
  MacroArray *array = TV_BeginMacroArray(vlmApp);
  const bool set = array && fill(array, data) && TV_EndMacroArray(array) && TV_SetMacroVarArray(vlmApp, name, array);
  TV_FreeMacroArray(array);
  return set;
}
