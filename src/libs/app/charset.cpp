// Character sets: the nine sets every application has, the sets described by
// the files of the CSets folder, and finding a set by name or number.
//
// A set file is outside input: every value is cut to its field, numbers are
// range-checked before they touch a table, and a file that is not a set file
// is passed over.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "TalvenorApp.h"
#include "app_internal.h"

namespace {

#include "charset_tables.inc"

// ------------------------------------------------------------ set records

CharacterSetTable *current(apphandle app) { return static_cast<CharacterSetTable *>(app->currentcharset); }

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isLineEnd(char c) { return c == '\r' || c == '\n'; }
bool isCommentStart(char c) { return c == '#' || c == '%' || c == ';'; }
bool isDigit(int c) { return c >= '0' && c <= '9'; }

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Copies a text into a fixed field, cut at a character boundary so that a
// cut UTF-8 name stays valid.
void copyField(char *field, size_t size, std::string_view text) {
  size_t n = std::min(text.size(), size - 1);
  if (n < text.size())
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  std::memcpy(field, text.data(), n);
  field[n] = 0;
}

void identityTable(uint32_t *table) {
  std::fill(table, table + 256, 0u);
  for (uint32_t code = 32; code <= 127; ++code) table[code] = code;
}

bool asciiCompatible(const uint32_t *table) {
  for (uint32_t code = 32; code <= 127; ++code)
    if (table[code] != code) return false;
  return true;
}

void freeSetData(CharacterSetTable *set) {
  for (char *&alias : set->aliases) {
    TV_FreeString(alias);
    alias = nullptr;
  }
  TV_MFree(set->natives);
  set->natives = nullptr;
  set->nativecount = 0;
}

// The reverse table: one entry per mapped code, by code point.
void buildReverse(apphandle app, CharacterSetTable *set) {
  TV_MFree(set->natives);
  set->natives = nullptr;
  set->nativecount = 0;
  uint16_t count = 0;
  for (uint32_t code : set->table)
    if (code) ++count;
  if (!count) return;
  auto *natives = static_cast<CharacterSetNative *>(TV_MAlloc(app, sizeof(CharacterSetNative) * count));
  if (!natives) return;  // the set still converts to Unicode
  uint16_t n = 0;
  for (uint16_t native = 0; native < 256; ++native)
    if (set->table[native]) natives[n++] = {set->table[native], native};
  OS_QuickSort(natives, count, sizeof(CharacterSetNative), qsortfunc_sortnativearray);
  set->natives = natives;
  set->nativecount = count;
}

// Makes a node for a filled-in set record; the node takes over its aliases.
CharacterSetTable *makeSetNode(apphandle app, CharacterSetTable *record) {
  void *node = TV_CreateNode(app, sizeof(CharacterSetTable), NODEATTR_Name, record->name, TAG_END);
  auto *set = static_cast<CharacterSetTable *>(node);
  if (!set) {
    freeSetData(record);
    return nullptr;
  }
  *set = *record;
  set->app = app;
  return set;
}

// A set outside every list could never be freed: without the list there is
// no set.
CharacterSetTable *appendSet(apphandle app, CharacterSetTable *set) {
  if (!set) return nullptr;
  if (!app || !app->charactersets) {
    freeSetData(set);
    TV_FreeNode(set);
    return nullptr;
  }
  TV_AddNodeTail(app->charactersets, set);
  return set;
}

// ------------------------------------------------------------ built-in sets

struct UnicodeSet {
  const char *name;
  const char *guiname;
  int32_t mibenum;
  uint16_t asciicompatible;
  CSetStartFunc starttonative;
  CSetToNativeFunc tonative;
  CSetStartFunc starttounicode;
  CSetToUnicodeFunc tounicode;
};

const UnicodeSet unicodeSets[] = {
    {"UTF8", "UTF-8", 106, 1, nullptr, utf8_tonative_callback, nullptr, utf8_tounicode_callback},
    {"UTF16", "UTF-16", 1015, 0, utf16_starttonative_callback, utf16_tonative_callback, utf16_starttounicode_callback,
     utf16_tounicode_callback},
    {"UCS2", "UCS-2", 1000, 0, utf16_starttonative_callback, ucs2_tonative_callback, utf16_starttounicode_callback,
     ucs2_tounicode_callback},
    {"UCS4", "UCS-4", 1001, 0, ucs4_starttonative_callback, ucs4_tonative_callback, ucs4_starttounicode_callback,
     ucs4_tounicode_callback},
};

struct TableSet {
  const char *name;
  const char *guiname;
  int32_t libid;
  int32_t mibenum;
  int32_t newline;
  const uint32_t *table;
};

const TableSet tableSets[] = {
    {"Amiga", "Amiga", 2, 0, CSET_NEWLINE_LF, amiga_table},
    {"AtariST", "AtariST", 3, 0, CSET_NEWLINE_CRLF, atarist_table},
    {"Macintosh", "Macintosh", 4, 2027, CSET_NEWLINE_CR, macintosh_table},
    {"MSDos", "MS-Dos", 6, 2052, CSET_NEWLINE_CRLF, msdos_table},
    {"Windows", "Windows", 5, 0, CSET_NEWLINE_CRLF, windows_table},
};

CharacterSetTable *makeUnicodeSet(apphandle app, const UnicodeSet &form) {
  CharacterSetTable record{};
  copyField(record.name, sizeof record.name, form.name);
  copyField(record.guiname, sizeof record.guiname, form.guiname);
  record.libid = 1;
  record.mibenum = form.mibenum;
  record.newline = CSET_NEWLINE_LF;
  record.asciicompatible = form.asciicompatible;
  identityTable(record.table);
  record.starttonative = form.starttonative;
  record.tonative = form.tonative;
  record.starttounicode = form.starttounicode;
  record.tounicode = form.tounicode;
  if (form.starttonative) record.endtonative = talvenor::app::freeConversion;
  if (form.starttounicode) record.endtounicode = talvenor::app::freeConversion;
  CharacterSetTable *set = makeSetNode(app, &record);
  if (set) buildReverse(app, set);
  return set;
}

// Returns the number of sets made.
int32_t makeBuiltinSets(apphandle app) {
  int32_t made = 0;
  for (const UnicodeSet &form : unicodeSets) {
    CharacterSetTable *set = appendSet(app, makeUnicodeSet(app, form));
    if (!set) continue;
    if (!app->currentcharset) app->currentcharset = set;
    ++made;
  }
  for (const TableSet &form : tableSets) {
    CharacterSetTable *set = BuildCharacterSet(app, form.table, form.name, form.guiname, form.libid, form.newline);
    if (!set) continue;
    set->mibenum = form.mibenum;
    ++made;
  }
  return made;
}

// ---------------------------------------------------------- set files

struct Cursor {
  const char *at;
  int32_t left;
};

std::string_view valueOf(const char *buffer) { return {buffer, std::strlen(buffer)}; }

// Reads the value after a keyword into `value` and returns it.
std::string_view readValue(const char *at, const Cursor &line, char (&value)[CSETFILE_VALUESIZE]) {
  tv_getstr(at, line.left - static_cast<int32_t>(at - line.at), value, sizeof value);
  return valueOf(value);
}

void addAlias(apphandle app, CharacterSetTable *set, std::string_view alias) {
  for (char *&slot : set->aliases) {
    if (slot) continue;
    std::string copy(alias);
    slot = TV_DuplicateString(app, copy.c_str());
    return;
  }
}

int32_t newlineKind(std::string_view word, int32_t unchanged) {
  std::string upper(word);
  for (char &c : upper) c = static_cast<char>(TV_toupper(static_cast<unsigned char>(c)));
  if (upper == "CR") return CSET_NEWLINE_CR;
  if (upper == "LF") return CSET_NEWLINE_LF;
  if (upper == "CRLF") return CSET_NEWLINE_CRLF;
  return unchanged;
}

// A value that is empty or opens a comment counts as absent.
bool isAbsent(const char *value) { return !*value || isCommentStart(*value); }

// A code-table line: native code, then code point. Codes outside 1 to 255
// (code 0 ends native texts) and code points that are no character of the
// basic plane are refused and leave the table as it was.
void readTableLine(CharacterSetTable *set, const Cursor &line) {
  char first[CSETFILE_VALUESIZE];
  char second[CSETFILE_VALUESIZE];
  const char *at = tv_getstr(line.at, line.left, first, sizeof first);
  if (isAbsent(first)) return;
  int32_t native = numatoi(first);
  if (native < 1 || native > 255) return;
  tv_getstr(at, line.left - static_cast<int32_t>(at - line.at), second, sizeof second);
  if (isAbsent(second)) {
    set->table[native] = 0;
    return;
  }
  int32_t code = numatoi(second);
  if (code < 0 || code > 0xFFFF || (code >= 0xD800 && code <= 0xDFFF)) return;
  set->table[native] = static_cast<uint32_t>(code);
}

// A keyword line; returns true at BEGIN.
bool readKeywordLine(apphandle app, CharacterSetTable *set, const Cursor &line) {
  char value[CSETFILE_VALUESIZE];
  const char *at;
  if (line.left <= 0 || isCommentStart(*line.at)) return false;
  if ((at = tv_cmpstring(line.at, line.left, "NAME "))) {
    copyField(set->name, sizeof set->name, readValue(at, line, value));
  } else if ((at = tv_cmpstring(line.at, line.left, "GUINAME "))) {
    std::string_view text = readValue(at, line, value);
    if (!text.empty()) copyField(set->guiname, sizeof set->guiname, text);
  } else if ((at = tv_cmpstring(line.at, line.left, "ALIAS "))) {
    addAlias(app, set, readValue(at, line, value));
  } else if ((at = tv_cmpstring(line.at, line.left, "IANAMIBENUM "))) {
    set->mibenum = OS_AtoI(readValue(at, line, value).data());
  } else if ((at = tv_cmpstring(line.at, line.left, "LIBID "))) {
    set->libid = OS_AtoI(readValue(at, line, value).data());
  } else if ((at = tv_cmpstring(line.at, line.left, "NEWLINETYPE "))) {
    set->newline = static_cast<uint32_t>(newlineKind(readValue(at, line, value), static_cast<int32_t>(set->newline)));
  } else if ((at = tv_cmpstring(line.at, line.left, "BASESET "))) {
    readValue(at, line, value);
    if (const CharacterSetTable *base = TV_FindCharacterSet(app, value)) {
      std::copy(std::begin(base->table), std::end(base->table), set->table);
      set->newline = base->newline;
    }
  } else if (tv_cmpstring(line.at, line.left, "BEGIN")) {
    return true;
  }
  return false;
}

// Parses one set file into a new set; NULL when the bytes are no set file or
// memory runs out.
CharacterSetTable *readSetFile(apphandle app, const char *bytes, int32_t size) {
  const int32_t headerLength = static_cast<int32_t>(std::strlen(CSETFILE_HEADER));
  if (size < headerLength || std::memcmp(bytes, CSETFILE_HEADER, headerLength) != 0) return nullptr;

  CharacterSetTable record{};
  identityTable(record.table);
  record.newline = CSET_NEWLINE_CRLF;

  Cursor line{bytes, size};
  tv_geteol(&line.at, &line.left);
  bool inTable = false;
  while (line.left > 0) {
    if (inTable)
      readTableLine(&record, line);
    else
      inTable = readKeywordLine(app, &record, line);
    tv_geteol(&line.at, &line.left);
  }

  CharacterSetTable *set = makeSetNode(app, &record);
  if (set) BuildNativeArray(app, set);
  return set;
}

// The whole of a file; false when it cannot be opened or read, or is empty.
// A file too large to be a set file reads as no bytes.
bool readWholeFile(const char *path, std::vector<char> &bytes) {
  bytes.clear();
  OSFile *file = OS_OpenFile(path, OSFILE_MODE_READ, TAG_END);
  if (!file) return false;
  uint32_t size = OS_GetFileSizeFH(file);
  bool ok = size > 0;
  if (ok && size <= CSETFILE_MAXSIZE) {
    bytes.resize(size);
    ok = OS_ReadFile(file, bytes.data(), size) != 0;
  }
  OS_CloseFile(file);
  return ok;
}

// The names of the files in the folder, sorted, so that a BASESET naming
// another file's set finds it whatever order the file system lists them in.
// Hidden files (placeholders, editors' leftovers) are no set files.
std::vector<std::string> folderFiles(const char *folder) {
  std::vector<std::string> names;
  OSDirScan *scan = OS_BeginDirectoryScan(folder);
  if (!scan) return names;
  while (const FileInfo *info = OS_ScanNextFile(scan))
    if (info->kind == FILEINFO_FILE && info->name[0] != '.') names.emplace_back(info->name);
  OS_EndDirectoryScan(scan);
  std::sort(names.begin(), names.end());
  return names;
}

// Loads every set file of the folder; false when a file could not be read
// (the others are loaded all the same).
bool loadSetFolder(apphandle app, const char *folder) {
  bool allRead = true;
  for (const std::string &name : folderFiles(folder)) {
    char path[OSFILE_PATHSIZE];
    if (!OS_MakePath(folder, name.c_str(), path, sizeof path)) {
      allRead = false;
      continue;
    }
    std::vector<char> bytes;
    if (!readWholeFile(path, bytes)) {
      allRead = false;
      continue;
    }
    appendSet(app, readSetFile(app, bytes.data(), static_cast<int32_t>(bytes.size())));
  }
  return allRead;
}

// A program without resources has the built-in sets alone.
bool loadCSetsFolder(apphandle app) {
  if (!app->resourcesfolder) return true;
  char folder[FOLDER_PATHSIZE];
  return TV_MakePathAH(app, FOLDER_CSETS, nullptr, folder, sizeof folder) && loadSetFolder(app, folder);
}

void applyCharacterSetArgument(apphandle app) {
  const char *name = TV_GetAppArgData(app, "CHARACTERSET", 1);  // the argument's first word, or the setting
  if (!name || !*name) return;
  if (CharacterSetTable *set = TV_FindCharacterSet(app, name)) app->currentcharset = set;
}

// ------------------------------------------------------------ look-up

bool nameMatches(const CharacterSetTable *set, const char *name) {
  if (stricmpcset(set->name, name) == 0 || stricmpcset(set->guiname, name) == 0) return true;
  for (const char *alias : set->aliases)
    if (alias && stricmpcset(alias, name) == 0) return true;
  return false;
}

// One step of the loose comparison: the next byte of a name with a leading
// zero of a number and one blank, '-' or '.' passed over.
struct LooseName {
  const unsigned char *at;
  bool afterDigit = false;

