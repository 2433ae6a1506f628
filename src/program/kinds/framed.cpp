// The frame path of the framed kinds (pictures, drawings, EPS objects):
// the map that stretches it onto the frame box, the frame following the
// path after each edit, the point events, releasing the mask as a path
// object, and the mask commands. The kinds differ in their records and in
// what their content does; their frames behave alike.
#include <algorithm>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "kinds/emptied_internal.h"
#include "kinds/framed_internal.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "paint/paint.h"

using namespace talvenor::vlm;

namespace {

constexpr int16_t kPathFullScale = 1000;  // a path object's scale: thousandths
constexpr int16_t kPathScaleMost = 32767;

COORD widthOf(const CBBox &box) { return saturate(int64_t{box.right} - box.left); }
COORD heightOf(const CBBox &box) { return saturate(int64_t{box.bottom} - box.top); }
CBBox orderedBox(const CBBox &box) {
  return {std::min(box.left, box.right), std::min(box.top, box.bottom), std::max(box.left, box.right),
          std::max(box.top, box.bottom)};
}

// One axis of the frame following its path: the near and far sides and the
// offset's delta. A path that had extent on the axis scales its deltas by
// frame over path; one that had none was shown unscaled from the frame's
// near side, where both sides are now measured from.
struct Axis {
  COORD nearSide, farSide, shift;
};
Axis followAxis(COORD nearSide, COORD farSide, COORD oldNear, COORD oldFar, COORD newNear, COORD newFar) {
  const int64_t oldExtent = int64_t{oldFar} - oldNear;
  const int64_t frameExtent = int64_t{farSide} - nearSide;
  if (!oldExtent) {
    const int64_t shift = int64_t{newNear} - oldNear;
    return {saturate(nearSide + shift), saturate(nearSide + (int64_t{newFar} - oldNear)), saturate(shift)};
  }
  const int64_t nearShift = (int64_t{newNear} - oldNear) * frameExtent / oldExtent;
  const int64_t farShift = (int64_t{newFar} - oldFar) * frameExtent / oldExtent;
  return {saturate(nearSide + nearShift), saturate(farSide + farShift), saturate(nearShift)};
}

}  // namespace

bool framed::hasPoints(MHandle path) { return path && VLM_GetPathLength(path) > 0; }

bool framed::pathBox(MHandle path, const TM2D *map, CBBox &box) {
  LBBox b{};
  const int32_t length = path ? VLM_GetPathLength(path) : 0;
  if (length <= 0 || !TVD_CalcPathLBBox(&b, static_cast<uint8_t *>(path->data) + 4, length, map)) return false;
  box = {b.left, b.top, b.right, b.bottom};
  return true;
}

void framed::recomputePathBox(const Frame &frame) {
  CBBox box{};
  frame.pathbox = pathBox(frame.path, nullptr, box) ? box : CBBox{0, 0, 0, 0};
}

TM2D *framed::frameMap(const Frame &frame, const TM2D *outer) {
  TM2D *map = outer ? TV_CloneTM2D(outer) : TV_CreateTM2D(vlmApp);
  if (!map) return nullptr;
  TV_TranslateTM2D(map, frame.box.left, frame.box.top);
  const COORD pw = widthOf(frame.pathbox), ph = heightOf(frame.pathbox);
  TV_ScaleTM2D(map, pw ? widthOf(frame.box) : 1, pw ? pw : 1, ph ? heightOf(frame.box) : 1, ph ? ph : 1);
  TV_TranslateTM2D(map, -frame.pathbox.left, -frame.pathbox.top);
  return map;
}

TM2D *framed::windowFrameMap(Object *object, const Frame &frame) {
  TM2D *page = VLM_CreateObjectTM2D(object);
  if (!page) return nullptr;
  TM2D *map = frameMap(frame, page);
  TV_FreeTM2D(page);
  return map;
}

