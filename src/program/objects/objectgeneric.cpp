// What most kinds share beside their events: the copy every kind makes of
// itself, the small range tests of their hit tests and drawing, and the
// rotation page that every kind's edit palette shows.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>

#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "paint/paint.h"
#include "text/text.h"
#include "windows/windows.h"

using talvenor::vlm::addCommand;
using talvenor::vlm::addVnum;
using talvenor::vlm::captureOf;
using talvenor::vlm::ItemBytes;
using talvenor::vlm::nextTextItem;
using talvenor::vlm::programText;
using talvenor::vlm::tagData;
using talvenor::vlm::TextItem;
using talvenor::vlm::wrapAngle;

// The text-frame bit stays behind, since the copy is a frame only once it
// is a container of an article.
void talvenor::vlm::copyHeader(Object *copy, const Object *source) {
  copy->kind = source->kind;
  copy->flags = source->flags & ~OBFLAG_TEXTFRAME;
  copy->coordbox = source->coordbox;
  copy->displaybox = source->displaybox;
  copy->centerx = source->centerx, copy->centery = source->centery;
  copy->angle1 = source->angle1, copy->angle2 = source->angle2;
  copy->standoffx = source->standoffx, copy->standoffy = source->standoffy;
  // The copy starts unanchored; copyRun gives an inline copy its own attachment afterwards.
  copy->attachment = 0;
}

// Returns a new map that the caller frees, or null when none could be made; the map passed in is
// never changed. The angles count thousandths of a degree, hence the 1000 beside each. The centre
// is a parameter so that scaleCorners can turn about a centre the object does not hold yet.
TM2D *talvenor::vlm::turnedMap(const TM2D *map, const Object &object, COORD cx, COORD cy) {
  TM2D *copy = map ? TV_CloneTM2D(map) : TV_CreateTM2D(vlmApp);
  if (copy) TV_RotateTM2D(copy, object.angle1, 1000, object.angle2, 1000, cx, cy);
  return copy;
}

TM2D *talvenor::vlm::turnedMap(const TM2D *map, const Object &object) {
  return turnedMap(map, object, object.centerx, object.centery);
}

// After a true answer the output stays open and turned, and the caller must close it, mostly
// through endTurned. After false there is nothing to close.
bool talvenor::vlm::beginTurned(TVD_Output *output, const Object &object) {
  if (!TVD_BeginObjectOutput(output)) return false;
  TVD_RotateAbout(output, object.angle1, object.angle2, object.centerx, object.centery);
  return true;
}

// The output is closed even when the drawing failed, so begin and end stay paired on every path; a
// failed drawing then answers 0 whatever the closing said.
int32_t talvenor::vlm::endTurned(TVD_Output *output, bool done) {
  const int32_t closed = TVD_EndObjectOutput(output);
  return done ? closed : 0;
}

// The cast to 32 bits keeps a negative answer from being widened with sign bits into a uintptr_t.
// An object without a callback answers 0.
uintptr_t talvenor::vlm::callObjectBack(Object *object, const TagItem *tags) {
  auto fn = reinterpret_cast<ObjectCallback>(tagData(tags, OBJTAG_Callback));
  return fn ? static_cast<uint32_t>(fn(object, tags)) : 0;
}

// Unlike turnedMap this turns the caller's own map in place, so sending it twice with one map
// turns that map twice.
int32_t talvenor::vlm::turnTagMap(Object *object, const TagItem *tags) {
  auto *map = reinterpret_cast<TM2D *>(tagData(tags, OBJTAG_TM2D));
  if (!map) return 0;
  TV_RotateTM2D(map, object->angle1, 1000, object->angle2, 1000, object->centerx, object->centery);
  return 1;
}

int32_t talvenor::vlm::addDisplayBox(Object *object, const TagItem *tags) {
  auto *box = reinterpret_cast<CBBox *>(tagData(tags, OBJTAG_Box));
  if (!box) return 0;
  VLM_AddCBBoxCBBox(box, &object->displaybox);
  return 1;
}

// Edges count as touching: with d.right at 100, a probe whose left is 100 still touches and one at
// 101 does not.
bool talvenor::vlm::touchesDisplayBox(const Object &object, const CBBox &probe) {
  const CBBox &d = object.displaybox;
  return !(probe.right < d.left || probe.bottom < d.top || d.right < probe.left || d.bottom < probe.top);
}

// `size` is that of the kind's whole structure, header included. Without a mode tag the copy is
// asked for with infront 1, which is what copyRun relies on.
uintptr_t talvenor::vlm::duplicateKind(Object *object, const TagItem *tags, uint32_t size) {
  void *parent = reinterpret_cast<void *>(tagData(tags, OBJTAG_Parent));
  const auto infront = static_cast<int16_t>(tagData(tags, OBJTAG_Mode, 1));
  auto *capture = reinterpret_cast<UndoCapture *>(tagData(tags, OBJTAG_Capture));
  return reinterpret_cast<uintptr_t>(duplicateOBJECT(parent, object, size, infront, capture));
}

// Bounds that are not marked stale answer 1 without any work, so 0 can only come from `bound`
// itself.
int32_t talvenor::vlm::boundIfStale(Object *object, const TagItem *tags, KindEvent bound) {
  if (!(object->flags & OBFLAG_STALEBOUNDS)) return 1;
  object->flags &= ~OBFLAG_STALEBOUNDS;
  return bound(object, tags);
}

// A map in the tags is used as it is. Otherwise the parent's page map is made for this one call,
// and `bound` then sees a tag list holding only that map, so it cannot count on the caller's other
// tags.
int32_t talvenor::vlm::boundAfter(Object *object, const TagItem *tags, KindEvent bound) {
  if (tagData(tags, OBJTAG_TM2D)) return bound(object, tags);
  TM2D *map = VLM_CreateObjectParentPageTM2D(object);
  if (!map) return 0;
  const TagItem withMap[] = {{OBJTAG_TM2D, reinterpret_cast<uintptr_t>(map)}, {TAG_END, 0}};
  const int32_t answer = bound(object, withMap);
  TV_FreeTM2D(map);
  return answer;
}

// ------------------------------------------- rectangles held by two corners

talvenor::vlm::Shown talvenor::vlm::shownAt(const TM2D *map, const Object &object, COORD x, COORD y) {
  // Starts as the plain point, which is also the answer when no map can be made.
  Shown shown{x, y};
  if (TM2D *turned = turnedMap(map, object)) {
    TV_ApplyTM2D(turned, &shown.x, &shown.y, x, y);
    TV_FreeTM2D(turned);
  }
  return shown;
}

