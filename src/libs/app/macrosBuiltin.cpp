// The built-in script functions: what every script gets from the framework
// besides the application's own commands. Folders, measurements, alerts,
// requesters from a script's own resource file with their controls, string
// lists for those controls, the language engines' dates and names, the error
// number and text, the port name and the screen. Only scripts reach them;
// the objects they make travel through scripts as numbers of the running
// script's object table, never as addresses.
#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "TalvenorApp.h"
#include "TalvenorApp_testing.h"
#include "macros_internal.h"

namespace macros = talvenor::app::macros;

namespace talvenor::app::macros {

// ---------------------------------------------------------------------------
// Objects held by number.

int32_t ScriptObjects::add(ObjectKind kind, void *object, int32_t owner, bool borrowed) {
  // A null object and an exhausted counter are both refused with 0, which callers read as "no
  // number". The INT32_MAX test also keeps the increment below from overflowing.
  if (!object || next_ == INT32_MAX) return 0;
  const int32_t handle = next_++;
  // The entry remembers the run it was made in, which release() later compares to free one run's
  // objects and leave the others.
  entries_.emplace(handle, Entry{kind, object, owner, run, borrowed});
  return handle;
}

// The kind has to match as well as the number. objectOf() casts the bare pointer on the strength
// of this test, so a list's number given where a requester is expected yields null instead of a
// wrongly typed pointer.
void *ScriptObjects::find(int32_t handle, ObjectKind kind) const {
  const auto found = entries_.find(handle);
  return found != entries_.end() && found->second.kind == kind ? found->second.object : nullptr;
}

// An unknown number counts as not borrowed, so callers look the object up first.
bool ScriptObjects::borrowed(int32_t handle) const {
  const auto found = entries_.find(handle);
  return found != entries_.end() && found->second.borrowed;
}

// Walks the whole table, because it is keyed by number and not by address. It lets a list that
// already has a number be recognised when a control hands it back.
int32_t ScriptObjects::handleOf(const void *object, ObjectKind kind) const {
  for (const auto &[handle, entry] : entries_)
    if (entry.object == object && entry.kind == kind) return handle;
  return 0;
}

// Drops the number but does not free the object; that is left to the caller. Whatever the number
// owned goes too: if list 5 owns entries 6 and 7, forgetting 5 forgets all three. Erasing before
// descending means an unknown or already forgotten number ends the recursion at once.
void ScriptObjects::forget(int32_t handle) {
  if (entries_.erase(handle) != 0) forgetOwnedBy(handle);
}

void ScriptObjects::forgetOwnedBy(int32_t handle) {
  // The numbers are collected first because forget() erases from entries_, which must not happen
  // while the loop is walking it.
  std::vector<int32_t> owned;
  for (const auto &[other, entry] : entries_)
    if (entry.owner == handle) owned.push_back(other);
  for (int32_t other : owned) forget(other);
}

namespace {

// Turns the stored pointer back into its real type and picks the matching release call. A module
// list is a List too, but it was opened as a module and so must be closed as one, which is why it
// has a kind of its own.
void freeObject(ObjectKind kind, void *object) {
  switch (kind) {
    case ObjectKind::Requester: TV_FreeRequester(static_cast<WindowHandle *>(object)); break;
    case ObjectKind::ModuleList: TV_CloseModule(static_cast<List *>(object)); break;
    case ObjectKind::List: TV_FreeList(static_cast<List *>(object)); break;
    case ObjectKind::Resource: RSRC_DestroyRsrcHandle(static_cast<RsrcHandle *>(object)); break;
    case ObjectKind::Entry: break;  // goes with its list
  }
}

}  // namespace

// Requesters go first, since their controls may show the script's lists and
// their texts come from its resources.
void ScriptObjects::release(uint32_t made) {
  // With made 0 the objects of every run go, otherwise those of that run. Entries are not in this
  // list of kinds: their numbers disappear when forget() drops the list that owns them.
  for (ObjectKind kind : {ObjectKind::Requester, ObjectKind::ModuleList, ObjectKind::List, ObjectKind::Resource}) {
    // A snapshot of the numbers, since the loop below erases from the table as it goes.
    std::vector<int32_t> left;
    for (const auto &[handle, entry] : entries_)
      if (entry.kind == kind && (made == 0 || entry.run == made)) left.push_back(handle);
    for (int32_t handle : left) {
      // Looked up again for each number, because forgetting an earlier one may have taken this one
      // along.
      const auto found = entries_.find(handle);
      if (found == entries_.end()) continue;  // went with its owner
      // A borrowed object belongs to the control that lent it, so its number is dropped without
      // freeing the object.
      if (!found->second.borrowed) freeObject(kind, found->second.object);
      forget(handle);
    }
  }
}

}  // namespace talvenor::app::macros

namespace {

using macros::ObjectKind;

// ---------------------------------------------------------------------------
// Arguments.

constexpr size_t kMaxSlots = 8;

// A call's words parsed by its template. Every template here ends in the
// switch "?", which asks for the template itself; the handler then answers
// with it at once, as it does when the words cannot be parsed.
class Arguments {
 public:
  // Slots follow the template's fields in order, the closing "?" included, so a template may have
  // at most kMaxSlots fields. The longest here, for formatting a date, has seven. The template
  // must be a null-terminated literal, since its data() is passed on as a C string.
  Arguments(apphandle app, int32_t count, char **words, std::string_view argtemplate,
            std::initializer_list<uintptr_t> defaults = {}) {
    // Defaults go in before parsing, so a field that the parser leaves alone keeps its default.
    // Slots without a default start at 0, which reads as a null text or the number 0.
    std::copy(defaults.begin(), defaults.end(), slots_.begin());
    if (!TV_ParseArg(app, count, words, slots_.data(), argtemplate.data())) {
      // The number of commas is the index of the last field, the "?" switch. In "PATH/s,FILE/s,?"
      // there are two commas, and slot 2 is the switch after PATH in 0 and FILE in 1.
      early_ = 0;
    } else if (slots_[static_cast<size_t>(std::ranges::count(argtemplate, ','))]) {
      early_ = TV_SetCmdResultStr(app, argtemplate.data());
    }
  }

