// The frame path of the framed kinds (pictures, drawings, EPS objects):
// the map that stretches it onto the frame box, the frame following the
// path after each edit, the point events, releasing the mask as a path
// object, and the mask commands. The kinds differ in their records and in
// what their content does; their frames behave alike.
#include <algorithm>
#include <array>

#include <string>
#include <utility>

#include "VellumetHost.h"
#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "documents/documents.h"
#include "files/files.h"
#include "kinds/emptied_internal.h"
#include "kinds/framed_internal.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "paint/paint.h"
#include "text/text.h"

using namespace talvenor::vlm;

namespace {

constexpr int16_t kPathFullScale = 1000;  // a path object's scale: thousandths
// The scale is stored in an int16_t, so this is the largest value that fits.
constexpr int16_t kPathScaleMost = 32767;

// The subtraction runs in 64 bits, since two far-apart COORD values could overflow it. A box whose
// right side lies left of its left side gives a negative width, so a mirrored frame keeps its
// sign.
COORD widthOf(const CBBox &box) { return saturate(int64_t{box.right} - box.left); }
COORD heightOf(const CBBox &box) { return saturate(int64_t{box.bottom} - box.top); }
// A frame box may have its sides swapped. An object's coordbox is set from this ordered copy,
// while the frame keeps its own order.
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
  // Example: near side 100, old path 50..50, new path 40..70. The result is 90..120 with shift
  // -10, so the frame is as long as the path, which agrees with the 1:1 scale frameMap used while
  // there was no extent. This branch also keeps zero out of the divisions below.
  if (!oldExtent) {
    const int64_t shift = int64_t{newNear} - oldNear;
    return {saturate(nearSide + shift), saturate(nearSide + (int64_t{newFar} - oldNear)), saturate(shift)};
  }
  // Multiplying in 64 bits before dividing keeps the fraction of the ratio; frameExtent /
  // oldExtent taken first would turn 150 over 100 into 1.
  const int64_t nearShift = (int64_t{newNear} - oldNear) * frameExtent / oldExtent;
  const int64_t farShift = (int64_t{newFar} - oldFar) * frameExtent / oldExtent;
  return {saturate(nearSide + nearShift), saturate(farSide + farShift), saturate(nearShift)};
}

}  // namespace

bool framed::hasPoints(MHandle path) { return path && VLM_GetPathLength(path) > 0; }

// With a null map the box is in the path's own coordinates. On failure, which includes a null or
// empty path, box is left untouched, so callers must test the result before using it.
bool framed::pathBox(MHandle path, const TM2D *map, CBBox &box) {
  LBBox b{};
  const int32_t length = path ? VLM_GetPathLength(path) : 0;
  if (length <= 0 || !TVD_CalcPathLBBox(&b, static_cast<uint8_t *>(path->data) + 4, length, map)) return false;
  box = {b.left, b.top, b.right, b.bottom};
  return true;
}

// The members of a Frame refer to the object's own record, so assigning through a const Frame
// changes the object. A path without points gets an all-zero box, which frameMap and followAxis
// treat as having no extent.
void framed::recomputePathBox(const Frame &frame) {
  CBBox box{};
  frame.pathbox = pathBox(frame.path, nullptr, box) ? box : CBBox{0, 0, 0, 0};
}

// The steps apply to a point in reverse order: subtract the path box corner, scale, add the frame
// corner, then go through outer. With path box 0..100 and frame 100..300, point 50 becomes 50 *
// 200 / 100 + 100 = 200. The outer map is cloned and stays as it was; the caller frees the result,
// which may be null.
TM2D *framed::frameMap(const Frame &frame, const TM2D *outer) {
  TM2D *map = outer ? TV_CloneTM2D(outer) : TV_CreateTM2D(vlmApp);
  if (!map) return nullptr;
  TV_TranslateTM2D(map, frame.box.left, frame.box.top);
  const COORD pw = widthOf(frame.pathbox), ph = heightOf(frame.pathbox);
  // An axis without extent, such as that of a single point or a straight horizontal line, is
  // scaled 1:1, because its extent can't serve as a divisor.
  TV_ScaleTM2D(map, pw ? widthOf(frame.box) : 1, pw ? pw : 1, ph ? heightOf(frame.box) : 1, ph ? ph : 1);
  TV_TranslateTM2D(map, -frame.pathbox.left, -frame.pathbox.top);
  return map;
}

