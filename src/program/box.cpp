// Boxes. Until their corners and outlines are built, a box is a
// square-cornered rectangle turned by its angles: enough to draw, edit,
// select, delete and undo objects by script.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>

#include "vellumet_internal.h"

using namespace talvenor::vlm;

namespace {

// Tool modes whose handles a box draws: object, reshape, crop, rotate, lasso.
constexpr uint32_t kHandleModes = 0x18E;
// Highest mode that has a bit in kHandleModes: 0x18E has bits 1, 2, 3, 7 and 8 set. drawHandles
// compares against it before shifting, because a shift by 32 or more is undefined.
constexpr uint32_t kLastToolMode = 8;
// View flags of outputs.
constexpr uint16_t kWireFrame = 0x8000;
// Consulted for text frames without a stroke of their own; a stroked box shows its stroke whatever
// this flag says.
constexpr uint16_t kOutlines = 0x10;
// The hit-test mode that takes the outline only; a click (1) takes the
// whole shape.
constexpr uint32_t kTestOutline = 2;
// Handles are squares of this many device pixels across.
constexpr double kHandlePixels = 5.0;
// Both marks VLM_SetContainerFlags takes, bit 0 for the lines and bit 1 for the shape, since
// putting corners back can change either.
constexpr uint16_t kRecompose = 3;
constexpr int16_t kOnlyWhenWrapping = 1;

// The cast holds only for objects allocated with sizeof(Box), as draw_box and the duplicate event
// do. Nothing is checked here, so commands must test the kind first.
Box &boxOf(Object *object) { return *reinterpret_cast<Box *>(object); }

struct Point {
  COORD x, y;
};

// The corners in outline order: top-left, top-right, bottom-right, bottom-left.
void cornersOf(const Box &box, Point corners[4]) {
  corners[0] = {box.x1, box.y1};
  corners[1] = {box.x2, box.y1};
  corners[2] = {box.x2, box.y2};
  corners[3] = {box.x1, box.y2};
}

// Runs after a change of corners, because each turn is made about this centre; a box with a fixed
// centre keeps the one it has. The sum is taken in 64 bits so that two large coordinates cannot
// overflow, and the shift rounds down: -3 and 0 give -2.
void centreOnBox(Box &box) {
  if (box.object.flags & OBFLAG_FIXEDCENTER) return;
  box.object.centerx = static_cast<COORD>((int64_t(box.x1) + box.x2) >> 1);
  box.object.centery = static_cast<COORD>((int64_t(box.y1) + box.y2) >> 1);
}

// A copy of the map turned by the box's angles about a centre: it maps the
// box's own coordinates.
TM2D *turned(const TM2D *map, const Object &object, COORD cx, COORD cy) {
  // Without a map the turn is put on a newly made one. Either way the result belongs to the
  // caller, who has to free it, and it is null when it could not be made; the map passed in stays
  // unchanged.
  TM2D *copy = map ? TV_CloneTM2D(map) : TV_CreateTM2D(vlmApp);
  if (copy) TV_RotateTM2D(copy, object.angle1, 1000, object.angle2, 1000, cx, cy);
  return copy;
}

TM2D *turned(const TM2D *map, const Object &object) { return turned(map, object, object.centerx, object.centery); }

const TM2D *mapOf(const TagItem *tags) { return reinterpret_cast<const TM2D *>(tagData(tags, OBJTAG_TM2D)); }

TVD_Output *outputOf(const TagItem *tags) { return reinterpret_cast<TVD_Output *>(tagData(tags, OBJTAG_Output)); }

// ------------------------------------------------------------- undo

struct BoxRecord {
  // The object is kept by address, so a record is usable only while that object stays where it is.
  // The angles are not part of the record.
  Object *object;
  COORD x1, y1, x2, y2;
  CBBox coordbox, displaybox;
  COORD centerx, centery;
  uint8_t corners[BOX_CORNERS];
  COORD radii[BOX_CORNERS][2];
};

// Declared ahead because the two functions need each other: the capture registers undo_box, and
// undo_box captures again for redo.
int32_t undo_box(void *data, int32_t mode, UndoCapture *redo);

// No capture records nothing.
bool captureundo_box(Object *object, UndoCapture *capture) {
  // Answers true so that callers go on with their change; false is left for a record that could
  // not be added.
  if (!capture) return true;
  // Callers have to come here before they touch the box, since the record copies the values of
  // this moment.
  auto *record = static_cast<BoxRecord *>(VLM_AddToUndoCapture(capture, undo_box, sizeof(BoxRecord)));
  if (!record) return false;
  const Box &box = boxOf(object);
  *record = {object,          box.x1,          box.y1, box.x2, box.y2, object->coordbox, object->displaybox,
             object->centerx, object->centery, {},     {}};
  std::copy(std::begin(box.corners), std::end(box.corners), record->corners);
  // The radii are copied as one flat run of 2 * BOX_CORNERS values, a pair for each corner.
  std::copy(&box.radii[0][0], &box.radii[0][0] + 2 * BOX_CORNERS, &record->radii[0][0]);
  return true;
}

int32_t undo_box(void *data, int32_t mode, UndoCapture *redo) {
  // The record owns no further memory, so the other modes have nothing to do and succeed.
  if (mode != UNDO_TAKEBACK) return 1;
  const BoxRecord &record = *static_cast<BoxRecord *>(data);
  Object *object = record.object;
  // The present state has to be captured before it is overwritten below; it is what a redo brings
  // back. The same function serves both directions, each pass recording the opposite one.
  captureundo_box(object, redo);
  Box &box = boxOf(object);
  box.x1 = record.x1, box.y1 = record.y1, box.x2 = record.x2, box.y2 = record.y2;
  object->coordbox = record.coordbox;
  object->displaybox = record.displaybox;
  object->centerx = record.centerx;
  object->centery = record.centery;
  std::copy(std::begin(record.corners), std::end(record.corners), box.corners);
  std::copy(&record.radii[0][0], &record.radii[0][0] + 2 * BOX_CORNERS, &box.radii[0][0]);
  // A text frame that changes back needs its text laid out again; for other objects the call does
  // nothing.
  VLM_SetContainerFlags(object, kRecompose);
  VLM_DamageContainers(object, kOnlyWhenWrapping);
  return 1;
}

// ---------------------------------------------------------- geometry

int32_t bound(Object *object, const TM2D *map) {
  // Fails before anything is changed, which lets boundAfter pass on a parent map that could not be
  // made.
  if (!map) return 0;
  Box &box = boxOf(object);
  // Has to precede the turned map below, which takes its centre from the object.
  centreOnBox(box);
  // The box before its turn, with sides in order even when it was drawn backwards: x1 = 300 and x2
  // = 100 give left 100 and right 300. The handles are placed from it.
  object->coordbox = {std::min(box.x1, box.x2), std::min(box.y1, box.y2), std::max(box.x1, box.x2),
                      std::max(box.y1, box.y2)};
  TM2D *t = turned(map, *object);
  if (!t) return 0;
  VLM_ClearCBBox(&object->displaybox);
  Point corners[4];
  cornersOf(box, corners);
  // All four corners are needed, as a turn can make any of them the outermost one.
  for (Point &corner : corners) {
    TV_ApplyTM2D(t, &corner.x, &corner.y, corner.x, corner.y);
    VLM_AddCPointCBBox(&object->displaybox, corner.x, corner.y);
  }
  TV_FreeTM2D(t);
  // The whole weight is added on each side, so a display box from 100 to 200 with a weight of 20
  // runs from 80 to 220. inRange rejects by this box first, so it has to cover the stroke.
  const COORD weight = VLM_GetStrokeWeight(object, 0);
  object->displaybox.left -= weight;
  object->displaybox.top -= weight;
  object->displaybox.right += weight;
  object->displaybox.bottom += weight;
  return 1;
}

// With a map, the corners go through it turned by the box's angles;
// without one they are added as they are.
int32_t addCoordBox(Object *object, CBBox *box, const TM2D *map) {
  // The corners are added to what the box already holds, so a caller who wants this object alone
  // clears it first, as geometryWidth does.
  if (!box) return 0;
  TM2D *t = map ? turned(map, *object) : nullptr;
  // A map that could not be copied is a failure; going on would add the corners as if no map had
  // been asked for.
  if (map && !t) return 0;
  Point corners[4];
  cornersOf(boxOf(object), corners);
  for (Point &corner : corners) {
    if (t) TV_ApplyTM2D(t, &corner.x, &corner.y, corner.x, corner.y);
    VLM_AddCPointCBBox(box, corner.x, corner.y);
  }
  TV_FreeTM2D(t);
  return 1;
}

// Shifts the corners and both stored boxes but leaves the centre alone. For a turned box the
// display box is then right only if the centre moves equally or the bounds are computed again.
void moveBy(Object *object, COORD dx, COORD dy) {
  Box &box = boxOf(object);
  box.x1 += dx, box.x2 += dx, box.y1 += dy, box.y2 += dy;
  for (CBBox *b : {&object->coordbox, &object->displaybox}) {
    b->left += dx, b->right += dx, b->top += dy, b->bottom += dy;
  }
}

// With moveCentre the corners, centre and stored boxes move together, so no new bounds are needed.
// Without it the centre is left behind and the caller must compute the bounds afterwards, as the
// rotate event does through boundAfter.
int32_t nudge(Object *object, const TagItem *tags, bool moveCentre) {
  // Points to two coordinates, the horizontal offset and then the vertical one.
  const auto *offset = reinterpret_cast<const COORD *>(tagData(tags, OBJTAG_Data));
  if (!offset) return 0;
  if (!captureundo_box(object, reinterpret_cast<UndoCapture *>(tagData(tags, OBJTAG_Capture)))) return 0;
  moveBy(object, offset[0], offset[1]);
  if (moveCentre) {
    object->centerx += offset[0];
    object->centery += offset[1];
  }
  return 1;
}

// Bounds after a change: with the caller's map, else with the parent's.
int32_t boundAfter(Object *object, const TagItem *tags) {
  // The caller's map is borrowed and must not be freed here, while the parent's map below is made
  // for this call and is.
  if (const TM2D *map = mapOf(tags)) return bound(object, map);
  TM2D *map = VLM_CreateObjectParentPageTM2D(object);
  const int32_t answer = bound(object, map);
  TV_FreeTM2D(map);
  return answer;
}

// Two opposite corners are taken through the map and the turn, scaled there, and brought back
// through the inverse of a map turned about the scaled centre. The angles stay, so the result is
// still a rectangle. With no turn, a map that changes nothing and a doubling about the origin,
// corners 10,10 and 30,20 become 20,20 and 60,40, and the centre moves from 20,15 to 40,30.
int32_t scale(Object *object, const TagItem *tags) {
  const auto *s = reinterpret_cast<const TM2D *>(tagData(tags, OBJTAG_ScaleTM2D));
  const TM2D *map = mapOf(tags);
  if (!s || !map) return 0;
  if (!captureundo_box(object, reinterpret_cast<UndoCapture *>(tagData(tags, OBJTAG_Capture)))) return 0;
  Box &box = boxOf(object);
  TM2D *t1 = turned(map, *object);
  if (!t1) return 0;
  Point p1{}, p2{};
  TV_ApplyTM2D(t1, &p1.x, &p1.y, box.x1, box.y1);
  TV_ApplyTM2D(t1, &p2.x, &p2.y, box.x2, box.y2);
  TV_FreeTM2D(t1);
  TV_ApplyTM2D(s, &p1.x, &p1.y, p1.x, p1.y);
  TV_ApplyTM2D(s, &p2.x, &p2.y, p2.x, p2.y);
  // The centre has to be scaled before the second map is made, because that map turns about it;
  // with the old centre the inverse would put the corners elsewhere.
  TV_ApplyTM2D(s, &object->centerx, &object->centery, object->centerx, object->centery);
  TM2D *t2 = turned(map, *object);
  if (!t2) return 0;
  TV_InverseApplyTM2D(t2, &box.x1, &box.y1, p1.x, p1.y);
  TV_InverseApplyTM2D(t2, &box.x2, &box.y2, p2.x, p2.y);
  TV_FreeTM2D(t2);
  centreOnBox(box);
  return bound(object, map);
}

// ------------------------------------------------------------ hit test

// The hit rectangle's centre in the box's own frame, and how far around it
// the rectangle reaches.
bool hitCentre(Object *object, const CBBox &rect, double &x, double &y, double &reach) {
  // Given no map, this holds the box's turn alone, so the hit rectangle has to be in the
  // coordinates the turned box lies in.
  TM2D *t = turned(nullptr, *object);
  if (!t) return false;
  const double cx = (double(rect.left) + rect.right) / 2, cy = (double(rect.top) + rect.bottom) / 2;
  // Turning the hit point back lets inRange compare it with upright sides. Floating point keeps
  // the half units of the centre.
  TV_InverseApplyTM2DF(t, &x, &y, &cx, &cy);
  TV_FreeTM2D(t);
  // Half the longer side, used in both directions: a hit rectangle of 10 by 4 reaches 5 each way.
  // The rectangle itself is not turned, so this is a square about its centre.
  reach = std::max(double(rect.right) - rect.left, double(rect.bottom) - rect.top) / 2;
  return true;
}

int32_t inRange(Object *object, const TagItem *tags) {
  const auto *rect = reinterpret_cast<const CBBox *>(tagData(tags, OBJTAG_Box));
  // The output is required but nothing else is read from it here.
  if (!rect || !outputOf(tags)) return 0;
  const CBBox &d = object->displaybox;
  // Cheap rejection before a map is made; boxes that just touch go on to the exact test. It relies
  // on the display box being up to date.
  if (rect->right < d.left || rect->bottom < d.top || d.right < rect->left || d.bottom < rect->top) return 0;
  double x = 0, y = 0, reach = 0;
  if (!hitCentre(object, *rect, x, y, reach)) return 0;
  const Box &box = boxOf(object);
  const double left = std::min(box.x1, box.x2), right = std::max(box.x1, box.x2);
  const double top = std::min(box.y1, box.y2), bottom = std::max(box.y1, box.y2);
  // Only the low byte selects the test; higher bits are ignored.
  const uint32_t mode = tagData(tags, OBJTAG_Mode) & 0xFF;
  // In mode 0 a box that is stroked but not filled is taken by its outline, so a hit in its empty
  // middle passes through to what lies behind.
  const bool outline =
      mode == kTestOutline || (mode == 0 && (object->flags & OBFLAG_STROKED) && !(object->flags & OBFLAG_FILLED));
  // Half the stroke weight widens the band on both sides of the edge. For a box from 0 to 100 with
  // a reach of 2 and a weight of 6, the band runs from -5 to 105 outside and leaves out what lies
  // strictly between 5 and 95.
  if (outline) reach += VLM_GetStrokeWeight(object, 0) >> 1;
  const bool inOuter = x >= left - reach && x <= right + reach && y >= top - reach && y <= bottom + reach;
  if (!outline) return inOuter ? 1 : 0;
  // A box no wider or no higher than twice the reach has no inside left, so any point within the
  // outer limits hits it.
  const bool inInner = x > left + reach && x < right - reach && y > top + reach && y < bottom - reach;
  return inOuter && !inInner ? 1 : 0;
}

// ------------------------------------------------------------- drawing

// The output turned by the box's angles while it draws, as an object
// bracket turns it.
class TurnedOutput {
 public:
  // Turns the output's own transform in place and keeps a copy of the former one. Callers must
  // test ok() before drawing, since without a copy nothing is turned.
  TurnedOutput(TVD_Output *output, const Object &object) : output_(output) {
    TM2D *transform = reinterpret_cast<TM2D *>(TVD_GetOutputAttrTag(output, OUTATTR_Transform));
    saved_ = transform ? TV_CloneTM2D(transform) : nullptr;
    // The turn waits for the copy, because the destructor would have nothing to put back
    // otherwise.
    if (saved_) TV_RotateTM2D(transform, object.angle1, 1000, object.angle2, 1000, object.centerx, object.centery);
  }
  ~TurnedOutput() {
    // Runs on each way out of the drawing functions, failed calls included, so the next object
    // does not inherit this turn.
    if (saved_) TV_CopyTM2D(reinterpret_cast<TM2D *>(TVD_GetOutputAttrTag(output_, OUTATTR_Transform)), saved_);
    TV_FreeTM2D(saved_);
  }
  // Not copyable: two holders of the same saved map would both restore and free it.
  TurnedOutput(const TurnedOutput &) = delete;
  TurnedOutput &operator=(const TurnedOutput &) = delete;
  bool ok() const { return saved_ != nullptr; }

