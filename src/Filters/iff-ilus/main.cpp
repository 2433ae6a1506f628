// iff-ilus: the filter of the program's drawing form, FORM "ILUS": the
// objects of a page, master page or other node with the page-level settings
// that travel with them. It reaches the program only through the host
// function table and hands the forms of other kinds inside a drawing to
// their own filters.
#include <new>

#include "ilus.h"

namespace talvenor::ilus {

namespace {

// The host functions a load and a save need; without any one of them the
// call answers 0 before the file is touched.
constexpr uint32_t kLoadFunctions[] = {
    VLMHOST_NewResolveData, VLMHOST_NewArticle,     VLMHOST_SetAttr,       VLMHOST_GetAttr,   VLMHOST_GetChild,
    VLMHOST_WriteGuides,    VLMHOST_NewTag,         iff::kHostNewVariable, HostWriteText,     VLMHOST_NewRevision,
    VLMHOST_NewPicture,     VLMHOST_WriteObjectFS,  VLMHOST_NewDrawing,    VLMHOST_NewGroup,  VLMHOST_NewCompound,
    VLMHOST_NewBox,         VLMHOST_NewLine,        VLMHOST_NewEllipse,    VLMHOST_NewColumn, VLMHOST_NewPolygon,
    VLMHOST_NewGrid,        VLMHOST_NewPath,        VLMHOST_WritePathData, VLMHOST_NewEPS,    VLMHOST_NewTextObject,
    VLMHOST_LoadObject,     VLMHOST_LoadObjectData,
};
constexpr uint32_t kSaveFunctions[] = {
    VLMHOST_NewResolveData, VLMHOST_SetAttr,      VLMHOST_GetAttr,        VLMHOST_ReadGuides,    VLMHOST_GetChild,
    VLMHOST_GetNext,        VLMHOST_GetType,      VLMHOST_GetTag,         iff::kHostGetVariable, VLMHOST_GetRevision,
    VLMHOST_ReadObjectFS,   VLMHOST_ReadPathData, VLMHOST_SaveObjectData,
};

// Text, revisions and the like go to the current object, else the current
// article, else the node being filled.
void *informationTarget(iff::LoadContext &context) {
  auto &state = static_cast<IlusLoadState &>(context);
  return state.object ? state.object : state.article ? state.article : state.target;
}

IlusInstance *instanceOf(const TagItem *tags) {
  return reinterpret_cast<IlusInstance *>(TVModule_Tag(tags, MODTAG_Instance, 0));
}

template <typename F>
F host(const iff::LoadContext &context, uint32_t id) {
  return iff::hostFunction<F>(context.host, id);
}

uintptr_t load(apphandle app, const TagItem *tags) {
  try {
    IlusInstance *instance = instanceOf(tags);
    if (!instance) return 0;
    IlusLoadState state;
    state.instance = instance;
    state.strings = instance->strings;
    if (!iff::beginLoad(state, app, tags, kTraits, kLoadFunctions)) return 0;
    state.parent = state.target;
    state.getAttr = host<VLMHost_AttrFunc>(state, VLMHOST_GetAttr);
    state.getChild = host<VLMHost_ChildFunc>(state, VLMHOST_GetChild);
    state.newArticle = host<VLMHost_NewFunc>(state, VLMHOST_NewArticle);
    state.writeGuides = host<VLMHost_WriteGuidesFunc>(state, VLMHOST_WriteGuides);
    state.writeText = host<WriteTextFunc>(state, HostWriteText);
    state.writeFS = host<WriteFSFunc>(state, VLMHOST_WriteObjectFS);
    state.writePath = host<WritePathFunc>(state, VLMHOST_WritePathData);
    state.loadObject = host<LoadObjectFunc>(state, VLMHOST_LoadObject);
    return iff::loadForm(state, readILUS) ? 1 : 0;
  } catch (const std::bad_alloc &) {
    TV_dprintf(app, "iff-ilus: out of memory while loading\n");
    return 0;
  }
}

uintptr_t save(apphandle app, const TagItem *tags) {
  IlusSaveState state;
  try {
    IlusInstance *instance = instanceOf(tags);
    if (!instance) return 0;
    state.instance = instance;
    state.strings = instance->strings;
    if (!iff::beginSave(state, app, tags, kTraits, kSaveFunctions)) return 0;
    state.readGuides = iff::hostFunction<VLMHost_ReadGuidesFunc>(state.host, VLMHOST_ReadGuides);
    state.readFS = iff::hostFunction<ReadFSFunc>(state.host, VLMHOST_ReadObjectFS);
    state.readPath = iff::hostFunction<ReadPathFunc>(state.host, VLMHOST_ReadPathData);
    state.saveObjectData = iff::hostFunction<SaveObjectDataFunc>(state.host, VLMHOST_SaveObjectData);
    const int32_t saved = save_ILUS(state, state.target);
    iff::endSave(state);
    return saved ? 1 : 0;
  } catch (const std::bad_alloc &) {
    TV_dprintf(app, "iff-ilus: out of memory while saving\n");
    iff::endSave(state);
    return 0;
  }
}

uintptr_t loadcheck(apphandle, const TagItem *tags) { return iff::checkForm(tags, kILUS); }

uintptr_t savecheck(apphandle, const TagItem *) { return MODCHECK_YES; }

}  // namespace

const iff::FilterTraits kTraits = {
    kILUS, MODSUB_FILTER_VECTOR, 4, 0, MsgButtons, MsgTooNew, informationTarget, nullptr,
};

bool openSlot(IlusInstance &instance, apphandle app, WindowHandle *window, Slot slot, uint16_t message) {
  static constexpr struct {
    const char *name;
    uint32_t subtype;
  } kFilters[SlotCount] = {
      {"iff-ctxt", MODSUB_FILTER_TEXT},
      {"iff-ilbm", MODSUB_FILTER_BITMAP},
      {"EPS", MODSUB_FILTER_EPS},
      {"PDF", MODSUB_FILTER_EPS},
  };
  if (iff::openNestedFilter(app, instance.slots[slot], kFilters[slot].name, kFilters[slot].subtype)) return true;
  iff::showAlert(instance.strings, window, kTraits, message);
  return false;
}

}  // namespace talvenor::ilus

