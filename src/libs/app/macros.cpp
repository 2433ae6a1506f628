// The command engine. Every user action is a command line: a command name
// and argument words, looked up in the application's two sorted command
// tables and handed to the handler found there. Around that: results and
// variables that handlers leave for scripts, recording, macros (lists of
// command lines) turned into text and back, and replay.
#include <unistd.h>

#include <array>
#include <cstring>
#include <string_view>

#include "TalvenorApp.h"
#include "app_internal.h"
#include "macros_internal.h"

namespace macros = talvenor::app::macros;

// ---------------------------------------------------------------------------
// What the macro text writer and the script writers share.

namespace talvenor::app::macros {

void FileSink::put(char c) {
  staged_[used_++] = c;
  if (used_ == sizeof staged_) flush();
}

void FileSink::flush() {
  if (used_ > 0 && !failed_ && !TV_WriteFile(file_, staged_, static_cast<uint32_t>(used_))) failed_ = true;
  used_ = 0;
}

bool FileSink::finish() {
  flush();
  return !failed_;
}

size_t utf8Length(std::string_view text, uint32_t *codepoint) {
  if (text.empty()) return 0;
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned lead = byte(0);
  if (lead < 0x80) {
    if (codepoint) *codepoint = lead;
    return 1;
  }
  size_t length;
  uint32_t value, least;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, value = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, value = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, value = lead & 0x07, least = 0x10000;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    value = value << 6 | (byte(i) & 0x3F);
  }
  if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  if (codepoint) *codepoint = value;
  return length;
}

namespace {

// The letter that follows the backslash for a byte that needs one.
char escapeLetter(char c) {
  switch (c) {
    case '\n':
    case '\r': return 'r';
    case '\t': return 't';
    case '\\':
    case '"':
    case '\'': return c;
    default: return 0;
  }
}

// The splitter ends a quoted word at the next quote of the same kind,
// backslash or not, so a word holding double quotes goes between single
// ones when it has none of those. A word holding both kinds and a blank
// cannot be written whole; it stays on its line.
char quoteFor(std::string_view word) {
  if (!word.empty() && word.find(' ') == std::string_view::npos) return 0;
  if (word.find('"') != std::string_view::npos && word.find('\'') == std::string_view::npos) return '\'';
  return '"';
}

}  // namespace

void putMacroWord(Sink &out, std::string_view word) {
  const char quote = quoteFor(word);
  if (quote) out.put(quote);
  for (size_t i = 0; i < word.size(); ++i) {
    if (word.substr(i).starts_with(kLineSeparator)) {
      // Lines are cut at U+2028 before words are split, so inside a word
      // its last two bytes get a backslash each: no line end any more, and
      // the same three bytes once the splitter removes the backslashes.
      out.put(kLineSeparator[0]);
      out.put('\\');
      out.put(kLineSeparator[1]);
      out.put('\\');
      out.put(kLineSeparator[2]);
      i += kLineSeparator.size() - 1;
    } else if (const char letter = escapeLetter(word[i])) {
      out.put('\\');
      out.put(letter);
    } else {
      out.put(word[i]);
    }
  }
  if (quote) out.put(quote);
}

const char *tableSpelling(apphandle app, const char *name) {
  int32_t index = 0;
  if (findmacro(&index, name, app->macrotable, static_cast<int32_t>(app->macrocount)))
    return app->macrotable[index].name;
  if (findtvmacro(&index, name, app->appmacrotable, static_cast<int32_t>(app->appmacrocount)))
    return app->appmacrotable[index].name;
  return nullptr;
}

}  // namespace talvenor::app::macros

using macros::wordOf;

