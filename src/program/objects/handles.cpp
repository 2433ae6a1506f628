// The selection on screen: handles, the rotation point and outlines drawn
// so that drawing them again removes them.

#include <vector>

#include "common/common.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "paint/paint.h"
#include "windows/windows.h"

using namespace talvenor::vlm;
using namespace talvenor::vlm::objects;

// ====================================================== selection handles

// Tool modes that show the selection's handles and its rotation point.
bool talvenor::vlm::objects::showsRotationPoint(int32_t mode) {
  return mode == TOOL_OBJECT || mode == TOOL_RESHAPE || mode == TOOL_CROP || mode == TOOL_ROTATE || mode == TOOL_LASSO;
}

namespace {

constexpr uint32_t kComplementPen = 0x2000000;
constexpr int16_t kDrawNormal = 1;
constexpr int16_t kDrawComplement = 3;
constexpr uint16_t kSolidLine = 0xFFFF;
constexpr uint16_t kRotationHandle = 2;

// The window's pen and mode for drawing that a second drawing removes;
// answers the mode that was set.
int16_t beginComplement(DWindow *window) {
  TV_SetForePen(window->draw, kComplementPen);
  const int16_t previous = TV_SetDrawMode(window->draw, kDrawComplement);
  TV_SetLineStyle(window->draw, kSolidLine);
  return previous;
}

// Draws on the window's output in one tile placed at the object offset
// (reference: the window's current page), strip after strip. The tile
// only places the drawing: a real one would end by copying the picture the
// output keeps over the window, taking off what was drawn before it in
// the same refresh, and in complement mode would turn the page itself.
template <class Draw>
void inTile(DWindow *window, COORD x, COORD y, Draw draw) {
  // The placing tile's switch outlives it: put back what the output was,
  // or the next tile that names no switch would draw nothing.
  const uintptr_t disabled = TVD_GetOutputAttrTag(window->output, OUTATTR_Disabled);
  if (!TVD_BeginTileOutput(window->output, BRKTAG_Gathering, 1, BRKTAG_Left,
                           saturate(int64_t{x} - window->visible.left), BRKTAG_Top,
                           saturate(int64_t{y} - window->visible.top), BRKTAG_ScaleX, uintptr_t{window->zoom},
                           BRKTAG_ScaleY, uintptr_t{window->zoom}, TAG_END))
    return;
  int16_t more = 0;
  do {
    if (!TVD_BeginStripOutput(window->output)) break;
    draw();
    more = 0;
    if (!TVD_EndStripOutput(window->output, &more)) break;
  } while (more);
  TVD_EndTileOutput(window->output);
  TVD_SetOutputAttr(window->output, OUTATTR_Disabled, disabled, TAG_END);
}

template <class Draw>
void inObjectTile(DWindow *window, Object *object, Draw draw) {
  COORD x = 0, y = 0;
  VLM_GetObjectOffset(window->currentpage ? window->currentpage : VLM_TopParentPG(object), object, &x, &y);
  inTile(window, x, y, draw);
}

// One XOR drawing on its own page draw; nothing when the draw cannot
// begin.
template <class Draw>
void xorDraw(DWindow *window, Draw draw) {
  if (!window || !window->output || !VLM_BeginPageDraw(window)) return;
  beginComplement(window);
  draw();
  TV_SetDrawMode(window->draw, kDrawNormal);
  VLM_EndDraw(window);
}

void handlesEvent(DWindow *window, Object *object, OBEntry *entry) {
  const TagItem tags[] = {{OBJTAG_Output, reinterpret_cast<uintptr_t>(window->output)},
                          {OBJTAG_Mode, static_cast<uintptr_t>(window->toolmode)},
                          {entry ? OBJTAG_Data : TAG_IGNORE, reinterpret_cast<uintptr_t>(entry)},
                          {TAG_END, 0}};
  VLM_ObjectEventA(object, OBJEVENT_DRAWHANDLES, tags);
}

// Handles are drawn inverted, so their order does not change the pixels:
// the group paints the square ones of a whole run at its end, in one go.
template <class Draw>
void inHandleGroup(DWindow *window, Draw draw) {
  TVD_BeginHandleGroup(window->output);
  draw();
  TVD_EndHandleGroup(window->output);
}

void drawObjectHandles(DWindow *window, Object *object, OBEntry *entry) {
  inObjectTile(window, object, [&] { inHandleGroup(window, [&] { handlesEvent(window, object, entry); }); });
}

// The handles of a selection, in order. Objects in a row that sit at one
// offset (the objects of one page) share one placing tile and one handle
// group: beginning and ending a tile costs more than the handles of a box,
// and painting each handle on its own more than gathering them.
void drawSelectionHandles(DWindow *window, List *selection) {
  struct Shown {
    Object *object;
    OBEntry *entry;
  };
  std::vector<Shown> run;
  COORD runX = 0, runY = 0;
  const auto flush = [&] {
    if (run.empty()) return;
    inTile(window, runX, runY, [&] {
      inHandleGroup(window, [&] {
        for (const Shown &shown : run) handlesEvent(window, shown.object, shown.entry);
      });
    });
    run.clear();
  };
  OBEntry *entry = nullptr;
  for (Object *object = VLM_FirstObject(selection, &entry); object; object = VLM_NextObject(&entry)) {
    if (!windowShows(window, object)) continue;
    COORD x = 0, y = 0;
    VLM_GetObjectOffset(window->currentpage ? window->currentpage : VLM_TopParentPG(object), object, &x, &y);
    if (!run.empty() && (x != runX || y != runY)) flush();
    runX = x;
    runY = y;
    run.push_back({object, entry});
  }
  flush();
}

// The common rotation point counts in the coordinates of the selection's
// first object.
void drawRotationPoint(DWindow *window, COORD x, COORD y) {
  OBEntry *cursor = nullptr;
  Object *first = window->document ? VLM_FirstObject(window->document->selection, &cursor) : nullptr;
  COORD ox = 0, oy = 0;
  if (first) VLM_GetObjectOffset(window->currentpage ? window->currentpage : VLM_TopParentPG(first), first, &ox, &oy);
  inTile(window, ox, oy, [&] { TVD_DrawHandle(window->output, kRotationHandle, x, y); });
}

}  // namespace