namespace {

using talvenor::vlm::CornerRect;

// The sum is taken in 64 bits so that two large coordinates cannot overflow, and the shift rounds
// down on both sides of zero: 3 and 4 give 3, -3 and 0 give -2.
COORD middle(COORD a, COORD b) { return static_cast<COORD>((int64_t{a} + b) >> 1); }

// The four corners, mapped, added to the box.
void boundCorners(const TM2D *map, CBBox *box, const CornerRect &rect) {
  // All four are needed once the object is turned. A square from 0,0 to 10,10 turned by 45 degrees
  // about its middle puts two opposite corners on one line parallel to an axis, so a box from
  // these alone would have no width or no height.
  boundPoint(map, box, rect.x1, rect.y1);
  boundPoint(map, box, rect.x2, rect.y1);
  boundPoint(map, box, rect.x2, rect.y2);
  boundPoint(map, box, rect.x1, rect.y2);
}

// A box grown by `reach` on every side, each side held to what a
// coordinate can be.
CBBox grownBy(const CBBox &box, int64_t reach) {
  using talvenor::vlm::saturate;
  // As `reach` is 64 bits wide, each sum is formed in 64 bits and cannot wrap before it is held to
  // the range.
  return {saturate(box.left - reach), saturate(box.top - reach), saturate(box.right + reach),
          saturate(box.bottom + reach)};
}

}  // namespace

// The corners may stand in any order, as after a drag to the left, and stay so; only the box is
// sorted. Corners 300 and 100 give left 100 and right 300.
void talvenor::vlm::keepCoordBox(Object &object, const CornerRect &rect) {
  object.coordbox = {std::min(rect.x1, rect.x2), std::min(rect.y1, rect.y2), std::max(rect.x1, rect.x2),
                     std::max(rect.y1, rect.y2)};
}

// An object with a fixed centre keeps it, so its rectangle may lie well off the point it turns
// about.
void talvenor::vlm::centreOnRect(Object &object, const CornerRect &rect) {
  if (object.flags & OBFLAG_FIXEDCENTER) return;
  object.centerx = middle(rect.x1, rect.x2);
  object.centery = middle(rect.y1, rect.y2);
}

void talvenor::vlm::placeRect(Object &object, const CornerRect &rect) {
  keepCoordBox(object, rect);
  centreOnRect(object, rect);
}

// The coordinate box is left out, since restoreRect works it out again from the corners.
talvenor::vlm::RectState talvenor::vlm::rectState(const Object &object, const CornerRect &rect) {
  return {rect.x1, rect.y1, rect.x2, rect.y2, object.displaybox, object.centerx, object.centery};
}

// The members of `rect` refer to the kind's own corner fields, so writing them through the const
// reference changes the object. The coordinate box comes last because it is read from the restored
// corners.
void talvenor::vlm::restoreRect(Object &object, const CornerRect &rect, const RectState &state) {
  rect.x1 = state.x1, rect.y1 = state.y1, rect.x2 = state.x2, rect.y2 = state.y2;
  object.displaybox = state.displaybox;
  object.centerx = state.centerx;
  object.centery = state.centery;
  keepCoordBox(object, rect);
}

// The centre is settled first, because the map turns about it. The reach is added after mapping,
// so it is the same on every side whatever the angle. When no map can be made the display box
// keeps its old value, though centre and coordinate box are already renewed.
int32_t talvenor::vlm::boundRect(Object &object, const CornerRect &rect, const TM2D *map, COORD reach) {
  centreOnRect(object, rect);
  keepCoordBox(object, rect);
  TM2D *turned = turnedMap(map, object);
  if (!turned) return 0;
  VLM_ClearCBBox(&object.displaybox);
  boundCorners(turned, &object.displaybox, rect);
  TV_FreeTM2D(turned);
  object.displaybox = grownBy(object.displaybox, reach);
  return 1;
}

// Without a map the corners are added as stored, not even turned, which cornersWidth relies on. A
// map that cannot be turned answers 0 and leaves the box alone.
int32_t talvenor::vlm::addRectCorners(Object *object, const CornerRect &rect, const TagItem *tags) {
  auto *box = reinterpret_cast<CBBox *>(tagData(tags, OBJTAG_Box));
  if (!box) return 0;
  const auto *map = reinterpret_cast<const TM2D *>(tagData(tags, OBJTAG_TM2D));
  TM2D *turned = map ? turnedMap(map, *object) : nullptr;
  if (map && !turned) return 0;
  boundCorners(turned, box, rect);
  TV_FreeTM2D(turned);
  return 1;
}

// Tests the probe, or the lasso if there is one, against the path itself. The path is built on the
// turned output, so the hit follows the object's angles; `outline` asks for nearness to the line
// instead of the inside.
int32_t talvenor::vlm::rectInRange(Object *object, const TagItem *tags, Outline fillpath, bool outline) {
  const auto *probe = reinterpret_cast<const CBBox *>(tagData(tags, OBJTAG_Box));
  auto *output = reinterpret_cast<TVD_Output *>(tagData(tags, OBJTAG_Output));
  if (!probe || !output) return 0;
  // The cheap box test comes first, so that no path is built for objects far from the probe. It
  // depends on a current display box.
  if (!touchesDisplayBox(*object, *probe)) return 0;
  auto lasso = reinterpret_cast<MHandle>(tagData(tags, OBJTAG_Lasso));
  if (!beginTurned(output, *object)) return 0;
  if (!TVD_Newpath(output) || !fillpath(object, output)) return endTurned(output, false);
  int32_t hit = 0;
  if (outline) {
    // A stroke lies half on either side of its path, so the probe grows by half the weight: a
    // weight of 20 lets a probe 10 units from the path still hit.
    const CBBox grown = grownBy(*probe, VLM_GetStrokeWeight(object, 0) >> 1);
    hit = VLM_IsPathNearPath(output, &grown, lasso);
  } else {
    hit = VLM_IsPathInPath(output, probe, lasso);
  }
  // Closed directly instead of through endTurned, since how the closing went has no bearing on the
  // hit.
  TVD_EndObjectOutput(output);
  return hit ? 1 : 0;
}

namespace {

using talvenor::vlm::Shown;
using talvenor::vlm::shownAt;

// No map is passed, so this is the width along the object's own axes and does not change with its
// angles: corners at 300 and 100 give 200.
COORD cornersWidth(Object *object, const CornerRect &rect) {
  CBBox box;
  VLM_ClearCBBox(&box);
  const TagItem tags[] = {{OBJTAG_Box, reinterpret_cast<uintptr_t>(&box)}, {TAG_END, 0}};
  talvenor::vlm::addRectCorners(object, rect, tags);
  return TV_DiffCOORD(box.right, box.left);
}

}  // namespace

