// The table's interactive side: the table tool, the resize drag of its
// handles, the reshape tool's press that selects cells, the keys that move
// the cell selection, the border and fill dialogs of the selected cells,
// the two pages of the edit palette and the information dialog. Nothing
// here changes a document but through the command lines it issues.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"  // for Document
#include "kinds/kinds.h"
#include "kinds/kindtool.h"
#include "kinds/table_internal.h"
#include "objects/objects.h"
#include "paint/paint.h"
#include "text/text.h"
#include "windows/windows.h"

using namespace talvenor::vlm;
using namespace talvenor::vlm::kindtool;
namespace tbl = talvenor::vlm::table;

namespace {

constexpr uint16_t kTablePage = 3031, kCellPage = 3165, kTableIcon = 568;
constexpr uint16_t kDrawPage = 3017, kDrawIcon = 46;
constexpr uint16_t kInfoRequester = 1072, kOK = 1;
constexpr uint16_t kFrameToggle = 53;
constexpr uint16_t kQualifierMask = QUAL_OPTION | QUAL_SHIFT | QUAL_CONTROL;
constexpr uint32_t kKeyUp = 0x80000034u, kKeyDown = 0x80000035u, kKeyLeft = 0x80000036u, kKeyRight = 0x80000037u;
constexpr uint32_t kKeyTab = 0x8000003Fu, kKeyDelete = 0x8000007Fu, kKeyBackspace = 0x8000003Eu;

// The cell page's controls.
constexpr uint16_t kApplyButton = 5, kReferenceField = 10, kValueField = 11, kWidthField = 12, kWidthArrows = 13,
                   kHeightField = 14, kHeightArrows = 15;
constexpr uint16_t kFillButton = 50, kTopButton = 51, kRightButton = 52, kBottomButton = 53, kLeftButton = 54;
constexpr uint16_t kInsertColumn = 60, kDeleteColumn = 61, kInsertRow = 62, kDeleteRow = 63, kJoinButton = 64,
                   kBreakButton = 65;

// The preview step's name; it never reaches the Undo menu.
constexpr char kPreviewName[] = "1";

Table &tableOf(Object *object) { return *tbl::of(object); }
bool isTable(const Object *object) { return object && object->kind == KIND_TABLE; }

CBBox tableRect(Object *object) { return tableOf(object).box; }

const ResizeKind kTableResize{KIND_TABLE, "EDITTABLE", tableRect, Rresize_table, false, nullptr};

void run(const char *name, std::initializer_list<const char *> words = {}) {
  CommandLine line(name);
  for (const char *word : words) line.word(word);
  line.run();
}

// ------------------------------------------------------------ the tool

void tableBand(DWindow *window, int16_t bracket) {
  if (!window || !banding(window)) return;
  const COORD *a = firstPoint(window), *s = shapedPoint(window);
  drag::xorRectangle(window, CBBox{a[0], a[1], s[0], s[1]}, 0xFFFF, bracket != 0);
}

void showTableBand(DWindow *window) { showCornerBand(window, true); }

void issueTable(DWindow *window, bool shift) {
  const COORD *a = firstPoint(window), *s = shapedPoint(window);
  MacroCmd *cmd = TV_BeginCmd(vlmApp, "DRAWTABLE");
  if (!cmd) return;
  bool built = VLM_AddCmdHCOORD(cmd, std::min(a[0], s[0])) && VLM_AddCmdVCOORD(cmd, std::min(a[1], s[1])) &&
               VLM_AddCmdHCOORD(cmd, std::max(a[0], s[0])) && VLM_AddCmdVCOORD(cmd, std::max(a[1], s[1]));
  if (built && shift) built = TV_AddCmdStr(cmd, "CONSTRAIN");
  runBuilt(cmd, built);
}

const DrawTool kTableTool{kDrawPage, kDrawIcon, false, squareUp, tableBand, showTableBand, issueTable};

// ------------------------------------------------------- selected cells

// The table's entry in its document's selection; NULL when it is not
// selected.
OBEntry *selectionEntry(Object *table) {
  Document *document = VLM_ParentDOC(table);
  return document ? VLM_FindObjectInOBList(document->selection, table) : nullptr;
}

template <typename Visit>
void eachSelectedCell(Object *table, Visit visit) {
  OBEntry *entry = selectionEntry(table);
  for (OBPart *part = entry ? VLM_FirstPart(entry, OBPART_CELL) : nullptr; part; part = VLM_NextPart(part))
    if (TableCell *cell = TABLE_FindCell(table, part->cell[0], part->cell[1], 1)) visit(cell);
}

// The first selected cell of the table when it is the first object of its
// document's selection (the one whose paint the dialogs start from).
TableCell *firstSelectedCell(Object *table) {
  Document *document = VLM_ParentDOC(table);
  if (!document) return nullptr;
  OBEntry *cursor = nullptr;
  if (VLM_FirstObject(document->selection, &cursor) != table) return nullptr;
  TableCell *first = nullptr;
  for (OBPart *part = VLM_FirstPart(cursor, OBPART_CELL); part && !first; part = VLM_NextPart(part))
    first = TABLE_FindCell(table, part->cell[0], part->cell[1], 1);
  return first;
}

// A cell's value as typed, characters beyond Latin-1 left out.
std::string valueOf(const TableCell *cell) {
  std::string text;
  const TextBytes bytes = textBytes(cell->valuetext);
  const uint8_t *cursor = bytes.items;
  int32_t left = bytes.length;
  TextItem item{};
  while (nextTextItem(cursor, left, item))
    if (item.character && item.character < 0x100) text += static_cast<char>(item.character);
  return text;
}

template <typename Field>
std::string nativeOf(const Field &field) {
  char native[4 * VSTR_TEXTSIZE + 1];
  const auto length = static_cast<int32_t>(std::min<uint32_t>(field.length, sizeof field.text));
  if (!TV_UnicodeToNativeBuffer(vlmApp, native, sizeof native, field.text, length, 0)) return {};
  return native;
}

// ------------------------------------------------ border and fill dialogs

// What one of the five dialogs edits: the cells' part read into the
// record, the target word of the commands, whether they are strokes.
struct CellPaint {
  FSD TableCell::*slot;
  const char *target;
  bool strokes;
};
constexpr CellPaint kLeftBorder{&TableCell::left, "CELLLEFT", true};
constexpr CellPaint kTopBorder{&TableCell::top, "CELLTOP", true};
constexpr CellPaint kRightBorder{&TableCell::right, "CELLRIGHT", true};
constexpr CellPaint kBottomBorder{&TableCell::bottom, "CELLBOTTOM", true};
constexpr CellPaint kCellFill{&TableCell::fill, "CELLFILL", false};

// The dialog's record, freed with the scope.
struct RecordFree {
  void operator()(FillStrokeEdit *record) const { TV_MFree(record); }
};
using Record = std::unique_ptr<FillStrokeEdit, RecordFree>;

// What the live previews share: the document they change, the part, and
// the undo step their commands land in.
struct Preview {
  Document *document;
  const CellPaint *paint;
  UndoCapture *capture;
};

// The record's strokes or fill, unless it marks them unchanged, as one
// command capture on the selected cells.
void issueCellPaint(const CellPaint &paint, FillStrokeEdit *record) {
  char target[16] = {};
  std::strncpy(target, paint.target, sizeof target - 1);
  char *words[] = {target};
  run("BEGINCOMMANDCAPTURE");
  if (paint.strokes && !(record->mixedflags & FSEDIT_STROKED)) Rsetfsstroke(record, 1, words);
  if (!paint.strokes && !(record->mixedflags & FSEDIT_FILLED)) Rsetfsfill(record, 1, words);
  run("ENDCOMMANDCAPTURE");
}

// Each preview runs its commands with the preview step as the document's
// open group, so that the dialog's end can take them all back; the group
// the document had is restored after.
void previewCellPaint(FillStrokeEdit *record, void *context) {
  auto *preview = static_cast<Preview *>(context);
  if (!record || !preview || !preview->document) return;
  Document *document = preview->document;
  UndoCapture *outer = document->opengroup;
  if (!preview->capture) {
    // A step of its own even inside a script's group, which the preview
    // must not take back.
    document->opengroup = nullptr;
    preview->capture = VLM_BeginUndoCapture(document, kPreviewName);
  }
  if (preview->capture) document->opengroup = preview->capture;
  issueCellPaint(*preview->paint, record);
  // A command that failed and aborted its step let go of the open group,
  // the preview with it.
  if (preview->capture && document->opengroup != preview->capture) preview->capture = nullptr;
  document->opengroup = outer;
}

void cellPaintDialog(Object *table, const CellPaint &paint, LineFillApply apply) {
  DWindow *window = CurDWindow;
  Document *document = table ? VLM_ParentDOC(table) : nullptr;
  if (!isTable(table) || !window || !document) return;
  Record record(static_cast<FillStrokeEdit *>(TV_MAlloc(vlmApp, sizeof(FillStrokeEdit))));
  if (!record) return;
  VLM_DefaultFillStrokeEdit(record.get());
  LayoutElement *element = VLM_ParentLE(table);
  if (TableCell *cell = firstSelectedCell(table)) {
    uint32_t length = 0;
    const uint8_t *stream = fsdStream(cell->*paint.slot, &length);
    VLM_ParseFillStrokeEdit(element, nullptr, nullptr, record.get(), nullptr, &record->fill, &record->fill.colors[0],
                            stream, length);
  }
  Preview preview{document, &paint, nullptr};
  const int32_t confirmed = get_linefill(window->window, element, record.get(),
                                         paint.strokes ? LINEFILL_STROKES : LINEFILL_FILL, apply, &preview);
  // The previews are taken back either way, so that OK leaves one undo
  // step from the paint the cells had before the dialog.
  if (preview.capture) VLM_DoUndo(std::exchange(preview.capture, nullptr), nullptr);
  if (!confirmed) return;
  run("BEGINUNDOGROUP");
  issueCellPaint(paint, record.get());
  run("ENDUNDOGROUP");
}

// ------------------------------------------------------------ the keys

struct KeyRow {
  uint32_t key;
  uint16_t qualifiers;
  void (*handler)(Object *table);
};

// clang-format off
const KeyRow kTableSysKeys[] = {
    {kKeyUp, 0, Rselect_cell_up},
    {kKeyDown, 0, Rselect_cell_down},
    {kKeyLeft, 0, Rselect_cell_left},
    {kKeyRight, 0, Rselect_cell_right},
    {kKeyUp, QUAL_SHIFT, Rextendselect_cell_up},
    {kKeyDown, QUAL_SHIFT, Rextendselect_cell_down},
    {kKeyLeft, QUAL_SHIFT, Rextendselect_cell_left},
    {kKeyRight, QUAL_SHIFT, Rextendselect_cell_right},
    {kKeyTab, 0, Rselect_cell_next},
    {kKeyTab, QUAL_SHIFT, Rselect_cell_prev},
    {kKeyDelete, 0, Rclear_cell},
    {kKeyBackspace, 0, Rclear_cell},
    {0, 0, nullptr},
};
// The character keys of tables: none yet.
const KeyRow kTableKeys[] = {{0, 0, nullptr}};
// clang-format on

const KeyRow *rowFor(const KeyRow *rows, const WinMsg &message) {
  const auto key = static_cast<uint32_t>(message.data);
  const auto qualifiers = static_cast<uint16_t>(message.qualifiers & kQualifierMask);
  for (const KeyRow *row = rows; row->key; ++row)
    if (row->key == key && row->qualifiers == qualifiers) return row;
  return nullptr;
}

// ------------------------------------------------------- the object page

void applyTable(WindowHandle *palette, Object *table) {
  PlaceFields f{};
  if (!palette || !table || !readPlaceFields(palette, table, f)) return;
  epobject_apply(palette, table);
  MacroCmd *cmd = TV_BeginCmd(vlmApp, "EDITTABLE");
  if (cmd) runBuilt(cmd, addCornerPosition(cmd, table, f));
  VLM_ActivateCurDWindow(1);
}

// Data other than the two arrows is ignored.
void stepTableSize(WindowHandle *palette, Object *table, const WinMsg *message, bool across) {
  if (!nudgeStep(message)) return;
  stepCornerSize("EDITTABLE", palette, table, message, across);
}

const ShapePage kTablePageEvents{applyTable, stepTableSize, nullptr};

// --------------------------------------------------------- the cell page

void enable(WindowHandle *palette, uint16_t id, bool on) {
  TV_SetReqObjAttr(palette, id, CTRLATTR_Disabled, on ? 0 : 1, TAG_END);
}

void enableRange(WindowHandle *palette, uint16_t first, uint16_t last, bool on) {
  for (uint16_t id = first; id <= last; ++id) enable(palette, id, on);
}

// A size field read as a distance; 0 when empty or unreadable.
COORD sizeField(WindowHandle *palette, uint16_t id, bool down) {
  const std::string text = readField(palette, id);
  if (text.empty()) return 0;
  return down ? VLM_AtoVC(text.c_str(), nullptr, nullptr) : VLM_AtoHC(text.c_str(), nullptr, nullptr);
}

void applyCells(WindowHandle *palette) {
  const std::string value = readField(palette, kValueField);
  const COORD width = sizeField(palette, kWidthField, false), height = sizeField(palette, kHeightField, true);
  // With nothing to set no command is issued: a bare SETCELL would only
  // leave an empty step.
  if (!value.empty() || width > 0 || height > 0) {
    CommandLine line("SETCELL");
    if (!value.empty()) line.word("VALUE").word(value.c_str());
    if (width > 0) line.word("COLUMNWIDTH").across(width);
    if (height > 0) line.word("ROWHEIGHT").down(height);
    line.run();
  }
  VLM_ActivateCurDWindow(1);
}

void stepCellSize(WindowHandle *palette, const WinMsg *message, bool across) {
  const int64_t step = nudgeStep(message);
  if (!step) return;
  const COORD size = saturate(sizeField(palette, across ? kWidthField : kHeightField, !across) + step);
  if (across)
    CommandLine("SETCELL").word("COLUMNWIDTH").across(size).run();
  else
    CommandLine("SETCELL").word("ROWHEIGHT").down(size).run();
}

}  // namespace

