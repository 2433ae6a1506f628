// Application resources: the two resource handles of every application
// record, language codes and overlays, the language export, the installed
// languages, and string tables loaded as plain arrays.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "TalvenorApp.h"
#include "app_internal.h"
#include "mod_internal.h"
#include "rsrc_internal.h"
#include "tagargs.h"

namespace rsrc = talvenor::app::rsrc;
namespace mod = talvenor::app::mod;
using talvenor::app::tagData;
using talvenor::app::tagPointer;

namespace {

// Languages whose code is not made of their letters.
struct NamedLanguage {
  const char *text;
  uint32_t code;
};

constexpr NamedLanguage kNamedLanguages[] = {
    {"en_US", RSRC_LANG_ENUS}, {"en", RSRC_LANG_ENUS}, {"en_GB", RSRC_LANG_ENGB}, {"de", RSRC_LANG_DE},
    {"fr", RSRC_LANG_FR},      {"es", RSRC_LANG_ES},   {"it", RSRC_LANG_IT},      {"pl", RSRC_LANG_PL},
    {"sr", RSRC_LANG_SR},      {"sl", RSRC_LANG_SL},
};

bool isLower(char c) { return c >= 'a' && c <= 'z'; }
bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }

uint32_t packed(std::string_view letters) {
  uint32_t code = 0;
  for (size_t i = 0; i < 4; ++i) code = code << 8 | (i < letters.size() ? static_cast<unsigned char>(letters[i]) : 0u);
  return code;
}

char letter(uint32_t code, int place) { return static_cast<char>(code >> (24 - 8 * place)); }

}  // namespace

// ---------------------------------------------------------------------------
// Language codes.

uint32_t RSRC_ParseLanguageString(const char *text) {
  if (!text) return RSRC_LANG_ENUS;
  const std::string_view view(text);
  for (const NamedLanguage &named : kNamedLanguages)
    if (view == named.text) return named.code;
  if (view.size() == 2 && isLower(view[0]) && isLower(view[1])) return packed(view);
  if (view.size() == 5 && isLower(view[0]) && isLower(view[1]) && view[2] == '_' && isUpper(view[3]) &&
      isUpper(view[4]))
    return packed(std::string(view.substr(0, 2)) + std::string(view.substr(3)));
  return RSRC_LANG_ENUS;
}

// A code that no language text reads as is written as "en_US".
int32_t RSRC_BuildLanguageString(uint32_t code, char *out) {
  if (!out) return 0;
  std::string text = "en_US";
  auto named = std::ranges::find(kNamedLanguages, code, &NamedLanguage::code);
  const char a = letter(code, 0), b = letter(code, 1), c = letter(code, 2), d = letter(code, 3);
  if (named != std::end(kNamedLanguages))
    text = named->text;
  else if (isLower(a) && isLower(b) && !c && !d)
    text = {a, b};
  else if (isLower(a) && isLower(b) && isUpper(c) && isUpper(d))
    text = {a, b, '_', c, d};
  std::memcpy(out, text.c_str(), text.size() + 1);
  return 1;
}

// ---------------------------------------------------------------------------
// Language overlays.

namespace {

std::string languageText(uint32_t code) {
  char text[RSRC_LANGTEXTSIZE];
  RSRC_BuildLanguageString(code, text);
  return text;
}

// Codes that no language text gives (such as 'ABCD') name no overlay.
bool isKnownLanguage(uint32_t code) { return RSRC_ParseLanguageString(languageText(code).c_str()) == code; }

// Sample.rsc gets the overlay Sample_de.rsc; an extension longer than 7
// characters with its dot is left out.
std::string overlayName(std::string_view name, uint32_t language) {
  const size_t dot = name.rfind('.');
  std::string_view base = name.substr(0, dot), extension;
  if (dot != std::string_view::npos && name.size() - dot <= 7) extension = name.substr(dot);
  return std::string(base) + "_" + languageText(language) + std::string(extension);
}

std::string joined(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (!path.empty() && path.back() != '/') path += '/';
  return path + std::string(name);
}

}  // namespace

