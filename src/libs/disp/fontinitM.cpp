// The system's font folders: the folders fontconfig is configured with and
// every folder below them, read into the catalogue at start through the
// system font cache, and the check of the catalogue against fontconfig's
// own list of fonts.
#include <fontconfig/fontconfig.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "TalvenorDisp.h"
#include "disp_internal.h"
#include "font_internal.h"

namespace font = talvenor::disp::font;

namespace {

// ------------------------------------------------------------ the folders

void addXdgFolders(std::vector<std::string> &roots) {
  const char *home = std::getenv("HOME");
  const char *data = std::getenv("XDG_DATA_HOME");
  if (data && data[0] == '/')
    roots.push_back(std::string(data) + "/fonts");
  else if (home && home[0] == '/')
    roots.push_back(std::string(home) + "/.local/share/fonts");
  const char *dirs = std::getenv("XDG_DATA_DIRS");
  std::string list = dirs && dirs[0] ? dirs : "/usr/local/share:/usr/share";
  for (size_t start = 0; start <= list.size();) {
    const size_t end = std::min(list.find(':', start), list.size());
    if (end > start && list[start] == '/') roots.push_back(list.substr(start, end - start) + "/fonts");
    start = end + 1;
  }
}

// ------------------------------------------------------------ fontconfig's folders
//
// Reading fontconfig's configuration (some sixty XML files on a desktop)
// was a fifth of a start's processor time, for a list of folders that
// changes only with that configuration. So the list is kept in the
// preferences folder with what it was read from, and asked again only when
// any of it changed: the environment fontconfig reads its configuration by,
// and each file fontconfig read, the folder of each, and the user's
// configuration files fontconfig's manual names, by their identity, size
// and modification time (a missing one as missing).

constexpr char kFoldersFile[] = "Font Folders";
constexpr char kFoldersHeader[] = "fontconfig folders 1\n";
constexpr const char *kFontconfigVariables[] = {"FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT", "HOME",
                                                "XDG_CONFIG_HOME", "XDG_DATA_HOME",   "XDG_DATA_DIRS"};

// One line a variable, set or not; none when a value holds a line break.
std::optional<std::string> environmentLines() {
  std::string lines;
  for (const char *name : kFontconfigVariables) {
    const char *value = std::getenv(name);
    if (value && std::strchr(value, '\n')) return std::nullopt;
    lines.append(value ? "env " : "unset ").append(name);
    if (value) lines.append("=").append(value);
    lines += '\n';
  }
  return lines;
}

// What a file or folder is now: "stat <device> <inode> <size> <seconds>.<nanoseconds>
// <path>", or "none <path>".
std::string stampLine(const std::string &path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return "none " + path + '\n';
  char fields[128];
  std::snprintf(fields, sizeof fields, "stat %llu %llu %lld %lld.%09ld ",
                static_cast<unsigned long long>(status.st_dev), static_cast<unsigned long long>(status.st_ino),
                static_cast<long long>(status.st_size), static_cast<long long>(status.st_mtim.tv_sec),
                static_cast<long>(status.st_mtim.tv_nsec));
  return fields + path + '\n';
}

// The user's configuration files the manual names, whether they exist or not.
std::vector<std::string> userConfigurationFiles() {
  std::vector<std::string> files;
  const char *home = std::getenv("HOME");
  const char *config = std::getenv("XDG_CONFIG_HOME");
  std::string folder;
  if (config && config[0] == '/')
    folder = std::string(config) + "/fontconfig";
  else if (home && home[0] == '/')
    folder = std::string(home) + "/.config/fontconfig";
  if (!folder.empty()) {
    files.push_back(folder + "/fonts.conf");
    files.push_back(folder + "/conf.d");
  }
  if (home && home[0] == '/') {
    files.push_back(std::string(home) + "/.fonts.conf");
    files.push_back(std::string(home) + "/.fonts.conf.d");
  }
  return files;
}

// The folders a kept list holds, when everything it was read from is as it
// was then.
std::optional<std::vector<std::string>> keptRoots(const std::string &text, const std::string &environment) {
  if (text.rfind(kFoldersHeader, 0) != 0 || text.compare(std::strlen(kFoldersHeader), environment.size(), environment))
    return std::nullopt;
  std::vector<std::string> roots;
  size_t start = std::strlen(kFoldersHeader) + environment.size();
  bool ended = false;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    if (end == std::string::npos) return std::nullopt;
    const std::string_view line(text.data() + start, end - start);
    start = end + 1;
    if (line == "end") {
      ended = true;
      break;
    }
    if (line.starts_with("root ")) {
      roots.emplace_back(line.substr(5));
      continue;
    }
    // The path of a stamp follows its fields.
    size_t fields = line.starts_with("none ") ? 1 : line.starts_with("stat ") ? 5 : 0;
    if (fields == 0) return std::nullopt;
    size_t at = 0;
    for (; fields > 0 && at != std::string_view::npos; --fields) {
      at = line.find(' ', at);
      if (at != std::string_view::npos) ++at;
    }
    if (at == std::string_view::npos) return std::nullopt;
    const std::string path(line.substr(at));
    if (stampLine(path) != std::string(line) + '\n') return std::nullopt;
  }
  if (!ended || start != text.size()) return std::nullopt;
  return roots;
}