// =========================================================== the tool

int32_t Rdraw_table(WinMsg *message, void *) { return drawToolMessage(kTableTool, message); }

// ======================================================== object events

// Event 39: the name and description, the size as columns by rows.
uintptr_t info_TABLE(Object *object, const TagItem *) {
  if (!isTable(object)) return 0;
  WindowHandle *requester = TV_CreateRequester(vlmApp, kInfoRequester);
  if (!requester) return 1;
  if (CurDWindow && CurDWindow->window) TV_SetWindowAttr(requester, WINATTR_SheetParent, CurDWindow->window, TAG_END);
  for (uint16_t id : {7, 9, 10}) TV_SetReqObjAttr(requester, id, CTRLATTR_Hidden, 1, TAG_END);
  Table &t = tableOf(object);
  setField(requester, 5, nativeOf(t.name).c_str());
  setField(requester, 6, nativeOf(t.description).c_str());
  const std::string size = std::to_string(t.columns) + " x " + std::to_string(t.rows);
  setField(requester, 8, size.c_str());
  const WinMsg *ending = TV_DoRequester(
      requester,
      [](WinMsg *message) -> int32_t {
        if (!message) return 0;
        if (message->type == WINMSG_CLOSE) return -1;
        return message->type == WINMSG_CONTROL && (message->id == 1 || message->id == 2) ? -1 : 0;
      },
      0);
  const bool ok = ending && ending->type == WINMSG_CONTROL && ending->id == kOK;
  const std::string name = readField(requester, 5), description = readField(requester, 6);
  TV_FreeRequester(requester);
  if (ok) run("SETTABLE", {"NAME", name.c_str(), "DESC", description.c_str()});
  return 1;
}

