// IFF FTXT files: the payload is read through the shared walker of foreign
// IFF files by the iff-ftxt filter's own load function into an article of
// a small host that keeps the text and the information texts. A form read
// is written again with those texts, and the form written is read once
// more.
#include <dlfcn.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "TextFrame.h"
#include "app_record.h"

namespace talvenor::fuzz {

namespace {

struct Article {
  std::string text, stored;
  std::map<uint32_t, std::string> info;
  std::vector<std::vector<uint32_t>> answers;
  bool touched = false;
};

Article *article = nullptr;

void *resolve(int32_t, uint16_t kind, uint32_t, const TagItem *) {
  return kind == MODSUB_FILTER_TEXT ? article : nullptr;
}

int32_t writeText(void *node, const uint8_t *data, uint32_t length) {
  if (node != article) return 0;
  article->touched = true;
  article->text.append(reinterpret_cast<const char *>(data), length);
  return 1;
}

int32_t readText(void *node, MHandle out, uint32_t *length) {
  if (node != article || !TV_MHRealloc(out, article->stored.size())) return 0;
  if (!article->stored.empty()) std::memcpy(out->data, article->stored.data(), article->stored.size());
  *length = static_cast<uint32_t>(article->stored.size());
  return 1;
}

int32_t setAttr(void *node, const TagItem *tags) {
  if (node != article) return 0;
  article->touched = true;
  for (const TagItem *item = tags; item->ti_Tag != TAG_END; ++item) {
    const auto *text = reinterpret_cast<const VStr *>(item->ti_Data);
    if (text) article->info[item->ti_Tag] = std::string(reinterpret_cast<const char *>(text->text), text->length);
  }
  return 1;
}

// The information texts read, answered as VStr blocks of the host's.
int32_t getAttr(void *node, const TagItem *tags) {
  if (node != article) return 0;
  for (const TagItem *item = tags; item->ti_Tag != TAG_END; ++item) {
    VStr *answer = nullptr;
    if (auto found = article->info.find(item->ti_Tag); found != article->info.end()) {
      std::vector<uint32_t> &block = article->answers.emplace_back(2 + found->second.size() / 4);
      answer = reinterpret_cast<VStr *>(block.data());
      answer->length = static_cast<uint32_t>(found->second.size());
      if (!found->second.empty()) std::memcpy(answer->text, found->second.data(), found->second.size());
    }
    *reinterpret_cast<VStr **>(item->ti_Data) = answer;
  }
  return 1;
}

template <typename F>
ModuleFunction row(uint32_t id, F function) {
  return {id, reinterpret_cast<const void *>(function)};
}

const ModuleFunction hostTable[] = {
    row(VLMHOST_NewResolveData, resolve), row(VLMHOST_WriteText, writeText), row(VLMHOST_ReadText, readText),
    row(VLMHOST_SetAttr, setAttr),        row(VLMHOST_GetAttr, getAttr),     {0, nullptr},
};

struct Filter {
  TV_ModuleCommandFunc load, save;
  void *instance;
};

uintptr_t call(apphandle app, const Filter &filter, uint32_t command, MHandle handle, size_t &length) {
  FileHandle *file = command == MODCMD_Load
                         ? TV_OpenMHandleFile(app, handle, OSFILE_MODE_READ, FHOPEN_Length, length, TAG_END)
                         : TV_OpenMHandleFile(app, handle, OSFILE_MODE_CREATE, TAG_END);
  if (!file) return 0;
  const TagItem tags[] = {{MODTAG_File, reinterpret_cast<uintptr_t>(file)},
                          {MODTAG_HostFunctions, reinterpret_cast<uintptr_t>(hostTable)},
                          {MODTAG_Object, 1},
                          {MODTAG_Instance, reinterpret_cast<uintptr_t>(filter.instance)},
                          {TAG_END, 0}};
  const uintptr_t done = (command == MODCMD_Load ? filter.load : filter.save)(app, tags);
  length = TV_GetFileSizeFH(file);
  TV_CloseFile(file);
  return done;
}

struct FreeHandle {
  void operator()(MHandle handle) const { TV_MHFree(handle); }
};
using Handle = std::unique_ptr<std::remove_pointer_t<MHandle>, FreeHandle>;

}  // namespace

void Run(Bytes payload) {
  AppRecord record(RunTreeFolder());
  if (!record) return;
  apphandle app = record.get();
  if (!InitCharacterSets(app)) Fail("no character sets");
  Modules modules = OpenFilter(app, MODSUB_FILTER_TEXT, "iff-ftxt");
  void *library = dlopen((RunTreeFolder() + "/Filters/iff-ftxt.tfl").c_str(), RTLD_NOW);
  const auto *info = library ? static_cast<const TagItem *>(dlsym(library, "mi")) : nullptr;
  const auto *functions =
      info ? reinterpret_cast<const ModuleFunction *>(TVModule_Tag(info, MODINFO_Functions, 0)) : nullptr;
  if (!functions) Fail("the iff-ftxt filter has no functions");
  const auto init = reinterpret_cast<TV_ModuleInitInstanceFunc>(TV_FindModuleFunc(functions, MODCMD_InitInstance));
  const auto cleanup =
      reinterpret_cast<TV_ModuleCleanupInstanceFunc>(TV_FindModuleFunc(functions, MODCMD_CleanupInstance));
  Filter filter{reinterpret_cast<TV_ModuleCommandFunc>(TV_FindModuleFunc(functions, MODCMD_Load)),
                reinterpret_cast<TV_ModuleCommandFunc>(TV_FindModuleFunc(functions, MODCMD_Save)), nullptr};
  if (!init || !cleanup || !filter.load || !filter.save) Fail("the iff-ftxt filter lacks a function");
  filter.instance = init(app, nullptr);
  if (!filter.instance) Fail("no instance");
  Handle input(TV_MHAlloc(app, payload.size(), 0)), output(TV_MHAlloc(app, 0, 0));
  if (!input || !output) Fail("no memory for the files");
  if (!payload.empty()) std::memcpy(input->data, payload.data(), payload.size());
  Article first;
  article = &first;
  uintptr_t loaded = 0;
  {
    FailingAllocations failing;
    size_t length = payload.size();
    loaded = call(app, filter, MODCMD_Load, input.get(), length);
  }
  if (!loaded && first.touched) Fail("a failed read wrote into the target");
  first.stored = first.text;
  size_t written = 0;
  if (loaded && !call(app, filter, MODCMD_Save, output.get(), written)) Fail("a text read does not write");
  Article again;
  article = &again;
  if (loaded && !call(app, filter, MODCMD_Load, output.get(), written)) Fail("a written form does not read");
  if (loaded && again.info != first.info) Fail("the information texts written do not read back");
  article = nullptr;
  cleanup(app, filter.instance);
  dlclose(library);
}

}  // namespace talvenor::fuzz
