// What the shape kinds' interactive layers share: the resize drag of a
// selected object's handles, written once for every kind that keeps a
// rectangle (boxes, ellipses, grids, polygons) or two ends (lines); the
// drawing tools' press, threshold, rubber band and release; the edit
// palette's fields, arrows and scales; and the delete keys. Each change
// of a document is one command built here and run as a script runs it.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "kinds/kinds.h"
#include "kinds/kindtool.h"
#include "objects/objects.h"
#include "shell/shell.h"
#include "windows/windows.h"

using namespace talvenor::vlm;
using namespace talvenor::vlm::kindtool;

namespace {

constexpr int32_t kResizeDragMode = 119;
constexpr uint16_t kDragPage = 3017, kDragIcon = 46, kEndsPage = 3021, kEndsIcon = 45;
constexpr uint16_t kWaitPointer = 1, kEndsPointer = 12, kCrossPointer = 6;
constexpr uint16_t kSolid = 0xFFFF;
constexpr uintptr_t kArrowUp = 18, kArrowDown = 19;
constexpr uint32_t kReturnKey = 0x80000040u, kEnterKey = 0x80000041u;
constexpr uint32_t kDeleteKey = 0x8000007Fu, kBackspaceKey = 0x8000003Eu;
constexpr uint16_t kKeyQualifiers = QUAL_OPTION | QUAL_SHIFT | QUAL_CONTROL;
constexpr int32_t kLargestScale = 65535;
// Scales count tenths of a percent, so 1000 is 100 %.
constexpr int32_t kScaleUnit = 1000;
// A full turn in thousandths of a degree, and the arc's steps: one a
// fifteenth of a turn at most, and at least four pixels long.
constexpr int32_t kTurn = 360000;
// Steps for a full turn, 3.75 degrees each; a shorter arc gets its share, so a quarter turn takes
// 24.
constexpr int32_t kArcSteps = 96;

// The code is a set of side bits: 1 top, 2 right, 4 bottom, 8 left. A corner joins two of them, so
// 9 is the top left and 6 the bottom right. resizeMove relies on these bits to know which sides
// follow the mouse.
struct HandleSpot {
  uint16_t code, pointer;
};
// The handles in the order they are tested: corners first, then the
// middles of the sides, each with its pointer before the object's turn.
constexpr HandleSpot kHandles[8] = {{9, 12}, {3, 13}, {6, 12}, {12, 13}, {1, 10}, {2, 11}, {4, 10}, {8, 11}};

// The sum is taken in 64 bits so that two large coordinates cannot overflow. The shift rounds
// down, also below zero: -3 and 0 give -2.
COORD middle(COORD a, COORD b) { return static_cast<COORD>((int64_t{a} + b) >> 1); }

// The handle's point on the rectangle, and the one that stays.
void spotOf(uint16_t code, const CBBox &b, COORD grabbed[2], COORD anchor[2]) {
  const COORD mx = middle(b.left, b.right), my = middle(b.top, b.bottom);
  // Code 3, the top right, gives grabbed (right, top) and anchor (left, bottom). A side's middle
  // has no bit for one axis, so both points share the middle there: code 1 gives (mx, top) and
  // (mx, bottom).
  grabbed[0] = (code & 8) ? b.left : (code & 2) ? b.right : mx;
  grabbed[1] = (code & 1) ? b.top : (code & 4) ? b.bottom : my;
  anchor[0] = (code & 8) ? b.right : (code & 2) ? b.left : mx;
  anchor[1] = (code & 1) ? b.bottom : (code & 4) ? b.top : my;
}

bool isCorner(uint16_t code) { return code == 3 || code == 6 || code == 9 || code == 12; }

// A code of 0 means that no handle was hit. Both points are in the object's own coordinates,
// before its turn.
struct Grab {
  uint16_t code = 0, pointer = 0;
  COORD anchor[2] = {}, grabbed[2] = {};
};

// The first handle under the rectangle, through the map turned by the
// object's angles. A kind of two ends tests its start, then its end.
bool findHandle(const ResizeKind &kind, Object *object, const TM2D *map, const CBBox &pick, Grab &grab) {
  // The turned map belongs to this function. Every path after this test has to reach the free at
  // the end, which is why the loop breaks instead of returning.
  TM2D *turned = turnedMap(map, *object);
  if (!turned) return false;
  const CBBox b = kind.box(object);
  bool hit = false;
  if (kind.ends) {
    // For a kind of two ends left/top is the start and right/bottom the end, whichever is larger.
    // The codes 9 and 6 are borrowed from the corners so that resizeMove moves both coordinates of
    // the grabbed end.
    if (VLM_HandleInRange(turned, &pick, b.left, b.top)) {
      grab = {9, kEndsPointer, {b.right, b.bottom}, {b.left, b.top}};
      hit = true;
    } else if (VLM_HandleInRange(turned, &pick, b.right, b.bottom)) {
      grab = {6, kEndsPointer, {b.left, b.top}, {b.right, b.bottom}};
      hit = true;
    }
  } else {
    // The first hit wins. On an object so small that its handles overlap, a corner is therefore
    // taken before a side.
    for (const HandleSpot &spot : kHandles) {
      COORD g[2] = {}, a[2] = {};
      spotOf(spot.code, b, g, a);
      if (!VLM_HandleInRange(turned, &pick, g[0], g[1])) continue;
      grab = {spot.code, spot.pointer, {a[0], a[1]}, {g[0], g[1]}};
      hit = true;
      break;
    }
  }
  TV_FreeTM2D(turned);
  return hit;
}

// The drag's record: the resize drag record the kinds share, and what it
// needs beyond it: the kind, the object's id (a script run meanwhile may
// take the object away), the press pixel.
struct ResizeDrag {
  // The address of the caller's description is kept, not a copy, so a ResizeKind has to outlive
  // the drag; a constant at file scope does.
  const ResizeKind *kind;
  WindowHandle *window;
  DrawHandle *draw;
  uint16_t state;
  TVD_Output *output;
  Object *object;
  uint16_t handle, pointer, delay;
  // These two points are in layout coordinates, while the anchor, the grabbed point, the current
  // point and the box below are in the object's own.
  COORD start[2], mouse[2];
  COORD anchor[2], grabbed[2], current[2];
  // The rectangle as dragged so far. The object itself stays unchanged until the command runs at
  // the end.
  CBBox box;
  // Nonzero when corners keep their proportions without shift; shift then turns that off.
  uint16_t constrain;
  uint32_t id;
  int32_t click[2];
};

// Looks the id up and compares addresses without reading through the stored pointer, which may be
// stale. Test this before using r.object after other code has had a chance to run.
bool stillThere(const ResizeDrag &r) { return objectOfId(std::to_string(r.id).c_str()) == r.object; }

// The band is drawn by inversion, so a second call with the same box and state erases it. Whoever
// changes the box must call this before and after the change, or a stray outline stays on the
// screen.
void resizeFeedback(DWindow *window, const ResizeDrag &r, int16_t bracket) {
  if (r.state != drag::kDragDragging) return;
  std::vector<std::array<COORD, 2>> points;
  const CBBox &b = r.box;
  if (r.kind->ends)
    points = {{b.left, b.top}, {b.right, b.bottom}};
  else
    points = {{b.left, b.top}, {b.right, b.top}, {b.right, b.bottom}, {b.left, b.bottom}, {b.left, b.top}};
  // The box is upright in the object's coordinates; its corners are mapped one by one, so the band
  // shows the turned shape.
  objectToLayout(r.object, points);
  xorLayoutPolyline(window, reinterpret_cast<const COORD(*)[2]>(points.data()), points.size(), bracket);
}

void showResizeFields(const ResizeDrag &r) {
  WindowHandle *palette = windows::editpaletteWindow();
  if (!palette) return;
  const CBBox &b = r.box;
  char text[TV_CTOA_SIZE + 16];
  // Two ends are shown as two points with the length and angle between them, where a rectangle
  // shows width and height.
  if (r.kind->ends) {
    set_editpalette(kEndsPage, kEndsIcon, nullptr, nullptr);
    showObjectCoord(palette, 10, VLM_DWObjectHCtoA, r.object, b.left);
    showObjectCoord(palette, 12, VLM_DWObjectVCtoA, r.object, b.top);
    showObjectCoord(palette, 14, VLM_DWObjectHCtoA, r.object, b.right);
    showObjectCoord(palette, 16, VLM_DWObjectVCtoA, r.object, b.bottom);
    VLM_RCtoA(TV_CalcDistanceCOORD(b.left, b.top, b.right, b.bottom), text);
    setField(palette, 18, text);
    showDecimal(palette, 20, TV_CalcAngleCOORD(b.left, b.top, b.right, b.bottom), 1000, programText(STR_DEGREES));
    return;
  }
  set_editpalette(kDragPage, kDragIcon, nullptr, nullptr);
  showObjectCoord(palette, 10, VLM_DWObjectHCtoA, r.object, b.left);
  showObjectCoord(palette, 12, VLM_DWObjectVCtoA, r.object, b.top);
  showObjectCoord(palette, 14, VLM_DWObjectHCtoA, r.object, b.right);
  showObjectCoord(palette, 16, VLM_DWObjectVCtoA, r.object, b.bottom);
  // A side can be dragged past the opposite one, leaving left greater than right, so the size is
  // shown as an absolute distance.
  showCoord(palette, 18, VLM_HCtoA, saturate(std::llabs(int64_t{b.left} - b.right)));
  showCoord(palette, 20, VLM_VCtoA, saturate(std::llabs(int64_t{b.top} - b.bottom)));
}

// A corner keeps the box's first proportions, led by the side the mouse
// moved farther along. Where the grabbed point and the anchor share both
// coordinates there is no proportion to keep: the point stays as the
// mouse gives it.
void keepProportion(ResizeDrag &r) {
  const COORD *a = r.anchor, *g = r.grabbed;
  COORD *c = r.current;
  // Scales one side's first span by how far the other side has gone. It divides by otherSpan, so a
  // caller must have ruled out zero, as both calls below do.
  const auto along = [](COORD from, COORD span, COORD other, COORD otherSpan, COORD now) {
    return saturate(from + static_cast<int64_t>(double(span) * double(int64_t{now} - other) / double(otherSpan)));
  };
  // With anchor (0,0), grabbed (200,100) and the mouse at (300,50), x has gone farther, so y
  // becomes 100 * 300 / 200 = 150. With the mouse at (50,100) y leads and x becomes 200. If y
  // leads but the first height was zero, the second branch lets x lead instead of dividing by
  // zero.
  if (std::llabs(int64_t{c[0]} - a[0]) < std::llabs(int64_t{c[1]} - a[1]) && g[1] != a[1])
    c[0] = along(a[0], saturate(int64_t{g[0]} - a[0]), a[1], saturate(int64_t{g[1]} - a[1]), c[1]);
  else if (g[0] != a[0])
    c[1] = along(a[1], saturate(int64_t{g[1]} - a[1]), a[0], saturate(int64_t{g[0]} - a[0]), c[0]);
}

void resizeMove(DWindow *window, ResizeDrag &r, const WinMsg *message) {
  // Erases the old band while the box still has the values it was drawn with; the last line draws
  // the new one.
  resizeFeedback(window, r, 1);
  drag::toLayout(window, message->x, message->y, r.mouse);
  VLM_SnapPoint(window, r.mouse);
  if (r.state != drag::kDragDragging) {
    // Until the mouse has moved far enough from the press nothing is changed or drawn, so a plain
    // click on a handle does not resize the object.
    if (!drag::passThreshold(window, r.click, r.mouse)) return;
    r.state = drag::kDragDragging;
    VLM_SetMouse(window, r.pointer, message->x, message->y);
  }
  // At this moment the band is erased. Keep a call that may move the view between the two feedback
  // calls, or the band would be inverted in the wrong place.
  VLM_OnScreen(window, r.mouse[0], r.mouse[1]);
  // The box is kept in the object's own coordinates, so the mouse is taken back through the
  // object's map; without this a turned object's sides would follow the wrong direction.
  layoutToObject(r.object, r.mouse[0], r.mouse[1], r.current);
  const bool shift = (message->qualifiers & QUAL_SHIFT) != 0;
  // Shift reverses the drag's own setting: proportions are kept when exactly one of shift and
  // constrain is on. Side middles are left out, since they move a single side.
  if (isCorner(r.handle) && shift != (r.constrain != 0)) keepProportion(r);
  // Each bit moves its own side: handle 6 sets right and bottom and leaves left and top. The sides
  // are not put in order here, so the box may be turned inside out while dragging.
  if (r.handle & 1) r.box.top = r.current[1];
  if (r.handle & 2) r.box.right = r.current[0];
  if (r.handle & 4) r.box.bottom = r.current[1];
  if (r.handle & 8) r.box.left = r.current[0];
  showResizeFields(r);
  resizeFeedback(window, r, 1);
}

void resizeTick(DWindow *window, ResizeDrag &r, const WinMsg *message) {
  if (drag::countDown(window, r.delay)) VLM_SetMouse(window, r.pointer, message->x, message->y);
  // With the pointer outside the view each tick counts as a move, so the drag goes on even when
  // the mouse is held still there.
  if (!drag::inView(window, message)) return resizeMove(window, r, message);
  if (!(window->flags & DWFLAG_POINTER)) return;
  // The waiting pointer shows while the press has not become a drag and its delay still runs.
  const bool waiting = r.state != drag::kDragDragging && r.delay;
  VLM_SetMouse(window, waiting ? kWaitPointer : r.pointer, message->x, message->y);
}

// The default ending for kinds without a finish function: two corners in the object's coordinates.
bool cornersOf(MacroCmd *cmd, Object *object, const CBBox &b) {
  return TV_AddCmdStr(cmd, "POSITION") && VLM_AddCmdObjectHCOORD(cmd, object, b.left) &&
         VLM_AddCmdObjectVCOORD(cmd, object, b.top) && VLM_AddCmdObjectHCOORD(cmd, object, b.right) &&
         VLM_AddCmdObjectVCOORD(cmd, object, b.bottom) && TV_AddCmdStr(cmd, "ADJUST");
}

// The command is either executed or freed, so nothing is left over when building fails halfway.
void issueResize(const ResizeDrag &r) {
  MacroCmd *cmd = TV_BeginCmd(vlmApp, r.kind->command);
  if (!cmd) return;
  const bool built = r.kind->finish ? r.kind->finish(cmd, r.object, r.box) : cornersOf(cmd, r.object, r.box);
  if (built)
    TV_ExecuteCmd(cmd);
  else
    TV_FreeCmd(cmd);
}

// Frees the record, so a caller must not touch r afterwards. The band is erased first, while state
// and box still match what is on the screen.
void endResize(DWindow *window, ResizeDrag *r, const WinMsg *message) {
  resizeFeedback(window, *r, 1);
  drag::end(window);
  // Only the release of a drag that passed the threshold changes the document; a button press or
  // an abort drops it. The object is looked up once more just before the command is built from it.
  if (message->type == WINMSG_BUTTONUP && r->state == drag::kDragDragging && stillThere(*r)) issueResize(*r);
  RefreshFlags |= REFRESH_EDITPALETTE;
  delete r;
}

}  // namespace

