// The font catalogue's start beside fontconfig's, in one run, on the same
// font files. The catalogue is first built from the folders of the
// system's fontconfig configuration and set beside fontconfig's list of
// the same folders: the files each side leaves out are printed with the
// reason (the catalogue keeps one face of a name, sets aside files without
// a scalable face, and reads no file of a kind it does not know). Copies of
// the files both sides list then go into one folder, which a private
// configuration names and both sides read in every benchmark below.
//
//   CatalogueFullScan    the catalogue built with no cache: every file opened
//   FontconfigRebuild    fontconfig's fonts built in this process with an empty
//                        cache folder, its caches written
//   FcCacheForce         "fc-cache -f" with an empty cache folder, the command
//                        that rebuilds the caches (it waits two seconds after
//                        writing, so that later changes get later times)
//   CatalogueWarmStart   the catalogue from its cache, folders rescanned for changes
//   FontconfigCached     fontconfig's fonts from its caches, then every face listed
//
// Nothing is written outside a temporary folder, removed at the end.
#include <benchmark/benchmark.h>
#include <fontconfig/fontconfig.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "TalvenorApp_testing.h"
#include "TalvenorDisp.h"

namespace {

namespace fs = std::filesystem;

// The folders of the system's configuration.
std::vector<std::string> systemFontFolders() {
  std::vector<std::string> folders;
  FcConfig *config = FcInitLoadConfig();
  if (!config) return folders;
  FcStrList *dirs = FcConfigGetFontDirs(config);
  while (FcChar8 *dir = FcStrListNext(dirs)) folders.emplace_back(reinterpret_cast<const char *>(dir));
  FcStrListDone(dirs);
  FcConfigDestroy(config);
  return folders;
}

// The files of a list of the catalogue's entries.
std::set<std::string> filesOf(List *entries) {
  std::set<std::string> files;
  for (void *node = TV_FirstNode(entries); node; node = TV_NextNode(node))
    files.insert(static_cast<TVD_FontEntry *>(node)->fontfile);
  return files;
}

// The files of every face fontconfig lists under the private configuration.
std::set<std::string> fontconfigFiles(const fs::path &configFile) {
  std::set<std::string> files;
  FcConfig *config = FcConfigCreate();
  FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8 *>(configFile.c_str()), FcTrue);
  FcConfigBuildFonts(config);
  FcPattern *all = FcPatternCreate();
  FcObjectSet *objects = FcObjectSetBuild(FC_FILE, nullptr);
  if (FcFontSet *fonts = FcFontList(config, all, objects)) {
    for (int i = 0; i < fonts->nfont; ++i) {
      FcChar8 *file = nullptr;
      if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) == FcResultMatch)
        files.insert(reinterpret_cast<const char *>(file));
    }
    FcFontSetDestroy(fonts);
  }
  FcObjectSetDestroy(objects);
  FcPatternDestroy(all);
  FcConfigDestroy(config);
  return files;
}

std::string kindOf(const std::string &file) {
  const std::string extension = fs::path(file).extension().string();
  return extension.empty() ? "(none)" : extension;
}

// Files of one side not in the other, counted by kind and reason.
void printLeftOut(const char *side, const std::map<std::string, int> &counts) {
  if (counts.empty()) return (void)std::printf("  %s leaves out no file the other lists\n", side);
  for (const auto &[why, count] : counts) std::printf("  %s leaves out %d: %s\n", side, count, why.c_str());
}