// The turned map is separate from the parent map, which is freed here. The caller frees the result
// and must expect null.
TM2D *framed::ownFrameMap(Object *object) {
  TM2D *parent = VLM_CreateObjectParentTM2D(object);
  if (!parent) return nullptr;
  TM2D *turned = turnedMap(parent, *object);
  TV_FreeTM2D(parent);
  return turned;
}

// Chains the frame map onto the object's own map, so path coordinates go to the frame box first
// and then through the object's turn and its parent's map. The caller frees the result.
TM2D *framed::windowFrameMap(Object *object, const Frame &frame) {
  TM2D *own = ownFrameMap(object);
  if (!own) return nullptr;
  TM2D *map = frameMap(frame, own);
  TV_FreeTM2D(own);
  return map;
}

// Once the subpath is begun it must be ended even if building it fails, so failures are gathered
// in built and turn the result into 0 at the end.
int32_t framed::frameShape(const Frame &frame, TVD_Output *output, int32_t mode) {
  if (!output || !TVD_BeginSubPath(output)) return 0;
  const CBBox &f = frame.box;
  bool built = true;
  if (hasPoints(frame.path)) {
    TM2D *map = frameMap(frame, nullptr);
    built = map && VLM_OutputPath(output, map, frame.path, mode);
    TV_FreeTM2D(map);
  } else {
    // A frame without path points is its plain box. Three lines are enough, as closing the path
    // draws the left side.
    built = TVD_Moveto(output, f.left, f.top) && TVD_Lineto(output, f.right, f.top) &&
            TVD_Lineto(output, f.right, f.bottom) && TVD_Lineto(output, f.left, f.bottom);
  }
  built = built && TVD_Closepath(output);
  const int32_t ended = TVD_EndSubPath(output);
  return built ? ended : 0;
}

// Call this after the path has been edited and while frame.pathbox still holds the box from before
// the edit, because the difference between the two boxes drives the change. Recomputing the path
// box beforehand would make both equal, and the frame would stay where it was.
void framed::followPath(Object *object, const Frame &frame) {
  // This must be a copy: the next call overwrites frame.pathbox, and the later reference to it
  // reads the new box.
  const CBBox old = frame.pathbox;
  recomputePathBox(frame);
  const CBBox &now = frame.pathbox;
  CBBox &f = frame.box;
  const Axis x = followAxis(f.left, f.right, old.left, old.right, now.left, now.right);
  const Axis y = followAxis(f.top, f.bottom, old.top, old.bottom, now.top, now.bottom);
  f = {x.nearSide, y.nearSide, x.farSide, y.farSide};
  // The offset is measured from the frame's near corner, so it gives back what that corner moved
  // and the content stays put. If the left side goes from 100 to 80, the offset goes from 0 to 20
  // and the sum remains 100.
  frame.offset[0] = saturate(int64_t{frame.offset[0]} - x.shift);
  frame.offset[1] = saturate(int64_t{frame.offset[1]} - y.shift);
  object->coordbox = orderedBox(f);
}

int32_t framed::boundOnParentPage(Object *object) {
  TM2D *map = VLM_CreateObjectParentPageTM2D(object);
  if (!map) return 0;
  // The result is reduced to 1 or 0 before narrowing, so a wide nonzero value can't be cut down to
  // zero.
  const auto done = static_cast<int32_t>(VLM_ObjectEvent(object, OBJEVENT_BOUND, OBJTAG_TM2D, map, TAG_END) ? 1 : 0);
  TV_FreeTM2D(map);
  return done;
}

