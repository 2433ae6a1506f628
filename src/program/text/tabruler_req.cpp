// The tab ruler, where the tab stops and the default tab interval of the
// selected paragraphs are set by pointing on a drawn ruler, and the indent
// steps that move the left indent from stop to stop.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "text/paradialog_internal.h"
#include "text/text.h"
#include "windows/windows.h"

using namespace talvenor::vlm;
using namespace talvenor::vlm::paradialog;

namespace {

constexpr uint16_t kTabRuler = 1059;
namespace ctl {
constexpr uint16_t kRuler = 10, kKind = 11, kPosition = 12, kDecimal = 13, kLeader = 14, kLeaderChooser = 15,
                   kDecimalChooser = 16, kScroll = 17, kInterval = 20, kApply = 5, kDelete = 6;
}  // namespace ctl

constexpr uintptr_t kEventPress = 2, kEventRelease = 3, kEventMove = 4, kEventRepeat = 17;
constexpr uintptr_t kScrollRight = 18, kScrollLeft = 19;
constexpr uintptr_t kDeleteKey = 0x8000007F, kBackspaceKey = 0x8000003E;
// Positions count 1828800 units to the inch, so one pixel at 72 dpi and a zoom of 1000 is 25400
// units. The least interval of 6350 is 1/288 inch.
constexpr COORD kInch = 1828800, kLeastInterval = 6350;
// A press this many pixels beside a stop takes it; a drag moves a stop
// only once it went just over 1/16 inch.
constexpr int32_t kGrab = 3;
constexpr COORD kDragStart = 114301;
// The icon's left edge lies this far left of the stop, its top this far
// below the ruler band.
constexpr int32_t kIconInset = 3;
constexpr uint32_t kWhitePen = 0xFFFFFF, kBlackPen = 0;
constexpr uint16_t kModifierKeys = 0x7;

// Where the menu's tab ruler was last, for the run: left, top, width and
// height, -1 where unknown.
int32_t rememberedPlace[4] = {-1, -1, -1, -1};
// Same order as rememberedPlace: get_tabruler walks both arrays with one index.
constexpr uint32_t kPlaceTags[4] = {WINATTR_Left, WINATTR_Top, WINATTR_Width, WINATTR_Height};

// State of one open ruler. It lives on the stack of get_tabruler, and its address reaches
// tabs_callback as the requester's user data. Editing works on stops; set_tabs carries them into
// record on Apply or OK, so cancelling without an Apply leaves the caller's stops as they were.
struct TabRuler {
  TextAttributes *record = nullptr;
  WindowHandle *requester = nullptr;
  std::vector<TabStop> stops;  // the edit buffer, in the order made
  COORD origin = 0;            // the position at the ruler's left edge
  // The zoom is in thousandths, 1000 being full size. Both zoom and dpi are divisors in
  // pixelsToCoord and must not be 0.
  uint16_t zoom = 1000, dpi = 72, unit = 0;
  WinRect box{};
  // An index into stops, -1 for none. It is an index and not a pointer because the vector may move
  // its elements when it grows.
  int32_t selected = -1;
  COORD dragOrigin = 0;
  bool dragging = false, ready = false;
  // -1 scrolls left and 1 right on each repeat event, 0 not at all.
  int32_t autoscroll = 0;
};

// A pixel distance as a document distance, rounded down. At 72 dpi, 36 pixels give 914400 at a
// zoom of 1000 but 457200 at 2000.
COORD pixelsToCoord(const TabRuler &d, int32_t pixels) {
  return static_cast<COORD>(std::floor(double(pixels) / d.dpi * 1000.0 / d.zoom * double(kInch)));
}

// Takes x in window pixels, makes it relative to the control, adds the scrolled origin and rounds
// the sum with VLM_RoundRulerHMSYS. Hit tests and drags both come through here, so they compare
// positions rounded alike.
COORD positionAt(const TabRuler &d, int32_t x) {
  return VLM_RoundRulerHMSYS(CurDWindow, pixelsToCoord(d, x - d.box.left) + d.origin);
}

// The way back from position to window pixel. With the origin at 0, 72 dpi and a zoom of 1000,
// position 914400 lies 36 pixels right of the box's left edge. The clamp keeps a far-off stop
// within what an int32_t can hold before the cast.
int32_t xOf(const TabRuler &d, COORD position) {
  const double shown = std::floor(d.dpi * (d.zoom * (double(position - d.origin) / double(kInch)) / 1000.0));
  return d.box.left + static_cast<int32_t>(std::clamp(shown, -1e6, 1e6));
}

// Half an inch on the screen whatever the zoom, so at higher zoom a step covers less of the
// document.
COORD scrollStep(const TabRuler &d) { return pixelsToCoord(d, d.dpi / 2); }

// A kind outside the five named ones, TABKIND_CHARACTER included, gets the icon of the default
// case.
uint16_t iconOf(int16_t kind) {
  switch (kind) {
    case TABKIND_LEFT: return 4;
    case TABKIND_CENTER: return 3;
    case TABKIND_RIGHT: return 2;
    case TABKIND_POINT: return 5;
    case TABKIND_COMMA: return 205;
    default: return 206;
  }
}

// Null until get_tabruler sets ready, just before it runs the requester. Both drawing functions
// give up on null, so a draw asked for during the set-up does nothing.
DrawHandle *rulerDraw(const TabRuler &d) {
  if (!d.ready) return nullptr;
  return reinterpret_cast<DrawHandle *>(TV_GetReqObjAttr(d.requester, ctl::kRuler, CTRLATTR_DrawHandle));
}

// Redraws the whole strip below the ruler band. The white box wipes the old icons first, which is
// why a drag can simply call this again after each change of position.
void drawStrip(TabRuler &d) {
  DrawHandle *draw = rulerDraw(d);
  if (!draw) return;
  // The control draws in its own pixels, its top left at 0, 0; pointers
  // and the rectangle are the window's.
  const auto top = static_cast<int16_t>(gd->rulerheight);
  TV_BeginDraw(draw);
  TV_SetForePen(draw, kWhitePen);
  TV_DrawFilledBoxXY(draw, 0, top, static_cast<int16_t>(d.box.right - d.box.left),
                     static_cast<int16_t>(d.box.bottom - d.box.top));
  TV_SetForePen(draw, kBlackPen);
  for (size_t i = 0; i < d.stops.size(); ++i) {
    const int32_t x = xOf(d, d.stops[i].position);
    // Stops scrolled out of sight are passed over before the casts to int16_t, which could not
    // hold their distant offsets.
    if (x < d.box.left - kGrab || x > d.box.right + kGrab) continue;
    const auto left = static_cast<int16_t>(x - d.box.left - kIconInset),
               iconTop = static_cast<int16_t>(top + kIconInset);
    // Only the selected stop gets the normal icon; the others appear in the disabled look.
    if (static_cast<int32_t>(i) == d.selected)
      TV_DrawIcon(draw, iconOf(d.stops[i].kind), left, iconTop);
    else
      TV_DrawIconDisabled(draw, iconOf(d.stops[i].kind), left, iconTop);
  }
  TV_EndDraw(draw);
}

// The box is measured anew each time because the window may have been resized. The strip comes
// last, as it depends on the same box and origin.
void drawRuler(TabRuler &d) {
  VLM_GetDimensions(d.requester, ctl::kRuler, &d.box);
  DrawHandle *draw = rulerDraw(d);
  if (!draw) return;
  TV_BeginDraw(draw);
  TV_DrawRuler(draw, 0, 0, static_cast<uint16_t>(std::max(0, d.box.right - d.box.left + 1)), RULER_HORIZONTAL, d.unit,
               d.zoom, 0, d.origin);
  TV_EndDraw(draw);
  drawStrip(d);
}

// A character as native text; empty for none.
std::string characterText(uint32_t code) {
  if (!code) return {};
  uint8_t unicode[VNUM_MAXBYTES];
  const int32_t length = TV_MakeVNUM(unicode, code);
  char native[16] = {};
  if (!TV_UnicodeToNativeBuffer(vlmApp, native, sizeof native, unicode, length, CSET_CURRENT)) return {};
  return native;
}

// The first character of a field; 0 when it is empty.
uint32_t firstCharacter(WindowHandle *requester, uint16_t id) {
  const std::string text = textOf(requester, id);
  if (text.empty()) return 0;
  uint8_t unicode[64] = {};
  int32_t length = 0;
  // Only the first character counts: a longer text may not fit.
  std::string head = text.substr(0, 8);
  // Cutting at 8 bytes can split a multibyte character, which may make the conversion fail. Bytes
  // are dropped from the end until the rest converts or nothing is left.
  while (!head.empty() &&
         !TV_NativeToUnicodeBuffer(vlmApp, unicode, sizeof unicode, &length, head.c_str(), CSET_CURRENT))
    head.pop_back();
  const uint8_t *cursor = unicode;
  uint32_t code = 0;
  if (length <= 0 || !TV_GetVNumL(&cursor, &length, &code)) return 0;
  return code;
}

// The pointer goes into the vector, so it must not be used after a push_back or an erase. Null
// means that nothing is selected.
TabStop *selectedStop(TabRuler &d) {
  return d.selected >= 0 && d.selected < static_cast<int32_t>(d.stops.size()) ? &d.stops[size_t(d.selected)] : nullptr;
}

void showPosition(TabRuler &d, COORD position) {
  char text[TV_CTOA_SIZE] = {};
  VLM_HCtoA(position, text);
  setText(d.requester, ctl::kPosition, text);
}

// The alignment character is shown for every kind but can be edited only for TABKIND_CHARACTER;
// kindChosen sets or clears it for the others.
void showDecimal(TabRuler &d, const TabStop &stop) {
  setText(d.requester, ctl::kDecimal, characterText(stop.alignChar).c_str());
  enableControl(d.requester, ctl::kDecimal, stop.kind == TABKIND_CHARACTER);
  enableControl(d.requester, ctl::kDecimalChooser, stop.kind == TABKIND_CHARACTER);
}

void updateStopControls(TabRuler &d) {
  const TabStop *stop = selectedStop(d);
  if (!stop) {
    for (uint16_t id : {ctl::kKind, ctl::kPosition, ctl::kDecimal, ctl::kDecimalChooser, ctl::kLeader,
                        ctl::kLeaderChooser, ctl::kDelete})
      enableControl(d.requester, id, false);
    return;
  }
  enableControl(d.requester, ctl::kKind, true);
  // List items count from 0 and kinds from 1; kindChosen adds the 1 back.
  setItem(d.requester, ctl::kKind, stop->kind - 1);
  showPosition(d, stop->position);
  enableControl(d.requester, ctl::kPosition, true);
  showDecimal(d, *stop);
  setText(d.requester, ctl::kLeader, characterText(stop->leaderChar).c_str());
  enableControl(d.requester, ctl::kLeader, true);
  enableControl(d.requester, ctl::kLeaderChooser, true);
  enableControl(d.requester, ctl::kDelete, true);
}

// Selects the stop under the pointer, or adds one when the press is on the ruler band and hits
// none. A press below the band that hits no stop clears the selection.
void press(TabRuler &d, int32_t x, int32_t y, uint16_t qualifiers) {
  VLM_GetDimensions(d.requester, ctl::kRuler, &d.box);
  const COORD low = positionAt(d, x - kGrab), at = positionAt(d, x), high = positionAt(d, x + kGrab);
  int32_t hit = -1;
  // Where several stops lie within reach, the one made first is taken, not the nearest.
  for (size_t i = 0; i < d.stops.size() && hit < 0; ++i)
    if (low <= d.stops[i].position && d.stops[i].position <= high) hit = static_cast<int32_t>(i);
  const bool onBand = y >= d.box.top && y <= d.box.top + gd->rulerheight;
  if (hit < 0 && onBand) {
    if (d.stops.size() >= TEXT_TABSTOPS) {
      // The paragraph holds no more stops: nothing is added.
      TV_Beep();
    } else {
      TabStop stop{};
      stop.kind = TABKIND_LEFT;
      const TabStop *model = selectedStop(d);
      // A new stop copies the kind and characters of the selected one; with a modifier key held it
      // starts as a plain left tab. The model is read before push_back, which could leave the
      // pointer dangling.
      if (model && !(qualifiers & kModifierKeys)) {
        stop.kind = model->kind;
        stop.leaderChar = model->leaderChar;
        stop.alignChar = model->alignChar;
      }
      stop.position = at;
      d.stops.push_back(stop);
      hit = static_cast<int32_t>(d.stops.size() - 1);
    }
  }
  if (hit == d.selected) return;
  d.selected = hit;
  // The drag is measured from the pressed position, and move holds the stop still until the
  // threshold is passed.
  d.dragOrigin = at;
  d.dragging = false;
  drawStrip(d);
  updateStopControls(d);
}

void move(TabRuler &d, int32_t x) {
  TabStop *stop = selectedStop(d);
  if (!stop) return;
  const COORD at = positionAt(d, x);
  // At 72 dpi and a zoom of 1000, before rounding, 4 pixels are 101600 and leave the stop in
  // place, while 5 pixels are 127000 and start the drag. Once dragging is set, smaller moves count
  // too. The subtraction is done in 64 bits so that it cannot overflow.
  if (!d.dragging && std::llabs(int64_t{at} - d.dragOrigin) < kDragStart) return;
  if (at == stop->position) return;
  d.dragging = true;
  showPosition(d, at);
  stop->position = at;
  const int32_t quarter = d.dpi / 4;
  // Within a quarter inch of either edge the ruler begins to scroll. At 72 dpi with the left edge
  // at 100, that is an x of 118 or less.
  d.autoscroll = x - quarter <= d.box.left ? -1 : x + quarter >= d.box.right ? 1 : 0;
  drawStrip(d);
}

void scroll(TabRuler &d, int32_t direction) {
  d.origin += direction * scrollStep(d);
  drawRuler(d);
}

void deleteStop(TabRuler &d) {
  if (!selectedStop(d)) return;
  d.stops.erase(d.stops.begin() + d.selected);
  // The erase shifts later stops down by one, so the old index would now name a different stop.
  d.selected = -1;
  drawStrip(d);
  updateStopControls(d);
}

void kindChosen(TabRuler &d) {
  TabStop *stop = selectedStop(d);
  if (!stop) return;
  const int32_t item = currentItem(d.requester, ctl::kKind);
  if (item < 0 || item > TABKIND_CHARACTER - 1) return;
  stop->kind = static_cast<int16_t>(item + 1);
  // The three plain kinds drop the alignment character, and point and comma set their own.
  // TABKIND_CHARACTER keeps what was there, so changing over from point leaves '.' as the first
  // value.
  if (stop->kind <= TABKIND_RIGHT) stop->alignChar = 0;
  if (stop->kind == TABKIND_POINT) stop->alignChar = '.';
  if (stop->kind == TABKIND_COMMA) stop->alignChar = ',';
  drawStrip(d);
  showDecimal(d, *stop);
}

void positionTyped(TabRuler &d) {
  TabStop *stop = selectedStop(d);
  if (!stop) return;
  // Negative entries become 0. The buffer is not put in order here, since that would upset the
  // selected index; set_tabs sorts the record's copy.
  const COORD at = std::max<COORD>(0, VLM_AtoHC(textOf(d.requester, ctl::kPosition).c_str(), nullptr, nullptr));
  if (at == stop->position) return;
  stop->position = at;
  drawStrip(d);
}

// The member pointer lets one function serve both the alignment and the leader character. Any
// result but 1 from the selector leaves field and stop unchanged.
void chooseCharacter(TabRuler &d, uint16_t field, uint32_t TabStop::*member) {
  uint32_t character = firstCharacter(d.requester, field);
  if (VLM_GetCharacterSelector(d.requester, d.record, &character, 0, 1, nullptr) != 1) return;
  setText(d.requester, field, characterText(character).c_str());
  if (TabStop *stop = selectedStop(d)) stop->*member = character;
}

// The edit buffer into the record, sorted by position, with the interval
// of its field (empty: left as it was).
void set_tabs(TabRuler &d) {
  TextAttributes &r = *d.record;
  // The count is held to TEXT_TABSTOPS so that the copy stays within the record's array.
  const size_t count = std::min<size_t>(d.stops.size(), TEXT_TABSTOPS);
  std::copy_n(d.stops.begin(), count, r.tabStops);
  r.tabCount = static_cast<uint16_t>(count);
  // getnexttabright, getnexttableft and lastStop depend on this order. Stops at equal positions
  // stay in the order made. The edit buffer itself is not sorted, so the selection still fits
  // after an Apply.
  std::stable_sort(r.tabStops, r.tabStops + count,
                   [](const TabStop &a, const TabStop &b) { return a.position < b.position; });
  markMixed(r, TABIT_TABRULER, false);
  const std::string interval = textOf(d.requester, ctl::kInterval);
  if (blankText(interval)) {
    markMixed(r, TABIT_DEFAULTTABSTOP, true);
  } else {
    // The lower limit also keeps the interval above 0, which canStep demands before an indent may
    // step.
    r.defaultTabStop =
        static_cast<uint32_t>(std::max<COORD>(kLeastInterval, VLM_AtoHC(interval.c_str(), nullptr, nullptr)));
    markMixed(r, TABIT_DEFAULTTABSTOP, false);
  }
}

void rulerEvent(TabRuler &d, const WinMsg &message) {
  switch (message.data) {
    case kEventPress: press(d, message.x, message.y, message.qualifiers); break;
    case kEventMove: move(d, message.x); break;
    case kEventRelease: d.autoscroll = 0; break;
    case kEventRepeat:
      if (d.autoscroll) {
        // The ruler shifts first, then the stop is moved to the position now under the pointer, so
        // it keeps up even while the mouse is still. That move also works out anew whether to go
        // on scrolling.
        scroll(d, d.autoscroll);
        move(d, message.x);
      }
      break;
    default: break;
  }
}

}  // namespace

