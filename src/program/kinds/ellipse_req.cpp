// The ellipse's interactive side: the ellipse, arc and pie tools, the
// resize drag of its bounding rectangle, the reshape of an arc's ends, the
// keys of its tool and its page of the edit palette. Each change of a
// document is one command built here.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "kinds/kinds.h"
#include "kinds/kindtool.h"
#include "objects/objects.h"
#include "windows/windows.h"

using namespace talvenor::vlm;
using namespace talvenor::vlm::kindtool;

namespace {

// Turns mouse drags, key presses and palette entries into the text commands DRAWELLIPSE and
// EDITELLIPSE; no code here assigns to an ellipse's record. Small constant tables hand the
// callbacks to shared drivers such as drawToolMessage, resizeMessage, reshapeMessage and
// shapePageEvent. An arc reshape has to begin in reshape_ELLIPSE, which fills the window's
// toolstate; later messages read and update that state, and the drag ends in one command carrying
// both angles. Angles are held in thousandths of a degree.
constexpr uint16_t kEllipsePageId = 3024, kEllipseIcon = 119, kEllipseDrawPage = 3023, kEllipseDrawIcon = 48;
constexpr uint16_t kReshapePointer = 20;
constexpr int32_t kArcDragMode = 119;
constexpr int32_t kArcTool = 21, kPieTool = 22;
constexpr uint16_t kTypeField = 30, kBeginField = 32, kEndField = 34;
// 360 degrees in thousandths, the same scale as the 1000 given to showDecimal, VLM_AddCmdDec and
// TV_AtoD.
constexpr int32_t kFullTurn = 360000;
constexpr int32_t kHandleReach = 3;
// The order is the type index: typeIndex yields it, the palette's type field holds it as its
// current item, and addTypeAndAngles looks the word up by it.
constexpr const char *kTypeWords[] = {"ELLIPSE", "ARC", "PIE"};

// Makes no check of the kind, so the object must already be known to be an ellipse.
Ellipse &ellipseRecord(Object *object) { return *reinterpret_cast<Ellipse *>(object); }
// 0 is a full ellipse, 1 an arc and 2 a pie, once the masked flag bits are shifted down.
uint32_t typeIndex(const Object *object) { return (object->flags & ELLIPSE_TYPEMASK) >> 16; }

CBBox ellipseRect(Object *object) {
  // Widened to 64 bits before adding, so an ellipse near the coordinate limit is clamped instead
  // of overflowing. A centre x of 100 with a radius of 40 gives left 60 and right 140.
  const Ellipse &e = ellipseRecord(object);
  return {saturate(int64_t{e.cx} - e.rx), saturate(int64_t{e.cy} - e.ry), saturate(int64_t{e.cx} + e.rx),
          saturate(int64_t{e.cy} + e.ry)};
}

const ResizeKind kEllipseResize{KIND_ELLIPSE, "EDITELLIPSE", ellipseRect, Rresize_ellipse, false, centreAndRadii};

// The point of the outline at an angle, as the ellipse draws its handles.
void pointAtAngle(COORD cx, COORD cy, COORD rx, COORD ry, int32_t angle, COORD point[2]) {
  // 1.0 with 14 fraction bits, matching the 14 passed to getanglesincos. With rx 1000 and a cosine
  // of 8192 the point lies 500 to the right of the centre.
  constexpr double kOne14 = 16384.0;
  int16_t sine = 0, cosine = 0;
  getanglesincos(angle, &sine, &cosine, 14);
  point[0] = TV_DoubleToCoord(double(cx) + double(TV_DoubleToCoord(double(rx) * cosine / kOne14)));
  // The sine is negated because y grows downward: at 90 degrees the point is above the centre.
  point[1] = TV_DoubleToCoord(double(cy) + double(TV_DoubleToCoord(-double(ry) * sine / kOne14)));
}

// The angle is in thousandths, so 45000 goes into the command as 45 degrees.
bool addAngle(MacroCmd *cmd, int32_t angle) { return VLM_AddCmdDec(cmd, angle, 1000, programText(STR_DEGREES)); }

// ------------------------------------------------------------ the tool

void showEllipseBand(DWindow *window) {
  showCentreBand(window);
  WindowHandle *palette = windows::editpaletteWindow();
  showDecimal(palette, 22, 0, 1000, programText(STR_DEGREES));
  showDecimal(palette, 24, kFullTurn, 1000, programText(STR_DEGREES));
}

// Sends the centre first, then the two radii. The first word that cannot be added stops the rest,
// and the command is then freed instead of run, so a partly built one is not executed.
void issueEllipse(DWindow *window, bool shift) {
  const COORD *c = firstPoint(window), *r = shapedPoint(window);
  MacroCmd *cmd = TV_BeginCmd(vlmApp, "DRAWELLIPSE");
  if (!cmd) return;
  bool built = VLM_AddCmdHCOORD(cmd, c[0]) && VLM_AddCmdVCOORD(cmd, c[1]) && VLM_AddCmdHCOORD(cmd, r[0]) &&
               VLM_AddCmdVCOORD(cmd, r[1]);
  // A plain ellipse gets neither type word nor angles. The angles come from the same globals that
  // drawellipse uses, so the new object matches the band on screen.
  if (built && (window->toolmode == kArcTool || window->toolmode == kPieTool))
    built = TV_AddCmdStr(cmd, window->toolmode == kArcTool ? "ARC" : "PIE") && TV_AddCmdStr(cmd, "ANGLES") &&
            addAngle(cmd, gd->arcstart) && addAngle(cmd, gd->arcend);
  if (built && shift) built = TV_AddCmdStr(cmd, "CONSTRAIN");
  if (built)
    TV_ExecuteCmd(cmd);
  else
    TV_FreeCmd(cmd);
}

const DrawTool kEllipseTool{kEllipseDrawPage, kEllipseDrawIcon, true,        radiiFromCentre,
                            drawellipse,      showEllipseBand,  issueEllipse};

// ----------------------------------------------------- the arc reshape

// What the reshape keeps in the window while it runs: which end, the
// working angles, the press point in the ellipse's coordinates, its
// centre and radii, and its id (a script may delete it meanwhile).
struct ArcState {
  // Index into angles of the end being dragged: 0 for begin, 1 for end.
  int32_t end;
  int32_t angles[2];
  COORD press[2];
  COORD centre[2], radii[2];
  uint32_t id;
};
// keepArcState copies the whole struct into toolstate; a struct that outgrew it would overwrite
// the window's next fields.
static_assert(sizeof(ArcState) <= sizeof(DWindow::toolstate));

// Returns a copy, so a change counts only after keepArcState writes it back.
ArcState arcState(const DWindow *window) {
  ArcState s{};
  std::memcpy(&s, window->toolstate, sizeof s);
  return s;
}
void keepArcState(DWindow *window, const ArcState &s) { std::memcpy(window->toolstate, &s, sizeof s); }

// The working arc and a handle at the dragged end, through the ellipse's
// map onto the window's page.
void reshapearc(DWindow *window, Object *object, int16_t bracket) {
  // reshape_ELLIPSE sets dragstate to 0, so the first call from arcMove has nothing to erase and
  // draws nothing.
  if (window->dragstate != 2) return;
  const ArcState s = arcState(window);
  std::vector<std::array<COORD, 2>> points;
  // The false leaves out the pie's closing lines: a pie being reshaped shows only its curve.
  ellipsePoints(s.centre[0], s.centre[1], s.radii[0], s.radii[1], s.angles[0], s.angles[1], false, points);
  COORD end[2] = {};
  pointAtAngle(s.centre[0], s.centre[1], s.radii[0], s.radii[1], s.angles[s.end], end);
  // The handle point rides at the back of the list so that one objectToLayout call maps it with
  // the arc; it is copied out and popped before the polyline is drawn, or a stray line would run
  // to it.
  points.push_back({end[0], end[1]});
  objectToLayout(object, points);
  const std::array<COORD, 2> handle = points.back();
  points.pop_back();
  xorLayoutPolyline(window, reinterpret_cast<const COORD(*)[2]>(points.data()), points.size(), bracket);
  int32_t pixel[2] = {};
  drag::toPixels(window, handle[0], handle[1], pixel);
  // The last point stops one pixel short of the first, because drawing the corner twice in XOR
  // would cancel it. Around (100, 50) the path is (97, 47), (103, 47), (103, 53), (97, 53) and
  // back up to (97, 48).
  const int32_t square[10] = {pixel[0] - kHandleReach,    pixel[1] - kHandleReach, pixel[0] + kHandleReach,
                              pixel[1] - kHandleReach,    pixel[0] + kHandleReach, pixel[1] + kHandleReach,
                              pixel[0] - kHandleReach,    pixel[1] + kHandleReach, pixel[0] - kHandleReach,
                              pixel[1] - kHandleReach + 1};
  drag::xorPolyline(window, square, 5, 0xFFFF, bracket != 0);
}

// Shows the working values of the drag, not the record's, which stays unchanged until the command
// runs.
void showArcFields(Object *object, const ArcState &s) {
  WindowHandle *palette = windows::editpaletteWindow();
  if (!palette) return;
  showObjectCoord(palette, 10, VLM_DWObjectHCtoA, object, s.centre[0]);
  showObjectCoord(palette, 12, VLM_DWObjectVCtoA, object, s.centre[1]);
  showCoord(palette, 14, VLM_HCtoA, s.radii[0]);
  showCoord(palette, 16, VLM_VCtoA, s.radii[1]);
  showDecimal(palette, kBeginField, s.angles[0], 1000, programText(STR_DEGREES));
  showDecimal(palette, kEndField, s.angles[1], 1000, programText(STR_DEGREES));
}

void arcMove(DWindow *window, Object *object, const WinMsg *message) {
  // Drawing the same shape again in XOR erases it, so this must come before the state changes: it
  // needs the old angles.
  reshapearc(window, object, 1);
  COORD point[2] = {};
  drag::toLayout(window, message->x, message->y, point);
  if (!reshapeStarts(window, point)) return;
  VLM_OnScreen(window, point[0], point[1]);
  COORD local[2] = {};
  // The stored centre and angles are in the ellipse's own unturned coordinates, so the pointer is
  // taken back into them before its angle is measured.
  layoutToObject(object, point[0], point[1], local);
  ArcState s = arcState(window);
  s.angles[s.end] = TV_CalcAngleCOORD(s.centre[0], s.centre[1], local[0], local[1]);
  // Must precede the next reshapearc, which reads the angles from the window and not from s.
  keepArcState(window, s);
  reshapearc(window, object, 1);
  showArcFields(object, s);
  VLM_SetMouse(window, kReshapePointer, message->x, message->y);
}

void issueAngles(DWindow *window, Object *) {
  const ArcState s = arcState(window);
  MacroCmd *cmd = TV_BeginCmd(vlmApp, "EDITELLIPSE");
  if (!cmd) return;
  // Both angles are sent although only one end moved, since ANGLES takes the pair.
  if (TV_AddCmdStr(cmd, "ANGLES") && addAngle(cmd, s.angles[0]) && addAngle(cmd, s.angles[1]))
    TV_ExecuteCmd(cmd);
  else
    TV_FreeCmd(cmd);
}

const ReshapeDrag kArcDrag{reshapearc, arcMove, issueAngles};

// ------------------------------------------------------------ the page

// The type word of the cycle (none for an item it does not know), then
// the two angle fields as degrees.
bool addTypeAndAngles(MacroCmd *cmd, WindowHandle *palette) {
  const auto item = static_cast<intptr_t>(TV_GetReqObjAttr(palette, kTypeField, CTRLATTR_Current));
  if (item >= 0 && item <= 2 && !TV_AddCmdStr(cmd, kTypeWords[item])) return false;
  // The fields are read back at the scale they were shown in: an entry of 45 becomes 45000.
  return TV_AddCmdStr(cmd, "ANGLES") &&
         addAngle(cmd, TV_AtoD(readField(palette, kBeginField).c_str(), 1000, nullptr, nullptr)) &&
         addAngle(cmd, TV_AtoD(readField(palette, kEndField).c_str(), 1000, nullptr, nullptr));
}

// Data other than the two arrows is ignored.
void stepRadius(WindowHandle *palette, Object *ellipse, const WinMsg *message, bool across) {
  PlaceFields f{};
  if (!nudgeStep(message) || !readPlaceFields(palette, ellipse, f)) return;
  // A reference into f, so the stepped radius is what addCentrePosition then sends along with the
  // other place fields.
  COORD &radius = across ? f.width : f.height;
  radius = saturate(radius + nudgeStep(message));
  if (MacroCmd *cmd = TV_BeginCmd(vlmApp, "EDITELLIPSE")) runBuilt(cmd, addCentrePosition(cmd, ellipse, f));
}

void ellipseControl(WindowHandle *palette, Object *, const WinMsg *message) {
  // Picking a type takes effect at once; other controls are ignored here.
  if (message->id == kTypeField) applyangle_ellipse(palette);
}

const ShapePage kEllipsePage{apply_ellipse, stepRadius, ellipseControl};

}  // namespace