int32_t framed::frameShape(const Frame &frame, TVD_Output *output, int32_t mode) {
  if (!output || !TVD_BeginSubPath(output)) return 0;
  const CBBox &f = frame.box;
  bool built = true;
  if (hasPoints(frame.path)) {
    TM2D *map = frameMap(frame, nullptr);
    built = map && VLM_OutputPath(output, map, frame.path, mode);
    TV_FreeTM2D(map);
  } else {
    built = TVD_Moveto(output, f.left, f.top) && TVD_Lineto(output, f.right, f.top) &&
            TVD_Lineto(output, f.right, f.bottom) && TVD_Lineto(output, f.left, f.bottom);
  }
  built = built && TVD_Closepath(output);
  const int32_t ended = TVD_EndSubPath(output);
  return built ? ended : 0;
}

void framed::followPath(Object *object, const Frame &frame) {
  const CBBox old = frame.pathbox;
  recomputePathBox(frame);
  const CBBox &now = frame.pathbox;
  CBBox &f = frame.box;
  const Axis x = followAxis(f.left, f.right, old.left, old.right, now.left, now.right);
  const Axis y = followAxis(f.top, f.bottom, old.top, old.bottom, now.top, now.bottom);
  f = {x.nearSide, y.nearSide, x.farSide, y.farSide};
  frame.offset[0] = saturate(int64_t{frame.offset[0]} - x.shift);
  frame.offset[1] = saturate(int64_t{frame.offset[1]} - y.shift);
  object->coordbox = orderedBox(f);
}

int32_t framed::boundOnParentPage(Object *object) {
  TM2D *map = VLM_CreateObjectParentPageTM2D(object);
  if (!map) return 0;
  const auto done = static_cast<int32_t>(VLM_ObjectEvent(object, OBJEVENT_BOUND, OBJTAG_TM2D, map, TAG_END) ? 1 : 0);
  TV_FreeTM2D(map);
  return done;
}

MHandle framed::shownFramePath(const Frame &frame) {
  MHandle copy = VLM_DuplicatePath(frame.path);
  TM2D *map = copy ? frameMap(frame, nullptr) : nullptr;
  const bool mapped = map && VLM_TransformPath(copy, map, nullptr);
  TV_FreeTM2D(map);
  if (mapped) return copy;
  VLM_FreePath(copy);
  return nullptr;
}

int32_t framed::drawPartHandles(Object *object, const Frame &frame, const TagItem *tags) {
  TVD_Output *output = outputOf(tags);
  if (!output || !hasPoints(frame.path) || !beginTurned(output, *object)) return 0;
  MHandle shown = shownFramePath(frame);
  const bool done = shown && VLM_DrawPointHandles(output, shown, tags);
  VLM_FreePath(shown);
  return endTurned(output, done);
}

bool framed::drawPathHandles(TVD_Output *output, const Frame &frame, const TagItem *tags) {
  MHandle shown = shownFramePath(frame);
  const bool done = shown && VLM_DrawPathOutlineAndHandles(output, shown, 1, tags);
  VLM_FreePath(shown);
  return done;
}

int32_t framed::getSelection(Object *object, const Frame &frame, const TagItem *tags,
                             bool (*hits)(Object *object, const TagItem *tags)) {
  auto *list = tagValue<List *>(tags, OBJTAG_Data);
  const auto *rect = tagValue<const CBBox *>(tags, OBJTAG_Box);
  if (!list || !rect) return 0;
  if (!hits(object, tags)) return 1;
  if (!VLM_AddObjectToOBList(list, object)) return 0;
  if (!hasPoints(frame.path)) return 1;
  CBBox box = *rect;
  if (const auto *offset = tagValue<const COORD *>(tags, OBJTAG_Point))
    box = {saturate(int64_t{box.left} + offset[0]), saturate(int64_t{box.top} + offset[1]),
           saturate(int64_t{box.right} + offset[0]), saturate(int64_t{box.bottom} + offset[1])};
  TM2D *map = windowFrameMap(object, frame);
  if (!map) return 0;
  VLM_GetSelectionPathPoint(list, object, frame.path, map, &box);
  TV_FreeTM2D(map);
  return 1;
}

