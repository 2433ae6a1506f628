// Object geometry: the coordinate spaces of objects, pages and rulers, page
// dimensions, object offsets and maps, and hit tests, marquees and path
// tests.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "windows/windows.h"

using namespace talvenor::vlm;
using namespace talvenor::vlm::objects;

// ======================================================= coordinate spaces

namespace {

// Pasteboard objects anchored to a page's far edge count from 100 inches
// beyond it.
constexpr int64_t kAnchorDistance = 182880000;

// The rectangle of a master-page page, spread or page; NULL for any other
// node.
const CBBox *pageRect(const void *node) {
  switch (typeOf(node)) {
    case NODETYPE_MPG: return &static_cast<const MPG *>(node)->rect;
    case NODETYPE_SPREAD: return &static_cast<const Spread *>(node)->rect;
    case NODETYPE_PAGE: return &static_cast<const Page *>(node)->rect;
    default: return nullptr;
  }
}

// One axis of the plane: x uses left and right, y top and bottom.
struct Axis {
  bool vertical;
  COORD nearEdge(const CBBox &r) const { return vertical ? r.top : r.left; }
  COORD farEdge(const CBBox &r) const { return vertical ? r.bottom : r.right; }
  uint32_t anchorFlag() const { return vertical ? OBFLAG_PASTEBOARDV : OBFLAG_PASTEBOARDH; }
  COORD rulerZero(const DWindow &w) const { return vertical ? w.rulerzeroy : w.rulerzerox; }
  int16_t rulerDirection(const DWindow &w) const { return vertical ? w.rulerdirectiony : w.rulerdirectionx; }
};
constexpr Axis kX{false}, kY{true};

int64_t nearEdgeOf(const void *node, Axis axis) {
  const CBBox *rect = pageRect(node);
  return rect ? axis.nearEdge(*rect) : 0;
}

// Where an object's coordinate origin lies in the layout on one axis: the
// corner of its page or spread, the far edge of the reference page less
// 100 inches for an anchored pasteboard axis, else the layout's own origin.
int64_t objectOrigin(void *reference, Object *object, Axis axis) {
  void *parent = VLM_ParentPG(object);
  const uint16_t type = typeOf(parent);
  if (type == NODETYPE_PAGE || type == NODETYPE_SPREAD) return nearEdgeOf(parent, axis);
  if ((type != NODETYPE_DOCUMENT && type != NODETYPE_CHAPTER) || !(object->flags & axis.anchorFlag())) return 0;
  const CBBox *rect = pageRect(reference ? reference : VLM_TopParentPG(object));
  return (rect ? axis.farEdge(*rect) : 0) - kAnchorDistance;
}

COORD fromObject(void *reference, Object *object, COORD value, Axis axis) {
  return object ? saturate(value + objectOrigin(reference, object, axis)) : value;
}

COORD toObject(void *reference, Object *object, COORD value, Axis axis) {
  return object ? saturate(value - objectOrigin(reference, object, axis)) : value;
}

// Rulers measure objects from the page they truly lie on, unless they
// measure from the spread.
int64_t truePageEdge(Object *object, Axis axis) {
  return gd->measurefromspread ? 0 : nearEdgeOf(VLM_TrueParentPG(object), axis);
}

int64_t toRuler(int64_t value, Axis axis) {
  return CurDWindow ? (value - axis.rulerZero(*CurDWindow)) * axis.rulerDirection(*CurDWindow) : value;
}

int64_t fromRuler(int64_t value, Axis axis) {
  return CurDWindow ? value * axis.rulerDirection(*CurDWindow) + axis.rulerZero(*CurDWindow) : value;
}

COORD fromDWObject(void *reference, Object *object, COORD value, Axis axis) {
  int64_t layout = value;
  if (object) layout += objectOrigin(reference, object, axis) - truePageEdge(object, axis);
  return saturate(toRuler(layout, axis));
}

COORD toDWObject(void *reference, Object *object, COORD value, Axis axis) {
  int64_t layout = fromRuler(value, axis);
  if (object) layout += truePageEdge(object, axis) - objectOrigin(reference, object, axis);
  return saturate(layout);
}

}  // namespace

