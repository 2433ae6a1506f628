// Text columns: rectangular text frames. A column is made a frame of an
// article as soon as a command or a tool draws it; its container holds the
// column count, the gutter and the optional custom widths and margins, and
// every path the column gives is one rectangle per column, so that text
// flows column by column and never into the gutters.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "VellumetHost.h"
#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "documents/documents.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "paint/paint.h"
#include "text/text.h"

using namespace talvenor::vlm;

namespace {

// Tool modes whose handles a column draws: object, reshape, crop, rotate,
// lasso.
constexpr uint32_t kHandleModes = 0x18E;
constexpr uint32_t kLastToolMode = 8;
// View flags of outputs: text links and frame outlines.
constexpr uintptr_t kTextLinks = 0x20, kOutlines = 0x10;
constexpr uint32_t kTestOutline = 2;
constexpr uint16_t kRecompose = CONTAINER_LINES | CONTAINER_SHAPE;
constexpr int16_t kOnlyWhenWrapping = 1;
constexpr uint32_t kRefreshAdded = 0x20222;
// The link tab: an eighth of an inch without a window to measure by.
constexpr COORD kTabHeight = 228600;
constexpr int32_t kTabPixels = 9;
constexpr uint32_t kLeftQuote = 0xAB, kRightQuote = 0xBB;

Column &columnOf(Object *object) { return *reinterpret_cast<Column *>(object); }

CornerRect rectOf(Column &column) { return {column.left, column.top, column.right, column.bottom}; }

void setBox(Column &column, const CBBox &box) {
  column.left = box.left, column.top = box.top, column.right = box.right, column.bottom = box.bottom;
  placeRect(column.object, rectOf(column));
}

// The container of a column that is a text frame; NULL for a plain column,
// which is no error.
Container *containerOf(Object *object, Article **article = nullptr) {
  if (!(object->flags & OBFLAG_TEXTFRAME)) return nullptr;
  Container *container = nullptr;
  if (!VLM_FindArticle2(object, article, &container)) return nullptr;
  return container;
}

const ColumnWidths *customWidths(const Container *container) {
  for (void *entry = TV_FirstNode(container->settings); entry; entry = TV_NextNode(entry))
    if (TV_GetNodeAttr(entry, NODEATTR_UserData) == COLUMNSET_WIDTHS) return static_cast<ColumnWidths *>(entry);
  return nullptr;
}

bool closedRectangle(TVD_Output *output, COORD left, COORD top, COORD right, COORD bottom) {
  return TVD_Moveto(output, left, top) && TVD_Lineto(output, right, top) && TVD_Lineto(output, right, bottom) &&
         TVD_Lineto(output, left, bottom) && TVD_Closepath(output);
}

}  // namespace

// The default width is worked out once, so equal columns end short of the
// right edge by the division's remainder. A custom-widths entry shorter
// than the count leaves the columns past it at the default width.
int32_t fillpath_column(Object *object, TVD_Output *output) {
  if (!object || !output || !TVD_BeginSubPath(output)) return 0;
  const Column &column = columnOf(object);
  int64_t count = 1, gutter = 0;
  const ColumnWidths *custom = nullptr;
  if (const Container *container = containerOf(object)) {
    count = container->columns;
    gutter = container->gutter;
    custom = customWidths(container);
  }
  bool built = true;
  if (count > 0) {
    const int64_t width = (int64_t(column.right) - column.left - (count - 1) * gutter) / count;
    int64_t x = column.left;
    for (int64_t i = 0; i < count && built; ++i) {
      int64_t w = width, g = gutter;
      if (custom && i < custom->count) w = custom->columns[i].width, g = custom->columns[i].gutter;
      built = closedRectangle(output, saturate(x), column.top, saturate(x + w), column.bottom);
      x += w + g;
    }
  }
  const int32_t ended = TVD_EndSubPath(output);
  return built ? ended : 0;
}

// ------------------------------------------------------------- undo

namespace {

struct ColumnRecord {
  Object *object;
  RectState rect;
};

ColumnRecord recordOf(Object *object) { return {object, rectState(*object, rectOf(columnOf(object)))}; }

}  // namespace

