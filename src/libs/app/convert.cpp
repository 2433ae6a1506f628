// Character-set conversion: whole buffers between native text and the
// framework's Unicode text (one VNUM per character, commands passed over),
// single characters, streaming conversions, the routines of the Unicode
// sets, and the small Unicode letter tables.
//
// Native text that cannot hold a character carries it as a backslash and
// five decimal digits, which every reader here turns back into the
// character. Whatever a reader delivers is a Unicode scalar value: code 0
// would start a command in a text stream and a surrogate is no character, so
// an escape that reads as either becomes U+FFFD.
#include <algorithm>
#include <cstring>

#include "TalvenorApp.h"
#include "app_internal.h"
#include "tagargs.h"

namespace {

struct UnicodePair {
  uint32_t letter;
  uint32_t partner;
};

#include "unicode_tables.inc"

constexpr uint32_t kMaxUnicode = 0x10FFFF;
constexpr uint16_t kMarkPending = 1;  // writing state: the byte-order mark is still to come
constexpr uint16_t kReversed = 1;     // reading state: the bytes come little-endian
constexpr int32_t kEscapeDigits = 5;
constexpr int32_t kMaxEncoded = 8;  // room for any one character of the Unicode sets

bool isSurrogate(uint32_t code) { return code >= 0xD800 && code <= 0xDFFF; }
bool isScalar(uint32_t code) { return code <= kMaxUnicode && !isSurrogate(code); }
bool isDigit(uint32_t code) { return code >= '0' && code <= '9'; }

// What a reader may hand on as a character.
uint32_t deliverable(uint32_t code) { return code && isScalar(code) ? code : CSET_REPLACEMENT; }

CharacterSetTable *setByNumber(apphandle app, int32_t number) {
  if (number < 0 || number >= CSET_NUMBERS) return nullptr;
  return TV_FindCharacterSet(app, CSET_NAMENUMBER(number));
}

// A set argument that may be a character-set number in place of a set.
CharacterSetTable *resolveSet(apphandle app, CharacterSetTable *set) {
  auto number = reinterpret_cast<uintptr_t>(set);
  if (number < CSET_NUMBERLIMIT) return TV_FindCharacterSet(app, CSET_NAMENUMBER(number));
  return set;
}

// ------------------------------------------------------------ table look-ups

template <size_t N>
const UnicodePair *findPair(const UnicodePair (&table)[N], uint32_t code) {
  return static_cast<const UnicodePair *>(TV_BinarySearch(&code, table, N, sizeof(UnicodePair), bsearchfunc_getcase));
}

// The lowest native code of a code point, so that a set mapping two codes
// to one character always writes the same one.
bool nativeOf(const CharacterSetTable *set, uint32_t code, uint16_t &native) {
  if (!set->natives) return false;
  auto *entry = static_cast<const CharacterSetNative *>(
      TV_BinarySearch(&code, set->natives, set->nativecount, sizeof(CharacterSetNative), bsearchfunc_getnative));
  if (!entry) return false;
  while (entry > set->natives && entry[-1].unicode == code) --entry;
  native = entry->native;
  return true;
}

// -------------------------------------------------------- writing natives

int32_t writeNative(const CharacterSetTable *set, uint8_t *out, uint32_t code) {
  uint16_t native;
  if (!nativeOf(set, code, native)) return 0;
  out[0] = static_cast<uint8_t>(native);
  return 1;
}

int32_t writeEscape(uint8_t *out, int32_t room, uint32_t code) {
  if (room < CSET_ESCAPESIZE) return 0;
  char *text = reinterpret_cast<char *>(out);
  text[0] = '\\';
  internal_utoa(code, kEscapeDigits, text + 1, text + CSET_ESCAPESIZE);
  return CSET_ESCAPESIZE;
}

// A character a Unicode set's routine cannot encode becomes U+FFFD, so that
// the text goes on instead of the whole conversion failing.
int32_t writeThroughRoutine(const CharacterSetTable *set, uint8_t *out, int32_t room, uint32_t code) {
  uint8_t scratch[kMaxEncoded];
  int32_t length = set->tonative(nullptr, scratch, sizeof scratch, code);
  if (!length) length = set->tonative(nullptr, scratch, sizeof scratch, CSET_REPLACEMENT);
  if (!length || length > room) return 0;
  std::memcpy(out, scratch, static_cast<size_t>(length));
  return length;
}

// --------------------------------------------------------- reading natives

// Reads the code points of a native text with its escapes resolved.
class NativeReader {
 public:
  NativeReader(CharacterSetTable *set, const char *text, int32_t length)
      : set_(set), at_(reinterpret_cast<const uint8_t *>(text)), end_(at_ + std::max(length, 0)), conv_{} {
    conv_.set = set;
  }

