// The dialogs of figures, the index and the generated lists: inserting a
// figure, its number, page or name, an index mark; defining figure types
// and index topics with their cross-references and marks; and the settings
// of the index, the contents and the table of figures before generating
// them. None changes a document itself: each reads the model through its
// lists and issues command lines, which the recorder sees.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "print/print.h"
#include "styles/styles.h"
#include "text/rowlist_internal.h"
#include "text/text.h"
#include "windows/windows.h"  // for DWindow

using namespace talvenor::vlm;

namespace {

// Identifiers of the buttons that can end a dialog. The value 5 ends only the generate dialogs:
// elsewhere it is Delete or New, which is why endsOn takes a flag before it counts 5 as an ending.
constexpr uint16_t kConfirm = 1, kCancel = 2, kGenerate = 5;
// The marks dialogs' Delete.
constexpr uint16_t kDeleteRow = 5;
// Bit set in the value of a figure's row. It is or-ed onto a figure number to find that figure's
// row, and must be masked off again before the number goes into a command line.
constexpr uint32_t kFigureRow = 0x80000000u;
// Texts of the generate dialogs show at most this many bytes.
constexpr int32_t kShownTextBytes = 1024;
// A figure's name in the marks dialog shows at most this many bytes.
constexpr size_t kMarkNameBytes = 256;
// The qualifier bit with which New makes a topic even with a row chosen.
constexpr uint16_t kNewTopicQualifier = 2;
// The gap between the number columns and the texts of a figure-marks row.
constexpr uint16_t kFigureRowGap = 8;

// ------------------------------------------------------------ controls

std::string textIn(WindowHandle *requester, uint16_t id) { return fieldText(requester, id); }

void putText(WindowHandle *requester, uint16_t id, const std::string &text) {
  TV_SetReqObjAttr(requester, id, CTRLATTR_String, text.c_str(), TAG_END);
}

// A position counted from 0, as the lists are walked here. A negative answer means no row, and
// rowAt turns it into NULL, so callers may pass the result on unchecked.
int32_t chosenRow(WindowHandle *requester, uint16_t id) {
  return static_cast<int32_t>(TV_GetReqObjAttr(requester, id, CTRLATTR_Current));
}

// Only the state 1 counts as on; any other value of the attribute reads as off.
bool switchedOn(WindowHandle *requester, uint16_t id) { return TV_GetReqObjAttr(requester, id, CTRLATTR_State) == 1; }

// A list shown again from its start, with a row chosen (-1 none).
void showList(WindowHandle *requester, uint16_t id, List *list, int32_t row) {
  // The control lets go of the list before it gets it again. refillTypes changes the nodes while
  // the list is still attached, so this pair is what hands the control the changed list.
  TV_SetReqObjAttr(requester, id, CTRLATTR_List, nullptr, TAG_END);
  TV_SetReqObjAttr(requester, id, CTRLATTR_List, list, CTRLATTR_Current, row, TAG_END);
}

// The row at a position of the list a control shows, else NULL.
void *rowAt(List *list, int32_t position) { return position >= 0 ? TV_FindNodePos(list, position) : nullptr; }

// No row and a row whose value is 0 both answer 0, so a caller that tests the value covers both
// cases at once.
uintptr_t rowValue(void *row) { return row ? TV_GetNodeAttr(row, NODEATTR_UserData) : 0; }

// The close box ends every dialog that asks here, whatever the flag. The message is read at once,
// so callers must turn away NULL first.
bool endsOn(const WinMsg *message, bool generate) {
  if (message->type == WINMSG_CLOSE) return true;
  return message->type == WINMSG_CONTROL &&
         (message->id == kConfirm || message->id == kCancel || (generate && message->id == kGenerate));
}

// Runs the dialog; the control that ended it (0 for the close box).
uint16_t runDialog(WindowHandle *requester, TV_WinFunc callback, void *record) {
  // Callers test the result against kConfirm or kGenerate, so Cancel, the close box and a missing
  // message all leave the document alone. The callbacks find their data through the window's user
  // pointer, which the opener has to set itself before this call.
  const WinMsg *ending = TV_DoRequester(requester, callback, reinterpret_cast<uintptr_t>(record));
  return ending && ending->type == WINMSG_CONTROL ? ending->id : 0;
}

// For dialogs that need no work while they are open: -1 ends the dialog, 0 keeps it running, and
// the controls are read by the caller afterwards.
int32_t plainDialog(WinMsg *message) { return message && endsOn(message, false) ? -1 : 0; }

template <class Record>
Record *recordOf(WindowHandle *requester) {
  // The cast is unchecked, so the type asked for must be the one the opener stored. The index-mark
  // dialog stores a bare List and therefore does not read it through here.
  return reinterpret_cast<Record *>(TV_GetWindowAttr(requester, WINATTR_UserPointer));
}

std::string decimal(uint32_t value) { return std::to_string(value); }

// A name typed into a dialog: blank names are not given to anything.
bool blank(const std::string &name) { return name.find_first_not_of(' ') == std::string::npos; }

// The first word of the selection as native text; empty when none.
std::string selectedWordOf(Document *document) {
  uint32_t length = 0;
  uint8_t *word = VLM_CreateTextSelectWord(document, nullptr, &length);
  if (!word) return {};
  // The limit allows four bytes for each unit of the word's length, so a word of 5 may grow to 20
  // bytes in native text. The word itself belongs to this function, which frees it once the copy
  // is made.
  std::string text = nativeRowName(word, length, 4 * static_cast<size_t>(length));
  TV_MFree(word);
  return text;
}

// Where a cached mark stands: the path of its layout element and its
// page, as "path~page"; "-" for a mark whose text is not laid out.
std::string locationOf(void *place) {
  if (!place) return "-";
  const uint16_t type = typeOf(place);
  // A document or a chapter is itself a layout element and gives its own path; for any other place
  // the path is that of its parent element.
  LayoutElement *element =
      type == NODETYPE_DOCUMENT || type == NODETYPE_CHAPTER ? static_cast<LayoutElement *>(place) : VLM_ParentLE(place);
  // The path stays empty when there is no element or none could be built, and the result then
  // begins with the tilde. With the path "A" and the page "3" the result is "A~3".
  std::string path;
  if (char *built = element ? VLM_BuildLayoutElementPath(element) : nullptr) {
    path = built;
    TV_FreeString(built);
  }
  // Filled with "-" beforehand, so the buffer holds a valid text whatever the call below writes
  // into it.
  char page[VLM_PAGENAME_SIZE] = "-";
  VLM_BuildPageName(place, page);
  return path + '~' + page;
}

// The width of the number columns: enough for the largest number.
uint16_t numberColumnWidth(uint32_t largest) {
  // Each further digit adds 8 to the width: 7 gives 16, 42 gives 24, 120 gives 32, and everything
  // from 1000 up gives 40.
  return largest <= 9 ? 16 : largest <= 99 ? 24 : largest <= 999 ? 32 : 40;
}

// A list narrower than its number columns gives a negative rest. Clamping makes that 0, where a
// bare cast would turn -10 into 65526.
uint16_t columnWidth(int32_t width) { return static_cast<uint16_t>(std::clamp(width, 0, 0xFFFF)); }

int32_t listWidth(WindowHandle *requester, uint16_t id) {
  return static_cast<int32_t>(TV_GetReqObjAttr(requester, id, CTRLATTR_ViewWidth));
}

// ------------------------------------------------------------ figures

struct FigureTypesDialog {
  Document *document = nullptr;
  // Made and freed by the function that runs the dialog. The callbacks only update it in place, so
  // the pointer stays the same for as long as the dialog is open.
  List *types = nullptr;
};

FigureType *chosenType(WindowHandle *requester, const FigureTypesDialog &dialog) {
  return reinterpret_cast<FigureType *>(rowValue(rowAt(dialog.types, chosenRow(requester, 10))));
}

// The types again, the same row position chosen.
void refillTypes(WindowHandle *requester, FigureTypesDialog &dialog) {
  // The position is read before the update changes the rows. If the last of five rows (position 4)
  // is deleted, the count becomes 4 and row 3 is chosen; an emptied list gives -1, which chooses
  // none.
  const int32_t position = chosenRow(requester, 10);
  VLM_UpdateFigureTypeList(dialog.types);
  const auto count = static_cast<int32_t>(TV_CountNodes(dialog.types));
  showList(requester, 10, dialog.types, position < count ? position : count - 1);
}

// Declared early because the insert-figure callback opens this dialog from its own button, while
// the definition needs callbacks that come later.
void defineFigureTypes(Document *document);

// The figure-number and figure-page dialogs: the number format, and the
// figure chosen from every figure of the document.
void figureNumberDialog(uint16_t id, uint32_t kind, const char *keyword) {
  DWindow *window = CurDWindow;
  if (!window || !window->document) return;
  WindowHandle *requester = TV_CreateRequester(vlmApp, id);
  if (!requester) return;
  InsertNumberRecord record{};
  record.document = window->document;
  // A window without a layout element of its own falls back on the document's, so the languages
  // are always listed for a real element.
  record.element = window->layoutelement ? window->layoutelement : &window->document->le;
  record.languages = VLM_CreateLanguageList(record.element, 1);
  // insertpagenum_set and insertpagenum_cmd are given the requester and not the record, so the
  // record has to be attached, with its languages in place, before either runs.
  TV_SetWindowAttr(requester, WINATTR_UserPointer, &record, TAG_END);
  insertpagenum_set(requester, TEXT_NUMBER, kind);
  record.marks = VLM_CreateFigureList(record.document);
  // Looks for the row of the figure in record.number: for figure 7 that is the row whose value is
  // 0x80000007. If no row matches, chosen stays -1 and the list opens with nothing chosen.
  int32_t chosen = -1, position = 0;
  for (void *row = TV_FirstNode(record.marks); row; row = TV_NextNode(row), ++position)
    if (rowValue(row) == (record.number | kFigureRow)) {
      chosen = position;
      break;
    }
  showList(requester, 20, record.marks, chosen);
  if (runDialog(requester, insertpagenum_callback, &record) == kConfirm) {
    // The choice is read while the requester still exists. With no row chosen the value is 0 and
    // no command is issued, even though the dialog ended with OK.
    const uintptr_t value = rowValue(rowAt(record.marks, chosenRow(requester, 20)));
    if (value) {
      if (MacroCmd *cmd = TV_BeginCmd(vlmApp, "INSERTNUMBER")) {
        TV_AddCmdStr(cmd, keyword);
        // Taking the row bit off turns 0x80000007 back into 7. The order of the arguments matters:
        // the keyword, the figure's number, then whatever insertpagenum_cmd adds from the dialog's
        // controls.
        TV_AddCmdInt(cmd, static_cast<int32_t>(value & ~kFigureRow));
        insertpagenum_cmd(requester, cmd);
        TV_ExecuteCmd(cmd);
      }
    }
  }
  // The requester goes first, because its controls still show the lists that are freed after it.
  TV_FreeRequester(requester);
  VLM_FreeLanguageList(record.languages);
  if (record.marks) VLM_FreeFigureList(record.marks);
}

// One figure-marks row: number, sequence, gap, name and location.
struct FigureMarkRow {
  // Must stay the first field: runMarks reads the start of each deleted row as a uint32_t without
  // knowing the row's type.
  uint32_t number;
};

// The two text columns share what the number columns and the gap leave,
// the location taking the whole half.
void sizeFigureColumns(List *rows, int32_t width, uint16_t numbers) {
  // A list 301 wide with number columns of 24 leaves 301 - 48 - 8 = 245; the location gets 122 and
  // the name 123, so no unit is lost to rounding. A list too narrow leaves 0 for both.
  const int32_t rest = std::max(0, width - 2 * numbers - kFigureRowGap);
  const int32_t location = rest / 2;
  for (void *row = TV_FirstNode(rows); row; row = TV_NextNode(row)) {
    auto *items = reinterpret_cast<NodeRecord *>(TV_GetNodeAttr(row, NODEATTR_Record));
    if (!items) continue;
    // The indexes follow the order in which edit_figuremarks builds a row: 0 number, 1 sequence, 2
    // gap, 3 name, 4 location. A change to that order has to be made here too.
    items[3].width = columnWidth(rest - location);
    items[4].width = columnWidth(location);
  }
}

// ------------------------------------------------------------ index

struct TopicsDialog {
  Document *document = nullptr;
  List *topics = nullptr;
};

// Here the node itself is the IndexTopicRow, unlike topicNameAt, which takes the topic from the
// row's value. It therefore fits only the list of the define dialog.
IndexTopicRow *chosenTopicRow(WindowHandle *requester, const TopicsDialog &dialog) {
  return static_cast<IndexTopicRow *>(rowAt(dialog.topics, chosenRow(requester, 10)));
}

// The topic list's record rows carry an IndexTopicRow; the insert dialog's
// list holds topic rows only.
std::string topicNameAt(List *topics, int32_t position) {
  // Position -1, or a row without a topic, gives an empty name, which clears the text field it is
  // put into.
  auto *topic = reinterpret_cast<IndexTopic *>(rowValue(rowAt(topics, position)));
  return topic ? nameText(topic->name) : std::string();
}

struct IndexMarkRow {
  // Must stay first, as in FigureMarkRow, because runMarks reads it as the mark's number when it
  // issues the deletions.
  uint32_t number;
  void *place;
};

// Only the location column, item 1, follows the width of the list; the number column keeps the
// width it got when the row was built.
void sizeIndexColumns(List *rows, int32_t width, uint16_t numbers) {
  for (void *row = TV_FirstNode(rows); row; row = TV_NextNode(row))
    if (auto *items = reinterpret_cast<NodeRecord *>(TV_GetNodeAttr(row, NODEATTR_Record)))
      items[1].width = columnWidth(width - numbers);
}

// The marks dialogs (the figures of a type, the marks of a topic): a name
// in 10, the rows in 11, each row's data beginning with its mark number;
// Delete (5) moves the chosen row to the rows to delete, which OK issues.
struct MarksDialog {
  // A row is in exactly one of the two lists at a time, so freeing both lists at the end releases
  // each row once, whether or not it was deleted.
  List *rows = nullptr, *deleted = nullptr;
  // Wide enough for one digit until the fill function sets the width that suits its largest
  // number.
  uint16_t numbers = 16;                              // the width of each number column
  void (*size)(List *, int32_t, uint16_t) = nullptr;  // the text columns from the list's width
};

void moveChosenRow(WindowHandle *requester, MarksDialog &dialog) {
  void *row = rowAt(dialog.rows, chosenRow(requester, 11));
  if (!row) return;
  // The control gives up the list before a row is unlinked from it, so that it does not show a
  // list that changes underneath it.
  TV_SetReqObjAttr(requester, 11, CTRLATTR_List, nullptr, TAG_END);
  TV_RemoveNode(row);
  TV_AddNodeTail(dialog.deleted, row);
  // The list comes back with nothing chosen, so Delete is switched off with it. Each further
  // deletion then needs a new choice, which switches the button on again through marksCallback.
  showList(requester, 11, dialog.rows, -1);
  enableControl(requester, kDeleteRow, false);
}

int32_t marksCallback(WinMsg *message) {
  if (!message) return 0;
  if (endsOn(message, false)) return -1;
  WindowHandle *requester = message->window;
  auto *dialog = recordOf<MarksDialog>(requester);
  if (!dialog) return 0;
  if (message->type == WINMSG_SIZE) {
    // The widths are stored in the rows' own records, so the list is detached while they are
    // rewritten. Showing it again drops the choice, and Delete has to go off along with it.
    TV_SetReqObjAttr(requester, 11, CTRLATTR_List, nullptr, TAG_END);
    dialog->size(dialog->rows, listWidth(requester, 11), dialog->numbers);
    showList(requester, 11, dialog->rows, -1);
    enableControl(requester, kDeleteRow, false);
  } else if (message->type == WINMSG_CONTROL && message->id == 11) {
    // Delete follows the choice: it is on only while the position given by the control really has
    // a row.
    enableControl(requester, kDeleteRow, rowAt(dialog->rows, chosenRow(requester, 11)) != nullptr);
  } else if (message->type == WINMSG_CONTROL && message->id == kDeleteRow) {
    moveChosenRow(requester, *dialog);
  }
  return 0;
}

// Runs a marks dialog whose rows `fill` adds (and sorts, and gives the
// number columns' width); on OK with rows to delete, `issue` gets each
// deleted mark number in the order of deleting: 1, else 0.
template <class Fill, class Issue>
int32_t runMarks(uint16_t id, TV_WinFunc callback, const VStr64 &name, void (*size)(List *, int32_t, uint16_t),
                 Fill fill, Issue issue) {
  WindowHandle *requester = TV_CreateRequester(vlmApp, id);
  if (!requester) return 0;
  // The record lives on this function's stack and the window points to it. That holds because
  // runDialog returns only when the dialog has ended, and the requester is freed before the record
  // goes out of scope.
  MarksDialog dialog;
  dialog.size = size;
  dialog.rows = TV_CreateList(vlmApp, TAG_END);
  dialog.deleted = TV_CreateList(vlmApp, TAG_END);
  int32_t issued = 0;
  // If either list could not be made, the dialog is not shown and the result is 0; the list that
  // was made is still freed below.
  if (dialog.rows && dialog.deleted) {
    TV_SetWindowAttr(requester, WINATTR_UserPointer, &dialog, TAG_END);
    putText(requester, 10, nameText(name));
    // The fill has to come before the sizing, since it adds the rows to be sized and sets
    // dialog.numbers, from which the text columns are worked out.
    fill(dialog);
    size(dialog.rows, listWidth(requester, 11), dialog.numbers);
    showList(requester, 11, dialog.rows, -1);
    enableControl(requester, kDeleteRow, false);
    // Delete only moves rows between the dialog's own lists, so leaving by Cancel or the close box
    // needs no undoing: the rows are freed and no command is issued.
    if (runDialog(requester, callback, &dialog) == kConfirm && TV_FirstNode(dialog.deleted)) {
      // The loop walks the dialog's own rows, which hold copies of the mark numbers, and not the
      // figures or marks of the model, which the issued commands may change.
      for (void *row = TV_FirstNode(dialog.deleted); row; row = TV_NextNode(row)) issue(*static_cast<uint32_t *>(row));
      issued = 1;
    }
    TV_SetReqObjAttr(requester, 11, CTRLATTR_List, nullptr, TAG_END);
  }
  TV_FreeRequester(requester);
  if (dialog.rows) TV_FreeList(dialog.rows);
  if (dialog.deleted) TV_FreeList(dialog.deleted);
  return issued;
}

// -------------------------------------------------------- generating

// A paragraph-style pop-up and the text that names its choice.
struct StyleChoice {
  // Control identifiers. The pop-up is only a way to fill the text control; the text control is
  // what the Set command is built from.
  uint16_t popup, text;
  const char *keyword;
  // Points into the settings of the document, and is only read here to show the present name. The
  // new value reaches the document through the Set command.
  VStr64 *setting;
  // Set by showStyles and kept while the dialog is open, since generateCallback needs it to turn a
  // chosen row into a name; freeGenerateLists releases it.
  List *list = nullptr;
};

struct GenerateDialog {
  Document *document = nullptr;
  LayoutElement *element = nullptr;
  // One entry for each style of the dialog; their order is also the order in which addStyles puts
  // the keywords into the command.
  std::vector<StyleChoice> styles;
  List *languages = nullptr;
  uint16_t headings = 0, emptyHeadings = 0;  // the switches' controls, 0 none
};

void showStyles(WindowHandle *requester, GenerateDialog &dialog) {
  for (StyleChoice &choice : dialog.styles) {
    // The loop runs over references so that the list is kept in the dialog's own entry, where the
    // callback and the freeing find it.
    choice.list = VLM_CreateStyleList(dialog.element, STYLEKIND_PARAGRAPH, 1);
    const int32_t row = VLM_SetCurrentStyle(choice.list, reinterpret_cast<const VStr *>(choice.setting), 0);
    TV_SetReqObjAttr(requester, choice.popup, CTRLATTR_List, choice.list, CTRLATTR_Current, row, TAG_END);
    // The stored name is shown as it is, independent of the row found for the pop-up, so a style
    // that is not in the list keeps its name when the dialog is confirmed.
    putText(requester, choice.text, nameText(*choice.setting));
  }
}

void showSwitches(WindowHandle *requester, const GenerateDialog &dialog, uint16_t headings, uint16_t emptyHeadings) {
  TV_SetReqObjAttr(requester, dialog.headings, CTRLATTR_State, headings ? 1 : 0, TAG_END);
  TV_SetReqObjAttr(requester, dialog.emptyHeadings, CTRLATTR_State, emptyHeadings ? 1 : 0, TAG_END);
  // Empty headings only matter when there are headings, so this switch is usable only while the
  // other is on. generateCallback keeps the two in step afterwards.
  enableControl(requester, dialog.emptyHeadings, headings != 0);
}

// A separator as the Set command reads it back: its tabs and fields as
// backslash escapes.
std::string escapedText(const VStr64 &setting) {
  char buffer[kShownTextBytes];
  // A text that cannot be converted is shown as an empty field. Only the index's three separators
  // are shown this way; titles and the style prefix go through shownText, without escapes.
  if (!VLM_SearchVStrToNativeBuffer(buffer, sizeof buffer, setting.text, setting.length)) return {};
  return buffer;
}

std::string shownText(const VStr64 &setting) {
  std::string text = nameText(setting);
  // A text of 1024 bytes or more is cut to 1023, which leaves room for the closing zero within the
  // limit; 1023 bytes pass unchanged.
  if (text.size() >= kShownTextBytes) text.resize(kShownTextBytes - 1);
  return text;
}

int32_t generateCallback(WinMsg *message) {
  if (!message) return 0;
  if (endsOn(message, true)) return -1;
  WindowHandle *requester = message->window;
  auto *dialog = recordOf<GenerateDialog>(requester);
  if (message->type != WINMSG_CONTROL || !dialog) return 0;
  // The first test matters for the contents dialog, which has no switches and leaves both
  // identifiers at 0.
  if (dialog->headings && message->id == dialog->headings) {
    enableControl(requester, dialog->emptyHeadings, switchedOn(requester, dialog->headings));
    return 0;
  }
  // A choice in a pop-up copies the style's name into the text control beside it. Since the
  // command is built from that text, a choice not copied here would have no effect.
  for (const StyleChoice &choice : dialog->styles) {
    if (message->id != choice.popup) continue;
    VStr64 name{};
    if (VLM_GetCurrentStyle(choice.list, chosenRow(requester, choice.popup), reinterpret_cast<VStr *>(&name),
                            sizeof name.text))
      putText(requester, choice.text, nameText(name));
  }
  return 0;
}

const char *switchWord(bool on) { return on ? "TRUE" : "FALSE"; }

// The switches' words: include-empty-headings only when headings are on,
// so that its stored value stays as it was.
void addSwitches(CommandLine &line, WindowHandle *requester, const GenerateDialog &dialog) {
  // With headings off the command holds just INCLUDEHEADINGS FALSE; with them on it also holds
  // INCLUDEEMPTYHEADINGS and its own TRUE or FALSE.
  const bool headings = switchedOn(requester, dialog.headings);
  line.word("INCLUDEHEADINGS").word(switchWord(headings));
  if (headings) line.word("INCLUDEEMPTYHEADINGS").word(switchWord(switchedOn(requester, dialog.emptyHeadings)));
}

void addStyles(CommandLine &line, WindowHandle *requester, const GenerateDialog &dialog) {
  // Reads the text controls and not the pop-ups, so a style name typed by hand counts as much as a
  // chosen one.
  for (const StyleChoice &choice : dialog.styles)
    line.word(choice.keyword).word(textIn(requester, choice.text).c_str());
}

std::string languageWordOf(WindowHandle *requester, uint16_t id, List *languages) {
  // No chosen language, a row with an empty name and a name that gives no native text all come out
  // as the word DEFAULT, so the command never carries an empty language.
  VStr64 name{};
  if (!VLM_GetCurrentLanguage(languages, chosenRow(requester, id), reinterpret_cast<VStr *>(&name), sizeof name.text) ||
      !name.length)
    return "DEFAULT";
  const std::string native = nameText(name);
  return native.empty() ? "DEFAULT" : native;
}

void freeGenerateLists(GenerateDialog &dialog) {
  // A list is still NULL if showStyles did not make it, so each is tested before it is freed.
  for (StyleChoice &choice : dialog.styles)
    if (choice.list) VLM_FreeStyleList(choice.list);
  if (dialog.languages) VLM_FreeLanguageList(dialog.languages);
}

// Runs a generate dialog whose controls are shown; on OK or Generate the
// Set command `set` builds, then on Generate the Generate command.
template <class BuildSet>
void runGenerate(WindowHandle *requester, GenerateDialog &dialog, const char *generate, BuildSet set) {
  const uint16_t ended = runDialog(requester, generateCallback, &dialog);
  // The Set command reads the controls, so it has to run before the requester is freed. It also
  // precedes the Generate command, which takes no arguments of its own and so depends on the
  // settings just stored. OK stores them without generating.
  if (ended == kConfirm || ended == kGenerate) {
    set();
    if (ended == kGenerate) CommandLine(generate).run();
  }
  // The requester goes before the lists its pop-ups show. This ends what openGenerate began, so a
  // caller must not free either of them again.
  TV_FreeRequester(requester);
  freeGenerateLists(dialog);
}

// A generate dialog of the current window, its record filled; NULL when
// there is no window or no requester.
WindowHandle *openGenerate(uint16_t id, GenerateDialog &dialog) {
  DWindow *window = CurDWindow;
  if (!window || !window->document) return nullptr;
  WindowHandle *requester = TV_CreateRequester(vlmApp, id);
  if (!requester) return nullptr;
  dialog.document = window->document;
  dialog.element = window->layoutelement ? window->layoutelement : &window->document->le;
  // The window keeps a pointer to the caller's record, which therefore has to outlive the
  // requester. The caller fills in the styles, switches and languages before it starts the dialog
  // with runGenerate.
  TV_SetWindowAttr(requester, WINATTR_UserPointer, &dialog, TAG_END);
  return requester;
}

}  // namespace