  // Holds a value when the handler has to return at once. Handlers test whether it is present, not
  // what it is: a failed parse stores 0, and that must still end the call.
  std::optional<int32_t> early() const { return early_; }
  const char *text(size_t i) const { return reinterpret_cast<const char *>(slots_[i]); }
  // Goes through the signed type so that a negative number keeps its sign; the result is cut to 32
  // bits.
  int32_t number(size_t i) const { return static_cast<int32_t>(static_cast<intptr_t>(slots_[i])); }

 private:
  std::array<uintptr_t, kMaxSlots> slots_{};
  std::optional<int32_t> early_;
};

// Null when the application has no scripting state, so handlers that need the table fail quietly
// in that case.
macros::ScriptObjects *objectsOf(apphandle app) {
  macros::Scripting *scripting = macros::scriptingOf(app);
  return scripting ? &scripting->objects : nullptr;
}

// T must be the type stored under the kind: WindowHandle for requesters, RsrcHandle for resources,
// List for both lists and module lists. The table checks the kind but cannot check T.
template <class T>
T *objectOf(apphandle app, int32_t handle, ObjectKind kind) {
  macros::ScriptObjects *objects = objectsOf(app);
  return objects ? static_cast<T *>(objects->find(handle, kind)) : nullptr;
}

// A new object's number as the integer result; 0 when it has none.
int32_t answerObject(apphandle app, ObjectKind kind, void *object, int32_t owner = 0) {
  // A null object needs no test here, as add() refuses it and the answer becomes 0.
  macros::ScriptObjects *objects = objectsOf(app);
  const int32_t handle = objects ? objects->add(kind, object, owner) : 0;
  if (!handle) return 0;
  return TV_SetCmdResultInt(app, handle);
}

// The same for an object just made, which is released again when it gets
// no number: the script could never free it.
template <class T>
int32_t answerNewObject(apphandle app, ObjectKind kind, T *object, void (*release)(T *)) {
  const int32_t answer = answerObject(app, kind, object);
  if (!answer) release(object);
  return answer;
}

// Releases the object that the call's first argument numbers, and forgets
// its number.
template <class T>
int32_t releaseObject(apphandle app, int32_t count, char **words, std::string_view argtemplate, ObjectKind kind,
                      void (*release)(T *)) {
  const Arguments args(app, count, words, argtemplate);
  if (args.early()) return *args.early();
  T *object = objectOf<T>(app, args.number(0), kind);
  // An unknown number, one already released and one of another kind all end here with 0, so
  // freeing twice from a script does not reach the release call a second time.
  if (!object) return 0;
  release(object);
  // Forgetting also drops the numbers this object owned, such as those of lists lent by a
  // requester's controls, so the script cannot reach them after the requester is gone. The table
  // exists at this point, since the object was just found in it.
  objectsOf(app)->forget(args.number(0));
  return 1;
}

// The running script's folder, or NULL outside scripts.
const char *scriptFolder(apphandle app) {
  // The pointer leads into the scripting state's own string, so use it at once and do not keep it.
  // An empty folder is treated like none.
  const macros::Scripting *scripting = macros::scriptingOf(app);
  return scripting && !scripting->folder.empty() ? scripting->folder.c_str() : nullptr;
}

// Compares without regard to letter case; folder words, alert types, attribute words and built-in
// names are all matched through it.
bool sameWord(const char *a, const char *b) { return OS_stricmp(a, b) == 0; }

// ---------------------------------------------------------------------------
// Folders and measurements.

struct FolderWord {
  // One row maps a spelling to a folder number. Several spellings share a number, as "CSet" and
  // "CharacterSets" both give -7, so the table cannot be used to get from a number back to a
  // single word.
  const char *word;
  int32_t folder;
};
constexpr FolderWord kFolderWords[] = {
    {"Filter", -1},       {"Filters", -1},       {"Engine", -2},   {"Engines", -2},      {"Effect", -3},
    {"Effects", -3},      {"Printer", -4},       {"Printers", -4}, {"Special", -5},      {"Color", -6},
    {"Colors", -6},       {"CSet", -7},          {"CSets", -7},    {"CharSet", -7},      {"CharSets", -7},
    {"CharacterSet", -7}, {"CharacterSets", -7}, {"Lib", -8},      {"Libs", -8},         {"Library", -8},
    {"Libraries", -8},    {"Talvenor", -20},     {"App", -21},     {"Application", -21}, {"Mod", -22},
    {"Module", -22},      {"Home", -23},         {"Pref", -24},    {"Prefs", -24},       {"Preference", -24},
    {"Preferences", -24}, {"Tmp", -25},          {"Temp", -25},    {"Temporary", -25},
};

// A folder's path fits this buffer or is not given at all: a cut path names
// another folder.
constexpr int32_t kFolderPathSize = 256;

int32_t getFolderPath(apphandle app, int32_t count, char **words) {
  const Arguments args(app, count, words, "TYPE/s,?");
  if (args.early()) return *args.early();
  if (!args.text(0)) return 0;
  // The word must match a whole row apart from case: "prefs" finds -24, while "pre" finds nothing
  // and the call answers 0.
  const auto *found =
      std::ranges::find_if(kFolderWords, [&](const FolderWord &f) { return sameWord(f.word, args.text(0)); });
  if (found == std::end(kFolderWords)) return 0;
  char path[kFolderPathSize];
  if (!TV_MakePathAH(app, TV_FOLDER(found->folder), nullptr, path, sizeof path)) return 0;
  return TV_SetCmdResultStr(app, path);
}

int32_t createFilePath(apphandle app, int32_t count, char **words) {
  const Arguments args(app, count, words, "PATH/s,FILE/s,?");
  if (args.early()) return *args.early();
  if (!args.text(0) || !args.text(1)) return 0;
  char *path = TV_CreatePath(app, args.text(0), args.text(1));
  if (!path) return 0;
  // The answer is kept in a variable so that the path can be freed after its text has been handed
  // over, whether or not setting the result worked.
  const int32_t answer = TV_SetCmdResultStr(app, path);
  TV_FreePath(path);
  return answer;
}

int32_t createFolder(apphandle app, int32_t count, char **words) {
  const Arguments args(app, count, words, "PATH/s,?");
  if (args.early()) return *args.early();
  // The toolkit's own answer goes straight back to the script; no text or integer result is set.
  return args.text(0) ? TV_CreateFolder(app, args.text(0)) : 0;
}

// Alert types of the toolkit; any other word is an error alert.
int32_t alertType(const char *word) {
  if (word && sameWord(word, "WARNING")) return 2;
  if (word && sameWord(word, "NOTE")) return 1;
  if (word && sameWord(word, "QUESTION")) return 4;
  return 3;
}

// The message is the script's text, never a format of the alert's own.
int32_t alertRequester(apphandle app, int32_t count, char **words) {
  const Arguments args(app, count, words, "TYPE/S,MESSAGE/S,BUTTONS/S,?");
  if (args.early()) return *args.early();
  if (!args.text(1)) return 0;
  // The button texts come before the message in the argument list, because the message is what
  // fills the "%s". A message such as "100%" is therefore shown as written.
  const uint16_t chosen = TV_AlertRequester(app, nullptr, alertType(args.text(0)), "%s", args.text(2), args.text(1));
  // The chosen button travels as the integer result while the function answers 1, so a button
  // numbered 0 is not mistaken for a failed call.
  TV_SetCmdResultInt(app, chosen);
  return 1;
}

// The unit a measurement word names, 0 for none.
uint16_t unitOf(const char *word) { return word ? TV_FindUnitKeyword(word) : 0; }

// Shared by both directions of conversion. STRING is a measurement in one and a coordinate written
// as digits in the other.
constexpr char kMeasurementTemplate[] = "STRING/S,MEASUREMENT/S,?";

int32_t getCoordFromString(apphandle app, int32_t count, char **words) {
  const Arguments args(app, count, words, kMeasurementTemplate);
  if (args.early()) return *args.early();
  const uint16_t unit = unitOf(args.text(1));
  // A missing or unknown unit is refused; there is no fallback unit.
  if (!args.text(0) || !unit) return 0;
  return TV_SetCmdResultInt(app, TV_AtoC(args.text(0), unit, nullptr, nullptr));
}

// Common body of the two coordinate-to-text functions. They differ in form alone, which is
// combined into the unit's bits: 0 leaves the unit as it is for the interface text,
// TV_UNIT_COMMANDFORM asks for the command text.
int32_t stringFromCoord(apphandle app, int32_t count, char **words, uint16_t form) {
  const Arguments args(app, count, words, kMeasurementTemplate);
  if (args.early()) return *args.early();
  const uint16_t unit = unitOf(args.text(1));
  if (!args.text(0) || !unit) return 0;
  char text[TV_CTOA_SIZE];
  TV_CtoA(TV_AtoI(args.text(0)), static_cast<uint16_t>(unit | form), text);
  return TV_SetCmdResultStr(app, text);
}

int32_t getUIStringFromCoord(apphandle app, int32_t count, char **words) {
  return stringFromCoord(app, count, words, 0);
}

int32_t getCmdStringFromCoord(apphandle app, int32_t count, char **words) {
  return stringFromCoord(app, count, words, TV_UNIT_COMMANDFORM);
}

// ---------------------------------------------------------------------------
// Resources and requesters.

// A script's resource file lies beside the script; outside a script, in the
// application's folder.
int32_t openResource(apphandle app, int32_t count, char **words) {
  const Arguments args(app, count, words, "ROOTNAME/S,?");
  if (args.early()) return *args.early();
  if (!args.text(0)) return 0;
  // The script gives the name without its ending: "Palette" becomes "Palette.rsc".
  const std::string name = std::string(args.text(0)) + ".rsc";
  const char *folder = scriptFolder(app);
  char *path = TV_CreatePath(app, folder ? folder : FOLDER_APPLICATION, name.c_str());
  if (!path) return 0;
  // The file is looked for first, so a missing one ends in a plain 0 without an attempt to open
  // it.
  RsrcHandle *resources = TV_DoesFileExist(app, path) ? RSRC_CreateRsrcHandle(app, path) : nullptr;
  // Overlays are applied before the path is freed, since they need it, and before the script gets
  // the number, so its first lookup already sees them.
  if (resources) RSRC_ApplyOverlays(app, resources, path);
  TV_FreePath(path);
  if (!resources) return 0;
  return answerNewObject(app, ObjectKind::Resource, resources, RSRC_DestroyRsrcHandle);
}

int32_t closeResource(apphandle app, int32_t count, char **words) {
  return releaseObject(app, count, words, "RESOURCE/9,?", ObjectKind::Resource, RSRC_DestroyRsrcHandle);
}

int32_t getResourceString(apphandle app, int32_t count, char **words) {
  const Arguments args(app, count, words, "RESOURCE/9,TABLEID/9,STRINGID/9,?");
  if (args.early()) return *args.early();
  auto *resources = objectOf<RsrcHandle>(app, args.number(0), ObjectKind::Resource);
  // Table and string numbers of 0 are refused, because an omitted field also arrives as 0.
  if (!resources || !args.number(1) || !args.number(2)) return 0;
  const char *text =
      TV_GetStringRH(app, resources, static_cast<uint16_t>(args.number(1)), static_cast<uint16_t>(args.number(2)));
  // A string that is not found gives an empty text and not a failure, so the script cannot tell it
  // from a string that is really empty.
  return TV_SetCmdResultStr(app, text ? text : "");
}

// A help file named in the requester's description lies beside the script.
void placeHelpFile(apphandle app, WindowHandle *requester) {
  const char *folder = scriptFolder(app);
  const auto *name = reinterpret_cast<const char *>(TV_GetWindowAttr(requester, WINATTR_HelpRef));
  // Outside a script, or when the description names no help file, the requester is left as it was
  // created.
  if (!folder || !name || !*name) return;
  if (char *path = TV_CreatePath(app, folder, name)) {
    TV_SetWindowAttr(requester, WINATTR_HelpRef, path, TAG_END);
    TV_FreePath(path);
  }
}

int32_t createRequester(apphandle app, int32_t count, char **words) {
  const Arguments args(app, count, words, "RESOURCE/9,REQID/9,?");
  if (args.early()) return *args.early();
  auto *resources = objectOf<RsrcHandle>(app, args.number(0), ObjectKind::Resource);
  if (!resources || !args.number(1)) return 0;
  WindowHandle *requester = TV_CreateRequesterRH(app, resources, static_cast<uint16_t>(args.number(1)));
  if (!requester) return 0;
  // Done before the script learns the number, so the requester cannot be run with the bare file
  // name still in place. A path that cannot be built does not stop the requester from being handed
  // out.
  placeHelpFile(app, requester);
  return answerNewObject(app, ObjectKind::Requester, requester, TV_FreeRequester);
}

int32_t freeRequester(apphandle app, int32_t count, char **words) {
  return releaseObject(app, count, words, "REQUESTER/9,?", ObjectKind::Requester, TV_FreeRequester);
}

int32_t doRequester(apphandle app, int32_t count, char **words) {
  const Arguments args(app, count, words, "REQUESTER/9,?");
  if (args.early()) return *args.early();
  auto *requester = objectOf<WindowHandle>(app, args.number(0), ObjectKind::Requester);
  if (!requester) return 0;
  const WinMsg *ended = TV_DoRequester(requester, nullptr, 0);
  // The result is the id of the control that ended the requester, or -1 for any other ending,
  // including no message at all. Control ids taken from scripts run from 1 to 65535, so -1 cannot
  // be confused with one of them.
  TV_SetCmdResultInt(app, ended && ended->type == WINMSG_CONTROL ? ended->id : -1);
  return 1;
}

// Control attributes by the words scripts name them with.
struct AttributeWord {
  // Two words may share a tag: "SELECTION" and "CURRENT" mean the same attribute. A new word also
  // needs a look at the switches in setControlAttr() and getControlAttr(), which decide how its
  // value is read and written.
  const char *word;
  uint32_t tag;
};
constexpr AttributeWord kAttributeWords[] = {
    {"STRING", CTRLATTR_String},
    {"STRINGARRAY", CTRLATTR_StringArray},
    {"LIST", CTRLATTR_List},
    {"NUMBER", CTRLATTR_Number},
    {"SELECTIONARRAY", CTRLATTR_SelectionArray},
    {"SELECTION", CTRLATTR_Current},
    {"CURRENT", CTRLATTR_Current},
    {"MIN", CTRLATTR_Min},
    {"MAX", CTRLATTR_Max},
    {"NUMCHARS", CTRLATTR_NumChars},
    {"STATE", CTRLATTR_State},
    {"MIXEDSTATE", CTRLATTR_MixedState},
};

// Answers 0 for a missing or unknown word, and both switches on the tag treat 0 as a refusal.
uint32_t attributeOf(const char *word) {
  if (!word) return 0;
  const auto *found =
      std::ranges::find_if(kAttributeWords, [&](const AttributeWord &a) { return sameWord(a.word, word); });
  return found == std::end(kAttributeWords) ? 0 : found->tag;
}

// A control id of a script, 0 for a number no control can have.
uint16_t controlIdOf(int32_t number) { return number > 0 && number <= UINT16_MAX ? static_cast<uint16_t>(number) : 0; }

// The value is a number or a pointer depending on the tag, so the caller must have converted it to
// what that tag expects. The answer is 1 whatever the toolkit made of the value.
int32_t setControl(WindowHandle *requester, uint16_t control, uint32_t tag, uintptr_t value) {
  TV_SetReqObjAttr(requester, control, tag, value, TAG_END);
  return 1;
}

int32_t setControlAttr(apphandle app, int32_t count, char **words) {
  const Arguments args(app, count, words, "REQUESTER/9,CONTROLID/9,ATTR/S,DATA/S,?");
  if (args.early()) return *args.early();
  auto *requester = objectOf<WindowHandle>(app, args.number(0), ObjectKind::Requester);
  // Numbers outside the range become 0 and are refused below: 65537 does not wrap around to
  // control 1.
  const uint16_t control = controlIdOf(args.number(1));
  const char *data = args.text(3);
  if (!requester || !control || !args.text(2) || !data) return 0;
  switch (const uint32_t tag = attributeOf(args.text(2))) {
    case CTRLATTR_String: return setControl(requester, control, tag, reinterpret_cast<uintptr_t>(data));
    case CTRLATTR_SelectionArray:
      // Building the positions allocates memory. Running out turns into the answer 0 here, so the
      // exception does not leave the function.
      try {
        std::vector<int32_t> positions = macros::selectionOf(data);
        // The toolkit's array has no length and ends at -1. Data "3,5" is passed as 3, 5, -1;
        // selectionOf() yields no negative numbers, so the end mark cannot appear early.
        positions.push_back(-1);
        return setControl(requester, control, tag, reinterpret_cast<uintptr_t>(positions.data()));
      } catch (const std::bad_alloc &) {
        return 0;
      }
    case CTRLATTR_List: {
      // The data is the number of a list, not its contents. Lookup by kind refuses module lists
      // and entries, so these cannot be shown in a control this way.
      auto *list = objectOf<List>(app, TV_AtoI(data), ObjectKind::List);
      return list ? setControl(requester, control, tag, reinterpret_cast<uintptr_t>(list)) : 0;
    }
    case CTRLATTR_Current:
    case CTRLATTR_NumChars:
    case CTRLATTR_Number:
    case CTRLATTR_Max:
    case CTRLATTR_Min:
    case CTRLATTR_State:
    case CTRLATTR_MixedState:
      // Widened through the signed type, so that "-1" is still -1 when the toolkit reads the
      // full-width value.
      return setControl(requester, control, tag, static_cast<uintptr_t>(static_cast<intptr_t>(TV_AtoI(data))));
    default: return 0;  // STRINGARRAY is read only; any other word names nothing
  }
}

// The positions a control's selection array holds, up to its -1.
std::vector<int32_t> selectedPositions(const int32_t *array) {
  std::vector<int32_t> positions;
  // A null array counts as an empty selection. The array must end in -1, as nothing else stops the
  // walk.
  for (; array && *array != -1; ++array) positions.push_back(*array);
  return positions;
}

// Sets an array result of numbered entries, `add` adding each.
template <class Add>
int32_t answerArray(apphandle app, Add add) {
  // The caller's add returns false to give up. The array is then neither closed nor set as the
  // result, but it is still freed, as it is on every path once it has been begun.
  MacroArray *array = TV_BeginMacroArray(app);
  if (!array) return 0;
  const bool filled = add(array);
  const int32_t answer = filled && TV_EndMacroArray(array) ? TV_SetCmdResultArray(app, array) : 0;
  TV_FreeMacroArray(array);
  return answer;
}

// The number a list shown by a control has for the script: the script's own
// list keeps its number; any other is lent, with the requester's life.
int32_t listNumber(apphandle app, int32_t requesterNumber, List *list) {
  macros::ScriptObjects *objects = objectsOf(app);
  if (!list || !objects) return 0;
  // Finds lists lent earlier as well as the script's own, so asking twice gives the same number.
  // If requester 3 shows an unknown list, the first question may add it as number 4 and the next
  // one answers 4 again.
  if (const int32_t own = objects->handleOf(list, ObjectKind::List)) return own;
  // Owned by the requester's number, so that freeing the requester drops it, and marked borrowed,
  // so that neither FreeList nor release() frees a list the control still has.
  return objects->add(ObjectKind::List, list, requesterNumber, true);
}

int32_t getControlAttr(apphandle app, int32_t count, char **words) {
  const Arguments args(app, count, words, "REQUESTER/9,CONTROLID/9,ATTR/S,?");
  if (args.early()) return *args.early();
  auto *requester = objectOf<WindowHandle>(app, args.number(0), ObjectKind::Requester);
  const uint16_t control = controlIdOf(args.number(1));
  if (!requester || !control || !args.text(2)) return 0;
  const uint32_t tag = attributeOf(args.text(2));
  switch (tag) {
    case CTRLATTR_String: {
      const auto *text = reinterpret_cast<const char *>(TV_GetReqObjAttr(requester, control, tag));
      // A control without a text gives an empty one, and the call still succeeds.
      return TV_SetCmdResultStr(app, text ? text : "");
    }
    case CTRLATTR_SelectionArray:
    case CTRLATTR_StringArray: {
      // Both words start from the selected positions. With rows 0 and 2 selected, SELECTIONARRAY
      // answers the numbers 0 and 2, and STRINGARRAY the names of those two rows.
      const auto *array =
          reinterpret_cast<const int32_t *>(TV_GetReqObjAttr(requester, control, CTRLATTR_SelectionArray));
      const std::vector<int32_t> positions = selectedPositions(array);
      auto *rows = reinterpret_cast<List *>(TV_GetReqObjAttr(requester, control, CTRLATTR_List));
      return answerArray(app, [&](MacroArray *result) {
        for (int32_t position : positions) {
          if (tag == CTRLATTR_SelectionArray) {
            // A position with no row behind it is left out, so STRINGARRAY can be shorter than
            // SELECTIONARRAY. A row without a name does count and gives an empty text.
            if (!TV_AddMacroArrayInt(result, nullptr, position)) return false;
          } else if (void *row = TV_FindNodePos(rows, position)) {
            const auto *name = reinterpret_cast<const char *>(TV_GetNodeAttr(row, NODEATTR_Name));
            if (!TV_AddMacroArrayStr(result, nullptr, name ? name : "")) return false;
          }
        }
        return true;
      });
    }
    case CTRLATTR_List: {
      auto *list = reinterpret_cast<List *>(TV_GetReqObjAttr(requester, control, tag));
      // A control that has no list sets the result 0, which no lookup by number accepts as a new
      // list.
      return TV_SetCmdResultInt(app, listNumber(app, args.number(0), list));
    }
    case 0: return 0;
    // The remaining attributes are plain numbers, cut to the 32 bits a script's integer result
    // holds.
    default: return TV_SetCmdResultInt(app, static_cast<int32_t>(TV_GetReqObjAttr(requester, control, tag)));
  }
}

// ---------------------------------------------------------------------------
// Lists.

int32_t createList(apphandle app, int32_t, char **) {
  // Takes no words, so there is no template to parse or to ask for with "?".
  List *list = TV_CreateList(app, TAG_END);
  if (!list) return 0;
  return answerNewObject(app, ObjectKind::List, list, TV_FreeList);
}

// A list the script may change: its own, or one a control lent it.
List *scriptList(apphandle app, int32_t handle) { return objectOf<List>(app, handle, ObjectKind::List); }

// Entries go with their list; their numbers go with them.
void forgetEntries(apphandle app, int32_t list) {
  // Needed after the list is emptied: the entries' numbers would otherwise still lead to nodes
  // that no longer exist. The list's own number stays valid.
  if (macros::ScriptObjects *objects = objectsOf(app)) objects->forgetOwnedBy(list);
}

int32_t sortList(apphandle app, int32_t count, char **words) {
  // The defaults sit in template order: 0 for LIST, then ascending and case-insensitive both
  // switched on.
  const Arguments args(app, count, words, "LIST/9,ASCENDING/B,CASEINSENSITIVE/B,?", {0, 1, 1});
  if (args.early()) return *args.early();
  List *list = scriptList(app, args.number(0));
  if (!list) return 0;
  // The order is passed as 1 for ascending and 2 for descending. The last argument is the reverse
  // of the script's switch, being 1 when case matters, so a call with the defaults becomes 1, 0.
  TV_SortList(list, args.number(1) ? 1 : 2, args.number(2) ? 0 : 1);
  return 1;
}

int32_t clearList(apphandle app, int32_t count, char **words) {
  const Arguments args(app, count, words, "LIST/9,?");
  if (args.early()) return *args.early();
  List *list = scriptList(app, args.number(0));
  if (!list) return 0;
  TV_ClearList(list);
  forgetEntries(app, args.number(0));
  return 1;
}

// A lent list stays with the control that shows it.
int32_t freeList(apphandle app, int32_t count, char **words) {
  const Arguments args(app, count, words, "LIST/9,?");
  if (args.early()) return *args.early();
  List *list = scriptList(app, args.number(0));
  // This check is why the function does not go through releaseObject(), which frees whatever it
  // finds under the number.
  if (!list || objectsOf(app)->borrowed(args.number(0))) return 0;
  TV_FreeList(list);
  // Also drops the numbers of all entries the list owned, which were freed together with it.
  objectsOf(app)->forget(args.number(0));
  return 1;
}

// The parameter where is an attribute tag whose value is the list itself. Passing the add-at-tail
// or add-at-head tag therefore says both which list the node joins and at which end.
int32_t addListString(apphandle app, int32_t count, char **words, uint32_t where) {
  const Arguments args(app, count, words, "LIST/9,STRING/S,?");
  if (args.early()) return *args.early();
  List *list = scriptList(app, args.number(0));
  if (!list || !args.text(1)) return 0;
  void *entry = TV_CreateNode(app, 0, NODEATTR_Name, args.text(1), where, list, TAG_END);
  if (!entry) return 0;
  // The entry is owned by the list's number, which is how ClearList and FreeList find it and make
  // its number invalid.
  return answerObject(app, ObjectKind::Entry, entry, args.number(0));
}

int32_t appendListString(apphandle app, int32_t count, char **words) {
  return addListString(app, count, words, NODEATTR_AddTail);
}

int32_t prependListString(apphandle app, int32_t count, char **words) {
  return addListString(app, count, words, NODEATTR_AddHead);
}

// ---------------------------------------------------------------------------
// Language engines.

int32_t createLanguageEngineList(apphandle app, int32_t, char **) {
  List *engines = TV_OpenModule(app, MODTYPE_ENGINE, MODSUB_ENGINE_LANGUAGE, TAG_END);
  if (!engines) return 0;
  // Sorted ascending and without regard to case, before the script sees the list.
  TV_SortList(engines, 1, 0);
  // Numbered as a module list, so SortList, ClearList and FreeList refuse it;
  // FreeLanguageEngineList is the call that closes it.
  return answerNewObject(app, ObjectKind::ModuleList, engines, TV_CloseModule);
}

int32_t freeLanguageEngineList(apphandle app, int32_t count, char **words) {
  return releaseObject(app, count, words, "LIST/9,?", ObjectKind::ModuleList, TV_CloseModule);
}

// Texts exchanged with an engine: at most this many bytes of Unicode, one
// VNUM per character, and as many of native text.
constexpr int32_t kEngineTextSize = 256;

// A request's texts: the question converted for the engine, and room for its answer.
struct EngineTexts {
  // Both buffers live in the handler's own frame and the request points into them, so this object
  // must outlive the call to askEngine().
  uint8_t question[kEngineTextSize];
  int32_t questionLength = 0;
  uint8_t answer[kEngineTextSize];
};

// Asks the named engine of the list and sets its answer as the text result.
// An answer longer than the room it was given is refused, not read past.
template <class Request>
int32_t askEngine(apphandle app, List *engines, const char *name, uint32_t command, Request &request) {
  // Works for any request type that has output and outputlength. The request is passed by address,
  // so both are read again after the call, when they describe the engine's answer.
  if (!TV_DoModule(engines, command, MODSUB_ENGINE_LANGUAGE, &request, MODINFO_Name, name, MODTAG_NoInteraction, 1,
                   TAG_END))
    return 0;
  if (!request.output || request.outputlength > static_cast<uint32_t>(kEngineTextSize)) return 0;
  char text[kEngineTextSize];
  // The length is given explicitly, as the Unicode answer is not assumed to be terminated. A
  // failed conversion gives 0 and sets no result.
  if (!TV_UnicodeToNativeBuffer(app, text, sizeof text, request.output, static_cast<int32_t>(request.outputlength), 0))
    return 0;
  return TV_SetCmdResultStr(app, text);
}

int32_t doLanguageEngineFormatDate(apphandle app, int32_t count, char **words) {
  const Arguments args(app, count, words, "LIST/9,NAME/S,FORMAT/S,YEAR/9,MONTH/9,DAY/9,?");
  if (args.early()) return *args.early();
  auto *engines = objectOf<List>(app, args.number(0), ObjectKind::ModuleList);
  // A year, month or day of 0 is treated as missing and refused before the engine is asked.
  if (!engines || !args.text(1) || !args.text(2) || !args.number(3) || !args.number(4) || !args.number(5)) return 0;
  EngineTexts texts;
  // A format that cannot be converted into the buffer ends the call here, before any request is
  // built.
  if (!TV_NativeToUnicodeBuffer(app, texts.question, sizeof texts.question, &texts.questionLength, args.text(2), 0))
    return 0;
  DateRequest request{static_cast<int16_t>(args.number(3)),
                      static_cast<uint8_t>(args.number(4)),
                      static_cast<uint8_t>(args.number(5)),
                      texts.question,
                      static_cast<uint32_t>(texts.questionLength),
                      texts.answer,
                      sizeof texts.answer};
  return askEngine(app, engines, args.text(1), MODCMD_FormatDate, request);
}

// The names of the strings an engine localises, and their ids.
struct LocalizedName {
  const char *name;
  uint32_t id;
};

// The order matters in this table and the two below: a name's position is added to its family's
// first id, so moving a name changes the id the engine receives.
constexpr const char *kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};
constexpr const char *kWeekdays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
constexpr const char *kMoonPhases[] = {"NewMoon",  "WaxingCrescent", "FirstQuarter", "WaxingGibbous",
                                       "FullMoon", "WaningGibbous",  "LastQuarter",  "WaningCrescent"};

