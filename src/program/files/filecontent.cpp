// Loaded and exported content: the places built for loaded drawings and
// text in import contexts and their placing when the context ends (at a
// drop point, fitted, inline in text or where the plug-in put them), and
// the object and text ranges that export contexts hand plug-ins.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "VellumetHost.h"
#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "documents/documents.h"
#include "files/files.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "styles/styles.h"
#include "text/text.h"
#include "windows/windows.h"

using namespace talvenor::vlm;

namespace {

constexpr uint32_t kMergeCapture = 0x800000C2u;
// The automatic page a loaded picture, drawing or EPS object is built on,
// and the empty frame at one inch that its end sizes.
constexpr int32_t kLoadPage = 32767;
constexpr COORD kOneInch = 1828800;
constexpr int32_t kUnitRatio = 1000000;

// ------------------------------------------------------------ loading

// A temporary document with its automatic page: where loaded objects are
// built before they are placed.
Page *temporaryPage(LoadContext &context) {
  Document *current = CurDocument;
  context.tempDocument = VLM_CreateDocument();
  CurDocument = current;
  if (!context.tempDocument) return nullptr;
  context.tempDocument->loading = 1;
  context.tempPage = VLM_AutoPage(&context.tempDocument->le, kLoadPage, nullptr);
  return context.tempPage;
}

// Every loaded object and its members get their bounds anew once placed.
void markLoaded(Object *object) {
  VLM_ObjectEvent(object, OBJEVENT_OBJECTCALLBACK, OBJTAG_Callback, calcbbox_objectcallback, TAG_END);
  TM2D *map = VLM_CreateObjectParentTM2D(object);
  VLM_ObjectEvent(object, OBJEVENT_LOADED, OBJTAG_TM2D, map, TAG_END);
  TV_FreeTM2D(map);
}

void eachObject(List *list, void (*each)(Object *, const void *), const void *data) {
  OBEntry *cursor = nullptr;
  for (Object *object = VLM_FirstObject(list, &cursor); object; object = VLM_NextObject(&cursor)) each(object, data);
}

void nudge(Object *object, const void *offset) {
  TM2D *map = VLM_CreateObjectParentTM2D(object);
  VLM_ObjectEvent(object, OBJEVENT_NUDGE, OBJTAG_Data, offset, OBJTAG_TM2D, map, TAG_END);
  TV_FreeTM2D(map);
}

void scale(Object *object, const void *scaling) {
  TM2D *map = VLM_CreateObjectParentTM2D(object);
  VLM_ObjectEvent(object, OBJEVENT_SCALE, OBJTAG_ScaleTM2D, scaling, OBJTAG_TM2D, map, TAG_END);
  TV_FreeTM2D(map);
}

void moveBy(List *objects, COORD dx, COORD dy) {
  if (dx == 0 && dy == 0) return;
  const COORD offset[2] = {dx, dy};
  eachObject(objects, nudge, offset);
}

// Scales about a point by two ratios to a million.
void scaleAbout(List *objects, COORD x, COORD y, int32_t xratio, int32_t yratio) {
  TM2D *scaling = TV_CreateTM2D(vlmApp);
  if (!scaling) return;
  TV_TranslateTM2D(scaling, x, y);
  TV_ScaleTM2D(scaling, xratio, kUnitRatio, yratio, kUnitRatio);
  TV_TranslateTM2D(scaling, -x, -y);
  eachObject(objects, scale, scaling);
  TV_FreeTM2D(scaling);
}

CBBox unionBox(List *objects) {
  CBBox box{};
  VLM_OBListDisplayBBox(objects, &box);
  return box;
}

// The centre of the loaded objects goes to the drop point.
void centreOn(List *objects, COORD x, COORD y) {
  const CBBox box = unionBox(objects);
  moveBy(objects, x - ((box.left + box.right) >> 1), y - ((box.top + box.bottom) >> 1));
}

// Objects larger than the fitting size shrink, keeping their proportions,
// about their centre.
void fitInto(List *objects, COORD width, COORD height) {
  const CBBox box = unionBox(objects);
  const COORD boxWidth = box.right - box.left, boxHeight = box.bottom - box.top;
  if (boxWidth <= width && boxHeight <= height) return;
  const int32_t xratio = boxWidth > 0 ? TV_LRatioCOORD(kUnitRatio, width, boxWidth) : kUnitRatio;
  const int32_t yratio = boxHeight > 0 ? TV_LRatioCOORD(kUnitRatio, height, boxHeight) : kUnitRatio;
  const int32_t ratio = std::min(xratio, yratio);
  scaleAbout(objects, (box.left + box.right) >> 1, (box.top + box.bottom) >> 1, ratio, ratio);
}

void selectLoaded(Document *document, List *objects, UndoCapture *capture) {
  VLM_ClearSelection(document);
  VLM_BeginObjectSelection(document);
  OBEntry *cursor = nullptr;
  for (Object *object = VLM_FirstObject(objects, &cursor); object; object = VLM_NextObject(&cursor)) {
    TM2D *map = VLM_CreateObjectParentTM2D(object);
    VLM_ObjectEvent(object, OBJEVENT_BOUND, OBJTAG_TM2D, map, TAG_END);
    TV_FreeTM2D(map);
    VLM_FixObjectLocation(document->currenttoppage, object, capture);
    VLM_AddObjectToSelection(object);
    VLM_ObjectChanged(object);
    VLM_DamageObject(object);
    VLM_DamageContainers(object, 1);
  }
  VLM_EndObjectSelection(document);
}

// The objects the plug-in built on the temporary page, made ready to move.
List *loadedObjects(const LoadContext &context) {
  List *objects = VLM_CreateOBList();
  if (!objects) return nullptr;
  for (void *node = TV_FirstNode(get_obhlisthandle(context.tempPage)); node; node = TV_NextNode(node)) {
    auto *object = static_cast<Object *>(node);
    markLoaded(object);
    VLM_AddObjectToOBList(objects, object);
  }
  return objects;
}

void setResult(const Object *object) { TV_SetCmdResultInt(vlmApp, object ? static_cast<int32_t>(object->id) : 0); }

// ------------------------------------------------------------ placing drag

constexpr int32_t kPlaceDragMode = 119;
constexpr uint16_t kPlaceFieldsPage = 3017, kPlaceFieldsIcon = 157;
constexpr uint16_t kCrossPointer = 9;
constexpr uint16_t kStartDash = 0xF0F0;
// Closer than this in window pixels, a press and release are a click.
constexpr int32_t kClickPixels = 3;
constexpr uint16_t kStartX = 10, kStartY = 12, kCornerX = 14, kCornerY = 16;

// A window pixel as the snapped page point under it.
void pagePoint(PlaceDrag &drag, int32_t x, int32_t y, COORD *point) {
  VLM_SetDWindowTM2D(drag.window);
  int32_t page[2] = {};
  TVD_ApplyITM2D(drag.output, page, x, y);
  point[0] = page[0];
  point[1] = page[1];
  Msnap_point(drag.frameWindow, point);
}

// The edit palette's position fields, written only while it is open; the
// corner shows blank until a rectangle is dragged out.
void showPlace(PlaceDrag &drag, bool corner) {
  WindowHandle *palette = windows::editpaletteWindow();
  if (!palette) return;
  void *page = drag.window->currentpage;
  char text[TV_CTOA_SIZE + 16];
  const auto set = [palette](uint16_t id, const char *value) {
    TV_SetReqObjAttr(palette, id, CTRLATTR_String, value, TAG_END);
  };
  set(kStartX, (VLM_DWPageHCtoA(page, drag.start[0], text), text));
  set(kStartY, (VLM_DWPageVCtoA(page, drag.start[1], text), text));
  if (!corner) {
    set(kCornerX, " ");
    set(kCornerY, " ");
    return;
  }
  set(kCornerX, (VLM_DWPageHCtoA(page, drag.current[0], text), text));
  set(kCornerY, (VLM_DWPageVCtoA(page, drag.current[1], text), text));
}

// The rectangle follows the pointer: kept to the box's proportions unless
// the proportion qualifier says otherwise, and a rectangle only once the
// pointer is a few pixels from the press.
void followPointer(PlaceDrag &drag, const WinMsg &message) {
  if (drag.state == PLACEDRAG_NONE) {
    pagePoint(drag, message.x, message.y, drag.start);
    showPlace(drag, false);
    return;
  }
  drawpaste(&drag, 1);
  pagePoint(drag, message.x, message.y, drag.current);
  Mon_screen(drag.frameWindow, drag.current[0], drag.current[1]);
  const bool proportions = (drag.keepProportions != 0) != ((message.qualifiers & QUAL_SHIFT) != 0);
  const int64_t boxWidth = int64_t{drag.box[2]} - drag.box[0], boxHeight = int64_t{drag.box[3]} - drag.box[1];
  if (proportions && boxWidth != 0 && boxHeight != 0) {
    const int64_t dx = int64_t{drag.current[0]} - drag.start[0], dy = int64_t{drag.current[1]} - drag.start[1];
    if (std::llabs(dx) < std::llabs(dy))
      drag.current[0] = saturate(drag.start[0] + boxWidth * dy / boxHeight);
    else
      drag.current[1] = saturate(drag.start[1] + boxHeight * dx / boxWidth);
  }
  int32_t a[2] = {}, b[2] = {};
  VLM_SetDWindowTM2D(drag.window);
  TVD_ApplyTM2D(drag.output, a, drag.start[0], drag.start[1]);
  TVD_ApplyTM2D(drag.output, b, drag.current[0], drag.current[1]);
  const bool apart =
      std::llabs(int64_t{a[0]} - b[0]) >= kClickPixels || std::llabs(int64_t{a[1]} - b[1]) >= kClickPixels;
  drag.state = apart ? PLACEDRAG_RECTANGLE : PLACEDRAG_CLICK;
  drawpaste(&drag, 1);
  showPlace(drag, drag.state == PLACEDRAG_RECTANGLE);
}

int32_t endPlacing(PlaceDrag &drag) {
  drawpaste(&drag, 1);
  TV_SetWindowAttr(drag.frameWindow, WINATTR_Dragging, 0, TAG_END);
  windows::EndMouseDragOf(drag.window);
  RefreshFlags |= REFRESH_EDITPALETTE;
  return -1;
}

// The drag record and whether its hook has ended, which the window cannot
// say once it is closed.
struct PlacingRun {
  PlaceDrag drag;
  bool ended;
};

int32_t placeDragHook(DWindow *, WinMsg *message, void *data) {
  auto *run = static_cast<PlacingRun *>(data);
  const int32_t answer = Rpaste_object(message, &run->drag);
  if (answer == -1) run->ended = true;
  return answer;
}

// The user places the loaded objects in the current window; false when
// the placing was given up (nothing is merged then). A drag that cannot be
// run merges the objects where they are.
bool placeByDrag(LoadContext &context, List *objects, UndoCapture *capture) {
  Document *target = context.document;
  eachObject(
      objects,
      [](Object *object, const void *) {
        TM2D *map = VLM_CreateObjectParentTM2D(object);
        VLM_ObjectEvent(object, OBJEVENT_BOUND, OBJTAG_TM2D, map, TAG_END);
        TV_FreeTM2D(map);
      },
      nullptr);
  CBBox box{};
  VLM_OBListCoordBBox(objects, &box);
  DWindow *window = context.window;
  auto *run = window == CurDWindow && window->window && window->output ? new (std::nothrow) PlacingRun{} : nullptr;
  if (!run) {
    VLM_MergePage(target, context.page, context.tempDocument, context.tempPage, capture);
    return true;
  }
  PlaceDrag *drag = &run->drag;
  drag->window = window;
  drag->frameWindow = window->window;
  drag->drawHandle = window->draw;
  drag->output = window->output;
  drag->box[0] = box.left, drag->box[1] = box.top, drag->box[2] = box.right, drag->box[3] = box.bottom;
  drag->dash = kStartDash;
  drag->keepProportions = 1;
  set_editpalette(kPlaceFieldsPage, kPlaceFieldsIcon, nullptr, nullptr);
  TV_SetWindowAttr(window->window, WINATTR_Dragging, 1, TAG_END);
  BeginMouseDrag(kPlaceDragMode, placeDragHook, run);
  TV_WinEventHandler(window->window);
  // The loop also ends when the program quits, or at once when nobody can
  // answer: the placing is given up with it. A window closed meanwhile
  // aborted the drag (and is gone).
  if (!run->ended) {
    drag->state = PLACEDRAG_NONE;
    endPlacing(*drag);
  }
  VLM_ActivateCurDWindow(1);
  const uint16_t state = drag->state;
  const CBBox placed{drag->box[0], drag->box[1], drag->box[2], drag->box[3]};
  delete run;
  if (state == PLACEDRAG_NONE) return false;
  VLM_MergePage(target, context.page, context.tempDocument, context.tempPage, capture);
  moveBy(objects, saturate(int64_t{placed.left} - box.left), saturate(int64_t{placed.top} - box.top));
  if (state != PLACEDRAG_RECTANGLE) return true;
  const COORD boxWidth = box.right - box.left, boxHeight = box.bottom - box.top;
  const int32_t xratio = boxWidth > 0 ? TV_LRatioCOORD(kUnitRatio, placed.right - placed.left, boxWidth) : kUnitRatio;
  const int32_t yratio = boxHeight > 0 ? TV_LRatioCOORD(kUnitRatio, placed.bottom - placed.top, boxHeight) : kUnitRatio;
  if (xratio != kUnitRatio || yratio != kUnitRatio) scaleAbout(objects, placed.left, placed.top, xratio, yratio);
  return true;
}

// ------------------------------------------------------------ ranges

template <typename Node>
Node *newNode(uint16_t type, void *parent) {
  auto *node = static_cast<Node *>(TV_CreateNode(vlmApp, sizeof(Node), TAG_END));
  if (!node) return nullptr;
  node->node.nodetype = type;
  node->node.parent = parent;
  return node;
}

List *newList() { return TV_CreateList(vlmApp, TAG_END); }

ObjectRange *rangeOf(const TagItem *tags) { return reinterpret_cast<ObjectRange *>(tagData(tags, OBJTAG_Data)); }

List *childrenOf(void *node) {
  if (static_cast<TreeNode *>(node)->nodetype == NODETYPE_OBJECTRANGE) return static_cast<ObjectRange *>(node)->objects;
  return static_cast<ObjectRef *>(node)->children;
}

// The text range of a text frame's part of its article's text.
bool addFrameText(ObjectRange &range, Object *frame) {
  Article *article = nullptr;
  int32_t position = 0;
  Container *container = nullptr;
  if (!(frame->flags & OBFLAG_TEXTFRAME) || !VLM_FindArticle(frame, &article, &position) ||
      !VLM_FindArticle2(frame, &article, &container))
    return true;
  VLM_FormatTextContainer(nullptr, article, container);
  uint32_t start = 0, end = 0;
  if (!containerTextRange(article, position, &start, &end)) return true;
  auto *text = static_cast<TextRange *>(TV_CreateNode(vlmApp, sizeof(TextRange), TAG_END));
  if (!text) return false;
  Document *document = VLM_ParentDOC(article);
  text->nodetype = NODETYPE_TEXTRANGE;
  text->element = VLM_ParentLE(article);
  text->kind = TEXTKIND_ARTICLE;
  text->text = article->text;
  text->start = start;
  text->end = end;
  text->styletags = document ? document->le.styletags : nullptr;
  text->variables = document ? document->le.variables : nullptr;
  text->owner = article;
  TV_AddNodeTail(range.texts, text);
  return true;
}

// Object, colour, fill-pattern and line-pattern tags go with the objects;
// paragraph and character tags do not.
bool addTagReferences(ObjectRange &range, Document &document) {
  for (void *node = TV_FirstNode(document.le.styletags); node; node = TV_NextNode(node)) {
    auto *tag = static_cast<StyleTag *>(node);
    if (tag->kind < STYLEKIND_OBJECT || tag->kind > STYLEKIND_LPATTERN) continue;
    auto *reference = newNode<TagRef>(VLMHOST_TAGREF, nullptr);
    if (!reference) return false;
    reference->tag = tag;
    TV_AddNodeTail(range.tags, reference);
  }
  return true;
}

void kindsOf(SaveContext &context, List *objects) {
  OBEntry *cursor = nullptr;
  Object *first = VLM_FirstObject(objects, &cursor);
  if (!first) return;
  if (VLM_NextObject(&cursor)) {
    context.nativeKinds = DATAKIND_VECTOR;
    context.renderKinds = DATAKIND_BITMAP | DATAKIND_EPS;
  } else if (first->kind == KIND_PICTURE) {
    context.nativeKinds = DATAKIND_BITMAP | DATAKIND_VECTOR;
    context.renderKinds = DATAKIND_EPS;
  } else if (first->kind == KIND_EPS) {
    context.nativeKinds = DATAKIND_VECTOR | DATAKIND_EPS;
    context.renderKinds = DATAKIND_BITMAP;
  } else {
    context.nativeKinds = DATAKIND_VECTOR;
    context.renderKinds = DATAKIND_BITMAP | DATAKIND_EPS;
  }
}

bool buildObjectRange(SaveContext &context) {
  Document *document = context.document;
  auto *range = newNode<ObjectRange>(NODETYPE_OBJECTRANGE, document);
  if (!range) return false;
  context.range = range;
  range->objects = newList();
  range->texts = newList();
  range->revisions = newList();
  range->tags = newList();
  range->variables = document ? document->le.variables : nullptr;
  if (!range->objects || !range->texts || !range->revisions || !range->tags) return false;
  if (document && !addTagReferences(*range, *document)) return false;
  kindsOf(context, context.objects);
  OBEntry *cursor = nullptr;
  for (Object *object = VLM_FirstObject(context.objects, &cursor); object; object = VLM_NextObject(&cursor)) {
    if (!range->page) range->page = VLM_ParentPG(object);
    if (!VLM_ObjectEvent(object, OBJEVENT_OBJECTCALLBACK, OBJTAG_Callback, save_objectcallback, OBJTAG_Data, range,
                         TAG_END))
      return false;
  }
  return true;
}

bool buildTextRange(SaveContext &context) {
  auto *select = static_cast<TextSelect *>(TV_FirstNode(context.document->textselections));
  context.range = reinterpret_cast<void *>(VLM_TextSelectEvent(select, TSE_MAKERANGE, TAG_END));
  context.nativeKinds = DATAKIND_TEXT;
  return context.range != nullptr;
}

void freeReferences(List *list) {
  while (void *node = TV_RemoveNodeHead(list)) free_RangeOB(static_cast<ObjectRef *>(node));
  TV_FreeList(list);
}

void freeNodes(List *list, void (*each)(void *)) {
  while (void *node = TV_RemoveNodeHead(list)) each(node);
  TV_FreeList(list);
}

void freeTagReference(void *node) { free_RangeTAG(static_cast<TagRef *>(node)); }
void freeTextRange(void *node) { TV_FreeNode(node); }
void freeRevision(void *node) { free_RangeREV(node); }

}  // namespace

