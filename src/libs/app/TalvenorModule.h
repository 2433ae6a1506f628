/* TalvenorModule.h: the frame every plug-in module is written in.
 *
 * A module is a shared object (built with talvenor_plugin) that exports, in
 * C linkage, the names declared below. The loader finds `newinit` in the
 * module itself, calls it once with the application record and the
 * interface value, and from then on reaches the module only through the
 * module-info list `mi` that newinit answers:
 *
 *   const struct ModuleFunction cmd[] = {
 *       TVMODULE_FUNCTION(MODCMD_Load, load),
 *       TVMODULE_FUNCTION(MODCMD_Cleanup, cleanup),
 *       TVMODULE_END,
 *   };
 *   const struct TagItem mi[] = {
 *       {MODINFO_Type, MODTYPE_FILTER},
 *       {MODINFO_SubTypes, MODSUB_FILTER_TEXT},
 *       {MODINFO_Name, TVMODULE_TEXT("ASCII")},
 *       {MODINFO_Functions, TVMODULE_LIST(cmd)},
 *       {TAG_END, 0},
 *   };
 *   TVMODULE_NEWINIT
 *
 * The declarations below give the names their linkage, so the definitions
 * need nothing more. Only `newinit` and `mi` are required; a module defines
 * those of the other names it has. Every function gets the application record and a tag list;
 * TVModule_Tag reads one value of it.
 */
#ifndef TALVENOR_MODULE_H
#define TALVENOR_MODULE_H

#include "TalvenorApp.h"

#ifdef __cplusplus
#define TVMODULE_EXPORT extern "C" __attribute__((visibility("default")))
#else
#define TVMODULE_EXPORT extern __attribute__((visibility("default")))
#endif

/* Entries of function lists and of `mi`. */
#define TVMODULE_FUNCTION(command, function) \
  { (command), (const void *)(function) }
#define TVMODULE_END \
  { 0, 0 }
#define TVMODULE_LIST(list) ((uintptr_t)(list))
#define TVMODULE_TEXT(text) ((uintptr_t)(text))

/* The module-info list; newinit answers it. */
TVMODULE_EXPORT const struct TagItem mi[];

/* The main function list (by convention; `mi` names the lists). */
TVMODULE_EXPORT const struct ModuleFunction cmd[];

/* The credit list: the tags of TV_ModuleInitA for the module's own record
 * (APPATTR_Name, APPATTR_Author, APPATTR_Version, APPATTR_Copyright,
 * APPATTR_Date, and APPATTR_ProgramFolder with the module's folder id). A
 * module without a resource file of its own adds RSRCINIT_OwnFile with 0:
 * otherwise its record does not start without one. */
TVMODULE_EXPORT const struct TagItem modtags[];

/* Called once after loading; answers `mi`, or NULL to refuse. A module
 * answers NULL for any interface value other than TVMODULE_INTERFACE. */
TVMODULE_EXPORT const struct TagItem *newinit(apphandle app, uint32_t interface);

/* Main-list entry MODCMD_Cleanup: once, before the library is unloaded. */
TVMODULE_EXPORT void cleanup(void);

/* Main-list entries MODCMD_InitInstance and MODCMD_CleanupInstance: the
 * module's state for one module list. The instance tags carry the asked
 * subtype mask (MODTAG_SubTypes) and then the opener's tags; an instance of
 * NULL keeps the module out of the list. */
TVMODULE_EXPORT void *initinstance(apphandle app, const struct TagItem *tags);
TVMODULE_EXPORT void cleanupinstance(apphandle app, void *instance);

/* The usual newinit: `mi` for this interface, nothing for another. */
#define TVMODULE_NEWINIT                                                             \
  TVMODULE_EXPORT const struct TagItem *newinit(apphandle app, uint32_t interface) { \
    (void)app;                                                                       \
    return interface == TVMODULE_INTERFACE ? mi : 0;                                 \
  }

/* The value of `tag` in a call's tags, or `fallback` when it is absent. */
static inline uintptr_t TVModule_Tag(const struct TagItem *tags, uint32_t tag, uintptr_t fallback) {
  const struct TagItem *item = OS_FindTagItem(tag, tags);
  return item ? item->ti_Data : fallback;
}

#endif
