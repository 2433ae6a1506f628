// PCX: the bitmap filter of run-length-coded PCX files, read in versions 0,
// 2, 3 and 5 and written in version 5.
#include "pcx.h"

namespace talvenor::pcx {

uintptr_t loadcheck(apphandle, const TagItem *tags) {
  const auto *bytes = reinterpret_cast<const uint8_t *>(TVModule_Tag(tags, MODTAG_Header, 0));
  const uintptr_t length = TVModule_Tag(tags, MODTAG_HeaderLength, 256);
  // Fewer than three bytes cannot hold the fields tested below; an absent length tag counts as
  // 256.
  if (!bytes || length < 3) return MODCHECK_NO;
  const uint8_t version = bytes[1];
  // Byte 0 is the maker, byte 1 the version and byte 2 the coding, 1 meaning run lengths: 10, 5, 1
  // is accepted, while 10, 4, 1 and 10, 5, 0 are not.
  return bytes[0] == 10 && bytes[2] == 1 && (version == 0 || version == 2 || version == 3 || version == 5)
             ? MODCHECK_YES
             : MODCHECK_NO;
}

}  // namespace talvenor::pcx

namespace pcx = talvenor::pcx;

const TagItem modtags[] = {
    {APPATTR_Name, TVMODULE_TEXT("PCX")},
    {APPATTR_Author, TVMODULE_TEXT("Vellumet5")},
    {APPATTR_Copyright, TVMODULE_TEXT("The Vellumet5 authors")},
    {APPATTR_Version, TVMODULE_TEXT("1.0g")},
    {APPATTR_Date, TVMODULE_TEXT("16.12.97")},
    {APPATTR_ProgramFolder, reinterpret_cast<uintptr_t>(FOLDER_FILTERS)},
    {RSRCINIT_OwnFile, 0},
    {TAG_END, 0},
};

namespace {
// Nothing refers to this string, so the attribute keeps the compiler from warning. Its version and
// date repeat those in modtags and must change with them.
[[maybe_unused]] const char kVersion[] = "$VER: PCX 1.0g (16.12.97)";
// The null pointer ends the list, so new types go before it.
const char *const kMimeTypes[] = {"image/pcx", nullptr};
}  // namespace

void cleanup(void) {}

const ModuleFunction cmd[] = {
    TVMODULE_FUNCTION(MODCMD_Load, pcx::load),
    TVMODULE_FUNCTION(MODCMD_Save, pcx::save),
    TVMODULE_FUNCTION(MODCMD_Cleanup, cleanup),
    TVMODULE_END,
};

// Pairs by command with cmd: loadcheck answers for load, savecheck for save.
const ModuleFunction checkcmd[] = {
    TVMODULE_FUNCTION(MODCMD_Load, pcx::loadcheck),
    TVMODULE_FUNCTION(MODCMD_Save, pcx::savecheck),
    TVMODULE_END,
};

// Points at cmd, checkcmd and kMimeTypes, which therefore stand above it.
const TagItem mi[] = {
    {MODINFO_Type, MODTYPE_FILTER},
    {MODINFO_SubTypes, MODSUB_FILTER_BITMAP},
    {MODINFO_Name, TVMODULE_TEXT("PCX")},
    {MODINFO_Functions, TVMODULE_LIST(cmd)},
    {MODINFO_CheckFunctions, TVMODULE_LIST(checkcmd)},
    {MODINFO_DisplayName, TVMODULE_TEXT("PCX")},
    {MODINFO_Author, TVMODULE_TEXT("Vellumet5")},
    {MODINFO_Copyright, TVMODULE_TEXT("The Vellumet5 authors")},
    {MODINFO_FileType, IFF_ID('P', 'C', 'X', ' ')},
    {MODINFO_Extension, TVMODULE_TEXT("PCX")},
    {MODINFO_MimeTypes, TVMODULE_LIST(kMimeTypes)},
    {MODINFO_ColorModels, 11},
    {TAG_END, 0},
};

TVMODULE_NEWINIT