// A return of -1 ends the requester and 0 keeps it open. OK and Cancel both end it here;
// get_tabruler tells them apart by the message that TV_DoRequester returns.
int32_t tabs_callback(WinMsg *message) {
  if (!message) return 0;
  auto *d = reinterpret_cast<TabRuler *>(message->userdata);
  if (!d) return 0;
  switch (message->type) {
    case WINMSG_CLOSE: return -1;
    case WINMSG_SIZE:
    case WINMSG_REFRESH:
    case WINMSG_OPEN: drawRuler(*d); return 0;
    case WINMSG_DRAWCONTROL:
      if (message->id == ctl::kRuler) drawRuler(*d);
      return 0;
    case WINMSG_SYSKEY:
      if (message->data == kDeleteKey || message->data == kBackspaceKey) deleteStop(*d);
      return 0;
    case WINMSG_CONTROL: break;
    default: return 0;
  }
  switch (message->id) {
    case kOK:
    case kCancel: return -1;
    case ctl::kRuler: rulerEvent(*d, *message); break;
    case ctl::kScroll:
      if (message->data == kScrollRight) scroll(*d, 1);
      if (message->data == kScrollLeft) scroll(*d, -1);
      break;
    case ctl::kKind: kindChosen(*d); break;
    case ctl::kPosition: positionTyped(*d); break;
    case ctl::kDecimal:
    case ctl::kLeader:
      // Typing in either field changes the selected stop at once. An empty field stores 0, meaning
      // no character.
      if (TabStop *stop = selectedStop(*d))
        (message->id == ctl::kDecimal ? stop->alignChar : stop->leaderChar) = firstCharacter(d->requester, message->id);
      break;
    case ctl::kDecimalChooser: chooseCharacter(*d, ctl::kDecimal, &TabStop::alignChar); break;
    case ctl::kLeaderChooser: chooseCharacter(*d, ctl::kLeader, &TabStop::leaderChar); break;
    case ctl::kDelete: deleteStop(*d); break;
    // Apply writes the record and sets the tabs while the requester stays open for further
    // editing.
    case ctl::kApply:
      set_tabs(*d);
      captured([&] { Rsettabruler(d->record, nullptr); });
      break;
    default: break;
  }
  return 0;
}

