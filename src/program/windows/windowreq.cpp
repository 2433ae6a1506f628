/*
 * Turns input on a document view into command lines. The plain entry points check for a window and
 * issue one line. The mouse tools are message handlers that keep their gesture in the window's
 * dragstate, dragrect, draganchor and workpoints; the meaning of these fields changes with the
 * gesture. Marquees and ruler lines are drawn in complement, so a handler must erase them with the
 * old fields before it changes those. Ruler presses enter through Rset_rulerwell or Rset_rulerbar,
 * which pass later messages to a handler by BeginMouseDrag. Dialogs run until their callback
 * answers nonzero, and their controls are read before the requester and its list are freed.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "print/print.h"
#include "text/text.h"
#include "windows/windows.h"
// The view commands of menus, keys, the wheel and the view tools: zoom,
// pages, scrolling and the ruler gestures. None of them changes a view
// itself: each ends in a DISPLAY line (or another command) that the
// window's command handlers carry out, so that every move is recorded.

using namespace talvenor::vlm;
namespace vw = talvenor::vlm::windows;

namespace {

constexpr uint16_t kUserScaleRequester = 1026, kGotoPageRequester = 1098;
constexpr uint16_t kOkButton = 1, kCancelButton = 2, kScaleField = 10;
constexpr uint16_t kPointerCrossIn = 3, kPointerCrossOut = 4, kPointerPickUp = 5, kPointerBox = 6, kPointerApply = 26;
// Any one of these held turns the zoom tool round: a click zooms out instead of in, and a drag
// uses the other kind of box than the dragzoomcenter setting asks for.
constexpr uint16_t kModifiers = QUAL_OPTION | QUAL_SHIFT | QUAL_CONTROL;
// The zoom tool's gesture in the window's drag state.
constexpr int32_t kZoomIdle = 0, kZoomPressed = 1, kZoomCentred = 2, kZoomCorner = 3;
// A drag within this many pixels of the press is still a click.
constexpr int32_t kClickSlop = 8;
// The smallest corner box that zooms, in pixels each way.
constexpr int32_t kSmallestBox = 5;
// Layout units in an inch. The scroll steps further down rest on the same number: 1/40 inch is
// 45720 units.
constexpr COORD kCoordPerInch = 1828800;

// Scales count tenths of a percent, so 1000 is actual size. The argument has 64 bits so that
// callers can multiply a zoom before dividing it; it is narrowed only once it lies between
// scalemin and scalemax.
int32_t clampScale(int64_t scale) {
  return static_cast<int32_t>(std::clamp<int64_t>(scale, gd->scalemin, gd->scalemax));
}

// DISPLAY SCALE with the scale held to the program's range.
CommandLine &scaleWord(CommandLine &line, int64_t scale) {
  return line.word("SCALE").decimal(clampScale(scale), 10, "%");
}

void setscale(int64_t scale) {
  CommandLine line("DISPLAY");
  scaleWord(line, scale).run();
}

// Place and scale go out in one DISPLAY line, so the view takes both in a single recorded step.
// The point is the layout position of the view's top left corner.
void setscaleoffset(int64_t scale, COORD x, COORD y) {
  CommandLine line("DISPLAY");
  scaleWord(line.word("OFFSET").across(x).down(y), scale).run();
}

// The view dialogs open on the current window, as sheets where the
// desktop has them.
WindowHandle *viewRequester(uint16_t id) {
  // Null when the requester cannot be made, on which the callers beep and give up. Otherwise the
  // caller owns it and must end with TV_FreeRequester.
  WindowHandle *requester = TV_CreateRequester(vlmApp, id);
  if (requester && CurDWindow) TV_SetWindowAttr(requester, WINATTR_SheetParent, CurDWindow->window, TAG_END);
  return requester;
}

// A dialog of two buttons ends on either, or on its close box.
int32_t endOnOkOrCancel(WinMsg *message) {
  // A nonzero answer ends the dialog. The caller then gets the ending message and tells OK from
  // Cancel or the close box by its type and id.
  return message && (message->type == WINMSG_CLOSE ||
                     (message->type == WINMSG_CONTROL && (message->id == kOkButton || message->id == kCancelButton)));
}

void display(const char *what, const char *how) { vw::issueCommand({"DISPLAY", what, how}); }

void presetScale(int32_t scale) {
  if (CurDWindow) setscale(scale);
}

void fitScale(const char *fit) {
  if (CurDWindow) display("SCALE", fit);
}

void toggleWindowSwitch(const char *what) {
  if (CurDWindow) vw::issueCommand({what, "TOGGLE"});
}

// ------------------------------------------------------------ zoom tool

bool modifier(const WinMsg *message) { return message->qualifiers & kModifiers; }

void tracking(DWindow *window, bool on) { TV_SetWindowAttr(window->window, WINATTR_Dragging, on ? 1 : 0, TAG_END); }

// The marquee: each side drawn as two lines out from the anchor to the
// corners, so that the dashes run outward from where the press was. Out of
// a refresh (`own`) its pixels are damaged and the refresh draws it.
void drawzoom(DWindow *window, bool own) {
  // Drawing is by exclusive or, so a second call with the same rectangle, anchor and pattern takes
  // the marquee away again. Callers must therefore erase before they change any of these, and
  // before dragstate leaves the two box states, since in other states nothing is drawn.
  if (window->dragstate != kZoomCentred && window->dragstate != kZoomCorner) return;
  const int32_t l = window->dragrect[0], t = window->dragrect[1], r = window->dragrect[2], b = window->dragrect[3];
  const int32_t ax = window->draganchor[0], ay = window->draganchor[1];
  // For a box pulled from its corner the anchor is itself a corner, so four of these lines have no
  // length. With the press at the top left, ax equals l and ay equals t, and the first line runs
  // from (l, t) to itself.
  const int32_t lines[8][4] = {{ax, t, l, t}, {ax, t, r, t}, {ax, b, l, b}, {ax, b, r, b},
                               {l, ay, l, t}, {l, ay, l, b}, {r, ay, r, t}, {r, ay, r, b}};
  const auto pattern = static_cast<uint16_t>(window->marqueepattern);
  for (const auto &line : lines) drag::xorPolyline(window, line, 2, pattern, own);
}

void zoomPointer(DWindow *window, const WinMsg *message) {
  // A box on screen decides the pointer whatever keys are held; without one, a held modifier shows
  // the pointer that goes with zooming out in zoomClick.
  const bool box = window->dragstate == kZoomCentred || window->dragstate == kZoomCorner;
  const uint16_t pointer = box ? kPointerBox : modifier(message) ? kPointerCrossOut : kPointerCrossIn;
  VLM_SetMouse(window, pointer, message->x, message->y);
}

void zoomMove(DWindow *window, const WinMsg *message) {
  // Takes the old marquee off while dragrect still describes it. In the idle and pressed states
  // there is none and the call does nothing.
  drawzoom(window, true);
  if (window->dragstate == kZoomIdle) {
    zoomPointer(window, message);
    default_editpaletteupdate();
    return;
  }
  const int32_t x = message->x, y = message->y, ax = window->draganchor[0], ay = window->draganchor[1];
  if (std::abs(x - ax) > kClickSlop || std::abs(y - ay) > kClickSlop) {
    // The setting picks the kind of box and a modifier swaps it. With dragzoomcenter at 1 and
    // shift held this is false != true, so the box grows from its corner; without shift it is
    // centred on the press.
    const bool corner = (gd->dragzoomcenter == 0) != modifier(message);
    if (corner) {
      window->dragstate = kZoomCorner;
      // The drag may go in any direction, so the corners are sorted here; zoomCorner relies on
      // left and top being the smaller values.
      window->dragrect[0] = std::min(x, ax);
      window->dragrect[1] = std::min(y, ay);
      window->dragrect[2] = std::max(x, ax);
      window->dragrect[3] = std::max(y, ay);
    } else {
      window->dragstate = kZoomCentred;
      window->halfsize[0] = std::abs(x - ax);
      // The box keeps the proportions of the view, so only the distance across counts. In a view
      // of 800 by 600 pixels, 40 pixels across give a half size of 40 by 30. A drag straight down
      // gives 0, which zoomCentred ignores.
      window->halfsize[1] = window->viewwidth ? window->halfsize[0] * window->viewheight / window->viewwidth : 0;
      window->dragrect[0] = ax - window->halfsize[0];
      window->dragrect[1] = ay - window->halfsize[1];
      window->dragrect[2] = ax + window->halfsize[0];
      window->dragrect[3] = ay + window->halfsize[1];
    }
  } else {
    // Coming back within the slop drops the box, so letting go there counts as a click again.
    window->dragstate = kZoomPressed;
  }
  drawzoom(window, true);
  zoomPointer(window, message);
  default_editpaletteupdate();
}

void zoomCorner(DWindow *window) {
  const int32_t l = window->dragrect[0], t = window->dragrect[1], r = window->dragrect[2], b = window->dragrect[3];
  // A box under five pixels either way does nothing. This also keeps the divisions below from
  // meeting a zero width or height.
  if (r - l < kSmallestBox || b - t < kSmallestBox) return;
  COORD a[2] = {}, c[2] = {};
  drag::toLayout(window, l, t, a);
  drag::toLayout(window, r, b, c);
  // The middle of the box in layout units becomes the middle of the new view.
  const COORD cx = a[0] + (c[0] - a[0]) / 2, cy = a[1] + (c[1] - a[1]) / 2;
  const int32_t zoom = window->zoom;
  // The smaller of the two ratios lets the whole box fit. In a view of 800 by 600 at zoom 1000, a
  // box of 200 by 100 gives 4000 across and 6000 down, so 4000 is used.
  const int32_t s = std::min(window->viewwidth * zoom / (r - l), window->viewheight * zoom / (b - t));
  if (s <= 0) return;
  // The size of the view in layout units at actual size: pixels over pixels per inch, times units
  // per inch. A resolution of 0 is taken as 1, so that the division holds.
  const COORD w = TV_MuluDivuCOORD(kCoordPerInch, window->viewwidth, std::max<int32_t>(window->resolutionx, 1));
  const COORD h = TV_MuluDivuCOORD(kCoordPerInch, window->viewheight, std::max<int32_t>(window->resolutiony, 1));
  // Half of what the view shows at the new scale. With 800 pixels at 72 per inch, w is 20320000;
  // at scale 4000 a quarter of that is visible, 5080000, and the shift leaves 2540000. Floats
  // carry the product because w times 1000 would not fit in 32 bits.
  const auto halfAcross = static_cast<int32_t>(static_cast<float>(w) * 100.0f * 10.0f / static_cast<float>(s)) >> 1;
  const auto halfDown = static_cast<int32_t>(static_cast<float>(h) * 100.0f * 10.0f / static_cast<float>(s)) >> 1;
  setscaleoffset(s, cx - halfAcross, cy - halfDown);
}

void zoomCentred(DWindow *window) {
  // Nothing was opened across, and the scale below divides by this value.
  if (window->halfsize[0] == 0) return;
  COORD corner[2] = {};
  // The box has the view's proportions, so its top left corner can serve as the new offset and the
  // box then fills the window. At zoom 1000 in a view 800 wide, a half size of 100 gives 1000 *
  // 800 / 200, a scale of 4000.
  drag::toLayout(window, window->dragrect[0], window->dragrect[1], corner);
  setscaleoffset(int64_t{window->zoom} * window->viewwidth / (2 * window->halfsize[0]), corner[0], corner[1]);
}

// A click centres the clicked point at the next scale in or out.
void zoomClick(DWindow *window, const WinMsg *message) {
  // The size of the visible part in layout units at the present zoom; half of what will be visible
  // afterwards is worked out from it, without regard to the resolution.
  const COORD vw = window->visible.right - window->visible.left, vh = window->visible.bottom - window->visible.top;
  // The point stored at the button press, not the place of the release, which may lie some pixels
  // away within the slop.
  const COORD *p = window->workpoints[0];
  // The step is a factor in thousandths. At 2000, zooming in from 1000 gives 2000 and the corner
  // lies a quarter of the visible size before the point, vw * 500 / 2000. Zooming out gives 500
  // and the corner lies one full visible size before it, vw * 2000 / 2000.
  const int32_t increment = std::max<int32_t>(gd->magnifystep, 1);
  if (!modifier(message))
    setscaleoffset(int64_t{window->zoom} * increment / 1000, p[0] - TV_MuluDivuCOORD(vw, 500, increment),
                   p[1] - TV_MuluDivuCOORD(vh, 500, increment));
  else
    setscaleoffset(int64_t{window->zoom} * 1000 / increment, p[0] - TV_MuluDivuCOORD(vw, increment, 2000),
                   p[1] - TV_MuluDivuCOORD(vh, increment, 2000));
}

void zoomRelease(DWindow *window, const WinMsg *message) {
  // The marquee must go while dragstate still names a box, as drawzoom draws nothing once the
  // state is idle.
  drawzoom(window, true);
  tracking(window, false);
  const int32_t state = window->dragstate;
  // The state is idle before any command goes out, so a refresh that the command brings about
  // finds no marquee to draw.
  window->dragstate = kZoomIdle;
  if (state == kZoomCorner) {
    zoomCorner(window);
  } else if (state == kZoomCentred) {
    zoomCentred(window);
  } else if (state == kZoomPressed) {
    zoomClick(window, message);
  }
}

// ------------------------------------------------------------ eye-dropper

bool picksUp(const WinMsg *message) {
  // With nothing picked up yet there is nothing to apply, so the tool picks up whatever keys are
  // held. After that, option or shift is needed to pick up anew.
  return gd->pickedkind == 0 || (message->qualifiers & (QUAL_OPTION | QUAL_SHIFT));
}

void dropperPointer(DWindow *window, const WinMsg *message) {
  VLM_SetMouse(window, picksUp(message) ? kPointerPickUp : kPointerApply, message->x, message->y);
}

void dropperPress(DWindow *window, const WinMsg *message) {
  // Work points 2 and 3 take the corners of a square reaching two pixels each way from the press,
  // which gives the click some tolerance. In layout units the square shrinks as the zoom grows.
  // The corners are sorted before they go into the command.
  COORD *a = window->workpoints[2], *b = window->workpoints[3];
  drag::toLayout(window, message->x - 2, message->y - 2, a);
  drag::toLayout(window, message->x + 2, message->y + 2, b);
  CommandLine(picksUp(message) ? "PICKUPATTRIBUTE" : "APPLYATTRIBUTE")
      .word("RANGE")
      .across(std::min(a[0], b[0]))
      .down(std::min(a[1], b[1]))
      .across(std::max(a[0], b[0]))
      .down(std::max(a[1], b[1]))
      .word(message->qualifiers & QUAL_CONTROL ? "BACKMOST" : "FRONTMOST")
      .run();
}

// ------------------------------------------------------------ scrolling

// A step is 1/40 inch of the screen, a large step 1/4 inch, at every zoom.
COORD scrollStep(const DWindow *window) { return 45720000 / std::max<int32_t>(window->zoom, 1); }
// The constants carry the factor of 1000 in the zoom: at zoom 1000 this gives 457200 units, a
// quarter of an inch, and at 2000 it gives 228600, which covers the same distance on the screen.
COORD largeStep(const DWindow *window) { return 457200000 / std::max<int32_t>(window->zoom, 1); }

// An absolute position for the view's top left corner in layout units. Without a current window no
// command is issued.
void setoffset(COORD x, COORD y) {
  if (CurDWindow) CommandLine("DISPLAY").word("OFFSET").across(x).down(y).run();
}

void scrollBy(DWindow *window, COORD dx, COORD dy) {
  // The step is added to the present corner, so the command holds the resulting place and not the
  // distance moved.
  if (window) setoffset(window->visible.left + dx, window->visible.top + dy);
}

// ------------------------------------------------------------ pages

void turnPage(DWindow *window, uint16_t qualifiers, const char *shifted, const char *controlled, const char *plain) {
  if (!window || !CurDWindow) return;
  // Shift is tested first and so wins when control is held as well.
  const char *word = (qualifiers & QUAL_SHIFT) ? shifted : (qualifiers & QUAL_CONTROL) ? controlled : plain;
  display("PAGE", word);
}

}  // namespace

// ============================================================ zoom

void Ractual_size(void) { presetScale(1000); }
// The presets are in tenths of a percent: 250 stands for 25%.
void Rtwentyfive(void) { presetScale(250); }
void Rfifty(void) { presetScale(500); }
void Rseventyfive(void) { presetScale(750); }
void Ronehundredfifty(void) { presetScale(1500); }
void Rtwohundered(void) { presetScale(2000); }
void Rfourhundered(void) { presetScale(4000); }
void Rfull_page(void) { fitScale("FULLPAGE"); }
void Rfull_pasteboard(void) { fitScale("FULLPASTEBOARD"); }
void Rfull_pagewidth(void) { fitScale("FULLPAGEWIDTH"); }
void Rfull_pageheight(void) { fitScale("FULLPAGEHEIGHT"); }
void Rfull_pasteboardwidth(void) { fitScale("FULLPASTEBOARDWIDTH"); }
void Rfull_pasteboardheight(void) { fitScale("FULLPASTEBOARDHEIGHT"); }

// Fitting the height and fitting the width take turns.
void Rview_quickicon(void) {
  if (!CurDWindow) return;
  // From a height fit, to page or pasteboard, the width comes next. From every other state, a
  // plain scale included, the height does, so the first use on an unfitted view fits the height.
  const int32_t fit = CurDWindow->fitmode;
  display("SCALE", fit == FIT_FULLPAGEHEIGHT || fit == FIT_FULLPASTEBOARDHEIGHT ? "FULLPAGEWIDTH" : "FULLPAGEHEIGHT");
}

void Rzoom_in(DWindow *) { display("SCALE", "ZOOMIN"); }
void Rzoom_out(DWindow *) { display("SCALE", "ZOOMOUT"); }
void Rlastused_scale(void) { display("SCALE", "LASTUSED"); }
void Rproofmode_toggle(void) { display("PROOFMODE", "TOGGLE"); }

// What a window shows, per window; no menu or key reaches these (the View
// menu's switches change the program's defaults instead).
void Rshow_pictures(void) { toggleWindowSwitch("DISPLAYPICTURES"); }
void Rshow_drawings(void) { toggleWindowSwitch("DISPLAYDRAWINGS"); }
void Rshow_column_outlines(void) { toggleWindowSwitch("DISPLAYOUTLINES"); }
void Rshow_text_links(void) { toggleWindowSwitch("DISPLAYTEXTLINKS"); }
void Rshow_invisibles(void) { toggleWindowSwitch("DISPLAYINVISIBLES"); }
void Rshow_wireframe(void) { toggleWindowSwitch("DISPLAYWIREFRAME"); }

int32_t talvenor::vlm::windows::userScale(const char *text) {
  if (!text) return clampScale(0);
  // The field shows the scale as a percentage; the sign is no part of the
  // expression, so an entry left as it was keeps the scale.
  std::string entry(text);
  while (!entry.empty() && entry.back() == ' ') entry.pop_back();
  // The trailing spaces went first, so a sign followed by a space is still found: "125% " becomes
  // "125%", then "125". A bare "%" leaves an empty expression.
  if (!entry.empty() && entry.back() == '%') entry.pop_back();
  // The factor of 10 turns the percentage into tenths, so 125 is read as 1250. The clamp then
  // holds whatever was typed within the program's range.
  return clampScale(TV_AtoD(entry.c_str(), 10, nullptr, nullptr));
}

void Ruser_scale(void) {
  DWindow *window = CurDWindow;
  if (!window) return;
  WindowHandle *requester = viewRequester(kUserScaleRequester);
  if (!requester) return TV_Beep();
  // The field starts with the present scale in the form that userScale reads back, percent sign
  // and all.
  const std::string shown = vw::scaleText(window->zoom);
  TV_SetReqObjAttr(requester, kScaleField, CTRLATTR_String, shown.c_str(), TAG_END);
  const WinMsg *ending = TV_DoRequester(requester, endOnOkOrCancel, 0);
  // The current window is looked up again, because the one found at the start may no longer be
  // current when the dialog ends. The field must be read before the requester is freed below.
  if (ending && ending->type == WINMSG_CONTROL && ending->id == kOkButton && CurDWindow)
    setscale(vw::userScale(fieldText(requester, kScaleField).c_str()));
  RefreshFlags |= REFRESH_MENUS;
  TV_FreeRequester(requester);
}

int32_t Rmagnify_page(WinMsg *message, void *) {
  DWindow *window = CurDWindow;
  // Compares message types as numbers, so it depends on WINMSG_REFRESH and WINMSG_TICK enclosing
  // the types handled below. Messages outside that range are answered with 1 and otherwise
  // ignored.
  if (!window || !message || message->type < WINMSG_REFRESH || message->type > WINMSG_TICK) return 1;
  switch (message->type) {
    case WINMSG_BUTTONDOWN:
      // A press draws nothing yet; the box appears when zoomMove sees the pointer leave the slop.
      // Until then a release counts as a click.
      window->dragstate = kZoomPressed;
      drag::startAnts(window);
      window->draganchor[0] = message->x;
      window->draganchor[1] = message->y;
      // Kept in layout units for zoomClick, which centres on this point. The anchor holds the same
      // place in pixels for measuring the drag.
      drag::toLayout(window, message->x, message->y, window->workpoints[0]);
      tracking(window, true);
      break;
    // Modifier keys going up or down take the same path as movement, so the box changes between
    // its two kinds, or the pointer between in and out, while the mouse stands still.
    case WINMSG_MOUSEMOVE:
    case WINMSG_QUALUP:
    case WINMSG_QUALDOWN: zoomMove(window, message); break;
    case WINMSG_BUTTONUP: zoomRelease(window, message); break;
    case WINMSG_DRAGABORT:
      // An abort takes the marquee off first and then forgets the gesture; no command is issued.
      drawzoom(window, true);
      window->dragstate = kZoomIdle;
      tracking(window, false);
      break;
    case WINMSG_REFRESH:
      drawzoom(window, false);
      zoomPointer(window, message);
      break;
    case WINMSG_TICK:
      if (!VLM_MouseOnScreen(window, message->x, message->y)) break;
      if (window->dragstate == kZoomCentred || window->dragstate == kZoomCorner) {
        // drawzoom takes its pattern from the window, so the value march returns is put there for
        // this one stroke. The pattern march left in the window is put back afterwards, as later
        // erasing has to match what is on the screen.
        const uint16_t step = drag::march(window);
        const int32_t kept = window->marqueepattern;
        window->marqueepattern = step;
        drawzoom(window, true);
        window->marqueepattern = kept;
      }
      if (window->flags & DWFLAG_POINTER) zoomPointer(window, message);
      break;
    default: break;
  }
  return 1;
}

int32_t Reye_dropper(WinMsg *message, void *) {
  DWindow *window = CurDWindow;
  if (!window || !message || message->type < WINMSG_REFRESH || message->type > WINMSG_TICK) return 1;
  switch (message->type) {
    // The dropper does its work on the press; there is no drag to follow, and a release has no
    // effect.
    case WINMSG_BUTTONDOWN: dropperPress(window, message); break;
    case WINMSG_MOUSEMOVE:
      dropperPointer(window, message);
      default_editpaletteupdate();
      break;
    case WINMSG_REFRESH:
    // The pointer shows whether a click would pick up or apply. That depends on option and shift,
    // so it is renewed when a key changes without any movement.
    case WINMSG_QUALUP:
    case WINMSG_QUALDOWN: dropperPointer(window, message); break;
    case WINMSG_TICK:
      if (VLM_MouseOnScreen(window, message->x, message->y) && (window->flags & DWFLAG_POINTER))
        dropperPointer(window, message);
      break;
    case WINMSG_DRAGABORT: tracking(window, false); break;
    default: break;
  }
  return 1;
}

// The wheel with control held zooms a pending scale shown in the window
// bar; the view follows once, when control is let go.
void zooming_in(DWindow *window, int16_t halve) {
  if (!window) return;
  // The first turn starts from the window's own scale; later turns go on from the pending one,
  // which is not yet shown in the view.
  if (!window->wheelzoom) {
    window->wheelzoom = 1;
    window->pendingscale = static_cast<int16_t>(window->zoom);
  }
  // Despite its name this lowers the scale. Steps grow with it: 900 falls to 850, 1000 to 750 and
  // 6000 to 5000. With `halve` set, 1000 falls to 500.
  const int32_t p = window->pendingscale;
  const int32_t next = halve ? p / 2 : p - (p <= 999 ? 50 : p <= 4999 ? 250 : 1000);
  // The lower bound is applied at every turn, so the figure in the window bar never drops below a
  // scale the program accepts.
  window->pendingscale = static_cast<int16_t>(std::max<int32_t>(next, gd->scalemin));
  vw::showPendingScale(window);
}

void zooming_out(DWindow *window, int16_t twice) {
  if (!window) return;
  if (!window->wheelzoom) {
    window->wheelzoom = 1;
    window->pendingscale = static_cast<int16_t>(window->zoom);
  }
  // The opposite of zooming_in: this raises the scale, with the step chosen by the value before
  // the change. The two are not exact inverses: 1000 falls to 750, but 750 rises to 800.
  const int32_t p = window->pendingscale;
  const int32_t next = twice ? p * 2 : p + (p <= 999 ? 50 : p <= 4999 ? 250 : 1000);
  window->pendingscale = static_cast<int16_t>(std::min<int32_t>(next, gd->scalemax));
  vw::showPendingScale(window);
}

void zooming_apply(DWindow *window) {
  // Letting go of control without having turned the wheel leaves wheelzoom at 0, and no command is
  // issued.
  if (!window || !window->wheelzoom) return;
  // Cleared before the command, so the next turn starts again from the window's zoom.
  window->wheelzoom = 0;
  if (CurDWindow) setscale(window->pendingscale);
}

// ============================================================ scrolling

void scroll_up(DWindow *window) { scrollBy(window, 0, window ? -scrollStep(window) : 0); }
// The window is tested here as well as in scrollBy, because the argument is worked out before the
// call and scrollStep reads the window's zoom.
void scroll_down(DWindow *window) { scrollBy(window, 0, window ? scrollStep(window) : 0); }
void scroll_left(DWindow *window) { scrollBy(window, window ? -scrollStep(window) : 0, 0); }
void scroll_right(DWindow *window) { scrollBy(window, window ? scrollStep(window) : 0, 0); }
void scroll_up10(DWindow *window) { scrollBy(window, 0, window ? -largeStep(window) : 0); }
void scroll_down10(DWindow *window) { scrollBy(window, 0, window ? largeStep(window) : 0); }
void scroll_left10(DWindow *window) { scrollBy(window, window ? -largeStep(window) : 0, 0); }
void scroll_right10(DWindow *window) { scrollBy(window, window ? largeStep(window) : 0, 0); }

// Scroll bar values count from the pasteboard's edge, which lies half the
// difference between pasteboard and spread beyond the spread's.
void scroll_horz(DWindow *window, COORD value) {
  // With a pasteboard 1000 wide around a spread of 600, the edge lies 200 beyond the spread. A
  // scroll bar value of 0 thus becomes the offset -200, and a value of 200 the offset 0.
  if (window) setoffset(value - (window->pasteboardwidth - window->spreadwidth) / 2, window->visible.top);
}

void scroll_vert(DWindow *window, COORD value) {
  if (window) setoffset(window->visible.left, value - (window->pasteboardheight - window->spreadheight) / 2);
}

void scroll_farleft(DWindow *window) {
  // Offset 0 is the left edge of the spread, so the pasteboard beside it ends up out of view.
  if (window) setoffset(0, window->visible.top);
}

void scroll_farright(DWindow *window) {
  // Puts the spread's right edge at the right edge of the view. If the view shows more than the
  // spread's width the offset is negative: 600 less 800 gives -200.
  if (window) setoffset(window->spreadwidth - (window->visible.right - window->visible.left), window->visible.top);
}

// ============================================================ pages

void Rprevious_page(DWindow *window, uint16_t qualifiers) { turnPage(window, qualifiers, "START", "DOWN", "PREVIOUS"); }
// Shift goes to the end and control sends UP; only the plain command differs between this and the
// step of ten pages.
void Rnext_page(DWindow *window, uint16_t qualifiers) { turnPage(window, qualifiers, "END", "UP", "NEXT"); }
void Rprevious_page10(DWindow *window, uint16_t qualifiers) {
  turnPage(window, qualifiers, "START", "DOWN", "PREVIOUS10");
}
void Rnext_page10(DWindow *window, uint16_t qualifiers) { turnPage(window, qualifiers, "END", "UP", "NEXT10"); }

// With shift the page shown before; else the Go To Page dialog.
void Rgoto_page(DWindow *window, uint16_t qualifiers) {
  if (!window || !CurDWindow) return;
  // Returns before the dialog: LASTUSED asks for the page by itself.
  if (qualifiers & QUAL_SHIFT) return display("PAGE", "LASTUSED");
  // The dialog issues its own DISPLAY line, and only if it ends with OK and a page can be found
  // for the entry.
  gotopage_dialog(window);
}

namespace {

// These ids belong to the Go To Page requester alone; the other dialogs use 10 and up again for
// controls of their own.
constexpr uint16_t kLayoutList = 10, kPageNumberField = 11, kSidePopup = 12, kPageRange = 13;

// Follows the list from its head to the given row, counted from 0, and returns the object stored
// in the entry's user data. Null when the list ends before that row.
void *rowNode(List *list, uintptr_t row) {
  void *node = TV_FirstNode(list);
  for (uintptr_t i = 0; node && i < row; ++i) node = TV_NextNode(node);
  return node ? reinterpret_cast<void *>(TV_GetNodeAttr(node, NODEATTR_UserData)) : nullptr;
}

void *chosenNode(WindowHandle *requester, List *list) {
  const auto row = TV_GetReqObjAttr(requester, kLayoutList, CTRLATTR_Current);
  // No choice comes back as -1 in an unsigned value, so the sign is tested before the row is used
  // for counting.
  return static_cast<intptr_t>(row) < 0 ? nullptr : rowNode(list, row);
}

void hideControl(WindowHandle *requester, uint16_t id, bool hidden) {
  TV_SetReqObjAttr(requester, id, CTRLATTR_Hidden, hidden ? 1 : 0, TAG_END);
}

// A master page asks for a side, a document or chapter for a page number
// within the pages it numbers.
void update_gotopage(WindowHandle *requester, List *list) {
  void *node = chosenNode(requester, list);
  // With nothing chosen this is false, so the page number field shows and the side popup stays
  // hidden.
  const bool masterpage = node && typeOf(node) == NODETYPE_MASTERPAGE;
  hideControl(requester, kPageNumberField, masterpage);
  hideControl(requester, kSidePopup, !masterpage);
  // A single space blanks the label for a master page, which has no range of numbers.
  std::string range = " ";
  if (node && !masterpage) {
    const NumberingSettings &numbering = static_cast<LayoutElement *>(node)->pagenumbering;
    // A start of 5 and a length of 10 show as "5-14"; a length of 1 shows just "5".
    range = std::to_string(numbering.start);
    if (numbering.length > 1) range.append("-").append(std::to_string(numbering.start + numbering.length - 1));
  }
  if (node) TV_SetReqObjAttr(requester, kPageRange, CTRLATTR_String, range.c_str(), TAG_END);
}

// Ends the dialog on OK, Cancel or the close box. A change of the chosen row stays inside and
// refits the controls to the new entry; the list comes along as user data from gotopage_dialog.
int32_t gotopage_callback(WinMsg *message) {
  if (!message) return 0;
  if (message->type == WINMSG_CLOSE) return 1;
  if (message->type != WINMSG_CONTROL) return 0;
  if (message->id == kOkButton || message->id == kCancelButton) return 1;
  if (message->id == kLayoutList) update_gotopage(message->window, reinterpret_cast<List *>(message->userdata));
  return 0;
}

void goToChosen(WindowHandle *requester, List *list) {
  void *node = chosenNode(requester, list);
  if (!node) return;
  char *path = nullptr;
  const char *what = "PAGE";
  if (typeOf(node) == NODETYPE_MASTERPAGE) {
    // Popup rows count from 0 and sides from 1, so the first row asks for side 1. gotopage_dialog
    // makes the reverse step when it sets the popup.
    const auto side = static_cast<int16_t>(TV_GetReqObjAttr(requester, kSidePopup, CTRLATTR_Current) + 1);
    MPG *mpg = VLM_SearchMPG(static_cast<MasterPage *>(node), side);
    path = mpg ? VLM_BuildMPGPath(mpg, 0) : nullptr;
    what = "MPG";
  } else {
    auto *element = static_cast<LayoutElement *>(node);
    const std::string text = fieldText(requester, kPageNumberField);
    // An empty field means page 1. The typed text is read by the numbering of the chosen element,
    // and a result below 1 leaves the path null, so that no command goes out.
    const int32_t number = text.empty() ? 1 : VLM_AtoPGNUM(element, text.c_str());
    path = number >= 1 ? VLM_BuildPagePath(element, number, 0) : nullptr;
  }
  if (!path) return;
  vw::issueCommand({"DISPLAY", what, path});
  // The path belongs to this function and is released once the command has been issued.
  TV_FreeString(path);
}

}  // namespace

void gotopage_dialog(DWindow *window) {
  if (!window || !window->document) return;
  List *list = TV_CreateList(vlmApp, TAG_END);
  WindowHandle *requester = list ? viewRequester(kGotoPageRequester) : nullptr;
  // Reached when either the list or the requester could not be made; no command has been issued by
  // then.
  if (!requester) {
    TV_FreeList(list);
    return TV_Beep();
  }
  // In a master-page view pagenumber carries the DW_MPGVIEW bit with the side in the remaining
  // bits, so the list starts at the master page. Otherwise it starts at the element whose pages
  // are shown.
  const bool mpgView = window->pagenumber & DW_MPGVIEW;
  void *wanted = mpgView ? static_cast<void *>(window->masterpage) : static_cast<void *>(window->layoutelement);
  const int32_t row = update_layoutlist(list, &window->document->le, wanted);
  // The row is widened to pointer size because the tag list is read as variable arguments, where
  // no conversion takes place.
  TV_SetReqObjAttr(requester, kLayoutList, CTRLATTR_List, list, CTRLATTR_Current, static_cast<intptr_t>(row), TAG_END);
  const int32_t side = window->pagenumber & ~DW_MPGVIEW;
  // Sides 1 and 2 become rows 0 and 1 and any other value row 2, as does a view that shows no
  // master page.
  TV_SetReqObjAttr(requester, kSidePopup, CTRLATTR_Current, mpgView ? (side == 1 ? 0 : side == 2 ? 1 : 2) : 2, TAG_END);
  TV_SetReqObjAttr(requester, kPageNumberField, CTRLATTR_String, "", TAG_END);
  // Setting the row in the program does not go through the callback, so the controls are fitted to
  // the first choice by this call.
  update_gotopage(requester, list);
  const WinMsg *ending = TV_DoRequester(requester, gotopage_callback, reinterpret_cast<uintptr_t>(list));
  if (ending && ending->type == WINMSG_CONTROL && ending->id == kOkButton) goToChosen(requester, list);
  // The control lets go of the list before the requester is freed, and the list itself is freed
  // last.
  TV_SetReqObjAttr(requester, kLayoutList, CTRLATTR_List, nullptr, TAG_END);
  TV_FreeRequester(requester);
  TV_FreeList(list);
}

// ============================================================ rulers

namespace {

constexpr uint16_t kPointerArrow = 1, kPointerRulers = 7;
constexpr uint16_t kPositionPage = 3016, kRulerMoveIcon = 140, kRulerPointIcon = 133;
constexpr int32_t kRulerDragMode = 103, kGuideDragMode = 102;
// Waiting covers the time from the press to the first move, with no lines on the screen. Dragging
// tells the drawing functions that there are lines to erase.
constexpr int32_t kRulerWaiting = 0, kRulerDragging = 2;
constexpr uint16_t kRulerPattern = 0xAAAA;
constexpr uint16_t kFieldX = 10, kFieldY = 12;

// The rulers' top left corner in window pixels, widened from the 16-bit values that
// VLM_GetRulerOffset fills in.
struct RulerPlace {
  int32_t x, y;
};

RulerPlace rulerPlace(DWindow *window) {
  int16_t x = 0, y = 0;
  VLM_GetRulerOffset(window, &x, &y);
  return {x, y};
}

bool outsideColumn(int32_t x, const RulerPlace &place) { return x < place.x || x > place.x + gd->rulerwidth; }
// Both edges count as part of the ruler. At y 0 with a height of 16, pixel 16 is still on it and
// 17 is outside, as is any negative value.
bool outsideRow(int32_t y, const RulerPlace &place) { return y < place.y || y > place.y + gd->rulerheight; }

void positionField(uint16_t id, const char *text) {
  // Without a palette window the position is simply not shown; the gesture does not depend on it.
  if (WindowHandle *palette = vw::editpaletteWindow()) TV_SetReqObjAttr(palette, id, CTRLATTR_String, text, TAG_END);
}

void showAcross(COORD x) {
  char text[TV_CTOA_SIZE];
  VLM_HCtoA(x, text);
  positionField(kFieldX, text);
}

void showDown(COORD y) {
  char text[TV_CTOA_SIZE];
  VLM_VCtoA(y, text);
  positionField(kFieldY, text);
}

// Ending a ruler gesture, on every path: the mouse goes back to the tool.
void endRulerDrag(DWindow *window) {
  // Callers erase their lines before this, as the drawing functions do nothing once the state is
  // back to waiting.
  window->dragstate = kRulerWaiting;
  tracking(window, false);
  EndMouseDrag();
}

// The lines of a vertical and a horizontal line through a pixel, each when
// it is active; in complement mode, damaged out of a refresh (`own`).
void crossLines(DWindow *window, int32_t x, int32_t y, bool across, bool down, bool own) {
  // Pixel coordinates reaching across the whole view, whatever part of the document it shows.
  const int32_t vertical[4] = {x, 0, x, window->viewheight};
  const int32_t horizontal[4] = {0, y, window->viewwidth, y};
  if (across) drag::xorPolyline(window, vertical, 2, kRulerPattern, own);
  if (down) drag::xorPolyline(window, horizontal, 2, kRulerPattern, own);
}

// ------------------------------------------------------------ the rulers' place

// The drag rectangle holds the new place (left, top) and the grab distance
// (right, bottom); the anchor, the press.
void drawdragruleroffset(DWindow *window, bool own) {
  if (window->dragstate != kRulerDragging) return;
  const int32_t x = window->dragrect[0], y = window->dragrect[1];
  // Four lines in all: the first pair marks the rulers' left and top edges, the second their right
  // and bottom edges one ruler size further on.
  crossLines(window, x, y, true, true, own);
  crossLines(window, x + gd->rulerwidth, y + gd->rulerheight, true, true, own);
}

void moveRulerOffset(DWindow *window, const WinMsg *message) {
  drawdragruleroffset(window, true);
  if (window->dragstate == kRulerWaiting) {
    // Up to two pixels each way the press still counts as a click, which on release puts the
    // rulers back in the corner. Once dragging has begun this test no longer applies.
    if (std::abs(message->x - window->draganchor[0]) <= 2 && std::abs(message->y - window->draganchor[1]) <= 2) return;
    window->dragstate = kRulerDragging;
  }
  // Taking off the grab distance keeps the rulers under the pointer as they were gripped. A press
  // at 12 with the ruler at 5 grips it at 7, so a pointer at 40 puts it at 33. The result is then
  // kept from going past the view's edges.
  int32_t x = std::max(message->x - window->dragrect[2], 0), y = std::max(message->y - window->dragrect[3], 0);
  if (x + gd->rulerwidth > window->viewwidth) x = window->viewwidth - gd->rulerwidth;
  if (y + gd->rulerheight > window->viewheight) y = window->viewheight - gd->rulerheight;
  window->dragrect[0] = x;
  window->dragrect[1] = y;
  drawdragruleroffset(window, true);
  // These figures are pixels, the unit in which the DISPLAYRULER OFFSET command is also written,
  // not document measures.
  positionField(kFieldX, std::to_string(x).c_str());
  positionField(kFieldY, std::to_string(y).c_str());
}

int32_t Rmove_ruleroffset(DWindow *window, WinMsg *message, void *) {
  if (!window || !message) return 0;
  switch (message->type) {
    case WINMSG_REFRESH:
      drawdragruleroffset(window, false);
      VLM_SetMouse(window, kPointerRulers, message->x, message->y);
      break;
    case WINMSG_TICK:
      if (window->flags & DWFLAG_POINTER) VLM_SetMouse(window, kPointerRulers, message->x, message->y);
      break;
    case WINMSG_BUTTONDOWN:
    // Another press during the drag has the same effect as an abort: the lines go, no command is
    // issued and the rulers stay where they were.
    case WINMSG_DRAGABORT:
      drawdragruleroffset(window, true);
      endRulerDrag(window);
      break;
    case WINMSG_BUTTONUP: {
      drawdragruleroffset(window, true);
      // A press without a move puts the rulers back in the corner.
      if (window->dragstate == kRulerWaiting) window->dragrect[0] = window->dragrect[1] = 0;
      // The place is turned into text before the gesture ends, so the command does not depend on
      // the shared drag rectangle afterwards.
      const std::string x = std::to_string(window->dragrect[0]), y = std::to_string(window->dragrect[1]);
      endRulerDrag(window);
      vw::issueCommand({"DISPLAYRULER", "OFFSET", x, y});
      break;
    }
    // Every remaining message counts as a move, with its position taken as the pointer's.
    default: moveRulerOffset(window, message); break;
  }
  return 0;
}

// ------------------------------------------------------------ zero point and guides

// The drag rectangle holds the pixel of work point 0 (left, top) and
// whether the vertical and the horizontal line are active (right, bottom).
bool acrossActive(const DWindow *window) { return window->dragrect[2] != 0; }
bool downActive(const DWindow *window) { return window->dragrect[3] != 0; }

void drawdragguides(DWindow *window, bool own) {
  // Until the first move there are no lines, so the erasing call at its start has nothing to take
  // off.
  if (window->dragstate != kRulerDragging) return;
  crossLines(window, window->dragrect[0], window->dragrect[1], acrossActive(window), downActive(window), own);
}

// The page point under the pointer, snapped, with the view scrolled to it.
void trackPoint(DWindow *window, const WinMsg *message) {
  // The order matters: the pointer is converted first, the snap then adjusts the point, and the
  // view scrolls to the adjusted point. The pixel of the point may have changed by then, so
  // callers follow with placeLines before they draw.
  COORD *point = window->workpoints[0];
  drag::toLayout(window, message->x, message->y, point);
  VLM_SnapPoint(window, point);
  VLM_OnScreen(window, point[0], point[1]);
}

// Converts work point 0 back to pixels, so the lines stand at the snapped place in the view as it
// now lies, which need not be where the pointer is.
void placeLines(DWindow *window) {
  int32_t pixel[2] = {};
  drag::toPixels(window, window->workpoints[0][0], window->workpoints[0][1], pixel);
  window->dragrect[0] = pixel[0];
  window->dragrect[1] = pixel[1];
}

// A point on the very edge counts as outside. The release handlers use this to drop a gesture that
// ends beyond the view.
bool strictlyInside(const DWindow *window, const COORD *point) {
  return point[0] > window->visible.left && point[0] < window->visible.right && point[1] > window->visible.top &&
         point[1] < window->visible.bottom;
}

void moveZero(DWindow *window, const WinMsg *message) {
  // Must come before trackPoint, which can scroll the view; lines still on the screen would then
  // no longer be where a second drawing takes them off.
  drawdragguides(window, true);
  window->dragstate = kRulerDragging;
  trackPoint(window, message);
  const RulerPlace place = rulerPlace(window);
  COORD *point = window->workpoints[0];
  // A direction becomes active when the pointer leaves the ruler belonging to it. On the
  // horizontal ruler only the position across can change.
  window->dragrect[2] = outsideColumn(message->x, place);
  window->dragrect[3] = outsideRow(message->y, place);
  // A direction that is not active keeps the zero point it has now. With the pointer back in the
  // corner neither is, and both coordinates become 0, which puts the zero point at the origin.
  if (!acrossActive(window)) point[0] = window->rulerzerox;
  if (!downActive(window)) {
    point[1] = window->rulerzeroy;
    if (!acrossActive(window)) point[0] = point[1] = 0;
  }
  placeLines(window);
  drawdragguides(window, true);
  showAcross(point[0]);
  showDown(point[1]);
}

void releaseZero(DWindow *window, const WinMsg *message) {
  drawdragguides(window, true);
  COORD *point = window->workpoints[0];
  if (strictlyInside(window, point)) {
    const RulerPlace place = rulerPlace(window);
    // The pointer is tested again at the release, so letting go in the ruler corner resets the
    // zero point to the origin even if no move came before.
    if (!outsideColumn(message->x, place) && !outsideRow(message->y, place)) point[0] = point[1] = 0;
    // Copies are taken because the work points are shared by all the window's gestures, and this
    // one ends before the command is written.
    const COORD x = point[0], y = point[1];
    endRulerDrag(window);
    CommandLine("DISPLAYRULER").word("ZERO").across(x).down(y).run();
    return;
  }
  endRulerDrag(window);
}

// What the zero point, new guides and moved guides share: ends, refreshes
// and ticks.
bool commonGuideMessage(DWindow *window, WinMsg *message) {
  // Answers true when the message is dealt with. Moves and the release get false, as they mean
  // something different in each gesture.
  switch (message->type) {
    case WINMSG_REFRESH:
      drawdragguides(window, false);
      VLM_SetMouse(window, kPointerArrow, message->x, message->y);
      return true;
    case WINMSG_TICK:
      if (window->flags & DWFLAG_POINTER) VLM_SetMouse(window, kPointerArrow, message->x, message->y);
      return true;
    case WINMSG_BUTTONDOWN:
    case WINMSG_DRAGABORT:
      drawdragguides(window, true);
      endRulerDrag(window);
      return true;
    default: return false;
  }
}

int32_t Rmove_rulerzero(DWindow *window, WinMsg *message, void *) {
  if (!window || !message || commonGuideMessage(window, message)) return 0;
  // Everything that is neither a release nor taken by the shared part is treated as a move.
  message->type == WINMSG_BUTTONUP ? releaseZero(window, message) : moveZero(window, message);
  return 0;
}

// The master-page page of each page the window shows, with the page's
// place in its spread; the master page's own rectangle in a master-page
// view.
template <class Each>
void eachShownMPG(DWindow *window, const Each &each) {
  if (window->pagenumber & DW_MPGVIEW) {
    // In a master-page view the current page is itself an MPG and the only one visited.
    auto *mpg = static_cast<MPG *>(window->currentpage);
    MasterPage *masterpage = window->masterpage;
    if (!mpg || !masterpage) return;
    CBBox rect = masterpage->rect;
    // Landscape exchanges the sides: a master page stored as 600 wide and 800 high is visited as
    // 800 by 600.
    if (masterpage->flags & MPFLAG_LANDSCAPE) rect = {0, 0, masterpage->rect.bottom, masterpage->rect.right};
    each(mpg, rect);
    return;
  }
  // A first page below 1 ends the loop before it starts, so a view without numbered pages visits
  // nothing.
  for (int32_t number = window->firstpage; number >= 1 && number <= window->lastpage; ++number) {
    Page *page = VLM_AutoPage(window->layoutelement, number, nullptr);
    MasterPage *masterpage = VLM_FindPageMasterPage(window->layoutelement, number, nullptr, nullptr);
    // The side decides which of the master page's pages applies. Pages with no master page, or
    // none for their side, are passed over.
    MPG *mpg =
        masterpage ? VLM_SearchMPG(masterpage, VLM_GetPageSide(window->layoutelement, number, masterpage)) : nullptr;
    if (page && mpg) each(mpg, page->rect);
  }
}

// A guide command on an MPG at a position in the page, written in the
// horizontal unit whatever its direction (the suffix keeps it exact).
void guideCommand(const char *name, MPG *mpg, const char *direction, COORD position) {
  char *path = VLM_BuildMPGPath(mpg, 0);
  if (!path) return;
  // The position counts from the page's own edge; callers have already taken off the page's place
  // in the spread.
  CommandLine(name).word("MPG").word(path).word(direction).word("AT").across(position).run();
  TV_FreeString(path);
}

void setdragguides(DWindow *window, MPG *mpg, const CBBox &rect) {
  const COORD x = window->workpoints[0][0], y = window->workpoints[0][1];
  // Only the coordinate across is tested here. On a page whose left edge is at 600, a line at 750
  // becomes a guide at 150. Both edges belong to the page, so a line where two pages meet goes on
  // both.
  if (acrossActive(window) && x >= rect.left && x <= rect.right)
    guideCommand("ADDGUIDES", mpg, "VERTICAL", x - rect.left);
  // Only the height matters here, so a horizontal guide is added to each page shown whose height
  // takes in the line, such as both pages side by side in a spread.
  if (downActive(window) && y >= rect.top && y <= rect.bottom)
    guideCommand("ADDGUIDES", mpg, "HORIZONTAL", y - rect.top);
}

void moveNewGuides(DWindow *window, const WinMsg *message) {
  drawdragguides(window, true);
  window->dragstate = kRulerDragging;
  trackPoint(window, message);
  const RulerPlace place = rulerPlace(window);
  // As with the zero point, leaving a ruler activates its line. Going back to the corner
  // deactivates both, and a release there adds nothing.
  window->dragrect[2] = outsideColumn(message->x, place);
  window->dragrect[3] = outsideRow(message->y, place);
  placeLines(window);
  drawdragguides(window, true);
  const COORD *point = window->workpoints[0];
  // A blank field marks a direction that would get no guide. Unlike moveZero, the point itself is
  // left as tracked, because inactive directions are not used in the commands.
  acrossActive(window) ? showAcross(point[0]) : positionField(kFieldX, " ");
  downActive(window) ? showDown(point[1]) : positionField(kFieldY, " ");
}

int32_t Rdrag_guides(DWindow *window, WinMsg *message, void *) {
  if (!window || !message || commonGuideMessage(window, message)) return 0;
  if (message->type != WINMSG_BUTTONUP) {
    moveNewGuides(window, message);
    return 0;
  }
  drawdragguides(window, true);
  // The flags come from the last move, and the press set them to 0, so a click in the corner
  // without a move adds no guides. Nor does a release outside the view.
  if (strictlyInside(window, window->workpoints[0]) && (acrossActive(window) || downActive(window)))
    eachShownMPG(window, [window](MPG *mpg, const CBBox &rect) { setdragguides(window, mpg, rect); });
  endRulerDrag(window);
  return 0;
}

// ------------------------------------------------------------ moving a guide

// While a guide moves, the anchor holds whether the vertical and the
// horizontal guide are kept (the pointer is off the ruler that removes
// them); the drag rectangle's right and bottom, whether each was grabbed.
bool acrossKept(const DWindow *window) { return window->draganchor[0] != 0; }
bool downKept(const DWindow *window) { return window->draganchor[1] != 0; }

void drawmoveguides(DWindow *window, bool own) {
  if (window->dragstate != kRulerDragging) return;
  // A guide's line shows only if the guide was grabbed and is being kept. It vanishes over the
  // ruler that removes it, as a sign of what a release would do.
  crossLines(window, window->dragrect[0], window->dragrect[1], acrossActive(window) && acrossKept(window),
             downActive(window) && downKept(window), own);
}

// Guides under the press, within 2 pixels of their ruler mark: a press on
// the vertical ruler tests the horizontal guides, on the horizontal ruler
// the vertical ones. Later matches replace earlier ones.
void check_guides(DWindow *window, MPG *mpg, const CBBox &rect, bool verticalRuler) {
  // Work points 2 and 3 lie two pixels before and after the press, in layout units. Guides must
  // fall strictly between them, so the tolerance stays the same on the screen at every zoom.
  const COORD *low = window->workpoints[2], *high = window->workpoints[3];
  MHandle guides = verticalRuler ? mpg->hguides : mpg->vguides;
  if (!guides || !guides->data) return;
  const auto *entries = static_cast<const GuideEntry *>(guides->data);
  const size_t count = guides->size / sizeof(GuideEntry);
  // The list ends at the first entry not in use or at the end of its storage, whichever comes
  // first.
  for (size_t i = 0; i < count && entries[i].inuse; ++i) {
    if (verticalRuler) {
      const COORD at = rect.top + entries[i].position;
      if (low[1] < at && at < high[1]) {
        // Marks the horizontal guide as grabbed and keeps its old place in work point 1, from
        // which setmoveguides deletes it later. The vertical branch does the same with
        // dragrect[2].
        window->dragrect[3] = 1;
        window->workpoints[1][0] = 0;
        window->workpoints[1][1] = at;
      }
    } else {
      const COORD at = rect.left + entries[i].position;
      if (low[0] < at && at < high[0]) {
        window->dragrect[2] = 1;
        window->workpoints[1][0] = at;
        window->workpoints[1][1] = 0;
      }
    }
  }
}

void setmoveguides(DWindow *window, MPG *mpg, const CBBox &rect) {
  // Old and new places are tested separately against each page. With pages at 0 to 600 and 600 to
  // 1200, moving from 500 to 700 deletes at 500 on the first page and adds at 100 on the second.
  const COORD *from = window->workpoints[1], *to = window->workpoints[0];
  if (acrossActive(window)) {
    if (from[0] >= rect.left && from[0] <= rect.right)
      guideCommand("DELETEGUIDES", mpg, "VERTICAL", from[0] - rect.left);
    // A guide dropped on the ruler that removes it is not kept, so it is deleted above and not
    // added again.
    if (acrossKept(window) && to[0] >= rect.left && to[0] <= rect.right)
      guideCommand("ADDGUIDES", mpg, "VERTICAL", to[0] - rect.left);
  }
  if (downActive(window)) {
    if (from[1] >= rect.top && from[1] <= rect.bottom)
      guideCommand("DELETEGUIDES", mpg, "HORIZONTAL", from[1] - rect.top);
    if (downKept(window) && to[1] >= rect.top && to[1] <= rect.bottom)
      guideCommand("ADDGUIDES", mpg, "HORIZONTAL", to[1] - rect.top);
  }
}

void moveGuides(DWindow *window, const WinMsg *message) {
  drawmoveguides(window, true);
  window->dragstate = kRulerDragging;
  trackPoint(window, message);
  const RulerPlace place = rulerPlace(window);
  // Worked out anew at every move, so a guide dragged over the ruler can still be saved by pulling
  // it back out before the release.
  window->draganchor[0] = outsideColumn(message->x, place);
  window->draganchor[1] = outsideRow(message->y, place);
  placeLines(window);
  drawmoveguides(window, true);
  const COORD *point = window->workpoints[0];
  // The fields tell three cases apart: blank for a direction that was not grabbed, a dash for a
  // guide that a release would remove, and otherwise its new position.
  if (!acrossActive(window))
    positionField(kFieldX, " ");
  else
    acrossKept(window) ? showAcross(point[0]) : positionField(kFieldX, "-");
  if (!downActive(window))
    positionField(kFieldY, " ");
  else
    downKept(window) ? showDown(point[1]) : positionField(kFieldY, "-");
}

int32_t Rmove_guides(DWindow *window, WinMsg *message, void *) {
  if (!window || !message) return 0;
  // Refreshes and ends are handled here and not in commonGuideMessage, since that draws with
  // drawdragguides, which does not leave out guides about to be removed.
  if (message->type == WINMSG_REFRESH) {
    drawmoveguides(window, false);
    VLM_SetMouse(window, kPointerArrow, message->x, message->y);
    return 0;
  }
  if (message->type == WINMSG_BUTTONDOWN || message->type == WINMSG_DRAGABORT) {
    drawmoveguides(window, true);
    endRulerDrag(window);
    return 0;
  }
  // Of the shared messages only the ticks get this far, and they touch the pointer but not the
  // lines.
  if (commonGuideMessage(window, message)) return 0;
  if (message->type != WINMSG_BUTTONUP) {
    moveGuides(window, message);
    return 0;
  }
  drawmoveguides(window, true);
  // A release outside the view leaves the guide in its old place, because both the deletion and
  // the addition happen inside this branch.
  if (strictlyInside(window, window->workpoints[0]) && (acrossActive(window) || downActive(window))) {
    // The guide leaves one place and takes another as one step of undo,
    // even when the two fall on different pages of a spread.
    vw::issueCommand({"BEGINCOMMANDCAPTURE"});
    eachShownMPG(window, [window](MPG *mpg, const CBBox &rect) { setmoveguides(window, mpg, rect); });
    // Must follow every BEGINCOMMANDCAPTURE, or later commands would be gathered into the same
    // step.
    vw::issueCommand({"ENDCOMMANDCAPTURE"});
  }
  endRulerDrag(window);
  return 0;
}

}  // namespace

// A press in the ruler corner: with shift the rulers move, with control
// their zero point, else a pair of new guides comes out.
int32_t Rset_rulerwell(WinMsg *message) {
  DWindow *window = CurDWindow;
  if (!window || !message) return 0;
  tracking(window, true);
  if (message->qualifiers & QUAL_SHIFT) {
    const RulerPlace place = rulerPlace(window);
    set_editpalette(kPositionPage, kRulerMoveIcon, nullptr, nullptr);
    BeginMouseDrag(kRulerDragMode, Rmove_ruleroffset, nullptr);
    window->dragrect[0] = place.x;
    window->dragrect[1] = place.y;
    // The distance from the rulers' corner to the press, which moveRulerOffset takes off again at
    // every move.
    window->dragrect[2] = message->x - place.x;
    window->dragrect[3] = message->y - place.y;
    window->draganchor[0] = message->x;
    window->draganchor[1] = message->y;
    window->dragstate = kRulerWaiting;
    return 0;
  }
  set_editpalette(kPositionPage, kRulerPointIcon, nullptr, nullptr);
  BeginMouseDrag(kGuideDragMode, message->qualifiers & QUAL_CONTROL ? Rmove_rulerzero : Rdrag_guides, nullptr);
  // The zero point and new guides start from the press, with both lines inactive. A line first
  // appears once a move takes the pointer off its ruler.
  drag::toLayout(window, message->x, message->y, window->workpoints[0]);
  window->dragrect[0] = message->x;
  window->dragrect[1] = message->y;
  window->dragrect[2] = window->dragrect[3] = 0;
  window->dragstate = kRulerWaiting;
  return 0;
}

// A press on a ruler at a guide's mark grabs the guide to move it.
int32_t Rset_rulerbar(WinMsg *message) {
  DWindow *window = CurDWindow;
  if (!window || !message) return 0;
  // Both flags must be set; with either one off, a press on the ruler grabs nothing.
  if ((window->flags & (DWFLAG_GUIDES | DWFLAG_RULERGUIDES)) != (DWFLAG_GUIDES | DWFLAG_RULERGUIDES)) return 0;
  drag::toLayout(window, message->x, message->y, window->workpoints[0]);
  drag::toLayout(window, message->x - 2, message->y - 2, window->workpoints[2]);
  drag::toLayout(window, message->x + 2, message->y + 2, window->workpoints[3]);
  window->dragrect[0] = message->x;
  window->dragrect[1] = message->y;
  // Cleared before the search, as check_guides only sets these marks and never takes them back.
  window->dragrect[2] = window->dragrect[3] = 0;
  window->dragstate = kRulerWaiting;
  const RulerPlace place = rulerPlace(window);
  // A press that is not strictly inside the vertical ruler's width is treated as one on the
  // horizontal ruler.
  const bool verticalRuler = place.x < message->x && message->x < place.x + gd->rulerwidth;
  eachShownMPG(
      window, [window, verticalRuler](MPG *mpg, const CBBox &rect) { check_guides(window, mpg, rect, verticalRuler); });
  // No guide lies under the press, so no drag begins and the mouse is not taken over.
  if (!acrossActive(window) && !downActive(window)) return 0;
  tracking(window, true);
  set_editpalette(kPositionPage, kRulerPointIcon, nullptr, nullptr);
  BeginMouseDrag(kGuideDragMode, Rmove_guides, nullptr);
  // A grabbed guide counts as kept until the first move, when moveGuides sets these from the
  // pointer's place.
  window->draganchor[0] = window->dragrect[2];
  window->draganchor[1] = window->dragrect[3];
  window->dragstate = kRulerWaiting;
  return 0;
}
// ============================================================ bookmarks

namespace {

constexpr uint16_t kBookmarksRequester = 3155, kBookmarkRequester = 3156;
constexpr uint16_t kBookmarkList = 10, kGoToButton = 3, kNewButton = 5, kEditButton = 6, kDeleteButton = 7;
constexpr uint16_t kNameField = 10, kPageLabel = 11;
constexpr uint16_t kMarkBookmark = 96;
constexpr uint16_t kInsertLabel = 137, kNewBookmarkName = 455;

// Passed to the callback by address as user data. It lives in Rbookmarks, which does not return
// until the dialog has ended.
struct BookmarksDialog {
  Document *document;
  List *list;
};

// The chosen row's bookmark, or null when no row is chosen, marked by a negative row, or when the
// row lies past the end of the list.
Bookmark *chosenBookmark(WindowHandle *requester, List *list) {
  const auto row = static_cast<intptr_t>(TV_GetReqObjAttr(requester, kBookmarkList, CTRLATTR_Current));
  return row < 0 ? nullptr : static_cast<Bookmark *>(rowNode(list, static_cast<uintptr_t>(row)));
}

// Go To, Edit and Delete need a chosen bookmark and are disabled without one. It must be called
// after every change of the list or the choice.
void update_bookmarks(WindowHandle *requester, List *list) {
  const bool none = !chosenBookmark(requester, list);
  for (uint16_t id : {kGoToButton, kEditButton, kDeleteButton})
    TV_SetReqObjAttr(requester, id, CTRLATTR_Disabled, none ? 1 : 0, TAG_END);
}

// The page-like node that holds a bookmark's place, found in the text the
// first time it is asked for.
void *bookmarkPage(Document *document, Bookmark *bookmark) {
  if (!bookmark->page) {
    Object *frame = nullptr;
    // A mark that is not found leaves the page null, so the search is made again the next time.
    // Once found, the page is kept in the bookmark and the text is not searched again.
    if (VLM_FindMark(&document->le, kMarkBookmark, bookmark->id, &frame, 0) && frame)
      bookmark->page = VLM_ParentPG(frame);
  }
  return bookmark->page;
}

// The label of the page that holds a place: a spread shows its first
// page's, a master-page page none.
std::string pageLabel(void *node) {
  int32_t number = 0;
  LayoutElement *element = nullptr;
  if (typeOf(node) == NODETYPE_PAGE) {
    auto *page = static_cast<Page *>(node);
    number = page->number;
    // A page may sit directly in its layout element or inside a spread. In a spread the element
    // that numbers it is one level further up.
    void *parent = page->node.parent;
    element = static_cast<LayoutElement *>(
        typeOf(parent) == NODETYPE_SPREAD ? static_cast<Spread *>(parent)->node.parent : parent);
  } else if (typeOf(node) == NODETYPE_SPREAD) {
    number = static_cast<Spread *>(node)->first;
    element = static_cast<LayoutElement *>(static_cast<Spread *>(node)->node.parent);
  }
  char label[64] = {};
  // For any other kind of node no element was found, so the label stays empty.
  if (!element || !VLM_PGNUMtoA(element, number, label)) return "";
  return label;
}

// Names a new bookmark or renames one; true when confirmed.
bool edit_bookmark(Document *document, Bookmark *bookmark) {
  WindowHandle *requester = viewRequester(kBookmarkRequester);
  if (!requester) {
    TV_Beep();
    return false;
  }
  std::string name, label;
  // With no bookmark the dialog inserts a new one: the button gets another label, a name is
  // proposed and the page label stays empty.
  if (bookmark) {
    char native[256] = {};
    nativeName(bookmark->name, native, sizeof native);
    name = native;
    if (void *page = bookmarkPage(document, bookmark)) label = pageLabel(page);
  } else {
    const char *insert = TV_GetString(vlmApp, 101, kInsertLabel);
    if (insert) TV_SetReqObjAttr(requester, kOkButton, CTRLATTR_Label, insert, TAG_END);
    const char *proposed = TV_GetString(vlmApp, 101, kNewBookmarkName);
    name = proposed ? proposed : "";
  }
  TV_SetReqObjAttr(requester, kNameField, CTRLATTR_String, name.c_str(), TAG_END);
  TV_SetReqObjAttr(requester, kPageLabel, CTRLATTR_String, label.c_str(), TAG_END);
  const WinMsg *ending = TV_DoRequester(requester, endOnOkOrCancel, 0);
  const bool confirmed = ending && ending->type == WINMSG_CONTROL && ending->id == kOkButton;
  if (confirmed) {
    const std::string typed = fieldText(requester, kNameField);
    // The bookmark is named by its id, so the command reaches the right one even if several share
    // a name.
    if (bookmark)
      vw::issueCommand({"EDITBOOKMARK", "NAME", typed, "BOOKMARKID", std::to_string(bookmark->id)});
    else
      vw::issueCommand({"INSERTBOOKMARK", "NAME", typed});
  }
  TV_FreeRequester(requester);
  return confirmed;
}

// The list read again from the document, the same entry chosen.
void refillBookmarks(WindowHandle *requester, List *list) {
  const auto row = static_cast<intptr_t>(TV_GetReqObjAttr(requester, kBookmarkList, CTRLATTR_Current));
  // The control lets go of the list while its entries are being replaced, so it never shows a list
  // that is only partly rebuilt.
  TV_SetReqObjAttr(requester, kBookmarkList, CTRLATTR_List, nullptr, TAG_END);
  VLM_UpdateBookmarksList(list);
  const intptr_t count = TV_CountNodes(list);
  // It is the row number that is kept. After deleting the last of five, row 4 is no longer below
  // the count of 4, so nothing is chosen; after deleting an earlier one, the row stands for
  // whatever entry now has that place.
  TV_SetReqObjAttr(requester, kBookmarkList, CTRLATTR_List, list, CTRLATTR_Current, row < count ? row : -1, TAG_END);
  update_bookmarks(requester, list);
}

int32_t bookmarks_callback(WinMsg *message) {
  if (!message) return 0;
  if (message->type == WINMSG_CLOSE) return 1;
  if (message->type != WINMSG_CONTROL) return 0;
  // The user data is read only after the message has proved to come from a control.
  auto &dialog = *reinterpret_cast<BookmarksDialog *>(message->userdata);
  WindowHandle *requester = message->window;
  switch (message->id) {
    case kOkButton:
    case kCancelButton:
    // Go To closes the dialog too; Rbookmarks recognises it by the id of the ending message and
    // moves the view from there.
    case kGoToButton: return 1;
    case kBookmarkList: update_bookmarks(requester, dialog.list); return 0;
    case kNewButton:
    case kEditButton: {
      Bookmark *bookmark = message->id == kEditButton ? chosenBookmark(requester, dialog.list) : nullptr;
      // Edit without a choice stops here, because a null bookmark would make edit_bookmark insert
      // a new one.
      if (message->id == kEditButton && !bookmark) return 0;
      if (edit_bookmark(dialog.document, bookmark)) refillBookmarks(requester, dialog.list);
      return 0;
    }
    case kDeleteButton:
      if (Bookmark *bookmark = chosenBookmark(requester, dialog.list)) {
        // The command is issued at once, so closing the dialog or choosing Cancel later does not
        // bring the bookmark back. The same goes for names confirmed in edit_bookmark.
        vw::issueCommand({"DELETEBOOKMARK", "BOOKMARKID", std::to_string(bookmark->id)});
        refillBookmarks(requester, dialog.list);
      }
      return 0;
    default: return 0;
  }
}

// The view centred on the bookmark's place, on the page that holds it.
void goToBookmark(DWindow *window, Document *document, Bookmark *bookmark) {
  void *node = bookmarkPage(document, bookmark);
  if (!node) return;
  // Half the visible size is taken off to turn a centre into a corner: a bookmark at 1000 in a
  // view showing 600 units gives the offset 700. The zoom is left as it is.
  const COORD x = bookmark->x - ((window->visible.right - window->visible.left) >> 1);
  const COORD y = bookmark->y - ((window->visible.bottom - window->visible.top) >> 1);
  char *path = nullptr;
  const char *what = "PAGE";
  if (typeOf(node) == NODETYPE_PAGE || typeOf(node) == NODETYPE_SPREAD) {
    const bool spread = typeOf(node) == NODETYPE_SPREAD;
    void *parent = spread ? static_cast<Spread *>(node)->node.parent : static_cast<Page *>(node)->node.parent;
    // The path needs the element that numbers the pages, so a page inside a spread goes up a
    // second level. A spread is reached by its first page.
    if (typeOf(parent) == NODETYPE_SPREAD) parent = static_cast<Spread *>(parent)->node.parent;
    const int32_t number = spread ? static_cast<Spread *>(node)->first : static_cast<Page *>(node)->number;
    path = VLM_BuildPagePath(static_cast<LayoutElement *>(parent), number, 0);
  } else if (typeOf(node) == NODETYPE_MPG) {
    path = VLM_BuildMPGPath(static_cast<MPG *>(node), 0);
    what = "MPG";
  }
  if (!path) return;
  // Place and page are sent together, so the view arrives at both in one recorded step.
  CommandLine("DISPLAY").word("OFFSET").across(x).down(y).word(what).word(path).run();
  TV_FreeString(path);
}

}  // namespace

void Rbookmarks(void) {
  DWindow *window = CurDWindow;
  if (!window || !window->document) return;
  BookmarksDialog dialog{window->document, VLM_CreateBookmarksList(window->document)};
  WindowHandle *requester = dialog.list ? viewRequester(kBookmarksRequester) : nullptr;
  if (!requester) {
    VLM_FreeBookmarksList(dialog.list);
    return TV_Beep();
  }
  // Nothing is chosen at first, so the update that follows starts with Go To, Edit and Delete
  // disabled.
  TV_SetReqObjAttr(requester, kBookmarkList, CTRLATTR_List, dialog.list, CTRLATTR_Current, -1, TAG_END);
  update_bookmarks(requester, dialog.list);
  const WinMsg *ending = TV_DoRequester(requester, bookmarks_callback, reinterpret_cast<uintptr_t>(&dialog));
  // Bookmark and window are read while the list still exists. The current window is asked for
  // again, as the dialog's commands may have changed it.
  if (ending && ending->type == WINMSG_CONTROL && ending->id == kGoToButton && CurDWindow)
    if (Bookmark *bookmark = chosenBookmark(requester, dialog.list))
      goToBookmark(CurDWindow, dialog.document, bookmark);
  TV_SetReqObjAttr(requester, kBookmarkList, CTRLATTR_List, nullptr, TAG_END);
  TV_FreeRequester(requester);
  VLM_FreeBookmarksList(dialog.list);
}

// ============================================================ the window menu

namespace {

// A window's path for a command; nothing is issued without one.
void onWindow(DWindow *window, const char *command, const char *how) {
  char *path = VLM_BuildWindowPath(window);
  // The path is built for this one command and freed after it.
  if (!path) return;
  vw::issueCommand({command, how, path});
  TV_FreeString(path);
}

// Each view of every document until `each` answers false.
template <class Each>
void eachWindowUntil(const Each &each) {
  // The return leaves both loops at once, so a false answer ends the search and not just the
  // present document's windows.
  for (void *node = TV_FirstNode(gd->documents); node; node = TV_NextNode(node))
    for (void *view = TV_FirstNode(static_cast<Document *>(node)->windows); view; view = TV_NextNode(view))
      if (!each(static_cast<DWindow *>(view))) return;
}

}  // namespace

void Rnew_view(void) {
  DWindow *window = CurDWindow;
  if (!window) return;
  // The new window opens at page 1 of the element the current one shows, whatever page that one is
  // on.
  char *page = VLM_BuildPagePath(window->layoutelement, 1, 0);
  if (!page) return;
  vw::issueCommand({"OPENWINDOW", programText(STR_WINDOWNAME), "PAGE", page});
  TV_FreeString(page);
}

void Rhide_current(void) {
  if (CurDWindow) vw::issueCommand({"HIDEWINDOW"});
}

void Rhide_others(void) {
  if (CurDWindow) vw::issueCommand({"HIDEWINDOW", "EXCEPT"});
}

// This and Rreveal_all work without a current window; with every window hidden there may be none,
// and revealing must still be possible.
void Rhide_all(void) { vw::issueCommand({"HIDEWINDOW", "ALL"}); }
void Rreveal_all(void) { vw::issueCommand({"REVEALWINDOW", "ALL"}); }

// The window menu's lists: with shift the first window of the item is
// renamed, else it is hidden (the first) or revealed (each with the item).
void hide_windowmenu(uint16_t id, uint16_t qualifiers) {
  DWindow *found = nullptr;
  eachWindowUntil([&](DWindow *window) {
    // The first window with this item ends the search, so a hide concerns a single window even if
    // others share the id.
    if (window->hideitem != id) return true;
    found = window;
    return false;
  });
  if (!found) return;
  if (qualifiers & QUAL_SHIFT) return Rrename_docwindow(found);
  onWindow(found, "HIDEWINDOW", "WINDOW");
}

void reveal_windowmenu(uint16_t id, uint16_t qualifiers) {
  // Windows are collected first and the commands follow, so no command runs while the lists of
  // documents and windows are being walked.
  std::vector<DWindow *> found;
  eachWindowUntil([&](DWindow *window) {
    if (window->revealitem == id) found.push_back(window);
    return true;
  });
  if (found.empty()) return;
  // Only the first match is offered for renaming, even when the item stands for several windows.
  if (qualifiers & QUAL_SHIFT) return Rrename_docwindow(found.front());
  for (DWindow *window : found) onWindow(window, "REVEALWINDOW", "WINDOW");
}

namespace {

constexpr uint16_t kRenameRequester = 3068;
constexpr uint16_t kDocumentName = 10, kWindowName = 11, kOutputPopup = 12, kPlateList = 13, kOverprintBox = 14;
// The words stand in the order of the output popup's rows; applyRename uses the row as the index.
const char *const kOutputWords[] = {"GRAYSCALE", "COLOR", "SEPARATIONS", "PROCESS", "SPOT"};
const char *const kProcessPlateNames[] = {"Process Cyan", "Process Magenta", "Process Yellow", "Process Black"};

// The plates belong to the dialog. showPlates replaces the list at each change of output, and
// Rrename_docwindow frees the last one.
struct RenameDialog {
  DWindow *window;
  List *plates;
};

// The plates of the window's page for an output, the window's plate chosen
// among them, and the plate controls on only when there are plates.
void showPlates(WindowHandle *requester, RenameDialog &dialog, uint16_t mode) {
  // The control drops the old list before it is freed, and gets the new one only once the row to
  // choose is known.
  TV_SetReqObjAttr(requester, kPlateList, CTRLATTR_List, nullptr, TAG_END);
  TV_FreeList(dialog.plates);
  dialog.plates = VLM_BuildPagePlateList(dialog.window->currentpage, mode);
  const uint16_t plate = dialog.window->plate;
  // Plates 2 to 5 stand for the process inks, so 2 looks for "Process Cyan" and 5 for "Process
  // Black". Plate 6 goes by the name kept in the window, and any other value chooses nothing.
  const char *wanted = plate >= 2 && plate <= 5 ? kProcessPlateNames[plate - 2]
                       : plate == 6             ? dialog.window->platename
                                                : nullptr;
  intptr_t chosen = -1, row = 0;
  for (void *node = TV_FirstNode(dialog.plates); node && wanted; node = TV_NextNode(node), ++row) {
    const auto *name = reinterpret_cast<const char *>(TV_GetNodeAttr(node, NODEATTR_Name));
    // Case does not matter in the comparison, and the first plate that matches is taken.
    if (name && TV_stricmp(name, wanted) == 0) {
      chosen = row;
      break;
    }
  }
  const bool none = !dialog.plates || TV_IsListEmpty(dialog.plates);
  TV_SetReqObjAttr(requester, kPlateList, CTRLATTR_List, dialog.plates, CTRLATTR_Current, chosen, CTRLATTR_Disabled,
                   none ? 1 : 0, TAG_END);
  TV_SetReqObjAttr(requester, kOverprintBox, CTRLATTR_Disabled, none ? 1 : 0, TAG_END);
}

int32_t renamedw_callback(WinMsg *message) {
  if (!message) return 0;
  if (message->type == WINMSG_CLOSE) return -1;
  if (message->type != WINMSG_CONTROL) return 0;
  if (message->id == kOkButton || message->id == kCancelButton) return -1;
  // Each output has plates of its own, so changing the popup rebuilds the list for the new mode
  // while the dialog stays open.
  if (message->id == kOutputPopup) {
    auto &dialog = *reinterpret_cast<RenameDialog *>(message->userdata);
    const auto mode = static_cast<uint16_t>(TV_GetReqObjAttr(message->window, kOutputPopup, CTRLATTR_Current));
    showPlates(message->window, dialog, mode);
  }
  return 0;
}

// The window's output, its plate and overprint, then its name.
void applyRename(WindowHandle *requester, RenameDialog &dialog, const char *path) {
  // The popup's row is read as unsigned and held to 4, so even a negative answer cannot index past
  // the five words.
  const auto entry = std::min<uintptr_t>(TV_GetReqObjAttr(requester, kOutputPopup, CTRLATTR_Current), 4);
  std::vector<std::string> words = {"DISPLAY", "OUTPUT", kOutputWords[entry]};
  // Grayscale and colour, entries 0 and 1, carry no plate or overprint; the rest do.
  if (entry > 1) {
    const auto row = static_cast<intptr_t>(TV_GetReqObjAttr(requester, kPlateList, CTRLATTR_Current));
    void *node = TV_FirstNode(dialog.plates);
    for (intptr_t i = 0; node && i < row; ++i) node = TV_NextNode(node);
    // Without a chosen row, or with one past the end, the PLATE words are left out while OVERPRINT
    // is still sent.
    if (row >= 0 && node) {
      const uint16_t kind = static_cast<PagePlate *>(node)->flags & PAGEPLATE_KIND;
      const auto *name = reinterpret_cast<const char *>(TV_GetNodeAttr(node, NODEATTR_Name));
      words.push_back("PLATE");
      if (kind & PAGEPLATE_SPOT) {
        words.insert(words.end(), {"SPOT", name ? name : ""});
      } else {
        words.push_back("PROCESS");
        // Black is what remains when no other process bit is set, so a plate with none of these
        // bits is also sent as BLACK.
        words.push_back(kind & PAGEPLATE_CYAN      ? "CYAN"
                        : kind & PAGEPLATE_MAGENTA ? "MAGENTA"
                        : kind & PAGEPLATE_YELLOW  ? "YELLOW"
                                                   : "BLACK");
      }
    }
    words.push_back("OVERPRINT");
    words.push_back(TV_GetReqObjAttr(requester, kOverprintBox, CTRLATTR_State) ? "ON" : "OFF");
  }
  words.insert(words.end(), {"WINDOW", path});
  // Both commands name the window by a path built before either runs; the new name goes last.
  vw::issueCommand(words);
  vw::issueCommand({"SETWINDOWNAME", fieldText(requester, kWindowName), "WINDOW", path});
}

}  // namespace

void Rrename_docwindow(DWindow *window) {
  if (!window || !window->document) return;
  WindowHandle *requester = viewRequester(kRenameRequester);
  if (!requester) return TV_Beep();
  RenameDialog dialog{window, nullptr};
  char document[TV_PATHSIZE] = {};
  nativeName(window->document->le.name, document, sizeof document);
  TV_SetReqObjAttr(requester, kDocumentName, CTRLATTR_String, document, TAG_END);
  TV_SetReqObjAttr(requester, kWindowName, CTRLATTR_String, window->name, TAG_END);
  // Modes outside 1 to 4 fall back to row 0, so the popup starts on an entry that exists.
  const uint16_t mode = window->outputmode >= 1 && window->outputmode <= 4 ? window->outputmode : 0;
  TV_SetReqObjAttr(requester, kOutputPopup, CTRLATTR_Current, mode, TAG_END);
  TV_SetReqObjAttr(requester, kOverprintBox, CTRLATTR_State, window->overprint ? 1 : 0, TAG_END);
  showPlates(requester, dialog, mode);
  const WinMsg *ending = TV_DoRequester(requester, renamedw_callback, reinterpret_cast<uintptr_t>(&dialog));
  // Nothing changes in the window before this point: plates and output picked in the dialog take
  // effect only with OK.
  if (ending && ending->type == WINMSG_CONTROL && ending->id == kOkButton) {
    if (char *path = VLM_BuildWindowPath(window)) {
      applyRename(requester, dialog, path);
      TV_FreeString(path);
    }
  }
  // The same order as in showPlates: the control gives up the list, the requester goes, and the
  // plates that were shown last are freed at the end.
  TV_SetReqObjAttr(requester, kPlateList, CTRLATTR_List, nullptr, TAG_END);
  TV_FreeRequester(requester);
  TV_FreeList(dialog.plates);
}
