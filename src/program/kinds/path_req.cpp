// Reshaping paths with the mouse: a press on a path an object holds picks
// a point, a handle or nothing; the point drag moves every selected point,
// the handle drag sets a point's control points and join. The feedback is
// drawn in complement mode while the mouse moves; the document changes
// only by the command built when the button goes up.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <string>
#include <unordered_set>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"  // for Document
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "windows/windows.h"

using namespace talvenor::vlm;

namespace {

constexpr int32_t kReshapeDragMode = 119;
// Both tests against this use <=, so a pointer 3 pixels off on either axis still counts as not
// moved and 4 pixels is the first that does. It also decides when a dragged handle is near enough
// to its anchor to be retracted.
constexpr int32_t kReshapeThreshold = 3;
constexpr uint16_t kHandlePointer = 20;
constexpr uint16_t kSolidLine = 0xFFFF;
constexpr int32_t kHandleHalf = 2;  // pixels from a handle mark's middle to its sides
// Holding one of these keeps a handle from being retracted even when the pointer is on the anchor.
constexpr uint16_t kAnyQualifier = QUAL_OPTION | QUAL_SHIFT | QUAL_CONTROL;
// The edit palette's fields for the point and its two handles, in pairs of across and down as
// showPalettePair takes them.
constexpr uint16_t kAnchorX = 10, kAnchorY = 12, kBeforeX = 14, kBeforeY = 16, kAfterX = 18, kAfterY = 20;

// A segment beside the grabbed point, in path coordinates: before the
// point p[0] is its start and p[3] the point; after it p[0] is the point
// and p[3] its end. p[1] and p[2] are a curve's controls.
struct Segment {
  uint16_t kind = 0;  // 0 none, 2 line, 3 curve, 7 closecurve
  uint32_t offset = 0;
  COORD p[4][2] = {};
};

// False for a line and for an empty segment (kind 0), so it is the test to make before p[1] and
// p[2] are read as controls.
bool curved(const Segment &s) { return s.kind == PATH_CURVETO || s.kind == PATH_CLOSECURVE; }

enum class DragKind { Point = 0, Incoming = 1, Outgoing = 2 };

// Allocated at the press and reached through the window's dragdata until finish deletes it. It
// owns map, its own clone, but neither the object nor the path; both can vanish during the drag,
// which is why dragValid comes before they are used.
struct ReshapeDrag {
  Object *object = nullptr;
  // Kept beside the pointer so the object can be looked up again without following a pointer that
  // may be dead.
  uint32_t id = 0;
  MHandle path = nullptr;
  int32_t length = 0;   // the path's length at the press: a script that changes it ends the drag
  TM2D *map = nullptr;  // path to window page, as at the press
  DragKind kind = DragKind::Point;
  // Goes from pressed to dragging once the pointer passes the threshold and does not go back.
  // Feedback is drawn and a command is issued only in the dragging state.
  int32_t state = drag::kDragPressed;
  // Window pixels of the press, the middle of the threshold's square.
  int32_t click[2] = {};
  COORD press[2] = {}, current[2] = {};
  Segment before, after;
  // In path coordinates; draggedAnchor is the same point on the page.
  COORD anchor[2] = {};
  // smooth is the join taken at the press, which Option inverts during the drag. oppositeChanged
  // is set once the smooth rule has moved the other handle, and is not cleared again.
  bool smooth = false, oppositeChanged = false, retract = false;
  COORD incoming[2] = {}, outgoing[2] = {};  // page positions
  COORD draggedAnchor[2] = {};
  uint16_t qualifiers = 0;
};

ReshapeDrag *recordOf(DWindow *window) { return window ? static_cast<ReshapeDrag *>(window->dragdata) : nullptr; }

void copyPoint(COORD to[2], COORD x, COORD y) { to[0] = x, to[1] = y; }

void toPage(const TM2D *map, const COORD in[2], COORD out[2]) { TV_ApplyTM2D(map, &out[0], &out[1], in[0], in[1]); }

// Takes a path point through the page to the window; the two steps are separate because
// drag::toPixels expects page positions.
void pixelOf(DWindow *window, const TM2D *map, const COORD point[2], int32_t pixel[2]) {
  COORD page[2] = {};
  toPage(map, point, page);
  drag::toPixels(window, page[0], page[1], pixel);
}

// Whether the object the drag began on still holds the path as it was: a
// script run during the drag may have deleted the object or its points.
bool dragValid(const ReshapeDrag &r) {
  // The id is looked up first and the found pointer only compared. The path is read second,
  // because its handle means something only while the object that holds it still exists.
  if (objectOfId(std::to_string(r.id).c_str()) != r.object) return false;
  return VLM_GetPathLength(r.path) == r.length;
}

// ----------------------------------------------------------- feedback

// One path as window pixels with the given points moved by the page
// offset: the selected anchors, the control before each (its curve's
// second) and the control after it (the next curve's first; a closing
// curve's second follows the subpath's moveto).
void drawMovedPath(DWindow *window, MHandle path, const TM2D *map, const std::unordered_set<uint32_t> &selected,
                   const COORD offset[2], bool bracket) {
  // Drawing is by complement, so a second call with the same offset, selection and map takes the
  // path off the screen again.
  const PathSpan span = pathSpan(path);
  if (!span.begin) return;
  std::vector<int32_t> line;
  int32_t start[2] = {}, last[2] = {};
  // Whether the subpath's start and the last point are moving: a curve's first control goes with
  // the point before it, and a closing curve's second control with the start.
  bool startMoved = false, lastMoved = false;
  // The offset is added after the map because it is in page units; objects turned or scaled
  // differently then all move by the same distance on the page. The sum is made in 64 bits and
  // saturated, so a point near the coordinate limit stops there and does not wrap.
  auto pixel = [&](COORD x, COORD y, bool moved, int32_t out[2]) {
    COORD page[2] = {};
    TV_ApplyTM2D(map, &page[0], &page[1], x, y);
    if (moved) page[0] = saturate(int64_t{page[0]} + offset[0]), page[1] = saturate(int64_t{page[1]} + offset[1]);
    drag::toPixels(window, page[0], page[1], out);
  };
  // The vector holds x and y in turn, so 4 numbers are two points. A moveto with nothing after it
  // leaves 2 and draws nothing.
  auto flush = [&] {
    if (line.size() >= 4) drag::xorPolyline(window, line.data(), line.size() / 2, kSolidLine, bracket);
    line.clear();
  };
  // Stops at the first element that is not whole, so coordinates are not read past the end of the
  // path.
  for (const uint8_t *at = span.begin; at < span.end && wholePathElement(at, span.end);
       at = nextPathElement(at, span.end)) {
    const uint32_t offsetOf = static_cast<uint32_t>(at - span.begin);
    const bool moved = selected.count(offsetOf) != 0;
    const uint16_t kind = pathElementType(at) & PATH_TYPEMASK;
    int32_t p[2] = {}, c1[2] = {}, c2[2] = {};
    switch (kind) {
      case PATH_MOVETO:
        // The previous subpath is drawn first; otherwise a stroke would join its end to the new
        // start.
        flush();
        pixel(pathCoord(at, 0), pathCoord(at, 1), moved, p);
        std::copy(p, p + 2, start);
        std::copy(p, p + 2, last);
        startMoved = lastMoved = moved;
        line.assign(p, p + 2);
        break;
      case PATH_LINETO:
        pixel(pathCoord(at, 0), pathCoord(at, 1), moved, p);
        line.insert(line.end(), p, p + 2);
        std::copy(p, p + 2, last);
        lastMoved = moved;
        break;
      case PATH_CURVETO:
        pixel(pathCoord(at, 0), pathCoord(at, 1), lastMoved, c1);
        pixel(pathCoord(at, 2), pathCoord(at, 3), moved, c2);
        pixel(pathCoord(at, 4), pathCoord(at, 5), moved, p);
        // appendCurvePixels leaves out the curve's start, so that point has to be in the line
        // already. The line is empty here only when no moveto came before.
        if (line.empty()) line.assign(last, last + 2);
        appendCurvePixels(line, last, c1, c2, p);
        std::copy(p, p + 2, last);
        lastMoved = moved;
        break;
      case PATH_CLOSECURVE:
        pixel(pathCoord(at, 0), pathCoord(at, 1), lastMoved, c1);
        pixel(pathCoord(at, 2), pathCoord(at, 3), startMoved, c2);
        if (line.empty()) line.assign(last, last + 2);
        appendCurvePixels(line, last, c1, c2, start);
        std::copy(start, start + 2, last);
        break;
      case PATH_CLOSEPATH:
        // The closing edge is a straight stroke back to the start, which already carries the
        // offset if the moveto is selected.
        line.insert(line.end(), start, start + 2);
        std::copy(start, start + 2, last);
        break;
      default: break;
    }
  }
  flush();
}

// The selected point offsets of the object's entry in its document's
// selection.
std::unordered_set<uint32_t> selectedOffsets(OBEntry *entry) {
  std::unordered_set<uint32_t> offsets;
  // A point part's value is the byte offset of its element in the path, the same number
  // drawMovedPath works out from its walk. A null entry gives an empty set.
  for (OBPart *part = entry ? VLM_FirstPart(entry, OBPART_POINT) : nullptr; part; part = VLM_NextPart(part))
    offsets.insert(static_cast<uint32_t>(part->value));
  return offsets;
}

// Must be called in pairs around a change to r.current: the first call erases the old picture and
// the second draws the new one. Before the threshold is passed it draws nothing, so the call ahead
// of the first real move has nothing to erase.
void pointFeedback(DWindow *window, const ReshapeDrag &r, bool bracket) {
  if (r.state != drag::kDragDragging || !window->document) return;
  // Measured from the anchor, not from the press. With the anchor at page x 1000, the press at
  // 1010 and the pointer now at 1360, the offset is 360 and the anchor lands on the pointer.
  const COORD offset[2] = {saturate(int64_t{r.current[0]} - r.draggedAnchor[0]),
                           saturate(int64_t{r.current[1]} - r.draggedAnchor[1])};
  OBEntry *cursor = nullptr;
  for (Object *object = VLM_FirstObject(window->document->selection, &cursor); object;
       object = VLM_NextObject(&cursor)) {
    // Objects selected as a whole, with no point parts, are not reshaped and get no feedback.
    if (!cursor || !VLM_FirstPart(cursor, OBPART_POINT)) continue;
    const std::unordered_set<uint32_t> selected = selectedOffsets(cursor);
    // The pressed object uses the path and map recorded at the press, so it is drawn whatever its
    // kind.
    if (object == r.object) {
      drawMovedPath(window, r.path, r.map, selected, offset, bracket);
      continue;
    }
    // Other kinds' paths are passed over: only path objects are mapped
    // here besides the object pressed.
    if (object->kind != KIND_PATH) continue;
    TM2D *map = pathReshapeMap(object);
    if (!map) continue;
    drawMovedPath(window, reinterpret_cast<PathObj *>(object)->path, map, selected, offset, bracket);
    // The map was made for this one drawing and belongs to this function.
    TV_FreeTM2D(map);
  }
}

// Each side stops one pixel short of the next corner, so no corner is complemented twice and left
// blank. For a mark at (10, 10) the strokes are (8,8) to (11,8), (12,8) to (12,11), (12,12) to
// (9,12) and (8,12) to (8,9).
void handleMark(DWindow *window, const int32_t at[2], bool bracket) {
  const int32_t l = at[0] - kHandleHalf, t = at[1] - kHandleHalf, rr = at[0] + kHandleHalf, b = at[1] + kHandleHalf;
  const int32_t sides[] = {l, t, rr - 1, t, rr, t, rr, b - 1, rr, b, l + 1, b, l, b, l, t + 1};
  for (size_t side = 0; side < 4; ++side) drag::xorPolyline(window, sides + 4 * side, 2, kSolidLine, bracket);
}

// A line has no handles and does not change while a handle is dragged, so the one already on the
// page is enough.
void drawSegment(DWindow *window, const ReshapeDrag &r, const Segment &s, bool bracket) {
  if (!curved(s)) return;
  int32_t p[4][2] = {};
  for (int i = 0; i < 4; ++i) pixelOf(window, r.map, s.p[i], p[i]);
  std::vector<int32_t> line(p[0], p[0] + 2);
  appendCurvePixels(line, p[0], p[1], p[2], p[3]);
  drag::xorPolyline(window, line.data(), line.size() / 2, kSolidLine, bracket);
  handleMark(window, p[1], bracket);
  handleMark(window, p[2], bracket);
}

// Like pointFeedback, this erases when it is called again with the segments unchanged, so it has
// to run before they are altered and once more after.
void handleFeedback(DWindow *window, const ReshapeDrag &r, bool bracket) {
  if (r.state != drag::kDragDragging) return;
  drawSegment(window, r, r.before, bracket);
  drawSegment(window, r, r.after, bracket);
}

// The anchor's mark while the dragged handle is to be retracted.
void anchorMark(DWindow *window, const ReshapeDrag &r, bool bracket) {
  int32_t p[2] = {};
  pixelOf(window, r.map, r.anchor, p);
  handleMark(window, p, bracket);
  // The bar reaches 2 pixels beyond the mark on both sides, from 6 to 14 for a point at 10, which
  // tells it from an ordinary handle mark.
  const int32_t cross[] = {p[0] - kHandleHalf - 2, p[1], p[0] + kHandleHalf + 2, p[1]};
  drag::xorPolyline(window, cross, 2, kSolidLine, bracket);
}

// Page positions are turned into text through the object, across and down separately. Without an
// edit palette there is nothing to show and the drag goes on.
void showPalettePair(Object *object, uint16_t xid, uint16_t yid, const COORD page[2]) {
  WindowHandle *palette = windows::editpaletteWindow();
  if (!palette) return;
  char text[TV_CTOA_SIZE + 16];
  VLM_DWObjectHCtoA(object, page[0], text);
  TV_SetReqObjAttr(palette, xid, CTRLATTR_String, text, TAG_END);
  VLM_DWObjectVCtoA(object, page[1], text);
  TV_SetReqObjAttr(palette, yid, CTRLATTR_String, text, TAG_END);
}

// ------------------------------------------------------ following

// The snapped pointer as the current point; false while the drag has not
// gone more than 3 pixels from the press.
bool followPointer(DWindow *window, ReshapeDrag &r, const WinMsg *message) {
  // The current point and qualifiers are updated even when the result is false.
  drag::toLayout(window, message->x, message->y, r.current);
  VLM_SnapPoint(window, r.current);
  r.qualifiers = message->qualifiers;
  // The distance is taken from the snapped point, not the raw pointer. With the press at pixel
  // 100, a point snapped to 103 leaves the drag waiting and 104 starts it. The test is skipped
  // from then on, so a drag brought back to its start is still a drag.
  if (r.state != drag::kDragDragging) {
    int32_t pixel[2] = {};
    drag::toPixels(window, r.current[0], r.current[1], pixel);
    if (std::llabs(int64_t{pixel[0]} - r.click[0]) <= kReshapeThreshold &&
        std::llabs(int64_t{pixel[1]} - r.click[1]) <= kReshapeThreshold)
      return false;
    r.state = window->dragstate = drag::kDragDragging;
  }
  VLM_OnScreen(window, r.current[0], r.current[1]);
  return true;
}

// Erase, follow, draw, in that order. When followPointer returns false the drag has not started,
// so the first pointFeedback drew nothing and the early return leaves nothing half erased.
void reshapepath_mm(DWindow *window, const WinMsg *message) {
  ReshapeDrag &r = *recordOf(window);
  pointFeedback(window, r, true);
  if (!followPointer(window, r, message)) return;
  pointFeedback(window, r, true);
  showPalettePair(r.object, kAnchorX, kAnchorY, r.current);
}

// A position at the anchor plus (d cos a, -d sin a), the angle a that of
// the direction from `from` to the anchor.
void along(const COORD anchor[2], const COORD from[2], COORD d, COORD out[2]) {
  // The result lies beyond the anchor, on the side away from `from`. With `from` at (40, 100), the
  // anchor at (100, 100) and d 30 it is (130, 100). A distance of 0 gives the anchor itself.
  const int32_t angle = TV_CalcAngleCOORD(from[0], from[1], anchor[0], anchor[1]);
  int16_t sine = 0, cosine = 0;
  TV_GetSinCos(angle, &sine, &cosine);
  out[0] = saturate(int64_t{anchor[0]} + TV_RotateXCOORD(d, cosine, 0, 0));
  out[1] = saturate(int64_t{anchor[1]} + TV_RotateYCOORD(0, 0, d, sine));
}

// Option inverts the join found at the press: a smooth point becomes a corner and a corner becomes
// smooth. The qualifiers are the latest ones followPointer stored, so the key can be pressed or
// let go in the middle of a drag.
bool smoothNow(const ReshapeDrag &r) { return r.smooth != ((r.qualifiers & QUAL_OPTION) != 0); }

// Moves the dragged handle to the pointer, then applies the smooth rule to it or to the opposite
// handle, and last works out the page positions that the palette and the final command use.
void reshapecurvehandle_mm(DWindow *window, const WinMsg *message, bool redraw) {
  ReshapeDrag &r = *recordOf(window);
  if (redraw) handleFeedback(window, r, true);
  if (!followPointer(window, r, message)) {
    if (redraw) handleFeedback(window, r, true);
    return;
  }
  // Retracted while no qualifier is held and the pointer is on the anchor.
  int32_t anchorPixel[2] = {};
  pixelOf(window, r.map, r.anchor, anchorPixel);
  // Tested on the raw pointer, not the snapped point, so a grid near the anchor cannot cause or
  // prevent a retraction.
  const bool retract = !(message->qualifiers & kAnyQualifier) &&
                       std::llabs(int64_t{message->x} - anchorPixel[0]) <= kReshapeThreshold &&
                       std::llabs(int64_t{message->y} - anchorPixel[1]) <= kReshapeThreshold;
  // A mark in complement mode flips at each drawing, so it is drawn when the state changes and not
  // at each move.
  if (retract != r.retract) {
    anchorMark(window, r, true);
    r.retract = retract;
  }
  COORD own[2] = {r.current[0], r.current[1]};
  // The segments are in path coordinates while the pointer is on the page, so it goes back through
  // the map before it is stored in them.
  TV_InverseApplyTM2D(r.map, &own[0], &own[1], r.current[0], r.current[1]);
  const bool incoming = r.kind == DragKind::Incoming;
  // The incoming handle is the second control of the segment before the anchor, p[2]; the outgoing
  // one is the first control of the segment after it, p[1]. These references point into the
  // record, so writing through them changes what handleFeedback draws.
  Segment &mine = incoming ? r.before : r.after;
  Segment &other = incoming ? r.after : r.before;
  COORD *dragged = incoming ? mine.p[2] : mine.p[1];
  COORD *opposite = incoming ? other.p[1] : other.p[2];
  // Follows the pointer freely; beside a line with a smooth join the next step overrides this
  // position.
  copyPoint(dragged, own[0], own[1]);
  if (smoothNow(r)) {
    if (other.kind == PATH_LINETO) {
      // On the line's continuation through the anchor, at the same distance.
      const COORD *far = incoming ? other.p[3] : other.p[0];
      // A line cannot turn, so the dragged handle gives way. With the anchor at (100, 100), the
      // line's far end at (40, 100) and the pointer at (130, 140), the distance is 50 and the
      // handle goes to (150, 100).
      const COORD d = TV_CalcDistanceCOORD(r.anchor[0], r.anchor[1], own[0], own[1]);
      along(r.anchor, far, d, dragged);
    } else if (curved(other)) {
      // Control mirrors the dragged handle in both direction and length: with the anchor at 100
      // and the handle at 130, the opposite one goes to 70.
      if (message->qualifiers & QUAL_CONTROL) {
        copyPoint(opposite, saturate(2 * int64_t{r.anchor[0]} - own[0]), saturate(2 * int64_t{r.anchor[1]} - own[1]));
      } else {
        // Without Control the opposite handle keeps its length and only turns. With the anchor at
        // (100, 100), the dragged handle at (130, 140) and the opposite one 20 away, it goes to
        // about (88, 84). An opposite handle lying on the anchor has length 0 and stays there.
        const COORD d = TV_CalcDistanceCOORD(r.anchor[0], r.anchor[1], opposite[0], opposite[1]);
        along(r.anchor, own, d, opposite);
      }
      // Stays set even if Option later turns the smooth rule off: the opposite handle keeps its
      // moved place in the segment, and the command must then carry it.
      r.oppositeChanged = true;
    }
  }
  // Both sides are computed, since the smooth rule may have moved the opposite handle as well. The
  // command and the palette read these page positions, not the segments.
  if (curved(r.before)) toPage(r.map, r.before.p[2], r.incoming);
  if (curved(r.after)) toPage(r.map, r.after.p[1], r.outgoing);
  if (redraw) handleFeedback(window, r, true);
  if (curved(r.before)) showPalettePair(r.object, kBeforeX, kBeforeY, r.incoming);
  if (curved(r.after)) showPalettePair(r.object, kAfterX, kAfterY, r.outgoing);
  VLM_SetMouse(window, kHandlePointer, message->x, message->y);
}

// --------------------------------------------------------- ending

void finish(DWindow *window, ReshapeDrag *r) {
  window->dragdata = nullptr;
  window->dragstate = drag::kDragPressed;
  drag::end(window);
  if (r->map) TV_FreeTM2D(r->map);
  delete r;
  // The palette was showing positions of the drag, which may differ from what the document now
  // holds.
  RefreshFlags |= REFRESH_EDITPALETTE;
}

// A script took the object or points away meanwhile: nothing is issued,
// and the feedback, which can no longer be placed, goes with the view's
// next refresh.
bool endIfGone(DWindow *window, ReshapeDrag *r) {
  // A result of true means the record has been deleted, so the caller must return without touching
  // it.
  if (dragValid(*r)) return false;
  if (r->state == drag::kDragDragging) drag::damagePixels(window, 0, 0, window->viewwidth, window->viewheight);
  finish(window, r);
  return true;
}

// A control word and REMOVE or the handle's page position of the object,
// as the point commands read them.
bool addHandle(MacroCmd *cmd, Object *object, const char *word, bool remove, const COORD page[2]) {
  // Stops at the first part that cannot be added and returns false; the command is then incomplete
  // and the caller frees it.
  if (!TV_AddCmdStr(cmd, word)) return false;
  if (remove) return TV_AddCmdStr(cmd, "REMOVE") != 0;
  return VLM_AddCmdObjectHCOORD(cmd, object, page[0]) && VLM_AddCmdObjectVCOORD(cmd, object, page[1]);
}

void endHandleDrag(DWindow *window, ReshapeDrag *r, const WinMsg *message) {
  // The button's release may be at a new place, so the handle follows it one last time before the
  // result is read.
  reshapecurvehandle_mm(window, message, false);
  handleFeedback(window, *r, true);
  if (r->retract) anchorMark(window, *r, true);
  const bool moved = r->state == drag::kDragDragging;
  // Copied because finish deletes the record. The copy's map pointer is dead after that, so only
  // its plain values and segments are used below.
  const ReshapeDrag done = *r;
  finish(window, r);
  // A click on a handle without a drag changes nothing in the document.
  if (!moved) return;
  MacroCmd *cmd = TV_BeginCmd(vlmApp, "EDITPOINT");
  if (!cmd) return;
  const bool incoming = done.kind == DragKind::Incoming;
  bool built = addHandle(cmd, done.object, incoming ? "CONTROLBEFORE" : "CONTROLAFTER", done.retract,
                         incoming ? done.incoming : done.outgoing);
  // The opposite handle is named only if the smooth rule moved it and its segment is a curve;
  // otherwise the command leaves it alone.
  if (built && done.oppositeChanged && curved(incoming ? done.after : done.before))
    built = addHandle(cmd, done.object, incoming ? "CONTROLAFTER" : "CONTROLBEFORE", done.retract,
                      incoming ? done.outgoing : done.incoming);
  // The join follows the Option key as it was at the release, so the stored join is the one the
  // last feedback showed.
  built = built && TV_AddCmdStr(cmd, smoothNow(done) ? "SMOOTHJOIN" : "CORNERJOIN");
  if (built)
    TV_ExecuteCmd(cmd);
  else
    TV_FreeCmd(cmd);
}

// reshapepath_mm leaves the feedback drawn at the final position, and the pointFeedback after it
// takes that away. The offset is read before finish deletes the record: with the anchor at page
// (1000, 2000) and the pointer at (1360, 1800) the command gets 360 and -200.
void endPointDrag(DWindow *window, ReshapeDrag *r, const WinMsg *message) {
  reshapepath_mm(window, message);
  pointFeedback(window, *r, true);
  const bool moved = r->state == drag::kDragDragging;
  const COORD dx = saturate(int64_t{r->current[0]} - r->draggedAnchor[0]);
  const COORD dy = saturate(int64_t{r->current[1]} - r->draggedAnchor[1]);
  finish(window, r);
  if (moved) CommandLine("MOVEPOINT").word("OFFSET").across(dx).down(dy).run();
}

// Removes the feedback and issues no command, so the document stays as it was before the drag.
void abortDrag(DWindow *window, ReshapeDrag *r) {
  if (r->kind == DragKind::Point) {
    pointFeedback(window, *r, true);
  } else {
    handleFeedback(window, *r, true);
    if (r->retract) anchorMark(window, *r, true);
  }
  finish(window, r);
}

// ----------------------------------------------------------- the press

bool selectedPoint(Object *object, uint32_t offset) { return VLM_FindPartPNTInSelection(object, offset) != nullptr; }

// What the walk of the path keeps of the last point passed.
struct Walk {
  const uint8_t *begin = nullptr, *end = nullptr;
  const uint8_t *moveto = nullptr;  // the subpath's
  const uint8_t *last = nullptr;    // the last point passed
  Segment before;                   // the segment that led to it
};

// A curveto holds its two controls first and its point as the third pair, at 4 and 5; a moveto or
// lineto has its point at 0 and 1. Not for closing elements, which have no point of their own.
COORD anchorX(const uint8_t *at) {
  return pathCoord(at, (pathElementType(at) & PATH_TYPEMASK) == PATH_CURVETO ? 4 : 0);
}
COORD anchorY(const uint8_t *at) {
  return pathCoord(at, (pathElementType(at) & PATH_TYPEMASK) == PATH_CURVETO ? 5 : 1);
}

// The element after `at`, when whole; NULL at the end.
const uint8_t *following(const Walk &w, const uint8_t *at) {
  const uint8_t *next = nextPathElement(at, w.end);
  return next < w.end && wholePathElement(next, w.end) ? next : nullptr;
}

// The last point of the subpath whose moveto is at `moveto`.
const uint8_t *lastOfSubpath(const Walk &w, const uint8_t *moveto) {
  // Closing elements are passed over because they hold no point. A moveto with no points after it
  // is its own last point.
  const uint8_t *last = moveto;
  for (const uint8_t *at = following(w, moveto); at; at = following(w, at)) {
    const uint16_t kind = pathElementType(at) & PATH_TYPEMASK;
    if (kind == PATH_MOVETO) break;
    if (kind == PATH_LINETO || kind == PATH_CURVETO) last = at;
  }
  return last;
}

// The segment that leaves the point at `point` (anchor p[0]): its next
// element when that is a line, curve or closing curve; `closings` takes a
// closepath as a line back to the subpath's start.
Segment segmentAfter(const Walk &w, const uint8_t *point, const uint8_t *moveto, bool closings) {
  // The kind stays 0 when no element follows or when the next one is a moveto, so callers test the
  // kind before using the points. A closing curve holds two controls but no end, which is taken
  // from the moveto.
  Segment s;
  const uint8_t *next = following(w, point);
  if (!next) return s;
  const uint16_t kind = pathElementType(next) & PATH_TYPEMASK;
  copyPoint(s.p[0], anchorX(point), anchorY(point));
  s.offset = static_cast<uint32_t>(next - w.begin);
  if (kind == PATH_LINETO) {
    s.kind = PATH_LINETO;
    copyPoint(s.p[3], pathCoord(next, 0), pathCoord(next, 1));
  } else if (kind == PATH_CURVETO) {
    s.kind = PATH_CURVETO;
    for (int i = 0; i < 3; ++i) copyPoint(s.p[i + 1], pathCoord(next, 2 * i), pathCoord(next, 2 * i + 1));
  } else if (kind == PATH_CLOSECURVE && moveto) {
    s.kind = PATH_CLOSECURVE;
    for (int i = 0; i < 2; ++i) copyPoint(s.p[i + 1], pathCoord(next, 2 * i), pathCoord(next, 2 * i + 1));
    copyPoint(s.p[3], pathCoord(moveto, 0), pathCoord(moveto, 1));
  } else if (kind == PATH_CLOSEPATH && closings && moveto) {
    // Asked for by anchorPressed, which makes a curve of the line so that a handle can be pulled
    // out into the closing edge.
    s.kind = PATH_LINETO;
    copyPoint(s.p[3], pathCoord(moveto, 0), pathCoord(moveto, 1));
  }
  return s;
}

// A straight segment as a curve whose controls lie on its ends.
void asCurve(Segment &s) {
  // With both controls on the ends the curve still runs straight, so nothing seems to change until
  // a handle is pulled away. Curves and empty segments are left as they are.
  if (s.kind != PATH_LINETO) return;
  s.kind = PATH_CURVETO;
  copyPoint(s.p[1], s.p[0][0], s.p[0][1]);
  copyPoint(s.p[2], s.p[3][0], s.p[3][1]);
}

// Borrowed from the press and valid only during that call; startDrag clones the map and copies the
// values that the drag needs later.
struct Press {
  Object *object;
  MHandle path;
  const TM2D *map;
  const CBBox *rect;
  const COORD *point;
  const WinMsg *message;
};

// Takes over the record: on failure it deletes it and returns 0, on success the window's drag
// holds it. The caller must not use it afterwards, and must have set the anchor, kind and segments
// before.
int32_t startDrag(const Press &p, ReshapeDrag *r) {
  DWindow *window = CurDWindow;
  r->object = p.object;
  r->id = p.object->id;
  r->path = p.path;
  r->length = VLM_GetPathLength(p.path);
  // The caller's map is only borrowed, while the drag outlives this call.
  r->map = TV_CloneTM2D(p.map);
  if (!r->map || !window) {
    if (r->map) TV_FreeTM2D(r->map);
    delete r;
    return 0;
  }
  r->state = drag::kDragPressed;
  copyPoint(r->press, p.point[0], p.point[1]);
  copyPoint(r->current, p.point[0], p.point[1]);
  r->click[0] = p.message->x;
  r->click[1] = p.message->y;
  r->qualifiers = p.message->qualifiers;
  // The page position that a point drag's offset is measured from.
  toPage(r->map, r->anchor, r->draggedAnchor);
  if (curved(r->before)) toPage(r->map, r->before.p[2], r->incoming);
  if (curved(r->after)) toPage(r->map, r->after.p[1], r->outgoing);
  // The record is the drag's data: it names the object.
  drag::begin(window, kReshapeDragMode, r->kind == DragKind::Point ? Rreshape_path : Rreshape_curvehandle, r);
  window->dragstate = drag::kDragPressed;
  return 1;
}

// A point drag needs only the anchor. The segments stay empty, as pointFeedback reads the path
// itself.
int32_t pointDrag(const Press &p, const COORD anchor[2]) {
  auto *r = new (std::nothrow) ReshapeDrag{};
  if (!r) return 0;
  copyPoint(r->anchor, anchor[0], anchor[1]);
  return startDrag(p, r);
}

// A press on an anchor: selecting first when asked or needed, then a point
// drag, or with Option a new outgoing handle pulled out of the point.
int32_t anchorPressed(const Press &p, const Walk &w, const uint8_t *point, const Segment &before) {
  const uint16_t q = p.message->qualifiers;
  const auto offset = static_cast<uint32_t>(point - w.begin);
  const COORD anchor[2] = {anchorX(point), anchorY(point)};
  // The selection has to be made before the drag, because pointFeedback and the MOVEPOINT command
  // work on whatever points are selected. Option on a point not yet selected therefore selects and
  // moves it; a handle is pulled only out of a point already selected.
  if ((q & (QUAL_SHIFT | QUAL_CONTROL)) || !selectedPoint(p.object, offset)) {
    CommandLine("SELECTOBJECT")
        .word("RANGE")
        .across(p.rect->left)
        .down(p.rect->top)
        .across(p.rect->right)
        .down(p.rect->bottom)
        .word((q & QUAL_CONTROL) ? "BACKMOST" : "FRONTMOST")
        .word((q & QUAL_SHIFT) ? "TOGGLE" : "REPLACE")
        .run();
    return pointDrag(p, anchor);
  }
  if (!(q & QUAL_OPTION)) return pointDrag(p, anchor);
  auto *r = new (std::nothrow) ReshapeDrag{};
  if (!r) return 0;
  copyPoint(r->anchor, anchor[0], anchor[1]);
  r->kind = DragKind::Outgoing;
  r->smooth = true;
  r->retract = true;
  const uint16_t kind = pathElementType(point) & PATH_TYPEMASK;
  if (kind == PATH_MOVETO) {
    const uint8_t *last = lastOfSubpath(w, point);
    // The walk gives a moveto no segment before it, so a straight one is laid from the subpath's
    // last point, with its controls on the ends.
    r->before.kind = PATH_CURVETO;
    copyPoint(r->before.p[0], anchorX(last), anchorY(last));
    copyPoint(r->before.p[1], anchorX(last), anchorY(last));
    copyPoint(r->before.p[2], anchor[0], anchor[1]);
    copyPoint(r->before.p[3], anchor[0], anchor[1]);
  } else {
    r->before = before;
    asCurve(r->before);
  }
  // A moveto starts its own subpath; other points use the one the walk last passed, which a
  // closing element needs for its end.
  const uint8_t *moveto = kind == PATH_MOVETO ? point : w.moveto;
  r->after = segmentAfter(w, point, moveto, true);
  asCurve(r->after);
  // Nothing leaves the last point of an open subpath, so the handle is pulled out on the incoming
  // side instead.
  if (!curved(r->after)) {
    r->kind = DragKind::Incoming;
    r->after = Segment{};
  }
  return startDrag(p, r);
}

int32_t handlePressed(const Press &p, DragKind kind, const COORD anchor[2], const Segment &before, const Segment &after,
                      bool smooth) {
  auto *r = new (std::nothrow) ReshapeDrag{};
  if (!r) return 0;
  r->kind = kind;
  copyPoint(r->anchor, anchor[0], anchor[1]);
  r->before = before;
  r->after = after;
  r->smooth = smooth;
  return startDrag(p, r);
}

}  // namespace