  int take() {
    int byte = *at;
    if (byte) ++at;
    return TV_toupper(byte);
  }

  int next() {
    int byte = take();
    if (byte == '0' && !afterDigit) byte = take();
    if (byte == ' ' || byte == '-' || byte == '.') {
      afterDigit = false;
      return take();
    }
    afterDigit = isDigit(byte);
    return byte;
  }
};

const unsigned char *bytesOf(const char *text) { return reinterpret_cast<const unsigned char *>(text ? text : ""); }

// A UTF-8 text as the best-fit test reads it: a sequence cut off by the end
// of the bytes still counts once one of its continuation bytes is there; a
// lone lead byte at the end is no sign of UTF-8.
bool isUtf8(const uint8_t *bytes, int32_t length) {
  for (int32_t i = 0; i < length;) {
    uint8_t lead = bytes[i++];
    if (lead >= 0x80 && i == length) return false;
    int follow;
    if (lead < 0x80)
      follow = 0;
    else if (lead >= 0xC2 && lead <= 0xDF)
      follow = 1;
    else if (lead >= 0xE0 && lead <= 0xEF)
      follow = 2;
    else if (lead >= 0xF0 && lead <= 0xF4)
      follow = 3;
    else
      return false;
    for (; follow > 0 && i < length; --follow)
      if ((bytes[i++] & 0xC0) != 0x80) return false;
  }
  return true;
}

bool beginsWith(const uint8_t *bytes, int32_t length, std::initializer_list<uint8_t> start) {
  return length >= static_cast<int32_t>(start.size()) && std::equal(start.begin(), start.end(), bytes);
}

}  // namespace

