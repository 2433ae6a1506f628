// iff-doc: the module frame of the document filter, its instance and the
// nested filters it keeps open for it.
#include "doc.h"

namespace talvenor::iff::doc {

const char *slotName(Slot slot) { return slot == SlotText ? "iff-ctxt" : "iff-ilus"; }

bool openSlot(Instance &instance, apphandle app, WindowHandle *window, Slot slot, uint16_t message) {
  const uint32_t subtype = slot == SlotText ? MODSUB_FILTER_TEXT : MODSUB_FILTER_VECTOR;
  if (openNestedFilter(app, instance.slots[slot], slotName(slot), subtype)) return true;
  showAlert(instance.strings, window, traits, message);
  return false;
}

}  // namespace talvenor::iff::doc

namespace doc = talvenor::iff::doc;

namespace {

uintptr_t loadcheck(apphandle, const TagItem *tags) { return talvenor::iff::checkForm(tags, doc::kDOC); }

uintptr_t savecheck(apphandle, const TagItem *) { return MODCHECK_YES; }

}  // namespace

// The filter's own record reads its string table from iff-doc.rsc beside
// it; without the file the filter works and its alerts stay silent.
const TagItem modtags[] = {
    {APPATTR_Name, TVMODULE_TEXT("iff-doc")},
    {APPATTR_Version, TVMODULE_TEXT("1.0r")},
    {APPATTR_Date, TVMODULE_TEXT("1/10/03")},
    {APPATTR_ProgramFolder, reinterpret_cast<uintptr_t>(FOLDER_FILTERS)},
    {APPATTR_Author, TVMODULE_TEXT("Vellumet5")},
    {APPATTR_Copyright, TVMODULE_TEXT("The Vellumet5 authors")},
    {TAG_END, 0},
};

// The version line the module carries for those who look into the file.
extern "C" __attribute__((used)) const char iffdoc_version[] = "$VER: iff-doc 1.0r (10.1.03)";

void *initinstance(apphandle app, const TagItem *) {
  auto *instance = static_cast<doc::Instance *>(TV_MAlloc(app, sizeof(doc::Instance)));
  if (!instance) return nullptr;
  instance->app = app;
  instance->strings = TV_ModuleInitA(app, modtags);
  return instance;
}

// The framework's clean-up of a module record takes it off its
// application's list of children itself, and looks for it there before it
// does; taking it off here first as well is therefore harmless.
void cleanupinstance(apphandle, void *own) {
  auto *instance = static_cast<doc::Instance *>(own);
  if (!instance) return;
  for (List *&slot : instance->slots) talvenor::iff::closeNestedFilter(slot);
  if (instance->strings) {
    OS_RemoveNode(instance->strings);
    TV_ModuleCleanup(instance->strings);
  }
  TV_MFree(instance);
}

void cleanup(void) {}

const ModuleFunction cmd[] = {
    TVMODULE_FUNCTION(MODCMD_Load, doc::load),
    TVMODULE_FUNCTION(MODCMD_Save, doc::save),
    TVMODULE_FUNCTION(MODCMD_InitInstance, initinstance),
    TVMODULE_FUNCTION(MODCMD_CleanupInstance, cleanupinstance),
    TVMODULE_FUNCTION(MODCMD_Cleanup, cleanup),
    TVMODULE_END,
};

const ModuleFunction checkcmd[] = {
    TVMODULE_FUNCTION(MODCMD_Load, loadcheck),
    TVMODULE_FUNCTION(MODCMD_Save, savecheck),
    TVMODULE_END,
};

namespace {
const char *const kMimeTypes[] = {"application/iff-doc", nullptr};
}  // namespace

const TagItem mi[] = {
    {MODINFO_Type, MODTYPE_FILTER},
    {MODINFO_SubTypes, MODSUB_FILTER_DOCUMENT},
    {MODINFO_Name, TVMODULE_TEXT("iff-doc")},
    {MODINFO_DisplayName, TVMODULE_TEXT("IFF DOC")},
    {MODINFO_Author, TVMODULE_TEXT("Vellumet5")},
    {MODINFO_Copyright, TVMODULE_TEXT("The Vellumet5 authors")},
    {MODINFO_Functions, TVMODULE_LIST(cmd)},
    // The instance holds the module's texts for its dialogs; a start that
    // opens the filters need not load the module to make it.
    {MODINFO_DeferredInstance, 1},
    {MODINFO_CheckFunctions, TVMODULE_LIST(checkcmd)},
    {MODINFO_FileType, IFF_ID('C', 'O', 'D', ' ')},
    {MODINFO_Extension, TVMODULE_TEXT("VLM")},
    {MODINFO_MimeTypes, TVMODULE_LIST(kMimeTypes)},
    {TAG_END, 0},
};

TVMODULE_NEWINIT