// ====================================================== the interface

TM2D *talvenor::vlm::pathReshapeMap(Object *object) {
  // The maps are built from the parent's inwards: parent, then the object's turn, then the path's
  // content. The steps in between are freed on each way out; the caller must free the result,
  // which is null when a step fails.
  TM2D *parent = VLM_CreateObjectParentTM2D(object);
  if (!parent) return nullptr;
  TM2D *turned = turnedMap(parent, *object);
  TV_FreeTM2D(parent);
  if (!turned) return nullptr;
  TM2D *map = pathContentMap(object, turned);
  TV_FreeTM2D(turned);
  return map;
}

// Leaves out the curve's start, so curves chained in one line do not repeat the point they share.
void talvenor::vlm::appendCurvePixels(std::vector<int32_t> &pixels, const int32_t from[2], const int32_t c1[2],
                                      const int32_t c2[2], const int32_t to[2]) {
  const double reach = std::hypot(c1[0] - from[0], c1[1] - from[1]) + std::hypot(c2[0] - c1[0], c2[1] - c1[1]) +
                       std::hypot(to[0] - c2[0], to[1] - c2[1]);
  // One chord for each 4 pixels of the control polygon's length, which is at least that of the
  // curve. 100 pixels give 25 chords, 3 pixels give 0 and are raised to 1, and 1000 would give 250
  // but are held to 64.
  const int steps = std::clamp(static_cast<int>(reach / 4), 1, 64);
  for (int i = 1; i <= steps; ++i) {
    // At the last step t is exactly 1 and u is 0, so the line ends precisely on `to`.
    const double t = double(i) / steps, u = 1 - t;
    const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    pixels.push_back(static_cast<int32_t>(std::lround(a * from[0] + b * c1[0] + c * c2[0] + d * to[0])));
    pixels.push_back(static_cast<int32_t>(std::lround(a * from[1] + b * c1[1] + c * c2[1] + d * to[1])));
  }
}