// ================================================================ figures

int32_t insertfigure_callback(WinMsg *message) {
  if (!message) return 0;
  if (endsOn(message, false)) return -1;
  WindowHandle *requester = message->window;
  auto *dialog = recordOf<FigureTypesDialog>(requester);
  if (message->type == WINMSG_CONTROL && message->id == 11 && dialog) {
    // The second dialog runs to its end before this returns. Types may have been added, renamed or
    // deleted in it, so the list is refilled whichever button closed it.
    defineFigureTypes(dialog->document);
    refillTypes(requester, *dialog);
  }
  return 0;
}

void Rinsert_figure(void) {
  DWindow *window = CurDWindow;
  if (!window || !window->document) return;
  WindowHandle *requester = TV_CreateRequester(vlmApp, REQ_INSERTFIGURE);
  if (!requester) return;
  FigureTypesDialog dialog{window->document, VLM_CreateFigureTypeList(window->document)};
  TV_SetWindowAttr(requester, WINATTR_UserPointer, &dialog, TAG_END);
  // The first type is chosen from the start, so OK works at once whenever the document has a type;
  // with an empty list there is no chosen type and nothing is inserted.
  showList(requester, 10, dialog.types, 0);
  std::string word = selectedWordOf(dialog.document);
  // The selected word is the first suggestion for the name, then the program's own offered text,
  // then an empty field if that text is missing.
  if (word.empty()) word = programText(STR_FIGUREOFFERED) ? programText(STR_FIGUREOFFERED) : "";
  putText(requester, 20, word);
  // The type is looked up again after the dialog has ended, because the list may have been
  // refilled meanwhile by the type dialog opened from it.
  if (runDialog(requester, insertfigure_callback, &dialog) == kConfirm)
    if (FigureType *type = chosenType(requester, dialog))
      CommandLine("INSERTFIGURE")
          .word("NAME")
          .word(textIn(requester, 20).c_str())
          .word("TYPE")
          .word(nameText(type->name).c_str())
          .run();
  TV_FreeRequester(requester);
  VLM_FreeFigureTypeList(dialog.types);
}