// =========================================================== the tool

void drawellipse(DWindow *window, int16_t bracket) {
  if (!window || !banding(window)) return;
  const COORD *c = firstPoint(window), *r = shapedPoint(window);
  std::vector<std::array<COORD, 2>> points;
  // Arc and pie share the angles; the flag that closes the outline is set for the pie alone. Other
  // modes draw the full turn.
  if (window->toolmode == kArcTool || window->toolmode == kPieTool)
    ellipsePoints(c[0], c[1], r[0], r[1], gd->arcstart, gd->arcend, window->toolmode == kPieTool, points);
  else
    ellipsePoints(c[0], c[1], r[0], r[1], 0, kFullTurn, false, points);
  xorLayoutPolyline(window, reinterpret_cast<const COORD(*)[2]>(points.data()), points.size(), bracket);
}

int32_t Rdraw_ellipse(WinMsg *message, void *) { return drawToolMessage(kEllipseTool, message); }

// ======================================================== object events

uintptr_t pointgrab_ELLIPSE(Object *object, const TagItem *tags) { return grabHandle(kEllipseResize, object, tags); }
uintptr_t resize_ELLIPSE(Object *object, const TagItem *tags) { return beginResize(kEllipseResize, object, tags); }
int32_t Rresize_ellipse(DWindow *window, WinMsg *message, void *record) {
  return resizeMessage(window, message, record);
}
uintptr_t winmsg_ELLIPSE(Object *, const TagItem *tags) { return shapeKeys(tags); }

