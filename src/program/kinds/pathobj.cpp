// Path objects: one object path placed into a frame box by a content
// offset, a content scale and two content angles. An unframed path keeps
// its frame on the bounds of its path (fix_PATH); a framed one keeps its
// frame and places the path inside it. The object owns its path: a copy
// copies it, and a deletion kept for undo keeps it until the undo step
// goes.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "VellumetHost.h"
#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "documents/documents.h"
#include "kinds/emptied_internal.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "paint/paint.h"
#include "windows/windows.h"

using namespace talvenor::vlm;

namespace {

constexpr uint32_t kRectHandleModes = 0x18A;  // tool modes 1, 3, 7 and 8
constexpr uint32_t kLastToolMode = 8;
constexpr uint16_t kRecompose = 3;
constexpr int16_t kOnlyWhenWrapping = 1;
constexpr int16_t kFullScale = 1000;
constexpr int32_t kLeastScale = 10;  // 1 %: the smallest divisor of fix_PATH

PathObj &pathOf(Object *object) { return *reinterpret_cast<PathObj *>(object); }

FramedContent contentOf(Object *object) {
  PathObj &p = pathOf(object);
  return {p.contentwidth, p.contentheight, p.contentoffset, p.contentscale, p.contentslant, p.contenttwist};
}
bool isPath(const Object *object) { return object && object->kind == KIND_PATH; }

// A frame may be given right to left or bottom to top; the unturned box
// of the object is ordered.
CBBox ordered(const CBBox &box) {
  return {std::min(box.left, box.right), std::min(box.top, box.bottom), std::max(box.left, box.right),
          std::max(box.top, box.bottom)};
}

COORD width(const CBBox &box) { return TV_DiffCOORD(box.right, box.left); }
COORD height(const CBBox &box) { return TV_DiffCOORD(box.bottom, box.top); }

// The content offset and scale follow a frame's new width and height, an
// axis that had no size keeping its own.
void scaleContent(PathObj &p, COORD newWidth, COORD oldWidth, COORD newHeight, COORD oldHeight) {
  if (oldWidth) {
    p.contentoffset[0] = TV_MulsDivsCOORD(p.contentoffset[0], newWidth, oldWidth);
    p.contentscale[0] = static_cast<int16_t>(TV_MulsDivsCOORD(p.contentscale[0], newWidth, oldWidth));
  }
  if (oldHeight) {
    p.contentoffset[1] = TV_MulsDivsCOORD(p.contentoffset[1], newHeight, oldHeight);
    p.contentscale[1] = static_cast<int16_t>(TV_MulsDivsCOORD(p.contentscale[1], newHeight, oldHeight));
  }
}

void centreOnFrame(Object *object) {
  if (object->flags & OBFLAG_FIXEDCENTER) return;
  const CBBox &frame = pathOf(object).frame;
  object->centerx = static_cast<COORD>((int64_t{frame.left} + frame.right) >> 1);
  object->centery = static_cast<COORD>((int64_t{frame.top} + frame.bottom) >> 1);
}

}  // namespace

// The drawing content map: the frame's corner, the content scale, the
// content offset (scaled with the content), then the content angles,
// which act on a point first.
TM2D *pathContentMap(Object *object, const TM2D *outer) {
  const PathObj &p = pathOf(object);
  TM2D *map = outer ? TV_CloneTM2D(outer) : TV_CreateTM2D(vlmApp);
  if (!map) return nullptr;
  TV_TranslateTM2D(map, p.frame.left, p.frame.top);
  TV_ScaleTM2D(map, p.contentscale[0], kFullScale, p.contentscale[1], kFullScale);
  TV_TranslateTM2D(map, p.contentoffset[0], p.contentoffset[1]);
  if (p.contentslant || p.contenttwist) TV_RotateTM2D(map, p.contentslant, 1000, p.contenttwist, 1000, 0, 0);
  return map;
}

namespace {

// The path's points through the object's window-page map and a content
// map; NULL when a map cannot be made.
TM2D *windowContentMap(Object *object) {
  TM2D *page = VLM_CreateObjectTM2D(object);
  if (!page) return nullptr;
  TM2D *map = pathContentMap(object, page);
  TV_FreeTM2D(page);
  return map;
}

}  // namespace

// ------------------------------------------------------------- undo

namespace {

// The content's place is kept with the frame: a scale and EditPath change
// the offset and scales, and the content keywords the angles.
struct PathObjRecord {
  Object *object;
  CBBox frame;
  COORD contentwidth, contentheight;
  COORD contentoffset[2];
  int16_t contentscale[2];
  int32_t contentslant, contenttwist;
  CBBox displaybox;
  COORD centerx, centery;
};

struct OwnedPath {
  Object *object;  // NULL once an undo gave the object back
};

}  // namespace

int32_t captureundo_pathobj(Object *object, UndoCapture *capture) {
  if (!object) return 0;
  const PathObj &p = pathOf(object);
  return captureRecord(capture, undo_pathobj,
                       PathObjRecord{object,
                                     p.frame,
                                     p.contentwidth,
                                     p.contentheight,
                                     {p.contentoffset[0], p.contentoffset[1]},
                                     {p.contentscale[0], p.contentscale[1]},
                                     p.contentslant,
                                     p.contenttwist,
                                     object->displaybox,
                                     object->centerx,
                                     object->centery});
}

