// The Grid and Guides dialogs of the Layout menu. Both edit copies of a
// master page's grid or guides and reach the model only through the
// command lines they issue when applied or confirmed.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "windows/windows.h"

using talvenor::vlm::CommandLine;
using talvenor::vlm::fieldText;
using talvenor::vlm::typeOf;
using talvenor::vlm::pages::chosenRow;

namespace {

// OK and Cancel have the same ids in both dialogs, so both callbacks and both opening functions
// test them; the guides dialog has its own names for the ids from 5 up.
constexpr uint16_t kGridOk = 1, kGridCancel = 2, kGridDefaults = 3, kGridApply = 5;
constexpr uint32_t kSymbolicLight = 0x3000000u, kSymbolicDark = 0x4000000u;
// Alternate bits set give a dashed line; newgridmark goes back to 0xFFFF, with no gaps, once the
// two grid lines are drawn.
constexpr uint16_t kGridDashes = 0xAAAA;
// Values of a control message's data field, as the grid preview and the guide rulers report the
// mouse.
constexpr uintptr_t kEventPress = 2, kEventRelease = 3, kEventMove = 4, kEventTick = 17;

// Across and down values have separate converters because the two directions can have different
// units. Text made here must be read back with acrossField, not downField. The zeroed buffer makes
// the result empty if nothing is written to it.
std::string acrossText(COORD value) {
  char text[TV_CTOA_SIZE] = {};
  VLM_HCtoA(value, text);
  return text;
}

std::string downText(COORD value) {
  char text[TV_CTOA_SIZE] = {};
  VLM_VCtoA(value, text);
  return text;
}

void putText(WindowHandle *requester, uint16_t id, const std::string &text) {
  TV_SetReqObjAttr(requester, id, CTRLATTR_String, text.c_str(), TAG_END);
}

// Parses the field's text anew at each call. The dialogs keep no second copy of what is typed, so
// the requester must still exist when a value is needed.
COORD acrossField(WindowHandle *requester, uint16_t id) {
  return VLM_AtoHC(fieldText(requester, id).c_str(), nullptr, nullptr);
}

COORD downField(WindowHandle *requester, uint16_t id) {
  return VLM_AtoVC(fieldText(requester, id).c_str(), nullptr, nullptr);
}

int32_t integerField(WindowHandle *requester, uint16_t id) {
  return VLM_AtoI(fieldText(requester, id).c_str(), nullptr, nullptr);
}

// Checks the node's type before the cast, so a row that is not a master page counts as no choice.
// Callers have to handle NULL.
MasterPage *chosenMaster(WindowHandle *requester, uint16_t id, List *list) {
  void *node = chosenRow(requester, id, list);
  return node && typeOf(node) == NODETYPE_MASTERPAGE ? static_cast<MasterPage *>(node) : nullptr;
}

// A dialog of the window's master page: its requester with the master
// pages the window's element may use in list `id`, the window's chosen;
// NULL, after a beep, when it cannot be made.
WindowHandle *masterPageDialog(uint16_t requesterId, uint16_t id, const DWindow *window, List *&masterpages) {
  // The list comes first because the requester is not attempted without it. If either is missing,
  // the list is given back and the caller's pointer cleared, leaving nothing for the caller to
  // close.
  masterpages = TV_CreateList(vlmApp, TAG_END);
  WindowHandle *requester = masterpages ? TV_CreateRequester(vlmApp, requesterId) : nullptr;
  if (!requester) {
    TV_FreeList(masterpages);
    masterpages = nullptr;
    TV_Beep();
    return nullptr;
  }
  // Filling the list also yields the row to make current, so this has to run before the list and
  // row are handed to the control.
  const int32_t row = update_mplist(masterpages, window->layoutelement, window->masterpage);
  TV_SetReqObjAttr(requester, id, CTRLATTR_List, masterpages, CTRLATTR_Current, intptr_t{row}, TAG_END);
  return requester;
}

// The list leaves the requester before either is freed.
void closeMasterPageDialog(WindowHandle *requester, uint16_t id, List *masterpages) {
  TV_SetReqObjAttr(requester, id, CTRLATTR_List, nullptr, TAG_END);
  TV_FreeRequester(requester);
  TV_FreeList(masterpages);
}

// ============================================================ grid

namespace grid {
constexpr uint16_t kRequester = 1028, kMasterPages = 10, kPreset = 11, kSpacingX = 12, kSpacingY = 13;
constexpr uint16_t kOffsetX = 14, kOffsetY = 15, kSnapMode = 16, kRangeX = 17, kRangeY = 18;
constexpr uint16_t kIntervalX = 19, kIntervalY = 20, kPreview = 25;
// The preview shows the grid at 150 %: 1,219,200 layout units an inch of
// screen.
constexpr COORD kPreviewInch = 1219200;
// Past 1.5 in the first drawn grid point would leave the preview.
constexpr COORD kLongestStep = 2743200;
// A click in the preview snaps to 0.05 in.
constexpr COORD kClickStep = 91440;
// 0.25 in at 1,828,800 units an inch, shown when no master page is chosen.
constexpr COORD kDefaultSpacing = 457200;
}  // namespace grid

// The spacing presets, the same both ways: 1, 0.5, 0.25, 0.2, 0.125, 0.1,
// 0.0625 and 0.05 in, 12 and 6 pt, 30, 20, 10 and 5 mm.
constexpr COORD kGridDim[] = {1828800, 914400, 457200, 365760,  228600,  182880, 114300,
                              91440,   304800, 152400, 2160000, 1440000, 720000, 360000};

// Both directions must equal the same row. 914400 both ways gives row 1; 914400 across with 457200
// down gives 14, one past the last preset, which stands for a spacing of the user's own.
uint32_t gridPresetOf(COORD across, COORD down) {
  for (uint32_t row = 0; row < std::size(kGridDim); ++row)
    if (kGridDim[row] == across && kGridDim[row] == down) return row;
  return static_cast<uint32_t>(std::size(kGridDim));
}

// Compares the spacing as parsed from the fields, so it suits typed or clicked values. set_mpgrid
// looks up the stored spacing instead, since the text may have been rounded.
void matchGridPreset(WindowHandle *requester) {
  TV_SetReqObjAttr(requester, grid::kPreset, CTRLATTR_Current,
                   gridPresetOf(acrossField(requester, grid::kSpacingX), downField(requester, grid::kSpacingY)),
                   TAG_END);
}

// A ruler unit of the dialogs: the window's ruler unit, else the program's.
uint16_t dialogUnit(bool vertical) {
  return CurDWindow ? talvenor::vlm::windows::rulerUnit(CurDWindow, vertical) : (vertical ? gd->vunit : gd->hunit);
}

// The preview's rulers, then its grid: the first grid line each way and
// the first displayed grid point. A display interval reaching past 1.5 in
// goes back to 1.
void newgridmark(WindowHandle *requester) {
  // Everything drawn comes from the fields, not from the master page, so edits show before they
  // are applied. Callers must fill the fields first.
  const COORD across = acrossField(requester, grid::kSpacingX), down = downField(requester, grid::kSpacingY);
  int32_t everyX = integerField(requester, grid::kIntervalX), everyY = integerField(requester, grid::kIntervalY);
  // The product is taken in 64 bits because two large 32-bit values could overflow. With a spacing
  // of 914400, an interval of 3 gives exactly 2743200 and stays, while 4 gives 3657600 and goes
  // back to 1.
  if (int64_t{across} * everyX > grid::kLongestStep) {
    putText(requester, grid::kIntervalX, "1");
    everyX = 1;
  }
  if (int64_t{down} * everyY > grid::kLongestStep) {
    putText(requester, grid::kIntervalY, "1");
    everyY = 1;
  }
  auto *draw = reinterpret_cast<DrawHandle *>(TV_GetReqObjAttr(requester, grid::kPreview, CTRLATTR_DrawHandle));
  WinRect box{};
  // The intervals have been corrected by now, so that happens even when there is nothing to draw
  // on.
  if (!draw || !VLM_GetDimensions(requester, grid::kPreview, &box)) return;
  // The control draws in its own pixels, its top left at 0, 0.
  box = {0, 0, static_cast<int16_t>(box.right - box.left), static_cast<int16_t>(box.bottom - box.top)};
  uint16_t dpiX = 72, dpiY = 72;
  VLM_GetRDPI(requester, &dpiX, &dpiY);
  const auto rulerW = static_cast<int16_t>(gd->rulerwidth), rulerH = static_cast<int16_t>(gd->rulerheight);
  TV_BeginDraw(draw);
  // A preview smaller than its rulers gives a length of 0; without the limit, the negative
  // difference would turn into a huge unsigned length.
  const auto lengthX = static_cast<uint16_t>(std::max(0, box.right - box.left - rulerW));
  const auto lengthY = static_cast<uint16_t>(std::max(0, box.bottom - box.top - rulerH));
  // 1500 is the zoom in thousandths and must agree with kPreviewInch: 1828800 * 1000 / 1500 =
  // 1219200. Changing one alone would put the grid out of step with the rulers.
  TV_DrawRuler(draw, static_cast<int16_t>(box.left + rulerW + 1), box.top, lengthX, RULER_HORIZONTAL, dialogUnit(false),
               1500, 0, 0);
  TV_DrawRuler(draw, box.left, static_cast<int16_t>(box.top + rulerH + 1), lengthY, RULER_VERTICAL, dialogUnit(true),
               1500, 0, 0);
  TV_DrawRuler(draw, box.left, box.top, 0, RULER_CORNER, 0, 0, 0, 0);
  // The grid area starts one pixel past the rulers, and the distances below are measured from
  // here.
  const auto x0 = static_cast<int16_t>(box.left + rulerW + 1), y0 = static_cast<int16_t>(box.top + rulerH + 1);
  TV_SetForePen(draw, kSymbolicLight);
  TV_DrawFilledBoxXY(draw, x0, y0, box.right, box.bottom);
  // Layout units to screen pixels at the preview's scale: 457200 at 72 dpi gives 457200 * 72 /
  // 1219200 = 27. A negative spacing gives 0, and the multiplication is done in 64 bits.
  const auto pixels = [](int64_t value, uint16_t dpi) {
    return static_cast<int16_t>(std::clamp<int64_t>(value * dpi / grid::kPreviewInch, 0, INT16_MAX));
  };
  TV_SetForePen(draw, kSymbolicDark);
  TV_SetLineStyle(draw, kGridDashes);
  const auto lineX = static_cast<int16_t>(x0 + pixels(across, dpiX));
  const auto lineY = static_cast<int16_t>(y0 + pixels(down, dpiY));
  TV_DrawLine(draw, lineX, y0, lineX, box.bottom);
  TV_DrawLine(draw, x0, lineY, box.right, lineY);
  TV_SetLineStyle(draw, 0xFFFF);
  // The grid point is a small box reaching from one pixel before the position to one after it, so
  // it is centred there. Its distance is the spacing times the display interval, unlike the dashed
  // lines, which show the bare spacing.
  const auto pointX = static_cast<int16_t>(x0 + pixels(int64_t{across} * everyX, dpiX) - 1);
  const auto pointY = static_cast<int16_t>(y0 + pixels(int64_t{down} * everyY, dpiY) - 1);
  TV_DrawFilledBoxXY(draw, pointX, pointY, static_cast<int16_t>(pointX + 2), static_cast<int16_t>(pointY + 2));
  TV_EndDraw(draw);
}

void set_mpgrid(WindowHandle *requester, List *masterpages) {
  MasterPage *masterpage = chosenMaster(requester, grid::kMasterPages, masterpages);
  // Stands in when no master page is chosen: zero offsets and ranges, no flags, and the default
  // spacing and interval set below. The fields can then be filled in one way for both cases.
  MasterPage none{};
  none.gridx = none.gridy = grid::kDefaultSpacing;
  none.gridintervalx = none.gridintervaly = 1;
  const MasterPage &m = masterpage ? *masterpage : none;
  putText(requester, grid::kSpacingX, acrossText(m.gridx));
  putText(requester, grid::kSpacingY, downText(m.gridy));
  putText(requester, grid::kOffsetX, acrossText(m.gridoffsetx));
  putText(requester, grid::kOffsetY, downText(m.gridoffsety));
  // Row 1 is snapping within a range and row 0 snapping everywhere; snapsInRange relies on the
  // same numbering.
  TV_SetReqObjAttr(requester, grid::kSnapMode, CTRLATTR_Current, (m.flags & MPFLAG_SNAPRANGE) ? 1 : 0, TAG_END);
  putText(requester, grid::kRangeX, acrossText(m.snaprangex));
  putText(requester, grid::kRangeY, downText(m.snaprangey));
  putText(requester, grid::kIntervalX, std::to_string(m.gridintervalx));
  putText(requester, grid::kIntervalY, std::to_string(m.gridintervaly));
  // The stored spacing names its preset exactly, before the fields round it
  // to the unit they show.
  TV_SetReqObjAttr(requester, grid::kPreset, CTRLATTR_Current, gridPresetOf(m.gridx, m.gridy), TAG_END);
  // Comes last because the preview reads the fields filled above.
  newgridmark(requester);
}

bool snapsInRange(WindowHandle *requester) {
  return TV_GetReqObjAttr(requester, grid::kSnapMode, CTRLATTR_Current) == 1;
}

// Builds one command from the fields, in the form SETGRID MASTERPAGE path SNAP x y SNAPOFFSET x y,
// then SNAPRANGE x y or SNAPALL, then DISPLAYINTERVAL x y. Without a chosen master page or a path
// for it, no command is issued. Both Apply and OK end up here.
void dosetgrid(WindowHandle *requester, List *masterpages) {
  MasterPage *masterpage = chosenMaster(requester, grid::kMasterPages, masterpages);
  char *path = masterpage ? VLM_BuildMasterPagePath(masterpage, 0) : nullptr;
  if (!path) return;
  CommandLine line("SETGRID");
  line.word("MASTERPAGE").word(path);
  // The built path belongs to this function, which has to free it once it is in the line.
  TV_FreeString(path);
  line.word("SNAP").across(acrossField(requester, grid::kSpacingX)).down(downField(requester, grid::kSpacingY));
  line.word("SNAPOFFSET").across(acrossField(requester, grid::kOffsetX)).down(downField(requester, grid::kOffsetY));
  // The range fields go along only in range mode; with SNAPALL whatever they hold is left out of
  // the command.
  if (snapsInRange(requester))
    line.word("SNAPRANGE").across(acrossField(requester, grid::kRangeX)).down(downField(requester, grid::kRangeY));
  else
    line.word("SNAPALL");
  line.word("DISPLAYINTERVAL")
      .word(std::to_string(integerField(requester, grid::kIntervalX)).c_str())
      .word(std::to_string(integerField(requester, grid::kIntervalY)).c_str());
  line.run();
}

// The grid kept as the setting new master pages start from.
void saveGridDefaults(WindowHandle *requester) {
  // The settings must be loaded before the argument is replaced and saved, and are freed at the
  // end. If loading fails, the defaults stay as they were.
  if (!TV_LoadTempSettings(vlmApp, nullptr)) return;
  // The same words as dosetgrid issues, but naming no master page. Each measure is parsed and
  // formatted again, so the saved text is in the converters' form and not as typed.
  std::vector<std::string> words = {"SETGRID",
                                    "SNAP",
                                    acrossText(acrossField(requester, grid::kSpacingX)),
                                    downText(downField(requester, grid::kSpacingY)),
                                    "SNAPOFFSET",
                                    acrossText(acrossField(requester, grid::kOffsetX)),
                                    downText(downField(requester, grid::kOffsetY))};
  if (snapsInRange(requester)) {
    words.insert(words.end(), {"SNAPRANGE", acrossText(acrossField(requester, grid::kRangeX)),
                               downText(downField(requester, grid::kRangeY))});
  } else {
    words.emplace_back("SNAPALL");
  }
  words.insert(words.end(), {"DISPLAYINTERVAL", std::to_string(integerField(requester, grid::kIntervalX)),
                             std::to_string(integerField(requester, grid::kIntervalY))});
  // Pointers are collected only once the word list is complete: adding a word can move the strings
  // and leave earlier pointers dangling. The words must also outlive the call that takes the
  // pointers.
  std::vector<const char *> pointers;
  for (const std::string &word : words) pointers.push_back(word.c_str());
  TV_SetAppArgCV(vlmApp, static_cast<int32_t>(pointers.size()), pointers.data());
  TV_SaveTempSettings(vlmApp, nullptr);
  TV_FreeTempSettings(vlmApp);
}

// A click inside the preview's grid area sets the spacing to the distance
// from the rulers, in steps of 0.05 in.
void clickPreview(WindowHandle *requester, int32_t x, int32_t y) {
  WinRect box{};
  if (!VLM_GetDimensions(requester, grid::kPreview, &box)) return;
  // Mouse positions are in the window's pixels, so the box keeps its place in the window here,
  // whereas newgridmark moves it to 0, 0 for drawing.
  const int32_t left = box.left + gd->rulerwidth, top = box.top + gd->rulerheight;
  // Presses on the rulers, on their edge or on the far border are ignored, so both distances below
  // are at least one pixel.
  if (!(x > left && x < box.right && y > top && y < box.bottom)) return;
  uint16_t dpiX = 72, dpiY = 72;
  VLM_GetRDPI(requester, &dpiX, &dpiY);
  // Adding half a step before the division rounds to the nearest step. At 72 dpi, 50 pixels are
  // about 846666 units; with 45720 added and divided by 91440 that is 9 steps, so 822960 or 0.45
  // in. A resolution of 0 counts as 72.
  const auto spacing = [](int32_t pixels, uint16_t dpi) {
    const COORD exact = talvenor::vlm::mulDivCOORD(pixels, grid::kPreviewInch, dpi ? dpi : 72);
    return (exact + grid::kClickStep / 2) / grid::kClickStep * grid::kClickStep;
  };
  putText(requester, grid::kSpacingX, acrossText(spacing(x - left, dpiX)));
  putText(requester, grid::kSpacingY, downText(spacing(y - top, dpiY)));
  // The fields were set by the program, so the preset row and the preview are brought into line
  // here, as the callback does after typing.
  matchGridPreset(requester);
  newgridmark(requester);
}

// Returning -1 ends the dialog and 0 keeps it open. The user data is the list of master pages that
// Rset_grid passes in.
int32_t setgrid_callback(WinMsg *message) {
  if (!message) return 0;
  WindowHandle *requester = message->window;
  auto *masterpages = reinterpret_cast<List *>(message->userdata);
  switch (message->type) {
    case WINMSG_CLOSE: return -1;
    case WINMSG_REFRESH:
    case WINMSG_OPEN: newgridmark(requester); return 0;
    case WINMSG_DRAWCONTROL:
      if (message->id == grid::kPreview) newgridmark(requester);
      return 0;
    case WINMSG_CONTROL: break;
    default: return 0;
  }
  switch (message->id) {
    // OK and Cancel both just end the dialog; Rset_grid tells them apart afterwards by the ending
    // message and applies the grid for OK.
    case kGridOk:
    case kGridCancel: return -1;
    case kGridDefaults: saveGridDefaults(requester); break;
    case kGridApply: dosetgrid(requester, masterpages); break;
    case grid::kMasterPages: set_mpgrid(requester, masterpages); break;
    case grid::kPreset: {
      const auto row = static_cast<size_t>(TV_GetReqObjAttr(requester, grid::kPreset, CTRLATTR_Current));
      // The row past the presets leaves the typed spacing alone. A negative row becomes a huge
      // number through the cast and fails the test as well.
      if (row < std::size(kGridDim)) {
        putText(requester, grid::kSpacingX, acrossText(kGridDim[row]));
        putText(requester, grid::kSpacingY, downText(kGridDim[row]));
      }
      newgridmark(requester);
      break;
    }
    case grid::kSpacingX:
    case grid::kSpacingY:
      matchGridPreset(requester);
      newgridmark(requester);
      break;
    // Editing a range implies wanting it, so the snap mode switches to the range row.
    case grid::kRangeX:
    case grid::kRangeY: TV_SetReqObjAttr(requester, grid::kSnapMode, CTRLATTR_Current, 1, TAG_END); break;
    case grid::kIntervalX:
    case grid::kIntervalY: newgridmark(requester); break;
    case grid::kPreview:
      // Just the press counts; moving or releasing the mouse over the preview changes nothing.
      if (message->data == kEventPress) clickPreview(requester, message->x, message->y);
      break;
    default: break;
  }
  return 0;
}

}  // namespace

