// The code every language engine shares: the instance and dictionary
// records, word items, the exception and spelling dictionaries, pattern and
// rule hyphenation. Each engine is this code with its language's record.
#ifndef TALVENOR_LANG_ENGINE_H
#define TALVENOR_LANG_ENGINE_H

#include <cstdint>
#include <string>
#include <vector>

#include "TalvenorApp.h"

namespace talvenor::lang {

// Text command codes the engines read and write in words.
constexpr uint32_t kTextHyphen = 76;          // a break; payload: its priority
constexpr uint32_t kTextHyphen2 = 77;         // a break that export writes as one too
constexpr uint32_t kTextHyphenLanguage = 79;  // the hyphenation settings
constexpr uint32_t kHyphenFlags = 1;
constexpr uint32_t kPositionFlags = 0xC;  // a command holding a text position

constexpr int kMaxWordLetters = 100;
constexpr int kMaxRunLetters = 60;
constexpr size_t kMaxEntryBytes = 255;
constexpr int kMaxClasses = 127;
constexpr size_t kRecordMargin = 256;

// What sets one language apart from the others.
struct Language {
  const char *name;
  bool rules;               // hyphenates by rules (American), not patterns
  uint16_t capitalsMode;    // default capitals mode: 1 leaves capitalised words whole
  bool byteExceptionFiles;  // exception text files hold one character a byte
};

// A dictionary: entries {u8 length, bytes} and an index of their offsets in
// sorted order; spelling dictionaries keep each entry's sound key beside it.
struct LangDict {
  uint16_t changed = 0;
  uint16_t loaded = 0;
  std::vector<uint8_t> data;
  std::vector<uint32_t> index;
  std::vector<uint32_t> keys;
};

struct LangInstance {
  apphandle app = nullptr;
  const Language *language = nullptr;
  LangDict mainSpelling, userSpelling, mainHyphen, userHyphen;
  uint16_t patternsTried = 0;
  uint16_t patternsReady = 0;
  uint16_t rowWidth = 0;
  uint8_t lowClasses[256] = {};
  uint8_t highClasses[256] = {};
  uint32_t highBase = 0;
  std::vector<int32_t> trie;
  std::vector<uint8_t> operations;
  // Where the supplied files and the user's dictionaries are: folder ids or
  // paths; the run tree's Engines and the user's Dictionaries by default.
  const char *enginesFolder = FOLDER_ENGINES;
  const char *dictionariesFolder = FOLDER_DICTIONARIES;
};

// ------------------------------------------------------------------ words

// One item of a command string: a character or a whole command.
struct Item {
  bool command = false;
  uint32_t value = 0;  // the character, or the command's code
  uint32_t flags = 0;
  const uint8_t *start = nullptr;
  const uint8_t *payload = nullptr;
  uint32_t payloadLength = 0;
  const uint8_t *end = nullptr;
};

// Reads the item at `cursor` (never past `end`); false at the end or at
// bytes that are no whole item.
bool nextItem(const uint8_t *&cursor, const uint8_t *end, Item &item);
// The characters of a command string, commands passed over.
std::vector<uint32_t> charactersOf(const uint8_t *bytes, size_t length);
void appendVnum(std::vector<uint8_t> &out, uint32_t value);
void appendCharacters(std::vector<uint8_t> &out, const std::vector<uint32_t> &characters);
void appendHyphen(std::vector<uint8_t> &out, uint32_t priority);
uint32_t lower(uint32_t character);

// The word of a memory handle {u32 length, command string}.
bool readHandle(MHandle handle, std::vector<uint8_t> &bytes);
bool writeHandle(MHandle handle, const std::vector<uint8_t> &bytes);

// ------------------------------------------------------------------ files

// The file of the language with that suffix ("Deutsch.Spelling").
std::string fileName(const LangInstance &instance, const char *suffix);
// The whole file in the folder; false when it is missing or unreadable.
bool readFile(const LangInstance &instance, const char *folder, const std::string &name, std::vector<uint8_t> &bytes);
// Writes the file whole, replacing the old one only once the new one is
// ready; false when it could not be written.
bool writeFile(const LangInstance &instance, const char *folder, const std::string &name,
               const std::vector<uint8_t> &bytes);
// Makes `bytes` the whole file at `path` the same way, of that file type
// (0 for none).
bool replaceFile(apphandle app, const char *path, const std::vector<uint8_t> &bytes, uint32_t fileType = 0);
// Writes each changed dictionary of the two to the Dictionaries folder in
// the form given and clears its changed flag; `failed` is set when one
// could not be written (it stays changed).
using DictionaryForm = std::vector<uint8_t> (*)(const LangDict &dict);
void saveDictionaries(LangInstance &instance, LangDict &main, const char *mainSuffix, LangDict &user,
                      const char *userSuffix, DictionaryForm form, bool &failed);
// Big-endian numbers of the IFF forms.
uint32_t bigEndian(const uint8_t *p);
void putBigEndian(std::vector<uint8_t> &out, uint32_t value);
// A user's dictionary: from the Dictionaries folder when the file there is
// not empty, else from the Engines folder.
bool readDictionaryFile(const LangInstance &instance, const std::string &name, std::vector<uint8_t> &bytes);
// Text in the application's current character set.
std::string nativeText(apphandle app, const std::vector<uint32_t> &characters);
// A line of the application's debug output (nothing unless debugging was
// asked for), with the language's name as first argument.
void debugLine(const LangInstance &instance, const char *format, ...);

// ------------------------------------------------------------------ settings

struct HyphenSettings {
  uint32_t minimumWord = 4;
  uint32_t minimumBefore = 2;
  uint32_t minimumAfter = 2;
  uint32_t capitalsMode = 1;
};

// A word as HyphenateWord reads it: its characters and its settings.
struct HyphenWord {
  std::vector<uint32_t> characters;
  HyphenSettings settings;
  bool capitalised = false;  // an upper-case letter was read in capitals mode 1
};
void readHyphenWord(const Language &language, const std::vector<uint8_t> &bytes, HyphenWord &word);
// The word rebuilt with a break of priority 0 before each marked character
// that leaves the minimum letters on both sides; empty when none survives.
void hyphenatedWord(const HyphenWord &word, const std::vector<uint8_t> &marks, std::vector<uint8_t> &out);

// ------------------------------------------------------------------ exceptions

int compareEntries(const uint8_t *a, size_t aLength, const uint8_t *b, size_t bLength);           // vstricmpH
int compareWordToEntry(const uint32_t *word, size_t count, const uint8_t *entry, size_t length);  // vstricmpH2
void loadhyphenation(LangInstance &instance);
void savehyphenation(LangInstance &instance, bool &failed);
void cancelhyphenedit(LangInstance &instance);
void freehyphendict(LangDict &dict);
void freehyphenation(LangInstance &instance);
// 1 on a hit; with `out`, the entry's characters and the breaks that leave
// the minimum letters on both sides.
int findhyphenexception(const LangInstance &instance, const LangDict &dict, const uint32_t *characters, size_t count,
                        std::vector<uint8_t> *out, uint32_t minBefore, uint32_t minAfter);
// 1 when the entry was taken (or was there already), 0 when refused.
int addhyphenexception(LangDict &dict, const uint8_t *entry, size_t length);
int deletehyphenexception(LangDict &dict, const uint8_t *entry, size_t length);
void loadhyphendict(const LangInstance &instance, LangDict &dict, const std::string &name);
std::vector<uint8_t> hyphenDictionaryFile(const LangDict &dict);
void readHyphenText(const LangInstance &instance, LangDict &dict, const uint8_t *bytes, size_t length);
std::string exceptionLine(apphandle app, const uint8_t *entry, size_t length);

// ------------------------------------------------------------------ patterns

uint8_t unicode_to_class(const LangInstance &instance, uint32_t character);
// Compiles the pattern source into the compiled form; false when the source
// has no class section.
bool compilePatterns(LangInstance &instance, const uint8_t *source, size_t length, std::vector<uint8_t> &compiled);
bool build_hyphen_rules(LangInstance &instance);
// Reads a compiled pattern file into the tables; false when it is unusable.
bool readCompiledPatterns(LangInstance &instance, const uint8_t *bytes, size_t length);
void load_hyphen_rules(LangInstance &instance);
void free_hyphen_rules(LangInstance &instance);
// Marks (one per character, 1 = break before it) from the patterns; false
// when there is no usable pattern set or a character has no class.
bool apply_hyphen_rules(LangInstance &instance, const uint32_t *characters, size_t count, std::vector<uint8_t> &marks);
void accumulate_rating(size_t count, const uint8_t *pairs, std::vector<uint8_t> &ratings, size_t offset);
// What a TeX escape stands for: `text` holds the `left` characters after
// the backslash; `taken` receives how many of them the escape used.
enum class EscapeAlert { None, UnknownPair, AtEnd };
uint32_t tex_to_unicode(const uint32_t *text, size_t left, size_t &taken, EscapeAlert &alert);

// ------------------------------------------------------------------ rules

// Marks of the American rules for a word of small letters a to z.
std::vector<uint8_t> ruleMarks(const std::vector<uint32_t> &letters, const HyphenSettings &settings);

// ------------------------------------------------------------------ hyphenation

// HyphenateWord on the bytes of a handle; `out` receives the rewritten word
// when it changes. 1 when handled.
int hyphenate(LangInstance &instance, const std::vector<uint8_t> &word, std::vector<uint8_t> &out);

// ------------------------------------------------------------------ spelling

uint32_t getsoundex(const uint32_t *word, size_t count);
int vstricmp(const uint32_t *word, size_t wordLength, const uint32_t *entry, size_t entryLength);
int vstrIcmp(const uint32_t *word, size_t wordLength, const uint32_t *entry, size_t entryLength);
void loadspelling(LangInstance &instance);
void savespelling(LangInstance &instance, bool &failed);
void freespelldict(LangDict &dict);
void freespelling(LangInstance &instance);
void buildspelldictindex(LangDict &dict);
bool findword(const LangDict &dict, const std::vector<uint32_t> &word);
void addspelling(LangInstance &instance, const std::vector<uint32_t> &word);
int deletespelling(LangInstance &instance, const std::vector<uint32_t> &word);
// Appends the suggestions of one dictionary to the list.
void getsuggestions(const LangInstance &instance, const LangDict &dict, const std::vector<uint32_t> &word,
                    struct List *list);
std::vector<uint32_t> entryCharacters(const LangDict &dict, size_t slot);

}  // namespace talvenor::lang

#endif