 private:
  TVD_Output *output_;
  TM2D *saved_;
};

// Adds a closed figure to the path without starting a new one, which is left to the caller;
// appendOutline depends on that. Three lines are drawn and the closing makes the fourth side.
bool outline(TVD_Output *output, const Box &box) {
  Point corners[4];
  cornersOf(box, corners);
  if (!TVD_Moveto(output, corners[0].x, corners[0].y)) return false;
  for (int i = 1; i < 4; ++i)
    if (!TVD_Lineto(output, corners[i].x, corners[i].y)) return false;
  return TVD_Closepath(output) != 0;
}

// Paints from back to front: the fill, then a frame's text, then the stroke or outline. Changing
// this order would let the fill cover the text.
int32_t refresh(Object *object, const TagItem *tags) {
  TVD_Output *output = outputOf(tags);
  if (!output) return 0;
  TurnedOutput turn(output, *object);
  if (!turn.ok()) return 0;
  const Box &box = boxOf(object);
  const auto view = static_cast<uint16_t>(TVD_GetOutputAttrTag(output, OUTATTR_DisplayFlags));
  const bool frame = object->flags & OBFLAG_TEXTFRAME;
  // A wire-frame view leaves out the fill, and further down it replaces the object's own stroke by
  // the wire-frame one, even on a box without a stroke.
  if ((object->flags & OBFLAG_FILLED) && !(view & kWireFrame)) {
    if (!VLM_BeginDrawObjectF(output, object) || !outline(output, box) || !VLM_EndDrawObjectF(output, object)) return 0;
  }
  // The answer is not looked at, so a frame whose text draws nothing still gets its stroke or
  // outline.
  if (frame) refresh_container(output, reinterpret_cast<void *>(tagData(tags, OBJTAG_Region)), object);
  if (view & kWireFrame) {
    VLM_SetWireFrameStroke(output);
    return TVD_Newpath(output) && outline(output, box) && TVD_Stroke(output) ? 1 : 0;
  }
  if (object->flags & OBFLAG_STROKED)
    return VLM_BeginDrawObjectS(output, object) && outline(output, box) && VLM_EndDrawObjectS(output, object) ? 1 : 0;
  if (frame && (view & kOutlines)) {
    VLM_SetSolidStroke(output);
    return TVD_Newpath(output) && outline(output, box) && TVD_Stroke(output) ? 1 : 0;
  }
  // A box with nothing to show in this view counts as drawn.
  return 1;
}

int32_t strokeOutline(Object *object, const TagItem *tags) {
  TVD_Output *output = outputOf(tags);
  if (!output) return 0;
  TurnedOutput turn(output, *object);
  if (!turn.ok()) return 0;
  // A mode other than 0 asks for the dashed line, and a missing tag or 0 for the simple one.
  if (tagData(tags, OBJTAG_Mode))
    VLM_SetDashedStroke(output);
  else
    VLM_SetSimpleStroke(output, 0xFFFF);
  return TVD_Newpath(output) && outline(output, boxOf(object)) && TVD_Stroke(output) ? 1 : 0;
}

// The eight handles: corners and edge middles of the unrotated box.
void handlePoints(const Object &object, Point points[8]) {
  // Taken from the stored coordinate box, whose sides are in order, so the first point is the top
  // left even when x1 is beyond x2. The bounds have to be current. The order runs clockwise from
  // there, and kHandleCodes is matched to it by index.
  const CBBox &b = object.coordbox;
  const COORD mx = static_cast<COORD>((int64_t(b.left) + b.right) >> 1);
  const COORD my = static_cast<COORD>((int64_t(b.top) + b.bottom) >> 1);
  const Point all[8] = {{b.left, b.top},     {mx, b.top},    {b.right, b.top},   {b.right, my},
                        {b.right, b.bottom}, {mx, b.bottom}, {b.left, b.bottom}, {b.left, my}};
  std::copy(std::begin(all), std::end(all), points);
}

int32_t drawHandles(Object *object, const TagItem *tags) {
  TVD_Output *output = outputOf(tags);
  const auto mode = static_cast<uint32_t>(tagData(tags, OBJTAG_Mode));
  if (!output) return 0;
  // A mode without handles is no failure. Mode 7 shifts 0x18E to 3, whose lowest bit is set, and
  // draws; mode 4 shifts it to 0x18, whose lowest bit is clear, and does not.
  if (mode > kLastToolMode || !((kHandleModes >> mode) & 1)) return 1;
  TurnedOutput turn(output, *object);
  if (!turn.ok()) return 0;
  double m[6] = {};
  TV_GetTM2DF(reinterpret_cast<TM2D *>(TVD_GetOutputAttrTag(output, OUTATTR_Transform)), m);
  // The length of the transformed unit step gives the device pixels per coordinate unit, whatever
  // the turn. At a scale of 0.01, half becomes 5 / 0.01 / 2 = 250 units, so a handle is 500 units
  // or 5 pixels across at any zoom. A scale of 0 would divide by zero and gives 0 instead.
  const double scale = std::hypot(m[0], m[1]);
  const auto half = static_cast<COORD>(scale > 0 ? kHandlePixels / scale / 2 : 0);
  Point points[8];
  handlePoints(*object, points);
  // All eight squares go into one path, which is filled once at the end.
  if (!TVD_Newpath(output)) return 0;
  for (const Point &p : points)
    if (!TVD_Moveto(output, p.x - half, p.y - half) || !TVD_Lineto(output, p.x + half, p.y - half) ||
        !TVD_Lineto(output, p.x + half, p.y + half) || !TVD_Lineto(output, p.x - half, p.y + half) ||
        !TVD_Closepath(output))
      return 0;
  return TVD_Fill(output) ? 1 : 0;
}

// Neither starts nor paints a path, so the outline joins whatever the caller is collecting. With
// needsMode the mode tag has to be present, though its value is not read.
int32_t appendOutline(Object *object, const TagItem *tags, bool needsMode) {
  TVD_Output *output = outputOf(tags);
  if (!output || (needsMode && !TV_FindTagItem(OBJTAG_Mode, tags))) return 0;
  TurnedOutput turn(output, *object);
  return turn.ok() && outline(output, boxOf(object)) ? 1 : 0;
}

// The handle codes of the eight handles, in handlePoints' order: the edges
// each moves (1 top, 2 right, 4 bottom, 8 left).
constexpr uint32_t kHandleCodes[8] = {9, 1, 3, 2, 6, 4, 12, 8};

// Answers the code of the handle inside the rectangle, or 0 for none. With a top-left handle
// mapped to 100,100 and a rectangle from 98 to 102 both ways, the answer is 9, top and left
// together.
uint32_t pointGrab(Object *object, const TagItem *tags) {
  const auto *rect = reinterpret_cast<const CBBox *>(tagData(tags, OBJTAG_Box));
  const TM2D *map = mapOf(tags);
  if (!rect || !map) return 0;
  TM2D *t = turned(map, *object);
  if (!t) return 0;
  Point points[8];
  handlePoints(*object, points);
  uint32_t code = 0;
  // Stops at the first handle found, so on a box small enough for several to lie in the rectangle,
  // the earlier one in handlePoints' order wins.
  for (int i = 0; i < 8 && !code; ++i) {
    Point p = points[i];
    TV_ApplyTM2D(t, &p.x, &p.y, p.x, p.y);
    if (p.x >= rect->left && p.x <= rect->right && p.y >= rect->top && p.y <= rect->bottom) code = kHandleCodes[i];
  }
  TV_FreeTM2D(t);
  return code;
}

uintptr_t callback(Object *object, const TagItem *tags) {
  auto fn = reinterpret_cast<ObjectCallback>(tagData(tags, OBJTAG_Callback));
  // The function gets the same tags, so it can read further values from them. Its answer passes
  // through 32 unsigned bits: -1 comes back as 4294967295 and is not sign-extended on a 64-bit
  // platform.
  return fn ? static_cast<uint32_t>(fn(object, tags)) : 0;
}

// -------------------------------------------------------------- commands

// The four coordinates that follow the command's name or a keyword.
bool readCorners(Object *object, char **words, Point &first, Point &second) {
  // Reads four words without knowing how many there are, so callers check first: draw_box through
  // kDrawWords, edit_box through the 4 it gives hasKeyword. The corners are kept as typed, without
  // putting them in order.
  first = {VLM_AtoObjectHC(object, words[0], nullptr, nullptr), VLM_AtoObjectVC(object, words[1], nullptr, nullptr)};
  second = {VLM_AtoObjectHC(object, words[2], nullptr, nullptr), VLM_AtoObjectVC(object, words[3], nullptr, nullptr)};
  return true;
}

// With no map the turn is left out, so this is the box's own width, and it is not negative when
// the corners are reversed.
COORD geometryWidth(Object *object) {
  CBBox box;
  VLM_ClearCBBox(&box);
  addCoordBox(object, &box, nullptr);
  return TV_DiffCOORD(box.right, box.left);
}

// New corners: they keep the place a turn about the old centre showed
// them at; ADJUST moves them so that a turned box keeps its opposite
// handle still.
void placeCorners(Object *object, char **position, bool adjust, UndoCapture *capture) {
  Box &box = boxOf(object);
  // Has to be taken before the corners change; the last line needs both widths to scale a text
  // frame's columns.
  const COORD oldWidth = geometryWidth(object);
  TM2D *map = VLM_CreateObjectParentTM2D(object);
  Point first{}, second{};
  readCorners(object, position, first, second);
  Point p = first;
  // Finds where the first new corner appears while the box still turns about its old centre. This
  // has to happen before centreOnBox moves that centre.
  if (TM2D *before = turned(map, *object)) {
    TV_ApplyTM2D(before, &p.x, &p.y, first.x, first.y);
    TV_FreeTM2D(before);
  }
  box.x1 = first.x, box.y1 = first.y, box.x2 = second.x, box.y2 = second.y;
  centreOnBox(box);
  // The new centre would make the first corner appear at q, so corners and centre are shifted by p
  // - q. Take a box from 0,0 to 100,100 turned half round and given 0,0 to 200,100, with a map
  // that changes nothing: p is 100,100 and q is 200,100, so the box moves 100 to the left. With a
  // fixed centre both points agree and nothing moves.
  if (adjust) {
    Point q = first;
    if (TM2D *after = turned(map, *object)) {
      TV_ApplyTM2D(after, &q.x, &q.y, first.x, first.y);
      TV_FreeTM2D(after);
    }
    box.x1 += p.x - q.x, box.x2 += p.x - q.x;
    box.y1 += p.y - q.y, box.y2 += p.y - q.y;
    centreOnBox(box);
  }
  TV_FreeTM2D(map);
  // Does nothing for a box that is not a text frame. The shift above does not affect the width.
  VLM_ScaleContainer(object, geometryWidth(object), oldWidth, capture);
}

bool fillPosition(MacroArray *array, Object *object) {
  const Box &box = boxOf(object);
  // These are the stored corners in the order POSITION takes them, so a box drawn from right to
  // left answers a LEFT beyond its RIGHT. The first entry that fails ends the filling.
  return VLM_AddMacroArrayObjectHCOORD(array, "LEFT", object, box.x1) &&
         VLM_AddMacroArrayObjectVCOORD(array, "TOP", object, box.y1) &&
         VLM_AddMacroArrayObjectHCOORD(array, "RIGHT", object, box.x2) &&
         VLM_AddMacroArrayObjectVCOORD(array, "BOTTOM", object, box.y2);
}

constexpr int32_t kDrawWords = 5;  // the name and four coordinates

}  // namespace