namespace {

int32_t editPoint(Object *object, const framed::Frame &frame, const TagItem *tags,
                  int32_t (*edit)(Object *, MHandle, const TM2D *, const TagItem *)) {
  TM2D *map = framed::windowFrameMap(object, frame);
  if (!map) return 0;
  const int32_t edited = edit(object, frame.path, map, tags);
  TV_FreeTM2D(map);
  if (!edited) return 0;
  framed::followPath(object, frame);
  return framed::boundOnParentPage(object);
}

int32_t deletePoint(Object *object, const framed::Frame &frame, const TagItem *tags) {
  int32_t empty = 0;
  if (!VLM_DeletePathPoint(object, frame.path, tags, &empty)) return 0;
  VLM_ObjectChanged(object);
  if (!empty) {
    framed::followPath(object, frame);
    return framed::boundOnParentPage(object);
  }
  return deleteEmptiedObject(object, tags);
}

}  // namespace

uintptr_t framed::pointEvent(Object *object, const Frame &frame, uint32_t event, const TagItem *tags,
                             GeometryRecord record) {
  if (!frame.path) return 0;
  if (event != OBJEVENT_SELECTPART && !record(object, captureOf(tags))) return 0;
  switch (event) {
    case OBJEVENT_SELECTPART: return VLM_SelectPathPoint(object, frame.path, tags);
    case OBJEVENT_CREATEPOINT: return editPoint(object, frame, tags, VLM_CreatePathPoint);
    case OBJEVENT_EDITPOINT: return editPoint(object, frame, tags, VLM_EditPathPoint);
    case OBJEVENT_NUDGEPOINT: return editPoint(object, frame, tags, VLM_NudgePathPoint);
    case OBJEVENT_DELETEPOINT: return deletePoint(object, frame, tags);
    case OBJEVENT_SPLITPOINT:
      if (!VLM_SplitPathPoint(object, frame.path, tags)) return 0;
      followPath(object, frame);
      return 1;
    default: return 0;
  }
}

Object *framed::releasedPath(Object *object, const Frame &frame, UndoCapture *capture, bool onlySelected) {
  Object *path = newPathRecord(VLM_DuplicatePath(frame.path), capture);
  if (!path) return nullptr;
  path->node.parent = object->node.parent;
  // The layer bits and the lock are the object's own, not its mask's.
  path->flags =
      object->flags & ~(OBFLAG_INVISIBLE | OBFLAG_NOTEDITABLE | OBFLAG_LAYER | OBFLAG_LAYEROPEN | OBFLAG_LOCKED);
  if (!(path->flags & (OBFLAG_FILLED | OBFLAG_STROKED))) path->flags |= OBFLAG_STROKED;
  path->displaybox = object->displaybox;
  path->centerx = object->centerx, path->centery = object->centery;
  path->angle1 = object->angle1, path->angle2 = object->angle2;
  path->standoffx = object->standoffx, path->standoffy = object->standoffy;
  path->fsd = object->fsd ? VLM_DuplicateFSData(object->fsd) : nullptr;
  PathObj &q = *reinterpret_cast<PathObj *>(path);
  // The path's own coordinates are those of the frame path: the frame map
  // places it on the frame box, and so does the path's content map.
  const CBBox &f = frame.box, &b = frame.pathbox;
  const COORD pw = widthOf(b), ph = heightOf(b);
  auto scaleOf = [](COORD frameExtent, COORD pathExtent) {
    return static_cast<int16_t>(
        pathExtent ? std::clamp<int64_t>(int64_t{frameExtent} * kPathFullScale / pathExtent, 1, kPathScaleMost)
                   : kPathFullScale);
  };
  q.frame = f;
  q.contentwidth = widthOf(f), q.contentheight = heightOf(f);
  q.contentoffset[0] = pw ? saturate(-int64_t{b.left} * widthOf(f) / pw) : 0;
  q.contentoffset[1] = ph ? saturate(-int64_t{b.top} * heightOf(f) / ph) : 0;
  q.contentscale[0] = scaleOf(widthOf(f), pw);
  q.contentscale[1] = scaleOf(heightOf(f), ph);
  if (!VLM_AddOBAfter(object->node.parent, object, path, capture)) return nullptr;
  fix_PATH(path, capture);
  boundOnParentPage(path);
  Document *document = VLM_ParentDOC(object);
  if (onlySelected && document) VLM_ClearSelection(document);
  VLM_AddObjectToSelection(path);
  VLM_ObjectChanged(path);
  VLM_DamageObject(path);
  return path;
}

