// The line's interactive side: the line tool, the resize drag of its two
// ends, the keys of its tool and its page of the edit palette. Each change
// of a document is one command built here.
#include <cstdlib>
#include <string>

#include "common/common.h"
#include "common/global.h"
#include "kinds/kinds.h"
#include "kinds/kindtool.h"
#include "objects/objects.h"
#include "windows/windows.h"

using namespace talvenor::vlm;
using namespace talvenor::vlm::kindtool;

namespace {

// Lets the user draw, resize and edit a line by pointer, keys and edit palette without writing to
// the Line record here: changes go out as DRAWLINE or EDITLINE commands. While a line is drawn,
// shapeLine turns the pointer position into the shaped end, and drawline, showLineBand and
// issueLine read that same end from the window, so band, fields and command agree. On the palette
// page, editpalette_LINE shows the start with a signed width and height; apply_line and
// stepLineSize read those fields back, and linePosition turns them into two end points.
constexpr uint16_t kLinePage = 3020, kLineIcon = 118, kLineDrawPage = 3021, kLineDrawIcon = 45;

Line &lineRecord(Object *object) { return *reinterpret_cast<Line *>(object); }

// The two ends as the drag keeps them: the start as the first corner, the
// end as the second, in the order drawn.
CBBox lineEnds(Object *object) {
  const Line &l = lineRecord(object);
  // Left may exceed right, and top bottom: a line drawn from x 500 to 200 gives 500 and 200.
  // Sorting them would exchange start and end.
  return {l.x1, l.y1, l.x2, l.y2};
}

const ResizeKind kLineResize{KIND_LINE, "EDITLINE", lineEnds, Rresize_line, true, nullptr};

void showLengthAndAngle(WindowHandle *palette, COORD x1, COORD y1, COORD x2, COORD y2) {
  char text[TV_CTOA_SIZE + 16];
  VLM_RCtoA(TV_CalcDistanceCOORD(x1, y1, x2, y2), text);
  setField(palette, 18, text);
  showDecimal(palette, 20, TV_CalcAngleCOORD(x1, y1, x2, y2), 1000, programText(STR_DEGREES));
}

// ------------------------------------------------------------ the tool

// Shift holds the line to the nearest of the eight directions.
void shapeLine(DWindow *window, bool shift) {
  const COORD *a = firstPoint(window), *p = pointerPoint(window);
  COORD *s = shapedPoint(window);
  s[0] = p[0];
  s[1] = p[1];
  if (!shift) return;
  // Widened first, since the difference of two far-apart coordinates can overflow a COORD.
  const int64_t dx = std::llabs(int64_t{p[0]} - a[0]), dy = std::llabs(int64_t{p[1]} - a[1]);
  // An extent under half the other is dropped; otherwise the shorter one grows to the longer,
  // keeping its direction. From (0, 0), the pointer at (300, 1000) gives (0, 1000), and at (600,
  // 1000) gives (1000, 1000).
  if (dx < dy >> 1)
    s[0] = a[0];
  else if (dy < dx >> 1)
    s[1] = a[1];
  else if (dx < dy)
    s[0] = saturate(p[0] < a[0] ? a[0] - dy : a[0] + dy);
  else
    s[1] = saturate(p[1] < a[1] ? a[1] - dx : a[1] + dx);
}

void showLineBand(DWindow *window) {
  // Passing false leaves fields 18 and 20 free for the length and angle written below.
  showCornerBand(window, false);
  const COORD *a = firstPoint(window), *s = shapedPoint(window);
  showLengthAndAngle(windows::editpaletteWindow(), a[0], a[1], s[0], s[1]);
}

void issueLine(DWindow *window, bool shift) {
  const COORD *a = firstPoint(window), *s = shapedPoint(window);
  CommandLine line("DRAWLINE");
  // draw_line reads these four words by position, start before end.
  line.across(a[0]).down(a[1]).across(s[0]).down(s[1]);
  if (shift) line.word("CONSTRAIN");
  line.run();
}

const DrawTool kLineTool{kLineDrawPage, kLineDrawIcon, false, shapeLine, drawline, showLineBand, issueLine};

// ------------------------------------------------------------ the page

struct LineFields {
  COORD x, y, width, height;
};

LineFields readLineFields(WindowHandle *palette, Object *line) {
  // The start is read relative to the object, as editpalette_LINE showed it; width and height are
  // plain distances with no origin.
  return {VLM_AtoDWObjectHC(line, readField(palette, 10).c_str(), nullptr, nullptr),
          VLM_AtoDWObjectVC(line, readField(palette, 12).c_str(), nullptr, nullptr),
          VLM_AtoHC(readField(palette, 14).c_str(), nullptr, nullptr),
          VLM_AtoVC(readField(palette, 16).c_str(), nullptr, nullptr)};
}

MacroCmd *linePosition(Object *line, const LineFields &f) {
  MacroCmd *cmd = TV_BeginCmd(vlmApp, "EDITLINE");
  if (!cmd) return nullptr;
  // The end is start plus size, summed in 64 bits and then saturated. A negative size is valid: x
  // 500 with width -300 ends at 200.
  const bool built = TV_AddCmdStr(cmd, "POSITION") && VLM_AddCmdObjectHCOORD(cmd, line, f.x) &&
                     VLM_AddCmdObjectVCOORD(cmd, line, f.y) &&
                     VLM_AddCmdObjectHCOORD(cmd, line, saturate(int64_t{f.x} + f.width)) &&
                     VLM_AddCmdObjectVCOORD(cmd, line, saturate(int64_t{f.y} + f.height));
  // Callers get a complete command or null; one that failed halfway is freed here.
  if (built) return cmd;
  TV_FreeCmd(cmd);
  return nullptr;
}

// Data other than the two arrows is ignored.
void stepLineSize(WindowHandle *palette, Object *line, const WinMsg *message, bool across) {
  if (!nudgeStep(message)) return;
  // Starts from the fields, not the record, so values typed but not yet applied go into the
  // command too.
  LineFields f = readLineFields(palette, line);
  COORD &size = across ? f.width : f.height;
  size = saturate(size + nudgeStep(message));
  if (MacroCmd *cmd = linePosition(line, f)) TV_ExecuteCmd(cmd);
}

// The page has no controls of its own beyond the shared ones, hence no third handler.
const ShapePage kLinePageEvents{apply_line, stepLineSize, nullptr};

}  // namespace