  bool next(uint32_t &code) { return set_->tounicode ? nextDecoded(code) : nextByte(code); }

 private:
  // Table sets: codes that map to nothing are passed over.
  bool nextByte(uint32_t &code) {
    while (at_ < end_) {
      uint8_t byte = *at_++;
      if (byte == '\\') {
        if (at_ == end_) return false;
        if (isDigit(*at_)) {
          code = escapeFromBytes();
          return true;
        }
        byte = *at_++;
      }
      if ((code = set_->table[byte])) return true;
    }
    return false;
  }

  uint32_t escapeFromBytes() {
    uint32_t value = 0;
    for (int32_t digits = 0; digits < kEscapeDigits && at_ < end_ && isDigit(*at_); ++digits)
      value = value * 10 + (*at_++ - '0');
    return deliverable(value);
  }

  // Sets with routines: reading ends at the first character that does not
  // decode and at a decoded 0.
  bool decode(uint32_t &code) {
    if (ended_) return false;
    int32_t used = set_->tounicode(&conv_, at_, static_cast<int32_t>(end_ - at_), &code);
    if (!used || !code) {
      ended_ = true;
      return false;
    }
    at_ += used;
    return true;
  }

  // Decodes the next character only when it is a digit.
  bool decodeDigit(uint32_t &digit) {
    const uint8_t *at = at_;
    CSetConversion conv = conv_;
    if (decode(digit) && isDigit(digit)) return true;
    at_ = at;
    conv_ = conv;
    ended_ = false;
    return false;
  }

  bool nextDecoded(uint32_t &code) {
    if (!decode(code)) return false;
    if (code != '\\') return true;
    uint32_t digit;
    if (decodeDigit(digit)) {
      uint32_t value = digit - '0';
      for (int32_t digits = 1; digits < kEscapeDigits && decodeDigit(digit); ++digits)
        value = value * 10 + (digit - '0');
      code = deliverable(value);
      return true;
    }
    uint32_t other;
    if (decode(other)) code = other;  // a backslash at the very end stands for itself
    return true;
  }

