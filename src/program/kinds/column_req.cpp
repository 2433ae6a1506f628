// The column's interactive side: the column and note tools, the resize
// drag of a frame's handles, the keys of a selected frame, its page of the
// edit palette, its information, and the Create Columns dialog that lays
// frames out over a range of pages. Each change of a document is one
// command built here and run as a script runs it.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "documents/documents.h"
#include "kinds/kinds.h"
#include "kinds/kindtool.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "windows/windows.h"

using namespace talvenor::vlm;
using namespace talvenor::vlm::kindtool;

namespace {

constexpr uint16_t kColumnPage = 3027, kColumnIcon = 157, kDrawPage = 3017, kDrawIcon = 44;
constexpr uint16_t kCountField = 30, kGutterField = 32, kFrameButton = 53;
constexpr int32_t kNoteTool = 13;
constexpr int32_t kMostColumns = 10000;

Column &columnRecord(Object *object) { return *reinterpret_cast<Column *>(object); }

CBBox columnRect(Object *object) {
  const Column &c = columnRecord(object);
  return {std::min(c.left, c.right), std::min(c.top, c.bottom), std::max(c.left, c.right), std::max(c.top, c.bottom)};
}

const ResizeKind kColumnResize{KIND_COLUMN, "EDITCOLUMN", columnRect, Rresize_column, false, nullptr};

// A field that holds an expression that evaluates; an empty one does not.
bool evaluates(const std::string &text) {
  std::string copy = text;
  char *word = copy.data();
  return !copy.empty() && numberWords(&word, 1);
}

// A column count typed into a field: 0 when the field holds none that a
// frame can have.
int32_t columnCount(const std::string &text) {
  if (!evaluates(text)) return 0;
  const int32_t n = VLM_AtoI(text.c_str(), nullptr, nullptr);
  return n >= 1 && n <= kMostColumns ? n : 0;
}

// A gutter typed into a field, when it evaluates to a distance not below 0.
bool gutterOf(const std::string &text, COORD &gutter) {
  if (!evaluates(text)) return false;
  gutter = VLM_AtoHC(text.c_str(), nullptr, nullptr);
  return gutter >= 0;
}

// ------------------------------------------------------------ the tool

void issueColumn(DWindow *window, bool shift) {
  const COORD *a = firstPoint(window), *s = shapedPoint(window);
  const int32_t tool = window->toolmode;
  const bool note = tool == kNoteTool;
  const int32_t columns = note ? 1 : std::clamp(tool - 8, 1, 3);
  CommandLine line("DRAWCOLUMN");
  line.across(std::min(a[0], s[0])).down(std::min(a[1], s[1])).across(std::max(a[0], s[0])).down(std::max(a[1], s[1]));
  char count[VLM_ITOA_SIZE];
  line.word("COLUMNS").word((VLM_ItoA(columns, count), count));
  if (note) line.word("NOTE");
  line.word("GUTTER").across(gd->columngutter);
  if (shift) line.word("CONSTRAIN");
  line.run();
  if (!note) CommandLine("FILLED").word(gd->columnopaque ? "ON" : "OFF").run();
}

void showColumnBand(DWindow *window) { showCornerBand(window, true); }

const DrawTool kColumnTool{kDrawPage, kDrawIcon, false, squareUp, drawcolumn, showColumnBand, issueColumn};

// ------------------------------------------------------------ the page

// The page is shared with the grid: the column names its two fields and
// shows the button of the text-frame dialog.
void frameFields(WindowHandle *palette) {
  TV_SetReqObjAttr(palette, kCountField, CTRLATTR_Label, programText(STR_COLUMNSLABEL), TAG_END);
  TV_SetReqObjAttr(palette, kGutterField, CTRLATTR_Label, programText(STR_GUTTERLABEL), CTRLATTR_Disabled, 0, TAG_END);
  TV_SetReqObjAttr(palette, kFrameButton, CTRLATTR_Hidden, 0, TAG_END);
}

// Data other than the two arrows sends the size as typed.
void stepColumnSize(WindowHandle *palette, Object *column, const WinMsg *message, bool across) {
  stepCornerSize("EDITCOLUMN", palette, column, message, across);
}

void columnControl(WindowHandle *, Object *, const WinMsg *message) {
  if (message->id == kFrameButton) Redit_textframe();
}

const ShapePage kColumnPageEvents{apply_column, stepColumnSize, columnControl};

}  // namespace

// =========================================================== the tool

// The band is the box tools' rectangle.
void drawcolumn(DWindow *window, int16_t bracket) { drawbox(window, bracket); }

int32_t Rdraw_column(WinMsg *message, void *) { return drawToolMessage(kColumnTool, message); }

// ======================================================== object events

uintptr_t pointgrab_COLUMN(Object *object, const TagItem *tags) { return grabHandle(kColumnResize, object, tags); }
uintptr_t resize_COLUMN(Object *object, const TagItem *tags) { return beginResize(kColumnResize, object, tags); }
int32_t Rresize_column(DWindow *window, WinMsg *message, void *record) {
  return resizeMessage(window, message, record);
}
uintptr_t winmsg_COLUMN(Object *, const TagItem *tags) { return shapeKeys(tags); }
uintptr_t info_COLUMN(Object *, const TagItem *) { return infoNote(); }

