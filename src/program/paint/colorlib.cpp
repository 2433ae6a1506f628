// Colour libraries: the ready-made colours of the library files in the
// application's and the user's colour folders, read once at start-up.
#include <algorithm>
#include <cstring>
#include <memory>

#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "paint/paint.h"

using namespace talvenor::vlm;

namespace {

// Start-up makes one list in gd and scans two folders, and each file that opens with the magic
// text becomes a ColorLibrary node on that list, owning a list of its own colours. Parsing runs
// over a zero-ended copy of the file: geteol steps from line to line while getstr copies single
// values out, so nothing in a library points into the buffer. Keyword lines up to BEGIN set how
// the colour lines behind it are read. Lookups lend pointers into these lists, which hold until
// VLM_ExitColors.
constexpr char kMagic[] = "TALV-ENORA PUBLISHING COLOR LIBRARY";
// Leaves out the terminating zero, which the file does not hold behind the magic text.
constexpr uint32_t kMagicSize = sizeof kMagic - 1;
constexpr uint16_t kFull = 10000;
// A library is a page of text; a larger file is not one.
constexpr uint32_t kLargestLibrary = 1024 * 1024;

bool isLineEnd(char c) { return c == '\r' || c == '\n'; }
bool isBlank(char c) { return c == ' ' || c == '\t'; }

const char *skipBlanks(const char *text) {
  while (isBlank(*text)) ++text;
  return text;
}

uint16_t number(const char *value) {
  uint32_t n = 0;
  // Cutting to 65535 at each digit keeps the next step at 655,359 at most, so a long run of digits
  // cannot overflow. Reading stops at the first character that is no digit: "12.5" gives 12, and
  // empty text gives 0.
  for (const char *c = value; *c >= '0' && *c <= '9'; ++c) n = std::min<uint32_t>(n * 10 + (*c - '0'), 0xFFFF);
  return static_cast<uint16_t>(n);
}

// A component read against the library's range, as 0 to 10,000.
uint16_t component(const char *value, uint16_t range) {
  // The range must not be 0. The largest product, 65535 * 10000, still fits 32 bits. With a range
  // of 255, 128 gives 5019, the fraction dropped, and 300 gives 11764, which is then cut to 10000.
  const uint32_t scaled = static_cast<uint32_t>(number(value)) * kFull / range;
  return static_cast<uint16_t>(std::min<uint32_t>(scaled, kFull));
}

struct FreeBlock {
  void operator()(char *block) const { TV_MFree(block); }
};

// The values set here stand for a file that lacks the matching keyword lines.
ColorLibrary *newLibrary() {
  auto *library = static_cast<ColorLibrary *>(TV_CreateNode(vlmApp, sizeof(ColorLibrary), TAG_END));
  if (!library) return nullptr;
  library->pagesize = 4;
  library->separation = COLORLIB_SPOT;
  library->colortype = FSMODEL_CMYK;
  library->range = kFull;
  library->colors = TV_CreateList(vlmApp, TAG_END);
  if (library->colors) return library;
  TV_FreeNode(library);
  return nullptr;
}

void freeLibrary(ColorLibrary *library) {
  TV_FreeList(library->colors);
  TV_FreeNode(library);
}

// The value of a keyword line: what follows the keyword and its blank.
const char *keywordLine(const char *line, const char *keyword) {
  // The blank is required because cmpstring matches a mere prefix: without it NAME would also take
  // a NAMEPREFIX line.
  const char *rest = cmpstring(line, 0, keyword);
  return rest && isBlank(*rest) ? rest : nullptr;
}

// One keyword line: the field it sets. Lines that are no keyword line are
// passed over.
void readKeyword(ColorLibrary &library, const char *line) {
  struct Text {
    const char *keyword;
    char *field;
  };
  // getstr is given no size and may write COLORLIB_TEXTSIZE bytes, so a field listed here must
  // have room for that many.
  const Text texts[] = {{"NAME", library.name},
                        {"LIBID", library.id},
                        {"COPYRIGHT1", library.copyright1},
                        {"COPYRIGHT2", library.copyright2},
                        {"NAMEPREFIX", library.prefix},
                        {"NAMESUFFIX", library.suffix}};
  char value[COLORLIB_TEXTSIZE];
  for (const Text &text : texts)
    if (const char *rest = keywordLine(line, text.keyword)) {
      getstr(text.field, rest);
      return;
    }
  struct Number {
    const char *keyword;
    uint16_t *field;
  };
  const Number numbers[] = {
      {"PAGESIZE", &library.pagesize}, {"COLORRANGE", &library.range}, {"COLORCOUNT", &library.colorcount}};
  for (const Number &entry : numbers)
    if (const char *rest = keywordLine(line, entry.keyword)) {
      getstr(value, rest);
      *entry.field = number(value);
      // A zero range, also the result of a value without digits, would make component divide by
      // zero.
      if (entry.field == &library.range && library.range == 0) library.range = kFull;
      return;
    }
  if (const char *rest = keywordLine(line, "COLORSEP")) {
    getstr(value, rest);
    library.separation = StringsEqual(value, "PROCESS") ? COLORLIB_PROCESS : COLORLIB_SPOT;
  } else if (const char *rest = keywordLine(line, "COLORTYPE")) {
    getstr(value, rest);
    library.colortype = StringsEqual(value, "RGB") ? FSMODEL_RGB : FSMODEL_CMYK;
  }
}

// One colour line: the name, then the components of the library's type.
void readColor(ColorLibrary &library, const char *line) {
  auto *color = static_cast<LibraryColor *>(TV_CreateNode(vlmApp, sizeof(LibraryColor), TAG_END));
  if (!color) return;
  const char *cursor = getstr(color->name, line);
  const int components = library.colortype == FSMODEL_CMYK ? 4 : library.colortype == FSMODEL_RGB ? 3 : 0;
  char value[COLORLIB_TEXTSIZE];
  for (int i = 0; i < components; ++i) {
    cursor = getstr(value, cursor);
    // Uses the range as it stands now, so COLORRANGE counts only ahead of BEGIN. On a line that is
    // too short getstr stays at the line end and gives empty text, so the components left over
    // become 0.
    color->components[i] = component(value, library.range);
  }
  TV_AddNodeTail(library.colors, color);
}

// Reads the lines behind the magic text; the buffer ends in a zero byte.
void readLibrary(ColorLibrary &library, const char *text, uint32_t size) {
  const char *cursor = text + kMagicSize;
  // Cannot wrap below zero, since loadcolorlibrary turns away files shorter than the magic text.
  uint32_t remaining = size - kMagicSize;
  geteol(&cursor, &remaining);
  while (remaining > 0) {
    const char *line = cursor;
    geteol(&cursor, &remaining);
    if (std::strncmp(line, "BEGIN", 5) != 0) {
      readKeyword(library, line);
      continue;
    }
    // Stops at the count or at the end of the text, whichever comes first. A blank line uses up
    // one of the count, and lines beyond it are not read.
    for (uint16_t n = 0; n < library.colorcount && remaining > 0; ++n) {
      line = cursor;
      geteol(&cursor, &remaining);
      readColor(library, line);
    }
    return;
  }
}

}  // namespace