// =========================================================== the tool

void drawline(DWindow *window, int16_t bracket) {
  if (!window || !banding(window)) return;
  const COORD *a = firstPoint(window), *s = shapedPoint(window);
  const COORD points[2][2] = {{a[0], a[1]}, {s[0], s[1]}};
  xorLayoutPolyline(window, points, 2, bracket);
}

int32_t Rdraw_line(WinMsg *message, void *) { return drawToolMessage(kLineTool, message); }

// ======================================================== object events

uintptr_t pointgrab_LINE(Object *object, const TagItem *tags) { return grabHandle(kLineResize, object, tags); }
uintptr_t resize_LINE(Object *object, const TagItem *tags) { return beginResize(kLineResize, object, tags); }
int32_t Rresize_line(DWindow *window, WinMsg *message, void *record) { return resizeMessage(window, message, record); }
uintptr_t winmsg_LINE(Object *, const TagItem *tags) { return shapeKeys(tags); }

uintptr_t editpalette_LINE(Object *object, const TagItem *tags) {
  WindowHandle *palette = paletteFor(tags);
  if (!palette || !object) return 0;
  set_editpalette(kLinePage, kLineIcon, reinterpret_cast<void *>(editpalline_event), object);
  const Line &l = lineRecord(object);
  showObjectCoord(palette, 10, VLM_DWObjectHCtoA, object, l.x1);
  showObjectCoord(palette, 12, VLM_DWObjectVCtoA, object, l.y1);
  // Signed, so that linePosition gets the same end back from an unchanged page.
  showCoord(palette, 14, VLM_HCtoA, saturate(int64_t{l.x2} - l.x1));
  showCoord(palette, 16, VLM_VCtoA, saturate(int64_t{l.y2} - l.y1));
  showLengthAndAngle(palette, l.x1, l.y1, l.x2, l.y2);
  epobject_set(palette, object);
  return 1;
}

int32_t editpalline_event(WinMsg *message, void *data) { return shapePageEvent(kLinePageEvents, message, data); }

// The length and angle fields only show: the place comes from the start,
// the width and the height.
void apply_line(WindowHandle *palette, Object *line) {
  if (!palette || !line) return;
  // Built before epobject_apply runs, so it holds the fields as they stood on entry. Without a
  // command the other steps still run.
  MacroCmd *cmd = linePosition(line, readLineFields(palette, line));
  epobject_apply(palette, line);
  if (cmd) TV_ExecuteCmd(cmd);
  VLM_ActivateCurDWindow(1);
}