void talvenor::vlm::xorObjectHandles(DWindow *window, Object *object, OBEntry *entry) {
  if (object) xorDraw(window, [&] { drawObjectHandles(window, object, entry); });
}

void talvenor::vlm::xorPartHandle(DWindow *window, Object *object, const OBPart *part) {
  if (!object || !part) return;
  xorDraw(window, [&] {
    inObjectTile(window, object, [&] {
      const TagItem tags[] = {{OBJTAG_Data, reinterpret_cast<uintptr_t>(part)},
                              {OBJTAG_Output, reinterpret_cast<uintptr_t>(window->output)},
                              {OBJTAG_Mode, static_cast<uintptr_t>(window->toolmode)},
                              {TAG_END, 0}};
      VLM_ObjectEventA(object, OBJEVENT_DRAWPARTHANDLES, tags);
    });
  });
}

void talvenor::vlm::xorPointHandle(DWindow *window, Object *object, const TM2D *map, COORD x, COORD y) {
  if (!object || !window || !windowShows(window, object)) return;
  xorDraw(window, [&] {
    inObjectTile(window, object, [&] {
      if (!beginTurned(window->output, *object)) return;
      COORD px = x, py = y;
      if (map) TV_ApplyTM2D(map, &px, &py, x, y);
      TVD_DrawHandle(window->output, TVD_HANDLE_SQUARE, px, py);
      TVD_EndObjectOutput(window->output);
    });
  });
}

void talvenor::vlm::xorRotationPoint(DWindow *window, COORD x, COORD y) {
  xorDraw(window, [&] { drawRotationPoint(window, x, y); });
}