// The events a box serves; the others answer 0.
// STAND-IN: boxes
uintptr_t objectevent_box(Object *object, uint32_t event, const TagItem *tags) {
  if (!object) return 0;
  switch (event) {
    case OBJEVENT_OBJECTCALLBACK: return callback(object, tags);
    case OBJEVENT_DELETE: return 1;
    case OBJEVENT_DUPLICATE:
      // The size given is that of the whole box, so that the copy also has the fields after the
      // common object part. The mode is 1 when the tag is missing.
      return reinterpret_cast<uintptr_t>(duplicateOBJECT(reinterpret_cast<void *>(tagData(tags, OBJTAG_Parent)), object,
                                                         sizeof(Box), static_cast<int16_t>(tagData(tags, OBJTAG_Mode, 1)),
                                                         reinterpret_cast<UndoCapture *>(tagData(tags, OBJTAG_Capture))));
    case OBJEVENT_GETTM2D: {
      auto *map = reinterpret_cast<TM2D *>(tagData(tags, OBJTAG_TM2D));
      if (!map) return 0;
      // Turns the caller's own map in place, where turned() would make a copy.
      TV_RotateTM2D(map, object->angle1, 1000, object->angle2, 1000, object->centerx, object->centery);
      return 1;
    }
    case OBJEVENT_SETOUTPUTTM2D: {
      TVD_Output *output = outputOf(tags);
      auto *transform = output ? reinterpret_cast<TM2D *>(TVD_GetOutputAttrTag(output, OUTATTR_Transform)) : nullptr;
      if (!transform) return 0;
      // The output stays turned after this event, unlike with TurnedOutput, so putting its
      // transform back is up to the caller.
      TV_RotateTM2D(transform, object->angle1, 1000, object->angle2, 1000, object->centerx, object->centery);
      return 1;
    }
    case OBJEVENT_BOUND: return bound(object, mapOf(tags));
    case OBJEVENT_DISPLAYBBOX: {
      auto *box = reinterpret_cast<CBBox *>(tagData(tags, OBJTAG_Box));
      if (!box) return 0;
      // Uses the stored display box, so the object has to have been bounded since its last change.
      VLM_AddCBBoxCBBox(box, &object->displaybox);
      return 1;
    }
    case OBJEVENT_COORDBBOX:
      return addCoordBox(object, reinterpret_cast<CBBox *>(tagData(tags, OBJTAG_Box)), mapOf(tags));
    case OBJEVENT_INRANGE: return inRange(object, tags);
    case OBJEVENT_GETSELECTION: {
      auto *list = reinterpret_cast<List *>(tagData(tags, OBJTAG_Data));
      if (!list) return 0;
      // The event answers 1 whether or not the box was hit; a hit shows only in the list.
      if (inRange(object, tags)) VLM_AddObjectToOBList(list, object);
      return 1;
    }
    case OBJEVENT_ROTATE: return nudge(object, tags, false) ? boundAfter(object, tags) : 0;
    case OBJEVENT_NUDGE: return nudge(object, tags, true);
    case OBJEVENT_SCALE: return scale(object, tags);
    case OBJEVENT_REFRESH: return refresh(object, tags);
    case OBJEVENT_OUTLINE: return strokeOutline(object, tags);
    case OBJEVENT_DRAWHANDLES: return drawHandles(object, tags);
    case OBJEVENT_TOPATH: return appendOutline(object, tags, true);
    case OBJEVENT_FILLPATH:
    case OBJEVENT_STROKEPATH: return appendOutline(object, tags, false);
    case OBJEVENT_LOADED:
      // Bounds are computed again on loading only for objects marked as stale; the others keep the
      // ones they came with.
      if (!(object->flags & OBFLAG_STALEBOUNDS)) return 1;
      object->flags &= ~OBFLAG_STALEBOUNDS;
      return bound(object, mapOf(tags));
    case OBJEVENT_POINTGRAB: return pointGrab(object, tags);
    default: return 0;
  }
}