// Mode 0 moves the frame and, as the offset is relative to it, the content too. Mode 1 moves the
// frame over content that stays, and mode 2 moves the content inside a frame that stays. Any other
// mode leaves both in place. The displaybox follows the frame if display is set.
void framed::nudgeFrame(Object *object, const Frame &frame, int64_t dx, int64_t dy, uint16_t mode, bool display) {
  auto moveFrame = [&] {
    CBBox &f = frame.box;
    f = {saturate(f.left + dx), saturate(f.top + dy), saturate(f.right + dx), saturate(f.bottom + dy)};
    object->centerx = saturate(object->centerx + dx), object->centery = saturate(object->centery + dy);
    if (!display) return;
    CBBox &d = object->displaybox;
    d = {saturate(d.left + dx), saturate(d.top + dy), saturate(d.right + dx), saturate(d.bottom + dy)};
  };
  auto moveContent = [&](int64_t x, int64_t y) {
    frame.offset[0] = saturate(frame.offset[0] + x), frame.offset[1] = saturate(frame.offset[1] + y);
  };
  switch (mode) {
    case 0: moveFrame(); break;
    case 1:
      object->flags |= OBFLAG_FRAMED;
      moveFrame();
      // The opposite offset cancels the frame's move. With dx 10, left goes from 100 to 110 and
      // the offset from 5 to -5, so the content still starts at 105.
      moveContent(-dx, -dy);
      break;
    case 2:
      object->flags |= OBFLAG_FRAMED;
      moveContent(dx, dy);
      break;
    default: break;
  }
  object->coordbox = orderedBox(frame.box);
}

// Returns a copy of the frame path in the coordinates of the frame box, leaving the stored path as
// it is. The caller owns the copy; if it can't be mapped it is freed here and null is returned.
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
  // beginTurned comes last in this test so that the early return has no turn to end. After it,
  // endTurned must run even if the copy fails, which is why the result is passed through it.
  if (!output || !hasPoints(frame.path) || !beginTurned(output, *object)) return 0;
  MHandle shown = shownFramePath(frame);
  const bool done = shown && VLM_DrawPointHandles(output, shown, tags);
  VLM_FreePath(shown);
  return endTurned(output, done);
}

// Unlike drawPartHandles, this applies no turn to the output; a caller that wants the object's
// turn must have set it up.
bool framed::drawPathHandles(TVD_Output *output, const Frame &frame, const TagItem *tags) {
  MHandle shown = shownFramePath(frame);
  const bool done = shown && VLM_DrawPathOutlineAndHandles(output, shown, 1, tags);
  VLM_FreePath(shown);
  return done;
}

// Returns 1 when the object isn't hit, as that is a valid answer; 0 means a missing list or box,
// or a failure. The object goes into the list before any of its path points are looked for, and an
// object that isn't hit has its points ignored.
int32_t framed::getSelection(Object *object, const Frame &frame, const TagItem *tags,
                             bool (*hits)(Object *object, const TagItem *tags)) {
  auto *list = tagValue<List *>(tags, OBJTAG_Data);
  const auto *rect = tagValue<const CBBox *>(tags, OBJTAG_Box);
  if (!list || !rect) return 0;
  if (!hits(object, tags)) return 1;
  if (!VLM_AddObjectToOBList(list, object)) return 0;
  if (!hasPoints(frame.path)) return 1;
  // The offset is added to a local copy for the point test. The hits callback gets the original
  // tags and deals with the offset itself.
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

// Runs one path edit and then brings the object in line with it. The map is built before the edit,
// from the old path box, so the edit works against the frame as it stood. If the edit reports no
// change, the frame and bounds are left alone.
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
  // While points remain, the frame follows the path as after other edits. An emptied path has no
  // extent to follow, so the object itself is passed on for deletion.
  if (!empty) {
    framed::followPath(object, frame);
    return framed::boundOnParentPage(object);
  }
  return deleteEmptiedObject(object, tags);
}

}  // namespace