// Returns 1 only when the requester was ended with OK. Cancelling, a null record, lack of memory
// or a requester that cannot be created all give 0. A nonzero menu restores and remembers the
// window's place and shows the Apply button.
int32_t get_tabruler(WindowHandle *parent, LayoutElement *, TextAttributes *record, int16_t menu) {
  if (!record) return 0;
  TabRuler d;
  d.record = record;
  try {
    d.stops.assign(record->tabStops, record->tabStops + std::min<uint16_t>(record->tabCount, TEXT_TABSTOPS));
  } catch (const std::bad_alloc &) {
    return 0;
  }
  d.requester = TV_CreateRequester(vlmApp, kTabRuler);
  if (!d.requester) return 0;
  if (parent) TV_SetWindowAttr(d.requester, WINATTR_SheetParent, parent, TAG_END);
  if (menu)
    for (int n = 0; n < 4; ++n)
      if (rememberedPlace[n] != -1) TV_SetWindowAttr(d.requester, kPlaceTags[n], intptr_t{rememberedPlace[n]}, TAG_END);
  DWindow *window = CurDWindow;
  uint16_t dpiX = 72, dpiY = 72;
  VLM_GetRDPI(d.requester, &dpiX, &dpiY);
  // The fallbacks for dpi and zoom keep the pixel conversions from dividing by 0.
  d.dpi = dpiX ? dpiX : 72;
  d.zoom = window && window->zoom ? window->zoom : 1000;
  d.unit = windows::rulerUnit(window, false);
  VLM_GetDimensions(d.requester, ctl::kRuler, &d.box);
  updateStopControls(d);
  // A mixed interval is not written to the field. If the field is still blank at the end, set_tabs
  // marks the interval mixed again instead of inventing a value.
  if (!isMixed(*record, TABIT_DEFAULTTABSTOP)) {
    char text[TV_CTOA_SIZE] = {};
    VLM_HCtoA(static_cast<COORD>(record->defaultTabStop), text);
    setText(d.requester, ctl::kInterval, text);
  }
  TV_SetReqObjAttr(d.requester, ctl::kApply, CTRLATTR_Hidden, menu ? 0 : 1, TAG_END);
  d.ready = true;
  const WinMsg *ending = TV_DoRequester(d.requester, tabs_callback, reinterpret_cast<uintptr_t>(&d));
  const bool accepted = ending && ending->type == WINMSG_CONTROL && ending->id == kOK;
  // This must come before TV_FreeRequester, because set_tabs reads the interval from its field.
  // The window's place is also read before then, after Cancel as well as OK.
  if (accepted) set_tabs(d);
  if (menu)
    for (int n = 0; n < 4; ++n)
      rememberedPlace[n] = static_cast<int32_t>(static_cast<intptr_t>(TV_GetWindowAttr(d.requester, kPlaceTags[n])));
  TV_FreeRequester(d.requester);
  return accepted ? 1 : 0;
}

