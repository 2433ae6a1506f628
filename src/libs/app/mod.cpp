// The plug-in module interface: libraries, function lists and families.
#include <dlfcn.h>

#include <cstring>

#include "mod_internal.h"

namespace {

// Host tables may chain into one another; a chain longer than this is taken
// for a loop.
constexpr int kMaxTableHops = 64;

// A library is named by its absolute path, or by its bare name for the
// dynamic loader's own search; a relative path would depend on the working
// folder.
bool acceptableLibraryName(const char *path) {
  if (!path || !*path) return false;
  return path[0] == '/' || !std::strchr(path, '/');
}

}  // namespace

namespace talvenor::app::mod {

ModuleFamily *findFamily(apphandle app, uint32_t type) {
  if (!app) return nullptr;
  for (void *family = OS_FirstNode(app->modulefamilies); family; family = OS_NextNode(family))
    if (familyType(family) == type) return static_cast<ModuleFamily *>(family);
  return nullptr;
}

ModuleRecord *findNamedModule(const ModuleFamily &family, const char *name, uint32_t asked) {
  for (void *node = OS_FirstNode(family.records); node; node = OS_NextNode(node)) {
    auto *module = static_cast<ModuleRecord *>(node);
    const char *own = moduleName(module);
    if (own && servesSubtypes(module->subtypes, asked, true) && OS_stricmp(own, name) == 0) return module;
  }
  return nullptr;
}

}  // namespace talvenor::app::mod

// Modules keep their symbols local so that the same entry names in every
// module never meet; lazy binding loads a module without resolving what it
// never calls.
void *mod_OpenLibrary(apphandle app, const char *path, int32_t flags) {
  if (!acceptableLibraryName(path)) return nullptr;
  const int visibility = flags ? RTLD_LOCAL : RTLD_GLOBAL;
  void *library = dlopen(path, RTLD_LAZY | visibility);
  if (!library) {
    const char *reason = dlerror();
    TV_dprintf(app, "mod_OpenLibrary: %s\n", reason ? reason : path);
  }
  return library;
}

void *mod_GetLibrarySymbol(apphandle, void *library, const char *name) {
  if (!library || !name) return nullptr;
  return dlsym(library, name);
}

void mod_CloseLibrary(apphandle, void *library) {
  if (library) dlclose(library);
}

void *TV_FindModuleFunc(const ModuleFunction *table, uint32_t id) {
  for (int hops = 0; table && hops < kMaxTableHops; ++hops) {
    const ModuleFunction *entry = table;
    for (; entry->mf_ID != 0; ++entry) {
      if (entry->mf_ID == id) return const_cast<void *>(entry->mf_Func);
      if (entry->mf_ID == MODFUNC_CONTINUE) break;
    }
    if (entry->mf_ID == 0) return nullptr;
    table = static_cast<const ModuleFunction *>(entry->mf_Func);
  }
  return nullptr;
}