uintptr_t editpalette_COLUMN(Object *object, const TagItem *tags) {
  WindowHandle *palette = paletteFor(tags);
  if (!palette || !object) return 0;
  set_editpalette(kColumnPage, kColumnIcon, reinterpret_cast<void *>(editpalcolumn_event), object);
  frameFields(palette);
  const CBBox b = columnRect(object);
  showObjectCoord(palette, 10, VLM_DWObjectHCtoA, object, b.left);
  showObjectCoord(palette, 12, VLM_DWObjectVCtoA, object, b.top);
  showCoord(palette, 14, VLM_HCtoA, saturate(int64_t{b.right} - b.left));
  showCoord(palette, 16, VLM_VCtoA, saturate(int64_t{b.bottom} - b.top));
  showDecimal(palette, 18, 1000, 10, "%");
  showDecimal(palette, 20, 1000, 10, "%");
  // A frame in no article has no columns to show; the fields are emptied
  // so that they keep nothing of the object shown before.
  Container *container = nullptr;
  const bool frame = (object->flags & OBFLAG_TEXTFRAME) && VLM_FindArticle2(object, nullptr, &container) && container;
  char count[VLM_ITOA_SIZE] = "";
  if (frame) VLM_ItoA(container->columns, count);
  setField(palette, kCountField, count);
  if (frame && !columnSetting(container, COLUMNSET_WIDTHS)) {
    showCoord(palette, kGutterField, VLM_HCtoA, container->gutter);
  } else {
    setField(palette, kGutterField, "");
    if (frame) TV_SetReqObjAttr(palette, kGutterField, CTRLATTR_Disabled, 1, TAG_END);
  }
  epobject_set(palette, object);
  return 1;
}

int32_t editpalcolumn_event(WinMsg *message, void *data) { return shapePageEvent(kColumnPageEvents, message, data); }

// The rotation fields run their own command first. A count outside what a
// frame can have, and a gutter field that is empty, disabled or does not
// evaluate, send nothing: either word would drop the frame's custom widths.
void apply_column(WindowHandle *palette, Object *column) {
  PlaceFields f{};
  if (!palette || !column || !readPlaceFields(palette, column, f)) return;
  MacroCmd *cmd = TV_BeginCmd(vlmApp, "EDITCOLUMN");
  if (!cmd) return;
  bool built = addCornerPosition(cmd, column, f);
  if (const int32_t n = columnCount(readField(palette, kCountField)); built && n)
    built = TV_AddCmdStr(cmd, "COLUMNS") && TV_AddCmdInt(cmd, n);
  COORD gutter = 0;
  const bool gutterOn = TV_GetReqObjAttr(palette, kGutterField, CTRLATTR_Disabled) == 0;
  if (built && gutterOn && gutterOf(readField(palette, kGutterField), gutter))
    built = TV_AddCmdStr(cmd, "GUTTER") && VLM_AddCmdHCOORD(cmd, gutter);
  epobject_apply(palette, column);
  runBuilt(cmd, built);
  VLM_ActivateCurDWindow(1);
}

// ====================================================== Create Columns

namespace {

constexpr uint16_t kCreateRequester = 1021;
constexpr uint16_t kElementList = 10, kInside = 11, kTop = 12, kOutside = 13, kBottom = 14;
constexpr uint16_t kColumns = 20, kGutter = 21, kIndividual = 22, kFirstPage = 30, kLastPage = 31, kLinked = 32;
constexpr int32_t kLastIndex = 9999;

struct CreateDialog {
  DWindow *window;
  List *elements;
};

LayoutElement *chosenElement(WindowHandle *requester, List *elements) {
  return static_cast<LayoutElement *>(pages::chosenRow(requester, kElementList, elements));
}

bool showsPage(const DWindow *window) { return window->pagenumber >= 1 && !(window->pagenumber & DW_MPGVIEW); }

// The page both page fields show for an element: the window's page when
// it shows one, else the element's first.
void showPages(WindowHandle *requester, const DWindow *window, const LayoutElement *element) {
  const int64_t first = element->pagenumbering.start;
  const int64_t shown = showsPage(window) ? window->pagenumber + first - 1 : first;
  char text[VLM_ITOA_SIZE];
  VLM_ItoA(saturate(shown), text);
  setField(requester, kFirstPage, text);
  setField(requester, kLastPage, text);
}

// A page field's index within the element, counted from 1: a leading
// "!", "#", "$", "%" or "@" gives the index itself, anything else a page
// number. Text that is no number gives 0, which no page has.
int32_t columnPageIndex(const LayoutElement *element, const std::string &text) {
  const bool index = !text.empty() && std::string("!#$%@").find(text[0]) != std::string::npos;
  const std::string digits = index ? text.substr(1) : text;
  if (!evaluates(digits)) return 0;
  const int64_t typed = VLM_AtoI(digits.c_str(), nullptr, nullptr);
  const int64_t at = index ? typed : typed - (int64_t{element->pagenumbering.start} - 1);
  return at >= 1 && at <= kLastIndex ? static_cast<int32_t>(at) : 0;
}

bool isOn(WindowHandle *requester, uint16_t id) { return TV_GetReqObjAttr(requester, id, CTRLATTR_State) != 0; }

}  // namespace

