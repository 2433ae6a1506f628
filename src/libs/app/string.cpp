// The framework's string library and formatter. Text in files, command
// lines and messages comes out of TV_vsprintf, so its digits, limits and
// rounding are the system's own and never depend on the host's printf or
// locale. Case rules touch ASCII letters only; comparisons of texts read
// bytes as signed, so bytes 0x80 to 0xFF order before ASCII.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "TalvenorApp.h"
#include "app_internal.h"

namespace {

const char lowerDigits[] = "0123456789abcdef";
const char upperDigits[] = "0123456789ABCDEF";

// ------------------------------------------------------------ output

char *putChar(char c, char *out, char *limit) {
  if (out < limit) *out++ = c;
  return out;
}

char *fillZeros(int32_t count, char *out, char *limit) {
  for (; count > 0 && out < limit; --count) *out++ = '0';
  return out;
}

int32_t countDigits(uint64_t value, unsigned base) {
  int32_t count = 1;
  for (; value >= base; value /= base) ++count;
  return count;
}

// One level per digit, most significant first.
char *writeDigits(uint64_t value, unsigned base, const char *digits, char *out, char *limit) {
  if (value >= base) out = writeDigits(value / base, base, digits, out, limit);
  return putChar(digits[value % base], out, limit);
}

// The width is a minimum count of digits, made up with leading zeros; a
// width of no more digits than the number has, a negative one too, adds none.
char *writeNumber(uint64_t value, unsigned base, const char *digits, int32_t width, char *out, char *limit) {
  const int32_t count = countDigits(value, base);
  if (width > count) out = fillZeros(width - count, out, limit);
  return writeDigits(value, base, digits, out, limit);
}

// A minus sign, then the digits of the magnitude (the most negative value
// included); the sign does not count toward the width.
char *writeSigned(int64_t value, int32_t width, char *out, char *limit) {
  auto magnitude = static_cast<uint64_t>(value);
  if (value < 0) {
    out = putChar('-', out, limit);
    magnitude = 0u - magnitude;
  }
  return writeNumber(magnitude, 10, lowerDigits, width, out, limit);
}

// ------------------------------------------------------ fixed point

struct FixedPoint {
  uint32_t scale;    // the value is written in units of 1 / scale
  int32_t decimals;  // digits after the point
  bool trim;         // drop trailing zeros and a bare point
};

FixedPoint fixedPoint(int32_t precision) {
  static constexpr uint32_t powers[] = {1, 10, 100, 1000, 10000};
  if (precision >= 1 && precision <= 4) return {powers[precision], precision, false};
  return {100000, 5, precision == 0};
}

char *writeDecimals(uint64_t rest, FixedPoint form, char *out, char *limit) {
  int32_t decimals = form.decimals;
  if (form.trim) {
    if (rest == 0) return out;
    for (; rest % 10 == 0; rest /= 10) --decimals;
  }
  out = putChar('.', out, limit);
  return writeNumber(rest, 10, lowerDigits, decimals, out, limit);
}

// ------------------------------------------------------- conversions

// A width or precision: '#' or '*' takes the next argument, otherwise a run
// of decimal digits (saturating: any width beyond the output only fills it).
int32_t readCount(const char *&format, va_list *args) {
  if (*format == '#' || *format == '*') {
    ++format;
    return va_arg(*args, int);
  }
  int32_t count = 0;
  for (; TV_isdigit(*format); ++format) count = count < 100000000 ? count * 10 + (*format - '0') : INT32_MAX;
  return count;
}

// The length of a number's argument, as C callers write it: %ld for a
// long, %lld for a long long, %zu for a size_t. Without one a number is
// 32 bits.
enum class Length : uint8_t { Plain, Long, LongLong, Size };

struct Conversion {
  int32_t width;
  int32_t precision;
  Length length;
  char kind;
};

Length readLength(const char *&format) {
  if (*format == 'z') return ++format, Length::Size;
  if (*format != 'l') return Length::Plain;
  if (*++format != 'l') return Length::Long;
  return ++format, Length::LongLong;
}

// Reads what follows '%'; kind 0 means the format ended inside it.
Conversion readConversion(const char *&format, va_list *args) {
  Conversion conversion{};
  // A width from an argument below 0 asks for no zeros at all.
  conversion.width = std::max(readCount(format, args), 0);
  if (*format == '.') {
    ++format;
    conversion.precision = readCount(format, args);
  }
  if (*format == 'h') ++format;
  conversion.length = readLength(format);
  conversion.kind = *format;
  if (conversion.kind) ++format;
  return conversion;
}

char *writeBytes(const Conversion &conversion, va_list *args, char *out, char *limit) {
  const int32_t count = va_arg(*args, int);
  const auto *bytes = static_cast<const unsigned char *>(va_arg(*args, const void *));
  if (!bytes) return internal_strcpy("<NODATA>", out, limit);
  const char *digits = conversion.kind == 'y' ? lowerDigits : upperDigits;
  for (int32_t i = 0; i < count && out < limit; ++i)
    out = writeNumber(bytes[i], 16, digits, conversion.width, out, limit);
  return out;
}

// A signed argument of a length given.
int64_t signedArgument(Length length, va_list *args) {
  switch (length) {
    case Length::Long: return va_arg(*args, long);
    case Length::LongLong: return va_arg(*args, long long);
    case Length::Size: return static_cast<int64_t>(va_arg(*args, size_t));
    case Length::Plain: break;
  }
  return va_arg(*args, int);
}

uint64_t unsignedArgument(Length length, va_list *args) {
  switch (length) {
    case Length::Long: return va_arg(*args, unsigned long);
    case Length::LongLong: return va_arg(*args, unsigned long long);
    case Length::Size: return va_arg(*args, size_t);
    case Length::Plain: break;
  }
  return va_arg(*args, unsigned);
}

// Numbers whose argument is wider than 32 bits; they are written with all
// their digits.
char *writeWideNumber(const Conversion &conversion, va_list *args, char *out, char *limit) {
  const int32_t width = conversion.width;
  switch (conversion.kind) {
    case 'd': return writeSigned(signedArgument(conversion.length, args), width, out, limit);
    case 'u': return writeNumber(unsignedArgument(conversion.length, args), 10, lowerDigits, width, out, limit);
    case 'o': return writeNumber(unsignedArgument(conversion.length, args), 8, lowerDigits, width, out, limit);
    case 'x': return writeNumber(unsignedArgument(conversion.length, args), 16, lowerDigits, width, out, limit);
    default: return writeNumber(unsignedArgument(conversion.length, args), 16, upperDigits, width, out, limit);
  }
}

bool isInteger(char kind) { return kind && std::strchr("duoxX", kind); }

char *writeConversion(const Conversion &conversion, va_list *args, char *out, char *limit) {
  const int32_t width = conversion.width;
  if (conversion.length != Length::Plain && isInteger(conversion.kind))
    return writeWideNumber(conversion, args, out, limit);
  switch (conversion.kind) {
    case 'd': return internal_itoa(va_arg(*args, int), width, out, limit);
    case 'u': return internal_utoa(va_arg(*args, unsigned), width, out, limit);
    case 'v': return internal_u64toa(static_cast<uint64_t>(va_arg(*args, int64_t)), width, out, limit);
    case 'o': return internal_otoa(va_arg(*args, unsigned), width, out, limit);
    case 'x': return internal_xtoa(va_arg(*args, unsigned), width, out, limit);
    case 'X': return internal_Xtoa(va_arg(*args, unsigned), width, out, limit);
    case 'f': return internal_ftoa(va_arg(*args, double), width, conversion.precision, out, limit);
    case 'c': return putChar(static_cast<char>(va_arg(*args, int)), out, limit);
    case 's': {
      const char *text = va_arg(*args, const char *);
      return internal_strcpy(text ? text : "<NULL>", out, limit);
    }
    case 'y':
    case 'Y': return writeBytes(conversion, args, out, limit);
    case 0: return out;
    default: return putChar(conversion.kind, out, limit);
  }
}

// ------------------------------------------------------------- text

char upper(char c) { return static_cast<char>(os_toupper(c)); }
char same(char c) { return c; }

// Compares exactly n bytes: only a difference ends it, not a terminator.
template <class Fold>
int32_t compareBytes(const char *a, const char *b, int32_t n, Fold fold) {
  for (int32_t i = 0; i < n; ++i) {
    const char x = fold(a[i]), y = fold(b[i]);
    if (x != y) return static_cast<int8_t>(x) - static_cast<int8_t>(y);
  }
  return 0;
}

// Classification looks at the low byte only, so a signed char and its
// unsigned value classify alike.
bool byteIn(int32_t byte, char first, char last) {
  const auto c = static_cast<unsigned char>(byte);
  return c >= static_cast<unsigned char>(first) && c <= static_cast<unsigned char>(last);
}

char *allocateString(size_t length) { return static_cast<char *>(OS_AllocateMemory(length + 1)); }

}  // namespace

