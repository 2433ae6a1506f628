// Object styles as a person uses them: applied from the object-style menu,
// made, edited, deleted, appended and saved in Define Object Styles and the
// style-name dialog; the selected object's own information; and Line and
// Fill on the whole selection with a live preview. Every change is a
// command line, so that it is recorded, repeatable and undone as usual.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "paint/paint.h"
#include "styles/styles.h"
#include "text/text.h"
#include "windows/windows.h"  // for DWindow

using namespace talvenor::vlm;

namespace {

namespace objectstyles {

constexpr uint16_t kMenuBase = 52000;
constexpr uint16_t kShift = 0x2;

// Define Object Styles; the text styles dialog shares its layout.
constexpr uint16_t kDefineRequester = 1044;
constexpr uint16_t kClose = 1, kCloseToo = 2, kFromSelection = 4, kNew = 5, kEdit = 6, kDelete = 7, kAppend = 8,
                   kSaveDefault = 9, kSaveChosen = 10, kKindPopup = 11, kStyleList = 12, kElementPopup = 15,
                   kSummary = 20;

// The style-name dialog.
constexpr uint16_t kNameRequester = 3038;
constexpr uint16_t kOK = 1, kCancel = 2, kNameField = 10, kLineFillButton = 20;

constexpr uint16_t kStrings = 101, kNewStyleName = 64, kAppendTitle = 159, kSaveTitle = 160, kPathTooLong = 960;

// A chosen style file's path must fit the 256 bytes the command keeps with
// its terminator: a longer one is refused, since a cut path names another
// file.
constexpr size_t kStylePathBytes = 256;

// The preview capture's name; it never reaches the Undo menu.
constexpr char kPreviewName[] = "1";

const char *stringOf(uint16_t id) {
  const char *text = TV_GetString(vlmApp, kStrings, id);
  return text ? text : "";
}

void setAttr(WindowHandle *requester, uint16_t id, uint32_t attribute, uintptr_t value) {
  TV_SetReqObjAttr(requester, id, attribute, value, TAG_END);
}

// A fill/stroke record of its own, freed with the scope.
struct RecordFree {
  void operator()(FillStrokeEdit *record) const { TV_MFree(record); }
};
using Record = std::unique_ptr<FillStrokeEdit, RecordFree>;

Record newRecord() {
  Record record(static_cast<FillStrokeEdit *>(TV_MAlloc(vlmApp, sizeof(FillStrokeEdit))));
  if (record) VLM_DefaultFillStrokeEdit(record.get());
  return record;
}

// A style's captured commands parsed over the defaults, its colours looked
// up from `element`.
void parseStyle(const StyleTag &style, LayoutElement *element, FillStrokeEdit &record) {
  uint32_t length = 0;
  const uint8_t *stream = tagStream(&style, &length);
  VLM_ParseFillStrokeEdit(element, nullptr, nullptr, &record, nullptr, &record.fill, &record.fill.colors[0], stream,
                          length);
}

// Only what the record defines is shown and issued: every part it does
// not define counts as mixed.
void markUndefinedMixed(FillStrokeEdit &record) { record.mixedflags = ~record.contentflags; }

// The target words of the paint issued into a style and onto the objects.
char kObjectWord[] = "OBJECT";
char kStyleTagWord[] = "STYLETAG";
char *osarray[] = {kObjectWord, kStyleTagWord};
char *farray[] = {kObjectWord};

// The paint of a record captured into the style BEGINSTYLETAG opens.
void captureStylePaint(FillStrokeEdit &record) {
  CommandLine("BEGINSTYLETAG").run();
  Rsetfsfill(&record, 2, osarray);
  Rsetfsstroke(&record, 2, osarray);
  CommandLine("ENDSTYLETAG").run();
}

// A path made for a command, kept as a string; none when it could not be
// made (an empty path names the current document and is kept).
std::optional<std::string> takePath(char *path) {
  if (!path) return std::nullopt;
  std::string kept = path;
  TV_FreeString(path);
  return kept;
}

// A style-file command on a chosen path: 1 when it was issued; a path too
// long for the command is refused with an alert.
int32_t styleFileCommand(WindowHandle *parent, const char *command, const std::string &path) {
  if (path.empty()) return 0;
  if (path.size() >= kStylePathBytes) {
    TV_AlertRequesterA(vlmApp, parent, ALERT_ERROR, stringOf(kPathTooLong), programText(STR_OK), nullptr);
    return 0;
  }
  CommandLine(command).word("OBJECT").word("FILE").word(path.c_str()).run();
  return 1;
}

// ------------------------------------------------------------ the define dialog

struct DefineDialog {
  WindowHandle *parent;
  LayoutElement *target;  // where new styles go
  List *elements;
  List *styles;
  WindowHandle *requester;
};

DefineDialog *dialogOf(WindowHandle *requester) {
  return requester ? reinterpret_cast<DefineDialog *>(TV_GetWindowAttr(requester, WINATTR_UserData)) : nullptr;
}

StyleTag *styleAt(const DefineDialog &dialog, int32_t row) {
  void *node = row >= 0 ? TV_FindNodePos(dialog.styles, row) : nullptr;
  return node ? reinterpret_cast<StyleTag *>(TV_GetNodeAttr(node, NODEATTR_UserData)) : nullptr;
}

std::vector<int32_t> chosenRows(WindowHandle *requester) {
  std::vector<int32_t> rows;
  const auto *array =
      reinterpret_cast<const int32_t *>(TV_GetReqObjAttr(requester, kStyleList, CTRLATTR_SelectionArray));
  for (; array && *array >= 0; ++array) rows.push_back(*array);
  return rows;
}

// Every chosen style is found before the first goes, so that the rows
// still name the styles they named when the user chose them.
bool deleteChosen(DefineDialog &dialog) {
  std::vector<StyleTag *> chosen;
  for (int32_t row : chosenRows(dialog.requester))
    if (StyleTag *style = styleAt(dialog, row)) chosen.push_back(style);
  bool deleted = false;
  for (StyleTag *style : chosen) deleted = delete_objectstyle(style) != 0 || deleted;
  return deleted;
}

void chooseTarget(DefineDialog &dialog) {
  const auto row = static_cast<int32_t>(TV_GetReqObjAttr(dialog.requester, kElementPopup, CTRLATTR_Current));
  void *node = row >= 0 ? TV_FindNodePos(dialog.elements, row) : nullptr;
  if (auto *element = node ? reinterpret_cast<LayoutElement *>(TV_GetNodeAttr(node, NODEATTR_UserData)) : nullptr)
    dialog.target = element;
}

void freeDialog(DefineDialog &dialog) {
  if (dialog.requester) {
    setAttr(dialog.requester, kStyleList, CTRLATTR_List, 0);
    setAttr(dialog.requester, kElementPopup, CTRLATTR_List, 0);
  }
  if (dialog.elements) TV_FreeList(dialog.elements);
  VLM_FreeStyleList(dialog.styles);
  TV_FreeRequester(dialog.requester);
}

// ------------------------------------------------------------ line and fill

// What the apply button of Line and Fill hands back to the selection.
struct Preview {
  void *page;
  UndoCapture *capture;
};

void applyPreview(LayoutElement *, FillStrokeEdit *record, void *context) {
  auto *preview = static_cast<Preview *>(context);
  objectlinefill_apply(preview->page, record, &preview->capture);
}

}  // namespace objectstyles

}  // namespace