uintptr_t framed::pointEvent(Object *object, const Frame &frame, uint32_t event, const TagItem *tags,
                             RecordGeometry record) {
  if (!frame.path) return 0;
  // The geometry is recorded before the edit changes it, and a failed record stops the edit, so no
  // change is made that can't be undone. Selecting a point changes no geometry and needs no
  // record.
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

// Appends the outlines of the listed objects to path, mapped through t, and takes those objects
// out of the document. The object that receives the mask is skipped, and an object whose outline
// can't be appended stays where it is.
void framed::takeOutlines(Object *object, MHandle path, List *list, const TM2D *t, UndoCapture *capture) {
  Document *document = VLM_ParentDOC(object);
  OBEntry *cursor = nullptr;
  for (Object *other = VLM_FirstObject(list, &cursor); other; other = VLM_NextObject(&cursor)) {
    if (other == object || !appendOutline(other, path, t)) continue;
    // Damage is marked and the selection cleared while the object is still in the document; its
    // delete event follows if the removal succeeds.
    VLM_DamageObject(other);
    VLM_RemoveObjectFromSelection(other);
    if (VLM_RemoveObject(other, capture)) VLM_ObjectEvent(other, OBJEVENT_DELETE, OBJTAG_Capture, capture, TAG_END);
    if (document) VLM_ClearTextSelection(document);
  }
}

// Puts the frame box on the mapped box of the mask path and adjusts the offset so that the content
// doesn't move. With a null map, or a path without a box, the frame and offset stay as they are
// and the path box alone is renewed.
void framed::frameOnMask(Object *object, const Frame &frame, const TM2D *map, bool keepOffset) {
  CBBox b{};
  if (map && pathBox(frame.path, map, b)) {
    // Old left 100 and mask left 130 give dx -30. With keepOffset an offset of 5 becomes -25, so
    // the content starts at 105 before and after. Without it the offset becomes -30, and the
    // content starts at the old frame corner, 100.
    const int64_t dx = int64_t{frame.box.left} - b.left, dy = int64_t{frame.box.top} - b.top;
    frame.offset[0] = saturate(keepOffset ? frame.offset[0] + dx : dx);
    frame.offset[1] = saturate(keepOffset ? frame.offset[1] + dy : dy);
    frame.box = b;
    object->coordbox = orderedBox(b);
  }
  // The path box is kept in the path's own coordinates, not in those of map, because frameMap
  // stretches exactly this box onto frame.box.
  recomputePathBox(frame);
}

// Builds a path object from a duplicate of the frame path and adds it just after the object. The
// object keeps its own mask, so the caller must still give that up.
Object *framed::releasedPath(Object *object, const Frame &frame, UndoCapture *capture, bool onlySelected) {
  Object *path = newPathRecord(VLM_DuplicatePath(frame.path), capture);
  if (!path) return nullptr;
  path->node.parent = object->node.parent;
  // The layer bits and the lock are the object's own, not its mask's.
  path->flags =
      object->flags & ~(OBFLAG_INVISIBLE | OBFLAG_NOTEDITABLE | OBFLAG_LAYER | OBFLAG_LAYEROPEN | OBFLAG_LOCKED);
  // A mask may come from an object with neither fill nor stroke, which would make the released
  // path invisible.
  if (!(path->flags & (OBFLAG_FILLED | OBFLAG_STROKED))) path->flags |= OBFLAG_STROKED;
  path->displaybox = object->displaybox;
  path->centerx = object->centerx, path->centery = object->centery;
  path->angle1 = object->angle1, path->angle2 = object->angle2;
  path->standoffx = object->standoffx, path->standoffy = object->standoffy;
  // Duplicated so that the two objects don't share one record.
  path->fsd = object->fsd ? VLM_DuplicateFSData(object->fsd) : nullptr;
  PathObj &q = *reinterpret_cast<PathObj *>(path);
  // The path's own coordinates are those of the frame path: the frame map
  // places it on the frame box, and so does the path's content map.
  const CBBox &f = frame.box, &b = frame.pathbox;
  const COORD pw = widthOf(b), ph = heightOf(b);
  // A frame 200 wide over a path 100 wide gives 200 * 1000 / 100 = 2000. The lower bound of 1
  // keeps a very small ratio from becoming zero, and a path without extent gets full scale, like
  // the 1:1 case in frameMap.
  auto scaleOf = [](COORD frameExtent, COORD pathExtent) {
    return static_cast<int16_t>(
        pathExtent ? std::clamp<int64_t>(int64_t{frameExtent} * kPathFullScale / pathExtent, 1, kPathScaleMost)
                   : kPathFullScale);
  };
  q.frame = f;
  q.contentwidth = widthOf(f), q.contentheight = heightOf(f);
  // The offset cancels the scaled position of the path's near edge. With path left 50, path width
  // 100 and frame width 200 it is -100: the edge scales to 100, and 100 - 100 puts it on the
  // frame's near side.
  q.contentoffset[0] = pw ? saturate(-int64_t{b.left} * widthOf(f) / pw) : 0;
  q.contentoffset[1] = ph ? saturate(-int64_t{b.top} * heightOf(f) / ph) : 0;
  q.contentscale[0] = scaleOf(widthOf(f), pw);
  q.contentscale[1] = scaleOf(heightOf(f), ph);
  if (!VLM_AddOBAfter(object->node.parent, object, path, capture)) return nullptr;
  fix_PATH(path, capture);
  boundOnParentPage(path);
  Document *document = VLM_ParentDOC(object);
  // Clearing first leaves the new path as the sole selected object; otherwise it joins the
  // existing selection.
  if (onlySelected && document) VLM_ClearSelection(document);
  VLM_AddObjectToSelection(path);
  VLM_ObjectChanged(path);
  VLM_DamageObject(path);
  return path;
}

namespace {

// An undo record that owns the path it holds. It keeps the frameOf function instead of a Frame and
// looks the members up again on take-back. The framed field holds the OBFLAG_FRAMED bit in place,
// not a 0 or 1.
struct MaskRecord {
  Object *object;
  framed::FrameOf frameOf;
  MHandle path;
  CBBox pathbox;
  uint32_t framed;
};

// Taking back swaps the stored mask with the object's current one, so the same record then
// describes the opposite step and can be handed to redo. In any other mode the record is being
// dropped, and the path it owns is freed.
int32_t undoMask(void *data, int32_t mode, UndoCapture *redo) {
  auto *record = static_cast<MaskRecord *>(data);
  if (mode == UNDO_TAKEBACK) {
    Object *object = record->object;
    const framed::Frame frame = record->frameOf(object);
    // Damage is marked before and after the swap, since the old and the new mask may cover
    // different areas.
    VLM_DamageObject(object);
    std::swap(frame.path, record->path);
    std::swap(frame.pathbox, record->pathbox);
    const uint32_t framed = object->flags & OBFLAG_FRAMED;
    object->flags = (object->flags & ~OBFLAG_FRAMED) | record->framed;
    record->framed = framed;
    VLM_ObjectChanged(object);
    VLM_DamageObject(object);
    // A record taken back is freed without being released: the path it now
    // holds goes to the redo step, or is freed here.
    if (!captureRecord(redo, undoMask, *record) || !redo) VLM_FreePath(record->path);
  } else {
    VLM_FreePath(record->path);
  }
  // The path now belongs to the redo record or has been freed, so this record must not keep a
  // pointer to it.
  record->path = nullptr;
  return 1;
}

// On success the old path no longer belongs to the object: the capture's record owns it, or, with
// no capture, it has been freed. The caller must therefore overwrite frame.path straight away. On
// failure the object still owns its path.
bool recordMask(Object *object, const framed::Frame &frame, framed::FrameOf frameOf, UndoCapture *capture) {
  if (!captureRecord(capture, undoMask,
                     MaskRecord{object, frameOf, frame.path, frame.pathbox, object->flags & OBFLAG_FRAMED}))
    return false;
  if (!capture) VLM_FreePath(frame.path);
  return true;
}

}  // namespace

// Takes over path on success; on failure it remains the caller's. The path box still describes the
// old mask afterwards, so it must be recomputed, as frameOnMask does.
bool framed::putMask(Object *object, FrameOf frameOf, MHandle path, UndoCapture *capture, RecordGeometry record) {
  const Frame frame = frameOf(object);
  if (!record(object, capture) || !recordMask(object, frame, frameOf, capture)) return false;
  frame.path = path;
  object->flags |= OBFLAG_FRAMED;
  return true;
}

// Detaches the mask but leaves the framed flag, the frame box and the offset alone; clearMask
// undoes those through unframe. The old path isn't freed here, as recordMask has already settled
// who owns it.
bool framed::giveUpMask(Object *object, FrameOf frameOf, UndoCapture *capture) {
  const Frame frame = frameOf(object);
  if (!recordMask(object, frame, frameOf, capture)) return false;
  frame.path = nullptr;
  frame.pathbox = {0, 0, 0, 0};
  return true;
}

// An object without a mask counts as released. A path without points yields no path object, but is
// still given up.
int32_t framed::releaseMask(Object *object, FrameOf frameOf, UndoCapture *capture, bool onlySelected) {
  const Frame frame = frameOf(object);
  if (!frame.path) return 1;
  // The path object must be made first: it copies the frame path, which giveUpMask may free.
  if (hasPoints(frame.path) && !releasedPath(object, frame, capture, onlySelected)) return 0;
  if (!giveUpMask(object, frameOf, capture)) return 0;
  VLM_ObjectChanged(object);
  VLM_DamageObject(object);
  return 1;
}

bool framed::clearMask(Object *object, FrameOf frameOf, UndoCapture *capture, RecordGeometry record) {
  // The geometry is recorded ahead of unframe, which changes the box, the offset and the flag.
  if (!record(object, capture) || !giveUpMask(object, frameOf, capture)) return false;
  unframe(object, frameOf(object));
  return true;
}

// Moves the near corner to where the content starts and then zeroes the offset, so that start
// stays the same: left 110 with offset -10 becomes left 100 with offset 0. The right and bottom
// sides aren't changed here.
void framed::unframe(Object *object, const Frame &frame) {
  object->flags &= ~OBFLAG_FRAMED;
  frame.box.left = saturate(int64_t{frame.box.left} + frame.offset[0]);
  frame.box.top = saturate(int64_t{frame.box.top} + frame.offset[1]);
  frame.offset[0] = frame.offset[1] = 0;
  object->coordbox = orderedBox(frame.box);
}

// Sends one event to each selected object of the command's kind, all within one undo step; objects
// of other kinds are passed over. Without stopAtFailure, a failing object doesn't stop the rest
// and the command still returns 1.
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
    // With the capture passed along, objects handled earlier may already have recorded changes in
    // it, so the failed step goes to group::failStep. Otherwise the events were given no capture
    // and the step is simply aborted.
    if (command.passCapture) return group::failStep(document, capture);
    VLM_AbortUndoCapture(capture);
    return 0;
  }
  VLM_FreeOBList(targets);
  VLM_EndUndoCapture(capture);
  return 1;
}