int32_t captureundo_column(Object *object, UndoCapture *capture) {
  if (!object) return 0;
  return captureRecord(capture, undo_column, recordOf(object));
}

int32_t undo_column(void *data, int32_t mode, UndoCapture *redo) {
  return takeBackGeometry<ColumnRecord>(data, mode, redo, captureundo_column, [](const ColumnRecord &record) {
    Object *object = record.object;
    restoreRect(*object, rectOf(columnOf(object)), record.rect);
    if (object->flags & OBFLAG_TEXTFRAME) VLM_SetContainerFlags(object, kRecompose);
    VLM_DamageContainers(object, kOnlyWhenWrapping);
  });
}

// ------------------------------------------------------------ events

namespace {

// A map-less bound takes the turn alone; only a stroked column grows by
// its stroke.
int32_t bound_COLUMN(Object *object, const TagItem *tags) {
  const COORD weight = (object->flags & OBFLAG_STROKED) ? VLM_GetStrokeWeight(object, 0) : 0;
  return boundRect(*object, rectOf(columnOf(object)), mapOf(tags), weight);
}

// Only the outline mode tests the outline alone.
int32_t inrange_COLUMN(Object *object, const TagItem *tags) {
  return rectInRange(object, tags, fillpath_column, (tagData(tags, OBJTAG_Mode) & 0xFF) == kTestOutline);
}

int32_t getselection_COLUMN(Object *object, const TagItem *tags) {
  auto *list = reinterpret_cast<List *>(tagData(tags, OBJTAG_Data));
  if (!list) return 0;
  if (inrange_COLUMN(object, tags)) VLM_AddObjectToOBList(list, object);
  return 1;
}

int32_t setoutputtm2d_COLUMN(Object *object, const TagItem *tags) {
  TVD_Output *output = outputOf(tags);
  if (!output) return 0;
  TVD_RotateAbout(output, object->angle1, object->angle2, object->centerx, object->centery);
  return 1;
}

constexpr RectKind kColumnKind{captureundo_column, bound_COLUMN};

// ---------------------------------------------------------- the link tab

// The height of the tab: a fixed number of screen pixels on a window's
// output, an eighth of an inch elsewhere.
COORD tabHeight(TVD_Output *output) {
  int32_t pixels = kTabPixels;
  if (auto *window = reinterpret_cast<WindowHandle *>(TVD_GetOutputAttrTag(output, OUTATTR_Window)))
    pixels = static_cast<int32_t>(TV_GetWindowAttr(window, WINATTR_DPIY) >> 3);
  const auto *map = reinterpret_cast<const TM2D *>(TVD_GetOutputAttrTag(output, OUTATTR_Transform));
  if (!map) return kTabHeight;
  COORD dx = 0, dy = 0;
  TV_InverseDeltaApplyTM2D(map, &dx, &dy, 0, pixels);
  return saturate(std::llround(std::hypot(double(dx), double(dy))));
}

// The page number shown for a frame: its page's number within its layout
// element, counted from the element's first page number.
int32_t pageNumberOf(const Container *container) {
  void *page = container && container->frame ? VLM_TrueParentPG(container->frame) : nullptr;
  if (!page || static_cast<TreeNode *>(page)->nodetype != NODETYPE_PAGE) return 0;
  const LayoutElement *element = VLM_ParentLE(page);
  return static_cast<Page *>(page)->number + (element ? element->pagenumbering.start : 1) - 1;
}

// The labels are measured and drawn byte by byte, without shaping.
COORD getstringwidth(TVD_Output *output, const TextAttributes &attributes, const char *text) {
  int64_t width = 0;
  for (const char *c = text; *c; ++c)
    width += mulDivCOORD(TVD_GetCharWidth(output, static_cast<uint8_t>(*c)), attributes.typeSize, 10000);
  return saturate(width);
}

void drawstring(TVD_Output *output, const TextAttributes &attributes, COORD x, COORD y, const char *text) {
  for (const char *c = text; *c; ++c) {
    const auto code = static_cast<uint8_t>(*c);
    const COORD advance = mulDivCOORD(TVD_GetCharWidth(output, code), attributes.typeSize, 10000);
    TVD_OutputChar(output, x, y, code, advance);
    x = saturate(int64_t(x) + advance);
  }
}

// The labels name the article's place among its element's articles, the
// frame's place in the chain, and the pages of the frames before and after.
void drawTabLabels(TVD_Output *output, const Column &column, Article *article, Container *container, COORD h) {
  TextAttributes attributes;
  VLM_DefaultTextAttributes(&attributes);
  attributes.typeSize = static_cast<int32_t>(std::floor(8.0 * h / 10.0));
  const COORD margin = static_cast<COORD>(std::floor(2.0 * h / 5.0) / 2);
  uint32_t length = 0;
  uint8_t *string = VLM_BuildTextAttr(&attributes, &length);
  if (!string) return;
  TVD_SetOutputAttr(output, OUTATTR_TextAttrs, string, OUTATTR_TextAttrsLength, length, TAG_END);
  TV_MFree(string);
  if (!TVD_BeginTextLine(output)) return;
  const COORD baseline = saturate(int64_t(column.top) - margin);
  char *buffer = gd->textbuffer;
  const size_t size = sizeof(gd->textbuffer);
  std::snprintf(buffer, size, "A:%d F:%d/%d", static_cast<int>(VLM_GetArticleIndex(article) + 1),
                static_cast<int>(container->position + 1), static_cast<int>(article->containercount));
  const COORD centre = getstringwidth(output, attributes, buffer);
  drawstring(output, attributes, saturate((int64_t(column.left) + column.right - centre) / 2), baseline, buffer);

  const auto *previous = static_cast<const Container *>(TV_PrevNode(container));
  const auto *next = static_cast<const Container *>(TV_NextNode(container));
  // The quotes are single character codes of their own.
  buffer[0] = static_cast<char>(kLeftQuote);
  if (previous)
    std::snprintf(buffer + 1, size - 1, "%d", static_cast<int>(pageNumberOf(previous)));
  else
    std::snprintf(buffer + 1, size - 1, "-");
  drawstring(output, attributes, saturate(int64_t(column.left) + margin), baseline, buffer);
  if (next)
    std::snprintf(buffer, size, "%d%c", static_cast<int>(pageNumberOf(next)), static_cast<char>(kRightQuote));
  else
    std::snprintf(buffer, size, "-%c", static_cast<char>(kRightQuote));
  const COORD right = getstringwidth(output, attributes, buffer);
  drawstring(output, attributes, saturate(int64_t(column.right) - right - margin), baseline, buffer);
  TVD_EndTextLine(output);
}

void drawLinkTab(TVD_Output *output, Object *object) {
  Article *article = nullptr;
  Container *container = containerOf(object, &article);
  if (!container || article->containercount < 2) return;
  const Column &column = columnOf(object);
  const COORD h = tabHeight(output);
  const COORD top = saturate(int64_t(column.top) - h);
  TVD_Newpath(output);
  closedRectangle(output, column.left, top, column.right, column.top);
  if (VLM_SetWhiteFill(output)) TVD_Fill(output);
  if (VLM_SetWireFrameStroke(output)) TVD_Stroke(output);
  drawTabLabels(output, column, article, container, h);
}

int32_t refresh_COLUMN(Object *object, const TagItem *tags) {
  TVD_Output *output = outputOf(tags);
  if (!output || !beginTurned(output, *object)) return 0;
  const uintptr_t view = TVD_GetOutputAttrTag(output, OUTATTR_DisplayFlags);
  bool done = true;
  if (object->flags & OBFLAG_FILLED) done = fillOutline(output, object, fillpath_column);
  done = done && refreshFrameText(object, output, tags);
  if (done && (view & kTextLinks)) drawLinkTab(output, object);
  if (done && (object->flags & OBFLAG_STROKED))
    done = strokeOutline(output, object, fillpath_column);
  else if (done && (object->flags & OBFLAG_TEXTFRAME) && (view & kOutlines))
    done = VLM_SetContainerOutlineStroke(output) && traceOutline(output, object, fillpath_column);
  return endTurned(output, done);
}

int32_t outline_COLUMN(Object *object, const TagItem *tags) {
  TVD_Output *output = outputOf(tags);
  if (!output || !beginTurned(output, *object)) return 0;
  const auto interface = [](TVD_Output *turned) { return VLM_DrawUIStroke(turned) != 0; };
  return endTurned(output,
                   feedbackOutline(output, object, fillpath_column, tagData(tags, OBJTAG_Mode) != 0, interface));
}

int32_t drawhandles_COLUMN(Object *object, const TagItem *tags) {
  TVD_Output *output = outputOf(tags);
  if (!output || !TV_FindTagItem(OBJTAG_Mode, tags)) return 0;
  const auto mode = static_cast<uint16_t>(tagData(tags, OBJTAG_Mode));
  if (mode > kLastToolMode || !((kHandleModes >> mode) & 1)) return 1;
  if (!beginTurned(output, *object)) return 0;
  TVD_DrawCBBoxHandles(output, TVD_HANDLE_SQUARE, &object->coordbox);
  TVD_EndObjectOutput(output);
  return 1;
}

int32_t topath_COLUMN(Object *object, const TagItem *tags) {
  TVD_Output *output = outputOf(tags);
  if (!output || !beginTurned(output, *object)) return 0;
  return endTurned(output, fillpath_column(object, output) != 0);
}

// ------------------------------------------------------- added frames

// The page after the last of the element, made when it is missing.
Page *nextPage(LayoutElement *element, UndoCapture *capture) {
  return element ? VLM_AutoPage(element, VLM_GetNextPageNumber(element), capture) : nullptr;
}

// A step of its own, outside the document's undo lists, so that a failure
// takes back at once the page and the frame made before it.
UndoCapture *privateStep() { return VLM_BeginRedoCapture(nullptr, nullptr); }

// The records join the caller's capture in their order, as if made there;
// without a capture nothing is recorded.
void handOver(UndoCapture *step, UndoCapture *capture) {
  if (capture)
    while (void *record = TV_RemoveNodeTail(step->records)) TV_AddNodeHead(capture->records, record);
  VLM_FreeUndo(step);
}

// What every added frame gets once it is a container: bounds and place on
// its page, recomposition, damage, the selection and the page range.
void finishAdded(Object *object, UndoCapture *capture) {
  Document *document = VLM_ParentDOC(object);
  if (TM2D *map = VLM_CreateObjectParentPageTM2D(object)) {
    const TagItem tags[] = {{OBJTAG_TM2D, reinterpret_cast<uintptr_t>(map)}, {TAG_END, 0}};
    bound_COLUMN(object, tags);
    TV_FreeTM2D(map);
  }
  if (document) VLM_FixObjectLocation(document->currenttoppage, object, capture);
  VLM_SetContainerFlags(object, kRecompose);
  VLM_DamageObject(object);
  VLM_DamageContainers(object, kOnlyWhenWrapping);
  if (document) {
    VLM_ClearSelection(document);
    VLM_BeginObjectSelection(document);
    VLM_AddObjectToSelection(object);
    VLM_EndObjectSelection(document);
  }
  VLM_PageChanged(VLM_ParentPG(object));
  if (document) VLM_UpdatePageRange(document, capture);
  RefreshFlags |= kRefreshAdded;
}

// A frame added for an overflowing article copies this one on the page
// after the last. A failure takes back the page and the frame it made, so
// nothing is left half made.
int32_t autotextframe_COLUMN(Object *object, const TagItem *tags) {
  Article *article = nullptr;
  Container *container = containerOf(object, &article);
  if (!container) return 0;
  LayoutElement *element = static_cast<LayoutElement *>(article->node.parent);
  UndoCapture *step = privateStep();
  if (!step) return 0;
  Page *page = nextPage(element, step);
  Object *copy = page ? VLM_NewObject(page, sizeof(Column), 1, step) : nullptr;
  if (copy) {
    copyHeader(copy, object);
    const Column &from = columnOf(object);
    Column &to = columnOf(copy);
    to.left = from.left, to.top = from.top, to.right = from.right, to.bottom = from.bottom;
  }
  const bool painted = copy && (!object->fsd || (copy->fsd = VLM_DuplicateFSData(object->fsd)));
  if (!painted || !VLM_AddContainer(article, copy, nullptr, step)) {
    VLM_DoUndo(step, nullptr);
    return 0;
  }
  Container *added = static_cast<Container *>(TV_LastNode(article->containers));
  VLM_CopyTCAttributes(added, container);
  finishAdded(copy, step);
  handOver(step, captureOf(tags));
  return 1;
}

}  // namespace

