// The box's interactive side: the five box tools, the resize drag of its
// handles, the keys of its tool, its page of the edit palette and the
// corner dialog. Each change of a document is one command built here.
#include <algorithm>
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

// Connects the box to the shared tool, resize and palette handlers by filling small tables with
// callbacks, which the short entry points then pass on. A drag with one of the tools ends in
// issueBox, which turns the two drag points into a DRAWBOX command. Edits start from the palette
// page, which editpalette_BOX fills from the record, or from the corner dialog, and go out as
// EDITBOX commands. The code here reads the Box record but assigns none of its fields itself.
constexpr uint16_t kBoxPage = 3015, kBoxIcon = 113, kBoxDrawPage = 3017, kBoxDrawIcon = 46;
constexpr uint16_t kCornerDialog = 3176;
constexpr uint16_t kCornerTypeField = 30, kCornerXField = 32, kCornerYField = 34, kCornerButton = 53;
// One past the last index of kCornerWords, so it must never be used to index that array; the code
// that sends a corner word tests for it first.
constexpr int32_t kMixedCorners = 5;
constexpr const char *kCornerWords[] = {"NORMAL", "ROUND", "SCALLOP", "BEVEL", "INSET"};
// The first control of each corner's three in the dialog, corners in the
// box's order (top-left, top-right, bottom-right, bottom-left).
constexpr uint16_t kCornerBase[BOX_CORNERS] = {10, 20, 40, 30};

// The cast checks nothing, so the caller must already know that the object is a box, as fx_BOX
// does by testing its kind.
Box &boxRecord(Object *object) { return *reinterpret_cast<Box *>(object); }

// The stored corners may be in either order, so they are sorted here: x1 = 500 and x2 = 200 give
// left 200 and right 500.
CBBox boxRect(Object *object) {
  const Box &b = boxRecord(object);
  return {std::min(b.x1, b.x2), std::min(b.y1, b.y2), std::max(b.x1, b.x2), std::max(b.y1, b.y2)};
}

const ResizeKind kBoxResize{KIND_BOX, "EDITBOX", boxRect, Rresize_box, false, nullptr};

// ------------------------------------------------------------ the tool

bool addRadii(MacroCmd *cmd, COORD h, COORD v) {
  // Equal radii need only one value: 100 and 100 become CORNER 100, while 100 and 50 become
  // ECORNER 100 50, horizontal first.
  if (h == v) return TV_AddCmdStr(cmd, "CORNER") && VLM_AddCmdRCOORD(cmd, h);
  return TV_AddCmdStr(cmd, "ECORNER") && VLM_AddCmdRCOORD(cmd, h) && VLM_AddCmdRCOORD(cmd, v);
}

void issueBox(DWindow *window, bool shift) {
  const COORD *a = firstPoint(window), *s = shapedPoint(window);
  // The clamp keeps tool - 15 within the five corner words; mode 17, for example, gives index 2,
  // SCALLOP.
  const int32_t tool = std::clamp(window->toolmode, 15, 19);
  MacroCmd *cmd = TV_BeginCmd(vlmApp, "DRAWBOX");
  if (!cmd) return;
  // Taking minima and then maxima puts the top-left corner before the bottom-right one, whichever
  // way the user dragged.
  bool built = VLM_AddCmdHCOORD(cmd, std::min(a[0], s[0])) && VLM_AddCmdVCOORD(cmd, std::min(a[1], s[1])) &&
               VLM_AddCmdHCOORD(cmd, std::max(a[0], s[0])) && VLM_AddCmdVCOORD(cmd, std::max(a[1], s[1])) &&
               TV_AddCmdStr(cmd, kCornerWords[tool - 15]);
  // The radii are left out only when both are zero; 0 and 50 still go out, as ECORNER 0 50.
  if (built && (gd->boxcornerx || gd->boxcornery)) built = addRadii(cmd, gd->boxcornerx, gd->boxcornery);
  if (built && shift) built = TV_AddCmdStr(cmd, "CONSTRAIN");
  // A command that failed part way is freed instead of run, so a box is never drawn from half its
  // arguments.
  if (built)
    TV_ExecuteCmd(cmd);
  else
    TV_FreeCmd(cmd);
}

void showBoxBand(DWindow *window) { showCornerBand(window, true); }

const DrawTool kBoxTool{kBoxDrawPage, kBoxDrawIcon, false, squareUp, drawbox, showBoxBand, issueBox};

// ------------------------------------------------------------ the page

int32_t currentItem(WindowHandle *palette, uint16_t id) {
  // Going through the signed type lets an all-ones attribute arrive as -1, which the callers'
  // range tests and clamp can catch.
  return static_cast<int32_t>(static_cast<intptr_t>(TV_GetReqObjAttr(palette, id, CTRLATTR_Current)));
}