// The first object of the command's kind in depth order receives the mask. The whole list,
// including that object, goes along with the event.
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
  // The event reads the list, so it can be freed only now.
  VLM_FreeOBList(targets);
  // With keepFailedStep a failed step is closed like a finished one, but the command still returns
  // 0.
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
  // An object without a path gets an empty one, stored in its record at once so that the map and
  // the new point use the same handle. If the path box has no extent, the map is unscaled from the
  // frame's near corner.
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
  // The frame follows the path before the edit is ended, so the edit closes with the box and
  // offset already matching the new point.
  followPath(object, frame);
  return VLM_EndObjectEdit(object, capture);
}

// Brings the derived state back in line after a geometry is restored. The bits in flagBits are
// taken from flags and the others stay current: with object 1100, flags 0011 and flagBits 0110 in
// binary, the result is 1010.
void framed::restoredGeometry(Object *object, const CBBox &frame, const CBBox &displaybox, COORD centerx, COORD centery,
                              uint32_t flags, uint32_t flagBits) {
  constexpr uint16_t kRecompose = 3;
  constexpr int16_t kOnlyWhenWrapping = 1;
  object->coordbox = orderedBox(frame);
  object->displaybox = displaybox;
  object->centerx = centerx, object->centery = centery;
  object->flags = (object->flags & ~flagBits) | (flags & flagBits);
  VLM_SetContainerFlags(object, kRecompose);
  VLM_DamageContainers(object, kOnlyWhenWrapping);
}