int32_t undo_pathobj(void *data, int32_t mode, UndoCapture *redo) {
  return takeBackGeometry<PathObjRecord>(data, mode, redo, captureundo_pathobj, [](const PathObjRecord &r) {
    PathObj &p = pathOf(r.object);
    p.frame = r.frame, p.contentwidth = r.contentwidth, p.contentheight = r.contentheight;
    p.contentoffset[0] = r.contentoffset[0], p.contentoffset[1] = r.contentoffset[1];
    p.contentscale[0] = r.contentscale[0], p.contentscale[1] = r.contentscale[1];
    p.contentslant = r.contentslant, p.contenttwist = r.contenttwist;
    r.object->coordbox = ordered(r.frame);
    r.object->displaybox = r.displaybox;
    r.object->centerx = r.centerx, r.object->centery = r.centery;
    VLM_SetContainerFlags(r.object, kRecompose);
    VLM_DamageContainers(r.object, kOnlyWhenWrapping);
  });
}

// A deleted path object keeps its path while the step that can bring it
// back lives; an undo gives the object back, and its redo holds it again.
int32_t undo_deletepathobj(void *data, int32_t mode, UndoCapture *redo) {
  auto *record = static_cast<OwnedPath *>(data);
  if (mode == UNDO_TAKEBACK) {
    if (record->object) captureRecord(redo, undo_createpathobj, OwnedPath{record->object});
    record->object = nullptr;
  } else if (record->object) {
    VLM_FreePath(pathOf(record->object).path);
    pathOf(record->object).path = nullptr;
  }
  return 1;
}

// A path object made inside a step: undone, its redo step owns the path,
// so releasing that step frees it with the object.
int32_t captureundo_createpathobj(Object *object, UndoCapture *capture) {
  return captureRecord(capture, undo_createpathobj, OwnedPath{object});
}

int32_t undo_createpathobj(void *data, int32_t mode, UndoCapture *redo) {
  const auto *record = static_cast<const OwnedPath *>(data);
  if (mode == UNDO_TAKEBACK && record->object) captureRecord(redo, undo_deletepathobj, OwnedPath{record->object});
  return 1;
}

// ------------------------------------------------------ frame from path

namespace {

// The box of every coordinate of the path, control points included,
// through a map of each point (NULL: as stored); false for no point.
template <typename Map>
bool pathBox(MHandle path, Map map, CBBox &box) {
  VLM_ClearCBBox(&box);
  const uint32_t length = static_cast<uint32_t>(VLM_GetPathLength(path));
  if (!length) return false;
  const auto *begin = static_cast<const uint8_t *>(path->data) + 4, *end = begin + length;
  bool any = false;
  for (const uint8_t *at = begin; wholePathElement(at, end); at = nextPathElement(at, end)) {
    const uint32_t size = pathElementSize(pathElementType(at));
    for (uint32_t i = 0; size > 4 && i < (size - 4) / 8; ++i) {
      COORD x = pathCoord(at, 2 * i), y = pathCoord(at, 2 * i + 1);
      map(x, y);
      VLM_AddCPointCBBox(&box, x, y);
      any = true;
    }
  }
  return any;
}

// Every coordinate of the path moved by (dx, dy).
void movePath(MHandle path, COORD dx, COORD dy) {
  const uint32_t length = static_cast<uint32_t>(VLM_GetPathLength(path));
  auto *begin = static_cast<uint8_t *>(path->data) + 4, *end = begin + length;
  for (uint8_t *at = begin; wholePathElement(at, end); at = const_cast<uint8_t *>(nextPathElement(at, end))) {
    const uint32_t size = pathElementSize(pathElementType(at));
    for (uint32_t i = 0; size > 4 && i < (size - 4) / 4; ++i)
      setPathCoord(at, i, saturate(int64_t{pathCoord(at, i)} + (i % 2 ? dy : dx)));
  }
}

}  // namespace

int32_t fix_PATH(Object *object, UndoCapture *capture) {
  if (!isPath(object)) return 0;
  PathObj &p = pathOf(object);
  const int64_t ox = int64_t{p.frame.left} + p.contentoffset[0], oy = int64_t{p.frame.top} + p.contentoffset[1];
  const int64_t sh = std::max<int32_t>(p.contentscale[0], kLeastScale);
  const int64_t sv = std::max<int32_t>(p.contentscale[1], kLeastScale);
  CBBox b;
  if (!pathBox(
          p.path,
          [&](COORD &x, COORD &y) {
            x = saturate(ox + int64_t{x} * sh / kFullScale), y = saturate(oy + int64_t{y} * sv / kFullScale);
          },
          b))
    return 1;
  if (!captureundo_pathobj(object, capture)) return 0;
  if (!(object->flags & OBFLAG_FRAMED))
    p.frame = {saturate(int64_t{b.left} - p.contentoffset[0]), saturate(int64_t{b.top} - p.contentoffset[1]),
               saturate(int64_t{b.right} - p.contentoffset[0]), saturate(int64_t{b.bottom} - p.contentoffset[1])};
  p.contentwidth = mulDivCOORD(width(p.frame), kFullScale, sh);
  p.contentheight = mulDivCOORD(height(p.frame), kFullScale, sv);
  const COORD dx = mulDivCOORD(ox - p.frame.left - p.contentoffset[0], kFullScale, sh);
  const COORD dy = mulDivCOORD(oy - p.frame.top - p.contentoffset[1], kFullScale, sv);
  if (dx || dy) {
    captureundo_path(p.path, capture);
    movePath(p.path, dx, dy);
  }
  // The shape stays where it shows when the rotation centre follows the
  // new frame.
  TM2D *map = VLM_CreateObjectParentTM2D(object);
  if (map) {
    const Shown a = shownAt(map, *object, b.left, b.top);
    centreOnFrame(object);
    const Shown c = shownAt(map, *object, b.left, b.top);
    const int64_t mx = int64_t{a.x} - c.x, my = int64_t{a.y} - c.y;
    p.frame = {saturate(p.frame.left + mx), saturate(p.frame.top + my), saturate(p.frame.right + mx),
               saturate(p.frame.bottom + my)};
    if (!(object->flags & OBFLAG_FIXEDCENTER))
      object->centerx = saturate(object->centerx + mx), object->centery = saturate(object->centery + my);
    TV_FreeTM2D(map);
  }
  object->coordbox = ordered(p.frame);
  return 1;
}