// ------------------------------------------------------ digit writers

char *internal_itoa(int32_t value, int32_t width, char *out, char *limit) {
  return writeSigned(value, width, out, limit);
}

char *internal_utoa(uint32_t value, int32_t width, char *out, char *limit) {
  return writeNumber(value, 10, lowerDigits, width, out, limit);
}

char *internal_u64toa(uint64_t value, int32_t width, char *out, char *limit) {
  return writeNumber(value, 10, lowerDigits, width, out, limit);
}

char *internal_otoa(uint32_t value, int32_t width, char *out, char *limit) {
  return writeNumber(value, 8, lowerDigits, width, out, limit);
}

char *internal_xtoa(uint32_t value, int32_t width, char *out, char *limit) {
  return writeNumber(value, 16, lowerDigits, width, out, limit);
}

char *internal_Xtoa(uint32_t value, int32_t width, char *out, char *limit) {
  return writeNumber(value, 16, upperDigits, width, out, limit);
}

// Scaled, plus one half, truncated: rounding half away from zero, done on
// the magnitude after the sign is written.
char *internal_ftoa(double value, int32_t width, int32_t precision, char *out, char *limit) {
  if (std::isnan(value)) return internal_strcpy("nan", out, limit);
  if (value < 0) {
    out = putChar('-', out, limit);
    value = -value;
  }
  const FixedPoint form = fixedPoint(precision);
  const double scaled = value * form.scale + 0.5;
  if (!(scaled < 18446744073709551616.0)) return internal_strcpy("inf", out, limit);
  const auto units = static_cast<uint64_t>(scaled);
  out = writeNumber(units / form.scale, 10, lowerDigits, width, out, limit);
  return writeDecimals(units % form.scale, form, out, limit);
}