// ------------------------------------------------ texts and linked file

void framed::replaceText(char *&field, const char *value) {
  // The copy is made before the old text is freed, so a failed copy leaves the field intact and
  // value may even point at the old text. A null value clears the field.
  char *copy = value ? TV_DuplicatePath(vlmApp, value) : nullptr;
  if (value && !copy) return;
  if (field) TV_FreePath(field);
  field = copy;
}

// Returns true if the tag belongs to this group, even when null data or a failed copy leaves the
// field unchanged; false leaves the tag to the caller.
bool framed::setPlacedTag(Object *object, const Frame &frame, const Placed &placed, uint32_t tag, uintptr_t data) {
  auto copyIn = [data](void *field, uint32_t size) {
    if (data) VStrCopy(static_cast<VStr *>(field), reinterpret_cast<const VStr *>(data), size);
  };
  switch (tag) {
    case OBJATTR_ModuleName: replaceText(placed.format, reinterpret_cast<const char *>(data)); return true;
    case OBJATTR_Name: copyIn(&placed.name, VSTR_NAMESIZE); return true;
    case OBJATTR_Description: copyIn(&placed.description, VSTR_TEXTSIZE); return true;
    case OBJATTR_Author: copyIn(&placed.author, VSTR_NAMESIZE); return true;
    case OBJATTR_Copyright: copyIn(&placed.copyright, VSTR_TEXTSIZE); return true;
    case OBJATTR_FileInfo: {
      if (!data) return true;
      // The record's 16-bit flags: a file set anew is not missing.
      const auto record = takeField<VLMFileLink>(data);
      placed.link = record.flags, placed.pathform = record.pathform;
      placed.filedate = record.date, placed.filetime = record.time;
      // A record without a path keeps the stored one, which is then converted along with its path
      // form.
      if (record.path) replaceText(placed.path, record.path);
      if (placed.path) VLM_MakeNativeFilePath(&placed.path, &placed.pathform);
      return true;
    }
    case OBJATTR_CoordBox:
      if (data) {
        frame.box = takeField<CBBox>(data);
        object->coordbox = orderedBox(frame.box);
        if (!(object->flags & OBFLAG_FIXEDCENTER)) {
          // The sum is taken in 64 bits and the shift rounds down: 101 and 200 give 150, while -3
          // and 0 give -2.
          object->centerx = static_cast<COORD>((int64_t{frame.box.left} + frame.box.right) >> 1);
          object->centery = static_cast<COORD>((int64_t{frame.box.top} + frame.box.bottom) >> 1);
        }
      }
      return true;
    case OBJATTR_Framed:
      object->flags = data ? object->flags | OBFLAG_FRAMED : object->flags & ~OBFLAG_FRAMED;
      return true;
    case OBJATTR_BaseSize:
      // Kinds without a base size have no placed array, so for them the tag counts as unknown.
      if (!frame.placed) return false;
      if (data) {
        const auto size = takeField<std::array<COORD, 2>>(data);
        frame.placed[0] = size[0], frame.placed[1] = size[1];
      }
      return true;
    case OBJATTR_FramePath: {
      auto *path = reinterpret_cast<MHandle>(data);
      if (!path) return true;
      if (!frame.path && !(frame.path = VLM_CreatePath())) return true;
      // The caller keeps its path, as the points are copied. The frame box isn't changed, so the
      // new path is stretched onto the existing frame.
      if (VLM_CopyPathToPath(frame.path, path)) recomputePathBox(frame);
      return true;
    }
    default: return false;
  }
}