int32_t RSRC_AppendLanguage(RsrcHandle *handle, const char *path, uint32_t language) {
  if (!handle || !path) return 0;
  if (language == 0 || language == handle->language) return 1;
  if (!isKnownLanguage(language)) {
    TV_dprintf(handle->app, "no overlay for the unknown language %x of %s\n", language, path);
    return 0;
  }
  const rsrc::SplitPath split = rsrc::splitPath(path);
  const std::string name = overlayName(split.name, language);
  std::string overlay = joined(split.folder, name);
  if (!TV_DoesFileExist(handle->app, overlay.c_str())) overlay = joined(joined(split.folder, "Locale"), name);
  char *text = rsrc::readTextFile(handle->app, overlay.c_str());
  if (!text) return 0;
  // The overlay's texts find the file's by their contexts and ids.
  rsrc::readAll(handle);
  TV_MFree(handle->text);
  handle->text = text;
  const int32_t parsed = parsersrcfile(handle, language);
  TV_MFree(handle->text);
  handle->text = nullptr;
  if (parsed) handle->language = language;
  return parsed;
}

// ---------------------------------------------------------------------------
// The resources of an application record.

namespace {

constexpr char kDefaultThemeName[] = "Default Theme";

// The language of the system: the first of the locale variables that is
// set, without codeset and modifier; C and POSIX name none.
std::string systemLanguageText() {
  for (const char *variable : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char *value = std::getenv(variable);
    if (!value || !*value) continue;
    std::string_view text(value);
    text = text.substr(0, text.find(':'));
    text = text.substr(0, text.find_first_of(".@"));
    if (text == "C" || text == "POSIX") return {};
    return std::string(text);
  }
  return {};
}

// Locales name a territory (de_DE) where overlays are named by language
// (de): the territory counts only for the languages known with one.
uint32_t systemLanguage() {
  const std::string text = systemLanguageText();
  if (text.empty()) return 0;
  const uint32_t full = RSRC_ParseLanguageString(text.c_str());
  if (text.size() > 2 && text[2] == '_' && full != RSRC_LANG_ENGB && full != RSRC_LANG_ENUS)
    return RSRC_ParseLanguageString(text.substr(0, 2).c_str());
  return full;
}

uint32_t recordLanguage(apphandle app) {
  const char *locale = TV_GetAppArgData(app, "RSRCLOCALE", 1);
  if (locale && TV_stricmp(locale, "default") != 0) return RSRC_ParseLanguageString(locale);
  return systemLanguage();
}

const char *recordTheme(apphandle app) {
  if (const char *theme = TV_GetAppArgData(app, "RSRCTHEME", 1)) return theme;
  return TV_GetAppArgData(app, "RSRCDEFAULTTHEME", 1);
}

using PathText = mod::OwnedPath;

bool exists(apphandle app, const PathText &path) { return path && TV_DoesFileExist(app, path.get()); }

void reportMissing(apphandle app, const PathText &path) {
  if (path) TV_dprintf(app, "%s is missing\n", path.get());
}

// The record's name with ".rsc"; none when the record has no name.
std::string resourceFileName(apphandle app) {
  const auto *name = reinterpret_cast<const char *>(TV_GetAppAttr(app, APPATTR_Name));
  return name ? std::string(name) + ".rsc" : std::string();
}

// A module's file in its folder, named after it; else the module file of
// that name that the loader has found in the module's folder.
PathText moduleResourcePath(apphandle app, const TagItem *tags) {
  const char *folder = tagPointer<const char>(tags, APPATTR_ProgramFolder, FOLDER_RESOURCES);
  const std::string name = resourceFileName(app);
  if (name.empty()) return nullptr;
  PathText path(TV_CreatePath(app, folder, name.c_str()));
  if (exists(app, path)) return path;
  reportMissing(app, path);
  const auto *module = reinterpret_cast<const char *>(TV_GetAppAttr(app, APPATTR_Name));
  const char *file = findmodule(app, FOLDER_MODULE, module);
  return file ? PathText(TV_CreatePath(app, FOLDER_MODULE, file)) : nullptr;
}

PathText applicationResourcePath(apphandle app) {
  const char *file = TV_GetAppArgData(app, "RSRCFILE", 1);
  if (file && TV_DoesFileExist(app, file)) return PathText(TV_DuplicatePath(app, file));
  const std::string name = resourceFileName(app);
  if (name.empty()) return nullptr;
  PathText path(TV_CreatePath(app, FOLDER_RESOURCES, name.c_str()));
  if (exists(app, path)) return path;
  reportMissing(app, path);
  return nullptr;
}

bool wantsOwnFile(const TagItem *tags) { return (tagData(tags, RSRCINIT_OwnFile, 1) & 0xFFFF) != 0; }

}  // namespace

