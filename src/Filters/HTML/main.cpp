// HTML: the module frame, the instance with its style names, the options
// of a call and the options panels.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>

#include "html.h"

namespace talvenor::html {

namespace {

// Presents the HTML filter to its host and runs its options panels. newinit answers mi, whose tags
// lead to the function tables for loading, saving, instances, checks and panels. An instance
// carries fifteen style names, filled at first from the words here; a panel opens showing the
// instance's names, and reading it writes them back to the instance and also answers a separate
// record for the call. The words, the names and the text controls share one index, so position 6
// is "P" with control 112. TV_SystemInit in newinit is paired with TV_SystemCleanup in cleanup.
constexpr const char *kDefaultWords[kStyleCount] = {"H1",      "H2", "H3",  "H4",   "H5", "H6",   "P",   "PRE",
                                                    "ADDRESS", "UL", "DIR", "MENU", "OL", "DLDD", "DLDT"};

// The text control of each name.
constexpr uint16_t kNameControls[kStyleCount] = {114, 115, 116, 117, 118, 119, 112, 113,
                                                 120, 121, 122, 123, 124, 125, 126};
constexpr uint16_t kSwitchControl = 130;

// A native text as a style name; bytes the set cannot convert stand as they are.
void setName(apphandle app, StyleName &name, const char *text) {
  // Larger than a name, so that a long text still has room to convert; the result is then cut to
  // kStyleNameSize bytes. A style name carries its length and gets no terminating zero.
  uint8_t unicode[kStyleNameSize * VNUM_MAXBYTES + 1];
  int32_t length = 0;
  if (TV_NativeToUnicodeBuffer(app, unicode, sizeof unicode, &length, text, CSET_CURRENT)) {
    name.length = static_cast<uint32_t>(std::min<int32_t>(length, kStyleNameSize));
    std::memcpy(name.text, unicode, name.length);
  } else {
    name.length = static_cast<uint32_t>(std::min(std::strlen(text), kStyleNameSize));
    std::memcpy(name.text, text, name.length);
  }
}

}  // namespace

// save() calls this too, for the names of a call that brings no panel record.
void defaultNames(apphandle app, HtmlStyleNames &names) {
  for (int i = 0; i < kStyleCount; ++i) setName(app, names.names[i], kDefaultWords[i]);
}

// ---------------------------------------------------------------- panels

namespace {

// Lives as long as its panel: createGui hangs it on the window as user data, and MODOPT_DESTROY
// takes it from there to release the module made for the panel.
struct GuiRecord {
  apphandle module;
};

uintptr_t createGui(apphandle app, const TagItem *tags, const TagItem *moduleTags, bool load) {
  const auto *instance = reinterpret_cast<const HtmlInstance *>(TVModule_Tag(tags, MODTAG_Instance, 0));
  if (!instance) return 0;
  auto *gui = static_cast<GuiRecord *>(TV_MAlloc(app, sizeof(GuiRecord)));
  if (!gui) return 0;
  gui->module = TV_ModuleInitA(app, moduleTags);
  WindowHandle *panel = gui->module ? TV_CreateSubRequester(gui->module, load ? 100 : 101) : nullptr;
  if (!panel) {
    TV_ModuleCleanup(gui->module);
    TV_MFree(gui);
    return 0;
  }
  // The switch is set only on the load panel, and starts switched on whatever was read from an
  // earlier panel.
  if (load) TV_SetReqObjAttr(panel, kSwitchControl, CTRLATTR_State, 1, TAG_END);
  for (int i = 0; i < kStyleCount; ++i) {
    // Zero-filled, and the fallback copy below stops one byte short of the end, so the text stays
    // terminated even when the raw name is copied.
    char native[kStyleNameSize * 4 + 1] = {};
    const StyleName &name = instance->names.names[i];
    if (!TV_UnicodeToNativeBuffer(app, native, sizeof native, name.text, static_cast<int32_t>(name.length),
                                  CSET_CURRENT))
      std::memcpy(native, name.text, std::min<size_t>(name.length, sizeof native - 1));
    TV_SetReqObjAttr(panel, kNameControls[i], CTRLATTR_String, native, TAG_END);
  }
  TV_SetWindowAttr(panel, WINATTR_UserData, gui, TAG_END);
  return reinterpret_cast<uintptr_t>(panel);
}

uintptr_t readGui(apphandle app, const TagItem *tags, WindowHandle *panel, bool load) {
  auto *instance = reinterpret_cast<HtmlInstance *>(TVModule_Tag(tags, MODTAG_Instance, 0));
  if (!panel || !instance) return 0;
  auto *record = static_cast<HtmlParams *>(TV_MAlloc(app, sizeof(HtmlParams)));
  if (!record) return 0;
  // Reads as (!load || switch) ? 1 : 0. A save panel therefore answers 1 without its switch being
  // asked, and a load panel answers the state of the switch.
  record->retainFormat = !load || TV_GetReqObjAttr(panel, kSwitchControl, CTRLATTR_State) ? 1 : 0;
  for (int i = 0; i < kStyleCount; ++i) {
    const auto *text = reinterpret_cast<const char *>(TV_GetReqObjAttr(panel, kNameControls[i], CTRLATTR_String));
    setName(app, record->names.names[i], text ? text : "");
  }
  // The instance keeps a copy for the next panel, while the record goes to the caller: it is freed
  // by MODOPT_DISCARD, or by save() when it arrives there as MODTAG_Options.
  instance->names = record->names;
  return reinterpret_cast<uintptr_t>(record);
}

uintptr_t optionsGui(apphandle app, const TagItem *tags, const TagItem *moduleTags, bool load) {
  auto *panel = reinterpret_cast<WindowHandle *>(TVModule_Tag(tags, MODOPT_Data, 0));
  switch (TVModule_Tag(tags, MODOPT_Action, 0)) {
    case MODOPT_CREATE: return createGui(app, tags, moduleTags, load);
    case MODOPT_DESTROY: {
      // Fetched before the window is freed, since the window holds the only pointer to the record.
      // The module is cleaned up after the panel that was created from it.
      auto *gui = panel ? reinterpret_cast<GuiRecord *>(TV_GetWindowAttr(panel, WINATTR_UserData)) : nullptr;
      TV_FreeSubRequester(panel);
      if (gui) {
        TV_ModuleCleanup(gui->module);
        TV_MFree(gui);
      }
      return 1;
    }
    case MODOPT_READ: return readGui(app, tags, panel, load);
    // The record comes in under MODTAG_Options here, not under MODOPT_Data as the panel does for
    // reading and destroying.
    case MODOPT_DISCARD: TV_MFree(reinterpret_cast<void *>(TVModule_Tag(tags, MODTAG_Options, 0))); return 0;
    default: return 0;
  }
}

}  // namespace

}  // namespace talvenor::html

