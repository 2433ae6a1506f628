// Damage: the windows' rectangles of changed objects and lists, and the text
// frames around a change marked for recomposition.

#include <algorithm>

#include "common/common.h"
#include "compose/compose.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "text/text.h"
#include "windows/windows.h"

using namespace talvenor::vlm;
using namespace talvenor::vlm::objects;

// ================================================================= damage

namespace {

// Pixels a text frame's damage reaches beyond its box: its text links
// above (when shown) and its overflow mark below.
constexpr int32_t kTextLinkPixels = 15;
constexpr int32_t kOverflowPixels = 10;
constexpr uintptr_t kShowTextLinks = 0x20;

// A pixel box that unions start from: left and top at their maximum,
// right and bottom at 0.
constexpr CBBox kNoPixels{INT32_MAX, INT32_MAX, 0, 0};

bool isLayoutElement(const void *node) {
  const uint16_t type = typeOf(node);
  return type == NODETYPE_DOCUMENT || type == NODETYPE_CHAPTER;
}

// Damage asks more of a window than selection does: the object's top page
// (master-page pages included) must be the page or spread it shows, and a
// pasteboard object's layout element the one it shows.
bool windowShowsForDamage(const DWindow *window, Object *object) {
  void *top = VLM_TopParentPG(object);
  if (!window || !top) return false;
  if (isLayoutElement(top)) return window->layoutelement == top;
  return top == window->currentpage || top == window->toppage;
}

// The object's damage rectangle on the window in pixels, grown by a pixel
// on every side and clipped to the view; false when it lies wholly outside.
bool damageRect(DWindow *window, Object *object, CBBox &pixels) {
  const CBBox &box = object->displaybox;
  if (!window || !window->output || box.left > box.right || box.top > box.bottom) return false;
  COORD x = 0, y = 0;
  VLM_GetObjectOffset(window->currentpage ? window->currentpage : VLM_TopParentPG(object), object, &x, &y);
  const CBBox placed = movedBy(box, x, y);
  VLM_SetDWindowTM2D(window);
  int32_t a[2] = {0, 0}, b[2] = {0, 0};
  TVD_ApplyTM2D(window->output, a, placed.left, placed.top);
  TVD_ApplyTM2D(window->output, b, placed.right, placed.bottom);
  int64_t left = std::min(a[0], b[0]) - 1, top = std::min(a[1], b[1]) - 1;
  int64_t right = std::max(a[0], b[0]) + 1, bottom = std::max(a[1], b[1]) + 1;
  if (object->flags & OBFLAG_TEXTFRAME) {
    bottom += kOverflowPixels;
    if (TVD_GetOutputAttrTag(window->output, OUTATTR_DisplayFlags) & kShowTextLinks) top -= kTextLinkPixels;
  }
  if (right < 0 || bottom < 0 || left > window->viewwidth || top > window->viewheight) return false;
  pixels = {saturate(std::max<int64_t>(left, 0)), saturate(std::max<int64_t>(top, 0)),
            saturate(std::min<int64_t>(right, window->viewwidth)),
            saturate(std::min<int64_t>(bottom, window->viewheight))};
  return true;
}

// The current window first, then every other window of the document.
template <class Each>
void eachWindow(Document *document, Each each) {
  if (!document) return;
  DWindow *current = windowOf(document);
  if (current) each(current);
  for (void *node = TV_FirstNode(document->windows); node; node = TV_NextNode(node))
    if (node != current) each(static_cast<DWindow *>(node));
}

}  // namespace

void VLM_DamageDWindowObject(DWindow *window, Object *object) {
  CBBox pixels{};
  if (object && damageRect(window, object, pixels))
    VLM_DamageDWindowLRect(window, pixels.left, pixels.top, pixels.right, pixels.bottom);
}

void VLM_DamageDWindowObjectBBox(DWindow *window, Object *object, CBBox *accumulator) {
  CBBox pixels{};
  if (!object || !accumulator || !damageRect(window, object, pixels)) return;
  accumulator->left = std::min(accumulator->left, pixels.left);
  accumulator->top = std::min(accumulator->top, pixels.top);
  accumulator->right = std::max(accumulator->right, pixels.right);
  accumulator->bottom = std::max(accumulator->bottom, pixels.bottom);
}

int32_t VLM_DamageObject(Object *object) {
  eachWindow(VLM_ParentDOC(object), [object](DWindow *window) {
    if (windowShowsForDamage(window, object)) VLM_DamageDWindowObject(window, object);
  });
  return 1;
}

