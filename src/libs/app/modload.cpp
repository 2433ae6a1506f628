// The module loader: finds module files in their family's folder, loads each
// once, and hands out module lists with an instance per module.
#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "app_internal.h"
#include "mod_internal.h"
#include "tagargs.h"

using namespace talvenor::app::mod;

namespace {

constexpr size_t kPathSize = 1024;

// Where each family lives. Its folder may hold module files of any kind:
// whatever a scan finds there joins the family scanned.
struct FamilyKind {
  uint32_t type;
  int32_t folder;  // special folder id
};

constexpr FamilyKind kFamilies[] = {
    {MODTYPE_FILTER, -1}, {MODTYPE_EFFECT, -3}, {MODTYPE_PRINTER, -4}, {MODTYPE_ENGINE, -2}, {MODTYPE_SPECIAL, -5},
};

const FamilyKind *familyKind(uint32_t type) {
  auto found = std::ranges::find(kFamilies, type, &FamilyKind::type);
  return found == std::end(kFamilies) ? nullptr : &*found;
}

struct EndScan {
  void operator()(OSDirScan *scan) const { OS_EndDirectoryScan(scan); }
};
using FolderScan = std::unique_ptr<OSDirScan, EndScan>;

bool endsWith(std::string_view name, std::string_view ending) {
  return name.size() >= ending.size() && OS_stricmp(name.data() + name.size() - ending.size(), ending.data()) == 0;
}

// A module file: not a dot-file, not one of the resource files that sit
// beside the modules, and its last four characters one of the module
// extensions, in any case.
bool isModuleFileName(std::string_view name) {
  if (name.empty() || name.front() == '.') return false;
  if (name.size() >= 5 && endsWith(name, ".rsc")) return false;
  if (name.size() > 5 && endsWith(name, ".rsrc")) return false;
  if (name.size() < 4) return false;
  return std::ranges::any_of(kModuleExtensions, [&](std::string_view extension) { return endsWith(name, extension); });
}

// A symbol defined by the library itself, not by one it depends on: a
// module without an entry must not be entered through someone else's.
const void *ownSymbol(apphandle app, void *library, const char *name) {
  void *symbol = mod_GetLibrarySymbol(app, library, name);
  link_map *own = nullptr;
  link_map *owner = nullptr;
  Dl_info info{};
  if (!symbol || dlinfo(library, RTLD_DI_LINKMAP, &own) != 0 ||
      !dladdr1(symbol, &info, reinterpret_cast<void **>(&owner), RTLD_DL_LINKMAP))
    return nullptr;
  return owner == own ? symbol : nullptr;
}

// Enters a freshly loaded module: its module-info list, or NULL when it has
// no entry or refuses this interface.
const TagItem *enterModule(apphandle app, void *library) {
  if (const void *newinit = ownSymbol(app, library, "newinit"))
    return as<TV_ModuleNewInitFunc>(newinit)(app, TVMODULE_INTERFACE);
  if (const void *init = ownSymbol(app, library, "init")) return as<TV_ModuleInitFunc>(init)(TVMODULE_INTERFACE);
  return nullptr;
}

// A module made from its description: its library and its own module-info
// list come at its first call.
struct PendingModule {
  std::string path;
  Description description;
  std::vector<TagItem> info;                     // the record's module-info list until then
  std::vector<std::vector<const char *>> lists;  // the lists of texts `info` points to
  bool failed = false;                           // its library does not load; not tried again
};

std::unordered_map<const ModuleRecord *, std::unique_ptr<PendingModule>> &pendingModules() {
  static std::unordered_map<const ModuleRecord *, std::unique_ptr<PendingModule>> pending;
  return pending;
}

// Nodes whose instance waits for the list's first call to their module:
// the application record of the list and the mask it was opened with.
struct DeferredInstance {
  apphandle app;
  const ModuleRecord *module;
  uint32_t asked;
};

std::unordered_map<const ModuleNode *, DeferredInstance> &deferredInstances() {
  static std::unordered_map<const ModuleNode *, DeferredInstance> deferred;
  return deferred;
}

PendingModule *pendingOf(const ModuleRecord &module) {
  if (module.library) return nullptr;
  auto found = pendingModules().find(&module);
  return found == pendingModules().end() ? nullptr : found->second.get();
}

ModuleRecord *findByFileName(const ModuleFamily &family, std::string_view file) {
  for (void *node = OS_FirstNode(family.records); node; node = OS_NextNode(node)) {
    auto *module = static_cast<ModuleRecord *>(node);
    if (file == module->filename) return module;
  }
  return nullptr;
}

void warnDuplicate(apphandle app, const ModuleFamily &family, const char *name, const char *file) {
  if (!name) return;
  if (ModuleRecord *first = findNamedModule(family, name, 0))
    TV_dprintf(app, "module %s: the name %s is taken by %s already\n", file, name, first->filename);
}

ModuleRecord *makeRecord(apphandle app, void *library, const TagItem *mi, std::string_view file) {
  const char *name = tagText(mi, MODINFO_Name);
  auto *module = static_cast<ModuleRecord *>(talvenor::app::createNamedNode(sizeof(ModuleRecord), name));
  if (!module) return nullptr;
  module->app = app;
  module->library = library;
  module->mi = mi;
  module->cleanup = as<TV_ModuleCleanupFunc>(moduleFunction(module->mi, MODINFO_Functions, MODCMD_Cleanup));
  module->usecount = 1;
  module->subtypes = static_cast<uint32_t>(infoValue(*module, MODINFO_SubTypes));
  std::ranges::copy(file.substr(0, MODULE_FILENAMESIZE - 1), module->filename);
  return module;
}

// Loads one module file into the family and keeps its description; NULL
// when it is no module for us.
ModuleRecord *loadModule(apphandle app, ModuleFamily &family, const char *path, std::string_view file,
                         const FileStamp &stamp, DescriptionFile &descriptions) {
  void *library = mod_OpenLibrary(app, path, MODLIB_LOCAL);
  if (!library) return nullptr;
  const TagItem *mi = enterModule(app, library);
  if (!mi) {
    TV_dprintf(app, "module %s: no entry, or the interface was refused\n", path);
    mod_CloseLibrary(app, library);
    return nullptr;
  }
  ModuleRecord *module = makeRecord(app, library, mi, file);
  if (!module) {
    if (const void *cleanup = moduleFunction(mi, MODINFO_Functions, MODCMD_Cleanup))
      as<TV_ModuleCleanupFunc>(cleanup)();
    mod_CloseLibrary(app, library);
    return nullptr;
  }
  warnDuplicate(app, family, moduleName(module), path);
  OS_AddNodeTail(family.records, module);
  if (std::optional<Description> description = describeModule(mi, stamp))
    descriptions.keep(path, std::move(*description));
  else
    descriptions.forget(path);
  return module;
}

// The record of an unchanged module file from its description, its library
// left unloaded.
ModuleRecord *describedModule(apphandle app, ModuleFamily &family, const char *path, std::string_view file,
                              const Description &kept) {
  auto pending = std::make_unique<PendingModule>(PendingModule{path, kept, {}, {}, false});
  pending->info = infoList(pending->description, pending->lists);
  ModuleRecord *module = makeRecord(app, nullptr, pending->info.data(), file);
  if (!module) return nullptr;
  pendingModules()[module] = std::move(pending);
  warnDuplicate(app, family, moduleName(module), path);
  OS_AddNodeTail(family.records, module);
  return module;
}

// What an opening asks for: modules serving `asked`, or the one named.
struct Request {
  uint32_t asked;
  const char *name;  // NULL: every module serving `asked`