// Asks fontconfig, and keeps what it said with what it read; nothing when it
// has no configuration to give.
std::optional<std::vector<std::string>> askFontconfig(const TVD_Display &display,
                                                      const std::optional<std::string> &environment,
                                                      const std::string &kept) {
  FcConfig *config = FcInitLoadConfig();
  if (!config) return std::nullopt;
  std::vector<std::string> roots, read;
  if (FcStrList *dirs = FcConfigGetFontDirs(config)) {
    while (FcChar8 *dir = FcStrListNext(dirs)) roots.emplace_back(reinterpret_cast<const char *>(dir));
    FcStrListDone(dirs);
  }
  if (FcStrList *files = FcConfigGetConfigFiles(config)) {
    while (FcChar8 *file = FcStrListNext(files)) read.emplace_back(reinterpret_cast<const char *>(file));
    FcStrListDone(files);
  }
  FcConfigDestroy(config);
  if (!environment) return roots;
  std::set<std::string> stamped;
  for (const std::string &file : read) {
    stamped.insert(file);
    const size_t slash = file.rfind('/');
    if (slash != std::string::npos && slash > 0) stamped.insert(file.substr(0, slash));
  }
  for (std::string &file : userConfigurationFiles()) stamped.insert(std::move(file));
  std::string text = kFoldersHeader + *environment;
  bool keepable = true;
  for (const std::string &path : stamped) text += stampLine(path);
  for (const std::string &root : roots) text.append("root ").append(root) += '\n';
  for (const std::string &path : stamped) keepable = keepable && path.find('\n') == std::string::npos;
  for (const std::string &root : roots) keepable = keepable && root.find('\n') == std::string::npos;
  text += "end\n";
  if (keepable && text != kept && !font::writeSettingsText(display, kFoldersFile, text))
    TV_dprintf(display.app, "display font folders '%s' not kept\n", kFoldersFile);
  return roots;
}

// The font folders fontconfig's configuration names, before it builds its
// font list; when fontconfig has no configuration to give, the XDG data
// folders' font folders. A configuration that names none has none.
std::vector<std::string> fontRoots(const TVD_Display &display) {
  const auto environment = environmentLines();
  const std::string kept = environment ? font::readSettingsText(display, kFoldersFile).value_or(std::string()) : "";
  if (environment)
    if (auto roots = keptRoots(kept, *environment)) return *roots;
  if (auto roots = askFontconfig(display, environment, kept)) return *roots;
  std::vector<std::string> roots;
  addXdgFolders(roots);
  return roots;
}

using FolderId = std::pair<dev_t, ino_t>;

// Adds and rescans every root that exists and every folder below it, each
// folder before its subfolders and these by name. A folder met again,
// through a link or a second root, is not walked twice, which also ends
// every link cycle. The folder scans name the subfolders, so that each
// folder is read once.
void walkFolders(TVD_Display &display, const std::vector<std::string> &roots,
                 std::unordered_set<const TVD_FontPath *> &scanned) {
  std::set<FolderId> seen;
  std::vector<std::string> pending(roots.rbegin(), roots.rend());
  while (!pending.empty()) {
    const std::string folder = std::move(pending.back());
    pending.pop_back();
    struct stat status {};
    if (folder.size() >= FOLDER_PATHSIZE || stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) ||
        !seen.insert({status.st_dev, status.st_ino}).second)
      continue;
    TVD_FontPath *path = fontpath_add(&display, folder.c_str(), TVD_FONTPATH_SYSTEM);
    if (!path) continue;
    std::vector<std::string> below;
    font::rescanFolder(display, *path, TVD_RESCAN_CHANGED, below);
    scanned.insert(path);
    std::sort(below.begin(), below.end());
    for (auto name = below.rbegin(); name != below.rend(); ++name)
      pending.push_back(folder + (folder.back() == '/' ? "" : "/") + *name);
  }
}