// A record that reads no resource file of its own says so in its init tags;
// for every other one a missing file is a fault, like a missing framework
// file.
int32_t initapprsrc(apphandle app, const TagItem *tags) {
  if (!app) return 0;
  TV_dprintf(app, "initapprsrc name:%s theme:%s\n", TV_GetAppArgData(app, "RSRCLOCALE", 1), recordTheme(app));
  if (wantsOwnFile(tags)) {
    PathText path = app->parent ? moduleResourcePath(app, tags) : applicationResourcePath(app);
    auto *handle = path ? RSRC_CreateRsrcHandle(app, path.get()) : nullptr;
    if (!handle) return 0;
    app->rsrc = handle;
    RSRC_ApplyOverlays(app, handle, path.get());
  }
  if (app->parent) return 1;
  PathText path(TV_CreatePath(app, FOLDER_RESOURCES, RSRC_FRAMEWORKFILE));
  RsrcHandle *framework = path ? RSRC_CreateRsrcHandle(app, path.get()) : nullptr;
  if (!framework) {
    TV_dprintf(app, "%s is missing\n", path ? path.get() : RSRC_FRAMEWORKFILE);
    return 0;
  }
  app->libraryrsrc = framework;
  RSRC_ApplyOverlays(app, framework, path.get());
  return 1;
}

// Every resource file of a run speaks the record's language and wears its
// theme: the application's, the framework's and the libraries' own.
void RSRC_ApplyOverlays(apphandle app, RsrcHandle *handle, const char *path) {
  if (!app || !handle || !path) return;
  const uint32_t language = recordLanguage(app);
  const char *theme = recordTheme(app);
  if (language) RSRC_AppendLanguage(handle, path, language);
  if (theme) RSRC_AppendTheme(handle, path, language, theme);
  if (TV_FindAppArg(app, "RSRCEXPORT")) RSRC_ExportLanguage(handle, path, language);
  if (TV_FindAppArg(app, "RSRCEXPORTTHEME"))
    RSRC_ExportTheme(handle, path, language, theme ? theme : kDefaultThemeName);
}

void cleanupapprsrc(apphandle app) {
  if (!app) return;
  RSRC_DestroyRsrcHandle(static_cast<RsrcHandle *>(app->rsrc));
  app->rsrc = nullptr;
  if (app->parent) return;
  RSRC_DestroyRsrcHandle(static_cast<RsrcHandle *>(app->libraryrsrc));
  app->libraryrsrc = nullptr;
}

// ---------------------------------------------------------------------------
// Language files.

namespace {

std::string decimal(uint16_t value) {
  char text[TV_ITOA_SIZE];
  TV_ItoA(value, text);
  return text;
}

// A text as a value of the file: tabs, line feeds and backslashes escaped,
// and quoted when it begins with a quote, so that it reads back the same.
std::string fileText(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\t')
      out += "\\t";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\\')
      out += "\\\\";
    else
      out += c;
  }
  if (out.empty() || (out[0] != '"' && out[0] != '\'')) return out;
  const char quote = out[0] == '"' ? '\'' : '"';
  return out.find(quote) == std::string::npos ? quote + out + quote : out;
}

std::string tabs(uint16_t count) { return std::string(count, '\t'); }

void append(std::string &out, std::initializer_list<std::string_view> parts) {
  for (std::string_view part : parts) out.append(part);
}

// What the reader of the file will have in mind at each STRING line, so
// that lines write only what changes.
struct ContextMemory {
  uint16_t kind = 0;
  uint16_t numbers[4] = {};
  uint16_t depth = 0;
  uint16_t type = RSRC_CONTEXT_LABEL;
};

// The STRING line of an automatic string, up to its ':'.
std::string contextLine(ContextMemory &memory, const RsrcString &string) {
  static constexpr const char *letters[4] = {"", "A#", "B#", "C#"};
  const uint16_t kind = string.context >> 4, type = string.context & 0xF;
  const bool continuation = kind == memory.kind && string.numbers[0] == memory.numbers[0];
  std::string line;
  if (continuation) {
    line = "\t";
  } else {
    line = "STRING ";
    if (kind == RSRC_CONTEXT_MENU || kind == RSRC_CONTEXT_REQUESTER)
      append(line, {kind == RSRC_CONTEXT_MENU ? "M#" : "R#", decimal(string.numbers[0]), " "});
    memory = {kind, {string.numbers[0], 0, 0, 0}, 0, RSRC_CONTEXT_LABEL};
  }
  bool written = false;
  for (uint16_t i = 1; i < 4; ++i) {
    if (string.numbers[i] == memory.numbers[i]) continue;
    if (continuation && !written) {
      append(line, {tabs(i), "STRING "});
      memory.depth = i;
    }
    append(line, {letters[i], decimal(string.numbers[i]), " "});
    memory.numbers[i] = string.numbers[i];
    std::fill(memory.numbers + i + 1, std::end(memory.numbers), 0);
    memory.type = RSRC_CONTEXT_LABEL;
    written = true;
  }
  if (continuation && !written) append(line, {tabs(memory.depth + 1), "STRING "});
  // Only a line that names no number keeps the reader's type: a label after
  // a hint of the same origin must say so.
  if (type == RSRC_CONTEXT_STRING)
    line += "STRING ";
  else if (type == RSRC_CONTEXT_HINT)
    line += "HINT ";
  else if (memory.type != RSRC_CONTEXT_LABEL)
    line += "LABEL ";
  memory.type = type;
  return line;
}