  bool foundIn(ModuleRecord *module) const {
    if (!servesSubtypes(module->subtypes, asked, false)) return false;
    const char *own = moduleName(module);
    return !name || (own && OS_stricmp(own, name) == 0);
  }
};

// Loads every module file of the folder not loaded yet, whatever its
// subtypes; answers whether a module of the request was among the family's.
// With a name asked for, the scan stops at that module.
bool scanFamily(apphandle app, ModuleFamily &family, const FamilyKind &kind, const Request &request) {
  OwnedPath folder(createspecialpath(app, TV_FOLDER(kind.folder)));
  FolderScan scan(folder ? OS_BeginDirectoryScan(folder.get()) : nullptr);
  if (!scan) return false;
  const int64_t folderTime = folderModified(folder.get());
  DescriptionFile descriptions(app);
  bool found = false;
  while (const FileInfo *info = OS_ScanNextFile(scan.get())) {
    if (info->kind != FILEINFO_FILE || !isModuleFileName(info->name)) continue;
    ModuleRecord *module = findByFileName(family, info->name);
    if (!module) {
      char path[kPathSize];
      if (!OS_MakePath(folder.get(), info->name, path, sizeof path)) continue;
      // Only a regular file can be a module: opening a FIFO or a device as
      // a library would block or worse.
      const std::optional<FileStamp> stamp = stampOf(path, folderTime);
      if (!stamp) continue;
      if (const Description *kept = descriptions.find(path, *stamp))
        module = describedModule(app, family, path, info->name, *kept);
      else
        module = loadModule(app, family, path, info->name, *stamp, descriptions);
      if (!module) continue;
    }
    if (request.foundIn(module)) {
      found = true;
      if (request.name) break;
    }
  }
  descriptions.save();
  return found;
}

ModuleFamily *makeFamily(apphandle app, uint32_t type) {
  if (!app->modulefamilies) return nullptr;
  auto *family = static_cast<ModuleFamily *>(OS_CreateNode(sizeof(ModuleFamily), NODEATTR_UserData, type, TAG_END));
  if (!family) return nullptr;
  family->records = OS_CreateListA(nullptr);
  if (!family->records) {
    OS_DestroyNode(family);
    return nullptr;
  }
  OS_AddNodeTail(app->modulefamilies, family);
  return family;
}

List *makeModuleList(apphandle app, uint32_t type) {
  auto *data = static_cast<ModuleListData *>(OS_AllocateMemory(sizeof(ModuleListData)));
  if (!data) return nullptr;
  data->app = app;
  data->type = type;
  TagItem tags[] = {{LISTATTR_UserData, reinterpret_cast<uintptr_t>(data)}, {TAG_END, 0}};
  List *list = OS_CreateListA(tags);
  if (!list) OS_FreeMemory(data);
  return list;
}

ModuleNode *makeModuleNode(ModuleRecord *module, uint32_t type) {
  const char *name = moduleName(module);
  auto *node = static_cast<ModuleNode *>(talvenor::app::createNamedNode(sizeof(ModuleNode), name));
  if (!node) return nullptr;
  node->module = module;
  node->type = type;
  node->subtypes = module->subtypes;
  ++module->usecount;
  return node;
}

// The modules of the request, in family order; the final list takes the
// asked name as spelled.
bool fillModuleList(List *modules, const ModuleFamily &family, uint32_t type, const Request &request) {
  for (void *record = OS_FirstNode(family.records); record; record = OS_NextNode(record)) {
    auto *module = static_cast<ModuleRecord *>(record);
    const char *own = moduleName(module);
    if (!servesSubtypes(module->subtypes, request.asked, false)) continue;
    if (request.name && (!own || os_strcmp(own, request.name) != 0)) continue;
    ModuleNode *node = makeModuleNode(module, type);
    if (!node) return false;
    OS_AddNodeTail(modules, node);
  }
  return true;
}

// A module not loaded yet that lets its instance wait, in a list opened
// without tags (the instance tags are then the mask alone), makes it at its
// first call.
bool deferrable(const ModuleRecord &module, const TagItem *tags) {
  return pendingOf(module) && infoValue(module, MODINFO_DeferredInstance) != 0 && (!tags || tags->ti_Tag == TAG_END);
}

// Each module makes its instance for the list; a module that refuses, or
// whose library no longer loads, moves to `rejected`.
void makeInstances(apphandle app, List *modules, List *rejected, uint32_t asked, const TagItem *tags) {
  const TagItem instanceTags[] = {{MODTAG_SubTypes, asked}, {TAG_MORE, reinterpret_cast<uintptr_t>(tags)}};
  void *next = nullptr;
  for (void *entry = OS_FirstNode(modules); entry; entry = next) {
    next = OS_NextNode(entry);
    auto *node = static_cast<ModuleNode *>(entry);
    if (!moduleServes(*node->module, MODINFO_Functions, MODCMD_InitInstance)) continue;
    if (deferrable(*node->module, tags)) {
      deferredInstances()[node] = {app, node->module, asked};
      continue;
    }
    const void *initinstance = loadedFunction(*node->module, MODINFO_Functions, MODCMD_InitInstance);
    if (initinstance) node->instance = as<TV_ModuleInitInstanceFunc>(initinstance)(app, instanceTags);
    if (!node->instance) {
      OS_RemoveNode(node);
      OS_AddNodeTail(rejected, node);
    }
  }
}

// Drops one use of a loaded module; the last use unloads it.
void releaseModule(ModuleRecord *module) {
  if (module->usecount-- != 1) return;
  OS_RemoveNode(module);
  pendingModules().erase(module);
  if (TV_ModuleCleanupFunc cleanup = module->cleanup) {
    module->cleanup = nullptr;
    cleanup();
  }
  mod_CloseLibrary(module->app, module->library);
  OS_DestroyNode(module);
}

}  // namespace

