// ASCII: the module frame, the load check, the options of a call and the
// options panels with their character-set list.
#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "ascii.h"

namespace talvenor::ascii {

namespace tf = textfilter;

namespace {

// Works out the options of a load or a save, runs the panels that ask for them, and describes the
// filter to its host. The host calls newinit, which reads the alert texts and answers the mi list;
// the tables that list names lead to the checks, the panels, and load and save. A panel keeps its
// lists in a record on the window and, when read, answers an options record that the following
// load or save takes over. Both directions share one path, with a load flag that switches the line
// feed option on. The alert texts are the module's only changing state, filled by newinit and
// released by cleanup.
constexpr uint32_t kInvalidParameter = 2;
constexpr uint16_t kQuoteControl = 100;
constexpr uint16_t kDashControl = 101;
constexpr uint16_t kLineFeedControl = 102;
constexpr uint16_t kCharsetControl = 110;
constexpr uint16_t kCodecControl = 111;
constexpr uint32_t kPanelTexts = 101;
constexpr int kNoCodecEntry = 1;
constexpr uint32_t kAlertTable = 102;

// Null until newinit has read the table, and the framework's to free, which cleanup does through
// the address of both variables.
char **alertStrings = nullptr;
int32_t alertCount = 0;

// Clears the whole field first, then copies at most size - 1 bytes, so the text is terminated even
// when it is cut: a 66-byte field keeps 65 characters. A null source leaves an empty text. The
// size must not be zero, since size - 1 would wrap.
void copyText(char *to, size_t size, const char *from) {
  std::memset(to, 0, size);
  if (from) std::memcpy(to, from, strnlen(from, size - 1));
}

// Looks the set up by the copied name, so a name too long for the field is searched for in its cut
// form. The set is null when none is found, and the caller has to check it.
void chooseSet(apphandle app, PlainTextOptions &options, const char *name) {
  copyText(options.charsetName, sizeof options.charsetName, name);
  options.charset = TV_FindCharacterSet(app, options.charsetName);
}

// Fills every field, so later steps need only change what they were given. The name is read back
// from the set itself, which keeps the two in agreement.
void defaults(apphandle app, PlainTextOptions &options) {
  options.convertQuote = 1;
  options.convertDash = 1;
  options.lineHasLF = 0;
  options.charset = TV_FindCharacterSet(app, nullptr);
  copyText(options.charsetName, sizeof options.charsetName,
           reinterpret_cast<const char *>(TV_GetCharacterSetAttr(options.charset, CSETATTR_Name)));
  copyText(options.textcode, sizeof options.textcode, nullptr);
}

// The panel's record is the call's: read once, freed here.
void panelRecord(const TagItem *tags, PlainTextOptions &options, bool load) {
  auto *chosen = reinterpret_cast<PlainTextOptions *>(TVModule_Tag(tags, MODTAG_Options, 0));
  if (!chosen) return;
  options.convertQuote = chosen->convertQuote;
  options.convertDash = chosen->convertDash;
  // A save leaves this at the default 0, and scriptWords depends on that.
  if (load) options.lineHasLF = chosen->lineHasLF;
  chosen->charsetName[kCharsetNameSize - 1] = 0;
  chosen->textcode[tf::kCodecNameSize - 1] = 0;
  copyText(options.charsetName, sizeof options.charsetName, chosen->charsetName);
  // The pointer is taken as it stands, with no new search by name, so the set must still be loaded
  // when the call runs.
  options.charset = chosen->charset;
  copyText(options.textcode, sizeof options.textcode, chosen->textcode);
  // From here on the callers have nothing to free; load and save free the record themselves only
  // when they give up before asking for their options.
  TV_MFree(chosen);
}

// The switches start from their current values; the first set keyword
// given wins over a named set. A name no loaded set answers to is the
// script's error.
bool scriptWords(apphandle app, const TagItem *tags, PlainTextOptions &options, bool load) {
  const auto count = static_cast<int32_t>(TVModule_Tag(tags, tf::kTagArgumentCount, 0));
  auto **words = reinterpret_cast<char **>(TVModule_Tag(tags, tf::kTagArguments, 0));
  // With fewer than two words there is nothing to parse, and the options stay as the defaults and
  // the panel left them.
  if (!words || count < 2) return true;
  constexpr const char *kSets[] = {"Amiga", "Macintosh", "Windows", "MSDos"};
  // Quote, dash, [line feed,] four set keywords, set name, codec.
  uintptr_t slots[9] = {options.convertQuote, options.convertDash, options.lineHasLF};
  // Points past the switches, three for a load and two for a save, so that at[0] to at[3] are the
  // set keywords, at[4] the set name and at[5] the codec in both cases. In a save, at[0] is
  // slots[2], which was started from lineHasLF: that must be 0, or every save would seem to carry
  // the AMIGA keyword.
  uintptr_t *at = load ? slots + 3 : slots + 2;
  // The order of the keywords in each template is the order of the slots; a new option has to be
  // added to both templates, the slots and the offset together.
  TV_ParseArg(app, count, words, slots,
              load ? "CONVERTQUOTE+B,CONVERTDASH+B,LINEHASLF+B,AMIGA,MACINTOSH,WINDOWS,MSDOS,CHARACTERSET+S,TEXTCODE+S"
                   : "CONVERTQUOTE+B,CONVERTDASH+B,AMIGA,MACINTOSH,WINDOWS,MSDOS,CHARACTERSET+S,TEXTCODE+S");
  options.convertQuote = slots[0] ? 1 : 0;
  options.convertDash = slots[1] ? 1 : 0;
  if (load) options.lineHasLF = slots[2] ? 1 : 0;
  const char *set = nullptr;
  // Stops at the first keyword set, in the order of kSets: with both MACINTOSH and WINDOWS given,
  // Macintosh is used.
  for (int i = 0; i < 4 && !set; ++i)
    if (at[i]) set = kSets[i];
  // Still null when no set was named, and the set chosen earlier then stays.
  if (!set) set = reinterpret_cast<const char *>(at[4]);
  if (set) {
    chooseSet(app, options, set);
    // The options already hold the unknown name and a null set here, so the caller must give them
    // up.
    if (!options.charset) {
      TV_SetAppAttr(app, APPATTR_ErrorNumber, kInvalidParameter, APPATTR_ErrorDetail, 0, APPATTR_ErrorText,
                    "Invalid Parameter", TAG_END);
      return false;
    }
  }
  if (const auto *codec = reinterpret_cast<const char *>(at[5]))
    copyText(options.textcode, sizeof options.textcode, codec);
  return true;
}

// Writes the values finally in force, not the words that were given: a call with WINDOWS is
// recorded as CHARACTERSET followed by the name Windows. Switches are written out even when they
// have their default value, so a replay does not depend on the defaults.
void record(const TagItem *tags, const PlainTextOptions &options, bool load) {
  auto *command = reinterpret_cast<MacroCmd *>(TVModule_Tag(tags, tf::kTagRecordCommand, 0));
  if (!command) return;
  const auto flag = [&](const char *name, uint16_t value) {
    TV_AddCmdStr(command, name);
    TV_AddCmdStr(command, value ? "TRUE" : "FALSE");
  };
  flag("CONVERTQUOTE", options.convertQuote);
  flag("CONVERTDASH", options.convertDash);
  if (load) flag("LINEHASLF", options.lineHasLF);
  TV_AddCmdStr(command, "CHARACTERSET");
  TV_AddCmdStr(command, options.charsetName);
  if (options.textcode[0]) {
    TV_AddCmdStr(command, "TEXTCODE");
    TV_AddCmdStr(command, options.textcode);
  }
}

// Each step overrides the one before, so the order decides which source wins. The panel's record
// is taken before the words are parsed, which frees it even when they fail, and recording comes
// last so that a failed call is not recorded.
bool parameters(apphandle app, const TagItem *tags, PlainTextOptions &options, bool load) {
  defaults(app, options);
  panelRecord(tags, options, load);
  if (!scriptWords(app, tags, options, load)) return false;
  record(tags, options, load);
  return true;
}

}  // namespace

bool get_loadparam(apphandle app, const TagItem *tags, PlainTextOptions &options) {
  return parameters(app, tags, options, true);
}

bool get_saveparam(apphandle app, const TagItem *tags, PlainTextOptions &options) {
  return parameters(app, tags, options, false);
}

// An index at or past the count answers null, as does an unread table; load then gives up a partly
// converted import without asking.
const char *alertText(int index) { return alertStrings && index < alertCount ? alertStrings[index] : nullptr; }

// ---------------------------------------------------------------- panels

namespace {

// Hangs on the panel as its user data and owns all it points to, until freeGui releases it.
struct GuiRecord {
  apphandle module;  // the filter's own record: its resource file
  List *charsets;
  List *codecs;
};

// Also clears up after a createGui that stopped halfway, with null for what was not made. The
// panel goes before the lists its controls show, and before the module record it was created from.
void freeGui(GuiRecord *gui, WindowHandle *panel) {
  TV_FreeSubRequester(panel);
  if (!gui) return;
  TV_FreeList(gui->charsets);
  TV_FreeList(gui->codecs);
  TV_ModuleCleanup(gui->module);
  TV_MFree(gui);
}

// The set the file's first bytes fit best when loading; the application's
// own when saving or when nothing fits.
CharacterSetTable *shownSet(apphandle app, const TagItem *tags, bool load) {
  const auto *bytes = reinterpret_cast<const uint8_t *>(TVModule_Tag(tags, MODTAG_Header, 0));
  const auto length = static_cast<int32_t>(TVModule_Tag(tags, MODTAG_HeaderLength, 0));
  CharacterSetTable *set =
      load && bytes && length > 0 ? TV_GetBestFitCharacterSet(app, bytes, length, nullptr) : nullptr;
  return set ? set : TV_FindCharacterSet(app, nullptr);
}

uintptr_t createGui(apphandle app, const TagItem *tags, bool load) {
  auto *gui = static_cast<GuiRecord *>(TV_MAlloc(app, sizeof(GuiRecord)));
  if (!gui) return 0;
  // Each step below runs only if the one before succeeded, and each field is set either way, so
  // the single test of charsets catches any failure and freeGui never reads an unset field.
  gui->module = TV_ModuleInitA(app, modtags);
  WindowHandle *panel =
      gui->module ? TV_CreateSubRequester(gui->module, load ? tf::kLoadPanel : tf::kSavePanel) : nullptr;
  gui->codecs = panel ? tf::namedCodecEntries(app, tags, modtags, kPanelTexts, kNoCodecEntry) : nullptr;
  gui->charsets = gui->codecs ? TV_CreateListA(app, nullptr) : nullptr;
  if (!gui->charsets) {
    freeGui(gui, panel);
    return 0;
  }
  CharacterSetTable *set = shownSet(app, tags, load);
  const int32_t position = TV_GetCharacterSetsList(
      app, gui->charsets, reinterpret_cast<const char *>(TV_GetCharacterSetAttr(set, CSETATTR_Name)));
  // The controls start with the same values that defaults gives a call without a panel.
  TV_SetReqObjAttr(panel, kQuoteControl, CTRLATTR_State, 1, TAG_END);
  TV_SetReqObjAttr(panel, kDashControl, CTRLATTR_State, 1, TAG_END);
  if (load) TV_SetReqObjAttr(panel, kLineFeedControl, CTRLATTR_State, 0, TAG_END);
  // A negative position, for a set missing from the list, shows the first entry.
  TV_SetReqObjAttr(panel, kCharsetControl, CTRLATTR_List, gui->charsets, CTRLATTR_Current, std::max(position, 0),
                   TAG_END);
  TV_SetReqObjAttr(panel, kCodecControl, CTRLATTR_List, gui->codecs, CTRLATTR_Current, 0, TAG_END);
  // This is how reading and destroying the panel find the record again; without it the lists and
  // the module record would never be freed.
  TV_SetWindowAttr(panel, WINATTR_UserData, gui, WINATTR_Callback, 0, TAG_END);
  return reinterpret_cast<uintptr_t>(panel);
}

// The new record belongs to the caller: the load or save that receives it frees it, or the discard
// action does.
uintptr_t readGui(apphandle app, WindowHandle *panel, bool load) {
  auto *gui = panel ? reinterpret_cast<GuiRecord *>(TV_GetWindowAttr(panel, WINATTR_UserData)) : nullptr;
  if (!gui) return 0;
  auto *options = static_cast<PlainTextOptions *>(TV_MAlloc(app, sizeof(PlainTextOptions)));
  if (!options) return 0;
  // Gives the record a usable set and name should the list have no valid choice.
  defaults(app, *options);
  options->convertQuote = TV_GetReqObjAttr(panel, kQuoteControl, CTRLATTR_State) ? 1 : 0;
  options->convertDash = TV_GetReqObjAttr(panel, kDashControl, CTRLATTR_State) ? 1 : 0;
  if (load) options->lineHasLF = TV_GetReqObjAttr(panel, kLineFeedControl, CTRLATTR_State) ? 1 : 0;
  const auto chosenSet = static_cast<int32_t>(TV_GetReqObjAttr(panel, kCharsetControl, CTRLATTR_Current));
  void *setEntry = chosenSet >= 0 ? TV_FindNodePos(gui->charsets, chosenSet) : nullptr;
  // The set and its name are replaced together, or neither is.
  if (auto *set =
          setEntry ? reinterpret_cast<CharacterSetTable *>(TV_GetNodeAttr(setEntry, NODEATTR_UserData)) : nullptr) {
    options->charset = set;
    copyText(options->charsetName, sizeof options->charsetName,
             reinterpret_cast<const char *>(TV_GetCharacterSetAttr(set, CSETATTR_Name)));
  }
  const auto chosen = static_cast<int32_t>(TV_GetReqObjAttr(panel, kCodecControl, CTRLATTR_Current));
  // Entry 0, shown when the panel opens, stands for no codec, so only later positions are looked
  // up.
  void *entry = chosen > 0 ? TV_FindNodePos(gui->codecs, chosen) : nullptr;
  // Only the codecs' entries carry their module.
  if (entry && TV_GetNodeAttr(entry, NODEATTR_UserData))
    copyText(options->textcode, sizeof options->textcode,
             reinterpret_cast<const char *>(TV_GetNodeAttr(entry, NODEATTR_Name)));
  return reinterpret_cast<uintptr_t>(options);
}

uintptr_t optionsGui(apphandle app, const TagItem *tags, bool load) {
  auto *panel = reinterpret_cast<WindowHandle *>(TVModule_Tag(tags, MODOPT_Data, 0));
  // The answer depends on the action: the panel for create, 1 for destroy, an options record for
  // read, and 0 for discard or an unknown action.
  switch (TVModule_Tag(tags, MODOPT_Action, 0)) {
    case MODOPT_CREATE: return createGui(app, tags, load);
    case MODOPT_DESTROY:
      freeGui(panel ? reinterpret_cast<GuiRecord *>(TV_GetWindowAttr(panel, WINATTR_UserData)) : nullptr, panel);
      return 1;
    case MODOPT_READ: return readGui(app, panel, load);
    // Frees a record that was read from the panel but not passed on to a load or save.
    case MODOPT_DISCARD: TV_MFree(reinterpret_cast<void *>(TVModule_Tag(tags, MODTAG_Options, 0))); return 0;
    default: return 0;
  }
}

}  // namespace

uintptr_t loadgui(apphandle app, const TagItem *tags) { return optionsGui(app, tags, true); }
uintptr_t savegui(apphandle app, const TagItem *tags) { return optionsGui(app, tags, false); }

}  // namespace talvenor::ascii

