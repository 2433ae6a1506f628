// The Type menu's Insert items: page and chapter numbers, names, dates,
// times, revisions and text marks, each put in at the selection by one
// command line. Shift with a number item asks for the number's format
// first; dates, times, revisions and marks always ask.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "styles/styles.h"
#include "text/text.h"
#include "windows/windows.h"  // for DWindow

using namespace talvenor::vlm;

namespace {

// Each item checks that a current window has a document, opens a dialog if it needs one, and turns
// the answers into a command line, so no item edits the text directly. The number, date and time
// dialogs start from the last matching field in the selection, read through eachField, and
// otherwise from defaults. Callbacks keep the controls consistent while confirmed() runs a dialog,
// and the answers are read back before the requester is freed. The lists that the controls show
// are freed after it. The variables dialog also rebuilds its list after its New, Edit and Delete
// commands.
constexpr uint16_t kOk = 1, kCancel = 2;
constexpr uint16_t kStrings = 101;
// The date names take consecutive string numbers starting at kFirstDateName, one for each
// datearray entry in the same order: with five formats that is 574 to 578. Adding a format to
// datearray needs a string at the next number.
constexpr uint16_t kCustomName = 561, kFirstDateName = 574, kMarkName = 152;

// The number formats of the format pop-up, in its order, and the pop-up
// position of each format a field stores.
constexpr const char *kFormatWords[] = {"DEFAULT",    "LONG",       "ARABIC",    "ROMANLOWER",
                                        "ROMANUPPER", "ALPHALOWER", "ALPHAUPPER"};
// Indexed by the stored format, this gives an index into kFormatWords. A stored 2 gives position
// 4, ROMANUPPER, and a stored 6 gives position 1, LONG. The two orders differ, so a stored value
// must not be used as a pop-up position directly.
constexpr uint16_t kStylePosition[] = {0, 2, 4, 3, 6, 5, 1};
// The language control of the number dialog is enabled only at this position.
constexpr uint16_t kLongPosition = 1;

namespace number {
constexpr uint16_t kLanguage = 10, kFormat = 11, kLevel = 12, kDivider = 13, kMarks = 20;
constexpr uint16_t kLevelFull = 2;
}  // namespace number

// Date and time dialogs: 10 the language, 11 the formats, 12 the format
// text, 13 where the date comes from.
namespace dated {
constexpr uint16_t kLanguage = 10, kFormats = 11, kFormat = 12, kSource = 13;
// The order is that of the source pop-up, whose position indexes this array. It is unrelated to
// the source values a field stores, which sourcePosition translates.
constexpr const char *kSources[] = {"CURRENT", "PRINTED", "SAVED"};
constexpr uint32_t kSavedSource = 3, kPrintedSource = 5;
}  // namespace dated

// The first entry is also the format offered when the selection holds no date field. The order
// must match the strings from kFirstDateName on.
constexpr const char *datearray[] = {"m/d/yy", "d/m/yy", "Mmmmm ddd, yyyy", "dd-Mmm-yy", "yyyy-mm-dd"};
constexpr const char *timearray[] = {"h:mm AMPM", "h:mm", "h:mm:ss AMPM", "h:mm:ss"};
// The position just past the last timearray entry stands for a format typed by hand, so it has to
// grow with the array.
constexpr uint16_t kCustomTime = 4;

void run(const char *command, const char *keyword) { CommandLine(command).word(keyword).run(); }

// A window without a layout element of its own falls back to the document's root element. Callers
// check window->document first, because the fallback takes an address inside it.
LayoutElement *elementOf(DWindow *window) {
  return window->layoutelement ? window->layoutelement : &window->document->le;
}

std::string stringOf(WindowHandle *requester, uint16_t id) { return fieldText(requester, id); }

void setString(WindowHandle *requester, uint16_t id, const std::string &text) {
  TV_SetReqObjAttr(requester, id, CTRLATTR_String, text.c_str(), TAG_END);
}

int32_t currentOf(WindowHandle *requester, uint16_t id) {
  return static_cast<int32_t>(TV_GetReqObjAttr(requester, id, CTRLATTR_Current));
}

void setCurrent(WindowHandle *requester, uint16_t id, int32_t position) {
  TV_SetReqObjAttr(requester, id, CTRLATTR_Current, position, TAG_END);
}

// The attribute says disabled, so the flag is inverted here and callers can pass the condition
// under which the control is usable.
void enable(WindowHandle *requester, uint16_t id, bool on) {
  TV_SetReqObjAttr(requester, id, CTRLATTR_Disabled, on ? 0 : 1, TAG_END);
}

// A dialog opens over the document window it inserts into.
WindowHandle *dialogFor(DWindow *window, uint16_t id) {
  (void)window;
  return TV_CreateRequester(vlmApp, id);
}

// The dialog runs until a button ends it; true when that was OK.
bool confirmed(WindowHandle *requester, TV_WinFunc callback, void *record) {
  // The record pointer reaches the callback as the message's userdata, which is how dateDialogOf
  // finds its dialog. A null ending message counts as not confirmed, just like Cancel or the close
  // box.
  const WinMsg *ending = TV_DoRequester(requester, callback, reinterpret_cast<uintptr_t>(record));
  return ending && ending->type == WINMSG_CONTROL && ending->id == kOk;
}

// A control event that ends a dialog: OK, Cancel or the close box.
bool ends(const WinMsg *message) {
  return message->type == WINMSG_CLOSE ||
         (message->type == WINMSG_CONTROL && (message->id == kOk || message->id == kCancel));
}

// The characters of a field's text block (VNUMs) as native text of at
// most `limit` bytes.
std::string nativeOf(const uint8_t *bytes, int32_t length, size_t limit) {
  // One byte more than the limit leaves room for the terminator, and the zero fill means an empty
  // conversion yields an empty string. The result is built from a C string, so it ends at the
  // first zero byte.
  std::vector<char> native(limit + 1, 0);
  TV_UnicodeToNativeBuffer(vlmApp, native.data(), static_cast<int32_t>(native.size()), bytes, length, CSET_CURRENT);
  return native.data();
}

// Each item of the first selection's range, in order.
template <typename Visit>
void eachSelectedItem(Document *document, Visit visit) {
  // Start and end are byte offsets into the text and may come in either order, so they are sorted
  // and then cut to the text's length. With start 9, end 4 and a length of 7, the visit covers
  // bytes 4 to 7. The text stays locked during the visits and is unlocked afterwards, so a visitor
  // should copy whatever it wants to keep.
  auto *select = static_cast<TextSelect *>(TV_FirstNode(document->textselections));
  if (!select || !select->text) return;
  TV_MHLock(select->text);
  const TextBytes text = textBytes(select->text);
  const uint32_t start = std::min({select->start, select->end, static_cast<uint32_t>(text.length)});
  const uint32_t end = std::min(std::max(select->start, select->end), static_cast<uint32_t>(text.length));
  const uint8_t *cursor = text.items + start;
  auto remaining = static_cast<int32_t>(end - start);
  TextItem item{};
  while (nextTextItem(cursor, remaining, item)) visit(item);
  TV_MHUnlock(select->text);
}

// Each field of the code in the first selection's range, in order; the
// reader gets the payload past its kind.
template <typename Read>
void eachField(Document *document, uint32_t code, Read read) {
  // An item with a nonzero character is plain text, and other items are told apart by their code.
  // The payload begins with the kind as a VNUM. Reading it moves the cursor, so the reader
  // continues right behind it, and a field whose kind can't be read is skipped.
  eachSelectedItem(document, [&](const TextItem &item) {
    if (item.character || item.code != code) return;
    const uint8_t *payload = item.payload;
    auto left = static_cast<int32_t>(item.length);
    uint32_t kind = 0;
    if (TV_GetVNumL(&payload, &left, &kind)) read(kind, payload, left);
  });
}

// The characters of the first selection's range as native text.
std::string selectedWord(Document *document) {
  // Fields inside the range are left out, since they carry no character. The characters are
  // encoded again as VNUMs because nativeOf expects that form. Each takes at least one byte, so
  // four output bytes for every encoded byte leave at least four for each character. An empty
  // selection gives an empty string.
  std::vector<uint8_t> characters;
  eachSelectedItem(document, [&](const TextItem &item) {
    if (!item.character) return;
    uint8_t encoded[VNUM_MAXBYTES];
    characters.insert(characters.end(), encoded, encoded + TV_MakeVNUM(encoded, item.character));
  });
  return nativeOf(characters.data(), static_cast<int32_t>(characters.size()), 4 * characters.size());
}

// The language name of a list's chosen entry, "DEFAULT" for none or the
// default entry.
std::string languageWord(WindowHandle *requester, uint16_t id, List *languages) {
  // The fixed buffer holds 64 units, the limit passed along with the cast. A failed lookup, an
  // empty name and a name that converts to nothing all end as DEFAULT, so the command line always
  // gets a word after LANGUAGE.
  VStr64 name{};
  if (!VLM_GetCurrentLanguage(languages, currentOf(requester, id), reinterpret_cast<VStr *>(&name), 64) || !name.length)
    return "DEFAULT";
  const std::string native = nameText(name);
  return native.empty() ? "DEFAULT" : native;
}

// The list is attached before the position is set, since the position refers to an entry of that
// list.
void showLanguages(WindowHandle *requester, uint16_t id, List *languages, const VStr64 &chosen) {
  TV_SetReqObjAttr(requester, id, CTRLATTR_List, languages, TAG_END);
  setCurrent(requester, id, VLM_SetCurrentLanguage(languages, reinterpret_cast<const VStr *>(&chosen)));
}

// ------------------------------------------------------------ numbers

// The number fields of the dialogs by kind.
struct NumberKind {
  // Kind is matched against the fields in the selection to preset the dialog, while keyword is the
  // word INSERTNUMBER gets. Both must describe the same sort of number.
  uint32_t kind;
  const char *keyword;
};

void numberDialog(uint16_t id, const NumberKind &kind, bool marks);

}  // namespace