namespace {

constexpr char kMaskedWord[] = "****";

// ---------------------------------------------------------------------------
// Command objects.

bool addWord(List *words, const char *word) {
  void *node = talvenor::app::createNamedNode(0, word ? word : "");
  OS_AddNodeTail(words, node);
  return node != nullptr;
}

// Frees an unlinked command with its words, held or not.
void destroyCommand(MacroCmd *cmd) {
  if (!cmd) return;
  OS_DestroyList(cmd->words);
  OS_DestroyNode(cmd);
}

// Frees every command of a macro list, which stays.
void clearMacro(List *macro) {
  while (auto *cmd = static_cast<MacroCmd *>(OS_RemoveNodeHead(macro))) destroyCommand(cmd);
}

void holdIn(List *macro, MacroCmd *cmd) {
  cmd->flags |= CMDFLAG_COMPLETE | CMDFLAG_HELD;
  OS_AddNodeTail(macro, cmd);
}

// The argument vector of one execution: in place for up to CMD_INPLACEWORDS
// words, else on the heap.
class WordVector {
 public:
  explicit WordVector(List *words) : count_(OS_CountNodes(words)) {
    if (count_ > CMD_INPLACEWORDS) {
      heap_ = static_cast<char **>(OS_AllocateMemory(sizeof(char *) * static_cast<size_t>(count_)));
      if (!heap_) return;
    }
    char **slot = data();
    for (void *node = OS_FirstNode(words); node; node = OS_NextNode(node)) *slot++ = const_cast<char *>(wordOf(node));
  }
  ~WordVector() { OS_FreeMemory(heap_); }
  WordVector(const WordVector &) = delete;
  WordVector &operator=(const WordVector &) = delete;

  bool ready() const { return count_ <= CMD_INPLACEWORDS || heap_; }
  char **data() { return heap_ ? heap_ : inplace_.data(); }
  int32_t count() const { return count_; }