// The system folders, read again for what changed; a system folder of the
// cache that is no font folder any more goes with its faces.
void scanSystemFolders(TVD_Display &display) {
  std::unordered_set<const TVD_FontPath *> scanned;
  walkFolders(display, fontRoots(display), scanned);
  std::vector<TVD_FontPath *> gone;
  for (void *node = TV_FirstNode(display.fontpaths); node; node = TV_NextNode(node)) {
    auto *path = static_cast<TVD_FontPath *>(node);
    if ((path->flags & TVD_FONTPATH_SYSTEM) && !scanned.contains(path)) gone.push_back(path);
  }
  for (TVD_FontPath *path : gone) {
    fontpath_remove(&display, path);
    display.systemfontschanged = 1;
  }
}

// ------------------------------------------------------------ the check

struct FaceKey {
  std::string file;
  uint16_t index;
  bool operator==(const FaceKey &) const = default;
};

struct FaceKeyHash {
  size_t operator()(const FaceKey &key) const { return std::hash<std::string>()(key.file) ^ key.index; }
};

const char *stringOf(FcPattern *pattern, const char *object) {
  FcChar8 *value = nullptr;
  return FcPatternGetString(pattern, object, 0, &value) == FcResultMatch ? reinterpret_cast<const char *>(value) : "";
}

// Every face fontconfig lists is looked up by its file and face index;
// the debug output says what the catalogue lacks, names otherwise or holds
// more than once.
void checkFonts(TVD_Display &display, FcFontSet &fonts) {
  std::unordered_map<FaceKey, TVD_FontEntry *, FaceKeyHash> catalogue;
  for (TVD_FontEntry *entry = font::firstEntry(display); entry; entry = font::nextEntry(entry)) {
    entry->checkcount = 0;
    catalogue.try_emplace(FaceKey{entry->fontfile, entry->faceindex}, entry);
  }
  for (int i = 0; i < fonts.nfont; ++i) {
    const char *name = stringOf(fonts.fonts[i], FC_FULLNAME);
    const char *file = stringOf(fonts.fonts[i], FC_FILE);
    int index = 0;
    FcPatternGetInteger(fonts.fonts[i], FC_INDEX, 0, &index);
    const auto faceindex = static_cast<uint16_t>(index & 0xFFFF);
    TV_dprintf(display.app, "Font %s fontref:%X path %s faceindex:%d\n", name, static_cast<uint32_t>(i), file,
               int32_t{faceindex});
    const auto found = catalogue.find(FaceKey{file, faceindex});
    if (found == catalogue.end()) {
      TV_dprintf(display.app, "**** apple(%s) not found\n", name);
      continue;
    }
    ++found->second->checkcount;
    if (std::strcmp(found->second->name, name) != 0)
      TV_dprintf(display.app, "**** Mismatch between freetype(%s)/apple(%s)\n", found->second->name, name);
  }
  for (TVD_FontEntry *entry = font::firstEntry(display); entry; entry = font::nextEntry(entry))
    if (entry->checkcount == 0)
      TV_dprintf(display.app, "**** system vs freetype(%s) not found path:%s faceindex:%d\n", entry->name,
                 entry->fontfile, int32_t{entry->faceindex});
    else if (entry->checkcount > 1)
      TV_dprintf(display.app, "**** system vs freetype(%s) found %d times! path:%s faceindex:%d\n", entry->name,
                 int32_t{entry->checkcount}, entry->fontfile, int32_t{entry->faceindex});
}

void checkSystemFonts(TVD_Display &display) {
  FcConfig *config = FcInitLoadConfigAndFonts();
  if (!config) return;
  FcPattern *all = FcPatternCreate();
  FcObjectSet *objects = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FULLNAME, nullptr);
  FcFontSet *fonts = all && objects ? FcFontList(config, all, objects) : nullptr;
  if (fonts) font::tryAll([&] { checkFonts(display, *fonts); });
  if (fonts) FcFontSetDestroy(fonts);
  if (objects) FcObjectSetDestroy(objects);
  if (all) FcPatternDestroy(all);
  FcConfigDestroy(config);
}

}  // namespace

int32_t initfontslocal(TVD_Display *display) {
  if (!display) return 0;
  if (font::debugWord(display->app, "NOSYSTEMFONTPATHS") || !display->usesystemfonts) return 1;
  if (!display->fonts) {
    TV_dprintf(display->app, "display init font table alloc fail\n");
    return 0;
  }
  const auto cache = font::cacheFile(*display, font::kSystemCacheString, font::kSystemCacheNameSize);
  if (!cache) return 0;
  // Cleared before the cache is read, not after: a cache of an older
  // version, or one whose faces were dropped, asks to be written anew, or
  // every start would read and scan it again.
  display->systemfontschanged = 0;
  if (!cache->read.empty()) fontlist_append(display, cache->read.c_str(), TVD_FONTPATH_SYSTEM);
  font::tryAll([&] { scanSystemFolders(*display); });
  if (font::debugWord(display->app, "CHECKSYSTEMFONTS")) checkSystemFonts(*display);
  return 1;
}