uintptr_t resize_TABLE(Object *object, const TagItem *tags) { return beginResize(kTableResize, object, tags); }
int32_t Rresize_table(DWindow *window, WinMsg *message, void *record) { return resizeMessage(window, message, record); }

// Event 43: the cells under the rectangle become the selected ones.
uintptr_t reshape_TABLE(Object *object, const TagItem *tags) {
  const auto *rect = tagValue<const CBBox *>(tags, OBJTAG_Box);
  const auto *point = tagValue<const COORD *>(tags, OBJTAG_Point);
  const auto *message = tagValue<const WinMsg *>(tags, OBJTAG_Data);
  DWindow *window = CurDWindow;
  if (!isTable(object) || !rect || !point || !message || !window) return 0;
  const COORD start[2] = {point[0], point[1]};
  CommandLine("SELECTOBJECT")
      .word("RANGE")
      .across(rect->left)
      .down(rect->top)
      .across(rect->right)
      .down(rect->bottom)
      .word((message->qualifiers & QUAL_CONTROL) ? "BACKMOST" : "FRONTMOST")
      .word((message->qualifiers & QUAL_SHIFT) ? "TOGGLE" : "REPLACE")
      .run();
  window->dragstate = 0;
  std::copy(start, start + 2, firstPoint(window));
  return 1;
}

