// Program arguments and settings.
//
// A record's configuration is one list of preference items: the settings
// file read at start-up, the command line's arguments over it and the
// built-in defaults under both. Every look-up asks that list, and a module's
// record falls back to its application's. Temporary settings, while loaded,
// answer alone for their record.
#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

#include "TalvenorApp.h"
#include "TalvenorApp_testing.h"
#include "app_internal.h"

namespace {

// Arguments the framework itself reads. RSRCTHEME, RSRCEXPORTTHEME,
// RSRCDEFAULTTHEME and PYTHONLIBRARY are read too, so they are arguments on
// the command line, not files to open; NODISPLAY runs the program without
// windows even where a display could be opened (batch runs).
constexpr const char *kFrameworkKeywords[] = {
    "RSRCFILE",        "RSRCLOCALE",       "RSRCEXPORT",     "RSRCTHEME",       "RSRCEXPORTTHEME", "RSRCDEFAULTTHEME",
    "SCREENDPI",       "CHARACTERSET",     "SETTINGS",       "DEFAULTFONTSPEC", "FILEFILTER",      "SETAPPFRAMESTATE",
    "REQUESTERCENTER", "OPENSCREENBEHIND", "SETCURSORFLASH", "DEBUG",           "DEBUGFILE",       "DEBUGALERT",
    "PORTNAME",        "PYTHONLIBRARY",    "STARTUP",        "CENTERONDCLIP",   "USEASLPATHREQ",   "CREATEFILEICON",
    "NODISPLAY",
};

constexpr AppArgDefault kFrameworkDefaults[] = {
    {"DEFAULTFONTSPEC", "\"MS Sans Serif,10\""},
    {"SETAPPFRAMESTATE", "MAX DEFAULT"},
    {nullptr, nullptr},
};

constexpr std::string_view kSettingsKey = "SETTINGS";

struct ArgvDeleter {
  int32_t count;
  void operator()(char **words) const { OS_DestroyArgv(count, words); }
};

bool equalsIgnoringCase(std::string_view text, std::string_view keyword) {
  return text.size() == keyword.size() &&
         std::ranges::equal(text, keyword, [](char a, char b) { return os_toupper(a) == os_toupper(b); });
}

// ------------------------------------------------------------- look-ups

// The record's temporary settings answer alone while it has them; else its
// arguments, and then its parent's answer.
bool lookUp(apphandle app, const char *key, int32_t *count, char ***words) {
  if (!key) return false;
  for (AppRecord *record = app; record; record = record->parent) {
    if (record->tempsettings) return OS_GetPreferenceItem(record->tempsettings, key, count, words);
    if (OS_GetPreferenceItem(record->arguments, key, count, words)) return true;
  }
  return false;
}

// ------------------------------------------------------------- folders

const char *recordName(apphandle app) { return reinterpret_cast<const char *>(OS_GetNodeAttr(app, NODEATTR_Name)); }

// The settings file of the record in a folder: its name with ".prefs". A
// record whose name would name another folder has none.
bool settingsFileIn(apphandle app, const char *folder, char (&out)[TV_PATHSIZE]) {
  const char *name = recordName(app);
  if (!name || !talvenor::app::isPlainName(name)) return false;
  const std::string file = std::string(name) + APP_SETTINGS_EXTENSION;
  return TV_MakePathAH(app, folder, file.c_str(), out, sizeof out) != nullptr;
}

// ------------------------------------------------------------- settings files

// How reading a settings file went: read, not there to read (missing or
// empty: a file still to be written), or there and not readable.
enum class Reading { Read, Absent, Unreadable };

// Appends a settings file and says on the debug output why one could not be read.
Reading appendSettings(apphandle app, List *list, const char *path, bool quietWhenMissing) {
  if (OS_AppendPreferenceFile(list, path)) return Reading::Read;
  if (!OS_DoesFileExist(path)) {
    if (!quietWhenMissing) TV_dprintf(app, "settings file %s not found\n", path);
    return Reading::Absent;
  }
  if (OS_GetFileSize(path) == 0) {
    TV_dprintf(app, "settings file %s is empty\n", path);
    return Reading::Absent;
  }
  TV_dprintf(app, "settings file %s is not a settings file or cannot be read\n", path);
  return Reading::Unreadable;
}

// The record's own settings file: from the preferences folder, else from the
// application's folder. A file missing from both is the first run, not a fault.
Reading appendDefaultSettings(apphandle app, List *list) {
  char path[TV_PATHSIZE];
  Reading worst = Reading::Absent;
  for (const char *folder : {FOLDER_PREFERENCES, FOLDER_APPLICATION}) {
    if (!settingsFileIn(app, folder, path)) continue;
    const Reading reading = appendSettings(app, list, path, true);
    if (reading == Reading::Read) return reading;
    if (reading == Reading::Unreadable) worst = reading;
  }
  return worst;
}

Reading appendSettingsFile(apphandle app, List *list, const char *path) {
  return path ? appendSettings(app, list, path, false) : appendDefaultSettings(app, list);
}

// Saving to the record's own settings file makes the preferences folder
// when it has gone.
int32_t saveSettingsFile(apphandle app, List *list, const char *path) {
  char defaultPath[TV_PATHSIZE];
  if (!path) {
    if (!TV_CreateFolder(app, FOLDER_PREFERENCES) || !settingsFileIn(app, FOLDER_PREFERENCES, defaultPath)) return 0;
    path = defaultPath;
  }
  if (OS_SavePreferenceFile(list, path)) return 1;
  TV_dprintf(app, "settings file %s cannot be written\n", path);
  return 0;
}

// ------------------------------------------------------------- command line

std::string_view keyOf(std::string_view word) { return word.substr(0, word.find('=')); }

bool isKeyword(apphandle app, std::string_view key) {
  const auto matches = [key](const char *keyword) { return equalsIgnoringCase(key, keyword); };
  if (std::ranges::any_of(kFrameworkKeywords, matches)) return true;
  for (const char **keyword = app->argkeywords; keyword && *keyword; ++keyword)
    if (matches(*keyword)) return true;
  return false;
}

// Splits a settings line (a key and the rest) into an item of the arguments.
void setArgumentLine(apphandle app, const char *line) {
  char **words = nullptr;
  const int32_t count = OS_CreateArgv(line, &words);
  std::unique_ptr<char *, ArgvDeleter> owned(words, {count});
  if (count > 0) OS_SetPreferenceItem(app->arguments, count, words);
}

// The settings file comes first: the one a SETTINGS word names, else the
// application's own. Items the record already holds (from its tags) stay
// unless the file sets them.
void readSettingsFile(apphandle app, int32_t argc, char **argv) {
  for (int32_t i = 1; i < argc; ++i) {
    if (!argv[i]) continue;
    const std::string_view word(argv[i]);
    if (!equalsIgnoringCase(keyOf(word), kSettingsKey)) continue;
    if (word.size() > kSettingsKey.size() + 1) {
      const std::string path(word.substr(kSettingsKey.size() + 1));
      appendSettings(app, app->arguments, path.c_str(), false);
      return;
    }
    break;
  }
  appendDefaultSettings(app, app->arguments);
}

// An argument word KEY=words becomes the item KEY words; double quotes group.
void setArgumentWord(apphandle app, std::string_view word) {
  std::string line(word);
  if (const size_t equals = line.find('='); equals != std::string::npos) line[equals] = ' ';
  setArgumentLine(app, line.c_str());
}

// Any other word names a file to open, with the quotes around it dropped.
void openFileWord(apphandle app, std::string_view word) {
  if (word.find('=') != std::string_view::npos)
    TV_dprintf(app, "%s: not an argument keyword, opened as a file\n", std::string(keyOf(word)).c_str());
  if (word.starts_with('"')) word.remove_prefix(1);
  if (word.ends_with('"')) word.remove_suffix(1);
  if (word.empty()) return;
  postappmsg(app, APPMSG_OPENFILE, reinterpret_cast<uintptr_t>(std::string(word).c_str()));
}

void takeWords(apphandle app, int32_t argc, char **argv) {
  for (int32_t i = 1; i < argc; ++i) {
    if (!argv[i]) continue;
    const std::string_view word(argv[i]);
    if (isKeyword(app, keyOf(word)))
      setArgumentWord(app, word);
    else
      openFileWord(app, word);
  }
}

void applyDefaults(apphandle app, const AppArgDefault *defaults) {
  for (const AppArgDefault *entry = defaults; entry && entry->key; ++entry) {
    if (lookUp(app, entry->key, nullptr, nullptr)) continue;
    const std::string line = std::string(entry->key) + " " + (entry->value ? entry->value : "");
    setArgumentLine(app, line.c_str());
  }
}

// Said once the arguments are changed, whichever way the change returns,
// so that nothing looked up halfway through stays.
struct ArgumentsChange {
  ArgumentsChange() = default;
  ArgumentsChange(const ArgumentsChange &) = delete;
  ArgumentsChange &operator=(const ArgumentsChange &) = delete;
  ~ArgumentsChange() { talvenor::app::argumentsChanged(); }
};

}  // namespace