using namespace objectstyles;

// ============================================================ the menu

void execute_objectstylesmenu(uint16_t id, uint16_t qualifiers) {
  DWindow *window = CurDWindow;
  List *entries = gd ? gd->stylelists[1] : nullptr;  // the object styles' menu list
  if (!window || !window->document || id < kMenuBase || !entries) return;
  void *node = TV_FindNodePos(entries, id - kMenuBase);
  if (!node) return;
  auto *style = reinterpret_cast<StyleTag *>(TV_GetNodeAttr(node, NODEATTR_UserData));
  if (qualifiers & kShift) {
    if (style)
      edit_objectstyle(window->window, style);
    else
      Rdefine_objectstyles();
    return;
  }
  // One answer to the locked-object question serves the whole action.
  CommandLine("BEGINLOCKCAPTURE").run();
  if (!style) {
    CommandLine("SETOBJECTSTYLE").word("").word("OBJECT").run();
    CommandLine("ENDLOCKCAPTURE").run();
    return;
  }
  const std::string name = nameText(style->name);
  Record record = newRecord();
  if (!record) {
    CommandLine("ENDLOCKCAPTURE").run();
    return;
  }
  parseStyle(*style, VLM_ParentLE(window->currentpage), *record);
  CommandLine("FILLED").word(record->filled ? "ON" : "OFF").run();
  CommandLine("STROKED").word(record->stroked ? "ON" : "OFF").run();
  CommandLine("SETOBJECTSTYLE").word(name.c_str()).word("OBJECT").run();
  CommandLine("ENDLOCKCAPTURE").run();
}