namespace html = talvenor::html;

// Handed over in two places: to TV_ModuleInitA when a panel is created and to TV_GetStringTableAH
// when the filter starts.
const TagItem modtags[] = {
    {APPATTR_Name, TVMODULE_TEXT("HTML")},
    {APPATTR_Version, TVMODULE_TEXT("1.0g")},
    {APPATTR_Date, TVMODULE_TEXT("21.12.05")},
    {APPATTR_ProgramFolder, reinterpret_cast<uintptr_t>(FOLDER_FILTERS)},
    {APPATTR_Author, TVMODULE_TEXT("Vellumet5")},
    {APPATTR_Copyright, TVMODULE_TEXT("The Vellumet5 authors")},
    {TAG_END, 0},
};

namespace {

[[maybe_unused]] const char version[] = "$VER: HTML 1.0g (21.12.05)";

// Only the bytes are raised to upper case, so the word must be given in capitals. The length is
// tested first, which keeps the loop inside the header.
bool startsWith(const char *bytes, size_t length, std::string_view word) {
  if (length < word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(bytes[i])) != word[i]) return false;
  return true;
}

// White space is passed over while more than 20 bytes remain.
uintptr_t loadcheck(apphandle, const TagItem *tags) {
  const auto *bytes = reinterpret_cast<const char *>(TVModule_Tag(tags, MODTAG_Header, 0));
  auto length = static_cast<size_t>(TVModule_Tag(tags, MODTAG_HeaderLength, 0));
  // The limit of 20 is also what the skipping below counts down to: a header of exactly 20 bytes
  // is compared from its first byte, leading white space included.
  if (!bytes || length < 20) return MODCHECK_NO;
  while (length > 20 && (*bytes == '\t' || *bytes == '\n' || *bytes == '\r' || *bytes == ' ')) ++bytes, --length;
  return startsWith(bytes, length, "<HTML") || startsWith(bytes, length, "<!DOCTYPE HTML") ? MODCHECK_YES : MODCHECK_NO;
}

