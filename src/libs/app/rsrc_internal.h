// Shared by the resource reader's files: word tests, numbers, automatic
// strings and the debug lines that report bad resource lines.
#ifndef TALVENOR_APP_RSRC_INTERNAL_H
#define TALVENOR_APP_RSRC_INTERNAL_H

#include <array>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "TalvenorApp.h"

// What a parse pass looks strings up by, so that a file with a huge string
// table does not search a list once per line:
// - the strings of each language the pass adds to, by id (a slot an id,
//   empty where the language has none), filled from the language's list the
//   first time the pass meets it: one block rather than a node a string, as
//   a pass that reads one requester of a kept index fills it for a few texts;
// - the automatic strings of the default language by context (context word
//   and four numbers), each context's ids in list order, taken up as the
//   list grows; `used` counts the ids of a context the pass's STRING lines
//   have translated, so that strings of one context are translated in turn;
// - the default-language strings of every table by text, in table order and
//   list order, made at the pass's first REPLACE line.
struct RsrcStringIndex {
  std::unordered_map<const RsrcStringLanguage *, std::vector<RsrcString *>> languages;

  struct ContextIds {
    std::vector<uint16_t> ids;
    size_t used = 0;
  };
  std::map<std::array<uint16_t, 5>, ContextIds> contexts;
  const RsrcStringLanguage *contextStrings = nullptr;  // the list the contexts come from
  void *contextsTo = nullptr;                          // its last node taken up

  std::unordered_map<std::string_view, std::vector<std::pair<RsrcStringTable *, uint16_t>>> texts;
  bool textsMade = false;
};

namespace talvenor::app::rsrc {

// The key of the word parseseg read last, compared without case.
bool keyIs(const RsrcParser *parser, const char *word);

// The decimal number of a text (optional '-', digits up to the first other
// byte; 0 without digits), kept as the 16-bit field it goes into.
int32_t number(const char *text);

// The id of a # word: 0 to 65,535. An id outside that range gives a debug
// line and nothing, and the caller passes the line over.
std::optional<uint16_t> idValue(RsrcParser *parser, const char *text, const char *cursor);

// The icon number of an I# or J# word, which is stored negated: 0 to 32,767.
std::optional<uint16_t> iconValue(RsrcParser *parser, const char *text, const char *cursor);

// The platform bits of a platform word (WIN, -GTK, ...), or 0 when the key
// is none.
uint16_t platformBits(const RsrcParser *parser);

// Whether a line with these platform bits is used on this system.
bool platformUsed(uint16_t mask);

// Adds a text read on a menu or requester line to table 100 in the pass's
// language under the next automatic id, with its context; answers the id,
// or 0 when the text is empty or cannot be stored.
uint16_t autoString(RsrcParser *parser, const char *text, uint16_t kind, std::span<const uint16_t, 4> numbers,
                    uint16_t type);

// Writes "resource file <path> line <n>: <what><word>" to the debug output
// of the handle's application. `at` lies in the line reported.
void note(RsrcParser *parser, const char *at, const char *what, const char *word = "");

// The text with its escapes resolved: \\ a backslash, \t a tab, \n a line
// feed; any other backslash stays.
std::string resolveEscapes(std::string_view text);

// A resource file's path split after its last '/'.
struct SplitPath {
  std::string_view folder;  // with its trailing '/', or empty
  std::string_view name;
};
SplitPath splitPath(std::string_view path);

// Reads a whole file into a new zero-ended block of the handle's
// application; NULL when the file cannot be read or is empty.
char *readTextFile(apphandle app, const char *path);

// The first string table of an id, or NULL.
RsrcStringTable *findTable(RsrcHandle *handle, uint16_t id);

// The first language record of a table in a language, or NULL.
RsrcStringLanguage *findLanguage(RsrcStringTable *table, uint32_t language);

// A new string of an id whose escapes are resolved, appended to the
// language without a search for the id; NULL when it cannot be stored.
RsrcString *appendString(RsrcHandle *handle, RsrcStringLanguage *language, uint16_t id, const char *text);

// addrsrc_string for the lines of a parse pass: through the pass's index
// when it has one.
RsrcString *addString(RsrcParser *parser, RsrcStringLanguage *language, uint16_t id, const char *text);

// Allocations for a handle's records, lists and texts that failed on this
// thread so far. The reader passes over what it cannot store and goes on;
// a read that must come out whole or not at all compares the count before
// and after it.
uint32_t shortfalls();
void noteShortfall();

// `block`, a failed allocation counted when it is NULL.
template <class T>
T *counted(T *block) {
  if (!block) noteShortfall();
  return block;
}

// ------------------------------------------------------ deferred reading

// The lines of one requester (its REQUESTER line and control lines) or one
// icon (its ICON line and the ICONMASK and ICONPART lines after it) as a
// parse of the whole file met them: byte offsets in the text, and for a
// requester the automatic ids of table 100 its texts took, [first, next).
struct Span {
  uint16_t kind;  // RSRC_KIND_REQUESTER or RSRC_KIND_ICON
  uint16_t id;
  uint32_t begin, end;
  uint16_t firstString, nextString;
  bool operator==(const Span &) const = default;
};

// Parses the handle's text, which its file gave: when the settings folder
// keeps an index of this very text, the requesters and icons are passed
// over and read at their first look-up; otherwise the whole text is read
// and its index kept for the next time. 0 when the parse state cannot be
// allocated. The handle's text is freed, or kept while parts of it wait.
int32_t parseFileText(RsrcHandle *handle);

// Whether the parse of the handle's file records or uses an index.
bool indexing(const RsrcHandle *handle);

// Called by the parse of the file itself before each top-level line:
// answers true when the line begins a span the parse leaves for later, the
// cursor then past it.
bool beginLine(RsrcParser *parser, const char **cursor);
// ... and after it, with where the line began and the automatic id then.
void endLine(RsrcParser *parser, const char *start, const char *end, uint16_t firstString);

// Reads the top-level lines of [begin, end) of `text` into the handle as
// the whole parse read them, numbering texts from `firstString`; answers
// the automatic id that follows.
uint16_t parseSpan(RsrcHandle *handle, const char *text, const char *begin, const char *end, uint16_t firstString);

// Reads what a look-up is about to ask for, when the handle left it for
// later: the requester or icon of an id, the requester whose texts hold an
// automatic id, or everything.
void readRecord(RsrcHandle *handle, uint32_t kind, uint16_t id);
// `strings`, when given, reads only when they are table 100's default ones.
void readAutoString(RsrcHandle *handle, uint16_t id, const RsrcStringLanguage *strings = nullptr);
void readAll(RsrcHandle *handle);

// Frees what the handle holds for later reading.
void dropDeferred(RsrcHandle *handle);

// Destroys every record of the handle, leaving its lists empty.
void clearRecords(RsrcHandle *handle);

// The string cache of a table in the handle's current language, built at
// the first look-up, without reading what the handle left for later.
RsrcStringCache *stringCache(RsrcHandle *handle, uint16_t table);

}  // namespace talvenor::app::rsrc

#endif