const char *cmpstring(const char *text, int32_t, const char *keyword) {
  const size_t length = std::strlen(keyword);
  return std::strncmp(text, keyword, length) == 0 ? text + length : nullptr;
}

// A CR LF pair is one line end: files written on other systems end their
// lines so.
void geteol(const char **cursor, uint32_t *remaining) {
  const char *c = *cursor;
  uint32_t left = *remaining;
  while (left > 0 && !isLineEnd(*c)) ++c, --left;
  // With "A\r\nB" and 4 bytes left, the scan stops at the CR with 3 left, this step moves to the
  // LF with 2, and the next one lands on B with 1.
  if (left > 0 && *c == '\r' && left > 1 && c[1] == '\n') ++c, --left;
  if (left > 0) ++c, --left;
  *cursor = c;
  *remaining = left;
}

// A keyword's value starts behind the blank that ends the keyword.
const char *getstr(char *buffer, const char *text) {
  const char *c = skipBlanks(text);
  size_t written = 0;
  const auto put = [&](char ch) {
    // Text that is too long is cut, but the scan goes on, so the returned cursor still lies behind
    // the whole value.
    if (written < COLORLIB_TEXTSIZE - 1) buffer[written++] = ch;
  };
  if (*c == '"') {
    for (++c; *c && *c != '"' && !isLineEnd(*c); ++c) put(*c);
    if (*c == '"') ++c;
  } else {
    // Unquoted text runs to a comma or the line end and keeps its inner and trailing blanks; only
    // quoted text can hold a comma.
    for (; *c && *c != ',' && !isLineEnd(*c); ++c) put(*c);
    if (*c == ',') ++c;
  }
  buffer[written] = 0;
  return c;
}