  CharacterSetTable *set_;
  const uint8_t *at_;
  const uint8_t *end_;
  CSetConversion conv_;  // no application: the routines write no diagnostics for buffers
  bool ended_ = false;
};

// ------------------------------------------------------ conversion records

CSetConversion *newConversion(apphandle app, CharacterSetTable *set, uint16_t state) {
  auto *conv = static_cast<CSetConversion *>(TV_MAlloc(app, sizeof(CSetConversion)));
  if (!conv) return nullptr;
  conv->app = app;
  conv->set = set;
  conv->state = state;
  return conv;
}

int32_t endConversion(CSetConversion *conv, CSetEndFunc end) {
  if (!conv) return 0;
  if (end)
    end(conv);
  else
    TV_MFree(conv);
  return 0;
}

// ------------------------------------------------------- Unicode routines

void put16(uint8_t *out, uint32_t unit, bool bigEndian) {
  out[bigEndian ? 0 : 1] = static_cast<uint8_t>(unit >> 8);
  out[bigEndian ? 1 : 0] = static_cast<uint8_t>(unit);
}

uint32_t get16(const uint8_t *in, bool bigEndian) {
  return bigEndian ? (uint32_t{in[0]} << 8 | in[1]) : (uint32_t{in[1]} << 8 | in[0]);
}

uint32_t get32(const uint8_t *in, bool bigEndian) {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value = value << 8 | in[bigEndian ? i : 3 - i];
  return value;
}

bool markPending(const CSetConversion *conv) { return conv && conv->state == kMarkPending; }

void markWritten(CSetConversion *conv) {
  if (conv) conv->state = 0;
}

// Writes 16-bit units after the pending mark; big-endian for UTF-16,
// little-endian for UCS-2.
int32_t write16(CSetConversion *conv, uint8_t *buffer, int32_t length, uint32_t code, bool bigEndian) {
  bool mark = markPending(conv);
  int32_t units = code > 0xFFFF ? 2 : 1;
  int32_t need = (mark ? 2 : 0) + 2 * units;
  if (!buffer || length < need) return 0;
  uint8_t *out = buffer;
  if (mark) {
    put16(out, 0xFEFF, bigEndian);
    out += 2;
  }
  if (units == 2) {
    code -= 0x10000;
    put16(out, 0xD800 | (code >> 10), bigEndian);
    put16(out + 2, 0xDC00 | (code & 0x3FF), bigEndian);
  } else {
    put16(out, code, bigEndian);
  }
  markWritten(conv);
  return need;
}

// The diagnostics of the UTF-16 reader, for conversions of an application.
template <class... Args>
void trace(const CSetConversion *conv, const char *format, Args... args) {
  if (conv && conv->app) TV_dprintf(conv->app, format, args...);
}

// Passes over the byte-order marks at the start of the units, turning the
// byte order at each reversed mark; the bytes passed over, or -1 when fewer
// than one unit is left after them.
int32_t skipByteOrderMarks(const CSetConversion *conv, const uint8_t *buffer, int32_t length, bool &bigEndian,
                           bool pairs) {
  for (int32_t used = 0;; used += 2) {
    if (length - used < 2) {
      if (pairs) trace(conv, "utf16_tounicode illegal abort\n");
      return -1;
    }
    const uint32_t unit = get16(buffer + used, bigEndian);
    if (unit == 0xFEFF) {
      if (pairs) trace(conv, "utf16_tounicode 0xfeff correct state\n");
    } else if (unit == 0xFFFE) {
      bigEndian = !bigEndian;
      if (pairs) trace(conv, "utf16_tounicode 0xfffe reversing state nlen:%d\n", length - used);
    } else {
      return used;
    }
  }
}

// Reads one character of 16-bit units after any byte-order marks; the order
// a mark sets is kept only when a character is read.
int32_t read16(CSetConversion *conv, const uint8_t *buffer, int32_t length, uint32_t *code, bool pairs) {
  if (code) *code = 0;
  if (!buffer || !code) return 0;
  bool bigEndian = !(conv && conv->state == kReversed);
  int32_t used = skipByteOrderMarks(conv, buffer, length, bigEndian, pairs);
  if (used < 0) return 0;
  const uint32_t unit = get16(buffer + used, bigEndian);
  if (pairs && unit >= 0xD800 && unit <= 0xDBFF && length - used >= 4) {
    uint32_t low = get16(buffer + used + 2, bigEndian);
    trace(conv, "utf16_tounicode 4byte sequence:%4X %4X\n", unit, low);
    if (low >= 0xDC00 && low <= 0xDFFF) {
      *code = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
      used += 4;
      trace(conv, "  utf16_tounicode valid 4byte unicode:%8X (len:%d)\n", *code, used);
      if (conv) conv->state = bigEndian ? 0 : kReversed;
      return used;
    }
  }
  if (isSurrogate(unit)) {
    if (pairs) {
      trace(conv, "utf16_tounicode illegal 2byte sequence:%4X\n", unit);
      trace(conv, "utf16_tounicode illegal abort\n");
    }
    return 0;
  }
  *code = unit;
  used += 2;
  if (pairs) trace(conv, "utf16_tounicode valid 2byte unicode:%4X (len:%d) nlen:%d\n", unit, used, length);
  if (conv) conv->state = bigEndian ? 0 : kReversed;
  return used;
}

}  // namespace