// The id of a localisable name (found without case), 0 for any other text.
uint32_t localizedId(std::string_view text) {
  // One run of ids: a name from the list followed by the suffix has the id first plus the name's
  // position.
  struct Family {
    std::span<const char *const> names;
    std::string_view suffix;
    uint32_t first;
  };
  // "March" gives 102, "March4" 122 and "March3" 142; "Monday2" gives 221 and "FullMoon" 304. The
  // first ids lie far enough apart that no two families overlap, which has to hold if a list
  // grows.
  const Family families[] = {
      {kMoonPhases, "", 300}, {kMonths, "", 100},    {kMonths, "4", 120},   {kMonths, "3", 140},
      {kWeekdays, "", 200},   {kWeekdays, "3", 210}, {kWeekdays, "2", 220},
  };
  for (const Family &family : families) {
    for (size_t i = 0; i < family.names.size(); ++i) {
      const std::string_view name = family.names[i];
      // The lengths are compared first, so the whole text has to match: "Mayor" is not taken for
      // "May". This also guarantees that the text has enough characters for the comparison. Case
      // is ignored in the name, and the suffixes are digits.
      if (text.size() == name.size() + family.suffix.size() && text.ends_with(family.suffix) &&
          TV_strnicmp(text.data(), name.data(), name.size()) == 0)
        return family.first + static_cast<uint32_t>(i);
    }
  }
  return 0;
}