// ------------------------------------------------------------ placing drag

// Out of a refresh nothing draws on a window: there the outline's pixels
// are damaged, and the refresh that follows draws the page under them and
// the outline as it stands then (message 3). In a refresh the sides are
// drawn in exclusive-or, each from its middle out to both ends, so that
// the dashes run alike from the middle of every side.
void drawpaste(PlaceDrag *drag, int16_t bracket) {
  if (!drag || drag->state != PLACEDRAG_RECTANGLE || !drag->drawHandle) return;
  if (bracket) Mset_pageclip(drag->frameWindow);
  int32_t a[2] = {}, b[2] = {};
  VLM_SetDWindowTM2D(drag->window);
  TVD_ApplyTM2D(drag->output, a, drag->start[0], drag->start[1]);
  TVD_ApplyTM2D(drag->output, b, drag->current[0], drag->current[1]);
  const int32_t middleX = static_cast<int32_t>((int64_t{a[0]} + b[0]) / 2);
  const int32_t middleY = static_cast<int32_t>((int64_t{a[1]} + b[1]) / 2);
  const auto line = [drag, bracket](int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    const int32_t points[4] = {x1, y1, x2, y2};
    talvenor::vlm::drag::xorPolyline(drag->window, points, 2, drag->dash, bracket != 0);
  };
  for (const int32_t y : {a[1], b[1]}) {
    line(middleX, y, a[0], y);
    line(middleX, y, b[0], y);
  }
  for (const int32_t x : {a[0], b[0]}) {
    line(x, middleY, x, a[1]);
    line(x, middleY, x, b[1]);
  }
}