// ============================================================ resize drag

uintptr_t talvenor::vlm::kindtool::grabHandle(const ResizeKind &kind, Object *object, const TagItem *tags) {
  // The tag's rectangle goes both ways. It comes in as the area to test and, on a hit, leaves with
  // the anchor in left/top and the grabbed point in right/bottom, not sorted. The answer is the
  // handle's code; on 0 the rectangle is unchanged.
  auto *rect = tagValue<CBBox *>(tags, OBJTAG_Box);
  const TM2D *map = mapOf(tags);
  Grab grab{};
  if (!object || object->kind != kind.kind || !rect || !map || !findHandle(kind, object, map, *rect, grab)) return 0;
  *rect = {grab.anchor[0], grab.anchor[1], grab.grabbed[0], grab.grabbed[1]};
  return grab.code;
}

uintptr_t talvenor::vlm::kindtool::beginResize(const ResizeKind &kind, Object *object, const TagItem *tags) {
  const auto *pick = tagValue<const CBBox *>(tags, OBJTAG_Box);
  const auto *point = tagValue<const COORD *>(tags, OBJTAG_Point);
  const auto *message = tagValue<const WinMsg *>(tags, OBJTAG_Data);
  const TM2D *map = mapOf(tags);
  TVD_Output *output = outputOf(tags);
  DWindow *window = CurDWindow;
  Grab grab{};
  // Everything is checked before anything is allocated or set, so an answer of 0 leaves the window
  // without a drag.
  if (!object || object->kind != kind.kind || !pick || !point || !message || !map || !output || !window ||
      !findHandle(kind, object, map, *pick, grab))
    return 0;
  auto *r = new (std::nothrow) ResizeDrag{};
  if (!r) return 0;
  r->kind = &kind;
  r->window = message->window;
  r->draw = window->draw;
  r->state = drag::kDragPressed;
  r->output = output;
  r->object = object;
  r->handle = grab.code;
  // The pointers in the handle table suit an upright object; a turned one gets the pointer for its
  // angle. The pointer for a line's end is used as it is.
  r->pointer = kind.ends ? grab.pointer : VLM_GetRotatedResizePointer(object, grab.pointer);
  r->delay = gd->dragdelay;
  std::copy(point, point + 2, r->start);
  std::copy(point, point + 2, r->mouse);
  std::copy(grab.anchor, grab.anchor + 2, r->anchor);
  std::copy(grab.grabbed, grab.grabbed + 2, r->grabbed);
  // The current point starts on the handle itself, so no side jumps before the first real move.
  std::copy(grab.grabbed, grab.grabbed + 2, r->current);
  r->box = kind.box(object);
  r->constrain = static_cast<uint16_t>(tagData(tags, OBJTAG_Mode) != 0);
  r->id = object->id;
  // The press is kept in pixels because the threshold is judged on the screen, whatever the zoom.
  drag::toPixels(window, point[0], point[1], r->click);
  window->dragstate = drag::kDragPressed;
  // From here the record belongs to the drag: the window's messages bring it back through the
  // kind's callback to resizeMessage, and endResize deletes it.
  drag::begin(window, kResizeDragMode, kind.callback, r);
  return 1;
}