COORD VLM_FromObjectHCOORD(void *reference, Object *object, COORD value) {
  return fromObject(reference, object, value, kX);
}
COORD VLM_FromObjectVCOORD(void *reference, Object *object, COORD value) {
  return fromObject(reference, object, value, kY);
}
COORD VLM_ToObjectHCOORD(void *reference, Object *object, COORD value) {
  return toObject(reference, object, value, kX);
}
COORD VLM_ToObjectVCOORD(void *reference, Object *object, COORD value) {
  return toObject(reference, object, value, kY);
}
COORD VLM_FromPageHCOORD(void *node, COORD value) { return saturate(value + nearEdgeOf(node, kX)); }
COORD VLM_FromPageVCOORD(void *node, COORD value) { return saturate(value + nearEdgeOf(node, kY)); }
COORD VLM_ToPageHCOORD(void *node, COORD value) { return saturate(value - nearEdgeOf(node, kX)); }
COORD VLM_ToPageVCOORD(void *node, COORD value) { return saturate(value - nearEdgeOf(node, kY)); }
COORD VLM_FromDWObjectHCOORD(void *reference, Object *object, COORD value) {
  return fromDWObject(reference, object, value, kX);
}
COORD VLM_FromDWObjectVCOORD(void *reference, Object *object, COORD value) {
  return fromDWObject(reference, object, value, kY);
}
COORD VLM_ToDWObjectHCOORD(void *reference, Object *object, COORD value) {
  return toDWObject(reference, object, value, kX);
}
COORD VLM_ToDWObjectVCOORD(void *reference, Object *object, COORD value) {
  return toDWObject(reference, object, value, kY);
}
COORD VLM_FromDWPageHCOORD(void *node, COORD value) { return saturate(toRuler(value + nearEdgeOf(node, kX), kX)); }
COORD VLM_FromDWPageVCOORD(void *node, COORD value) { return saturate(toRuler(value + nearEdgeOf(node, kY), kY)); }
COORD VLM_ToDWPageHCOORD(void *node, COORD value) { return saturate(fromRuler(value, kX) - nearEdgeOf(node, kX)); }
COORD VLM_ToDWPageVCOORD(void *node, COORD value) { return saturate(fromRuler(value, kY) - nearEdgeOf(node, kY)); }

void VLM_GetPageDimensions(void *node, CBBox *rect) {
  if (!rect) return;
  const CBBox *found = pageRect(node);
  *rect = found ? *found : CBBox{0, 0, 0, 0};
}

// ======================================================= object transforms

void VLM_GetObjectOffset(void *reference, Object *object, COORD *x, COORD *y) {
  const COORD ox = object ? saturate(objectOrigin(reference, object, kX)) : 0;
  const COORD oy = object ? saturate(objectOrigin(reference, object, kY)) : 0;
  if (x) *x = ox;
  if (y) *y = oy;
}

int32_t createobjecttm2d(void *node, TM2D *map) {
  if (typeOf(node) != NODETYPE_OBJECT || !map) return 1;
  auto *object = static_cast<Object *>(node);
  createobjecttm2d(object->node.parent, map);
  const TagItem tags[] = {{OBJTAG_TM2D, reinterpret_cast<uintptr_t>(map)}, {TAG_END, 0}};
  return static_cast<int32_t>(VLM_ObjectEventA(object, OBJEVENT_GETTM2D, tags));
}

// The reference of an object's maps into the layout: the document's
// current page, else the object's own top page.
void *talvenor::vlm::objects::currentReference(Object *object) {
  Document *document = VLM_ParentDOC(object);
  return document ? document->currentpage : nullptr;
}