void Rset_tabruler(void) {
  atSelection([](DWindow &window, TextAttributes &record, const char *word) {
    if (get_tabruler(window.window, window.layoutelement, &record, 1) != 1) return;
    captured([&] { Rsettabruler(&record, word); });
  });
}

// ============================================================ indent steps

namespace {

constexpr COORD kOnePoint = 25400;

// Needs at least one stop, as a count of 0 would index before the array; callers test stopCount
// first. In a sorted record this is the rightmost stop.
COORD lastStop(const TextAttributes &r) {
  return r.tabStops[std::min<uint16_t>(r.tabCount, TEXT_TABSTOPS) - 1].position;
}
uint16_t stopCount(const TextAttributes &r) { return std::min<uint16_t>(r.tabCount, TEXT_TABSTOPS); }

// Neither the indent nor the grid it steps on is mixed, and the grid's
// interval is one to step by: an interval of 0 has no next multiple.
bool canStep(const TextAttributes &r) {
  return !isMixed(r, TABIT_LEFTINDENT) && !isMixed(r, TABIT_TABRULER) && !isMixed(r, TABIT_DEFAULTTABSTOP) &&
         r.defaultTabStop > 0;
}

}  // namespace

// The next stop to the right, searched from one point further on, so that an indent just short of
// a stop does not make a tiny step. Past the last stop the multiples of the default interval take
// over. With a single stop at 914400, the same interval and position 900000, w is 925400, beyond
// the stop, and the result is 1828800. Without a usable interval the position comes back
// unchanged.
COORD getnexttabright(const TextAttributes *record, COORD position) {
  if (!record) return position;
  const TextAttributes &r = *record;
  const int64_t w = int64_t{position} + kOnePoint;
  // With w below the last stop, the loop is sure to find one in a sorted record.
  if (stopCount(r) && w < lastStop(r))
    for (uint16_t i = 0; i < stopCount(r); ++i)
      if (r.tabStops[i].position > w) return r.tabStops[i].position;
  const int64_t interval = r.defaultTabStop;
  if (interval <= 0) return position;
  // Division plus 1 gives the first multiple strictly above w; a negative w goes to the first
  // multiple. The product is formed in 64 bits and capped, so the cast cannot overflow.
  const int64_t k = w >= 0 ? w / interval + 1 : 1;
  return static_cast<COORD>(std::min<int64_t>(k * interval, INT32_MAX));
}