// Fills the controls from the layout element's page numbering and lets matching fields in the
// selection override it, the last one winning. The record must already be in the window's user
// pointer. It also leaves the number it found in record->number, which numberDialog needs
// afterwards to preselect a mark.
void insertpagenum_set(WindowHandle *requester, uint32_t code, uint32_t kind) {
  auto *record = reinterpret_cast<InsertNumberRecord *>(TV_GetWindowAttr(requester, WINATTR_UserPointer));
  if (!record) return;
  const NumberingSettings &defaults = record->element->pagenumbering;
  uint32_t style = defaults.format, level = 0;
  VStr64 language = defaults.language;
  std::string divider = ".";
  eachField(record->document, code, [&](uint32_t found, const uint8_t *payload, int32_t left) {
    if (found != kind) return;
    const uint8_t *block = nullptr;
    int32_t length = 0;
    // The payload is read strictly in order: a block holding the number, the style, the language
    // block, the level and the divider block. Each read advances the cursor, so none can be left
    // out. A field that ends early keeps the values read up to that point.
    if (!readBlock(&payload, &left, &block, &length)) return;
    const uint8_t *inner = block;
    int32_t innerLeft = length;
    uint32_t value = 0;
    if (TV_GetVNumL(&inner, &innerLeft, &value)) record->number = value;
    if (!TV_GetVNumL(&payload, &left, &style)) return;
    if (!readBlock(&payload, &left, &block, &length)) return;
    // The length comes from the document, so it is cut to the fixed buffer before the copy.
    language.length = std::min<uint32_t>(static_cast<uint32_t>(length), sizeof language.text);
    std::copy_n(block, language.length, language.text);
    if (!TV_GetVNumL(&payload, &left, &level)) return;
    if (readBlock(&payload, &left, &block, &length)) divider = nativeOf(block, length, 64);
  });
  // A style beyond the table shows as position 0, DEFAULT, instead of reading past its end.
  const uint16_t position = style < std::size(kStylePosition) ? kStylePosition[style] : 0;
  setCurrent(requester, number::kFormat, position);
  enable(requester, number::kLanguage, position == kLongPosition);
  showLanguages(requester, number::kLanguage, record->languages, language);
  setCurrent(requester, number::kLevel, static_cast<int32_t>(std::min<uint32_t>(level, number::kLevelFull)));
  enable(requester, number::kDivider, level == number::kLevelFull);
  setString(requester, number::kDivider, divider);
}