int32_t Rpaste_object(WinMsg *message, PlaceDrag *drag) {
  if (!message || !drag) return 0;
  PlaceDrag &d = *drag;
  switch (message->type) {
    case WINMSG_REFRESH:
      drawpaste(drag, 0);
      VLM_SetMouse(d.window, kCrossPointer, message->x, message->y);
      return 0;
    case WINMSG_BUTTONDOWN:
      if (d.state != PLACEDRAG_NONE) return 0;
      d.state = PLACEDRAG_CLICK;
      d.startMouse[0] = message->x;
      d.startMouse[1] = message->y;
      pagePoint(d, message->x, message->y, d.start);
      d.current[0] = d.start[0];
      d.current[1] = d.start[1];
      return 0;
    case WINMSG_TICK:
      if (message->x >= 0 && message->x <= d.window->viewwidth && message->y >= 0 &&
          message->y <= d.window->viewheight) {
        VLM_SetMouse(d.window, kCrossPointer, message->x, message->y);
        // Drawn once more with this pattern, in exclusive-or the dashes
        // shown become those of the next phase.
        const auto step = static_cast<uint16_t>(0xCCCCCCCCu >> d.dashPhase);
        d.dash = step;
        drawpaste(drag, 1);
        d.dashPhase = static_cast<uint16_t>((d.dashPhase + 2) % 8);
        d.dash = static_cast<uint16_t>(0xF0F0F0F0u >> d.dashPhase);
        return 0;
      }
      followPointer(d, *message);
      return 0;
    case WINMSG_MOUSEMOVE:
    case WINMSG_QUALDOWN:
    case WINMSG_QUALUP: followPointer(d, *message); return 0;
    case WINMSG_BUTTONUP:
      if (d.state == PLACEDRAG_NONE) return 0;
      if (d.state == PLACEDRAG_RECTANGLE) {
        d.box[0] = std::min(d.start[0], d.current[0]);
        d.box[1] = std::min(d.start[1], d.current[1]);
        d.box[2] = std::max(d.start[0], d.current[0]);
        d.box[3] = std::max(d.start[1], d.current[1]);
      } else {
        d.box[2] = saturate(int64_t{d.box[2]} - d.box[0] + d.start[0]);
        d.box[3] = saturate(int64_t{d.box[3]} - d.box[1] + d.start[1]);
        d.box[0] = d.start[0];
        d.box[1] = d.start[1];
      }
      return endPlacing(d);
    case WINMSG_DRAGABORT: {
      const int32_t answer = endPlacing(d);
      d.state = PLACEDRAG_NONE;
      return answer;
    }
    default: return 0;
  }
}

