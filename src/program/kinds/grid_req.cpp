// The grid's interactive side: its information, the grid tool, the resize
// drag of its handles, the reshape of one corner, the keys of its tool and
// its two pages of the edit palette. Each change of a document is one
// command built here.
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

// Both drags on a grid leave the record alone and work on state held in the window: reshape_GRID
// copies the corners, division counts and id there, and Rreshape_grid runs the drag on that copy.
// Previews are drawn by inverting, so the same drawing done again takes them away. Only the
// finished gesture writes words, DRAWGRID or EDITGRID, and draw_grid and edit_grid then change the
// object. The palette pages take the same way, building EDITGRID from their fields.
constexpr uint16_t kGridPage = 3027, kGridReshapePage = 3123, kGridIcon = 272;
constexpr uint16_t kGridDrawPage = 3017, kGridDrawIcon = 44;
constexpr uint16_t kGridReshapePointer = 20;
constexpr int32_t kGridDragMode = 119;
// The same mode number under which drawhandles_GRID puts a handle on each corner; here it selects
// the page of four corners.
constexpr int32_t kGridReshapeTool = 2;
constexpr uint16_t kColumnsField = 30, kRowsField = 32, kFrameButton = 53;
// Half the side of the dragged corner's square, in pixels.
constexpr int32_t kGridHandle = 3;

// A bare cast with no check of the kind, so the caller must already know that the object is a
// grid; reshape_GRID tests this first.
Grid &gridRecord(Object *object) { return *reinterpret_cast<Grid *>(object); }

// Starting from the first corner instead of an empty box keeps left ≤ right and top ≤ bottom
// however the corners are mirrored or crossed.
CBBox cornersBox(const COORD (&c)[4][2]) {
  CBBox b{c[0][0], c[0][1], c[0][0], c[0][1]};
  for (const auto &p : c) {
    b.left = std::min(b.left, p[0]);
    b.top = std::min(b.top, p[1]);
    b.right = std::max(b.right, p[0]);
    b.bottom = std::max(b.bottom, p[1]);
  }
  return b;
}

CBBox gridRect(Object *object) { return cornersBox(gridRecord(object).corners); }

// Used by both pointgrab_GRID and resize_GRID, so the press and the drag agree on one box: the
// corners' bounds in the object's own frame, before its turn is applied.
const ResizeKind kGridResize{KIND_GRID, "EDITGRID", gridRect, Rresize_grid, false, nullptr};

// Multiplies before dividing, in 64 bits, so that little is lost; the quotient is cut toward zero.
// From 0 to 10 in three parts the points are 3 and 6, from 10 to 0 they are 7 and 4. n must not be
// zero, which the loops of meshLines ensure by running only for counts of 2 and more.
std::array<COORD, 2> meshPoint(const COORD *a, const COORD *b, int64_t i, int64_t n) {
  return {saturate(a[0] + (int64_t{b[0]} - a[0]) * i / n), saturate(a[1] + (int64_t{b[1]} - a[1]) * i / n)};
}

// The outline and the division lines of four corners as point pairs: the
// columns run from the edge P1–P2 to P4–P3, the rows from P2–P3 to P1–P4.
void meshLines(const COORD (&c)[4][2], uint16_t columns, uint16_t rows, std::vector<std::array<COORD, 2>> &outline,
               std::vector<std::array<COORD, 2>> &lines) {
  // The first corner is repeated at the end to close the polyline, which makes five points.
  outline = {{c[0][0], c[0][1]}, {c[1][0], c[1][1]}, {c[2][0], c[2][1]}, {c[3][0], c[3][1]}, {c[0][0], c[0][1]}};
  // Starts at 1 and stops before the count because positions 0 and n are edges of the outline;
  // drawn twice by inversion they would vanish. Four columns give three lines, six points; a count
  // of 0 or 1 gives none.
  for (uint16_t i = 1; i < columns; ++i) {
    lines.push_back(meshPoint(c[0], c[1], i, columns));
    lines.push_back(meshPoint(c[3], c[2], i, columns));
  }
  for (uint16_t j = 1; j < rows; ++j) {
    lines.push_back(meshPoint(c[1], c[2], j, rows));
    lines.push_back(meshPoint(c[0], c[3], j, rows));
  }
}

// Every pair is a polyline of its own, so nothing joins the end of one division line to the start
// of the next. A last point without a partner is ignored.
void xorPairs(DWindow *window, const std::vector<std::array<COORD, 2>> &lines, int16_t bracket) {
  for (size_t i = 0; i + 1 < lines.size(); i += 2) {
    const COORD pair[2][2] = {{lines[i][0], lines[i][1]}, {lines[i + 1][0], lines[i + 1][1]}};
    xorLayoutPolyline(window, pair, 2, bracket);
  }
}

