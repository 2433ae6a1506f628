#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "windows/windows.h"
// The layer palette: the drawings of the current window's page and of its
// element's pasteboard as a tree, drawings nested in drawings indented
// under them, with a row counting the plain objects between two drawings.
// Its rows are list-view records; what a click on one of their columns
// changes in the document is a recorded command line, but for the open
// and closed state of a row, which the document keeps without undo.

using namespace talvenor::vlm;
using namespace talvenor::vlm::windows;

namespace {

constexpr uint16_t kRequester = 3142;
constexpr uint16_t kNewLayer = 10, kInfo = 11, kDissolve = 12, kForward = 15, kBackward = 16, kList = 20;
constexpr uint16_t kStrings = 101;
constexpr uint16_t kOtherTitle = 510, kPageTitle = 511, kSpreadTitle = 512, kPasteboardTitle = 513;
constexpr uint16_t kOneObject = 514, kObjects = 515;
constexpr uint16_t kLeftSide = 39, kCentreSide = 40, kRightSide = 41;

// The row images.
enum : uint16_t {
  kVisible = 553,
  kInvisible = 554,
  kEditable = 557,
  kLocked = 558,
  kActiveMark = 559,
  kPageClosed = 560,
  kClosed = 561,
  kPageOpen = 562,
  kOpen = 563,
  kBranch = 564,
  kLastBranch = 565,
  kTreeLine = 566,
};
constexpr uint16_t kFirstImage = kVisible, kImageCount = kTreeLine - kVisible + 1;

// The open pasteboard is kept in the layout element's status word, beside
// its changed mark; the pages' and drawings' open states are their flags.
constexpr uint32_t kPasteboardOpen = 0x1000u;
constexpr uint32_t kPageOpenFlag = 0x10000000u;

constexpr int16_t kCountColumn = 30;
// The row's inset and the room the name column leaves the count column.
constexpr int32_t kRowRoom = 4, kNameRoom = 34;

enum RowKind : uint16_t { kRowPage = 1, kRowPasteboard = 2, kRowDrawing = 3, kRowCount = 4 };

// What a row stands for: its page, layout element or drawing (none for a
// count), and the drawing's id, by which a click finds it again, so that a
// drawing deleted since the rows were built is never touched.
struct LayerRow {
  uint16_t kind, level;
  void *node;
  uint32_t id;
};

struct LayerPaletteData {
  LayoutElement *element = nullptr;
  void *page = nullptr;
  Object *active = nullptr;
  uint32_t reselect = 0;  // the id of the drawing whose row becomes current; 0 none
  List *rows = nullptr;   // LayerRow nodes with their records, as the list view got them
  RsrcIcon *images[kImageCount] = {};
  int16_t namecolumn = 0, countcolumn = kCountColumn, markcolumn = 0, treecolumn = 0, editcolumn = 0, visiblecolumn = 0;
  int32_t innerwidth = 0;
  std::vector<NodeRecord> record;  // the row being built
  std::vector<bool> continues;     // by level from 1: whether rows of that level follow further down
};

WindowHandle *palette = nullptr;
LayerPaletteData *paletteData = nullptr;

// ------------------------------------------------------------ texts and images

// A string of the program's table with each "%s" replaced by the next
// value in turn ("%%" a percent sign); other conversions stay as written,
// so that a text of the resource file can never read past the values.
std::string filled(uint16_t id, std::initializer_list<std::string> values) {
  const char *pattern = TV_GetString(vlmApp, kStrings, id);
  std::string text;
  auto next = values.begin();
  for (const char *c = pattern ? pattern : ""; *c; ++c) {
    if (c[0] == '%' && c[1] == 's') {
      if (next != values.end()) text += *next++;
      ++c;
    } else if (c[0] == '%' && c[1] == '%') {
      text += '%';
      ++c;
    } else {
      text += *c;
    }
  }
  return text;
}

std::string pageNumber(LayoutElement *element, int32_t number) {
  char buffer[VLM_ITOA_SIZE] = {};
  return VLM_PGNUMtoA(element, number, buffer) ? buffer : "";
}

RsrcIcon *image(const LayerPaletteData &data, uint16_t id) { return data.images[id - kFirstImage]; }

int16_t widthOf(const LayerPaletteData &data, uint16_t id) {
  const RsrcIconImage *item = TV_GetIconItem(vlmApp, image(data, id));
  return item ? static_cast<int16_t>(item->width) : 0;
}

// The page row's title: the page's number, a spread's first and last, a
// master-page page's side.
std::string pageTitle(LayoutElement *element, void *page) {
  switch (typeOf(page)) {
    case NODETYPE_PAGE: return filled(kPageTitle, {pageNumber(element, static_cast<Page *>(page)->number)});
    case NODETYPE_SPREAD: {
      const auto *spread = static_cast<Spread *>(page);
      return filled(kSpreadTitle, {pageNumber(element, spread->first), pageNumber(element, spread->last)});
    }
    case NODETYPE_MPG: {
      const uint16_t side = static_cast<MPG *>(page)->side;
      const char *word = TV_GetString(vlmApp, kStrings,
                                      side == SIDE_LEFT     ? kLeftSide
                                      : side == SIDE_CENTER ? kCentreSide
                                                            : kRightSide);
      return filled(kPageTitle, {word ? word : ""});
    }
    default: return filled(kOtherTitle, {});
  }
}

// The flags word of a page, spread or master-page page; NULL for any other
// node.
uint32_t *pageFlags(void *page) {
  switch (typeOf(page)) {
    case NODETYPE_PAGE: return &static_cast<Page *>(page)->flags;
    case NODETYPE_SPREAD: return &static_cast<Spread *>(page)->flags;
    case NODETYPE_MPG: return &static_cast<MPG *>(page)->flags;
    default: return nullptr;
  }
}

// ------------------------------------------------------------ records

NodeRecord imageItem(RsrcIcon *icon, int16_t width) {
  NodeRecord item{};
  item.type = NRTYPE_ICON;
  item.align = NRALIGN_CENTER;
  item.width = static_cast<uint16_t>(std::max<int16_t>(width, 0));
  item.value = reinterpret_cast<uintptr_t>(icon);
  return item;
}

// A text item keeps its text only while the record is being built: the
// node copies it.
NodeRecord textItem(const std::string &text, int32_t width, bool highlighted) {
  NodeRecord item{};
  item.type = NRTYPE_TEXT;
  item.reserved1 = highlighted ? 1 : 0;
  // A width of 0 would take the text's own: a list too narrow for its
  // columns still leaves the name a pixel.
  item.width = static_cast<uint16_t>(std::clamp<int32_t>(width, 1, UINT16_MAX));
  item.value = reinterpret_cast<uintptr_t>(text.c_str());
  return item;
}

NodeRecord numberItem(int32_t count, int16_t width, bool highlighted) {
  NodeRecord item{};
  item.type = NRTYPE_NUMBER;
  item.reserved1 = highlighted ? 1 : 0;
  item.width = static_cast<uint16_t>(width);
  item.value = static_cast<uintptr_t>(count);
  return item;
}

// The tree columns of a row at `level`: a line in column k while rows of
// level k follow further down.
void addTreeColumns(LayerPaletteData &data, uint16_t level) {
  for (uint16_t k = 1; k < level; ++k) {
    const bool line = k <= data.continues.size() && data.continues[k - 1];
    data.record.push_back(imageItem(line ? image(data, kTreeLine) : nullptr, data.treecolumn));
  }
}

void *addRow(LayerPaletteData &data, uint16_t kind, uint16_t level, void *node, uint32_t id) {
  auto *row = static_cast<LayerRow *>(TV_CreateNode(vlmApp, sizeof(LayerRow), TAG_END));
  if (!row) return nullptr;
  *row = {kind, level, node, id};
  TV_AddNodeTail(data.rows, row);
  return row;
}

// The record built so far becomes the row's.
void setRecord(LayerPaletteData &data, void *row) {
  data.record.push_back(NodeRecord{});
  if (row) TV_SetNodeAttr(row, NODEATTR_Record, data.record.data(), TAG_END);
  data.record.clear();
}

// ------------------------------------------------------------ building the rows

// Adds an object-count row for `count` plain objects, with the branch of a
// row that has a drawing after it in its level or the last branch.
void buildlayerlist_addobjnode(LayerPaletteData &data, uint16_t level, bool more, int32_t count) {
  if (count == 0) return;
  void *row = addRow(data, kRowCount, level, nullptr, 0);
  const std::string text = count == 1 ? filled(kOneObject, {}) : filled(kObjects, {std::to_string(count)});
  data.record.push_back(imageItem(nullptr, data.markcolumn));
  addTreeColumns(data, level);
  data.record.push_back(imageItem(image(data, more ? kBranch : kLastBranch), data.treecolumn));
  data.record.push_back(textItem(text, data.namecolumn - level * data.treecolumn, false));
  setRecord(data, row);
}

void drawingRecord(LayerPaletteData &data, void *row, Object *drawing, uint16_t level, int32_t count) {
  const bool active = drawing == data.active;
  const std::string name = nameText(reinterpret_cast<const Drawing *>(drawing)->name);
  data.record.push_back(imageItem(active ? image(data, kActiveMark) : nullptr, data.markcolumn));
  addTreeColumns(data, level);
  data.record.push_back(imageItem(image(data, (drawing->flags & OBFLAG_LAYEROPEN) ? kOpen : kClosed), data.treecolumn));
  data.record.push_back(textItem(name, data.namecolumn - level * data.treecolumn, active));
  data.record.push_back(numberItem(count, data.countcolumn, active));
  data.record.push_back(
      imageItem(image(data, (drawing->flags & OBFLAG_NOTEDITABLE) ? kLocked : kEditable), data.editcolumn));
  data.record.push_back(
      imageItem(image(data, (drawing->flags & OBFLAG_INVISIBLE) ? kInvisible : kVisible), data.visiblecolumn));
  setRecord(data, row);
}

// One object list from the front to the back: a drawing's row (then its
// own objects a level deeper) for each drawing, and, where the level is
// open, a row counting the plain objects in front of each drawing and
// behind the last. Drawing rows show whether their level is open or not.
void recursive_buildlayerlist_object(LayerPaletteData &data, uint16_t level, Object *frontmost, bool expanded,
                                     int32_t *counter) {
  int32_t run = 0;
  for (Object *object = frontmost; object; object = static_cast<Object *>(TV_PrevNode(object))) {
    if (object->kind != KIND_DRAWING) {
      ++run;
      ++*counter;
      continue;
    }
    if (expanded) buildlayerlist_addobjnode(data, level, true, run);
    run = 0;
    void *row = addRow(data, kRowDrawing, level, object, object->id);
    // Containers nest a bounded depth, and so does this walk.
    data.continues.resize(level);
    data.continues[level - 1] = TV_PrevNode(object) != nullptr;
    int32_t count = 0;
    List *content = reinterpret_cast<ContainerObject *>(object)->objects;
    recursive_buildlayerlist_object(data, static_cast<uint16_t>(level + 1),
                                    content ? static_cast<Object *>(TV_LastNode(content)) : nullptr,
                                    (object->flags & OBFLAG_LAYEROPEN) != 0, &count);
    data.continues.resize(level);
    drawingRecord(data, row, object, level, count);
  }
  if (expanded) buildlayerlist_addobjnode(data, level, false, run);
}

// The pages a page holds (a spread's), each in turn, then its own objects.
void recursive_buildlayerlist_page(LayerPaletteData &data, uint16_t level, void *page, bool expanded,
                                   int32_t *counter) {
  if (typeOf(page) == NODETYPE_SPREAD)
    for (void *inner = TV_FirstNode(static_cast<Spread *>(page)->pages); inner; inner = TV_NextNode(inner))
      recursive_buildlayerlist_page(data, level, inner, expanded, counter);
  List *objects = get_obhlisthandle(page);
  recursive_buildlayerlist_object(data, level, objects ? static_cast<Object *>(TV_LastNode(objects)) : nullptr,
                                  expanded, counter);
}

// The page and pasteboard rows: the active-layer mark while no layer is
// active, the open state, the title and the plain objects lying directly
// there.
void topRecord(LayerPaletteData &data, void *row, uint16_t open, const std::string &title, int32_t count) {
  const bool none = data.active == nullptr;
  data.record.push_back(imageItem(none ? image(data, kActiveMark) : nullptr, data.markcolumn));
  data.record.push_back(imageItem(image(data, open), data.treecolumn));
  data.record.push_back(
      textItem(title, data.innerwidth - kRowRoom - data.markcolumn - data.treecolumn - data.countcolumn, none));
  data.record.push_back(numberItem(count, data.countcolumn, none));
  setRecord(data, row);
}

void buildRows(LayerPaletteData &data) {
  data.continues.assign(1, true);  // the pasteboard's row follows the page's
  if (data.page) {
    void *row = addRow(data, kRowPage, 1, data.page, 0);
    const uint32_t *flags = pageFlags(data.page);
    const bool open = flags && (*flags & kPageOpenFlag);
    int32_t count = 0;
    recursive_buildlayerlist_page(data, 2, data.page, open, &count);
    topRecord(data, row, open ? kPageOpen : kPageClosed, pageTitle(data.element, data.page), count);
  }
  data.continues.assign(1, false);
  if (data.element) {
    void *row = addRow(data, kRowPasteboard, 1, data.element, 0);
    const bool open = (data.element->status & kPasteboardOpen) != 0;
    int32_t count = 0;
    List *objects = data.element->pasteboard;
    recursive_buildlayerlist_object(data, 2, objects ? static_cast<Object *>(TV_LastNode(objects)) : nullptr, open,
                                    &count);
    topRecord(data, row, open ? kOpen : kClosed, filled(kPasteboardTitle, {}), count);
  }
}

void loadImages(LayerPaletteData &data) {
  for (uint16_t i = 0; i < kImageCount; ++i)
    data.images[i] = TV_GetIcon(vlmApp, static_cast<uint16_t>(kFirstImage + i));
  data.markcolumn = static_cast<int16_t>(widthOf(data, kActiveMark) + 2);
  data.treecolumn = widthOf(data, kOpen);
  data.editcolumn = static_cast<int16_t>(widthOf(data, kLocked) + 2);
  data.visiblecolumn = static_cast<int16_t>(widthOf(data, kInvisible) + 2);
  data.countcolumn = kCountColumn;
  data.innerwidth = static_cast<int32_t>(TV_GetReqObjAttr(palette, kList, CTRLATTR_ViewWidth));
  data.namecolumn = static_cast<int16_t>(std::clamp<int32_t>(
      data.innerwidth - data.markcolumn - data.editcolumn - data.visiblecolumn - kNameRoom, 0, INT16_MAX));
}

// ------------------------------------------------------------ the rows as shown

const LayerRow *rowAt(int32_t position) {
  if (!paletteData || position < 0) return nullptr;
  return static_cast<const LayerRow *>(TV_FindNodePos(paletteData->rows, position));
}

bool sameRecord(const NodeRecord *a, const NodeRecord *b) {
  if (!a || !b) return a == b;
  for (;; ++a, ++b) {
    if (a->type != b->type || a->reserved1 != b->reserved1 || a->width != b->width) return false;
    if (a->type == NRTYPE_END) return true;
    if (a->type == NRTYPE_TEXT) {
      const auto *x = reinterpret_cast<const char *>(a->value), *y = reinterpret_cast<const char *>(b->value);
      if (std::strcmp(x ? x : "", y ? y : "") != 0) return false;
    } else if (a->value != b->value) {
      return false;
    }
  }
}

// Whether two row lists show and stand for the same.
bool sameRows(List *a, List *b) {
  void *x = TV_FirstNode(a), *y = TV_FirstNode(b);
  for (; x && y; x = TV_NextNode(x), y = TV_NextNode(y)) {
    const auto *r = static_cast<const LayerRow *>(x), *s = static_cast<const LayerRow *>(y);
    if (r->kind != s->kind || r->level != s->level || r->node != s->node || r->id != s->id) return false;
    if (!sameRecord(reinterpret_cast<const NodeRecord *>(TV_GetNodeAttr(x, NODEATTR_Record)),
                    reinterpret_cast<const NodeRecord *>(TV_GetNodeAttr(y, NODEATTR_Record))))
      return false;
  }
  return !x && !y;
}

// Set only when it changes: the new-layer button is looked at with every
// change of the menus, typed characters included.
void setDisabled(uint16_t id, bool disabled) {
  if ((TV_GetReqObjAttr(palette, id, CTRLATTR_Disabled) != 0) != disabled)
    TV_SetReqObjAttr(palette, id, CTRLATTR_Disabled, disabled ? 1 : 0, TAG_END);
}

void enableDrawingButtons(bool enabled) {
  for (uint16_t id : {kInfo, kDissolve, kForward, kBackward}) setDisabled(id, !enabled);
}

bool selectingTool(int32_t mode) {
  return mode == TOOL_OBJECT || mode == TOOL_RESHAPE || mode == TOOL_CROP || mode == TOOL_ROTATE || mode == TOOL_LASSO;
}

// The list view gets new rows only when they differ from those it shows:
// most changes to a document leave the palette as it was, and a list view
// measures every row it is given.
void showRows(List *rows, int32_t current) {
  LayerPaletteData &data = *paletteData;
  const int32_t shown = static_cast<int32_t>(TV_GetReqObjAttr(palette, kList, CTRLATTR_Current));
  const int32_t count = TV_CountNodes(rows);
  if (current >= count) current = -1;
  if (sameRows(rows, data.rows)) {
    TV_FreeList(rows);
    if (current != shown) TV_SetReqObjAttr(palette, kList, CTRLATTR_Current, current, TAG_END);
  } else {
    TV_FreeList(data.rows);
    data.rows = rows;
    TV_SetReqObjAttr(palette, kList, CTRLATTR_List, rows, CTRLATTR_Current, current, TAG_END);
  }
  const LayerRow *row = rowAt(current);
  enableDrawingButtons(row && row->kind == kRowDrawing);
}

// ------------------------------------------------------------ clicks

// The item of the row's record under the list's x position: the items'
// widths added up from the left; -1 beyond the last.
int32_t itemAt(const void *row, int32_t x) {
  const auto *item = reinterpret_cast<const NodeRecord *>(TV_GetNodeAttr(const_cast<void *>(row), NODEATTR_Record));
  int32_t left = 0;
  for (int32_t index = 0; item && item->type != NRTYPE_END; ++item, ++index) {
    if (x >= left && x < left + item->width) return index;
    left += item->width;
  }
  return -1;
}

std::string idText(uint32_t id) { return std::to_string(id); }

// The drawing a row stands for, when it still is one.
Object *drawingOf(const LayerRow &row) {
  if (row.kind != kRowDrawing) return nullptr;
  Object *object = objectOfId(idText(row.id).c_str());
  return object && object == row.node && object->kind == KIND_DRAWING ? object : nullptr;
}

void clickDrawing(const LayerRow &row, int32_t item) {
  Object *drawing = drawingOf(row);
  if (!drawing) {
    RefreshFlags |= REFRESH_LAYERPALETTE;
    return;
  }
  const std::string id = idText(row.id);
  const int32_t level = row.level;
  if (item == 0) {
    issueCommand({"SELECTACTIVELAYER", "OBJECTID", id});
  } else if (item == level) {
    drawing->flags ^= OBFLAG_LAYEROPEN;
    RefreshFlags |= REFRESH_LAYERPALETTE;
  } else if (item == level + 3) {
    issueCommand(
        {"EDITDRAWING", "LAYER", (drawing->flags & OBFLAG_NOTEDITABLE) ? "EDITABLE" : "NONEDITABLE", "OBJECTID", id});
  } else if (item == level + 4) {
    issueCommand(
        {"EDITDRAWING", "LAYER", (drawing->flags & OBFLAG_INVISIBLE) ? "VISIBLE" : "INVISIBLE", "OBJECTID", id});
  }
}

// The page and pasteboard rows act only on what the current window still
// shows.
void clickTop(const LayerRow &row, int32_t item) {
  DWindow *window = CurDWindow;
  const bool shown = window && (row.kind == kRowPage ? row.node == window->toppage : row.node == window->layoutelement);
  if (!shown) {
    RefreshFlags |= REFRESH_LAYERPALETTE;
    return;
  }
  if (item == 0) {
    issueCommand({"SELECTACTIVELAYER", "NONE"});
  } else if (item == 1) {
    if (row.kind == kRowPage) {
      if (uint32_t *flags = pageFlags(row.node)) *flags ^= kPageOpenFlag;
    } else {
      static_cast<LayoutElement *>(row.node)->status ^= kPasteboardOpen;
    }
    RefreshFlags |= REFRESH_LAYERPALETTE;
  }
}

void listClick(const WinMsg &message) {
  const auto current = static_cast<int32_t>(TV_GetReqObjAttr(palette, kList, CTRLATTR_Current));
  const LayerRow *row = rowAt(current);
  enableDrawingButtons(row && row->kind == kRowDrawing);
  if (!row) return;
  const int32_t x = message.x - static_cast<int32_t>(TV_GetReqObjAttr(palette, kList, CTRLATTR_ViewLeft));
  const int32_t item = itemAt(row, x);
  // The command may rebuild the rows: the row is copied first.
  const LayerRow clicked = *row;
  if (clicked.kind == kRowDrawing)
    clickDrawing(clicked, item);
  else if (clicked.kind != kRowCount)
    clickTop(clicked, item);
}

// The drawing of the list's current row, for the buttons; none without a
// window.
Object *chosenDrawing() {
  if (!CurDWindow) return nullptr;
  const LayerRow *row = rowAt(static_cast<int32_t>(TV_GetReqObjAttr(palette, kList, CTRLATTR_Current)));
  return row ? drawingOf(*row) : nullptr;
}

void controlEvent(LayerPaletteData &data, const WinMsg &message) {
  if (message.id == kNewLayer) {
    Rcreate_layer();
    return;
  }
  if (message.id == kList) {
    listClick(message);
    return;
  }
  Object *drawing = chosenDrawing();
  if (!drawing) return;
  const std::string id = idText(drawing->id);
  switch (message.id) {
    case kInfo: VLM_ObjectEventA(drawing, OBJEVENT_INFO, nullptr); break;
    case kDissolve: issueCommand({"DISSOLVEDRAWING", "OBJECTID", id}); break;
    case kForward:
    case kBackward:
      data.reselect = drawing->id;
      issueCommand({message.id == kForward ? "BRINGFORWARD" : "SENDBACKWARD", "OBJECTID", id});
      VLM_ActivateCurDWindow(0);
      break;
    default: break;
  }
}

}  // namespace

