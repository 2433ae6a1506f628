// iff-ftxt: the module frame, the load check and the options panels.
#include <cstring>

#include "IffCommon.h"
#include "ftxt.h"

namespace talvenor::ftxt {

namespace {

namespace tf = textfilter;
namespace ff = iffforeign;

// Clears the whole field first and copies at most kCodecNameSize - 1 bytes, so the name always
// ends in a zero and no stale bytes follow it. The source must not be null here, unlike in the
// load side's helper of the same name.
void copyCodec(char (&to)[tf::kCodecNameSize], const char *from) {
  std::memset(to, 0, sizeof to);
  std::memcpy(to, from, strnlen(from, tf::kCodecNameSize - 1));
}

// Options chosen in a panel carry RETAINFORMAT off: no control sets it.
uintptr_t loadRecord(apphandle app, const ff::PanelValues &values) {
  // The record passes to whoever takes the returned address: on a load, get_loadparam copies it
  // and releases it with TV_MFree, so it has to come from TV_MAlloc. A return of 0 means there was
  // no memory for it.
  auto *record = static_cast<FtxtLoadOptions *>(TV_MAlloc(app, sizeof(FtxtLoadOptions)));
  if (!record) return 0;
  record->convertQuote = values.control100;
  record->convertDash = values.control101;
  record->lineHasLF = values.control102;
  record->retainFormat = 0;
  copyCodec(record->textcode, values.textcode);
  return reinterpret_cast<uintptr_t>(record);
}

// Builds the save record the way loadRecord builds its own, but from two switches and the codec
// name: control102, the line feed switch of a load, has no place in FtxtSaveOptions.
uintptr_t saveRecord(apphandle app, const ff::PanelValues &values) {
  auto *record = static_cast<FtxtSaveOptions *>(TV_MAlloc(app, sizeof(FtxtSaveOptions)));
  if (!record) return 0;
  record->convertQuote = values.control100;
  record->convertDash = values.control101;
  record->retainFormat = 0;
  copyCodec(record->textcode, values.textcode);
  return reinterpret_cast<uintptr_t>(record);
}

// One set of traits serves both panels, so it carries both record builders.
const ff::PanelTraits kPanels{0, true, true, loadRecord, saveRecord};

}  // namespace

}  // namespace talvenor::ftxt

namespace ftxt = talvenor::ftxt;

const TagItem modtags[] = {
    {APPATTR_Name, TVMODULE_TEXT("iff-ftxt")},
    {APPATTR_Version, TVMODULE_TEXT("1.0j")},
    {APPATTR_Date, TVMODULE_TEXT("03/18/13")},
    {APPATTR_ProgramFolder, reinterpret_cast<uintptr_t>(FOLDER_FILTERS)},
    {APPATTR_Author, TVMODULE_TEXT("Vellumet5")},
    {APPATTR_Copyright, TVMODULE_TEXT("The Vellumet5 authors")},
    {TAG_END, 0},
};

namespace {

[[maybe_unused]] const char version[] = "$VER: iff-ftxt 1.0j (02.18.13)";

// A check of its own is needed because load's result does not tell the formats apart: load also
// answers 1 when the walk ends without a read error and without having entered an FTXT form.
uintptr_t loadcheck(apphandle, const TagItem *tags) { return talvenor::iff::checkForm(tags, ftxt::kFTXT); }
// Answers yes without looking at the tags, so no text is turned down before save runs.
uintptr_t savecheck(apphandle, const TagItem *) { return MODCHECK_YES; }

// Differs from savegui only in the flag, true for the load panel and false for the save panel.
uintptr_t loadgui(apphandle app, const TagItem *tags) {
  return talvenor::iffforeign::optionsGui(app, tags, modtags, true, ftxt::kPanels);
}
uintptr_t savegui(apphandle app, const TagItem *tags) {
  return talvenor::iffforeign::optionsGui(app, tags, modtags, false, ftxt::kPanels);
}

}  // namespace

void *initinstance(apphandle app, const TagItem *) { return talvenor::textfilter::initInstance(app); }

// The instance is the one initinstance returned; load and save take the codecs from it, so it has
// to outlive them.
void cleanupinstance(apphandle, void *instance) {
  talvenor::textfilter::cleanupInstance(static_cast<talvenor::textfilter::TextFilterInstance *>(instance));
}

void cleanup(void) { TV_SystemCleanup(); }

const ModuleFunction cmd[] = {
    TVMODULE_FUNCTION(MODCMD_Load, ftxt::load),           TVMODULE_FUNCTION(MODCMD_Save, ftxt::save),
    TVMODULE_FUNCTION(MODCMD_InitInstance, initinstance), TVMODULE_FUNCTION(MODCMD_CleanupInstance, cleanupinstance),
    TVMODULE_FUNCTION(MODCMD_Cleanup, cleanup),           TVMODULE_END,
};

namespace {

// Uses the same command codes as cmd; which list of mi a table hangs on decides whether
// MODCMD_Load loads, checks or opens a panel.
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

const char *const extensions[] = {"FTX", "FTXT", nullptr};
const char *const mimeTypes[] = {"application/iff-ftxt", nullptr};

}  // namespace

const TagItem mi[] = {
    {MODINFO_Type, MODTYPE_FILTER},
    {MODINFO_SubTypes, MODSUB_FILTER_TEXT},
    {MODINFO_Name, TVMODULE_TEXT("iff-ftxt")},
    {MODINFO_DisplayName, TVMODULE_TEXT("IFF FTXT")},
    {MODINFO_Author, TVMODULE_TEXT("Vellumet5")},
    {MODINFO_Copyright, TVMODULE_TEXT("The Vellumet5 authors")},
    {MODINFO_Functions, TVMODULE_LIST(cmd)},
    {MODINFO_CheckFunctions, TVMODULE_LIST(checkcmd)},
    {MODINFO_OptionsFunctions, TVMODULE_LIST(guiact)},
    {MODINFO_Extension, TVMODULE_TEXT("FTX")},
    {MODINFO_Extensions, TVMODULE_LIST(extensions)},
    {MODINFO_MimeTypes, TVMODULE_LIST(mimeTypes)},
    {TAG_END, 0},
};

// The interface number is compared before TV_SystemInit runs, so a mismatch leaves nothing for
// cleanup to undo. The returned list must stay valid after the call, which the static mi does.
TVMODULE_EXPORT const TagItem *newinit(apphandle, uint32_t interface) {
  if (interface != TVMODULE_INTERFACE || !TV_SystemInit()) return nullptr;
  return mi;
}
