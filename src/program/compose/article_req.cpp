// The interactive side of text frames and articles: the route-text tool
// that links frames by clicking them in turn, the menu items that enter
// it, break chains, make and unmake text frames and insert column and page
// breaks, the Break Link dialog, the Text Frame dialog of a frame's
// columns, widths and margins, and the Article dialog of the selected
// text's article. Each change of a document is one command built here.
#include <algorithm>
#include <cstring>
#include <string>

#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "text/text.h"
#include "windows/windows.h"

using namespace talvenor::vlm;
using talvenor::vlm::documents::nativeText;

namespace {

// Pointer numbers handed to VLM_SetMouse: the first while no frame has been clicked, the second
// once a chain has a start, so the pointer tells the user what the next click will do.
constexpr uint16_t kRoutePointer = 16, kRouteStartedPointer = 17;

// Where the chain being routed ends: the frame clicked last, as its page
// and a point on it (page-relative). No element: nothing clicked yet.
struct RouteStart {
  // Null is the one mark of "no start yet"; the page and point mean something only while this is
  // set, so a stored start must carry a non-null element.
  LayoutElement *element;
  int32_t page;
  COORD x, y;
};
// The start is copied to and from toolstate as raw bytes, so RouteStart must stay plain data and
// must not own anything, since no constructor or destructor runs for the stored copy.
static_assert(sizeof(RouteStart) <= sizeof(DWindow::toolstate), "the route start lives in the tool state");

// Copies the bytes out instead of casting the address, so neither the alignment nor the declared
// type of toolstate matters. The result is a snapshot: changing it has no effect until
// setRouteStart writes it back.
RouteStart routeStart(const DWindow *window) {
  RouteStart start{};
  std::memcpy(&start, window->toolstate, sizeof start);
  return start;
}

void setRouteStart(DWindow *window, const RouteStart &start) { std::memcpy(window->toolstate, &start, sizeof start); }

// Decides whether the break commands carry the word FRAME; both the object and the reshape tool
// count as working on frames.
bool objectTool(const DWindow *window) { return window->toolmode == TOOL_OBJECT || window->toolmode == TOOL_RESHAPE; }

void leaveRouteTool() { CommandLine("SETTOOLMODE").word("LASTUSED").run(); }

// A dialog whose buttons end it and that reads its fields afterwards.
int32_t endsOnButton(WinMsg *message) {
  // Returning -1 ends the dialog and 0 keeps it open. Both buttons and the close box end it alike,
  // so the caller has to look at the ending message to tell a confirmation (control 1) from the
  // rest.
  if (!message) return 0;
  if (message->type == WINMSG_CLOSE) return -1;
  return message->type == WINMSG_CONTROL && (message->id == 1 || message->id == 2) ? -1 : 0;
}

// A page's path with its keyword; a page whose path cannot be made is left
// out with its keyword.
void addPage(CommandLine &line, LayoutElement *element, int32_t page) {
  // The path belongs to this function and is freed once its word has been appended. Asking for it
  // before appending PAGE is what keeps a lone keyword off the line when there is no path.
  char *path = VLM_BuildPagePath(element, page, 0);
  if (!path) return;
  line.word("PAGE").word(path);
  TV_FreeString(path);
}

// The first click on a frame only records a start; each later one issues a link from the recorded
// frame to the new one. Clicking A, B and C in turn gives A to B and then B to C. A click that
// finds no frame ends the tool, as does a link command that fails.
void routeClick(DWindow *window, const WinMsg *message) {
  // A click counts only with message data 0, on a page numbered from 1, and without the DW_MPGVIEW
  // bit in the page number. Any other click is treated like one beside every frame and leaves the
  // tool.
  const bool eligible = message->data == 0 && window->pagenumber >= 1 && !(window->pagenumber & DW_MPGVIEW);
  COORD point[2] = {};
  drag::toLayout(window, message->x, message->y, point);
  Object *frame = eligible ? recursive_gettextroute(window->toppage, window->toppage, point[0], point[1], 1) : nullptr;
  if (!frame) return leaveRouteTool();
  // The point is stored relative to the page under the click, because the two ends of a link may
  // lie on different pages and each is sent with its own page path.
  const RouteStart clicked{window->layoutelement, window->pagenumber, VLM_ToPageHCOORD(window->currentpage, point[0]),
                           VLM_ToPageVCOORD(window->currentpage, point[1])};
  // The old start must be read before the new one is stored, or FROM and TO would name the same
  // click. Storing before the command runs makes this click the start of the next link.
  const RouteStart start = routeStart(window);
  setRouteStart(window, clicked);
  if (!start.element) {
    VLM_SetMouse(window, kRouteStartedPointer, message->x, message->y);
    return;
  }
  CommandLine line("SETTEXTROUTING");
  // Each end is a point followed by its page, so the order of these calls is the syntax of the
  // command: FROM, across, down, page, then TO with the same four parts.
  line.word("FROM").across(start.x).down(start.y);
  addPage(line, start.element, start.page);
  line.word("TO").across(clicked.x).down(clicked.y);
  addPage(line, clicked.element, clicked.page);
  if (!line.run()) leaveRouteTool();
}

}  // namespace