// ------------------------------------------------------------ loading

void *VLM_ResolveVectorLoad(LoadContext *context) {
  if (!context) return nullptr;
  Page *page = temporaryPage(*context);
  if (!page) return nullptr;
  // Loose objects go onto the page; a user who waits, or a text, gets them
  // wrapped into one drawing.
  if (!context->interactive && !context->isText) return page;
  context->object = Mnew_drawing(page, kOneInch, kOneInch, kOneInch, kOneInch, nullptr);
  return context->object;
}

void *VLM_EndVectorLoad(LoadContext *context, const TagItem *tags) {
  if (!context) return nullptr;
  return VLM_EndObjectLoad(context, tags);
}

void *VLM_EndObjectLoad(LoadContext *context, const TagItem *tags) {
  if (!context || !context->tempDocument || !TV_FirstNode(get_obhlisthandle(context->tempPage))) {
    setResult(nullptr);
    return nullptr;
  }
  auto *capture = reinterpret_cast<UndoCapture *>(tagData(tags, kMergeCapture));
  Document *target = context->document;
  List *objects = loadedObjects(*context);
  if (!objects) return nullptr;
  if (VLM_ProcessDocument(context->tempDocument, target, tags, static_cast<int16_t>(context->interactive)) != 1) {
    VLM_FreeOBList(objects);
    return nullptr;
  }
  if (context->isText && context->object) {
    VLM_MergePage(target, context->textPage, context->tempDocument, context->tempPage, capture);
    VLM_InsertInlineObject(target, context->object, static_cast<int16_t>(context->interactive), capture);
  } else {
    if (context->hasPoint) {
      VLM_MergePage(target, context->page, context->tempDocument, context->tempPage, capture);
      centreOn(objects, context->pointx, context->pointy);
    } else if (context->useWindow && context->window) {
      if (!placeByDrag(*context, objects, capture)) {
        VLM_FreeOBList(objects);
        setResult(nullptr);
        return nullptr;
      }
    } else {
      VLM_MergePage(target, context->page, context->tempDocument, context->tempPage, capture);
    }
    if (context->hasFit) fitInto(objects, context->fitwidth, context->fitheight);
    selectLoaded(target, objects, capture);
  }
  if (capture) VLM_EndObjectUndoCapture(capture, target, nullptr);
  VLM_FreeOBList(objects);
  setResult(context->object);
  return context->object ? static_cast<void *>(context->object) : context->page;
}