// Returns the object with an undo step open, which the caller must then close, or null with no
// step left open and `capture` null. `record` saves what the kind itself keeps and runs after the
// attributes are set but before the caller changes the shape.
Object *talvenor::vlm::beginKindEdit(int32_t count, char **words, int16_t kind, UndoCapture *&capture,
                                     const std::function<bool(Object *, UndoCapture *)> &record) {
  capture = nullptr;
  Object *object = VLM_GetObjectCV(count, words, kind);
  if (!object) return nullptr;
  UndoCapture *step = VLM_BeginObjectEdit(object);
  if (!step) return nullptr;
  // The header is captured before the attributes of the command change it; the other way round,
  // undo would bring back the new values.
  if (!captureundo_objectheader(object, step)) {
    VLM_AbortObjectEdit(object, step);
    return nullptr;
  }
  VLM_SetObjectAttrCV(object, count, words);
  if (!record(object, step)) {
    VLM_AbortObjectEdit(object, step);
    return nullptr;
  }
  capture = step;
  return object;
}

// New corners mean a new centre, and turning about another centre would show the first corner
// somewhere else. With `adjust` the rectangle is shifted until that corner shows where the old
// centre would have put it. With a fixed centre both places are the same and nothing shifts.
void talvenor::vlm::placeCorners(Object *object, const CornerRect &rect, char **position, bool adjust,
                                 UndoCapture *capture) {
  // Measured before any corner is written, since the container is scaled at the end from this
  // width to the new one.
  const COORD oldWidth = cornersWidth(object, rect);
  TM2D *map = VLM_CreateObjectParentTM2D(object);
  // All four texts are read before the first corner is written, so each is read against the object
  // as it was.
  const COORD x1 = VLM_AtoObjectHC(object, position[0], nullptr, nullptr);
  const COORD y1 = VLM_AtoObjectVC(object, position[1], nullptr, nullptr);
  const COORD x2 = VLM_AtoObjectHC(object, position[2], nullptr, nullptr);
  const COORD y2 = VLM_AtoObjectVC(object, position[3], nullptr, nullptr);
  const Shown p = shownAt(map, *object, x1, y1);
  rect.x1 = x1, rect.y1 = y1, rect.x2 = x2, rect.y2 = y2;
  centreOnRect(*object, rect);
  if (adjust) {
    // For example, with a half turn, the old centre at 0,0 and corners 10,10 to 30,20, p is
    // -10,-10. The new centre 20,15 puts q at 30,20, so the shift is -40,-30. The corners become
    // -30,-20 and -10,-10 with the centre -20,-15, about which the first corner shows at -10,-10
    // again.
    const Shown q = shownAt(map, *object, x1, y1);
    rect.x1 += p.x - q.x, rect.x2 += p.x - q.x;
    rect.y1 += p.y - q.y, rect.y2 += p.y - q.y;
    centreOnRect(*object, rect);
  }
  TV_FreeTM2D(map);
  VLM_ScaleContainer(object, cornersWidth(object, rect), oldWidth, capture);
}

// ---------------------------------------------- shapes by centre and radii

void talvenor::vlm::readCentreRadii(Object *object, const CentreRadii &shape, char **words) {
  // The centre is read as a position, which depends on the object; the radii are plain lengths and
  // do not.
  shape.cx = VLM_AtoObjectHC(object, words[0], nullptr, nullptr);
  shape.cy = VLM_AtoObjectVC(object, words[1], nullptr, nullptr);
  shape.rx = VLM_AtoHC(words[2], nullptr, nullptr);
  shape.ry = VLM_AtoVC(words[3], nullptr, nullptr);
}

// The same correction as in placeCorners for shapes held by centre and radii. The kind's `centre`
// callback settles the point the object turns about, and `width` is asked once before and once
// after the change.
void talvenor::vlm::placeCentreRadii(Object *object, const CentreRadii &shape, char **position, bool adjust,
                                     UndoCapture *capture, void (*centre)(Object *object),
                                     COORD (*width)(Object *object)) {
  const COORD oldWidth = width(object);
  TM2D *map = VLM_CreateObjectParentTM2D(object);
  readCentreRadii(object, shape, position);
  // The shape already has its new values, but the object still turns about its old centre until
  // `centre` runs, so this call must stay ahead of it.
  const Shown p = shownAt(map, *object, shape.cx, shape.cy);
  centre(object);
  if (adjust) {
    const Shown q = shownAt(map, *object, shape.cx, shape.cy);
    shape.cx = saturate(int64_t{shape.cx} + p.x - q.x), shape.cy = saturate(int64_t{shape.cy} + p.y - q.y);
    centre(object);
  }
  TV_FreeTM2D(map);
  VLM_ScaleContainer(object, width(object), oldWidth, capture);
}

// Writes the four values the way readCentreRadii reads them, the centre relative to the object and
// the radii as lengths, and stops at the first that cannot be added.
bool talvenor::vlm::addCentreRadii(MacroArray *array, Object *object, const CentreRadii &shape) {
  return VLM_AddMacroArrayObjectHCOORD(array, "CENTERX", object, shape.cx) &&
         VLM_AddMacroArrayObjectVCOORD(array, "CENTERY", object, shape.cy) &&
         VLM_AddMacroArrayHCOORD(array, "RADIUSX", shape.rx) && VLM_AddMacroArrayVCOORD(array, "RADIUSY", shape.ry);
}

// Unlike boundRect this renews neither centre nor coordinate box, so the centre must be right
// before the call. The box grows by the whole stroke weight, twice what a straight edge covers
// outside its path: a weight of 20 adds 20 on each side.
int32_t talvenor::vlm::boundShape(Object *object, const TM2D *map, AddGeometry add) {
  TM2D *turned = turnedMap(map, *object);
  if (!turned) return 0;
  VLM_ClearCBBox(&object->displaybox);
  add(object, turned, &object->displaybox);
  TV_FreeTM2D(turned);
  object->displaybox = grownBy(object->displaybox, VLM_GetStrokeWeight(object, 0));
  return 1;
}

// Without a map tag `add` is handed a null map and must then add the shape as stored.
int32_t talvenor::vlm::addShapeGeometry(Object *object, const TagItem *tags, AddGeometry add) {
  auto *box = tagValue<CBBox *>(tags, OBJTAG_Box);
  if (!box) return 0;
  const TM2D *map = mapOf(tags);
  TM2D *turned = map ? turnedMap(map, *object) : nullptr;
  if (map && !turned) return 0;
  add(object, turned, box);
  TV_FreeTM2D(turned);
  return 1;
}