// DrawBox x1 y1 x2 y2: a stroked box with the default paint, alone
// selected; its id is the result.
// STAND-IN: boxes
int32_t draw_box(int32_t count, char **words) {
  // The count includes the command's name, so four coordinates need five words.
  if (count < kDrawWords) return SetError(vlmApp, ERR_INVALIDPARAMETER, 0, ERRSTR_INVALIDPARAMETER);
  void *parent = VLM_GetObjectParent(count, words);
  if (!parent) return 0;
  UndoCapture *capture = VLM_BeginUndoCapture(VLM_ParentDOC(parent), programText(STR_UNDO_DRAWBOX));
  if (!capture) return 0;
  Object *object = VLM_DrawObjectPG(parent, count, words, sizeof(Box), capture);
  // Once the capture has begun, each way out has to abort or end it; here nothing was drawn, so it
  // is aborted.
  if (!object) {
    VLM_AbortUndoCapture(capture);
    return 0;
  }
  object->kind = KIND_BOX;
  object->flags |= OBFLAG_STROKED;
  Box &box = boxOf(object);
  Point first{}, second{};
  // Skips the command's name, so the first coordinate is words[1].
  readCorners(object, words + 1, first, second);
  box.x1 = first.x, box.y1 = first.y, box.x2 = second.x, box.y2 = second.y;
  VLM_SetDefaultFSD(object);
  const int32_t drawn = VLM_ObjectDrawn(object, capture);
  VLM_EndUndoCapture(capture);
  return drawn;
}