void Rinsert_figurenumber(void) { figureNumberDialog(REQ_INSERTFIGURENUMBER, 27, "FIGURENUM"); }

void Rinsert_figurepage(void) { figureNumberDialog(REQ_INSERTFIGUREPAGE, 25, "FIGURE"); }

void Rinsert_figurename(void) {
  DWindow *window = CurDWindow;
  if (!window || !window->document) return;
  WindowHandle *requester = TV_CreateRequester(vlmApp, REQ_INSERTFIGURENAME);
  if (!requester) return;
  List *figures = VLM_CreateFigureList(window->document);
  // Unlike the other dialogs, this one is not opened at all without a list; the requester already
  // made must be freed on the way out.
  if (!figures) {
    TV_FreeRequester(requester);
    return;
  }
  showList(requester, 10, figures, VLM_SetCurrentFigure(figures));
  if (runDialog(requester, plainDialog, nullptr) == kConfirm)
    if (const uintptr_t value = rowValue(rowAt(figures, chosenRow(requester, 10))))
      CommandLine("INSERTNAME").word("FIGURE").word(decimal(static_cast<uint32_t>(value & ~kFigureRow)).c_str()).run();
  TV_FreeRequester(requester);
  VLM_FreeFigureList(figures);
}

void update_definefiguretypes(WindowHandle *requester) {
  auto *dialog = recordOf<FigureTypesDialog>(requester);
  if (!dialog) return;
  void *row = rowAt(dialog->types, chosenRow(requester, 10));
  const auto *type = reinterpret_cast<const FigureType *>(rowValue(row));
  // The type with id 0 can be neither edited nor deleted, but its marks may still be listed, so
  // button 8 needs only a row. The callback repeats the id test before it acts.
  const bool editable = type && type->id != 0;
  enableControl(requester, 6, editable);
  enableControl(requester, 7, editable);
  enableControl(requester, 8, row != nullptr);
}