// Returns 1 when the press was used, by a drag or by a new point, and 0 when it was not. The path
// is walked once in order and the first hit that can be acted on wins.
int32_t VLM_reshapePath(Object *object, MHandle path, const TM2D *tm, const TagItem *tags) {
  const auto *rect = tagValue<const CBBox *>(tags, OBJTAG_Box);
  const auto *point = tagValue<const COORD *>(tags, OBJTAG_Point);
  const auto *message = tagValue<const WinMsg *>(tags, OBJTAG_Data);
  if (!object || !path || !tm || !rect || !point || !message || !CurDWindow) return 0;
  const Press p{object, path, tm, rect, point, message};
  const PathSpan span = pathSpan(path);
  Walk w;
  w.begin = span.begin;
  w.end = span.end;
  auto hit = [&](COORD x, COORD y) { return VLM_HandleInRange(tm, rect, x, y) != 0; };
  // A control point hit while its point is not selected: the point, and
  // whether a point came after it.
  const uint8_t *candidate = nullptr;
  Segment candidateBefore;
  // Cleared when a candidate is taken and set by the next element that holds a point. A candidate
  // is thus used only if just closing elements followed, which also means that w.moveto is still
  // the start of its own subpath.
  bool pointAfterCandidate = false;
  // A path without data has a null begin, so nothing is hit and only the Option case at the end
  // can apply.
  for (const uint8_t *at = span.begin; at && at < span.end && wholePathElement(at, span.end);
       at = nextPathElement(at, span.end)) {
    const uint16_t type = pathElementType(at);
    const uint16_t kind = type & PATH_TYPEMASK;
    const auto offset = static_cast<uint32_t>(at - span.begin);
    if (kind == PATH_MOVETO || kind == PATH_LINETO || kind == PATH_CURVETO) pointAfterCandidate = true;
    switch (kind) {
      case PATH_MOVETO:
      case PATH_LINETO: {
        Segment before;
        if (kind == PATH_LINETO && w.last) {
          before.kind = PATH_LINETO;
          before.offset = offset;
          copyPoint(before.p[0], anchorX(w.last), anchorY(w.last));
          copyPoint(before.p[3], pathCoord(at, 0), pathCoord(at, 1));
        }
        if (kind == PATH_MOVETO) w.moveto = at;
        if (hit(pathCoord(at, 0), pathCoord(at, 1))) return anchorPressed(p, w, at, before);
        w.last = at;
        w.before = before;
        break;
      }
      case PATH_CURVETO: {
        Segment curve;
        curve.kind = PATH_CURVETO;
        curve.offset = offset;
        if (w.last) copyPoint(curve.p[0], anchorX(w.last), anchorY(w.last));
        for (int i = 0; i < 3; ++i) copyPoint(curve.p[i + 1], pathCoord(at, 2 * i), pathCoord(at, 2 * i + 1));
        // A curve's first control is the outgoing handle of the point before it, so that point's
        // selection and join count, and w.before is the segment on its other side. A control
        // flagged as retracted cannot be picked.
        if (!(type & PATH_RETRACTED1) && w.last && hit(pathCoord(at, 0), pathCoord(at, 1))) {
          if (selectedPoint(object, static_cast<uint32_t>(w.last - span.begin))) {
            Segment after = curve;
            after.kind = PATH_CURVETO;
            return handlePressed(p, DragKind::Outgoing, curve.p[0], w.before, after,
                                 (pathElementType(w.last) & PATH_SMOOTHJOIN) != 0);
          }
          // Handles of points not selected cannot be dragged. The first one hit is kept, and
          // pressed as its point if the walk finds nothing better.
          if (!candidate) candidate = w.last, candidateBefore = w.before, pointAfterCandidate = false;
        }
        if (!(type & PATH_RETRACTED2) && hit(pathCoord(at, 2), pathCoord(at, 3))) {
          if (selectedPoint(object, offset)) {
            // A closepath is not taken as a line here. The segment after is then empty, and the
            // smooth rule has nothing on that side to align with.
            const Segment after = segmentAfter(w, at, w.moveto, false);
            return handlePressed(p, DragKind::Incoming, curve.p[3], curve, after, (type & PATH_SMOOTHJOIN) != 0);
          }
          if (!candidate) candidate = at, candidateBefore = curve, pointAfterCandidate = false;
        }
        // Tested after the controls, so where the second control of a selected point lies on the
        // point itself the handle wins.
        if (hit(pathCoord(at, 4), pathCoord(at, 5))) return anchorPressed(p, w, at, curve);
        w.last = at;
        w.before = curve;
        break;
      }
      case PATH_CLOSECURVE: {
        if (w.last && w.moveto) {
          Segment closing;
          closing.kind = PATH_CLOSECURVE;
          closing.offset = offset;
          copyPoint(closing.p[0], anchorX(w.last), anchorY(w.last));
          copyPoint(closing.p[1], pathCoord(at, 0), pathCoord(at, 1));
          copyPoint(closing.p[2], pathCoord(at, 2), pathCoord(at, 3));
          copyPoint(closing.p[3], pathCoord(w.moveto, 0), pathCoord(w.moveto, 1));
          // The same rule as for a curveto: the first control belongs to the last point passed.
          if (!(type & PATH_RETRACTED1) && hit(closing.p[1][0], closing.p[1][1])) {
            if (selectedPoint(object, static_cast<uint32_t>(w.last - span.begin)))
              return handlePressed(p, DragKind::Outgoing, closing.p[0], w.before, closing,
                                   (pathElementType(w.last) & PATH_SMOOTHJOIN) != 0);
            if (!candidate) candidate = w.last, candidateBefore = w.before, pointAfterCandidate = false;
          }
          // The closing curve ends at the subpath's start, so its second control is the moveto's
          // incoming handle and the moveto's selection counts.
          if (!(type & PATH_RETRACTED2) && hit(closing.p[2][0], closing.p[2][1])) {
            if (selectedPoint(object, static_cast<uint32_t>(w.moveto - span.begin))) {
              const Segment after = segmentAfter(w, w.moveto, w.moveto, false);
              return handlePressed(p, DragKind::Incoming, closing.p[3], closing, after, (type & PATH_SMOOTHJOIN) != 0);
            }
            // The segment can be empty, because anchorPressed builds its own for a moveto.
            if (!candidate) candidate = w.moveto, candidateBefore = Segment{}, pointAfterCandidate = false;
          }
        }
        w.before = Segment{};
        break;
      }
      case PATH_CLOSEPATH: w.before = Segment{}; break;
      default: break;
    }
  }
  if (candidate && !pointAfterCandidate) return anchorPressed(p, w, candidate, candidateBefore);
  // Reached when neither a point nor a handle took the press. It counts as used, though no drag
  // begins.
  if (message->qualifiers & QUAL_OPTION) {
    CommandLine("CREATEPOINT").word("NEAR").across(point[0]).down(point[1]).run();
    return 1;
  }
  return 0;
}