namespace {

// The corners, the display box and, with `centre`, the centre moved, each
// held to what a coordinate can be.
void moveRect(Object &object, const CornerRect &rect, COORD dx, COORD dy, bool centre) {
  using talvenor::vlm::saturate;
  // Each corner is held to the range by itself, so a rectangle pushed against the limit gets
  // narrower instead of wrapping round to the other end.
  rect.x1 = saturate(int64_t{rect.x1} + dx), rect.x2 = saturate(int64_t{rect.x2} + dx);
  rect.y1 = saturate(int64_t{rect.y1} + dy), rect.y2 = saturate(int64_t{rect.y2} + dy);
  talvenor::vlm::keepCoordBox(object, rect);
  // A plain move changes neither size nor angle, so the display box is shifted along instead of
  // being worked out again.
  CBBox &d = object.displaybox;
  d.left = saturate(int64_t{d.left} + dx), d.right = saturate(int64_t{d.right} + dx);
  d.top = saturate(int64_t{d.top} + dy), d.bottom = saturate(int64_t{d.bottom} + dy);
  if (!centre) return;
  object.centerx = saturate(int64_t{object.centerx} + dx);
  object.centery = saturate(int64_t{object.centery} + dy);
}

}  // namespace

// OBJTAG_Data points to two coordinates, the steps across and down. The capture comes before the
// move, and an answer of 0 leaves the rectangle as it was.
int32_t talvenor::vlm::nudgeRect(Object *object, const CornerRect &rect, const TagItem *tags, const RectKind &kind,
                                 bool centre) {
  const auto *offset = reinterpret_cast<const COORD *>(tagData(tags, OBJTAG_Data));
  if (!offset) return 0;
  if (!kind.capture(object, captureOf(tags))) return 0;
  moveRect(*object, rect, offset[0], offset[1], centre);
  return 1;
}

// `move` gets the offsets in 64 bits and has to hold its own points to the coordinate range. It
// must also bring along the coordinate box, since only the display box and the centre are shifted
// here.
int32_t talvenor::vlm::nudgeShape(Object *object, const TagItem *tags, int32_t (*record)(Object *, UndoCapture *),
                                  void (*move)(Object *, int64_t, int64_t)) {
  using talvenor::vlm::saturate;
  const auto *offset = reinterpret_cast<const COORD *>(tagData(tags, OBJTAG_Data));
  if (!offset) return 0;
  if (!record(object, captureOf(tags))) return 0;
  const int64_t dx = offset[0], dy = offset[1];
  move(object, dx, dy);
  CBBox &d = object->displaybox;
  d = {saturate(d.left + dx), saturate(d.top + dy), saturate(d.right + dx), saturate(d.bottom + dy)};
  object->centerx = saturate(object->centerx + dx), object->centery = saturate(object->centery + dy);
  return 1;
}

// Moves the rectangle by the offset in the tags and bounds it anew; the angles are not touched
// here. The bound has to follow the move, because a shifted display box is right only while the
// angles stay the same.
int32_t talvenor::vlm::rotateRect(Object *object, const CornerRect &rect, const TagItem *tags, const RectKind &kind,
                                  bool centre) {
  return nudgeRect(object, rect, tags, kind, centre) ? boundAfter(object, tags, kind.bound) : 0;
}

namespace {

// Half up, as the maps round, and held to the coordinate range.
COORD halfUpCoord(double value) { return TV_DoubleToCoord(std::floor(value + 0.5)); }

}  // namespace

// The corners go to the page and through the scale unrounded and are rounded
// once, on the way back: rounding each step would put members of unequal
// size up to two units off the rectangle their container shows. The centre
// is rounded before the way back, since the object turns about the centre
// it keeps.
bool talvenor::vlm::scaleCorners(Object *object, const TM2D *map, const TM2D *scale, COORD &x1, COORD &y1, COORD &x2,
                                 COORD &y2) {
  // Turned about the old centre, so the corners reach the page exactly where they show before the
  // scale.
  TM2D *before = turnedMap(map, *object);
  if (!before) return false;
  const double from[4] = {double(x1), double(y1), double(x2), double(y2)};
  double a[2] = {}, b[2] = {};
  TV_ApplyTM2DF(before, &a[0], &a[1], &from[0], &from[1]);
  TV_ApplyTM2DF(before, &b[0], &b[1], &from[2], &from[3]);
  TV_FreeTM2D(before);
  TV_ApplyTM2DF(scale, &a[0], &a[1], &a[0], &a[1]);
  TV_ApplyTM2DF(scale, &b[0], &b[1], &b[0], &b[1]);
  COORD centre[2] = {};
  TV_ApplyTM2D(scale, &centre[0], &centre[1], object->centerx, object->centery);
  TM2D *after = turnedMap(map, *object, centre[0], centre[1]);
  if (!after) return false;
  // Nothing of the object changes until both maps exist, so a false answer leaves corners and
  // centre as they were.
  object->centerx = centre[0], object->centery = centre[1];
  TV_InverseApplyTM2DF(after, &a[0], &a[1], &a[0], &a[1]);
  TV_InverseApplyTM2DF(after, &b[0], &b[1], &b[0], &b[1]);
  TV_FreeTM2D(after);
  // Halves go up on both sides of zero: 2.5 becomes 3 and -2.5 becomes -2.
  x1 = halfUpCoord(a[0]), y1 = halfUpCoord(a[1]);
  x2 = halfUpCoord(b[0]), y2 = halfUpCoord(b[1]);
  return true;
}

// Both maps are checked before the capture, and the capture comes before any change. scaleCorners
// leaves the centre where the scale put it; centreOnRect then moves it to the middle of the
// rounded corners, except for a fixed centre, which stays at its scaled place.
int32_t talvenor::vlm::scaleRect(Object *object, const CornerRect &rect, const TagItem *tags, const RectKind &kind) {
  const auto *scale = reinterpret_cast<const TM2D *>(tagData(tags, OBJTAG_ScaleTM2D));
  const auto *map = reinterpret_cast<const TM2D *>(tagData(tags, OBJTAG_TM2D));
  if (!scale || !map) return 0;
  if (!kind.capture(object, captureOf(tags))) return 0;
  if (!scaleCorners(object, map, scale, rect.x1, rect.y1, rect.x2, rect.y2)) return 0;
  centreOnRect(*object, rect);
  return kind.bound(object, tags);
}