// The mirror of getnexttabright, searching from one point to the left and ending at 0 when nothing
// lies between. As the stops are sorted, the last one the loop accepts is the nearest.
COORD getnexttableft(const TextAttributes *record, COORD position) {
  if (!record) return position;
  const TextAttributes &r = *record;
  const int64_t w = int64_t{position} - kOnePoint;
  int64_t result = 0;
  for (uint16_t i = 0; i < stopCount(r); ++i)
    if (r.tabStops[i].position < w) result = r.tabStops[i].position;
  const int64_t interval = r.defaultTabStop;
  // Default multiples count only beyond the last stop. Subtracting 1 before the division finds the
  // multiple strictly below w. With interval 914400 and one stop at 1200000, position 2000000
  // gives 1828800, while position 1828800 gives the stop, as it lies above the multiple 914400.
  if ((!stopCount(r) || lastStop(r) < w) && interval > 0 && w > interval) {
    const int64_t below = (w - 1) / interval * interval;
    result = std::max(result, below);
  }
  return static_cast<COORD>(result);
}

void Rindent_left(void) {
  atSelection([](DWindow &, TextAttributes &record, const char *word) {
    if (!canStep(record)) return;
    const auto left = static_cast<COORD>(record.leftIndent);
    const COORD stop = getnexttableft(&record, left);
    // At an indent of 0 there is nothing further left, so the paragraph is not touched.
    if (stop >= left) return;
    record.leftIndent = static_cast<uint32_t>(std::max<COORD>(0, stop));
    Rsetindent(&record, word);
  });
}

