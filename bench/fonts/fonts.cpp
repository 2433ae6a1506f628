// The font catalogue's start beside fontconfig's, in one run, on the same
// font folders: the folders of the system's fontconfig configuration,
// written into a private configuration that both read.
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

#include <filesystem>
#include <fstream>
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

// A temporary home, configuration and fontconfig cache folder, a private
// fontconfig configuration of the system's folders, and a display on them.
class Setting {
 public:
  Setting() {
    char pattern[] = "/tmp/talvenor-bench-fonts-XXXXXX";
    root_ = mkdtemp(pattern);
    fs::create_directories(root_ / "config" / "FontBench");
    fs::create_directories(fontconfigCache());
    std::ofstream config(configFile());
    config << "<?xml version=\"1.0\"?>\n<fontconfig>\n";
    for (const std::string &folder : systemFontFolders()) config << "<dir>" << folder << "</dir>\n";
    config << "<cachedir>" << fontconfigCache().string() << "</cachedir>\n</fontconfig>\n";
    config.close();
    setenv("FONTCONFIG_FILE", configFile().c_str(), 1);
    setenv("HOME", root_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    setenv("TALVENOR_RESOURCES", TALVENOR_RUN_DIR, 1);
    app_ = createapprecord();
    app_->debugready = 1;  // debug lines only with DEBUG, as after the program's start: no duplicate fonts listed
    TV_SetAppAttr(app_, APPATTR_Name, "FontBench", TAG_END);
    InitCharacterSets(app_);
    display_ = TVD_DisplayInitA(app_, nullptr);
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