// Handles the messages of a point drag. The record may be gone after a release, an abort or
// endIfGone, so nothing reads it after the switch.
int32_t Rreshape_path(DWindow *window, WinMsg *message, void *) {
  ReshapeDrag *r = recordOf(window);
  if (!r || !message || message->type < WINMSG_REFRESH || message->type > WINMSG_TICK) return 0;
  // A refresh is left out so that the drag is not ended in the middle of a redraw; that case only
  // checks and draws nothing if the object or points are gone.
  if (message->type != WINMSG_REFRESH && endIfGone(window, r)) return 0;
  switch (message->type) {
    case WINMSG_REFRESH:
      // Drawn once, not as an erasing and drawing pair, to put the feedback back over the
      // refreshed view.
      if (dragValid(*r)) pointFeedback(window, *r, false);
      VLM_SetMouse(window, kHandlePointer, message->x, message->y);
      break;
    case WINMSG_MOUSEMOVE:
    case WINMSG_QUALUP:
    case WINMSG_QUALDOWN: reshapepath_mm(window, message); break;
    case WINMSG_TICK:
      // With the pointer outside the view the ticks keep the drag following it even when the mouse
      // rests; inside, the mouse moves do that and only the pointer's shape is set.
      if (!drag::inView(window, message))
        reshapepath_mm(window, message);
      else if (window->flags & DWFLAG_POINTER)
        VLM_SetMouse(window, kHandlePointer, message->x, message->y);
      break;
    case WINMSG_BUTTONUP: endPointDrag(window, r, message); break;
    // Another button press during the drag cancels it just as an abort does.
    case WINMSG_BUTTONDOWN:
    case WINMSG_DRAGABORT: abortDrag(window, r); break;
    default: break;
  }
  return 0;
}