void VLM_InsertInlineObject(Document *document, Object *object, int16_t interactive, UndoCapture *capture) {
  auto *select = document && object ? static_cast<TextSelect *>(TV_FirstNode(document->textselections)) : nullptr;
  if (!select) return;
  ItemBytes payload, item;
  addVnum(payload, object->id);
  addCommand(item, TEXT_INLINEOBJECT, TEXTFLAG_INLINE, payload);
  object->flags |= OBFLAG_ATTACHED;
  VLM_RefreshTextSelection(document);
  deleteTS(select, capture);
  TextEdit *edit = reinterpret_cast<TextEdit *>(VLM_TextSelectEvent(select, TSE_BUILDTEXTEDIT, TAG_END));
  if (!edit) return;
  const uint32_t at = select->start;
  if (VLM_RawInsert(edit, at, item.data(), static_cast<uint32_t>(item.size()), capture) == 1) {
    const TagItem cleanup[] = {{TEETAG_Capture, reinterpret_cast<uintptr_t>(capture)}, {TAG_END, 0}};
    cleanup_textcallback(edit, cleanup);
    select->start = at;
    select->end = at + static_cast<uint32_t>(item.size());
    if (interactive && gd->autocolumns) VLM_TextSelectEvent(select, TSE_AUTOCOLUMN, TSETAG_Capture, capture, TAG_END);
    refreshTS(select, nullptr);
    VLM_TextSelectEvent(select, TSE_CHANGED, TAG_END);
    if (!gd->selectonpaste) select->start = select->end;
  }
  TV_MFree(edit);
  VLM_GetTSPositions(document);
  VLM_RefreshNewTextSelection(document);
}

// The loaded article's text goes into the target's text selection, which
// then spans it.
void *VLM_EndTextLoad(LoadContext *context, const TagItem *tags) {
  Article *article = context ? context->article : nullptr;
  Document *target = context ? context->document : nullptr;
  if (!article || !target) return nullptr;
  for (void *node = TV_FirstNode(article->anchored); node; node = TV_NextNode(node))
    markLoaded(static_cast<Object *>(node));
  article->flags |= ARTICLE_KEEP;
  const int32_t prepared =
      VLM_ProcessDocument(context->tempDocument, target, tags, static_cast<int16_t>(context->interactive));
  article->flags &= ~ARTICLE_KEEP;
  if (prepared != 1) return nullptr;
  auto *capture = reinterpret_cast<UndoCapture *>(tagData(tags, kMergeCapture));
  auto *select = static_cast<TextSelect *>(TV_FirstNode(target->textselections));
  if (!select) return nullptr;
  VLM_RefreshTextSelection(target);
  if (!deleteTS(select, capture)) return nullptr;
  auto *range = reinterpret_cast<TextRange *>(VLM_TextSelectEvent(select, TSE_MAKERANGE, TAG_END));
  if (!range) return nullptr;
  if (context->textPage) VLM_MergePage(target, context->textPage, context->tempDocument, article, capture);
  const TextBytes bytes = textBytes(article->text);
  const uint32_t at = range->start;
  const bool written = write_text(range, bytes.items, static_cast<uint32_t>(bytes.length), capture) == 1;
  if (written) {
    select->start = at;
    select->end = at + static_cast<uint32_t>(bytes.length);
    apply_commanddefaults(target, capture);
    VLM_TextSelectEvent(select, TSE_CLEANUPRANGE, TSETAG_Other, range, TSETAG_Capture, capture, TAG_END);
  }
  TV_FreeNode(range);
  if (!written) return nullptr;
  if (context->interactive && gd->autocolumns)
    VLM_TextSelectEvent(select, TSE_AUTOCOLUMN, TSETAG_Capture, capture, TAG_END);
  refreshTS(select, nullptr);
  VLM_TextSelectEvent(select, TSE_CHANGED, TAG_END);
  if (!gd->selectonpaste) select->start = select->end;
  VLM_GetTSPositions(target);
  VLM_RefreshNewTextSelection(target);
  return reinterpret_cast<void *>(1);
}

// A bitmap is read into a picture with an empty frame at one inch, which
// the end sizes from the bitmap; an external load makes it linked.
void *VLM_ResolveBitmapLoad(LoadContext *context) {
  if (!context) return nullptr;
  Page *page = temporaryPage(*context);
  if (!page) return nullptr;
  VLMFileLink link{static_cast<uint16_t>(context->external ? PICTURE_LINKED : 0), 5, 0, 0, nullptr};
  const TagItem tags[] = {{OBJATTR_FileInfo, reinterpret_cast<uintptr_t>(&link)}, {TAG_END, 0}};
  context->object = Mnew_picture(page, kOneInch, kOneInch, kOneInch, kOneInch, tags);
  return context->object;
}

// An EPS file is read into an EPS object with an empty frame at one inch,
// which the end sizes from the graphic's box; an external load links it.
void *VLM_ResolveEPSLoad(LoadContext *context) {
  if (!context) return nullptr;
  Page *page = temporaryPage(*context);
  if (!page) return nullptr;
  VLMFileLink link{static_cast<uint16_t>(context->external ? EPS_EXTERNAL : 0), 5, 0, 0, nullptr};
  const TagItem tags[] = {{OBJATTR_FileInfo, reinterpret_cast<uintptr_t>(&link)}, {TAG_END, 0}};
  context->object = Mnew_eps(page, kOneInch, kOneInch, kOneInch, kOneInch, tags);
  return context->object;
}