char *internal_strcpy(const char *text, char *out, char *limit) {
  if (text)
    while (*text && out < limit) *out++ = *text++;
  return out;
}

// ---------------------------------------------------------- formatter

char *TV_vsprintf(char *buffer, int32_t size, const char *format, va_list args) {
  if (!buffer) return nullptr;
  char *const limit = buffer + (size > 0 ? size - 1 : TV_FORMAT_MAXCHARS);
  char *out = buffer;
  va_list rest;
  va_copy(rest, args);
  // The whole format is read even after the output is full, so that every
  // argument is taken as the format says.
  for (const char *f = format ? format : ""; *f;) {
    if (*f != '%') {
      out = putChar(*f++, out, limit);
      continue;
    }
    ++f;
    const Conversion conversion = readConversion(f, &rest);
    out = writeConversion(conversion, &rest, out, limit);
  }
  va_end(rest);
  *out = 0;
  return out;
}

char *TV_sprintf(char *buffer, int32_t size, const char *format, ...) {
  va_list args;
  va_start(args, format);
  char *end = TV_vsprintf(buffer, size, format, args);
  va_end(args);
  return end;
}

// --------------------------------------------------- allocated strings

char *TV_DuplicateString(apphandle, const char *text) {
  if (!text) return nullptr;
  const size_t length = OS_strlen(text);
  char *copy = allocateString(length);
  if (copy) std::memcpy(copy, text, length + 1);
  return copy;
}

char *TV_ConcatString(apphandle, const char *a, const char *b) {
  if (!a || !b) return nullptr;
  const size_t lengthA = OS_strlen(a), lengthB = OS_strlen(b);
  char *joined = allocateString(lengthA + lengthB);
  if (!joined) return nullptr;
  std::memcpy(joined, a, lengthA);
  std::memcpy(joined + lengthA, b, lengthB + 1);
  return joined;
}

void TV_FreeString(char *text) { OS_FreeMemory(text); }

char *TV_StringVPrintF(apphandle, const char *format, va_list args) {
  char work[TV_STRINGPRINTF_SIZE];
  const char *end = TV_vsprintf(work, sizeof work, format, args);
  // The length comes from the end, not from a terminator: %c may have put
  // a zero byte inside the text.
  const auto length = static_cast<size_t>(end - work);
  char *text = allocateString(length);
  if (text) std::memcpy(text, work, length + 1);
  return text;
}

char *TV_StringPrintF(apphandle app, const char *format, ...) {
  va_list args;
  va_start(args, format);
  char *text = TV_StringVPrintF(app, format, args);
  va_end(args);
  return text;
}

// ------------------------------------------------ comparing and copying

size_t TV_strlen(const char *text) { return OS_strlen(text); }