// ------------------------------------------------------ buffer conversions

int32_t tonative(apphandle, CharacterSetTable *set, uint8_t *out, int32_t room, uint32_t code) {
  if (!set || !out || room <= 0) return 0;
  if (code == '\\') {
    if (room < 2) return 0;
    out[0] = out[1] = '\\';
    return 2;
  }
  if (set->asciicompatible && code >= 1 && code <= 126) {
    out[0] = static_cast<uint8_t>(code);
    return 1;
  }
  if (set->tonative) return writeThroughRoutine(set, out, room, code);
  if (int32_t written = writeNative(set, out, code)) return written;
  // Above five digits no escape is faithful: such a character is written as
  // U+FFFD, in the set when it has one, else escaped.
  if (code > CSET_ESCAPEMAX) {
    code = CSET_REPLACEMENT;
    if (int32_t written = writeNative(set, out, code)) return written;
  }
  return writeEscape(out, room, code);
}

int32_t TV_UnicodeToNativeBufferSet(apphandle, char *out, int32_t size, const uint8_t *text, int32_t length,
                                    CharacterSetTable *set) {
  if (!out || size <= 0 || !set) return 0;
  auto *bytes = reinterpret_cast<uint8_t *>(out);
  const uint8_t *cursor = text;
  int32_t remaining = text ? length : 0;
  int32_t used = 0;
  while (remaining > 0) {
    uint32_t item[4] = {};
    if (!TV_GetVNumArray(&cursor, &remaining, item)) break;
    if (item[0]) {
      int32_t written = tonative(nullptr, set, bytes + used, size - used, item[0]);
      if (!written) return 0;
      used += written;
    } else {
      int32_t skip = static_cast<int32_t>(std::min<uint32_t>(item[3], static_cast<uint32_t>(std::max(remaining, 0))));
      cursor += skip;
      remaining -= skip;
    }
  }
  if (used >= size) return 0;
  out[used] = 0;
  return 1;
}

int32_t TV_UnicodeToNativeBuffer(apphandle app, char *out, int32_t size, const uint8_t *text, int32_t length,
                                 int32_t set) {
  return TV_UnicodeToNativeBufferSet(app, out, size, text, length, setByNumber(app, set));
}

int32_t TV_NativeToUnicodeBufferSet(apphandle, uint8_t *out, int32_t size, int32_t *length, const char *text,
                                    CharacterSetTable *set) {
  if (!out || size <= 0 || !text || !set) return 0;
  NativeReader reader(set, text, static_cast<int32_t>(std::strlen(text)));
  int32_t used = 0;
  uint32_t code;
  while (reader.next(code)) {
    uint8_t vnum[5];
    int32_t n = TV_MakeVNUM(vnum, code);
    if (used + n >= size) return 0;  // one byte of the output is always left over
    std::memcpy(out + used, vnum, static_cast<size_t>(n));
    used += n;
  }
  if (length) *length = used;
  return 1;
}

int32_t TV_NativeToUnicodeBuffer(apphandle app, uint8_t *out, int32_t size, int32_t *length, const char *text,
                                 int32_t set) {
  return TV_NativeToUnicodeBufferSet(app, out, size, length, text, setByNumber(app, set));
}