// The picture learns the filter, the file and its date; an empty frame
// takes the bitmap's size at its resolution.
void *VLM_EndBitmapLoad(LoadContext *context, const TagItem *tags) {
  Object *object = context ? context->object : nullptr;
  if (!object || object->kind != KIND_PICTURE) return nullptr;
  auto &p = *reinterpret_cast<PictureObj *>(object);
  const auto **called = reinterpret_cast<const char **>(tagData(tags, MODTAG_CalledName));
  if (called && *called) {
    char *name = TV_DuplicatePath(vlmApp, *called);
    if (name) {
      if (p.format) TV_FreePath(p.format);
      p.format = name;
    }
  }
  const auto *file = reinterpret_cast<const char *>(tagData(tags, MODTAG_FileName));
  const auto *folder = reinterpret_cast<const char *>(tagData(tags, MODTAG_Folder));
  char path[TV_PATHSIZE] = {};
  if (file && *file &&
      (folder && *folder ? TV_MakePathAH(vlmApp, folder, file, path, sizeof path) != nullptr
                         : TV_strlen(file) < sizeof path && StringCopy(path, file))) {
    if (char *copy = TV_DuplicatePath(vlmApp, path)) {
      if (p.path) TV_FreePath(p.path);
      p.path = copy;
    }
    FileInfo info{};
    if (TV_GetExFileInfo(vlmApp, path, &info)) p.filedate = info.date, p.filetime = info.time;
  }
  TVD_Bitmap *bitmap = p.bitmap ? p.bitmap->bitmap : nullptr;
  if (bitmap && (p.frame.right == p.frame.left || p.frame.bottom == p.frame.top)) {
    uint32_t width = 0, height = 0, xdpi = 0, ydpi = 0;
    TVD_GetBitmapAttr(bitmap, BMATTR_Width, &width, BMATTR_Height, &height, BMATTR_XResolution, &xdpi,
                      BMATTR_YResolution, &ydpi, TAG_END);
    if (xdpi && ydpi) {
      p.frame.right = saturate(int64_t{p.frame.left} + int64_t{kOneInch} * width / xdpi);
      p.frame.bottom = saturate(int64_t{p.frame.top} + int64_t{kOneInch} * height / ydpi);
      p.placedsize[0] = p.frame.right - p.frame.left, p.placedsize[1] = p.frame.bottom - p.frame.top;
      object->coordbox = p.frame;
    }
  }
  return VLM_EndObjectLoad(context, tags);
}

// The EPS object learns the filter, the file and its date; an empty frame
// takes the graphic's size.
void *VLM_EndEPSLoad(LoadContext *context, const TagItem *tags) {
  Object *object = context ? context->object : nullptr;
  if (!object || object->kind != KIND_EPS) return nullptr;
  auto &e = *reinterpret_cast<EPSObj *>(object);
  const auto **called = reinterpret_cast<const char **>(tagData(tags, MODTAG_CalledName));
  if (called && *called)
    if (char *name = TV_DuplicatePath(vlmApp, *called)) {
      if (e.format) TV_FreePath(e.format);
      e.format = name;
    }
  const auto *file = reinterpret_cast<const char *>(tagData(tags, MODTAG_FileName));
  const auto *folder = reinterpret_cast<const char *>(tagData(tags, MODTAG_Folder));
  char path[TV_PATHSIZE] = {};
  if (file && *file &&
      (folder && *folder ? TV_MakePathAH(vlmApp, folder, file, path, sizeof path) != nullptr
                         : TV_strlen(file) < sizeof path && StringCopy(path, file))) {
    if (char *copy = TV_DuplicatePath(vlmApp, path)) {
      if (e.path) TV_FreePath(e.path);
      e.path = copy;
    }
    FileInfo info{};
    if (TV_GetExFileInfo(vlmApp, path, &info)) e.filedate = info.date, e.filetime = info.time;
  }
  if (e.frame.right == e.frame.left || e.frame.bottom == e.frame.top) {
    e.frame.right = saturate(int64_t{e.frame.left} + e.graphicbox.right - e.graphicbox.left);
    e.frame.bottom = saturate(int64_t{e.frame.top} + e.graphicbox.bottom - e.graphicbox.top);
    e.placedsize[0] = e.frame.right - e.frame.left, e.placedsize[1] = e.frame.bottom - e.frame.top;
    object->coordbox = e.frame;
  }
  return VLM_EndObjectLoad(context, tags);
}

// ------------------------------------------------------------ ranges

void *findhnode(void *node, Object *object) {
  if (!node) return nullptr;
  if (static_cast<TreeNode *>(node)->nodetype == VLMHOST_OBJECTREF && static_cast<ObjectRef *>(node)->object == object)
    return node;
  for (void *child = TV_FirstNode(childrenOf(node)); child; child = TV_NextNode(child))
    if (void *found = findhnode(child, object)) return found;
  return nullptr;
}

int32_t save_objectcallback(Object *object, const TagItem *tags) {
  ObjectRange *range = rangeOf(tags);
  if (!range || !object) return 0;
  void *parent = findhnode(range, static_cast<Object *>(object->node.parent));
  if (!parent) parent = range;
  auto *reference = newNode<ObjectRef>(VLMHOST_OBJECTREF, parent);
  if (!reference) return 0;
  reference->object = object;
  reference->children = newList();
  if (!reference->children) {
    TV_FreeNode(reference);
    return 0;
  }
  TV_AddNodeTail(childrenOf(parent), reference);
  return addFrameText(*range, object) ? 1 : 0;
}

void free_RangeOB(ObjectRef *reference) {
  if (!reference) return;
  freeReferences(reference->children);
  TV_FreeNode(reference);
}

void free_RangeTAG(TagRef *reference) { TV_FreeNode(reference); }

void free_RangeREV(void *revision) { TV_FreeNode(revision); }

void free_RangePG(ObjectRange *range) {
  if (!range) return;
  freeReferences(range->objects);
  freeNodes(range->texts, freeTextRange);
  freeNodes(range->revisions, freeRevision);
  freeNodes(range->tags, freeTagReference);
  TV_FreeNode(range);
}

int32_t VLM_BuildExportRange(SaveContext *context) {
  if (!context) return 0;
  if (context->kind == DATAKIND_TEXT) return buildTextRange(*context) ? 1 : 0;
  if (buildObjectRange(*context)) return 1;
  VLM_FreeExportRange(context);
  return 0;
}