// A temporary home, configuration and fontconfig cache folder, a private
// fontconfig configuration, and a display on it: first of the system's
// folders, to compare what each side lists; then of one folder holding
// copies of the files both list.
class Setting {
 public:
  Setting() {
    char pattern[] = "/tmp/talvenor-bench-fonts-XXXXXX";
    root_ = mkdtemp(pattern);
    fs::create_directories(root_ / "config" / "FontBench");
    fs::create_directories(fontconfigCache());
    writeConfig(systemFontFolders());
    setenv("FONTCONFIG_FILE", configFile().c_str(), 1);
    setenv("HOME", root_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    setenv("TALVENOR_RESOURCES", TALVENOR_RUN_DIR, 1);
    app_ = createapprecord();
    app_->debugready = 1;  // debug lines only with DEBUG, as after the program's start: no duplicate fonts listed
    TV_SetAppAttr(app_, APPATTR_Name, "FontBench", TAG_END);
    InitCharacterSets(app_);
    display_ = TVD_DisplayInitA(app_, nullptr);
    if (display_) sameFiles();
  }
  ~Setting() {
    TVD_DisplayExit(display_);
    freeapprecord(app_);
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  TVD_Display *display() const { return display_; }
  fs::path configFile() const { return root_ / "fonts.conf"; }
  fs::path fontconfigCache() const { return root_ / "fccache"; }
  fs::path systemCache() const { return root_ / "config" / "FontBench" / "FontBench System Fonts.cache"; }

 private:
  void writeConfig(const std::vector<std::string> &folders) {
    std::ofstream config(configFile());
    config << "<?xml version=\"1.0\"?>\n<fontconfig>\n";
    for (const std::string &folder : folders) config << "<dir>" << folder << "</dir>\n";
    config << "<cachedir>" << fontconfigCache().string() << "</cachedir>\n</fontconfig>\n";
  }

  // What each side lists of the system's folders, why the other leaves a
  // file out, and then the configuration of the files both list.
  void sameFiles() {
    cleanupfonts(display_);
    fs::remove(systemCache());
    initfonts(display_);
    const std::set<std::string> ours = filesOf(display_->fonts), duplicates = filesOf(display_->fontduplicates),
                                noFaces = filesOf(display_->fontnofaces), theirs = fontconfigFiles(configFile());
    std::map<std::string, int> oursLeaves, theirsLeave;
    std::vector<std::string> both;
    for (const std::string &file : theirs) {
      if (ours.count(file)) {
        both.push_back(file);
        continue;
      }
      const char *why = duplicates.count(file) ? "a face of the same name is listed from another file"
                        : noFaces.count(file)  ? "no scalable face read"
                                               : "a kind of file the catalogue does not read";
      ++oursLeaves[kindOf(file) + " files, " + why];
    }
    for (const std::string &file : ours)
      if (!theirs.count(file)) ++theirsLeave[kindOf(file) + " files, not in fontconfig's list"];
    std::printf("font files: fontconfig lists faces of %zu, the catalogue of %zu, both of %zu\n", theirs.size(),
                ours.size(), both.size());
    printLeftOut("the catalogue", oursLeaves);
    printLeftOut("fontconfig", theirsLeave);
    // Copies of the files both list, under names of their own.
    const fs::path folder = root_ / "common";
    fs::create_directories(folder);
    int n = 0;
    for (const std::string &file : both) {
      std::error_code error;
      fs::copy_file(file, folder / (std::to_string(n++) + "-" + fs::path(file).filename().string()), error);
    }
    writeConfig({folder.string()});
    cleanupfonts(display_);
    fs::remove(systemCache());
    initfonts(display_);
    std::printf("benchmarks on the %zu files both list: the catalogue %d faces, fontconfig %zu files\n", both.size(),
                TV_CountNodes(display_->fonts), fontconfigFiles(configFile()).size());
  }

  fs::path root_;
  apphandle app_ = nullptr;
  TVD_Display *display_ = nullptr;
};

Setting &setting() {
  static Setting shared;
  return shared;
}

FcConfig *privateConfig() {
  FcConfig *config = FcConfigCreate();
  FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8 *>(setting().configFile().c_str()), FcTrue);
  return config;
}

void CatalogueFullScan(benchmark::State &state) {
  TVD_Display *display = setting().display();
  for (auto _ : state) {
    state.PauseTiming();
    cleanupfonts(display);
    fs::remove(setting().systemCache());
    state.ResumeTiming();
    initfonts(display);
  }
  state.counters["faces"] = TV_CountNodes(display->fonts);
}

void CatalogueWarmStart(benchmark::State &state) {
  TVD_Display *display = setting().display();
  cleanupfonts(display);  // writes the cache of the last full scan
  initfonts(display);
  for (auto _ : state) {
    state.PauseTiming();
    cleanupfonts(display);
    state.ResumeTiming();
    initfonts(display);
  }
  state.counters["faces"] = TV_CountNodes(display->fonts);
}

void emptyFontconfigCache() {
  for (const fs::directory_entry &cache : fs::directory_iterator(setting().fontconfigCache())) fs::remove(cache.path());
}

void FontconfigRebuild(benchmark::State &state) {
  int faces = 0;
  for (auto _ : state) {
    state.PauseTiming();
    emptyFontconfigCache();
    state.ResumeTiming();
    FcConfig *config = privateConfig();
    FcConfigBuildFonts(config);
    faces = FcConfigGetFonts(config, FcSetSystem) ? FcConfigGetFonts(config, FcSetSystem)->nfont : 0;
    FcConfigDestroy(config);
  }
  state.counters["faces"] = faces;
}

extern "C" char **environ;

void FcCacheForce(benchmark::State &state) {
  char command[] = "fc-cache", force[] = "-f";
  char *arguments[] = {command, force, nullptr};
  for (auto _ : state) {
    state.PauseTiming();
    emptyFontconfigCache();
    state.ResumeTiming();
    pid_t child = 0;
    int status = 0;
    if (posix_spawnp(&child, command, nullptr, nullptr, arguments, environ) != 0 || waitpid(child, &status, 0) < 0 ||
        status != 0) {
      state.SkipWithError("fc-cache -f failed");
      break;
    }
  }
}

void FontconfigCached(benchmark::State &state) {
  FcConfig *warm = privateConfig();  // the caches, should the rebuild not have run
  FcConfigBuildFonts(warm);
  FcConfigDestroy(warm);
  int faces = 0;
  for (auto _ : state) {
    FcConfig *config = privateConfig();
    FcConfigBuildFonts(config);
    FcPattern *all = FcPatternCreate();
    FcObjectSet *objects = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FULLNAME, nullptr);
    FcFontSet *fonts = FcFontList(config, all, objects);
    faces = fonts ? fonts->nfont : 0;
    FcFontSetDestroy(fonts);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(all);
    FcConfigDestroy(config);
  }
  state.counters["faces"] = faces;
}

BENCHMARK(CatalogueFullScan)->Unit(benchmark::kMillisecond);
BENCHMARK(FontconfigRebuild)->Unit(benchmark::kMillisecond);
BENCHMARK(FcCacheForce)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CatalogueWarmStart)->Unit(benchmark::kMillisecond);
BENCHMARK(FontconfigCached)->Unit(benchmark::kMillisecond);

}  // namespace