// ============================================================ Define Object Styles

void update_objectstyleinfo(WindowHandle *requester) {
  DefineDialog *dialog = dialogOf(requester);
  if (!dialog) return;
  TV_SetReqObjAttr(requester, kSummary, CTRLATTR_String, "", TAG_END);
  const std::vector<int32_t> rows = chosenRows(requester);
  if (rows.size() == 1)
    if (StyleTag *style = styleAt(*dialog, rows.front()))
      if (Record record = newRecord()) {
        parseStyle(*style, VLM_ParentLE(style), *record);
        markUndefinedMixed(*record);
        std::string summary(TEXT_SUMMARYSIZE, '\0');
        VLM_GetFillStrokeEditString(record.get(), summary.data());
        TV_SetReqObjAttr(requester, kSummary, CTRLATTR_String, summary.c_str(), TAG_END);
      }
  setAttr(requester, kEdit, CTRLATTR_Disabled, rows.size() == 1 ? 0 : 1);
  setAttr(requester, kDelete, CTRLATTR_Disabled, rows.empty() ? 1 : 0);
}

void update_objectstyle(WindowHandle *requester) {
  DefineDialog *dialog = dialogOf(requester);
  if (!dialog) return;
  setAttr(requester, kStyleList, CTRLATTR_List, 0);
  VLM_UpdateStyleList(dialog->styles);
  setAttr(requester, kStyleList, CTRLATTR_List, reinterpret_cast<uintptr_t>(dialog->styles));
  update_objectstyleinfo(requester);
}

int32_t objectstyle_callback(WinMsg *message) {
  if (!message) return 0;
  if (message->type == WINMSG_CLOSE) return -1;
  auto *dialog = reinterpret_cast<DefineDialog *>(message->userdata);
  if (!dialog || message->type != WINMSG_CONTROL) return 0;
  WindowHandle *requester = dialog->requester;
  bool changed = false;
  switch (message->id) {
    case kClose:
    case kCloseToo: return -1;
    case kNew: changed = new_objectstyle(requester, dialog->target) != 0; break;
    case kEdit: {
      const auto row = static_cast<int32_t>(TV_GetReqObjAttr(requester, kStyleList, CTRLATTR_Current));
      if (StyleTag *style = styleAt(*dialog, row)) changed = edit_objectstyle(requester, style) != 0;
      break;
    }
    case kDelete: changed = deleteChosen(*dialog); break;
    case kAppend: changed = append_objectstyle(requester) != 0; break;
    case kSaveDefault: saveas_objectstyle(); break;
    case kSaveChosen: save_objectstyle(requester); break;
    case kStyleList: update_objectstyleinfo(requester); break;
    case kElementPopup: chooseTarget(*dialog); break;
    default: break;
  }
  if (changed) update_objectstyle(requester);
  return 0;
}