int32_t TV_NativeToNativeBufferSet(apphandle app, char *out, int32_t size, CharacterSetTable *outset, const char *text,
                                   int32_t length, CharacterSetTable *textset) {
  if (!out || size <= 0 || !text || !outset || !textset) return 0;
  if (length < 0) length = static_cast<int32_t>(std::strlen(text));
  auto *bytes = reinterpret_cast<uint8_t *>(out);
  NativeReader reader(textset, text, length);
  int32_t used = 0;
  uint32_t code;
  while (reader.next(code)) {
    int32_t written = tonative(app, outset, bytes + used, size - used, code);
    if (!written) return 0;
    used += written;
  }
  if (used >= size) return 0;
  out[used] = 0;
  return 1;
}

int32_t TV_NativeToNativeBuffer(apphandle app, char *out, int32_t size, const char *outset, const char *text,
                                int32_t length, const char *textset) {
  return TV_NativeToNativeBufferSet(app, out, size, TV_FindCharacterSet(app, outset), text, length,
                                    TV_FindCharacterSet(app, textset));
}

// ------------------------------------------------------- single characters

int32_t TV_UnicodeToNativeSet(apphandle, uint16_t *native, uint32_t code, CharacterSetTable *set) {
  if (!set || !native) return 0;
  if (set->asciicompatible && code < 128) {
    *native = static_cast<uint16_t>(code);
    return 1;
  }
  uint8_t byte;
  if (set->tonative && set->tonative(nullptr, &byte, 1, code)) {
    *native = byte;
    return 1;
  }
  if (nativeOf(set, code, *native) || nativeOf(set, TV_StripUnicodeAccent(code), *native)) return 1;
  *native = 255;
  return 0;
}

int32_t TV_UnicodeToNative(apphandle app, uint16_t *native, uint32_t code, int32_t set) {
  return TV_UnicodeToNativeSet(app, native, code, setByNumber(app, set));
}

int32_t TV_NativeToUnicodeSet(apphandle, uint32_t *code, uint32_t native, CharacterSetTable *set) {
  if (!set || !code || native > 255) return 0;
  *code = set->table[native];
  return *code ? 1 : 0;
}

int32_t TV_NativeToUnicode(apphandle app, uint32_t *code, uint32_t native, int32_t set) {
  return TV_NativeToUnicodeSet(app, code, native, setByNumber(app, set));
}

// --------------------------------------------------- streaming conversions

CSetConversion *TV_StartUnicodeToNativeConv(apphandle app, CharacterSetTable *set) {
  set = resolveSet(app, set);
  if (!set) return nullptr;
  return set->starttonative ? set->starttonative(app, set) : newConversion(app, set, 0);
}

// A character the set cannot hold becomes the byte 0xFF in a table set, and
// U+FFFD in a Unicode set, whose stream a stray byte would break; a strict
// conversion fails instead. A character that does not fit the room fails.
int32_t TV_UnicodeToNativeConv(CSetConversion *conv, uint8_t *out, int32_t room, uint32_t code) {
  if (!conv || !conv->set || !out || room <= 0) return 0;
  const CharacterSetTable *set = conv->set;
  if (set->asciicompatible && code < 128) {
    out[0] = static_cast<uint8_t>(code);
    return 1;
  }
  if (set->tonative) {
    uint8_t scratch[kMaxEncoded];
    if (!set->tonative(nullptr, scratch, sizeof scratch, code)) {
      if (conv->strict) return 0;
      code = CSET_REPLACEMENT;
    }
    return set->tonative(conv, out, room, code);
  }
  uint16_t native;
  if (nativeOf(set, code, native) || (!conv->strict && nativeOf(set, TV_StripUnicodeAccent(code), native))) {
    out[0] = static_cast<uint8_t>(native);
    return 1;
  }
  if (conv->strict) return 0;
  out[0] = 0xFF;
  return 1;
}

int32_t TV_EndUnicodeToNativeConv(CSetConversion *conv) {
  return endConversion(conv, conv && conv->set ? conv->set->endtonative : nullptr);
}