uintptr_t objectevent_column(Object *object, uint32_t event, const TagItem *tags) {
  if (!object) return 0;
  switch (event) {
    case OBJEVENT_DUPLICATE: return duplicateKind(object, tags, sizeof(Column));
    case OBJEVENT_SETOUTPUTTM2D: return setoutputtm2d_COLUMN(object, tags);
    case OBJEVENT_BOUND: return bound_COLUMN(object, tags);
    case OBJEVENT_COORDBBOX: return addRectCorners(object, rectOf(columnOf(object)), tags);
    case OBJEVENT_INRANGE: return inrange_COLUMN(object, tags);
    case OBJEVENT_GETSELECTION: return getselection_COLUMN(object, tags);
    // The centre moves with the column even when it is fixed: the centre
    // belongs to the object wherever it goes.
    case OBJEVENT_ROTATE: return rotateRect(object, rectOf(columnOf(object)), tags, kColumnKind, true);
    case OBJEVENT_NUDGE: return nudgeRect(object, rectOf(columnOf(object)), tags, kColumnKind, true);
    case OBJEVENT_SCALE: return scaleRect(object, rectOf(columnOf(object)), tags, kColumnKind);
    case OBJEVENT_REFRESH: return refresh_COLUMN(object, tags);
    case OBJEVENT_OUTLINE: return outline_COLUMN(object, tags);
    case OBJEVENT_DRAWHANDLES: return drawhandles_COLUMN(object, tags);
    case OBJEVENT_TOPATH:
    case OBJEVENT_FILLPATH:
    case OBJEVENT_STROKEPATH: return topath_COLUMN(object, tags);
    case OBJEVENT_INFO: return info_COLUMN(object, tags);
    case OBJEVENT_EDITPALETTE: return editpalette_COLUMN(object, tags);
    case OBJEVENT_RESIZE: return resize_COLUMN(object, tags);
    case OBJEVENT_WINMSG: return winmsg_COLUMN(object, tags);
    case OBJEVENT_LOADED: return boundIfStale(object, tags, bound_COLUMN);
    case OBJEVENT_POINTGRAB: return pointgrab_COLUMN(object, tags);
    case OBJEVENT_AUTOTEXTFRAME: return autotextframe_COLUMN(object, tags);
    default: return commonKindEvent(object, event, tags);
  }
}

