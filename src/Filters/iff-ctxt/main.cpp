// iff-ctxt: the module frame, its instance, the options of a call and the
// options panels of the choice requester.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ctxt.h"

namespace talvenor::iff::ctxt {

namespace {

// The starting value of retainFormat in callParameters, kept unless a requester's record, a script
// word or the plain text tag sets another.
constexpr uint16_t kKeepFormat = 1;
// A slot holding 0 already means that the switch was turned off, so an untouched slot needs a
// value of its own, or a word list without RETAINFORMAT would override the requester's choice.
constexpr uintptr_t kNotGiven = 2;  // a switch slot the words left alone
constexpr uint32_t kInvalidParameter = 2;
// The order of the entries is the order of the slots in scriptWords: RETAINFORMAT fills slot 0 and
// TEXTCODE slot 1, so both must change together.
constexpr const char *kTemplate = "RETAINFORMAT+B,TEXTCODE+S";

// The words of a script call.
void scriptWords(const TagItem *tags, Parameters &parameters, bool &tooLong) {
  const auto count = static_cast<uint16_t>(TVModule_Tag(tags, kTagArgumentCount, 0));
  const auto *words = reinterpret_cast<const char *const *>(TVModule_Tag(tags, kTagArguments, 0));
  // The first word is the command's own name, so a list of one word holds no options and the
  // parameters stay as they came in.
  if (!words || count < 2) return;
  uintptr_t slots[2] = {kNotGiven, 0};
  OS_ParseArgv(count, words, slots, kTemplate);
  if (slots[0] != kNotGiven) parameters.retainFormat = slots[0] ? 1 : 0;
  if (const auto *codec = reinterpret_cast<const char *>(slots[1])) {
    // The name needs a byte for its closing zero, so a length equal to the field size is already
    // too long. The codec field then keeps its earlier value, and callParameters turns the flag
    // into an error.
    if (std::strlen(codec) >= kCodecNameSize)
      tooLong = true;
    else
      std::strcpy(parameters.codec, codec);
  }
}

// The options used, as the words of the call's own script command.
void recordOptions(const TagItem *tags, const Parameters &parameters) {
  auto *command = reinterpret_cast<MacroCmd *>(TVModule_Tag(tags, kTagRecordCommand, 0));
  if (!command) return;
  TV_AddCmdStr(command, "RETAINFORMAT");
  TV_AddCmdStr(command, parameters.retainFormat ? "TRUE" : "FALSE");
  // The keyword is written only when a value follows it. With formatting off and codec "rtf" the
  // command gains RETAINFORMAT, FALSE, TEXTCODE, rtf; without a codec it ends after FALSE.
  if (!parameters.codec[0]) return;
  TV_AddCmdStr(command, "TEXTCODE");
  TV_AddCmdStr(command, parameters.codec);
}

}  // namespace

const FilterTraits traits = {kCTXT, MODSUB_FILTER_TEXT, 0x4u, 0, kAlertButtons, kAlertTooNew, nullptr, nullptr};

// A requester's record is used once: the call owns it and frees it.
bool callParameters(apphandle app, const TagItem *tags, Parameters &parameters) {
  // Four sources are laid over each other and the later one wins: the default, the requester's
  // record, the script words, the plain text tag. A record with 1 and the word FALSE give 0; a
  // plain text tag holding 0 then makes it 1 again.
  parameters = Parameters{kKeepFormat, {}};
  if (auto *chosen = reinterpret_cast<Parameters *>(TVModule_Tag(tags, MODTAG_Options, 0))) {
    parameters.retainFormat = chosen->retainFormat;
    std::memcpy(parameters.codec, chosen->codec, sizeof parameters.codec);
    // The copy takes the whole field whatever it holds, and later code reads it as a C string, so
    // the end is set here.
    parameters.codec[kCodecNameSize - 1] = 0;
    // The record is gone from here on, even when the words below are refused, so the caller must
    // not free or reuse it after a failed call.
    TV_MFree(chosen);
  }
  bool tooLong = false;
  scriptWords(tags, parameters, tooLong);
  if (tooLong) {
    TV_SetAppAttr(app, APPATTR_ErrorNumber, kInvalidParameter, APPATTR_ErrorDetail, 0, APPATTR_ErrorText,
                  "Invalid Parameter", TAG_END);
    return false;
  }
  // The tag means the opposite of the option, so its value is turned round. It is looked up as an
  // item and not with a default, because a missing tag must leave the option alone while a tag
  // holding 0 switches formatting on.
  if (const TagItem *plain = OS_FindTagItem(kTagPlainText, tags)) parameters.retainFormat = plain->ti_Data ? 0 : 1;
  // Recorded after all sources are merged, so the command holds the options in effect and not just
  // the words that were given. A refused call records nothing.
  recordOptions(tags, parameters);
  return true;
}

// ---------------------------------------------------------------- panels

namespace {

constexpr uint16_t kLoadPanel = 100;
constexpr uint16_t kSavePanel = 101;
// Both panels must hold objects with these two ids, as makePanel and readPanel use them whichever
// panel was asked for.
constexpr uint16_t kRetainFormat = 103;
constexpr uint16_t kCodecList = 111;
// The same number as kSavePanel, but used as the table for TV_GetString and not as a requester id.
constexpr uint16_t kPanelTexts = 101;
constexpr uint16_t kNoCodec = 1;

// The list of the codec popup: "no codec", then the engines by name.
List *codecList(const Instance &instance) {
  const char *none = TV_GetString(instance.strings, kPanelTexts, kNoCodec);
  List *list = TV_CreateListA(instance.app, nullptr);
  // This node has to come first, even with an empty name when the text is missing: readPanel takes
  // position 0 to mean that no codec was chosen.
  if (!list || !TV_CreateNode(instance.app, 0, NODEATTR_Name, none ? none : "", NODEATTR_AddTail, list, TAG_END)) {
    TV_FreeList(list);
    return nullptr;
  }
  std::vector<std::pair<std::string, void *>> engines;
  for (void *engine = TV_FirstNode(instance.codecs); engine; engine = TV_NextNode(engine))
    if (const auto *name = reinterpret_cast<const char *>(TV_GetNodeAttr(engine, NODEATTR_Name)))
      engines.emplace_back(name, engine);
  // Names are compared byte by byte, so capitals come before small letters; engines of equal name
  // are ordered by their node pointers.
  std::sort(engines.begin(), engines.end());
  for (const auto &[name, engine] : engines) {
    if (!TV_CreateNode(instance.app, 0, NODEATTR_Name, name.c_str(), NODEATTR_UserData, engine, NODEATTR_AddTail, list,
                       TAG_END)) {
      TV_FreeList(list);
      return nullptr;
    }
  }
  return list;
}

// Gives a complete panel or null. Without the string tables there is no requester to build, and a
// panel whose codec list fails is freed again.
WindowHandle *makePanel(const Instance &instance, uint16_t id) {
  WindowHandle *panel = instance.strings ? TV_CreateSubRequester(instance.strings, id) : nullptr;
  List *codecs = panel ? codecList(instance) : nullptr;
  if (!codecs) {
    TV_FreeSubRequester(panel);
    return nullptr;
  }
  TV_SetReqObjAttr(panel, kRetainFormat, CTRLATTR_State, 1, TAG_END);
  TV_SetReqObjAttr(panel, kCodecList, CTRLATTR_List, codecs, CTRLATTR_Current, 0, TAG_END);
  // The window carries the list for readPanel and freePanel; nothing else keeps the pointer.
  TV_SetWindowAttr(panel, WINATTR_UserData, codecs, TAG_END);
  return panel;
}

void freePanel(WindowHandle *panel) {
  if (!panel) return;
  // The list pointer must be fetched while the window still exists, and the list is freed only
  // after the control showing it is gone.
  auto *codecs = reinterpret_cast<List *>(TV_GetWindowAttr(panel, WINATTR_UserData));
  TV_FreeSubRequester(panel);
  TV_FreeList(codecs);
}

// The record belongs to the caller, who either passes it to a load or save as MODTAG_Options,
// where callParameters frees it, or gives it back with MODOPT_DISCARD. The panel stays open.
Parameters *readPanel(apphandle app, WindowHandle *panel) {
  if (!panel) return nullptr;
  auto *read = static_cast<Parameters *>(TV_MAlloc(app, sizeof(Parameters)));
  if (!read) return nullptr;
  read->retainFormat = TV_GetReqObjAttr(panel, kRetainFormat, CTRLATTR_State) ? 1 : 0;
  const auto chosen = static_cast<int32_t>(TV_GetReqObjAttr(panel, kCodecList, CTRLATTR_Current));
  auto *codecs = reinterpret_cast<List *>(TV_GetWindowAttr(panel, WINATTR_UserData));
  // Position 0 is the "no codec" entry, and a negative position is treated the same way.
  void *entry = chosen > 0 ? TV_FindNodePos(codecs, chosen) : nullptr;
  if (const auto *name = entry ? reinterpret_cast<const char *>(TV_GetNodeAttr(entry, NODEATTR_Name)) : nullptr)
    std::strncpy(read->codec, name, kCodecNameSize - 1);
  return read;
}

// One handler for both panels. Only MODOPT_CREATE needs the instance; panel and record travel as
// integers, where 0 means that none was made.
uintptr_t options(apphandle app, const TagItem *tags, uint16_t id) {
  const auto *instance = reinterpret_cast<const Instance *>(TVModule_Tag(tags, MODTAG_Instance, 0));
  auto *panel = reinterpret_cast<WindowHandle *>(TVModule_Tag(tags, MODOPT_Data, 0));
  switch (TVModule_Tag(tags, MODOPT_Action, 0)) {
    case MODOPT_CREATE: return instance ? reinterpret_cast<uintptr_t>(makePanel(*instance, id)) : 0;
    case MODOPT_DESTROY: freePanel(panel); return 1;
    case MODOPT_READ: return reinterpret_cast<uintptr_t>(readPanel(app, panel));
    case MODOPT_DISCARD: TV_MFree(reinterpret_cast<void *>(TVModule_Tag(tags, MODTAG_Options, 0))); return 0;
    default: return 0;
  }
}

}  // namespace

uintptr_t loadgui(apphandle app, const TagItem *tags) { return options(app, tags, kLoadPanel); }
uintptr_t savegui(apphandle app, const TagItem *tags) { return options(app, tags, kSavePanel); }

}  // namespace talvenor::iff::ctxt