// ------------------------------------------------------------ the tool

void issueGrid(DWindow *window, bool shift) {
  // The two points may lie in any direction from each other. Sorting them makes P1 the corner with
  // the smallest x and y: a drag from (50, 80) to (10, 20) is sent as 10 20 50 80.
  const COORD *a = firstPoint(window), *s = shapedPoint(window);
  MacroCmd *cmd = TV_BeginCmd(vlmApp, "DRAWGRID");
  if (!cmd) return;
  // The division counts are written out although draw_grid would take the same defaults, so the
  // command gives the same mesh when it runs under other settings.
  bool built = VLM_AddCmdHCOORD(cmd, std::min(a[0], s[0])) && VLM_AddCmdVCOORD(cmd, std::min(a[1], s[1])) &&
               VLM_AddCmdHCOORD(cmd, std::max(a[0], s[0])) && VLM_AddCmdVCOORD(cmd, std::max(a[1], s[1])) &&
               TV_AddCmdStr(cmd, "DIVISIONS") && TV_AddCmdInt(cmd, gd->griddivcolumns) &&
               TV_AddCmdInt(cmd, gd->griddivrows) && TV_AddCmdStr(cmd, "GRID");
  if (built && shift) built = TV_AddCmdStr(cmd, "CONSTRAIN");
  // The command ends in exactly one of two ways: executed when all its words were added, freed
  // when one failed. It must not be touched afterwards.
  if (built)
    TV_ExecuteCmd(cmd);
  else
    TV_FreeCmd(cmd);
}

void showGridBand(DWindow *window) { showCornerBand(window, true); }

const DrawTool kGridTool{kGridDrawPage, kGridDrawIcon, false, squareUp, drawgrid, showGridBand, issueGrid};

// ---------------------------------------------------------- the reshape

// What the reshape keeps in the window: the corner dragged, the division
// counts, the grid's id (a script may delete it meanwhile); the working
// corners are the window's work points 0 to 3.
struct CornerDrag {
  // Index 0 to 3, for P1 to P4; also the index of the work point that follows the pointer.
  int32_t corner;
  // Columns, then rows, as in the grid's record; taken at the press, so the preview keeps one mesh
  // through the whole drag.
  uint16_t divisions[2];
  uint32_t id;
};
// reshape_GRID copies the whole struct into toolstate, so a field added here must still fit or the
// copy would overrun it.
static_assert(sizeof(CornerDrag) <= sizeof(DWindow::toolstate));

// Returns a copy: changing it does not change the window's state, which has to be written back
// with memcpy as reshape_GRID does.
CornerDrag cornerDrag(const DWindow *window) {
  CornerDrag d{};
  std::memcpy(&d, window->toolstate, sizeof d);
  return d;
}

// A live view of the work points, not a copy, so a corner moved by cornerMove shows in the next
// drawing and in the issued command. The values are in the object's coordinates.
const COORD (&workingCorners(DWindow *window))[4][2] {
  return *reinterpret_cast<const COORD(*)[4][2]>(window->workpoints);
}

// Draws only in drag state 2. reshape_GRID sets the state to 0, so the first call from cornerMove,
// made to erase, finds nothing to erase and returns.
void reshapegrid(DWindow *window, Object *grid, int16_t bracket) {
  if (window->dragstate != 2) return;
  const CornerDrag d = cornerDrag(window);
  std::vector<std::array<COORD, 2>> outline, lines;
  meshLines(workingCorners(window), d.divisions[0], d.divisions[1], outline, lines);
  const size_t outlineCount = outline.size();
  outline.insert(outline.end(), lines.begin(), lines.end());
  // The dragged corner rides along as the last point so that one conversion serves outline, lines
  // and handle. A 2 by 2 mesh gives 5 + 4 + 1 = 10 points. The slicing below relies on
  // objectToLayout keeping their order and number.
  outline.push_back({window->workpoints[d.corner][0], window->workpoints[d.corner][1]});
  objectToLayout(grid, outline);
  const std::array<COORD, 2> handle = outline.back();
  xorLayoutPolyline(window, reinterpret_cast<const COORD(*)[2]>(outline.data()), outlineCount, bracket);
  xorPairs(window,
           std::vector<std::array<COORD, 2>>(outline.begin() + static_cast<ptrdiff_t>(outlineCount), outline.end() - 1),
           bracket);
  // The square is built after conversion to pixels, so it keeps its size at any zoom and stays
  // upright on a turned grid. Around pixel 100 it runs from 97 to 103; its fifth point stops one
  // pixel short of the first, so the path does not run back over its start.
  int32_t p[2] = {};
  drag::toPixels(window, handle[0], handle[1], p);
  const int32_t square[10] = {p[0] - kGridHandle, p[1] - kGridHandle,    p[0] + kGridHandle, p[1] - kGridHandle,
                              p[0] + kGridHandle, p[1] + kGridHandle,    p[0] - kGridHandle, p[1] + kGridHandle,
                              p[0] - kGridHandle, p[1] - kGridHandle + 1};
  drag::xorPolyline(window, square, 5, 0xFFFF, bracket != 0);
}