// ---------------------------------------------------------------- loading

int32_t InitCharacterSets(apphandle app) {
  if (!app) return 0;
  ExitCharacterSets(app);
  app->charactersets = TV_CreateList(app, TAG_END);
  if (!app->charactersets) return 0;
  int32_t builtins = makeBuiltinSets(app);
  bool allRead = loadCSetsFolder(app);
  TV_SortListRange(app->charactersets, SORT_ASCENDING, SORT_NOCASE, builtins, -1);
  applyCharacterSetArgument(app);
  return allRead ? 1 : 0;
}

CharacterSetTable *BuildCharacterSet(apphandle app, const uint32_t *table, const char *name, const char *guiname,
                                     int32_t libid, int32_t newline) {
  if (!table) return nullptr;
  CharacterSetTable record{};
  copyField(record.name, sizeof record.name, name ? name : "");
  copyField(record.guiname, sizeof record.guiname, guiname ? guiname : "");
  record.libid = libid;
  record.newline = static_cast<uint32_t>(newline);
  std::copy(table, table + 256, record.table);
  record.table[0] = 0;
  CharacterSetTable *set = makeSetNode(app, &record);
  if (!set) return nullptr;
  BuildNativeArray(app, set);
  return appendSet(app, set);
}

void ExitCharacterSets(apphandle app) {
  if (!app) return;
  if (List *list = app->charactersets) {
    while (auto *set = static_cast<CharacterSetTable *>(TV_RemoveNodeHead(list))) {
      freeSetData(set);
      TV_FreeNode(set);
    }
    TV_FreeList(list);
  }
  app->charactersets = nullptr;
  app->currentcharset = nullptr;
}

