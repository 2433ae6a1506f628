// The frame of a language engine: its entry and exit, its instance per
// module list, and the calls of its function list. Built into each engine
// with LANGUAGE_NAME, LANGUAGE_RULES and LANGUAGE_CAPITALS of its folder.
#include <cstring>

#include "LangEngine.h"
#include "LangFormat.h"
#include "TalvenorModule.h"

namespace lang = talvenor::lang;

namespace {

// The caller passes the address of a uint16_t under kTagFlag for the found or not found answer,
// and a List under kTagList for suggestions. Tags are matched by number, so both values must agree
// with the ones callers use.
constexpr uint32_t kTagFlag = TAG_USER + 0xFB;
constexpr uint32_t kTagList = TAG_USER + 0xFC;

#ifndef LANGUAGE_RULES
// A build that sets no LANGUAGE_RULES gets 0: the string table code below drops out, and hyphenate
// works from patterns instead of rules.
#define LANGUAGE_RULES 0
#endif
#ifndef LANGUAGE_CAPITALS
#define LANGUAGE_CAPITALS 1
#endif

// One constant record serves all instances of the engine; initinstance stores its address, so an
// instance must not free it. The values are given by position, so a change in the order of
// Language's fields has to be followed here.
const lang::Language kLanguage = {LANGUAGE_NAME, LANGUAGE_RULES != 0, LANGUAGE_CAPITALS, LANGUAGE_RULES != 0};

#if LANGUAGE_RULES
// American keeps string tables 102 and 103 of its resource file while it is
// loaded: only their presence decides whether it starts.
char **stringTables[2];
// Paired by index with stringTables: slot 0 belongs to table 102, slot 1 to table 103. newinit
// fills both and cleanup frees them.
int32_t stringCounts[2];
#endif

// Without the tag the default 0 becomes a null pointer, which the commands test before use.
lang::LangInstance *instanceOf(const TagItem *tags) {
  return reinterpret_cast<lang::LangInstance *>(TVModule_Tag(tags, MODTAG_Instance, 0));
}

// What the pointer means depends on the command: a handle for hyphenation, a length and text block
// for a spelling word, a path for an export. Nothing is checked here, so each command must cast to
// its own type.
void *objectOf(const TagItem *tags) { return reinterpret_cast<void *>(TVModule_Tag(tags, MODTAG_Object, 0)); }

// The flag is optional: without its tag nothing is written. Exactly 16 bits are stored, so the
// caller's variable must be a uint16_t.
void setFlag(const TagItem *tags, uint16_t value) {
  if (auto *flag = reinterpret_cast<uint16_t *>(TVModule_Tag(tags, kTagFlag, 0))) *flag = value;
}

// A spelling word: {u32 byte length, command string} at an address.
std::vector<uint32_t> spellingWord(const void *object) {
  const auto *block = static_cast<const uint8_t *>(object);
  uint32_t length = 0;
  // Copied bytewise because the block need not be aligned for a uint32_t. The length leaves out
  // its own four bytes: with length 5 the text is bytes 4 to 8 of the block.
  std::memcpy(&length, block, sizeof length);
  return lang::charactersOf(block + sizeof length, length);
}

// Every line, the last included, ends in CR LF, and an empty string gives a bare CR LF: "ab" and
// "" make 6 bytes. The whole text is built in memory first and handed to replaceFile in one call.
bool writeLines(lang::LangInstance &instance, const char *path, const std::vector<std::string> &lines) {
  std::vector<uint8_t> bytes;
  for (const std::string &line : lines) {
    bytes.insert(bytes.end(), line.begin(), line.end());
    bytes.insert(bytes.end(), {'\r', '\n'});
  }
  return lang::replaceFile(instance.app, path, bytes, IFF_ID('T', 'E', 'X', 'T'));
}

// ------------------------------------------------------------------ hyphenation

uintptr_t HyphenateWord(apphandle, const TagItem *tags) {
  lang::LangInstance *instance = instanceOf(tags);
  auto handle = static_cast<MHandle>(objectOf(tags));
  std::vector<uint8_t> word, out;
  if (!instance || !handle || !lang::readHandle(handle, word)) return 0;
  lang::hyphenate(*instance, word, out);
  // An empty result means hyphenate had nothing to put in, for instance for a word that is too
  // short: the handle keeps its text and the call still succeeds. Only a failed write gives 0
  // here.
  return out.empty() || lang::writeHandle(handle, out) ? 1 : 0;
}

// Looks the word up in the exceptions alone, never in patterns or rules. The user's dictionary
// comes first, so its entry wins over one in the main dictionary. The minimums before and after a
// break are 1 here, not the settings that hyphenate takes from the word.
uintptr_t FindHyphenation(apphandle, const TagItem *tags) {
  lang::LangInstance *instance = instanceOf(tags);
  auto handle = static_cast<MHandle>(objectOf(tags));
  std::vector<uint8_t> word, out;
  if (!instance || !handle || !lang::readHandle(handle, word)) return 0;
  std::vector<uint32_t> characters = lang::charactersOf(word.data(), word.size());
  if (characters.empty()) return 0;
  // A longer word is cut, not refused, so the lookup is made with its first kMaxWordLetters
  // characters.
  if (characters.size() > static_cast<size_t>(lang::kMaxWordLetters)) characters.resize(lang::kMaxWordLetters);
  lang::loadhyphenation(*instance);
  for (const lang::LangDict *dict : {&instance->userHyphen, &instance->mainHyphen})
    if (lang::findhyphenexception(*instance, *dict, characters.data(), characters.size(), &out, 1, 1)) {
      // Set before the handle is written: the flag can be 1 while the call answers 0 because the
      // write failed.
      setFlag(tags, 1);
      return lang::writeHandle(handle, out) ? 1 : 0;
    }
  setFlag(tags, 0);
  return 1;
}

// Edits go to the user's dictionary in memory; SaveEdits is the command that writes them out. The
// helper's result is passed on as the answer.
uintptr_t AddHyphenation(apphandle, const TagItem *tags) {
  lang::LangInstance *instance = instanceOf(tags);
  auto handle = static_cast<MHandle>(objectOf(tags));
  std::vector<uint8_t> entry;
  if (!instance || !handle || !lang::readHandle(handle, entry)) return 0;
  lang::loadhyphenation(*instance);
  return static_cast<uintptr_t>(lang::addhyphenexception(instance->userHyphen, entry.data(), entry.size()));
}

// Only the user's dictionary is edited, so a word that also stands in the main one is still found
// there by FindHyphenation.
uintptr_t DeleteHyphenation(apphandle, const TagItem *tags) {
  lang::LangInstance *instance = instanceOf(tags);
  auto handle = static_cast<MHandle>(objectOf(tags));
  std::vector<uint8_t> entry;
  if (!instance || !handle || !lang::readHandle(handle, entry)) return 0;
  lang::loadhyphenation(*instance);
  return static_cast<uintptr_t>(lang::deletehyphenexception(instance->userHyphen, entry.data(), entry.size()));
}

// The index holds offsets into data. At an offset stands the entry's count, and its content
// follows: an entry at offset 10 with count 4 has its content at 11 to 14. Lines come out in index
// order.
void exceptionLines(const lang::LangInstance &instance, const lang::LangDict &dict, std::vector<std::string> &lines) {
  for (uint32_t offset : dict.index)
    lines.push_back(lang::exceptionLine(instance.app, dict.data.data() + offset + 1, dict.data[offset]));
}

uintptr_t ExportHyphenation(apphandle, const TagItem *tags) {
  lang::LangInstance *instance = instanceOf(tags);
  const auto *path = static_cast<const char *>(objectOf(tags));
  if (!instance || !path) return 0;
  lang::loadhyphenation(*instance);
  std::vector<std::string> lines;
  exceptionLines(*instance, instance->mainHyphen, lines);
  // The empty line parts the main entries from the user's. It is written even when a dictionary
  // has no entries, so the division stays recognisable.
  lines.emplace_back();
  exceptionLines(*instance, instance->userHyphen, lines);
  return writeLines(*instance, path, lines) ? 1 : 0;
}

// ------------------------------------------------------------------ spelling

uintptr_t SuggestSpelling(apphandle, const TagItem *tags) {
  lang::LangInstance *instance = instanceOf(tags);
  const void *object = objectOf(tags);
  auto *list = reinterpret_cast<List *>(TVModule_Tag(tags, kTagList, 0));
  // Either output is enough: a flag alone asks for a plain check, a list asks for suggestions too.
  // With neither there is nowhere to put an answer.
  if (!instance || !object || (!list && !TVModule_Tag(tags, kTagFlag, 0))) return 0;
  lang::loadspelling(*instance);
  const std::vector<uint32_t> word = spellingWord(object);
  // A word found in either dictionary leaves the list untouched, not cleared, so the caller should
  // go by the flag before reading the list.
  if (lang::findword(instance->userSpelling, word) || lang::findword(instance->mainSpelling, word)) {
    setFlag(tags, 1);
    return 1;
  }
  setFlag(tags, 0);
  if (list) {
    // Cleared once, before both calls, so that the user's suggestions join those of the main
    // dictionary.
    TV_ClearList(list);
    lang::getsuggestions(*instance, instance->mainSpelling, word, list);
    lang::getsuggestions(*instance, instance->userSpelling, word, list);
  }
  return 1;
}

uintptr_t AddSpelling(apphandle, const TagItem *tags) {
  lang::LangInstance *instance = instanceOf(tags);
  const void *object = objectOf(tags);
  if (!instance || !object) return 0;
  lang::loadspelling(*instance);
  lang::addspelling(*instance, spellingWord(object));
  return 1;
}

uintptr_t DeleteSpelling(apphandle, const TagItem *tags) {
  lang::LangInstance *instance = instanceOf(tags);
  const void *object = objectOf(tags);
  if (!instance || !object) return 0;
  lang::loadspelling(*instance);
  return static_cast<uintptr_t>(lang::deletespelling(*instance, spellingWord(object)));
}

// Walks slots, not offsets as exceptionLines does, because entryCharacters takes the position in
// the index.
void spellingLines(const lang::LangInstance &instance, const lang::LangDict &dict, std::vector<std::string> &lines) {
  for (size_t slot = 0; slot < dict.index.size(); ++slot)
    lines.push_back(lang::nativeText(instance.app, lang::entryCharacters(dict, slot)));
}

uintptr_t ExportSpelling(apphandle, const TagItem *tags) {
  lang::LangInstance *instance = instanceOf(tags);
  const auto *path = static_cast<const char *>(objectOf(tags));
  if (!instance || !path) return 0;
  lang::loadspelling(*instance);
  std::vector<std::string> lines;
  spellingLines(*instance, instance->mainSpelling, lines);
  lines.emplace_back();
  spellingLines(*instance, instance->userSpelling, lines);
  return writeLines(*instance, path, lines) ? 1 : 0;
}

// ------------------------------------------------------------------ edits

// Answers 0 when a changed dictionary could not be written: its edits stay
// in memory, marked changed, for the next save.
uintptr_t SaveEdits(apphandle, const TagItem *tags) {
  lang::LangInstance *instance = instanceOf(tags);
  if (!instance) return 0;
  // Shared by both saves, which always both run: trouble with the hyphenation does not keep the
  // spelling from being saved.
  bool failed = false;
  lang::savehyphenation(*instance, failed);
  lang::savespelling(*instance, failed);
  return failed ? 0 : 1;
}

// Without an instance there is nothing to cancel, so this answers 1 where the other commands here
// answer 0.
uintptr_t CancelEdits(apphandle, const TagItem *tags) {
  if (lang::LangInstance *instance = instanceOf(tags)) lang::cancelhyphenedit(*instance);
  return 1;
}

}  // namespace