void Rindent_right(void) {
  atSelection([](DWindow &, TextAttributes &record, const char *word) {
    if (!canStep(record)) return;
    const auto left = static_cast<COORD>(record.leftIndent);
    const COORD stop = getnexttabright(&record, left);
    // The position comes back unchanged when there is no next stop, and no formatting is then set.
    if (stop <= left) return;
    record.leftIndent = static_cast<uint32_t>(stop);
    Rsetindent(&record, word);
  });
}

// Moves the left indent to the next stop and pulls the first line back to the stop before that
// one. With no stops, an interval of 914400 and an indent of 300000, next is 914400 and before is
// 0, so the first line indent becomes -914400 and that line starts at 0, not at 300000.
void Rhanging_indent(void) {
  atSelection([](DWindow &, TextAttributes &record, const char *word) {
    // The first line indent is about to be replaced as well, so it must not be mixed either.
    if (!canStep(record) || isMixed(record, TABIT_FIRSTLINE)) return;
    const auto left = static_cast<COORD>(record.leftIndent);
    const COORD next = getnexttabright(&record, left);
    const COORD before = getnexttableft(&record, next);
    if (left >= next) return;
    record.leftIndent = static_cast<uint32_t>(next);
    record.firstLineIndent = before - next;
    captured([&] {
      Rsetindent(&record, word);
      Rsetfirstline(&record, word);
    });
  });
}