namespace ctxt = talvenor::iff::ctxt;

namespace {

uintptr_t loadcheck(apphandle, const TagItem *tags) { return talvenor::iff::checkForm(tags, ctxt::kCTXT); }

uintptr_t savecheck(apphandle, const TagItem *) { return MODCHECK_YES; }

}  // namespace

// The filter's own record reads its string tables from iff-ctxt.rsc beside
// it; without the file the filter works and its alerts stay silent.
const TagItem modtags[] = {
    {APPATTR_Name, TVMODULE_TEXT("iff-ctxt")},
    {APPATTR_Version, TVMODULE_TEXT("1.0m")},
    {APPATTR_Date, TVMODULE_TEXT("6/8/00")},
    {APPATTR_ProgramFolder, reinterpret_cast<uintptr_t>(FOLDER_FILTERS)},
    {APPATTR_Author, TVMODULE_TEXT("Vellumet5")},
    {APPATTR_Copyright, TVMODULE_TEXT("The Vellumet5 authors")},
    {TAG_END, 0},
};

// Only a failed allocation fails the start. Strings or codecs may be null afterwards: makePanel
// and saveText test for that. The drawing filter is left to saveObjects, which opens it when there
// are objects to write.
void *initinstance(apphandle app, const TagItem *) {
  auto *instance = static_cast<ctxt::Instance *>(TV_MAlloc(app, sizeof(ctxt::Instance)));
  if (!instance) return nullptr;
  instance->app = app;
  instance->strings = TV_ModuleInitA(app, modtags);
  instance->codecs = TV_OpenModule(app, MODTYPE_ENGINE, MODSUB_ENGINE_CODEC, TAG_END);
  return instance;
}