int32_t talvenor::vlm::kindtool::resizeMessage(DWindow *window, WinMsg *message, void *record) {
  auto *r = static_cast<ResizeDrag *>(record);
  // The range test relies on the message types from refresh to tick lying next to each other.
  if (!window || !message || !r || message->type < WINMSG_REFRESH || message->type > WINMSG_TICK) return 0;
  // This has to come before the switch, since drawing the band and following the mouse both read
  // the object.
  if (!stillThere(*r)) {
    // A script took the object away while the drag ran: the drag ends
    // without a command, and its band goes with the next refresh.
    if (r->state == drag::kDragDragging) drag::damagePixels(window, 0, 0, window->viewwidth, window->viewheight);
    // Back in the pressed state, endResize neither draws the band, which would need the lost
    // object, nor issues a command.
    r->state = drag::kDragPressed;
    endResize(window, r, message);
    return 0;
  }
  switch (message->type) {
    case WINMSG_REFRESH: resizeFeedback(window, *r, 0); break;
    case WINMSG_MOUSEMOVE:
    case WINMSG_QUALUP:
    case WINMSG_QUALDOWN: resizeMove(window, *r, message); break;
    case WINMSG_TICK: resizeTick(window, *r, message); break;
    case WINMSG_BUTTONUP:
    case WINMSG_BUTTONDOWN:
    case WINMSG_DRAGABORT: endResize(window, r, message); break;
    default: break;
  }
  return 0;
}