// Returns -1 to end the dialog and 0 to keep it running. In between it keeps two controls tied to
// their pop-ups: the divider is usable only at the full level and the language only for the LONG
// format.
int32_t insertpagenum_callback(WinMsg *message) {
  if (!message) return 0;
  if (ends(message)) return -1;
  if (message->type != WINMSG_CONTROL) return 0;
  WindowHandle *requester = message->window;
  if (message->id == number::kLevel)
    enable(requester, number::kDivider, currentOf(requester, number::kLevel) == number::kLevelFull);
  else if (message->id == number::kFormat)
    enable(requester, number::kLanguage, currentOf(requester, number::kFormat) == kLongPosition);
  return 0;
}

// Appends the format arguments to a command that the caller has already begun and will execute. It
// reads the live controls, so it must run before the requester is freed. Choosing ARABIC and the
// full level with "-" as divider adds FORMAT ARABIC, LANGUAGE with its name, then LEVEL FULL
// DIVIDER -.
void insertpagenum_cmd(WindowHandle *requester, MacroCmd *cmd) {
  auto *record = reinterpret_cast<InsertNumberRecord *>(TV_GetWindowAttr(requester, WINATTR_UserPointer));
  // A negative position becomes a huge value when cast to size_t, so the single comparison below
  // catches both ends of the range and falls back to DEFAULT.
  const auto format = static_cast<size_t>(currentOf(requester, number::kFormat));
  TV_AddCmdStr(cmd, "FORMAT");
  TV_AddCmdStr(cmd, kFormatWords[format < std::size(kFormatWords) ? format : 0]);
  TV_AddCmdStr(cmd, "LANGUAGE");
  TV_AddCmdStr(cmd, record ? languageWord(requester, number::kLanguage, record->languages).c_str() : "DEFAULT");
  TV_AddCmdStr(cmd, "LEVEL");
  switch (currentOf(requester, number::kLevel)) {
    case number::kLevelFull:
      TV_AddCmdStr(cmd, "FULL");
      TV_AddCmdStr(cmd, "DIVIDER");
      TV_AddCmdStr(cmd, stringOf(requester, number::kDivider).c_str());
      break;
    case 1: TV_AddCmdStr(cmd, "CURRENT"); break;
    default: TV_AddCmdStr(cmd, "DEFAULT"); break;
  }
}