// Field numbers go by fours: x in 10, 14, 18 and 22, y in 12, 16, 20 and 24. getgridcoords reads
// by the same rule, so both must change together.
void showCorners(WindowHandle *palette, Object *grid, const COORD (&c)[4][2]) {
  for (uint16_t i = 0; i < 4; ++i) {
    showObjectCoord(palette, static_cast<uint16_t>(10 + 4 * i), VLM_DWObjectHCtoA, grid, c[i][0]);
    showObjectCoord(palette, static_cast<uint16_t>(12 + 4 * i), VLM_DWObjectVCtoA, grid, c[i][1]);
  }
}

void cornerMove(DWindow *window, Object *grid, const WinMsg *message) {
  // Takes the old preview away while the work points still hold the corners it was drawn from;
  // after the change below it could no longer be matched.
  reshapegrid(window, grid, 1);
  COORD point[2] = {};
  drag::toLayout(window, message->x, message->y, point);
  VLM_SnapPoint(window, point);
  if (!reshapeStarts(window, point)) return;
  VLM_OnScreen(window, point[0], point[1]);
  // The pointer is known in layout coordinates, while the work points hold the object's own, so
  // the point goes back through the grid's turn before it is stored.
  layoutToObject(grid, point[0], point[1], window->workpoints[cornerDrag(window).corner]);
  reshapegrid(window, grid, 1);
  if (WindowHandle *palette = windows::editpaletteWindow()) showCorners(palette, grid, workingCorners(window));
  VLM_SetMouse(window, kGridReshapePointer, message->x, message->y);
}

// Writes the eight words after POINTS in the order readPoints takes them, x before y from P1 to
// P4. After a failure nothing more is added, and the caller has to free the command.
bool addPoints(MacroCmd *cmd, Object *grid, const COORD (&c)[4][2]) {
  bool built = TV_AddCmdStr(cmd, "POINTS");
  for (const auto &p : c)
    built = built && VLM_AddCmdObjectHCOORD(cmd, grid, p[0]) && VLM_AddCmdObjectVCOORD(cmd, grid, p[1]);
  return built;
}

// The grid serves only to convert the coordinates; no id goes into the command, and edit_grid
// finds its object itself. A drag asks for ADJUST, because a turned grid's centre follows the new
// corners and would otherwise shift the corners from where the preview showed them; the palette
// page sends its numbers without it.
void runPoints(Object *grid, const COORD (&c)[4][2], bool adjust) {
  MacroCmd *cmd = TV_BeginCmd(vlmApp, "EDITGRID");
  if (!cmd) return;
  if (addPoints(cmd, grid, c) && (!adjust || TV_AddCmdStr(cmd, "ADJUST")))
    TV_ExecuteCmd(cmd);
  else
    TV_FreeCmd(cmd);
}

void issueCorners(DWindow *window, Object *grid) { runPoints(grid, workingCorners(window), true); }

const ReshapeDrag kCornerDrag{reshapegrid, cornerMove, issueCorners};

// ------------------------------------------------------------ the pages

void stepGridSize(WindowHandle *palette, Object *grid, const WinMsg *message, bool across) {
  stepCornerSize("EDITGRID", palette, grid, message, across);
}

// Reads the page, not the record, so numbers typed but not yet sent are included whichever field
// or arrow set off the command.
void getgridcoords(WindowHandle *palette, Object *grid, COORD (&c)[4][2]) {
  for (uint16_t i = 0; i < 4; ++i) {
    c[i][0] = VLM_AtoDWObjectHC(grid, readField(palette, static_cast<uint16_t>(10 + 4 * i)).c_str(), nullptr, nullptr);
    c[i][1] = VLM_AtoDWObjectVC(grid, readField(palette, static_cast<uint16_t>(12 + 4 * i)).c_str(), nullptr, nullptr);
  }
}