// The answers that need nothing but the object's header. Events with nothing to do answer 1, so
// that they count as done; an event not listed answers 0.
uintptr_t talvenor::vlm::commonKindEvent(Object *object, uint32_t event, const TagItem *tags) {
  auto *output = reinterpret_cast<TVD_Output *>(tagData(tags, OBJTAG_Output));
  switch (event) {
    case OBJEVENT_COLORLIST: return VLM_BuildColorListFS(object, tags, OBFLAG_FILLED | OBFLAG_STROKED);
    case OBJEVENT_OBJECTCALLBACK: return callObjectBack(object, tags);
    case OBJEVENT_TEXTCALLBACK:
    case OBJEVENT_LOAD:
    case OBJEVENT_SAVE:
    case OBJEVENT_DELETE: return 1;
    case OBJEVENT_GETTM2D: return turnTagMap(object, tags);
    case OBJEVENT_DISPLAYBBOX: return addDisplayBox(object, tags);
    case OBJEVENT_ALLOCPENS: return VLM_AllocPensFS(output, object);
    case OBJEVENT_REFRESHQ:
      return VLM_RefreshQContainer(object, output, reinterpret_cast<void *>(tagData(tags, OBJTAG_Region)));
    default: return 0;
  }
}

// When `taken` is false the object is unlinked and destroyed here, outside any undo step, and the
// caller must go on with the null returned instead of its old pointer.
Object *talvenor::vlm::keptIf(Object *object, bool taken) {
  if (taken) return object;
  VLM_RemoveObject(object, nullptr);
  destroyObject(object);
  return nullptr;
}

// `askedStroke` is called only when `asked` is set; otherwise the output's simple stroke draws the
// path.
bool talvenor::vlm::feedbackOutline(TVD_Output *output, Object *object, Outline outline, bool asked,
                                    bool (*askedStroke)(TVD_Output *output)) {
  if (!TVD_Newpath(output) || !outline(object, output)) return false;
  return asked ? askedStroke(output) : TVD_SimpleStroke(output) != 0;
}

int32_t talvenor::vlm::outlineFeedback(Object *object, const TagItem *tags, Outline outline) {
  auto *output = reinterpret_cast<TVD_Output *>(tagData(tags, OBJTAG_Output));
  if (!output || !beginTurned(output, *object)) return 0;
  // The lambda captures nothing, because it has to convert to the plain function pointer
  // feedbackOutline takes.
  const auto dashed = [](TVD_Output *turned) { return VLM_SetDashedStroke(turned) && TVD_Stroke(turned); };
  const bool done = feedbackOutline(output, object, outline, tagData(tags, OBJTAG_Mode) != 0, dashed);
  TVD_EndObjectOutput(output);
  return done ? 1 : 0;
}

// Each step runs only when the one before it succeeded, so a failed outline never reaches the end
// call; strokeOutline works in the same way.
bool talvenor::vlm::fillOutline(TVD_Output *output, Object *object, Outline outline) {
  return VLM_BeginDrawObjectF(output, object) && outline(object, output) && VLM_EndDrawObjectF(output, object);
}

bool talvenor::vlm::strokeOutline(TVD_Output *output, Object *object, Outline outline) {
  return VLM_BeginDrawObjectS(output, object) && outline(object, output) && VLM_EndDrawObjectS(output, object);
}

// Draws with whatever stroke the output holds, so the caller sets one first, as refreshShape does
// for wire frames and solid outlines.
bool talvenor::vlm::traceOutline(TVD_Output *output, Object *object, Outline outline) {
  return TVD_Newpath(output) && outline(object, output) && TVD_Stroke(output);
}

// An object that is not a text frame draws nothing here and still answers true, so refreshShape
// can call this for every shape.
bool talvenor::vlm::refreshFrameText(Object *object, TVD_Output *output, const TagItem *tags) {
  return VLM_RefreshContainer(object, output, reinterpret_cast<void *>(tagData(tags, OBJTAG_Region))) != 0;
}

// Only the low byte of the mode counts. 2 always tests the outline, and 0 leaves it to the object:
// stroked without a fill tests the outline, everything else the inside. With 1, as
// VLM_ContainerInRange sends, even an unfilled frame is hit anywhere inside.
bool talvenor::vlm::testsOutline(const Object &object, const TagItem *tags) {
  constexpr uint32_t kTestOutline = 2;
  const uint32_t mode = tagData(tags, OBJTAG_Mode) & 0xFF;
  return mode == kTestOutline || (mode == 0 && (object.flags & (OBFLAG_FILLED | OBFLAG_STROKED)) == OBFLAG_STROKED);
}

int32_t talvenor::vlm::shapeInRange(Object *object, const TagItem *tags, Outline fillpath, Outline strokepath) {
  const bool outline = testsOutline(*object, tags);
  return rectInRange(object, tags, outline ? strokepath : fillpath, outline);
}

// No object output is opened here, so the turn stays on the output after the return, unlike one
// made by beginTurned.
int32_t talvenor::vlm::turnOutput(Object *object, const TagItem *tags) {
  TVD_Output *output = outputOf(tags);
  if (!output) return 0;
  return TVD_RotateAbout(output, object->angle1, object->angle2, object->centerx, object->centery);
}

// Draws fill, text and stroke in that order on the turned output. After a step fails the later
// ones are skipped, but the output is still closed and the answer is 0.
int32_t talvenor::vlm::refreshShape(Object *object, const TagItem *tags, Outline fillpath, Outline strokepath) {
  TVD_Output *output = outputOf(tags);
  if (!output || !beginTurned(output, *object)) return 0;
  const auto view = static_cast<int16_t>(TVD_GetOutputAttrTag(output, OUTATTR_DisplayFlags));
  // The flags are held as a signed 16-bit value, so bit 0x8000 makes them negative: 0x8010 is a
  // wire frame, 0x0010 is not.
  const bool wireFrame = view < 0;
  const bool frame = (object->flags & OBFLAG_TEXTFRAME) != 0;
  constexpr int16_t kOutlines = 0x10;
  // The text of a frame lies above its fill and below its stroke.
  bool done = true;
  if ((object->flags & OBFLAG_FILLED) && !wireFrame) done = fillOutline(output, object, fillpath);
  done = done && refreshFrameText(object, output, tags);
  // At most one outline is drawn. A wire frame comes before the object's own stroke, and the
  // view's outlines are only for text frames that have no stroke, which would otherwise show no
  // edge.
  if (done && wireFrame)
    done = VLM_SetWireFrameStroke(output) && traceOutline(output, object, strokepath);
  else if (done && (object->flags & OBFLAG_STROKED))
    done = strokeOutline(output, object, strokepath);
  else if (done && frame && (view & kOutlines))
    done = VLM_SetSolidStroke(output) && traceOutline(output, object, strokepath);
  return endTurned(output, done);
}