CSetConversion *TV_StartNativeToUnicodeConv(apphandle app, CharacterSetTable *set) {
  set = resolveSet(app, set);
  if (!set) return nullptr;
  return set->starttounicode ? set->starttounicode(app, set) : newConversion(app, set, 0);
}

int32_t TV_NativeToUnicodeConv(CSetConversion *conv, uint32_t *code, const uint8_t *bytes, int32_t length) {
  if (!conv || !conv->set || !code || !bytes || length <= 0) return 0;
  const CharacterSetTable *set = conv->set;
  if (set->tounicode) return set->tounicode(conv, bytes, length, code);
  *code = set->table[bytes[0]];
  return *code ? 1 : 0;
}

int32_t TV_EndNativeToUnicodeConv(CSetConversion *conv) {
  return endConversion(conv, conv && conv->set ? conv->set->endtounicode : nullptr);
}

void TV_SetCSetConvAttrA(CSetConversion *conv, const TagItem *tags) {
  if (!conv) return;
  const TagItem *cursor = tags;
  while (const TagItem *item = OS_NextTagItem(&cursor))
    if (item->ti_Tag == CSETCONV_Strict) conv->strict = item->ti_Data ? 1 : 0;
}

void(TV_SetCSetConvAttr)(CSetConversion *conv, ...) {
  COLLECT_TAGS(tags, conv, conv ? conv->app : nullptr, "TV_SetCSetConvAttr");
  TV_SetCSetConvAttrA(conv, tags);
}

// ------------------------------------------------ routines of Unicode sets

CSetConversion *utf16_starttonative_callback(apphandle app, CharacterSetTable *set) {
  return newConversion(app, set, kMarkPending);
}

CSetConversion *utf16_starttounicode_callback(apphandle app, CharacterSetTable *set) {
  return newConversion(app, set, 0);
}

CSetConversion *ucs4_starttonative_callback(apphandle app, CharacterSetTable *set) {
  return newConversion(app, set, kMarkPending);
}

CSetConversion *ucs4_starttounicode_callback(apphandle app, CharacterSetTable *set) {
  return newConversion(app, set, 0);
}

int32_t talvenor::app::freeConversion(CSetConversion *conv) {
  TV_MFree(conv);
  return 0;
}

int32_t utf8_tonative_callback(CSetConversion *, uint8_t *buffer, int32_t length, uint32_t code) {
  if (!isScalar(code)) return 0;
  int32_t need = code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
  if (!buffer || length < need) return 0;
  static constexpr uint8_t leads[] = {0, 0, 0xC0, 0xE0, 0xF0};
  for (int32_t i = need - 1; i > 0; --i, code >>= 6) buffer[i] = static_cast<uint8_t>(0x80 | (code & 0x3F));
  buffer[0] = static_cast<uint8_t>(leads[need] | code);
  return need;
}

// Only the shortest form of a scalar value is read: overlong forms, the
// 5- and 6-byte forms, surrogates and values above U+10FFFF give 0.
int32_t utf8_tounicode_callback(CSetConversion *, const uint8_t *buffer, int32_t length, uint32_t *code) {
  if (code) *code = 0;
  if (!buffer || !code || length <= 0) return 0;
  uint8_t lead = buffer[0];
  int32_t need;
  uint32_t least;
  if (lead < 0x80) {
    *code = lead;
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    need = 2, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 3, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 4, least = 0x10000;
  } else {
    return 0;
  }
  if (length < need) return 0;
  uint32_t value = lead & (0x7F >> need);
  for (int32_t i = 1; i < need; ++i) {
    if ((buffer[i] & 0xC0) != 0x80) return 0;
    value = value << 6 | (buffer[i] & 0x3F);
  }
  if (value < least || !isScalar(value)) return 0;
  *code = value;
  return need;
}

int32_t utf16_tonative_callback(CSetConversion *conv, uint8_t *buffer, int32_t length, uint32_t code) {
  if (code == 0xFFFE || !isScalar(code)) return 0;
  return write16(conv, buffer, length, code, true);
}

