// An extension plug-in that serves one script command of its own: it
// installs "CountWords" when the program opens it, and answers the command
// with the number its first word gives, or with the number of its words
// when it has no other word.
#include <cstdlib>

#include "TalvenorModule.h"
#include "VellumetHost.h"

namespace {

int32_t instance = 1;

void *openInstance(apphandle, const TagItem *tags) {
  const auto *table = reinterpret_cast<const ModuleFunction *>(TVModule_Tag(tags, MODTAG_HostFunctions, 0));
  if (!table) return &instance;
  auto install = reinterpret_cast<VLMHost_TagFunc>(TV_FindModuleFunc(table, VLMHOST_Install));
  const TagItem command[] = {{VLMINSTALL_Kind, VLMITEM_COMMAND},
                             {VLMINSTALL_Name, TVMODULE_TEXT("CountWords")},
                             {VLMINSTALL_Data, TVMODULE_TEXT("CountWords")},
                             {TAG_END, 0}};
  if (install) install(command);
  return &instance;
}

void closeInstance(apphandle, void *) {}

// The words start with the command's name.
uintptr_t scriptEvent(apphandle, const TagItem *tags) {
  const auto count = static_cast<int32_t>(TVModule_Tag(tags, VLMSCRIPT_Count, 0));
  const auto *words = reinterpret_cast<char *const *>(TVModule_Tag(tags, VLMSCRIPT_Words, 0));
  if (!words || count < 1) return 0;
  if (count < 2) return static_cast<uintptr_t>(count);
  return static_cast<uintptr_t>(std::strtol(words[1], nullptr, 10));
}

}  // namespace

const ModuleFunction cmd[] = {
    TVMODULE_FUNCTION(MODCMD_InitInstance, openInstance),
    TVMODULE_FUNCTION(MODCMD_CleanupInstance, closeInstance),
    TVMODULE_FUNCTION(MODCMD_ScriptEvent, scriptEvent),
    TVMODULE_END,
};

const TagItem mi[] = {
    {MODINFO_Type, MODTYPE_ENGINE},
    {MODINFO_SubTypes, MODSUB_ENGINE_EXTENSION},
    {MODINFO_Name, TVMODULE_TEXT("CountWords")},
    {MODINFO_DisplayName, TVMODULE_TEXT("Count words")},
    {MODINFO_Functions, TVMODULE_LIST(cmd)},
    {TAG_END, 0},
};

TVMODULE_NEWINIT