// ------------------------------------------------------------- outline

int32_t fillpath_path(Object *object, TVD_Output *output, int32_t abortable) {
  if (!isPath(object) || !output || !TVD_BeginSubPath(output)) return 0;
  TM2D *map = pathContentMap(object, nullptr);
  const bool done = map && VLM_OutputPath(output, map, pathOf(object).path, abortable);
  TV_FreeTM2D(map);
  const int32_t ended = TVD_EndSubPath(output);
  return done ? ended : 0;
}

// ------------------------------------------------------------ the events

namespace {

// The outline as the shape helpers take it: drawing it may be cancelled,
// building it for a test or a path may not.
int32_t drawnPath(Object *object, TVD_Output *output) { return fillpath_path(object, output, 1); }
int32_t outlinePath(Object *object, TVD_Output *output) { return fillpath_path(object, output, 0); }

// The display box takes in the content as it is drawn as well as the
// frame: content turned by its angles, or placed by a framed path's offset
// and scale, can lie outside the frame, and a box without it would leave
// that part neither clickable nor redrawn. A curve stays inside its
// control points, so they bound it.
bool boundContent(Object *object, const TM2D *map, COORD reach) {
  TM2D *turned = turnedMap(map, *object);
  TM2D *content = turned ? pathContentMap(object, turned) : nullptr;
  TV_FreeTM2D(turned);
  if (!content) return false;
  CBBox drawn;
  if (pathBox(
          pathOf(object).path, [&](COORD &x, COORD &y) { TV_ApplyTM2D(content, &x, &y, x, y); }, drawn)) {
    drawn = {saturate(int64_t{drawn.left} - reach), saturate(int64_t{drawn.top} - reach),
             saturate(int64_t{drawn.right} + reach), saturate(int64_t{drawn.bottom} + reach)};
    VLM_AddCPointCBBox(&object->displaybox, drawn.left, drawn.top);
    VLM_AddCPointCBBox(&object->displaybox, drawn.right, drawn.bottom);
  }
  TV_FreeTM2D(content);
  return true;
}

int32_t bound_PATH(Object *object, const TagItem *tags) {
  const TM2D *map = mapOf(tags);
  if (!map) return 0;
  PathObj &p = pathOf(object);
  const COORD reach = VLM_GetStrokeWeight(object, 1);
  if (!boundRect(*object, CornerRect{p.frame.left, p.frame.top, p.frame.right, p.frame.bottom}, map, reach) ||
      !boundContent(object, map, reach))
    return 0;
  if (!p.contentwidth && !p.contentheight)
    p.contentwidth = std::abs(width(p.frame)), p.contentheight = std::abs(height(p.frame));
  if (!(object->flags & OBFLAG_FRAMED)) {
    p.contentoffset[0] = p.contentoffset[1] = 0;
    if (p.contentwidth)
      p.contentscale[0] = static_cast<int16_t>(TV_RatioCOORD(kFullScale, width(p.frame), p.contentwidth));
    if (p.contentheight)
      p.contentscale[1] = static_cast<int16_t>(TV_RatioCOORD(kFullScale, height(p.frame), p.contentheight));
  }
  return 1;
}

bool pointFrame(const PathObj &p) { return p.frame.left == p.frame.right && p.frame.top == p.frame.bottom; }

int32_t coordbbox_PATH(Object *object, const TagItem *tags) {
  auto *box = tagValue<CBBox *>(tags, OBJTAG_Box);
  if (!box) return 0;
  PathObj &p = pathOf(object);
  if (pointFrame(p)) fix_PATH(object, nullptr);
  const TM2D *map = mapOf(tags);
  TM2D *turned = map ? turnedMap(map, *object) : nullptr;
  if (map && !turned) return 0;
  for (const COORD x : {p.frame.left, p.frame.right})
    for (const COORD y : {p.frame.top, p.frame.bottom}) boundPoint(turned, box, x, y);
  TV_FreeTM2D(turned);
  return 1;
}

int32_t inrange_PATH(Object *object, const TagItem *tags) {
  return shapeInRange(object, tags, outlinePath, outlinePath);
}

void moveFrame(Object *object, int64_t dx, int64_t dy) {
  CBBox &f = pathOf(object).frame;
  f = {saturate(f.left + dx), saturate(f.top + dy), saturate(f.right + dx), saturate(f.bottom + dy)};
  object->coordbox = ordered(f);
}

int32_t nudge_PATH(Object *object, const TagItem *tags) {
  return nudgeShape(object, tags, captureundo_pathobj,
                    [](Object *moved, int64_t dx, int64_t dy) { moveFrame(moved, dx, dy); });
}

// The frame's corners go through the turned frame and the scale and back
// about the scaled centre; the content offset and scale follow the frame's
// width and height. A frame without width or height cannot carry its
// content's scale: the event fails with nothing changed.
int32_t scale_PATH(Object *object, const TagItem *tags) {
  const auto *scale = tagValue<const TM2D *>(tags, OBJTAG_ScaleTM2D);
  const TM2D *map = mapOf(tags);
  if (!scale || !map) return 0;
  PathObj &p = pathOf(object);
  const COORD oldWidth = width(p.frame), oldHeight = height(p.frame);
  if (!oldWidth || !oldHeight) return 0;
  if (!captureundo_pathobj(object, captureOf(tags))) return 0;
  if (!scaleCorners(object, map, scale, p.frame.left, p.frame.top, p.frame.right, p.frame.bottom)) return 0;
  centreOnFrame(object);
  scaleContent(p, width(p.frame), oldWidth, height(p.frame), oldHeight);
  return bound_PATH(object, tags);
}

// The output placed for path coordinates as the path is drawn: the
// frame's corner, the content scale, the content offset and the content
// angles. Points and handles drawn without the angles would sit away from
// the path they belong to, and the point commands, which map with them,
// would move a point that the reshape page applies unchanged.
void toContent(TVD_Output *output, const PathObj &p) {
  TVD_Translate(output, p.frame.left, p.frame.top);
  TVD_Scale(output, p.contentscale[0], p.contentscale[1]);
  TVD_Translate(output, p.contentoffset[0], p.contentoffset[1]);
  if (p.contentslant || p.contenttwist) TVD_Rotate(output, p.contentslant, p.contenttwist);
}

// The frame's eight handles for the tools that move or size objects, the
// path's points with its outline for the reshape tool.
int32_t drawhandles_PATH(Object *object, const TagItem *tags) {
  TVD_Output *output = outputOf(tags);
  if (!output || !TVD_GetOutputAttrTag(output, OUTATTR_Window) || !beginTurned(output, *object)) return 0;
  const auto mode = static_cast<uint16_t>(tagData(tags, OBJTAG_Mode, 1));
  bool done = true;
  if (mode <= kLastToolMode && ((kRectHandleModes >> mode) & 1)) {
    done = TVD_DrawCBBoxHandles(output, TVD_HANDLE_SQUARE, &pathOf(object).frame) != 0;
  } else if (mode == TOOL_RESHAPE) {
    toContent(output, pathOf(object));
    done = VLM_DrawPathOutlineAndHandles(output, pathOf(object).path, 1, tags) != 0;
  }
  return endTurned(output, done);
}

// Event 29: one selected point's marks, placed as the handles are.
int32_t drawparthandles_PATH(Object *object, const TagItem *tags) {
  TVD_Output *output = outputOf(tags);
  if (!output || !beginTurned(output, *object)) return 0;
  toContent(output, pathOf(object));
  return endTurned(output, VLM_DrawPointHandles(output, pathOf(object).path, tags) != 0);
}

// A copy carries a copy of the path, made first so that a path that cannot
// be copied leaves no copy behind.
uintptr_t duplicate_PATH(Object *object, const TagItem *tags) {
  MHandle path = VLM_DuplicatePath(pathOf(object).path);
  if (!path) return 0;
  const uintptr_t copy = duplicateKind(object, tags, sizeof(PathObj));
  if (!copy) {
    VLM_FreePath(path);
    return 0;
  }
  pathOf(reinterpret_cast<Object *>(copy)).path = path;
  return copy;
}

// Event 20: a hit also selects the path's points inside the rectangle,
// moved first by the tag's offset when there is one.
int32_t getselection_PATH(Object *object, const TagItem *tags) {
  auto *list = tagValue<List *>(tags, OBJTAG_Data);
  const auto *rect = tagValue<const CBBox *>(tags, OBJTAG_Box);
  if (!list || !rect) return 0;
  if (!inrange_PATH(object, tags)) return 1;
  if (!VLM_AddObjectToOBList(list, object)) return 0;
  CBBox box = *rect;
  if (const auto *offset = tagValue<const COORD *>(tags, OBJTAG_Point))
    box = {saturate(int64_t{box.left} + offset[0]), saturate(int64_t{box.top} + offset[1]),
           saturate(int64_t{box.right} + offset[0]), saturate(int64_t{box.bottom} + offset[1])};
  TM2D *map = windowContentMap(object);
  if (!map) return 0;
  const int32_t found = VLM_GetSelectionPathPoint(list, object, pathOf(object).path, map, &box);
  TV_FreeTM2D(map);
  return found;
}

// After a point event changed the path: the frame fitted again with the
// event's capture, and the bounds.
int32_t pathChanged(Object *object, const TagItem *tags) {
  if (!fix_PATH(object, captureOf(tags))) return 0;
  return boundAfter(object, tags, bound_PATH);
}

// Events 34, 35 and 37: points made, edited or moved through the
// window-page map and the content map, the frame fitted after.
int32_t editpoint_PATH(Object *object, const TagItem *tags,
                       int32_t (*edit)(Object *, MHandle, const TM2D *, const TagItem *)) {
  TM2D *map = windowContentMap(object);
  if (!map) return 0;
  const int32_t edited = edit(object, pathOf(object).path, map, tags);
  TV_FreeTM2D(map);
  return edited && pathChanged(object, tags);
}

// Event 38: the outline stays; the frame is fitted again all the same.
int32_t splitpoint_PATH(Object *object, const TagItem *tags) {
  return VLM_SplitPathPoint(object, pathOf(object).path, tags) && fix_PATH(object, captureOf(tags));
}

// Event 36: a path left without a segment takes its object with it, into
// the event's capture.
int32_t deletepoint_PATH(Object *object, const TagItem *tags) {
  int32_t empty = 0;
  if (!VLM_DeletePathPoint(object, pathOf(object).path, tags, &empty)) return 0;
  VLM_ObjectChanged(object);
  if (!empty) return pathChanged(object, tags);
  return deleteEmptiedObject(object, tags);
}

int32_t delete_PATH(Object *object, const TagItem *tags) {
  UndoCapture *capture = captureOf(tags);
  if (capture) return captureRecord(capture, undo_deletepathobj, OwnedPath{object});
  VLM_FreePath(pathOf(object).path);
  pathOf(object).path = nullptr;
  return 1;
}

int32_t loaded_PATH(Object *object, const TagItem *tags) {
  object->flags &= ~OBFLAG_STALEBOUNDS;
  if (pointFrame(pathOf(object))) fix_PATH(object, nullptr);
  return bound_PATH(object, tags);
}

}  // namespace