 private:
  int32_t count_;
  std::array<char *, CMD_INPLACEWORDS> inplace_{};
  char **heap_ = nullptr;
};

// A command of the words, or NULL when there are none or memory runs out.
MacroCmd *commandOf(apphandle app, int32_t count, char *const *words) {
  MacroCmd *cmd = count > 0 ? TV_BeginCmd(app, words[0]) : nullptr;
  for (int32_t i = 1; cmd && i < count; ++i) {
    if (!TV_AddCmdStr(cmd, words[i])) {
      destroyCommand(cmd);
      cmd = nullptr;
    }
  }
  return cmd;
}

// A copy of a macro whose commands are held by the copy; NULL when memory runs out.
List *copyMacro(List *macro) {
  List *copy = OS_CreateListA(nullptr);
  if (!copy) return nullptr;
  for (auto *cmd = static_cast<MacroCmd *>(OS_FirstNode(macro)); cmd; cmd = static_cast<MacroCmd *>(OS_NextNode(cmd))) {
    if (OS_IsListEmpty(cmd->words)) continue;
    WordVector words(cmd->words);
    MacroCmd *twin = words.ready() ? commandOf(cmd->app, words.count(), words.data()) : nullptr;
    if (!twin) {
      TV_FreeMacro(copy);
      return nullptr;
    }
    holdIn(copy, twin);
  }
  return copy;
}

void record(AppRecord &app, MacroCmd *cmd) {
  if (app.recordedmacro) holdIn(app.recordedmacro, cmd);
}

// ---------------------------------------------------------------------------
// Dispatch.

template <class Entry>
int32_t compareWithEntry(const void *name, const void *entry) {
  return TV_stricmp(static_cast<const char *>(name), static_cast<const Entry *>(entry)->name);
}

template <class Entry>
int32_t findEntry(int32_t *index, const char *name, const Entry *table, int32_t count) {
  if (!name || !table || count <= 0) return 0;
  const void *found = TV_BinarySearch(name, table, static_cast<size_t>(count), sizeof(Entry), compareWithEntry<Entry>);
  if (!found) return 0;
  if (index) *index = static_cast<int32_t>(static_cast<const Entry *>(found) - table);
  return 1;
}

// Sorts a command table ({name, handler} pairs up to a NULL name) in place
// by name ignoring case, so that look-ups can search it by halves.
template <class Entry>
int32_t sortCommandTable(apphandle app, Entry *table) {
  if (!table) return 0;
  int32_t count = 0;
  while (table[count].name) ++count;
  if (count == 0) return 0;
  TV_QuickSort(table, static_cast<size_t>(count), sizeof(Entry), [](const void *a, const void *b) {
    return TV_stricmp(static_cast<const Entry *>(a)->name, static_cast<const Entry *>(b)->name);
  });
  TV_dprintf(app, "sortmacrotable count:%d\n", count);
  return count;
}

bool endsWithPassword(const char *word) {
  constexpr std::string_view kPassword = "PASSWORD";
  const size_t length = OS_strlen(word);
  return length >= kPassword.size() && OS_stricmp(word + length - kPassword.size(), kPassword.data()) == 0;
}

// The debug line of an execution. The word after a keyword ending in
// PASSWORD is masked: debug files are shared with support and kept.
void writeExecuteLine(apphandle app, int32_t count, char **words) {
  TV_dprintf(app, "execute macro");
  bool secret = false;
  for (int32_t i = 0; i < count; ++i) {
    TV_dprintf(app, " %s", secret ? kMaskedWord : words[i]);
    secret = words[i] && endsWithPassword(words[i]);
  }
  TV_dprintf(app, "\n");
}

// Handlers answer in 16 bits; the engine passes the answer on sign-extended.
int32_t answerOf(int32_t answer) { return static_cast<int16_t>(answer); }

// ---------------------------------------------------------------------------
// Results, variables and arrays.

bool resultsWanted(const AppRecord &app) { return (app.flags & APPFLAG_RESULTS) != 0; }

void freeEntries(List *entries);

void destroyEntry(MacroVar *entry) {
  if (entry->entries) {
    freeEntries(entry->entries);
    OS_DestroyList(entry->entries);
  }
  OS_FreeMemory(entry->text);
  OS_DestroyNode(entry);
}

void freeEntries(List *entries) {
  while (auto *entry = static_cast<MacroVar *>(OS_RemoveNodeHead(entries))) destroyEntry(entry);
}

void moveEntries(List *from, List *to) {
  while (void *entry = OS_RemoveNodeHead(from)) OS_AddNodeTail(to, entry);
}

void discardResult(AppRecord &app) {
  if (app.resultkind == CMDRESULT_TEXT) {
    OS_FreeMemory(reinterpret_cast<char *>(app.cmdresult));
  } else if (app.resultkind == CMDRESULT_ARRAY) {
    auto *entries = reinterpret_cast<List *>(app.cmdresult);
    freeEntries(entries);
    OS_DestroyList(entries);
  }
  app.cmdresult = 0;
  app.resultkind = CMDRESULT_NONE;
}

// A new entry of a list: named when a name is given, else numbered by its
// position. NULL for a name too long for the entry, or when memory runs out.
MacroVar *newEntry(List *list, const char *name, uint16_t kind) {
  if (name && OS_strlen(name) >= MACROVAR_NAMESIZE) return nullptr;
  auto *entry = static_cast<MacroVar *>(OS_CreateNodeA(sizeof(MacroVar), nullptr));
  if (!entry) return nullptr;
  entry->kind = kind;
  if (name) {
    TV_strncpy(entry->name, name, MACROVAR_NAMESIZE);
  } else {
    entry->numbered = 1;
    TV_sprintf(entry->name, MACROVAR_NAMESIZE, "%d", OS_CountNodes(list));
  }
  return entry;
}

// Appends an entry whose value `fill` sets; an entry whose value cannot be
// had is not appended. 1 when appended.
template <class Fill>
int32_t appendEntry(List *list, const char *name, uint16_t kind, Fill fill) {
  if (!list) return 0;
  MacroVar *entry = newEntry(list, name, kind);
  if (!entry) return 0;
  if (!fill(*entry)) {
    destroyEntry(entry);
    return 0;
  }
  OS_AddNodeTail(list, entry);
  return 1;
}

auto textValue(const char *text) {
  return [text](MacroVar &entry) { return (entry.text = TV_DuplicateString(nullptr, text ? text : "")) != nullptr; };
}

auto integerValue(int32_t value) {
  return [value](MacroVar &entry) {
    entry.integer = value;
    return true;
  };
}

auto coordValue(COORD value, uint16_t unit) {
  return [=](MacroVar &entry) {
    double size = 0;
    getunitconv(unit, &size, nullptr, nullptr);
    entry.decimal = static_cast<float>(static_cast<double>(value) / size);
    return true;
  };
}

// A divisor of 0 has no quotient: the value is refused.
auto decimalValue(int32_t value, uint16_t divisor) {
  return [=](MacroVar &entry) {
    if (divisor == 0) return false;
    entry.decimal = static_cast<float>(static_cast<double>(value) / divisor);
    return true;
  };
}

// Moves the entries of an array into the entry's own list.
auto arrayValue(MacroArray *array) {
  return [array](MacroVar &entry) {
    if (!array || !(entry.entries = OS_CreateListA(nullptr))) return false;
    moveEntries(array->entries, entry.entries);
    return true;
  };
}

// Variables are always named.
template <class Fill>
int32_t setVariable(apphandle app, const char *name, uint16_t kind, Fill fill) {
  if (!app || !name) return 0;
  return appendEntry(app->resultvariables, name, kind, fill);
}

template <class Fill>
int32_t addArrayEntry(MacroArray *array, const char *name, uint16_t kind, Fill fill) {
  return array ? appendEntry(array->entries, name, kind, fill) : 0;
}

// ---------------------------------------------------------------------------
// Macro text.

size_t lineEndLength(std::string_view text) {
  if (text.starts_with('\r') || text.starts_with('\n')) return 1;
  return text.starts_with(macros::kLineSeparator) ? macros::kLineSeparator.size() : 0;
}

// Makes a command of one line of macro text, when the line holds a word.
void appendLine(apphandle app, List *macro, std::string_view line) {
  auto *copy = static_cast<char *>(OS_AllocateMemory(line.size() + 1));
  if (!copy) return;
  std::memcpy(copy, line.data(), line.size());
  char **words = nullptr;
  const int32_t count = OS_CreateArgv(copy, &words);
  OS_FreeMemory(copy);
  if (MacroCmd *cmd = commandOf(app, count, words)) holdIn(macro, cmd);
  OS_DestroyArgv(count, words);  // a line of blanks still has its empty array
}

// The written length of a word in macro text.
size_t macroWordLength(const char *word) {
  macros::CountingSink counter;
  macros::putMacroWord(counter, word);
  return counter.count();
}

constexpr std::string_view kMacroLineEnd = "\r\n";

// Writes one command as a line of macro text; false when a word (with what
// must follow it) no longer fits, the text then ending after the last word
// that did.
bool extractCommand(const MacroCmd &cmd, macros::Sink &out) {
  for (void *node = OS_FirstNode(cmd.words); node; node = OS_NextNode(node)) {
    const bool last = !OS_NextNode(node);
    if (!out.fits(macroWordLength(wordOf(node)) + (last ? kMacroLineEnd.size() : 1))) return false;
    macros::putMacroWord(out, wordOf(node));
    if (!last) out.put(' ');
  }
  if (!out.fits(kMacroLineEnd.size())) return false;
  out.put(kMacroLineEnd);
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Command lines and execution.

MacroCmd *TV_BeginCmd(apphandle app, const char *name) {
  if (!app) return nullptr;
  auto *cmd = static_cast<MacroCmd *>(OS_CreateNodeA(sizeof(MacroCmd), nullptr));
  if (!cmd) return nullptr;
  cmd->app = app;
  cmd->words = OS_CreateListA(nullptr);
  if (!cmd->words || !addWord(cmd->words, name)) {
    destroyCommand(cmd);
    return nullptr;
  }
  return cmd;
}

int32_t TV_AddCmdStr(MacroCmd *cmd, const char *word) { return cmd && addWord(cmd->words, word) ? 1 : 0; }

int32_t TV_AddCmdInt(MacroCmd *cmd, int32_t value) {
  char text[TV_ITOA_SIZE];
  TV_ItoA(value, text);
  return TV_AddCmdStr(cmd, text);
}

int32_t TV_EndCmd(MacroCmd *cmd) {
  if (!cmd) return 0;
  cmd->flags |= CMDFLAG_COMPLETE;
  return 1;
}

// A command whose argument vector cannot be had is not run; it is consumed
// all the same, since the caller cannot tell this 0 from a handler's.
int32_t TV_ExecuteCmd(MacroCmd *cmd) {
  if (!cmd) return 0;
  cmd->flags |= CMDFLAG_COMPLETE;
  apphandle app = cmd->app;
  int32_t answer = 0;
  {
    WordVector words(cmd->words);
    if (words.ready()) {
      app->flags &= ~APPFLAG_RESULTS;
      answer = executemacro(app, words.count(), words.data());
      // Tested after the handler ran: the command that starts recording is
      // recorded, the one that stops it is not.
      if ((app->flags & APPFLAG_RECORDING) && !(cmd->flags & CMDFLAG_HELD)) record(*app, cmd);
    }
  }
  if (!(cmd->flags & CMDFLAG_HELD)) destroyCommand(cmd);
  return answer;
}

void TV_FreeCmd(MacroCmd *cmd) {
  if (cmd && !(cmd->flags & CMDFLAG_HELD)) destroyCommand(cmd);
}

int32_t TV_RecordCmd(MacroCmd *cmd) {
  if (!cmd) return 0;
  if (cmd->flags & CMDFLAG_HELD) return 1;
  cmd->flags |= CMDFLAG_COMPLETE;
  if (!cmd->app->recordedmacro) {
    destroyCommand(cmd);
    return 0;
  }
  record(*cmd->app, cmd);
  return 1;
}

int32_t executemacro(apphandle app, int32_t count, char **words) {
  if (!app || count < 1 || !words || !words[0]) return 0;
  writeExecuteLine(app, count, words);
  int32_t index = 0;
  if (findmacro(&index, words[0], app->macrotable, static_cast<int32_t>(app->macrocount))) {
    TV_MacroFunc handler = app->macrotable[index].func;
    return handler ? answerOf(handler(count, words)) : 0;
  }
  if (findtvmacro(&index, words[0], app->appmacrotable, static_cast<int32_t>(app->appmacrocount))) {
    TV_AppMacroFunc handler = app->appmacrotable[index].func;
    return handler ? answerOf(handler(app, count, words)) : 0;
  }
  return 0;
}

int32_t TV_CreateArg(apphandle, const char *text, char ***words) { return OS_CreateArgv(text, words); }

void TV_DestroyArg(apphandle, int32_t count, char **words) { OS_DestroyArgv(count, words); }

// The template parser counts words in 16 bits; words beyond are not looked at.
int32_t TV_ParseArg(apphandle, int32_t count, char **words, uintptr_t *slots, const char *argtemplate) {
  const auto used = static_cast<uint16_t>(count < 0 ? 0 : count > UINT16_MAX ? UINT16_MAX : count);
  return static_cast<int16_t>(OS_ParseArgv(used, words, slots, argtemplate));
}

int32_t sortmacrotable(apphandle app, MacroCommand *table) { return sortCommandTable(app, table); }

int32_t sorttvmacrotable(apphandle app, AppMacroCommand *table) { return sortCommandTable(app, table); }

int32_t findmacro(int32_t *index, const char *name, const MacroCommand *table, int32_t count) {
  return findEntry(index, name, table, count);
}

int32_t findtvmacro(int32_t *index, const char *name, const AppMacroCommand *table, int32_t count) {
  return findEntry(index, name, table, count);
}

int32_t findintmacro(int32_t *index, const char *name, const AppMacroCommand *table, int32_t count) {
  return findEntry(index, name, table, count);
}

// ---------------------------------------------------------------------------
// Results, variables and arrays.

int32_t TV_SetCmdResultStr(apphandle app, const char *text) {
  if (!app) return 0;
  if (!resultsWanted(*app)) return 1;
  discardResult(*app);
  if (!text) return 1;
  char *copy = TV_DuplicateString(app, text);
  if (!copy) return 0;
  app->cmdresult = reinterpret_cast<uintptr_t>(copy);
  app->resultkind = CMDRESULT_TEXT;
  return 1;
}

int32_t TV_SetCmdResultInt(apphandle app, int32_t value) {
  if (!app) return 0;
  if (!resultsWanted(*app)) return 1;
  discardResult(*app);
  app->cmdresult = static_cast<uintptr_t>(static_cast<intptr_t>(value));
  app->resultkind = CMDRESULT_INT;
  return 1;
}

int32_t TV_SetCmdResultArray(apphandle app, MacroArray *array) {
  if (!app) return 0;
  if (!resultsWanted(*app)) return 1;
  discardResult(*app);
  if (!array) return 1;
  List *entries = OS_CreateListA(nullptr);
  if (!entries) return 0;
  moveEntries(array->entries, entries);
  app->cmdresult = reinterpret_cast<uintptr_t>(entries);
  app->resultkind = CMDRESULT_ARRAY;
  return 1;
}

void destroycmdresult(apphandle app) {
  if (app) discardResult(*app);
}

int32_t TV_SetMacroVarStr(apphandle app, const char *name, const char *text) {
  return setVariable(app, name, MACROVAR_TEXT, textValue(text));
}

int32_t TV_SetMacroVarInt(apphandle app, const char *name, int32_t value) {
  return setVariable(app, name, MACROVAR_INT, integerValue(value));
}

int32_t TV_SetMacroVarCOORD(apphandle app, const char *name, COORD value, uint16_t unit) {
  return setVariable(app, name, MACROVAR_DEC, coordValue(value, unit));
}

int32_t TV_SetMacroVarDec(apphandle app, const char *name, int32_t value, uint16_t divisor) {
  return setVariable(app, name, MACROVAR_DEC, decimalValue(value, divisor));
}

int32_t TV_SetMacroVarArray(apphandle app, const char *name, MacroArray *array) {
  return setVariable(app, name, MACROVAR_ARRAY, arrayValue(array));
}

MacroArray *TV_BeginMacroArray(apphandle) {
  auto *array = static_cast<MacroArray *>(OS_AllocateMemory(sizeof(MacroArray)));
  if (!array) return nullptr;
  if (!(array->entries = OS_CreateListA(nullptr))) {
    OS_FreeMemory(array);
    return nullptr;
  }
  return array;
}

int32_t TV_EndMacroArray(MacroArray *) { return 1; }

void TV_FreeMacroArray(MacroArray *array) {
  if (!array) return;
  freeEntries(array->entries);
  OS_DestroyList(array->entries);
  OS_FreeMemory(array);
}

int32_t TV_AddMacroArrayStr(MacroArray *array, const char *name, const char *text) {
  return addArrayEntry(array, name, MACROVAR_TEXT, textValue(text));
}

int32_t TV_AddMacroArrayInt(MacroArray *array, const char *name, int32_t value) {
  return addArrayEntry(array, name, MACROVAR_INT, integerValue(value));
}

int32_t TV_AddMacroArrayCOORD(MacroArray *array, const char *name, COORD value, uint16_t unit) {
  return addArrayEntry(array, name, MACROVAR_DEC, coordValue(value, unit));
}

int32_t TV_AddMacroArrayDec(MacroArray *array, const char *name, int32_t value, uint16_t divisor) {
  return addArrayEntry(array, name, MACROVAR_DEC, decimalValue(value, divisor));
}

int32_t TV_AddMacroArrayArray(MacroArray *array, const char *name, MacroArray *nested) {
  return addArrayEntry(array, name, MACROVAR_ARRAY, arrayValue(nested));
}

void clearmacrovarlist(List *list) { freeEntries(list); }

// ---------------------------------------------------------------------------
// Macros.

List *TV_CreateMacro(apphandle app, const char *text) {
  if (!app) return nullptr;
  List *macro = OS_CreateListA(nullptr);
  if (!macro || !text) return macro;
  std::string_view rest(text);
  while (!rest.empty()) {
    while (const size_t end = lineEndLength(rest)) rest.remove_prefix(end);
    size_t length = 0;
    while (length < rest.size() && !lineEndLength(rest.substr(length))) ++length;
    if (length > 0) appendLine(app, macro, rest.substr(0, length));
    rest.remove_prefix(length);
  }
  return macro;
}

// The recorded macro is played from a copy: a handler may switch recording
// on, which empties the recorded macro while it is being played.
int32_t TV_PlayMacro(apphandle app, List *macro) {
  if (!app) return 0;
  List *copy = nullptr;
  if (!macro && !(macro = copy = copyMacro(app->recordedmacro))) return 0;
  const uint32_t playing = app->flags & APPFLAG_PLAYING;  // a macro may play another
  app->flags |= APPFLAG_PLAYING;
  for (void *cmd = OS_FirstNode(macro); cmd; cmd = OS_NextNode(cmd)) TV_ExecuteCmd(static_cast<MacroCmd *>(cmd));
  app->flags = (app->flags & ~APPFLAG_PLAYING) | playing;
  TV_FreeMacro(copy);
  return 1;
}

int32_t TV_ExtractMacro(List *macro, char *buffer, int32_t size) {
  if (!buffer || size <= 0) return 0;
  macros::BufferSink out(buffer, static_cast<size_t>(size));
  for (void *cmd = OS_FirstNode(macro); cmd; cmd = OS_NextNode(cmd))
    if (!extractCommand(*static_cast<MacroCmd *>(cmd), out)) break;
  return static_cast<int32_t>(out.used());
}

// The text and its terminator. Saturates: a macro too long to count can
// never fit a buffer.
int32_t TV_MacroLength(List *macro) {
  macros::CountingSink counter;
  for (void *cmd = OS_FirstNode(macro); cmd; cmd = OS_NextNode(cmd))
    extractCommand(*static_cast<MacroCmd *>(cmd), counter);
  return counter.count() >= INT32_MAX ? INT32_MAX : static_cast<int32_t>(counter.count() + 1);
}

List *TV_CreateAppMacro(apphandle app) { return TV_CreateAppMacroFunc(app, nullptr); }

List *TV_CreateAppMacroFunc(apphandle app, TV_MacroMergeFunc merge) {
  if (!app) return nullptr;
  List *macro = OS_CreateListA(nullptr);
  if (!macro) return nullptr;
  auto *kept = static_cast<MacroCmd *>(OS_RemoveNodeHead(app->recordedmacro));
  while (kept) {
    auto *next = static_cast<MacroCmd *>(OS_RemoveNodeHead(app->recordedmacro));
    if (next && merge && static_cast<int16_t>(merge(kept->words, next->words)) != 0) {
      destroyCommand(next);
      continue;
    }
    OS_AddNodeTail(macro, kept);
    kept = next;
  }
  return macro;
}

void TV_FreeAppMacro(apphandle app) {
  if (app) clearMacro(app->recordedmacro);
}

void TV_FreeMacro(List *macro) {
  clearMacro(macro);
  OS_DestroyList(macro);
}

// ARexx for the REXX endings; Python for every other path.
// The script goes to a new file beside the old one, under a name nothing
// has yet, and takes the old one's name only when every byte is written: a
// failed save leaves the old script as it was and removes the new file.
int32_t TV_SaveMacro(apphandle app, List *macro, const char *path) {
  if (!app || !path) return 0;
  if (!macro) macro = app->recordedmacro;
  char folder[TV_PATHSIZE], fresh[TV_PATHSIZE];
  if (!OS_GetFilePath(path, folder, sizeof folder)) return 0;
  static uint32_t serial = 0;
  bool named = false;
  for (int attempt = 0; attempt < 100 && !named; ++attempt) {
    char name[40];
    TV_sprintf(name, sizeof name, ".tvmacro-%u-%u", static_cast<uint32_t>(getpid()), ++serial);
    named = OS_MakePath(folder, name, fresh, sizeof fresh) && !OS_DoesFileExist(fresh);
  }
  if (!named) return 0;
  FileHandle *file = TV_OpenFile(app, fresh, OSFILE_MODE_CREATE, TAG_END);
  if (!file) return 0;
  const bool arexx =
      TV_stricmptail(path, ".arexx") == 0 || TV_stricmptail(path, ".rexx") == 0 || TV_stricmptail(path, ".rx") == 0;
  const int32_t saved = arexx ? savearexx(app, macro, file, path) : savepython(app, macro, file, path);
  const int32_t written = saved && TV_FlushFile(file) ? saved : 0;
  TV_CloseFile(file);
  if (written && OS_ReplaceFile(fresh, path)) return written;
  OS_DeleteFile(fresh);
  return 0;
}
