// An application record for one run: made fresh, its resources folder the
// private folder (or a folder below it), freed at the end of the run with
// everything it holds.
#ifndef TALVENOR_FUZZ_APP_RECORD_H
#define TALVENOR_FUZZ_APP_RECORD_H

#include <cstdio>
#include <string>

#include "TalvenorApp.h"
#include "TalvenorApp_testing.h"
#include "harness.h"

namespace talvenor::fuzz {

class AppRecord {
 public:
  explicit AppRecord(const std::string &resources = Folder()) : app_(createapprecord()) {
    if (!app_) return;
    OS_FreeMemory(app_->resourcesfolder);
    app_->resourcesfolder = TV_DuplicateString(app_, resources.c_str());
  }
  ~AppRecord() { freeapprecord(app_); }
  AppRecord(const AppRecord &) = delete;
  AppRecord &operator=(const AppRecord &) = delete;

  apphandle get() const { return app_; }
  explicit operator bool() const { return app_ && app_->resourcesfolder; }

 private:
  apphandle app_;
};

// Names the application "FuzzFonts" and puts `bytes` into its preferences
// folder as the file `name`; false when it cannot.
inline bool PutPreference(apphandle app, const char *name, Bytes bytes) {
  TV_SetAppAttr(app, APPATTR_Name, "FuzzFonts", TAG_END);
  char path[FOLDER_PATHSIZE];
  if (!TV_CreateFolder(app, FOLDER_PREFERENCES) || !TV_MakePathAH(app, FOLDER_PREFERENCES, name, path, sizeof path))
    return false;
  const std::string written = WriteFile("input", bytes);
  return std::rename(written.c_str(), path) == 0;
}

}  // namespace talvenor::fuzz

#endif