// ------------------------------------------------------------ life cycle

void open_layerpalette(int16_t collapsed, int16_t left, int16_t top, int16_t width, int16_t height) {
  if (palette) return;
  auto *data = new (std::nothrow) LayerPaletteData;
  if (!data) return;
  data->rows = TV_CreateList(vlmApp, TAG_END);
  palette = data->rows ? openPaletteWindow(kRequester, collapsed, left, top, width, height) : nullptr;
  if (!palette) {
    TV_FreeList(data->rows);
    delete data;
    return;
  }
  paletteData = data;
  TV_StartRequester(palette, layer_event, 0);
}

void position_layerpalette(int16_t collapsed, int16_t left, int16_t top, int16_t width, int16_t height) {
  placePaletteWindow(palette, collapsed, left, top, width, height);
}

void close_layerpalette(void) {
  closePalette(palette, paletteData, gd->palettes[PALETTE_LAYER], true,
               [](LayerPaletteData &d) { TV_FreeList(d.rows); });
}

void hide_layerpalette(void) { showPalette(palette, false); }

void reveal_layerpalette(void) { showPalette(palette, true); }

WindowHandle *talvenor::vlm::windows::layerpaletteWindow() { return palette; }

void talvenor::vlm::windows::updateNewLayerButton() {
  if (!palette) return;
  DWindow *window = CurDWindow;
  const bool selection = window && window->document && VLM_OBListCount(window->document->selection) > 0;
  setDisabled(kNewLayer, !(selection && selectingTool(window->toolmode)));
}