namespace {

// Runs the dialog for one kind of number and sends INSERTNUMBER if it is confirmed. With marks
// set, the dialog also lists the text marks, and the command carries the chosen mark's number
// right after the keyword, as in MARK 5 FORMAT ARABIC.
void numberDialog(uint16_t id, const NumberKind &kind, bool marks) {
  DWindow *window = CurDWindow;
  if (!window || !window->document) return;
  WindowHandle *requester = dialogFor(window, id);
  if (!requester) return;
  InsertNumberRecord record{};
  record.document = window->document;
  record.element = elementOf(window);
  record.languages = VLM_CreateLanguageList(record.element, 1);
  // The record lives on this function's stack and the requester only points to it. It has to be
  // set before insertpagenum_set, which returns without doing anything when it finds no record.
  TV_SetWindowAttr(requester, WINATTR_UserPointer, &record, TAG_END);
  insertpagenum_set(requester, TEXT_NUMBER, kind.kind);
  if (marks) {
    record.marks = VLM_CreateTextMarkList(record.element);
    // A number of 0 means that no such field was found, and chosen then stays -1 so that no mark
    // is preselected. The mask drops the top bit of the user data before comparing: 0x80000005
    // matches mark 5.
    int32_t chosen = -1, position = 0;
    for (void *node = TV_FirstNode(record.marks); node; node = TV_NextNode(node), ++position)
      if (record.number && (TV_GetNodeAttr(node, NODEATTR_UserData) & 0x7FFFFFFFu) == record.number) chosen = position;
    TV_SetReqObjAttr(requester, number::kMarks, CTRLATTR_List, record.marks, CTRLATTR_Current, chosen, TAG_END);
  }
  if (confirmed(requester, insertpagenum_callback, &record)) {
    void *mark = marks ? TV_FindNodePos(record.marks, currentOf(requester, number::kMarks)) : nullptr;
    // A mark dialog confirmed with no mark chosen sends no command, because the keyword would lack
    // its number.
    if (!marks || mark) {
      if (MacroCmd *cmd = TV_BeginCmd(vlmApp, "INSERTNUMBER")) {
        TV_AddCmdStr(cmd, kind.keyword);
        if (mark) TV_AddCmdInt(cmd, static_cast<int32_t>(TV_GetNodeAttr(mark, NODEATTR_UserData) & 0x7FFFFFFFu));
        insertpagenum_cmd(requester, cmd);
        TV_ExecuteCmd(cmd);
      }
    }
  }
  // The requester goes first because its controls still refer to the lists freed after it.
  TV_FreeRequester(requester);
  VLM_FreeLanguageList(record.languages);
  if (record.marks) VLM_FreeTextMarkList(record.marks);
}

// ------------------------------------------------------ dates and times

struct DateDialog {
  // The state behind the date dialog's controls. Entries in formats refer to values by place, so
  // the two must be cleared and filled together, as build_formatdate_list does. The element
  // supplies the language when the pop-up is at its default.
  LayoutElement *element = nullptr;
  List *languages = nullptr;
  List *formats = nullptr;
  std::vector<std::string> values;  // a format entry's user data is its place + 1; 0 the custom entry
  std::string language;             // whose engine offers its formats first
};

void addEntry(List *list, const char *name, uintptr_t value) {
  TV_CreateNode(vlmApp, 1, NODEATTR_Name, name ? name : "", NODEATTR_UserData, value, NODEATTR_AddTail, list, TAG_END);
}

// A language engine's own date formats: it points the request at pairs
// of a name to show and a format, ended by an empty name. The engines of
// this system offer none: the list then starts with the built-in ones.
struct EngineDateFormat {
  const char *display;
  const char *format;
};
constexpr uint32_t kDateFormatsCommand = MODCMD(0x53);
// An answer whose end is missing is read no further than this.
constexpr size_t kMostEngineFormats = 256;

// Adds the formats of the engine named by dialog.language, and nothing if there is no language, no
// module list or no answer. It runs before the built-in formats are added, which puts the engine's
// entries at the top.
void addEngineFormats(DateDialog &dialog) {
  if (dialog.language.empty()) return;
  TV_dprintf(vlmApp, "calling %s\n", dialog.language.c_str());
  if (!gd->languagemodules) return;
  const EngineDateFormat *pairs = nullptr;
  if (!TV_DoModule(gd->languagemodules, kDateFormatsCommand, MODSUB_ENGINE_LANGUAGE, &pairs, MODTAG_SubTypes,
                   uintptr_t{MODCMD_FormatDate}, MODTAG_NoInteraction, uintptr_t{1}, MODINFO_Name,
                   dialog.language.c_str(), TAG_END) ||
      !pairs)
    return;
  if (pairs->display) TV_dprintf(vlmApp, "returning strings! %s\n", pairs->display);
  for (size_t n = 0; n < kMostEngineFormats && pairs[n].display && pairs[n].display[0]; ++n) {
    // The value is stored before the entry is made, so the new size is already its place plus one.
    // The first format gets user data 1, leaving 0 free for the custom entry.
    dialog.values.emplace_back(pairs[n].format ? pairs[n].format : "");
    addEntry(dialog.formats, pairs[n].display, dialog.values.size());
  }
}

// The format of a list entry; none for the custom entry.
const std::string *formatOf(const DateDialog &dialog, void *entry) {
  const auto value = entry ? static_cast<size_t>(TV_GetNodeAttr(entry, NODEATTR_UserData)) : 0;
  return value && value <= dialog.values.size() ? &dialog.values[value - 1] : nullptr;
}

}  // namespace

// Rebuilds the list and returns the position of the entry whose format equals current. The custom
// entry comes last and has no format, so the search stops there when nothing matches. Without
// engine formats, "dd-Mmm-yy" gives 3 and an unknown format gives 5.
int32_t build_formatdate_list(DateDialog &dialog, const std::string &current) {
  while (void *node = TV_FirstNode(dialog.formats)) {
    TV_RemoveNode(node);
    TV_FreeNode(node);
  }
  dialog.values.clear();
  addEngineFormats(dialog);
  for (size_t n = 0; n < std::size(datearray); ++n) {
    dialog.values.emplace_back(datearray[n]);
    addEntry(dialog.formats, TV_GetString(vlmApp, kStrings, static_cast<uint16_t>(kFirstDateName + n)),
             dialog.values.size());
  }
  addEntry(dialog.formats, TV_GetString(vlmApp, kStrings, kCustomName), 0);
  int32_t position = 0;
  for (void *node = TV_FirstNode(dialog.formats); node; node = TV_NextNode(node), ++position) {
    const std::string *format = formatOf(dialog, node);
    if (!format || *format == current) break;
  }
  return position;
}