int32_t doLanguageEngineLocalizeString(apphandle app, int32_t count, char **words) {
  const Arguments args(app, count, words, "LIST/9,NAME/S,STRING/S,?");
  if (args.early()) return *args.early();
  auto *engines = objectOf<List>(app, args.number(0), ObjectKind::ModuleList);
  if (!engines || !args.text(1) || !args.text(2)) return 0;
  EngineTexts texts;
  if (!TV_NativeToUnicodeBuffer(app, texts.question, sizeof texts.question, &texts.questionLength, args.text(2), 0))
    return 0;
  // An unknown text is sent with id 0 and not refused; the engine gets the converted text in
  // either case and decides what to do with it.
  StringRequest request{localizedId(args.text(2)), texts.question, static_cast<uint32_t>(texts.questionLength),
                        texts.answer, sizeof texts.answer};
  return askEngine(app, engines, args.text(1), MODCMD_LocalizeString, request);
}

// ---------------------------------------------------------------------------
// The application.

int32_t getErrNum(apphandle app, int32_t, char **) {
  // The error number goes into the result and the function itself answers 1, so an error number of
  // 0 does not look like a failed call.
  TV_SetCmdResultInt(app, static_cast<int32_t>(TV_GetAppAttr(app, APPATTR_ErrorNumber)));
  return 1;
}