// ------------------------------------------------- overflowing articles

namespace {

struct NewFrame {
  CBBox box;
  uint16_t columns;
  COORD gutter;
  const Container *like;  // whose custom widths and margins are copied
};

// The page's margin box from its master page's guides, sides swapped on
// the left page of a spread.
bool masterFrame(LayoutElement *element, int32_t number, NewFrame &frame) {
  MasterPage *masterpage = VLM_FindPageMasterPage(element, number, nullptr, nullptr);
  if (!masterpage) return false;
  const int16_t side = VLM_GetPageSide(element, number, masterpage);
  CBBox page = masterpage->rect;
  if (masterpage->flags & MPFLAG_LANDSCAPE) page = {page.top, page.left, page.bottom, page.right};
  int64_t left = page.left + int64_t(masterpage->margininside);
  int64_t right = page.right - int64_t(masterpage->marginoutside);
  if (side == 1)
    left = page.left + int64_t(masterpage->marginoutside), right = page.right - int64_t(masterpage->margininside);
  if (side == 2) right = page.right - int64_t(masterpage->margininside);
  frame.box = {saturate(left), saturate(page.top + int64_t(masterpage->margintop)), saturate(right),
               saturate(page.bottom - int64_t(masterpage->marginbottom))};
  frame.columns = masterpage->columns;
  frame.gutter = masterpage->gutter;
  frame.like = nullptr;
  return true;
}

}  // namespace

