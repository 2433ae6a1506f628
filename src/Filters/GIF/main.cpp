// GIF: the bitmap filter of GIF files. It reads the first image of a GIF87a
// or GIF89a file as a palette bitmap and writes palette, grey and
// black-and-white bitmaps as GIF87a files.
#include <cstring>

#include "gif.h"

namespace talvenor::gif {

uintptr_t loadcheck(apphandle, const TagItem *tags) {
  const auto *bytes = reinterpret_cast<const uint8_t *>(TVModule_Tag(tags, MODTAG_Header, 0));
  const uintptr_t length = TVModule_Tag(tags, MODTAG_HeaderLength, 256);
  if (!bytes || length <= 5) return MODCHECK_NO;
  return std::memcmp(bytes, "GIF87a", 6) == 0 || std::memcmp(bytes, "GIF89a", 6) == 0 ? MODCHECK_YES : MODCHECK_NO;
}

}  // namespace talvenor::gif

namespace gif = talvenor::gif;

const TagItem modtags[] = {
    {APPATTR_Name, TVMODULE_TEXT("GIF")},
    {APPATTR_Author, TVMODULE_TEXT("Vellumet5")},
    {APPATTR_Copyright, TVMODULE_TEXT("The Vellumet5 authors")},
    {APPATTR_Version, TVMODULE_TEXT("1.0e")},
    {APPATTR_Date, TVMODULE_TEXT("10.11.97")},
    {APPATTR_ProgramFolder, reinterpret_cast<uintptr_t>(FOLDER_FILTERS)},
    {RSRCINIT_OwnFile, 0},
    {TAG_END, 0},
};

namespace {
[[maybe_unused]] const char kVersion[] = "$VER: GIF 1.0e (10.11.97)";
const char *const kMimeTypes[] = {"image/gif", nullptr};
}  // namespace

void cleanup(void) {}

const ModuleFunction cmd[] = {
    TVMODULE_FUNCTION(MODCMD_Load, gif::load),
    TVMODULE_FUNCTION(MODCMD_Save, gif::save),
    TVMODULE_FUNCTION(MODCMD_Cleanup, cleanup),
    TVMODULE_END,
};

const ModuleFunction checkcmd[] = {
    TVMODULE_FUNCTION(MODCMD_Load, gif::loadcheck),
    TVMODULE_FUNCTION(MODCMD_Save, gif::savecheck),
    TVMODULE_END,
};

extern "C" {
TVMODULE_EXPORT const TagItem migif[] = {
    {MODINFO_Type, MODTYPE_FILTER},
    {MODINFO_SubTypes, MODSUB_FILTER_BITMAP},
    {MODINFO_Name, TVMODULE_TEXT("GIF")},
    {MODINFO_Functions, TVMODULE_LIST(cmd)},
    {MODINFO_CheckFunctions, TVMODULE_LIST(checkcmd)},
    {MODINFO_DisplayName, TVMODULE_TEXT("GIF")},
    {MODINFO_Author, TVMODULE_TEXT("Vellumet5")},
    {MODINFO_Copyright, TVMODULE_TEXT("The Vellumet5 authors")},
    {MODINFO_FileType, IFF_ID('G', 'I', 'F', 'f')},
    {MODINFO_Extension, TVMODULE_TEXT("GIF")},
    {MODINFO_MimeTypes, TVMODULE_LIST(kMimeTypes)},
    {MODINFO_ColorModels, 7},
    {TAG_END, 0},
};
}

// The module-info list goes by the filter's own name.
TVMODULE_EXPORT const TagItem *newinit(apphandle, uint32_t interface) {
  return interface == TVMODULE_INTERFACE ? migif : nullptr;
}