void talvenor::vlm::kindtool::drawResizeFeedback(DWindow *window, void *record, int16_t bracket) {
  if (window && record) resizeFeedback(window, *static_cast<const ResizeDrag *>(record), bracket);
}

// Turns a rectangle into a centre in the object's coordinates and two plain lengths. Left 100 and
// right 301 give centre 200 and radius 100: both halves are rounded down, so an odd width loses
// one unit.
bool talvenor::vlm::kindtool::centreAndRadii(MacroCmd *cmd, Object *object, const CBBox &b) {
  return TV_AddCmdStr(cmd, "POSITION") && VLM_AddCmdObjectHCOORD(cmd, object, middle(b.left, b.right)) &&
         VLM_AddCmdObjectVCOORD(cmd, object, middle(b.top, b.bottom)) &&
         VLM_AddCmdHCOORD(cmd, static_cast<COORD>((int64_t{b.right} - b.left) >> 1)) &&
         VLM_AddCmdVCOORD(cmd, static_cast<COORD>((int64_t{b.bottom} - b.top) >> 1)) && TV_AddCmdStr(cmd, "ADJUST");
}

// ========================================================= drawing tools

COORD *talvenor::vlm::kindtool::firstPoint(DWindow *window) { return window->workpoints[0]; }
COORD *talvenor::vlm::kindtool::pointerPoint(DWindow *window) { return window->workpoints[1]; }
// What it holds depends on the tool: the opposite corner after squareUp, the two radii after
// radiiFromCentre.
COORD *talvenor::vlm::kindtool::shapedPoint(DWindow *window) { return window->workpoints[2]; }
// The 2 is the same state as kToolBanding below; change them together.
bool talvenor::vlm::kindtool::banding(const DWindow *window) { return window->dragstate == 2; }

// Without shift the shaped point is the mouse. With shift the width decides and the height follows
// on the mouse's side: from (0,0) to (80,-30) gives (80,-80).
void talvenor::vlm::kindtool::squareUp(DWindow *window, bool shift) {
  const COORD *a = firstPoint(window), *p = pointerPoint(window);
  COORD *s = shapedPoint(window);
  s[0] = p[0];
  s[1] = p[1];
  if (!shift) return;
  const int64_t side = std::llabs(int64_t{p[0]} - a[0]);
  s[1] = saturate(a[1] < p[1] ? a[1] + side : a[1] - side);
}