// Shared by the functions that answer one text of the application. A missing text becomes an empty
// one, and the call succeeds.
int32_t answerText(apphandle app, uint32_t attribute) {
  const auto *text = reinterpret_cast<const char *>(TV_GetAppAttr(app, attribute));
  TV_SetCmdResultStr(app, text ? text : "");
  return 1;
}

int32_t getErrStr(apphandle app, int32_t, char **) { return answerText(app, APPATTR_ErrorText); }
int32_t getPortName(apphandle app, int32_t, char **) { return answerText(app, APPATTR_PortName); }
int32_t getScreenName(apphandle app, int32_t, char **) { return answerText(app, APPATTR_ScreenText); }

// The resolution goes into a variable named by the caller.
int32_t getScreenDPI(apphandle app, int32_t count, char **words) {
  // The variable's name is read straight from the words, without a template, so its presence has
  // to be checked here.
  if (count < 2 || !words[1]) return 0;
  MacroArray *array = TV_BeginMacroArray(app);
  if (!array) return 0;
  const bool filled = TV_AddMacroArrayInt(array, "X", static_cast<int32_t>(TV_GetAppAttr(app, APPATTR_ResolutionX))) &&
                      TV_AddMacroArrayInt(array, "Y", static_cast<int32_t>(TV_GetAppAttr(app, APPATTR_ResolutionY)));
  // Each step runs only if the one before it worked, so the script's variable is not touched
  // unless both values are in the array. The array is freed either way.
  const int32_t answer = filled && TV_EndMacroArray(array) && TV_SetMacroVarArray(app, words[1], array) ? 1 : 0;
  TV_FreeMacroArray(array);
  return answer;
}