// Event 47: the keys of the cell selection.
uintptr_t winmsg_TABLE(Object *object, const TagItem *tags) {
  const auto *message = tagValue<const WinMsg *>(tags, OBJTAG_Data);
  if (!isTable(object) || !message) return 0;
  const KeyRow *row = nullptr;
  if (message->type == WINMSG_SYSKEY)
    row = rowFor(kTableSysKeys, *message);
  else if (message->type == WINMSG_KEY)
    row = rowFor(kTableKeys, *message);
  if (!row) return 0;
  row->handler(object);
  return 1;
}

// Event 40: the table's place under the object tools, its selected cells
// under the reshape tool.
uintptr_t editpalette_TABLE(Object *object, const TagItem *tags) {
  WindowHandle *palette = paletteFor(tags);
  if (!palette || !isTable(object)) return 0;
  if (tagData(tags, OBJTAG_Mode) != TOOL_RESHAPE) {
    set_editpalette(kTablePage, kTableIcon, reinterpret_cast<void *>(editpaltable_event), object);
    TV_SetReqObjAttr(palette, kFrameToggle, CTRLATTR_Hidden, 1, TAG_END);
    const CBBox &b = tableOf(object).box;
    showObjectCoord(palette, 10, VLM_DWObjectHCtoA, object, b.left);
    showObjectCoord(palette, 12, VLM_DWObjectVCtoA, object, b.top);
    showCoord(palette, 14, VLM_HCtoA, saturate(int64_t{b.right} - b.left));
    showCoord(palette, 16, VLM_VCtoA, saturate(int64_t{b.bottom} - b.top));
    showDecimal(palette, 18, 1000, 10, "%");
    showDecimal(palette, 20, 1000, 10, "%");
    epobject_set(palette, object);
    return 1;
  }
  set_editpalette(kCellPage, kTableIcon, reinterpret_cast<void *>(reshapetable_event), object);
  int32_t count = 0;
  bool spans = false, sameWidth = true, sameHeight = true;
  TableCell *only = nullptr;
  COORD width = 0, height = 0;
  eachSelectedCell(object, [&](TableCell *cell) {
    TABLE_CellRect(object, cell);
    const COORD w = saturate(int64_t{cell->rect.right} - cell->rect.left);
    const COORD h = saturate(int64_t{cell->rect.bottom} - cell->rect.top);
    if (count == 0) {
      width = w;
      height = h;
      only = cell;
    }
    sameWidth = sameWidth && w == width;
    sameHeight = sameHeight && h == height;
    spans = spans || cell->columnspan > 1 || cell->rowspan > 1;
    ++count;
  });
  const bool any = count > 0, one = count == 1;
  enableRange(palette, kWidthField, kHeightArrows, any);
  enableRange(palette, kFillButton, kLeftButton, any);
  enableRange(palette, kInsertColumn, kDeleteRow, any);
  enable(palette, kReferenceField, one);
  enable(palette, kValueField, one);
  enable(palette, kJoinButton, any && !one);
  enable(palette, kBreakButton, spans);
  char reference[24] = {};
  if (one) TABLE_ColumnRowToA(only->column, only->row, reference);
  setField(palette, kReferenceField, reference);
  setField(palette, kValueField, one ? valueOf(only).c_str() : "");
  setField(palette, kWidthField, "");
  setField(palette, kHeightField, "");
  if (any && sameWidth) showCoord(palette, kWidthField, VLM_HCtoA, width);
  if (any && sameHeight) showCoord(palette, kHeightField, VLM_VCtoA, height);
  // Shown: an answer of 0 would have the palette put its general page in
  // its place.
  return 1;
}

