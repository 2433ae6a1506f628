// What the text filters' targets share: an article host that keeps the
// text a filter delivers and answers a stored text for export, memory
// files for a load or a save, and a filter called through its own
// functions (the loader would pass over a file its check does not know):
// the library the loader opened, once more for its module information,
// with an instance of the filter's own for the run.
#ifndef TALVENOR_FUZZ_TEXT_FILTER_H
#define TALVENOR_FUZZ_TEXT_FILTER_H

#include <dlfcn.h>

#include <cstring>
#include <memory>
#include <string>

#include "app_record.h"

namespace talvenor::fuzz {

template <typename F>
ModuleFunction HostRow(uint32_t id, F function) {
  return {id, reinterpret_cast<const void *>(function)};
}

// One article: what the filter wrote into it, whether it wrote at all,
// and the text an export reads from it.
struct TextArticle {
  std::string text, stored;
  bool touched = false;
};

// The article the host functions below serve during the run.
inline TextArticle *textArticle = nullptr;

inline void *ResolveArticle(int32_t, uint16_t kind, uint32_t, const TagItem *) {
  return kind == MODSUB_FILTER_TEXT ? textArticle : nullptr;
}

inline int32_t WriteArticleText(void *node, const uint8_t *data, uint32_t length) {
  if (!node || node != textArticle) return 0;
  textArticle->touched = true;
  textArticle->text.append(reinterpret_cast<const char *>(data), length);
  return 1;
}

inline int32_t ReadArticleText(void *node, MHandle out, uint32_t *length) {
  if (!node || node != textArticle || !TV_MHRealloc(out, textArticle->stored.size())) return 0;
  if (!textArticle->stored.empty()) std::memcpy(out->data, textArticle->stored.data(), textArticle->stored.size());
  *length = static_cast<uint32_t>(textArticle->stored.size());
  return 1;
}

// A target's own article, of a kind derived from TextArticle, made the one
// the host serves.
template <class Article>
void UseArticle(Article *&current, Article *next) {
  current = next;
  textArticle = next;
}

struct FreeHandle {
  void operator()(MHandle handle) const { TV_MHFree(handle); }
};
using Handle = std::unique_ptr<std::remove_pointer_t<MHandle>, FreeHandle>;

// A memory file on the handle: its first `length` bytes for a load, empty
// for a save.
inline FileHandle *OpenMemoryFile(apphandle app, uint32_t command, MHandle handle, size_t length) {
  return command == MODCMD_Load ? TV_OpenMHandleFile(app, handle, OSFILE_MODE_READ, FHOPEN_Length, length, TAG_END)
                                : TV_OpenMHandleFile(app, handle, OSFILE_MODE_CREATE, TAG_END);
}

// The payload in a memory handle, and an empty one for what is written.
struct MemoryFiles {
  Handle input, output;
  MemoryFiles(apphandle app, Bytes payload) : input(TV_MHAlloc(app, payload.size(), 0)), output(TV_MHAlloc(app, 0, 0)) {
    if (!input || !output) Fail("no memory for the files");
    if (!payload.empty()) std::memcpy(input->data, payload.data(), payload.size());
  }
};

// The run's application record with the character sets loaded.
inline apphandle WithCharacterSets(const AppRecord &record) {
  if (!InitCharacterSets(record.get())) Fail("no character sets");
  return record.get();
}

// The text filter `name` opened from the run tree, called straight through
// its load and save functions with an instance of its own; the run fails
// when any of them is missing.
class DirectTextFilter {
 public:
  DirectTextFilter(apphandle app, const char *name) : app_(app), modules_(OpenFilter(app, MODSUB_FILTER_TEXT, name)) {
    const std::string what = std::string("the ") + name + " filter";
    library_ = dlopen((RunTreeFolder() + "/Filters/" + name + ".tfl").c_str(), RTLD_NOW);
    const auto *info = library_ ? static_cast<const TagItem *>(dlsym(library_, "mi")) : nullptr;
    const auto *functions =
        info ? reinterpret_cast<const ModuleFunction *>(TVModule_Tag(info, MODINFO_Functions, 0)) : nullptr;
    if (!functions) Fail((what + " has no functions").c_str());
    const auto init = reinterpret_cast<TV_ModuleInitInstanceFunc>(TV_FindModuleFunc(functions, MODCMD_InitInstance));
    cleanup_ = reinterpret_cast<TV_ModuleCleanupInstanceFunc>(TV_FindModuleFunc(functions, MODCMD_CleanupInstance));
    load_ = reinterpret_cast<TV_ModuleCommandFunc>(TV_FindModuleFunc(functions, MODCMD_Load));
    save_ = reinterpret_cast<TV_ModuleCommandFunc>(TV_FindModuleFunc(functions, MODCMD_Save));
    if (!init || !cleanup_ || !load_ || !save_) Fail((what + " lacks a function").c_str());
    instance_ = init(app, nullptr);
    if (!instance_) Fail("no instance");
  }
  ~DirectTextFilter() {
    if (instance_) cleanup_(app_, instance_);
    if (library_) dlclose(library_);
  }
  DirectTextFilter(const DirectTextFilter &) = delete;
  DirectTextFilter &operator=(const DirectTextFilter &) = delete;

  // Loads from or saves to the handle with the host's functions and `more`
  // tags; `length` is the bytes read, and becomes the bytes written.
  // The payload read with allocations failing as the run asks.
  uintptr_t loadFailing(const MemoryFiles &files, size_t length, const ModuleFunction *host,
                        const TagItem *more = nullptr) {
    FailingAllocations failing;
    return call(MODCMD_Load, files.input.get(), length, host, more);
  }

  uintptr_t call(uint32_t command, MHandle handle, size_t &length, const ModuleFunction *host,
                 const TagItem *more = nullptr) {
    FileHandle *file = OpenMemoryFile(app_, command, handle, length);
    if (!file) return 0;
    const TagItem tags[] = {
        {MODTAG_File, reinterpret_cast<uintptr_t>(file)},
        {MODTAG_HostFunctions, reinterpret_cast<uintptr_t>(host)},
        {MODTAG_Object, 1},
        {MODTAG_Instance, reinterpret_cast<uintptr_t>(instance_)},
        {more ? static_cast<uint32_t>(TAG_MORE) : static_cast<uint32_t>(TAG_END), reinterpret_cast<uintptr_t>(more)}};
    const uintptr_t done = (command == MODCMD_Load ? load_ : save_)(app_, tags);
    length = TV_GetFileSizeFH(file);
    TV_CloseFile(file);
    return done;
  }

 private:
  apphandle app_;
  Modules modules_;
  void *library_ = nullptr;
  TV_ModuleCommandFunc load_ = nullptr, save_ = nullptr;
  TV_ModuleCleanupInstanceFunc cleanup_ = nullptr;
  void *instance_ = nullptr;
};

}  // namespace talvenor::fuzz

#endif