// ---------------------------------------------------------------------------

int32_t TV_GetAppArgCV(apphandle app, const char *key, int32_t *count, char ***words) {
  return lookUp(app, key, count, words) ? 1 : 0;
}

char *TV_GetAppArgData(apphandle app, const char *key, int32_t index) {
  int32_t count = 0;
  char **words = nullptr;
  if (!lookUp(app, key, &count, &words) || index < 0 || index >= count) return nullptr;
  return words[index];
}

int32_t TV_FindAppArg(apphandle app, const char *key) { return lookUp(app, key, nullptr, nullptr) ? 1 : 0; }

// The words may be those of an item being replaced: the arguments take their
// copy from the temporary item made first, never from the freed words.
int32_t TV_SetAppArgCV(apphandle app, int32_t count, const char *const *words) {
  if (!app || count < 1 || !words || !words[0]) return 0;
  const ArgumentsChange change;
  if (app->tempsettings) {
    if (!OS_SetPreferenceItem(app->tempsettings, count, words)) return 0;
    words = static_cast<PreferenceItem *>(OS_LastNode(app->tempsettings))->words;
  }
  return OS_SetPreferenceItem(app->arguments, count, words);
}

// The key may be an item's own name, freed with the first deletion.
void TV_DeleteAppArg(apphandle app, const char *key) {
  if (!app || !key) return;
  const ArgumentsChange change;
  const std::string copy(key);
  OS_DeletePreferenceItem(app->tempsettings, copy.c_str());
  OS_DeletePreferenceItem(app->arguments, copy.c_str());
}