uintptr_t objectevent_path(Object *object, uint32_t event, const TagItem *tags) {
  if (!object) return 0;
  switch (event) {
    case OBJEVENT_DELETE: return delete_PATH(object, tags);
    case OBJEVENT_DUPLICATE: return duplicate_PATH(object, tags);
    case OBJEVENT_SETOUTPUTTM2D: return turnOutput(object, tags);
    case OBJEVENT_BOUND: return bound_PATH(object, tags);
    case OBJEVENT_COORDBBOX: return coordbbox_PATH(object, tags);
    case OBJEVENT_INRANGE: return inrange_PATH(object, tags);
    case OBJEVENT_GETSELECTION: return getselection_PATH(object, tags);
    case OBJEVENT_SELECTPART: return VLM_SelectPathPoint(object, pathOf(object).path, tags);
    case OBJEVENT_NUDGEPOINT: return editpoint_PATH(object, tags, VLM_NudgePathPoint);
    case OBJEVENT_DELETEPOINT: return deletepoint_PATH(object, tags);
    case OBJEVENT_CREATEPOINT: return editpoint_PATH(object, tags, VLM_CreatePathPoint);
    case OBJEVENT_EDITPOINT: return editpoint_PATH(object, tags, VLM_EditPathPoint);
    case OBJEVENT_SPLITPOINT: return splitpoint_PATH(object, tags);
    case OBJEVENT_DRAWPARTHANDLES: return drawparthandles_PATH(object, tags);
    case OBJEVENT_DISSOLVE: return dissolve_PATH(object, tags);
    case OBJEVENT_NUDGE: return nudge_PATH(object, tags);
    case OBJEVENT_ROTATE: return nudge_PATH(object, tags) ? boundAfter(object, tags, bound_PATH) : 0;
    case OBJEVENT_SCALE: return scale_PATH(object, tags);
    case OBJEVENT_REFRESH: return refreshShape(object, tags, drawnPath, drawnPath);
    case OBJEVENT_OUTLINE: return outlineFeedback(object, tags, outlinePath);
    case OBJEVENT_DRAWHANDLES: return drawhandles_PATH(object, tags);
    case OBJEVENT_TOPATH:
    case OBJEVENT_FILLPATH:
    case OBJEVENT_STROKEPATH: return outlineOnOutput(object, tags, outlinePath);
    case OBJEVENT_LOADED: return loaded_PATH(object, tags);
    case OBJEVENT_INFO:
    case OBJEVENT_EDITPALETTE:
    case OBJEVENT_RESIZE:
    case OBJEVENT_RESHAPE:
    case OBJEVENT_RESHAPEMOVE:
    case OBJEVENT_WINMSG:
    case OBJEVENT_POINTGRAB: return pathInteractiveEvent(object, event, tags);
    default: return commonKindEvent(object, event, tags);
  }
}