namespace ascii = talvenor::ascii;

// Passed to the framework wherever it needs the module's identity: for the panel, the codec list
// and the alert texts.
const TagItem modtags[] = {
    {APPATTR_Name, TVMODULE_TEXT("ASCII")},
    {APPATTR_Version, TVMODULE_TEXT("1.0p")},
    {APPATTR_Date, TVMODULE_TEXT("10/20/02")},
    {APPATTR_ProgramFolder, reinterpret_cast<uintptr_t>(FOLDER_FILTERS)},
    {APPATTR_Author, TVMODULE_TEXT("Vellumet5")},
    {APPATTR_Copyright, TVMODULE_TEXT("The Vellumet5 authors")},
    {TAG_END, 0},
};

namespace {

[[maybe_unused]] const char version[] = "$VER: ASCII 1.0p (20.10.02)";

// The host's major version is a text; the drawing kind is served from
// version 5 on.
uintptr_t loadcheck(apphandle, const TagItem *tags) {
  const TagItem *asked = OS_FindTagItem(MODTAG_SubTypes, tags);
  auto getAppAttr = ascii::tf::hostFunction<VLMHost_TagFunc>(tags, VLMHOST_GetAppAttr);
  if (!asked || !getAppAttr) return MODCHECK_NO;
  const char *major = nullptr;
  // The host writes the version text through the address passed here.
  const TagItem query[] = {{VLMAPP_Major, reinterpret_cast<uintptr_t>(&major)}, {TAG_END, 0}};
  if (!getAppAttr(query)) return MODCHECK_NO;
  // A missing version text rules out drawings only; a text import goes on to the byte test.
  if ((asked->ti_Data & MODSUB_FILTER_VECTOR) && (!major || OS_AtoI(major) < 5)) return MODCHECK_NO;
  const auto *bytes = reinterpret_cast<const uint8_t *>(TVModule_Tag(tags, MODTAG_Header, 0));
  // The tag itself is looked for, so that a missing length is refused while a length of zero
  // passes as an empty file.
  const TagItem *count = OS_FindTagItem(MODTAG_HeaderLength, tags);
  if (!bytes || !count) return MODCHECK_NO;
  int zeros = 0;
  for (uintptr_t i = 0; i < count->ti_Data; ++i) {
    // Counts zero bytes in a row and starts again at any other byte: three zeros and a letter
    // pass, a fourth zero in a row refuses the file as binary.
    zeros = bytes[i] ? 0 : zeros + 1;
    if (zeros > 3) return MODCHECK_NO;
  }
  // Plain text has no signature to recognise, so the best answer is a maybe.
  return MODCHECK_MAYBE;
}

// Refuses drawings, since save only ever asks for text. A call without the subtypes tag is
// accepted here, unlike in loadcheck.
uintptr_t savecheck(apphandle, const TagItem *tags) {
  const TagItem *asked = OS_FindTagItem(MODTAG_SubTypes, tags);
  return asked && (asked->ti_Data & MODSUB_FILTER_VECTOR) ? MODCHECK_NO : MODCHECK_YES;
}

}  // namespace