// =================================================== the route-text tool

int32_t Rroute_text(WinMsg *message, void *) {
  DWindow *window = CurDWindow;
  if (!window || !message) return 1;
  // A tick updates the pointer only while the window has DWFLAG_POINTER set; refreshes and mouse
  // moves do so regardless. All three go through the same branch, so the shape follows the stored
  // start without any separate notice of a change.
  const bool pointer = message->type == WINMSG_REFRESH || message->type == WINMSG_MOUSEMOVE ||
                       (message->type == WINMSG_TICK && (window->flags & DWFLAG_POINTER));
  if (pointer) {
    const bool started = routeStart(window).element != nullptr;
    VLM_SetMouse(window, started ? kRouteStartedPointer : kRoutePointer, message->x, message->y);
  } else if (message->type == WINMSG_BUTTONDOWN) {
    routeClick(window, message);
  }
  // Every path returns 1, including messages the tool does nothing with and calls without a
  // window.
  return 1;
}

// Clears the start on entry. Leaving the tool does not clear it, so without this the first click
// could link from a frame of an earlier chain, or read bytes that were never a start.
void *Rentertool_route(DWindow *window) {
  if (window) setRouteStart(window, RouteStart{});
  return nullptr;
}

// ============================================================ menu items

void Rlink_textframes(void) {
  if (CurDWindow) CommandLine("SETTOOLMODE").word("ROUTETEXT").run();
}

// With a text tool the chains break at the text selections.
void Rbreak_textrouting(void) {
  if (!CurDWindow) return;
  // Both directions are always named here, so the links into and out of the frame break together;
  // the Break Link dialog is the way to choose only one of them.
  CommandLine line("BREAKTEXTROUTING");
  line.word("TOFRAME").word("FROMFRAME");
  if (objectTool(CurDWindow)) line.word("FRAME");
  line.run();
}

void Rbreak_textframe_link(void) {
  DWindow *window = CurDWindow;
  if (!window) return;
  WindowHandle *requester = TV_CreateRequester(vlmApp, 1022);
  if (!requester) return TV_Beep();
  if (window->window) TV_SetWindowAttr(requester, WINATTR_SheetParent, window->window, TAG_END);
  // Controls 3 and 4 are the two directions and start switched on, so confirming at once asks for
  // the same break as the menu item without a dialog.
  TV_SetReqObjAttr(requester, 3, CTRLATTR_State, 1, TAG_END);
  TV_SetReqObjAttr(requester, 4, CTRLATTR_State, 1, TAG_END);
  const WinMsg *ending = TV_DoRequester(requester, endsOnButton, 0);
  // Only button 1 carries the break out. With the object tool and just control 4 left on, the line
  // becomes BREAKTEXTROUTING FROMFRAME FRAME. The states are read here because the requester is
  // freed straight afterwards.
  if (ending && ending->type == WINMSG_CONTROL && ending->id == 1) {
    CommandLine line("BREAKTEXTROUTING");
    if (TV_GetReqObjAttr(requester, 3, CTRLATTR_State)) line.word("TOFRAME");
    if (TV_GetReqObjAttr(requester, 4, CTRLATTR_State)) line.word("FROMFRAME");
    if (objectTool(window)) line.word("FRAME");
    line.run();
  }
  TV_FreeRequester(requester);
}

void Rmake_noframe(void) {
  // Without a selected object the item does nothing and gives no signal; the same test guards the
  // item that turns frames on.
  if (VLM_ObjectSelected(CurDocument, CurDWindow)) CommandLine("SETTEXTFRAME").word("OFF").word("ALERT").run();
}