int32_t framed::maskCommand(int32_t count, char **words, const MaskCommand &command) {
  Document *document = nullptr;
  List *targets = VLM_CloneModifiableSelection(&document, count, words, LOCKMODE_CHANGE, 0, 1, 0);
  if (!targets) return 0;
  UndoCapture *capture = VLM_BeginUndoCapture(document, command.step);
  if (!capture) {
    VLM_FreeOBList(targets);
    return 0;
  }
  OBEntry *cursor = nullptr;
  for (Object *object = VLM_FirstObject(targets, &cursor); object; object = VLM_NextObject(&cursor)) {
    if (object->kind != command.kind) continue;
    if (VLM_ObjectEvent(object, command.event, OBJTAG_Capture, command.passCapture ? capture : nullptr, TAG_END) ||
        !command.stopAtFailure)
      continue;
    VLM_FreeOBList(targets);
    if (command.passCapture) return group::failStep(document, capture);
    VLM_AbortUndoCapture(capture);
    return 0;
  }
  VLM_FreeOBList(targets);
  VLM_EndUndoCapture(capture);
  return 1;
}

int32_t framed::makeMaskCommand(int32_t count, char **words, const MakeMaskCommand &command) {
  Document *document = nullptr;
  List *targets = VLM_CloneModifiableSelection(&document, count, words, LOCKMODE_CHANGE, OBORDER_DEPTH, 2, 0);
  if (!targets) return 0;
  VLM_SortOBList(targets, OBORDER_DEPTH);
  OBEntry *cursor = nullptr;
  Object *object = VLM_FirstObject(targets, &cursor);
  while (object && object->kind != command.kind) object = VLM_NextObject(&cursor);
  if (!object) {
    VLM_FreeOBList(targets);
    return SetError(vlmApp, command.error, 0, command.errorText);
  }
  UndoCapture *capture = VLM_BeginUndoCapture(document, command.step);
  if (!capture) {
    VLM_FreeOBList(targets);
    return 0;
  }
  const auto done = static_cast<int32_t>(
      VLM_ObjectEvent(object, OBJEVENT_MAKEMASK, OBJTAG_Data, targets, OBJTAG_Capture, capture, TAG_END) ? 1 : 0);
  VLM_FreeOBList(targets);
  if (!done && !command.keepFailedStep) return group::failStep(document, capture);
  VLM_EndUndoCapture(capture);
  return done;
}

int32_t framed::addMaskPoint(int32_t count, char **words, int16_t kind, FrameOf frameOf) {
  Object *object = VLM_GetObjectCV(count, words, kind);
  if (!object) return 0;
  UndoCapture *capture = VLM_BeginObjectEdit(object);
  if (!capture) return 0;
  const Frame frame = frameOf(object);
  TM2D *map = (frame.path || (frame.path = VLM_CreatePath())) ? windowFrameMap(object, frame) : nullptr;
  if (!map) {
    VLM_AbortObjectEdit(object, capture);
    return 0;
  }
  const int32_t added = VLM_AddPointCV(object, frame.path, map, count, words, capture);
  TV_FreeTM2D(map);
  if (!added) {
    VLM_AbortObjectEdit(object, capture);
    return 0;
  }
  followPath(object, frame);
  return VLM_EndObjectEdit(object, capture);
}
