#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "common/common.h"
#include "common/global.h"
#include "objects/objects.h"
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
constexpr uint16_t kModifiers = QUAL_OPTION | QUAL_SHIFT | QUAL_CONTROL;
// The zoom tool's gesture in the window's drag state.
constexpr int32_t kZoomIdle = 0, kZoomPressed = 1, kZoomCentred = 2, kZoomCorner = 3;
// A drag within this many pixels of the press is still a click.
constexpr int32_t kClickSlop = 8;
// The smallest corner box that zooms, in pixels each way.
constexpr int32_t kSmallestBox = 5;
constexpr COORD kCoordPerInch = 1828800;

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

void setscaleoffset(int64_t scale, COORD x, COORD y) {
  CommandLine line("DISPLAY");
  scaleWord(line.word("OFFSET").across(x).down(y), scale).run();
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
  if (window->dragstate != kZoomCentred && window->dragstate != kZoomCorner) return;
  const int32_t l = window->dragrect[0], t = window->dragrect[1], r = window->dragrect[2], b = window->dragrect[3];
  const int32_t ax = window->draganchor[0], ay = window->draganchor[1];
  const int32_t lines[8][4] = {{ax, t, l, t}, {ax, t, r, t}, {ax, b, l, b}, {ax, b, r, b},
                               {l, ay, l, t}, {l, ay, l, b}, {r, ay, r, t}, {r, ay, r, b}};
  const auto pattern = static_cast<uint16_t>(window->marqueepattern);
  for (const auto &line : lines) drag::xorPolyline(window, line, 2, pattern, own);
}

void zoomPointer(DWindow *window, const WinMsg *message) {
  const bool box = window->dragstate == kZoomCentred || window->dragstate == kZoomCorner;
  const uint16_t pointer = box ? kPointerBox : modifier(message) ? kPointerCrossOut : kPointerCrossIn;
  VLM_SetMouse(window, pointer, message->x, message->y);
}

void zoomMove(DWindow *window, const WinMsg *message) {
  drawzoom(window, true);
  if (window->dragstate == kZoomIdle) {
    zoomPointer(window, message);
    default_editpaletteupdate();
    return;
  }
  const int32_t x = message->x, y = message->y, ax = window->draganchor[0], ay = window->draganchor[1];
  if (std::abs(x - ax) > kClickSlop || std::abs(y - ay) > kClickSlop) {
    const bool corner = (gd->dragzoomcenter == 0) != modifier(message);
    if (corner) {
      window->dragstate = kZoomCorner;
      window->dragrect[0] = std::min(x, ax);
      window->dragrect[1] = std::min(y, ay);
      window->dragrect[2] = std::max(x, ax);
      window->dragrect[3] = std::max(y, ay);
    } else {
      window->dragstate = kZoomCentred;
      window->halfsize[0] = std::abs(x - ax);
      window->halfsize[1] = window->viewwidth ? window->halfsize[0] * window->viewheight / window->viewwidth : 0;
      window->dragrect[0] = ax - window->halfsize[0];
      window->dragrect[1] = ay - window->halfsize[1];
      window->dragrect[2] = ax + window->halfsize[0];
      window->dragrect[3] = ay + window->halfsize[1];
    }
  } else {
    window->dragstate = kZoomPressed;
  }
  drawzoom(window, true);
  zoomPointer(window, message);
  default_editpaletteupdate();
}

void zoomCorner(DWindow *window) {
  const int32_t l = window->dragrect[0], t = window->dragrect[1], r = window->dragrect[2], b = window->dragrect[3];
  if (r - l < kSmallestBox || b - t < kSmallestBox) return;
  COORD a[2] = {}, c[2] = {};
  drag::toLayout(window, l, t, a);
  drag::toLayout(window, r, b, c);
  const COORD cx = a[0] + (c[0] - a[0]) / 2, cy = a[1] + (c[1] - a[1]) / 2;
  const int32_t zoom = window->zoom;
  const int32_t s = std::min(window->viewwidth * zoom / (r - l), window->viewheight * zoom / (b - t));
  if (s <= 0) return;
  const COORD w = TV_MuluDivuCOORD(kCoordPerInch, window->viewwidth, std::max<int32_t>(window->resolutionx, 1));
  const COORD h = TV_MuluDivuCOORD(kCoordPerInch, window->viewheight, std::max<int32_t>(window->resolutiony, 1));
  const auto halfAcross = static_cast<int32_t>(static_cast<float>(w) * 100.0f * 10.0f / static_cast<float>(s)) >> 1;
  const auto halfDown = static_cast<int32_t>(static_cast<float>(h) * 100.0f * 10.0f / static_cast<float>(s)) >> 1;
  setscaleoffset(s, cx - halfAcross, cy - halfDown);
}