// ====================================================== host functions

namespace {

template <typename T>
T take(uintptr_t where) {
  T value{};
  std::memcpy(&value, reinterpret_cast<const void *>(where), sizeof value);
  return value;
}

template <typename T>
void put(void *where, const T &value) {
  std::memcpy(where, &value, sizeof value);
}

void setFrame(Object *object, const CBBox &frame) {
  pathOf(object).frame = frame;
  object->coordbox = ordered(frame);
  centreOnFrame(object);
}

void setPathTag(Object *object, uint32_t tag, uintptr_t data) {
  PathObj &p = pathOf(object);
  if (setContentTag(object, contentOf(object), tag, data) || !data) return;
  switch (tag) {
    case OBJATTR_Name:
      VStrCopy(reinterpret_cast<VStr *>(&p.name), reinterpret_cast<const VStr *>(data), VSTR_NAMESIZE);
      break;
    case OBJATTR_Description:
      VStrCopy(reinterpret_cast<VStr *>(&p.description), reinterpret_cast<const VStr *>(data), VSTR_TEXTSIZE);
      break;
    case OBJATTR_CoordBox: setFrame(object, take<CBBox>(data)); break;
    default: break;
  }
}

void getPathTag(Object *object, uint32_t tag, void *where) {
  if (getContentTag(object, contentOf(object), tag, where)) return;
  const PathObj &p = pathOf(object);
  switch (tag) {
    case OBJATTR_Name: put(where, reinterpret_cast<const VStr *>(&p.name)); break;
    case OBJATTR_Description: put(where, reinterpret_cast<const VStr *>(&p.description)); break;
    case OBJATTR_CoordBox: put(where, p.frame); break;
    default: break;
  }
}

// A new record's path values: the frame as given, content the size of the
// frame at 100 %, no offset or angles, an empty path.
void startPath(Object *object, const CBBox &frame, MHandle path) {
  object->kind = KIND_PATH;
  object->flags |= OBFLAG_STROKED;
  PathObj &p = pathOf(object);
  p.path = path;
  p.contentwidth = std::abs(width(frame)), p.contentheight = std::abs(height(frame));
  p.contentscale[0] = p.contentscale[1] = kFullScale;
  setFrame(object, frame);
}

}  // namespace

Object *Mnew_path(void *parent, COORD left, COORD top, COORD right, COORD bottom, const TagItem *tags) {
  MHandle path = VLM_CreatePath();
  if (!path) return nullptr;
  Object *object = VLM_NewObject(parent, sizeof(PathObj), 1, nullptr);
  if (!object) {
    VLM_FreePath(path);
    return nullptr;
  }
  startPath(object, {left, top, right, bottom}, path);
  object->flags |= OBFLAG_STALEBOUNDS;
  if (!tags || Mset_pathattr(object, tags)) return object;
  VLM_RemoveObject(object, nullptr);
  VLM_FreePath(pathOf(object).path);
  destroyObject(object);
  return nullptr;
}

