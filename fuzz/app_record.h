// An application record for one run: made fresh, its resources folder the
// private folder (or a folder below it), freed at the end of the run with
// everything it holds.
#ifndef TALVENOR_FUZZ_APP_RECORD_H
#define TALVENOR_FUZZ_APP_RECORD_H

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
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

// The folder of the run tree a filter target opens its plug-in from: the
// one CTest names, else the private folder.
inline std::string RunTreeFolder() {
  const char *resources = std::getenv("TALVENOR_RESOURCES");
  return resources ? resources : Folder();
}

struct CloseModules {
  void operator()(List *modules) const { TV_CloseModule(modules); }
};
using Modules = std::unique_ptr<List, CloseModules>;

// The filter plug-in `name` of the kind `kind`, opened from the run tree;
// the run fails when the tree lacks it.
inline Modules OpenFilter(apphandle app, uint32_t kind, const char *name) {
  Modules modules(TV_OpenModule(app, MODTYPE_FILTER, kind, MODINFO_Name, name, TAG_END));
  if (!modules) Fail((std::string(name) + " is missing from the run tree").c_str());
  return modules;
}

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

// A filter's round trip on memory files: `call(command, node, file)` runs
// the filter. The payload is loaded with allocations failing as the run
// asks; a file the filter answers as read is saved again from `saved`.
template <class Call>
void LoadThenSave(apphandle app, Bytes payload, void *saved, Call call) {
  MHandle input = TV_MHAlloc(app, payload.size(), 0);
  MHandle output = TV_MHAlloc(app, 0, 0);
  if (!input || !output) Fail("no memory for the files");
  if (!payload.empty()) std::memcpy(input->data, payload.data(), payload.size());
  FileHandle *in = TV_OpenMHandleFile(app, input, OSFILE_MODE_READ, FHOPEN_Length, payload.size(), TAG_END);
  FileHandle *out = TV_OpenMHandleFile(app, output, OSFILE_MODE_CREATE, TAG_END);
  uintptr_t loaded = 0;
  {
    FailingAllocations failing;
    loaded = call(MODCMD_Load, nullptr, in);
  }
  if (loaded) call(MODCMD_Save, saved, out);
  TV_CloseFile(out);
  TV_CloseFile(in);
  TV_MHFree(output);
  TV_MHFree(input);
}

}  // namespace talvenor::fuzz

#endif