const ShapePage kGridPageEvents{apply_grid, stepGridSize, nullptr};

}  // namespace

// =========================================================== the tool

void drawgrid(DWindow *window, int16_t bracket) {
  if (!window || !banding(window)) return;
  const COORD *a = firstPoint(window), *s = shapedPoint(window);
  drag::xorRectangle(window, CBBox{a[0], a[1], s[0], s[1]}, 0xFFFF, bracket != 0);
  // A bracketed call inverts the rectangle alone; the division lines are added only when bracket
  // is 0.
  if (bracket) return;
  // Must go round the rectangle in the order setRectangle uses, or meshLines would join the wrong
  // edges. No object exists yet, so the points stay in layout coordinates.
  const COORD c[4][2] = {{a[0], a[1]}, {s[0], a[1]}, {s[0], s[1]}, {a[0], s[1]}};
  std::vector<std::array<COORD, 2>> outline, lines;
  meshLines(c, gd->griddivcolumns, gd->griddivrows, outline, lines);
  xorPairs(window, lines, 0);
}

int32_t Rdraw_grid(WinMsg *message, void *) { return drawToolMessage(kGridTool, message); }

// ======================================================== object events

uintptr_t info_GRID(Object *, const TagItem *) { return infoNote(); }
uintptr_t pointgrab_GRID(Object *object, const TagItem *tags) { return grabHandle(kGridResize, object, tags); }
uintptr_t resize_GRID(Object *object, const TagItem *tags) { return beginResize(kGridResize, object, tags); }
int32_t Rresize_grid(DWindow *window, WinMsg *message, void *record) { return resizeMessage(window, message, record); }
uintptr_t winmsg_GRID(Object *, const TagItem *tags) { return shapeKeys(tags); }
uintptr_t reshapemove_GRID(Object *, const TagItem *) { return 0; }

uintptr_t reshape_GRID(Object *object, const TagItem *tags) {
  const auto *rect = tagValue<const CBBox *>(tags, OBJTAG_Box);
  const auto *point = tagValue<const COORD *>(tags, OBJTAG_Point);
  const TM2D *map = mapOf(tags);
  DWindow *window = CurDWindow;
  if (!object || object->kind != KIND_GRID || !rect || !point || !map || !window) return 0;
  // Handles are tested where they appear, under the grid's turn. The map belongs to this function
  // and is freed before either way out below.
  TM2D *turned = turnedMap(map, *object);
  if (!turned) return 0;
  const Grid &g = gridRecord(object);
  // The first hit wins, so where corners lie on top of each other the one with the lowest number
  // is taken.
  int32_t corner = -1;
  for (int32_t i = 0; i < 4 && corner < 0; ++i)
    if (VLM_HandleInRange(turned, rect, g.corners[i][0], g.corners[i][1])) corner = i;
  TV_FreeTM2D(turned);
  if (corner < 0) return 0;
  // The press point may be one of the window's work points, which now
  // take the corners.
  drag::toPixels(window, point[0], point[1], window->draganchor);
  const CornerDrag d{corner, {g.divisions[0], g.divisions[1]}, object->id};
  std::memcpy(window->toolstate, &d, sizeof d);
  // From here the drag changes these copies only; the record keeps its corners until EDITGRID
  // runs, so a drag given up needs no undo.
  for (int i = 0; i < 4; ++i) std::copy(g.corners[i], g.corners[i] + 2, window->workpoints[i]);
  window->dragstate = 0;
  drag::begin(window, kGridDragMode, Rreshape_grid, object);
  return 1;
}

int32_t Rreshape_grid(DWindow *window, WinMsg *message, void *data) {
  if (!window) return 0;
  // The id from the press goes along with the pointer, since the pointer alone cannot tell whether
  // the grid still exists.
  return reshapeMessage(kCornerDrag, window, message, static_cast<Object *>(data), cornerDrag(window).id);
}