int32_t TV_strcmp(const char *a, const char *b) { return os_strcmp(a, b); }
int32_t TV_strncmp(const char *a, const char *b, int32_t n) { return compareBytes(a, b, n, same); }
int32_t TV_stricmp(const char *a, const char *b) { return OS_stricmp(a, b); }
int32_t TV_strnicmp(const char *a, const char *b, int32_t n) { return compareBytes(a, b, n, upper); }

// A text never ends with a tail as long as itself: a name that is only an
// extension has no extension.
int32_t TV_stricmptail(const char *text, const char *tail) {
  const size_t length = OS_strlen(text), tailLength = OS_strlen(tail);
  if (tailLength >= length) return -1;
  return OS_stricmp(text + (length - tailLength), tail);
}

char *TV_strcpy(char *dest, const char *text) {
  if (!dest || !text) return dest;
  const size_t length = OS_strlen(text);
  std::memcpy(dest, text, length + 1);
  return dest + length;
}

char *TV_strncpy(char *dest, const char *text, int32_t n) {
  if (!dest) return nullptr;
  int32_t i = 0;
  if (text)
    for (; i < n && text[i]; ++i) dest[i] = text[i];
  dest[i] = 0;
  return dest + i;
}

void TV_strcpyupper(char *dest, const char *text) { OS_strcpyupper(dest, text); }
void TV_strcpylower(char *dest, const char *text) { OS_strcpylower(dest, text); }

char *TV_strcat(char *dest, const char *text) {
  if (!dest) return nullptr;
  return TV_strcpy(dest + OS_strlen(dest), text);
}

// ----------------------------------------------------------- searching

char *TV_strpbrk(const char *text, const char *set) { return os_strpbrk(text, set); }

char *TV_strstr(const char *text, const char *part) {
  if (!text || !part) return nullptr;
  for (const char *p = text;; ++p) {
    size_t i = 0;
    while (part[i] && p[i] == part[i]) ++i;
    if (!part[i]) return const_cast<char *>(p);
    if (!*p) return nullptr;
  }
}

char *TV_strchr(const char *text, int32_t byte) {
  if (!text) return nullptr;
  const char c = static_cast<char>(byte);
  for (;; ++text) {
    if (*text == c) return const_cast<char *>(text);
    if (!*text) return nullptr;
  }
}

char *TV_strrchr(const char *text, int32_t byte) {
  if (!text) return nullptr;
  const char c = static_cast<char>(byte);
  const char *found = nullptr;
  for (;; ++text) {
    if (*text == c) found = text;
    if (!*text) return const_cast<char *>(found);
  }
}

size_t TV_strspn(const char *text, const char *set) {
  if (!text || !set) return 0;
  size_t n = 0;
  while (text[n] && os_strchr(set, static_cast<unsigned char>(text[n]))) ++n;
  return n;
}

// ------------------------------------------------------- classification

int32_t TV_toupper(int32_t byte) { return os_toupper(byte); }
int32_t TV_tolower(int32_t byte) { return os_tolower(byte); }
int32_t TV_isspace(int32_t byte) { return os_isspace(static_cast<unsigned char>(byte)); }
int32_t TV_isalpha(int32_t byte) { return byteIn(byte, 'A', 'Z') || byteIn(byte, 'a', 'z'); }
int32_t TV_isdigit(int32_t byte) { return byteIn(byte, '0', '9'); }
int32_t TV_isalnum(int32_t byte) { return TV_isalpha(byte) || TV_isdigit(byte); }
int32_t TV_isxdigit(int32_t byte) { return TV_isdigit(byte) || byteIn(byte, 'A', 'F') || byteIn(byte, 'a', 'f'); }

// --------------------------------------------------------------- memory

int32_t TV_memcmp(const void *a, const void *b, size_t n) {
  const auto *x = static_cast<const unsigned char *>(a);
  const auto *y = static_cast<const unsigned char *>(b);
  for (size_t i = 0; i < n; ++i)
    if (x[i] != y[i]) return x[i] - y[i];
  return 0;
}

void TV_memmove(void *dest, const void *source, size_t n) {
  if (n == 0 || dest == source || !dest || !source) return;
  std::memmove(dest, source, n);
}

void TV_memcpy(void *dest, const void *source, size_t n) { TV_memmove(dest, source, n); }

void TV_memset(void *buffer, int32_t byte, size_t n) {
  if (buffer) os_memset(buffer, byte, n);
}

// ------------------------------------------------------- UTF-8 cuts

namespace talvenor::app {

size_t wholeCharacters(std::string_view text, size_t limit) {
  if (text.size() <= limit) return text.size();
  size_t end = limit;
  // Step back over continuation bytes to the start of the character cut.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return end;
}

}  // namespace talvenor::app