void Rmake_textframe(void) {
  if (VLM_ObjectSelected(CurDocument, CurDWindow)) CommandLine("SETTEXTFRAME").word("ON").word("ALERT").run();
}

void Rinsert_column_break(void) {
  if (CurDWindow) CommandLine("INSERTBREAK").word("COLUMN").run();
}

void Rinsert_page_break(void) {
  if (CurDWindow) CommandLine("INSERTBREAK").word("PAGE").run();
}

// ===================================================== Text Frame dialog

namespace {

// The requester and field numbers must agree with the dialog's resource. The callback dispatches
// on the fields from 30 to 34, while the margin fields from 41 to 44 have no handler and are read
// only when the dialog is confirmed.
constexpr uint16_t kFrameRequester = 1144;
constexpr uint16_t kCountField = 30, kGutterField = 31, kCustomBox = 32, kWidthList = 33, kWidthField = 34;
constexpr uint16_t kLeftField = 41, kRightField = 42, kTopField = 43, kBottomField = 44;
// Stays below 65536, which is what lets countOf narrow the clamped number to 16 bits without loss.
constexpr int32_t kMostColumns = 10000;
// Sizes the widths table and is also the limit customFits tests, so raising it changes both
// together.
constexpr uint16_t kMostCustom = 20;
constexpr uint16_t kCellWidth = 90;

// The dialog's record: the count and gutter being edited, the frame's
// width, the row chosen, the rows shown and the custom widths, of which
// the table holds the first kMostCustom columns' only; more columns than
// that cannot have custom widths here.
struct FrameDialog {
  // Never below 1 once the dialog is filled, which equalColumns relies on when it divides by it.
  uint16_t count;
  // The single gutter for all columns. Editing one row's gutter changes only its entry in widths,
  // so this value survives and comes back when custom widths are switched off.
  COORD gutter;
  COORD width;
  // The index into both rows and widths, or -1 when no row is chosen. Code that indexes with it
  // has to rule out -1 first.
  int16_t selected;
  // Created and freed by Redit_textframe. The list control only shows it, so it has to be detached
  // from the control before it is freed.
  List *rows;
  // Only the first count entries have meaning, and only while the custom box is on. The last
  // column's gutter may hold a number, but it is neither shown, summed nor sent.
  ColumnWidth widths[kMostCustom];
};

// The user data is the address Redit_textframe passes to TV_DoRequester. It is dereferenced
// without a test, so callers must check it for null beforehand.
FrameDialog &dialogOf(const WinMsg *message) { return *reinterpret_cast<FrameDialog *>(message->userdata); }

void setField(WindowHandle *requester, uint16_t id, const std::string &text) {
  TV_SetReqObjAttr(requester, id, CTRLATTR_String, text.c_str(), TAG_END);
}

std::string hText(COORD value) {
  char text[TV_CTOA_SIZE + 16];
  VLM_HCtoA(value, text);
  return text;
}

std::string vText(COORD value) {
  char text[TV_CTOA_SIZE + 16];
  VLM_VCtoA(value, text);
  return text;
}

COORD hField(WindowHandle *requester, uint16_t id) {
  return VLM_AtoHC(fieldText(requester, id).c_str(), nullptr, nullptr);
}
COORD vField(WindowHandle *requester, uint16_t id) {
  return VLM_AtoVC(fieldText(requester, id).c_str(), nullptr, nullptr);
}

void enable(WindowHandle *requester, uint16_t id, bool on) {
  TV_SetReqObjAttr(requester, id, CTRLATTR_Disabled, on ? 0 : 1, TAG_END);
}

void emptyAndDisable(WindowHandle *requester, uint16_t id) {
  setField(requester, id, "");
  enable(requester, id, false);
}

bool isOn(WindowHandle *requester, uint16_t id) { return TV_GetReqObjAttr(requester, id, CTRLATTR_State) != 0; }

// The count a field holds: 0 taken as 1 (as is text that is no number),
// held to what a frame can have.
uint16_t countOf(WindowHandle *requester) {
  // For example, "0" gives 1, "12" gives 12 and "20000" gives 10000. The field's own text is left
  // as typed.
  const int32_t n = VLM_AtoI(fieldText(requester, kCountField).c_str(), nullptr, nullptr);
  return static_cast<uint16_t>(std::clamp(n, 1, kMostColumns));
}

// Must hold before any loop over count touches widths: 20 columns pass, 21 do not.
bool customFits(uint16_t count) { return count <= kMostCustom; }

// The row node at a position of the list.
void *rowAt(List *rows, int32_t at) {
  // Gives null when the list is shorter than the position asked for. writeRow takes a null node as
  // a request to append, so rows and widths must be kept the same length.
  void *node = TV_FirstNode(rows);
  for (int32_t i = 0; node && i < at; ++i) node = TV_NextNode(node);
  return node;
}

// The list detached while its rows change, then shown again.
void showRows(WindowHandle *requester, FrameDialog &d, int32_t current) {
  TV_SetReqObjAttr(requester, kWidthList, CTRLATTR_List, d.rows, CTRLATTR_Current, intptr_t{current}, TAG_END);
}

// Takes the list away from the control without freeing it or its rows; showRows attaches it again.
void hideRows(WindowHandle *requester) { TV_SetReqObjAttr(requester, kWidthList, CTRLATTR_List, nullptr, TAG_END); }

// One row: the column's width, and the gutter after it unless it is the
// last column, whose second cell is a single blank.
bool writeRow(List *rows, void *node, const ColumnWidth &pair, bool last) {
  // The cells hold bare pointers into these two strings, so both must be named locals that live
  // until the node has been set or created.
  const std::string width = hText(pair.width), gutter = last ? std::string(" ") : hText(pair.gutter);
  NodeRecord cells[3] = {};
  cells[0].type = NRTYPE_TEXT;
  cells[0].width = kCellWidth;
  cells[0].value = reinterpret_cast<uintptr_t>(width.c_str());
  cells[1].type = NRTYPE_TEXT;
  cells[1].value = reinterpret_cast<uintptr_t>(gutter.c_str());
  // With a node its cells are replaced and the list is not touched, so rows may then be null.
  // Without one a new row is appended, and false means that the row could not be created.
  if (node) {
    TV_SetNodeAttr(node, NODEATTR_Record, cells, TAG_END);
    return true;
  }
  void *row = TV_CreateNode(vlmApp, 0, NODEATTR_Record, cells, TAG_END);
  if (!row) return false;
  TV_AddNodeTail(rows, row);
  return true;
}

void rewriteRow(WindowHandle *requester, FrameDialog &d, int32_t column) {
  // Rejects a column outside the table as well as any count too large for custom widths, so the
  // index below is always in range.
  if (column < 0 || column >= d.count || !customFits(d.count)) return;
  hideRows(requester);
  writeRow(d.rows, rowAt(d.rows, column), d.widths[column], column == d.count - 1);
  // Attaching the list sets its current row again, so passing the chosen one keeps the user's
  // choice through the redraw.
  showRows(requester, d, d.selected);
}

// Every column as wide as the others, the dialog's gutter between them.
void equalColumns(WindowHandle *requester, FrameDialog &d) {
  hideRows(requester);
  // The rows are rebuilt from nothing because the count may have changed, which also makes the old
  // selection meaningless.
  TV_ClearList(d.rows);
  d.selected = -1;
  const int64_t n = d.count;
  // Worked in 64 bits, since gutter times count can exceed a COORD. With a width of 1000, a gutter
  // of 100 and 3 columns it is (1000 - 200) / 3 = 266; the division drops the remaining 2 units.
  const COORD width = saturate((int64_t{d.width} - int64_t{d.gutter} * (n - 1)) / n);
  for (int32_t i = 0; i < d.count && customFits(d.count); ++i) {
    d.widths[i] = {width, d.gutter};
    writeRow(d.rows, nullptr, d.widths[i], i == d.count - 1);
  }
  showRows(requester, d, -1);
  // No row is chosen now, so neither field has a column to act on; rowPicked enables them again.
  emptyAndDisable(requester, kWidthField);
  emptyAndDisable(requester, kGutterField);
}

// The last column, or the first when the last is the one chosen, takes
// what the frame's width leaves of the others and of the gutters.
void balance(WindowHandle *requester, FrameDialog &d) {
  if (d.count < 2 || !customFits(d.count)) return;
  // The chosen column must never be the one adjusted, or the user's own entry would be
  // overwritten.
  const int32_t balancing = d.selected == d.count - 1 ? 0 : d.count - 1;
  // With a frame width of 1000, gutters of 100 and three columns of 266, setting the first to 300
  // makes taken 300 + 100 + 266 + 100 = 766, so the last column becomes 234.
  int64_t taken = 0;
  for (int32_t i = 0; i < d.count; ++i) {
    if (i != balancing) taken += d.widths[i].width;
    if (i != d.count - 1) taken += d.widths[i].gutter;
  }
  const COORD width = saturate(int64_t{d.width} - taken);
  // Nothing to redraw when the sum already comes out right.
  if (width == d.widths[balancing].width) return;
  d.widths[balancing].width = width;
  rewriteRow(requester, d, balancing);
}

// Custom widths off: the gutter field is the frame's again.
void customOff(WindowHandle *requester, FrameDialog &d) {
  // The widths table keeps its old entries, which do no harm: with the box off they are not sent,
  // and switching it on again refills them through equalColumns.
  TV_SetReqObjAttr(requester, kCustomBox, CTRLATTR_State, 0, TAG_END);
  setField(requester, kGutterField, hText(d.gutter));
  enable(requester, kGutterField, true);
  hideRows(requester);
  TV_ClearList(d.rows);
  d.selected = -1;
  showRows(requester, d, -1);
  enable(requester, kWidthList, false);
  emptyAndDisable(requester, kWidthField);
}

void countTyped(WindowHandle *requester, FrameDialog &d) {
  // The count is stored before anything else because customOff and equalColumns both work from the
  // record. With the box on, a count that fits respreads the columns evenly and discards widths
  // entered so far; 21 or more switches custom widths off.
  d.count = countOf(requester);
  const bool fits = customFits(d.count);
  enable(requester, kCustomBox, fits);
  if (!isOn(requester, kCustomBox)) return;
  if (!fits) return customOff(requester, d);
  equalColumns(requester, d);
}

void gutterTyped(WindowHandle *requester, FrameDialog &d) {
  // The one field serves two purposes: with the box off it is the gutter of the whole frame, with
  // it on the gutter after the chosen column.
  if (!isOn(requester, kCustomBox)) {
    d.gutter = hField(requester, kGutterField);
    return;
  }
  // The last column has no gutter after it, and a single column has none at all, so there is
  // nothing to store.
  if (d.selected < 0 || d.count < 2 || d.selected == d.count - 1) return;
  d.widths[d.selected].gutter = hField(requester, kGutterField);
  rewriteRow(requester, d, d.selected);
  // The chosen column is not the last one here, so the last column absorbs the change: a gutter
  // raised from 100 to 150 takes 50 from its width.
  balance(requester, d);
}

void customSwitched(WindowHandle *requester, FrameDialog &d) {
  if (!isOn(requester, kCustomBox)) return customOff(requester, d);
  // Read again from the field, so the rows are built for the number shown at this moment.
  d.count = countOf(requester);
  if (!customFits(d.count)) return customOff(requester, d);
  enable(requester, kWidthList, true);
  enable(requester, kWidthField, true);
  // Has to come before equalColumns, which spreads this gutter over the columns and then blanks
  // the field.
  d.gutter = hField(requester, kGutterField);
  d.selected = -1;
  equalColumns(requester, d);
}

void rowPicked(WindowHandle *requester, FrameDialog &d) {
  if (!isOn(requester, kCustomBox) || d.count < 2 || !customFits(d.count)) return;
  // Converted through a signed type so that a list with no current row comes out negative and is
  // turned away by the range test.
  const auto picked =
      static_cast<int32_t>(static_cast<intptr_t>(TV_GetReqObjAttr(requester, kWidthList, CTRLATTR_Current)));
  if (picked < 0 || picked >= d.count) return;
  // Takes in what the fields hold for the previous row before they are filled for the new one. The
  // last column is left out of the gutter part because its field is blank and disabled.
  if (d.selected >= 0 && d.selected < d.count) {
    d.widths[d.selected].width = hField(requester, kWidthField);
    if (d.selected != d.count - 1) d.widths[d.selected].gutter = hField(requester, kGutterField);
  }
  d.selected = static_cast<int16_t>(picked);
  enable(requester, kWidthField, true);
  setField(requester, kWidthField, hText(d.widths[picked].width));
  if (picked == d.count - 1) {
    emptyAndDisable(requester, kGutterField);
  } else {
    enable(requester, kGutterField, true);
    setField(requester, kGutterField, hText(d.widths[picked].gutter));
  }
}

void widthTyped(WindowHandle *requester, FrameDialog &d) {
  // A width needs a chosen row, and with a single column there is no other column that could make
  // up the difference.
  if (!isOn(requester, kCustomBox) || d.selected < 0 || d.count < 2) return;
  d.widths[d.selected].width = hField(requester, kWidthField);
  rewriteRow(requester, d, d.selected);
  // Usually the last column gives or takes the difference; when the last one is being edited, the
  // first does.
  balance(requester, d);
}

Object *firstSelected(Document *document) {
  OBEntry *cursor = nullptr;
  return document ? VLM_FirstObject(document->selection, &cursor) : nullptr;
}

COORD frameWidth(Object *frame) {
  CBBox box;
  // The box is cleared first and then filled in by the object through its event; the width is the
  // difference of its right and left edges.
  VLM_ClearCBBox(&box);
  VLM_ObjectEvent(frame, OBJEVENT_COORDBBOX, OBJTAG_Box, &box, TAG_END);
  return TV_DiffCOORD(box.right, box.left);
}

void fillFrameDialog(WindowHandle *requester, FrameDialog &d, const Container *container) {
  setField(requester, kCountField, std::to_string(d.count));
  const auto *custom = static_cast<const ColumnWidths *>(columnSetting(container, COLUMNSET_WIDTHS));
  // Custom widths bring their own column count, which replaces the container's. A record with more
  // than 20 columns does not fit the table and is shown as an evenly divided frame.
  if (custom && custom->count >= 1 && customFits(custom->count)) {
    d.count = custom->count;
    setField(requester, kCountField, std::to_string(d.count));
    TV_SetReqObjAttr(requester, kCustomBox, CTRLATTR_State, 1, TAG_END);
    for (int32_t i = 0; i < d.count; ++i) {
      d.widths[i] = custom->columns[i];
      writeRow(d.rows, nullptr, d.widths[i], i == d.count - 1);
    }
    showRows(requester, d, -1);
    // The rows are shown with none chosen, so the gutter field stays empty until a row is picked.
    emptyAndDisable(requester, kGutterField);
  } else {
    setField(requester, kGutterField, hText(d.gutter));
    TV_SetReqObjAttr(requester, kCustomBox, CTRLATTR_State, 0, TAG_END);
    enable(requester, kCustomBox, customFits(d.count));
    showRows(requester, d, -1);
    enable(requester, kWidthList, false);
  }
  emptyAndDisable(requester, kWidthField);
  const auto *margins = static_cast<const ColumnMargins *>(columnSetting(container, COLUMNSET_MARGINS));
  // A container without a margin setting is shown with the values of a default ColumnMargins.
  const ColumnMargins m = margins ? *margins : ColumnMargins{};
  setField(requester, kLeftField, hText(m.left));
  setField(requester, kRightField, hText(m.right));
  setField(requester, kTopField, vText(m.top));
  setField(requester, kBottomField, vText(m.bottom));
}

void issueFrame(WindowHandle *requester, const FrameDialog &d) {
  CommandLine line("SETTEXTFRAME");
  line.word("COLUMNS").word(std::to_string(d.count).c_str());
  // Custom widths go out as width, gutter, width and so on, ending in a width: 3 columns make 5
  // values. Otherwise the one gutter is sent. The count and widths come from the record, which the
  // callback keeps up to date.
  if (isOn(requester, kCustomBox) && customFits(d.count)) {
    line.word("CUSTOMWIDTHS");
    for (int32_t i = 0; i < d.count; ++i) {
      line.across(d.widths[i].width);
      if (i != d.count - 1) line.across(d.widths[i].gutter);
    }
  } else {
    line.word("GUTTER").across(d.gutter);
  }
  // The order is left, top, right, bottom. These are read from the fields, so the requester must
  // still exist.
  line.word("MARGINS").across(hField(requester, kLeftField)).down(vField(requester, kTopField));
  line.across(hField(requester, kRightField)).down(vField(requester, kBottomField));
  line.run();
}

}  // namespace