void refresh_layerpalette(void) {
  if (!palette || !paletteData) return;
  LayerPaletteData &data = *paletteData;
  List *rows = TV_CreateList(vlmApp, TAG_END);
  if (!rows) return;
  DWindow *window = CurDWindow;
  if (!window) {
    data.element = nullptr;
    data.page = nullptr;
    data.active = nullptr;
    for (uint16_t id : {kNewLayer, kInfo, kDissolve, kForward, kBackward}) setDisabled(id, true);
    showRows(rows, -1);
    return;
  }
  int32_t current = static_cast<int32_t>(TV_GetReqObjAttr(palette, kList, CTRLATTR_Current));
  data.element = window->layoutelement;
  data.page = window->toppage;
  data.active = window->activelayer;
  loadImages(data);
  List *kept = data.rows;
  data.rows = rows;
  buildRows(data);
  data.rows = kept;
  updateNewLayerButton();
  if (data.reselect) {
    int32_t position = 0;
    for (void *node = TV_FirstNode(rows); node; node = TV_NextNode(node), ++position) {
      const auto *row = static_cast<const LayerRow *>(node);
      if (row->kind == kRowDrawing && row->id == data.reselect) {
        current = position;
        break;
      }
    }
    data.reselect = 0;
  }
  showRows(rows, current);
}

int32_t layer_event(WinMsg *message) {
  if (!message || !paletteData) return 0;
  switch (message->type) {
    case WINMSG_CLOSE: issueCommand({"LAYERPALETTE", "TOGGLE"}); break;
    case WINMSG_SIZE:
    case WINMSG_OPEN: refresh_layerpalette(); break;
    case WINMSG_KEY:
    case WINMSG_SYSKEY:
    case WINMSG_MENU:
      paletteKeyOrMenu(message);
      VLM_ActivateCurDWindow(0);
      break;
    case WINMSG_CONTROL: controlEvent(*paletteData, *message); break;
    case WINMSG_TICK:
      if (RefreshFlags) refresh_interface();
      break;
    default: break;
  }
  return 0;
}