// The strings of a language by id, the first of an id where several
// share it: one walk of the list, where asking the list for each string
// of the table took time in the square of its length.
std::unordered_map<uint16_t, const RsrcString *> stringsById(RsrcStringLanguage *strings) {
  std::unordered_map<uint16_t, const RsrcString *> byId;
  for (void *node = strings ? TV_FirstNode(strings->strings) : nullptr; node; node = TV_NextNode(node))
    byId.emplace(static_cast<RsrcString *>(node)->id, static_cast<RsrcString *>(node));
  return byId;
}

void exportTable(std::string &out, RsrcStringTable *table, RsrcStringLanguage *defaults, uint32_t language) {
  const auto translations = stringsById(rsrc::findLanguage(table, language));
  const bool automatic = table->id == RSRC_TABLE_AUTO;
  ContextMemory memory;
  bool itemsOpened = !automatic;
  if (!automatic) append(out, {"STRINGTABLE #", decimal(table->id), "\n"});
  for (void *node = TV_FirstNode(defaults->strings); node; node = TV_NextNode(node)) {
    const auto *string = static_cast<RsrcString *>(node);
    uint16_t depth = 0;
    if (automatic && string->context) {
      out += contextLine(memory, *string);
      depth = memory.depth;
    } else {
      // Strings of STRINGITEM lines in table 100 go back as such.
      if (!itemsOpened) append(out, {"STRINGTABLE #", decimal(table->id), "\n"});
      itemsOpened = true;
      append(out, {"\tSTRINGITEM #", decimal(string->id), " "});
    }
    const auto found = translations.find(string->id);
    const RsrcString *translation = found == translations.end() ? nullptr : found->second;
    append(out, {":", fileText(translation && translation->text ? translation->text : ""), "\n"});
    append(out, {tabs(depth + 1), "#DEFAULT :", fileText(string->text ? string->text : ""), "\n\n"});
  }
}

std::string languageFile(RsrcHandle *handle, uint32_t language) {
  std::string out;
  append(out, {"LANGUAGE ", languageText(language), "\n"});
  for (void *t = TV_FirstNode(handle->stringtables); t; t = TV_NextNode(t)) {
    auto *table = static_cast<RsrcStringTable *>(t);
    for (void *l = TV_FirstNode(table->languages); l; l = TV_NextNode(l)) {
      auto *defaults = static_cast<RsrcStringLanguage *>(l);
      if (defaults->language == handle->defaultlanguage) exportTable(out, table, defaults, language);
    }
  }
  return out;
}

}  // namespace

int32_t exportlanguagefile(RsrcHandle *handle, FileHandle *file, uint32_t language) {
  if (!handle || !file) return 0;
  const std::string text = languageFile(handle, language);
  return TV_WriteFile(file, text.data(), static_cast<uint32_t>(text.size()));
}

int32_t RSRC_ExportLanguage(RsrcHandle *handle, const char *path, uint32_t language) {
  rsrc::readAll(handle);
  if (!handle || !path) return 0;
  if (language == 0) language = handle->defaultlanguage;
  const rsrc::SplitPath split = rsrc::splitPath(path);
  const std::string name = overlayName(split.name, language);
  FileHandle *file = nullptr;
  for (const std::string &candidate : {joined(joined(split.folder, "Locale"), name), joined(split.folder, name)})
    if ((file = TV_OpenFileA(handle->app, candidate.c_str(), OSFILE_MODE_CREATE, nullptr))) break;
  if (!file) {
    TV_dprintf(handle->app, "the language file %s cannot be created\n", name.c_str());
    return 0;
  }
  exportlanguagefile(handle, file, language);
  TV_CloseFile(file);
  return 0;
}