void *VLM_ResolveContentSave(SaveContext *context, const TagItem *tags) {
  if (!context) return nullptr;
  switch (context->kind) {
    case DATAKIND_VECTOR:
    case DATAKIND_TEXT: return context->range;
    case DATAKIND_BITMAP: return VLM_ResolveBitmapSave(context, tags);
    case DATAKIND_EPS: return VLM_ResolveEPSSave(context, tags);
    default: return invalidParameterLP();
  }
}

void VLM_FreeExportRange(SaveContext *context) {
  if (!context) return;
  // A rendering lives as long as the range it was made of.
  if (Object *rendered = context->renderedEPS) {
    auto &e = *reinterpret_cast<EPSObj *>(rendered);
    if (e.data) TV_MHFree(e.data);
    // The preview picture shows the rendered bitmap, which goes below.
    while (auto *picture = static_cast<Object *>(e.preview ? TV_RemoveNodeHead(e.preview) : nullptr))
      destroyObject(picture);
    if (e.preview) TV_FreeList(e.preview);
    destroyObject(rendered);
    context->renderedEPS = nullptr;
  }
  if (auto *rendered = static_cast<PictureBitmapHandle *>(context->renderedBitmap)) {
    TVD_FreeBitmap(rendered->bitmap);
    delete rendered;
    context->renderedBitmap = nullptr;
  }
  if (!context->range) return;
  if (static_cast<TreeNode *>(context->range)->nodetype == NODETYPE_OBJECTRANGE)
    free_RangePG(static_cast<ObjectRange *>(context->range));
  else
    TV_FreeNode(context->range);
  context->range = nullptr;
}

// The picture written stands for its file: the filter's name and the path
// the module call names, the file name alone when no folder is given (a
// script's FILE word) or joined to the folder, as the module loader names
// the file it writes. While the file is being written a linked picture
// stops watching its old file; once it is written the watch starts on the
// new one.
void talvenor::vlm::relinkWrittenPicture(Object *object, const TagItem *tags, bool written) {
  if (!object || object->kind != KIND_PICTURE) return;
  auto &p = *reinterpret_cast<PictureObj *>(object);
  const auto **called = reinterpret_cast<const char **>(tagData(tags, MODTAG_CalledName));
  if (called && *called)
    if (char *name = TV_DuplicatePath(vlmApp, *called)) {
      if (p.format) TV_FreePath(p.format);
      p.format = name;
    }
  const auto *file = reinterpret_cast<const char *>(tagData(tags, MODTAG_FileName));
  const auto *folder = reinterpret_cast<const char *>(tagData(tags, MODTAG_Folder));
  char *path = nullptr;
  if (file && *file)
    path = folder && *folder ? TV_CreatePath(vlmApp, folder, file) : TV_CreatePath(vlmApp, file, nullptr);
  if (path && (!p.path || std::strcmp(p.path, path) != 0)) {
    if (p.watch) TV_EndFileNotify(p.watch);
    p.watch = nullptr;
    if (p.path) TV_FreePath(p.path);
    p.path = path;
    path = nullptr;
  }
  if (path) TV_FreePath(path);
  if (written && !p.watch && (p.link & PICTURE_LINKED) && p.path && *p.path)
    p.watch = TV_StartFileNotify(vlmApp, p.path, reinterpret_cast<uintptr_t>(object), TAG_END);
}

namespace {
void renderingWords(SaveContext &context, const TagItem *tags);
}  // namespace

// One picture is written as its own bitmap, and (unless the filter only
// checks) linked to the file written: the filter that writes it and the
// file's path. Anything else is rendered into a bitmap first.
void *VLM_ResolveBitmapSave(SaveContext *context, const TagItem *tags) {
  if (!context) return nullptr;
  if (context->renderKinds & DATAKIND_BITMAP) {
    if (context->renderedBitmap) return context->renderedBitmap;
    renderingWords(*context, tags);
    TVD_Bitmap *bitmap = VLM_RenderObjects(context->document, context->objects, context->colorModel, context->alpha,
                                           context->xResolution, context->yResolution);
    if (!bitmap) return nullptr;
    auto *node = new (std::nothrow) PictureBitmapHandle{NODETYPE_BITMAP, 0, nullptr, bitmap};
    if (!node) TVD_FreeBitmap(bitmap);
    context->renderedBitmap = node;
    return node;
  }
  OBEntry *cursor = nullptr;
  Object *object = VLM_FirstObject(context->objects, &cursor);
  if (!object || VLM_NextObject(&cursor) || object->kind != KIND_PICTURE)
    return SetError(vlmApp, ERR_NOPICTURE, 0, ERRSTR_NOPICTURE), nullptr;
  auto &p = *reinterpret_cast<PictureObj *>(object);
  // A linked picture keeps a reduced copy for the screen; what is written is
  // its file's every pixel, read before the picture is linked to the file
  // being written (which may be the same one).
  if (!context->renderedBitmap && (p.link & PICTURE_LINKED) && p.bitmap && p.bitmap->bitmap) {
    uint16_t kept = 0, full = 0;
    TVD_GetBitmapAttr(p.bitmap->bitmap, BMATTR_ReducedWidth, &kept, BMATTR_FullWidth, &full, TAG_END);
    if (kept < full)
      if (TVD_Bitmap *full = loadpicture(nullptr, object, 1)) {
        context->renderedBitmap = new (std::nothrow) PictureBitmapHandle{NODETYPE_BITMAP, 0, nullptr, full};
        if (!context->renderedBitmap) TVD_FreeBitmap(full);
      }
  }
  if (tagData(tags, MODCHECK_Command) != MODCMD_Check) relinkWrittenPicture(object, tags, false);
  if (!p.bitmap) return SetError(vlmApp, ERR_NOPICTURE, 0, ERRSTR_NOPICTURE), nullptr;
  context->sourceObject = object;
  return context->renderedBitmap ? context->renderedBitmap : p.bitmap;
}