void Rdefine_objectstyles(void) {
  DWindow *window = CurDWindow;
  Document *document = window ? VLM_ParentDOC(window->currentpage) : nullptr;
  if (!document) return;
  DefineDialog dialog{};
  dialog.requester = TV_CreateRequester(vlmApp, kDefineRequester);
  if (!dialog.requester) return;
  dialog.parent = window->window;
  dialog.target = &document->le;
  dialog.elements = TV_CreateList(vlmApp, TAG_END);
  dialog.styles = VLM_CreateStyleList(&document->le, STYLEKIND_OBJECT, STYLELIST_TREE);
  if (!dialog.elements || !dialog.styles) {
    freeDialog(dialog);
    return;
  }
  if (dialog.parent) TV_SetWindowAttr(dialog.requester, WINATTR_SheetParent, dialog.parent, TAG_END);
  TV_SetWindowAttr(dialog.requester, WINATTR_UserData, &dialog, TAG_END);
  const int32_t elementRow = update_lelist(dialog.elements, dialog.target);
  TV_SetReqObjAttr(dialog.requester, kElementPopup, CTRLATTR_List, dialog.elements, CTRLATTR_Current, elementRow,
                   TAG_END);
  // The kind of text style and a style from the selected text are the
  // text styles' own.
  setAttr(dialog.requester, kKindPopup, CTRLATTR_Hidden, 1);
  setAttr(dialog.requester, kFromSelection, CTRLATTR_Hidden, 1);
  TV_SetReqObjAttr(dialog.requester, kStyleList, CTRLATTR_MultiSelect, 1, CTRLATTR_List, dialog.styles, TAG_END);
  update_objectstyleinfo(dialog.requester);
  TV_DoRequester(dialog.requester, objectstyle_callback, reinterpret_cast<uintptr_t>(&dialog));
  freeDialog(dialog);
}

// ============================================================ the style-name dialog

namespace {
namespace objectstyles {

struct NameDialog {
  WindowHandle *parent;
  LayoutElement *element;
  FillStrokeEdit *record;
  VStr64 *name;
  WindowHandle *requester;
};

}  // namespace objectstyles
}  // namespace

int32_t objecttag_callback(WinMsg *message) {
  if (!message) return 0;
  if (message->type == WINMSG_CLOSE) return -1;
  auto *dialog = reinterpret_cast<NameDialog *>(message->userdata);
  if (!dialog || message->type != WINMSG_CONTROL) return 0;
  if (message->id == kLineFillButton) {
    get_linefill(dialog->requester, dialog->element, dialog->record, LINEFILL_STROKES | LINEFILL_FILL, nullptr,
                 nullptr);
    return 0;
  }
  return message->id == kOK || message->id == kCancel ? -1 : 0;
}

int32_t get_objecttag(WindowHandle *parent, LayoutElement *element, VStr64 *name, FillStrokeEdit *record) {
  if (!name || !record) return 0;
  NameDialog dialog{parent, element, record, name, TV_CreateRequester(vlmApp, kNameRequester)};
  if (!dialog.requester) return 0;
  if (parent) TV_SetWindowAttr(dialog.requester, WINATTR_SheetParent, parent, TAG_END);
  TV_SetWindowAttr(dialog.requester, WINATTR_UserData, &dialog, TAG_END);
  TV_SetReqObjAttr(dialog.requester, kNameField, CTRLATTR_String, nameText(*name).c_str(), TAG_END);
  const WinMsg *ending = TV_DoRequester(dialog.requester, objecttag_callback, reinterpret_cast<uintptr_t>(&dialog));
  const bool accepted = ending && ending->type == WINMSG_CONTROL && ending->id == kOK;
  // The name is cut after a whole character. An empty name would read as
  // no style wherever the style is applied, so it keeps the name offered.
  const std::string typed = fieldText(dialog.requester, kNameField);
  if (accepted && !typed.empty()) setName(*name, typed.c_str());
  TV_FreeRequester(dialog.requester);
  return accepted ? 1 : 0;
}

int32_t new_objectstyle(WindowHandle *parent, LayoutElement *element) {
  Record record = newRecord();
  if (!record) return 0;
  markUndefinedMixed(*record);
  VStr64 name{};
  setName(name, stringOf(kNewStyleName));
  if (!get_objecttag(parent, element, &name, record.get())) return 0;
  const std::optional<std::string> path = takePath(element ? VLM_BuildLayoutElementPath(element) : nullptr);
  if (!path) return 1;
  CommandLine("NEWSTYLETAG").word(nameText(name).c_str()).word("OBJECT").word("CHAPTER").word(path->c_str()).run();
  captureStylePaint(*record);
  return 1;
}

int32_t edit_objectstyle(WindowHandle *parent, StyleTag *style) {
  if (!style) return 0;
  Record record = newRecord();
  if (!record) return 0;
  LayoutElement *owner = VLM_ParentLE(style);
  parseStyle(*style, owner, *record);
  markUndefinedMixed(*record);
  VStr64 name = style->name;
  if (!get_objecttag(parent, owner, &name, record.get())) return 0;
  const std::optional<std::string> path = takePath(VLM_BuildTagPath(style, 1));
  if (!path) return 1;
  CommandLine("SETSTYLETAGNAME").word(nameText(name).c_str()).word("STYLETAG").word(path->c_str()).run();
  captureStylePaint(*record);
  return 1;
}