namespace {

// The states of window->dragstate for a tool: a press leads from idle to pressed, a move beyond
// the threshold to banding, and toolEnd back to idle.
constexpr int32_t kToolIdle = 0, kToolPressed = 1, kToolBanding = 2;

void toolPointer(DWindow *window, const WinMsg *message) {
  VLM_SetMouse(window, kCrossPointer, message->x, message->y);
}

void toolMove(const DrawTool &tool, DWindow *window, const WinMsg *message) {
  // No shape is under way, so a move just refreshes the palette and the pointer.
  if (window->dragstate == kToolIdle) {
    default_editpaletteupdate();
    return toolPointer(window, message);
  }
  // Erases the band of the old points before they change. In the pressed state there is none yet,
  // so a band function must draw nothing unless banding() holds.
  tool.band(window, 1);
  COORD *p = pointerPoint(window);
  drag::toLayout(window, message->x, message->y, p);
  VLM_SnapPoint(window, p);
  if (window->dragstate == kToolPressed) {
    int32_t pixel[2] = {};
    drag::toPixels(window, p[0], p[1], pixel);
    // The band starts once the snapped mouse is more than two pixels from the press in either
    // direction: from 100, 102 still waits and 103 starts.
    if (std::llabs(int64_t{pixel[0]} - window->draganchor[0]) <= 2 &&
        std::llabs(int64_t{pixel[1]} - window->draganchor[1]) <= 2)
      return;
    window->dragstate = kToolBanding;
    if (windows::editpaletteWindow()) set_editpalette(tool.page, tool.icon, nullptr, nullptr);
  }
  VLM_OnScreen(window, p[0], p[1]);
  // The shape function fills the shaped point that both the band and the palette fields read, so
  // it has to run before them.
  tool.shape(window, (message->qualifiers & QUAL_SHIFT) != 0);
  tool.band(window, 1);
  if (windows::editpaletteWindow()) tool.fields(window);
  toolPointer(window, message);
}

void toolEnd(const DrawTool &tool, DWindow *window, const WinMsg *message, bool issue) {
  // The band is erased before the state goes idle; the other way round the band function would
  // refuse to draw and the outline would stay.
  tool.band(window, 1);
  window->dragstate = kToolIdle;
  TV_SetWindowAttr(window->window, WINATTR_Dragging, 0, TAG_END);
  // The state is already idle when the command runs, so a redraw it causes does not bring the band
  // back. The work points still hold the shape for the issue function.
  if (issue) tool.issue(window, (message->qualifiers & QUAL_SHIFT) != 0);
  RefreshFlags |= REFRESH_EDITPALETTE;
}

}  // namespace

int32_t talvenor::vlm::kindtool::drawToolMessage(const DrawTool &tool, WinMsg *message) {
  DWindow *window = CurDWindow;
  if (!window || !message || message->type < WINMSG_REFRESH || message->type > WINMSG_TICK) return 1;
  switch (message->type) {
    case WINMSG_BUTTONDOWN:
      // A press while a shape is under way keeps its first point. This is what lets a user click,
      // move and click again: the second press is ignored and its release finishes the shape.
      if (window->dragstate != kToolIdle) break;
      window->dragstate = kToolPressed;
      drag::toLayout(window, message->x, message->y, firstPoint(window));
      VLM_SnapPoint(window, firstPoint(window));
      std::copy(firstPoint(window), firstPoint(window) + 2, pointerPoint(window));
      // A centred tool keeps radii in the third point, so it starts at zero; for the others it is
      // a corner and starts at the press.
      if (tool.centred)
        shapedPoint(window)[0] = shapedPoint(window)[1] = 0;
      else
        std::copy(firstPoint(window), firstPoint(window) + 2, shapedPoint(window));
      // The anchor is taken from the snapped point because toolMove compares it with the snapped
      // mouse. With the raw press, snapping alone could pass the threshold.
      drag::toPixels(window, firstPoint(window)[0], firstPoint(window)[1], window->draganchor);
      TV_SetWindowAttr(window->window, WINATTR_Dragging, 1, TAG_END);
      break;
    case WINMSG_MOUSEMOVE:
    case WINMSG_QUALUP:
    case WINMSG_QUALDOWN: toolMove(tool, window, message); break;
    case WINMSG_TICK:
      // Outside the view a tick counts as a move, so the shape keeps following a mouse that is
      // held still there.
      if (!drag::inView(window, message))
        toolMove(tool, window, message);
      else if (window->flags & DWFLAG_POINTER)
        toolPointer(window, message);
      break;
    case WINMSG_BUTTONUP:
      // A release before the band shows keeps the first point: the next
      // click finishes the shape.
      if (window->dragstate == kToolBanding) toolEnd(tool, window, message, true);
      break;
    case WINMSG_DRAGABORT:
      // An abort also clears the pressed state, so the first point is forgotten and nothing is
      // issued.
      if (window->dragstate != kToolIdle) toolEnd(tool, window, message, false);
      break;
    case WINMSG_REFRESH:
      tool.band(window, 0);
      toolPointer(window, message);
      break;
    default: break;
  }
  return 1;
}

void talvenor::vlm::kindtool::xorLayoutPolyline(DWindow *window, const COORD (*points)[2], size_t count,
                                                int16_t bracket) {
  if (!window || count < 2) return;
  // x and y lie in turn in one flat array: point i is at 2 * i and 2 * i + 1.
  std::vector<int32_t> pixels(2 * count);
  for (size_t i = 0; i < count; ++i) drag::toPixels(window, points[i][0], points[i][1], pixels.data() + 2 * i);
  drag::xorPolyline(window, pixels.data(), count, kSolid, bracket != 0);
}

void talvenor::vlm::kindtool::ellipsePoints(COORD cx, COORD cy, COORD rx, COORD ry, int32_t begin, int32_t end,
                                            bool pie, std::vector<std::array<COORD, 2>> &points) {
  // The arc runs from begin up to end, through zero if need be: 270000 to 90000 gives -180000 and,
  // with a turn added, 180000. Equal angles give a full turn, not an empty arc.
  int64_t sweep = (int64_t{end} - begin) % kTurn;
  if (sweep <= 0) sweep += kTurn;
  // A quarter turn gets 96 * 90000 / 360000 = 24 steps. At least two are kept, so a very short arc
  // still has a middle point.
  const auto steps = std::max<int64_t>(2, kArcSteps * sweep / kTurn);
  // A pie begins and ends at the centre, which adds both straight edges and closes the outline.
  if (pie) points.push_back({cx, cy});
  // The end is included, so there is one point more than there are steps.
  for (int64_t i = 0; i <= steps; ++i) {
    const double angle = (begin + double(sweep) * double(i) / double(steps)) / 1000.0 * M_PI / 180.0;
    // Vertical coordinates grow downwards, so the sine is subtracted and angles run anticlockwise
    // on the screen.
    points.push_back({saturate(std::llround(cx + double(rx) * std::cos(angle))),
                      saturate(std::llround(cy - double(ry) * std::sin(angle)))});
  }
  if (pie) points.push_back({cx, cy});
}

