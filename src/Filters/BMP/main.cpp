// BMP: the bitmap filter of Windows bitmap files, uncompressed and with bit
// fields, read and written; the clipboard reaches it by its name for the
// headerless form.
#include "bmp.h"

namespace talvenor::bmp {

// The depth is read at bytes 28 and 29 and the compression at 30 to 33, low byte first and counted
// from the start of the file, so the 14-byte file header must be there. A yes is only a first
// look: compression 3 with 8 bits passes here, while the loader refuses that pair.
uintptr_t loadcheck(apphandle, const TagItem *tags) {
  // The tag counts by being present, whatever its value. Headerless data has no BM mark to test,
  // so this comes before the header is asked for.
  if (OS_FindTagItem(kTagHeaderless, tags)) return MODCHECK_YES;
  const auto *bytes = reinterpret_cast<const uint8_t *>(TVModule_Tag(tags, MODTAG_Header, 0));
  const uintptr_t length = TVModule_Tag(tags, MODTAG_HeaderLength, 256);
  if (!bytes || length < 3) return MODCHECK_NO;
  // Byte 33 is the last one read below, so 34 bytes are the least that can be judged.
  if (bytes[0] != 'B' || bytes[1] != 'M' || length <= 33) return MODCHECK_NO;
  // The top byte is made unsigned before its shift, because 0x80 << 24 does not fit a signed int.
  const uint32_t compression =
      static_cast<uint32_t>(bytes[30] | bytes[31] << 8 | bytes[32] << 16) | static_cast<uint32_t>(bytes[33]) << 24;
  const uint32_t bits = static_cast<uint32_t>(bytes[28] | bytes[29] << 8);
  if (compression != 0 && compression != 3) return MODCHECK_NO;
  switch (bits) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32: return MODCHECK_YES;
    default: return MODCHECK_NO;
  }
}

}  // namespace talvenor::bmp

namespace bmp = talvenor::bmp;

const TagItem modtags[] = {
    {APPATTR_Name, TVMODULE_TEXT("BMP")},
    {APPATTR_Author, TVMODULE_TEXT("Vellumet5")},
    {APPATTR_Copyright, TVMODULE_TEXT("The Vellumet5 authors")},
    {APPATTR_Version, TVMODULE_TEXT("1.0h")},
    {APPATTR_Date, TVMODULE_TEXT("24.12.01")},
    {APPATTR_ProgramFolder, reinterpret_cast<uintptr_t>(FOLDER_FILTERS)},
    {RSRCINIT_OwnFile, 0},
    {TAG_END, 0},
};

namespace {
[[maybe_unused]] const char kVersion[] = "$VER: BMP 1.0h (24.12.01)";
// The list ends at the null pointer. The RLE name promises nothing about the contents: loadcheck
// turns away compressions 1 and 2 whatever the file is called.
const char *const kExtensions[] = {"BMP", "RLE", nullptr};
const char *const kMimeTypes[] = {"image/bmp", nullptr};
}  // namespace

void cleanup(void) {}

const ModuleFunction cmd[] = {
    TVMODULE_FUNCTION(MODCMD_Load, bmp::load),
    TVMODULE_FUNCTION(MODCMD_Save, bmp::save),
    TVMODULE_FUNCTION(MODCMD_Cleanup, cleanup),
    TVMODULE_END,
};

const ModuleFunction checkcmd[] = {
    TVMODULE_FUNCTION(MODCMD_Load, bmp::loadcheck),
    TVMODULE_FUNCTION(MODCMD_Save, bmp::savecheck),
    TVMODULE_END,
};

const TagItem mi[] = {
    {MODINFO_Type, MODTYPE_FILTER},
    {MODINFO_SubTypes, MODSUB_FILTER_BITMAP},
    {MODINFO_Name, TVMODULE_TEXT("BMP")},
    {MODINFO_Functions, TVMODULE_LIST(cmd)},
    {MODINFO_CheckFunctions, TVMODULE_LIST(checkcmd)},
    {MODINFO_DisplayName, TVMODULE_TEXT("BMP")},
    {MODINFO_Author, TVMODULE_TEXT("Vellumet5")},
    {MODINFO_Copyright, TVMODULE_TEXT("The Vellumet5 authors")},
    {MODINFO_FileType, IFF_ID('B', 'M', 'P', ' ')},
    {MODINFO_Extension, TVMODULE_TEXT("BMP")},
    {MODINFO_Extensions, TVMODULE_LIST(kExtensions)},
    {MODINFO_MimeTypes, TVMODULE_LIST(kMimeTypes)},
    {MODINFO_ColorModels, 15},
    {TAG_END, 0},
};

TVMODULE_NEWINIT