namespace {

// A new map: the object's offset into the layout when asked for, then the
// rotations from the outermost container down to `innermost`.
TM2D *objectMap(Object *object, void *innermost, bool translated) {
  if (!object) return nullptr;
  TM2D *map = TV_CreateTM2D(vlmApp);
  if (!map) return nullptr;
  if (translated) {
    COORD x = 0, y = 0;
    VLM_GetObjectOffset(currentReference(object), object, &x, &y);
    TV_TranslateTM2D(map, x, y);
  }
  createobjecttm2d(innermost, map);
  return map;
}

}  // namespace

TM2D *VLM_CreateObjectPageTM2D(Object *object) { return objectMap(object, object, false); }
TM2D *VLM_CreateObjectParentPageTM2D(Object *object) {
  return objectMap(object, object ? object->node.parent : nullptr, false);
}
TM2D *VLM_CreateObjectTM2D(Object *object) { return objectMap(object, object, true); }
TM2D *VLM_CreateObjectParentTM2D(Object *object) {
  return objectMap(object, object ? object->node.parent : nullptr, true);
}

int32_t VLM_SetObjectOutputTM2D(void *node, TVD_Output *output) {
  if (typeOf(node) != NODETYPE_OBJECT) return 1;
  auto *object = static_cast<Object *>(node);
  if (!VLM_SetObjectOutputTM2D(object->node.parent, output)) return 0;
  const TagItem tags[] = {{OBJTAG_Output, reinterpret_cast<uintptr_t>(output)}, {TAG_END, 0}};
  return static_cast<int32_t>(VLM_ObjectEventA(object, OBJEVENT_SETOUTPUTTM2D, tags));
}

// ============================================================ hit testing

CBBox talvenor::vlm::objects::movedBy(const CBBox &box, COORD dx, COORD dy) {
  return {saturate(int64_t{box.left} + dx), saturate(int64_t{box.top} + dy), saturate(int64_t{box.right} + dx),
          saturate(int64_t{box.bottom} + dy)};
}

namespace {

// One walk of the hit test or the marquee: pages first, the node's objects
// back to front, then the pasteboard when the node is the reference, with
// the node as the reference. `visit` is given each object with its offset
// (the objects of a page or spread share their parent's corner, found
// once) and answers true to end the whole walk.
template <class Visit>
bool walkObjects(void *reference, void *node, Visit &visit) {
  for (void *page = TV_FirstNode(get_pghlisthandle(node)); page; page = TV_NextNode(page))
    if (walkObjects(reference, page, visit)) return true;
  auto objects = [&visit](void *owner, List *list, void *as) {
    const uint16_t type = typeOf(owner);
    const bool shared = type == NODETYPE_PAGE || type == NODETYPE_SPREAD;
    const COORD corner[2] = {saturate(nearEdgeOf(owner, kX)), saturate(nearEdgeOf(owner, kY))};
    for (void *node = TV_FirstNode(list); node; node = TV_NextNode(node)) {
      auto *object = static_cast<Object *>(node);
      COORD offset[2] = {corner[0], corner[1]};
      if (!shared) VLM_GetObjectOffset(as, object, &offset[0], &offset[1]);
      if (visit(object, offset)) return true;
    }
    return false;
  };
  if (objects(node, get_obhlisthandle(node), reference)) return true;
  LayoutElement *element = node == reference ? VLM_ParentLE(node) : nullptr;
  return element && static_cast<void *>(element) != node && objects(element, element->pasteboard, node);
}

}  // namespace

int32_t recursive_inrange(void *reference, void *node, Object **found, const CBBox *box, TVD_Output *output,
                          int16_t all) {
  if (!node || !found || !box) return 0;
  bool hit = false;
  TagItem tags[] = {
      {OBJTAG_Box, 0}, {OBJTAG_Mode, 0}, {OBJTAG_Output, reinterpret_cast<uintptr_t>(output)}, {TAG_END, 0}};
  auto visit = [&](Object *object, const COORD offset[2]) {
    const CBBox test = movedBy(*box, -offset[0], -offset[1]);
    tags[0].ti_Data = reinterpret_cast<uintptr_t>(&test);
    if (!VLM_ObjectEventA(object, OBJEVENT_INRANGE, tags)) return false;
    *found = object;
    hit = true;
    return all == 0;
  };
  walkObjects(reference, node, visit);
  return hit ? 1 : 0;
}

