// A clipboard in memory for the program's tests, under the name the
// program opens its clipboard by. A copy keeps the text of the export
// context it resolves, read through the host function table; a paste
// writes the kept text into the article its import context resolves. A
// paste of an empty clipboard fails.
#include <string>

#include "TalvenorModule.h"
#include "VellumetHost.h"

namespace {

constexpr uint16_t kText = MODSUB_FILTER_TEXT;

std::string kept;
bool holdsText = false;

template <typename F>
F hostFunction(const TagItem *tags, uint32_t id) {
  const auto *table = reinterpret_cast<const ModuleFunction *>(TVModule_Tag(tags, MODTAG_HostFunctions, 0));
  return table ? reinterpret_cast<F>(TV_FindModuleFunc(table, id)) : nullptr;
}

void *resolve(const TagItem *tags, uint32_t operation) {
  auto resolveData = hostFunction<VLMHost_NewResolveFunc>(tags, VLMHOST_NewResolveData);
  return resolveData ? resolveData(1, kText, operation, tags) : nullptr;
}

uintptr_t copy(apphandle app, const TagItem *tags) {
  using ReadText = int32_t (*)(void *, MHandle, uint32_t *);
  auto readText = hostFunction<ReadText>(tags, VLMHOST_ReadText);
  void *range = resolve(tags, MODCMD_Save);
  if (!readText || !range) return 0;
  MHandle handle = TV_MHAlloc(app, 0, 0);
  if (!handle) return 0;
  uint32_t length = 0;
  const bool read = readText(range, handle, &length) != 0;
  if (read) {
    kept.assign(static_cast<const char *>(handle->data), length);
    holdsText = true;
  }
  TV_MHFree(handle);
  return read ? 1 : 0;
}

uintptr_t paste(apphandle, const TagItem *tags) {
  using WriteText = int32_t (*)(void *, const uint8_t *, uint32_t);
  auto writeText = hostFunction<WriteText>(tags, VLMHOST_WriteText);
  if (!holdsText || !writeText) return 0;
  void *article = resolve(tags, MODCMD_Load);
  if (!article) return 0;
  return writeText(article, reinterpret_cast<const uint8_t *>(kept.data()), static_cast<uint32_t>(kept.size())) != 0;
}

}  // namespace

// Empties the clipboard, so that each test starts from nothing.
TVMODULE_EXPORT void clipboard_clear(void) {
  kept.clear();
  holdsText = false;
}

const ModuleFunction cmd[] = {
    TVMODULE_FUNCTION(MODCMD_Load, paste),
    TVMODULE_FUNCTION(MODCMD_Save, copy),
    TVMODULE_END,
};

const TagItem mi[] = {
    {MODINFO_Type, MODTYPE_SPECIAL},
    {MODINFO_SubTypes, MODSUB_SPECIAL_CLIPBOARD},
    {MODINFO_Name, TVMODULE_TEXT("Clipboard")},
    {MODINFO_Functions, TVMODULE_LIST(cmd)},
    {TAG_END, 0},
};

TVMODULE_NEWINIT