int32_t definefiguretypes_callback(WinMsg *message) {
  if (!message) return 0;
  if (endsOn(message, false)) return -1;
  WindowHandle *requester = message->window;
  auto *dialog = recordOf<FigureTypesDialog>(requester);
  if (message->type != WINMSG_CONTROL || !dialog) return 0;
  // Fetched before the switch and used only within it. After a change the list is refilled, and
  // the buttons are set from a fresh lookup and not from this pointer.
  FigureType *type = chosenType(requester, *dialog);
  bool changed = false;
  switch (message->id) {
    case 5: changed = edit_figuretype(requester, nullptr) != 0; break;
    case 6:
      if (type && type->id) changed = edit_figuretype(requester, type) != 0;
      break;
    case 7:
      if (type && type->id) {
        CommandLine("DELETEFIGURETYPE").word("TYPEID").word(decimal(type->id).c_str()).run();
        changed = true;
      }
      break;
    case 8:
      // Does not count as a change: deleting marks leaves the rows of the type list as they are,
      // so no refill follows.
      if (type) edit_figuremarks(requester, dialog->document, type);
      break;
    case 10: update_definefiguretypes(requester); break;
    default: break;
  }
  if (changed) {
    // Refilling may put another type at the chosen position, or leave none, so the buttons are
    // worked out again straight after it.
    refillTypes(requester, *dialog);
    update_definefiguretypes(requester);
  }
  return 0;
}