int32_t edittextframe_callback(WinMsg *message) {
  if (!message) return 0;
  if (message->type == WINMSG_CLOSE) return -1;
  if (message->type != WINMSG_CONTROL) return 0;
  // The buttons are handled before the user data is looked at, so the dialog can be ended even
  // without a record.
  if (message->id == 1 || message->id == 2) return -1;
  if (!message->userdata) return 0;
  WindowHandle *requester = message->window;
  FrameDialog &d = dialogOf(message);
  switch (message->id) {
    case kCountField: countTyped(requester, d); break;
    case kGutterField: gutterTyped(requester, d); break;
    case kCustomBox: customSwitched(requester, d); break;
    case kWidthList: rowPicked(requester, d); break;
    case kWidthField: widthTyped(requester, d); break;
    default: break;
  }
  return 0;
}

void setetfname(void *node, const ColumnWidth *pair, int16_t last) {
  // The list may be null because an existing node is only rewritten, never appended.
  if (node && pair) writeRow(nullptr, node, *pair, last != 0);
}

void Redit_textframe(void) {
  DWindow *window = CurDWindow;
  if (!window || !VLM_ObjectSelected(CurDocument, window)) return;
  Object *frame = firstSelected(window->document);
  Article *article = nullptr;
  Container *container = nullptr;
  // Requires a text frame that belongs to an article and has a container; otherwise the item ends
  // silently before anything has been allocated.
  if (!frame || !(frame->flags & OBFLAG_TEXTFRAME) || !VLM_FindArticle2(frame, &article, &container) || !container)
    return;
  FrameDialog d{};
  // A container with 0 columns is taken as having one, which keeps the later division valid.
  d.count = std::max<uint16_t>(container->columns, 1);
  d.gutter = container->gutter;
  d.width = frameWidth(frame);
  d.selected = -1;
  d.rows = TV_CreateList(vlmApp, TAG_END);
  WindowHandle *requester = d.rows ? TV_CreateRequester(vlmApp, kFrameRequester) : nullptr;
  if (!requester) {
    TV_Beep();
    return TV_FreeList(d.rows);
  }
  if (window->window) TV_SetWindowAttr(requester, WINATTR_SheetParent, window->window, TAG_END);
  fillFrameDialog(requester, d, container);
  // The record lives on this stack frame, which is enough because the callback uses it only while
  // this call runs.
  const WinMsg *ending = TV_DoRequester(requester, edittextframe_callback, reinterpret_cast<uintptr_t>(&d));
  if (ending && ending->type == WINMSG_CONTROL && ending->id == 1) issueFrame(requester, d);
  // The order matters: the fields are read first, then the list is detached, the requester freed,
  // and the rows last, so the control never refers to a freed list.
  hideRows(requester);
  TV_FreeRequester(requester);
  TV_FreeList(d.rows);
}