// The answer tells that the test was made, not that it hit; a hit shows only in the list.
int32_t talvenor::vlm::selectInRange(Object *object, const TagItem *tags, KindEvent inrange) {
  auto *list = tagValue<List *>(tags, OBJTAG_Data);
  if (!list) return 0;
  if (inrange(object, tags)) VLM_AddObjectToOBList(list, object);
  return 1;
}

// Adds the outline to the caller's path. It neither starts a new path nor paints, so several
// objects can be gathered in one path.
int32_t talvenor::vlm::outlineOnOutput(Object *object, const TagItem *tags, Outline outline) {
  TVD_Output *output = outputOf(tags);
  if (!outline || !output || !beginTurned(output, *object)) return 0;
  return endTurned(output, outline(object, output) != 0);
}

int32_t talvenor::vlm::infoNote() {
  DWindow *window = CurDWindow;
  TV_AlertRequesterA(vlmApp, window ? window->window : nullptr, ALERT_NOTE, programText(STR_OBJECTINFO),
                     programText(STR_OK), nullptr);
  return 1;
}

namespace {

// Unlinks and frees a copy that cannot become what its source was.
void discardCopy(Object *copy, UndoCapture *capture) {
  // Unlinked first, as the delete event frees the object, and through the capture its creation
  // went through.
  VLM_RemoveObject(copy, capture);
  VLM_ObjectEvent(copy, OBJEVENT_DELETE, TAG_END);
}

// An inline object of the source text, by the id its command holds.
Object *anchoredObject(Article *article, const TextItem &item) {
  // The reader advances the pointer and count it is given, so it works on local ones and the item
  // keeps its payload.
  const uint8_t *payload = item.payload;
  auto left = static_cast<int32_t>(item.length);
  uint32_t id = 0;
  if (!TV_GetVNumL(&payload, &left, &id)) return nullptr;
  // The lookup wants a view of a text, so a bare one is filled in with just the article and its
  // kind.
  ContainerView view{};
  view.kind = TEXTKIND_ARTICLE;
  view.ownerdata[1] = article;
  return talvenor::vlm::inlineObject(&view, id);
}

// The run with each inline object of the source replaced by a copy of it
// anchored in the new article; a command naming no object of the source is
// left out. False when a copy cannot be made.
bool copyRun(Article *source, Article *target, const uint8_t *run, uint32_t length, UndoCapture *capture,
             ItemBytes &out) {
  const uint8_t *cursor = run;
  auto remaining = static_cast<int32_t>(length);
  TextItem item{};
  // `at` marks where the current item starts. Characters and other commands are therefore copied
  // byte for byte, payload included, without being taken apart.
  for (const uint8_t *at = cursor; nextTextItem(cursor, remaining, item); at = cursor) {
    if (item.character || item.code != TEXT_INLINEOBJECT) {
      out.insert(out.end(), at, cursor);
      continue;
    }
    Object *object = anchoredObject(source, item);
    if (!object) continue;
    // Goes through the object's own duplicate event, because the size of its structure is known
    // only to its kind.
    auto *copy = reinterpret_cast<Object *>(
        VLM_ObjectEvent(object, OBJEVENT_DUPLICATE, OBJTAG_Parent, target, OBJTAG_Capture, capture, TAG_END));
    if (!copy) return false;
    copy->attachment = reinterpret_cast<uintptr_t>(copy);
    copy->flags |= OBFLAG_ATTACHED;
    ItemBytes payload;
    // The command is written again with the copy's id, since the source's id would still name the
    // object in the old article. The flags of the command are kept.
    addVnum(payload, copy->id);
    addCommand(out, TEXT_INLINEOBJECT, item.flags, payload);
  }
  return true;
}

// The source frame's text, composed so that its range is the one the
// frame shows, goes with its attributes into the new article, and the
// frame's column settings onto the copy.
bool copyFrameText(Object *source, Article *target, UndoCapture *capture) {
  Article *article = nullptr;
  Container *container = nullptr;
  auto *first = static_cast<Container *>(TV_FirstNode(target->containers));
  if (!VLM_FindArticle2(source, &article, &container) || !article || !container || !first) return false;
  // Formatting and settling the offsets come before the read, because textstart and textend are
  // what the read is bounded by.
  VLM_FormatTextContainer(nullptr, article, container);
  VLM_CopyTCAttributes(first, container);
  talvenor::vlm::settleOffsets(article, container);
  Document *document = VLM_ParentDOC(source);
  MHandle local = TV_MHAlloc(vlmApp, 0, 0);
  uint32_t length = 0;
  bool copied = local && readlocaltextdata(document, article->text, container->textstart, container->textend, local,
                                           &length) == 1;
  // The byte vectors may throw when memory runs out. That is caught here so that the handle below
  // is still freed and the caller just sees a failed copy.
  try {
    ItemBytes rebuilt;
    copied = copied && copyRun(article, target, static_cast<const uint8_t *>(local->data), length, capture, rebuilt);
    TextEdit *edit = copied ? createtextedit_ARTICLE(target) : nullptr;
    uint32_t at = 0;
    copied = edit && writetextdata(VLM_ParentDOC(target), edit, &at, rebuilt.data(),
                                   static_cast<uint32_t>(rebuilt.size()), capture) == 1;
    TV_MFree(edit);
  } catch (const std::bad_alloc &) {
    copied = false;
  }
  TV_MHFree(local);
  return copied;
}

// A copy of a text frame becomes the first frame of a new article holding
// the text the source frame shows.
Object *attachArticle(Object *source, Object *copy, UndoCapture *capture) {
  // Either the copy comes back as a complete frame or nothing is left of it: on failure the new
  // article is deleted and the copy discarded, under the same capture.
  Article *article = VLM_CreateArticle(VLM_ParentLE(copy), capture);
  if (!article) {
    discardCopy(copy, capture);
    return nullptr;
  }
  if (!VLM_AddContainer(article, copy, nullptr, capture) || !copyFrameText(source, article, capture)) {
    VLM_DeleteArticle(article, capture);
    discardCopy(copy, capture);
    return nullptr;
  }
  // Set once the article and its text are in place, as copyHeader left the bit out.
  copy->flags |= OBFLAG_TEXTFRAME;
  return copy;
}

}  // namespace