void talvenor::vlm::kindtool::objectToLayout(Object *object, std::vector<std::array<COORD, 2>> &points) {
  TM2D *map = VLM_CreateObjectTM2D(object);
  // If no map can be made the points stay as they are, so callers go on with unturned ones.
  if (!map) return;
  for (auto &p : points) {
    COORD x = p[0], y = p[1];
    TV_ApplyTM2D(map, &x, &y, p[0], p[1]);
    p = {x, y};
  }
  TV_FreeTM2D(map);
}

// The inverse of objectToLayout for one point. The plain coordinates are stored first, so local is
// filled even when no map can be made.
void talvenor::vlm::kindtool::layoutToObject(Object *object, COORD x, COORD y, COORD *local) {
  local[0] = x;
  local[1] = y;
  if (TM2D *map = VLM_CreateObjectTM2D(object)) {
    TV_InverseApplyTM2D(map, &local[0], &local[1], x, y);
    TV_FreeTM2D(map);
  }
}

// ========================================================= edit palette

void talvenor::vlm::kindtool::setField(WindowHandle *palette, uint16_t id, const char *text) {
  if (palette) TV_SetReqObjAttr(palette, id, CTRLATTR_String, text, TAG_END);
}

// A missing palette reads as an empty field, so callers can parse the result without a test of
// their own.
std::string talvenor::vlm::kindtool::readField(WindowHandle *palette, uint16_t id) {
  return palette ? fieldText(palette, id) : std::string();
}

// The writers answer the end of what they wrote: the field gets the
// buffer they wrote into.
void talvenor::vlm::kindtool::showCoord(WindowHandle *palette, uint16_t id, char *(*write)(COORD, char *),
                                        COORD value) {
  char text[TV_CTOA_SIZE + 16];
  write(value, text);
  setField(palette, id, text);
}

void talvenor::vlm::kindtool::showObjectCoord(WindowHandle *palette, uint16_t id,
                                              char *(*write)(Object *, COORD, char *), Object *object, COORD value) {
  char text[TV_CTOA_SIZE + 16];
  write(object, value, text);
  setField(palette, id, text);
}

// The scale is the number of units in one: 1000 at scale 10 shows as 100, and 45000 at scale 1000
// as 45.
void talvenor::vlm::kindtool::showDecimal(WindowHandle *palette, uint16_t id, int32_t value, uint16_t scale,
                                          const char *suffix) {
  char text[TV_CTOA_SIZE + 64];
  TV_DtoA(value, scale, suffix, text);
  setField(palette, id, text);
}

// The up arrow gives a positive step, the down arrow a negative one, anything else 0; shift takes
// the alternate amount. The answer has 64 bits so that a caller can add it to a coordinate and
// saturate the sum.
int64_t talvenor::vlm::kindtool::nudgeStep(const WinMsg *message) {
  const COORD amount = (message->qualifiers & QUAL_SHIFT) ? gd->nudgealternate : gd->nudgestep;
  if (message->data == kArrowUp) return amount;
  if (message->data == kArrowDown) return -int64_t{amount};
  return 0;
}

void talvenor::vlm::kindtool::stepMove(const WinMsg *message, bool across) {
  // Data other than the arrows stops here; otherwise a MOVE by zero would still run as a command.
  if (message->data != kArrowUp && message->data != kArrowDown) return;
  const COORD n = saturate(nudgeStep(message));
  CommandLine("MOVE").word("OFFSET").across(across ? n : 0).down(across ? 0 : n).word("NOSNAP").run();
}

// Read as an unsigned 16-bit number a scale beyond 6,553.5 % would wrap to
// a small one: such a field is refused instead.
bool talvenor::vlm::kindtool::readScale(WindowHandle *palette, uint16_t id, int32_t &scale) {
  // A tenth of a percent is the unit, so 50 % reads as 500. The value is stored even when it is
  // refused, so check the answer before using it.
  scale = TV_AtoD(readField(palette, id).c_str(), 10, nullptr, nullptr);
  return scale >= 0 && scale <= kLargestScale;
}

// 2000 at 500, which is 50 %, gives 1000. The product is taken in 64 bits before the division, so
// large sizes do not overflow and small scales do not vanish.
COORD talvenor::vlm::kindtool::scaledSize(COORD size, int32_t scale) {
  return saturate(int64_t{size} * scale / kScaleUnit);
}

// The start stays and the far end moves: from 100 with size 200 at 150 % ends at 400.
COORD talvenor::vlm::kindtool::scaledEnd(COORD from, COORD size, int32_t scale) {
  return saturate(int64_t{from} + int64_t{size} * scale / kScaleUnit);
}

bool talvenor::vlm::kindtool::isReturn(const WinMsg *message) {
  const auto key = static_cast<uint32_t>(message->data);
  return message->type == WINMSG_SYSKEY && (key == kReturnKey || key == kEnterKey);
}

bool talvenor::vlm::kindtool::fieldReturn(WindowHandle *palette, const WinMsg *message) {
  // The kind is asked for as well because the data of another sort of control may hold the same
  // number without meaning the return key.
  return palette && message->type == WINMSG_CONTROL && message->data == CTRLTEXT_RETURN &&
         TV_GetReqObjAttr(palette, message->id, CTRLATTR_Kind) == CTRLKIND_STRING;
}