// ---------------------------------------------------------------------------
// Installed languages and their names.

namespace {

struct FreeString {
  void operator()(char *text) const { TV_FreeString(text); }
};
using OwnedText = std::unique_ptr<char, FreeString>;

// The language text of a file name <application>_<language>.rsc, or none.
std::optional<std::string> overlayLanguage(std::string_view file, std::string_view application) {
  if (file.size() <= application.size() ||
      TV_strnicmp(file.data(), std::string(application).c_str(), static_cast<int32_t>(application.size())) != 0 ||
      file[application.size()] != '_')
    return std::nullopt;
  std::string_view rest = file.substr(application.size() + 1);
  const size_t dot = rest.find('.');
  const std::string_view text = rest.substr(0, dot);
  if (dot == std::string_view::npos || TV_stricmp(std::string(rest.substr(dot)).c_str(), ".rsc") != 0)
    return std::nullopt;
  if (text.size() != 2 && !(text.size() == 5 && text[2] == '_')) return std::nullopt;
  return std::string(text);
}

void addLanguage(apphandle app, List *list, const std::string &text) {
  const uint32_t code = RSRC_ParseLanguageString(text.c_str());
  if (code == RSRC_LANG_ENUS && text != "en" && text != "en_US") {
    TV_dprintf(app, "overlay for the unknown language %s passed over\n", text.c_str());
    return;
  }
  OwnedText name(getlanguagename(app, code));
  TV_CreateNode(app, 0, NODEATTR_Name, name ? name.get() : text.c_str(), NODEATTR_UserData, code, NODEATTR_AddTail,
                list, TAG_END);
}

// "de,Deutsch": the language text and the name, which a further ',' ends;
// a doubled ',' before the name is accepted.
std::optional<std::string> nameOfEntry(std::string_view entry, uint32_t code) {
  constexpr size_t kTextMost = 9;
  const size_t comma = entry.find(',');
  if (comma == std::string_view::npos || comma > kTextMost) return std::nullopt;
  if (RSRC_ParseLanguageString(std::string(entry.substr(0, comma)).c_str()) != code) return std::nullopt;
  std::string_view name = entry.substr(comma + 1);
  if (!name.empty() && name[0] == ',') name.remove_prefix(1);
  name = name.substr(0, std::min(name.find(','), size_t{RSRC_NAMEMAX}));
  return std::string(name);
}

}  // namespace

int32_t TV_GetLocaleList(apphandle app, List *list) {
  TV_dprintf(app, "getting charset list\n");
  if (!list) {
    TV_dprintf(app, "got charset list\n");
    return -1;
  }
  TV_ClearList(list);
  PathText folder(TV_CreatePath(app, FOLDER_RESOURCES, "Locale"));
  if (folder) {
    // A folder that cannot be read offers no language; answering a position
    // then would make the caller's pop-up choose an item it does not have.
    if (OSDirScan *scan = TV_BeginExamine(app, folder.get())) {
      const char *application = reinterpret_cast<const char *>(TV_GetAppAttr(app, APPATTR_Name));
      while (FileInfo *info = TV_ExamineNextFile(scan))
        if (info->kind == FILEINFO_FILE)
          if (auto text = overlayLanguage(info->name, application ? application : "")) addLanguage(app, list, *text);
      TV_EndExamine(scan);
      TV_SortList(list, SORT_ASCENDING, SORT_NOCASE);
    }
  }
  const char *locale = TV_GetAppArgData(app, "RSRCLOCALE", 1);
  const uint32_t current = locale ? RSRC_ParseLanguageString(locale) : RSRC_LANG_ENUS;
  int32_t position = -1;
  if (!TV_FindNodeUserData(list, current, &position)) position = -1;
  TV_dprintf(app, "got charset list\n");
  return position;
}

char *getlanguagename(apphandle app, uint32_t code) {
  auto *framework = app ? static_cast<RsrcHandle *>(app->libraryrsrc) : nullptr;
  for (uint16_t id = 1; id != 0; ++id) {
    const char *entry = TV_GetStringRH(app, framework, RSRC_TABLE_LANGUAGES, id);
    if (!entry) return nullptr;
    if (auto name = nameOfEntry(entry, code)) return TV_DuplicateString(app, name->c_str());
  }
  return nullptr;
}