int32_t utf16_tounicode_callback(CSetConversion *conv, const uint8_t *buffer, int32_t length, uint32_t *code) {
  return read16(conv, buffer, length, code, true);
}

int32_t ucs2_tonative_callback(CSetConversion *conv, uint8_t *buffer, int32_t length, uint32_t code) {
  if (code == 0xFFFE || code > 0xFFFF || isSurrogate(code)) return 0;
  return write16(conv, buffer, length, code, false);
}

int32_t ucs2_tounicode_callback(CSetConversion *conv, const uint8_t *buffer, int32_t length, uint32_t *code) {
  return read16(conv, buffer, length, code, false);
}

int32_t ucs4_tonative_callback(CSetConversion *conv, uint8_t *buffer, int32_t length, uint32_t code) {
  if (!isScalar(code)) return 0;
  bool mark = markPending(conv);
  int32_t need = mark ? 8 : 4;
  if (!buffer || length < need) return 0;
  uint8_t *out = buffer;
  if (mark) out = std::copy_n("\xFF\xFE\x00\x00", 4, out);
  for (int i = 0; i < 4; ++i, code >>= 8) out[i] = static_cast<uint8_t>(code);
  markWritten(conv);
  return need;
}

int32_t ucs4_tounicode_callback(CSetConversion *conv, const uint8_t *buffer, int32_t length, uint32_t *code) {
  if (code) *code = 0;
  if (!buffer || !code) return 0;
  bool bigEndian = !(conv && conv->state == kReversed);
  for (int32_t used = 0; length - used >= 4; used += 4) {
    uint32_t value = get32(buffer + used, bigEndian);
    if (value == 0x0000FEFF) continue;
    if (value == 0xFFFE0000) {
      bigEndian = !bigEndian;
      continue;
    }
    if (!isScalar(value)) return 0;
    *code = value;
    if (conv) conv->state = bigEndian ? 0 : kReversed;
    return used + 4;
  }
  return 0;
}

// ------------------------------------------------------------ Unicode letters

uint32_t TV_MakeUnicodeUpper(uint32_t code) {
  const UnicodePair *pair = findPair(caselower, code);
  return pair ? pair->partner : code;
}

uint32_t TV_MakeUnicodeLower(uint32_t code) {
  const UnicodePair *pair = findPair(caseupper, code);
  return pair ? pair->partner : code;
}

int32_t TV_UnicodeIsUpper(uint32_t code) { return findPair(caseupper, code) ? 1 : 0; }
int32_t TV_UnicodeIsLower(uint32_t code) { return findPair(caselower, code) ? 1 : 0; }

int32_t TV_UnicodeIsLetter(uint32_t code) {
  static constexpr uint32_t ranges[][2] = {{0x0041, 0x005A}, {0x0061, 0x007A}, {0x00C0, 0x00D6}, {0x00D8, 0x00F6},
                                           {0x00F8, 0x017E}, {0x0180, 0x01BF}, {0x01C4, 0x01F0}};
  for (const auto &range : ranges)
    if (code >= range[0] && code <= range[1]) return 1;
  return 0;
}

uint32_t TV_StripUnicodeAccent(uint32_t code) {
  const UnicodePair *pair = findPair(accents, code);
  return pair ? pair->partner : code;
}

int32_t bsearchfunc_getnative(const void *key, const void *entry) {
  uint32_t code = *static_cast<const uint32_t *>(key);
  uint32_t other = static_cast<const CharacterSetNative *>(entry)->unicode;
  return code < other ? -1 : code > other ? 1 : 0;
}

int32_t bsearchfunc_getcase(const void *key, const void *entry) {
  uint32_t code = *static_cast<const uint32_t *>(key);
  uint32_t other = static_cast<const UnicodePair *>(entry)->letter;
  return code < other ? -1 : code > other ? 1 : 0;
}
