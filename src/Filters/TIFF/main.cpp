// TIFF: the bitmap filter of TIFF files. It reads the first image of a
// file, also behind a DOS EPS or MacBinary header, into a new bitmap, and
// writes a bitmap as a TIFF file; the EPS filter and the clipboard reach it
// by its name.
#include <cstring>

#include "tiff.h"

namespace talvenor::tiff {

namespace {

// The value 100 appears twice without clashing: kPanel picks the requester, while
// kCompressionCycle names a control inside it.
constexpr uint16_t kPanel = 100;
constexpr uint16_t kCompressionCycle = 100, kDifferencing = 101, kByteOrderCycle = 102;

// Keeps the differencing control in step with the compression cycle. Item 2 is LZW in the
// kCompressions table of savegui, the one choice for which a predictor is stored, so any other
// item disables the control. The two places must change together if the cycle's items are
// reordered.
int32_t panelCallback(WinMsg *message) {
  if (message->type == WINMSG_CONTROL && message->id == kCompressionCycle) {
    const auto item = TV_GetReqObjAttr(message->window, kCompressionCycle, CTRLATTR_Current);
    TV_SetReqObjAttr(message->window, kDifferencing, CTRLATTR_Disabled, item == 2 ? 0 : 1, TAG_END);
  }
  return 0;
}

}  // namespace

// Judges a file by its leading bytes alone. Each test first checks that the header is long enough
// for the bytes it reads; a missing length tag counts as 256 bytes.
uintptr_t loadcheck(apphandle, const TagItem *tags) {
  const auto *bytes = reinterpret_cast<const uint8_t *>(TVModule_Tag(tags, MODTAG_Header, 0));
  const uintptr_t length = TVModule_Tag(tags, MODTAG_HeaderLength, 256);
  if (!bytes || length < 4) return MODCHECK_NO;
  // The number 42 in the file's own byte order: 00 2A after MM, 2A 00 after II.
  if ((bytes[0] == 'M' && bytes[1] == 'M' && bytes[2] == 0 && bytes[3] == 42) ||
      (bytes[0] == 'I' && bytes[1] == 'I' && bytes[2] == 42 && bytes[3] == 0))
    return MODCHECK_YES;
  // A DOS EPS header holds the offset and length of its TIFF preview in bytes 20 to 27. If all
  // eight are zero there is no preview, and control falls through to the last test.
  if (length >= 31 && bytes[0] == 0xC5 && bytes[1] == 0xD0 && bytes[2] == 0xD3 && bytes[3] == 0xC6) {
    for (int i = 20; i < 28; ++i)
      if (bytes[i]) return MODCHECK_YES;
  }
  // A MacBinary header is 128 bytes long with the file type at offset 65.
  if (length >= 130 && std::memcmp(bytes + 65, "TIFF", 4) == 0) return MODCHECK_YES;
  return MODCHECK_NO;
}

// Runs the save options through their life: CREATE returns the panel, which later calls pass back
// as MODOPT_Data; READ turns its controls into an Options block; DISCARD frees that block, and
// DESTROY the panel.
uintptr_t savegui(apphandle app, const TagItem *tags) {
  auto *panel = reinterpret_cast<WindowHandle *>(TVModule_Tag(tags, MODOPT_Data, 0));
  switch (TVModule_Tag(tags, MODOPT_Action, 0)) {
    case MODOPT_CREATE: {
      apphandle record = TV_ModuleInitA(app, modtags);
      WindowHandle *made = record ? TV_CreateSubRequester(record, kPanel) : nullptr;
      if (!made) {
        TV_ModuleCleanup(record);
        return 0;
      }
      TV_SetReqObjAttr(made, kCompressionCycle, CTRLATTR_Current, 2, TAG_END);
      TV_SetReqObjAttr(made, kDifferencing, CTRLATTR_State, 1, TAG_END);
      TV_SetReqObjAttr(made, kByteOrderCycle, CTRLATTR_Current, 0, TAG_END);
      // The window carries the module record, so that DESTROY can find and release it without any
      // global state.
      TV_SetWindowAttr(made, WINATTR_UserPointer, record, WINATTR_Callback, panelCallback, TAG_END);
      return reinterpret_cast<uintptr_t>(made);
    }
    case MODOPT_DESTROY: {
      if (!panel) return 0;
      // Fetched before the panel is freed, because the pointer is kept in the window.
      auto record = reinterpret_cast<apphandle>(TV_GetWindowAttr(panel, WINATTR_UserPointer));
      TV_FreeSubRequester(panel);
      TV_ModuleCleanup(record);
      return 1;
    }
    case MODOPT_READ: {
      if (!panel) return 0;
      auto *options = static_cast<Options *>(TV_MAlloc(app, sizeof(Options)));
      if (!options) return 0;
      static constexpr uint16_t kCompressions[] = {kCompressionNone, kCompressionPackBits, kCompressionLZW};
      // The clamp keeps the index inside the three-entry table. The value is unsigned, so a
      // negative result would also end up as 2, LZW.
      const auto item = std::min<uintptr_t>(TV_GetReqObjAttr(panel, kCompressionCycle, CTRLATTR_Current), 2);
      options->compression = kCompressions[item];
      options->byteOrder = TV_GetReqObjAttr(panel, kByteOrderCycle, CTRLATTR_Current) == 1 ? 1 : 2;
      // The compression is tested again because a disabled control can still be ticked: PackBits
      // with the tick set gives 1, no prediction, and LZW with it gives 2, horizontal
      // differencing.
      options->predictor =
          options->compression == kCompressionLZW && TV_GetReqObjAttr(panel, kDifferencing, CTRLATTR_State) ? 2 : 1;
      return reinterpret_cast<uintptr_t>(options);
    }
    case MODOPT_DISCARD: TV_MFree(reinterpret_cast<void *>(TVModule_Tag(tags, MODTAG_Options, 0))); return 0;
    default: return 0;
  }
}

}  // namespace talvenor::tiff