// ======================================================== Article dialog

namespace {

constexpr uint16_t kArticleRequester = 1145;
constexpr uint16_t kNameField = 10, kDescriptionField = 11, kWordsField = 13;

Article *selectedArticle(Document *document) {
  void *only = document ? TV_FirstNode(document->textselections) : nullptr;
  // Exactly one text selection is accepted; with none or several there is no single article to
  // show.
  if (!only || TV_NextNode(only)) return nullptr;
  const auto *select = static_cast<const TextSelect *>(only);
  // The owner may be cast only after the kind has been checked, since selections of other kinds
  // have other owners.
  return select->kind == TEXTKIND_ARTICLE ? static_cast<Article *>(select->owner) : nullptr;
}

}  // namespace

void Redit_article(void) {
  DWindow *window = CurDWindow;
  if (!window) return;
  // Runs before the selection and the text are read, so both are taken after the flush.
  VLM_FlushTextBuffer(window);
  Article *article = selectedArticle(window->document);
  if (!article) return;
  WindowHandle *requester = TV_CreateRequester(vlmApp, kArticleRequester);
  if (!requester) return TV_Beep();
  if (window->window) TV_SetWindowAttr(requester, WINATTR_SheetParent, window->window, TAG_END);
  setField(requester, kNameField, nativeText(article->name));
  setField(requester, kDescriptionField, nativeText(article->description));
  const TextBytes bytes = textBytes(article->text);
  // Counted once when the dialog opens; this field is shown for information and never read back.
  setField(requester, kWordsField, std::to_string(VLM_WordCount(bytes.items, static_cast<uint32_t>(bytes.length))));
  const WinMsg *ending = TV_DoRequester(requester, endsOnButton, 0);
  if (ending && ending->type == WINMSG_CONTROL && ending->id == 1) {
    // Name and description are two separate commands, both issued on every confirmation, even when
    // the text was left unchanged. Neither names the article.
    CommandLine("SETARTICLENAME").word(fieldText(requester, kNameField).c_str()).run();
    CommandLine("SETARTICLEDESC").word(fieldText(requester, kDescriptionField).c_str()).run();
  }
  TV_FreeRequester(requester);
}
