// Nesting: a native form hands the forms of other kinds inside it to the
// filters that own them, by internal name through the module loader, on the
// same file. A nested load fills its share of the caller's progress bar; a
// nested save reports the bytes it wrote, so that the sizes of the parts
// around it include them.
#include "IffCommon.h"

namespace talvenor::iff {

namespace {

// The filter's string table of alerts.
constexpr uint16_t kAlertTable = 102;

}  // namespace

bool openNestedFilter(apphandle app, List *&slot, const char *name, uint32_t subtype) {
  if (!slot) slot = TV_OpenModule(app, MODTYPE_FILTER, subtype, MODINFO_Name, name, TAG_END);
  if (!slot) TV_dprintf(app, "native filter: the filter %s cannot be opened\n", name);
  return slot != nullptr;
}

void closeNestedFilter(List *&slot) {
  TV_CloseModule(slot);
  slot = nullptr;
}

void showAlert(apphandle strings, WindowHandle *window, const FilterTraits &traits, uint16_t message) {
  const char *text = strings ? TV_GetString(strings, kAlertTable, message) : nullptr;
  const char *buttons = strings ? TV_GetString(strings, kAlertTable, traits.alertButtons) : nullptr;
  if (!text || !buttons) return;
  const uintptr_t args[] = {reinterpret_cast<uintptr_t>(text)};
  TV_AlertRequesterA(strings, window, ALERT_WARNING, "%s", buttons, args);
}

int32_t loadNested(LoadContext &context, List *slot, const char *name, uint32_t kind, void *target, uint32_t size) {
  if (!TV_SeekFile(context.file, -12, OSFILE_SEEK_CURRENT)) return 0;
  const Progress &progress = context.progress;
  const auto share = [&](uint32_t bytes) {
    return progress.total ? static_cast<uint32_t>(static_cast<float>(bytes) * static_cast<float>(progress.range) /
                                                  static_cast<float>(progress.total))
                          : 0u;
  };
  const uint32_t shown = progress.requester ? kTagSharedProgress : TAG_IGNORE;
  const TagItem tags[] = {{MODINFO_Name, reinterpret_cast<uintptr_t>(name)},
                          {MODTAG_NoInteraction, 1},
                          {MODTAG_Progress, 0},
                          {kTagRecordCommand, 0},
                          {shown, reinterpret_cast<uintptr_t>(progress.requester)},
                          {progress.requester ? kTagProgressBase : TAG_IGNORE, progress.base + share(progress.done)},
                          {progress.requester ? kTagProgressRange : TAG_IGNORE, share(size)},
                          {TAG_MORE, reinterpret_cast<uintptr_t>(context.tags)}};
  return TV_DoModuleA(slot, MODCMD_Load, kind, target, tags) ? 1 : 0;
}

int32_t saveNested(SaveContext &context, List *slot, const char *name, uint32_t kind, void *node) {
  const TagItem tags[] = {{MODINFO_Name, reinterpret_cast<uintptr_t>(name)},
                          {MODTAG_NoInteraction, 1},
                          {MODTAG_Progress, 0},
                          {TAG_MORE, reinterpret_cast<uintptr_t>(context.tags)}};
  const uint32_t before = TV_GetFilePos(context.file);
  if (!TV_DoModuleA(slot, MODCMD_Save, kind, node, tags)) return 0;
  const uint32_t after = TV_GetFilePos(context.file);
  return after >= before && TV_WroteDATA(context.writer, after - before) ? 1 : 0;
}

}  // namespace talvenor::iff