int32_t Rreshape_curvehandle(DWindow *window, WinMsg *message, void *) {
  ReshapeDrag *r = recordOf(window);
  if (!r || !message || message->type < WINMSG_REFRESH || message->type > WINMSG_TICK) return 0;
  if (message->type != WINMSG_REFRESH && endIfGone(window, r)) return 0;
  switch (message->type) {
    case WINMSG_REFRESH:
      // Goes through reshapecurvehandle so that the anchor's mark is put back along with the
      // curves.
      if (dragValid(*r)) reshapecurvehandle(window, r->object, 0);
      VLM_SetMouse(window, kHandlePointer, message->x, message->y);
      break;
    case WINMSG_MOUSEMOVE:
    case WINMSG_QUALUP:
    // Qualifier changes run the same step as a move, so Option or Control reshapes the curves at
    // once with the mouse at rest.
    case WINMSG_QUALDOWN: reshapecurvehandle_mm(window, message, true); break;
    case WINMSG_TICK:
      if (!drag::inView(window, message))
        reshapecurvehandle_mm(window, message, true);
      else if (window->flags & DWFLAG_POINTER)
        VLM_SetMouse(window, kHandlePointer, message->x, message->y);
      break;
    case WINMSG_BUTTONUP: endHandleDrag(window, r, message); break;
    case WINMSG_BUTTONDOWN:
    case WINMSG_DRAGABORT: abortDrag(window, r); break;
    default: break;
  }
  return 0;
}

// Does nothing when the window has no drag record.
void reshapepath(DWindow *window, int16_t bracket) {
  if (ReshapeDrag *r = recordOf(window)) pointFeedback(window, *r, bracket != 0);
}

// Works from the window's record; the object passed in is not used.
void reshapecurvehandle(DWindow *window, Object *, int16_t bracket) {
  ReshapeDrag *r = recordOf(window);
  if (!r) return;
  handleFeedback(window, *r, bracket != 0);
  // anchorMark does not test the state itself, unlike handleFeedback, so it is tested here.
  if (r->retract && r->state == drag::kDragDragging) anchorMark(window, *r, bracket != 0);
}