namespace {

// A script's TYPE, DPI and ALPHA words set the rendering; the command
// being recorded gets them, so that it repeats the rendering.
void renderingWords(SaveContext &context, const TagItem *tags) {
  const auto count = static_cast<int32_t>(tagData(tags, TAG_USER + 0x1E));
  auto **words = reinterpret_cast<char **>(tagData(tags, TAG_USER + 0x1F));
  static constexpr const char *kModels[] = {"PALETTE", "BW", "GRAYSCALE", "RGB", "CMYK"};
  if (count > 0 && words) {
    if (const int32_t at = TV_FindArg(count, words, "TYPE"); at > 0 && at + 1 < count)
      for (uint16_t m = 0; m < 5; ++m)
        if (!TV_stricmp(words[at + 1], kModels[m])) context.colorModel = m;
    if (const int32_t at = TV_FindArg(count, words, "DPI"); at > 0 && at + 2 < count) {
      context.xResolution = static_cast<uint16_t>(std::atoi(words[at + 1]));
      context.yResolution = static_cast<uint16_t>(std::atoi(words[at + 2]));
    }
    if (const int32_t at = TV_FindArg(count, words, "ALPHA"); at > 0 && at + 1 < count)
      context.alpha = TV_stricmp(words[at + 1], "ON") == 0 ? 1 : 0;
  }
  if (auto *command = reinterpret_cast<MacroCmd *>(tagData(tags, TAG_USER + 0x1D))) {
    char number[VLM_ITOA_SIZE];
    TV_AddCmdStr(command, "TYPE");
    if (context.colorModel < 5) TV_AddCmdStr(command, kModels[context.colorModel]);
    TV_AddCmdStr(command, "DPI");
    VLM_ItoA(context.xResolution, number);
    TV_AddCmdStr(command, number);
    VLM_ItoA(context.yResolution, number);
    TV_AddCmdStr(command, number);
    TV_AddCmdStr(command, "ALPHA");
    TV_AddCmdStr(command, context.alpha ? "ON" : "OFF");
  }
}

// The rendered bitmap, made once for the context: NULL when the objects
// cannot be drawn into one.
PictureBitmapHandle *renderedBitmap(SaveContext &context) {
  if (context.renderedBitmap) return static_cast<PictureBitmapHandle *>(context.renderedBitmap);
  TVD_Bitmap *bitmap = VLM_RenderObjects(context.document, context.objects, context.colorModel, context.alpha,
                                         context.xResolution, context.yResolution);
  if (!bitmap) return nullptr;
  auto *node = new (std::nothrow) PictureBitmapHandle{NODETYPE_BITMAP, 0, nullptr, bitmap};
  if (!node) TVD_FreeBitmap(bitmap);
  context.renderedBitmap = node;
  return node;
}

// The objects rendered as EPS into an EPS object of no document, with the
// rendered bitmap as its preview picture; NULL when the rendering fails.
Object *renderedEps(SaveContext &context, bool render) {
  if (!context.renderedEPS) {
    Object *object = VLM_CreateObject(sizeof(EPSObj), nullptr);
    if (!object) return nullptr;
    object->kind = KIND_EPS;
    auto &e = *reinterpret_cast<EPSObj *>(object);
    e.datakind = EPSDATA_POSTSCRIPT;
    e.contentscale[0] = e.contentscale[1] = EPS_FULLSCALE;
    e.preview = TV_CreateList(vlmApp, TAG_END);
    context.renderedEPS = object;
    if (!e.preview) return nullptr;
  }
  Object *object = context.renderedEPS;
  auto &e = *reinterpret_cast<EPSObj *>(object);
  if (!render || e.data) return object;
  e.graphicbox = {0, 0, kOneInch, kOneInch};
  if (PictureBitmapHandle *preview = renderedBitmap(context); preview && TV_IsListEmpty(e.preview)) {
    if (Object *picture = VLM_CreateObject(sizeof(PictureObj), nullptr)) {
      picture->kind = KIND_PICTURE;
      picture->node.parent = object;
      reinterpret_cast<PictureObj *>(picture)->bitmap = preview;
      preview->picture = picture;
      TV_AddNodeTail(e.preview, picture);
    }
  }
  MHandle data = TV_MHAlloc(vlmApp, 1, 0);
  FileHandle *file = data ? TV_OpenMHandleFile(vlmApp, data, OSFILE_MODE_CREATE, TAG_END) : nullptr;
  if (!file) {
    if (data) TV_MHFree(data);
    return nullptr;
  }
  CBBox box{};
  const bool drawn = VLM_RenderEPS(context.document, context.objects, file, &box) == 1;
  const uint32_t length = TV_GetFileSizeFH(file);
  TV_CloseFile(file);
  // A rendering that failed is not written as if it were the picture.
  if (!drawn) {
    TV_MHFree(data);
    return nullptr;
  }
  e.data = data;
  e.datalength = length;
  e.graphicbox = box;
  return object;
}

}  // namespace

// One EPS object is written as its own data and (unless the filter only
// checks) stands for the file written; anything else is rendered as EPS.
void *VLM_ResolveEPSSave(SaveContext *context, const TagItem *tags) {
  if (!context) return nullptr;
  const bool check = tagData(tags, MODCHECK_Command) == MODCMD_Check;
  if (context->renderKinds & DATAKIND_EPS) {
    if (!check) renderingWords(*context, tags);
    return renderedEps(*context, !check);
  }
  OBEntry *cursor = nullptr;
  Object *object = VLM_FirstObject(context->objects, &cursor);
  if (!object || VLM_NextObject(&cursor)) return SetError(vlmApp, ERR_NOPICTURE, 0, ERRSTR_NOPICTURE), nullptr;
  if (object->kind != KIND_EPS) return SetError(vlmApp, ERR_NOEPS, 0, ERRSTR_NOEPS), nullptr;
  if (!check) {
    auto &e = *reinterpret_cast<EPSObj *>(object);
    const auto **called = reinterpret_cast<const char **>(tagData(tags, MODTAG_CalledName));
    if (called && *called)
      if (char *name = TV_DuplicatePath(vlmApp, *called)) {
        if (e.format) TV_FreePath(e.format);
        e.format = name;
      }
    const auto *file = reinterpret_cast<const char *>(tagData(tags, MODTAG_FileName));
    const auto *folder = reinterpret_cast<const char *>(tagData(tags, MODTAG_Folder));
    if (file && *file)
      if (char *path = folder && *folder ? TV_CreatePath(vlmApp, folder, file) : TV_CreatePath(vlmApp, file, nullptr)) {
        if (e.path) TV_FreePath(e.path);
        e.path = path;
      }
  }
  context->sourceObject = object;
  return object;
}