void zoomCentred(DWindow *window) {
  if (window->halfsize[0] == 0) return;
  COORD corner[2] = {};
  drag::toLayout(window, window->dragrect[0], window->dragrect[1], corner);
  setscaleoffset(int64_t{window->zoom} * window->viewwidth / (2 * window->halfsize[0]), corner[0], corner[1]);
}

// A click centres the clicked point at the next scale in or out.
void zoomClick(DWindow *window, const WinMsg *message) {
  const COORD vw = window->visible.right - window->visible.left, vh = window->visible.bottom - window->visible.top;
  const COORD *p = window->workpoints[0];
  const int32_t increment = std::max<int32_t>(gd->magnifystep, 1);
  if (!modifier(message))
    setscaleoffset(int64_t{window->zoom} * increment / 1000, p[0] - TV_MuluDivuCOORD(vw, 500, increment),
                   p[1] - TV_MuluDivuCOORD(vh, 500, increment));
  else
    setscaleoffset(int64_t{window->zoom} * 1000 / increment, p[0] - TV_MuluDivuCOORD(vw, increment, 2000),
                   p[1] - TV_MuluDivuCOORD(vh, increment, 2000));
}

void zoomRelease(DWindow *window, const WinMsg *message) {
  drawzoom(window, true);
  tracking(window, false);
  const int32_t state = window->dragstate;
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
  return gd->pickedkind == 0 || (message->qualifiers & (QUAL_OPTION | QUAL_SHIFT));
}

void dropperPointer(DWindow *window, const WinMsg *message) {
  VLM_SetMouse(window, picksUp(message) ? kPointerPickUp : kPointerApply, message->x, message->y);
}

void dropperPress(DWindow *window, const WinMsg *message) {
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
COORD largeStep(const DWindow *window) { return 457200000 / std::max<int32_t>(window->zoom, 1); }

void setoffset(COORD x, COORD y) {
  if (CurDWindow) CommandLine("DISPLAY").word("OFFSET").across(x).down(y).run();
}

void scrollBy(DWindow *window, COORD dx, COORD dy) {
  if (window) setoffset(window->visible.left + dx, window->visible.top + dy);
}

// ------------------------------------------------------------ pages

void turnPage(DWindow *window, uint16_t qualifiers, const char *shifted, const char *controlled, const char *plain) {
  if (!window || !CurDWindow) return;
  const char *word = (qualifiers & QUAL_SHIFT) ? shifted : (qualifiers & QUAL_CONTROL) ? controlled : plain;
  display("PAGE", word);
}

}  // namespace

// ============================================================ zoom

void Ractual_size(void) { presetScale(1000); }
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
  if (!entry.empty() && entry.back() == '%') entry.pop_back();
  return clampScale(TV_AtoD(entry.c_str(), 10, nullptr, nullptr));
}

void Ruser_scale(void) {
  DWindow *window = CurDWindow;
  if (!window) return;
  WindowHandle *requester = TV_CreateRequester(vlmApp, kUserScaleRequester);
  if (!requester) return TV_Beep();
  const std::string shown = vw::scaleText(window->zoom);
  TV_SetReqObjAttr(requester, kScaleField, CTRLATTR_String, shown.c_str(), TAG_END);
  const WinMsg *ending = TV_DoRequester(
      requester,
      [](WinMsg *message) -> int32_t {
        return message &&
                       (message->type == WINMSG_CLOSE ||
                        (message->type == WINMSG_CONTROL && (message->id == kOkButton || message->id == kCancelButton)))
                   ? 1
                   : 0;
      },
      0);
  if (ending && ending->type == WINMSG_CONTROL && ending->id == kOkButton && CurDWindow)
    setscale(vw::userScale(fieldText(requester, kScaleField).c_str()));
  RefreshFlags |= REFRESH_MENUS;
  TV_FreeRequester(requester);
}