bool framed::getPlacedTag(const Object *object, const Frame &frame, const Placed &placed, uint32_t tag, void *at) {
  auto copyOut = [at](HostCopySlot slot, const void *text) {
    putField(at, VLM_HostCopy(slot, static_cast<const VStr *>(text)));
  };
  switch (tag) {
    // This hands out the object's own string, not a copy; it stops being valid when replaceText
    // replaces the field. The path in the file info below is shared the same way.
    case OBJATTR_ModuleName: putField(at, static_cast<const char *>(placed.format)); return true;
    case OBJATTR_Name: copyOut(HOSTCOPY_NAME, &placed.name); return true;
    case OBJATTR_Description: copyOut(HOSTCOPY_DESCRIPTION, &placed.description); return true;
    case OBJATTR_Author: copyOut(HOSTCOPY_AUTHOR, &placed.author); return true;
    case OBJATTR_Copyright: copyOut(HOSTCOPY_COPYRIGHT, &placed.copyright); return true;
    case OBJATTR_FileInfo:
      putField(at, VLMFileLink{static_cast<uint16_t>(placed.link), placed.pathform, placed.filedate, placed.filetime,
                               placed.path});
      return true;
    case OBJATTR_CoordBox: putField(at, frame.box); return true;
    // Written as 16 bits, so the receiving variable must be a uint16_t.
    case OBJATTR_Framed: putField<uint16_t>(at, (object->flags & OBFLAG_FRAMED) ? 1 : 0); return true;
    case OBJATTR_BaseSize:
      if (!frame.placed) return false;
      putField(at, std::array<COORD, 2>{frame.placed[0], frame.placed[1]});
      return true;
    case OBJATTR_FramePath:
      // Here at is itself the handle of a path to fill, not the address of a handle. It stays
      // untouched if the object has no path.
      if (frame.path) VLM_CopyPathToPath(static_cast<MHandle>(at), frame.path);
      return true;
    default: return false;
  }
}