// The nothrow form turns lack of memory into a null return instead of an exception passing into
// the caller. No dictionary is loaded here; the commands call the load functions themselves.
void *initinstance(apphandle app, const TagItem *) {
  auto *instance = new (std::nothrow) lang::LangInstance{};
  if (!instance) return nullptr;
  instance->app = app;
  instance->language = &kLanguage;
  return instance;
}

// Both free calls work on the record, so they must come before the delete.
void cleanupinstance(apphandle, void *record) {
  auto *instance = static_cast<lang::LangInstance *>(record);
  if (!instance) return;
  lang::freehyphenation(*instance);
  lang::freespelling(*instance);
  delete instance;
}

// Undoes newinit in reverse: the string tables go first, while the system that TV_SystemInit set
// up is still there.
void cleanup() {
#if LANGUAGE_RULES
  for (int i = 0; i < 2; ++i) TV_FreeStringTable(&stringTables[i], &stringCounts[i]);
#endif
  TV_SystemCleanup();
}

// Pairs each command number with its handler. TVMODULE_END closes the list, so new entries go
// above it.
const ModuleFunction cmd[] = {
    TVMODULE_FUNCTION(MODCMD_HyphenateWord, HyphenateWord),
    TVMODULE_FUNCTION(MODCMD_LocalizeGlyph, LocalizeGlyph),
    TVMODULE_FUNCTION(MODCMD_LocalizeString, LocalizeString),
    TVMODULE_FUNCTION(MODCMD_GetIndexTopicArray, GetIndexTopicArray),
    TVMODULE_FUNCTION(MODCMD_FormatNumber, FormatNumber),
    TVMODULE_FUNCTION(MODCMD_FormatDate, FormatDate),
    TVMODULE_FUNCTION(MODCMD_FormatTime, FormatTime),
    TVMODULE_FUNCTION(MODCMD_FormatRevision, FormatRevision),
    TVMODULE_FUNCTION(MODCMD_FindHyphenation, FindHyphenation),
    TVMODULE_FUNCTION(MODCMD_AddHyphenation, AddHyphenation),
    TVMODULE_FUNCTION(MODCMD_DeleteHyphenation, DeleteHyphenation),
    TVMODULE_FUNCTION(MODCMD_ExportHyphenation, ExportHyphenation),
    TVMODULE_FUNCTION(MODCMD_Save, SaveEdits),
    TVMODULE_FUNCTION(MODCMD_CancelEdits, CancelEdits),
    TVMODULE_FUNCTION(MODCMD_SuggestSpelling, SuggestSpelling),
    TVMODULE_FUNCTION(MODCMD_AddSpelling, AddSpelling),
    TVMODULE_FUNCTION(MODCMD_DeleteSpelling, DeleteSpelling),
    TVMODULE_FUNCTION(MODCMD_ExportSpelling, ExportSpelling),
    TVMODULE_FUNCTION(MODCMD_InitInstance, initinstance),
    TVMODULE_FUNCTION(MODCMD_CleanupInstance, cleanupinstance),
    TVMODULE_FUNCTION(MODCMD_Cleanup, cleanup),
    TVMODULE_END,
};