int32_t delete_objectstyle(StyleTag *style) {
  const std::optional<std::string> path = takePath(style ? VLM_BuildTagPath(style, 1) : nullptr);
  if (!path) return 0;
  CommandLine("DELETESTYLETAG").word("STYLETAG").word(path->c_str()).run();
  return 1;
}

// ============================================================ style files

int32_t append_objectstyle(WindowHandle *parent) {
  return styleFileCommand(
      parent, "APPENDSTYLETAGS",
      chooseTagFile(parent, FILEREQ_OPEN, stringOf(kAppendTitle), STR_OPENBUTTON, STR_OBJECTSTYLESFILE));
}

// The dialog's and palette's two entries as they are named: Save asks
// where, Save As writes the default file.
int32_t save_objectstyle(WindowHandle *parent) {
  return styleFileCommand(
      parent, "SAVESTYLETAGS",
      chooseTagFile(parent, FILEREQ_SAVE, stringOf(kSaveTitle), STR_SAVEBUTTON, STR_OBJECTSTYLESFILE));
}

int32_t saveas_objectstyle(void) {
  return tagFileCommand("SAVESTYLETAGS", "OBJECT", defaultTagFile(STR_OBJECTSTYLESFILE));
}

// ============================================================ information

void Robject_info(void) {
  if (!VLM_ObjectSelected(CurDocument, CurDWindow)) return;
  List *selection = CurDWindow->document->selection;
  if (VLM_OBListCount(selection) != 1) return;
  OBEntry *cursor = nullptr;
  if (Object *object = VLM_FirstObject(selection, &cursor)) VLM_ObjectEventA(object, OBJEVENT_INFO, nullptr);
}

// ============================================================ line and fill

// Each apply runs its commands with the preview capture as the document's
// open undo group, so that their records land in it and the dialog's
// close can take them back; the group the document had is restored after.
int32_t objectlinefill_apply(void *page, FillStrokeEdit *record, UndoCapture **capture) {
  if (!record) return 1;
  Document *document = VLM_ParentDOC(page);
  UndoCapture *outer = document ? document->opengroup : nullptr;
  const bool previewing = capture && document;
  if (previewing && !*capture) {
    // A capture of its own even inside a script's group, which the
    // preview must not take back.
    document->opengroup = nullptr;
    *capture = VLM_BeginUndoCapture(document, kPreviewName);
  }
  if (previewing && *capture) document->opengroup = *capture;
  CommandLine("BEGINLOCKCAPTURE").word("LINEFILL").run();
  if (!(record->mixedflags & FSEDIT_FILLED)) Rsetfsfill(record, 1, farray);
  if (!(record->mixedflags & FSEDIT_STROKED)) Rsetfsstroke(record, 1, farray);
  CommandLine("ENDLOCKCAPTURE").run();
  if (previewing) {
    // A command that failed and aborted its step let go of the open group,
    // the preview with it.
    if (*capture && document->opengroup != *capture) *capture = nullptr;
    document->opengroup = outer;
  }
  return 1;
}

void Robject_linefill(void) {
  if (!VLM_ObjectSelected(CurDocument, CurDWindow)) return;
  DWindow *window = CurDWindow;
  Record record(VLM_GetFillStrokeEdit());
  if (!record) return;
  Preview preview{window->currentpage, nullptr};
  const int32_t confirmed = get_linefill(window->window, VLM_ParentLE(window->currentpage), record.get(),
                                         LINEFILL_STROKES | LINEFILL_FILL, applyPreview, &preview);
  // The preview is taken back either way, so that OK leaves one undo step
  // from the paint the selection had before the dialog.
  if (preview.capture) VLM_DoUndo(std::exchange(preview.capture, nullptr), nullptr);
  if (!confirmed) return;
  CommandLine("BEGINUNDOGROUP").run();
  objectlinefill_apply(window->currentpage, record.get(), nullptr);
  CommandLine("ENDUNDOGROUP").run();
}