int32_t editpaltable_event(WinMsg *message, void *table) { return shapePageEvent(kTablePageEvents, message, table); }

int32_t reshapetable_event(WinMsg *message, void *data) {
  auto *table = static_cast<Object *>(data);
  WindowHandle *palette = windows::editpaletteWindow();
  if (!message || !isTable(table) || !palette) return 0;
  if (message->type == WINMSG_SYSKEY || fieldReturn(palette, message)) {
    if (isReturn(message) || message->type != WINMSG_SYSKEY)
      applyCells(palette);
    else
      syskeyevent(message);
    return 0;
  }
  if (message->type != WINMSG_CONTROL) return 0;
  const bool shift = (message->qualifiers & QUAL_SHIFT) != 0;
  switch (message->id) {
    case kApplyButton: applyCells(palette); break;
    case kWidthArrows: stepCellSize(palette, message, true); break;
    case kHeightArrows: stepCellSize(palette, message, false); break;
    case kFillButton: Rcell_fill(table); break;
    case kTopButton: Rcell_topborder(table); break;
    case kRightButton: Rcell_rightborder(table); break;
    case kBottomButton: Rcell_bottomborder(table); break;
    case kLeftButton: Rcell_leftborder(table); break;
    case kInsertColumn: shift ? Rcell_addcolumn(table) : Rcell_insertcolumn(table); break;
    case kInsertRow: shift ? Rcell_addrow(table) : Rcell_insertrow(table); break;
    case kDeleteColumn: Rcell_deletecolumn(table); break;
    case kDeleteRow: Rcell_deleterow(table); break;
    case kJoinButton: Rcell_join(table); break;
    case kBreakButton: Rcell_break(table); break;
    default: break;
  }
  return 0;
}

