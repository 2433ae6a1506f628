// An application record for one run: made fresh, its resources folder the
// private folder (or a folder below it), freed at the end of the run with
// everything it holds.
#ifndef TALVENOR_FUZZ_APP_RECORD_H
#define TALVENOR_FUZZ_APP_RECORD_H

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

}  // namespace talvenor::fuzz

#endif