uintptr_t savecheck(apphandle, const TagItem *) { return MODCHECK_YES; }

uintptr_t loadgui(apphandle app, const TagItem *tags) { return html::optionsGui(app, tags, modtags, true); }
uintptr_t savegui(apphandle app, const TagItem *tags) { return html::optionsGui(app, tags, modtags, false); }

}  // namespace

// Answers null when memory runs out; otherwise the names are filled in before the instance is
// given out, as createGui copies them to the panel without a check.
void *initinstance(apphandle app, const TagItem *) {
  auto *instance = static_cast<html::HtmlInstance *>(TV_MAlloc(app, sizeof(html::HtmlInstance)));
  if (instance) html::defaultNames(app, instance->names);
  return instance;
}

void cleanupinstance(apphandle, void *instance) { TV_MFree(instance); }

void cleanup(void) { TV_SystemCleanup(); }

// Reached through MODINFO_Functions in mi; the check and panel functions have tables of their own
// under the same MODCMD_Load and MODCMD_Save codes. Each table has to close with TVMODULE_END.
const ModuleFunction cmd[] = {
    TVMODULE_FUNCTION(MODCMD_Load, html::load),           TVMODULE_FUNCTION(MODCMD_Save, html::save),
    TVMODULE_FUNCTION(MODCMD_InitInstance, initinstance), TVMODULE_FUNCTION(MODCMD_CleanupInstance, cleanupinstance),
    TVMODULE_FUNCTION(MODCMD_Cleanup, cleanup),           TVMODULE_END,
};

namespace {

const ModuleFunction checkcmd[] = {
    TVMODULE_FUNCTION(MODCMD_Load, loadcheck),
    TVMODULE_FUNCTION(MODCMD_Save, savecheck),
    TVMODULE_END,
};

const ModuleFunction guiact[] = {
    TVMODULE_FUNCTION(MODCMD_Load, loadgui),
    TVMODULE_FUNCTION(MODCMD_Save, savegui),
    TVMODULE_END,
};

// A null pointer ends this list and the next one.
const char *const extensions[] = {"HTM", "HTML", nullptr};
const char *const mimeTypes[] = {"text/html", nullptr};

}  // namespace

const TagItem mi[] = {
    {MODINFO_Type, MODTYPE_FILTER},
    {MODINFO_SubTypes, MODSUB_FILTER_TEXT},
    {MODINFO_Name, TVMODULE_TEXT("HTML")},
    {MODINFO_DisplayName, TVMODULE_TEXT("HTML")},
    {MODINFO_Author, TVMODULE_TEXT("Vellumet5")},
    {MODINFO_Copyright, TVMODULE_TEXT("The Vellumet5 authors")},
    {MODINFO_Functions, TVMODULE_LIST(cmd)},
    {MODINFO_CheckFunctions, TVMODULE_LIST(checkcmd)},
    {MODINFO_OptionsFunctions, TVMODULE_LIST(guiact)},
    {MODINFO_FileType, IFF_ID('H', 'T', 'M', 'L')},
    {MODINFO_Extension, TVMODULE_TEXT("HTM")},
    {MODINFO_Extensions, TVMODULE_LIST(extensions)},
    {MODINFO_MimeTypes, TVMODULE_LIST(mimeTypes)},
    {TAG_END, 0},
};

// The filter starts only with its resource file beside it.
TVMODULE_EXPORT const TagItem *newinit(apphandle app, uint32_t interface) {
  // From here on, each failing return has to undo this call; after success, cleanup does it.
  if (!TV_SystemInit()) return nullptr;
  char **strings = nullptr;
  int32_t count = 0;
  // The interface is compared first, so a host with a different one is turned away before the
  // string table is asked for.
  if (interface != TVMODULE_INTERFACE || !TV_GetStringTableAH(app, &strings, &count, 100, modtags)) {
    TV_SystemCleanup();
    return nullptr;
  }
  // The strings themselves are not used: getting them was the test that the resource file is
  // there, so they are released at once.
  TV_FreeStringTable(&strings, &count);
  return mi;
}