int32_t Mset_pathattr(Object *object, const TagItem *tags) {
  if (!tags) return 1;
  if (!isPath(object)) return 0;
  const TagItem *cursor = tags;
  while (const TagItem *item = TV_NextTagItem(&cursor)) setPathTag(object, item->ti_Tag, item->ti_Data);
  return Mset_objectattr(object, tags);
}

int32_t Mget_pathattr(void *node, const TagItem *tags) {
  Object *object = objectOfNode(node);
  if (!isPath(object)) return 0;
  const TagItem *cursor = tags;
  while (const TagItem *item = TV_NextTagItem(&cursor))
    if (item->ti_Data) getPathTag(object, item->ti_Tag, reinterpret_cast<void *>(item->ti_Data));
  return Mget_objectattr(node, tags);
}

int32_t Mwrite_pathdata(void *node, const uint8_t *elements, uint32_t length) {
  Object *object = static_cast<Object *>(node);
  if (!isPath(object) || (length && !elements)) return 0;
  PathObj &p = pathOf(object);
  if (!p.path && !(p.path = VLM_CreatePath())) return 0;
  return VLM_AddPathData(p.path, elements, length);
}

int32_t Mread_pathdata(void *node, MHandle elements, uint32_t *length) {
  Object *object = objectOfNode(node);
  if (length) *length = 0;
  if (!isPath(object) || !elements) return 0;
  const MHandle path = pathOf(object).path;
  const auto size = static_cast<uint32_t>(VLM_GetPathLength(path));
  if (!TV_MHRealloc(elements, size)) return 0;
  if (size) std::memcpy(elements->data, static_cast<const uint8_t *>(path->data) + 4, size);
  if (length) *length = size;
  return 1;
}

// ============================================================== commands

namespace {

int32_t abandonEdit(Object *object, UndoCapture *capture) {
  VLM_AbortObjectEdit(object, capture);
  return 0;
}

int32_t angleOf(const char *word) { return wrapAngle(TV_AtoD(word, 1000, nullptr, nullptr)); }

// A new path object under the command's parent, inside its own undo step;
// NULL (with the step given up) when it cannot be made.
Object *drawPath(int32_t count, char **words, const CBBox &frame, UndoCapture *&capture, Document *&document) {
  void *parent = VLM_GetObjectParent(count, words);
  if (!parent) return nullptr;
  document = VLM_ParentDOC(parent);
  capture = VLM_BeginUndoCapture(document, programText(STR_UNDO_DRAWPATH));
  if (!capture) return nullptr;
  MHandle path = VLM_CreatePath();
  Object *object = path ? VLM_DrawObjectPG(parent, count, words, sizeof(PathObj), capture) : nullptr;
  if (!object) {
    VLM_FreePath(path);
    group::failStep(document, capture);
    return nullptr;
  }
  startPath(object, frame, path);
  if (!captureundo_createpathobj(object, capture)) {
    group::failStep(document, capture);
    return nullptr;
  }
  return object;
}

// The turn, spacing and start of a spiral; false for less than 5 degrees
// in all or a negative turn.
struct Spiral {
  float turn = 1080000.0f;
  COORD spacing = 1828800;
  int32_t start = 0;
};

bool readSpiral(int32_t count, char **words, Spiral &s) {
  if (const char *word = keywordValue(count, words, "ROUNDS"))
    s.turn = static_cast<float>(TV_AtoD(word, 1000, nullptr, nullptr) / 1000.0 * 360.0 * 1000.0);
  else if (const char *degrees = keywordValue(count, words, "DEGREEROUNDS"))
    s.turn = static_cast<float>(TV_AtoD(degrees, 1000, nullptr, nullptr));
  if (const char *word = keywordValue(count, words, "SPACING")) s.spacing = VLM_AtoRC(word, nullptr, nullptr);
  if (const char *word = keywordValue(count, words, "STARTANGLE")) s.start = angleOf(word);
  return s.turn >= 5000.0f;
}

// One point every 5 degrees, the radius growing by a spacing a turn from
// one spacing; the first point a move.
int32_t addSpiral(Object *object, COORD cx, COORD cy, const Spiral &s) {
  const auto steps = static_cast<uint16_t>(static_cast<uint32_t>(s.turn / 5000.0f));
  if (!steps) return 0;
  MHandle path = pathOf(object).path;
  for (uint32_t i = 0; i <= steps; ++i) {
    const float u = static_cast<float>(i) * s.turn / static_cast<float>(steps);
    const auto r = static_cast<float>(std::trunc(static_cast<float>(s.spacing) * u / 360000.0f + s.spacing));
    const double theta = (double(u) + s.start) * M_PI / 180000.0;
    const COORD x = TV_DoubleToCoord(std::trunc(cx + r * std::cos(theta)));
    const COORD y = TV_DoubleToCoord(std::trunc(cy - r * std::sin(theta)));
    const int32_t added = i == 0 ? AddMoveTo(object, path, UINT32_MAX, x, y, 0, nullptr, nullptr)
                                 : AddLineTo(object, path, UINT32_MAX, x, y, 0, nullptr, nullptr);
    if (!added) return 0;
  }
  return 1;
}

}  // namespace

// CreatePath left top right bottom, the content keywords and the creation
// keywords: an empty path in a frame kept as given.
int32_t create_path(int32_t count, char **words) {
  constexpr int32_t kWords = 5;
  if (count < kWords || !numberWords(words + 1, kWords - 1)) return invalidParameter();
  UndoCapture *capture = nullptr;
  Document *document = nullptr;
  const CBBox frame{0, 0, 0, 0};
  Object *object = drawPath(count, words, frame, capture, document);
  if (!object) return 0;
  startPath(object,
            {VLM_AtoObjectHC(object, words[1], nullptr, nullptr), VLM_AtoObjectVC(object, words[2], nullptr, nullptr),
             VLM_AtoObjectHC(object, words[3], nullptr, nullptr), VLM_AtoObjectVC(object, words[4], nullptr, nullptr)},
            pathOf(object).path);
  readContentKeywords(object, contentOf(object), count, words);
  return endDraw(object, capture);
}