uintptr_t TV_GetLocaleAttr(apphandle app, uint32_t code, uint32_t tag) {
  static const char localName[] = "Local Name", nativeName[] = "Native Name";
  switch (tag) {
    case LOCALEATTR_LocalName: return reinterpret_cast<uintptr_t>(localName);
    case LOCALEATTR_NativeName: return reinterpret_cast<uintptr_t>(nativeName);
    case LOCALEATTR_Code: return reinterpret_cast<uintptr_t>(TV_DuplicateString(app, languageText(code).c_str()));
    default: return 0;
  }
}

// ---------------------------------------------------------------------------
// String tables as arrays of texts.

namespace {

// The first existing file of the name with a resource file's suffix, else
// with a module file's, whose module may carry the texts; empty when there
// is none.
std::string namedResourcePath(apphandle app, const TagItem *tags) {
  const char *name = tagPointer<const char>(tags, STRTABLE_Name);
  if (!name) return {};
  const char *where = tagPointer<const char>(tags, STRTABLE_Folder, FOLDER_NONE);
  char base[RSRC_PATHSIZE];
  if (!TV_MakePathAH(app, where, name, base, sizeof base)) return {};
  auto existing = [&](std::string_view suffix) {
    std::string path = std::string(base).append(suffix);
    return TV_DoesFileExist(app, path.c_str()) ? path : std::string();
  };
  for (std::string_view suffix : {".rsc", ".rsrc"})
    if (std::string path = existing(suffix); !path.empty()) return path;
  for (std::string_view suffix : mod::kModuleExtensions)
    if (std::string path = existing(suffix); !path.empty()) return path;
  return {};
}

struct DestroyHandle {
  void operator()(RsrcHandle *handle) const { RSRC_DestroyRsrcHandle(handle); }
};

// One block: count + 1 pointers, the last NULL, then the texts they point to.
char **textArray(const RsrcStringCache &cache) {
  const std::span<RsrcString *const> strings(cache.entries, cache.count);
  auto textOf = [](const RsrcString *s) -> const char * { return s->native ? s->native : s->text ? s->text : ""; };
  size_t bytes = (strings.size() + 1) * sizeof(char *);
  for (const RsrcString *s : strings) bytes += std::strlen(textOf(s)) + 1;
  auto **array = static_cast<char **>(OS_AllocateMemory(bytes));
  if (!array) return nullptr;
  char *text = reinterpret_cast<char *>(array + strings.size() + 1);
  for (size_t i = 0; i < strings.size(); ++i) {
    const size_t length = std::strlen(textOf(strings[i])) + 1;
    std::memcpy(text, textOf(strings[i]), length);
    array[i] = text;
    text += length;
  }
  array[strings.size()] = nullptr;
  return array;
}

}  // namespace

int32_t TV_GetStringTableAH(apphandle app, char ***array, int32_t *count, uint32_t table, const TagItem *tags) {
  if (!array || *array) return 1;
  const std::string path = namedResourcePath(app, tags);
  std::unique_ptr<RsrcHandle, DestroyHandle> handle(RSRC_CreateRsrcHandle(app, path.c_str()));
  if (!handle) return 0;
  if (app) {
    const char *locale = TV_GetAppArgData(app, "RSRCLOCALE", 1);
    const uint32_t language = locale ? RSRC_ParseLanguageString(locale) : 0;
    if (language) RSRC_AppendLanguage(handle.get(), path.c_str(), language);
    if (TV_FindAppArg(app, "RSRCEXPORT")) RSRC_ExportLanguage(handle.get(), path.c_str(), language);
  }
  auto *cache =
      static_cast<RsrcStringCache *>(RSRC_GetRsrc(handle.get(), RSRC_KIND_STRINGTABLE, static_cast<uint16_t>(table)));
  if (!cache) return 0;
  if (cache->localise) localizestringtable(app, cache);
  char **texts = textArray(*cache);
  if (!texts) return 0;
  *array = texts;
  if (count) *count = cache->count;
  return 1;
}

int32_t TV_GetStringTableA(char ***array, int32_t *count, uint32_t table, const TagItem *tags) {
  return TV_GetStringTableAH(nullptr, array, count, table, tags);
}

int32_t(TV_GetStringTable)(char ***array, int32_t *count, uint32_t table, ...) {
  COLLECT_TAGS(tags, table, nullptr, "TV_GetStringTable");
  return TV_GetStringTableAH(nullptr, array, count, table, tags);
}

void TV_FreeStringTable(char ***array, int32_t *count) {
  if (!array || !*array) return;
  OS_FreeMemory(*array);
  *array = nullptr;
  if (count) *count = 0;
}
