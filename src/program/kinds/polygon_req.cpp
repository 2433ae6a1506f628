// The polygon's interactive side: its information, the five polygon tools,
// the resize drag of its handles, the keys of its tool and its two pages of
// the edit palette. Each change of a document is one command built here.
#include <cstdlib>
#include <iterator>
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

constexpr uint16_t kPolygonPageId = 3028, kPolygonReshapePage = 3130, kPolygonIcon = 125;
constexpr uint16_t kPolygonDrawPage = 3023, kPolygonDrawIcon = 100;
constexpr int32_t kPolygonReshapeTool = 2;
constexpr uint16_t kShapeField = 30, kSidesField = 32, kDeflectionField = 34, kAngleDeflectionField = 36,
                   kOffsetField = 38;
constexpr int32_t kFullCircle = 360000;
// The popup's items in their order, and the tools' words by tool id 23 on.
constexpr const char *kShapeItems[] = {"NORMAL", "STAR", "PUFFY", "SCALLOP", "WAVY", "GEAR"};
constexpr const char *kToolWords[] = {"NORMAL", "STAR", "SCALLOP", "PUFFY", "WAVY"};
// The popup item of each stored shape (NORMAL, STAR, SCALLOP, PUFFY, WAVY,
// GEAR in the flags' order).
constexpr int32_t kItemOfShape[] = {0, 1, 3, 2, 4, 5};

// The cast checks nothing, so call it only with an object already known to be a polygon; the
// shared handle code tests the kind before it asks for the rectangle.
Polygon &polygonRecord(Object *object) { return *reinterpret_cast<Polygon *>(object); }

// The rectangle is derived from centre and radii: cx 1000 with rx 300 gives left 700 and right
// 1300. The sums are taken in 64 bits and then saturated, so a polygon near the end of the
// coordinate range is clamped instead of wrapping round to the other side.
CBBox polygonRect(Object *object) {
  const Polygon &p = polygonRecord(object);
  return {saturate(int64_t{p.cx} - p.rx), saturate(int64_t{p.cy} - p.ry), saturate(int64_t{p.cx} + p.rx),
          saturate(int64_t{p.cy} + p.ry)};
}

// The last entry makes a finished drag send the rectangle back as centre and radii, which is the
// form EDITPOLYGON gets from the palette too; with a null there the shared code would send two
// corners.
const ResizeKind kPolygonResize{KIND_POLYGON, "EDITPOLYGON", polygonRect, Rresize_polygon, false, centreAndRadii};

// ------------------------------------------------------------ the tool

void issuePolygon(DWindow *window, bool shift) {
  // The second point holds two lengths, not a place: radiiFromCentre has put the horizontal and
  // vertical radius there.
  const COORD *c = firstPoint(window), *r = shapedPoint(window);
  MacroCmd *cmd = TV_BeginCmd(vlmApp, "DRAWPOLYGON");
  if (!cmd) return;
  // Tool ids 23 to 27 become 0 to 4. With another id the command simply carries no shape word.
  const int32_t tool = window->toolmode - 23;
  // Each adding call can fail, and the chain stops at the first failure. The command is then freed
  // below, so a half-built one is not executed.
  bool built = VLM_AddCmdHCOORD(cmd, c[0]) && VLM_AddCmdVCOORD(cmd, c[1]) && VLM_AddCmdHCOORD(cmd, r[0]) &&
               VLM_AddCmdVCOORD(cmd, r[1]);
  if (built && tool >= 0 && tool < 5) built = TV_AddCmdStr(cmd, kToolWords[tool]);
  // Sides, offset angle and deflection come from the program's current settings, not from the
  // palette. The cast reads the deflection as a signed 16-bit number, so the bits 0xFF9C go out as
  // -100, which at scale 100 is -1 %.
  built = built && TV_AddCmdStr(cmd, "SIDES") && TV_AddCmdInt(cmd, gd->polygonsides) &&
          TV_AddCmdStr(cmd, "OFFSETANGLE") &&
          VLM_AddCmdDec(cmd, gd->polygonoffsetangle, 1000, programText(STR_DEGREES)) &&
          TV_AddCmdStr(cmd, "DEFLECTION") && VLM_AddCmdDec(cmd, static_cast<int16_t>(gd->polygondeflection), 100, "%");
  if (built && shift) built = TV_AddCmdStr(cmd, "CONSTRAIN");
  if (built)
    TV_ExecuteCmd(cmd);
  else
    TV_FreeCmd(cmd);
}