// `size` must be that of the object's real kind, as that many bytes are read from the source. Less
// than a header is refused.
Object *duplicateOBJECT(void *parent, Object *object, uint32_t size, int16_t infront, UndoCapture *capture) {
  if (!parent || !object || size < sizeof(Object)) return nullptr;
  Object *copy = VLM_NewObject(parent, size, infront, capture);
  if (!copy) return nullptr;
  talvenor::vlm::copyHeader(copy, object);
  if (object->fsd) copy->fsd = VLM_DuplicateFSData(object->fsd);
  // Only the bytes behind the header are copied, so the id and links the new object was given
  // survive. A pointer among those bytes still names the source's data until the kind replaces it.
  std::memcpy(reinterpret_cast<uint8_t *>(copy) + sizeof(Object),
              reinterpret_cast<const uint8_t *>(object) + sizeof(Object), size - sizeof(Object));
  if (!(object->flags & OBFLAG_TEXTFRAME)) return copy;
  // A frame that lost its article copies as a plain object; the lookup's
  // error is no failure of the copy.
  Article *article = nullptr;
  if (!VLM_FindArticle(object, &article, nullptr)) {
    SetError(vlmApp, 0, 0, nullptr);
    return copy;
  }
  return attachArticle(object, copy, capture);
}

// The edges of the box belong to it, and without a map the point is compared as it is.
int32_t VLM_HandleInRange(const TM2D *map, const CBBox *box, COORD x, COORD y) {
  if (!box) return 0;
  COORD px = x, py = y;
  if (map) TV_ApplyTM2D(map, &px, &py, x, y);
  return px >= box->left && px <= box->right && py >= box->top && py <= box->bottom;
}

// The point goes through the output's own map, so the box has to be in the output's pixels, not in
// layout coordinates.
int32_t VLM_HandleInRangeOutput(TVD_Output *output, const CBBox *box, COORD x, COORD y) {
  if (!output || !box) return 0;
  int32_t point[2] = {x, y};
  TVD_ApplyTM2D(output, point, x, y);
  return point[0] >= box->left && point[0] <= box->right && point[1] >= box->top && point[1] <= box->bottom;
}

// A null map adds the point as stored, on which addRectCorners depends; a null box is ignored.
void boundPoint(const TM2D *map, CBBox *box, COORD x, COORD y) {
  if (!box) return;
  COORD px = x, py = y;
  if (map) TV_ApplyTM2D(map, &px, &py, x, y);
  VLM_AddCPointCBBox(box, px, py);
}

// Finds whether the box hits an object that holds text. `found` and `kind` may be null and are
// written only on a hit. A text frame reports kind 1, any other object the kind its text edit
// names, and one that offers no text edit is never hit.
int32_t VLM_ContainerInRange(TVD_Output *output, Object *object, const CBBox *box, Object **found, int16_t *kind) {
  if (!object || !box) return 0;
  const auto hit = [&] {
    return VLM_ObjectEvent(object, OBJEVENT_INRANGE, OBJTAG_Box, box, OBJTAG_Mode, 1, OBJTAG_Output, output, TAG_END) !=
           0;
  };
  if (object->flags & OBFLAG_TEXTFRAME) {
    if (!hit()) return 0;
    if (found) *found = object;
    if (kind) *kind = 1;
    return 1;
  }
  auto *edit = reinterpret_cast<TextEdit *>(VLM_ObjectEvent(object, OBJEVENT_TEXTEDIT, TAG_END));
  if (!edit) return 0;
  // The kind is the first byte of the edit and must be read before the edit is freed.
  const int16_t editkind = *reinterpret_cast<const uint8_t *>(edit);
  TV_MFree(edit);
  if (!hit()) return 0;
  if (found) *found = object;
  if (kind) *kind = editkind;
  return 1;
}

int32_t VLM_RefreshQContainer(Object *object, TVD_Output *output, void *region) {
  if (object && (object->flags & OBFLAG_TEXTFRAME)) refreshq_container(output, region, object);
  return 1;
}

// A null object or one that is no frame answers 1, so that having no text never counts as a failed
// refresh.
int32_t VLM_RefreshContainer(Object *object, TVD_Output *output, void *region) {
  if (object && (object->flags & OBFLAG_TEXTFRAME)) refresh_container(output, region, object);
  return 1;
}

// ============================================ the rotation page of palettes

namespace {

// These ids tie the fields and buttons to the palette's controls: the text functions reach a field
// by them, and epobject_event gets them back in the message.
constexpr uint16_t kRotationField = 40;
constexpr uint16_t kRotationStepper = 41;
constexpr uint16_t kSlantField = 42;
constexpr uint16_t kSlantStepper = 43;
constexpr uint16_t kTwistField = 44;
constexpr uint16_t kTwistStepper = 45;
constexpr uint16_t kFlipSlant = 46;
constexpr uint16_t kFlipTwist = 47;
constexpr uint16_t kLockToggle = 50;
constexpr uint16_t kConstrainToggle = 51;
constexpr uint16_t kPrintToggle = 52;
// Compared with a stepper message's data; any other value steps up.
constexpr uintptr_t kStepDown = 19;
// In thousandths of a degree, 180 times 1000.
constexpr int32_t kHalfTurn = 180000;

// Icons of the toggles, on and off.
constexpr uint16_t kLockedIcon = 120, kUnlockedIcon = 121;
constexpr uint16_t kConstrainedIcon = 104, kFreeIcon = 123;
// This toggle is on when the object does not print, so the no-print icon is its on icon.
constexpr uint16_t kNoPrintIcon = 105, kPrintIcon = 122;

// The object keeps two angles, the palette three: angle1 is rotation plus slant, angle2 rotation
// plus twist. Many triples give the same pair, so the fields hold a split that the object cannot
// store.
struct Angles {
  int32_t rotation, slant, twist;
};

const char *fieldText(WindowHandle *palette, uint16_t id) {
  return reinterpret_cast<const char *>(TV_GetReqObjAttr(palette, id, CTRLATTR_String));
}

// A missing text reads as 0 in fieldAngle, which would pass for the angle of an unturned object;
// asking here first lets such fields be filled in.
bool hasText(WindowHandle *palette, uint16_t id) {
  const char *text = fieldText(palette, id);
  return text && *text;
}

int32_t fieldAngle(WindowHandle *palette, uint16_t id) {
  const char *text = fieldText(palette, id);
  return text ? VLM_AtoAngle(text) : 0;
}

Angles readAngles(WindowHandle *palette) {
  return {fieldAngle(palette, kRotationField), fieldAngle(palette, kSlantField), fieldAngle(palette, kTwistField)};
}

void writeAngle(WindowHandle *palette, uint16_t id, int32_t angle) {
  char text[TV_CTOA_SIZE + 16];
  VLM_AngleToA(angle, text);
  TV_SetReqObjAttr(palette, id, CTRLATTR_String, text, TAG_END);
}

void writeAngles(WindowHandle *palette, const Angles &angles) {
  writeAngle(palette, kRotationField, angles.rotation);
  writeAngle(palette, kSlantField, angles.slant);
  writeAngle(palette, kTwistField, angles.twist);
}

// Whether the fields already say the object's two angles.
bool fieldsShow(WindowHandle *palette, const Object *object) {
  if (!hasText(palette, kRotationField) || !hasText(palette, kSlantField) || !hasText(palette, kTwistField))
    return false;
  // The sums are compared, not the single fields, so any split that gives the same pair will do:
  // 30, 20 and 0 degrees match an object at 50 and 30, as do 0, 50 and 30.
  const Angles a = readAngles(palette);
  return wrapAngle(int64_t(a.rotation) + a.slant) == object->angle1 &&
         wrapAngle(int64_t(a.rotation) + a.twist) == object->angle2;
}

// Runs a command of words and angles, each angle in thousandths with the
// degree text.
int32_t issue(std::initializer_list<const char *> words, std::initializer_list<int32_t> angles = {}) {
  // The first word names the command, so the list must not be empty. The angles follow all the
  // words, and 45000 goes out as 45 with the degree text.
  auto word = words.begin();
  MacroCmd *cmd = TV_BeginCmd(vlmApp, *word);
  if (!cmd) return 0;
  for (++word; word != words.end(); ++word) TV_AddCmdStr(cmd, *word);
  for (int32_t angle : angles) VLM_AddCmdDec(cmd, angle, 1000, programText(STR_DEGREES));
  return TV_ExecuteCmd(cmd);
}

}  // namespace