// A radius field read as a distance; negative values become 0.
COORD radiusOf(WindowHandle *palette, uint16_t id, bool down) {
  const std::string text = readField(palette, id);
  return std::max<COORD>(0,
                         down ? VLM_AtoVC(text.c_str(), nullptr, nullptr) : VLM_AtoHC(text.c_str(), nullptr, nullptr));
}

// Data other than the two arrows is ignored.
void stepBoxSize(WindowHandle *palette, Object *box, const WinMsg *message, bool across) {
  PlaceFields f{};
  if (!nudgeStep(message) || !readPlaceFields(palette, box, f)) return;
  // A reference, so that the step changes f itself before addCornerPosition reads it.
  COORD &size = across ? f.width : f.height;
  size = saturate(size + nudgeStep(message));
  MacroCmd *cmd = TV_BeginCmd(vlmApp, "EDITBOX");
  if (cmd) runBuilt(cmd, addCornerPosition(cmd, box, f));
}

void boxControl(WindowHandle *palette, Object *box, const WinMsg *message) {
  // A new corner type takes effect at once, without waiting for apply_box.
  if (message->id == kCornerTypeField) applyradius_box(palette);
  if (message->id == kCornerButton) fx_BOX(box);
}

const ShapePage kBoxPageEvents{apply_box, stepBoxSize, boxControl};

}  // namespace

// =========================================================== the tool

void drawbox(DWindow *window, int16_t bracket) {
  if (!window || !banding(window)) return;
  const COORD *a = firstPoint(window), *s = shapedPoint(window);
  drag::xorRectangle(window, CBBox{a[0], a[1], s[0], s[1]}, 0xFFFF, bracket != 0);
}

int32_t Rdraw_box(WinMsg *message, void *) { return drawToolMessage(kBoxTool, message); }

// ======================================================== object events

uintptr_t pointgrab_BOX(Object *object, const TagItem *tags) { return grabHandle(kBoxResize, object, tags); }
uintptr_t resize_BOX(Object *object, const TagItem *tags) { return beginResize(kBoxResize, object, tags); }
int32_t Rresize_box(DWindow *window, WinMsg *message, void *record) { return resizeMessage(window, message, record); }
uintptr_t winmsg_BOX(Object *, const TagItem *tags) { return shapeKeys(tags); }

uintptr_t editpalette_BOX(Object *object, const TagItem *tags) {
  WindowHandle *palette = paletteFor(tags);
  if (!palette || !object) return 0;
  set_editpalette(kBoxPage, kBoxIcon, reinterpret_cast<void *>(editpalbox_event), object);
  const Box &b = boxRecord(object);
  showObjectCoord(palette, 10, VLM_DWObjectHCtoA, object, b.x1);
  showObjectCoord(palette, 12, VLM_DWObjectVCtoA, object, b.y1);
  // The subtraction is done in 64 bits and then saturated, so edges far apart cannot overflow a
  // coordinate.
  showCoord(palette, 14, VLM_HCtoA, saturate(int64_t{b.x2} - b.x1));
  showCoord(palette, 16, VLM_VCtoA, saturate(int64_t{b.y2} - b.y1));
  // Both percentages start from the same constant each time the page is filled; nothing in the box
  // is read for them.
  showDecimal(palette, 18, 1000, 10, "%");
  showDecimal(palette, 20, 1000, 10, "%");
  const bool sameType = std::all_of(b.corners, b.corners + BOX_CORNERS, [&](uint8_t c) { return c == b.corners[0]; });
  const bool sameX = std::all_of(b.radii, b.radii + BOX_CORNERS, [&](const COORD *r) { return r[0] == b.radii[0][0]; });
  const bool sameY = std::all_of(b.radii, b.radii + BOX_CORNERS, [&](const COORD *r) { return r[1] == b.radii[0][1]; });
  // Corners 1, 1, 1, 1 select item 1, ROUND, while 1, 1, 0, 1 select the mixed item 5, as does a
  // stored type beyond the known words.
  const int32_t type = sameType && b.corners[0] < kMixedCorners ? b.corners[0] : kMixedCorners;
  TV_SetReqObjAttr(palette, kCornerTypeField, CTRLATTR_Current, static_cast<uintptr_t>(type), TAG_END);
  // Differing radii leave the field empty, which apply_box takes as a sign to send no radii.
  if (sameX)
    showCoord(palette, kCornerXField, VLM_HCtoA, b.radii[0][0]);
  else
    setField(palette, kCornerXField, "");
  if (sameY)
    showCoord(palette, kCornerYField, VLM_VCtoA, b.radii[0][1]);
  else
    setField(palette, kCornerYField, "");
  epobject_set(palette, object);
  return 1;
}

int32_t editpalbox_event(WinMsg *message, void *data) { return shapePageEvent(kBoxPageEvents, message, data); }