namespace {

DateDialog *dateDialogOf(const WinMsg *message) { return reinterpret_cast<DateDialog *>(message->userdata); }

// Detaches the list from its control, rebuilds it for the chosen language and attaches it again
// with the matching entry selected. The language list must already be shown, because the choice is
// read from that control.
void showFormats(WindowHandle *requester, DateDialog &dialog, const std::string &format) {
  TV_SetReqObjAttr(requester, dated::kFormats, CTRLATTR_List, nullptr, TAG_END);
  // The language chosen, else the layout element's.
  dialog.language = languageWord(requester, dated::kLanguage, dialog.languages);
  if (dialog.language == "DEFAULT") dialog.language = nameText(dialog.element->pagenumbering.language);
  const int32_t position = build_formatdate_list(dialog, format);
  TV_SetReqObjAttr(requester, dated::kFormats, CTRLATTR_List, dialog.formats, CTRLATTR_Current, position, TAG_END);
}

// Where a found field's date or time came from, as the source pop-up
// shows it.
int32_t sourcePosition(uint32_t source) {
  return source == dated::kSavedSource ? 2 : source == dated::kPrintedSource ? 1 : 0;
}

// The last date or time field of the selection: its source, format and
// language.
struct FoundField {
  uint32_t source = 0;
  std::string format;
  VStr64 language{};
  bool languageFound = false;
};

// Later fields overwrite earlier ones, so the last one in the range decides. The format passed in
// remains if no field is found or if the field's source is 0.
FoundField lastField(Document *document, uint32_t code, const char *format) {
  FoundField found;
  found.format = format;
  eachField(document, code, [&](uint32_t source, const uint8_t *payload, int32_t left) {
    found.source = source;
    const uint8_t *block = nullptr;
    int32_t length = 0;
    // The format block is read even when the source is 0 and its text is not used, because the
    // language block follows it in the payload.
    if (!readBlock(&payload, &left, &block, &length)) return;
    if (source) found.format = nativeOf(block, length, 32);
    if (!readBlock(&payload, &left, &block, &length)) return;
    found.language.length = std::min<uint32_t>(static_cast<uint32_t>(length), sizeof found.language.text);
    std::copy_n(block, found.language.length, found.language.text);
    found.languageFound = found.language.length != 0;
  });
  return found;
}

// INSERTDATE or INSERTTIME with the source, the format text and the
// language.
void insertDated(const char *command, WindowHandle *requester, List *languages) {
  const auto source = static_cast<size_t>(currentOf(requester, dated::kSource));
  CommandLine(command)
      .word(dated::kSources[source < std::size(dated::kSources) ? source : 0])
      .word("FORMAT")
      .word(stringOf(requester, dated::kFormat).c_str())
      .word("LANGUAGE")
      .word(languageWord(requester, dated::kLanguage, languages).c_str())
      .run();
}

}  // namespace

int32_t insertdate_callback(WinMsg *message) {
  if (!message) return 0;
  if (ends(message)) return -1;
  DateDialog *dialog = dateDialogOf(message);
  if (message->type != WINMSG_CONTROL || !dialog) return 0;
  WindowHandle *requester = message->window;
  switch (message->id) {
    // A new language changes the formats on offer but not the text in the format field. That text
    // is passed back in, so its entry is found again in the new list, or the custom entry is
    // selected.
    case dated::kLanguage: showFormats(requester, *dialog, stringOf(requester, dated::kFormat)); break;
    case dated::kFormats:
      // The custom entry has no format, so choosing it leaves the current text in place as a
      // starting point for editing.
      if (const std::string *format =
              formatOf(*dialog, TV_FindNodePos(dialog->formats, currentOf(requester, dated::kFormats))))
        setString(requester, dated::kFormat, *format);
      break;
    case dated::kFormat:
      setCurrent(requester, dated::kFormats, build_formatdate_list(*dialog, stringOf(requester, dated::kFormat)));
      break;
    default: break;
  }
  return 0;
}

// Typing in the format field moves the list to the custom position, and choosing a listed format
// copies it into the field. Position 2, for example, writes "h:mm:ss AMPM". The field accepts
// typing only at the custom position, which keeps the previous text.
int32_t inserttime_callback(WinMsg *message) {
  if (!message) return 0;
  if (ends(message)) return -1;
  if (message->type != WINMSG_CONTROL) return 0;
  WindowHandle *requester = message->window;
  if (message->id == dated::kFormat) {
    setCurrent(requester, dated::kFormats, kCustomTime);
  } else if (message->id == dated::kFormats) {
    const int32_t position = currentOf(requester, dated::kFormats);
    if (position >= 0 && position < kCustomTime) setString(requester, dated::kFormat, timearray[position]);
    enable(requester, dated::kFormat, position == kCustomTime);
  }
  return 0;
}

// Control 10 selects the form and control 11 holds the text between the two parts. That text is
// used only at position 0, so typing in it selects that position, and the other positions disable
// it.
int32_t insertrevision_callback(WinMsg *message) {
  if (!message) return 0;
  if (ends(message)) return -1;
  if (message->type != WINMSG_CONTROL) return 0;
  WindowHandle *requester = message->window;
  if (message->id == 11)
    setCurrent(requester, 10, 0);
  else if (message->id == 10)
    enable(requester, 11, currentOf(requester, 10) == 0);
  return 0;
}

void Rinsert_date(void) {
  DWindow *window = CurDWindow;
  if (!window || !window->document) return;
  WindowHandle *requester = dialogFor(window, REQ_INSERTDATE);
  if (!requester) return;
  DateDialog dialog;
  dialog.element = elementOf(window);
  dialog.languages = VLM_CreateLanguageList(dialog.element, 1);
  dialog.formats = TV_CreateList(vlmApp, TAG_END);
  const FoundField found = lastField(window->document, TEXT_DATE, datearray[0]);
  // The languages come first because showFormats reads the language control to decide whose
  // formats to list.
  showLanguages(requester, dated::kLanguage, dialog.languages, found.language);
  showFormats(requester, dialog, found.format);
  setString(requester, dated::kFormat, found.format);
  setCurrent(requester, dated::kSource, sourcePosition(found.source));
  if (confirmed(requester, insertdate_callback, &dialog)) insertDated("INSERTDATE", requester, dialog.languages);
  TV_FreeRequester(requester);
  VLM_FreeLanguageList(dialog.languages);
  TV_FreeList(dialog.formats);
}

