// RTF: the module frame, the instance and the options panels.
#include <string_view>

#include "rtf.h"

namespace tf = talvenor::textfilter;

// Ties the load, save, check and options functions into the tables a host reads, and guards the
// start of the module. newinit is the way in: it starts the system layer, tests the interface and
// the resource file, and hands back mi, whose tags lead to the three function tables. cmd does the
// real work, while checkset and guiset reuse the load and save codes for the header test and the
// options panels. Each table ends with its own terminator entry.
const TagItem modtags[] = {
    {APPATTR_Name, TVMODULE_TEXT("RTF")},
    {APPATTR_Version, TVMODULE_TEXT("2.2")},
    {APPATTR_Date, TVMODULE_TEXT("02.03.09")},
    {APPATTR_ProgramFolder, reinterpret_cast<uintptr_t>(FOLDER_FILTERS)},
    {APPATTR_Author, TVMODULE_TEXT("Vellumet5")},
    {APPATTR_Copyright, TVMODULE_TEXT("The Vellumet5 authors")},
    {TAG_END, 0},
};

namespace {

[[maybe_unused]] const char version[] = "$VER: RTF 2.2 (02.03.09)";

uintptr_t loadcheck(apphandle, const TagItem *tags) {
  const auto *bytes = reinterpret_cast<const char *>(TVModule_Tag(tags, MODTAG_Header, 0));
  const auto length = TVModule_Tag(tags, MODTAG_HeaderLength, 0);
  if (length >= 1 && length <= 5) return MODCHECK_NO;
  // The pointer is tested before the view is built, and at least six bytes are needed: "{\rtf1"
  // passes, while a bare "{\rtf" of five bytes is refused.
  return bytes && length > 5 && std::string_view(bytes, 5) == "{\\rtf" ? MODCHECK_YES : MODCHECK_NO;
}

uintptr_t loadgui(apphandle app, const TagItem *tags) { return tf::optionsGui(app, tags, modtags, true); }
uintptr_t savegui(apphandle app, const TagItem *tags) { return tf::optionsGui(app, tags, modtags, false); }

}  // namespace

void *initinstance(apphandle app, const TagItem *) { return tf::initInstance(app); }

void cleanupinstance(apphandle, void *instance) {
  tf::cleanupInstance(static_cast<tf::TextFilterInstance *>(instance));
}

void cleanup(void) { TV_SystemCleanup(); }

const ModuleFunction cmd[] = {
    TVMODULE_FUNCTION(MODCMD_Load, talvenor::rtf::load),  TVMODULE_FUNCTION(MODCMD_Save, talvenor::rtf::save),
    TVMODULE_FUNCTION(MODCMD_InitInstance, initinstance), TVMODULE_FUNCTION(MODCMD_CleanupInstance, cleanupinstance),
    TVMODULE_FUNCTION(MODCMD_Cleanup, cleanup),           TVMODULE_END,
};

namespace {

const ModuleFunction checkset[] = {
    TVMODULE_FUNCTION(MODCMD_Load, loadcheck),
    TVMODULE_END,
};

const ModuleFunction guiset[] = {
    TVMODULE_FUNCTION(MODCMD_Load, loadgui),
    TVMODULE_FUNCTION(MODCMD_Save, savegui),
    TVMODULE_END,
};

const char *const mimeTypes[] = {"text/rtf", nullptr};

}  // namespace

const TagItem mi[] = {
    {MODINFO_Type, MODTYPE_FILTER},
    {MODINFO_SubTypes, MODSUB_FILTER_TEXT},
    {MODINFO_Name, TVMODULE_TEXT("RTF")},
    {MODINFO_DisplayName, TVMODULE_TEXT("Rich Text Format")},
    {MODINFO_Author, TVMODULE_TEXT("Vellumet5")},
    {MODINFO_Copyright, TVMODULE_TEXT("The Vellumet5 authors")},
    {MODINFO_Functions, TVMODULE_LIST(cmd)},
    {MODINFO_CheckFunctions, TVMODULE_LIST(checkset)},
    {MODINFO_OptionsFunctions, TVMODULE_LIST(guiset)},
    {MODINFO_FileType, IFF_ID('R', 'T', 'F', ' ')},
    {MODINFO_Extension, TVMODULE_TEXT("RTF")},
    {MODINFO_MimeTypes, TVMODULE_LIST(mimeTypes)},
    {TAG_END, 0},
};

// The filter starts only with its resource file beside it: its options
// panels come from there.
TVMODULE_EXPORT const TagItem *newinit(apphandle app, uint32_t interface) {
  if (!TV_SystemInit()) return nullptr;
  char **strings = nullptr;
  int32_t count = 0;
  // The interface is compared first, so a mismatch ends the start before any strings are loaded.
  if (interface != TVMODULE_INTERFACE || !TV_GetStringTableAH(app, &strings, &count, 100, modtags)) {
    // Undoes the TV_SystemInit above; after a successful start that is left to cleanup.
    TV_SystemCleanup();
    return nullptr;
  }
  // The table served only as a test, so it is released before the static mi goes back.
  TV_FreeStringTable(&strings, &count);
  return mi;
}