// newinit returns the address of this list, so it has static storage and outlives that call.
const TagItem mi[] = {
    {MODINFO_Type, MODTYPE_ENGINE},
    {MODINFO_SubTypes, MODSUB_ENGINE_LANGUAGE},
    {MODINFO_Name, TVMODULE_TEXT(LANGUAGE_NAME)},
    {MODINFO_DisplayName, TVMODULE_TEXT(LANGUAGE_NAME)},
    {MODINFO_Author, TVMODULE_TEXT("Vellumet5")},
    {MODINFO_Copyright, TVMODULE_TEXT("The Vellumet5 authors")},
    {MODINFO_Functions, TVMODULE_LIST(cmd)},
    // The instance is a bare record that no list opening needs at once: a
    // start need not load every language to list it.
    {MODINFO_DeferredInstance, 1},
    {TAG_END, 0},
};

// The version text is joined from adjacent literals, so LANGUAGE_NAME must be defined as a quoted
// string. The date stands both there and in APPATTR_Date; change the two together.
const TagItem modtags[] = {
    {APPATTR_Name, TVMODULE_TEXT(LANGUAGE_NAME)},
    {APPATTR_Version, TVMODULE_TEXT("$VER: " LANGUAGE_NAME " 1.0 (15.12.2026)")},
    {APPATTR_Date, TVMODULE_TEXT("15.12.2026")},
    {APPATTR_ProgramFolder, reinterpret_cast<uintptr_t>(FOLDER_ENGINES)},
    {APPATTR_Author, TVMODULE_TEXT("Vellumet5")},
    {APPATTR_Copyright, TVMODULE_TEXT("The Vellumet5 authors")},
    {TAG_END, 0},
};

// Answers the module's description, or null when it can't start. Each failure after TV_SystemInit
// has to call TV_SystemCleanup before returning.
const TagItem *newinit(apphandle app, uint32_t interface) {
  (void)app;
  if (!TV_SystemInit()) return nullptr;
  if (interface != TVMODULE_INTERFACE) {
    TV_SystemCleanup();
    return nullptr;
  }
#if LANGUAGE_RULES
  const TagItem table[] = {{STRTABLE_Name, TVMODULE_TEXT(LANGUAGE_NAME)},
                           {STRTABLE_Folder, reinterpret_cast<uintptr_t>(FOLDER_ENGINES)},
                           {TAG_END, 0}};
  for (int i = 0; i < 2; ++i)
    if (!TV_GetStringTableAH(app, &stringTables[i], &stringCounts[i], 102 + static_cast<uint32_t>(i), table)) {
      // Frees both slots whichever load failed. If table 103 fails, slot 0 already holds table
      // 102; if 102 fails, slot 1 still has the null and 0 that statics start with.
      for (int k = 0; k < 2; ++k) TV_FreeStringTable(&stringTables[k], &stringCounts[k]);
      TV_SystemCleanup();
      return nullptr;
    }
#endif
  return mi;
}