void Rset_grid(void) {
  DWindow *window = CurDWindow;
  if (!window || !window->masterpage) return;
  List *masterpages = nullptr;
  WindowHandle *requester = masterPageDialog(grid::kRequester, grid::kMasterPages, window, masterpages);
  if (!requester) return;
  set_mpgrid(requester, masterpages);
  const WinMsg *ending = TV_DoRequester(requester, setgrid_callback, reinterpret_cast<uintptr_t>(masterpages));
  // Must come before the dialog is closed, because dosetgrid reads the requester's fields. Cancel
  // and closing issue no command here, but what Apply has already sent stays in force.
  if (ending && ending->type == WINMSG_CONTROL && ending->id == kGridOk) dosetgrid(requester, masterpages);
  closeMasterPageDialog(requester, grid::kMasterPages, masterpages);
}

// ============================================================ guides

namespace {

namespace guides {
// Ids of the guides requester. Several numbers are also used in the grid dialog for other
// controls, so they mean something only within this dialog's callback.
constexpr uint16_t kRequester = 1029, kMasterPages = 10, kSide = 11, kAcrossRuler = 12, kDownRuler = 13;
constexpr uint16_t kPosition = 14, kSnapMode = 15, kRangeX = 16, kRangeY = 17, kStepAcross = 22, kStepDown = 23;
constexpr uint16_t kApply = 5, kDelete = 6, kDeleteAll = 7;
// Also values of a control message's data field: the first two come from the step controls, and
// the rulers report scrolling with values from 5 to 14. Mouse moves (4) and ticks (17) lie outside
// that range.
constexpr uintptr_t kStepForward = 18, kStepBack = 19, kFirstScrollEvent = 5, kLastScrollEvent = 14;
constexpr uintptr_t kDeleteKey = 0x8000007F, kBackspaceKey = 0x8000003E;
// Guides stay within 100 in of the page's origin.
constexpr COORD kReach = 182880000;
constexpr uint32_t kWhite = 0xFFFFFF, kGrey = 0x808080, kBlack = 0x000000;
// In thousandths, so 1000 shows the rulers at actual size. The conversions and the drawn scale all
// use it and so stay in step.
constexpr int16_t kZoom = 1000;
// Pixels a press may miss a guide by, and a selected guide must be
// dragged by before it moves.
constexpr int32_t kGrab = 2, kDragStart = 4;
}  // namespace guides

// The dialog's copies of the guides, by side (left, centre, right) and
// axis (0 the vertical guides, placed across; 1 the horizontal ones).
struct GuidesDialog {
  // Held for the length of the dialog and released by closeMasterPageDialog, after the requester
  // has let go of it.
  List *masterpages = nullptr;
  // The window's ruler zero by axis. Guides are stored from the page's origin; the position field
  // and the scale show them less this value.
  COORD zero[2] = {};
  // The first index is the side number of the MPG less one, so sides 1 to 3 are 0 to 2. Edits
  // change these copies alone until dosetguides sends them.
  std::vector<COORD> lists[3][2];
  int32_t side = 2;
  int32_t selectedAxis = -1, selected = -1;  // the selection: its list's axis and index
  // The layout position at the left or top edge of each ruler. It is signed, as guides may lie
  // before the page's origin.
  COORD scroll[2] = {};
  // Both ends are allowed positions; dragged and typed guides are brought back to the nearer end.
  COORD low[2] = {-guides::kReach, -guides::kReach}, high[2] = {guides::kReach, guides::kReach};
  COORD pageSize[2] = {};
  COORD visible[2] = {};
  // Where the button went down, in window pixels, for judging whether a drag has begun.
  int32_t press[2] = {};
  // Used as a divisor throughout, so Rset_guides replaces a 0 with 72.
  uint16_t dpi[2] = {72, 72};
  uint16_t units[2] = {};
  // The rulers' places in window pixels, by axis, measured by setguidescroll. Pointer conversions
  // are wrong if these are out of date.
  WinRect boxes[2] = {};
  // -1 scrolls back, 1 forward and 0 not at all. Dragging near an edge sets it, ticks act on it
  // and releasing the button clears it.
  int32_t autoscroll = 0;
  // strong is for screens of depth 1, where grey cannot mark the difference between guides. Until
  // ready is set, the drawing functions do nothing.
  bool dragging = false, strong = false, ready = false;
  WindowHandle *requester = nullptr;
};

uint16_t rulerOf(int axis) { return axis == 0 ? guides::kAcrossRuler : guides::kDownRuler; }

// The list of the side being shown. A reference taken before d.side changes still means the old
// side.
std::vector<COORD> &current(GuidesDialog &d, int axis) { return d.lists[d.side][axis]; }

int16_t edgeOf(const GuidesDialog &d, int axis) { return axis == 0 ? d.boxes[0].left : d.boxes[1].top; }

int16_t farEdgeOf(const GuidesDialog &d, int axis) { return axis == 0 ? d.boxes[0].right : d.boxes[1].bottom; }

// Pixels from the ruler's edge to layout units, plus the scroll. At 72 dpi with no scroll, 36
// pixels are 0.5 in or 914400 units, which then go through the window's ruler function for the
// axis. Flooring treats pointers before the edge the same way as those after it.
COORD pointerToCoord(const GuidesDialog &d, int axis, int32_t pointer) {
  const double inches = double(pointer - edgeOf(d, axis)) / d.dpi[axis] * 1000.0 / guides::kZoom;
  const COORD exact = static_cast<COORD>(std::floor(inches * 1828800.0)) + d.scroll[axis];
  DWindow *window = CurDWindow;
  return axis == 0 ? VLM_RoundRulerHMSYS(window, exact) : VLM_RoundRulerVMSYS(window, exact);
}

// The way back to window pixels: 914400 at 72 dpi with no scroll is 36 pixels from the edge. It
// does not undo the ruler function, so a pointer taken there and back may land on another pixel.
int32_t coordToPointer(const GuidesDialog &d, int axis, COORD value) {
  const double inches = double(value - d.scroll[axis]) / 1828800.0;
  return static_cast<int32_t>(std::floor(d.dpi[axis] * (guides::kZoom * inches / 1000.0))) + edgeOf(d, axis);
}

COORD clampToRange(const GuidesDialog &d, int axis, COORD value) {
  return value < d.low[axis] ? d.low[axis] : std::min(value, d.high[axis]);
}

DrawHandle *rulerDraw(const GuidesDialog &d, int axis) {
  // Keeps anything from being drawn during setup, before the boxes are measured. Callers take NULL
  // as nothing to draw.
  if (!d.requester || !d.ready) return nullptr;
  return reinterpret_cast<DrawHandle *>(TV_GetReqObjAttr(d.requester, rulerOf(axis), CTRLATTR_DrawHandle));
}

// The band beside a ruler's scale: grey outside the range a guide may
// take, white within, and the side's guides of the axis across it.
void drawGuideBand(GuidesDialog &d, int axis) {
  DrawHandle *draw = rulerDraw(d, axis);
  if (!draw) return;
  const WinRect &b = d.boxes[axis];
  const int16_t bandStart =
      axis == 0 ? static_cast<int16_t>(b.top + gd->rulerheight) : static_cast<int16_t>(b.left + gd->rulerwidth);
  const int16_t bandEnd = axis == 0 ? b.bottom : b.right;
  const int16_t first = edgeOf(d, axis), last = farEdgeOf(d, axis);
  // The ends of the allowed range are often scrolled out of view; holding them to the ruler keeps
  // the fills inside the control.
  const auto clampPixel = [&](int32_t p) { return static_cast<int16_t>(std::clamp<int32_t>(p, first, last)); };
  const int16_t lowPixel = clampPixel(coordToPointer(d, axis, d.low[axis]));
  const int16_t highPixel = clampPixel(coordToPointer(d, axis, d.high[axis]));
  // The control draws in its own pixels, its top left at 0, 0; pointers
  // and the boxes are the window's.
  const auto x = [&](int32_t at) { return static_cast<int16_t>(at - b.left); };
  const auto y = [&](int32_t at) { return static_cast<int16_t>(at - b.top); };
  const auto fill = [&](uint32_t pen, int16_t from, int16_t to) {
    // An empty stretch is skipped. When the range begins at or before the visible edge, lowPixel
    // equals first and the grey part would run from first to first - 1.
    if (from > to) return;
    TV_SetForePen(draw, pen);
    if (axis == 0)
      TV_DrawFilledBoxXY(draw, x(from), y(bandStart), x(to), y(bandEnd));
    else
      TV_DrawFilledBoxXY(draw, x(bandStart), y(from), x(bandEnd), y(to));
  };
  const auto line = [&](int32_t at) {
    if (axis == 0)
      TV_DrawLine(draw, x(at), y(bandStart), x(at), y(bandEnd));
    else
      TV_DrawLine(draw, x(bandStart), y(at), x(bandEnd), y(at));
  };
  TV_BeginDraw(draw);
  // The three fills cover the whole band, wiping out the old guides, so moving or deleting a guide
  // needs no erasing of its own.
  fill(guides::kGrey, first, static_cast<int16_t>(lowPixel - 1));
  fill(guides::kWhite, lowPixel, highPixel);
  fill(guides::kGrey, static_cast<int16_t>(highPixel + 1), last);
  const std::vector<COORD> &list = current(d, axis);
  for (size_t i = 0; i < list.size(); ++i) {
    const int32_t at = coordToPointer(d, axis, list[i]);
    if (at < first || at > last) continue;
    const bool chosen = d.selectedAxis == axis && d.selected == static_cast<int32_t>(i);
    // With two colours, the chosen guide is a white line on a black bar five pixels wide and the
    // others are plain black. Otherwise the chosen one is black and the others grey.
    if (chosen && d.strong) {
      fill(guides::kBlack, static_cast<int16_t>(at - 2), static_cast<int16_t>(at + 2));
      TV_SetForePen(draw, guides::kWhite);
      line(at);
      continue;
    }
    TV_SetForePen(draw, chosen || d.strong ? guides::kBlack : guides::kGrey);
    line(at);
  }
  TV_EndDraw(draw);
}

void drawGuideRuler(GuidesDialog &d, int axis) {
  DrawHandle *draw = rulerDraw(d, axis);
  if (!draw) return;
  const WinRect &b = d.boxes[axis];
  TV_BeginDraw(draw);
  // The last argument is the value at the ruler's start, counted from the ruler zero. With a
  // scroll of 0 and a zero of 1828800, the scale starts at -1 in.
  if (axis == 0)
    TV_DrawRuler(draw, 0, 0, static_cast<uint16_t>(b.right - b.left + 1), RULER_HORIZONTAL, d.units[0], guides::kZoom,
                 0, d.scroll[0] - d.zero[0]);
  else
    TV_DrawRuler(draw, 0, 0, static_cast<uint16_t>(b.bottom - b.top + 1), RULER_VERTICAL, d.units[1], guides::kZoom, 0,
                 d.scroll[1] - d.zero[1]);
  TV_EndDraw(draw);
  // The band opens and closes its own drawing, so it comes after TV_EndDraw. It also comes after
  // the scale because it shares the control.
  drawGuideBand(d, axis);
}

// Brings the position field and the Delete button into line with the selection. The position is
// shown from the ruler zero: a guide at 2743200 with the zero at 914400 reads as 1828800, 1 in.
// The selected index must be valid in the list of the current side.
void hilightguide(GuidesDialog &d) {
  WindowHandle *r = d.requester;
  const bool chosen = d.selectedAxis >= 0 && d.selected >= 0;
  if (chosen) {
    const COORD at = current(d, d.selectedAxis)[static_cast<size_t>(d.selected)] - d.zero[d.selectedAxis];
    putText(r, guides::kPosition, d.selectedAxis == 0 ? acrossText(at) : downText(at));
  } else {
    putText(r, guides::kPosition, "");
  }
  TV_SetReqObjAttr(r, guides::kPosition, CTRLATTR_Disabled, chosen ? 0 : 1, TAG_END);
  TV_SetReqObjAttr(r, guides::kDelete, CTRLATTR_Disabled, chosen ? 0 : 1, TAG_END);
}

void clearSelection(GuidesDialog &d) {
  // The axis is kept because the band is redrawn after the selection is gone. The position field
  // is left to the caller, through hilightguide.
  const int axis = d.selectedAxis;
  d.selectedAxis = d.selected = -1;
  if (axis >= 0) drawGuideBand(d, axis);
}

// Measures the rulers again and tells them how much there is to scroll. Needed on opening and on
// each change of size, before drawing or converting pointers.
void setguidescroll(GuidesDialog &d) {
  for (int axis = 0; axis < 2; ++axis) {
    VLM_GetDimensions(d.requester, rulerOf(axis), &d.boxes[axis]);
    const int32_t pixels = axis == 0 ? d.boxes[0].right - d.boxes[0].left : d.boxes[1].bottom - d.boxes[1].top;
    // The length of the page in view: 360 pixels at 72 dpi are 5 in, or 9144000 units.
    d.visible[axis] = static_cast<COORD>(std::floor(double(pixels) / d.dpi[axis] * 1000.0 / guides::kZoom * 1828800.0));
    // The attributes are passed unsigned, so negative values go in as 0; d.scroll itself keeps its
    // sign.
    TV_SetReqObjAttr(d.requester, rulerOf(axis), CTRLATTR_Total, static_cast<uintptr_t>(std::max(0, d.pageSize[axis])),
                     CTRLATTR_ViewSize, static_cast<uintptr_t>(std::max(0, d.visible[axis])), CTRLATTR_ScrollPos,
                     static_cast<uintptr_t>(std::max(0, d.scroll[axis])), TAG_END);
  }
}

// Loads the chosen master page's guides and snap settings in place of the dialog's copies. Edits
// not yet applied are lost when another master page is chosen.
void set_mpguides(GuidesDialog &d) {
  MasterPage *masterpage = chosenMaster(d.requester, guides::kMasterPages, d.masterpages);
  if (!masterpage) return;
  // A master page without separate sides is edited through row 2 alone, so the choice is fixed
  // there and disabled.
  if (!(masterpage->flags & MPFLAG_SIDES)) {
    TV_SetReqObjAttr(d.requester, guides::kSide, CTRLATTR_Current, 2, CTRLATTR_Disabled, 1, TAG_END);
    d.side = 2;
  } else {
    TV_SetReqObjAttr(d.requester, guides::kSide, CTRLATTR_Disabled, 0, TAG_END);
  }
  // The rectangle is stored upright, so landscape swaps its width and height for the scroll
  // lengths.
  const bool landscape = masterpage->flags & MPFLAG_LANDSCAPE;
  d.pageSize[0] = landscape ? masterpage->rect.bottom : masterpage->rect.right;
  d.pageSize[1] = landscape ? masterpage->rect.right : masterpage->rect.bottom;
  // All three sides are loaded, not just the one shown, since dosetguides sends back the list of
  // each side that exists. A missing side or an empty handle leaves an empty list.
  for (int16_t side = 1; side <= 3; ++side) {
    const MPG *mpg = VLM_SearchMPG(masterpage, side);
    for (int axis = 0; axis < 2; ++axis) {
      std::vector<COORD> &list = d.lists[side - 1][axis];
      list.clear();
      const MHandle handle = mpg ? (axis == 0 ? mpg->vguides : mpg->hguides) : nullptr;
      if (!handle || !handle->data) continue;
      const auto *entries = static_cast<const GuideEntry *>(handle->data);
      // The entries end at the first one not in use or at the end of the block, whichever comes
      // first.
      for (size_t i = 0; i < handle->size / sizeof(GuideEntry) && entries[i].inuse; ++i)
        list.push_back(entries[i].position);
    }
  }
  // The dialog has one snap setting for the whole master page, and it is read from side 3.
  if (const MPG *right = VLM_SearchMPG(masterpage, 3)) {
    putText(d.requester, guides::kRangeX, acrossText(right->guiderangex));
    putText(d.requester, guides::kRangeY, downText(right->guiderangey));
    TV_SetReqObjAttr(d.requester, guides::kSnapMode, CTRLATTR_Current, (right->flags & MPGFLAG_GUIDERANGE) ? 1 : 0,
                     TAG_END);
  }
  // The old index referred to the lists just replaced.
  d.selectedAxis = d.selected = -1;
  hilightguide(d);
}

// A press on a ruler: a guide within 2 pixels is chosen; on the scale away
// from every guide a new one is added there; in the band away from guides
// the choice is only cleared.
void selectguide(GuidesDialog &d, int axis, int32_t x, int32_t y) {
  d.press[0] = x;
  d.press[1] = y;
  d.dragging = false;
  const int32_t at = axis == 0 ? x : y;
  // The tolerance is turned into layout units by converting the pixels two before and two after
  // the press, so it follows the resolution.
  const COORD lo = pointerToCoord(d, axis, at - guides::kGrab), pos = pointerToCoord(d, axis, at);
  const COORD hi = pointerToCoord(d, axis, at + guides::kGrab);
  // Adding needs a press on the scale itself, before the band starts, at a position inside the
  // allowed range.
  const bool onScale = (axis == 0 ? y < d.boxes[0].top + gd->rulerheight : x < d.boxes[1].left + gd->rulerwidth) &&
                       pos >= d.low[axis] && pos <= d.high[axis];
  std::vector<COORD> &list = current(d, axis);
  int32_t hit = -1;
  // The first match in list order wins when several guides lie within reach.
  for (size_t i = 0; i < list.size() && hit < 0; ++i)
    if (lo <= list[i] && list[i] <= hi) hit = static_cast<int32_t>(i);
  if (hit < 0 && onScale) {
    // A new guide goes to the end of the list and is selected at once, so the same press can go on
    // to drag it.
    list.push_back(pos);
    hit = static_cast<int32_t>(list.size() - 1);
  }
  // When the selection moves to the other ruler, that ruler's band has to be redrawn too; the call
  // below redraws just this one.
  if (d.selectedAxis != axis) clearSelection(d);
  d.selectedAxis = hit >= 0 ? axis : -1;
  d.selected = hit;
  drawGuideBand(d, axis);
  hilightguide(d);
}

void newguidemouse(GuidesDialog &d, int32_t x, int32_t y) {
  if (d.selectedAxis < 0 || d.selected < 0) return;
  const int axis = d.selectedAxis;
  const int32_t at = axis == 0 ? x : y;
  if (!d.dragging) {
    // A press that wobbles by up to 3 pixels selects without moving. Once the drag has begun the
    // test is skipped, so the guide can be brought back to where it started.
    if (std::abs(at - d.press[axis]) < guides::kDragStart) return;
    d.dragging = true;
  }
  const COORD pos = clampToRange(d, axis, pointerToCoord(d, axis, at));
  COORD &guide = current(d, axis)[static_cast<size_t>(d.selected)];
  // Redraws only when the position really changes, which spares flicker while the pointer moves
  // within one ruler step.
  if (pos != guide) {
    guide = pos;
    drawGuideBand(d, axis);
    hilightguide(d);
  }
  // A quarter of an inch, 18 pixels at 72 dpi. A drag that close to either end, or beyond it,
  // starts scrolling. This is set even when the guide has not moved, because the next tick depends
  // on it.
  const int32_t quarter = d.dpi[axis] / 4;
  d.autoscroll = at - quarter <= edgeOf(d, axis) ? -1 : at + quarter >= farEdgeOf(d, axis) ? 1 : 0;
}

void scrollGuideRuler(GuidesDialog &d, int axis, int32_t direction) {
  if (!direction) return;
  // Half an inch of screen, 36 pixels at 72 dpi, which comes to 914400 layout units at this zoom.
  const int32_t step = d.dpi[axis] / 2;
  const auto distance = static_cast<COORD>(std::floor(double(step) / d.dpi[axis] * 1000.0 / guides::kZoom * 1828800.0));
  d.scroll[axis] += direction < 0 ? -distance : distance;
  TV_SetReqObjAttr(d.requester, rulerOf(axis), CTRLATTR_ScrollPos, static_cast<uintptr_t>(std::max(0, d.scroll[axis])),
                   TAG_END);
  drawGuideRuler(d, axis);
}

void newguidepos(GuidesDialog &d) {
  if (d.selectedAxis < 0 || d.selected < 0) return;
  const int axis = d.selectedAxis;
  const COORD typed =
      axis == 0 ? acrossField(d.requester, guides::kPosition) : downField(d.requester, guides::kPosition);
  COORD &guide = current(d, axis)[static_cast<size_t>(d.selected)];
  // The typed position counts from the ruler zero, so the zero is added back before the range is
  // checked. Typing 1828800 with the zero at 914400 stores 2743200.
  const COORD pos = clampToRange(d, axis, typed + d.zero[axis]);
  if (pos == guide) return;
  guide = pos;
  drawGuideBand(d, axis);
}

void deleteguide(GuidesDialog &d) {
  if (d.selectedAxis < 0 || d.selected < 0) return;
  // The axis is saved and the selection dropped before redrawing, as the index no longer names the
  // erased guide.
  const int axis = d.selectedAxis;
  std::vector<COORD> &list = current(d, axis);
  list.erase(list.begin() + d.selected);
  d.selectedAxis = d.selected = -1;
  drawGuideBand(d, axis);
  hilightguide(d);
}

void deleteallguides(GuidesDialog &d) {
  d.selectedAxis = d.selected = -1;
  for (int axis = 0; axis < 2; ++axis) {
    // Clears both axes of the side shown; the other sides keep their guides.
    current(d, axis).clear();
    drawGuideBand(d, axis);
  }
  hilightguide(d);
}

void dosetguides(GuidesDialog &d) {
  MasterPage *masterpage = chosenMaster(d.requester, guides::kMasterPages, d.masterpages);
  if (!masterpage) return;
  // Holds back redrawing while the series of commands runs. It must be matched by the CONTINUE at
  // the end, so the early return stands before it and a side without a path is skipped rather than
  // ending the function.
  CommandLine("REFRESH").word("WAIT").run();
  if (char *path = VLM_BuildMasterPagePath(masterpage, 0)) {
    // SETGUIDE sets how guides snap, once for the master page. SETGUIDES below sets the positions,
    // once for each axis of a side.
    CommandLine line("SETGUIDE");
    if (TV_GetReqObjAttr(d.requester, guides::kSnapMode, CTRLATTR_Current) == 1)
      line.word("SNAPRANGE")
          .across(acrossField(d.requester, guides::kRangeX))
          .down(downField(d.requester, guides::kRangeY));
    else
      line.word("SNAPALL");
    line.word("MASTERPAGE").word(path);
    TV_FreeString(path);
    line.run();
  }
  for (int16_t side = 1; side <= 3; ++side) {
    MPG *mpg = VLM_SearchMPG(masterpage, side);
    char *path = mpg ? VLM_BuildMPGPath(mpg, 0) : nullptr;
    if (!path) continue;
    for (int axis = 0; axis < 2; ++axis) {
      std::vector<COORD> &list = d.lists[side - 1][axis];
      std::sort(list.begin(), list.end());
      // The command is sent for an empty list too, with nothing after AT, so that a list whose
      // guides were deleted is also passed on.
      CommandLine line("SETGUIDES");
      line.word("MPG").word(path).word(axis == 0 ? "VERTICAL" : "HORIZONTAL").word("AT");
      for (const COORD at : list) axis == 0 ? line.across(at) : line.down(at);
      line.run();
    }
    TV_FreeString(path);
  }
  CommandLine("REFRESH").word("CONTINUE").run();
}

void rulerEvent(GuidesDialog &d, int axis, const WinMsg &message) {
  switch (message.data) {
    case kEventPress: selectguide(d, axis, message.x, message.y); break;
    case kEventRelease: d.autoscroll = 0; break;
    case kEventMove: newguidemouse(d, message.x, message.y); break;
    case kEventTick:
      // Scrolls, then handles the pointer again at the same place: the position under it has
      // changed, so the dragged guide follows the ruler. This works without the mouse being moved.
      if (d.autoscroll) {
        scrollGuideRuler(d, axis, d.autoscroll);
        newguidemouse(d, message.x, message.y);
      }
      break;
    default:
      if (message.data >= guides::kFirstScrollEvent && message.data <= guides::kLastScrollEvent) {
        // The control has already scrolled itself, so its position is read back instead of being
        // set.
        d.scroll[axis] = static_cast<COORD>(TV_GetReqObjAttr(d.requester, rulerOf(axis), CTRLATTR_ScrollPos));
        drawGuideRuler(d, axis);
      }
      break;
  }
}

void redrawGuideRulers(GuidesDialog &d) {
  drawGuideRuler(d, 0);
  drawGuideRuler(d, 1);
}

int32_t setguides_callback(WinMsg *message) {
  if (!message) return 0;
  // The user data is the dialog state on Rset_guides's stack, which lasts for as long as the
  // requester runs.
  GuidesDialog &d = *reinterpret_cast<GuidesDialog *>(message->userdata);
  switch (message->type) {
    case WINMSG_CLOSE: return -1;
    case WINMSG_SIZE:
    case WINMSG_OPEN:
      // The boxes must be measured before the rulers are drawn from them.
      setguidescroll(d);
      redrawGuideRulers(d);
      return 0;
    case WINMSG_REFRESH: redrawGuideRulers(d); return 0;
    case WINMSG_DRAWCONTROL:
      if (message->id == guides::kAcrossRuler || message->id == guides::kDownRuler)
        drawGuideRuler(d, message->id == guides::kAcrossRuler ? 0 : 1);
      return 0;
    case WINMSG_SYSKEY:
      if (message->data == guides::kDeleteKey || message->data == guides::kBackspaceKey) deleteguide(d);
      return 0;
    case WINMSG_CONTROL: break;
    default: return 0;
  }
  switch (message->id) {
    case kGridOk:
    case kGridCancel: return -1;
    case guides::kApply: dosetguides(d); break;
    case guides::kDelete: deleteguide(d); break;
    case guides::kDeleteAll: deleteallguides(d); break;
    case guides::kMasterPages:
      // Continues into the side case because loading may have forced the side to row 2, and the
      // rulers must be redrawn for the new page.
      set_mpguides(d);
      setguidescroll(d);
      [[fallthrough]];
    case guides::kSide:
      // Rows past 2 count as 2, since the lists have three sides. The selection is dropped because
      // its index belongs to the side shown before.
      d.side =
          static_cast<int32_t>(std::min<intptr_t>(TV_GetReqObjAttr(d.requester, guides::kSide, CTRLATTR_Current), 2));
      d.selectedAxis = d.selected = -1;
      hilightguide(d);
      redrawGuideRulers(d);
      break;
    case guides::kPosition: newguidepos(d); break;
    case guides::kRangeX:
    case guides::kRangeY: TV_SetReqObjAttr(d.requester, guides::kSnapMode, CTRLATTR_Current, 1, TAG_END); break;
    case guides::kStepAcross:
      // Other events of the step control give 0, which scrollGuideRuler ignores.
      scrollGuideRuler(d, 0, message->data == guides::kStepForward ? 1 : message->data == guides::kStepBack ? -1 : 0);
      break;
    case guides::kStepDown:
      // The signs are the reverse of the across control's: forward moves to smaller positions on
      // the down ruler.
      scrollGuideRuler(d, 1, message->data == guides::kStepForward ? -1 : message->data == guides::kStepBack ? 1 : 0);
      break;
    case guides::kAcrossRuler: rulerEvent(d, 0, *message); break;
    case guides::kDownRuler: rulerEvent(d, 1, *message); break;
    default: break;
  }
  return 0;
}

}  // namespace

