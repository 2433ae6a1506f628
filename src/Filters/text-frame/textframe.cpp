// text-frame: the instance, the options of a call, the options panels, the
// progress requester and the exchange of text with the host or a codec.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "TextFrame.h"

namespace talvenor::textfilter {

namespace {

constexpr uintptr_t kNotGiven = 2;  // a switch slot the words left alone
constexpr uint32_t kResolveImport = 0x80000001u;
constexpr uint32_t kResolveExport = 0x80000002u;

// Keeps at most 31 bytes and fills the rest with zeros, so a name of 40 bytes is cut to 31 and
// still ends in a zero. A null source gives the empty name. The source must not lie inside the
// target, which is cleared first.
void copyName(char (&to)[kCodecNameSize], const char *from) {
  std::memset(to, 0, sizeof to);
  if (from) std::memcpy(to, from, strnlen(from, kCodecNameSize - 1));
}

// The words of a script call, with the template of a load or a save.
void scriptWords(apphandle app, const TagItem *tags, const char *argTemplate, uint16_t *retain, char (&codec)[32]) {
  const auto count = static_cast<int32_t>(TVModule_Tag(tags, kTagArgumentCount, 0));
  auto **words = reinterpret_cast<char **>(TVModule_Tag(tags, kTagArguments, 0));
  if (!words || count < 2) return;
  // Slots follow the order of the template. A load has the switch in slot 0 and the codec in slot
  // 1; a save has only the codec, in slot 0. The codec's slot is then reset to 0, since a leftover
  // kNotGiven would be taken for a pointer to a name.
  uintptr_t slots[2] = {kNotGiven, 0};
  uintptr_t *codecSlot = retain ? &slots[1] : &slots[0];
  *codecSlot = 0;
  TV_ParseArg(app, count, words, slots, argTemplate);
  // A slot still at 2 keeps the value from the panel or the default; 0 turns the switch off and
  // any other value turns it on.
  if (retain && slots[0] != kNotGiven) *retain = slots[0] ? 1 : 0;
  if (const auto *name = reinterpret_cast<const char *>(*codecSlot)) copyName(codec, name);
}

// Writes the same keywords that the templates of getLoadParam and getSaveParam read. A load with
// the switch off and codec "ABC" adds RETAINFORMAT, FALSE, TEXTCODE, ABC; a save passes null for
// the switch and adds the last two alone. Without a codec name TEXTCODE is left out.
void record(const TagItem *tags, const uint16_t *retain, const char *codec) {
  auto *command = reinterpret_cast<MacroCmd *>(TVModule_Tag(tags, kTagRecordCommand, 0));
  if (!command) return;
  if (retain) {
    TV_AddCmdStr(command, "RETAINFORMAT");
    TV_AddCmdStr(command, *retain ? "TRUE" : "FALSE");
  }
  if (!codec[0]) return;
  TV_AddCmdStr(command, "TEXTCODE");
  TV_AddCmdStr(command, codec);
}

// The panel's record is the call's: read once, freed here.
void panelRecord(const TagItem *tags, uint16_t *retain, char (&codec)[32]) {
  auto *chosen = reinterpret_cast<TextLoadParams *>(TVModule_Tag(tags, MODTAG_Options, 0));
  if (!chosen) return;
  if (retain) *retain = chosen->retainFormat;
  chosen->textcode[kCodecNameSize - 1] = 0;
  copyName(codec, chosen->textcode);
  // The tag still holds the old pointer after this, so the options of a call may be fetched only
  // once.
  TV_MFree(chosen);
}

}  // namespace

// The string is built from the returned count and not up to a terminator, because an encoded
// number may contain zero bytes.
Bytes vnum(uint32_t value) {
  uint8_t buffer[VNUM_MAXBYTES];
  return Bytes(reinterpret_cast<const char *>(buffer), static_cast<size_t>(TV_MakeVNUM(buffer, value)));
}

Bytes svnum(int32_t value) {
  uint8_t buffer[VNUM_MAXBYTES];
  return Bytes(reinterpret_cast<const char *>(buffer), static_cast<size_t>(TV_MakeSVNUM(buffer, value)));
}

// The prefix counts the bytes of the content, not its items or itself: 3 bytes of content give
// vnum(3) and then those 3 bytes.
Bytes block(const Bytes &content) { return vnum(static_cast<uint32_t>(content.size())) + content; }

// A zero byte opens the command, followed by code, flags and the payload as a block. An empty
// payload still writes its length, 0.
Bytes command(uint32_t code, uint32_t flags, const Bytes &payload) {
  return Bytes(1, '\0') + vnum(code) + vnum(flags) + block(payload);
}

// Opening no codec engine is not a failure: the instance is returned with a null list, and the
// functions that use the list test for that and do without codecs.
TextFilterInstance *initInstance(apphandle app) {
  auto *instance = static_cast<TextFilterInstance *>(TV_MAlloc(app, sizeof(TextFilterInstance)));
  if (!instance) return nullptr;
  instance->codecs = TV_OpenModuleA(app, MODTYPE_ENGINE, MODSUB_ENGINE_CODEC, nullptr);
  return instance;
}

void cleanupInstance(TextFilterInstance *instance) {
  if (!instance) return;
  TV_CloseModule(instance->codecs);
  TV_MFree(instance);
}

// Leaves charset and codePage untouched. The recording comes last so that it holds the values that
// finally apply, whichever source they came from.
void getLoadParam(apphandle app, const TagItem *tags, TextLoadParams &params) {
  params.retainFormat = 1;
  copyName(params.textcode, nullptr);
  panelRecord(tags, &params.retainFormat, params.textcode);
  scriptWords(app, tags, "RETAINFORMAT+B,TEXTCODE+S", &params.retainFormat, params.textcode);
  // The tag is looked up itself because its absence differs from a value of 0: absent keeps the
  // choice made so far, 0 forces the format to be retained, and nonzero drops it.
  if (const TagItem *plain = OS_FindTagItem(kTagPlainText, tags)) params.retainFormat = plain->ti_Data ? 0 : 1;
  record(tags, &params.retainFormat, params.textcode);
}

// retainFormat is neither set nor read here; it stays as the caller left it.
void getSaveParam(apphandle app, const TagItem *tags, TextSaveParams &params) {
  copyName(params.textcode, nullptr);
  panelRecord(tags, nullptr, params.textcode);
  scriptWords(app, tags, "TEXTCODE+S", nullptr, params.textcode);
  record(tags, nullptr, params.textcode);
}

// ---------------------------------------------------------------- panels

namespace {

// Hangs on the panel as its user data from createGui until freeGui, which is how the later actions
// of the panel find it again.
struct GuiRecord {
  apphandle module;  // the filter's own record: its resource file
  List *list;        // the entries of the codec list
};

// "<None>", then, when there is at least one codec, an unnamed entry and the
// codecs by name without regard to case.
List *codecEntries(apphandle app, const TextFilterInstance *instance) {
  List *list = TV_CreateListA(app, nullptr);
  if (!list || !instance || !instance->codecs) return list;
  // The pairs hold copies of the names but only borrow the codec nodes, which belong to the
  // instance's list. The stable sort keeps names that differ only in case in their original order.
  std::vector<std::pair<std::string, void *>> codecs;
  for (void *codec = TV_FirstNode(instance->codecs); codec; codec = TV_NextNode(codec))
    if (const auto *name = reinterpret_cast<const char *>(TV_GetNodeAttr(codec, NODEATTR_Name)))
      codecs.emplace_back(name, codec);
  std::stable_sort(codecs.begin(), codecs.end(),
                   [](const auto &a, const auto &b) { return OS_stricmp(a.first.c_str(), b.first.c_str()) < 0; });
  // Positions matter to readGui, which takes 0 as no codec. With codecs "beta" and "Alpha" the
  // list is "<None>", the unnamed entry, "Alpha", "beta", at positions 0 to 3.
  bool made = TV_CreateNode(app, 0, NODEATTR_Name, "<None>", NODEATTR_AddTail, list, TAG_END) != nullptr;
  if (made && !codecs.empty()) made = TV_CreateNode(app, 0, NODEATTR_Name, "", NODEATTR_AddTail, list, TAG_END);
  for (const auto &[name, codec] : codecs) {
    if (!made) break;
    // The codec stored as user data marks a row that can be chosen; the first two rows have none.
    made = TV_CreateNode(app, 0, NODEATTR_Name, name.c_str(), NODEATTR_UserData, codec, NODEATTR_AddTail, list,
                         TAG_END) != nullptr;
  }
  if (made) return list;
  TV_FreeList(list);
  return nullptr;
}

// The panel goes first because its control still refers to the list; the module record it was
// created from goes after both. A null record still frees the panel.
void freeGui(GuiRecord *gui, WindowHandle *panel) {
  TV_FreeSubRequester(panel);
  if (!gui) return;
  TV_FreeList(gui->list);
  TV_ModuleCleanup(gui->module);
  TV_MFree(gui);
}

uintptr_t createGui(apphandle app, const TagItem *tags, const TagItem *moduleTags, bool load) {
  const auto *instance = reinterpret_cast<const TextFilterInstance *>(TVModule_Tag(tags, MODTAG_Instance, 0));
  auto *gui = static_cast<GuiRecord *>(TV_MAlloc(app, sizeof(GuiRecord)));
  if (!gui) return 0;
  gui->module = TV_ModuleInitA(app, moduleTags);
  WindowHandle *panel = gui->module ? TV_CreateSubRequester(gui->module, load ? kLoadPanel : kSavePanel) : nullptr;
  // Each step runs only if the one before it succeeded, so the single test of the list below
  // catches a failure of the module record, the panel or the list.
  gui->list = panel ? codecEntries(app, instance) : nullptr;
  if (!gui->list) {
    freeGui(gui, panel);
    return 0;
  }
  TV_SetReqObjAttr(panel, kCodecControl, CTRLATTR_Current, 0, CTRLATTR_List, gui->list, CTRLATTR_Disabled,
                   instance && instance->codecs ? 0 : 1, TAG_END);
  // Matches the default of getLoadParam, so an untouched panel changes nothing.
  if (load) TV_SetReqObjAttr(panel, kRetainFormatControl, CTRLATTR_State, 1, TAG_END);
  TV_SetWindowAttr(panel, WINATTR_UserData, gui, TAG_END);
  return reinterpret_cast<uintptr_t>(panel);
}

// The record returned belongs to the caller. It comes back as MODTAG_Options, to be freed either
// by panelRecord during the load or save or by the discard action.
uintptr_t readGui(apphandle app, WindowHandle *panel, bool load) {
  auto *gui = panel ? reinterpret_cast<GuiRecord *>(TV_GetWindowAttr(panel, WINATTR_UserData)) : nullptr;
  if (!gui) return 0;
  auto *params = static_cast<TextLoadParams *>(TV_MAlloc(app, sizeof(TextLoadParams)));
  if (!params) return 0;
  if (load) params->retainFormat = TV_GetReqObjAttr(panel, kRetainFormatControl, CTRLATTR_State) ? 1 : 0;
  const auto chosen = static_cast<int32_t>(TV_GetReqObjAttr(panel, kCodecControl, CTRLATTR_Current));
  // Position 0 is "<None>" and needs no lookup. The unnamed entry at position 1 is found but fails
  // the user data test below, so it too selects no codec.
  void *entry = chosen > 0 ? TV_FindNodePos(gui->list, chosen) : nullptr;
  // Only the codecs' entries carry their module.
  if (entry && TV_GetNodeAttr(entry, NODEATTR_UserData))
    copyName(params->textcode, reinterpret_cast<const char *>(TV_GetNodeAttr(entry, NODEATTR_Name)));
  return reinterpret_cast<uintptr_t>(params);
}

}  // namespace

// The result depends on the action: the panel for create, 1 for destroy, the options record for
// read, and 0 for discard, an unknown action or a failure.
uintptr_t optionsGui(apphandle app, const TagItem *tags, const TagItem *moduleTags, bool load) {
  auto *panel = reinterpret_cast<WindowHandle *>(TVModule_Tag(tags, MODOPT_Data, 0));
  switch (TVModule_Tag(tags, MODOPT_Action, 0)) {
    case MODOPT_CREATE: return createGui(app, tags, moduleTags, load);
    case MODOPT_DESTROY:
      // The record is fetched from the window before freeGui frees that window.
      freeGui(panel ? reinterpret_cast<GuiRecord *>(TV_GetWindowAttr(panel, WINATTR_UserData)) : nullptr, panel);
      return 1;
    case MODOPT_READ: return readGui(app, panel, load);
    case MODOPT_DISCARD: TV_MFree(reinterpret_cast<void *>(TVModule_Tag(tags, MODTAG_Options, 0))); return 0;
    default: return 0;
  }
}

// ---------------------------------------------------------------- progress

Progress::Progress(const TagItem *tags, uint32_t total)
    : requester_(reinterpret_cast<void *>(TVModule_Tag(tags, MODTAG_Progress, 0))), total_(total) {
  if (!requester_) return;
  // Total and position are set before the requester opens, so it first appears with its range in
  // place and the bar at 0.
  TV_BusyRequester(requester_, BUSYREQ_SET, PROGREQ_BarDisabled, 0, PROGREQ_ButtonDisabled, 0, PROGREQ_Total, total,
                   PROGREQ_Current, 0, TAG_END);
  TV_BusyRequester(requester_, BUSYREQ_OPEN, TAG_END);
}

// Positions are on the scale of the total given to the constructor. Without a requester the answer
// is false, so a load simply carries on.
bool Progress::at(uint32_t position) {
  if (!requester_) return false;
  TV_BusyRequester(requester_, BUSYREQ_SET, PROGREQ_Current, position, TAG_END);
  return TV_BusyRequester(requester_, BUSYREQ_GET, PROGREQ_Cancelled, 0, TAG_END) != 0;
}

// Moves the bar to its end and disables the bar and button, but does not close the requester.
void Progress::finish() {
  if (!requester_) return;
  TV_BusyRequester(requester_, BUSYREQ_SET, PROGREQ_Current, total_, PROGREQ_BarDisabled, 1, PROGREQ_ButtonDisabled, 1,
                   TAG_END);
}

// ---------------------------------------------------------------- text

void *resolveContainer(const TagItem *tags, bool import) {
  // When the host has this function its answer is final: a null from it is returned as it is,
  // without trying the call's own object.
  if (auto resolve = hostFunction<ResolveFunc>(tags, VLMHOST_NewResolveData))
    return resolve(1, MODSUB_FILTER_TEXT, import ? kResolveImport : kResolveExport, tags);
  return reinterpret_cast<void *>(TVModule_Tag(tags, MODTAG_Object, 0));
}

int32_t deliverText(apphandle, const TextFilterInstance *instance, const TextLoadParams &params, const TagItem *tags,
                    void *target, MHandle text, uint32_t length) {
  // A codec is used only if one is named and the engines are open; otherwise the text goes to the
  // host. Once a codec is chosen, its failure is the result, with no second attempt through the
  // host.
  if (params.textcode[0] && instance && instance->codecs) {
    CodecTextBlock block{target, text, length, 0, 0};
    return TV_DoModule(instance->codecs, MODCMD_Load, MODSUB_ENGINE_CODEC, &block, MODTAG_HostFunctions,
                       TVModule_Tag(tags, MODTAG_HostFunctions, 0), kTagCodecName, params.textcode, TAG_END)
               ? 1
               : 0;
  }
  auto write = hostFunction<WriteTextFunc>(tags, VLMHOST_WriteText);
  // The length is passed separately because it is the caller's count of text bytes and not the
  // size of the handle.
  return write && write(target, static_cast<const uint8_t *>(text->data), length) ? 1 : 0;
}

int32_t fetchText(apphandle, const TextFilterInstance *instance, const TextSaveParams &params, const TagItem *tags,
                  void *source, MHandle text, uint32_t &length, uintptr_t charset) {
  // Callers may rely on the length only when the result is nonzero, since the host's function can
  // store one and still fail.
  length = 0;
  if (params.textcode[0] && instance && instance->codecs) {
    CodecTextBlock block{source, text, 0, 0, charset};
    if (!TV_DoModule(instance->codecs, MODCMD_Save, MODSUB_ENGINE_CODEC, &block, MODTAG_HostFunctions,
                     TVModule_Tag(tags, MODTAG_HostFunctions, 0), kTagCodecName, params.textcode, TAG_END))
      return 0;
    // The size is read after the codec has run, as it may have resized the handle. A claimed
    // length of 120 in a handle of 100 bytes fails the export, so the caller does not read past
    // the end.
    if (block.length > text->size) return 0;
    length = block.length;
    return 1;
  }
  auto read = hostFunction<ReadTextFunc>(tags, VLMHOST_ReadText);
  if (!read || !read(source, text, &length)) return 0;
  // The host's length has to pass the same bound as a codec's.
  return length <= text->size ? 1 : 0;
}

List *namedCodecEntries(apphandle app, const TagItem *tags, const TagItem *moduleTags, uint32_t table,
                        uint16_t noCodecEntry) {
  char **texts = nullptr;
  int32_t count = 0;
  TV_GetStringTableAH(app, &texts, &count, table, moduleTags);
  // Copied into a string because the table is freed on the next line. A missing table or an entry
  // beyond its count gives an empty name.
  const std::string none = texts && noCodecEntry < count ? texts[noCodecEntry] : "";
  TV_FreeStringTable(&texts, &count);

  const auto *instance = reinterpret_cast<const TextFilterInstance *>(TVModule_Tag(tags, MODTAG_Instance, 0));
  std::vector<std::pair<std::string, void *>> codecs;
  if (instance && instance->codecs)
    for (void *codec = TV_FirstNode(instance->codecs); codec; codec = TV_NextNode(codec))
      if (const auto *name = reinterpret_cast<const char *>(TV_GetNodeAttr(codec, NODEATTR_Name)))
        codecs.emplace_back(name, codec);
  std::stable_sort(codecs.begin(), codecs.end(),
                   [](const auto &a, const auto &b) { return OS_stricmp(a.first.c_str(), b.first.c_str()) < 0; });

  List *list = TV_CreateListA(app, nullptr);
  // Unlike codecEntries, this puts in no unnamed row and always adds the no-codec entry, even
  // without codecs. Position 0 is that entry and the codecs start at 1, so positions from the two
  // lists must not be mixed.
  bool made = list && TV_CreateNode(app, 0, NODEATTR_Name, none.c_str(), NODEATTR_AddTail, list, TAG_END);
  for (const auto &[name, codec] : codecs) {
    // One failed node ends the filling, and the partial list is then freed rather than returned.
    if (!made) break;
    made = TV_CreateNode(app, 0, NODEATTR_Name, name.c_str(), NODEATTR_UserData, codec, NODEATTR_AddTail, list,
                         TAG_END) != nullptr;
  }
  if (made) return list;
  TV_FreeList(list);
  return nullptr;
}

}  // namespace talvenor::textfilter
