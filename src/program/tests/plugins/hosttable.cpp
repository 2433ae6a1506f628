// A special module that answers perform calls by asking the program, through
// the host function table of the call, for a node's type and parent.
#include "TalvenorModule.h"
#include "VellumetHost.h"
#include "hosttable.h"

namespace {

uintptr_t perform(apphandle, const TagItem *tags) {
  auto *call = reinterpret_cast<HostTableCall *>(TVModule_Tag(tags, MODTAG_Object, 0));
  const auto *table = reinterpret_cast<const ModuleFunction *>(TVModule_Tag(tags, MODTAG_HostFunctions, 0));
  if (!call || !table) return 0;
  auto type = reinterpret_cast<VLMHost_TypeFunc>(TV_FindModuleFunc(table, VLMHOST_GetType));
  auto parent = reinterpret_cast<VLMHost_NodeFunc>(TV_FindModuleFunc(table, VLMHOST_GetParent));
  call->foundType = type != nullptr;
  if (type) call->type = type(call->node);
  if (parent) call->parent = parent(call->node);
  return 1;
}

}  // namespace

const ModuleFunction cmd[] = {
    TVMODULE_FUNCTION(MODCMD_Perform, perform),
    TVMODULE_END,
};

const TagItem mi[] = {
    {MODINFO_Type, MODTYPE_SPECIAL},
    {MODINFO_SubTypes, HOSTTABLE_SUBTYPE},
    {MODINFO_Name, TVMODULE_TEXT("HostTable")},
    {MODINFO_Functions, TVMODULE_LIST(cmd)},
    {TAG_END, 0},
};

TVMODULE_NEWINIT
