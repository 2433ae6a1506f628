// The Borders extension's frame: its entry and exit, its instance per
// module list, and the function list through which the program reaches its
// object kind, its tool and its script commands.
#include <new>

#include "TalvenorModule.h"
#include "borders.h"

namespace talvenor::borders {

// Borders offers nothing through extension events.
uintptr_t extensionevent(apphandle, const TagItem *) { return 0; }

namespace {

using InstallFunc = int32_t (*)(const TagItem *);

void freeLibrary(List *library) {
  if (!library) return;
  while (void *node = TV_RemoveNodeHead(library)) {
    auto *design = static_cast<BorderDesign *>(node);
    if (design->path) TV_MHFree(design->path);
    TV_FreeNode(node);
  }
  TV_FreeList(library);
}

void freeInstance(BorderInstance *instance) {
  if (instance->editpalette) TV_FreeSubRequester(instance->editpalette);
  if (instance->scratch) TV_MHFree(instance->scratch);
  if (instance->moduleapp) TV_ModuleCleanup(instance->moduleapp);
  freeLibrary(instance->library);
  TV_MFree(instance);
}

}  // namespace

}  // namespace talvenor::borders

namespace borders = talvenor::borders;

const TagItem modtags[] = {
    {APPATTR_Name, TVMODULE_TEXT("Borders")},
    {APPATTR_Author, TVMODULE_TEXT("Vellumet5")},
    {APPATTR_Version, TVMODULE_TEXT("1.2.1.1")},
    {APPATTR_Copyright, TVMODULE_TEXT("The Vellumet5 authors")},
    {APPATTR_Date, TVMODULE_TEXT("12/06/07")},
    {APPATTR_ProgramFolder, reinterpret_cast<uintptr_t>(FOLDER_ENGINES)},
    {TAG_END, 0},
};

namespace {
[[maybe_unused]] const char kVersion[] = "$VER: Borders 1.2.1.1 (06.12.07)";
}

void *initinstance(apphandle app, const TagItem *tags) {
  auto *instance = static_cast<borders::BorderInstance *>(TV_MAlloc(app, sizeof(borders::BorderInstance)));
  if (!instance) return nullptr;
  instance->host = reinterpret_cast<const ModuleFunction *>(TVModule_Tag(tags, borders::kTagHostTable, 0));
  auto install = instance->host
                     ? reinterpret_cast<borders::InstallFunc>(TV_FindModuleFunc(instance->host, borders::kHostInstall))
                     : nullptr;
  instance->display = reinterpret_cast<TVD_Display *>(TVModule_Tag(tags, borders::kTagDisplay, 0));
  if (install && instance->display) instance->moduleapp = TV_ModuleInitA(app, modtags);
  if (!instance->moduleapp) {
    // The display handle stays the host's: only what was made here goes.
    instance->display = nullptr;
    borders::freeInstance(instance);
    return nullptr;
  }
  const TagItem tool[] = {
      {borders::kInstallItem, borders::kItemTool},
      {borders::kInstallData, reinterpret_cast<uintptr_t>(TV_GetIcon(instance->moduleapp, borders::kToolIcon))},
      {borders::kInstallHint,
       reinterpret_cast<uintptr_t>(TV_GetString(instance->moduleapp, borders::kStringTable, borders::kHintString))},
      {borders::kInstallName, TVMODULE_TEXT(borders::kModuleName)},
      {TAG_END, 0}};
  install(tool);
  for (const borders::ScriptEntry *entry = borders::scripttable; entry->name; ++entry) {
    const TagItem command[] = {{borders::kInstallItem, borders::kItemCommand},
                               {borders::kInstallData, reinterpret_cast<uintptr_t>(entry->name)},
                               {borders::kInstallName, TVMODULE_TEXT(borders::kModuleName)},
                               {TAG_END, 0}};
    install(command);
  }
  const TagItem kind[] = {{borders::kInstallItem, borders::kItemObjectKind},
                          {borders::kInstallKind, borders::kBorderKind},
                          {borders::kInstallName, TVMODULE_TEXT(borders::kModuleName)},
                          {TAG_END, 0}};
  install(kind);
  instance->application = app;
  // The edit-palette page (requester 101) is made when the palette first
  // shows it: a requester brings in the text libraries, which a start
  // without a display never loads.
  instance->editpalette = nullptr;
  instance->icon = TV_GetIcon(instance->moduleapp, borders::kPaletteIcon);
  instance->librarychanged = 1;
  instance->scratch = TV_MHAlloc(app, 0, 0);
  instance->edited = nullptr;
  instance->library = nullptr;
  instance->hunit = instance->vunit = instance->runit = 1;
  return instance;
}

void cleanupinstance(apphandle, void *record) {
  if (auto *instance = static_cast<borders::BorderInstance *>(record)) borders::freeInstance(instance);
}

void cleanup() { TV_SystemCleanup(); }

const ModuleFunction cmd[] = {
    TVMODULE_FUNCTION(MODCMD_ObjectEvent, borders::objectevent_BORDER),
    TVMODULE_FUNCTION(MODCMD_ScriptEvent, borders::scriptevent),
    TVMODULE_FUNCTION(MODCMD_ToolboxEvent, borders::toolboxevent),
    TVMODULE_FUNCTION(MODCMD_ExtensionEvent, borders::extensionevent),
    TVMODULE_FUNCTION(MODCMD_InitInstance, initinstance),
    TVMODULE_FUNCTION(MODCMD_CleanupInstance, cleanupinstance),
    TVMODULE_FUNCTION(MODCMD_Cleanup, cleanup),
    TVMODULE_END,
};

const TagItem mi[] = {
    {MODINFO_Type, MODTYPE_ENGINE},
    {MODINFO_SubTypes, MODSUB_ENGINE_EXTENSION},
    {MODINFO_Name, TVMODULE_TEXT("Borders")},
    {MODINFO_DisplayName, TVMODULE_TEXT("Borders")},
    {MODINFO_Author, TVMODULE_TEXT("Vellumet5")},
    {MODINFO_Copyright, TVMODULE_TEXT("The Vellumet5 authors")},
    {MODINFO_Functions, TVMODULE_LIST(cmd)},
    {TAG_END, 0},
};

// The string table is only checked here: the plug-in reads its strings
// through its own record later.
const TagItem *newinit(apphandle app, uint32_t interface) {
  if (!TV_SystemInit()) return nullptr;
  if (interface != TVMODULE_INTERFACE) {
    TV_SystemCleanup();
    return nullptr;
  }
  char **strings = nullptr;
  int32_t count = 0;
  const TagItem table[] = {{STRTABLE_Name, TVMODULE_TEXT("Borders")},
                           {STRTABLE_Folder, reinterpret_cast<uintptr_t>(FOLDER_ENGINES)},
                           {TAG_END, 0}};
  // Table 100 also gathers a resource file's automatic texts, so any file
  // the reader can take has one: only a table holding texts counts (without
  // Borders.rsc the reader falls back on the library itself, and finds none).
  const bool found = TV_GetStringTableAH(app, &strings, &count, 100, table) && count > 0;
  TV_FreeStringTable(&strings, &count);
  if (!found) {
    TV_SystemCleanup();
    return nullptr;
  }
  return mi;
}