int32_t BuildNativeArray(apphandle app, CharacterSetTable *set) {
  if (!set) return 1;
  set->asciicompatible = asciiCompatible(set->table) ? 1 : 0;
  buildReverse(app, set);
  return 1;
}

int32_t qsortfunc_sortnativearray(const void *a, const void *b) {
  auto *x = static_cast<const CharacterSetNative *>(a);
  auto *y = static_cast<const CharacterSetNative *>(b);
  if (x->unicode != y->unicode) return x->unicode < y->unicode ? -1 : 1;
  return static_cast<int32_t>(x->native) - static_cast<int32_t>(y->native);
}

// ------------------------------------------------------- file reader steps

const char *tv_getstr(const char *text, int32_t length, char *buffer, int32_t size) {
  if (buffer && size > 0) *buffer = 0;
  if (!text) return text;
  const char *end = text + std::max(length, 0);
  while (text < end && isBlank(*text)) ++text;
  bool quoted = text < end && *text == '"';
  if (quoted) ++text;
  int32_t kept = 0;
  for (; text < end && *text && !isLineEnd(*text); ++text) {
    if (quoted ? *text == '"' : (isBlank(*text) || *text == ',')) break;
    if (buffer && kept < size - 1) buffer[kept++] = *text;
  }
  if (quoted && text < end && *text == '"') ++text;
  if (buffer && size > 0) buffer[kept] = 0;
  return text;
}