// Like event 56, a failure takes back what was made.
int32_t autocolumn(Article *article, UndoCapture *capture) {
  if (!article || !gd) return 0;
  auto *element = static_cast<LayoutElement *>(article->node.parent);
  UndoCapture *step = privateStep();
  if (!step) return 0;
  Page *page = nextPage(element, step);
  NewFrame frame{};
  const auto *last = static_cast<const Container *>(TV_LastNode(article->containers));
  bool planned = false;
  if (page && gd->autocolumnslike && last && last->frame) {
    frame = {last->frame->displaybox, last->columns, last->gutter, last};
    planned = true;
  } else if (page) {
    planned = masterFrame(element, page->number, frame);
  }
  Object *object = planned ? VLM_NewObject(page, sizeof(Column), 1, step) : nullptr;
  if (object) {
    object->kind = KIND_COLUMN;
    if (gd->columnopaque) object->flags |= OBFLAG_FILLED;
    setBox(columnOf(object), frame.box);
  }
  if (!object || !VLM_AddContainer(article, object, nullptr, step)) {
    VLM_DoUndo(step, nullptr);
    return 0;
  }
  auto *added = static_cast<Container *>(TV_LastNode(article->containers));
  if (frame.like) VLM_CopyTCAttributes(added, const_cast<Container *>(frame.like));
  added->columns = std::max<uint16_t>(frame.columns, 1);
  added->gutter = frame.gutter;
  VLM_SetColumnFSD(object);
  finishAdded(object, step);
  handOver(step, capture);
  return 1;
}