// Answers 1 on every path, so the result does not tell whether a library was added.
int32_t loadcolorlibrary(apphandle app, const char *path) {
  const uint32_t size = TV_GetFileSize(app, path);
  if (size < kMagicSize || size > kLargestLibrary) return 1;
  // The extra byte takes the zero that stops the text scans at the end of the file.
  std::unique_ptr<char, FreeBlock> text(static_cast<char *>(TV_MAlloc(app, size + 1)));
  if (!text) return 1;
  FileHandle *file = TV_OpenFile(app, path, OSFILE_MODE_READ, TAG_END);
  if (!file) return 1;
  const bool read = TV_ReadFile(file, text.get(), size) != 0;
  TV_CloseFile(file);
  text.get()[size] = 0;
  if (!read || std::memcmp(text.get(), kMagic, kMagicSize) != 0) return 1;
  ColorLibrary *library = newLibrary();
  if (!library) return 1;
  readLibrary(*library, text.get(), size);
  TV_AddNodeTail(gd->colorlibraries, library);
  return 1;
}

int32_t loadcolorlibraryfolder(apphandle app, const char *folder) {
  OSDirScan *scan = TV_BeginExamine(app, folder);
  if (!scan) return 1;
  for (FileInfo *entry = TV_ExamineFirstFile(scan); entry; entry = TV_ExamineNextFile(scan)) {
    // Subfolders are not entered. File names are not looked at either: the magic text decides what
    // is a library.
    if (entry->kind != FILEINFO_FILE) continue;
    char path[TV_PATHSIZE];
    if (TV_MakePathAH(app, folder, entry->name, path, sizeof path)) loadcolorlibrary(app, path);
  }
  TV_EndExamine(scan);
  return 1;
}

int32_t VLM_InitColors(void) {
  gd->linefillpanel = 0;
  gd->colorlibraries = TV_CreateList(vlmApp, TAG_END);
  if (!gd->colorlibraries) return 0;
  // Libraries are appended and searched from the head, so when both folders hold the same id, the
  // one from this folder is found.
  loadcolorlibraryfolder(vlmApp, FOLDER_COLORS);
  loadcolorlibraryfolder(vlmApp, FOLDER_USERCOLORS);
  return 1;
}

void VLM_ExitColors(void) {
  if (!gd || !gd->colorlibraries) return;
  while (auto *library = static_cast<ColorLibrary *>(TV_RemoveNodeHead(gd->colorlibraries))) freeLibrary(library);
  TV_FreeList(gd->colorlibraries);
  // Makes a second call return at the first test.
  gd->colorlibraries = nullptr;
}

const LibraryColor *talvenor::vlm::libraryColor(const char *id, const char *name, const ColorLibrary **library) {
  if (library) *library = nullptr;
  if (!gd || !id || !name) return nullptr;
  for (void *node = TV_FirstNode(gd->colorlibraries); node; node = TV_NextNode(node)) {
    const auto *candidate = static_cast<const ColorLibrary *>(node);
    if (!StringsEqual(candidate->id, id)) continue;
    for (void *color = TV_FirstNode(candidate->colors); color; color = TV_NextNode(color))
      if (StringsEqual(static_cast<const LibraryColor *>(color)->name, name)) {
        if (library) *library = candidate;
        return static_cast<const LibraryColor *>(color);
      }
    // The first library with the id settles the search, even when it lacks the colour; a later one
    // with the same id is not tried.
    return nullptr;
  }
  return nullptr;
}