int32_t createcolumn_callback(WinMsg *message) {
  if (!message) return 0;
  if (message->type == WINMSG_CLOSE) return -1;
  if (message->type != WINMSG_CONTROL) return 0;
  if (message->id == 1 || message->id == 2) return -1;
  if (message->id == kElementList) {
    WindowHandle *requester = message->window;
    const auto *dialog = reinterpret_cast<const CreateDialog *>(message->userdata);
    if (LayoutElement *element = dialog ? chosenElement(requester, dialog->elements) : nullptr)
      showPages(requester, dialog->window, element);
  }
  return 0;
}

void Rcreate_columns(void) {
  DWindow *window = CurDWindow;
  if (!window || !window->document) return;
  CreateDialog dialog{window, TV_CreateList(vlmApp, TAG_END)};
  WindowHandle *requester = dialog.elements ? TV_CreateRequester(vlmApp, kCreateRequester) : nullptr;
  if (!requester) {
    TV_Beep();
    return TV_FreeList(dialog.elements);
  }
  if (window->window) TV_SetWindowAttr(requester, WINATTR_SheetParent, window->window, TAG_END);
  LayoutElement *element = window->layoutelement;
  const int32_t row = update_lelist(dialog.elements, element);
  TV_SetReqObjAttr(requester, kElementList, CTRLATTR_List, dialog.elements, CTRLATTR_Current, intptr_t{row}, TAG_END);
  const MasterPage *m = window->masterpage;
  if (!m && element && showsPage(window)) m = VLM_FindPageMasterPage(element, window->pagenumber, nullptr, nullptr);
  if (m) {
    showCoord(requester, kInside, VLM_HCtoA, m->margininside);
    showCoord(requester, kTop, VLM_VCtoA, m->margintop);
    showCoord(requester, kOutside, VLM_HCtoA, m->marginoutside);
    showCoord(requester, kBottom, VLM_VCtoA, m->marginbottom);
    char count[VLM_ITOA_SIZE];
    setField(requester, kColumns, (VLM_ItoA(m->columns, count), count));
    showCoord(requester, kGutter, VLM_HCtoA, m->gutter);
  }
  if (element) showPages(requester, window, element);
  TV_SetReqObjAttr(requester, kLinked, CTRLATTR_State, gd->createcolumnslinked ? 1 : 0, TAG_END);
  TV_SetReqObjAttr(requester, kIndividual, CTRLATTR_State, gd->createcolumnsindividual ? 1 : 0, TAG_END);
  const WinMsg *ending = TV_DoRequester(requester, createcolumn_callback, reinterpret_cast<uintptr_t>(&dialog));
  if (ending && ending->type == WINMSG_CONTROL && ending->id == 1) {
    gd->createcolumnslinked = isOn(requester, kLinked);
    gd->createcolumnsindividual = isOn(requester, kIndividual);
    LayoutElement *chosen = chosenElement(requester, dialog.elements);
    const int32_t first = chosen ? columnPageIndex(chosen, readField(requester, kFirstPage)) : 0;
    const int32_t last = chosen ? columnPageIndex(chosen, readField(requester, kLastPage)) : 0;
    char *path = first && last ? VLM_BuildPagePath(chosen, first, 0) : nullptr;
    if (path) {
      CommandLine line("CREATECOLUMNS");
      line.word("MARGINS");
      line.across(VLM_AtoHC(readField(requester, kInside).c_str(), nullptr, nullptr));
      line.down(VLM_AtoVC(readField(requester, kTop).c_str(), nullptr, nullptr));
      line.across(VLM_AtoHC(readField(requester, kOutside).c_str(), nullptr, nullptr));
      line.down(VLM_AtoVC(readField(requester, kBottom).c_str(), nullptr, nullptr));
      char number[VLM_ITOA_SIZE];
      if (const int32_t n = columnCount(readField(requester, kColumns)))
        line.word("COLUMNS").word((VLM_ItoA(n, number), number));
      COORD gutter = 0;
      if (gutterOf(readField(requester, kGutter), gutter)) line.word("GUTTER").across(gutter);
      line.word(isOn(requester, kLinked) ? "LINKED" : "UNLINKED");
      line.word(isOn(requester, kIndividual) ? "INDIVIDUAL" : "FRAMED");
      line.word("PAGE").word(path);
      if (last != first) line.word("TO").word((VLM_ItoA(last, number), number));
      TV_FreeString(path);
      line.run();
    }
  }
  TV_SetReqObjAttr(requester, kElementList, CTRLATTR_List, nullptr, TAG_END);
  TV_FreeRequester(requester);
  TV_FreeList(dialog.elements);
}