List *TV_OpenModuleA(apphandle app, uint32_t type, uint32_t subtypes, const TagItem *tags) {
  const FamilyKind *kind = familyKind(type);
  if (!app || !kind) return nullptr;
  ModuleFamily *family = findFamily(app, type);
  if (!family && !(family = makeFamily(app, type))) return nullptr;
  const Request request{subtypes, tagText(tags, MODINFO_Name)};
  // A module asked for by name that is loaded already spares the scan.
  ModuleRecord *named = request.name ? findNamedModule(*family, request.name, subtypes) : nullptr;
  if (!(named && named->library) && !scanFamily(app, *family, *kind, request)) return nullptr;

  List *modules = makeModuleList(app, type);
  List *rejected = makeModuleList(app, type);
  if (!modules || !rejected || !fillModuleList(modules, *family, type, request)) {
    TV_CloseModule(rejected);
    TV_CloseModule(modules);
    return nullptr;
  }
  makeInstances(app, modules, rejected, subtypes, tags);
  TV_CloseModule(rejected);
  return modules;
}

List *(TV_OpenModule)(apphandle app, uint32_t type, uint32_t subtypes, ...) {
  COLLECT_TAGS(tags, subtypes, app, "TV_OpenModule");
  return TV_OpenModuleA(app, type, subtypes, tags);
}