// Only an arc's or a pie's ends are grabbed: begin first, then end.
uintptr_t reshape_ELLIPSE(Object *object, const TagItem *tags) {
  const auto *rect = tagValue<const CBBox *>(tags, OBJTAG_Box);
  const auto *point = tagValue<const COORD *>(tags, OBJTAG_Point);
  const TM2D *map = mapOf(tags);
  DWindow *window = CurDWindow;
  if (!object || object->kind != KIND_ELLIPSE || !rect || !point || !map || !window) return 0;
  // A full ellipse has no ends to grab.
  if (typeIndex(object) != 1 && typeIndex(object) != 2) return 0;
  const Ellipse &e = ellipseRecord(object);
  // This map is owned here and has to be freed on each way out below.
  TM2D *turned = turnedMap(map, *object);
  if (!turned) return 0;
  ArcState s{};
  COORD at[2] = {};
  pointAtAngle(e.cx, e.cy, e.rx, e.ry, e.begin, at);
  // Begin is tried first, so where both ends coincide the begin angle is the one dragged.
  if (VLM_HandleInRange(turned, rect, at[0], at[1])) {
    s.end = 0;
  } else {
    pointAtAngle(e.cx, e.cy, e.rx, e.ry, e.end, at);
    if (!VLM_HandleInRange(turned, rect, at[0], at[1])) {
      TV_FreeTM2D(turned);
      return 0;
    }
    s.end = 1;
  }
  TV_InverseApplyTM2D(turned, &s.press[0], &s.press[1], point[0], point[1]);
  TV_FreeTM2D(turned);
  s.angles[0] = e.begin;
  s.angles[1] = e.end;
  s.centre[0] = e.cx;
  s.centre[1] = e.cy;
  s.radii[0] = e.rx;
  s.radii[1] = e.ry;
  s.id = object->id;
  // Stored before drag::begin, because Rreshape_arc takes the id from the window at each message.
  keepArcState(window, s);
  window->dragstate = 0;
  drag::toPixels(window, point[0], point[1], window->draganchor);
  drag::begin(window, kArcDragMode, Rreshape_arc, object);
  return 1;
}