void Rinsert_time(void) {
  DWindow *window = CurDWindow;
  if (!window || !window->document) return;
  WindowHandle *requester = dialogFor(window, REQ_INSERTTIME);
  if (!requester) return;
  LayoutElement *element = elementOf(window);
  List *languages = VLM_CreateLanguageList(element, 1);
  FoundField found = lastField(window->document, TEXT_TIME, timearray[0]);
  // Without a language in the selection, the dialog starts with the one the layout element uses
  // for page numbering.
  if (!found.languageFound) found.language = element->pagenumbering.language;
  // A format missing from timearray opens at the custom position with the text field enabled.
  // "h:mm" gives position 1 with the field disabled, while "h.mm" gives 4.
  const auto *listed = std::find(std::begin(timearray), std::end(timearray), found.format);
  const int32_t position = listed == std::end(timearray) ? kCustomTime : static_cast<int32_t>(listed - timearray);
  setCurrent(requester, dated::kFormats, position);
  setString(requester, dated::kFormat, found.format);
  enable(requester, dated::kFormat, position == kCustomTime);
  setCurrent(requester, dated::kSource, sourcePosition(found.source));
  showLanguages(requester, dated::kLanguage, languages, found.language);
  if (confirmed(requester, inserttime_callback, nullptr)) insertDated("INSERTTIME", requester, languages);
  TV_FreeRequester(requester);
  VLM_FreeLanguageList(languages);
}

void Rinsert_revision_number(void) {
  DWindow *window = CurDWindow;
  if (!window || !window->document) return;
  WindowHandle *requester = dialogFor(window, REQ_INSERTREVISION);
  if (!requester) return;
  setCurrent(requester, 10, 0);
  setString(requester, 11, ".");
  enable(requester, 11, true);
  if (confirmed(requester, insertrevision_callback, nullptr)) {
    // Position 2 sends "n" and position 1 sends "j". Any other position joins both around the text
    // of control 11, so "-" there produces "j-n".
    const int32_t position = currentOf(requester, 10);
    const std::string format = position == 2   ? std::string("n")
                               : position == 1 ? std::string("j")
                                               : std::string("j").append(stringOf(requester, 11)).append("n");
    CommandLine("INSERTREVISION").word("FORMAT").word(format.c_str()).word("DOCUMENTREVISION").run();
  }
  TV_FreeRequester(requester);
}

// ------------------------------------------------------------ text marks

namespace {

// For dialogs whose controls don't depend on each other: only OK, Cancel and the close box matter.
int32_t plainCallback(WinMsg *message) { return message && ends(message) ? -1 : 0; }

// Drops the top bit of the user data, as numberDialog does, so that both commands send the same
// number for a mark. The entry must not be null.
uint32_t markNumber(void *entry) {
  return static_cast<uint32_t>(TV_GetNodeAttr(entry, NODEATTR_UserData)) & 0x7FFFFFFFu;
}

}  // namespace

void Rinsert_textmark(void) {
  DWindow *window = CurDWindow;
  if (!window || !window->document) return;
  WindowHandle *requester = dialogFor(window, REQ_INSERTTEXTMARK);
  if (!requester) return;
  // Selected text becomes the suggested name, and the program's own string is used only when the
  // selection has no characters. The string lookup is checked for null before a std::string is
  // made from it.
  const std::string word = selectedWord(window->document);
  const char *offered = TV_GetString(vlmApp, kStrings, kMarkName);
  setString(requester, 10, !word.empty() ? word : std::string(offered ? offered : ""));
  // This number is only shown to the user. The command below sends just the name.
  setString(requester, 11, std::to_string(VLM_GetNextMark(&window->document->le, TEXT_MARK)));
  if (confirmed(requester, plainCallback, nullptr))
    CommandLine("INSERTMARK").word("NAME").word(stringOf(requester, 10).c_str()).run();
  TV_FreeRequester(requester);
}

void Rinsert_textmarkname(void) {
  DWindow *window = CurDWindow;
  if (!window || !window->document) return;
  WindowHandle *requester = dialogFor(window, REQ_TEXTMARKNAME);
  if (!requester) return;
  List *marks = VLM_CreateTextMarkList(elementOf(window));
  TV_SetReqObjAttr(requester, 10, CTRLATTR_List, marks, CTRLATTR_Current, VLM_SetCurrentTextMark(marks), TAG_END);
  if (confirmed(requester, plainCallback, nullptr))
    if (void *mark = TV_FindNodePos(marks, currentOf(requester, 10)))
      CommandLine("INSERTNAME").word("MARK").word(std::to_string(markNumber(mark)).c_str()).run();
  TV_FreeRequester(requester);
  VLM_FreeTextMarkList(marks);
}

// ------------------------------------------------------------ variables

namespace {

namespace var {
// These controls belong to the variables dialog. kInsert has the same number as kOk, which is why
// pressing it ends the dialog and counts as confirmed.
constexpr uint16_t kInsert = 1, kNew = 5, kEdit = 6, kDelete = 7, kVariables = 10, kElements = 15;
// These two belong to the smaller dialog for editing one variable, so kName can share the number
// 10 with kVariables.
constexpr uint16_t kName = 10, kValue = 11;
constexpr uint16_t kUntitled = 58;
}  // namespace var

struct VariablesDialog {
  LayoutElement *element = nullptr;  // where New makes a variable
  List *elements = nullptr, *variables = nullptr;
  // Null while no variable is selected, which includes the selection of a layout element's row.
  Variable *chosen = nullptr;
};

// Every variable of the document tree under a row of its layout element
// (a row whose user data is the element); the row of `wanted`, or -1.
int32_t variableRows(LayoutElement *element, List *list, const Variable *wanted) {
  TV_ClearList(list);
  List *elements = TV_CreateList(vlmApp, TAG_END);
  if (!elements) return -1;
  update_lelist(elements, element);
  int32_t row = 0, found = -1;
  for (void *node = TV_FirstNode(elements); node; node = TV_NextNode(node)) {
    auto *owner = reinterpret_cast<LayoutElement *>(TV_GetNodeAttr(node, NODEATTR_UserData));
    // No row is added for such a node, so the counter must not advance either.
    if (!owner) continue;
    addEntry(list, reinterpret_cast<const char *>(TV_GetNodeAttr(node, NODEATTR_Name)),
             reinterpret_cast<uintptr_t>(owner));
    ++row;
    for (void *v = TV_FirstNode(owner->variables); v; v = TV_NextNode(v), ++row) {
      auto *variable = static_cast<Variable *>(v);
      addEntry(list, ("  " + nameText(variable->name)).c_str(), reinterpret_cast<uintptr_t>(variable));
      if (variable == wanted) found = row;
    }
  }
  TV_FreeList(elements);
  return found;
}

// Both sorts of row keep a pointer in their user data, so the node type decides. An element's row
// gives null, and the callers treat that as no variable chosen.
Variable *variableOf(void *row) {
  void *data = row ? reinterpret_cast<void *>(TV_GetNodeAttr(row, NODEATTR_UserData)) : nullptr;
  return typeOf(data) == NODETYPE_VARIABLE ? static_cast<Variable *>(data) : nullptr;
}

}  // namespace