void talvenor::vlm::drawRotationHandle(DWindow *window, COORD x, COORD y) {
  if (!window || !window->output) return;
  const int16_t previous = beginComplement(window);
  drawRotationPoint(window, x, y);
  TV_SetDrawMode(window->draw, previous);
}

int16_t VLM_DrawSelectionHandles(DWindow *window) {
  if (!window || !window->output || !window->document) return kDrawNormal;
  const int16_t previous = beginComplement(window);
  List *selection = window->document->selection;
  OBEntry *entry = nullptr;
  Object *first = VLM_FirstObject(selection, &entry);
  drawSelectionHandles(window, selection);
  if (first && showsRotationPoint(window->toolmode)) {
    COORD point[2] = {0, 0};
    const bool fixed = VLM_OBListRotatePoint(selection, point) != 0;
    if (fixed || window->toolmode == TOOL_ROTATE) drawRotationPoint(window, point[0], point[1]);
  }
  return previous;
}

void VLM_RefreshSelectionHandles(Document *document) {
  DWindow *window = windowOf(document);
  if (!window || !window->output || !VLM_BeginPageDraw(window)) return;
  VLM_DrawSelectionHandles(window);
  TV_SetDrawMode(window->draw, kDrawNormal);
  VLM_EndDraw(window);
}

namespace {

// Each selected object's outline, moved by its offset, in an object
// bracket of its own: on a window, the objects it shows (reference: its
// current page); elsewhere all of them (reference: their top pages).
using Shape = void (*)(TVD_Output *, const void *);

void strokeOneOutline(Object *object, TVD_Output *output, const DWindow *window, Shape shape, const void *data) {
  const TagItem tags[] = {{OBJTAG_Output, reinterpret_cast<uintptr_t>(output)}, {TAG_END, 0}};
  if (window && !windowShows(window, object)) return;
  COORD x = 0, y = 0;
  VLM_GetObjectOffset(window ? window->currentpage : nullptr, object, &x, &y);
  if (!TVD_BeginObjectOutput(output)) return;
  if (shape) shape(output, data);
  TVD_Translate(output, x, y);
  VLM_ObjectEventA(object, OBJEVENT_OUTLINE, tags);
  TVD_EndObjectOutput(output);
}

void strokeOutlines(Document *document, TVD_Output *output, const DWindow *window, Shape shape = nullptr,
                    const void *data = nullptr) {
  OBEntry *cursor = nullptr;
  for (Object *object = VLM_FirstObject(document->selection, &cursor); object; object = VLM_NextObject(&cursor))
    strokeOneOutline(object, output, window, shape, data);
}

}  // namespace

void VLM_DrawSelectionOutline(Document *document) {
  xorSelectionOutline(windowOf(document), 0, 0, nullptr, nullptr, true);
}

void talvenor::vlm::xorSelectionOutline(DWindow *window, COORD dx, COORD dy, Shape shape, const void *data,
                                        bool bracket) {
  if (!window || !window->output || !window->document) return;
  auto draw = [&] {
    inTile(window, dx, dy, [&] {
      VLM_SetSimpleStroke(window->output, kSolidLine);
      strokeOutlines(window->document, window->output, window, shape, data);
    });
  };
  if (bracket) return xorDraw(window, draw);
  const int16_t previous = beginComplement(window);
  draw();
  TV_SetDrawMode(window->draw, previous);
}

void talvenor::vlm::xorObjectOutline(DWindow *window, Object *object, COORD dx, COORD dy) {
  if (!window || !window->output || !object) return;
  const int16_t previous = beginComplement(window);
  inTile(window, dx, dy, [&] {
    VLM_SetSimpleStroke(window->output, kSolidLine);
    strokeOneOutline(object, window->output, window, nullptr, nullptr);
  });
  TV_SetDrawMode(window->draw, previous);
}

void VLM_DrawSampleOutline(Document *document, TVD_Output *output) {
  if (!document || !output) return;
  VLM_SetSimpleStroke(output, kSolidLine);
  strokeOutlines(document, output, nullptr);
}