// shapePageEvent hands these ids to epobject_event, so a page must not use them for fields of its
// own.
bool talvenor::vlm::kindtool::isRotationField(uint16_t id) { return (id >= 40 && id <= 47) || (id >= 50 && id <= 52); }

// Delete and backspace with no qualifier delete the selection; nothing
// else is taken.
uintptr_t talvenor::vlm::kindtool::shapeKeys(const TagItem *tags) {
  const auto *message = tagValue<const WinMsg *>(tags, OBJTAG_Data);
  if (!message || message->type != WINMSG_SYSKEY) return 0;
  const auto key = static_cast<uint32_t>(message->data);
  // With option, shift or control held the key is left alone, and the answer 0 tells the caller
  // so.
  if ((key != kDeleteKey && key != kBackspaceKey) || (message->qualifiers & kKeyQualifiers)) return 0;
  Rdelete_object();
  return 1;
}

WindowHandle *talvenor::vlm::kindtool::paletteFor(const TagItem *tags) {
  auto *palette = tagValue<WindowHandle *>(tags, OBJTAG_Palette);
  // The mode tag has to be present, though its value may be 0; without it no palette is returned
  // and the caller fills nothing.
  return palette && tagItem(tags, OBJTAG_Mode) ? palette : nullptr;
}

int32_t talvenor::vlm::kindtool::shapePageEvent(const ShapePage &page, WinMsg *message, void *data) {
  auto *object = static_cast<Object *>(data);
  WindowHandle *palette = windows::editpaletteWindow();
  if (!message || !object || !palette) return 0;
  // Two different messages arrive here: a key, and the return that a text field reports as a
  // control message. The return key and the field's return both apply the page; other keys go on
  // to the program's key handling.
  if (message->type == WINMSG_SYSKEY || fieldReturn(palette, message)) {
    if (isReturn(message) || message->type != WINMSG_SYSKEY)
      page.apply(palette, object);
    else
      syskeyevent(message);
    return 0;
  }
  if (message->type != WINMSG_CONTROL) return 0;
  // Tested before the switch, or these ids would fall to the page's own handler.
  if (isRotationField(message->id)) {
    epobject_event(palette, message, object);
    return 0;
  }
  // The arrows have the id after their field's: 11 and 13 step the position in fields 10 and 12,
  // while 15 and 17 step the sizes in 14 and 16. A page may leave out its other handler, but apply
  // and size are called without a test.
  switch (message->id) {
    case 5: page.apply(palette, object); break;
    case 11: stepMove(message, true); break;
    case 13: stepMove(message, false); break;
    case 15:
    case 17: page.size(palette, object, message, message->id == 15); break;
    default:
      if (page.other) page.other(palette, object, message);
      break;
  }
  return 0;
}

// Once the reshape has started this stays true, even when the mouse returns to the press. Before
// that it applies the same two-pixel limit as the drawing tools, so draganchor must hold the press
// pixel.
bool talvenor::vlm::kindtool::reshapeStarts(DWindow *window, const COORD point[2]) {
  if (window->dragstate == 2) return true;
  int32_t pixel[2] = {};
  drag::toPixels(window, point[0], point[1], pixel);
  if (std::llabs(int64_t{pixel[0]} - window->draganchor[0]) <= 2 &&
      std::llabs(int64_t{pixel[1]} - window->draganchor[1]) <= 2)
    return false;
  window->dragstate = 2;
  return true;
}

namespace {

constexpr uint16_t kReshapePointer = 20;

void endReshape(const ReshapeDrag &d, DWindow *window, Object *object, bool issue) {
  // The feedback is erased while the drag state is still set, and the state is saved before it is
  // cleared, since the decision to issue depends on it.
  d.feedback(window, object, 1);
  const bool dragged = window->dragstate == 2;
  window->dragstate = 0;
  drag::end(window);
  if (issue && dragged) d.issue(window, object);
  RefreshFlags |= REFRESH_EDITPALETTE;
}

}  // namespace

int32_t talvenor::vlm::kindtool::reshapeMessage(const ReshapeDrag &d, DWindow *window, WinMsg *message, Object *object,
                                                uint32_t id) {
  if (!window || !message || !object || message->type < WINMSG_REFRESH || message->type > WINMSG_TICK) return 0;
  // Comparing the looked-up object with the pointer reads nothing through the pointer. It has to
  // come before the switch, where the callbacks use the object.
  if (objectOfId(std::to_string(id).c_str()) != object) {
    // The object went while the drag ran: nothing is issued, and the
    // feedback, which can no longer be placed, goes with the next refresh.
    if (window->dragstate == 2) drag::damagePixels(window, 0, 0, window->viewwidth, window->viewheight);
    window->dragstate = 0;
    drag::end(window);
    return 0;
  }
  switch (message->type) {
    case WINMSG_REFRESH:
      d.feedback(window, object, 0);
      VLM_SetMouse(window, kReshapePointer, message->x, message->y);
      break;
    case WINMSG_BUTTONDOWN:
    // A press or an abort ends the reshape without a command, whether or not it had started.
    case WINMSG_DRAGABORT: endReshape(d, window, object, false); break;
    case WINMSG_BUTTONUP:
      // Before the reshape has started the release changes nothing: the
      // drag goes on, and a later press ends it.
      if (window->dragstate == 2) endReshape(d, window, object, true);
      break;
    case WINMSG_TICK:
      // Outside the view a tick moves the reshape on, as a mouse move would.
      if (!drag::inView(window, message))
        d.move(window, object, message);
      else if (window->flags & DWFLAG_POINTER)
        VLM_SetMouse(window, kReshapePointer, message->x, message->y);
      break;
    case WINMSG_MOUSEMOVE:
    case WINMSG_QUALUP:
    case WINMSG_QUALDOWN: d.move(window, object, message); break;
    default: break;
  }
  return 0;
}