int32_t VLM_DamageOBList(List *list) {
  OBEntry *cursor = nullptr;
  Object *first = VLM_FirstObject(list, &cursor);
  eachWindow(VLM_ParentDOC(first), [list](DWindow *window) {
    CBBox pixels = kNoPixels;
    OBEntry *at = nullptr;
    for (Object *object = VLM_FirstObject(list, &at); object; object = VLM_NextObject(&at))
      if (windowShowsForDamage(window, object)) VLM_DamageDWindowObjectBBox(window, object, &pixels);
    if (pixels.left <= pixels.right && pixels.top <= pixels.bottom)
      VLM_DamageDWindowLRect(window, pixels.left, pixels.top, pixels.right, pixels.bottom);
  });
  return 1;
}

int32_t VLM_ObjectChanged(Object *object) { return VLM_PageChanged(VLM_ParentPG(object)); }

// ============================================================= containers

namespace {

constexpr uint16_t kRecomposeAndRedraw = 3;
constexpr uint16_t kRecomputeLines = 1;
constexpr uint32_t kTextRecompose = 0x80000006u;

bool overlaps(const CBBox &a, const CBBox &b) {
  return a.left < b.right && a.top < b.bottom && b.left < a.right && b.top < a.bottom;
}

// Event 3's callback for text that wraps around a changed object: a frame
// the box overlaps recomposes and redraws.
int32_t markWrappingFrame(Object *object, const TagItem *tags) {
  const TagItem *item = TV_FindTagItem(OBJTAG_Box, tags);
  if (!item) return invalidParameter();
  if (!(object->flags & OBFLAG_TEXTFRAME)) return 1;
  const auto *box = reinterpret_cast<const CBBox *>(item->ti_Data);
  if (box && !overlaps(*box, object->displaybox)) return 1;
  VLM_SetContainerFlags(object, kRecomposeAndRedraw);
  VLM_DamageObject(object);
  return 1;
}

int32_t markFrameLines(Object *object, const TagItem *) {
  if (object->flags & OBFLAG_TEXTFRAME) VLM_SetContainerFlags(object, kRecomputeLines);
  return 1;
}

// Event 4's callback: every text an object holds is marked for
// recomposition.
int32_t markText(TextEdit *edit, const TagItem *) {
  VLM_TextEditEventA(edit, kTextRecompose, nullptr);
  return 1;
}

// Pages of documents, chapters and spreads first, then the node's own
// objects back to front up to, not including, `stop`.
template <class Each>
void eachObjectUnder(void *node, Object *stop, Each each) {
  for (void *page = TV_FirstNode(get_pghlisthandle(node)); page; page = TV_NextNode(page))
    eachObjectUnder(page, stop, each);
  for (void *object = TV_FirstNode(get_obhlisthandle(node)); object && object != stop; object = TV_NextNode(object))
    each(static_cast<Object *>(object));
}

}  // namespace

void VLM_DamageContainers(Object *object, int16_t onlywrapping) {
  if (!object) return;
  if (object->flags & OBFLAG_TEXTFRAME) VLM_SetContainerFlags(object, kRecomposeAndRedraw);
  if (onlywrapping && !(object->flags & OBFLAG_WRAPMODE)) return;
  void *top = VLM_TopParentPG(object);
  COORD x = 0, y = 0;
  void *reference = currentReference(object);
  VLM_GetObjectOffset(reference ? reference : top, object, &x, &y);
  const CBBox box = movedBy(object->displaybox, x, y);
  eachObjectUnder(top, object, [&](Object *behind) {
    COORD bx = 0, by = 0;
    VLM_GetObjectOffset(reference ? reference : top, behind, &bx, &by);
    const CBBox local = movedBy(box, -bx, -by);
    const TagItem tags[] = {{OBJTAG_Callback, reinterpret_cast<uintptr_t>(&markWrappingFrame)},
                            {OBJTAG_Box, reinterpret_cast<uintptr_t>(&local)},
                            {TAG_END, 0}};
    VLM_ObjectEventA(behind, OBJEVENT_OBJECTCALLBACK, tags);
  });
}

void VLM_ReformatMPGContainers(void *node) {
  const TagItem frames[] = {{OBJTAG_Callback, reinterpret_cast<uintptr_t>(&markFrameLines)}, {TAG_END, 0}};
  const TagItem texts[] = {{OBJTAG_Callback, reinterpret_cast<uintptr_t>(&markText)}, {TAG_END, 0}};
  eachObjectUnder(node, nullptr, [&](Object *object) {
    VLM_ObjectEventA(object, OBJEVENT_OBJECTCALLBACK, frames);
    VLM_ObjectEventA(object, OBJEVENT_TEXTCALLBACK, texts);
  });
}