uintptr_t editpalette_GRID(Object *object, const TagItem *tags) {
  WindowHandle *palette = paletteFor(tags);
  if (!palette || !object) return 0;
  const Grid &g = gridRecord(object);
  if (tagData(tags, OBJTAG_Mode) == kGridReshapeTool) {
    set_editpalette(kGridReshapePage, kGridIcon, reinterpret_cast<void *>(reshapegrid_event), object);
    showCorners(palette, object, g.corners);
    return 1;
  }
  set_editpalette(kGridPage, kGridIcon, reinterpret_cast<void *>(editpalgrid_event), object);
  // The page is shared with column frames, which name and use its two
  // division fields otherwise.
  TV_SetReqObjAttr(palette, kColumnsField, CTRLATTR_Label, programText(STR_COLUMNSLABEL), TAG_END);
  TV_SetReqObjAttr(palette, kRowsField, CTRLATTR_Label, programText(STR_ROWSLABEL), CTRLATTR_Disabled, 0, TAG_END);
  TV_SetReqObjAttr(palette, kFrameButton, CTRLATTR_Hidden, 1, TAG_END);
  // The page shows the upright bounds of the corners before the turn, so a skewed grid appears
  // here by its box only; its single corners are on the reshape page.
  const CBBox b = cornersBox(g.corners);
  showObjectCoord(palette, 10, VLM_DWObjectHCtoA, object, b.left);
  showObjectCoord(palette, 12, VLM_DWObjectVCtoA, object, b.top);
  // A width is a distance, not a place, so it is formatted without the object's origin, and the
  // 64-bit difference is limited to what a COORD can hold.
  showCoord(palette, 14, VLM_HCtoA, saturate(int64_t{b.right} - b.left));
  showCoord(palette, 16, VLM_VCtoA, saturate(int64_t{b.bottom} - b.top));
  showDecimal(palette, 18, 1000, 10, "%");
  showDecimal(palette, 20, 1000, 10, "%");
  char text[VLM_ITOA_SIZE];
  // The comma runs the conversion first and then passes the buffer, whatever VLM_ItoA itself
  // returns.
  setField(palette, kColumnsField, (VLM_ItoA(g.divisions[0], text), text));
  setField(palette, kRowsField, (VLM_ItoA(g.divisions[1], text), text));
  epobject_set(palette, object);
  return 1;
}

int32_t editpalgrid_event(WinMsg *message, void *data) { return shapePageEvent(kGridPageEvents, message, data); }

// The arrows send the points also when their step left them as they were.
int32_t reshapegrid_event(WinMsg *message, void *data) {
  auto *grid = static_cast<Object *>(data);
  WindowHandle *palette = windows::editpaletteWindow();
  if (!message || !grid || !palette) return 0;
  COORD c[4][2] = {};
  if (message->type == WINMSG_SYSKEY || fieldReturn(palette, message)) {
    // System keys other than Return are passed on and end here; Return goes on to send the fields.
    if (message->type == WINMSG_SYSKEY && !isReturn(message)) return syskeyevent(message), 0;
    getgridcoords(palette, grid, c);
    runPoints(grid, c, false);
    return 0;
  }
  if (message->type != WINMSG_CONTROL) return 0;
  if (message->id == 5) {
    getgridcoords(palette, grid, c);
    runPoints(grid, c, false);
  } else if (message->id >= 11 && message->id <= 25 && (message->id & 1)) {
    getgridcoords(palette, grid, c);
    // Arrows have the odd numbers 11 to 25, each one above its field. Arrow 17 gives (17 − 11) / 2
    // = 3, so corner 3 / 2 = 1 and coordinate 3 % 2 = 1: the y of P2, shown in field 16.
    const int field = (message->id - 11) / 2;
    COORD &value = c[field / 2][field % 2];
    value = saturate(value + nudgeStep(message));
    runPoints(grid, c, false);
  }
  return 0;
}

void apply_grid(WindowHandle *palette, Object *grid) {
  PlaceFields f{};
  if (!palette || !grid || !readPlaceFields(palette, grid, f)) return;
  MacroCmd *cmd = TV_BeginCmd(vlmApp, "EDITGRID");
  if (!cmd) return;
  // The counts go out as typed; edit_grid limits them when it reads the words, so 12000 is stored
  // as 9999.
  const bool built = addCornerPosition(cmd, grid, f) && TV_AddCmdStr(cmd, "DIVISIONS") &&
                     TV_AddCmdInt(cmd, VLM_AtoI(readField(palette, kColumnsField).c_str(), nullptr, nullptr)) &&
                     TV_AddCmdInt(cmd, VLM_AtoI(readField(palette, kRowsField).c_str(), nullptr, nullptr));
  // Comes after the grid's own words are built, so they hold the fields as they stood before this
  // call, and before the command runs.
  epobject_apply(palette, grid);
  if (built)
    TV_ExecuteCmd(cmd);
  else
    TV_FreeCmd(cmd);
  VLM_ActivateCurDWindow(1);
}