void TV_CloseModule(List *modules) {
  if (!modules) return;
  ModuleListData *data = listData(modules);
  apphandle app = data ? data->app : nullptr;
  for (void *entry = OS_FirstNode(modules); entry; entry = OS_NextNode(entry)) {
    auto *node = static_cast<ModuleNode *>(entry);
    deferredInstances().erase(node);
    if (!node->instance) continue;
    if (const void *cleanupinstance = moduleFunction(node->module->mi, MODINFO_Functions, MODCMD_CleanupInstance))
      as<TV_ModuleCleanupInstanceFunc>(cleanupinstance)(app, node->instance);
  }
  while (auto *node = static_cast<ModuleNode *>(OS_RemoveNodeTail(modules))) {
    releaseModule(node->module);
    OS_DestroyNode(node);
  }
  OS_FreeMemory(data);
  OS_DestroyList(modules);
}

const char *findmodule(apphandle app, const char *folder, const char *name) {
  for (apphandle record = app; record; record = record->parent) {
    for (void *family = OS_FirstNode(record->modulefamilies); family; family = OS_NextNode(family)) {
      List *records = static_cast<ModuleFamily *>(family)->records;
      for (void *node = OS_FirstNode(records); node; node = OS_NextNode(node)) {
        auto *module = static_cast<ModuleRecord *>(node);
        const char *own = moduleName(module);
        const bool named = name ? own && OS_stricmp(own, name) == 0 : module->subtypes != 0;
        if (!named) continue;
        OwnedPath path(TV_CreatePath(app, folder, module->filename));
        if (path && OS_DoesFileExist(path.get())) return module->filename;
      }
    }
  }
  return nullptr;
}