namespace {

void defineFigureTypes(Document *document) {
  if (!document) return;
  WindowHandle *requester = TV_CreateRequester(vlmApp, REQ_DEFINEFIGURETYPES);
  if (!requester) return;
  // Built once, before the types are listed; the refills while the dialog is open only update the
  // list. The marks dialog opened from here reads its rows from the entries of the chosen type.
  VLM_BuildFigureCache(document);
  FigureTypesDialog dialog{document, VLM_CreateFigureTypeList(document)};
  TV_SetWindowAttr(requester, WINATTR_UserPointer, &dialog, TAG_END);
  showList(requester, 10, dialog.types, VLM_SetCurrentFigureType(dialog.types, nullptr));
  const char *offered = programText(STR_FIGUREOFFERED);
  putText(requester, 20, offered ? offered : "");
  update_definefiguretypes(requester);
  // The result is ignored because every button has issued its command at once. OK, Cancel and the
  // close box therefore do the same, and Cancel takes nothing back.
  runDialog(requester, definefiguretypes_callback, &dialog);
  TV_FreeRequester(requester);
  VLM_FreeFigureTypeList(dialog.types);
}

}  // namespace

void Rdefine_figuretypes(void) {
  if (CurDWindow) defineFigureTypes(CurDWindow->document);
}