// DrawSpiral x y [ROUNDS n | DEGREEROUNDS a] [SPACING d] [STARTANGLE a],
// the content and creation keywords. Less than 5 degrees in all, or a
// negative turn, is refused.
int32_t draw_spiral(int32_t count, char **words) {
  constexpr int32_t kWords = 3;
  Spiral spiral;
  if (count < kWords || !numberWords(words + 1, kWords - 1) || !readSpiral(count, words, spiral))
    return invalidParameter();
  UndoCapture *capture = nullptr;
  Document *document = nullptr;
  Object *object = drawPath(count, words, {0, 0, 0, 0}, capture, document);
  if (!object) return 0;
  const COORD cx = VLM_AtoObjectHC(object, words[1], nullptr, nullptr);
  const COORD cy = VLM_AtoObjectVC(object, words[2], nullptr, nullptr);
  if (!addSpiral(object, cx, cy, spiral)) return group::failStep(document, capture);
  readContentKeywords(object, contentOf(object), count, words);
  fix_PATH(object, nullptr);
  return endDraw(object, capture);
}

namespace {

// The path as a copy kept it. The path only grew since the copy was taken,
// so when even a smaller block cannot be had its own block holds the copy.
void putBack(MHandle path, MHandle copy) {
  if (VLM_CopyPathToPath(path, copy)) return;
  const size_t bytes = static_cast<size_t>(VLM_GetPathLength(copy)) + 8;
  if (path->size >= bytes) std::memcpy(path->data, copy->data, bytes);
}

}  // namespace

// AddPoint and the point words, for one path object, in one edit. A clause
// that cannot be added fails the command with the path as it was: the
// clauses before it may have gone in without their records when memory
// ran short, so a copy taken first puts the path back, not their undo.
int32_t add_point(int32_t count, char **words) {
  Object *object = VLM_GetObjectCV(count, words, KIND_PATH);
  if (!object) return 0;
  UndoCapture *capture = VLM_BeginObjectEdit(object);
  if (!capture) return 0;
  MHandle path = pathOf(object).path;
  TM2D *map = windowContentMap(object);
  MHandle before = map ? VLM_DuplicatePath(path) : nullptr;
  if (!before) {
    TV_FreeTM2D(map);
    return abandonEdit(object, capture);
  }
  const int32_t added = VLM_AddPointCV(object, path, map, count, words, capture);
  TV_FreeTM2D(map);
  if (!added || !fix_PATH(object, capture)) {
    putBack(path, before);
    VLM_FreePath(before);
    return abandonEdit(object, capture);
  }
  VLM_FreePath(before);
  return VLM_EndObjectEdit(object, capture);
}

// ClosePath for one path object: a closepath appended.
int32_t close_path(int32_t count, char **words) {
  Object *object = VLM_GetObjectCV(count, words, KIND_PATH);
  if (!object) return 0;
  UndoCapture *capture = VLM_BeginObjectEdit(object);
  if (!capture) return 0;
  if (!AddClosePath(object, pathOf(object).path, UINT32_MAX, 0, nullptr, capture)) return abandonEdit(object, capture);
  return VLM_EndObjectEdit(object, capture);
}

TM2D *pathReportMap(Object *object, const TM2D *outer) {
  const PathObj &p = pathOf(object);
  TM2D *map = outer ? TV_CloneTM2D(outer) : TV_CreateTM2D(vlmApp);
  if (!map) return nullptr;
  TV_TranslateTM2D(map, p.contentoffset[0], p.contentoffset[1]);
  TV_TranslateTM2D(map, p.frame.left, p.frame.top);
  TV_ScaleTM2D(map, p.contentscale[0], kFullScale, p.contentscale[1], kFullScale);
  if (p.contentslant || p.contenttwist) TV_RotateTM2D(map, p.contentslant, 1000, p.contenttwist, 1000, 0, 0);
  return map;
}

namespace {

// The report map of the commands that give points back: the object's
// window-page map, then the report content map; NULL without memory.
TM2D *reportMap(Object *object) {
  TM2D *page = VLM_CreateObjectTM2D(object);
  if (!page) return nullptr;
  TM2D *map = pathReportMap(object, page);
  TV_FreeTM2D(page);
  return map;
}

// POSITION l t r b [SCALECONTENT] [ADJUST] of EditPath: a framed path's
// content stays where it shows unless SCALECONTENT stretches it with the
// frame; the frame is placed as the corner kinds place theirs.
void placeFrame(Object *object, int32_t count, char **words, UndoCapture *capture) {
  PathObj &p = pathOf(object);
  char **position = words + TV_FindArg(count, words, "POSITION") + 1;
  const CBBox old = ordered(p.frame);
  const CBBox now{
      VLM_AtoObjectHC(object, position[0], nullptr, nullptr), VLM_AtoObjectVC(object, position[1], nullptr, nullptr),
      VLM_AtoObjectHC(object, position[2], nullptr, nullptr), VLM_AtoObjectVC(object, position[3], nullptr, nullptr)};
  if ((object->flags & OBFLAG_FRAMED) && !hasKeyword(count, words, "SCALECONTENT")) {
    p.contentoffset[0] = saturate(int64_t{p.contentoffset[0]} + old.left - now.left);
    p.contentoffset[1] = saturate(int64_t{p.contentoffset[1]} + old.top - now.top);
  } else {
    scaleContent(p, width(now), width(old), height(now), height(old));
  }
  placeCorners(object, CornerRect{p.frame.left, p.frame.top, p.frame.right, p.frame.bottom}, position,
               hasKeyword(count, words, "ADJUST"), capture);
  object->coordbox = ordered(p.frame);
}

// Native text into a name or description, cut at a whole character to
// leave the field's last byte unused, as stored records have it.
void setField(VStr *field, const char *native, uint32_t most) {
  VStr *text = NativeToVStr(native);
  if (!text) return;
  VStrCopy2(field, text, most);
  VStrFree(text);
}

// The element a selected point's offset names, when a counted element
// starts there; NULL for a stale offset.
const uint8_t *elementAt(MHandle path, intptr_t offset) {
  const PathSpan span = pathSpan(path);
  if (offset < 0 || offset >= span.end - span.begin) return nullptr;
  const uint8_t *at = span.begin + offset;
  return wholePathElement(at, span.end) && countedPathElement(pathElementType(at)) ? at : nullptr;
}

}  // namespace

