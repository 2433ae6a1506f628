// iff-foreign: the options of a text import and of an IFF export, from
// their defaults, the panel's record, the script's words and the host's
// plain-text request, and the options panels that make the record.
#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "IffForeign.h"

namespace talvenor::iffforeign {

namespace tf = textfilter;

namespace {

// Settles the options of one call and runs the panels in which a user picks them. Both option
// readers let a later source overwrite an earlier one, then write the settled values into the
// command being recorded, if there is one. The panel side is driven by the action tag: create
// hangs a GuiRecord on the window's user data, and read and destroy find it there. The record that
// a read answers comes back through MODTAG_Options in a later call, which copies and frees it.
constexpr uint16_t kQuoteControl = 100;
constexpr uint16_t kDashControl = 101;
constexpr uint16_t kLineFeedControl = 102;
constexpr uint16_t kRetainControl = 103;
constexpr uint16_t kFormatControl = 110;
constexpr uint16_t kCodecControl = 111;
constexpr uint32_t kPanelTexts = 101;

// The whole array is cleared first, so the result always ends in a zero. A longer name is cut to
// kCodecNameSize - 1 characters, and null gives the empty name that means no codec.
void copyCodec(char (&to)[tf::kCodecNameSize], const char *from) {
  std::memset(to, 0, sizeof to);
  if (from) std::memcpy(to, from, strnlen(from, tf::kCodecNameSize - 1));
}

// The panel's record is the call's: read once, freed here.
void panelRecord(const TagItem *tags, TextImportOptions &options, bool withRetain) {
  auto *chosen = reinterpret_cast<TextImportOptions *>(TVModule_Tag(tags, MODTAG_Options, 0));
  if (!chosen) return;
  options.convertQuote = chosen->convertQuote;
  options.convertDash = chosen->convertDash;
  if (withRetain) options.retainFormat = chosen->retainFormat;
  chosen->textcode[tf::kCodecNameSize - 1] = 0;
  copyCodec(options.textcode, chosen->textcode);
  // The tag still carries the old address after this, so nothing later in the call may read
  // MODTAG_Options again.
  TV_MFree(chosen);
}

// The three switches start from their current values.
void scriptWords(apphandle app, const TagItem *tags, TextImportOptions &options) {
  const auto count = static_cast<int32_t>(TVModule_Tag(tags, tf::kTagArgumentCount, 0));
  auto **words = reinterpret_cast<char **>(TVModule_Tag(tags, tf::kTagArguments, 0));
  // The first word is the command's own name, so fewer than two words leave nothing to parse.
  if (!words || count < 2) return;
  // The slots stand in the order of the template below. The fourth starts at 0, so that a missing
  // TEXTCODE can be told from a given one and keeps the codec chosen so far.
  uintptr_t slots[4] = {options.convertQuote, options.convertDash, options.retainFormat, 0};
  TV_ParseArg(app, count, words, slots, "CONVERTQUOTE+B,CONVERTDASH+B,RETAINFORMAT+B,TEXTCODE+S");
  options.convertQuote = slots[0] ? 1 : 0;
  options.convertDash = slots[1] ? 1 : 0;
  options.retainFormat = slots[2] ? 1 : 0;
  if (const auto *name = reinterpret_cast<const char *>(slots[3])) copyCodec(options.textcode, name);
}

void defaults(TextImportOptions &options, bool retainFormat) {
  options.convertQuote = 1;
  options.convertDash = 1;
  options.retainFormat = retainFormat ? 1 : 0;
  copyCodec(options.textcode, nullptr);
}

}  // namespace

// Adds the same name and value pair that scriptWords parses, so a recorded command can be played
// back. Without a command it does nothing, which spares the callers a check.
void recordSwitch(MacroCmd *command, const char *name, uint16_t value) {
  if (!command) return;
  TV_AddCmdStr(command, name);
  TV_AddCmdStr(command, value ? "TRUE" : "FALSE");
}

// An empty codec adds no words at all, since a missing TEXTCODE already means none.
void recordCodec(MacroCmd *command, const char *codec) {
  if (!command || !codec || !codec[0]) return;
  TV_AddCmdStr(command, "TEXTCODE");
  TV_AddCmdStr(command, codec);
}

// The order of the calls is the precedence, and recording comes last so that the command holds the
// settled values and not just what the script named.
void get_loadparam(apphandle app, const TagItem *tags, TextImportOptions &options, bool retainFormat) {
  defaults(options, retainFormat);
  panelRecord(tags, options, true);
  scriptWords(app, tags, options);
  // The tag's presence decides, not just its value: 1 turns RETAINFORMAT off, and 0 turns it on
  // even when the script said FALSE.
  if (const TagItem *plain = OS_FindTagItem(tf::kTagPlainText, tags)) options.retainFormat = plain->ti_Data ? 0 : 1;
  auto *command = reinterpret_cast<MacroCmd *>(TVModule_Tag(tags, tf::kTagRecordCommand, 0));
  recordSwitch(command, "CONVERTQUOTE", options.convertQuote);
  recordSwitch(command, "CONVERTDASH", options.convertDash);
  recordSwitch(command, "RETAINFORMAT", options.retainFormat);
  recordCodec(command, options.textcode);
}

// RETAINFORMAT is taken from the panel and the words here too, but it is not recorded.
void get_saveparam(apphandle app, const TagItem *tags, TextExportOptions &options) {
  defaults(options, true);
  panelRecord(tags, options, true);
  scriptWords(app, tags, options);
  auto *command = reinterpret_cast<MacroCmd *>(TVModule_Tag(tags, tf::kTagRecordCommand, 0));
  recordSwitch(command, "CONVERTQUOTE", options.convertQuote);
  recordSwitch(command, "CONVERTDASH", options.convertDash);
  recordCodec(command, options.textcode);
}

// ---------------------------------------------------------------- panels

namespace {

// One per open panel, reached through the window's user data and released by freeGui.
struct GuiRecord {
  apphandle module;  // the filter's own record: its resource file
  List *codecs;      // the entries of the codec list
};

// The window goes before the list its codec control was given and the module it was created from.
// The record goes last, because both are reached through it.
void freeGui(GuiRecord *gui, WindowHandle *panel) {
  TV_FreeSubRequester(panel);
  if (!gui) return;
  TV_FreeList(gui->codecs);
  TV_ModuleCleanup(gui->module);
  TV_MFree(gui);
}

uintptr_t createGui(apphandle app, const TagItem *tags, const TagItem *moduleTags, bool load,
                    const PanelTraits &traits) {
  auto *gui = static_cast<GuiRecord *>(TV_MAlloc(app, sizeof(GuiRecord)));
  if (!gui) return 0;
  gui->module = TV_ModuleInitA(app, moduleTags);
  WindowHandle *panel =
      gui->module ? TV_CreateSubRequester(gui->module, load ? tf::kLoadPanel : tf::kSavePanel) : nullptr;
  // Each step runs only if the one before it succeeded, so a null list stands for a failure of any
  // of them and one test below covers all three.
  gui->codecs = panel ? tf::namedCodecEntries(app, tags, moduleTags, kPanelTexts, traits.noCodecEntry) : nullptr;
  if (!gui->codecs) {
    freeGui(gui, panel);
    return 0;
  }
  TV_SetReqObjAttr(panel, kQuoteControl, CTRLATTR_State, 1, TAG_END);
  TV_SetReqObjAttr(panel, kDashControl, CTRLATTR_State, 1, TAG_END);
  TV_SetReqObjAttr(panel, kRetainControl, CTRLATTR_State, 1, TAG_END);
  if (load && traits.lineFeedSwitch) TV_SetReqObjAttr(panel, kLineFeedControl, CTRLATTR_State, 0, TAG_END);
  if (!load && traits.formatPopup) TV_SetReqObjAttr(panel, kFormatControl, CTRLATTR_Current, 0, TAG_END);
  // Position 0 is preselected, and readGui takes that position as no codec.
  TV_SetReqObjAttr(panel, kCodecControl, CTRLATTR_List, gui->codecs, CTRLATTR_Current, 0, TAG_END);
  TV_SetWindowAttr(panel, WINATTR_UserData, gui, WINATTR_Callback, 0, TAG_END);
  return reinterpret_cast<uintptr_t>(panel);
}

// Reads the controls without closing the panel or freeing anything of it; the filter's own
// function turns the values into a record.
uintptr_t readGui(apphandle app, WindowHandle *panel, bool load, const PanelTraits &traits) {
  auto *gui = panel ? reinterpret_cast<GuiRecord *>(TV_GetWindowAttr(panel, WINATTR_UserData)) : nullptr;
  if (!gui) return 0;
  // Starts zeroed, so control102 stays 0 where the panel has no such switch and the codec stays
  // empty unless one is chosen.
  PanelValues values{};
  const auto state = [&](uint16_t control) {
    return static_cast<uint16_t>(TV_GetReqObjAttr(panel, control, CTRLATTR_State) ? 1 : 0);
  };
  values.control100 = state(kQuoteControl);
  values.control101 = state(kDashControl);
  if (load && traits.lineFeedSwitch) values.control102 = state(kLineFeedControl);
  values.control103 = state(kRetainControl);
  const auto chosen = static_cast<int32_t>(TV_GetReqObjAttr(panel, kCodecControl, CTRLATTR_Current));
  void *entry = chosen > 0 ? TV_FindNodePos(gui->codecs, chosen) : nullptr;
  // Only the codecs' entries carry their module.
  if (entry && TV_GetNodeAttr(entry, NODEATTR_UserData))
    copyCodec(values.textcode, reinterpret_cast<const char *>(TV_GetNodeAttr(entry, NODEATTR_Name)));
  const MakeRecordFunc make = load ? traits.loadRecord : traits.saveRecord;
  return make ? make(app, values) : 0;
}

// Makes the block that panelRecord later reads and frees. Control 102 has no field in it and is
// dropped.
uintptr_t importRecord(apphandle app, const PanelValues &values) {
  auto *record = static_cast<TextImportOptions *>(TV_MAlloc(app, sizeof(TextImportOptions)));
  if (!record) return 0;
  record->convertQuote = values.control100;
  record->convertDash = values.control101;
  record->retainFormat = values.control103;
  copyCodec(record->textcode, values.textcode);
  return reinterpret_cast<uintptr_t>(record);
}

}  // namespace

uintptr_t optionsGui(apphandle app, const TagItem *tags, const TagItem *moduleTags, bool load,
                     const PanelTraits &traits) {
  auto *panel = reinterpret_cast<WindowHandle *>(TVModule_Tag(tags, MODOPT_Data, 0));
  switch (TVModule_Tag(tags, MODOPT_Action, 0)) {
    case MODOPT_CREATE: return createGui(app, tags, moduleTags, load, traits);
    case MODOPT_DESTROY:
      freeGui(panel ? reinterpret_cast<GuiRecord *>(TV_GetWindowAttr(panel, WINATTR_UserData)) : nullptr, panel);
      return 1;
    case MODOPT_READ: return readGui(app, panel, load, traits);
    // Frees a record that a read made but that no load or save has consumed.
    case MODOPT_DISCARD: TV_MFree(reinterpret_cast<void *>(TVModule_Tag(tags, MODTAG_Options, 0))); return 0;
    default: return 0;
  }
}

// Only loadRecord is used, since the panel is always opened for loading.
uintptr_t loadgui(apphandle app, const TagItem *tags, const TagItem *moduleTags, uint16_t noCodecEntry) {
  const PanelTraits traits{noCodecEntry, false, false, importRecord, importRecord};
  return optionsGui(app, tags, moduleTags, true, traits);
}

}  // namespace talvenor::iffforeign