// The true marks a tool drawn from its centre: on the press the third work point is cleared to
// zero radii instead of being set to the first point.
const DrawTool kPolygonTool{kPolygonDrawPage, kPolygonDrawIcon, true,        radiiFromCentre,
                            drawpolygon,      showCentreBand,   issuePolygon};

// ------------------------------------------------------------ the pages

// The shape word, SIDES when the field holds 3 to 999, DEFLECTION always,
// and the angle deflection and offset when the page shown has them and
// they hold text.
bool addShapeWords(MacroCmd *cmd, WindowHandle *palette) {
  // An index outside 0 to 5 adds no word, so the command then says nothing about the shape.
  const auto item = static_cast<intptr_t>(TV_GetReqObjAttr(palette, kShapeField, CTRLATTR_Current));
  if (item >= 0 && item < 6 && !TV_AddCmdStr(cmd, kShapeItems[item])) return false;
  const int32_t sides = VLM_AtoI(readField(palette, kSidesField).c_str(), nullptr, nullptr);
  if (sides >= 3 && sides <= 999 && !(TV_AddCmdStr(cmd, "SIDES") && TV_AddCmdInt(cmd, sides))) return false;
  // Deflection is kept in hundredths of a percent: 12.5 in the field is read as 1250 and written
  // back with the same scale.
  if (!TV_AddCmdStr(cmd, "DEFLECTION") ||
      !VLM_AddCmdDec(cmd, TV_AtoD(readField(palette, kDeflectionField).c_str(), 100, nullptr, nullptr), 100, "%"))
    return false;
  // The two fields below are read only while the reshape page is up; on the other page the command
  // ends here.
  if (windows::editpalettePage() != kPolygonReshapePage) return true;
  const std::string angled = readField(palette, kAngleDeflectionField), offset = readField(palette, kOffsetField);
  if (!angled.empty() && !(TV_AddCmdStr(cmd, "ANGLEDEFLECTION") &&
                           VLM_AddCmdDec(cmd, TV_AtoD(angled.c_str(), 100, nullptr, nullptr), 100, "%")))
    return false;
  // An empty offset counts as success and adds nothing. Otherwise it is read in thousandths of a
  // degree, so 45 becomes 45000.
  return offset.empty() ||
         (TV_AddCmdStr(cmd, "OFFSETANGLE") &&
          VLM_AddCmdDec(cmd, TV_AtoD(offset.c_str(), 1000, nullptr, nullptr), 1000, programText(STR_DEGREES)));
}

// Data other than the two arrows leaves the radius and still sends it.
void stepPolygonRadius(WindowHandle *palette, Object *polygon, const WinMsg *message, bool across) {
  PlaceFields f{};
  // A scale field out of range stops the step before a command is begun.
  if (!readPlaceFields(palette, polygon, f)) return;
  COORD &radius = across ? f.width : f.height;
  // The step is added before the scale is applied: with 50 % in the scale field, a step of 10
  // changes the radius sent by 5.
  radius = saturate(radius + nudgeStep(message));
  if (MacroCmd *cmd = TV_BeginCmd(vlmApp, "EDITPOLYGON")) runBuilt(cmd, addCentrePosition(cmd, polygon, f));
}

// Choosing a shape takes effect at once, without waiting for the apply control.
void polygonControl(WindowHandle *palette, Object *, const WinMsg *message) {
  if (message->id == kShapeField) applysides_polygon(palette);
}

const ShapePage kPolygonPage{apply_polygon, stepPolygonRadius, polygonControl};

}  // namespace

// =========================================================== the tool

// The band is the ellipse the polygon will be inscribed in, whatever the
// tool.
void drawpolygon(DWindow *window, int16_t bracket) {
  // The shared tool code calls this before and after each move, also while the press is still
  // below the threshold; the test keeps those calls from drawing a band that was not there.
  if (!window || !banding(window)) return;
  const COORD *c = firstPoint(window), *r = shapedPoint(window);
  std::vector<std::array<COORD, 2>> points;
  // Begin 0 and end 360000 leave a remainder of zero, which ellipsePoints takes as a whole turn,
  // so the outline closes.
  ellipsePoints(c[0], c[1], r[0], r[1], 0, kFullCircle, false, points);
  xorLayoutPolyline(window, reinterpret_cast<const COORD(*)[2]>(points.data()), points.size(), bracket);
}

int32_t Rdraw_polygon(WinMsg *message, void *) { return drawToolMessage(kPolygonTool, message); }

