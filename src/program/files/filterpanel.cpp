
#include "common/common.h"
#include "common/global.h"
#include "files/files.h"
// The program's own panel beside a filter's options when the user picks a
// filter: how a bitmap or EPS export is rendered (colour model,
// resolution, alpha channel), and whether an imported picture, drawing or
// EPS object stays linked to its file. The choices go into the context of
// the load or save and are remembered for the rest of the run.

using namespace talvenor::vlm;

namespace {

constexpr uint16_t kModelList = 200, kXResolution = 201, kYResolution = 202, kHidden = 205, kAlpha = 210;
constexpr uint16_t kLinkOption = 200;
// The colour models a filter can write (its module-info mask) and the
// values a rendering takes for them.
constexpr uint32_t kMaskCMYK = 0x10, kMaskRGB = 0x08, kMaskGrey = 0x04;
constexpr uint16_t kModelGrey = 2, kModelRGB = 3, kModelCMYK = 4;

bool rendersBitmaps(uint32_t subtype) { return subtype == MODSUB_FILTER_BITMAP || subtype == MODSUB_FILTER_EPS; }

// The context of the call, when the caller gave one.
template <typename Context>
Context *contextOf(const TagItem *tags) {
  auto *node = reinterpret_cast<Context *>(tagData(tags, MODTAG_Object));
  return node && node->marker == CONTEXT_MARKER ? node : nullptr;
}

uintptr_t filterInfo(uint32_t subtype, const char *name, uint32_t info) {
  return TV_DoModule(gd->filtermodules, MODCMD_Query, subtype, nullptr, MODINFO_Name, name, MODTAG_NoInteraction, 1,
                     MODTAG_Mode, info, TAG_END);
}

bool addModel(List *models, uint32_t mask, uint32_t bit, ProgramStringId label, uint16_t value) {
  if (!(mask & bit)) return true;
  const char *text = programText(label);
  void *node = TV_CreateNode(vlmApp, 0, NODEATTR_Name, text ? text : "", NODEATTR_UserData, value, TAG_END);
  if (!node) return false;
  TV_AddNodeTail(models, node);
  return true;
}

// The remembered model when the filter offers it and it is RGB or grey;
// else the first offered.
int32_t chosenModel(List *models) {
  if (gd->exportcolormodel != kModelRGB && gd->exportcolormodel != kModelGrey) return 0;
  int32_t position = 0;
  return TV_FindNodeUserData(models, gd->exportcolormodel, &position) ? position : 0;
}

WindowHandle *savePanel(uint32_t subtype, const TagItem *tags) {
  const SaveContext *context = contextOf<SaveContext>(tags);
  const auto *name = reinterpret_cast<const char *>(tagData(tags, MODINFO_Name));
  // A source handed out as it is needs no rendering options.
  if (!rendersBitmaps(subtype) || !context || !name || !(context->renderKinds & subtype)) return nullptr;
  const auto mask = static_cast<uint32_t>(filterInfo(subtype, name, MODINFO_ColorModels));
  const bool alpha = filterInfo(subtype, name, MODINFO_FlagDC) != 0;
  if (!(mask & (kMaskCMYK | kMaskRGB | kMaskGrey))) return nullptr;
  List *models = TV_CreateList(vlmApp, TAG_END);
  if (!models) return nullptr;
  WindowHandle *panel = nullptr;
  if (addModel(models, mask, kMaskCMYK, STR_MODEL_CMYK, kModelCMYK) &&
      addModel(models, mask, kMaskRGB, STR_MODEL_RGB, kModelRGB) &&
      addModel(models, mask, kMaskGrey, STR_MODEL_GREY, kModelGrey))
    panel = TV_CreateSubRequester(vlmApp, REQ_EXPORTRENDERING);
  if (!panel) {
    TV_FreeList(models);
    return nullptr;
  }
  TV_SetReqObjAttr(panel, kHidden, CTRLATTR_Hidden, 1, TAG_END);
  TV_SetReqObjAttr(panel, kModelList, CTRLATTR_List, models, CTRLATTR_Current, chosenModel(models), TAG_END);
  TV_SetReqObjAttr(panel, kXResolution, CTRLATTR_Number, gd->exportxresolution, TAG_END);
  TV_SetReqObjAttr(panel, kYResolution, CTRLATTR_Number, gd->exportyresolution, TAG_END);
  TV_SetReqObjAttr(panel, kAlpha, CTRLATTR_State, alpha && gd->exportalpha ? 1 : 0, CTRLATTR_Disabled, alpha ? 0 : 1,
                   TAG_END);
  TV_SetReqWinAttr(panel, WINATTR_UserData, models, TAG_END);
  return panel;
}

uint16_t loadPanelId(uint32_t subtype) {
  switch (subtype) {
    case MODSUB_FILTER_BITMAP: return REQ_IMPORTBITMAP;
    case MODSUB_FILTER_EPS: return REQ_IMPORTEPS;
    case MODSUB_FILTER_VECTOR: return REQ_IMPORTVECTOR;
    default: return 0;
  }
}

WindowHandle *loadPanel(uint32_t subtype, const TagItem *tags) {
  const uint16_t id = loadPanelId(subtype);
  WindowHandle *panel = id ? TV_CreateSubRequester(vlmApp, id) : nullptr;
  if (panel && contextOf<LoadContext>(tags))
    TV_SetReqObjAttr(panel, kLinkOption, CTRLATTR_State, gd->leaveexternaldefaults ? 1 : 0, TAG_END);
  return panel;
}

uint16_t numberOf(WindowHandle *panel, uint16_t id, uint16_t fallback) {
  const auto value = static_cast<intptr_t>(TV_GetReqObjAttr(panel, id, CTRLATTR_Number));
  return value > 0 && value <= UINT16_MAX ? static_cast<uint16_t>(value) : fallback;
}

List *panelModels(WindowHandle *panel) { return reinterpret_cast<List *>(TV_GetReqWinAttr(panel, WINATTR_UserData)); }

int32_t takeSaveChoices(WindowHandle *panel, uint32_t subtype, const TagItem *tags) {
  SaveContext *context = contextOf<SaveContext>(tags);
  if (!context || !rendersBitmaps(subtype)) return 0;
  context->optionsSet = 1;
  const auto current = static_cast<int32_t>(TV_GetReqObjAttr(panel, kModelList, CTRLATTR_Current));
  if (void *entry = TV_FindNodePos(panelModels(panel), current))
    context->colorModel = static_cast<uint16_t>(TV_GetNodeAttr(entry, NODEATTR_UserData));
  // A resolution the user left empty or out of range keeps the last one.
  context->xResolution = numberOf(panel, kXResolution, gd->exportxresolution);
  context->yResolution = numberOf(panel, kYResolution, gd->exportyresolution);
  context->alpha = TV_GetReqObjAttr(panel, kAlpha, CTRLATTR_State) == 1 ? 1 : 0;
  gd->exportcolormodel = context->colorModel;
  gd->exportxresolution = context->xResolution;
  gd->exportyresolution = context->yResolution;
  gd->exportalpha = context->alpha;
  return 1;
}

int32_t takeLoadChoices(WindowHandle *panel, const TagItem *tags) {
  LoadContext *context = contextOf<LoadContext>(tags);
  if (!context) return 0;
  context->external = TV_GetReqObjAttr(panel, kLinkOption, CTRLATTR_State) == 1 ? 1 : 0;
  gd->leaveexternaldefaults = context->external;
  return 1;
}

int32_t freePanel(WindowHandle *panel, uint32_t subtype, uint32_t command) {
  if (command == MODCMD_Save && rendersBitmaps(subtype)) TV_FreeList(panelModels(panel));
  TV_FreeSubRequester(panel);
  return 1;
}

}  // namespace

uintptr_t AppGUI(apphandle, uint32_t type, uint32_t subtype, uint32_t command, const TagItem *tags) {
  if (type != MODTYPE_FILTER || !gd || (command != MODCMD_Load && command != MODCMD_Save)) return 0;
  auto *panel = reinterpret_cast<WindowHandle *>(tagData(tags, MODOPT_Data));
  switch (tagData(tags, MODOPT_Action)) {
    case MODOPT_CREATE:
      return reinterpret_cast<uintptr_t>(command == MODCMD_Save ? savePanel(subtype, tags) : loadPanel(subtype, tags));
    case MODOPT_READ:
      if (!panel) return 0;
      return command == MODCMD_Save ? takeSaveChoices(panel, subtype, tags) : takeLoadChoices(panel, tags);
    case MODOPT_DESTROY: return panel ? freePanel(panel, subtype, command) : 0;
    default: return 0;
  }
}