int32_t Rmagnify_page(WinMsg *message, void *) {
  DWindow *window = CurDWindow;
  if (!window || !message || message->type < WINMSG_REFRESH || message->type > WINMSG_TICK) return 1;
  switch (message->type) {
    case WINMSG_BUTTONDOWN:
      window->dragstate = kZoomPressed;
      drag::startAnts(window);
      window->draganchor[0] = message->x;
      window->draganchor[1] = message->y;
      drag::toLayout(window, message->x, message->y, window->workpoints[0]);
      tracking(window, true);
      break;
    case WINMSG_MOUSEMOVE:
    case WINMSG_QUALUP:
    case WINMSG_QUALDOWN: zoomMove(window, message); break;
    case WINMSG_BUTTONUP: zoomRelease(window, message); break;
    case WINMSG_DRAGABORT:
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
    case WINMSG_BUTTONDOWN: dropperPress(window, message); break;
    case WINMSG_MOUSEMOVE:
      dropperPointer(window, message);
      default_editpaletteupdate();
      break;
    case WINMSG_REFRESH:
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
  if (!window->wheelzoom) {
    window->wheelzoom = 1;
    window->pendingscale = static_cast<int16_t>(window->zoom);
  }
  const int32_t p = window->pendingscale;
  const int32_t next = halve ? p / 2 : p - (p <= 999 ? 50 : p <= 4999 ? 250 : 1000);
  window->pendingscale = static_cast<int16_t>(std::max<int32_t>(next, gd->scalemin));
  vw::showPendingScale(window);
}

void zooming_out(DWindow *window, int16_t twice) {
  if (!window) return;
  if (!window->wheelzoom) {
    window->wheelzoom = 1;
    window->pendingscale = static_cast<int16_t>(window->zoom);
  }
  const int32_t p = window->pendingscale;
  const int32_t next = twice ? p * 2 : p + (p <= 999 ? 50 : p <= 4999 ? 250 : 1000);
  window->pendingscale = static_cast<int16_t>(std::min<int32_t>(next, gd->scalemax));
  vw::showPendingScale(window);
}

void zooming_apply(DWindow *window) {
  if (!window || !window->wheelzoom) return;
  window->wheelzoom = 0;
  if (CurDWindow) setscale(window->pendingscale);
}

// ============================================================ scrolling

void scroll_up(DWindow *window) { scrollBy(window, 0, window ? -scrollStep(window) : 0); }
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
  if (window) setoffset(value - (window->pasteboardwidth - window->spreadwidth) / 2, window->visible.top);
}

void scroll_vert(DWindow *window, COORD value) {
  if (window) setoffset(window->visible.left, value - (window->pasteboardheight - window->spreadheight) / 2);
}

void scroll_farleft(DWindow *window) {
  if (window) setoffset(0, window->visible.top);
}

void scroll_farright(DWindow *window) {
  if (window) setoffset(window->spreadwidth - (window->visible.right - window->visible.left), window->visible.top);
}

// ============================================================ pages

void Rprevious_page(DWindow *window, uint16_t qualifiers) { turnPage(window, qualifiers, "START", "DOWN", "PREVIOUS"); }
void Rnext_page(DWindow *window, uint16_t qualifiers) { turnPage(window, qualifiers, "END", "UP", "NEXT"); }
void Rprevious_page10(DWindow *window, uint16_t qualifiers) {
  turnPage(window, qualifiers, "START", "DOWN", "PREVIOUS10");
}
void Rnext_page10(DWindow *window, uint16_t qualifiers) { turnPage(window, qualifiers, "END", "UP", "NEXT10"); }

// With shift the page shown before; else the Go To Page dialog.
void Rgoto_page(DWindow *window, uint16_t qualifiers) {
  if (!window || !CurDWindow) return;
  if (qualifiers & QUAL_SHIFT) return display("PAGE", "LASTUSED");
  gotopage_dialog(window);
}

// STAND-IN: Views, navigation and layout dialogs
void gotopage_dialog(DWindow *) {}
// STAND-IN: Views, navigation and layout dialogs
int32_t Rset_rulerwell(WinMsg *) { return 0; }
// STAND-IN: Views, navigation and layout dialogs
int32_t Rset_rulerbar(WinMsg *) { return 0; }
// STAND-IN: Views, navigation and layout dialogs
int32_t Rhelp() { return 0; }