int32_t Rreshape_arc(DWindow *window, WinMsg *message, void *data) {
  if (!window) return 0;
  // The pointer is only cast here, not read through; the id goes with it so that the object can be
  // identified without relying on the pointer.
  return reshapeMessage(kArcDrag, window, message, static_cast<Object *>(data), arcState(window).id);
}

uintptr_t editpalette_ELLIPSE(Object *object, const TagItem *tags) {
  WindowHandle *palette = paletteFor(tags);
  if (!palette || !object) return 0;
  set_editpalette(kEllipsePageId, kEllipseIcon, reinterpret_cast<void *>(editpalellipse_event), object);
  const Ellipse &e = ellipseRecord(object);
  showObjectCoord(palette, 10, VLM_DWObjectHCtoA, object, e.cx);
  showObjectCoord(palette, 12, VLM_DWObjectVCtoA, object, e.cy);
  showCoord(palette, 14, VLM_HCtoA, e.rx);
  showCoord(palette, 16, VLM_VCtoA, e.ry);
  // 1000 in tenths shows as 100%: both scale fields start at full size whenever the page is
  // filled.
  showDecimal(palette, 18, 1000, 10, "%");
  showDecimal(palette, 20, 1000, 10, "%");
  const uint32_t type = typeIndex(object);
  TV_SetReqObjAttr(palette, kTypeField, CTRLATTR_Current, uintptr_t{type}, TAG_END);
  showDecimal(palette, kBeginField, e.begin, 1000, programText(STR_DEGREES));
  showDecimal(palette, kEndField, e.end, 1000, programText(STR_DEGREES));
  // The angles stay visible for a full ellipse but cannot be edited.
  const uintptr_t off = type == 0 ? 1 : 0;
  TV_SetReqObjAttr(palette, kBeginField, CTRLATTR_Disabled, off, TAG_END);
  TV_SetReqObjAttr(palette, kEndField, CTRLATTR_Disabled, off, TAG_END);
  epobject_set(palette, object);
  return 1;
}

int32_t editpalellipse_event(WinMsg *message, void *data) { return shapePageEvent(kEllipsePage, message, data); }

void apply_ellipse(WindowHandle *palette, Object *ellipse) {
  PlaceFields f{};
  if (!palette || !ellipse || !readPlaceFields(palette, ellipse, f)) return;
  MacroCmd *cmd = TV_BeginCmd(vlmApp, "EDITELLIPSE");
  if (!cmd) return;
  // All the words are taken from the palette before epobject_apply and the command run, so neither
  // can alter what is sent.
  const bool built = addCentrePosition(cmd, ellipse, f) && addTypeAndAngles(cmd, palette);
  epobject_apply(palette, ellipse);
  runBuilt(cmd, built);
  VLM_ActivateCurDWindow(1);
}

void applyangle_ellipse(WindowHandle *palette) {
  if (!palette) return;
  // Sends type and angles without the position, so centre or radius entries not yet applied are
  // left out of this edit.
  if (MacroCmd *cmd = TV_BeginCmd(vlmApp, "EDITELLIPSE")) runBuilt(cmd, addTypeAndAngles(cmd, palette));
  VLM_ActivateCurDWindow(1);
}