namespace tiff = talvenor::tiff;

const TagItem modtags[] = {
    {APPATTR_Name, TVMODULE_TEXT("TIFF")},
    {APPATTR_Author, TVMODULE_TEXT("Vellumet5")},
    {APPATTR_Copyright, TVMODULE_TEXT("The Vellumet5 authors")},
    {APPATTR_Version, TVMODULE_TEXT("1.0k")},
    {APPATTR_Date, TVMODULE_TEXT("10/13/08")},
    {APPATTR_ProgramFolder, reinterpret_cast<uintptr_t>(FOLDER_FILTERS)},
    {TAG_END, 0},
};

namespace {
[[maybe_unused]] const char kVersion[] = "$VER: TIFF 1.0k (13.10.08)";
}

void *initinstance(apphandle app, const TagItem *) {
  auto *instance = static_cast<tiff::Instance *>(TV_MAlloc(app, sizeof(tiff::Instance)));
  if (!instance) return nullptr;
  instance->app = app;
  instance->strings = TV_ModuleInitA(app, modtags);
  return instance;
}

// The strings go first, as their handle lives in the instance freed after them.
void cleanupinstance(apphandle, void *own) {
  auto *instance = static_cast<tiff::Instance *>(own);
  if (!instance) return;
  TV_ModuleCleanup(instance->strings);
  TV_MFree(instance);
}

void cleanup(void) {}

const ModuleFunction cmd[] = {
    TVMODULE_FUNCTION(MODCMD_Load, tiff::load),           TVMODULE_FUNCTION(MODCMD_Save, tiff::save),
    TVMODULE_FUNCTION(MODCMD_InitInstance, initinstance), TVMODULE_FUNCTION(MODCMD_CleanupInstance, cleanupinstance),
    TVMODULE_FUNCTION(MODCMD_Cleanup, cleanup),           TVMODULE_END,
};

const ModuleFunction checkcmd[] = {
    TVMODULE_FUNCTION(MODCMD_Load, tiff::loadcheck),
    TVMODULE_FUNCTION(MODCMD_Save, tiff::savecheck),
    TVMODULE_END,
};

const ModuleFunction guicmd[] = {
    TVMODULE_FUNCTION(MODCMD_Save, tiff::savegui),
    TVMODULE_END,
};

namespace {
const char *const kExtensions[] = {"TIF", "TIFF", nullptr};
const char *const kMimeTypes[] = {"image/tiff", nullptr};
}  // namespace

const TagItem mi[] = {
    {MODINFO_Type, MODTYPE_FILTER},
    {MODINFO_SubTypes, MODSUB_FILTER_BITMAP},
    {MODINFO_Name, TVMODULE_TEXT("TIFF")},
    {MODINFO_Functions, TVMODULE_LIST(cmd)},
    // The instance holds the module's texts for its dialogs; a start that
    // opens the filters need not load the module to make it.
    {MODINFO_DeferredInstance, 1},
    {MODINFO_CheckFunctions, TVMODULE_LIST(checkcmd)},
    {MODINFO_OptionsFunctions, TVMODULE_LIST(guicmd)},
    {MODINFO_DisplayName, TVMODULE_TEXT("TIFF")},
    {MODINFO_Author, TVMODULE_TEXT("Vellumet5")},
    {MODINFO_Copyright, TVMODULE_TEXT("The Vellumet5 authors")},
    {MODINFO_FileType, IFF_ID('T', 'I', 'F', 'F')},
    {MODINFO_Extension, TVMODULE_TEXT("TIF")},
    {MODINFO_Extensions, TVMODULE_LIST(kExtensions)},
    {MODINFO_MimeTypes, TVMODULE_LIST(kMimeTypes)},
    {MODINFO_ColorModels, 31},
    {MODINFO_FlagDC, 1},
    {TAG_END, 0},
};

// The filter starts only with its resource file beside it: its alerts and
// options panel come from there.
TVMODULE_EXPORT const TagItem *newinit(apphandle app, uint32_t interface) {
  TV_SystemInit();
  char **strings = nullptr;
  int32_t count = 0;
  // The interface is compared first, so a mismatch returns before a string table is loaded. The
  // table only proves that the texts can be found, and is released at once.
  if (interface != TVMODULE_INTERFACE || !TV_GetStringTableAH(app, &strings, &count, 100, modtags)) return nullptr;
  TV_FreeStringTable(&strings, &count);
  return mi;
}
