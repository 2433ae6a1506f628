// Zero-terminated byte strings and number parsing. Case rules touch ASCII
// letters only, and comparisons read bytes as signed, so bytes 0x80 to 0xFF
// order before ASCII: stored sort orders depend on it.
#include "TalvenorOS.h"

namespace {

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
// The int8_t cast fixes the sign whatever the platform's plain char is: byte 0xE9 becomes -23 and
// sorts before 'A' (65).
int32_t signedByte(char c) { return static_cast<int8_t>(c); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A negative limit means no limit. The result is the difference of the first folded bytes that
// differ, so only its sign and zero carry meaning: "abc" against "ABD" under upper gives 'C' - 'D'
// = -1.
template <class Fold>
int32_t compare(const char *a, const char *b, int32_t limit, Fold fold) {
  for (int32_t i = 0; limit < 0 || i < limit; ++i) {
    char x = fold(a[i]), y = fold(b[i]);
    if (x != y) return signedByte(x) - signedByte(y);
    // x equals y here, so a zero ends both strings; going on would read past their terminators.
    if (x == 0) break;
  }
  return 0;
}

template <class Fold>
void copyFolded(char *to, const char *from, Fold fold) {
  if (!to || !from) return;
  while ((*to++ = fold(*from++)) != 0) {
  }
}

// The decimal mark is the last ',' or '.' of the leading run of number bytes.
char decimalMark(const char *s) {
  // "1,234.5" yields '.', "1.234,5" yields ',', and a lone comma as in "1,5" is taken as the
  // decimal mark.
  char mark = '.';
  for (; isDigit(*s) || *s == '+' || *s == '-' || *s == ',' || *s == '.'; ++s)
    if (*s == ',' || *s == '.') mark = *s;
  return mark;
}

}  // namespace

int32_t OS_stricmp(const char *a, const char *b) { return compare(a, b, -1, upper); }

// A count of zero or less must be answered here, because compare would read a negative one as
// unlimited.
int32_t OS_strnicmp(const char *a, const char *b, int32_t n) { return n <= 0 ? 0 : compare(a, b, n, upper); }

int32_t os_strcmp(const char *a, const char *b) {
  // A null on either side counts as equal.
  if (!a || !b) return 0;
  return compare(a, b, -1, [](char c) { return c; });
}

int32_t os_toupper(int32_t c) { return signedByte(upper(static_cast<char>(c))); }
int32_t os_tolower(int32_t c) { return signedByte(lower(static_cast<char>(c))); }

char *OS_strupr(char *s) {
  for (char *p = s; p && *p; ++p) *p = upper(*p);
  return s;
}

char *OS_strlwr(char *s) {
  for (char *p = s; p && *p; ++p) *p = lower(*p);
  return s;
}

int32_t os_isspace(int32_t c) { return (c >= 9 && c <= 13) || c == ' '; }

char *OS_stpblk(const char *s) {
  while (*s && os_isspace(static_cast<unsigned char>(*s))) ++s;
  return const_cast<char *>(s);
}

size_t OS_strlen(const char *s) {
  size_t n = 0;
  if (s)
    while (s[n]) ++n;
  return n;
}

void OS_strcpy(char *to, const char *from) {
  copyFolded(to, from, [](char c) { return c; });
}
void OS_strcpyupper(char *to, const char *from) { copyFolded(to, from, upper); }
void OS_strcpylower(char *to, const char *from) { copyFolded(to, from, lower); }

// Undoes OS_strcpyaddbs, except that a line feed comes back as a carriage return. The output never
// overtakes the input, so both may be the same buffer.
void OS_strcpyrembs(char *to, const char *from) {
  if (!to || !from) return;
  for (; *from; ++from) {
    if (*from != '\\') {
      *to++ = *from;
      continue;
    }
    char c = *++from;
    // A lone backslash at the end is dropped, and leaving here keeps the loop from stepping over
    // the terminator.
    if (c == 0) break;
    *to++ = c == 'n' || c == 'r' ? '\r' : c == 't' ? '\t' : c;
  }
  *to = 0;
}

// Each escaped byte becomes two, so the target needs up to twice the length plus one and must not
// overlap the source. The count returned leaves out the terminator.
int32_t OS_strcpyaddbs(char *to, const char *from) {
  if (!to || !from) return 0;
  char *start = to;
  for (; *from; ++from) {
    char c = *from;
    const char escaped = c == '\n' || c == '\r' ? 'r' : c == '\t' ? 't' : c == '\\' || c == '"' || c == '\'' ? c : 0;
    if (escaped) {
      *to++ = '\\';
      *to++ = escaped;
    } else {
      *to++ = c;
    }
  }
  *to = 0;
  return static_cast<int32_t>(to - start);
}

char *os_strchr(const char *s, int32_t c) {
  // Unlike the standard strchr, a search for zero finds nothing rather than the terminator.
  if (!s || c == 0) return nullptr;
  for (; *s; ++s)
    if (*s == static_cast<char>(c)) return const_cast<char *>(s);
  return nullptr;
}

// Writes exactly n bytes: zeros pad a short source, but one of n or more characters leaves no
// terminator.
char *os_strncpy(char *to, const char *from, int32_t n) {
  if (n < 1 || !to || !from) return to;
  int32_t i = 0;
  for (; i < n && from[i]; ++i) to[i] = from[i];
  for (; i < n; ++i) to[i] = 0;
  return to;
}

char *os_strcat(char *to, const char *from) {
  if (to && from) OS_strcpy(to + OS_strlen(to), from);
  return to;
}

char *os_strpbrk(const char *s, const char *set) {
  if (!s || !set) return nullptr;
  for (; *s; ++s)
    if (os_strchr(set, static_cast<unsigned char>(*s))) return const_cast<char *>(s);
  return nullptr;
}

void *os_memmove(void *to, const void *from, size_t n) {
  auto *d = static_cast<unsigned char *>(to);
  const auto *s = static_cast<const unsigned char *>(from);
  // With the target above the source, copying runs from the end so that overlapping bytes are read
  // before they are overwritten.
  if (d > s) {
    while (n--) d[n] = s[n];
  } else {
    for (size_t i = 0; i < n; ++i) d[i] = s[i];
  }
  return to;
}

void *os_memcpy(void *to, const void *from, size_t n) { return os_memmove(to, from, n); }

void *os_memset(void *to, int32_t c, size_t n) {
  auto *d = static_cast<unsigned char *>(to);
  for (size_t i = 0; i < n; ++i) d[i] = static_cast<unsigned char>(c);
  return to;
}

// Signs and group marks are skipped wherever they stand, so "12-" gives -12. A second minus, a
// second decimal mark or any other character ends the number: "1.2.3" gives 1.2.
double OS_atof(const char *s) {
  if (!s) return 0;
  const char mark = decimalMark(s);
  const char group = mark == '.' ? ',' : '.';
  double value = 0, weight = 0.1;
  bool negative = false, fraction = false;
  for (; *s; ++s) {
    char c = *s;
    if (c == '+' || c == group) continue;
    if (c == '-') {
      if (negative) break;
      negative = true;
    } else if (c == mark) {
      if (fraction) break;
      fraction = true;
    } else if (isDigit(c)) {
      if (fraction) {
        value += (c - '0') * weight;
        weight /= 10;
      } else {
        value = value * 10 + (c - '0');
      }
    } else {
      break;
    }
  }
  return negative ? -value : value;
}

int32_t OS_AtoI(const char *s) {
  if (!s) return 0;
  bool negative = *s == '-';
  if (negative) ++s;
  if (!isDigit(*s)) return 0;
  uint32_t value = 0;  // wraps modulo 2^32 like the stored numbers it reads
  for (; isDigit(*s); ++s) value = value * 10 + static_cast<uint32_t>(*s - '0');
  // Negating while still unsigned keeps the wrap defined; "4294967295" comes out as -1.
  return static_cast<int32_t>(negative ? 0u - value : value);
}