int32_t edit_figuretype(WindowHandle *, FigureType *type) {
  WindowHandle *requester = TV_CreateRequester(vlmApp, REQ_FIGURETYPE);
  if (!requester) return 0;
  // A new type is offered the name its undo step bears.
  const char *offered = programText(STR_UNDO_NEWFIGURETYPE);
  putText(requester, 10, type ? nameText(type->name) : std::string(offered ? offered : ""));
  int32_t issued = 0;
  if (runDialog(requester, plainDialog, nullptr) == kConfirm) {
    const std::string name = textIn(requester, 10);
    // A name that is empty or all spaces issues nothing and gives 0, so the calling dialog does
    // not refill its list. A given type is renamed by its id; without one a new type is made.
    if (!blank(name)) {
      if (type)
        CommandLine("EDITFIGURETYPE")
            .word("NAME")
            .word(name.c_str())
            .word("TYPEID")
            .word(decimal(type->id).c_str())
            .run();
      else
        CommandLine("NEWFIGURETYPE").word("NAME").word(name.c_str()).run();
      issued = 1;
    }
  }
  TV_FreeRequester(requester);
  return issued;
}

int32_t figuremarklistsort(void *a, void *b) {
  // The values are unsigned and as wide as a pointer, so they are compared and not subtracted: 2 -
  // 5 would wrap round to a huge number instead of giving a negative one.
  const uintptr_t first = rowValue(a), second = rowValue(b);
  return first < second ? -1 : first > second ? 1 : 0;
}

int32_t editfiguremarks_callback(WinMsg *message) { return marksCallback(message); }

// Listed only over the dialog that chose the type.
int32_t edit_figuremarks(WindowHandle *parent, Document *document, FigureType *type) {
  if (!parent || !document || !type) return 0;
  const auto fill = [type](MarksDialog &dialog) {
    // A first pass finds the largest number, since both number columns share one width. With
    // figure numbers up to 12 and sequences up to 7, both columns become 24 wide.
    uint32_t largest = 1;
    for (void *node = TV_FirstNode(type->figures); node; node = TV_NextNode(node)) {
      const auto *figure = static_cast<const FigureEntry *>(node);
      largest = std::max({largest, figure->number, figure->sequence});
    }
    dialog.numbers = numberColumnWidth(largest);
    for (void *node = TV_FirstNode(type->figures); node; node = TV_NextNode(node)) {
      const auto *figure = static_cast<const FigureEntry *>(node);
      const std::string number = decimal(figure->number), sequence = decimal(figure->sequence);
      // Two limits apply: the length is held to FIGURE_NAMESIZE, so that no more than the entry's
      // name field is read, and the native text is held to kMarkNameBytes.
      const std::string name =
          nativeRowName(figure->name, std::min<uint32_t>(figure->namelength, FIGURE_NAMESIZE), kMarkNameBytes);
      const std::string location = locationOf(figure->place);
      // The order of the items is fixed by sizeFigureColumns, which sets the widths of items 3 and
      // 4. The empty record at the end closes the row.
      NodeRecord items[] = {rowText(number), rowText(sequence), rowIndent(kFigureRowGap),
                            rowText(name),   rowText(location), NodeRecord{}};
      items[0].width = items[1].width = dialog.numbers;
      items[0].align = items[1].align = NRALIGN_RIGHT;
      // The figure's number is stored twice: as the row's value, by which the rows are sorted, and
      // at the start of the node, where runMarks finds it for the deletion.
      if (void *row = TV_CreateNode(vlmApp, sizeof(FigureMarkRow), NODEATTR_Record, items, NODEATTR_UserData,
                                    uintptr_t{figure->number}, TAG_END)) {
        static_cast<FigureMarkRow *>(row)->number = figure->number;
        TV_AddNodeTail(dialog.rows, row);
      }
    }
    TV_SortListFunc(dialog.rows, figuremarklistsort);
  };
  return runMarks(REQ_FIGUREMARKS, editfiguremarks_callback, type->name, sizeFigureColumns, fill, [](uint32_t number) {
    CommandLine("DELETEFIGUREMARK").word("MARKID").word(decimal(number).c_str()).run();
  });
}

// ================================================================= index

int32_t insertindexmark_callback(WinMsg *message) {
  if (!message) return 0;
  if (endsOn(message, false)) return -1;
  WindowHandle *requester = message->window;
  // The list control shows a copy of the rows: the dialog keeps its own.
  auto *topics = reinterpret_cast<List *>(TV_GetWindowAttr(requester, WINATTR_UserPointer));
  if (message->type == WINMSG_CONTROL && message->id == 11 && topics)
    putText(requester, 10, topicNameAt(topics, static_cast<int32_t>(message->data)));
  return 0;
}

void Rinsert_indexmark(void) {
  DWindow *window = CurDWindow;
  if (!window || !window->document) return;
  Document *document = window->document;
  // Needs exactly one text selection: the page shown below is taken from the first selection,
  // which this test guarantees to exist.
  if (TV_CountNodes(document->textselections) != 1) return;
  WindowHandle *requester = TV_CreateRequester(vlmApp, REQ_INDEXTOPIC);
  if (!requester) return;
  List *topics = VLM_CreateIndexTopicList(document, 0);
  TV_SetWindowAttr(requester, WINATTR_UserPointer, topics, TAG_END);
  // The first topic is marked in the list, but the name field gets the selected word. Only a later
  // choice in the list copies a topic's name into that field.
  showList(requester, 11, topics, 0);
  putText(requester, 10, selectedWordOf(document));
  char page[VLM_PAGENAME_SIZE];
  VLM_BuildTextSelectPageString(static_cast<TextSelect *>(TV_FirstNode(document->textselections)), page);
  putText(requester, 20, page);
  if (runDialog(requester, insertindexmark_callback, nullptr) == kConfirm) {
    // The command is built from the name field alone, so the topic may be one picked from the list
    // or a name that is not in it.
    const std::string topic = textIn(requester, 10);
    if (!blank(topic)) CommandLine("INSERTINDEXMARK").word("TOPIC").word(topic.c_str()).run();
  }
  // The topic list belongs to this function, so the control gives it up before the requester is
  // freed, and the list itself goes last.
  TV_SetReqObjAttr(requester, 11, CTRLATTR_List, nullptr, TAG_END);
  TV_FreeRequester(requester);
  if (topics) VLM_FreeIndexTopicList(topics);
}

int32_t edittopic_callback(WinMsg *message) { return plainDialog(message); }

int32_t edit_topic(WindowHandle *, Document *document, IndexTopic *topic) {
  if (!document) return 0;
  WindowHandle *requester = TV_CreateRequester(vlmApp, REQ_INDEXTOPIC);
  if (!requester) return 0;
  // The same requester serves for inserting a mark. Naming a topic needs neither its topic list
  // (11) nor its page text (20), so both are hidden.
  for (const uint16_t id : {11, 20}) TV_SetReqObjAttr(requester, id, CTRLATTR_Hidden, 1, TAG_END);
  if (topic) putText(requester, 10, nameText(topic->name));
  int32_t issued = 0;
  if (runDialog(requester, edittopic_callback, nullptr) == kConfirm) {
    const std::string name = textIn(requester, 10);
    if (!blank(name)) {
      if (topic)
        CommandLine("EDITINDEXTOPIC")
            .word("NAME")
            .word(name.c_str())
            .word("TOPICID")
            .word(decimal(topic->id).c_str())
            .run();
      else
        CommandLine("NEWINDEXTOPIC").word(name.c_str()).run();
      issued = 1;
    }
  }
  TV_FreeRequester(requester);
  return issued;
}