// ====================================================== host functions

namespace {

bool isColumn(const Object *object) { return object && object->kind == KIND_COLUMN; }

void setColumnTags(Object *object, const TagItem *tags) {
  const TagItem *cursor = tags;
  while (const TagItem *item = TV_NextTagItem(&cursor)) {
    if (item->ti_Tag != OBJATTR_CoordBox || !item->ti_Data) continue;
    CBBox box;
    std::memcpy(&box, reinterpret_cast<const void *>(item->ti_Data), sizeof box);
    setBox(columnOf(object), box);
  }
}

}  // namespace

Object *Mnew_column(void *parent, COORD left, COORD top, COORD right, COORD bottom, const TagItem *tags) {
  Object *object = VLM_NewObject(parent, sizeof(Column), 1, nullptr);
  if (!object) return nullptr;
  object->kind = KIND_COLUMN;
  Column &column = columnOf(object);
  column.left = left, column.top = top, column.right = right, column.bottom = bottom;
  placeRect(*object, rectOf(column));
  return keptIf(object, Mset_columnattr(object, tags) != 0);
}

int32_t Mset_columnattr(Object *object, const TagItem *tags) {
  if (!tags) return 1;
  if (!isColumn(object)) return 0;
  setColumnTags(object, tags);
  return Mset_objectattr(object, tags);
}

int32_t Mget_columnattr(void *node, const TagItem *tags) {
  if (!tags) return 1;
  Object *object = objectOfNode(node);
  if (!isColumn(object)) return 0;
  const Column &column = columnOf(object);
  const TagItem *cursor = tags;
  while (const TagItem *item = TV_NextTagItem(&cursor)) {
    if (item->ti_Tag != OBJATTR_CoordBox || !item->ti_Data) continue;
    const CBBox box{column.left, column.top, column.right, column.bottom};
    std::memcpy(reinterpret_cast<void *>(item->ti_Data), &box, sizeof box);
  }
  return Mget_objectattr(node, tags);
}