// Load and save look for this instance among their tags and do nothing without it.
void *initinstance(apphandle app, const TagItem *) { return ascii::tf::initInstance(app); }

void cleanupinstance(apphandle, void *instance) {
  ascii::tf::cleanupInstance(static_cast<ascii::tf::TextFilterInstance *>(instance));
}

void cleanup(void) {
  // The table goes first, while the framework is still running.
  TV_FreeStringTable(&ascii::alertStrings, &ascii::alertCount);
  TV_SystemCleanup();
}

const ModuleFunction cmd[] = {
    TVMODULE_FUNCTION(MODCMD_Load, ascii::load),          TVMODULE_FUNCTION(MODCMD_Save, ascii::save),
    TVMODULE_FUNCTION(MODCMD_InitInstance, initinstance), TVMODULE_FUNCTION(MODCMD_CleanupInstance, cleanupinstance),
    TVMODULE_FUNCTION(MODCMD_Cleanup, cleanup),           TVMODULE_END,
};

namespace {

// Keyed by the same commands as the table above, so each check and each panel below belongs to the
// load or save it stands for.
const ModuleFunction checkcmd[] = {
    TVMODULE_FUNCTION(MODCMD_Load, loadcheck),
    TVMODULE_FUNCTION(MODCMD_Save, savecheck),
    TVMODULE_END,
};

const ModuleFunction guiact[] = {
    TVMODULE_FUNCTION(MODCMD_Load, ascii::loadgui),
    TVMODULE_FUNCTION(MODCMD_Save, ascii::savegui),
    TVMODULE_END,
};

// The closing null marks the end of the list, here and in the next one.
const char *const extensions[] = {"TXT", "TEXT", nullptr};
const char *const mimeTypes[] = {"UTF8_STRING", "COMPOUND_TEXT", "TEXT",        "STRING",
                                 "text/plain",  "text/utf-8",    "text/script", nullptr};

}  // namespace