int32_t framed::fileChanged(Object *object, const Placed &placed, const TagItem *tags, void (*drop)(Object *object)) {
  auto *watch = tagValue<FileWatch *>(tags, OBJTAG_Data);
  // A file event concerns this object if its content is linked and the watch is the one it holds;
  // a null watch is rejected first, so it can't match an object without one.
  if (!(placed.link & kLinked) || !watch || watch != placed.watch) return 0;
  drop(object);
  placed.link &= ~kMissing;
  VLM_ObjectChanged(object);
  return VLM_DamageObject(object);
}

int32_t framed::setAttributes(Object *object, int16_t kind, const TagItem *tags,
                              void (*set)(Object *object, uint32_t tag, uintptr_t data)) {
  if (!object || object->kind != kind) return 0;
  if (!tags) return 1;
  const TagItem *cursor = tags;
  while (const TagItem *item = TV_NextTagItem(&cursor)) set(object, item->ti_Tag, item->ti_Data);
  return Mset_objectattr(object, tags);
}

int32_t framed::getAttributes(void *node, int16_t kind, const TagItem *tags,
                              void (*get)(Object *object, uint32_t tag, void *at)) {
  Object *object = objectOfNode(node);
  if (!object || object->kind != kind) return 0;
  const TagItem *cursor = tags;
  // An item with zero data names no place to write to and is skipped.
  while (const TagItem *item = TV_NextTagItem(&cursor))
    if (item->ti_Data) get(object, item->ti_Tag, reinterpret_cast<void *>(item->ti_Data));
  return Mget_objectattr(node, tags);
}

namespace {

// If the conversion fails the field keeps its old text. The converted text is temporary and freed
// after copying.
void setText(void *field, const char *native, uint32_t most) {
  VStr *text = NativeToVStr(native);
  if (!text) return;
  VStrCopy2(static_cast<VStr *>(field), text, most);
  VStrFree(text);
}

}  // namespace

// Sets the texts whose keywords are given and leaves the others alone. The spare amount is taken
// off each size limit. The result tells whether NAME was given, not whether the texts were stored.
bool framed::setTexts(int32_t count, char **words, const Placed &placed, uint32_t spare) {
  const char *name = keywordValue(count, words, "NAME");
  if (name) setText(&placed.name, name, VSTR_NAMESIZE - spare);
  if (const char *text = keywordValue(count, words, "DESC")) setText(&placed.description, text, VSTR_TEXTSIZE - spare);
  if (const char *text = keywordValue(count, words, "AUTHOR")) setText(&placed.author, text, VSTR_NAMESIZE - spare);
  if (const char *text = keywordValue(count, words, "COPYRIGHT"))
    setText(&placed.copyright, text, VSTR_TEXTSIZE - spare);
  return name != nullptr;
}

bool framed::getTexts(int32_t count, char **words, const Placed &placed) {
  // The texts are gathered before any macro variable is set. Keywords that weren't given are
  // passed over, and the first variable that can't be set ends the call with false.
  const std::pair<const char *, std::string> texts[] = {{"NAME", nameText(placed.name)},
                                                        {"DESC", pageText(placed.description)},
                                                        {"AUTHOR", nameText(placed.author)},
                                                        {"COPYRIGHT", pageText(placed.copyright)}};
  for (const auto &[keyword, text] : texts)
    if (const char *variable = keywordValue(count, words, keyword))
      if (!TV_SetMacroVarStr(vlmApp, variable, text.c_str())) return false;
  const char *name = keywordValue(count, words, "FILEINFO");
  // Without FILEINFO there is nothing left to do, and the call succeeds.
  return !name || setArray(name, [&](MacroArray *a) {
    auto text = [a](const char *key, const char *value) { return TV_AddMacroArrayStr(a, key, value) != 0; };
    auto number = [a](const char *key, uint32_t value) {
      return TV_AddMacroArrayInt(a, key, static_cast<int32_t>(value)) != 0;
    };
    // The chain stops at the first key that can't be added. An empty or null path or format counts
    // as success, so its key is simply left out of the array.
    return text("MODE", (placed.link & kLinked) ? "EXTERNAL" : "INTERNAL") &&
           (!placed.path || !*placed.path || text("FILE", placed.path)) &&
           (!placed.format || !*placed.format || text("FORMAT", placed.format)) && number("DATE", placed.filedate) &&
           number("TIME", placed.filetime);
  });
}