// Brings the list and buttons up to date after a change. The list is detached while it is rebuilt.
// If the chosen variable no longer has a row, chosen is cleared, which disables Insert, Edit and
// Delete and keeps later commands from using an old pointer.
void update_insertvariable(WindowHandle *requester) {
  auto *dialog = reinterpret_cast<VariablesDialog *>(TV_GetWindowAttr(requester, WINATTR_UserPointer));
  if (!dialog) return;
  TV_SetReqObjAttr(requester, var::kVariables, CTRLATTR_List, nullptr, TAG_END);
  const int32_t row = variableRows(dialog->element, dialog->variables, dialog->chosen);
  if (row < 0) dialog->chosen = nullptr;
  TV_SetReqObjAttr(requester, var::kVariables, CTRLATTR_List, dialog->variables, CTRLATTR_Current, row, TAG_END);
  for (const uint16_t id : {var::kInsert, var::kEdit, var::kDelete}) enable(requester, id, dialog->chosen != nullptr);
}

// The value of a variable as native text.
std::string variableValue(const Variable *variable) {
  if (!variable->value) return {};
  const auto *data = static_cast<const uint8_t *>(TV_MHLock(variable->value));
  uint32_t length = 0;
  std::memcpy(&length, data, sizeof length);
  const std::string text = nativeOf(data + sizeof length, static_cast<int32_t>(length), 4 * VARIABLE_VALUESIZE);
  TV_MHUnlock(variable->value);
  return text;
}

// Asks for a name and a value, then creates the variable in the given layout element. It returns 1
// only if the command was run and reported success. Cancel, a missing path or a failed command
// returns 0, and the caller then leaves its list alone.
int32_t Rnew_variable(WindowHandle *, LayoutElement *element) {
  WindowHandle *requester = TV_CreateRequester(vlmApp, REQ_EDITVARIABLE);
  if (!requester) return 0;
  const char *untitled = TV_GetString(vlmApp, kStrings, var::kUntitled);
  setString(requester, var::kName, untitled ? untitled : "");
  setString(requester, var::kValue, "");
  int32_t made = 0;
  if (confirmed(requester, plainCallback, nullptr)) {
    // Without a path for its layout element nothing can be made: the
    // dialog says so rather than claim a variable it did not make.
    if (char *path = VLM_BuildLayoutElementPath(element)) {
      made = CommandLine("NEWVARIABLE")
                 .word(stringOf(requester, var::kName).c_str())
                 .word(stringOf(requester, var::kValue).c_str())
                 .word("CHAPTER")
                 .word(path)
                 .run() != 0;
      TV_FreeString(path);
    }
  }
  TV_FreeRequester(requester);
  return made;
}

// Presets the dialog with the variable's current name and value. A return of 1 means OK was
// pressed, which tells the caller to rebuild its list. Null, a dialog that can't be opened and
// Cancel all give 0.
int32_t Redit_variable(WindowHandle *, Variable *variable) {
  if (!variable) return 0;
  WindowHandle *requester = TV_CreateRequester(vlmApp, REQ_EDITVARIABLE);
  if (!requester) return 0;
  setString(requester, var::kName, nameText(variable->name));
  setString(requester, var::kValue, variableValue(variable));
  const bool ok = confirmed(requester, plainCallback, nullptr);
  if (ok) {
    // The path is built before the rename runs, while it can still be derived from the variable as
    // it stands. The string belongs to this function and is freed once the command has used it.
    if (char *path = VLM_BuildVarPath(variable, 1)) {
      CommandLine("SETVARIABLENAME").word(stringOf(requester, var::kName).c_str()).word("VARIABLE").word(path).run();
      TV_FreeString(path);
    }
    CommandLine("SETVARIABLEVALUE").word(stringOf(requester, var::kValue).c_str()).run();
  }
  TV_FreeRequester(requester);
  return ok ? 1 : 0;
}

// Returns 1 once the command has been run, whatever its result, and 0 if there was no variable or
// no path. After a 1 the caller must treat the pointer as gone.
int32_t Rdelete_variable(Variable *variable) {
  char *path = variable ? VLM_BuildVarPath(variable, 1) : nullptr;
  if (!path) return 0;
  CommandLine("DELETEVARIABLE").word("VARIABLE").word(path).run();
  TV_FreeString(path);
  return 1;
}