// EditBox [POSITION x1 y1 x2 y2 [ADJUST]] and the common keywords.
// STAND-IN: boxes
int32_t edit_box(int32_t count, char **words) {
  Object *object = VLM_GetObjectCV(count, words, KIND_BOX);
  if (!object) return 0;
  UndoCapture *capture = VLM_BeginObjectEdit(object);
  if (!capture) return 0;
  VLM_SetObjectAttrCV(object, count, words);
  // Has to come before placeCorners, whose new corners and centre this record takes back.
  if (!captureundo_box(object, capture)) {
    VLM_AbortObjectEdit(object, capture);
    return 0;
  }
  if (hasKeyword(count, words, "POSITION", 4)) {
    const int32_t at = TV_FindArg(count, words, "POSITION");
    // The coordinates begin one word after the keyword: in EditBox POSITION 1 2 3 4 the keyword is
    // word 1 and the first coordinate word 2.
    placeCorners(object, words + at + 1, hasKeyword(count, words, "ADJUST"), capture);
  }
  return VLM_EndObjectEdit(object, capture);
}

// GetBox [POSITION variable] and the words of every Get command; the box's
// id is the result.
// STAND-IN: boxes
int32_t get_box(int32_t count, char **words) {
  Object *object = VLM_GetObject(count, words);
  if (!object) return 0;
  // The lookup above is not given a kind, so it is tested here before fillPosition reads the
  // object as a box.
  if (object->kind != KIND_BOX) return SetError(vlmApp, ERR_NOBOX, 0, ERRSTR_NOBOX);
  if (const char *name = keywordValue(count, words, "POSITION")) {
    MacroArray *array = TV_BeginMacroArray(vlmApp);
    // Each step runs only if the one before succeeded, and the array is freed afterwards in either
    // case.
    const bool set = array && fillPosition(array, object) && TV_SetMacroVarArray(vlmApp, name, array);
    TV_FreeMacroArray(array);
    if (!set) return 0;
  }
  return TV_SetCmdResultInt(vlmApp, static_cast<int32_t>(object->id));
}

// Applies the tags a plug-in sets on one of the boxes: the kind's
// own, then the common ones. Until the kind exists nothing is applied, and
// the plug-in is told so.
// STAND-IN: boxes
int32_t Mset_boxattr(Object *, const TagItem *) { return 0; }

// Answers the tags a plug-in asks of one of the boxes: the kind's
// own, then the common ones. Until the kind exists nothing is answered,
// and the plug-in is told so.
// STAND-IN: boxes
int32_t Mget_boxattr(void *, const TagItem *) { return 0; }