// Fields that already add up to the object's angles are left alone, so a split the user typed is
// not rewritten by an update.
void epobject_set(WindowHandle *palette, Object *object) {
  if (!palette || !object) return;
  if (!fieldsShow(palette, object)) {
    const int32_t a1 = object->angle1, a2 = object->angle2;
    // The angle nearer zero becomes the rotation, which leaves slant or twist at 0: 30000 and
    // 10000 give rotation 10000, slant 20000, twist 0. Equal sizes take angle2. The 64-bit values
    // let the lowest 32-bit angle be negated.
    const int32_t rotation = std::abs(int64_t{a1}) < std::abs(int64_t{a2}) ? a1 : a2;
    writeAngles(palette, {rotation, a1 - rotation, a2 - rotation});
  }
  showFlagToggles(palette, object->flags);
}

// The state is set even when the icon cannot be found; the label then stays as it was.
void setIconToggle(WindowHandle *palette, uint16_t id, bool on, uint16_t onIcon, uint16_t offIcon) {
  TV_SetReqObjAttr(palette, id, CTRLATTR_State, on ? 1 : 0, TAG_END);
  if (RsrcIcon *icon = TV_GetIcon(vlmApp, on ? onIcon : offIcon))
    TV_SetReqObjAttr(palette, id, CTRLATTR_LabelIcon, icon, TAG_END);
}

void showFlagToggles(WindowHandle *palette, uint32_t flags) {
  setIconToggle(palette, kLockToggle, flags & OBFLAG_LOCKED, kLockedIcon, kUnlockedIcon);
  setIconToggle(palette, kConstrainToggle, flags & OBFLAG_CONSTRAINED, kConstrainedIcon, kFreeIcon);
  setIconToggle(palette, kPrintToggle, flags & OBFLAG_NOPRINT, kNoPrintIcon, kPrintIcon);
}

// Adds the steps to the fields, then issues a command for the difference between what they say and
// what the object has. With the object at 0 and 0 and fields of 30, 0 and 10 the differences are
// 30 and 40 degrees, which need a SKEW; equal ones are a plain ROTATE, and two zeros answer 1
// without a command.
int32_t ep_rotate(WindowHandle *palette, Object *object, int32_t rotation, int32_t slant, int32_t twist) {
  if (!palette || !object) return 0;
  Angles a = readAngles(palette);
  a.rotation += rotation, a.slant += slant, a.twist += twist;
  // Written before the command runs, so that a later epobject_set finds fields that match the
  // turned object and keeps their split.
  writeAngles(palette, a);
  const int64_t first = int64_t(a.rotation) + a.slant - object->angle1;
  const int64_t second = int64_t(a.rotation) + a.twist - object->angle2;
  if (first == second && first == 0) return 1;
  if (first == second) return issue({"ROTATE"}, {wrapAngle(first)});
  return issue({"SKEW"}, {wrapAngle(first), wrapAngle(second)});
}

// With no steps to add, only what was typed into the fields is brought to the object.
int32_t epobject_apply(WindowHandle *palette, Object *object) { return ep_rotate(palette, object, 0, 0, 0); }

int32_t epobject_event(WindowHandle *palette, WinMsg *message, Object *object) {
  if (!palette || !message || !object || message->type != WINMSG_CONTROL) return 0;
  const int32_t step = (message->qualifiers & QUAL_SHIFT) ? gd->rotatealternate : gd->rotatestep;
  const int32_t delta = message->data == kStepDown ? -step : step;
  switch (message->id) {
    case kRotationStepper: return ep_rotate(palette, object, delta, 0, 0);
    case kSlantStepper: return ep_rotate(palette, object, 0, delta, 0);
    case kTwistStepper: return ep_rotate(palette, object, 0, 0, delta);
    // Taking off twice the rotation negates it, and the half turn on one axis makes the mirror
    // image. Fields of 30, 0 and 0 become -30, 180 and 0, so an object at 30 and 30 goes to 150
    // and -30.
    case kFlipSlant: return ep_rotate(palette, object, -2 * fieldAngle(palette, kRotationField), kHalfTurn, 0);
    case kFlipTwist: return ep_rotate(palette, object, -2 * fieldAngle(palette, kRotationField), 0, kHalfTurn);
    // The toggles go by the object's flags, not by the state of the button, and ask for the
    // opposite.
    case kLockToggle: return issue({(object->flags & OBFLAG_LOCKED) ? "UNLOCK" : "LOCK"});
    case kConstrainToggle: return issue({"EDITOBJECT", (object->flags & OBFLAG_CONSTRAINED) ? "FREE" : "CONSTRAIN"});
    case kPrintToggle: return issue({"EDITOBJECT", (object->flags & OBFLAG_NOPRINT) ? "PRINT" : "NOPRINT"});
    default: return 0;
  }
}