// The libraries stay loaded and their modules are not called: this runs at
// the very end of an application, when nothing may call into them any more.
void destroymlist(List *families) {
  if (!families) return;
  while (auto *family = static_cast<ModuleFamily *>(OS_RemoveNodeHead(families))) {
    for (void *node = OS_FirstNode(family->records); node; node = OS_NextNode(node))
      pendingModules().erase(static_cast<ModuleRecord *>(node));
    OS_DestroyList(family->records);
    OS_DestroyNode(family);
  }
  OS_DestroyList(families);
}

void talvenor::app::mod::freeModuleFamilies(apphandle app) {
  destroymlist(app->modulefamilies);
  app->modulefamilies = nullptr;
}

// A module whose start ran short of memory (its entry reads its texts, for
// one) is tried again at its next call; one that failed otherwise is broken
// for the rest of the run.
bool talvenor::app::mod::loadLibraryOf(ModuleRecord &module) {
  PendingModule *pending = pendingOf(module);
  if (!pending) return module.library != nullptr;
  if (pending->failed) return false;
  errno = 0;
  void *library = mod_OpenLibrary(module.app, pending->path.c_str(), MODLIB_LOCAL);
  const TagItem *mi = library ? enterModule(module.app, library) : nullptr;
  if (!mi) {
    const bool shortOfMemory = errno == ENOMEM;
    if (library) mod_CloseLibrary(module.app, library);
    if (shortOfMemory) {
      TV_dprintf(module.app, "module %s: out of memory while it loaded\n", pending->path.c_str());
      return false;
    }
    TV_dprintf(module.app, "module %s: described before, but it no longer loads\n", pending->path.c_str());
    pending->failed = true;
    return false;
  }
  module.library = library;
  module.mi = mi;
  module.cleanup = as<TV_ModuleCleanupFunc>(moduleFunction(mi, MODINFO_Functions, MODCMD_Cleanup));
  pendingModules().erase(&module);
  return true;
}

bool talvenor::app::mod::moduleServes(const ModuleRecord &module, uint32_t list, uint32_t command) {
  if (const PendingModule *pending = pendingOf(module)) return pending->description.serves(list, command);
  return moduleFunction(module.mi, list, command) != nullptr;
}

const void *talvenor::app::mod::loadedFunction(ModuleRecord &module, uint32_t list, uint32_t command) {
  if (!moduleServes(module, list, command) || !loadLibraryOf(module)) return nullptr;
  return moduleFunction(module.mi, list, command);
}

// The instance keeps waiting while its module, or the instance itself,
// cannot be made for want of memory: the list's next call tries again.
void *talvenor::app::mod::nodeInstance(ModuleNode *node) {
  auto found = node ? deferredInstances().find(node) : deferredInstances().end();
  if (found == deferredInstances().end()) return node ? node->instance : nullptr;
  const DeferredInstance deferred = found->second;
  // Taken off first: a call the module makes while it starts does not make
  // the instance again.
  deferredInstances().erase(found);
  if (deferred.module != node->module || node->instance) return node->instance;
  const TagItem instanceTags[] = {{MODTAG_SubTypes, deferred.asked}, {TAG_END, 0}};
  errno = 0;
  if (const void *initinstance = loadedFunction(*node->module, MODINFO_Functions, MODCMD_InitInstance))
    node->instance = as<TV_ModuleInitInstanceFunc>(initinstance)(deferred.app, instanceTags);
  if (!node->instance && errno == ENOMEM) deferredInstances().emplace(node, deferred);
  return node->instance;
}