// ====================================================== cell handlers

void Rclear_cell(Object *) { run("CLEARCELL"); }
void Rselect_cell_up(Object *) { run("SELECTCELL", {"UP"}); }
void Rselect_cell_down(Object *) { run("SELECTCELL", {"DOWN"}); }
void Rselect_cell_left(Object *) { run("SELECTCELL", {"LEFT"}); }
void Rselect_cell_right(Object *) { run("SELECTCELL", {"RIGHT"}); }
void Rextendselect_cell_up(Object *) { run("SELECTCELL", {"UP", "EXTEND"}); }
void Rextendselect_cell_down(Object *) { run("SELECTCELL", {"DOWN", "EXTEND"}); }
void Rextendselect_cell_left(Object *) { run("SELECTCELL", {"LEFT", "EXTEND"}); }
void Rextendselect_cell_right(Object *) { run("SELECTCELL", {"RIGHT", "EXTEND"}); }
void Rselect_cell_next(Object *) { run("SELECTCELL", {"NEXT"}); }
void Rselect_cell_prev(Object *) { run("SELECTCELL", {"PREVIOUS"}); }
void Rcell_format(Object *) { run("SETCELL", {"FORMAT", "$##,###.##"}); }
void Rcell_insertrow(Object *) { run("INSERTCELLROW", {"BEFORE"}); }
void Rcell_addrow(Object *) { run("INSERTCELLROW", {"AFTER"}); }
void Rcell_insertcolumn(Object *) { run("INSERTCELLCOLUMN", {"BEFORE"}); }
void Rcell_addcolumn(Object *) { run("INSERTCELLCOLUMN", {"AFTER"}); }
void Rcell_deleterow(Object *) { run("DELETECELLROW"); }
void Rcell_deletecolumn(Object *) { run("DELETECELLCOLUMN"); }
void Rcell_join(Object *) { run("JOINCELL"); }
void Rcell_break(Object *) { run("BREAKCELL"); }

// ============================================== border and fill dialogs

void cellleftborder_apply(LayoutElement *, FillStrokeEdit *record, void *context) { previewCellPaint(record, context); }
void celltopborder_apply(LayoutElement *, FillStrokeEdit *record, void *context) { previewCellPaint(record, context); }
void cellrightborder_apply(LayoutElement *, FillStrokeEdit *record, void *context) {
  previewCellPaint(record, context);
}
void cellbottomborder_apply(LayoutElement *, FillStrokeEdit *record, void *context) {
  previewCellPaint(record, context);
}
void cellfill_apply(LayoutElement *, FillStrokeEdit *record, void *context) { previewCellPaint(record, context); }

void Rcell_leftborder(Object *table) { cellPaintDialog(table, kLeftBorder, cellleftborder_apply); }
void Rcell_topborder(Object *table) { cellPaintDialog(table, kTopBorder, celltopborder_apply); }
void Rcell_rightborder(Object *table) { cellPaintDialog(table, kRightBorder, cellrightborder_apply); }
void Rcell_bottomborder(Object *table) { cellPaintDialog(table, kBottomBorder, cellbottomborder_apply); }
void Rcell_fill(Object *table) { cellPaintDialog(table, kCellFill, cellfill_apply); }