// GetPathPoints variable: an array of the path's elements through the
// report map; the result is their number.
int32_t get_pathpoints(int32_t count, char **words) {
  if (count < 2) return invalidParameter();
  Object *object = VLM_GetObjectCV(count, words, KIND_PATH);
  if (!object) return 0;
  TM2D *page = reportMap(object);
  if (!page) return 0;
  MacroArray *array = TV_BeginMacroArray(vlmApp);
  int32_t elements = 0;
  const bool filled = array && VLM_GetPathPoints(pathOf(object).path, page, array, &elements) &&
                      TV_SetMacroVarArray(vlmApp, words[1], array);
  TV_FreeMacroArray(array);
  TV_FreeTM2D(page);
  return filled ? TV_SetCmdResultInt(vlmApp, elements) : 0;
}

// GetPathPoint variable [POINTINDEX n] and the target words: the element
// at the first selected point of a path object, through the report map.
// Without a path, or without a selected point, nothing is stored.
int32_t get_pathpoint(int32_t count, char **words) {
  if (count < 2) return invalidParameter();
  List *targets = VLM_CloneModifiableSelection(nullptr, count, words, LOCKMODE_CHANGE, 0, 1, UINT32_MAX);
  if (!targets) return 0;
  auto *entry = static_cast<OBEntry *>(TV_FirstNode(targets));
  Object *object = entry ? entry->object : nullptr;
  const OBPart *part = isPath(object) ? VLM_FirstPart(entry, OBPART_POINT) : nullptr;
  const uint8_t *at = part ? elementAt(pathOf(object).path, part->value) : nullptr;
  bool stored = true;
  if (at) {
    TM2D *map = reportMap(object);
    stored = map && setArray(words[1], [&](MacroArray *array) { return fillPathElement(array, at, map); });
    TV_FreeTM2D(map);
  }
  VLM_FreeOBList(targets);
  return stored ? 1 : 0;
}

// EditPath [POSITION l t r b [SCALECONTENT] [ADJUST]], the content
// keywords and the common ones, in one edit that records the header and
// the frame with the content's place.
int32_t edit_path(int32_t count, char **words) {
  Object *object = VLM_GetObjectCV(count, words, KIND_PATH);
  if (!object) return 0;
  UndoCapture *capture = VLM_BeginObjectEdit(object);
  if (!capture) return 0;
  if (!captureundo_objectheader(object, capture) || !VLM_SetObjectAttrCV(object, count, words) ||
      !captureundo_pathobj(object, capture))
    return abandonEdit(object, capture);
  if (hasKeyword(count, words, "POSITION", 4)) placeFrame(object, count, words, capture);
  readContentKeywords(object, contentOf(object), count, words);
  return VLM_EndObjectEdit(object, capture);
}

// SetPath [NAME text] [DESC text] and the words of every Get command; the
// texts are cut at a whole character and no undo record is made.
int32_t set_path(int32_t count, char **words) {
  Object *object = VLM_GetObject(count, words);
  if (!object) return 0;
  if (object->kind != KIND_PATH) return SetError(vlmApp, ERR_NOPATH, 0, ERRSTR_NOPATH);
  PathObj &p = pathOf(object);
  if (const char *name = keywordValue(count, words, "NAME"))
    setField(reinterpret_cast<VStr *>(&p.name), name, VSTR_NAMESIZE - 1);
  if (const char *desc = keywordValue(count, words, "DESC"))
    setField(reinterpret_cast<VStr *>(&p.description), desc, VSTR_TEXTSIZE - 1);
  VLM_ObjectChanged(object);
  return 1;
}

// GetPath [POSITION v] [FRAME v] [CONTENTOFFSET v] [CONTENTSCALE v]
// [CONTENTROTATION v] and the words of every Get command.
int32_t get_path(int32_t count, char **words) {
  Object *object = VLM_GetObject(count, words);
  if (!object) return 0;
  if (object->kind != KIND_PATH) return SetError(vlmApp, ERR_NOPATH, 0, ERRSTR_NOPATH);
  if (!getFramedArrays(count, words, object, pathOf(object).frame, contentOf(object))) return 0;
  const PathObj &p = pathOf(object);
  if (const char *variable = keywordValue(count, words, "NAME")) {
    char name[1024] = {};
    if (!nativeName(p.name, name, sizeof name) || !TV_SetMacroVarStr(vlmApp, variable, name)) return 0;
  }
  if (const char *variable = keywordValue(count, words, "DESC"))
    if (!TV_SetMacroVarStr(vlmApp, variable, pageText(p.description).c_str())) return 0;
  return TV_SetCmdResultInt(vlmApp, static_cast<int32_t>(object->id));
}