// ======================================================== object events

uintptr_t info_POLYGON(Object *, const TagItem *) { return infoNote(); }
uintptr_t pointgrab_POLYGON(Object *object, const TagItem *tags) { return grabHandle(kPolygonResize, object, tags); }
uintptr_t resize_POLYGON(Object *object, const TagItem *tags) { return beginResize(kPolygonResize, object, tags); }
// This is the callback named in kPolygonResize; the record is the one beginResize allocated, and
// it is gone once the drag has ended.
int32_t Rresize_polygon(DWindow *window, WinMsg *message, void *record) {
  return resizeMessage(window, message, record);
}
uintptr_t winmsg_POLYGON(Object *, const TagItem *tags) { return shapeKeys(tags); }

// Answers 1 when the page was filled and 0 when there is no palette or object. The mode chooses
// the page and its own fields; the fields from 10 to 34 are filled the same way for both.
uintptr_t editpalette_POLYGON(Object *object, const TagItem *tags) {
  WindowHandle *palette = paletteFor(tags);
  if (!palette || !object) return 0;
  const Polygon &p = polygonRecord(object);
  if (tagData(tags, OBJTAG_Mode) == kPolygonReshapeTool) {
    set_editpalette(kPolygonReshapePage, kPolygonIcon, reinterpret_cast<void *>(editpalpolygon_event), object);
    showDecimal(palette, kAngleDeflectionField, p.angledeflection, 100, "%");
    showDecimal(palette, kOffsetField, p.offset, 1000, programText(STR_DEGREES));
  } else {
    set_editpalette(kPolygonPageId, kPolygonIcon, reinterpret_cast<void *>(editpalpolygon_event), object);
    epobject_set(palette, object);
  }
  showObjectCoord(palette, 10, VLM_DWObjectHCtoA, object, p.cx);
  showObjectCoord(palette, 12, VLM_DWObjectVCtoA, object, p.cy);
  showCoord(palette, 14, VLM_HCtoA, p.rx);
  showCoord(palette, 16, VLM_VCtoA, p.ry);
  // 1000 at scale 10 reads 100 %. The radii above are shown at full size, so applying the page
  // untouched multiplies them by one.
  showDecimal(palette, 18, 1000, 10, "%");
  showDecimal(palette, 20, 1000, 10, "%");
  // The shape sits in the flags from bit 16 up and is translated to the popup's order: stored 2,
  // SCALLOP, selects item 3. A value beyond the table selects item 0 instead of reading past its
  // end.
  const uint32_t shape = (object->flags & POLYGON_SHAPEMASK) >> 16;
  const intptr_t item = shape < std::size(kItemOfShape) ? kItemOfShape[shape] : 0;
  TV_SetReqObjAttr(palette, kShapeField, CTRLATTR_Current, static_cast<uintptr_t>(item), TAG_END);
  char text[VLM_ITOA_SIZE];
  // The comma passes the start of the buffer to the field, since the writer's own answer is not
  // the text's start.
  setField(palette, kSidesField, (VLM_ItoA(p.sides, text), text));
  showDecimal(palette, kDeflectionField, p.deflection, 100, "%");
  return 1;
}

int32_t editpalpolygon_event(WinMsg *message, void *data) { return shapePageEvent(kPolygonPage, message, data); }

void apply_polygon(WindowHandle *palette, Object *polygon) {
  PlaceFields f{};
  if (!palette || !polygon || !readPlaceFields(palette, polygon, f)) return;
  MacroCmd *cmd = TV_BeginCmd(vlmApp, "EDITPOLYGON");
  if (!cmd) return;
  // The fields are read into the command before epobject_apply runs, and the command is executed
  // after it. Keep that order, as the command must carry what the user typed.
  const bool built = addCentrePosition(cmd, polygon, f) && addShapeWords(cmd, palette);
  if (windows::editpalettePage() != kPolygonReshapePage) epobject_apply(palette, polygon);
  runBuilt(cmd, built);
  VLM_ActivateCurDWindow(1);
}

// Sends the shape words without position or radii, so a half-typed coordinate or a refused scale
// does not hold up a change of shape.
void applysides_polygon(WindowHandle *palette) {
  if (!palette) return;
  if (MacroCmd *cmd = TV_BeginCmd(vlmApp, "EDITPOLYGON")) runBuilt(cmd, addShapeWords(cmd, palette));
  VLM_ActivateCurDWindow(1);
}
