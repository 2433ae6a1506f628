// The text-effect extension as the program's tests need it: when the
// program opens it, it installs items 0 and 1 of object kind 14 under its
// own name, which lets text objects take their effects (item 0: along and
// between paths, the effect switches and glyph outlines; item 1: warping
// and the effect-path commands). It installs nothing else and answers no
// other call: the glyph outlines come from the program itself.
#include "TalvenorModule.h"
#include "VellumetHost.h"

namespace {

constexpr uint16_t kTextObjectKind = 14;
int32_t instance = 1;

void *openInstance(apphandle, const TagItem *tags) {
  const auto *table = reinterpret_cast<const ModuleFunction *>(TVModule_Tag(tags, MODTAG_HostFunctions, 0));
  auto install = table ? reinterpret_cast<VLMHost_TagFunc>(TV_FindModuleFunc(table, VLMHOST_Install)) : nullptr;
  if (!install) return nullptr;
  for (uint32_t item = 0; item < 2; ++item) {
    const TagItem effect[] = {{VLMINSTALL_Kind, item},
                              {VLMINSTALL_Name, TVMODULE_TEXT("TestTextMorph")},
                              {VLMINSTALL_SubKind, kTextObjectKind},
                              {TAG_END, 0}};
    if (!install(effect)) return nullptr;
  }
  return &instance;
}

void closeInstance(apphandle, void *) {}

}  // namespace

const ModuleFunction cmd[] = {
    TVMODULE_FUNCTION(MODCMD_InitInstance, openInstance),
    TVMODULE_FUNCTION(MODCMD_CleanupInstance, closeInstance),
    TVMODULE_END,
};

const TagItem mi[] = {
    {MODINFO_Type, MODTYPE_ENGINE},
    {MODINFO_SubTypes, MODSUB_ENGINE_EXTENSION},
    {MODINFO_Name, TVMODULE_TEXT("TestTextMorph")},
    {MODINFO_DisplayName, TVMODULE_TEXT("Text effects for tests")},
    {MODINFO_Functions, TVMODULE_LIST(cmd)},
    {TAG_END, 0},
};

TVMODULE_NEWINIT