// Newinit hands out a pointer to this list, so it must outlive that call. It offers both kinds of
// content for the whole module; savecheck then turns drawings down for saving.
const TagItem mi[] = {
    {MODINFO_Type, MODTYPE_FILTER},
    {MODINFO_SubTypes, MODSUB_FILTER_VECTOR | MODSUB_FILTER_TEXT},
    {MODINFO_Name, TVMODULE_TEXT("ASCII")},
    {MODINFO_DisplayName, TVMODULE_TEXT("ASCII")},
    {MODINFO_Author, TVMODULE_TEXT("Vellumet5")},
    {MODINFO_Copyright, TVMODULE_TEXT("The Vellumet5 authors")},
    {MODINFO_Functions, TVMODULE_LIST(cmd)},
    {MODINFO_CheckFunctions, TVMODULE_LIST(checkcmd)},
    {MODINFO_OptionsFunctions, TVMODULE_LIST(guiact)},
    {MODINFO_FileType, IFF_ID('T', 'E', 'X', 'T')},
    {MODINFO_Extension, TVMODULE_TEXT("TXT")},
    {MODINFO_Extensions, TVMODULE_LIST(extensions)},
    {MODINFO_MimeTypes, TVMODULE_LIST(mimeTypes)},
    {TAG_END, 0},
};

// The filter keeps the texts of its conversion alert while it is loaded,
// and starts only with its resource file beside it.
TVMODULE_EXPORT const TagItem *newinit(apphandle app, uint32_t interface) {
  if (!TV_SystemInit()) return nullptr;
  // The interface is compared first, so a mismatch reads no table. Either failure undoes the start
  // above, because the host gets no list and so no cleanup function to call.
  if (interface != TVMODULE_INTERFACE ||
      !TV_GetStringTableAH(app, &ascii::alertStrings, &ascii::alertCount, 102, modtags)) {
    TV_SystemCleanup();
    return nullptr;
  }
  return mi;
}