int32_t TV_SetAppArgData(void) { return 0; }

int32_t TV_FindArg(int32_t count, const char *const *words, const char *keyword) {
  if (!words || !keyword) return 0;
  for (int32_t i = 1; i < count; ++i)
    if (words[i] && OS_stricmp(words[i], keyword) == 0) return i;
  return 0;
}

int32_t TV_LoadSettings(apphandle app, const char *path) {
  const ArgumentsChange change;
  return app && appendSettingsFile(app, app->arguments, path) == Reading::Read ? 1 : 0;
}

int32_t TV_SaveSettings(apphandle app, const char *path) {
  return app ? saveSettingsFile(app, app->arguments, path) : 0;
}

// A file not there yet, or empty, is a settings file still to be written;
// one that is there but does not read is refused, and a list made for it
// goes again, so that nothing reads or overwrites it as if it were empty.
int32_t TV_LoadTempSettings(apphandle app, const char *path) {
  if (!app) return 0;
  const bool made = !app->tempsettings;
  if (made && !(app->tempsettings = OS_CreateListA(nullptr))) return 0;
  const ArgumentsChange change;
  if (appendSettingsFile(app, app->tempsettings, path) != Reading::Unreadable) return 1;
  if (made) TV_FreeTempSettings(app);
  return 0;
}

int32_t TV_SaveTempSettings(apphandle app, const char *path) {
  return app && app->tempsettings ? saveSettingsFile(app, app->tempsettings, path) : 0;
}

int32_t TV_FreeTempSettings(apphandle app) {
  if (!app || !app->tempsettings) return 0;
  const ArgumentsChange change;
  OS_ClearPreferenceList(app->tempsettings);
  OS_DestroyList(app->tempsettings);
  app->tempsettings = nullptr;
  return 1;
}

// Three passes over the words: the settings file, then the arguments and
// the files in command-line order, then the defaults of what is still
// missing (the framework's, then the application's).
void handleappargs(apphandle app, int32_t argc, char **argv, const AppArgDefault *defaults) {
  if (!app) return;
  const ArgumentsChange change;
  if (!argv) argc = 0;
  readSettingsFile(app, argc, argv);
  takeWords(app, argc, argv);
  applyDefaults(app, kFrameworkDefaults);
  applyDefaults(app, defaults);
}