// Windows here have no screens of their own to reorder.
int32_t screenToBack(apphandle, int32_t, char **) { return 1; }
int32_t screenToFront(apphandle, int32_t, char **) { return 1; }

// Positions are the scripts' own: a script calls the function at position n
// of this table as the module's nth built-in.
constexpr AppMacroCommand kBuiltins[] = {
    {"GetFolderPath", getFolderPath},
    {"CreateFilePath", createFilePath},
    {"CreateFolder", createFolder},
    {"AlertRequester", alertRequester},
    {"GetCoordFromString", getCoordFromString},
    {"GetUIStringFromCoord", getUIStringFromCoord},
    {"GetCmdStringFromCoord", getCmdStringFromCoord},
    {"OpenResource", openResource},
    {"CloseResource", closeResource},
    {"GetResourceString", getResourceString},
    {"CreateRequester", createRequester},
    {"FreeRequester", freeRequester},
    {"DoRequester", doRequester},
    {"SetControlAttr", setControlAttr},
    {"GetControlAttr", getControlAttr},
    {"CreateList", createList},
    {"SortList", sortList},
    {"ClearList", clearList},
    {"FreeList", freeList},
    {"AppendListString", appendListString},
    {"PrependListString", prependListString},
    {"CreateLanguageEngineList", createLanguageEngineList},
    {"FreeLanguageEngineList", freeLanguageEngineList},
    {"DoLanguageEngineFormatDate", doLanguageEngineFormatDate},
    {"DoLanguageEngineLocalizeString", doLanguageEngineLocalizeString},
    {"GetErrNum", getErrNum},
    {"GetErrStr", getErrStr},
    {"GetPortName", getPortName},
    {"GetScreenDPI", getScreenDPI},
    {"GetScreenName", getScreenName},
    {"ScreenToBack", screenToBack},
    {"ScreenToFront", screenToFront},
};

}  // namespace