// Closes the drawing filter too, which was opened during a call and not by initinstance. The
// instance itself goes last, as the handles are read from it.
void cleanupinstance(apphandle, void *own) {
  auto *instance = static_cast<ctxt::Instance *>(own);
  if (!instance) return;
  TV_CloseModule(instance->codecs);
  talvenor::iff::closeNestedFilter(instance->ilus);
  TV_ModuleCleanup(instance->strings);
  TV_MFree(instance);
}

const ModuleFunction cmd[] = {
    TVMODULE_FUNCTION(MODCMD_Load, ctxt::load),
    TVMODULE_FUNCTION(MODCMD_Save, ctxt::save),
    TVMODULE_FUNCTION(MODCMD_InitInstance, initinstance),
    TVMODULE_FUNCTION(MODCMD_CleanupInstance, cleanupinstance),
    TVMODULE_END,
};

// The command ids are those of cmd, but the functions have another purpose; the tag under which mi
// lists a table tells them apart.
const ModuleFunction check[] = {
    TVMODULE_FUNCTION(MODCMD_Load, loadcheck),
    TVMODULE_FUNCTION(MODCMD_Save, savecheck),
    TVMODULE_END,
};

const ModuleFunction guicmd[] = {
    TVMODULE_FUNCTION(MODCMD_Load, ctxt::loadgui),
    TVMODULE_FUNCTION(MODCMD_Save, ctxt::savegui),
    TVMODULE_END,
};

namespace {

// The closing null marks the end, as no count is passed along; new entries go before it.
const char *const extensions[] = {"CTX", "CTXT", nullptr};
const char *const mimeTypes[] = {"application/iff-ctxt", nullptr};

}  // namespace

// The tests look this table up by its symbol name, and likewise initinstance and cleanupinstance,
// so the three names are part of the module's interface.
const TagItem mi[] = {
    {MODINFO_Type, MODTYPE_FILTER},
    {MODINFO_SubTypes, MODSUB_FILTER_TEXT},
    {MODINFO_Name, TVMODULE_TEXT("iff-ctxt")},
    {MODINFO_DisplayName, TVMODULE_TEXT("IFF CTXT")},
    {MODINFO_Author, TVMODULE_TEXT("Vellumet5")},
    {MODINFO_Copyright, TVMODULE_TEXT("The Vellumet5 authors")},
    {MODINFO_Functions, TVMODULE_LIST(cmd)},
    // The instance holds the module's texts for its dialogs; a start that
    // opens the filters need not load the module to make it.
    {MODINFO_DeferredInstance, 1},
    {MODINFO_CheckFunctions, TVMODULE_LIST(check)},
    {MODINFO_OptionsFunctions, TVMODULE_LIST(guicmd)},
    {MODINFO_FileType, IFF_ID('T', 'X', 'T', 'C')},
    {MODINFO_Extension, TVMODULE_TEXT("CTX")},
    {MODINFO_Extensions, TVMODULE_LIST(extensions)},
    {MODINFO_MimeTypes, TVMODULE_LIST(mimeTypes)},
    {TAG_END, 0},
};

TVMODULE_NEWINIT