// The candidates are in control 20 and the source topic's name in 10,
// which a choice leaves as it is.
int32_t editxref_callback(WinMsg *message) { return plainDialog(message); }

int32_t edit_xref(WindowHandle *, Document *document, IndexTopic *topic, IndexXRef *xref) {
  if (!document || !topic) return 0;
  WindowHandle *requester = TV_CreateRequester(vlmApp, REQ_INDEXXREF);
  if (!requester) return 0;
  List *candidates = VLM_CreateIndexTopicListX(document, topic, xref, 0);
  putText(requester, 10, nameText(topic->name));
  int32_t row = -1;
  // When a reference is edited, its present target is chosen beforehand. If that target cannot be
  // found the row stays -1, as it does for a new reference.
  if (xref)
    if (IndexTopic *target = VLM_FindIndexTopic(document, xref->target))
      row = VLM_SetCurrentIndexTopic(candidates, reinterpret_cast<const VStr *>(&target->name));
  showList(requester, 20, candidates, row);
  int32_t issued = 0;
  if (runDialog(requester, editxref_callback, nullptr) == kConfirm) {
    // Without a chosen target nothing is issued, so an existing reference is not deleted unless
    // there is another to take its place.
    if (auto *target = reinterpret_cast<IndexTopic *>(rowValue(rowAt(candidates, chosenRow(requester, 20))))) {
      // Editing a reference is done as two commands, deleting the old one and making a new one
      // from the same topic. Its id is read before the first command runs, and xref is not used
      // after that.
      if (xref) CommandLine("DELETEINDEXXREF").word("XREFID").word(decimal(xref->xrefid).c_str()).run();
      CommandLine("NEWINDEXXREF")
          .word("TOPICID")
          .word(decimal(topic->id).c_str())
          .word("TOPICXREFID")
          .word(decimal(target->id).c_str())
          .run();
      issued = 1;
    }
  }
  TV_SetReqObjAttr(requester, 20, CTRLATTR_List, nullptr, TAG_END);
  TV_FreeRequester(requester);
  if (candidates) VLM_FreeIndexTopicList(candidates);
  return issued;
}

void update_defineindextopics(WindowHandle *requester) {
  auto *dialog = recordOf<TopicsDialog>(requester);
  if (!dialog) return;
  const IndexTopicRow *row = chosenTopicRow(requester, *dialog);
  // A row is either a topic or one of its cross-references. Both can be edited and deleted, but
  // only a topic row can list marks (4) or be given a new reference (9).
  const bool topicRow = row && !row->xref;
  enableControl(requester, 6, row != nullptr);
  enableControl(requester, 7, row != nullptr);
  enableControl(requester, 4, topicRow);
  enableControl(requester, 9, topicRow);
}

int32_t defineindex_callback(WinMsg *message) {
  if (!message) return 0;
  if (endsOn(message, false)) return -1;
  WindowHandle *requester = message->window;
  auto *dialog = recordOf<TopicsDialog>(requester);
  if (message->type != WINMSG_CONTROL || !dialog) return 0;
  const IndexTopicRow *row = chosenTopicRow(requester, *dialog);
  // For a cross-reference row this is the topic the reference starts from, which edit_xref needs
  // as its source.
  IndexTopic *topic = row ? row->topic : nullptr;
  bool changed = false;
  switch (message->id) {
    case 4:
      if (row && !row->xref) edit_indexmarks(requester, dialog->document, topic);
      break;
    case 5:
      // With a row chosen and the qualifier up, New adds a cross-reference to the row's topic;
      // with the qualifier down, or with no row, it makes a new topic. Button 8 makes a topic in
      // either case.
      changed = !(message->qualifiers & kNewTopicQualifier) && row
                    ? edit_xref(requester, dialog->document, topic, nullptr) != 0
                    : edit_topic(requester, dialog->document, nullptr) != 0;
      break;
    case 8: changed = edit_topic(requester, dialog->document, nullptr) != 0; break;
    case 6:
      if (row && row->xref)
        changed = edit_xref(requester, dialog->document, topic, row->xref) != 0;
      else if (row)
        changed = edit_topic(requester, dialog->document, topic) != 0;
      break;
    case 7:
      // The kind of row decides the command: a reference is deleted by its own id and leaves the
      // topic in place, while a topic row deletes the topic.
      if (row && row->xref)
        CommandLine("DELETEINDEXXREF").word("XREFID").word(decimal(row->xref->xrefid).c_str()).run();
      else if (row)
        CommandLine("DELETEINDEXTOPIC").word("TOPICID").word(decimal(topic->id).c_str()).run();
      changed = row != nullptr;
      break;
    case 9:
      if (row) changed = edit_xref(requester, dialog->document, topic, nullptr) != 0;
      break;
    case 10: update_defineindextopics(requester); break;
    default: break;
  }
  if (changed) {
    // The position must be read before the list is detached. It is then held within the new count
    // as in refillTypes: position 6 of a list shrunk to 5 rows becomes 4, and an empty list gives
    // -1.
    const int32_t position = chosenRow(requester, 10);
    TV_SetReqObjAttr(requester, 10, CTRLATTR_List, nullptr, TAG_END);
    VLM_UpdateIndexTopicList(dialog->topics);
    const auto count = static_cast<int32_t>(TV_CountNodes(dialog->topics));
    showList(requester, 10, dialog->topics, position < count ? position : count - 1);
    update_defineindextopics(requester);
  }
  return 0;
}

void Rdefine_indextopics(void) {
  DWindow *window = CurDWindow;
  if (!window || !window->document) return;
  WindowHandle *requester = TV_CreateRequester(vlmApp, REQ_DEFINEINDEXTOPICS);
  if (!requester) return;
  VLM_BuildIndexCache(window->document);
  TopicsDialog dialog{window->document, VLM_CreateIndexTopicList(window->document, 1)};
  TV_SetWindowAttr(requester, WINATTR_UserPointer, &dialog, TAG_END);
  showList(requester, 10, dialog.topics, -1);
  update_defineindextopics(requester);
  // As with the figure types, the buttons have already issued their commands, so how the dialog
  // ended makes no difference.
  runDialog(requester, defineindex_callback, &dialog);
  TV_SetReqObjAttr(requester, 10, CTRLATTR_List, nullptr, TAG_END);
  TV_FreeRequester(requester);
  if (dialog.topics) VLM_FreeIndexTopicList(dialog.topics);
}

int32_t editindexmarks_callback(WinMsg *message) { return marksCallback(message); }