void Rset_guides(void) {
  DWindow *window = CurDWindow;
  if (!window || !window->masterpage) return;
  GuidesDialog d;
  d.requester = masterPageDialog(guides::kRequester, guides::kMasterPages, window, d.masterpages);
  if (!d.requester) return;
  d.zero[0] = window->rulerzerox;
  d.zero[1] = window->rulerzeroy;
  d.strong = TV_GetAppAttr(vlmApp, APPATTR_ScreenDepth) == 1;
  VLM_GetRDPI(d.requester, &d.dpi[0], &d.dpi[1]);
  // The resolution divides in every conversion, so it has to be put right before the first
  // measurement.
  if (!d.dpi[0]) d.dpi[0] = 72;
  if (!d.dpi[1]) d.dpi[1] = 72;
  d.units[0] = dialogUnit(false);
  d.units[1] = dialogUnit(true);
  // In this view the rest of the page number is the side itself; otherwise the side is worked out
  // from the page shown.
  const bool mpgView = window->pagenumber & DW_MPGVIEW;
  const int16_t side = mpgView ? static_cast<int16_t>(window->pagenumber & ~DW_MPGVIEW)
                               : VLM_GetPageSide(window->layoutelement, window->pagenumber, window->masterpage);
  // Sides count from 1 and rows from 0, so side 3 is row 2; values outside the range go to the
  // nearest row.
  d.side = std::clamp<int32_t>(side - 1, 0, 2);
  TV_SetReqObjAttr(d.requester, guides::kSide, CTRLATTR_Current, intptr_t{d.side}, TAG_END);
  TV_SetReqObjAttr(d.requester, guides::kDelete, CTRLATTR_Disabled, 1, TAG_END);
  // Comes after the side is set, because a master page without sides overrides it with row 2.
  set_mpguides(d);
  setguidescroll(d);
  // Set once the lists, boxes and scroll are in place, so drawing starts from complete state.
  d.ready = true;
  const WinMsg *ending = TV_DoRequester(d.requester, setguides_callback, reinterpret_cast<uintptr_t>(&d));
  // OK applies what the copies hold now, while the requester still exists to be read. For Cancel
  // or closing, the copies are simply dropped with d.
  if (ending && ending->type == WINMSG_CONTROL && ending->id == kGridOk) dosetguides(d);
  closeMasterPageDialog(d.requester, guides::kMasterPages, d.masterpages);
}