namespace talvenor::app::macros {

std::vector<int32_t> selectionOf(std::string_view text) {
  // Splits at commas and joins the digits of each part, skipping other characters: "1, 12,x,7"
  // gives 1, 12 and 7. Order and duplicates are kept as written.
  std::vector<int32_t> positions;
  while (!text.empty()) {
    const std::string_view part = text.substr(0, text.find(','));
    // Removes the part and its comma. The last part has no comma, so the step is limited to what
    // remains; for "7" that is one character, not two.
    text.remove_prefix(std::min(text.size(), part.size() + 1));
    // Stays -1 until a digit is seen. This keeps a part without digits out of the result while "0"
    // still counts as position 0.
    int64_t value = -1;
    // The limit is applied at every digit, so however long the number is, the 64-bit value cannot
    // overflow and the result fits 32 bits.
    for (char c : part)
      if (c >= '0' && c <= '9') value = std::min<int64_t>((value < 0 ? 0 : value) * 10 + (c - '0'), INT32_MAX);
    if (value >= 0) positions.push_back(static_cast<int32_t>(value));
  }
  return positions;
}

// The span refers to the constant table itself, so it stays valid for the whole run of the
// program.
std::span<const AppMacroCommand> builtinCommands() { return kBuiltins; }

// Answers the table's own spelling for a name written in any case: "getfolderpath" gives
// "GetFolderPath". The pointer leads into the table and must not be freed; null means the name is
// no built-in.
const char *builtinSpelling(const char *name) {
  if (!name) return nullptr;
  const auto *found = std::ranges::find_if(kBuiltins, [&](const AppMacroCommand &c) { return sameWord(c.name, name); });
  return found == std::end(kBuiltins) ? nullptr : found->name;
}

}  // namespace talvenor::app::macros

void *TV_TestScriptObject(apphandle app, int32_t number) {
  macros::ScriptObjects *objects = objectsOf(app);
  if (!objects) return nullptr;
  // The table answers only when the kind is right, so each kind is tried in turn. A number has a
  // single entry, so the order of the kinds does not affect the answer.
  for (ObjectKind kind :
       {ObjectKind::Resource, ObjectKind::Requester, ObjectKind::List, ObjectKind::Entry, ObjectKind::ModuleList})
    if (void *object = objects->find(number, kind)) return object;
  return nullptr;
}

// Writes at most size positions but answers how many there are. For "1,2,3" and size 2 it writes 1
// and 2 and answers 3, so a caller can tell that the output was cut. A null text is read as an
// empty one.
int32_t TV_TestSelectionOf(const char *text, int32_t *out, int32_t size) {
  const std::vector<int32_t> positions = macros::selectionOf(text ? text : "");
  for (int32_t i = 0; i < size && i < static_cast<int32_t>(positions.size()); ++i)
    out[i] = positions[static_cast<size_t>(i)];
  return static_cast<int32_t>(positions.size());
}