int32_t edit_indexmarks(WindowHandle *, Document *document, IndexTopic *topic) {
  if (!document || !topic) return 0;
  const auto fill = [topic](MarksDialog &dialog) {
    // Starts at 1 so that a topic without marks still gets a valid column width. The whole list is
    // measured before any row is built, because each row stores that width.
    uint32_t largest = 1;
    for (void *node = TV_FirstNode(topic->marks); node; node = TV_NextNode(node))
      largest = std::max(largest, static_cast<const IndexMarkEntry *>(node)->number);
    dialog.numbers = numberColumnWidth(largest);
    for (void *node = TV_FirstNode(topic->marks); node; node = TV_NextNode(node)) {
      const auto *mark = static_cast<const IndexMarkEntry *>(node);
      const std::string number = decimal(mark->number), location = locationOf(mark->place);
      // Item 1 has to stay the location: sizeIndexColumns widens it and the sort below orders the
      // rows by it.
      NodeRecord items[] = {rowText(number), rowText(location), NodeRecord{}};
      items[0].width = dialog.numbers;
      items[0].align = NRALIGN_RIGHT;
      if (void *row = TV_CreateNode(vlmApp, sizeof(IndexMarkRow), NODEATTR_Record, items, NODEATTR_UserData,
                                    uintptr_t{mark->number}, TAG_END)) {
        *static_cast<IndexMarkRow *>(row) = IndexMarkRow{mark->number, mark->place};
        TV_AddNodeTail(dialog.rows, row);
      }
    }
    // By where the marks stand, without case.
    TV_SortListField(dialog.rows, SORT_ASCENDING, SORT_NOCASE, 1);
  };
  return runMarks(REQ_INDEXMARKS, editindexmarks_callback, topic->name, sizeIndexColumns, fill,
                  [](uint32_t number) { CommandLine("DELETEINDEXMARK").word(decimal(number).c_str()).run(); });
}

// ============================================================ generating

int32_t generateindex_callback(WinMsg *message) { return generateCallback(message); }
int32_t generatetoc_callback(WinMsg *message) { return generateCallback(message); }
int32_t generatetof_callback(WinMsg *message) { return generateCallback(message); }

void Rgenerate_index(void) {
  GenerateDialog dialog;
  WindowHandle *requester = openGenerate(REQ_GENERATEINDEX, dialog);
  if (!requester) return;
  IndexSettings &settings = dialog.document->index;
  // The switches' identifiers must be set before showSwitches and the dialog use them; left at 0
  // they would mean that the dialog has no switches.
  dialog.headings = 21;
  dialog.emptyHeadings = 22;
  // Each entry names a pop-up, the text control beside it, the keyword for the command and the
  // setting shown. The lists are still NULL until showStyles makes them.
  dialog.styles = {{30, 31, "TITLESTYLE", &settings.titlestyle},
                   {32, 33, "HEADINGSTYLE", &settings.headingstyle},
                   {34, 35, "TOPICSTYLE", &settings.topicstyle}};
  putText(requester, 20, shownText(settings.title));
  showSwitches(requester, dialog, settings.includeheadings, settings.includeemptyheadings);
  showStyles(requester, dialog);
  dialog.languages = VLM_CreateLanguageList(dialog.element, 1);
  TV_SetReqObjAttr(requester, 40, CTRLATTR_List, dialog.languages, CTRLATTR_Current,
                   VLM_SetCurrentLanguage(dialog.languages, reinterpret_cast<const VStr *>(&settings.language)),
                   TAG_END);
  // The separators are shown with escapes, so that a tab stays visible and editable as text and
  // goes back into the command in the same form.
  putText(requester, 41, escapedText(settings.aftertopic));
  putText(requester, 42, escapedText(settings.betweenpagenumbers));
  putText(requester, 43, escapedText(settings.beforexref));
  // The controls are read only when the dialog has ended with OK or Generate. Capturing by
  // reference is enough, since runGenerate calls the function before it returns and while the
  // requester still exists.
  runGenerate(requester, dialog, "GENERATEINDEX", [&] {
    CommandLine line("SETINDEX");
    line.word("TITLE").word(textIn(requester, 20).c_str());
    addSwitches(line, requester, dialog);
    addStyles(line, requester, dialog);
    line.word("LANGUAGE").word(languageWordOf(requester, 40, dialog.languages).c_str());
    line.word("AFTERTOPIC").word(textIn(requester, 41).c_str());
    line.word("BETWEENPAGENUMBERS").word(textIn(requester, 42).c_str());
    line.word("BEFOREXREF").word(textIn(requester, 43).c_str());
    line.run();
  });
}

void Rgenerate_toc(void) {
  GenerateDialog dialog;
  WindowHandle *requester = openGenerate(REQ_GENERATETOC, dialog);
  if (!requester) return;
  ContentsSettings &settings = dialog.document->contents;
  // The contents have a single style and no heading switches, so both switch identifiers stay 0
  // and the command is built without addSwitches.
  dialog.styles = {{20, 21, "TITLESTYLE", &settings.titlestyle}};
  putText(requester, 10, shownText(settings.title));
  showStyles(requester, dialog);
  putText(requester, 22, shownText(settings.styleprefix));
  runGenerate(requester, dialog, "GENERATETOC", [&] {
    CommandLine line("SETTOC");
    line.word("TITLE").word(textIn(requester, 10).c_str());
    addStyles(line, requester, dialog);
    line.word("STYLEPREFIX").word(textIn(requester, 22).c_str());
    line.run();
  });
}

void Rgenerate_tof(void) {
  GenerateDialog dialog;
  WindowHandle *requester = openGenerate(REQ_GENERATETOF, dialog);
  if (!requester) return;
  FigureListSettings &settings = dialog.document->figurelist;
  dialog.headings = 12;
  dialog.emptyHeadings = 13;
  // The same entries as for the index, with other controls and with ITEMSTYLE in place of
  // TOPICSTYLE.
  dialog.styles = {{20, 21, "TITLESTYLE", &settings.titlestyle},
                   {22, 23, "HEADINGSTYLE", &settings.headingstyle},
                   {24, 25, "ITEMSTYLE", &settings.itemstyle}};
  putText(requester, 11, shownText(settings.title));
  showSwitches(requester, dialog, settings.includeheadings, settings.includeemptyheadings);
  showStyles(requester, dialog);
  // SETTOF carries the title, the switches and the styles in one command, and GENERATETOF follows
  // only if the dialog ended with Generate.
  runGenerate(requester, dialog, "GENERATETOF", [&] {
    CommandLine line("SETTOF");
    line.word("TITLE").word(textIn(requester, 11).c_str());
    addSwitches(line, requester, dialog);
    addStyles(line, requester, dialog);
    line.run();
  });
}