void talvenor::vlm::kindtool::showCornerBand(DWindow *window, bool sizes) {
  WindowHandle *palette = windows::editpaletteWindow();
  const COORD *a = firstPoint(window), *s = shapedPoint(window);
  // The points are shown relative to the current page, since there is no object yet whose
  // coordinates could be used.
  void *page = window->currentpage;
  char text[TV_CTOA_SIZE + 16];
  // The comma hands over the buffer's start, because the writer answers the end of its text. The
  // one buffer can serve every field only if each is set before the next is written.
  setField(palette, 10, (VLM_DWPageHCtoA(page, a[0], text), text));
  setField(palette, 12, (VLM_DWPageVCtoA(page, a[1], text), text));
  setField(palette, 14, (VLM_DWPageHCtoA(page, s[0], text), text));
  setField(palette, 16, (VLM_DWPageVCtoA(page, s[1], text), text));
  if (!sizes) return;
  showCoord(palette, 18, VLM_HCtoA, saturate(std::llabs(int64_t{a[0]} - s[0])));
  showCoord(palette, 20, VLM_VCtoA, saturate(std::llabs(int64_t{a[1]} - s[1])));
}

void talvenor::vlm::kindtool::showCentreBand(DWindow *window) {
  WindowHandle *palette = windows::editpaletteWindow();
  const COORD *c = firstPoint(window), *r = shapedPoint(window);
  void *page = window->currentpage;
  char text[TV_CTOA_SIZE + 16];
  setField(palette, 10, (VLM_DWPageHCtoA(page, c[0], text), text));
  setField(palette, 12, (VLM_DWPageVCtoA(page, c[1], text), text));
  showCoord(palette, 14, VLM_HCtoA, r[0]);
  showCoord(palette, 16, VLM_VCtoA, r[1]);
  // Fields 18 and 20 show the full width and height, twice the radii; doubling in 64 bits and
  // saturating keeps a large radius from wrapping.
  showCoord(palette, 18, VLM_HCtoA, saturate(2 * int64_t{r[0]}));
  showCoord(palette, 20, VLM_VCtoA, saturate(2 * int64_t{r[1]}));
}

// Centre (100,100) and mouse (160,130) give the radii 60 and 30; with shift the horizontal one
// serves for both, 60 and 60. The distances are absolute, so it does not matter on which side of
// the centre the mouse is.
void talvenor::vlm::kindtool::radiiFromCentre(DWindow *window, bool shift) {
  const COORD *c = firstPoint(window), *p = pointerPoint(window);
  COORD *r = shapedPoint(window);
  r[0] = saturate(std::llabs(int64_t{p[0]} - c[0]));
  r[1] = shift ? r[0] : saturate(std::llabs(int64_t{p[1]} - c[1]));
}

// Fields 14 and 16 hold sizes or radii, as the kind has it; this function does not tell them
// apart. On false a scale was out of range and f.down may not have been read, so the fields must
// not be used.
bool talvenor::vlm::kindtool::readPlaceFields(WindowHandle *palette, Object *object, PlaceFields &f) {
  f.x = VLM_AtoDWObjectHC(object, readField(palette, 10).c_str(), nullptr, nullptr);
  f.y = VLM_AtoDWObjectVC(object, readField(palette, 12).c_str(), nullptr, nullptr);
  f.width = VLM_AtoHC(readField(palette, 14).c_str(), nullptr, nullptr);
  f.height = VLM_AtoVC(readField(palette, 16).c_str(), nullptr, nullptr);
  return readScale(palette, 18, f.across) && readScale(palette, 20, f.down);
}

// Scaling keeps the first corner: x 100, width 200 and 50 % send 100 and 200 as the two horizontal
// coordinates.
bool talvenor::vlm::kindtool::addCornerPosition(MacroCmd *cmd, Object *object, const PlaceFields &f) {
  return TV_AddCmdStr(cmd, "POSITION") && VLM_AddCmdObjectHCOORD(cmd, object, f.x) &&
         VLM_AddCmdObjectVCOORD(cmd, object, f.y) &&
         VLM_AddCmdObjectHCOORD(cmd, object, scaledEnd(f.x, f.width, f.across)) &&
         VLM_AddCmdObjectVCOORD(cmd, object, scaledEnd(f.y, f.height, f.down));
}

// The centre is sent unchanged and the radii scaled, so the shape grows or shrinks evenly about
// its centre.
bool talvenor::vlm::kindtool::addCentrePosition(MacroCmd *cmd, Object *object, const PlaceFields &f) {
  return TV_AddCmdStr(cmd, "POSITION") && VLM_AddCmdObjectHCOORD(cmd, object, f.x) &&
         VLM_AddCmdObjectVCOORD(cmd, object, f.y) && VLM_AddCmdHCOORD(cmd, scaledSize(f.width, f.across)) &&
         VLM_AddCmdVCOORD(cmd, scaledSize(f.height, f.down));
}

void talvenor::vlm::kindtool::stepCornerSize(const char *command, WindowHandle *palette, Object *object,
                                             const WinMsg *message, bool across) {
  PlaceFields f{};
  if (!readPlaceFields(palette, object, f)) return;
  COORD &size = across ? f.width : f.height;
  // The unscaled size is stepped, so the change that reaches the document is the step times the
  // scale. Data other than the arrows adds 0, and the command is still sent with the fields as
  // they stand.
  size = saturate(size + nudgeStep(message));
  MacroCmd *cmd = TV_BeginCmd(vlmApp, command);
  if (cmd) runBuilt(cmd, addCornerPosition(cmd, object, f));
}

// Uses the command up either way, so the caller must not touch it afterwards. Pass built as false
// as soon as one word could not be added, and nothing is run.
void talvenor::vlm::kindtool::runBuilt(MacroCmd *cmd, bool built) {
  if (!cmd) return;
  if (built)
    TV_ExecuteCmd(cmd);
  else
    TV_FreeCmd(cmd);
}