int32_t recursive_getselection(void *reference, void *node, List *list, const CBBox *box, uintptr_t lasso,
                               TVD_Output *output) {
  if (!node || !list || !box) return 0;
  COORD offset[2] = {0, 0};
  CBBox test{};
  const TagItem tags[] = {{OBJTAG_Data, reinterpret_cast<uintptr_t>(list)},
                          {OBJTAG_Box, reinterpret_cast<uintptr_t>(&test)},
                          {OBJTAG_Point, reinterpret_cast<uintptr_t>(offset)},
                          {OBJTAG_Output, reinterpret_cast<uintptr_t>(output)},
                          {OBJTAG_Mode, 0},
                          {OBJTAG_Lasso, lasso},
                          {TAG_END, 0}};
  auto visit = [&](Object *object, const COORD at[2]) {
    offset[0] = at[0];
    offset[1] = at[1];
    test = movedBy(*box, -offset[0], -offset[1]);
    VLM_ObjectEventA(object, OBJEVENT_GETSELECTION, tags);
    return false;
  };
  walkObjects(reference, node, visit);
  return 1;
}

namespace {

// A stored path: a 32-bit byte length, then the elements; the length must
// lie within the handle.
template <class Test>
int32_t askPath(TVD_Output *output, const CBBox *point, MHandle path, Test ofPoint, Test ofPath) {
  if (!path) return ofPoint(output, point) ? 1 : 0;
  const auto *data = static_cast<const uint8_t *>(TV_MHLock(path));
  uint32_t length = 0;
  const bool sized = data && path->size >= sizeof length;
  if (sized) std::memcpy(&length, data, sizeof length);
  const int32_t answer = sized && length <= path->size - sizeof length && ofPath(output, point) ? 1 : 0;
  TV_MHUnlock(path);
  return answer;
}

}  // namespace

// The path tests walk the outline segment by segment in whole device units
// and stop at the first segment that hits. A segment whose truncated extent
// lies within the probe's device box hits in both tests, except that the
// inside test first counts a segment that reaches the row of the probe's
// centre as a crossing. The probe is mapped as the tests map it, through the
// output's base transform.
SurePathHit::SurePathHit(TVD_Output *output, const CBBox &probe, bool inside) : inside_(inside) {
  if (!output || !output->basetransform) return;
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  TV_ApplyTM2D(output->basetransform, &x0, &y0, probe.left, probe.top);
  TV_ApplyTM2D(output->basetransform, &x1, &y1, probe.right, probe.bottom);
  const int32_t top = std::min(y0, y1), bottom = std::max(y0, y1);
  left_ = std::min(x0, x1), right_ = std::max(x0, x1);
  top_ = top, bottom_ = bottom;
  row_ = static_cast<int32_t>((int64_t{top} + bottom) >> 1);
  usable_ = true;
}

bool SurePathHit::settles(const double p[2], const double q[2]) const {
  if (!usable_) return false;
  const double minY = std::trunc(std::min(p[1], q[1])), maxY = std::trunc(std::max(p[1], q[1]));
  if (minY < top_ || maxY > bottom_ || (inside_ && minY <= row_ && row_ <= maxY)) return false;
  return std::trunc(std::min(p[0], q[0])) >= left_ && std::trunc(std::max(p[0], q[0])) <= right_;
}

bool SurePathHit::lassoUsable(MHandle lasso) {
  auto yes = [](TVD_Output *, const CBBox *) { return true; };
  return !lasso || askPath(nullptr, nullptr, lasso, yes, yes) != 0;
}

int32_t VLM_IsPathInPath(TVD_Output *output, const CBBox *point, MHandle path) {
  return askPath(output, point, path, TVD_PointInPath, TVD_PathInPath);
}

int32_t VLM_IsPathNearPath(TVD_Output *output, const CBBox *point, MHandle path) {
  return askPath(output, point, path, TVD_PointNearPath, TVD_PathNearPath);
}