void tv_geteol(const char **text, int32_t *length) {
  if (!text || !*text || !length) return;
  const char *at = *text;
  int32_t left = *length;
  while (left > 0 && !isLineEnd(*at)) ++at, --left;
  while (left > 0 && isLineEnd(*at)) ++at, --left;
  *text = at;
  *length = left;
}

const char *tv_cmpstring(const char *line, int32_t length, const char *key) {
  if (!line || !key) return nullptr;
  size_t n = std::strlen(key);
  if (length < 0 || static_cast<size_t>(length) < n || std::memcmp(line, key, n) != 0) return nullptr;
  return line + n;
}

// Numbers too large for 32 bits are held at the limit, so that they fail
// every range test instead of wrapping into range.
int32_t numatoi(const char *text) {
  if (!text) return 0;
  constexpr int64_t limit = INT32_MAX;
  int64_t value = 0;
  if (text[0] == 'x' || (text[0] == '0' && text[1] == 'x')) {
    for (const char *at = text + (text[0] == 'x' ? 1 : 2); *at; ++at)
      if (int digit = hexDigit(*at); digit >= 0) value = std::min(value * 16 + digit, limit);
    return static_cast<int32_t>(value);
  }
  bool negative = *text == '-';
  for (const char *at = text + (negative ? 1 : 0); isDigit(*at); ++at)
    value = std::min(value * 10 + (*at - '0'), limit);
  return static_cast<int32_t>(negative ? -value : value);
}