int32_t insertvariable_callback(WinMsg *message) {
  if (!message) return 0;
  if (ends(message)) return -1;
  WindowHandle *requester = message->window;
  auto *dialog = reinterpret_cast<VariablesDialog *>(TV_GetWindowAttr(requester, WINATTR_UserPointer));
  if (message->type != WINMSG_CONTROL || !dialog) return 0;
  bool refresh = false;
  switch (message->id) {
    case var::kVariables:
      dialog->chosen = variableOf(TV_FindNodePos(dialog->variables, currentOf(requester, var::kVariables)));
      refresh = true;
      break;
    // Only changes where New will create a variable. The list shows the whole document tree either
    // way, so no refresh is needed.
    case var::kElements:
      if (void *row = TV_FindNodePos(dialog->elements, currentOf(requester, var::kElements)))
        dialog->element = reinterpret_cast<LayoutElement *>(TV_GetNodeAttr(row, NODEATTR_UserData));
      break;
    case var::kNew: refresh = Rnew_variable(requester, dialog->element) != 0; break;
    case var::kEdit: refresh = Redit_variable(requester, dialog->chosen) != 0; break;
    case var::kDelete:
      refresh = Rdelete_variable(dialog->chosen) != 0;
      // Cleared before the refresh below, so the deleted variable's pointer is neither looked for
      // nor offered to Edit or Insert.
      dialog->chosen = nullptr;
      break;
    default: break;
  }
  if (refresh) update_insertvariable(requester);
  return 0;
}

// With a nonzero insert it returns the variable chosen when the dialog was confirmed. With 0 the
// Insert button is hidden and the result is null. The returned pointer refers to the document's
// own variable rather than to a list row, so it outlives the lists freed here.
Variable *edit_variables(int16_t insert) {
  DWindow *window = CurDWindow;
  if (!window || !window->document) return nullptr;
  WindowHandle *requester = TV_CreateRequester(vlmApp, REQ_VARIABLES);
  if (!requester) return nullptr;
  VariablesDialog dialog;
  dialog.element = &window->document->le;
  dialog.elements = TV_CreateList(vlmApp, TAG_END);
  dialog.variables = TV_CreateList(vlmApp, TAG_END);
  Variable *result = nullptr;
  if (dialog.elements && dialog.variables) {
    // The callback and update_insertvariable find their state through this pointer, so it is set
    // before either can run. It points to a local, which must live until the requester is freed.
    TV_SetWindowAttr(requester, WINATTR_UserPointer, &dialog, TAG_END);
    const int32_t row = update_lelist(dialog.elements, dialog.element);
    TV_SetReqObjAttr(requester, var::kElements, CTRLATTR_List, dialog.elements, CTRLATTR_Current, row, TAG_END);
    update_insertvariable(requester);
    if (!insert) TV_SetReqObjAttr(requester, var::kInsert, CTRLATTR_Hidden, 1, TAG_END);
    if (confirmed(requester, insertvariable_callback, nullptr) && insert) result = dialog.chosen;
    // Both lists are detached before the requester is freed, and the lists themselves are freed
    // last.
    TV_SetReqObjAttr(requester, var::kVariables, CTRLATTR_List, nullptr, TAG_END);
    TV_SetReqObjAttr(requester, var::kElements, CTRLATTR_List, nullptr, TAG_END);
  }
  TV_FreeRequester(requester);
  if (dialog.elements) TV_FreeList(dialog.elements);
  if (dialog.variables) TV_FreeList(dialog.variables);
  return result;
}

// The variable is inserted by name. Nothing is sent if the dialog was cancelled.
void Rinsert_variable(void) {
  if (Variable *variable = edit_variables(1))
    CommandLine("INSERTNAME").word("VARIABLE").word(nameText(variable->name).c_str()).run();
}

void Rdefine_variables(void) { edit_variables(0); }

// ------------------------------------------------------------ the items

void Rinsert_page_number(void) { run("INSERTNUMBER", "PAGE"); }
// Like its neighbours, this sends only the keyword, with no FORMAT, LANGUAGE or LEVEL arguments.
void Rinsert_prevpage_number(void) { run("INSERTNUMBER", "PREVPAGE"); }
void Rinsert_nextpage_number(void) { run("INSERTNUMBER", "NEXTPAGE"); }
void Rinsert_page_count(void) { run("INSERTNUMBER", "PAGECOUNT"); }
void Rinsert_chapter_number(void) { run("INSERTNUMBER", "CHAPTER"); }
void Rinsert_chapter_count(void) { run("INSERTNUMBER", "CHAPTERCOUNT"); }
void Rinsert_document_name(void) { run("INSERTNAME", "DOCUMENTNAME"); }
void Rinsert_chapter_name(void) { run("INSERTNAME", "CHAPTER"); }
void Rinsert_masterpage_name(void) { run("INSERTNAME", "MASTERPAGE"); }
void Rinsert_page_name(void) { run("INSERTNAME", "PAGE"); }
void Rinsert_article_name(void) { run("INSERTNAME", "ARTICLE"); }

// In this and the following items the number is the kind that a selected field must have for its
// settings to be shown. Selecting a PREVPAGE field, kind 2, therefore does not affect the dialog
// for PAGE, kind 1.
void Rinsert_page_number_define(void) { numberDialog(REQ_INSERTNUMBER, {1, "PAGE"}, false); }
void Rinsert_prevpage_number_define(void) { numberDialog(REQ_INSERTNUMBER, {2, "PREVPAGE"}, false); }
void Rinsert_nextpage_number_define(void) { numberDialog(REQ_INSERTNUMBER, {3, "NEXTPAGE"}, false); }
void Rinsert_page_count_define(void) { numberDialog(REQ_INSERTNUMBER, {6, "PAGECOUNT"}, false); }
void Rinsert_chapter_number_define(void) { numberDialog(REQ_INSERTNUMBER, {9, "CHAPTER"}, false); }
void Rinsert_chapter_count_define(void) { numberDialog(REQ_INSERTNUMBER, {10, "CHAPTERCOUNT"}, false); }
// Passing true adds the list of marks, so this item needs the requester that has that control and
// inserts nothing until a mark is chosen.
void Rinsert_textmarkpage(void) { numberDialog(REQ_TEXTMARKPAGE, {23, "MARK"}, true); }