// The rotation fields run their own command first; the box's place, its
// corner word and radii follow in one EDITBOX. A scale field that cannot
// be a 16-bit scale issues nothing.
void apply_box(WindowHandle *palette, Object *box) {
  PlaceFields f{};
  if (!palette || !box || !readPlaceFields(palette, box, f)) return;
  MacroCmd *cmd = TV_BeginCmd(vlmApp, "EDITBOX");
  if (!cmd) return;
  bool built = addCornerPosition(cmd, box, f);
  const int32_t type = currentItem(palette, kCornerTypeField);
  if (built && type >= 0 && type < kMixedCorners) built = TV_AddCmdStr(cmd, kCornerWords[type]);
  // Both fields must hold text, because addRadii always sends the two radii as a pair.
  if (built && !readField(palette, kCornerXField).empty() && !readField(palette, kCornerYField).empty())
    built = addRadii(cmd, radiusOf(palette, kCornerXField, false), radiusOf(palette, kCornerYField, true));
  // The place, corner word and radii are already in cmd, so nothing this call does to the fields
  // can alter them.
  epobject_apply(palette, box);
  runBuilt(cmd, built);
  VLM_ActivateCurDWindow(1);
}

// Sends the corner word and radii alone; place fields still being edited are not read.
void applyradius_box(WindowHandle *palette) {
  if (!palette) return;
  MacroCmd *cmd = TV_BeginCmd(vlmApp, "EDITBOX");
  if (!cmd) return;
  const int32_t type = currentItem(palette, kCornerTypeField);
  bool built = true;
  if (type >= 0 && type < kMixedCorners) built = TV_AddCmdStr(cmd, kCornerWords[type]);
  runBuilt(cmd,
           built && addRadii(cmd, radiusOf(palette, kCornerXField, false), radiusOf(palette, kCornerYField, true)));
  VLM_ActivateCurDWindow(1);
}

// Closing and controls 1 and 2 return -1, anything else 0. Of these endings, fx_BOX applies the
// fields only for control 1.
int32_t fxbox_callback(WinMsg *message) {
  if (!message) return 0;
  if (message->type == WINMSG_CLOSE) return -1;
  return message->type == WINMSG_CONTROL && (message->id == 1 || message->id == 2) ? -1 : 0;
}

// The four corners' own EDITBOX lines make one undo step.
void fx_BOX(Object *object) {
  if (!object || object->kind != KIND_BOX) return;
  WindowHandle *requester = TV_CreateRequester(vlmApp, kCornerDialog);
  if (!requester) return;
  if (CurDWindow && CurDWindow->window) TV_SetWindowAttr(requester, WINATTR_SheetParent, CurDWindow->window, TAG_END);
  const Box &b = boxRecord(object);
  for (int i = 0; i < BOX_CORNERS; ++i) {
    // Each corner uses three consecutive controls: for i = 2, type is 40, horizontal radius 41 and
    // vertical radius 42.
    const uint16_t base = kCornerBase[i];
    const int32_t type = b.corners[i] >= 1 && b.corners[i] <= 4 ? b.corners[i] : 0;
    TV_SetReqObjAttr(requester, base, CTRLATTR_Current, static_cast<uintptr_t>(type), TAG_END);
    showCoord(requester, base + 1, VLM_HCtoA, b.radii[i][0]);
    showCoord(requester, base + 2, VLM_VCtoA, b.radii[i][1]);
  }
  const WinMsg *ending = TV_DoRequester(requester, fxbox_callback, 0);
  if (ending && ending->type == WINMSG_CONTROL && ending->id == 1) {
    CommandLine("BEGINUNDOGROUP").run();
    for (int i = 0; i < BOX_CORNERS; ++i) {
      const uint16_t base = kCornerBase[i];
      // An item outside 0 to 4 is pulled into range, so indexing kCornerWords stays valid; -1
      // becomes NORMAL.
      const int32_t type = std::clamp(currentItem(requester, base), 0, 4);
      MacroCmd *cmd = TV_BeginCmd(vlmApp, "EDITBOX");
      // Skips this corner only; leaving the function here would miss ENDUNDOGROUP and the freeing
      // of the requester.
      if (!cmd) continue;
      const bool built = TV_AddCmdStr(cmd, "CORNERINDEX") && TV_AddCmdInt(cmd, i) &&
                         TV_AddCmdStr(cmd, kCornerWords[type]) &&
                         addRadii(cmd, radiusOf(requester, base + 1, false), radiusOf(requester, base + 2, true));
      runBuilt(cmd, built);
    }
    CommandLine("ENDUNDOGROUP").run();
  }
  // Must come last, since the fields are still read from the requester after the dialog has ended.
  TV_FreeRequester(requester);
}