namespace ilus = talvenor::ilus;

// The filter's own record reads its string table from iff-ilus.rsc beside
// it; without the file the filter works and its alerts stay silent.
const TagItem modtags[] = {
    {APPATTR_Name, TVMODULE_TEXT("iff-ilus")},
    {APPATTR_Version, TVMODULE_TEXT("1.0s")},
    {APPATTR_Date, TVMODULE_TEXT("3/9/02")},
    {APPATTR_ProgramFolder, reinterpret_cast<uintptr_t>(FOLDER_FILTERS)},
    {APPATTR_Author, TVMODULE_TEXT("Vellumet5")},
    {APPATTR_Copyright, TVMODULE_TEXT("The Vellumet5 authors")},
    {TAG_END, 0},
};

void *initinstance(apphandle app, const TagItem *) {
  auto *instance = static_cast<ilus::IlusInstance *>(TV_MAlloc(app, sizeof(ilus::IlusInstance)));
  if (!instance) return nullptr;
  instance->app = app;
  instance->strings = TV_ModuleInitA(app, modtags);
  return instance;
}

void cleanupinstance(apphandle, void *own) {
  auto *instance = static_cast<ilus::IlusInstance *>(own);
  if (!instance) return;
  for (List *&slot : instance->slots) talvenor::iff::closeNestedFilter(slot);
  TV_ModuleCleanup(instance->strings);
  TV_MFree(instance);
}

void cleanup(void) {}

const ModuleFunction cmd[] = {
    TVMODULE_FUNCTION(MODCMD_Load, ilus::load),           TVMODULE_FUNCTION(MODCMD_Save, ilus::save),
    TVMODULE_FUNCTION(MODCMD_InitInstance, initinstance), TVMODULE_FUNCTION(MODCMD_CleanupInstance, cleanupinstance),
    TVMODULE_FUNCTION(MODCMD_Cleanup, cleanup),           TVMODULE_END,
};

const ModuleFunction checkcmd[] = {
    TVMODULE_FUNCTION(MODCMD_Load, ilus::loadcheck),
    TVMODULE_FUNCTION(MODCMD_Save, ilus::savecheck),
    TVMODULE_END,
};

namespace {
const char *const kExtensions[] = {"ILU", "ILUS", nullptr};
const char *const kMimeTypes[] = {"application/iff-ilus", nullptr};
}  // namespace

const TagItem mi[] = {
    {MODINFO_Type, MODTYPE_FILTER},
    {MODINFO_SubTypes, MODSUB_FILTER_VECTOR},
    {MODINFO_Name, TVMODULE_TEXT("iff-ilus")},
    {MODINFO_DisplayName, TVMODULE_TEXT("IFF ILUS")},
    {MODINFO_Author, TVMODULE_TEXT("Vellumet5")},
    {MODINFO_Copyright, TVMODULE_TEXT("The Vellumet5 authors")},
    {MODINFO_Functions, TVMODULE_LIST(cmd)},
    // The instance holds the module's texts for its dialogs; a start that
    // opens the filters need not load the module to make it.
    {MODINFO_DeferredInstance, 1},
    {MODINFO_CheckFunctions, TVMODULE_LIST(checkcmd)},
    {MODINFO_FileType, IFF_ID('S', 'U', 'L', 'I')},
    {MODINFO_Extension, TVMODULE_TEXT("ILU")},
    {MODINFO_Extensions, TVMODULE_LIST(kExtensions)},
    {MODINFO_MimeTypes, TVMODULE_LIST(kMimeTypes)},
    {TAG_END, 0},
};

TVMODULE_NEWINIT