// ------------------------------------------------------------- look-up

CharacterSetTable *TV_FindCharacterSet(apphandle app, const char *name) {
  if (!app || !app->charactersets) return nullptr;
  auto number = reinterpret_cast<uintptr_t>(name);
  if (number < CSET_NUMBERLIMIT) {
    static const char *const numbered[CSET_NUMBERS] = {nullptr, "Amiga", "Macintosh", "Windows",
                                                       "UTF8",  "UTF8",  "UTF16",     "UTF16"};
    if (number == CSET_CURRENT) return current(app);
    if (number >= CSET_NUMBERS) return nullptr;
    name = numbered[number];
  }
  if (auto *set = static_cast<CharacterSetTable *>(TV_FindNodeName(app->charactersets, name, 0, nullptr))) return set;
  for (auto *set = static_cast<CharacterSetTable *>(TV_FirstNode(app->charactersets)); set;
       set = static_cast<CharacterSetTable *>(TV_NextNode(set)))
    if (nameMatches(set, name)) return set;
  return nullptr;
}

int32_t stricmpcset(const char *a, const char *b) {
  LooseName x{bytesOf(a)};
  LooseName y{bytesOf(b)};
  for (;;) {
    int p = x.next();
    int q = y.next();
    if (p != q) return p - q;
    if (!p) return 0;
  }
}

int32_t TV_GetCharacterSetsList(apphandle app, List *list, const char *preferred) {
  if (!app) return -1;
  if (!list) {
    applyCharacterSetArgument(app);
    return -1;
  }
  TV_ClearList(list);
  CharacterSetTable *wanted = preferred ? TV_FindCharacterSet(app, preferred) : nullptr;
  if (!wanted) wanted = current(app);
  int32_t position = -1;
  int32_t index = 0;
  for (auto *set = static_cast<CharacterSetTable *>(TV_FirstNode(app->charactersets)); set;
       set = static_cast<CharacterSetTable *>(TV_NextNode(set))) {
    void *node = TV_CreateNode(app, 0, NODEATTR_Name, set->guiname, NODEATTR_UserData, set, TAG_END);
    if (!node) continue;
    TV_AddNodeTail(list, node);
    if (set == wanted) position = index;
    ++index;
  }
  return position;
}

uintptr_t TV_GetCharacterSetAttr(CharacterSetTable *set, uint32_t tag) {
  if (!set) return 0;
  switch (tag) {
    case CSETATTR_LibID: return static_cast<uintptr_t>(static_cast<intptr_t>(set->libid));
    case CSETATTR_Name: return reinterpret_cast<uintptr_t>(set->name);
    case CSETATTR_GUIName: return reinterpret_cast<uintptr_t>(set->guiname);
    case CSETATTR_NewLine: return set->newline;
    case CSETATTR_MIBEnum: return static_cast<uintptr_t>(static_cast<intptr_t>(set->mibenum));
    default: return 0;
  }
}

CharacterSetTable *TV_GetBestFitCharacterSet(apphandle app, const uint8_t *bytes, int32_t length,
                                             const char *preferred) {
  if (!app) return nullptr;
  const char *guess = nullptr;
  if (bytes && length > 0) {
    const bool ucs4Mark =
        beginsWith(bytes, length, {0xFF, 0xFE, 0x00, 0x00}) || beginsWith(bytes, length, {0x00, 0x00, 0xFE, 0xFF});
    const bool utf16Mark = beginsWith(bytes, length, {0xFF, 0xFE}) || beginsWith(bytes, length, {0xFE, 0xFF});
    if (length >= 5 && ucs4Mark)
      guess = "UCS4";
    else if (length >= 3 && utf16Mark)
      guess = "UTF16";
    else if (isUtf8(bytes, length))
      guess = "UTF8";
  }
  for (const char *name : {guess, preferred, "Macintosh", "Windows"})
    if (name)
      if (CharacterSetTable *set = TV_FindCharacterSet(app, name)) return set;
  return current(app);
}
