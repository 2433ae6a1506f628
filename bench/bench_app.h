// The application record a benchmark starts the display context on:
// named, so that the font catalogue has a preferences folder for its cache,
// kept in a folder of the benchmark's own and removed after; the system's
// fonts are left out, for benchmarks that draw no text, and the debug output
// is off, as in the program started without DEBUG. The run tree holds the
// resources.
#ifndef TALVENOR_BENCH_APP_H
#define TALVENOR_BENCH_APP_H

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "TalvenorApp_testing.h"

namespace talvenor::bench {

// A record made for a benchmark reads no settings: they are set here, the
// system's fonts left out and the debug output where a program's goes
// without DEBUG (nowhere).
inline void useOwnFontsQuietly(apphandle app) {
  const char *words[] = {"USESYSTEMFONTS", "FALSE"};
  TV_SetAppArgCV(app, 2, words);
  app->debugready = 1;
}

class BenchApp {
 public:
  explicit BenchApp(const char *name) {
    char pattern[] = "/tmp/talvenor-bench-XXXXXX";
    if (!mkdtemp(pattern)) return;
    folder_ = pattern;
    setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
    setenv("TALVENOR_RESOURCES", TALVENOR_RUN_DIR, 0);
    app_ = createapprecord();
    if (!app_) return;
    TV_SetAppAttr(app_, APPATTR_Name, name, TAG_END);
    InitCharacterSets(app_);
    useOwnFontsQuietly(app_);
  }
  ~BenchApp() {
    if (app_) freeapprecord(app_);
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
  }
  BenchApp(const BenchApp &) = delete;
  BenchApp &operator=(const BenchApp &) = delete;
  apphandle get() const { return app_; }

 private:
  std::string folder_;
  apphandle app_ = nullptr;
};

}  // namespace talvenor::bench

#endif
